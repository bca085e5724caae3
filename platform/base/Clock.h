#pragma once

#include <QDate>
#include <QDateTime>

#include <memory>

namespace platform {

// "Now" for the whole program; tests put a fixed clock in its place.
class Clock
{
public:
    virtual ~Clock() = default;
    virtual QDateTime now() const = 0;
    QDate today() const { return now().date(); }
};

class SystemClock : public Clock
{
public:
    QDateTime now() const override { return QDateTime::currentDateTime(); }
};

class FixedClock : public Clock
{
public:
    explicit FixedClock(const QDateTime &now)
        : m_now(now)
    { }
    QDateTime now() const override { return m_now; }
    void setNow(const QDateTime &now) { m_now = now; }

private:
    QDateTime m_now;
};

Clock &clock();
// Replaces the clock; nullptr puts the system clock back.
void setClock(std::shared_ptr<Clock> clock);

} // namespace platform
