// SPDX-License-Identifier: GPL-3.0-or-later
#include "clock.h"

namespace vendrel::client {

// Returns the stored function by reference, so assigning through it changes the time for every
// later reader.
std::function<QDateTime()> &workstationClock()
{
    static std::function<QDateTime()> clock = [] { return QDateTime::currentDateTime(); };
    return clock;
}

QDateTime workstationNow() { return workstationClock()(); }

QDate workstationToday() { return workstationNow().date(); }

QString workstationStamp() { return workstationNow().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")); }

std::function<QDateTime()> standingClock(const QDateTime &at)
{
    return [at] { return at; };
}

std::function<QDateTime()> standingClock(QDate day) { return standingClock(QDateTime(day, QTime(12, 0))); }

// The initialiser copies the clock in force before the body replaces it. Nested instances must
// therefore end in reverse order, or an outer clock comes back too late.
ClockStandsStill::ClockStandsStill(const QDateTime &at) : m_found(workstationClock())
{
    workstationClock() = standingClock(at);
}

ClockStandsStill::ClockStandsStill(QDate day) : m_found(workstationClock()) { workstationClock() = standingClock(day); }

ClockStandsStill::~ClockStandsStill() { workstationClock() = m_found; }

} // namespace vendrel::client
