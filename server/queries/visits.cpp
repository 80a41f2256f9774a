// SPDX-License-Identifier: GPL-3.0-or-later
// Numbered query of the return visits (65): the visits of one service order, as the
// settlement desks' visit tab and the order viewers list them (" a.billtype=1 and
// a.referbillid=" + the order).
#include "catalogue.h"

namespace {

using vendrel::server::queries::Registrar;

const Registrar reg({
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
