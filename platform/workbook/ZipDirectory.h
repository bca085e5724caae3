#pragma once

#include <QIODevice>
#include <QStringList>

#include <optional>

namespace platform {

// One member as the central directory describes it.
struct ZipEntry
{
    QString name; // with "/" as separator
    quint16 flags = 0;
    quint16 method = 0; // 0 stored, 8 deflated
    quint32 packedSize = 0;
    quint32 unpackedSize = 0;
    quint32 localHeaderOffset = 0;

    bool encrypted() const { return flags & 1; }
};

// What a zip archive's central directory says it holds, read without unpacking anything.
struct ZipDirectory
{
    QStringList names;
    QList<ZipEntry> entries; // in directory order, beside names
    quint64 unpackedSize = 0; // sum of the members' stated sizes
    bool hasLargeMembers = false; // a zip64 member, whose size is not given here

    // The member of that name, compared without regard to case as package part names are; null when absent.
    const ZipEntry *find(const QString &name) const;
};

// The central directory of the zip archive on the device; nothing when it is not a readable zip archive, or when two
// of its entries lead to the same local entry.
std::optional<ZipDirectory> readZipDirectory(QIODevice &device);

} // namespace platform
