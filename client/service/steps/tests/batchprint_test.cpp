// SPDX-License-Identifier: GPL-3.0-or-later
// The batch print of work orders: its scope part, selection and report without
// widgets; work orders of repair orders made through ISRP_CreateBill printed through
// the print library with the selection in the grid's order, their counts stored only
// after a print that was done; the caller's work order alone and ticked at opening.
#include "client/service/steps/batchprint.h"
#include "client/service/steps/tests/printfolder.h"
#include "client/service/steps/tests/steptest.h"

#include "client/common/datagrid.h"
#include "client/main/printing.h"
#include "client/print/groupcondition.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTreeWidget>

using namespace steptest;
using namespace vendrel::client::steps;

namespace {

TEST(BatchPrint, ScopeSelectionAndReport)
{
    EXPECT_EQ(printScopePart(true, true, true, 7), " and (e.salesmanid=7)");
    EXPECT_EQ(printScopePart(true, false, true, 7),
              " and exists(select 1 from aa_staffdepartment aa where aa.departmentid=e.departmentid and aa.staffid=7)");
    EXPECT_EQ(printScopePart(false, true, true, 7),
              " and exists (select 1 from aa_worktechnician aa where a.workdetailid=aa.workdetailid and aa.technicianid=7)");
    EXPECT_EQ(printScopePart(false, true, false, 7), "") << "2700202 alone narrows nothing here";
    EXPECT_EQ(printSelection({12, 3, 40}), " a.workdetailid in (12,3,40)");
    EXPECT_EQ(workOrderReport(0), 601);
    EXPECT_EQ(workOrderReport(1), 503);
    EXPECT_EQ(workOrderReport(2), 902);
}

class BatchPrintTest : public StepTest {
protected:
    // An open work order of a repair order of the customer named.
    qint64 work(const QString &customerName)
    {
        const qint64 c = server->insert("insert into aa_company (name) values (?)", {customerName}, "companyid");
        const Order o = create(1);
        server->exec("update rp_repair set customerid = ? where repairid = ?", {c, o.id});
        static int n = 0;
        return server->insert("insert into aa_workdetail (billcode, billtype, billstate, referbillid) values (?, 1, 0, ?)",
                              {QStringLiteral("PG%1").arg(++n), o.id}, "workdetailid");
    }
    QVariant printqty(qint64 w)
    {
        return server->scalar("select printqty from aa_workdetail where workdetailid = ?", {w});
    }
    std::unique_ptr<ServiceBatchDialog> printDialog(int kind, qint64 workId)
    {
        return open<ServiceBatchDialog>("TForm_AA_Dispatch_Print1", {{"OrderKind", kind}, {"WorkDetailId", workId}});
    }
};

TEST_P(BatchPrintTest, PrintsTheTickedWorkOrdersInTheGridsOrderAndCountsThemAfterwards)
{
    const qint64 b = work(QStringLiteral("乙客户")), a = work(QStringLiteral("甲客户")), c = work(QStringLiteral("丙客户"));
    auto d = printDialog(1, b);
    ASSERT_TRUE(d);
    ASSERT_EQ(d->rows().rowCount(), 1) << "the caller's work order alone";
    EXPECT_TRUE(d->isMarked(0));

    // The whole list by the tree's root, sorted by customer, two ticked.
    auto *tree = d->findChild<QTreeWidget *>("TreeView1");
    emit tree->itemClicked(tree->topLevelItem(0), 0);
    ASSERT_EQ(d->rows().rowCount(), 3);
    d->rows().sortBy(d->rows().fieldIndex(u"by_customer"));
    const qint64 first = d->keyOf(0);
    trigger(d.get(), "markAll");
    d->setMark(1, false);
    QVector<qint64> printed;
    for (int r : d->markedRows())
        printed << d->keyOf(r);
    ASSERT_EQ(printed.size(), 2);
    EXPECT_EQ(printed.first(), first);

    PrintFolder printer(session.get(), 4, 503);
    trigger(d.get(), "confirm");
    EXPECT_TRUE(h.shown.isEmpty()) << h.texts().join('|').toStdString();
    EXPECT_EQ(printer.requests(), (QStringList{QStringLiteral("0:0:") + printSelection(printed),
                                               QStringLiteral("1:0:") + printSelection(printed),
                                               QStringLiteral("2:0:") + printSelection(printed)}))
        << "the work orders, their service lines and their goods lines";
    EXPECT_GT(QFileInfo(printer.pdf()).size(), 0);
    for (qint64 w : printed)
        EXPECT_EQ(printqty(w).toInt(), 1);
    for (qint64 w : {a, b, c})
        if (!printed.contains(w))
            EXPECT_EQ(printqty(w).toInt(), 0);
    EXPECT_TRUE(d->processed());
    EXPECT_TRUE(d->isVisible()) << "the dialog stays open with its ticks";
    EXPECT_EQ(d->markedRows().size(), 2);
    EXPECT_EQ(d->rows().value(d->markedRows().first(), u"printqty").toInt(), 1);
}

TEST_P(BatchPrintTest, AFailedPrintCountsNothing)
{
    const qint64 w = work(QStringLiteral("甲客户"));
    auto d = printDialog(1, w);
    PrintFolder printer(session.get(), 4, 503);
    printHost().libraryFolder = QStringLiteral("/nonexistent");
    trigger(d.get(), "confirm");
    EXPECT_EQ(h.last(), kPrintLibraryFailedText);
    EXPECT_EQ(printqty(w).toInt(), 0);
    EXPECT_FALSE(d->processed());

    // Nothing ticked: refused before printing.
    d->setMark(0, false);
    trigger(d.get(), "confirm");
    EXPECT_EQ(h.last(), QStringLiteral("您还未选择派工单！"));
}

// A count refused on the way (the counts go in slices of a hundred): the work orders
// counted before it show their count in the list as the server holds it, none after it
// is counted, the refusal is shown, and the print that was done is reported as done.
TEST_P(BatchPrintTest, ACountRefusedOnTheWayLeavesTheOnesBeforeItCountedInTheList)
{
    const Order o = create(1);
    QVector<qint64> works;
    for (int i = 0; i < 150; ++i)
        works << server->insert(
            "insert into aa_workdetail (billcode, billtype, billstate, referbillid) values (?, 1, 0, ?)",
            {QStringLiteral("PS%1").arg(i, 3, 10, QLatin1Char('0')), o.id}, "workdetailid");
    auto d = printDialog(1, 0);
    ASSERT_TRUE(d);
    ASSERT_EQ(d->rows().rowCount(), 150);
    trigger(d.get(), "markAll");
    QVector<qint64> ticked;
    for (int r : d->markedRows())
        ticked << d->keyOf(r);
    ASSERT_EQ(ticked.size(), 150);

    // The server refuses the count naming the 121st ticked work order.
    const QRegularExpression refused(QStringLiteral("\\b%1\\b").arg(ticked[120]));
    auto &methods = vendrel::server::MethodRegistry::instance();
    const vendrel::server::MethodFn real = methods.replace(vendrel::AA_Update1, {});
    methods.replace(vendrel::AA_Update1, [&](vendrel::server::CallContext &c) {
        if (!c.request(0).text(4).contains(refused))
            return real(c);
        vendrel::server::Result res(1);
        res.set(0, QStringLiteral("记录正在使用，请稍后再试！"));
        c.answer(1, res);
        return vendrel::E_FAIL_;
    });
    const std::shared_ptr<void> restore(nullptr, [&](void *) { methods.replace(vendrel::AA_Update1, real); });

    PrintFolder printer(session.get(), 4, 503);
    trigger(d.get(), "confirm");
    EXPECT_EQ(h.last(), QStringLiteral("记录正在使用，请稍后再试！"));
    for (int i = 0; i < ticked.size(); ++i) {
        const int counted = i < 100 ? 1 : 0;
        EXPECT_EQ(printqty(ticked[i]).toInt(), counted) << i;
        const int row = d->rows().find(d->rows().fieldIndex(u"workdetailid"), ticked[i]);
        ASSERT_GE(row, 0);
        EXPECT_EQ(d->rows().value(row, u"printqty").toInt(), counted) << "the list as the server holds it: " << i;
    }
    EXPECT_TRUE(d->processed()) << "the work orders were printed";
}

TEST_P(BatchPrintTest, EngineeringWorkOrdersHideTheMachineColumns)
{
    auto d = printDialog(2, 0);
    ASSERT_TRUE(d);
    for (const char *f : {"by_road", "by_brand", "by_sn1", "by_affix", "by_installmode"})
        EXPECT_FALSE(d->grid()->isColumnVisible(d->grid()->findColumn(f))) << f;
    EXPECT_TRUE(d->grid()->isColumnVisible(d->grid()->findColumn("by_customer")));
}

// The work orders' own 高级查询 as the program registers it: the condition it confirms
// (派工单号 PQ1) narrows the list, a cancelled one changes nothing.
TEST_P(BatchPrintTest, TheProgramsAdvancedQueryNarrowsTheList)
{
    if (FormRegistry::has(QString(), QStringLiteral("TForm_PR_GroupCondition")))
        GTEST_SKIP() << "the work orders' advanced query is registered already";
    const QStringList before = FormRegistry::formClasses();
    RegisterPrintForms();
    struct Unregister {
        QStringList before;
        ~Unregister()
        {
            for (const QString &f : FormRegistry::formClasses())
                if (!before.contains(f))
                    FormRegistry::unregisterForm(f);
        }
    } unregister{before};
    const qint64 wanted = work(QStringLiteral("甲客户"));
    work(QStringLiteral("乙客户"));
    server->exec("update aa_workdetail set billcode = 'PQ1' where workdetailid = ?", {wanted});
    auto d = printDialog(1, 0);
    ASSERT_TRUE(d);
    ASSERT_EQ(d->rows().rowCount(), 2);

    h.drivers.push_back([](QDialog *dialog) {
        auto *g = qobject_cast<vendrel::client::TForm_PR_GroupCondition *>(dialog);
        if (!g)
            return int(QDialog::Rejected);
        g->check(QStringLiteral("派工时间"))->setChecked(false);
        g->check(QStringLiteral("派工单号"))->setChecked(true);
        g->edit(QStringLiteral("派工单号"))->setText(QStringLiteral("PQ1"));
        g->confirm();
        return g->result();
    });
    trigger(d.get(), "advancedQuery");
    EXPECT_EQ(h.dialogsRun, QStringList{"TForm_PR_GroupCondition"});
    ASSERT_EQ(d->rows().rowCount(), 1) << d->listCondition().toStdString();
    EXPECT_EQ(d->keyOf(0), wanted);

    trigger(d.get(), "advancedQuery"); // closed without 确定
    EXPECT_EQ(d->rows().rowCount(), 1);
    EXPECT_TRUE(h.texts().isEmpty()) << h.texts().join('|').toStdString();
}

// The advanced query comes with nothing preset and replaces the list's condition, yet
// the list keeps the order kind (and the print's scope) of every load; a cancelled
// one changes nothing. Engineering work orders have it too.
TEST_P(BatchPrintTest, AdvancedQueryKeepsTheOrderKind)
{
    GroupConditionStandIn query("TForm_PR_GroupCondition");
    if (!query.registered)
        GTEST_SKIP() << "the work orders' advanced query is linked here";
    const qint64 repairWork = work(QStringLiteral("甲客户"));
    work(QStringLiteral("乙客户"));
    server->exec("update aa_workdetail set billcode = 'PQ1' where workdetailid = ?", {repairWork});
    const Order install = create(0);
    server->insert("insert into aa_workdetail (billcode, billtype, billstate, referbillid) values ('PQ2', 0, 0, ?)",
                   {install.id}, "workdetailid");
    auto d = printDialog(1, 0);
    ASSERT_TRUE(d);
    ASSERT_EQ(d->rows().rowCount(), 2);
    EXPECT_TRUE(d->command("advancedQuery")->isVisible());

    query.answer = QStringLiteral(" a.billstate=0 and a.billcode like 'PQ%'");
    trigger(d.get(), "advancedQuery");
    EXPECT_TRUE(query.opened);
    EXPECT_TRUE(query.given.isEmpty());
    EXPECT_EQ(d->listCondition(), query.answer);
    ASSERT_EQ(d->rows().rowCount(), 1) << "the installation work order PQ2 stays out";
    EXPECT_EQ(d->keyOf(0), repairWork);

    query.answer.clear();
    trigger(d.get(), "advancedQuery");
    EXPECT_EQ(d->rows().rowCount(), 1);

    auto e = printDialog(2, 0);
    query.opened = false;
    query.answer = QStringLiteral(" a.billstate=0");
    trigger(e.get(), "advancedQuery");
    EXPECT_TRUE(query.opened);
    EXPECT_TRUE(e->rows().isEmpty()) << "no engineering work orders";
}

VENDREL_LIVE_BACKENDS(BatchPrintTest);

} // namespace
