#include "client/billing/uSf1Data.h"
#include "client/billing/StaleBills.h"
#include "platform/data/LikePattern.h"

#include "client/core/Balances.h"
#include "client/core/LockOrder.h"
#include "client/core/RecordHelpers.h"
#include "client/tenancy/RoomRecords.h"
#include "lib/AllClass.h"
#include "lib/FormBase.h"
#include "lib/Money.h"
#include "platform/base/Error.h"
#include "platform/data/Dataset.h"
#include "platform/data/Transaction.h"
#include "platform/messages/Guarded.h"

namespace corrections {

namespace {

const QString kPaid = QStringLiteral("select * from cb where isover=1");

QString dateText(platform::Dataset &bill, const char *field)
{
    const QDate date = bill.FieldByName(QString::fromLatin1(field)).AsDate();
    return date.isValid() ? date.toString(Qt::ISODate) : QString();
}

} // namespace

SqlStatement AllPaidBillsSql()
{
    return {kPaid, {}};
}

SqlStatement PaidBillsSql(const QString &roomText, const QString &internalText, int month)
{
    return {kPaid + QStringLiteral(" and ") + platform::LikeContainsSql(QStringLiteral("fw_code"))
            + QStringLiteral(" and ") + platform::LikeContainsSql(QStringLiteral("fwcode"))
            + QStringLiteral(" and thismonth=?"),
        {platform::LikeContains(roomText), platform::LikeContains(internalText), month}};
}

BeforeEdit Remember(platform::Dataset &bill)
{
    return {bill.FieldByName(QStringLiteral("jzlx")).AsString(), dateText(bill, "zjyxq")};
}

namespace {

// One run of a correction's save, inside its transaction.
void saveCorrectionOnce(platform::Dataset &bill, const BeforeEdit &before, const stale::BillAsRead &read)
{
    const bool currentTenancy = bill.FieldByName(QStringLiteral("istrue")).AsBoolean();
    const qint64 roomId = bill.FieldByName(QStringLiteral("fw_id")).AsLargeInt();
    const QString paymentType = bill.FieldByName(QStringLiteral("jzlx")).AsString();
    const QString rentValidUntil = dateText(bill, "zjyxq");

    // the bill, the room, the tenancy: the order of every operation that moves them
    const QVariant billId = bill.FieldByName(QStringLiteral("id")).Value();
    LockMoneyRows({.Bills = {billId.toLongLong()},
        .Room = QVariant(roomId),
        .CurrentTenancyOfRoom = currentTenancy ? QVariant(roomId) : QVariant()});
    // settled by a check-out, collected on, corrected or deleted by another desk since it was listed: refused
    stale::RequireBillAsRead(read, stale::kCorrectionChanged);
    // a bill moves the room's balance only while its tenancy is the room's
    std::optional<std::int64_t> stored
        = LockedAmount(QStringLiteral("cb"), QStringLiteral("yskye"), QStringLiteral("id=?"), billId);
    if (stored && !BillOwedByRoom(billId))
        stored.reset();
    if (currentTenancy && paymentType != before.PaymentType)
        ExecSqlOrRaise(
            QStringLiteral("update client_into set jzlx=? where istrue=1 and fw_id=?"), {paymentType, roomId});
    if (currentTenancy && rentValidUntil != before.RentValidUntil)
        ExecSqlOrRaise(QStringLiteral("update baseinfo set zjyxq=? where flag=4 and id=?"),
            {rentValidUntil.isEmpty() ? QVariant() : QVariant(rentValidUntil), roomId});
    // a corrected outstanding amount moves what the room owes by the difference
    if (stored)
        MoveRoomBalance(
            roomId, money::Minus(money::ToUnits(bill.FieldByName(QStringLiteral("yskye")).AsFloat()), *stored));
    const double received = bill.FieldByName(QStringLiteral("ssje")).AsFloat();
    bill.FieldByName(QStringLiteral("dxze"))
        .SetValue(GetAllClass().FormBase().MoneyToChinese(money::FloatToText(received)));
    bill.Post();
}

} // namespace

void SaveCorrection(platform::Dataset &bill, const BeforeEdit &before)
{
    const stale::BillAsRead read = stale::ReadBill(bill);
    platform::RunOperation(
        bill.Database(), [&] { saveCorrectionOnce(bill, before, read); }, [&] { RequirePending(bill); });
}

void DeletePaidBill(platform::Dataset &bill)
{
    const QVariant roomId = bill.FieldByName(QStringLiteral("fw_id")).Value();
    const QVariant billId = bill.FieldByName(QStringLiteral("id")).Value();
    const stale::BillAsRead read = stale::ReadBill(bill);
    const auto deleteOnce = [&] {
        LockMoneyRows({.Bills = {billId.toLongLong()}, .Room = roomId});
        stale::RequireBillAsRead(read, stale::kDeletionChanged);
        // what the bill still owes is no longer owed by the room, while the bill's tenancy is the room's
        const std::optional<std::int64_t> owed
            = LockedAmount(QStringLiteral("cb"), QStringLiteral("yskye"), QStringLiteral("id=?"), billId);
        if (owed && BillOwedByRoom(billId))
            MoveRoomBalance(roomId, -*owed);
        bill.Delete();
    };
    try {
        platform::RunOperation(bill.Database(), deleteOnce, [&] {
            // a second run deletes this bill again, never the row that came after it
            if (bill.IsEmpty() || bill.FieldByName(QStringLiteral("id")).Value() != billId)
                throw platform::SqlError(platform::kDatabaseBusyText);
        });
    } catch (...) {
        bill.Requery(); // show what the database holds
        throw;
    }
}

} // namespace corrections
