/*
 * Checks the analysis window's report queries against the shared report fixture, which init loads
 * into a fresh ClientFixture before every test and cleanup throws away. A test may first add or
 * change rows through execAll. It then opens one query into platform::Dataset objects, flattens
 * them with rowsOf into "a|b|c" lines and compares those with the expected text. Row order is
 * therefore part of every check unless the lines are passed through sorted first. Vacancy lines
 * are read day by day through markedDays, and progress callbacks are checked by the last step they
 * report.
 */
#include "ClientFixture.h"
#include "ReportFixture.h"
#include "SqlTestHelpers.h"

#include "client/reports/AnalysisQueries.h"
#include "client/reports/StatisticsQueries.h"
#include "client/reports/VacancyQueries.h"
#include "platform/base/Error.h"
#include "platform/data/Dataset.h"

#include <QtTest>

using namespace reports;

namespace {

// Bounds of the date windows used by dailyCharts and listsAndPies.
const QDate kMarch1(2026, 3, 1);
const QDate kMarch15(2026, 3, 15);

// Runs the statements in order and stops at the first one that fails, so the later ones never run
// and the caller's QVERIFY reports the failure.
bool execAll(const QStringList &statements)
{
    for (const QString &sql : statements)
        if (!testsql::exec(sql))
            return false;
    return true;
}

// The marked days of a vacancy line as ranges, "1-9,20-31"; "" when none.
QString markedDays(platform::Dataset &rows, int row)
{
    QStringList ranges;
    int from = 0;
    // The loop runs to 32, one past the last field, so a range still open on day 31 is closed and
    // written, and no day32 field is ever read. With days 1 to 9 marked, from becomes 1 and day 10
    // writes "1-9". A lone marked day 5 is written as "5".
    for (int d = 1; d <= 32; ++d) {
        const bool marked = d <= 31 && rows.Value(row, rows.FieldIndex(QStringLiteral("day%1").arg(d))).toInt() == 1;
        if (marked && !from)
            from = d;
        if (!marked && from) {
            ranges << (from == d - 1 ? QString::number(from) : QStringLiteral("%1-%2").arg(from).arg(d - 1));
            from = 0;
        }
    }
    return ranges.join(QLatin1Char(','));
}

} // namespace

// Fee statistics, meter totals, other fees and the analysis window's queries on the small report fixture.
class AnalysisQueriesTest : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<ClientFixture> m_fx;

private Q_SLOTS:
    void init()
    {
        m_fx = std::make_unique<ClientFixture>();
        // Every fixture statement must succeed, or the test stops before its own checks.
        for (const char *sql : kReportFixture)
            QVERIFY(testsql::exec(QString::fromUtf8(sql)));
    }
    void cleanup() { m_fx.reset(); }

    void feeStatisticsOfAMonth()
    {
        platform::Dataset rows;
        QList<int> steps;
        // The callback keeps each step it is given, but only the last one is checked, and it must
        // be 4.
        OpenFeeStatistics(rows, 202603, [&](int done, int) { steps << done; });
        const QStringList fields {"thismonth", "glc", "fw_code", "lxr", "xzrq", "xzje", "tfrq", "tfje", "ysje", "ssje",
            "fwzj", "ydfy", "db2", "dbyl"};
        QCOMPARE(rowsOf(rows, fields),
            QStringList({
                "202603|一区|A#101|李明|2026-03-02|4400|||1834.5|1834.5|1500|180||150",
                // unpaid: received 0
                "202603|一区|A#102|王芳|2026-03-15|3200|||1375|0|1200|100||80",
                // vacated by settlement date, no bill this month
                "202603|二区|B#201|赵强|||2026-03-13|772||||||",
            }));
        QCOMPARE(steps.last(), 4);
    }

    void feeStatisticsKeepLinesWithEmptyAmountsAndRoomlessBills()
    {
        // Adds lines with NULL amounts: tenancies 44 and 45 have no hj, check-out 61 has no tfje,
        // and bill 55 has no room. The expected lines show that these keep their dates and leave
        // their amounts empty.
        QVERIFY(execAll({
            // a bill without a room would make "not in" drop every check-in line
            "insert into cb (id, fw_code, lxr, thismonth, ysje, isover) values (55, NULL, '无房号', 202602, 10, 0)",
            "insert into cb (id, fw_id, fw_code, lxr, thismonth, ysje, ssje, isover) values "
            "(56, 21, 'A#101', '李明', 202602, 99, 99, 0)",
            "insert into client_into (id, fw_id, fw_code, zkhname, kdrq, hj, istrue) values "
            "(44, 22, 'A#102', '周杰', '2026-02-20', NULL, 0), (45, 21, 'A#101', '李明', '2026-02-05', NULL, 1)",
            "insert into tf (id, fw_id, fw_code, lxr, tfdate, cldate, tfje) values "
            "(61, 21, 'A#101', '李明', '2026-02-26', '2026-02-27', NULL)",
        }));
        platform::Dataset rows;
        OpenFeeStatistics(rows, 202602);
        QCOMPARE(rowsOf(rows, {"fw_code", "lxr", "xzrq", "xzje", "tfrq", "tfje", "ysje", "ssje"}),
            QStringList({
                // both bills of the room carry its check-in and check-out; empty amounts keep their dates
                "A#101|李明|2026-02-05||2026-02-27||1700|1700",
                "B#201|赵强|||||840|840",
                "A#101|李明|2026-02-05||2026-02-27||99|0",
                // a check-in of an earlier tenancy of a room without a bill this month
                "A#102|周杰|2026-02-20|||||",
            }));
    }

    void meterTotals_data()
    {
        QTest::addColumn<int>("meter");
        QTest::addColumn<QList<bool>>("switches");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("water: hot and cold")
            << int(MasterMeter::Water) << QList<bool> {true, true, false, false}
            << QStringList {"一区|202602|S1|90", "二区|202602|S2|20", "一区|202603|S1|145"};
        QTest::newRow("power: electricity and gas")
            << int(MasterMeter::Power) << QList<bool> {false, false, true, true}
            << QStringList {"一区|202602|D1|70", "二区|202602|D2|20", "一区|202603|D1|289.5"};
        QTest::newRow("all off") << int(MasterMeter::Water) << QList<bool> {false, false, false, false}
                                 << QStringList();
    }
    void meterTotals()
    {
        QFETCH(int, meter);
        QFETCH(QList<bool>, switches);
        QFETCH(QStringList, expected);
        // Gives each office's bills a master meter code, so totals are grouped by office, month
        // and code. With the first two switches on, March in 一区 adds 60 + 45 from bill 50 and 40
        // from bill 51, whose other part is NULL and adds nothing, which gives 145.
        QVERIFY(execAll({"update cb set zsb = 'S1', zdb = 'D1' where glc = '一区'",
            "update cb set zsb = 'S2', zdb = 'D2' where glc = '二区'"}));
        platform::Dataset rows;
        // The four switches are passed in the same order as the data row's list; with all of them
        // off, no line comes back.
        OpenMeterTotals(
            rows, {202602, 202603}, MasterMeter(meter), {switches[0], switches[1], switches[2], switches[3]});
        QCOMPARE(rowsOf(rows, {"glc", "thismonth", "zsb", "sfsr"}), expected);
    }

    void otherFeesOneLinePerRowSigned()
    {
        QVERIFY(testsql::exec(QStringLiteral("insert into baseinfo (id, flag, name, expand12, expand9) values "
                                             "(78, 23, '无金额', NULL, '2026-03-20')")));
        platform::Dataset rows;
        // Both bounds are March, so row 77, dated in April, is left out.
        OpenOtherFees(rows, {202603, 202603});
        QCOMPARE(rowsOf(rows, {"title", "qtsr", "zjys", "qtzc", "zj", "df", "hj"}),
            QStringList({
                "停车费|120|0|0|0|0|120",
                "二季度租金预收|0|800.5|0|0|0|800.5",
                "更换水表|0|0|260|0|0|-260",
                "打印纸|0|0|40|0|0|-40",
                "无金额|0|0||0|0|",
                "空调折旧|0|0|0|100|0|-100",
                "家具摊销|0|0|0|50|0|-50",
                "门卡押金|0|0|0|0|200|-200",
            }));
        QCOMPARE(totalOf(rows, QStringLiteral("hj")), 270.5);

        // A non-numeric text in expand1 of row 70 makes the next open throw platform::AppError
        // instead of returning lines.
        QVERIFY(testsql::exec(QStringLiteral("update baseinfo set expand1 = '八百' where id = 70")));
        QVERIFY_THROWS_EXCEPTION(platform::AppError, OpenOtherFees(rows, {202603, 202603}));
    }

    void vacancy_data()
    {
        QTest::addColumn<int>("month"); // yyyymm
        QTest::addColumn<QStringList>("lets"); // start dates; all but a current last one ended
        QTest::addColumn<bool>("lastCurrent");
        QTest::addColumn<QStringList>("checkOuts");
        QTest::addColumn<QString>("vacant");
        QTest::addColumn<int>("days");
        QTest::newRow("let on the 1st") << 202603 << QStringList {"2026-03-01"} << true << QStringList() << "" << 0;
        QTest::newRow("let on the 10th, never let before")
            << 202603 << QStringList {"2026-03-10"} << true << QStringList() << "1-9" << 9;
        QTest::newRow("let on the 31st") << 202603 << QStringList {"2026-03-31"} << true << QStringList() << "1-30"
                                         << 30;
        QTest::newRow("let since before the month")
            << 202603 << QStringList {"2026-01-05"} << true << QStringList() << "" << 0;
        // Vacancy runs from the check-out day to the day before the next let: vacated on the 5th
        // and let on the 10th marks days 5 to 9, which is five days.
        QTest::newRow("vacated on the 5th, let again on the 10th")
            << 202603 << QStringList {"2025-06-01", "2026-03-10"} << true << QStringList {"2026-03-05"} << "5-9" << 5;
        QTest::newRow("vacated on the 12th, not let again")
            << 202603 << QStringList {"2025-06-01"} << false << QStringList {"2026-03-12"} << "12-31" << 20;
        QTest::newRow("vacated on the 20th of an earlier month, let on the 10th")
            << 202603 << QStringList {"2025-06-01", "2026-03-10"} << true << QStringList {"2026-01-20"} << "1-9" << 9;
        QTest::newRow("vacated on the 3rd of an earlier month, let on the 10th")
            << 202603 << QStringList {"2025-06-01", "2026-03-10"} << true << QStringList {"2026-01-03"} << "1-9" << 9;
        QTest::newRow("vacated and let again the same day")
            << 202603 << QStringList {"2025-06-01", "2026-03-10"} << true << QStringList {"2026-03-10"} << "" << 0;
        // Let on the 5th and vacated on the 20th marks the days before the let and the days from
        // the check-out on: 4 + 12 = 16.
        QTest::newRow("let and vacated within the month")
            << 202603 << QStringList {"2026-03-05"} << false << QStringList {"2026-03-20"} << "1-4,20-31" << 16;
        QTest::newRow("vacated before the month")
            << 202603 << QStringList {"2025-06-01"} << false << QStringList {"2026-02-10"} << "1-31" << 31;
        QTest::newRow("never let") << 202603 << QStringList() << false << QStringList() << "1-31" << 31;
        QTest::newRow("never let, 30-day month") << 202604 << QStringList() << false << QStringList() << "1-30" << 30;
        QTest::newRow("let after the month")
            << 202603 << QStringList {"2026-04-02"} << true << QStringList() << "1-31" << 31;
    }
    void vacancy()
    {
        QFETCH(int, month);
        QFETCH(QStringList, lets);
        QFETCH(bool, lastCurrent);
        QFETCH(QStringList, checkOuts);
        QFETCH(QString, vacant);
        QFETCH(int, days);
        QVERIFY(testsql::exec(
            QStringLiteral("insert into baseinfo (id, flag, code, expand30) values (90, 4, 'V#1', '三区')")));
        // Each let becomes a tenancy of room 90, with ids counting up from 91. Only the last let
        // is current, and only when lastCurrent is set. Check-outs take ids from 95, which keeps
        // the two lists apart for these data rows.
        for (int i = 0; i < lets.size(); ++i)
            QVERIFY(testsql::exec(QStringLiteral("insert into client_into (id, fw_id, fw_code, glc, startdate, istrue) "
                                                 "values (%3, 90, 'V#1', '三区', '%1', %2)")
                                      .arg(lets[i])
                                      .arg(lastCurrent && i == lets.size() - 1 ? 1 : 0)
                                      .arg(91 + i)));
        for (int i = 0; i < checkOuts.size(); ++i)
            QVERIFY(
                testsql::exec(QStringLiteral("insert into tf (id, fw_id, fw_code, tfdate) values (%2, 90, 'V#1', '%1')")
                                  .arg(checkOuts[i])
                                  .arg(95 + i)));

        platform::Dataset rows;
        // The yyyymm month is split into year and month: 202603 gives 2026 and 3.
        OpenVacancy(rows, month / 100, month % 100, QStringLiteral("三区"));
        QCOMPARE(rows.RecordCount(), 1);
        // The data rows keep days equal to the length of their ranges, so hjts is checked against
        // the same count.
        QCOMPARE(markedDays(rows, 0), vacant);
        QCOMPARE(rows.Value(0, rows.FieldIndex(QStringLiteral("hjts"))).toInt(), days);
    }

    void vacancyListsEveryRoomOnceAndFiltersTheOffice()
    {
        platform::Dataset rows;
        int lastDone = 0;
        // Every step reports the three fixture rooms as the total, and the last step must reach
        // it.
        OpenVacancy(rows, 2026, 3, QString(), [&](int done, int total) {
            lastDone = done;
            QCOMPARE(total, 3);
        });
        QCOMPARE(lastDone, 3);
        // no fixture room has a tenancy with a start date: all vacant all month
        QCOMPARE(
            rowsOf(rows, {"fw_code", "glc", "hjts"}), QStringList({"A#101|一区|31", "A#102|一区|31", "B#201|二区|31"}));
        // Part of the office name is enough: "二" keeps only B#201, which is in 二区.
        OpenVacancy(rows, 2026, 3, QStringLiteral("二"));
        QCOMPARE(rowsOf(rows, {"fw_code"}), QStringList {"B#201"});
        // the filter is plain text
        OpenVacancy(rows, 2026, 3, QStringLiteral("'%"));
        QCOMPARE(rows.RecordCount(), 0);
    }

    void profitPerMonth()
    {
        platform::Dataset chart, income, bills, expenses, checkIns, checkOuts;
        // ProfitRows takes the six datasets by position, and one call fills all of them.
        const ProfitRows profit {chart, income, bills, expenses, checkIns, checkOuts};
        OpenProfit(profit, 202602, 202603);
        // February: bills due 1700 + 840; March: income 120, check-ins 4400 + 3200, refund 772, bills due 1834.5 + 1375
        // (one unpaid), expenses 260 + 40
        QCOMPARE(rowsOf(chart, {"rq", "hj"}), QStringList({"202602|2540", "202603|9857.5"}));
        QCOMPARE(rowsOf(income, {"id"}), QStringList {"75"});
        QCOMPARE(rowsOf(bills, {"id"}), QStringList({"52", "53", "50", "51"}));
        QCOMPARE(rowsOf(expenses, {"id"}), QStringList({"71", "72"}));
        QCOMPARE(rowsOf(checkIns, {"id"}), QStringList({"40", "41"}));
        QCOMPARE(rowsOf(checkOuts, {"id"}), QStringList {"60"});

        // A start month after the end month gives empty results rather than an error.
        OpenProfit(profit, 202603, 202602);
        QCOMPARE(chart.RecordCount(), 0);
        QCOMPARE(bills.RecordCount(), 0);
    }

    void rentInTransitClampsTheSettlementDay()
    {
        QVERIFY(execAll({
            "insert into baseinfo (id, flag, code, expand30, zjyxq) values (24, 4, 'B#202', '二区', '2026-03-31')",
            "update baseinfo set zjyxq = '2026-03-20' where id in (21, 22, 23)",
            "insert into client_into (id, fw_id, fw_code, glc, zkhname, fwzj, jfdate, istrue) values "
            "(46, 23, 'B#201', '二区', '孙丽', 900, 0, 1), (47, 24, 'B#202', '二区', '钱七', 700, 35, 1), "
            "(48, 24, 'B#202', '二区', '旧客', 700, 5, 0)",
            // a bill without a room changes nothing
            "insert into cb (id, fw_id, thismonth, isover) values (57, NULL, 202603, 0)",
        }));
        platform::Dataset rows;
        // A#101 and A#102 have bills this month
        OpenRentInTransit(rows, kMarch15);
        // A settlement day of 0 and one of 35 both come out as 31 in March. Tenancy 48 has ended
        // (istrue 0) and does not appear.
        QCOMPARE(rowsOf(rows, {"fw_code", "zkhname", "fwzj", "jfdate", "zjyxq"}),
            QStringList({"B#201|孙丽|900|31|2026-03-20", "B#202|钱七|700|31|2026-03-31"}));
    }

    void dailyCharts()
    {
        // Gives check-out 60 a penalty of 50 and adds check-out 62 with none. Contract starts are
        // copied from the check-in date, and ended tenancy 42 is moved into March so that it
        // counts.
        QVERIFY(execAll({
            "update tf set wyj = 50 where id = 60",
            "insert into tf (id, fw_id, fw_code, tfdate, wyj) values (62, 22, 'A#102', '2026-03-14', 0)",
            "update client_into set startdate = date(kdrq)",
            "update client_into set startdate = '2026-03-02' where id = 42",
        }));
        platform::Dataset chart, rows;
        // only paid bills with something received, by payment day
        OpenDailyRent(chart, rows, kMarch1, kMarch15);
        // Bill 53, paid on the 1st, gives 840. Bills 50 and 52, paid on the 10th, give 1834.5 +
        // 1700 = 3534.5. Unpaid bill 51 is left out.
        QCOMPARE(rowsOf(chart, {"rq", "hj"}), QStringList({"20260301|840", "20260310|3534.5"}));
        QCOMPARE(rowsOf(rows, {"id"}), QStringList({"53", "50", "52"}));
        // only penalties above 0
        OpenPenalties(chart, rows, kMarch1, kMarch15);
        QCOMPARE(rowsOf(chart, {"rq", "hj"}), QStringList {"20260312|50"});
        QCOMPARE(rowsOf(rows, {"id", "tfje"}), QStringList {"60|772"});
        // current and ended tenancies alike, by contract start
        OpenCheckInFrequency(chart, rows, kMarch1, kMarch15);
        // Tenancies 40 and 42 start on the 2nd and tenancy 41 on the 15th. Tenancy 43 started in
        // 2024 and falls outside the window.
        QCOMPARE(rowsOf(chart, {"rq", "hj"}), QStringList({"20260302|2", "20260315|1"}));
        QCOMPARE(rowsOf(rows, {"id"}), QStringList({"40", "42", "41"}));
        OpenCheckOutFrequency(chart, rows, kMarch1, kMarch15);
        QCOMPARE(rowsOf(chart, {"rq", "hj"}), QStringList({"20260312|1", "20260314|1"}));
        // start after end: nothing
        OpenCheckOutFrequency(chart, rows, kMarch15, kMarch1);
        QCOMPARE(chart.RecordCount(), 0);
    }

    void listsAndPies()
    {
        // Gives the two expenses their types, gives tenant 31 a type and tenant 32 an empty one,
        // and adds tenant 34, who has no tenancy.
        QVERIFY(execAll({
            "update baseinfo set expand2 = '维修' where id = 71",
            "update baseinfo set expand2 = '办公' where id = 72",
            "update baseinfo set dxze = '公司' where id = 31",
            "update baseinfo set dxze = '' where id = 32",
            "insert into baseinfo (id, flag, name, dxze) values (34, 2, '钱七', '个体')",
        }));
        platform::Dataset pie, rows;
        // Only tenancies 40 and 41 are current (istrue 1).
        OpenCurrentDeposits(rows);
        QCOMPARE(sorted(rowsOf(rows, {"id"})), QStringList({"40", "41"}));
        OpenMoneyTypes(pie, rows, 23, kMarch1, kMarch15);
        QCOMPARE(rowsOf(pie, {"rq", "hj"}), QStringList({"办公|40", "维修|260"}));
        QCOMPARE(rows.RecordCount(), 2);
        OpenMoneyTypes(pie, rows, 8, kMarch1, kMarch15);
        // Income row 75 has no type, so its 120 forms one slice with an empty name.
        QCOMPARE(rowsOf(pie, {"rq", "hj"}), QStringList {"|120"});

        // an empty and a missing type are one slice; tenants never let count as former tenants
        OpenTenantTypes(pie, rows, TenantSelection::All);
        // Tenant 32 (empty type) and tenant 33 (NULL type) together make the slice of 2.
        QCOMPARE(rowsOf(pie, {"xx", "hj"}), QStringList({"|2", "个体|1", "公司|1"}));
        QCOMPARE(rows.RecordCount(), 4);
        OpenTenantTypes(pie, rows, TenantSelection::Current);
        QCOMPARE(rowsOf(pie, {"xx", "hj"}), QStringList({"|1", "公司|1"}));
        // The former tenants are 33, whose tenancies 42 and 43 have both ended, and 34, who was
        // never let.
        OpenTenantTypes(pie, rows, TenantSelection::Former);
        QCOMPARE(rowsOf(pie, {"xx", "hj"}), QStringList({"|1", "个体|1"}));
        QCOMPARE(sorted(rowsOf(rows, {"id"})), QStringList({"33", "34"}));
    }
};

QTEST_MAIN(AnalysisQueriesTest)
#include "test_analysis_queries.moc"
