// SPDX-License-Identifier: GPL-3.0-or-later
// Indexes of the navigation page's reminder counts (docs/reminders.md): each count reads
// the rows still open by an index that leads with what keeps them open and ends in the
// date the count compares, where it read every row of the years.
#include "server/core/schema.h"

// - 到/过期应收款 and 到/过期应付款: the open items of a side (billstate 0 while something is
//   open) by reminder date; the settled items of the years stay out.
// - 到/超期促销拜访: the visit reminders not yet confirmed (awoke 0) by reminder day.
// - 预警服务配件: the open service-plan warnings of work-order goods lines by warning date.
VENDREL_SCHEMA_STEP(acc_1498_reminder_open_row_indexes, AccountSet, "1498-reminder-open-row-indexes")
{
    using vendrel::server::createSortIndex;
    createSortIndex(db, QStringLiteral("ac_counteract_openwarn"), QStringLiteral("ac_counteract"),
                    {"billtype", "billstate", "warndate"});
    createSortIndex(db, QStringLiteral("aa_callconfirm_openremind"), QStringLiteral("aa_callconfirm"),
                    {"awoke", "reminddate"});
    createSortIndex(db, QStringLiteral("aa_goodsdetail_openwarning"), QStringLiteral("aa_goodsdetail"),
                    {"warningstate", "warningdate"});
}
