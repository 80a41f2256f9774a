// SPDX-License-Identifier: GPL-3.0-or-later
// The cost and margin (毛利) of an engineering order, one definition for every report
// that shows them: the engineering reports (RE_AllReport family 11) and the turnover
// reports (family 4) read their orders from engineeringOrders(), so one order shows
// one cost and one margin wherever it appears.
//
// Business rules:
// - The goods' cost (ep_goodscost) is the cost of the goods that left the stores for the
//   order, at the cost the stock ledger took them out at, and of the goods bought
//   outside, at their cost price:
//   - the contract's goods (ep_contractcost): the construction stock-out (source type
//     26) and the delivery orders' rows that quote the order's rows (out 4, back 24: what
//     came back counts against it). Only audited stock bills count: an open bill has
//     moved nothing yet.
//   - the work orders' materials (ep_workcost): the stock journal's lines of their goods
//     lines (the work orders' movement family 50, kind 2, the order; a line that came
//     back counts against it) and the goods lines bought outside (outbuy, which move no
//     stock) at quantity × cost price. The goods of a cancelled work order (billstate
//     20) cost nothing, as the repair and installation orders' goodscostamount has them
//     (server/procs/service_margin.cpp).
// - ep_profit = customertotalamount (the contract, service and materials charged) less
//   the goods' cost, the extra costs (othercostamount) and the information fee
//   (providerinfoamount).
// - ep_contractamount is the goods amount of the contract's rows before tax.
// - Every figure is read from the order's side along the indexes of its sources (stock
//   bills by their source bill, delivery rows by the row they quote, journal lines by
//   bill), so a report that narrows the orders reads only theirs.
#pragma once

#include <QString>

namespace vendrel::server::queries {

// The engineering orders as a relation to be given an alias: every column of
// ep_engineering and ep_contractamount, ep_contractcost, ep_workcost, ep_goodscost and
// ep_profit. Usage: QStringLiteral("select ... from ") + engineeringOrders() + " a".
const QString &engineeringOrders();

} // namespace vendrel::server::queries
