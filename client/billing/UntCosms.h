#pragma once

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <functional>

class QTimer;

namespace platform::http {
class HttpExchange;
}

// The client of the SMS provider's HTTP gateway: one form POSTed to "/sms/putMt/" per notice.
namespace sms {

// One notice as the gateway's form takes it.
struct MtMessage
{
    QString CorpId;
    QString LoginName;
    QString Password;
    QString MsgFormat;
    QString Mobs; // mobile numbers
    QString MmsTitle;
    QString Msg;
    QString MtLevel; // priority
    QString SubNumber;
    QString LinkId;
};

// A form value percent-encoded from its GBK bytes: every byte but ASCII letters, digits, '-', '.', '_' and '~' is
// written as '%' and two upper-case hex digits, so no value can add or split a field.
QByteArray FormEncode(const QString &text);

// The form body: CorpID, LoginName, Password, MD5str (empty), MsgFormat, Mobs, MmsTitle, Msg, MTLevel, SubNumber and
// LinkID in this order, every value encoded.
QByteArray MtFormBody(const MtMessage &message);

// The gateway accepted the notice: the reply begins with "100".
bool IsAccepted(const QString &reply);

// The gateway's address with the form's path ("http://host:port" gives "http://host:port/sms/putMt/").
QUrl PutMtUrl(const QString &gatewayAddress);

// What came back for one notice: the reply body, or the error's text when the exchange failed.
struct MtResult
{
    bool Accepted = false;
    QString Reply;
    bool Answered = false; // the gateway answered itself (Reply is its text, not an error of the exchange)
};

// Sends notices one at a time without blocking; each request ends with its result or its time-out. A redirect is
// never followed (the form carries the password) and an answer larger than the limit is cut off: both end the
// request as not accepted, with the reason.
class Gateway : public QObject
{
    Q_OBJECT

public:
    explicit Gateway(const QString &gatewayAddress, QObject *parent = nullptr);
    ~Gateway() override;

    // The gateway's address ("http://host:port"), for the next request.
    void setAddress(const QString &gatewayAddress);

    // Milliseconds a request may take before it counts as not accepted.
    void setTimeout(int milliseconds) { m_timeoutMs = milliseconds; }
    int timeout() const { return m_timeoutMs; }

    // Posts the notice; done runs once, later, with the result. One request at a time.
    void SendMt(const MtMessage &message, std::function<void(const MtResult &)> done);
    bool busy() const;
    // Drops the request under way; its done never runs.
    void abort();

    static constexpr int kDefaultTimeoutMs = 20000;

private:
    void finish();

    QUrl m_url;
    int m_timeoutMs = kDefaultTimeoutMs;
    platform::http::HttpExchange *m_exchange;
    QTimer *m_timer;
    bool m_timedOut = false;
    std::function<void(const MtResult &)> m_done;
};

} // namespace sms
