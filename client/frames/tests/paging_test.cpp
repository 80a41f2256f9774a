// SPDX-License-Identifier: GPL-3.0-or-later
// The paging buttons as a table: (page, page count, button) -> page asked for, whether
// a request is sent, and which buttons are enabled after the answer.
#include "client/frames/pagedlist.h"

#include <gtest/gtest.h>

using vendrel::client::frames::Paging;
using A = Paging::Action;

namespace {
// "F P N L A": enabled buttons as letters, "-" for disabled.
std::string buttons(const Paging &p)
{
    return std::string() + (p.first ? 'F' : '-') + (p.prior ? 'P' : '-') + (p.next ? 'N' : '-') + (p.last ? 'L' : '-') +
           (p.all ? 'A' : '-');
}
} // namespace

TEST(Paging, ButtonsFollowThePageAndThePageCount)
{
    // The first answer of each list.
    struct First {
        int pages;
        std::string state;
    } firsts[] = {{0, "-----"}, {1, "-----"}, {2, "--NLA"}, {9, "--NLA"}};
    for (const First &f : firsts) {
        Paging p;
        p.answered(f.pages);
        EXPECT_EQ(buttons(p), f.state) << f.pages;
    }

    struct Case {
        int page, pages;
        A action;
        bool request;
        int pageAfter;
        std::string state; // after the answer (same page count)
    } cases[] = {
        {1, 3, A::Next, true, 2, "FPNLA"},  {2, 3, A::Next, true, 3, "FP--A"},
        {3, 3, A::Next, false, 3, "FP--A"},                                      // the last page asks nothing
        {2, 3, A::Prior, true, 1, "--NLA"}, {1, 3, A::Prior, false, 1, "--NLA"}, // page 1 asks nothing
        {2, 3, A::First, true, 1, "--NLA"}, {1, 3, A::Last, true, 3, "FP--A"},
        {1, 1, A::Last, true, 1, "-----"},
    };
    for (const Case &c : cases) {
        Paging p;
        p.answered(c.pages);
        // Walk to the starting page as the buttons would.
        while (p.page < c.page) {
            p.press(A::Next);
            p.answered(c.pages);
        }
        const bool request = p.press(c.action);
        if (request)
            p.answered(c.pages);
        SCOPED_TRACE(testing::Message() << "page " << c.page << " of " << c.pages << " action " << int(c.action));
        EXPECT_EQ(request, c.request);
        EXPECT_EQ(p.page, c.pageAfter);
        EXPECT_EQ(buttons(p), c.state);
    }
}

TEST(Paging, AllAsksForEveryRowAndDisablesEveryButtonUntilANewSearch)
{
    Paging p;
    p.answered(4);
    p.press(A::Next);
    p.answered(4);
    ASSERT_TRUE(p.press(A::All));
    EXPECT_FALSE(p.pagingOn);
    EXPECT_EQ(p.page, 1);
    p.answered(0); // an all-rows answer has no page count
    EXPECT_EQ(buttons(p), "-----");
    p.restart();
    EXPECT_TRUE(p.pagingOn);
    p.answered(4);
    EXPECT_EQ(buttons(p), "--NLA");
}
