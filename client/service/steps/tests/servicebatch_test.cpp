// SPDX-License-Identifier: GPL-3.0-or-later
// The service batch dialog's parts that the step members do not use, on a member of
// the test's own: a partner tree that must be chosen before anything lists, the
// search that keeps the node, the hint panel's reload that chooses the node it
// selects, the desk's rows updated instead of removed, the advanced query of the
// order kind with its state locked, and amounts typed into the list that a new read
// of it would drop.
#include "client/service/steps/tests/steptest.h"

#include <QTableView>
#include <QTest>
#include <QTreeWidget>

using namespace steptest;

namespace {

const ServiceBatchRegistrar sample({
    .formClass = "TSample_ServiceBatch",
    .caption = "测试批处理",
    .queries = {75, 89, 0},
    .stateCondition = [](int kind) { return QString::fromLatin1(kind == 1 ? " a.billstate=2" : " a.billstate=1"); },
    .searchCondition =
        [](int, const QString &t) {
            return t.isEmpty() ? QString() : QStringLiteral(" and (a.billcode like '%") + t + QStringLiteral("%')");
        },
    .columns = {{.field = "billcode", .title = "服务单号", .width = 120}},
    .tree = {.title = "待结算客户",
             .queries = {84, 95, 0},
             .condition = [](const ServiceBatchDialog &d) { return d.stateCondition(); },
             .idField = "customerid",
             .nameField = "by_customer",
             .nodeCondition = [](const ServiceBatchDialog &,
                                 qint64 id) { return QStringLiteral(" and a.customerid=") + QString::number(id); },
             .needsNode = true,
             .hintCaption = "刷新待结算客户"},
    .send =
        [](ServiceBatchDialog &d, int row) {
            WriteAnswer a;
            a.ok = !d.billCode(row).isEmpty();
            return a;
        },
    .successText = ")已结算",
    .mirror = DeskMirror::Update,
    .mirrorRow = [](ServiceBatchDialog &, int, RowSet &desk,
                    int deskRow) { desk.setValue(deskRow, QStringLiteral("customerchargeflag"), 1); },
    .testOnly = true,
});

// The same list with an amount typed into the grid, as the settlement dialogs have.
const ServiceBatchRegistrar typedSample({
    .formClass = "TSample_ServiceBatchTyped",
    .caption = "测试批处理金额",
    .queries = {75, 89, 0},
    .stateCondition = [](int) { return QStringLiteral(" a.billstate=2"); },
    .searchCondition =
        [](int, const QString &t) {
            return t.isEmpty() ? QString() : QStringLiteral(" and (a.billcode like '%") + t + QStringLiteral("%')");
        },
    .columns = {{.field = "billcode", .title = "服务单号", .width = 120},
                {.field = "customerotheramount", .title = "其它费用", .width = 80, .decimals = 2, .editable = true}},
    .tree = {.title = "待结算客户",
             .queries = {84, 95, 0},
             .condition = [](const ServiceBatchDialog &) { return QStringLiteral(" a.billstate=2"); },
             .idField = "customerid",
             .nameField = "by_customer",
             .nodeCondition = [](const ServiceBatchDialog &,
                                 qint64 id) { return QStringLiteral(" and a.customerid=") + QString::number(id); }},
    .build = [](ServiceBatchDialog &d, QVBoxLayout *) { d.grid()->setEditable(true); },
    .rowColours = BatchRowColours::EditedInPlace,
    .testOnly = true,
});

class ServiceBatch : public StepTest {
protected:
    qint64 otherCustomer = 0;
    Order mine1, mine2, theirs;
    void SetUp() override
    {
        StepTest::SetUp();
        if (!server)
            return;
        otherCustomer = server->insert("insert into aa_company (name) values ('客户乙')", {}, "companyid");
        mine1 = create(1);
        mine2 = create(1);
        theirs = create(1);
        server->exec("update rp_repair set billstate = 2");
        server->exec("update rp_repair set customerid = ? where repairid = ?", {otherCustomer, theirs.id});
    }
    QTreeWidgetItem *node(ServiceBatchDialog &d, const QString &name)
    {
        const auto found = d.findChild<QTreeWidget *>("TreeView1")->findItems(name, Qt::MatchRecursive);
        return found.isEmpty() ? nullptr : found.first();
    }
};

} // namespace

TEST_P(ServiceBatch, NothingListsUntilAPartnerIsChosenAndTheSearchKeepsHim)
{
    auto d = openDialog("TSample_ServiceBatch", 1);
    ASSERT_TRUE(d);
    EXPECT_EQ(d->rows().rowCount(), 0);
    ASSERT_NE(node(*d, "客户甲"), nullptr);
    ASSERT_NE(node(*d, "客户乙"), nullptr);
    EXPECT_NE(d->findChild<QLabel *>("Panel_HintCustomer"), nullptr);
    d->findChild<QTreeWidget *>("TreeView1")->itemClicked(node(*d, "客户甲"), 0);
    EXPECT_EQ(codes(*d).size(), 2);
    type(d.get(), "Edit1", mine2.code);
    press(d.get(), "BitBtn1");
    EXPECT_EQ(codes(*d), QStringList{mine2.code});
    // Blanks typed around the text (an input method's, a pasted cell's) are no part of it.
    type(d.get(), "Edit1", QStringLiteral(" \t") + mine2.code + QStringLiteral("\u3000 "));
    press(d.get(), "BitBtn1");
    EXPECT_EQ(codes(*d), QStringList{mine2.code});
    type(d.get(), "Edit1", theirs.code); // another customer's order: not under this node
    press(d.get(), "BitBtn1");
    EXPECT_TRUE(codes(*d).isEmpty());
}

// Opened on the desk's order it lists that order without a node; a success updates
// the desk's row instead of removing it.
TEST_P(ServiceBatch, TheDesksRowIsUpdatedInPlace)
{
    desk.setFields({{"repairid", vendrel::FieldType::Integer},
                    {"billcode", vendrel::FieldType::String},
                    {"customerchargeflag", vendrel::FieldType::Integer}});
    desk.appendRow({QVariant(mine1.id), QVariant(mine1.code), QVariant(0)});
    desk.acceptChanges();
    auto d = openDialog("TSample_ServiceBatch", 1, mine1.id);
    ASSERT_TRUE(d);
    ASSERT_EQ(codes(*d), QStringList{mine1.code});
    trigger(d.get(), "confirm");
    ASSERT_EQ(desk.rowCount(), 1);
    EXPECT_EQ(desk.value(0, QStringLiteral("customerchargeflag")).toInt(), 1);
    EXPECT_FALSE(desk.hasChanges());
    EXPECT_TRUE(d->processed());
}

// Space marks the current row as a click on its 选中 does, in a read-only list and in
// one whose amounts are typed in place; a second Space takes the mark off.
TEST_P(ServiceBatch, SpaceMarksTheCurrentRow)
{
    for (const char *form : {"TSample_ServiceBatch", "TSample_ServiceBatchTyped"}) {
        SCOPED_TRACE(form);
        auto d = openDialog(form, 1, mine1.id);
        ASSERT_TRUE(d);
        ASSERT_EQ(codes(*d), QStringList{mine1.code});
        QTableView *view = d->grid()->view();
        view->setFocus();
        view->setCurrentIndex(view->model()->index(0, 1));
        const bool before = d->isMarked(0);
        QTest::keyClick(view, Qt::Key_Space);
        EXPECT_NE(d->isMarked(0), before);
        QTest::keyClick(view, Qt::Key_Space);
        EXPECT_EQ(d->isMarked(0), before);
    }
}

// The advanced query of repair orders gets the dialog's state, locked; its condition
// replaces the list's; a cancelled one changes nothing.
TEST_P(ServiceBatch, AdvancedQueryWithTheStateLocked)
{
    GroupConditionStandIn standIn("TForm_RP_GroupCondition");
    if (!standIn.registered)
        GTEST_SKIP() << "the repair orders' advanced query is linked here";
    auto d = openDialog("TSample_ServiceBatch", 1, mine1.id);
    ASSERT_TRUE(d);
    trigger(d.get(), "advancedQuery");
    EXPECT_EQ(standIn.given.value("FixedBillState").toInt(), 2); // 结算 in the state box
    EXPECT_EQ(codes(*d), QStringList{mine1.code});
    standIn.answer = " a.repairid>0 and (a.billstate=2) and (a.repairid=" + QString::number(theirs.id) + ")";
    trigger(d.get(), "advancedQuery");
    EXPECT_EQ(codes(*d), QStringList{theirs.code});
}

// A click on the hint panel reloads the tree and selects the current row's customer:
// that selection is the node the search then keeps, not the choice of before (none
// here, the dialog having opened on the desk's order).
TEST_P(ServiceBatch, TheHintPanelsSelectionIsTheChosenNode)
{
    auto d = openDialog("TSample_ServiceBatch", 1, mine1.id);
    ASSERT_TRUE(d);
    ASSERT_EQ(codes(*d), QStringList{mine1.code});
    EXPECT_LT(d->chosenNode(), 0);
    QTest::mouseClick(d->findChild<QLabel *>("Panel_HintCustomer"), Qt::LeftButton);
    const QTreeWidgetItem *selected = d->findChild<QTreeWidget *>("TreeView1")->currentItem();
    ASSERT_NE(selected, nullptr);
    EXPECT_EQ(selected->text(0), "客户甲");
    EXPECT_EQ(d->chosenNode(), customer);
    press(d.get(), "BitBtn1");
    QStringList listed = codes(*d);
    listed.sort();
    QStringList mine{mine1.code, mine2.code};
    mine.sort();
    EXPECT_EQ(listed, mine) << "客户乙's order is not listed under 客户甲";
}

// An amount typed into the list (its cell still open) is not dropped without a word
// by a new read of the list: a tree node, 查询, 刷新 and 高级查询 ask first; No keeps
// the list, the amount and the node chosen before; Yes reads the list again. A list
// with nothing typed is read again without a question.
TEST_P(ServiceBatch, AmountsTypedIntoTheListAreDroppedOnlyWhenTheOperatorSaysSo)
{
    GroupConditionStandIn standIn("TForm_RP_GroupCondition");
    standIn.answer = " a.repairid>0 and (a.billstate=2)";
    auto d = openDialog("TSample_ServiceBatchTyped", 1, mine1.id);
    ASSERT_TRUE(d);
    ASSERT_EQ(codes(*d), QStringList{mine1.code});
    auto *tree = d->findChild<QTreeWidget *>("TreeView1");
    struct Step {
        const char *step;
        std::function<void()> run;
    };
    QVector<Step> steps{
        {"tree node",
         [&] {
             tree->setCurrentItem(node(*d, "客户乙")); // as the click's press selects it
             tree->itemClicked(node(*d, "客户乙"), 0);
         }},
        {"search", [&] { press(d.get(), "BitBtn1"); }},
        {"refresh", [&] { trigger(d.get(), "refresh"); }},
    };
    if (standIn.registered) // else the repair orders' own advanced query is linked here
        steps.push_back({"advanced query", [&] { trigger(d.get(), "advancedQuery"); }});
    for (const Step &s : steps) {
        SCOPED_TRACE(s.step);
        typeInCell(*d->grid(), 0, QStringLiteral("customerotheramount"), QStringLiteral("6"));
        h.clear();
        h.answers = {QMessageBox::No};
        s.run();
        EXPECT_EQ(h.texts(), QStringList{kAskDropTypedValues});
        EXPECT_EQ(codes(*d), QStringList{mine1.code});
        EXPECT_DOUBLE_EQ(d->rows().value(0, u"customerotheramount").toDouble(), 6);
        EXPECT_LT(d->chosenNode(), 0);
        EXPECT_EQ(tree->currentItem(), nullptr) << "the node chosen before stays selected";
    }
    h.clear();
    h.answers = {QMessageBox::Yes};
    press(d.get(), "BitBtn1");
    EXPECT_EQ(h.texts(), QStringList{kAskDropTypedValues});
    EXPECT_EQ(codes(*d).size(), 3);
    EXPECT_FALSE(d->rows().hasChanges());
    h.clear();
    tree->itemClicked(node(*d, "客户乙"), 0);
    EXPECT_TRUE(h.texts().isEmpty());
    EXPECT_EQ(codes(*d), QStringList{theirs.code});
}

VENDREL_LIVE_BACKENDS(ServiceBatch);
