/*
 * Drives the updater window TForm1 end to end against a fake vendor server, and checks the
 * installer, the signing tool and the manifest parser. Installation builds a temporary folder with
 * old executables under process-unique names and records both as version 1.0. Vendor publishes
 * both as version 1.1, each with a manifest and a detached signature by its own key. Most window
 * tests write the settings, click BitBtn3, which runs the whole update before returning, and then
 * compare executables, permissions, recorded versions, leftover files, memo lines, requests and
 * buttons. Scenarios change the vendor's files before the click to make one target's update fail
 * while the other's may still succeed.
 */
#include "FakeDownloadServer.h"
#include "TestEnvironment.h"
#include "test_updater.h"

#include "platform/base/PeerText.h"
#include "platform/crypto/Signature.h"
#include "platform/ini/IniFile.h"
#include "platform/process/Process.h"
#include "updater/Install.h"
#include "updater/InstalledVersions.h"
#include "updater/Unit1.h"
#include "updater/UpdateSettings.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

#include <cstdio>

using namespace skelvan;
using updaterTest::sampleContent;
using updaterTest::VendorKey;

namespace {

// Expected memo lines: the opening line, then the two lines written around each target's install.
const QString intro = QStringLiteral("升级时请保持网络通畅.....");
const QString installing = QStringLiteral("新版本正在更新！");
const QString removing = QStringLiteral("删除临时文件！");

// rwxr-xr-x, the mode every installed executable must end up with.
const QFileDevice::Permissions mode755 = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
    | QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser | QFileDevice::ReadGroup
    | QFileDevice::ExeGroup | QFileDevice::ReadOther | QFileDevice::ExeOther;

QByteArray readAll(const QString &name)
{
    QFile file(name);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Returns success instead of verifying, so constructors and QVERIFY calls can both use it.
bool writeAll(const QString &name, const QByteArray &content)
{
    QFile file(name);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(content) == content.size();
}

// An installation folder with the old client and Nuvreth, under names no other process uses.
struct Installation
{
    QTemporaryDir dir;
    // Index 0 is the client and index 1 Nuvreth throughout these tests.
    QList<UpdateTarget> targets = DefaultTargets();
    QByteArray oldClient = QByteArrayLiteral("old client");
    QByteArray oldNuvreth = QByteArrayLiteral("old nuvreth");

    Installation()
    {
        // The process id in the names keeps searches by executable name from matching programs of
        // other runs.
        const QString tag = QString::number(QCoreApplication::applicationPid());
        targets[0].executableName = QStringLiteral("kvup_client_") + tag;
        targets[1].executableName = QStringLiteral("kvup_nuvreth_") + tag;
        writeAll(client(), oldClient);
        writeAll(nuvreth(), oldNuvreth);
        // Recorded as 1.0 so that the vendor's 1.1 is newer.
        installed::RecordVersion(folder(), targets[0].executableName, QVersionNumber(1, 0));
        installed::RecordVersion(folder(), targets[1].executableName, QVersionNumber(1, 0));
    }
    // The trailing slash lets client(), nuvreth() and the stale-file name be built by plain
    // concatenation.
    QString folder() const { return dir.path() + QLatin1Char('/'); }
    QString client() const { return folder() + targets[0].executableName; }
    QString nuvreth() const { return folder() + targets[1].executableName; }
    void writeSettings(const QString &server, const QString &publicKey) const
    {
        // Writes the server address and public key under [update] in the settings file the window
        // reads.
        const QString file = UpdateSettings::FileName(folder());
        platform::ini::writeString(file, QStringLiteral("update"), QStringLiteral("server"), server);
        platform::ini::writeString(file, QStringLiteral("update"), QStringLiteral("publickey"), publicKey);
    }
    // Files left beside the executables.
    QStringList strays() const
    {
        // Any file with ".new-" in its name counts as left behind; the tests expect none after an
        // update.
        return QDir(folder()).entryList(QDir::Files | QDir::Hidden).filter(QStringLiteral(".new-"));
    }
};

// Size and SHA-256 are taken from the exact bytes served, so any change to the file no longer
// matches.
UpdateManifest manifestOf(const QString &target, const QVersionNumber &version, const QByteArray &content)
{
    UpdateManifest manifest;
    manifest.target = target;
    manifest.version = version;
    manifest.size = content.size();
    manifest.sha256 = QCryptographicHash::hash(content, QCryptographicHash::Sha256);
    return manifest;
}

// The server of a vendor who publishes both programs of an installation as version 1.1, signed.
struct Vendor
{
    FakeDownloadServer server;
    VendorKey key;
    // Keeps each published manifest text so scenarios can re-sign it with another key or publish
    // it under another path.
    QHash<QByteArray, QByteArray> manifests; // as published, by the executable's path
    QByteArray newClient = sampleContent(9000, 1);
    QByteArray newNuvreth = sampleContent(5000, 2);

    explicit Vendor(const Installation &installation)
    {
        server.start();
        publish("client.rar", installation.targets[0].executableName, newClient);
        publish("Nuvreth.rar", installation.targets[1].executableName, newNuvreth);
    }
    // Serves the file together with its manifest and signature, by default as version 1.1.
    void publish(const QByteArray &path, const QString &target, const QByteArray &content,
        const QVersionNumber &version = QVersionNumber(1, 1))
    {
        server.setFile(path, content);
        publishManifest(path, manifestOf(target, version, content).Text());
    }
    // Always signs with this vendor's key, so a scenario can publish a wrong manifest that still
    // carries a valid signature.
    void publishManifest(const QByteArray &path, const QByteArray &text)
    {
        manifests.insert(path, text);
        server.setFile(path + ".manifest", text);
        server.setFile(path + ".manifest.sig", key.sign(text));
    }
};

// Points the system's temporary folder at a folder of the test's own while it lives.
struct OwnTemporaryFolder
{
    // The saved TMPDIR is put back when the object is destroyed.
    QTemporaryDir dir;
    QByteArray saved = qgetenv("TMPDIR");
    OwnTemporaryFolder() { qputenv("TMPDIR", QFile::encodeName(dir.path())); }
    ~OwnTemporaryFolder() { qputenv("TMPDIR", saved); }
    // Lists everything below the folder, subfolders included; the tests expect it empty once the
    // update is over.
    QStringList entries() const
    {
        QStringList all;
        QDirIterator it(
            dir.path(), QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
        while (it.hasNext())
            all << it.next();
        return all;
    }
};

// Keeps the server's order of requests, duplicates included.
QList<QByteArray> requestedPaths(const FakeDownloadServer &server, const QByteArray &method)
{
    QList<QByteArray> paths;
    for (const FakeDownloadServer::Request &request : server.requests())
        if (request.method == method)
            paths << request.path;
    return paths;
}

// Finds the memo by its object name and splits its text into one entry per line.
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
    // Each row changes only the client's part; Nuvreth is still expected to update unless the
    // whole server is affected.
    void updatesOnlyWhatIsCompleteAndSigned_data()
    {
        QTest::addColumn<QString>("scenario");
        QTest::addColumn<bool>("clientReplaced");
        QTest::addColumn<bool>("nuvrethReplaced");
        QTest::addColumn<QString>("reason"); // in the memo when the client is not replaced
        // Whether the "discon..." message is shown.
        QTest::addColumn<bool>("discon");
        QTest::newRow("published and signed") << "good" << true << true << "" << false;
        // Range support is switched off for the whole server, so neither program is replaced.
        QTest::newRow("server ignores ranges") << "noRanges" << false << false << "断点续传" << false;
        QTest::newRow("transfer cut short") << "truncated" << false << true << "已收到 4000 / 9000" << false;
        QTest::newRow("signed with another key") << "otherKey" << false << true << "签名校验不通过" << false;
        QTest::newRow("file changed after signing") << "changedFile" << false << true << "不符" << false;
        QTest::newRow("file larger than signed") << "largerFile" << false << true << "超过了允许的 9000 字节" << false;
        QTest::newRow("Nuvreth served as the client") << "otherTarget" << false << true << "不是 kvup_client_" << false;
        QTest::newRow("older version") << "older" << false << true << "比已安装的版本 1.0 旧" << false;
        QTest::newRow("same version") << "same" << false << true << "已是最新版本（1.0）" << false;
        QTest::newRow("installed version unknown") << "unknownVersion" << false << true << "不知道已安装" << false;
        QTest::newRow("manifest unreadable") << "badManifest" << false << true << "升级说明不正确" << false;
        QTest::newRow("no signature published") << "noSignature" << false << true << "签名文件" << false;
        QTest::newRow("signature too short") << "shortSignature" << false << true << "签名文件大小不对" << false;
        QTest::newRow("signature of 3 GB") << "hugeSignature" << false << true << "超过了允许的 64 字节" << false;
        QTest::newRow("no file published") << "noFile" << false << true << "HTTP 404" << false;
        // The only row expected to show the disconnection message.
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
        Vendor vendor(installation);
        const QString clientName = installation.targets[0].executableName;
        // Starts out as the real server and is only replaced for the unreachable row.
        QString server = vendor.server.hostAndPort();
        if (scenario == QLatin1String("noRanges"))
            vendor.server.setRangeSupport(false);
        if (scenario == QLatin1String("truncated"))
            vendor.server.setTruncate("client.rar", 4000);
        if (scenario == QLatin1String("otherKey"))
            vendor.server.setFile("client.rar.manifest.sig", VendorKey().sign(vendor.manifests.value("client.rar")));
        if (scenario == QLatin1String("changedFile")) {
            QByteArray changed = vendor.newClient;
            // One flipped bit keeps the size at 9000 but changes the SHA-256 from the signed one.
            changed[4500] = char(changed[4500] ^ 1);
            vendor.server.setFile("client.rar", changed);
        }
        if (scenario == QLatin1String("largerFile"))
            vendor.server.setFile("client.rar", vendor.newClient + "x");
        if (scenario == QLatin1String("otherTarget")) {
            // the vendor's signed Nuvreth, put where the client belongs
            vendor.server.setFile("client.rar", vendor.newNuvreth);
            // Nuvreth's genuine signed manifest published under the client's path, so signature
            // and file match but the target name does not.
            vendor.publishManifest("client.rar", vendor.manifests.value("Nuvreth.rar"));
        }
        if (scenario == QLatin1String("older"))
            vendor.publish("client.rar", clientName, vendor.newClient, QVersionNumber(0, 9, 5));
        if (scenario == QLatin1String("same"))
            vendor.publish("client.rar", clientName, vendor.newClient, QVersionNumber(1, 0));
        if (scenario == QLatin1String("unknownVersion"))
            QVERIFY(platform::ini::deleteKey(installed::FileName(installation.folder()), "installed", clientName));
        if (scenario == QLatin1String("badManifest"))
            vendor.publishManifest("client.rar", "target=" + clientName.toUtf8() + "\nversion=1.1\nsize=9000\n");
        if (scenario == QLatin1String("noSignature"))
            vendor.server.removeFile("client.rar.manifest.sig");
        if (scenario == QLatin1String("shortSignature"))
            vendor.server.setFile(
                "client.rar.manifest.sig", vendor.key.sign(vendor.manifests.value("client.rar")).left(63));
        if (scenario == QLatin1String("hugeSignature"))
            vendor.server.setAnnouncedSize("client.rar.manifest.sig", 3'000'000'000LL);
        if (scenario == QLatin1String("noFile"))
            vendor.server.removeFile("client.rar");
        if (scenario == QLatin1String("unreachable")) {
            // The probe goes out of scope at the end of this block, closing the port so
            // connections to it are refused.
            QTcpServer probe;
            QVERIFY(probe.listen(QHostAddress::LocalHost));
            server = QStringLiteral("127.0.0.1:%1").arg(probe.serverPort());
        }
        installation.writeSettings(server, vendor.key.publicKeyText());

        // Redirects the temporary folder only while the form runs, so every temporary file the
        // update makes lands where it can be counted.
        OwnTemporaryFolder temporary;
        TForm1 form(installation.folder(), installation.targets);
        form.show();
        // The click returns only after the update has run, which the IsUpdating check right after
        // confirms.
        button(form, "BitBtn3")->click();
        QVERIFY(!form.IsUpdating());

        QCOMPARE(readAll(installation.client()), clientReplaced ? vendor.newClient : installation.oldClient);
        QCOMPARE(readAll(installation.nuvreth()), nuvrethReplaced ? vendor.newNuvreth : installation.oldNuvreth);
        // Mode is checked only for files that were replaced; old ones keep whatever writeAll gave
        // them.
        if (clientReplaced)
            QCOMPARE(QFile::permissions(installation.client()), mode755);
        if (nuvrethReplaced)
            QCOMPARE(QFile::permissions(installation.nuvreth()), mode755);
        const auto version
            = [&](int i) { return installed::Version(installation.folder(), installation.targets[i].executableName); };
        // In the unknownVersion row the client's record was deleted, so there is nothing to
        // compare.
        if (scenario != QLatin1String("unknownVersion"))
            QCOMPARE(version(0), QVersionNumber(1, clientReplaced ? 1 : 0));
        QCOMPARE(version(1), QVersionNumber(1, nuvrethReplaced ? 1 : 0));
        // Neither staged ".new-" files beside the executables nor anything in the temporary folder
        // may remain, even after a failure.
        QVERIFY(installation.strays().isEmpty());
        QCOMPARE(temporary.entries(), QStringList());

        const QStringList lines = memoLines(form);
        const UpdateTarget &client = installation.targets[0];
        const UpdateTarget &nuvreth = installation.targets[1];
        // On full success the memo holds the opening line and, for each target, its start line,
        // the two install lines and its success line.
        if (clientReplaced && nuvrethReplaced) {
            QCOMPARE(lines,
                QStringList({intro, client.startLine, installing, removing, client.successLine, nuvreth.startLine,
                    installing, removing, nuvreth.successLine}));
        } else {
            // the client's part tells why, and nothing claims success that did not happen
            const qsizetype nuvrethStart = lines.indexOf(nuvreth.startLine);
            // Nuvreth's start line must come after the opening line and the client's part.
            QVERIFY(nuvrethStart > 1);
            // The client's part is exactly its start line and one line with the reason.
            const QStringList clientPart = lines.mid(1, nuvrethStart - 1);
            QCOMPARE(clientPart.size(), 2);
            QCOMPARE(clientPart[0], client.startLine);
            QVERIFY2(clientPart[1].contains(reason), qPrintable(clientPart[1]));
            // The same-version line reports that nothing is due, so it is exempt from the
            // unchanged-program ending.
            if (scenario != QLatin1String("same"))
                QVERIFY2(clientPart[1].endsWith(QStringLiteral("原程序未改动。")), qPrintable(clientPart[1]));
            QCOMPARE(lines.contains(client.successLine), false);
            QCOMPARE(lines.contains(nuvreth.successLine), nuvrethReplaced);
            // The installing line appears once only when Nuvreth was installed, never for the
            // refused client.
            QCOMPARE(lines.count(installing), nuvrethReplaced ? 1 : 0);
        }
        // what is refused on its manifest is not downloaded, and an oversized download is not even asked for
        const QList<QByteArray> gets = requestedPaths(vendor.server, "GET");
        // These scenarios are refused on the manifest or its signature, so the client's file must
        // never be fetched.
        if (QStringList({"otherKey", "otherTarget", "older", "same", "unknownVersion", "badManifest", "noSignature",
                            "shortSignature", "hugeSignature"})
                .contains(scenario))
            QVERIFY(!gets.contains("client.rar"));
        if (scenario == QLatin1String("hugeSignature"))
            QVERIFY(!gets.contains("client.rar.manifest.sig"));
        if (scenario == QLatin1String("largerFile"))
            QVERIFY(!gets.contains("client.rar"));
        QFETCH(bool, discon);
        QCOMPARE(env.messages().texts().contains(QStringLiteral("discon...")), discon);
        // Both buttons must be enabled again after any outcome.
        QVERIFY(button(form, "BitBtn3")->isEnabled());
        QVERIFY(button(form, "BitBtn2")->isEnabled());
    }

    // Without a server address or a usable public key nothing is fetched, ended or installed.
    void needsServerAndPublicKey_data()
    {
        // Whether the server address is written at all.
        QTest::addColumn<bool>("withServer");
        // "valid" stands for the vendor's real public key; other values are written as they are.
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("reason");
        QTest::newRow("no public key") << true << ""
                                       << "没有设置升级签名公钥";
        QTest::newRow("not a key") << true << "c2hvcnQ="
                                   << "公钥的格式不正确";
        QTest::newRow("no server") << false << "valid"
                                   << "没有设置下载服务器地址";
    }
    // The memo must hold only the opening line and one reason that names skelvan.ini, and the
    // server must have seen no request.
    void needsServerAndPublicKey()
    {
        QFETCH(bool, withServer);
        QFETCH(QString, key);
        TestEnvironment env;
        Installation installation;
        Vendor vendor(installation);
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

    // The running client is ended once its new version is known to be due, before its download; "升级" stays off during
    // the update, "退出" until the client's turn is over; "退出" during Nuvreth's download stops it and closes the
    // window afterwards.
    void endsTheClientAndGuardsTheButtons()
    {
        TestEnvironment env;
        Installation installation;
        Vendor vendor(installation);
        installation.writeSettings(vendor.server.hostAndPort(), vendor.key.publicKeyText());
        // The client is replaced by a copy of /bin/sleep, so a real process runs under the
        // client's executable name.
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
        // Each request is logged with whether the client still runs and the buttons' state when
        // the server receives it.
        connect(&vendor.server, &FakeDownloadServer::requestReceived, this,
            [&](const FakeDownloadServer::Request &request) {
                seen << QStringLiteral("%1 %2 running=%3 update=%4 quit=%5")
                            .arg(QString::fromLatin1(request.method), QString::fromLatin1(request.path))
                            .arg(!platform::process::FindByName(installation.targets[0].executableName).isEmpty())
                            .arg(update->isEnabled())
                            .arg(quit->isEnabled());
                // Quitting during Nuvreth's download cancels the update and closes the window
                // afterwards.
                if (request.method == "GET" && request.path == "Nuvreth.rar")
                    quit->click();
            });
        update->click();

        // The client keeps running while its manifest and signature are fetched and is ended
        // before its file is asked for; quit comes back once the client's turn is over.
        QCOMPARE(seen,
            QStringList({
                "HEAD client.rar.manifest running=1 update=0 quit=0",
                "GET client.rar.manifest running=1 update=0 quit=0",
                "HEAD client.rar.manifest.sig running=1 update=0 quit=0",
                "GET client.rar.manifest.sig running=1 update=0 quit=0",
                "HEAD client.rar running=0 update=0 quit=0",
                "GET client.rar running=0 update=0 quit=0",
                "HEAD Nuvreth.rar.manifest running=0 update=0 quit=1",
                "GET Nuvreth.rar.manifest running=0 update=0 quit=1",
                "HEAD Nuvreth.rar.manifest.sig running=0 update=0 quit=1",
                "GET Nuvreth.rar.manifest.sig running=0 update=0 quit=1",
                "HEAD Nuvreth.rar running=0 update=0 quit=1",
                "GET Nuvreth.rar running=0 update=0 quit=1",
            }));
        // The ended process may be reaped after the click returns, hence the retrying compare.
        QTRY_COMPARE(running.state(), QProcess::NotRunning);
        QCOMPARE(readAll(installation.client()), vendor.newClient);
        // Nuvreth was cancelled mid-download, so its old file stays.
        QCOMPARE(readAll(installation.nuvreth()), installation.oldNuvreth);
        const QStringList lines = memoLines(form);
        QVERIFY2(lines.last().contains(QStringLiteral("下载已取消")), qPrintable(lines.last()));
        QVERIFY(!form.isVisible());
    }

    // A download server that only trickles is given up on; the memo says so and that the next update continues,
    // the part received stays beside the programs (a stale one of another version does not), and the next
    // "升级" asks only for the rest and installs.
    void resumesASlowDownloadOnTheNextUpdate()
    {
        TestEnvironment env;
        Installation installation;
        Vendor vendor(installation);
        installation.writeSettings(vendor.server.hostAndPort(), vendor.key.publicKeyText());
        // 100 bytes every 20 ms is 2000 bytes per 400 ms, below the 4000 set on the form.
        vendor.server.setTrickle("client.rar", 100, 20);
        const QString clientName = installation.targets[0].executableName;
        // The partial file's name derives from the folder, the target and the new content's hash,
        // so a partial of another version has another name.
        const QString partial = PartialDownloadName(
            installation.folder(), clientName, QCryptographicHash::hash(vendor.newClient, QCryptographicHash::Sha256));
        // A hidden download file for the same target with another suffix, which the update is
        // expected to remove.
        const QString stale = installation.folder() + QLatin1Char('.') + clientName + QStringLiteral(".download-00");
        QVERIFY(writeAll(stale, "of another version"));

        TForm1 form(installation.folder(), installation.targets);
        form.SetDownloadMinimumSpeed(4000, 400);
        form.show();
        QElapsedTimer took;
        took.start();
        button(form, "BitBtn3")->click();
        // The slow download must be given up within 5 s, well before all 9000 bytes could trickle
        // in.
        QVERIFY2(took.elapsed() < 5000, qPrintable(QString::number(took.elapsed())));

        QCOMPARE(readAll(installation.client()), installation.oldClient);
        // The client's failure does not stop Nuvreth from being updated.
        QCOMPARE(readAll(installation.nuvreth()), vendor.newNuvreth);
        const QStringList lines = memoLines(form);
        // The line after the client's start line carries the reason.
        const QString failed = lines.value(lines.indexOf(installation.targets[0].startLine) + 1);
        QVERIFY2(failed.startsWith(
                     QStringLiteral("新版本下载失败：下载服务器太慢（0.4 秒内收到的不足 4000 字节），已停止下载")),
            qPrintable(failed));
        QVERIFY2(
            failed.endsWith(QStringLiteral("已收到的部分已保留，再次点击“升级”会从中断处继续下载；原程序未改动。")),
            qPrintable(failed));
        // The kept part is a non-empty prefix of the new client, not the whole file.
        const QByteArray kept = readAll(partial);
        QVERIFY2(kept.size() > 0 && kept.size() < vendor.newClient.size(), qPrintable(QString::number(kept.size())));
        QCOMPARE(kept, vendor.newClient.left(kept.size()));
        QVERIFY(!QFile::exists(stale));

        vendor.server.clearTrickle();
        vendor.server.clearRequests();
        // The second click must fetch only the rest, install it, record 1.1 and remove the partial
        // file.
        button(form, "BitBtn3")->click();
        QCOMPARE(readAll(installation.client()), vendor.newClient);
        QCOMPARE(installed::Version(installation.folder(), clientName), QVersionNumber(1, 1));
        QVERIFY(!QFile::exists(partial));
        for (const FakeDownloadServer::Request &request : vendor.server.requests()) {
            if (request.method == "GET" && request.path == "client.rar")
                QCOMPARE(request.range, "bytes=" + QByteArray::number(kept.size()) + '-');
        }
    }

    // Only the programs that run from the installation folder are ended: also one started before an earlier
    // update replaced its file, but not the same program of another installation.
    void endsOnlyTheInstallationsOwnPrograms()
    {
        // Three sleep processes run under the client's name: one from a file since replaced, one
        // from the current file and one from another folder; only the first two may be ended.
        TestEnvironment env;
        Installation installation;
        Vendor vendor(installation);
        installation.writeSettings(vendor.server.hostAndPort(), vendor.key.publicKeyText());
        const QString name = installation.targets[0].executableName;
        // Copies beside the target and renames over it, so a process started from the old file
        // keeps running an unlinked file while the path names a new one.
        const auto installSleep = [](const QString &path) {
            const QString next = path + QStringLiteral(".next");
            return QFile::copy(QStringLiteral("/bin/sleep"), next)
                && std::rename(QFile::encodeName(next).constData(), QFile::encodeName(path).constData()) == 0;
        };
        QVERIFY(installSleep(installation.client()));
        QProcess replacedSince, current, elsewhere;
        replacedSince.start(installation.client(), {QStringLiteral("60")});
        QVERIFY(replacedSince.waitForStarted());
        QVERIFY(installSleep(installation.client()));
        current.start(installation.client(), {QStringLiteral("60")});
        // Same executable name, different folder: it must survive the update.
        QTemporaryDir otherInstallation;
        const QString otherClient = otherInstallation.filePath(name);
        QVERIFY(QFile::copy(QStringLiteral("/bin/sleep"), otherClient));
        elsewhere.start(otherClient, {QStringLiteral("60")});
        QVERIFY(current.waitForStarted() && elsewhere.waitForStarted());

        TForm1 form(installation.folder(), installation.targets);
        button(form, "BitBtn3")->click();

        QTRY_COMPARE(replacedSince.state(), QProcess::NotRunning);
        QTRY_COMPARE(current.state(), QProcess::NotRunning);
        QCOMPARE(elsewhere.state(), QProcess::Running);
        QCOMPARE(readAll(installation.client()), vendor.newClient);
        // The other installation's file must still be the sleep binary.
        QCOMPARE(readAll(otherClient), readAll(QStringLiteral("/bin/sleep")));
        // Ends the surviving process so it does not outlive the test.
        elsewhere.kill();
        elsewhere.waitForFinished();
    }

    // Skelvan is built where the client and Nuvreth are, with the record of their versions, so the folder it runs
    // from is the installation it updates.
    void isBuiltBesideThePrograms()
    {
        // The build must place the updater, the client and Nuvreth in one folder.
        QCOMPARE(QStringLiteral(SKELVAN_FOLDER), QStringLiteral(CLIENT_FOLDER));
        QCOMPARE(QStringLiteral(NUVRETH_FOLDER), QStringLiteral(CLIENT_FOLDER));
        // That folder must also hold a version record for every default target.
        for (const UpdateTarget &target : DefaultTargets())
            QVERIFY2(installed::Version(QStringLiteral(CLIENT_FOLDER), target.executableName).has_value(),
                qPrintable(target.executableName));
    }

    // The old executable stays when the new one cannot take its place.
    void keepsTheOldExecutableWhenTheRenameFails()
    {
        // A directory with content stands where the executable goes, so nothing can be renamed
        // over it; the error must name the target, the directory must survive and no staged file
        // may remain.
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
        const QByteArray content = sampleContent(3000, 3);
        QVERIFY(writeAll(file, content));
        QProcess tool;
        // A run counts as successful only on a normal exit with code 0.
        const auto run = [&](const QStringList &arguments) {
            tool.start(QStringLiteral(SIGN_UPDATE_BINARY), arguments);
            return tool.waitForFinished() && tool.exitStatus() == QProcess::NormalExit && tool.exitCode() == 0;
        };

        // keygen prints the public key on standard output and writes the same text to a .pub file
        // beside the secret.
        QVERIFY(run({QStringLiteral("keygen"), secret}));
        const QString publicKeyText = QString::fromLatin1(tool.readAllStandardOutput()).trimmed();
        // 0x0077 covers every group and other permission bit, so the secret key must be readable
        // by its owner only.
        QCOMPARE(QFile::permissions(secret) & 0x0077, QFileDevice::Permissions());
        QCOMPARE(QString::fromLatin1(readAll(secret + QStringLiteral(".pub"))).trimmed(), publicKeyText);
        // Running keygen again over an existing key file must fail.
        QVERIFY(!run({QStringLiteral("keygen"), secret})); // an existing key is never replaced

        // a name and a version are required, the version in numbers
        QVERIFY(!run({QStringLiteral("sign"), secret, file}));
        QVERIFY(!run({QStringLiteral("sign"), secret, file, QStringLiteral("kelvora"), QStringLiteral("1.4beta")}));
        // A newline in the name is refused.
        QVERIFY(!run({QStringLiteral("sign"), secret, file, QStringLiteral("kel\nvora"), QStringLiteral("1.4")}));
        // sign writes file.manifest and file.manifest.sig beside the file.
        QVERIFY(run({QStringLiteral("sign"), secret, file, QStringLiteral("kelvora"), QStringLiteral("1.4.0")}));
        QVERIFY(run({QStringLiteral("verify"), publicKeyText, file}));

        const QByteArray key = platform::crypto::decodeSignaturePublicKey(publicKeyText);
        // The decoded key must have the exact size the signature check expects.
        QCOMPARE(key.size(), platform::crypto::SignaturePublicKeyBytes);
        const QByteArray text = readAll(file + QStringLiteral(".manifest"));
        const QByteArray signature = readAll(file + QStringLiteral(".manifest.sig"));
        QVERIFY(platform::crypto::verifyDetachedSignature(text, signature, key));
        QString error;
        const auto manifest = UpdateManifest::Parse(text, &error);
        QVERIFY2(manifest, qPrintable(error));
        QCOMPARE(manifest->target, QStringLiteral("kelvora"));
        QCOMPARE(manifest->version, QVersionNumber(1, 4, 0));
        // Describes checks the content against the manifest's size and hash; one flipped bit must
        // fail it.
        QVERIFY(manifest->Describes(content));
        QByteArray changed = content;
        changed[1500] = char(changed[1500] ^ 1);
        QVERIFY(!manifest->Describes(changed));
        // A signature cut by one byte, or a check with another key, must fail.
        QVERIFY(!platform::crypto::verifyDetachedSignature(text, signature.left(63), key));
        QVERIFY(!platform::crypto::verifyDetachedSignature(text, signature, VendorKey().publicKey));

        // the tool's own check finds a file changed after signing
        QVERIFY(writeAll(file, changed));
        QVERIFY(!run({QStringLiteral("verify"), publicKeyText, file}));
    }

    // Manifests the updater refuses to read.
    void readsOnlyCompleteManifests_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("reason");
        // 64 hex digits, the length of a SHA-256 digest in hex.
        const QByteArray hash = "sha256=" + QByteArray(64, 'a') + '\n';
        // CRLF line ends are accepted and unknown keys such as note are ignored.
        QTest::newRow("good, CRLF and other keys")
            << "target=kelvora\r\nversion=2\r\nsize=10\r\nnote=x\r\n" + hash << "";
        QTest::newRow("no version") << "target=kelvora\nsize=10\n" + hash << "缺少 version";
        QTest::newRow("version with letters") << "target=kelvora\nversion=1.4b\nsize=10\n" + hash << "版本号";
        QTest::newRow("negative size") << "target=kelvora\nversion=1\nsize=-1\n" + hash << "文件大小";
        // A hash shorter than 64 hex digits is refused.
        QTest::newRow("short hash") << QByteArray("target=kelvora\nversion=1\nsize=1\nsha256=abcd\n") << "SHA-256";
        QTest::newRow("target twice") << "target=nuvreth\ntarget=kelvora\nversion=1\nsize=1\n" + hash << "两次";
        QTest::newRow("not key=value") << QByteArray("kelvora 1.4\n") + hash << "无法识别";
        // The same 1800-character key twice; the error must still come out short.
        QTest::newRow("a long key twice") << (QByteArray(1800, 'k') + "=1\n").repeated(2) << "两次";
    }
    void readsOnlyCompleteManifests()
    {
        QFETCH(QByteArray, text);
        QFETCH(QString, reason);
        QString error;
        const auto manifest = UpdateManifest::Parse(text, &error);
        // An empty reason marks the one row that must parse; contains("") then passes for its
        // empty error.
        QCOMPARE(manifest.has_value(), reason.isEmpty());
        QVERIFY2(error.contains(reason), qPrintable(error));
        // the server's text stands cut short
        QVERIFY2(error.size() < platform::PeerTextLength + 20, qPrintable(error.left(80)));
    }
};

int runUpdateTest(int argc, char **argv)
{
    UpdateTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_update.moc"
