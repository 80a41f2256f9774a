// SPDX-License-Identifier: GPL-3.0-or-later
// The workstation's clock. Every date and time the client fills in by itself reads it: a
// new bill's or record's date, the time a save stamps into a row, the desks' "today", the
// month a report opens on, the main window's status clock. A test sets it once
// (standingClock for a fixed moment or day) and puts the one it found back.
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

} // namespace vendrel::client
