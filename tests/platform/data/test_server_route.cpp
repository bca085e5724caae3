#include "TestServer.h"
#include "platform/base/Error.h"
#include "platform/data/Connection.h"
#include "platform/data/ServerRoute.h"

#include <QFile>
#include <QMap>
#include <QProcess>
#include <QSemaphore>
#include <QSqlQuery>
#include <QSslCertificate>
#include <QSslKey>
#include <QSslSocket>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QThread>
#include <QtEndian>
#include <QtTest>

#include <atomic>
#include <optional>

using namespace platform::data;

namespace {

// A world of its own for libpq's look-ups: environment variables, a home folder and what names resolve to.
struct FakeWorld
{
    QMap<QByteArray, QString> variables;
    QMap<QString, QStringList> names;
    QString home;
    QString system;

    ConnectEnvironment env() const
    {
        ConnectEnvironment e;
        e.variable = [v = variables](const char *name) { return v.value(QByteArray(name)); };
        e.resolve = [n = names](const QString &name) { return n.value(name); };
        e.homeFolder = home;
        e.systemFolder = system;
        return e;
    }
};

void writeText(const QString &path, const QByteArray &text)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text);
}

ServerSettings hostSettings(const QString &host)
{
    ServerSettings settings;
    settings.host = host;
    settings.database = QStringLiteral("kelvora");
    return settings;
}

// Sets environment variables for a test and puts the old values back.
class EnvironmentPatch
{
public:
    ~EnvironmentPatch()
    {
        for (auto it = m_saved.begin(); it != m_saved.end(); ++it) {
            if (it->has_value())
                qputenv(it.key().constData(), it->value());
            else
                qunsetenv(it.key().constData());
        }
    }
    void set(const char *name, const QByteArray &value)
    {
        if (!m_saved.contains(name))
            m_saved.insert(name, qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name)) : std::nullopt);
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, value);
    }

private:
    QMap<QByteArray, std::optional<QByteArray>> m_saved;
};

// Hands the accepted socket over as it is, for a TLS socket to take.
class DescriptorServer : public QTcpServer
{
public:
    qintptr accepted = -1;

protected:
    void incomingConnection(qintptr descriptor) override { accepted = descriptor; }
};

// A server that answers like PostgreSQL up to the password: TLS with any certificate (as sslmode=require accepts),
// then a request for the password in clear. It records what the client sent.
class Impostor : public QThread
{
public:
    Impostor(const QString &certificate, const QString &key)
        : m_certificate(certificate)
        , m_key(key)
    {
        start();
        m_ready.acquire();
    }
    ~Impostor() override { wait(); }
    quint16 port() const { return m_port; }
    // what the client sent, and whether it got as far as TLS; read after wait()
    QByteArray received() const { return m_received; }
    bool tls() const { return m_tls; }

protected:
    void run() override
    {
        DescriptorServer server;
        server.listen(QHostAddress::LocalHost, 0);
        m_port = server.serverPort();
        m_ready.release();
        server.waitForNewConnection(15000);
        if (server.accepted < 0)
            return;
        QSslSocket socket;
        socket.setSocketDescriptor(server.accepted);
        auto readExactly = [&](qint64 n) {
            QByteArray bytes;
            while (bytes.size() < n && (socket.bytesAvailable() > 0 || socket.waitForReadyRead(5000)))
                bytes += socket.read(n - bytes.size());
            m_received += bytes;
            return bytes;
        };
        // the client asks for TLS first: yes
        if (readExactly(8).size() < 8)
            return;
        socket.write("S");
        socket.waitForBytesWritten(5000);
        QFile certificate(m_certificate);
        QFile key(m_key);
        certificate.open(QIODevice::ReadOnly);
        key.open(QIODevice::ReadOnly);
        socket.setLocalCertificate(QSslCertificate(certificate.readAll()));
        socket.setPrivateKey(QSslKey(key.readAll(), QSsl::Ec));
        socket.startServerEncryption();
        if (!socket.waitForEncrypted(5000))
            return;
        m_tls = true;
        // the start-up message (its length first), then the request for the password in clear
        const QByteArray length = readExactly(4);
        if (length.size() < 4)
            return;
        readExactly(qFromBigEndian<qint32>(length.constData()) - 4);
        socket.write(QByteArray("R\0\0\0\x08\0\0\0\x03", 9));
        socket.waitForBytesWritten(5000);
        while (socket.state() == QAbstractSocket::ConnectedState && socket.waitForReadyRead(3000))
            m_received += socket.readAll();
        m_received += socket.readAll();
    }

private:
    QString m_certificate;
    QString m_key;
    QSemaphore m_ready;
    std::atomic<quint16> m_port {0};
    QByteArray m_received;
    bool m_tls = false;
};

} // namespace

class ServerRouteTest : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;

    QString path(const QString &name) const { return m_dir.filePath(name); }

private Q_SLOTS:
    // Only a Unix socket or an address that is loopback goes without TLS; a name is no address.
    void whereTheConnectionGoes_data()
    {
        QTest::addColumn<QString>("host");
        QTest::addColumn<bool>("needsTls");
        QTest::newRow("default socket") << QString() << false;
        QTest::newRow("socket folder") << QStringLiteral("/var/run/postgresql") << false;
        QTest::newRow("abstract socket") << QStringLiteral("@kelvora") << false;
        QTest::newRow("127.0.0.1") << QStringLiteral("127.0.0.1") << false;
        QTest::newRow("127.3.4.5") << QStringLiteral("127.3.4.5") << false;
        QTest::newRow("::1") << QStringLiteral("::1") << false;
        QTest::newRow("mapped 127") << QStringLiteral("::ffff:127.0.0.1") << false;
        QTest::newRow("a name starting 127.") << QStringLiteral("127.office.lan") << true;
        QTest::newRow("127.1 is a name to libpq") << QStringLiteral("127.1") << true;
        QTest::newRow("office address") << QStringLiteral("192.168.1.20") << true;
        QTest::newRow("unspecified") << QStringLiteral("0.0.0.0") << true;
        QTest::newRow("IPv6 office") << QStringLiteral("fd00::20") << true;
        QTest::newRow("mapped office") << QStringLiteral("::ffff:192.168.1.20") << true;
        QTest::newRow("a name") << QStringLiteral("db.office.lan") << true;
        QTest::newRow("socket and a remote host") << QStringLiteral("/var/run/postgresql,db.office.lan") << true;
    }
    void whereTheConnectionGoes()
    {
        QFETCH(QString, host);
        QFETCH(bool, needsTls);
        const ServerRoute route = serverRoute(hostSettings(host), FakeWorld().env());
        QCOMPARE(route.problem, QString());
        QCOMPARE(route.needsTls, needsTls);
        QCOMPARE(route.host, host);
        QCOMPARE(route.hostAddress, QString());
    }

    // A host that login.ini does not name comes from the service file, else from the environment; an address
    // (hostaddr) is where libpq really connects, whatever the host says.
    void theHostAsLibpqFindsIt_data()
    {
        QTest::addColumn<QString>("iniHost");
        QTest::addColumn<QString>("iniService");
        QTest::addColumn<QByteArray>("serviceFile");
        QTest::addColumn<QStringList>("environment"); // NAME=value
        QTest::addColumn<bool>("needsTls");
        QTest::addColumn<QString>("host");
        QTest::addColumn<QString>("hostAddress");

        const QByteArray remote = "# office\n[office]\n  host=db.office.lan\nport=5432\n\n[local]\nhost=/run/pg\n";
        QTest::newRow("service names a remote host") << QString() << QStringLiteral("office") << remote << QStringList()
                                                     << true << QStringLiteral("db.office.lan") << QString();
        QTest::newRow("the section, not its neighbour")
            << QString() << QStringLiteral("local") << remote << QStringList() << false << QStringLiteral("/run/pg")
            << QString();
        QTest::newRow("PGSERVICE when login.ini names none")
            << QString() << QString() << remote << QStringList {QStringLiteral("PGSERVICE=office")} << true
            << QStringLiteral("db.office.lan") << QString();
        QTest::newRow("login.ini's host before the service's")
            << QStringLiteral("127.0.0.1") << QStringLiteral("office") << remote << QStringList() << false
            << QStringLiteral("127.0.0.1") << QString();
        QTest::newRow("the service's host before PGHOST")
            << QString() << QStringLiteral("office") << remote << QStringList {QStringLiteral("PGHOST=127.0.0.1")}
            << true << QStringLiteral("db.office.lan") << QString();
        QTest::newRow("PGHOST") << QString() << QString() << QByteArray()
                                << QStringList {QStringLiteral("PGHOST=db.office.lan")} << true
                                << QStringLiteral("db.office.lan") << QString();
        QTest::newRow("PGHOSTADDR without a host")
            << QString() << QString() << QByteArray() << QStringList {QStringLiteral("PGHOSTADDR=192.168.1.20")} << true
            << QString() << QStringLiteral("192.168.1.20");
        QTest::newRow("PGHOSTADDR under a local name")
            << QStringLiteral("localhost") << QString() << QByteArray()
            << QStringList {QStringLiteral("PGHOSTADDR=192.168.1.20")} << true << QStringLiteral("localhost")
            << QStringLiteral("192.168.1.20");
        QTest::newRow("service's hostaddr under login.ini's host")
            << QStringLiteral("127.0.0.1") << QStringLiteral("s") << QByteArray("[s]\nhostaddr=10.1.2.3\n")
            << QStringList() << true << QStringLiteral("127.0.0.1") << QStringLiteral("10.1.2.3");
        QTest::newRow("loopback hostaddr under a remote name")
            << QStringLiteral("db.office.lan") << QString() << QByteArray()
            << QStringList {QStringLiteral("PGHOSTADDR=127.0.0.1")} << false << QStringLiteral("db.office.lan")
            << QStringLiteral("127.0.0.1");
        // localhost is held to the addresses it has now, when every one of them is this machine's
        QTest::newRow("localhost") << QStringLiteral("localhost") << QString() << QByteArray() << QStringList() << false
                                   << QStringLiteral("localhost,localhost") << QStringLiteral("::1,127.0.0.1");
        QTest::newRow("localhost from PGHOST")
            << QString() << QString() << QByteArray() << QStringList {QStringLiteral("PGHOST=LocalHost")} << false
            << QStringLiteral("LocalHost,LocalHost") << QStringLiteral("::1,127.0.0.1");
        QTest::newRow("a localhost that is not this machine")
            << QStringLiteral("localhost") << QString() << QByteArray() << QStringList {QStringLiteral("RESOLVE=evil")}
            << true << QStringLiteral("localhost") << QString();
        QTest::newRow("localhost with a list of ports")
            << QString() << QString() << QByteArray()
            << QStringList {QStringLiteral("PGHOST=localhost"), QStringLiteral("PGPORT=5432,5433")} << true
            << QStringLiteral("localhost") << QString();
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
        world.home = m_dir.path();
        world.names.insert(QStringLiteral("localhost"), {QStringLiteral("::1"), QStringLiteral("127.0.0.1")});
        world.names.insert(QStringLiteral("LocalHost"), {QStringLiteral("::1"), QStringLiteral("127.0.0.1")});
        for (const QString &entry : environment) {
            if (entry == QLatin1String("RESOLVE=evil"))
                world.names.insert(
                    QStringLiteral("localhost"), {QStringLiteral("127.0.0.1"), QStringLiteral("10.9.9.9")});
            else
                world.variables.insert(
                    entry.section(QLatin1Char('='), 0, 0).toLatin1(), entry.section(QLatin1Char('='), 1));
        }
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
        QCOMPARE(serverRoute(settings, world.env()).host, QStringLiteral("/run/pg"));
        settings.service = QStringLiteral("office");
        QCOMPARE(serverRoute(settings, world.env()).host, QStringLiteral("10.0.0.1"));
        settings.service = QStringLiteral("offi");
        const ServerRoute missing = serverRoute(settings, world.env());
        QVERIFY(missing.problem.contains(QStringLiteral("offi")));
        QVERIFY(missing.needsTls);

        writeText(path(QStringLiteral("elsewhere.conf")), "[mine]\nhost=db.office.lan\n");
        world.variables.insert("PGSERVICEFILE", path(QStringLiteral("elsewhere.conf")));
        settings.service = QStringLiteral("mine");
        QCOMPARE(serverRoute(settings, world.env()).host, QStringLiteral("db.office.lan"));
        QDir(m_dir.path()).mkpath(QStringLiteral("sys"));
        writeText(path(QStringLiteral("sys/pg_service.conf")), "[other]\nhost=/tmp\n");
        world.variables.insert("PGSYSCONFDIR", path(QStringLiteral("sys")));
        settings.service = QStringLiteral("other");
        QCOMPARE(serverRoute(settings, world.env()).host, QStringLiteral("/tmp"));
    }

    // Every connection that needs TLS asks for channel binding; a stricter sslmode of the service file or
    // PGSSLMODE stays; values are quoted.
    void theOptionsLibpqIsGiven_data()
    {
        QTest::addColumn<bool>("needsTls");
        QTest::addColumn<QString>("otherSslMode");
        QTest::addColumn<QString>("rootCertificate");
        QTest::addColumn<QString>("options");
        const QString tail = QStringLiteral("connect_timeout=10;application_name=kelvora");
        QTest::newRow("this machine") << false << QString() << QString() << tail;
        QTest::newRow("this machine, service asks for TLS") << false << QStringLiteral("require") << QString() << tail;
        QTest::newRow("remote") << true << QString() << QString()
                                << QStringLiteral("sslmode='require';channel_binding='require';") + tail;
        QTest::newRow("remote, service disables TLS")
            << true << QStringLiteral("disable") << QString()
            << QStringLiteral("sslmode='require';channel_binding='require';") + tail;
        QTest::newRow("remote, service verifies")
            << true << QStringLiteral("verify-full") << QString()
            << QStringLiteral("sslmode='verify-full';channel_binding='require';") + tail;
        QTest::newRow("remote, PGSSLMODE verify-ca")
            << true << QStringLiteral("VERIFY-CA") << QString()
            << QStringLiteral("sslmode='verify-ca';channel_binding='require';") + tail;
        QTest::newRow("root certificate with a space and a quote")
            << true << QString() << QStringLiteral("/etc/kelvora/office root's.crt")
            << QStringLiteral("sslmode='verify-full';sslrootcert='/etc/kelvora/office root\\'s.crt';"
                              "channel_binding='require';")
                + tail;
        QTest::newRow("root certificate on this machine")
            << false << QString() << QStringLiteral("C:\\certs\\root.crt")
            << QStringLiteral("sslmode='verify-full';sslrootcert='C:\\\\certs\\\\root.crt';") + tail;
    }
    void theOptionsLibpqIsGiven()
    {
        QFETCH(bool, needsTls);
        QFETCH(QString, otherSslMode);
        QFETCH(QString, rootCertificate);
        QFETCH(QString, options);
        ServerSettings settings = hostSettings(QStringLiteral("db.office.lan"));
        settings.rootCertificate = rootCertificate;
        ServerRoute route;
        route.needsTls = needsTls;
        route.otherSslMode = otherSslMode;
        QCOMPARE(serverConnectOptions(settings, route), options);

        settings.service = QStringLiteral("my office");
        route.hostAddress = QStringLiteral("::1,127.0.0.1");
        QVERIFY(serverConnectOptions(settings, route)
                    .startsWith(QStringLiteral("service='my office';hostaddr='::1,127.0.0.1';")));
    }

    // The driver splits the options at every ';': such a value is refused rather than cut.
    void aValueWithASemicolonIsRefused()
    {
        ServerSettings settings = hostSettings(QStringLiteral("db.office.lan"));
        settings.rootCertificate = QStringLiteral("/etc/kelvora/a;sslmode=disable");
        try {
            serverConnectOptions(settings, ServerRoute());
            QFAIL("accepted");
        } catch (const platform::AppError &e) {
            QVERIFY(e.message().contains(QStringLiteral("sslrootcert")));
        }
    }

    // After connecting: without TLS only a Unix socket or a loopback peer is accepted.
    void theTransportSeenByTheServer_data()
    {
        QTest::addColumn<QString>("serverAddress");
        QTest::addColumn<bool>("tls");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("socket") << QString() << false << true;
        QTest::newRow("127.0.0.1") << QStringLiteral("127.0.0.1") << false << true;
        QTest::newRow("::1") << QStringLiteral("::1") << false << true;
        QTest::newRow("office, clear") << QStringLiteral("192.168.1.20") << false << false;
        QTest::newRow("office, TLS") << QStringLiteral("192.168.1.20") << true << true;
        QTest::newRow("IPv6, clear") << QStringLiteral("fd00::1") << false << false;
    }
    void theTransportSeenByTheServer()
    {
        QFETCH(QString, serverAddress);
        QFETCH(bool, tls);
        QFETCH(bool, accepted);
        const QString problem = transportProblem(serverAddress, tls);
        QCOMPARE(problem.isEmpty(), accepted);
        if (!accepted)
            QVERIFY(problem.contains(serverAddress) && problem.contains(QStringLiteral("TLS")));
    }

    // An impostor with any certificate asks for the password in clear: libpq refuses before it sends anything for
    // it. (0.0.0.0 is no loopback address, so the route calls for TLS; Linux delivers it to this machine's own
    // listeners, here the impostor on 127.0.0.1.)
    void thePasswordNeverReachesAnImpostor()
    {
        const QString key = path(QStringLiteral("impostor.key"));
        const QString certificate = path(QStringLiteral("impostor.crt"));
        QProcess openssl;
        openssl.start(QStringLiteral("openssl"),
            {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("ec"),
                QStringLiteral("-pkeyopt"), QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes"),
                QStringLiteral("-keyout"), key, QStringLiteral("-out"), certificate, QStringLiteral("-subj"),
                QStringLiteral("/CN=impostor"), QStringLiteral("-days"), QStringLiteral("1")});
        QVERIFY(openssl.waitForFinished(30000) && openssl.exitCode() == 0);

        Impostor impostor(certificate, key);
        writeText(path(QStringLiteral("impostor.conf")),
            QStringLiteral("[office]\nhost=0.0.0.0\nport=%1\nuser=kelvora\npassword=secret-of-the-office\n")
                .arg(impostor.port())
                .toUtf8());
        EnvironmentPatch env;
        env.set("PGSERVICEFILE", path(QStringLiteral("impostor.conf")).toUtf8());
        for (const char *name : {"PGHOST", "PGHOSTADDR", "PGPORT", "PGSSLMODE", "PGPASSWORD", "PGSERVICE"})
            env.set(name, QByteArray());
        ServerSettings settings;
        settings.service = QStringLiteral("office");
        QString refusal;
        try {
            openServerDatabase(settings, QStringLiteral("impostor"));
        } catch (const platform::AppError &e) {
            refusal = e.message();
        }
        impostor.wait();
        QVERIFY(impostor.tls());
        QVERIFY(!impostor.received().contains("secret-of-the-office"));
        QVERIFY2(refusal.contains(QStringLiteral("channel binding")), qPrintable(refusal));
    }

    // --- against the run's server, which has no TLS and listens on 127.0.0.1 ---

    // Wherever the host comes from, a route that calls for TLS is refused by a server without it; the same server
    // on a loopback address is reached.
    void aServerWithoutTlsIsRefusedOffThisMachine()
    {
        if (!testserver::wanted())
            QSKIP("needs the run's server");
        writeText(path(QStringLiteral("services.conf")),
            "[far]\nhost=0.0.0.0\n[near]\nhost=127.0.0.1\n[strict]\nhost=127.0.0.1\nsslmode=verify-full\n"
            "[with space]\nhost=127.0.0.1\n");
        EnvironmentPatch env;
        env.set("PGSERVICEFILE", path(QStringLiteral("services.conf")).toUtf8());
        const QByteArray runHost = qgetenv("PGHOST");

        auto outcome = [](const ServerSettings &settings) {
            try {
                QSqlDatabase db = openServerDatabase(settings, QStringLiteral("route"));
                QSqlQuery q(db);
                const bool ok = q.exec(QStringLiteral("select 1")) && q.next();
                db = QSqlDatabase();
                closeDatabase(QStringLiteral("route"));
                return ok ? QStringLiteral("connected") : QStringLiteral("no answer");
            } catch (const platform::AppError &e) {
                return e.message();
            }
        };
        auto refusedForTls = [](const QString &message) {
            return message.contains(QStringLiteral("SSL")) && !message.contains(QStringLiteral("connected"));
        };

        ServerSettings settings;
        settings.host = QStringLiteral("127.0.0.1");
        QCOMPARE(outcome(settings), QStringLiteral("connected"));
        settings.host = QStringLiteral("0.0.0.0");
        QVERIFY2(refusedForTls(outcome(settings)), qPrintable(outcome(settings)));

        settings.host.clear();
        settings.service = QStringLiteral("far");
        QVERIFY2(refusedForTls(outcome(settings)), qPrintable(outcome(settings)));
        settings.service = QStringLiteral("near");
        QCOMPARE(outcome(settings), QStringLiteral("connected"));
        // the service's own verify-full stays, on a loopback address as well
        settings.service = QStringLiteral("strict");
        QVERIFY2(refusedForTls(outcome(settings)), qPrintable(outcome(settings)));
        settings.service = QStringLiteral("with space");
        QCOMPARE(outcome(settings), QStringLiteral("connected"));

        settings.service.clear();
        env.set("PGHOST", "0.0.0.0");
        QVERIFY2(refusedForTls(outcome(settings)), qPrintable(outcome(settings)));
        env.set("PGHOST", runHost);
        env.set("PGHOSTADDR", "0.0.0.0");
        QVERIFY2(refusedForTls(outcome(settings)), qPrintable(outcome(settings)));
        env.set("PGHOSTADDR", QByteArray());
        QCOMPARE(outcome(settings), QStringLiteral("connected"));

        // a root certificate whose path has a space reaches the TLS step (the option is read whole)
        settings.host = QStringLiteral("127.0.0.1");
        settings.rootCertificate = path(QStringLiteral("office root.crt"));
        const QString message = outcome(settings);
        QVERIFY2(refusedForTls(message) && !message.contains(QStringLiteral("missing")), qPrintable(message));
    }
};

QTEST_MAIN(ServerRouteTest)
#include "test_server_route.moc"
