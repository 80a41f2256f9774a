// SPDX-License-Identifier: GPL-3.0-or-later
// The value at which goods left the stock, for the bills that bring the same goods back:
// a sale return quoting a sale-out row, the goods of a delivery coming back at its
// sign-in, a 拉货 order hauling a sale return's goods; and the cost price a sale row
// carries once its goods have moved (sales_cost.h). Coming back at any other cost (the
// goods' average over their stores, a cost price taken when a bill was saved) would make
// or lose value in the store the goods come back to.
//
// Each answer maps a row to the unit value of the stock ledger's lines that took its
// goods out (their amount over their quantity, to 4 places); a row none of whose goods
// has left is not named, and its caller keeps the cost it had.
#pragma once

#include "common/decimal.h"

#include <QHash>
#include <QList>

namespace vendrel::server {
class ProcCall;
}
namespace vendrel::db {
class Connection;
}

namespace vendrel::server::leftat {

// Sale-out rows (ss_saledetail): out by the sale's own generated stock bill, or by the
// 送货 delivery orders whose rows quote the sale row.
QHash<qint64, Decimal> saleRows(ProcCall &p, const QList<qint64> &rows);
QHash<qint64, Decimal> saleRows(db::Connection &db, const QList<qint64> &rows);
// Sale return rows (ss_saledetail): the unit value at which their goods came back in, by
// the return's own generated stock bill or the 拉货 orders whose rows haul the return row.
QHash<qint64, Decimal> returnRows(ProcCall &p, const QList<qint64> &rows);
QHash<qint64, Decimal> returnRows(db::Connection &db, const QList<qint64> &rows);
// Sale return rows quoting sale-out rows: the value those left at, by return row.
QHash<qint64, Decimal> quotedSaleRows(ProcCall &p, const QList<qint64> &returnRows);
// Delivery rows of 拉货 orders hauling such return rows: the same, by delivery row.
QHash<qint64, Decimal> hauledReturns(ProcCall &p, const QList<qint64> &deliveryRows);
// The sale-out and return rows whose keys lie from `from` to `to` and whose goods have
// moved, each as saleRows and returnRows answer it (the cost prices the sale rows of an
// account set take from the ledger, a range of keys at a time).
QHash<qint64, Decimal> saleRowsBetween(db::Connection &db, qint64 from, qint64 to);
// Delivery rows (ex_expressdetail) of 送货 orders: out by the order's own stock bill.
QHash<qint64, Decimal> deliveryRows(ProcCall &p, const QList<qint64> &rows);

} // namespace vendrel::server::leftat
