// SPDX-License-Identifier: GPL-3.0-or-later
// The print data of a contract (print kind 11, report 1100): data set 0 the contract as
// query 209 names it, data set 1 its rows (query 210); both within the operator's
// scope of the contract list, so that a contract he may not see prints nothing.
#include "service_common.h"

#include "server/queries/catalogue.h"

using namespace vendrel;
using namespace vendrel::server;

namespace {

RowPacket contract(db::Connection &db, const gate::Gate &g, const servicerules::PrintRequest &q)
{
    servicerules::requireDataSets(q, 2);
    const queries::Entry *headers = queries::Catalogue::instance().find(209);
    const queries::Entry *rows = queries::Catalogue::instance().find(210);
    if (!headers || !rows)
        throw servicerules::NoRule(QStringLiteral("no contract query"));
    const QString condition = QStringLiteral("a.draftcontractid = %1").arg(q.billId);
    const queries::Entry scoped =
        queries::forOperator(*headers, queries::viewerOf(db, *headers, q.operatorId, q.administrator, q.codes));
    RowPacket head = queries::run(db, g, scoped, false, 0, 1, condition, 0).rows;
    if (q.dataSet == 0)
        return head;
    // No contract he may see: the rows' columns without a row.
    return queries::run(db, g, *rows, false, 0, 1,
                        head.rows.isEmpty() ? QStringLiteral("a.draftcontractid = 0") : condition, 0)
        .rows;
}

// 打印 of 合同查询.
const servicerules::PrintDataRegistrar contractPrint(11, 1100, {QStringLiteral("2402906")}, contract);

} // namespace
