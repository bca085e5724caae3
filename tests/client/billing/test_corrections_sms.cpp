/*
 * Exercises the billing windows end to end against a fresh client fixture: corrections and
 * deletion of bills in TfrmSf1, arrears collection and late fees in TfrmSf2, and SMS payment
 * notices through sms::Gateway and TfrmDx. Each test seeds rows with the SQL helpers, opens a
 * window without blocking, drives its named buttons and bound controls, then reads the tables back
 * and checks the texts the recorder captured. LoopbackGateway listens on localhost, so the SMS
 * code posts real HTTP forms whose bodies the tests decode field by field. Data-driven tests pair
 * a _data function with the test of the same name, and init and cleanup rebuild the fixture and
 * preview window around every row.
 */
#include "ClientFixture.h"
#include "RefusedWrites.h"
#include "SqlTestHelpers.h"
#include "TestServer.h"

#include "client/billing/BillingWindows.h"
#include "client/billing/UntCosms.h"
#include "client/billing/uDx.h"
#include "client/billing/uDxData.h"
#include "client/billing/uSf1.h"
#include "client/billing/uSf2.h"
#include "client/core/AppState.h"
#include "client/core/DataModule.h"
#include "client/core/uPreView.h"
#include "lib/AllClass.h"
#include "lib/FormBase.h"
#include "platform/bound/BoundComboBox.h"
#include "platform/bound/BoundDateEdit.h"
#include "platform/bound/BoundNumberEdit.h"
#include "platform/data/Connection.h"
#include "platform/data/Dataset.h"
#include "platform/ini/IniFile.h"
#include "platform/messages/Guarded.h"
#include "platform/text/Gb18030.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>

#include <memory>

namespace {

// Thin wrapper over testsql::scalar so the assertions below read as one call per query.
QVariant value(const QString &sql, const QVariantList &params = {})
{
    return testsql::scalar(sql, params);
}

using testsql::exact;

// Money is compared through exact on both sides, so a stored value and its expected literal are
// formatted the same way instead of being compared as raw doubles.
QString money(const QString &sql, const QVariantList &params = {})
{
    return exact(value(sql, params).toDouble());
}

// A room with its current tenancy.
void addLetRoom(int roomId, const QString &code, const QString &paymentType, const QString &rentValid)
{
    // The room gets flag 4 and a balance (yskye) of 100; that 100 is the starting room balance
    // every later assertion adds to or subtracts from.
    QVERIFY(testsql::exec(QStringLiteral("insert into baseinfo (id, flag, code, expand10, yskye, zjyxq) "
                                         "values (?, 4, ?, 1, 100, ?)"),
        {roomId, code, rentValid}));
    // The tenancy row's id is the room id plus 1000, so room 9010 has tenancy 10010, the id the
    // correction test reads back; istrue 1 marks it as the room's current tenancy.
    QVERIFY(testsql::exec(QStringLiteral("insert into client_into (id, fw_id, zkhname, jzlx, istrue) "
                                         "values (?, ?, '李四', ?, 1)"),
        {roomId + 1000, roomId, paymentType}));
}

// Defaults describe a fully paid bill: 300 due, 300 received, nothing outstanding, paid on a set
// day. Tests override only the fields their case turns on.
struct Bill
{
    int id;
    int roomId;
    QString room;
    bool current = true; // istrue
    bool paid = true; // isover
    double due = 300; // ysje
    double received = 300; // ssje
    double outstanding = 0; // yskye
    QString paidOn = QStringLiteral("2026-03-05"); // cldate
    // Left null unless a test sets it, so the insert writes NULL for late fee and charged days by
    // default.
    QVariant lateFee = QVariant(); // znj
    QVariant chargedDays = QVariant(); // qfday
    QString phone = QStringLiteral("13800000000");
    QString tenant = QStringLiteral("张三");
    int month = 202603;
};

// Every bill is written with the same manager office, payment type and rent-valid date; only the
// fields in Bill vary.
void addBill(const Bill &b)
{
    // An empty paidOn is written as NULL rather than an empty string, which is how the late-fee
    // test gets a bill with no payment date.
    QVERIFY(testsql::exec(
        QStringLiteral("insert into cb (id, fw_id, fw_code, glc, lxr, lxdh, thismonth, jzlx, zjyxq, istrue, isover, "
                       "ysje, ssje, yskye, cldate, znj, qfday) values (?, ?, ?, '一处', ?, ?, ?, '月交租', "
                       "'2026-03-31', ?, ?, ?, ?, ?, ?, ?, ?)"),
        {b.id, b.roomId, b.room, b.tenant, b.phone, b.month, b.current ? 1 : 0, b.paid ? 1 : 0, b.due, b.received,
            b.outstanding, b.paidOn.isEmpty() ? QVariant() : QVariant(b.paidOn), b.lateFee, b.chargedDays}));
}

// Instalments are baseinfo rows with flag 117; bm_id ties each one to its bill and expand12 holds
// the amount collected.
void addInstalment(int id, int billId, double collected)
{
    QVERIFY(testsql::exec(QStringLiteral("insert into baseinfo (id, flag, name, bm_id, expand12, expand9) "
                                         "values (?, 117, '补收租费用', ?, ?, '2026-03-10')"),
        {id, billId, collected}));
}

// ShowForm returns at once because init turns blocking off; the window is then fetched as the last
// shown form and cast, giving null if it is of another type.
template <class T> T *openWindow()
{
    GetAllClass().FormBase().ShowForm<T>();
    return qobject_cast<T *>(LastShownForm().data());
}

// Controls are found by object name, so renaming a widget in a window breaks the matching test
// here.
template <class Control> Control *control(QWidget *window, const char *name)
{
    return window->findChild<Control *>(QString::fromLatin1(name));
}

void click(QWidget *window, const char *name)
{
    // A missing or disabled button fails the check with the button's name as the message instead
    // of clicking nothing.
    auto *b = control<QPushButton>(window, name);
    QVERIFY2(b && b->isEnabled(), name);
    b->click();
}

// A form as the gateway decodes it: each field's value percent-decoded from GBK.
QHash<QString, QString> decodeForm(const QByteArray &body, int *fieldCount)
{
    // Splitting on '&' is enough because '&' and '=' inside values arrive percent-encoded; a pair
    // without '=' yields its name with an empty value.
    QHash<QString, QString> out;
    // Every pair is counted, including empty ones, so the count checks how many fields the client
    // sent, not how many had values.
    const QList<QByteArray> pairs = body.split('&');
    *fieldCount = int(pairs.size());
    for (const QByteArray &pair : pairs) {
        const int eq = int(pair.indexOf('='));
        const QByteArray name = eq < 0 ? pair : pair.left(eq);
        const QByteArray encoded = eq < 0 ? QByteArray() : pair.mid(eq + 1);
        // Percent-decoding gives the raw bytes, which are then read as GB18030; a value sent in
        // another encoding would not compare equal to the text sent.
        out.insert(QString::fromLatin1(name), platform::text::fromGb18030(QByteArray::fromPercentEncoding(encoded)));
    }
    return out;
}

// A loopback SMS gateway: records each form POSTed to it and answers with the reply set, or stays silent.
class LoopbackGateway : public QObject
{
public:
    // The listener takes any free local port; address() reports it, so the SMS client is pointed
    // at this server rather than a fixed port.
    LoopbackGateway()
    {
        QVERIFY(m_server.listen(QHostAddress::LocalHost));
        // A burst may queue several connections, so all pending sockets are drained and each gets
        // its own readyRead handler.
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = m_server.nextPendingConnection())
                connect(socket, &QTcpSocket::readyRead, this, [this, socket] { read(socket); });
        });
    }
    QString address() const { return QStringLiteral("http://127.0.0.1:%1").arg(m_server.serverPort()); }
    // Reply body sent to every request unless silent is set; tests change it before sending.
    QByteArray reply = "100 ok";
    // When set, requests are still recorded but never answered and the socket is left open, so the
    // client's own timeout decides the outcome.
    bool silent = false;
    // The request paths and bodies are appended in arrival order, index 0 being the first POST.
    QList<QByteArray> paths;
    QList<QByteArray> bodies;

private:
    void read(QTcpSocket *socket)
    {
        // Data may arrive in several chunks, so each socket keeps its own buffer until a whole
        // request is in.
        QByteArray &buffer = m_buffers[socket];
        buffer += socket->readAll();
        const int headerEnd = int(buffer.indexOf("\r\n\r\n"));
        if (headerEnd < 0)
            return;
        // A request without a Content-Length header is taken as having an empty body.
        int length = 0;
        for (const QByteArray &line : buffer.left(headerEnd).split('\n'))
            if (line.toLower().startsWith("content-length:"))
                length = line.mid(15).trimmed().toInt();
        // The body has not fully arrived yet: the headers, the four-byte blank line and length
        // bytes are all needed before recording.
        if (buffer.size() < headerEnd + 4 + length)
            return;
        // The path is the second space-separated word of the request line, e.g. "/sms/putMt/" from
        // "POST /sms/putMt/ HTTP/1.1".
        paths << buffer.left(buffer.indexOf('\n')).split(' ').value(1);
        bodies << buffer.mid(headerEnd + 4, length);
        buffer.clear();
        if (silent)
            return;
        // Connection: close with an exact Content-Length lets the client read the whole reply and
        // then see the socket close.
        socket->write("HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nConnection: close\r\nContent-Length: "
            + QByteArray::number(reply.size()) + "\r\n\r\n" + reply);
        socket->disconnectFromHost();
    }

    QTcpServer m_server;
    QHash<QTcpSocket *, QByteArray> m_buffers;
};

} // namespace

class TestCorrectionsSms : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<ClientFixture> m_fx;
    std::unique_ptr<TFrmPreView> m_preview;

    // Every message box and question the windows raise goes to this recorder instead of the
    // screen; tests read its texts and queue its answers.
    RecordingMessages &messages() { return m_fx->env().messages(); }

private Q_SLOTS:
    void init()
    {
        // A fresh fixture per test function row keeps seeded rows and written ini files from
        // leaking between cases.
        m_fx = std::make_unique<ClientFixture>(
            ClientFixture::Options().connectingTo(QStringLiteral("本机")).inOfficeFolder(QStringLiteral("office")));
        // This name is what a sent notice records as its sender, checked in the dx row later.
        appState().OperatorName = QStringLiteral("王会计");
        SetShowFormBlocking(false);
        // Created before any window opens so tests can ask whether a receipt preview was shown.
        m_preview = std::make_unique<TFrmPreView>();
    }
    void cleanup()
    {
        // Only the last shown window is deleted; tests that delete it themselves leave nothing for
        // this step.
        if (QWidget *w = LastShownForm())
            delete w;
        // Blocking is restored and the preview dropped before the fixture it depends on goes away.
        SetShowFormBlocking(true);
        m_preview.reset();
        m_fx.reset();
    }

    // --- Corrections of paid bills ------------------------------------------------------------------------------

    void correctionCarriesOverOnlyForTheCurrentTenancy_data()
    {
        QTest::addColumn<bool>("current");
        QTest::newRow("bill of the current tenancy") << true;
        QTest::newRow("bill of an ended tenancy") << false;
    }
    // Only a bill of the current tenancy pushes the edited payment type and rent-valid date onto
    // the tenancy and room, and only it moves the room balance.
    void correctionCarriesOverOnlyForTheCurrentTenancy()
    {
        QFETCH(bool, current);
        addLetRoom(9010, QStringLiteral("A#101"), QStringLiteral("月交租"), QStringLiteral("2026-03-31"));
        Bill bill {1, 9010, QStringLiteral("A#101")};
        bill.current = current;
        addBill(bill);

        TfrmSf1 *w = openWindow<TfrmSf1>();
        QVERIFY(w);
        QCOMPARE(w->bills()->RecordCount(), 1);
        click(w, "btnEdit");
        // Editing is done through the bound controls' field values, the same path the form saves
        // from, rather than by typing.
        QVERIFY(control<platform::BoundComboBox>(w, "edtjzlx")->setFieldValue(QStringLiteral("季度交租")));
        QVERIFY(control<platform::BoundDateEdit>(w, "edtzjyxq")->setFieldValue(QStringLiteral("2026-06-30")));
        QVERIFY(control<platform::BoundNumberEdit>(w, "edtssje")->setFieldValue(123.45));
        // Received 123.45 plus outstanding 176.55 still totals the 300 due; the outstanding amount
        // rises from 0 to 176.55.
        QVERIFY(control<platform::BoundNumberEdit>(w, "edtyskye")->setFieldValue(176.55));
        click(w, "btnSave");
        QVERIFY(messages().entries().isEmpty());
        // the room (100) owes what the bill now owes more
        QCOMPARE(money(QStringLiteral("select yskye from baseinfo where id=9010")), exact(current ? 276.55 : 100));

        QCOMPARE(value(QStringLiteral("select jzlx from cb where id=1")).toString(), QStringLiteral("季度交租"));
        QCOMPARE(value(QStringLiteral("select zjyxq from cb where id=1")).toString(), QStringLiteral("2026-06-30"));
        // dxze must hold the amount received written out by MoneyToChinese, recomputed on save
        // from the new 123.45.
        QCOMPARE(value(QStringLiteral("select dxze from cb where id=1")).toString(),
            GetAllClass().FormBase().MoneyToChinese(QStringLiteral("123.45")));
        QCOMPARE(value(QStringLiteral("select jzlx from client_into where id=10010")).toString(),
            current ? QStringLiteral("季度交租") : QStringLiteral("月交租"));
        QCOMPARE(value(QStringLiteral("select zjyxq from baseinfo where id=9010")).toString(),
            current ? QStringLiteral("2026-06-30") : QStringLiteral("2026-03-31"));
    }

    // A deleted bill no longer owes: a bill of the current tenancy takes its outstanding amount off the room (100).
    void deletingABillTakesWhatItOwesOffTheRoom_data()
    {
        QTest::addColumn<bool>("current");
        QTest::addColumn<bool>("confirmed");
        QTest::addColumn<double>("roomAfter");
        // Current tenancy, confirmed: 100 − 40.55 = 59.45. An ended tenancy or a declined question
        // leaves the room at 100.
        QTest::newRow("bill of the current tenancy") << true << true << 59.45;
        QTest::newRow("bill of an ended tenancy") << false << true << 100.0;
        QTest::newRow("not confirmed") << true << false << 100.0;
    }
    void deletingABillTakesWhatItOwesOffTheRoom()
    {
        QFETCH(bool, current);
        QFETCH(bool, confirmed);
        QFETCH(double, roomAfter);
        addLetRoom(9010, QStringLiteral("A#101"), QStringLiteral("月交租"), QStringLiteral("2026-03-31"));
        Bill bill {1, 9010, QStringLiteral("A#101")};
        bill.current = current;
        bill.outstanding = 40.55;
        addBill(bill);

        TfrmSf1 *w = openWindow<TfrmSf1>();
        QVERIFY(w);
        // The queued answer is what the delete confirmation returns, true for yes and false for
        // no.
        messages().queueAnswer(confirmed);
        click(w, "btnDelete");
        // Exactly one question and no message box: declining must end the action quietly, with
        // nothing written.
        QCOMPARE(messages().texts(QStringLiteral("ask")), QStringList {QStringLiteral("是否要删除该收费信息")});
        QCOMPARE(messages().texts(QStringLiteral("box")), QStringList());
        QCOMPARE(value(QStringLiteral("select count(*) from cb where id=1")).toInt(), confirmed ? 0 : 1);
        QCOMPARE(money(QStringLiteral("select yskye from baseinfo where id=9010")), exact(roomAfter));
    }

    void correctionRefusedWhileAnotherWorkstationWritesSaysSoPlainly()
    {
        // The test depends on one writer lock for the whole database file, which the server build
        // does not have.
        if (testserver::wanted())
            QSKIP("the file's single writer lock; a server holds one row back and lets the rest through");
        addLetRoom(9010, QStringLiteral("A#101"), QStringLiteral("月交租"), QStringLiteral("2026-03-31"));
        addBill({1, 9010, QStringLiteral("A#101")});
        TfrmSf1 *w = openWindow<TfrmSf1>();
        QVERIFY(w);
        click(w, "btnEdit");
        QVERIFY(control<platform::BoundNumberEdit>(w, "edtssje")->setFieldValue(123.45));

        // A 50 ms busy timeout makes the save give up almost at once while the other connection
        // holds the lock, instead of waiting.
        QVERIFY(testsql::exec(QStringLiteral("PRAGMA busy_timeout = 50")));
        const QString second = QStringLiteral("second workstation");
        {
            QSqlQuery other(platform::data::openDatabase(m_fx->dbPath(), second));
            // BEGIN IMMEDIATE takes the write lock at once, so the save clicked inside this block
            // is refused.
            QVERIFY(other.exec(QStringLiteral("BEGIN IMMEDIATE")));
            QVERIFY(other.exec(QStringLiteral("update baseinfo set yskye = 0 where id = 9010")));
            click(w, "btnSave");
            // The other transaction is rolled back, so its change to the room balance never lands.
            QVERIFY(other.exec(QStringLiteral("ROLLBACK")));
        }
        platform::data::closeDatabase(second);
        // A single message: the refused save raises only the busy sentence, not the SQL or the
        // driver's error.
        QCOMPARE(messages().texts().size(), 1);
        // the plain sentence alone: the statement and the driver's text are in the error log
        QCOMPARE(messages().texts().first(), platform::kDatabaseBusyText);
        // The refused save wrote nothing; received is still the seeded 300.
        QCOMPARE(money(QStringLiteral("select ssje from cb where id=1")), exact(300.0));

        // once the other save is done, the same correction goes through
        messages().clear();
        // The window is still in edit mode with 123.45 entered, so the same click succeeds once
        // the lock is free.
        click(w, "btnSave");
        QVERIFY(messages().entries().isEmpty());
        QCOMPARE(money(QStringLiteral("select ssje from cb where id=1")), exact(123.45));
    }

    void correctionInstalmentsFollowTheCurrentBill()
    {
        addLetRoom(9010, QStringLiteral("A#101"), QStringLiteral("月交租"), QStringLiteral("2026-03-31"));
        addBill({1, 9010, QStringLiteral("A#101")});
        addBill({2, 9010, QStringLiteral("A#101")});
        addInstalment(9501, 1, 10);
        addInstalment(9502, 2, 20);
        addInstalment(9503, 2, 30);

        TfrmSf1 *w = openWindow<TfrmSf1>();
        QVERIFY(w);
        // The instalment grid is filtered by the current bill, so moving the bill cursor alone
        // must refresh it.
        platform::Dataset &bills = *w->bills();
        bills.Locate(QStringLiteral("id"), 1);
        QCOMPARE(w->instalments()->RecordCount(), 1);
        bills.Locate(QStringLiteral("id"), 2); // moved as the keyboard moves it, without a click
        QCOMPARE(w->instalments()->RecordCount(), 2);
        // Bill 2 has instalments of 20 and 30; the first row shown is the 20.
        QCOMPARE(exact(w->instalments()->FieldByName(QStringLiteral("expand12")).AsFloat()), exact(20.0));

        messages().clear();
        bills.Locate(QStringLiteral("id"), 1);
        // With no answer queued the recorder answers yes, so the bill is deleted without a queued
        // answer.
        click(w, "btnDelete"); // the recorder answers yes
        QCOMPARE(bills.RecordCount(), 1);
        // After deleting bill 1 the cursor lands on bill 2, and the instalment grid follows it.
        QCOMPARE(w->instalments()->FieldByName(QStringLiteral("bm_id")).AsLargeInt(), 2);
    }

    // --- Arrears collection -------------------------------------------------------------------------------------

    void arrearsTextAmountIsRefusedAndNothingWritten()
    {
        addLetRoom(9010, QStringLiteral("A#101"), QStringLiteral("月交租"), QStringLiteral("2026-03-31"));
        Bill bill {1, 9010, QStringLiteral("A#101")};
        bill.received = 200;
        bill.outstanding = 100;
        addBill(bill);

        TfrmSf2 *w = openWindow<TfrmSf2>();
        QVERIFY(w);
        QCOMPARE(w->bills()->RecordCount(), 1);
        click(w, "btnAdd");
        // Adding an instalment prefills the amount collected with the bill's outstanding 100.
        QCOMPARE(w->collectedEdit()->text(), QStringLiteral("100"));
        w->collectedEdit()->selectAll();
        // The letter O in place of a zero makes the text non-numeric, so the save must stop with
        // the numeric-input message.
        QTest::keyClicks(w->collectedEdit(), QStringLiteral("4O"));
        click(w, "btnSave");
        QCOMPARE(messages().texts(), QStringList {QStringLiteral("收取金额：输入不正确,请输入数值型!")});
        // None of the four places an instalment touches changes: no flag 117 row, bill outstanding
        // and received, and room balance all keep their seeded values.
        QCOMPARE(value(QStringLiteral("select count(*) from baseinfo where flag=117")).toInt(), 0);
        QCOMPARE(money(QStringLiteral("select yskye from cb where id=1")), exact(100.0));
        QCOMPARE(money(QStringLiteral("select ssje from cb where id=1")), exact(200.0));
        QCOMPARE(money(QStringLiteral("select yskye from baseinfo where id=9010")), exact(100.0));
        QVERIFY(!m_preview->isVisible());

        // corrected, it lands everywhere at once and its receipt is printed
        messages().clear();
        w->collectedEdit()->selectAll();
        QTest::keyClicks(w->collectedEdit(), QStringLiteral("40"));
        // Finishing the edit recalculates the instalment's remainder: 100 − 40 = 60 in expand13.
        Q_EMIT w->collectedEdit()->editingFinished();
        QCOMPARE(exact(w->instalments()->FieldByName(QStringLiteral("expand13")).AsFloat()), exact(60.0));
        click(w, "btnSave");
        // The only message left is the confirmation question, answered yes by the recorder, and no
        // error follows it.
        QCOMPARE(messages().texts(), QStringList {QStringLiteral("此功能将关联很多数据的变化，是否确认输入正确？")});
        // Bill outstanding 100 − 40 = 60, received 200 + 40 = 240, and room balance 100 − 40 = 60.
        QCOMPARE(money(QStringLiteral("select yskye from cb where id=1")), exact(60.0));
        QCOMPARE(money(QStringLiteral("select ssje from cb where id=1")), exact(240.0));
        QCOMPARE(money(QStringLiteral("select yskye from baseinfo where id=9010")), exact(60.0));
        QCOMPARE(value(QStringLiteral("select dxze from baseinfo where flag=117")).toString(),
            GetAllClass().FormBase().MoneyToChinese(QStringLiteral("40")));
        // A successful save shows the receipt in the preview window.
        QVERIFY(m_preview->isVisible());
    }

    void arrearsInstalmentMovesAmountsExactlyToTheCent()
    {
        addLetRoom(9010, QStringLiteral("A#101"), QStringLiteral("月交租"), QStringLiteral("2026-03-31"));
        // The room balance is set to match the bill's outstanding amount so both must land on the
        // same 662.15.
        QVERIFY(testsql::exec(QStringLiteral("update baseinfo set yskye=4632.1 where id=9010")));
        Bill bill {1, 9010, QStringLiteral("A#101")};
        bill.received = 1234.1;
        bill.outstanding = 4632.1;
        addBill(bill);

        TfrmSf2 *w = openWindow<TfrmSf2>();
        QVERIFY(w);
        click(w, "btnAdd");
        w->collectedEdit()->selectAll();
        QTest::keyClicks(w->collectedEdit(), QStringLiteral("3969.95"));
        Q_EMIT w->collectedEdit()->editingFinished();
        click(w, "btnSave");
        // as floating-point sums these read 662.1500000000005 and 5204.049999999999
        QCOMPARE(money(QStringLiteral("select yskye from baseinfo where id=9010")), exact(662.15));
        QCOMPARE(money(QStringLiteral("select yskye from cb where id=1")), exact(662.15));
        QCOMPARE(money(QStringLiteral("select ssje from cb where id=1")), exact(5204.05));
        QCOMPARE(money(QStringLiteral("select expand12 from baseinfo where flag=117")), exact(3969.95));
    }

    void arrearsFailedSaveWritesAndPrintsNothing()
    {
        addLetRoom(9010, QStringLiteral("A#101"), QStringLiteral("月交租"), QStringLiteral("2026-03-31"));
        Bill bill {1, 9010, QStringLiteral("A#101")};
        bill.outstanding = 100;
        addBill(bill);
        // A refusal on updates of ssje makes the save fail partway, after the confirmation
        // question.
        QVERIFY(
            testsql::refuseWrites(QStringLiteral("refuse"), QStringLiteral("cb"), QStringLiteral("update of ssje")));

        TfrmSf2 *w = openWindow<TfrmSf2>();
        QVERIFY(w);
        click(w, "btnAdd");
        click(w, "btnSave");
        QCOMPARE(money(QStringLiteral("select yskye from baseinfo where id=9010")), exact(100.0));
        QCOMPARE(value(QStringLiteral("select count(*) from baseinfo where flag=117")).toInt(), 0);
        QVERIFY(!m_preview->isVisible());
        // Two messages: the confirmation question, answered yes, then the report that the save
        // failed.
        QVERIFY(messages().texts().size() == 2); // the question, then the failure
        // The unsaved instalment stays in insert mode so the user can save it again once the cause
        // is removed.
        QCOMPARE(w->instalments()->state(), platform::Dataset::State::Insert); // kept, to be saved again
    }

    void arrearsLateFee_data()
    {
        QTest::addColumn<QString>("paidOn");
        QTest::addColumn<double>("outstanding");
        QTest::addColumn<double>("keptFee"); // znj before
        QTest::addColumn<int>("chargedDays"); // qfday before
        QTest::addColumn<QString>("message");
        QTest::addColumn<double>("after"); // yskye
        QTest::addColumn<double>("fee"); // znj
        QTest::addColumn<int>("days"); // qfday
        const QString done = QStringLiteral("计算滞纳金处理完毕！");
        // Rate 0.01 over ten days: 100 × 0.01 × 10 = 10, so outstanding becomes 110 and qfday 10.
        QTest::newRow("ten days at 1%") << "2026-03-05" << 100.0 << 0.0 << 0 << done << 110.0 << 10.0 << 10;
        // the fee charged at payment stays, the arrears fee is added to it
        QTest::newRow("added to the fee kept at payment")
            << "2026-03-05" << 100.0 << 15.5 << 0 << done << 110.0 << 25.5 << 10;
        // Seven days: 123.45 × 0.01 × 7 = 8.6415, kept as 8.64, so outstanding is 123.45 + 8.64 =
        // 132.09.
        QTest::newRow("to the cent") << "2026-03-08" << 123.45 << 0.0 << 0 << done << 132.09 << 8.64 << 7;
        // only the days since the last charge
        QTest::newRow("six days charged before") << "2026-03-05" << 100.0 << 15.5 << 6 << done << 104.0 << 19.5 << 10;
        // All ten days are already charged, so no fee is added; the completion message still
        // appears.
        QTest::newRow("every day charged: nothing")
            << "2026-03-05" << 100.0 << 15.5 << 10 << done << 100.0 << 15.5 << 10;
        // An overpaid bill gets no negative fee: the fee stays 0 and outstanding stays −50, yet
        // qfday still advances to 10.
        QTest::newRow("overpaid: clamped") << "2026-03-05" << -50.0 << 0.0 << 0 << done << -50.0 << 0.0 << 10;
        // A NULL payment date stops the calculation with its own message and changes no field.
        QTest::newRow("no payment date") << "" << 100.0 << 15.5 << 0 << "该收费记录没有财务收费日期，不能计算滞纳金！"
                                         << 100.0 << 15.5 << 0;
    }
    void arrearsLateFee()
    {
        QFETCH(QString, paidOn);
        QFETCH(double, outstanding);
        QFETCH(double, keptFee);
        QFETCH(int, chargedDays);
        QFETCH(QString, message);
        QFETCH(double, after);
        QFETCH(double, fee);
        QFETCH(int, days);
        // The late-fee rate comes from application state as text; 0.01 is one percent a day.
        appState().OtherLateRate = QStringLiteral("0.01");
        addLetRoom(9010, QStringLiteral("A#101"), QStringLiteral("月交租"), QStringLiteral("2026-03-31"));
        Bill bill {1, 9010, QStringLiteral("A#101")};
        bill.outstanding = outstanding;
        bill.paidOn = paidOn;
        bill.lateFee = keptFee;
        bill.chargedDays = chargedDays;
        addBill(bill);

        TfrmSf2 *w = openWindow<TfrmSf2>();
        QVERIFY(w);
        click(w, "btnZnj");
        QCOMPARE(messages().texts(), QStringList {message});
        QCOMPARE(money(QStringLiteral("select yskye from cb where id=1")), exact(after));
        QCOMPARE(money(QStringLiteral("select znj from cb where id=1")), exact(fee));
        QCOMPARE(value(QStringLiteral("select qfday from cb where id=1")).toInt(), days);
        // the room's balance (100) grows by what the bill's outstanding amount grew
        QCOMPARE(qRound64(value(QStringLiteral("select yskye from baseinfo where id=9010")).toDouble() * 100),
            10000 + qRound64(after * 100) - qRound64(outstanding * 100));
    }

    // The list is what was true when it was read: a bill another workstation charged and collected on meanwhile is
    // refused, nothing charged again.
    void arrearsLateFeeChargedMeanwhileElsewhereIsNotChargedAgain()
    {
        appState().OtherLateRate = QStringLiteral("0.01");
        addLetRoom(9010, QStringLiteral("A#101"), QStringLiteral("月交租"), QStringLiteral("2026-03-31"));
        Bill bill {1, 9010, QStringLiteral("A#101")};
        bill.outstanding = 100;
        addBill(bill);
        TfrmSf2 *w = openWindow<TfrmSf2>();
        QVERIFY(w);
        // another workstation charges the ten days and collects 50 while this list still shows the bill as it was
        QVERIFY(testsql::exec(QStringLiteral("update cb set qfday=10, znj=10, yskye=60, ssje=350 where id=1")));
        click(w, "btnZnj");
        QCOMPARE(messages().texts(),
            QStringList {QStringLiteral("该收费记录已有变化（已被退房结清、已删除或被其他操作员修改）,滞纳金没有计算,"
                                        "请重新选择后再计算!")});
        // The other workstation's 60 and fee of 10 stand; had the stale row been charged, ten more
        // days would have been added.
        QCOMPARE(money(QStringLiteral("select yskye from cb where id=1")), exact(60));
        QCOMPARE(money(QStringLiteral("select znj from cb where id=1")), exact(10));
    }

    // --- SMS payment notices ------------------------------------------------------------------------------------

    void formValuesReachTheGatewayExactlyAsSent()
    {
        LoopbackGateway gateway;
        sms::Gateway client(gateway.address());
        sms::MtMessage m;
        // Values carry '&', '=', '+', '%', spaces and non-Latin text, so any field sent without
        // full encoding would split or change on decoding.
        m.CorpId = QStringLiteral("corp&id=1");
        m.LoginName = QStringLiteral("帐号 a+b");
        m.Password = QStringLiteral("p&w=d+%20%");
        m.MsgFormat = QStringLiteral("2");
        m.Mobs = QStringLiteral("13800000000");
        // A null title must still be sent, as an empty field.
        m.MmsTitle = QString();
        m.Msg = QStringLiteral("A#101张三你好,202603水电费350元,请于5日前缴纳&Msg=x");
        m.MtLevel = QStringLiteral("~_.-");
        bool done = false;
        sms::MtResult result;
        client.SendMt(m, [&](const sms::MtResult &r) {
            result = r;
            done = true;
        });
        // SendMt answers through the callback, so the test waits until done is set.
        QTRY_VERIFY(done);
        QVERIFY(result.Accepted);
        QCOMPARE(gateway.paths.value(0), QByteArray("/sms/putMt/"));

        int fieldCount = 0;
        const QHash<QString, QString> form = decodeForm(gateway.bodies.value(0), &fieldCount);
        // Eleven fields: the nine message values plus MD5str, SubNumber and LinkID, which are sent
        // empty.
        QCOMPARE(fieldCount, 11);
        const QList<std::pair<const char *, QString>> expected
            = {{"CorpID", m.CorpId}, {"LoginName", m.LoginName}, {"Password", m.Password}, {"MD5str", QString()},
                {"MsgFormat", m.MsgFormat}, {"Mobs", m.Mobs}, {"MmsTitle", m.MmsTitle}, {"Msg", m.Msg},
                {"MTLevel", m.MtLevel}, {"SubNumber", QString()}, {"LinkID", QString()}};
        for (const auto &[name, sent] : expected)
            QCOMPARE(form.value(QString::fromLatin1(name)), sent);
    }

    void gatewayReplies_data()
    {
        QTest::addColumn<bool>("silent");
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<bool>("accepted");
        // A reply starting with 100 is accepted even with extra text after it; any other code is
        // not.
        QTest::newRow("100 accepted") << false << QByteArray("100,msgid=7") << true;
        QTest::newRow("other code") << false << QByteArray("101 wrong password") << false;
        QTest::newRow("silent gateway times out") << true << QByteArray() << false;
    }
    void gatewayReplies()
    {
        QFETCH(bool, silent);
        QFETCH(QByteArray, reply);
        QFETCH(bool, accepted);
        LoopbackGateway gateway;
        gateway.silent = silent;
        gateway.reply = reply;
        sms::Gateway client(gateway.address());
        // A 300 ms timeout lets the silent case fail well inside the 5000 ms the test waits for
        // the callback.
        client.setTimeout(300);
        bool done = false;
        sms::MtResult result;
        client.SendMt({}, [&](const sms::MtResult &r) {
            result = r;
            done = true;
        });
        QTRY_VERIFY_WITH_TIMEOUT(done, 5000);
        QCOMPARE(result.Accepted, accepted);
        // A silent gateway sends no reply text, so the reply is only compared when one was sent.
        if (!silent)
            QCOMPARE(result.Reply, QString::fromLatin1(reply));
    }

    void shippedNoticeTextNamesTheCurrencyOnce()
    {
        notices::NoticeBill bill;
        bill.Room = QStringLiteral("A#101");
        bill.Tenant = QStringLiteral("张三");
        bill.Month = QStringLiteral("202603");
        bill.AmountDue = 350;
        // No fields.ini is written here, so the text comes from what NoticePiece returns without
        // it; the expected sentence shows the currency after the amount a single time.
        QCOMPARE(notices::NoticeText(
                     bill, notices::NoticePiece(QStringLiteral("dx1")), notices::NoticePiece(QStringLiteral("dx2"))),
            QStringLiteral("A#101张三你好,202603月费用合计350元,请及时缴纳，谢谢！"));
    }

    void sendingRunNotifiesTickedBillsAndRecordsAccepted()
    {
        LoopbackGateway gateway;
        // The gateway address is read from the notices ini, so the window posts to the loopback
        // server.
        platform::ini::writeString(
            notices::DxIniPath(), QStringLiteral("TfrmDx"), notices::kGatewayKey, gateway.address());
        const QString fields = m_fx->dataFolder() + QStringLiteral("fields.ini");
        // These two pieces are placed between month and amount and after the amount in the notice
        // text; the '&' in the second one tests that it survives form encoding.
        platform::ini::writeString(fields, QStringLiteral("Ffield"), QStringLiteral("dx1"), QStringLiteral("月费用"));
        platform::ini::writeString(
            fields, QStringLiteral("Ffield"), QStringLiteral("dx2"), QStringLiteral("请缴纳&谢谢"));
        Bill a {1, 9010, QStringLiteral("A#101")};
        a.paid = false;
        a.due = 350;
        addBill(a);
        Bill b {2, 9011, QStringLiteral("A#102")};
        b.paid = false;
        // An empty phone number makes the run skip this bill and log a line instead of posting.
        b.phone.clear();
        addBill(b);

        TfrmDx *w = openWindow<TfrmDx>();
        QVERIFY(w);
        // A two-second request timeout keeps a lost reply from holding the run past the 5000 ms
        // wait below.
        w->setRequestTimeout(2000);
        QCOMPARE(w->bills()->RecordCount(), 2);
        click(w, "btnSelectAll");
        control<QLineEdit>(w, "edtCheck")->setText(QStringLiteral("corp1"));
        control<QLineEdit>(w, "Edit1")->setText(QStringLiteral("acct"));
        auto *password = control<QLineEdit>(w, "Edit2");
        // The password field must echo as dots.
        QCOMPARE(password->echoMode(), QLineEdit::Password);
        password->setText(QStringLiteral("secret&1"));
        click(w, "btnSend");
        // Sending runs asynchronously; sending() turns false once every ticked bill has been
        // handled.
        QTRY_VERIFY_WITH_TIMEOUT(!w->sending(), 5000);

        QCOMPARE(messages().texts(), QStringList {QStringLiteral("短信群发发送完毕！")});
        QCOMPARE(control<QPlainTextEdit>(w, "Memo1")->toPlainText(), QStringLiteral("房号：A#102联系电话为空，不发送"));
        // Only one POST arrives: the bill with no phone never reaches the gateway.
        QCOMPARE(gateway.bodies.size(), 1);
        int fieldCount = 0;
        const QHash<QString, QString> form = decodeForm(gateway.bodies.value(0), &fieldCount);
        QCOMPARE(form.value(QStringLiteral("Msg")), QStringLiteral("A#101张三你好,202603月费用350元,请缴纳&谢谢"));
        QCOMPARE(form.value(QStringLiteral("Password")), QStringLiteral("secret&1"));
        QCOMPARE(value(QStringLiteral("select count(*) from dx")).toInt(), 1);
        // The sent notice is recorded with the operator set in init, the fixture's current date
        // and the bill's due amount of 350.
        QCOMPARE(testsql::row(QStringLiteral("select fbr, fbrq, ysje from dx"), QStringLiteral(" ")),
            QStringLiteral("王会计 2026-03-15 350"));
        // otherfy_dq is set to 1 only on a bill whose notice was sent and recorded; the skipped
        // bill keeps NULL.
        QCOMPARE(value(QStringLiteral("select otherfy_dq from cb where id=1")).toInt(), 1);
        QVERIFY(value(QStringLiteral("select otherfy_dq from cb where id=2")).isNull());

        // the account is remembered on closing, the password never
        delete w;
        const QByteArray ini = [] {
            QFile f(notices::DxIniPath());
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        }();
        QVERIFY(ini.contains("corp1"));
        // The ini must hold the corp id but no part of the password.
        QVERIFY(!ini.contains("secret"));
    }

    void sendingRunNotesAFailedRecord()
    {
        LoopbackGateway gateway;
        platform::ini::writeString(
            notices::DxIniPath(), QStringLiteral("TfrmDx"), notices::kGatewayKey, gateway.address());
        Bill a {1, 9010, QStringLiteral("A#101")};
        a.paid = false;
        addBill(a);
        // Refusing inserts into dx lets the POST succeed while recording the sent notice fails.
        QVERIFY(testsql::refuseWrites(QStringLiteral("refuse"), QStringLiteral("dx"), QStringLiteral("insert")));

        TfrmDx *w = openWindow<TfrmDx>();
        QVERIFY(w);
        click(w, "btnSelectAll");
        control<QLineEdit>(w, "edtCheck")->setText(QStringLiteral("corp1"));
        control<QLineEdit>(w, "Edit1")->setText(QStringLiteral("acct"));
        control<QLineEdit>(w, "Edit2")->setText(QStringLiteral("pw"));
        click(w, "btnSend");
        QTRY_VERIFY_WITH_TIMEOUT(!w->sending(), 5000);
        // The log says the message went out and that saving its record failed, followed by the
        // error text.
        QVERIFY(control<QPlainTextEdit>(w, "Memo1")
                    ->toPlainText()
                    .startsWith(QStringLiteral("房号：A#101短信已发送，发送记录保存失败：")));
        // With no record saved, the bill is not marked as notified and can be sent again.
        QVERIFY(value(QStringLiteral("select otherfy_dq from cb where id=1")).isNull());
    }
};

QTEST_MAIN(TestCorrectionsSms)
#include "test_corrections_sms.moc"
