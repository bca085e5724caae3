#include "ClientFixture.h"
#include "OperatorDesk.h"
#include "ReportFixture.h"
#include "RoomA201.h"
#include "SqlTestHelpers.h"

#include "client/billing/uSf_sub.h"
#include "client/billing/uTf_sub.h"
#include "client/core/AppState.h"
#include "client/core/DataModule.h"
#include "client/reports/LedgerQueries.h"
#include "platform/data/Dataset.h"
#include "platform/grid/DataGrid.h"
#include "platform/grid/GridModel.h"

#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QSqlQuery>
#include <QTableView>
#include <QtTest>

// What a room still owes, followed through the windows an operator uses: a check-in paid in part, a bill paid in
// part, its arrears late fee, two instalments and the rest of the check-in paid later. After each step the room's
// balance is the check-in's remainder plus what its bills still owe, and the monthly fee report and the ledger show it.
using namespace desk;

namespace {

using testsql::cents;

constexpr qint64 kRoom = 500;
constexpr qint64 kTenant = 510;
constexpr qint64 kBill = 900;

constexpr qint64 kNextTenant = 511;

// The December bill of A#201: rent 1219.35, cold water 38.50, electricity 80, fee 0 30 (1367.85).
const char *const kDecemberBill
    = "insert into cb (id, fw_id, fw_code, fwcode, glc, kh_id, lxr, lxdh, thismonth, cb_year, cb_month, cbdatetime, "
      "jzlx, zjyxq, fwzj, lsfy, ydfy, dsf, zj, ysje, ssje, yskye, isover, istrue, iscb) values (900, 500, 'A#201', "
      "'A201', '一区', 510, '陈静', '13600004444', 202612, '2026', '12', '2026-12-20', '月交租', '2027-01-01', "
      "1219.35, 38.5, 80, 30, 1367.85, 1367.85, 1367.85, 0, 0, 1, 1)";

} // namespace

class RoomBalanceTest : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<ClientFixture> m_fx;
    std::unique_ptr<OperatorDesk> m_desk;

    RecordingMessages &messages() { return m_fx->env().messages(); }
    void setToday(int year, int month, int day)
    {
        m_fx->env().clock().setNow(QDateTime(QDate(year, month, day), QTime(9, 0)));
    }
    QString money(const char *sql) { return exact(scalar(sql).toDouble()); }

    // The room's balance is exactly the expected amount, and that is the current tenancy's remainder plus what the
    // tenancy's paid bills still owe, to the cent.
    void expectRoomOwes(double expected)
    {
        QCOMPARE(money("select yskye from baseinfo where id = 500"), exact(expected));
        qint64 owed = cents(scalar("select yskye from client_into where istrue = 1 and fw_id = 500"));
        QSqlQuery bills(QStringLiteral("select yskye from cb where istrue = 1 and isover = 1 and fw_id = 500"));
        while (bills.next())
            owed += cents(bills.value(0));
        QCOMPARE(owed, qRound64(expected * 100));
    }

    // "入住登记" of A#201 (by default for 陈静 on 1 December: 1500 of the 2219.35 due received).
    void checkIn(qint64 tenant = kTenant, const QString &paid = QStringLiteral("1500"),
        const QString &remainder = QStringLiteral("719.35"), QDate day = QDate(2026, 12, 1),
        const QString &due = QStringLiteral("2219.35"))
    {
        setToday(day.year(), day.month(), day.day());
        QPointer<QWidget> rooms = m_desk->runAction("act_client_fw");
        QVERIFY(rooms);
        WALK(clickRow(rooms, "cxGrid2", "id", kRoom));
        press(rooms, "BitBtn3");
        QPointer<QWidget> window = opened("frmRz");
        QVERIFY(window);
        WALK(pickRow(window, "BitBtn1", "frmSel_client", "cxGrid3", "id", tenant));
        QCOMPARE(control<QLineEdit>(window, "ysje")->text(), due);
        type(window, "hj", paid);
        QCOMPARE(control<QLineEdit>(window, "yskye")->text(), remainder);
        press(window, "BitBtn3");
        QTRY_VERIFY(!window);
        QCOMPARE(messages().texts(), QStringList());
        QCOMPARE(money("select hj from client_into where fw_id = 500 and istrue = 1"), exact(paid.toDouble()));
        shut(rooms);
    }

    // "退房处理" of A#201 from the rooms list, the final readings taken as found.
    void openCheckOut(QPointer<QWidget> &rooms, QPointer<QWidget> &window)
    {
        rooms = m_desk->runAction("act_client_fw");
        QVERIFY(rooms);
        WALK(clickRow(rooms, "cxGrid2", "id", kRoom));
        press(rooms, "BitBtn6");
        window = opened("frmSfTf");
        QVERIFY(window);
        QWidget *finalReadings = &m_desk->finalReadings();
        QTRY_VERIFY_WITH_TIMEOUT(finalReadings->isVisible(), 2000);
        press(finalReadings, "BitBtn1");
        QTRY_VERIFY(!finalReadings->isVisible());
    }

    // "退房处理" of A#201 with the final readings as found: the settlement shows what the tenancy still owes on a
    // line of its own and takes it from the refund.
    void checkOut(const QString &debt, const QString &refund)
    {
        QPointer<QWidget> rooms;
        QPointer<QWidget> window;
        WALK(openCheckOut(rooms, window));
        QVERIFY(control<QLineEdit>(window, "edtyskye"));
        QCOMPARE(exact(control<QLineEdit>(window, "edtyskye")->text().toDouble()), exact(debt.toDouble()));
        QCOMPARE(exact(control<QLineEdit>(window, "edttfje")->text().toDouble()), exact(refund.toDouble()));
        press(window, "BitBtn1");
        QTRY_VERIFY(!window);
        QCOMPARE(messages().texts("box"), QStringList());
        messages().clear();
        shut(rooms);
    }

    // "租户交钱" on 22 December (by default 1230 of the bill's 1367.85 received).
    void payBillInPart(
        const QString &paid = QStringLiteral("1230"), const QString &remainder = QStringLiteral("137.85"))
    {
        setToday(2026, 12, 22);
        QPointer<QWidget> payments = m_desk->runAction("act_sf");
        QVERIFY(payments);
        WALK(clickRow(payments, "cxGrid3", "id", kBill));
        press(payments, "btnEdit");
        press(payments, "btnPay");
        TfrmSf_sub *dialog = &m_desk->payment();
        QVERIFY(dialog->isVisible());
        type(dialog, "edtssje", paid);
        QCOMPARE(control<QLineEdit>(dialog, "edtyskye")->text(), remainder);
        press(dialog, "btnOk");
        QTRY_VERIFY(!dialog->isVisible());
        QCOMPARE(messages().texts(), QStringList());
        QCOMPARE(money("select ssje from cb where id = 900"), exact(paid.toDouble()));
        QCOMPARE(money("select yskye from cb where id = 900"), exact(remainder.toDouble()));
        shut(payments);
    }

    // "补收租费用": "算滞纳金" when asked, then an instalment of the typed amount (empty: the whole remainder).
    void collectArrears(bool lateFee, const QString &collected)
    {
        QPointer<QWidget> arrears = m_desk->runAction("act_szyskjs");
        QVERIFY(arrears);
        WALK(clickRow(arrears, "cxGrid3", "id", kBill));
        if (lateFee) {
            press(arrears, "btnZnj");
            QCOMPARE(messages().texts(), QStringList {s("计算滞纳金处理完毕！")});
            messages().clear();
        }
        if (!collected.isNull()) {
            press(arrears, "btnAdd");
            if (!collected.isEmpty())
                type(arrears, "edtexpand12", collected);
            messages().queueAnswer(true);
            press(arrears, "btnSave");
            QCOMPARE(messages().texts("box"), QStringList());
            messages().clear();
        }
        shut(arrears);
    }

    // "补入住费用": the typed amount paid against the check-in's balance.
    void payCheckInRest(const QString &amount)
    {
        QPointer<QWidget> window = m_desk->runAction("act_rzyskjs");
        QVERIFY(window);
        WALK(clickRow(window, "cxGrid1", "fw_id", kRoom));
        press(window, "btnAdd");
        type(window, "expand12", amount);
        messages().queueAnswer(true);
        press(window, "btnSave");
        QCOMPARE(messages().texts("box"), QStringList());
        messages().clear();
        shut(window);
    }

    // "月收费报表" for December in its three views: the rows of each, as month|room|tenant|due|received|owed
    // (rent, meters, other fees, total; the late fee received after the received other fees).
    QStringList monthlyView(const char *button)
    {
        QPointer<QWidget> report = m_desk->runAction("act_yb");
        if (!report)
            return {QStringLiteral("<not opened>")};
        typeSpin(report, "RzSpinEdit2", 12);
        typeSpin(report, "RzSpinEdit3", 12);
        press(report, button);
        auto *grid = control<platform::DataGrid>(report, "Grid1");
        const QStringList rows = grid ? rowsOf(*grid->dataset(),
                                     {"thismonth", "fw_code", "khname", "ys_zj", "ys_sd", "ys_qt", "ys_hj", "ss_zj",
                                         "ss_sd", "ss_qt", "ss_znj", "ss_hj", "qf_zj", "qf_sd", "qf_qt", "qf_hj"})
                                      : QStringList {QStringLiteral("<no grid>")};
        shut(report);
        return rows;
    }

    // "目前欠费合计" of the ledger as it opens.
    QString ledgerArrears()
    {
        QPointer<QWidget> ledger = m_desk->runAction("act_stat_mx");
        if (!ledger)
            return QStringLiteral("<not opened>");
        const QString text = control<QLabel>(ledger, "Label4")->text();
        shut(ledger);
        return text;
    }

    // The ledger's lines of this month up to today, as name|received|owed.
    QStringList ledgerLines()
    {
        QPointer<QWidget> ledger = m_desk->runAction("act_stat_mx");
        if (!ledger)
            return {QStringLiteral("<not opened>")};
        auto *grid = control<platform::DataGrid>(ledger, "Grid1");
        const QStringList rows
            = grid ? rowsOf(*grid->dataset(), {"czy", "ssje", "gz"}) : QStringList {QStringLiteral("<no grid>")};
        shut(ledger);
        return sorted(rows);
    }

    // What "月收费报表" (full view, December 2026 to January 2027) shows as owed, in all.
    QString monthlyOwed()
    {
        QPointer<QWidget> report = m_desk->runAction("act_yb");
        if (!report)
            return QStringLiteral("<not opened>");
        typeSpin(report, "RzSpinEdit1", 2026);
        typeSpin(report, "RzSpinEdit2", 12);
        typeSpin(report, "RzSpinEdit4", 2027);
        typeSpin(report, "RzSpinEdit3", 1);
        press(report, "BitBtn22");
        auto *grid = control<platform::DataGrid>(report, "Grid1");
        qint64 owed = 0;
        if (grid)
            for (int r = 0; r < grid->dataset()->RecordCount(); ++r)
                owed += cents(grid->dataset()->Value(r, grid->dataset()->FieldIndex(QStringLiteral("qf_hj"))));
        shut(report);
        return exact(owed / 100.0);
    }

    // The arrears window on one bill: "算滞纳金", then an instalment of the typed amount, with the typed remainder
    // when one is given.
    void collectOnBill(qint64 bill, const QString &collected, const QString &remainder = QString())
    {
        QPointer<QWidget> arrears = m_desk->runAction("act_szyskjs");
        QVERIFY(arrears);
        WALK(clickRow(arrears, "cxGrid3", "id", bill));
        if (remainder.isNull()) {
            press(arrears, "btnZnj");
            QCOMPARE(messages().texts(), QStringList {s("计算滞纳金处理完毕！")});
            messages().clear();
        }
        press(arrears, "btnAdd");
        type(arrears, "edtexpand12", collected);
        if (!remainder.isNull())
            type(arrears, "edtexpand13", remainder);
        messages().queueAnswer(true);
        press(arrears, "btnSave");
        QCOMPARE(messages().texts("box"), QStringList());
        messages().clear();
        shut(arrears);
    }

private Q_SLOTS:
    void init()
    {
        m_fx = std::make_unique<ClientFixture>(ClientFixture::Options().inOfficeFolder(QStringLiteral("office")));
        QVERIFY(m_fx->dm().ConnectDatabase(QString()));
        appState().OperatorName = s("张会计");
        appState().DefaultSettlementDay = QStringLiteral("1");
        appState().RoundMoney = false;
        appState().RentLateRate = QStringLiteral("0");
        appState().RentGraceDays = QStringLiteral("0");
        appState().OtherLateRate = QStringLiteral("0.003");
        appState().OtherGraceDays = QStringLiteral("0");
        for (const char *sql : kRoomA201Premises)
            QVERIFY(testsql::exec(QString::fromUtf8(sql)));
        for (platform::Dataset *list : {DM().cdsAdd, DM().cdsHx})
            if (list->Active())
                list->Requery();
        m_desk = std::make_unique<OperatorDesk>(*m_fx);
    }
    void cleanup()
    {
        m_desk.reset();
        m_fx.reset();
        resetAppState();
    }

    void roomOwesTheCheckInRestAndItsBillsThroughEveryPayment()
    {
        WALK(checkIn());
        WALK(expectRoomOwes(719.35));

        QVERIFY(testsql::exec(QString::fromUtf8(kDecemberBill)));
        WALK(payBillInPart());
        // what the check-in still owes stays; the bill's remainder is added
        WALK(expectRoomOwes(857.2));

        // eight days after the payment: 137.85 × 8 × 0.3 % = 3.3084, 3.31 on the bill and on the room
        setToday(2026, 12, 30);
        WALK(collectArrears(true, QString()));
        QCOMPARE(money("select yskye from cb where id = 900"), exact(141.16));
        WALK(expectRoomOwes(860.51));
        QCOMPARE(ledgerArrears(), QStringLiteral("860.51"));

        // paid in part, each in its columns: received pays the rent first, the owed sits in the last columns; the
        // owed totals are what the room owes
        const QStringList owing {s("202612|A#201|陈静|2438.7|118.5|30|2587.2|1719.35|10.65|0|0|1730|719.35|107.85|"
                                   "33.31|860.51")};
        QCOMPARE(monthlyView("BitBtn22"), owing);
        QCOMPARE(monthlyView("BitBtn2"), QStringList());
        QCOMPARE(monthlyView("BitBtn1"),
            QStringList {s("202612|A#201|陈静|2438.7|118.5|30|2587.2|1719.35|10.65|0|0|1730|"
                           "719.35|107.85|33.31|860.51")});

        WALK(collectArrears(false, QStringLiteral("100")));
        QCOMPARE(money("select yskye from cb where id = 900"), exact(41.16));
        WALK(expectRoomOwes(760.51));
        WALK(collectArrears(false, QString(QLatin1String(""))));
        QCOMPARE(money("select yskye from cb where id = 900"), exact(0));
        WALK(expectRoomOwes(719.35));

        setToday(2026, 12, 31);
        WALK(payCheckInRest(QStringLiteral("719.35")));
        QCOMPARE(money("select yskye from client_into where fw_id = 500"), exact(0));
        QCOMPARE(money("select hj from client_into where fw_id = 500"), exact(2219.35));
        WALK(expectRoomOwes(0));
        QCOMPARE(ledgerArrears(), QStringLiteral("0"));

        // all paid: nothing owed, the late fee received beside the fees
        const QStringList paid {s("202612|A#201|陈静|2438.7|118.5|30|2587.2|2438.7|118.5|30|3.31|2590.51|0|0|0|0")};
        QCOMPARE(monthlyView("BitBtn22"), paid);
        QCOMPARE(monthlyView("BitBtn2"), paid);
        QCOMPARE(monthlyView("BitBtn1"), QStringList());

        // the ledger books each amount on the day it came in: the check-in what was taken at check-in, the rest on
        // its own day; the bill's late fee at payment on the payment day, its arrears late fee on the day charged;
        // each with the operator who took the money
        platform::Dataset ledger;
        reports::OpenLedger(ledger, QDate(2026, 12, 1), QDate(2026, 12, 31), QString());
        QCOMPARE(sorted(rowsOf(ledger, {"thismonth", "czy", "sfr", "ssje", "znj"})),
            sorted({s("20261201|A#201入住信息|张会计|1500|0"), s("20261222|A#201收租|张会计|1230|0"),
                s("20261230|A#201滞纳金|张会计|0|3.31"), s("20261230|A#201补收租费用|张会计|141.16|0"),
                s("20261231|A#201补入住费用|张会计|719.35|0")}));
        // over the whole range the totals are what the tenancy paid and was charged
        QCOMPARE(cents(totalOf(ledger, QStringLiteral("ssje"))), 359051);
        platform::Dataset daily;
        reports::OpenDailyStatistics(daily, QDate(2026, 12, 1), QDate(2026, 12, 31));
        QCOMPARE(rowsOf(daily, {"thismonth", "ssje", "znj"}),
            QStringList({"20261201|1500|0", "20261222|1230|0", "20261230|141.16|3.31", "20261231|719.35|0"}));
        // a range of one day holds only that day's money
        reports::OpenLedger(ledger, QDate(2026, 12, 1), QDate(2026, 12, 1), QString());
        QCOMPARE(rowsOf(ledger, {"thismonth", "czy", "ssje"}), QStringList {s("20261201|A#201入住信息|1500")});
    }

    // "退房处理" takes what the tenancy still owes (check-in remainder and bills paid in part; a credit negative) from
    // the deposit's refund, so that the refund and the debt account for the deposit to the cent, and nothing stays
    // owing on the tenancy, its bills or the room; a new tenant's check-in then starts the room from her own remainder,
    // and the ledger and the monthly fee report agree with the room's balance.
    void checkOutTakesTheTenancysDebtFromTheRefund_data()
    {
        QTest::addColumn<QString>("checkInPaid");
        QTest::addColumn<QString>("checkInRest");
        QTest::addColumn<QString>("billPaid");
        QTest::addColumn<QString>("billRest");
        QTest::addColumn<QString>("debt");
        QTest::addColumn<QString>("refund");
        QTest::newRow("debt") << "1500"
                              << "719.35"
                              << "1230"
                              << "137.85"
                              << "857.20"
                              << "142.80";
        QTest::newRow("credit") << "2219.35"
                                << "0"
                                << "1442.85"
                                << "-75"
                                << "-75.00"
                                << "1075.00";
        QTest::newRow("more than the deposit") << "1000"
                                               << "1219.35"
                                               << "1230"
                                               << "137.85"
                                               << "1357.20"
                                               << "-357.20";
    }
    void checkOutTakesTheTenancysDebtFromTheRefund()
    {
        QFETCH(QString, checkInPaid);
        QFETCH(QString, checkInRest);
        QFETCH(QString, billPaid);
        QFETCH(QString, billRest);
        QFETCH(QString, debt);
        QFETCH(QString, refund);

        WALK(checkIn(kTenant, checkInPaid, checkInRest));
        QVERIFY(testsql::exec(QString::fromUtf8(kDecemberBill)));
        WALK(payBillInPart(billPaid, billRest));
        WALK(expectRoomOwes(debt.toDouble()));

        setToday(2027, 1, 10);
        WALK(checkOut(debt, refund));
        QCOMPARE(money("select yskye from tf where fw_id = 500"), exact(debt.toDouble()));
        QCOMPARE(money("select tfje from tf where fw_id = 500"), exact(refund.toDouble()));
        // the deposit of 1000, with no charges at check-out, is the refund plus the debt
        QCOMPARE(cents(scalar("select tfje from tf where fw_id = 500")) + cents(scalar("select yskye from tf")),
            cents(scalar("select yj from tf")));
        QCOMPARE(money("select yj from tf"), exact(1000));
        // settled: nothing owed on the tenancy, its bill or the room
        QCOMPARE(money("select yskye from client_into where fw_id = 500"), exact(0));
        QCOMPARE(money("select yskye from cb where id = 900"), exact(0));
        QCOMPARE(money("select yskye from baseinfo where id = 500"), exact(0));
        QCOMPARE(ledgerArrears(), QStringLiteral("0"));
        // the check-out line received the debt through the smaller refund; nothing of it is owed
        QCOMPARE(ledgerLines(),
            QStringList {s("A#201退房信息|") + platform::plainText(-refund.toDouble()) + QStringLiteral("|0")});

        // 王芳 moves in on 15 January and pays 1500 of 1708.01 (the rest of January's rent and the deposit)
        WALK(checkIn(kNextTenant, QStringLiteral("1500"), QStringLiteral("208.01"), QDate(2027, 1, 15),
            QStringLiteral("1708.01")));
        WALK(expectRoomOwes(208.01));
        QCOMPARE(ledgerArrears(), QStringLiteral("208.01"));
        QCOMPARE(monthlyOwed(), exact(208.01));
        QCOMPARE(money("select yskye from tf where fw_id = 500"), exact(debt.toDouble()));
    }

    // Money taken on the tenancy after the settlement was worked out (another workstation's instalment) is not
    // settled twice: "确定" says so, writes nothing and shows the debt and refund as they now stand; the next "确定"
    // settles those.
    void checkOutRefusesADebtThatMovedMeanwhile()
    {
        WALK(checkIn());
        QVERIFY(testsql::exec(QString::fromUtf8(kDecemberBill)));
        WALK(payBillInPart());
        setToday(2027, 1, 10);
        QPointer<QWidget> rooms;
        QPointer<QWidget> window;
        WALK(openCheckOut(rooms, window));
        QCOMPARE(exact(control<QLineEdit>(window, "edtyskye")->text().toDouble()), exact(857.2));

        // meanwhile the bill's 137.85 is collected elsewhere
        QVERIFY(testsql::exec(QStringLiteral("update cb set yskye = 0, ssje = 1367.85 where id = 900")));
        QVERIFY(testsql::exec(QStringLiteral("update baseinfo set yskye = 719.35 where id = 500")));
        press(window, "BitBtn1");
        QCOMPARE(messages().texts("box"), QStringList {s("该房的欠费余额已有变化,退还金额已重新计算,请核对后再确定!")});
        messages().clear();
        QVERIFY(window);
        QCOMPARE(scalar("select count(*) from tf").toInt(), 0);
        QCOMPARE(scalar("select istrue from client_into where fw_id = 500").toInt(), 1);
        QCOMPARE(exact(control<QLineEdit>(window, "edtyskye")->text().toDouble()), exact(719.35));
        QCOMPARE(exact(control<QLineEdit>(window, "edttfje")->text().toDouble()), exact(280.65));

        press(window, "BitBtn1");
        QTRY_VERIFY(!window);
        QCOMPARE(messages().texts("box"), QStringList());
        QCOMPARE(money("select yskye from tf where fw_id = 500"), exact(719.35));
        QCOMPARE(money("select tfje from tf where fw_id = 500"), exact(280.65));
        QCOMPARE(money("select yskye from baseinfo where id = 500"), exact(0));
        shut(rooms);
    }

    // A bill of an ended tenancy moves the room's balance only while the room stands empty after that tenancy:
    // "补收租费用" on it (late fee, then 70 collected) leaves a room let again, or one whose last tenancy was
    // another, as it was.
    void oldBillMovesTheRoomOnlyWhileItsTenancyWasTheLast_data()
    {
        QTest::addColumn<bool>("letAgain");
        QTest::addColumn<qint64>("billTenant");
        QTest::addColumn<bool>("moves");
        QTest::newRow("room let again") << true << kTenant << false;
        QTest::newRow("empty after that tenancy") << false << kTenant << true;
        QTest::newRow("empty after a later tenancy") << false << qint64(512) << false;
    }
    void oldBillMovesTheRoomOnlyWhileItsTenancyWasTheLast()
    {
        QFETCH(bool, letAgain);
        QFETCH(qint64, billTenant);
        QFETCH(bool, moves);

        // 赵强 (512) lived in A#201 until May, 陈静 from June to November; the room then stood empty or was let to
        // 王芳, paid in full
        QVERIFY(testsql::exec(QStringLiteral(
            "insert into client_into (id, fw_id, fw_code, glc, kh_id, zkhname, startdate, enddate, jfdate, jzlx, "
            "fwzj, yskye, istrue, tfdate) values "
            "(600, 500, 'A#201', '一区', 512, '赵强', '2026-01-01', '2026-12-31', 1, '月交租', 1219.35, 0, 0, "
            "'2026-05-31'), "
            "(601, 500, 'A#201', '一区', 510, '陈静', '2026-06-01', '2027-05-31', 1, '月交租', 1219.35, 0, 0, "
            "'2026-11-30')")));
        if (letAgain) {
            QVERIFY(testsql::exec(QStringLiteral(
                "insert into client_into (id, fw_id, fw_code, glc, kh_id, zkhname, startdate, enddate, jfdate, jzlx, "
                "fwzj, yskye, istrue) values (602, 500, 'A#201', '一区', 511, '王芳', '2026-12-01', '2027-11-30', 1, "
                "'月交租', 1219.35, 0, 1)")));
            QVERIFY(testsql::exec(QStringLiteral("update baseinfo set expand10 = 1 where id = 500")));
        }
        // the old bill owes 257 of 1257; an empty room still owes it for its last tenancy
        const QString readOn = billTenant == kTenant ? QStringLiteral("2026-10-20") : QStringLiteral("2026-04-20");
        QVERIFY(testsql::exec(
            QStringLiteral(
                "insert into cb (id, fw_id, fw_code, fwcode, glc, kh_id, lxr, thismonth, cbdatetime, jzlx, fwzj, zj, "
                "ysje, "
                "ssje, yskye, cldate, isover, istrue) values (901, 500, 'A#201', 'A201', '一区', ?, 'x', 202610, ?, "
                "'月交租', 1257, 1257, 1257, 1000, 257, '2026-12-22', 1, 0)"),
            {billTenant, readOn}));
        const double before = letAgain || !moves ? 0 : 257;
        QVERIFY(testsql::exec(QStringLiteral("update baseinfo set yskye = ? where id = 500"), {before}));

        // eight days after the payment: 257 × 8 × 0.3 % = 6.168, 6.17 on the bill
        setToday(2026, 12, 30);
        WALK(collectOnBill(901, QStringLiteral("70")));
        QCOMPARE(money("select yskye from cb where id = 901"), exact(193.17));
        QCOMPARE(money("select yskye from baseinfo where id = 500"), exact(moves ? 193.17 : before));
    }

    // "补收租费用" with a typed "欠费余额": the bill owes what was typed, and the room moves by what the bill's
    // outstanding amount moved, not by the amount collected.
    void typedRemainderMovesTheRoomByTheBillsChange()
    {
        WALK(checkIn(kTenant, QStringLiteral("2219.35"), QStringLiteral("0")));
        QVERIFY(testsql::exec(QString::fromUtf8(kDecemberBill)));
        WALK(payBillInPart(QStringLiteral("1110.85"), QStringLiteral("257")));
        WALK(expectRoomOwes(257));

        setToday(2026, 12, 30);
        WALK(collectOnBill(kBill, QStringLiteral("100"), QStringLiteral("0")));
        QCOMPARE(money("select ssje from cb where id = 900"), exact(1210.85));
        QCOMPARE(money("select yskye from cb where id = 900"), exact(0));
        WALK(expectRoomOwes(0));
        QCOMPARE(ledgerArrears(), QStringLiteral("0"));
    }

    // "抄表收费合并" → "收费": 返回 writes nothing; an overpayment leaves the bill owing less than nothing, which the
    // room's balance takes in, while the monthly fee report counts the bill as received in full and owing 0.
    void combinedWindowChargeMovesTheRoomOnlyWhenPaid()
    {
        WALK(checkIn());
        QVERIFY(testsql::exec(QString::fromUtf8(kDecemberBill)));
        setToday(2026, 12, 22);
        QPointer<QWidget> window = m_desk->runAction("act_cbsf");
        QVERIFY(window);
        press(window, "btnAll");
        WALK(clickRow(window, "cxGrid1", "id", kBill));
        TfrmSf_sub *dialog = &m_desk->payment();

        press(window, "btnCharge");
        QVERIFY(dialog->isVisible());
        type(dialog, "edtssje", QStringLiteral("1000"));
        press(dialog, "btnCancel");
        QTRY_VERIFY(!dialog->isVisible());
        QCOMPARE(scalar("select isover from cb where id = 900").toInt(), 0);
        WALK(expectRoomOwes(719.35));

        press(window, "btnCharge");
        QVERIFY(dialog->isVisible());
        type(dialog, "edtssje", QStringLiteral("1400"));
        QCOMPARE(control<QLineEdit>(dialog, "edtyskye")->text(), QStringLiteral("-32.15"));
        press(dialog, "btnOk");
        QTRY_VERIFY(!dialog->isVisible());
        QCOMPARE(messages().texts(), QStringList());
        QCOMPARE(money("select ssje from cb where id = 900"), exact(1400));
        QCOMPARE(money("select yskye from cb where id = 900"), exact(-32.15));
        WALK(expectRoomOwes(687.2));
        shut(window);

        // only the check-in still owes
        QCOMPARE(monthlyView("BitBtn1"),
            QStringList {s("202612|A#201|陈静|2438.7|118.5|30|2587.2|1719.35|118.5|30|0|1867.85|719.35|0|0|719.35")});
    }

    // "收支明细帐": every money column holds 9,999,999.99 in the grid's font, also after a refresh with large amounts.
    void ledgerMoneyColumnsHoldLargeAmounts()
    {
        setToday(2026, 12, 20);
        QVERIFY(testsql::exec(QStringLiteral(
            "insert into cb (id, fw_id, fw_code, glc, lxr, thismonth, cldate, oprman_sf, fwzj, ydfy, zj, ysje, ssje, "
            "yskye, znj, isover, istrue) values (901, 500, 'A#201', '一区', 'x', 202612, '2026-12-20', 'x', 1737000.5, "
            "15000.25, 1752000.75, 1752000.75, 1752000.75, 0, 63.5, 1, 1)")));
        QPointer<QWidget> ledger = m_desk->runAction("act_stat_mx");
        QVERIFY(ledger);
        auto *grid = control<platform::DataGrid>(ledger, "Grid1");
        QVERIFY(grid);
        QCOMPARE(grid->dataset()->RecordCount(), 1);
        QTableView *view = grid->view();
        const int needed = view->fontMetrics().horizontalAdvance(QStringLiteral("9,999,999.99"));
        int moneyColumns = 0;
        for (int c = 0; c < view->model()->columnCount(); ++c) {
            const QString caption = view->model()->headerData(c, Qt::Horizontal).toString();
            const QString field = grid->model()->shownColumns().at(c).field;
            if (grid->column(field)->kind != platform::GridColumn::Kind::Money)
                continue;
            ++moneyColumns;
            QVERIFY2(view->columnWidth(c) >= needed, qPrintable(caption));
            const QString shown = view->model()->index(0, c).data().toString();
            QVERIFY2(view->columnWidth(c) >= view->fontMetrics().horizontalAdvance(shown), qPrintable(caption));
            QVERIFY2(view->columnWidth(c) >= view->horizontalHeader()->fontMetrics().horizontalAdvance(caption),
                qPrintable(caption));
        }
        QVERIFY(moneyColumns > 0);
        shut(ledger);
    }
};

QTEST_MAIN(RoomBalanceTest)
#include "test_room_balance.moc"
