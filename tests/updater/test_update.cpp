#include "FakeDownloadServer.h"
#include "TestEnvironment.h"
#include "test_updater.h"

#include "platform/crypto/Signature.h"
#include "platform/ini/IniFile.h"
#include "platform/process/Process.h"
#include "updater/Install.h"
#include "updater/Unit1.h"
#include "updater/UpdateSettings.h"

#include <QDir>
#include <QFile>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

using namespace skelvan;
using updaterTest::sampleContent;
using updaterTest::VendorKey;

namespace {

const QString intro = QStringLiteral("升级时请保持网络通畅.....");
const QString installing = QStringLiteral("新版本正在更新！");
const QString removing = QStringLiteral("删除临时文件！");

const QFileDevice::Permissions mode755 = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
    | QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser | QFileDevice::ReadGroup
    | QFileDevice::ExeGroup | QFileDevice::ReadOther | QFileDevice::ExeOther;

QByteArray readAll(const QString &name)
{
    QFile file(name);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writeAll(const QString &name, const QByteArray &content)
{
    QFile file(name);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(content) == content.size();
}

// An installation folder with the old client and Nuvreth, under names no other process uses.
struct Installation
{
    QTemporaryDir dir;
    QList<UpdateTarget> targets = DefaultTargets();
    QByteArray oldClient = QByteArrayLiteral("old client");
    QByteArray oldNuvreth = QByteArrayLiteral("old nuvreth");

    Installation()
    {
        const QString tag = QString::number(QCoreApplication::applicationPid());
        targets[0].executableName = QStringLiteral("kvup_client_") + tag;
        targets[1].executableName = QStringLiteral("kvup_nuvreth_") + tag;
        writeAll(client(), oldClient);
        writeAll(nuvreth(), oldNuvreth);
    }
    QString folder() const { return dir.path() + QLatin1Char('/'); }
    QString client() const { return folder() + targets[0].executableName; }
    QString nuvreth() const { return folder() + targets[1].executableName; }
    void writeSettings(const QString &server, const QString &publicKey) const
    {
        const QString file = UpdateSettings::FileName(folder());
        platform::ini::writeString(file, QStringLiteral("update"), QStringLiteral("server"), server);
        platform::ini::writeString(file, QStringLiteral("update"), QStringLiteral("publickey"), publicKey);
    }
    // Files left beside the executables.
    QStringList strays() const
    {
        return QDir(folder()).entryList(QDir::Files | QDir::Hidden).filter(QStringLiteral(".new-"));
    }
};

// The server of a vendor who publishes both programs, signed.
struct Vendor
{
    FakeDownloadServer server;
    VendorKey key;
    QByteArray newClient = sampleContent(9000, 1);
    QByteArray newNuvreth = sampleContent(5000, 2);

    Vendor()
    {
        server.start();
        publish("client.rar", newClient);
        publish("Nuvreth.rar", newNuvreth);
    }
    void publish(const QByteArray &path, const QByteArray &content)
    {
        server.setFile(path, content);
        server.setFile(path + ".sig", key.sign(content));
    }
};

QStringList memoLines(const TForm1 &form)
{
    return form.findChild<QPlainTextEdit *>(QStringLiteral("Memo1"))->toPlainText().split(QLatin1Char('\n'));
}

QPushButton *button(const TForm1 &form, const char *name)
{
    return form.findChild<QPushButton *>(QLatin1String(name));
}

} // namespace

// The updater window: what it installs, what it refuses, and what its memo says.
class UpdateTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void updatesOnlyWhatIsCompleteAndSigned_data()
    {
        QTest::addColumn<QString>("scenario");
        QTest::addColumn<bool>("clientReplaced");
        QTest::addColumn<bool>("nuvrethReplaced");
        QTest::addColumn<QString>("reason"); // in the memo when the client is not replaced
        QTest::addColumn<bool>("discon");
        QTest::newRow("published and signed") << "good" << true << true << "" << false;
        QTest::newRow("server ignores ranges") << "noRanges" << false << false << "断点续传" << false;
        QTest::newRow("transfer cut short") << "truncated" << false << true << "已收到 4000 / 9000" << false;
        QTest::newRow("signed with another key") << "otherKey" << false << true << "签名校验不通过" << false;
        QTest::newRow("signature of other content") << "otherContent" << false << true << "签名校验不通过" << false;
        QTest::newRow("no signature published") << "noSignature" << false << true << "签名文件" << false;
        QTest::newRow("no file published") << "noFile" << false << true << "HTTP 404" << false;
        QTest::newRow("server unreachable") << "unreachable" << false << false << "拒绝连接" << true;
    }
    void updatesOnlyWhatIsCompleteAndSigned()
    {
        QFETCH(QString, scenario);
        QFETCH(bool, clientReplaced);
        QFETCH(bool, nuvrethReplaced);
        QFETCH(QString, reason);
        TestEnvironment env;
        Installation installation;
        Vendor vendor;
        QString server = vendor.server.hostAndPort();
        if (scenario == QLatin1String("noRanges"))
            vendor.server.setRangeSupport(false);
        if (scenario == QLatin1String("truncated"))
            vendor.server.setTruncate("client.rar", 4000);
        if (scenario == QLatin1String("otherKey"))
            vendor.server.setFile("client.rar.sig", VendorKey().sign(vendor.newClient));
        if (scenario == QLatin1String("otherContent"))
            vendor.server.setFile("client.rar.sig", vendor.key.sign(vendor.newNuvreth));
        if (scenario == QLatin1String("noSignature"))
            vendor.server.removeFile("client.rar.sig");
        if (scenario == QLatin1String("noFile"))
            vendor.server.removeFile("client.rar");
        if (scenario == QLatin1String("unreachable")) {
            QTcpServer probe;
            QVERIFY(probe.listen(QHostAddress::LocalHost));
            server = QStringLiteral("127.0.0.1:%1").arg(probe.serverPort());
        }
        installation.writeSettings(server, vendor.key.publicKeyText());

        TForm1 form(installation.folder(), installation.targets);
        form.show();
        button(form, "BitBtn3")->click();
        QVERIFY(!form.IsUpdating());

        QCOMPARE(readAll(installation.client()), clientReplaced ? vendor.newClient : installation.oldClient);
        QCOMPARE(readAll(installation.nuvreth()), nuvrethReplaced ? vendor.newNuvreth : installation.oldNuvreth);
        if (clientReplaced)
            QCOMPARE(QFile::permissions(installation.client()), mode755);
        if (nuvrethReplaced)
            QCOMPARE(QFile::permissions(installation.nuvreth()), mode755);
        QVERIFY(installation.strays().isEmpty());

        const QStringList lines = memoLines(form);
        const UpdateTarget &client = installation.targets[0];
        const UpdateTarget &nuvreth = installation.targets[1];
        if (clientReplaced && nuvrethReplaced) {
            QCOMPARE(lines,
                QStringList({intro, client.startLine, installing, removing, client.successLine, nuvreth.startLine,
                    installing, removing, nuvreth.successLine}));
        } else {
            // the client's part tells why, and nothing claims success that did not happen
            const qsizetype nuvrethStart = lines.indexOf(nuvreth.startLine);
            QVERIFY(nuvrethStart > 1);
            const QStringList clientPart = lines.mid(1, nuvrethStart - 1);
            QCOMPARE(clientPart.size(), 2);
            QCOMPARE(clientPart[0], client.startLine);
            QVERIFY2(clientPart[1].contains(reason) && clientPart[1].endsWith(QStringLiteral("原程序未改动。")),
                qPrintable(clientPart[1]));
            QCOMPARE(lines.contains(client.successLine), false);
            QCOMPARE(lines.contains(nuvreth.successLine), nuvrethReplaced);
            QCOMPARE(lines.count(installing), nuvrethReplaced ? 1 : 0);
        }
        QFETCH(bool, discon);
        QCOMPARE(env.messages().texts().contains(QStringLiteral("discon...")), discon);
        QVERIFY(button(form, "BitBtn3")->isEnabled());
        QVERIFY(button(form, "BitBtn2")->isEnabled());
    }

    // Without a server address or a usable public key nothing is fetched, ended or installed.
    void needsServerAndPublicKey_data()
    {
        QTest::addColumn<bool>("withServer");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("reason");
        QTest::newRow("no public key") << true << ""
                                       << "没有设置升级签名公钥";
        QTest::newRow("not a key") << true << "c2hvcnQ="
                                   << "公钥的格式不正确";
        QTest::newRow("no server") << false << "valid"
                                   << "没有设置下载服务器地址";
    }
    void needsServerAndPublicKey()
    {
        QFETCH(bool, withServer);
        QFETCH(QString, key);
        TestEnvironment env;
        Installation installation;
        Vendor vendor;
        installation.writeSettings(withServer ? vendor.server.hostAndPort() : QString(),
            key == QLatin1String("valid") ? vendor.key.publicKeyText() : key);

        TForm1 form(installation.folder(), installation.targets);
        button(form, "BitBtn3")->click();

        QVERIFY(vendor.server.requests().isEmpty());
        QCOMPARE(readAll(installation.client()), installation.oldClient);
        QCOMPARE(readAll(installation.nuvreth()), installation.oldNuvreth);
        const QStringList lines = memoLines(form);
        QCOMPARE(lines.size(), 2);
        QFETCH(QString, reason);
        QVERIFY2(lines[1].contains(reason) && lines[1].contains(QStringLiteral("skelvan.ini")), qPrintable(lines[1]));
    }

    // The running client is ended before its download; "升级" stays off during the update, "退出" until the
    // client's turn is over; "退出" during Nuvreth's download stops it and closes the window afterwards.
    void endsTheClientAndGuardsTheButtons()
    {
        TestEnvironment env;
        Installation installation;
        Vendor vendor;
        installation.writeSettings(vendor.server.hostAndPort(), vendor.key.publicKeyText());
        QFile::remove(installation.client());
        QVERIFY(QFile::copy(QStringLiteral("/bin/sleep"), installation.client()));
        QProcess running;
        running.start(installation.client(), {QStringLiteral("60")});
        QVERIFY(running.waitForStarted());

        TForm1 form(installation.folder(), installation.targets);
        form.show();
        QPushButton *update = button(form, "BitBtn3");
        QPushButton *quit = button(form, "BitBtn2");
        QStringList seen;
        connect(&vendor.server, &FakeDownloadServer::requestReceived, this,
            [&](const FakeDownloadServer::Request &request) {
                seen << QStringLiteral("%1 %2 running=%3 update=%4 quit=%5")
                            .arg(QString::fromLatin1(request.method), QString::fromLatin1(request.path))
                            .arg(!platform::process::FindByName(installation.targets[0].executableName).isEmpty())
                            .arg(update->isEnabled())
                            .arg(quit->isEnabled());
                if (request.method == "GET" && request.path == "Nuvreth.rar")
                    quit->click();
            });
        update->click();

        QCOMPARE(seen,
            QStringList({
                "HEAD client.rar running=0 update=0 quit=0",
                "GET client.rar running=0 update=0 quit=0",
                "HEAD client.rar.sig running=0 update=0 quit=0",
                "GET client.rar.sig running=0 update=0 quit=0",
                "HEAD Nuvreth.rar running=0 update=0 quit=1",
                "GET Nuvreth.rar running=0 update=0 quit=1",
            }));
        QTRY_COMPARE(running.state(), QProcess::NotRunning);
        QCOMPARE(readAll(installation.client()), vendor.newClient);
        QCOMPARE(readAll(installation.nuvreth()), installation.oldNuvreth);
        const QStringList lines = memoLines(form);
        QVERIFY2(lines.last().contains(QStringLiteral("下载已取消")), qPrintable(lines.last()));
        QVERIFY(!form.isVisible());
    }

    // The old executable stays when the new one cannot take its place.
    void keepsTheOldExecutableWhenTheRenameFails()
    {
        QTemporaryDir dir;
        const QString target = dir.filePath(QStringLiteral("kelvora"));
        QVERIFY(QDir().mkpath(target + QStringLiteral("/busy")));
        QString error;
        QVERIFY(!InstallExecutable("new", target, &error));
        QVERIFY(error.contains(target));
        QVERIFY(QFileInfo(target + QStringLiteral("/busy")).isDir());
        QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
            QStringList {QStringLiteral("kelvora")});
    }

    // What the vendor's tool signs, the updater accepts; anything else it does not.
    void acceptsWhatTheSigningToolSigns()
    {
        QTemporaryDir dir;
        const QString secret = dir.filePath(QStringLiteral("vendor.key"));
        const QString file = dir.filePath(QStringLiteral("client.rar"));
        QVERIFY(writeAll(file, sampleContent(3000, 3)));

        QProcess tool;
        tool.start(QStringLiteral(SIGN_UPDATE_BINARY), {QStringLiteral("keygen"), secret});
        QVERIFY(tool.waitForFinished() && tool.exitCode() == 0);
        const QString publicKeyText = QString::fromLatin1(tool.readAllStandardOutput()).trimmed();
        QCOMPARE(QFile::permissions(secret) & 0x0077, QFileDevice::Permissions());
        QCOMPARE(QString::fromLatin1(readAll(secret + QStringLiteral(".pub"))).trimmed(), publicKeyText);
        tool.start(QStringLiteral(SIGN_UPDATE_BINARY), {QStringLiteral("keygen"), secret});
        QVERIFY(tool.waitForFinished() && tool.exitCode() != 0); // an existing key is never replaced

        tool.start(QStringLiteral(SIGN_UPDATE_BINARY), {QStringLiteral("sign"), secret, file});
        QVERIFY(tool.waitForFinished() && tool.exitCode() == 0);
        tool.start(QStringLiteral(SIGN_UPDATE_BINARY), {QStringLiteral("verify"), publicKeyText, file});
        QVERIFY(tool.waitForFinished() && tool.exitCode() == 0);

        const QByteArray key = platform::crypto::decodeSignaturePublicKey(publicKeyText);
        QCOMPARE(key.size(), platform::crypto::SignaturePublicKeyBytes);
        const QByteArray content = readAll(file);
        const QByteArray signature = readAll(file + QStringLiteral(".sig"));
        QVERIFY(platform::crypto::verifyDetachedSignature(content, signature, key));
        QByteArray changed = content;
        changed[1500] = char(changed[1500] ^ 1);
        QVERIFY(!platform::crypto::verifyDetachedSignature(changed, signature, key));
        QVERIFY(!platform::crypto::verifyDetachedSignature(content, signature.left(63), key));
        QVERIFY(!platform::crypto::verifyDetachedSignature(content, signature, VendorKey().publicKey));
    }
};

int runUpdateTest(int argc, char **argv)
{
    UpdateTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_update.moc"
