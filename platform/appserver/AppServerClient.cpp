#include "AppServerClient.h"

#include "platform/http/AnswerSizeLimit.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslSocket>
#include <QTimer>

namespace platform::appserver {

namespace {

QString Seconds(int ms)
{
    return QString::number(ms / 1000.0, 'g', 3);
}

bool IsConnectionError(QNetworkReply::NetworkError error)
{
    switch (error) {
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::RemoteHostClosedError:
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::TimeoutError:
    case QNetworkReply::SslHandshakeFailedError:
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::UnknownNetworkError:
    case QNetworkReply::ProxyConnectionRefusedError:
    case QNetworkReply::ProxyConnectionClosedError:
    case QNetworkReply::ProxyNotFoundError:
    case QNetworkReply::ProxyTimeoutError:
    case QNetworkReply::ProtocolUnknownError:
        return true;
    default:
        return false;
    }
}

} // namespace

AppServerClient::AppServerClient(QObject *parent)
    : AppServerClient(ServerSettings {}, parent)
{ }

AppServerClient::AppServerClient(const ServerSettings &settings, QObject *parent)
    : QObject(parent)
    , m_settings(settings)
    , m_manager(new QNetworkAccessManager(this))
{
    m_manager->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
}

AppServerClient::~AppServerClient()
{
    const auto replies = m_pending.keys();
    m_pending.clear();
    for (QNetworkReply *reply : replies) {
        reply->disconnect(this);
        reply->abort();
    }
}

void AppServerClient::deliverLater(const CallResult &result, QObject *context, Callback done)
{
    const bool hasContext = context != nullptr;
    QTimer::singleShot(0, this, [result, hasContext, context = QPointer<QObject>(context), done = std::move(done)] {
        if (!hasContext || context)
            done(result);
    });
}

void AppServerClient::start(const Call &call, QObject *context, Callback done)
{
    if (!m_settings.isConfigured()) {
        deliverLater(CallResult::Failure(CallStatus::NotConfigured, QStringLiteral("没有设置应用服务器，未发出请求")),
            context, std::move(done));
        return;
    }
    QString settingsError;
    const QUrl url = EndpointUrl(m_settings, &settingsError);
    if (!url.isValid()) {
        deliverLater(CallResult::Failure(CallStatus::InvalidSettings, settingsError), context, std::move(done));
        return;
    }
    if (url.scheme() == QStringLiteral("https") && !QSslSocket::supportsSsl()) {
        deliverLater(CallResult::Failure(CallStatus::ConnectFailed, QStringLiteral("本机不支持加密连接，未发出请求")),
            context, std::move(done));
        return;
    }

    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json; charset=utf-8"));
    request.setRawHeader("Accept", "application/json");
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    QNetworkReply *reply = m_manager->post(request, EncodeRequest(call, m_settings.serverName));
    http::LimitAnswerSize(reply);

    Pending pending;
    pending.kind = call.kind;
    pending.hasContext = context != nullptr;
    pending.context = context;
    pending.done = std::move(done);
    pending.connectTimer = new QTimer(reply);
    pending.callTimer = new QTimer(reply);
    pending.connectTimer->setSingleShot(true);
    pending.callTimer->setSingleShot(true);
    connect(
        pending.connectTimer, &QTimer::timeout, this, [this, reply] { abortFor(reply, CallStatus::ConnectTimeout); });
    connect(pending.callTimer, &QTimer::timeout, this, [this, reply] { abortFor(reply, CallStatus::CallTimeout); });
    // The request goes out once the connection (and its TLS handshake) stands.
    connect(reply, &QNetworkReply::requestSent, pending.connectTimer, &QTimer::stop);
    connect(reply, &QNetworkReply::encrypted, pending.connectTimer, &QTimer::stop);
    connect(reply, &QNetworkReply::finished, this, [this, reply] { finish(reply); });
    pending.connectTimer->start(qMax(1, m_settings.connectTimeoutMs));
    pending.callTimer->start(qMax(1, m_settings.callTimeoutMs));
    m_pending.insert(reply, std::move(pending));
}

void AppServerClient::abortFor(QNetworkReply *reply, CallStatus reason)
{
    const auto it = m_pending.find(reply);
    if (it == m_pending.end() || it->abortedFor != CallStatus::Ok)
        return;
    it->abortedFor = reason;
    reply->abort(); // emits finished
}

void AppServerClient::finish(QNetworkReply *reply)
{
    const auto it = m_pending.find(reply);
    if (it == m_pending.end())
        return;
    Pending pending = std::move(*it);
    m_pending.erase(it);
    pending.connectTimer->stop();
    pending.callTimer->stop();
    const CallResult result = resultOf(reply, pending);
    reply->deleteLater();
    if (!pending.hasContext || pending.context)
        pending.done(result);
}

CallResult AppServerClient::resultOf(QNetworkReply *reply, const Pending &pending) const
{
    const QString where = QStringLiteral("%1:%2").arg(m_settings.address).arg(m_settings.port);
    if (pending.abortedFor == CallStatus::ConnectTimeout) {
        return CallResult::Failure(CallStatus::ConnectTimeout,
            QStringLiteral("连接应用服务器（%1）超时：%2 秒内没有连接上")
                .arg(where, Seconds(m_settings.connectTimeoutMs)));
    }
    if (pending.abortedFor == CallStatus::CallTimeout) {
        return CallResult::Failure(CallStatus::CallTimeout,
            QStringLiteral("应用服务器（%1）在 %2 秒内没有应答").arg(where, Seconds(m_settings.callTimeoutMs)));
    }

    if (http::AnswerTooLarge(reply)) {
        return CallResult::Failure(
            CallStatus::BadAnswer, QStringLiteral("应用服务器（%1）").arg(where) + http::AnswerTooLargeText());
    }

    const QVariant statusAttribute = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const QByteArray body = reply->readAll();
    if (!statusAttribute.isValid() && reply->error() != QNetworkReply::NoError) {
        const CallStatus status = IsConnectionError(reply->error()) ? CallStatus::ConnectFailed : CallStatus::BadAnswer;
        return CallResult::Failure(
            status, QStringLiteral("连接不上应用服务器（%1）：%2").arg(where, reply->errorString()));
    }
    const int httpStatus = statusAttribute.toInt();
    CallResult result = DecodeAnswer(pending.kind, body);
    if (httpStatus == 200 || result.status == CallStatus::Refused)
        return result;
    const QString reason = reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString();
    return CallResult::Failure(CallStatus::BadAnswer,
        QStringLiteral("应用服务器（%1）应答错误：HTTP %2 %3").arg(where).arg(httpStatus).arg(reason));
}

} // namespace platform::appserver
