#include "platform/http/HttpAnswerParser.h"

namespace platform::http {

namespace {

constexpr qint64 MaxHeadBytes = 64 * 1024; // status line and headers, or the trailer
constexpr qint64 MaxChunkLine = 1024; // a chunk's size with its extensions

bool IsDigits(QByteArrayView text)
{
    if (text.isEmpty())
        return false;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return false;
    }
    return true;
}

bool IsHexDigits(QByteArrayView text)
{
    if (text.isEmpty())
        return false;
    for (const char c : text) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')))
            return false;
    }
    return true;
}

bool HasControlByte(QByteArrayView text)
{
    for (const char c : text) {
        if ((uchar(c) < 0x20 && c != '\t') || c == 0x7f)
            return true;
    }
    return false;
}

} // namespace

HttpAnswerParser::HttpAnswerParser(qint64 maxBytes)
    : m_maxBytes(maxBytes)
{ }

qsizetype HttpAnswerParser::feed(QByteArrayView data)
{
    if (!data.isEmpty())
        m_started = true;
    qsizetype pos = 0;
    while (pos < data.size() && !over()) {
        switch (m_mode) {
        case Mode::Length:
        case Mode::ChunkData: {
            const qsizetype take = qsizetype(qMin<qint64>(m_remaining, data.size() - pos));
            body(data.sliced(pos, take));
            pos += take;
            m_remaining -= take;
            if (m_remaining == 0 && !over()) {
                if (m_mode == Mode::Length)
                    finish();
                else
                    m_mode = Mode::ChunkEnd;
            }
            break;
        }
        case Mode::UntilClose:
            body(data.sliced(pos));
            pos = data.size();
            break;
        default: { // a line: of the head, a chunk's size, the end of a chunk's data, the trailer
            const qsizetype end = data.indexOf('\n', pos);
            const qsizetype take = (end < 0 ? data.size() : end + 1) - pos;
            // the head (or trailer) is limited as a whole, a chunk's line by itself
            const bool head = m_mode == Mode::Head || m_mode == Mode::Trailer;
            if ((head ? m_lineBytes : qint64(m_line.size())) + take > (head ? MaxHeadBytes : MaxChunkLine)) {
                fail(HttpFailure::BadAnswer, QStringLiteral("应答的头部或分块行过长"));
                break;
            }
            m_line.append(data.sliced(pos, take));
            pos += take;
            if (head)
                m_lineBytes += take;
            if (end < 0)
                break;
            QByteArrayView text(m_line);
            text.chop(1);
            if (text.endsWith('\r'))
                text.chop(1);
            const QByteArray complete = std::exchange(m_line, {});
            line(QByteArrayView(complete).first(text.size()));
            break;
        }
        }
    }
    return done() && m_headOnly ? pos : data.size();
}

void HttpAnswerParser::feedEnd()
{
    if (over())
        return;
    // the trailer's closing empty line is all that is missing after the last chunk: the body is complete
    if (m_mode == Mode::UntilClose || m_mode == Mode::Trailer)
        return finish();
    fail(HttpFailure::Closed,
        m_statusSeen ? QStringLiteral("应答没有收完") : QStringLiteral("没有应答"));
}

void HttpAnswerParser::line(QByteArrayView text)
{
    switch (m_mode) {
    case Mode::Head:
        return headLine(text);
    case Mode::ChunkSize:
        return chunkSizeLine(text);
    case Mode::ChunkEnd:
        if (!text.isEmpty())
            return fail(HttpFailure::BadAnswer, QStringLiteral("分块之后缺少行尾"));
        m_framingBytes += 2;
        m_mode = Mode::ChunkSize;
        return;
    case Mode::Trailer:
        if (text.isEmpty())
            finish();
        return;
    default:
        return;
    }
}

void HttpAnswerParser::headLine(QByteArrayView text)
{
    if (!m_statusSeen) {
        // "HTTP/1.1 200 OK"
        const QByteArray status = text.toByteArray();
        const QList<QByteArray> parts = status.split(' ');
        if (!status.startsWith("HTTP/1.") || parts.size() < 2 || parts.at(1).size() != 3 || !IsDigits(parts.at(1)))
            return fail(HttpFailure::BadAnswer, QStringLiteral("不是 HTTP 应答"));
        // a NUL or another control byte would cut the line short, or hide part of it, wherever it is shown
        if (HasControlByte(status))
            return fail(HttpFailure::BadAnswer, QStringLiteral("应答的状态行含有控制字符"));
        m_statusSeen = true;
        m_result.status = parts.at(1).toInt();
        m_result.reasonPhrase = status.mid(parts.at(0).size() + 5).trimmed();
        return;
    }
    if (text.isEmpty())
        return headEnded();
    const qsizetype colon = text.indexOf(':');
    if (colon <= 0)
        return fail(HttpFailure::BadAnswer, QStringLiteral("应答的头部无法识别"));
    m_result.headers.append({text.first(colon).trimmed().toByteArray(), text.sliced(colon + 1).trimmed().toByteArray()});
}

void HttpAnswerParser::headEnded()
{
    const int status = m_result.status;
    if (status == 101) {
        // this client never asks to switch protocols: what would follow is no answer of HTTP
        return fail(HttpFailure::BadAnswer, QStringLiteral("服务器要求切换协议"));
    }
    if (status >= 100 && status < 200) {
        // an interim answer ("100 Continue"): the real one follows, but not after an endless run of them
        if (++m_interim > MaxInterimAnswers)
            return fail(HttpFailure::BadAnswer, QStringLiteral("服务器发来过多的临时应答（1xx）"));
        m_statusSeen = false;
        m_lineBytes = 0;
        m_result = {};
        return;
    }
    if (m_headOnly) {
        m_mode = Mode::Done;
        return;
    }
    if (status == 204 || status == 304)
        return finish(); // no body, whatever the headers say
    // one gzip or deflate can be undone; a coding not known, or one applied twice, would hand on packed bytes
    BodyDecoder::Coding coding = BodyDecoder::Coding::Identity;
    for (const QByteArray &name : m_result.headerItems("Content-Encoding")) {
        const std::optional<BodyDecoder::Coding> applied = BodyDecoder::FromName(name);
        if (!applied || (*applied != BodyDecoder::Coding::Identity && coding != BodyDecoder::Coding::Identity))
            return fail(HttpFailure::BadCompression, QStringLiteral("应答的压缩方式无法解开"));
        if (*applied != BodyDecoder::Coding::Identity)
            coding = *applied;
    }
    // "gzip, chunked": a coding applied for the transfer is undone like a content coding; one of each, or one
    // this parser does not know, cannot be read
    QList<QByteArray> transfer = m_result.headerItems("Transfer-Encoding");
    const bool chunked = !transfer.isEmpty() && transfer.last().toLower() == "chunked";
    if (chunked)
        transfer.removeLast();
    for (const QByteArray &name : std::as_const(transfer)) {
        const std::optional<BodyDecoder::Coding> applied = BodyDecoder::FromName(name);
        if (applied == BodyDecoder::Coding::Identity)
            continue;
        if (!applied || coding != BodyDecoder::Coding::Identity)
            return fail(HttpFailure::BadAnswer, QStringLiteral("应答的传输编码无法识别"));
        coding = *applied;
    }
    // two lengths that differ leave the end of the body in doubt
    const QList<QByteArray> lengths = m_result.headerItems("Content-Length");
    for (const QByteArray &other : lengths) {
        if (other != lengths.first())
            return fail(HttpFailure::BadAnswer, QStringLiteral("应答的长度前后不一"));
    }
    m_decoder = std::make_unique<BodyDecoder>(coding);
    if (chunked) {
        m_mode = Mode::ChunkSize;
        return;
    }
    if (lengths.isEmpty()) {
        m_mode = Mode::UntilClose;
        return;
    }
    const QByteArray &length = lengths.first();
    if (!IsDigits(length))
        return fail(HttpFailure::BadAnswer, QStringLiteral("应答的长度无法识别"));
    bool ok = false;
    m_remaining = length.toLongLong(&ok);
    if (!ok || m_remaining > m_maxBytes)
        return fail(HttpFailure::TooLarge, QStringLiteral("应答声明的长度超过上限"));
    if (m_remaining == 0)
        return finish();
    m_mode = Mode::Length;
}

void HttpAnswerParser::chunkSizeLine(QByteArrayView text)
{
    m_framingBytes += text.size() + 2;
    if (m_framingBytes > m_maxBytes)
        return fail(HttpFailure::TooLarge, QStringLiteral("分块过多"));
    const qsizetype extension = text.indexOf(';');
    const QByteArrayView size = (extension < 0 ? text : text.first(extension)).trimmed();
    // more than 15 hex digits cannot be a size at all; the size itself is not checked here but counted as the
    // bytes arrive, so a chunk that states petabytes ends at the cap like any other long answer
    // hex digits only: the number reader would also take a sign or "0x"
    bool ok = size.size() <= 15 && IsHexDigits(size);
    const qint64 value = ok ? size.toByteArray().toLongLong(&ok, 16) : 0;
    if (!ok || value < 0)
        return fail(HttpFailure::BadAnswer, QStringLiteral("分块的长度无法识别"));
    if (value == 0) {
        m_lineBytes = 0;
        m_mode = Mode::Trailer;
        return;
    }
    m_remaining = value;
    m_mode = Mode::ChunkData;
}

void HttpAnswerParser::body(QByteArrayView data)
{
    m_bodyBytes += data.size();
    if (m_bodyBytes > m_maxBytes)
        return fail(HttpFailure::TooLarge, QStringLiteral("应答超过上限"));
    if (!m_decoder->decode(data, m_result.body, m_maxBytes))
        return fail(HttpFailure::BadCompression, QStringLiteral("压缩数据已损坏"));
    if (m_result.body.size() > m_maxBytes)
        return fail(HttpFailure::TooLarge, QStringLiteral("解压后超过上限"));
}

void HttpAnswerParser::finish()
{
    if (m_decoder && !m_decoder->complete())
        return fail(HttpFailure::BadCompression, QStringLiteral("压缩数据不完整"));
    m_mode = Mode::Done;
}

void HttpAnswerParser::fail(HttpFailure failure, const QString &reason)
{
    m_result.failure = failure;
    m_result.reason = reason;
    m_result.body.clear();
    m_result.body.squeeze();
    m_mode = Mode::Failed;
}

} // namespace platform::http
