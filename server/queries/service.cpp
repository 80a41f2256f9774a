// Numbered queries of the service and account areas read by the shared lists:
// repair, installation and delivery orders, open items due for a reminder, visit
// reminders and the progress log of engineering projects.
#include "catalogue.h"

namespace {

using vendrel::server::queries::Entry;
using vendrel::server::queries::Registrar;
using vendrel::server::queries::ScopeKind;

// A service order with its customer (b), model (c), staff (d) and operator names.
Entry order(int number, const char *table, const char *key)
{
    const QString t = QString::fromLatin1(table);
    const QString k = QString::fromLatin1(key);
    Entry e;
    e.number = number;
    e.select = QStringLiteral("a.*, b.name as by_customer, b.tablecode as by_customerno, c.name as by_repairmodal, "
                              "d.name as by_staff, o.name as by_op, p.name as by_provider");
    e.from = t + QStringLiteral(" a left join aa_company b on b.companyid = a.customerid "
                                "left join aa_repairmodal c on c.repairmodalid = a.repairmodalid "
                                "left join aa_staff d on d.staffid = a.staffid left join aa_staff o on o.staffid = a.opid "
                                "left join aa_company p on p.companyid = a.providerid");
    e.aliases = {{QStringLiteral("a"), t}, {QStringLiteral("b"), QStringLiteral("aa_company")},
                 {QStringLiteral("c"), QStringLiteral("aa_repairmodal")}, {QStringLiteral("d"), QStringLiteral("aa_staff")}};
    e.orderBy = QStringLiteral("a.billdate desc, a.") + k + QStringLiteral(" desc");
    e.columns = {k, QStringLiteral("billcode"), QStringLiteral("billdate"), QStringLiteral("providerid"),
                 QStringLiteral("sn1"), QStringLiteral("sn2"), QStringLiteral("by_customer")};
    // An operator bound to departments sees their orders (the own-orders scope of
    // 2700202 comes with the orders' salesman column, which their areas add).
    e.scopes = {{ScopeKind::Departments, QStringLiteral("exists (select 1 from aa_staffdepartment sd where "
                                                        "sd.departmentid = a.departmentid and sd.staffid = {op})")}};
    return e;
}

const Registrar reg({
    order(61, "ex_express", "expressid"),
    order(75, "is_install", "installid"),
    order(89, "rp_repair", "repairid"),
    {.number = 151,
     .select = "a.*, b.name as by_company, b.linkman as by_linkman, b.phone as by_phone, "
               "case a.billtype when 0 then '应收' else '应付' end as by_billtype, o.name as by_op, "
               "a.totalamount - a.referamount as by_shouldamount",
     .from = "ac_counteract a left join aa_company b on b.companyid = a.companyid "
             "left join aa_staff o on o.staffid = a.opid",
     .aliases = {{"a", "ac_counteract"}, {"b", "aa_company"}},
     .orderBy = "a.warndate, a.counteractid",
     .columns = {"by_company", "by_linkman", "by_phone", "by_billtype", "billcode", "by_op", "billdate",
                 "totalamount", "referamount", "by_shouldamount", "warndate", "remark", "billtype", "chargetype",
                 "referbillid"}},
    {.number = 192,
     .select = "a.*, b.name as by_customer, b.phone as by_phone, b.adr as by_adr, o.name as by_op",
     .from = "aa_callconfirm a left join aa_company b on b.companyid = a.customerid "
             "left join aa_staff o on o.staffid = a.opid",
     .aliases = {{"a", "aa_callconfirm"}, {"b", "aa_company"}},
     .orderBy = "a.billdate, a.callconfirmid",
     .columns = {"callconfirmid", "customerid", "billcode", "billdate", "awoke", "opinion", "by_customer"}},
    {.number = 203,
     .select = "a.*, o.name as by_op",
     .from = "ep_engineeringruler a left join aa_staff o on o.staffid = a.opid",
     .aliases = {{"a", "ep_engineeringruler"}},
     .orderBy = "a.opdate, a.engineeringrulerid",
     .paged = false,
     .columns = {"engineeringrulerid", "billid", "billcode", "opid", "opdate", "opcontent", "by_op"}},
});

} // namespace
