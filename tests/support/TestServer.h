#pragma once

#include <QSqlDatabase>
#include <QString>

// The throwaway PostgreSQL server of a test run (started by scripts/test; libpq finds it through the PG* environment,
// and the client's connections then go through its Unix socket: see wanted()).
// A test program registered for the server runs with KELVORA_TEST_ENGINE=postgres: each fixture then works in a fresh
// schema of its own, which later connections of the process see first (search_path), and which is dropped at the end.
namespace testserver {

// This run's database tests go to the server. The first call reaches it (a program without the server is skipped
// there, exit code 77) and moves this process's connections to the server's Unix socket.
bool wanted();
// The exit code of a server test program that found no server at its first connection (CTest's SKIP_RETURN_CODE).
constexpr int kSkippedExitCode = 77;
// Reaches the run's server and moves this process's connections to its Unix socket, as wanted() does on its first
// call, for a program that times the server rather than tests it.
void reachThroughTheSocket();
// The operating-system user the run's server runs as (the owner of its socket): postgres when the tests run as root.
QString serverUser();
// A fresh schema for one fixture; raises when the server cannot be reached.
QString createSchema();
void dropSchema(const QString &schema);
// A connection under `name` (the default connection when empty) to the schema made last.
QSqlDatabase open(const QString &name = QString());

// A login role as an office's workstations get one: it may read and write the tables of the schema, and make
// temporary tables, but not change the schema. The tables the run's own role (their owner) makes in the schema
// afterwards are granted to it. Its password is the run's, so libpq finds it the same way.
QString createWorkstationRole(const QString &schema);
void dropWorkstationRole(const QString &role);

// The default connection on a bare database of one test's own: a fresh schema on the run's server when the server is
// wanted, else a new SQLite file at sqliteFile. What it returns goes to closeTestDatabase at the end.
QString openTestDatabase(const QString &sqliteFile);
void closeTestDatabase(const QString &schema);

} // namespace testserver
