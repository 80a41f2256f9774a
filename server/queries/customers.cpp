// SPDX-License-Identifier: GPL-3.0-or-later
// Numbered queries of customers, devices and logistics companies: the customer
// directory and pickers (31), the partner picker (32), the logistics directory (33),
// the devices with their customer, model, shop and repairs (74), a customer's
// dealings for his history (125) and a customer's points ledger (62). Every join is a
// left join on a key, so a page counts the main table's rows; selectflag is the lists'
// mark, false in every row. The customer directory and its print read 1031, query 31
// within the operator's scope: an operator bound to departments sees the customers
// whose salesman he is, and the points of those customers only. The pickers list every
// customer.
#include "catalogue.h"

namespace {

using vendrel::server::queries::Entry;
using vendrel::server::queries::Registrar;

// The names of a company's lookups and of its salesman with his department, shared by
// the company lists: b area, c source, f salesman.
const QString kCompanyNames =
    QStringLiteral("b.name as by_area, c.name as by_source, t.name as by_traffic, f.name as by_salesman, "
                   "f.departmentid as by_departmentid, fd.name as by_department, ct.name as by_chargetype, "
                   "iv.name as by_invoice, u.name as by_updateop, 0 as selectflag");
const QString kCompanyJoins =
    QStringLiteral("left join aa_area b on b.areaid = a.areaid left join aa_source c on c.sourceid = a.sourceid "
                   "left join aa_traffic t on t.trafficid = a.trafficid left join aa_staff f on f.staffid = a.salesmanid "
                   "left join aa_department fd on fd.departmentid = f.departmentid "
                   "left join aa_chargetype ct on ct.chargetypeid = a.chargetypeid "
                   "left join aa_invoice iv on iv.invoiceid = a.invoiceid left join aa_staff u on u.staffid = a.updateopid");
const QStringList kCompanyColumns = {
    "companyid", "tablecode", "name", "namecode", "fullname", "areaid", "sourceid", "trafficid", "salesmanid",
    "chargetypeid", "invoiceid", "linkman", "birthday", "phone", "mobile", "fax", "zip", "adr", "e_mail", "qq", "url",
    "bank", "bankno", "taxno", "creditamount", "creditdays", "srate1", "srate2", "sprice", "userdef1", "userdef5",
    "membercode", "totalintegral", "memberflag", "visit", "useflag", "remark", "content", "ar", "ap", "balance",
    "customer", "provider", "shop", "express", "startdate", "updatetime", "by_area", "by_source", "by_traffic",
    "by_salesman", "by_department", "by_departmentid", "by_chargetype", "by_invoice", "by_updateop", "selectflag"};

// A company list; category names the category tree of alias e (none: no e).
Entry companies(int number, const char *category = nullptr, const char *categoryKey = nullptr,
                const char *categoryName = nullptr)
{
    Entry e;
    e.number = number;
    e.select = QStringLiteral("a.*, ") + kCompanyNames;
    e.from = QStringLiteral("aa_company a ") + kCompanyJoins;
    e.aliases = {{"a", "aa_company"}, {"b", "aa_area"}, {"c", "aa_source"}, {"f", "aa_staff"}, {"t", "aa_traffic"}};
    e.sortKey = QStringLiteral("a.companyid");
    e.columns = kCompanyColumns;
    if (category) {
        const QString table = QString::fromLatin1(category), key = QString::fromLatin1(categoryKey);
        const QString name = QString::fromLatin1(categoryName);
        e.select += QStringLiteral(", e.name as ") + name;
        e.from += QStringLiteral(" left join %1 e on e.%2 = a.%2").arg(table, key);
        e.aliases.append({QStringLiteral("e"), table});
        e.columns << key << name;
    }
    return e;
}

// The device's state as the lists show it.
const QString kDeviceState =
    QStringLiteral("case a.devicestate when 1 then '保内' when 2 then '维保' else '保外' end as by_devicestate");
// A device's repairs are the repair orders of its customer with its first serial number.
const QString kRepairs = QStringLiteral("from rp_repair r where r.customerid = a.customerid and r.sn1 = a.sn1 and "
                                        "a.sn1 <> ''");

// 积分明细: the points ledger's rows (a, a derived table naming the ledger's company
// column customerid, as the history's condition " a.customerid=" + the customer does),
// b the customer, o the operator who made the row; by_billtype names the kinds
// (referbilltype 0 "手工增加", 1 "手工减少", a sale's 2 "销售积分" and 3 "积分兑换", and 4 "期初积分", the balance
// a copy of basic data brought). Oldest first, so that a row the history appends after
// an adjustment stands where the next read shows it.
Entry points()
{
    using vendrel::server::queries::Alias;
    namespace gate = vendrel::gate;
    const auto col = [](const char *name, gate::ValueType type, int size = 0) {
        return gate::Column{QString::fromLatin1(name), type, size};
    };
    Entry e;
    e.number = 62;
    e.select = QStringLiteral(
        "a.integraldetailid, a.customerid, a.referbilltype, a.referbillid, a.qty, a.billdate, a.billcode, a.opid, "
        "case a.referbilltype when 0 then '手工增加' when 1 then '手工减少' when 2 then '销售积分' "
        "when 3 then '积分兑换' when 4 then '期初积分' else '' end as by_billtype, "
        "b.name as by_customer, b.membercode as by_membercode, o.name as by_op");
    e.from = QStringLiteral("(select d.integraldetailid, d.companyid as customerid, d.referbilltype, d.referbillid, "
                            "d.qty, d.billdate, d.billcode, d.opid from aa_integraldetail d) a "
                            "left join aa_company b on b.companyid = a.customerid "
                            "left join aa_staff o on o.staffid = a.opid");
    gate::Column key = col("integraldetailid", gate::ValueType::Integer);
    key.notNull = true; // the ledger's key: the history pages by it
    e.aliases = {Alias{QStringLiteral("a"),
                       QString(),
                       {key, col("customerid", gate::ValueType::Integer),
                        col("referbilltype", gate::ValueType::Integer), col("referbillid", gate::ValueType::Integer),
                        col("qty", gate::ValueType::Decimal), col("billdate", gate::ValueType::DateTime),
                        col("billcode", gate::ValueType::Text, 50), col("opid", gate::ValueType::Integer)}},
                 Alias{QStringLiteral("b"), QStringLiteral("aa_company")},
                 Alias{QStringLiteral("o"), QStringLiteral("aa_staff")}};
    // The customer directory's scope: bound to departments, the points of his own customers.
    e.scopes = {{vendrel::server::queries::ScopeKind::Departments, QStringLiteral("b.salesmanid = {op}")}};
    e.sortKey = QStringLiteral("a.integraldetailid");
    e.columns = {"integraldetailid", "customerid", "referbilltype", "referbillid", "qty",           "billdate",
                 "billcode",         "opid",       "by_billtype",   "by_customer", "by_membercode", "by_op"};
    return e;
}

const Registrar reg({
    // Customers (a.customer=1 in the client's condition), e their category.
    companies(31, "aa_customertype", "customertypeid", "by_customertype"),
    // The customer directory: the customers of 31 that the operator may see.
    [] {
        Entry e = companies(1031, "aa_customertype", "customertypeid", "by_customertype");
        e.scopes = {{vendrel::server::queries::ScopeKind::Departments, "a.salesmanid = {op}"}};
        return e;
    }(),
    // Manufacturers and shops, e their category; "brand" finds a company by a brand it
    // serves (once, however many of its brands match).
    [] {
        Entry e = companies(32, "aa_providertype", "providertypeid", "by_providertype");
        e.searches = {{"brand", "exists (select 1 from aa_brandtype x join aa_brand j on j.brandid = x.brandid "
                                "where x.companyid = a.companyid and (j.name {like} or j.namecode {like}))"}};
        return e;
    }(),
    // Logistics companies (a.express=1 in the client's condition).
    companies(33),
    // Devices: a the device, b its customer, c its model, d the model's brand, e its
    // machine category, f the shop it was bought at.
    {.number = 74,
     .select = "a.*, b.name as by_customer, b.tablecode as by_customerno, b.mobile as mobile, "
               "b.salesmanid as by_salesmanid, s.name as by_salesman, s.departmentid as by_departmentid, "
               "sd.name as by_department, b.visit as by_visit, b.balance as by_balance, c.name as by_repairmodal, "
               "c.brandid as by_brandid, c.repairtypeid as by_repairtypeid, d.name as by_brand, "
               "e.name as by_repairtype, coalesce(e.performancepoint, 0) as by_performancepoint, f.name as by_shop, "
               "u.name as by_updateop, "
               "(select max(r.billdate) " + kRepairs + ") as by_repairdate, "
               "(select max(r.billdate) " + kRepairs + ") as by_lastrepairdate, "
               "(select count(*) " + kRepairs + ") as by_repairqty, " + kDeviceState +
               ", 0 as by_selectflag, 0 as selectflag",
     .from = "aa_devicedetail a left join aa_company b on b.companyid = a.customerid "
             "left join aa_repairmodal c on c.repairmodalid = a.repairmodalid "
             "left join aa_brand d on d.brandid = c.brandid left join aa_repairtype e on e.repairtypeid = c.repairtypeid "
             "left join aa_company f on f.companyid = a.shopid left join aa_staff u on u.staffid = a.updateopid "
             "left join aa_staff s on s.staffid = b.salesmanid "
             "left join aa_department sd on sd.departmentid = s.departmentid",
     .aliases = {{"a", "aa_devicedetail"}, {"b", "aa_company"}, {"c", "aa_repairmodal"}, {"d", "aa_brand"},
                 {"e", "aa_repairtype"}, {"f", "aa_company"}},
     .sortKey = "a.devicedetailid",
     .columns = {"devicedetailid", "customerid", "repairmodalid", "shopid", "linkman", "phone", "adr", "face", "sn1",
                 "sn2", "buydate", "invoiceno", "producedate", "installdate", "providerenddate", "repairenddate",
                 "devicestate", "useflag", "remark", "updatetime", "mobile", "by_customer", "by_customerno",
                 "by_repairmodal", "by_brand", "by_repairtype", "by_brandid", "by_repairtypeid", "by_shop",
                 "by_updateop", "by_repairdate", "by_lastrepairdate", "by_repairqty", "by_devicestate",
                 "by_performancepoint", "by_salesman", "by_salesmanid", "by_department", "by_departmentid",
                 "by_visit", "by_balance", "by_selectflag", "referbilltype", "referbillid"}},
});

// A customer's points ledger (62).
const Registrar pointsReg({points()});

} // namespace
