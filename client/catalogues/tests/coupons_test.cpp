// SPDX-License-Identifier: GPL-3.0-or-later
// 优惠劵目录 and the coupon lines of a sale through a real server: the editor's limits and
// its amount that is never below 0, a change that sends only what changed, the chooser
// ticking by its 选中 column only, and 优惠劵明细 adding each coupon kind once and saving
// its deletions and insertions in one DP_EditBill2.
#include "cataloguetest.h"

#include "client/common/datagrid.h"
#include "client/common/textutil.h"
#include "client/frames/rowstyle.h"

#include <QMessageBox>
#include <QTableView>

using namespace cattest;

namespace {

class Coupons : public CataloguesTest {
protected:
    qint64 coupon(const QString &name, double price, const QString &remark = {})
    {
        return add("insert into aa_volumediscount (name, namecode, price, remark) values (?, ?, ?, ?)",
                   {name, GetNameCode(name), price, remark}, "volumediscountid");
    }
    // A click on a cell of a chooser's or dialog's grid.
    static void pressCell(QWidget *form, int row, int column)
    {
        auto *grid = form->findChild<DataGrid *>(QStringLiteral("DBGridEh1"));
        ASSERT_NE(grid, nullptr);
        const QModelIndex i = grid->view()->model()->index(row, column);
        grid->view()->setCurrentIndex(i);
        emit grid->view()->pressed(i);
    }
    static QStringList lineNames(QWidget *form)
    {
        auto *rows = form->findChild<RowSet *>(QStringLiteral("ClientDataSet2"));
        return rows ? frametest::column(*rows, QStringLiteral("by_name")) : QStringList{"<none>"};
    }
    // The coupons of the sale's stored lines, of those the tests make.
    QStringList stored(qint64 sale)
    {
        QStringList out;
        for (const char *name : {"五十元券", "十元券"})
            if (count("select count(*) from ss_salevolume a join aa_volumediscount b on b.volumediscountid = "
                      "a.volumediscountid where a.saleid = ? and b.name = ?",
                      {sale, QString::fromUtf8(name)}) > 0)
                out << QString::fromUtf8(name);
        return out;
    }
};

} // namespace

// 25 Chinese characters fill the name, 100 bytes the remark; an amount that is no number
// or below 0 is sent as 0.
TEST_P(Coupons, TheEditorKeepsItsLimitsAndNeverSendsANegativeAmount)
{
    auto list = open("TForm_AA_VolumeDiscount");
    ASSERT_TRUE(list);
    ScriptedCalls calls(*session);
    const QString name25(25, QChar(0x5238)), remark100(50, QChar(0x6ce8));
    struct Step {
        QString name, amount, remark;
        const char *message; // empty: saved
    };
    const Step steps[] = {
        {name25 + QChar(0x5238), "1", "", "名称内容太长，请重新输入！"},
        {name25, "1", remark100 + "x", "备注内容太长，请重新输入！"},
        {"", "1", "", "名称不能为空！"},
        {name25, "abc", remark100, ""},
        {"十元券", "-5", "", ""},
    };
    QStringList messages, inserts;
    h.drivers.push_back([&](QDialog *d) {
        for (const Step &s : steps) {
            type(d, "name", s.name);
            type(d, "price", s.amount);
            type(d, "remark", s.remark);
            h.clear();
            press(d, "saveNew");
            messages << h.last();
            inserts << calls.lastRequest(AA_Insert1).value(2);
        }
        press(d, "cancelExit");
        return d->result();
    });
    trigger(list.get(), frames::cmd::add);
    ASSERT_EQ(messages.size(), 5);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(messages[i], QString::fromUtf8(steps[i].message)) << i;
    EXPECT_EQ(inserts[3], "'" + name25 + "','" + GetNameCode(name25) + "',0,'" + remark100 + "'");
    EXPECT_EQ(inserts[4], "'十元券','" + GetNameCode("十元券") + "',0,''");
    EXPECT_EQ(calls.lastRequest(AA_Insert1).value(3), "name='十元券'");
    EXPECT_EQ(column(list.get(), "name"), (QStringList{name25, "十元券"}));
    EXPECT_EQ(count("select count(*) from aa_volumediscount where price = 0"), 2);
}

// Every second row is striped. A change of the remark alone sends the remark and no
// duplicate test; renaming onto another coupon is refused by the server and keeps the
// input.
TEST_P(Coupons, AChangeSendsWhatChangedAndARenameOntoAnotherIsRefused)
{
    coupon("十元券", 10);
    coupon("五十元券", 50);
    auto list = open("TForm_AA_VolumeDiscount");
    ASSERT_TRUE(list);
    ScriptedCalls calls(*session);
    h.drivers.push_back([&](QDialog *d) {
        EXPECT_EQ(text(d, "name"), "十元券");
        type(d, "remark", "春节");
        press(d, "saveExit");
        return d->result();
    });
    auto *style = dynamic_cast<frames::RowStyle *>(
        list->findChild<DataGrid *>(QStringLiteral("DBGridEh1"))->view()->itemDelegate());
    ASSERT_NE(style, nullptr);
    EXPECT_FALSE(style->background(0).isValid());
    EXPECT_EQ(style->background(1), frames::listStripe()) << "the second row is striped";
    trigger(list.get(), frames::cmd::edit);
    const QStringList update = calls.lastRequest(AA_Update1);
    EXPECT_EQ(update.value(1), "remark='春节'");
    EXPECT_EQ(update.value(3), "volumediscountid<0");
    EXPECT_EQ(column(list.get(), "remark"), (QStringList{"春节", ""}));

    QString kept;
    h.drivers.push_back([&](QDialog *d) {
        type(d, "name", "五十元券");
        h.clear();
        press(d, "saveExit");
        kept = text(d, "name");
        EXPECT_TRUE(d->isVisible());
        press(d, "cancelExit");
        return d->result();
    });
    trigger(list.get(), frames::cmd::edit);
    EXPECT_EQ(calls.lastRequest(AA_Update1).value(3), "name='五十元券'");
    EXPECT_FALSE(h.last().isEmpty());
    EXPECT_EQ(kept, "五十元券");
    EXPECT_EQ(count("select count(*) from aa_volumediscount where name = '十元券'"), 1);
}

// A click in 名称 selects the row only; 选中 ticks and unticks it. An empty chooser
// confirms nothing.
TEST_P(Coupons, TheChooserTicksByItsFirstColumnOnly)
{
    auto empty = open("TForm_AA_VolumeDiscount_Edit2");
    ASSERT_TRUE(empty);
    trigger(empty.get(), "confirm");
    EXPECT_FALSE(empty->property("Confirmed").toBool());

    coupon("十元券", 10);
    coupon("五十元券", 50);
    auto chooser = open("TForm_AA_VolumeDiscount_Edit2");
    ASSERT_TRUE(chooser);
    pressCell(chooser.get(), 0, 1);
    pressCell(chooser.get(), 1, 0);
    pressCell(chooser.get(), 0, 0);
    pressCell(chooser.get(), 0, 0);
    trigger(chooser.get(), "confirm");
    ASSERT_TRUE(chooser->property("Confirmed").toBool());
    const QVariantList chosen = chooser->property("chosenRows").toList();
    ASSERT_EQ(chosen.size(), 1);
    EXPECT_EQ(chosen[0].toMap().value("name").toString(), "五十元券");
    EXPECT_DOUBLE_EQ(chosen[0].toMap().value("price").toDouble(), 50);
}

// A coupon the sale holds is not added twice; deleting a line and adding its coupon
// again sends one deletion and one insertion; nothing changed sends nothing.
TEST_P(Coupons, TheLinesOfASaleTakeEachCouponOnceAndSaveInOneCall)
{
    const qint64 ten = coupon("十元券", 10, "春节");
    coupon("五十元券", 50);
    const qint64 sale =
        add("insert into ss_sale (billcode, billtype, billstate, typeflag) values ('XS1', 0, 0, 0)", {}, "saleid");
    server->exec("insert into ss_salevolume (saleid, volumediscountid) values (?, ?)", {sale, ten});
    ScriptedCalls calls(*session);
    {
        auto lines = open("TForm_AA_VolumeDiscount_Edit3", {{"SaleId", sale}});
        ASSERT_TRUE(lines);
        EXPECT_EQ(lineNames(lines.get()), QStringList{"十元券"});
        press(lines.get(), "BitBtn3");
        EXPECT_EQ(calls.count(DP_EditBill2), 0);
        EXPECT_FALSE(lines->property("Saved").toBool());
    }
    auto lines = open("TForm_AA_VolumeDiscount_Edit3", {{"SaleId", sale}});
    ASSERT_TRUE(lines);
    auto tickAll = [&](QDialog *d) {
        trigger(d, frames::cmd::markAll);
        trigger(d, "confirm");
        return d->result();
    };
    h.drivers.push_back(tickAll);
    trigger(lines.get(), "addLines");
    EXPECT_EQ(lineNames(lines.get()), (QStringList{"十元券", "五十元券"}));
    h.answers.push_back(QMessageBox::Yes);
    trigger(lines.get(), "deleteLine"); // the new line is current
    h.answers.push_back(QMessageBox::Yes);
    lines->findChild<RowSet *>("ClientDataSet2")->setCurrentRow(0);
    trigger(lines.get(), "deleteLine");
    EXPECT_EQ(lineNames(lines.get()), QStringList{});
    h.drivers.push_back(tickAll);
    trigger(lines.get(), "addLines");
    EXPECT_EQ(lineNames(lines.get()), (QStringList{"十元券", "五十元券"}));
    press(lines.get(), "BitBtn3");
    ASSERT_EQ(calls.count(DP_EditBill2), 1);
    EXPECT_EQ(calls.lastRequest(DP_EditBill2, 0).mid(0, 2), (QStringList{"21", QString::number(sale)}));
    EXPECT_EQ(calls.lastRequest(DP_EditBill2, 1).value(0), "2");
    EXPECT_EQ(calls.lastRequest(DP_EditBill2, 2).mid(0, 2), (QStringList{"volumediscountid", QString::number(ten)}));
    EXPECT_EQ(calls.lastRequest(DP_EditBill2, 5).value(0), "1");
    EXPECT_TRUE(calls.lastRequest(DP_EditBill2, 6).value(0).startsWith("salevolumeid="));
    EXPECT_TRUE(lines->property("Saved").toBool()) << h.texts().join(' ').toStdString();
    EXPECT_EQ(stored(sale), (QStringList{"五十元券", "十元券"}));
}

// An audited sale's lines are the server's to refuse: its message shows and the lines
// stay.
TEST_P(Coupons, AnAuditedSaleKeepsItsLines)
{
    coupon("十元券", 10);
    const qint64 sale =
        add("insert into ss_sale (billcode, billtype, billstate, typeflag) values ('XS2', 0, 1, 0)", {}, "saleid");
    auto lines = open("TForm_AA_VolumeDiscount_Edit3", {{"SaleId", sale}});
    ASSERT_TRUE(lines);
    h.drivers.push_back([](QDialog *d) {
        trigger(d, frames::cmd::markAll);
        trigger(d, "confirm");
        return d->result();
    });
    trigger(lines.get(), "addLines");
    h.clear();
    press(lines.get(), "BitBtn3");
    EXPECT_EQ(h.last(), "只有未审核的销售单可以修改优惠劵！");
    EXPECT_FALSE(lines->property("Saved").toBool());
    EXPECT_EQ(lineNames(lines.get()), QStringList{"十元券"});
    EXPECT_EQ(stored(sale), QStringList{});
}

VENDREL_LIVE_BACKENDS(Coupons);
