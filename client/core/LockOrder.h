#pragma once

#include <QList>
#include <QVariant>

namespace platform {
class Dataset;
}

// The rows an operation that moves money is about to change. Every such operation locks them first, in one order:
// the bills in ascending id, then the room, then the tenancy. Two operations on one room then wait for each other
// instead of each holding a row the other needs.
struct MoneyRows
{
    QList<qint64> Bills {}; // bills (cb) by id
    QVariant BillsOfRoom {}; // every bill of this room, as a check-out retires them
    QVariant Room {}; // the room's kind-4 row
    QVariant Tenancy {}; // a tenancy (client_into) by id
    QVariant CurrentTenancyOfRoom {}; // the current tenancy of this room, as a payment updates it
};

// Locks the rows in that order until the current write transaction ends (a row that is not there is passed over).
// Run it inside the operation's transaction before anything else of it. Nothing to do on the SQLite file, whose write
// transaction already excludes the other workstations. Raises SqlError.
void LockMoneyRows(const MoneyRows &rows);

// For the reset of an operation that runs again (platform::RunOperation): the query's row must still be pending (in
// edit or insert state) for the second run to post it; a row posted in the transaction that was rolled back is read
// again and the busy sentence raised, so nothing is taken for saved that is not.
void RequirePending(platform::Dataset &row);
