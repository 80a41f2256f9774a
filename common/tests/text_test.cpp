#include "common/text.h"

#include <gtest/gtest.h>

using namespace vendrel;

TEST(Text, WidthAndTruncation)
{
    struct Case {
        const char *in;
        int width;
        int cut;
        const char *out;
    };
    const Case cases[] = {
        {"", 0, 3, ""},
        {"abc", 3, 2, "ab"},
        {"空调abc", 7, 3, "空"},  // never half a wide character
        {"空调abc", 7, 4, "空调"},
        {"a😀b", 4, 2, "a"},       // a surrogate pair is one wide character
        {"a😀b", 4, 3, "a😀"},
        {"abc", 3, 0, ""},
        {"abc", 3, -1, ""},
    };
    for (const auto &c : cases) {
        const QString s = QString::fromUtf8(c.in);
        EXPECT_EQ(textWidth(s), c.width) << c.in;
        EXPECT_EQ(truncateText(s, c.cut), QString::fromUtf8(c.out)) << c.in << " " << c.cut;
    }
}
