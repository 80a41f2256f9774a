// SPDX-License-Identifier: GPL-3.0-or-later
// The print data of a contract (print kind 11, report 1100): data set 0 the contract as
// query 209 names it, data set 1 its rows (query 210); both within the operator's
// scope of the contract list, so that a contract he may not see prints nothing.
#include "service_common.h"

using namespace vendrel;
using namespace vendrel::server;

namespace {

RowPacket contract(db::Connection &db, const gate::Gate &g, const servicerules::PrintRequest &q)
{
    servicerules::requireDataSets(q, 2);
    RowPacket head = servicerules::listedRows(db, g, q, 209, QStringLiteral("a.draftcontractid = %1").arg(q.billId));
    if (q.dataSet == 0)
        return head;
    // No contract he may see: the rows' columns without a row.
    return servicerules::billLines(db, g, q, 210, QStringLiteral("draftcontractid"), !head.rows.isEmpty());
}

// 打印 of 合同查询.
const servicerules::PrintDataRegistrar contractPrint(11, 1100, {QStringLiteral("2402906")}, contract);

} // namespace
