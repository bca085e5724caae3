/*
 * Answers the bill look-ups from the hash tables and bill list held in the object's public fields,
 * so a caller fills those fields before asking. Room and tenancy look-ups give nothing for an
 * unknown room id. Both bill look-ups scan every bill and skip any that is not current.
 */
#include "client/billing/MemoryBillLookups.h"

std::optional<BillTenancy> MemoryBillLookups::Tenancy(qint64 roomId)
{
    const auto it = tenancies.constFind(roomId);
    return it == tenancies.constEnd() ? std::nullopt : std::optional<BillTenancy>(*it);
}

std::optional<BillRoom> MemoryBillLookups::Room(qint64 roomId)
{
    const auto it = rooms.constFind(roomId);
    return it == rooms.constEnd() ? std::nullopt : std::optional<BillRoom>(*it);
}

TenantContact MemoryBillLookups::Tenant(qint64 tenantId)
{
    // An unknown tenant id gives a default-constructed TenantContact rather than nothing.
    return tenants.value(tenantId);
}

std::optional<PreviousBill> MemoryBillLookups::BillOfMonth(qint64 roomId, int month)
{
    const Bill *found = nullptr;
    // When several current bills share the room and month, the one with the highest id wins.
    for (const Bill &bill : bills)
        if (bill.current && bill.roomId == roomId && bill.month == month && (!found || bill.id > found->id))
            found = &bill;
    return found ? std::optional<PreviousBill>(found->values) : std::nullopt;
}

std::optional<PreviousBill> MemoryBillLookups::BillBefore(qint64 roomId, int month)
{
    const Bill *found = nullptr;
    for (const Bill &bill : bills) {
        if (!bill.current || bill.roomId != roomId || bill.month >= month)
            continue;
        // The latest month before `month` wins; two bills of that month with ids 7 and 9 give the
        // one with id 9.
        if (!found || bill.month > found->month || (bill.month == found->month && bill.id > found->id))
            found = &bill;
    }
    return found ? std::optional<PreviousBill>(found->values) : std::nullopt;
}
