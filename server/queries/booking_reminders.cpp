// SPDX-License-Identifier: GPL-3.0-or-later
// Reminder counts of the installation and delivery desks (server/core/reminders.h,
// docs/reminders.md): the orders still in dispatch (billstate 0) whose booked time
// (ordertime) falls today or within the days ahead, or has passed, and the installation
// orders past their time limit. Each counts the rows that the list behind its link
// (TForm_RE_IS_Detail2 on query 75, TForm_RE_EX_Detail2 on query 61) shows the operator.
#include "server/core/reminders.h"

namespace {

using vendrel::server::reminders::CountRegistrar;

// Installation orders booked from today to installorderahead days ahead.
const CountRegistrar
    todayBookingInstall("TodayBookingInstall", 75,
                        "a.billstate = 0 and a.ordertime is not null and {date:a.ordertime} >= {today} "
                        "and {date:a.ordertime} <= {ahead:installorderahead}");

// With a time limit (timelimit > 0 days), more calendar days from registration to today,
// as for repairs.
const CountRegistrar extendInstall("ExtendInstall", 75,
                                   "a.billstate = 0 and a.timelimit > 0 and {days:a.billdate} > a.timelimit");

// Installation orders whose booked day has passed; a booking on 1900-01-01 or before
// is none, as the list's "a.ordertime>0" takes it (see repair_reminders.cpp).
const CountRegistrar
    extendBookingInstall("ExtendBookingInstall", 75,
                         "a.billstate = 0 and a.ordertime is not null and {date:a.ordertime} > '1900-01-01' "
                         "and {date:a.ordertime} < {today}");

// Delivery orders booked for today.
const CountRegistrar todayBookingExp("TodayBookingExp", 61,
                                     "a.billstate = 0 and a.ordertime is not null and {date:a.ordertime} = {today}");

} // namespace
