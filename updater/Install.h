#pragma once

#include <QByteArray>
#include <QString>

namespace skelvan {

// Puts content in place of the executable target: written to a new file beside it, made executable (0755) and
// renamed over the target in one step, so the old executable stays as it was until the new one has fully
// replaced it. False, with the reason in *error, when it could not be done; the target is then unchanged.
bool InstallExecutable(const QByteArray &content, const QString &target, QString *error);

} // namespace skelvan
