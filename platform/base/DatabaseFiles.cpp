#include "platform/base/DatabaseFiles.h"

#include "platform/base/Paths.h"

#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

namespace platform::paths {

bool isDatabaseFile(const QString &path)
{
    const QFileInfo chosen(path);
    // the folder as it really is, links resolved; stat and realpath open no file
    const QString folder = QFileInfo(chosen.absolutePath()).canonicalFilePath();
    const QString data = QFileInfo(dataFolder()).canonicalFilePath();
    struct stat chosenStat {};
    const bool exists = ::stat(QFile::encodeName(path).constData(), &chosenStat) == 0;
    for (const char *suffix : {"", "-wal", "-shm", "-journal"}) {
        const QString name = QStringLiteral("fw.db") + QLatin1String(suffix);
        if (!folder.isEmpty() && folder == data && chosen.fileName() == name)
            return true;
        struct stat own {};
        if (exists && ::stat(QFile::encodeName(dataFolder() + name).constData(), &own) == 0
            && own.st_dev == chosenStat.st_dev && own.st_ino == chosenStat.st_ino)
            return true;
    }
    return false;
}

bool isNonRegularFile(const QString &path)
{
    struct stat st {};
    // a dangling link or nothing at all: a new file is made there
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return false;
    return !S_ISREG(st.st_mode);
}

} // namespace platform::paths
