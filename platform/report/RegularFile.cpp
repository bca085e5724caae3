/*
 * Reads a whole file only when it is a regular file within a size limit, and otherwise returns
 * nothing with the reason set. readImageFile applies this with the template file limit and decodes
 * the bytes as an image.
 */
#include "platform/report/RegularFile.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::report {

std::optional<QByteArray> readRegularFile(const QString &path, qint64 maxBytes, QString &reason)
{
    // Opened without blocking, so that a FIFO is told apart before anything waits on it.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        reason = errno == ENOENT ? QStringLiteral("文件不存在") : QString::fromLocal8Bit(std::strerror(errno));
        return std::nullopt;
    }
    struct stat st = {};
    // fstat checks the opened descriptor, so the file judged is the one read, not whatever the
    // path names later.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        reason = S_ISDIR(st.st_mode) ? QStringLiteral("是文件夹") : QStringLiteral("不是普通文件");
        ::close(fd);
        return std::nullopt;
    }
    // The limit is shown in whole megabytes, rounded down.
    const QString tooLarge = QStringLiteral("文件超过 %1 MB").arg(maxBytes / (1024 * 1024));
    if (st.st_size > maxBytes) {
        reason = tooLarge;
        ::close(fd);
        return std::nullopt;
    }
    QFile file;
    // The QFile takes over the descriptor, so the later returns leave closing it to the QFile.
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        reason = file.errorString();
        ::close(fd);
        return std::nullopt;
    }
    // Asking for one byte more than the size lets a file that grew since fstat show up as a size
    // mismatch, as does one that shrank.
    QByteArray bytes = file.read(qint64(st.st_size) + 1);
    if (file.error() != QFileDevice::NoError) {
        reason = file.errorString();
        return std::nullopt;
    }
    if (bytes.size() != qint64(st.st_size)) {
        reason = QStringLiteral("文件在读取时被改动");
        return std::nullopt;
    }
    return bytes;
}

QImage readImageFile(const QString &path, QString &reason)
{
    const std::optional<QByteArray> bytes = readRegularFile(path, maxTemplateFileBytes, reason);
    if (!bytes)
        return QImage();
    QImage image = QImage::fromData(*bytes);
    // An empty result from a readable file gets its own reason, so the caller can tell it from a
    // read failure.
    if (image.isNull())
        reason = QStringLiteral("不是图片");
    return image;
}

} // namespace platform::report
