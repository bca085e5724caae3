#include "client/tenancy/CheckInCharge.h"

#include "client/core/PaymentType.h"
#include "lib/DatetimeBase.h"
#include "lib/Money.h"
#include "platform/base/Error.h"
#include "platform/base/Values.h"

#include <algorithm>
#include <cstdint>

namespace {

void requireDate(const QDate &date, const QString &what)
{
    if (!date.isValid())
        throw platform::AppError(what + QStringLiteral("不能为空!"));
}

// The monthly amount of a fee, 0 when it is switched off.
double feeAmount(const CheckInRoomFee &fee)
{
    if (!fee.on)
        return 0;
    const std::optional<double> value = platform::NumberFromText(fee.value);
    if (!value) {
        const QString caption = fee.caption.isEmpty() ? QStringLiteral("收费项目") : fee.caption;
        throw platform::AppError(QStringLiteral("房屋的%1金额不是数值,请先在房屋资料里更正!").arg(caption));
    }
    return *value;
}

// The first period: s days of the start month's L, or a whole month when the start day is the settlement day.
struct FirstPeriod
{
    int days = 0; // s
    int monthDays = 0; // L
    bool wholeMonth = false; // D = P
};

FirstPeriod firstPeriod(const QDate &start, int settlementDay)
{
    FirstPeriod period;
    period.monthDays = start.daysInMonth();
    const int day = start.day();
    const int settlement = settlementDay == 0 ? period.monthDays : std::min(settlementDay, period.monthDays);
    if (day == settlement) {
        period.wholeMonth = true;
        period.days = period.monthDays;
        return period;
    }
    // up to the settlement day of this month, or of the next one when it has passed
    QDate end = SettlementDate(start.year(), start.month(), settlementDay);
    if (day > settlement) {
        const QDate next = TclassDatetimeBase().AddMonths(start.year(), start.month(), 1, 1);
        end = SettlementDate(next.year(), next.month(), settlementDay);
    }
    period.days = int(start.daysTo(end)) + 1;
    return period;
}

// A monthly amount for the first period: the part of a month, plus the whole months left of the cycle.
double forFirstPeriod(double monthly, PaymentType type, const FirstPeriod &period)
{
    const int wholeMonths = CycleMonths(type) - 1;
    return monthly * period.days / period.monthDays + wholeMonths * monthly;
}

} // namespace

CheckInCharge CalcCheckInCharge(const CheckInTenancy &tenancy, const CheckInRoom &room, const CheckInSettings &settings)
{
    const int settlementDay = SettlementDayFromText(tenancy.jfdate);
    requireDate(tenancy.startdate, QStringLiteral("合同开始日期"));
    const std::optional<PaymentType> type = PaymentTypeFromText(tenancy.jzlx);
    // the day count gives the rent of a daily payer, and of a text that is no payment type
    const bool byDayCount = !type || *type == PaymentType::Daily;
    if (byDayCount)
        requireDate(tenancy.enddate, QStringLiteral("合同结束日期"));
    std::array<double, 8> monthlyFees {};
    monthlyFees[0] = feeAmount(room.fee0);
    monthlyFees[1] = feeAmount(room.fee01);
    for (std::size_t i = 0; i < room.customFees.size(); ++i)
        monthlyFees[i + 2] = feeAmount(room.customFees[i]);

    const double rent = tenancy.fwzj;
    const FirstPeriod period = firstPeriod(tenancy.startdate, settlementDay);
    CheckInCharge charge;

    double yjfy = rent;
    if (byDayCount && tenancy.startdate != tenancy.enddate) {
        const int days = int(tenancy.startdate.daysTo(tenancy.enddate));
        charge.rzfzts = days;
        yjfy = days * rent;
    }
    if (type && *type != PaymentType::Daily) {
        if (period.wholeMonth)
            yjfy = CycleMonths(*type) * rent;
        else
            yjfy = double(period.days) / period.monthDays * rent + (CycleMonths(*type) - 1) * rent;
    }
    if (!type || *type != PaymentType::Daily)
        charge.rzfzts = period.days;

    std::array<double, 8> fees {};
    if (type) {
        for (std::size_t i = 0; i < fees.size(); ++i)
            fees[i] = *type == PaymentType::Daily ? monthlyFees[i] : forFirstPeriod(monthlyFees[i], *type, period);
    }

    const bool roundMoney = settings.RoundMoney;
    charge.yjfy = money::RoundMoney(yjfy, roundMoney);
    charge.rzds = money::RoundMoney(fees[0], roundMoney);
    charge.rzqt = money::RoundMoney(fees[1], roundMoney);
    for (std::size_t i = 0; i < charge.field.size(); ++i)
        charge.field[i] = money::RoundMoney(fees[i + 2], roundMoney);
    charge.hj = CheckInTotal(tenancy.sbyj, charge.yjfy, charge.rzds, charge.rzqt, charge.field, roundMoney);
    charge.ysje = charge.hj;
    return charge;
}

double CheckInTotal(
    double sbyj, double yjfy, double rzds, double rzqt, const std::array<double, 6> &field, bool roundMoney)
{
    std::int64_t units = 0;
    for (const double amount : {sbyj, yjfy, rzds, rzqt})
        units = money::Plus(units, money::ToUnits(amount));
    for (const double amount : field)
        units = money::Plus(units, money::ToUnits(amount));
    return money::RoundMoney(money::FromUnits(units), roundMoney);
}

CheckInAmounts SettleCheckInAmounts(double total, std::optional<double> typedReceived)
{
    CheckInAmounts amounts;
    amounts.ysje = total;
    amounts.hj = typedReceived ? *typedReceived : total;
    amounts.yskye = money::FromUnits(money::Minus(money::ToUnits(amounts.ysje), money::ToUnits(amounts.hj)));
    return amounts;
}

QDate RentValidUntil(const QString &paymentType, const QString &settlementDay, const QDate &startDate)
{
    const int settlement = SettlementDayFromText(settlementDay);
    requireDate(startDate, QStringLiteral("合同开始日期"));
    const std::optional<PaymentType> type = PaymentTypeFromText(paymentType);
    if (!type || *type == PaymentType::Daily)
        return {};

    TclassDatetimeBase dates;
    if (*type == PaymentType::Monthly) {
        if (settlement == 0) {
            // a start on the month's last day is the settlement day itself: its whole month runs to the next
            // month's last day
            if (startDate.day() == startDate.daysInMonth()) {
                const QDate next = dates.AddMonths(startDate.year(), startDate.month(), 1, 1);
                return dates.LastDayOfMonth(next);
            }
            return dates.LastDayOfMonth(startDate);
        }
        // still this month's settlement day, else the next month's; a start on the settlement day pays a whole
        // month, up to the same day of the next month
        if (startDate.day() < std::min(settlement, startDate.daysInMonth()))
            return SettlementDate(startDate.year(), startDate.month(), settlement);
        const QDate next = dates.AddMonths(startDate.year(), startDate.month(), 1, 1);
        return SettlementDate(next.year(), next.month(), settlement);
    }
    // the settlement day in the month a whole cycle after the start; a year after 29 February is 28 February
    const QDate cycleEnd = dates.AddMonths(startDate.year(), startDate.month(), startDate.day(), CycleMonths(*type));
    if (!cycleEnd.isValid())
        return {};
    return SettlementDate(cycleEnd.year(), cycleEnd.month(), settlement);
}
