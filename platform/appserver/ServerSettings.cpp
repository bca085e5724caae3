/*
 * Turns configured texts into ServerSettings and the settings into the URL every call is posted
 * to; EndpointUrl returns an empty URL with a reason when the address or port is unusable.
 */
#include "ServerSettings.h"

namespace platform::appserver {

ServerSettings ServerSettings::FromTexts(const QString &address, const QString &portText, const QString &serverName)
{
    ServerSettings settings;
    settings.address = address.trimmed();
    bool ok = false;
    const int port = portText.trimmed().toInt(&ok);
    // A port text that is not a whole number gives 0, e.g. "80a" becomes 0, which EndpointUrl
    // rejects.
    settings.port = ok ? port : 0;
    settings.serverName = serverName.trimmed();
    return settings;
}

QUrl EndpointUrl(const ServerSettings &settings, QString *error)
{
    QString host = settings.address.trimmed();
    bool https = settings.https;
    const QString httpsPrefix = QStringLiteral("https://");
    const QString httpPrefix = QStringLiteral("http://");
    if (host.startsWith(httpsPrefix, Qt::CaseInsensitive)) {
        https = true;
        host = host.mid(httpsPrefix.size());
    } else if (host.startsWith(httpPrefix, Qt::CaseInsensitive)) {
        host = host.mid(httpPrefix.size());
    }
    if (host.endsWith(QLatin1Char('/')))
        host.chop(1);
    // Brackets around an IPv6 literal are removed before setHost, so "[::1]" is passed as "::1".
    if (host.startsWith(QLatin1Char('[')) && host.endsWith(QLatin1Char(']')))
        host = host.mid(1, host.size() - 2);

    QUrl url;
    url.setScheme(https ? QStringLiteral("https") : QStringLiteral("http"));
    url.setHost(host, QUrl::StrictMode);
    url.setPath(QString::fromLatin1(EndpointPath));
    // Only one trailing slash was chopped, so a path left after the host, e.g. "h/x", still holds
    // a slash and is refused as an invalid address.
    if (host.isEmpty() || host.contains(QLatin1Char('/')) || url.host().isEmpty() || !url.isValid()) {
        if (error)
            *error = QStringLiteral("应用服务器地址无效：%1").arg(settings.address);
        return {};
    }
    if (settings.port < 1 || settings.port > 65535) {
        if (error)
            *error = QStringLiteral("应用服务器端口无效：%1").arg(settings.port);
        return {};
    }
    url.setPort(settings.port);
    return url;
}

} // namespace platform::appserver
