/*
 * Test data for decompression checks: `pack` pulls chunks from a generator and runs them through
 * zlib's deflate until `total` bytes have gone in. `packedZeros` feeds a 1 MiB zero block again
 * and again, and `packed` feeds the whole text once.
 */
#include "Compressed.h"

#include <zlib.h>

namespace {

// Feeds `total` bytes made by `piece` through deflate.
template<typename Piece>
QByteArray pack(qint64 total, Packing packing, Piece piece)
{
    z_stream z {};
    // These are zlib's window-bits conventions: 15 plus 16 gives a gzip wrapper, 15 gives a zlib
    // header, and a negative value gives raw deflate with no header.
    const int windowBits = packing == Packing::Gzip ? 31 : packing == Packing::Zlib ? 15 : -15;
    if (deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, windowBits, 9, Z_DEFAULT_STRATEGY) != Z_OK)
        return {};
    QByteArray out;
    char buffer[64 * 1024];
    qint64 fed = 0;
    int flush = Z_NO_FLUSH;
    do {
        const QByteArray in = piece(fed);
        fed += in.size();
        // Z_FINISH is passed with the last chunk. When `total` is 0, the first, empty chunk
        // already ends the stream.
        flush = fed >= total ? Z_FINISH : Z_NO_FLUSH;
        z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(in.constData()));
        z.avail_in = uInt(in.size());
        // A completely filled output buffer can mean deflate still holds pending output, so it is
        // called again until it leaves space.
        do {
            z.next_out = reinterpret_cast<Bytef *>(buffer);
            z.avail_out = sizeof buffer;
            deflate(&z, flush);
            out.append(buffer, qsizetype(sizeof buffer - z.avail_out));
        } while (z.avail_out == 0);
    } while (flush != Z_FINISH);
    deflateEnd(&z);
    return out;
}

} // namespace

QByteArray packedZeros(qint64 zeros, Packing packing)
{
    const QByteArray block(1024 * 1024, '\0');
    return pack(zeros, packing, [&](qint64 fed) { return block.left(qsizetype(qMin<qint64>(block.size(), zeros - fed))); });
}

QByteArray packed(const QByteArray &text, Packing packing)
{
    return pack(text.size(), packing, [&](qint64 fed) { return fed == 0 ? text : QByteArray(); });
}
