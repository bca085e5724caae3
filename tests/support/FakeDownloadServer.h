#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QTcpServer>

#include <utility>

class QTcpSocket;

// A download server on the loopback interface: answers HEAD and GET for the files it was given, with or without
// byte ranges, and can cut a transfer short or stay silent. It runs on the test's thread, so the code under test
// must process events while it waits (as the downloader does).
class FakeDownloadServer : public QObject
{
    Q_OBJECT

public:
    struct Request
    {
        QByteArray method;
        QByteArray path; // without the leading "/"
        QByteArray range; // the Range header's value, empty when none
    };

    explicit FakeDownloadServer(QObject *parent = nullptr);
    ~FakeDownloadServer() override;

    // Listens on 127.0.0.1 at a free port.
    bool start();
    // "127.0.0.1:port"
    QString hostAndPort() const;

    void setFile(const QByteArray &path, const QByteArray &content) { m_files.insert(path, content); }
    void removeFile(const QByteArray &path) { m_files.remove(path); }
    // Without range support a GET always gets "200" and the whole file.
    void setRangeSupport(bool on) { m_ranges = on; }
    // A GET of this path sends its headers (announcing the full length) and only so many body bytes, then closes.
    void setTruncate(const QByteArray &path, qint64 bodyBytes) { m_truncate.insert(path, bodyBytes); }
    void clearTruncate() { m_truncate.clear(); }
    // A GET of this path sends its headers and then `bytes` of the body every `intervalMs`: a server that never
    // quite stops and never finishes.
    void setTrickle(const QByteArray &path, qint64 bytes, int intervalMs)
    {
        m_trickle.insert(path, {bytes, intervalMs});
    }
    void clearTrickle() { m_trickle.clear(); }
    // HEAD of this path announces that size in place of the file's own (a file too large to hold in a test).
    void setAnnouncedSize(const QByteArray &path, qint64 size) { m_announced.insert(path, size); }
    // Accepts connections and never answers.
    void setSilent(bool on) { m_silent = on; }

    const QList<Request> &requests() const { return m_requests; }
    void clearRequests() { m_requests.clear(); }

Q_SIGNALS:
    void requestReceived(const FakeDownloadServer::Request &request);

private:
    void serve(QTcpSocket *socket);
    // False when the connection was closed after answering.
    bool answer(QTcpSocket *socket, const Request &request);

    QTcpServer m_server;
    QHash<QByteArray, QByteArray> m_files;
    QHash<QByteArray, qint64> m_truncate;
    QHash<QByteArray, qint64> m_announced;
    QHash<QByteArray, std::pair<qint64, int>> m_trickle;
    QHash<QTcpSocket *, QByteArray> m_buffers;
    QList<Request> m_requests;
    bool m_ranges = true;
    bool m_silent = false;
};
