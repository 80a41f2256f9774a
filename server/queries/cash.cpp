// SPDX-License-Identifier: GPL-3.0-or-later
// Numbered queries of the partner accounts: the partners with what they owe and are
// owed (57; also the customer history's tab), the open items of ac_counteract (58: the
// receivables and payables query, the bad-debt query and the open-item picker), the
// opening balances (108), the due list (151), and the cash bills: the list (46) and
// the settlement rows of one bill (45), and the rebate bills (156).
//
// Rules:
// - by_billtype is the caption of the item's source kind (openitems::captionSql()),
//   by_shouldamount the open remainder (totalamount - referamount).
// - 58 and 151 are scoped by the server whatever the client sends: an operator holding
//   2700202 sees the items he made (a.opid), one bound to departments the items of
//   partners whose salesman works in one of them (a partner's department is its
//   salesman's).
// - 151 hides the receivables from a non-administrator under 2701502 and the payables
//   under 2701602 (the due-list reminders he may not see), and lists no item written off
//   as a bad debt.
// - 46 and 156 are scoped like the other bill lists: under 2700202 the bills whose salesman the
//   operator is, bound to departments the bills of those departments; 45 answers the
//   settlement rows only of the bills 46 shows the operator.
// - 57 and 108 list partners for every operator: their rows carry no business of one.
// - The partner list's print (803, server/methods/partners_print.cpp) reads 57's
//   condition.
#include "catalogue.h"

#include "server/core/openitems.h"
#include "server/core/servicerules.h"

namespace {

using vendrel::server::queries::Entry;
using vendrel::server::queries::Registrar;
using vendrel::server::queries::ScopeKind;

namespace openitems = vendrel::server::openitems;

// The open items with their partner (b), the partner's salesman (bs) and the maker (o).
QString itemsFrom() { return openitems::itemsFrom() + QStringLiteral(" left join aa_staff o on o.staffid = a.opid"); }

const QStringList kItemColumns = {"counteractid", "companyid", "billtype", "chargetype", "referbillid", "by_billtype",
                                  "billcode", "by_op", "billdate", "totalamount", "referamount", "by_shouldamount",
                                  "warndate", "remark", "baddebt", "billstate"};

// The kind of a cash bill by its type (chargetype), as the cash bill list shows it.
QString cashTypeCaption()
{
    return QStringLiteral("case a.chargetype when 0 then '应收款' when 1 then '预收款' when 2 then '其它收款' "
                          "when 3 then '应付款' when 4 then '预付款' when 5 then '其它付款' when 6 then '转账收款' "
                          "when 7 then '转账付款' else '' end");
}

// The caption of a rebate bill's kind (its billtype).
QString rebateKindCaption()
{
    static const char *const names[] = {"采购入库返利", "批发退货返利", "采购退货返利", "批发出库返利", "安装回访奖励",
                                        "维修回访奖励", "安装信息费退款", "维修信息费退款", "其它应收返利",
                                        "安装回访罚款", "维修回访罚款", "安装信息费付款", "维修信息费付款",
                                        "其它应付返利"};
    QString sql = QStringLiteral("case a.billtype");
    for (int i = 0; i < 14; ++i)
        sql += QStringLiteral(" when %1 then '%2'").arg(i).arg(QString::fromUtf8(names[i]));
    return sql + QStringLiteral(" else '' end");
}

const QStringList kCashColumns = {
    "cashid",       "billtype",     "billstate",     "hedgingflag",      "printqty",    "empid",
    "by_billtype",  "by_billstate", "billcode",      "billdate",         "by_op",       "by_company",
    "factaramount", "factapamount", "by_chargetype", "by_chargeaccount", "by_invoice",  "invoiceno",
    "checkno",      "docno",        "by_chargeitem", "by_department",    "by_salesman", "empdate",
    "by_emp",       "remark",       "by_balance",    "by_amount",        "pairid"};

const QStringList kCashRowColumns = {"cashdetailid",    "cashid",          "counteractid",     "amount",
                                     "by_billtype",     "by_billcode",     "by_billdate",      "by_totalamount",
                                     "by_referamount",  "by_shouldamount", "by_remark",        "by_op",
                                     "by_referbilltype", "by_referchargetype", "by_referbillid"};

const Registrar reg({
    // The settlement rows of cash bills (a) with the open item each settles (c) and the
    // item's maker (o); " a.cashid=0" (a new bill) answers none.
    {.number = 45,
     .select =
         "a.cashdetailid, a.cashid, a.counteractid, a.amount, " + openitems::captionSql("c.chargetype") +
         " as by_billtype, c.billcode as by_billcode, c.billdate as by_billdate, c.totalamount as by_totalamount, "
         "c.referamount as by_referamount, c.totalamount - c.referamount as by_shouldamount, "
         "c.remark as by_remark, o.name as by_op, c.billtype as by_referbilltype, "
         "c.chargetype as by_referchargetype, c.referbillid as by_referbillid",
     .from = "ac_cashdetail a left join ac_counteract c on c.counteractid = a.counteractid "
             "left join aa_staff o on o.staffid = c.opid",
     .scopes = {{ScopeKind::OwnBusiness,
                 "exists (select 1 from ac_cash sb where sb.cashid = a.cashid and sb.salesmanid = {op})"},
                {ScopeKind::Departments, "exists (select 1 from ac_cash sb join aa_staffdepartment sd on "
                                         "sd.departmentid = sb.departmentid where sb.cashid = a.cashid "
                                         "and sd.staffid = {op})"}},
     .aliases = {{"a", "ac_cashdetail"}},
     .orderBy = "a.cashdetailid",
     .paged = false,
     .columns = kCashRowColumns},
    // Cash bills (a) with their maker b, auditor c, partner d, settlement method e,
    // account f, invoice kind g, settlement item h, department i and salesman j.
    {.number = 46,
     .select =
         "a.*, " + cashTypeCaption() +
         " as by_billtype, case a.billstate when 1 then '已审核' else '未审核' end as by_billstate, "
         "b.name as by_op, c.name as by_emp, d.name as by_company, d.balance as by_balance, e.name as by_chargetype, "
         "f.name as by_chargeaccount, g.name as by_invoice, h.name as by_chargeitem, i.name as by_department, "
         "j.name as by_salesman, case a.billtype when 0 then a.factaramount else a.factapamount end as by_amount",
     .from = "ac_cash a left join aa_staff b on b.staffid = a.opid left join aa_staff c on c.staffid = a.empid "
             "left join aa_company d on d.companyid = a.companyid "
             "left join aa_chargetype e on e.chargetypeid = a.chargetypeid "
             "left join aa_chargeaccount f on f.chargeaccountid = a.chargeaccountid "
             "left join aa_invoice g on g.invoiceid = a.invoiceid "
             "left join aa_chargeitem h on h.chargeitemid = a.chargeitemid "
             "left join aa_department i on i.departmentid = a.departmentid "
             "left join aa_staff j on j.staffid = a.salesmanid",
     .scopes = {{ScopeKind::OwnBusiness, "a.salesmanid = {op}"},
                {ScopeKind::Departments, "exists (select 1 from aa_staffdepartment sd where "
                                         "sd.departmentid = a.departmentid and sd.staffid = {op})"}},
     .aliases = {{"a", "ac_cash"},
                 {"b", "aa_staff"},
                 {"c", "aa_staff"},
                 {"d", "aa_company"},
                 {"e", "aa_chargetype"},
                 {"f", "aa_chargeaccount"},
                 {"g", "aa_invoice"},
                 {"h", "aa_chargeitem"},
                 {"i", "aa_department"},
                 {"j", "aa_staff"}},
     .sortKey = "a.billdate desc, a.cashid desc",
     .columns = kCashColumns},
    // Rebate bills (a) with their maker b, auditor c, partner d, settlement method e,
    // invoice kind f, department i and salesman j.
    {.number = 156,
     .select = "a.*, " + rebateKindCaption() +
               " as by_billtype, case a.billstate when 1 then '已审核' else '未审核' end as by_billstate, "
               "b.name as by_op, c.name as by_emp, d.name as by_company, d.balance as by_balance, "
               "e.name as by_chargetype, f.name as by_invoice, i.name as by_department, j.name as by_salesman",
     .from = "ac_rebate a left join aa_staff b on b.staffid = a.opid left join aa_staff c on c.staffid = a.empid "
             "left join aa_company d on d.companyid = a.companyid "
             "left join aa_chargetype e on e.chargetypeid = a.chargetypeid "
             "left join aa_invoice f on f.invoiceid = a.invoiceid "
             "left join aa_department i on i.departmentid = a.departmentid "
             "left join aa_staff j on j.staffid = a.salesmanid",
     .scopes = {{ScopeKind::OwnBusiness, "a.salesmanid = {op}"},
                {ScopeKind::Departments, "exists (select 1 from aa_staffdepartment sd where "
                                         "sd.departmentid = a.departmentid and sd.staffid = {op})"}},
     .aliases = {{"a", "ac_rebate"},
                 {"b", "aa_staff"},
                 {"c", "aa_staff"},
                 {"d", "aa_company"},
                 {"e", "aa_chargetype"},
                 {"f", "aa_invoice"},
                 {"i", "aa_department"},
                 {"j", "aa_staff"}},
     .sortKey = "a.billdate desc, a.rebateid desc",
     .columns = {"rebateid",      "billtype",     "billstate",  "empid",         "companyid",    "chargetypeid",
                 "invoiceid",     "departmentid", "salesmanid", "by_billtype",   "by_billstate", "billcode",
                 "billdate",      "by_op",        "by_company", "by_balance",    "totalamount",  "payamount",
                 "by_chargetype", "by_invoice",   "invoiceno",  "by_department", "by_salesman",  "empdate",
                 "by_emp",        "remark",       "printqty"}},
    // Partners with their receivable, payable and balance; the flags name their roles.
    {.number = 57,
     .select = "a.companyid, a.tablecode, a.name, a.namecode, a.linkman, a.phone, a.mobile, a.fax, a.ar, a.ap, "
               "a.balance, a.customer, a.provider, a.express",
     .from = "aa_company a",
     .aliases = {{"a", "aa_company"}},
     .sortKey = "a.companyid",
     .columns = {"companyid", "tablecode", "name", "linkman", "phone", "mobile", "fax", "ar", "ap", "balance"}},
    // Open items, a the item, b its partner; by_selectflag is the picker's tick.
    {.number = 58,
     .select = "a.*, " + openitems::captionSql("a.chargetype") +
               " as by_billtype, b.name as by_company, o.name as by_op, "
               "a.totalamount - a.referamount as by_shouldamount, 0 as by_selectflag",
     .from = itemsFrom(),
     .scopes = openitems::itemScopes(),
     .aliases = {{"a", "ac_counteract"}, {"b", "aa_company"}},
     .orderBy = "a.billdate, a.counteractid",
     .paged = false,
     .columns = kItemColumns + QStringList{"by_selectflag"}},
    // Partners' opening receivables and payables (startstate 1 once initialised).
    {.number = 108,
     .select = "a.companyid, a.tablecode, a.name, a.namecode, a.linkman, a.phone, a.mobile, a.startar, a.startap, "
               "a.useflag, a.startstate",
     .from = "aa_company a",
     .aliases = {{"a", "aa_company"}},
     .sortKey = "a.companyid",
     .columns = {"companyid", "tablecode", "name", "linkman", "phone", "mobile", "startar", "startap"}},
    // Open items due for a reminder, with the partner's name, contact and telephone; a
    // page at a time by reminder date, the footers' sums over every item of the list.
    // An item written off as a bad debt is owed no more: it is neither listed nor counted
    // among the reminders, as the partner's figures leave it out.
    {.number = 151,
     .select = "a.*, b.name as by_company, b.linkman as by_linkman, b.phone as by_phone, " +
               openitems::captionSql("a.chargetype") +
               " as by_billtype, o.name as by_op, a.totalamount - a.referamount as by_shouldamount",
     .from = itemsFrom(),
     .where = "a.baddebt = 0",
     .scopes = openitems::itemScopes(),
     .aliases = {{"a", "ac_counteract"}, {"b", "aa_company"}},
     .sortKey = "a.warndate, a.counteractid",
     .columns = kItemColumns + QStringList{"by_company", "by_linkman", "by_phone"},
     .hidden = {{"2701502", "a.billtype = 0"}, {"2701602", "a.billtype = 1"}},
     .sums = {{"totalamount", "a.totalamount"},
              {"referamount", "a.referamount"},
              {"by_shouldamount", "a.totalamount - a.referamount"}},
     // The items the navigation page counts as due (ReceivDue, PayDue, with the side in
     // the client's condition): open, not audited, not wholly settled, reminded on or
     // before the server's day plus the settings' days ahead, read by the server with
     // the list, so that the list opens without asking for the settings first.
     .searches = {{"due", "a.billstate = 0 and a.totalamount > a.referamount and a.warndate is not null and "
                          "{date:a.warndate} <= {ahead:chargeahead}"}}},
});

} // namespace
