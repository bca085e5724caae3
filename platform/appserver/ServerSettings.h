#pragma once

#include <QString>
#include <QUrl>

namespace platform::appserver {

// Where the vendor's application server is and how long a call may take.
struct ServerSettings
{
    QString address; // host name or IP address, optionally "http://host" or "https://host"
    int port = 0;
    QString serverName; // the server object the calls are meant for
    bool https = false; // also switched on by an address starting with "https://"
    int connectTimeoutMs = 5000;
    int callTimeoutMs = 15000;

    // From the texts of an INI file: address, port as decimal text, server name. A port text that is not a whole
    // number gives port 0, which a call reports as an invalid setting.
    static ServerSettings FromTexts(const QString &address, const QString &portText, const QString &serverName);

    // An empty address means no server is configured: no call is made.
    bool isConfigured() const { return !address.trimmed().isEmpty(); }
};

// The endpoint of the settings, or an invalid URL with the reason in `error`.
QUrl EndpointUrl(const ServerSettings &settings, QString *error);

// The path every call is posted to.
inline constexpr const char *EndpointPath = "/appserver";

} // namespace platform::appserver
