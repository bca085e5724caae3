#include "client/core/DataFolder.h"

#include "client/core/DatabaseChoice.h"
#include "client/core/Schema.h"
#include "platform/base/Error.h"
#include "platform/base/Paths.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <cstdio>
#include <unistd.h>

namespace core {

namespace {

// What this run made, so that a failure takes it away again; the rest of the folder is the user's.
class MadeHere
{
public:
    ~MadeHere()
    {
        if (m_kept)
            return;
        for (auto it = m_paths.crbegin(); it != m_paths.crend(); ++it) {
            if (QFileInfo(*it).isDir())
                QDir().rmdir(*it);
            else
                QFile::remove(*it);
        }
    }
    void add(const QString &path) { m_paths << path; }
    void keep() { m_kept = true; }

private:
    QStringList m_paths;
    bool m_kept = false;
};

void ensureFolder(const QString &folder, MadeHere &made)
{
    if (QFileInfo(folder).isDir())
        return;
    if (!platform::paths::ensurePrivateFolder(folder))
        throw platform::AppError(QStringLiteral("无法创建文件夹: ") + folder);
    made.add(folder);
}

// The files and folders of `from` that `to` lacks; what `to` has is left as it is.
void copyMissing(const QString &from, const QString &to, MadeHere &made)
{
    QDirIterator it(from, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString source = it.next();
        const QString target = to + QDir(from).relativeFilePath(source);
        if (it.fileInfo().isDir()) {
            ensureFolder(target, made);
            continue;
        }
        if (QFileInfo::exists(target) || QFileInfo(target).isSymLink())
            continue;
        ensureFolder(QFileInfo(target).absolutePath(), made);
        // QFile::copy never replaces: a file that appeared meanwhile is kept
        if (!QFile::copy(source, target)) {
            if (QFileInfo::exists(target))
                continue;
            throw platform::AppError(QStringLiteral("无法复制文件: ") + source);
        }
        made.add(target);
        QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner);
    }
}

// A new database under a name of its own, then put in place only where no database is: two programs starting on
// the same folder at once never replace each other's.
void createDatabaseInPlace(const QString &path, MadeHere &made)
{
    for (const char *log : {"-wal", "-journal"})
        if (QFileInfo::exists(path + QLatin1String(log)))
            throw platform::AppError(QStringLiteral("数据库文件 %1 不见了，但它的日志文件 %2 还在。请从备份恢复数据库，"
                                                    "或把日志文件移走后再启动。")
                                         .arg(QDir::toNativeSeparators(path),
                                             QDir::toNativeSeparators(path + QLatin1String(log))));
    const QString fresh
        = path + QStringLiteral(".new-%1").arg(QRandomGenerator::global()->generate64() & 0xFFFFFFFFFFFFull, 12, 16,
                                    QLatin1Char('0'));
    CreateDatabaseFile(fresh); // closed again: its log is folded in and gone
    const QByteArray source = QFile::encodeName(fresh);
    const QByteArray target = QFile::encodeName(path);
    bool placed = ::link(source.constData(), target.constData()) == 0;
    int error = placed ? 0 : errno;
    if (!placed && (error == EPERM || error == ENOSYS || error == EOPNOTSUPP)) {
        // file systems without hard links (FAT): look, then rename
        if (QFileInfo::exists(path))
            error = EEXIST;
        else if (std::rename(source.constData(), target.constData()) == 0)
            placed = true;
        else
            error = errno;
    }
    QFile::remove(fresh);
    if (placed) {
        made.add(path);
        return;
    }
    // EEXIST: another program made it meanwhile, and that one is used
    if (error != EEXIST)
        throw platform::AppError(QStringLiteral("无法建立数据库文件: ") + path);
}

} // namespace

void PrepareDataFolder(const QString &folder)
{
    const QString root = platform::paths::withTrailingSeparator(folder);
    const bool isNew = !QFileInfo::exists(root);
    if (isNew && !platform::paths::ensurePrivateFolder(root))
        throw platform::AppError(QStringLiteral("无法创建数据文件夹: ") + root);
    if (!QFileInfo(root).isDir())
        throw platform::AppError(QStringLiteral("数据文件夹不是文件夹: ") + root);
    try {
        MadeHere made;
        const QString resources = platform::paths::resourcesFolder();
        if (QFileInfo(resources).isDir())
            copyMissing(resources, root, made);
        else if (isNew)
            throw platform::AppError(
                QStringLiteral("找不到程序的资源文件夹 %1（可用 KELVORA_RESOURCES 指定），无法创建数据文件夹: %2")
                    .arg(resources, root));
        // a workstation on a server keeps no database file of its own
        const QString database = root + QStringLiteral("fw.db");
        if (!ReadDatabaseChoice(root + QStringLiteral("login.ini")).server
            && !(QFileInfo::exists(database) || QFileInfo(database).isSymLink()))
            createDatabaseInPlace(database, made);
        made.keep();
    } catch (...) {
        if (isNew)
            QDir(root).removeRecursively();
        throw;
    }
}

} // namespace core
