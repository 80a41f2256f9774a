// SPDX-License-Identifier: GPL-3.0-or-later
// The pricing rules of work-order lines as tables: the amount rule at a post, the
// charge flag of an add under each contract type, an order's default flag, the prices
// of each flag and the goods totals.
#include "client/service/steps/linerules.h"

#include <gtest/gtest.h>

using namespace vendrel::client::steps;

TEST(LineRules, AmountRuleAtAPost)
{
    // A changed base or discount recomputes the third amount, 200 * 0.9 = 180, even over a typed
    // 10. A change of the third amount alone works back the discount, 90 / 120 = 0.75; a base of 0
    // allows no quotient, so the discount expected is 0. When all three change, all are kept.
    const struct {
        const char *what;
        Amounts before, now, after;
    } cases[] = {
        {"nothing changed", {100, 0.9, 90}, {100, 0.9, 90}, {100, 0.9, 90}},
        {"base changed", {100, 0.9, 90}, {200, 0.9, 90}, {200, 0.9, 180}},
        {"discount changed", {100, 0.9, 90}, {100, 0.5, 90}, {100, 0.5, 50}},
        {"base and discount", {100, 0.9, 90}, {200, 0.5, 90}, {200, 0.5, 100}},
        {"base and discounted: base wins", {100, 0.9, 90}, {200, 0.9, 10}, {200, 0.9, 180}},
        {"discounted alone", {120, 1, 120}, {120, 1, 90}, {120, 0.75, 90}},
        {"discounted alone, four places", {3, 1, 3}, {3, 1, 1}, {3, 0.3333, 1}},
        {"discounted alone on a base of 0", {0, 1, 0}, {0, 1, 90}, {0, 0, 90}},
        {"all three as typed", {100, 0.9, 90}, {200, 0.8, 7}, {200, 0.8, 7}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const Amounts out = applyAmountRule(c.before, c.now);
        EXPECT_DOUBLE_EQ(out.base, c.after.base);
        // The comparison allows only a few units in the last place, so 1 / 3 has to come back
        // rounded to 0.3333, while the discounted amount stays the typed 1.
        EXPECT_DOUBLE_EQ(out.disc, c.after.disc);
        EXPECT_DOUBLE_EQ(out.discounted, c.after.discounted);
    }
}

TEST(LineRules, ChargeFlagOfAnAddUnderAContract)
{
    // contract: 5 none, 0 all free, 1 goods free, 2 service free
    const struct {
        // Without a contract the defaults 0, 1 and 2 pass through and 3 becomes 2. Contract 1
        // turns only goods to 2, contract 2 only services. The unlisted contract 7 gives 2 for
        // both, like contract 0.
        int defaultFlag, contract, service, goods;
    } cases[] = {{0, 5, 0, 0}, {1, 5, 1, 1}, {1, 1, 1, 2}, {1, 2, 2, 1},
                 {0, 0, 2, 2}, {2, 5, 2, 2}, {3, 5, 2, 2}, {0, 7, 2, 2}};
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.defaultFlag << "/" << c.contract);
        EXPECT_EQ(addChargeFlag(c.defaultFlag, c.contract, LineKind::Service), c.service);
        EXPECT_EQ(addChargeFlag(c.defaultFlag, c.contract, LineKind::Goods), c.goods);
    }
}

TEST(LineRules, DefaultFlagOfAnOrdersBillType)
{
    const struct {
        // The two kinds part only at billtype 2, which gives 1 for kind 1 and 2 for kind 0.
        int kind, billtype, flag;
    } cases[] = {{1, 0, 0}, {1, 1, 1}, {1, 2, 1}, {1, 3, 2}, {0, 0, 0}, {0, 1, 1}, {0, 2, 2}, {0, 3, 2}};
    for (const auto &c : cases)
        EXPECT_EQ(defaultChargeFlag(c.kind, c.billtype), c.flag) << c.kind << "/" << c.billtype;
}

TEST(LineRules, PricesOfEachFlagAndGoodsTotals)
{
    EXPECT_EQ(servicePrice(0, 50, 30, 0.9), (LinePrice{50, 0.9}));
    EXPECT_EQ(servicePrice(1, 50, 30, 0.9), (LinePrice{30, 0.9}));
    EXPECT_EQ(servicePrice(2, 50, 30, 0.9), (LinePrice{0, 0}));
    EXPECT_EQ(goodsPrice(0, 1, 80, 60, 1), (LinePrice{80, 1}));
    EXPECT_EQ(goodsPrice(1, 0, 80, 60, 1), (LinePrice{60, 1})); // installation: the manufacturer's price
    EXPECT_EQ(goodsPrice(1, 1, 80, 60, 1), (LinePrice{0, 1}));  // repair: none
    EXPECT_EQ(goodsPrice(1, 2, 80, 60, 1), (LinePrice{60, 1})); // engineering: the manufacturer's price
    // Flag 5 clears the discount with the price, whereas the repair case above keeps its discount
    // of 1.
    EXPECT_EQ(goodsPrice(5, 0, 80, 60, 1), (LinePrice{0, 0}));
    const GoodsTotals t = goodsTotals(50, 2, 0.17);
    EXPECT_DOUBLE_EQ(t.amount, 100);
    // Tax comes on top of the amount: 50 * 2 = 100, 100 * 0.17 = 17, together 117.
    EXPECT_DOUBLE_EQ(t.tax, 17);
    EXPECT_DOUBLE_EQ(t.total, 117);
    EXPECT_EQ(chargeFlagText(0), "保外");
    EXPECT_EQ(chargeFlagText(4), "免费");
}
