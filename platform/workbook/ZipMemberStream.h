#pragma once

#include "platform/workbook/ZipDirectory.h"

#include <QByteArray>
#include <QIODevice>

#include <memory>

namespace platform {

// Unpacks one member of a zip archive piece by piece, so only a piece is held at a time, and stops at a limit
// whatever sizes the archive claims.
class ZipMemberStream
{
public:
    enum class Status { Data, End, Damaged, TooLarge };

    ZipMemberStream(QIODevice &archive, const ZipEntry &entry, quint64 maxUnpacked);
    ~ZipMemberStream();
    ZipMemberStream(const ZipMemberStream &) = delete;
    ZipMemberStream &operator=(const ZipMemberStream &) = delete;

    // The next piece of unpacked bytes (Data), or why there is none.
    Status next(QByteArray &piece);

private:
    struct Inflater;

    Status fail(Status status);
    QByteArray readPacked();

    QIODevice &m_archive;
    ZipEntry m_entry;
    quint64 m_maxUnpacked;
    quint64 m_unpacked = 0;
    qint64 m_position = -1; // next packed byte in the archive
    quint64 m_packedLeft = 0;
    std::unique_ptr<Inflater> m_inflater;
    Status m_final = Status::Data; // once not Data, every later call gives it
};

} // namespace platform
