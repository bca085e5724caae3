#include "client/tenancy/CheckInCorrection.h"
#include "platform/data/LikePattern.h"

#include "client/core/Balances.h"
#include "client/core/DataModule.h"
#include "client/core/LockOrder.h"
#include "client/core/RecordHelpers.h"
#include "client/core/StaleRows.h"
#include "client/tenancy/CheckIn.h"
#include "client/tenancy/TenancyRows.h"
#include "lib/AllClass.h"
#include "lib/Money.h"
#include "platform/data/Dataset.h"
#include "platform/messages/Guarded.h"
#include "platform/messages/Messages.h"

namespace correction {

namespace {

using tenancy::Set;
using tenancy::Text;

const QString kDeleteName = QStringLiteral("入住信息");

// The tenancy's settlement day as stored is empty (or the row is not stored).
bool StoredSettlementDayIsEmpty(platform::Dataset &t)
{
    platform::Dataset stored;
    stored.SetConnectionName(t.ConnectionName());
    GetAllClass().DataType().OpenSql(QStringLiteral("select jfdate from client_into where id=?"), stored,
        {t.FieldByName(QStringLiteral("id")).Value()});
    return stored.IsEmpty() || stored.Fields(0).AsString().trimmed().isEmpty();
}

} // namespace

void OpenTenancies(platform::Dataset &tenancies, Listing listing, const QString &roomCode, const QString &internalCode,
    const QString &clientName)
{
    const int current = listing == Listing::Current ? 1 : 0;
    if (roomCode.isEmpty() && internalCode.isEmpty() && clientName.isEmpty()) {
        GetAllClass().DataType().OpenSql(
            QStringLiteral("select * from client_into where istrue=? order by kdrq desc"), tenancies, {current});
        return;
    }
    GetAllClass().DataType().OpenSql(QStringLiteral("select * from client_into where istrue=? and ")
            + platform::LikeContainsSql(QStringLiteral("fw_code")) + QStringLiteral(" and ")
            + platform::LikeContainsSql(QStringLiteral("fwcode")) + QStringLiteral(" and ")
            + platform::LikeContainsSql(QStringLiteral("zkhname")) + QStringLiteral(" order by kdrq desc"),
        tenancies,
        {current, platform::LikeContains(roomCode), platform::LikeContains(internalCode),
            platform::LikeContains(clientName)});
}

void LoadSupplementaryRows(platform::Dataset &tenancies, platform::Dataset &rows)
{
    if (!tenancies.Active() || tenancies.IsEmpty())
        return;
    GetAllClass().DataType().OpenSql(QStringLiteral("select * from baseinfo where flag=116 and bm_id = ?"), rows,
        {tenancies.FieldByName(QStringLiteral("id")).Value()});
}

stale::Outcome SaveCorrection(platform::Dataset &t)
{
    // a settlement day as the check-in takes it; only one that was already empty (old data) may stay empty
    const bool settlementGiven = !Text(t, "jfdate").trimmed().isEmpty();
    if (!settlementGiven && !StoredSettlementDayIsEmpty(t) && !CheckNotEmpty(QString(), QStringLiteral("结算时间")))
        return stale::Outcome::Refused;
    if ((settlementGiven && !checkin::CheckSettlementDay(t)) || !checkin::CheckInitialReadings(t))
        return stale::Outcome::Refused;
    bool changed = false;
    const bool saved = tenancy::CommitWithRow(t, QStringLiteral("入住纠正没有保存,所有数据保持原样!"), [&t, &changed] {
        changed = false;
        const QVariant id = t.FieldByName(QStringLiteral("id")).Value();
        const QVariant roomId = t.FieldByName(QStringLiteral("fw_id")).Value();
        LockMoneyRows({.Room = roomId, .Tenancy = id});
        // the tenancy as it stands, not as the window read it: checked out, moved or corrected meanwhile refuses
        if (!stale::RowAsRead(t)) {
            changed = true;
            throw stale::Changed(stale::kTenancyChangedText);
        }
        // the room is the tenancy's while it is current in the database and stays so in the corrected row
        const bool current = t.FieldByName(QStringLiteral("istrue")).AsBoolean()
            && GetAllClass().DataType().HasRows(
                QStringLiteral("select id from client_into where id=? and istrue=1"), *DM().cdsPublic, {id});
        if (current) {
            tenancy::LinkTenantToRoom(t.FieldByName(QStringLiteral("kh_id")).Value(), roomId, Text(t, "fw_code"),
                tenancy::BuildingCodeOfRoom(roomId));
            tenancy::CloseRoomRecords(roomId);
            ExecSqlOrRaise(QStringLiteral("update baseinfo set zjyxq=? where flag=4 and id=?"),
                {tenancy::DateOrNull(tenancy::Date(t, "zjyxq_zx")), roomId});
            // a corrected balance moves what the room owes by the difference
            const std::optional<std::int64_t> stored
                = LockedAmount(QStringLiteral("client_into"), QStringLiteral("yskye"), QStringLiteral("id=?"), id);
            if (stored)
                MoveRoomBalance(roomId, money::Minus(money::ToUnits(tenancy::Number(t, "yskye")), *stored));
        }
        for (const char *field : {"kh_id1", "kh_id2", "kh_id3", "kh_id4", "kh_id5"})
            Set(t, field, QVariant());
        Set(t, "cs_cb_date", tenancy::DateOrNull(tenancy::Date(t, "startdate")));
        Set(t, "dxze", GetAllClass().FormBase().MoneyToChinese(money::FloatToText(tenancy::Number(t, "hj"))));
    });
    if (saved)
        return stale::Outcome::Done;
    return changed ? stale::Outcome::Changed : stale::Outcome::Refused;
}

stale::Outcome DeleteTenancy(platform::Dataset &t)
{
    if (!t.Active() || t.IsEmpty()) {
        platform::messages().messageBox(QStringLiteral("没有可删除的数据!"));
        return stale::Outcome::Refused;
    }
    const QString failure = QStringLiteral("删除入住没有完成,所有数据保持原样!");
    const QString unpaidBills
        = QStringLiteral("房号有抄表信息,不能删除入住,请先删除抄表或进行收费处理,再删除入住信息!");
    const bool current = t.FieldByName(QStringLiteral("istrue")).AsBoolean();
    const QVariant roomId = t.FieldByName(QStringLiteral("fw_id")).Value();
    const auto hasUnpaidBills = [&roomId] {
        return GetAllClass().DataType().HasRows(
            QStringLiteral("select id from cb where isover=0 and istrue=1 and fw_id=?"), *DM().cdsPublic, {roomId});
    };
    if (current && hasUnpaidBills()) {
        platform::messages().messageBox(unpaidBills);
        return stale::Outcome::Refused;
    }
    if (!platform::messages().ask(QStringLiteral("是否要删除该") + kDeleteName))
        return stale::Outcome::Refused;
    bool changed = false;
    const QVariant id = t.FieldByName(QStringLiteral("id")).Value();
    const bool deleted = tenancy::Commit(failure, [&] {
        changed = false;
        // a run again after the server ended the first one: the row left the list with it
        if (t.IsEmpty() || t.FieldByName(QStringLiteral("id")).Value() != id)
            throw platform::SqlError(platform::kDatabaseBusyText);
        const QVariant room = current ? roomId : QVariant();
        LockMoneyRows({.BillsOfRoom = room, .Room = room, .Tenancy = id});
        // what the list showed must still hold: a tenancy checked out, corrected or deleted meanwhile is not deleted
        // on the strength of what the list showed (it would vacate a room let again)
        if (!stale::RowAsRead(t)) {
            changed = true;
            throw stale::Changed(stale::kTenancyChangedDeleteText);
        }
        if (!current) { // an ended tenancy: only its row
            t.Delete();
            return;
        }
        if (hasUnpaidBills()) // a reading taken meanwhile
            throw platform::AppError(unpaidBills);
        ExecSqlOrRaise(QStringLiteral("update baseinfo set expand10=0, zjyxq=null where flag=4 and id = ?"), {roomId});
        // the room no longer owes what the deleted check-in left unpaid
        const std::optional<std::int64_t> owed
            = LockedAmount(QStringLiteral("client_into"), QStringLiteral("yskye"), QStringLiteral("id=?"), id);
        if (owed)
            MoveRoomBalance(roomId, -*owed);
        ExecSqlOrRaise(QStringLiteral("update baseinfo set expand8=0 where flag=2 and expand8=?"), {roomId});
        ExecSqlOrRaise(QStringLiteral("delete from baseinfo where expand8 = ? and flag=14"), {roomId});
        t.Delete();
    });
    if (deleted)
        return stale::Outcome::Done;
    t.Requery(); // show what the database holds
    return changed ? stale::Outcome::Changed : stale::Outcome::Refused;
}

} // namespace correction
