// SPDX-License-Identifier: GPL-3.0-or-later
// Data sets shaped as the server's print data answers them for the layouts of the service
// and engineering prints: the work orders of a repair, installation or engineering order
// (one with its service and goods lines: 502, 600, 901; together with theirs: 503, 601,
// 902, work order i with i lines "服务i-j" and parts "配件i-j"), the batch of repair
// vouchers and the warranty card (501, 505: rows of the repair order list), the
// engineering settlement sheet (903), the engineering contract (900) and the contract
// draft (1100). Row i (from 1) is work order "PG-i" of order "WX-i" for customer
// "客户i", a line "服务i" at 25.00 or part "配件i" of qty i at 2.5, a settlement record
// of project "工程i" settling i × 10, a contract row "商品i" at i × 10.
#pragma once

#include "print/engine/data.h"

#include <optional>

namespace vendrel::print::test {

// The report's data sets with `rows` rows in data set `rowsSet` (from 1) and the others as
// one print has them (one header row, two lines); nothing for another report.
std::optional<report::ReportData> serviceLayoutData(int reportNo, int rowsSet, int rows);
// The data set that holds the rows a print of the report repeats.
int serviceLayoutRowsSet(int reportNo);

} // namespace vendrel::print::test
