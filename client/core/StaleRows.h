#pragma once

#include "platform/base/Error.h"

#include <QString>
#include <QVariant>

namespace platform {
class Dataset;
}

// What a window showed, read again inside its save, under the locks the save takes: a row that another workstation
// or another window changed or deleted meanwhile refuses the save, and nothing is written. A window's rows are what
// was true when it read them, not what is true at 保存.
namespace stale {

// How a save that reads its rows again ended: done, refused for another reason (said, the row still pending), or
// refused because what the window showed changed meanwhile (said; the window reloads its list).
enum class Outcome { Done, Refused, Changed };

// The refusal. Its message is the window's own sentence, shown as it stands; the window reloads its list.
class Changed : public platform::AppError
{
public:
    using AppError::AppError;
};

// Whether the stored row (found by the query's key) still holds, in every column of the query's table, what the
// query's current row held when it was read (before an edit). False when the row is gone. On a server the row stays
// locked until the transaction ends. Raises SqlError.
bool RowAsRead(platform::Dataset &row);
// Raises Changed with the sentence unless the row is as read.
void RequireRowAsRead(platform::Dataset &row, const QString &sentence);

// Posts the row with the save stamp in one transaction; a row being edited must first be as read (RequireRowAsRead).
// Raises Changed, nothing written, when it is not; SqlError when the post fails.
void PostAsRead(platform::Dataset &row, const QString &sentence);

// Whether the tenancy is still the current one of that room: not ended, deleted or moved to another room. Raises
// SqlError.
bool TenancyIsCurrentIn(const QVariant &tenancyId, const QVariant &roomId);
// Raises Changed with the sentence unless it is.
void RequireCurrentTenancy(const QVariant &tenancyId, const QVariant &roomId, const QString &sentence);

inline const QString kTenancyChangedText
    = QStringLiteral("该租户的入住信息已有变化（已退房或已被其他操作员修改）,请重新选择后再保存!");
inline const QString kTenancyChangedDeleteText
    = QStringLiteral("该租户的入住信息已有变化（已退房或已被其他操作员修改）,请重新选择后再删除!");
inline const QString kInstalmentTenancyEndedText
    = QStringLiteral("该租户已退房或入住信息已被删除,欠费已在退房时结算,本次补入住费用不能保存,请重新查询!");
inline const QString kRecordChangedText
    = QStringLiteral("该记录已有变化（已被其他操作员修改或删除）,请重新查询后再保存!");
inline const QString kCheckoutChangedText
    = QStringLiteral("该退房信息已有变化（已被其他操作员修改或删除）,请重新查询后再保存!");
inline const QString kCheckoutChangedDeleteText
    = QStringLiteral("该退房信息已有变化（已被其他操作员修改或删除）,请重新查询后再删除!");

} // namespace stale
