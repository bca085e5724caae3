/*
 * Builds the tenancy overview's queries over the current rows of client_into (istrue=1).
 * OpenTenancyDetails then reads the room, the tenant and the bills that belong to the selected
 * tenancy.
 */
#include "client/tenancy/Client1Data.h"
#include "platform/data/LikePattern.h"

#include "client/tenancy/PickerData.h"
#include "lib/AllClass.h"
#include "platform/data/Dataset.h"

namespace {

// Filters go between this prefix and kOrder, each joined by " and ".
const QString kTenancies = QStringLiteral("select * from client_into where istrue=1");
const QString kOrder = QStringLiteral(" order by fw_code");

void open(platform::Dataset &query, const QString &sql, const QVariantList &params = {})
{
    GetAllClass().DataType().OpenSql(sql, query, params);
}

} // namespace

void OpenCurrentTenancies(platform::Dataset &tenancies)
{
    open(tenancies, kTenancies + kOrder);
}

void OpenTenanciesMatching(platform::Dataset &tenancies, const QString &roomCode, const QString &name)
{
    // Parameters follow the clause order: room code, then name.
    open(tenancies,
        kTenancies + QStringLiteral(" and ") + platform::LikeContainsSql(QStringLiteral("fw_code"))
            + QStringLiteral(" and ") + platform::LikeContainsSql(QStringLiteral("zkhname")) + kOrder,
        {platform::LikeContains(roomCode), platform::LikeContains(name)});
}

void OpenRoomBalances(platform::Dataset &rooms)
{
    open(rooms, QStringLiteral("select id, yskye from baseinfo where flag=4"));
}

bool OpenTenancyDetails(
    platform::Dataset &tenancies, platform::Dataset &room, platform::Dataset &tenant, platform::Dataset &bills)
{
    // A closed or empty list, or one with no row selected, opens nothing and leaves the three
    // datasets as they were.
    if (!tenancies.Active() || tenancies.IsEmpty() || tenancies.Row() < 0)
        return false;
    const QVariant roomId = tenancies.FieldByName(QStringLiteral("fw_id")).Value();
    const QVariant tenantId = tenancies.FieldByName(QStringLiteral("kh_id")).Value();
    const QString mainTenant = tenancies.FieldByName(QStringLiteral("zkhname")).AsString();
    open(room, QStringLiteral("select * from baseinfo where flag=4 and id=?"), {roomId});
    open(tenant, QStringLiteral("select * from baseinfo where flag=2 and id=?"), {tenantId});
    // Bills are matched by room id and by the main tenant's name as text, not by the tenant id.
    open(bills, QStringLiteral("select * from cb where istrue=1 and fw_id=? and lxr=? order by thismonth"),
        {roomId, mainTenant});
    return true;
}
