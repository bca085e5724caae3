/*
 * Opens the datasets behind the analysis window. Most functions fill a chart dataset whose columns
 * are hj, the value, and a label, plus a detail dataset with the rows behind it, both inside one
 * read transaction. The date conditions come from the SqlDates helpers and their dates are bound
 * as parameters; only fixed fragments and field names are spliced into the text. OpenProfit and
 * OpenRentInTransit instead run through ReportRun over a work table (dzday, wcb) that is emptied,
 * filled by inserts and read back before the commit. The label column is rq, except in
 * OpenTenantTypes where it is xx.
 */
#include "client/reports/AnalysisQueries.h"

#include "client/core/RentInTransit.h"
#include "client/core/SqlDates.h"
#include "client/reports/ReceivedMoney.h"
#include "platform/data/Dataset.h"

namespace reports {

namespace {

// A chart of one value per day of the column and the rows behind it, both over the rows of the source in the days.
void openDaily(platform::Dataset &chart, platform::Dataset &rows, const QString &value, const QString &source,
    const QString &condition, const QString &day, const QDate &first, const QDate &last)
{
    // The same where clause serves both queries, so one parameter list fits both.
    const QVariantList range = DateRangeParams(first, last);
    const QString where
        = condition.isEmpty() ? DateInRangeSql(day) : condition + QStringLiteral(" and ") + DateInRangeSql(day);
    const QString key = DayKeySql(day);
    platform::Transaction snapshot(chart.Database(), platform::Transaction::Lock::Read); // chart and rows agree
    OpenRows(chart,
        QStringLiteral("select %1 as hj, %2 as rq from %3 where %4 group by %2 order by %2")
            .arg(value, key, source, where),
        range);
    // Ordering by day and then id gives the detail rows a stable order within each day.
    OpenRows(rows, QStringLiteral("select * from %1 where %2 order by %3, id").arg(source, where, day), range);
    snapshot.commit();
}

} // namespace

void OpenProfit(const ProfitRows &rows, int firstMonth, int lastMonth)
{
    // days holds the date bounds for the date fields, while months holds the raw month numbers
    // that cb.thismonth is compared with.
    const QVariantList days = MonthRangeParams(firstMonth, lastMonth);
    const QVariantList months {firstMonth, lastMonth};
    const QString expandMonth = MonthKeySql(QStringLiteral("expand9"));
    const QString expandInRange = DateInRangeSql(QStringLiteral("expand9"));

    ReportRun run(rows.chart);
    // Emptied first so that the rows of an earlier run do not add to these sums.
    run.exec(QStringLiteral("delete from dzday"));
    run.exec(QStringLiteral("insert into dzday (thismonth, ssje) select %1, %2 from baseinfo where flag = 8 and %3 "
                            "group by %1")
                 .arg(expandMonth, SumOf(QStringLiteral("expand12")), expandInRange),
        days);
    OpenRows(rows.otherIncome,
        QStringLiteral("select * from baseinfo where flag = 8 and %1 order by expand9, id").arg(expandInRange), days);

    const QString checkInMonth = MonthKeySql(QStringLiteral("kdrq"));
    const QString checkInRange = DateInRangeSql(QStringLiteral("kdrq"));
    run.exec(QStringLiteral("insert into dzday (thismonth, ssje) select %1, %2 from client_into where %3 group by %1")
                 .arg(checkInMonth, SumOf(QStringLiteral("hj")), checkInRange),
        days);
    OpenRows(
        rows.checkIns, QStringLiteral("select * from client_into where %1 order by kdrq, id").arg(checkInRange), days);

    const QString checkOutMonth = MonthKeySql(QStringLiteral("tfdate"));
    const QString checkOutRange = DateInRangeSql(QStringLiteral("tfdate"));
    // Refunds go in negated and expenses further down likewise, so each month's final sum is
    // income less outgoings.
    run.exec(QStringLiteral("insert into dzday (thismonth, ssje) select %1, -%2 from tf where %3 group by %1")
                 .arg(checkOutMonth, SumOf(QStringLiteral("tfje")), checkOutRange),
        days);
    OpenRows(rows.checkOuts, QStringLiteral("select * from tf where %1 order by tfdate, id").arg(checkOutRange), days);

    // every bill counts in its reading month, paid or not
    run.exec(QStringLiteral("insert into dzday (thismonth, ssje) select CAST(thismonth AS TEXT), %1 from cb "
                            "where thismonth >= ? and thismonth <= ? group by thismonth")
                 .arg(SumOf(QStringLiteral("ysje"))),
        months);
    OpenRows(rows.bills,
        QStringLiteral("select * from cb where thismonth >= ? and thismonth <= ? order by thismonth, id"), months);

    run.exec(QStringLiteral("insert into dzday (thismonth, ssje) select %1, -%2 from baseinfo where flag = 23 and %3 "
                            "group by %1")
                 .arg(expandMonth, SumOf(QStringLiteral("expand12")), expandInRange),
        days);
    OpenRows(rows.expenses,
        QStringLiteral("select * from baseinfo where flag = 23 and %1 order by expand9, id").arg(expandInRange), days);

    // Adds up the contributions per month: for example 1000 other income, 500 check-in receipts,
    // 200 refunds, 3000 billed and 400 expenses give 3900.
    run.open(QStringLiteral("select %1 as hj, thismonth as rq from dzday group by thismonth order by thismonth")
                 .arg(MoneySum(QStringLiteral("ssje"))));
    run.commit();
}

void OpenRentInTransit(platform::Dataset &rows, const QDate &today)
{
    const SqlStatement insert = RentInTransitInsert(today);
    ReportRun run(rows);
    run.exec(QStringLiteral("delete from wcb"));
    run.exec(insert.Sql, insert.Params);
    // Caps the settlement day at the month's length: in a 30-day month a jfdate of 31 becomes 30.
    run.exec(QStringLiteral("update wcb set jfdate = ? where jfdate > ?"), {today.daysInMonth(), today.daysInMonth()});
    run.open(QStringLiteral("select * from wcb order by glc, fw_code"));
    run.commit();
}

void OpenDailyRent(platform::Dataset &chart, platform::Dataset &rows, const QDate &first, const QDate &last)
{
    // what came in each day: paid bills on their payment day, the instalments on theirs
    const QString lines = QStringLiteral("(%1) r where ssje > 0").arg(ReceivedLinesSql());
    const QVariantList range = ReceivedLinesParams(first, last);
    const QString key = DayKeySql(QStringLiteral("cldate"));
    platform::Transaction snapshot(chart.Database(), platform::Transaction::Lock::Read);
    OpenRows(chart,
        QStringLiteral("select %3 as hj, %1 as rq from %2 group by %1 order by %1")
            .arg(key, lines, MoneySum(QStringLiteral("ssje"))),
        range);
    OpenRows(
        rows, QStringLiteral("select * from %1 order by cldate, id, coalesce(instalment_id, 0)").arg(lines), range);
    snapshot.commit();
}

void OpenPenalties(platform::Dataset &chart, platform::Dataset &rows, const QDate &first, const QDate &last)
{
    // Only check-outs with a positive penalty count; a null wyj counts as 0 and is left out.
    openDaily(chart, rows, MoneySum(QStringLiteral("wyj")), QStringLiteral("tf"),
        QStringLiteral("coalesce(wyj, 0) > 0"), QStringLiteral("tfdate"), first, last);
}

void OpenCheckInFrequency(platform::Dataset &chart, platform::Dataset &rows, const QDate &first, const QDate &last)
{
    // Counts the check-ins starting on each day; no other condition applies.
    openDaily(chart, rows, QStringLiteral("count(*)"), QStringLiteral("client_into"), QString(),
        QStringLiteral("startdate"), first, last);
}

void OpenCheckOutFrequency(platform::Dataset &chart, platform::Dataset &rows, const QDate &first, const QDate &last)
{
    openDaily(chart, rows, QStringLiteral("count(*)"), QStringLiteral("tf"), QString(), QStringLiteral("tfdate"), first,
        last);
}

void OpenCurrentDeposits(platform::Dataset &rows)
{
    // Only current check-ins (istrue = 1), with no chart and no date range.
    OpenRows(rows, QStringLiteral("select * from client_into where istrue = 1 order by glc, fw_code"));
}

void OpenMoneyTypes(platform::Dataset &pie, platform::Dataset &rows, int flag, const QDate &first, const QDate &last)
{
    // flag goes first because its placeholder comes before the date range in the where clause.
    const QVariantList range = QVariantList {flag} + DateRangeParams(first, last);
    const QString where = QStringLiteral("flag = ? and ") + DateInRangeSql(QStringLiteral("expand9"));
    platform::Transaction snapshot(pie.Database(), platform::Transaction::Lock::Read);
    OpenRows(pie,
        QStringLiteral("select %1 as hj, expand2 as rq from baseinfo where %2 group by expand2 order by expand2")
            .arg(SumOf(QStringLiteral("expand12")), where),
        range);
    OpenRows(rows, QStringLiteral("select * from baseinfo where %1 order by expand9, id").arg(where), range);
    snapshot.commit();
}

void OpenTenantTypes(platform::Dataset &pie, platform::Dataset &rows, TenantSelection selection)
{
    // A tenant counts as current while some check-in row with istrue = 1 refers to it; Former
    // takes the rest, and any other selection applies no extra filter.
    const QString current
        = QStringLiteral("exists (select 1 from client_into c where c.istrue = 1 and c.kh_id = baseinfo.id)");
    QString where = QStringLiteral("flag = 2");
    if (selection == TenantSelection::Current)
        where += QStringLiteral(" and ") + current;
    else if (selection == TenantSelection::Former)
        where += QStringLiteral(" and not ") + current;
    platform::Transaction snapshot(pie.Database(), platform::Transaction::Lock::Read);
    OpenRows(pie,
        QStringLiteral("select count(*) as hj, coalesce(dxze, '') as xx from baseinfo where %1 "
                       "group by coalesce(dxze, '') order by xx")
            .arg(where));
    OpenRows(rows, QStringLiteral("select * from baseinfo where %1 order by id").arg(where));
    snapshot.commit();
}

} // namespace reports
