#include "platform/http/AnswerSizeLimit.h"

#include <QNetworkReply>
#include <QNetworkRequest>

namespace platform::http {

namespace {

constexpr const char *TooLargeProperty = "kelvoraAnswerTooLarge";
constexpr qint64 ReadAhead = 1024 * 1024;

} // namespace

void LimitAnswerSize(QNetworkReply *reply, qint64 maxBytes)
{
    // Qt's network thread stops reading once this much waits unread, so an answer that never ends (a chunked one
    // states no length) cannot pile up faster than this thread looks at it; the checks below then see the full
    // buffer. A POST starts only after this call, from the event loop, and its request does not take over a size set
    // before it (the thread would then read a flood for as long as it lasts): the size is set again right after the
    // start, before the request can go out on a connection kept open from an earlier call, and on the first signs of
    // the request.
    const qint64 bufferSize = maxBytes + ReadAhead;
    const auto limitBuffer = [reply, bufferSize] { reply->setReadBufferSize(bufferSize); };
    limitBuffer();
    QMetaObject::invokeMethod(reply, limitBuffer, Qt::QueuedConnection);
    QObject::connect(reply, &QNetworkReply::socketStartedConnecting, reply, limitBuffer);
    QObject::connect(reply, &QNetworkReply::requestSent, reply, limitBuffer);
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
