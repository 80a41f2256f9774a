// SPDX-License-Identifier: GPL-3.0-or-later
// A grid layout made in 表格布局 changes the list it is for, as the program links the
// forms and against a real server: an own layout of 员工目录 with a caption changed, a
// column hidden and one removed, given to the administrator, is what the staff list
// shows from its next opening; a list without a layout keeps its declared columns.
#include "client/common/datagrid.h"
#include "client/common/rowset.h"
#include "client/testing/headless.h"
#include "client/testing/liveserver.h"
#include "frametest.h"

#include <QAction>
#include <QComboBox>
#include <QDialog>
#include <gtest/gtest.h>

using namespace vendrel;
using namespace vendrel::client;
using namespace frametest;
using vendrel::client::testing::Headless;
using vendrel::client::testing::LiveServerTest;

namespace {

class LayoutOfAList : public LiveServerTest {
protected:
    static QStringList titles(const DataGrid &grid)
    {
        QStringList out;
        for (int c = 0; c < grid.columnCount(); ++c)
            if (grid.isColumnVisible(c))
                out << (grid.column(c).title.isEmpty() ? grid.column(c).field : grid.column(c).title);
        return out;
    }
    QStringList staffListTitles()
    {
        auto list = open<QWidget>(QStringLiteral("TForm_AA_Staff"));
        auto *grid = list ? list->findChild<DataGrid *>(QStringLiteral("DBGridEh1")) : nullptr;
        if (!grid)
            return {QStringLiteral("no staff list")};
        m_frozen = grid->frozenColumns();
        return titles(*grid);
    }
    Headless h;
    int m_frozen = -1;
};

} // namespace

TEST_P(LayoutOfAList, ASavedOwnLayoutChangesTheList)
{
    const QStringList declared = staffListTitles();
    ASSERT_GE(declared.size(), 4);

    auto w = open<QWidget>(QStringLiteral("TForm_XT_Gridconfig"), {{QStringLiteral("selectedWindow"), 1}});
    ASSERT_TRUE(w);
    h.drivers.push_back([](QDialog *d) {
        type(d, QStringLiteral("Edit1"), QStringLiteral("前台"));
        type(d, QStringLiteral("Edit2"), QStringLiteral("2"));
        press(d, QStringLiteral("BitBtn2"));
        return d->result();
    });
    trigger(w.get(), QStringLiteral("addLayout"));
    h.drivers.push_back([](QDialog *d) {
        auto *box = d->findChild<QComboBox *>(QStringLiteral("ComboBox1"));
        if (box)
            box->setCurrentIndex(box->findText(QStringLiteral("系统管理员")));
        press(d, QStringLiteral("BitBtn1"));
        return d->result();
    });
    trigger(w.get(), QStringLiteral("addOperator"));
    ASSERT_EQ(server->scalar(QStringLiteral("select count(*) from xt_griduser")).toInt(), 1) << h.last().toStdString();

    // The first caption changed, the third column hidden, the second removed.
    auto *columnGrid = w->findChild<DataGrid *>(QStringLiteral("DBGridEh2"));
    ASSERT_NE(columnGrid, nullptr);
    RowSet &columns = *columnGrid->rowSet();
    ASSERT_EQ(columns.rowCount(), declared.size());
    columns.setValue(0, u"userdefname", QStringLiteral("员工编号"));
    columns.setValue(2, u"isvisible", 0);
    columns.setCurrentRow(1);
    h.answers.push_back(QMessageBox::Yes);
    columnGrid->findChild<QAction *>(QStringLiteral("deleteColumn"))->trigger();
    trigger(w.get(), QStringLiteral("saveColumns"));
    EXPECT_EQ(h.last(), QStringLiteral("保存成功！"));
    w.reset();

    QStringList expected = declared;
    expected[0] = QStringLiteral("员工编号");
    expected.removeAt(2);
    expected.removeAt(1);
    EXPECT_EQ(staffListTitles(), expected);
    EXPECT_EQ(m_frozen, 2);

    // Another list without a layout keeps its declared columns.
    auto stock = open<QWidget>(QStringLiteral("TForm_AA_GoodsItem_TotalStock"));
    ASSERT_TRUE(stock);
    auto *stockGrid = stock->findChild<DataGrid *>(QStringLiteral("DBGridEh1"));
    ASSERT_NE(stockGrid, nullptr);
    EXPECT_EQ(stockGrid->columnCount(),
              server->scalar(QStringLiteral("select count(*) from xt_griddetail where gridid=18")).toInt());
}

VENDREL_LIVE_BACKENDS(LayoutOfAList);
