#pragma once

#include <QString>
#include <QtGlobal>

class QNetworkReply;

namespace platform::http {

// The largest answer a client of an outside server (the vendor's application server, the SMS gateway) reads into
// memory. Real answers stay far below it.
inline constexpr qint64 MaxAnswerBytes = 8 * 1024 * 1024;

// Watches a reply while it arrives and aborts it as soon as it passes `maxBytes`: by the length its headers
// announce, by the bytes received, or by the bytes decoded from a compressed body. Call it right after the request
// has been sent; the reply then finishes with AnswerTooLarge() true.
void LimitAnswerSize(QNetworkReply *reply, qint64 maxBytes = MaxAnswerBytes);

// The reply was aborted because its answer passed the limit.
bool AnswerTooLarge(const QNetworkReply *reply);

// "的应答超过 8 MB，已中止接收", to follow the name of the peer.
QString AnswerTooLargeText(qint64 maxBytes = MaxAnswerBytes);

} // namespace platform::http
