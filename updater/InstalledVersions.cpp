/*
 * Stores each executable's installed version as a key in section [installed] of versions.ini,
 * reading and writing through platform/ini and checking read values with ParseVersion.
 */
#include "updater/InstalledVersions.h"

#include "platform/base/Paths.h"
#include "platform/ini/IniFile.h"
#include "updater/UpdateManifest.h"

namespace skelvan::installed {

namespace {

const QString section = QStringLiteral("installed");

} // namespace

QString FileName(const QString &installationFolder)
{
    return platform::paths::withTrailingSeparator(installationFolder) + QStringLiteral("versions.ini");
}

std::optional<QVersionNumber> Version(const QString &installationFolder, const QString &executableName)
{
    // Trimming lets spaces around the value pass; an empty or missing value fails ParseVersion's
    // pattern and gives nothing.
    return ParseVersion(platform::ini::readString(FileName(installationFolder), section, executableName).trimmed());
}

bool RecordVersion(const QString &installationFolder, const QString &executableName, const QVersionNumber &version)
{
    return platform::ini::writeString(FileName(installationFolder), section, executableName, version.toString());
}

} // namespace skelvan::installed
