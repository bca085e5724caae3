/*
 * Implements the refusals and three ways of writing at a chosen path. Each writer first asks
 * writeRefusal, which checks the database, a non-regular file and a link, in that order.
 * openForWriting opens with O_NOFOLLOW and checks the opened descriptor again. replaceFileContent
 * and WrittenBeside instead write under a new name beside the target and rename it over the
 * target, asking writeRefusal once more just before the rename. Every refusal and system failure
 * is thrown as FileError with a sentence that names the path.
 */
#include "platform/base/ChosenFile.h"

#include "platform/base/DatabaseFiles.h"
#include "platform/base/Error.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::paths {

namespace {

QString shown(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

QString systemReason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

[[noreturn]] void refuse(const QString &refusal)
{
    throw FileError(refusal);
}

void refuseIfNotWritable(const QString &path)
{
    const QString refusal = writeRefusal(path);
    if (!refusal.isEmpty())
        refuse(refusal);
}

} // namespace

QString databaseFileRefusal(const QString &path)
{
    return QStringLiteral("%1 是本程序的数据库文件，不能在这里打开或写入，请选择别的文件。").arg(shown(path));
}

QString nonRegularFileRefusal(const QString &path)
{
    return QStringLiteral("所选文件 %1 不是普通文件（可能是管道、设备或文件夹），不能写入，请选择别的文件。")
        .arg(shown(path));
}

QString linkRefusal(const QString &path)
{
    return QStringLiteral("%1 是一个链接，写入的内容会落到它指向的文件上，不能写入。请选择别的文件，或先删除该链接。")
        .arg(shown(path));
}

QString writeRefusal(const QString &path)
{
    // what it is, or points to, is named first: a link to the database is refused as the database
    if (isDatabaseFile(path))
        return databaseFileRefusal(path);
    if (isNonRegularFile(path))
        return nonRegularFileRefusal(path);
    // lstat looks at the name itself, while the checks above follow a link, so a link to an
    // allowed regular file or a dangling link is only caught here.
    struct stat own = {};
    if (::lstat(QFile::encodeName(path).constData(), &own) == 0 && S_ISLNK(own.st_mode))
        return linkRefusal(path);
    return {};
}

int openForWriting(const QString &path, Opening opening, bool ownerOnly)
{
    refuseIfNotWritable(path);
    // O_NOFOLLOW: a link planted since the check is not followed; O_NONBLOCK: a pipe put there does not block the
    // open (it is refused below)
    const int flags = O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK | O_NOCTTY
        | (opening == Opening::AsItIs ? O_RDWR : O_WRONLY) | (opening == Opening::Append ? O_APPEND : 0);
    // The mode only matters when the file is created; an existing file keeps its own.
    const int fd = ::open(QFile::encodeName(path).constData(), flags, ownerOnly ? 0600 : 0666);
    if (fd < 0) {
        const int error = errno;
        // ELOOP is what O_NOFOLLOW gives for a link as the last component, EISDIR a folder opened
        // for writing, and ENXIO a pipe with no reader under O_NONBLOCK.
        if (error == ELOOP)
            refuse(linkRefusal(path));
        if (error == EISDIR || error == ENXIO)
            refuse(nonRegularFileRefusal(path));
        refuse(QStringLiteral("无法写入文件 %1: %2").arg(shown(path), systemReason(error)));
    }
    struct stat opened = {};
    // The check is repeated on the descriptor because what was tested by name may have been
    // swapped before the open.
    if (::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode)) {
        ::close(fd);
        refuse(nonRegularFileRefusal(path));
    }
    // O_NONBLOCK is cleared so later writes block normally; emptying happens only now, after the
    // file is known to be regular, which is why O_TRUNC is not among the flags.
    const int status = ::fcntl(fd, F_GETFL);
    if (status < 0 || ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK) != 0
        || (opening == Opening::Empty && ::ftruncate(fd, 0) != 0)) {
        const int error = errno;
        ::close(fd);
        refuse(QStringLiteral("无法写入文件 %1: %2").arg(shown(path), systemReason(error)));
    }
    return fd;
}

void replaceFileContent(const QString &path, const QByteArray &content)
{
    refuseIfNotWritable(path);
    const QFileInfo info(path);
    // a new file (O_EXCL: nothing that is there is opened), renamed over the target
    QTemporaryFile next(info.absolutePath() + QStringLiteral("/.") + info.fileName() + QStringLiteral(".XXXXXX"));
    if (!next.open())
        refuse(QStringLiteral("无法写入文件 %1: %2").arg(shown(path), next.errorString()));
    // A replaced file keeps its permissions; a new one keeps those QTemporaryFile gave it.
    if (info.exists())
        next.setPermissions(info.permissions());
    // fsync puts the content on disk before the name is moved to it.
    if (next.write(content) != content.size() || !next.flush() || ::fsync(next.handle()) != 0)
        refuse(QStringLiteral("无法写入文件 %1: %2").arg(shown(path), next.errorString()));
    // Checked again because something may have been put at the target while the content was
    // written.
    refuseIfNotWritable(path);
    if (std::rename(QFile::encodeName(next.fileName()).constData(), QFile::encodeName(path).constData()) != 0)
        refuse(QStringLiteral("无法写入文件 %1: %2").arg(shown(path), systemReason(errno)));
    // Auto-removal is turned off only after the rename succeeded; after any earlier refusal the
    // temporary file is deleted along with `next`.
    next.setAutoRemove(false);
}

WrittenBeside::WrittenBeside(const QString &target)
    : m_target(QFileInfo(target).absoluteFilePath())
{
    refuseIfNotWritable(m_target);
    const QFileInfo info(m_target);
    // A dot-prefixed name with a random suffix in the target's own folder, so the rename in
    // commit() stays within one file system.
    QByteArray folder
        = QFile::encodeName(info.absolutePath() + QStringLiteral("/.") + info.fileName() + QStringLiteral(".XXXXXX"));
    // made with mode 0700
    if (!::mkdtemp(folder.data()))
        refuse(QStringLiteral("无法写入文件 %1: %2").arg(shown(m_target), systemReason(errno)));
    m_folder = QFile::decodeName(folder);
    m_file = m_folder + QLatin1Char('/') + info.fileName();
}

WrittenBeside::~WrittenBeside()
{
    if (m_folder.isEmpty())
        return;
    // Removes the folder with whatever is still in it, including the written file when commit()
    // was not called or failed.
    QDir(m_folder).removeRecursively();
}

void WrittenBeside::commit()
{
    struct stat written = {};
    // The writer's output must be there as a regular file, not a link, and the target is checked
    // again for anything put there since construction.
    if (::lstat(QFile::encodeName(m_file).constData(), &written) != 0 || !S_ISREG(written.st_mode))
        refuse(QStringLiteral("无法写入文件 %1").arg(shown(m_target)));
    refuseIfNotWritable(m_target);
    if (std::rename(QFile::encodeName(m_file).constData(), QFile::encodeName(m_target).constData()) != 0)
        refuse(QStringLiteral("无法写入文件 %1: %2").arg(shown(m_target), systemReason(errno)));
}

} // namespace platform::paths
