// SPDX-License-Identifier: GPL-3.0-or-later
// Reminder counts of the basic records (server/core/reminders.h, docs/reminders.md):
// stock outside its limits, customer devices whose warranty ends, and the birthdays
// of staff and customers. Each counts the rows that the list behind its link shows the
// operator: the stock by store (116), the devices (74), the staff (35) and the
// customers (31).
#include "server/core/reminders.h"

namespace {

using vendrel::server::reminders::CountRegistrar;

// Stock rows of goods and stores in use, below their minimum or above their maximum
// (a limit of 0 is no limit); b the store, d the goods.
const CountRegistrar lessStore("LessStore", 116,
                               "a.minstock <> 0 and a.minstock > a.stock and b.useflag = 0 and d.useflag = 0");
const CountRegistrar moreStore("MoreStore", 116,
                               "a.maxstock <> 0 and a.maxstock < a.stock and b.useflag = 0 and d.useflag = 0");

// Devices in use under the manufacturer's (state 1) or the dealer's (state 2)
// warranty whose end date has passed or comes within the days ahead.
const CountRegistrar facWarExpair("FacWarExpair", 74,
                                  "a.devicestate = 1 and a.useflag = 0 and a.providerenddate is not null "
                                  "and {date:a.providerenddate} <= {ahead:providerahead}");
const CountRegistrar srvWarExpair("SrvWarExpair", 74,
                                  "a.devicestate = 2 and a.useflag = 0 and a.repairenddate is not null "
                                  "and {date:a.repairenddate} <= {ahead:repairahead}");

// Staff in service and companies in use (not the walk-in customer, id 1) whose
// birthday falls between today and the days ahead. The customers' birthday list asks
// for no kind of company: a manufacturer or shop with a birthday is in it, and so is
// in its count.
const CountRegistrar staffBirthday("StaffBirthday", 35,
                                   "a.useflag = 0 and a.birthday is not null and {birthday:a.birthday:birthdayahead}");
const CountRegistrar customerBirthday("CustomerBirthday", 31,
                                      "a.companyid > 1 and a.useflag = 0 and a.birthday is not null "
                                      "and {birthday:a.birthday:birthdayahead}");

} // namespace
