#include "SqlTestHelpers.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringList>
#include <QtDebug>

namespace testsql {

namespace {

// An empty name stands for Qt's default connection name; QSqlDatabase::database opens the
// connection if it is closed.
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
    // Values bind by position, so params must follow the order of the statement's placeholders.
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

QString row(const QString &sql, const QString &separator, const QVariantList &params, const QString &connection)
{
    QSqlQuery q(database(connection));
    if (!run(q, sql, params) || !q.next())
        return QStringLiteral("<none>");
    QStringList texts;
    const QSqlRecord record = q.record();
    for (int i = 0; i < record.count(); ++i) {
        const QVariant value = q.value(i);
        // A column typed double counts as a number even when the driver hands its value over as
        // text; 'g' with 15 digits turns 3.50 into "3.5" and 0.1 + 0.2 into "0.3".
        bool number = false;
        const double asNumber = value.toDouble(&number);
        const bool numeric
            = value.typeId() == QMetaType::Double || record.field(i).metaType().id() == QMetaType::Double;
        if (value.isNull())
            texts << QStringLiteral("NULL");
        else if (numeric && number)
            texts << QString::number(asNumber, 'g', 15);
        else
            texts << value.toString();
    }
    return texts.join(separator);
}

} // namespace testsql
