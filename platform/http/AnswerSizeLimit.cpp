/*
 * Words the cap an oversized answer passed, to follow the peer's name.
 */
#include "platform/http/AnswerSizeLimit.h"

namespace platform::http {

QString AnswerTooLargeText(qint64 maxBytes)
{
    // For example, 8388608 gives "8 MB" and 1000000 gives "1000000 字节".
    const QString size = maxBytes % (1024 * 1024) == 0 ? QStringLiteral("%1 MB").arg(maxBytes / (1024 * 1024))
                                                       : QStringLiteral("%1 字节").arg(maxBytes);
    return QStringLiteral("的应答超过 %1，已中止接收").arg(size);
}

} // namespace platform::http
