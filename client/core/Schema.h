#pragma once

#include <QSqlDatabase>
#include <QString>

namespace core {

// Creates a new database file with every table, index and seed row. Fails (AppError) when the file exists.
// The file is left closed.
void CreateDatabaseFile(const QString &path);

// Creates the tables, indexes and seed rows on an open, empty database, in one transaction.
void CreateSchema(const QSqlDatabase &db);

// Creates the per-connection scratch and work tables (TEMP) when missing; run after each connect.
// A server database without tables gets them (CreateSchema); one that has them is left as it is.
void EnsureServerSchema(const QSqlDatabase &db);
void CreateWorkTables(const QSqlDatabase &db);

// Tables every database of this system must have.
QStringList RequiredTables();

} // namespace core
