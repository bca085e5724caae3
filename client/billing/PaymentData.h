#pragma once

#include "client/core/SqlCatalogue.h"

#include <QDateTime>
#include <QString>

namespace platform {
class Dataset;
}

// The statements and writes of payment collection and bill printing. Every value is bound.
namespace payments {

// Which tenants' bills a list shows.
enum class BankFilter { Any, WithAccount, WithoutAccount };

// The unpaid bills of current tenancies ("全部数据").
SqlStatement UnpaidBillsSql();
// Narrowed to bills whose room code and internal code contain the texts (empty matches all, null counts as empty),
// and by whether the tenant named on the bill has a bank account.
SqlStatement UnpaidBillsFilterSql(const QString &roomText, const QString &internalText, BankFilter bank);

// The payment of the bill at the current row of `bill` (in edit state): the room's rent-paid-until date, the room's
// balance raised by what the bill still owes (`balance`), the current tenancy's payment type and rent-paid-until date,
// and the bill marked paid by the operator with that balance and its days in arrears cleared; the late fee stays on
// the bill beside the amount due that holds it. A bill without a rent-paid-until date (a daily payer's) leaves both
// dates alone. All of it lands in one transaction or nothing does: on failure the bill's row holds its values from
// before and stays in edit state, and the error (SqlError) goes on. A bill paid, deleted or changed meanwhile is
// refused with stale::Changed. Then the list is reopened.
void RecordPayment(platform::Dataset &bill, const QString &operatorName, double balance);

// "保存" of the payment window: the amount received becomes the amount due, the current tenancy takes the bill's
// payment type, and the bill is posted, in one transaction (the row stays in edit state on failure). A bill paid,
// deleted or changed meanwhile is refused with stale::Changed.
void SaveBill(platform::Dataset &bill);

// The ticks "选择打印" of every unpaid bill of a current tenancy, all set or all cleared. Raises SqlError on failure.
void SetAllPrintTicks(bool ticked);
// The unpaid bills of current tenancies, for ticking.
SqlStatement TickableBillsSql();
// The ticked unpaid read bills of rooms with a current tenancy, as the bill template prints them, with the operator
// (kdr) and the print time (kdrq).
SqlStatement TickedBillsPrintSql(const QString &operatorName, const QDateTime &printTime);
// The total of the amounts due (ysje) over the rows of an open print query, exact to the cent, as the grand
// total's text ("4,218.50").
QString AmountDueTotalText(platform::Dataset &printRows);

} // namespace payments
