/*
 * Answers on the test thread's event loop with whatever script was last set. With a greeting, a
 * new connection gets it and is closed without being read. Otherwise read() buffers each socket
 * until its headers and Content-Length body have arrived, then records the path and body. It then
 * writes the fixed answer and closes, or starts a stream that feed() tops up each time bytes are
 * written. Stream counters are shared by all connections.
 */
#include "HostileHttpPeer.h"

#include <QTcpSocket>

namespace {

constexpr qint64 Chunk = 64 * 1024;
// Caps unsent bytes at four chunks (256 KiB), so the peer's own memory stays bounded while a
// client reads slowly.
constexpr qint64 MaxQueued = 4 * Chunk;

} // namespace

HostileHttpPeer::HostileHttpPeer()
{
    m_server.listen(QHostAddress::LocalHost);
    connect(&m_server, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket *socket = m_server.nextPendingConnection()) {
            if (!m_greeting.isEmpty()) {
                socket->write(m_greeting);
                socket->disconnectFromHost();
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
                continue;
            }
            connect(socket, &QTcpSocket::readyRead, this, [this, socket] { read(socket); });
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        }
    });
}

void HostileHttpPeer::answer(int status, const QByteArray &headers, const QByteArray &body)
{
    // Clearing m_endless and m_raw switches back from any stream set earlier.
    m_endless = false;
    m_raw = false;
    m_status = status;
    m_headers = headers;
    m_body = body;
}

void HostileHttpPeer::redirectTo(int status, const QString &location)
{
    answer(status, "Location: " + location.toUtf8() + "\r\n", {});
}

void HostileHttpPeer::streamEndlessly(const QByteArray &opening, bool announceLength, qint64 stopAfter)
{
    m_endless = true;
    m_raw = false;
    m_status = 200;
    m_body = opening;
    m_announceLength = announceLength;
    m_stopAfter = stopAfter;
    m_filler.clear();
}

void HostileHttpPeer::streamRaw(const QByteArray &opening, const QByteArray &filler, qint64 stopAfter)
{
    m_endless = true;
    m_raw = true;
    m_body = opening;
    // Without a filler the stop equals the opening's size, so feed() hangs up right after the
    // opening.
    m_stopAfter = filler.isEmpty() ? opening.size() : stopAfter;
    m_filler.clear();
    // Repeats the filler to at least one chunk: a 3-byte filler becomes 21846 copies, 65538 bytes.
    while (!filler.isEmpty() && m_filler.size() < Chunk)
        m_filler += filler;
}

void HostileHttpPeer::read(QTcpSocket *socket)
{
    QByteArray &buffer = m_buffers[socket];
    buffer += socket->readAll();
    const qsizetype headerEnd = buffer.indexOf("\r\n\r\n");
    if (headerEnd < 0)
        return;
    qsizetype length = 0;
    for (const QByteArray &line : buffer.left(headerEnd).split('\n'))
        if (line.toLower().startsWith("content-length:"))
            length = line.mid(15).trimmed().toLongLong();
    if (buffer.size() < headerEnd + 4 + length)
        return;
    // Keeps the request line's second word with its "/": "POST /api HTTP/1.1" records "/api".
    paths << buffer.left(buffer.indexOf('\n')).split(' ').value(1);
    bodies << buffer.mid(headerEnd + 4, length);
    // Each connection is answered after its first request; bytes past that request are dropped
    // with the buffer.
    m_buffers.remove(socket);

    if (!m_endless) {
        socket->write("HTTP/1.1 " + QByteArray::number(m_status) + " Scripted\r\nContent-Type: text/plain\r\n"
            + m_headers + "Connection: close\r\nContent-Length: " + QByteArray::number(m_body.size()) + "\r\n\r\n"
            + m_body);
        socket->disconnectFromHost();
        return;
    }
    QByteArray head = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nConnection: close\r\n";
    // The promised length is stopAfter, which counts the opening too.
    if (m_announceLength)
        head += "Content-Length: " + QByteArray::number(m_stopAfter) + "\r\n";
    socket->write(m_raw ? m_body : head + "\r\n" + m_body);
    // The counters restart with each streamed request; m_streamed already counts the opening.
    m_streamed = m_body.size();
    m_streamEnded = false;
    // Each bytesWritten refills the queue as it drains, so the stream runs at the client's reading
    // pace.
    connect(socket, &QTcpSocket::bytesWritten, this, [this, socket] { feed(socket); });
    connect(socket, &QTcpSocket::disconnected, this, [this] { m_streamEnded = true; });
    feed(socket);
}

void HostileHttpPeer::feed(QTcpSocket *socket)
{
    static const QByteArray blanks(Chunk, ' ');
    const QByteArray &filler = m_filler.isEmpty() ? blanks : m_filler;
    // Ignores bytesWritten signals that arrive after the connection has gone.
    if (socket->state() != QAbstractSocket::ConnectedState)
        return;
    while (socket->bytesToWrite() < MaxQueued) {
        if (m_streamed >= m_stopAfter) {
            m_streamEnded = true;
            socket->disconnectFromHost();
            return;
        }
        // Cuts the last piece so the total sent equals stopAfter exactly.
        const qint64 size = qMin(qint64(filler.size()), m_stopAfter - m_streamed);
        socket->write(filler.constData(), size);
        m_streamed += size;
    }
}
