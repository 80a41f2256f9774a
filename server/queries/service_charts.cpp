// SPDX-License-Identifier: GPL-3.0-or-later
// The distribution charts (RE_AllReport): the finished or cancelled orders of a kind
// counted by one attribute, one row per group with by_id (the group's id, 0 for the
// orders without one, whose column is empty or 0; the bill type itself for the
// categories), by_name and by_count.
//   repairs (rp_repair, family 5): finished (state 4) by brand 7, machine type 8,
//     trouble text 9 and 10, repair mode 11, category 12; cancelled (20) by reason 13
//   installations (is_install, family 6): finished (3) by installation mode 7,
//     category 8; cancelled (20) by reason 9
//   deliveries (ex_express, family 7): cancelled (20) by reason 7
//
// Business rules:
// - The state is the report's; the client's condition (the bill date's range, the
//   department, the brand or machine type, a's columns only) passes the gate.
// - The operator's data scope is the kind's order list's: his own orders as salesman
//   under 2700202, else the orders of his departments; none for administrators.
// - The trouble charts (9 within one brand, 10 within one machine type: the condition
//   brings which) count the trouble texts as written; an order without one counts as
//   "其它". A group without a name is named "无".
// - Rows come by count, the largest first, then by name.
#include "trade_reports.h"

namespace {

namespace gate = vendrel::gate;
namespace queries = vendrel::server::queries;
namespace servicerules = vendrel::server::servicerules;
using vendrel::db::Connection;

enum class Group { Lookup, BillType, Trouble };

struct Chart {
    int family, number;
    const char *table;
    int state;
    Group group;
    const char *column = nullptr;     // on a: the group's id (Lookup)
    const char *lookup = nullptr;     // the table of its name, keyed by the same column
    const char *categories = nullptr; // BillType: the names of the bill types
};

const char *const kRepairCategories = "when 0 then '保外' when 1 then '保内' when 2 then '售前' when 3 then '免费'";
const char *const kInstallCategories = "when 0 then '保外' when 1 then '保内' when 2 then '免费'";

const Chart kCharts[] = {
    {5, 7, "rp_repair", 4, Group::Lookup, "brandid", "aa_brand"},
    {5, 8, "rp_repair", 4, Group::Lookup, "repairtypeid", "aa_repairtype"},
    {5, 9, "rp_repair", 4, Group::Trouble},
    {5, 10, "rp_repair", 4, Group::Trouble},
    {5, 11, "rp_repair", 4, Group::Lookup, "repairmodeid", "aa_repairmode"},
    {5, 12, "rp_repair", 4, Group::BillType, nullptr, nullptr, kRepairCategories},
    {5, 13, "rp_repair", 20, Group::Lookup, "cancelid", "aa_cancel"},
    {6, 7, "is_install", 3, Group::Lookup, "installmodeid", "aa_installmode"},
    {6, 8, "is_install", 3, Group::BillType, nullptr, nullptr, kInstallCategories},
    {6, 9, "is_install", 20, Group::Lookup, "cancelid", "aa_cancel"},
    {7, 7, "ex_express", 20, Group::Lookup, "cancelid", "aa_cancel"},
};

queries::TradeReport reportOf(const Chart &c)
{
    const QString table = QString::fromLatin1(c.table);
    queries::TradeReport t;
    t.bills.number = c.number;
    t.bills.where = QStringLiteral("a.billstate = %1").arg(c.state);
    t.bills.scopes = queries::orderScopes();
    t.relations = {{QStringLiteral("a"), table, {}}};
    t.from = table + QStringLiteral(" a");
    QString id, name;
    switch (c.group) {
    case Group::Lookup: {
        const QString column = QString::fromLatin1(c.column);
        t.from += QStringLiteral(" left join %1 g on g.%2 = a.%2").arg(QString::fromLatin1(c.lookup), column);
        id = QStringLiteral("coalesce(a.%1, 0)").arg(column);
        name = QStringLiteral("coalesce(g.name, '无')");
        t.tail = QStringLiteral(" group by coalesce(a.%1, 0), g.name").arg(column);
        break;
    }
    case Group::BillType:
        id = QStringLiteral("a.billtype");
        name = QStringLiteral("case a.billtype %1 else '无' end").arg(QString::fromUtf8(c.categories));
        t.tail = QStringLiteral(" group by a.billtype");
        break;
    case Group::Trouble:
        id = QStringLiteral("0");
        name = QStringLiteral("case when a.trouble is null or a.trouble = '' then '其它' else a.trouble end");
        t.tail = QStringLiteral(" group by ") + name;
        break;
    }
    t.select = QStringLiteral("%1 as by_id, %2 as by_name, count(*) as by_count").arg(id, name);
    t.tail += QStringLiteral(" order by count(*) desc, %1").arg(name);
    return t;
}

const bool registered = [] {
    for (const Chart &c : kCharts)
        servicerules::setReport(c.family, c.number,
                                [c](Connection &db, const gate::Gate &g, const servicerules::ReportRequest &q) {
                                    return queries::runTradeReport(db, g, q, reportOf(c));
                                });
    return true;
}();

} // namespace
