/*
 * Downloads a file over plain HTTP/1.1 on a raw socket, resuming from whatever the local file
 * already holds. DownloadFile opens the local file and sends HEAD to learn the size, then sends
 * GET with a Range that starts at the file's current size. Each request runs in exchange, which
 * drives a nested event loop until one end is recorded. The answer head goes to a callback that
 * returns how many body bytes to take, and body bytes go to a second callback. acceptContentAnswer
 * and receiveBody record in a Run what happened, and DownloadFile turns that Run and the
 * Exchange's end into a DownloadResult. m_socket and m_loop point at the running exchange's
 * objects only while it runs, so Cancel can stop it from a signal handler.
 */
#include "updater/Downloader.h"

#include "updater/ContentRange.h"
#include "updater/SpeedWatch.h"
#include "updater/Url.h"

#include "platform/base/ChosenFile.h"
#include "platform/base/Error.h"
#include "platform/base/PeerText.h"
#include "platform/http/HttpAnswerParser.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QScopeGuard>
#include <QTcpSocket>
#include <QTimer>

#include <unistd.h>

namespace skelvan {

using platform::http::HttpAnswerParser;
using platform::http::HttpResult;

namespace {

const QByteArray userAgent = QByteArrayLiteral("Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.1; .NET CLR 1.0.3705)");

// Bytes taken from the socket at a time.
constexpr qint64 ReadSize = 64 * 1024;

QString cancelledText()
{
    return QStringLiteral("下载已取消");
}

QString statusText(int status)
{
    if (status == 404)
        return QStringLiteral("下载服务器上没有这个文件（HTTP 404）");
    return QStringLiteral("下载服务器回答 HTTP %1").arg(status);
}

QString sizeText(qint64 bytes)
{
    // Whole kilobytes are shown in KB and anything else in bytes: 2048 gives "2 KB", 1500 gives
    // "1500 字节".
    return bytes % 1024 == 0 ? QStringLiteral("%1 KB").arg(bytes / 1024) : QStringLiteral("%1 字节").arg(bytes);
}

// An IPv6 literal contains ':' and so gets brackets. The port is left out when it is unset (port()
// gives -1) or 80.
QByteArray hostHeader(const QUrl &url)
{
    QByteArray host = url.host(QUrl::FullyEncoded).toUtf8();
    if (host.contains(':'))
        host = '[' + host + ']';
    if (url.port() > 0 && url.port() != 80)
        host += ':' + QByteArray::number(url.port());
    return host;
}

// Connection: close makes the server end the connection after one answer. Accept-Encoding:
// identity asks for uncoded bytes, which acceptContentAnswer later insists on.
QByteArray requestHead(const QByteArray &method, const QUrl &url, const QList<QByteArray> &lines)
{
    QByteArray path = url.path(QUrl::FullyEncoded).toUtf8();
    if (path.isEmpty())
        path = "/";
    QByteArray head = method + ' ' + path + " HTTP/1.1\r\n";
    for (const QByteArray &line : lines)
        head += line + "\r\n";
    return head + "Host: " + hostHeader(url) + "\r\nAccept-Encoding: identity\r\nConnection: close\r\n\r\n";
}

} // namespace

// State of the GET, shared by acceptContentAnswer, receiveBody and DownloadFile. offset is what
// the file held when the request went out, total is the size HEAD announced, partLength is the
// body length the range promises, and received counts bytes written since offset.
struct Downloader::Run
{
    QFile *file = nullptr;
    qint64 offset = 0;
    qint64 total = 0;
    qint64 partLength = 0;
    qint64 received = 0;
    bool answered = false; // the answer's status and headers have been judged
    bool accepted = false; // its body goes into the file
    // Set when the server answers 416 while the file already holds total bytes.
    bool alreadyComplete = false;
    // When non-empty, DownloadFile reports this text ahead of how the exchange ended.
    QString refusal;
    bool disconnected = false;
};

// How one request went.
struct Downloader::Exchange
{
    // Only the first end recorded counts; exchange ignores later ones.
    enum class End { Running, Done, Cancelled, Refused, BadAnswer, Silent, TooSlow, Closed, SocketError };
    End end = End::Running;
    QAbstractSocket::SocketError socketError = QAbstractSocket::UnknownSocketError;
    QString detail; // of a bad answer, or the socket's error text
    QString host;
    bool headIn = false;
    qint64 bytes = 0; // of the answer, head and body
};

Downloader::Downloader(QObject *parent)
    : QObject(parent)
{ }

Downloader::~Downloader()
{
    Cancel();
}

// m_cancelled is set before abort() so that the errorOccurred that abort() may raise maps to
// Cancelled. The loop is also quit directly in case no signal comes.
void Downloader::Cancel()
{
    if (!m_running)
        return;
    m_cancelled = true;
    if (m_socket)
        m_socket->abort();
    if (m_loop)
        m_loop->quit();
}

// Runs one request and keeps the socket, parser, timers and loop on its own stack, so every
// exchange starts fresh. headIn returns how many body bytes to accept, and zero or less ends the
// exchange as Done right after the head. body returns false to stop with Refused.
void Downloader::exchange(Exchange &x, const QUrl &address, const QByteArray &request,
    const std::function<qint64(const HttpResult &)> &headIn, const std::function<bool(QByteArrayView)> &body)
{
    x.host = address.authority();
    QTcpSocket socket;
    socket.setReadBufferSize(ReadSize);
    m_socket = &socket;
    HttpAnswerParser parser;
    // The parser stops at the end of the head, and feed returns how many bytes the head used, so
    // body bytes that arrive in the same chunk are left for take.
    parser.stopAfterHead();
    qint64 bodyLeft = 0;
    QEventLoop loop;
    m_loop = &loop;
    auto end = [&](Exchange::End how) {
        if (x.end != Exchange::End::Running)
            return;
        x.end = how;
        loop.quit();
    };

    QTimer silence;
    silence.setSingleShot(true);
    // The silence timer is restarted on connect and on every read, so it fires only after
    // m_timeoutMs with nothing received.
    silence.setInterval(m_timeoutMs);
    connect(&silence, &QTimer::timeout, &loop, [&] { end(Exchange::End::Silent); });
    QElapsedTimer clock;
    SpeedWatch speed(m_minimumBytes, m_speedWindowMs);
    QTimer speedTick;
    // Sampling runs ten times per speed window but no more often than every 10 ms: a 5000 ms
    // window samples every 500 ms.
    speedTick.setInterval(qMax(10, m_speedWindowMs / 10));
    connect(&speedTick, &QTimer::timeout, &loop, [&] {
        if (!speed.sample(clock.elapsed(), x.bytes))
            end(Exchange::End::TooSlow);
    });

    auto take = [&](QByteArrayView data) {
        // The head may arrive split over several reads; until the parser is done, each chunk goes
        // to it.
        if (!x.headIn) {
            const qsizetype used = parser.feed(data);
            if (parser.failed()) {
                x.detail = parser.result().reason;
                return end(Exchange::End::BadAnswer);
            }
            if (!parser.done())
                return;
            x.headIn = true;
            bodyLeft = headIn(parser.result());
            if (bodyLeft <= 0)
                return end(Exchange::End::Done);
            data = data.sliced(used);
        }
        // Bytes beyond what headIn allowed are dropped: with 100 bytes left and a 150-byte chunk,
        // only the first 100 reach body.
        if (data.size() > bodyLeft)
            data = data.first(bodyLeft); // not part of this answer
        if (!data.isEmpty() && !body(data))
            return end(Exchange::End::Refused);
        bodyLeft -= data.size();
        if (bodyLeft == 0)
            end(Exchange::End::Done);
    };
    bool reading = false; // a handler of progress() may end the download in the middle of a read
    auto read = [&] {
        if (reading)
            return;
        reading = true;
        const auto done = qScopeGuard([&] { reading = false; });
        // Reading stops as soon as an end is recorded, so bytes after Done are neither counted nor
        // passed on.
        while (x.end == Exchange::End::Running && socket.bytesAvailable() > 0) {
            const QByteArray data = socket.read(ReadSize);
            x.bytes += data.size();
            silence.start();
            take(data);
        }
    };
    // The request goes out only once connected. The clock and the speed baseline start at that
    // point, so connection time is not counted against the speed.
    connect(&socket, &QTcpSocket::connected, &loop, [&] {
        socket.write(request);
        silence.start();
        clock.start();
        speed.sample(0, 0);
        speedTick.start();
    });
    connect(&socket, &QTcpSocket::readyRead, &loop, read);
    connect(&socket, &QTcpSocket::disconnected, &loop, [&] {
        // Bytes still buffered are read before Closed is recorded, so an answer whose last bytes
        // arrive together with the close still ends as Done.
        read();
        end(Exchange::End::Closed);
    });
    connect(&socket, &QTcpSocket::errorOccurred, &loop, [&](QAbstractSocket::SocketError error) {
        if (m_cancelled)
            return end(Exchange::End::Cancelled);
        // A close by the server is handled like the disconnected signal rather than as an error.
        if (error == QAbstractSocket::RemoteHostClosedError) {
            read();
            return end(Exchange::End::Closed);
        }
        x.socketError = error;
        x.detail = socket.errorString();
        end(Exchange::End::SocketError);
    });

    silence.start();
    socket.connectToHost(address.host(), quint16(address.port(80)));
    // connectToHost may already have recorded an end before returning, and then the loop is not
    // entered at all.
    if (x.end == Exchange::End::Running)
        loop.exec();
    if (x.end == Exchange::End::Running || m_cancelled)
        x.end = Exchange::End::Cancelled; // Cancel(), or the application is quitting
    // The handlers are cut off before abort(), because the signals abort() raises would otherwise
    // run lambdas that refer to locals about to go away.
    socket.disconnect(&loop);
    socket.abort();
    m_socket = nullptr;
    m_loop = nullptr;
}

// Turns an ended exchange into a message. Running, Done and Refused give an empty text, because
// the caller reports those in other ways. *disconnected is written only for socket errors, so
// callers must preset it.
QString Downloader::failureText(const Exchange &x, bool *disconnected) const
{
    switch (x.end) {
    case Exchange::End::Silent:
        return QStringLiteral("下载服务器 %1 秒内没有回应").arg(m_timeoutMs / 1000.0);
    case Exchange::End::TooSlow:
        return QStringLiteral("下载服务器太慢（%1 秒内收到的不足 %2），已停止下载")
            .arg(m_speedWindowMs / 1000.0)
            .arg(sizeText(m_minimumBytes));
    case Exchange::End::Closed:
        return x.headIn ? QStringLiteral("下载服务器中途断开了连接") : QStringLiteral("下载服务器没有回答就断开了连接");
    case Exchange::End::BadAnswer:
        return QStringLiteral("下载服务器的回答不正确（%1）").arg(x.detail);
    case Exchange::End::SocketError:
        switch (x.socketError) {
        case QAbstractSocket::ConnectionRefusedError:
            *disconnected = true;
            return QStringLiteral("下载服务器 %1 拒绝连接").arg(x.host);
        case QAbstractSocket::HostNotFoundError:
            *disconnected = true;
            return QStringLiteral("找不到下载服务器 %1").arg(x.host);
        default:
            *disconnected = !x.headIn;
            return QStringLiteral("网络错误：%1").arg(platform::PeerText(x.detail));
        }
    case Exchange::End::Cancelled:
        return cancelledText();
    case Exchange::End::Running:
    case Exchange::End::Done:
    case Exchange::End::Refused:
        break;
    }
    return {};
}

// Accepts only a 206 whose range starts exactly at offset, ends inside total and, if it gives a
// length, gives total. For example, offset 400, total 1000 and "bytes 400-999/1000" give
// partLength 600, which becomes the body length exchange takes.
bool Downloader::acceptContentAnswer(Run &run, const HttpResult &head)
{
    run.answered = true;
    const int status = head.status;
    if (status == 206) {
        const QByteArray header = head.header("Content-Range");
        const auto range = ParseContentRange(header);
        if (!range || range->first != run.offset || range->first < 0 || range->last >= run.total
            || (range->length >= 0 && range->length != run.total)) {
            run.refusal = QStringLiteral("下载服务器返回的下载范围不对（%1）").arg(platform::PeerLatin1Text(header));
            return false;
        }
        run.partLength = range->last - range->first + 1;
        // the range gives the body's length; a length that differs, or a coding over it, leaves its bytes in doubt
        const QByteArray length = head.header("Content-Length");
        // A Content-Length that cannot be parsed gives nothing, and nothing never equals
        // partLength, so such an answer is refused as well.
        if ((!length.isEmpty() && ParseByteCount(length) != run.partLength)
            || !head.header("Transfer-Encoding").isEmpty()
            || !QList<QByteArray>({QByteArray(), QByteArray("identity")})
                    .contains(head.header("Content-Encoding").trimmed().toLower())) {
            run.refusal = QStringLiteral("下载服务器的分段回答无法识别（长度或编码与下载范围不符）");
            return false;
        }
        run.accepted = true;
        return true;
    }
    // Returning false takes no body; DownloadFile counts the file as complete.
    if (status == 416 && run.offset == run.total) {
        run.alreadyComplete = true;
        return false;
    }
    // A 200 body would start at byte 0 while the file is positioned at offset, so none of it is
    // written.
    if (status == 200)
        run.refusal = QStringLiteral("下载服务器不支持断点续传（对分段请求回答了整个文件），未写入任何内容");
    else
        run.refusal = statusText(status);
    return false;
}

// Writes in BlockSize pieces so that progress is emitted after each one, as a percentage of
// partLength: 300 of 600 bytes gives 50. partLength is above zero here, because exchange calls
// body only when the head callback returned more than zero.
bool Downloader::receiveBody(Run &run, QByteArrayView data)
{
    while (!data.isEmpty()) {
        const QByteArrayView block = data.first(qMin<qsizetype>(BlockSize, data.size()));
        if (run.file->write(block.data(), block.size()) != block.size()) {
            run.refusal = QStringLiteral("无法写入本地文件 %1：%2").arg(run.file->fileName(), run.file->errorString());
            run.disconnected = true;
            return false;
        }
        data = data.sliced(block.size());
        run.received += block.size();
        Q_EMIT progress(int(run.received * 100 / run.partLength));
    }
    return true;
}

DownloadResult Downloader::DownloadFile(const QString &url, const QString &localFile, qint64 maxSize)
{
    DownloadResult result;
    if (m_running) {
        result.reason = QStringLiteral("已有下载正在进行");
        return result;
    }
    m_running = true;
    m_cancelled = false;
    // The guard clears m_running on every return below.
    const auto done = qScopeGuard([this] { m_running = false; });

    QFile file(localFile);
    // The file size is taken before closing, so every return after the file opens reports how much
    // is on disk.
    auto finish = [&]() {
        if (file.isOpen()) {
            result.fileSize = file.size();
            file.close();
        }
        return result;
    };
    auto fileFailure = [&](const QString &what) {
        result.disconnected = true;
        result.reason = QStringLiteral("%1本地文件 %2：%3").arg(what, localFile, file.errorString());
        return finish();
    };
    // never through a link planted where the download goes, nor into a pipe or over the database
    int descriptor = -1;
    try {
        descriptor = platform::paths::openForWriting(localFile, platform::paths::Opening::AsItIs);
    } catch (const platform::FileError &e) {
        result.disconnected = true;
        result.reason = QStringLiteral("无法打开本地文件 %1：%2").arg(localFile, e.message());
        return finish();
    }
    // Unbuffered sends each write straight to the descriptor. With AutoCloseHandle, QFile closes
    // the descriptor later, so it is closed here only when open fails.
    if (!file.open(descriptor, QIODevice::ReadWrite | QIODevice::Unbuffered, QFileDevice::AutoCloseHandle)) {
        ::close(descriptor);
        return fileFailure(QStringLiteral("无法打开"));
    }

    const QUrl address = RequestUrl(url);
    if (!address.isValid()) {
        result.disconnected = true;
        result.reason = QStringLiteral("下载地址不正确：%1").arg(url);
        return finish();
    }
    // the size
    Exchange size;
    qint64 announced = -1;
    bool sizeRefused = false;
    // HEAD's callback returns 0, so the exchange ends as Done right after the head and the empty
    // body callback is never called.
    exchange(size, address,
        requestHead("HEAD", address, {"Pragma: no-cache", "Cache-Control: no-cache", "User-Agent: " + userAgent}),
        [&](const HttpResult &head) -> qint64 {
            if (head.status != 200) {
                result.reason = statusText(head.status);
                sizeRefused = true;
            } else if (const auto total = ParseByteCount(head.header("Content-Length"))) {
                announced = *total;
            }
            return 0;
        },
        {});
    // This check comes before the end check, because a refused status still ends the exchange as
    // Done.
    if (sizeRefused)
        return finish();
    if (size.end != Exchange::End::Done) {
        result.reason = failureText(size, &result.disconnected);
        return finish();
    }
    if (announced < 0) {
        result.reason = QStringLiteral("下载服务器没有告知文件大小");
        return finish();
    }
    result.totalSize = announced;
    if (maxSize >= 0 && announced > maxSize) {
        result.reason
            = QStringLiteral("下载服务器上的文件有 %1 字节，超过了允许的 %2 字节").arg(announced).arg(maxSize);
        return finish();
    }

    Run run;
    run.file = &file;
    run.total = announced;
    // The file's current size is where the download resumes: 400 bytes on disk out of 1000 ask for
    // "bytes=400-".
    run.offset = file.size();
    // A file larger than the announced size is emptied and downloaded from the start.
    if (run.offset > run.total) {
        // not a beginning of this file: start again
        if (!file.resize(0))
            return fileFailure(QStringLiteral("无法清空"));
        run.offset = 0;
    }
    if (!file.seek(run.offset))
        return fileFailure(QStringLiteral("无法定位"));

    // the rest
    Exchange content;
    exchange(
        content, address,
        requestHead("GET", address,
            {"Accept: image/gif, image/x-xbitmap, image/jpeg, image/pjpeg, */*", "User-Agent: " + userAgent,
                "RANGE: bytes=" + QByteArray::number(run.offset) + '-'}),
        [&](const HttpResult &head) { return acceptContentAnswer(run, head) ? run.partLength : 0; },
        [&](QByteArrayView data) { return receiveBody(run, data); });

    const qint64 kept = file.size();
    auto shortfall = [&](const QString &why) {
        return QStringLiteral("%1，已收到 %2 / %3 字节").arg(why).arg(kept).arg(run.total);
    };
    // The order below matters. Cancellation wins over everything, then a refusal recorded by the
    // callbacks, then completion, then failures before any answer head, and last a short or broken
    // body.
    if (content.end == Exchange::End::Cancelled) {
        result.reason = cancelledText();
    } else if (!run.refusal.isEmpty()) {
        result.reason = run.refusal;
        result.disconnected = run.disconnected;
    } else if (run.alreadyComplete || (run.accepted && kept == run.total)) {
        result.complete = true;
    } else if (!run.answered) {
        result.reason = failureText(content, &result.disconnected);
        result.tooSlow = content.end == Exchange::End::TooSlow;
    } else if (content.end == Exchange::End::TooSlow) {
        bool ignored = false;
        result.reason = shortfall(failureText(content, &ignored));
        result.tooSlow = true;
    } else if (content.end != Exchange::End::Done) {
        bool ignored = false;
        result.reason = shortfall(QStringLiteral("下载中断：%1").arg(failureText(content, &ignored)));
    } else {
        result.reason = QStringLiteral("文件不完整，已收到 %1 / %2 字节").arg(kept).arg(run.total);
    }
    return finish();
}

} // namespace skelvan
