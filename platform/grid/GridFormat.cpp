/*
 * Turns stored values into grid text and into Excel format codes. formatNumber reads a pattern
 * such as "#,##0.00" into a prefix, a suffix, grouping and digit counts, then rounds the value's
 * 15 significant decimal digits as a string, half up, so no binary rounding is added. The other
 * functions read QVariants as numbers, date-times or booleans, and turn grid formats into Excel
 * number and date codes with the literal text around them quoted.
 */
#include "platform/grid/GridFormat.h"

#include "platform/base/FloatText.h"
#include "platform/base/Values.h"

#include <QRegularExpression>

#include <cmath>
#include <string>

namespace platform::gridformat {

namespace {

bool isPatternChar(QChar c)
{
    return c == QLatin1Char('#') || c == QLatin1Char('0') || c == QLatin1Char(',') || c == QLatin1Char('.');
}

struct NumberPattern
{
    QString prefix;
    QString suffix;
    bool grouping = false;
    int minInteger = 0;
    int minDecimals = 0;
    int maxDecimals = 0;
};

// The pattern runs from the first to the last pattern character. Example: "$#,##0.00 net" gives
// prefix "$", suffix " net", grouping, one integer digit and exactly two decimals.
NumberPattern parsePattern(const QString &format)
{
    NumberPattern p;
    int first = -1;
    int last = -1;
    for (int i = 0; i < format.size(); ++i) {
        if (isPatternChar(format.at(i))) {
            if (first < 0)
                first = i;
            last = i;
        }
    }
    // Without pattern characters the whole format is a prefix and the value is shown whole: "x"
    // with 2.5 gives "x3".
    if (first < 0) {
        p.prefix = format;
        p.minInteger = 1;
        return p;
    }
    p.prefix = format.left(first);
    p.suffix = format.mid(last + 1);
    const QString pattern = format.mid(first, last - first + 1);
    const int point = pattern.indexOf(QLatin1Char('.'));
    const QString integer = point < 0 ? pattern : pattern.left(point);
    const QString fraction = point < 0 ? QString() : pattern.mid(point + 1);
    p.grouping = integer.contains(QLatin1Char(','));
    // Only zeros set a minimum digit count; a '#' in the fraction allows one more optional
    // decimal, so "0.0#" shows one or two.
    p.minInteger = int(integer.count(QLatin1Char('0')));
    p.minDecimals = int(fraction.count(QLatin1Char('0')));
    p.maxDecimals = p.minDecimals + int(fraction.count(QLatin1Char('#')));
    return p;
}

// Adds one unit in the last place of a digit string.
void increment(std::string &digits)
{
    for (auto it = digits.rbegin(); it != digits.rend(); ++it) {
        if (*it == '9') {
            *it = '0';
        } else {
            ++*it;
            return;
        }
    }
    // Reached only when every digit was a nine: "999" becomes "1000".
    digits.insert(digits.begin(), '1');
}

QString grouped(const std::string &integer)
{
    QString out;
    const int n = int(integer.size());
    for (int i = 0; i < n; ++i) {
        // A comma goes before each group of three counted from the right: "1234567" gives
        // "1,234,567".
        if (i > 0 && (n - i) % 3 == 0)
            out += QLatin1Char(',');
        out += QLatin1Char(integer[size_t(i)]);
    }
    return out;
}

QString quotedLiteral(const QString &text)
{
    if (text.isEmpty())
        return {};
    QString inner = text;
    // Any double quote inside is dropped so the text stays one quoted run.
    inner.remove(QLatin1Char('"'));
    return QLatin1Char('"') + inner + QLatin1Char('"');
}

} // namespace

QString formatNumber(double value, const QString &format)
{
    if (format.isEmpty() || !std::isfinite(value))
        return FloatToText(value);
    const NumberPattern p = parsePattern(format);
    const Decimal15 d = Decimal15::of(value);

    // Split the 15 significant digits at the decimal point.
    std::string integer;
    std::string fraction;
    // point is the number of integer digits: digits "12345" with exponent 1 split into "12" and
    // "345".
    const int point = d.exponent + 1;
    const int count = int(d.digits.size());
    if (point <= 0) {
        integer = "0";
        // Example: digits "5" with exponent -3 give point -2, integer "0" and fraction "005".
        fraction = std::string(size_t(-point), '0') + d.digits;
    } else if (point >= count) {
        integer = d.digits + std::string(size_t(point - count), '0');
    } else {
        integer = d.digits.substr(0, size_t(point));
        fraction = d.digits.substr(size_t(point));
    }

    if (int(fraction.size()) > p.maxDecimals) {
        // Half up on the first dropped digit: fraction "345" with two decimals keeps "34" and, as
        // the next digit is 5, rounds to "35".
        const bool up = fraction[size_t(p.maxDecimals)] >= '5';
        fraction.resize(size_t(p.maxDecimals));
        if (up) {
            // The carry may cross the point, so integer and fraction are incremented as one string
            // and split again keeping the fraction's length: "9" and "99" become "1000", split
            // into "10" and "00".
            std::string all = integer + fraction;
            increment(all);
            integer = all.substr(0, all.size() - fraction.size());
            fraction = all.substr(integer.size());
        }
    }
    // Trailing zeros are trimmed down to the minimum, then the fraction is padded up to it.
    while (int(fraction.size()) > p.minDecimals && fraction.back() == '0')
        fraction.pop_back();
    while (int(fraction.size()) < p.minDecimals)
        fraction.push_back('0');

    const size_t firstDigit = integer.find_first_not_of('0');
    // Leading zeros are stripped, then padded back to the minimum: "#.00" shows 0.5 as ".50".
    integer = firstDigit == std::string::npos ? std::string() : integer.substr(firstDigit);
    // Tested after rounding, so -0.001 with "0.00" prints "0.00" and not "-0.00".
    const bool zero = integer.empty() && fraction.find_first_not_of('0') == std::string::npos;
    while (int(integer.size()) < p.minInteger)
        integer.insert(integer.begin(), '0');

    QString out;
    if (d.negative && !zero)
        out += QLatin1Char('-');
    out += p.prefix;
    out += p.grouping ? grouped(integer) : QString::fromLatin1(integer.c_str());
    if (!fraction.empty())
        out += QLatin1Char('.') + QString::fromLatin1(fraction.c_str());
    out += p.suffix;
    return out;
}

std::optional<double> toNumber(const QVariant &value)
{
    if (value.typeId() == QMetaType::QString) // a shown amount may carry thousands separators, in their places
        return NumberFromText(value.toString());
    // Any other type goes to NumberFromValue.
    return NumberFromValue(value);
}

QDateTime toDateTime(const QVariant &value, bool *hasTime)
{
    if (hasTime)
        *hasTime = false;
    // A null value gives an invalid QDateTime.
    if (value.isNull())
        return {};
    // A date alone is taken at midnight and does not count as having a time.
    if (value.typeId() == QMetaType::QDate)
        return QDateTime(value.toDate(), QTime(0, 0));
    if (value.typeId() == QMetaType::QDateTime) {
        if (hasTime)
            *hasTime = true;
        return value.toDateTime();
    }
    if (value.typeId() != QMetaType::QString)
        return {};
    // Year, month and day are separated by '-', '/' or '.', with an optional time after a space or
    // 'T'; seconds are optional and a fraction of a second is matched and dropped.
    static const QRegularExpression re(QStringLiteral(
        R"(^\s*(\d{4})[-/.](\d{1,2})[-/.](\d{1,2})(?:[ T](\d{1,2}):(\d{1,2})(?::(\d{1,2}))?(?:\.\d+)?)?\s*$)"));
    const QRegularExpressionMatch m = re.match(value.toString());
    if (!m.hasMatch())
        return {};
    const QDate date(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    QTime time(0, 0);
    if (m.hasCaptured(4)) {
        // Missing seconds capture as empty, which toInt reads as 0.
        time = QTime(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt());
        if (hasTime)
            *hasTime = true;
    }
    // Out-of-range parts, such as month 13 or hour 25, give an invalid result.
    if (!date.isValid() || !time.isValid())
        return {};
    return QDateTime(date, time);
}

bool toBool(const QVariant &value)
{
    if (value.isNull())
        return false;
    if (value.typeId() == QMetaType::QString) {
        const QString s = value.toString().trimmed();
        // "true" in any case counts; any other string is true only when it reads as a nonzero
        // number.
        if (s.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
            return true;
    }
    const std::optional<double> n = toNumber(value);
    return n && *n != 0.0;
}

QString excelNumberFormat(const QString &format)
{
    if (format.isEmpty())
        return {};
    int first = -1;
    int last = -1;
    for (int i = 0; i < format.size(); ++i) {
        if (isPatternChar(format.at(i))) {
            if (first < 0)
                first = i;
            last = i;
        }
    }
    // Without pattern characters no Excel number format is given.
    if (first < 0)
        return {};
    // The text around the pattern is quoted: "$#,##0.00 net" becomes "$" quoted, then #,##0.00,
    // then " net" quoted.
    return quotedLiteral(format.left(first)) + format.mid(first, last - first + 1)
        + quotedLiteral(format.mid(last + 1));
}

QString excelDateFormat(const QString &format, bool withTime)
{
    if (format.isEmpty())
        return withTime ? QStringLiteral("yyyy-mm-dd hh:mm:ss") : QStringLiteral("yyyy-mm-dd");
    // Qt's MM (month) and mm (minutes) are both "mm" in Excel, which tells them apart by position.
    static const QString plain = QStringLiteral("ymdhs -/:.,");
    const QString lower = format.toLower();
    QString out;
    QString literal;
    // Letters and separators Excel knows pass through; each run of other characters is quoted as
    // literal text, e.g. "yyyy-MM-dd ap" ends in "ap" quoted.
    for (const QChar c : lower) {
        if (plain.contains(c)) {
            out += quotedLiteral(literal);
            literal.clear();
            out += c;
        } else {
            literal += c;
        }
    }
    out += quotedLiteral(literal);
    return out;
}

QString lookupKey(const QVariant &value)
{
    // Forwards to LookupKey, which sets how lookup keys compare.
    return LookupKey(value);
}

} // namespace platform::gridformat
