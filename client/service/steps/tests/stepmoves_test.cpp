// SPDX-License-Identifier: GPL-3.0-or-later
// The batch step moves and the batch dialog frame under them, through a real server:
// what each move sends and reports, the desk's rows that leave with each success, the
// end of a run (result dialog, the question, Processed), the caller's order ticked,
// the search that drops it, the viewer only after a cell click.
#include "client/service/steps/tests/steptest.h"

#include <QTableView>

using namespace steptest;

namespace {

class StepMoves : public StepTest {};

} // namespace

TEST(ServiceBatchScope, OwnOrdersBeforeDepartments)
{
    EXPECT_EQ(orderScopePart(true, true, 7), " and (a.salesmanid=7)");
    EXPECT_EQ(orderScopePart(true, false, 7), " and (a.salesmanid=7)");
    EXPECT_EQ(orderScopePart(false, true, 7),
              " and exists(select 1 from aa_staffdepartment aa where aa.departmentid=a.departmentid and aa.staffid=7)");
    EXPECT_EQ(orderScopePart(false, false, 7), "");
}

// Dispatch done: a repair order that goes to quality check says so, the others go to
// settlement; the desk loses exactly the moved orders; without showprompt it closes.
TEST_P(StepMoves, DispatchDoneReportsQualityCheckOrSettlementAndEmptiesTheDesk)
{
    const Order qc = create(1, "repairmodeid", QString::number(qcMode));
    const Order plain = create(1, "repairmodeid", QString::number(plainMode));
    const Order left = create(1, "repairmodeid", QString::number(plainMode));
    fillDesk(1, {qc, plain, left});
    auto d = openDialog("TForm_AA_Control_Finish1", 1);
    ASSERT_TRUE(d);
    EXPECT_EQ(d->rows().rowCount(), 3);
    // The step leaves the waste-return requisition of in-warranty parts: the hint says so.
    const QLabel *hint = d->findChild<QLabel *>("Panel2");
    ASSERT_TRUE(hint);
    EXPECT_TRUE(hint->isVisibleTo(d.get()));
    EXPECT_EQ(hint->text(), QStringLiteral("提示：调度完成后，保内配件将自动生成退废品单(领用查询中)"));
    d->setMark(rowOf(*d, qc.code), true);
    d->setMark(rowOf(*d, plain.code), true);
    trigger(d.get(), "confirm");
    EXPECT_EQ(state(1, qc.id), 1);
    EXPECT_EQ(state(1, plain.id), 2);
    EXPECT_EQ(state(1, left.id), 0);
    EXPECT_EQ(deskCodes(), QStringList{left.code});
    EXPECT_TRUE(d->processed());
    EXPECT_FALSE(d->isVisible());
    EXPECT_TRUE(h.dialogsRun.isEmpty()) << h.dialogsRun.join(",").toStdString();
    ASSERT_EQ(h.progress.size(), 1);
    EXPECT_EQ(h.progress[0].maximum, 2);
    EXPECT_EQ(h.progress[0].caption, kProgressProcessing);
}

// Installation orders always report settlement; with showprompt on, 是 keeps the
// dialog open on the reloaded list with the search emptied.
TEST_P(StepMoves, InstallationDispatchDoneAsksToGoOnWhenPromptIsOn)
{
    sessionSettings().showprompt = true;
    const Order a = create(0), b = create(0);
    fillDesk(0, {a, b});
    auto d = openDialog("TForm_AA_Control_Finish1", 0, a.id);
    ASSERT_TRUE(d);
    ASSERT_TRUE(d->findChild<QLabel *>("Panel2"));
    EXPECT_FALSE(d->findChild<QLabel *>("Panel2")->isVisibleTo(d.get())) << "installation orders have no such bill";
    ASSERT_EQ(codes(*d), QStringList{a.code});
    EXPECT_TRUE(d->isMarked(0)); // the caller's order, ready to send
    h.answers.push_back(QMessageBox::Yes);
    trigger(d.get(), "confirm");
    EXPECT_EQ(h.last(), kAskGoOn);
    EXPECT_EQ(state(0, a.id), 1);
    EXPECT_TRUE(d->processed());
    EXPECT_TRUE(d->isVisible());
    EXPECT_EQ(codes(*d), QStringList{}); // still restricted to the caller's order, now moved on
    EXPECT_EQ(deskCodes(), QStringList{b.code});
    // An empty search restores the whole list of the state.
    trigger(d.get(), "refresh");
    press(d.get(), "BitBtn1");
    EXPECT_EQ(codes(*d), QStringList{b.code});
}

// A refused row keeps its order and the desk's row; its line carries the server's
// message; the result dialog shows both lists and 否 closes with Processed set.
TEST_P(StepMoves, RefusalsGoToTheResultDialogAndTheRunGoesOn)
{
    const Order a = create(1), b = create(1);
    setState(1, a.id, 2);
    setState(1, b.id, 2);
    fillDesk(1, {a, b});
    auto d = openDialog("TForm_AA_Charge_Finish1", 1);
    ASSERT_TRUE(d);
    ASSERT_EQ(d->rows().rowCount(), 2);
    trigger(d.get(), "markAll");
    setState(1, a.id, 0); // moved by someone else meanwhile
    answerResult(false);
    trigger(d.get(), "confirm");
    ASSERT_EQ(resultMemos.size(), 2);
    EXPECT_EQ(resultMemos[0], "(" + b.code + ")转入审核");
    EXPECT_TRUE(resultMemos[1].endsWith("(" + a.code + ")")) << resultMemos[1].toStdString();
    EXPECT_GT(resultMemos[1].size(), a.code.size() + 2) << "the server's message";
    EXPECT_EQ(state(1, b.id), 3);
    EXPECT_EQ(deskCodes(), QStringList{a.code});
    EXPECT_TRUE(d->processed());
    EXPECT_FALSE(d->isVisible());
}

// 是 in the result dialog: open again on the reloaded list, the failed row unticked.
TEST_P(StepMoves, GoingOnAfterFailuresReloadsTheList)
{
    const Order a = create(0), b = create(0);
    for (const Order &o : {a, b})
        setState(0, o.id, 2);
    auto d = openDialog("TForm_AA_Finish_Finish1", 0);
    ASSERT_TRUE(d);
    trigger(d.get(), "markAll");
    setState(0, a.id, 1); // moved back by someone else meanwhile
    answerResult(true);
    trigger(d.get(), "confirm");
    EXPECT_TRUE(d->isVisible());
    EXPECT_TRUE(d->processed());
    EXPECT_EQ(state(0, b.id), 3);
    EXPECT_EQ(codes(*d), QStringList{}); // a left the audit state, b ended
    EXPECT_EQ(resultMemos.value(0), "(" + b.code + ")审核通过");
}

TEST_P(StepMoves, NothingTickedIsRefusedBeforeAnyCall)
{
    setState(0, create(0).id, 1);
    auto d = openDialog("TForm_AA_Charge_Finish1", 0);
    ASSERT_TRUE(d);
    ASSERT_EQ(d->rows().rowCount(), 1);
    trigger(d.get(), "confirm");
    EXPECT_EQ(h.last(), kNoOrderTicked);
    EXPECT_FALSE(d->processed());
    EXPECT_TRUE(h.progress.isEmpty());
}

// Marks: the first column toggles, others do not; a double click opens the viewer only
// after a cell click, not after a title click.
TEST_P(StepMoves, MarksByTheFirstColumnAndTheViewerAfterACellClick)
{
    const Order a = create(1);
    auto d = openDialog("TForm_AA_Control_Finish1", 1);
    ASSERT_TRUE(d);
    ASSERT_EQ(d->rows().rowCount(), 1);
    QTableView *v = d->grid()->view();
    emit v->pressed(v->model()->index(0, 3));
    EXPECT_FALSE(d->isMarked(0));
    emit v->pressed(v->model()->index(0, 0));
    EXPECT_TRUE(d->isMarked(0));
    emit d->grid()->titleClicked(2);
    emit v->doubleClicked(v->model()->index(0, 2));
    EXPECT_TRUE(h.shown.isEmpty());
    emit v->pressed(v->model()->index(0, 2));
    emit v->doubleClicked(v->model()->index(0, 2));
    // The repair order's viewer (not built yet here, or shown by its area).
    EXPECT_TRUE(h.texts().join("").contains("单据明细") || h.dialogsRun.contains("TForm_RP_Detail"))
        << h.texts().join("|").toStdString();
    EXPECT_EQ(a.code, d->billCode(0));
}

// An operator bound to his own orders sees only those; the audit list sends no scope
// of its own, the server's still holds.
TEST_P(StepMoves, OwnOrdersOnlyUnderTheRestriction)
{
    const Order mine = create(1), other = create(1);
    loginOperator({"2700202"}, "甲");
    server->exec("update rp_repair set salesmanid = ? where repairid = ?", {clientContext().currentStaffId(), mine.id});
    auto d = openDialog("TForm_AA_Control_Finish1", 1);
    ASSERT_TRUE(d);
    EXPECT_EQ(codes(*d), QStringList{mine.code});
    EXPECT_NE(other.id, 0);
}

VENDREL_LIVE_BACKENDS(StepMoves);
