// SPDX-License-Identifier: GPL-3.0-or-later
// A done print counts ("printqty=printqty+1" alone) on one bill at a time, and, where the
// print comes from the bill's own list, on one that list shows him: a condition naming
// many bills, or another clerk's, would count prints that were never made.
#pragma once

#include "server/core/tableregistry.h"

namespace vendrel::server::bills {

// The check of a print count's change: one bill, as every list's 打印 counts. For the
// bills whose prints come from lists of other scopes than their own list.
QString printCountOnOne(const tables::RowWrite &w);
// The check of a print count's change of the bills the numbered list `listQuery` shows
// (its key the table's): empty lets it stand, otherwise the refusal.
QString printCountOnOneListed(const tables::RowWrite &w, int listQuery);
template <int ListQuery> QString printCountOnOneListed(const tables::RowWrite &w)
{
    return printCountOnOneListed(w, ListQuery);
}

} // namespace vendrel::server::bills
