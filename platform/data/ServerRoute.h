#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <functional>

namespace platform::data {

struct ServerSettings;

// What libpq reads besides the connection options: its environment (PGHOST, PGSERVICE, ...) and the service files.
// Tests give their own.
struct ConnectEnvironment
{
    std::function<QString(const char *name)> variable; // an environment variable; empty when unset
    QString homeFolder; // where ~/.pg_service.conf is looked for
    QString systemFolder; // where pg_service.conf is looked for unless PGSYSCONFDIR says otherwise
};
// The running process's.
ConnectEnvironment processEnvironment();

// Where a connection goes, decided as libpq makes it: the options given (login.ini) before the service file's, those
// before the environment's, and without any host a Unix socket. The host and the address are given to libpq as they
// were decided, so it cannot go elsewhere.
struct ServerRoute
{
    QString host; // libpq's host list; empty: its default socket
    QString hostAddress; // libpq's hostaddr list (the addresses it connects to); empty when none
    bool needsTls = true; // some endpoint is not a Unix socket (a TCP address, loopback included)
    bool viaSocket = false; // some endpoint is a Unix socket (a folder, an abstract @name, libpq's default)
    QString tcpEndpoints; // the endpoints reached over TCP, as they are named in messages: the address where one is
                          // given, else the host; comma-separated
    QString otherSslMode; // the sslmode the service file or PGSSLMODE asks for (empty when none)
    QString otherRootCertificate; // the sslrootcert the service file or PGSSLROOTCERT names (empty when none)
    QString problem; // non-empty: the connection cannot be made as configured, and why
};
ServerRoute serverRoute(const ServerSettings &settings, const ConnectEnvironment &env = processEnvironment());

// The file of a root certificate as libpq is to read it: a relative path is taken from the data folder (the given one,
// else the process's), never from the working folder; empty when none is given. Raises AppError for "system", which
// libpq 15 would take for a file of that name in the working folder.
QString rootCertificateFile(const QString &given, const QString &dataFolder);

// A value as a libpq connection option takes it: in single quotes, with backslashes and quotes escaped.
QString quotedOption(const QString &value);

// After connecting: a peer that is not a Unix socket (it has a server address) must be reached over TLS. Empty when
// acceptable, else the message.
QString transportProblem(const QString &serverAddress, bool tls);
// The same, asked of the open connection.
QString transportProblem(const QSqlDatabase &db);

} // namespace platform::data
