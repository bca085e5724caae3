#include "platform/base/PeerText.h"

namespace platform {

QString PeerText(const QString &text)
{
    if (text.size() <= PeerTextLength)
        return text;
    qsizetype keep = PeerTextLength;
    if (text.at(keep - 1).isHighSurrogate())
        --keep;
    return text.first(keep) + QStringLiteral("……");
}

QString PeerLatin1Text(QByteArrayView latin1)
{
    // only the bytes that can be shown are converted
    return PeerText(QString::fromLatin1(latin1.first(qMin(latin1.size(), PeerTextLength + 1))));
}

} // namespace platform
