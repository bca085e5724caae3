/*
 * Checks HttpAnswerParser against raw server answers. Each data row is fed whole, then in 7-byte
 * pieces, then a byte at a time, and ended with feedEnd where the connection closes. The test then
 * compares the failure, status, body and whether a reason was given. Rows cover length, chunked
 * and close-delimited bodies, interim 1xx answers, gzip and deflate codings, framings in conflict,
 * and bodies or heads that never end. stopsAfterTheHead checks that stopAfterHead leaves the
 * body's bytes unconsumed. The exchange test runs HttpExchange against HostileHttpPeer to see a
 * broken head end the exchange within moments.
 */
#include "Compressed.h"

#include "HostileHttpPeer.h"

#include "platform/http/HttpAnswerParser.h"
#include "platform/http/HttpExchange.h"

#include <QElapsedTimer>
#include <QSignalSpy>

#include <QtTest>

using platform::http::HttpAnswerParser;
using platform::http::HttpFailure;

// Registers HttpFailure with the meta-type system so it can serve as a QTest column and be read
// back by QFETCH.
Q_DECLARE_METATYPE(platform::http::HttpFailure)

namespace {

// 1048576 bytes; the cap rows below are measured in it, e.g. 8 * MB + 1 = 8388609.
constexpr qint64 MB = 1024 * 1024;

// Builds a 200 status line, the given header lines and the blank line that ends the head, so each
// header passed must carry its own \r\n; head({}) yields a head with no headers at all.
QByteArray head(const QByteArray &headers)
{
    return "HTTP/1.1 200 OK\r\n" + headers + "\r\n";
}

} // namespace

// Answers of outside servers read as they arrive, whole or a byte at a time, against an 8 MB cap.
class HttpAnswerTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Status 0 marks rows where no status line was accepted, and every failing row expects an
    // empty body, so a failed answer must not hand on a partial body.
    void answers_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<bool>("closes"); // the connection ends after the bytes
        QTest::addColumn<HttpFailure>("failure");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");

        // The text is 21 bytes, 0x15 in hex, which is why the rows state Content-Length 21 and
        // chunk size 15.
        const QByteArray text = R"({"ok":true,"value":7})";
        QTest::newRow("by length, more bytes after it ignored")
            << head("Content-Length: 21\r\n") + text + "garbage" << false << HttpFailure::None << 200 << text;
        // Chunks of 5 and 0x10 = 16 bytes add up to the 21 bytes of the text; the ";x=y" extension
        // and the "X: 1" trailer must be skipped.
        QTest::newRow("chunked, with an extension and a trailer")
            << head("Transfer-Encoding: chunked\r\n") + "5;x=y\r\n{\"ok\"\r\n10\r\n:true,\"value\":7}\r\n0\r\nX: 1\r\n\r\n"
            << false << HttpFailure::None << 200 << text;
        QTest::newRow("chunked under a head of 2 KB")
            << head("Set-Cookie: s=" + QByteArray(2000, 'c') + "\r\nTransfer-Encoding: chunked\r\n") + "15\r\n" + text
                + "\r\n0\r\n\r\n"
            << false << HttpFailure::None << 200 << text;
        // The connection stays open here, so the parser must give up on the overlong chunk-size
        // line itself rather than wait for more.
        QTest::newRow("chunk extension without end")
            << head("Transfer-Encoding: chunked\r\n") + "15;x=" + QByteArray(4000, 'x') << false << HttpFailure::BadAnswer
            << 200 << QByteArray();
        // Only the blank line after the last chunk is missing, and a close at that point still
        // counts as a whole body.
        QTest::newRow("last chunk, then hung up before the closing line")
            << head("Transfer-Encoding: chunked\r\n") + "15\r\n" + text + "\r\n0\r\n" << true << HttpFailure::None
            << 200 << text;
        // Chunk size 0x20 = 32 is announced but only 21 bytes arrive before the close, so the
        // answer fails as Closed.
        QTest::newRow("chunk cut short") << head("Transfer-Encoding: chunked\r\n") + "20\r\n" + text << true
                                         << HttpFailure::Closed << 200 << QByteArray();
        // With neither a length nor chunked framing, the body runs until the connection ends, so
        // this row completes only through feedEnd.
        QTest::newRow("up to the end of the connection") << head({}) + text << true << HttpFailure::None << 200 << text;
        // Lines end in bare LF, the 100 answer is skipped, and the later HTTP/1.0 status line
        // supplies the 404 and the length-framed body.
        QTest::newRow("bare line feeds, interim 100 first")
            << QByteArray("HTTP/1.1 100 Continue\n\nHTTP/1.0 404 Not Found\nContent-Length: 3\n\nabc") << false
            << HttpFailure::None << 404 << QByteArray("abc");
        // A 204 has no body, so the answer ends at the blank line without any close.
        QTest::newRow("no content") << QByteArray("HTTP/1.1 204 No Content\r\n\r\n") << false << HttpFailure::None
                                    << 204 << QByteArray();

        // The packed size goes into Content-Length, so this row ends by length rather than by
        // close.
        const QByteArray gzip = packed(text, Packing::Gzip);
        QTest::newRow("gzip") << head("Content-Encoding: gzip\r\nContent-Length: " + QByteArray::number(gzip.size())
                                      + "\r\n")
                + gzip << false << HttpFailure::None << 200 << text;
        // deflate must be read both with the zlib wrapper and as a raw stream; each row ends by
        // close.
        QTest::newRow("deflate as zlib stream")
            << head("Content-Encoding: deflate\r\n") + packed(text, Packing::Zlib) << true << HttpFailure::None << 200
            << text;
        QTest::newRow("deflate as raw stream")
            << head("Content-Encoding: deflate\r\n") + packed(text, Packing::RawDeflate) << true << HttpFailure::None
            << 200 << text;
        // no body to unpack, whatever coding the headers name
        QTest::newRow("204 naming a coding")
            << QByteArray("HTTP/1.1 204 No Content\r\nContent-Encoding: gzip\r\n\r\n") << false << HttpFailure::None
            << 204 << QByteArray();
        // The 304 must neither wait for the 20 bytes it names nor try to unpack them.
        QTest::newRow("304 naming a coding and a length")
            << QByteArray("HTTP/1.1 304 Not Modified\r\nContent-Encoding: gzip\r\nContent-Length: 20\r\n\r\n")
            << false << HttpFailure::None << 304 << QByteArray();
        // An empty body under gzip must not be taken as broken compression.
        QTest::newRow("length 0 under gzip") << head("Content-Encoding: gzip\r\nContent-Length: 0\r\n") << false
                                             << HttpFailure::None << 200 << QByteArray();
        QTest::newRow("last chunk alone under gzip")
            << head("Content-Encoding: gzip\r\nTransfer-Encoding: chunked\r\n") + "0\r\n\r\n" << false
            << HttpFailure::None << 200 << QByteArray();
        // The chunk size is written in hex by QByteArray::number(size, 16), and gzip listed before
        // chunked must be unpacked after unchunking.
        QTest::newRow("gzip as a transfer coding")
            << head("Transfer-Encoding: gzip, chunked\r\n") + QByteArray::number(gzip.size(), 16) + "\r\n" + gzip
                + "\r\n0\r\n\r\n"
            << false << HttpFailure::None << 200 << text;
        // An unknown transfer coding is a framing fault (BadAnswer), unlike the unknown content
        // coding br further down, which gives BadCompression.
        QTest::newRow("a transfer coding not known")
            << head("Transfer-Encoding: br, chunked\r\n") + "15\r\n" + text + "\r\n0\r\n\r\n" << false
            << HttpFailure::BadAnswer << 200 << QByteArray();
        // Chunked framing must win over the Content-Length of 3, and header names and the
        // "Chunked" value must match regardless of case.
        QTest::newRow("chunked beside a length, names in other cases")
            << head("content-length: 3\r\nTRANSFER-ENCODING: Chunked\r\n") + "15\r\n" + text + "\r\n0\r\n\r\n"
            << false << HttpFailure::None << 200 << text;
        // Both interim answers, with the 103's Link header, are dropped before the final 200.
        QTest::newRow("interim 102 and 103 first")
            << "HTTP/1.1 102 Processing\r\n\r\nHTTP/1.1 103 Early Hints\r\nLink: </a>\r\n\r\n"
                + head("Content-Length: 21\r\n") + text
            << false << HttpFailure::None << 200 << text;
        // Dropping 6 bytes cuts into the 8-byte gzip trailer, so the stream never ends properly
        // before the close.
        QTest::newRow("gzip cut short") << head("Content-Encoding: gzip\r\n") + gzip.left(gzip.size() - 6) << true
                                        << HttpFailure::BadCompression << 200 << QByteArray();
        // The first 10 bytes, the fixed gzip header, stay intact, and the deflate data after them
        // is replaced with 0xff bytes.
        QTest::newRow("gzip damaged") << head("Content-Encoding: gzip\r\n") + gzip.left(10) + QByteArray(20, '\xff')
                                      << true << HttpFailure::BadCompression << 200 << QByteArray();

        // framings that leave the body in doubt, and codings that would hand on packed bytes
        QTest::newRow("the same length twice") << head("Content-Length: 21\r\ncontent-length: 21, 21\r\n") + text
                                               << false << HttpFailure::None << 200 << text;
        // Lengths that differ leave the body's end in doubt, whereas the repeated equal lengths
        // above are accepted.
        QTest::newRow("two lengths that differ") << head("Content-Length: 21\r\nContent-Length: 3\r\n") + text << false
                                                 << HttpFailure::BadAnswer << 200 << QByteArray();
        QTest::newRow("a length list that differs")
            << head("Content-Length: 3, 21\r\n") + text << false << HttpFailure::BadAnswer << 200 << QByteArray();
        // After a 101 the bytes are no longer HTTP answers, so the following 200 is refused and
        // the status stays 101.
        QTest::newRow("an answer after switching protocols")
            << "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\n\r\n" + head("Content-Length: 21\r\n") + text
            << false << HttpFailure::BadAnswer << 101 << QByteArray();
        // Each size carries a sign or a 0x prefix that a lenient number parser would accept, so
        // each must be refused.
        for (const QByteArray &size : {QByteArray("+15"), QByteArray("0x15"), QByteArray("-15")}) {
            QTest::addRow("chunk size %s", size.constData())
                << head("Transfer-Encoding: chunked\r\n") + size + "\r\n" + text + "\r\n0\r\n\r\n"
                << false << HttpFailure::BadAnswer << 200 << QByteArray();
        }
        // identity in the list adds no layer, so only one gzip layer is unpacked.
        QTest::newRow("gzip with identity")
            << head("Content-Encoding: identity, gzip\r\n") + gzip << true << HttpFailure::None << 200 << text;
        // Two layers are named but only one was packed, so unpacking the second fails; the next
        // row splits the same list over two header lines.
        QTest::newRow("gzip named twice") << head("Content-Encoding: gzip, gzip\r\n") + gzip << true
                                          << HttpFailure::BadCompression << 200 << QByteArray();
        QTest::newRow("gzip on two lines") << head("Content-Encoding: gzip\r\nContent-Encoding: gzip\r\n") + gzip
                                           << true << HttpFailure::BadCompression << 200 << QByteArray();
        // br as a content coding cannot be unpacked, so the failure is BadCompression.
        QTest::newRow("br") << head("Content-Encoding: br\r\n") + text << true << HttpFailure::BadCompression << 200
                            << QByteArray();
        // Naming gzip both as content coding and as transfer coding is refused as a framing fault.
        QTest::newRow("gzip as content and as transfer coding")
            << head("Content-Encoding: gzip\r\nTransfer-Encoding: gzip\r\n") + gzip << true << HttpFailure::BadAnswer
            << 200 << QByteArray();

        // 64 MB of zeros packs small, so only the unpacked output can show that the cap was
        // passed.
        QTest::newRow("gzip bomb") << head("Content-Encoding: gzip\r\n") + packedZeros(64 * MB, Packing::Gzip) << true
                                   << HttpFailure::TooLarge << 200 << QByteArray();
        // The chunk states 0x10000000 = 268435456 bytes, more than follow, so the unpacked output
        // crossing the cap must end the answer while the connection is still open.
        QTest::newRow("deflate bomb, chunked")
            << head("Content-Encoding: deflate\r\nTransfer-Encoding: chunked\r\n") + "10000000\r\n"
                + packedZeros(64 * MB, Packing::Zlib)
            << false << HttpFailure::TooLarge << 200 << QByteArray();
        // 8388609 is one byte over 8 * MB, so the stated length alone must be refused before any
        // body arrives.
        QTest::newRow("stated length over the cap")
            << head("Content-Length: 8388609\r\n") + "{" << false << HttpFailure::TooLarge << 200 << QByteArray();
        // Fifteen hex digits give 2^60 - 1; the size fits in 64 bits, so the 9 MB that follow must
        // hit the cap (TooLarge) rather than fail as BadAnswer.
        QTest::newRow("one chunk stating 2^60 bytes")
            << head("Transfer-Encoding: chunked\r\n") + "fffffffffffffff\r\n" + QByteArray(9 * MB, ' ') << false
            << HttpFailure::TooLarge << 200 << QByteArray();
        // 576 chunks of 0x4000 = 16384 bytes add up to 9437184 bytes (9 MB), each chunk small but
        // the sum past the cap.
        QTest::newRow("many chunks past the cap")
            << head("Transfer-Encoding: chunked\r\n") + ("4000\r\n" + QByteArray(0x4000, ' ') + "\r\n").repeated(9 * 64)
            << false << HttpFailure::TooLarge << 200 << QByteArray();
        // Seventeen hex digits make 2^64, which overflows 64 bits and so counts as a bad answer,
        // not a large one.
        QTest::newRow("chunk size beyond 64 bits")
            << head("Transfer-Encoding: chunked\r\n") + "10000000000000000\r\nx" << false << HttpFailure::BadAnswer
            << 200 << QByteArray();
        // The status line is accepted, so the status is 200, but a 70 KB header line with no end
        // must be refused while still unfinished.
        QTest::newRow("endless header line") << "HTTP/1.1 200 OK\r\nX: " + QByteArray(70 * 1024, 'a') << false
                                             << HttpFailure::BadAnswer << 200 << QByteArray();
        // A NUL inside the status line is refused, and the status stays 0 because no status line
        // was taken.
        QTest::newRow("NUL in the status line") << QByteArray("HTTP/1.1 200 O\0K\r\nContent-Length: 0\r\n\r\n", 44)
                                                << false << HttpFailure::BadAnswer << 0 << QByteArray();
        // A lone CR does not end the line, so the embedded second status line is never read as one
        // and the whole line is refused.
        QTest::newRow("carriage return inside the status line")
            << QByteArray("HTTP/1.1 200 OK\rHTTP/1.1 500 X\r\nContent-Length: 0\r\n\r\n") << false
            << HttpFailure::BadAnswer << 0 << QByteArray();
        const QByteArray interim = "HTTP/1.1 100 Continue\r\n\r\n";
        // Exactly MaxInterimAnswers interim answers are still accepted before the final 200.
        QTest::newRow("interim answers up to the bound")
            << interim.repeated(HttpAnswerParser::MaxInterimAnswers) + head("Content-Length: 21\r\n") + text << false
            << HttpFailure::None << 200 << text;
        // Past the bound the answer fails, and the status left is the last interim's 100.
        QTest::newRow("interim answers without end")
            << interim.repeated(1000) << false << HttpFailure::BadAnswer << 100 << QByteArray();
        QTest::newRow("not HTTP") << QByteArray("SSH-2.0-OpenSSH\r\n") << false << HttpFailure::BadAnswer << 0
                                  << QByteArray();
        // Content-Length accepts only plain digits, so "1e3" is refused.
        QTest::newRow("length not a number") << head("Content-Length: 1e3\r\n") << false << HttpFailure::BadAnswer
                                             << 200 << QByteArray();
        // 30 bytes are stated but 21 arrive before the close.
        QTest::newRow("cut short by length") << head("Content-Length: 30\r\n") + text << true << HttpFailure::Closed
                                             << 200 << QByteArray();
        // A close with no bytes fed gives Closed with status 0.
        QTest::newRow("hung up without a word") << QByteArray() << true << HttpFailure::Closed << 0 << QByteArray();
    }

    // A piece of answer.size() + 1 feeds everything in one call, while 7 and 1 move the split
    // points across every line and chunk boundary.
    void answers()
    {
        QFETCH(QByteArray, answer);
        QFETCH(bool, closes);
        QFETCH(HttpFailure, failure);
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        // whole, then in pieces that split every line and chunk boundary somewhere
        for (const qsizetype piece : {answer.size() + 1, qsizetype(7), qsizetype(1)}) {
            // Byte-at-a-time feeding is skipped for answers above 1 MB, the bombs and cap rows, to
            // keep the run short.
            if (piece == 1 && answer.size() > MB)
                continue;
            HttpAnswerParser parser;
            // Feeding stops once the parser is over, so trailing bytes such as "garbage" and input
            // after a failure are never passed in.
            for (qsizetype at = 0; at < answer.size() && !parser.over(); at += piece)
                parser.feed(QByteArrayView(answer).sliced(at, qMin(piece, answer.size() - at)));
            if (closes)
                parser.feedEnd();
            QVERIFY2(parser.over(), qPrintable(QString::number(piece)));
            QCOMPARE(parser.result().failure, failure);
            QCOMPARE(parser.result().status, status);
            QCOMPARE(parser.result().body, body);
            // A reason must be given exactly when the answer failed, and must be empty on success.
            QCOMPARE(parser.result().reason.isEmpty(), failure == HttpFailure::None);
        }
    }

    // Read up to the end of the head, the body's first bytes are left to the caller.
    void stopsAfterTheHead()
    {
        const QByteArray answer
            = "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 206 Partial Content\r\nContent-Length: 5\r\n\r\n";
        // A piece of 3 splits both the interim head and the final head across calls.
        for (const qsizetype piece : {qsizetype(1000), qsizetype(3)}) {
            HttpAnswerParser parser;
            parser.stopAfterHead();
            const QByteArray bytes = answer + "abcde";
            // feed returns how many bytes it took, and the sum must equal the two heads' length,
            // leaving "abcde" untouched for the caller.
            qsizetype consumed = 0; // by the parser, of all bytes fed
            for (qsizetype at = 0; !parser.over() && at < bytes.size(); at += piece)
                consumed += parser.feed(QByteArrayView(bytes).sliced(at, qMin(piece, bytes.size() - at)));
            QVERIFY(parser.done());
            QCOMPARE(parser.result().status, 206);
            QCOMPARE(parser.result().header("content-length"), QByteArray("5"));
            QCOMPARE(consumed, answer.size());
        }
    }

    // Through a whole exchange, as the application server's and the SMS gateway's clients make it: a head that
    // never ends, or that no client should take, ends the exchange as soon as that shows.
    void exchangeDropsBrokenHeadsAtOnce_data()
    {
        QTest::addColumn<QByteArray>("opening");
        QTest::addColumn<QByteArray>("filler"); // sent without end
        QTest::newRow("endless status line") << QByteArray("HTTP/1.1 200 ") << QByteArray("a");
        QTest::newRow("header lines without end")
            << QByteArray("HTTP/1.1 200 OK\r\n") << QByteArray("X-Filler: 0123456789\r\n");
        QTest::newRow("NUL in the status line")
            << QByteArray("HTTP/1.1 200 O\0K\r\nContent-Length: 2\r\n\r\n{}", 44) << QByteArray();
        QTest::newRow("interim answers without end") << QByteArray() << QByteArray("HTTP/1.1 100 Continue\r\n\r\n");
    }
    void exchangeDropsBrokenHeadsAtOnce()
    {
        QFETCH(QByteArray, opening);
        QFETCH(QByteArray, filler);
        // The opening goes out first and then the filler, with 300 MB as the amount handed to
        // streamRaw, far more than the client should ever read.
        HostileHttpPeer peer;
        peer.streamRaw(opening, filler, 300 * MB);
        platform::http::HttpExchange exchange;
        QSignalSpy finished(&exchange, &platform::http::HttpExchange::finished);
        QElapsedTimer took;
        took.start();
        exchange.start({QUrl(peer.address() + QStringLiteral("/x")), "POST", {}, "{}"});
        // Finishing within 5 s is not enough: the exchange must end in under 2 s and after the
        // peer sent less than 2 MB, so the client drops the connection once the head is judged
        // broken instead of reading on.
        QVERIFY(finished.wait(5000));
        QVERIFY2(took.elapsed() < 2000, qPrintable(QString::number(took.elapsed())));
        QCOMPARE(exchange.result().failure, HttpFailure::BadAnswer);
        QVERIFY2(peer.bytesStreamed() < 2 * MB, qPrintable(QString::number(peer.bytesStreamed())));
    }
};

// The .moc include is needed because the Q_OBJECT class is declared in this .cpp file.
QTEST_GUILESS_MAIN(HttpAnswerTest)
#include "test_http_answer.moc"
