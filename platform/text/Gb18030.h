#pragma once

#include <QByteArray>
#include <QString>

namespace platform::text {

// GB18030 (a superset of GBK and GB2312) through ICU's converter.
QString fromGb18030(const QByteArray &bytes);
QByteArray toGb18030(const QString &text);

// True when the bytes are well-formed UTF-8.
bool isValidUtf8(const QByteArray &bytes);

// Text of a file that may be legacy: UTF-8 when valid (a leading BOM dropped), else GB18030.
QString decodeLegacyText(const QByteArray &bytes);

} // namespace platform::text
