/*
 * Reads Nuvreth's start settings from two INI files in the machine folder.
 */
#include "support_client/NuvrethSettings.h"

#include "platform/ini/IniFile.h"

namespace nuvreth {

NuvrethSettings ReadNuvrethSettings(const QString &machineFolder)
{
    // machineFolder is joined by plain concatenation, so it must already end with a path
    // separator.
    const QString serverIni = machineFolder + QStringLiteral("server.ini");
    const QString section = QStringLiteral("login1");
    NuvrethSettings settings;
    // The raw server1, dk and zjc texts go to ServerSettings::FromTexts, which turns them into the
    // client's settings.
    settings.server = platform::appserver::ServerSettings::FromTexts(
        platform::ini::readString(serverIni, section, QStringLiteral("server1")),
        platform::ini::readString(serverIni, section, QStringLiteral("dk")),
        platform::ini::readString(serverIni, section, QStringLiteral("zjc")));
    settings.accountName = platform::ini::readString(
        machineFolder + QStringLiteral("Pradel_mf_.ini"), QStringLiteral("TLoadForm"), QStringLiteral("RzEdit1_Text"));
    return settings;
}

} // namespace nuvreth
