// SPDX-License-Identifier: GPL-3.0-or-later
// Numbered queries of purchasing: the purchase order headers (39) and rows (40), the
// purchase bill headers (41) and rows (42). Headers name the maker (b), auditor (c),
// provider (d), settlement method (e), freight mode (f), department (g), salesman (h)
// and, on bills, the invoice kind (j). The lists are scoped as the stock bills are:
// his own as salesman under 2700202, else his departments'; the server adds the scope.
// The rows' by_selectflag starts false; by_referbillcode names the quoted bill.
#include "catalogue.h"
#include "stock_scopes.h"

namespace {

using vendrel::server::queries::Entry;
using vendrel::server::queries::Registrar;
using vendrel::server::queries::stockBillScopes;
using vendrel::server::queries::stockRowScopes;

// Spliced into the select of both header queries straight after "a.*, ", so the letters b to h
// must be the ones kHeaderJoins gives these tables. A billstate other than 0 or 1, null included,
// falls to the else and shows as an empty text.
const char *const kHeaderNames =
    "case a.billstate when 0 then '未审核' when 1 then '已审核' else '' end as by_billstate, "
    "b.name as by_op, c.name as by_emp, d.name as by_provider, d.balance as by_balance, d.pprice as by_pprice, "
    "e.name as by_chargetype, f.name as by_traffic, g.name as by_department, h.name as by_salesman";
// Left joins, so a header whose auditor, freight mode or salesman is not set stays in the list
// with null names. The text begins with a blank because it is appended directly to "pp_order a" or
// "pp_purchase a". The staff table is joined three times, as maker, auditor and salesman, each by
// its own key of the header.
const char *const kHeaderJoins =
    " left join aa_staff b on b.staffid = a.opid left join aa_staff c on c.staffid = a.empid "
    "left join aa_company d on d.companyid = a.providerid "
    "left join aa_chargetype e on e.chargetypeid = a.chargetypeid left join aa_traffic f on f.trafficid = a.trafficid "
    "left join aa_department g on g.departmentid = a.departmentid left join aa_staff h on h.staffid = a.salesmanid";
// The result names of kHeaderNames, in the same order. A name added to that select text belongs
// here as well, since both header queries append this list to their columns.
const char *const kHeaderNameColumns[] = {"by_billstate", "by_op", "by_emp", "by_provider", "by_balance", "by_pprice",
                                          "by_chargetype", "by_traffic", "by_department", "by_salesman"};

// Pairs each letter of kHeaderJoins with its table; a is the header table passed in. The invoice
// kind is left out because the order headers do not join it; billHeaders() adds it.
QList<vendrel::server::queries::Alias> headerAliases(const char *table)
{
    return {{"a", QString::fromLatin1(table)}, {"b", "aa_staff"},      {"c", "aa_staff"},  {"d", "aa_company"},
            {"e", "aa_chargetype"},            {"f", "aa_traffic"},    {"g", "aa_department"}, {"h", "aa_staff"}};
}

// Here b, c and d are goods, unit and store, not the staff and company they stand for in the
// header texts, so the two sets of fragments cannot be mixed in one query.
const char *const kGoodsNames = "b.tablecode as by_goodsno, b.name as by_goodsname, b.goodsmodal as by_goodsmodal, "
                                "c.name as by_goodsunit, d.name as by_goodsstore, 0 as by_selectflag, "
                                "b.prebatesflag as by_prebatesflag, b.prebatesamount as by_prebatesamount, "
                                "b.prebatesrate as by_prebatesrate";
// The unit hangs on the goods (b.unitid), so the goods must be joined first, and a row whose goods
// is not found has no unit name either. The store comes from the row itself.
const char *const kGoodsJoins = " left join aa_goods b on b.goodsid = a.goodsid left join aa_unit c on "
                                "c.unitid = b.unitid left join aa_store d on d.storeid = a.storeid";

Entry orderHeaders()
{
    Entry e;
    e.number = 39;
    // The name text holds Chinese state names and is read as UTF-8; read as Latin-1, every byte of
    // them would become a character of its own. The goods text of the row queries is plain ASCII,
    // where Latin-1 does.
    e.select = QStringLiteral("a.*, ") + QString::fromUtf8(kHeaderNames);
    e.from = QStringLiteral("pp_order a") + QString::fromLatin1(kHeaderJoins);
    e.aliases = headerAliases("pp_order");
    // Many orders can share a billdate; the orderid after it settles their order, so that two
    // orders of one day do not change places between calls.
    e.sortKey = QStringLiteral("a.billdate, a.orderid");
    e.scopes = stockBillScopes();
    e.columns = {"orderid",   "billcode", "billdate",  "providerid", "chargetypeid", "trafficid",
                 "contractno", "adr",     "departmentid", "salesmanid", "remark",     "revdate",
                 "billstate", "printqty", "opid",      "empid",      "empdate"};
    for (const char *c : kHeaderNameColumns)
        e.columns << QString::fromLatin1(c);
    return e;
}

// Order rows: a sales-order row (2) names its order's code, a shortage row (3) its
// application's; by_pull is the goods' 需拉货, which a receipt quoting the row takes.
Entry orderRows()
{
    Entry e;
    e.number = 40;
    // referbillid holds the id of a quoted row, not of a bill, so each subquery goes from the row
    // to its header: with type 2 and id 15 it finds ss_orderdetail row 15, follows its orderid and
    // returns that order's billcode. A quoted row that no longer exists gives null, and the order
    // row is still listed.
    e.select = QStringLiteral("a.*, ") + QString::fromLatin1(kGoodsNames) + QStringLiteral(", b.pull as by_pull") +
               QStringLiteral(", case a.referbilltype when 2 then (select o.billcode from ss_orderdetail od join "
                              "ss_order o on o.orderid = od.orderid where od.orderdetailid = a.referbillid) "
                              "when 3 then (select s.billcode from st_shortstockdetail sd join st_shortstock s on "
                              "s.shortstockid = sd.shortstockid where sd.shortstockdetailid = a.referbillid) "
                              "else null end as by_referbillcode");
    e.from = QStringLiteral("pp_orderdetail a") + QString::fromLatin1(kGoodsJoins);
    e.aliases = {{"a", "pp_orderdetail"}, {"b", "aa_goods"}, {"c", "aa_unit"}, {"d", "aa_store"}};
    e.orderBy = QStringLiteral("a.orderdetailid");
    e.paged = false;
    // The row columns below hold no salesman or department, so the scope is given the header table
    // and the key that leads from a row to it.
    e.scopes = stockRowScopes(QStringLiteral("pp_order"), QStringLiteral("orderid"));
    e.columns = {"orderdetailid", "orderid",       "storeid",   "goodsid",       "qty",          "oldprice",
                 "disc",          "newprice",      "amount",    "taxrate",       "taxamount",    "goodsamount",
                 "remark",        "referbilltype", "referbillid", "referqty",    "notqty",       "escqty",
                 "by_goodsno",    "by_goodsname",  "by_goodsmodal", "by_goodsunit", "by_goodsstore", "by_selectflag",
                 "by_prebatesflag", "by_prebatesamount", "by_prebatesrate", "by_referbillcode"};
    // Goes with the b.pull added to the select above; kGoodsNames lacks it because the bill rows
    // carry a pull column of their own.
    e.columns << QStringLiteral("by_pull");
    return e;
}

Entry billHeaders()
{
    Entry e;
    e.number = 41;
    // Billtype 0 reads as a purchase receipt and 1 as a purchase return. These two names are added
    // here and not in kHeaderNames because pp_order's query has neither the type nor the invoice
    // join.
    e.select = QStringLiteral("a.*, ") + QString::fromUtf8(kHeaderNames) +
               QStringLiteral(", case a.billtype when 0 then '采购入库' when 1 then '采购退货' else '' end as "
                              "by_billtype, j.name as by_invoice");
    e.from = QStringLiteral("pp_purchase a") + QString::fromLatin1(kHeaderJoins) +
             QStringLiteral(" left join aa_invoice j on j.invoiceid = a.invoiceid");
    e.aliases = headerAliases("pp_purchase");
    // Must stay in step with the join of aa_invoice appended to e.from above; headerAliases() does
    // not know j.
    e.aliases.append({QStringLiteral("j"), QStringLiteral("aa_invoice")});
    e.sortKey = QStringLiteral("a.billdate, a.purchaseid");
    e.scopes = stockBillScopes();
    e.columns = {"purchaseid", "billcode",    "billdate",  "billtype",    "providerid", "invoiceid",
                 "invoiceno",  "payamount",   "chargetypeid", "chargedate", "disc",     "trafficid",
                 "departmentid", "salesmanid", "remark",   "totalamount", "billstate",  "printqty",
                 "opid",       "empid",       "empdate"};
    for (const char *c : kHeaderNameColumns)
        e.columns << QString::fromLatin1(c);
    e.columns << QStringLiteral("by_billtype") << QStringLiteral("by_invoice");
    return e;
}

// Bill rows: an order row (1) names its order's code, a receipt row (2) its receipt's.
Entry billRows()
{
    Entry e;
    e.number = 42;
    // The type codes differ from those of orderRows(): 2 is a row of another purchase bill here,
    // but a sales-order row there. The subquery reads pp_purchasedetail a second time under sd,
    // which leaves a free to mean the outer row.
    e.select = QStringLiteral("a.*, ") + QString::fromLatin1(kGoodsNames) +
               QStringLiteral(", case a.referbilltype when 1 then (select o.billcode from pp_orderdetail od join "
                              "pp_order o on o.orderid = od.orderid where od.orderdetailid = a.referbillid) "
                              "when 2 then (select s.billcode from pp_purchasedetail sd join pp_purchase s on "
                              "s.purchaseid = sd.purchaseid where sd.purchasedetailid = a.referbillid) "
                              "else null end as by_referbillcode");
    e.from = QStringLiteral("pp_purchasedetail a") + QString::fromLatin1(kGoodsJoins);
    e.aliases = {{"a", "pp_purchasedetail"}, {"b", "aa_goods"}, {"c", "aa_unit"}, {"d", "aa_store"}};
    e.orderBy = QStringLiteral("a.purchasedetailid");
    e.paged = false;
    e.scopes = stockRowScopes(QStringLiteral("pp_purchase"), QStringLiteral("purchaseid"));
    e.columns = {"purchasedetailid", "purchaseid", "storeid",    "goodsid",    "qty",           "oldprice",
                 "disc",             "newprice",   "amount",     "taxrate",    "taxamount",     "goodsamount",
                 "rebatesamount",    "pull",       "remark",     "referbilltype", "referbillid", "referqty",
                 "outinqty",         "expressqty", "by_goodsno", "by_goodsname", "by_goodsmodal", "by_goodsunit",
                 "by_goodsstore",    "by_selectflag", "by_prebatesflag", "by_prebatesamount", "by_prebatesrate",
                 "by_referbillcode"};
    return e;
}

// Built during static initialization, which runs the four functions; the text constants they use
// are initialized at compile time and so are ready by then.
const Registrar reg({orderHeaders(), orderRows(), billHeaders(), billRows()});

} // namespace
