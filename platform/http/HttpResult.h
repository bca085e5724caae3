#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUrl>

#include <utility>

namespace platform::http {

// Why an exchange with an outside server gave no usable answer.
enum class HttpFailure {
    None,
    InvalidUrl, // nothing was sent
    NoTls, // this machine cannot encrypt; nothing was sent
    HostNotFound,
    Refused,
    Network, // unreachable, down, or another socket error
    Tls, // the handshake failed or the certificate did not verify
    Closed, // the server hung up before the answer was complete
    BadAnswer, // not an HTTP answer
    TooLarge, // the answer passed the cap (announced, received or decoded); the rest was not read
    BadCompression, // a gzip or deflate body that does not unpack
};

// What came back from one exchange.
struct HttpResult
{
    HttpFailure failure = HttpFailure::None;
    QString reason; // the failure in words, ready to follow the peer's name; empty when none
    int status = 0;
    QByteArray reasonPhrase;
    QList<std::pair<QByteArray, QByteArray>> headers; // names as sent
    QByteArray body; // decoded from its content coding

    bool ok() const { return failure == HttpFailure::None; }
    // The first header of that name, without regard to case; empty when absent.
    QByteArray header(const QByteArray &name) const;
    // The items of every header of that name, split at commas and trimmed, empty ones left out: "gzip, gzip" and
    // two lines of "gzip" both give two items.
    QList<QByteArray> headerItems(const QByteArray &name) const;
    bool isRedirect() const { return ok() && status >= 300 && status < 400; }
};

// The connection never stood or broke off: nothing usable arrived from the server.
bool IsConnectionFailure(HttpFailure failure);

// The failure as the operator reads it, with `peer` naming the server ("短信网关", "应用服务器（host:port）"):
// "连接不上短信网关：对方拒绝了连接", "短信网关的应答超过 8 MB，已中止接收" ...
QString FailureText(const HttpResult &result, const QString &peer);

// An answer whose status the caller does not take: "短信网关应答错误：HTTP 500 Internal Server Error".
QString StatusText(const HttpResult &result, const QString &peer);

// Where a redirect points, resolved against the request's address; the Location text as given when it does not
// resolve, and "未说明" when there is none.
QString RedirectTarget(const HttpResult &result, const QUrl &requestUrl);

} // namespace platform::http
