#pragma once

#include "platform/appserver/AppServerCall.h"

#include <QString>

namespace nuvreth {

// The announcement memo: for each row, newest first as listed, "公告内容：", the text, the publication date line
// and a line of 36 dashes.
QString AnnouncementText(const platform::appserver::Table &announcements);

} // namespace nuvreth
