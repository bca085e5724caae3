/*
 * Works out, before connecting, how a PostgreSQL connection will reach its server, with the order
 * of lookups libpq uses: the settings first, then a named section of a service file, then
 * environment variables. serverRoute reads the user's service file and falls back to the system's,
 * pairs the host names with the host addresses, and sorts each endpoint into a Unix socket or a
 * TCP endpoint, which decides whether TLS is needed. processEnvironment supplies the variables and
 * folders that serverRoute reads, so a caller can pass another ConnectEnvironment.
 * transportProblem then checks an open connection by asking the server whether the session is
 * encrypted.
 */
#include "platform/data/ServerRoute.h"

#include "platform/base/Error.h"
#include "platform/base/Paths.h"
#include "platform/data/Connection.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QSqlError>
#include <QSqlQuery>

#include <pwd.h>
#include <unistd.h>

namespace platform::data {

namespace {

// HOME when it is set and non-empty, else the effective user's passwd entry, else an empty text.
QString homeFolder()
{
    const QString home = qEnvironmentVariable("HOME");
    if (!home.isEmpty())
        return home;
    const passwd *user = ::getpwuid(::geteuid());
    return user ? QFile::decodeName(user->pw_dir) : QString();
}

// One section of a libpq service file, read as libpq reads it: blanks before a line and at its end ignored, '#'
// starts a comment, "key=value" with the key as written. found tells whether the section is there.
QMap<QString, QString> readService(const QString &path, const QString &name, bool &found)
{
    QMap<QString, QString> values;
    QFile file(path);
    // A missing or unreadable file gives no values and leaves found as it was.
    if (!file.open(QIODevice::ReadOnly))
        return values;
    bool inSection = false;
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        if (line.startsWith(QLatin1Char('['))) {
            // A new section header after the wanted one ends the read.
            if (inSection)
                break;
            // The header must be exactly the name followed by ']': for the name "office",
            // "[office]" matches while "[office2]" does not; the comparison is case-sensitive.
            inSection = line.mid(1).startsWith(name) && line.mid(1 + name.size(), 1) == QLatin1String("]");
            found = found || inSection;
            continue;
        }
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        // The first value given for a key wins; a line without '=', or one that begins with '=',
        // is skipped.
        if (inSection && equals > 0 && !values.contains(line.left(equals)))
            values.insert(line.left(equals), line.mid(equals + 1));
    }
    return values;
}

} // namespace

ConnectEnvironment processEnvironment()
{
    ConnectEnvironment env;
    env.variable = [](const char *name) { return qEnvironmentVariable(name); };
    env.homeFolder = homeFolder();
    env.systemFolder = QStringLiteral("/etc/postgresql-common"); // where Debian's libpq looks
    return env;
}

// The value "system" (in any case) throws AppError; an empty or absolute path comes back trimmed;
// a relative one is resolved against dataFolder or, when that is empty, the program's data folder,
// so "certs/root.crt" under "/data" becomes "/data/certs/root.crt".
QString rootCertificateFile(const QString &given, const QString &dataFolder)
{
    const QString file = given.trimmed();
    if (file.compare(QLatin1String("system"), Qt::CaseInsensitive) == 0)
        throw AppError(QStringLiteral("数据库连接设置 sslrootcert=system 在本机不能用(不会改用系统的根证书)。"
                                      "请写出办公室根证书文件的路径，例如 /etc/kelvora/office-root.crt。"));
    if (file.isEmpty() || QDir::isAbsolutePath(file))
        return file;
    const QString folder = dataFolder.isEmpty() ? paths::dataFolder() : dataFolder;
    return QDir::cleanPath(QDir(folder).absoluteFilePath(file));
}

QString quotedOption(const QString &value)
{
    QString quoted = value;
    quoted.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    quoted.replace(QLatin1Char('\''), QStringLiteral("\\'"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

ServerRoute serverRoute(const ServerSettings &settings, const ConnectEnvironment &env)
{
    ServerRoute route;
    const QString serviceName = settings.service.isEmpty() ? env.variable("PGSERVICE") : settings.service;
    QMap<QString, QString> service;
    if (!serviceName.isEmpty()) {
        // the user's file first; the system's only when the user's has no such section
        bool found = false;
        QString userFile = env.variable("PGSERVICEFILE");
        if (userFile.isEmpty())
            userFile = env.homeFolder + QStringLiteral("/.pg_service.conf");
        service = readService(userFile, serviceName, found);
        if (!found) {
            QString folder = env.variable("PGSYSCONFDIR");
            if (folder.isEmpty())
                folder = env.systemFolder;
            service = readService(folder + QStringLiteral("/pg_service.conf"), serviceName, found);
        }
        // When neither file has the section, only the problem is set and the route is returned
        // without hosts.
        if (!found) {
            route.problem = QStringLiteral("找不到数据库服务 \"%1\" 的设置(~/.pg_service.conf)").arg(serviceName);
            return route;
        }
    }
    // login.ini before the service file, the service file before the environment
    auto pick = [&](const QString &given, const char *key, const char *variable) {
        if (!given.isEmpty())
            return given;
        const auto it = service.constFind(QString::fromLatin1(key));
        // hostaddr, sslmode and sslrootcert have no settings value, so an empty text is passed for
        // them and only the service file or the environment can supply them.
        return it != service.constEnd() ? *it : env.variable(variable);
    };
    const QString host = pick(settings.host, "host", "PGHOST");
    const QString hostAddress = pick(QString(), "hostaddr", "PGHOSTADDR");
    route.otherSslMode = pick(QString(), "sslmode", "PGSSLMODE");
    route.otherRootCertificate = pick(QString(), "sslrootcert", "PGSSLROOTCERT");

    const QStringList addresses = hostAddress.isEmpty() ? QStringList() : hostAddress.split(QLatin1Char(','));
    // With no host but "a,b" as hostaddr, two empty names pair with the two addresses; with
    // neither, splitting the empty host gives one empty name, which counts as a socket.
    const QStringList hosts = host.isEmpty() && !addresses.isEmpty() ? QStringList(addresses.size(), QString())
                                                                     : host.split(QLatin1Char(','));
    if (!addresses.isEmpty() && addresses.size() != hosts.size()) {
        route.problem = QStringLiteral("数据库服务器的 host 与 hostaddr 个数不一致");
        return route;
    }
    // only the server's own Unix socket goes without TLS: any local user can listen on a free loopback port
    QStringList tcp;
    for (qsizetype i = 0; i < hosts.size(); ++i) {
        const QString &name = hosts.at(i);
        const QString address = addresses.value(i);
        // An endpoint is a socket only without an address and with an empty name, a name starting
        // with '/' or one starting with '@'.
        const bool socket = address.isEmpty()
            && (name.isEmpty() || name.startsWith(QLatin1Char('/')) || name.startsWith(QLatin1Char('@')));
        if (socket)
            route.viaSocket = true;
        else
            tcp << (address.isEmpty() ? name : address);
    }
    route.host = host;
    route.hostAddress = hostAddress;
    // needsTls is set as soon as one TCP endpoint exists, even when others go through a socket.
    route.needsTls = !tcp.isEmpty();
    route.tcpEndpoints = tcp.join(QLatin1Char(','));
    return route;
}

QString transportProblem(const QString &serverAddress, bool tls)
{
    // An empty server address means a socket connection, which is left unchecked.
    if (tls || serverAddress.isEmpty())
        return {};
    return QStringLiteral("与数据库服务器 %1 的连接没有加密(TLS),已断开。请在服务器上启用 TLS。").arg(serverAddress);
}

QString transportProblem(const QSqlDatabase &db)
{
    QSqlQuery q(db);
    // pg_stat_ssl has a row for the session's own backend; coalesce gives false when none is
    // found, and inet_server_addr() is NULL over a Unix socket, so the address reads as empty
    // there.
    if (!q.exec(QStringLiteral("select coalesce((select ssl from pg_stat_ssl where pid = pg_backend_pid()), false), "
                               "host(inet_server_addr())"))
        || !q.next())
        return QStringLiteral("无法确认与数据库服务器的连接是否加密: ") + q.lastError().text();
    return transportProblem(q.value(1).toString(), q.value(0).toBool());
}

} // namespace platform::data
