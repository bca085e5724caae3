#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

#include <optional>

namespace platform::report {

// Templates and their pictures are files anyone may hand over: they are read only when they are regular files
// (a FIFO or a device would block or never end) and not larger than this.
constexpr qint64 maxTemplateFileBytes = 64 * 1024 * 1024;

// The whole content of a regular file of at most maxBytes; nothing, with the reason in Chinese, for a file that is
// missing, no regular file, too large or unreadable.
std::optional<QByteArray> readRegularFile(const QString &path, qint64 maxBytes, QString &reason);
// An image file read as above; a null image, with the reason, when it cannot be read or is no image.
QImage readImageFile(const QString &path, QString &reason);

} // namespace platform::report
