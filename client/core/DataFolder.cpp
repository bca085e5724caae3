#include "client/core/DataFolder.h"

#include "client/core/Schema.h"
#include "platform/base/Error.h"
#include "platform/base/Paths.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

namespace core {

namespace {

void copyTree(const QString &from, const QString &to)
{
    QDirIterator it(from, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString source = it.next();
        const QString target = to + QDir(from).relativeFilePath(source);
        if (it.fileInfo().isDir()) {
            if (!platform::paths::ensurePrivateFolder(target))
                throw platform::AppError(QStringLiteral("无法创建文件夹: ") + target);
        } else {
            const QString parent = QFileInfo(target).absolutePath();
            if (!platform::paths::ensurePrivateFolder(parent))
                throw platform::AppError(QStringLiteral("无法创建文件夹: ") + parent);
            if (!QFile::copy(source, target))
                throw platform::AppError(QStringLiteral("无法复制文件: ") + source);
            QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner);
        }
    }
}

} // namespace

void PrepareDataFolder(const QString &folder)
{
    const QString root = platform::paths::withTrailingSeparator(folder);
    if (QFileInfo::exists(root))
        return;
    if (!platform::paths::ensurePrivateFolder(root))
        throw platform::AppError(QStringLiteral("无法创建数据文件夹: ") + root);
    try {
        const QString resources = platform::paths::resourcesFolder();
        if (!QFileInfo(resources).isDir())
            throw platform::AppError(
                QStringLiteral("找不到程序的资源文件夹 %1（可用 KELVORA_RESOURCES 指定），无法创建数据文件夹: %2")
                    .arg(resources, root));
        copyTree(resources, root);
        CreateDatabaseFile(root + QStringLiteral("fw.db"));
    } catch (...) {
        QDir(root).removeRecursively();
        throw;
    }
}

} // namespace core
