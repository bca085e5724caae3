/*
 * Formats doubles as plain decimal text through Decimal15, which rounds to 15 significant digits
 * with to_chars in scientific form and splits that into sign, digit string and exponent;
 * FloatToText places the decimal point from the exponent.
 */
#include "platform/base/FloatText.h"

#include <charconv>
#include <cmath>

namespace platform {

Decimal15 Decimal15::of(double value)
{
    Decimal15 d;
    if (value == 0 || !std::isfinite(value))
        return d;
    char buffer[64];
    // Precision 14 after the point gives 15 significant digits, e.g. 1234.56 becomes
    // "1.23456000000000e+03".
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific, 14).ptr;
    const std::string text(buffer, end); // "-d.dddddddddddddde+XX"
    const std::size_t e = text.find('e');
    std::string mantissa = text.substr(0, e);
    d.negative = mantissa.front() == '-';
    if (d.negative)
        mantissa.erase(0, 1);
    mantissa.erase(1, 1); // the point
    // Trailing zeros go, so the example leaves digits "123456" with exponent 3.
    while (mantissa.size() > 1 && mantissa.back() == '0')
        mantissa.pop_back();
    d.digits = mantissa;
    d.exponent = std::stoi(text.substr(e + 1));
    return d;
}

// At most 15 digits, so the value fits in int64; e.g. 1234.56 gives 123456 with scale 6 - 1 - 3 =
// 2.
std::int64_t Decimal15::mantissa() const
{
    std::int64_t m = 0;
    for (char c : digits)
        m = m * 10 + (c - '0');
    return negative ? -m : m;
}

QString FloatToText(double value)
{
    if (std::isnan(value))
        return QStringLiteral("NAN");
    if (std::isinf(value))
        return value < 0 ? QStringLiteral("-INF") : QStringLiteral("INF");

    const Decimal15 d = Decimal15::of(value);
    const int count = int(d.digits.size());
    std::string text;
    if (d.negative)
        text += '-';
    // With exponent 3, digits "123456" split after four digits into "1234.56"; 1e20 has digits "1"
    // and gets 20 zeros appended.
    if (d.exponent >= 0) {
        if (count <= d.exponent + 1) {
            text += d.digits;
            text.append(std::size_t(d.exponent + 1 - count), '0');
        } else {
            text += d.digits.substr(0, std::size_t(d.exponent + 1));
            text += '.';
            text += d.digits.substr(std::size_t(d.exponent + 1));
        }
    } else {
        // e.g. 0.05 has digits "5" and exponent -2: one zero after "0." gives "0.05".
        text += "0.";
        text.append(std::size_t(-d.exponent - 1), '0');
        text += d.digits;
    }
    return QString::fromStdString(text);
}

} // namespace platform
