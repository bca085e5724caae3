#pragma once

#include <QByteArray>
#include <QString>
#include <QThread>

#include <atomic>

// A loopback peer on 127.0.0.1 that answers like a PostgreSQL server up to the password, for the client's route
// checks. It answers a request for TLS with 'S' and does TLS with the certificate it is given (any client that does
// not verify it accepts it), reads the start-up message, then asks for the password in the way chosen: in clear, or
// by SCRAM-SHA-256-PLUS, answering the client's first SASL message with a salt and an iteration count of its own so
// that a client goes on to send its proof. It records what the client sent. One connection, then it ends.
class FakePgServer : public QThread
{
public:
    enum class Asks { ClearPassword, ScramPlus };

    FakePgServer(Asks asks, const QString &certificateFile, const QString &keyFile);
    ~FakePgServer() override;
    quint16 port() const { return m_port; }
    // Stops waiting for a client that never came and waits for the exchange to end. Read the results after it.
    void finish();

    bool connected() const { return m_connected; }
    bool tls() const { return m_tls; }
    // every byte the client sent, the TLS handshake excepted (the records are decrypted)
    QByteArray received() const { return m_received; }
    // messages that carry a password or a proof of it ('p': the password in clear, SASL's first and final messages)
    int passwordMessages() const { return m_passwordMessages; }

protected:
    void run() override;

private:
    Asks m_asks;
    QString m_certificateFile;
    QString m_keyFile;
    std::atomic<quint16> m_port {0};
    std::atomic<bool> m_stop {false};
    bool m_connected = false;
    bool m_tls = false;
    QByteArray m_received;
    int m_passwordMessages = 0;
};
