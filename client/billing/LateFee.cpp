/*
 * Works out late fees, amounts due and payment balances for bills in exact integer arithmetic
 * instead of doubles. Amounts are taken to 1/10000-yuan units and rates to whole 10^-12 in 128-bit
 * integers. ReadLateFeeSettings checks the setting texts first and refuses bad ones with an
 * AppError. CalcLateFee combines the rent and other fees with those settings. Any sum that does
 * not fit 64 bits raises money::OutOfReach instead of wrapping.
 */
#include "client/billing/LateFee.h"

#include "lib/Money.h"
#include "platform/base/Error.h"
#include "platform/base/FloatText.h"
#include "platform/base/Values.h"

#include <cmath>
#include <limits>

namespace latefee {

namespace {

using Wide = __int128;

constexpr int kRatePlaces = 12; // rates are taken to 12 decimals
constexpr int kUnitPlaces = 4; // amounts in 1/10000 yuan (money::ToUnits)

Wide powerOfTen(int n)
{
    Wide p = 1;
    for (int i = 0; i < n; ++i)
        p *= 10;
    return p;
}

// value / 10^shift, halves away from zero.
Wide divideRounded(Wide value, int shift)
{
    // A zero or negative shift multiplies instead, so rateUnits can scale coarse rates up.
    if (shift <= 0)
        return value * powerOfTen(-shift);
    const Wide divisor = powerOfTen(shift);
    Wide quotient = value / divisor;
    const Wide remainder = value % divisor;
    // Compares twice the remainder with the divisor to round halves away from zero. With value -15
    // and shift 1, the quotient is -1 and the remainder -5, so twice is 10 and the result is -2.
    const Wide twice = 2 * (remainder < 0 ? -remainder : remainder);
    if (twice >= divisor)
        quotient += value < 0 ? -1 : 1;
    return quotient;
}

// A rate as a whole number of 10^-12.
Wide rateUnits(double rate)
{
    const platform::Decimal15 d = platform::Decimal15::of(rate);
    const int scale = d.scale();
    if (scale > kRatePlaces + 18)
        return 0;
    // Rescales the mantissa to 12 places. For a rate of 0.0005 with mantissa 5 and scale 4, the
    // shift is -8, giving 5×10^8.
    return divideRounded(Wide(d.mantissa()), scale - kRatePlaces);
}

double settingNumber(const QString &text, const QString &label)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return 0;
    const std::optional<double> value = platform::NumberFromText(t);
    // a rate beyond 1000 a day is no rate, and would not fit the computation
    if (!value || std::fabs(*value) > 1000)
        throw platform::AppError(
            QStringLiteral("基本设置中的“%1”不是有效的数值（%2），请先在基本设置中改正！").arg(label, text));
    return *value;
}

int settingDays(const QString &text, const QString &label)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return 0;
    bool ok = false;
    const int days = t.toInt(&ok);
    // The bounds keep later day products well inside the 128-bit range.
    if (!ok || days < -100000 || days > 100000)
        throw platform::AppError(
            QStringLiteral("基本设置中的“%1”不是整数（%2），请先在基本设置中改正！").arg(label, text));
    return days;
}

// A sum in the 128-bit work range back in 64 bits; refused, never wrapped, when it does not fit.
qint64 narrow(Wide value)
{
    // The bound is symmetric, so the lowest qint64 is refused as well.
    if (value > Wide(std::numeric_limits<qint64>::max()) || value < -Wide(std::numeric_limits<qint64>::max()))
        throw money::OutOfReach();
    return qint64(value);
}

double centsToAmount(Wide cents)
{
    // Cents become yuan and are then rounded to two decimals.
    return money::RoundMoney(double(narrow(cents)) / 100.0, false);
}

} // namespace

LateFeeSettings ReadLateFeeSettings(const QString &rentRate, const QString &rentGraceDays, const QString &otherRate,
    const QString &otherGraceDays, bool roundMoney)
{
    LateFeeSettings s;
    s.RentLateRate = settingNumber(rentRate, QStringLiteral("每天房租滞纳率"));
    s.RentGraceDays = settingDays(rentGraceDays, QStringLiteral("房租免滞纳金天数"));
    s.OtherLateRate = settingNumber(otherRate, QStringLiteral("每天非房租滞纳率"));
    s.OtherGraceDays = settingDays(otherGraceDays, QStringLiteral("非房租免滞纳金天数"));
    s.RoundMoney = roundMoney;
    return s;
}

LateFee CalcLateFee(const BillFees &fees, int days, const LateFeeSettings &settings)
{
    const Wide rent = money::ToUnits(fees.Rent);
    Wide total = rent;
    for (double fee : fees.Others)
        total += money::ToUnits(fee);
    const Wide others = total - rent;

    // each term in 10^-16 yuan (amount units x rate units), never below 0
    const Wide rentTerm = Wide(days - settings.RentGraceDays) * rent * rateUnits(settings.RentLateRate);
    const Wide otherTerm = Wide(days - settings.OtherGraceDays) * others * rateUnits(settings.OtherLateRate);
    const Wide fee = (rentTerm > 0 ? rentTerm : 0) + (otherTerm > 0 ? otherTerm : 0);
    // Dividing by 10^14 turns 10^-16 yuan into cents, so the example gives 500 cents, which is 5
    // yuan.
    const Wide feeCents = divideRounded(fee, kUnitPlaces + kRatePlaces - 2);

    LateFee result;
    // Uses only the rent grace days and can be negative.
    result.ArrearsDays = days - settings.RentGraceDays;
    result.Fee = centsToAmount(feeCents);
    // Multiplying cents by 100 turns them into 1/10000-yuan units before they are added to the
    // fees.
    const Wide dueUnits = total + feeCents * 100;
    result.AmountDue = money::RoundMoney(money::FromUnits(narrow(dueUnits)), settings.RoundMoney);
    return result;
}

std::optional<int> DaysSinceReading(const QDate &readingDate, const QDate &today)
{
    if (!readingDate.isValid() || !today.isValid())
        return std::nullopt;
    // A reading date after today gives a negative count.
    return int(readingDate.daysTo(today));
}

double AddDifference(double a, double b, double c)
{
    const qint64 units = money::Minus(money::Plus(money::ToUnits(a), money::ToUnits(b)), money::ToUnits(c));
    return money::RoundMoney(money::FromUnits(units), false);
}

double PaymentBalance(double amountToCollect, double received)
{
    // The result is amount to collect less received, to the cent.
    return AddDifference(amountToCollect, 0, received);
}

std::optional<double> BalanceFromText(const QString &text, double amountToCollect, double received)
{
    const QString t = text.trimmed();
    // Empty text falls back to the computed balance, unreadable text gives nothing, and a typed
    // number is rounded to two decimals.
    if (t.isEmpty())
        return PaymentBalance(amountToCollect, received);
    const std::optional<double> value = platform::NumberFromText(t);
    if (!value)
        return std::nullopt;
    return money::RoundMoney(*value, false);
}

} // namespace latefee
