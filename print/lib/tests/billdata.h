// SPDX-License-Identifier: GPL-3.0-or-later
// Data sets shaped as the server's print data answers them for the bill layouts of the
// purchase, sales, stock, cash, service settlement and delivery reports (100-102, 200-203,
// 300-302, 400, 401, 504, 602, 700, 701): data set 1 the bill's header with the columns of its header query, data set
// 2 its rows with the columns of its rows query. Row i (from 1) is goods "商品i" (sale and
// purchase bills: qty i, price 2.5; stock bills: qty i at cost 2.5, a transfer without
// prices; reconciliation: the sale bill "XS-i" of amount i × 2.5; cash bills: the item
// "商品i" settled by i × 2.5). The lists printed from a list's condition (the goods labels
// 801, the customer records 802, the partner list 803) have their rows in data set 1: row
// i goods "商品i", customer "K<i>", item "XS-i" of partner "K<(i+1)/2>". A report without
// such a layout gives nothing. The repair voucher 500 has its orders in data set 1 too: row
// i the order "WX-i" of customer "客户i".
#pragma once

#include "print/engine/data.h"

#include <optional>

namespace vendrel::print::test {

std::optional<report::ReportData> billLayoutData(int reportNo, int rows);
// The data set of billLayoutData that holds the rows: 1 for the lists and the repair
// vouchers, 2 for the bills.
int billLayoutRowsSet(int reportNo);

} // namespace vendrel::print::test
