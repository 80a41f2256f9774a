// SPDX-License-Identifier: GPL-3.0-or-later
// The line rules as tables of cases: the price derivation, the amounts, the subsidy of
// each sale type, the rebate kinds and the gift mark.
#include "common/linerules.h"

#include <gtest/gtest.h>

using namespace vendrel;
using namespace vendrel::linerules;

namespace {

// Parsed from text, so an amount such as 0.17 is never rounded to a binary double first.
Decimal d(const char *text) { return Decimal::parse(QString::fromLatin1(text)); }
// The order is list price, discount, business price; all three are plain text here, so swapped
// arguments still compile.
Prices prices(const char *o, const char *disc, const char *n) { return {d(o), d(disc), d(n)}; }

TEST(LineRules, TheChangedPriceDrivesTheOthers)
{
    struct Case {
        const char *what;
        Prices start, now;
        // Tells apart the two cases with a list price of 0, where no quotient exists: false leaves
        // the list price and gives discount 0, true copies the 50 into the list price with
        // discount 1.
        bool zeroListTakesPrice;
        Prices expected;
    } cases[] = {
        {"business price 80 on 100", prices("100", "1", "100"), prices("100", "1", "80"), false, prices("100", "0.8", "80")},
        {"business price 33.33 rounds the discount to four places", prices("100", "1", "100"),
         prices("100", "1", "33.33"), false, prices("100", "0.3333", "33.33")},
        {"business price on a list price of 0", prices("0", "1", "0"), prices("0", "1", "50"), false,
         prices("0", "0", "50")},
        {"business price on a list price of 0 takes the list price", prices("0", "1", "0"), prices("0", "1", "50"), true,
         prices("50", "1", "50")},
        {"discount 0.9 on 200", prices("200", "1", "200"), prices("200", "0.9", "200"), false,
         prices("200", "0.9", "180")},
        {"list price changed", prices("200", "0.9", "180"), prices("300", "0.9", "180"), false,
         prices("300", "0.9", "270")},
        {"all three changed stay as typed", prices("0", "0", "0"), prices("120", "0.5", "99"), false,
         prices("120", "0.5", "99")},
        {"nothing changed derives nothing", prices("100", "0.5", "70"), prices("100", "0.5", "70"), false,
         prices("100", "0.5", "70")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(derivePrices(c.start, c.now, c.zeroListTakesPrice), c.expected);
    }
}

TEST(LineRules, AmountsTaxAndTotal)
{
    // Tax goes on top of the amount: 180 x 2 = 360, 360 x 0.17 = 61.2, together 421.2.
    EXPECT_EQ(lineTotals(d("180"), d("2"), d("0.17")), (LineTotals{d("360"), d("61.2"), d("421.2")}));
    // Four decimals survive; rounding to two would give 1.00.
    EXPECT_EQ(lineTotals(d("0.3333"), d("3"), d("0")), (LineTotals{d("0.9999"), d("0"), d("0.9999")}));
}

// Rural and trade-in take the smaller of cap x quantity and a share of the total: for 2 pieces and
// 2000, a rural cap of 200 would allow 400 but is held at 13 %, 260. Energy saving has no such
// share: 3 x 50 = 150 stands on a total of 999. A cap of 0 gives no subsidy, not an unlimited one.
TEST(LineRules, SubsidyBySaleTypeIsCappedAndNeverReadsThePreviousOne)
{
    struct Case {
        const char *what;
        SaleType type;
        const char *qty, *cap, *total, *expected;
    } cases[] = {
        {"rural, cap below the share", SaleType::Rural, "2", "100", "2000", "200"},
        {"rural, cap above the share: 13 %", SaleType::Rural, "2", "200", "2000", "260"},
        {"rural without a cap", SaleType::Rural, "2", "0", "2000", "0"},
        {"trade-in, cap below the share", SaleType::TradeIn, "2", "50", "2000", "100"},
        {"trade-in, cap above the share: 10 %", SaleType::TradeIn, "2", "500", "2000", "200"},
        {"energy saving", SaleType::EnergySaving, "3", "50", "999", "150"},
        {"ordinary", SaleType::Ordinary, "3", "50", "999", "0"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(saleSubsidy(c.type, d(c.qty), d(c.cap), d(c.total)), d(c.expected));
    }
    // The codes have a gap: 5 is valid although 3 is not, so a check of the upper bound alone
    // would fail here.
    EXPECT_TRUE(isSaleType(5));
    EXPECT_FALSE(isSaleType(3));
}

TEST(LineRules, RebateKindsAndGiftMark)
{
    // Kind 1 pays per unit, 5 x 20 = 100, and drops the typed 7.
    EXPECT_EQ(saleRebate(1, d("7"), d("5"), d("20"), d("0"), d("1000")), d("100"));
    // Kind 2 takes the rate of the total, 0.02 x 1000 = 20.
    EXPECT_EQ(saleRebate(2, d("7"), d("5"), d("20"), d("0.02"), d("1000")), d("20"));
    // Kind 0 keeps the typed 30, whatever the other terms hold.
    EXPECT_EQ(saleRebate(0, d("30"), d("5"), d("20"), d("0.02"), d("1000")), d("30"));

    // Setting the mark drops the discount to 0, clearing it brings in the last argument, and a
    // mark that stays set does not.
    EXPECT_EQ(giftDiscount(false, true, d("0.9"), d("0.95")), d("0"));
    EXPECT_EQ(giftDiscount(true, false, d("0"), d("0.95")), d("0.95"));
    EXPECT_EQ(giftDiscount(true, true, d("0"), d("0.95")), d("0"));
}

TEST(LineRules, PurchaseRowsDeriveTheirPricesTotalsAndRebate)
{
    const PurchaseTerms none{}, perUnit{.rebateKind = 1, .perUnit = d("5")}, rate{.rebateKind = 2, .rate = d("0.02")};
    struct Case {
        const char *what;
        Prices start, now;
        const char *qty, *taxRate, *typedRebate;
        // With no terms the typed rebate of 7 stays; with terms it is replaced, by 5 x 3 = 15 per
        // unit or by 0.02 x 234 = 4.68, the rate being taken of the total with tax.
        PurchaseTerms terms;
        PurchaseRow expected;
    } cases[] = {
        {"business price 80 on 100", prices("100", "1", "100"), prices("100", "1", "80"), "1", "0", "0", none,
         {prices("100", "0.8", "80"), {d("80"), d("0"), d("80")}, d("0")}},
        {"then list price 200", prices("100", "0.8", "80"), prices("200", "0.8", "80"), "1", "0", "0", none,
         {prices("200", "0.8", "160"), {d("160"), d("0"), d("160")}, d("0")}},
        {"discount 0.9, qty 2, tax 0.17", prices("100", "1", "100"), prices("100", "0.9", "100"), "2", "0.17", "0",
         none, {prices("100", "0.9", "90"), {d("180"), d("30.6"), d("210.6")}, d("0")}},
        {"all three changed stay", prices("0", "1", "0"), prices("120", "0.5", "99"), "1", "0", "0", none,
         {prices("120", "0.5", "99"), {d("99"), d("0"), d("99")}, d("0")}},
        {"a typed rebate stays without terms", prices("100", "1", "100"), prices("100", "1", "100"), "2", "0", "7",
         none, {prices("100", "1", "100"), {d("200"), d("0"), d("200")}, d("7")}},
        {"rebate per unit", prices("100", "1", "100"), prices("100", "1", "100"), "3", "0", "7", perUnit,
         {prices("100", "1", "100"), {d("300"), d("0"), d("300")}, d("15")}},
        {"rebate rate of the total", prices("100", "1", "100"), prices("100", "1", "100"), "2", "0.17", "7", rate,
         {prices("100", "1", "100"), {d("200"), d("34"), d("234")}, d("4.68")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(purchaseRow(c.start, c.now, d(c.qty), d(c.taxRate), d(c.typedRebate), c.terms), c.expected);
    }
    // The bill's discount replaces the row's own and the price follows from the list price, 200 x
    // 0.9 = 180; the earlier 0.5 and 99 play no part.
    EXPECT_EQ(withBillDiscount(prices("200", "0.5", "99"), d("0.9")), prices("200", "0.9", "180"));
}

} // namespace
