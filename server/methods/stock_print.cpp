// SPDX-License-Identifier: GPL-3.0-or-later
// The print data of the other stock-in (report 300) and stock-out (301) bills, print
// kind 2: data set 0 the bill's header as the bill list shows it, data set 1 its rows,
// both within the operator's scope of the lists, the rows' costs empty where the list
// withholds them from him.
#include "service_common.h"

using namespace vendrel;
using namespace vendrel::server;

namespace {

RowPacket inoutBill(db::Connection &db, const gate::Gate &g, const servicerules::PrintRequest &q)
{
    servicerules::requireDataSets(q, 2);
    // The columns the list withholds from him (the rows' costs) print empty too.
    return servicerules::listedRows(db, g, q, q.dataSet == 0 ? 70 : 71, QStringLiteral("a.inoutid = %1").arg(q.billId));
}

// 打印单据 of the entry (2200506) and 打印 of the list (2200606).
const QStringList kInoutPrint = {QStringLiteral("2200506"), QStringLiteral("2200606")};
const servicerules::PrintDataRegistrar inPrint(2, 300, kInoutPrint, inoutBill);
const servicerules::PrintDataRegistrar outPrint(2, 301, kInoutPrint, inoutBill);

} // namespace
