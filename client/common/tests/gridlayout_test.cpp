#include "client/common/clientcontext.h"
#include "client/common/datagrid.h"
#include "client/common/gridlayout.h"
#include "client/common/messages.h"
#include "client/testing/headless.h"
#include "client/testing/liveserver.h"
#include "client/testing/scriptedcalls.h"
#include "common/protocol.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

using namespace vendrel;
using namespace vendrel::client;
using namespace vendrel::client::testing;

namespace {
RowPacket stock()
{
    RowPacket p;
    p.fields = {{"goodsid", FieldType::Integer, 0}, {"goodsname", FieldType::String, 50},
                {"goodstock", FieldType::Integer, 0}, {"by_total", FieldType::Decimal, 0},
                {"remark", FieldType::String, 50}};
    p.rows = {{qint64(1), QStringLiteral("冰箱"), qint64(3), 10.5, QString()},
              {qint64(2), QStringLiteral("空调"), qint64(4), 20.0, QString()}};
    return p;
}

// Over a real server as its administrator: the stock grid of a form, its saved
// layouts and column choices in the account set; messages answered headless.
class GridLayoutTest : public LiveServerTest {
protected:
    void SetUp() override
    {
        LiveServerTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        rs.load(stock());
        grid.setObjectName(QStringLiteral("DBGridEh1"));
        grid.setRowSet(&rs);
        grid.setColumns({GridColumn::of("goodsid", "编号", 50), GridColumn::of("goodsname", "名称", 100),
                         GridColumn::of("goodstock", "库存", 60), GridColumn::of("by_total", "金额", 70),
                         GridColumn::of("remark", "备注", 90)});
        calls = std::make_unique<ScriptedCalls>(*session);
    }
    void TearDown() override
    {
        calls.reset();
        LiveServerTest::TearDown();
    }
    QStringList messages() const
    {
        QStringList out;
        for (const Headless::Shown &m : headless.shown)
            out << m.caption + QLatin1Char('|') + m.text;
        return out;
    }
    QString staff() const { return QString::number(clientContext().currentStaffId()); }

    // The operator's layout of form number `form`: (field, title, width) in order.
    void layout(int form, const QVector<std::tuple<QString, QString, int>> &cols, int fixed)
    {
        const qint64 grid = server->insert(QStringLiteral("insert into xt_grid (formid, fixedcols) values (?, ?)"),
                                           {form, fixed}, QStringLiteral("gridid"));
        server->exec(QStringLiteral("insert into xt_griduser (gridid, opid) values (?, ?)"),
                     {grid, clientContext().currentStaffId()});
        int order = 0;
        for (const auto &[f, t, w] : cols)
            server->exec(QStringLiteral("insert into xt_griddetail (gridid, userorder, fieldenname, userdefname, "
                                        "fielduserwidth) values (?, ?, ?, ?, ?)"),
                         {grid, ++order, f, t, w});
    }
    // The operator's column choice of a form's grid DBGridEh1 as saved before the choices
    // named their fields: a row for each of `columns` columns, those of `shown` (index,
    // width) shown, the others hidden.
    void choice(const QString &form, const QVector<std::pair<int, int>> &shown, int columns = 5)
    {
        for (int i = 0; i < columns; ++i) {
            const auto s = std::find_if(shown.begin(), shown.end(), [i](const auto &x) { return x.first == i; });
            server->exec(QStringLiteral("insert into aa_colconfig (opid, formname, gridname, indexid, length, "
                                        "hideflag) values (?, ?, 'DBGridEh1', ?, ?, ?)"),
                         {clientContext().currentStaffId(), form, i, s != shown.end() ? s->second : 80,
                          s != shown.end() ? 0 : -1});
        }
    }

    Headless headless;
    RowSet rs;
    DataGrid grid;
    std::unique_ptr<ScriptedCalls> calls;
};
} // namespace

TEST_P(GridLayoutTest, LoadBuildsTheLayoutWithFootersAndFrozenColumns)
{
    layout(18, {{"goodsname", "商品名称", 150}, {"goodstock", "库存", 70}, {"by_total", "合计金额", 90}}, 1);
    LoadGridColumns(&grid, 18);
    EXPECT_EQ(calls->lastRequest(AA_Query),
              (QStringList{"0", "0", "145", "1", " a.isvisible=1 and b.formid=18 and c.opid=" + staff(), ""}));
    ASSERT_EQ(grid.columnCount(), 3);
    EXPECT_EQ(grid.column(0).title, QStringLiteral("商品名称"));
    EXPECT_EQ(grid.columnWidth(0), 150);
    EXPECT_EQ(grid.frozenColumns(), 1);
    EXPECT_EQ(grid.footerText(0), QStringLiteral("合计"));
    EXPECT_TRUE(grid.column(0).footerBold);
    EXPECT_EQ(grid.footerText(1), QStringLiteral("7"));
    EXPECT_EQ(grid.footerText(2), QStringLiteral("30.50"));

    // fixedcols not below the number of columns freezes nothing; other forms get no footers.
    layout(20, {{"goodsname", "名称", 100}, {"goodstock", "库存", 70}}, 2);
    LoadGridColumns(&grid, 20);
    EXPECT_EQ(grid.frozenColumns(), 0);
    EXPECT_EQ(grid.footerText(1), QString());
    EXPECT_FALSE(grid.footerShown());
}

// A layout saved before the form lost a column, or written badly, places the form's own
// columns: a field the form does not have, a row without a field and a field named a
// second time are passed over; a width of 0 or less and an empty title are the designed
// column's. A layout that places none of the form's columns leaves them as designed.
TEST_P(GridLayoutTest, AnOlderOrMalformedLayoutPlacesOnlyTheFormsColumnsWithTheirWidths)
{
    layout(20,
           {{"goodsname", "商品名称", 120},
            {"oldfield", "旧列", 80},
            {"", "无名", 60},
            {"goodstock", QString(), 0},
            {"GOODSNAME", "又一个名称", 90},
            {"by_total", "  ", -5}},
           4);
    ASSERT_TRUE(LoadGridColumns(&grid, 20));
    QStringList placed;
    for (int c = 0; c < grid.columnCount(); ++c)
        placed << QStringLiteral("%1|%2|%3").arg(grid.column(c).field, grid.column(c).title).arg(grid.columnWidth(c));
    EXPECT_EQ(placed, (QStringList{"goodsname|商品名称|120", "goodstock|库存|60", "by_total|金额|70"}));
    EXPECT_EQ(grid.frozenColumns(), 0) << "four fixed columns of three placed freeze none";

    DataGrid designed;
    designed.setRowSet(&rs);
    designed.setColumns({GridColumn::of("goodsid", "编号", 50), GridColumn::of("goodsname", "名称", 100)});
    layout(2, {{"oldfield", "旧列", 80}, {"", "无名", 60}}, 1);
    EXPECT_FALSE(LoadGridColumns(&designed, 2));
    ASSERT_EQ(designed.columnCount(), 2);
    EXPECT_EQ(designed.column(1).title, QStringLiteral("名称"));
    EXPECT_EQ(designed.columnWidth(1), 100);
}

TEST_P(GridLayoutTest, NoLayoutKeepsTheDesignedColumns)
{
    LoadGridColumns(&grid, 1);
    EXPECT_EQ(grid.columnCount(), 5);
    calls->refuse(AA_Query, QStringLiteral("查询失败！"));
    LoadGridColumns(&grid, 1);
    EXPECT_EQ(grid.columnCount(), 5);
}

TEST_P(GridLayoutTest, ConfigureAppliesTheSavedChoice)
{
    choice(QStringLiteral("O'Brien的单据"), {{1, 140}, {3, 55}});
    EXPECT_TRUE(ConfigureGridColumns(0, QStringLiteral("O'Brien的单据"), &grid));
    EXPECT_EQ(calls->lastRequest(AA_Query).at(4),
              " a.formname='O''Brien的单据' and a.gridname='DBGridEh1' and a.opid=" + staff());
    EXPECT_EQ(grid.visibleColumns(), (QVector<int>{1, 3}));
    EXPECT_EQ(grid.columnWidth(1), 140);
    EXPECT_EQ(grid.columnWidth(0), 50); // a hidden column keeps its width
    // Nothing saved: the grid stays.
    EXPECT_FALSE(ConfigureGridColumns(0, QStringLiteral("x"), &grid));
    EXPECT_EQ(grid.visibleColumns(), (QVector<int>{1, 3}));
}

TEST_P(GridLayoutTest, ChoicesKeyedByFieldNameSurviveAnotherColumnOrder)
{
    // The server's answer for a choice saved with its field names.
    RowPacket p;
    p.fields = {{"indexid", FieldType::Integer, 0},
                {"length", FieldType::Integer, 0},
                {"hideflag", FieldType::Integer, 0},
                {"fieldname", FieldType::String, 50}};
    // Saved when the grid was goodsid, goodsname, goodstock, by_total, remark.
    p.rows = {{qint64(0), qint64(50), qint64(-1), QStringLiteral("goodsid")},
              {qint64(1), qint64(140), qint64(0), QStringLiteral("goodsname")},
              {qint64(2), qint64(60), qint64(-1), QStringLiteral("goodstock")},
              {qint64(3), qint64(70), qint64(-1), QStringLiteral("by_total")},
              {qint64(4), qint64(66), qint64(0), QStringLiteral("remark")}};
    calls->answer(AA_Query, {QString()}, p, 2);
    // The form's designed columns changed order since.
    grid.setColumns({GridColumn::of("remark", "备注", 90), GridColumn::of("goodsid", "编号", 50),
                     GridColumn::of("goodsname", "名称", 100), GridColumn::of("goodstock", "库存", 60)});
    EXPECT_TRUE(ConfigureGridColumns(0, QStringLiteral("销售单"), &grid));
    EXPECT_EQ(grid.visibleColumns(), (QVector<int>{0, 2}));
    EXPECT_EQ(grid.columnWidth(0), 66);
    EXPECT_EQ(grid.columnWidth(2), 140);
    ColConfigDialog dlg(QStringLiteral("销售单"), &grid);
    EXPECT_EQ(dlg.list()->topLevelItem(0)->checkState(0), Qt::Checked);
    EXPECT_EQ(dlg.list()->topLevelItem(1)->checkState(0), Qt::Unchecked);
    EXPECT_EQ(dlg.list()->topLevelItem(2)->checkState(0), Qt::Checked);
}

// A list gains or loses a column (an upgrade, a changed declaration) after its choice was
// saved: a choice saved with its field names follows its columns, one saved before the
// names were kept applies by position only while the count fits, and a choice naming no
// column of the grid leaves it as designed. Positions applied the widths and the shown
// columns to the wrong columns.
TEST_P(GridLayoutTest, AChoiceFollowsItsColumnsWhenTheListGainsOrLosesOne)
{
    const QString form = QStringLiteral("销售单");
    const QVector<GridColumn> five = {GridColumn::of("goodsid", "编号", 50), GridColumn::of("goodsname", "名称", 100),
                                      GridColumn::of("goodstock", "库存", 60), GridColumn::of("by_total", "金额", 70),
                                      GridColumn::of("remark", "备注", 90)};
    // Saved the old way when the grid had four columns; remark was added since.
    choice(form, {{0, 55}, {1, 140}}, 4);
    EXPECT_FALSE(ConfigureGridColumns(0, form, &grid));
    EXPECT_EQ(grid.visibleColumns(), (QVector<int>{0, 1, 2, 3, 4}));
    EXPECT_EQ(grid.columnWidth(1), 100);
    {
        ColConfigDialog dlg(form, &grid);
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(dlg.list()->topLevelItem(i)->checkState(0), Qt::Checked) << i;
    }
    // The grid of the four columns it was saved for still takes it by position.
    grid.setColumns(five.mid(0, 4));
    EXPECT_TRUE(ConfigureGridColumns(0, form, &grid));
    EXPECT_EQ(grid.visibleColumns(), (QVector<int>{0, 1}));
    EXPECT_EQ(grid.columnWidth(1), 140);

    // Saved now, from the five columns with goodstock hidden and by_total 75 wide.
    grid.setColumns(five);
    {
        ColConfigDialog dlg(form, &grid);
        dlg.list()->topLevelItem(2)->setCheckState(0, Qt::Unchecked);
        dlg.list()->topLevelItem(3)->setText(2, QStringLiteral("75"));
        ASSERT_TRUE(dlg.save());
    }
    // The list gains serial before goodstock and loses remark: serial, which the choice
    // does not know, is shown with its designed width, goodstock stays hidden.
    grid.setColumns({five[0], five[1], GridColumn::of("serial", "序列号", 80), five[2], five[3]});
    EXPECT_TRUE(ConfigureGridColumns(0, form, &grid));
    EXPECT_EQ(grid.visibleColumns(), (QVector<int>{0, 1, 2, 4}));
    EXPECT_EQ(grid.columnWidth(4), 75);
    EXPECT_EQ(grid.columnWidth(3), 60);
    EXPECT_EQ(grid.columnWidth(2), 80);
    {
        ColConfigDialog dlg(form, &grid);
        const Qt::CheckState ticks[] = {Qt::Checked, Qt::Checked, Qt::Checked, Qt::Unchecked, Qt::Checked};
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(dlg.list()->topLevelItem(i)->checkState(0), ticks[i]) << i;
    }
    // A gained column the form hides stays hidden.
    {
        GridColumn serial = GridColumn::of("serial", "序列号", 80);
        serial.visible = false;
        grid.setColumns({five[0], five[1], serial, five[2], five[3]});
        EXPECT_TRUE(ConfigureGridColumns(0, form, &grid));
        EXPECT_EQ(grid.visibleColumns(), (QVector<int>{0, 1, 4}));
        ColConfigDialog dlg(form, &grid);
        EXPECT_EQ(dlg.list()->topLevelItem(2)->checkState(0), Qt::Unchecked);
    }
    grid.setColumns({five[0], five[1], GridColumn::of("serial", "序列号", 80), five[2], five[3]});

    // A save from the shorter grid replaces the whole choice: the fifth row of the last
    // save goes.
    {
        ColConfigDialog dlg(form, &grid);
        ASSERT_TRUE(dlg.save());
    }
    EXPECT_EQ(server
                  ->scalar(QStringLiteral("select count(*) from aa_colconfig where formname=? and opid=?"),
                           {form, clientContext().currentStaffId()})
                  .toInt(),
              5);
    EXPECT_EQ(
        server->scalar(QStringLiteral("select fieldname from aa_colconfig where formname=? and indexid=2"), {form})
            .toString(),
        QStringLiteral("serial"));

    // A choice none of whose names the grid has any more leaves the grid as designed.
    RowPacket gone;
    gone.fields = {{"indexid", FieldType::Integer, 0},
                   {"length", FieldType::Integer, 0},
                   {"fieldname", FieldType::String, 50},
                   {"savedcount", FieldType::Integer, 0}};
    gone.rows = {{qint64(0), qint64(140), QStringLiteral("oldcolumn"), qint64(5)}};
    calls->answer(AA_Query, {QString()}, gone, 2);
    grid.setColumns(five);
    EXPECT_FALSE(ConfigureGridColumns(0, form, &grid));
    EXPECT_EQ(grid.visibleColumns(), (QVector<int>{0, 1, 2, 3, 4}));
}

TEST_P(GridLayoutTest, RestrictionRefusesTheDialog)
{
    calls.reset();
    loginOperator({QStringLiteral("2700802")}, QStringLiteral("店员"));
    EXPECT_FALSE(ConfigureGridColumns(1, QStringLiteral("销售单"), &grid));
    EXPECT_EQ(messages(), QStringList{QStringLiteral("提示|您没有此项权限，请联系管理员！")});
}

TEST_P(GridLayoutTest, FirstOpenTicksEverythingAndSaves)
{
    ColConfigDialog dlg(QStringLiteral("销售单"), &grid);
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("我的配置列"));
    QTreeWidget *list = dlg.list();
    ASSERT_EQ(list->topLevelItemCount(), 5);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(list->topLevelItem(i)->checkState(0), Qt::Checked);
    EXPECT_EQ(list->topLevelItem(1)->text(1), QStringLiteral("名称"));
    EXPECT_EQ(list->topLevelItem(1)->text(2), QStringLiteral("100"));
    EXPECT_EQ(dlg.widthEdit()->text(), QStringLiteral("80"));

    // Choose row 2, type a width, leave the edit; a non-number is refused while typing.
    list->setCurrentItem(list->topLevelItem(2));
    EXPECT_EQ(dlg.widthEdit()->text(), QStringLiteral("60"));
    dlg.widthEdit()->setFocus();
    dlg.widthEdit()->selectAll();
    QTest::keyClicks(dlg.widthEdit(), "7x");
    EXPECT_EQ(dlg.widthEdit()->text(), QStringLiteral("60"));
    dlg.widthEdit()->selectAll();
    QTest::keyClicks(dlg.widthEdit(), "75");
    emit dlg.widthEdit()->editingFinished();
    EXPECT_EQ(list->topLevelItem(2)->text(2), QStringLiteral("75"));
    list->topLevelItem(4)->setCheckState(0, Qt::Unchecked);

    EXPECT_TRUE(dlg.save());
    EXPECT_EQ(calls->lastRequest(AA_ColConfig, 0),
              (QStringList{"销售单", "DBGridEh1", "15", staff(), "goodsid,goodsname,goodstock,by_total,remark"}));
    const QStringList detail = calls->lastRequest(AA_ColConfig, 1);
    ASSERT_EQ(detail.size(), 16);
    EXPECT_EQ(detail.mid(6, 3), (QStringList{"2", "0", "75"}));
    EXPECT_EQ(detail.mid(12, 3), (QStringList{"4", "-1", "90"}));
    EXPECT_EQ(detail.last(), QString());
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(grid.visibleColumns(), (QVector<int>{0, 1, 2, 3}));
    EXPECT_EQ(grid.columnWidth(2), 75);
}

TEST_P(GridLayoutTest, FailuresKeepTheDialogOpen)
{
    choice(QStringLiteral("销售单"), {{0, 50}, {2, 60}});
    ColConfigDialog dlg(QStringLiteral("销售单"), &grid);
    EXPECT_EQ(dlg.list()->topLevelItem(0)->checkState(0), Qt::Checked);
    EXPECT_EQ(dlg.list()->topLevelItem(1)->checkState(0), Qt::Unchecked);
    // A save whose answer never came may have been stored: it is told as such.
    using Loss = ScriptedCalls::Loss;
    calls->refuse(AA_ColConfig, QStringLiteral("列配置保存失败！"));
    EXPECT_FALSE(dlg.save());
    for (Loss loss : {Loss::Request, Loss::Answer, Loss::AfterRun}) {
        calls->breakOn(AA_ColConfig, 1, loss);
        EXPECT_FALSE(dlg.save());
    }
    const QString lost = QStringLiteral("提示|") + lostAnswerText();
    EXPECT_EQ(messages(),
              (QStringList{QStringLiteral("提示|列配置保存失败！"), QStringLiteral("提示|保存失败！"), lost, lost}));
    EXPECT_NE(dlg.result(), QDialog::Accepted);
}

TEST_P(GridLayoutTest, SavingWithEverythingUntickedHidesEveryColumn)
{
    ColConfigDialog dlg(QStringLiteral("销售单"), &grid);
    for (int i = 0; i < dlg.list()->topLevelItemCount(); ++i)
        dlg.list()->topLevelItem(i)->setCheckState(0, Qt::Unchecked);
    EXPECT_TRUE(dlg.save());
    EXPECT_TRUE(grid.visibleColumns().isEmpty());
    // A choice that shows nothing is none when the list opens again: its designed columns.
    DataGrid reopened;
    reopened.setObjectName(QStringLiteral("DBGridEh1"));
    reopened.setColumns({GridColumn::of("goodsid", "编号", 50), GridColumn::of("goodsname", "名称", 100)});
    EXPECT_FALSE(ConfigureGridColumns(0, QStringLiteral("销售单"), &reopened));
    EXPECT_EQ(reopened.visibleColumns(), (QVector<int>{0, 1}));
}

VENDREL_LIVE_BACKENDS(GridLayoutTest);
