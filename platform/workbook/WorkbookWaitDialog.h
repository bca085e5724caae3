#pragma once

#include "platform/workbook/WorkbookReader.h"

#include <QElapsedTimer>
#include <QPointer>

class QProgressDialog;
class QWidget;

namespace platform {

// What a window shows while a workbook is read in a process of its own: after a short delay a busy dialog
// "正在读取工作簿…" with "取消", which keeps the windows painted and lets the operator stop the reading. Made on the
// stack for one reading; hook() is what the reader is given.
class WorkbookWaitDialog
{
public:
    explicit WorkbookWaitDialog(QWidget *parent);
    ~WorkbookWaitDialog();
    WorkbookWaitDialog(const WorkbookWaitDialog &) = delete;
    WorkbookWaitDialog &operator=(const WorkbookWaitDialog &) = delete;

    WorkbookWait hook();

private:
    bool keepReading();

    QWidget *m_parent;
    QElapsedTimer m_elapsed;
    QPointer<QProgressDialog> m_dialog;
};

} // namespace platform
