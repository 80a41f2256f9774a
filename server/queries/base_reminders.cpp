// SPDX-License-Identifier: GPL-3.0-or-later
// Reminder counts of the basic records (server/core/reminders.h, docs/reminders.md):
// stock outside its limits, customer devices whose warranty ends, and the birthdays
// of staff and customers. Each counts what the list behind its link shows.
#include "server/core/reminders.h"

namespace {

using vendrel::server::reminders::CountRegistrar;

// Stock rows of goods and stores in use, below their minimum or above their maximum
// (a limit of 0 is no limit).
const CountRegistrar lessStore("LessStore",
                               "select count(*) from aa_partstore a join aa_store b on b.storeid = a.storeid "
                               "join aa_goods d on d.goodsid = a.goodsid "
                               "where a.minstock <> 0 and a.minstock > a.stock and b.useflag = 0 and d.useflag = 0");
const CountRegistrar moreStore("MoreStore",
                               "select count(*) from aa_partstore a join aa_store b on b.storeid = a.storeid "
                               "join aa_goods d on d.goodsid = a.goodsid "
                               "where a.maxstock <> 0 and a.maxstock < a.stock and b.useflag = 0 and d.useflag = 0");

// Devices in use under the manufacturer's (state 1) or the dealer's (state 2)
// warranty whose end date has passed or comes within the days ahead.
const CountRegistrar facWarExpair("FacWarExpair",
                                  "select count(*) from aa_devicedetail a where a.devicestate = 1 and a.useflag = 0 "
                                  "and a.providerenddate is not null and {date:a.providerenddate} <= {ahead:providerahead}");
const CountRegistrar srvWarExpair("SrvWarExpair",
                                  "select count(*) from aa_devicedetail a where a.devicestate = 2 and a.useflag = 0 "
                                  "and a.repairenddate is not null and {date:a.repairenddate} <= {ahead:repairahead}");

// Staff in service and customers in use (not the walk-in customer, id 1) whose
// birthday falls between today and the days ahead.
const CountRegistrar staffBirthday("StaffBirthday",
                                   "select count(*) from aa_staff a where a.useflag = 0 and a.birthday is not null "
                                   "and {birthday:a.birthday:birthdayahead}");
const CountRegistrar customerBirthday("CustomerBirthday",
                                      "select count(*) from aa_company a where a.customer <> 0 and a.companyid > 1 "
                                      "and a.useflag = 0 and a.birthday is not null "
                                      "and {birthday:a.birthday:birthdayahead}");

} // namespace
