// SPDX-License-Identifier: GPL-3.0-or-later
// The asset bills' own choice of the rows' columns (我的配置列) through a real server:
// the receipt's entry and its editor share one layout under 资产入库, the borrow/return
// entry and its editor one under 借用、归还开单, each apart from the other bills' editors
// (all titled 修改单据). The asset picker 选择资产 shows its own columns and keeps the
// operator's choice of them.
#include "client/common/clientcontext.h"
#include "client/frames/pagedlist.h"
#include "client/stock/tests/stockforms.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QScopeGuard>
#include <QTest>
#include <QTreeWidget>

using namespace vendrel;
using namespace stockforms;

namespace {

class AssetColumns : public StockFormTest {
protected:
    std::unique_ptr<BillForm> openBill(const QString &formClass)
    {
        const auto bill = [&](const char *sql, const char *key) {
            return QVariantMap{{"billId", server->insert(sql, {}, key)}, {"viewOnly", 0}};
        };
        QVariantMap args;
        if (formClass == "TForm_ST_AssetsIn" || formClass == "TForm_ST_Assets_Inout")
            return open<BillForm>(formClass);
        if (formClass == "TForm_ST_AssetsIn_Edit1")
            args = bill("insert into st_assetsin (billcode, billdate) values ('ZR1', '2024-06-01')", "assetsinid");
        else if (formClass == "TForm_ST_Assets_Inout_Edit1")
            args = bill("insert into st_assetsborrow (billcode, billdate, billtype) values ('JY1', '2024-06-01', 0)",
                        "assetsborrowid");
        else if (formClass == "TForm_ST_Inout_Edit1")
            args =
                bill("insert into st_inout (billcode, billdate, billtype) values ('CR1', '2024-06-01', 0)", "inoutid");
        return open<BillForm>(formClass, args);
    }
};

} // namespace

// A column hidden on an asset bill's entry or editor stays hidden on both, and on no
// other bill's editor; one hidden on another bill's editor leaves the asset bills be.
TEST_P(AssetColumns, TheEntryAndItsEditorShareTheirOwnColumns)
{
    expectColumnsShared(
        {
            {"TForm_ST_AssetsIn_Edit1",
             {"TForm_ST_AssetsIn", "TForm_ST_AssetsIn_Edit1"},
             {"TForm_ST_Assets_Inout_Edit1", "TForm_ST_Inout_Edit1"}},
            {"TForm_ST_AssetsIn",
             {"TForm_ST_AssetsIn_Edit1"},
             {"TForm_ST_Assets_Inout", "TForm_ST_Assets_Inout_Edit1"}},
            {"TForm_ST_Assets_Inout_Edit1",
             {"TForm_ST_Assets_Inout", "TForm_ST_Assets_Inout_Edit1"},
             {"TForm_ST_AssetsIn_Edit1", "TForm_ST_Inout_Edit1"}},
            {"TForm_ST_Inout_Edit1", {}, {"TForm_ST_AssetsIn_Edit1", "TForm_ST_Assets_Inout_Edit1"}},
        },
        [this](const QString &form) { return openBill(form); });
}

// The picker lists what a bill's row takes (code, name, model, unit) with the counts in
// store and on loan, not the catalogue's full name, class, brand and stop flag; its
// menu offers 我的配置列 after 修改, and a column hidden there stays hidden the next
// time it opens, while the catalogue keeps its columns.
TEST_P(AssetColumns, ThePickerShowsItsOwnColumnsAndKeepsTheOperatorsChoice)
{
    const auto titles = [](PagedList &list) {
        QStringList out;
        for (int c : list.grid()->visibleColumns())
            out << list.grid()->column(c).title;
        return out.join(' ').toStdString();
    };
    server->exec("delete from aa_colconfig");
    auto picker = open<PagedList>("TForm_ST_AssetsItem_Select1");
    ASSERT_TRUE(picker);
    EXPECT_EQ(titles(*picker), "选中 编号 名称 在库数量 借用数量 规格型号 单位 条码 备注");
    QStringList menu;
    for (QAction *a : picker->popup()->actions())
        if (!a->isSeparator())
            menu << a->text();
    EXPECT_EQ(menu.join(' ').toStdString(), "确定 刷新 全部选中 全部取消 新增 修改 我的配置列");
    h.drivers.push_back([](QDialog *d) {
        auto *list = d->findChild<QTreeWidget *>();
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            if (list->topLevelItem(i)->text(1) == QStringLiteral("备注"))
                list->topLevelItem(i)->setCheckState(0, Qt::Unchecked);
        press(d, "BitBtn1");
        return d->result();
    });
    trigger(picker.get(), "ownColumns");
    EXPECT_EQ(titles(*picker), "选中 编号 名称 在库数量 借用数量 规格型号 单位 条码")
        << h.texts().join('|').toStdString();
    picker.reset();
    auto again = open<PagedList>("TForm_ST_AssetsItem_Select1");
    ASSERT_TRUE(again);
    EXPECT_EQ(titles(*again), "选中 编号 名称 在库数量 借用数量 规格型号 单位 条码");
    auto catalogue = open<PagedList>("TForm_ST_Assets");
    ASSERT_TRUE(catalogue);
    EXPECT_TRUE(titles(*catalogue).ends_with("停用标志 备注")) << titles(*catalogue);
}

VENDREL_LIVE_BACKENDS(AssetColumns);

// Enter walks an asset bill's header in a ring, the grid not in it: 制单日期, the boxes
// in their order, 备注 and back to the date (单据编号 and 制单人 are shown only and take
// no focus). The editors walk as their entries.
TEST_P(AssetColumns, EnterWalksTheHeaderInARing)
{
    const QStringList receipt{"billdate",     "providerid", "trafficid", "express",
                              "departmentid", "salesmanid", "remark",    "billdate"};
    const QStringList borrow{"billdate", "billtype", "departmentid", "salesmanid", "remark", "billdate"};
    const struct {
        const char *form;
        const QStringList &ring;
    } cases[] = {
        {"TForm_ST_AssetsIn", receipt},
        {"TForm_ST_AssetsIn_Edit1", receipt},
        {"TForm_ST_Assets_Inout", borrow},
        {"TForm_ST_Assets_Inout_Edit1", borrow},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.form);
        auto f = openBill(QString::fromLatin1(c.form));
        ASSERT_TRUE(f);
        const auto focused = [&]() -> QString {
            QWidget *w = f->focusWidget();
            for (const QString &field : c.ring) {
                QWidget *control = f->control(field);
                if (control && w && (control == w || control->isAncestorOf(w)))
                    return field;
            }
            return w ? QStringLiteral("<") + w->objectName() + QStringLiteral(">") : QStringLiteral("<none>");
        };
        QStringList walked{c.ring.first()};
        f->control(c.ring.first())->setFocus();
        for (int i = 1; i < c.ring.size(); ++i) {
            QTest::keyClick(f->focusWidget(), Qt::Key_Return);
            walked << focused();
        }
        EXPECT_EQ(walked.join(' ').toStdString(), c.ring.join(' ').toStdString()) << h.texts().join('|').toStdString();
        EXPECT_TRUE(h.texts().isEmpty()) << h.texts().join('|').toStdString();
    }
}

// The lists' rows of a bill: 数量 (not the entry's 入库数量) with its sum, the receipt's
// 金额 summed too, and no 合计 under the code; the titles and widths of their rows.
TEST_P(AssetColumns, TheListsRowsShowTheirOwnTitlesAndSumsWithoutALabel)
{
    const struct {
        const char *form;
        const char *columns;
    } cases[] = {
        {"TForm_ST_AssetsIn_Query", "编号 100|名称 120|规格型号 80|单位 40|数量 60 sum|单价 65|金额 70 sum|备注 200"},
        {"TForm_ST_Assets_Inout_Query", "编号 100|名称 120|规格型号 80|单位 40|数量 60 sum|备注 200"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.form);
        auto list = openList(QString::fromLatin1(c.form));
        ASSERT_TRUE(list);
        DataGrid *grid = list->tabGrid(0);
        ASSERT_TRUE(grid);
        QStringList shown;
        for (int i : grid->visibleColumns()) {
            const GridColumn &col = grid->column(i);
            QString s = col.title + QLatin1Char(' ') + QString::number(col.width);
            if (col.footer == client::FooterKind::Sum)
                s += QStringLiteral(" sum");
            else if (col.footer != client::FooterKind::None)
                s += QStringLiteral(" footer ") + col.footerText;
            shown << s;
        }
        EXPECT_EQ(shown.join('|').toStdString(), c.columns);
    }
}

// An asset bill's editor changes an open bill; an audited one, or one opened to be looked
// at (the drill-downs of one asset), is shown as 单据明细 with nothing to save or audit;
// the heading names the bill in every case.
TEST_P(AssetColumns, TheEditorsWriteOnlyAnOpenBillOpenedForChanges)
{
    const struct {
        const char *form, *table, *key, *heading;
    } editors[] = {
        {"TForm_ST_AssetsIn_Edit1", "st_assetsin", "assetsinid", "资产入库"},
        {"TForm_ST_Assets_Inout_Edit1", "st_assetsborrow", "assetsborrowid", "借用、归还开单"},
    };
    const struct {
        int state;
        bool viewOnly;
        const char *caption;
        bool writes;
    } cases[] = {{0, false, "修改单据", true}, {0, true, "单据明细", false}, {1, false, "单据明细", false}};
    for (const auto &e : editors)
        for (const auto &c : cases) {
            SCOPED_TRACE(std::string(e.form) + " state " + std::to_string(c.state) + (c.viewOnly ? " view" : ""));
            const qint64 id = server->insert(
                QStringLiteral("insert into %1 (billcode, billdate, billstate) values ('B1', '2024-06-01', ?)")
                    .arg(QString::fromLatin1(e.table)),
                {c.state}, e.key);
            auto f = open<BillForm>(QString::fromLatin1(e.form), {{"billId", id}, {"viewOnly", c.viewOnly ? 1 : 0}});
            ASSERT_TRUE(f);
            EXPECT_EQ(f->windowTitle().toStdString(), c.caption);
            const auto *heading = f->findChild<QLabel *>(QStringLiteral("Label25"));
            ASSERT_TRUE(heading);
            EXPECT_EQ(heading->text().toStdString(), e.heading);
            EXPECT_EQ(enabled(f.get(), "save"), c.writes);
            EXPECT_EQ(enabled(f.get(), "audit"), c.writes);
            EXPECT_TRUE(h.texts().isEmpty()) << h.texts().join('|').toStdString();
        }
}

// The titles of the lists sort the bills but those of 厂商名称, 货运方式, 货运单号 and 总金额
// (receipts) and of 单据类型 (borrow/return bills).
TEST_P(AssetColumns, TheListsTitlesSortButTheirFixedOnes)
{
    server->exec("insert into st_assetsin (billcode, billdate, express, totalamount) values ('R1', '2024-06-01', "
                 "'A1', 1), ('R2', '2024-06-01', 'B2', 2)");
    server->exec("insert into st_assetsborrow (billcode, billdate, billtype) values ('J1', '2024-06-01', 0), "
                 "('J2', '2024-06-01', 1)");
    const struct {
        const char *form, *field;
        bool sorts;
    } cases[] = {
        {"TForm_ST_AssetsIn_Query", "express", false},     {"TForm_ST_AssetsIn_Query", "totalamount", false},
        {"TForm_ST_AssetsIn_Query", "billcode", true},     {"TForm_ST_Assets_Inout_Query", "by_billtype", false},
        {"TForm_ST_Assets_Inout_Query", "billcode", true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.form) + " " + c.field);
        auto list = openList(QString::fromLatin1(c.form));
        ASSERT_TRUE(list);
        const QStringList before = column(list->rows(), "billcode");
        ASSERT_EQ(before.size(), 2);
        ASSERT_GT(before.first(), before.last()) << "the later bill first";
        // Twice: one way and the other.
        QStringList seen;
        for (int click = 0; click < 2; ++click) {
            emit list->grid()->titleClicked(list->grid()->findColumn(QString::fromLatin1(c.field)));
            seen << column(list->rows(), "billcode").join(' ');
        }
        EXPECT_EQ(seen.contains(before.join(' ')) && seen.size() == 2 && seen.first() == seen.last(), !c.sorts)
            << seen.join('|').toStdString();
    }
}

// 新单 starts a borrow again, whatever the last bill was: 资产借用, today, no department,
// applicant or remark, the focus on the type.
TEST_P(AssetColumns, ANewBorrowStartsAsABorrow)
{
    auto f = openBill(QStringLiteral("TForm_ST_Assets_Inout"));
    ASSERT_TRUE(f);
    auto *kind = qobject_cast<QComboBox *>(f->control(QStringLiteral("billtype")));
    ASSERT_TRUE(kind);
    QStringList items;
    for (int i = 0; i < kind->count(); ++i)
        items << kind->itemText(i);
    EXPECT_EQ(items.join(' ').toStdString(), "资产借用 资产归还");
    EXPECT_EQ(kind->currentText().toStdString(), "资产借用");
    kind->setCurrentIndex(1);
    auto *remark = qobject_cast<QLineEdit *>(f->control(QStringLiteral("remark")));
    ASSERT_TRUE(remark);
    remark->setText(QStringLiteral("还回"));
    trigger(f.get(), "newBill");
    EXPECT_EQ(kind->currentText().toStdString(), "资产借用");
    EXPECT_TRUE(remark->text().isEmpty());
    EXPECT_TRUE(f->focusWidget() == kind || kind->isAncestorOf(f->focusWidget()));
}

// 在线帮助 searches the window's caption: the catalogue's menu item (after 导出Excel,
// before 刷新), the link 在线帮助？ of the bill entries and of their lists; the editors
// have no link.
TEST_P(AssetColumns, HelpSearchesTheCaption)
{
    QStringList searched;
    const auto saved = sharedWindows().knowledgeRetrieval;
    sharedWindows().knowledgeRetrieval = [&searched](const QString &text) { searched << text; };
    const auto restore = qScopeGuard([&saved] { sharedWindows().knowledgeRetrieval = saved; });

    auto catalogue = open<PagedList>("TForm_ST_Assets");
    ASSERT_TRUE(catalogue);
    QStringList menu;
    for (QAction *a : catalogue->popup()->actions())
        if (!a->isSeparator())
            menu << a->text();
    const QString items = menu.join(' ');
    EXPECT_TRUE(items.contains(QStringLiteral("导出Excel 在线帮助 刷新"))) << items.toStdString();
    trigger(catalogue.get(), "help");
    EXPECT_EQ(searched, QStringList{"资产目录"});

    const struct {
        const char *form, *caption;
        bool link;
    } cases[] = {
        {"TForm_ST_AssetsIn", "资产入库", true},           {"TForm_ST_Assets_Inout", "借用、归还开单", true},
        {"TForm_ST_AssetsIn_Query", "资产入库查询", true}, {"TForm_ST_Assets_Inout_Query", "借用、归还查询", true},
        {"TForm_ST_AssetsIn_Edit1", nullptr, false},       {"TForm_ST_Assets_Inout_Edit1", nullptr, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.form);
        const QString form = QString::fromLatin1(c.form);
        std::unique_ptr<QWidget> w;
        if (form.endsWith("Query"))
            w = openList(form);
        else
            w = openBill(form);
        ASSERT_TRUE(w);
        QList<QLabel *> links;
        for (QLabel *l : w->findChildren<QLabel *>())
            if (l->text() == QStringLiteral("在线帮助？"))
                links << l;
        ASSERT_EQ(links.size(), c.link ? 1 : 0);
        if (!c.link)
            continue;
        ASSERT_TRUE(links.first()->isVisibleTo(w.get()));
        searched.clear();
        QTest::mouseClick(links.first(), Qt::LeftButton);
        EXPECT_EQ(searched, QStringList{QString::fromUtf8(c.caption)});
    }
}

// Under the rows of an asset bill stand 新增明细 and 删除明细, as on every stock bill, on
// the entry and on the editor alike.
TEST_P(AssetColumns, TheRowsHaveTheirButtons)
{
    for (const char *form :
         {"TForm_ST_AssetsIn", "TForm_ST_AssetsIn_Edit1", "TForm_ST_Assets_Inout", "TForm_ST_Assets_Inout_Edit1"}) {
        SCOPED_TRACE(form);
        auto f = openBill(QString::fromLatin1(form));
        ASSERT_TRUE(f);
        for (const auto &[name, caption] :
             {std::pair{"SpeedButton1", "新增明细"}, std::pair{"SpeedButton3", "删除明细"}}) {
            auto *button = f->findChild<QAbstractButton *>(QString::fromLatin1(name));
            ASSERT_TRUE(button) << name;
            EXPECT_TRUE(button->isVisibleTo(f.get())) << name;
            EXPECT_EQ(button->text().toStdString(), caption);
        }
    }
}

// 借用、归还查询 keeps the operator's choice of the columns of a bill's rows (我的配置列
// of the rows' menu): hidden there, a column stays hidden the next time the list opens;
// 资产入库查询 keeps none.
TEST_P(AssetColumns, TheBorrowListKeepsTheOperatorsRowColumns)
{
    server->exec("delete from aa_colconfig");
    const auto remarkHidden = [](PagedList &list) {
        DataGrid *grid = list.tabGrid(0);
        return !grid->isColumnVisible(grid->findColumn(QStringLiteral("remark")));
    };
    auto list = openList(QStringLiteral("TForm_ST_Assets_Inout_Query"));
    ASSERT_TRUE(list);
    ASSERT_FALSE(remarkHidden(*list));
    h.drivers.push_back([](QDialog *d) {
        auto *items = d->findChild<QTreeWidget *>();
        for (int i = 0; i < items->topLevelItemCount(); ++i)
            if (items->topLevelItem(i)->text(1) == QStringLiteral("备注"))
                items->topLevelItem(i)->setCheckState(0, Qt::Unchecked);
        press(d, "BitBtn1");
        return d->result();
    });
    trigger(list.get(), "ownColumns");
    EXPECT_TRUE(remarkHidden(*list)) << h.texts().join('|').toStdString();
    list.reset();
    auto again = openList(QStringLiteral("TForm_ST_Assets_Inout_Query"));
    ASSERT_TRUE(again);
    EXPECT_TRUE(remarkHidden(*again));
    auto receipts = openList(QStringLiteral("TForm_ST_AssetsIn_Query"));
    ASSERT_TRUE(receipts);
    EXPECT_FALSE(remarkHidden(*receipts));
}
