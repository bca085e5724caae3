#pragma once

#include <QDate>
#include <QString>

#include <array>
#include <optional>

// The first charge of a tenancy at check-in and the date up to which it pays the rent, on plain values; the
// check-in window copies them from and into its rows.
//
// Refused input raises platform::AppError with a message for the operator, before anything is computed, so the
// caller writes nothing: an empty or non-numeric settlement day, or one outside 0..31 (SettlementDayFromText,
// PaymentType.h), a missing start date, a missing end date where the day count needs it, and a switched-on room
// fee whose amount is no number.
//
// A settlement day past a month's end counts as that month's last day, in the charge and in the date alike.

// One fee of the room that the first charge collects.
struct CheckInRoomFee
{
    bool on = false; // expand21, expand22, is_field1 .. is_field6
    QString value; // expand13, expand14, field1 .. field6 as stored (monthly amount)
    QString caption; // its caption (FeeCaptions), named when the value is refused
};

// The room (baseinfo kind 4) as the first charge reads it.
struct CheckInRoom
{
    CheckInRoomFee fee0; // expand21 / expand13 -> rzds
    CheckInRoomFee fee01; // expand22 / expand14 -> rzqt
    std::array<CheckInRoomFee, 6> customFees; // is_fieldN / fieldN -> fieldN
};

// The tenancy row (client_into) as the first charge reads it.
struct CheckInTenancy
{
    QString jzlx; // payment type text
    double fwzj = 0; // rent per month; per day for "按天交租"
    QDate startdate;
    QDate enddate; // gives the day count of daily payers
    QString jfdate; // settlement day as text; "0" is the month's last day
    double sbyj = 0; // deposit total
};

struct CheckInSettings
{
    bool RoundMoney = false; // whole yuan (cs.ismoney)
};

// The columns the first charge writes into the tenancy row, every amount rounded as money.
struct CheckInCharge
{
    double yjfy = 0; // rent of the first period
    std::optional<int> rzfzts; // days of the first period; empty: keep the row's value (daily payer, start = end)
    double rzds = 0; // fee 0
    double rzqt = 0; // fee 01
    std::array<double, 6> field {}; // custom fees field1 .. field6
    double hj = 0; // total received at check-in, deposits included
    double ysje = 0; // amount due, equal to hj
};

// Rent for the first period (from the start day to the next settlement day, or a whole cycle when the start day is
// the settlement day), the room's switched-on fees for that period, and the totals.
CheckInCharge CalcCheckInCharge(
    const CheckInTenancy &tenancy, const CheckInRoom &room, const CheckInSettings &settings);

// hj (and ysje) of a tenancy row: the deposits, the rent and the fees, summed exactly and rounded as money.
double CheckInTotal(
    double sbyj, double yjfy, double rzds, double rzqt, const std::array<double, 6> &field, bool roundMoney);

// The amounts of a tenancy row once its total is known: the amount due is the total; the amount received follows
// the total until the operator has typed one, which is then kept; the balance is due less received, exactly.
struct CheckInAmounts
{
    double ysje = 0;
    double hj = 0;
    double yskye = 0;
};
CheckInAmounts SettleCheckInAmounts(double total, std::optional<double> typedReceived);

// The date up to which the first charge pays the rent (zjyxq, zjyxq_zx); a null date for "按天交租" (their date is
// the contract end) and for any text that is no payment type. The settlement day is checked for every type. A
// monthly payer settling at the month's end (0) who starts on a month's last day pays a whole month, up to the
// next month's last day, as with the settlement day 31.
QDate RentValidUntil(const QString &paymentType, const QString &settlementDay, const QDate &startDate);
