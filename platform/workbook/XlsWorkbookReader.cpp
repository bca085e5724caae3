// Legacy .xls (BIFF): read by kelvora-xls in a short-lived process of its own, so that a damaged file that makes
// freexl crash, abort, hang or run out of memory costs only a message. The helper stands beside the program (or
// where KELVORA_XLS_HELPER says); no other place is searched, so nothing found by chance is run. It starts in a
// session of its own, away from the terminal, with none of the client's descriptors (XlsHelperSession.h).

#include "platform/workbook/SheetFormats.h"
#include "platform/workbook/WorkbookReader.h"
#include "platform/workbook/XlsHelperExit.h"
#include "platform/workbook/XlsHelperSession.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QProcess>

#include <unistd.h>

namespace platform::workbook_formats {

namespace {

constexpr int kTimeLimitMs = 30000;
constexpr qint64 kMaxOutput = 64LL * 1024 * 1024;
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

QString unescaped(QByteArrayView text)
{
    QByteArray out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char c = text.at(i);
        if (c != '\\' || i + 1 == text.size()) {
            out += c;
            continue;
        }
        const char next = text.at(++i);
        out += next == 'n' ? '\n' : next == 't' ? '\t' : next == 'r' ? '\r' : next;
    }
    return QString::fromUtf8(out);
}

void readCells(const QByteArray &output, WorksheetCells &cells, const QString &path)
{
    for (const QByteArray &line : output.split('\n')) {
        if (line.isEmpty())
            continue;
        if (line == "CUT") {
            cells.markCutOff();
            continue;
        }
        const QList<QByteArray> fields = line.split('\t');
        bool rowOk = false;
        bool columnOk = false;
        const int row = fields.value(0).toInt(&rowOk);
        const int column = fields.value(1).toInt(&columnOk);
        if (fields.size() < 4 || !rowOk || !columnOk)
            throw WorkbookError(damagedMessage(path));
        const QByteArray value = line.sliced(fields[0].size() + fields[1].size() + fields[2].size() + 3);
        if (fields[2] == "F") {
            cells.set(row, column, WorkbookCell::formulaWithoutValue());
        } else if (fields[2] == "E") {
            cells.set(row, column, WorkbookCell::ofError(unescaped(value)));
        } else if (fields[2] == "N") {
            bool ok = false;
            const double number = value.toDouble(&ok);
            cells.set(row, column, ok ? WorkbookCell::ofNumber(number) : WorkbookCell());
        } else {
            cells.set(row, column, WorkbookCell::ofText(unescaped(value)));
        }
    }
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

    QByteArray output;
    const QDeadlineTimer deadline(kTimeLimitMs);
    bool finished = false;
    while (!finished) {
        // the wait hook may run the event loop, which can take the helper's end before this wait sees it
        finished = helper.waitForFinished(50) || helper.state() == QProcess::NotRunning;
        output += helper.readAllStandardOutput();
        if (!finished && wait && !wait()) {
            helper.kill();
            helper.waitForFinished();
            throw WorkbookCancelled(cancelledMessage());
        }
        if (output.size() > kMaxOutput || (!finished && deadline.hasExpired())) {
            helper.kill();
            helper.waitForFinished();
            throw WorkbookError(output.size() > kMaxOutput ? tooLargeMessage(path) : damagedMessage(path));
        }
    }
    if (helper.exitStatus() != QProcess::NormalExit)
        throw WorkbookError(damagedMessage(path));
    switch (helper.exitCode()) {
    case xls_helper::kRead:
        readCells(output, cells, path);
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
