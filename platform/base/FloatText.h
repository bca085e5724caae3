#pragma once

#include <QString>

#include <cstdint>
#include <string>

namespace platform {

// A finite double as at most 15 significant decimal digits: value = d1.d2d3... x 10^exponent.
struct Decimal15
{
    bool negative = false;
    std::string digits = "0"; // no trailing zeros; "0" for zero
    int exponent = 0;

    static Decimal15 of(double value);
    // The digits as a whole number and the count of decimals it stands for (negative for a whole number with
    // trailing zeros, as in 1e20).
    std::int64_t mantissa() const;
    int scale() const { return int(digits.size()) - 1 - exponent; }
};

// A number as the program writes it into texts: the shortest form with up to 15 significant digits, no exponent,
// no trailing zeros ("10", "0.5", "1234.56", "-35.2"); "NAN", "INF", "-INF" for the non-finite values.
QString FloatToText(double value);

} // namespace platform
