#include "platform/http/AnswerSizeLimit.h"

#include <QNetworkReply>
#include <QNetworkRequest>

namespace platform::http {

namespace {

constexpr const char *TooLargeProperty = "kelvoraAnswerTooLarge";

} // namespace

void LimitAnswerSize(QNetworkReply *reply, qint64 maxBytes)
{
    const auto check = [reply, maxBytes](qint64 received) {
        if (!reply->isRunning() || AnswerTooLarge(reply))
            return;
        const qint64 announced = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong();
        if (announced > maxBytes || received > maxBytes || reply->bytesAvailable() > maxBytes) {
            reply->setProperty(TooLargeProperty, true);
            reply->abort(); // finished follows
        }
    };
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [check] { check(0); });
    QObject::connect(reply, &QNetworkReply::readyRead, reply, [check] { check(0); });
    QObject::connect(
        reply, &QNetworkReply::downloadProgress, reply, [check](qint64 received, qint64) { check(received); });
}

bool AnswerTooLarge(const QNetworkReply *reply)
{
    return reply->property(TooLargeProperty).toBool();
}

QString AnswerTooLargeText(qint64 maxBytes)
{
    const QString size = maxBytes % (1024 * 1024) == 0 ? QStringLiteral("%1 MB").arg(maxBytes / (1024 * 1024))
                                                       : QStringLiteral("%1 字节").arg(maxBytes);
    return QStringLiteral("的应答超过 %1，已中止接收").arg(size);
}

} // namespace platform::http
