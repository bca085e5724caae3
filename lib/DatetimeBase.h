#pragma once

#include <QDate>
#include <QString>

// Date arithmetic of the rent business.
class TclassDatetimeBase
{
public:
    // The last day of the date's month.
    QDate LastDayOfMonth(const QDate &date);
    // Day D of the given month; a day past the month's end is its last day (31 in April gives 30 April, 29 to 31
    // in February its 28th or 29th). Invalid for a day below 1, a month outside 1..12 or a year outside 1..9999.
    QDate DayInMonthClamped(int year, int month, int day);
    // N months after (N < 0: before) the given year and month; the day is lowered to the target month's
    // last day when that month is shorter.
    QDate AddMonths(int year, int month, int day, int months);
    // Shifts a yyyymmdd text by N years (kind 0, the day kept exactly), months (kind 1, AddMonths) or days
    // (kind 2). A text that is no real date, a result that is none (29 February + 1 year) or a bad kind shows
    // its message and gives an empty text.
    QString ShiftDateText(const QString &text, int amount, int kind);
    // An eight-digit number as text to a date text with the date separator; empty (after a message) on failure.
    QString NumberToDateText(const QString &text);
};
