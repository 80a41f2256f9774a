#include "common/codepage.h"

#include <gtest/gtest.h>

using namespace vendrel;

// GBK counts a Chinese character as two bytes and lacks what is outside it (an emoji),
// which becomes '?' when asked; GB18030 holds every character and reads GBK's bytes as
// GBK does.
TEST(CodePage, GbkAndGb18030BothWays)
{
    const QString text = QStringLiteral("空调A😀");
    EXPECT_EQ(toCodePage("GBK", QStringLiteral("空调A"), true), QByteArray("\xbf\xd5\xb5\xf7"
                                                                           "A"));
    const std::optional<QByteArray> gbk = toCodePage("GBK", text, true);
    ASSERT_TRUE(gbk);
    EXPECT_EQ(fromCodePage("GBK", *gbk), QStringLiteral("空调A?"));
    const std::optional<QByteArray> all = toCodePage("GB18030", text);
    ASSERT_TRUE(all);
    EXPECT_EQ(all->size(), 4 + 1 + 4);
    EXPECT_EQ(fromCodePage("GB18030", *all), text);
    EXPECT_EQ(fromCodePage("GB18030", QByteArray("\xbf\xd5\xb5\xf7")), QStringLiteral("空调"));
    EXPECT_EQ(toCodePage("GBK", QString()), QByteArray());
    EXPECT_EQ(fromCodePage("GBK", QByteArray()), QString());
    EXPECT_FALSE(toCodePage("no-such-page", text));
    EXPECT_FALSE(fromCodePage("no-such-page", *all));
}
