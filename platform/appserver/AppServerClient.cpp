/*
 * Runs each application-server call as one HttpExchange, kept in m_pending from start until it
 * ends. start() checks the settings first; a failure there goes to deliverLater, so the callback
 * still runs on a later turn of the event loop. Otherwise start() arms a connect timer and a call
 * timer, both owned by the exchange, and sends the request. Either timer leads to abortFor, which
 * records the reason and finishes the exchange, while the exchange's finished signal leads to
 * finish as well. finish removes the entry before anything else, so whichever path comes second
 * returns at once, and resultOf turns the recorded reason or the HTTP outcome into one CallResult.
 */
#include "AppServerClient.h"

#include "platform/http/HttpExchange.h"

#include <QSslSocket>
#include <QTimer>

namespace platform::appserver {

namespace {

// Milliseconds as seconds with up to three significant digits, e.g. 5000 gives "5" and 1500 gives
// "1.5".
QString Seconds(int ms)
{
    return QString::number(ms / 1000.0, 'g', 3);
}

} // namespace

AppServerClient::AppServerClient(QObject *parent)
    : AppServerClient(ServerSettings {}, parent)
{ }

AppServerClient::AppServerClient(const ServerSettings &settings, QObject *parent)
    : QObject(parent)
    , m_settings(settings)
{ }

AppServerClient::~AppServerClient()
{
    // The entries are dropped before the exchanges are deleted, so a finished signal raised during
    // deletion finds no entry in finish() and runs no callback.
    const auto exchanges = m_pending.keys();
    m_pending.clear();
    for (http::HttpExchange *exchange : exchanges)
        delete exchange;
}

void AppServerClient::deliverLater(const CallResult &result, QObject *context, Callback done)
{
    const bool hasContext = context != nullptr;
    // hasContext is kept apart from the QPointer because a null QPointer cannot tell "no context
    // given" from "context destroyed"; only the latter drops the result. The zero timer belongs to
    // this client, so nothing runs inside start() or after the client is gone.
    QTimer::singleShot(0, this, [result, hasContext, context = QPointer<QObject>(context), done = std::move(done)] {
        if (!hasContext || context)
            done(result);
    });
}

void AppServerClient::start(const Call &call, QObject *context, Callback done)
{
    // Each settings failure goes through deliverLater, so the caller gets the same later,
    // once-only callback as for a network failure.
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
    // Without TLS support in this Qt build an https address is reported up front as ConnectFailed
    // instead of being sent.
    if (url.scheme() == QStringLiteral("https") && !QSslSocket::supportsSsl()) {
        deliverLater(CallResult::Failure(CallStatus::ConnectFailed, QStringLiteral("本机不支持加密连接，未发出请求")),
            context, std::move(done));
        return;
    }

    http::HttpRequest request;
    request.url = url;
    request.headers = {{"Content-Type", "application/json; charset=utf-8"}, {"Accept", "application/json"}};
    request.body = EncodeRequest(call, m_settings.serverName);
    // The exchange is a child of this client and both timers are children of the exchange, so the
    // timers go away with the exchange.
    auto *exchange = new http::HttpExchange(this);

    Pending pending;
    pending.kind = call.kind;
    pending.hasContext = context != nullptr;
    pending.context = context;
    pending.done = std::move(done);
    pending.connectTimer = new QTimer(exchange);
    pending.callTimer = new QTimer(exchange);
    pending.connectTimer->setSingleShot(true);
    pending.callTimer->setSingleShot(true);
    connect(pending.connectTimer, &QTimer::timeout, this,
        [this, exchange] { abortFor(exchange, CallStatus::ConnectTimeout); });
    connect(
        pending.callTimer, &QTimer::timeout, this, [this, exchange] { abortFor(exchange, CallStatus::CallTimeout); });
    // the request goes out once the connection (and its TLS handshake) stands
    connect(exchange, &http::HttpExchange::connected, pending.connectTimer, &QTimer::stop);
    connect(exchange, &http::HttpExchange::finished, this, [this, exchange] { finish(exchange); });
    // Timeouts below 1 ms are raised to 1 ms; the call timer starts here, so its time covers
    // connecting as well as waiting for the answer.
    pending.connectTimer->start(qMax(1, m_settings.connectTimeoutMs));
    pending.callTimer->start(qMax(1, m_settings.callTimeoutMs));
    // The entry is stored before exchange->start(), so a finished signal raised during start()
    // already finds it.
    m_pending.insert(exchange, std::move(pending));
    exchange->start(request);
}

void AppServerClient::abortFor(http::HttpExchange *exchange, CallStatus reason)
{
    const auto it = m_pending.find(exchange);
    // An exchange that has already finished or been aborted is left alone, so the first timeout to
    // fire decides the reason.
    if (it == m_pending.end() || it->abortedFor != CallStatus::Ok)
        return;
    // The reason is recorded before abort() so that resultOf reports the timeout, not the failure
    // the abort leaves in the exchange's result.
    it->abortedFor = reason;
    exchange->abort();
    finish(exchange);
}

void AppServerClient::finish(http::HttpExchange *exchange)
{
    const auto it = m_pending.find(exchange);
    if (it == m_pending.end())
        return;
    // Moving the entry out and erasing it first makes any second call for this exchange return at
    // once; deleteLater is used because this may run inside the exchange's own signal.
    Pending pending = std::move(*it);
    m_pending.erase(it);
    pending.connectTimer->stop();
    pending.callTimer->stop();
    const CallResult result = resultOf(*exchange, pending);
    exchange->deleteLater();
    if (!pending.hasContext || pending.context)
        pending.done(result);
}

CallResult AppServerClient::resultOf(const http::HttpExchange &exchange, const Pending &pending) const
{
    const QString where = QStringLiteral("%1:%2").arg(m_settings.address).arg(m_settings.port);
    // Timeouts are checked first, since an aborted exchange also carries a failed HTTP result.
    if (pending.abortedFor == CallStatus::ConnectTimeout) {
        return CallResult::Failure(CallStatus::ConnectTimeout,
            QStringLiteral("连接应用服务器（%1）超时：%2 秒内没有连接上")
                .arg(where, Seconds(m_settings.connectTimeoutMs)));
    }
    if (pending.abortedFor == CallStatus::CallTimeout) {
        return CallResult::Failure(CallStatus::CallTimeout,
            QStringLiteral("应用服务器（%1）在 %2 秒内没有应答").arg(where, Seconds(m_settings.callTimeoutMs)));
    }

    const http::HttpResult &answer = exchange.result();
    const QString peer = QStringLiteral("应用服务器（%1）").arg(where);
    if (!answer.ok()) {
        const CallStatus status
            = http::IsConnectionFailure(answer.failure) ? CallStatus::ConnectFailed : CallStatus::BadAnswer;
        return CallResult::Failure(status, http::FailureText(answer, peer));
    }
    CallResult result = DecodeAnswer(pending.kind, answer.body);
    // A decoded Refused is kept even under a non-200 status so the server's own error text reaches
    // the caller; any other non-200 answer becomes BadAnswer with the status text.
    if (answer.status == 200 || result.status == CallStatus::Refused)
        return result;
    return CallResult::Failure(CallStatus::BadAnswer, http::StatusText(answer, peer));
}

} // namespace platform::appserver
