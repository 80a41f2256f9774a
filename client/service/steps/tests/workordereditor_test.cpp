// SPDX-License-Identifier: GPL-3.0-or-later
// 修改单据 through a real server: only what changed is sent (header alone, lines alone,
// nothing: no call), the lines an add gives under the work order's defaults, a
// refusal that keeps the dialog, a work order no longer open shown read-only, one
// removed meanwhile and one that cannot be read.
#include "client/service/steps/tests/steptest.h"
#include "client/service/steps/workordereditor.h"
#include "client/service/steps/workorderlines.h"

#include "client/common/datagrid.h"
#include "client/frames/chooser.h"
#include "client/frames/pickers.h"
#include "common/billversion.h"

#include <QAction>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTableView>
#include <QTest>

using namespace steptest;
using vendrel::client::steps::LineList;
using vendrel::client::steps::WorkOrderHeader;
using vendrel::client::steps::WorkOrderLines;

namespace {

class WorkOrderEditor : public StepTest {
protected:
    std::unique_ptr<QDialog> openEditor(int kind, qint64 work, QVariantMap more = {})
    {
        more.insert("OrderKind", kind);
        more.insert("WorkDetailId", work);
        return open<QDialog>("TForm_AA_Dispatch_Edit1", more);
    }
    // A repair order's work order of the work type 上门, dispatched to one technician.
    struct Visit {
        qint64 workType;
        Order order;
        qint64 work;
    };
    Visit visit(const QString &technicianName = QStringLiteral("张工"))
    {
        const qint64 wt = server->insert("insert into aa_worktype (name) values ('上门')", {}, "worktypeid");
        const Order o = create(1);
        const qint64 w = dispatchWork(1, o.id, {technician(technicianName)});
        server->exec("update aa_workdetail set worktypeid = ? where workdetailid = ?", {wt, w});
        return {wt, o, w};
    }
    static WorkOrderLines &lines(QDialog &d) { return *d.findChild<WorkOrderLines *>("PageControl2"); }
    // The editor opened on a work order it cannot show: 保存 disabled, the message said
    // once, closed without a change.
    void expectClosedSaying(QDialog &d, const QString &message)
    {
        EXPECT_FALSE(d.findChild<QPushButton *>("BitBtn1")->isEnabled());
        QApplication::processEvents();
        EXPECT_EQ(h.texts(), QStringList{message});
        EXPECT_FALSE(d.isVisible());
        EXPECT_EQ(d.result(), int(QDialog::Rejected));
        EXPECT_FALSE(d.property("Changed").toBool());
    }
};

} // namespace

TEST(WorkOrderSet, OnlyTheChangedColumns)
{
    const WorkOrderHeader loaded{"2026-01-02 08:00:00", 3, "备注", "不制冷", "换电容"};
    WorkOrderHeader remark = loaded;
    remark.remark = "客户's";
    WorkOrderHeader all{"2026-01-03 09:00:00", 4, "x", "y", "z"};
    EXPECT_EQ(vendrel::client::steps::workOrderSet(1, loaded, loaded), "");
    EXPECT_EQ(vendrel::client::steps::workOrderSet(1, loaded, remark), "remark='客户''s'");
    EXPECT_EQ(vendrel::client::steps::workOrderSet(1, loaded, all),
              "billdate='2026-01-03 09:00:00',worktypeid=4,remark='x',checktrouble='y',repairmeasure='z'");
    EXPECT_EQ(vendrel::client::steps::workOrderSet(0, loaded, all),
              "billdate='2026-01-03 09:00:00',worktypeid=4,remark='x',repairmeasure='z'");
}

// Nothing changed: no call. The remark alone: the header only. A technician added:
// the lines only, the header kept.
TEST_P(WorkOrderEditor, SendsOnlyWhatChanged)
{
    const qint64 wt = server->insert("insert into aa_worktype (name) values ('上门')", {}, "worktypeid");
    const Order o = create(1);
    const qint64 w = dispatchWork(1, o.id, {technician("张工")});
    server->exec("update aa_workdetail set worktypeid = ?, remark = '旧' where workdetailid = ?", {wt, w});
    const QString billdate = work(w, "billdate").toDateTime().toString("yyyy-MM-dd HH:mm:ss");
    {
        auto d = openEditor(1, w);
        ASSERT_TRUE(d);
        EXPECT_EQ(text(d.get(), "Edit2"), "旧");
        EXPECT_EQ(text(d.get(), "DB_BillDateTime"), billdate);
        press(d.get(), "BitBtn1");
        // Closed without Changed: a call, even an empty one, would have set it.
        EXPECT_FALSE(d->property("Changed").toBool());
        EXPECT_FALSE(d->isVisible());
    }
    {
        auto d = openEditor(1, w);
        type(d.get(), "Edit2", "新");
        press(d.get(), "BitBtn1");
        EXPECT_TRUE(d->property("Changed").toBool());
        EXPECT_EQ(work(w, "remark").toString(), "新");
        EXPECT_EQ(work(w, "worktypeid").toLongLong(), wt);
    }
    {
        auto d = openEditor(1, w);
        lines(*d).appendTechnicians({{{"staffid", technician("李工")}, {"name", "李工"}}});
        lines(*d).troubleText()->setPlainText("漏水");
        press(d.get(), "BitBtn1");
        EXPECT_TRUE(h.shown.isEmpty()) << h.texts().join("|").toStdString();
        EXPECT_TRUE(d->property("Changed").toBool());
        EXPECT_EQ(server->scalar("select count(*) from aa_worktechnician where workdetailid = ?", {w}).toInt(), 2);
        EXPECT_EQ(work(w, "checktrouble").toString(), "漏水");
        EXPECT_EQ(work(w, "remark").toString(), "新");
    }
}

// Two editors of one work order: the second adds a technician and writes the fault found;
// the first, still showing neither, writes the fault too and is refused with nothing of
// it written, reads the work order again (both changes shown), and its own change made
// over them is saved.
TEST_P(WorkOrderEditor, ASaveOverAnotherEditorsChangeIsRefusedAndTheWorkOrderReadAgain)
{
    const auto [wt, o, w] = visit();
    const auto technicians = [&] {
        return server->scalar("select count(*) from aa_worktechnician where workdetailid = ?", {w}).toInt();
    };
    auto a = openEditor(1, w), b = openEditor(1, w);
    ASSERT_TRUE(a && b);

    lines(*b).appendTechnicians({{{"staffid", technician("李工")}, {"name", "李工"}}});
    lines(*b).troubleText()->setPlainText("电容坏");
    press(b.get(), "BitBtn1");
    ASSERT_TRUE(b->property("Changed").toBool()) << h.texts().join("|").toStdString();
    EXPECT_EQ(technicians(), 2);

    lines(*a).troubleText()->setPlainText("漏水");
    type(a.get(), "Edit2", "先打电话");
    h.clear();
    press(a.get(), "BitBtn1");
    EXPECT_EQ(h.texts(), QStringList{vendrel::billversion::kBillChangedMeanwhile});
    EXPECT_FALSE(a->property("Changed").toBool());
    EXPECT_TRUE(a->isVisible());
    EXPECT_EQ(work(w, "checktrouble").toString(), "电容坏") << "the other editor's change is not lost";
    EXPECT_EQ(work(w, "remark").toString(), "");
    EXPECT_EQ(lines(*a).troubleText()->toPlainText(), "电容坏") << "the editor reads the work order again";
    EXPECT_EQ(text(a.get(), "Edit2"), "");
    EXPECT_EQ(lines(*a).rows(LineList::Technicians).rowCount(), 2);

    lines(*a).troubleText()->setPlainText("电容坏，漏水");
    h.clear();
    press(a.get(), "BitBtn1");
    EXPECT_TRUE(a->property("Changed").toBool()) << h.texts().join("|").toStdString();
    EXPECT_EQ(work(w, "checktrouble").toString(), "电容坏，漏水");
    EXPECT_EQ(technicians(), 2);
}

// The desk prints the work order's slip while an editor is open on it (another clerk's
// desk): the print counts on the work order and changes nothing the editor shows, and
// neither does a writer that puts the values the work order holds back; the editor's save
// is taken, not refused as a save over a change made since.
TEST_P(WorkOrderEditor, ASaveAfterTheSlipWasPrintedIsTaken)
{
    const auto [wt, o, w] = visit();
    auto d = openEditor(1, w);
    ASSERT_TRUE(d);
    const QString own = QStringLiteral("workdetailid=%1").arg(w);
    const WriteAnswer printed = callServer([&](AppSrvDisp &disp, QVariant &result) {
        QVariant in =
            requestOf({QStringLiteral("aa_workdetail"), QStringLiteral("printqty=printqty+1"),
                       QStringLiteral("workdetailid<0"), QStringLiteral("workdetailid<0"), own, QStringLiteral("0")});
        return disp.AA_Update1(in, result);
    });
    ASSERT_TRUE(printed.ok) << printed.message.toStdString();
    EXPECT_EQ(work(w, "printqty").toInt(), 1);
    server->exec("update aa_workdetail set remark = remark, billtype = 1 where workdetailid = ?", {w});
    type(d.get(), "Edit2", "先打电话");
    h.clear();
    press(d.get(), "BitBtn1");
    EXPECT_FALSE(h.texts().contains(vendrel::billversion::kBillChangedMeanwhile)) << h.texts().join("|").toStdString();
    EXPECT_TRUE(d->property("Changed").toBool()) << h.texts().join("|").toStdString();
    EXPECT_EQ(work(w, "remark").toString(), "先打电话");
}

// A caller that names no contract means none; the customer's discount applies to an
// add under the order's default flag.
TEST_P(WorkOrderEditor, AddsTakeTheWorkOrdersDefaults)
{
    server->exec("update aa_company set srate1 = 0.8 where companyid = ?", {customer});
    const qint64 service = server->insert("insert into aa_service (tablecode, name, customeramount, provideramount, "
                                          "typeflag) values ('S1', '清洗', 50, 30, 2)",
                                          {}, "serviceid");
    const Order o = create(1, "billtype", "2"); // before sale: in warranty
    const qint64 w = dispatchWork(1, o.id, {technician("张工")});
    auto d = openEditor(1, w);
    ASSERT_TRUE(d);
    lines(*d).appendServices({{{"serviceid", service}, {"customeramount", 50}, {"provideramount", 30}}});
    RowSet &s = lines(*d).rows(LineList::Services);
    ASSERT_EQ(s.rowCount(), 1);
    EXPECT_EQ(s.value(0, QStringLiteral("chargeflag")).toInt(), 1);
    EXPECT_DOUBLE_EQ(s.value(0, QStringLiteral("oldamount")).toDouble(), 30);
    EXPECT_DOUBLE_EQ(s.value(0, QStringLiteral("disc")).toDouble(), 0.8);
    EXPECT_DOUBLE_EQ(s.value(0, QStringLiteral("newamount")).toDouble(), 24);
}

// A customer on his last prices (price kind 最近历史价): an out-of-warranty line takes
// the base price and discount of his last such line of the item, a service line also
// before any goods were added; an item he never had takes its catalogue price at his
// discount. The save keeps them.
TEST_P(WorkOrderEditor, LinesOfACustomerOnHisLastPrices)
{
    server->exec("update aa_company set sprice = 11, srate1 = 0.8, srate2 = 0.9 where companyid = ?", {customer});
    const qint64 service = server->insert("insert into aa_service (tablecode, name, customeramount, provideramount, "
                                          "typeflag) values ('S1', '清洗', 50, 30, 2)",
                                          {}, "serviceid");
    const qint64 store =
        server->insert("insert into aa_store (name, typeflag, useflag) values ('一号库', 0, 0)", {}, "storeid");
    const qint64 bought = server->insert(
        "insert into aa_goods (tablecode, name, sprice, costprice) values ('G1', '电容', 80, 33)", {}, "goodsid");
    const qint64 fresh = server->insert(
        "insert into aa_goods (tablecode, name, sprice, costprice) values ('G2', '滤网', 60, 20)", {}, "goodsid");
    const Order earlier = create(1);
    const qint64 before = dispatchWork(1, earlier.id, {technician("张工")});
    server->exec("insert into aa_servicedetail (workdetailid, serviceid, chargeflag, oldamount, disc, newamount) "
                 "values (?, ?, 0, 45, 0.9, 40.5)",
                 {before, service});
    server->exec("insert into aa_goodsdetail (workdetailid, storeid, goodsid, chargeflag, qty, oldprice, disc, "
                 "newprice) values (?, ?, ?, 0, 1, 70, 0.95, 66.5)",
                 {before, store, bought});
    const auto [wt, o, w] = visit("李工");
    auto d = openEditor(1, w);
    ASSERT_TRUE(d);
    lines(*d).appendServices({{{"serviceid", service}, {"customeramount", 50}, {"provideramount", 30}}});
    lines(*d).appendGoods({{{"goodsid", bought}, {"storeid", store}, {"sprice", 80}, {"costprice", 33}},
                           {{"goodsid", fresh}, {"storeid", store}, {"sprice", 60}, {"costprice", 20}}});
    const struct {
        LineList list;
        int row;
        double base, disc, discounted;
    } expected[] = {{LineList::Services, 0, 45, 0.9, 40.5},
                    {LineList::Goods, 0, 70, 0.95, 66.5},
                    {LineList::Goods, 1, 60, 0.9, 54}};
    auto check = [&](const char *where, auto value) {
        for (const auto &e : expected) {
            const bool service = e.list == LineList::Services;
            const double got[] = {value(e.list, e.row, service ? "oldamount" : "oldprice"),
                                  value(e.list, e.row, "disc"), value(e.list, e.row, service ? "newamount" : "newprice")};
            EXPECT_DOUBLE_EQ(got[0], e.base) << where << " line " << int(e.list) << "/" << e.row;
            EXPECT_DOUBLE_EQ(got[1], e.disc) << where << " line " << int(e.list) << "/" << e.row;
            EXPECT_DOUBLE_EQ(got[2], e.discounted) << where << " line " << int(e.list) << "/" << e.row;
        }
    };
    check("editor", [&](LineList list, int row, const char *field) {
        return lines(*d).rows(list).value(row, QString::fromLatin1(field)).toDouble();
    });
    press(d.get(), "BitBtn1");
    EXPECT_TRUE(d->property("Changed").toBool()) << h.texts().join("|").toStdString();
    check("saved", [&](LineList list, int row, const char *field) {
        const bool service = list == LineList::Services;
        return server
            ->scalar(QStringLiteral("select %1 from %2 where workdetailid = ? order by %3 limit 1 offset %4")
                         .arg(QString::fromLatin1(field), service ? "aa_servicedetail" : "aa_goodsdetail",
                              service ? "servicedetailid" : "goodsdetailid")
                         .arg(row),
                     {w})
            .toDouble();
    });
}

// A discounted amount still being typed in its cell when 保存 is pressed is saved, with
// the discount it gives.
TEST_P(WorkOrderEditor, AmountStillBeingTypedIsSaved)
{
    const qint64 service = server->insert("insert into aa_service (tablecode, name, customeramount, provideramount, "
                                          "typeflag) values ('S1', '清洗', 50, 30, 2)",
                                          {}, "serviceid");
    const auto [wt, o, w] = visit();
    auto d = openEditor(1, w);
    ASSERT_TRUE(d);
    lines(*d).appendServices({{{"serviceid", service}, {"customeramount", 50}, {"provideramount", 30}}});
    ASSERT_EQ(lines(*d).rows(LineList::Services).rowCount(), 1);
    lines(*d).setCurrentIndex(1);
    typeInCell(*lines(*d).grid(LineList::Services), 0, QStringLiteral("newamount"), QStringLiteral("40"));
    press(d.get(), "BitBtn1");
    EXPECT_TRUE(d->property("Changed").toBool()) << h.texts().join("|").toStdString();
    EXPECT_DOUBLE_EQ(server->scalar("select newamount from aa_servicedetail where workdetailid = ?", {w}).toDouble(),
                     40);
    EXPECT_DOUBLE_EQ(server->scalar("select disc from aa_servicedetail where workdetailid = ?", {w}).toDouble(), 0.8);
}

// A work type typed over the order's and not picked, the focus left in the box (保存's
// key): the box is settled as leaving it does, emptied, and the save names the missing
// type there; nothing is sent, the type the order had is kept.
TEST_P(WorkOrderEditor, AWorkTypeTypedAndNotPickedIsSettledBeforeTheSave)
{
    const qint64 wt = server->insert("insert into aa_worktype (name) values ('上门')", {}, "worktypeid");
    server->insert("insert into aa_worktype (name) values ('送修')", {}, "worktypeid");
    const Order o = create(1);
    const qint64 w = dispatchWork(1, o.id, {technician("张工")});
    server->exec("update aa_workdetail set worktypeid = ? where workdetailid = ?", {wt, w});
    auto d = openEditor(1, w);
    ASSERT_TRUE(d);
    QApplication::setActiveWindow(d.get());
    auto *box = d->findChild<vendrel::client::frames::PickerCombo *>("BoxWorktype");
    ASSERT_EQ(box->chosenId(), wt);
    box->setFocus();
    box->lineEdit()->selectAll();
    box->lineEdit()->insert(QStringLiteral("送修"));
    ASSERT_EQ(box->chosenId(), 0);
    h.clear();
    press(d.get(), "BitBtn1");
    EXPECT_EQ(h.texts(), QStringList{QStringLiteral("工单类别不能为空，请重新选择！")});
    EXPECT_EQ(box->currentText(), QString());
    EXPECT_TRUE(d->isVisible());
    EXPECT_FALSE(d->property("Changed").toBool());
    EXPECT_EQ(work(w, "worktypeid").toLongLong(), wt);
}

// The server's refusal keeps the dialog and its edits; a completed work order is shown
// read-only.
TEST_P(WorkOrderEditor, RefusalKeepsTheDialogAndACompletedWorkOrderIsReadOnly)
{
    const Order o = create(1);
    const qint64 w = dispatchWork(1, o.id, {technician("张工")});
    {
        auto d = openEditor(1, w);
        server->exec("update aa_workdetail set billstate = 1 where workdetailid = ?", {w});
        type(d.get(), "Edit2", "改");
        press(d.get(), "BitBtn1");
        EXPECT_FALSE(h.last().isEmpty());
        EXPECT_TRUE(d->isVisible());
        EXPECT_FALSE(d->property("Changed").toBool());
        EXPECT_EQ(text(d.get(), "Edit2"), "改");
    }
    auto d = openEditor(1, w);
    EXPECT_EQ(d->windowTitle(), "单据明细");
    EXPECT_FALSE(d->findChild<QPushButton *>("BitBtn1")->isEnabled());
}

// A save whose answer never came may have been written: it is told as such, not as
// 保存失败！, and the dialog stays with the remark and the lines as edited, claiming no
// change; one that never reached the server failed. Saving again then works; after a
// lost save that was written, the save sent again finds the work order changed by it (so
// the technician it had added is never added twice), and the dialog shows the work order
// as it is, which holds both.
TEST_P(WorkOrderEditor, ASaveWhoseAnswerNeverCameKeepsTheEdits)
{
    const auto [wt, o, w] = visit();
    const qint64 added = technician("李工");
    const auto technicians = [&] {
        return server->scalar("select count(*) from aa_worktechnician where workdetailid = ?", {w}).toInt();
    };
    int n = 0;
    for (const auto &l : ScriptedCalls::kLosses) {
        SCOPED_TRACE(l.what);
        server->exec("delete from aa_worktechnician where workdetailid = ? and technicianid = ?", {w, added});
        auto d = openEditor(1, w);
        ASSERT_TRUE(d);
        const QString typed = QStringLiteral("改%1").arg(++n), before = work(w, "remark").toString();
        type(d.get(), "Edit2", typed);
        lines(*d).appendTechnicians({{{"staffid", added}, {"name", "李工"}}});
        const int shown = lines(*d).rows(LineList::Technicians).rowCount();
        {
            ScriptedCalls calls(*session);
            calls.breakOn(vendrel::DP_EditBill1, 1, l.loss);
            h.clear();
            press(d.get(), "BitBtn1");
            EXPECT_EQ(h.texts(), QStringList{l.lost ? lostAnswerText() : QStringLiteral("保存失败！")});
            EXPECT_EQ(calls.count(vendrel::DP_EditBill1), 1);
        }
        const bool written = l.loss == ScriptedCalls::Loss::AfterRun;
        EXPECT_TRUE(d->isVisible());
        EXPECT_FALSE(d->property("Changed").toBool());
        EXPECT_EQ(text(d.get(), "Edit2"), typed);
        EXPECT_EQ(lines(*d).rows(LineList::Technicians).rowCount(), shown);
        EXPECT_EQ(work(w, "remark").toString(), written ? typed : before);
        EXPECT_EQ(technicians(), written ? 2 : 1);
        // Again: the technician the lost save had added is not added twice.
        h.clear();
        press(d.get(), "BitBtn1");
        if (written) {
            EXPECT_EQ(h.texts(), QStringList{vendrel::billversion::kBillChangedMeanwhile});
            EXPECT_EQ(text(d.get(), "Edit2"), typed);
            EXPECT_EQ(lines(*d).rows(LineList::Technicians).rowCount(), 2);
        } else {
            EXPECT_TRUE(d->property("Changed").toBool()) << h.texts().join('|').toStdString();
        }
        EXPECT_EQ(work(w, "remark").toString(), typed);
        EXPECT_EQ(technicians(), 2) << "the technician added once";
    }
}

// A work order removed after the desk listed it: the editor says so and closes, and
// nothing is written.
TEST_P(WorkOrderEditor, AWorkOrderRemovedMeanwhileSaysSoAndCloses)
{
    const Order o = create(1);
    const qint64 w = dispatchWork(1, o.id, {technician("张工")});
    server->exec("delete from aa_workdetail where workdetailid = ?", {w});
    auto d = openEditor(1, w);
    ASSERT_TRUE(d);
    expectClosedSaying(*d, "该派工单不存在，请刷新后重试！");
}

// A work order that cannot be read (the server stopped) says so and closes, nothing to
// show or save; once the server is back the editor opens it as it stands.
TEST_P(WorkOrderEditor, AWorkOrderThatCannotBeReadSaysSoAndCloses)
{
    const Order o = create(1);
    const qint64 w = dispatchWork(1, o.id, {technician("张工")});
    server->exec("update aa_workdetail set remark = '旧' where workdetailid = ?", {w});
    server->stop();
    {
        auto d = openEditor(1, w);
        ASSERT_TRUE(d);
        expectClosedSaying(*d, "单据读取失败，不能保存！");
    }
    server->restart();
    QString why;
    ASSERT_TRUE(server->login(*session, vendrel::client::testing::LiveServer::kAdministrator,
                              vendrel::client::testing::LiveServer::kAdminPassword, &why))
        << why.toStdString();
    h.clear();
    auto d = openEditor(1, w);
    ASSERT_TRUE(d);
    QApplication::processEvents();
    EXPECT_TRUE(d->isVisible());
    EXPECT_TRUE(h.texts().isEmpty()) << h.texts().join('|').toStdString();
    EXPECT_EQ(text(d.get(), "Edit2"), "旧");
    EXPECT_EQ(lines(*d).rows(LineList::Technicians).rowCount(), 1);
    EXPECT_TRUE(d->findChild<QPushButton *>("BitBtn1")->isEnabled());
}

// 选择仓库 on a goods line: the store chooser's row becomes the line's store, and the
// save sends it; a line without goods takes none. (Whether the operator may take goods
// from that store is judged by the server when the stock moves.)
TEST_P(WorkOrderEditor, StorePickerSetsTheGoodsLinesStore)
{
    const qint64 first =
        server->insert("insert into aa_store (name, typeflag, useflag) values ('一号库', 0, 0)", {}, "storeid");
    const qint64 second =
        server->insert("insert into aa_store (name, typeflag, useflag) values ('二号库', 0, 0)", {}, "storeid");
    const qint64 goods = server->insert("insert into aa_goods (tablecode, name) values ('G1', '电容')", {}, "goodsid");
    const Order o = create(1);
    const qint64 w = dispatchWork(1, o.id, {technician("张工")});
    const qint64 wt = server->insert("insert into aa_worktype (name) values ('上门')", {}, "worktypeid");
    server->exec("update aa_workdetail set worktypeid = ? where workdetailid = ?", {wt, w});
    const qint64 line = server->insert(
        "insert into aa_goodsdetail (workdetailid, storeid, goodsid, qty, newprice) values (?, ?, ?, 1, 20)",
        {w, first, goods}, "goodsdetailid");
    auto d = openEditor(1, w);
    ASSERT_TRUE(d);
    RowSet &g = lines(*d).rows(LineList::Goods);
    ASSERT_EQ(g.rowCount(), 1);
    g.setCurrentRow(0);
    QStringList offered;
    h.drivers.push_back([&](QDialog *dialog) {
        auto *chooser = qobject_cast<frames::ChooserDialog *>(dialog);
        if (!chooser)
            return int(QDialog::Rejected);
        for (int r = 0; r < chooser->rows().rowCount(); ++r)
            offered << chooser->rows().value(r, u"name").toString();
        chooser->rows().locate(u"storeid", second);
        chooser->confirm();
        return int(QDialog::Accepted);
    });
    // A real click on the button of the store cell.
    lines(*d).setCurrentWidget(lines(*d).findChild<QWidget *>("TabSheet4"));
    const int column = lines(*d).grid(LineList::Goods)->findColumn("by_goodsstore");
    QTableView *view = lines(*d).grid(LineList::Goods)->view();
    for (QTableView *frozen : view->findChildren<QTableView *>())
        if (frozen->isVisible() && !frozen->isColumnHidden(column))
            view = frozen; // the store column is one of the frozen ones
    const QModelIndex cell = view->model()->index(0, column);
    const QPoint at = frames::CellButtons::buttonRect(view->visualRect(cell)).center();
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
    ASSERT_EQ(offered, (QStringList{"一号库", "二号库"}));
    EXPECT_EQ(g.value(0, u"storeid").toLongLong(), second);
    EXPECT_EQ(g.value(0, u"by_goodsstore").toString(), "二号库");
    press(d.get(), "BitBtn1");
    EXPECT_TRUE(h.shown.isEmpty()) << h.texts().join("|").toStdString();
    EXPECT_TRUE(d->property("Changed").toBool());
    EXPECT_EQ(server->scalar("select storeid from aa_goodsdetail where goodsdetailid = ?", {line}).toLongLong(),
              second);

    // A line without goods takes no store.
    g.setValue(0, u"goodsid", QVariant());
    lines(*d).setStore(0, first, "一号库");
    EXPECT_EQ(g.value(0, u"storeid").toLongLong(), second);
}

// The operator's own columns of the three line grids under "派工单" and the order kind:
// applied when the editor shows, and offered at the end of each grid's menu.
TEST_P(WorkOrderEditor, ColumnLayoutsOfTheLineGrids)
{
    const Order o = create(1);
    const qint64 w = dispatchWork(1, o.id, {technician("张工")});
    // Of the service grid only the name (1) and the discounted amount (5), 150 wide, shown
    // and the other columns hidden, saved by their field names as the column dialog saves them.
    const auto shownWidth = [](int index) { return index == 1 ? 150 : index == 5 ? 90 : 0; };
    QStringList fields;
    if (auto first = openEditor(1, w)) {
        const DataGrid *services = lines(*first).grid(LineList::Services);
        for (int c = 0; c < services->columnCount(); ++c)
            fields << services->column(c).field;
    }
    ASSERT_GT(fields.size(), 5);
    for (int index = 0; index < fields.size(); ++index)
        server->exec("insert into aa_colconfig (opid, formname, gridname, indexid, length, hideflag, fieldname) "
                     "values (?, '派工单1', 'DBGridEh4', ?, ?, ?, ?)",
                     {clientContext().currentStaffId(), index, shownWidth(index) > 0 ? shownWidth(index) : 80,
                      shownWidth(index) > 0 ? 0 : -1, fields[index]});
    auto d = openEditor(1, w);
    ASSERT_TRUE(d);
    DataGrid *services = lines(*d).grid(LineList::Services);
    EXPECT_EQ(services->visibleColumns(), (QVector<int>{1, 5}));
    EXPECT_EQ(services->columnWidth(1), 150);
    EXPECT_EQ(lines(*d).grid(LineList::Goods)->visibleColumns().size(), lines(*d).grid(LineList::Goods)->columnCount())
        << "nothing saved for the goods grid";
    const struct {
        const char *menu, *action, *caption;
    } entries[] = {{"PopupMenu3", "technicianColumns", "我的配置列"},
                   {"PopupMenu4", "serviceColumns", "配置我的列"},
                   {"PopupMenu5", "goodsColumns", "配置我的列"}};
    for (const auto &e : entries) {
        auto *menu = d->findChild<QMenu *>(e.menu);
        ASSERT_NE(menu, nullptr) << e.menu;
        ASSERT_FALSE(menu->actions().isEmpty());
        EXPECT_EQ(menu->actions().last()->objectName(), e.action);
        EXPECT_EQ(menu->actions().last()->text(), e.caption);
    }
    // The service grid's entry opens the column dialog on that grid and layout.
    QString opened;
    h.drivers.push_back([&](QDialog *dialog) {
        opened = dialog->windowTitle();
        return int(QDialog::Rejected);
    });
    d->findChild<QAction *>("serviceColumns")->trigger();
    EXPECT_EQ(opened, "我的配置列");
}

VENDREL_LIVE_BACKENDS(WorkOrderEditor);
