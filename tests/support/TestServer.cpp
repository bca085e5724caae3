#include "TestServer.h"

#include "platform/data/Connection.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>

#include <pwd.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <stdexcept>

namespace testserver {

namespace {

const char *const kAdmin = "kelvora_test_admin";

// A server test program run without the run's server (ctest alone, not scripts/test): the whole program is skipped
// with a word on how to run it, instead of failing at its first case.
[[noreturn]] void skipWithoutServer(const QString &reason)
{
    const QString text = QStringLiteral("SKIP: no PostgreSQL test server (%1). The tests labelled postgres run "
                                        "through scripts/test, which starts a throwaway server for them.")
                             .arg(reason.trimmed());
    std::fprintf(stdout, "%s\n", qPrintable(text));
    std::fflush(stdout);
    std::_Exit(kSkippedExitCode);
}

void moveToTheSocket();

QSqlDatabase admin()
{
    static bool reached = false;
    QSqlDatabase db = QSqlDatabase::database(QString::fromLatin1(kAdmin), false);
    if (!db.isValid())
        db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), QString::fromLatin1(kAdmin));
    if (!db.isOpen() && !db.open()) {
        if (!reached)
            skipWithoutServer(db.lastError().text());
        throw std::runtime_error("test server: " + db.lastError().text().toStdString());
    }
    if (!reached) {
        reached = true;
        moveToTheSocket();
    }
    return db;
}

void run(const QString &sql)
{
    QSqlQuery q(admin());
    if (!q.exec(sql))
        throw std::runtime_error((sql + QStringLiteral(": ") + q.lastError().text()).toStdString());
}

QVariant value(const QString &sql, const QVariantList &values = {})
{
    QSqlQuery q(admin());
    q.prepare(sql);
    for (const QVariant &v : values)
        q.addBindValue(v);
    if (!q.exec() || !q.next())
        throw std::runtime_error((sql + QStringLiteral(": ") + q.lastError().text()).toStdString());
    return q.value(0);
}

// pg_virtualenv names its server PGHOST=localhost: TCP without TLS, which the client refuses (only the Unix socket
// goes without a verified certificate). Its socket checks the operating-system user (peer), which the run's role and
// the workstation roles are not. So once per run, under a lock of the server's, the throwaway server (pg_virtualenv
// calls it regress) lets the socket take SCRAM passwords as its TCP lines do; then every connection of this process
// goes through the socket.
void moveToTheSocket()
{
    const QString host = qEnvironmentVariable("PGHOST");
    if (host.isEmpty() || host.startsWith(QLatin1Char('/')) || host.startsWith(QLatin1Char('@')))
        return;
    const QString folder = value(QStringLiteral("select current_setting('unix_socket_directories')"))
                               .toString()
                               .section(',', 0, 0)
                               .trimmed();
    if (folder.isEmpty())
        throw std::runtime_error("test server: no Unix socket");
    if (value(QStringLiteral("select current_setting('cluster_name')"))
            .toString()
            .endsWith(QLatin1String("/regress"))) {
        const QString marker = QStringLiteral("local all all scram-sha-256 # kelvora tests: passwords on the socket\n");
        run(QStringLiteral("select pg_advisory_lock(4210110)"));
        const QString rules = value(QStringLiteral("select pg_read_file(current_setting('hba_file'))")).toString();
        if (!rules.startsWith(marker)) {
            // written by the server itself, which owns the file
            const QVariant object
                = value(QStringLiteral("select lo_from_bytea(0, convert_to(cast(? as text), 'UTF8'))"), {marker + rules});
            value(QStringLiteral("select lo_export(cast(? as oid), current_setting('hba_file'))"), {object});
            value(QStringLiteral("select lo_unlink(cast(? as oid))"), {object});
            value(QStringLiteral("select pg_reload_conf()"));
        }
        run(QStringLiteral("select pg_advisory_unlock(4210110)"));
    }
    qputenv("PGHOST", QFile::encodeName(QDir::cleanPath(folder)));
    // the server reads its rules again a moment after it is told to
    const QString probe = QStringLiteral("kelvora_test_socket_probe");
    for (int attempt = 0;; ++attempt) {
        QString failure;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), probe);
            if (!db.open())
                failure = db.lastError().text();
        }
        QSqlDatabase::removeDatabase(probe);
        if (failure.isEmpty())
            return;
        if (attempt == 100)
            throw std::runtime_error("test server: the socket refuses: " + failure.toStdString());
        QThread::msleep(50);
    }
}

} // namespace

bool wanted()
{
    if (qEnvironmentVariable("KELVORA_TEST_ENGINE") != QLatin1String("postgres"))
        return false;
    // the first time: a program run without the server is skipped here, before any of its cases
    static const bool reached = admin().isOpen();
    return reached;
}

void reachThroughTheSocket()
{
    admin();
}

QString serverUser()
{
    admin();
    QString port = qEnvironmentVariable("PGPORT");
    if (port.isEmpty())
        port = QStringLiteral("5432");
    const QByteArray socket = QFile::encodeName(qEnvironmentVariable("PGHOST") + QStringLiteral("/.s.PGSQL.") + port);
    struct stat status;
    if (::stat(socket.constData(), &status) != 0)
        throw std::runtime_error("test server: no socket " + socket.toStdString());
    const passwd *user = ::getpwuid(status.st_uid);
    if (!user)
        throw std::runtime_error("test server: the socket's owner has no name");
    return QString::fromLocal8Bit(user->pw_name);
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

QString createWorkstationRole(const QString &schema)
{
    static int counter = 0;
    const QString role = QStringLiteral("ws%1_%2").arg(QCoreApplication::applicationPid()).arg(++counter);
    // a role's password cannot be a bound value: the server quotes it into the statement
    QSqlQuery make(admin());
    make.prepare(QStringLiteral("select format('CREATE ROLE %I LOGIN PASSWORD %L', cast(? as text), cast(? as text))"));
    make.addBindValue(role);
    make.addBindValue(qEnvironmentVariable("PGPASSWORD"));
    if (!make.exec() || !make.next())
        throw std::runtime_error("test server: " + make.lastError().text().toStdString());
    run(make.value(0).toString());
    run(QStringLiteral("GRANT USAGE ON SCHEMA %1 TO %2").arg(schema, role));
    run(QStringLiteral("ALTER DEFAULT PRIVILEGES IN SCHEMA %1 GRANT SELECT, INSERT, UPDATE, DELETE ON TABLES TO %2")
            .arg(schema, role));
    run(QStringLiteral("ALTER DEFAULT PRIVILEGES IN SCHEMA %1 GRANT USAGE, SELECT ON SEQUENCES TO %2")
            .arg(schema, role));
    return role;
}

void dropWorkstationRole(const QString &role)
{
    if (role.isEmpty())
        return;
    try {
        run(QStringLiteral("DROP OWNED BY %1").arg(role));
        run(QStringLiteral("DROP ROLE %1").arg(role));
    } catch (const std::exception &) {
        // a role left behind goes with the run's server
    }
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
