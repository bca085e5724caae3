#include "updater/Url.h"

namespace skelvan {

namespace {

QString withoutScheme(const QString &url)
{
    const QString text = url.trimmed();
    if (text.startsWith(QLatin1String("http://"), Qt::CaseInsensitive))
        return text.mid(7);
    return text;
}

} // namespace

QString UrlHost(const QString &url)
{
    const QString rest = withoutScheme(url);
    const qsizetype slash = rest.indexOf(QLatin1Char('/'));
    return slash < 0 ? rest : rest.left(slash);
}

QString UrlPath(const QString &url)
{
    const QString rest = withoutScheme(url);
    const qsizetype slash = rest.indexOf(QLatin1Char('/'));
    return slash < 0 ? rest : rest.mid(slash + 1);
}

QUrl RequestUrl(const QString &url)
{
    const QString host = UrlHost(url);
    if (host.isEmpty())
        return {};
    QUrl address(QStringLiteral("http://") + host + QLatin1Char('/') + UrlPath(url), QUrl::TolerantMode);
    // Any address QUrl cannot parse is refused, as is user info such as "name@" written before the
    // host.
    if (!address.isValid() || address.host().isEmpty() || !address.userInfo().isEmpty())
        return {};
    return address;
}

} // namespace skelvan
