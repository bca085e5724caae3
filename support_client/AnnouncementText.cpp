/*
 * Builds the plain-text announcement memo from the server's announcement rows, one block per row
 * in the order given, with dates cut to their calendar part.
 */
#include "support_client/AnnouncementText.h"

#include <QDate>
#include <QStringList>

namespace nuvreth {

namespace {

QString DateText(const QVariant &value)
{
    const QString text = value.toString().trimmed();
    // Only the first ten characters are parsed as an ISO date, so a date followed by a time keeps
    // just its yyyy-MM-dd part; text that is no date is shown trimmed as it came.
    const QDate date = QDate::fromString(text.left(10), Qt::ISODate);
    return date.isValid() ? date.toString(QStringLiteral("yyyy-MM-dd")) : text;
}

} // namespace

QString AnnouncementText(const platform::appserver::Table &announcements)
{
    QStringList lines;
    for (int row = 0; row < announcements.rows.size(); ++row) {
        lines << QStringLiteral("公告内容：") << announcements.value(row, QStringLiteral("gg")).toString()
              << QStringLiteral("--------公告发布日期：") + DateText(announcements.value(row, QStringLiteral("ggdate")))
              << QString(36, QLatin1Char('-'));
    }
    return lines.join(QLatin1Char('\n'));
}

} // namespace nuvreth
