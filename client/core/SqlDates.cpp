#include "client/core/SqlDates.h"

namespace {

QString isoDay(const QDate &date)
{
    return date.toString(QStringLiteral("yyyy-MM-dd"));
}

// The first day of a month number yyyymm.
QDate monthStart(int month)
{
    return QDate(month / 100, month % 100, 1);
}

} // namespace

QString DayKeySql(const QString &date)
{
    return QStringLiteral("strftime('%Y%m%d', %1)").arg(date);
}

QString MonthKeySql(const QString &date)
{
    return QStringLiteral("strftime('%Y%m', %1)").arg(date);
}

QString MonthNumberSql(const QString &date)
{
    return QStringLiteral("CAST(strftime('%Y%m', %1) AS INTEGER)").arg(date);
}

QString MonthsBetweenSql(const QString &d1, const QString &d2)
{
    return QStringLiteral("((CAST(strftime('%Y', %2) AS INTEGER) - CAST(strftime('%Y', %1) AS INTEGER)) * 12"
                          " + CAST(strftime('%m', %2) AS INTEGER) - CAST(strftime('%m', %1) AS INTEGER))")
        .arg(d1, d2);
}

QString DaysBetweenSql(const QString &d1, const QString &d2)
{
    return QStringLiteral("CAST(julianday(date(%2)) - julianday(date(%1)) AS INTEGER)").arg(d1, d2);
}

QString DateInRangeSql(const QString &date)
{
    // ISO texts order as their dates; a time of day sorts after its date and before the next day
    return QStringLiteral("%1 >= ? and %1 < ?").arg(date);
}

QVariantList DateRangeParams(const QDate &first, const QDate &last)
{
    return {isoDay(first), isoDay(last.addDays(1))};
}

QVariantList MonthRangeParams(int firstMonth, int lastMonth)
{
    return {isoDay(monthStart(firstMonth)), isoDay(monthStart(lastMonth).addMonths(1))};
}
