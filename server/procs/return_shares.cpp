// SPDX-License-Identifier: GPL-3.0-or-later
#include "server/procs/return_shares.h"

#include "server/core/procedures.h"

#include <algorithm>

namespace vendrel::server::returnshares {

// Caps the rebate in one query over the table that holds both quoted and quoting rows. This
// return's row must already be stored with its final qty, since its units are read from there.
Decimal rebateBack(ProcCall &p, const QuotedRows &rows, qint64 rowId, qint64 source, const Decimal &rebate, int places)
{
    // The units sum includes rowId's own row, but the rebate sum leaves it out, so saving a return
    // again doesn't count its earlier rebate against it.
    const RowPacket r = p.db.query(
        QStringLiteral("select d.qty, d.rebatesamount, (select coalesce(sum(q.qty), 0) from %1 q where "
                       "q.referbilltype = ? and q.referbillid = d.%2), (select coalesce(sum(q.rebatesamount), 0) "
                       "from %1 q where q.referbilltype = ? and q.referbillid = d.%2 and q.%2 <> ?) from %1 d "
                       "where d.%2 = ?")
            .arg(rows.table, rows.key),
        {rows.quoteType, rows.quoteType, rowId, source});
    // With no quoted row there is no figure to cap by, so the rebate passes unchanged.
    if (r.rows.isEmpty())
        return rebate;
    const auto &row = r.rows.first();
    const Decimal qty = Decimal::fromVariant(row.value(0)), earned = Decimal::fromVariant(row.value(1));
    // Also keeps unitsShare's rule that qty is above 0.
    if (!qty.isPositive() || !earned.isPositive())
        return Decimal();
    // Earned 10 on 4 units, 3 back in all, others took 5: 7.5 - 5 leaves 2.5, so a rebate of 4
    // becomes 2.5.
    const Decimal left =
        unitsShare(earned, qty, Decimal::fromVariant(row.value(2)), places) - Decimal::fromVariant(row.value(3));
    return left.isPositive() ? std::min(rebate, left) : Decimal();
}

} // namespace vendrel::server::returnshares
