// SPDX-License-Identifier: GPL-3.0-or-later
#include "trade_reports.h"

#include "server/core/gatecache.h"

namespace vendrel::server::queries {

RowPacket runTradeReport(db::Connection &db, const gate::Gate &g, const servicerules::ReportRequest &q,
                         const TradeReport &r)
{
    const Viewer viewer = viewerOf(db, r.bills, q.operatorId, q.administrator, q.codes);
    const QStringList masked = maskedFor(r.bills, viewer);
    if (namesMasked(masked, q.condition1))
        throw FragmentRefused(QStringLiteral("condition refused: it names a withheld column"));
    gate::Scope scope;
    for (const gate::Relation &rel : r.relations)
        scope.append(rel);
    const gate::Fragment w = gatecache::require(g.condition(q.condition1, scope), "condition");
    const QString where = forOperator(r.bills, viewer).where;
    RowPacket rows = db.query(QStringLiteral("select ") + r.select + QStringLiteral(" from ") + r.from +
                                  QStringLiteral(" where ") + where + w.andClause() + r.tail,
                              w.params);
    maskRows(masked, rows);
    return rows;
}

QList<gate::Relation> billLineRelations(const QString &header, const QString &lines)
{
    return {{QStringLiteral("a"), header, {}},
            {QStringLiteral("b"), lines, {}},
            {QStringLiteral("c"), QStringLiteral("aa_company"), {}},
            {QStringLiteral("f"), QStringLiteral("aa_goods"), {}}};
}

} // namespace vendrel::server::queries
