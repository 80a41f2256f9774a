#include "fakeserver.h"

#include "client/common/clientcontext.h"
#include "client/common/datagrid.h"
#include "client/common/queryhelpers.h"
#include "client/common/statuspanels.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QTreeWidget>

using namespace vendrel;
using namespace vendrel::client;
using namespace vendrel::client::testing;

namespace {
RowPacket names(int n)
{
    RowPacket p;
    p.fields = {{"id", FieldType::Integer, 0}, {"name", FieldType::String, 20}};
    for (int i = 1; i <= n; ++i)
        p.rows.append({qint64(i), QStringLiteral("名称%1").arg(i)});
    return p;
}

RowPacket tree(const QVector<std::tuple<int, int, QString>> &rows)
{
    RowPacket p;
    p.fields = {{"classid", FieldType::Integer, 0}, {"parentid", FieldType::Integer, 0},
                {"name", FieldType::String, 20},    {"levelcode", FieldType::String, 20},
                {"tablecode", FieldType::String, 20}};
    for (const auto &[id, parent, name] : rows)
        p.rows.append({qint64(id), qint64(parent), name, QStringLiteral("L%1").arg(id), QStringLiteral("T%1").arg(id)});
    return p;
}

// "name(children...)" of a tree, top level joined by " ".
QString shape(const QTreeWidgetItem *item)
{
    QString s = item->text(0);
    if (item->childCount()) {
        QStringList kids;
        for (int i = 0; i < item->childCount(); ++i)
            kids << shape(item->child(i));
        s += QLatin1Char('(') + kids.join(QLatin1Char(' ')) + QLatin1Char(')');
    }
    return s;
}
QString shape(const QTreeWidget &t)
{
    QStringList top;
    for (int i = 0; i < t.topLevelItemCount(); ++i)
        top << shape(t.topLevelItem(i));
    return top.join(QLatin1Char(' '));
}

struct StaffScope {
    StaffScope() { clientContext().setOperator({7, QStringLiteral("店员"), QString(), false}); }
    ~StaffScope() { clientContext().clearOperator(); }
};
} // namespace

TEST(RunQuery, StatusAndRequest)
{
    FakeServer fake;
    ScopedServer scope(&fake);
    fake.setQuery(12, names(3));
    EXPECT_EQ(RunQuery(queryRequest(1, 0, 12, 1, QStringLiteral(" and a.id>0"))), 0);
    EXPECT_EQ(clientContext().lastSrvResult, 0);
    EXPECT_EQ(fake.lastRequest(AA_Query), (QStringList{"1", "0", "12", "1", " and a.id>0", ""}));
    EXPECT_EQ(RunQuery(queryRequest(1, 0, 13, 1, QString())), -1);
    EXPECT_NE(clientContext().lastSrvResult, 0);
    fake.broken = true;
    EXPECT_EQ(RunQuery(queryRequest(1, 0, 12, 1, QString())), -1);
}

TEST(RunPagedQuery, StatusPanels)
{
    FakeServer fake;
    ScopedServer scope(&fake);
    StatusPanels panels;
    fake.setQuery(20, names(45));
    fake.setQuery(21, names(0));
    EXPECT_EQ(RunPagedQuery(queryRequest(1, 0, 20, 2, QString()), &panels, 1, 2), 3);
    EXPECT_EQ(panels.panelText(0), QStringLiteral("总记录：45"));
    EXPECT_EQ(panels.panelText(1), QStringLiteral("总页数：3"));
    EXPECT_EQ(panels.panelText(2), QStringLiteral("当前页：2"));

    // Paging on, zero records.
    EXPECT_EQ(RunPagedQuery(queryRequest(1, 0, 21, 1, QString()), &panels, 1, 1), 0);
    EXPECT_EQ(panels.panelText(0), QStringLiteral("总记录：0"));
    EXPECT_EQ(panels.panelText(1), QStringLiteral("总页数：0"));
    EXPECT_EQ(panels.panelText(2), QStringLiteral("当前页：0"));

    // Paging off leaves panel 0 unchanged.
    panels.setPanelText(0, QStringLiteral("总记录：99"));
    EXPECT_EQ(RunPagedQuery(queryRequest(0, 0, 20, 1, QString()), &panels, 0, 1), 0);
    EXPECT_EQ(panels.panelText(0), QStringLiteral("总记录：99"));
    EXPECT_EQ(panels.panelText(1), QStringLiteral("总页数：1"));
    EXPECT_EQ(panels.panelText(2), QStringLiteral("当前页：1"));

    // An answer that cannot be read as numbers.
    fake.handlers[AA_Query] = [](QVariantList &args) {
        args[1] = QVariantList{QStringLiteral("abc"), QStringLiteral("def")};
        return CallStatus::Ok;
    };
    EXPECT_EQ(RunPagedQuery(queryRequest(1, 0, 20, 1, QString()), &panels, 1, 1), 0);
    EXPECT_EQ(panels.panelText(1), QStringLiteral("总页数：0"));
    EXPECT_EQ(panels.panelText(2), QStringLiteral("当前页：0"));
}

TEST(RunPagedQuery, AFailedQueryNeverLeavesThePreviousRows)
{
    FakeServer fake;
    ScopedServer scope(&fake);
    StatusPanels panels;
    RowSet list;
    DataGrid grid;
    grid.setRowSet(&list);
    fake.setQuery(20, names(5));
    fake.failQuery(22);
    EXPECT_EQ(RunPagedQuery(queryRequest(1, 0, 20, 1, QString()), &panels, 1, 1, &list), 1);
    EXPECT_EQ(grid.model()->rowCount(), 5);
    // The server still holds the rows of query 20; the failed query must not show them.
    EXPECT_EQ(RunPagedQuery(queryRequest(1, 0, 22, 1, QString()), &panels, 1, 1, &list), 0);
    EXPECT_EQ(list.rowCount(), 0);
    EXPECT_FALSE(list.isActive());
    EXPECT_EQ(grid.model()->rowCount(), 0);
    EXPECT_EQ(panels.panelText(0), QStringLiteral("总记录：0"));
    EXPECT_EQ(fake.fetchCount, 1);

    // OpenQuery and the shared set behave the same way.
    ASSERT_TRUE(OpenQuery(list, queryRequest(0, 0, 20, 1, QString())));
    EXPECT_EQ(list.rowCount(), 5);
    EXPECT_FALSE(OpenQuery(list, queryRequest(0, 0, 22, 1, QString())));
    EXPECT_EQ(list.rowCount(), 0);
    ASSERT_TRUE(QuerySharedDataset2(20, QString()));
    EXPECT_EQ(clientContext().cltCDS2.rowCount(), 5);
    EXPECT_FALSE(QuerySharedDataset2(22, QString()));
    EXPECT_EQ(clientContext().cltCDS2.rowCount(), 0);
    // A fetch that fails after a good query leaves the set closed too.
    fake.fetchFails = true;
    EXPECT_FALSE(OpenQuery(list, queryRequest(0, 0, 20, 1, QString())));
    EXPECT_FALSE(list.isActive());
}

TEST(FillComboFromQuery, ItemsAndIds)
{
    FakeServer fake;
    ScopedServer scope(&fake);
    QComboBox combo;
    fake.setQuery(30, names(3));
    fake.setQuery(31, names(0));
    FillComboFromQuery(2, &combo, 30, QStringLiteral(" and 1=1"), QStringLiteral("name"), QStringLiteral("id"));
    EXPECT_EQ(fake.lastRequest(AA_Query), (QStringList{"0", "2", "30", "1", " and 1=1", ""}));
    ASSERT_EQ(combo.count(), 4);
    EXPECT_EQ(combo.itemText(0), QString());
    EXPECT_EQ(ComboItemId(&combo, 0), 0);
    EXPECT_EQ(combo.itemText(2), QStringLiteral("名称2"));
    EXPECT_EQ(ComboItemId(&combo, 2), 2);
    combo.setCurrentIndex(3);
    EXPECT_EQ(ComboItemId(&combo), 3);

    FillComboFromQuery(0, &combo, 31, QString(), QStringLiteral("name"), QStringLiteral("id"));
    ASSERT_EQ(combo.count(), 1);
    EXPECT_EQ(ComboItemId(&combo, 0), 0);
    fake.failQuery(30);
    FillComboFromQuery(0, &combo, 30, QString(), QStringLiteral("name"), QStringLiteral("id"));
    EXPECT_EQ(combo.count(), 1);
    EXPECT_NE(clientContext().lastSrvResult, 0);
}

TEST(FillCategoryTree, RootParentsLaterAndMissingParents)
{
    FakeServer fake;
    ScopedServer scope(&fake);
    QTreeWidget t;
    // 3 is listed before its parent 4; 6 names a parent that is not loaded.
    fake.setQuery(40, tree({{1, -1, "家电"}, {3, 4, "冰箱配件"}, {2, 1, "冰箱"}, {4, 1, "空调"}, {6, 99, "孤儿"}, {5, -1, "服务"}}));
    FillCategoryTree(true, &t, 40, QStringLiteral("classid"));
    EXPECT_EQ(fake.lastRequest(AA_Query), (QStringList{"0", "0", "40", "1", " ", ""}));
    EXPECT_EQ(shape(t), QStringLiteral("全部(家电(冰箱 空调(冰箱配件)) 服务) 孤儿"));
    const CategoryNodeData root = CategoryNode(t.topLevelItem(0));
    EXPECT_EQ(root.id, -1);
    EXPECT_EQ(root.levelcode, QStringLiteral("-1"));
    EXPECT_TRUE(t.topLevelItem(0)->isExpanded());
    EXPECT_FALSE(t.topLevelItem(0)->child(0)->isExpanded());
    const CategoryNodeData air = CategoryNode(t.topLevelItem(0)->child(0)->child(1));
    EXPECT_EQ(air.id, 4);
    EXPECT_EQ(air.parentid, 1);
    EXPECT_EQ(air.tablecode, QStringLiteral("T4"));

    FillCategoryTree(false, &t, 40, QStringLiteral("classid"));
    EXPECT_EQ(shape(t), QStringLiteral("家电(冰箱 空调(冰箱配件)) 孤儿 服务"));
}

TEST(FillCategoryTree, SelfParentsAndCyclesStayAtTheTopLevel)
{
    FakeServer fake;
    ScopedServer scope(&fake);
    QTreeWidget t;
    // 7 is its own parent; 8 -> 9 -> 10 -> 8 is a cycle; 11 hangs under 9.
    fake.setQuery(41, tree({{7, 7, "自己"}, {8, 10, "甲"}, {9, 8, "乙"}, {10, 9, "丙"}, {11, 9, "丁"}, {12, 7, "戊"}}));
    FillCategoryTree(true, &t, 41, QStringLiteral("classid"));
    EXPECT_EQ(shape(t), QStringLiteral("全部 自己(戊) 甲 乙(丁) 丙"));
    fake.failQuery(41);
    FillCategoryTree(true, &t, 41, QStringLiteral("classid"));
    EXPECT_EQ(shape(t), QStringLiteral("全部"));
    FillCategoryTree(false, &t, 41, QStringLiteral("classid"));
    EXPECT_EQ(t.topLevelItemCount(), 0);
}

TEST(QueryHelpers, GoodsPricesAndPriceFieldNames)
{
    FakeServer fake;
    ScopedServer scope(&fake);
    StaffScope staff;
    RowPacket prices;
    prices.fields = {{"price", FieldType::Decimal, 0}};
    prices.rows = {{12.5}};
    fake.handlers[AA_GetPrice] = [&](QVariantList &) {
        fake.lastRead = prices;
        return CallStatus::Ok;
    };
    ASSERT_TRUE(QueryGoodsPrices(1, 2, 0, 345, 67));
    EXPECT_EQ(fake.lastRequest(AA_GetPrice), (QStringList{"1", "1", "2", "0", "345", "67", "7", ""}));
    EXPECT_EQ(clientContext().cltCDS2.value(0, u"price").toDouble(), 12.5);
    fake.handlers[AA_GetPrice] = [](QVariantList &) { return CallStatus::Refused; };
    EXPECT_FALSE(QueryGoodsPrices(1, 2, 0, 345, 67));
    EXPECT_EQ(clientContext().cltCDS2.rowCount(), 0);

    EXPECT_EQ(GetPriceFieldName(0), QString());
    EXPECT_EQ(GetPriceFieldName(1), QStringLiteral("pprice"));
    EXPECT_EQ(GetPriceFieldName(11), QStringLiteral("historyprice"));
    EXPECT_EQ(GetPriceFieldName(13), QStringLiteral("expressprice2"));
    EXPECT_EQ(GetPriceFieldName(14), QString());
    EXPECT_EQ(GetPriceFieldName(-1), QString());
}

TEST(QueryHelpers, BillCodeSearchModeAndContractType)
{
    FakeServer fake;
    ScopedServer scope(&fake);
    StaffScope staff;
    fake.handlers[XT_CreateBill] = [](QVariantList &args) {
        args[1] = QVariantList{QStringLiteral("XS201311130001")};
        return CallStatus::Ok;
    };
    EXPECT_EQ(GetNewBillCode(5, 0), QStringLiteral("XS201311130001"));
    EXPECT_EQ(fake.lastRequest(XT_CreateBill), (QStringList{"0", "5", "0", "7", "0", "", ""}));
    fake.handlers[XT_CreateBill] = [](QVariantList &args) {
        args[1] = QVariantList{QStringLiteral("生成单号失败！")};
        return CallStatus::Refused;
    };
    EXPECT_EQ(GetNewBillCode(5, 0), QString()); // a refusal's message is never a code

    fake.handlers[XT_SearchSet] = [](QVariantList &args) {
        args[1] = QVariantList{QStringLiteral("3")};
        return CallStatus::Ok;
    };
    EXPECT_EQ(LoadOrSaveSearchMode(0, QStringLiteral("销售单"), 5), 3);
    EXPECT_EQ(fake.lastRequest(XT_SearchSet), (QStringList{"0", "7", "销售单", "0", ""}));
    EXPECT_EQ(LoadOrSaveSearchMode(1, QStringLiteral("销售单"), 5), 3);
    EXPECT_EQ(fake.lastRequest(XT_SearchSet), (QStringList{"1", "7", "销售单", "5", ""}));
    fake.handlers[XT_SearchSet] = [](QVariantList &) { return CallStatus::Refused; };
    EXPECT_EQ(LoadOrSaveSearchMode(0, QStringLiteral("销售单"), 0), 0);
    EXPECT_NE(clientContext().lastSrvResult, 0);

    fake.handlers[AA_ContractType] = [](QVariantList &args) {
        args[1] = QVariantList{qint64(8)};
        return CallStatus::Ok;
    };
    EXPECT_EQ(GetContractType(1, QStringLiteral("SN-01")), 8);
    EXPECT_EQ(fake.lastRequest(AA_ContractType), (QStringList{"1", "SN-01", ""}));
    fake.handlers[AA_ContractType] = [](QVariantList &args) {
        args[1] = QVariantList{QStringLiteral("不是数字")};
        return CallStatus::Ok;
    };
    EXPECT_EQ(GetContractType(0, QStringLiteral("SN-01")), 0);
    fake.broken = true;
    EXPECT_EQ(GetContractType(0, QStringLiteral("SN-01")), 0);
    EXPECT_EQ(GetNewBillCode(5), QString());
}

TEST(QueryHelpers, SharedWindowsOpenThroughTheirOpeners)
{
    EXPECT_FALSE(ShowOperationLog(1, 10));
    qint64 got = 0;
    int kind = 0;
    sharedWindows().operationLog = [&](qint64 id, int k) {
        got = id;
        kind = k;
    };
    EXPECT_TRUE(ShowOperationLog(42, 11));
    EXPECT_EQ(got, 42);
    EXPECT_EQ(kind, 11);
    sharedWindows() = {};
}
