// SPDX-License-Identifier: GPL-3.0-or-later
// The contracts (209) and their rows (210). The list joins the contract as a, its maker
// b, customer c, department d, salesman e, approver f, invoice type g and settlement
// method h, the aliases the contract query's searches name; the rows join the goods
// (y: aa_goods with its brand, class and unit) and the customer's machine (m, with its
// model, brand, class and shop), and carry what the registrations take from a picked
// contract. Both keep to the operator's scope as the order lists do: under 2700202 the
// contracts whose salesman he is, else those of his departments; rows through their
// contract.
#include "catalogue.h"
#include "stock_scopes.h"

namespace {

using vendrel::server::queries::Entry;
using vendrel::server::queries::Registrar;

// Fills the entry field by field and hands it over by value. The looked-up names carry no
// coalesce, so a contract without, say, an approver is still listed, with by_emp null and not
// empty as in the catalogue queries.
Entry contracts()
{
    Entry e;
    e.number = 209;
    // billstate 0 and 1 have their own words; 2 or null falls to the else and shows an empty text.
    e.select = QStringLiteral("a.*, aa_getbilltype(32, a.billtype) as by_billtype, "
                              "case a.billstate when 0 then '未审核' when 1 then '已审核' else '' end as by_billstate, "
                              "b.name as by_op, c.name as by_customer, c.balance as by_balance, c.sprice as by_sprice, "
                              "d.name as by_department, e.name as by_salesman, f.name as by_emp, g.name as by_invoice, "
                              "h.name as by_chargetype");
    // aa_staff is joined three times because maker, salesman and approver may be three people: b
    // follows opid, e salesmanid and f empid. Left joins keep the contract when an id matches
    // nothing.
    e.from = QStringLiteral("oa_draftcontract a left join aa_staff b on b.staffid = a.opid "
                            "left join aa_company c on c.companyid = a.customerid "
                            "left join aa_department d on d.departmentid = a.departmentid "
                            "left join aa_staff e on e.staffid = a.salesmanid "
                            "left join aa_staff f on f.staffid = a.empid "
                            "left join aa_invoice g on g.invoiceid = a.invoiceid "
                            "left join aa_chargetype h on h.chargetypeid = a.chargetypeid");
    e.aliases = {{"a", "oa_draftcontract"}, {"b", "aa_staff"}, {"c", "aa_company"}, {"d", "aa_department"},
                 {"e", "aa_staff"},         {"f", "aa_staff"}, {"g", "aa_invoice"}, {"h", "aa_chargetype"}};
    // The id settles ties: contracts 7 and 9 of the same billdate compare as 7 before 9, so their
    // order does not vary between runs.
    e.sortKey = QStringLiteral("a.billdate, a.draftcontractid");
    // The helper is given neither table nor alias, so read it before renaming a in the join above.
    e.scopes = vendrel::server::queries::stockBillScopes();
    // Names without by_ come out of a.*; each by_ name must match an alias in the select.
    e.columns = {
        "draftcontractid", "billcode",      "billdate",    "billtype",     "billstate",  "contractno",   "startdate",
        "enddate",         "customerid",    "linkman",     "phone",        "fax",        "adr",          "e_mail",
        "content",         "departmentid",  "salesmanid",  "amount",       "nowamount",  "invoiceid",    "invoiceno",
        "chargetypeid",    "chargedate",    "remark",      "filename",     "filetype",   "filesize",     "opid",
        "empid",           "empdate",       "by_billtype", "by_billstate", "by_op",      "by_customer",  "by_balance",
        "by_sprice",       "by_department", "by_salesman", "by_emp",       "by_invoice", "by_chargetype"};
    return e;
}

// A row may name goods, a machine, both or neither: both chains are left joins, and the columns of
// a missing side are null.
Entry contractRows()
{
    Entry e;
    e.number = 210;
    // servicetype 0 and 1 are tested and all else, null included, reads as the third text.
    // by_repairtype prefers the class of the goods and takes the machine's only when that is null.
    // by_brandid and by_repairtypeid always come from the machine's model, so by_brandid belongs
    // to by_brand2, not by_brand, and by_repairtypeid may differ from the class shown.
    e.select = QStringLiteral(
        "a.*, case a.servicetype when 0 then '全免' when 1 then '免材料费' else '免服务费' end as by_servicetype, "
        "y.tablecode as by_no, y.name as by_name, yb.name as by_brand, "
        "coalesce(yt.name, mt.name) as by_repairtype, y.goodsmodal as by_modal, yu.name as by_unit, "
        "mm.name as by_repairmodal, m.face as by_face, m.sn1 as by_sn1, m.sn2 as by_sn2, "
        "mb.name as by_brand2, mm.brandid as by_brandid, mm.repairtypeid as by_repairtypeid, m.repairmodalid, "
        "ms.name as by_shop, m.shopid, m.invoiceno, m.buydate, m.producedate, m.installdate, "
        "y.highsubsidy as by_highsubsidy, y.highchange as by_highchange, y.highenvironmental as by_highenvironmental");
    // Order matters, as a join condition can use only tables joined before it: y precedes yb, yt
    // and yu, and m precedes mm, which precedes mb and mt.
    e.from = QStringLiteral("oa_draftcontractdetail a left join aa_goods y on y.goodsid = a.goodsid "
                            "left join aa_brand yb on yb.brandid = y.brandid "
                            "left join aa_goodstype yt on yt.goodstypeid = y.goodstypeid "
                            "left join aa_unit yu on yu.unitid = y.unitid "
                            "left join aa_devicedetail m on m.devicedetailid = a.devicedetailid "
                            "left join aa_repairmodal mm on mm.repairmodalid = m.repairmodalid "
                            "left join aa_brand mb on mb.brandid = mm.brandid "
                            "left join aa_repairtype mt on mt.repairtypeid = mm.repairtypeid "
                            "left join aa_company ms on ms.companyid = m.shopid");
    e.aliases = {{"a", "oa_draftcontractdetail"}, {"y", "aa_goods"}, {"m", "aa_devicedetail"}};
    e.orderBy = QStringLiteral("a.draftcontractdetailid");
    e.paged = false;
    // Passes the parent table and the key column that the rows share with it.
    e.scopes =
        vendrel::server::queries::stockRowScopes(QStringLiteral("oa_draftcontract"), QStringLiteral("draftcontractid"));
    // The bare names from repairmodalid to installdate are the machine's; invoiceno here is read
    // from m, whereas in query 209 it is the contract's own.
    e.columns = {"draftcontractdetailid",
                 "draftcontractid",
                 "goodsid",
                 "devicedetailid",
                 "newprice",
                 "oldprice",
                 "affix",
                 "serviceqty",
                 "servicetype",
                 "remark",
                 "by_servicetype",
                 "by_no",
                 "by_name",
                 "by_brand",
                 "by_repairtype",
                 "by_modal",
                 "by_unit",
                 "by_repairmodal",
                 "by_face",
                 "by_sn1",
                 "by_sn2",
                 "by_brand2",
                 "by_brandid",
                 "by_repairtypeid",
                 "repairmodalid",
                 "by_shop",
                 "shopid",
                 "invoiceno",
                 "buydate",
                 "producedate",
                 "installdate",
                 "by_highsubsidy",
                 "by_highchange",
                 "by_highenvironmental"};
    return e;
}

// Both functions run once, while this object is initialised, so they must not rely on
// namespace-scope objects of other source files, whose initialisation order is not fixed.
const Registrar reg({contracts(), contractRows()});

} // namespace
