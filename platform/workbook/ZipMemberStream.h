#pragma once

#include "platform/workbook/ZipDirectory.h"

#include <QByteArray>
#include <QIODevice>

#include <functional>
#include <memory>
#include <utility>

namespace platform {

// The bytes all members read from one archive may unpack to together, counted as they are unpacked. The
// checkpoint, when given, runs before each piece is counted; it may throw to end the reading there.
class UnpackBudget
{
public:
    explicit UnpackBudget(quint64 bytes, std::function<void()> checkpoint = {})
        : m_left(bytes)
        , m_checkpoint(std::move(checkpoint))
    { }
    // False (and nothing left) when the bytes are more than is left.
    bool spend(quint64 bytes);

private:
    quint64 m_left;
    std::function<void()> m_checkpoint;
};

// Unpacks one member of a zip archive piece by piece, so only a piece is held at a time. A member that unpacks to
// more than the directory says is damaged; one that passes what is left of the budget is too large.
class ZipMemberStream
{
public:
    enum class Status { Data, End, Damaged, TooLarge };

    ZipMemberStream(QIODevice &archive, const ZipEntry &entry, UnpackBudget &budget);
    ~ZipMemberStream();
    ZipMemberStream(const ZipMemberStream &) = delete;
    ZipMemberStream &operator=(const ZipMemberStream &) = delete;

    // The next piece of unpacked bytes (Data), or why there is none.
    Status next(QByteArray &piece);

private:
    struct Inflater;

    Status fail(Status status);
    Status count(qsizetype unpacked);
    QByteArray readPacked();

    QIODevice &m_archive;
    ZipEntry m_entry;
    UnpackBudget &m_budget;
    quint64 m_unpacked = 0;
    qint64 m_position = -1; // next packed byte in the archive
    quint64 m_packedLeft = 0;
    std::unique_ptr<Inflater> m_inflater;
    Status m_final = Status::Data; // once not Data, every later call gives it
};

} // namespace platform
