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

// Processes of the current user that run the executable file at that path (as /proc/PID/exe shows it, also when
// the file has since been replaced or deleted). The same name in another folder does not match; nor does a
// program that merely names the path on its command line.
QList<qint64> FindByExecutable(const QString &path);

// Ends the processes FindByExecutable finds, as KillByName does.
int KillByExecutable(const QString &path, int graceMs = 2000);

// Starts a program detached from this one. False when it could not be started.
bool StartDetached(const QString &program, const QStringList &arguments = {}, const QString &workingFolder = {});

} // namespace platform::process
