#pragma once

#include <QDateTime>
#include <QString>
#include <QVariant>

namespace platform::report {

// A value as a memo shows it without a format: NULL as "", numbers in their shortest form ("12.5"), dates as
// "yyyy-MM-dd", date-times as "yyyy-MM-dd HH:mm:ss".
QString displayText(const QVariant &value);

// A value in a display format. A format with '0' or '#' is a number format ("#,##0.00", "0.00", "0.0%",
// "¥#,##0.00;-¥#,##0.00;零"); any other is a date/time format in Qt's letters ("yyyy-MM-dd", "yyyy年M月d日",
// "HH:mm"). A value the format does not fit (text that is no number, no date) is shown as it is.
// A format longer than maxFormatLength raises AppError (formatting time grows with the format's length).
QString formatValue(const QVariant &value, const QString &format);

constexpr qsizetype maxFormatLength = 256;
// Raises AppError when the format is longer than maxFormatLength.
void checkFormatLength(const QString &format);

bool isNumberFormat(const QString &format);
// Rounds half away from zero on the value's 15 significant decimal digits, so 2.675 shows as "2.68".
QString formatNumber(double value, const QString &format);

// A date or date-time from a value: QDate, QDateTime or ISO text ("2010-04-05", "2010-04-05 08:30:00").
// Invalid when the value is none of these.
QDateTime toDateTime(const QVariant &value);

} // namespace platform::report
