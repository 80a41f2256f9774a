// SPDX-License-Identifier: GPL-3.0-or-later
// The cash bill entry and editor against a real server on both backends: the way from a
// settlement row to the document its item stems from, on a bill being entered and on a
// saved one opened to be looked at.
#include "client/common/datagrid.h"
#include "client/common/queryhelpers.h"
#include "client/common/rowset.h"
#include "client/frames/billform.h"
#include "client/frames/chooser.h"
#include "client/frames/detailgrid.h"
#include "client/frames/itemsource.h"
#include "client/frames/pagedlist.h"
#include "client/frames/tests/frametest.h"

#include <QAbstractButton>
#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <gtest/gtest.h>

using namespace frametest;
using vendrel::client::RowSet;
using vendrel::client::frames::BillForm;
using vendrel::client::frames::ChooserDialog;
using vendrel::client::frames::PagedList;

namespace {

class CashBillSources : public AreaFormTest {
protected:
    qint64 partner(const QString &name)
    {
        return add("insert into aa_company (tablecode, name, customer) values (?, ?, 1)", {name, name}, "companyid");
    }
    qint64 account() { return add("insert into aa_chargeaccount (name) values ('现金')", {}, "chargeaccountid"); }
    // An audited advance payment (预付款) of the partner and the receivable it left: the
    // item whose source is a cash bill.
    qint64 advanceItem(qint64 company, qint64 cash, const char *code, double amount)
    {
        const qint64 bill = add("insert into ac_cash (billtype, chargetype, billcode, billdate, companyid, "
                                "chargeaccountid, billstate, hedgingflag, aramount, factaramount, apamount, "
                                "factapamount, discamount, printqty) values (1, 4, ?, '2026-03-01', ?, ?, 1, 0, 0, 0, "
                                "?, ?, 0, 0)",
                                {QString::fromLatin1(code), company, cash, amount, amount}, "cashid");
        return add("insert into ac_counteract (billtype, chargetype, billcode, billdate, companyid, referbillid, "
                   "totalamount, referamount) values (0, 0, ?, '2026-03-01', ?, ?, ?, 0)",
                   {QString::fromLatin1(code), company, bill, amount}, "counteractid");
    }
    // The picker answers with every listed item ticked.
    void tickAll()
    {
        h.drivers.push_back([](QDialog *d) {
            auto *c = qobject_cast<ChooserDialog *>(d);
            if (!c)
                return int(QDialog::Rejected);
            for (int r = 0; r < c->rows().rowCount(); ++r)
                c->setMark(r, true);
            c->confirm();
            return int(QDialog::Accepted);
        });
    }
    // The next form opened tells its caption and the code it shows, and is closed.
    struct Opened {
        QString title = QStringLiteral("(not opened)"), code, formClass;
        bool writes = true;
    };
    void watchNextForm(Opened *o)
    {
        h.drivers.push_back([o](QDialog *d) {
            o->title = d->windowTitle();
            o->formClass = d->property("formClass").toString();
            if (auto *code = d->findChild<QLineEdit *>("billcode"))
                o->code = code->text();
            o->writes = enabled(d, "save") || enabled(d, "audit");
            return int(QDialog::Rejected);
        });
    }
    // A double click on a cell of the row, the row's 单据编号 unless told.
    static void doubleClickRow(BillForm &f, int row, const char *title = "单据编号")
    {
        QAbstractItemView *view = f.detail().grid()->view();
        for (int c = 0; c < view->model()->columnCount(); ++c)
            if (view->model()->headerData(c, Qt::Horizontal).toString() == QString::fromUtf8(title)) {
                emit view->doubleClicked(view->model()->index(row, c));
                return;
            }
        ADD_FAILURE() << "no column " << title;
    }
};

// A double click on a settlement row of a receipt being entered opens the document the
// item stems from, read-only; with no rows it opens nothing, nor on 本次结算, the cell
// the clerk types the amount into.
TEST_P(CashBillSources, ADoubleClickOnARowBeingEnteredOpensItsSource)
{
    const qint64 k = partner("K1");
    const qint64 cash = account();
    advanceItem(k, cash, "FK-ADV1", 80);
    advanceItem(k, cash, "FK-ADV2", 50);
    auto f = open<BillForm>("TForm_AC_Cash", {{"cashFormKind", 0}});
    ASSERT_TRUE(f);
    f->setChosen("companyid", k, "K1");

    Opened none;
    watchNextForm(&none);
    doubleClickRow(*f, 0);
    h.drivers.clear();
    EXPECT_EQ(none.title, QStringLiteral("(not opened)")) << "no rows, nothing to open";

    tickAll();
    trigger(f.get(), "addRows");
    RowSet &rows = f->detail().rows();
    ASSERT_EQ(column(rows, "by_billcode"), (QStringList{"FK-ADV1", "FK-ADV2"}));
    rows.setCurrentRow(1);
    Opened source;
    watchNextForm(&source);
    doubleClickRow(*f, 1);
    h.drivers.clear();
    EXPECT_EQ(source.title, QStringLiteral("单据明细"));
    EXPECT_EQ(source.code, QStringLiteral("FK-ADV2")) << "the source of the row clicked";
    EXPECT_FALSE(source.writes) << "the source opens read-only";
    EXPECT_EQ(rows.rowCount(), 2) << "the bill keeps its rows";

    Opened typing;
    watchNextForm(&typing);
    doubleClickRow(*f, 1, "本次结算");
    h.drivers.clear();
    EXPECT_EQ(typing.title, QStringLiteral("(not opened)")) << "a double click on 本次结算 goes into the cell";
}

// A saved receipt opened to be looked at (from a drill-down, or audited from the list)
// still leads from its rows to their sources through 业务明细, while its rows and figures
// stay as they are: nothing is added, removed or allocated.
TEST_P(CashBillSources, AReceiptOpenedToBeLookedAtStillOpensTheSourcesOfItsRows)
{
    const qint64 k = partner("K2");
    const qint64 cash = account();
    advanceItem(k, cash, "FK-ADV3", 60);
    const auto receive = [&](bool audit) {
        auto f = open<BillForm>("TForm_AC_Cash", {{"cashFormKind", 0}});
        EXPECT_TRUE(f);
        if (!f)
            return qint64(0);
        f->setChosen("companyid", k, "K2");
        tickAll();
        trigger(f.get(), "addRows");
        EXPECT_EQ(f->detail().rows().rowCount(), 1);
        f->findChild<QPushButton *>("BitBtn5")->click();
        f->setChosen("chargeaccountid", cash, "现金");
        EXPECT_TRUE(f->save(audit)) << h.texts().join('|').toStdString();
        return count("select max(cashid) from ac_cash where billtype = 0 and companyid = ?", {k});
    };
    const qint64 audited = receive(true);
    advanceItem(k, cash, "FK-ADV4", 40);
    const qint64 pending = receive(false);
    ASSERT_EQ(count("select count(*) from ac_cash where cashid = ? and billstate = 1", {audited}), 1);
    ASSERT_EQ(count("select count(*) from ac_cash where cashid = ? and billstate = 0", {pending}), 1);

    namespace items = vendrel::client::frames::items;
    const items::SourceForm *cashSource = items::sourceFormOf(items::Side::Receivable, 0);
    ASSERT_NE(cashSource, nullptr);
    struct Case {
        const char *how;
        QVariantMap args;
        const char *source;
    };
    const Case cases[] = {{"audited, from a drill-down", items::sourceArguments(*cashSource, audited), "FK-ADV3"},
                          {"audited, opened by its id alone", {{"cashid", audited}}, "FK-ADV3"},
                          {"not audited, from a drill-down", items::sourceArguments(*cashSource, pending), "FK-ADV4"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.how);
        auto editor = open<BillForm>("TForm_AC_Cash_Edit1", c.args);
        ASSERT_TRUE(editor);
        EXPECT_EQ(editor->windowTitle(), QStringLiteral("单据明细"));
        ASSERT_EQ(editor->detail().rows().rowCount(), 1);
        EXPECT_FALSE(enabled(editor.get(), "save"));
        EXPECT_FALSE(enabled(editor.get(), "audit"));
        EXPECT_FALSE(enabled(editor.get(), "addRows")) << "nothing is added to a bill that cannot be saved";
        EXPECT_FALSE(enabled(editor.get(), "deleteRow"));
        EXPECT_FALSE(editor->findChild<QPushButton *>("BitBtn5")->isEnabled());
        ASSERT_TRUE(enabled(editor.get(), "sourceBill")) << "业务明细 only looks";
        Opened source;
        watchNextForm(&source);
        trigger(editor.get(), "sourceBill");
        h.drivers.clear();
        EXPECT_EQ(source.code, QString::fromLatin1(c.source));
        EXPECT_EQ(source.title, QStringLiteral("单据明细"));
        EXPECT_FALSE(source.writes);
    }
}

// 其它操作 in the top bar of 收付款查询 pops the list's menu (审核 ... 刷新) up under itself.
TEST_P(CashBillSources, OtherActionsOfTheCashListPopItsMenuUnderTheButton)
{
    auto list = open<PagedList>("TForm_AC_Cash_Query1");
    ASSERT_TRUE(list);
    auto *others = list->findChild<QAbstractButton *>("SpdOperator");
    ASSERT_NE(others, nullptr);
    EXPECT_EQ(others->text(), QStringLiteral("其它操作"));
    others->click();
    QMenu *menu = list->popup();
    ASSERT_NE(menu, nullptr);
    EXPECT_TRUE(menu->isVisible());
    EXPECT_EQ(menu->objectName(), QStringLiteral("AutoResfreshPop1"));
    for (const char *command : {"audit", "unaudit", "deleteBill", "export", "editBill", "operationLog", "refresh"})
        EXPECT_TRUE(menu->actions().contains(list->findChild<QAction *>(command))) << command;
    EXPECT_EQ(menu->pos(), others->mapToGlobal(QPoint(0, others->height()))) << "under the button";
    menu->hide();
}

// 选择单据 offers 全部选中 and 全部取消 on its tool bar between 刷新 and 退出: the first ticks
// every item listed, keeping the current row, the second takes every tick off, so that 确定
// then brings no row.
TEST_P(CashBillSources, ThePickerTicksAllItemsOrNoneFromItsToolBar)
{
    const qint64 k = partner("K3");
    const qint64 cash = account();
    for (const char *code : {"FK-A", "FK-B", "FK-C"})
        advanceItem(k, cash, code, 10);
    auto f = open<BillForm>("TForm_AC_Cash", {{"cashFormKind", 0}});
    ASSERT_TRUE(f);
    f->setChosen("companyid", k, "K3");
    struct Case {
        const char *how;
        QStringList pressed;
        QStringList rows; // of the bill afterwards
    };
    const Case cases[] = {{"none ticked", {"clearMarksButton"}, {}},
                          {"all, then none", {"markAllButton", "clearMarksButton"}, {}},
                          {"all", {"markAllButton"}, {"FK-A", "FK-B", "FK-C"}}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.how);
        QStringList bar;
        int current = -1;
        h.drivers.push_back([&](QDialog *d) {
            auto *picker = qobject_cast<ChooserDialog *>(d);
            if (!picker)
                return int(QDialog::Rejected);
            for (QAbstractButton *b : d->findChildren<QAbstractButton *>())
                if (b->objectName().endsWith(QLatin1String("Button")) &&
                    b->objectName() != QLatin1String("searchButton"))
                    bar << b->text();
            picker->rows().setCurrentRow(1);
            for (const QString &button : c.pressed)
                if (auto *b = d->findChild<QAbstractButton *>(button))
                    b->click();
            current = picker->rows().currentRow();
            picker->confirm();
            return int(QDialog::Accepted);
        });
        trigger(f.get(), "addRows");
        h.drivers.clear();
        EXPECT_EQ(bar, (QStringList{"确定", "刷新", "全部选中", "全部取消", "退出"}));
        EXPECT_EQ(current, 1) << "the current row stays";
        EXPECT_EQ(column(f->detail().rows(), "by_billcode"), c.rows);
    }
}

// "在线帮助？" of 收款开单, 付款开单 and 收付款查询 searches the knowledge base for the form's
// caption.
TEST_P(CashBillSources, TheHelpLinkSearchesTheKnowledgeBaseForTheCaption)
{
    struct Case {
        const char *formClass;
        QVariantMap args;
        const char *link;
        QString searched;
    };
    const Case cases[] = {{"TForm_AC_Cash", {{"cashFormKind", 0}}, "Label18", QStringLiteral("收款开单")},
                          {"TForm_AC_Cash", {{"cashFormKind", 1}}, "Label18", QStringLiteral("付款开单")},
                          {"TForm_AC_Cash_Query1", {}, "Label3", QStringLiteral("收付款查询")}};
    QStringList searched;
    const auto saved = vendrel::client::sharedWindows().knowledgeRetrieval;
    vendrel::client::sharedWindows().knowledgeRetrieval = [&searched](const QString &text) { searched << text; };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.formClass);
        searched.clear();
        auto form = open<QWidget>(QString::fromLatin1(c.formClass), c.args);
        ASSERT_TRUE(form);
        auto *link = form->findChild<QLabel *>(QString::fromLatin1(c.link));
        ASSERT_NE(link, nullptr);
        EXPECT_EQ(link->text(), QStringLiteral("在线帮助？"));
        EXPECT_TRUE(link->isVisibleTo(form.get()));
        QTest::mouseClick(link, Qt::LeftButton);
        EXPECT_EQ(searched, QStringList{c.searched});
    }
    vendrel::client::sharedWindows().knowledgeRetrieval = saved;
}

// The settlement rows of a receipt being entered, of the editor and of 收付款查询 read
// "合计" under 单据类别, beside the sums of the amounts.
TEST_P(CashBillSources, TheSettlementRowsFooterReadsTotal)
{
    auto entry = open<BillForm>("TForm_AC_Cash", {{"cashFormKind", 1}});
    ASSERT_TRUE(entry);
    auto list = open<PagedList>("TForm_AC_Cash_Query1");
    ASSERT_TRUE(list);
    const vendrel::client::DataGrid *grids[] = {entry->detail().grid(), list->tabGrid(0)};
    for (const vendrel::client::DataGrid *grid : grids) {
        ASSERT_NE(grid, nullptr);
        EXPECT_EQ(grid->footerText(grid->findColumn(QStringLiteral("by_billtype"))), QStringLiteral("合计"));
        EXPECT_EQ(grid->footerText(grid->findColumn(QStringLiteral("amount"))).toDouble(), 0.0);
    }
}

VENDREL_LIVE_BACKENDS(CashBillSources);

} // namespace
