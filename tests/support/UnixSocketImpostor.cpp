/*
 * Runs a fake PostgreSQL peer in a forked child that becomes another user, so the socket it binds
 * belongs to that user. The constructor forks and waits on a pipe for the child's 'L' (listening)
 * or 'E' with a reason; the child serves one client up to the password, then writes every byte it
 * read to the pipe and exits. finish() reads the pipe until the child closes it, then kills and
 * reaps the child.
 */
#include "UnixSocketImpostor.h"

#include "PgWire.h"

#include <QtEndian>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr int kAcceptPatienceMs = 20000;
constexpr int kReadPatienceMs = 5000;

// True once poll reports any event, including a closed peer, after which a read returns 0; an
// interrupted poll is retried.
bool waitFor(int fd, int ms)
{
    pollfd p {fd, POLLIN, 0};
    int ready;
    do
        ready = ::poll(&p, 1, ms);
    while (ready < 0 && errno == EINTR);
    return ready > 0;
}

// Loops because a pipe or socket may take fewer bytes than asked; stops quietly on an error or a
// zero write.
void writeAll(int fd, const QByteArray &bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        done += n;
    }
}

// The child's whole life: drop to the user, bind, tell the parent ('L', or 'E' and why), take one client, send back
// what it sent. Only plain system calls and byte arrays: it runs right after fork().
[[noreturn]] void impersonate(
    int toParent, uid_t uid, gid_t gid, const QByteArray &path, UnixSocketImpostor::Asks asks)
{
    // _exit rather than exit, so the forked copy runs none of the parent's exit handlers or stdio
    // flushes.
    auto fail = [&](const char *what) {
        writeAll(toParent, QByteArray("E") + what + ": " + std::strerror(errno));
        ::_exit(1);
    };
    // Groups and group id go first: once setuid drops root, the process may no longer change them.
    if (::setgroups(0, nullptr) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0)
        fail("dropping to the other user");
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    if (path.size() >= qsizetype(sizeof address.sun_path))
        fail("socket path too long");
    std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
    if (path.startsWith('@'))
        address.sun_path[0] = '\0'; // the abstract namespace: no file, anyone may take a free name
    // Counts the name's bytes with no trailing zero: for an abstract name every byte up to this
    // length is part of the name.
    const socklen_t length = socklen_t(offsetof(sockaddr_un, sun_path) + size_t(path.size()));
    const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
    if (listener < 0 || ::bind(listener, reinterpret_cast<sockaddr *>(&address), length) != 0
        || ::listen(listener, 1) != 0)
        fail("binding the socket");
    writeAll(toParent, "L");

    QByteArray received;
    const int client = waitFor(listener, kAcceptPatienceMs) ? ::accept(listener, nullptr, nullptr) : -1;
    auto readExactly = [&](qsizetype n) {
        QByteArray bytes;
        char buffer[4096];
        while (bytes.size() < n && waitFor(client, kReadPatienceMs)) {
            const ssize_t got = ::read(client, buffer, size_t(qMin<qsizetype>(n - bytes.size(), sizeof buffer)));
            if (got <= 0)
                break;
            bytes.append(buffer, got);
        }
        received += bytes;
        return bytes;
    };
    if (client >= 0) {
        QByteArray first = readExactly(8);
        if (pgwire::isTlsRequest(first)) {
            writeAll(client, "N"); // no TLS here: the client goes on in clear or gives up
            first = readExactly(8);
        }
        // The start-up length counts its own four bytes, so 8 to 10000 leaves 0 to 9992 more;
        // otherwise no password is asked for.
        const qint32 startup = first.size() == 8 ? qFromBigEndian<qint32>(first.constData()) : 0;
        if (startup >= 8 && startup <= 10000 && readExactly(startup - 8).size() == startup - 8) {
            writeAll(client,
                asks == UnixSocketImpostor::Asks::ClearPassword ? pgwire::askForClearPassword()
                                                                : pgwire::askForScram(false));
            for (int passwordMessages = 0; passwordMessages < 2;) {
                const QByteArray head = readExactly(5);
                if (head.size() < 5)
                    break;
                // A message is a type byte and a length that counts itself but not the type, hence
                // size - 4 body bytes.
                const qint32 size = qFromBigEndian<qint32>(head.constData() + 1);
                if (size < 4 || size > 100000)
                    break;
                const QByteArray body = readExactly(size - 4);
                if (body.size() < size - 4 || head.at(0) != 'p')
                    break;
                ++passwordMessages;
                // For SCRAM the first 'p' gets the server's first message; the second, the proof,
                // ends the loop unanswered.
                if (asks == UnixSocketImpostor::Asks::ClearPassword)
                    break;
                if (passwordMessages == 1)
                    writeAll(client, pgwire::scramServerFirst(body));
            }
        }
    }
    writeAll(toParent, received);
    ::_exit(0);
}

} // namespace

UnixSocketImpostor::UnixSocketImpostor(const QString &socketPath, Asks asks)
{
    if (::geteuid() != 0) {
        m_whyNot = QStringLiteral("only root can run a peer as another user");
        return;
    }
    const passwd *user = ::getpwnam(userName().toLatin1().constData());
    if (!user) {
        m_whyNot = QStringLiteral("no user ") + userName();
        return;
    }
    const uid_t uid = user->pw_uid;
    const gid_t gid = user->pw_gid;
    const QByteArray path = socketPath.toLocal8Bit();
    int pipeEnds[2];
    if (::pipe2(pipeEnds, O_CLOEXEC) != 0) {
        m_whyNot = QStringLiteral("no pipe");
        return;
    }
    m_child = ::fork();
    if (m_child == 0) {
        ::close(pipeEnds[0]);
        impersonate(pipeEnds[1], uid, gid, path, asks);
    }
    ::close(pipeEnds[1]);
    // The parent closes its write end so the pipe reaches end of stream when the child exits; the
    // read end is kept even when fork failed, for the destructor to close.
    m_fromChild = pipeEnds[0];
    if (m_child < 0) {
        m_whyNot = QStringLiteral("no child process");
        return;
    }
    char ready = 0;
    // An 'E' is consumed here, so why holds only the failing step and the system's error text.
    if (!waitFor(m_fromChild, kReadPatienceMs) || ::read(m_fromChild, &ready, 1) != 1 || ready != 'L') {
        QByteArray why;
        char buffer[512];
        ssize_t n;
        while (waitFor(m_fromChild, 100) && (n = ::read(m_fromChild, buffer, sizeof buffer)) > 0)
            why.append(buffer, n);
        m_whyNot = QStringLiteral("the peer did not start: ") + QString::fromLocal8Bit(why);
    }
}

UnixSocketImpostor::~UnixSocketImpostor()
{
    if (m_child > 0) {
        ::kill(m_child, SIGKILL);
        ::waitpid(m_child, nullptr, 0);
    }
    if (m_fromChild >= 0)
        ::close(m_fromChild);
}

QByteArray UnixSocketImpostor::finish()
{
    if (m_child <= 0)
        return m_received;
    char buffer[4096];
    // Covers the child's own limits, 20 s for a client plus 5 s of silence; ends when the child
    // exits and closes the pipe.
    while (waitFor(m_fromChild, kAcceptPatienceMs + kReadPatienceMs)) {
        const ssize_t n = ::read(m_fromChild, buffer, sizeof buffer);
        if (n <= 0)
            break;
        m_received.append(buffer, n);
    }
    ::kill(m_child, SIGKILL);
    ::waitpid(m_child, nullptr, 0);
    m_child = -1;
    return m_received;
}

qint32 UnixSocketImpostor::startupLength(const QByteArray &received)
{
    // When the client asked for TLS first, its head is that 8-byte request, so this gives 8.
    return received.size() >= 4 ? qFromBigEndian<qint32>(received.constData()) : 0;
}
