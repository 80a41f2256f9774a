// SPDX-License-Identifier: GPL-3.0-or-later
// The server's clock: the local date and time the server writes and schedules by, and
// a steady count of milliseconds for waits and throttles. Every part of the server
// that depends on time asks the clock of its AppServer, so that a test sets the time
// instead of waiting for it:
//
//   auto clock = std::make_shared<ManualClock>(QDateTime(QDate(2026, 3, 1), QTime(23, 59)));
//   options.clock = clock;      // ServerOptions, HostRuntime::Options, AdminEnv
//   clock->advance(120 * 1000); // now 00:01 of the next day
#pragma once

#include <QDateTime>
#include <memory>
#include <mutex>

namespace vendrel::server {

class Clock {
public:
    virtual ~Clock() = default;
    // Local date and time.
    virtual QDateTime now() const = 0;
    // Milliseconds from an arbitrary start; never goes back, whatever the wall clock does.
    virtual qint64 steadyMs() const = 0;
    // now() without its milliseconds (what the tables store, to the second).
    QDateTime nowSeconds() const;
};

// The machine's clock.
std::shared_ptr<const Clock> systemClock();
// The given clock, or the machine's when none is given.
inline std::shared_ptr<const Clock> clockOrSystem(std::shared_ptr<const Clock> c) { return c ? c : systemClock(); }

// A clock that tests move by hand. Made without a time it follows the machine's clock
// until set() or advance() stops it; from then on it stands until moved again. Its
// steady time moves with every forward move and never goes back. Thread-safe.
class ManualClock : public Clock {
public:
    ManualClock() = default;
    explicit ManualClock(const QDateTime &start);

    QDateTime now() const override;
    qint64 steadyMs() const override;

    void set(const QDateTime &t);
    void advance(qint64 ms);

private:
    void standLocked(); // under m_mutex: from here on the clock stands
    mutable std::mutex m_mutex;
    bool m_standing = false;
    QDateTime m_now;
    qint64 m_steady = 0;
};

} // namespace vendrel::server
