// SPDX-License-Identifier: GPL-3.0-or-later
// The repair and installation reports (RE_AllReport families 5 and 6): the money of
// the ended repair orders (rp_repair) or finished installation orders (is_install),
// alias a, summed per day (0 by bill date; by audit date 14 for repairs, 10 for
// installations), per month (1 by bill date; 15 or 11 by audit date) and per customer,
// maker, shop or department (2 to 5); and queries 170 and 171, the work orders of the
// repair and of the installation orders one row each (维修明细表2, 安装明细表2: a the
// order, b its customer, c the work order; by_technician all its technicians).
//
// Business rules:
// - Only ended orders count: repair orders in state 4, installation orders in state 3.
//   The report number fixes the date column and the grouping; the client's condition
//   (a's columns only) passes the gate.
// - The operator's data scope is the order lists' (queries 89 and 75): his own orders
//   as salesman under 2700202, else the orders of his departments; none for
//   administrators. Queries 170 and 171 keep the same scope.
// - The day reports take the range [2] .. [3] as "yyyy-mm-dd", both days included; the
//   month reports take the month texts (20135 for May 2013) of the first month and of
//   the month after the last, the bound excluded. A date or month text that is no
//   date, or a range that runs backwards, is refused before anything is read.
// - 保外 are the amounts charged to the customer, 保内 those charged to the maker,
//   成本 the costs (goods, other, the information fee, and a repair's factory fee);
//   营业额 is the customer's and the maker's totals together, 毛利 the gross profit.
// - Under 2702002 (the repair costs hidden) a non-administrator receives a repair
//   report's goods and other costs and 毛利 as null, under 2701902 an installation
//   report's 毛利; his conditions may not name them.
// - Summary rows carry by_id, the group's id (0 for orders without one); rows are
//   ordered by day, month or name, the orders without a group first.
#include "report_ranges.h"
#include "trade_reports.h"

#include "server/core/gatecache.h"

#include <QDate>

namespace {

namespace gate = vendrel::gate;
namespace queries = vendrel::server::queries;
namespace servicerules = vendrel::server::servicerules;
using vendrel::RowPacket;
using vendrel::db::Connection;

// What the repair and the installation reports differ in.
struct OrderKind {
    int family;
    const char *table;
    int endedState;
    int auditDay, auditMonth; // the report numbers by audit date
    bool factoryFee;          // repairs: the cost of the factory road (backamount)
    const char *restriction;  // hides the costs
    QStringList hidden;
};

const OrderKind kRepairs = {
    5,
    "rp_repair",
    4,
    14,
    15,
    true,
    "2702002",
    {"by_cost_goodsamt", "by_cost_otheramt", "by_profit", "goodscostamount", "othercostamount", "profitamount"}};
const OrderKind kInstallations = {6, "is_install", 3, 10, 11, false, "2701902", {"by_profit", "profitamount"}};

using Shape = queries::SummaryShape;
using Report = queries::SummaryReport;

// The reports of a kind: by bill date, by audit date (the number the kind gives it), by group.
QList<Report> reportsOf(const OrderKind &k)
{
    return {
        {0, Shape::Day, "a.billdate"},
        {k.auditDay, Shape::Day, "a.empdate"},
        {1, Shape::Month, "a.billdate"},
        {k.auditMonth, Shape::Month, "a.empdate"},
        {2, Shape::Group, nullptr, "customerid", "aa_company", "companyid"},
        {3, Shape::Group, nullptr, "providerid", "aa_company", "companyid"},
        {4, Shape::Group, nullptr, "shopid", "aa_company", "companyid"},
        {5, Shape::Group, nullptr, "departmentid", "aa_department", "departmentid"},
    };
}

QString sumsOf(const OrderKind &k)
{
    return QStringLiteral(
               "sum(a.customerserviceamount) as by_customer_serviceamt, sum(a.customergoodsamount) as "
               "by_customer_goodsamt, "
               "sum(a.customerotheramount) as by_customer_otheramt, sum(a.customerdiscamount) as by_customer_discamt, "
               "sum(a.customertotalamount) as by_customer_total, sum(a.providerserviceamount) as "
               "by_provider_serviceamt, "
               "sum(a.providergoodsamount) as by_provider_goodsamt, sum(a.providerotheramount) as "
               "by_provider_otheramt, "
               "sum(a.providerroadsubsidyamount) as by_provider_roadamt, sum(a.providercarfareamount) as "
               "by_provider_trafficamt, "
               "sum(a.providertotalamount) as by_provider_total, sum(a.goodscostamount) as by_cost_goodsamt, "
               "sum(a.othercostamount) as by_cost_otheramt, ") +
           (k.factoryFee ? QStringLiteral("sum(a.backamount) as by_cost_backamt, ") : QString()) +
           QStringLiteral("sum(a.providerinfoamount) as by_cost_infoamt, "
                          "sum(a.customertotalamount + a.providertotalamount) as by_total, "
                          "sum(a.profitamount) as by_profit");
}

// The fixed condition of a report: the ended orders within its period.
QString whereOf(Connection &db, const OrderKind &k, const Report &r, const servicerules::ReportRequest &q)
{
    return QStringLiteral("a.billstate = %1").arg(k.endedState) +
           queries::summaryPeriod(db.dialect(), r, q, {QStringLiteral("a.billdate"), QStringLiteral("a.empdate")});
}

queries::TradeReport reportOf(Connection &db, const OrderKind &k, const Report &r, const servicerules::ReportRequest &q)
{
    const QString table = QString::fromLatin1(k.table);
    const QString kSums = sumsOf(k);
    queries::TradeReport t;
    t.bills.number = r.number;
    t.bills.where = whereOf(db, k, r, q);
    t.bills.scopes = queries::orderScopes();
    t.bills.masked = {{QString::fromLatin1(k.restriction), k.hidden}};
    t.relations = {{QStringLiteral("a"), table, {}}};
    t.from = table + QStringLiteral(" a");
    queries::summaryRows(t, db.dialect(), r, kSums);
    return t;
}

const bool registered = [] {
    for (const OrderKind *k : {&kRepairs, &kInstallations})
        for (const Report &r : reportsOf(*k))
            servicerules::setReport(k->family, r.number,
                                    [k, r](Connection &db, const gate::Gate &g, const servicerules::ReportRequest &q) {
                                        return queries::runTradeReport(db, g, q, reportOf(db, *k, r, q));
                                    });
    return true;
}();

// The technicians of each work order of the rows, their names in the order they were
// put on it, joined by "，".
void completeTechnicians(Connection &db, RowPacket &rows)
{
    const int idF = rows.fieldIndex(QStringLiteral("workdetailid"));
    const int namesF = rows.fieldIndex(QStringLiteral("by_technician"));
    if (idF < 0 || namesF < 0 || rows.rows.isEmpty())
        return;
    QStringList ids;
    for (const auto &r : rows.rows)
        ids << QString::number(r.value(idF).toLongLong());
    ids.removeDuplicates();
    QHash<qint64, QStringList> names;
    // The ids are the server's own integers, written as numbers, a few hundred a statement.
    constexpr qsizetype kChunk = 500;
    for (qsizetype from = 0; from < ids.size(); from += kChunk) {
        const RowPacket found =
            db.query(QStringLiteral("select t.workdetailid, s.name from aa_worktechnician t join aa_staff s on "
                                    "s.staffid = t.technicianid where t.workdetailid in (%1) "
                                    "order by t.workdetailid, t.worktechnicianid")
                         .arg(ids.mid(from, kChunk).join(QLatin1Char(','))));
        for (const auto &r : found.rows)
            names[r.value(0).toLongLong()] << r.value(1).toString();
    }
    for (auto &r : rows.rows) {
        const auto it = names.constFind(r.value(idF).toLongLong());
        if (it != names.constEnd())
            r[namesF] = it->join(QStringLiteral("，"));
    }
}

// 维修明细表2 and 安装明细表2: one row per work order of an order, with the order's figures
// and all its technicians.
queries::Entry workOrderRows(int number, bool repair)
{
    const QString key = repair ? QStringLiteral("repairid") : QStringLiteral("installid");
    const QString mode = repair ? QStringLiteral("repairmode") : QStringLiteral("installmode");
    const QString table = repair ? QStringLiteral("rp_repair") : QStringLiteral("is_install");
    queries::Entry e;
    e.number = number;
    e.select =
        QStringLiteral(
            "a.%1, a.cancelid, a.billtype, a.billstate, a.billdate, a.ordertime, a.linkman, a.phone, a.adr, a.face, "
            "a.remark, a.customergoodsamount, a.customerserviceamount, a.customerotheramount, "
            "a.customertotalamount, a.customerpayamount, a.customerdiscamount, a.providergoodsamount, "
            "a.providerserviceamount, a.providerotheramount, a.providertotalamount, a.goodscostamount, "
            "a.profitamount, c.workdetailid, c.billcode as by_billcode, c.remark as by_remark, c.repairmeasure, "
            "b.name as by_customer, e.name as by_%2, i.name as by_brand, j.name as by_repairtype, "
            "k.name as by_repairmodal, m.name as by_op, ct.name as by_chargetype, "
            "cast(null as varchar(500)) as by_technician, ")
            .arg(key, mode) +
        (repair ? QStringLiteral("a.trouble, a.repeatrepair, case a.billtype when 0 then '保外' when 1 then '保内' "
                                 "when 2 then '售前' when 3 then '免费' else '' end as by_billtype")
                : QStringLiteral("a.installcontent, case a.billtype when 0 then '保外' when 1 then '保内' "
                                 "when 2 then '免费' else '' end as by_billtype"));
    e.from = QStringLiteral("%1 a join aa_workdetail c on c.referbillid = a.%2 and c.billtype = %3 "
                            "left join aa_company b on b.companyid = a.customerid "
                            "left join aa_%4 e on e.%4id = a.%4id "
                            "left join aa_brand i on i.brandid = a.brandid "
                            "left join aa_repairtype j on j.repairtypeid = a.repairtypeid "
                            "left join aa_repairmodal k on k.repairmodalid = a.repairmodalid "
                            "left join aa_staff m on m.staffid = a.opid "
                            "left join aa_chargetype ct on ct.chargetypeid = a.chargetypeid")
                 .arg(table, key)
                 .arg(repair ? 1 : 0)
                 .arg(mode);
    e.scopes = queries::orderScopes();
    e.aliases = {{QStringLiteral("a"), table},
                 {QStringLiteral("b"), QStringLiteral("aa_company")},
                 {QStringLiteral("c"), QStringLiteral("aa_workdetail")}};
    e.orderBy = QStringLiteral("a.billdate, a.%1, c.workdetailid").arg(key);
    e.paged = false;
    e.columns = {key,
                 "cancelid",
                 "by_billtype",
                 "by_" + mode,
                 "by_billcode",
                 "billdate",
                 "ordertime",
                 "by_customer",
                 "linkman",
                 "phone",
                 "adr",
                 "by_brand",
                 "by_repairtype",
                 "by_repairmodal",
                 "face",
                 "repairmeasure",
                 "by_op",
                 "by_technician",
                 "customergoodsamount",
                 "customerserviceamount",
                 "customerotheramount",
                 "customertotalamount",
                 "customerpayamount",
                 "customerdiscamount",
                 "by_chargetype",
                 "providergoodsamount",
                 "providerserviceamount",
                 "providerotheramount",
                 "providertotalamount",
                 "goodscostamount",
                 "profitamount",
                 "remark",
                 "by_remark"};
    e.columns << (repair ? QStringList{"trouble", "repeatrepair"} : QStringList{"installcontent"});
    e.masked = {repair ? queries::MaskedColumns{QStringLiteral("2702002"), {"goodscostamount", "profitamount"}}
                       : queries::MaskedColumns{QStringLiteral("2701902"), {"profitamount"}}};
    e.completeRows = completeTechnicians;
    return e;
}

const queries::Registrar workOrderLists({workOrderRows(170, true), workOrderRows(171, false)});

} // namespace
