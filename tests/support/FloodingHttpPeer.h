#pragma once

#include <QByteArray>
#include <QString>

#include <atomic>
#include <thread>

// An HTTP peer on the loopback interface that runs on a thread of its own and, to every request, answers with
// `Transfer-Encoding: chunked` and chunks without end, as fast as the client's socket takes them: the client's
// event loop never slows it down, as a server elsewhere would not. It stops when the client hangs up or after
// `stopAfter` bytes of body. With `answerFirst`, the first request gets that answer, in full and with the
// connection kept open, and only the next one the flood.
class FloodingHttpPeer
{
public:
    FloodingHttpPeer(const QByteArray &opening, qint64 stopAfter, const QByteArray &answerFirst = {});
    ~FloodingHttpPeer();

    // The flood comes as one chunk that states a size of 2^60 - 1 bytes and never ends, in place of many small ones.
    void sendOneEndlessChunk() { m_oneChunk = true; }

    quint16 port() const { return m_port; }
    QString address() const { return QStringLiteral("http://127.0.0.1:%1").arg(m_port); }
    qint64 bytesStreamed() const { return m_streamed; }
    bool streamEnded() const { return m_ended; } // the client went away, or the stop was reached

private:
    void serve();
    void answer(int &client); // may move on to the client's next connection
    bool readRequest(int client, int waitMs);

    QByteArray m_opening;
    QByteArray m_answerFirst;
    bool m_answeredFirst = false; // on the peer's thread only
    qint64 m_stopAfter;
    int m_listener = -1;
    quint16 m_port = 0;
    std::atomic<qint64> m_streamed {0};
    std::atomic<bool> m_ended {false};
    std::atomic<bool> m_stopping {false};
    std::atomic<bool> m_oneChunk {false};
    std::thread m_thread;
};
