#pragma once

#include "platform/http/AnswerSizeLimit.h"
#include "platform/http/HttpAnswerParser.h"
#include "platform/http/HttpResult.h"

#include <QList>
#include <QObject>
#include <QSslError>
#include <QUrl>

#include <optional>
#include <utility>

class QSslSocket;

namespace platform::http {

struct HttpRequest
{
    QUrl url; // http:// or https://
    QByteArray method = "POST";
    QList<std::pair<QByteArray, QByteArray>> headers; // besides Host, Content-Length, Connection, Accept-Encoding
    QByteArray body;
    qint64 maxAnswerBytes = MaxAnswerBytes;
};

// One HTTP/1.1 request to an outside server and its answer, on this thread's event loop: a connection of its own
// (TLS with the system's certificates and the host name checked for https://), the request with
// "Connection: close", and the answer read through HttpAnswerParser, so the answer cap holds whatever the server
// states. Redirects are never followed: a 3xx answer is the result. The caller keeps the time.
class HttpExchange : public QObject
{
    Q_OBJECT

public:
    explicit HttpExchange(QObject *parent = nullptr);
    ~HttpExchange() override;

    // Starts the exchange, dropping one under way. finished() follows, never before start() returns.
    void start(const HttpRequest &request);
    // Drops the exchange under way; finished() does not follow.
    void abort();
    // Until the answer is in (finished() follows a moment later).
    bool running() const { return m_running; }
    const HttpResult &result() const { return m_result; }

Q_SIGNALS:
    // The connection stands (for TLS, with its handshake done); the request goes out now.
    void connected();
    void finished();

private:
    void sendRequest();
    void readAnswer();
    void socketError();
    void connectionEnded();
    void end(const HttpResult &result);
    void failLater(HttpFailure failure, const QString &reason);
    void dropSocket();

    HttpRequest m_request;
    QSslSocket *m_socket = nullptr;
    std::optional<HttpAnswerParser> m_parser;
    QList<QSslError> m_sslErrors;
    bool m_tls = false;
    bool m_running = false;
    quint64 m_generation = 0; // tells a late failLater from the exchange now under way
    HttpResult m_result;
};

} // namespace platform::http
