// SPDX-License-Identifier: GPL-3.0-or-later
// The partner-account entry forms against a real server on both backends: the offsetting,
// the account transfer and the opening balances, their titles and help links.
#include "client/common/datagrid.h"
#include "client/common/queryhelpers.h"
#include "client/common/rowset.h"
#include "client/frames/chooser.h"
#include "client/frames/detailgrid.h"
#include "client/frames/pagedlist.h"
#include "client/frames/pickers.h"
#include "client/frames/tests/frametest.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <gtest/gtest.h>

using namespace frametest;
using vendrel::client::DataGrid;
using vendrel::client::frames::ChooserDialog;
using vendrel::client::frames::DetailGrid;
using vendrel::client::frames::PagedList;
using vendrel::client::frames::PickerCombo;

namespace {

class ReceivablesForms : public AreaFormTest {
protected:
    qint64 partner(const QString &code)
    {
        return add("insert into aa_company (tablecode, name, customer) values (?, ?, 1)", {code, code}, "companyid");
    }
    qint64 item(qint64 company, int side, double total)
    {
        return add("insert into ac_counteract (billtype, chargetype, billcode, billdate, companyid, referbillid, "
                   "totalamount, referamount) values (?, ?, ?, '2026-03-01', ?, ?, ?, 0)",
                   {side, side == 0 ? 3 : 21, QStringLiteral("I%1").arg(++m_source), company, m_source, total},
                   "counteractid");
    }
    // The next picker ticks every item it lists and confirms.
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
    // Types text into the cell of a row and column of the grid, in the cell's editor, and
    // presses Enter there; the editor closes and the grid moves on, both queued.
    static void typeAndEnter(DataGrid *grid, int row, const char *field, const QString &text)
    {
        QTableView *v = grid->view();
        const QModelIndex at = v->model()->index(row, grid->findColumn(QString::fromLatin1(field)));
        v->setFocus();
        v->setCurrentIndex(at);
        v->edit(at);
        QWidget *editor = v->indexWidget(at);
        ASSERT_NE(editor, nullptr) << field << ": the cell is open";
        QTest::keyClicks(editor, text);
        QTest::keyClick(editor, Qt::Key_Return);
        EXPECT_TRUE(QTest::qWaitFor([&] { return !v->indexWidget(at) && v->currentIndex() != at; }, 10000))
            << field << ": Enter in the cell being edited";
    }
    static QPair<int, int> cell(DataGrid *grid)
    {
        const QModelIndex at = grid->view()->currentIndex();
        return {at.row(), at.column()};
    }
    int m_source = 0;
};

// Each form's 在线帮助？ searches the knowledge base for the form's caption; the entry
// forms show their caption as their title.
TEST_P(ReceivablesForms, TheHelpLinkSearchesForTheFormsCaption)
{
    const struct {
        const char *form, *link, *caption, *title;
    } cases[] = {
        {"TForm_AC_Bankmove", "Label5", "账户转账", "Label25"},
        {"TForm_AC_Counteract_hedging", "Label8", "应收应付对冲", "Label25"},
        {"TForm_AC_StartBalance", "Label3", "期初应收应付", nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.form);
        auto f = open<QWidget>(QString::fromLatin1(c.form));
        ASSERT_TRUE(f);
        if (c.title) {
            auto *title = f->findChild<QLabel *>(QString::fromLatin1(c.title));
            ASSERT_NE(title, nullptr);
            EXPECT_EQ(title->text(), QString::fromUtf8(c.caption));
        }
        auto *help = f->findChild<QLabel *>(QString::fromLatin1(c.link));
        ASSERT_NE(help, nullptr);
        EXPECT_EQ(help->text(), QStringLiteral("在线帮助？"));
        EXPECT_TRUE(help->isVisible());
        QStringList searched;
        const auto saved = vendrel::client::sharedWindows().knowledgeRetrieval;
        vendrel::client::sharedWindows().knowledgeRetrieval = [&searched](const QString &t) { searched << t; };
        QTest::mouseClick(help, Qt::LeftButton);
        vendrel::client::sharedWindows().knowledgeRetrieval = saved;
        EXPECT_EQ(searched, QStringList{QString::fromUtf8(c.caption)});
    }
}

// Enter in the opening balances' grid goes on to the next cell as Tab does: from an
// amount being typed (which is kept) to the next amount, from the row's last cell to the
// next row; past the last row it adds none.
TEST_P(ReceivablesForms, EnterInTheOpeningBalancesGoesOnToTheNextCell)
{
    partner("P1");
    partner("P2");
    auto list = make<PagedList>("TForm_AC_StartBalance");
    ASSERT_TRUE(list);
    list->show();
    const int n = list->rows().rowCount();
    ASSERT_GE(n, 2);
    DataGrid *grid = list->grid();
    const int ar = grid->findColumn(QStringLiteral("startar")), ap = grid->findColumn(QStringLiteral("startap"));
    const int first = n - 2, last = n - 1;
    typeAndEnter(grid, first, "startar", QStringLiteral("120.5"));
    EXPECT_EQ(cell(grid), qMakePair(first, ap)) << "from the receivable typed to the payable";
    EXPECT_DOUBLE_EQ(list->rows().value(first, u"startar").toDouble(), 120.5);
    typeAndEnter(grid, first, "startap", QStringLiteral("30"));
    EXPECT_EQ(cell(grid).first, last) << "from the row's last cell to the next row";
    EXPECT_DOUBLE_EQ(list->rows().value(first, u"startap").toDouble(), 30);
    grid->view()->setCurrentIndex(grid->view()->model()->index(last, ar));
    QTest::keyClick(grid->view(), Qt::Key_Return);
    EXPECT_EQ(cell(grid), qMakePair(last, ap)) << "Enter on a cell not being edited moves on too";
    QTest::keyClick(grid->view(), Qt::Key_Return);
    EXPECT_EQ(list->rows().rowCount(), n) << "no row is added past the last";
}

// Enter in the offsetting's grids goes on from the 本次结算 typed (clamped to the item's open
// part) to the next cell, and past the last row adds none.
TEST_P(ReceivablesForms, EnterInTheOffsettingsGridsGoesOnToTheNextCell)
{
    const qint64 k = partner("K1");
    item(k, 0, 300);
    item(k, 1, 150);
    auto f = open<QDialog>("TForm_AC_Counteract_hedging");
    ASSERT_TRUE(f);
    f->findChild<PickerCombo *>("BoxCompany")->setChosen(k, "K1");
    for (const auto &[add, gridName, typed, kept] : {std::tuple{"SpeedButton1", "DBGridEh2", "999", 300.0},
                                                     std::tuple{"SpeedButton3", "DBGridEh3", "100", 100.0}}) {
        SCOPED_TRACE(gridName);
        tickAll();
        f->findChild<QPushButton *>(add)->click();
        auto *side = f->findChild<DetailGrid *>(gridName);
        ASSERT_NE(side, nullptr);
        ASSERT_EQ(side->rows().rowCount(), 1);
        DataGrid *grid = side->grid();
        typeAndEnter(grid, 0, "amount", QString::fromLatin1(typed));
        EXPECT_EQ(cell(grid), qMakePair(0, grid->findColumn(QStringLiteral("by_remark"))));
        EXPECT_DOUBLE_EQ(side->rows().value(0, u"amount").toDouble(), kept);
        QTest::keyClick(grid->view(), Qt::Key_Return);
        EXPECT_EQ(side->rows().rowCount(), 1) << "no row is added past the last";
    }
}

VENDREL_LIVE_BACKENDS(ReceivablesForms);

} // namespace
