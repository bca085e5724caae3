#pragma once

#include <QString>
#include <QUrl>

namespace skelvan {

// The host part of a download address "http://host/path" (scheme optional, in any case). A port written after
// the host ("host:8080") stays part of it.
QString UrlHost(const QString &url);
// The path part without its leading "/"; the whole text after the scheme when it has no "/".
QString UrlPath(const QString &url);

// The address to request: http on the host's port (80 when none is written). Invalid when the host or its
// port is not usable.
QUrl RequestUrl(const QString &url);

} // namespace skelvan
