#include "client/billing/uSf1Data.h"
#include "platform/data/LikePattern.h"

#include "client/core/Balances.h"
#include "client/core/RecordHelpers.h"
#include "client/tenancy/RoomRecords.h"
#include "lib/AllClass.h"
#include "lib/FormBase.h"
#include "lib/Money.h"
#include "platform/data/Dataset.h"
#include "platform/data/Transaction.h"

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

void SaveCorrection(platform::Dataset &bill, const BeforeEdit &before)
{
    const bool currentTenancy = bill.FieldByName(QStringLiteral("istrue")).AsBoolean();
    const qint64 roomId = bill.FieldByName(QStringLiteral("fw_id")).AsLargeInt();
    const QString paymentType = bill.FieldByName(QStringLiteral("jzlx")).AsString();
    const QString rentValidUntil = dateText(bill, "zjyxq");

    platform::Transaction tx(bill.Database());
    // the bill first, as a payment and an instalment lock it before the room
    const std::optional<std::int64_t> stored = currentTenancy
        ? LockedAmount(QStringLiteral("cb"), QStringLiteral("yskye"), QStringLiteral("id=?"),
            bill.FieldByName(QStringLiteral("id")).Value())
        : std::nullopt;
    if (currentTenancy && paymentType != before.PaymentType)
        ExecSqlOrRaise(
            QStringLiteral("update client_into set jzlx=? where istrue=1 and fw_id=?"), {paymentType, roomId});
    if (currentTenancy && rentValidUntil != before.RentValidUntil)
        ExecSqlOrRaise(QStringLiteral("update baseinfo set zjyxq=? where flag=4 and id=?"),
            {rentValidUntil.isEmpty() ? QVariant() : QVariant(rentValidUntil), roomId});
    // a corrected outstanding amount moves what the room owes by the difference
    if (stored)
        MoveRoomBalance(roomId, money::Minus(money::ToUnits(bill.FieldByName(QStringLiteral("yskye")).AsFloat()), *stored));
    const double received = bill.FieldByName(QStringLiteral("ssje")).AsFloat();
    bill.FieldByName(QStringLiteral("dxze"))
        .SetValue(GetAllClass().FormBase().MoneyToChinese(money::FloatToText(received)));
    bill.Post();
    tx.commit();
}

void DeletePaidBill(platform::Dataset &bill)
{
    const bool currentTenancy = bill.FieldByName(QStringLiteral("istrue")).AsBoolean();
    const QVariant roomId = bill.FieldByName(QStringLiteral("fw_id")).Value();
    try {
        platform::Transaction tx(bill.Database());
        if (currentTenancy) {
            // what the bill still owes is no longer owed by the room
            const std::optional<std::int64_t> owed = LockedAmount(QStringLiteral("cb"), QStringLiteral("yskye"),
                QStringLiteral("id=?"), bill.FieldByName(QStringLiteral("id")).Value());
            if (owed)
                MoveRoomBalance(roomId, -*owed);
        }
        bill.Delete();
        tx.commit();
    } catch (...) {
        bill.Requery(); // show what the database holds
        throw;
    }
}

} // namespace corrections
