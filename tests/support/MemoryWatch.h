#pragma once

#include <QFile>
#include <QObject>
#include <QTimer>

// Watches this process's resident memory while the event loop runs and keeps the highest rise above what it was
// when the watch began.
class MemoryWatch : public QObject
{
public:
    MemoryWatch()
        : m_start(residentBytes())
    {
        connect(&m_timer, &QTimer::timeout, this, [this] { sample(); });
        m_timer.start(5);
    }

    qint64 peakRise()
    {
        sample();
        return m_peak - m_start;
    }

    // The highest resident size seen, in bytes.
    qint64 peak()
    {
        sample();
        return m_peak;
    }

    // VmRSS of /proc/self/status; 0 where it cannot be read.
    static qint64 residentBytes() { return statusBytes("VmRSS:"); }

    // For work that runs without the event loop: the kernel's own high-water mark, reset when the span begins.
    class Span
    {
    public:
        Span()
        {
            QFile refs(QStringLiteral("/proc/self/clear_refs"));
            if (refs.open(QIODevice::WriteOnly))
                refs.write("5");
            m_start = residentBytes();
        }
        qint64 peakRise() const { return statusBytes("VmHWM:") - m_start; }

    private:
        qint64 m_start = 0;
    };

private:
    static qint64 statusBytes(const QByteArray &field)
    {
        QFile status(QStringLiteral("/proc/self/status"));
        if (!status.open(QIODevice::ReadOnly))
            return 0;
        for (const QByteArray &line : status.readAll().split('\n')) {
            if (line.startsWith(field))
                return line.mid(field.size()).trimmed().split(' ').value(0).toLongLong() * 1024;
        }
        return 0;
    }

    void sample() { m_peak = qMax(m_peak, residentBytes()); }

    QTimer m_timer;
    qint64 m_start;
    qint64 m_peak = m_start;
};
