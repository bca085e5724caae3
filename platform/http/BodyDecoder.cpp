#include "platform/http/BodyDecoder.h"

#include <zlib.h>

namespace platform::http {

namespace {

constexpr qsizetype OutputStep = 64 * 1024;

} // namespace

struct BodyDecoder::Stream
{
    z_stream z {};
    bool started = false;
    bool ended = false;
    QByteArray pending; // the first bytes of a deflate body, until its kind (zlib or raw) shows

    ~Stream()
    {
        if (started)
            inflateEnd(&z);
    }
};

std::optional<BodyDecoder::Coding> BodyDecoder::FromName(const QByteArray &name)
{
    const QByteArray coding = name.trimmed().toLower();
    if (coding == "identity")
        return Coding::Identity;
    if (coding == "gzip" || coding == "x-gzip")
        return Coding::Gzip;
    if (coding == "deflate")
        return Coding::Deflate;
    return std::nullopt;
}

BodyDecoder::BodyDecoder(Coding coding)
    : m_coding(coding)
    , m_stream(coding == Coding::Identity ? nullptr : std::make_unique<Stream>())
{ }

BodyDecoder::~BodyDecoder() = default;

bool BodyDecoder::complete() const
{
    // an empty body (a 204, 304, or a length of 0) has nothing to unpack, whatever coding the answer names
    return !m_stream || m_stream->ended || (!m_stream->started && m_stream->pending.isEmpty());
}

bool BodyDecoder::decode(QByteArrayView data, QByteArray &out, qint64 limit)
{
    if (!m_stream) {
        const qint64 room = qMax<qint64>(0, limit + 1 - out.size());
        out.append(data.constData(), qMin<qint64>(data.size(), room));
        return true;
    }
    Stream &s = *m_stream;
    if (s.ended)
        return true; // whatever follows the end of the stream is ignored
    QByteArray input;
    if (!s.started) {
        int windowBits = 15 + 32; // gzip or zlib header, told apart by zlib
        if (m_coding == Coding::Deflate) {
            // "deflate" is meant as a zlib stream, but some servers send the raw stream: a zlib stream's first two
            // bytes name the method and make a multiple of 31
            s.pending.append(data.constData(), data.size());
            if (s.pending.size() < 2)
                return true;
            const auto b0 = static_cast<unsigned char>(s.pending.at(0));
            const auto b1 = static_cast<unsigned char>(s.pending.at(1));
            const bool zlibHeader = (b0 & 0x0F) == 8 && (b0 >> 4) <= 7 && (b0 * 256 + b1) % 31 == 0;
            windowBits = zlibHeader ? 15 : -15;
            input = std::exchange(s.pending, {});
            data = input;
        }
        if (inflateInit2(&s.z, windowBits) != Z_OK)
            return false;
        s.started = true;
    }
    s.z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.constData()));
    s.z.avail_in = static_cast<uInt>(data.size());
    while (out.size() <= limit) {
        const qsizetype before = out.size();
        out.resize(before + OutputStep);
        s.z.next_out = reinterpret_cast<Bytef *>(out.data() + before);
        s.z.avail_out = static_cast<uInt>(OutputStep);
        const int status = inflate(&s.z, Z_NO_FLUSH);
        out.resize(before + (OutputStep - qsizetype(s.z.avail_out)));
        if (status == Z_STREAM_END) {
            s.ended = true;
            return true;
        }
        if (status == Z_BUF_ERROR || (status == Z_OK && s.z.avail_in == 0 && s.z.avail_out != 0))
            return true; // everything given was taken; more is to come
        if (status != Z_OK)
            return false;
    }
    return true;
}

} // namespace platform::http
