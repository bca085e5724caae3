/*
 * Finds skelvan.ini in the installation folder, reads the trimmed server and publickey values from
 * its [update] section, and decodes the key through platform/crypto.
 */
#include "updater/UpdateSettings.h"

#include "platform/base/Paths.h"
#include "platform/crypto/Signature.h"
#include "platform/ini/IniFile.h"

namespace skelvan {

QString UpdateSettings::FileName(const QString &installationFolder)
{
    return platform::paths::withTrailingSeparator(installationFolder) + QStringLiteral("skelvan.ini");
}

UpdateSettings UpdateSettings::Read(const QString &installationFolder)
{
    const QString file = FileName(installationFolder);
    const QString section = QStringLiteral("update");
    UpdateSettings settings;
    settings.server = platform::ini::readString(file, section, QStringLiteral("server")).trimmed();
    settings.publicKeyText = platform::ini::readString(file, section, QStringLiteral("publickey")).trimmed();
    // The raw text is kept beside the decoded key so Updater can tell a missing key from one that
    // failed to decode.
    settings.publicKey = platform::crypto::decodeSignaturePublicKey(settings.publicKeyText);
    return settings;
}

} // namespace skelvan
