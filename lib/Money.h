#pragma once

#include "platform/base/Error.h"

#include <QString>

#include <cstdint>
#include <optional>

namespace money {

// An amount as the program writes it into texts and passes it to MoneyToChinese: the shortest form with up to
// 15 significant digits, no exponent, no trailing zeros ("10", "0.5", "1234.56", "-35.2").
QString FloatToText(double value);

// An amount the program cannot hold or a sum that leaves the range, refused with "金额超出可以计算的范围,请核对!"
// (or a message naming the amount); nothing is clamped or wrapped.
class OutOfReach : public platform::AppError
{
public:
    OutOfReach();
    using platform::AppError::AppError;
};

// An amount in 1/10000 yuan, read exactly from the value's 15-significant-digit text. For amounts already held
// (HeldUnits): one that is not raises OutOfReach; NaN, which no typed or stored number gives, reads as 0.
std::int64_t ToUnits(double value);
double FromUnits(std::int64_t units);

// Checked forms for sums that must never wrap: the amount in 1/10000 yuan when it is finite and at most
// 922,337,203,685,477 yuan either way (platform::kMostHeldNumber); a + b and a × n, nothing when the result leaves
// the 64-bit range.
std::optional<std::int64_t> HeldUnits(double value);
std::optional<std::int64_t> AddUnits(std::int64_t a, std::int64_t b);
std::optional<std::int64_t> MultiplyUnits(std::int64_t a, std::int64_t n);
// a + b and a - b, raising OutOfReach when the result leaves the 64-bit range.
std::int64_t Plus(std::int64_t a, std::int64_t b);
std::int64_t Minus(std::int64_t a, std::int64_t b);

// a × b, each read exactly in 1/10000 yuan, the exact product rounded once to `places` decimals (0 to 4) with
// halves away from zero: unit price × usage, amount × count.
double Multiply(double a, double b, int places = 4);
// Multiply, nothing when a factor or the rounded product is not held (HeldUnits).
std::optional<double> MultiplyHeld(double a, double b, int places = 4);

// Money rounding: with wholeYuan, round(amount + 0.01) with halves to even; otherwise two decimals with
// halves away from zero.
double RoundMoney(double amount, bool wholeYuan);

} // namespace money
