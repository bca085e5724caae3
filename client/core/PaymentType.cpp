/*
 * Pairs each payment type with its text and cycle months in a constexpr table indexed by the enum
 * value. A compile-time check keeps that order. It also parses a typed settlement day and turns
 * one into a date of a given month.
 */
#include "client/core/PaymentType.h"

#include "lib/DatetimeBase.h"
#include "platform/base/Error.h"
#include "platform/base/Values.h"

#include <array>
#include <cmath>

namespace {

struct PaymentTypeInfo
{
    PaymentType type;
    const char *text;
    int cycleMonths;
};

constexpr std::array<PaymentTypeInfo, 6> kPaymentTypes {{
    {PaymentType::Daily, "按天交租", 1},
    {PaymentType::Monthly, "月交租", 1},
    {PaymentType::TwoMonthly, "双月交租", 2},
    {PaymentType::Quarterly, "季度交租", 3},
    {PaymentType::HalfYearly, "半年交租", 6},
    {PaymentType::Yearly, "年交租", 12},
}};

constexpr bool inEnumOrder()
{
    for (std::size_t i = 0; i < kPaymentTypes.size(); ++i) {
        if (std::size_t(kPaymentTypes[i].type) != i)
            return false;
    }
    return true;
}
// Reordering either the enum or the table breaks the build instead of giving a type another type's
// text.
static_assert(inEnumOrder(), "the table is indexed by the enum");

const PaymentTypeInfo &infoOf(PaymentType type)
{
    return kPaymentTypes[std::size_t(type)];
}

} // namespace

std::optional<PaymentType> PaymentTypeFromText(const QString &text)
{
    for (const PaymentTypeInfo &info : kPaymentTypes) {
        // An exact comparison: a text with blanks around it matches no type.
        if (text == QString::fromUtf8(info.text))
            return info.type;
    }
    return std::nullopt;
}

QString PaymentTypeText(PaymentType type)
{
    return QString::fromUtf8(infoOf(type).text);
}

int CycleMonths(PaymentType type)
{
    return infoOf(type).cycleMonths;
}

int SettlementDayFromText(const QString &text)
{
    if (text.trimmed().isEmpty())
        throw platform::AppError(QStringLiteral("每月结算时间不能为空!"));
    const std::optional<double> number = platform::NumberFromText(text);
    // A number with a fraction, such as 15.5, fails the trunc test, and 32 fails the range test.
    if (!number || *number < 0 || *number > 31 || std::trunc(*number) != *number)
        throw platform::AppError(QStringLiteral("每月结算时间必须是0到31之间的整数,0表示月底结算!"));
    return int(*number);
}

QDate SettlementDate(int year, int month, int settlementDay)
{
    if (settlementDay < 0)
        return {};
    TclassDatetimeBase dates;
    // Day 0 becomes 31 and is clamped, so day 0 in February 2026 is 28 February.
    return dates.DayInMonthClamped(year, month, settlementDay == 0 ? 31 : settlementDay);
}
