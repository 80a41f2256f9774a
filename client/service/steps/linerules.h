// SPDX-License-Identifier: GPL-3.0-or-later
// The pricing rules of work-order lines, apart from any widget: the charge flag of an
// add (保外 0, 保内 1, 免费 2) under a service contract, the default flag of an order's
// bill type, the base price and discount a flag gives, and the amount rule applied
// when a line is posted.
#pragma once

#include <QString>

namespace vendrel::client::steps {

enum class LineKind { Service, Goods };

// ContractServiceType: 5 no contract; 0 all free, 1 goods free, 2 service free.
constexpr int kNoContract = 5;

// Any flag other than 0 and 1 is free.
int normalFlag(int chargeFlag);
// The flag the lines of one add get: the host's default, or free when the contract
// makes that kind of line free.
int addChargeFlag(int defaultFlag, int contractType, LineKind kind);
// The default flag of an order: repair orders map bill type 2 (pre-sale) to 1 and 3
// (free) to 2; installation orders take their bill type (2 free).
int defaultChargeFlag(int orderKind, int billtype);

struct LinePrice {
    double base = 0;
    double disc = 0;
    bool operator==(const LinePrice &) const = default;
};
// A service item's price under a flag: customer charge, manufacturer charge, or 0 / 0.
LinePrice servicePrice(int chargeFlag, double customerAmount, double providerAmount, double discDefault);
// Goods under a flag: the price column's value (out of warranty), the manufacturer's
// price for installation and engineering orders and 0 for repair orders (in
// warranty), or 0 / 0.
LinePrice goodsPrice(int chargeFlag, int orderKind, double columnPrice, double providerPrice, double discDefault);

// Base value, discount and discounted value of a line.
struct Amounts {
    double base = 0;
    double disc = 0;
    double discounted = 0;
    bool operator==(const Amounts &) const = default;
};
// The amount rule at a post, from the values when the line went into editing: all
// three changed stay as typed; a changed base or discount recomputes the discounted
// value; a changed discounted value alone recomputes the discount (four places; 0 on
// a base of 0).
Amounts applyAmountRule(const Amounts &before, const Amounts &now);

struct GoodsTotals {
    double amount = 0;
    double tax = 0;
    double total = 0;
    bool operator==(const GoodsTotals &) const = default;
};
GoodsTotals goodsTotals(double newPrice, double qty, double taxRate);

// The text of a flag: "保外", "保内", "免费".
QString chargeFlagText(int chargeFlag);

} // namespace vendrel::client::steps
