/*
 * Opens the read-only browsers. Each function builds one select over the check-out, bill or
 * check-in rows, binds its date or month bounds as parameters and hands both to OpenRows. The room
 * number and internal code filters come from filters(): its SQL is appended after the fixed where
 * clause and its values after the range values, so placeholders and parameters stay in the same
 * order. OpenDailyReceipts instead sums the received-money lines per day.
 */
#include "client/reports/BrowserQueries.h"
#include "platform/data/LikePattern.h"

#include "client/core/SqlDates.h"
#include "client/reports/ReceivedMoney.h"
#include "platform/data/Dataset.h"

namespace reports {

namespace {

// The room number and internal code conditions with their values; an empty filter matches every row (NULL
// included), so it adds no condition.
struct Filters
{
    QString sql;
    QVariantList params;
};

// prefix qualifies both columns, as "a." for the bill query that aliases cb; the others pass none.
// Note the argument order: internalCode before roomCode.
Filters filters(const QString &prefix, const QString &internalCode, const QString &roomCode)
{
    Filters f;
    const auto add = [&](const QString &column, const QString &typed) {
        if (typed.isEmpty())
            return;
        // Each non-empty filter adds exactly one placeholder and one value, so the fragment and
        // params stay in step.
        f.sql += QStringLiteral(" and ") + platform::LikeContainsSql(prefix + column);
        f.params << platform::LikeContains(typed);
    };
    add(QStringLiteral("fwcode"), internalCode);
    add(QStringLiteral("fw_code"), roomCode);
    return f;
}

} // namespace

void OpenCheckOuts(platform::Dataset &rows, const QDate &first, const QDate &last)
{
    OpenRows(rows, QStringLiteral("select * from tf where %1").arg(DateInRangeSql(QStringLiteral("tfdate"))),
        DateRangeParams(first, last));
}

void OpenMeterReadings(
    platform::Dataset &rows, const MonthRange &range, const QString &roomCode, const QString &internalCode)
{
    const Filters f = filters(QStringLiteral("a."), internalCode, roomCode);
    // The two months bind the fixed query's two placeholders first, then the filter values bind
    // the appended conditions.
    OpenRows(rows,
        QStringLiteral("select a.id, a.fw_id, a.thismonth, a.glc, a.fw_code, a.fwcode, a.upthismonth, a.kh_id, "
                       "a.jzlx, a.jzlx as lx, a.fwzj, a.jfdate, a.rs, a.rsyl, a.ls, a.lsyl, a.df, a.ydl, a.mq, a.mqyl, "
                       "a.oprman_cb, a.isover from cb a where a.thismonth >= ? and a.thismonth <= ?")
            + f.sql,
        QVariantList {range.first, range.last} + f.params);
}

void OpenPayments(
    platform::Dataset &rows, const MonthRange &range, const QString &roomCode, const QString &internalCode)
{
    const Filters f = filters(QString(), internalCode, roomCode);
    OpenRows(rows,
        QStringLiteral(
            "select id, fw_id, glc, fw_code, fwcode, thismonth, ssje, cldate, upthismonth, lxr, fwzj, rsfy, "
            "lsfy, ydfy, mqfy, dsf, swf, field1, field2, field3, field4, field5, field6, znj, isover from cb "
            "where isover = 1 and thismonth >= ? and thismonth <= ?")
            + f.sql,
        QVariantList {range.first, range.last} + f.params);
}

void OpenDailyReceipts(platform::Dataset &rows, const QDate &first, const QDate &last)
{
    // each amount on the day it came in: a payment day holds what was received that day, an instalment its own day,
    // a late fee charged on arrears the day it was charged
    QStringList sums {QStringLiteral("%1 as ssje").arg(SumOf(QStringLiteral("ssje")))};
    // Every fee column is summed under its own name, so the day rows carry the same columns as a
    // bill row.
    for (const char *column : {"ysje", "fwzj", "rsfy", "lsfy", "ydfy", "mqfy", "dsf", "swf", "field1", "field2",
             "field3", "field4", "field5", "field6", "znj"})
        sums << QStringLiteral("%1 as %2").arg(SumOf(QString::fromLatin1(column)), QString::fromLatin1(column));
    const QString day = DayKeySql(QStringLiteral("cldate"));
    // ReceivedLinesSql and ReceivedLinesParams take the same LateFees choice, so the inner query's
    // placeholders match its values; grouping and ordering use the one day expression.
    OpenRows(rows,
        QStringLiteral("select %1 as thismonth, %2 from (%3) r group by %1 order by %1")
            .arg(day, sums.join(QStringLiteral(", ")), ReceivedLinesSql(LateFees::OnTheirDays)),
        ReceivedLinesParams(first, last, LateFees::OnTheirDays));
}

void OpenCheckIns(platform::Dataset &rows, const QDate &first, const QDate &last, const QString &roomCode,
    const QString &internalCode)
{
    const Filters f = filters(QString(), internalCode, roomCode);
    // The filter conditions go before "order by" because they extend the where clause.
    OpenRows(rows,
        QStringLiteral("select * from client_into where %1").arg(DateInRangeSql(QStringLiteral("kdrq"))) + f.sql
            + QStringLiteral(" order by kdrq desc"),
        DateRangeParams(first, last) + f.params);
}

} // namespace reports
