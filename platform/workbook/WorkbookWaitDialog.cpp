#include "platform/workbook/WorkbookWaitDialog.h"

#include "platform/workbook/SheetFormats.h"

#include <QEventLoop>
#include <QProgressDialog>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <exception>
#include <memory>
#include <optional>

namespace platform {

namespace {

// A quick read shows no dialog at all.
constexpr int kShowAfterMs = 300;

std::unique_ptr<QProgressDialog> busyDialog(QWidget *parent)
{
    auto dialog
        = std::make_unique<QProgressDialog>(QStringLiteral("正在读取工作簿…"), QStringLiteral("取消"), 0, 0, parent);
    dialog->setObjectName(QStringLiteral("WorkbookWaitDialog"));
    dialog->setWindowTitle(QStringLiteral("读取工作簿"));
    // only the dialog takes input meanwhile: no second import starts and no window closes under the reading
    dialog->setWindowModality(Qt::ApplicationModal);
    dialog->setAutoClose(false);
    dialog->setAutoReset(false);
    dialog->setMinimumDuration(0);
    return dialog;
}

} // namespace

WorksheetCells readFirstWorksheetWaiting(QWidget *parent, const QString &path, const WorksheetLimits &limits)
{
    std::atomic_bool stop = false;
    std::optional<WorksheetCells> cells;
    std::exception_ptr failure;
    const std::unique_ptr<QThread> reader(QThread::create([&] {
        try {
            cells = readFirstWorksheet(path, limits, [&stop] { return !stop.load(); });
        } catch (...) {
            failure = std::current_exception();
        }
    }));
    reader->setObjectName(QStringLiteral("WorkbookReader"));

    QEventLoop loop;
    QObject::connect(reader.get(), &QThread::finished, &loop, &QEventLoop::quit);
    QTimer::singleShot(kShowAfterMs, &loop, &QEventLoop::quit);
    reader->start();
    loop.exec(QEventLoop::ExcludeUserInputEvents);

    std::unique_ptr<QProgressDialog> dialog;
    if (!reader->isFinished()) {
        dialog = busyDialog(parent);
        QObject::connect(dialog.get(), &QProgressDialog::canceled, &loop, [&] {
            stop = true;
            loop.quit();
        });
        dialog->show();
        loop.exec();
    }
    // after "取消" the reader ends at its next check, a moment away; the input waits until it has
    while (!reader->isFinished())
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    reader->wait();
    dialog.reset();

    if (stop)
        throw WorkbookCancelled(workbook_formats::cancelledMessage());
    if (failure)
        std::rethrow_exception(failure);
    return std::move(*cells);
}

} // namespace platform
