#pragma once

#include <QString>

#include <cstdint>
#include <optional>

namespace money {

// An amount as the program writes it into texts and passes it to MoneyToChinese: the shortest form with up to
// 15 significant digits, no exponent, no trailing zeros ("10", "0.5", "1234.56", "-35.2").
QString FloatToText(double value);

// An amount in 1/10000 yuan, read exactly from the value's 15-significant-digit text.
std::int64_t ToUnits(double value);
double FromUnits(std::int64_t units);

// Checked forms for sums that must never wrap: the amount in 1/10000 yuan when it is finite and at most
// 922,337,203,685,477 yuan either way (ToUnits clamps instead); a + b and a × n, nothing when the result leaves
// the 64-bit range.
std::optional<std::int64_t> HeldUnits(double value);
std::optional<std::int64_t> AddUnits(std::int64_t a, std::int64_t b);
std::optional<std::int64_t> MultiplyUnits(std::int64_t a, std::int64_t n);

// a × b, each read exactly in 1/10000 yuan, the exact product rounded once to `places` decimals (0 to 4) with
// halves away from zero: unit price × usage, amount × count.
double Multiply(double a, double b, int places = 4);
// Multiply, nothing when a factor or the rounded product is not held (HeldUnits).
std::optional<double> MultiplyHeld(double a, double b, int places = 4);

// Money rounding: with wholeYuan, round(amount + 0.01) with halves to even; otherwise two decimals with
// halves away from zero.
double RoundMoney(double amount, bool wholeYuan);

} // namespace money
