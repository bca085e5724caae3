/*
 * Turns stored QVariant values into lookup keys, plain text and numbers, and reads numbers typed
 * by operators. NumberTextFromInput trims the text, maps full-width characters to ASCII, checks
 * and removes grouping commas and refuses non-finite results. NumberFromText and NumberFromValue
 * build on it, so every text-to-number path follows the same rules.
 */
#include "platform/base/Values.h"

#include "platform/base/FloatText.h"

#include <QDate>
#include <QDateTime>
#include <QRegularExpression>

#include <cmath>

namespace platform {

QString LookupKey(const QVariant &value)
{
    // A null of any type gives the empty key, so nulls match each other.
    if (value.isNull() || !value.isValid())
        return {};
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
        // All integer types go through qint64, so 5 held as int and as ulonglong both give "5".
        return QString::number(value.toLongLong());
    case QMetaType::Double:
    case QMetaType::Float: {
        const double d = value.toDouble();
        // Whole doubles below 1e15 are written as integers so 5.0 meets integer 5. Other doubles
        // keep 17 significant digits, which tells any two doubles apart: 0.1 gives
        // "0.10000000000000001".
        if (std::isfinite(d) && d == std::floor(d) && std::fabs(d) < 1e15)
            return QString::number(qint64(d));
        return QString::number(d, 'g', 17);
    }
    default:
        // A text "5" gives "5" and so meets integer 5; texts differing only in case give one key.
        return value.toString().toLower();
    }
}

namespace {

// Full-width digits and signs as Chinese input methods type them, in their ASCII form.
QChar asciiOf(QChar c)
{
    const char16_t u = c.unicode();
    // The full-width digits are consecutive from U+FF10, so the offset gives the ASCII digit:
    // U+FF13 becomes '3'.
    if (u >= 0xFF10 && u <= 0xFF19)
        return QChar(char16_t(u'0' + (u - 0xFF10)));
    switch (u) {
    case 0xFF0E:
        return QLatin1Char('.'); // ．
    case 0xFF0D: // －
    case 0x2212: // − as some input methods and copied texts give it
        return QLatin1Char('-');
    case 0xFF0B:
        return QLatin1Char('+'); // ＋
    case 0xFF0C:
        return QLatin1Char(','); // ，
    case 0xFF45:
        return QLatin1Char('e'); // ｅ
    case 0xFF25:
        return QLatin1Char('E'); // Ｅ
    default:
        return c;
    }
}

// Grouping commas stand only between groups of three digits before the decimal point: 1,200 and 12,345.5, not
// 1,5 or 12,00.
bool groupingIsValid(const QString &text)
{
    // "12,345.5" matches. "1,5" fails because each group after a comma needs three digits, and
    // "1234,567" fails because the first group has at most three.
    static const QRegularExpression grouped(QStringLiteral("^[+-]?[0-9]{1,3}(,[0-9]{3})+(\\.[0-9]*)?$"));
    return grouped.match(text).hasMatch();
}

} // namespace

bool IsHeldNumber(double value)
{
    return std::isfinite(value) && std::fabs(value) <= kMostHeldNumber;
}

std::optional<QString> NumberTextFromInput(const QString &text)
{
    QString t = text.trimmed();
    // Mapping runs before the comma check, so a full-width "，" is checked as a grouping comma too.
    for (QChar &c : t)
        c = asciiOf(c);
    if (t.contains(QLatin1Char(','))) {
        if (!groupingIsValid(t))
            return std::nullopt;
        t.remove(QLatin1Char(','));
    }
    bool ok = false;
    const double value = t.toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    // The cleaned text is returned rather than the double, so callers keep the digits as typed, in
    // ASCII.
    return t;
}

std::optional<double> NumberFromText(const QString &text)
{
    const std::optional<QString> t = NumberTextFromInput(text);
    if (!t)
        return std::nullopt;
    return t->toDouble();
}

std::optional<double> NumberFromValue(const QVariant &value)
{
    if (value.isNull() || !value.isValid())
        return std::nullopt;
    // Numbers held as numbers convert directly; only text is parsed.
    if (IsNumericValue(value))
        return value.toDouble();
    switch (value.typeId()) {
    case QMetaType::Bool:
        return value.toBool() ? 1.0 : 0.0;
    case QMetaType::QString:
        return NumberFromText(value.toString());
    default:
        return std::nullopt;
    }
}

QString plainText(const QVariant &value)
{
    if (value.isNull() || !value.isValid())
        return {};
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
        // Dates and times use fixed numeric formats, so stored text is the same whatever locale
        // the program speaks.
        return FloatToText(value.toDouble());
    case QMetaType::QDate:
        return value.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    case QMetaType::QDateTime:
        return value.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    default:
        return value.toString();
    }
}

} // namespace platform
