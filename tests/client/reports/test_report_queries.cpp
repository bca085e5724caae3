/*
 * Qt Test cases that run the report queries of the reports namespace against the small
 * kReportFixture database and compare their exact rows and totals. Each query is opened into a
 * platform::Dataset and read back through rowsOf as pipe-joined strings of the listed fields. Both
 * sides are sorted wherever the order inside a day or month is not what is being checked.
 * Data-driven cases pair a _data function with its test through QFETCH. Several queries build
 * their result in per-connection work tables such as dzday and stat_yb1, so later cases read those
 * tables directly to check what a failed refresh, a concurrent writer or a second connection
 * leaves behind.
 */
#include "ClientFixture.h"
#include "ReportFixture.h"
#include "SqlTestHelpers.h"

#include "client/core/Schema.h"
#include "client/reports/BrowserQueries.h"
#include "client/reports/LedgerQueries.h"
#include "client/reports/MonthlyFeeQueries.h"
#include "client/reports/StatisticsQueries.h"
#include "platform/base/Error.h"
#include "platform/data/Connection.h"
#include "platform/data/Dataset.h"
#include "platform/data/Transaction.h"

#include <QSqlQuery>
#include <QtTest>

#include <cmath>

using namespace reports;

namespace {

const QDate kMarch1(2026, 3, 1);
const QDate kMarch15(2026, 3, 15);
// Month ranges are yyyymm integers with the first and last months both included; kFebToMarch
// covers the fixture's two billed months.
const MonthRange kFebToMarch {202602, 202603};

} // namespace

// The report queries on one small fixture: exact rows and totals, and what a failed refresh leaves.
class ReportQueriesTest : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<ClientFixture> m_fx;

private Q_SLOTS:
    void init()
    {
        // Every test gets a new fixture database with the report rows inserted; unlike the window
        // tests, no app state is set.
        m_fx = std::make_unique<ClientFixture>();
        for (const char *sql : kReportFixture)
            QVERIFY(testsql::exec(QString::fromUtf8(sql)));
    }
    void cleanup() { m_fx.reset(); }

    void ledgerListsEveryMovementSigned()
    {
        platform::Dataset rows;
        // An empty name filter lists every line, and both dates are included in the range.
        OpenLedger(rows, kMarch1, kMarch15, QString());
        const QStringList fields {"thismonth", "czy", "glc", "sfr", "ysje", "ssje", "yj", "zj", "rsf", "lsf", "df",
            "mqf", "dsf", "qtf", "field1", "field2", "znj", "pcf", "wh", "wx", "zjtx", "cqgf", "gz"};
        // Sorting both sides makes the comparison ignore the order of lines within one day; the
        // day order is checked separately below.
        QCOMPARE(sorted(rowsOf(rows, fields)),
            sorted({
                "20260301|B#201收租|二区|李出纳|840|840|0|800|10|10|20|0|0|0|0|0|0|0|0|0|0|0|0",
                "20260302|A#101入住信息|一区|张会计|4560|4400|3000|1500|0|0|0|0|30|10|20|0|0|0|0|0|0|0|160",
                // advance rent is income here, at its exact amount
                "20260305|A#101租金预收|一区||800.5|800.5|0|0|0|0|0|0|0|0|0|0|0|0|0|800.5|0|0|0",
                "20260305|支出|||-260|-260|0|0|0|0|0|0|0|0|0|0|0|0|260|0|0|0|0",
                "20260305|支出|||-40|-40|0|0|0|0|0|0|0|0|0|0|0|0|40|0|0|0|0",
                "20260305|折旧及摊销|||-150|-150|0|0|0|0|0|0|0|0|0|0|0|0|0|0|150|0|0",
                // two bills paid the same day are one line; the empty fee parts count as 0
                "20260310|A#101收租|一区|张会计|3534.5|3534.5|0|3000|110|85|250|9.5|60|20|0|0|12.5|0|0|0|0|0|0",
                "20260312|停车费|||120|120|0|0|0|0|0|0|0|0|0|0|0|120|0|0|0|0|0",
                "20260312|B#201退房信息|二区||-772|-772|-1000|200|5|6|7|0|10|0|0|0|0|0|0|0|0|0|0",
                "20260314|A#102退押金|一区||-200|-200|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|200|0",
                // a NULL czje and NULL fees leave the rest of the check-in's amount due
                "20260315|A#102入住信息|一区|李出纳|3200|3200|2000|1200|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0",
            }));
        // 11473 is the ssje column summed with its signs: 840 + 4400 + 800.5 - 260 - 40 - 150 +
        // 3534.5 + 120 - 772 - 200 + 3200.
        QCOMPARE(totalOf(rows, QStringLiteral("ssje")), 11473.0);
        // ordered by day
        const QStringList days = rowsOf(rows, {"thismonth"});
        // The yyyymmdd strings sort the same way as the days they stand for, and is_sorted accepts
        // equal neighbours, so several lines may share a day.
        QVERIFY(std::is_sorted(days.begin(), days.end()));
    }

    void ledgerNameFilterIsPlainText_data()
    {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<int>("count");
        // The filter is matched as plain text within the line: A#10 catches the five lines of
        // A#101 and A#102, while %, _ and a quote are compared literally and match none of the
        // fixture's lines.
        QTest::newRow("empty: every line") << QString() << 11;
        QTest::newRow("room") << QStringLiteral("A#10") << 5;
        QTest::newRow("kind word") << QStringLiteral("支出") << 2;
        QTest::newRow("a percent sign is no wildcard") << QStringLiteral("%") << 0;
        QTest::newRow("an underscore is no wildcard") << QStringLiteral("A_101") << 0;
        QTest::newRow("a quote is text") << QStringLiteral("A#101'") << 0;
    }
    void ledgerNameFilterIsPlainText()
    {
        QFETCH(QString, filter);
        QFETCH(int, count);
        platform::Dataset rows;
        OpenLedger(rows, kMarch1, kMarch15, filter);
        QCOMPARE(rows.RecordCount(), count);
    }

    void ledgerOneDay()
    {
        // a check-in charged at 09:30 on the day belongs to that day
        platform::Dataset rows;
        // With the same day as both bounds, the check-in of that day is the only line, so the
        // upper bound covers the whole day and not just its midnight.
        OpenLedger(rows, kMarch15, kMarch15, QString());
        QCOMPARE(rowsOf(rows, {"czy", "ssje"}), QStringList {"A#102入住信息|3200"});
    }

    void dailyStatisticsSumsPerDay()
    {
        platform::Dataset rows;
        OpenDailyStatistics(rows, kMarch1, kMarch15);
        // There is one row per day with any movement, and hj adds znj to ssje. For example, 3534.5
        // + 12.5 = 3547 on the day of the two bill payments, and the 120 in pcf plus the -772
        // refund gives the -652 of the check-out day.
        QCOMPARE(rowsOf(rows, {"thismonth", "hj", "ssje", "yj", "zj", "wx", "wh", "zjtx", "pcf", "cqgf", "gz", "znj"}),
            QStringList({
                "20260301|840|840|0|800|0|0|0|0|0|0|0",
                "20260302|4560|4400|3000|1500|0|0|0|0|0|0|0",
                // advance rent is subtracted here, unlike the ledger
                "20260305|-1250.5|-1250.5|0|0|800.5|300|150|0|0|0|0",
                "20260310|3547|3534.5|0|3000|0|0|0|0|0|0|12.5",
                "20260312|-652|-652|-1000|200|0|0|0|120|0|0|0",
                // only paid wages count
                "20260314|-3200|-3200|0|0|0|0|0|0|200|3000|0",
                "20260315|3200|3200|2000|1200|0|0|0|0|0|0|0",
            }));
        // 6872 is the ssje column summed: 840 + 4400 - 1250.5 + 3534.5 - 652 - 3200 + 3200. The
        // -1250.5 row is 260 + 40 + 150 + 800.5, all paid out.
        QCOMPARE(totalOf(rows, QStringLiteral("ssje")), 6872.0);
    }

    void monthlyViews_data()
    {
        QTest::addColumn<int>("view");
        QTest::addColumn<QStringList>("expected");
        // the late fee of a paid bill is received with it
        const QString a101feb = "202602|A#101|13800001111|李明|1500|160|40|1700|1500|160|40|12.5|1712.5|0|0|0|0";
        const QString b201feb = "202602|B#201|13700003333|赵强|800|40|0|840|800|40|0|0|840|0|0|0|0";
        // check-in and bill of the month together: the check-in still owes 160 of its 1560 of rent and fees (its
        // deposits stay out); what was received paid the rent first, so the owed sits in its rent (100) and fees (60)
        const QString a101mar
            = "202603|A#101|13800001111|李明|3000|294.5|100|3394.5|2900|294.5|40|0|3234.5|100|0|60|160";
        // the unpaid bill's empty meter and fixed fee parts count as 0, its other parts count
        const QString a102mar = "202603|A#102|13900002222|王芳|2400|140|35|2575|1200|0|0|0|1200|1200|140|35|1375";
        // a check-out's received total is the sum of the charges it settled; its refund (772) is paid out
        const QString b201mar = "202603|B#201|13700003333|赵强|200|18|10|228|200|18|10|0|228|0|0|0|0";
        // Paid keeps the rows whose qf_hj is 0, Arrears keeps the rows still owing, and All keeps
        // both. A#101's second month owes 160, so it appears only in All and Arrears.
        QTest::newRow("all") << int(MonthlyView::All) << QStringList {a101feb, b201feb, a101mar, a102mar, b201mar};
        QTest::newRow("paid") << int(MonthlyView::Paid) << QStringList {a101feb, b201feb, b201mar};
        QTest::newRow("arrears, with room and phone") << int(MonthlyView::Arrears) << QStringList {a102mar, a101mar};
    }
    void monthlyViews()
    {
        QFETCH(int, view);
        QFETCH(QStringList, expected);
        platform::Dataset rows;
        OpenMonthlyFees(rows, kFebToMarch, MonthlyView(view));
        const QStringList fields {"thismonth", "fw_code", "lxdh", "khname", "ys_zj", "ys_sd", "ys_qt", "ys_hj", "ss_zj",
            "ss_sd", "ss_qt", "ss_znj", "ss_hj", "qf_zj", "qf_sd", "qf_qt", "qf_hj"};
        // Only the set of rows is compared, not their order.
        QCOMPARE(sorted(rowsOf(rows, fields)), sorted(expected));
    }

    // What a row still owes sits in its last columns: received pays the rent, then the meter fees, the other fees and
    // the late fee; a late fee still owed is owed under the other fees. Rent 1000, meters 100, other fees 50.
    void monthlyOwedIsSplitFromTheLastColumns_data()
    {
        QTest::addColumn<int>("paid");
        QTest::addColumn<QVariant>("outstanding");
        QTest::addColumn<double>("lateFee");
        QTest::addColumn<QString>("received"); // rent|meters|other|late fee|total
        QTest::addColumn<QString>("owed"); // rent|meters|other|total
        // Owing 30 fits inside the other fees of 50. Received keeps the full rent and meters plus
        // 50 - 30 = 20 of the other fees, 1120 in all.
        QTest::newRow("owed within the other fees") << 1 << QVariant(30) << 0.0 << "1000|100|20|0|1120"
                                                    << "0|0|30|30";
        // Owing 1100.5 leaves 1150 - 1100.5 = 49.5 received, all of it on the rent, so the rent
        // owed is 1000 - 49.5 = 950.5.
        QTest::newRow("owed reaching into the rent") << 1 << QVariant(1100.5) << 0.0 << "49.5|0|0|0|49.5"
                                                     << "950.5|100|50|1100.5";
        // With a late fee of 10 the charges come to 1160, and owing 4.25 leaves 1155.75 received.
        // The 4.25 comes off the late fee first, so 5.75 of it is received and the owed 4.25 sits
        // under the other fees.
        QTest::newRow("late fee owed first") << 1 << QVariant(4.25) << 10.0 << "1000|100|50|5.75|1155.75"
                                             << "0|0|4.25|4.25";
        // Owing 70 of 1160 leaves 1090 received, which covers the rent and 90 of the meters. What
        // is owed is 10 of the meters, plus the 50 other fees and the 10 late fee together under
        // other, which is 60.
        QTest::newRow("late fee, other and meter fees owed") << 1 << QVariant(70) << 10.0 << "1000|90|0|0|1090"
                                                             << "0|10|60|70";
        // A paid bill with a NULL outstanding amount owes nothing and has received all 1160.
        QTest::newRow("paid in full") << 1 << QVariant() << 10.0 << "1000|100|50|10|1160"
                                      << "0|0|0|0";
        // A negative outstanding amount counts as nothing owed, and received stops at the 1150
        // charged.
        QTest::newRow("overpaid owes nothing") << 1 << QVariant(-20) << 0.0 << "1000|100|50|0|1150"
                                               << "0|0|0|0";
        // An unpaid bill with a NULL outstanding amount owes all 1160, with the late fee again
        // under the other fees.
        QTest::newRow("unpaid owes everything") << 0 << QVariant() << 10.0 << "0|0|0|0|0"
                                                << "1000|100|60|1160";
    }
    void monthlyOwedIsSplitFromTheLastColumns()
    {
        QFETCH(int, paid);
        QFETCH(QVariant, outstanding);
        QFETCH(double, lateFee);
        QFETCH(QString, received);
        QFETCH(QString, owed);
        // The three placeholders bind in order to znj, yskye and isover. fwzj is the rent, lsfy
        // and ydfy make the meters' 100, and dsf and field6 make the other fees' 50.
        QVERIFY(testsql::exec(
            QStringLiteral("insert into cb (id, fw_id, fw_code, lxr, lxdh, thismonth, fwzj, lsfy, ydfy, dsf, field6, "
                           "znj, yskye, isover) values (60, 21, 'C#301', '周平', '13500005555', 202605, 1000, 40, 60, "
                           "20, 30, ?, ?, ?)"),
            {lateFee, outstanding, paid}));
        platform::Dataset rows;
        OpenMonthlyFees(rows, {202605, 202605}, MonthlyView::All);
        // The charged columns are 1150 in every case, because the late fee is not part of ys_hj.
        QCOMPARE(rowsOf(rows, {"ys_zj", "ys_sd", "ys_qt", "ys_hj"}), QStringList {"1000|100|50|1150"});
        QCOMPARE(rowsOf(rows, {"ss_zj", "ss_sd", "ss_qt", "ss_znj", "ss_hj"}), QStringList {received});
        QCOMPARE(rowsOf(rows, {"qf_zj", "qf_sd", "qf_qt", "qf_hj"}), QStringList {owed});
    }

    // A check-in owes its balance up to its rent and fees; a balance beyond them is deposit and stays out.
    void monthlyCheckInOwesAtMostItsCharges()
    {
        // The check-in owes the smaller of yskye 2550 and yjfy 1000 + rzds 50, which is 1050; the
        // 2000 of sbyj stays out of what is owed.
        QVERIFY(testsql::exec(QStringLiteral(
            "insert into client_into (id, fw_id, fw_code, kh_id, zkhname, kdrq, sbyj, yjfy, rzds, ysje, hj, yskye, "
            "istrue) values (45, 21, 'C#301', 31, '周平', '2026-05-03', 2000, 1000, 50, 3050, 500, 2550, 1)")));
        platform::Dataset rows;
        OpenMonthlyFees(rows, {202605, 202605}, MonthlyView::Arrears);
        QCOMPARE(rowsOf(rows, {"khname", "ys_hj", "ss_zj", "ss_qt", "ss_hj", "qf_zj", "qf_qt", "qf_hj"}),
            QStringList {"周平|1050|0|0|0|1000|50|1050"});
    }

    void monthlyArrearsOfTwoRoomsAreTwoLines()
    {
        // A second unpaid bill for the same contact in another room must show as its own line, not
        // be merged with the A#102 arrears.
        QVERIFY(testsql::exec(
            QStringLiteral("insert into cb (id, fw_id, fw_code, lxr, lxdh, thismonth, fwzj, isover) values "
                           "(54, 23, 'B#201', '王芳', '13900002222', 202603, 500, 0)")));
        platform::Dataset rows;
        OpenMonthlyFees(rows, {202603, 202603}, MonthlyView::Arrears);
        QCOMPARE(sorted(rowsOf(rows, {"khname", "thismonth", "qf_zj", "qf_hj", "fw_code", "lxdh"})),
            sorted({"王芳|202603|1200|1375|A#102|13900002222", "王芳|202603|500|500|B#201|13900002222",
                "李明|202603|100|160|A#101|13800001111"}));
        // there a check-out's received total is the sum of its charges, not the refund
        QCOMPARE(testsql::scalar(QStringLiteral("select ss_hj from stat_yb1 where khname = '赵强'")).toDouble(), 228.0);
    }

    void monthlyPrintStatementReadsWhatTheLastViewLeft()
    {
        platform::Dataset rows;
        // MonthlyStatementSql reads the work table this call just filled, so the statement shows
        // only the Paid rows of the one month; it has to come after an OpenMonthlyFees.
        OpenMonthlyFees(rows, {202602, 202602}, MonthlyView::Paid);
        platform::Dataset statement;
        statement.SetSql(MonthlyStatementSql());
        statement.Open();
        QCOMPARE(sorted(rowsOf(statement, {"fw_code", "ys_hj"})), QStringList({"A#101|1700", "B#201|840"}));
    }

    void meterReadingsListEachBillOnceWithItsOwnPaymentType_data()
    {
        QTest::addColumn<QString>("room");
        QTest::addColumn<QString>("internal");
        QTest::addColumn<QStringList>("expected");
        // Each bill id appears once with its own lx value, and the unfiltered case also keeps
        // bills whose internal code is NULL.
        QTest::newRow("no filter, also NULL internal codes")
            << QString() << QString() << QStringList {"50|月交租", "51|季交租", "52|月交租", "53|年交租"};
        QTest::newRow("room") << QStringLiteral("A#10") << QString()
                              << QStringList {"50|月交租", "51|季交租", "52|月交租"};
        QTest::newRow("internal code") << QString() << QStringLiteral("N1") << QStringList {"50|月交租", "52|月交租"};
        // The lower-case b# still finds B#201, so the room filter ignores case, and both filters
        // must hold together.
        QTest::newRow("both") << QStringLiteral("b#") << QStringLiteral("20") << QStringList {"53|年交租"};
        // A quote is taken as text and matches no room.
        QTest::newRow("a quote matches nothing") << QStringLiteral("'") << QString() << QStringList();
    }
    void meterReadingsListEachBillOnceWithItsOwnPaymentType()
    {
        QFETCH(QString, room);
        QFETCH(QString, internal);
        QFETCH(QStringList, expected);
        platform::Dataset rows;
        OpenMeterReadings(rows, kFebToMarch, room, internal);
        QCOMPARE(sorted(rowsOf(rows, {"id", "lx"})), expected);
    }

    void browsers()
    {
        platform::Dataset rows;
        // paid bills by bill month, not by payment date
        OpenPayments(rows, {202603, 202603}, QString(), QString());
        QCOMPARE(rowsOf(rows, {"id"}), QStringList {"50"});
        OpenPayments(rows, kFebToMarch, QString(), QString());
        QCOMPARE(sorted(rowsOf(rows, {"id"})), QStringList({"50", "52", "53"}));

        // the same paid bills per payment day
        OpenDailyReceipts(rows, kMarch1, kMarch15);
        // Each of the two payment days has one row; the 3534.5 row sums the two bills paid that
        // day and keeps znj 12.5 apart from ssje.
        QCOMPARE(rowsOf(rows, {"thismonth", "ssje", "ysje", "fwzj", "rsfy", "znj", "field2"}),
            QStringList({"20260301|840|840|800|10|0|0", "20260310|3534.5|3534.5|3000|110|12.5|0"}));

        OpenCheckOuts(rows, QDate(2026, 3, 12), QDate(2026, 3, 12));
        QCOMPARE(rowsOf(rows, {"id"}), QStringList {"60"});
        // A start after the end is no error; it just yields no rows.
        OpenCheckOuts(rows, QDate(2026, 3, 13), QDate(2026, 3, 12));
        QCOMPARE(rows.RecordCount(), 0);

        // check-ins, newest first
        OpenCheckIns(rows, kMarch1, kMarch15, QString(), QString());
        QCOMPARE(rowsOf(rows, {"id"}), QStringList({"41", "40"}));
        // The earlier start brings in check-ins 42 and 43, which also match A#101 and n10.
        OpenCheckIns(rows, QDate(2024, 1, 1), kMarch15, QStringLiteral("A#101"), QStringLiteral("n10"));
        QCOMPARE(rowsOf(rows, {"id"}), QStringList({"40", "42", "43"}));
    }

    // Amounts of cents whose sums are no exact binary numbers (0.1 + 0.2): two paid and two unpaid bills of one room
    // and month paid on one day, and two expenses and two incomes of one kind on one day. Every amount a report holds
    // is to the cent, as shown, exported and printed.
    void reportAmountsAreToTheCent_data()
    {
        QTest::addColumn<int>("report");
        QTest::newRow("收支明细帐") << 0;
        QTest::newRow("每天经营情况") << 1;
        QTest::newRow("月收费报表") << 2;
        QTest::newRow("月收费报表, 欠费") << 3;
        QTest::newRow("日收费报表") << 4;
        QTest::newRow("总水表合计") << 5;
    }
    void reportAmountsAreToTheCent()
    {
        QFETCH(int, report);
        // Bills 80 and 81 are paid on the same day and 82 and 83 are unpaid, so sums such as 0.1 +
        // 0.2 arise in both received and owed amounts. The baseinfo rows add two expenses and two
        // incomes of one kind on that day.
        QVERIFY(testsql::exec(QStringLiteral(
            "insert into cb (id, fw_id, fw_code, glc, lxr, thismonth, fwzj, rsfy, ysje, ssje, isover, cldate, "
            "oprman_sf, zsb) values (80, 23, 'B#201', '二区', '赵强', 202603, 0.1, 0.1, 0.2, 0.2, 1, '2026-03-11', "
            "'李出纳', '总水表'), (81, 23, 'B#201', '二区', '赵强', 202603, 0.2, 0.2, 0.4, 0.4, 1, '2026-03-11', "
            "'李出纳', '总水表'), (82, 23, 'B#201', '二区', '赵强', 202603, 0.1, 0.1, 0.2, NULL, 0, NULL, NULL, "
            "'总水表'), (83, 23, 'B#201', '二区', '赵强', 202603, 0.2, 0.2, 0.4, NULL, 0, NULL, NULL, '总水表')")));
        QVERIFY(testsql::exec(QStringLiteral(
            "insert into baseinfo (id, flag, code, name, expand12, expand9) values "
            "(90, 23, '办公费', '笔', 0.1, '2026-03-11'), (91, 23, '办公费', '本', 0.2, '2026-03-11'), "
            "(92, 8, '停车', '停车费', 0.1, '2026-03-11'), (93, 8, '停车', '停车费', 0.2, '2026-03-11')")));
        platform::Dataset rows;
        // The case numbers follow the rows of the _data function in order.
        switch (report) {
        case 0:
            OpenLedger(rows, kMarch1, kMarch15, QString());
            break;
        case 1:
            OpenDailyStatistics(rows, kMarch1, kMarch15);
            break;
        case 2:
            OpenMonthlyFees(rows, {202603, 202603}, MonthlyView::All);
            break;
        case 3:
            OpenMonthlyFees(rows, {202603, 202603}, MonthlyView::Arrears);
            break;
        case 4:
            OpenDailyReceipts(rows, kMarch1, kMarch15);
            break;
        case 5:
            OpenMeterTotals(rows, {202603, 202603}, MasterMeter::Water, {true, true, true, true});
            break;
        }
        // At least one row is required, so the check below cannot pass on an empty result.
        QVERIFY(rows.RecordCount() > 0);
        for (int r = 0; r < rows.RecordCount(); ++r)
            for (int c = 0; c < rows.FieldCount(); ++c) {
                const QVariant value = rows.Value(r, c);
                // Only double cells are checked; amounts that come back as text or integers are
                // skipped.
                if (value.typeId() != QMetaType::Double)
                    continue;
                const double amount = value.toDouble();
                // A sum left as 0.30000000000000004 differs from its value rounded to cents and
                // fails the test. The message prints 17 significant digits so the stray part is
                // visible.
                if (std::round(amount * 100) / 100 != amount)
                    QFAIL(qPrintable(QStringLiteral("row %1, %2: %3")
                                         .arg(r)
                                         .arg(rows.FieldNames().at(c))
                                         .arg(QString::number(amount, 'g', 17))));
            }
    }

    void badAdvanceRentAmountFailsTheRefreshAndKeepsTheScratchRows()
    {
        platform::Dataset rows;
        // The first refresh fills dzday with the 11 ledger lines.
        OpenLedger(rows, kMarch1, kMarch15, QString());
        // expand1 holds the advance rent amount as text, and text that is not a number makes the
        // next refresh throw AppError naming the room and the text.
        QVERIFY(testsql::exec(QStringLiteral("update baseinfo set expand1 = '八百' where id = 70")));
        platform::Dataset again;
        try {
            OpenLedger(again, kMarch1, kMarch15, QString());
            QFAIL("no error");
        } catch (const platform::AppError &e) {
            QCOMPARE(e.message(), QStringLiteral("租金预收金额不是数值：A#101 八百"));
        }
        // dzday still holds the 11 rows of the earlier refresh, because the failed refresh did not
        // empty it.
        QCOMPARE(testsql::scalar(QStringLiteral("select count(*) from dzday")).toInt(), 11);
    }

    // an advance amount is kept as text: read as a number it keeps every cent, on either engine
    void advanceRentKeepsEveryCent()
    {
        // The amount is stored as the text 123456.78 and must come back with every cent in each of
        // the three reports.
        QVERIFY(
            testsql::exec(QStringLiteral("insert into baseinfo (id, flag, code, name, expand1, expand9, expand30) "
                                         "values (78, 6, 'A#102', '年租预收', '123456.78', '2026-03-20', '一区')")));
        const QDate day(2026, 3, 20);
        platform::Dataset rows;
        OpenLedger(rows, day, day, QString());
        // In the ledger the advance counts as income, both in ssje and in wx, while the daily
        // statistics below subtract the same amount.
        QCOMPARE(rowsOf(rows, {"czy", "ssje", "wx"}), QStringList {"A#102租金预收|123456.78|123456.78"});
        OpenDailyStatistics(rows, day, day);
        QCOMPARE(rowsOf(rows, {"thismonth", "hj"}), QStringList {"20260320|-123456.78"});
        OpenOtherFees(rows, {202603, 202603});
        QVERIFY(rowsOf(rows, {"title", "zjys"}).contains(QStringLiteral("年租预收|123456.78")));
    }

    void failedStatementRollsTheRefreshBack()
    {
        platform::Dataset rows;
        // This refresh leaves two months in stat_yb1.
        OpenMonthlyFees(rows, kFebToMarch, MonthlyView::All);
        QVERIFY(testsql::exec(QStringLiteral("drop table tf")));
        platform::Dataset again;
        try {
            // This one-month refresh fails with SqlError because tf is gone.
            OpenMonthlyFees(again, {202603, 202603}, MonthlyView::All);
            QFAIL("no error");
        } catch (const platform::SqlError &e) {
            QVERIFY2(e.message().contains(missingTableText(QStringLiteral("tf"))), qPrintable(e.message()));
        }
        // the emptying and the first statement were rolled back with the failing one
        QCOMPARE(testsql::scalar(QStringLiteral("select count(distinct thismonth) from stat_yb1")).toInt(), 2);
    }

    // Another workstation saves a payment and holds its transaction open: each report still runs at once, reads
    // only what was committed, and leaves the writer free to commit.
    void reportsReadTheirSnapshotWhileAnotherWorkstationWrites()
    {
        const QString second = QStringLiteral("paying workstation");
        // Runs three reports and collects their rows as strings; the monthly and ledger rows are
        // sorted so that only their content is compared.
        const auto refreshAll = [] {
            QStringList out;
            platform::Dataset rows;
            OpenMonthlyFees(rows, kFebToMarch, MonthlyView::All);
            out << sorted(rowsOf(rows, {"fw_code", "thismonth", "ss_hj"}));
            OpenLedger(rows, kMarch1, kMarch15, QString());
            out << sorted(rowsOf(rows, {"thismonth", "czy", "ssje"}));
            OpenFeeStatistics(rows, 202603);
            out << rowsOf(rows, {"fw_code", "ssje"});
            return out;
        };
        const QStringList before = refreshAll();
        // lock_timeout makes a statement give up after 3000 ms of waiting for a lock, which turns
        // a blocked report into an error.
        if (testserver::wanted()) // a report that waited on the writer's locks fails here in place of hanging
            QVERIFY(testsql::exec(QStringLiteral("set lock_timeout = 3000")));
        {
            // The inner scope ends the query, the transaction and this connection handle before
            // closeDatabase removes the connection.
            QSqlDatabase payer = openSecondWorkstation(m_fx->dbPath(), second);
            platform::Transaction payment(payer);
            QSqlQuery pay(payer);
            // Marks bill 51 as paid with 1375 received, left uncommitted while the reports run.
            QVERIFY(pay.exec(QStringLiteral("update cb set isover = 1, ssje = 1375, cldate = '2026-03-11' "
                                            "where id = 51")));
            // A report that throws instead of reading past the writer fails the test with its own
            // message rather than escaping as an exception.
            try {
                QCOMPARE(refreshAll(), before);
            } catch (const platform::AppError &e) {
                QFAIL(qPrintable(e.message()));
            }
            payment.commit();
        }
        platform::data::closeDatabase(second);
        // After the commit the reports see the payment, so their rows differ from before.
        QVERIFY(refreshAll() != before);
    }

    void twoConnectionsSeeOnlyTheirOwnRows()
    {
        const QString second = QStringLiteral("second workstation");
        // The second connection needs its own work tables before any report can run on it.
        core::CreateWorkTables(openSecondWorkstation(m_fx->dbPath(), second));
        {
            platform::Dataset mine;
            platform::Dataset theirs;
            // theirs runs on the second connection, while mine uses the default one.
            theirs.SetConnectionName(second);
            OpenLedger(mine, kMarch1, kMarch15, QString());
            OpenLedger(theirs, QDate(2026, 3, 12), QDate(2026, 3, 12), QString());
            QCOMPARE(mine.RecordCount(), 11);
            QCOMPARE(theirs.RecordCount(), 2);
            // dzday has 11 rows as seen from the default connection and 2 as seen from the second,
            // so each connection sees only the lines of its own ledger.
            QCOMPARE(testsql::scalar(QStringLiteral("select count(*) from dzday")).toInt(), 11);
            QCOMPARE(testsql::scalar(QStringLiteral("select count(*) from dzday"), {}, second).toInt(), 2);

            OpenMonthlyFees(theirs, {202602, 202602}, MonthlyView::All);
            OpenMonthlyFees(mine, kFebToMarch, MonthlyView::All);
            QCOMPARE(theirs.RecordCount(), 2);
            QCOMPARE(mine.RecordCount(), 5);
            // The second connection's stat_yb1 keeps the 2 rows of its one month even after mine
            // refreshed two months into its own table.
            QCOMPARE(testsql::scalar(QStringLiteral("select count(*) from stat_yb1"), {}, second).toInt(), 2);
        }
        // The datasets of the inner scope are destroyed before the second connection is closed.
        platform::data::closeDatabase(second);
    }
};

QTEST_MAIN(ReportQueriesTest)
#include "test_report_queries.moc"
