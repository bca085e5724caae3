#pragma once

#include <QString>

namespace platform {
class Dataset;
}

// The lists of the tenancy overview. Typed filter texts are plain text; an empty filter matches every row.

// Every current tenancy, by room number.
void OpenCurrentTenancies(platform::Dataset &tenancies);
// Those whose room number contains roomCode and whose main tenant's name contains name.
void OpenTenanciesMatching(platform::Dataset &tenancies, const QString &roomCode, const QString &name);
// Every room's id and balance, for the list's balance column.
void OpenRoomBalances(platform::Dataset &rooms);
// The room, the tenant and the current bills (of that room and that main tenant, by month) of the current tenancy.
// Nothing happens without a current tenancy (false).
bool OpenTenancyDetails(
    platform::Dataset &tenancies, platform::Dataset &room, platform::Dataset &tenant, platform::Dataset &bills);
