/*
 * Implements the tenancy row accessors, the statements that tie a tenancy to its room and tenant,
 * and the two transaction helpers. Field reads and writes look the column up by its Latin-1 name.
 * CommitWithRow snapshots the pending row before anything runs. It then runs the operation's
 * statements and the row's post inside one RunOperation. When that fails, the snapshot puts the
 * row back into insert or edit mode with the typed values. Every failure ends in one message box,
 * and a stale-row change keeps its own sentence.
 */
#include "client/tenancy/TenancyRows.h"

#include "client/core/AppState.h"
#include "client/core/DataModule.h"
#include "client/core/RecordHelpers.h"
#include "client/core/StaleRows.h"
#include "lib/AllClass.h"
#include "lib/StatementError.h"
#include "platform/base/Error.h"
#include "platform/base/Values.h"
#include "platform/data/Dataset.h"
#include "platform/data/Transaction.h"
#include "platform/messages/Messages.h"

#include <QVector>

namespace tenancy {

namespace {

QString name(const char *field)
{
    return QString::fromLatin1(field);
}

// A stale::Changed already carries a complete sentence, so failureText is not added to it; any
// other error is worded by RefusalText with failureText.
void showFailure(const QString &failureText, const std::exception &error)
{
    // a row changed meanwhile is said in the operation's own sentence
    if (const auto *changed = dynamic_cast<const stale::Changed *>(&error)) {
        platform::messages().messageBox(changed->message());
        return;
    }
    platform::messages().messageBox(RefusalText(failureText, error));
}

// The pending row as it was before an operation, to be put back when the operation does not land.
struct PendingRow
{
    platform::Dataset::State state;
    QVector<QVariant> values;
    QVariant id;

    // The values are taken in column order, and the key is read from that copy; id stays null when
    // FieldIndex finds no key field (below 0).
    explicit PendingRow(platform::Dataset &row)
        : state(row.state())
    {
        for (int i = 0; i < row.FieldCount(); ++i)
            values << row.Fields(i).Value();
        const int key = row.FieldIndex(row.KeyField());
        if (key >= 0)
            id = values.at(key);
    }

    // The row was posted but the transaction did not land: drop what the query believes and pend it again.
    void restore(platform::Dataset &row) const
    {
        using State = platform::Dataset::State;
        // A row still in its captured state was never posted, so its typed values are intact; this
        // also makes a second call a no-op once the first one has re-pended the row.
        if (row.state() == state)
            return;
        // Requery drops what the post left in the query; an insert is appended afresh, while an
        // edit is found again by its key, and if the key is gone the row stays browsing,
        // unrestored.
        row.Requery();
        if (state == State::Insert) {
            row.Append();
        } else {
            if (!row.Locate(row.KeyField(), id))
                return;
            row.Edit();
        }
        // Only differing values are written, up to the shorter of the copy and the field count: a
        // copy of 10 values against 12 fields restores the first 10.
        for (int i = 0; i < values.size() && i < row.FieldCount(); ++i)
            if (row.Fields(i).Value() != values.at(i))
                row.Fields(i).SetValue(values.at(i));
    }
};

} // namespace

QString Text(platform::Dataset &row, const char *field)
{
    return row.FieldByName(name(field)).AsString();
}

double Number(platform::Dataset &row, const char *field)
{
    return row.FieldByName(name(field)).AsFloat();
}

QDate Date(platform::Dataset &row, const char *field)
{
    return row.FieldByName(name(field)).AsDate();
}

void Set(platform::Dataset &row, const char *field, const QVariant &value)
{
    row.FieldByName(name(field)).SetValue(value);
}

QVariant DateOrNull(const QDate &date)
{
    return date.isValid() ? QVariant(date) : QVariant();
}

double NumberOrZero(const QString &text)
{
    return platform::NumberFromText(text).value_or(0);
}

// The room (flag 4) matches its building (flag 16) where the room's expand7 equals the building's
// expand4; the result sits in the shared cdsPublic query, so its first field is read straight
// after HasRows.
QString BuildingCodeOfRoom(const QVariant &roomId)
{
    platform::Dataset &q = *DM().cdsPublic;
    if (!GetAllClass().DataType().HasRows(
            QStringLiteral("select b.code from baseinfo a, baseinfo b where a.flag=4 and b.flag=16 "
                           "and a.expand7=b.expand4 and a.id=?"),
            q, {roomId}))
        return {};
    return q.Fields(0).AsString();
}

void LinkTenantToRoom(
    const QVariant &tenantId, const QVariant &roomId, const QString &roomCode, const QString &buildingCode)
{
    ExecSqlOrRaise(QStringLiteral("update baseinfo set expand8=?, zdb=?, expand6=? where flag=2 and id=?"),
        {roomId, roomCode, buildingCode, tenantId});
}

void CloseRoomRecords(const QVariant &roomId)
{
    ExecSqlOrRaise(QStringLiteral("update baseinfo set expand11=1, expand1=? where flag=27 and main_tree=?"),
        {QStringLiteral("入住自动去除"), roomId});
}

bool CommitWithRow(platform::Dataset &row, const QString &failureText, const std::function<void()> &statements)
{
    const PendingRow pending(row);
    try {
        platform::RunOperation(
            row.Database(),
            [&] {
                statements();
                // The post comes after the statements in the same operation, so a failing
                // statement means the row is never posted.
                PostRecord(row);
            },
            [&] { pending.restore(row); });
        return true;
    } catch (const std::exception &error) {
        // restore can throw itself (Requery, Locate); that error is dropped so the original one
        // reaches showFailure.
        try {
            pending.restore(row);
        } catch (const std::exception &) {
            // the row could not be put back; the failure itself is what the operator must see
        }
        showFailure(failureText, error);
        return false;
    }
}

bool Commit(const QString &failureText, const std::function<void()> &statements)
{
    try {
        // The transaction runs on cdsPublic's database, and no row is saved or put back here.
        platform::RunOperation(DM().cdsPublic->Database(), statements);
        return true;
    } catch (const std::exception &error) {
        showFailure(failureText, error);
        return false;
    }
}

void TakeChosenClient(platform::Dataset &row)
{
    // The client is copied only when one was chosen and the row is being inserted or edited
    // (neither Browse nor Inactive).
    const AppState &app = appState();
    if (app.SelectedClientId.isEmpty() || row.state() == platform::Dataset::State::Browse
        || row.state() == platform::Dataset::State::Inactive)
        return;
    Set(row, "kh_id", app.SelectedClientId);
    Set(row, "zkhname", app.SelectedClientName);
    Set(row, "lxdh", app.SelectedClientPhone);
    Set(row, "sfzh", app.SelectedClientIdNumber);
}

} // namespace tenancy
