#pragma once

#include <QtGlobal>

#include <deque>
#include <utility>

namespace skelvan {

// Tells a transfer that still moves from one that only trickles: fed the running count of bytes received at
// regular times, it says "too slow" as soon as fewer than `minBytes` arrived within the last `windowMs`. A
// transfer is never judged before one whole window has passed.
class SpeedWatch
{
public:
    SpeedWatch(qint64 minBytes, qint64 windowMs);

    // The count of bytes received up to `atMs` (times from any fixed start, never decreasing). False when the
    // transfer is too slow.
    bool sample(qint64 atMs, qint64 received);

private:
    qint64 m_minBytes;
    qint64 m_windowMs;
    std::deque<std::pair<qint64, qint64>> m_samples; // time, received
};

} // namespace skelvan
