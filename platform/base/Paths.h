#pragma once

#include <QString>

namespace platform::paths {

// The data folder: fw.db, login.ini, fields.ini, report/, image/, regioncode.dat.
// Set by --data DIR or KELVORA_DATA, else ~/.local/share/kelvora/. Always ends with '/'.
QString dataFolder();
void setDataFolder(const QString &folder);

// The per-machine folder: Pradel_mf_.ini, Pradel_mf_dx.ini, the daily SQL error log, the grid export.
// Set by KELVORA_MACHINE, else ~/.config/kelvora/. Created with mode 0700 on first use when missing; an existing
// folder keeps its mode. Always ends with '/'.
QString machineFolder();
void setMachineFolder(const QString &folder);

// What a new data folder starts with (report templates, ini files, region table).
// KELVORA_RESOURCES, else resources/ beside the program (which may be missing). Ends with '/'.
QString resourcesFolder();

// The folder of the running program, where the other programs of the system are found. Ends with '/'.
QString programFolder();

// Creates the folder and its missing parents, each with owner-only access (0700). A folder that exists already
// keeps its mode. False when the folder is not there afterwards.
bool ensurePrivateFolder(const QString &folder);

// The folder with a trailing '/'.
QString withTrailingSeparator(const QString &folder);

} // namespace platform::paths
