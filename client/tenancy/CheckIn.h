#pragma once

#include <QDate>
#include <QString>
#include <QStringList>

namespace platform {
class Dataset;
}

// The check-in of one room: the new tenancy row (client_into) in the tenancy query, its first charge and rent
// dates as the operator changes it, and the commit that lets the room. Nothing is written before the commit.
namespace checkin {

// The settlement day of a new tenancy: the setting, or today's day when the setting is empty or "-1" (or no
// settlement day at all).
int DefaultSettlementDay(const QString &setting, const QDate &today);

// Appends the new tenancy row with its starting values (the contract runs one year from today).
void AppendNewTenancy(platform::Dataset &tenancy, qint64 id, const QDate &today, const QString &settlementSetting);

// The room the tenancy lets: its ids and codes, its rent and deposits, and the meter readings of its latest
// check-out (0 when it has none).
struct RoomChoice
{
    QString id;
    QString code;
    QString internalCode;
    QString office;
};
void FillFromRoom(platform::Dataset &tenancy, const RoomChoice &room);

// How the amount received hj is treated when the amounts change: until the operator has typed it, it follows the
// total; once typed, it is kept and only the amount due and the balance change.
enum class Received { FollowsTotal, Typed };

// The first charge of the row (rent, days, fees, total, amount due) for its payment type jzlx. Raises
// platform::AppError on a settlement day, date or room fee that cannot be used; the row is then unchanged. The
// amount received and the balance follow as SettleCheckInAmounts gives them. The fee fields the operator typed
// (typedFees: rzds, rzqt, field1 .. field6) keep what was typed and count in the total as they stand.
void ApplyFirstCharge(
    platform::Dataset &tenancy, Received received = Received::FollowsTotal, const QStringList &typedFees = {});
// zjyxq and zjyxq_zx: the contract end for daily payers, else the date the first charge pays the rent until.
void ApplyRentDates(platform::Dataset &tenancy);
// The payment type at check-in was chosen: jzlx follows it; a daily payer gets settlement day 0, no first-period
// days and an end date equal to the start; the dates and the first charge follow. True for a daily payer.
bool ApplyPaymentType(
    platform::Dataset &tenancy, Received received = Received::FollowsTotal, const QStringList &typedFees = {});
// sbyj := yj1 + yj2 + yj3 + yj4.
void ApplyDepositTotal(platform::Dataset &tenancy);
// ysje := the deposits, the rent and the fees, rounded as money; hj and the balance yskye follow as
// SettleCheckInAmounts gives them.
void ApplyTotals(platform::Dataset &tenancy, Received received = Received::FollowsTotal);
// yskye := ysje - hj, while the row is being edited.
void ApplyBalance(platform::Dataset &tenancy);

// The settlement day of the row (jfdate): a whole number 0 to 31, 0 meaning the month's last day. False after the
// message of SettlementDayFromText otherwise.
bool CheckSettlementDay(platform::Dataset &tenancy);

// The four readings at check-in (rs, ls, df, mq) as a meter can show them (meter::IsReading). False after the
// message naming the first one that is not (its meter name and "刻度").
bool CheckInitialReadings(platform::Dataset &tenancy);

// The first charge of the row can be worked out (CalcCheckInCharge): the room's switched-on fees are numbers and
// the dates it needs are given. False after its message otherwise ("房屋的…金额不是数值,请先在房屋资料里更正!").
bool CheckFirstCharge(platform::Dataset &tenancy);

// The deposits, the parts of the amount due and the balance can be summed within reach (money::OutOfReach): a
// total that could not be worked out is never saved stale. False after "应收金额：金额超出可以计算的范围,请核对!".
bool CheckAmountsInReach(platform::Dataset &tenancy);

// "确定": checks the row, then in one transaction marks the room occupied with its rent, rent date and balance,
// links the tenant, closes the room's kind-27 records and posts the tenancy. False (with the message shown, the
// row still pending and nothing written) when a check refuses it or anything fails.
bool CommitCheckIn(platform::Dataset &tenancy);

} // namespace checkin
