// SPDX-License-Identifier: GPL-3.0-or-later
// 确认完工 through a real server: the completion time held or typed, refused when it
// is no date and time, the technician tree and the search that keeps it, a paused
// work order refused with the server's message, the double click that confirms.
#include "client/service/steps/tests/steptest.h"

#include <QTableView>
#include <QTreeWidget>

using namespace steptest;

namespace {

class Completion : public StepTest {
protected:
    std::unique_ptr<ServiceBatchDialog> openCompletion(int kind, qint64 workId = 0)
    {
        return openDialog("TForm_AA_Dispatch_Edit2", kind, 0, {{"WorkDetailId", workId}});
    }
    static QLineEdit *timeEdit(ServiceBatchDialog &d) { return d.findChild<QLineEdit *>("DB_BillDateTime"); }
    static QTreeWidgetItem *node(ServiceBatchDialog &d, const QString &name)
    {
        const auto found = d.findChild<QTreeWidget *>("TreeView1")->findItems(name, Qt::MatchRecursive);
        return found.isEmpty() ? nullptr : found.first();
    }
    QString endDate(qint64 work) { return this->work(work, "enddate").toDateTime().toString("yyyy-MM-dd HH:mm:ss"); }
};

} // namespace

// Setting off: the held time, unchangeable, goes to every ticked work order; the
// others stay open.
TEST_P(Completion, TheHeldTimeCompletesTheTickedWorkOrders)
{
    const qint64 tech = technician("张工");
    const Order o = create(1);
    const qint64 w1 = dispatchWork(1, o.id, {tech}), w2 = dispatchWork(1, o.id, {tech}),
                 w3 = dispatchWork(1, o.id, {tech});
    auto d = openCompletion(1);
    ASSERT_TRUE(d);
    ASSERT_EQ(d->rows().rowCount(), 3);
    EXPECT_TRUE(timeEdit(*d)->isReadOnly());
    const QString held = timeEdit(*d)->text();
    for (qint64 w : {w1, w3})
        d->setMark(d->rows().find(d->rows().fieldIndex(QStringLiteral("workdetailid")), w), true);
    trigger(d.get(), "confirm");
    EXPECT_EQ(endDate(w1), held);
    EXPECT_EQ(endDate(w3), held);
    EXPECT_TRUE(work(w2, "enddate").isNull());
    EXPECT_EQ(work(w2, "billstate").toInt(), 0);
    EXPECT_NE(work(w1, "billstate").toInt(), 0);
    EXPECT_TRUE(d->processed());
    EXPECT_FALSE(d->isVisible());
}

// Setting on: a typed time is sent in the fixed form; a text that is no time is
// refused before anything is sent; after a run that stays open the typed time stays.
TEST_P(Completion, ATypedTimeMustReadAsADateAndTime)
{
    sessionSettings().allowenddateedit = true;
    sessionSettings().showprompt = true;
    const Order o = create(0);
    const qint64 w = dispatchWork(0, o.id, {technician("李工")});
    auto d = openCompletion(0, w);
    ASSERT_TRUE(d);
    ASSERT_EQ(d->rows().rowCount(), 1);
    EXPECT_TRUE(d->isMarked(0));
    const struct {
        QString typed;
        bool sent;
    } cases[] = {{"", false}, {"明天上午", false}, {"2026-13-01 10:00:00", false}, {"2026-03-04 10:05", true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        h.clear();
        timeEdit(*d)->setText(c.typed);
        h.answers.push_back(QMessageBox::Yes);
        trigger(d.get(), "confirm");
        EXPECT_EQ(!h.progress.isEmpty(), c.sent);
        if (!c.sent)
            EXPECT_EQ(h.last(), "完工时间不能为空，请填写！");
    }
    EXPECT_EQ(endDate(w), "2026-03-04 10:05:00");
    EXPECT_TRUE(d->isVisible());
    EXPECT_EQ(timeEdit(*d)->text(), "2026-03-04 10:05");
}

// The tree narrows to one technician's work orders; the search keeps him; the root
// lists all again. A paused work order is refused with the server's message.
TEST_P(Completion, TechnicianTreeSearchAndAPausedWorkOrder)
{
    const qint64 zhang = technician("张工"), li = technician("李工");
    const Order o = create(1);
    const qint64 wz = dispatchWork(1, o.id, {zhang}), wl = dispatchWork(1, o.id, {li});
    server->exec("update aa_workdetail set pauseflag = 1 where workdetailid = ?", {wz});
    auto d = openCompletion(1);
    ASSERT_TRUE(d);
    ASSERT_NE(node(*d, "张工"), nullptr);
    d->findChild<QTreeWidget *>("TreeView1")->itemClicked(node(*d, "张工"), 0);
    ASSERT_EQ(d->rows().rowCount(), 1);
    EXPECT_EQ(d->keyOf(0), wz);
    type(d.get(), "Edit3", QStringLiteral("客户甲"));
    press(d.get(), "BitBtn1");
    EXPECT_EQ(d->rows().rowCount(), 1);
    type(d.get(), "Edit3", QStringLiteral("没有这个"));
    press(d.get(), "BitBtn1");
    EXPECT_EQ(d->rows().rowCount(), 0);
    d->findChild<QTreeWidget *>("TreeView1")->itemClicked(node(*d, "全部"), 0);
    EXPECT_EQ(d->rows().rowCount(), 2);

    // The double click confirms every ticked row, after a cell click.
    trigger(d.get(), "markAll");
    answerResult(false);
    QTableView *v = d->grid()->view();
    emit v->pressed(v->model()->index(0, 2));
    emit v->doubleClicked(v->model()->index(0, 2));
    ASSERT_EQ(resultMemos.size(), 2);
    EXPECT_EQ(resultMemos[0], work(wl, "billcode").toString());
    EXPECT_TRUE(resultMemos[1].contains("已停滞")) << resultMemos[1].toStdString();
    EXPECT_TRUE(work(wz, "enddate").isNull());
    EXPECT_TRUE(d->processed());
}

VENDREL_LIVE_BACKENDS(Completion);
