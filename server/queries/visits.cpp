// SPDX-License-Identifier: GPL-3.0-or-later
// Numbered queries of the return visits: the visit titles (55) and contents (56) of
// the results catalogue, and (65): the visits of one service order, as the
// settlement desks' visit tab and the order viewers list them (" a.billtype=1 and
// a.referbillid=" + the order).
#include "catalogue.h"

namespace {

using vendrel::server::queries::Registrar;

const Registrar reg({
    {.number = 55,
     .select = "a.visittitleid, a.name, a.namecode, a.useflag",
     .from = "aa_visittitle a",
     .aliases = {{"a", "aa_visittitle"}},
     .orderBy = "a.visittitleid",
     .paged = false,
     .columns = {"visittitleid", "name", "useflag"}},
    {.number = 56,
     .select = "a.visitcontentid, a.name, a.amount, a.remark, a.visittitleid, a.namecode, b.name as by_visittitle",
     .from = "aa_visitcontent a left join aa_visittitle b on b.visittitleid = a.visittitleid",
     .aliases = {{"a", "aa_visitcontent"}, {"b", "aa_visittitle"}},
     .orderBy = "a.visitcontentid",
     .paged = false,
     .columns = {"visitcontentid", "name", "amount", "remark", "visittitleid", "namecode", "by_visittitle"}},
    {.number = 65,
     .select = "a.*, b.name as by_department, c.name as by_visitman, d.name as by_visittype, "
               "case a.billtype when 0 then '配送' when 1 then '安装' when 2 then '维修' else '' end as by_billtype, "
               "cast(null as varchar(500)) as by_visitcontent",
     .from = "aa_visit a left join aa_department b on b.departmentid = a.departmentid "
             "left join aa_staff c on c.staffid = a.visitmanid "
             "left join aa_visittype d on d.visittypeid = a.visittypeid",
     .aliases = {{"a", "aa_visit"}, {"b", "aa_department"}, {"c", "aa_staff"}, {"d", "aa_visittype"}},
     .orderBy = "a.visitid",
     .paged = false,
     .columns = {"visitid", "billtype", "billcode", "billstate", "billdate", "visitmanid", "linkman", "advice", "remark",
                 "departmentid", "visittypeid", "referbillid", "by_billtype", "by_visitcontent", "by_visittype",
                 "by_visitman", "by_department"}},
});

} // namespace
