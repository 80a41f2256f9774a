// SPDX-License-Identifier: GPL-3.0-or-later
// The month and day of the customers' birthdays, kept by the database in an index over
// db::monthDay: the birthday reminder's window of days (an anniversary in the coming
// days) then reads the customers of those days from the index (the fragment gate puts
// the month-day range before the window's own test) instead of computing the
// anniversary of every customer. An index, not a column: nothing can write it out of
// step with the birthday, and the copies of the customers' rows (account sets, star
// selects) stay as they are.
#include "platform/db/database.h"
#include "platform/db/monthday.h"
#include "server/core/schema.h"

VENDREL_SCHEMA_STEP(acc_1310_customers_birthday_monthday, AccountSet, "1310-customers-birthday-monthday")
{
    db.exec(QStringLiteral("create index aa_company_birthdaymd on aa_company (%1)")
                .arg(vendrel::db::monthDay(db.dialect(), QStringLiteral("birthday"))));
}
