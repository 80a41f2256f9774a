// SPDX-License-Identifier: GPL-3.0-or-later
#include "client/service/steps/linerules.h"

#include <cmath>

namespace vendrel::client::steps {

namespace {

bool same(double a, double b) { return std::fabs(a - b) < 1e-9; }

// Four decimal places, as the discount is shown and stored.
double fourPlaces(double v) { return std::round(v * 10000.0) / 10000.0; }

} // namespace

int normalFlag(int chargeFlag) { return chargeFlag == 0 || chargeFlag == 1 ? chargeFlag : 2; }

int addChargeFlag(int defaultFlag, int contractType, LineKind kind)
{
    // The contract's free part: 0 all, 1 goods, 2 services.
    const int keeps = kind == LineKind::Service ? 1 : 2;
    if (contractType != kNoContract && contractType != keeps)
        return 2;
    return normalFlag(defaultFlag);
}

int defaultChargeFlag(int orderKind, int billtype)
{
    if (orderKind == 1) {
        if (billtype == 2)
            return 1;
        if (billtype == 3)
            return 2;
    }
    return normalFlag(billtype);
}

LinePrice servicePrice(int chargeFlag, double customerAmount, double providerAmount, double discDefault)
{
    switch (normalFlag(chargeFlag)) {
    case 0:
        return {customerAmount, discDefault};
    case 1:
        return {providerAmount, discDefault};
    default:
        return {0, 0};
    }
}

LinePrice goodsPrice(int chargeFlag, int orderKind, double columnPrice, double providerPrice, double discDefault)
{
    switch (normalFlag(chargeFlag)) {
    case 0:
        return {columnPrice, discDefault};
    case 1:
        return {orderKind == 0 ? providerPrice : 0.0, discDefault};
    default:
        return {0, 0};
    }
}

Amounts applyAmountRule(const Amounts &before, const Amounts &now)
{
    const bool baseChanged = !same(before.base, now.base), discChanged = !same(before.disc, now.disc),
               discountedChanged = !same(before.discounted, now.discounted);
    Amounts out = now;
    if (baseChanged && discChanged && discountedChanged)
        return out;
    if (baseChanged || discChanged)
        out.discounted = now.base * now.disc;
    else if (discountedChanged)
        out.disc = same(now.base, 0) ? 0.0 : fourPlaces(now.discounted / now.base);
    return out;
}

GoodsTotals goodsTotals(double newPrice, double qty, double taxRate)
{
    const double amount = newPrice * qty;
    const double tax = amount * taxRate;
    return {amount, tax, amount + tax};
}

QString chargeFlagText(int chargeFlag)
{
    switch (normalFlag(chargeFlag)) {
    case 0:
        return QStringLiteral("保外");
    case 1:
        return QStringLiteral("保内");
    default:
        return QStringLiteral("免费");
    }
}

} // namespace vendrel::client::steps
