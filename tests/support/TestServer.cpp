#include "TestServer.h"

#include "platform/data/Connection.h"

#include <QCoreApplication>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

#include <stdexcept>

namespace testserver {

namespace {

const char *const kAdmin = "kelvora_test_admin";

QSqlDatabase admin()
{
    QSqlDatabase db = QSqlDatabase::database(QString::fromLatin1(kAdmin), false);
    if (!db.isValid())
        db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), QString::fromLatin1(kAdmin));
    if (!db.isOpen() && !db.open())
        throw std::runtime_error("test server: " + db.lastError().text().toStdString());
    return db;
}

void run(const QString &sql)
{
    QSqlQuery q(admin());
    if (!q.exec(sql))
        throw std::runtime_error((sql + QStringLiteral(": ") + q.lastError().text()).toStdString());
}

} // namespace

bool wanted()
{
    return qEnvironmentVariable("KELVORA_TEST_ENGINE") == QLatin1String("postgres");
}

QString createSchema()
{
    static int counter = 0;
    const QString schema = QStringLiteral("t%1_%2").arg(QCoreApplication::applicationPid()).arg(++counter);
    run(QStringLiteral("CREATE SCHEMA ") + schema);
    // citext lives in public, made once for the run
    qputenv("PGOPTIONS", QStringLiteral("-csearch_path=%1,public").arg(schema).toUtf8());
    return schema;
}

QSqlDatabase open(const QString &name)
{
    const QString connection = name.isEmpty() ? QString::fromLatin1(QSqlDatabase::defaultConnection) : name;
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), connection);
    if (!db.open())
        throw std::runtime_error("test server: " + db.lastError().text().toStdString());
    return db;
}

void dropSchema(const QString &schema)
{
    if (schema.isEmpty())
        return;
    try {
        run(QStringLiteral("DROP SCHEMA IF EXISTS %1 CASCADE").arg(schema));
    } catch (const std::exception &) {
        // a schema left behind goes with the run's server
    }
}

QString openTestDatabase(const QString &sqliteFile)
{
    if (!wanted()) {
        platform::data::createDatabase(sqliteFile);
        return {};
    }
    const QString schema = createSchema();
    open();
    return schema;
}

void closeTestDatabase(const QString &schema)
{
    platform::data::closeDatabase();
    dropSchema(schema);
}

} // namespace testserver
