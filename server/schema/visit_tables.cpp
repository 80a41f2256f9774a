// SPDX-License-Identifier: GPL-3.0-or-later
// Return visits of service orders: one visit (aa_visit) of a delivery (billtype 0),
// installation (1) or repair (2) order, with its result rows (aa_visitdetail, one per
// visit content ticked).
#include "server/core/schema.h"

VENDREL_SCHEMA_STEP(acc_1000_visit_tables, AccountSet, "1000-visits-tables")
{
    vendrel::server::execTypedSql(
        db, {"create table aa_visit (visitid {id}, billcode varchar(50), billtype integer not null default 0, "
             "billstate integer not null default 0, billdate {dt}, referbillid integer not null, departmentid integer, "
             "visitmanid integer, visittypeid integer, linkman varchar(50), advice varchar(500), remark varchar(500), "
             "opid integer, opdate {dt})",
             "create index aa_visit_order on aa_visit (billtype, referbillid)",
             "create table aa_visitdetail (visitdetailid {id}, visitid integer not null, visitcontentid integer)",
             "create index aa_visitdetail_visit on aa_visitdetail (visitid)"});
}
