// SPDX-License-Identifier: GPL-3.0-or-later
// 序列号录入 through a real server: a stock row picked once, its numbers made in the
// inbound editor and saved; the serialised row no longer offered; an outbound row
// choosing a record in stock with its second number. The inbound editor keeps numbers
// unique across the whole bill, imports a device's file pair and frees what it removes.
#include "client/common/clientcontext.h"
#include "client/common/clock.h"
#include "client/common/datagrid.h"
#include "client/common/detaillists.h"
#include "client/common/textutil.h"
#include "client/frames/pagedlist.h"
#include "client/frames/rowstyle.h"
#include "client/frames/tests/answerlosingrelay.h"
#include "client/session/appsrvdisp.h"
#include "client/stock/tests/stockforms.h"

#include <QLabel>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>
#include <tuple>

using namespace vendrel;
using namespace stockforms;

namespace {

// The fixture prepares stock by calling the server directly and not through the desks' forms, so a
// test of the serial forms depends on no other form. Results are read back both from the form's
// row sets and from the database tables, since a form may show what the server did not keep.
class SerialForms : public StockFormTest {
protected:
    // The ids by which a serial record refers to its stock movement: bill is the inoutid and row
    // the inoutdetailid.
    struct Movement {
        qint64 bill = 0, row = 0;
    };
    // An audited in/out bill of one row dated like the desks' today: 0 in, 1 out.
    Movement move(qint64 goodsId, qint64 storeId, int type, int qty)
    {
        const QString staff = QString::number(clientContext().currentStaffId());
        // The field list and the value list are matched by position, so a field added to one needs
        // its value in the other.
        QVariant master = requestArray(QStringList{"2", "0", "1", "0", "inoutid", "billdate,opid,billtype",
                                                   QStringLiteral("'2024-06-01',%1,%2").arg(staff).arg(type), "1", "0",
                                                   "0", staff, "1", ""});
        QVariant ins = requestArray(QStringList{"goodsid,storeid,qty,price,goodsamount,referbilltype",
                                                QStringLiteral("%1,%2,%3,10,0,0").arg(goodsId).arg(storeId).arg(qty),
                                                "inoutdetailid=0", QString(), "inoutdetailid"});
        QVariant upd = requestArray(QStringList());
        QVariant del = requestArray(QStringList());
        const WriteAnswer a =
            callServer([&](AppSrvDisp &d, QVariant &res) { return d.AA_EditBill(master, ins, upd, del, res); });
        // EXPECT and not ASSERT, because GoogleTest's fatal checks return without a value and
        // cannot stand in a function that returns one.
        EXPECT_TRUE(a.ok) << a.message.toStdString();
        const qint64 bill = a.number(2);
        // The bill was written with a single line, so asking by bill alone yields one definite row
        // id.
        return {bill,
                server->scalar("select inoutdetailid from st_inoutdetail where inoutid = ?", {bill}).toLongLong()};
    }
    // An audited dismantle (0) or assembly (1) of one head set in a store, with one part
    // each: the head moves on the bill's own line (row 0), so that the heads of two such
    // bills share their code and row and differ by their bill alone.
    qint64 combine(int type, qint64 head, qint64 part, qint64 storeId)
    {
        const QString staff = QString::number(clientContext().currentStaffId());
        // The head set is part of the master record, with a quantity of 1; only the part gets a
        // detail line below. That is why the head has no detail id of its own.
        QVariant master = requestArray(
            QStringList{"2", "3", "1", "0", "discombinid", "billdate,opid,billtype,storeid,goodsid,qty,price",
                        QStringLiteral("'2024-06-01',%1,%2,%3,%4,1,0").arg(staff).arg(type).arg(storeId).arg(head), "1",
                        "0", "0", staff, "1", ""});
        QVariant ins = requestArray(QStringList{"goodsid,storeid,qty,price,goodsamount",
                                                QStringLiteral("%1,%2,1,0,0").arg(part).arg(storeId),
                                                "discombindetailid=0", QString(), "discombindetailid"});
        QVariant upd = requestArray(QStringList());
        QVariant del = requestArray(QStringList());
        const WriteAnswer a =
            callServer([&](AppSrvDisp &d, QVariant &res) { return d.AA_EditBill(master, ins, upd, del, res); });
        EXPECT_TRUE(a.ok) << a.message.toStdString();
        return a.number(2);
    }
    // checksn marks goods that carry serial numbers; with 0 they stay out of the pickers. The name
    // is "产品" followed by the code, which lets a search by name find K1 through "产品K".
    qint64 serialGoods(const char *code, int checksn = 1)
    {
        return server->insert("insert into aa_goods (name, tablecode, checksn) values (?, ?, ?)",
                              {QStringLiteral("产品") + QString::fromLatin1(code), QString::fromLatin1(code), checksn},
                              "goodsid");
    }
    // For statements without parameters that yield a single number, mostly counts and states read
    // straight from the tables.
    qint64 count(const char *sql) { return server->scalar(QString::fromUtf8(sql)).toLongLong(); }

    // A driver of the row picker: checks its caption and rows, ticks the first.
    Headless::Driver pickFirst(const char *caption, int rows)
    {
        // The lambda copies caption and rows, as it runs only when the dialog opens, long after
        // pickFirst has returned. The caption must therefore be a string that still exists then,
        // such as a literal.
        return [caption, rows](QDialog *d) {
            auto *list = qobject_cast<PagedList *>(d);
            EXPECT_NE(list, nullptr);
            // The driver returns an int, so a fatal check cannot be used; the plain return keeps a
            // wrong dialog from being used through a null pointer.
            if (!list)
                return 0;
            EXPECT_EQ(d->windowTitle(), QString::fromUtf8(caption));
            EXPECT_EQ(list->rows().rowCount(), rows);
            if (list->rows().rowCount() > 0)
                list->setMark(0, true);
            // Confirmed even when the list is empty, so that the test for no offered rows goes
            // through the same steps as one with a row.
            trigger(d, "confirm");
            return 0;
        };
    }
};

// Finds a form's row set by its object name. It gives null when there is none, so tests check the
// result where a wrong name would otherwise crash them.
RowSet *rowsOf(QWidget *w, const char *name) { return w->findChild<RowSet *>(QString::fromLatin1(name)); }

} // namespace

// Follows two numbers from receipt to issue on one form. The steps build on each other: the
// outbound half can only choose A1 because the inbound half saved it with its second number B1.
TEST_P(SerialForms, NumbersAreEnteredForAStockRowAndChosenForItsWayOut)
{
    const qint64 good = store("良品仓", 0);
    const qint64 aircon = serialGoods("K1");
    const qint64 remote = serialGoods("Y1", 0);
    move(remote, good, 0, 1); // goods without serial numbers are never offered
    // Quantity 2 on one line: the bill gets one row that needs two serial numbers.
    const Movement in = move(aircon, good, 0, 2);

    auto bill = open<FrameWindow>("TForm_ST_GoodsSN");
    ASSERT_TRUE(bill);
    RowSet *rows = rowsOf(bill.get(), "ClientDataSet2");
    ASSERT_NE(rows, nullptr);
    // A driver must be queued before the action that opens its dialog, because the trigger returns
    // only after the dialog has been dealt with. The row is offered a second time since nothing
    // has been saved yet.
    h.drivers.push_back(pickFirst("引用入库明细", 1));
    trigger(bill.get(), "N1");
    h.drivers.push_back(pickFirst("引用入库明细", 1));
    trigger(bill.get(), "N1");
    ASSERT_EQ(rows->rowCount(), 1) << "a stock row picked twice is on the bill once";
    EXPECT_EQ(rows->value(0, u"referdetailid").toLongLong(), in.row);
    EXPECT_DOUBLE_EQ(rows->value(0, u"by_qty").toDouble(), 2);

    // The row has a quantity of 2 and no numbers. The count that follows shows that the refusal
    // came before anything was written.
    press(bill.get(), "BitBtn1");
    EXPECT_EQ(h.last(), "明细数量与序列号数量不符，请编辑！");
    EXPECT_EQ(count("select count(*) from st_goodssn"), 0);

    // Two numbers from a range, the first with a second number typed in its dialog.
    h.drivers.push_back([this](QDialog *d) {
        EXPECT_EQ(d->objectName(), "TForm_ST_GoodsSN_EditSN2");
        EXPECT_EQ(d->findChild<QLabel *>("Label11")->text(), "进库数量：2");
        // With prefix A and the range 1 to 2 the generator makes A1 and A2, just the quantity of
        // the row.
        type(d, "Edit1", "A");
        type(d, "Edit4", "1");
        type(d, "Edit5", "2");
        press(d, "SpeedButton1");
        // Queued from inside the running driver, as the dialog for the second number opens on top
        // of the editor and needs the next driver in turn.
        h.drivers.push_back([](QDialog *second) {
            type(second, "Edit1", "B1");
            press(second, "BitBtn1");
            return 0;
        });
        // The second number goes to the current row, so A1 has to be current before the button is
        // pressed.
        rowsOf(d, "ClientDataSet2")->setCurrentRow(0);
        press(d, "SpeedButton6");
        press(d, "SpdOperator");
        return 0;
    });
    trigger(bill.get(), "N5");
    EXPECT_EQ(rows->value(0, u"by_sn").toString(), "[A1,B1]、[A2]");
    auto *grid = bill->findChild<DataGrid *>("DBGridEh2");
    // The footer counts the serial numbers and not the bill's rows: one row, two numbers.
    EXPECT_EQ(grid->footerText(grid->findColumn("by_sn")), "2");

    press(bill.get(), "BitBtn1");
    ASSERT_EQ(h.last(), "保存成功！");
    EXPECT_EQ(count("select count(*) from st_goodssn1detail where billstate = 0"), 2);
    EXPECT_EQ(count("select count(*) from st_goodssn2detail where sn2 = 'B1'"), 1);
    EXPECT_EQ(rows->rowCount(), 0) << "a new bill after the save";

    // Both units now have their numbers on file, so the picker must open empty; confirming it adds
    // nothing.
    h.drivers.push_back(pickFirst("引用入库明细", 0));
    trigger(bill.get(), "N1");
    EXPECT_EQ(rows->rowCount(), 0) << "a serialised row is not offered again";

    // Out: one unit, the record A1 with its second number.
    const Movement out = move(aircon, good, 1, 1);
    // Index 1 turns the bill to outbound. It has to come before the picker is opened, as the
    // direction decides which rows are offered and under which caption.
    bill->findChild<QComboBox *>("BoxBillType")->setCurrentIndex(1);
    h.drivers.push_back(pickFirst("引用出库明细", 1));
    trigger(bill.get(), "N1");
    ASSERT_EQ(rows->rowCount(), 1);
    EXPECT_EQ(rows->value(0, u"referdetailid").toLongLong(), out.row);
    h.drivers.push_back([this](QDialog *d) {
        RowSet *firsts = rowsOf(d, "ClientDataSet1");
        RowSet *seconds = rowsOf(d, "ClientDataSet11");
        RowSet *chosen = rowsOf(d, "ClientDataSet2");
        // The two candidate lists are separate: first numbers in one, second numbers in the other,
        // tied together only when a choice is made.
        EXPECT_EQ(column(*firsts, "sn1"), (QStringList{"A1", "A2"}));
        EXPECT_EQ(column(*seconds, "sn2"), QStringList{"B1"});
        press(d, "SpeedButton1"); // 全选
        // Two records are marked for a quantity of one. The choice is refused whole; it does not
        // take the first and drop the second.
        press(d, "SpeedButton10");
        EXPECT_EQ(h.last(), "将离库的序列号大于实际使用数量，请重新选择！");
        EXPECT_EQ(chosen->rowCount(), 0);
        press(d, "SpeedButton3"); // 全清
        firsts->setValue(0, u"selectflag", true);
        press(d, "SpeedButton10");
        EXPECT_EQ(column(*chosen, "sn1"), QStringList{"A1"});
        EXPECT_EQ(column(*firsts, "sn1"), QStringList{"A2"}) << "a chosen record leaves the candidates";
        type(d, "Edit3", "A'");
        press(d, "BitBtn1");
        EXPECT_TRUE(firsts->isEmpty()) << "a quote is searched as itself";
        // The empty search brings back all candidates except A1, which sits on the chosen list
        // though the database still has it in stock.
        type(d, "Edit3", "");
        press(d, "BitBtn1");
        EXPECT_EQ(column(*firsts, "sn1"), QStringList{"A2"}) << "a search offers no record chosen on the bill";
        // The choose button works on the page that is open, so the page must be changed before a
        // second number can be taken.
        d->findChild<QTabWidget *>("PageControl1")->setCurrentIndex(1);
        seconds->setValue(0, u"selectflag", true);
        press(d, "SpeedButton10");
        EXPECT_EQ(column(*chosen, "sn2"), QStringList{"B1"});
        // Given back, both numbers return unmarked to the ends of their candidates.
        press(d, "SpeedButton9");
        EXPECT_TRUE(chosen->isEmpty());
        EXPECT_EQ(column(*firsts, "sn1"), (QStringList{"A2", "A1"}));
        EXPECT_EQ(column(*seconds, "sn2"), QStringList{"B1"});
        EXPECT_EQ(column(*firsts, "selectflag"), (QStringList{"false", "false"}));
        // A second number of another record stays among the candidates, named with the
        // record it was marked for.
        firsts->setValue(0, u"selectflag", true);
        // A1 was given back to the end of the list, so the mark just set on row 0 is on A2. The
        // page is turned back for the button to take first numbers.
        d->findChild<QTabWidget *>("PageControl1")->setCurrentIndex(0);
        press(d, "SpeedButton10");
        EXPECT_EQ(column(*chosen, "sn1"), QStringList{"A2"});
        d->findChild<QTabWidget *>("PageControl1")->setCurrentIndex(1);
        seconds->setValue(0, u"selectflag", true);
        // B1 belongs to A1 while A2 is chosen. Neither the text nor the id of B1 may reach the
        // chosen row, or the save would send out a second number of a record that stays in stock.
        press(d, "SpeedButton10");
        EXPECT_EQ(h.last(), "第二序列号【B1】不属于所选序列号【A2】！");
        EXPECT_EQ(column(*chosen, "sn2"), QStringList{""});
        EXPECT_EQ(column(*chosen, "sn2id"), QStringList{""});
        EXPECT_EQ(column(*seconds, "sn2"), QStringList{"B1"});
        // The mark survives the refusal and is removed by hand, so that the next round starts with
        // an unmarked B1.
        seconds->setValue(0, u"selectflag", false);
        press(d, "SpeedButton9");
        // A2 has now gone to the end in its turn, which puts A1 on row 0 again.
        EXPECT_EQ(column(*firsts, "sn1"), (QStringList{"A1", "A2"}));
        firsts->setValue(0, u"selectflag", true);
        d->findChild<QTabWidget *>("PageControl1")->setCurrentIndex(0);
        press(d, "SpeedButton10");
        d->findChild<QTabWidget *>("PageControl1")->setCurrentIndex(1);
        seconds->setValue(0, u"selectflag", true);
        press(d, "SpeedButton10");
        EXPECT_EQ(column(*chosen, "sn1"), QStringList{"A1"});
        EXPECT_EQ(column(*chosen, "sn2"), QStringList{"B1"});
        press(d, "SpdOperator");
        return 0;
    });
    trigger(bill.get(), "N5");
    EXPECT_EQ(rows->value(0, u"by_sn").toString(), "[A1,B1]");
    press(bill.get(), "BitBtn1");
    ASSERT_EQ(h.last(), "保存成功！");
    // State 1 is gone out and 0 in stock. The first number and its second number change together,
    // and A2 keeps its state.
    EXPECT_EQ(count("select billstate from st_goodssn1detail where sn1 = 'A1'"), 1);
    EXPECT_EQ(count("select billstate from st_goodssn1detail where sn1 = 'A2'"), 0);
    EXPECT_EQ(count("select billstate from st_goodssn2detail where sn2 = 'B1'"), 1);
}

// Checks that the bill's rows, its serial records, the text in by_sn and the footer stay in step
// through replacing, deleting and changing direction.
TEST_P(SerialForms, ARowsNumbersChangeWithTheRowAndADirectionChangeDropsAll)
{
    const qint64 good = store("良品仓", 0);
    const qint64 aircon = serialGoods("K1");
    // Two bills of one unit each, so that the picker offers two rows which each take exactly one
    // number.
    move(aircon, good, 0, 1);
    move(aircon, good, 0, 1);
    auto bill = open<FrameWindow>("TForm_ST_GoodsSN");
    ASSERT_TRUE(bill);
    RowSet *rows = rowsOf(bill.get(), "ClientDataSet2");
    RowSet *records = rowsOf(bill.get(), "ClientDataSet3");
    auto *grid = bill->findChild<DataGrid *>("DBGridEh2");
    const auto pickBoth = [](QDialog *d) {
        qobject_cast<PagedList *>(d)->markAll(true);
        trigger(d, "confirm");
        return 0;
    };
    h.drivers.push_back(pickBoth);
    trigger(bill.get(), "N1");
    ASSERT_EQ(rows->rowCount(), 2);

    // One number per row, typed; then the first row's number replaced.
    const auto typeNumber = [this](const char *sn1, bool replace) {
        // Builds a driver that types one number and accepts. Replacing removes the old number
        // first, because the quantity of 1 leaves no place for a second.
        return [this, sn1, replace](QDialog *d) {
            if (replace) {
                EXPECT_EQ(column(*rowsOf(d, "ClientDataSet2"), "sn1"), QStringList{"S1"}) << "the row's numbers";
                press(d, "SpeedButton9");
            }
            type(d, "Edit3", sn1);
            press(d, "SpeedButton3");
            press(d, "SpdOperator");
            return 0;
        };
    };
    // The first row is visited twice, with the second row filled in between, so replacing S1
    // happens while another row's number is present. The editor opens for the current row, which
    // is why that is set before N5.
    for (const auto &[row, sn1, replace] : {std::tuple{0, "S1", false}, {1, "S2", false}, {0, "S3", true}}) {
        rows->setCurrentRow(row);
        h.drivers.push_back(typeNumber(sn1, replace));
        trigger(bill.get(), "N5");
    }
    // The records of the reopened row are taken out and written anew at the end, hence S2 before
    // S3, although S3 belongs to the first row.
    EXPECT_EQ(column(*records, "sn1"), (QStringList{"S2", "S3"})) << "the old number left, the other row's stayed";
    EXPECT_EQ(column(*rows, "by_sn"), (QStringList{"[S3]", "[S2]"}));

    rows->setCurrentRow(1);
    // Deleting a row has to take its record along. S2 left behind would belong to no row and would
    // still be counted in the footer.
    trigger(bill.get(), "N3");
    EXPECT_EQ(h.last(), "是否确定删除数据？");
    EXPECT_EQ(rows->rowCount(), 1);
    EXPECT_EQ(column(*records, "sn1"), QStringList{"S3"});
    EXPECT_EQ(grid->footerText(grid->findColumn("by_sn")), "1");

    auto *direction = bill->findChild<QComboBox *>("BoxBillType");
    // The number of messages so far, compared after the change: checking only the last message
    // could not tell whether a new one with the same words had been shown.
    const int questions = int(h.shown.size());
    direction->setCurrentIndex(1);
    EXPECT_EQ(int(h.shown.size()), questions) << "dropped without a question";
    EXPECT_TRUE(rows->isEmpty());
    EXPECT_TRUE(records->isEmpty());
    // Picking works again only if the dropped rows no longer count as being on the bill, since a
    // row already there is not added twice.
    direction->setCurrentIndex(0);
    h.drivers.push_back(pickBoth);
    trigger(bill.get(), "N1");
    EXPECT_EQ(rows->rowCount(), 2) << "picked again after the rows were dropped";
    trigger(bill.get(), "N4");
    EXPECT_EQ(h.last(), "是否确定删除所有数据？");
    EXPECT_TRUE(rows->isEmpty());
}

// The heads of two assemblies come in, and of two dismantles go out, on their bills'
// own lines: two rows of one code and one row id, of two bills. Each row's editor opens
// on its own numbers, never those of the other bill's row, so that each head takes its
// own number in and out.
TEST_P(SerialForms, EachRowsEditorOpensOnItsOwnNumbersWhereRowsShareACodeAndRow)
{
    const qint64 good = store("良品仓", 0);
    const qint64 set = serialGoods("T1");
    // The set is marked as goods that can be taken apart before any bill of that kind is made with
    // it.
    server->exec("update aa_goods set dismounting = 1 where goodsid = ?", {set});
    const qint64 part = serialGoods("P1", 0);
    // One part for each of the two assemblies that follow.
    move(part, good, 0, 2);
    const qint64 builtA = combine(1, set, part, good), builtB = combine(1, set, part, good);

    auto bill = open<FrameWindow>("TForm_ST_GoodsSN");
    ASSERT_TRUE(bill);
    RowSet *rows = rowsOf(bill.get(), "ClientDataSet2");
    const auto pickAll = [](QDialog *d) {
        qobject_cast<PagedList *>(d)->markAll(true);
        trigger(d, "confirm");
        return 0;
    };
    h.drivers.push_back(pickAll);
    trigger(bill.get(), "N1");
    ASSERT_EQ(rows->rowCount(), 2);
    // The precondition of the whole test: both rows carry the same row id. If they differed, the
    // editors could tell them apart without the bill and the checks below would prove nothing.
    ASSERT_EQ(rows->value(0, u"referdetailid").toLongLong(), rows->value(1, u"referdetailid").toLongLong());
    for (const auto &[row, sn1] : {std::pair{0, "S1"}, {1, "S2"}}) {
        SCOPED_TRACE(sn1);
        rows->setCurrentRow(row);
        h.drivers.push_back([this, sn1 = sn1](QDialog *d) {
            // On the second pass S1 is already on the bill, under the same goods and row id. An
            // editor that selected by these alone would open with S1 in its list and have no place
            // for S2.
            EXPECT_TRUE(rowsOf(d, "ClientDataSet2")->isEmpty()) << "the other bill's number is not this row's";
            type(d, "Edit3", sn1);
            press(d, "SpeedButton3");
            press(d, "SpdOperator");
            return 0;
        });
        trigger(bill.get(), "N5");
    }
    EXPECT_EQ(column(*rows, "by_sn"), (QStringList{"[S1]", "[S2]"}));
    press(bill.get(), "BitBtn1");
    ASSERT_EQ(h.last(), "保存成功！");
    // Reads the number filed on one assembly bill. Type 7 stands for assemblies here, as 6 does
    // for dismantles further down.
    const auto inOn = [this](qint64 bill) {
        return server
            ->scalar("select sn1 from st_goodssn1detail where inreferbilltype = 7 and inreferbillid = ?", {bill})
            .toString();
    };
    // Sorted because the order in which the picker lists the two bills is not under test; what
    // counts is that each bill got one number and not both on the same.
    QStringList filed{inOn(builtA), inOn(builtB)};
    filed.sort();
    EXPECT_EQ(filed, (QStringList{"S1", "S2"})) << "one number on each head";

    // The two dismantles use up the two sets built above, so each needs one of the numbers just
    // saved.
    const qint64 apartA = combine(0, set, part, good), apartB = combine(0, set, part, good);
    bill->findChild<QComboBox *>("BoxBillType")->setCurrentIndex(1);
    h.drivers.push_back(pickAll);
    trigger(bill.get(), "N1");
    ASSERT_EQ(rows->rowCount(), 2);
    for (int row : {0, 1}) {
        SCOPED_TRACE(row);
        rows->setCurrentRow(row);
        h.drivers.push_back([this, row](QDialog *d) {
            EXPECT_TRUE(rowsOf(d, "ClientDataSet2")->isEmpty()) << "the other bill's choice is not this row's";
            RowSet *firsts = rowsOf(d, "ClientDataSet1");
            // The first editor offers both records and the second one only 1, since the record
            // chosen for row 0 is spoken for on the bill although the database still has it in
            // stock.
            EXPECT_EQ(firsts->rowCount(), 2 - row) << "a record chosen on the other row is not offered";
            // Guards the setValue: should the list be empty, the expectation above reports it and
            // the test runs on to its end.
            if (!firsts->isEmpty())
                firsts->setValue(0, u"selectflag", true);
            press(d, "SpeedButton10");
            press(d, "SpdOperator");
            return 0;
        });
        trigger(bill.get(), "N5");
    }
    press(bill.get(), "BitBtn1");
    ASSERT_EQ(h.last(), "保存成功！");
    const auto outOn = [this](qint64 bill) {
        return server
            ->scalar("select count(*) from st_goodssn1detail where billstate = 1 and outreferbilltype = 6 and "
                     "outreferbillid = ?",
                     {bill})
            .toLongLong();
    };
    // One record on each bill. Had both editors worked on the same row's choice, one bill would
    // show 2 or 0.
    EXPECT_EQ(outOn(apartA), 1);
    EXPECT_EQ(outOn(apartB), 1);
}

// Opens the editor by itself on a bill held in memory, so that typing, file import, removal and
// acceptance can be tried against known records without a stock row or a save.
TEST_P(SerialForms, TheInboundEditorKeepsNumbersUniqueAcrossTheBill)
{
    // The bill holds AB12 (second number P1) on another row and C1 on this one.
    RowSet bill;
    // The two records differ in the row id: 99 is another row of the bill and 4 the one the editor
    // is opened for. AB12 must count as used although it is not in the editor's list.
    fillRows(bill, {"goodssn1detailid", "inreferbilltype", "inreferbillid", "inreferdetailid", "sn1", "sn2"},
             {{0, 10, 1, 99, "AB12", "P1"}, {0, 10, 1, 4, "C1", ""}});
    // The editor receives the bill's records as a plain object pointer. The row set is declared
    // before the editor and so destroyed after it, which keeps the pointer valid while the editor
    // lives.
    auto editor =
        open<FrameWindow>("TForm_ST_GoodsSN_EditSN2", {{"RowQty", 3},
                                                       {"ReferBillType", 10},
                                                       {"ReferBillId", 1},
                                                       {"ReferDetailId", 4},
                                                       {"DataSource3", QVariant::fromValue<QObject *>(&bill)}});
    ASSERT_TRUE(editor);
    RowSet *list = rowsOf(editor.get(), "ClientDataSet2");
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(column(*list, "sn1"), QStringList{"C1"});

    type(editor.get(), "Edit3", "ab12");
    press(editor.get(), "SpeedButton3");
    EXPECT_EQ(h.last(), "序列号1：ab12，重复！\r\n") << "a number of another row in another case";
    EXPECT_EQ(text(editor.get(), "Edit3"), "ab12") << "the field keeps its text";

    // With the box unticked, the second number in Edit10 is entered along with the first.
    tick(editor.get(), "CheckBox1", false);
    type(editor.get(), "Edit3", "D1");
    type(editor.get(), "Edit10", "p1");
    press(editor.get(), "SpeedButton3");
    EXPECT_EQ(h.last(), "序列号2：p1，重复！\r\n");
    // The repeat of P1 costs D1 only its second number. D1 stays and takes the second of the three
    // places, which matters for the import below.
    EXPECT_EQ(column(*list, "sn1"), (QStringList{"C1", "D1"})) << "the first number stays without its second";

    // A device's file pair: the first line cut at its blank, the second over the quantity.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const auto write = [&](const char *name, const QByteArray &bytes) {
        QFile f(dir.filePath(QString::fromLatin1(name)));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return f.fileName();
    };
    tick(editor.get(), "CheckBox2", false);
    // The line carries a date after the number, as a device writes it, and an empty line follows;
    // neither may end up in the list.
    type(editor.get(), "Edit11", write("sn1.txt", "E1 2013-10-01\r\n\r\nE2\r\n"));
    type(editor.get(), "Edit12", write("sn2.txt", "Q1\r\n\r\nQ2\r\n"));
    press(editor.get(), "SpeedButton11");
    // C1 and D1 hold two of three places, so E1 with Q1 takes the last and E2 is refused. The
    // import keeps the rows made before the stop.
    EXPECT_EQ(h.last(), "已输入和将要输入的序列号之和大于实际使用数量，请重新填写！");
    EXPECT_EQ(column(*list, "sn1"), (QStringList{"C1", "D1", "E1"}));
    EXPECT_EQ(column(*list, "sn2"), (QStringList{"", "", "Q1"}));
    // A second file no device wrote (a large one, told by its size) is refused before
    // any line of the first is taken.
    {
        QFile video(write("video.txt", QByteArray()));
        ASSERT_TRUE(video.resize(qint64(4) << 30)); // sparse
    }
    type(editor.get(), "Edit11", write("sn1b.txt", "F1\r\n"));
    type(editor.get(), "Edit12", dir.filePath("video.txt"));
    press(editor.get(), "SpeedButton11");
    // The list is full already, so F1 could not have entered anyway. It is the message about the
    // size, and not the one about the quantity, that shows the second file was judged before any
    // line was entered.
    EXPECT_EQ(h.last(), "您要导入的文件大于32M，不是盘点机导出的文本文件，请重新选择！");
    EXPECT_EQ(column(*list, "sn1"), (QStringList{"C1", "D1", "E1"}));

    // Removing a row frees its numbers for another entry.
    list->setCurrentRow(2);
    // Row 2 is E1 with Q1. Both have to be freed, which the entry of e1 and q1 in another case
    // proves: either one still recorded would be reported as a repeat.
    press(editor.get(), "SpeedButton9");
    EXPECT_EQ(h.last(), "是否确定删除数据？");
    tick(editor.get(), "CheckBox1", false);
    type(editor.get(), "Edit3", "e1");
    type(editor.get(), "Edit10", "q1");
    press(editor.get(), "SpeedButton3");
    EXPECT_EQ(column(*list, "sn1"), (QStringList{"C1", "D1", "e1"}));
    EXPECT_EQ(column(*list, "sn2"), (QStringList{"", "", "q1"}));

    // Without D1 two numbers remain for a quantity of 3, so accepting is refused and the editor's
    // Accepted property stays false.
    list->setCurrentRow(1);
    press(editor.get(), "SpeedButton9");
    press(editor.get(), "SpdOperator");
    EXPECT_EQ(h.last(), "进库的序列号与实际使用数量不符，请重新填写！");
    EXPECT_FALSE(editor->property("Accepted").toBool());
    press(editor.get(), "SpeedButton2"); // 清空
    EXPECT_TRUE(list->isEmpty());
    // Accepting nothing at all is allowed, which is how a row's numbers can be dropped; the save
    // of the bill is the step that insists on the full count.
    press(editor.get(), "SpdOperator");
    EXPECT_TRUE(editor->property("Accepted").toBool()) << "an empty list is accepted";
}

// One receipt is searched in each mode by texts that should find it and by some that should not,
// then by period and direction.
TEST_P(SerialForms, ThePickerSearchesItsModesWithinThePeriodAndDirection)
{
    const qint64 good = store("良品仓", 0);
    const qint64 aircon = serialGoods("K1");
    // Model and name code are set here because modes 5 and 4 search them; the goods were made with
    // only a name and a code.
    server->exec("update aa_goods set goodsmodal = 'KF-35', namecode = 'KT' where goodsid = ?", {aircon});
    const Movement in = move(aircon, good, 0, 1);
    // The server gives the bill its code, so it is read back and not assumed. Mode 1 then searches
    // by its last four characters.
    const QString code = server->scalar("select billcode from st_inout where inoutid = ?", {in.bill}).toString();

    auto picker = open<PagedList>("TForm_ST_GoodsSN_Select1", {{"Direction", 0}});
    ASSERT_TRUE(picker);
    EXPECT_EQ(picker->windowTitle(), "引用入库明细");
    EXPECT_EQ(picker->findChild<QWidget *>("DBGridEh1")->toolTip(), "双击显示业务明细");
    ASSERT_EQ(picker->rows().rowCount(), 1) << "today's rows";
    // The name of the bill type is taken from the list itself and asserted to be non-empty; an
    // empty text matches every row and would make the first case pass for nothing.
    const QString kind = picker->rows().value(0, u"by_billname").toString();
    ASSERT_FALSE(kind.isEmpty());
    // mode is the position in the search box: 0 bill type by name or initials, 1 bill code, 2
    // date, 3 goods code, 4 goods name or name code, 5 model.
    struct Case {
        int mode;
        QString text;
        int rows;
    } cases[] = {{0, kind, 1},
                 {0, client::GetNameCode(kind), 1},
                 {1, code.right(4), 1},
                 {2, "2024-06", 1},
                 {3, "K1", 1},
                 {4, "kt", 1},
                 {4, "产品K", 1},
                 {5, "KF-", 1},
                 {3, "O'K", 0},
                 {0, "", 1},
                 // A typed % or _ matches itself, not any text.
                 {3, "K_", 0},
                 {5, "KF%", 0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.mode);
        searchList(picker.get(), c.mode, c.text);
        EXPECT_EQ(picker->rows().rowCount(), c.rows) << c.text.toStdString();
        // Whatever is searched, the condition must still end with the part that compares the rows
        // with those already on file; a search that replaced it would offer serialised rows again.
        EXPECT_TRUE(picker->listCondition().endsWith("a.by_referdetailid=aa.inreferdetailid)"));
    }

    auto *period = picker->findChild<QComboBox *>("ComboBox2");
    ASSERT_NE(period, nullptr);
    // Moves the client's today into July while the bill stays in June, so the period for the month
    // finds nothing.
    workstationClock() = standingClock(QDate(2024, 7, 1));
    period->setCurrentIndex(1);
    // Setting the index from code does not emit activated in Qt, which is sent only when a user
    // picks an entry; the test sends it so that the list is fetched again.
    emit period->activated(1);
    EXPECT_EQ(picker->rows().rowCount(), 0) << "another month";
    period->setCurrentIndex(2);
    emit period->activated(2);
    EXPECT_EQ(picker->rows().rowCount(), 1) << "every period";

    auto outbound = open<PagedList>("TForm_ST_GoodsSN_Select1", {{"Direction", 1}});
    ASSERT_TRUE(outbound);
    EXPECT_EQ(outbound->windowTitle(), "引用出库明细");
    EXPECT_EQ(outbound->rows().rowCount(), 0) << "a receipt is no way out";

    // 业务明细 shows the quoted bill in its editor, view-only.
    h.drivers.push_back([](QDialog *d) {
        EXPECT_EQ(d->objectName(), "TForm_ST_Inout_Edit1");
        return 0;
    });
    trigger(picker.get(), "N10");
    // Confirms that the dialog really ran. The expectation inside the driver would stay silent if
    // no dialog had opened.
    EXPECT_EQ(h.dialogsRun.value(h.dialogsRun.size() - 1), "TForm_ST_Inout_Edit1");
}

// 序列号查询 finds a record gone out by its customer's name or its initials, within the
// state chosen in the tree.
TEST_P(SerialForms, TheQueryFindsARecordByItsCustomerWithinTheState)
{
    const qint64 good = store("良品仓", 0);
    const qint64 aircon = serialGoods("K1");
    // Two units come in and one goes out, so one record has a customer and the other has none.
    const Movement in = move(aircon, good, 0, 2);
    const Movement out = move(aircon, good, 1, 1);
    const qint64 buyer =
        server->insert("insert into aa_company (tablecode, name, customer) values ('C1', '张先生', 1)", {}, "companyid");
    const qint64 sale = server->insert(
        "insert into ss_sale (billcode, billdate, customerid) values ('LS1', '2024-06-01', ?)", {buyer}, "saleid");
    // The way from a serial number to its customer runs through the issue bill, which refers to
    // the sale, which names the buyer. Without this reference the search by customer could find
    // nothing.
    server->exec("update st_inout set referbilltype = 2, referbillid = ? where inoutid = ?", {sale, out.bill});
    // The records are written straight to the table. Only A001 gets the three out references and
    // state 1; A002 keeps zeros and has no customer to be found by.
    for (const auto &[sn1, gone] : {std::pair{"A001", true}, std::pair{"A002", false}})
        server->exec("insert into st_goodssn1detail (goodssnid, goodsid, sn1, inreferbilltype, inreferbillid, "
                     "inreferdetailid, outreferbilltype, outreferbillid, outreferdetailid, billstate) values "
                     "(1, ?, ?, 10, ?, ?, ?, ?, ?, ?)",
                     {aircon, QString::fromLatin1(sn1), in.bill, in.row, gone ? 10 : 0, gone ? out.bill : 0,
                      gone ? out.row : 0, gone ? 1 : 0});

    auto query = open<PagedList>("TForm_ST_GoodsSN_Query1");
    ASSERT_TRUE(query);
    ASSERT_EQ(column(query->rows(), "sn1"), (QStringList{"A002", "A001"}));
    QTreeWidget *tree = query->tree();
    ASSERT_TRUE(tree);
    // Looks through the tree at every depth for a node with the given text. The cast of nullptr
    // gives both returns one type, which a lambda without a declared return type needs.
    const auto node = [tree](const char *name) {
        for (QTreeWidgetItemIterator it(tree); *it; ++it)
            if ((*it)->text(0) == QString::fromUtf8(name))
                return *it;
        return static_cast<QTreeWidgetItem *>(nullptr);
    };
    // Computed with the client's own function, so the expected initials follow the same rules as
    // the search.
    const QString initials = client::GetNameCode(QStringLiteral("张先生"));
    const struct {
        const char *state;
        QString text;
        QStringList found;
    } cases[] = {{"全部", "张先生", {"A001"}}, {"全部", initials, {"A001"}}, {"离库", initials, {"A001"}},
                 {"在库", initials, {}},       {"全部", "李", {}}};
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.state) + " " + c.text.toStdString());
        QTreeWidgetItem *item = node(c.state);
        ASSERT_TRUE(item);
        // The state is chosen before the search, as the two work together: the same initials find
        // A001 among the records gone out and nothing among those in stock.
        tree->setCurrentItem(item);
        searchList(query.get(), 5, c.text);
        EXPECT_EQ(column(query->rows(), "sn1"), c.found) << h.texts().join('|').toStdString();
    }
}

// The lists show their state as the storekeepers know it: a record gone out in red
// (also when selected), rows with an even record number striped, ticked rows on aqua;
// the outbound editor's candidates are ticked by Space too.
TEST_P(SerialForms, GoneOutRecordsAreRedAndTickedRowsAqua)
{
    const qint64 good = store("良品仓", 0);
    const qint64 aircon = serialGoods("K1");
    // Three numbers are filed on this bill, which completes it. The two single units that follow
    // have none and are what the picker will show.
    const Movement in = move(aircon, good, 0, 3);
    move(aircon, good, 0, 1);
    move(aircon, good, 0, 1);
    for (const auto &[sn1, gone] : {std::pair{"A001", true}, std::pair{"A002", false}, std::pair{"A003", false}})
        server->exec("insert into st_goodssn1detail (goodssnid, goodsid, sn1, inreferbilltype, inreferbillid, "
                     "inreferdetailid, billstate) values (1, ?, ?, 10, ?, ?, ?)",
                     {aircon, QString::fromLatin1(sn1), in.bill, in.row, gone ? 1 : 0});
    // Gives the delegate that paints a grid's rows, or null when the grid is missing or uses
    // another delegate, so that callers can assert on it before asking for colours.
    const auto styleOf = [](QWidget *w, const char *grid) {
        auto *g = w->findChild<DataGrid *>(QString::fromLatin1(grid));
        return g ? dynamic_cast<frames::RowStyle *>(g->view()->itemDelegate()) : nullptr;
    };
    const QColor aqua(Qt::cyan);

    auto query = open<PagedList>("TForm_ST_GoodsSN_Query1");
    ASSERT_TRUE(query);
    const frames::RowStyle *style = styleOf(query.get(), "DBGridEh1");
    ASSERT_NE(style, nullptr);
    ASSERT_EQ(query->rows().rowCount(), 3);
    // Compared by the number and not by its position, so the check does not depend on the order of
    // the list.
    for (int r = 0; r < 3; ++r)
        EXPECT_EQ(style->isRed(r), query->rows().value(r, u"sn1").toString() == "A001") << r;
    // Records are counted from 1 for the stripes, so index 0 is the odd first record with no
    // background of its own and index 1 the even, striped one.
    EXPECT_FALSE(style->background(0).isValid());
    EXPECT_EQ(style->background(1), frames::listStripe());

    auto picker = open<PagedList>("TForm_ST_GoodsSN_Select1", {{"Direction", 0}});
    ASSERT_TRUE(picker);
    ASSERT_EQ(picker->rows().rowCount(), 2) << "the rows without numbers";
    style = styleOf(picker.get(), "DBGridEh1");
    ASSERT_NE(style, nullptr);
    EXPECT_EQ(style->background(1), frames::listStripe());
    // The mark goes on the striped row on purpose: it shows that aqua takes precedence over the
    // stripe.
    picker->setMark(1, true);
    EXPECT_EQ(style->background(1), aqua);

    // The outbound editor's candidates: the two in stock.
    auto editor = open<FrameWindow>("TForm_ST_GoodsSN_EditSN4", {{"GoodsId", aircon}, {"RowQty", 1}});
    ASSERT_TRUE(editor);
    RowSet *firsts = rowsOf(editor.get(), "ClientDataSet1");
    // A001 has gone out and so is no candidate.
    ASSERT_EQ(column(*firsts, "sn1"), (QStringList{"A002", "A003"}));
    style = styleOf(editor.get(), "DBGridEh1");
    ASSERT_NE(style, nullptr);
    EXPECT_EQ(style->background(1), frames::listStripe());
    firsts->setValue(1, u"selectflag", true);
    EXPECT_EQ(style->background(1), aqua);
    EXPECT_FALSE(style->background(0).isValid());
    // Space flips the current row's mark as a click on its tick does.
    QTableView *view = editor->findChild<DataGrid *>("DBGridEh1")->view();
    view->setFocus();
    // The key acts on the current row, so row 0 is made current, and the view has the focus to
    // receive the key.
    view->setCurrentIndex(view->model()->index(0, 1));
    QTest::keyClick(view, Qt::Key_Space);
    EXPECT_TRUE(firsts->value(0, u"selectflag").toBool());
    EXPECT_EQ(style->background(0), aqua);
    // A second press must take the mark away again; a key that only set it would pass the checks
    // above.
    QTest::keyClick(view, Qt::Key_Space);
    EXPECT_FALSE(firsts->value(0, u"selectflag").toBool());
}

// The outbound editor's search finds the typed text in the numbers in stock: a typed %
// or _ matches itself, a quote is taken as typed, a scanner's trailing tab is not sought.
TEST_P(SerialForms, TheOutboundEditorsSearchMatchesTheTypedText)
{
    const qint64 good = store("良品仓", 0);
    const qint64 aircon = serialGoods("K1");
    const Movement in = move(aircon, good, 0, 3);
    // The numbers are picked to tell literal from pattern matching: A50%1 holds a percent sign
    // itself, and A5001 is what a wildcard in its place would find too.
    for (const char *sn1 : {"A50%1", "A5001", "A'7"})
        server->exec("insert into st_goodssn1detail (goodssnid, goodsid, sn1, inreferbilltype, inreferbillid, "
                     "inreferdetailid, billstate) values (1, ?, ?, 10, ?, ?, 0)",
                     {aircon, QString::fromLatin1(sn1), in.bill, in.row});
    auto editor = open<FrameWindow>("TForm_ST_GoodsSN_EditSN4", {{"GoodsId", aircon}, {"RowQty", 1}});
    ASSERT_TRUE(editor);
    RowSet *firsts = rowsOf(editor.get(), "ClientDataSet1");
    // As patterns, "50%" and "50_1" would each find both A50%1 and A5001. Taken literally, the
    // first finds one and the second none.
    const std::pair<const char *, QStringList> cases[] = {
        {"50%", {"A50%1"}}, {"50_1", {}}, {"A'", {"A'7"}}, {"A50", {"A50%1", "A5001"}}, {"A5001\t", {"A5001"}}};
    for (const auto &[typed, found] : cases) {
        auto *box = editor->findChild<QLineEdit *>("Edit3");
        box->setText(QString::fromLatin1(typed));
        QTest::keyClick(box, Qt::Key_Return);
        QStringList listed = column(*firsts, "sn1");
        // Sorted, as only the set of numbers found is under test. The percent sign sorts before 0,
        // which gives the order of the expected pair.
        listed.sort();
        EXPECT_EQ(listed, found) << typed;
    }
}

// A bill whose save's answer is lost after the server wrote it, its remark changed before
// it is saved again: the same save, refused, and one bill stands.
TEST_P(SerialForms, ABillChangedAfterItsSavesAnswerWasLostIsNotSavedTwice)
{
    const qint64 good = store("良品仓", 0);
    const qint64 aircon = serialGoods("K1");
    // Two receipts, one for the bill whose answer is lost and one left for the new bill at the
    // end.
    move(aircon, good, 0, 1);
    move(aircon, good, 0, 1);
    // Stands between the client and the server and can swallow one answer after the server has
    // done the work. The clients are pointed at its port, and the login is made anew through it.
    frametest::AnswerLosingRelay relay(server->port());
    ASSERT_NE(relay.port(), 0);
    server->pointClientsAt(relay.port());
    const auto login = [&] { return server->loginAdministrator(*session); };
    ASSERT_TRUE(login());
    auto bill = open<FrameWindow>("TForm_ST_GoodsSN");
    ASSERT_TRUE(bill);
    RowSet *rows = rowsOf(bill.get(), "ClientDataSet2");
    // Picks one row and gives it one number. offered is how many rows the picker should show: 2 at
    // first, then 1, because the row of L1 is on file by then.
    const auto fill = [&](int offered, const char *sn1) {
        h.drivers.push_back(pickFirst("引用入库明细", offered));
        trigger(bill.get(), "N1");
        ASSERT_EQ(rows->rowCount(), 1);
        rows->setCurrentRow(0);
        h.drivers.push_back([sn1](QDialog *d) {
            type(d, "Edit3", sn1);
            press(d, "SpeedButton3");
            press(d, "SpdOperator");
            return 0;
        });
        trigger(bill.get(), "N5");
    };
    fill(2, "L1");
    type(bill.get(), "Edit2", "first");
    // Set directly before the save, so that the answer lost is the one to this bill.
    relay.loseAnswerOf(vendrel::AA_EditBill);
    h.clear();
    press(bill.get(), "BitBtn1");
    // Proves that an answer was really lost; otherwise everything below would merely repeat an
    // ordinary save.
    ASSERT_EQ(relay.lost(), 1);
    EXPECT_EQ(h.last(), lostAnswerText());
    EXPECT_EQ(count("select count(*) from st_goodssn"), 1) << "the server wrote it";
    ASSERT_EQ(rows->rowCount(), 1) << "the bill stays on the form";
    // The session has to log in again before the second attempt can reach the server.
    ASSERT_TRUE(login());
    // The changed remark makes the second request differ in content, so the server can only know
    // it as the same save by the key sent with it.
    type(bill.get(), "Edit2", "second");
    h.clear();
    press(bill.get(), "BitBtn1");
    EXPECT_EQ(h.last(), QStringLiteral("该操作在连接中断前已经完成，请刷新后查看！"))
        << h.texts().join('|').toStdString();
    // The refusal must also have written nothing: one bill, and L1 on file once.
    EXPECT_EQ(count("select count(*) from st_goodssn"), 1);
    EXPECT_EQ(count("select count(*) from st_goodssn1detail where sn1 = 'L1'"), 1);

    // 新单 begins another bill, saved with a key of its own.
    press(bill.get(), "BitBtn2");
    EXPECT_TRUE(rows->isEmpty());
    fill(1, "L2");
    press(bill.get(), "BitBtn1");
    EXPECT_EQ(h.last(), QStringLiteral("保存成功！"));
    EXPECT_EQ(count("select count(*) from st_goodssn"), 2);
    // The relay ends with this test, so no client may be left pointed at its port. The form is
    // closed first, while its connection still stands.
    bill.reset();
    server->pointClientsAt(0);
}

// Logs in as an operator with a single right that does not cover saving. The form still opens, so
// it is the button that has to refuse.
TEST_P(SerialForms, TheSaveNeedsItsRight)
{
    loginOperator({"2202302"});
    auto bill = open<FrameWindow>("TForm_ST_GoodsSN");
    ASSERT_TRUE(bill);
    // The bill is empty, which would be refused for its missing rows too. The message about the
    // right shows that it is checked before the contents.
    press(bill.get(), "BitBtn1");
    EXPECT_EQ(h.last(), "您没有此项权限，请联系管理员！");
}

VENDREL_LIVE_BACKENDS(SerialForms);
