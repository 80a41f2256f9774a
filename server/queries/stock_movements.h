// SPDX-License-Identifier: GPL-3.0-or-later
// The stock journal's movements as the stock reports read them (defined with the stock
// in and out reports, server/queries/trade_reports_stock.cpp): one row of alias a per
// journal line with its bill's header, its kind by name (billtype: 采购入库, 零售退货,
// 调拨出库 ...) and its direction (inoutflag 入库 / 出库), quantity and amount unsigned,
// billdate the day of its bill (at midnight).
#pragma once

#include "catalogue.h"
#include "report_ranges.h"

namespace vendrel::server::queries {

// "(select ... union all ...) a"; with withRevaluations also the value changes of the
// cost price adjustments in the stores (调价入库 / 调价出库, no quantity).
QString stockMovements(const db::Dialect &d, bool withRevaluations = false);
// The same of the bills of the days (an end of them at least): their headers' and
// times' indexes find them, and the journal's index by bill their lines.
QString stockMovements(const db::Dialect &d, bool withRevaluations, const Periods &days);
// The day of a bill's date and time (expr), as a date and time at its midnight, so that
// a range of days the forms send (" and a.billdate<='2026-06-20'") takes in the whole of
// its last day.
QString billDay(const db::Dialect &d, const QString &expr);
// The columns of a, for the fragment gate.
QList<gate::Column> stockMovementColumns();
// The stock lists' data scope over a: an operator bound to stores sees those stores,
// else under 2700202 the bills he is salesman of, else the bills of his departments.
QList<DataScope> stockMovementScopes();

} // namespace vendrel::server::queries
