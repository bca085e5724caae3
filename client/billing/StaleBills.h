#pragma once

#include "client/core/StaleRows.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QVariant>

#include <functional>

namespace platform {
class Dataset;
}

// A money window's rows are what was true when it read them. Its save, under the locks it takes (LockMoneyRows),
// reads them again and is refused, writing nothing, when another desk or window changed them meanwhile: a bill paid,
// settled by a check-out, corrected or deleted, a room checked out or let again.
namespace stale {

// What a window relies on of a bill, as it read it: paid or not, of the room's current tenancy or not, its fees and
// amounts. Taken from the current row of a bill list, before the changes of a pending edit.
struct BillAsRead
{
    QVariant Id;
    QList<QVariant> Values;
};
BillAsRead ReadBill(platform::Dataset &bills);

// The bill as stored now, to run under the locks of the save: Changed(refusal) when it is gone or differs
// from what was read. Raises SqlError.
void RequireBillAsRead(const BillAsRead &read, const QString &refusal);
// The same for many bills at once (a few statements, not one a bill): Changed when any of them changed.
void RequireBillsAsRead(const QList<BillAsRead> &read, const QString &refusal);

// The room's current tenancy is still that of this tenant, begun on this day (a reading's tenancy): Changed
// when the room was checked out or let again. Raises SqlError.
void RequireTenancyAsRead(
    const QVariant &roomId, const QVariant &tenantId, const QDate &startDate, const QString &refusal);

// Runs the save; when it was refused as changed meanwhile, reload shows the rows as they now stand, and the refusal
// goes on to be shown.
void ReloadWhenChanged(const std::function<void()> &save, const std::function<void()> &reload);

// The windows' refusals.
inline const QString kPaymentChanged
    = QStringLiteral("该账单已被其他操作员修改（金额或滞纳金已有变化）,收费没有保存,请核对后重新收费!");
inline const QString kUnpaidBillChanged
    = QStringLiteral("该账单已有变化（已收费、已删除或被其他操作员修改）,修改没有保存,请重新选择后再操作!");
inline const QString kArrearsChanged
    = QStringLiteral("该收费记录已有变化（已被退房结清、已删除或被其他操作员修改）,补收没有保存,请重新选择后再补收!");
inline const QString kArrearsLateFeeChanged
    = QStringLiteral("该收费记录已有变化（已被退房结清、已删除或被其他操作员修改）,滞纳金没有计算,请重新选择后再计算!");
inline const QString kCorrectionChanged
    = QStringLiteral("该收费记录已有变化（已被退房结清、已删除或被其他操作员修改）,纠正没有保存,请重新查询后再纠正!");
inline const QString kDeletionChanged
    = QStringLiteral("该收费记录已有变化（已被退房结清、已删除或被其他操作员修改）,没有删除,请重新查询后再删除!");
inline const QString kReadingRoomChanged = QStringLiteral("该房已经退房或重新出租,抄表数据没有保存,请重新选择房号!");
inline const QString kReadingChanged
    = QStringLiteral("该抄表记录已有变化（已收费、已删除或被其他操作员修改）,修改没有保存,请重新选择后再修改!");
inline const QString kReadingDeletionChanged
    = QStringLiteral("该抄表记录已有变化（已收费、已删除或被其他操作员修改）,没有删除,请重新选择后再删除!");

} // namespace stale
