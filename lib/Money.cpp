/*
 * Does money arithmetic on exact decimal values. A double is read through its 15-significant-digit
 * decimal form (platform::Decimal15) as an integer mantissa and a count of decimals, then scaled
 * to int64 units of 1/10000 yuan. Sums and differences of units are checked for overflow, and
 * products of two unit amounts are formed in __int128 and rounded once. RoundMoney rounds a double
 * through the same decimal form with divideRounded. The throwing forms raise OutOfReach, while the
 * Held and Units forms return nothing instead.
 */
#include "lib/Money.h"

#include "platform/base/FloatText.h"
#include "platform/base/Values.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>

namespace {

using Decimal = platform::Decimal15;

constexpr std::int64_t powerOfTen(int n)
{
    std::int64_t p = 1;
    for (int i = 0; i < n; ++i)
        p *= 10;
    return p;
}

enum class Halves { AwayFromZero, ToEven };

// value / 10^shift rounded to a whole number; shift at most 18.
std::int64_t divideRounded(std::int64_t value, int shift, Halves halves)
{
    if (shift <= 0)
        return value;
    const std::int64_t divisor = powerOfTen(shift);
    std::int64_t quotient = value / divisor;
    const std::int64_t remainder = value % divisor;
    const std::int64_t twice = 2 * (remainder < 0 ? -remainder : remainder);
    const std::int64_t step = value < 0 ? -1 : 1;
    // Example with shift 2: 1250 gives quotient 12 and an exact half, so away from zero makes 13
    // and to even keeps 12; -1250 likewise gives -13 or -12.
    if (twice > divisor || (twice == divisor && (halves == Halves::AwayFromZero || quotient % 2 != 0)))
        quotient += step;
    return quotient;
}

double fromText(const std::string &text)
{
    double value = 0;
    // from_chars reads in the C locale whatever the user's locale is; on a parse failure, value
    // stays 0.
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}

// The amount with at most `places` decimals, after adding `plus` hundredths (0 or 1).
double roundDecimal(double amount, int places, int plusHundredths, Halves halves)
{
    if (!std::isfinite(amount))
        return amount;
    const Decimal d = Decimal::of(amount);
    int scale = d.scale();
    // Fifteen significant digits and no decimals left: a whole number already.
    if (scale <= 0)
        return fromText(money::FloatToText(amount).toStdString());
    // 15 digits and more than 18 decimals: below a thousandth, so nothing is left after rounding.
    if (scale > 18)
        return 0.0;
    std::int64_t value = d.mantissa();
    if (plusHundredths != 0) {
        // Example for whole yuan: 2.5 is 25 at scale 1, widened to 250 at scale 2, plus one
        // hundredth is 251, which rounds to 3. 2.49 becomes 250, an exact half, and rounds to even
        // 2.
        if (scale < 2) {
            value *= powerOfTen(2 - scale);
            scale = 2;
        }
        value += plusHundredths * powerOfTen(scale - 2);
    }
    if (scale < places) {
        value *= powerOfTen(places - scale);
        scale = places;
    }
    // Example for two decimals: 12.345 is 12345 at scale 3, so one digit is dropped; the half
    // rounds away from zero to 1235, giving 12.35.
    const std::int64_t rounded = divideRounded(value, scale - places, halves);
    if (rounded == 0)
        return 0.0;
    return double(rounded) / double(powerOfTen(places));
}

} // namespace

namespace money {

QString FloatToText(double value)
{
    return platform::FloatToText(value);
}

OutOfReach::OutOfReach()
    : platform::AppError(QStringLiteral("金额超出可以计算的范围,请核对!"))
{ }

std::int64_t ToUnits(double value)
{
    if (std::isnan(value))
        return 0;
    // never clamped: a stored clamp is a wrong amount that looks like a real one
    if (!platform::IsHeldNumber(value))
        throw OutOfReach();

    const Decimal d = Decimal::of(value);
    // Example: 12.5 is 125 at scale 1, so shift -3 multiplies it by 1000 to 125000 units; 1.23456
    // has shift 1 and rounds to 12346.
    const int shift = d.scale() - 4;
    if (shift > 18)
        return 0;
    if (shift >= 0)
        return divideRounded(d.mantissa(), shift, Halves::AwayFromZero);
    std::int64_t units = d.mantissa();
    for (int i = 0; i < -shift; ++i) {
        if (__builtin_mul_overflow(units, 10, &units))
            throw OutOfReach();
    }
    return units;
}

double FromUnits(std::int64_t units)
{
    return double(units) / 10000.0;
}

namespace {

// a × b in 1/10^places yuan, rounded once with halves away from zero.
__int128 roundedProduct(std::int64_t a, std::int64_t b, int places)
{
    // Two unit amounts multiply into 1/10^8 yuan, which can exceed int64, hence __int128. Example:
    // 1.5 × 2.25 at two places is 15000 × 22500 = 337500000; adding the half 500000 and dividing
    // by 10^6 gives 338, that is 3.38.
    const __int128 product = static_cast<__int128>(a) * b; // 1/10^8 yuan
    const __int128 divisor = powerOfTen(8 - places);
    const __int128 half = divisor / 2;
    return product >= 0 ? (product + half) / divisor : (product - half) / divisor;
}

double amountOf(__int128 rounded, int places)
{
    if (rounded == 0)
        return 0.0;
    return double(rounded) / double(powerOfTen(places));
}

constexpr double kMostHeld = platform::kMostHeldNumber; // whole yuan below the 64-bit limit of 1/10000 yuan

} // namespace

std::optional<std::int64_t> HeldUnits(double value)
{
    if (!platform::IsHeldNumber(value))
        return std::nullopt;
    return ToUnits(value);
}

std::optional<std::int64_t> AddUnits(std::int64_t a, std::int64_t b)
{
    std::int64_t sum = 0;
    if (__builtin_add_overflow(a, b, &sum))
        return std::nullopt;
    return sum;
}

std::int64_t Plus(std::int64_t a, std::int64_t b)
{
    const std::optional<std::int64_t> sum = AddUnits(a, b);
    if (!sum)
        throw OutOfReach();
    return *sum;
}

std::int64_t Minus(std::int64_t a, std::int64_t b)
{
    std::int64_t difference = 0;
    if (__builtin_sub_overflow(a, b, &difference))
        throw OutOfReach();
    return difference;
}

std::optional<std::int64_t> MultiplyUnits(std::int64_t a, std::int64_t n)
{
    std::int64_t product = 0;
    if (__builtin_mul_overflow(a, n, &product))
        return std::nullopt;
    return product;
}

double Multiply(double a, double b, int places)
{
    // Places outside 0..4 are clamped, which keeps the divisor 10^(8 - places) between 10^4 and
    // 10^8.
    places = std::clamp(places, 0, 4);
    return amountOf(roundedProduct(ToUnits(a), ToUnits(b), places), places);
}

std::optional<double> MultiplyHeld(double a, double b, int places)
{
    places = std::clamp(places, 0, 4);
    const std::optional<std::int64_t> ua = HeldUnits(a);
    const std::optional<std::int64_t> ub = HeldUnits(b);
    if (!ua || !ub)
        return std::nullopt;
    const __int128 rounded = roundedProduct(*ua, *ub, places);
    // The limit scales the largest held whole yuan to the product's own unit of 1/10^places yuan.
    const __int128 limit = static_cast<__int128>(kMostHeld) * powerOfTen(places);
    if (rounded > limit || rounded < -limit)
        return std::nullopt;
    return amountOf(rounded, places);
}

double RoundMoney(double amount, bool wholeYuan)
{
    if (wholeYuan)
        return roundDecimal(amount, 0, 1, Halves::ToEven);
    return roundDecimal(amount, 2, 0, Halves::AwayFromZero);
}

} // namespace money
