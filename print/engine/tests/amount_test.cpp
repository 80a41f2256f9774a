/*
 * Checks amountToCapitals against a table of amounts and the exact Chinese capitals expected,
 * covering zeros inside and between groups of four digits, cut fractions, signs and the limits of
 * the range.
 */
#include "print/engine/amount.h"

#include <gtest/gtest.h>

using vendrel::report::amountToCapitals;

namespace {

// An empty text means that the amount is expected to give no words at all, unlike zero, which
// reads 零圆整.
struct Case {
    double amount;
    const char *text;
};

} // namespace

TEST(AmountToCapitals, TableOfAmounts)
{
    // Digits are read in groups of four: 20050003 splits into 2005 and 0003, giving 贰仟零伍万, then 零叁
    // because the lower group starts with zeros.
    const Case cases[] = {
        {0, "零圆整"},
        {0.5, "伍角"},
        {0.05, "伍分"},
        {0.01, "壹分"},
        {10.05, "壹拾圆零伍分"},
        {10.1, "壹拾圆壹角"},
        {12.5, "壹拾贰圆伍角"},
        {12.001, "壹拾贰圆整"},
        {12.999, "壹拾贰圆玖角玖分"}, // cut, not rounded
        {100.5, "壹佰圆伍角"},
        {1001, "壹仟零壹圆整"},
        {1010, "壹仟零壹拾圆整"},
        {1234.56, "壹仟贰佰叁拾肆圆伍角陆分"},
        // tens of thousands
        {10000, "壹万圆整"},
        {10001, "壹万零壹圆整"},
        {10010, "壹万零壹拾圆整"},
        {100000, "壹拾万圆整"},
        {105000, "壹拾万伍仟圆整"},
        {1000000.01, "壹佰万圆零壹分"},
        {10001000, "壹仟万壹仟圆整"},
        {20050003, "贰仟零伍万零叁圆整"},
        // hundreds of millions: an all-zero group writes no unit
        {100000000, "壹亿圆整"},
        {100000001, "壹亿零壹圆整"},
        {100010000, "壹亿零壹万圆整"},
        {300000000.5, "叁亿圆伍角"},
        {1200000000, "壹拾贰亿圆整"},
        {1000000000000, "壹万亿圆整"},
        {123456789012345, "壹佰贰拾叁万亿肆仟伍佰陆拾柒亿捌仟玖佰零壹万贰仟叁佰肆拾伍圆整"},
        // negatives
        {-12.5, "负壹拾贰圆伍角"},
        {-0.5, "负伍角"},
        {-0.001, "零圆整"},
        {-0.009, "零圆整"},
        {-0.01, "负壹分"},
        {-100000000, "负壹亿圆整"},
        // below a cent: cut to nothing, as for 0
        {0.0001, "零圆整"},
        {0.00005, "零圆整"},
        {0.00001, "零圆整"},
        {0.009, "零圆整"},
        // beyond what 15 digits can write
        {1e15, ""},
        {0.000001, ""},
        {0.0000099, ""},
    };
    // EXPECT_EQ lets the remaining rows run after a mismatch, and the streamed amount tells which
    // row failed.
    for (const Case &c : cases)
        EXPECT_EQ(amountToCapitals(c.amount).toStdString(), std::string(c.text)) << "amount " << c.amount;
}
