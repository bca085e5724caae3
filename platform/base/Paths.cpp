#include "platform/base/Paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace platform::paths {

namespace {

QString g_dataFolder;
QString g_machineFolder;

QString xdgFolder(const char *variable, const QString &fallbackBelowHome)
{
    const QString value = qEnvironmentVariable(variable);
    if (!value.isEmpty())
        return value;
    return QDir::homePath() + QLatin1Char('/') + fallbackBelowHome;
}

} // namespace

QString withTrailingSeparator(const QString &folder)
{
    if (folder.isEmpty() || folder.endsWith(QLatin1Char('/')))
        return folder;
    return folder + QLatin1Char('/');
}

QString dataFolder()
{
    if (g_dataFolder.isEmpty()) {
        const QString fromEnv = qEnvironmentVariable("KELVORA_DATA");
        g_dataFolder = fromEnv.isEmpty()
            ? xdgFolder("XDG_DATA_HOME", QStringLiteral(".local/share")) + QStringLiteral("/kelvora")
            : fromEnv;
        g_dataFolder = withTrailingSeparator(QDir::cleanPath(QDir(g_dataFolder).absolutePath()));
    }
    return g_dataFolder;
}

void setDataFolder(const QString &folder)
{
    g_dataFolder = folder.isEmpty() ? QString() : withTrailingSeparator(QDir::cleanPath(QDir(folder).absolutePath()));
}

QString machineFolder()
{
    if (g_machineFolder.isEmpty()) {
        const QString fromEnv = qEnvironmentVariable("KELVORA_MACHINE");
        g_machineFolder = fromEnv.isEmpty()
            ? xdgFolder("XDG_CONFIG_HOME", QStringLiteral(".config")) + QStringLiteral("/kelvora")
            : fromEnv;
        g_machineFolder = withTrailingSeparator(QDir::cleanPath(QDir(g_machineFolder).absolutePath()));
    }
    ensurePrivateFolder(g_machineFolder);
    return g_machineFolder;
}

void setMachineFolder(const QString &folder)
{
    g_machineFolder
        = folder.isEmpty() ? QString() : withTrailingSeparator(QDir::cleanPath(QDir(folder).absolutePath()));
}

QString resourcesFolder()
{
    const QString fromEnv = qEnvironmentVariable("KELVORA_RESOURCES");
    if (!fromEnv.isEmpty())
        return withTrailingSeparator(fromEnv);
    const QString besideProgram = programFolder() + QStringLiteral("resources");
    if (QFileInfo(besideProgram).isDir())
        return withTrailingSeparator(besideProgram);
    return withTrailingSeparator(QStringLiteral(KELVORA_SOURCE_RESOURCES));
}

QString programFolder()
{
    if (QCoreApplication::instance())
        return withTrailingSeparator(QCoreApplication::applicationDirPath());
    return withTrailingSeparator(
        QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget().section(QLatin1Char('/'), 0, -2));
}

bool ensurePrivateFolder(const QString &folder)
{
    QDir dir(folder);
    if (!dir.exists() && !dir.mkpath(QStringLiteral(".")))
        return false;
    return QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

} // namespace platform::paths
