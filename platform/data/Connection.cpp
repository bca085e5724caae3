#include "platform/data/Connection.h"

#include "platform/base/Error.h"
#include "platform/base/ErrorLog.h"
#include "platform/messages/Guarded.h" // the busy text only

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QMutex>
#include <QRegularExpression>
#include <QSet>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QUrl>

#include <sqlite3.h>

namespace platform::data {

namespace {

QString nameOrDefault(const QString &connectionName)
{
    return connectionName.isEmpty() ? QString::fromLatin1(QSqlDatabase::defaultConnection) : connectionName;
}

void applyPragmas(QSqlDatabase &db)
{
    QSqlQuery q(db);
    // the busy wait first: switching the journal mode may have to wait for another connection
    for (const char *pragma : {"PRAGMA busy_timeout = 5000", "PRAGMA journal_mode = WAL", "PRAGMA synchronous = FULL",
             "PRAGMA temp_store = MEMORY"}) {
        if (!q.exec(QString::fromLatin1(pragma)))
            throw SqlError(QString::fromLatin1(pragma) + QStringLiteral(": ") + q.lastError().text());
        // a file system without shared memory keeps the rollback journal: it works, a backup then holds writers
        const bool journalMode = QByteArray(pragma).contains("journal_mode");
        if (journalMode && q.next() && q.value(0).toString().compare(QLatin1String("wal"), Qt::CaseInsensitive) != 0)
            qWarning().noquote() << "database not in write-ahead-log mode:" << q.value(0).toString();
    }
}

QSqlDatabase open(const QString &path, const QString &connectionName, bool create)
{
    const QString name = nameOrDefault(connectionName);
    if (QSqlDatabase::contains(name))
        closeDatabase(connectionName);
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
    // mode=rw never creates the file; mode=rwc creates it.
    QUrl uri = QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath());
    uri.setQuery(create ? QStringLiteral("mode=rwc") : QStringLiteral("mode=rw"));
    db.setDatabaseName(uri.toString(QUrl::FullyEncoded));
    db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_URI"));
    if (!db.open()) {
        const QString message = db.lastError().text();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(name);
        throw SqlError(message);
    }
    applyPragmas(db);
    return db;
}

} // namespace

QString rootCertificateNeededMessage(const QString &host)
{
    return QStringLiteral(
        "没有连接数据库服务器 %1：经网络(TCP,本机地址 127.0.0.1、localhost 也算)连接时，必须用办公室的根证书"
        "核对服务器。请在 login.ini 的 [database] 一节用 sslrootcert= 指定根证书文件"
        "(做法见 docs/database-server.md 中 “The office's root certificate and the server's "
        "certificate” 一节)。服务器就在本机时，不写 host，经服务器的 Unix 套接字连接。")
        .arg(host);
}

QString rootCertificateMissingMessage(const QString &host, const QString &given, const QString &file)
{
    QString message = QStringLiteral("没有连接数据库服务器 %1：办公室的根证书文件 %2 不存在。").arg(host, file);
    if (QDir::isAbsolutePath(given.trimmed()))
        return message + QStringLiteral("请检查 sslrootcert= 写的路径。");
    return message
        + QStringLiteral("sslrootcert=%1 是相对的路径，从数据文件夹读取，不从启动程序的文件夹读取："
                         "请把根证书放进数据文件夹，或写出它的完整路径。")
              .arg(given.trimmed());
}

QString socketOwnerMessage(const QString &socket, const QString &serverUser, const QString &owner)
{
    return QStringLiteral("没有连接数据库服务器：Unix 套接字%1不属于数据库服务器的操作系统用户 %2%3，"
                          "连接已断开，没有发送任何数据(可能是别的用户冒充服务器)。服务器以别的用户运行时，"
                          "请在 login.ini 的 [database] 一节用 serveruser= 写出该用户。")
        .arg(socket.isEmpty() ? QString() : QLatin1Char(' ') + socket + QLatin1Char(' '), serverUser,
            owner.isEmpty() ? QString() : QStringLiteral("(它属于 %1)").arg(owner));
}

bool isServerUnreachable(const QString &message)
{
    // what libpq says of a server that is down, starting up or shutting down, or out of reach of the network
    static const char *const markers[] = {"Is the server running", "the database system is",
        "server closed the connection unexpectedly", "terminating connection", "timeout expired", "Connection refused",
        "Connection reset", "Connection timed out", "No route to host", "Network is unreachable",
        "could not send data to server", "could not receive data from server", "no connection to the server"};
    for (const char *marker : markers)
        if (message.contains(QLatin1String(marker), Qt::CaseInsensitive))
            return true;
    return false;
}

QString serverConnectOptions(const ServerSettings &settings, const ServerRoute &route)
{
    QStringList options;
    auto add = [&](const char *key, const QString &value) {
        // the driver turns every ';' of the options into a space
        if (value.contains(QLatin1Char(';')))
            throw AppError(QStringLiteral("数据库连接设置 %1 不能含有分号: %2").arg(QLatin1String(key), value));
        options << QLatin1String(key) + QLatin1Char('=') + quotedOption(value);
    };
    if (!settings.service.isEmpty())
        add("service", settings.service);
    if (!route.hostAddress.isEmpty())
        add("hostaddr", route.hostAddress);
    // anyone may bind an abstract name, or a socket in a folder others can write to: libpq checks who answers
    if (route.viaSocket)
        add("requirepeer",
            settings.serverUser.isEmpty() ? QString::fromLatin1(kDefaultServerUser) : settings.serverUser);
    // over TCP the server must show a certificate of the office's root and prove over that very TLS session that it
    // knows the password (channel binding); an impostor that is not recognised gets nothing it can crack offline
    const QString rootCertificate = rootCertificateFile(settings.rootCertificate, settings.dataFolder);
    if (route.needsTls && rootCertificate.isEmpty()
        && route.otherSslMode.trimmed().compare(QLatin1String("verify-full"), Qt::CaseInsensitive) != 0)
        throw AppError(rootCertificateNeededMessage(route.tcpEndpoints));
    if (route.needsTls || !rootCertificate.isEmpty()) {
        add("sslmode", QStringLiteral("verify-full"));
        if (!rootCertificate.isEmpty())
            add("sslrootcert", rootCertificate);
    }
    // the one a service file or PGSSLROOTCERT names: libpq would read a relative path from the working folder
    if (route.needsTls && rootCertificate.isEmpty()) {
        const QString other = rootCertificateFile(route.otherRootCertificate, settings.dataFolder);
        if (!other.isEmpty())
            add("sslrootcert", other);
    }
    if (route.needsTls)
        add("channel_binding", QStringLiteral("require"));
    options << QStringLiteral("connect_timeout=10") << QStringLiteral("application_name=kelvora");
    return options.join(QLatin1Char(';'));
}

namespace {

// What every session of the client needs, set at each connect and reconnect, in one round trip:
// - waits for another workstation's locks are bounded (then the statement fails as busy), and a transaction left idle
//   by a frozen workstation ends, so no workstation blocks the others without limit;
// - the server probes an idle workstation's socket, so one that dropped off the network frees its locks;
// - reports sort and group tens of thousands of rows: memory enough to do so in one pass (hash aggregation rather
//   than a sort on case-insensitive texts), unless the server already gives more;
// - no JIT compilation: the reports' long money expressions push their estimates past the JIT threshold, and compiling
//   them takes longer (about a second) than the few tens of thousands of rows they read.
// Empty when done, else the server's reason.
QString setUpServerSession(const QSqlDatabase &db)
{
    QSqlQuery q(db);
    if (q.exec(QStringLiteral("select set_config('lock_timeout', '%1s', false), "
                              "set_config('idle_in_transaction_session_timeout', '%2min', false), "
                              "set_config('tcp_keepalives_idle', '60', false), "
                              "set_config('tcp_keepalives_interval', '10', false), "
                              "set_config('tcp_keepalives_count', '6', false), "
                              "set_config('jit', 'off', false), "
                              "case when pg_size_bytes(current_setting('work_mem')) < pg_size_bytes('32MB') "
                              "then set_config('work_mem', '32MB', false) end")
                   .arg(kServerLockWaitSeconds)
                   .arg(kServerIdleTransactionMinutes)))
        return {};
    return q.lastError().text();
}

// The workstation's side of the keepalives: a server gone from the network is noticed within about two minutes.
const char *const kKeepaliveOptions = "keepalives=1;keepalives_idle=60;keepalives_interval=10;keepalives_count=6";

} // namespace

QSqlDatabase openServerDatabase(const ServerSettings &settings, const QString &connectionName)
{
    const QString name = nameOrDefault(connectionName);
    if (QSqlDatabase::contains(name))
        closeDatabase(connectionName);
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
    if (!db.isValid()) {
        QSqlDatabase::removeDatabase(name);
        throw SqlError(QStringLiteral("没有 PostgreSQL 数据库驱动 (QPSQL)"));
    }
    QString message;
    try {
        const ServerRoute route = serverRoute(settings);
        if (!route.problem.isEmpty())
            throw AppError(route.problem);
        if (!route.host.isEmpty())
            db.setHostName(route.host);
        if (settings.port > 0)
            db.setPort(settings.port);
        if (!settings.database.isEmpty())
            db.setDatabaseName(settings.database);
        if (!settings.user.isEmpty())
            db.setUserName(settings.user);
        db.setConnectOptions(
            serverConnectOptions(settings, route) + QLatin1Char(';') + QLatin1String(kKeepaliveOptions));
        // libpq would say this in English only; the file named is the one it reads
        const QString given = !settings.rootCertificate.trimmed().isEmpty() ? settings.rootCertificate
            : route.needsTls                                                ? route.otherRootCertificate
                                                                            : QString();
        const QString file = rootCertificateFile(given, settings.dataFolder);
        if (route.needsTls && !file.isEmpty() && !QFileInfo::exists(file))
            throw AppError(rootCertificateMissingMessage(route.tcpEndpoints, given, file));
        if (!db.open()) {
            message = db.lastError().text();
            // libpq hung up on a socket of another user (requirepeer) before sending anything
            if (route.viaSocket && message.contains(QLatin1String("requirepeer"))) {
                keepInDailyLog(message);
                static const QRegularExpression ownerPattern(QStringLiteral("actual peer user name is \"([^\"]*)\""));
                message = socketOwnerMessage(route.host,
                    settings.serverUser.isEmpty() ? QString::fromLatin1(kDefaultServerUser) : settings.serverUser,
                    ownerPattern.match(message).captured(1));
            }
        }
    } catch (const AppError &e) {
        message = e.message();
    }
    // a route decided on this machine's names could still end elsewhere: what the server saw decides
    if (message.isEmpty())
        message = transportProblem(db);
    if (message.isEmpty())
        message = setUpServerSession(db);
    if (!message.isEmpty()) {
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(name);
        throw SqlError(message);
    }
    return db;
}

QSqlDatabase openDatabase(const QString &path, const QString &connectionName)
{
    if (!QFileInfo(path).isFile())
        throw AppError(QStringLiteral("数据库文件不存在: ") + path);
    return open(path, connectionName, false);
}

QSqlDatabase createDatabase(const QString &path, const QString &connectionName)
{
    if (QFileInfo::exists(path))
        throw AppError(QStringLiteral("数据库文件已存在: ") + path);
    return open(path, connectionName, true);
}

namespace {
std::function<void(const QSqlDatabase &)> &reconnectHook()
{
    static std::function<void(const QSqlDatabase &)> hook;
    return hook;
}
} // namespace

namespace {
// The names of the connections remembered as lost. A backup's or a restore's worker remembers its own connection
// from its thread, while the window's thread asks about the main one.
class LostConnections
{
public:
    void insert(const QString &name)
    {
        const QMutexLocker lock(&m_mutex);
        m_names.insert(name);
    }
    void remove(const QString &name)
    {
        const QMutexLocker lock(&m_mutex);
        m_names.remove(name);
    }
    bool contains(const QString &name) const
    {
        const QMutexLocker lock(&m_mutex);
        return m_names.contains(name);
    }

private:
    mutable QMutex m_mutex;
    QSet<QString> m_names;
};

LostConnections &lostConnections()
{
    static LostConnections lost;
    return lost;
}
} // namespace

QSqlDatabase connection(const QString &connectionName)
{
    return QSqlDatabase::database(nameOrDefault(connectionName), false);
}

bool checkLost(const QSqlDatabase &db)
{
    if (!db.isValid() || db.driverName() != QLatin1String("QPSQL"))
        return false;
    if (isLost(db))
        return true;
    QSqlQuery probe(db);
    if (probe.exec(QStringLiteral("SELECT 1")))
        return false;
    // a transaction that failed earlier refuses every statement until it ends, on a live connection
    if (probe.lastError().nativeErrorCode() == QLatin1String("25P02"))
        return false;
    lostConnections().insert(db.connectionName());
    return true;
}

bool isLost(const QSqlDatabase &db)
{
    return lostConnections().contains(db.connectionName());
}

bool reopenIfLost(QSqlDatabase db)
{
    if (!isLost(db))
        return true;
    db.close();
    if (!db.open())
        return false;
    if (!transportProblem(db).isEmpty()) {
        db.close();
        return false;
    }
    if (!setUpServerSession(db).isEmpty())
        return false;
    if (reconnectHook()) {
        try {
            reconnectHook()(db);
        } catch (const AppError &) {
            return false;
        }
    }
    lostConnections().remove(db.connectionName());
    return true;
}

void setReconnectHook(std::function<void(const QSqlDatabase &)> hook)
{
    reconnectHook() = std::move(hook);
}

QString connectionLostMessage()
{
    return QStringLiteral("与数据库服务器的连接已断开，请检查网络后重试。");
}

bool isBusy(const QSqlDatabase &db, const QSqlError &error)
{
    if (db.isValid() && db.driverName() == QLatin1String("QPSQL"))
        return error.nativeErrorCode() == QLatin1String("55P03"); // lock_not_available: the lock wait ran out
    const int code = error.nativeErrorCode().toInt() & 0xff; // the primary code of an extended one
    return code == SQLITE_BUSY || code == SQLITE_LOCKED;
}

bool isConflict(const QSqlDatabase &db, const QSqlError &error)
{
    if (!db.isValid() || db.driverName() != QLatin1String("QPSQL"))
        return false;
    const QString code = error.nativeErrorCode();
    return code == QLatin1String("40P01") || code == QLatin1String("40001");
}

namespace {
// The connections whose transaction the server ended for a conflict, by name.
QMutex g_conflictMutex;
QSet<QString> g_conflicts;

void noteConflict(const QSqlDatabase &db)
{
    const QMutexLocker lock(&g_conflictMutex);
    g_conflicts.insert(db.connectionName());
}
} // namespace

void clearConflict(const QSqlDatabase &db)
{
    const QMutexLocker lock(&g_conflictMutex);
    g_conflicts.remove(db.connectionName());
}

bool hadConflict(const QSqlDatabase &db)
{
    const QMutexLocker lock(&g_conflictMutex);
    return g_conflicts.contains(db.connectionName());
}

bool isPermissionDenied(const QSqlDatabase &db, const QSqlError &error)
{
    return db.isValid() && db.driverName() == QLatin1String("QPSQL")
        && error.nativeErrorCode() == QLatin1String("42501"); // insufficient_privilege
}

SqlError statementError(const QSqlDatabase &db, const QSqlError &error, const QString &text, bool withDriverText)
{
    const QString withDriver = text.isEmpty() ? error.text() : text + QStringLiteral("\r\n") + error.text();
    // the operator reads a plain sentence; the statement and the driver's text go to the error log
    if (checkLost(db)) {
        keepInDailyLog(withDriver);
        return SqlError(connectionLostMessage());
    }
    if (isConflict(db, error)) {
        noteConflict(db);
        keepInDailyLog(withDriver);
        return SqlError(kDatabaseBusyText);
    }
    if (isBusy(db, error)) {
        keepInDailyLog(withDriver);
        return SqlError(kDatabaseBusyText);
    }
    return SqlError(withDriverText ? withDriver : text);
}

void closeDatabase(const QString &connectionName)
{
    const QString name = nameOrDefault(connectionName);
    lostConnections().remove(name);
    {
        QSqlDatabase db = QSqlDatabase::database(name, false);
        if (db.isOpen())
            db.close();
    }
    QSqlDatabase::removeDatabase(name);
}

void *driverHandle(const QSqlDatabase &db, const char *typeName)
{
    if (!db.isValid() || !db.driver())
        return nullptr;
    const QVariant handle = db.driver()->handle();
    if (!handle.isValid() || qstrcmp(handle.typeName(), typeName) != 0)
        return nullptr;
    return *static_cast<void *const *>(handle.data());
}

sqlite3 *sqliteHandle(const QSqlDatabase &db)
{
    return static_cast<sqlite3 *>(driverHandle(db, "sqlite3*"));
}

bool returnsRows(const QSqlDatabase &db, const QString &sql)
{
    sqlite3 *handle = sqliteHandle(db);
    if (!handle) {
        const QString head = sql.trimmed().section(QLatin1Char(' '), 0, 0).toLower();
        return head == QLatin1String("select") || head == QLatin1String("with") || head == QLatin1String("pragma")
            || head == QLatin1String("values");
    }
    sqlite3_stmt *stmt = nullptr;
    const QByteArray text = sql.toUtf8();
    if (sqlite3_prepare_v2(handle, text.constData(), int(text.size()), &stmt, nullptr) != SQLITE_OK || !stmt) {
        sqlite3_finalize(stmt);
        return true; // let the real run report the error
    }
    const bool rows = sqlite3_column_count(stmt) > 0;
    sqlite3_finalize(stmt);
    return rows;
}

} // namespace platform::data
