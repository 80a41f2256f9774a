// SPDX-License-Identifier: GPL-3.0-or-later
// A report's real cells as the decimals they stand for: binary noise of SQLite's sums
// and products is taken off, genuine quotients and every exact figure are left alone.
#include "server/queries/report_figures.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using vendrel::server::queries::exactFigure;

TEST(ReportFigures, TakesOffBinaryNoiseOnlyAndNeverAnswersMinusZero)
{
    struct Case {
        double in, out;
    };
    const double third = 100.0 / 3;
    const Case cases[] = {
        {0.1 + 0.2, 0.3},
        {100.0 + 0.1 + 0.2, 100.3},
        {0.1 + 0.2 - 0.3, 0.0},
        {0.3 - 0.1 - 0.2, 0.0},
        {-(0.1 + 0.2), -0.3},
        {0.5 * 3.3333, 1.66665},            // a product of four-place figures
        {1.2345 * 6.789, 8.3810205},        // eight places kept
        {third, third},                     // a genuine quotient
        {123456789012.34, 123456789012.34}, // exact figures stay
        {0.0001, 0.0001},
        {-0.0, 0.0},
        {42.0, 42.0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.in);
        const double got = exactFigure(c.in);
        EXPECT_EQ(got, c.out);
        EXPECT_FALSE(std::signbit(got) && got == 0);
    }
    EXPECT_TRUE(std::isnan(exactFigure(std::nan(""))));
}

} // namespace
