// SPDX-License-Identifier: GPL-3.0-or-later
// The print data of the cash bills (receipts report 400, payments 401) and of the
// rebate bills (804), print kind 3: data set 0 the bill as its list shows it (with
// by_amount, the amount received or paid, which the reports write in capitals), data
// set 1 a cash bill's settlement rows; within the operator's scope of the lists.
#include "service_common.h"

using namespace vendrel;
using namespace vendrel::server;

namespace {

RowPacket cashBill(db::Connection &db, const gate::Gate &g, const servicerules::PrintRequest &q)
{
    servicerules::requireDataSets(q, 2);
    const QString bill = QStringLiteral("a.cashid = %1").arg(q.billId);
    if (q.dataSet == 0)
        return servicerules::listedRows(db, g, q, 46, bill);
    // The rows only of a bill the operator may see.
    if (servicerules::listedRows(db, g, q, 46, bill).rows.isEmpty())
        return servicerules::listedRows(db, g, q, 45, QStringLiteral("a.cashid = 0"));
    return servicerules::listedRows(db, g, q, 45, bill);
}

RowPacket rebateBill(db::Connection &db, const gate::Gate &g, const servicerules::PrintRequest &q)
{
    if (q.dataSet != 0)
        throw servicerules::NoRule(QStringLiteral("a rebate bill has one data set"));
    return servicerules::listedRows(db, g, q, 156, QStringLiteral("a.rebateid = %1").arg(q.billId));
}

// 打印 of the entry forms (2300106, 2300206) and of the cash bill query (2300306).
const QStringList kCashPrint = {QStringLiteral("2300106"), QStringLiteral("2300206"), QStringLiteral("2300306")};
const servicerules::PrintDataRegistrar receiptPrint(3, 400, kCashPrint, cashBill);
const servicerules::PrintDataRegistrar paymentPrint(3, 401, kCashPrint, cashBill);
// 打印 of the rebate query.
const servicerules::PrintDataRegistrar rebatePrint(3, 804, {QStringLiteral("2301006")}, rebateBill);

} // namespace
