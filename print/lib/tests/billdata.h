// SPDX-License-Identifier: GPL-3.0-or-later
// Data sets shaped as the server's print data answers them for the bill layouts of the
// sales and delivery reports (200-203, 700, 701): data set 1 the bill's header with the
// columns of its header query, data set 2 its rows with the columns of its rows query.
// Row i (from 1) is goods "商品i" (sale bills: qty i, price 2.5; reconciliation: the
// sale bill "XS-i" of amount i × 2.5). A report without such a layout gives nothing.
#pragma once

#include "print/engine/data.h"

#include <optional>

namespace vendrel::print::test {

std::optional<report::ReportData> billLayoutData(int reportNo, int rows);

} // namespace vendrel::print::test
