// SPDX-License-Identifier: GPL-3.0-or-later
// Indexes of what clerks open every day, so that it reads the rows it shows rather than
// every row of the years:
// - the navigation page's reminder counts (docs/reminders.md) read the rows still open by
//   an index that leads with what keeps them open and ends in the date they compare:
//   到/过期应收款 and 到/过期应付款 the open items of a side (billstate 0 while something
//   is open) by reminder date, 到/超期促销拜访 the visit reminders not yet confirmed
//   (awoke 0) by day, 预警服务配件 the open service-plan warnings of work-order goods lines
//   by warning date;
// - the SMS desk's boxes (query 161): the received messages (billstate 3) of a day or a
//   month by their time of receipt, and an operator's sent messages by his own key, in
//   the list's order;
// - the company picker's customers (query 44 under " a.customer=1", in the order of their
//   code): its pages read the customers from an index in that order, where each page
//   sorted every customer of the years.
#include "server/core/schema.h"

VENDREL_SCHEMA_STEP(acc_1498_daily_list_indexes, AccountSet, "1498-daily-list-indexes")
{
    using vendrel::server::createSortIndex;
    createSortIndex(db, QStringLiteral("ac_counteract_openwarn"), QStringLiteral("ac_counteract"),
                    {"billtype", "billstate", "warndate"});
    createSortIndex(db, QStringLiteral("aa_callconfirm_openremind"), QStringLiteral("aa_callconfirm"),
                    {"awoke", "reminddate"});
    createSortIndex(db, QStringLiteral("aa_goodsdetail_openwarning"), QStringLiteral("aa_goodsdetail"),
                    {"warningstate", "warningdate"});
    createSortIndex(db, QStringLiteral("oa_sms_received"), QStringLiteral("oa_sms"), {"billstate", "recdate", "smsid"});
    createSortIndex(db, QStringLiteral("oa_sms_sender"), QStringLiteral("oa_sms"), {"opid", "createdate", "smsid"});
    createSortIndex(db, QStringLiteral("aa_company_customercode"), QStringLiteral("aa_company"),
                    {"customer", "tablecode", "companyid"});
}
