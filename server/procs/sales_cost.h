// SPDX-License-Identifier: GPL-3.0-or-later
// The cost price of a sale row (ss_saledetail.costprice), which the server alone writes:
// the gross profit of the trade reports, the sales figures of the turnover reports and
// the commissions of the sale's audit are the amount less qty × costprice.
//
// While a row's goods have not moved it carries the estimate its bill's save gave it: the
// goods' average cost over their stores, or for a return's row quoting a sale-out row the
// cost that row carries. Once the stock ledger has moved its goods (the sale's generated
// stock bill, the 送货 orders delivering a sale-out row, a return's generated bill or the
// 拉货 orders hauling a return's row), the row carries the unit value the ledger booked
// for them (stock_leftat.h): the cost of the store they left, which may differ from the
// goods' average, or the value a return brought back in. It is written in the transaction
// that posts or takes back the stock bill, so that the un-audit of the last such bill
// gives the row its estimate again (as a save would take it then). A return's row quoting
// a sale-out row follows that row's cost until its own goods have come back.
//
//   salecost::settle(p, {saleRowId});   // after a stock bill moving the row's goods was
//                                        // audited or un-audited
#pragma once

#include <QList>

namespace vendrel::server {
class ProcCall;
}
namespace vendrel::db {
class Connection;
}

namespace vendrel::server::salecost {

// Brings the cost price of the rows to what the ledger booked for their goods, or to the
// estimate while nothing of them has moved.
void settle(ProcCall &p, const QList<qint64> &rows);

// Every row of the account set whose goods have moved takes the value they moved at
// (rows written before the cost followed the ledger), and a return's row quoting a
// sale-out row, its own goods not back, that row's cost; the others keep theirs. Rows
// already right are not written (run again, it writes nothing). It reads and writes
// rangeRows consecutive rows at a time (0: the backend's default), a few statements a
// range; answers the rows it wrote.
int settleAll(db::Connection &db, qint64 rangeRows = 0);

} // namespace vendrel::server::salecost
