#pragma once

#include <QIODevice>
#include <QStringList>

#include <optional>

namespace platform {

// What a zip archive's central directory says it holds, read without unpacking anything.
struct ZipDirectory
{
    QStringList names;
    quint64 unpackedSize = 0; // sum of the members' stated sizes
    bool hasLargeMembers = false; // a zip64 member, whose size is not given here
};

// The central directory of the zip archive on the device; nothing when it is not a readable zip archive.
std::optional<ZipDirectory> readZipDirectory(QIODevice &device);

} // namespace platform
