#pragma once

#include "platform/base/Error.h"
#include "platform/data/ServerRoute.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QString>

#include <functional>

struct sqlite3;

namespace platform::data {

// Opens the SQLite file as a Qt SQL connection under the given name (the default connection when empty).
// The file is put in write-ahead-log mode (it stays so): readers, a running backup among them, never block a
// writer. Beside the file SQLite keeps "<file>-wal" and "<file>-shm" while it is open.
// A missing file is never created: it raises AppError. Any other failure raises SqlError.
QSqlDatabase openDatabase(const QString &path, const QString &connectionName = QString());

// Creates a new, empty database file and opens it (fails when the file exists).
QSqlDatabase createDatabase(const QString &path, const QString &connectionName = QString());

// A PostgreSQL server shared by several workstations. The password is never kept here: libpq finds it in its own
// files (~/.pgpass, mode 0600, or a service file) or its environment.
struct ServerSettings
{
    QString host;
    int port = 0; // 0: libpq's own (PGPORT, the service, 5432)
    QString database;
    QString user;
    QString service; // a libpq service name, in place of the fields above where it gives them
    QString rootCertificate; // the office's root certificate: the server's certificate and name are then verified
    QString serverUser; // the operating-system user the server runs as; empty: kDefaultServerUser
    QString dataFolder; // where a relative root certificate is found; empty: the process's data folder
};
// The operating-system user a Debian PostgreSQL server runs as.
inline constexpr const char *kDefaultServerUser = "postgres";

// The libpq connection options for the settings, going the route decided for them (ServerRoute.h). A route with a
// Unix socket names the server's operating-system user (requirepeer, over whatever PGREQUIREPEER or a service file
// says), so libpq hangs up on a socket that another user bound before it sends anything. Any endpoint
// that is not a Unix socket (loopback TCP included) goes over TLS with the server's certificate and name verified
// (verify-full) and channel binding; the root certificate is login.ini's sslrootcert, else what a service file or
// PGSSLMODE that already says verify-full lets libpq find (PGSSLROOTCERT, ~/.postgresql/root.crt). Without either
// such a route is refused with AppError (rootCertificateNeededMessage) before anything is sent. A relative root
// certificate, login.ini's or the service file's or PGSSLROOTCERT's, is given to libpq as the data folder's file
// (rootCertificateFile). Values are quoted;
// one holding a ';' (which the driver would split) is refused with AppError.
QString serverConnectOptions(const ServerSettings &settings, const ServerRoute &route);
// What the operator and the log read when a TCP route has no root certificate to verify the server with; `host`
// names the TCP endpoints.
QString rootCertificateNeededMessage(const QString &host);
// What the operator and the log read when the root certificate libpq is to read over TCP (`given`, as written;
// `file`, as read: a relative one from the data folder) is not there; `host` names the TCP endpoints.
QString rootCertificateMissingMessage(const QString &host, const QString &given, const QString &file);
// What they read when the server's Unix socket (`socket`, empty for libpq's default) does not belong to the server's
// operating-system user `serverUser` (login.ini's serveruser); `owner` is its owner when known.
QString socketOwnerMessage(const QString &socket, const QString &serverUser, const QString &owner);
// True when the text of a failed openServerDatabase says the server could not be reached or took no connection
// (down, starting up or shutting down, the network), rather than that it refused this workstation.
bool isServerUnreachable(const QString &message);
// Opens the server's database as a Qt SQL connection (QPSQL) under the given name, and checks that a peer that is
// not the Unix socket is reached over TLS. Raises SqlError with the driver's text when it cannot connect, with a
// sentence of its own when the route or the connection is refused (no root certificate, or none at the path given;
// a socket of another user). The session waits for another workstation's locks at most
// kServerLockWaitSeconds and then fails as busy; a transaction left idle (a frozen workstation) ends after
// kServerIdleTransactionMinutes; TCP keepalives on both ends notice a workstation or server gone from the network
// within a few minutes, so its locks are freed.
QSqlDatabase openServerDatabase(const ServerSettings &settings, const QString &connectionName = QString());
constexpr int kServerLockWaitSeconds = 30;
constexpr int kServerIdleTransactionMinutes = 5;

// The named connection (the default one when empty) as it is: never opened here. A server connection that was lost
// is opened again only by reopenIfLost, which rebuilds its session.
QSqlDatabase connection(const QString &connectionName = QString());

// A statement failed: true when the reason is a server connection that has gone (the server ended it, the network
// dropped), which is then remembered until reopenIfLost succeeds. False for a statement that failed on its own
// (inside a failed transaction among them), and always for the SQLite file.
bool checkLost(const QSqlDatabase &db);
// True while the connection is remembered as lost.
bool isLost(const QSqlDatabase &db);
// Opens a connection remembered as lost again and gives it back its per-connection tables (the hook). True when it
// is usable (also when it was never lost); false when the server cannot be reached yet.
bool reopenIfLost(QSqlDatabase db);
// Before a statement: a connection remembered as lost is opened again when no transaction is open on it (inside one,
// the operation is lost with the connection). Raises SqlError with the lost-connection message when it stays lost.
void readyForStatement(const QSqlDatabase &db);
// What a new connection needs before use (the client's work tables); run after each reconnect.
void setReconnectHook(std::function<void(const QSqlDatabase &)> hook);
// What the operator reads when the server connection has gone.
QString connectionLostMessage();

// The statement waited too long for another connection's lock (the file's busy wait, a server's lock wait).
bool isBusy(const QSqlDatabase &db, const QSqlError &error);
// The server refused the statement to the connected role (insufficient privilege: creating an extension or a table
// that only the database's owner may create, among others). Always false for the SQLite file.
bool isPermissionDenied(const QSqlDatabase &db, const QSqlError &error);
// The server ended the statement's transaction because it crossed another's: a deadlock (SQLSTATE 40P01) or a
// serialization failure (40001). Always false for the SQLite file.
bool isConflict(const QSqlDatabase &db, const QSqlError &error);
// Such an ending is remembered on the connection until cleared, so the operation that ran the transaction can run it
// once more (Transaction.h, RunOperation), whatever became of the error on its way up.
void clearConflict(const QSqlDatabase &db);
bool hadConflict(const QSqlDatabase &db);
// The error to raise for a statement that failed on db with `error`: the lost-connection message alone when the
// server connection has gone, the busy sentence alone when it waited too long for another workstation or crossed
// another's transaction (in these cases `text` and the driver's text go to the daily error log); else `text`
// followed by the driver's text, or `text` alone when withDriverText is false.
SqlError statementError(
    const QSqlDatabase &db, const QSqlError &error, const QString &text, bool withDriverText = true);

// A row written back through a query was changed or deleted by another workstation meanwhile.
inline const QString kRowChangedText = QStringLiteral("记录已被删除或修改，无法保存");

// Closes and removes the connection.
void closeDatabase(const QString &connectionName = QString());

// The library's own handle under a Qt SQL connection when the driver names its type so ("sqlite3*", "pg_conn*");
// nullptr otherwise.
void *driverHandle(const QSqlDatabase &db, const char *typeName);
// The SQLite handle under a Qt SQL connection; nullptr for other drivers.
sqlite3 *sqliteHandle(const QSqlDatabase &db);

// True when the statement would return a result set; the statement is compiled, never run.
bool returnsRows(const QSqlDatabase &db, const QString &sql);

} // namespace platform::data
