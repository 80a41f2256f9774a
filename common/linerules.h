// SPDX-License-Identifier: GPL-3.0-or-later
// The price and amount rules of bill lines, in exact decimals, shared by the client's
// grids (work-order lines, sale bill rows) and the server's row procedures, so that
// both sides compute the same figures.
//
//   Prices p = derivePrices(start, now);             // the one the operator changed drives
//   LineTotals t = lineTotals(p.newPrice, qty, taxRate);
//   Decimal s = saleSubsidy(SaleType::Rural, qty, goods.highsubsidy, t.total);
//
// Four places everywhere (Decimal's own), rounded half up; a discount is a factor
// (0.9 is ten per cent off), a tax rate too.
#pragma once

#include "common/decimal.h"

namespace vendrel::linerules {

// List price, discount and discounted (business) price of a line.
struct Prices {
    Decimal oldPrice;
    Decimal disc;
    Decimal newPrice;
    bool operator==(const Prices &) const = default;
};

// The derivation at a post, from the values when the line went into editing: all three
// changed stay as typed; a changed list price or discount recomputes the business
// price; a changed business price alone recomputes the discount (0 on a list price of
// 0) -- unless the list price is 0 and zeroListTakesPrice is set: then the list price
// becomes the typed price and the discount 1.
Prices derivePrices(const Prices &start, const Prices &now, bool zeroListTakesPrice = false);

struct LineTotals {
    Decimal amount; // qty × price
    Decimal tax;    // amount × tax rate
    Decimal total;  // amount + tax
    bool operator==(const LineTotals &) const = default;
};
LineTotals lineTotals(Decimal price, Decimal qty, Decimal taxRate);
// lineTotals, or nothing when a figure or an amount is beyond what a stored column holds
// (Decimal::storable), so that no amount is ever computed wrapped.
std::optional<LineTotals> storedLineTotals(Decimal price, Decimal qty, Decimal taxRate);

// The sale types of a sale bill (ss_sale.saletype).
enum class SaleType { Ordinary = 0, Rural = 1, TradeIn = 2, EnergySaving = 5 };
bool isSaleType(int value);

// The subsidy of a retail row: 家电下乡 and 以旧换新 give min(qty × cap, total × 13 % or
// 10 %), 节能补贴 qty × cap, nothing without a cap above 0 or for an ordinary sale.
// The cap is the goods' cap of the sale type. It depends on the row's figures alone,
// never on the subsidy the row had before: a row whose price was cut takes the smaller
// share of its new total, not the full cap its old price earned.
Decimal saleSubsidy(SaleType type, Decimal qty, Decimal cap, Decimal total);

// The rebate of a wholesale row by the goods' rebate kind: 0 keeps what was typed,
// 1 qty × the amount per unit, any other kind total × rate.
Decimal saleRebate(int kind, Decimal typed, Decimal qty, Decimal perUnit, Decimal rate, Decimal total);

// A purchase row at a post: its prices derived as derivePrices does (all three changed
// stay as typed), its totals, and its rebate by the goods' purchase rebate terms (the
// kinds of saleRebate: 0 keeps the typed rebate, 1 per unit, others a rate of the total).
struct PurchaseTerms {
    int rebateKind = 0;
    Decimal perUnit;
    Decimal rate;
};
struct PurchaseRow {
    Prices prices;
    LineTotals totals;
    Decimal rebate;
    bool operator==(const PurchaseRow &) const = default;
};
PurchaseRow purchaseRow(const Prices &start, const Prices &now, Decimal qty, Decimal taxRate, Decimal typedRebate,
                        const PurchaseTerms &terms);

// A whole-bill discount given to a row: its discount, and its business price the list
// price times it.
Prices withBillDiscount(const Prices &p, Decimal disc);

// The discount of a row whose gift mark changed: a gift is free, a row that stops
// being one takes the whole-bill discount; unchanged, the row keeps its own.
Decimal giftDiscount(bool wasGift, bool isGift, Decimal disc, Decimal billDisc);

// Whether a row's prices give more than the lowest discount low: a discount below it, a
// business price below low times a list price above 0, or a price below 0 (which has no
// ratio to compare: it gives more than any discount).
bool belowLowestDiscount(const Prices &p, Decimal low);

} // namespace vendrel::linerules
