// SPDX-License-Identifier: GPL-3.0-or-later
// The print data of the requisition bills (report 311), the waste write-offs (309), the
// transfer bills (302), the shortage applications (310), the
// scrap (307) and refurbish (306) bills, the dismantle (304) and assemble (305) bills,
// the stocktaking bills (303) and the cost price adjustments (308),
// print kind 2: data set 0 the bill's header as its list shows it, data set 1 its rows,
// both within the operator's scope of the lists.
#include "service_common.h"

using namespace vendrel;
using namespace vendrel::server;

namespace {

// The print of a bill from its list query and rows query, by its key.
servicerules::PrintDataFn billPrint(int listQuery, int rowsQuery, const QString &key)
{
    return [=](db::Connection &db, const gate::Gate &g, const servicerules::PrintRequest &q) {
        servicerules::requireDataSets(q, 2);
        // The columns the list withholds from him (the count's cost figures) print empty too.
        return servicerules::listedRows(db, g, q, q.dataSet == 0 ? listQuery : rowsQuery,
                                        QStringLiteral("a.%1 = %2").arg(key).arg(q.billId));
    };
}

// 打印单据 of the entries (2202106, 2201706) and 打印 of the lists (2202206, 2201806).
const servicerules::PrintDataRegistrar drawPrint(2, 311, {QStringLiteral("2202106"), QStringLiteral("2202206")},
                                                 billPrint(134, 135, QStringLiteral("drawid")));
const servicerules::PrintDataRegistrar wastePrint(2, 309, {QStringLiteral("2201706"), QStringLiteral("2201806")},
                                                  billPrint(112, 113, QStringLiteral("wastemanageid")));
// 打印单据 of the entries (2200706, 2201906) and 打印 of the lists (2200806, 2202006);
// 调拨查询's 打印 asks no print right: whoever may open it (2200802) prints from it.
const servicerules::PrintDataRegistrar
    transferPrint(2, 302, {QStringLiteral("2200706"), QStringLiteral("2200806"), QStringLiteral("2200802")},
                  billPrint(72, 73, QStringLiteral("allotid")));
const servicerules::PrintDataRegistrar shortagePrint(2, 310, {QStringLiteral("2201906"), QStringLiteral("2202006")},
                                                     billPrint(114, 115, QStringLiteral("shortstockid")));

const QStringList kReconditionPrint = {QStringLiteral("2201306"), QStringLiteral("2201406")};
const servicerules::PrintDataRegistrar scrapPrint(2, 307, kReconditionPrint,
                                                  billPrint(105, 106, QStringLiteral("disreconditionid")));
const servicerules::PrintDataRegistrar refurbishPrint(2, 306, kReconditionPrint,
                                                      billPrint(105, 106, QStringLiteral("disreconditionid")));
const QStringList kCombinePrint = {QStringLiteral("2201106"), QStringLiteral("2201206")};
const servicerules::PrintDataRegistrar dismantlePrint(2, 304, kCombinePrint,
                                                      billPrint(101, 102, QStringLiteral("discombinid")));
const servicerules::PrintDataRegistrar assemblePrint(2, 305, kCombinePrint,
                                                     billPrint(101, 102, QStringLiteral("discombinid")));
// Stocktaking (303) and cost price adjustments (308): the rows of a count under 2702602
// come without their cost figures, as the list shows them.
const servicerules::PrintDataRegistrar countPrint(2, 303, {QStringLiteral("2200906"), QStringLiteral("2201006")},
                                                  billPrint(98, 99, QStringLiteral("balid")));
const servicerules::PrintDataRegistrar adjustPrint(2, 308, {QStringLiteral("2201506"), QStringLiteral("2201606")},
                                                   billPrint(110, 111, QStringLiteral("adjustid")));

} // namespace
