#include "updater/SpeedWatch.h"

namespace skelvan {

SpeedWatch::SpeedWatch(qint64 minBytes, qint64 windowMs)
    : m_minBytes(minBytes)
    , m_windowMs(windowMs)
{ }

bool SpeedWatch::sample(qint64 atMs, qint64 received)
{
    m_samples.emplace_back(atMs, received);
    const qint64 windowStart = atMs - m_windowMs;
    // keep the latest sample at or before the window's start: the count the window is measured from
    while (m_samples.size() >= 2 && m_samples[1].first <= windowStart)
        m_samples.pop_front();
    const auto &[since, then] = m_samples.front();
    return since > windowStart || received - then >= m_minBytes;
}

} // namespace skelvan
