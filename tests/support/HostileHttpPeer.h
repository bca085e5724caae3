#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QTcpServer>

class QTcpSocket;

// An HTTP peer on the loopback interface that answers every request the same scripted way: a fixed answer (a
// redirect is one), or a body that never ends. It records what reached it and how much it streamed.
class HostileHttpPeer : public QObject
{
    Q_OBJECT

public:
    HostileHttpPeer();

    quint16 port() const { return m_server.serverPort(); }
    QString address() const { return QStringLiteral("http://127.0.0.1:%1").arg(port()); }

    // Answers with this status, extra header lines ("Location: ...") and body.
    void answer(int status, const QByteArray &headers, const QByteArray &body);
    void redirectTo(int status, const QString &location);
    // Sends these bytes as soon as a client connects, before its request, and hangs up: a client that expects a
    // TLS handshake gets plain text.
    void greetAndHangUp(const QByteArray &bytes) { m_greeting = bytes; }
    // Streams `opening`, then filler bytes without end, until the client goes away or `stopAfter` bytes went out.
    // With `announceLength` the headers promise that many bytes; without it the body runs until the connection
    // closes.
    void streamEndlessly(const QByteArray &opening, bool announceLength, qint64 stopAfter);
    // Answers with these bytes exactly (no head of the peer's own), then `filler` over and over until the client
    // goes away or `stopAfter` bytes went out; without a filler it hangs up after them.
    void streamRaw(const QByteArray &opening, const QByteArray &filler, qint64 stopAfter);

    QList<QByteArray> paths; // of every request, in order
    QList<QByteArray> bodies;
    qint64 bytesStreamed() const { return m_streamed; }
    bool streamEnded() const { return m_streamEnded; } // the client went away, or the stop was reached

private:
    void read(QTcpSocket *socket);
    void feed(QTcpSocket *socket);

    QTcpServer m_server;
    QHash<QTcpSocket *, QByteArray> m_buffers;
    bool m_endless = false;
    QByteArray m_greeting;
    int m_status = 200;
    QByteArray m_headers;
    QByteArray m_body;
    bool m_announceLength = false;
    bool m_raw = false;
    QByteArray m_filler;
    qint64 m_stopAfter = 0;
    qint64 m_streamed = 0;
    bool m_streamEnded = false;
};
