#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace platform::process {

// Processes of the current user whose program file name (without folder) or full path equals exeName,
// ignoring letter case.
QList<qint64> FindByName(const QString &exeName);

// Ends the processes of the current user with that program name: TERM, then KILL for those still running after
// the grace time. Returns how many were ended; -1 when one could not be ended.
int KillByName(const QString &exeName, int graceMs = 2000);

// Starts a program detached from this one. False when it could not be started.
bool StartDetached(const QString &program, const QStringList &arguments = {}, const QString &workingFolder = {});

} // namespace platform::process
