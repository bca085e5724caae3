#pragma once

#include <QString>

namespace core {

// Makes a data folder that does not exist yet: the folder and its subfolders (owner-only), the files of resources/
// and a fresh database. A folder that exists is left as it is (a missing database then fails at connect).
// Raises AppError when the folder cannot be made; a half-made folder is removed.
void PrepareDataFolder(const QString &folder);

} // namespace core
