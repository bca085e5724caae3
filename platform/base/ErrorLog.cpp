/*
 * Writes entries to the daily log in the machine folder by getting a descriptor from
 * openForWriting and wrapping it in a QFile; keepInDailyLog turns a failed write into a warning.
 */
#include "platform/base/ErrorLog.h"

#include "platform/base/ChosenFile.h"
#include "platform/base/Clock.h"
#include "platform/base/Error.h"
#include "platform/base/Paths.h"

#include <QDebug>
#include <QFile>

#include <unistd.h>

namespace platform {

QString dailyLogPath(const QDate &day)
{
    // M and d have no leading zeros, so month 3, day 5 gives "-3-5" in the name.
    return paths::machineFolder() + day.toString(QStringLiteral("yyyy-M-d")) + QStringLiteral("Log.Txt");
}

void appendToDailyLog(const QString &text)
{
    const QString path = dailyLogPath(clock().today());
    // never through a link planted in the machine folder, nor into a pipe put there
    int fd = -1;
    try {
        // Append mode with owner-only creation, so a new log file gets mode 0600.
        fd = paths::openForWriting(path, paths::Opening::Append, true);
    } catch (const FileError &e) {
        throw FileError(QStringLiteral("无法写入日志文件 %1: %2").arg(path, e.message()));
    }
    QFile file;
    // With AutoCloseHandle the QFile owns the descriptor once opened; only a failed open leaves it
    // to be closed here.
    if (!file.open(fd, QIODevice::WriteOnly | QIODevice::Append, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        throw FileError(QStringLiteral("无法写入日志文件 %1: %2").arg(path, file.errorString()));
    }
    const QByteArray bytes = (text + QStringLiteral("\r\n")).toUtf8();
    if (file.write(bytes) != bytes.size() || !file.flush())
        throw FileError(QStringLiteral("无法写入日志文件 %1: %2").arg(path, file.errorString()));
    file.close();
}

void keepInDailyLog(const QString &text)
{
    try {
        appendToDailyLog(text);
    } catch (const AppError &e) {
        qWarning().noquote() << e.message() << text;
    }
}

} // namespace platform
