/*
 * Turns values into memo text. displayText gives the plain form, and formatValue applies a
 * template format. A format with a '0' or '#' placeholder is a number format: formatNumber picks
 * the positive, negative or zero section and formatSection lays the digits out from the value's
 * decimal digits, rounding half up itself. Any other format goes to the date and time formatting,
 * after toDateTime converts dates, date-times and ISO-like texts.
 */
#include "platform/report/Format.h"

#include "platform/base/Error.h"
#include "platform/base/FloatText.h"
#include "platform/report/Expression.h"

#include <QStringList>

#include <cmath>
#include <string>

namespace platform::report {

namespace {

bool isPlaceholder(QChar c)
{
    return c == QLatin1Char('0') || c == QLatin1Char('#');
}

// Splits "a;b;c" at the semicolons.
QStringList sections(const QString &format)
{
    return format.split(QLatin1Char(';'));
}

QString formatSection(double value, const QString &section, bool showMinus)
{
    // first and last bracket the placeholders; the text before first becomes the prefix and the
    // text after last becomes the suffix.
    int first = -1;
    int last = -1;
    for (int i = 0; i < section.size(); ++i) {
        if (isPlaceholder(section.at(i))) {
            if (first < 0)
                first = i;
            last = i;
        }
    }
    if (first < 0)
        return section; // no digits: a fixed text
    // A point just before the first placeholder belongs to the pattern: ".00" gives an empty
    // integer pattern and two fractional zeros.
    if (first > 0 && section.at(first - 1) == QLatin1Char('.'))
        --first;
    const QString prefix = section.left(first);
    const QString suffix = section.mid(last + 1);
    const QString core = section.mid(first, last - first + 1);
    const int point = core.indexOf(QLatin1Char('.'));
    const QString intPattern = point < 0 ? core : core.left(point);
    const QString fracPattern = point < 0 ? QString() : core.mid(point + 1);
    const bool grouping = intPattern.contains(QLatin1Char(','));
    // Each '0' forces a digit; each '#' shows a digit only when needed. "#,##0.0#" gives minInt 1,
    // minFrac 1, maxFrac 2 and grouping on.
    const int minInt = int(intPattern.count(QLatin1Char('0')));
    const std::size_t minFrac = std::size_t(fracPattern.count(QLatin1Char('0')));
    const std::size_t maxFrac = minFrac + std::size_t(fracPattern.count(QLatin1Char('#')));
    // A '%' in the prefix or suffix scales the value by 100 before its digits are taken.
    if (prefix.contains(QLatin1Char('%')) || suffix.contains(QLatin1Char('%')))
        value *= 100;

    const Decimal15 d = Decimal15::of(std::fabs(value));
    // exponent + 1 is the count of digits before the point. With digits "12345" and exponent 1,
    // that gives integer "12" and fraction "345". A zero value gets one integer digit.
    const int pointPos = d.digits == "0" ? 1 : d.exponent + 1;
    std::string intDigits;
    std::string fracDigits;
    if (pointPos <= 0) {
        // A value below 1 gets -pointPos leading fraction zeros: digits "5" with exponent -3 gives
        // pointPos -2 and fraction "005".
        fracDigits = std::string(std::size_t(-pointPos), '0') + d.digits;
    } else if (std::size_t(pointPos) >= d.digits.size()) {
        intDigits = d.digits + std::string(std::size_t(pointPos) - d.digits.size(), '0');
    } else {
        intDigits = d.digits.substr(0, std::size_t(pointPos));
        fracDigits = d.digits.substr(std::size_t(pointPos));
    }
    if (fracDigits.size() > maxFrac) {
        // Rounds half up on the first dropped digit and carries leftwards. 9.996 with "0.00" gives
        // fraction "99", which carries to "00" and integer "10", so the result is 10.00.
        const bool up = fracDigits[maxFrac] >= '5';
        fracDigits.resize(maxFrac);
        bool carry = up;
        for (auto it = fracDigits.rbegin(); carry && it != fracDigits.rend(); ++it) {
            if (*it == '9') {
                *it = '0';
            } else {
                ++*it;
                carry = false;
            }
        }
        for (auto it = intDigits.rbegin(); carry && it != intDigits.rend(); ++it) {
            if (*it == '9') {
                *it = '0';
            } else {
                ++*it;
                carry = false;
            }
        }
        if (carry)
            intDigits.insert(intDigits.begin(), '1');
    }
    while (fracDigits.size() < minFrac)
        fracDigits += '0';
    // '#' fraction places are dropped when they end in zeros, but never below the forced minimum.
    while (fracDigits.size() > minFrac && fracDigits.back() == '0')
        fracDigits.pop_back();
    const std::size_t nonZero = intDigits.find_first_not_of('0');
    intDigits = nonZero == std::string::npos ? std::string() : intDigits.substr(nonZero);
    // A value that rounds to all zeros is noted here so that it is not printed with a minus sign.
    const bool zero = intDigits.empty() && fracDigits.find_first_not_of('0') == std::string::npos;
    // Leading zeros were stripped above and are added back only up to minInt, so "#.##" shows 0.5
    // as ".5".
    while (int(intDigits.size()) < minInt)
        intDigits.insert(intDigits.begin(), '0');

    QString integer = QString::fromStdString(intDigits);
    if (grouping) {
        // Inserts from the right every three digits: "1234567" becomes "1,234,567".
        for (int i = int(integer.size()) - 3; i > 0; i -= 3)
            integer.insert(i, QLatin1Char(','));
    }
    QString text;
    if (showMinus && value < 0 && !zero)
        text += QLatin1Char('-');
    text += prefix + integer;
    if (!fracDigits.empty())
        text += QLatin1Char('.') + QString::fromStdString(fracDigits);
    return text + suffix;
}

} // namespace

QString displayText(const QVariant &value)
{
    // Invalid and null values show as empty text.
    if (!value.isValid() || value.isNull())
        return QString();
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
        return FloatToText(value.toDouble());
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case QMetaType::QDate:
        return value.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    case QMetaType::QTime:
        return value.toTime().toString(QStringLiteral("HH:mm:ss"));
    case QMetaType::QDateTime:
        return value.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    default:
        return value.toString();
    }
}

bool isNumberFormat(const QString &format)
{
    for (QChar c : format) {
        if (isPlaceholder(c))
            return true;
    }
    return false;
}

QString formatNumber(double value, const QString &format)
{
    if (!std::isfinite(value))
        return FloatToText(value);
    const QStringList parts = sections(format);
    // A non-empty second section formats negative values without a minus, for example in brackets.
    // A non-empty third section replaces exact zeros; the zero test happens before rounding.
    if (value < 0 && parts.size() >= 2 && !parts.at(1).isEmpty())
        return formatSection(-value, parts.at(1), false);
    if (value == 0 && parts.size() >= 3 && !parts.at(2).isEmpty())
        return formatSection(0, parts.at(2), false);
    return formatSection(value, parts.at(0), true);
}

QDateTime toDateTime(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::QDate:
        return QDateTime(value.toDate(), QTime(0, 0));
    case QMetaType::QDateTime:
        return value.toDateTime();
    case QMetaType::QString: {
        QString text = value.toString().trimmed();
        // A 10-character text is read as an ISO date at midnight.
        if (text.size() == 10)
            return QDateTime(QDate::fromString(text, Qt::ISODate), QTime(0, 0));
        // A space after the date is turned into 'T', so "date time" text parses as ISO.
        if (text.size() > 10 && text.at(10) == QLatin1Char(' '))
            text[10] = QLatin1Char('T');
        return QDateTime::fromString(text, Qt::ISODate);
    }
    default:
        return QDateTime();
    }
}

void checkFormatLength(const QString &format)
{
    if (format.size() > maxFormatLength)
        throw AppError(QStringLiteral("显示格式超过 %1 个字符: \"%2...\"").arg(maxFormatLength).arg(format.left(20)));
}

QString formatValue(const QVariant &value, const QString &format)
{
    if (format.isEmpty())
        return displayText(value);
    checkFormatLength(format);
    if (isNumberFormat(format)) {
        if (isNumeric(value) || !value.isValid() || value.isNull())
            return formatNumber(value.toDouble(), format);
        bool ok = false;
        const double number = value.toString().trimmed().toDouble(&ok);
        // Text that is not a number is shown unformatted instead of raising an error.
        return ok ? formatNumber(number, format) : displayText(value);
    }
    if (!value.isValid() || value.isNull())
        return QString();
    // A time alone has no date, so it is formatted directly instead of through toDateTime.
    if (value.typeId() == QMetaType::QTime)
        return value.toTime().toString(format);
    const QDateTime dt = toDateTime(value);
    // A value that cannot be turned into a valid date-time is shown unformatted.
    return dt.isValid() ? dt.toString(format) : displayText(value);
}

} // namespace platform::report
