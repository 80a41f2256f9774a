// SPDX-License-Identifier: GPL-3.0-or-later
// Numbered queries of the return visits: the visit titles (55) and contents (56) of
// the results catalogue, and (65): visits, as the settlement desks' visit tab and the
// order viewers list those of one service order (" a.billtype=1 and a.referbillid=" +
// the order) and the visit reports those of a period, each visit within the scope of the
// order it visited. A visit's by_visitcontent names its results, "title：content" in the
// order they were recorded, joined by "，".
#include "catalogue.h"

#include <QHash>

namespace vendrel::server::queries {

QList<Owner> ofTheirVisitedOrder()
{
    return {{QStringLiteral("a.billtype = 0"), QStringLiteral("ex_express"), QStringLiteral("expressid"),
             QStringLiteral("referbillid")},
            {QStringLiteral("a.billtype = 1"), QStringLiteral("is_install"), QStringLiteral("installid"),
             QStringLiteral("referbillid")},
            {QStringLiteral("a.billtype = 2"), QStringLiteral("rp_repair"), QStringLiteral("repairid"),
             QStringLiteral("referbillid")}};
}

} // namespace vendrel::server::queries

namespace {

using vendrel::RowPacket;
using vendrel::db::Connection;
using vendrel::server::queries::Registrar;

// The results of the visits of the rows.
void completeVisits(Connection &db, RowPacket &rows)
{
    const int idF = rows.fieldIndex(QStringLiteral("visitid"));
    const int contentF = rows.fieldIndex(QStringLiteral("by_visitcontent"));
    if (idF < 0 || contentF < 0 || rows.rows.isEmpty())
        return;
    QStringList ids;
    for (const auto &r : rows.rows)
        ids << QString::number(r.value(idF).toLongLong());
    ids.removeDuplicates();
    QHash<qint64, QStringList> results;
    // The ids are the server's own integers, written as numbers, a few hundred a statement.
    constexpr qsizetype kChunk = 500;
    for (qsizetype from = 0; from < ids.size(); from += kChunk) {
        const RowPacket found = db.query(QStringLiteral("select x.visitid, t.name, y.name from aa_visitdetail x "
                                                        "join aa_visitcontent y on y.visitcontentid = x.visitcontentid "
                                                        "left join aa_visittitle t on t.visittitleid = y.visittitleid "
                                                        "where x.visitid in (%1) order by x.visitid, x.visitdetailid")
                                             .arg(ids.mid(from, kChunk).join(QLatin1Char(','))));
        for (const auto &r : found.rows) {
            const QString title = r.value(1).toString();
            results[r.value(0).toLongLong()]
                << (title.isEmpty() ? r.value(2).toString() : title + QStringLiteral("：") + r.value(2).toString());
        }
    }
    for (auto &r : rows.rows) {
        const auto it = results.constFind(r.value(idF).toLongLong());
        if (it != results.constEnd())
            r[contentF] = it->join(QStringLiteral("，"));
    }
}

const Registrar reg({
    {.number = 55,
     .select = "a.visittitleid, a.name, a.namecode, a.useflag",
     .from = "aa_visittitle a",
     .aliases = {{"a", "aa_visittitle"}},
     .orderBy = "a.visittitleid",
     .paged = false,
     .columns = {"visittitleid", "name", "useflag"}},
    {.number = 56,
     .select = "a.visitcontentid, a.name, a.amount, a.remark, a.visittitleid, a.namecode, b.name as by_visittitle",
     .from = "aa_visitcontent a left join aa_visittitle b on b.visittitleid = a.visittitleid",
     .aliases = {{"a", "aa_visitcontent"}, {"b", "aa_visittitle"}},
     .orderBy = "a.visitcontentid",
     .paged = false,
     .columns = {"visitcontentid", "name", "amount", "remark", "visittitleid", "namecode", "by_visittitle"}},
    {.number = 65,
     .select = "a.*, b.name as by_department, c.name as by_visitman, d.name as by_visittype, "
               "case a.billtype when 0 then '配送' when 1 then '安装' when 2 then '维修' else '' end as by_billtype, "
               "cast(null as varchar(500)) as by_visitcontent",
     .from = "aa_visit a left join aa_department b on b.departmentid = a.departmentid "
             "left join aa_staff c on c.staffid = a.visitmanid "
             "left join aa_visittype d on d.visittypeid = a.visittypeid",
     .aliases = {{"a", "aa_visit"}, {"b", "aa_department"}, {"c", "aa_staff"}, {"d", "aa_visittype"}},
     .orderBy = "a.visitid",
     .paged = false,
     .columns = {"visitid", "billtype", "billcode", "billstate", "billdate", "visitmanid", "linkman", "advice",
                 "remark", "departmentid", "visittypeid", "referbillid", "by_billtype", "by_visitcontent",
                 "by_visittype", "by_visitman", "by_department"},
     // A visit is read as far as the lists of its kind's orders show the order it visited:
     // an operator kept to his own or his departments' orders reads no visit of another's.
     // The visit summary (visit_reports.cpp) counts the visits by the same owners.
     .owners = vendrel::server::queries::ofTheirVisitedOrder(),
     // A visit's results show with it (by_visitcontent).
     .lines = {{"aa_visitdetail", "visitid", "visitid"}},
     .completeRows = completeVisits},
});

} // namespace
