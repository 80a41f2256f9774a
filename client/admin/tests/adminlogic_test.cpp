// SPDX-License-Identifier: GPL-3.0-or-later
// The decisions of the administration forms without widgets: the rights editor's
// marks and batch rules, the company record's SET list, the settings' normalisation
// and SET text, the bill-number preview, the question-search address and the tool
// bar's lists.
#include "client/admin/adminlogic.h"
#include "client/main/menutable.h"

#include <QUrlQuery>
#include <gtest/gtest.h>

using namespace vendrel;
using namespace vendrel::client::admin;
using rightcodes::Cell;

namespace {

// Keeps the order of the cells, so a failed comparison shows the codes as the batch produced them.
QStringList codesOf(const QVector<Cell> &cells)
{
    QStringList out;
    for (const Cell &c : cells)
        out << rightcodes::codeOf(c);
    return out;
}

} // namespace

TEST(RightsEditorMarks, OnlyChangedCellsTravelAscendingAndUnknownCodesAreNeverTakenIn)
{
    RightsMarks m;
    // 0401002 names no cell (area 04 has nine items): it is never loaded, so never sent.
    EXPECT_EQ(m.load({"3000122", "0100102", "0401002", " 2300611"}), 3);
    // A code is two digits of area, three of item and two of column plus one: 3000122 is area 30,
    // item 1, column 21. The entry 2300611 was loaded with a space in front and still counts.
    EXPECT_TRUE(m.marked({30, 1, 21}));
    EXPECT_TRUE(m.marked({23, 6, 10}));
    EXPECT_FALSE(m.hasChanges());
    // Ticked and ticked back: no change.
    m.toggle({1, 1, 2});
    // A change is measured against the loaded state, not by the number of clicks, so two toggles
    // cancel out.
    m.toggle({1, 1, 2});
    EXPECT_FALSE(m.hasChanges());
    EXPECT_FALSE(m.changed({1, 1, 2}));
    // Area 32 is set before area 30 on purpose: the lists checked below must come out ascending
    // and not in the order of the calls.
    m.set({32, 1, 7}, true);
    m.set({30, 1, 19}, true);
    m.set({1, 1, 1}, false);
    m.set({23, 6, 10}, false);
    m.set({4, 10, 1}, true); // outside the table: nothing
    EXPECT_EQ(m.granted(), QStringList({"3000120", "3200108"}));
    EXPECT_EQ(m.revoked(), QStringList({"0100102", "2300611"}));
    // accept() makes the present marks the new base. The differences are gone, but the marks
    // themselves stay.
    m.accept();
    EXPECT_FALSE(m.hasChanges());
    EXPECT_TRUE(m.marked({32, 1, 7}));
}

TEST(RightsEditorMarks, BatchRulesPerArea)
{
    // An item of 0 stands for the title row, a column of 0 for the fixed columns and an area of 0
    // for the overview; the cases with these expect no cells.
    struct Case {
        const char *what;
        RightsBatch op;
        int area, item, column;
        int cells;
        QStringList some; // codes among them
        QStringList none; // codes not among them
    };
    // In area 23 adding all takes 11 items by 9 columns, up to code 2300110, and leaves out column
    // 10 with code 2300111. Areas 26 and 27 have one column, which is also the last, so adding all
    // gives nothing there. Adding that column by itself does reach it: 14 cells in area 26.
    // Clearing has no such exception, as the 26 cells of area 27 and the full row of area 23 show.
    const QList<Case> cases = {
        // 添加所有权限 leaves the last column: in area 23 "注销撤销", in 26 and 27 everything.
        {"add all, area 23", RightsBatch::AddAll, 23, 0, 0, 11 * 9, {"2300110", "2301110"}, {"2300111", "2301111"}},
        {"add all, area 26", RightsBatch::AddAll, 26, 0, 0, 0, {}, {"2600102"}},
        {"add all, area 27", RightsBatch::AddAll, 27, 0, 0, 0, {}, {"2700602"}},
        {"add all, area 30", RightsBatch::AddAll, 30, 0, 0, 21, {"3000122", "3000102"}, {"3000123", "3100102"}},
        {"clear all, area 27", RightsBatch::ClearAll, 27, 0, 0, 26, {"2700102", "2702602"}, {}},
        {"clear a row, last column too", RightsBatch::ClearRow, 23, 6, 0, 10, {"2300602", "2300611"}, {"2300511"}},
        {"add a row of the title row", RightsBatch::AddRow, 23, 0, 0, 0, {}, {}},
        {"add a column", RightsBatch::AddColumn, 26, 0, 1, 14, {"2600102", "2601402"}, {}},
        {"a column of the fixed columns", RightsBatch::AddColumn, 26, 0, 0, 0, {}, {}},
        {"the overview", RightsBatch::AddAll, 0, 0, 0, 0, {}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QStringList codes = codesOf(batchCells(c.op, c.area, c.item, c.column));
        // The count catches extra cells that the sample codes below would not reveal.
        EXPECT_EQ(codes.size(), c.cells);
        for (const QString &s : c.some)
            EXPECT_TRUE(codes.contains(s)) << s.toStdString();
        for (const QString &s : c.none)
            EXPECT_FALSE(codes.contains(s)) << s.toStdString();
    }
}

TEST(CompanyRecord, ChangedBoxesOnlyWithQuotesDoubledAndByteLimits)
{
    // The position in the list selects the column: index 3 is fax and index 5 is adr.
    const QStringList loaded = {"公司", "张三", "1", "2", "3", "地址", "", "", ""};
    QStringList now = loaded;
    // No difference gives an empty list, which a caller can take as nothing to send.
    EXPECT_EQ(companySetList(loaded, now), QString());
    now[3] = "0755-88";
    EXPECT_EQ(companySetList(loaded, now), "fax='0755-88'");
    // The quote in the text must arrive doubled, or it would end the SQL string early.
    now[5] = "O'Neil路";
    EXPECT_EQ(companySetList(loaded, now), "fax='0755-88',adr='O''Neil路'");

    const auto &f = companyFields();
    QStringList texts(f.size());
    // Fifty Chinese characters at two bytes each reach the limit of 100 exactly. In UTF-8 they
    // would be 150 bytes, so the case also fixes which encoding is counted.
    texts[0] = QString(50, QChar(0x4e2d)); // 100 bytes
    texts[4] = "1234567890";
    EXPECT_EQ(firstTooLong(f, texts), -1);
    // Eleven characters, one more than the ten that passed in this box.
    texts[4] = "12345678901";
    EXPECT_EQ(firstTooLong(f, texts), 4);
    // Now both boxes are too long, 101 bytes in box 0 and 11 in box 4, so the answer shows which
    // one is reported.
    texts[0] += "x";
    EXPECT_EQ(firstTooLong(f, texts), 0) << "the first box in the table's order wins";
}

TEST(Settings, TheTableHas56ColumnsAndNormalisesNumbersOnLeaving)
{
    // Stops the test here if the size is wrong, since first() on an empty table would not be
    // valid.
    ASSERT_EQ(settingFields().size(), 56);
    EXPECT_EQ(settingFields().first().column, "pagecount");
    EXPECT_EQ(settingFields().last().column, "warningserviceparts");
    // Each column has its own fallback: text that is no number gives 30 for pagecount, 3 for
    // repairtimelimit and 0 for warningserviceparts. A fraction is treated by kind: "1.5" in
    // sysidlemin is no whole number and falls back to 0, while "7.6" in repairdays is rounded to
    // 8. A valid real number keeps its typed form without the blanks, so " 1e2" gives "1e2" and
    // not "100".
    struct Case {
        const char *column, *typed, *becomes;
    } cases[] = {
        {"pagecount", "", "30"},         {"pagecount", "0", "30"},        {"pagecount", "abc", "30"},
        {"pagecount", "50", "50"},       {"sysidlemin", "-5", "0"},       {"sysidlemin", "1.5", "0"},
        {"repairtimelimit", "x", "3"},   {"installtimelimit", "-1", "1"}, {"repairdays", "", "30"},
        {"repairdays", "7.6", "8"},      {"salerate", "0.17", "0.17"},    {"salerate", "-0.1", "0"},
        {"purchaserate", " 1e2", "1e2"}, {"providerahead", "12", "12"},   {"warningserviceparts", "w", "0"},
    };
    for (const Case &c : cases) {
        const SettingField *f = settingField(QString::fromLatin1(c.column));
        // Ends the test on an unknown column, because the pointer is dereferenced in the next
        // step.
        ASSERT_TRUE(f) << c.column;
        EXPECT_EQ(normaliseSetting(*f, QString::fromUtf8(c.typed)), QString::fromUtf8(c.becomes))
            << c.column << " " << c.typed;
    }
}

TEST(Settings, SetTextHoldsTheChangedColumnsOnly)
{
    QVariantMap stored, now;
    // Builds a state without changes: zero for numbers and checks, empty for texts and folders,
    // and in the second map the same values in the form the controls show.
    for (const SettingField &f : settingFields()) {
        stored.insert(f.column,
                      f.kind == SettingKind::Memo || f.kind == SettingKind::Folder ? QVariant(QString()) : QVariant(0));
        now.insert(f.column, shownSetting(f, stored.value(f.column)));
    }
    // A stored double and the text of the box must count as equal, or each save would send the
    // rate again.
    stored.insert("salerate", 0.17);
    now.insert("salerate", "0.17");
    EXPECT_EQ(settingsSetText(stored, now), QString()) << "nothing changed";
    // The three changes are entered in another order than the table's; the expected text has
    // pagecount first, so the table decides the order.
    now.insert("printview", "-1");
    now.insert("saleremark", "保修一年'含'");
    now.insert("pagecount", "50");
    EXPECT_EQ(settingsSetText(stored, now), "pagecount=50,printview=-1,saleremark='保修一年''含'''");
    // A tick may be stored as 1 while the box gives "-1". Both mean ticked: unticking sends
    // printview=0, and ticking again sends nothing.
    stored.insert("printview", 1);
    now.insert("printview", "0");
    // Section 1 is the second entry of the list, behind pagecount=50.
    EXPECT_EQ(settingsSetText(stored, now).section(',', 1, 1), "printview=0");
    now.insert("printview", "-1");
    EXPECT_FALSE(settingsSetText(stored, now).contains("printview")) << "ticked again: nothing for it";

    // Lengths: 500 bytes of terms pass, 501 do not; the first failing one wins.
    now.insert("saleremark", QString(250, QChar(0x4e2d)));
    EXPECT_EQ(firstTooLongSetting(now), -1);
    // Two texts are now too long, 501 bytes against 500 and 101 against 100. The message expected
    // below is that of installremark, which comes before staffpic in the table.
    now.insert("installremark", QString(501, QLatin1Char('a')));
    now.insert("staffpic", QString(101, QLatin1Char('a')));
    const int bad = firstTooLongSetting(now);
    ASSERT_GE(bad, 0);
    EXPECT_EQ(settingFields()[bad].tooLong, "安装条款太长，请重新输入！");
}

TEST(Settings, AChosenFolderGivesItsLastName)
{
    // Both kinds of slash separate, and one at the end is ignored. A root has no last name and
    // gives an empty text, which the settings dialog answers with a message.
    struct Case {
        const char *chosen, *name;
    } cases[] = {{"D:\\pic\\", "pic"}, {"/srv/pics/员工", "员工"}, {"/srv/pics/", "pics"}, {"D:\\", ""}, {"/", ""}};
    for (const Case &c : cases)
        EXPECT_EQ(folderName(QString::fromUtf8(c.chosen)), QString::fromUtf8(c.name)) << c.chosen;
}

TEST(BillNumberRules, PreviewAndCorrections)
{
    // A fixed day with a one-digit day of the month, so the examples also show that it is padded
    // to 03.
    const QDate day(2009, 12, 3);
    // The first five members are the rule as typed, the other four what the check must make of it.
    // Ids 16 and 21 get "-" for an empty separator, while id 6 may stay without one: 年 with 0001
    // gives CD20090001. An unknown code type turns into 自定义, and a start number outside the list
    // into 0001.
    struct Case {
        qint64 id;
        const char *mark, *codetype, *separator, *startno;
        const char *example, *codetypeAfter, *separatorAfter, *startnoAfter;
    } cases[] = {
        {6, "CD", "年月日", "-", "0001", "CD-2009-12-03-0001", "年月日", "-", "0001"},
        {6, "CD", "月日年", ".", "0001", "CD.12.03.2009.0001", "月日年", ".", "0001"},
        {6, "CD", "年", "", "0001", "CD20090001", "年", "", "0001"},
        {6, "CD", "自定义", "-", "001", "CD-001", "自定义", "-", "001"},
        {6, "CD", "年月", "-", "01", "CD-2009-12-01", "年月", "-", "01"},
        {6, "CD", "月年", "", "00000001", "CD12200900000001", "月年", "", "00000001"},
        // Row 16 without a separator takes "-", in the date part too, as the server's code does.
        {16, "HF", "年月日", "", "0001", "HF-2009-12-03-0001", "年月日", "-", "0001"},
        {21, "XX", "年", "", "01", "XX-2009-01", "年", "-", "01"},
        {6, "CD", "季度", "-", "1", "CD-0001", "自定义", "-", "0001"},
    };
    for (const Case &c : cases) {
        BillRuleRow r;
        r.billconfigid = c.id;
        r.billmark = QString::fromUtf8(c.mark);
        r.codetype = QString::fromUtf8(c.codetype);
        r.separator = QString::fromUtf8(c.separator);
        r.startno = QString::fromUtf8(c.startno);
        const BillRuleRow out = checkBillRule(r, day);
        // The expected example serves as the name of the case, since several cases share the same
        // id and mark.
        SCOPED_TRACE(c.example);
        EXPECT_EQ(out.example, QString::fromUtf8(c.example));
        EXPECT_EQ(out.codetype, QString::fromUtf8(c.codetypeAfter));
        EXPECT_EQ(out.separator, QString::fromUtf8(c.separatorAfter));
        EXPECT_EQ(out.startno, QString::fromUtf8(c.startnoAfter));
    }
}

TEST(QuestionSearch, TheAddressIsEncodedAndNeedsBothSettings)
{
    // The question holds characters with a meaning of their own in an address, and blanks at both
    // ends that must be dropped.
    const QUrl u = questionAddress("https://search.example.com", "  打印 设置 & c++ #1 100%  ", "support.example.cn");
    ASSERT_TRUE(u.isValid());
    EXPECT_EQ(u.scheme(), "https");
    EXPECT_EQ(u.host(), "search.example.com");
    EXPECT_EQ(u.path(), "/s");
    const QString encoded = u.toString(QUrl::FullyEncoded);
    EXPECT_FALSE(encoded.contains(' '));
    // A bare # would begin the fragment and cut the question off there.
    EXPECT_FALSE(encoded.contains('#'));
    // There is a single parameter, so any & left in the address would come from the question and
    // split it.
    EXPECT_EQ(encoded.count('&'), 0) << encoded.toStdString();
    // A plus sent as it is may be read as a blank by the server, so it has to travel as %2B.
    EXPECT_TRUE(encoded.contains("%2B%2B")) << "a plus stays a plus";
    EXPECT_EQ(QUrlQuery(u).queryItemValue("wd", QUrl::FullyDecoded), "打印 设置 & c++ #1 100% site:support.example.cn");
    EXPECT_EQ(questionAddress("search.example.com/", "x", "s.cn").toString(QUrl::FullyEncoded),
              "http://search.example.com/s?wd=x%20site%3As.cn");
    // An empty page, a blank site and the schemes file and javascript must each give an invalid
    // address.
    for (const auto &[page, site] : {std::pair{"", "s.cn"}, std::pair{"https://a.com", " "},
                                     std::pair{"file:///etc", "s.cn"}, std::pair{"javascript:alert(1)", "s.cn"}})
        EXPECT_FALSE(questionAddress(QString::fromUtf8(page), "x", QString::fromUtf8(site)).isValid()) << page;
}

TEST(Toolbar, FifteenEntriesSeparatorsStayAndBtnnoFollowsTheList)
{
    ToolbarLists l;
    // The separator is at index 0 and the twenty commands follow at 1 to 20, which makes the 21
    // entries checked below.
    l.available = {{kSeparatorCaption, kSeparatorItem, -1}};
    for (int i = 0; i < 20; ++i)
        l.available.append({QStringLiteral("命令%1").arg(i), QStringLiteral("N%1").arg(100 + i), -1});
    // Separators many times: the available list keeps its one separator.
    EXPECT_EQ(addToToolbar(l, 0), QString());
    EXPECT_EQ(addToToolbar(l, 0), QString());
    EXPECT_EQ(l.available.first().item, kSeparatorItem);
    EXPECT_EQ(l.available.size(), 21);
    // A command takes the first picture and leaves the available list.
    EXPECT_EQ(addToToolbar(l, 1), QString());
    // Two separators are already on the tool bar, so the command is its third entry, at index 2.
    EXPECT_EQ(l.toolbar.last().image, 0);
    EXPECT_EQ(l.available.size(), 20);
    // Index 1 is the first command left each time, because the list closes up after each one
    // taken. The ASSERT also ends the loop: a refused entry would not let the tool bar grow, and
    // the loop would go on for ever.
    while (l.toolbar.size() < kToolbarEntries)
        ASSERT_EQ(addToToolbar(l, 1), QString());
    // The sixteenth: refused by 添加 and by a drag from the available list.
    EXPECT_EQ(addToToolbar(l, 1), kToolbarFull);
    EXPECT_EQ(addToToolbar(l, 0), kToolbarFull);
    // The arguments are source on the tool bar or not, source index, target on the tool bar or
    // not, target index. A refused drag must leave the tool bar as it was, as the size check
    // shows.
    EXPECT_EQ(dragEntry(l, false, 1, true, 0), kToolbarFull);
    EXPECT_EQ(l.toolbar.size(), kToolbarEntries);
    // A drag within the tool bar moves, with the picture.
    l.toolbar[2].image = 7;
    // Index 2 holds the first command, behind the two separators; picture 7 makes it possible to
    // see that the picture moves along.
    const QString moved = l.toolbar[2].item;
    EXPECT_EQ(dragEntry(l, true, 2, true, 0), QString());
    EXPECT_EQ(l.toolbar[0].item, moved);
    EXPECT_EQ(l.toolbar[0].image, 7);
    // Off the tool bar: a separator disappears, a command returns at the end.
    const int available = int(l.available.size());
    EXPECT_EQ(dragEntry(l, true, 1, false, 0), QString()); // the first separator
    // The separator must not be added to the available list, which still has its own.
    EXPECT_EQ(l.available.size(), available);
    removeFromToolbar(l, 0);
    EXPECT_EQ(l.available.last().item, moved);
    // Off the tool bar a command has no picture: the 7 given above is reset to -1.
    EXPECT_EQ(l.available.last().image, -1);
    // 上移 / 下移 at the ends stay; btnno is the position.
    EXPECT_EQ(moveOnToolbar(l, 0, -1), 0);
    // The answer is the entry's new index, so a selection can follow it. Here it swaps a separator
    // at the top with the command below it.
    EXPECT_EQ(moveOnToolbar(l, 0, +1), 1);
    const QStringList values = toolbarValueLists(l.toolbar, 9);
    ASSERT_EQ(values.size(), l.toolbar.size());
    // The values are in the order opid, menuitem, btnno, imageno, btnflag. The first entry is now
    // a command with picture 0, hence three zeros after its item.
    EXPECT_EQ(values[0], QStringLiteral("9,'%1',0,0,0").arg(l.toolbar[0].item));
    // btnno is counted afresh from the list, so earlier moves and removals leave no gaps.
    for (int i = 0; i < values.size(); ++i)
        EXPECT_EQ(values[i].section(',', 2, 2), QString::number(i));
    EXPECT_EQ(toolbarColumnLists(2), QStringList(2, "opid,menuitem,btnno,imageno,btnflag"));
    l.toolbar = {{kSeparatorCaption, kSeparatorItem, 3}};
    // A separator is sent with picture -1 and flag 1, even though its entry holds picture 3.
    EXPECT_EQ(toolbarValueLists(l.toolbar, 9), QStringList({"9,'N0',0,-1,1"}));
}

TEST(Toolbar, TheMenuOffersVisibleCommandsOfTwoLevels)
{
    const QSet<QString> hidden = {QStringLiteral("N6"), QStringLiteral("N11")}; // 基础数据 (a top menu), 权限组
    // With everything visible and nothing placed, this is the largest list the menu can give; the
    // checks on the kind of entry run over it.
    const QVector<ToolEntry> all = menuCommands([](const QString &) { return true; }, {});
    const QVector<ToolEntry> offered =
        menuCommands([&](const QString &item) { return !hidden.contains(item); }, {QStringLiteral("N13")});
    QStringList items;
    for (const ToolEntry &e : offered)
        items << e.item;
    for (const ToolEntry &e : all) {
        // Each offered item must be found in the menu table, and the ASSERT guards the pointer
        // used next.
        const client::MenuEntry *m = client::menuEntry(e.item);
        ASSERT_TRUE(m);
        EXPECT_EQ(m->kind, client::MenuKind::Command) << e.item.toStdString();
        EXPECT_NE(e.caption, "-");
    }
    EXPECT_FALSE(items.contains("N11")) << "a hidden command";
    // N7 is not in the hidden set itself; it has to go because its top menu N6 is hidden. N56
    // tests the same one level further down.
    EXPECT_FALSE(items.contains("N7")) << "a command of a hidden top menu";
    EXPECT_FALSE(items.contains("N56")) << "a command of a sub-menu of a hidden top menu";
    EXPECT_FALSE(items.contains("N13")) << "a placed command";
    EXPECT_FALSE(items.contains("N129")) << "a sub-menu itself";
    EXPECT_TRUE(items.contains("N225"));
    // N225 before N2 shows that the list follows the menu and not the numbers. As N225 was found
    // above, its index is not -1, so the comparison also fails if N2 is missing.
    EXPECT_LT(items.indexOf("N225"), items.indexOf("N2")) << "menu order";
}
