#include "lib/FileBase.h"

#include "platform/base/Clock.h"
#include "platform/base/Error.h"
#include "platform/base/Paths.h"
#include "platform/data/Connection.h"
#include "platform/ini/IniFile.h"
#include "platform/messages/Messages.h"

#include <QFile>

TclassFileBase::TclassFileBase()
{
    if (!m_file)
        m_file = std::make_unique<TclassFileBase_File>();
    if (!m_copy)
        m_copy = std::make_unique<TclassFileBase_Copy>();
}

QString TclassFileBase::DailyLogPath(const QDate &day)
{
    return platform::paths::machineFolder() + day.toString(QStringLiteral("yyyy-M-d")) + QStringLiteral("Log.Txt");
}

namespace {

void appendToLog(const QString &line)
{
    const QString path = TclassFileBase::DailyLogPath(platform::clock().today());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
        throw platform::FileError(QStringLiteral("无法写入日志文件 %1: %2").arg(path, file.errorString()));
    const QByteArray bytes = line.toUtf8();
    if (file.write(bytes) != bytes.size())
        throw platform::FileError(QStringLiteral("无法写入日志文件 %1: %2").arg(path, file.errorString()));
    file.close();
}

} // namespace

void TclassFileBase::LogErrorAndRaise(const QString &text)
{
    const QString line = text + QStringLiteral("\r\n");
    appendToLog(line);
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
