/*
 * Sends one SMS notice as a form POST, its values percent-encoded from GB18030 bytes, to the
 * gateway's putMt path, and reports the outcome asynchronously. MtFormBody lays out the fields in
 * a fixed order through FormEncode, and PutMtUrl turns the configured address into the request
 * URL. Gateway keeps one HttpExchange and one single-shot timer. SendMt drops any earlier request,
 * stores the callback and starts both. finish, reached from the exchange's finished signal or from
 * the timer, maps the outcome to an MtResult and hands it to the callback once.
 */
#include "client/billing/UntCosms.h"

#include "platform/http/HttpExchange.h"
#include "platform/text/Gb18030.h"

#include <QTimer>

namespace sms {

namespace {

// The unreserved characters of percent-encoding; everything else, including '&', '=', '+' and
// space, is escaped.
bool passesUnencoded(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.'
        || c == '_' || c == '~';
}

} // namespace

QByteArray FormEncode(const QString &text)
{
    static const char hex[] = "0123456789ABCDEF";
    const QByteArray bytes = platform::text::toGb18030(text);
    QByteArray out;
    out.reserve(bytes.size() * 3);
    for (const char ch : bytes) {
        const auto c = static_cast<unsigned char>(ch);
        if (passesUnencoded(c)) {
            out += char(c);
        } else {
            out += '%';
            // High nibble, then low: byte 0x20 becomes "%20".
            out += hex[c >> 4];
            out += hex[c & 0x0F];
        }
    }
    return out;
}

QByteArray MtFormBody(const MtMessage &m)
{
    // A null value writes the name with an empty value ("MD5str=").
    const std::pair<const char *, const QString *> fields[]
        = {{"CorpID", &m.CorpId}, {"LoginName", &m.LoginName}, {"Password", &m.Password}, {"MD5str", nullptr},
            {"MsgFormat", &m.MsgFormat}, {"Mobs", &m.Mobs}, {"MmsTitle", &m.MmsTitle}, {"Msg", &m.Msg},
            {"MTLevel", &m.MtLevel}, {"SubNumber", &m.SubNumber}, {"LinkID", &m.LinkId}};
    QByteArray body;
    for (const auto &[name, value] : fields) {
        // '&' goes only between fields, never leading or trailing.
        if (!body.isEmpty())
            body += '&';
        body += name;
        body += '=';
        if (value)
            body += FormEncode(*value);
    }
    return body;
}

bool IsAccepted(const QString &reply)
{
    // A bare prefix test: any reply starting with these three characters counts as accepted.
    return reply.startsWith(QLatin1String("100"));
}

QUrl PutMtUrl(const QString &gatewayAddress)
{
    QString address = gatewayAddress.trimmed();
    if (address.isEmpty())
        return {};
    if (!address.contains(QLatin1String("://")))
        address.prepend(QLatin1String("http://"));
    QUrl url(address, QUrl::StrictMode);
    // An empty, unparsable or hostless address yields an empty QUrl, which SendMt reports as a
    // wrong address.
    if (!url.isValid() || url.host().isEmpty())
        return {};
    // Replaces any path typed with the address.
    url.setPath(QStringLiteral("/sms/putMt/"));
    return url;
}

Gateway::Gateway(const QString &gatewayAddress, QObject *parent)
    : QObject(parent)
    , m_url(PutMtUrl(gatewayAddress))
    , m_exchange(new platform::http::HttpExchange(this))
    , m_timer(new QTimer(this))
{
    m_timer->setSingleShot(true);
    connect(m_timer, &QTimer::timeout, this, [this] {
        // Only a request still running times out; m_timedOut is set before the abort, so finish
        // reports the time-out and not the abort's failure.
        if (m_exchange->running()) {
            m_timedOut = true;
            m_exchange->abort();
            finish();
        }
    });
    connect(m_exchange, &platform::http::HttpExchange::finished, this, &Gateway::finish);
}

Gateway::~Gateway()
{
    abort();
}

void Gateway::setAddress(const QString &gatewayAddress)
{
    m_url = PutMtUrl(gatewayAddress);
}

bool Gateway::busy() const
{
    return m_exchange->running();
}

void Gateway::SendMt(const MtMessage &message, std::function<void(const MtResult &)> done)
{
    // An earlier request's callback is dropped and never runs.
    abort();
    m_done = std::move(done);
    if (!m_url.isValid()) {
        // The wrong-address result is delivered from the event loop, so done never runs inside
        // SendMt.
        QTimer::singleShot(0, this, [this] {
            auto done = std::move(m_done);
            if (done)
                done({false, QStringLiteral("短信网关地址不正确")});
        });
        return;
    }
    platform::http::HttpRequest request;
    request.url = m_url;
    request.headers = {{"Content-Type", "application/x-www-form-urlencoded"}};
    request.body = MtFormBody(message);
    m_timedOut = false;
    m_exchange->start(request);
    m_timer->start(m_timeoutMs);
}

void Gateway::abort()
{
    m_timer->stop();
    // The callback is cleared before the exchange is aborted, so a finish reached through that
    // abort calls nothing.
    m_done = nullptr;
    m_exchange->abort();
}

void Gateway::finish()
{
    m_timer->stop();
    const platform::http::HttpResult &answer = m_exchange->result();
    const QString peer = QStringLiteral("短信网关");
    MtResult result;
    // Checked in this order; only an answer below 400 that neither timed out, failed nor
    // redirected sets Answered, and only then is Accepted tested.
    if (m_timedOut) {
        result.Reply = QStringLiteral("短信网关无应答（超时）");
    } else if (!answer.ok()) {
        result.Reply = platform::http::FailureText(answer, peer);
    } else if (answer.isRedirect()) {
        result.Reply = QStringLiteral("短信网关要求转到另一地址（%1），为保护帐号和密码没有跟随，短信未发送")
                           .arg(platform::http::RedirectTarget(answer, m_url));
    } else if (answer.status >= 400) {
        result.Reply = platform::http::StatusText(answer, peer);
    } else {
        result.Reply = platform::text::decodeLegacyText(answer.body);
        result.Accepted = IsAccepted(result.Reply);
        result.Answered = true;
    }
    // The callback is taken out and cleared before the call, so done may start the next notice
    // with SendMt without its new callback being wiped.
    auto done = std::move(m_done);
    m_done = nullptr;
    if (done)
        done(result);
}

} // namespace sms
