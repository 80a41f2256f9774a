// SPDX-License-Identifier: GPL-3.0-or-later
// The engineering settlement reversal's customer tree driven by the arrow keys: the
// customer reached is the one whose settled orders and records are shown.
#include "client/service/steps/tests/steptest.h"

#include <QTest>
#include <QTreeWidget>

using namespace steptest;

namespace {

// Two customers with one settled order each: GC001 belongs to the base fixture's customer and
// GC002 to the one added here, so the code shown in the dialog tells which customer was reached.
class SettlementReversalKeys : public StepTest {
protected:
    void SetUp() override
    {
        StepTest::SetUp();
        // With no server there is nothing to insert into, and the statements below would
        // dereference null.
        if (!server)
            return;
        other = server->insert("insert into aa_company (name) values ('客户乙')", {}, "companyid");
        const qint64 account =
            server->insert("insert into aa_chargeaccount (name) values ('现金')", {}, "chargeaccountid");
        method = server->insert("insert into aa_chargetype (name, chargeaccountid) values ('现金', ?)", {account},
                                "chargetypeid");
        // The first element names std::pair so that the list's element type can be deduced; the
        // second is converted to it.
        for (const auto &[code, who] : {std::pair{"GC001", customer}, {"GC002", other}}) {
            const qint64 order =
                server->insert("insert into ep_engineering (billcode, billstate, customerid, factamount, linkman) "
                               "values (?, 2, ?, 1000, '赵工')",
                               {QString::fromLatin1(code), who}, "engineeringid");
            const WriteAnswer a = callServer([&](AppSrvDisp &d, QVariant &result) {
                QVariant m1 = requestOf({2, 1, clientContext().currentStaffId(), 5});
                // The 100 added to the order and the 100 in the settlement record are the same
                // payment and must be changed together.
                QVariant m2 =
                    requestOf({QStringLiteral("customerpayamount=customerpayamount+100"), order,
                               QStringLiteral("null,'',%1,'2026-03-09',0,100,0,%2,1").arg(method).arg(order)});
                return d.ISRP_Charge(m1, m2, result);
            });
            // A fatal failure here ends SetUp, and the test body is then not run.
            ASSERT_TRUE(a.ok) << a.message.toStdString();
        }
    }
    qint64 other = 0, method = 0;
};

} // namespace

TEST_P(SettlementReversalKeys, TheCustomerReachedByTheArrowKeysIsShown)
{
    // Both ids are 0, so the dialog opens without an order and the customer has to come from the
    // tree.
    auto d = open<QDialog>("TForm_AA_CustomerHedge", {{"OrderId", 0}, {"CurrentCustomerId", 0}});
    ASSERT_TRUE(d);
    auto *tree = d->findChild<QTreeWidget *>("TreeView1");
    ASSERT_NE(tree, nullptr);
    ASSERT_EQ(tree->topLevelItemCount(), 2);
    // The order of the two customers in the tree is not assumed: the id held in the item's user
    // data decides which code is due.
    const auto expected = [&](QTreeWidgetItem *item) {
        return item->data(0, Qt::UserRole).toLongLong() == customer ? QStringLiteral("GC001") : QStringLiteral("GC002");
    };
    // No customer is current yet, so the first Down lands on the top item instead of passing it.
    QTest::keyClick(tree, Qt::Key_Down);
    ASSERT_EQ(tree->currentItem(), tree->topLevelItem(0));
    EXPECT_EQ(text(d.get(), "Edit3"), expected(tree->topLevelItem(0)));
    QTest::keyClick(tree, Qt::Key_Down);
    ASSERT_EQ(tree->currentItem(), tree->topLevelItem(1));
    EXPECT_EQ(text(d.get(), "Edit3"), expected(tree->topLevelItem(1)));
    EXPECT_EQ(text(d.get(), "Edit4"), tree->topLevelItem(1)->text(0));
    // Going back must show the first customer's order again, not leave the second's standing.
    QTest::keyClick(tree, Qt::Key_Up);
    EXPECT_EQ(text(d.get(), "Edit3"), expected(tree->topLevelItem(0)));
}

VENDREL_LIVE_BACKENDS(SettlementReversalKeys);
