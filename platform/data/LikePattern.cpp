#include "platform/data/LikePattern.h"

namespace platform {

QString LikeContains(const QString &text)
{
    QString escaped;
    escaped.reserve(text.size() + 2);
    for (const QChar c : text) {
        if (c == QLatin1Char('\\') || c == QLatin1Char('%') || c == QLatin1Char('_'))
            escaped += QLatin1Char('\\');
        escaped += c;
    }
    return QLatin1Char('%') + escaped + QLatin1Char('%');
}

QString LikeContainsSql(const QString &column)
{
    // without regard to letter case on both engines, as SQLite's like compares
    return QStringLiteral("lower(coalesce(%1, '')) like lower(?) escape '\\'").arg(column);
}

} // namespace platform
