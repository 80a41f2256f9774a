// SPDX-License-Identifier: GPL-3.0-or-later
// How many installation orders a quoted sale row or delivery row allows, in SQL. The
// registration checks a quoted row against these (install_create.cpp), and the machine
// queries of the take-over (150 and 166) count the row's machines already taken by the
// same rule, so that the registration form never offers a machine the save refuses.
//
// Rules:
// - an order counts against its row while it is neither cancelled nor ended cancelled;
// - a sale row allows its qty (setting installrefersale on) or its outinqty, less the
//   units its returns take back (referqty, the returns quoting it) and the orders made
//   from the delivery rows that delivered it;
// - a delivery row allows its qty less what the customer sent back at the sign-in
//   (factqty), and no more than the sale row it delivered has left after the sale row's
//   own orders and those of its other delivery rows; the sign-in sends back no machine
//   the row's live orders count;
// - so where outinqty counts, a stock bill that moved a sale row's machines out is not
//   un-audited while that would leave the row fewer machines out than its live orders
//   (the sale's own generated bill, a delivery's out bill that delivered it).
#pragma once

#include "common/decimal.h"
#include "common/rowpacket.h"

#include <QString>

namespace vendrel::db {
class Connection;
}

namespace vendrel::server::install {

// The condition over an order (alias o) that makes it count against its row.
QString liveOrderSql();
// The live installation orders made from the row whose id is rowId (an SQL expression):
// referBillType 1 a sale row, 4 a delivery row; a count, in SQL.
QString rowOrdersSql(int referBillType, const QString &rowId);
// Whether a live installation order was registered from a row of bill id (or from its
// one row rowId when above 0): referBillType 1 a sale bill's rows, 4 a delivery order's.
bool registeredFrom(db::Connection &db, int referBillType, qint64 id, qint64 rowId = 0);
// The orders a row allows, over the row (alias s): referBillType 1 a sale row
// (ss_saledetail), 4 a delivery row (ex_expressdetail).
QString rowQuantitySql(int referBillType);
// The machines of a row (alias b, of the same tables) already taken: the row's own
// quantity field less the orders it still allows, the orders made from it counted (of a
// sale row, its returned units among them).
QString rowTakenSql(int referBillType);
// Of a sale row: its live installation orders, its own and those of the delivery rows
// that delivered it, and how many machines it has for them, its returns (referqty) taken
// off: a return that leaves the orders more machines than the row has is refused.
struct SaleRowInstalled {
    qint64 orders = 0;
    Decimal machines;
};
SaleRowInstalled saleRowInstalled(db::Connection &db, qint64 saleRowId);
// The quantities a stock bill's un-audit would take back off sale rows' outinqty, as
// rows of (sale row: ss_saledetail.saledetailid, quantity), a sale row in as many rows
// as it was moved by: whether one of those sale rows would then have fewer machines out
// than its live installation orders count, with installrefersale off (its returns are
// the return's own stock bill's to bring in).
bool takesBackInstalled(db::Connection &db, const RowPacket &backRows);

} // namespace vendrel::server::install
