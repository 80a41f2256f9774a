// SPDX-License-Identifier: GPL-3.0-or-later
// The right-code table: codes and the cells they name, the special areas, codes that
// name no cell, and a walk over the whole table.
#include "common/rightcodes.h"

#include <QSet>
#include <gtest/gtest.h>

using namespace vendrel;
using rightcodes::Cell;

namespace {

// Cells count area, item and column from 1 and the table's lists from 0, hence the three
// subtractions. Nothing is range-checked here, so pass only a cell that cellOf has returned.
QString itemCaption(const Cell &c) { return rightcodes::areas()[c.area - 1].items[c.item - 1].toString(); }

// Column 1 is the first operation, although its code ends in 02: the last two digits are the
// column plus one.
QString operationCaption(const Cell &c) { return rightcodes::areas()[c.area - 1].operations[c.column - 1].toString(); }

TEST(RightCodes, CodesNameTheirCellsAndOthersNameNone)
{
    struct Case {
        const char *code;
        std::optional<Cell> cell; // nothing: names no cell
        const char *item = "";
        const char *operation = "";
    };
    // A code is two digits of area, three of item and two of column plus one: "2507004" splits
    // into 25, 070 and 04, which is Cell{25, 70, 3}. The refused ones go one step past a bound or
    // break the form. " 100102" and "-100102" have the right length, but a number parser taking
    // the first two characters would accept " 1" or "-1". The full-width zero is a digit to
    // Unicode, so only ASCII digits may count.
    const Case cases[] = {
        {"0100102", Cell{1, 1, 1}, "基础信息", "浏览"},  // the first code
        {"3200108", Cell{32, 1, 7}, "工程查询", "隐藏"}, // the last
        {"2200204", Cell{22, 2, 3}, "产品目录", "修改"},
        {"3000120", Cell{30, 1, 19}, "工程施工", "反确认完工"},
        {"3000121", Cell{30, 1, 20}, "工程施工", "取消派工"},
        {"3000122", Cell{30, 1, 21}, "工程施工", "打印"},
        {"3000123", Cell{30, 1, 22}, "工程施工", "隐藏"},
        {"3000124", {}},
        {"3100102", Cell{31, 1, 1}, "工程审核", "浏览"},
        {"3100103", Cell{31, 1, 2}, "工程审核", "修改服务单"},
        {"2300610", Cell{23, 6, 9}, "应收应付查询", "隐藏"},
        {"2300611", Cell{23, 6, 10}, "应收应付查询", "注销撤销"},
        {"2600102", Cell{26, 1, 1}, "基础数据", "隐藏"},
        {"2601402", Cell{26, 14, 1}, "工程管理", "隐藏"},
        {"2600103", {}},
        {"2601502", {}},
        {"2700202", Cell{27, 2, 1}, "查看其他业务员业务", "限制"},
        {"2702502", Cell{27, 25, 1}, "授权销售最低价（反限制）", "限制"},
        {"2702602", Cell{27, 26, 1}, "查看库存成本价", "限制"},
        {"2700203", {}},
        {"2702702", {}},
        {"0400902", Cell{4, 9, 1}, "促销方案查询", "浏览"},
        {"0401002", {}}, // area 04 has nine items
        {"2507004", Cell{25, 70, 3}, "工程明细表", "隐藏"},
        {"2507104", {}},
        {"0100101", {}}, // no code has operation 01 or 00
        {"0100100", {}},
        {"0100002", {}},
        {"0000102", {}},
        {"3300102", {}},
        {"010010", {}},
        {"01001020", {}},
        {" 100102", {}},
        {"-100102", {}},
        {"01001O2", {}},
        {"０100102", {}},
        {"", {}},
    };
    for (const Case &c : cases) {
        const QString code = QString::fromUtf8(c.code);
        SCOPED_TRACE(c.code);
        const std::optional<Cell> cell = rightcodes::cellOf(code);
        // Two empty optionals compare equal, so this line also covers the codes that name no cell.
        EXPECT_EQ(cell, c.cell);
        EXPECT_EQ(rightcodes::isKnown(code), c.cell.has_value());
        // Without a cell there is nothing to dereference. A lookup that wrongly failed has been
        // reported above, and the remaining cases still run.
        if (!c.cell || !cell)
            continue;
        EXPECT_EQ(rightcodes::codeOf(*cell), code);
        EXPECT_EQ(itemCaption(*cell), QString::fromUtf8(c.item));
        EXPECT_EQ(operationCaption(*cell), QString::fromUtf8(c.operation));
    }
    // The way back has bounds of its own: area 4 has nine items and area 30 has 22 operations, so
    // item 10 and column 23 give an empty text instead of a code.
    for (const Cell &outside : {Cell{0, 1, 1}, Cell{33, 1, 1}, Cell{4, 10, 1}, Cell{30, 1, 23}, Cell{1, 1, 0}})
        EXPECT_EQ(rightcodes::codeOf(outside), QString())
            << outside.area << "/" << outside.item << "/" << outside.column;
}

TEST(RightCodes, TheTableHas32Areas248ItemsAnd1415Codes)
{
    const auto areas = rightcodes::areas();
    // This must stop the test on failure, since the loop below indexes the areas up to 31.
    ASSERT_EQ(areas.size(), 32u);
    // Both count lists are indexed by area minus one. They are written out by hand so that a row
    // lost from one area and gained in another, which leaves the totals alone, still shows.
    const int items[] = {21, 8, 4, 9, 1, 1,  1,  1,  1,  1,  1,  1, 1, 1, 1, 1,
                         1,  1, 1, 1, 1, 32, 11, 31, 70, 14, 26, 1, 1, 1, 1, 1};
    const int operations[] = {6,  6, 8, 9, 5, 6, 12, 6, 4, 16, 14, 8, 7, 4,  17, 7,
                              15, 8, 7, 8, 4, 9, 10, 9, 3, 1,  1,  5, 9, 22, 10, 7};
    int itemCount = 0, operationCount = 0;
    QSet<QString> codes;
    for (int a = 1; a <= 32; ++a) {
        SCOPED_TRACE(a);
        const rightcodes::Area &area = areas[a - 1];
        EXPECT_EQ(int(area.items.size()), items[a - 1]);
        EXPECT_EQ(int(area.operations.size()), operations[a - 1]);
        itemCount += int(area.items.size());
        operationCount += int(area.operations.size());
        // Every code of the area and one step beyond each bound: exactly the cells are known.
        for (int i = 0; i <= int(area.items.size()) + 1; ++i)
            for (int k = -1; k <= int(area.operations.size()) + 1; ++k) {
                // The column is written plus one, so k = -1 and k = 0 produce the endings 00 and
                // 01, which no code has. The largest values are item 71 and ending 24, so the
                // padded text keeps its seven digits.
                const QString code = QStringLiteral("%1%2%3")
                                         .arg(a, 2, 10, QLatin1Char('0'))
                                         .arg(i, 3, 10, QLatin1Char('0'))
                                         .arg(k + 1, 2, 10, QLatin1Char('0'));
                const bool inside = i >= 1 && i <= int(area.items.size()) && k >= 1 && k <= int(area.operations.size());
                EXPECT_EQ(rightcodes::isKnown(code), inside) << code.toStdString();
                if (inside) {
                    EXPECT_EQ(rightcodes::codeOf({a, i, k}), code);
                    // A set holds a code once however often it is inserted, so its final size
                    // counts distinct codes.
                    codes.insert(code);
                }
            }
        // "隐藏" is the last operation everywhere but in area 23 (followed by "注销撤销")
        // and area 27, whose one operation is "限制".
        const QString last = area.operations.back().toString();
        // Index 8 is column 9, the code ending 10, as in "2300610" above.
        if (a == 23)
            EXPECT_EQ(area.operations[8], u"隐藏");
        EXPECT_EQ(last, a == 23   ? QStringLiteral("注销撤销")
                        : a == 27 ? QStringLiteral("限制")
                                  : QStringLiteral("隐藏"));
    }
    EXPECT_EQ(itemCount, 248);
    EXPECT_EQ(operationCount, 263);
    // This is the sum over the areas of items times operations, for example 21 * 6 = 126 for area
    // 1 and 70 * 3 = 210 for area 25. It is not the product of the two totals above.
    EXPECT_EQ(codes.size(), 1415);
    // The area constants count from 1 like a cell's area, so they too need the subtraction.
    EXPECT_EQ(areas[rightcodes::kMenuArea - 1].caption, u"菜单管理");
    EXPECT_EQ(areas[rightcodes::kRestrictionArea - 1].caption, u"其它");
}

} // namespace
