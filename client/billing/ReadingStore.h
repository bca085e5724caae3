#pragma once

#include "client/billing/BillRow.h"
#include "client/billing/ctr_CB.h"

#include <QList>
#include <QPair>
#include <QSqlDatabase>
#include <QString>

namespace platform {
class Dataset;
}

// The database side of the reading windows: their lists, the tenancy fill-in of a new reading, the save, the
// usage charts. Every value is bound.

// Unpaid bills of current tenancies; with texts, only rooms and internal codes containing them. The bill `keepId`
// (when not 0) is listed as well, paid or not, so that a bill just paid stays in view until the list is read again.
void OpenUnpaidBills(platform::Dataset &bills, qint64 keepId = 0);
void OpenUnpaidBillsMatching(
    platform::Dataset &bills, const QString &roomCode, const QString &internalCode, qint64 keepId = 0);

// The reading month of the row's year and month (cb_year, cb_month); 0 when they do not make one.
int ReadingMonthOf(platform::Dataset &bills);

// After a room was chosen or the month changed on a row being inserted or edited: the room's current tenancy
// (tenant, settlement day, start, payment type) and the engine's previous readings and rent period. A room
// without a payment type loses its choice (fw_id emptied) after the message; false when nothing was filled.
bool RefreshReadingContext(platform::Dataset &bills, Tclass_ctr_CB &engine);

enum class EditKind { New, Change };

// The save of a reading window: the checks in order, the bill, its completion, then, in one transaction, the id
// of a new row, the room's rent-valid-until date and the post. A new bill charging rent for days the room has paid
// already is saved only when the operator says yes to the question. False after the message when a check or the
// engine refuses, or on no; the row then stays in edit. A failing statement rolls everything back and raises. A new
// reading whose room was checked out or let again since it was chosen, or a correction of a bill paid, deleted or
// changed meanwhile, is refused with stale::Changed, nothing written.
bool SaveReading(platform::Dataset &bills, Tclass_ctr_CB &engine, ReadingWindow window, EditKind kind);

// Deletes the current bill of a reading list in one transaction; refused with stale::Changed, nothing
// deleted, when it was paid, deleted or changed since the list was read.
void DeleteReading(platform::Dataset &bills);

// Writes completed bill rows, their ids issued here as one block, and moves their rooms' dates (moves by row), in
// one transaction on db, many rows to a statement. The caller has locked the rooms and made sure that none already
// holds a current bill of its month.
void PostBillRows(const QSqlDatabase &db, QList<BillRow> &rows, const QList<RoomDateMove> &moves);

// Monthly usage sums of one meter column ("rsyl", "lsyl", "ydl", "mqyl"), by cb_month in numeric order: the current
// bills of a room and tenant in a year, or (tenant empty, allBills) every bill of the room in the year.
QList<QPair<QString, double>> MonthlyUsage(
    const QString &column, const QString &year, const QString &roomCode, const QString &tenant, bool allBills);
