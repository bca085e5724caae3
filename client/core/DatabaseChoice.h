#pragma once

#include "platform/data/Connection.h"

#include <QString>

// Which database the client works on, from the [database] section of login.ini: the SQLite file fw.db in the data
// folder (engine=sqlite, the default), or a PostgreSQL server shared by several workstations (engine=postgres, with
// host, port, dbname, user, or a libpq service, sslrootcert for the office's root certificate, a relative path taken
// from the folder of login.ini, and serveruser for the operating-system user the server runs as, which its Unix
// socket must belong to). A password is never read from login.ini: libpq takes it from ~/.pgpass or a service file.
struct DatabaseChoice
{
    bool server = false;
    platform::data::ServerSettings settings;
};

DatabaseChoice ReadDatabaseChoice(const QString &loginIniPath);

// `kelvora --create-schema`: opens the server that login.ini of the data folder names and gives an empty database
// its tables, then closes it. Raises AppError when login.ini names no server, the server cannot be reached, or the
// tables could not be written or are not all there afterwards.
void CreateChosenSchema(const QString &dataFolder);
