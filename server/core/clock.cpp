// SPDX-License-Identifier: GPL-3.0-or-later
#include "clock.h"

#include <QElapsedTimer>

namespace vendrel::server {

namespace {

class SystemClock : public Clock {
public:
    SystemClock() { m_timer.start(); }
    QDateTime now() const override { return QDateTime::currentDateTime(); }
    qint64 steadyMs() const override { return m_timer.elapsed(); }

private:
    QElapsedTimer m_timer; // monotonic where the platform has such a clock
};

} // namespace

QDateTime Clock::nowSeconds() const
{
    // Read once, so that the milliseconds taken off belong to the same instant: 12:00:05.750 gives
    // 12:00:05.000.
    const QDateTime t = now();
    return t.addMSecs(-t.time().msec());
}

std::shared_ptr<const Clock> systemClock()
{
    // Made on the first call, once even if threads race for it; all callers then share one timer,
    // so their steady readings compare.
    static const std::shared_ptr<const Clock> c = std::make_shared<SystemClock>();
    return c;
}

ManualClock::ManualClock(const QDateTime &start) : m_standing(true), m_now(start) {}

QDateTime ManualClock::now() const
{
    std::lock_guard lock(m_mutex);
    return m_standing ? m_now : systemClock()->now();
}

qint64 ManualClock::steadyMs() const
{
    std::lock_guard lock(m_mutex);
    return m_standing ? m_steady : systemClock()->steadyMs();
}

void ManualClock::standLocked()
{
    // A clock already standing keeps its times. One still following takes over the machine's
    // readings, so its steady count goes on from there instead of dropping to 0.
    if (!m_standing) {
        m_standing = true;
        m_now = systemClock()->now();
        m_steady = systemClock()->steadyMs();
    }
}

void ManualClock::set(const QDateTime &t)
{
    std::lock_guard lock(m_mutex);
    standLocked();
    // Measured before m_now is replaced: from 10:00:00 to 10:00:05 adds 5000, a move back adds 0.
    m_steady += std::max<qint64>(0, m_now.msecsTo(t));
    m_now = t;
}

// Read and moved under one lock: two threads advancing at once both count.
void ManualClock::advance(qint64 ms)
{
    std::lock_guard lock(m_mutex);
    standLocked();
    // A negative ms moves nothing, yet the clock has stopped by now.
    const qint64 step = std::max<qint64>(0, ms);
    m_steady += step;
    m_now = m_now.addMSecs(step);
}

} // namespace vendrel::server
