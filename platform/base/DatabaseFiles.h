#pragma once

#include <QString>

namespace platform::paths {

// True when the path names the data folder's database fw.db or one of SQLite's files beside it (-wal, -shm,
// -journal), by its name or as the same file under another. Only SQLite may open those: a close of any other
// descriptor of them drops every lock the process holds on the database.
bool isDatabaseFile(const QString &path);

} // namespace platform::paths
