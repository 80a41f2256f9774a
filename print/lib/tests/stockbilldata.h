// SPDX-License-Identifier: GPL-3.0-or-later
// Data sets shaped as the server's print data answers them for the layouts of the
// stocktaking (303), dismantle and assemble (304, 305), refurbish and scrap (306, 307),
// cost adjustment (308), waste write-off (309), shortage (310) and requisition (311)
// bills, and of the rebate bill (804): data set 1 the bill's header with the columns of
// its list query, data set 2 (none for a rebate bill) its rows with the columns of its
// rows query. Row i (from 1) is goods "商品i", qty i at cost 2.5 (a count: book qty i,
// counted i + 1, a profit of one at 2.5; an adjustment: qty i from 2.5 to 2.25, a loss
// of 0.25 × i; a shortage or a requisition without prices, a requisition "LL-20240506-0001"
// of rows quoting the order "WX-20240506-000i", codes as the code series write them). withheld: the cost columns that
// the rows' query withholds under the cost restriction come empty, as he receives them. A report without such a layout
// gives nothing.
#pragma once

#include "print/engine/data.h"

#include <optional>

namespace vendrel::print::test {

std::optional<report::ReportData> stockBillLayoutData(int reportNo, int rows, bool withheld = false);

} // namespace vendrel::print::test
