// SPDX-License-Identifier: GPL-3.0-or-later
// How a service-plan warning of a goods line ended (server/queries/service_warnings.h):
// warningstate 0 while it is open, then 1 stopped, 2 turned into a job, 3 into a repair
// order, 4 into an installation order; warningbillid the job or order made. Only the
// warning actions write them (the work-order saves name neither).
#include "server/core/schema.h"

VENDREL_SCHEMA_STEP(acc_0528_goods_line_warnings, AccountSet, "0528-goods-line-warning-state")
{
    db.exec(QStringLiteral("alter table aa_goodsdetail add column warningstate integer not null default 0"));
    db.exec(QStringLiteral("alter table aa_goodsdetail add column warningbillid integer"));
}
