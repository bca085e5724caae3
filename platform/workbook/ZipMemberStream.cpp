/*
 * Unpacks one zip member in pieces of at most 64 KiB. The constructor checks the entry and its
 * local header to find where the packed data starts. Each call to next reads packed bytes from
 * there, passes them through raw inflate when the member is deflated, and counts the result
 * against the member's stated size and the shared UnpackBudget. The first status other than Data
 * is kept in m_final and returned by every later call, so a failure found in the constructor
 * surfaces on the first next.
 */
#include "platform/workbook/ZipMemberStream.h"

#include <zlib.h>

namespace platform {

namespace {

constexpr quint32 kLocalSignature = 0x04034b50;
constexpr qint64 kLocalHeaderSize = 30;
constexpr qint64 kPieceSize = 64 * 1024;

quint16 u16(const char *p)
{
    const auto *b = reinterpret_cast<const unsigned char *>(p);
    return quint16(b[0] | (b[1] << 8));
}

quint32 u32(const char *p)
{
    return quint32(u16(p)) | (quint32(u16(p + 2)) << 16);
}

} // namespace

bool UnpackBudget::spend(quint64 bytes)
{
    // The checkpoint runs on every call, even for zero bytes, so it gets a chance to throw between
    // any two pieces.
    if (m_checkpoint)
        m_checkpoint();
    if (bytes > m_left) {
        // Emptied on overrun, so every later nonzero spend fails too.
        m_left = 0;
        return false;
    }
    m_left -= bytes;
    return true;
}

struct ZipMemberStream::Inflater
{
    z_stream stream {};
    bool ready = false;
    QByteArray input; // keeps the bytes zlib reads from alive

    // Negative window bits select raw deflate data without a zlib header, which is how zip stores
    // its members.
    Inflater() { ready = inflateInit2(&stream, -MAX_WBITS) == Z_OK; }
    ~Inflater()
    {
        if (ready)
            inflateEnd(&stream);
    }
};

ZipMemberStream::ZipMemberStream(QIODevice &archive, const ZipEntry &entry, UnpackBudget &budget)
    : m_archive(archive)
    , m_entry(entry)
    , m_budget(budget)
{
    if (entry.encrypted() || (entry.method != 0 && entry.method != 8) || !archive.seek(entry.localHeaderOffset)) {
        m_final = Status::Damaged;
        return;
    }
    const QByteArray header = archive.read(kLocalHeaderSize);
    if (header.size() != kLocalHeaderSize || u32(header.constData()) != kLocalSignature) {
        m_final = Status::Damaged;
        return;
    }
    // The data starts after the local header's own name and extra field, whose lengths can differ
    // from the central directory's.
    m_position = qint64(entry.localHeaderOffset) + kLocalHeaderSize + u16(header.constData() + 26)
        + u16(header.constData() + 28);
    m_packedLeft = entry.packedSize;
    if (entry.method == 8) {
        m_inflater = std::make_unique<Inflater>();
        if (!m_inflater->ready)
            m_final = Status::Damaged;
    }
}

ZipMemberStream::~ZipMemberStream() = default;

ZipMemberStream::Status ZipMemberStream::fail(Status status)
{
    m_final = status;
    return status;
}

// Counts a piece just unpacked against the member's stated size and the budget.
ZipMemberStream::Status ZipMemberStream::count(qsizetype unpacked)
{
    m_unpacked += quint64(unpacked);
    // Checked before the budget, so a member exceeding its stated size is reported damaged, not
    // too large.
    if (m_unpacked > m_entry.unpackedSize)
        return fail(Status::Damaged);
    if (!m_budget.spend(quint64(unpacked)))
        return fail(Status::TooLarge);
    return Status::Data;
}

QByteArray ZipMemberStream::readPacked()
{
    const qint64 want = qint64(qMin<quint64>(m_packedLeft, kPieceSize));
    // Seeks before every read, so other readers of the same device may move it between calls.
    if (want == 0 || !m_archive.seek(m_position))
        return {};
    QByteArray bytes = m_archive.read(want);
    m_position += bytes.size();
    m_packedLeft -= quint64(bytes.size());
    return bytes;
}

ZipMemberStream::Status ZipMemberStream::next(QByteArray &piece)
{
    piece.clear();
    if (m_final != Status::Data)
        return m_final;

    if (!m_inflater) {
        // A stored member ends exactly when its stated packed size is used up; an empty read
        // before that means the file is shorter than stated.
        if (m_packedLeft == 0)
            return fail(Status::End);
        piece = readPacked();
        if (piece.isEmpty())
            return fail(Status::Damaged);
        const Status status = count(piece.size());
        if (status != Status::Data)
            piece.clear();
        return status;
    }

    z_stream &z = m_inflater->stream;
    piece.resize(kPieceSize);
    z.next_out = reinterpret_cast<Bytef *>(piece.data());
    z.avail_out = uInt(piece.size());
    // Fills the piece until it is full, the packed bytes run out, or the deflate stream ends; a
    // member of 150 KiB gives pieces of 64, 64 and 22 KiB, the last returned as Data with End kept
    // for the next call.
    while (z.avail_out > 0) {
        if (z.avail_in == 0) {
            m_inflater->input = readPacked();
            if (m_inflater->input.isEmpty())
                break;
            z.next_in = reinterpret_cast<Bytef *>(m_inflater->input.data());
            z.avail_in = uInt(m_inflater->input.size());
        }
        const int result = inflate(&z, Z_NO_FLUSH);
        if (result == Z_STREAM_END) {
            m_final = Status::End;
            break;
        }
        if (result != Z_OK)
            return fail(Status::Damaged);
    }
    piece.resize(piece.size() - qsizetype(z.avail_out));
    // Counted even when empty, so the budget's checkpoint still runs.
    const Status counted = count(piece.size());
    if (counted != Status::Data) {
        piece.clear();
        return counted;
    }
    if (piece.isEmpty())
        return fail(m_final == Status::End ? Status::End : Status::Damaged); // packed data ran out mid-stream
    return Status::Data;
}

} // namespace platform
