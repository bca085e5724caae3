/*
 * Runs one HTTP request over its own QSslSocket and hands the parsed answer to finished(). start()
 * resets the state and opens the socket. The connected or encrypted signal sends the request,
 * readyRead feeds bytes to the parser, and a disconnection or socket error ends the exchange.
 * Every path ends in end(), which stores the result, drops the socket and emits finished() from
 * the event loop. abort() and end() bump m_generation, so a queued emission or a pending failLater
 * left by an earlier exchange sees a stale number and does nothing.
 */
#include "platform/http/HttpExchange.h"

#include <QSslSocket>
#include <QTimer>

namespace platform::http {

namespace {

// Bytes the socket takes from the system at a time: the parser sees them before more are read.
constexpr qint64 SocketBuffer = 256 * 1024;

// Returns the text for the first error of a listed kind, in the order the socket reported them.
// Kinds not listed are passed over. When only such kinds came, the generic text is given, and an
// empty list gives an empty string.
QString CertificateReason(const QList<QSslError> &errors)
{
    for (const QSslError &error : errors) {
        switch (error.error()) {
        case QSslError::HostNameMismatch:
            return QStringLiteral("服务器的证书与地址不符");
        case QSslError::CertificateExpired:
        case QSslError::CertificateNotYetValid:
            return QStringLiteral("服务器的证书不在有效期内");
        case QSslError::SelfSignedCertificate:
        case QSslError::SelfSignedCertificateInChain:
        case QSslError::UnableToGetLocalIssuerCertificate:
        case QSslError::UnableToGetIssuerCertificate:
        case QSslError::UnableToVerifyFirstCertificate:
        case QSslError::CertificateUntrusted:
            return QStringLiteral("服务器的证书不受信任");
        case QSslError::CertificateRevoked:
            return QStringLiteral("服务器的证书已被吊销");
        default:
            break;
        }
    }
    return errors.isEmpty() ? QString() : QStringLiteral("服务器的证书无效");
}

// An IPv6 literal such as ::1 goes in brackets so a port can follow: [::1]:8080. url.port() is -1
// when the URL names no port, and then none is added.
QByteArray HostHeader(const QUrl &url)
{
    QByteArray host = url.host(QUrl::FullyEncoded).toUtf8();
    if (host.contains(':'))
        host = '[' + host + ']';
    const int port = url.port();
    if (port > 0)
        host += ':' + QByteArray::number(port);
    return host;
}

} // namespace

HttpExchange::HttpExchange(QObject *parent)
    : QObject(parent)
{ }

HttpExchange::~HttpExchange()
{
    dropSocket();
}

void HttpExchange::start(const HttpRequest &request)
{
    // abort() bumps the generation first, so a finished() still queued by the previous exchange is
    // never emitted for this one.
    abort();
    m_request = request;
    m_result = {};
    m_sslErrors.clear();
    m_parser.emplace(request.maxAnswerBytes);
    m_running = true;
    const QUrl &url = m_request.url;
    m_tls = url.scheme().compare(QStringLiteral("https"), Qt::CaseInsensitive) == 0;
    const bool plain = url.scheme().compare(QStringLiteral("http"), Qt::CaseInsensitive) == 0;
    // These checks fail before any socket exists, and failLater reports them so that finished()
    // still comes only after start() returns.
    if (!url.isValid() || url.host().isEmpty() || !(m_tls || plain))
        return failLater(HttpFailure::InvalidUrl, url.toString());
    if (m_tls && !QSslSocket::supportsSsl())
        return failLater(HttpFailure::NoTls, QStringLiteral("本机不支持加密连接"));

    m_socket = new QSslSocket(this);
    m_socket->setReadBufferSize(SocketBuffer);
    // For https the connected signal fires before the handshake, so the request waits for
    // encrypted instead.
    connect(m_socket, &QSslSocket::connected, this, [this] {
        if (!m_tls)
            sendRequest();
    });
    connect(m_socket, &QSslSocket::encrypted, this, &HttpExchange::sendRequest);
    // Certificate errors are only remembered here. Nothing ignores them, so the handshake fails
    // and socketError later puts them into words.
    connect(m_socket, &QSslSocket::sslErrors, this, [this](const QList<QSslError> &errors) { m_sslErrors = errors; });
    connect(m_socket, &QSslSocket::errorOccurred, this, &HttpExchange::socketError);
    connect(m_socket, &QSslSocket::readyRead, this, &HttpExchange::readAnswer);
    connect(m_socket, &QSslSocket::disconnected, this, &HttpExchange::connectionEnded);
    // The scheme's default port, 443 or 80, is used when the URL names none.
    const quint16 port = quint16(url.port(m_tls ? 443 : 80));
    if (m_tls)
        m_socket->connectToHostEncrypted(url.host(), port);
    else
        m_socket->connectToHost(url.host(), port);
}

void HttpExchange::abort()
{
    ++m_generation;
    m_running = false;
    dropSocket();
}

void HttpExchange::dropSocket()
{
    // Signals are cut off from this object before the abort, so the socket's own disconnected or
    // error signals never reenter the exchange. deleteLater lets a socket signal still on the
    // stack return first.
    if (QSslSocket *socket = std::exchange(m_socket, nullptr)) {
        socket->disconnect(this);
        socket->abort();
        socket->deleteLater();
    }
}

void HttpExchange::sendRequest()
{
    // A receiver of connected() may abort the exchange, and then no socket is left to write to.
    Q_EMIT connected();
    if (!m_socket)
        return;
    const QUrl &url = m_request.url;
    QByteArray path = url.path(QUrl::FullyEncoded).toUtf8();
    if (path.isEmpty())
        path = "/";
    if (url.hasQuery())
        path += '?' + url.query(QUrl::FullyEncoded).toUtf8();
    QByteArray head = m_request.method + ' ' + path + " HTTP/1.1\r\nHost: " + HostHeader(url) + "\r\n";
    for (const auto &[name, value] : m_request.headers)
        head += name + ": " + value + "\r\n";
    // Content-Length is sent even for an empty body. Connection: close makes the end of the
    // connection mark the end of an answer that states no length.
    head += "Accept-Encoding: gzip, deflate\r\nConnection: close\r\nContent-Length: "
        + QByteArray::number(m_request.body.size()) + "\r\n\r\n";
    m_socket->write(head + m_request.body);
}

void HttpExchange::readAnswer()
{
    // The loop stops once end() has dropped the socket, because m_socket is then null.
    while (m_socket && m_socket->bytesAvailable() > 0) {
        const QByteArray data = m_socket->read(SocketBuffer);
        m_parser->feed(data);
        if (m_parser->over())
            return end(m_parser->result());
    }
}

void HttpExchange::connectionEnded()
{
    if (!m_running || !m_socket)
        return;
    // Bytes still buffered must reach the parser before feedEnd(). Reading them may already end
    // the exchange, hence the second check.
    readAnswer();
    if (!m_running)
        return;
    m_parser->feedEnd();
    end(m_parser->result());
}

void HttpExchange::socketError()
{
    if (!m_running || !m_socket)
        return;
    const QAbstractSocket::SocketError error = m_socket->error();
    // The server closing the connection is the end of input, not a network failure: an answer
    // without a length is complete only then.
    if (error == QAbstractSocket::RemoteHostClosedError)
        return connectionEnded();
    HttpResult failed;
    switch (error) {
    case QAbstractSocket::ConnectionRefusedError:
        failed.failure = HttpFailure::Refused;
        failed.reason = QStringLiteral("对方拒绝了连接");
        break;
    case QAbstractSocket::HostNotFoundError:
        failed.failure = HttpFailure::HostNotFound;
        failed.reason = QStringLiteral("找不到主机 %1").arg(m_request.url.host());
        break;
    case QAbstractSocket::SslHandshakeFailedError:
    case QAbstractSocket::SslInternalError:
    case QAbstractSocket::SslInvalidUserDataError: {
        failed.failure = HttpFailure::Tls;
        // The errors were saved from the sslErrors signal before the handshake failed.
        const QString certificate = CertificateReason(m_sslErrors);
        failed.reason = certificate.isEmpty() ? QStringLiteral("加密连接（TLS）握手失败")
                                              : QStringLiteral("加密连接（TLS）握手失败，") + certificate;
        break;
    }
    case QAbstractSocket::SocketTimeoutError:
        failed.failure = HttpFailure::Network;
        failed.reason = QStringLiteral("网络超时");
        break;
    case QAbstractSocket::NetworkError:
        failed.failure = HttpFailure::Network;
        failed.reason = QStringLiteral("网络不通");
        break;
    default:
        failed.failure = HttpFailure::Network;
        failed.reason = QStringLiteral("网络错误（%1）").arg(int(error));
        break;
    }
    end(failed);
}

void HttpExchange::end(const HttpResult &result)
{
    m_result = result;
    m_running = false;
    dropSocket();
    // told from the event loop, not from inside the socket's signal: a caller may open a box with a loop of its
    // own, or delete this exchange
    QMetaObject::invokeMethod(
        this,
        [this, generation = ++m_generation] {
            // A later abort(), start() or end() changes m_generation, so only the newest end()
            // reaches finished().
            if (generation == m_generation)
                Q_EMIT finished();
        },
        Qt::QueuedConnection);
}

void HttpExchange::failLater(HttpFailure failure, const QString &reason)
{
    HttpResult failed;
    failed.failure = failure;
    failed.reason = reason;
    // This captures the generation after start()'s abort() has bumped it, so a later start() or
    // abort() makes the pending failure stale.
    QTimer::singleShot(0, this, [this, failed, generation = m_generation] {
        if (generation == m_generation && m_running)
            end(failed);
    });
}

} // namespace platform::http
