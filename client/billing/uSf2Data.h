#pragma once

#include "client/billing/StaleBills.h"
#include "client/core/SqlCatalogue.h"

#include <QDate>
#include <QString>

namespace platform {
class Dataset;
}

// Arrears collection without a window: the bills with an outstanding amount, the late fee on that amount, and the
// instalments recorded against a bill (baseinfo rows of kind 117).
namespace arrears {

constexpr int kArrearsFlag = 117;
// One row per late fee charged on a bill's arrears: the bill (bm_id), its room (expand8), the amount (expand12) and
// the day it was charged (expand9), so the ledger books it on that day; the operator in expand30, as the instalments
// (and the supplementary check-in payments) keep the operator who took the money.
constexpr int kArrearsLateFeeFlag = 118;

// Paid bills with an outstanding amount; narrowed to room numbers and internal codes containing the texts (empty
// matches all; '%', '_' and quotes are plain characters).
SqlStatement BillsSql(const QString &roomText, const QString &internalText);
SqlStatement AllBillsSql();
// The instalments of a bill; ordered oldest first when asked.
SqlStatement InstalmentsSql(qint64 billId, bool byDate = false);
// One instalment, for its receipt.
SqlStatement ReceiptSql(qint64 rowId);

// The late fee on an outstanding amount: amount × days × daily rate to the cent, never below 0.
double ArrearsLateFee(double outstanding, int days, double dailyRate);

// What a paid bill holds of its arrears: the days since the payment date charged so far (qfday), the outstanding
// amount (yskye) and the late fee (znj: the fee charged at payment and every arrears fee since).
struct ArrearsBill
{
    int ChargedDays = 0;
    double Outstanding = 0;
    double LateFee = 0;
};
using ArrearsCharge = ArrearsBill;

// The bill after charging the late fee up to `days` days since the payment date: only the days not charged yet
// count, so a second charge on the same day adds nothing. The outstanding amount grows by the fee, rounded as
// money, and the late fee by the same amount.
ArrearsCharge ChargeArrears(const ArrearsBill &bill, int days, double dailyRate, bool wholeYuan);

// Charges the current bill of the list (ChargeArrears up to today) and posts it, raises the room's balance by what
// the outstanding amount grew and records that late fee as charged today (kArrearsLateFeeFlag); nothing is written
// when every day is charged already. Raises AppError when the bill has no payment date or the rate setting is no
// number, and stale::Changed when the bill is no longer as listed (settled by a check-out, collected on,
// corrected or deleted meanwhile); nothing is written then.
void AddLateFee(platform::Dataset &bills, const QDate &today);

// Fills a new instalment row for the current bill: the whole outstanding amount collected today.
void FillNewInstalment(platform::Dataset &row, platform::Dataset &bill, const QDate &today);

// The amount left on a bill after an instalment, exact to the cent.
double RemainingAfter(double outstanding, double collected);

// Records the pending instalment row in one transaction: the room's balance falls by the amount collected, the
// bill's outstanding amount becomes the row's remainder and its amount received grows by the instalment, and the
// row is stored with its id, amount in words and save stamp. The bill is locked and read again first: when it is no
// longer as the window read it (`bill`: settled by a check-out, collected on, charged, corrected or deleted
// meanwhile) the save is refused with stale::Changed. Raises (AppError, SqlError) with nothing written when
// an amount is no number or a statement fails. The row's id.
qint64 SaveInstalment(platform::Dataset &row, const stale::BillAsRead &bill);

} // namespace arrears
