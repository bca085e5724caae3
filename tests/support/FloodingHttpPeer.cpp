/*
 * Serves from a raw POSIX listener on a std::thread, so the flood's pace does not depend on any Qt
 * event loop. serve() polls the listener, takes one client at a time and calls answer(). answer()
 * reads the request headers and may send the single scripted first answer, following the next
 * request to whichever connection it arrives on. It then streams a chunked body until the stop
 * count is reached, the client leaves or the destructor raises m_stopping. The counters are
 * atomics because the test thread reads them.
 */
#include "FloodingHttpPeer.h"

#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

namespace {

constexpr qint64 Chunk = 64 * 1024;

// Sends everything unless the client goes away or the peer is being stopped.
bool sendAll(int socket, const char *data, qint64 size, const std::atomic<bool> &stopping)
{
    // The stop flag is checked before every send, so a client that reads nothing holds the
    // destructor back by at most one send time-out.
    while (size > 0) {
        if (stopping)
            return false;
        // MSG_NOSIGNAL makes a send to a closed client fail with EPIPE instead of raising SIGPIPE
        // in the test process.
        const ssize_t sent = ::send(socket, data, size_t(size), MSG_NOSIGNAL);
        if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
            continue; // the send time-out lets a stop through while the client reads nothing
        if (sent <= 0)
            return false;
        data += sent;
        size -= sent;
    }
    return true;
}

} // namespace

FloodingHttpPeer::FloodingHttpPeer(const QByteArray &opening, qint64 stopAfter, const QByteArray &answerFirst)
    : m_opening(opening)
    , m_answerFirst(answerFirst)
    , m_stopAfter(stopAfter)
{
    // Binding port 0 lets the kernel pick a free port, which getsockname reads back. On any
    // failure the port stays 0 and no thread starts.
    m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (::bind(m_listener, reinterpret_cast<sockaddr *>(&address), length) != 0 || ::listen(m_listener, 4) != 0
        || ::getsockname(m_listener, reinterpret_cast<sockaddr *>(&address), &length) != 0)
        return;
    m_port = ntohs(address.sin_port);
    m_thread = std::thread([this] { serve(); });
}

FloodingHttpPeer::~FloodingHttpPeer()
{
    m_stopping = true;
    if (m_thread.joinable())
        m_thread.join();
    ::close(m_listener);
}

void FloodingHttpPeer::serve()
{
    while (!m_stopping) {
        pollfd listening {m_listener, POLLIN, 0};
        // The 50 ms poll lets the loop notice m_stopping promptly even when no client comes.
        if (::poll(&listening, 1, 50) <= 0)
            continue;
        int client = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0)
            continue;
        answer(client);
        ::close(client);
    }
}

// The request's headers; its body (small) is ignored.
bool FloodingHttpPeer::readRequest(int client, int waitMs)
{
    QByteArray request;
    char buffer[4096];
    while (!request.contains("\r\n\r\n")) {
        pollfd readable {client, POLLIN, 0};
        // Nothing within waitMs, or a closed client, yields false and the request is dropped.
        if (::poll(&readable, 1, waitMs) <= 0)
            return false;
        const ssize_t got = ::recv(client, buffer, sizeof buffer, 0);
        if (got <= 0)
            return false;
        request.append(buffer, got);
    }
    return true;
}

void FloodingHttpPeer::answer(int &client)
{
    if (!readRequest(client, 5000))
        return;
    // m_answeredFirst is never reset, so only the first request in the peer's lifetime gets the
    // scripted answer.
    if (!m_answerFirst.isEmpty() && !m_answeredFirst) {
        m_answeredFirst = true;
        const QByteArray first = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nConnection: keep-alive\r\n"
                                 "Content-Length: "
            + QByteArray::number(m_answerFirst.size()) + "\r\n\r\n" + m_answerFirst;
        if (!sendAll(client, first.constData(), first.size(), m_stopping))
            return;
        // the next request comes on this connection, or on a new one when the client did not keep it
        pollfd either[2] {{client, POLLIN, 0}, {m_listener, POLLIN, 0}};
        // If the kept connection is readable, the next request is on it. If only the listener is,
        // the client opened a new connection, which replaces the old one through the reference and
        // is closed by serve().
        if (::poll(either, 2, 10000) <= 0)
            return;
        if (!(either[0].revents & POLLIN) && (either[1].revents & POLLIN)) {
            const int next = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
            if (next < 0)
                return;
            ::close(client);
            client = next;
        }
        if (!readRequest(client, 5000))
            return;
    }
    // A 100 ms send time-out makes sends to a stalled client return EAGAIN, so sendAll can check
    // m_stopping.
    const timeval sendTimeout {0, 100 * 1000};
    ::setsockopt(client, SOL_SOCKET, SO_SNDTIMEO, &sendTimeout, sizeof sendTimeout);
    const QByteArray head = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nTransfer-Encoding: chunked\r\n\r\n";
    // A 10-byte opening becomes "a\r\n<opening>\r\n". In one-chunk mode a single huge size line
    // precedes the opening and the filler, with no chunk ends.
    const QByteArray opening = m_oneChunk ? "fffffffffffffff\r\n" + m_opening
                                          : QByteArray::number(m_opening.size(), 16) + "\r\n" + m_opening + "\r\n";
    if (!sendAll(client, head.constData(), head.size(), m_stopping)
        || !sendAll(client, opening.constData(), opening.size(), m_stopping)) {
        m_ended = true;
        return;
    }
    m_streamed = m_opening.size();
    // A regular chunk is "10000\r\n", 65536 spaces and "\r\n"; m_streamed counts body bytes only,
    // not framing.
    const QByteArray chunk
        = m_oneChunk ? QByteArray(Chunk, ' ') : QByteArray::number(Chunk, 16) + "\r\n" + QByteArray(Chunk, ' ') + "\r\n";
    // m_streamed grows by whole chunks, so it can pass stopAfter by less than one chunk: with a
    // 10-byte opening and stopAfter 100000 it goes 10, 65546, 131082, then stops.
    while (!m_stopping && m_streamed < m_stopAfter) {
        if (!sendAll(client, chunk.constData(), chunk.size(), m_stopping))
            break;
        m_streamed += Chunk;
    }
    m_ended = true;
}
