// SPDX-License-Identifier: GPL-3.0-or-later
// The requisition list through a real server when a step's answer is lost: 审核, 反审核,
// 删除, 折废 and 反折废 that may have been taken show what the server holds; the rows'
// grids of the requisition, shortage and waste forms show their columns, and their
// buttons carry their keys.
#include "client/common/clientcontext.h"
#include "client/common/datagrid.h"
#include "client/common/messages.h"
#include "client/frames/billlist.h"
#include "client/frames/detailgrid.h"
#include "client/frames/pagedlist.h"
#include "client/frames/rowstyle.h"
#include "client/stock/tests/stockforms.h"
#include "client/testing/scriptedcalls.h"

#include <QAction>
#include <QApplication>
#include <QToolButton>

using namespace vendrel;
using namespace stockforms;
using vendrel::client::testing::ScriptedCalls;

namespace {

class RequisitionList : public StockFormTest {
protected:
    void seed()
    {
        companyGood = store("公司仓", 0, 0);
        staffGood = store("员工仓", 0, 1);
        aircon = goods("K1", 5);
        salesman =
            server->insert("insert into aa_staff (tablecode, name, salesman) values ('S1', '张工', 1)", {}, "staffid");
        stockIn(aircon, companyGood, 100, 5);
    }
    // A 领良品 requisition of one row in the given state, straight into the tables.
    qint64 bill(const QString &code, int state)
    {
        const qint64 id = server->insert(
            "insert into st_draw (billcode, billdate, billtype, billstate, outstoreid, instoreid, salesmanid) "
            "values (?, '2024-06-01 00:00:00', 0, ?, ?, ?, ?)",
            {code, state, companyGood, staffGood, salesman}, "drawid");
        server->exec("insert into st_drawdetail (drawid, goodsid, qty, price, goodsamount) values (?, ?, 1, 0, 0)",
                     {id, aircon});
        return id;
    }
    int serverState(qint64 id)
    {
        const QVariant s = server->scalar("select billstate from st_draw where drawid=?", {id});
        return s.isValid() && !s.isNull() ? s.toInt() : -1;
    }
    qint64 companyGood = 0, staffGood = 0, aircon = 0, salesman = 0;
};

class StockRowGrids : public StockFormTest {};

} // namespace

// A step whose answer never came may have been taken: told so, the bill's row is read
// again and shows what the server holds (its state, its actions, 折废's caption; a deleted
// bill gone), where it kept its old state and a second try was refused as that state had
// changed. One that never reached the server took nothing and the row stays as it was.
TEST_P(RequisitionList, AStepWhoseAnswerNeverCameShowsWhatTheServerHolds)
{
    seed();
    loginOperator({"2202202", "2202205", "2202207", "2202208"}, QStringLiteral("库管员"));
    struct Step {
        const char *command;
        int dispid;
        int from, to; // the bill's state before and after the step; -1: deleted
        const char *failed;
    } steps[] = {
        {"audit", vendrel::AA_EditBill, 0, 1, "审核失败！"},
        {"unaudit", vendrel::AA_NoPassDelBill, 1, 0, "反审核失败！"},
        {"deleteBill", vendrel::AA_NoPassDelBill, 0, -1, "删除失败！"},
        {"scrap", vendrel::AA_NoPassDelBill, 0, 2, "折废失败！"},
        {"scrap", vendrel::AA_NoPassDelBill, 2, 0, "反折废失败！"},
    };
    int n = 0;
    for (const auto &l : ScriptedCalls::kLosses)
        for (const Step &s : steps) {
            SCOPED_TRACE(std::string(l.what) + " / " + s.failed);
            const bool written = l.loss == ScriptedCalls::Loss::AfterRun;
            // An audited bill is audited through the list, so that its un-audit has moves to take back.
            const qint64 id = bill(QStringLiteral("LY%1").arg(++n), s.from == 1 ? 0 : s.from);
            auto list = openList("TForm_ST_Draw_Query1");
            ASSERT_TRUE(list);
            ASSERT_TRUE(list->rows().locate(u"drawid", id));
            if (s.from == 1) {
                trigger(list.get(), "audit");
                ASSERT_EQ(serverState(id), 1);
                ASSERT_TRUE(list->rows().locate(u"drawid", id));
            }
            const int records = list->rows().rowCount();
            ScriptedCalls calls(*client::clientContext().server);
            calls.breakOn(s.dispid, 1, l.loss);
            h.clear();
            trigger(list.get(), s.command);
            EXPECT_EQ(h.texts().mid(1), QStringList{l.lost ? client::lostAnswerText() : QString::fromUtf8(s.failed)});
            const int held = written ? s.to : s.from;
            EXPECT_EQ(serverState(id), held);
            if (held < 0) {
                EXPECT_EQ(list->rows().rowCount(), records - 1);
                EXPECT_FALSE(list->rows().locate(u"drawid", id));
                continue;
            }
            EXPECT_EQ(list->rows().rowCount(), records);
            ASSERT_EQ(list->rows().fieldValue(u"drawid").toLongLong(), id);
            EXPECT_EQ(list->rows().fieldValue(u"billstate").toInt(), held);
            EXPECT_EQ(enabled(list.get(), "audit"), held == 0);
            EXPECT_EQ(enabled(list.get(), "unaudit"), held == 1);
            const QAction *scrap = list->findChild<QAction *>("scrap");
            ASSERT_NE(scrap, nullptr);
            EXPECT_EQ(scrap->text(), held == 2 ? QStringLiteral("反折废") : QStringLiteral("折废"));
            EXPECT_EQ(scrap->isEnabled(), held != 1);
        }
}

// A scrapped bill is drawn on magenta, selected or not, in white when selected; an open
// bill in red on the selection's blue, an audited one in white on it.
TEST_P(RequisitionList, AScrappedBillStaysMagentaWhenSelected)
{
    seed();
    const qint64 open = bill("LY1", 0), audited = bill("LY2", 1), scrapped = bill("LY3", 2);
    auto list = openList("TForm_ST_Draw_Query1");
    ASSERT_TRUE(list);
    const QColor blue(49, 106, 197), magenta(Qt::magenta);
    struct Case {
        qint64 id;
        QColor background, text, selectedBackground, selectedText;
    } cases[] = {
        {open, QColor(), Qt::red, blue, Qt::red},
        {audited, QColor(), QColor(), blue, Qt::white},
        {scrapped, magenta, QColor(), magenta, Qt::white},
    };
    using vendrel::client::frames::PaintedRowStyle;
    const RowPainter &painter = list->declaration().painter;
    RowSet &rows = list->rows();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.id);
        ASSERT_TRUE(rows.locate(u"drawid", c.id));
        const int r = rows.currentRow();
        const auto plain = PaintedRowStyle::coloursOf(painter, rows, r, false);
        if (c.background.isValid())
            EXPECT_EQ(plain.background, c.background);
        else
            EXPECT_NE(plain.background, magenta);
        EXPECT_EQ(plain.text, c.text);
        const auto selected = PaintedRowStyle::coloursOf(painter, rows, r, true);
        EXPECT_EQ(selected.background, c.selectedBackground);
        EXPECT_EQ(selected.text, c.selectedText);
    }
}

// 导出Excel of the stock bill lists asks the area's export right (09), not its print right
// (06): the print right alone exports nothing.
TEST_P(StockRowGrids, TheListsExportUnderTheExportRight)
{
    struct Case {
        const char *list, *browse, *print, *exportRight;
    } cases[] = {
        {"TForm_ST_Draw_Query1", "2202202", "2202206", "2202209"},
        {"TForm_ST_Wastemanage_Query1", "2201802", "2201806", "2201809"},
        {"TForm_ST_Shortstock_Query1", "2202002", "2202006", "2202009"},
        {"TForm_ST_Inout_Query1", "2200602", "2200606", "2200609"},
        {"TForm_ST_Allot_Query1", "2200802", "2200806", "2200809"},
        {"TForm_ST_ApplyAllot_Query1", "2203202", "2203206", "2203209"},
        {"TForm_ST_Bal_Query1", "2201002", "2201006", "2201009"},
        {"TForm_ST_Discombin_Query1", "2201202", "2201206", "2201209"},
        {"TForm_ST_Disrecondition_Query1", "2201402", "2201406", "2201409"},
        {"TForm_ST_Adjust_Query1", "2201602", "2201606", "2201609"},
    };
    int n = 0;
    for (const Case &c : cases)
        for (const bool exports : {false, true}) {
            SCOPED_TRACE(std::string(c.list) + (exports ? " with" : " without") + " the export right");
            loginOperator({c.browse, exports ? c.exportRight : c.print}, QStringLiteral("查询员%1").arg(++n));
            auto list = openList(QString::fromLatin1(c.list));
            ASSERT_TRUE(list);
            EXPECT_EQ(enabled(list.get(), "export"), exports);
        }
}

// The rows' grid of each entry and editor, column by column as shown: no price on a
// requisition or shortage, the code of a quoted document last, read-only like the
// goods' own columns; a write-off's price and amount before its remark.
TEST_P(StockRowGrids, EachBillShowsItsRowsColumns)
{
    const QStringList goods{"编号", "名称", "规格型号", "单位", "数量"};
    const QStringList quoting = goods + QStringList{"备注", "引用单号"};
    struct Case {
        const char *form;
        QStringList titles;
    } cases[] = {
        {"TForm_ST_Draw", quoting},
        {"TForm_ST_Draw_Edit1", quoting},
        {"TForm_ST_Draw_Business", quoting},
        {"TForm_ST_Shortstock", quoting},
        {"TForm_ST_Shortstock_Edit1", quoting},
        {"TForm_ST_Wastemanage", goods + QStringList{"单价", "金额", "备注"}},
        {"TForm_ST_Wastemanage_Edit1", goods + QStringList{"单价", "金额", "备注"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.form);
        auto form = open<BillForm>(QString::fromLatin1(c.form), {{"billId", 0}, {"viewOnly", 0}});
        ASSERT_TRUE(form);
        const DataGrid *grid = form->detail().grid();
        QStringList titles;
        for (const int col : grid->visibleColumns())
            titles << grid->view()->model()->headerData(col, Qt::Horizontal).toString();
        EXPECT_EQ(titles, c.titles);
        const int quoted = grid->findColumn("by_referbillcode");
        if (c.titles.contains("引用单号")) {
            ASSERT_GE(quoted, 0);
            EXPECT_TRUE(grid->column(quoted).readOnly) << "the quoted code is the server's";
        }
    }
}

// The bar of each entry and editor: 新单(&N) on an entry that makes bill after bill,
// 保存新增(&S) or 保存(&S), 审核(&O), 退出(&C); Alt+C closes the window as 退出 does.
TEST_P(StockRowGrids, TheButtonsCarryTheirKeys)
{
    struct Case {
        const char *form;
        bool entry, newBill;
    } cases[] = {
        {"TForm_ST_Draw", true, true},
        {"TForm_ST_Draw_Edit1", false, false},
        {"TForm_ST_Draw_Business", true, false},
        {"TForm_ST_Shortstock", true, true},
        {"TForm_ST_Shortstock_Edit1", false, false},
        {"TForm_ST_Wastemanage", true, true},
        {"TForm_ST_Wastemanage_Edit1", false, false},
        {"TForm_ST_Inout", true, true},
        {"TForm_ST_Inout_Edit1", false, false},
        {"TForm_ST_Allot", true, true},
        {"TForm_ST_Allot_Edit1", false, false},
        {"TForm_ST_ApplyAllot", true, true},
        {"TForm_ST_ApplyAllot_Edit1", false, false},
        {"TForm_ST_Bal", true, true},
        {"TForm_ST_Bal_Edit1", false, false},
        {"TForm_ST_Adjust", true, true},
        {"TForm_ST_Adjust_Edit1", false, false},
        {"TForm_ST_Discombin", true, true},
        {"TForm_ST_Discombin_Edit1", false, false},
        {"TForm_ST_Disrecondition", true, true},
        {"TForm_ST_Disrecondition_Edit1", false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.form);
        auto form = open<BillForm>(QString::fromLatin1(c.form), {{"billId", 0}, {"viewOnly", 0}});
        ASSERT_TRUE(form);
        const auto caption = [&](const char *command) {
            const QAction *a = form->command(QString::fromLatin1(command));
            return a ? a->text() : QString();
        };
        EXPECT_EQ(caption("newBill"), c.newBill ? QStringLiteral("新单(&N)") : QString());
        EXPECT_EQ(caption("save"), c.entry ? QStringLiteral("保存新增(&S)") : QStringLiteral("保存(&S)"));
        EXPECT_EQ(caption("audit"), QStringLiteral("审核(&O)"));
        EXPECT_EQ(caption("close"), QStringLiteral("退出(&C)"));
        const auto *quit = form->findChild<QToolButton *>(QStringLiteral("closeButton"));
        ASSERT_NE(quit, nullptr);
        EXPECT_EQ(quit->shortcut(), QKeySequence(Qt::ALT | Qt::Key_C));
        QApplication::setActiveWindow(form.get());
        QTest::keyClick(form.get(), Qt::Key_C, Qt::AltModifier);
        EXPECT_TRUE(QTest::qWaitFor([&] { return !form->isVisible(); }, 5000)) << "Alt+C closes it";
    }
}

VENDREL_LIVE_BACKENDS(RequisitionList);
VENDREL_LIVE_BACKENDS(StockRowGrids);
