#pragma once

#include <QString>

// A write the database refuses, on either engine, so a test can show that an operation lands whole or not at all.
namespace testsql {

// From now on, every `event` ("insert", "update", "update of ssje") on the table fails with "refused" where the
// condition on `new` holds (empty: always). Named so that allowWrites can take it away again.
bool refuseWrites(const QString &name, const QString &table, const QString &event, const QString &condition = {});
// Takes a refusal or a dropped session (below) away again; `connection` names the connection that does it (the
// default one when empty).
bool allowWrites(const QString &name, const QString &table, const QString &connection = {});

// On a server only. From now on such a write ends the session that makes it, in the middle of its statement, as a
// server restart or a dropped network would.
bool dropSessionOnWrite(const QString &name, const QString &table, const QString &event, const QString &condition = {});
// On a server only. The next `times` such writes fail as the server fails a transaction that crossed another's
// (deadlock detected, SQLSTATE 40P01); the ones after go through. Taken away with allowWrites.
bool crossOnWrite(const QString &name, const QString &table, const QString &event, int times,
    const QString &condition = {});
// On a server only. Ends the session of the default connection from another one, as a server restart between two
// actions would; true once it has ended.
bool endDefaultSession();

// From now on, a transaction that inserted a row into the table is refused at its commit (the insert itself goes
// through), so a test can show what an operation does when its work is posted but never lands. Taken away with
// allowCommits.
bool refuseCommits(const QString &name, const QString &table);
bool allowCommits(const QString &name, const QString &table);

} // namespace testsql
