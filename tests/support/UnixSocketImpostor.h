#pragma once

#include <QByteArray>
#include <QString>

#include <sys/types.h>

// A peer on a Unix socket, bound by another operating-system user (nobody), that answers like a PostgreSQL server up
// to the password: it asks for it in clear, or by SCRAM-SHA-256 and answers the client's first message so that a
// client goes on to send its proof. It runs in a child process that drops root's rights before it binds, so the
// socket belongs to that user; it takes one connection and hands back every byte the client sent.
// Root only: whyNot() says why it could not start (the tests then skip).
class UnixSocketImpostor
{
public:
    enum class Asks { ClearPassword, Scram };

    // The socket's file, or "@name/..." for a name in the abstract namespace (as libpq writes it for host=@name).
    UnixSocketImpostor(const QString &socketPath, Asks asks);
    ~UnixSocketImpostor();
    UnixSocketImpostor(const UnixSocketImpostor &) = delete;
    UnixSocketImpostor &operator=(const UnixSocketImpostor &) = delete;

    // Empty when listening; else why not.
    QString whyNot() const { return m_whyNot; }
    // The user it runs as.
    static QString userName() { return QStringLiteral("nobody"); }
    // Waits for the exchange to end (or the child's patience) and gives what the client sent.
    QByteArray finish();
    // The length of the start-up message at the head of what the client sent; 0 when it sent none.
    static qint32 startupLength(const QByteArray &received);

private:
    pid_t m_child = -1;
    int m_fromChild = -1;
    QString m_whyNot;
    QByteArray m_received;
};
