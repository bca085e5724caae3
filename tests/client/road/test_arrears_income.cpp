#include "ClientFixture.h"
#include "OperatorDesk.h"
#include "ReportFixture.h"
#include "SqlTestHelpers.h"

#include "client/billing/uSf_sub.h"
#include "client/core/AppState.h"
#include "client/core/DataModule.h"
#include "client/reports/AnalysisQueries.h"
#include "client/reports/BrowserQueries.h"
#include "client/reports/LedgerQueries.h"
#include "client/reports/MonthlyFeeQueries.h"
#include "platform/data/Dataset.h"
#include "platform/grid/DataGrid.h"

#include <QLineEdit>
#include <QPointer>
#include <QtTest>

// A bill paid in part with a late fee, its arrears late fee and two instalments, followed through the windows an
// operator uses and then through the ledger, the daily statistics, the daily receipts, the received-rent chart and the
// monthly fee report.
using namespace desk;

namespace {

using testsql::cents;

constexpr qint64 kBill = 900;

// Room JQ#101 let to 李明; its March bill: rent 1200, electricity 230, cold water 120 (1550), read on 5 March.
const char *const kPremises[] = {
    "insert into baseinfo (id, flag, code, expand7, dxze, expand30, expand18, expand5, expand10, yskye) values "
    "(200, 4, 'JQ#101', 'JQ', 'JQ101', '一区', '房屋出租', '1200', 1, 0)",
    "insert into baseinfo (id, flag, code, name, expand4, expand8, istrue) values (210, 2, '210', '李明', "
    "'13800001111', 200, 1)",
    "insert into client_into (id, fw_id, fw_code, fwcode, glc, kh_id, zkhname, startdate, enddate, jfdate, jzlx, "
    "fwzj, istrue) values (220, 200, 'JQ#101', 'JQ101', '一区', 210, '李明', '2026-01-05', '2027-01-05', 5, '月交租', "
    "1200, 1)",
    "insert into cb (id, fw_id, fw_code, fwcode, glc, kh_id, lxr, lxdh, thismonth, cb_year, cb_month, cbdatetime, "
    "jzlx, zjyxq, fwzj, ydfy, lsfy, zj, ysje, ssje, yskye, isover, istrue, iscb) values (900, 200, 'JQ#101', 'JQ101', "
    "'一区', 210, '李明', '13800001111', 202603, '2026', '03', '2026-03-05', '月交租', '2026-04-05', 1200, 230, 120, "
    "1550, 1550, 1550, 0, 0, 1, 1)",
};

QString billMoney(const char *column)
{
    return exact(testsql::scalar(QStringLiteral("select %1 from cb where id = ?").arg(QLatin1String(column)), {kBill})
                     .toDouble());
}

qint64 centsOf(platform::Dataset &rows, const char *field)
{
    return cents(totalOf(rows, QString::fromLatin1(field)));
}

} // namespace

class ArrearsIncomeTest : public QObject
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

    // "租户交钱": the late fee computed, then 1175 of the 1565.50 due received.
    void payInPart()
    {
        QPointer<QWidget> payments = m_desk->runAction("act_sf");
        QVERIFY(payments);
        clickRow(payments, "cxGrid3", "id", kBill);
        press(payments, "btnLateFee");
        QCOMPARE(messages().texts(), QStringList {s("计算滞纳金处理完毕！")});
        messages().clear();
        // ten days: rent 5 days past its free days at 0.2 %, the other fees 5 days at 0.2 %
        QCOMPARE(billMoney("znj"), exact(15.5));
        QCOMPARE(billMoney("ysje"), exact(1565.5));

        press(payments, "btnEdit");
        press(payments, "btnPay");
        TfrmSf_sub *dialog = &m_desk->payment();
        QVERIFY(dialog->isVisible());
        type(dialog, "edtssje", QStringLiteral("1175"));
        press(dialog, "btnOk");
        QTRY_VERIFY(!dialog->isVisible());
        QCOMPARE(messages().texts(), QStringList());
        QCOMPARE(scalar("select isover from cb where id = ?", {kBill}).toInt(), 1);
        QCOMPARE(billMoney("ssje"), exact(1175));
        QCOMPARE(billMoney("yskye"), exact(390.5));
        QCOMPARE(billMoney("znj"), exact(15.5)); // kept beside the amount due that holds it
        shut(payments);
    }

    // "补收租费用": "算滞纳金" pressed as given, then the amount collected typed (empty: the whole remainder).
    void collect(int pressesOfLateFee, const QString &collected)
    {
        QPointer<QWidget> arrears = m_desk->runAction("act_szyskjs");
        QVERIFY(arrears);
        clickRow(arrears, "cxGrid3", "id", kBill);
        for (int i = 0; i < pressesOfLateFee; ++i) {
            press(arrears, "btnZnj");
            QCOMPARE(messages().texts(), QStringList {s("计算滞纳金处理完毕！")});
            messages().clear();
        }
        press(arrears, "btnAdd");
        if (!collected.isEmpty())
            type(arrears, "edtexpand12", collected);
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
        appState().RoundMoney = false;
        appState().RentLateRate = QStringLiteral("0.002");
        appState().RentGraceDays = QStringLiteral("5");
        appState().OtherLateRate = QStringLiteral("0.002");
        appState().OtherGraceDays = QStringLiteral("5");
        for (const char *sql : kPremises)
            QVERIFY(testsql::exec(QString::fromUtf8(sql)));
        m_desk = std::make_unique<OperatorDesk>(*m_fx);
    }
    void cleanup()
    {
        m_desk.reset();
        m_fx.reset();
        resetAppState();
    }

    void lateFeesAndInstalmentsReachTheReportsOnTheirDays()
    {
        setToday(2026, 3, 15);
        payInPart();
        if (QTest::currentTestFailed())
            return;

        // ten days after the payment: 390.50 × 10 × 0.2 % = 7.81; pressed again the same day, nothing more
        setToday(2026, 3, 25);
        collect(2, QStringLiteral("200"));
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(scalar("select qfday from cb where id = ?", {kBill}).toInt(), 10);
        QCOMPARE(billMoney("znj"), exact(23.31));
        QCOMPARE(billMoney("yskye"), exact(198.31));
        QCOMPARE(billMoney("ssje"), exact(1375));

        // eight more days on what is left: 198.31 × 8 × 0.2 % = 3.17296, 3.17; the rest collected
        setToday(2026, 4, 2);
        collect(1, QString());
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(scalar("select qfday from cb where id = ?", {kBill}).toInt(), 18);
        QCOMPARE(billMoney("znj"), exact(26.48));
        QCOMPARE(billMoney("yskye"), exact(0));
        QCOMPARE(billMoney("ssje"), exact(1576.48));
        QCOMPARE(exact(scalar("select expand12 from baseinfo where flag = 117 and expand9 = '2026-04-02'").toDouble()),
            exact(201.48));

        // the ledger: each amount on the day it came in, each arrears late fee on the day it was charged; the fees
        // and late fees add up to what was received
        platform::Dataset ledger;
        reports::OpenLedger(ledger, QDate(2026, 3, 1), QDate(2026, 4, 30), QString());
        // every line names the operator who took the money
        QCOMPARE(sorted(rowsOf(ledger, {"thismonth", "czy", "glc", "sfr", "ssje", "zj", "df", "lsf", "znj"})),
            sorted({
                s("20260315|JQ#101收租|一区|张会计|1175|1200|230|120|15.5"),
                s("20260325|JQ#101补收租费用|一区|张会计|200|0|0|0|0"),
                s("20260325|JQ#101滞纳金|一区|张会计|0|0|0|0|7.81"),
                s("20260402|JQ#101补收租费用|一区|张会计|201.48|0|0|0|0"),
                s("20260402|JQ#101滞纳金|一区|张会计|0|0|0|0|3.17"),
            }));
        const qint64 parts = centsOf(ledger, "zj") + centsOf(ledger, "df") + centsOf(ledger, "lsf");
        QCOMPARE(parts + centsOf(ledger, "znj"), cents(1576.48));
        QCOMPARE(centsOf(ledger, "ssje"), cents(1576.48));

        platform::Dataset april;
        reports::OpenLedger(april, QDate(2026, 4, 1), QDate(2026, 4, 30), QString());
        QCOMPARE(sorted(rowsOf(april, {"thismonth", "czy", "ssje", "znj"})),
            sorted({s("20260402|JQ#101补收租费用|201.48|0"), s("20260402|JQ#101滞纳金|0|3.17")}));

        // the daily statistics count each day's money; their totals agree
        platform::Dataset daily;
        reports::OpenDailyStatistics(daily, QDate(2026, 3, 1), QDate(2026, 4, 30));
        QCOMPARE(rowsOf(daily, {"thismonth", "ssje", "hj", "znj"}),
            QStringList({"20260315|1175|1565.5|15.5", "20260325|200|7.81|7.81", "20260402|201.48|3.17|3.17"}));
        QCOMPARE(centsOf(daily, "hj"), centsOf(daily, "ssje"));

        // the daily receipts and the received-rent chart: the same days and amounts as the ledger, to the cent; each
        // late fee on the day it was charged, the bill's own on its payment day
        platform::Dataset receipts;
        reports::OpenDailyReceipts(receipts, QDate(2026, 3, 1), QDate(2026, 4, 30));
        QCOMPARE(rowsOf(receipts, {"thismonth", "ssje", "ysje", "fwzj", "ydfy", "znj"}),
            QStringList(
                {"20260315|1175|1565.5|1200|230|15.5", "20260325|200|0|0|0|7.81", "20260402|201.48|0|0|0|3.17"}));
        QCOMPARE(centsOf(receipts, "ssje"), centsOf(ledger, "ssje"));
        QCOMPARE(centsOf(receipts, "znj"), centsOf(ledger, "znj"));

        platform::Dataset chart, lines;
        reports::OpenDailyRent(chart, lines, QDate(2026, 3, 1), QDate(2026, 4, 30));
        QCOMPARE(rowsOf(chart, {"rq", "hj"}), QStringList({"20260315|1175", "20260325|200", "20260402|201.48"}));
        QCOMPARE(rowsOf(lines, {"id", "fw_code", "thismonth", "cldate", "ssje", "ysje", "yskye"}),
            QStringList({s("900|JQ#101|202603|2026-03-15|1175|1565.5|0"), s("900|JQ#101|202603|2026-03-25|200||"),
                s("900|JQ#101|202603|2026-04-02|201.48||")}));
        QCOMPARE(centsOf(chart, "hj"), centsOf(ledger, "ssje"));
        QCOMPARE(centsOf(lines, "ssje"), centsOf(ledger, "ssje"));

        // April alone: only what was collected in April
        reports::OpenDailyRent(chart, lines, QDate(2026, 4, 1), QDate(2026, 4, 30));
        QCOMPARE(rowsOf(chart, {"rq", "hj"}), QStringList {"20260402|201.48"});

        // "日收费报表" opens on this month up to today
        QPointer<QWidget> receiptsWindow = m_desk->runAction("act_qry_day");
        QVERIFY(receiptsWindow);
        auto *receiptsGrid = control<platform::DataGrid>(receiptsWindow, "cxGrid1");
        QVERIFY(receiptsGrid);
        QCOMPARE(rowsOf(*receiptsGrid->dataset(), {"thismonth", "ssje", "ysje", "znj"}),
            QStringList {"20260402|201.48|0|3.17"});
        QCOMPARE(receiptsGrid->footerText(QStringLiteral("ssje")), QStringLiteral("201.48"));
        QCOMPARE(receiptsGrid->footerText(QStringLiteral("znj")), QStringLiteral("3.17"));
        QCOMPARE(messages().texts(), QStringList());
        shut(receiptsWindow);

        // the monthly report counts the late fees in what its month received, as the ledger does
        platform::Dataset monthly;
        reports::OpenMonthlyFees(monthly, {202603, 202603}, reports::MonthlyView::All);
        QCOMPARE(rowsOf(monthly, {"fw_code", "ss_zj", "ss_sd", "ss_qt", "ss_znj", "ss_hj", "qf_hj"}),
            QStringList {s("JQ#101|1200|350|0|26.48|1576.48|0")});

        // and shows them in a column of their own: "月收费报表" for March
        QPointer<QWidget> report = m_desk->runAction("act_yb");
        QVERIFY(report);
        typeSpin(report, "RzSpinEdit2", 3);
        typeSpin(report, "RzSpinEdit3", 3);
        press(report, "BitBtn22");
        auto *grid = control<platform::DataGrid>(report, "Grid1");
        QVERIFY(grid);
        QCOMPARE(grid->column(QStringLiteral("ss_znj"))->caption, s("本月实收滞纳金"));
        QCOMPARE(grid->footerText(QStringLiteral("ss_znj")), QStringLiteral("26.48"));
        QCOMPARE(grid->footerText(QStringLiteral("ss_hj")), QStringLiteral("1576.48"));
        QCOMPARE(messages().texts(), QStringList());
        shut(report);
    }
};

QTEST_MAIN(ArrearsIncomeTest)
#include "test_arrears_income.moc"
