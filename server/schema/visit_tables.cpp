// SPDX-License-Identifier: GPL-3.0-or-later
// Return visits of service orders: one visit (aa_visit) of a delivery (billtype 0),
// installation (1) or repair (2) order, with its result rows (aa_visitdetail, one per
// visit content ticked).
#include "server/core/schema.h"
#include "server/core/tableregistry.h"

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

// 回访明细表 and 回访汇总表 read the visits of a period: by an index of the visit date, not
// by every visit of the years.
VENDREL_SCHEMA_STEP(acc_1443_visit_date_index, AccountSet, "1443-visits-date-index")
{
    db.exec(QStringLiteral("create index if not exists aa_visit_date on aa_visit (billdate, visitid)"));
}

// 回访客户 adds visits of delivery (0700103), installation (1100103) and repair orders
// (1700104); nobody changes or deletes one through the bill save (删除回访单 is a step of
// the order).
namespace {

using vendrel::server::tables::BillRule;
constexpr int kVisits = 5; // the bill save's visits family

const vendrel::server::tables::Registrar visitBills({BillRule{.family = kVisits, .kind = 0, .add = {"0700103"}},
                                                     BillRule{.family = kVisits, .kind = 1, .add = {"1100103"}},
                                                     BillRule{.family = kVisits, .kind = 2, .add = {"1700104"}}});

} // namespace

// A department, visitor or visit type named by a visit stays.
namespace {

const vendrel::server::tables::ReferenceRegistrar visitRefs({
    {.table = "aa_department", .by = "aa_visit", .column = "departmentid", .use = "回访单"},
    {.table = "aa_staff", .by = "aa_visit", .column = "visitmanid", .use = "回访单"},
    {.table = "aa_visittype", .by = "aa_visit", .column = "visittypeid", .use = "回访单"},
});

} // namespace
