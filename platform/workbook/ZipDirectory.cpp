/*
 * Reads a zip archive's central directory straight from the device without unpacking anything. It
 * finds the end record by scanning back from the last place it can start, reads the directory that
 * record points to, and walks the fixed 46-byte entry headers one by one. Any short read, missing
 * signature, entry running past the directory, or two entries sharing a local header offset gives
 * nothing at all rather than a partial directory; find then looks members up by name in the
 * result.
 */
#include "platform/workbook/ZipDirectory.h"

#include <QByteArray>
#include <QSet>

namespace platform {

namespace {

constexpr quint32 kEndSignature = 0x06054b50;
constexpr quint32 kEntrySignature = 0x02014b50;
constexpr qint64 kEndRecordSize = 22;
constexpr qint64 kMaxCommentSize = 0xFFFF;
constexpr qint64 kMaxDirectorySize = 64 * 1024 * 1024;

// Little-endian, as every zip field is.
quint16 u16(const char *p)
{
    const auto *b = reinterpret_cast<const unsigned char *>(p);
    return quint16(b[0] | (b[1] << 8));
}

quint32 u32(const char *p)
{
    const auto *b = reinterpret_cast<const unsigned char *>(p);
    return quint32(b[0]) | (quint32(b[1]) << 8) | (quint32(b[2]) << 16) | (quint32(b[3]) << 24);
}

} // namespace

std::optional<ZipDirectory> readZipDirectory(QIODevice &device)
{
    const qint64 size = device.size();
    if (size < kEndRecordSize)
        return std::nullopt;

    // The end record sits in the last 22 bytes plus at most a 64 KiB comment.
    const qint64 tailStart = qMax<qint64>(0, size - kEndRecordSize - kMaxCommentSize);
    if (!device.seek(tailStart))
        return std::nullopt;
    const QByteArray tail = device.read(size - tailStart);
    if (tail.size() != size - tailStart)
        return std::nullopt;
    qint64 end = -1;
    // Scans backward from the last position where a full 22-byte record fits, so the signature
    // nearest the end of the file is the one taken.
    for (qint64 at = tail.size() - kEndRecordSize; at >= 0; --at) {
        if (u32(tail.constData() + at) == kEndSignature) {
            end = at;
            break;
        }
    }
    if (end < 0)
        return std::nullopt;

    const char *record = tail.constData() + end;
    const quint16 entries = u16(record + 10);
    const quint32 directorySize = u32(record + 12);
    const quint32 directoryOffset = u32(record + 16);
    // Caps the directory at 64 MiB and requires it to lie wholly inside the file; the sum is taken
    // in 64 bits so it cannot wrap.
    if (directorySize > kMaxDirectorySize || qint64(directoryOffset) + directorySize > size)
        return std::nullopt;
    if (!device.seek(directoryOffset))
        return std::nullopt;
    const QByteArray directory = device.read(directorySize);
    if (directory.size() != qint64(directorySize))
        return std::nullopt;

    ZipDirectory result;
    QSet<quint32> localHeaders; // no two members may share one: each would unpack the same data again
    qint64 at = 0;
    // entries is 16 bits wide, so at most 65535 members are read; an archive that states entries
    // but a zero-sized directory fails at the first bounds check.
    for (int i = 0; i < entries; ++i) {
        if (at + 46 > directory.size() || u32(directory.constData() + at) != kEntrySignature)
            return std::nullopt;
        const char *entry = directory.constData() + at;
        const quint32 packed = u32(entry + 20);
        const quint32 unpacked = u32(entry + 24);
        const qint64 nameLength = u16(entry + 28);
        // The next header follows this entry's name, extra field and comment, whose lengths sit at
        // offsets 28, 30 and 32.
        const qint64 next = at + 46 + nameLength + u16(entry + 30) + u16(entry + 32);
        if (next > directory.size())
            return std::nullopt;
        // 0xFFFFFFFF in either size marks a zip64 member; its size is left out of the sum.
        if (packed == 0xFFFFFFFF || unpacked == 0xFFFFFFFF)
            result.hasLargeMembers = true;
        else
            result.unpackedSize += unpacked;
        ZipEntry member;
        member.name = QString::fromUtf8(entry + 46, nameLength).replace(QLatin1Char('\\'), QLatin1Char('/'));
        member.flags = u16(entry + 8);
        member.method = u16(entry + 10);
        member.packedSize = packed;
        member.unpackedSize = unpacked;
        member.localHeaderOffset = u32(entry + 42);
        if (localHeaders.contains(member.localHeaderOffset))
            return std::nullopt;
        localHeaders.insert(member.localHeaderOffset);
        result.names.append(member.name);
        result.entries.append(member);
        at = next;
    }
    return result;
}

const ZipEntry *ZipDirectory::find(const QString &name) const
{
    for (const ZipEntry &entry : entries) {
        if (entry.name.compare(name, Qt::CaseInsensitive) == 0)
            return &entry;
    }
    return nullptr;
}

} // namespace platform
