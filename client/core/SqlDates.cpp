/*
 * Turns date expressions into SQL for the connected engine by passing the current engine to the
 * dialect's builders. Day and month ranges become two bound ISO texts, start included and end
 * excluded, so the range test is plain comparison and needs no engine function.
 */
#include "client/core/SqlDates.h"

#include "platform/data/Dialect.h"

using namespace platform::data;

namespace {

QString isoDay(const QDate &date)
{
    return date.toString(QStringLiteral("yyyy-MM-dd"));
}

// The first day of a month number yyyymm.
QDate monthStart(int month)
{
    // The number yyyymm is split by integer division: 201002 gives year 2010, month 2, day 1.
    return QDate(month / 100, month % 100, 1);
}

} // namespace

QString DayKeySql(const QString &date)
{
    return dayKeySql(currentEngine(), date);
}

QString MonthKeySql(const QString &date)
{
    return monthKeySql(currentEngine(), date);
}

QString MonthNumberSql(const QString &date)
{
    return monthNumberSql(currentEngine(), date);
}

QString DateOnlySql(const QString &date)
{
    // Adding zero days yields the date part alone, so any time of day is dropped.
    return addDaysSql(currentEngine(), date, QStringLiteral("0"));
}

QString IsoDateSql(const QString &year, const QString &month, const QString &day)
{
    return isoDateSql(currentEngine(), year, month, day);
}

QString MonthsBetweenSql(const QString &d1, const QString &d2)
{
    return monthsBetweenSql(currentEngine(), d1, d2);
}

QString DaysBetweenSql(const QString &d1, const QString &d2)
{
    return daysBetweenSql(currentEngine(), d1, d2);
}

QString DateInRangeSql(const QString &date)
{
    // ISO texts order as their dates; a time of day sorts after its date and before the next day
    return QStringLiteral("%1 >= ? and %1 < ?").arg(date);
}

QVariantList DateRangeParams(const QDate &first, const QDate &last)
{
    // The end bound is the day after last and is excluded: 2010-01-05 to 2010-01-07 binds
    // 2010-01-05 and 2010-01-08, so 2010-01-07 13:00:00 still matches.
    return {isoDay(first), isoDay(last.addDays(1))};
}

QVariantList MonthRangeParams(int firstMonth, int lastMonth)
{
    // 201001 to 201003 binds 2010-01-01 and 2010-04-01, so all of March is included.
    return {isoDay(monthStart(firstMonth)), isoDay(monthStart(lastMonth).addMonths(1))};
}
