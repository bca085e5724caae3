#pragma once

#include <QNetworkAccessManager>
#include <QObject>
#include <QPointer>
#include <QString>

class QFile;
class QNetworkReply;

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
};

// Fetches one file over HTTP/1.1 into a local file, continuing where an earlier attempt stopped: the bytes already
// in the local file stay and only the rest is requested with a byte range. A HEAD request gives the total size;
// the ranged GET is accepted only as "206 Partial Content" whose range starts at the local file's size, or as
// "416" when the local file is already complete. A local file larger than the server's is started again from zero.
// Nothing is written from any other answer, and the bytes received before a failure stay for the next attempt.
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

    static constexpr int DefaultTimeoutMs = 60000;
    static constexpr qint64 BlockSize = 4096;

Q_SIGNALS:
    // The share of this run's part received so far, 0 to 100.
    void progress(int percent);

private:
    struct Run;
    bool waitFor(QNetworkReply *reply);
    QString networkFailure(QNetworkReply *reply, bool *disconnected) const;
    bool acceptContentAnswer(Run &run, QNetworkReply *reply);
    void contentAnswerChanged(Run &run, QNetworkReply *reply);
    void receiveBody(Run &run, QNetworkReply *reply);

    QNetworkAccessManager m_manager;
    QPointer<QNetworkReply> m_reply;
    int m_timeoutMs = DefaultTimeoutMs;
    bool m_running = false;
    bool m_cancelled = false;
};

} // namespace skelvan
