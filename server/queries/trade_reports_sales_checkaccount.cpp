// SPDX-License-Identifier: GPL-3.0-or-later
// The subsidy reconciliation reports (RE_AllReport family 1): the lines of audited
// reconciliation bills summed per partner (21) and listed line by line (22). A client's
// condition may name a the bill (ss_checkaccount), b its line (ss_checkaccountdetail)
// and c the partner (aa_company).
//
// Business rules:
// - Only audited bills (billstate 1) count; a line's amount is what it reconciles of its
//   sale bill (by_totalamt) and falls to the programme of its bill's type: 家电下乡 (0)
//   by_subsidyamt, 以旧换新 (1) by_changeamt, 节能补贴 (2) by_energyamount in 21 and
//   by_energyamt in 22.
// - The operator's data scope is the reconciliation bill list's (query 67): under
//   2700202 the bills he is the salesman of, else those of his departments; never for
//   administrators.
// - 21 carries by_id, the partner (0 for the bills whose partner is empty or 0, one
//   row), ordered by the partner's
//   name; 22 carries by_id, the bill, and by_referbillcode, the sale bill of the line,
//   ordered by date, bill and line.
#include "trade_reports.h"

namespace {

namespace gate = vendrel::gate;
namespace queries = vendrel::server::queries;
namespace servicerules = vendrel::server::servicerules;
using vendrel::RowPacket;
using vendrel::db::Connection;

constexpr int kSalesFamily = 1;

enum class Shape { ByPartner, Lines };

struct Report {
    int number;
    Shape shape;
};
constexpr Report kReports[] = {{21, Shape::ByPartner}, {22, Shape::Lines}};

// The amount of a line for one programme.
QString programme(int billType)
{
    return QStringLiteral("case when a.billtype = %1 then b.amount else 0 end").arg(billType);
}

RowPacket checkaccountReport(Connection &db, const gate::Gate &g, const servicerules::ReportRequest &q, const Report &r)
{
    queries::TradeReport t;
    t.bills.number = r.number;
    t.bills.where = QStringLiteral("a.billstate = 1");
    t.bills.scopes = queries::orderScopes();
    t.relations = {{QStringLiteral("a"), QStringLiteral("ss_checkaccount"), {}},
                   {QStringLiteral("b"), QStringLiteral("ss_checkaccountdetail"), {}},
                   {QStringLiteral("c"), QStringLiteral("aa_company"), {}}};
    t.from = QStringLiteral("ss_checkaccount a join ss_checkaccountdetail b on b.checkaccountid = a.checkaccountid "
                            "left join aa_company c on c.companyid = a.companyid");
    if (r.shape == Shape::ByPartner) {
        t.select = QStringLiteral("coalesce(a.companyid, 0) as by_id, c.name as by_name, sum(b.amount) as by_totalamt, "
                                  "sum(%1) as by_subsidyamt, sum(%2) as by_changeamt, sum(%3) as by_energyamount")
                       .arg(programme(0), programme(1), programme(2));
        t.tail = QStringLiteral(" group by coalesce(a.companyid, 0), c.name order by c.name, coalesce(a.companyid, 0)");
    } else {
        t.from += QStringLiteral(" left join aa_department dp on dp.departmentid = a.departmentid "
                                 "left join aa_staff sm on sm.staffid = a.salesmanid "
                                 "left join aa_staff op on op.staffid = a.opid left join aa_staff em on em.staffid = "
                                 "a.empid left join ss_sale sl on sl.saleid = b.saleid");
        t.select = QStringLiteral("a.checkaccountid as by_id, case a.billtype when 0 then '家电下乡' when 1 then "
                                  "'以旧换新' when 2 then '节能补贴' else '' end as by_billtype, a.billdate as "
                                  "by_billdate, a.billcode as by_billcode, c.name as by_company, dp.name as "
                                  "by_department, sm.name as by_salesman, op.name as by_op, em.name as by_emp, "
                                  "a.empdate as by_empdate, a.invoiceno as by_invoiceno, b.amount as by_totalamt, "
                                  "%1 as by_subsidyamt, %2 as by_changeamt, %3 as by_energyamt, sl.billcode as "
                                  "by_referbillcode")
                       .arg(programme(0), programme(1), programme(2));
        t.tail = QStringLiteral(" order by a.billdate, a.checkaccountid, b.checkaccountdetailid");
    }
    return queries::runTradeReport(db, g, q, t);
}

const bool registered = queries::registerReports(kSalesFamily, kReports, checkaccountReport);

} // namespace
