// SPDX-License-Identifier: GPL-3.0-or-later
// The commission and reward lines dialog on a repair order made through
// ISRP_CreateBill and moved to audit: lines added from the staff chooser with the new
// line's role and the injected day, a role picked, amounts typed, deletions, one
// DP_EditBill2 for both grids, a refusal that keeps the dialog and its changes, and a
// save without changes that sends nothing; two dialogs on one line, the later save over
// the earlier refused and the lines read again.
#include "client/service/steps/commissionlines.h"

#include "client/common/clientcontext.h"
#include "client/common/clock.h"
#include "client/common/datagrid.h"
#include "client/common/queryhelpers.h"
#include "client/common/rowset.h"
#include "client/frames/cellbuttons.h"
#include "client/frames/querydesk.h"
#include "client/frames/tests/frametest.h"
#include "client/session/appsrvdisp.h"
#include "common/billversion.h"

#include <QLabel>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <gtest/gtest.h>

using namespace frametest;
using vendrel::client::steps::commissionLinesCondition;
using vendrel::client::steps::newLineRole;

namespace {

TEST(CommissionLines, ConditionAndRoleFollowTheBillKind)
{
    EXPECT_EQ(commissionLinesCondition(0, 2, 15, 0), QStringLiteral(" a.billtype=0 and a.referbilltype=2 and a.referbillid=15"));
    EXPECT_EQ(commissionLinesCondition(1, 3, 7, 99), QStringLiteral(" a.billtype=1 and a.referbilltype=3 and a.referbillid=7"));
    EXPECT_EQ(commissionLinesCondition(1, 20, 0, 31), QStringLiteral(" a.dispatchdetailid=31"));
    struct Case {
        int referBillType, role;
        const char *name;
    } cases[] = {{0, 1, "业务员"}, {1, 2, "技术员"}, {2, 2, "技术员"}, {3, 1, "业务员"}, {20, 2, "技术员"}};
    for (const Case &c : cases) {
        EXPECT_EQ(newLineRole(c.referBillType).id, c.role) << c.referBillType;
        EXPECT_EQ(newLineRole(c.referBillType).name, QString::fromUtf8(c.name)) << c.referBillType;
    }
}

// A chooser of another area run by the dialog: a click on the first cell of the rows
// whose field holds one of the values (ticks them, or makes the row current), then 确定.
Headless::Driver choose(const QString &field, const QStringList &values)
{
    return [field, values](QDialog *d) {
        auto *rows = d->findChild<RowSet *>(QStringLiteral("ClientDataSet1"));
        auto *view = d->findChild<DataGrid *>(QStringLiteral("DBGridEh1"))->view();
        for (int r = 0; rows && r < rows->rowCount(); ++r)
            if (values.contains(rows->value(r, field).toString()))
                emit view->pressed(view->model()->index(r, 0));
        trigger(d, "confirm");
        return d->result();
    };
}

class CommissionLinesTest : public LiveServerTest {
protected:
    void SetUp() override
    {
        LiveServerTest::SetUp();
        if (!server)
            return;
        customer = server->insert("insert into aa_company (name, customer) values ('客户甲', 1)", {}, "companyid");
        for (const char *s : {"T1,张工", "T2,李工", "S1,王业务"}) {
            const QStringList p = QString::fromUtf8(s).split(',');
            server->insert("insert into aa_staff (tablecode, name, useflag) values (?, ?, 0)", {p[0], p[1]}, "staffid");
        }
        // A new set holds the two roles of new lines; the test's rows are these whatever
        // the set was made with.
        server->exec("delete from aa_roletype where roletypeid in (1, 2)");
        server->insert("insert into aa_roletype (roletypeid, name, sysflag) values (1, '业务员', 1)", {}, "roletypeid");
        server->insert("insert into aa_roletype (roletypeid, name, sysflag) values (2, '技术员', 1)", {}, "roletypeid");
        repair = create();
        server->exec("update rp_repair set billstate = 3 where repairid = ?", {repair});
        ASSERT_TRUE(OpenQuery(desk, queryRequest(0, 0, 89, 1, QStringLiteral(" a.repairid=%1").arg(repair))));
    }

    qint64 create()
    {
        const WriteAnswer a = callServer([&](AppSrvDisp &d, QVariant &result) {
            QVariant m = requestOf({1, 1, clientContext().currentStaffId()}), c = requestOf({"customerid"}),
                     v = requestOf({customer});
            return d.ISRP_CreateBill(m, c, v, result);
        });
        EXPECT_TRUE(a.ok) << a.message.toStdString();
        return a.number(2);
    }
    std::unique_ptr<QDialog> dialog(int referBillType = 2)
    {
        return open<QDialog>("TForm_AA_Dispatchdetail_Edit1",
                             {{"ReferBillType", referBillType}, {"DataSource1", QVariant::fromValue<QObject *>(&desk)}});
    }
    static RowSet &lines(QDialog *d, int grid) { return *d->findChild<RowSet *>(QStringLiteral("ClientDataSet%1").arg(grid)); }
    // The stored lines as "kind:staff code:role:amount" in key order.
    QStringList stored()
    {
        const vendrel::RowPacket r = server->account().query(
            "select d.billtype, s.tablecode, d.roletypeid, d.amount, d.referbilltype, d.referbillid, d.billdate "
            "from aa_dispatchdetail d join aa_staff s on s.staffid = d.staffid order by d.dispatchdetailid");
        QStringList out;
        for (const auto &row : r.rows) {
            EXPECT_EQ(row[4].toInt(), 2);
            EXPECT_EQ(row[5].toLongLong(), repair);
            out << QStringLiteral("%1:%2:%3:%4").arg(row[0].toInt()).arg(row[1].toString()).arg(row[2].toInt()).arg(
                       row[3].toDouble());
        }
        return out;
    }

    Headless h;
    RowSet desk;
    qint64 customer = 0, repair = 0;
    ClockStandsStill m_clock{QDate(2026, 3, 9)}; // the workstation's day while a test runs
};

// The button in a line's role cell picks that line's role.
TEST_P(CommissionLinesTest, RoleCellButtonPicksTheRole)
{
    auto d = dialog();
    h.drivers.push_back(choose("tablecode", {"T1", "T2"}));
    trigger(d.get(), "addCommission");
    RowSet &commission = lines(d.get(), 2);
    ASSERT_EQ(commission.rowCount(), 2);
    h.drivers.push_back(choose("name", {"业务员"}));
    DataGrid *grid = d->findChild<DataGrid *>("DBGridEh2");
    auto *buttons = dynamic_cast<vendrel::client::frames::CellButtons *>(grid->view()->itemDelegate());
    ASSERT_NE(buttons, nullptr);
    EXPECT_TRUE(buttons->press(grid->model()->index(1, grid->findColumn("by_roletype"))));
    EXPECT_EQ(commission.value(1, u"by_roletype").toString(), QStringLiteral("业务员"));
    EXPECT_EQ(commission.value(0, u"by_roletype").toString(), QStringLiteral("技术员"));
}

// Enter in a line's cell goes on to the next column, also after typing in it, and from
// the last column to the next line's first.
TEST_P(CommissionLinesTest, EnterGoesOnToTheNextColumn)
{
    auto d = dialog();
    d->show();
    h.drivers.push_back(choose("tablecode", {"T1", "T2"}));
    trigger(d.get(), "addCommission");
    DataGrid *grid = d->findChild<DataGrid *>("DBGridEh2");
    QTableView *view = grid->view();
    auto field = [&] { return grid->column(view->currentIndex().column()).field; };
    view->setFocus();
    view->setCurrentIndex(grid->model()->index(0, grid->findColumn("by_staff")));
    QTest::keyClick(view, Qt::Key_Return);
    EXPECT_EQ(field(), "billdate");
    typeInCell(*grid, 0, "amount", "30");
    QTest::keyClick(view->indexWidget(view->currentIndex()), Qt::Key_Return);
    // The editor commits and closes in one posted event, the move follows in the next.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(field(), "remark");
    EXPECT_DOUBLE_EQ(lines(d.get(), 2).value(0, u"amount").toDouble(), 30);
    QTest::keyClick(view, Qt::Key_Return);
    EXPECT_EQ(view->currentIndex().row(), 1);
    EXPECT_EQ(field(), "by_staffno");
}

TEST_P(CommissionLinesTest, LinesAddedFromTheStaffChooserAreSavedInOneCall)
{
    auto d = dialog();
    EXPECT_EQ(d->findChild<QLabel *>("Label25")->text(), QStringLiteral("维修单"));
    EXPECT_EQ(text(d.get(), "Edit1"), desk.fieldValue(u"billcode").toString());
    EXPECT_EQ(lines(d.get(), 2).rowCount(), 0);

    h.drivers.push_back(choose("tablecode", {"T1", "T2"}));
    trigger(d.get(), "addCommission");
    RowSet &commission = lines(d.get(), 2);
    ASSERT_EQ(commission.rowCount(), 2);
    for (int r = 0; r < 2; ++r) {
        EXPECT_EQ(commission.value(r, u"by_roletype").toString(), QStringLiteral("技术员"));
        EXPECT_EQ(commission.value(r, u"billdate").toDate(), QDate(2026, 3, 9));
        EXPECT_EQ(commission.value(r, u"amount").toDouble(), 0);
    }
    commission.setValue(1, u"amount", 12.5);
    // The role of the second line picked in the role chooser.
    commission.setCurrentRow(1);
    h.drivers.push_back(choose("name", {"业务员"}));
    trigger(d.get(), "roleCommission");
    EXPECT_EQ(commission.value(1, u"by_roletype").toString(), QStringLiteral("业务员"));

    d->findChild<QTabWidget *>("PageControl1")->setCurrentIndex(1);
    h.drivers.push_back(choose("tablecode", {"S1"}));
    trigger(d.get(), "addReward");
    lines(d.get(), 3).setValue(0, u"amount", -5);

    press(d.get(), "BitBtn1");
    EXPECT_FALSE(d->isVisible()) << h.texts().join('|').toStdString();
    EXPECT_TRUE(d->property("Changed").toBool());
    EXPECT_EQ(stored(), (QStringList{"0:T1:2:0", "0:T2:1:12.5", "1:S1:2:-5"}));

    // Reopened: the lines come back; only a reward amount changes, then the
    // commissions go with 全部删除.
    d = dialog();
    ASSERT_EQ(lines(d.get(), 2).rowCount(), 2);
    ASSERT_EQ(lines(d.get(), 3).rowCount(), 1);
    lines(d.get(), 3).setValue(0, u"amount", -8);
    press(d.get(), "BitBtn1");
    EXPECT_EQ(stored(), (QStringList{"0:T1:2:0", "0:T2:1:12.5", "1:S1:2:-8"}));
    d = dialog();
    h.answers.push_back(QMessageBox::Yes);
    trigger(d.get(), "deleteAllCommission");
    EXPECT_EQ(h.last(), QStringLiteral("是否确定删除所有数据？"));
    EXPECT_EQ(lines(d.get(), 2).rowCount(), 0);
    press(d.get(), "BitBtn1");
    EXPECT_EQ(stored(), QStringList{"1:S1:2:-8"});
}

// An amount still being typed in its cell when 保存 is pressed (Alt+S keeps the focus in
// the cell) is saved; it was lost, and with nothing else changed the dialog closed as
// if nothing had been typed.
TEST_P(CommissionLinesTest, AnAmountStillBeingTypedIsSaved)
{
    auto d = dialog();
    h.drivers.push_back(choose("tablecode", {"T1"}));
    trigger(d.get(), "addCommission");
    press(d.get(), "BitBtn1");
    ASSERT_EQ(stored(), QStringList{"0:T1:2:0"});

    d = dialog();
    ASSERT_EQ(lines(d.get(), 2).rowCount(), 1);
    frametest::typeInCell(*d->findChild<DataGrid *>("DBGridEh2"), 0, QStringLiteral("amount"), QStringLiteral("30"));
    press(d.get(), "BitBtn1");
    EXPECT_FALSE(d->isVisible()) << h.texts().join('|').toStdString();
    EXPECT_TRUE(d->property("Changed").toBool());
    EXPECT_EQ(stored(), QStringList{"0:T1:2:30"});
}

TEST_P(CommissionLinesTest, RefusalKeepsTheChangesAndNoChangeSendsNothing)
{
    // Nothing changed: the dialog closes, nothing is sent, nothing changed.
    auto d = dialog();
    press(d.get(), "BitBtn1");
    EXPECT_FALSE(d->isVisible());
    EXPECT_FALSE(d->property("Changed").toBool());
    EXPECT_TRUE(h.shown.isEmpty());

    // An order past audit: the server refuses, the line stays pending for another try.
    server->exec("update rp_repair set billstate = 4 where repairid = ?", {repair});
    d = dialog();
    h.drivers.push_back(choose("tablecode", {"T1"}));
    trigger(d.get(), "addCommission");
    press(d.get(), "BitBtn1");
    EXPECT_TRUE(d->isVisible());
    EXPECT_TRUE(h.last().contains(QStringLiteral("审核中"))) << h.last().toStdString();
    EXPECT_FALSE(d->property("Changed").toBool());
    EXPECT_EQ(lines(d.get(), 2).rowCount(), 1);
    server->exec("update rp_repair set billstate = 3 where repairid = ?", {repair});
    press(d.get(), "BitBtn1");
    EXPECT_FALSE(d->isVisible()) << h.texts().join('|').toStdString();
    EXPECT_EQ(stored(), QStringList{"0:T1:2:0"});
}

TEST_P(CommissionLinesTest, ALineOfNoBillShowsOnlyTheRewardPage)
{
    auto d = open<QDialog>("TForm_AA_Dispatchdetail_Edit1", {{"ReferBillType", 20}, {"DispatchDetailId", 0}});
    auto *pages = d->findChild<QTabWidget *>("PageControl1");
    EXPECT_FALSE(pages->isTabVisible(0));
    EXPECT_EQ(pages->currentIndex(), 1);
    EXPECT_EQ(d->findChild<QLabel *>("Label25")->text(), QStringLiteral("其它单"));
    EXPECT_FALSE(d->findChild<QLineEdit *>("Edit1")->isVisible());
    EXPECT_TRUE(lines(d.get(), 3).isActive());
    EXPECT_EQ(lines(d.get(), 3).rowCount(), 0);
}

// Two clerks open the lines of one order; the first saves a line's amount, the second,
// who still sees the line as it was, saves another amount and a delete of a second line
// over it: refused, nothing of it written, and the dialog shows the lines as they are
// now; its save of them then is taken.
TEST_P(CommissionLinesTest, TheLaterSaveOfALineReadBeforeTheEarlierOneIsRefused)
{
    auto d = dialog();
    h.drivers.push_back(choose("tablecode", {"T1", "T2"}));
    trigger(d.get(), "addCommission");
    press(d.get(), "BitBtn1");
    ASSERT_EQ(stored(), (QStringList{"0:T1:2:0", "0:T2:2:0"}));

    auto first = dialog(), second = dialog();
    ASSERT_EQ(lines(second.get(), 2).rowCount(), 2);
    lines(first.get(), 2).setValue(0, u"amount", 30);
    press(first.get(), "BitBtn1");
    ASSERT_FALSE(first->isVisible()) << h.texts().join('|').toStdString();
    ASSERT_EQ(stored(), (QStringList{"0:T1:2:30", "0:T2:2:0"}));

    RowSet &seen = lines(second.get(), 2);
    seen.setValue(0, u"amount", 50);
    seen.setCurrentRow(1);
    h.answers.push_back(QMessageBox::Yes);
    trigger(second.get(), "deleteCommission");
    press(second.get(), "BitBtn1");
    EXPECT_TRUE(second->isVisible());
    EXPECT_EQ(h.last(), vendrel::billversion::kBillChangedMeanwhile);
    EXPECT_FALSE(second->property("Changed").toBool());
    EXPECT_EQ(stored(), (QStringList{"0:T1:2:30", "0:T2:2:0"}));
    ASSERT_EQ(seen.rowCount(), 2);
    EXPECT_DOUBLE_EQ(seen.value(0, u"amount").toDouble(), 30);

    seen.setValue(0, u"amount", 50);
    press(second.get(), "BitBtn1");
    EXPECT_FALSE(second->isVisible()) << h.texts().join('|').toStdString();
    EXPECT_EQ(stored(), (QStringList{"0:T1:2:50", "0:T2:2:0"}));
}

VENDREL_LIVE_BACKENDS(CommissionLinesTest);

} // namespace
