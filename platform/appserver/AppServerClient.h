#pragma once

#include "AppServerCall.h"
#include "ServerSettings.h"

#include <QHash>
#include <QObject>
#include <QPointer>

#include <functional>

class QTimer;

namespace platform::http {
class HttpExchange;
}

namespace platform::appserver {

// Client of the vendor's application server: each call is one JSON request posted over HTTP (HTTPS with
// certificate verification when the settings ask for it). Calls run asynchronously on the caller's thread; every
// outcome, including a missing configuration, a refused connection and a timeout, arrives as a CallResult.
class AppServerClient : public QObject
{
    Q_OBJECT

public:
    using Callback = std::function<void(const CallResult &)>;

    explicit AppServerClient(QObject *parent = nullptr);
    explicit AppServerClient(const ServerSettings &settings, QObject *parent = nullptr);
    ~AppServerClient() override;

    void setSettings(const ServerSettings &settings) { m_settings = settings; }
    const ServerSettings &settings() const { return m_settings; }
    bool isConfigured() const { return m_settings.isConfigured(); }

    // Starts a call. `done` runs exactly once, later, on this thread: never before start() returns, never after
    // `context` (when given) or this client is destroyed. Without a configured address nothing is sent and `done`
    // gets NotConfigured.
    void start(const Call &call, QObject *context, Callback done);

    void openData(const QString &sql, const QVariantList &params, QObject *context, Callback done)
    {
        start(FOnOpenData(sql, params), context, std::move(done));
    }
    void getMax(const QString &sql, const QVariantList &params, QObject *context, Callback done)
    {
        start(FOnGetMax(sql, params), context, std::move(done));
    }
    void execData(const QString &sql, const QVariantList &params, QObject *context, Callback done)
    {
        start(FOnExecData(sql, params), context, std::move(done));
    }
    void isHmd(const QString &idNumber, QObject *context, Callback done)
    {
        start(FIsHmd(idNumber), context, std::move(done));
    }

    int pendingCalls() const { return static_cast<int>(m_pending.size()); }

private:
    struct Pending
    {
        CallKind kind = CallKind::OpenData;
        bool hasContext = false;
        QPointer<QObject> context;
        Callback done;
        QTimer *connectTimer = nullptr;
        QTimer *callTimer = nullptr;
        CallStatus abortedFor = CallStatus::Ok;
    };

    void deliverLater(const CallResult &result, QObject *context, Callback done);
    void abortFor(http::HttpExchange *exchange, CallStatus reason);
    void finish(http::HttpExchange *exchange);
    CallResult resultOf(const http::HttpExchange &exchange, const Pending &pending) const;

    ServerSettings m_settings;
    QHash<http::HttpExchange *, Pending> m_pending;
};

} // namespace platform::appserver
