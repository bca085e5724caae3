#pragma once

#include "platform/workbook/WorkbookReader.h"

class QWidget;

namespace platform {

// Reads the first worksheet of a workbook (readFirstWorksheet) on a thread of its own, so the window's thread
// stays free. A quick read shows nothing; after a short delay a busy dialog "正在读取工作簿…" with "取消" shows over
// `parent` and takes the input meanwhile. "取消" stops the reading at once (WorkbookCancelled); nothing read is
// kept. Until the dialog shows, the windows are painted and their timers run, but input waits. Throws
// WorkbookError as the reader does.
WorksheetCells readFirstWorksheetWaiting(QWidget *parent, const QString &path, const WorksheetLimits &limits);

} // namespace platform
