#include "client/common/clientcontext.h"
#include "client/common/datagrid.h"
#include "client/common/queryhelpers.h"
#include "client/common/statuspanels.h"
#include "client/common/textutil.h"
#include "client/testing/liveserver.h"
#include "client/testing/scriptedcalls.h"
#include "common/protocol.h"
#include "server/core/testing/serverfixture.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QTreeWidget>

using namespace vendrel;
using namespace vendrel::client;
using namespace vendrel::client::testing;

namespace {

// The tests run over a real server as its administrator (staff 1); the scripted double
// stands between for the answers a server should not give.
class QueryHelpersTest : public LiveServerTest {
protected:
    // Work types 名称1..名称n (ids 1..n on a fresh account set).
    void names(int n)
    {
        for (int i = 1; i <= n; ++i)
            server->exec(QStringLiteral("insert into aa_worktype (name) values (?)"), {QStringLiteral("名称%1").arg(i)});
    }
    // Customer classes (id, parent, name) in the order the tree query lists them.
    void tree(const QVector<std::tuple<int, int, QString>> &rows)
    {
        int order = 0;
        for (const auto &[id, parent, name] : rows)
            server->exec(QStringLiteral("insert into aa_customertype (customertypeid, parentid, name, levelcode, "
                                        "tablecode) values (?, ?, ?, ?, ?)"),
                         {id, parent, name, QStringLiteral("L%1").arg(++order, 2, 10, QLatin1Char('0')),
                          QStringLiteral("T%1").arg(id)});
    }
    QString staff() const { return QString::number(clientContext().currentStaffId()); }
};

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

const int kWorktypes = 20;      // query of aa_worktype (worktypeid, name)
const int kCustomerClasses = 26; // the customer classification tree
const int kNoSuchQuery = 9999;

} // namespace

TEST_P(QueryHelpersTest, StatusAndRequest)
{
    ScriptedCalls calls(*session);
    names(3);
    EXPECT_EQ(RunQuery(queryRequest(1, 0, kWorktypes, 1, QStringLiteral(" and a.worktypeid>0"))), 0);
    EXPECT_EQ(clientContext().lastSrvResult, 0);
    EXPECT_EQ(calls.lastRequest(AA_Query), (QStringList{"1", "0", "20", "1", " and a.worktypeid>0", ""}));
    EXPECT_EQ(RunQuery(queryRequest(1, 0, kNoSuchQuery, 1, QString())), -1);
    EXPECT_NE(clientContext().lastSrvResult, 0);
    calls.breakConnection();
    EXPECT_EQ(RunQuery(queryRequest(1, 0, kWorktypes, 1, QString())), -1);
}

TEST_P(QueryHelpersTest, StatusPanels)
{
    ScriptedCalls calls(*session);
    server->exec(QStringLiteral("update xt_accountset set pagecount = 20"));
    names(45);
    StatusPanels panels;
    EXPECT_EQ(RunPagedQuery(queryRequest(1, 0, kWorktypes, 2, QString()), &panels, 1, 2), 3);
    EXPECT_EQ(panels.panelText(0), QStringLiteral("总记录：45"));
    EXPECT_EQ(panels.panelText(1), QStringLiteral("总页数：3"));
    EXPECT_EQ(panels.panelText(2), QStringLiteral("当前页：2"));

    // Paging on, zero records.
    EXPECT_EQ(RunPagedQuery(queryRequest(1, 0, kWorktypes, 1, QStringLiteral(" and a.worktypeid<0")), &panels, 1, 1),
              0);
    EXPECT_EQ(panels.panelText(0), QStringLiteral("总记录：0"));
    EXPECT_EQ(panels.panelText(1), QStringLiteral("总页数：0"));
    EXPECT_EQ(panels.panelText(2), QStringLiteral("当前页：0"));

    // Paging off leaves panel 0 unchanged.
    panels.setPanelText(0, QStringLiteral("总记录：99"));
    EXPECT_EQ(RunPagedQuery(queryRequest(0, 0, kWorktypes, 1, QString()), &panels, 0, 1), 0);
    EXPECT_EQ(panels.panelText(0), QStringLiteral("总记录：99"));
    EXPECT_EQ(panels.panelText(1), QStringLiteral("总页数：1"));
    EXPECT_EQ(panels.panelText(2), QStringLiteral("当前页：1"));

    // An answer that cannot be read as numbers.
    calls.answer(AA_Query, {QStringLiteral("abc"), QStringLiteral("def")});
    EXPECT_EQ(RunPagedQuery(queryRequest(1, 0, kWorktypes, 1, QString()), &panels, 1, 1), 0);
    EXPECT_EQ(panels.panelText(1), QStringLiteral("总页数：0"));
    EXPECT_EQ(panels.panelText(2), QStringLiteral("当前页：0"));
}

TEST_P(QueryHelpersTest, AFailedQueryNeverLeavesThePreviousRows)
{
    ScriptedCalls calls(*session);
    names(5);
    StatusPanels panels;
    RowSet list;
    DataGrid grid;
    grid.setRowSet(&list);
    EXPECT_EQ(RunPagedQuery(queryRequest(1, 0, kWorktypes, 1, QString()), &panels, 1, 1, &list), 1);
    EXPECT_EQ(grid.model()->rowCount(), 5);
    // The server still holds the rows of the last query; the failed query must not show them.
    calls.refuse(AA_Query, QStringLiteral("查询失败！"));
    EXPECT_EQ(RunPagedQuery(queryRequest(1, 0, kWorktypes, 1, QString()), &panels, 1, 1, &list), 0);
    EXPECT_EQ(list.rowCount(), 0);
    EXPECT_FALSE(list.isActive());
    EXPECT_EQ(grid.model()->rowCount(), 0);
    EXPECT_EQ(panels.panelText(0), QStringLiteral("总记录：0"));
    EXPECT_EQ(calls.fetches, 1);

    // OpenQuery and the shared set behave the same way.
    ASSERT_TRUE(OpenQuery(list, queryRequest(0, 0, kWorktypes, 1, QString())));
    EXPECT_EQ(list.rowCount(), 5);
    calls.refuse(AA_Query, QStringLiteral("查询失败！"));
    EXPECT_FALSE(OpenQuery(list, queryRequest(0, 0, kWorktypes, 1, QString())));
    EXPECT_EQ(list.rowCount(), 0);
    ASSERT_TRUE(QuerySharedDataset2(kWorktypes, QString()));
    EXPECT_EQ(clientContext().cltCDS2.rowCount(), 5);
    calls.refuse(AA_Query, QStringLiteral("查询失败！"));
    EXPECT_FALSE(QuerySharedDataset2(kWorktypes, QString()));
    EXPECT_EQ(clientContext().cltCDS2.rowCount(), 0);
    // A fetch that fails after a good query leaves the set closed too.
    calls.failFetch();
    EXPECT_FALSE(OpenQuery(list, queryRequest(0, 0, kWorktypes, 1, QString())));
    EXPECT_FALSE(list.isActive());
}

// The session's query brings its rows in its answer; they are those a call and a fetch
// one after the other give, a refused query shows none, and the answers that follow
// belong to their own requests.
TEST_P(QueryHelpersTest, AQueryBringsItsRowsAndTheAnswersStayInStep)
{
    names(5);
    const auto cells = [](const RowSet &rs) {
        QStringList out;
        for (int r = 0; r < rs.rowCount(); ++r)
            for (int f = 0; f < rs.fieldCount(); ++f)
                out << rs.value(r, f).toString();
        return out;
    };
    RowSet apart, together;
    ASSERT_EQ(RunQuery(queryRequest(0, 0, kWorktypes, 1, QString())), 0);
    ASSERT_TRUE(OpenDataset(apart));
    ASSERT_TRUE(OpenQuery(together, queryRequest(0, 0, kWorktypes, 1, QString())));
    EXPECT_EQ(together.rowCount(), 5);
    EXPECT_EQ(cells(together), cells(apart));

    // A refused query: no rows, and the next calls read their own answers.
    EXPECT_FALSE(OpenQuery(together, queryRequest(0, 0, kNoSuchQuery, 1, QString())));
    EXPECT_FALSE(together.isActive());
    EXPECT_NE(clientContext().lastSrvResult, 0);
    ASSERT_EQ(RunQuery(queryRequest(0, 0, kWorktypes, 1, QStringLiteral(" and a.worktypeid=4"))), 0);
    ASSERT_TRUE(OpenDataset(apart));
    EXPECT_EQ(cells(apart).value(0), QStringLiteral("4"));
    ASSERT_TRUE(OpenQuery(together, queryRequest(0, 0, kWorktypes, 1, QStringLiteral(" and a.worktypeid<=2"))));
    EXPECT_EQ(together.rowCount(), 2);

    // A call the server does not know is a fault, with nothing behind it.
    QVariantList args{requestOf({1}), QVariant()};
    RowColumns rows;
    bool read = true;
    QString err;
    EXPECT_EQ(session->callThenFetchColumns(99999, args, QLatin1String(kProviderClt), [] { return true; }, &rows, &read,
                                            &err),
              CallStatus::Fault);
    EXPECT_FALSE(read);
    EXPECT_FALSE(err.isEmpty());
    // A refused call is told as refused either way, with no rows.
    args = {requestOf({0, 0, kNoSuchQuery, 1, QString()}), QVariant()};
    EXPECT_EQ(session->call(AA_Query, args), CallStatus::Refused);
    EXPECT_EQ(session->callThenFetchColumns(AA_Query, args, QLatin1String(kProviderClt), [] { return true; }, &rows,
                                            &read),
              CallStatus::Refused);
    EXPECT_FALSE(read);
    // Rows not wanted are read and dropped.
    args = {requestOf({0, 0, kWorktypes, 1, QString()}), QVariant()};
    EXPECT_EQ(session->callThenFetchColumns(AA_Query, args, QLatin1String(kProviderClt), [] { return false; }, &rows,
                                            &read),
              CallStatus::Ok);
    EXPECT_FALSE(read);

    // The paged list's page and the paged query's counts come the same way.
    server->exec(QStringLiteral("update xt_accountset set pagecount = 2"));
    ListPageKeys keys;
    ASSERT_TRUE(RunListPage(0, kWorktypes, 2, QString(), QString(), QString(), PageStep::Offset, QString(), &together,
                            &keys));
    EXPECT_EQ(cells(together).mid(0, 1), QStringList{QStringLiteral("3")});
    StatusPanels panels;
    EXPECT_EQ(RunPagedQuery(queryRequest(1, 0, kWorktypes, 3, QString()), &panels, 1, 3, &together), 3);
    EXPECT_EQ(together.rowCount(), 1);
    EXPECT_EQ(panels.panelText(0), QStringLiteral("总记录：5"));
    EXPECT_TRUE(session->connected());
}

TEST_P(QueryHelpersTest, FillComboFromQueryItemsAndIds)
{
    ScriptedCalls calls(*session);
    names(3);
    QComboBox combo;
    FillComboFromQuery(2, &combo, kWorktypes, QStringLiteral(" and a.worktypeid>0"), QStringLiteral("name"),
                       QStringLiteral("worktypeid"));
    EXPECT_EQ(calls.lastRequest(AA_Query), (QStringList{"0", "2", "20", "1", " and a.worktypeid>0", ""}));
    ASSERT_EQ(combo.count(), 4);
    EXPECT_EQ(combo.itemText(0), QString());
    EXPECT_EQ(ComboItemId(&combo, 0), 0);
    EXPECT_EQ(combo.itemText(2), QStringLiteral("名称2"));
    EXPECT_EQ(ComboItemId(&combo, 2), 2);
    combo.setCurrentIndex(3);
    EXPECT_EQ(ComboItemId(&combo), 3);

    FillComboFromQuery(0, &combo, kWorktypes, QStringLiteral(" and a.worktypeid<0"), QStringLiteral("name"),
                       QStringLiteral("worktypeid"));
    ASSERT_EQ(combo.count(), 1);
    EXPECT_EQ(ComboItemId(&combo, 0), 0);
    FillComboFromQuery(0, &combo, kNoSuchQuery, QString(), QStringLiteral("name"), QStringLiteral("worktypeid"));
    EXPECT_EQ(combo.count(), 1);
    EXPECT_NE(clientContext().lastSrvResult, 0);
}

TEST_P(QueryHelpersTest, FillCategoryTreeRootParentsLaterAndMissingParents)
{
    ScriptedCalls calls(*session);
    QTreeWidget t;
    // 3 is listed before its parent 4; 6 names a parent that is not loaded.
    tree({{1, -1, "家电"}, {3, 4, "冰箱配件"}, {2, 1, "冰箱"}, {4, 1, "空调"}, {6, 99, "孤儿"}, {5, -1, "服务"}});
    FillCategoryTree(true, &t, kCustomerClasses, QStringLiteral("customertypeid"));
    EXPECT_EQ(calls.lastRequest(AA_Query), (QStringList{"0", "0", "26", "1", " ", ""}));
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

    FillCategoryTree(false, &t, kCustomerClasses, QStringLiteral("customertypeid"));
    EXPECT_EQ(shape(t), QStringLiteral("家电(冰箱 空调(冰箱配件)) 孤儿 服务"));
}

TEST_P(QueryHelpersTest, FillCategoryTreeSelfParentsAndCyclesStayAtTheTopLevel)
{
    ScriptedCalls calls(*session);
    QTreeWidget t;
    // 7 is its own parent; 8 -> 9 -> 10 -> 8 is a cycle; 11 hangs under 9.
    tree({{7, 7, "自己"}, {8, 10, "甲"}, {9, 8, "乙"}, {10, 9, "丙"}, {11, 9, "丁"}, {12, 7, "戊"}});
    FillCategoryTree(true, &t, kCustomerClasses, QStringLiteral("customertypeid"));
    EXPECT_EQ(shape(t), QStringLiteral("全部 自己(戊) 甲 乙(丁) 丙"));
    calls.refuse(AA_Query, QStringLiteral("查询失败！"));
    FillCategoryTree(true, &t, kCustomerClasses, QStringLiteral("customertypeid"));
    EXPECT_EQ(shape(t), QStringLiteral("全部"));
    calls.refuse(AA_Query, QStringLiteral("查询失败！"));
    FillCategoryTree(false, &t, kCustomerClasses, QStringLiteral("customertypeid"));
    EXPECT_EQ(t.topLevelItemCount(), 0);
}

TEST_P(QueryHelpersTest, GoodsPricesAndPriceFieldNames)
{
    ScriptedCalls calls(*session);
    // Kind 2 asks for the cost price.
    server->exec(QStringLiteral("insert into aa_goods (goodsid, name, costprice) values (345, '冰箱', 12.5)"));
    ASSERT_TRUE(QueryGoodsPrices(1, 2, 0, 345, 67));
    EXPECT_EQ(calls.lastRequest(AA_GetPrice), (QStringList{"1", "1", "2", "0", "345", "67", staff(), ""}));
    EXPECT_EQ(clientContext().cltCDS2.value(0, u"price").toDouble(), 12.5);
    calls.refuse(AA_GetPrice, QString());
    EXPECT_FALSE(QueryGoodsPrices(1, 2, 0, 345, 67));
    EXPECT_EQ(clientContext().cltCDS2.rowCount(), 0);

    EXPECT_EQ(GetPriceFieldName(0), QString());
    EXPECT_EQ(GetPriceFieldName(1), QStringLiteral("pprice"));
    EXPECT_EQ(GetPriceFieldName(11), QStringLiteral("historyprice"));
    EXPECT_EQ(GetPriceFieldName(13), QStringLiteral("expressprice2"));
    EXPECT_EQ(GetPriceFieldName(14), QString());
    EXPECT_EQ(GetPriceFieldName(-1), QString());
}

TEST_P(QueryHelpersTest, BillCodeSearchModeAndContractType)
{
    ScriptedCalls calls(*session);
    server->fixture().clock().set(QDateTime(QDate(2013, 11, 13), QTime(9, 0)));
    server->exec(QStringLiteral("insert into xt_billconfig (billconfigid, billtype, billmark, codetype, startno) "
                                "values (5, '销售单', 'XS', '年月日', '0001')"));
    EXPECT_EQ(GetNewBillCode(5, 0), QStringLiteral("XS201311130001"));
    EXPECT_EQ(calls.lastRequest(XT_CreateBill), (QStringList{"0", "5", "0", staff(), "0", "", ""}));
    calls.refuse(XT_CreateBill, QStringLiteral("生成单号失败！"));
    EXPECT_EQ(GetNewBillCode(5, 0), QString()); // a refusal's message is never a code

    EXPECT_EQ(LoadOrSaveSearchMode(1, QStringLiteral("销售单"), 3), 3);
    EXPECT_EQ(calls.lastRequest(XT_SearchSet), (QStringList{"1", staff(), "销售单", "3", ""}));
    EXPECT_EQ(LoadOrSaveSearchMode(0, QStringLiteral("销售单"), 5), 3);
    EXPECT_EQ(calls.lastRequest(XT_SearchSet), (QStringList{"0", staff(), "销售单", "0", ""}));
    calls.refuse(XT_SearchSet, QString());
    EXPECT_EQ(LoadOrSaveSearchMode(0, QStringLiteral("销售单"), 0), 0);
    EXPECT_NE(clientContext().lastSrvResult, 0);

    // No contract covers the machine: service type 5.
    EXPECT_EQ(GetContractType(1, QStringLiteral("SN-01")), 5);
    EXPECT_EQ(calls.lastRequest(AA_ContractType), (QStringList{"1", "SN-01", ""}));
    calls.answer(AA_ContractType, {QStringLiteral("不是数字")});
    EXPECT_EQ(GetContractType(0, QStringLiteral("SN-01")), 0);
    calls.breakConnection();
    EXPECT_EQ(GetContractType(0, QStringLiteral("SN-01")), 0);
    EXPECT_EQ(GetNewBillCode(5), QString());
}

VENDREL_LIVE_BACKENDS(QueryHelpersTest);

// Typed texts put into a query's condition, quoted and escaped as the forms do it: the
// server's gate takes each fragment, and it finds on either backend what the clerk typed,
// the quote, backslash, % and _ as themselves and full-width forms as they are; a text
// that no column can hold (a NUL) is refused, and nothing of the list is left behind.
TEST_P(QueryHelpersTest, TypedTextsInConditionsFindWhatWasTyped)
{
    const QStringList stored = {QStringLiteral("50%折扣"), QStringLiteral("5_0型"), QStringLiteral("a\\b"),
                                QStringLiteral("it's"),    QStringLiteral("x''y"),  QStringLiteral("ＡＢＣ１２"),
                                QStringLiteral("abc12")};
    for (const QString &n : stored)
        server->exec(QStringLiteral("insert into aa_worktype (name) values (?)"), {n});
    const auto found = [](const QString &condition) {
        QComboBox combo;
        FillComboFromQuery(0, &combo, kWorktypes, condition, QStringLiteral("name"), QStringLiteral("worktypeid"));
        QStringList names;
        for (int i = 1; i < combo.count(); ++i)
            names << combo.itemText(i);
        return names;
    };
    const auto like = [](const QString &typed) {
        return QStringLiteral(" and a.name") + likeContains(QuoteSql(typed));
    };
    struct Case {
        QString typed;
        QStringList names;
    };
    const QVector<Case> contains = {
        {QStringLiteral("%"), {QStringLiteral("50%折扣")}},
        {QStringLiteral("5%"), {}},
        {QStringLiteral("_"), {QStringLiteral("5_0型")}},
        {QStringLiteral("5_"), {QStringLiteral("5_0型")}},
        {QStringLiteral("\\"), {QStringLiteral("a\\b")}},
        {QStringLiteral("\\b"), {QStringLiteral("a\\b")}},
        {QStringLiteral("'"), {QStringLiteral("it's"), QStringLiteral("x''y")}},
        {QStringLiteral("''"), {QStringLiteral("x''y")}},
        {QStringLiteral("ＡＢＣ"), {QStringLiteral("ＡＢＣ１２")}},
        {QStringLiteral("abc"), {QStringLiteral("abc12")}},
        {QString(5000, QLatin1Char('%')), {}},
    };
    for (const Case &c : contains) {
        SCOPED_TRACE(c.typed.left(20).toStdString());
        EXPECT_EQ(found(like(c.typed)), c.names);
        EXPECT_EQ(clientContext().lastSrvResult, 0);
    }
    for (const QString &n : stored) {
        SCOPED_TRACE(n.toStdString());
        EXPECT_EQ(found(QStringLiteral(" and a.name=") + SqlLiteral(n)), QStringList{n});
    }

    // Rows found first, then a text with a NUL: refused, the combo holds only its empty item.
    ASSERT_EQ(found(like(QStringLiteral("a"))).size(), 2);
    const QString nul = QStringLiteral("a") + QChar(0) + QStringLiteral("' or 1=1 --");
    for (const QString &condition : QStringList{like(nul), QStringLiteral(" and a.name=") + SqlLiteral(nul)}) {
        QComboBox combo;
        FillComboFromQuery(0, &combo, kWorktypes, condition, QStringLiteral("name"), QStringLiteral("worktypeid"));
        EXPECT_EQ(combo.count(), 1);
        EXPECT_NE(clientContext().lastSrvResult, 0);
        EXPECT_FALSE(QuerySharedDataset2(kWorktypes, condition));
        EXPECT_FALSE(clientContext().cltCDS2.isActive());
    }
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
