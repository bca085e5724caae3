#pragma once

#include <QString>

namespace platform::paths {

// True when the path names the data folder's database fw.db or one of SQLite's files beside it (-wal, -shm,
// -journal), by its name or as the same file under another. Only SQLite may open those: a close of any other
// descriptor of them drops every lock the process holds on the database.
bool isDatabaseFile(const QString &path);

// True when something is there that is no regular file: a folder, a pipe, a socket or a device, the target of a
// link included. Told by stat alone: a pipe would block whoever opened it, and a device would be written to.
bool isNonRegularFile(const QString &path);

} // namespace platform::paths
