#pragma once

#include "platform/http/AnswerSizeLimit.h"
#include "platform/http/BodyDecoder.h"
#include "platform/http/HttpResult.h"

#include <QByteArrayView>

namespace platform::http {

// Reads an HTTP/1.1 answer as its bytes arrive: the status line and headers, then the body by its length, in
// chunks, or up to the end of the connection, decoded from gzip or deflate. The body's bytes are counted as they
// come, whatever length the answer states, so the parse fails as soon as the answer passes the cap; the bytes of
// a long chunk are never kept beyond it.
class HttpAnswerParser
{
public:
    // Interim answers ("100 Continue") taken before the real one; a server that sends more is refused.
    static constexpr int MaxInterimAnswers = 8;

    explicit HttpAnswerParser(qint64 maxBytes = MaxAnswerBytes);

    // Stops once the status line and headers of the final answer are in: done() then holds and the body is left to
    // the caller (the answer to a HEAD request, or a body written elsewhere as it arrives).
    void stopAfterHead() { m_headOnly = true; }
    // The next bytes of the connection. Ignored once the parse is over. Returns how many of them were taken: all
    // of them, except after a head-only parse ended, when the rest is the start of the body.
    qsizetype feed(QByteArrayView data);
    // The connection ended: an answer that runs to the end of the connection (or whose last chunk came) is
    // complete, any other is cut short.
    void feedEnd();

    bool done() const { return m_mode == Mode::Done; }
    bool failed() const { return m_mode == Mode::Failed; }
    bool over() const { return done() || failed(); }
    // Something of the answer arrived.
    bool started() const { return m_started; }
    const HttpResult &result() const { return m_result; }

private:
    enum class Mode { Head, Length, UntilClose, ChunkSize, ChunkData, ChunkEnd, Trailer, Done, Failed };

    void line(QByteArrayView text);
    void headLine(QByteArrayView text);
    void headEnded();
    void chunkSizeLine(QByteArrayView text);
    void body(QByteArrayView data);
    void finish();
    void fail(HttpFailure failure, const QString &reason);

    qint64 m_maxBytes;
    Mode m_mode = Mode::Head;
    bool m_started = false;
    bool m_statusSeen = false;
    bool m_headOnly = false;
    int m_interim = 0; // interim answers so far
    QByteArray m_line;
    qint64 m_lineBytes = 0; // of the head, or of the trailer, so far
    qint64 m_remaining = 0; // of the body by its length, or of the current chunk
    qint64 m_bodyBytes = 0; // as sent, before decoding
    qint64 m_framingBytes = 0; // chunk size lines and their line ends
    std::unique_ptr<BodyDecoder> m_decoder;
    HttpResult m_result;
};

} // namespace platform::http
