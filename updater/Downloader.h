#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <functional>

class QEventLoop;
class QTcpSocket;

namespace platform::http {
struct HttpResult;
}

namespace skelvan {

// How a download ended.
struct DownloadResult
{
    // The local file holds the whole file: its size equals the size the server announced.
    bool complete = false;
    // The server could not be reached or the local file could not be used (shown as "discon...").
    bool disconnected = false;
    // Why the file is not complete, for the user; empty when it is.
    QString reason;
    // The size the server announced; -1 when unknown.
    qint64 totalSize = -1;
    // The local file's size at the end.
    qint64 fileSize = 0;
    // The server sent too little for too long (see SetMinimumSpeed); what arrived is in the local file.
    bool tooSlow = false;
};

// Fetches one file over HTTP/1.1 into a local file, continuing where an earlier attempt stopped: the bytes already
// in the local file stay and only the rest is requested with a byte range. A HEAD request gives the total size;
// the ranged GET is accepted only as "206 Partial Content" whose range starts at the local file's size, or as
// "416" when the local file is already complete. A local file larger than the server's is started again from zero.
// Nothing is written from any other answer, and the bytes received before a failure stay for the next attempt.
// Each request has a connection of its own; the status line and headers are read through platform/http's answer
// parser, so a head that never ends, a control byte in the status line or an endless run of interim answers ends
// the download at once. A server that stays silent, or that sends less than the minimum within any window of
// time (a trickle), ends it too.
//
// DownloadFile returns when the download has ended; meanwhile the thread's events are processed, so windows stay
// responsive. One download at a time.
class Downloader : public QObject
{
    Q_OBJECT

public:
    explicit Downloader(QObject *parent = nullptr);
    ~Downloader() override;

    // A file the server announces as larger than maxSize bytes (when maxSize is not negative) is refused before
    // anything of it is asked for.
    DownloadResult DownloadFile(const QString &url, const QString &localFile, qint64 maxSize = -1);

    // Ends the running download (it returns with the reason "下载已取消"); nothing when none runs.
    void Cancel();
    bool IsRunning() const { return m_running; }

    // How long the server may stay silent (connecting, in the headers or in the body) before the download fails.
    void SetTimeout(int milliseconds) { m_timeoutMs = milliseconds; }
    int Timeout() const { return m_timeoutMs; }

    // A request fails when fewer than `bytes` of its answer arrived within the last `windowMs` (never within its
    // first window). Counts every byte of the answer, head and body alike.
    void SetMinimumSpeed(qint64 bytes, int windowMs)
    {
        m_minimumBytes = bytes;
        m_speedWindowMs = windowMs;
    }

    static constexpr int DefaultTimeoutMs = 60000;
    static constexpr qint64 DefaultMinimumBytes = 64 * 1024;
    static constexpr int DefaultSpeedWindowMs = 30000;
    static constexpr qint64 BlockSize = 4096;

Q_SIGNALS:
    // The share of this run's part received so far, 0 to 100.
    void progress(int percent);

private:
    struct Run;
    struct Exchange;
    // One request on a connection of its own. `headIn` judges the answer's head and returns how many body bytes
    // to take (0: none, the exchange ends); `body` receives them and returns false to end the exchange.
    void exchange(Exchange &x, const QUrl &address, const QByteArray &request,
        const std::function<qint64(const platform::http::HttpResult &)> &headIn,
        const std::function<bool(QByteArrayView)> &body);
    bool acceptContentAnswer(Run &run, const platform::http::HttpResult &head);
    bool receiveBody(Run &run, QByteArrayView data);
    QString failureText(const Exchange &x, bool *disconnected) const;

    QPointer<QTcpSocket> m_socket;
    QPointer<QEventLoop> m_loop;
    int m_timeoutMs = DefaultTimeoutMs;
    qint64 m_minimumBytes = DefaultMinimumBytes;
    int m_speedWindowMs = DefaultSpeedWindowMs;
    bool m_running = false;
    bool m_cancelled = false;
};

} // namespace skelvan
