/*
 * Tests AppServerClient, the HTTP client for the application server, against a loopback
 * FakeAppServer and against peers that flood or redirect. Each call is built by FOnExecData,
 * FOnOpenData, FOnGetMax or FIsHmd and run to completion through CallWithLocalLoop. It yields a
 * CallResult carrying a status, an error text and the decoded rows affected, table, max or answer.
 * The fake server records every request as JSON and refuses statements not on its allow list, so
 * tests check both what went out and what came back. The remaining tests cover turning settings
 * into an endpoint URL, connect and call timeouts, the asynchronous callbacks, and the checks
 * DecodeAnswer applies: answer shape, byte cap and memory budget, measured with MemoryWatch.
 */
#include "FakeAppServer.h"
#include "FloodingHttpPeer.h"
#include "HostileHttpPeer.h"
#include "MemoryWatch.h"

#include "platform/appserver/AnswerWeight.h"
#include "platform/appserver/AppServerClient.h"
#include "platform/appserver/CallWithLocalLoop.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QtTest>

using namespace platform::appserver;

// Registered so that CallStatus can serve as a QTest data column in answersAreChecked_data.
Q_DECLARE_METATYPE(platform::appserver::CallStatus)

// The client of the vendor's application server against the loopback fake server.
class AppServerTest : public QObject
{
    Q_OBJECT

private:
    // The statements Start puts on the fake server's allow list; any other statement text is
    // refused.
    static const inline QString InsertQuestion = QStringLiteral("insert into wt(title,wt,zh) values(?,?,?)");
    static const inline QString QuestionsOf = QStringLiteral("select id, title, wt, jd, zh from wt where zh = ?");
    static const inline QString MaxQuestion = QStringLiteral("select max(id) from wt");
    static const inline QString MaxAnnouncement = QStringLiteral("select max(id) from sys_gg where flag=0");

    // Returns false if the server fails to start or the vendor tables cannot be created, so
    // QVERIFY(Start(...)) stops the test early.
    static bool Start(FakeAppServer &server)
    {
        if (!server.start() || !server.createVendorTables())
            return false;
        server.allowStatements({InsertQuestion, QuestionsOf, MaxQuestion, MaxAnnouncement});
        return true;
    }

private Q_SLOTS:
    void openDataBindsParametersAndKeepsTextVerbatim()
    {
        FakeAppServer server;
        QVERIFY(Start(server));
        AppServerClient client(server.settings());

        // Quotes, double quotes, Chinese text, CRLF and SQL-like text all have to survive the
        // round trip unchanged.
        const QString title = QStringLiteral("O'Brien 的\"问题\"");
        const QString question = QStringLiteral("水费为什么这么高？\r\n第二行 ' or 1=1 --");
        const QString account = QStringLiteral("张三's 帐号");
        // CallWithLocalLoop blocks until the answer arrives and returns it as a CallResult.
        const CallResult insert = CallWithLocalLoop(client, FOnExecData(InsertQuestion, {title, question, account}));
        QVERIFY2(insert.ok(), qPrintable(insert.error));
        QCOMPARE(insert.rowsAffected, 1);

        // the statement goes out with its placeholders; the values travel beside it
        const QJsonObject sent = server.requests().last();
        // The last recorded request shows the call name, the target server name, the statement
        // with its placeholders, and the raw parameter values.
        QCOMPARE(sent.value(QStringLiteral("call")).toString(), QStringLiteral("FOnExecData"));
        QCOMPARE(sent.value(QStringLiteral("server")).toString(), QStringLiteral("AppServer"));
        QCOMPARE(sent.value(QStringLiteral("sql")).toString(), InsertQuestion);
        QCOMPARE(sent.value(QStringLiteral("params")).toArray().at(0).toString(), title);

        const CallResult open = CallWithLocalLoop(client, FOnOpenData(QuestionsOf, {account}));
        QVERIFY2(open.ok(), qPrintable(open.error));
        // Column names come back in the order the select lists them.
        QCOMPARE(open.table.columns, QStringList({"id", "title", "wt", "jd", "zh"}));
        QCOMPARE(open.table.rows.size(), 1);
        // Column lookup ignores case, so "ID" finds id, and the integer comes back as a qlonglong.
        QCOMPARE(open.table.value(0, QStringLiteral("ID")), QVariant(qlonglong(1)));
        QCOMPARE(open.table.value(0, QStringLiteral("title")).toString(), title);
        QCOMPARE(open.table.value(0, QStringLiteral("wt")).toString(), question);
        QCOMPARE(open.table.value(0, QStringLiteral("zh")).toString(), account);
        QVERIFY(open.table.value(0, QStringLiteral("jd")).isNull()); // NULL stays NULL

        // The text that looks like SQL is bound as a value and matches no account; the call still
        // succeeds and reports all five columns with zero rows.
        const CallResult none = CallWithLocalLoop(client, FOnOpenData(QuestionsOf, {QStringLiteral("' or '1'='1")}));
        QVERIFY(none.ok());
        QCOMPARE(none.table.rows.size(), 0);
        QCOMPARE(none.table.columns.size(), 5);
    }

    void getMaxOfAnEmptyTableIsZero()
    {
        FakeAppServer server;
        QVERIFY(Start(server));
        AppServerClient client(server.settings());

        // The max of an empty table is reported as 0 with an OK status, not as an error.
        CallResult max = CallWithLocalLoop(client, FOnGetMax(MaxQuestion));
        QVERIFY2(max.ok(), qPrintable(max.error));
        QCOMPARE(max.max, 0);

        // Only id 3 has flag 0, so the announcement max is 3 although id 9 exists.
        QVERIFY(server.exec(QStringLiteral("insert into sys_gg(id, gg, ggdate, flag) values (3, 'a', '2024-01-02', 0), "
                                           "(9, 'b', '2024-02-03', 1)")));
        max = CallWithLocalLoop(client, FOnGetMax(MaxAnnouncement));
        QVERIFY2(max.ok(), qPrintable(max.error));
        QCOMPARE(max.max, 3);
    }

    void execReportsRowsAffected()
    {
        FakeAppServer server;
        QVERIFY(Start(server));
        const QString answer = QStringLiteral("update wt set jd = ?, isjd = 1 where zh = ?");
        // The update this test sends has to be on the allow list as well.
        server.allowStatements({answer});
        QVERIFY(server.exec(QStringLiteral("insert into wt(title, zh) values ('a', 'x'), ('b', 'x'), ('c', 'y')")));
        AppServerClient client(server.settings());

        // Two rows have zh 'x', so two rows are affected, and a direct count on the server
        // confirms it.
        const CallResult result = CallWithLocalLoop(client, FOnExecData(answer, {QStringLiteral("已解答"), "x"}));
        QVERIFY2(result.ok(), qPrintable(result.error));
        QCOMPARE(result.rowsAffected, 2);
        QCOMPARE(server.scalar(QStringLiteral("select count(*) from wt where isjd = 1")).toInt(), 2);
    }

    void blacklistQuestion()
    {
        FakeAppServer server;
        // The blacklist query needs neither the vendor tables nor the allow list, so only start is
        // called.
        QVERIFY(server.start());
        server.setBlacklist({QStringLiteral("11010519491231002X")});
        AppServerClient client(server.settings());

        const CallResult listed = CallWithLocalLoop(client, FIsHmd(QStringLiteral("11010519491231002X")));
        QVERIFY2(listed.ok(), qPrintable(listed.error));
        // The server answers with the text "1" for a listed number, and isListed reads that.
        QCOMPARE(listed.answer, QStringLiteral("1"));
        QVERIFY(listed.isListed());

        const CallResult notListed = CallWithLocalLoop(client, FIsHmd(QStringLiteral("110105194912310021")));
        QVERIFY2(notListed.ok(), qPrintable(notListed.error));
        QVERIFY(!notListed.isListed());
        // The number is sent under the "idNumber" field.
        QCOMPARE(server.requests().last().value(QStringLiteral("idNumber")).toString(),
            QStringLiteral("110105194912310021"));
    }

    void statementsOffTheAllowListAreRefused()
    {
        FakeAppServer server;
        QVERIFY(Start(server));
        AppServerClient client(server.settings());

        // A statement off the list is refused by the server, and its error text reaches the
        // client.
        const CallResult drop = CallWithLocalLoop(client, FOnExecData(QStringLiteral("delete from wt")));
        QCOMPARE(drop.status, CallStatus::Refused);
        QVERIFY2(drop.error.contains(QStringLiteral("statement not allowed")), qPrintable(drop.error));

        // a server name the server does not serve
        ServerSettings other = server.settings();
        // setSettings switches an existing client to a server name the fake does not serve; the
        // refusal names that server.
        other.serverName = QStringLiteral("Other");
        client.setSettings(other);
        const CallResult wrongServer = CallWithLocalLoop(client, FOnGetMax(MaxQuestion));
        QCOMPARE(wrongServer.status, CallStatus::Refused);
        QVERIFY2(wrongServer.error.contains(QStringLiteral("Other")), qPrintable(wrongServer.error));
    }

    void serverDownThenBack()
    {
        FakeAppServer server;
        QVERIFY(Start(server));
        ServerSettings settings = server.settings();
        // Short timeouts keep the down case quick to detect.
        settings.connectTimeoutMs = 2000;
        settings.callTimeoutMs = 3000;
        AppServerClient client(settings);
        QVERIFY(CallWithLocalLoop(client, FOnGetMax(MaxQuestion)).ok());

        server.stop();
        QElapsedTimer clock;
        clock.start();
        // With the port closed, the connection is refused outright, so the call fails before the
        // connect timeout runs out.
        const CallResult down = CallWithLocalLoop(client, FOnGetMax(MaxQuestion));
        QCOMPARE(down.status, CallStatus::ConnectFailed);
        QVERIFY(clock.elapsed() < settings.connectTimeoutMs);
        QVERIFY2(down.error.contains(QStringLiteral("连接不上应用服务器")), qPrintable(down.error));

        // The same client works again once the server is back.
        QVERIFY(server.start());
        const CallResult back = CallWithLocalLoop(client, FOnGetMax(MaxQuestion));
        QVERIFY2(back.ok(), qPrintable(back.error));
    }

    void slowServerTimesOut()
    {
        FakeAppServer server;
        QVERIFY(Start(server));
        // The server answers after 3 s while the call timeout is 300 ms, so the call gives up with
        // CallTimeout well under 2 s.
        server.setAnswerDelay(3000);
        ServerSettings settings = server.settings();
        settings.callTimeoutMs = 300;
        AppServerClient client(settings);

        QElapsedTimer clock;
        clock.start();
        const CallResult slow = CallWithLocalLoop(client, FOnGetMax(MaxQuestion));
        QCOMPARE(slow.status, CallStatus::CallTimeout);
        QVERIFY(clock.elapsed() < 2000);
        QVERIFY2(slow.error.contains(QStringLiteral("没有应答")), qPrintable(slow.error));

        // With the delay removed, the same client succeeds again after the timeout.
        server.setAnswerDelay(0);
        QVERIFY(CallWithLocalLoop(client, FOnGetMax(MaxQuestion)).ok());
    }

    void notConfiguredMakesNoCall()
    {
        FakeAppServer server;
        QVERIFY(Start(server));
        ServerSettings settings = server.settings();
        // An address of only blanks counts as not configured.
        settings.address = QStringLiteral("  ");
        AppServerClient client(settings);
        QVERIFY(!client.isConfigured());

        bool called = false;
        CallResult result;
        // Even when no call can be made, the callback comes later through the event loop, never
        // inside isHmd itself. No call stays pending and nothing reaches the server.
        client.isHmd(QStringLiteral("110105194912310021"), this, [&](const CallResult &r) {
            called = true;
            result = r;
        });
        QVERIFY(!called); // never inside the call itself
        QTRY_VERIFY(called);
        QCOMPARE(result.status, CallStatus::NotConfigured);
        QVERIFY(!result.error.isEmpty());
        QCOMPARE(client.pendingCalls(), 0);
        QVERIFY(server.requests().isEmpty());
    }

    void httpsWithoutHandshakeHitsTheConnectTimeout()
    {
        FakeAppServer server; // speaks plain HTTP only: the TLS handshake never completes
        QVERIFY(Start(server));
        ServerSettings settings = server.settings();
        // An https address against a server that only speaks plain HTTP makes the 500 ms connect
        // timeout end the call, well before the call timeout.
        settings.address = QStringLiteral("https://127.0.0.1");
        settings.connectTimeoutMs = 500;
        AppServerClient client(settings);

        QElapsedTimer clock;
        clock.start();
        const CallResult result = CallWithLocalLoop(client, FOnGetMax(MaxQuestion));
        QCOMPARE(result.status, CallStatus::ConnectTimeout);
        QVERIFY(clock.elapsed() < settings.callTimeoutMs);
        QVERIFY(server.requests().isEmpty()); // nothing went out in plain text
    }

    void asyncCallsSkipADestroyedContext()
    {
        FakeAppServer server;
        QVERIFY(Start(server));
        // The 100 ms delay keeps both calls pending long enough for the first context to be
        // destroyed.
        server.setAnswerDelay(100);
        AppServerClient client(server.settings());

        int delivered = 0;
        auto context = std::make_unique<QObject>();
        client.getMax(MaxQuestion, {}, context.get(), [&](const CallResult &) { ++delivered; });
        CallResult kept;
        client.getMax(MaxQuestion, {}, this, [&](const CallResult &r) {
            ++delivered;
            kept = r;
        });
        QCOMPARE(client.pendingCalls(), 2);
        // After its context is destroyed, the first call's callback is dropped, yet that call
        // still leaves the pending count, which drops to 0 with only the second callback run.
        context.reset();
        QTRY_COMPARE(client.pendingCalls(), 0);
        QCOMPARE(delivered, 1);
        QVERIFY2(kept.ok(), qPrintable(kept.error));
    }

    void endpointFromSettings_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("port");
        QTest::addColumn<bool>("httpsSwitch");
        QTest::addColumn<QString>("url"); // empty: unusable

        // FromTexts takes the address text, the port text and the server name; the URL gets the
        // /appserver path and http unless https is asked for.
        QTest::newRow("plain host") << "192.168.1.5"
                                    << "9996" << false << "http://192.168.1.5:9996/appserver";
        // An https prefix in the address selects https even with the switch off, and a trailing
        // slash is dropped.
        QTest::newRow("https address") << "https://vendor.example.com/"
                                       << "443" << false << "https://vendor.example.com:443/appserver";
        QTest::newRow("https switch") << "vendor.example.com"
                                      << "8443" << true << "https://vendor.example.com:8443/appserver";
        // The scheme prefix is matched in any case, and the host comes out in lower case.
        QTest::newRow("http prefix, any case") << "HTTP://Vendor.Example.com"
                                               << "80" << false << "http://vendor.example.com:80/appserver";
        // An IPv6 host is put in brackets, and blanks around the port are trimmed.
        QTest::newRow("IPv6") << "::1"
                              << " 9996 " << false << "http://[::1]:9996/appserver";
        // Each of the following rows gives an empty URL and an error: a bad port, a path or port
        // inside the address, or a blank in the host.
        QTest::newRow("port not a number") << "127.0.0.1"
                                           << "99x6" << false << "";
        QTest::newRow("port out of range") << "127.0.0.1"
                                           << "70000" << false << "";
        QTest::newRow("path in address") << "vendor.example.com/api"
                                         << "80" << false << "";
        QTest::newRow("port in address") << "vendor.example.com:81"
                                         << "80" << false << "";
        QTest::newRow("blank in host") << "vendor example"
                                       << "80" << false << "";
    }

    void endpointFromSettings()
    {
        QFETCH(QString, address);
        QFETCH(QString, port);
        QFETCH(bool, httpsSwitch);
        QFETCH(QString, url);
        ServerSettings settings = ServerSettings::FromTexts(address, port, QStringLiteral("AppServer"));
        settings.https = httpsSwitch;
        QString error;
        const QUrl endpoint = EndpointUrl(settings, &error);
        QCOMPARE(endpoint.toString(), url);
        // An error is reported exactly when no URL comes back.
        QCOMPARE(error.isEmpty(), !url.isEmpty());
    }

    void unusableSettingsMakeNoCall()
    {
        FakeAppServer server;
        QVERIFY(Start(server));
        // The non-numeric port is rejected before any request, and the error text names the port.
        AppServerClient client(ServerSettings::FromTexts(QStringLiteral("127.0.0.1"), QStringLiteral("abc"), {}));
        const CallResult result = CallWithLocalLoop(client, FOnGetMax(MaxQuestion));
        QCOMPARE(result.status, CallStatus::InvalidSettings);
        QVERIFY2(result.error.contains(QStringLiteral("端口")), qPrintable(result.error));
    }

    void endlessAnswerIsCutOffAtTheLimit_data()
    {
        QTest::addColumn<QString>("framing");
        QTest::newRow("streamed until the connection closes") << QStringLiteral("close");
        QTest::newRow("announcing a huge length") << QStringLiteral("length");
        QTest::newRow("chunked, from a peer that never waits") << QStringLiteral("chunked");
        QTest::newRow("chunked, on a connection kept open from an earlier call") << QStringLiteral("kept open");
        QTest::newRow("one chunk stating 2^60 bytes") << QStringLiteral("one chunk");
    }

    void endlessAnswerIsCutOffAtTheLimit()
    {
        QFETCH(QString, framing);
        constexpr qint64 MB = 1024 * 1024;
        // A valid start of a table answer, after which rows keep coming without end.
        const QByteArray opening = R"({"ok":true,"columns":["a"],"rows":[)";
        HostileHttpPeer peer;
        // The hostile peer streams up to 300 MB, announcing that length up front only for the
        // "length" framing and otherwise sending until the connection closes.
        peer.streamEndlessly(opening, framing == QStringLiteral("length"), 300 * MB);
        const bool keptOpen = framing == QStringLiteral("kept open");
        const bool oneChunk = framing == QStringLiteral("one chunk");
        // All three chunked framings are served by the flooding peer rather than the hostile one.
        const bool chunked = framing == QStringLiteral("chunked") || keptOpen || oneChunk;
        // For the kept-open case the flooding peer first gives one small max answer, so the next
        // call reuses that connection.
        FloodingHttpPeer flood(opening, 300 * MB, keptOpen ? QByteArray(R"({"ok":true,"value":7})") : QByteArray());
        if (oneChunk)
            flood.sendOneEndlessChunk();
        const quint16 port = chunked ? flood.port() : peer.port();
        ServerSettings settings
            = ServerSettings::FromTexts(QStringLiteral("127.0.0.1"), QString::number(port), QStringLiteral("AppServer"));
        // A 60 s call timeout makes sure it is the size limit, not the timeout, that ends the
        // call.
        settings.callTimeoutMs = 60000;
        AppServerClient client(settings);
        if (keptOpen)
            QCOMPARE(CallWithLocalLoop(client, FOnGetMax(MaxQuestion)).status, CallStatus::Ok);

        MemoryWatch memory;
        QElapsedTimer took;
        took.start();
        const CallResult result = CallWithLocalLoop(client, FOnOpenData(QStringLiteral("select * from wt")));
        // The answer is cut off as BadAnswer at the 8 MB cap, within 10 s, with memory rising less
        // than 48 MB.
        QCOMPARE(result.status, CallStatus::BadAnswer);
        QVERIFY2(result.error.contains(QStringLiteral("应答超过 8 MB")), qPrintable(result.error));
        QVERIFY2(took.elapsed() < 10000, qPrintable(QString::number(took.elapsed())));
        QVERIFY2(memory.peakRise() < 48 * MB, qPrintable(QString::number(memory.peakRise() / MB)));
        QVERIFY2(memory.peak() < 160 * MB, qPrintable(QString::number(memory.peak() / MB)));
        if (chunked) {
            // The peer notices that the client hung up, having sent far less than it offered.
            QTRY_VERIFY(flood.streamEnded());
            QVERIFY2(flood.bytesStreamed() < 64 * MB, qPrintable(QString::number(flood.bytesStreamed() / MB)));
        } else {
            QTRY_VERIFY(peer.streamEnded()); // the client hung up long before the peer ran dry
            QVERIFY2(peer.bytesStreamed() < 48 * MB, qPrintable(QString::number(peer.bytesStreamed() / MB)));
        }
    }

    void redirectsAreNotFollowed()
    {
        FakeAppServer elsewhere;
        QVERIFY(Start(elsewhere));
        HostileHttpPeer peer;
        // The peer answers with a 307 that points at a working fake server. The client does not
        // follow it: the error carries the HTTP status, the peer saw one request, and the other
        // server saw none.
        peer.redirectTo(307, QStringLiteral("http://127.0.0.1:%1/appserver").arg(elsewhere.port()));
        AppServerClient client(ServerSettings::FromTexts(
            QStringLiteral("127.0.0.1"), QString::number(peer.port()), QStringLiteral("AppServer")));

        const CallResult result = CallWithLocalLoop(client, FOnGetMax(MaxQuestion));
        QCOMPARE(result.status, CallStatus::BadAnswer);
        QVERIFY2(result.error.contains(QStringLiteral("HTTP 307")), qPrintable(result.error));
        QCOMPARE(peer.paths.size(), 1);
        QVERIFY(elsewhere.requests().isEmpty());
    }

    void answersAreChecked_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<CallStatus>("status");
        QTest::addColumn<qint64>("max");

        // The call kind travels through the data table as an int and is cast back to CallKind in
        // the test.
        const int max = int(CallKind::GetMax);
        const int open = int(CallKind::OpenData);
        // A null or empty max becomes 0; a number in text is trimmed and parsed; a fraction, a
        // non-numeric text or a missing value is BadAnswer. ok false gives Refused, and a row
        // shorter than the columns is BadAnswer.
        QTest::newRow("max null") << max << QByteArray(R"({"ok":true,"value":null})") << CallStatus::Ok << qint64(0);
        QTest::newRow("max empty text") << max << QByteArray(R"({"ok":true,"value":""})") << CallStatus::Ok
                                        << qint64(0);
        QTest::newRow("max as text") << max << QByteArray(R"({"ok":true,"value":" 42 "})") << CallStatus::Ok
                                     << qint64(42);
        QTest::newRow("max number") << max << QByteArray(R"({"ok":true,"value":7})") << CallStatus::Ok << qint64(7);
        QTest::newRow("max fraction") << max << QByteArray(R"({"ok":true,"value":7.5})") << CallStatus::BadAnswer
                                      << qint64(0);
        QTest::newRow("max not a number")
            << max << QByteArray(R"({"ok":true,"value":"abc"})") << CallStatus::BadAnswer << qint64(0);
        QTest::newRow("max missing") << max << QByteArray(R"({"ok":true})") << CallStatus::BadAnswer << qint64(0);
        QTest::newRow("refused") << max << QByteArray(R"({"ok":false,"error":"syntax"})") << CallStatus::Refused
                                 << qint64(0);
        QTest::newRow("not json") << max << QByteArray("<html>") << CallStatus::BadAnswer << qint64(0);
        QTest::newRow("short row") << open << QByteArray(R"({"ok":true,"columns":["a","b"],"rows":[[1]]})")
                                   << CallStatus::BadAnswer << qint64(0);
        QTest::newRow("table") << open << QByteArray(R"({"ok":true,"columns":["a"],"rows":[[1],[null]]})")
                               << CallStatus::Ok << qint64(0);
    }

    void answersAreChecked()
    {
        QFETCH(int, kind);
        QFETCH(QByteArray, body);
        QFETCH(CallStatus, status);
        QFETCH(qint64, max);
        // Decodes the body directly, with no network involved.
        const CallResult result = DecodeAnswer(CallKind(kind), body);
        QCOMPARE(result.status, status);
        QCOMPARE(result.max, max);
        // The error text is empty exactly when the status is Ok.
        QCOMPARE(result.error.isEmpty(), status == CallStatus::Ok);
    }

    // Answers of every shape, as large as the memory budget lets them be, take no more than the budget to read;
    // one value more and they are refused before anything is built.
    void readingStaysWithinTheMemoryBudget_data()
    {
        QTest::addColumn<QByteArray>("head");
        QTest::addColumn<QByteArray>("item"); // repeated, separated by commas
        QTest::addColumn<QByteArray>("tail");
        const QByteArray rows = R"({"ok":true,"columns":["a"],"rows":[)";
        QByteArray wideHead = R"({"ok":true,"columns":["c0")";
        QByteArray wideRow = "[0";
        // Builds a header with 64 columns c0 to c63 and a matching row that opens with the numbers
        // 0 to 63.
        for (int i = 1; i < 64; ++i) {
            wideHead += ",\"c" + QByteArray::number(i) + '"';
            wideRow += "," + QByteArray::number(i);
        }
        QTest::newRow("rows of one number") << rows << QByteArray("[1]") << QByteArray("]}");
        QTest::newRow("rows of one null") << rows << QByteArray("[null]") << QByteArray("]}");
        QTest::newRow("rows of one short text") << rows << QByteArray(R"(["a"])") << QByteArray("]}");
        QTest::newRow("rows of one Chinese text") << rows << QByteArray(R"(["物业"])") << QByteArray("]}");
        QTest::newRow("rows of 64 numbers") << wideHead + R"(],"rows":[)" << wideRow + "]" << QByteArray("]}");
        // Objects in an extra array beside the table count toward the budget too.
        QTest::newRow("objects beside the table")
            << QByteArray(R"({"ok":true,"columns":[],"rows":[],"x":[)") << QByteArray(R"({"k":1})") << QByteArray("]}");
        // One long text in a single cell: the item "x" is repeated with no separator.
        QTest::newRow("a text") << QByteArray(R"({"ok":true,"columns":["a"],"rows":[[")") << QByteArray("x")
                                << QByteArray(R"("]]})");
    }
    void readingStaysWithinTheMemoryBudget()
    {
        QFETCH(QByteArray, head);
        QFETCH(QByteArray, item);
        QFETCH(QByteArray, tail);
        // Only the text case has a tail that starts with a quote.
        const bool text = tail.startsWith('"');
        const QByteArray separator = text ? QByteArray() : QByteArray(",");
        // The weight of one item is taken from 1000 copies so that fixed overhead averages out;
        // the text case wraps them in quotes so they weigh as a single string.
        const QByteArray thousand = QByteArray(separator + item).repeated(1000);
        const qint64 each = AnswerWeight(text ? '"' + thousand + '"' : thousand) / 1000;
        // The item count is limited both by the memory budget left after head and tail and by the
        // 8 MB byte cap less 100 bytes. For "[1]" plus a comma that cap allows 8388508 / 4 =
        // 2097127 items.
        const qint64 fit = qMin((AnswerMemoryBudget - AnswerWeight(head + tail)) / each,
            (8 * 1024 * 1024 - 100) / qint64(separator.size() + item.size()));
        // The first item goes in without a separator, so the body holds exactly fit items.
        QByteArray body = head + item + QByteArray(separator + item).repeated(fit - 1) + tail;
        QVERIFY(AnswerWeight(body) <= AnswerMemoryBudget);
        {
            // Measures the peak memory rise during the decode only; a body within the budget must
            // decode within it.
            MemoryWatch::Span span;
            const CallResult read = DecodeAnswer(CallKind::OpenData, body);
            QVERIFY2(read.ok(), qPrintable(read.error));
            QVERIFY2(span.peakRise() < AnswerMemoryBudget, qPrintable(QString::number(span.peakRise())));
        }
        if (text)
            return; // a text within the byte cap never passes the budget
        // Two more items push the weight past the budget. The decoder must then refuse with its
        // fixed message while using under 4 MB, which shows it stops before building the table.
        body.insert(body.size() - tail.size(), QByteArray(separator + item).repeated(2));
        QVERIFY(AnswerWeight(body) > AnswerMemoryBudget);
        MemoryWatch::Span span;
        const CallResult refused = DecodeAnswer(CallKind::OpenData, body);
        QCOMPARE(refused.status, CallStatus::BadAnswer);
        QCOMPARE(refused.error, QStringLiteral("应用服务器的应答数据过多，读入需要超过 48 MB 内存，已放弃读取"));
        QVERIFY2(span.peakRise() < 4 * 1024 * 1024, qPrintable(QString::number(span.peakRise())));
    }
};

QTEST_GUILESS_MAIN(AppServerTest)
#include "test_appserver.moc"
