// SPDX-License-Identifier: GPL-3.0-or-later
// Numbered queries that only the frames' sample forms read (numbers from 9000 on, which
// the server's own catalogue never uses): rights groups with their system flag, a
// paged customer list with its class (paged by its key, as the customer directory), goods with their class, cash bills
// and their rows, the cash bills paged by date, departments. They are registered into the in-process server of the
// tests and benchmarks.
#include "client/frames/samples/samples.h"

#include "server/queries/catalogue.h"

namespace {

const vendrel::server::queries::Registrar reg({
    {.number = vendrel::client::frames::samples::kGroupsQuery,
     .select = "a.authorityid, a.name, a.namecode, a.sysflag, a.remark",
     .from = "xt_authority a",
     .aliases = {{"a", "xt_authority"}},
     .orderBy = "a.authorityid",
     .paged = false},
    {.number = vendrel::client::frames::samples::kCustomersQuery,
     .select = "a.*, e.name as by_customertype",
     .from = "aa_company a left join aa_customertype e on e.customertypeid = a.customertypeid",
     .aliases = {{"a", "aa_company"}, {"e", "aa_customertype"}},
     .sortKey = "a.companyid"},
    {.number = vendrel::client::frames::samples::kGoodsQuery,
     .select = "a.*, t.name as by_goodstype",
     .from = "aa_goods a left join aa_goodstype t on t.goodstypeid = a.goodstypeid",
     .aliases = {{"a", "aa_goods"}, {"t", "aa_goodstype"}},
     .orderBy = "a.goodsid",
     .paged = false},
    {.number = vendrel::client::frames::samples::kCashBillsQuery,
     .select = "a.*, b.name as by_company",
     .from = "ac_cash a left join aa_company b on b.companyid = a.companyid",
     .aliases = {{"a", "ac_cash"}, {"b", "aa_company"}},
     .orderBy = "a.billdate, a.cashid",
     .paged = false},
    // The cash bills paged by their key, newest first: many bills share a date.
    {.number = vendrel::client::frames::samples::kDatedCashQuery,
     .select = "a.*",
     .from = "ac_cash a",
     .aliases = {{"a", "ac_cash"}},
     .sortKey = "a.billdate desc, a.cashid desc"},
    {.number = vendrel::client::frames::samples::kDepartmentsQuery,
     .select = "a.departmentid, a.name",
     .from = "aa_department a",
     .aliases = {{"a", "aa_department"}},
     .orderBy = "a.departmentid",
     .paged = false},
    {.number = vendrel::client::frames::samples::kCashRowsQuery,
     .select = "a.cashdetailid, a.cashid, a.counteractid, a.amount",
     .from = "ac_cashdetail a",
     .aliases = {{"a", "ac_cashdetail"}},
     .orderBy = "a.cashdetailid",
     .paged = false},
});

} // namespace
