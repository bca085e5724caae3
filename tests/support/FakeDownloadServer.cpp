/*
 * Serves in-memory files over HTTP/1.1 on the test's own event loop. Each accepted socket feeds
 * serve(), which collects its bytes in a per-socket buffer and turns each complete header block
 * into a Request. The Request is recorded, signalled and passed to answer(), which picks a 404, a
 * HEAD reply, or a full or ranged GET body, sent at once, trickled or truncated, from the tables
 * the test filled. A buffer lives until its socket disconnects.
 */
#include "FakeDownloadServer.h"

#include <QTcpSocket>
#include <QTimer>

FakeDownloadServer::FakeDownloadServer(QObject *parent)
    : QObject(parent)
{
    // Drains every queued connection, since one newConnection signal can stand for several
    // accepts.
    connect(&m_server, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket *socket = m_server.nextPendingConnection()) {
            connect(socket, &QTcpSocket::readyRead, this, [this, socket] { serve(socket); });
            // The buffer entry goes before the socket is deleted later, so m_buffers never keeps a
            // key to a freed socket.
            connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
                m_buffers.remove(socket);
                socket->deleteLater();
            });
        }
    });
}

FakeDownloadServer::~FakeDownloadServer()
{
    // Accepted sockets are children of the QTcpServer; cutting their connections to this object
    // stops their signals from reaching its lambdas while it is torn down.
    const QList<QTcpSocket *> sockets = m_server.findChildren<QTcpSocket *>();
    for (QTcpSocket *socket : sockets)
        socket->disconnect(this);
}

bool FakeDownloadServer::start()
{
    return m_server.listen(QHostAddress::LocalHost);
}

QString FakeDownloadServer::hostAndPort() const
{
    return QStringLiteral("127.0.0.1:%1").arg(m_server.serverPort());
}

void FakeDownloadServer::serve(QTcpSocket *socket)
{
    // operator[] creates an empty buffer on the first read, so a request split over several reads
    // still parses once its blank line arrives.
    QByteArray &buffer = m_buffers[socket];
    buffer += socket->readAll();
    // A silent server still drains and buffers the bytes but never parses, records or answers
    // them.
    if (m_silent)
        return;
    // One read may hold several pipelined requests; each pass consumes one header block (end + 4
    // skips the blank line), and request bodies are not read.
    for (;;) {
        const qsizetype end = buffer.indexOf("\r\n\r\n");
        if (end < 0)
            return;
        const QList<QByteArray> lines = buffer.left(end).split('\n');
        buffer.remove(0, end + 4);

        Request request;
        const QList<QByteArray> words = lines.value(0).trimmed().split(' ');
        request.method = words.value(0);
        // Drops the leading "/": "GET /a/b.zip HTTP/1.1" gives path "a/b.zip".
        request.path = words.value(1).mid(1);
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const QByteArray line = lines[i].trimmed();
            const qsizetype colon = line.indexOf(':');
            if (colon > 0 && line.left(colon).trimmed().toLower() == "range")
                request.range = line.mid(colon + 1).trimmed();
        }
        m_requests << request;
        Q_EMIT requestReceived(request);
        // Stops when answer() closed the connection; any bytes left in the buffer are never
        // parsed.
        if (!answer(socket, request))
            return;
    }
}

bool FakeDownloadServer::answer(QTcpSocket *socket, const Request &request)
{
    auto send = [socket](const QByteArray &status, const QList<QByteArray> &headers, const QByteArray &body) {
        QByteArray out = "HTTP/1.1 " + status + "\r\n";
        for (const QByteArray &h : headers)
            out += h + "\r\n";
        out += "\r\n" + body;
        socket->write(out);
    };
    const auto file = m_files.constFind(request.path);
    if (file == m_files.cend()) {
        // Content-Length 9 matches "not found"; a HEAD gets the same header with no body.
        const QByteArray body = request.method == "HEAD" ? QByteArray() : QByteArrayLiteral("not found");
        send("404 Not Found", {"Content-Length: 9"}, body);
        return true;
    }
    const QByteArray &content = *file;
    const qint64 size = content.size();
    if (request.method == "HEAD") {
        // The announced size, when one is set, replaces the real one, so a HEAD can claim a file
        // larger than the test holds.
        QList<QByteArray> headers {"Content-Length: " + QByteArray::number(m_announced.value(request.path, size))};
        if (m_ranges)
            headers << "Accept-Ranges: bytes";
        send("200 OK", headers, {});
        return true;
    }

    QByteArray status = "200 OK";
    QList<QByteArray> headers;
    qint64 from = 0;
    // Only an open-ended "bytes=N-" is honoured: "bytes=100-" gives mid(6, 10 - 7 = 3) = "100".
    // Any other form falls through to a full 200 answer.
    if (m_ranges && request.range.startsWith("bytes=") && request.range.endsWith('-')) {
        from = request.range.mid(6, request.range.size() - 7).toLongLong();
        if (from >= size) {
            send("416 Range Not Satisfiable",
                {"Content-Range: bytes */" + QByteArray::number(size), "Content-Length: 0"}, {});
            return true;
        }
        status = "206 Partial Content";
        // A 1000-byte file from 100 gives "bytes 100-999/1000" and Content-Length 900.
        headers << "Content-Range: bytes " + QByteArray::number(from) + '-' + QByteArray::number(size - 1) + '/'
                + QByteArray::number(size);
    }
    const QByteArray body = content.mid(from);
    headers << "Content-Length: " + QByteArray::number(body.size());
    const auto trickle = m_trickle.constFind(request.path);
    if (trickle != m_trickle.cend()) {
        send(status, headers, {});
        // The timer is a child of the socket, so it is deleted with it. After the whole body has
        // gone, it keeps ticking but writes nothing, so the response never completes.
        auto *timer = new QTimer(socket);
        const auto [bytes, intervalMs] = *trickle;
        connect(timer, &QTimer::timeout, socket, [socket, body, bytes, sent = qint64(0)]() mutable {
            if (sent < body.size()) {
                socket->write(body.mid(sent, bytes));
                sent += bytes;
            }
        });
        timer->start(intervalMs);
        return true;
    }
    const auto cut = m_truncate.constFind(request.path);
    if (cut != m_truncate.cend()) {
        // Sends only the first *cut bytes under the full Content-Length. It flushes before closing
        // so they leave, and returns false so serve() parses nothing more.
        send(status, headers, body.left(*cut));
        socket->flush();
        socket->disconnectFromHost();
        return false;
    }
    send(status, headers, body);
    return true;
}
