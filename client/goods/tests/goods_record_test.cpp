// SPDX-License-Identifier: GPL-3.0-or-later
// The goods record's lists and checks without a server: what a new record sends, what
// a change sends, and which check a save fails first.
#include "client/goods/goodsrecord.h"

#include <gtest/gtest.h>

using namespace vendrel::client::goods;

namespace {

// Table-driven tests pin the exact SQL text, check results and number texts that the goods
// functions return. Each table row builds a record through filled, passes it to the function under
// test and carries a description that names the row when it fails. The insert and change tests
// pass this fixed stamp and operator id 7, so the updatetime and updateopid parts of the expected
// lists stay constant.
const QString kStamp = QStringLiteral("2026-01-02 03:04:05");

// The pairs are applied last and so override the defaults: {"storeid", "0"} replaces store 3. With
// no pairs the record has a name and a store but no code, so a check of it can fail only on the
// code.
GoodsRecord filled(std::initializer_list<std::pair<const char *, QString>> values)
{
    GoodsRecord r = blankGoods(0);
    r[QStringLiteral("fullname")] = QStringLiteral("冰箱");
    r[QStringLiteral("storeid")] = QStringLiteral("3");
    for (const auto &[column, value] : values)
        r[QString::fromLatin1(column)] = value;
    return r;
}

TEST(GoodsRecord, ANewRecordSendsOnlyWhatHoldsAValue)
{
    struct Case {
        const char *what;
        GoodsRecord record;
        bool autoCode;
        QString columns, values;
    };
    // The lists follow a fixed column order, not the order of assignment. A typed tablecode comes
    // first; one to be drawn comes last and has no entry in the values, leaving six columns to
    // five values. A price typed as 0.00 is sent while a plain 0 is left out, and a ticked flag
    // goes out as -1.
    const Case cases[] = {
        {"blank but the required fields; the code drawn last", filled({}), true,
         "fullname,goodsflag,storeid,updatetime,updateopid,tablecode", "'冰箱','0',3,'2026-01-02 03:04:05',7"},
        {"a code typed, a zero price typed as 0.00, a ticked flag, a mode", filled({{"tablecode", "O'K"},
                                                                                     {"sprice", "0.00"},
                                                                                     {"pprice", "0"},
                                                                                     {"install", "1"},
                                                                                     {"dispatchflag", "2"},
                                                                                     {"dispatchrate", "0.1"}}),
         true, "tablecode,fullname,goodsflag,dispatchflag,dispatchrate,storeid,sprice,install,updatetime,updateopid",
         "'O''K','冰箱','0','2',0.1,3,0.00,-1,'2026-01-02 03:04:05',7"},
        {"the short name with its name code; no code and none drawn", filled({{"name", "冰箱"}}), false,
         "name,namecode,fullname,goodsflag,storeid,updatetime,updateopid",
         "'冰箱','BX','冰箱','0',3,'2026-01-02 03:04:05',7"},
        {"a number that is no plain decimal leaves in its general form, a text that is none as nothing",
         filled({{"lprice1", "1e2"}, {"lprice2", "1 or 1=1"}, {"warningdays", "x"}}), false,
         "fullname,goodsflag,storeid,lprice1,updatetime,updateopid", "'冰箱','0',3,100,'2026-01-02 03:04:05',7"},
    };
    for (const Case &c : cases) {
        const GoodsLists l = goodsInsertLists(c.record, c.autoCode, kStamp, 7);
        EXPECT_EQ(l.columns, c.columns) << c.what;
        EXPECT_EQ(l.values, c.values) << c.what;
    }
}

TEST(GoodsRecord, AChangeSendsWhatDiffersAsNumbersCompare)
{
    const GoodsRecord loaded = filled({{"tablecode", "G1"}, {"sprice", "10"}, {"brandid", "4"}, {"useflag", "0"},
                                       {"providerdays", "30"}});
    struct Case {
        const char *what;
        GoodsRecord now;
        QString set;
    };
    // Fields compare by value, so 030 equals 30. A lookup set to 0 becomes NULL, and a changed
    // name brings its namecode along. The stamp and operator are added only when something else
    // differs; otherwise the whole list is empty.
    const Case cases[] = {
        {"10.00 over 10, 30 over 30: nothing", filled({{"tablecode", "G1"}, {"sprice", "10.00"}, {"brandid", "4"},
                                                        {"providerdays", "030"}}),
         ""},
        {"a lookup cleared, a flag ticked, a price changed",
         filled({{"tablecode", "G1"}, {"sprice", "12.5"}, {"brandid", "0"}, {"useflag", "1"}, {"providerdays", "30"}}),
         "brandid=NULL,sprice=12.5,useflag=-1,updatetime='2026-01-02 03:04:05',updateopid=7"},
        {"the short name with its name code, quotes doubled",
         filled({{"tablecode", "G1"}, {"name", "O'冰"}, {"sprice", "10"}, {"brandid", "4"}, {"providerdays", "30"}}),
         "name='O''冰',namecode='O''B',updatetime='2026-01-02 03:04:05',updateopid=7"},
        {"a fixed list with no item selected is unchanged",
         filled({{"tablecode", "G1"}, {"goodsflag", ""}, {"sprice", "10"}, {"brandid", "4"}, {"providerdays", "30"}}),
         ""},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(goodsSetList(c.now, loaded, kStamp, 7), c.set) << c.what;
        // Both functions must agree on what counts as a change, or a record reported as changed
        // could yield an empty SET list.
        EXPECT_EQ(sameGoods(c.now, loaded), c.set.isEmpty()) << c.what;
    }
    // With the code unchanged, a comparison on tablecode would find the record itself, so the
    // condition tests for a negative id instead.
    EXPECT_EQ(goodsDuplicateCondition(loaded, &loaded), "goodsid<0");
    EXPECT_EQ(goodsDuplicateCondition(filled({{"tablecode", "G'2"}}), &loaded), "tablecode='G''2'");
}

TEST(GoodsRecord, ChecksCountBytesAndRequireTheCodeUnlessDrawn)
{
    struct Case {
        const char *what;
        GoodsRecord r;
        // 0 is a new record, 1 a change. Drawing the code applies only to 0: a change without a
        // code fails even with autoCode set.
        int mode;
        bool autoCode;
        // The control is the name of the input the message belongs to; both are empty when the
        // record passes.
        QString message, control;
    };
    const Case cases[] = {
        {"fifty Chinese characters fill the full name", filled({{"fullname", QString(50, QChar(0x51B0))}}), 0, true,
         "", ""},
        {"fifty-one do not", filled({{"fullname", QString(51, QChar(0x51B0))}}), 0, true, "产品全称太长，请重新输入！",
         "Edit1"},
        {"a full name of blanks is a name", filled({{"fullname", "  "}}), 0, true, "", ""},
        {"no code and none drawn", filled({}), 0, false, "产品编号不能为空！", "Edit2"},
        {"a change needs its code", filled({}), 1, true, "产品编号不能为空！", "Edit2"},
        {"twenty-six Chinese characters overfill the code", filled({{"tablecode", QString(26, QChar(0x51B0))}}), 1, true,
         "产品编号太长，请重新输入！", "Edit2"},
        {"no default store", filled({{"storeid", "0"}}), 0, true, "默认仓库不能为空，请重新输入！", "BoxStock1"},
        {"a custom field of 51 bytes", filled({{"userdef3", QString(51, 'x')}}), 0, true, "产品自定义3太长，请重新输入！",
         "ZDY3"},
    };
    for (const Case &c : cases) {
        const GoodsCheck k = checkGoods(c.r, c.mode, c.autoCode);
        EXPECT_EQ(k.message, c.message) << c.what;
        EXPECT_EQ(k.control, c.control) << c.what;
    }
}

TEST(GoodsRecord, LeavingANumberBoxKeepsOnlyNumbers)
{
    EXPECT_EQ(numberText(GoodsKind::Number, "sprice", "abc"), "0");
    EXPECT_EQ(numberText(GoodsKind::Number, "sprice", "12.50"), "12.50");
    // Full-width digits and the full-width point are turned into their ASCII forms.
    EXPECT_EQ(numberText(GoodsKind::Number, "sprice", "１２．５０"), "12.50");
    // The currency sign and the thousands comma are dropped, and the digits around them are kept.
    EXPECT_EQ(numberText(GoodsKind::Number, "sprice", "¥1,200"), "1200");
    EXPECT_EQ(numberText(GoodsKind::Whole, "warningdays", "１５"), "15");
    // A whole number is stricter: one trailing character turns the entire text into 0.
    EXPECT_EQ(numberText(GoodsKind::Whole, "warningdays", "15天"), "0");
    // The column matters as well as the kind: -3 becomes 0 for providerdays but stays -3 for
    // warningdays.
    EXPECT_EQ(numberText(GoodsKind::Whole, "providerdays", "-3"), "0");
    EXPECT_EQ(numberText(GoodsKind::Whole, "warningdays", "-3"), "-3");
    // A fraction is not cut down to 1; the text as a whole is refused.
    EXPECT_EQ(numberText(GoodsKind::Whole, "warningdays", "1.5"), "0");
}

} // namespace
