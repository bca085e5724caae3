/*
 * Exercises the updater's download layer against loopback servers: address splitting,
 * Content-Range parsing, the speed window and the Downloader itself. The download tests share one
 * temporary folder and one local file path, which init resets before every row, and serve the same
 * 10000-byte sample content. Each Downloader test starts a FakeDownloadServer, or a
 * HostileHttpPeer for malformed answers. It may seed the local file with a prefix, calls
 * DownloadFile once or twice, and checks the result fields, the requests the server saw and the
 * bytes left on disk. A second call after a failure checks that resuming starts where the kept
 * bytes end.
 */
#include "FakeDownloadServer.h"
#include "HostileHttpPeer.h"
#include "test_updater.h"

#include "updater/ContentRange.h"
#include "updater/Downloader.h"
#include "updater/SpeedWatch.h"
#include "updater/Url.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QtTest>

using namespace skelvan;

namespace {

// Gives an empty array when the file cannot be opened, so a missing local file compares equal to
// empty content.
QByteArray readAll(const QString &name)
{
    QFile file(name);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// QVERIFY and QCOMPARE here return only from this helper; the failure is still recorded against
// the running test.
void writeAll(const QString &name, const QByteArray &content)
{
    QFile file(name);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(content), content.size());
}

} // namespace

// Resumable download over HTTP against a loopback server.
class DownloadTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Path of the local download target inside m_dir, set again by init for every test row.
    QString m_local;
    // The expected reasons and ranges, such as "6000 / 10000" and "bytes=10000-", assume this
    // content is 10000 bytes long.
    QByteArray m_content = updaterTest::sampleContent(10000, 7);

    // The default path matches the name the tests pass to setFile; another path gives a file the
    // server does not have.
    QString url(const FakeDownloadServer &server, const QString &path = QStringLiteral("client.rar")) const
    {
        return QStringLiteral("http://") + server.hostAndPort() + QLatin1Char('/') + path;
    }

private Q_SLOTS:
    // QtTest calls init before each row, so removing the file here makes every row start without a
    // local file unless it writes one.
    void init()
    {
        m_local = m_dir.filePath(QStringLiteral("tmp_client"));
        QFile::remove(m_local);
    }

    void splitsTheAddress_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("host");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("request");
        // The request URL keeps the host as written here; only the next row shows it lowered.
        QTest::newRow("plain") << "http://dl.example.com/client.rar"
                               << "dl.example.com"
                               << "client.rar"
                               << "http://dl.example.com/client.rar";
        // The scheme is matched without regard to case and the blanks are trimmed; the host keeps
        // its case, but the request URL lowers it.
        QTest::newRow("scheme in capitals, blanks") << "  HTTP://Example.com/a/b.rar "
                                                    << "Example.com"
                                                    << "a/b.rar"
                                                    << "http://example.com/a/b.rar";
        QTest::newRow("port") << "http://10.0.0.5:8080/Nuvreth.rar"
                              << "10.0.0.5:8080"
                              << "Nuvreth.rar"
                              << "http://10.0.0.5:8080/Nuvreth.rar";
        // Without a scheme or a slash the whole string serves as both host and path, so the
        // request repeats it.
        QTest::newRow("no scheme, no path") << "example.com"
                                            << "example.com"
                                            << "example.com"
                                            << "http://example.com/example.com";
        // Port 99999 is out of range: host and path still split, but no request URL is built.
        QTest::newRow("bad port") << "http://example.com:99999/x"
                                  << "example.com:99999"
                                  << "x"
                                  << "";
        QTest::newRow("no host") << "http:///x"
                                 << ""
                                 << "x"
                                 << "";
    }
    // The three functions are checked on their own, so a row can pass for host and path while its
    // request is empty.
    void splitsTheAddress()
    {
        QFETCH(QString, url);
        QFETCH(QString, host);
        QFETCH(QString, path);
        QFETCH(QString, request);
        QCOMPARE(UrlHost(url), host);
        QCOMPARE(UrlPath(url), path);
        QCOMPARE(RequestUrl(url).toString(), request);
    }

    void readsContentRanges_data()
    {
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<qint64>("first");
        QTest::addColumn<qint64>("last");
        QTest::addColumn<qint64>("length");
        // Inclusive bounds: 0-9999 is 10000 bytes, matching the length after the slash.
        QTest::newRow("whole") << QByteArray("bytes 0-9999/10000") << true << 0LL << 9999LL << 10000LL;
        // Values beyond 32 bits must survive, so all three fields are qint64.
        QTest::newRow("beyond 4 GB") << QByteArray("bytes 5000000000-6000000000/6000000001") << true << 5000000000LL
                                     << 6000000000LL << 6000000001LL;
        // The unit is matched without regard to case, and a "*" length comes back as -1.
        QTest::newRow("unknown length") << QByteArray("Bytes 10-19/*") << true << 10LL << 19LL << -1LL;
        // The unsatisfiable form has no first and last, both reported as -1.
        QTest::newRow("unsatisfiable") << QByteArray("bytes */10000") << true << -1LL << -1LL << 10000LL;
        // last must be below length: 10000 is one past the end of a 10000-byte file.
        QTest::newRow("past the end") << QByteArray("bytes 0-10000/10000") << false << 0LL << 0LL << 0LL;
        QTest::newRow("backwards") << QByteArray("bytes 9-3/10") << false << 0LL << 0LL << 0LL;
        QTest::newRow("not a number") << QByteArray("bytes a-3/10") << false << 0LL << 0LL << 0LL;
        // A length beyond the range of qint64 is refused rather than wrapped.
        QTest::newRow("overflow") << QByteArray("bytes 0-1/99999999999999999999") << false << 0LL << 0LL << 0LL;
        QTest::newRow("other unit") << QByteArray("items 0-1/2") << false << 0LL << 0LL << 0LL;
    }
    void readsContentRanges()
    {
        QFETCH(QByteArray, value);
        QFETCH(bool, valid);
        const auto range = ParseContentRange(value);
        QCOMPARE(range.has_value(), valid);
        // The zeros in the invalid rows are placeholders and are never compared.
        if (valid) {
            QTEST(range->first, "first");
            QTEST(range->last, "last");
            QTEST(range->length, "length");
        }
    }

    // The bytes already in the local file stay; only the rest is asked for.
    void fetchesWhatIsMissing_data()
    {
        // Number of leading bytes of the content written before the download.
        QTest::addColumn<int>("localBytes"); // -1: no local file
        QTest::addColumn<bool>("garbageTail"); // the local file is longer than the server's
        QTest::addColumn<QByteArray>("range");
        QTest::addColumn<int>("lastProgress");
        // Every GET asks from the local size onward, open-ended; no file and an empty file both
        // ask from 0.
        QTest::newRow("no local file") << -1 << false << QByteArray("bytes=0-") << 100;
        QTest::newRow("empty local file") << 0 << false << QByteArray("bytes=0-") << 100;
        QTest::newRow("partial") << 4100 << false << QByteArray("bytes=4100-") << 100;
        QTest::newRow("one byte missing") << 9999 << false << QByteArray("bytes=9999-") << 100;
        // A complete file still gets its GET for bytes=10000-, but no progress is emitted, so the
        // last value falls back to -1.
        QTest::newRow("already complete") << 10000 << false << QByteArray("bytes=10000-") << -1;
        // The four extra bytes make the local file 10004 bytes, more than the server's 10000, so
        // the download starts over from 0.
        QTest::newRow("longer than the server's") << 10000 << true << QByteArray("bytes=0-") << 100;
    }
    // Expects exactly one HEAD and then one GET, the whole content on disk afterwards, and
    // progress that never decreases and ends at 100.
    void fetchesWhatIsMissing()
    {
        QFETCH(int, localBytes);
        QFETCH(bool, garbageTail);
        FakeDownloadServer server;
        QVERIFY(server.start());
        server.setFile("client.rar", m_content);
        // For the garbage row this writes the full content plus "tail", longer than the server's
        // file.
        if (localBytes >= 0)
            writeAll(m_local, m_content.left(localBytes) + (garbageTail ? QByteArray("tail") : QByteArray()));

        Downloader downloader;
        QList<int> progress;
        // The lambda captures the list by reference; it is only read after DownloadFile returns.
        connect(&downloader, &Downloader::progress, this, [&](int p) { progress << p; });
        const DownloadResult result = downloader.DownloadFile(url(server), m_local);

        QVERIFY2(result.complete, qPrintable(result.reason));
        QVERIFY(result.reason.isEmpty());
        QCOMPARE(result.totalSize, qint64(m_content.size()));
        QCOMPARE(result.fileSize, qint64(m_content.size()));
        QCOMPARE(readAll(m_local), m_content);
        QCOMPARE(server.requests().size(), 2);
        QCOMPARE(server.requests()[0].method, QByteArray("HEAD"));
        QCOMPARE(server.requests()[1].method, QByteArray("GET"));
        QTEST(server.requests()[1].range, "range");
        // value() with a default yields -1 when no progress signal came at all.
        QTEST(progress.value(progress.size() - 1, -1), "lastProgress");
        for (int i = 1; i < progress.size(); ++i)
            QVERIFY(progress[i] >= progress[i - 1]);
    }

    // A server that answers a range request with the whole file: nothing is appended to the partial file.
    void refusesAServerThatIgnoresTheRange()
    {
        // With range support off the server answers the range request with the whole file; the
        // 3000-byte partial must stay as it was and be reported as the file size.
        FakeDownloadServer server;
        QVERIFY(server.start());
        server.setFile("client.rar", m_content);
        server.setRangeSupport(false);
        const QByteArray partial = m_content.left(3000);
        writeAll(m_local, partial);

        Downloader downloader;
        const DownloadResult result = downloader.DownloadFile(url(server), m_local);
        QVERIFY(!result.complete);
        QVERIFY2(result.reason.contains(QStringLiteral("断点续传")), qPrintable(result.reason));
        QCOMPARE(readAll(m_local), partial);
        QCOMPARE(result.fileSize, qint64(partial.size()));
    }

    // A transfer cut short keeps what arrived, reports the shortfall, and the next call completes it.
    void resumesAfterACutTransfer()
    {
        // The server stops after 6000 of 10000 bytes; the first call must fail without counting as
        // a disconnection and keep those 6000 bytes.
        FakeDownloadServer server;
        QVERIFY(server.start());
        server.setFile("client.rar", m_content);
        server.setTruncate("client.rar", 6000);

        Downloader downloader;
        DownloadResult result = downloader.DownloadFile(url(server), m_local);
        QVERIFY(!result.complete);
        QVERIFY(!result.disconnected);
        QVERIFY2(result.reason.contains(QStringLiteral("6000 / 10000")), qPrintable(result.reason));
        QCOMPARE(readAll(m_local), m_content.left(6000));

        server.clearTruncate();
        // Clearing the log makes last() refer to a request of the second call.
        server.clearRequests();
        result = downloader.DownloadFile(url(server), m_local);
        QVERIFY2(result.complete, qPrintable(result.reason));
        // (the network layer may repeat the cut request on its own; that answer goes nowhere)
        QCOMPARE(server.requests().last().range, QByteArray("bytes=6000-"));
        QCOMPARE(readAll(m_local), m_content);
    }

    void reportsWhyNothingArrived_data()
    {
        QTest::addColumn<QString>("situation");
        QTest::addColumn<bool>("disconnected");
        QTest::addColumn<QString>("reason");
        QTest::newRow("no such file") << "missing" << false << "HTTP 404";
        QTest::newRow("nobody listening") << "closed" << true << "拒绝连接";
        QTest::newRow("silent server") << "silent" << false << "秒内没有回应";
    }
    // Each row leaves a 100-byte local file that must be untouched whatever the failure.
    void reportsWhyNothingArrived()
    {
        QFETCH(QString, situation);
        FakeDownloadServer server;
        QVERIFY(server.start());
        // nothing.rar is never published, which gives the HTTP 404 row its answer.
        QString address = url(server, QStringLiteral("nothing.rar"));
        if (situation == QLatin1String("silent"))
            server.setSilent(true);
        // A port that was just listening and is closed again refuses the connection, which must
        // count as disconnected.
        if (situation == QLatin1String("closed")) {
            QTcpServer probe;
            QVERIFY(probe.listen(QHostAddress::LocalHost));
            address = QStringLiteral("http://127.0.0.1:%1/client.rar").arg(probe.serverPort());
            probe.close();
        }
        const QByteArray before = m_content.left(100);
        writeAll(m_local, before);

        Downloader downloader;
        // A short time-out keeps the silent row from waiting long.
        downloader.SetTimeout(300);
        const DownloadResult result = downloader.DownloadFile(address, m_local);
        QVERIFY(!result.complete);
        QTEST(result.disconnected, "disconnected");
        QFETCH(QString, reason);
        QVERIFY2(result.reason.contains(reason), qPrintable(result.reason));
        QCOMPARE(readAll(m_local), before);
    }

    void judgesTheSpeedOverAWindow_data()
    {
        QTest::addColumn<QList<qint64>>("times");
        QTest::addColumn<QList<qint64>>("counts");
        // SpeedWatch(100, 1000) below checks at least 100 bytes in any 1000 ms.
        QTest::addColumn<int>("tooSlowAt"); // index of the first sample judged too slow; -1: none
        // at least 100 bytes in any 1000 ms
        QTest::newRow("steady enough") << QList<qint64> {0, 500, 1000, 1500, 2000}
                                       << QList<qint64> {0, 60, 120, 180, 240} << -1;
        // At 1000 ms only 20 bytes arrived since 0, below 100, so the sample at index 2 fails.
        QTest::newRow("a trickle") << QList<qint64> {0, 500, 1000} << QList<qint64> {0, 10, 20} << 2;
        // At 999 ms no whole window has passed, so even zero bytes gives no verdict yet.
        QTest::newRow("silent, but not yet a whole window") << QList<qint64> {0, 999} << QList<qint64> {0, 0} << -1;
        // At 1000 ms the window from 0 holds 5000 bytes; at 1100 the window from 100 holds none,
        // so index 4 fails.
        QTest::newRow("a burst, then a stall")
            << QList<qint64> {0, 100, 600, 1000, 1100} << QList<qint64> {0, 5000, 5000, 5000, 5000} << 4;
        // Exactly 100 bytes in 1000 ms passes: the minimum is inclusive.
        QTest::newRow("exactly the minimum") << QList<qint64> {0, 1000, 2000} << QList<qint64> {0, 100, 200} << -1;
    }
    void judgesTheSpeedOverAWindow()
    {
        QFETCH(QList<qint64>, times);
        QFETCH(QList<qint64>, counts);
        SpeedWatch watch(100, 1000);
        int tooSlowAt = -1;
        // sample returns false on the first too-slow verdict and the loop stops there.
        for (int i = 0; i < times.size() && tooSlowAt < 0; ++i) {
            if (!watch.sample(times[i], counts[i]))
                tooSlowAt = i;
        }
        QTEST(tooSlowAt, "tooSlowAt");
    }

    // A server that keeps sending, but too little, is given up within the window; what arrived stays, and the
    // next call continues from it. One fast enough finishes.
    void givesUpOnATrickle_data()
    {
        QTest::addColumn<int>("bytesPerTick"); // every 20 ms
        QTest::addColumn<bool>("complete");
        QTest::newRow("too slow") << 100 << false;
        QTest::newRow("fast enough") << 300 << true;
    }
    // The local file starts with 500 bytes; the slow row must stop within 3 s, keep a prefix of
    // the content and say how much arrived.
    void givesUpOnATrickle()
    {
        QFETCH(int, bytesPerTick);
        QFETCH(bool, complete);
        FakeDownloadServer server;
        QVERIFY(server.start());
        server.setFile("client.rar", m_content);
        server.setTrickle("client.rar", bytesPerTick, 20);
        writeAll(m_local, m_content.left(500));

        Downloader downloader;
        downloader.SetMinimumSpeed(4000, 400); // 2000 bytes of the slow one in that window, 6000 of the other
        QElapsedTimer took;
        took.start();
        const DownloadResult result = downloader.DownloadFile(url(server), m_local);
        QVERIFY2(took.elapsed() < 3000, qPrintable(QString::number(took.elapsed())));
        QCOMPARE(result.complete, complete);
        QCOMPARE(result.tooSlow, !complete);
        const QByteArray kept = readAll(m_local);
        // Whatever was kept must be a prefix of the content, never bytes from elsewhere.
        QCOMPARE(kept, m_content.left(kept.size()));
        if (complete)
            return;
        QVERIFY2(result.reason.contains(QStringLiteral("下载服务器太慢（0.4 秒内收到的不足 4000 字节），已停止下载")),
            qPrintable(result.reason));
        // More than the 500 seeded bytes arrived before the watch gave up, yet not all 10000.
        QVERIFY2(kept.size() > 1000 && kept.size() < m_content.size(), qPrintable(QString::number(kept.size())));
        QVERIFY2(
            result.reason.contains(QStringLiteral("已收到 %1 / 10000").arg(kept.size())), qPrintable(result.reason));

        server.clearTrickle();
        server.clearRequests();
        QVERIFY(downloader.DownloadFile(url(server), m_local).complete);
        // The follow-up call resumes from exactly the kept size.
        QCOMPARE(server.requests().last().range, "bytes=" + QByteArray::number(kept.size()) + '-');
        QCOMPARE(readAll(m_local), m_content);
    }

    // Answers whose head never ends, or that no client should take, are dropped as soon as that shows, not after
    // the time-outs; the local file is left as it was.
    void dropsBrokenHeadsAtOnce_data()
    {
        QTest::addColumn<QByteArray>("opening");
        QTest::addColumn<QByteArray>("filler"); // sent without end
        QTest::addColumn<QString>("reason");
        QTest::newRow("endless status line") << QByteArray("HTTP/1.1 200 ") << QByteArray("a") << "过长";
        QTest::newRow("endless header line")
            << QByteArray("HTTP/1.1 200 OK\r\nX-Filler: ") << QByteArray("a") << "过长";
        QTest::newRow("header lines without end")
            << QByteArray("HTTP/1.1 200 OK\r\n") << QByteArray("X-Filler: 0123456789\r\n") << "过长";
        // The explicit length keeps the bytes after the embedded NUL, where the plain char pointer
        // constructor would stop.
        QTest::newRow("NUL in the status line")
            << QByteArray("HTTP/1.1 200 O\0K\r\nContent-Length: 10000\r\n\r\n", 44) << QByteArray() << "控制字符";
        // With no opening, the peer repeats interim 100 answers without ever sending a final one.
        QTest::newRow("interim answers without end")
            << QByteArray() << QByteArray("HTTP/1.1 100 Continue\r\n\r\n") << "临时应答";
    }
    // The peer may stream up to 300 MB; the client must give up within 2 s and after less than 2
    // MB, and leave the 100-byte local file alone.
    void dropsBrokenHeadsAtOnce()
    {
        QFETCH(QByteArray, opening);
        QFETCH(QByteArray, filler);
        QFETCH(QString, reason);
        HostileHttpPeer peer;
        peer.streamRaw(opening, filler, 300LL * 1024 * 1024);
        const QByteArray before = m_content.left(100);
        writeAll(m_local, before);

        Downloader downloader; // the time-out and the speed rule as shipped
        QElapsedTimer took;
        took.start();
        const DownloadResult result = downloader.DownloadFile(peer.address() + QStringLiteral("/client.rar"), m_local);
        QVERIFY2(took.elapsed() < 2000, qPrintable(QString::number(took.elapsed())));
        QVERIFY(!result.complete);
        QVERIFY2(result.reason.contains(QStringLiteral("下载服务器的回答不正确")), qPrintable(result.reason));
        QVERIFY2(result.reason.contains(reason), qPrintable(result.reason));
        QCOMPARE(readAll(m_local), before);
        QVERIFY2(peer.bytesStreamed() < 2 * 1024 * 1024, qPrintable(QString::number(peer.bytesStreamed())));
    }

    // The progress slot re-enters DownloadFile while the first download is still running; the
    // nested call must be refused at once with the busy reason.
    void runsOneDownloadAtATime()
    {
        FakeDownloadServer server;
        QVERIFY(server.start());
        server.setFile("client.rar", m_content);
        Downloader downloader;
        QString second;
        connect(&downloader, &Downloader::progress, this, [&] {
            // The isEmpty guard limits the nested attempt to the first progress signal, as long as
            // that attempt returns a reason.
            if (second.isEmpty())
                second = downloader.DownloadFile(url(server), m_dir.filePath(QStringLiteral("other"))).reason;
        });
        QVERIFY(downloader.DownloadFile(url(server), m_local).complete);
        QCOMPARE(second, QStringLiteral("已有下载正在进行"));
        QCOMPARE(readAll(m_local), m_content);
    }
};

// qExec returns the number of failed checks, which main adds to the update suite's.
int runDownloadTest(int argc, char **argv)
{
    DownloadTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_download.moc"
