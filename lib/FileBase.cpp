/*
 * Implements the file helper root: its constructor creates the File and Copy members that the
 * accessors dereference, and it provides the daily error log path, the log-and-raise step, and INI
 * reads and writes through platform::ini.
 */
#include "lib/FileBase.h"

#include "platform/base/Error.h"
#include "platform/base/ErrorLog.h"
#include "platform/data/Connection.h"
#include "platform/ini/IniFile.h"
#include "platform/messages/Messages.h"

TclassFileBase::TclassFileBase()
{
    if (!m_file)
        m_file = std::make_unique<TclassFileBase_File>();
    if (!m_copy)
        m_copy = std::make_unique<TclassFileBase_Copy>();
}

QString TclassFileBase::DailyLogPath(const QDate &day)
{
    return platform::dailyLogPath(day);
}

void TclassFileBase::LogErrorAndRaise(const QString &text)
{
    const QString line = text + QStringLiteral("\r\n");
    platform::appendToDailyLog(text);
    // When the server connection has been lost, the raised error carries the lost-connection
    // message instead of the logged text, which is still written first.
    if (platform::data::checkLost(platform::data::connection()))
        throw platform::SqlError(platform::data::connectionLostMessage());
    throw platform::SqlError(line);
}

QString TclassFileBase::ReadIniString(const QString &fileName, const QString &section, const QString &key)
{
    return platform::ini::readString(fileName, section, key);
}

void TclassFileBase::WriteIniString(
    const QString &fileName, const QString &section, const QString &key, const QString &value)
{
    if (!platform::ini::writeString(fileName, section, key, value))
        platform::messages().showMessage(QStringLiteral("写InI文件错误，请查看输入信息是否正确！"));
}
