/*
 * Tests the check-in flow for one seeded room. TfrmRz prepares a pending tenancy row in
 * DM().cdsClient_into, and the checkin:: functions fill it, price it and commit it; TfrmRz1
 * corrects and deletes tenancies, and TfrmRz2 stores supplementary payments. init fixes the clock
 * and seeds the fixture, so dates and amounts are predictable. Tests check both the dataset state
 * and rows read back by SQL, including all-or-nothing behaviour when triggers refuse a write, a
 * race between two processes and a retried transaction. main doubles as the worker process that
 * the race starts.
 */
#include "ClientFixture.h"
#include "RefusedWrites.h"
#include "Workstations.h"
#include "SqlTestHelpers.h"
#include "TestServer.h"

#include "client/core/AppState.h"
#include "client/core/RecordHelpers.h"
#include "client/core/DataModule.h"
#include "client/core/uPreView.h"
#include "client/tenancy/CheckIn.h"
#include "client/tenancy/CheckInCharge.h"
#include "client/tenancy/CheckInPayments.h"
#include "client/tenancy/uRz.h"
#include "client/tenancy/uRz1.h"
#include "client/tenancy/uRz2.h"
#include "lib/FormBase.h"
#include "platform/bound/BoundNumberEdit.h"
#include "platform/base/Clock.h"
#include "platform/data/Dataset.h"

#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QPointer>
#include <QtTest>

namespace {

using State = platform::Dataset::State;

// Turns UTF-8 literals into QString, so the Chinese messages and names compare correctly.
QString s(const char *text)
{
    return QString::fromUtf8(text);
}

QVariant scalar(const char *sql, const QVariantList &params = {})
{
    return testsql::scalar(QString::fromUtf8(sql), params);
}

// Building JQ "金桥路88号" with room JQ#101 (rent 1000, deposits 500, fee 0 at 60 and custom fee 1 at 30 switched
// on, balance 0), tenant 李明, two earlier check-outs of the room and a kind-27 record of it.
const char *const kFixture[] = {
    "insert into baseinfo (id, flag, code, expand4) values (90, 16, '金桥路88号', 'JQ')",
    "insert into baseinfo (id, flag, code, expand7, dxze, expand30, expand5, expand4, yj1, yj2, yj3, yj4, expand21, "
    "expand13, is_field1, field1, expand10, yskye) values (100, 4, 'JQ#101', 'JQ', 'JQ101', '一区管理处', '1000', "
    "'500', 300, 200, 0, 0, 1, 60, 1, 30, 0, 0)",
    "insert into baseinfo (id, flag, name, expand8) values (110, 2, '李明', 0)",
    "insert into tf (id, fw_id, tfdate, rskd, lskd, dbkd, mqkd) values (200, 100, '2023-06-30', 1, 2, 3, 4)",
    "insert into tf (id, fw_id, tfdate, rskd, lskd, dbkd, mqkd) values (201, 100, '2023-12-31', 11, 22, 33, 44)",
    "insert into baseinfo (id, flag, main_tree, expand11) values (120, 27, 100, 0)",
};

// Another workstation checking room JQ#101 in for the tenant given: the pending row as the window prepares it,
// then "确定".
workstations::Job checkInJob()
{
    // The first function prepares the pending row exactly as the window does, in this order: new
    // row, room fields, first charge, rent dates, then the tenant from args 0 and 1. The second
    // commits it, and its result is the outcome's success.
    return {[](const QStringList &args) {
                // args 1 is both the tenant name and this workstation's operator name.
                appState().OperatorName = args.value(1);
                platform::Dataset &t = *DM().cdsClient_into;
                // Reopens this process's dataset so the row is appended to current data.
                ReopenQuery(t);
                // The id comes from NextId, so two workers must each get their own.
                checkin::AppendNewTenancy(t, NextId(QStringLiteral("client_into")), QDate(2024, 3, 10),
                    QStringLiteral("15"));
                checkin::FillFromRoom(t, {QStringLiteral("100"), QStringLiteral("JQ#101"), QStringLiteral("JQ101"),
                                             QString::fromUtf8("一区管理处")});
                checkin::ApplyFirstCharge(t);
                checkin::ApplyRentDates(t);
                t.FieldByName(QStringLiteral("kh_id")).SetValue(args.value(0));
                t.FieldByName(QStringLiteral("zkhname")).SetValue(args.value(1));
            },
        [] { return checkin::CommitCheckIn(*DM().cdsClient_into); }};
}

} // namespace

class CheckInTest : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<ClientFixture> m_fx;
    std::unique_ptr<TFrmPreView> m_preview;

    RecordingMessages &messages() { return m_fx->env().messages(); }
    // The one tenancy dataset shared by the windows and the checkin functions, so the tests can
    // read what a window prepared.
    platform::Dataset &tenancy() { return *DM().cdsClient_into; }

    void seed()
    {
        for (const char *sql : kFixture)
            QVERIFY(testsql::exec(QString::fromUtf8(sql)));
    }

    // The check-in window for room JQ#101 as the rooms window opens it.
    TfrmRz *openCheckIn()
    {
        AppState &app = appState();
        // OpenCheckIn reads the selected room from the app state, so all four values must be set
        // before it is called.
        app.SelectedRoomId = QStringLiteral("100");
        app.SelectedRoomCode = QStringLiteral("JQ#101");
        app.SelectedRoomInternalCode = QStringLiteral("JQ101");
        app.SelectedRoomOffice = s("一区管理处");
        OpenCheckIn();
        return qobject_cast<TfrmRz *>(LastShownForm().data());
    }

    void chooseTenant()
    {
        // Tenant 110 is the one seeded by kFixture with expand8 0, meaning not linked to a room.
        tenancy().FieldByName(QStringLiteral("kh_id")).SetValue(110);
        tenancy().FieldByName(QStringLiteral("zkhname")).SetValue(s("李明"));
    }

    // A current tenancy of room JQ#101 (rent paid until 2024-06-15) and an ended one of tenant 111.
    void seedTenancies()
    {
        // Room 100 becomes let, with a rent date and a balance of 100, matching the yskye of
        // current tenancy 300. Tenancy 301 of tenant 111 has istrue 0.
        QVERIFY(testsql::exec(
            QStringLiteral("update baseinfo set expand10=1, zjyxq='2024-06-15', yskye=100 where id=100")));
        QVERIFY(testsql::exec(
            QStringLiteral("insert into baseinfo (id, flag, name, expand8) values (111, 2, ?, 0)"), {s("王芳")}));
        QVERIFY(testsql::exec(
            QStringLiteral(
                "insert into client_into (id, fw_id, fw_code, kh_id, zkhname, jzlx, hj, yskye, zjyxq_zx, kdrq, istrue) "
                "values (300, 100, 'JQ#101', 110, ?, ?, 700, 100, '2024-06-15', '2024-03-10', 1), "
                "(301, 100, 'JQ#101', 111, ?, ?, 500, 0, '2023-01-15', '2022-12-15', 0)"),
            {s("李明"), s("月交租"), s("王芳"), s("月交租")}));
        // Links tenant 110 to room 100, as a committed check-in would.
        QVERIFY(testsql::exec(QStringLiteral("update baseinfo set expand8=100 where id=110")));
    }

private Q_SLOTS:
    void init()
    {
        m_fx = std::make_unique<ClientFixture>(ClientFixture::Options().inOfficeFolder(QStringLiteral("office")));
        m_preview = std::make_unique<TFrmPreView>();
        SetShowFormBlocking(false);
        // The fixed clock sets the check-in date every test computes from.
        m_fx->env().clock().setNow(QDateTime(QDate(2024, 3, 10), QTime(9, 0)));
        appState().OperatorName = s("张会计");
        // The default settlement day is "15", so a new tenancy gets jfdate 15 unless a test
        // overrides it.
        appState().DefaultSettlementDay = QStringLiteral("15");
        seed();
    }

    void cleanup()
    {
        // Only dialogs are collected, apart from the preview. The QPointers let qDeleteAll skip
        // any dialog already destroyed by an earlier delete, since deleting a null pointer does
        // nothing.
        QList<QPointer<QWidget>> windows;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (qobject_cast<QDialog *>(w) && w != m_preview.get())
                windows << w;
        qDeleteAll(windows);
        m_preview.reset();
        SetShowFormBlocking(true);
        m_fx.reset();
        // App state, including the selected room and function number, is reset so it does not
        // carry into the next test.
        resetAppState();
    }

    void defaultSettlementDay_data()
    {
        QTest::addColumn<QString>("setting");
        QTest::addColumn<int>("day");
        // "-1", an empty setting and one that is not a number all fall back to the day of the
        // given date (17). "0" means month end, and a number is taken as the day.
        QTest::newRow("check-in day") << QStringLiteral("-1") << 17;
        QTest::newRow("empty is the check-in day") << QString() << 17;
        QTest::newRow("month end") << QStringLiteral("0") << 0;
        QTest::newRow("fixed day") << QStringLiteral("5") << 5;
        QTest::newRow("no day at all") << QStringLiteral("x") << 17;
    }
    void defaultSettlementDay()
    {
        QFETCH(QString, setting);
        QFETCH(int, day);
        QCOMPARE(checkin::DefaultSettlementDay(setting, QDate(2024, 3, 17)), day);
    }

    void newTenancyOnLeapDayEndsOnTheLastDayOfFebruary()
    {
        platform::Dataset &t = tenancy();
        t.Open();
        // With the day setting "-1", the day comes from the leap-day start (29). The one-year end
        // has no 29th in February, so it lands on the 28th.
        checkin::AppendNewTenancy(t, 1, QDate(2024, 2, 29), QStringLiteral("-1"));
        QCOMPARE(t.FieldByName(QStringLiteral("enddate")).AsDate(), QDate(2025, 2, 28));
        QCOMPARE(t.FieldByName(QStringLiteral("jfdate")).AsInteger(), 29);
        // Cancel keeps the appended row out of the database.
        t.Cancel();
    }

    // The window fills the row from the room and its latest check-out; the commit lets the room, links the tenant,
    // closes the kind-27 record and stores the first charge the calculation gives.
    void checkInLetsTheRoomWithTheFirstCharge()
    {
        QPointer<TfrmRz> window = openCheckIn();
        QVERIFY(window);
        platform::Dataset &t = tenancy();
        // Opening leaves a pending Insert row. jfdate comes from the default day "15", and the end
        // is one year after the check-in.
        QCOMPARE(t.state(), State::Insert);
        QCOMPARE(t.FieldByName(QStringLiteral("jfdate")).AsInteger(), 15);
        QCOMPARE(t.FieldByName(QStringLiteral("enddate")).AsDate(), QDate(2025, 3, 10));
        // rs and mq come from the room's latest check-out, tf 201 (rskd 11, mqkd 44), not from the
        // earlier tf 200.
        QCOMPARE(t.FieldByName(QStringLiteral("rs")).AsFloat(), 11.0);
        QCOMPARE(t.FieldByName(QStringLiteral("mq")).AsFloat(), 44.0);
        // The first rent date is the next settlement day on or after the check-in day.
        QCOMPARE(t.FieldByName(QStringLiteral("zjyxq_zx")).AsDate(), QDate(2024, 3, 15));

        // Builds the same inputs the window uses: monthly rent 1000, deposits of 500, fee 0 at 60
        // and custom fee 1 at 30. The independent calculation gives the charge the stored row must
        // match, 710.97 in total.
        CheckInTenancy values {s("月交租"), 1000, QDate(2024, 3, 10), QDate(2025, 3, 10), QStringLiteral("15"), 500};
        CheckInRoom room;
        room.fee0 = {true, QStringLiteral("60"), {}};
        room.customFees[0] = {true, QStringLiteral("30"), {}};
        const CheckInCharge expected = CalcCheckInCharge(values, room, {false});
        QCOMPARE(expected.hj, 710.97);

        chooseTenant();
        t.FieldByName(QStringLiteral("hj")).SetValue(700);
        // With 700 received against 710.97 due, hjExit sets the balance to 10.97.
        window->hjExit();
        QCOMPARE(t.FieldByName(QStringLiteral("yskye")).AsFloat(), 10.97);
        window->btnOkClick();

        QCOMPARE(messages().texts(), QStringList());
        // The window is either gone or hidden after a successful commit.
        QVERIFY(!window || !window->isVisible());
        // The commit marks the room let, copies the rent, sets its rent date, and carries the
        // 10.97 balance.
        QCOMPARE(scalar("select expand10 from baseinfo where id=100").toInt(), 1);
        QCOMPARE(scalar("select expand5 from baseinfo where id=100").toString(), QStringLiteral("1000"));
        QCOMPARE(scalar("select zjyxq from baseinfo where id=100").toString(), QStringLiteral("2024-03-15"));
        QCOMPARE(testsql::exact(scalar("select yskye from baseinfo where id=100").toDouble()), testsql::exact(10.97));
        QCOMPARE(scalar("select count(*) from client_into where fw_id=100 and istrue=1").toInt(), 1);
        QCOMPARE(scalar("select yjfy from client_into").toDouble(), expected.yjfy);
        QCOMPARE(scalar("select rzds from client_into").toDouble(), expected.rzds);
        QCOMPARE(scalar("select field1 from client_into").toDouble(), expected.field[0]);
        QCOMPARE(scalar("select rzfzts from client_into").toInt(), *expected.rzfzts);
        QCOMPARE(scalar("select ysje from client_into").toDouble(), expected.ysje);
        QCOMPARE(scalar("select hj from client_into").toDouble(), 700.0);
        QCOMPARE(scalar("select dxze from client_into").toString(), s("柒佰元整"));
        QCOMPARE(scalar("select kdr from client_into").toString(), s("张会计"));
        // The tenancy's id must be the one recorded in maxvalue for client_into.
        QCOMPARE(scalar("select id from client_into").toLongLong(),
            scalar("select id from maxvalue where tablename='client_into'").toLongLong());
        // The tenant is linked to room 100 and given the building's name, and the kind-27 record
        // gets its check-in note in expand1.
        QCOMPARE(scalar("select expand8 from baseinfo where id=110").toInt(), 100);
        QCOMPARE(scalar("select expand6 from baseinfo where id=110").toString(), s("金桥路88号"));
        QCOMPARE(scalar("select expand1 from baseinfo where id=120").toString(), s("入住自动去除"));
    }

    // The tenancy row is the last statement; when it fails nothing of the check-in stays and the row can be
    // confirmed again once the cause is gone.
    void failedCheckInLeavesTheRoomVacant()
    {
        // A trigger refuses inserts into client_into. The tenancy row is the commit's last
        // statement, so every earlier write must roll back with it.
        QVERIFY(testsql::refuseWrites(QStringLiteral("refuse_tenancy"), QStringLiteral("client_into"), QStringLiteral("insert")));
        QPointer<TfrmRz> window = openCheckIn();
        QVERIFY(window);
        chooseTenant();
        window->btnOkClick();

        // The failure shows one box message, and the window stays open with the pending row and
        // tenant intact for a retry.
        QCOMPARE(messages().texts("box").size(), 1);
        QVERIFY(messages().texts("box").first().startsWith(s("入住登记没有完成")));
        QVERIFY(window && window->isVisible());
        QCOMPARE(tenancy().state(), State::Insert);
        QCOMPARE(tenancy().FieldByName(QStringLiteral("zkhname")).AsString(), s("李明"));
        QCOMPARE(scalar("select expand10 from baseinfo where id=100").toInt(), 0);
        QCOMPARE(scalar("select zjyxq is null from baseinfo where id=100").toInt(), 1);
        QCOMPARE(scalar("select count(*) from client_into").toInt(), 0);
        QCOMPARE(scalar("select expand8 from baseinfo where id=110").toInt(), 0);
        QCOMPARE(scalar("select expand11 from baseinfo where id=120").toInt(), 0);

        // Once writes are allowed again, the same pending row commits and lets the room.
        QVERIFY(testsql::allowWrites(QStringLiteral("refuse_tenancy"), QStringLiteral("client_into")));
        window->btnOkClick();
        QCOMPARE(scalar("select count(*) from client_into where zkhname=?", {s("李明")}).toInt(), 1);
        QCOMPARE(scalar("select expand10 from baseinfo where id=100").toInt(), 1);
    }

    void refusedCheckInsWriteNothing_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("message");
        // Each row breaks one field of an otherwise valid check-in: a missing tenant, a missing
        // day, day 32 (outside 0 to 31), or an end before the start.
        QTest::newRow("no tenant") << QStringLiteral("zkhname") << QVariant() << s("客户名称不能为空!");
        QTest::newRow("no settlement day") << QStringLiteral("jfdate") << QVariant() << s("收费时间不能为空!");
        QTest::newRow("settlement day 32")
            << QStringLiteral("jfdate") << QVariant(32) << s("每月结算时间必须是0到31之间的整数,0表示月底结算!");
        QTest::newRow("start after end") << QStringLiteral("enddate") << QVariant(QDate(2024, 3, 9))
                                         << s("开始日期不能大于结束日期");
    }
    void refusedCheckInsWriteNothing()
    {
        QFETCH(QString, field);
        QFETCH(QVariant, value);
        QFETCH(QString, message);
        QPointer<TfrmRz> window = openCheckIn();
        chooseTenant();
        // The tenant is chosen first, so the broken field is the only reason for refusal.
        tenancy().FieldByName(field).SetValue(value);
        window->btnOkClick();
        QCOMPARE(messages().texts(), QStringList {message});
        QVERIFY(window->isVisible());
        QCOMPARE(scalar("select expand10 from baseinfo where id=100").toInt(), 0);
        QCOMPARE(scalar("select count(*) from client_into").toInt(), 0);
    }

    void dailyPayerPaysOneDayUntilTheEndIsSet()
    {
        QPointer<TfrmRz> window = openCheckIn();
        platform::Dataset &t = tenancy();
        // Switching to daily rent at 50 a day sets jfdate to 0, makes the end equal to the start,
        // and charges one day (50) until an end is given. The day field is disabled.
        t.FieldByName(QStringLiteral("jzlx_old")).SetValue(s("按天交租"));
        t.FieldByName(QStringLiteral("fwzj")).SetValue(50);
        window->jzlxOldExit();
        QCOMPARE(t.FieldByName(QStringLiteral("jzlx")).AsString(), s("按天交租"));
        QCOMPARE(t.FieldByName(QStringLiteral("jfdate")).AsInteger(), 0);
        QCOMPARE(t.FieldByName(QStringLiteral("enddate")).AsDate(), QDate(2024, 3, 10));
        QCOMPARE(t.FieldByName(QStringLiteral("yjfy")).AsFloat(), 50.0);
        QVERIFY(window->findChild<QLabel *>() != nullptr);
        QVERIFY(!window->findChild<QWidget *>(QStringLiteral("jfdate"))->isEnabled());

        t.FieldByName(QStringLiteral("enddate")).SetValue(QDate(2024, 3, 17));
        // A week-long stay gives 7 days: 7 × 50 = 350 rent. The total of 940 adds the 500 of
        // deposits (300 + 200) and the two fees (60 + 30).
        window->chargeDatesExit();
        QCOMPARE(t.FieldByName(QStringLiteral("rzfzts")).AsInteger(), 7);
        QCOMPARE(t.FieldByName(QStringLiteral("yjfy")).AsFloat(), 350.0);
        QCOMPARE(t.FieldByName(QStringLiteral("hj")).AsFloat(), 940.0);
        QCOMPARE(t.FieldByName(QStringLiteral("zjyxq_zx")).AsDate(), QDate(2024, 3, 17));
    }

    // A deposit edit moves the amount due; the amount received follows it until one was typed, and is kept after;
    // the balance is always due less received.
    void editingADepositUpdatesTheTotalsAndTheBalance_data()
    {
        QTest::addColumn<bool>("typed");
        QTest::addColumn<double>("hj");
        QTest::addColumn<double>("yskye");
        QTest::newRow("nothing typed") << false << 760.97 << 0.0;
        QTest::newRow("700 typed") << true << 700.0 << 60.97;
    }
    void editingADepositUpdatesTheTotalsAndTheBalance()
    {
        QFETCH(bool, typed);
        QFETCH(double, hj);
        QFETCH(double, yskye);
        QPointer<TfrmRz> window = openCheckIn();
        platform::Dataset &t = tenancy();
        // The same mode is passed to the later recomputation, so a typed amount survives it.
        const auto received = typed ? checkin::Received::Typed : checkin::Received::FollowsTotal;
        if (typed) {
            t.FieldByName(QStringLiteral("hj")).SetValue(700);
            // Typing 700 first gives a balance against the original 710.97 before the deposit
            // changes.
            checkin::ApplyBalance(t);
        }
        // Raising yj2 from 200 to 250 makes sbyj 300 + 250 = 550 and the amount due 710.97 + 50 =
        // 760.97. Typed: 760.97 − 700 = 60.97.
        t.FieldByName(QStringLiteral("yj2")).SetValue(250);
        checkin::ApplyDepositTotal(t);
        checkin::ApplyTotals(t, received);
        auto cents
            = [&t](const char *field) { return qRound64(t.FieldByName(QString::fromLatin1(field)).AsFloat() * 100); };
        QCOMPARE(cents("sbyj"), 55000);
        QCOMPARE(cents("ysje"), 76097);
        QCOMPARE(cents("hj"), qRound64(hj * 100));
        QCOMPARE(cents("yskye"), qRound64(yskye * 100));

        // leaving a date recomputes the whole first charge; a typed amount received still stands
        checkin::ApplyFirstCharge(t, received);
        QCOMPARE(cents("hj"), qRound64(hj * 100));
        QCOMPARE(cents("yskye"), qRound64(yskye * 100));
    }

    // Saving an ended tenancy stores the row only; saving the current one gives the room its rent date, an empty
    // one clearing it, and moves the room's balance by the tenancy's corrected one.
    void correctionTouchesTheRoomOnlyForTheCurrentTenancy()
    {
        seedTenancies();
        // The function number is set before constructing the window, which reads it when built.
        appState().FunctionNo = 26;
        auto *window = new TfrmRz1;
        window->show();
        platform::Dataset &t = tenancy();

        // History lists only ended tenancies, here 301.
        window->btnHistoryClick();
        QCOMPARE(t.RecordCount(), 1);
        window->btnEditClick();
        QVERIFY(window->findChild<QWidget *>(QStringLiteral("btnSave"))->isEnabled());
        t.FieldByName(QStringLiteral("memo")).SetValue(s("补录"));
        t.FieldByName(QStringLiteral("yskye")).SetValue(50);
        // Saving an ended tenancy writes its memo and its hj in words (500). The room's date and
        // balance, tenant 111 and the kind-27 record stay untouched.
        window->btnSaveClick();
        QCOMPARE(t.state(), State::Browse);
        QVERIFY(!window->findChild<QWidget *>(QStringLiteral("btnSave"))->isEnabled());
        QCOMPARE(scalar("select memo from client_into where id=301").toString(), s("补录"));
        QCOMPARE(scalar("select dxze from client_into where id=301").toString(), s("伍佰元整"));
        QCOMPARE(scalar("select zjyxq from baseinfo where id=100").toString(), QStringLiteral("2024-06-15"));
        QCOMPARE(testsql::exact(scalar("select yskye from baseinfo where id=100").toDouble()), testsql::exact(100.0));
        QCOMPARE(scalar("select expand8 from baseinfo where id=111").toInt(), 0);
        QCOMPARE(scalar("select expand11 from baseinfo where id=120").toInt(), 0);

        // Refresh returns to the current tenancies so 300 can be located.
        window->btnRefreshClick();
        QVERIFY(t.Locate(QStringLiteral("id"), 300));
        window->btnEditClick();
        // Clearing the rent date clears the room's date. The balance moves by the tenancy's
        // change: 100 + (59.9 − 100) = 59.9.
        t.FieldByName(QStringLiteral("zjyxq_zx")).SetValue(QVariant());
        t.FieldByName(QStringLiteral("yskye")).SetValue(59.9);
        window->btnSaveClick();
        QCOMPARE(scalar("select zjyxq is null from baseinfo where id=100").toInt(), 1);
        // the room owes what the corrected check-in owes less (100 down to 59.90)
        QCOMPARE(testsql::exact(scalar("select yskye from baseinfo where id=100").toDouble()),
            testsql::exact(59.9));
        // Correcting the current tenancy also closes the kind-27 record, and the room stays let.
        QCOMPARE(scalar("select expand11 from baseinfo where id=120").toInt(), 1);
        QCOMPARE(scalar("select expand10 from baseinfo where id=100").toInt(), 1);
        QCOMPARE(messages().texts(), QStringList());
    }

    void deletingACheckIn()
    {
        seedTenancies();
        // An open meter reading for room 100 (isover 0) blocks the delete. Row 130 is a flag-14
        // record pointing at the room.
        QVERIFY(testsql::exec(QStringLiteral("insert into cb (id, fw_id, isover, istrue) values (400, 100, 0, 1)")));
        QVERIFY(testsql::exec(QStringLiteral("insert into baseinfo (id, flag, expand8) values (130, 14, 100)")));
        appState().FunctionNo = 26;
        auto *window = new TfrmRz1;
        window->show();
        platform::Dataset &t = tenancy();

        // unpaid bills keep the check-in
        window->btnDelClick();
        QCOMPARE(messages().texts(),
            QStringList {s("房号有抄表信息,不能删除入住,请先删除抄表或进行收费处理,再删除入住信息!")});
        QCOMPARE(scalar("select count(*) from client_into where id=300").toInt(), 1);

        // With the reading settled, delete asks once. It then removes the tenancy, frees the room,
        // unlinks the tenant and deletes row 130.
        QVERIFY(testsql::exec(QStringLiteral("update cb set isover=1")));
        messages().clear();
        window->btnDelClick();
        QCOMPARE(messages().texts("ask"), QStringList {s("是否要删除该入住信息")});
        QCOMPARE(scalar("select count(*) from client_into where id=300").toInt(), 0);
        QCOMPARE(scalar("select expand10 from baseinfo where id=100").toInt(), 0);
        QCOMPARE(scalar("select zjyxq is null from baseinfo where id=100").toInt(), 1);
        // the deleted check-in's 100 is no longer owed
        QCOMPARE(testsql::exact(scalar("select yskye from baseinfo where id=100").toDouble()), testsql::exact(0.0));
        QCOMPARE(scalar("select expand8 from baseinfo where id=110").toInt(), 0);
        QCOMPARE(scalar("select count(*) from baseinfo where id=130").toInt(), 0);
        QCOMPARE(t.RecordCount(), 0);
    }

    // A non-number is refused before anything is asked or written; a number moves both balances and stores the
    // instalment together, and its charge sheet is printed.
    void supplementaryPaymentMovesBothBalances()
    {
        seedTenancies();
        appState().FunctionNo = 205;
        auto *window = new TfrmRz2;
        window->show();
        // The payment window lists the one current tenancy.
        QCOMPARE(window->cdsStat1()->RecordCount(), 1);
        window->btnAddClick();
        platform::Dataset &rows = *DM().cdsRzysk;
        QCOMPARE(rows.state(), State::Insert);
        // A new payment defaults to the tenancy's balance of 100.
        QCOMPARE(rows.FieldByName(QStringLiteral("expand12")).AsFloat(), 100.0);

        auto *amount = window->findChild<platform::BoundNumberEdit *>(QStringLiteral("expand12"));
        amount->clear();
        // "4o" typed into the amount is refused with the number message before anything is asked.
        QTest::keyClicks(amount, QStringLiteral("4o"));
        window->btnSaveClick();
        QCOMPARE(messages().texts(), QStringList {s("金额：输入不正确,请输入数值型!")});
        rows.FieldByName(QStringLiteral("expand12")).SetValue(QStringLiteral("abc"));
        // Called directly with "abc", SaveInstalment returns no id, asks nothing and leaves the
        // balance at 100.
        QCOMPARE(payments::SaveInstalment(rows), QString());
        QCOMPARE(messages().texts("ask"), QStringList());
        QCOMPARE(testsql::exact(scalar("select yskye from baseinfo where id=100").toDouble()), testsql::exact(100.0));

        messages().clear();
        amount->clear();
        // A valid 40.1 is confirmed, then moves both balances to 100 − 40.1 = 59.9 and the tenancy
        // total to 700 + 40.1 = 740.1.
        QTest::keyClicks(amount, QStringLiteral("40.1"));
        window->btnSaveClick();
        QCOMPARE(messages().texts("ask"), QStringList {s("此功能将关联很多数据的变化，是否确认输入正确？")});
        QCOMPARE(testsql::exact(scalar("select yskye from baseinfo where id=100").toDouble()), testsql::exact(59.9));
        QCOMPARE(scalar("select yskye from client_into where id=300").toDouble(), 59.9);
        QCOMPARE(scalar("select hj from client_into where id=300").toDouble(), 740.1);
        QCOMPARE(scalar("select dxze from baseinfo where flag=116").toString(), s("肆拾元壹角"));
        // The instalment row (flag 116) points at tenancy 300 through bm_id and stores its amount
        // in words.
        QCOMPARE(scalar("select bm_id from baseinfo where flag=116").toInt(), 300);
        QVERIFY(!window->lastSavedId().isEmpty());
        QCOMPARE(messages().texts("box"), QStringList());
        // The charge sheet is shown with the operator name in memo_kdr, and the dataset returns to
        // Browse with one row.
        QVERIFY(m_preview->isVisible());
        QStringList operatorNames;
        for (const auto &page : m_preview->Preview()->Report().pages)
            for (const auto &op : page.ops)
                if (op.name == QLatin1String("memo_kdr"))
                    operatorNames << op.text.trimmed();
        QCOMPARE(operatorNames, QStringList {s("张会计")});
        QCOMPARE(rows.state(), State::Browse);
        QCOMPARE(rows.RecordCount(), 1);
    }

    // Two workstations confirm a check-in of the same vacant room at the same moment: one lets it, the other is
    // told it is let, and the room has one current tenancy and one linked tenant.
    void twoWorkstationsCheckingInTheSameRoom()
    {
        QVERIFY(testsql::exec(
            QStringLiteral("insert into baseinfo (id, flag, name, expand8) values (111, 2, ?, 0)"), {s("王芳")}));
        // Starts two worker processes of this program, each running checkInJob for its own tenant
        // against the same data folder.
        const QList<workstations::Outcome> outcomes = workstations::race(m_fx->dataFolder(), QStringLiteral("check-in"),
            {{QStringLiteral("110"), s("李明")}, {QStringLiteral("111"), s("王芳")}});
        QCOMPARE(outcomes.size(), 2);
        // An error here means a worker failed to run, not that its check-in was refused.
        for (const workstations::Outcome &o : outcomes)
            QVERIFY2(o.error.isEmpty(), qPrintable(o.error));
        // Exactly one check-in succeeds. The other gets the single room-already-let message and
        // writes nothing.
        QCOMPARE(int(outcomes[0].succeeded) + int(outcomes[1].succeeded), 1);
        const workstations::Outcome &refused = outcomes[0].succeeded ? outcomes[1] : outcomes[0];
        QCOMPARE(refused.messages.size(), 1);
        QVERIFY2(refused.messages.first().endsWith(s("JQ#101房号已出租,请核对!")), qPrintable(refused.messages.first()));
        const QString winner = outcomes[0].succeeded ? s("李明") : s("王芳");
        // One tenancy, one let flag and one linked tenant, all belonging to whichever worker won.
        QCOMPARE(scalar("select count(*) from client_into").toInt(), 1);
        QCOMPARE(scalar("select zkhname from client_into where fw_id=100 and istrue=1").toString(), winner);
        QCOMPARE(scalar("select expand10 from baseinfo where id=100").toInt(), 1);
        QCOMPARE(scalar("select count(*) from baseinfo where flag=2 and expand8=100").toInt(), 1);
        QCOMPARE(scalar("select name from baseinfo where flag=2 and expand8=100").toString(), winner);
    }

    void supplementaryPaymentLandsWholeOrNotAtAll()
    {
        seedTenancies();
        // Only inserts of flag-116 rows are refused, so the balance updates before the failing
        // insert must roll back with it.
        QVERIFY(testsql::refuseWrites(QStringLiteral("refuse_instalment"), QStringLiteral("baseinfo"), QStringLiteral("insert"),
            QStringLiteral("new.flag=116")));
        appState().FunctionNo = 205;
        auto *window = new TfrmRz2;
        window->show();
        window->btnAddClick();
        // Saving the default 100 fails with one box message, and the row stays in Insert for
        // another attempt.
        window->btnSaveClick();
        QCOMPARE(messages().texts("box").size(), 1);
        QVERIFY(messages().texts("box").first().startsWith(s("补入住费用没有保存")));
        QCOMPARE(DM().cdsRzysk->state(), State::Insert);
        QCOMPARE(testsql::exact(scalar("select yskye from baseinfo where id=100").toDouble()), testsql::exact(100.0));
        QCOMPARE(scalar("select yskye from client_into where id=300").toDouble(), 100.0);
        QCOMPARE(scalar("select hj from client_into where id=300").toDouble(), 700.0);
        QCOMPARE(scalar("select count(*) from baseinfo where flag=116").toInt(), 0);
        QVERIFY(window->lastSavedId().isEmpty());
    }

    // The server ends the instalment's transaction for crossing another workstation's (a deadlock): the whole save
    // runs once more and moves both balances once.
    void supplementaryPaymentEndedForCrossingAnotherRunsOnceMore()
    {
        // Only a server can end a transaction for crossing another; with a file database the test
        // is skipped.
        if (!testserver::wanted())
            QSKIP("the file's write transactions never cross");
        seedTenancies();
        // The first flag-116 insert is made to cross another transaction once, so the save must
        // run again.
        QVERIFY(testsql::crossOnWrite(QStringLiteral("cross_instalment"), QStringLiteral("baseinfo"),
            QStringLiteral("insert"), 1, QStringLiteral("new.flag=116")));
        appState().FunctionNo = 205;
        auto *window = new TfrmRz2;
        window->show();
        window->btnAddClick();
        window->btnSaveClick();
        QCOMPARE(messages().texts("box"), QStringList());
        QVERIFY(!window->lastSavedId().isEmpty());
        QCOMPARE(testsql::exact(scalar("select yskye from baseinfo where id=100").toDouble()), testsql::exact(0.0));
        // Applied exactly once: room and tenancy balances 100 − 100 = 0, total 700 + 100 = 800,
        // and a single instalment of 100.
        QCOMPARE(testsql::row(QStringLiteral("select yskye, hj from client_into where id=300"), QStringLiteral(" ")),
            QStringLiteral("0 800"));
        QCOMPARE(testsql::row(QStringLiteral("select count(*), sum(expand12) from baseinfo where flag=116"),
                     QStringLiteral(" ")),
            QStringLiteral("1 100"));
    }
};

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    // When this process was started as a workstation worker, runIfStarted runs the named job and
    // returns its exit code, and the tests are not run.
    if (const auto code = workstations::runIfStarted(app.arguments(), {{QStringLiteral("check-in"), checkInJob()}}))
        return *code;
    // Fixed 96-DPI metrics so widget and report sizes do not depend on the screen.
    app.setAttribute(Qt::AA_Use96Dpi, true);
    CheckInTest test;
    // Records the source location so QFINDTESTDATA can find test data relative to this file.
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "test_checkin.moc"
