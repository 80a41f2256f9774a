// SPDX-License-Identifier: GPL-3.0-or-later
// The open lines an order keeps on its header, so that the pickers of every order
// (引用销售订单, 引用采购订单) and the navigation page's due order lines find the open
// orders by an index of their own instead of testing every audited order of the years:
// - openlines: its lines neither quoted whole nor closed (qty > referqty, escqty 0),
//   what the pickers offer;
// - duelines: its lines still outstanding and not closed (notqty > 0, escqty 0), what
//   the due counts and their line reports count;
// both 0 while the order is not audited (billstate other than 1). So "openlines > 0"
// holds of an order exactly when "billstate = 1 and a line is open" does, and
// "duelines > 0" when "billstate = 1 and a line is due".
//
// The server alone writes them (they are server columns of the headers), in the
// transaction of every writer that changes a line's quantities or the order's state:
// the order's audit and un-audit, 终止 of a line, and the bills quoting order lines
// (their saves, un-audits and deletes, which recount referqty and notqty). A writer
// recounts the orders it touched:
//
//   openorders::recount(p.db, openorders::kSales, orderId);
//   openorders::recountOfLines(p.db, openorders::kPurchase, {orderDetailId});
#pragma once

#include <QString>
#include <QVariantList>

namespace vendrel::db {
class Connection;
}

namespace vendrel::server::openorders {

struct Family {
    const char *header; // the orders, keyed by orderid
    const char *lines;  // their lines, keyed by orderdetailid
};
inline constexpr Family kSales{"ss_order", "ss_orderdetail"};
inline constexpr Family kPurchase{"pp_order", "pp_orderdetail"};

// The two counts of the header (by its alias or name) from its lines, as expressions.
QString openLinesOf(const Family &f, const QString &header = QStringLiteral("a"));
QString dueLinesOf(const Family &f, const QString &header = QStringLiteral("a"));

// Counts the open and due lines of one order again.
void recount(db::Connection &db, const Family &f, qint64 orderId);
// The same for the orders of the given lines.
void recountOfLines(db::Connection &db, const Family &f, const QVariantList &lineIds);
// Every order of both families whose counts differ from its lines (a range of keys at a
// time): the schema step that brings the counts in, and sets written by hand.
void recountAll(db::Connection &db);

} // namespace vendrel::server::openorders
