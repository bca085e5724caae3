#pragma once

#include <QString>
#include <QtGlobal>

namespace platform::http {

// The largest answer a client of an outside server (the vendor's application server, the SMS gateway) reads into
// memory, counted as sent and as decoded. Real answers stay far below it.
inline constexpr qint64 MaxAnswerBytes = 8 * 1024 * 1024;

// "的应答超过 8 MB，已中止接收", to follow the name of the peer.
QString AnswerTooLargeText(qint64 maxBytes = MaxAnswerBytes);

} // namespace platform::http
