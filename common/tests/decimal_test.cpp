// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/decimal.h"

#include <gtest/gtest.h>
#include <limits>

using namespace vendrel;

namespace {

// For figures known to be well formed; the tests of refused texts call fromText, whose result can
// be empty.
Decimal d(const char *text) { return Decimal::parse(QString::fromLatin1(text)); }

} // namespace

TEST(Decimal, ReadsTextsAndRoundsTheFifthPlaceHalfUp)
{
    struct Case {
        const char *in;
        bool ok;
        const char *out;
    };
    const Case cases[] = {
        {"12", true, "12"},         {" 3.50 ", true, "3.5"},     {"-0.5", true, "-0.5"},
        {"+7", true, "7"},          {"1.23455", true, "1.2346"}, {"1.234549", true, "1.2345"},
        {"-1.23455", true, "-1.2346"}, {".5", true, "0.5"},      {"5.", true, "5"},
        {"0.0", true, "0"},         {"-0", true, "0"},           {"", false, ""},
        {"abc", false, ""},         {"1.2.3", false, ""},        {"1e5", false, ""},
        {"-", false, ""},           {"99999999999999999999", false, ""},
    };
    for (const Case &c : cases) {
        const auto v = Decimal::fromText(QString::fromLatin1(c.in));
        EXPECT_EQ(v.has_value(), c.ok) << c.in;
        // A refused text leaves nothing to dereference; the empty "out" of those rows is never
        // compared.
        if (v)
            EXPECT_EQ(v->toString(), QString::fromLatin1(c.out)) << c.in;
    }
}

// Rounded once at the places a column keeps, by the place after them alone: a text is
// never read to four places first and rounded again.
TEST(Decimal, ReadsATextToTheColumnsPlacesRoundingOnce)
{
    struct Case {
        const char *in;
        int places;
        bool ok;
        const char *out;
    };
    // 1.00495 would be 1.0050 at four places and then 1.01 at two; its third place, a 4, gives 1
    // directly. More than four places count as four, as the row with 9 shows. The "x" of
    // "1.00495x" stands behind the deciding digit and still refuses the text, so the whole of it
    // has to be checked.
    const Case cases[] = {
        {"1.005", 2, true, "1.01"},   {"1.00495", 2, true, "1"},         {"-1.005", 2, true, "-1.01"},
        {"-0.001", 2, true, "0"},     {"-0.005", 2, true, "-0.01"},      {"2.675", 2, true, "2.68"},
        {"12.5", 2, true, "12.5"},    {"0.49999", 0, true, "0"},         {"1.234549", 4, true, "1.2345"},
        {" 7.125 ", 2, true, "7.13"}, {"1.00495x", 2, false, ""},        {"1.2.3", 2, false, ""},
        {"", 2, false, ""},           {"1.23456789", 9, true, "1.2346"},
    };
    for (const Case &c : cases) {
        const auto v = Decimal::fromText(QString::fromLatin1(c.in), c.places);
        EXPECT_EQ(v.has_value(), c.ok) << c.in;
        if (v)
            EXPECT_EQ(v->toString(), QString::fromLatin1(c.out)) << c.in << " " << c.places;
    }
}

// A value held by a form (a typed double, a text, a whole number) is rounded once, as
// its text is when the server stores it: 1.00495 through four places first would be 1.01.
TEST(Decimal, ReadsAValueToTheColumnsPlacesRoundingOnce)
{
    struct Case {
        QVariant in;
        const char *out;
    } const cases[] = {
        {1.005, "1.01"},  {1.00495, "1"},    {-0.001, "0"}, {-0.005, "-0.01"}, {QStringLiteral("2.675"), "2.68"},
        {qint64(3), "3"}, {QVariant(), "0"}, {1e20, "0"},
    };
    // The double nearest to 1.005 lies slightly below it, so rounding the binary value would give
    // 1. The expected 1.01 needs the value's shortest decimal text. 1e20 is too large to be held
    // and reads 0.
    for (const Case &c : cases)
        EXPECT_EQ(Decimal::fromVariant(c.in, 2).toString(), QString::fromLatin1(c.out))
            << c.in.toString().toStdString();
}

TEST(Decimal, WritesFixedPlacesWithItsSignAndPaddedFraction)
{
    struct Case {
        const char *in;
        int places;
        const char *out;
    };
    // Places are held between 0 and 4: 9 writes "3.5000" and -1 writes "4". The fraction needs its
    // leading zeros, or 0.0012 would lose its size, and rounding may carry into the whole part, as
    // 9.99 does to "10.0". The sign is decided after rounding: -0.0001 at two places is "0.00".
    const Case cases[] = {
        {"0", 2, "0.00"},           {"0", 0, "0"},                 {"100", 0, "100"},
        {"-1.25", 2, "-1.25"},      {"-1.25", 4, "-1.2500"},       {"1234567.8912", 4, "1234567.8912"},
        {"0.0012", 3, "0.001"},     {"0.0001", 4, "0.0001"},       {"-0.0001", 2, "0.00"},
        {"-0.07", 1, "-0.1"},       {"9.99", 1, "10.0"},           {"3.5", 9, "3.5000"},
        {"3.5", -1, "4"},           {"-922337203685.4775", 4, "-922337203685.4775"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(d(c.in).toFixed(c.places), QString::fromLatin1(c.out)) << c.in << " " << c.places;
    // The whole part is 0 and has no sign of its own, so the minus must come from the complete
    // value.
    EXPECT_EQ(d("-0.0001").toString(), QStringLiteral("-0.0001"));
    // Only zeros of the fraction are dropped; the one in -10 belongs to the whole part.
    EXPECT_EQ(d("-10").toString(), QStringLiteral("-10"));
    EXPECT_EQ(d("10.50").toString(), QStringLiteral("10.5"));
}

TEST(Decimal, RoundsMultipliesAndDividesHalfAwayFromZero)
{
    // Half goes away from zero on both sides, so a figure and its negative keep the same digits.
    EXPECT_EQ(d("2.345").rounded(2).toString(), QStringLiteral("2.35"));
    EXPECT_EQ(d("-2.345").rounded(2).toString(), QStringLiteral("-2.35"));
    EXPECT_EQ(d("2.344").rounded(2).toString(), QStringLiteral("2.34"));
    EXPECT_EQ(d("10").times(d("1.2")).toString(), QStringLiteral("12"));
    EXPECT_EQ(d("0.33").times(d("0.3333")).toString(), QStringLiteral("0.11"));   // 0.109989 -> 0.1100
    EXPECT_EQ(d("3.3333").times(d("3"), 2).toString(), QStringLiteral("10"));     // 9.9999 -> 10.00
    EXPECT_EQ(d("120").divided(d("20"))->toString(), QStringLiteral("6"));
    EXPECT_EQ(d("10").divided(d("3"))->toString(), QStringLiteral("3.3333"));
    EXPECT_EQ(d("20").divided(d("3"))->toString(), QStringLiteral("6.6667"));
    // Integer division in C++ cuts towards zero, so a negative quotient has to be rounded by its
    // magnitude to mirror 6.6667.
    EXPECT_EQ(d("-20").divided(d("3"))->toString(), QStringLiteral("-6.6667"));
    EXPECT_EQ(d("20").divided(d("-3"), 2)->toString(), QStringLiteral("-6.67"));
    // A default Decimal is zero, and dividing by it answers no value.
    EXPECT_FALSE(d("1").divided(Decimal()).has_value());
    // A share rounds once, at its places: 21.06 × 1 ÷ 3 is 7.02, 14.03 × 1 ÷ 2 is 7.015 -> 7.02,
    // and the product of two stored figures beyond 64 bits stays exact.
    EXPECT_EQ(d("21.06").shareOf(d("1"), d("3"), 2).toString(), QStringLiteral("7.02"));
    EXPECT_EQ(d("14.03").shareOf(d("1"), d("2"), 2).toString(), QStringLiteral("7.02"));
    // The third place, a 4, rounds down; going through three places would make 14.035 and then
    // 14.04.
    EXPECT_EQ(d("14.0349").shareOf(d("1"), d("1"), 2).toString(), QStringLiteral("14.03"));
    EXPECT_EQ(d("-14.03").shareOf(d("1"), d("2"), 2).toString(), QStringLiteral("-7.02"));
    // Counted in ten-thousandths each figure is about 10^15, so the product before the division is
    // near 10^30, while 64 bits end near 9.2 × 10^18.
    EXPECT_EQ(d("99999999999.9999").shareOf(d("99999999999.9999"), d("99999999999.9999")).toString(),
              QStringLiteral("99999999999.9999"));
    EXPECT_EQ(d("12.5").toFixed(2), QStringLiteral("12.50"));
    EXPECT_EQ(d("-0.004").toFixed(2), QStringLiteral("0.00")); // no "-0.00"
}

TEST(Decimal, SumsOfTenthsStayExactWhereDoublesDrift)
{
    Decimal sum;
    double drift = 0;
    for (int i = 0; i < 1000; ++i) {
        sum += d("0.1");
        drift += 0.1;
    }
    EXPECT_EQ(sum.toString(), QStringLiteral("100"));
    // 0.1 has no finite binary form, so the error of each addition piles up. This line proves that
    // the loop is long enough to show the drift the Decimal sum avoids.
    EXPECT_NE(drift, 100.0);
}

TEST(Decimal, ReadsDatabaseValues)
{
    EXPECT_EQ(Decimal::fromVariant(QVariant()).toString(), QStringLiteral("0"));
    EXPECT_EQ(Decimal::fromVariant(QVariant(qint64(12))).toString(), QStringLiteral("12"));
    EXPECT_EQ(Decimal::fromVariant(QVariant(0.1)).toString(), QStringLiteral("0.1"));
    // The fifth place is a 4, so the result is 5. A text cut to six significant digits would read
    // 5.00005 and round up to 5.0001, so the double must be written out with enough digits.
    EXPECT_EQ(Decimal::fromVariant(QVariant(5.0000499999)).toString(), QStringLiteral("5"));
    EXPECT_EQ(Decimal::fromVariant(QVariant(QStringLiteral("7.125"))).toString(), QStringLiteral("7.125"));
    // A text that is no number reads 0, just as a null does; fromStored is the call that tells the
    // two apart.
    EXPECT_EQ(Decimal::fromVariant(QVariant(QStringLiteral("x"))).toString(), QStringLiteral("0"));
    // Whole numbers whose units overflow read 0, as their texts do, rather than wrapped.
    EXPECT_EQ(Decimal::fromVariant(QVariant(qlonglong(922337203685477))).toString(), QStringLiteral("922337203685477"));
    EXPECT_EQ(Decimal::fromVariant(QVariant(qlonglong(-922337203685477))).toString(),
              QStringLiteral("-922337203685477"));
    // 922337203685478 is the first whole number too large: times 10000 it passes
    // 9223372036854775807, which the 477 above does not. The largest unsigned value is its own
    // case, because taken as signed it would be -1 and look valid.
    for (const QVariant &v :
         {QVariant(qlonglong(10000000000000000)), QVariant(qlonglong(-922337203685478)),
          QVariant(std::numeric_limits<qlonglong>::max()), QVariant(std::numeric_limits<qlonglong>::min()),
          QVariant(std::numeric_limits<qulonglong>::max())}) {
        SCOPED_TRACE(v.toString().toStdString());
        EXPECT_EQ(Decimal::fromVariant(v).toString(), QStringLiteral("0"));
    }
}

// What a stored column can hold (below 10^14): larger figures, whether read from the
// database or made by a product, are nothing rather than wrapped or read as 0.
TEST(Decimal, StoredFiguresStayBelowTheColumnsLimit)
{
    // The limit is narrower than 64 bits: 10^14 would still fit as 10^18 ten-thousandths, yet it
    // is refused. It holds for both signs, and a fraction just below it passes. Null remains 0,
    // while "abc" is no figure.
    const struct {
        QVariant in;
        const char *out; // nullptr: no storable figure
    } reads[] = {
        {QVariant(qlonglong(99999999999999)), "99999999999999"},
        {QVariant(qlonglong(100000000000000)), nullptr},
        {QVariant(qlonglong(-1000000000000000)), nullptr},
        {QVariant(1e15), nullptr},
        {QVariant(12.5), "12.5"},
        {QVariant(QStringLiteral("-99999999999999.9999")), "-99999999999999.9999"},
        {QVariant(QStringLiteral("100000000000000")), nullptr},
        {QVariant(QStringLiteral("1000000000000000000000")), nullptr},
        {QVariant(QStringLiteral("abc")), nullptr},
        {QVariant(), "0"},
    };
    for (const auto &c : reads) {
        SCOPED_TRACE(c.in.toString().toStdString());
        const std::optional<Decimal> got = Decimal::fromStored(c.in);
        ASSERT_EQ(got.has_value(), c.out != nullptr);
        if (got)
            EXPECT_EQ(got->toString(), QString::fromLatin1(c.out));
    }
    // The product is 100000 below 10^14, so it is kept.
    EXPECT_EQ(d("10000000").storedTimes(d("9999999.99"), 2)->toString(), "99999999900000");
    EXPECT_FALSE(d("100000000").storedTimes(d("100000000"), 2).has_value()) << "would wrap in 64 bits";
    // The product is exactly -10^14, which fits in 64 bits; the column's limit alone refuses it.
    EXPECT_FALSE(d("10000000").storedTimes(d("-10000000"), 2).has_value());
    // 2.5 × 0.13 is 0.325, and the half rounds up.
    EXPECT_EQ(d("2.5").storedTimes(d("0.13"), 2)->toString(), "0.33");
}
