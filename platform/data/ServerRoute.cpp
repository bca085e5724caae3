#include "platform/data/ServerRoute.h"

#include "platform/data/Connection.h"

#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QSqlError>
#include <QSqlQuery>

#include <arpa/inet.h>
#include <netdb.h>
#include <pwd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

namespace platform::data {

namespace {

QStringList resolveName(const QString &name)
{
    addrinfo hints {};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo *found = nullptr;
    if (::getaddrinfo(name.toUtf8().constData(), nullptr, &hints, &found) != 0)
        return {};
    QStringList addresses;
    for (const addrinfo *a = found; a; a = a->ai_next) {
        char text[NI_MAXHOST];
        if (::getnameinfo(a->ai_addr, a->ai_addrlen, text, sizeof text, nullptr, 0, NI_NUMERICHOST) == 0
            && !addresses.contains(QString::fromLatin1(text)))
            addresses << QString::fromLatin1(text);
    }
    ::freeaddrinfo(found);
    return addresses;
}

QString homeFolder()
{
    const QString home = qEnvironmentVariable("HOME");
    if (!home.isEmpty())
        return home;
    const passwd *user = ::getpwuid(::geteuid());
    return user ? QFile::decodeName(user->pw_dir) : QString();
}

bool isNumericAddress(const QString &text)
{
    const QByteArray bytes = text.toLatin1();
    unsigned char buffer[16];
    return ::inet_pton(AF_INET, bytes.constData(), buffer) == 1
        || ::inet_pton(AF_INET6, bytes.constData(), buffer) == 1;
}

// One section of a libpq service file, read as libpq reads it: blanks before a line and at its end ignored, '#'
// starts a comment, "key=value" with the key as written. found tells whether the section is there.
QMap<QString, QString> readService(const QString &path, const QString &name, bool &found)
{
    QMap<QString, QString> values;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return values;
    bool inSection = false;
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        if (line.startsWith(QLatin1Char('['))) {
            if (inSection)
                break;
            inSection = line.mid(1).startsWith(name) && line.mid(1 + name.size(), 1) == QLatin1String("]");
            found = found || inSection;
            continue;
        }
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (inSection && equals > 0 && !values.contains(line.left(equals)))
            values.insert(line.left(equals), line.mid(equals + 1));
    }
    return values;
}

int sslModeRank(const QString &mode)
{
    static const QStringList order {QStringLiteral("disable"), QStringLiteral("allow"), QStringLiteral("prefer"),
        QStringLiteral("require"), QStringLiteral("verify-ca"), QStringLiteral("verify-full")};
    return int(order.indexOf(mode.trimmed().toLower()));
}

} // namespace

ConnectEnvironment processEnvironment()
{
    ConnectEnvironment env;
    env.variable = [](const char *name) { return qEnvironmentVariable(name); };
    env.resolve = resolveName;
    env.homeFolder = homeFolder();
    env.systemFolder = QStringLiteral("/etc/postgresql-common"); // where Debian's libpq looks
    return env;
}

bool isLoopbackAddress(const QString &address)
{
    const QByteArray text = address.trimmed().toLatin1();
    unsigned char v4[4];
    if (::inet_pton(AF_INET, text.constData(), v4) == 1)
        return v4[0] == 127;
    unsigned char v6[16];
    if (::inet_pton(AF_INET6, text.constData(), v6) != 1)
        return false;
    static const unsigned char zeros[10] = {};
    if (std::memcmp(v6, zeros, 10) != 0)
        return false;
    if (v6[10] == 0xff && v6[11] == 0xff) // an IPv4 address written as IPv6
        return v6[12] == 127;
    static const unsigned char one[6] = {0, 0, 0, 0, 0, 1};
    return std::memcmp(v6 + 10, one, 6) == 0;
}

QString stricterSslMode(const QString &a, const QString &b)
{
    return sslModeRank(b) > sslModeRank(a) ? b.trimmed().toLower() : a;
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
        return it != service.constEnd() ? *it : env.variable(variable);
    };
    const QString host = pick(settings.host, "host", "PGHOST");
    const QString hostAddress = pick(QString(), "hostaddr", "PGHOSTADDR");
    const QString port = settings.port > 0 ? QString::number(settings.port) : pick(QString(), "port", "PGPORT");
    route.otherSslMode = pick(QString(), "sslmode", "PGSSLMODE");

    const QStringList addresses = hostAddress.isEmpty() ? QStringList() : hostAddress.split(QLatin1Char(','));
    const QStringList hosts = host.isEmpty() && !addresses.isEmpty() ? QStringList(addresses.size(), QString())
                                                                     : host.split(QLatin1Char(','));
    if (!addresses.isEmpty() && addresses.size() != hosts.size()) {
        route.problem = QStringLiteral("数据库服务器的 host 与 hostaddr 个数不一致");
        return route;
    }
    // one port for every host: a name may then stand for all of its addresses
    const bool onePort = !port.contains(QLatin1Char(','));

    QStringList routeHosts;
    QStringList routeAddresses;
    bool remote = false;
    for (qsizetype i = 0; i < hosts.size(); ++i) {
        const QString &name = hosts.at(i);
        const QString address = addresses.value(i);
        if (!address.isEmpty()) {
            remote = remote || !isLoopbackAddress(address);
        } else if (name.isEmpty() || name.startsWith(QLatin1Char('/')) || name.startsWith(QLatin1Char('@'))) {
            // a Unix socket
        } else if (isNumericAddress(name)) {
            remote = remote || !isLoopbackAddress(name);
        } else if (name.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0 && onePort) {
            // this machine only when every address of the name is: libpq is then held to those addresses
            const QStringList resolved = env.resolve(name);
            const bool loopback = !resolved.isEmpty()
                && std::all_of(resolved.begin(), resolved.end(), [](const QString &a) { return isLoopbackAddress(a); });
            if (loopback) {
                for (const QString &a : resolved) {
                    routeHosts << name;
                    routeAddresses << a;
                }
                continue;
            }
            remote = true;
        } else {
            remote = true;
        }
        routeHosts << name;
        routeAddresses << address;
    }
    route.host = routeHosts.join(QLatin1Char(','));
    const bool anyAddress
        = std::any_of(routeAddresses.begin(), routeAddresses.end(), [](const QString &a) { return !a.isEmpty(); });
    route.hostAddress = anyAddress ? routeAddresses.join(QLatin1Char(',')) : QString();
    route.needsTls = remote;
    return route;
}

QString transportProblem(const QString &serverAddress, bool tls)
{
    if (tls || serverAddress.isEmpty() || isLoopbackAddress(serverAddress))
        return {};
    return QStringLiteral("与数据库服务器 %1 的连接没有加密(TLS),已断开。请在服务器上启用 TLS。").arg(serverAddress);
}

QString transportProblem(const QSqlDatabase &db)
{
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("select coalesce((select ssl from pg_stat_ssl where pid = pg_backend_pid()), false), "
                               "host(inet_server_addr())"))
        || !q.next())
        return QStringLiteral("无法确认与数据库服务器的连接是否加密: ") + q.lastError().text();
    return transportProblem(q.value(1).toString(), q.value(0).toBool());
}

} // namespace platform::data
