// SPDX-License-Identifier: GPL-3.0-or-later
// The subsidy a reconciliation bill may still claim of a sale bill: its rows' subsidy for
// the quantity not returned (a row returned in part keeps its share to four places, one
// returned in full none, one with nothing returned all of it). The picker, the rows of a
// reconciliation bill and the check of a row work it out with the same expression, so
// that the amount the form caps at is the one the server holds the row to.
#pragma once

#include <QString>

namespace vendrel::server::queries {

// The figure for the sale bill whose id is saleId (an SQL expression). A share is worked
// out only for a row returned in part (so never over a quantity of 0), and divided as a
// fraction (SQLite divides whole numbers as whole numbers).
inline QString subsidyLeftOf(const QString &saleId)
{
    return QStringLiteral("(select coalesce(sum(case when coalesce(x.referqty, 0) <= 0 then x.subsidy "
                          "when x.qty > x.referqty then round(x.subsidy * (x.qty - x.referqty) / (x.qty * 1.0), 4) "
                          "else 0 end), 0) from ss_saledetail x where x.saleid = %1)")
        .arg(saleId);
}

} // namespace vendrel::server::queries
