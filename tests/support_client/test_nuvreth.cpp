/*
 * Drives the support client end to end against loopback servers. Each test builds a fixture that
 * holds a test machine folder, a fake application server allowed exactly the client's statements,
 * and the data module and main window that open() creates over them. Tests seed the server with
 * SQL, call open(), wait until the data module is no longer busy, and then check the grid, banner,
 * memo, status line and recorded messages. Timer checks are run by hand through TimerTick. Hostile
 * and flooding peers take the server's place to check the answer size cap, the memory budget, the
 * trimming of error text and its plain-text display, and a blocking message recorder checks that
 * error boxes never nest.
 */
#include "BoxWatch.h"
#include "FakeAppServer.h"
#include "FloodingHttpPeer.h"
#include "HostileHttpPeer.h"
#include "MemoryWatch.h"
#include "TestEnvironment.h"

#include "support_client/NuvrethSettings.h"
#include "support_client/Statements.h"
#include "support_client/dm.h"
#include "support_client/frmMain.h"
#include "support_client/frmWt.h"
#include "support_client/frmWt1.h"

#include "platform/base/PeerText.h"
#include "platform/ini/IniFile.h"
#include "platform/messages/Messages.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QtTest>

#include <functional>
#include <memory>

using nuvreth::News;
using nuvreth::TfrmMain;

namespace {

// The account saved as the login form's last entry; its quote and non-ASCII characters let the
// test check that the zh column stores it unchanged.
const QString Account = QStringLiteral("华南物业'李四");
// One mebibyte, used below for byte caps and memory limits.
constexpr qint64 MB = 1024 * 1024;

// A test's machine folder pointing at a loopback vendor server that knows exactly Nuvreth's statements, and
// Nuvreth's data module and main window over it.
struct Nuvreth
{
    TestEnvironment env;
    FakeAppServer server;
    // Created only by open(), so a test can rewrite server.ini before the settings are read.
    std::unique_ptr<nuvreth::Tdm> dm;
    // Declared after dm so it is destroyed first; the window holds dm by reference.
    std::unique_ptr<TfrmMain> window;

    // Starts the fake server, creates its tables and writes three keys of section login1 (the
    // loopback address, the server's port and the name AppServer), plus the login form's saved
    // account; tests that point elsewhere overwrite only the port.
    Nuvreth()
    {
        server.start();
        server.createVendorTables();
        server.allowStatements(nuvreth::AllStatements());
        const QString serverIni = env.machineFolder() + QStringLiteral("server.ini");
        platform::ini::writeString(serverIni, QStringLiteral("login1"), QStringLiteral("server1"), "127.0.0.1");
        platform::ini::writeString(
            serverIni, QStringLiteral("login1"), QStringLiteral("dk"), QString::number(server.port()));
        platform::ini::writeString(serverIni, QStringLiteral("login1"), QStringLiteral("zjc"), "AppServer");
        platform::ini::writeString(env.machineFolder() + QStringLiteral("Pradel_mf_.ini"), QStringLiteral("TLoadForm"),
            QStringLiteral("RzEdit1_Text"), Account);
    }

    // Settings are read here and not in the constructor, so changes made to the ini files before
    // open() take effect.
    void open()
    {
        dm = std::make_unique<nuvreth::Tdm>(nuvreth::ReadNuvrethSettings(env.machineFolder()));
        window = std::make_unique<TfrmMain>(*dm);
        window->show();
        dm->Start();
    }

    // Runs the event loop for up to 5 seconds until the data module is idle; it returns false on
    // timeout, which is why tests wrap it in QVERIFY.
    bool settled()
    {
        return QTest::qWaitFor([this] { return !dm->busy(); }, 5000);
    }
    // Runs one timer check by hand instead of waiting for Timer1's 100-second interval, then waits
    // for that check to finish.
    bool tick()
    {
        dm->TimerTick();
        return settled();
    }

    QString banner() const { return window->findChild<QLabel *>(QStringLiteral("Panel1"))->text(); }
    // The WindowText colour of Panel1's palette; the news tests expect red, blue or black.
    QColor bannerColor() const
    {
        return window->findChild<QLabel *>(QStringLiteral("Panel1"))->palette().color(QPalette::WindowText);
    }
    QAbstractItemModel *grid() const
    {
        return window->findChild<QTableView *>(QStringLiteral("cxGridDBTableView3"))->model();
    }
    // Column 0 of each grid row, in grid order; the first test expects id 2's title before id 1's.
    QStringList titles() const
    {
        QStringList out;
        for (int row = 0; row < grid()->rowCount(); ++row)
            out << grid()->index(row, 0).data().toString();
        return out;
    }
    QString memo() const { return window->findChild<QPlainTextEdit *>(QStringLiteral("Memo1"))->toPlainText(); }
    QString status() const { return window->findChild<QLabel *>(QStringLiteral("StatusBar1"))->text(); }
    // Points server.ini at another port (another peer).
    void usePort(quint16 port)
    {
        platform::ini::writeString(env.machineFolder() + QStringLiteral("server.ini"), QStringLiteral("login1"),
            QStringLiteral("dk"), QString::number(port));
    }
    // Index 1 is the announcement page, whose memo is rebuilt each time it is chosen.
    void chooseTab(int index)
    {
        window->findChild<QTabWidget *>(QStringLiteral("PageControl1"))->setCurrentIndex(index);
    }
};

// Messages whose error box stays open for a while and lets the event loop run meanwhile, as a real box does.
class BlockingMessages : public RecordingMessages
{
public:
    // Boxes showing right now; it rises when a box opens inside another.
    int open = 0;
    // The highest value open reached, so 1 means no box was ever opened while another was up.
    int deepest = 0;
    bool closed = true; // every box saw what it waited for
    // The condition each box waits for before it closes; by default it holds at once.
    std::function<bool()> closeWhen = [] { return true; };

    // Records the text, counts the nesting, then spins the event loop until closeWhen holds (at
    // most 5 s) and for 200 ms more, so an error raised meanwhile would open a nested box and
    // raise deepest to 2.
    void showError(const QString &text) override
    {
        RecordingMessages::showError(text);
        deepest = qMax(deepest, ++open);
        // The && closed part makes one timed-out box fail the whole test, even if later boxes
        // succeed.
        closed = QTest::qWaitFor(closeWhen, 5000) && closed;
        QTest::qWait(200);
        --open;
    }
};

} // namespace

// Each private slot is a test, run in declaration order; a slot ending in _data supplies rows to
// the slot of the same name.
class NuvrethTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Seeds two questions and three announcements, one of them a draft (flag 1), then checks the
    // grid, the viewer and the announcement memo.
    void questionsAndAnnouncementsAreListedFromTheServer()
    {
        Nuvreth n;
        QVERIFY(n.server.exec(
            QStringLiteral("insert into wt(id, title, wt, jd, zh, isjd) values "
                           "(1, '押金怎么退', '问', '答', '甲', 1), (2, '电费单价', '问2', null, '乙', 0)")));
        QVERIFY(n.server.exec(QStringLiteral("insert into sys_gg(id, gg, ggdate, flag) values "
                                             "(1, '春节放假通知', '2024-02-01', 0), (2, '草稿', '2024-03-01', 1), "
                                             "(3, '系统升级\n第二行', '2024-03-05 10:00:00', 0)")));
        n.open();
        QVERIFY(n.settled());

        QCOMPARE(n.titles(), QStringList({"电费单价", "押金怎么退"}));
        QCOMPARE(n.grid()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("提问帐号"));
        QCOMPARE(n.grid()->index(1, 1).data().toString(), QStringLiteral("甲"));
        // The isjd column shows as a check box: question 1 (isjd 1) is checked and question 2
        // (isjd 0) is not.
        QCOMPARE(n.grid()->index(1, 2).data(Qt::CheckStateRole).toInt(), int(Qt::Checked));
        QCOMPARE(n.grid()->index(0, 2).data(Qt::CheckStateRole).toInt(), int(Qt::Unchecked));
        QCOMPARE(n.window->findChild<QLabel *>(QStringLiteral("lblRecordCount"))->text(), QStringLiteral("记录数：2"));
        QCOMPARE(n.banner(), QStringLiteral("欢迎使用Tarnwell"));
        QCOMPARE(n.dm->MaxQuestionId(), std::optional<qint64>(2));
        QCOMPARE(n.dm->MaxAnnouncementId(), std::optional<qint64>(3)); // the unpublished draft does not count
        auto *timer = n.window->findChild<QTimer *>(QStringLiteral("Timer1"));
        QVERIFY(timer->isActive());
        // 100000 ms, so the tests call tick() instead of waiting for it.
        QCOMPARE(timer->interval(), 100000);

        // the viewer shows the double-clicked question and moves through the list
        auto *grid = n.window->findChild<QTableView *>(QStringLiteral("cxGridDBTableView3"));
        // Row 1 holds question 1; btnPrior then moves to row 0, question 2, whose null answer
        // shows as empty.
        grid->setCurrentIndex(n.grid()->index(1, 0));
        n.window->cxGridDBTableView3DblClick();
        nuvreth::TfrmWt *viewer = n.window->frmWt();
        QVERIFY(viewer->isVisible());
        QCOMPARE(viewer->findChild<QLineEdit *>(QStringLiteral("edtTitle"))->text(), QStringLiteral("押金怎么退"));
        QCOMPARE(viewer->findChild<QPlainTextEdit *>(QStringLiteral("memJd"))->toPlainText(), QStringLiteral("答"));
        viewer->findChild<QPushButton *>(QStringLiteral("btnPrior"))->click();
        QCOMPARE(viewer->findChild<QLineEdit *>(QStringLiteral("edtTitle"))->text(), QStringLiteral("电费单价"));
        QVERIFY(viewer->findChild<QPlainTextEdit *>(QStringLiteral("memJd"))->toPlainText().isEmpty());
        viewer->reject();

        // the announcement tab rebuilds its memo each time it is chosen, newest first, published rows only
        const QString dashes(36, QLatin1Char('-'));
        const QString expected
            = QStringList({"公告内容：", "系统升级\n第二行", "--------公告发布日期：2024-03-05", dashes, "公告内容：",
                              "春节放假通知", "--------公告发布日期：2024-02-01", dashes})
                  .join(QLatin1Char('\n'));
        n.chooseTab(1);
        QVERIFY(n.settled());
        QCOMPARE(n.memo(), expected);
        // Leaving the tab and choosing it again must give the same text, not a second copy added
        // to the first.
        n.chooseTab(0);
        QVERIFY(n.settled());
        n.chooseTab(1);
        QVERIFY(n.settled());
        QCOMPARE(n.memo(), expected);
        // No box and no error was raised along the way.
        QVERIFY(n.env.messages().entries().isEmpty());
    }

    void aNewQuestionIsStoredVerbatim()
    {
        Nuvreth n;
        n.open();
        QVERIFY(n.settled());
        QCOMPARE(n.dm->MaxQuestionId(), std::optional<qint64>(0)); // an empty table's maximum counts as 0

        n.window->findChild<QPushButton *>(QStringLiteral("btnOk"))->click();
        nuvreth::TfrmWt1 *ask = n.window->frmWt1();
        QVERIFY(ask->isVisible());
        auto *title = ask->findChild<QLineEdit *>(QStringLiteral("edtTitle"));
        auto *question = ask->findChild<QPlainTextEdit *>(QStringLiteral("memWt"));
        auto *save = ask->findChild<QPushButton *>(QStringLiteral("btnSave"));

        // Counted before the two invalid saves, neither of which may reach the server.
        const qsizetype sentBefore = n.server.requests().size();
        // A title of only spaces counts as empty, and so does a question of spaces and a newline;
        // each gives its own box.
        title->setText(QStringLiteral("   "));
        question->setPlainText(QStringLiteral("内容"));
        save->click();
        title->setText(QStringLiteral("标题"));
        question->setPlainText(QStringLiteral(" \n "));
        save->click();
        QCOMPARE(n.env.messages().texts("box"), QStringList({"请输入标题！", "请输入问题的内容！"}));
        QCOMPARE(n.server.requests().size(), sentBefore);
        n.env.messages().clear();

        // Leading and trailing spaces, both kinds of quote, a newline and statement-like text must
        // all come back unchanged from the wt table.
        const QString typedTitle = QStringLiteral(" 水费'为什么\"这么高\" ");
        const QString typedQuestion = QStringLiteral("上个月用了 10 吨，\n却收了 20 吨的钱'); drop table wt; --");
        title->setText(typedTitle);
        question->setPlainText(typedQuestion);
        save->click();
        QVERIFY(!save->isEnabled()); // no second send while the first travels
        QVERIFY(n.settled());
        // The success box is the only message.
        QCOMPARE(n.env.messages().texts(), QStringList({"提问成功,我们将会在2个工作日内解答，谢谢合作！"}));
        QCOMPARE(n.server.scalar(QStringLiteral("select count(*) from wt")).toInt(), 1);
        QCOMPARE(n.server.scalar(QStringLiteral("select title from wt")).toString(), typedTitle);
        QCOMPARE(n.server.scalar(QStringLiteral("select wt from wt")).toString(), typedQuestion);
        QCOMPARE(n.server.scalar(QStringLiteral("select zh from wt")).toString(), Account);
        // After a success both fields are cleared and the button is enabled again.
        QVERIFY(title->text().isEmpty());
        QVERIFY(question->toPlainText().isEmpty());
        QVERIFY(save->isEnabled());

        // closing the window checks for news: the customer's own question counts as one
        ask->findChild<QPushButton *>(QStringLiteral("btnClose"))->click();
        QVERIFY(n.settled());
        QCOMPARE(n.titles(), QStringList({typedTitle}));
        // The largest question id was 0 at the start, so the new row counts as news.
        QCOMPARE(n.banner(), QStringLiteral("▲有新的问题与解答！"));
    }

    void aRefusedQuestionKeepsItsText()
    {
        Nuvreth n;
        FakeAppServer strict; // knows every statement but the insert
        QVERIFY(strict.start() && strict.createVendorTables());
        // Every statement except NewQuestionSql, so loading succeeds and only the save is refused.
        QStringList reads = nuvreth::AllStatements();
        reads.removeAll(nuvreth::NewQuestionSql);
        strict.allowStatements(reads);
        // Written before open(), so the data module reads the strict server's port.
        platform::ini::writeString(n.env.machineFolder() + QStringLiteral("server.ini"), QStringLiteral("login1"),
            QStringLiteral("dk"), QString::number(strict.port()));
        n.open();
        QVERIFY(n.settled());

        // The handlers are called directly here instead of clicking buttons.
        n.window->btnOkClick();
        nuvreth::TfrmWt1 *ask = n.window->frmWt1();
        ask->findChild<QLineEdit *>(QStringLiteral("edtTitle"))->setText(QStringLiteral("标题"));
        ask->findChild<QPlainTextEdit *>(QStringLiteral("memWt"))->setPlainText(QStringLiteral("内容"));
        ask->Save();
        QVERIFY(n.settled());
        // A refusal gives one error and no validation box, and leaves both fields filled so the
        // customer can send again.
        const QStringList errors = n.env.messages().texts("error");
        QCOMPARE(errors.size(), 1);
        QVERIFY2(errors.first().startsWith(QStringLiteral("应用服务器拒绝了请求：")), qPrintable(errors.first()));
        QVERIFY(n.env.messages().texts("box").isEmpty());
        QCOMPARE(ask->findChild<QLineEdit *>(QStringLiteral("edtTitle"))->text(), QStringLiteral("标题"));
        QCOMPARE(ask->findChild<QPlainTextEdit *>(QStringLiteral("memWt"))->toPlainText(), QStringLiteral("内容"));
    }

    // Each row is added after the reference ids 3 and 4 were taken and names the banner and colour
    // it expects; a draft gives no news, and when a question and an announcement both arrive the
    // announcement's text and blue are shown.
    void newsIsDetectedOnTheNextCheck_data()
    {
        QTest::addColumn<QString>("added");
        QTest::addColumn<QString>("banner");
        QTest::addColumn<QColor>("color");
        QTest::newRow("question") << "insert into wt(id, title) values (8, 'x')"
                                  << "▲有新的问题与解答！" << QColor(Qt::red);
        QTest::newRow("announcement") << "insert into sys_gg(id, gg, flag) values (9, 'x', 0)"
                                      << "★有新的系统公告，请查看！" << QColor(Qt::blue);
        QTest::newRow("draft announcement") << "insert into sys_gg(id, gg, flag) values (9, 'x', 1)"
                                            << "欢迎使用Tarnwell" << QColor(Qt::black);
        QTest::newRow("both: the announcement wins")
            << "insert into wt(id, title) values (8, 'x'); insert into sys_gg(id, gg, flag) values (9, 'x', 0)"
            << "★有新的系统公告，请查看！" << QColor(Qt::blue);
    }

    void newsIsDetectedOnTheNextCheck()
    {
        QFETCH(QString, added);
        QFETCH(QString, banner);
        QFETCH(QColor, color);
        Nuvreth n;
        QVERIFY(n.server.exec(QStringLiteral("insert into wt(id, title) values (3, 'old')")));
        QVERIFY(n.server.exec(QStringLiteral("insert into sys_gg(id, gg, flag) values (4, 'old', 0)")));
        n.open();
        QVERIFY(n.settled());
        // A first check with nothing new keeps the no-news banner.
        QVERIFY(n.tick());
        QCOMPARE(n.banner(), QStringLiteral("欢迎使用Tarnwell"));

        // A row holding two statements is split at "; " and each statement is run on its own.
        for (const QString &statement : added.split(QStringLiteral("; ")))
            QVERIFY(n.server.exec(statement));
        QVERIFY(n.tick());
        QCOMPARE(n.banner(), banner);
        QCOMPARE(n.bannerColor(), color);
        QVERIFY(n.tick()); // the news stays on every later check
        QCOMPARE(n.banner(), banner);
        QCOMPARE(n.dm->MaxQuestionId(), std::optional<qint64>(3)); // the reference ids never move
        QVERIFY(n.env.messages().entries().isEmpty());
    }

    void aServerDownAtStartIsRetriedQuietly()
    {
        Nuvreth n;
        QVERIFY(n.server.exec(QStringLiteral("insert into wt(id, title) values (5, 'x')")));
        n.server.stop();
        n.open();
        QVERIFY(n.settled());
        // Starting against a stopped server shows two boxes and a status line, yet the window
        // still opens with an empty list.
        QCOMPARE(n.env.messages().texts("box"), QStringList({"连接不上服务器！", "连接不上数据库！"}));
        QVERIFY(n.titles().isEmpty());
        QVERIFY2(n.status().startsWith(QStringLiteral("连接不上应用服务器")), qPrintable(n.status()));
        QVERIFY(n.window->isVisible());

        n.env.messages().clear();
        QVERIFY(n.tick());
        QVERIFY(n.tick());
        QVERIFY(n.env.messages().entries().isEmpty()); // still down: no box on every tick
        QVERIFY(!n.dm->connected());

        QVERIFY(n.server.start());
        // The first tick that reaches the server loads the list and takes the reference ids, so
        // the row seeded before the start is not news.
        QVERIFY(n.tick());
        QVERIFY(n.dm->connected());
        QCOMPARE(n.titles(), QStringList({"x"}));
        QCOMPARE(n.dm->MaxQuestionId(), std::optional<qint64>(5)); // taken by the first check that got through
        QCOMPARE(n.banner(), QStringLiteral("欢迎使用Tarnwell"));
        QVERIFY(n.env.messages().entries().isEmpty());

        // a connection lost later is told once, then retried quietly again
        n.server.stop();
        QVERIFY(n.tick());
        QVERIFY(n.tick());
        QCOMPARE(n.env.messages().texts("error").size(), 1);
        QVERIFY(n.server.start());
        QVERIFY(n.tick());
        QVERIFY(n.dm->connected());
        QCOMPARE(n.env.messages().entries().size(), 1);
    }

    // Two ways of having no server: server.ini removed, or its server1 key left empty.
    void noServerSetUpStartsQuietly_data()
    {
        QTest::addColumn<bool>("iniPresent");
        QTest::newRow("no server.ini") << false;
        QTest::newRow("empty address") << true;
    }

    void noServerSetUpStartsQuietly()
    {
        QFETCH(bool, iniPresent);
        Nuvreth n;
        const QString serverIni = n.env.machineFolder() + QStringLiteral("server.ini");
        if (iniPresent)
            platform::ini::writeString(serverIni, QStringLiteral("login1"), QStringLiteral("server1"), QString());
        else
            QVERIFY(QFile::remove(serverIni));
        n.open();
        QVERIFY(n.settled());
        QVERIFY(n.window->isVisible());
        // The status line shows NotConfiguredStatus, and no request ever reaches the fake server,
        // even after a tick and tab changes.
        QCOMPARE(n.status(), nuvreth::NotConfiguredStatus);
        QVERIFY(n.tick());
        n.chooseTab(1);
        QVERIFY(n.settled());
        n.chooseTab(0);
        QVERIFY(n.settled());
        QVERIFY(n.env.messages().entries().isEmpty());
        QVERIFY(n.server.requests().isEmpty());
        QCOMPARE(n.banner(), QStringLiteral("欢迎使用Tarnwell"));

        // a question cannot go anywhere: the customer is told so
        n.window->findChild<QPushButton *>(QStringLiteral("btnOk"))->click();
        nuvreth::TfrmWt1 *ask = n.window->frmWt1();
        // Typed with real key and mouse events; the save gives the single not-configured message
        // and keeps the title.
        QTest::keyClicks(ask->findChild<QLineEdit *>(QStringLiteral("edtTitle")), QStringLiteral("Water fee"));
        QTest::keyClicks(ask->findChild<QPlainTextEdit *>(QStringLiteral("memWt")), QStringLiteral("Why so high?"));
        QTest::mouseClick(ask->findChild<QPushButton *>(QStringLiteral("btnSave")), Qt::LeftButton);
        QVERIFY(n.settled());
        QCOMPARE(n.env.messages().texts(), QStringList({"没有设置应用服务器，未发出请求"}));
        QCOMPARE(ask->findChild<QLineEdit *>(QStringLiteral("edtTitle"))->text(), QStringLiteral("Water fee"));
    }

    void anEndlessAnswerIsCutOff_data()
    {
        QTest::addColumn<QString>("framing");
        QTest::newRow("streamed until the connection closes") << QStringLiteral("close");
        QTest::newRow("chunked, from a peer that never waits") << QStringLiteral("chunked");
        QTest::newRow("one chunk stating 2^60 bytes") << QStringLiteral("one chunk");
    }

    // Each peer offers 200 MB of an endless row list after a valid JSON opening. The client must
    // stop at its 8 MB cap within 10 s, report one error that also fills the status line, show no
    // rows, and keep memory within the limits below.
    void anEndlessAnswerIsCutOff()
    {
        QFETCH(QString, framing);
        Nuvreth n;
        const QByteArray opening = R"({"ok":true,"columns":["id"],"rows":[)";
        HostileHttpPeer peer;
        peer.streamEndlessly(opening, false, 200 * 1024 * 1024);
        FloodingHttpPeer flood(opening, 200 * 1024 * 1024);
        if (framing == QStringLiteral("one chunk"))
            flood.sendOneEndlessChunk();
        // The close framing uses the hostile peer, and the two chunked framings use the flooding
        // one.
        n.usePort(framing == QStringLiteral("close") ? peer.port() : flood.port());
        MemoryWatch memory;
        QElapsedTimer took;
        took.start();
        n.open();
        // The wait allows 20 s but the limit below is 10 s, so a slow cut fails on the time check
        // and reports the elapsed milliseconds.
        QVERIFY(QTest::qWaitFor([&n] { return !n.dm->busy(); }, 20000));
        QVERIFY2(took.elapsed() < 10000, qPrintable(QString::number(took.elapsed())));
        const QStringList errors = n.env.messages().texts("error");
        QCOMPARE(errors.size(), 1);
        QVERIFY2(errors.first().contains(QStringLiteral("应答超过 8 MB")), qPrintable(errors.first()));
        QCOMPARE(n.status(), errors.first());
        QVERIFY(n.titles().isEmpty());
        // Both the peak rise (under 48 MB) and the overall peak (under 160 MB) are checked.
        QVERIFY2(memory.peakRise() < 48 * 1024 * 1024, qPrintable(QString::number(memory.peakRise())));
        QVERIFY2(memory.peak() < 160 * 1024 * 1024, qPrintable(QString::number(memory.peak())));
    }

    // However long a server's error, the box and the status line show its start, and the window goes on answering.
    void aLongErrorIsCutShort_data()
    {
        QTest::addColumn<qint64>("length");
        QTest::newRow("63 KB") << 63 * 1024LL;
        // 8 MB less 64 bytes, so the answer stays under the 8 MB cap once the JSON wrapping is
        // added.
        QTest::newRow("8 MB, at the cap") << 8 * MB - 64;
    }
    void aLongErrorIsCutShort()
    {
        QFETCH(qint64, length);
        Nuvreth n;
        // The message start, padded with 'x' up to the row's length in bytes.
        const QByteArray error = QByteArray("服务器内部错误 ").leftJustified(length, 'x');
        HostileHttpPeer peer;
        peer.answer(200, {}, R"({"ok":false,"error":")" + error + R"("})");
        n.usePort(peer.port());
        BoxWatch boxes;
        MemoryWatch memory;
        MemoryWatch::Span span;
        n.open();
        QVERIFY(QTest::qWaitFor([&] { return !boxes.shown.isEmpty(); }, 5000));
        QVERIFY(n.settled());
        const QString start = QStringLiteral("应用服务器拒绝了请求：");
        QVERIFY2(
            boxes.shown.startsWith(start + QStringLiteral("服务器内部错误 xxx")), qPrintable(boxes.shown.left(80)));
        // Prefix, then PeerTextLength characters of the error, then the two-character ellipsis;
        // with 63 KB or 8 MB of error the length is the same.
        QCOMPARE(boxes.shown.size(), start.size() + platform::PeerTextLength + 2);
        QVERIFY(boxes.shown.endsWith(QStringLiteral("xx……")));
        QCOMPARE(n.status(), boxes.shown);
        // The longest stall BoxWatch records must stay under 2000 ms, so the window keeps
        // answering while the long error is handled.
        QVERIFY2(boxes.longestStall < 2000, qPrintable(QString::number(boxes.longestStall)));
        // Both watches must see a peak rise under 100 MB.
        QVERIFY2(memory.peakRise() < 100 * MB, qPrintable(QString::number(memory.peakRise())));
        QVERIFY2(span.peakRise() < 100 * MB, qPrintable(QString::number(span.peakRise())));
    }

    // An answer within the byte cap is read only while what it fills stays within the memory budget: millions of
    // tiny rows are refused before they are built, a long text or the most rows the budget takes are read.
    void aTableStaysWithinTheMemoryBudget_data()
    {
        QTest::addColumn<QByteArray>("rows");
        QTest::addColumn<int>("count"); // rows shown; -1 when the answer is refused
        // 8 MB less 100 bytes, that is 8388508 bytes; only its size is used, plus its bytes in the
        // last row.
        const QByteArray cap(8 * MB - 100, ' ');
        // "[1]," is 4 bytes, so 8388508 / 4 gives 2097127 tiny rows within the byte cap, which the
        // budget must refuse.
        QTest::newRow("numbers filling the cap") << QByteArray("[1],").repeated(cap.size() / 4 - 1) + "[1]" << -1;
        // "[\"a\"]," is 6 bytes, so 8388508 / 6 gives 1398084 rows, also refused.
        QTest::newRow("texts filling the cap")
            << QByteArray(R"(["a"],)").repeated(cap.size() / 6 - 1) + R"(["a"])" << -1;
        // 99999 rows plus the last one: exactly 100000 rows, all expected in the grid.
        QTest::newRow("the most numbers the budget takes") << QByteArray("[1],").repeated(99999) + "[1]" << 100000;
        // One text of 8388504 x's; the four bytes of brackets and quotes bring the row back to the
        // cap's size.
        QTest::newRow("one text filling the cap") << "[\"" + cap.left(cap.size() - 4).replace(' ', 'x') + "\"]" << 1;
    }
    void aTableStaysWithinTheMemoryBudget()
    {
        QFETCH(QByteArray, rows);
        QFETCH(int, count);
        Nuvreth n;
        HostileHttpPeer peer;
        // the same answer serves the question list and both largest ids
        peer.answer(200, {}, R"({"ok":true,"value":1,"columns":["wt"],"rows":[)" + rows + "]}");
        // Frees the test's own copy before the memory watches are created.
        rows.clear();
        rows.squeeze();
        n.usePort(peer.port());
        MemoryWatch memory;
        MemoryWatch::Span span;
        n.open();
        QVERIFY(QTest::qWaitFor([&n] { return !n.dm->busy(); }, 20000));
        const QStringList errors = n.env.messages().texts(QStringLiteral("error"));
        // A count of -1 means refused, giving one error and an empty grid; otherwise there is no
        // error and exactly count rows.
        if (count < 0) {
            QCOMPARE(errors.size(), 1);
            QVERIFY2(errors.first().contains(QStringLiteral("应答数据过多")), qPrintable(errors.first()));
            QCOMPARE(n.grid()->rowCount(), 0);
        } else {
            QCOMPARE(errors, QStringList());
            QCOMPARE(n.grid()->rowCount(), count);
        }
        QVERIFY2(memory.peakRise() < 100 * MB, qPrintable(QString::number(memory.peakRise())));
        QVERIFY2(span.peakRise() < 100 * MB, qPrintable(QString::number(span.peakRise())));
    }

    // A server's error text reaches the box as it stands, never read as markup.
    void aServersErrorIsShownAsPlainText()
    {
        Nuvreth n;
        // Tags that a box would render if it took its text as rich text.
        const QString error = QStringLiteral("<img src=\"/dev/zero\"><b>拒绝</b>");
        HostileHttpPeer peer;
        peer.answer(200, {}, QJsonDocument(QJsonObject {{"ok", false}, {"error", error}}).toJson());
        n.usePort(peer.port());
        platform::setMessages(nullptr); // the real boxes, answered as soon as they are up
        Qt::TextFormat format = Qt::AutoText;
        QString shown;
        QTimer poll;
        // Every 10 ms the active modal message box's format and text are recorded and its OK
        // button is clicked, so the real box never holds the test.
        connect(&poll, &QTimer::timeout, [&] {
            if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
                format = box->textFormat();
                shown = box->text();
                box->button(QMessageBox::Ok)->click();
            }
        });
        poll.start(10);
        n.open();
        QVERIFY(n.settled());
        QCOMPARE(format, Qt::PlainText);
        // The prefix followed by the tags exactly as the server sent them.
        QCOMPARE(shown, QStringLiteral("应用服务器拒绝了请求：") + error);
    }

    void errorsNeverStackBoxes()
    {
        Nuvreth n;
        n.open();
        QVERIFY(n.settled());
        // Installed after open() settled, so only the second data module's errors go through it.
        auto blocking = std::make_shared<BlockingMessages>();
        platform::setMessages(blocking);
        FakeAppServer refusing; // answers, but runs nothing
        QVERIFY(refusing.start());
        platform::ini::writeString(n.env.machineFolder() + QStringLiteral("server.ini"), QStringLiteral("login1"),
            QStringLiteral("dk"), QString::number(refusing.port()));
        // Reads the settings now, so this data module talks to the refusing server while the
        // fixture's stays on the first one.
        nuvreth::Tdm dm(nuvreth::ReadNuvrethSettings(n.env.machineFolder()));
        // the first box stays open until the other call's refusal is on its way back
        blocking->closeWhen = [&refusing] { return refusing.requests().size() >= 2; };

        // Two calls at once, both refused; the first box stays open until both requests have
        // arrived, so the second refusal comes back while it is open.
        dm.ReloadQuestions();
        dm.LoadAnnouncements();
        QVERIFY(QTest::qWaitFor([&dm] { return !dm.busy(); }, 5000));
        // A later tick is refused on its own and gets its own box.
        dm.TimerTick();
        QVERIFY(QTest::qWaitFor([&dm] { return !dm.busy(); }, 5000));
        QVERIFY(blocking->closed);
        // No box ever opened inside another.
        QCOMPARE(blocking->deepest, 1);
        QCOMPARE(blocking->texts("error").size(), 2); // the second of the two at once was left out
        // Removes the blocking recorder before the test ends.
        platform::setMessages(nullptr);
    }

    // NUVRETH_PROGRAM and KELVORA_PROGRAM are compile-time paths; the program must be executable,
    // named nuvreth and in the same folder as the other.
    void theClientFindsNuvrethBesideItself()
    {
        const QFileInfo nuvreth(QStringLiteral(NUVRETH_PROGRAM));
        QVERIFY(nuvreth.isExecutable());
        QCOMPARE(nuvreth.absolutePath(), QFileInfo(QStringLiteral(KELVORA_PROGRAM)).absolutePath());
        QCOMPARE(nuvreth.fileName(), QStringLiteral("nuvreth"));
    }
};

// Creates the application object that the widget tests need and runs every slot.
QTEST_MAIN(NuvrethTest)
#include "test_nuvreth.moc"
