/*
 * Record helpers over the data module's connection and its scratch query cdsPublic: ids issued
 * through the maxvalue table, statements that log and raise on failure, save and delete steps for
 * record windows, input checks that show their own message box, and lookups in baseinfo and
 * client_into by bound values. Issuing ids and checking codes share transaction-scoped server
 * locks, each keyed by a group and a number: ids by a hash of the table name, codes by their flag.
 * On SQLite no lock is taken. NextIdBlockOn opens its own transaction, while LockCodesOf runs
 * inside its caller's.
 */
#include "client/core/RecordHelpers.h"

#include "client/core/AppState.h"
#include "client/core/DataModule.h"
#include "lib/AllClass.h"
#include "lib/StatementError.h"
#include "platform/base/Error.h"
#include "platform/base/Values.h"
#include "platform/bound/BoundNumberEdit.h"
#include "platform/data/Connection.h"
#include "platform/data/Dialect.h"
#include "platform/data/Transaction.h"
#include "platform/messages/Messages.h"
#include "platform/process/Process.h"

#include <QMenu>
#include <QSqlError>
#include <QSqlQuery>

namespace {

TclassDataType &data()
{
    return GetAllClass().DataType();
}

void box(const QString &text)
{
    platform::messages().messageBox(text);
}

// Key groups of the transaction-scoped locks taken here: ids of one table name, codes of one kind.
constexpr int kIdLockGroup = 2;
// Codes lock on their flag number and ids on a name hash; the separate groups keep a flag and a
// hash of equal value from sharing one lock.
constexpr int kCodeLockGroup = 1;

// A stable number for a table name (the same on every workstation and every build).
int lockKeyOf(const QString &name)
{
    // Each byte of the lowercased UTF-8 name is xored into the hash, which is then multiplied with
    // wraparound modulo 2^32. The top bit is masked off at the end so the key is a non-negative
    // int. Lowercasing gives "BaseInfo" and "baseinfo" the same lock, just as maxvalue's tablename
    // compares without regard to case.
    quint32 hash = 2166136261u;
    for (const char c : name.toLower().toUtf8()) {
        hash ^= quint8(c);
        hash *= 16777619u;
    }
    return int(hash & 0x7fffffff);
}

// Takes the transaction-scoped lock of a key on a server (nothing on SQLite, whose write transaction already
// excludes the others). False when the statement failed; q then holds the error.
bool lockKey(const QSqlDatabase &db, QSqlQuery &q, int group, int key)
{
    // An empty lock statement means the engine needs none, and the call succeeds without touching
    // q.
    const QString lock = platform::data::lockKeySql(platform::data::engineOf(db));
    if (lock.isEmpty())
        return true;
    q.prepare(lock);
    q.addBindValue(group);
    q.addBindValue(key);
    // On success finish() releases the statement's result so the caller can prepare q again; on
    // failure q is left as it is so its lastError can be read.
    const bool ok = q.exec();
    if (ok)
        q.finish();
    return ok;
}

QString codeColumn(int flag)
{
    // Buildings (flag 16) carry their code in expand4; every other kind carries it in code.
    return flag == 16 ? QStringLiteral("expand4") : QStringLiteral("code");
}

} // namespace

qint64 NextIdBlockOn(const QSqlDatabase &db, const QString &tableName, int count)
{
    // The trimmed name is used for the lock key, the insert and the read-back alike, so "
    // baseinfo" and "baseinfo" share one sequence.
    const QString name = tableName.trimmed();
    auto fail = [&name, &db](const QSqlQuery &q) {
        throw platform::data::statementError(
            db, q.lastError(), QStringLiteral("无法分配新编号(") + name + QLatin1Char(')'));
    };
    // A count below one would add a row at or below the current maximum, so it is refused before
    // anything is written.
    if (count < 1)
        throw platform::AppError(QStringLiteral("无法分配新编号(") + name + QStringLiteral("): 0"));
    // Each workstation's transaction waits here for the others' on the same name, so the maximum it reads and the
    // row it adds come from one serial order (SQLite's write transaction already excludes the others). The row
    // holds the block's last id: the next block begins after it.
    platform::Transaction tx(db);
    QSqlQuery q(db);
    if (!lockKey(db, q, kIdLockGroup, lockKeyOf(name)))
        fail(q);
    // The new row's id is the old maximum plus count, computed inside the same statement; with no
    // row for the name yet the maximum counts as 0, so the first block begins at 1.
    q.prepare(QStringLiteral("insert into maxvalue(tablename, id) "
                             "select ?, coalesce(max(id), 0) + ? from maxvalue where tablename = ?"));
    q.addBindValue(name);
    q.addBindValue(count);
    q.addBindValue(name);
    if (!q.exec())
        fail(q);
    q.prepare(QStringLiteral("select max(id) from maxvalue where tablename = ?"));
    q.addBindValue(name);
    if (!q.exec() || !q.next())
        fail(q);
    // Example: a maximum of 12 for baseinfo and a count of 3 insert 15, read back 15 and return
    // 13, so ids 13, 14 and 15 belong to the caller.
    const qint64 last = q.value(0).toLongLong();
    q.finish();
    // Every failure above throws before this commit, so the recorded row and the returned id stand
    // or fall together.
    tx.commit();
    return last - count + 1;
}

qint64 NextIdOn(const QSqlDatabase &db, const QString &tableName)
{
    return NextIdBlockOn(db, tableName, 1);
}

qint64 NextId(const QString &tableName)
{
    return NextIdOn(DM().cdsPublic->Database(), tableName);
}

QSqlQuery RunQueryOrRaise(const QSqlDatabase &db, const QString &sql, const QVariantList &values)
{
    platform::data::readyForStatement(db);
    QSqlQuery q(db);
    // Values bind by position, so their order must follow the ? placeholders of sql.
    q.setForwardOnly(true);
    if (!q.prepare(sql))
        LogStatementErrorAndRaise(sql, db, q.lastError());
    for (int i = 0; i < values.size(); ++i)
        q.bindValue(i, values.at(i));
    if (!q.exec())
        LogStatementErrorAndRaise(sql, db, q.lastError());
    return q;
}

void ExecSqlOrRaise(const QString &sql, const QVariantList &params)
{
    platform::Dataset &scratch = *DM().cdsPublic;
    // ExecSql runs on the shared scratch query, whose LastError carries the failure into the log.
    if (data().ExecSql(sql, scratch, params))
        return;
    LogStatementErrorAndRaise(sql, scratch.LastError());
}

void PostRecord(platform::Dataset &query)
{
    // The stamp is set just before Post, so every row saved this way carries kSaveStamp whatever
    // the window put in clientflag.
    query.FieldByName(QStringLiteral("clientflag")).SetValue(kSaveStamp);
    query.Post();
}

void ReopenQuery(platform::Dataset &query)
{
    query.Close();
    query.Open();
}

void PostAndReopen(platform::Dataset &query)
{
    PostRecord(query);
    ReopenQuery(query);
}

bool ConfirmDelete(platform::Dataset &query, const QString &name)
{
    if (!platform::messages().ask(QStringLiteral("是否要删除该") + name))
        return false;
    // With no open query or no current row nothing is deleted, yet a yes answer still returns
    // true.
    if (query.Active() && !query.IsEmpty())
        query.Delete();
    return true;
}

// The condition is appended after one space, so an empty condition deletes every row; only the
// table name is pasted in, and the condition's values go through params.
bool DeleteWhere(const QString &table, const QString &condition, const QVariantList &params)
{
    // table names come from code, never from input
    return data().ExecSql(
        QStringLiteral("delete from ") + table + QLatin1Char(' ') + condition, *DM().cdsPublic, params);
}

bool CheckNotEmpty(const QString &value, const QString &label)
{
    if (!value.trimmed().isEmpty())
        return true;
    box(label + QStringLiteral("不能为空!"));
    return false;
}

bool CheckAllNotEmpty(const QStringList &values, const QStringList &labels)
{
    // A value with no matching label gets an empty label, and its message then reads only "不能为空!".
    for (int i = 0; i < values.size(); ++i)
        if (!CheckNotEmpty(values.at(i), labels.value(i)))
            return false;
    return true;
}

bool IsNumber(const QString &text)
{
    // only an empty text counts as no number typed; blanks are no number
    const QString refusal = text.isEmpty() ? QString()
        : text.trimmed().isEmpty()         ? platform::BoundNumberEdit::invalidNumberText()
                                           : platform::BoundNumberEdit::refusalOf(nullptr, text);
    // "" passes with no message, "  " is refused with invalidNumberText, and any other text gets
    // refusalOf's message, which is empty when the text reads as a number.
    if (!refusal.isEmpty())
        box(refusal);
    return refusal.isEmpty();
}

void SetPopupItemsEnabled(QMenu *menu, bool enabled)
{
    if (!menu)
        return;
    // Only the menu's direct actions change; a null menu is ignored.
    const QList<QAction *> actions = menu->actions();
    for (QAction *action : actions)
        action->setEnabled(enabled);
}

QString NoCaseSql()
{
    return platform::data::noCaseSql(platform::data::engineOf(DM().cdsPublic->Database()));
}

void LockCodesOf(int flag)
{
    const QSqlDatabase db = DM().cdsPublic->Database();
    QSqlQuery q(db);
    // The flag itself is the key within the code group, so every check and save of one kind waits
    // on the same lock.
    if (!lockKey(db, q, kCodeLockGroup, flag))
        throw platform::data::statementError(db, q.lastError(), q.lastQuery());
}

bool IsCodeFree(int flag, const QString &code)
{
    const QString column = codeColumn(flag);
    // %1 and %2 are the column and the collation suffix, both filled by one arg call; flag and
    // code bind in that order.
    return !data().HasRows(
        QStringLiteral("select * from baseinfo where flag = ? and %1 = ?%2").arg(column, NoCaseSql()), *DM().cdsPublic,
        {flag, code});
}

bool IsCodeFreeExcept(int flag, const QString &code, const QString &oldCode)
{
    const QString column = codeColumn(flag);
    // Both %1 and both %2 are replaced, giving for example "code = ? collate nocase and code <> ?
    // collate nocase" where the suffix applies. The row being edited keeps its old code and so is
    // not counted.
    return !data().HasRows(
        QStringLiteral("select * from baseinfo where flag = ? and %1 = ?%2 and %1 <> ?%2").arg(column, NoCaseSql()),
        *DM().cdsPublic, {flag, code, oldCode});
}

bool IsUnreferenced(int flag, const QString &id)
{
    // Only room types are checked, against rooms (flag 4) whose expand8 holds the type's id.
    if (flag != 13)
        return true;
    return !data().HasRows(
        QStringLiteral("select * from baseinfo where flag=4 and expand8 = ?"), *DM().cdsPublic, {id});
}

bool IsRoomVacant(const QString &roomId)
{
    // A room is vacant when a flag 4 row with that id has expand10 = 0; a missing room is not
    // vacant.
    return data().HasRows(
        QStringLiteral("select * from baseinfo where flag=4 and expand10=0 and id = ?"), *DM().cdsPublic, {roomId});
}

void GetPaymentType(const QString &condition, const QVariantList &params, QString &result)
{
    platform::Dataset &q = *DM().cdsPublic;
    // Only the first row of the opened query is read; the condition's values bind through params.
    data().OpenSql(QStringLiteral("select * from client_into ") + condition, q, params);
    const QString type = q.FieldByName(QStringLiteral("jzlx")).AsString();
    if (!type.isEmpty()) {
        result = type;
        return;
    }
    // Shown when jzlx is empty; result is left untouched, so the caller's earlier value stands.
    box(QStringLiteral("客户入住的地方存在没有设置[收费类型]的记录,请先在客户入住功能里进行纠正,再进行处理!"));
}

namespace {
QString buildingColumn(const QString &column, const QString &code)
{
    // An empty code returns an empty text without opening a query.
    if (code.isEmpty())
        return {};
    platform::Dataset &q = *DM().cdsPublic;
    // The column name is pasted into the statement and must come from code; only the building
    // number is bound.
    data().OpenSql(
        QStringLiteral("select %1 from baseinfo where flag=16 and expand4 = ?%2").arg(column, NoCaseSql()), q, {code});
    return q.FieldByName(column).AsString();
}
} // namespace

QString GetBuildingRentalType(const QString &code)
{
    return buildingColumn(QStringLiteral("expand18"), code);
}

QString GetBuildingCategory(const QString &code)
{
    return buildingColumn(QStringLiteral("tp1"), code);
}

void PadDatePart(int kind, const QString &text, bool normalise, QString &result)
{
    if (normalise) {
        const QStringList parts = text.split(QLatin1Char('-'));
        QString year = parts.value(0);
        QString month = parts.value(1);
        // Everything after the second dash stays in the day part.
        QString day = parts.mid(2).join(QLatin1Char('-'));
        if (year.size() == 2)
            year.prepend(QStringLiteral("20"));
        if (month.size() == 1)
            month.prepend(QLatin1Char('0'));
        if (day.size() == 1)
            day.prepend(QLatin1Char('0'));
        // Example: "24-3-5" gives the year "2024", month "03" and day "05", so the result is
        // "20240305".
        result = year + month + day;
        return;
    }
    // Without normalising, kind 0 widens a two-digit year ("24" becomes "2024") and kind 1 pads a
    // one-digit month or day ("7" becomes "07"); any other kind leaves result as it was.
    if (kind == 0)
        result = text.size() == 2 ? QStringLiteral("20") + text : text;
    else if (kind == 1)
        result = text.size() == 1 ? QStringLiteral("0") + text : text;
}

int KillProcessByName(const QString &exeName)
{
    const int ended = platform::process::KillByName(exeName);
    if (ended == 0)
        return 0;
    // A negative count also yields 0; only a positive count gives 1.
    return ended > 0 ? 1 : 0;
}
