// SPDX-License-Identifier: GPL-3.0-or-later
// The engineering reports (RE_AllReport family 11): the figures of the ended
// engineering orders (ep_engineering, alias a) per day (0 by bill date, 1 by audit
// date), per month (2 by bill date, 3 by audit date) and per customer (4) or
// department (5).
//
// Business rules:
// - Only ended orders count (state 4, 结束; a cancelled order ends in 20). The report
//   number fixes the date column and the grouping; the client's condition (a's columns
//   only) passes the gate. The audit date is the date the order passed its audit
//   (auditdate).
// - The operator's data scope is the engineering list's (query 193): his own orders as
//   salesman under 2700202, else the orders of his departments; none for administrators.
// - The day reports take the range [2] .. [3] as "yyyy-mm-dd", both days included; the
//   month reports take the month texts (20135 for May 2013) of the first month and of
//   the month after the last, the bound excluded. A date or month text that is no date,
//   or a range that runs backwards, is refused before anything is read. The summary
//   takes its range in the condition.
// - 合同: the number of orders, the goods amount of their rows before tax (金额), the
//   amount due of the contract with tax and after its discount (价税合计, factamount) and
//   its margin (价税合计 less the cost of the contract's goods). 施工: the service and the
//   material charges of the work orders. 成本: the goods' cost (设备、材料), the extra
//   costs (其它) and the information fee (信息费). 营业额 is the order's total (contract,
//   service and materials); 毛利 is 营业额 less the three costs. The goods' cost and the
//   margin are the engineering orders' one definition (engineering_margin.h), which the
//   turnover reports show too: the goods that left the stores at the stock ledger's cost
//   (audited stock bills only, what came back counted against it), the goods bought
//   outside at their cost price, the goods of cancelled work orders left out.
// - Summary rows carry by_id, the group's id (0 for orders without one, whose column is
//   empty or 0: one row for them all); rows are ordered by day, month or name.
#include "engineering_margin.h"
#include "report_ranges.h"
#include "trade_reports.h"

#include "server/core/gatecache.h"

#include <QDate>

namespace vendrel::server::queries {

const QString &engineeringOrders()
{
    // The inner relation reads each figure of its sources; the outer adds them up, so
    // that the goods' cost and the margin are written once.
    static const QString text = QStringLiteral(
        "(select m.*, m.ep_contractcost + m.ep_workcost as ep_goodscost, "
        "m.customertotalamount - m.ep_contractcost - m.ep_workcost - m.othercostamount - m.providerinfoamount "
        "as ep_profit from (select e.*, "
        "coalesce((select sum(d.amount) from ep_engineeringdetail d where d.engineeringid = e.engineeringid), 0) "
        "as ep_contractamount, "
        // The contract's goods: the construction stock-out and the delivery rows quoting the order's rows.
        "coalesce((select sum(sd.goodsamount) from st_inoutdetail sd join st_inout s on s.inoutid = sd.inoutid "
        "where s.billstate = 1 and s.referbilltype = 26 and s.referbillid = e.engineeringid), 0) + "
        "coalesce((select sum(case when s.billtype = 0 then -sd.goodsamount else sd.goodsamount end) "
        "from ep_engineeringdetail d join ex_expressdetail x on x.referbilltype = 5 "
        "and x.referbillid = d.engineeringdetailid "
        "join st_inout s on s.referbilltype in (4, 24) and s.referbillid = x.expressid "
        "join st_inoutdetail sd on sd.inoutid = s.inoutid and sd.referbillid = x.expressdetailid "
        "where s.billstate = 1 and d.engineeringid = e.engineeringid), 0) as ep_contractcost, "
        // The live work orders' materials: from the stores by the journal, bought outside at cost.
        "coalesce((select -sum(j.amount) from st_stockjournal j join aa_goodsdetail g on "
        "g.goodsdetailid = j.detailid join aa_workdetail w on w.workdetailid = g.workdetailid "
        "where j.family = 50 and j.kind = 2 and j.billid = e.engineeringid and w.billstate <> 20), 0) + "
        "coalesce((select sum(g.costprice * g.qty) from aa_goodsdetail g join aa_workdetail w "
        "on w.workdetailid = g.workdetailid where w.billtype = 2 and w.referbillid = e.engineeringid "
        "and w.billstate <> 20 and g.outbuy = 1), 0) as ep_workcost "
        "from ep_engineering e) m)");
    return text;
}

} // namespace vendrel::server::queries

namespace {

namespace gate = vendrel::gate;
namespace queries = vendrel::server::queries;
namespace servicerules = vendrel::server::servicerules;
using vendrel::db::Connection;

constexpr int kFamily = 11;
constexpr int kEnded = 4;

const QString kSums =
    QStringLiteral("count(*) as by_contract_qty, sum(a.ep_contractamount) as by_contract_amount, "
                   "sum(a.factamount) as by_contract_goodsamount, "
                   "sum(a.factamount - a.ep_contractcost) as by_contract_profitamount, "
                   "sum(a.customerserviceamount) as by_construction_service, "
                   "sum(a.customergoodsamount) as by_construction_goodsamt, "
                   "sum(a.ep_goodscost) as by_cost_goodsamt, sum(a.othercostamount) as by_cost_otheramt, "
                   "sum(a.providerinfoamount) as by_cost_infoamt, sum(a.customertotalamount) as by_total, "
                   "sum(a.ep_profit) as by_profit");

using Shape = queries::SummaryShape;
using Report = queries::SummaryReport;

const Report kReports[] = {
    {0, Shape::Day, "a.billdate"},
    {1, Shape::Day, "a.auditdate"},
    {2, Shape::Month, "a.billdate"},
    {3, Shape::Month, "a.auditdate"},
    {4, Shape::Group, nullptr, "customerid", "aa_company", "companyid"},
    {5, Shape::Group, nullptr, "departmentid", "aa_department", "departmentid"},
};

// The fixed condition of a report: the ended orders within its period.
QString whereOf(Connection &db, const Report &r, const servicerules::ReportRequest &q)
{
    return QStringLiteral("a.billstate = %1").arg(kEnded) +
           queries::summaryPeriod(db.dialect(), r, q, {QStringLiteral("a.billdate"), QStringLiteral("a.auditdate")});
}

queries::TradeReport reportOf(Connection &db, const Report &r, const servicerules::ReportRequest &q)
{
    queries::TradeReport t;
    t.bills.number = r.number;
    t.bills.where = whereOf(db, r, q);
    t.bills.scopes = queries::orderScopes();
    t.relations = {{QStringLiteral("a"), QStringLiteral("ep_engineering"), {}}};
    t.from = queries::engineeringOrders() + QStringLiteral(" a");
    queries::summaryRows(t, db.dialect(), r, kSums);
    return t;
}

const bool registered = [] {
    for (const Report &r : kReports)
        servicerules::setReport(kFamily, r.number,
                                [r](Connection &db, const gate::Gate &g, const servicerules::ReportRequest &q) {
                                    return queries::runTradeReport(db, g, q, reportOf(db, r, q));
                                });
    return true;
}();

} // namespace
