/*
 * Tests how a PostgreSQL connection is routed and guarded. serverRoute turns ServerSettings and a
 * ConnectEnvironment (faked by FakeWorld) into a ServerRoute. serverConnectOptions turns settings
 * and route into the driver's option string or throws AppError, while rootCertificateFile and
 * transportProblem judge a certificate path and the transport seen after connecting. Later cases
 * run openServerDatabase against a TLS impostor or a Unix-socket impostor, with the process
 * environment patched by EnvironmentPatch, and check which bytes reached the impostor.
 * initTestCase must run first to make the certificates those cases use.
 */
#include "FakePgServer.h"
#include "TestServer.h"
#include "UnixSocketImpostor.h"
#include "platform/base/Error.h"
#include "platform/data/Connection.h"
#include "platform/data/ServerRoute.h"

#include <QFile>
#include <QMap>
#include <QProcess>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

#include <optional>

using namespace platform::data;

namespace {

// A world of its own for libpq's look-ups: environment variables, a home folder and what names resolve to.
struct FakeWorld
{
    // Looked up by exact name; a name never inserted reads as a null QString.
    QMap<QByteArray, QString> variables;
    // The folder where the user's .pg_service.conf is sought, as the cases below set it.
    QString home;
    // The folder holding the system's pg_service.conf.
    QString system;

    ConnectEnvironment env() const
    {
        ConnectEnvironment e;
        // The lambda captures a copy of the map, so a ConnectEnvironment made earlier does not see
        // later inserts; callers take a new env() after each change.
        e.variable = [v = variables](const char *name) { return v.value(QByteArray(name)); };
        e.homeFolder = home;
        e.systemFolder = system;
        return e;
    }
};

void writeText(const QString &path, const QByteArray &text)
{
    QFile file(path);
    // Truncate makes each call replace the whole file, so a case's service file keeps nothing of
    // an earlier case's text; the file closes when QFile leaves scope.
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text);
}

ServerSettings hostSettings(const QString &host)
{
    ServerSettings settings;
    settings.host = host;
    // Only host and database are set, and every other field keeps its default, so each case adds
    // just what it tests.
    settings.database = QStringLiteral("kelvora");
    return settings;
}

// Sets environment variables for a test and puts the old values back.
class EnvironmentPatch
{
public:
    ~EnvironmentPatch()
    {
        // Each name touched is put back as it was: a saved value is restored, and a name that was
        // unset is removed again.
        for (auto it = m_saved.begin(); it != m_saved.end(); ++it) {
            if (it->has_value())
                qputenv(it.key().constData(), it->value());
            else
                qunsetenv(it.key().constData());
        }
    }
    void set(const char *name, const QByteArray &value)
    {
        // Only the first set of a name records the original, so later sets in the same test still
        // restore the value from before the patch.
        if (!m_saved.contains(name))
            m_saved.insert(name, qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name)) : std::nullopt);
        // A null QByteArray means unset; an empty but non-null one would set the variable to empty
        // text.
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, value);
    }

private:
    // nullopt stands for a variable that was not set, which is distinct from one set to empty
    // text.
    QMap<QByteArray, std::optional<QByteArray>> m_saved;
};

} // namespace

class ServerRouteTest : public QObject
{
    Q_OBJECT

private:
    // Holds the certificates and service files for the whole run, and is removed with the test
    // object.
    QTemporaryDir m_dir;
    QString m_impostorCertificate;
    QString m_impostorKey;
    QString m_officeRoot;

    QString path(const QString &name) const { return m_dir.filePath(name); }

    // A self-signed certificate and its key, made with openssl.
    bool makeCertificate(const QString &name)
    {
        QProcess openssl;
        openssl.start(QStringLiteral("openssl"),
            {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("ec"),
                QStringLiteral("-pkeyopt"), QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes"),
                QStringLiteral("-keyout"), path(name + QStringLiteral(".key")), QStringLiteral("-out"),
                path(name + QStringLiteral(".crt")), QStringLiteral("-subj"), QStringLiteral("/CN=") + name,
                QStringLiteral("-addext"), QStringLiteral("subjectAltName=DNS:localhost,IP:127.0.0.1"),
                QStringLiteral("-days"), QStringLiteral("1")});
        // True only when openssl exits normally with code 0 within 30 seconds; a program that
        // cannot be started also makes waitForFinished return false.
        return openssl.waitForFinished(30000) && openssl.exitStatus() == QProcess::NormalExit
            && openssl.exitCode() == 0;
    }

    // libpq's variables of this process cleared for a case, the password set where libpq finds it.
    static void clearLibpqEnvironment(EnvironmentPatch &env)
    {
        // Unsets each variable that could steer libpq's host, port, TLS mode, service file or peer
        // check, so the runner's own setup does not reach a case.
        for (const char *name : {"PGHOST", "PGHOSTADDR", "PGPORT", "PGSSLMODE", "PGSSLROOTCERT", "PGSERVICE",
                 "PGSERVICEFILE", "PGCHANNELBINDING", "PGOPTIONS", "PGREQUIREPEER"})
            env.set(name, QByteArray());
        // A known password that the impostor cases then search for in the bytes they received.
        env.set("PGPASSWORD", "secret-of-the-office");
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Both certificates are self-signed and unrelated, so trusting office-root never verifies
        // the impostor's certificate.
        QVERIFY2(makeCertificate(QStringLiteral("impostor")), "openssl could not make a certificate");
        QVERIFY2(makeCertificate(QStringLiteral("office-root")), "openssl could not make a certificate");
        m_impostorCertificate = path(QStringLiteral("impostor.crt"));
        m_impostorKey = path(QStringLiteral("impostor.key"));
        m_officeRoot = path(QStringLiteral("office-root.crt"));
    }

    // Only the server's Unix socket goes without TLS; any address, loopback included, and any name is TCP.
    void whereTheConnectionGoes_data()
    {
        QTest::addColumn<QString>("host");
        QTest::addColumn<bool>("needsTls");
        QTest::addColumn<bool>("viaSocket");
        QTest::addColumn<QString>("tcpEndpoints");
        // An empty host, an absolute folder, an @ abstract name or a comma list of folders all
        // stay on sockets and need no TLS.
        QTest::newRow("default socket") << QString() << false << true << QString();
        QTest::newRow("socket folder") << QStringLiteral("/var/run/postgresql") << false << true << QString();
        QTest::newRow("abstract socket") << QStringLiteral("@kelvora") << false << true << QString();
        QTest::newRow("two socket folders") << QStringLiteral("/run/pg,/tmp") << false << true << QString();
        // Loopback and names resolving to this machine still count as TCP.
        QTest::newRow("127.0.0.1") << QStringLiteral("127.0.0.1") << true << false << QStringLiteral("127.0.0.1");
        QTest::newRow("::1") << QStringLiteral("::1") << true << false << QStringLiteral("::1");
        QTest::newRow("localhost") << QStringLiteral("localhost") << true << false << QStringLiteral("localhost");
        QTest::newRow("office address") << QStringLiteral("192.168.1.20") << true << false
                                        << QStringLiteral("192.168.1.20");
        QTest::newRow("a name") << QStringLiteral("db.office.lan") << true << false << QStringLiteral("db.office.lan");
        // In a mixed list each entry is judged on its own: the route both uses a socket and needs
        // TLS, and tcpEndpoints keeps only the TCP entry.
        QTest::newRow("socket and a remote host")
            << QStringLiteral("/var/run/postgresql,db.office.lan") << true << true << QStringLiteral("db.office.lan");
    }
    void whereTheConnectionGoes()
    {
        QFETCH(QString, host);
        QFETCH(bool, needsTls);
        QFETCH(bool, viaSocket);
        QFETCH(QString, tcpEndpoints);
        // FakeWorld() has no variables and no folders, so only the host given decides the route.
        const ServerRoute route = serverRoute(hostSettings(host), FakeWorld().env());
        QCOMPARE(route.problem, QString());
        QCOMPARE(route.needsTls, needsTls);
        QCOMPARE(route.viaSocket, viaSocket);
        QCOMPARE(route.tcpEndpoints, tcpEndpoints);
        // The route reports the host as given and no hostaddr, since none came from anywhere.
        QCOMPARE(route.host, host);
        QCOMPARE(route.hostAddress, QString());
    }

    // A host that login.ini does not name comes from the service file, else from the environment; an address
    // (hostaddr) is TCP whatever the host says.
    void theHostAsLibpqFindsIt_data()
    {
        QTest::addColumn<QString>("iniHost");
        QTest::addColumn<QString>("iniService");
        QTest::addColumn<QByteArray>("serviceFile");
        QTest::addColumn<QStringList>("environment"); // NAME=value
        QTest::addColumn<bool>("needsTls");
        QTest::addColumn<QString>("host");
        QTest::addColumn<QString>("hostAddress");

        // The text also tests the parser: a comment line, an indented key, a blank line, and a
        // second section whose host must not be taken for the first section's.
        const QByteArray remote = "# office\n[office]\n  host=db.office.lan\nport=5432\n\n[local]\nhost=/run/pg\n";
        QTest::newRow("service names a remote host") << QString() << QStringLiteral("office") << remote << QStringList()
                                                     << true << QStringLiteral("db.office.lan") << QString();
        // Only the named section counts: [local] gives its socket folder, not [office]'s remote
        // host.
        QTest::newRow("the section, not its neighbour")
            << QString() << QStringLiteral("local") << remote << QStringList() << false << QStringLiteral("/run/pg")
            << QString();
        // PGSERVICE picks the section when login.ini names no service.
        QTest::newRow("PGSERVICE when login.ini names none")
            << QString() << QString() << remote << QStringList {QStringLiteral("PGSERVICE=office")} << true
            << QStringLiteral("db.office.lan") << QString();
        // login.ini's own host wins over the service's host.
        QTest::newRow("login.ini's host before the service's")
            << QStringLiteral("/tmp") << QStringLiteral("office") << remote << QStringList() << false
            << QStringLiteral("/tmp") << QString();
        // The service file's host wins over PGHOST.
        QTest::newRow("the service's host before PGHOST")
            << QString() << QStringLiteral("office") << remote << QStringList {QStringLiteral("PGHOST=/tmp")} << true
            << QStringLiteral("db.office.lan") << QString();
        QTest::newRow("PGHOST") << QString() << QString() << QByteArray()
                                << QStringList {QStringLiteral("PGHOST=localhost")} << true
                                << QStringLiteral("localhost") << QString();
        // With only PGHOSTADDR, the host stays empty and the address alone makes the route TCP.
        QTest::newRow("PGHOSTADDR without a host")
            << QString() << QString() << QByteArray() << QStringList {QStringLiteral("PGHOSTADDR=192.168.1.20")} << true
            << QString() << QStringLiteral("192.168.1.20");
        // A loopback address still needs TLS, even when the host names a socket folder.
        QTest::newRow("loopback PGHOSTADDR under a socket folder")
            << QStringLiteral("/run/pg") << QString() << QByteArray()
            << QStringList {QStringLiteral("PGHOSTADDR=127.0.0.1")} << true << QStringLiteral("/run/pg")
            << QStringLiteral("127.0.0.1");
        // A hostaddr from the service file joins login.ini's host, and it too makes the route TCP.
        QTest::newRow("service's hostaddr under login.ini's host")
            << QStringLiteral("/tmp") << QStringLiteral("s") << QByteArray("[s]\nhostaddr=10.1.2.3\n") << QStringList()
            << true << QStringLiteral("/tmp") << QStringLiteral("10.1.2.3");
    }
    void theHostAsLibpqFindsIt()
    {
        QFETCH(QString, iniHost);
        QFETCH(QString, iniService);
        QFETCH(QByteArray, serviceFile);
        QFETCH(QStringList, environment);
        QFETCH(bool, needsTls);
        QFETCH(QString, host);
        QFETCH(QString, hostAddress);

        FakeWorld world;
        // The user's service file is looked for under home, here the temporary folder.
        world.home = m_dir.path();
        // Each entry splits at its first '=', and section(1) runs to the end, so a value may
        // itself hold '='.
        for (const QString &entry : environment)
            world.variables.insert(
                entry.section(QLatin1Char('='), 0, 0).toLatin1(), entry.section(QLatin1Char('='), 1));
        // Removed first, so a row without a service file cannot find the previous row's file.
        QFile::remove(path(QStringLiteral(".pg_service.conf")));
        if (!serviceFile.isNull())
            writeText(path(QStringLiteral(".pg_service.conf")), serviceFile);

        ServerSettings settings = hostSettings(iniHost);
        settings.service = iniService;
        const ServerRoute route = serverRoute(settings, world.env());
        QCOMPARE(route.problem, QString());
        QCOMPARE(route.needsTls, needsTls);
        QCOMPARE(route.host, host);
        QCOMPARE(route.hostAddress, hostAddress);
    }

    // An address given for a socket folder (PGHOSTADDR) is where the connection goes: a refusal names it.
    void aRefusalNamesTheAddressTheRouteUses()
    {
        FakeWorld world;
        world.variables.insert("PGHOST", QStringLiteral("/var/run/postgresql"));
        world.variables.insert("PGHOSTADDR", QStringLiteral("127.0.0.1"));
        // The host is a socket folder, but the address sends the route over TCP.
        const ServerRoute route = serverRoute(hostSettings(QString()), world.env());
        QVERIFY(route.needsTls);
        QVERIFY(!route.viaSocket);
        try {
            serverConnectOptions(hostSettings(QString()), route);
            QFAIL("accepted");
        } catch (const platform::AppError &e) {
            QCOMPARE(e.message(), rootCertificateNeededMessage(QStringLiteral("127.0.0.1")));
        }
    }

    // The user's service file is read before the system's, which is read only for a section the user's lacks;
    // PGSERVICEFILE and PGSYSCONFDIR move them; a service found nowhere is refused.
    void serviceFilesInLibpqsOrder()
    {
        QDir(m_dir.path()).mkpath(QStringLiteral("etc"));
        FakeWorld world;
        world.home = m_dir.path();
        world.system = path(QStringLiteral("etc"));
        writeText(path(QStringLiteral(".pg_service.conf")), "[mine]\nhost=/run/pg\n");
        writeText(path(QStringLiteral("etc/pg_service.conf")), "[mine]\nhost=db.office.lan\n[office]\nhost=10.0.0.1\n");
        ServerSettings settings;
        settings.service = QStringLiteral("mine");
        // A section present in both files: the user's file wins, giving /run/pg.
        QCOMPARE(serverRoute(settings, world.env()).host, QStringLiteral("/run/pg"));
        settings.service = QStringLiteral("office");
        // Only the system file has [office], so it is read for that section.
        QCOMPARE(serverRoute(settings, world.env()).host, QStringLiteral("10.0.0.1"));
        // offi is a prefix of office but matches no section, so a match must be exact; the route
        // carries a problem naming it and still needs TLS.
        settings.service = QStringLiteral("offi");
        const ServerRoute missing = serverRoute(settings, world.env());
        QVERIFY(missing.problem.contains(QStringLiteral("offi")));
        QVERIFY(missing.needsTls);

        writeText(path(QStringLiteral("elsewhere.conf")), "[mine]\nhost=db.office.lan\n");
        // PGSERVICEFILE replaces the user's file, whose [mine] now answers.
        world.variables.insert("PGSERVICEFILE", path(QStringLiteral("elsewhere.conf")));
        settings.service = QStringLiteral("mine");
        QCOMPARE(serverRoute(settings, world.env()).host, QStringLiteral("db.office.lan"));
        QDir(m_dir.path()).mkpath(QStringLiteral("sys"));
        writeText(path(QStringLiteral("sys/pg_service.conf")), "[other]\nhost=/tmp\n");
        // PGSYSCONFDIR replaces the system folder, and the pg_service.conf inside it gives
        // [other].
        world.variables.insert("PGSYSCONFDIR", path(QStringLiteral("sys")));
        settings.service = QStringLiteral("other");
        QCOMPARE(serverRoute(settings, world.env()).host, QStringLiteral("/tmp"));
    }

    // TCP goes only with the server verified (verify-full) and channel binding: the root certificate from login.ini,
    // or a service file or PGSSLMODE that already says verify-full; anything less is refused before connecting.
    // A socket goes only to the server's operating-system user: postgres, or the one login.ini names.
    void theOptionsLibpqIsGiven_data()
    {
        QTest::addColumn<bool>("needsTls");
        QTest::addColumn<bool>("viaSocket");
        QTest::addColumn<QString>("otherSslMode");
        QTest::addColumn<QString>("rootCertificate");
        QTest::addColumn<QString>("serverUser");
        QTest::addColumn<QString>("options"); // empty: refused
        // Every accepted string ends with this tail; options are joined by ';' with values in
        // single quotes.
        const QString tail = QStringLiteral("connect_timeout=10;application_name=kelvora");
        const QString verified = QStringLiteral("sslmode='verify-full';channel_binding='require';") + tail;
        // In these rows a socket route leads with requirepeer, naming postgres unless login.ini
        // names the server's user.
        const QString peer = QStringLiteral("requirepeer='postgres';");
        QTest::newRow("socket") << false << true << QString() << QString() << QString() << peer + tail;
        QTest::newRow("socket, the server's user named")
            << false << true << QString() << QString() << QStringLiteral("pgsql") << "requirepeer='pgsql';" + tail;
        // A TLS mode from elsewhere changes nothing on a socket without a root certificate.
        QTest::newRow("socket, service asks for TLS")
            << false << true << QStringLiteral("require") << QString() << QString() << peer + tail;
        // A socket with a root certificate gets verify-full and the file, but no channel_binding,
        // which only TCP routes carry. Each backslash in the path is doubled inside the quotes.
        QTest::newRow("socket with a root certificate")
            << false << true << QString() << QStringLiteral("/certs\\office\\root.crt") << QString()
            << peer + QStringLiteral("sslmode='verify-full';sslrootcert='/certs\\\\office\\\\root.crt';") + tail;
        QTest::newRow("socket first, then TCP")
            << true << true << QString() << QStringLiteral("/r.crt") << QString()
            << peer + QStringLiteral("sslmode='verify-full';sslrootcert='/r.crt';channel_binding='require';") + tail;
        // A quote in the value is escaped with a backslash; a space needs nothing inside the
        // quotes.
        QTest::newRow("TCP, root certificate with a space and a quote")
            << true << false << QString() << QStringLiteral("/etc/kelvora/office root's.crt") << QString()
            << QStringLiteral("sslmode='verify-full';sslrootcert='/etc/kelvora/office root\\'s.crt';"
                              "channel_binding='require';")
                + tail;
        // login.ini's root certificate overrides a service that disables TLS: the options still
        // say verify-full.
        QTest::newRow("TCP, root certificate, service disables TLS")
            << true << false << QStringLiteral("disable") << QStringLiteral("/r.crt") << QString()
            << QStringLiteral("sslmode='verify-full';sslrootcert='/r.crt';channel_binding='require';") + tail;
        // serverUser only feeds requirepeer, so on TCP it leaves no trace.
        QTest::newRow("TCP, the server's user is for sockets only")
            << true << false << QString() << QStringLiteral("/r.crt") << QStringLiteral("pgsql")
            << QStringLiteral("sslmode='verify-full';sslrootcert='/r.crt';channel_binding='require';") + tail;
        QTest::newRow("TCP, service verifies")
            << true << false << QStringLiteral("verify-full") << QString() << QString() << verified;
        // A leading blank and upper case still count as verify-full, so the mode is compared
        // trimmed and without regard to case.
        QTest::newRow("TCP, PGSSLMODE VERIFY-FULL")
            << true << false << QStringLiteral(" VERIFY-FULL") << QString() << QString() << verified;
        // TCP with no root certificate and no verify-full is refused. That includes require, which
        // encrypts without checking, and verify-ca, which checks the issuer but not the name.
        QTest::newRow("TCP, nothing verifies") << true << false << QString() << QString() << QString() << QString();
        QTest::newRow("TCP, service requires TLS only")
            << true << false << QStringLiteral("require") << QString() << QString() << QString();
        QTest::newRow("TCP, verify-ca checks no name")
            << true << false << QStringLiteral("verify-ca") << QString() << QString() << QString();
    }
    void theOptionsLibpqIsGiven()
    {
        QFETCH(bool, needsTls);
        QFETCH(bool, viaSocket);
        QFETCH(QString, otherSslMode);
        QFETCH(QString, rootCertificate);
        QFETCH(QString, serverUser);
        QFETCH(QString, options);
        ServerSettings settings = hostSettings(QStringLiteral("db.office.lan"));
        settings.rootCertificate = rootCertificate;
        settings.serverUser = serverUser;
        ServerRoute route;
        route.host = settings.host;
        route.needsTls = needsTls;
        route.viaSocket = viaSocket;
        // The route is built by hand rather than by serverRoute, so each field is exactly what the
        // row says; tcpEndpoints is filled only for TCP.
        route.tcpEndpoints = needsTls ? settings.host : QString();
        route.otherSslMode = otherSslMode;
        // An empty options column means the call must throw, with the message naming the host and
        // the sslrootcert setting.
        if (options.isEmpty()) {
            try {
                serverConnectOptions(settings, route);
                QFAIL("accepted");
            } catch (const platform::AppError &e) {
                QCOMPARE(e.message(), rootCertificateNeededMessage(QStringLiteral("db.office.lan")));
                QVERIFY(e.message().contains(QStringLiteral("sslrootcert")));
            }
            return;
        }
        QCOMPARE(serverConnectOptions(settings, route), options);

        // Once present, a service and a hostaddr lead the string in that order, before the options
        // checked above.
        settings.service = QStringLiteral("my office");
        route.hostAddress = QStringLiteral("::1,127.0.0.1");
        QVERIFY(serverConnectOptions(settings, route)
                    .startsWith(QStringLiteral("service='my office';hostaddr='::1,127.0.0.1';")));
    }

    // libpq reads a relative root certificate from the working folder, where anyone may have put one: it is the
    // data folder's file instead, wherever it is named. "system" names no file to libpq 15 and is refused.
    void theRootCertificateFile_data()
    {
        QTest::addColumn<QString>("given");
        QTest::addColumn<QString>("file"); // empty: refused
        // No name gives no file.
        QTest::newRow("none") << QString() << QString();
        QTest::newRow("absolute") << QStringLiteral("/etc/kelvora/office-root.crt")
                                  << QStringLiteral("/etc/kelvora/office-root.crt");
        // A relative name is joined to the data folder passed in, here /data/office/.
        QTest::newRow("relative") << QStringLiteral("root.crt") << QStringLiteral("/data/office/root.crt");
        // The path is normalized: the ./ and certs/.. steps fall away.
        QTest::newRow("relative, below") << QStringLiteral("./certs/../certs/root.crt")
                                         << QStringLiteral("/data/office/certs/root.crt");
        // ! marks rows that must be refused rather than resolved; the name is matched trimmed and
        // without regard to case, as the next row shows.
        QTest::newRow("system") << QStringLiteral("system") << QStringLiteral("!");
        QTest::newRow("System with blanks") << QStringLiteral(" System ") << QStringLiteral("!");
    }
    void theRootCertificateFile()
    {
        QFETCH(QString, given);
        QFETCH(QString, file);
        if (file != QLatin1String("!")) {
            QCOMPARE(rootCertificateFile(given, QStringLiteral("/data/office/")), file);
            return;
        }
        // system is refused both as login.ini's root certificate and as one libpq would take from
        // a service file or the environment (otherRootCertificate), with verify-full given there.
        for (const bool inLoginIni : {true, false}) {
            ServerSettings settings = hostSettings(QStringLiteral("db.office.lan"));
            ServerRoute route;
            route.needsTls = true;
            route.otherSslMode = QStringLiteral("verify-full");
            (inLoginIni ? settings.rootCertificate : route.otherRootCertificate) = given;
            try {
                serverConnectOptions(settings, route);
                QFAIL("accepted");
            } catch (const platform::AppError &e) {
                QVERIFY2(e.message().contains(QStringLiteral("sslrootcert=system")), qPrintable(e.message()));
            }
        }
    }

    // The driver splits the options at every ';': such a value is refused rather than cut.
    void aValueWithASemicolonIsRefused()
    {
        ServerSettings settings = hostSettings(QStringLiteral("db.office.lan"));
        // Were it passed on, the text after ';' would reach the driver as a separate
        // sslmode=disable option.
        settings.rootCertificate = QStringLiteral("/etc/kelvora/a;sslmode=disable");
        try {
            // A default route is enough: the value is refused whatever the route.
            serverConnectOptions(settings, ServerRoute());
            QFAIL("accepted");
        } catch (const platform::AppError &e) {
            QVERIFY(e.message().contains(QStringLiteral("sslrootcert")));
        }
    }

    // After connecting: without TLS only the Unix socket (no server address) is accepted.
    void theTransportSeenByTheServer_data()
    {
        QTest::addColumn<QString>("serverAddress");
        QTest::addColumn<bool>("tls");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("socket") << QString() << false << true;
        QTest::newRow("127.0.0.1, clear") << QStringLiteral("127.0.0.1") << false << false;
        QTest::newRow("::1, clear") << QStringLiteral("::1") << false << false;
        QTest::newRow("office, clear") << QStringLiteral("192.168.1.20") << false << false;
        QTest::newRow("office, TLS") << QStringLiteral("192.168.1.20") << true << true;
    }
    void theTransportSeenByTheServer()
    {
        QFETCH(QString, serverAddress);
        QFETCH(bool, tls);
        QFETCH(bool, accepted);
        // An empty problem means accepted; only the row with no server address passes without TLS,
        // and every refusal names the address and TLS.
        const QString problem = transportProblem(serverAddress, tls);
        QCOMPARE(problem.isEmpty(), accepted);
        if (!accepted)
            QVERIFY(problem.contains(serverAddress) && problem.contains(QStringLiteral("TLS")));
    }

    // The fake server is a fair impostor: a client that does not verify it hands it the password in clear, or a
    // SCRAM proof it can test password guesses against offline.
    void anUnverifyingClientGivesTheImpostorWhatItAsks_data()
    {
        QTest::addColumn<int>("asks");
        QTest::newRow("password in clear") << int(FakePgServer::Asks::ClearPassword);
        QTest::newRow("SCRAM-SHA-256-PLUS") << int(FakePgServer::Asks::ScramPlus);
    }
    void anUnverifyingClientGivesTheImpostorWhatItAsks()
    {
        QFETCH(int, asks);
        EnvironmentPatch env;
        clearLibpqEnvironment(env);
        FakePgServer impostor(FakePgServer::Asks(asks), m_impostorCertificate, m_impostorKey);
        {
            // The driver is used directly, without serverConnectOptions, and sslmode=require gives
            // TLS without checking whom it talks to.
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), QStringLiteral("unverified"));
            db.setHostName(QStringLiteral("127.0.0.1"));
            db.setPort(impostor.port());
            db.setUserName(QStringLiteral("kelvora_ws"));
            db.setDatabaseName(QStringLiteral("kelvora"));
            db.setConnectOptions(QStringLiteral("sslmode=require;connect_timeout=10"));
            // The open is expected to fail; what counts is what the impostor got before that.
            QVERIFY(!db.open());
        }
        QSqlDatabase::removeDatabase(QStringLiteral("unverified"));
        impostor.finish();
        // The TLS session completed, since nothing checked the certificate.
        QVERIFY(impostor.tls());
        if (FakePgServer::Asks(asks) == FakePgServer::Asks::ClearPassword) {
            QVERIFY(impostor.received().contains("secret-of-the-office"));
        } else {
            QCOMPARE(impostor.passwordMessages(), 2); // the first message and the final one with the proof
            // ,p= is the SCRAM client-final attribute that carries the proof.
            QVERIFY(impostor.received().contains(",p="));
        }
    }

    // An impostor on 127.0.0.1 gets neither the password nor a proof of it, wherever the host comes from: without a
    // root certificate the client does not connect at all; with one (login.ini's, or a service file's or the
    // environment's verify-full) the impostor's certificate fails before libpq sends anything for the password.
    void anImpostorGetsNoPasswordNorProof_data()
    {
        QTest::addColumn<QString>("hostFrom");
        QTest::addColumn<int>("asks");
        QTest::addColumn<QString>("verification");
        // Every combination of three host sources, two requests and three ways of verifying: 18
        // rows.
        for (const char *hostFrom : {"login.ini", "service file", "PGHOST"})
            for (const auto asks : {FakePgServer::Asks::ClearPassword, FakePgServer::Asks::ScramPlus})
                for (const char *verification : {"none", "login.ini", "libpq's verify-full"})
                    QTest::addRow("host from %s, %s, verified by %s", hostFrom,
                        asks == FakePgServer::Asks::ClearPassword ? "password in clear" : "SCRAM-PLUS", verification)
                        << QString::fromLatin1(hostFrom) << int(asks) << QString::fromLatin1(verification);
    }
    void anImpostorGetsNoPasswordNorProof()
    {
        QFETCH(QString, hostFrom);
        QFETCH(int, asks);
        QFETCH(QString, verification);
        EnvironmentPatch env;
        clearLibpqEnvironment(env);
        FakePgServer impostor(FakePgServer::Asks(asks), m_impostorCertificate, m_impostorKey);
        const bool byLibpq = verification == QLatin1String("libpq's verify-full");

        ServerSettings settings;
        settings.database = QStringLiteral("kelvora");
        settings.user = QStringLiteral("kelvora_ws");
        if (verification == QLatin1String("login.ini"))
            settings.rootCertificate = m_officeRoot;
        if (hostFrom == QLatin1String("login.ini")) {
            settings.host = QStringLiteral("127.0.0.1");
            settings.port = impostor.port();
        } else if (hostFrom == QLatin1String("service file")) {
            // The service file names localhost, which the impostor's certificate also covers.
            QByteArray service = "[office]\nhost=localhost\nport=" + QByteArray::number(impostor.port()) + "\n";
            // For the service-file source, libpq's own verify-full goes into the file; for the
            // other sources it goes into PGSSLMODE and PGSSLROOTCERT below.
            if (byLibpq)
                service += "sslmode=verify-full\nsslrootcert=" + QFile::encodeName(m_officeRoot) + "\n";
            writeText(path(QStringLiteral("impostor.conf")), service);
            env.set("PGSERVICEFILE", QFile::encodeName(path(QStringLiteral("impostor.conf"))));
            settings.service = QStringLiteral("office");
        } else {
            env.set("PGHOST", "127.0.0.1");
            env.set("PGPORT", QByteArray::number(impostor.port()));
        }
        if (byLibpq && hostFrom != QLatin1String("service file")) {
            env.set("PGSSLMODE", "verify-full");
            env.set("PGSSLROOTCERT", QFile::encodeName(m_officeRoot));
        }

        QString refusal;
        try {
            // A refusal is expected, and its message is kept for the checks below.
            openServerDatabase(settings, QStringLiteral("impostor"));
        } catch (const platform::AppError &e) {
            refusal = e.message();
        }
        impostor.finish();
        // In every row the impostor gets no password message, no secret and no completed TLS
        // session.
        QCOMPARE(impostor.passwordMessages(), 0);
        QVERIFY(!impostor.received().contains("secret-of-the-office"));
        QVERIFY(!impostor.tls());
        // Without verification the refusal comes before any connection. With a root certificate
        // the impostor is reached, but its certificate is rejected because office-root did not
        // sign it.
        if (verification == QLatin1String("none")) {
            QVERIFY(!impostor.connected());
            QVERIFY2(refusal.contains(QStringLiteral("sslrootcert")), qPrintable(refusal));
        } else {
            QVERIFY(impostor.connected());
            QVERIFY2(refusal.contains(QStringLiteral("certificate")), qPrintable(refusal));
        }
    }

    // A root certificate named by a relative path is the data folder's, not one planted in the working folder: an
    // impostor whose own certificate lies there as root.crt gets no proof, wherever the path is named.
    void aRelativeRootCertificateIsTheDataFolders_data()
    {
        QTest::addColumn<QString>("namedBy");
        QTest::newRow("login.ini") << QStringLiteral("login.ini");
        QTest::newRow("service file") << QStringLiteral("service file");
        QTest::newRow("PGSSLROOTCERT") << QStringLiteral("PGSSLROOTCERT");
    }
    void aRelativeRootCertificateIsTheDataFolders()
    {
        QFETCH(QString, namedBy);
        EnvironmentPatch env;
        clearLibpqEnvironment(env);
        QTemporaryDir dataFolder;
        QTemporaryDir workingFolder;
        QVERIFY(dataFolder.isValid() && workingFolder.isValid());
        // The same file name sits in both folders: the data folder's copy is the trusted root, the
        // working folder's is the impostor's own certificate, which would verify it if a relative
        // name were read from the working folder.
        QVERIFY(QFile::copy(m_officeRoot, dataFolder.filePath(QStringLiteral("root.crt"))));
        QVERIFY(QFile::copy(m_impostorCertificate, workingFolder.filePath(QStringLiteral("root.crt"))));
        const QString before = QDir::currentPath();
        // The working folder is switched so that a relative lookup from it would land on the
        // planted file.
        QVERIFY(QDir::setCurrent(workingFolder.path()));
        FakePgServer impostor(FakePgServer::Asks::ScramPlus, m_impostorCertificate, m_impostorKey);

        ServerSettings settings = hostSettings(QStringLiteral("127.0.0.1"));
        settings.user = QStringLiteral("kelvora_ws");
        settings.port = impostor.port();
        settings.dataFolder = dataFolder.path();
        if (namedBy == QLatin1String("login.ini")) {
            settings.rootCertificate = QStringLiteral("root.crt");
        } else if (namedBy == QLatin1String("service file")) {
            writeText(dataFolder.filePath(QStringLiteral("service.conf")),
                "[office]\nsslmode=verify-full\nsslrootcert=root.crt\n");
            env.set("PGSERVICEFILE", QFile::encodeName(dataFolder.filePath(QStringLiteral("service.conf"))));
            settings.service = QStringLiteral("office");
        } else {
            env.set("PGSSLMODE", "verify-full");
            env.set("PGSSLROOTCERT", "root.crt");
        }
        QString refusal;
        try {
            openServerDatabase(settings, QStringLiteral("planted"));
        } catch (const platform::AppError &e) {
            refusal = e.message();
        }
        impostor.finish();
        // Restored before the checks, so a failing check does not leave later tests in this
        // temporary folder.
        QDir::setCurrent(before);
        // The impostor is reached but gets no password message, and the refusal is about the
        // certificate.
        QVERIFY(impostor.connected());
        QCOMPARE(impostor.passwordMessages(), 0);
        QVERIFY2(refusal.contains(QStringLiteral("certificate")), qPrintable(refusal));
    }

    // A root certificate that is not where it is named is said so, in the operator's words, before anything is sent:
    // a relative name is looked for in the data folder only, whatever lies in the working folder.
    void aMissingRootCertificateIsNamedBeforeConnecting_data()
    {
        QTest::addColumn<QString>("namedBy");
        QTest::addColumn<QString>("given");
        QTest::newRow("login.ini, relative") << QStringLiteral("login.ini") << QStringLiteral("root.crt");
        QTest::newRow("login.ini, absolute") << QStringLiteral("login.ini") << QStringLiteral("/nonexistent/root.crt");
        QTest::newRow("service file, relative") << QStringLiteral("service file") << QStringLiteral("root.crt");
        QTest::newRow("PGSSLROOTCERT, relative") << QStringLiteral("PGSSLROOTCERT") << QStringLiteral("root.crt");
    }
    void aMissingRootCertificateIsNamedBeforeConnecting()
    {
        QFETCH(QString, namedBy);
        QFETCH(QString, given);
        EnvironmentPatch env;
        clearLibpqEnvironment(env);
        QTemporaryDir dataFolder;
        QTemporaryDir workingFolder;
        QVERIFY(dataFolder.isValid() && workingFolder.isValid());
        // Only the working folder has a root.crt, and it is the impostor's; the data folder has
        // none.
        QVERIFY(QFile::copy(m_impostorCertificate, workingFolder.filePath(QStringLiteral("root.crt"))));
        const QString before = QDir::currentPath();
        QVERIFY(QDir::setCurrent(workingFolder.path()));
        FakePgServer impostor(FakePgServer::Asks::ScramPlus, m_impostorCertificate, m_impostorKey);

        ServerSettings settings = hostSettings(QStringLiteral("127.0.0.1"));
        settings.user = QStringLiteral("kelvora_ws");
        settings.port = impostor.port();
        settings.dataFolder = dataFolder.path();
        if (namedBy == QLatin1String("login.ini")) {
            settings.rootCertificate = given;
        } else if (namedBy == QLatin1String("service file")) {
            writeText(dataFolder.filePath(QStringLiteral("service.conf")),
                "[office]\nsslmode=verify-full\nsslrootcert=" + given.toUtf8() + "\n");
            env.set("PGSERVICEFILE", QFile::encodeName(dataFolder.filePath(QStringLiteral("service.conf"))));
            settings.service = QStringLiteral("office");
        } else {
            env.set("PGSSLMODE", "verify-full");
            env.set("PGSSLROOTCERT", given.toUtf8());
        }
        QString refusal;
        try {
            openServerDatabase(settings, QStringLiteral("missing root"));
        } catch (const platform::AppError &e) {
            refusal = e.message();
        }
        impostor.finish();
        QDir::setCurrent(before);
        // The expected file is the data folder's for a relative name, and the name itself when
        // absolute.
        const QString file = QDir::isAbsolutePath(given) ? given : dataFolder.filePath(given);
        QCOMPARE(refusal, rootCertificateMissingMessage(QStringLiteral("127.0.0.1"), given, file));
        // The phrase checked appears in the message exactly when the given name is relative.
        QCOMPARE(refusal.contains(QStringLiteral("相对的路径")), !QDir::isAbsolutePath(given));
        // The missing file is reported before any connection is made.
        QVERIFY(!impostor.connected());
    }

    // A Unix socket that another user bound (an abstract name anyone may take while the server is stopped, a folder
    // anyone may write in) gets nothing beyond the start-up message, wherever the route comes from, whatever
    // PGREQUIREPEER or the service file say of the server's user: libpq hangs up on a peer that is not the server's
    // user. The controls name the impostor's user as the server's (login.ini's serveruser): it then gets what it asks.
    void aSocketOfAnotherUserGetsNothing_data()
    {
        QTest::addColumn<bool>("abstract"); // else a world-writable folder
        QTest::addColumn<QString>("routeFrom");
        QTest::addColumn<int>("asks");
        QTest::addColumn<QString>("peerElsewhere"); // a requirepeer of the impostor's user: PGREQUIREPEER, service
        QTest::addColumn<QString>("serverUser"); // login.ini's serveruser
        const int clear = int(UnixSocketImpostor::Asks::ClearPassword);
        const int scram = int(UnixSocketImpostor::Asks::Scram);
        const QString ini = QStringLiteral("login.ini");
        const QString service = QStringLiteral("service file");
        const QString pghost = QStringLiteral("PGHOST");
        // The user the impostor runs as; the control rows name it as the server's user.
        const QString impostor = UnixSocketImpostor::userName();
        QTest::newRow("@name, password in clear") << true << ini << clear << QString() << QString();
        QTest::newRow("@name, SCRAM") << true << ini << scram << QString() << QString();
        QTest::newRow("open folder, password in clear") << false << ini << clear << QString() << QString();
        QTest::newRow("open folder, SCRAM") << false << ini << scram << QString() << QString();
        QTest::newRow("@name from the service file") << true << service << clear << QString() << QString();
        QTest::newRow("open folder from PGHOST") << false << pghost << scram << QString() << QString();
        // PGREQUIREPEER and a service file's requirepeer naming the impostor must not let it
        // through.
        QTest::newRow("@name, PGREQUIREPEER names the impostor")
            << true << pghost << clear << QStringLiteral("PGREQUIREPEER") << QString();
        QTest::newRow("open folder, the service names the impostor")
            << false << service << scram << QStringLiteral("service file") << QString();
        QTest::newRow("@name, another server's user") << true << ini << clear << QString() << QStringLiteral("pgsql");
        QTest::newRow("control: @name, the impostor named") << true << ini << clear << QString() << impostor;
        QTest::newRow("control: open folder, the impostor named") << false << ini << scram << QString() << impostor;
    }
    void aSocketOfAnotherUserGetsNothing()
    {
        QFETCH(bool, abstract);
        QFETCH(QString, routeFrom);
        QFETCH(int, asks);
        QFETCH(QString, peerElsewhere);
        QFETCH(QString, serverUser);
        EnvironmentPatch env;
        clearLibpqEnvironment(env);
        QTemporaryDir openFolder;
        QVERIFY(openFolder.isValid());
        // Opens the folder to every user, as a world-writable socket folder would be.
        QVERIFY(QFile::setPermissions(openFolder.path(), QFile::Permissions(0x7777)));
        static int counter = 0;
        // The abstract name carries the process id and a counter kept across rows, so each row
        // binds a name no earlier row holds.
        const QString host = abstract
            ? QStringLiteral("@kelvora-impostor-%1-%2").arg(QCoreApplication::applicationPid()).arg(++counter)
            : openFolder.path();
        const int port = 5432;
        // The socket inside the host is .s.PGSQL. followed by the port, here 5432.
        UnixSocketImpostor impostor(host + QStringLiteral("/.s.PGSQL.%1").arg(port), UnixSocketImpostor::Asks(asks));
        if (!impostor.whyNot().isEmpty())
            QSKIP(qPrintable(impostor.whyNot()));

        ServerSettings settings;
        settings.database = QStringLiteral("kelvora");
        settings.user = QStringLiteral("kelvora_ws");
        settings.serverUser = serverUser;
        if (routeFrom == QLatin1String("login.ini")) {
            settings.host = host;
            settings.port = port;
        } else if (routeFrom == QLatin1String("service file")) {
            // The service file names the same socket, and for one row it also carries a
            // requirepeer of the impostor's user.
            QByteArray text = "[office]\nhost=" + QFile::encodeName(host) + "\nport=" + QByteArray::number(port) + "\n";
            if (peerElsewhere == QLatin1String("service file"))
                text += "requirepeer=" + UnixSocketImpostor::userName().toLatin1() + "\n";
            writeText(path(QStringLiteral("socket.conf")), text);
            env.set("PGSERVICEFILE", QFile::encodeName(path(QStringLiteral("socket.conf"))));
            settings.service = QStringLiteral("office");
        } else {
            env.set("PGHOST", QFile::encodeName(host));
            env.set("PGPORT", QByteArray::number(port));
        }
        if (peerElsewhere == QLatin1String("PGREQUIREPEER"))
            env.set("PGREQUIREPEER", UnixSocketImpostor::userName().toLatin1());

        QString refusal;
        try {
            openServerDatabase(settings, QStringLiteral("socket impostor"));
        } catch (const platform::AppError &e) {
            refusal = e.message();
        }
        const QByteArray received = impostor.finish();
        // A refusal is expected in every row, the controls included.
        QVERIFY(!refusal.isEmpty());
        // Control rows: with the impostor named as the server's user, libpq goes on and sends the
        // password or SCRAM proof it is asked for.
        if (serverUser == UnixSocketImpostor::userName()) {
            const bool clear = UnixSocketImpostor::Asks(asks) == UnixSocketImpostor::Asks::ClearPassword;
            QVERIFY(received.contains(clear ? QByteArray("secret-of-the-office") : QByteArray(",p=")));
            return;
        }
        // Otherwise nothing may arrive past the start-up message, whose length startupLength reads
        // from the received bytes.
        QVERIFY2(received.size() <= UnixSocketImpostor::startupLength(received),
            qPrintable(QStringLiteral("%1 bytes").arg(received.size())));
        QVERIFY(!received.contains("secret-of-the-office"));
        // the operator's sentence names the user the socket should belong to, and whose it is
        const QString expected = serverUser.isEmpty() ? QString::fromLatin1(kDefaultServerUser) : serverUser;
        QCOMPARE(refusal, socketOwnerMessage(host, expected, UnixSocketImpostor::userName()));
    }

    // --- against the run's server, which has no TLS: its Unix socket is reached, TCP to it is not ---
    void theRunsServerOnlyThroughItsSocket()
    {
        if (!testserver::wanted())
            QSKIP("needs the run's server");
        // The runner's own PGHOST, which this test does not clear, must name a socket folder.
        const QByteArray socketFolder = qgetenv("PGHOST");
        QVERIFY2(socketFolder.startsWith('/'), socketFolder.constData());

        auto outcome = [](const ServerSettings &settings) {
            try {
                QSqlDatabase db = openServerDatabase(settings, QStringLiteral("route"));
                QSqlQuery q(db);
                const bool ok = q.exec(QStringLiteral("select 1")) && q.next();
                // The handle is dropped before closeDatabase, so the named connection is no longer
                // in use when it is removed.
                db = QSqlDatabase();
                closeDatabase(QStringLiteral("route"));
                return ok ? QStringLiteral("connected") : QStringLiteral("no answer");
            } catch (const platform::AppError &e) {
                return e.message();
            }
        };
        // the socket belongs to the server's user (postgres when the tests run as root), which libpq checks
        ServerSettings settings;
        // serverUser is set only when the server runs under a user other than the default.
        if (testserver::serverUser() != QLatin1String(kDefaultServerUser))
            settings.serverUser = testserver::serverUser();
        // An empty host reaches the server through the runner's PGHOST.
        QCOMPARE(outcome(settings), QStringLiteral("connected"));
        // Then the same folder is named in the settings themselves.
        settings.host = QString::fromLocal8Bit(socketFolder);
        QCOMPARE(outcome(settings), QStringLiteral("connected"));
        ServerSettings wrongUser = settings;
        wrongUser.serverUser = QStringLiteral("kelvora-not-the-server");
        // Naming the wrong server user gives the owner message with both the expected user and the
        // socket's real owner.
        QCOMPARE(outcome(wrongUser),
            socketOwnerMessage(settings.host, QStringLiteral("kelvora-not-the-server"), testserver::serverUser()));

        // the same server over loopback TCP: refused before connecting without a root certificate, and by libpq
        // for want of TLS with one
        settings.host = QStringLiteral("localhost");
        // Over TCP without a root certificate, the app refuses before connecting.
        QCOMPARE(outcome(settings), rootCertificateNeededMessage(QStringLiteral("localhost")));
        settings.rootCertificate = m_officeRoot;
        const QString message = outcome(settings);
        // With office-root, libpq connects and then fails on TLS, which the server lacks, so the
        // message mentions SSL.
        QVERIFY2(message.contains(QStringLiteral("SSL")) && message != QLatin1String("connected"), qPrintable(message));

        // Declared here so PGSSLMODE is restored when the function returns.
        EnvironmentPatch env;
        env.set("PGSSLMODE", "verify-full");
        settings.rootCertificate.clear();
        // PGSSLMODE's verify-full stands in for the root certificate: libpq itself refuses the server without TLS
        const QString byLibpq = outcome(settings);
        // The result must be neither a connection nor the app's own pre-connect refusal, which
        // shows the app let libpq decide.
        QVERIFY2(byLibpq != QLatin1String("connected")
                && byLibpq != rootCertificateNeededMessage(QStringLiteral("localhost")),
            qPrintable(byLibpq));
    }
};

QTEST_MAIN(ServerRouteTest)
#include "test_server_route.moc"
