// SPDX-License-Identifier: GPL-3.0-or-later
// The delivery reports (RE_AllReport family 7, alias a the order in ex_express): what
// the delivery orders moved and cost, per day of the bill date (0), per month of it (1)
// and per customer (2), shop (3), logistics company (4) or goods (5), split into 送货
// (billtype 0) and 拉货 (1): the quantities out of and into stock (what the orders'
// goods rows moved, outqty and inqty), the shop charges (shopamount), the logistics
// charges (deliveryamount) and what the logistics company collected (replaceamount).
//
// Business rules:
// - Only audited and finished orders count (state 1 or 2) that were not cancelled (no
//   cancel reason, its column empty or 0): the orders the report's 明细 lists.
// - The operator's data scope is the order list's (query 61): his own orders as
//   salesman under 2700202, else the orders of his departments; none for
//   administrators. The client's condition names a's columns only and passes the gate.
// - The day report takes [2] .. [3] as "yyyy-mm-dd", both days included; the month
//   report the month texts of the first month and of the month after the last, the
//   bound excluded. A text that is no day or month, or a range that runs backwards, is
//   refused before anything is read. The summaries take their range in the condition;
//   the days it holds the bill date to bound the orders read, as the range does.
// - An order's amounts belong to the whole order: the goods summary (5) sums the rows'
//   quantities alone and answers its amounts as 0, so that no order is counted twice.
// - Summary rows carry by_id, the group's id (0 for orders without one, whose column
//   is empty or 0), and by_name
//   its name (the goods code for goods, with by_goodsname, by_goodsmodal, by_goodsunit).
#include "report_ranges.h"
#include "trade_reports.h"

namespace {

namespace gate = vendrel::gate;
namespace queries = vendrel::server::queries;
namespace servicerules = vendrel::server::servicerules;
using vendrel::db::Connection;

constexpr int kFamily = 7;

enum class Shape { Day, Month, Party, Goods };

struct Report {
    int number;
    Shape shape;
    const char *partyColumn = nullptr; // of the party summaries, on a
};

const Report kReports[] = {
    {0, Shape::Day},
    {1, Shape::Month},
    {2, Shape::Party, "customerid"},
    {3, Shape::Party, "shopid"},
    {4, Shape::Party, "deliveryid"},
    {5, Shape::Goods},
};

// The ten figures; out and in are the quantity expressions, amounts whether the
// order's amounts count.
QString figures(const QString &out, const QString &in, bool amounts)
{
    const auto sum = [](int type, const QString &e, const char *as) {
        return QStringLiteral("sum(case when a.billtype = %1 then %2 else 0 end) as %3")
            .arg(type)
            .arg(e, QLatin1String(as));
    };
    const auto amount = [&](int type, const char *column, const char *as) {
        return amounts ? sum(type, QStringLiteral("a.") + QLatin1String(column), as)
                       : QStringLiteral("0 as ") + QLatin1String(as);
    };
    return QStringList{sum(0, out, "by_delivery_outqty"),
                       sum(0, in, "by_delivery_inqty"),
                       amount(0, "shopamount", "by_delivery_shopamt"),
                       amount(0, "deliveryamount", "by_delivery_amt"),
                       amount(0, "replaceamount", "by_delivery_replaceamt"),
                       sum(1, in, "by_pull_inqty"),
                       sum(1, out, "by_pull_outqty"),
                       amount(1, "shopamount", "by_pull_shopamt"),
                       amount(1, "deliveryamount", "by_pull_amt"),
                       amount(1, "replaceamount", "by_pull_replaceamt")}
        .join(QStringLiteral(", "));
}

// What an order's goods rows moved out of and into stock, read for the orders the report
// keeps only (a sum over every goods row of the account set would read them all).
QString moved(const char *column)
{
    return QStringLiteral("coalesce((select sum(x.%1) from ex_expressdetail x where x.expressid = a.expressid), 0)")
        .arg(QLatin1String(column));
}

queries::TradeReport reportOf(Connection &db, const Report &r, const servicerules::ReportRequest &q)
{
    queries::TradeReport t;
    t.bills.number = r.number;
    t.bills.where = QStringLiteral("a.billstate in (1, 2) and coalesce(a.cancelid, 0) = 0");
    t.bills.scopes = queries::orderScopes();
    t.relations = {{QStringLiteral("a"), QStringLiteral("ex_express"), {}}};
    const auto &d = db.dialect();
    const QString day = d.formatDate(QStringLiteral("a.billdate"), 23);
    const QString orderFigures = figures(moved("outqty"), moved("inqty"), true);
    t.from = QStringLiteral("ex_express a");
    // The range, or the days the summaries' condition holds the bill date to, bound the
    // bill date itself too: the date's index gives the orders of the period, not of all
    // the years.
    const QString billDate = QStringLiteral("a.billdate");
    if (r.shape == Shape::Day || r.shape == Shape::Month)
        t.bills.where += queries::periodCondition(
            d, r.shape == Shape::Day ? queries::RangeKind::Days : queries::RangeKind::Months, billDate, q);
    else
        t.bills.where += queries::conditionBounds(q.condition1, {billDate});
    switch (r.shape) {
    case Shape::Day:
        queries::summaryByDay(t, day, orderFigures);
        break;
    case Shape::Month:
        queries::summaryByMonth(t, d, day, orderFigures);
        break;
    case Shape::Party:
        queries::summaryByGroup(t, QStringLiteral("a.") + QLatin1String(r.partyColumn), QStringLiteral("aa_company"),
                                QStringLiteral("companyid"), orderFigures);
        break;
    case Shape::Goods:
        t.from =
            QStringLiteral("ex_express a join ex_expressdetail x on x.expressid = a.expressid "
                           "left join aa_goods y on y.goodsid = x.goodsid left join aa_unit u on u.unitid = y.unitid");
        t.select = QStringLiteral("x.goodsid as by_id, y.tablecode as by_name, y.name as by_goodsname, "
                                  "y.goodsmodal as by_goodsmodal, u.name as by_goodsunit, ") +
                   figures(QStringLiteral("x.outqty"), QStringLiteral("x.inqty"), false);
        t.tail = QStringLiteral(" group by x.goodsid, y.tablecode, y.name, y.goodsmodal, u.name "
                                "order by y.tablecode, x.goodsid");
        break;
    }
    return t;
}

const bool registered = queries::registerReports(
    kFamily, kReports, [](Connection &db, const gate::Gate &g, const servicerules::ReportRequest &q, const Report &r) {
        return queries::runTradeReport(db, g, q, reportOf(db, r, q));
    });

} // namespace
