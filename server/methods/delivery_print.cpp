// SPDX-License-Identifier: GPL-3.0-or-later
// The print data of the delivery notes, print kind 6: report 700 (送货) and 701 (拉货)
// print one delivery order by its expressid: data set 0 its header as the order list
// (query 61) shows it, data set 1 its goods rows (query 63), both within the operator's
// scope of the order list.
#include "service_common.h"

#include "server/queries/catalogue.h"

using namespace vendrel;
using namespace vendrel::server;

namespace {

RowPacket deliveryNote(db::Connection &db, const gate::Gate &g, const servicerules::PrintRequest &q)
{
    if (q.dataSet != 0 && q.dataSet != 1)
        throw servicerules::NoRule(QStringLiteral("a delivery note has two data sets, not %1").arg(q.dataSet + 1));
    const queries::Entry *list = queries::Catalogue::instance().find(q.dataSet == 0 ? 61 : 63);
    if (!list)
        throw servicerules::NoRule(QStringLiteral("no delivery order query"));
    const queries::Entry e = queries::forOperator(*list, queries::viewerOf(db, *list, q.operatorId, q.administrator, q.codes));
    return queries::run(db, g, e, false, 0, 1, QStringLiteral("a.expressid = %1").arg(q.billId), 0).rows;
}

// 打印单据 of the registration (0500105) and 打印 of the dispatch (0600106), audit
// (0700112) and query (0800105) desks.
const QStringList kDeliveryPrint = {QStringLiteral("0500105"), QStringLiteral("0600106"), QStringLiteral("0700112"),
                                    QStringLiteral("0800105")};
const servicerules::PrintDataRegistrar deliverNote(6, 700, kDeliveryPrint, deliveryNote);
const servicerules::PrintDataRegistrar pickupNote(6, 701, kDeliveryPrint, deliveryNote);

} // namespace
