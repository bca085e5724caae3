#pragma once

#include <QString>

namespace core {

// Gives the data folder whatever it lacks: the folder and its subfolders (owner-only), each file of resources/ that
// is missing, and a fresh database unless login.ini names a database server. Nothing that is there is replaced. A
// folder that still holds a database's log (fw.db-wal, fw.db-journal) without the database gets no new one: the log
// would be played into it. Raises AppError when something cannot be made; what was made is removed again.
void PrepareDataFolder(const QString &folder);

} // namespace core
