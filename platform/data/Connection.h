#pragma once

#include <QSqlDatabase>
#include <QString>

struct sqlite3;

namespace platform::data {

// Opens the SQLite file as a Qt SQL connection under the given name (the default connection when empty).
// The file is put in write-ahead-log mode (it stays so): readers, a running backup among them, never block a
// writer. Beside the file SQLite keeps "<file>-wal" and "<file>-shm" while it is open.
// A missing file is never created: it raises AppError. Any other failure raises SqlError.
QSqlDatabase openDatabase(const QString &path, const QString &connectionName = QString());

// Creates a new, empty database file and opens it (fails when the file exists).
QSqlDatabase createDatabase(const QString &path, const QString &connectionName = QString());

// Closes and removes the connection.
void closeDatabase(const QString &connectionName = QString());

// The SQLite handle under a Qt SQL connection; nullptr for other drivers.
sqlite3 *sqliteHandle(const QSqlDatabase &db);

// True when the statement would return a result set; the statement is compiled, never run.
bool returnsRows(const QSqlDatabase &db, const QString &sql);

} // namespace platform::data
