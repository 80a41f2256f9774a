// SPDX-License-Identifier: GPL-3.0-or-later
// The engineering settlement reversal on an order settled twice through ISRP_Charge:
// the desk's order with its records, the second record undone, a run that stops at a
// refusal with the first record undone and Processed set, and the customer that must
// be chosen first.
#include "client/service/steps/tests/steptest.h"

#include "client/common/datagrid.h"
#include "client/frames/rowstyle.h"

#include <QTableView>
#include <QTest>
#include <QTreeWidget>

using namespace steptest;

namespace {

class SettlementReversalTest : public StepTest {
protected:
    void SetUp() override
    {
        StepTest::SetUp();
        if (!server)
            return;
        order = server->insert("insert into ep_engineering (billcode, billstate, customerid, factamount, linkman) "
                               "values ('GC001', 2, ?, 1000, '赵工')",
                               {customer}, "engineeringid");
        // The method the periods are paid by books on the cash account.
        const qint64 account = server->insert("insert into aa_chargeaccount (name) values ('现金')", {}, "chargeaccountid");
        method = server->insert("insert into aa_chargetype (name, chargeaccountid) values ('现金', ?)", {account},
                                "chargetypeid");
        settle(600);
        settle(300);
    }
    void settle(int pay)
    {
        const WriteAnswer a = callServer([&](AppSrvDisp &d, QVariant &result) {
            QVariant m1 = requestOf({2, 1, clientContext().currentStaffId(), 5});
            QVariant m2 = requestOf({QStringLiteral("customerpayamount=customerpayamount+%1").arg(pay), order,
                                     QStringLiteral("null,'',%1,'2026-03-09',0,%2,0,%3,1").arg(method).arg(pay).arg(order)});
            return d.ISRP_Charge(m1, m2, result);
        });
        ASSERT_TRUE(a.ok) << a.message.toStdString();
    }
    std::unique_ptr<QDialog> hedge(qint64 orderId, qint64 customerId)
    {
        return open<QDialog>("TForm_AA_CustomerHedge", {{"OrderId", orderId}, {"CurrentCustomerId", customerId}});
    }
    static RowSet &records(QDialog *d) { return *d->findChild<RowSet *>("ClientDataSet2"); }
    static void tick(QDialog *d, int row)
    {
        auto *view = d->findChild<DataGrid *>("DBGridEh1")->view();
        emit view->pressed(view->model()->index(row, 0));
    }
    int recordCount()
    {
        return server->scalar("select count(*) from ep_engineeringsettlement where engineeringid = ?", {order}).toInt();
    }

    qint64 order = 0, method = 0;
};

TEST_P(SettlementReversalTest, SecondRecordOfTheDesksOrderIsUndone)
{
    auto d = hedge(order, customer);
    ASSERT_TRUE(d);
    EXPECT_EQ(text(d.get(), "Edit3"), QStringLiteral("GC001"));
    EXPECT_EQ(text(d.get(), "Edit5"), QStringLiteral("赵工"));
    ASSERT_EQ(records(d.get()).rowCount(), 2);
    EXPECT_EQ(records(d.get()).value(0, u"by_selectflag").toInt(), 0) << "nothing ticked at opening";

    trigger(d.get(), "confirm");
    EXPECT_EQ(h.last(), QStringLiteral("您还未选择结算单！"));
    tick(d.get(), 1);
    trigger(d.get(), "confirm");
    EXPECT_FALSE(d->isVisible()) << h.texts().join('|').toStdString();
    EXPECT_TRUE(d->property("Processed").toBool());
    EXPECT_EQ(recordCount(), 1);
    EXPECT_DOUBLE_EQ(server->scalar("select pastsettlementamount from ep_engineering where engineeringid = ?", {order})
                         .toDouble(),
                     600);
}

TEST_P(SettlementReversalTest, RunStopsAtTheFirstRefusalWithTheEarlierRecordUndone)
{
    auto d = hedge(order, customer);
    ASSERT_EQ(records(d.get()).rowCount(), 2);
    tick(d.get(), 0);
    tick(d.get(), 1);
    // The second record went meanwhile: its undo is refused.
    server->exec("delete from ep_engineeringsettlement where engineeringsettlementid = ?",
                 {records(d.get()).value(1, u"engineeringsettlementid")});
    trigger(d.get(), "confirm");
    ASSERT_EQ(h.shown.size(), 1) << h.texts().join('|').toStdString();
    EXPECT_TRUE(d->isVisible());
    EXPECT_TRUE(d->property("Processed").toBool()) << "one record was undone: the desk reloads";
    EXPECT_EQ(recordCount(), 0);
}

// An undo whose answer never came may have been done: told so, the desk told to read
// its list again and the records read again, showing what the server holds, nothing
// ticked. One that never reached the server undid nothing and keeps the ticks.
TEST_P(SettlementReversalTest, AnUndoWhoseAnswerNeverCameReadsTheRecordsAgain)
{
    for (const auto &l : ScriptedCalls::kLosses) {
        SCOPED_TRACE(l.what);
        if (recordCount() < 2)
            settle(300);
        auto d = hedge(order, customer);
        ASSERT_EQ(records(d.get()).rowCount(), 2);
        tick(d.get(), 1);
        {
            ScriptedCalls calls(*session);
            calls.breakOn(vendrel::ISRP_EditBill, 1, l.loss);
            h.clear();
            trigger(d.get(), "confirm");
            EXPECT_EQ(h.texts(), QStringList{l.lost ? lostAnswerText() : QStringLiteral("反结算失败！")});
        }
        const bool written = l.loss == ScriptedCalls::Loss::AfterRun;
        EXPECT_EQ(recordCount(), written ? 1 : 2);
        EXPECT_TRUE(d->isVisible());
        EXPECT_EQ(d->property("Processed").toBool(), l.lost);
        EXPECT_EQ(records(d.get()).rowCount(), written ? 1 : 2);
        int ticked = 0;
        for (int r = 0; r < records(d.get()).rowCount(); ++r)
            ticked += records(d.get()).value(r, u"by_selectflag").toInt();
        EXPECT_EQ(ticked, l.lost ? 0 : 1);
    }
}

// The records are ticked by keys as by a click: Space ticks the current record and a
// second Space takes the tick off; the record ticked by Space is the one undone.
TEST_P(SettlementReversalTest, SpaceTicksTheCurrentRecord)
{
    auto d = hedge(order, customer);
    ASSERT_TRUE(d);
    ASSERT_EQ(records(d.get()).rowCount(), 2);
    QTableView *view = d->findChild<DataGrid *>("DBGridEh1")->view();
    view->setFocus();
    view->setCurrentIndex(view->model()->index(0, 1));
    QTest::keyClick(view, Qt::Key_Space);
    EXPECT_EQ(records(d.get()).value(0, u"by_selectflag").toInt(), 1);
    QTest::keyClick(view, Qt::Key_Space);
    EXPECT_EQ(records(d.get()).value(0, u"by_selectflag").toInt(), 0);
    QTest::keyClick(view, Qt::Key_Down);
    QTest::keyClick(view, Qt::Key_Space);
    EXPECT_EQ(records(d.get()).value(1, u"by_selectflag").toInt(), 1);
    const QVariant second = records(d.get()).value(1, u"engineeringsettlementid");
    trigger(d.get(), "confirm");
    EXPECT_EQ(recordCount(), 1) << h.texts().join('|').toStdString();
    EXPECT_EQ(
        server->scalar("select count(*) from ep_engineeringsettlement where engineeringsettlementid = ?", {second})
            .toInt(),
        0);
}

// The records take the colours of the settlement grids: the check column is the one
// changed in place, the others are read-only; a ticked record is written red.
TEST_P(SettlementReversalTest, RecordColours)
{
    auto d = hedge(order, customer);
    ASSERT_EQ(records(d.get()).rowCount(), 2);
    tick(d.get(), 1);
    DataGrid *grid = d->findChild<DataGrid *>("DBGridEh1");
    auto *style = dynamic_cast<frames::EditedRowStyle *>(grid->view()->itemDelegate());
    ASSERT_NE(style, nullptr);
    auto colours = [&](int row, const char *field, bool selected) {
        return style->coloursOf(grid->model()->index(row, grid->findColumn(field)), selected);
    };
    EXPECT_EQ(colours(0, "billdate", false).background, frames::EditedRowStyle::buttonFace());
    EXPECT_EQ(colours(0, "billdate", false).text, QColor(Qt::black));
    EXPECT_EQ(colours(1, "by_selectflag", false).background, frames::EditedRowStyle::editedEvenRow());
    EXPECT_EQ(colours(1, "customerpayamount", false).text, QColor(Qt::red));
    EXPECT_EQ(colours(0, "by_selectflag", true).background, DataGrid::selectionColour());
    EXPECT_EQ(colours(0, "by_selectflag", true).text, QColor(Qt::white));
}

TEST_P(SettlementReversalTest, WithoutOrderTheCustomerMustBeChosen)
{
    auto d = hedge(0, 0);
    EXPECT_FALSE(records(d.get()).isActive());
    d->findChild<QPushButton *>("BitBtn1")->click();
    EXPECT_EQ(h.last(), QStringLiteral("请选择待结算客户！"));
    auto *tree = d->findChild<QTreeWidget *>("TreeView1");
    ASSERT_EQ(tree->topLevelItemCount(), 1);
    emit tree->itemClicked(tree->topLevelItem(0), 0);
    EXPECT_EQ(text(d.get(), "Edit3"), QStringLiteral("GC001"));
    EXPECT_EQ(records(d.get()).rowCount(), 2);
}

// The search box over the customer's settled orders: a typed % or _ matches itself, a
// quote is taken as typed, the blanks and line break of a pasted code are not sought.
TEST_P(SettlementReversalTest, TheSearchMatchesTheTypedText)
{
    const qint64 first = order;
    for (const char *code : {"GC50%1", "GC5001", "GC'7"}) {
        order = server->insert("insert into ep_engineering (billcode, billstate, customerid, factamount, linkman) "
                               "values (?, 2, ?, 1000, '赵工')",
                               {QString::fromLatin1(code), customer}, "engineeringid");
        settle(100);
    }
    order = first;
    auto d = hedge(0, 0);
    auto *tree = d->findChild<QTreeWidget *>("TreeView1");
    ASSERT_EQ(tree->topLevelItemCount(), 1);
    emit tree->itemClicked(tree->topLevelItem(0), 0);
    const RowSet &orders = *d->findChild<RowSet *>("ClientDataSet1");
    const std::pair<const char *, QStringList> cases[] = {{"50%", {"GC50%1"}},
                                                          {"50_1", {}},
                                                          {"C'", {"GC'7"}},
                                                          {"C50", {"GC50%1", "GC5001"}},
                                                          {" GC5001\r\n", {"GC5001"}},
                                                          {"", {"GC'7", "GC001", "GC50%1", "GC5001"}}};
    for (const auto &[typed, found] : cases) {
        d->findChild<QLineEdit *>("Edit1")->setText(QString::fromLatin1(typed));
        d->findChild<QPushButton *>("BitBtn1")->click();
        QStringList codes;
        for (int r = 0; r < orders.rowCount(); ++r)
            codes << orders.value(r, u"billcode").toString();
        codes.sort();
        EXPECT_EQ(codes, found) << typed;
    }
}

VENDREL_LIVE_BACKENDS(SettlementReversalTest);

} // namespace
