// SPDX-License-Identifier: GPL-3.0-or-later
// Numbered queries of the reconciliation bills: the headers (67) with the names of what
// they name, scoped as the sale bills are (his own under 2700202, else his
// departments'), and their rows (68) with the sale bill each row reconciles, scoped
// through their bill.
#include "catalogue.h"
#include "stock_scopes.h"
#include "subsidy.h"

namespace {

using vendrel::server::queries::Entry;
using vendrel::server::queries::orderScopes;
using vendrel::server::queries::Registrar;

// b maker, c auditor, d partner, e settlement method, g department, h salesman, j
// invoice kind.
Entry checkBills()
{
    Entry e;
    e.number = 67;
    e.select = QStringLiteral(
        "a.*, case a.billstate when 0 then '未审核' when 1 then '已审核' else '' end as by_billstate, "
        "case a.billtype when 0 then '家电下乡' when 1 then '以旧换新' when 2 then '节能补贴' else '' end as by_billtype, "
        "b.name as by_op, c.name as by_emp, d.name as by_company, d.balance as by_balance, "
        "e.name as by_chargetype, g.name as by_department, h.name as by_salesman, j.name as by_invoice");
    e.from = QStringLiteral(
        "ss_checkaccount a left join aa_staff b on b.staffid = a.opid left join aa_staff c on c.staffid = a.empid "
        "left join aa_company d on d.companyid = a.companyid "
        "left join aa_chargetype e on e.chargetypeid = a.chargetypeid "
        "left join aa_department g on g.departmentid = a.departmentid "
        "left join aa_staff h on h.staffid = a.salesmanid left join aa_invoice j on j.invoiceid = a.invoiceid");
    e.aliases = {{"a", "ss_checkaccount"}, {"b", "aa_staff"},      {"c", "aa_staff"},  {"d", "aa_company"},
                 {"e", "aa_chargetype"},   {"g", "aa_department"}, {"h", "aa_staff"},  {"j", "aa_invoice"}};
    e.sortKey = QStringLiteral("a.billdate, a.checkaccountid");
    e.scopes = orderScopes();
    e.columns = {"checkaccountid", "billcode",      "billdate",      "billtype",     "companyid",    "invoiceid",
                 "invoiceno",      "payamount",     "totalamount",   "chargetypeid", "chargedate",   "myno",
                 "departmentid",   "salesmanid",    "remark",        "billstate",    "printqty",     "opid",
                 "empid",          "empdate",       "by_billstate",  "by_billtype",  "by_op",        "by_emp",
                 "by_company",     "by_balance",    "by_chargetype", "by_department", "by_salesman", "by_invoice"};
    return e;
}

// The rows: the sale bill (b) with its customer (c) and the subsidy still to claim of it
// (that of its rows for the quantity not returned).
Entry checkRows()
{
    Entry e;
    e.number = 68;
    e.select = QStringLiteral("a.*, b.billcode as by_billcode, ") +
               vendrel::server::queries::subsidyLeftOf(QStringLiteral("a.saleid")) +
               QStringLiteral(" as by_subsidyamount, c.name as by_customer, b.linkman as by_linkman, "
                              "b.phone as by_phone, b.adr as by_adr");
    e.from = QStringLiteral("ss_checkaccountdetail a left join ss_sale b on b.saleid = a.saleid "
                            "left join aa_company c on c.companyid = b.customerid");
    e.aliases = {{"a", "ss_checkaccountdetail"}, {"b", "ss_sale"}, {"c", "aa_company"}};
    e.orderBy = QStringLiteral("a.checkaccountdetailid");
    e.paged = false;
    e.scopes =
        vendrel::server::queries::stockRowScopes(QStringLiteral("ss_checkaccount"), QStringLiteral("checkaccountid"));
    e.columns = {"checkaccountdetailid", "checkaccountid", "saleid",      "amount",     "idcard",   "changedocno",
                 "remark",               "by_billcode",    "by_subsidyamount", "by_customer", "by_linkman", "by_phone",
                 "by_adr"};
    return e;
}

const Registrar reg({checkBills(), checkRows()});

} // namespace
