#pragma once

#include <QList>
#include <QString>
#include <QVariant>

#include <cstdint>

// One money column of a row and what to add to it, in 1/10000 yuan (negative lowers it).
struct AmountMove
{
    QString Column;
    std::int64_t Units;
};

// Moves money columns (balances, amounts received) of the one row that `where` selects with `id`: reads their
// current values and writes the sums, exact to the cent, never through the database's floating-point arithmetic.
// Run it inside the operation's transaction, so that the read and the write see the same row. When no row matches
// it raises AppError, or does nothing when the row may be gone (a deleted room has no balance to move). Raises
// SqlError when a statement fails.
enum class MissingRow { Refused, Skipped };
void MoveAmounts(const QString &table, const QString &where, const QVariant &id, const QList<AmountMove> &moves,
    MissingRow missing = MissingRow::Refused);
