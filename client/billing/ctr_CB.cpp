/*
 * Works out the bill of a room's meter reading from the lookups' settings, tenancy, room and
 * earlier bills, and completes it for saving. FillPreviousReadings seeds the readings and the rent
 * period. CalcBillRow fills the tenant, the fees scaled by the payment cycle and the rent, then
 * the meter fees and total through CalcMetersAndTotal. CompleteBillRow sets the dates and decides
 * whether the room's rent-valid-until date moves. m_headcountFee is shared between
 * CalcHeadcountWaterFee and CalcMetersAndTotal, so the first must run before the second for the
 * same row.
 */
#include "client/billing/ctr_CB.h"

#include "client/core/MeterReading.h"
#include "client/core/PaymentType.h"
#include "lib/AllClass.h"
#include "lib/DatetimeBase.h"
#include "lib/Money.h"
#include "platform/base/Error.h"

#include <cstdint>

namespace {

using Units = std::int64_t;

// The engine's amounts are held and summed in 1/10000 yuan with checked arithmetic: an amount it cannot hold is
// refused, never clamped or wrapped.
[[noreturn]] void refuseAmount()
{
    throw platform::AppError(QStringLiteral("账单金额超出可以计算的范围,请核对刻度、用量、单价和收费标准!"));
}

Units units(double amount)
{
    const std::optional<Units> held = money::HeldUnits(amount);
    if (!held)
        refuseAmount();
    return *held;
}

Units plus(Units a, Units b)
{
    const std::optional<Units> sum = money::AddUnits(a, b);
    if (!sum)
        refuseAmount();
    return *sum;
}

Units times(Units a, std::int64_t n)
{
    const std::optional<Units> product = money::MultiplyUnits(a, n);
    if (!product)
        refuseAmount();
    return *product;
}

double amountOf(Units value)
{
    return money::FromUnits(value);
}

// yyyymm: 202403 gives year 2024, month 3.
int yearOf(int yyyymm)
{
    return yyyymm / 100;
}

int monthOf(int yyyymm)
{
    return yyyymm % 100;
}

// Invalid for a month number outside 1 to 12.
QDate monthStart(int yyyymm)
{
    return QDate(yearOf(yyyymm), monthOf(yyyymm), 1);
}

QString meterName(const BillSettings &settings, Meter m)
{
    return settings.MeterNames[std::size_t(m)];
}

} // namespace

Tclass_ctr_CB::Tclass_ctr_CB(BillLookups &lookups)
    : m_lookups(&lookups)
{ }

int Tclass_ctr_CB::ShiftMonth(int yyyymm, int months)
{
    // Counts months from year 0: 202401 shifted by -1 gives index 24287, which is 2023 and 11, so
    // 202312; 202311 shifted by 3 gives 202402.
    const int index = yearOf(yyyymm) * 12 + monthOf(yyyymm) - 1 + months;
    return (index / 12) * 100 + index % 12 + 1;
}

int Tclass_ctr_CB::CycleBackMonths(const QString &paymentType, bool readEveryMonth)
{
    const std::optional<PaymentType> type = PaymentTypeFromText(paymentType);
    // Reading every month, or an unknown payment type, looks back one month.
    if (readEveryMonth || !type)
        return 1;
    return CycleMonths(*type);
}

int Tclass_ctr_CB::feeMultiplier(const QString &paymentType)
{
    if (m_lookups->Settings().ReadEveryMonth)
        return 1;
    const std::optional<PaymentType> type = PaymentTypeFromText(paymentType);
    // An unknown payment type gives 0, so every fee scaled by it becomes 0.
    return type ? CycleMonths(*type) : 0;
}

double Tclass_ctr_CB::ScaleFeeByPayCycle(bool notCharged, const QString &paymentType, double monthlyAmount)
{
    // A waived fee is 0 whatever the cycle.
    if (notCharged)
        return 0;
    return ScaleByPayCycle(paymentType, monthlyAmount);
}

double Tclass_ctr_CB::ScaleByPayCycle(const QString &paymentType, double monthlyAmount)
{
    // Scaled in units: 30.5 a month on a three-month cycle gives 91.5.
    return amountOf(times(units(monthlyAmount), feeMultiplier(paymentType)));
}

void Tclass_ctr_CB::CalcHeadcountWaterFee(
    bool sharedByHeadcount, bool coldWaterNotCharged, double amountPerPerson, int persons, const QString &paymentType)
{
    // Reset on every call so a headcount fee from an earlier row does not carry over.
    m_headcountFee = 0;
    if (sharedByHeadcount && !coldWaterNotCharged)
        m_headcountFee = HeadcountFee(amountPerPerson, persons, feeMultiplier(paymentType));
}

double Tclass_ctr_CB::HeadcountFee(double amountPerPerson, int persons, int multiplier)
{
    // 12 per person, 3 persons and multiplier 2 give 72.
    return amountOf(times(times(units(amountPerPerson), persons), multiplier));
}

double Tclass_ctr_CB::CalcMonthRent(
    const BillTenancy &tenancy, const BillRoom &room, int readingMonth, const QString &paymentType)
{
    const std::optional<PaymentType> type = PaymentTypeFromText(paymentType);
    // An unknown type charges no rent; a one-month cycle charges the room's rent every month
    // without needing a start date.
    if (!type)
        return 0;
    const int cycle = CycleMonths(*type);
    if (cycle == 1)
        return room.rent;
    const QDate start = tenancy.startdate;
    if (!start.isValid())
        throw platform::AppError(QStringLiteral("合同开始日期不能为空!"));
    const int startMonth = start.year() * 100 + start.month();
    // No rent is charged in the check-in month itself.
    if (readingMonth == startMonth)
        return 0;
    // cycles start N, 2N ... months after check-in when the settlement day is the check-in day (or the month
    // end), else 1, N + 1 ... months after
    const int settlement = SettlementDayFromText(tenancy.jfdate);
    const int clamped = settlement == 0 ? 0 : std::min(settlement, start.daysInMonth());
    // Check-in 2024-01-15 on a three-month cycle: settlement day 15 (or 0) gives offset 0, so rent
    // falls due in 202404, 202407 and so on; day 1 gives offset 1, so 202402, 202405. A day past
    // the month's end is clamped, so 31 matches a check-in on 2024-02-29.
    const int offset = clamped != 0 && clamped != start.day() ? 1 : 0;
    const QDate reading = monthStart(readingMonth);
    const int months = (reading.year() - start.year()) * 12 + reading.month() - start.month();
    if (months % cycle != offset)
        return 0;
    // The whole cycle's rent is charged at once.
    return amountOf(times(units(room.rent), cycle));
}

void Tclass_ctr_CB::FillTenantContact(BillRow &row, qint64 tenantId)
{
    const TenantContact contact = m_lookups->Tenant(tenantId);
    row.lxr = contact.name;
    row.lxdh = contact.phone;
    row.sfzh = contact.idNumber;
}

BillTenancy Tclass_ctr_CB::requireTenancy(qint64 roomId)
{
    const std::optional<BillTenancy> tenancy = m_lookups->Tenancy(roomId);
    if (!tenancy)
        throw platform::AppError(QStringLiteral("该房间还未出租,不能进行抄表处理!"));
    return *tenancy;
}

void Tclass_ctr_CB::FillPreviousReadings(
    BillRow &row, int readingMonth, qint64 roomId, const QString &settlementDay, const QString &paymentType)
{
    const int settlement = SettlementDayFromText(settlementDay);
    const BillSettings settings = m_lookups->Settings();
    const int year = yearOf(readingMonth);
    const int month = monthOf(readingMonth);

    const int oneBack = ShiftMonth(readingMonth, -1);
    // One payment cycle back, or one month when readings are taken every month; also kept in
    // m_previousMonth.
    const int cycleBack = ShiftMonth(readingMonth, -CycleBackMonths(paymentType, settings.ReadEveryMonth));
    m_previousMonth = cycleBack;

    // Search order for the previous readings: the bill of cycleBack, then the bill of the month
    // before, then the newest bill before the reading month, then the tenancy's check-in readings.
    std::optional<PreviousBill> previous = m_lookups->BillOfMonth(roomId, cycleBack);
    if (!previous && oneBack != cycleBack)
        previous = m_lookups->BillOfMonth(roomId, oneBack);
    // a month without a bill in between: the newest earlier bill, before the readings taken at check-in
    if (!previous)
        previous = m_lookups->BillBefore(roomId, readingMonth);
    if (!previous) {
        // With no earlier bill at all, a room without a tenancy raises here.
        const BillTenancy tenancy = requireTenancy(roomId);
        PreviousBill initial;
        initial.readings = tenancy.initialReadings;
        initial.cbdatetime = tenancy.cs_cb_date;
        previous = initial;
    }

    row.upthismonth = cycleBack;
    for (const Meter m : kMeters) {
        const auto i = std::size_t(m);
        BillMeter &meter = row.meter(m);
        meter.previous = previous->readings[i];
        // The current reading starts at the previous one, so usage works out to 0 until a new
        // reading is typed.
        meter.current = previous->readings[i];
        meter.previousUsage = previous->usages[i];
    }
    row.up_cbdatetime = previous->cbdatetime;

    // the rent period: from this month's settlement day to the same day one payment cycle later
    const int day = settlement == 0 ? QDate(year, month, 1).daysInMonth() : settlement;
    row.cb_update = SettlementDate(year, month, day);
    const std::optional<PaymentType> type = PaymentTypeFromText(paymentType);
    if (type) {
        const int end = ShiftMonth(readingMonth, CycleMonths(*type));
        row.cb_thisdate = SettlementDate(yearOf(end), monthOf(end), day);
    } else {
        row.cb_thisdate = row.cb_update;
    }
}

void Tclass_ctr_CB::CalcMetersAndTotal(BillRow &row, const BillTenancy &tenancy, const BillRoom &room)
{
    const BillSettings settings = m_lookups->Settings();
    // Checks and their errors follow this order: cold, hot, power, gas.
    const Meter order[] = {Meter::Cold, Meter::Hot, Meter::Power, Meter::Gas};
    // readings no meter can show, before any usage is worked out from them
    for (const Meter m : order) {
        const BillMeter &meter = row.meter(m);
        if (tenancy.notCharged[std::size_t(m)])
            continue;
        if (!meter::IsReading(meter.current))
            throw platform::AppError(
                meterName(settings, m) + QStringLiteral("现刻度") + meter::ReadingRule() + QStringLiteral(",请核对!"));
        if (!meter::IsReading(meter.previous))
            throw platform::AppError(
                meterName(settings, m) + QStringLiteral("前刻度") + meter::ReadingRule() + QStringLiteral(",请核对!"));
        // a replaced meter's usage is typed, not worked out from the readings
        if (meter.changed && !meter::IsUsage(meter.usage))
            throw platform::AppError(
                meterName(settings, m) + QStringLiteral("用量") + meter::UsageRule() + QStringLiteral(",请核对!"));
    }
    for (const Meter m : order) {
        const auto i = std::size_t(m);
        BillMeter &meter = row.meter(m);
        // A waived meter is zeroed; its price stays as it was.
        if (tenancy.notCharged[i]) {
            meter.previous = 0;
            meter.usage = 0;
            meter.current = 0;
            meter.fee = 0;
            continue;
        }
        // Only the cold meter is billed by headcount, and only when that fee is not 0; its
        // readings stay as typed.
        const bool byHeadcount = m == Meter::Cold && m_headcountFee != 0;
        if (byHeadcount) {
            meter.usage = 0;
            meter.fee = m_headcountFee;
            continue;
        }
        // A replaced meter keeps its typed usage.
        if (!meter.changed) {
            // Subtracted in units, so 0.3 minus 0.1 gives exactly 0.2.
            const double d = amountOf(units(meter.current) - units(meter.previous));
            if (d < 0) {
                const QString name = meterName(settings, m);
                throw platform::AppError(m == Meter::Cold
                        ? name + QStringLiteral("刻度本月刻度不能小于上月或初始刻度,请核对!")
                        : QStringLiteral("(") + name + QStringLiteral("刻度)本月刻度不能小于上月或初始刻度,请核对!"));
            }
            meter.usage = d;
        }
        // Every charged meter not billed by headcount needs a price, even at usage 0.
        const std::optional<double> price = room.prices[i];
        if (!price)
            throw platform::AppError(QStringLiteral("房屋的") + meterName(settings, m)
                + QStringLiteral("单价为空,请先在房屋信息里设置单价!"));
        meter.price = *price;
        // a bill keeps its meter fees to the cent
        const std::optional<double> fee = money::MultiplyHeld(*price, meter.usage, 2);
        if (!fee)
            refuseAmount();
        meter.fee = *fee;
    }

    // The total is the rent, the two fees, every extra field and all four meter fees, which are 0
    // for waived meters.
    Units total = plus(plus(units(row.fwzj), units(row.dsf)), units(row.swf));
    for (const double f : row.field)
        total = plus(total, units(f));
    for (const BillMeter &meter : row.meters)
        total = plus(total, units(meter.fee));
    // to the cent; whole yuan, where the setting asks for it, only when the bill is charged
    const double due = money::RoundMoney(amountOf(total), false);
    row.zj = due;
    // The due, receivable and received amounts start equal.
    row.ysje = due;
    row.ssje = due;
}

void Tclass_ctr_CB::CalcBillRow(BillRow &row, qint64 roomId, int readingMonth)
{
    const BillTenancy tenancy = requireTenancy(roomId);
    const std::optional<BillRoom> found = m_lookups->Room(roomId);
    // A room without room data is refused with the same message as a room without a tenancy.
    if (!found)
        throw platform::AppError(QStringLiteral("该房间还未出租,不能进行抄表处理!"));
    const BillRoom &room = *found;
    const QString type = tenancy.jzlx;
    const int settlement = SettlementDayFromText(tenancy.jfdate);

    row.kh_id = tenancy.kh_id;
    row.jfdate = settlement;
    // Provisionally the number of days in the reading month; CompleteBillRow replaces it with the
    // settlement date's day.
    row.jfdate1 = QString::number(monthStart(readingMonth).daysInMonth());
    row.mans = tenancy.jznum;

    row.dsf = ScaleFeeByPayCycle(tenancy.isdsf, type, room.fee0);
    row.swf = ScaleFeeByPayCycle(tenancy.isswf, type, room.fee01);
    // Extra fields cannot be waived; they are only scaled.
    for (std::size_t i = 0; i < row.field.size(); ++i)
        row.field[i] = ScaleByPayCycle(type, room.field[i]);
    row.dsf1 = row.dsf;
    row.swf1 = row.swf;
    // Must run before CalcMetersAndTotal, which reads the headcount fee set here.
    CalcHeadcountWaterFee(
        room.coldByHeadcount, tenancy.notCharged[std::size_t(Meter::Cold)], room.coldPerPerson, tenancy.jznum, type);
    row.fwzj = CalcMonthRent(tenancy, room, readingMonth, type);
    FillTenantContact(row, tenancy.kh_id);
    CalcMetersAndTotal(row, tenancy, room);
}

QDate Tclass_ctr_CB::NextRentValidDate(
    const QString &paymentType, const QString &settlementDay, const QDate &readingDate)
{
    const int settlement = SettlementDayFromText(settlementDay);
    const std::optional<PaymentType> type = PaymentTypeFromText(paymentType);
    // Daily and unknown types, and an invalid reading date, give an invalid date, meaning no move.
    if (!type || *type == PaymentType::Daily || !readingDate.isValid())
        return {};
    // One payment cycle after the reading date, then placed on the settlement day of that month.
    const QDate shifted = TclassDatetimeBase().AddMonths(
        readingDate.year(), readingDate.month(), readingDate.day(), CycleMonths(*type));
    return SettlementDate(shifted.year(), shifted.month(), settlement);
}

RoomDateMove Tclass_ctr_CB::CompleteBillRow(
    BillRow &row, int readingMonth, ReadingWindow window, const QString &operatorName)
{
    const int year = yearOf(readingMonth);
    const int month = monthOf(readingMonth);
    // jfdate is optional on the row; without it nothing is completed.
    if (!row.jfdate)
        throw platform::AppError(QStringLiteral("每月结算时间不能为空!"));
    const int settlement = *row.jfdate;
    row.iscb = true;
    row.istrue = true;
    const std::optional<BillRoom> room = m_lookups->Room(row.fw_id);
    // A room without room data gets an invalid date, which counts as no date yet.
    const QDate roomDate = room ? room->zjyxq : QDate();

    const QDate readingDate = SettlementDate(year, month, settlement);
    row.jfdate1 = QString::number(readingDate.day());
    // A row without an operator has never been saved, and the adjustments below apply only then,
    // so saving an edited row again does not shift its period twice.
    const bool neverSaved = row.oprman_cb.isEmpty();
    // With settlement day 0, the period starts the day after the month's end and ends on the last
    // day of its end month.
    if (neverSaved && settlement == 0 && row.cb_update.isValid() && row.cb_thisdate.isValid()) {
        // whole months after the reading month
        row.cb_update = row.cb_update.addDays(1);
        row.cb_thisdate = TclassDatetimeBase().LastDayOfMonth(row.cb_thisdate);
    } else if (neverSaved && settlement == 1 && row.cb_thisdate.isValid()) {
        // whole months from the reading month on
        row.cb_thisdate = row.cb_thisdate.addDays(-1);
    }
    row.cbdatetime = readingDate;
    row.cb_year = QString::number(year);
    row.cb_month = ReadingMonthText(month);
    row.thismonth = readingMonth;
    row.oprman_cb = operatorName;
    // The received amount written out in Chinese words.
    row.dxze = GetAllClass().FormBase().MoneyToChinese(money::FloatToText(row.ssje));

    const QDate next = NextRentValidDate(row.jzlx, QString::number(settlement), row.cbdatetime);
    RoomDateMove move;
    // paidTo is the room's date before any move.
    move.paidTo = roomDate;
    // The combined window moves the date whenever there is a next date and the bill charges rent.
    // Other windows move it only when the room has no date yet or the next date is later, so the
    // date never goes back: a room date of 2024-06-15 with a next date of 2024-05-15 stays at
    // 2024-06-15.
    const bool takesNext = window == ReadingWindow::Combined
        ? next.isValid() && row.fwzj > 0
        : next.isValid() && (!roomDate.isValid() || next > roomDate);
    if (takesNext) {
        row.zjyxq = next;
        move.move = true;
        move.date = next;
    } else {
        row.zjyxq = roomDate;
    }
    return move;
}
