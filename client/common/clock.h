// SPDX-License-Identifier: GPL-3.0-or-later
// The workstation's clock. Every date and time the client fills in by itself reads it: a
// new bill's or record's date, the time a save stamps into a row, the desks' "today", the
// month a report opens on, the main window's status clock. What the server decides by its
// own day is shown and offered by that day (serverToday), not by this clock: the day it
// stamps on a new record, a state it gives by the day, what is in force on it. A test
// stands the clock still for a while (ClockStandsStill), which puts the clock it found back.
#pragma once

#include <QDateTime>
#include <functional>

namespace vendrel::client {

std::function<QDateTime()> &workstationClock();
QDateTime workstationNow();
QDate workstationToday();
// The clock's moment as the client writes it into a row's text: yyyy-MM-dd hh:mm:ss.
QString workstationStamp();

// A clock standing still on `at`; a day alone stands on its noon.
std::function<QDateTime()> standingClock(const QDateTime &at);
std::function<QDateTime()> standingClock(QDate day);

// For tests: while it lives the clock stands still on `at` (a day on its noon), though a
// test may set it again meanwhile; then it puts back the clock it found.
class ClockStandsStill {
public:
    explicit ClockStandsStill(const QDateTime &at);
    explicit ClockStandsStill(QDate day);
    ~ClockStandsStill();
    ClockStandsStill(const ClockStandsStill &) = delete;
    ClockStandsStill &operator=(const ClockStandsStill &) = delete;

private:
    std::function<QDateTime()> m_found;
};

} // namespace vendrel::client
