#include "fakeserver.h"

#include "client/common/clientcontext.h"
#include "client/common/datagrid.h"
#include "client/common/gridlayout.h"
#include "client/common/messages.h"

#include <gtest/gtest.h>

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

RowPacket layout(const QVector<std::tuple<QString, QString, int>> &cols, int fixed)
{
    RowPacket p;
    p.fields = {{"fieldenname", FieldType::String, 50}, {"userdefname", FieldType::String, 50},
                {"fielduserwidth", FieldType::Integer, 0}, {"fixedcols", FieldType::Integer, 0}};
    for (const auto &[f, t, w] : cols)
        p.rows.append({f, t, qint64(w), qint64(fixed)});
    return p;
}

RowPacket choice(const QVector<std::pair<int, int>> &rows)
{
    RowPacket p;
    p.fields = {{"indexid", FieldType::Integer, 0}, {"length", FieldType::Integer, 0}};
    for (const auto &[i, l] : rows)
        p.rows.append({qint64(i), qint64(l)});
    return p;
}

struct Env {
    FakeServer fake;
    ScopedServer scope{&fake};
    RowSet rs;
    DataGrid grid;
    QStringList messages;
    MessageHandler old;
    Env()
    {
        clientContext().setOperator({7, QStringLiteral("店员"), QString(), false});
        rs.load(stock());
        grid.setObjectName(QStringLiteral("DBGridEh1"));
        grid.setRowSet(&rs);
        grid.setColumns({GridColumn::of("goodsid", "编号", 50), GridColumn::of("goodsname", "名称", 100),
                         GridColumn::of("goodstock", "库存", 60), GridColumn::of("by_total", "金额", 70),
                         GridColumn::of("remark", "备注", 90)});
        old = setMessageHandler([this](QWidget *, QMessageBox::Icon, const QString &cap, const QString &text,
                                       QMessageBox::StandardButtons) {
            messages << cap + QLatin1Char('|') + text;
            return QMessageBox::Ok;
        });
    }
    ~Env()
    {
        setMessageHandler(old);
        clientContext().clearOperator();
    }
};
} // namespace

TEST(LoadGridColumns, BuildsTheLayoutWithFootersAndFrozenColumns)
{
    Env e;
    e.fake.setQuery(145, layout({{"goodsname", "商品名称", 150}, {"goodstock", "库存", 70}, {"by_total", "合计金额", 90}}, 1));
    LoadGridColumns(&e.grid, 18);
    EXPECT_EQ(e.fake.lastRequest(AA_Query),
              (QStringList{"0", "0", "145", "1", " a.isvisible=1 and b.formid=18 and c.opid=7", ""}));
    ASSERT_EQ(e.grid.columnCount(), 3);
    EXPECT_EQ(e.grid.column(0).title, QStringLiteral("商品名称"));
    EXPECT_EQ(e.grid.columnWidth(0), 150);
    EXPECT_EQ(e.grid.frozenColumns(), 1);
    EXPECT_EQ(e.grid.footerText(0), QStringLiteral("合计"));
    EXPECT_TRUE(e.grid.column(0).footerBold);
    EXPECT_EQ(e.grid.footerText(1), QStringLiteral("7"));
    EXPECT_EQ(e.grid.footerText(2), QStringLiteral("30.50"));

    // fixedcols not below the number of columns freezes nothing; other forms get no footers.
    e.fake.setQuery(145, layout({{"goodsname", "名称", 100}, {"goodstock", "库存", 70}}, 2));
    LoadGridColumns(&e.grid, 20);
    EXPECT_EQ(e.grid.frozenColumns(), 0);
    EXPECT_EQ(e.grid.footerText(1), QString());
    EXPECT_FALSE(e.grid.footerShown());
}

TEST(LoadGridColumns, NoLayoutKeepsTheDesignedColumns)
{
    Env e;
    e.fake.setQuery(145, layout({}, 0));
    LoadGridColumns(&e.grid, 1);
    EXPECT_EQ(e.grid.columnCount(), 5);
    e.fake.failQuery(145);
    LoadGridColumns(&e.grid, 1);
    EXPECT_EQ(e.grid.columnCount(), 5);
}

TEST(ConfigureGridColumns, ApplyTheSavedChoice)
{
    Env e;
    e.fake.setQuery(147, choice({{1, 140}, {3, 55}}));
    EXPECT_TRUE(ConfigureGridColumns(0, QStringLiteral("O'Brien的单据"), &e.grid));
    EXPECT_EQ(e.fake.lastRequest(AA_Query).at(4),
              QStringLiteral(" a.formname='O''Brien的单据' and a.gridname='DBGridEh1' and a.opid=7"));
    EXPECT_EQ(e.grid.visibleColumns(), (QVector<int>{1, 3}));
    EXPECT_EQ(e.grid.columnWidth(1), 140);
    EXPECT_EQ(e.grid.columnWidth(0), 50); // a hidden column keeps its width
    // Nothing saved: the grid stays.
    e.fake.setQuery(147, choice({}));
    EXPECT_FALSE(ConfigureGridColumns(0, QStringLiteral("x"), &e.grid));
    EXPECT_EQ(e.grid.visibleColumns(), (QVector<int>{1, 3}));
}

TEST(ConfigureGridColumns, ChoicesKeyedByFieldNameSurviveAnotherColumnOrder)
{
    Env e;
    RowPacket p;
    p.fields = {{"indexid", FieldType::Integer, 0}, {"length", FieldType::Integer, 0},
                {"fieldname", FieldType::String, 50}};
    // Saved when the grid was goodsid, goodsname, goodstock, by_total, remark.
    p.rows = {{qint64(1), qint64(140), QStringLiteral("goodsname")}, {qint64(4), qint64(66), QStringLiteral("remark")}};
    e.fake.setQuery(147, p);
    // The form's designed columns changed order since.
    e.grid.setColumns({GridColumn::of("remark", "备注", 90), GridColumn::of("goodsid", "编号", 50),
                       GridColumn::of("goodsname", "名称", 100), GridColumn::of("goodstock", "库存", 60)});
    EXPECT_TRUE(ConfigureGridColumns(0, QStringLiteral("销售单"), &e.grid));
    EXPECT_EQ(e.grid.visibleColumns(), (QVector<int>{0, 2}));
    EXPECT_EQ(e.grid.columnWidth(0), 66);
    EXPECT_EQ(e.grid.columnWidth(2), 140);
    ColConfigDialog dlg(QStringLiteral("销售单"), &e.grid);
    EXPECT_EQ(dlg.list()->topLevelItem(0)->checkState(0), Qt::Checked);
    EXPECT_EQ(dlg.list()->topLevelItem(1)->checkState(0), Qt::Unchecked);
    EXPECT_EQ(dlg.list()->topLevelItem(2)->checkState(0), Qt::Checked);
}

TEST(ConfigureGridColumns, RestrictionRefusesTheDialog)
{
    Env e;
    clientContext().setOperator({7, QStringLiteral("店员"), QStringLiteral("2700802"), false});
    EXPECT_FALSE(ConfigureGridColumns(1, QStringLiteral("销售单"), &e.grid));
    EXPECT_EQ(e.messages, QStringList{QStringLiteral("提示|您没有此项权限，请联系管理员！")});
}

TEST(ColConfigDialog, FirstOpenTicksEverythingAndSaves)
{
    Env e;
    e.fake.setQuery(147, choice({}));
    ColConfigDialog dlg(QStringLiteral("销售单"), &e.grid);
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

    e.fake.handlers[AA_ColConfig] = [&](QVariantList &args) {
        e.fake.setQuery(147, choice({{0, 50}, {1, 100}, {2, 75}, {3, 70}}));
        args[2] = QVariantList{QStringLiteral("保存成功")};
        return CallStatus::Ok;
    };
    EXPECT_TRUE(dlg.save());
    EXPECT_EQ(e.fake.lastRequest(AA_ColConfig, 0),
              (QStringList{"销售单", "DBGridEh1", "15", "7", "goodsid,goodsname,goodstock,by_total,remark"}));
    const QStringList detail = e.fake.lastRequest(AA_ColConfig, 1);
    ASSERT_EQ(detail.size(), 16);
    EXPECT_EQ(detail.mid(6, 3), (QStringList{"2", "0", "75"}));
    EXPECT_EQ(detail.mid(12, 3), (QStringList{"4", "-1", "90"}));
    EXPECT_EQ(detail.last(), QString());
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(e.grid.visibleColumns(), (QVector<int>{0, 1, 2, 3}));
    EXPECT_EQ(e.grid.columnWidth(2), 75);
}

TEST(ColConfigDialog, FailuresKeepTheDialogOpen)
{
    Env e;
    e.fake.setQuery(147, choice({{0, 50}, {2, 60}}));
    ColConfigDialog dlg(QStringLiteral("销售单"), &e.grid);
    EXPECT_EQ(dlg.list()->topLevelItem(0)->checkState(0), Qt::Checked);
    EXPECT_EQ(dlg.list()->topLevelItem(1)->checkState(0), Qt::Unchecked);
    e.fake.handlers[AA_ColConfig] = [](QVariantList &args) {
        args[2] = QVariantList{QStringLiteral("列配置保存失败！")};
        return CallStatus::Refused;
    };
    EXPECT_FALSE(dlg.save());
    e.fake.handlers[AA_ColConfig] = [](QVariantList &) { return CallStatus::Broken; };
    EXPECT_FALSE(dlg.save());
    EXPECT_EQ(e.messages, (QStringList{QStringLiteral("提示|列配置保存失败！"), QStringLiteral("提示|保存失败！")}));
    EXPECT_NE(dlg.result(), QDialog::Accepted);
}

TEST(ColConfigDialog, SavingWithEverythingUntickedHidesEveryColumn)
{
    Env e;
    e.fake.setQuery(147, choice({}));
    ColConfigDialog dlg(QStringLiteral("销售单"), &e.grid);
    for (int i = 0; i < dlg.list()->topLevelItemCount(); ++i)
        dlg.list()->topLevelItem(i)->setCheckState(0, Qt::Unchecked);
    e.fake.handlers[AA_ColConfig] = [](QVariantList &) { return CallStatus::Ok; };
    EXPECT_TRUE(dlg.save());
    EXPECT_TRUE(e.grid.visibleColumns().isEmpty());
}
