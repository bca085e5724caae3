#pragma once

#include <QString>
#include <QVersionNumber>

#include <optional>

namespace skelvan {

// The versions of the programs in an installation folder: "versions.ini" there, section [installed], one key per
// executable name ("kelvora=1.4.0"). The build writes it beside the programs; the updater rewrites a program's
// entry after it has installed a new version.
namespace installed {

QString FileName(const QString &installationFolder);

// Nothing when the file, the entry or a readable version is missing.
std::optional<QVersionNumber> Version(const QString &installationFolder, const QString &executableName);

// False when the file could not be written.
bool RecordVersion(const QString &installationFolder, const QString &executableName, const QVersionNumber &version);

} // namespace installed

} // namespace skelvan
