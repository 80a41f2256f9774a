// SPDX-License-Identifier: GPL-3.0-or-later
// 维修技术员效率统计 (RE_AllReport family 5, report 16): one row per technician of the
// finished repair work orders, with his efficiency value. The client's condition may
// name the work order a (aa_workdetail: its finish time enddate), the technician line b
// (aa_worktechnician: technicianid) and the technician c (aa_staff: his departmentid);
// the finish-date range travels inside it.
//
// Business rules:
// - A work order counts for every technician on it once it is finished (state 1) and
//   is a repair work order (billtype 1), once for each technician however often he is
//   on it; open and cancelled work orders count for none.
// - The efficiency value is the number of his finished work orders less the account
//   set's efficiency coefficient (效率系数, pausecoefficient) for each time one of them
//   was paused, and never below 0: with the coefficient 0 it is the count.
// - The data scope is that of the work-order list (query 91) behind the rows: under
//   2700302 a technician sees his own work only; an operator under 2700202 or bound to
//   departments counts the work of the repair orders his order list shows him.
// - Rows carry staffid and are ordered by name.
#include "trade_reports.h"

#include "common/decimal.h"
#include "server/core/accountsettings.h"

namespace {

namespace gate = vendrel::gate;
namespace queries = vendrel::server::queries;
namespace servicerules = vendrel::server::servicerules;
using vendrel::db::Connection;

constexpr int kRepairFamily = 5;
constexpr int kEfficiency = 16;

// The coefficient as a literal: a number the server reads from its settings row.
QString coefficient(Connection &db)
{
    const vendrel::Decimal c =
        vendrel::Decimal::fromVariant(vendrel::server::accountSetting(db, QStringLiteral("pausecoefficient")));
    return c.isNegative() ? QStringLiteral("0") : c.toString();
}

queries::TradeReport efficiencyReport(Connection &db)
{
    queries::TradeReport t;
    t.bills.number = kEfficiency;
    t.bills.where = QStringLiteral("a.billtype = 1 and a.billstate = 1");
    // The scope of query 91, the work orders 明细 lists (e the repair order): his own
    // rows under 2700302, else the work of the orders his order list shows him (his own
    // as salesman under 2700202, or of his departments, and with the audit right those
    // in audit).
    t.bills.scopes = {
        {queries::ScopeKind::OwnTechnician, QStringLiteral("b.technicianid = {op}"), {}, false},
        {queries::ScopeKind::OwnBusiness, QStringLiteral("e.salesmanid = {op}")},
        {queries::ScopeKind::Departments, QStringLiteral("exists (select 1 from aa_staffdepartment sd where "
                                                         "sd.departmentid = e.departmentid and sd.staffid = {op})")}};
    t.bills.scopeLifts = {{QStringLiteral("1800103"), QStringLiteral("e.billstate = 3")}};
    t.relations = {{QStringLiteral("a"), QStringLiteral("aa_workdetail"), {}},
                   {QStringLiteral("b"), QStringLiteral("aa_worktechnician"), {}},
                   {QStringLiteral("c"), QStringLiteral("aa_staff"), {}}};
    // A technician put on one work order twice counts it once: his first line of it.
    t.from = QStringLiteral("aa_workdetail a join aa_worktechnician b on b.workdetailid = a.workdetailid and not "
                            "exists (select 1 from aa_worktechnician t where t.workdetailid = b.workdetailid and "
                            "t.technicianid = b.technicianid and t.worktechnicianid < b.worktechnicianid) "
                            "join aa_staff c on c.staffid = b.technicianid "
                            "left join rp_repair e on e.repairid = a.referbillid");
    const QString value = QStringLiteral("count(*) - %1 * sum(coalesce(a.pauseqty, 0))").arg(coefficient(db));
    t.select = QStringLiteral("c.staffid as staffid, c.name as by_name, "
                              "case when %1 < 0 then 0 else %1 end as by_efficiency")
                   .arg(value);
    t.tail = QStringLiteral(" group by c.staffid, c.name order by c.name, c.staffid");
    return t;
}

const bool registered = [] {
    servicerules::setReport(kRepairFamily, kEfficiency,
                            [](Connection &db, const gate::Gate &g, const servicerules::ReportRequest &q) {
                                return queries::runTradeReport(db, g, q, efficiencyReport(db));
                            });
    return true;
}();

} // namespace
