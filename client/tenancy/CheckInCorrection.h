#pragma once

#include "client/core/StaleRows.h"

#include <QString>

namespace platform {
class Dataset;
}

// Corrections of registered check-ins: the lists of tenancies, saving a corrected tenancy row and deleting a
// wrong check-in, each in one transaction.
namespace correction {

// Which tenancies a list holds: the current ones or the ended ones (history).
enum class Listing { Current, History };

// The tenancies of the listing, newest payment date first; the texts filter the room code, the internal code and
// the main tenant's name by substring (empty matches everything).
void OpenTenancies(platform::Dataset &tenancies, Listing listing, const QString &roomCode = {},
    const QString &internalCode = {}, const QString &clientName = {});

// The supplementary payments (kind 116) of the current tenancy of the list; nothing when the list is empty.
void LoadSupplementaryRows(platform::Dataset &tenancies, platform::Dataset &rows);

// "保存": posts the row being edited with kh_id1 .. kh_id5 cleared, cs_cb_date := startdate and dxze := hj in
// words. For a tenancy that is current (in the database and in the corrected row) it also links the tenant to the
// room again, closes the room's kind-27 records, gives the room the tenancy's rent date (none when it is empty) and
// moves the room's balance by what the tenancy's balance was changed. An ended tenancy leaves the room and the
// tenants alone. The settlement day (when not empty) and the readings are checked first as at check-in. Under the
// save's locks the stored row must still be as the list read it (not checked out, paid on or corrected meanwhile):
// Changed otherwise, nothing written. Refused (message shown, row still in edit) when a check refuses the row or
// anything fails.
stale::Outcome SaveCorrection(platform::Dataset &tenancy);

// "删除" with its checks and question. An ended tenancy is only deleted; a current one is refused while its room
// has unpaid bills, else deleting it vacates the room, lowers the room's balance by the tenancy's, unlinks the
// room's tenants and deletes the room's kind-14 rows. Changed, nothing deleted, when the stored row is no longer
// as the list read it. Done when the row was deleted; the list is read again otherwise.
stale::Outcome DeleteTenancy(platform::Dataset &tenancy);

} // namespace correction
