#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <functional>

namespace platform::data {

struct ServerSettings;

// What libpq reads besides the connection options: its environment (PGHOST, PGSERVICE, ...), the service files and
// the host names it resolves. Tests give their own.
struct ConnectEnvironment
{
    std::function<QString(const char *name)> variable; // an environment variable; empty when unset
    std::function<QStringList(const QString &name)> resolve; // the addresses a host name stands for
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
    bool needsTls = true; // some endpoint is neither a Unix socket nor a loopback address
    QString otherSslMode; // the sslmode the service file or PGSSLMODE asks for (empty when none)
    QString problem; // non-empty: the connection cannot be made as configured, and why
};
ServerRoute serverRoute(const ServerSettings &settings, const ConnectEnvironment &env = processEnvironment());

// True for a numeric address in 127.0.0.0/8, ::1 or an IPv4-mapped 127.x address. Names are not addresses.
bool isLoopbackAddress(const QString &address);

// The stricter of two libpq sslmode values (an unknown or empty one counts as the weakest).
QString stricterSslMode(const QString &a, const QString &b);

// A value as a libpq connection option takes it: in single quotes, with backslashes and quotes escaped.
QString quotedOption(const QString &value);

// After connecting: a peer that is neither a Unix socket (no server address) nor a loopback address must be reached
// over TLS. Empty when acceptable, else the message.
QString transportProblem(const QString &serverAddress, bool tls);
// The same, asked of the open connection.
QString transportProblem(const QSqlDatabase &db);

} // namespace platform::data
