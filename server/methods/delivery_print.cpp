// SPDX-License-Identifier: GPL-3.0-or-later
// The print data of delivery orders (print kind 6): report 700 a delivery note (送货),
// 701 a pick-up note (拉货). Data set 0 the order as query 61 names it, data set 1 its
// goods rows (query 63); both within the operator's scope of the orders, so that an
// order he may not see prints nothing.
#include "service_common.h"

#include "server/queries/catalogue.h"

using namespace vendrel;
using namespace vendrel::server;

namespace {

constexpr int kOrderQuery = 61;
constexpr int kRowsQuery = 63;

RowPacket deliveryNote(db::Connection &db, const gate::Gate &g, const servicerules::PrintRequest &q)
{
    if (q.dataSet != 0 && q.dataSet != 1)
        throw servicerules::NoRule(QStringLiteral("a delivery order has two data sets, not %1").arg(q.dataSet + 1));
    const queries::Entry *orders = queries::Catalogue::instance().find(kOrderQuery);
    const queries::Entry *rows = queries::Catalogue::instance().find(kRowsQuery);
    if (!orders || !rows)
        throw servicerules::NoRule(QStringLiteral("no delivery order query"));
    const queries::Entry scoped =
        queries::forOperator(*orders, queries::viewerOf(db, *orders, q.operatorId, q.administrator, q.codes));
    const QString condition = QStringLiteral("a.expressid = %1").arg(q.billId);
    const RowPacket head = queries::run(db, g, scoped, false, 0, 1, condition, 0).rows;
    if (q.dataSet == 0 || head.rows.isEmpty())
        return head;
    return queries::run(db, g, *rows, false, 0, 1, condition, 0).rows;
}

// 打印 of the registration (0500105), the dispatch desk (0600106), the audit desk
// (0700112) and the query desk (0800105).
const QStringList kDeliveryPrint = {QStringLiteral("0500105"), QStringLiteral("0600106"), QStringLiteral("0700112"),
                                    QStringLiteral("0800105")};
const servicerules::PrintDataRegistrar deliverPrint(6, 700, kDeliveryPrint, deliveryNote);
const servicerules::PrintDataRegistrar pickupPrint(6, 701, kDeliveryPrint, deliveryNote);

} // namespace
