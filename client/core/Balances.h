#pragma once

#include <QList>
#include <QString>
#include <QVariant>

#include <cstdint>
#include <optional>

// One money column of a row and what to add to it, in 1/10000 yuan (negative lowers it).
struct AmountMove
{
    QString Column;
    std::int64_t Units;
};

// Moves money columns (balances, amounts received) of the one row that `where` selects with `id`: locks the row,
// reads its current values and writes the sums, exact to the cent, never through the database's floating-point
// arithmetic. Run it inside the operation's write transaction: another workstation moving the same row waits until
// this one has ended and then adds to what this one wrote. When no row matches it raises AppError, or does nothing
// when the row may be gone (a deleted room has no balance to move). Raises SqlError when a statement fails.
// The columns' new values, in the order of the moves (empty when the row was skipped).
enum class MissingRow { Refused, Skipped };
QList<std::int64_t> MoveAmounts(const QString &table, const QString &where, const QVariant &id,
    const QList<AmountMove> &moves, MissingRow missing = MissingRow::Refused);

// The room's balance (yskye of its kind-4 row), what the room still owes, moved by units through MoveAmounts; a room
// that is gone is skipped.
void MoveRoomBalance(const QVariant &roomId, std::int64_t units);

// Whether what the bill owes is part of what its room owes: a bill of the room's current tenancy, or of its last one
// while the room stands empty (made out to that tenancy's tenant, read on or after its start). A bill of an earlier
// tenancy, or of the last one once the room is let again, moves no room balance. Raises SqlError.
bool BillOwedByRoom(const QVariant &billId);

// One money column of the row that `where` selects with `id`, locked as MoveAmounts locks it, in 1/10000 yuan;
// nothing when no row matches. Raises SqlError when the statement fails.
std::optional<std::int64_t> LockedAmount(
    const QString &table, const QString &column, const QString &where, const QVariant &id);
