#pragma once

#include "platform/data/ServerRoute.h"

#include <QSqlDatabase>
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
};

// The libpq connection options for the settings, going the route decided for them (ServerRoute.h): over TLS with
// channel binding whenever some endpoint is not this machine (a service file's or PGSSLMODE's stricter sslmode
// kept), the server verified against the root certificate when one is given. Values are quoted; one holding a ';'
// (which the driver would split) is refused with AppError.
QString serverConnectOptions(const ServerSettings &settings, const ServerRoute &route);
// Opens the server's database as a Qt SQL connection (QPSQL) under the given name, and checks that a peer that is
// not this machine is reached over TLS. Raises SqlError with the driver's text when it cannot connect, AppError when
// the route or the connection is refused.
QSqlDatabase openServerDatabase(const ServerSettings &settings, const QString &connectionName = QString());

// A statement failed: true when the reason is a server connection that has gone (the server ended it, the network
// dropped), which is then remembered until reopenIfLost succeeds. False for a statement that failed on its own
// (inside a failed transaction among them), and always for the SQLite file.
bool checkLost(const QSqlDatabase &db);
// True while the connection is remembered as lost.
bool isLost(const QSqlDatabase &db);
// Opens a connection remembered as lost again and gives it back its per-connection tables (the hook). True when it
// is usable (also when it was never lost); false when the server cannot be reached yet.
bool reopenIfLost(QSqlDatabase db);
// What a new connection needs before use (the client's work tables); run after each reconnect.
void setReconnectHook(std::function<void(const QSqlDatabase &)> hook);
// What the operator reads when the server connection has gone.
QString connectionLostMessage();

// Closes and removes the connection.
void closeDatabase(const QString &connectionName = QString());

// The SQLite handle under a Qt SQL connection; nullptr for other drivers.
sqlite3 *sqliteHandle(const QSqlDatabase &db);

// True when the statement would return a result set; the statement is compiled, never run.
bool returnsRows(const QSqlDatabase &db, const QString &sql);

} // namespace platform::data
