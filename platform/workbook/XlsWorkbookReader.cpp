// Legacy .xls (BIFF): read by kelvora-xls in a short-lived process of its own, so that a damaged file that makes
// freexl crash, abort, hang or run out of memory costs only a message. The helper stands beside the program (or
// where KELVORA_XLS_HELPER says); no other place is searched, so nothing found by chance is run. It starts in a
// session of its own, away from the terminal, with none of the client's descriptors (XlsHelperSession.h).

#include "platform/workbook/SheetFormats.h"
#include "platform/workbook/WorkbookReader.h"
#include "platform/workbook/XlsAnswer.h"
#include "platform/workbook/XlsHelperExit.h"
#include "platform/workbook/XlsHelperSession.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>

#include <unistd.h>

#include <algorithm>

namespace platform::workbook_formats {

namespace {

constexpr int kTimeLimitMs = 30000;
// How long the caller waits between two questions whether to go on while the helper writes nothing.
constexpr int kAskEveryMs = 50;
// The answer is read this much at a time, the caller asked after each piece.
constexpr qint64 kPieceBytes = 64 * 1024;
const QString kHelperName = QStringLiteral("kelvora-xls");

QString &chosenHelper()
{
    static QString program;
    return program;
}

QString helperProgram()
{
    if (!chosenHelper().isEmpty())
        return chosenHelper();
    const QString named = qEnvironmentVariable("KELVORA_XLS_HELPER");
    const QString program
        = named.isEmpty() ? QCoreApplication::applicationDirPath() + QLatin1Char('/') + kHelperName : named;
    return QFileInfo(program).isFile() && QFileInfo(program).isExecutable() ? program : QString();
}

} // namespace

void setXlsHelperProgram(const QString &program)
{
    chosenHelper() = program;
}

void readXlsWorkbook(const QString &path, WorksheetCells &cells, const WorkbookWait &wait)
{
    const QString program = helperProgram();
    if (program.isEmpty())
        throw WorkbookError(
            QStringLiteral("缺少读取 .xls 工作簿的程序 %1，无法读取：%2").arg(kHelperName, QFileInfo(path).fileName()));
    QProcess helper;
    helper.setProcessChannelMode(QProcess::SeparateChannels);
    helper.setStandardErrorFile(QProcess::nullDevice());
    helper.setChildProcessModifier([] {
        if (!xls_helper::leaveTerminalSession() || !xls_helper::closeInheritedDescriptors(true))
            _exit(xls_helper::kUnrestricted);
    });
    helper.start(program,
        {QString::number(cells.limits().rows), QString::number(cells.limits().columns),
            QFileInfo(path).absoluteFilePath()});
    if (!helper.waitForStarted())
        throw WorkbookError(QStringLiteral("无法启动读取 .xls 工作簿的程序 %1").arg(program));

    const auto stopHelper = qScopeGuard([&helper] {
        if (helper.state() != QProcess::NotRunning) {
            helper.kill();
            helper.waitForFinished();
        }
    });

    // read as it comes: the helper waits while its pipe is full, so no more of it is held here than a piece
    XlsAnswer answer(cells, path);
    const QDeadlineTimer deadline(kTimeLimitMs);
    QByteArray piece(kPieceBytes, Qt::Uninitialized);
    for (;;) {
        // the wait hook may run the event loop, which can take the helper's output and its end before this sees them
        if (helper.bytesAvailable() == 0 && helper.state() != QProcess::NotRunning)
            helper.waitForReadyRead(kAskEveryMs);
        const bool ended = helper.state() == QProcess::NotRunning;
        const qint64 got = helper.read(piece.data(), piece.size());
        if (got <= 0 && ended)
            break;
        answer.read(QByteArrayView(piece.constData(), std::max<qint64>(got, 0)));
        if (wait && !wait())
            throw WorkbookCancelled(cancelledMessage());
        if (!ended && deadline.hasExpired())
            throw WorkbookError(damagedMessage(path));
    }
    if (helper.exitStatus() != QProcess::NormalExit)
        throw WorkbookError(damagedMessage(path));
    switch (helper.exitCode()) {
    case xls_helper::kRead:
        answer.finish();
        return;
    case xls_helper::kTooLarge:
        throw WorkbookError(tooLargeMessage(path));
    case xls_helper::kProtected:
        throw WorkbookError(QStringLiteral("工作簿设有密码保护，无法读取：%1").arg(QFileInfo(path).fileName()));
    case xls_helper::kNoSheet:
        throw WorkbookError(noSheetMessage(path));
    case xls_helper::kUnrestricted:
        throw WorkbookError(
            QStringLiteral("读取 .xls 工作簿的程序无法在受限环境中运行，没有读取：%1").arg(QFileInfo(path).fileName()));
    default:
        throw WorkbookError(damagedMessage(path));
    }
}

} // namespace platform::workbook_formats
