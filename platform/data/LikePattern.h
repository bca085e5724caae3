#pragma once

#include <QString>

namespace platform {

// The pattern of "column LIKE ? ESCAPE '\'" that finds the text anywhere in the column, the text taken literally:
// '%', '_' and '\' in it match only themselves.
QString LikeContains(const QString &text);

} // namespace platform
