#pragma once

#include <QString>
#include <QVariant>

#include <optional>

namespace platform {

// The value holds a number (integer or floating point), not a text that reads as one.
inline bool IsNumericValue(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Double:
    case QMetaType::Float:
        return true;
    default:
        return false;
    }
}

// The key under which a value is looked up in another dataset: numbers by their value (5, 5.0 and "5" are one
// key), texts without regard to case. Empty for null.
QString LookupKey(const QVariant &value);

// The largest number the program computes with, either way: 922,337,203,685,477, the whole yuan the money module
// holds in 1/10000 yuan within 64 bits. A typed number beyond it is refused, never clamped.
constexpr double kMostHeldNumber = 922337203685477.0;
// Finite and at most kMostHeldNumber either way.
bool IsHeldNumber(double value);

// The number a text holds, blanks around it ignored. Nothing for an empty text, a text that is no number ("12a")
// and a number that is not finite ("inf", "nan", "1e999"): the one check of typed and stored numbers. Full-width
// digits, "．", "－", "＋" and the minus sign "−" (U+2212) read as their ASCII forms, and grouping commas ("," or "，") are allowed between groups
// of three digits before the decimal point: "1,200" and "１，２００" are 1200; "1,5" is no number.
std::optional<double> NumberFromText(const QString &text);
// The same text in plain ASCII without grouping commas ("１，２００．５" gives "1200.5"); nothing when it is no number.
std::optional<QString> NumberTextFromInput(const QString &text);
// The number a stored value holds: numbers as they are (yes/no as 1/0), texts through NumberFromText, nothing for
// null and anything else.
std::optional<double> NumberFromValue(const QVariant &value);

// A value as stored, as text: numbers in their shortest form, dates as ISO text, yes/no as 1/0, null as "".
QString plainText(const QVariant &value);

} // namespace platform
