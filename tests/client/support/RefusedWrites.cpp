#include "RefusedWrites.h"

#include "SqlTestHelpers.h"

#include "platform/data/Dialect.h"

namespace testsql {

namespace {

bool onServer()
{
    return platform::data::currentEngine() == platform::data::Engine::Postgres;
}

} // namespace

bool refuseWrites(const QString &name, const QString &table, const QString &event, const QString &condition)
{
    if (!onServer()) {
        const QString when = condition.isEmpty() ? QString() : QStringLiteral(" when ") + condition;
        return exec(QStringLiteral("create trigger %1 before %2 on %3%4 begin select raise(abort, 'refused'); end")
                .arg(name, event, table, when));
    }
    const QString when = condition.isEmpty() ? QString() : QStringLiteral(" when (%1)").arg(condition);
    return exec(QStringLiteral("create function %1() returns trigger language plpgsql as "
                               "$$ begin raise exception 'refused'; end $$")
                   .arg(name))
        && exec(QStringLiteral("create trigger %1 before %2 on %3 for each row%4 execute function %1()")
                .arg(name, event, table, when));
}

bool allowWrites(const QString &name, const QString &table)
{
    if (!onServer())
        return exec(QStringLiteral("drop trigger %1").arg(name));
    return exec(QStringLiteral("drop trigger %1 on %2").arg(name, table))
        && exec(QStringLiteral("drop function %1()").arg(name));
}

} // namespace testsql
