#pragma once

#include <QDate>
#include <QString>
#include <QVariantList>

// Expressions of the connected engine over the stored date texts (ISO "yyyy-MM-dd", some with " HH:mm:ss"), shared by the SQL
// catalogue and the reports. Each takes a column name or an expression and returns an expression.

// The day of a date as the text yyyymmdd.
QString DayKeySql(const QString &date);
// The month of a date as the text yyyymm.
QString MonthKeySql(const QString &date);
// The month of a date as the number yyyymm, for comparing with month numbers (a text never equals a number).
QString MonthNumberSql(const QString &date);
// Calendar months from date d1 to date d2, days ignored (2010-01-31 to 2010-02-01 is 1).
QString MonthsBetweenSql(const QString &d1, const QString &d2);
// Whole days from date d1 to date d2, times of day ignored.
QString DaysBetweenSql(const QString &d1, const QString &d2);
// The day of a date (its time dropped) as an ISO date text; NULL for a text that is no date.
QString DateOnlySql(const QString &date);
// An ISO date text from year, month and day expressions; NULL for an impossible date.
QString IsoDateSql(const QString &year, const QString &month, const QString &day);

// "date lies on one of the days first to last" as two bound values (DateRangeParams), written so that an index on
// the column serves it. An end before the start selects nothing.
QString DateInRangeSql(const QString &date);
QVariantList DateRangeParams(const QDate &first, const QDate &last);
// The same for the months first to last (numbers yyyymm).
QVariantList MonthRangeParams(int firstMonth, int lastMonth);
