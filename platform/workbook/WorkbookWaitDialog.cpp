#include "platform/workbook/WorkbookWaitDialog.h"

#include <QCoreApplication>
#include <QProgressDialog>

namespace platform {

namespace {

// A quick read shows no dialog at all.
constexpr qint64 kShowAfterMs = 300;

} // namespace

WorkbookWaitDialog::WorkbookWaitDialog(QWidget *parent)
    : m_parent(parent)
{ }

WorkbookWaitDialog::~WorkbookWaitDialog()
{
    delete m_dialog.data();
}

WorkbookWait WorkbookWaitDialog::hook()
{
    return [this] { return keepReading(); };
}

bool WorkbookWaitDialog::keepReading()
{
    if (!m_elapsed.isValid())
        m_elapsed.start();
    if (!m_dialog && m_elapsed.elapsed() >= kShowAfterMs) {
        m_dialog = new QProgressDialog(QStringLiteral("正在读取工作簿…"), QStringLiteral("取消"), 0, 0, m_parent);
        m_dialog->setObjectName(QStringLiteral("WorkbookWaitDialog"));
        m_dialog->setWindowTitle(QStringLiteral("读取工作簿"));
        // only the dialog takes input meanwhile: no second import starts and no window closes under the reading
        m_dialog->setWindowModality(Qt::ApplicationModal);
        m_dialog->setAutoClose(false);
        m_dialog->setAutoReset(false);
        m_dialog->setMinimumDuration(0);
        m_dialog->show();
    }
    if (!m_dialog) {
        // before the dialog shows, the windows are painted and their timers run, but input waits
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        return true;
    }
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    return m_dialog && !m_dialog->wasCanceled();
}

} // namespace platform
