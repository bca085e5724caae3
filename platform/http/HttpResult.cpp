/*
 * Helpers over HttpResult. They look up headers without regard to case, sort failures into
 * connection failures and answer failures, and build the operator's texts from a result and a
 * peer's name.
 */
#include "platform/http/HttpResult.h"

#include "platform/http/AnswerSizeLimit.h"

#include "platform/base/PeerText.h"

namespace platform::http {

QByteArray HttpResult::header(const QByteArray &name) const
{
    for (const auto &[key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

QList<QByteArray> HttpResult::headerItems(const QByteArray &name) const
{
    QList<QByteArray> items;
    for (const auto &[key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) != 0)
            continue;
        // Every comma splits, so "gzip,,deflate " yields gzip and deflate, with the empty item
        // dropped.
        for (const QByteArray &item : value.split(',')) {
            const QByteArray trimmed = item.trimmed();
            if (!trimmed.isEmpty())
                items.append(trimmed);
        }
    }
    return items;
}

// Closed counts as a connection failure. BadAnswer, TooLarge, BadCompression and InvalidUrl do
// not.
bool IsConnectionFailure(HttpFailure failure)
{
    switch (failure) {
    case HttpFailure::NoTls:
    case HttpFailure::HostNotFound:
    case HttpFailure::Refused:
    case HttpFailure::Network:
    case HttpFailure::Tls:
    case HttpFailure::Closed:
        return true;
    default:
        return false;
    }
}

QString FailureText(const HttpResult &result, const QString &peer)
{
    switch (result.failure) {
    case HttpFailure::None:
        return {};
    case HttpFailure::InvalidUrl:
        return peer + QStringLiteral("的地址无效：") + result.reason;
    case HttpFailure::TooLarge:
        // The text names the default cap, MaxAnswerBytes, and leaves result.reason unused.
        return peer + AnswerTooLargeText();
    case HttpFailure::BadAnswer:
        return peer + QStringLiteral("的应答无法识别：") + result.reason;
    case HttpFailure::BadCompression:
        return peer + QStringLiteral("的应答无法解压：") + result.reason;
    case HttpFailure::Closed:
        return peer + QStringLiteral("断开了连接：") + result.reason;
    default:
        // NoTls, HostNotFound, Refused, Network and Tls fall here, with the peer placed after
        // "连接不上".
        return QStringLiteral("连接不上") + peer + QStringLiteral("：") + result.reason;
    }
}

QString StatusText(const HttpResult &result, const QString &peer)
{
    return peer
        + QStringLiteral("应答错误：HTTP %1 %2").arg(result.status).arg(PeerLatin1Text(result.reasonPhrase)).trimmed();
}

QString RedirectTarget(const HttpResult &result, const QUrl &requestUrl)
{
    const QByteArray location = result.header("Location").trimmed();
    if (location.isEmpty())
        return QStringLiteral("未说明");
    const QUrl target = QUrl::fromEncoded(location);
    // A Location such as /login resolves against the request's URL to a full address. One that
    // yields no valid URL with a host is shown as sent.
    const QUrl resolved = target.isValid() ? requestUrl.resolved(target) : QUrl();
    return PeerText(
        resolved.isValid() && !resolved.host().isEmpty() ? resolved.toString() : QString::fromUtf8(location));
}

} // namespace platform::http
