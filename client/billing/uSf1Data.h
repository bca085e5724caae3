#pragma once

#include "client/core/SqlCatalogue.h"

#include <QString>

namespace platform {
class Dataset;
}

// Corrections of paid bills without a window: the lists and the save of a corrected bill.
namespace corrections {

// Every paid bill.
SqlStatement AllPaidBillsSql();
// The paid bills of one reading month (yyyymm) whose room number and internal code contain the texts (empty
// matches all; '%', '_' and quotes are plain characters).
SqlStatement PaidBillsSql(const QString &roomText, const QString &internalText, int month);

// What a bill held when its correction began.
struct BeforeEdit
{
    QString PaymentType; // jzlx
    QString RentValidUntil; // zjyxq as yyyy-MM-dd, empty for none
};
BeforeEdit Remember(platform::Dataset &bill);

// Saves the corrected bill in edit state, in one transaction: for a bill of the current tenancy (istrue), a changed
// payment type goes to the room's current tenancy, a changed rent-valid date to the room, and a changed outstanding
// amount moves the room's balance by the difference; a bill of an ended tenancy leaves all three alone. dxze is
// rewritten from the amount received. A bill no longer as it was listed (settled by a check-out, collected on,
// corrected or deleted meanwhile) is refused with stale::Changed. Raises with nothing written on failure;
// the bill then stays in edit state.
void SaveCorrection(platform::Dataset &bill, const BeforeEdit &before);

// Deletes the current bill of the list, in one transaction: a bill of the current tenancy takes what it still owes
// off the room's balance; its instalments, the room's rent-valid date and the tenancy stay as they are. A bill no
// longer as it was listed is refused with stale::Changed. Raises with nothing deleted on failure.
void DeletePaidBill(platform::Dataset &bill);

} // namespace corrections
