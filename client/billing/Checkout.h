#pragma once

#include <QDate>
#include <QString>

#include <array>
#include <optional>

namespace platform {
class Dataset;
}

// The check-out of a room, without a window: the readings it starts from, the final usage and fees, the refund, the
// settlement row and the one transaction that ends the tenancy.
namespace checkout {

// One value per meter, always in the order hot water, cold water, electricity, gas.
using Readings = std::array<double, 4>;

inline const QString kHouseRental = QStringLiteral("房屋出租");
inline const QString kInvalidNumber = QStringLiteral("输入不正确,请输入数值型!");

// What the reading dialog hands to the settlement window.
struct Handover
{
    std::array<QString, 4> CheckoutPreviousReadings; // as found, not as edited
    std::array<QString, 4> CheckoutFinalReadings; // as typed
    Readings CheckoutUsages {};
    Readings CheckoutMeterFees {};
};
// The one hand-over of the run.
Handover &handover();

// --- The readings a check-out starts from -----------------------------------------------------------------------

// The current tenancy of a room as the reading dialog needs it.
struct Tenancy
{
    Readings Initial {}; // readings at check-in: rs, ls, df, mq
    QString TenantName; // zkhname
    QDate StartDate;
    QString PayType; // jzlx
    QString RentalType; // the room's expand18
    double AmountPerPerson = 0; // the room's expand12
    int Persons = 0; // jznum
    bool Headcount = false; // the room's expand11: cold water shared by head count
};

// The newest bill of the room for the tenant.
struct LastBill
{
    Readings Current {}; // rs, ls, df, mq
    QDate ReadingDate; // cbdatetime
};

struct PreviousReadings
{
    Readings Values {};
    QDate Date; // the date shown as the last reading
};

// The previous readings: those of the tenant's newest bill, or the tenancy's initial readings (and its start date)
// when there is none or the tenant pays by the day.
PreviousReadings CheckoutPreviousReadings(const Tenancy &tenancy, const std::optional<LastBill> &bill);

// Loaders. Nothing when the room has no current tenancy.
std::optional<Tenancy> LoadTenancy(const QString &roomId);
// The newest current bill of the room made out to that tenant name.
std::optional<LastBill> LoadLastBill(const QString &roomId, const QString &tenantName);
// The room's unit prices z1 .. z4.
Readings LoadUnitPrices(const QString &roomId);

// --- Final usage and fees ----------------------------------------------------------------------------------------

struct FinalFees
{
    Readings Usages {};
    Readings Fees {};
};

// Usage := final − previous for each meter (a smaller final reading gives a negative usage). Fees: unit price ×
// usage in rooms let as houses, 0 in any other; a head-count room charges cold water at amount per person ×
// persons × the cycle multiplier of the payment type, with cold-water usage 0. Exact to 1/10000 yuan.
FinalFees ComputeFinalFees(
    const Tenancy &tenancy, const Readings &previous, const Readings &final, const Readings &unitPrices);

// The head-count multiplier of a payment type: 1, 1, 2, 3, 6, 12; 0 for any other text.
int CycleMultiplier(const QString &payType);

// --- The refund --------------------------------------------------------------------------------------------------

struct Amounts
{
    double Deposit = 0; // yj
    double RentOwed = 0; // thfz
    double Penalty = 0; // wyj: recorded, not deducted
    Readings MeterFees {}; // rsfy, lsfy, ydfy, mqfy
    std::array<double, 8> Fees {}; // dsf, swf, field1 .. field6
    double Debt = 0; // yskye: what the tenancy still owes (a credit negative), settled from the deposit
};

// Deposit less rent owed, meter fees, room fees and the tenancy's debt, rounded as money (whole yuan: halves to even
// after adding a hundredth; otherwise two decimals). The penalty does not enter.
double ComputeRefund(const Amounts &amounts, bool wholeYuan);
// The amounts of a settlement row as they stand (empty counts 0).
Amounts AmountsOfRow(platform::Dataset &tf);

// What the room's current tenancy still owes, in 1/10000 yuan: its check-in remainder plus the outstanding amounts of
// its paid bills; a credit counts negative. 0 when the room has no current tenancy. Raises SqlError.
std::int64_t TenancyDebt(const QString &roomId);

// --- The settlement row and its commit ---------------------------------------------------------------------------

// The columns of tf that the settlement row fills from the tenancy and the room.
inline const char *const kFeeColumns[] = {"dsf", "swf", "field1", "field2", "field3", "field4", "field5", "field6"};
inline const char *const kMeterFeeColumns[] = {"rsfy", "lsfy", "ydfy", "mqfy"};
inline const char *const kUsageColumns[] = {"rsyl1", "lsyl1", "ydl1", "mqyl1"};
inline const char *const kPreviousColumns[] = {"uprs", "upls", "upydl", "upmqyl"};
inline const char *const kFinalColumns[] = {"rskd", "lskd", "dbkd", "mqkd"};

// Opens the settlement query empty and appends a row filled from the room's current tenancy, the room, the
// hand-over and today; the refund worked out.
void StartSettlementRow(platform::Dataset &tf, const QString &roomId, const QString &roomCode, const QString &office);

// Sets tfje of the row from its amounts (the row is put into edit first when browsing). Amounts whose refund is out
// of reach clear tfje and raise money::OutOfReach.
void ApplyRefund(platform::Dataset &tf, bool wholeYuan);
// Clears tfje: the refund of the amounts shown cannot be worked out.
void ClearRefund(platform::Dataset &tf);

enum class CommitResult { Done, UnpaidBills, DebtChanged };

// The check-out of the row's room in one transaction: refused while the room has unpaid bills; refused as well when
// what the tenancy owes is no longer the row's debt (another workstation took money meanwhile), the row then holding
// the debt as it stands and the refund worked out again. Otherwise the debt is settled: the tenancy and its bills owe
// nothing more and the room's balance falls by the debt; the current tenancy ends on the row's tfdate, the room
// becomes vacant and gets its last check-out date, its tenants are unlinked, its kind-14 rows deleted, its bills
// retired, and the row is stored with a new id, the refund in capital numerals and the save stamp. A failure rolls
// everything back and raises; the row stays pending with the values as entered.
CommitResult CommitCheckout(platform::Dataset &tf);

inline const QString kUnpaidBillsText
    = QStringLiteral("该房有抄表未收费的记录,请先进行收费处理或者删除抄表,再进行退房!");
inline const QString kDebtChangedText = QStringLiteral("该房的欠费余额已有变化,退还金额已重新计算,请核对后再确定!");

// --- Corrections ---------------------------------------------------------------------------------------------------

// dxze follows tfje; the row is stamped and posted, in one transaction. Raises stale::Changed, nothing written, when
// the stored row is no longer as the list read it (corrected or deleted meanwhile).
void SaveCorrection(platform::Dataset &tf);
// Deletes the current settlement row in one transaction; raises stale::Changed, nothing deleted, when the stored row
// is no longer as the list read it.
void DeleteSettlementRow(platform::Dataset &tf);
// The row's refund as capital numerals.
QString RefundInWords(platform::Dataset &tf);

} // namespace checkout
