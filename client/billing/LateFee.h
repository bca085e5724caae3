#pragma once

#include <QDate>
#include <QString>

#include <cstdint>
#include <optional>

// Late fees of unpaid bills and the balance of a payment, on plain values. Amounts are exact to the cent.
namespace latefee {

// The late-fee settings of the settings row.
struct LateFeeSettings
{
    double RentLateRate = 0; // daily rate on the rent (0.02 is 2 %)
    int RentGraceDays = 0; // days free of late fee on the rent
    double OtherLateRate = 0; // daily rate on the other fees
    int OtherGraceDays = 0; // days free of late fee on the other fees
    bool RoundMoney = false; // amounts due in whole yuan
};

// The settings from their texts as loaded from the settings row (an empty text counts as 0). A rate that is not a
// number, or a count of free days that is not a whole number, raises platform::AppError naming the setting.
LateFeeSettings ReadLateFeeSettings(const QString &rentRate, const QString &rentGraceDays, const QString &otherRate,
    const QString &otherGraceDays, bool roundMoney);

// The fees of a bill as it holds them now.
struct BillFees
{
    double Rent = 0; // fwzj
    // rsfy, lsfy, ydfy, mqfy, dsf, swf, field1 .. field6
    double Others[12] {};
};

struct LateFee
{
    int ArrearsDays = 0; // qfday: days past the rent's free days, negative within them
    double Fee = 0; // znj, in cents
    double AmountDue = 0; // ysje: the fees and the late fee, rounded by the money rule
};

// The late fee of a bill read `days` days ago: the rent term (days past the rent's free days x rent x rate) and the
// other fees' term (days past their free days x other fees x rate), each at least 0, added and rounded to the cent.
LateFee CalcLateFee(const BillFees &fees, int days, const LateFeeSettings &settings);

// Whole days from the reading date to today (times of day dropped); nothing when the reading date is not valid.
std::optional<int> DaysSinceReading(const QDate &readingDate, const QDate &today);

// a + b - c to the cent (the amount due or received after a late fee changed from c to b).
double AddDifference(double a, double b, double c);

// The outstanding amount after a payment: the amount to collect less the amount received, to the cent.
double PaymentBalance(double amountToCollect, double received);

// The balance as typed: empty means PaymentBalance; a number is taken rounded to the cent; anything else gives
// nothing.
std::optional<double> BalanceFromText(const QString &text, double amountToCollect, double received);

} // namespace latefee
