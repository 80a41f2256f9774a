// SPDX-License-Identifier: GPL-3.0-or-later
// A done print counts ("printqty=printqty+1" alone) on one bill at a time, and on one
// that the bill's own list shows him, the list his print's data is read from: a condition
// naming many bills, or another clerk's bill that printed nothing for him, would count
// prints that were never made.
#pragma once

#include "server/core/tableregistry.h"

namespace vendrel::server::bills {

// The check of a print count's change of the bills the numbered list `listQuery` shows
// (its key the table's): empty lets it stand, otherwise the refusal (kBillGone for a
// condition on other than one bill, kOutOfScope for a bill the list does not show him).
QString printCountOnOneListed(const tables::RowWrite &w, int listQuery);
template <int ListQuery> QString printCountOnOneListed(const tables::RowWrite &w)
{
    return printCountOnOneListed(w, ListQuery);
}

} // namespace vendrel::server::bills
