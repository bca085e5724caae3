#include "client/core/Balances.h"

#include "client/core/DataModule.h"
#include "client/core/RecordHelpers.h"
#include "lib/AllClass.h"
#include "lib/DataType.h"
#include "lib/Money.h"
#include "platform/base/Error.h"
#include "platform/data/Dataset.h"
#include "platform/data/Dialect.h"

#include <QSqlQuery>
#include <QStringList>

namespace {

// Reads the columns of the row into cdsPublic, locked until the transaction ends; false when no row matches.
bool readLocked(const QString &columns, const QString &table, const QString &where, const QVariant &id)
{
    platform::Dataset &q = *DM().cdsPublic;
    const QString lock = platform::data::lockRowsSql(platform::data::engineOf(q.Database()));
    return GetAllClass().DataType().HasRows(
        QStringLiteral("select %1 from %2 where %3%4").arg(columns, table, where, lock), q, {id});
}

} // namespace

QList<std::int64_t> MoveAmounts(const QString &table, const QString &where, const QVariant &id,
    const QList<AmountMove> &moves, MissingRow missing)
{
    QStringList columns;
    for (const AmountMove &move : moves)
        columns << move.Column;
    platform::Dataset &q = *DM().cdsPublic;
    // a server runs writes at read committed: without the row lock two workstations would each add to the same
    // old value and one move would be lost (the file's write transaction already excludes the others)
    if (!readLocked(columns.join(QStringLiteral(", ")), table, where, id)) {
        if (missing == MissingRow::Skipped)
            return {};
        throw platform::AppError(QStringLiteral("找不到要冲减余额的记录,请重新查询!"));
    }
    QStringList assignments;
    QVariantList params;
    QList<std::int64_t> sums;
    for (int i = 0; i < moves.size(); ++i) {
        assignments << moves[i].Column + QStringLiteral("=?");
        sums << money::Plus(money::ToUnits(q.Fields(i).AsFloat()), moves[i].Units); // refused, never wrapped
        params << money::FromUnits(sums.last());
    }
    params << id;
    ExecSqlOrRaise(
        QStringLiteral("update %1 set %2 where %3").arg(table, assignments.join(QStringLiteral(", ")), where), params);
    return sums;
}

void MoveRoomBalance(const QVariant &roomId, std::int64_t units)
{
    if (units != 0)
        MoveAmounts(QStringLiteral("baseinfo"), QStringLiteral("flag=4 and id=?"), roomId,
            {{QStringLiteral("yskye"), units}}, MissingRow::Skipped);
}

bool BillOwedByRoom(const QVariant &billId)
{
    // tenancies are numbered as they are made: the highest ended one of the room is its last
    return RunQueryOrRaise(DM().cdsPublic->Database(),
        QStringLiteral("select b.id from cb b where b.id = ? and (b.istrue = 1 or ("
                       "not exists (select 1 from client_into c where c.fw_id = b.fw_id and c.istrue = 1) and "
                       "exists (select 1 from client_into l where l.id = (select max(e.id) from client_into e "
                       "where e.fw_id = b.fw_id and e.istrue = 0) and l.kh_id = b.kh_id and (b.cbdatetime is null "
                       "or l.startdate is null or b.cbdatetime >= l.startdate))))"),
        {billId})
        .next();
}

std::optional<std::int64_t> LockedAmount(
    const QString &table, const QString &column, const QString &where, const QVariant &id)
{
    if (!readLocked(column, table, where, id))
        return std::nullopt;
    return money::ToUnits(DM().cdsPublic->Fields(0).AsFloat());
}
