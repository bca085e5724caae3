/*
 * Drives one tenancy through the client's windows from start to end: check-in from the room list,
 * the next month's reading, its payment, and the check-out with its printed slip. The steps share
 * one database, the application state and the fixture's clock, and each reads what the one before
 * stored, so they run in that fixed order and stop at the first failure. setUp seeds a building, a
 * vacant room and a tenant. It switches on the check-out slip through login.ini before the data
 * module is made, and keeps the desk's preview, payment and final-readings dialogs for the steps
 * to drive. At every step the amounts are checked in the open dataset and in the stored rows, each
 * traced from the prices in the seed.
 */
#include "ClientFixture.h"
#include "OperatorDesk.h"
#include "PrintedTexts.h"
#include "SqlTestHelpers.h"
#include "TestServer.h"

#include "client/AllWindows.h"
#include "client/billing/uOperation.h"
#include "client/billing/uSf.h"
#include "client/billing/uSfTf.h"
#include "client/billing/uSf_sub.h"
#include "client/billing/uTf_sub.h"
#include "client/core/AppState.h"
#include "client/core/DataModule.h"
#include "client/core/FunctionWindows.h"
#include "client/core/uMain.h"
#include "client/core/uPreView.h"
#include "client/tenancy/uFw.h"
#include "client/tenancy/uRz.h"
#include "lib/AllClass.h"
#include "lib/FormBase.h"
#include "platform/bound/BoundNumberEdit.h"
#include "platform/data/Dataset.h"

#include <QApplication>
#include <QFocusEvent>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>
#include <QToolButton>
#include <QtTest>

using namespace desk;

namespace {

using State = platform::Dataset::State;
// Ids of the room and tenant rows that kPremises inserts; the queries and picker values below rely
// on them matching.
constexpr int kRoom = 100;
constexpr int kTenant = 110;

// The column name is put into the text, while the room id is bound as a parameter.
QVariant roomValue(const char *column)
{
    return testsql::scalar(QStringLiteral("select %1 from baseinfo where id = ?").arg(QLatin1String(column)), {kRoom});
}

// Building JQ "金桥路88号" with its vacant room JQ#101 (rent 1500; deposits 1000 + 500; fee 0 at 30 and custom
// fee 1 at 12.5 switched on; hot water 15, cold water 3.5, electricity 1.15, gas 4 a unit), and tenant 李明.
const char *const kPremises[] = {
    "insert into baseinfo (id, flag, code, expand4, expand18) values (90, 16, '金桥路88号', 'JQ', '房屋出租')",
    "insert into baseinfo (id, flag, code, expand7, dxze, expand30, expand18, expand5, expand4, yj1, yj2, yj3, yj4, "
    "expand21, expand13, expand22, expand14, is_field1, field1, z1, z2, z3, z4, expand10, expand11, yskye) values "
    "(100, 4, 'JQ#101', 'JQ', 'JQ101', '一区管理处', '房屋出租', '1500', '1500', 1000, 500, 0, 0, 1, 30, 0, 0, 1, "
    "12.5, 15, 3.5, 1.15, 4, 0, 0, 0)",
    "insert into baseinfo (id, flag, name, expand2, expand4, istrue) values (110, 2, '李明', '440101199001011234', "
    "'13800001111', 1)",
};

} // namespace

// One tenant the whole way: check-in from the room window, the next month's reading, its payment, the check-out
// with its slip; the money and the room checked at every step.
class RoadTest : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<ClientFixture> m_fx;
    std::unique_ptr<OperatorDesk> m_desk;
    // Dialogs owned by the desk, held as raw pointers for the steps; they stay valid only while
    // m_desk lives.
    TFrmPreView *m_preview = nullptr;
    TfrmSf_sub *m_payment = nullptr;
    TfrmTf_sub *m_finalReadings = nullptr;

    RecordingMessages &messages() { return m_fx->env().messages(); }
    // Every step pins the fixture's clock to 9 o'clock on its own day, so dates the windows write
    // are known in advance.
    void setToday(int year, int month, int day)
    {
        m_fx->env().clock().setNow(QDateTime(QDate(year, month, day), QTime(9, 0)));
    }

    // Runs a main window action as its button would and returns the window it opened.
    template <class Window> QPointer<Window> runAction(const char *action)
    {
        // qobject_cast gives null if the opened window is of another type, so a wrong action fails
        // the caller's QVERIFY rather than being used.
        return qobject_cast<Window *>(m_desk->runAction(action).data());
    }

    void checkIn();
    void readNextMonth();
    void collectPayment();
    void checkOut();
    void setUp(ClientFixture::Options options);
    // The desk goes first, since it is built on the fixture; then the shared application state is
    // cleared so nothing set by one test reaches the next.
    void takeDown()
    {
        m_desk.reset();
        m_fx.reset();
        resetAppState();
    }

private Q_SLOTS:
    // init builds the default fixture; the workstation test replaces it with its own.
    void init() { setUp(ClientFixture::Options()); }
    void cleanup() { takeDown(); }

    void oneTenantTheWholeRoad()
    {
        // Each step reads what the previous one stored, so the road stops at the first failing
        // step rather than piling further failures on it.
        checkIn();
        if (QTest::currentTestFailed())
            return;
        readNextMonth();
        if (QTest::currentTestFailed())
            return;
        collectPayment();
        if (QTest::currentTestFailed())
            return;
        checkOut();
    }

    // An office's workstations log in to the server as a role that may only read and write the tables: the same
    // road goes through, and the role cannot change the tables themselves.
    void theRoadUnderAWorkstationRole()
    {
        // Runs only where testserver::wanted() holds, since the roles exist only on a server.
        if (!testserver::wanted())
            QSKIP("a server's roles");
        // init already made a default fixture, so it is taken down before one is made under the
        // workstation role.
        takeDown();
        setUp(ClientFixture::Options().asWorkstationRole());
        // QVERIFY inside setUp only leaves setUp, so the test checks for a failure itself.
        if (QTest::currentTestFailed())
            return;
        const QString role = testsql::scalar(QStringLiteral("select current_user")).toString();
        QVERIFY2(role.startsWith(QStringLiteral("ws")), qPrintable(role));
        // The role owns no table in the current schema, so it cannot alter them.
        QCOMPARE(
            testsql::scalar(
                QStringLiteral(
                    "select count(*) from pg_tables where tableowner = current_user and schemaname = current_schema()"))
                .toInt(),
            0);
        // The failing alter is expected to raise a warning; declaring it keeps that warning from
        // failing the test, and QtTest fails the test if it is not seen.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("permission denied|must be owner")));
        QVERIFY(!testsql::exec(QStringLiteral("alter table cb add column intruder integer")));
        // The same road then runs over the workstation role's connection.
        oneTenantTheWholeRoad();
    }
};

void RoadTest::setUp(ClientFixture::Options options)
{
    m_fx = std::make_unique<ClientFixture>(options.inOfficeFolder(QStringLiteral("office")));
    // the check-out slip is asked for in login.ini, read when the data module is made
    GetAllClass().FileBase().WriteIniString(m_fx->dataFolder() + QStringLiteral("login.ini"), QStringLiteral("login1"),
        QStringLiteral("dy_tf"), QStringLiteral("1"));
    // createDm must follow the ini write, as the data module reads the slip setting only when
    // made; the QCOMPARE below proves it was read.
    m_fx->createDm();
    QVERIFY(m_fx->dm().ConnectDatabase(QString()));
    QCOMPARE(appState().PrintCheckoutSlip, QStringLiteral("1"));
    // Shared settings the windows read; with RoundMoney off the expected sums below keep their
    // cents, such as 175.95.
    appState().OperatorName = s("张会计");
    appState().DefaultSettlementDay = QStringLiteral("10");
    appState().RoundMoney = false;
    // Premises go in after the connection and before the desk, so every window opened later sees
    // them.
    for (const char *sql : kPremises)
        QVERIFY(testsql::exec(QString::fromUtf8(sql)));

    m_desk = std::make_unique<OperatorDesk>(*m_fx);
    m_preview = &m_desk->preview();
    m_payment = &m_desk->payment();
    m_finalReadings = &m_desk->finalReadings();
}

// 10 March: the room window lets JQ#101 to 李明 on the 10th, a whole first month; 3000 of 3042.50 received.
void RoadTest::checkIn()
{
    setToday(2026, 3, 10);
    // The callback given here runs as the card dialog: it fills the selected-client fields with
    // the tenant of kPremises, which BitBtn2 then hands to the check-in.
    SetCheckInCardDialog([] {
        AppState &app = appState();
        app.SelectedClientId = QString::number(kTenant);
        app.SelectedClientName = s("李明");
        app.SelectedClientPhone = QStringLiteral("13800001111");
        app.SelectedClientIdNumber = QStringLiteral("440101199001011234");
    });

    QPointer<TfrmFw> rooms = runAction<TfrmFw>("act_client_fw");
    QVERIFY(rooms);
    // The room row is made current before BitBtn3, which opens the check-in for that row.
    QVERIFY(rooms->query()->Locate(QStringLiteral("id"), kRoom));
    press(rooms, "BitBtn3");
    // The check-in window is found as the last form shown and must be a TfrmRz.
    QPointer<TfrmRz> window(qobject_cast<TfrmRz *>(LastShownForm().data()));
    QVERIFY(window);
    platform::Dataset &t = *DM().cdsClient_into;
    // A new client_into record is already open for insertion when the window shows.
    QCOMPARE(t.state(), State::Insert);
    auto value = [&t](const char *field) { return t.FieldByName(QString::fromLatin1(field)).Value(); };

    press(window, "BitBtn2"); // the card reader hands the tenant over
    QCOMPARE(value("zkhname").toString(), s("李明"));
    QCOMPARE(value("jzlx").toString(), s("月交租"));
    QCOMPARE(value("jfdate").toInt(), 10);
    // 10 March to 10 April: a whole month of rent and fees, and the deposits
    QCOMPARE(exact(value("yjfy").toDouble()), exact(1500.0));
    QCOMPARE(exact(value("rzds").toDouble()), exact(30.0));
    QCOMPARE(exact(value("field1").toDouble()), exact(12.5));
    QCOMPARE(exact(value("sbyj").toDouble()), exact(1500.0));
    // hj = rent 1500 + fee 30 + custom fee 12.5 + deposits 1000 + 500 = 3042.5; ysje, the sum due,
    // starts equal to it.
    QCOMPARE(exact(value("hj").toDouble()), exact(3042.5));
    QCOMPARE(exact(value("ysje").toDouble()), exact(3042.5));
    // A whole first month: 31 days from the check-in to the paid-to date one month on.
    QCOMPARE(value("rzfzts").toInt(), 31);
    QCOMPARE(value("zjyxq_zx").toDate(), QDate(2026, 4, 10));

    // the meters as they stand at the check-in
    type(window, "rs", QStringLiteral("10"));
    type(window, "ls", QStringLiteral("100"));
    type(window, "df", QStringLiteral("2000"));
    type(window, "mq", QStringLiteral("5"));
    // Typing 3000 into hj means 3000 received: the shortfall 3042.5 − 3000 = 42.5 goes to yskye,
    // while ysje stays at the sum due.
    type(window, "hj", QStringLiteral("3000"));
    QCOMPARE(exact(value("yskye").toDouble()), exact(42.5));
    QCOMPARE(exact(value("ysje").toDouble()), exact(3042.5));
    QCOMPARE(messages().texts(), QStringList());

    // BitBtn3 saves and the window goes away, which the guarded pointer reports as null once it
    // happens.
    press(window, "BitBtn3");
    QTRY_VERIFY(!window);
    QCOMPARE(messages().texts(), QStringList());

    // The room now holds its tenant: expand10 1, the paid-to date one month on, the 42.5 owed
    // carried on the room, the rent kept.
    QCOMPARE(roomValue("expand10").toInt(), 1);
    QCOMPARE(roomValue("zjyxq").toString(), QStringLiteral("2026-04-10"));
    QCOMPARE(exact(roomValue("yskye").toDouble()), exact(42.5));
    QCOMPARE(exact(roomValue("expand5").toDouble()), exact(1500.0));
    // The tenant row points back at the room by id and holds the room code and building name.
    QCOMPARE(scalar("select expand8 from baseinfo where id = 110").toInt(), kRoom);
    QCOMPARE(scalar("select zdb || '/' || expand6 from baseinfo where id = 110").toString(), s("JQ#101/金桥路88号"));
    QCOMPARE(scalar("select count(*) from client_into where istrue = 1 and fw_id = ?", {kRoom}).toInt(), 1);
    QCOMPARE(exact(scalar("select hj from client_into where fw_id = ?", {kRoom}).toDouble()), exact(3000.0));
    // dxze holds the 3000 received in Chinese capital numerals.
    QCOMPARE(scalar("select dxze from client_into where fw_id = ?", {kRoom}).toString(), s("叁仟元整"));
    // cs_cb_date equals the start date, and the first reading takes the check-in's meters as its
    // previous readings.
    QCOMPARE(
        scalar("select startdate || ' ' || zjyxq_zx || ' ' || cs_cb_date from client_into where fw_id = ?", {kRoom})
            .toString(),
        QStringLiteral("2026-03-10 2026-04-10 2026-03-10"));
    rooms->close();
}

// 10 April: the April reading of JQ#101 through the monthly reading window; the bill and the room's new date.
void RoadTest::readNextMonth()
{
    setToday(2026, 4, 10);
    QPointer<TfrmOperation> reading = runAction<TfrmOperation>("act_sf_cb");
    QVERIFY(reading);
    TfrmOperation &window = *reading;
    platform::Dataset &cb = *DM().cdsCb;
    // btnAdd opens a cb record in Insert state before year, month and room are set.
    press(&window, "btnAdd");
    QCOMPARE(cb.state(), State::Insert);
    control<QSpinBox>(&window, "seYear")->setValue(2026);
    control<QSpinBox>(&window, "seMonth")->setValue(4);
    // what the room picker hands over
    AppState &app = appState();
    // The fields the room picker writes, followed by ApplyChosenRoom, the step the window runs
    // after a pick.
    app.SelectedRoomId = QString::number(kRoom);
    app.SelectedRoomCode = QStringLiteral("JQ#101");
    app.SelectedRoomInternalCode = QStringLiteral("JQ101");
    app.SelectedRoomOffice = s("一区管理处");
    window.ApplyChosenRoom();
    QCOMPARE(messages().texts(), QStringList());
    auto value = [&cb](const char *field) { return cb.FieldByName(QString::fromLatin1(field)).Value(); };
    // no bill yet: the previous readings are the check-in's
    QCOMPARE(value("jzlx").toString(), s("月交租"));
    // With no bill yet the previous readings come from the check-in: 10, 100, 2000 and 5.
    QCOMPARE(exact(value("uprs").toDouble()), exact(10.0));
    QCOMPARE(exact(value("upls").toDouble()), exact(100.0));
    QCOMPARE(exact(value("upydl").toDouble()), exact(2000.0));
    QCOMPARE(exact(value("upmqyl").toDouble()), exact(5.0));

    type(&window, "edtRs", QStringLiteral("12"));
    type(&window, "edtLs", QStringLiteral("112"));
    type(&window, "edtDf", QStringLiteral("2153"));
    type(&window, "edtMq", QStringLiteral("6"));
    // btnSave stores the bill and leaves the dataset in Browse.
    press(&window, "btnSave");
    QCOMPARE(messages().texts(), QStringList());
    QCOMPARE(cb.state(), State::Browse);

    auto bill = [](const char *column) {
        return testsql::scalar(
            QStringLiteral("select %1 from cb where fw_id = ? and thismonth = 202604").arg(QLatin1String(column)),
            {kRoom});
    };
    // Usage is current less previous: 12 − 10 = 2, 112 − 100 = 12, 2153 − 2000 = 153, 6 − 5 = 1;
    // at 15, 3.5, 1.15 and 4 a unit the fees are 30, 42, 175.95 and 4.
    QCOMPARE(exact(bill("rsyl").toDouble()), exact(2.0));
    QCOMPARE(exact(bill("lsyl").toDouble()), exact(12.0));
    QCOMPARE(exact(bill("ydl").toDouble()), exact(153.0));
    QCOMPARE(exact(bill("mqyl").toDouble()), exact(1.0));
    QCOMPARE(exact(bill("rsfy").toDouble()), exact(30.0));
    QCOMPARE(exact(bill("lsfy").toDouble()), exact(42.0));
    QCOMPARE(exact(bill("ydfy").toDouble()), exact(175.95)); // 153 × 1.15, to the cent
    QCOMPARE(exact(bill("mqfy").toDouble()), exact(4.0));
    // Rent, the fee of 30 and the custom fee 12.5 are charged as set on the room.
    QCOMPARE(exact(bill("fwzj").toDouble()), exact(1500.0));
    QCOMPARE(exact(bill("dsf").toDouble()), exact(30.0));
    QCOMPARE(exact(bill("swf").toDouble()), exact(0.0));
    QCOMPARE(exact(bill("field1").toDouble()), exact(12.5));
    // 1500 + 30 + 42 + 175.95 + 4 + 30 + 12.5
    QCOMPARE(exact(bill("zj").toDouble()), exact(1794.45));
    // Before payment ysje and ssje both equal the total.
    QCOMPARE(exact(bill("ysje").toDouble()), exact(1794.45));
    QCOMPARE(exact(bill("ssje").toDouble()), exact(1794.45));
    QCOMPARE(bill("dxze").toString(), s("壹仟柒佰玖拾肆元肆角伍分"));
    QCOMPARE(bill("lxr").toString(), s("李明"));
    // isover 0 leaves the bill open; saving it moved the paid-to date of both bill and room one
    // month on.
    QCOMPARE(bill("isover").toInt(), 0);
    QCOMPARE(bill("zjyxq").toString(), QStringLiteral("2026-05-10"));
    QCOMPARE(roomValue("expand10").toInt(), 1);
    QCOMPARE(roomValue("zjyxq").toString(), QStringLiteral("2026-05-10"));
    reading->close();
}

// 12 April: the bill is paid through "租户交钱" and "财务收费"; 1800 received of 1794.45.
void RoadTest::collectPayment()
{
    setToday(2026, 4, 12);
    QPointer<TfrmSf> payments = runAction<TfrmSf>("act_sf");
    QVERIFY(payments);
    TfrmSf &window = *payments;
    platform::Dataset &cb = *DM().cdsCb;
    // The payment list holds just the one open bill, of this room.
    QCOMPARE(cb.RecordCount(), 1);
    QCOMPARE(cb.FieldByName(QStringLiteral("fw_id")).AsInteger(), kRoom);
    press(&window, "btnPay");
    QVERIFY(m_payment->isVisible());
    // The payment dialog asks for the bill's total.
    QCOMPARE(exact(m_payment->AmountToCollect()), exact(1794.45));
    // Setting the edit's field value does not leave the edit, so edtSsjeExit is called to run what
    // leaving it does.
    QVERIFY(control<platform::BoundNumberEdit>(m_payment, "edtssje")->setFieldValue(1800));
    m_payment->edtSsjeExit();
    // Overpayment shows as a negative yskye: 1794.45 − 1800 = −5.55.
    QCOMPARE(exact(cb.FieldByName(QStringLiteral("yskye")).AsFloat()), exact(-5.55));
    press(m_payment, "btnOk");
    QVERIFY(!m_payment->isVisible());
    QCOMPARE(messages().texts(), QStringList());

    // After btnOk the bill is marked paid, with 1800 received and the day's date, and it drops out
    // of the list of open bills.
    QCOMPARE(scalar("select isover from cb where fw_id = ?", {kRoom}).toInt(), 1);
    QCOMPARE(exact(scalar("select ssje from cb where fw_id = ?", {kRoom}).toDouble()), exact(1800.0));
    QCOMPARE(exact(scalar("select yskye from cb where fw_id = ?", {kRoom}).toDouble()), exact(-5.55));
    QCOMPARE(scalar("select cldate from cb where fw_id = ?", {kRoom}).toString(), QStringLiteral("2026-04-12"));
    QCOMPARE(cb.RecordCount(), 0);
    QCOMPARE(roomValue("expand10").toInt(), 1);
    // the check-in's 42.50 still owed, less the 5.55 paid over the bill
    QCOMPARE(exact(roomValue("yskye").toDouble()), exact(36.95));
    QCOMPARE(roomValue("zjyxq").toString(), QStringLiteral("2026-05-10"));
    // The active check-in's zjyxq_zx follows the room's paid-to date.
    QCOMPARE(scalar("select zjyxq_zx from client_into where istrue = 1 and fw_id = ?", {kRoom}).toString(),
        QStringLiteral("2026-05-10"));
    payments->close();
}

// 20 April: the room window checks the tenant out; final readings, 100 of rent owed, the refund and its slip.
void RoadTest::checkOut()
{
    setToday(2026, 4, 20);
    QPointer<TfrmFw> rooms = runAction<TfrmFw>("act_client_fw");
    QVERIFY(rooms);
    QVERIFY(rooms->query()->Locate(QStringLiteral("id"), kRoom));
    // With the room current, BitBtn6 opens the check-out window, and the final-readings dialog
    // follows it.
    press(rooms, "BitBtn6");
    QPointer<TfrmSfTf> window(qobject_cast<TfrmSfTf *>(LastShownForm().data()));
    QVERIFY(window);
    QTRY_VERIFY_WITH_TIMEOUT(m_finalReadings->isVisible(), 2000);
    // the last bill's readings
    QCOMPARE(control<QLineEdit>(m_finalReadings, "uprs")->text(), QStringLiteral("12"));
    QCOMPARE(control<QLineEdit>(m_finalReadings, "upls")->text(), QStringLiteral("112"));
    QCOMPARE(control<QLineEdit>(m_finalReadings, "upydl")->text(), QStringLiteral("2153"));
    QCOMPARE(control<QLineEdit>(m_finalReadings, "upmqyl")->text(), QStringLiteral("6"));
    // Finals 13, 118, 2200 and 6 against 12, 112, 2153 and 6 give usages 1, 6, 47 and 0.
    control<QLineEdit>(m_finalReadings, "rskd")->setText(QStringLiteral("13"));
    control<QLineEdit>(m_finalReadings, "lskd")->setText(QStringLiteral("118"));
    control<QLineEdit>(m_finalReadings, "dbkd")->setText(QStringLiteral("2200"));
    control<QLineEdit>(m_finalReadings, "mqkd")->setText(QStringLiteral("6"));
    // BitBtn1 accepts the readings and hides the dialog, leaving a tf record open for insertion.
    press(m_finalReadings, "BitBtn1");
    QVERIFY(!m_finalReadings->isVisible());

    platform::Dataset &tf = *DM().cdsTf;
    QCOMPARE(tf.state(), State::Insert);
    auto value = [&tf](const char *field) { return tf.FieldByName(QString::fromLatin1(field)).Value(); };
    QCOMPARE(exact(value("yj").toDouble()), exact(1500.0));
    // Fees at the room's prices: 1 × 15 = 15, 6 × 3.5 = 21, 47 × 1.15 = 54.05, 0 × 4 = 0.
    QCOMPARE(exact(value("rsfy").toDouble()), exact(15.0));
    QCOMPARE(exact(value("lsfy").toDouble()), exact(21.0));
    QCOMPARE(exact(value("ydfy").toDouble()), exact(54.05)); // 47 × 1.15
    QCOMPARE(exact(value("mqfy").toDouble()), exact(0.0));
    QCOMPARE(exact(value("dsf").toDouble()), exact(30.0));
    QCOMPARE(exact(value("field1").toDouble()), exact(12.5));
    // what the tenancy still owes: the check-in's 42.50 less the 5.55 paid over the bill
    QCOMPARE(exact(value("yskye").toDouble()), exact(36.95));
    // 1500 − 15 − 21 − 54.05 − 30 − 12.5 − 36.95
    QCOMPARE(exact(value("tfje").toDouble()), exact(1330.5));
    // The 100 typed into edtthfz comes off the refund: 1330.5 − 100 = 1230.5.
    type(window, "edtthfz", QStringLiteral("100"));
    QCOMPARE(exact(value("tfje").toDouble()), exact(1230.5));
    QCOMPARE(messages().texts(), QStringList());

    // BitBtn1 stores the check-out and closes the window.
    press(window, "BitBtn1");
    QTRY_VERIFY(!window);
    QCOMPARE(messages().texts(), QStringList());

    // The stored row keeps the refund, the debt settled from it, the refund in words and the
    // tenant's details.
    QCOMPARE(exact(scalar("select tfje from tf where fw_id = ?", {kRoom}).toDouble()), exact(1230.5));
    QCOMPARE(exact(scalar("select yskye from tf where fw_id = ?", {kRoom}).toDouble()), exact(36.95));
    QCOMPARE(scalar("select dxze from tf where fw_id = ?", {kRoom}).toString(), s("壹仟贰佰叁拾元伍角"));
    QCOMPARE(scalar("select lxr || '/' || lxdh || '/' || jzlx from tf where fw_id = ?", {kRoom}).toString(),
        s("李明/13800001111/月交租"));
    QCOMPARE(scalar("select tfdate from tf where fw_id = ?", {kRoom}).toString(), QStringLiteral("2026-04-20"));
    // The check-in row is closed with the check-out date, no active bill remains, and the tenant
    // no longer points at a room.
    QCOMPARE(scalar("select istrue from client_into where fw_id = ?", {kRoom}).toInt(), 0);
    QCOMPARE(
        scalar("select tfdate from client_into where fw_id = ?", {kRoom}).toString(), QStringLiteral("2026-04-20"));
    QCOMPARE(scalar("select count(*) from cb where istrue = 1 and fw_id = ?", {kRoom}).toInt(), 0);
    QCOMPARE(scalar("select expand8 from baseinfo where id = 110").toInt(), 0);
    // The room is free again: expand10 0, expand9 the check-out date, zjyxq left at the date
    // already paid to.
    QCOMPARE(roomValue("expand10").toInt(), 0);
    QCOMPARE(roomValue("expand9").toString(), QStringLiteral("2026-04-20"));
    QCOMPARE(roomValue("zjyxq").toString(), QStringLiteral("2026-05-10"));
    // the settlement took the debt: the room owes nothing more
    QCOMPARE(exact(roomValue("yskye").toDouble()), exact(0.0));

    // the slip of the stored row
    const QStringList slip = printedTexts(m_preview->Preview()->Report());
    // The slip prints because setUp asked for it in login.ini; it must carry the refund in words.
    QVERIFY2(slip.contains(s("MemoRefundWords=壹仟贰佰叁拾元伍角")), qPrintable(slip.join('\n')));

    // the room window lists the room vacant
    QVERIFY(rooms);
    // The room window is still open on the same room and now shows expand10 false, so its query
    // reflects the check-out.
    QCOMPARE(rooms->query()->FieldByName(QStringLiteral("id")).AsInteger(), kRoom);
    QCOMPARE(rooms->query()->FieldByName(QStringLiteral("expand10")).AsBoolean(), false);
    rooms->close();
}

QTEST_MAIN(RoadTest)
#include "test_road.moc"
