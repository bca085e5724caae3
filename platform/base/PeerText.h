#pragma once

#include <QByteArrayView>
#include <QString>

namespace platform {

// The most characters of an outside server's text (an error it sends, a header, a reason phrase) that a message or
// a label shows. A long text would keep the window busy laying it out; its start tells the operator enough.
inline constexpr qsizetype PeerTextLength = 300;

// The text cut to PeerTextLength characters, "……" marking the cut (never inside a surrogate pair). Every place
// where a peer's text becomes part of a message goes through here.
QString PeerText(const QString &text);
// The same for bytes of a header, read as Latin-1 (a header's own character set).
QString PeerLatin1Text(QByteArrayView latin1);

} // namespace platform
