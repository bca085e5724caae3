/*
 * Runs the SMS gateway client against scripted HTTP peers that misbehave and checks what reaches
 * the operator. One test sends a notice through the real billing window to a redirecting gateway:
 * the form carrying the password reaches only that gateway, and no dx row or charge is recorded.
 * Another floods the client with endless replies in four framings and bounds the time, memory and
 * bytes it takes in. The third checks the Chinese text for each failure. init builds a fresh
 * fixture with non-blocking form display, and cleanup undoes it, so every case starts from reset
 * app state.
 */
#include "ClientFixture.h"
#include "Compressed.h"
#include "FloodingHttpPeer.h"
#include "HostileHttpPeer.h"
#include "MemoryWatch.h"
#include "SqlTestHelpers.h"

#include "client/billing/BillingWindows.h"
#include "client/billing/UntCosms.h"
#include "client/billing/uDx.h"
#include "client/billing/uDxData.h"
#include "client/core/AppState.h"
#include "client/core/DataModule.h"
#include "client/core/FunctionWindows.h"
#include "client/core/uMain.h"
#include "lib/FormBase.h"
#include "platform/ini/IniFile.h"

#include <QAction>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QtTest>

#include <memory>

// The SMS gateway client against gateways that misbehave: one that sends the form elsewhere, one that never stops
// answering.
class TestSmsGateway : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<ClientFixture> m_fx;

private Q_SLOTS:
    void init()
    {
        m_fx = std::make_unique<ClientFixture>(ClientFixture::Options().inOfficeFolder(QStringLiteral("office")));
        appState().OperatorName = QStringLiteral("system");
        // Non-blocking display lets triggering act_dx return with the form open and reachable
        // through LastShownForm; cleanup turns blocking back on.
        SetShowFormBlocking(false);
    }
    void cleanup()
    {
        // The form left open by the test is deleted first, while the fixture and function windows
        // it was opened with still exist.
        if (QWidget *w = LastShownForm())
            delete w;
        SetShowFormBlocking(true);
        SetShowFormMainWindow(nullptr);
        ClearFunctionWindows();
        m_fx.reset();
        resetAppState();
    }

    // The form carries the password: a gateway that points elsewhere gets nothing re-sent, and the operator learns
    // why the notice failed.
    void aRedirectIsNotFollowed_data()
    {
        QTest::addColumn<int>("status");
        // Every redirect status is tried, including 307 and 308, which would repeat the same
        // method and body.
        for (const int status : {301, 302, 303, 307, 308})
            QTest::newRow(qPrintable(QString::number(status))) << status;
    }

    void aRedirectIsNotFollowed()
    {
        QFETCH(int, status);
        HostileHttpPeer elsewhere;
        // The peer elsewhere answers as if it accepted, so any request that reached it would show
        // in its paths.
        elsewhere.answer(200, {}, "100 ok");
        HostileHttpPeer gateway;
        const QString target = elsewhere.address() + QStringLiteral("/sms/putMt/");
        gateway.redirectTo(status, target);
        // The window finds the gateway through the Dx ini file, so the redirecting peer's address
        // is written there before the window opens.
        platform::ini::writeString(
            notices::DxIniPath(), QStringLiteral("TfrmDx"), notices::kGatewayKey, gateway.address());
        // A single cb row gives the window one room, A#101, to send to; its otherfy_dq must still
        // be null afterwards.
        QVERIFY(testsql::exec(
            QStringLiteral("insert into cb (id, fw_id, fw_code, glc, lxr, lxdh, thismonth, istrue, isover, ysje) "
                           "values (1, 9010, 'A#101', '一处', '张三', '13800000000', 202603, 1, 0, 350)")));

        TfrmMain main;
        m_fx->dm().SetMainWindow(&main);
        SetShowFormMainWindow(&main);
        RegisterBillingWindows();
        // Action states are refreshed after the billing windows are registered, so act_dx can be
        // triggered.
        main.RefreshActionStates();
        main.FindAction(QStringLiteral("act_dx"))->trigger();
        auto *w = qobject_cast<TfrmDx *>(LastShownForm().data());
        QVERIFY(w);
        QTest::mouseClick(w->findChild<QPushButton *>(QStringLiteral("btnSelectAll")), Qt::LeftButton);
        QTest::keyClicks(w->findChild<QLineEdit *>(QStringLiteral("edtCheck")), QStringLiteral("corp1"));
        QTest::keyClicks(w->findChild<QLineEdit *>(QStringLiteral("Edit1")), QStringLiteral("acct"));
        QTest::keyClicks(w->findChild<QLineEdit *>(QStringLiteral("Edit2")), QStringLiteral("secret"));
        QTest::mouseClick(w->findChild<QPushButton *>(QStringLiteral("btnSend")), Qt::LeftButton);
        // Sending is asynchronous; the window's sending flag is polled for up to 5 seconds.
        QTRY_VERIFY_WITH_TIMEOUT(!w->sending(), 5000);

        // Exactly one request body arrives at the gateway, and none at the redirect target.
        QCOMPARE(gateway.bodies.size(), 1);
        QVERIFY(elsewhere.paths.isEmpty());
        QCOMPARE(w->findChild<QPlainTextEdit *>(QStringLiteral("Memo1"))->toPlainText(),
            QStringLiteral("房号：A#101发送失败！短信网关要求转到另一地址（%1），为保护帐号和密码没有跟随，短信未发送")
                .arg(target));
        // The batch still reports completion even though its only notice failed.
        QCOMPARE(m_fx->env().messages().texts(), QStringList {QStringLiteral("短信群发发送完毕！")});
        QCOMPARE(testsql::scalar(QStringLiteral("select count(*) from dx")).toInt(), 0);
        QVERIFY(testsql::scalar(QStringLiteral("select otherfy_dq from cb where id=1")).isNull());
        // main is a local, so the data module is detached from it before it is destroyed.
        m_fx->dm().SetMainWindow(nullptr);
    }

    void anEndlessReplyIsCutOff_data()
    {
        QTest::addColumn<QString>("framing");
        QTest::newRow("streamed until the connection closes") << QStringLiteral("close");
        QTest::newRow("announcing a huge length") << QStringLiteral("length");
        QTest::newRow("chunked, from a peer that never waits") << QStringLiteral("chunked");
        QTest::newRow("one chunk stating 2^60 bytes") << QStringLiteral("one chunk");
    }

    void anEndlessReplyIsCutOff()
    {
        QFETCH(QString, framing);
        constexpr qint64 MB = 1024 * 1024;
        // "one chunk" is also a chunked framing, so it shares the flooding peer with "chunked".
        const bool oneChunk = framing == QStringLiteral("one chunk");
        const bool chunked = framing == QStringLiteral("chunked") || oneChunk;
        HostileHttpPeer gateway;
        // Both peers offer 300 MB, far past the 8 MB the client accepts.
        gateway.streamEndlessly("100", framing == QStringLiteral("length"), 300 * MB);
        FloodingHttpPeer flood("100", 300 * MB);
        if (oneChunk)
            flood.sendOneEndlessChunk();
        sms::Gateway client(chunked ? flood.address() : gateway.address());
        // A 60-second timeout is well above the 10-second bound checked below, so the reply must
        // be stopped by its size and not by the timeout.
        client.setTimeout(60000);
        MemoryWatch memory;
        QElapsedTimer took;
        took.start();
        bool done = false;
        sms::MtResult result;
        client.SendMt({}, [&](const sms::MtResult &r) {
            result = r;
            done = true;
        });
        QTRY_VERIFY_WITH_TIMEOUT(done, 30000);
        QVERIFY(!result.Accepted);
        QCOMPARE(result.Reply, QStringLiteral("短信网关的应答超过 8 MB，已中止接收"));
        QVERIFY2(took.elapsed() < 10000, qPrintable(QString::number(took.elapsed())));
        // A peak rise under 48 MB shows the client did not buffer the 300 MB reply.
        QVERIFY2(memory.peakRise() < 48 * MB, qPrintable(QString::number(memory.peakRise() / MB)));
        QVERIFY2(memory.peak() < 160 * MB, qPrintable(QString::number(memory.peak() / MB)));
        // The serving peer must see its stream end after fewer than 64 or 48 MB, so the client
        // closes the connection instead of draining it.
        if (chunked) {
            QTRY_VERIFY(flood.streamEnded());
            QVERIFY2(flood.bytesStreamed() < 64 * MB, qPrintable(QString::number(flood.bytesStreamed() / MB)));
        } else {
            QTRY_VERIFY(gateway.streamEnded());
            QVERIFY2(gateway.bytesStreamed() < 48 * MB, qPrintable(QString::number(gateway.bytesStreamed() / MB)));
        }
    }

    // What goes wrong on the way reaches the operator's list in Chinese, never as the network layer's English.
    void failuresReadInChinese_data()
    {
        QTest::addColumn<QString>("peer");
        // Rows without %1 come out of arg unchanged.
        QTest::addColumn<QString>("reply"); // %1: the peer's address
        const QString tooLarge = QStringLiteral("短信网关的应答超过 8 MB，已中止接收");
        // 64 MB of zeros, packed small, would inflate past the 8 MB cap.
        QTest::newRow("gzip bomb") << "gzip" << tooLarge;
        QTest::newRow("deflate bomb") << "deflate" << tooLarge;
        // The peer speaks plain HTTP, while the client is sent to https, so the TLS handshake
        // fails.
        QTest::newRow("TLS handshake fails") << "tls" << QStringLiteral("连接不上短信网关：加密连接（TLS）握手失败");
        // The relative target /appserver is resolved against the peer's address before it is
        // reported.
        QTest::newRow("relative redirect") << "redirect"
                                           << QStringLiteral("短信网关要求转到另一地址（%1/appserver），"
                                                             "为保护帐号和密码没有跟随，短信未发送");
        QTest::newRow("server error") << "error" << QStringLiteral("短信网关应答错误：HTTP 500 Scripted");
        QTest::newRow("nobody listening") << "refused" << QStringLiteral("连接不上短信网关：对方拒绝了连接");
        // a gateway's own texts are cut short
        QTest::newRow("long reason phrase")
            << "long reason"
            << QStringLiteral("短信网关应答错误：HTTP 500 ") + QString(300, QLatin1Char('E')) + QStringLiteral("……");
        // Only the first 300 characters of a 60000-character target are shown, followed by "……";
        // the long reason phrase above is cut the same way.
        QTest::newRow("long redirect") << "long redirect"
                                       << QStringLiteral("短信网关要求转到另一地址（")
                + (QStringLiteral("http://x.invalid/") + QString(300, QLatin1Char('a'))).left(300)
                + QStringLiteral("……），为保护帐号和密码没有跟随，短信未发送");
    }

    void failuresReadInChinese()
    {
        QFETCH(QString, peer);
        QFETCH(QString, reply);
        constexpr qint64 MB = 1024 * 1024;
        auto gateway = std::make_unique<HostileHttpPeer>();
        // The address is taken before any reset, so "refused" points at a port where nothing
        // listens any more.
        QString address = gateway->address();
        if (peer == QStringLiteral("gzip"))
            gateway->answer(200, "Content-Encoding: gzip\r\n", packedZeros(64 * MB, Packing::Gzip));
        else if (peer == QStringLiteral("deflate"))
            gateway->answer(200, "Content-Encoding: deflate\r\n", packedZeros(64 * MB, Packing::Zlib));
        else if (peer == QStringLiteral("tls"))
            gateway->greetAndHangUp("HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\n\r\n");
        else if (peer == QStringLiteral("redirect"))
            gateway->redirectTo(302, QStringLiteral("/appserver"));
        else if (peer == QStringLiteral("error"))
            gateway->answer(500, {}, "Internal Server Error");
        else if (peer == QStringLiteral("long reason"))
            gateway->greetAndHangUp("HTTP/1.1 500 " + QByteArray(60000, 'E') + "\r\nContent-Length: 0\r\n\r\n");
        else if (peer == QStringLiteral("long redirect"))
            gateway->redirectTo(302, QStringLiteral("http://x.invalid/") + QString(60000, QLatin1Char('a')));
        else
            gateway.reset();
        if (peer == QStringLiteral("tls"))
            address.replace(QStringLiteral("http://"), QStringLiteral("https://"));

        sms::Gateway client(address);
        bool done = false;
        sms::MtResult result;
        client.SendMt({}, [&](const sms::MtResult &r) {
            result = r;
            done = true;
        });
        QTRY_VERIFY_WITH_TIMEOUT(done, 10000);
        QVERIFY(!result.Accepted);
        // %1 is filled with the address the client actually used, the https one for the TLS row.
        QCOMPARE(result.Reply, reply.arg(address));
    }
};

// QTEST_MAIN supplies the application object the client and widgets need.
QTEST_MAIN(TestSmsGateway)
#include "test_sms_gateway.moc"
