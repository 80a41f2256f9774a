// SPDX-License-Identifier: GPL-3.0-or-later
// What the returns quoting one bill row (a sale return's rows quoting a sale-out row, a
// purchase return's quoting a receipt row) may take back of a figure of it: what its
// units came to, the rebate they earned. The returns of a row take together no more than
// the figure's share of the units they take back, all of it once every unit is back, so
// that two returns never take one unit's part twice (the shares' roundings never add up
// to more than the figure).
//
//   const Decimal left = returnshares::unitsShare(paid, qty, unitsBack) - byTheOthers;
//   rebate = returnshares::rebateBack(p, kSaleRows, rowId, sourceRow, rebate);
#pragma once

#include "common/decimal.h"

#include <QString>

namespace vendrel::server {
class ProcCall;
}

namespace vendrel::server::returnshares {

// The figure's share of `units` of the row's `qty` (above 0), rounded to `places`; all
// of it from qty on.
inline Decimal unitsShare(const Decimal &figure, const Decimal &qty, const Decimal &units,
                          int places = Decimal::kPlaces)
{
    return units >= qty ? figure : figure.shareOf(units, qty, places);
}

// A bill's rows and how a return's row names the row it quotes (its referbilltype).
struct QuotedRows {
    QString table; // "ss_saledetail"
    QString key;   // "saledetailid"
    int quoteType; // the returns' referbilltype naming such a row
};

// The rebate the return's row `rowId` quoting row `source` takes back: `rebate` (what the
// client typed or the goods' terms give now), but never beyond what is left of the quoted
// row's rebate by the units of all its returns (shares to `places`); nothing when that is
// taken already, or the quoted row earned none.
Decimal rebateBack(ProcCall &p, const QuotedRows &rows, qint64 rowId, qint64 source, const Decimal &rebate,
                   int places = Decimal::kPlaces);

} // namespace vendrel::server::returnshares
