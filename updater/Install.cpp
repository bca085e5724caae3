/*
 * Writes new executable content to a hidden temporary file in the target's own folder, flushes and
 * syncs it, sets mode 0755 and renames it over the target. Any failing step returns false with the
 * reason, and the QTemporaryFile destructor deletes the unfinished file.
 */
#include "updater/Install.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace skelvan {

bool InstallExecutable(const QByteArray &content, const QString &target, QString *error)
{
    const QFileInfo info(target);
    // The file sits in the target's folder so the rename stays on one file system; QTemporaryFile
    // replaces XXXXXX with a unique suffix, for example /opt/app/.kelvora.new-a1B2c3.
    QTemporaryFile next(info.absolutePath() + QStringLiteral("/.") + info.fileName() + QStringLiteral(".new-XXXXXX"));
    auto fail = [&](const QString &why) {
        if (error)
            *error = why;
        return false;
    };
    if (!next.open())
        return fail(QStringLiteral("无法在 %1 中建立新文件：%2").arg(info.absolutePath(), next.errorString()));
    // The fsync makes the bytes durable before the target's name is pointed at them.
    if (next.write(content) != content.size() || !next.flush() || ::fsync(next.handle()) != 0)
        return fail(QStringLiteral("无法写入新文件 %1：%2").arg(next.fileName(), next.errorString()));
    const auto mode = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner | QFileDevice::ReadGroup
        | QFileDevice::ExeGroup | QFileDevice::ReadOther | QFileDevice::ExeOther;
    if (!next.setPermissions(mode))
        return fail(QStringLiteral("无法设置 %1 的权限：%2").arg(next.fileName(), next.errorString()));
    next.close();
    if (std::rename(QFile::encodeName(next.fileName()).constData(), QFile::encodeName(target).constData()) != 0)
        return fail(QStringLiteral("无法替换 %1：%2").arg(target, QString::fromLocal8Bit(std::strerror(errno))));
    // This is reached only after a successful rename; on every earlier failure auto-removal stays
    // on and the partial file is deleted.
    next.setAutoRemove(false);
    return true;
}

} // namespace skelvan
