#pragma once

#include <QString>

struct PrintJob;

namespace platform {
class Dataset;
}

// Supplementary check-in payments: instalments (baseinfo kind 116) against the balance a tenancy was left with
// at check-in.
namespace payments {

// The current tenancies that still have a balance, oldest payment date first; the texts filter the room code,
// the internal code and the main tenant's name by substring.
void OpenOwingTenancies(platform::Dataset &tenancies, const QString &roomCode = {}, const QString &internalCode = {},
    const QString &clientName = {});

// "新增": a new instalment of the list's current tenancy for its whole balance, dated today, pending in rows.
// False with "没有要补入住收款的入住信息！" when the list is empty.
bool AppendInstalment(platform::Dataset &tenancies, platform::Dataset &rows);

// "保存": the amount must be a number ("输入不正确,请输入数值型!"); after the operator confirms, in one transaction
// the room's and the tenancy's balance go down by it, the tenancy's amount received goes up by it and the
// instalment is posted with the amount in words. The rows are read again afterwards. Returns the saved id; empty
// when refused, not confirmed or failed (the row then stays pending and nothing is written). Refused as well when
// the tenancy is no longer the current one of its room (checked out, deleted or moved meanwhile), read again under
// the save's locks; tenancyChanged then says so. Other instalments taken meanwhile add up and refuse nothing.
QString SaveInstalment(platform::Dataset &rows, bool *tenancyChanged = nullptr);

// The charge sheet of one instalment (template Other.frf with the operator's name), read into data.
PrintJob ChargeSheetJob(platform::Dataset &data, const QString &instalmentId);

} // namespace payments
