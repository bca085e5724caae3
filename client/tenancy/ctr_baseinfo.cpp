/*
 * Implements the baseinfo editing steps as calls that work on whatever query and window they are
 * given, combining Dataset state changes with the window's edit-mode switching. AddRow puts the
 * query into Insert state, and EditRow puts it into Edit state and records the stored code in
 * appState().OldCode. SaveRow then runs the uniqueness check and the post in one Transaction, and
 * CancelRow discards the row. Both end with LeaveEditMode, so the window's controls return to
 * browsing.
 */
#include "client/tenancy/ctr_baseinfo.h"

#include "client/core/AppState.h"
#include "client/core/RecordHelpers.h"
#include "platform/data/Dataset.h"
#include "platform/data/Transaction.h"
#include "platform/messages/Guarded.h"
#include "platform/messages/Messages.h"

#include <QWidget>

#include <exception>

namespace {

using State = platform::Dataset::State;

// Insert and Edit are the only states holding unsaved typing; SaveRow and CancelRow act on the row
// only then.
bool isPending(const platform::Dataset &query)
{
    return query.state() == State::Insert || query.state() == State::Edit;
}

void focusOn(QWidget *control)
{
    // A null focus target leaves the focus where it is.
    if (control)
        control->setFocus();
}

} // namespace

QString Tclass_ctr_Baseinfo::AddRow(platform::Dataset &query, QWidget *focus, int flag, QWidget *window, bool byTag)
{
    // the id is recorded in maxvalue at once, so no one else gets it, whether this row is saved or not
    const qint64 id = NextId(QStringLiteral("baseinfo"));
    query.Append();
    query.FieldByName(QStringLiteral("id")).SetValue(id);
    query.FieldByName(QStringLiteral("flag")).SetValue(flag);
    EnterEditMode(window, byTag);
    focusOn(focus);
    return QString::number(id);
}

bool Tclass_ctr_Baseinfo::EditRow(platform::Dataset &query, QWidget *focus, QWidget *window, bool byTag)
{
    if (!query.Active() || query.IsEmpty())
        return false;
    query.Edit();
    // Read after Edit() and before any typing, so this is the stored code, which callers pass back
    // to SaveRow as oldCode.
    appState().OldCode = query.FieldByName(QStringLiteral("code")).AsString();
    EnterEditMode(window, byTag);
    focusOn(focus);
    return true;
}

bool Tclass_ctr_Baseinfo::SaveRow(int flag, platform::Dataset &query, const QString &newCode, const QString &oldCode,
    const QString &label, QWidget *window, bool byTag, const std::function<bool()> &checkInside)
{
    if (isPending(query)) {
        // Taken before the post, because after a successful post the state is no longer Insert.
        const bool inserting = query.state() == State::Insert;
        bool available = false;
        try {
            // the check and the post see the same database: no one can take the code in between
            platform::Transaction tx(query.Database());
            LockCodesOf(flag);
            // Returning here skips the commit and leaves the row pending.
            if (checkInside && !checkInside())
                return false;
            // A new row is checked against every code of the kind; an edited row may keep oldCode,
            // so saving an unchanged code is not refused.
            available = IsCodeAvailable(flag, newCode, inserting ? QString() : oldCode, inserting);
            if (available) {
                PostRecord(query);
                tx.commit();
            }
        } catch (const std::exception &error) {
            platform::showUnhandledError(error);
            // Still pending means the post itself failed, so the row and edit mode stay for
            // another try; not pending means the post went through but the commit did not.
            if (!isPending(query)) {
                // posted, but the commit failed: the row is not in the database; show what is
                platform::guarded([&query] { ReopenQuery(query); });
                LeaveEditMode(window, byTag);
            }
            return false;
        }
        // The message is shown only after the transaction object has left its scope.
        if (!available) {
            platform::messages().messageBox(label + QStringLiteral("已经存在,请输入其他") + label);
            return false;
        }
        // Only an insert reads the list again, so the new row appears as it was stored.
        if (inserting)
            platform::guarded([&query] { ReopenQuery(query); }); // the row is saved even if the list cannot be read
    }
    LeaveEditMode(window, byTag);
    return true;
}

void Tclass_ctr_Baseinfo::CancelRow(platform::Dataset &query, QWidget *window, bool byTag)
{
    if (isPending(query))
        platform::guarded([&query] { query.Cancel(); });
    LeaveEditMode(window, byTag);
}

bool Tclass_ctr_Baseinfo::DeleteRow(int flag, platform::Dataset &query, const QString &label, bool checkInUse)
{
    // Row() < 0 means there is no current row even though rows are loaded.
    if (!query.Active() || query.IsEmpty() || query.Row() < 0)
        return false;
    // The in-use check goes by the row's id, not its code.
    if (checkInUse && !IsUnused(flag, query.FieldByName(QStringLiteral("id")).AsString())) {
        platform::messages().messageBox(label + QStringLiteral("已经使用,不能进行删除!"));
        return false;
    }
    return ConfirmDelete(query, label);
}

bool Tclass_ctr_Baseinfo::IsCodeAvailable(int flag, const QString &code, const QString &oldCode, bool newRow)
{
    return newRow ? IsCodeFree(flag, code) : IsCodeFreeExcept(flag, code, oldCode);
}

bool Tclass_ctr_Baseinfo::IsUnused(int flag, const QString &id)
{
    return IsUnreferenced(flag, id);
}

Tclass_ctr_Baseinfo &GetCtrBaseinfo()
{
    // The controller holds no data, so this single instance serves every window.
    static Tclass_ctr_Baseinfo instance;
    return instance;
}
