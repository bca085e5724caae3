#pragma once

#include "platform/appserver/ServerSettings.h"

#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QSet>
#include <QSqlDatabase>
#include <QStringList>
#include <QVariantList>

class QTcpServer;
class QTcpSocket;

// The vendor's application server on the loopback interface, for tests: HTTP/1.1 POST of the JSON calls in
// docs/vendor-server.md, one request per connection. Its tables live in an in-memory SQLite database of its own
// connection and outlast stop() and start(). It runs only the statements a test allowed, answers the blacklist
// question from a set, and can hold its answers back.
class FakeAppServer : public QObject
{
    Q_OBJECT

public:
    explicit FakeAppServer(const QString &serverName = QStringLiteral("AppServer"), QObject *parent = nullptr);
    ~FakeAppServer() override;

    // Listens on 127.0.0.1; port 0 picks a free one. start() after stop() takes the same port again.
    bool start(quint16 port = 0);
    void stop(); // stops listening and drops every open connection
    bool isListening() const;
    quint16 port() const { return m_port; }

    // Settings that reach this server.
    platform::appserver::ServerSettings settings() const;

    // The vendor-side tables `wt` (questions) and `sys_gg` (announcements), empty.
    bool createVendorTables();
    // Runs a statement directly, past the allow-list (for setting up and checking).
    bool exec(const QString &sql, const QVariantList &params = {});
    QVariant scalar(const QString &sql, const QVariantList &params = {});

    // Only these exact statement texts are run; any other is refused.
    void allowStatements(const QStringList &statements)
    {
        m_allowed.unite(QSet<QString>(statements.begin(), statements.end()));
    }
    void setBlacklist(const QSet<QString> &idNumbers) { m_blacklist = idNumbers; }
    void setAnswerDelay(int ms) { m_delayMs = ms; }

    // Every request body received, in order.
    const QList<QJsonObject> &requests() const { return m_requests; }

private:
    void onNewConnection();
    void onReadyRead(QTcpSocket *socket);
    void respond(QTcpSocket *socket, const QByteArray &method, const QByteArray &path, const QByteArray &body);
    QJsonObject answer(const QJsonObject &request);
    QJsonObject runStatement(const QString &call, const QString &sql, const QVariantList &params);

    QString m_serverName;
    QString m_connectionName;
    QTcpServer *m_server;
    quint16 m_port = 0;
    QSet<QString> m_allowed;
    QSet<QString> m_blacklist;
    int m_delayMs = 0;
    QList<QJsonObject> m_requests;
};
