// SPDX-License-Identifier: GPL-3.0-or-later
// The rebate reports: the goods lines of audited purchase bills (RE_AllReport family 0)
// and sale bills (family 1) with their rebates, receipts or deliveries beside returns,
// summed per goods (0/12, 1/18) or per partner (0/13 the maker, 1/19 the customer), and
// listed line by line (0/14, 1/20). The forms' conditions name a the bill (pp_purchase,
// ss_sale), b its goods line, c the partner (aa_company) and f the goods, and pass the
// fragment gate against those.
//
// Business rules:
// - Only audited bills (billstate 1) count: receipts (purchase billtype 0) or deliveries
//   (sales billtype 0) and returns (billtype 1) side by side; 合计 is the first less the
//   returns, figure by figure. 返利 is the line's rebate (rebatesamount), 金额 the amount
//   before tax, 价税合计 the goods amount with tax.
// - The lines (14, 20) count a return's figures negative, as 合计 does, so that the lines
//   of a summary row add up to its 合计.
// - The operator's data scope is the bill lists': under 2700202 his own bills as
//   salesman, else the bills of his departments; never for administrators.
// - A line's by_billtype names its bill: 采购入库 / 采购退货, 销售出库 / 销售退货; by_id is
//   the bill (lines), the goods or the bill's partner (summaries; 0 for the bills whose
//   partner is empty or 0, one row); a sale line's by_typeflag
//   its bill's kind (零售 retail, 批发 wholesale), which chooses the bill's editor. A
//   purchase line has no salesman of its own (its forms ask for the bill's,
//   a.salesmanid); a sale line's 业务员 is its own, else (none, or 0) its bill's, in
//   its column and in a condition's b.salesmanid (queries::saleLineRelations).
#include "stock_scopes.h"
#include "trade_reports.h"

namespace {

namespace gate = vendrel::gate;
namespace queries = vendrel::server::queries;
namespace servicerules = vendrel::server::servicerules;
using vendrel::RowPacket;
using vendrel::db::Connection;

enum class Shape { ByGoods, ByPartner, Lines };

struct Side {
    int family;
    QString header, lines, key, lineKey, partner;
    QString inGroup, outGroup; // the figures' prefixes: by_purchasein_ ..., by_saleout_ ...
    QString lineFigures;       // by_purchaseoutin_ / by_saleoutin_
    QString rebateField;       // the lines' rebate column
    QString inName, outName;   // by_billtype
};

const Side kPurchase{0,
                     QStringLiteral("pp_purchase"),
                     QStringLiteral("pp_purchasedetail"),
                     QStringLiteral("purchaseid"),
                     QStringLiteral("purchasedetailid"),
                     QStringLiteral("providerid"),
                     QStringLiteral("by_purchasein_"),
                     QStringLiteral("by_purchaseout_"),
                     QStringLiteral("by_purchaseoutin_"),
                     QStringLiteral("by_purchaseeoutin_rebates"),
                     QStringLiteral("采购入库"),
                     QStringLiteral("采购退货")};
const Side kSales{1,
                  QStringLiteral("ss_sale"),
                  QStringLiteral("ss_saledetail"),
                  QStringLiteral("saleid"),
                  QStringLiteral("saledetailid"),
                  QStringLiteral("customerid"),
                  QStringLiteral("by_saleout_"),
                  QStringLiteral("by_salein_"),
                  QStringLiteral("by_saleoutin_"),
                  QStringLiteral("by_saleoutin_rebates"),
                  QStringLiteral("销售出库"),
                  QStringLiteral("销售退货")};

struct RebateReport {
    int number;
    const Side *side;
    Shape shape;
};

const RebateReport kReports[] = {
    {12, &kPurchase, Shape::ByGoods}, {13, &kPurchase, Shape::ByPartner}, {14, &kPurchase, Shape::Lines},
    {18, &kSales, Shape::ByGoods},    {19, &kSales, Shape::ByPartner},    {20, &kSales, Shape::Lines},
};

// The bills and their lines as the report reads them for condition: the sale bills of a
// period lead, as the sales reports read them (queries::billLines), so that a goods reads
// the lines of the period's bills; the purchase bills' indexes of state and date lead
// without that, and their lines lack an index of bill and goods.
queries::BillLines billLinesOf(const Side &s, QStringView condition)
{
    if (s.family == 1)
        return queries::billLines(s.header, s.lines, s.key, condition);
    return {QStringLiteral("%1 b join %2 a on a.%3 = b.%3").arg(s.lines, s.header, s.key), QString()};
}

QString fromOf(const Side &s, const QString &head, Shape shape)
{
    QString from = head + QStringLiteral(" join aa_goods f on f.goodsid = b.goodsid "
                                         "left join aa_company c on c.companyid = a.%1 left join aa_unit u on "
                                         "u.unitid = f.unitid")
                              .arg(s.partner);
    if (shape == Shape::Lines)
        from += QStringLiteral(" left join aa_department d on d.departmentid = a.departmentid "
                               "left join aa_staff s on s.staffid = %1 "
                               "left join aa_staff o on o.staffid = a.opid left join aa_staff e on e.staffid = a.empid "
                               "left join aa_store t on t.storeid = b.storeid")
                    .arg(s.family == 0 ? QStringLiteral("a.salesmanid")
                                       : QStringLiteral("coalesce(nullif(b.salesmanid, 0), a.salesmanid)"));
    return from;
}

// The four figures of one group (billtype), or of the net total.
QString groupSums(const QString &prefix, const QString &when)
{
    QStringList out;
    const QPair<const char *, const char *> figures[] = {
        {"qty", "b.qty"}, {"amt", "b.amount"}, {"total", "b.goodsamount"}, {"rebates", "b.rebatesamount"}};
    for (const auto &[name, column] : figures)
        out << QStringLiteral("sum(%1) as %2%3")
                   .arg(when.isEmpty()
                            ? QStringLiteral("case when a.billtype = 0 then %1 else -%1 end")
                                  .arg(QString::fromLatin1(column))
                            : QStringLiteral("case when %1 then %2 else 0 end").arg(when, QString::fromLatin1(column)),
                        prefix, QString::fromLatin1(name));
    return out.join(QStringLiteral(", "));
}

// A line's figure, negative on a return.
QString netFigure(const char *column)
{
    return QStringLiteral("case when a.billtype = 1 then -%1 else %1 end").arg(QString::fromLatin1(column));
}

QString selectOf(const Side &s, Shape shape)
{
    const QString sums = groupSums(s.inGroup, QStringLiteral("a.billtype = 0")) + QStringLiteral(", ") +
                         groupSums(s.outGroup, QStringLiteral("a.billtype = 1")) + QStringLiteral(", ") +
                         groupSums(QStringLiteral("by_total_"), QString());
    switch (shape) {
    case Shape::ByGoods:
        return QStringLiteral("f.goodsid as by_id, f.tablecode as by_name, f.name as by_goodsname, "
                              "f.goodsmodal as by_goodsmodal, u.name as by_goodsunit, ") +
               sums;
    case Shape::ByPartner:
        return QStringLiteral(
                   "coalesce(a.%1, 0) as by_id, c.name as by_name, cast(null as varchar(100)) as by_goodsname, "
                   "cast(null as varchar(100)) as by_goodsmodal, cast(null as varchar(50)) as by_goodsunit, ")
                   .arg(s.partner) +
               sums;
    case Shape::Lines:
        break;
    }
    const QString partner =
        s.family == 0 ? QStringLiteral("c.name as by_provider")
                      : QStringLiteral("c.name as by_customer, a.linkman as by_linkman, case a.typeflag when 0 then "
                                       "'零售' when 1 then '批发' else '' end as by_typeflag");
    return QStringLiteral("a.%1 as by_id, case a.billtype when 1 then '%2' else '%3' end as by_billtype, "
                          "a.billdate as by_billdate, a.billcode as by_billcode, %4, d.name as by_department, "
                          "s.name as by_salesman, o.name as by_op, e.name as by_emp, a.empdate as by_empdate, "
                          "a.invoiceno as by_invoiceno, t.name as by_store, f.tablecode as by_goodsno, "
                          "f.name as by_goodsname, f.goodsmodal as by_goodsmodal, u.name as by_goodsunit, "
                          "%7 as %5qty, %8 as %5amt, %9 as %5total, %10 as %6")
        .arg(s.key, s.outName, s.inName, partner, s.lineFigures, s.rebateField, netFigure("b.qty"),
             netFigure("b.amount"), netFigure("b.goodsamount"), netFigure("b.rebatesamount"));
}

QString tailOf(const Side &s, Shape shape)
{
    switch (shape) {
    case Shape::ByGoods:
        return QStringLiteral(" group by f.goodsid, f.tablecode, f.name, f.goodsmodal, u.name "
                              "order by f.tablecode, f.goodsid");
    case Shape::ByPartner:
        return QStringLiteral(" group by coalesce(a.%1, 0), c.name order by c.name, coalesce(a.%1, 0)").arg(s.partner);
    case Shape::Lines:
        break;
    }
    return QStringLiteral(" order by a.billdate, a.%1, b.%2").arg(s.key, s.lineKey);
}

RowPacket rebateReport(Connection &db, const gate::Gate &g, const servicerules::ReportRequest &q, const RebateReport &r)
{
    const Side &s = *r.side;
    queries::Entry bills;
    bills.number = r.number;
    const queries::BillLines head = billLinesOf(s, q.condition1);
    bills.where = QStringLiteral("a.billstate = 1 and a.billtype in (0, 1)") + head.where;
    bills.scopes = s.family == 0 ? queries::stockBillScopes() : queries::orderScopes();
    return queries::runTradeReport(
        db, g, q,
        {.bills = bills,
         .relations = s.family == 0 ? queries::billLineRelations(s.header, s.lines) : queries::saleLineRelations(),
         .select = selectOf(s, r.shape),
         .from = fromOf(s, head.from, r.shape),
         .tail = tailOf(s, r.shape)});
}

const bool registered = [] {
    for (const RebateReport &r : kReports)
        servicerules::setReport(r.side->family, r.number,
                                [r](Connection &db, const gate::Gate &g, const servicerules::ReportRequest &q) {
                                    return rebateReport(db, g, q, r);
                                });
    return true;
}();

} // namespace
