// SPDX-License-Identifier: GPL-3.0-or-later
// The visit summary (RE_AllReport family 8, 回访汇总表): the return visits (aa_visit,
// alias d) counted per visit title (0, 按内容), per visit content (1, 按结果) or per
// visit form (2, 按形式), with the number of delivery, installation and repair orders
// visited in each group.
//
// Business rules:
// - by_count1 is the number of visits of the group; by_count2, by_count3 and by_count4
//   the number of distinct orders those visits were of: delivery (billtype 0),
//   installation (1) and repair (2) orders.
// - A visit counts under a title or a content when one of its result rows
//   (aa_visitdetail) names a content of the catalogue (of that title); a visit without
//   results counts under none. By form, visits without a form make one row with by_id 0.
// - The client's condition (the date and department fragments) names the visit as d
//   only and passes the gate. The visits counted are those the visit list (query 65)
//   shows the operator, the summary's drill-down: a visit as far as the lists of its
//   kind's orders show the order it visited (the visit joined again as a, which the
//   condition cannot name).
// - Rows carry by_id (the title, content or form id) and by_name, and are ordered by
//   name (the nameless first), then id.
#include "trade_reports.h"

#include <QList>

namespace {

namespace queries = vendrel::server::queries;
namespace servicerules = vendrel::server::servicerules;
using vendrel::RowPacket;
using vendrel::db::Connection;

constexpr int kVisits = 8;

const char *const kCounts = "count(distinct d.visitid) as by_count1, "
                            "count(distinct case when d.billtype = 0 then d.referbillid end) as by_count2, "
                            "count(distinct case when d.billtype = 1 then d.referbillid end) as by_count3, "
                            "count(distinct case when d.billtype = 2 then d.referbillid end) as by_count4";

struct Grouping {
    int number;
    const char *id;   // the group's id
    const char *name; // its name
    const char *from; // the visits joined to the group
};

const QList<Grouping> kGroupings = {
    {0, "t.visittitleid", "t.name",
     "aa_visit d join aa_visitdetail x on x.visitid = d.visitid "
     "join aa_visitcontent y on y.visitcontentid = x.visitcontentid "
     "join aa_visittitle t on t.visittitleid = y.visittitleid"},
    {1, "y.visitcontentid", "y.name",
     "aa_visit d join aa_visitdetail x on x.visitid = d.visitid "
     "join aa_visitcontent y on y.visitcontentid = x.visitcontentid"},
    {2, "coalesce(d.visittypeid, 0)", "v.name", "aa_visit d left join aa_visittype v on v.visittypeid = d.visittypeid"},
};

queries::TradeReport reportOf(const Grouping &g)
{
    const QString id = QString::fromLatin1(g.id), name = QString::fromLatin1(g.name);
    queries::TradeReport t;
    t.bills.number = g.number;
    t.bills.where = QStringLiteral("d.visitid is not null");
    t.bills.owners = queries::ofTheirVisitedOrder();
    t.relations = {{QStringLiteral("d"), QStringLiteral("aa_visit"), {}}};
    t.from = QString::fromLatin1(g.from) + QStringLiteral(" join aa_visit a on a.visitid = d.visitid");
    t.select = QStringLiteral("%1 as by_id, %2 as by_name, ").arg(id, name) + QString::fromLatin1(kCounts);
    // Nameless groups first on both backends (PostgreSQL puts nulls last).
    t.tail = QStringLiteral(" group by %1, %2 order by coalesce(%2, ''), %1").arg(id, name);
    return t;
}

const bool registered =
    queries::registerReports(kVisits, kGroupings,
                             [](Connection &db, const vendrel::gate::Gate &gate, const servicerules::ReportRequest &q,
                                const Grouping &g) { return queries::runTradeReport(db, gate, q, reportOf(g)); });

} // namespace
