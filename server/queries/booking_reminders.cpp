// SPDX-License-Identifier: GPL-3.0-or-later
// Reminder counts of the installation and delivery desks (server/core/reminders.h,
// docs/reminders.md): the orders still in dispatch (billstate 0) whose booked time
// (ordertime) falls today or within the days ahead, or has passed. Each counts what
// the list behind its link shows (TForm_RE_IS_Detail2, TForm_RE_EX_Detail2).
#include "server/core/reminders.h"

namespace {

using vendrel::server::reminders::CountRegistrar;

// Installation orders booked from today to installorderahead days ahead.
const CountRegistrar todayBookingInstall("TodayBookingInstall",
                                         "select count(*) from is_install a where a.billstate = 0 "
                                         "and a.ordertime is not null and {date:a.ordertime} >= {today} "
                                         "and {date:a.ordertime} <= {ahead:installorderahead}");

// Installation orders whose booked day has passed.
const CountRegistrar extendBookingInstall("ExtendBookingInstall",
                                          "select count(*) from is_install a where a.billstate = 0 "
                                          "and a.ordertime is not null and {date:a.ordertime} < {today}");

// Delivery orders booked for today.
const CountRegistrar todayBookingExp("TodayBookingExp", "select count(*) from ex_express a where a.billstate = 0 "
                                                        "and a.ordertime is not null and {date:a.ordertime} = {today}");

} // namespace
