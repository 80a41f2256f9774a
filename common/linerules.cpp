// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/linerules.h"

#include <algorithm>

namespace vendrel::linerules {

// Computes the prices, totals, subsidies and rebates of bill rows as pure functions over exact
// decimals. Prices are settled first: comparing the row before and after editing shows which field
// drives the others. The resulting business price feeds the totals, and the total feeds the
// rebate, the order purchaseRow follows. The functions share no state, so the same figures give
// the same result on each call.
Prices derivePrices(const Prices &start, const Prices &now, bool zeroListTakesPrice)
{
    const bool oldChanged = start.oldPrice != now.oldPrice, discChanged = start.disc != now.disc,
               newChanged = start.newPrice != now.newPrice;
    Prices out = now;
    if (oldChanged && discChanged && newChanged)
        return out;
    // This branch comes first, so a typed business price gives way when the list price or the
    // discount changed with it: list 100 and discount 0.9 give 90.
    if (oldChanged || discChanged) {
        out.newPrice = now.oldPrice.times(now.disc);
    } else if (newChanged) {
        if (now.oldPrice.isZero() && zeroListTakesPrice) {
            out.oldPrice = now.newPrice;
            out.disc = Decimal::fromInt(1);
        } else {
            // A typed price of 85 on a list price of 100 gives 0.85; on a list price of 0 divided
            // answers nothing and the discount becomes 0.
            out.disc = now.newPrice.divided(now.oldPrice).value_or(Decimal());
        }
    }
    return out;
}

LineTotals lineTotals(Decimal price, Decimal qty, Decimal taxRate)
{
    const Decimal amount = qty.times(price);
    // The tax is taken from the amount already rounded to four places, so the figures shown on a
    // row add up to its total.
    const Decimal tax = amount.times(taxRate);
    return {amount, tax, amount + tax};
}

std::optional<LineTotals> storedLineTotals(Decimal price, Decimal qty, Decimal taxRate)
{
    // The inputs are tested first because a figure beyond the limit could still give a small
    // product.
    if (!Decimal::storable(price) || !Decimal::storable(qty) || !Decimal::storable(taxRate))
        return std::nullopt;
    const std::optional<Decimal> amount = qty.storedTimes(price);
    const std::optional<Decimal> tax = amount ? amount->storedTimes(taxRate) : std::nullopt;
    // Two storable parts can have a sum that is not: 6 × 10^13 twice passes 10^14.
    if (!tax || !Decimal::storable(*amount + *tax))
        return std::nullopt;
    return LineTotals{*amount, *tax, *amount + *tax};
}

bool isSaleType(int value)
{
    return value == int(SaleType::Ordinary) || value == int(SaleType::Rural) || value == int(SaleType::TradeIn) ||
           value == int(SaleType::EnergySaving);
}

// 家电下乡 and 以旧换新 pay the goods' cap per unit, never more than their share (13 % or
// 10 %) of the row's total. A row whose subsidy already stood at the caps is not kept
// there when its price falls below them: the share holds whatever the row held before,
// so that a row's subsidy is the same whichever way its figures were reached.
Decimal saleSubsidy(SaleType type, Decimal qty, Decimal cap, Decimal total)
{
    if (!cap.isPositive())
        return {};
    // Two units with a cap of 400 give 800. On a total of 5000 the Rural share is 5000 × 0.13 =
    // 650 (1300 units are 0.1300), so 650 is paid.
    const Decimal byCap = qty.times(cap);
    switch (type) {
    case SaleType::Ordinary: return {};
    case SaleType::EnergySaving: return byCap;
    case SaleType::Rural: return std::min(byCap, total.times(Decimal::fromUnits(1300)));
    case SaleType::TradeIn: return std::min(byCap, total.times(Decimal::fromUnits(1000)));
    }
    // Reached when type holds a number that is none of the enumerators.
    return {};
}

Decimal saleRebate(int kind, Decimal typed, Decimal qty, Decimal perUnit, Decimal rate, Decimal total)
{
    if (kind == 0)
        return typed;
    if (kind == 1)
        return qty.times(perUnit);
    return total.times(rate);
}

PurchaseRow purchaseRow(const Prices &start, const Prices &now, Decimal qty, Decimal taxRate, Decimal typedRebate,
                        const PurchaseTerms &terms)
{
    PurchaseRow out;
    out.prices = derivePrices(start, now);
    // Uses the derived business price, not the typed one, so the totals and the rebate below match
    // the prices returned with them.
    out.totals = lineTotals(out.prices.newPrice, qty, taxRate);
    out.rebate = saleRebate(terms.rebateKind, typedRebate, qty, terms.perUnit, terms.rate, out.totals.total);
    return out;
}

Prices withBillDiscount(const Prices &p, Decimal disc) { return {p.oldPrice, disc, p.oldPrice.times(disc)}; }

Decimal giftDiscount(bool wasGift, bool isGift, Decimal disc, Decimal billDisc)
{
    if (wasGift == isGift)
        return disc;
    // Here the mark has changed: a new gift gets the factor 0, which makes its price 0 once
    // applied.
    return isGift ? Decimal() : billDisc;
}

bool belowLowestDiscount(const Prices &p, Decimal low)
{
    // The ratio is tested besides the discount because a row whose three prices were all typed may
    // disagree with itself: list 100, discount 0.9 and price 80 pass a low of 0.85 by discount but
    // not by ratio. The test for a positive list price also keeps the division from meeting 0.
    return p.disc < low || p.oldPrice.isNegative() || p.newPrice.isNegative() ||
           (p.oldPrice.isPositive() && p.newPrice.divided(p.oldPrice).value_or(Decimal()) < low);
}

} // namespace vendrel::linerules
