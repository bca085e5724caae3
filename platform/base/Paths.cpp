/*
 * Works out the program's folders. The data and per-machine folders are resolved once, from their
 * own environment variable or else the XDG base folder below home. They are then made absolute,
 * cleaned, given a trailing '/' and cached in file-level strings until a setter replaces or clears
 * them. The resources and program folders are worked out again on every call. machineFolder() also
 * creates its folder owner-only through ensurePrivateFolder each time it is asked.
 */
#include "platform/base/Paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <cerrno>
#include <sys/stat.h>

namespace platform::paths {

namespace {

// Empty means not yet resolved, so the next call computes the folder again from the environment.
QString g_dataFolder;
QString g_machineFolder;

// A variable that is set but empty counts as unset: with XDG_DATA_HOME empty and home /home/a,
// ".local/share" gives /home/a/.local/share.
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
    // An empty folder stays empty rather than becoming "/", which would name the root.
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
        // A relative path resolves against the working directory at the first call. cleanPath
        // folds "a/./b/../c" to "a/c" and drops any trailing '/', which is then added back.
        g_dataFolder = withTrailingSeparator(QDir::cleanPath(QDir(g_dataFolder).absolutePath()));
    }
    return g_dataFolder;
}

void setDataFolder(const QString &folder)
{
    // An empty folder clears the cache, so the next dataFolder() resolves from the environment
    // again.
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
    // Runs on every call, not only the first, so a folder removed while the program runs is made
    // again; its result is not checked here.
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
    // programFolder() already ends with '/', so the names join directly.
    return programFolder() + QStringLiteral("resources/");
}

QString programFolder()
{
    // Without an application object, the link /proc/self/exe names the executable and section(…,
    // 0, -2) drops its last part: /opt/k/bin/app gives /opt/k/bin.
    if (QCoreApplication::instance())
        return withTrailingSeparator(QCoreApplication::applicationDirPath());
    return withTrailingSeparator(
        QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget().section(QLatin1Char('/'), 0, -2));
}

bool ensurePrivateFolder(const QString &folder)
{
    const QString path = QDir::cleanPath(QDir(folder).absolutePath());
    if (QFileInfo(path).isDir())
        return true;
    // the missing folders, from the outermost in
    QStringList missing;
    // Walks up to the first level that exists. For /a/b/c with only /a present, missing becomes
    // [/a/b, /a/b/c]. The root test stops the loop when path() no longer changes.
    for (QString level = path; !QFileInfo::exists(level); level = QFileInfo(level).path()) {
        missing.prepend(level);
        if (level == QFileInfo(level).path())
            break;
    }
    for (const QString &level : std::as_const(missing)) {
        const QByteArray name = QFile::encodeName(level);
        // mkdir applies the umask to S_IRWXU, which is why chmod follows it for every folder made
        // here.
        if (::mkdir(name.constData(), S_IRWXU) != 0) {
            if (errno == EEXIST && QFileInfo(level).isDir())
                continue; // made by someone else meanwhile: theirs, left as it is
            return false;
        }
        // exactly owner-only, whatever the umask
        if (::chmod(name.constData(), S_IRWXU) != 0)
            return false;
    }
    // A path that exists as a file creates nothing and ends here as false.
    return QFileInfo(path).isDir();
}

} // namespace platform::paths
