/*
 * Takes row locks for a money operation on Postgres, one select at a time in the order bills,
 * room, tenancy. Each select gets the engine's row-lock suffix and is read to its end. On other
 * engines LockMoneyRows does nothing. RequirePending guards an operation that runs again after a
 * rollback.
 */
#include "client/core/LockOrder.h"

#include "client/core/DataModule.h"
#include "client/core/RecordHelpers.h"
#include "platform/base/Error.h"
#include "platform/data/BatchInsert.h"
#include "platform/data/Dataset.h"
#include "platform/data/Dialect.h"
#include "platform/messages/Guarded.h"

#include <QSqlQuery>
#include <QStringList>

namespace {

// A default, null or empty-text value counts as not given, so an unset MoneyRows field adds no
// condition.
bool given(const QVariant &id)
{
    return id.isValid() && !id.isNull() && !id.toString().isEmpty();
}

// Locks the rows the statement selects, one after the other in the order it gives them.
void lockRows(const QSqlDatabase &db, const QString &sql, const QVariantList &values)
{
    // Reading every row makes the database lock each selected row, in the statement's order.
    QSqlQuery rows = RunQueryOrRaise(db, sql + platform::data::lockRowsSql(platform::data::engineOf(db)), values);
    while (rows.next()) { }
}

} // namespace

void LockMoneyRows(const MoneyRows &rows)
{
    const QSqlDatabase db = DM().cdsPublic->Database();
    // Returns for every engine other than Postgres.
    if (platform::data::engineOf(db) != platform::data::Engine::Postgres)
        return;
    QStringList billWhere;
    QVariantList billValues;
    if (!rows.Bills.isEmpty()) {
        // Both bill conditions join with "or" in one statement ordered by id. Bills {7, 3} and
        // BillsOfRoom r give "id in (?,?) or fw_id = ?" with 7, 3, r, locked in one ascending
        // pass.
        billWhere << QStringLiteral("id in (%1)").arg(platform::data::placeholders(int(rows.Bills.size())));
        for (const qint64 id : rows.Bills)
            billValues << id;
    }
    if (given(rows.BillsOfRoom)) {
        billWhere << QStringLiteral("fw_id = ?");
        billValues << rows.BillsOfRoom;
    }
    if (!billWhere.isEmpty())
        lockRows(db, QStringLiteral("select id from cb where ") + billWhere.join(QStringLiteral(" or "))
                + QStringLiteral(" order by id"), billValues);
    if (given(rows.Room))
        lockRows(db, QStringLiteral("select id from baseinfo where flag = 4 and id = ?"), {rows.Room});
    QStringList tenancyWhere;
    QVariantList tenancyValues;
    if (given(rows.Tenancy)) {
        tenancyWhere << QStringLiteral("id = ?");
        tenancyValues << rows.Tenancy;
    }
    if (given(rows.CurrentTenancyOfRoom)) {
        tenancyWhere << QStringLiteral("(istrue = 1 and fw_id = ?)");
        tenancyValues << rows.CurrentTenancyOfRoom;
    }
    if (!tenancyWhere.isEmpty())
        lockRows(db, QStringLiteral("select id from client_into where ") + tenancyWhere.join(QStringLiteral(" or "))
                + QStringLiteral(" order by id"), tenancyValues);
}

void RequirePending(platform::Dataset &row)
{
    using State = platform::Dataset::State;
    // Re-read before the throw, so the dataset shows the row as the database has it.
    if (row.state() == State::Edit || row.state() == State::Insert)
        return;
    row.Requery();
    throw platform::SqlError(platform::kDatabaseBusyText);
}
