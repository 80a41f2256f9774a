// SPDX-License-Identifier: GPL-3.0-or-later
// The repair vouchers (print kind 4): report 500 prints one order by its repairid (the
// bill id), report 501 every order of one registration by its bill code (the text),
// report 505 the warranty card of one order by its repairid.
// The one data set holds the rows of the repair order list (query 89) as its reader
// sees them: inside his data scope, with the costs and profit hidden under the
// restriction that hides them in the list.
#include "service_common.h"

using namespace vendrel;
using namespace vendrel::server;

namespace {

constexpr int kRepairList = 89;

RowPacket repairOrders(db::Connection &db, const gate::Gate &g, const servicerules::PrintRequest &q,
                       const QString &condition)
{
    servicerules::requireDataSets(q, 1);
    return servicerules::listedRows(db, g, q, kRepairList, condition);
}

RowPacket voucher(db::Connection &db, const gate::Gate &g, const servicerules::PrintRequest &q)
{
    return repairOrders(db, g, q, QStringLiteral("a.repairid = ") + QString::number(q.billId));
}

// The bill code reaches the condition as a literal of the gate, never as SQL text.
RowPacket batchVoucher(db::Connection &db, const gate::Gate &g, const servicerules::PrintRequest &q)
{
    QString code = q.text;
    code.replace(QLatin1Char('\''), QStringLiteral("''"));
    return repairOrders(db, g, q, QStringLiteral("a.billcode = '") + code + QLatin1Char('\''));
}

// Every repair desk prints the vouchers: 维修登记 (打印凭证) to 维修查询.
const QStringList kRepairPrint = servicerules::printCodesOfAreas({14, 15, 16, 17, 18, 19});
const servicerules::PrintDataRegistrar vouchers(4, 500, kRepairPrint, voucher);
const servicerules::PrintDataRegistrar batchVouchers(4, 501, kRepairPrint, batchVoucher);
const servicerules::PrintDataRegistrar warrantyCards(4, 505, kRepairPrint, voucher);

} // namespace
