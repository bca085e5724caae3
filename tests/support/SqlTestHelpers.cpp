#include "SqlTestHelpers.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QtDebug>

namespace testsql {

namespace {

QSqlDatabase database(const QString &connection)
{
    return QSqlDatabase::database(
        connection.isEmpty() ? QString::fromLatin1(QSqlDatabase::defaultConnection) : connection);
}

bool run(QSqlQuery &q, const QString &sql, const QVariantList &params)
{
    // a server prepares no DDL: a statement without values runs as it stands
    if (params.isEmpty())
        return q.exec(sql);
    if (!q.prepare(sql))
        return false;
    for (const QVariant &p : params)
        q.addBindValue(p);
    return q.exec();
}

} // namespace

bool exec(const QString &sql, const QVariantList &params, const QString &connection)
{
    QSqlQuery q(database(connection));
    if (run(q, sql, params))
        return true;
    qWarning().noquote() << "statement failed:" << sql << "--" << q.lastError().text();
    return false;
}

QVariant scalar(const QString &sql, const QVariantList &params, const QString &connection)
{
    QSqlQuery q(database(connection));
    if (!run(q, sql, params) || !q.next())
        return QStringLiteral("<none>");
    return q.value(0);
}

} // namespace testsql
