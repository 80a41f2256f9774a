// SPDX-License-Identifier: GPL-3.0-or-later
// Numbered queries of the factory-return road: the manufacturers of matching repair
// orders (92, within the operator's order scope), the ship and receive bills (93) and
// the repair orders one bill carries (94, with the contacts the waybill addresses).
#include "catalogue.h"

namespace {

using vendrel::server::queries::Entry;
using vendrel::server::queries::Registrar;
using vendrel::server::queries::ScopeKind;

Entry manufacturers()
{
    Entry e;
    e.number = 92;
    e.select = QStringLiteral("distinct a.providerid, b.name as by_provider");
    e.from = QStringLiteral("rp_repair a join aa_company b on b.companyid = a.providerid");
    e.aliases = {{QStringLiteral("a"), QStringLiteral("rp_repair")}, {QStringLiteral("b"), QStringLiteral("aa_company")}};
    e.orderBy = QStringLiteral("a.providerid");
    e.paged = false;
    e.columns = {"providerid", "by_provider"};
    e.scopes = vendrel::server::queries::orderScopes();
    return e;
}

// The ship and receive bills: a the bill, b its maker, c the carrier, d the
// department, e the salesman.
Entry bills()
{
    Entry e;
    e.number = 93;
    e.select = QStringLiteral("a.*, case a.billtype when 0 then '送修发货' when 1 then '送修收货' "
                              "when 2 then '取机发货' when 3 then '收发货记录' else '' end as by_billtype, "
                              "c.name as by_traffic, d.name as by_department, e.name as by_salesman, b.name as by_op");
    e.from = QStringLiteral("rp_back a left join aa_staff b on b.staffid = a.opid "
                            "left join aa_traffic c on c.trafficid = a.trafficid "
                            "left join aa_department d on d.departmentid = a.departmentid "
                            "left join aa_staff e on e.staffid = a.salesmanid");
    e.aliases = {{QStringLiteral("a"), QStringLiteral("rp_back")}, {QStringLiteral("b"), QStringLiteral("aa_staff")},
                 {QStringLiteral("c"), QStringLiteral("aa_traffic")},
                 {QStringLiteral("d"), QStringLiteral("aa_department")},
                 {QStringLiteral("e"), QStringLiteral("aa_staff")}};
    e.sortKey = QStringLiteral("a.billdate desc, a.backid desc");
    e.columns = {"backid", "billtype", "billdate", "billcode", "amount", "trafficid", "departmentid", "salesmanid",
                 "remark", "by_billtype", "by_traffic", "by_department", "by_salesman", "by_op"};
    return e;
}

// The orders of one bill (" a.backid=<id>"): a the detail row, r the order, b its
// customer, c the shop, d the manufacturer, i brand, j machine type, k model. An
// operator sees the orders (and their contacts) that the order list shows him: a bill
// may carry another salesman's or department's orders.
Entry billOrders()
{
    Entry e;
    e.number = 94;
    e.select = QStringLiteral(
        "a.backdetailid, a.backid, a.repairid, r.billcode, r.installdate, r.linkman, r.phone, r.adr, r.sn1, r.sn2, "
        "r.face, r.affix, r.shopno, r.buydate, r.buyinvoiceno, r.producedate, r.myno, r.remark, "
        "case r.billtype when 0 then '保外' when 1 then '保内' when 2 then '售前' when 3 then '免费' else '' end "
        "as by_billtype, d.name as by_provider, b.name as by_customer, i.name as by_brand, j.name as by_repairtype, "
        "k.name as by_repairmodal, c.name as by_shop");
    e.from = QStringLiteral("rp_backdetail a join rp_repair r on r.repairid = a.repairid "
                            "left join aa_company b on b.companyid = r.customerid "
                            "left join aa_company c on c.companyid = r.shopid "
                            "left join aa_company d on d.companyid = r.providerid "
                            "left join aa_brand i on i.brandid = r.brandid "
                            "left join aa_repairtype j on j.repairtypeid = r.repairtypeid "
                            "left join aa_repairmodal k on k.repairmodalid = r.repairmodalid");
    e.aliases = {{QStringLiteral("a"), QStringLiteral("rp_backdetail")}, {QStringLiteral("r"), QStringLiteral("rp_repair")}};
    e.orderBy = QStringLiteral("a.backdetailid");
    e.paged = false;
    e.scopes = {{ScopeKind::OwnBusiness, QStringLiteral("r.salesmanid = {op}")},
                {ScopeKind::Departments, QStringLiteral("exists (select 1 from aa_staffdepartment sd where "
                                                        "sd.departmentid = r.departmentid and sd.staffid = {op})")}};
    // As in the order list: the audit desk's holders see every order in audit.
    e.scopeLifts = {{QStringLiteral("1800103"), QStringLiteral("r.billstate = 3")}};
    e.columns = {"backdetailid", "backid", "repairid", "by_billtype", "billcode", "installdate", "by_provider",
                 "by_customer", "linkman", "phone", "adr", "by_brand", "by_repairtype", "by_repairmodal", "sn1", "sn2",
                 "face", "affix", "by_shop", "shopno", "buydate", "buyinvoiceno", "producedate", "myno", "remark"};
    return e;
}

const Registrar reg({manufacturers(), bills(), billOrders()});

} // namespace
