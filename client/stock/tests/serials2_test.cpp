// SPDX-License-Identifier: GPL-3.0-or-later
// Inbound serial entry of numbers pasted or scanned: a list pasted from a sheet into the
// fields of 手工/扫描输入序列号 entered at once, a copied cell's line break no part of
// its number, a character no list shows or a first number that is a second number of
// the bill refused where the number is entered rather than at the save, the editor
// opening on its first number and a refused number selected, so that a scan goes in
// and replaces it; a column pasted into 序列号离库's search marking those units. The
// buttons of 序列号查询 and of the stock-row picker, and Enter through the picker's boxes.
#include "client/common/clientcontext.h"
#include "client/common/detaillists.h"
#include "client/common/uihelpers.h"
#include "client/session/appsrvdisp.h"
#include "client/stock/serialentry.h"
#include "client/stock/tests/stockforms.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>

using namespace vendrel;
using namespace vendrel::client::stock;
using namespace stockforms;

namespace {

QStringList pairs(const SerialEntryResult &r)
{
    QStringList out;
    for (const SerialRow &row : r.rows)
        out << row.sn1 + QLatin1Char('/') + row.sn2.join(QLatin1Char(','));
    return out;
}

} // namespace

TEST(SerialPaste, AListPastedIntoTheFieldsIsEnteredAtOnce)
{
    UsedNumbers used;
    used.addFirst(QStringLiteral("AB12"));
    used.addSecond(QStringLiteral("P9"));
    // A column of a sheet: an empty cell, a number of the bill in another case, a comma,
    // a tab of two cells copied side by side; the second field's lines beside them.
    const QString seconds = QStringLiteral("Q1\r\np9\r\n\r\nQ4\r\n\r\nQ6\r\n");
    const SerialEntryResult r =
        typeSerials(QStringLiteral("S1\r\nS2\r\n\r\nab12\r\nS,3\r\nS4\tX\r\n"), &seconds, 0, 5, used);
    EXPECT_TRUE(r.refusal.isEmpty()) << r.refusal.toStdString();
    EXPECT_TRUE(r.several);
    EXPECT_EQ(pairs(r), (QStringList{"S1/Q1", "S2/"}));
    EXPECT_EQ(r.listed, (QStringList{"序列号2：p9，重复！", "序列号1：ab12，重复！", "序列号1：S,3，含有逗号字符！",
                                     "序列号1：S4\tX，含有不可见的字符！"}));
    EXPECT_TRUE(used.firstUsed(QStringLiteral("s2")));
    EXPECT_TRUE(used.secondUsed(QStringLiteral("q1")));

    // Two numbers where one more fits: refused whole, nothing taken.
    const SerialEntryResult over = typeSerials(QStringLiteral("T1\nT2"), nullptr, 4, 5, used);
    EXPECT_EQ(over.refusal, QStringLiteral("已输入和将要输入的序列号之和大于实际使用数量，请重新填写！"));
    EXPECT_EQ(over.focus, QStringLiteral("sn1"));
    EXPECT_TRUE(over.rows.isEmpty());
    EXPECT_FALSE(used.firstUsed(QStringLiteral("T1")));
    // Numbers of the list clash with each other as with the bill's.
    const SerialEntryResult twice = typeSerials(QStringLiteral("T1\rt1\r"), nullptr, 0, 5, used);
    EXPECT_EQ(pairs(twice), QStringList{"T1/"});
    EXPECT_EQ(twice.listed, QStringList{"序列号1：t1，重复！"});
}

// One number as the user types, scans or pastes one cell: a line break ending it is no
// part of it; a character no list shows inside it is refused here, as the save would.
TEST(SerialPaste, OneNumberLosesItsLineEndAndIsRefusedWithACharacterNoListShows)
{
    UsedNumbers used;
    const QString cell = QStringLiteral("R3\r\n"), tab = QStringLiteral("R\t4"), none;
    struct Case {
        const char *what;
        QString sn1;
        const QString *sn2;
        const char *refusal, *focus, *row;
    } cases[] = {
        {"a copied cell", QStringLiteral("C1\r\n"), nullptr, "", "", "C1/"},
        {"a cell after an empty one", QStringLiteral("\r\nC2\n"), nullptr, "", "", "C2/"},
        {"a copied cell of each field", QStringLiteral("C3\n"), &cell, "", "", "C3/R3"},
        {"a tab inside the first", QStringLiteral("C4\tX"), nullptr, "序列号1中含有不可见的字符，请重新填写！", "sn1",
         ""},
        {"a no-break blank", QStringLiteral("C4\u00A0X"), nullptr, "序列号1中含有不可见的字符，请重新填写！", "sn1",
         ""},
        {"a tab inside the second", QStringLiteral("C5"), &tab, "序列号2中含有不可见的字符，请重新填写！", "sn2", ""},
        {"line breaks only", QStringLiteral("\r\n\r\n"), nullptr, "序列号1不能为空，请重新填写！", "sn1", ""},
        {"an empty second", QStringLiteral("C6"), &none, "", "", "C6/"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const SerialEntryResult r = typeSerials(c.sn1, c.sn2, 0, 9, used);
        EXPECT_EQ(r.refusal, QString::fromUtf8(c.refusal));
        EXPECT_EQ(r.focus, QString::fromLatin1(c.focus));
        EXPECT_FALSE(r.several);
        EXPECT_EQ(pairs(r), *c.row ? QStringList{QString::fromUtf8(c.row)} : QStringList{});
    }
    EXPECT_EQ(secondNumberRefusal(QStringLiteral("P\tQ"), used),
              QStringLiteral("序列号2中含有不可见的字符，请重新填写！"));
    EXPECT_EQ(secondNumberRefusal(withoutLineEnd(QStringLiteral("P1\r\n")), used), QString());
    EXPECT_EQ(generateSerials({QStringLiteral("G\t"), {}, QStringLiteral("1"), QStringLiteral("2")}, 0, 9, used).listed,
              (QStringList{"序列号1：G\t1，含有不可见的字符！", "序列号1：G\t2，含有不可见的字符！"}));
    const QStringList device{QStringLiteral("D1"), QStringLiteral("D2\t2013-10-01"), QStringLiteral("D3")};
    const SerialEntryResult imported = importSerials(device, nullptr, 0, 9, used);
    EXPECT_EQ(pairs(imported), QStringList{"D1/"});
    EXPECT_EQ(imported.refusal, QStringLiteral("序列号1中含有不可见的字符，请查询！"));
    EXPECT_EQ(imported.focus, QStringLiteral("file1"));
}

// The save refuses a first number that stands as a second number of the goods, so the
// entry refuses it at once, however it comes in.
TEST(SerialPaste, AFirstNumberThatIsASecondNumberOfTheBillIsADuplicate)
{
    const auto withP1 = [] {
        UsedNumbers used;
        used.addFirst(QStringLiteral("A1"));
        used.addSecond(QStringLiteral("P1"));
        return used;
    };
    struct Case {
        const char *what;
        std::function<SerialEntryResult(UsedNumbers &)> enter;
        const char *refusal;
        QStringList listed;
    } cases[] = {
        {"typed",
         [](UsedNumbers &u) { return typeSerial(QStringLiteral("p1"), nullptr, 0, 5, u); },
         "序列号1：p1，重复！",
         {}},
        {"pasted",
         [](UsedNumbers &u) { return typeSerials(QStringLiteral("P2\np1"), nullptr, 0, 5, u); },
         "",
         {"序列号1：p1，重复！"}},
        {"generated",
         [](UsedNumbers &u) {
             return generateSerials({QStringLiteral("P"), {}, QStringLiteral("1"), QStringLiteral("2")}, 0, 5, u);
         },
         "",
         {"序列号1：P1，重复！"}},
        {"imported",
         [](UsedNumbers &u) {
             return importSerials({QStringLiteral("P2"), QStringLiteral("P1")}, nullptr, 0, 5, u);
         },
         "序列号1：P1，重复！",
         {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        UsedNumbers used = withP1();
        const SerialEntryResult r = c.enter(used);
        EXPECT_EQ(r.refusal, QString::fromUtf8(c.refusal));
        EXPECT_EQ(r.listed, c.listed);
        for (const SerialRow &row : r.rows)
            EXPECT_NE(row.sn1.toLower(), QStringLiteral("p1"));
    }
}

namespace {

class SerialScan : public StockFormTest {
protected:
    std::unique_ptr<FrameWindow> inboundEditor(int qty)
    {
        return open<FrameWindow>("TForm_ST_GoodsSN_EditSN2",
                                 {{"RowQty", qty},
                                  {"ReferBillType", 10},
                                  {"ReferBillId", 1},
                                  {"ReferDetailId", 4},
                                  {"DataSource3", QVariant::fromValue<QObject *>(&m_bill)}});
    }
    RowSet m_bill;
};

QLineEdit *field(QWidget *w, const char *name) { return w->findChild<QLineEdit *>(QString::fromLatin1(name)); }

} // namespace

// A sheet's column pasted into the field goes in whole and the fields are emptied for
// the next; after a refusal the refused number is selected, so that a scan replaces it
// instead of making one number of two.
TEST_P(SerialScan, APastedColumnGoesInAtOnceAndAScanAfterARefusalReplacesTheNumber)
{
    auto editor = inboundEditor(4);
    ASSERT_TRUE(editor);
    auto *list = editor->findChild<RowSet *>(QStringLiteral("ClientDataSet2"));
    ASSERT_NE(list, nullptr);
    QLineEdit *sn1 = field(editor.get(), "Edit3");
    QLineEdit *sn2 = field(editor.get(), "Edit10");
    ASSERT_TRUE(sn1 && sn2);

    sn1->setText(QStringLiteral("A1\r\nA2\r\nA1\r\n"));
    press(editor.get(), "SpeedButton3");
    EXPECT_EQ(column(*list, "sn1"), (QStringList{"A1", "A2"}));
    EXPECT_EQ(h.last(), "序列号1：A1，重复！\r\n");
    EXPECT_EQ(sn1->text(), QString()) << "the list is gone from the field";

    sn1->setText(QStringLiteral("a2"));
    QTest::keyClick(sn1, Qt::Key_Return);
    EXPECT_EQ(h.last(), "序列号1：a2，重复！\r\n");
    EXPECT_EQ(sn1->text(), QStringLiteral("a2")) << "the field keeps its text";
    EXPECT_EQ(sn1->selectedText(), QStringLiteral("a2"));
    QTest::keyClicks(sn1, "A3");
    QTest::keyClick(sn1, Qt::Key_Return);
    EXPECT_EQ(column(*list, "sn1"), (QStringList{"A1", "A2", "A3"})) << "the scan replaced the refused number";

    // With second numbers: Enter in the first field moves to the second with its text
    // selected, so that a scan there replaces what stood in it.
    tick(editor.get(), "CheckBox1", false);
    sn2->setText(QStringLiteral("old"));
    sn1->setText(QStringLiteral("A4"));
    QTest::keyClick(sn1, Qt::Key_Return);
    EXPECT_EQ(sn2->selectedText(), QStringLiteral("old"));
    QTest::keyClicks(sn2, "P4");
    QTest::keyClick(sn2, Qt::Key_Return);
    EXPECT_EQ(column(*list, "sn1"), (QStringList{"A1", "A2", "A3", "A4"}));
    EXPECT_EQ(column(*list, "sn2"), (QStringList{"", "", "", "P4"}));
    press(editor.get(), "SpdOperator");
    EXPECT_TRUE(editor->property("Accepted").toBool());
}

TEST_P(SerialScan, AFirstNumberThatIsAnotherRowsSecondNumberIsRefusedAtOnce)
{
    fillRows(m_bill, {"goodssn1detailid", "inreferbilltype", "inreferbillid", "inreferdetailid", "sn1", "sn2"},
             {{0, 10, 1, 99, "AB12", "P1"}});
    auto editor = inboundEditor(1);
    ASSERT_TRUE(editor);
    auto *list = editor->findChild<RowSet *>(QStringLiteral("ClientDataSet2"));
    ASSERT_NE(list, nullptr);
    type(editor.get(), "Edit3", "p1");
    press(editor.get(), "SpeedButton3");
    EXPECT_EQ(h.last(), "序列号1：p1，重复！\r\n");
    EXPECT_TRUE(list->isEmpty());
}

// The buttons of a bar, left to right.
QStringList barButtons(QWidget *w, const char *panel)
{
    QStringList out;
    auto *bar = w->findChild<QWidget *>(QString::fromLatin1(panel));
    if (!bar || !bar->layout())
        return out;
    for (int i = 0; i < bar->layout()->count(); ++i)
        if (auto *b = qobject_cast<QAbstractButton *>(bar->layout()->itemAt(i)->widget()))
            out << b->objectName() + QLatin1Char(' ') + b->text();
    return out;
}

QStringList popupItems(QWidget *w)
{
    QStringList out;
    if (auto *menu = w->findChild<QMenu *>(QStringLiteral("PopupMenu1")))
        for (QAction *a : menu->actions())
            if (!a->isSeparator())
                out << a->text();
    return out;
}

// 序列号查询 has 入库业务 and 出库业务 on its top bar beside 退出, and 在线帮助 in its
// popup between 导出Excel and 刷新; the stock-row picker has 业务明细 on its tool bar.
TEST_P(SerialScan, TheQueryAndThePickerOfferTheirDocumentsOnTheirBars)
{
    const qint64 goods =
        server->insert("insert into aa_goods (name, tablecode, checksn) values ('空调', 'K1', 1)", {}, "goodsid");
    const qint64 bill = server->insert("insert into st_inout (billcode, billdate, billtype, billstate) values "
                                       "('RK1', '2024-06-01', 0, 1)",
                                       {}, "inoutid");
    server->exec("insert into st_goodssn1detail (goodssnid, goodsid, sn1, inreferbilltype, inreferbillid, "
                 "inreferdetailid, billstate) values (1, ?, 'A001', 10, ?, 1, 0)",
                 {goods, bill});
    auto query = open<PagedList>("TForm_ST_GoodsSN_Query1");
    ASSERT_TRUE(query);
    EXPECT_EQ(barButtons(query.get(), "Panel1").mid(1),
              (QStringList{"SpBtAdd 入库业务", "SpBtEdit 出库业务", "SpBtClose 退出"}));
    EXPECT_EQ(popupItems(query.get()), (QStringList{"入库业务", "出库业务", "导出Excel", "在线帮助", "刷新"}));
    ASSERT_EQ(query->rows().rowCount(), 1);
    const qsizetype run = h.dialogsRun.size();
    press(query.get(), "SpBtEdit");
    EXPECT_EQ(h.dialogsRun.size(), run) << "a record in stock has no out document";
    h.drivers.push_back([](QDialog *) { return 0; });
    press(query.get(), "SpBtAdd");
    EXPECT_EQ(h.dialogsRun.value(h.dialogsRun.size() - 1), "TForm_ST_Inout_Edit1");

    auto picker = open<PagedList>("TForm_ST_GoodsSN_Select1", {{"Direction", 0}});
    ASSERT_TRUE(picker);
    EXPECT_EQ(barButtons(picker.get(), "Panel1"),
              (QStringList{"ToolButton1 确定", "ToolButton2 刷新", "ToolButton3 全部选中", "ToolButton4 全部取消",
                           "ToolButton7 业务明细", "ToolButton5 退出"}));
}

// The picker's boxes lead on with Enter as the list's own mode box does: the period to
// the search modes, the mode to the search text.
TEST_P(SerialScan, EnterInThePickersBoxesMovesOnToTheSearchText)
{
    auto picker = open<PagedList>("TForm_ST_GoodsSN_Select1", {{"Direction", 1}});
    ASSERT_TRUE(picker);
    QApplication::setActiveWindow(picker.get());
    ASSERT_TRUE(QTest::qWaitFor([] { return QApplication::focusWidget() != nullptr; }, 10000));
    auto *period = picker->findChild<QComboBox *>(QStringLiteral("ComboBox2"));
    ASSERT_NE(period, nullptr);
    period->setFocus();
    QTest::keyClick(period, Qt::Key_Return);
    ASSERT_NE(QApplication::focusWidget(), nullptr);
    EXPECT_EQ(QApplication::focusWidget()->objectName(), "ComboBox1");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget()->objectName(), "Edit1");
}

// A row of a quantity that is not whole opens no serial editor: no list of numbers
// would ever match it, and the save refuses it.
TEST_P(SerialScan, ARowOfAFractionalQuantityOpensNoSerialEditor)
{
    const qint64 store = server->insert("insert into aa_store (name, typeflag) values ('良品仓', 0)", {}, "storeid");
    const qint64 goods =
        server->insert("insert into aa_goods (name, tablecode, checksn) values ('空调', 'K1', 1)", {}, "goodsid");
    const QString staff = QString::number(clientContext().currentStaffId());
    QVariant master =
        requestArray(QStringList{"2", "0", "1", "0", "inoutid", "billdate,opid,billtype",
                                 QStringLiteral("'2024-06-01',%1,0").arg(staff), "1", "0", "0", staff, "1", ""});
    QVariant ins = requestArray(QStringList{"goodsid,storeid,qty,price,goodsamount,referbilltype",
                                            QStringLiteral("%1,%2,1.5,10,0,0").arg(goods).arg(store), "inoutdetailid=0",
                                            QString(), "inoutdetailid"});
    QVariant upd = requestArray(QStringList()), del = requestArray(QStringList());
    const WriteAnswer a =
        callServer([&](AppSrvDisp &d, QVariant &res) { return d.AA_EditBill(master, ins, upd, del, res); });
    ASSERT_TRUE(a.ok) << a.message.toStdString();

    auto bill = open<FrameWindow>("TForm_ST_GoodsSN");
    ASSERT_TRUE(bill);
    h.drivers.push_back([](QDialog *d) {
        auto *list = qobject_cast<PagedList *>(d);
        EXPECT_TRUE(list && list->rows().rowCount() == 1);
        if (list && list->rows().rowCount() > 0)
            list->setMark(0, true);
        trigger(d, "confirm");
        return 0;
    });
    trigger(bill.get(), "N1");
    auto *rows = bill->findChild<RowSet *>(QStringLiteral("ClientDataSet2"));
    ASSERT_TRUE(rows && rows->rowCount() == 1);
    const qsizetype run = h.dialogsRun.size();
    trigger(bill.get(), "N5");
    EXPECT_EQ(h.last(), "产品【空调】的数量不是整数，不能录入序列号！");
    EXPECT_EQ(h.dialogsRun.size(), run) << "no editor opened";
}

// The program pastes one line into every one-line box; the fields of serial numbers
// keep a pasted column's lines, so that Ctrl+V of a sheet's column enters its numbers
// rather than one number of them all.
TEST_P(SerialScan, CtrlVOfAColumnIntoTheNumberFieldEntersEachNumber)
{
    const std::unique_ptr<QObject> oneLine(installSingleLinePaste(qApp));
    QApplication::clipboard()->setText(QStringLiteral("A1\r\nA2\r\nA3\r\n"));
    QLineEdit other;
    QTest::keyClick(&other, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(other.text(), "A1 A2 A3") << "another box takes one line";

    auto editor = inboundEditor(3);
    ASSERT_TRUE(editor);
    QLineEdit *sn1 = field(editor.get(), "Edit3");
    ASSERT_NE(sn1, nullptr);
    QTest::keyClick(sn1, Qt::Key_V, Qt::ControlModifier);
    QTest::keyClick(sn1, Qt::Key_Return);
    auto *list = editor->findChild<RowSet *>(QStringLiteral("ClientDataSet2"));
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(column(*list, "sn1"), (QStringList{"A1", "A2", "A3"}));
    EXPECT_TRUE(sn1->text().isEmpty());
}

// 序列号离库: a column of numbers pasted into 序列号： and searched marks those units among
// the goods' numbers in stock; what is not among them stays in the field.
TEST_P(SerialScan, APastedColumnMarksThoseUnitsAmongTheOutboundCandidates)
{
    const qint64 goods =
        server->insert("insert into aa_goods (name, tablecode, checksn) values ('空调', 'K1', 1)", {}, "goodsid");
    for (const char *sn1 : {"A1", "A2", "A3"})
        server->exec("insert into st_goodssn1detail (goodssnid, goodsid, sn1, inreferbilltype, inreferbillid, "
                     "inreferdetailid, billstate) values (1, ?, ?, 10, 1, 1, 0)",
                     {goods, QString::fromLatin1(sn1)});
    const std::unique_ptr<QObject> oneLine(installSingleLinePaste(qApp));
    QApplication::clipboard()->setText(QStringLiteral("a1\r\nA3\r\n\r\nZ9\r\n"));
    auto editor =
        open<FrameWindow>("TForm_ST_GoodsSN_EditSN4", {{"RowQty", 2},
                                                       {"ReferBillType", 10},
                                                       {"ReferBillId", 2},
                                                       {"ReferDetailId", 2},
                                                       {"GoodsId", goods},
                                                       {"DataSource3", QVariant::fromValue<QObject *>(&m_bill)}});
    ASSERT_TRUE(editor);
    auto *candidates = editor->findChild<RowSet *>(QStringLiteral("ClientDataSet1"));
    ASSERT_TRUE(candidates && candidates->rowCount() == 3);
    QLineEdit *search = field(editor.get(), "Edit3");
    QTest::keyClick(search, Qt::Key_V, Qt::ControlModifier);
    QTest::keyClick(search, Qt::Key_Return);
    QStringList marked;
    for (int r = 0; r < candidates->rowCount(); ++r)
        if (candidates->value(r, u"selectflag").toBool())
            marked << candidates->value(r, u"sn1").toString();
    marked.sort();
    EXPECT_EQ(marked, (QStringList{"A1", "A3"}));
    EXPECT_EQ(search->text(), "Z9");
    EXPECT_EQ(search->selectedText(), "Z9");
    press(editor.get(), "SpeedButton10");
    auto *chosen = editor->findChild<RowSet *>(QStringLiteral("ClientDataSet2"));
    ASSERT_NE(chosen, nullptr);
    QStringList taken = column(*chosen, "sn1");
    taken.sort();
    EXPECT_EQ(taken, (QStringList{"A1", "A3"}));
}

// 输入序列号2 takes a pasted column of second numbers line by line onto the rows in
// turn, and stops at the first refused one, kept in the field with those after it.
TEST_P(SerialScan, APastedColumnOfSecondNumbersGoesOntoTheRowsInTurn)
{
    auto editor = inboundEditor(3);
    ASSERT_TRUE(editor);
    auto *list = editor->findChild<RowSet *>(QStringLiteral("ClientDataSet2"));
    ASSERT_NE(list, nullptr);
    type(editor.get(), "Edit1", "A");
    type(editor.get(), "Edit4", "1");
    type(editor.get(), "Edit5", "3");
    press(editor.get(), "SpeedButton1");
    ASSERT_EQ(column(*list, "sn1"), (QStringList{"A1", "A2", "A3"}));
    list->setCurrentRow(0);
    QString left, selected;
    h.drivers.push_back([&](QDialog *d) {
        EXPECT_EQ(d->objectName(), "TForm_ST_GoodsSN_EditSN3");
        type(d, "Edit1", "P1\r\nP2\r\n\r\np1\r\nP4\r\n");
        press(d, "BitBtn1");
        left = text(d, "Edit1");
        selected = d->findChild<QLineEdit *>(QStringLiteral("Edit1"))->selectedText();
        return 0;
    });
    press(editor.get(), "SpeedButton6");
    EXPECT_EQ(column(*list, "sn2"), (QStringList{"P1", "P2", ""}));
    EXPECT_EQ(h.last(), "序列号2：p1，重复！\r\n");
    EXPECT_EQ(left, "p1\r\nP4");
    EXPECT_EQ(selected, left);
}

// The editor opens with its first number's field focused: a unit scanned at once goes
// in, not onto the button that stands first in the window.
TEST_P(SerialScan, AScanAsTheInboundEditorOpensGoesIntoTheFirstNumber)
{
    auto editor = inboundEditor(1);
    ASSERT_TRUE(editor);
    QApplication::setActiveWindow(editor.get());
    ASSERT_TRUE(QTest::qWaitFor([] { return QApplication::focusWidget() != nullptr; }, 10000));
    QWidget *focused = QApplication::focusWidget();
    EXPECT_EQ(focused->objectName(), "Edit3");
    QTest::keyClicks(focused, "A1");
    QTest::keyClick(focused, Qt::Key_Return);
    auto *list = editor->findChild<RowSet *>(QStringLiteral("ClientDataSet2"));
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(column(*list, "sn1"), QStringList{"A1"});
}

VENDREL_LIVE_BACKENDS(SerialScan);
