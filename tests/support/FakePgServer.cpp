/*
 * Acts out one PostgreSQL handshake on a thread of its own. The constructor starts the thread and
 * waits until run() publishes the listening port. run() accepts a single connection and can
 * upgrade it to TLS. It then reads the start-up message, asks for a password, and reads typed
 * messages until the client quits or stalls, or the scripted replies run out. finish() raises the
 * stop flag and joins the thread, so results read after it are complete.
 */
#include "FakePgServer.h"

#include "PgWire.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QSslCertificate>
#include <QSslKey>
#include <QSslSocket>
#include <QTcpServer>
#include <QtEndian>

namespace {

constexpr int kWaitMs = 5000;

// Hands the accepted socket over as it is, for a TLS socket to take.
class DescriptorServer : public QTcpServer
{
public:
    qintptr accepted = -1;

protected:
    // Keeps the raw descriptor rather than a QTcpSocket, so run() can hand it to a QSslSocket that
    // can start server-side encryption.
    void incomingConnection(qintptr descriptor) override { accepted = descriptor; }
};

} // namespace

FakePgServer::FakePgServer(Asks asks, const QString &certificateFile, const QString &keyFile)
    : m_asks(asks)
    , m_certificateFile(certificateFile)
    , m_keyFile(keyFile)
{
    start();
    // If listen() fails, run() returns and the thread stops running, so this loop ends with the
    // port still 0.
    while (m_port == 0 && isRunning())
        QThread::msleep(5);
}

FakePgServer::~FakePgServer()
{
    finish();
}

void FakePgServer::finish()
{
    m_stop = true;
    wait();
}

void FakePgServer::run()
{
    DescriptorServer server;
    if (!server.listen(QHostAddress::LocalHost, 0))
        return;
    m_port = server.serverPort();
    const QDeadlineTimer patience(20000);
    // Waits in 50 ms steps, so a stop from finish() is seen within one step; it gives up after 20
    // s.
    while (server.accepted < 0 && !m_stop && !patience.hasExpired())
        server.waitForNewConnection(50);
    if (server.accepted < 0)
        return;
    m_connected = true;
    QSslSocket socket;
    socket.setSocketDescriptor(server.accepted);
    // Reads until n bytes have arrived or a 5 s wait brings nothing. Every caller treats a short
    // result as the end of the exchange.
    auto readExactly = [&](qint64 n) {
        QByteArray bytes;
        while (bytes.size() < n && (socket.bytesAvailable() > 0 || socket.waitForReadyRead(kWaitMs)))
            bytes += socket.read(n - bytes.size());
        m_received += bytes;
        return bytes;
    };
    auto send = [&](const QByteArray &bytes) {
        socket.write(bytes);
        socket.waitForBytesWritten(kWaitMs);
    };

    // the client's first packet: a request for TLS (length 8, code 80877103), or its start-up message in clear
    QByteArray first = readExactly(8);
    if (first.size() < 8)
        return;
    if (pgwire::isTlsRequest(first)) {
        // 'S' tells the client that TLS follows; the start-up message is then read again from
        // inside the encrypted stream.
        send("S");
        QFile certificate(m_certificateFile);
        QFile key(m_keyFile);
        if (!certificate.open(QIODevice::ReadOnly) || !key.open(QIODevice::ReadOnly))
            return;
        socket.setLocalCertificate(QSslCertificate(certificate.readAll()));
        socket.setPrivateKey(QSslKey(key.readAll(), QSsl::Ec));
        socket.startServerEncryption();
        if (!socket.waitForEncrypted(kWaitMs))
            return;
        m_tls = true;
        first = readExactly(8);
        if (first.size() < 8)
            return;
    }
    const qint32 startupLength = qFromBigEndian<qint32>(first.constData());
    // The length counts its own 4 bytes and the 4 already read, so 41 leaves 33 bytes to read; the
    // bounds reject garbage.
    if (startupLength < 8 || startupLength > 10000 || readExactly(startupLength - 8).size() < startupLength - 8)
        return;

    send(m_asks == Asks::ClearPassword ? pgwire::askForClearPassword() : pgwire::askForScram(true));

    // the client's messages: a type byte, then the length (itself included)
    for (;;) {
        const QByteArray head = readExactly(5);
        if (head.size() < 5)
            return;
        // The length counts itself but not the type byte, so the body is length - 4 bytes.
        const qint32 length = qFromBigEndian<qint32>(head.constData() + 1);
        if (length < 4 || length > 100000)
            return;
        const QByteArray body = readExactly(length - 4);
        if (body.size() < length - 4 || head.at(0) == 'X')
            return;
        // A terminate message ('X') ends the exchange; any type other than 'p' is read and
        // skipped.
        if (head.at(0) != 'p')
            continue;
        ++m_passwordMessages;
        // For ScramPlus the first 'p' (SASL initial) gets a server-first reply, so the client
        // sends its final 'p', which ends the exchange. For ClearPassword the first 'p' ends it.
        if (m_asks == Asks::ScramPlus && m_passwordMessages == 1) {
            // go on as a server whose verifier has its own salt
            send(pgwire::scramServerFirst(body));
        } else {
            return;
        }
    }
}
