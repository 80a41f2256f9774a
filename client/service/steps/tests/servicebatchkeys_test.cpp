// SPDX-License-Identifier: GPL-3.0-or-later
// The service batch dialog's partner tree driven by the arrow keys, on the test members
// of the dialog's own test: the partner moved to is the one listed and the one the
// dialog's commands go by, and amounts typed into the list are offered first.
#include "client/service/steps/tests/steptest.h"

#include <QTest>
#include <QTreeWidget>

using namespace steptest;

namespace {

class ServiceBatchKeys : public StepTest {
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
    // Moves the tree's current node to the text with the arrow keys only.
    static void keyTo(QTreeWidget *tree, const QString &text)
    {
        const auto found = tree->findItems(text, Qt::MatchRecursive);
        ASSERT_FALSE(found.isEmpty()) << text.toStdString();
        QTreeWidgetItem *target = found.first();
        for (int n = 0; n < 20 && tree->currentItem() != target; ++n)
            QTest::keyClick(tree, !tree->currentItem() || tree->indexOfTopLevelItem(tree->currentItem()) <
                                                              tree->indexOfTopLevelItem(target)
                                      ? Qt::Key_Down
                                      : Qt::Key_Up);
        ASSERT_EQ(tree->currentItem(), target) << text.toStdString();
    }
};

} // namespace

TEST_P(ServiceBatchKeys, ThePartnerReachedByTheArrowKeysIsListedAndChosen)
{
    auto d = openDialog("TSample_ServiceBatch", 1);
    ASSERT_TRUE(d);
    auto *tree = d->findChild<QTreeWidget *>("TreeView1");
    ASSERT_NE(tree, nullptr);
    EXPECT_TRUE(codes(*d).isEmpty());
    keyTo(tree, "客户乙");
    EXPECT_EQ(codes(*d), QStringList{theirs.code});
    EXPECT_EQ(d->chosenNode(), otherCustomer);
    keyTo(tree, "客户甲");
    QStringList mine = codes(*d);
    mine.sort();
    QStringList expected{mine1.code, mine2.code};
    expected.sort();
    EXPECT_EQ(mine, expected);
    EXPECT_EQ(d->chosenNode(), customer);
}

// An amount typed into the list: a key move asks as a click does; No keeps the list,
// the amount and the node chosen before, Yes lists the partner moved to.
TEST_P(ServiceBatchKeys, AKeyMoveOffersTheAmountsTyped)
{
    auto d = openDialog("TSample_ServiceBatchTyped", 1, mine1.id);
    ASSERT_TRUE(d);
    ASSERT_EQ(codes(*d), QStringList{mine1.code});
    auto *tree = d->findChild<QTreeWidget *>("TreeView1");
    ASSERT_NE(tree, nullptr);
    typeInCell(*d->grid(), 0, QStringLiteral("customerotheramount"), QStringLiteral("6"));
    h.clear();
    h.answers = {QMessageBox::No};
    QTest::keyClick(tree, Qt::Key_Down);
    EXPECT_EQ(h.texts(), QStringList{kAskDropTypedValues});
    EXPECT_EQ(codes(*d), QStringList{mine1.code});
    EXPECT_DOUBLE_EQ(d->rows().value(0, u"customerotheramount").toDouble(), 6);
    EXPECT_LT(d->chosenNode(), 0);
    EXPECT_EQ(tree->currentItem(), nullptr) << "the node chosen before stays selected";
    h.clear();
    h.answers = {QMessageBox::Yes};
    keyTo(tree, "客户乙");
    EXPECT_EQ(h.texts(), QStringList{kAskDropTypedValues});
    EXPECT_EQ(codes(*d), QStringList{theirs.code});
    EXPECT_EQ(d->chosenNode(), otherCustomer);
}

VENDREL_LIVE_BACKENDS(ServiceBatchKeys);
