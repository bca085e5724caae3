#pragma once

#include <QDate>
#include <QString>

namespace platform {

// The daily error log in the machine folder: "<yyyy-M-d>Log.Txt", one entry per line (CR LF).
QString dailyLogPath(const QDate &day);
// Appends the text and CR LF to today's log. Raises FileError when it cannot be written.
void appendToDailyLog(const QString &text);
// The same for what the operator is not shown (a driver's text behind a plain sentence): a log that cannot be
// written is reported as a warning instead, so the sentence still reaches the operator.
void keepInDailyLog(const QString &text);

} // namespace platform
