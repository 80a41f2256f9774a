// SPDX-License-Identifier: GPL-3.0-or-later
// Reminder counts of the repair orders (server/core/reminders.h, docs/reminders.md): the
// open orders (billstate 0) booked from today to the days ahead, those past their time
// limit and those whose booked day has gone by. Each counts the rows that the list
// behind its link (query 89 with the navigation page's condition) shows the operator.
#include "server/core/reminders.h"

namespace {

using vendrel::server::reminders::CountRegistrar;

// Booked from today to repairorderahead days ahead, both days included.
const CountRegistrar todayBookingMaint("TodayBookingMaint", 89,
                                       "a.billstate = 0 and a.ordertime is not null and {date:a.ordertime} >= {today} "
                                       "and {date:a.ordertime} <= {ahead:repairorderahead}");
// With a time limit (timelimit > 0 days), more calendar days from registration to today.
const CountRegistrar extendMaint("ExtendMaint", 89,
                                 "a.billstate = 0 and a.timelimit > 0 and {days:a.billdate} > a.timelimit");
// Booked for a day before today; a booking on 1900-01-01 or before is none (an empty
// booking time written through a fragment is stored as 1900-01-01), as the list's
// "a.ordertime>0" takes it.
const CountRegistrar
    extendBookingMaint("ExtendBookingMaint", 89,
                       "a.billstate = 0 and a.ordertime is not null and {date:a.ordertime} > '1900-01-01' "
                       "and {date:a.ordertime} < {today}");

} // namespace
