/*
 * Installs and removes database objects that make writes, commits or sessions fail, so tests can
 * check that an operation lands whole or not at all. Each public function picks its SQL by engine
 * through onServer: on Postgres a PL/pgSQL function plus a trigger of the same name, otherwise a
 * trigger (and, for commits, two tables) in the local syntax. Every statement goes through define,
 * which runs it unprepared on the default connection unless one is named. A name given to a create
 * call must be passed again to the matching allow call, which drops the same objects.
 */
#include "RefusedWrites.h"

#include "platform/data/Dialect.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

namespace testsql {

namespace {

bool onServer()
{
    return platform::data::currentEngine() == platform::data::Engine::Postgres;
}

// Statements that define things are run as they stand: a server does not prepare them.
bool define(const QString &sql, const QString &connection = {})
{
    // The false argument returns the connection without opening it, so it must already be open; an
    // empty name falls back to Qt's default connection name.
    QSqlQuery q(QSqlDatabase::database(
        connection.isEmpty() ? QString::fromLatin1(QSqlDatabase::defaultConnection) : connection, false));
    if (q.exec(sql))
        return true;
    // The statement and the driver's error are logged and false returned, so a chain of define
    // calls joined with && stops at the first step that fails.
    qWarning("statement failed: %s -- %s", qPrintable(sql), qPrintable(q.lastError().text()));
    return false;
}

} // namespace

bool refuseWrites(const QString &name, const QString &table, const QString &event, const QString &condition)
{
    if (!onServer()) {
        // The local trigger takes its condition bare: a condition "new.x < 0" gives " when new.x <
        // 0"; the placeholders fill as %1 name, %2 event, %3 table, %4 when.
        const QString when = condition.isEmpty() ? QString() : QStringLiteral(" when ") + condition;
        return define(QStringLiteral("create trigger %1 before %2 on %3%4 begin select raise(abort, 'refused'); end")
                .arg(name, event, table, when));
    }
    // Postgres wants the WHEN condition in parentheses, and the trigger is per row so the
    // condition can see `new`.
    const QString when = condition.isEmpty() ? QString() : QStringLiteral(" when (%1)").arg(condition);
    // The function is created first because the trigger names it; it shares the trigger's name,
    // which allowWrites relies on to drop both.
    return define(QStringLiteral("create function %1() returns trigger language plpgsql as "
                               "$$ begin raise exception 'refused'; end $$")
                   .arg(name))
        && define(QStringLiteral("create trigger %1 before %2 on %3 for each row%4 execute function %1()")
                .arg(name, event, table, when));
}

bool allowWrites(const QString &name, const QString &table, const QString &connection)
{
    // Locally the trigger is dropped by name alone; on Postgres the trigger is dropped before its
    // function, because the function cannot go while a trigger still uses it.
    if (!onServer())
        return define(QStringLiteral("drop trigger %1").arg(name), connection);
    return define(QStringLiteral("drop trigger %1 on %2").arg(name, table), connection)
        && define(QStringLiteral("drop function %1()").arg(name), connection);
}

bool dropSessionOnWrite(const QString &name, const QString &table, const QString &event, const QString &condition)
{
    const QString when = condition.isEmpty() ? QString() : QStringLiteral(" when (%1)").arg(condition);
    // onServer comes first in the chain, so on the local engine this returns false without
    // touching the database.
    return onServer()
        && define(QStringLiteral("create function %1() returns trigger language plpgsql as "
                                 "$$ begin perform pg_terminate_backend(pg_backend_pid()); return new; end $$")
                      .arg(name))
        && define(QStringLiteral("create trigger %1 before %2 on %3 for each row%4 execute function %1()")
                .arg(name, event, table, when));
}

bool crossOnWrite(const QString &name, const QString &table, const QString &event, int times, const QString &condition)
{
    // a sequence counts the failures: what a failed transaction did is rolled back, its nextval is not
    const QString when = condition.isEmpty() ? QString() : QStringLiteral(" when (%1)").arg(condition);
    // With times = 2, nextval yields 1 and 2 for the first two matching writes, both within the
    // limit, so they raise; the third gets 3 and passes. The chained .arg(name) fills both %1
    // places, then .arg(times) fills %2.
    return onServer() && define(QStringLiteral("create sequence %1_count").arg(name))
        && define(QStringLiteral("create function %1() returns trigger language plpgsql as "
                                 "$$ begin if nextval('%1_count') <= %2 then "
                                 "raise exception 'deadlock detected' using errcode = '40P01'; end if; "
                                 "return new; end $$")
                      .arg(name)
                      .arg(times))
        && define(QStringLiteral("create trigger %1 before %2 on %3 for each row%4 execute function %1()")
                .arg(name, event, table, when));
}

bool endDefaultSession()
{
    if (!onServer())
        return false;
    // The default connection is asked for its own backend pid, which the second connection then
    // terminates.
    QSqlQuery own(QSqlDatabase::database(QString::fromLatin1(QSqlDatabase::defaultConnection), false));
    if (!own.exec(QStringLiteral("select pg_backend_pid()")) || !own.next())
        return false;
    const qint64 pid = own.value(0).toLongLong();
    // finish releases the active result so the default connection is idle before it is ended.
    own.finish();
    const QString other = QStringLiteral("ending another session");
    bool ended = false;
    {
        // A separately named connection; no parameters are set here, so it opens with the driver's
        // defaults.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), other);
        QSqlQuery q(db);
        // The second argument makes pg_terminate_backend wait up to 10000 ms and return true only
        // if the backend really ended; the cast matches the integer parameter to the bound 64-bit
        // pid.
        ended = db.open() && q.prepare(QStringLiteral("select pg_terminate_backend(CAST(? AS integer), 10000)"));
        if (ended) {
            q.addBindValue(pid);
            ended = q.exec() && q.next() && q.value(0).toBool();
        }
    }
    // The inner block destroys db and q first, since removing a connection that a live object
    // still holds is refused by Qt.
    QSqlDatabase::removeDatabase(other);
    return ended;
}

bool refuseCommits(const QString &name, const QString &table)
{
    if (!onServer()) {
        // a deferred foreign key to a row that never exists: checked, and failed, at the commit
        return define(QStringLiteral("PRAGMA foreign_keys = ON"))
            && define(QStringLiteral("create table %1_parent (id integer primary key)").arg(name))
            && define(QStringLiteral("create table %1_child (ref integer references %1_parent(id) "
                                     "deferrable initially deferred)")
                          .arg(name))
            && define(QStringLiteral("create trigger %1 after insert on %2 begin insert into %1_child values (-1); end")
                          .arg(name, table));
    }
    // A constraint trigger deferred to commit lets the insert itself succeed and raises only when
    // the transaction commits.
    return define(QStringLiteral("create function %1() returns trigger language plpgsql as "
                                 "$$ begin raise exception 'refused'; end $$")
                      .arg(name))
        && define(QStringLiteral("create constraint trigger %1 after insert on %2 deferrable initially deferred "
                                 "for each row execute function %1()")
                      .arg(name, table));
}

bool allowCommits(const QString &name, const QString &table)
{
    // Dropped in reverse order: the trigger first so inserts stop adding child rows, the child
    // before the parent it references, then foreign keys back off.
    if (!onServer())
        return define(QStringLiteral("drop trigger %1").arg(name))
            && define(QStringLiteral("drop table %1_child").arg(name))
            && define(QStringLiteral("drop table %1_parent").arg(name))
            && define(QStringLiteral("PRAGMA foreign_keys = OFF"));
    return define(QStringLiteral("drop trigger %1 on %2").arg(name, table))
        && define(QStringLiteral("drop function %1()").arg(name));
}

} // namespace testsql
