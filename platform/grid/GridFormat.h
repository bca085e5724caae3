#pragma once

#include "platform/base/Values.h"

#include <QDateTime>
#include <QString>
#include <QVariant>

#include <optional>

namespace platform::gridformat {

// A number in a display format: "0.00" (two decimals), "#,##0.00" (thousands separated), "0" (whole number),
// "#.##" (up to two decimals); text before and after the pattern is kept ("0.00元"). Rounds half away from
// zero on the value's 15 significant digits, as amounts are written everywhere. An empty format gives the
// shortest form ("12.5").
QString formatNumber(double value, const QString &format);

// The number a cell holds: numbers as they are, texts that read as a finite number (thousands separators
// allowed), nothing for null, empty or other texts.
std::optional<double> toNumber(const QVariant &value);

// The date (and time) a cell holds: QDate/QDateTime values, or texts "yyyy-M-d" with an optional
// " HH:mm[:ss]". Invalid when it holds none.
QDateTime toDateTime(const QVariant &value, bool *hasTime = nullptr);

// True when a cell value counts as checked: non-zero numbers, "true", true.
bool toBool(const QVariant &value);

// The same number format for Excel: literal text around the pattern quoted.
QString excelNumberFormat(const QString &format);
// A date format for Excel ("yyyy-MM-dd" becomes "yyyy-mm-dd"); "yyyy-mm-dd" when empty.
QString excelDateFormat(const QString &format, bool withTime);

// The key under which a lookup finds a value: numbers by their value (5, 5.0 and "5" are one key), texts
// without regard to case. Empty for null.
QString lookupKey(const QVariant &value);

} // namespace platform::gridformat
