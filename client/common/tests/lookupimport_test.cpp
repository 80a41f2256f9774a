// SPDX-License-Identifier: GPL-3.0-or-later
// The CSV lines of the look-up imports: a field in quotes, as a spreadsheet writes one
// when it quotes its texts, is read without its quotes; quotes that do not pair refuse
// the line.
#include "client/common/lookupimport.h"

#include <gtest/gtest.h>

using namespace vendrel::client;

TEST(LookupCsv, QuotedFieldsLoseTheirQuotesAndUnpairedQuotesRefuseTheLine)
{
    struct Case {
        const char *line;
        std::optional<QStringList> fields;
    } cases[] = {
        {"110000,北京市,1,", QStringList{"110000", "北京市", "1", ""}},
        {R"(110000,"北京市",1,"")", QStringList{"110000", "北京市", "1", ""}},
        {R"("027","","武汉市")", QStringList{"027", "", "武汉市"}},
        {R"(1,"甲,乙",1,)", QStringList{"1", "甲,乙", "1", ""}},
        {R"(1,"O""Neil",1,)", QStringList{"1", "O\"Neil", "1", ""}},
        {R"(1, "甲" ,1,)", QStringList{"1", "甲", "1", ""}},
        {R"(1,甲"乙,1,)", QStringList{"1", "甲\"乙", "1", ""}}, // a quote inside a field is a character
        {"", QStringList{""}},
        {R"(1,"北京,1,)", std::nullopt},
        {R"(1,"北京"市,1,)", std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(csvFields(QString::fromUtf8(c.line)), c.fields);
    }
    EXPECT_EQ(csvQuotesError(3), "第3行：引号不成对");
}
