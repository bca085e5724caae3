#include "XlsFixture.h"

#include "platform/workbook/ImportCount.h"
#include "platform/workbook/SheetFormats.h"
#include "platform/workbook/WorkbookReader.h"
#include "platform/workbook/XlsHelperExit.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <fcntl.h>
#include <unistd.h>

using platform::WorkbookCell;
using platform::WorkbookError;
using platform::WorksheetCells;

namespace {

const QString kDataFolder = QStringLiteral(WORKBOOK_TEST_DATA);

bool writeScript(const QString &path, const QByteArray &script)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write("#!/bin/sh\n" + script + "\n") > 0
        && file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// What a running process holds, seen from outside.
struct Held
{
    pid_t session = -1;
    int terminal = -1; // 0 without a controlling terminal
    QStringList descriptors;
};

Held heldBy(pid_t pid)
{
    const QString folder = QStringLiteral("/proc/%1").arg(pid);
    QFile stat(folder + QStringLiteral("/stat"));
    if (!stat.open(QIODevice::ReadOnly))
        return {};
    // pid (name) state parent group session terminal ...
    const QList<QByteArray> fields = stat.readAll().split(')').last().simplified().split(' ');
    QStringList descriptors = QDir(folder + QStringLiteral("/fd"))
                                  .entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    return {pid_t(fields.value(3).toInt()), fields.value(4).toInt(), descriptors};
}

QByteArray nameOf(pid_t pid)
{
    QFile comm(QStringLiteral("/proc/%1/comm").arg(pid));
    return comm.open(QIODevice::ReadOnly) ? comm.readAll().trimmed() : QByteArray();
}

// Run in a child of the test: a session of its own with a pseudo-terminal as its controlling terminal, as a shell
// has, and a descriptor left open for programs it starts, as GStreamer leaves a socket pair. False when it could not
// be set up.
bool withTerminalAndOpenDescriptor()
{
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0 || setsid() < 0)
        return false;
    const int terminal = open(ptsname(master), O_RDWR);
    int pair[2];
    return terminal >= 0 && ioctl(terminal, TIOCSCTTY, 0) == 0 && socketpair(AF_UNIX, SOCK_STREAM, 0, pair) == 0;
}

} // namespace

// Legacy .xls through kelvora-xls: what freexl leaves out (formula results, error values), where the helper is looked
// for, and a reading that the caller stops.
class XlsReaderTest : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;

    QString path(const QString &name) const { return m_dir.filePath(name); }

private Q_SLOTS:
    void initTestCase() { QVERIFY(m_dir.isValid()); }

    void aFormulaGivesTheResultItWasSavedWith_data()
    {
        QTest::addColumn<XlsFixture::Layout>("layout");
        QTest::newRow("stream in sectors") << XlsFixture::Layout::Sectors;
        QTest::newRow("small stream in the mini stream") << XlsFixture::Layout::MiniStream;
    }

    // freexl reads a formula cell as blank and an error value as its code; the helper reads the result each formula
    // was saved with from its records, and an error as an error.
    void aFormulaGivesTheResultItWasSavedWith()
    {
        QFETCH(XlsFixture::Layout, layout);
        XlsFixture book;
        book.text(1, 1, QStringLiteral("抄表月份"));
        book.text(2, 1, QStringLiteral("201003"));
        book.formula(2, 2, 60);
        book.textFormula(2, 3, QStringLiteral("A#101"));
        book.booleanFormula(2, 4, true);
        book.errorFormula(2, 5, 0x07);
        book.emptyTextFormula(2, 6);
        book.number(2, 7, 65);
        book.textFormulaWithoutString(2, 8);
        book.error(2, 9, 0x2A);
        book.textFormula(3, 1, QStringLiteral("北京市海淀区\n李四"));
        book.booleanFormula(3, 2, false);
        book.emptyTextFormula(5, 1); // past the rows kept, a blank
        QVERIFY(book.save(path(QStringLiteral("formula.xls")), layout));

        const WorksheetCells cells = platform::readFirstWorksheet(path(QStringLiteral("formula.xls")), {4, 12});
        using Kind = WorkbookCell::Kind;
        const struct
        {
            int row;
            int column;
            Kind kind;
            QString text;
        } expected[] = {
            {2, 2, Kind::Number, QStringLiteral("60")},
            {2, 3, Kind::Text, QStringLiteral("A#101")},
            {2, 4, Kind::Text, QStringLiteral("TRUE")},
            {2, 5, Kind::Error, QStringLiteral("#DIV/0!")},
            {2, 6, Kind::Empty, QString()},
            {2, 7, Kind::Number, QStringLiteral("65")},
            {2, 8, Kind::FormulaWithoutValue, QString()},
            {2, 9, Kind::Error, QStringLiteral("#N/A")},
            {3, 1, Kind::Text, QStringLiteral("北京市海淀区\n李四")},
            {3, 2, Kind::Text, QStringLiteral("FALSE")},
        };
        for (const auto &e : expected) {
            const QByteArray at = QByteArray::number(e.row) + "," + QByteArray::number(e.column);
            QVERIFY2(cells.cell(e.row, e.column).kind == e.kind, at.constData());
            QCOMPARE(cells.text(e.row, e.column), e.text);
        }
        QCOMPARE(cells.cell(2, 2).number, 60.0);
        QVERIFY(!cells.cutOff()); // the sheet goes on only with a blank

        const QStringList captions
            = QStringLiteral("月份 房号 客户 甲前 甲现 乙前 乙现 丙前 丙现").split(QLatin1Char(' '));
        QCOMPARE(platform::FormulaRefusal(cells, 2, captions),
            std::optional<QString>(
                QStringLiteral("第2行第5列（甲现）是错误值 #DIV/0!，该行没有导入；请改正后重新导入。")));
        QCOMPARE(platform::FormulaRefusal(cells, 2, captions.first(4)), std::nullopt);
        QCOMPARE(platform::FormulaRefusal(cells, 3, captions), std::nullopt);
        WorksheetCells withoutResult;
        withoutResult.set(2, 8, cells.cell(2, 8));
        QCOMPARE(platform::FormulaRefusal(withoutResult, 2, captions),
            std::optional<QString>(QStringLiteral(
                "第2行第8列（丙前）是公式，工作簿中没有它的计算结果，该行没有导入；请把公式改为数值后重新导入。")));
        QVERIFY(platform::RowHoldsData(withoutResult, 2, 12));

        // a formula past the rows kept that holds a value: the sheet goes on
        book.formula(5, 2, 7);
        QVERIFY(book.save(path(QStringLiteral("formula.xls")), layout));
        QVERIFY(platform::readFirstWorksheet(path(QStringLiteral("formula.xls")), {4, 12}).cutOff());
    }

    // A long text result goes on in CONTINUE records, each with its own flags.
    void aLongTextResultIsReadWhole()
    {
        const QString name = QStringLiteral("北京市海淀区") + QString(3000, QChar(0x674E)) + QStringLiteral("四");
        XlsFixture book;
        book.textFormula(1, 1, name, 1000);
        book.textFormula(1, 2, QString(200, QLatin1Char('x')), 64);
        QVERIFY(book.save(path(QStringLiteral("long.xls"))));
        const WorksheetCells cells = platform::readFirstWorksheet(path(QStringLiteral("long.xls")));
        QCOMPARE(cells.text(1, 1), name);
        QCOMPARE(cells.text(1, 2), QString(200, QLatin1Char('x')));
    }

    // A text result holding half a surrogate pair is no text: the file is damaged, as one with such a text cell is.
    void aTextResultWithHalfAPairIsDamage()
    {
        XlsFixture book;
        book.textFormula(1, 1, QStringLiteral("李") + QChar(0xD840));
        QVERIFY(book.save(path(QStringLiteral("half.xls"))));
        try {
            platform::readFirstWorksheet(path(QStringLiteral("half.xls")));
            QFAIL("read");
        } catch (const WorkbookError &e) {
            QCOMPARE(e.message(), platform::workbook_formats::damagedMessage(path(QStringLiteral("half.xls"))));
        }
    }

    // xlwt saves every formula with an empty text as its result: it reads as the blank the file says it is.
    void aWorkbookOfAnotherProgramReads()
    {
        const WorksheetCells tenants = platform::readFirstWorksheet(kDataFolder + QStringLiteral("/tenants.xls"));
        QVERIFY(tenants.cell(5, 2).isEmpty());
        QCOMPARE(tenants.cell(2, 2).kind, WorkbookCell::Kind::Number);
    }

    // An installed copy without the helper beside it says so; it runs nothing found elsewhere.
    void withoutTheHelperBesideTheProgramNothingRuns()
    {
        const QByteArray named = qgetenv("KELVORA_XLS_HELPER");
        QVERIFY(!named.isEmpty()); // the tests name the one the build made
        QVERIFY(!QFile::exists(QCoreApplication::applicationDirPath() + QStringLiteral("/kelvora-xls")));
        qunsetenv("KELVORA_XLS_HELPER");
        const auto restore = qScopeGuard([named] { qputenv("KELVORA_XLS_HELPER", named); });
        try {
            platform::readFirstWorksheet(kDataFolder + QStringLiteral("/tenants.xls"));
            QFAIL("read without a helper");
        } catch (const WorkbookError &e) {
            QCOMPARE(e.message(), QStringLiteral("缺少读取 .xls 工作簿的程序 kelvora-xls，无法读取：tenants.xls"));
        }
    }

    // A caller that runs the event loop while it waits (the busy dialog does) may take the helper's end itself: the
    // reading still ends then, with the cells, not at the time limit.
    void aCallerRunningTheEventLoopStillGetsTheCells()
    {
        // the real helper, after a moment: it ends while the caller runs the event loop
        const QString program = path(QStringLiteral("late.sh"));
        QVERIFY(writeScript(program, "sleep 0.2\nexec '" + qgetenv("KELVORA_XLS_HELPER") + "' \"$@\""));
        platform::workbook_formats::setXlsHelperProgram(program);
        const auto restore = qScopeGuard([] { platform::workbook_formats::setXlsHelperProgram(QString()); });

        QElapsedTimer clock;
        clock.start();
        const WorksheetCells cells = platform::readFirstWorksheet(kDataFolder + QStringLiteral("/tenants.xls"), {}, [] {
            QThread::msleep(400);
            QCoreApplication::processEvents();
            return true;
        });
        QCOMPARE(cells.cell(2, 2).kind, WorkbookCell::Kind::Number);
        QVERIFY2(clock.elapsed() < 10000, qPrintable(QString::number(clock.elapsed())));
    }

    // The client starts the helper away from its terminal and descriptors: in a session of its own, holding only
    // standard input, output and error. Seen in a stand-in for the helper that waits, started by a client that has a
    // terminal and an inherited socket pair open.
    void theClientStartsTheHelperAlone()
    {
        const QString pidFile = path(QStringLiteral("alone.pid"));
        const QString program = path(QStringLiteral("alone.sh"));
        QVERIFY(writeScript(program, "echo $$ > '" + QFile::encodeName(pidFile) + "'\nexec sleep 20"));

        const pid_t client = fork();
        if (client == 0) {
            if (!withTerminalAndOpenDescriptor())
                _exit(100);
            platform::workbook_formats::setXlsHelperProgram(program);
            pid_t helper = 0;
            Held held;
            int looks = 0;
            try {
                platform::readFirstWorksheet(kDataFolder + QStringLiteral("/tenants.xls"), {}, [&] {
                    QFile file(pidFile);
                    helper = file.open(QIODevice::ReadOnly) ? pid_t(file.readAll().trimmed().toInt()) : 0;
                    if (helper <= 0 || nameOf(helper) != "sleep")
                        return true;
                    // the new name shows a moment before exec has closed what it closes
                    held = heldBy(helper);
                    return held.descriptors != QStringList {"0", "1", "2"} && ++looks < 40;
                });
                _exit(101);
            } catch (const platform::WorkbookCancelled &) { }
            _exit((held.session == helper ? 0 : 1) | (held.terminal == 0 ? 0 : 2)
                | (held.descriptors == QStringList {"0", "1", "2"} ? 0 : 4));
        }
        int status = 0;
        QCOMPARE(waitpid(client, &status, 0), client);
        QVERIFY(WIFEXITED(status));
        // 1: in the client's session, 2: with its terminal, 4: holding more than its standard streams
        QCOMPARE(WEXITSTATUS(status), 0);
    }

    // The helper does the same itself when something else starts it. Seen while it waits to open its file, a FIFO.
    void theHelperLeavesTheTerminalItself()
    {
        const QByteArray fifo = QFile::encodeName(path(QStringLiteral("waiting.xls")));
        QCOMPARE(mkfifo(fifo.constData(), 0600), 0);
        int told[2];
        QCOMPARE(pipe(told), 0);
        const pid_t starter = fork();
        if (starter == 0) {
            if (!withTerminalAndOpenDescriptor())
                _exit(100);
            const QByteArray program = qgetenv("KELVORA_XLS_HELPER");
            const pid_t helper = fork();
            if (helper == 0) {
                execl(program.constData(), program.constData(), "10", "10", fifo.constData(), nullptr);
                _exit(101);
            }
            int status = 0;
            if (write(told[1], &helper, sizeof helper) != sizeof helper || waitpid(helper, &status, 0) != helper)
                _exit(102);
            _exit(WIFEXITED(status) ? WEXITSTATUS(status) : 103);
        }
        close(told[1]);
        pid_t helper = 0;
        QCOMPARE(read(told[0], &helper, sizeof helper), ssize_t(sizeof helper));
        close(told[0]);

        // the helper has opened its file once a writer may open the FIFO
        int writer = -1;
        for (int i = 0; i < 500 && writer < 0; ++i) {
            writer = open(fifo.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (writer < 0)
                QThread::msleep(20);
        }
        QVERIFY(writer >= 0);
        // the reader counts before its descriptor is in place
        QString opened;
        for (int i = 0; i < 250 && opened.isEmpty(); ++i) {
            opened = QFile::symLinkTarget(QStringLiteral("/proc/%1/fd/3").arg(helper));
            if (opened.isEmpty())
                QThread::msleep(20);
        }
        const Held held = heldBy(helper);
        close(writer); // the empty file ends the helper
        int status = 0;
        QCOMPARE(waitpid(starter, &status, 0), starter);
        QVERIFY(WIFEXITED(status));
        QCOMPARE(WEXITSTATUS(status), int(platform::xls_helper::kDamaged));

        QCOMPARE(held.session, helper);
        QCOMPARE(held.terminal, 0);
        QCOMPARE(held.descriptors, QStringList({"0", "1", "2", "3"}));
        QCOMPARE(opened, QFile::decodeName(fifo));
    }

    // A helper that cannot leave its terminal (it leads the terminal's session) reads nothing, and the client says
    // why.
    void aHelperKeptAtTheTerminalReadsNothing()
    {
        const QByteArray program = qgetenv("KELVORA_XLS_HELPER");
        const QByteArray book = QFile::encodeName(kDataFolder + QStringLiteral("/tenants.xls"));
        const pid_t leader = fork();
        if (leader == 0) {
            if (!withTerminalAndOpenDescriptor())
                _exit(100);
            execl(program.constData(), program.constData(), "10", "10", book.constData(), nullptr);
            _exit(101);
        }
        int status = 0;
        QCOMPARE(waitpid(leader, &status, 0), leader);
        QVERIFY(WIFEXITED(status));
        QCOMPARE(WEXITSTATUS(status), int(platform::xls_helper::kUnrestricted));

        const QString refusing = path(QStringLiteral("refusing.sh"));
        QVERIFY(writeScript(refusing, "exit " + QByteArray::number(platform::xls_helper::kUnrestricted)));
        platform::workbook_formats::setXlsHelperProgram(refusing);
        const auto restore = qScopeGuard([] { platform::workbook_formats::setXlsHelperProgram(QString()); });
        try {
            platform::readFirstWorksheet(QFile::decodeName(book));
            QFAIL("read without restrictions");
        } catch (const WorkbookError &e) {
            QCOMPARE(e.message(), QStringLiteral("读取 .xls 工作簿的程序无法在受限环境中运行，没有读取：tenants.xls"));
        }
    }

    // The caller is asked again and again while the helper works, and stopping ends the helper at once.
    void theCallerCanStopASlowReading()
    {
        const QString program = path(QStringLiteral("slow.sh"));
        const QString started = path(QStringLiteral("started"));
        QVERIFY(writeScript(program, "touch '" + QFile::encodeName(started) + "'\nexec sleep 20"));
        platform::workbook_formats::setXlsHelperProgram(program);
        const auto restore = qScopeGuard([] { platform::workbook_formats::setXlsHelperProgram(QString()); });

        int asked = 0;
        QElapsedTimer clock;
        clock.start();
        try {
            platform::readFirstWorksheet(
                kDataFolder + QStringLiteral("/tenants.xls"), {}, [&asked] { return ++asked < 10; });
            QFAIL("not stopped");
        } catch (const platform::WorkbookCancelled &e) {
            QCOMPARE(e.message(), QStringLiteral("已取消读取工作簿，没有导入任何数据。"));
        }
        QCOMPARE(asked, 10);
        QVERIFY(QFile::exists(started));
        QVERIFY2(clock.elapsed() < 5000, qPrintable(QString::number(clock.elapsed())));
    }
};

QTEST_GUILESS_MAIN(XlsReaderTest)
#include "test_xls_reader.moc"
