#pragma once

#include <QString>
#include <QVariant>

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

// The text reads as a finite number in the C locale ("12.5", " -3 ", "1e3"); surrounding blanks are ignored.
// An empty or blank text, "inf", "nan", a number out of range ("1e999"), group separators ("1,5") and trailing
// characters ("12a") are not numbers. Shows no message.
bool IsNumberText(const QString &text);

// The key under which a value is looked up in another dataset: numbers by their value (5, 5.0 and "5" are one
// key), texts without regard to case. Empty for null.
QString LookupKey(const QVariant &value);

} // namespace platform
