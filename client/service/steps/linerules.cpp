// SPDX-License-Identifier: GPL-3.0-or-later
#include "client/service/steps/linerules.h"

#include "common/linerules.h"

namespace vendrel::client::steps {

namespace {

// The grid's doubles hold the four places the columns keep; the rules work on them
// exactly, as the server does.
vendrel::Decimal exact(double v) { return vendrel::Decimal::parse(QString::number(v, 'f', 6)); }

} // namespace

// Negative and unknown values fall to 2 as well, so -1 and 7 both come out as free. The switches
// below pass their flag through here, which makes their default branch exactly the free case.
int normalFlag(int chargeFlag) { return chargeFlag == 0 || chargeFlag == 1 ? chargeFlag : 2; }

int addChargeFlag(int defaultFlag, int contractType, LineKind kind)
{
    // The contract's free part: 0 all, 1 goods, 2 services.
    const int keeps = kind == LineKind::Service ? 1 : 2;
    // With contract type 1 a service line has keeps = 1 and goes on to the host's default, while a
    // goods line has keeps = 2 and becomes free. Type 0 matches neither value, so both kinds
    // become free.
    if (contractType != kNoContract && contractType != keeps)
        return 2;
    return normalFlag(defaultFlag);
}

int defaultChargeFlag(int orderKind, int billtype)
{
    // Has to come before normalFlag, which would turn bill type 2 into free: a repair order with 2
    // gets 1, an installation order with 2 stays 2.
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
        // A repair order gets a base of 0 here but still carries the default discount, unlike the
        // free case, where both are 0.
        return {orderKind == 1 ? 0.0 : providerPrice, discDefault};
    default:
        return {0, 0};
    }
}

Amounts applyAmountRule(const Amounts &before, const Amounts &now)
{
    // The rule's oldPrice is the base and its newPrice the discounted value.
    const linerules::Prices out = linerules::derivePrices({exact(before.base), exact(before.disc), exact(before.discounted)},
                                                          {exact(now.base), exact(now.disc), exact(now.discounted)});
    return {out.oldPrice.toDouble(), out.disc.toDouble(), out.newPrice.toDouble()};
}

GoodsTotals goodsTotals(double newPrice, double qty, double taxRate)
{
    const linerules::LineTotals t = linerules::lineTotals(exact(newPrice), exact(qty), exact(taxRate));
    return {t.amount.toDouble(), t.tax.toDouble(), t.total.toDouble()};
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
