/*
 * Checks again, inside a save, that what a window read is still stored. A row is re-read by its
 * old key under the dialect's lock clause and compared column by column. A tenancy must still be
 * current in its room. A mismatch raises Changed with the caller's sentence.
 */
#include "client/core/StaleRows.h"

#include "client/core/DataModule.h"
#include "client/core/LockOrder.h"
#include "client/core/RecordHelpers.h"
#include "platform/data/Dataset.h"
#include "platform/data/Dialect.h"
#include "platform/data/Transaction.h"

#include <QSqlQuery>
#include <QSqlRecord>

namespace stale {

bool RowAsRead(platform::Dataset &row)
{
    const int key = row.FieldIndex(row.KeyField());
    if (key < 0)
        return false;
    // The lookup uses the key's old value, so a row whose key is being edited is still found.
    const QSqlDatabase db = row.Database();
    // the table's name comes from code (the query's own statement), never from input
    QSqlQuery stored = RunQueryOrRaise(db,
        QStringLiteral("select * from %1 where %2 = ?%3")
            .arg(row.TableName(), row.KeyField(), platform::data::lockRowsSql(platform::data::engineOf(db))),
        {row.OldValue(key)});
    if (!stored.next())
        return false;
    const QSqlRecord record = stored.record();
    for (int i = 0; i < row.FieldCount(); ++i) {
        const int at = record.indexOf(row.FieldNames().at(i));
        if (at < 0)
            continue;
        const QVariant was = row.OldValue(i);
        const QVariant now = stored.value(at);
        // A null and a non-null value differ and two nulls agree; columns the stored row lacks are
        // skipped.
        if (was.isNull() != now.isNull() || (!was.isNull() && was != now))
            return false;
    }
    return true;
}

void RequireRowAsRead(platform::Dataset &row, const QString &sentence)
{
    if (!RowAsRead(row))
        throw Changed(sentence);
}

void PostAsRead(platform::Dataset &row, const QString &sentence)
{
    // This is read before the operation starts: only an edited row is checked, since a new row has
    // no stored version to compare with.
    const bool editing = row.state() == platform::Dataset::State::Edit;
    platform::RunOperation(
        row.Database(),
        [&] {
            if (editing)
                RequireRowAsRead(row, sentence);
            PostRecord(row);
        },
        [&] { RequirePending(row); });
}

bool TenancyIsCurrentIn(const QVariant &tenancyId, const QVariant &roomId)
{
    QSqlQuery q = RunQueryOrRaise(DM().cdsPublic->Database(),
        QStringLiteral("select fw_id from client_into where id = ? and istrue = 1"), {tenancyId});
    // The values are compared as text, so room id 12 and "12" match; a missing row or a NULL room
    // gives false.
    return q.next() && !q.value(0).isNull() && q.value(0).toString() == roomId.toString();
}

void RequireCurrentTenancy(const QVariant &tenancyId, const QVariant &roomId, const QString &sentence)
{
    if (!TenancyIsCurrentIn(tenancyId, roomId))
        throw Changed(sentence);
}

} // namespace stale
