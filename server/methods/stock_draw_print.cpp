// SPDX-License-Identifier: GPL-3.0-or-later
// The print data of the requisition bills (report 311, print kind 2): data set 0 the
// bill's header as the requisition list shows it, data set 1 its rows, both within the
// operator's scope of the lists.
#include "service_common.h"

#include "server/queries/catalogue.h"

using namespace vendrel;
using namespace vendrel::server;

namespace {

RowPacket drawBill(db::Connection &db, const gate::Gate &g, const servicerules::PrintRequest &q)
{
    if (q.dataSet != 0 && q.dataSet != 1)
        throw servicerules::NoRule(QStringLiteral("a requisition has two data sets, not %1").arg(q.dataSet + 1));
    const queries::Entry *list = queries::Catalogue::instance().find(q.dataSet == 0 ? 134 : 135);
    if (!list)
        throw servicerules::NoRule(QStringLiteral("no requisition query"));
    const queries::Entry e =
        queries::forOperator(*list, queries::viewerOf(db, *list, q.operatorId, q.administrator, q.codes));
    return queries::run(db, g, e, false, 0, 1, QStringLiteral("a.drawid = %1").arg(q.billId), 0).rows;
}

// 打印单据 of the entry (2202106) and 打印 of the list (2202206).
const servicerules::PrintDataRegistrar drawPrint(2, 311, {QStringLiteral("2202106"), QStringLiteral("2202206")},
                                                 drawBill);

} // namespace
