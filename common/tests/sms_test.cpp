// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/sms.h"

#include <gtest/gtest.h>

using vendrel::sms::fillTemplate;
using vendrel::sms::mobileNumberIn;

TEST(SmsTemplate, FillsEveryPlaceholderInOnePass)
{
    QStringList values(13);
    values[0] = QStringLiteral("王五");
    values[1] = QStringLiteral("<预约时间>"); // a value holding a later placeholder stays as typed
    values[4] = QStringLiteral("2013-11-20 09:00");
    values[12] = QStringLiteral("2012-01-01");
    struct Case {
        const char *text, *expected;
    } cases[] = {
        {"<客户名称>您好，<客户名称>", "王五您好，王五"},                  // twice
        {"联系人<联系人>，预约<预约时间>", "联系人<预约时间>，预约2013-11-20 09:00"},
        {"<机器品牌><报称故障>", ""},                                       // empty values
        {"<购买日期>", "2012-01-01"},
        {"<客户名称", "<客户名称"},                                          // not closed
        {"", ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(fillTemplate(QString::fromUtf8(c.text), values), QString::fromUtf8(c.expected)) << c.text;
    // Fewer values than placeholders: the missing ones are empty.
    EXPECT_EQ(fillTemplate(QStringLiteral("<购买日期>!"), {}), QStringLiteral("!"));
}

TEST(SmsMobileNumber, FindsTheFirstMobileOfAnyPrefix)
{
    struct Case {
        const char *text, *expected;
    } cases[] = {
        {"张三 13912345678", "13912345678"},
        {"电话：027-88888888 手机17700001111", "17700001111"},
        {"14712345678", "14712345678"},
        {"19912345678,13012345678", "19912345678"},
        {"12012345678", "12012345678"}, // no mobile, but 11 leading digits
        {"0271-1234567", ""},
        {"+86 13912345678", "13912345678"},
        {"139 1234 5678", ""},          // spaced: no run of 11 digits
        {"１３９１２３４５６７８", ""}, // full-width digits: two bytes each, none a digit
        {"1391234567", ""},
        {"一二三四五13", ""}, // Chinese characters count two bytes, no digits
        {"", ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(mobileNumberIn(QString::fromUtf8(c.text)), QString::fromUtf8(c.expected)) << c.text;
}
