// SPDX-License-Identifier: GPL-3.0-or-later
// The makers of open items posted before each item named its source's maker: the
// statements of upgrade step 1469 (server/schema/cash_tables.cpp), one per kind of source.
#pragma once

#include <QStringList>

namespace vendrel::server::schema {

// One update of ac_counteract per kind of source (a table on one side of the ledger):
// the items of its kinds whose source is still there and names a maker (opid above 0)
// take that maker; the others stay as they are. Run again, they write no row.
QStringList itemMakerStatements();

} // namespace vendrel::server::schema
