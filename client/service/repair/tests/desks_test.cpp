// SPDX-License-Identifier: GPL-3.0-or-later
// The repair desks: the decisions they take without widgets (row colours, the enabling
// and captions of each desk, the quality check's texts) as tables, and the desks and
// their dialogs through a real server: the conditions the searches send, the lower tab
// loaded once after a refresh, the popup's 刷新, cancelling an order and undoing a
// work order's completion, the quality-check dialogs with their header checks and the
// real advanced query, a pass of many orders one of which was moved meanwhile, a
// pick-up from the settlement desk, and the lookup boxes of the step dialogs.
#include "client/common/clock.h"
#include "client/common/datagrid.h"
#include "client/frames/pagedlist.h"
#include "client/frames/pickers.h"
#include "client/frames/rowstyle.h"
#include "client/frames/servicebatch.h"
#include "client/service/desks/servicedesk.h"
#include "client/service/repair/deskpickers.h"
#include "client/service/repair/desks.h"
#include "client/service/steps/tests/printfolder.h"
#include "repairtest.h"

#include <QApplication>
#include <QCheckBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>

using namespace repairtest;
using frames::PagedList;
using frames::PickerCombo;
using vendrel::client::testing::ScriptedCalls;
using namespace vendrel::client::repair;

namespace {

// ---------------------------------------------------------------- decisions

void dispatchFields(RowSet &rows)
{
    rows.setFields({{"by_technician", FieldType::String},
                    {"ordertime", FieldType::String},
                    {"billdate", FieldType::DateTime},
                    {"timelimit", FieldType::Float},
                    {"repeatrepair", FieldType::Integer}});
}

} // namespace

TEST(RepairDeskDecisions, DispatchColoursTakeTheFirstMarkThatHolds)
{
    const QDateTime registered(QDate(2026, 3, 10), QTime(15, 0));
    const struct {
        const char *technician, *appointment;
        double limit;
        int repeat;
        QDate today;
        DispatchMark mark;
    } cases[] = {
        {"", "2026-03-11 09:00", 1, 1, QDate(2026, 3, 20), DispatchMark::Waiting},
        {"张工", "2026-03-11 09:00", 1, 1, QDate(2026, 3, 20), DispatchMark::Appointment},
        {"张工", "", 1, 1, QDate(2026, 3, 13), DispatchMark::Overdue}, // 2 whole days > 1
        {"张工", "", 1, 1, QDate(2026, 3, 12), DispatchMark::Repeat},  // 1.375 days: 1 whole day
        {"张工", "", 0, 0, QDate(2026, 4, 30), DispatchMark::None},    // no limit: never overdue
        {"张工", "", 3, 0, QDate(2026, 3, 14), DispatchMark::None},    // 3 days: not more than 3
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.today.toString().toStdString());
        RowSet rows;
        dispatchFields(rows);
        rows.appendRow({QString::fromUtf8(c.technician), QString::fromUtf8(c.appointment), registered, c.limit, c.repeat});
        EXPECT_EQ(dispatchMark(rows, 0, c.today), c.mark);
    }

    // The painter: the stripe on even record numbers, the mark over it, the selection last.
    const frames::RowPainter painter = dispatchPainter([] { return QDate(2026, 3, 13); });
    RowSet rows;
    dispatchFields(rows);
    rows.appendRow({QString("张工"), QString(), registered, 5.0, 0});
    rows.appendRow({QString("张工"), QString(), registered, 5.0, 0});
    rows.appendRow({QString(), QString(), registered, 5.0, 0});
    using Style = frames::PaintedRowStyle;
    EXPECT_FALSE(Style::coloursOf(painter, rows, 0, false).background.isValid());
    EXPECT_EQ(Style::coloursOf(painter, rows, 1, false).background, QColor(231, 242, 245));
    EXPECT_EQ(Style::coloursOf(painter, rows, 2, false).background, QColor(255, 207, 181));
    EXPECT_EQ(Style::coloursOf(painter, rows, 2, true).background, QColor(49, 106, 197));
    EXPECT_EQ(Style::coloursOf(painter, rows, 2, true).text, QColor(Qt::white));
    ASSERT_EQ(painter.legend.size(), 4);
    EXPECT_EQ(painter.legend[2].text, QStringLiteral("预约标志"));
}

TEST(RepairDeskDecisions, WorkOrderActionsFollowTheWorkOrdersState)
{
    const struct {
        bool has;
        int state;
        bool paused;
        const char *on; // edit complete cancel pause draw sms
        const char *complete, *pause;
    } cases[] = {
        {false, 0, false, "000000", "确认完工", "派工停滞"}, {true, 0, false, "111111", "确认完工", "派工停滞"},
        {true, 0, true, "101111", "确认完工", "停滞启用"},   {true, 1, false, "010011", "反确认完工", "派工停滞"},
        {true, 1, true, "010011", "反确认完工", "停滞启用"}, {true, 20, false, "000001", "确认完工", "派工停滞"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.state);
        const WorkOrderActions a = workOrderActions(c.has, c.state, c.paused);
        const QString on = QString("%1%2%3%4%5%6").arg(a.edit).arg(a.complete).arg(a.cancel).arg(a.pause).arg(a.draw).arg(a.sms);
        EXPECT_EQ(on, QString::fromLatin1(c.on));
        EXPECT_EQ(a.completeCaption, QString::fromUtf8(c.complete));
        EXPECT_EQ(a.pauseCaption, QString::fromUtf8(c.pause));
    }
}

TEST(RepairDeskDecisions, SettlementAndAuditActionsFollowTheFlags)
{
    // customer provider info charged, irneedvisit, visited -> delivery visit customer provider info audit back
    const struct {
        bool customer, provider, info, needVisit, visited, deliver, delivered;
        const char *on;
        const char *captions; // customer/provider/info
    } cases[] = {
        {false, false, false, false, false, true, false, "1111111", "保外结算/保内结算/信息费结算"},
        {false, false, false, false, false, true, true, "0111111", "保外结算/保内结算/信息费结算"},
        {true, false, false, false, false, false, false, "0111110", "保外反结算/保内结算/信息费结算"},
        {false, true, false, true, false, false, false, "0110110", "保外结算/保内反结算/信息费结算"},
        {false, false, true, true, true, false, false, "0111110", "保外结算/保内结算/信息费反结算"},
        {false, false, false, true, false, false, false, "0110111", "保外结算/保内结算/信息费结算"},
    };
    for (const auto &c : cases) {
        const ChargeActions a = chargeActions(ChargeRow{.needDelivery = c.deliver,
                                                        .delivered = c.delivered,
                                                        .customerCharged = c.customer,
                                                        .providerCharged = c.provider,
                                                        .infoCharged = c.info,
                                                        .visited = c.visited},
                                              c.needVisit);
        const QString on = QString("%1%2%3%4%5%6%7")
                               .arg(a.delivery).arg(a.visit).arg(a.customer).arg(a.provider).arg(a.info).arg(a.audit).arg(a.back);
        EXPECT_EQ(on, QString::fromLatin1(c.on)) << c.captions;
        EXPECT_EQ(QStringList({a.customerCaption, a.providerCaption, a.infoCaption}).join('/'), QString::fromUtf8(c.captions));
    }
    const ChargeActions none = chargeActions(std::nullopt, true);
    EXPECT_FALSE(none.delivery || none.visit || none.customer || none.provider || none.info || none.audit || none.back);
    EXPECT_EQ(none.customerCaption, QStringLiteral("保外结算"));
    EXPECT_EQ(providerUndoAction(0), 17);
    EXPECT_EQ(providerUndoAction(1), 18);
    EXPECT_EQ(infoUndoAction(0), 19);
    EXPECT_EQ(infoUndoAction(2), 20);

    const FinishActions plain = finishActions(true, 0), cancelled = finishActions(true, 3), empty = finishActions(false, 0);
    EXPECT_TRUE(plain.pass && plain.back && plain.commissions);
    EXPECT_TRUE(cancelled.pass);
    EXPECT_FALSE(cancelled.back || cancelled.commissions);
    EXPECT_FALSE(empty.pass || empty.back || empty.commissions);
}

TEST(RepairDeskDecisions, QualityCheckTextsAndChecks)
{
    const QString chinese250(250, QChar(0x4e2d));
    EXPECT_EQ(qcCheck(0, "ok", false), QStringLiteral("请选择质检员！"));
    EXPECT_EQ(qcCheck(0, "", true), QStringLiteral("请选择质检员！")) << "the person first";
    EXPECT_EQ(qcCheck(5, "", true), QStringLiteral("质检意见不能为空！"));
    EXPECT_EQ(qcCheck(5, "", false), QString()) << "a pass needs no opinion";
    EXPECT_EQ(qcCheck(5, chinese250, false), QString());
    EXPECT_EQ(qcCheck(5, chinese250 + "x", true), QStringLiteral("质检意见太长！"));
    const QDate day(2024, 3, 5);
    EXPECT_EQ(qcText(12, "", day, false), QStringLiteral(" qcid=12, qcdate='2024-03-05'"));
    EXPECT_EQ(qcText(12, "O'k", day, false), QStringLiteral(" qcid=12, qcadvice='(O''k)', qcdate='2024-03-05'"));
    EXPECT_EQ(qcText(12, "漏水", day, true), QStringLiteral(" qcid=12, qcadvice='((质检驳回)漏水)', qcdate='2024-03-05'"));
    EXPECT_EQ(cancelText(3, "O'Neil"), QStringLiteral("cancelid=3,uncomment='O''Neil'"));
}

// ---------------------------------------------------------------- the desks live

namespace {

class RepairDesks : public RepairFormTest {
protected:
    void SetUp() override
    {
        RepairFormTest::SetUp();
        if (!server)
            return;
        PickerCombo::defaultSearchDelay() = 0;
        server->exec("update xt_accountset set pagecount=50");
    }
    std::unique_ptr<PagedList> desk(const QString &formClass)
    {
        auto d = make<PagedList>(formClass, {}, true);
        if (d)
            QApplication::processEvents();
        return d;
    }
    static void searchFor(PagedList &d, const QString &mode, const QString &text)
    {
        auto *box = d.findChild<QComboBox *>("ComboBox1");
        box->setCurrentIndex(box->findText(mode));
        d.findChild<QLineEdit *>("Edit1")->setText(text);
        trigger(&d, "search");
    }
    static QStringList listed(const RowSet &rows, const char *field = "billcode")
    {
        QStringList out;
        for (int r = 0; r < rows.rowCount(); ++r)
            out << rows.value(r, QString::fromLatin1(field)).toString();
        out.sort();
        return out;
    }
    qint64 work(qint64 order, const QString &code, int state, int paused = 0)
    {
        return server->insert("insert into aa_workdetail (billcode, billtype, billstate, referbillid, pauseflag) "
                              "values (?, 1, ?, ?, ?)",
                              {code, state, order, paused}, "workdetailid");
    }
    qint64 qcPerson(const QString &name = QStringLiteral("质检甲"))
    {
        return server->insert("insert into aa_staff (tablecode, name, qc, useflag) values (?, ?, 1, 0)",
                              {QStringLiteral("Q%1").arg(++m_staff), name}, "staffid");
    }
    int m_staff = 0;
};

} // namespace

// (desk, mode, text) -> the condition sent: the state term always behind it, quotes
// doubled, a typed % matching itself; 显示全部 with a text does nothing, chosen it lists
// the desk's state.
TEST_P(RepairDesks, SearchesKeepTheDesksStateAndMatchTheTypedText)
{
    order("WX50%1", 0, "linkman = 'O''Neil'");
    order("WX5001", 0, "linkman = 'Smith'");
    order("WX9", 1, "linkman = 'O''Neil'");
    auto control = desk("TForm_RP_Control");
    ASSERT_TRUE(control);
    EXPECT_EQ(control->listCondition(), " a.billstate=0");
    EXPECT_EQ(listed(control->rows()), (QStringList{"WX50%1", "WX5001"}));

    const struct {
        const char *formClass, *mode, *text, *condition;
        QStringList codes;
    } cases[] = {
        {"TForm_RP_Control", "按联系人查询", "O'Neil", " a.linkman like '%O''Neil%' escape '\\' and a.billstate=0", {"WX50%1"}},
        {"TForm_RP_Control", "按服务单号查询", "50%", " a.billcode like '%50\\%%' escape '\\' and a.billstate=0", {"WX50%1"}},
        {"TForm_RP_Control", "按服务单号查询", "", " 1=1 and a.billstate=0", {"WX50%1", "WX5001"}},
        {"TForm_RP_QC", "按联系人查询", "O'Neil", " a.linkman like '%O''Neil%' escape '\\' and a.billstate=1", {"WX9"}},
        {"TForm_RP_Finish", "按联系人查询", "O'Neil", " a.linkman like '%O''Neil%' escape '\\' and a.billstate=3", {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.formClass) + " " + c.mode + " " + c.text);
        auto d = desk(QString::fromLatin1(c.formClass));
        ASSERT_TRUE(d);
        searchFor(*d, QString::fromUtf8(c.mode), QString::fromUtf8(c.text));
        EXPECT_EQ(d->listCondition(), QString::fromUtf8(c.condition));
        EXPECT_EQ(listed(d->rows()), c.codes);
    }

    searchFor(*control, "按联系人查询", "Smith");
    ASSERT_EQ(listed(control->rows()), QStringList{"WX5001"});
    searchFor(*control, "显示全部", "Smith");
    EXPECT_EQ(listed(control->rows()), QStringList{"WX5001"}) << "显示全部 with a text does nothing";
    auto *box = control->findChild<QComboBox *>("ComboBox1");
    EXPECT_EQ(box->count(), 27);
    emit box->activated(box->findText("显示全部"));
    EXPECT_EQ(control->listCondition(), " a.billstate=0");
    EXPECT_EQ(listed(control->rows()), (QStringList{"WX50%1", "WX5001"}));
}

// The work orders of the current order follow it; a refresh (the popup's 刷新, as the
// main window's auto-refresh clicks it) reloads the list, keeps the order and loads its
// work orders once.
TEST_P(RepairDesks, WorkOrdersFollowTheOrderAndARefreshLoadsThemOnce)
{
    const qint64 a = order("WA", 0, "billdate = '2026-12-10 09:00:00'");
    order("WB", 0, "billdate = '2026-12-11 09:00:00'");
    work(a, "PA1", 0);
    work(a, "PA2", 1);
    auto d = desk("TForm_RP_Control");
    ASSERT_TRUE(d);
    ASSERT_EQ(d->rows().rowCount(), 2);
    ASSERT_TRUE(d->rows().locate(u"repairid", a));
    EXPECT_EQ(listed(*d->tabRows(0)), (QStringList{"PA1", "PA2"}));

    order("WC", 0);
    auto *popup = d->findChild<QMenu *>("AutoResfreshPop1");
    ASSERT_NE(popup, nullptr);
    QAction *refresh = nullptr;
    for (QAction *x : popup->actions())
        if (x->text() == "刷新")
            refresh = x;
    ASSERT_NE(refresh, nullptr);
    QSignalSpy loads(d.get(), &PagedList::lowerTabLoaded);
    refresh->trigger();
    EXPECT_EQ(loads.count(), 1);
    EXPECT_EQ(d->rows().rowCount(), 3);
    EXPECT_EQ(d->rows().fieldValue(u"repairid").toLongLong(), a);
    EXPECT_EQ(listed(*d->tabRows(0)), (QStringList{"PA1", "PA2"}));
}

// The work-order tab's 打印 column shows a picture for a printed work order and no
// number; the QC desk's memos show what the technicians found and did on the order's
// work orders that are not cancelled.
TEST_P(RepairDesks, PrintedWorkOrdersAndTheTechniciansFindings)
{
    const qint64 a = order("WA", 0);
    const qint64 printed = work(a, "PA1", 0);
    work(a, "PA2", 0);
    server->exec("update aa_workdetail set printqty = 2, checktrouble = '电机坏', repairmeasure = '换电机' "
                 "where workdetailid = ?",
                 {printed});
    auto d = desk("TForm_RP_Control");
    ASSERT_TRUE(d);
    ASSERT_TRUE(d->rows().locate(u"repairid", a));
    QAbstractItemModel *m = d->tabGrid(0)->view()->model();
    ASSERT_EQ(m->headerData(0, Qt::Horizontal).toString(), "打印");
    for (int r = 0; r < m->rowCount(); ++r) {
        const bool isPrinted = d->tabRows(0)->value(r, u"workdetailid").toLongLong() == printed;
        EXPECT_EQ(m->data(m->index(r, 0), Qt::DecorationRole).isNull(), !isPrinted) << r;
        EXPECT_EQ(m->data(m->index(r, 0), Qt::DisplayRole).toString(), QString()) << r;
    }

    const qint64 b = order("WQ", 1);
    const qint64 cancelled = work(b, "PQ0", 20);
    server->exec("update aa_workdetail set checktrouble = '旧的' where workdetailid = ?", {cancelled});
    const qint64 w1 = work(b, "PQ1", 1), w2 = work(b, "PQ2", 1);
    server->exec("update aa_workdetail set checktrouble = '不制冷', repairmeasure = '加氟' where workdetailid = ?", {w1});
    server->exec("update aa_workdetail set checktrouble = '漏水' where workdetailid = ?", {w2});
    auto qc = desk("TForm_RP_QC");
    ASSERT_TRUE(qc);
    ASSERT_TRUE(qc->rows().locate(u"repairid", b));
    EXPECT_EQ(qc->findChild<QPlainTextEdit *>("DBMemo3")->toPlainText(), "不制冷\n漏水");
    EXPECT_EQ(qc->findChild<QPlainTextEdit *>("DBMemo2")->toPlainText(), "加氟");
}

// A completed work order offers only 反确认完工, 领用开单 (its parts are what the order's
// requisition quotes) and 短信派工; undoing it sends action 4 and the reloaded tab shows it
// open again, still current.
TEST_P(RepairDesks, UndoingACompletionReopensTheWorkOrder)
{
    const qint64 a = order("WA", 0);
    work(a, "PA1", 0);
    const qint64 done = work(a, "PA2", 1);
    auto d = desk("TForm_RP_Control");
    ASSERT_TRUE(d);
    RowSet &works = *d->tabRows(0);
    ASSERT_TRUE(works.locate(u"workdetailid", done));
    EXPECT_EQ(d->command("MenuItem10")->text(), "反确认完工");
    EXPECT_FALSE(enabled(d.get(), "MenuItem6"));
    EXPECT_FALSE(enabled(d.get(), "MenuItem11"));
    EXPECT_TRUE(enabled(d.get(), "N21"));
    EXPECT_TRUE(enabled(d.get(), "N31"));
    h.answers.push_back(QMessageBox::Yes);
    trigger(d.get(), "MenuItem10");
    EXPECT_EQ(count("select billstate from aa_workdetail where workdetailid = ?", {done}), 0) << h.texts().join('|').toStdString();
    EXPECT_EQ(works.fieldValue(u"workdetailid").toLongLong(), done);
    EXPECT_EQ(d->command("MenuItem10")->text(), "确认完工");
    EXPECT_TRUE(enabled(d.get(), "MenuItem6"));
}

// 取消维修: No, or the reason dialog left without a reason, sends nothing; a remark with a
// quote arrives as typed, the order goes to audit and leaves the desk.
TEST_P(RepairDesks, CancellingAnOrderNeedsYesAndAReason)
{
    const qint64 reason = server->insert("insert into aa_cancel (name) values ('客户不修了')", {}, "cancelid");
    const qint64 a = order("WA", 0);
    auto d = desk("TForm_RP_Control");
    ASSERT_TRUE(d);
    ScriptedCalls calls(*session);

    frametest::cancelAnsweredNoOrLeft(d.get(), h, "N12");
    EXPECT_EQ(calls.count(ISRP_EditBill), 0);
    EXPECT_EQ(d->rows().rowCount(), 1);

    frametest::cancelWithReason(d.get(), h, "N12", "客户不修了", "O'Neil说不修");
    EXPECT_EQ(calls.lastRequest(ISRP_EditBill).value(3),
              QStringLiteral("cancelid=%1,uncomment='O''Neil说不修'").arg(reason));
    EXPECT_EQ(h.last(), "取消维修成功！转入维修审核中！");
    EXPECT_TRUE(d->rows().isEmpty());
    EXPECT_EQ(server->scalar("select uncomment from rp_repair where repairid = ?", {a}).toString(), "O'Neil说不修");
    EXPECT_EQ(count("select billstate from rp_repair where repairid = ?", {a}), 3);
}

// 质检驳回: the person first (a name typed and not picked is none), then the opinion; a
// refusal of the server keeps the dialog open with what was typed; a success appends the opinion and takes the row off
// the desk.
TEST_P(RepairDesks, RejectingAQualityCheck)
{
    const qint64 person = qcPerson();
    const qint64 a = order("WQ", 1, "qcadvice = '(初检)'");
    auto d = desk("TForm_RP_QC");
    ASSERT_TRUE(d);
    EXPECT_TRUE(enabled(d.get(), "N3"));
    h.drivers.push_back([&](QDialog *r) {
        press(r, "BitBtn1");
        EXPECT_EQ(h.last(), "请选择质检员！");
        // A name typed and not picked (确定's key leaves the focus in the box) is settled as
        // leaving the box settles it: emptied, never refused while the box shows it.
        auto *qc = r->findChild<PickerCombo *>("BoxSalesman");
        typeUnpicked(qc, "质检乙");
        h.clear();
        press(r, "BitBtn1");
        EXPECT_EQ(h.texts(), QStringList{"请选择质检员！"});
        EXPECT_EQ(qc->currentText(), QString());
        qc->setChosen(person, "质检甲");
        press(r, "BitBtn1");
        EXPECT_EQ(h.last(), "质检意见不能为空！");
        auto *memo = r->findChild<QPlainTextEdit *>("Memo1");
        memo->setPlainText(QString(251, QChar(0x4e2d)));
        press(r, "BitBtn1");
        EXPECT_EQ(h.last(), "质检意见太长！");
        EXPECT_TRUE(r->isVisible());
        // 500 bytes pass the dialog and are added to the order's earlier opinion.
        memo->setPlainText(QString(250, QChar(0x4e2d)));
        press(r, "BitBtn1");
        EXPECT_FALSE(r->isVisible()) << h.last().toStdString();
        return r->result();
    });
    trigger(d.get(), "N3");
    EXPECT_EQ(server->scalar("select qcadvice from rp_repair where repairid = ?", {a}).toString(),
              "(初检)((质检驳回)" + QString(250, QChar(0x4e2d)) + ")");
    EXPECT_NE(count("select billstate from rp_repair where repairid = ?", {a}), 1);
    EXPECT_TRUE(d->rows().isEmpty());
    EXPECT_FALSE(enabled(d.get(), "N1"));
    EXPECT_FALSE(enabled(d.get(), "N3"));
}

// Both quality-check dialogs open on the QC person, and Enter there (its picker closed)
// goes on to the opinion.
TEST_P(RepairDesks, TheQualityCheckDialogsOpenOnTheQcPerson)
{
    order("WQ", 1);
    auto d = desk("TForm_RP_QC");
    ASSERT_TRUE(d);
    const struct {
        const char *command, *opinion;
    } cases[] = {{"N1", "Edit2"}, {"N3", "Memo1"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.command);
        QString opened, afterEnter;
        h.drivers.push_back([&](QDialog *r) {
            QApplication::processEvents();
            QWidget *focus = r->focusWidget();
            opened = focus ? focus->objectName() : QString();
            if (focus) {
                QTest::keyClick(focus, Qt::Key_Return);
                afterEnter = r->focusWidget() ? r->focusWidget()->objectName() : QString();
            }
            return int(QDialog::Rejected);
        });
        trigger(d.get(), c.command);
        EXPECT_EQ(opened, "BoxSalesman");
        EXPECT_EQ(afterEnter, QString::fromLatin1(c.opinion));
    }
}

// 质检通过 with the real advanced query: the state is locked on 质检 and the answered
// condition narrows the list; the run passes the ticked order with its opinion.
TEST_P(RepairDesks, PassingAQualityCheckWithTheAdvancedQuery)
{
    // The advanced query opens on the workstation's day: the orders' day.
    const ClockStandsStill clock(QDate(2026, 12, 17));
    const qint64 person = qcPerson();
    order("WQ1", 1);
    const qint64 b = order("WQ2", 1);
    order("WD", 0);
    auto d = make<frames::ServiceBatchDialog>("TForm_RP_QC_Finish1", {{"OrderKind", 1}, {"OrderId", 0}}, true);
    ASSERT_TRUE(d);
    ASSERT_EQ(listed(d->rows()), (QStringList{"WQ1", "WQ2"}));
    h.drivers.push_back([](QDialog *g) {
        auto *state = g->findChild<QCheckBox *>("CheckBox4");
        EXPECT_TRUE(state->isChecked());
        EXPECT_FALSE(state->isEnabled());
        EXPECT_EQ(g->findChild<QComboBox *>("BoxBillState")->currentText(), "质检");
        g->findChild<QCheckBox *>("CheckBox3")->setChecked(true);
        type(g, "Edit2", "WQ2");
        press(g, "BitBtn2");
        return int(QDialog::Accepted);
    });
    trigger(d.get(), "advancedQuery");
    ASSERT_EQ(listed(d->rows()), QStringList{"WQ2"});

    d->setMark(0, true);
    trigger(d.get(), "confirm");
    EXPECT_EQ(h.last(), "请选择质检员！");
    d->findChild<PickerCombo *>("BoxSalesman")->setChosen(person, "质检甲");
    d->findChild<QLineEdit *>("Edit2")->setText("O'K");
    trigger(d.get(), "confirm");
    EXPECT_EQ(count("select billstate from rp_repair where repairid = ?", {b}), 2);
    EXPECT_EQ(server->scalar("select qcadvice from rp_repair where repairid = ?", {b}).toString(), "(O'K)");
    EXPECT_EQ(count("select qcid from rp_repair where repairid = ?", {b}), person);
}

// The search box of the batch step dialogs: a typed % or _ matches itself, a quote is
// taken as typed.
TEST_P(RepairDesks, TheBatchDialogsSearchMatchesTheTypedText)
{
    order("WQ50%1", 1);
    order("WQ5001", 1);
    order("WQ'7", 1);
    auto d = make<frames::ServiceBatchDialog>("TForm_RP_QC_Finish1", {{"OrderKind", 1}, {"OrderId", 0}}, true);
    ASSERT_TRUE(d);
    const std::pair<const char *, QStringList> cases[] = {
        {"50%", {"WQ50%1"}}, {"50_1", {}}, {"Q'", {"WQ'7"}}, {"Q50", {"WQ50%1", "WQ5001"}}};
    for (const auto &[text, found] : cases) {
        type(d.get(), "Edit1", QString::fromLatin1(text));
        QTest::keyClick(d->findChild<QLineEdit *>("Edit1"), Qt::Key_Return);
        EXPECT_EQ(listed(d->rows()), found) << text;
    }
}

// The header boxes: the salesmen follow the chosen department, a salesman's pick fills
// the department, and a box left without a pick is cleared.
TEST_P(RepairDesks, SalesmenFollowTheDepartmentAndFillIt)
{
    const qint64 east = server->insert("insert into aa_department (name, namecode) values ('东区', 'dq')", {}, "departmentid");
    const qint64 west = server->insert("insert into aa_department (name, namecode) values ('西区', 'xq')", {}, "departmentid");
    server->exec("insert into aa_staff (tablecode, name, salesman, useflag, departmentid) values "
                 "('S1', '东甲', 1, 0, ?), ('S2', '西乙', 1, 0, ?), ('S3', '东丙', 0, 0, ?)",
                 {east, west, east});
    QWidget host;
    auto *form = new QFormLayout(&host);
    auto *remark = new QLineEdit(&host);
    const HeaderBoxes boxes = addHeaderBoxes(&host, form, [remark] { return remark; });
    form->addRow("备注：", remark);
    host.show();
    auto typeInto = [](PickerCombo *box, const QString &t) {
        box->setFocus();
        box->lineEdit()->setText(t);
        emit box->lineEdit()->textEdited(t);
        ASSERT_TRUE(QTest::qWaitFor([&] { return box->frameVisible(); }, 10000));
        QApplication::processEvents();
    };
    auto names = [](PickerCombo *box) {
        QStringList out;
        for (int r = 0; r < box->rows().rowCount(); ++r)
            out << box->rows().value(r, u"name").toString();
        return out;
    };
    boxes.department->setChosen(east, "东区");
    typeInto(boxes.salesman, "");
    EXPECT_EQ(names(boxes.salesman), QStringList{"东甲"});
    boxes.department->setChosen(0, QString());
    typeInto(boxes.salesman, "乙");
    ASSERT_EQ(names(boxes.salesman), QStringList{"西乙"});
    boxes.salesman->pick();
    EXPECT_EQ(boxes.salesman->chosenId(), server->scalar("select staffid from aa_staff where tablecode='S2'").toLongLong());
    EXPECT_EQ(boxes.department->chosenId(), west);
    EXPECT_EQ(boxes.department->currentText(), "西区");

    typeInto(boxes.traffic, "没有");
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(boxes.traffic, &out);
    EXPECT_EQ(boxes.traffic->currentText(), QString());
    EXPECT_EQ(boxes.traffic->chosenId(), 0);
}

// The settlement desk's captions follow the row's flags, and an undo sends the party's
// action; the audit desk limits a cancelled order to 审核通过.
TEST_P(RepairDesks, SettlementAndAuditDesksFollowTheirRows)
{
    const qint64 provider = server->insert("insert into aa_company (name, provider) values ('厂商甲', 1)", {}, "companyid");
    order("WS", 2, "providerid = ?, providerchargeflag = 1, chargeobject1 = 1", {provider});
    auto charge = desk("TForm_RP_Charge");
    ASSERT_TRUE(charge);
    EXPECT_EQ(charge->command("N2")->text(), "保内反结算");
    EXPECT_FALSE(enabled(charge.get(), "N3")) << "a settled charge keeps it from dispatch";
    EXPECT_TRUE(charge->findChild<QCheckBox *>("DBCheckBox5")->isChecked());
    ScriptedCalls calls(*session);
    calls.refuse(ISRP_EditBill, "服务单已审核");
    h.answers.push_back(QMessageBox::Yes);
    trigger(charge.get(), "N2");
    EXPECT_EQ(calls.lastRequest(ISRP_EditBill).value(5), "18");
    EXPECT_EQ(h.last(), "服务单已审核");
    EXPECT_EQ(charge->command("N2")->text(), "保内反结算") << "a refusal changes nothing";

    order("WF", 3, "cancelid = 1");
    auto finish = desk("TForm_RP_Finish");
    ASSERT_TRUE(finish);
    EXPECT_TRUE(enabled(finish.get(), "N1"));
    EXPECT_FALSE(enabled(finish.get(), "N3"));
    EXPECT_FALSE(enabled(finish.get(), "N7"));
    EXPECT_EQ(finish->lowerTabCount(), 2);
    EXPECT_EQ(finish->tabGrid(0)->footerText(0), "合计");
}

// 客户结算单 prints the sheet of the order's settlement batch; once 保外反结算 took the
// order out of its batch, the desk's row belongs to none, so the print asks for a
// settlement instead of printing the sheet of a batch that no longer lists the order.
TEST_P(RepairDesks, TheCustomerSheetFollowsTheUndoOfTheSettlement)
{
    const qint64 batch =
        server->insert("insert into aa_batchcharge (billtype, closeflag) values (1, 1)", {}, "batchchargeid");
    const qint64 id = order("WJ", 2, "customerchargeflag = 1, batchchargeid = ?", {batch});
    auto charge = desk("TForm_RP_Charge");
    ASSERT_TRUE(charge);
    ASSERT_EQ(charge->command("N11")->text(), "保外反结算");
    {
        steptest::PrintFolder printer(session.get(), 4, 504);
        trigger(charge.get(), "MenuItem1");
        EXPECT_EQ(printer.requests().value(0), QStringLiteral("0:%1:").arg(batch)) << "the batch's sheet";
        // On the sheet's own layout: the batch's orders under the settlement's columns.
        if (steptest::PrintFolder::canReadText()) {
            const QString text = printer.text();
            for (const char *part : {"维修客户结算单", "服务单号", "合计应收", "本次现结：", "客户签字："})
                EXPECT_TRUE(text.contains(QString::fromUtf8(part))) << part << '\n' << text.toStdString();
        }
    }
    h.answers.push_back(QMessageBox::Yes);
    trigger(charge.get(), "N11");
    ASSERT_EQ(count("select customerchargeflag from rp_repair where repairid = ?", {id}), 0)
        << h.texts().join('|').toStdString();
    EXPECT_EQ(charge->command("N11")->text(), "保外结算");
    steptest::PrintFolder printer(session.get(), 4, 504);
    h.clear();
    trigger(charge.get(), "MenuItem1");
    EXPECT_EQ(h.last(), "此服务单还未结算，请先结算！");
    EXPECT_TRUE(printer.requests().isEmpty()) << printer.requests().join('|').toStdString();
}

// 返厂送修: an order without manufacturer is refused before the dialog; with one, the
// dialog lists that order ticked under its manufacturer, and the run puts it on the
// factory road.
TEST_P(RepairDesks, SendingToTheFactoryNeedsTheManufacturer)
{
    const qint64 provider = server->insert("insert into aa_company (name, provider) values ('厂商甲', 1)", {}, "companyid");
    order("WN", 0, "billdate = '2026-12-10 09:00:00'");
    const qint64 sent = order("WP", 0, "billdate = '2026-12-11 09:00:00', providerid = ?", {provider});
    order("WO", 0, "billdate = '2026-12-09 09:00:00', providerid = ?", {provider});
    auto d = desk("TForm_RP_Control");
    ASSERT_TRUE(d);
    ASSERT_TRUE(d->rows().locate(u"billcode", "WN"));
    trigger(d.get(), "N7");
    EXPECT_EQ(h.last(), "保内厂商不能为空，请修改单据填写！");
    EXPECT_TRUE(h.dialogsRun.isEmpty());

    ASSERT_TRUE(d->rows().locate(u"repairid", sent));
    h.drivers.push_back([&](QDialog *dialog) {
        auto *batch = static_cast<frames::ServiceBatchDialog *>(dialog);
        EXPECT_EQ(listed(batch->rows()), QStringList{"WP"});
        EXPECT_EQ(batch->chosenNode(), provider);
        trigger(batch, "confirm");
        return int(QDialog::Accepted);
    });
    trigger(d.get(), "N7");
    EXPECT_EQ(count("select backstate from rp_repair where repairid = ?", {sent}), 1);
    EXPECT_EQ(d->rows().fieldValue(u"repairid").toLongLong(), sent) << "the desk refreshed, keeping the order";
}

// 质检通过 over every order of the desk, one of which another operator passed meanwhile:
// the others move on, the refused one is reported with the server's reason and its code,
// and the desk, refreshed after the dialog, lists neither.
TEST_P(RepairDesks, APassOfManyOrdersReportsTheOneMovedMeanwhile)
{
    const qint64 person = qcPerson();
    const qint64 a = order("WA", 1, "billdate = '2026-12-10 09:00:00'");
    const qint64 b = order("WB", 1, "billdate = '2026-12-11 09:00:00'");
    const qint64 c = order("WC", 1, "billdate = '2026-12-12 09:00:00'");
    auto d = desk("TForm_RP_QC");
    ASSERT_TRUE(d);
    ASSERT_EQ(d->rows().rowCount(), 3);
    QStringList memos;
    h.drivers.push_back([&](QDialog *dialog) {
        auto *batch = static_cast<frames::ServiceBatchDialog *>(dialog);
        EXPECT_EQ(batch->rows().rowCount(), 1) << "the desk's order";
        press(batch, "BitBtn1"); // the search with an empty text: every order in the check
        EXPECT_EQ(batch->rows().rowCount(), 3);
        trigger(batch, frames::cmd::markAll);
        batch->findChild<PickerCombo *>("BoxSalesman")->setChosen(person, "质检甲");
        server->exec("update rp_repair set billstate = 2 where repairid = ?", {b});
        h.drivers.push_back([&](QDialog *result) {
            memos = {result->findChild<QPlainTextEdit *>("Memo1")->toPlainText(),
                     result->findChild<QPlainTextEdit *>("Memo2")->toPlainText()};
            result->findChild<QPushButton *>("BitBtn3")->click(); // 否: the dialog closes
            return 0;
        });
        trigger(batch, "confirm");
        EXPECT_FALSE(batch->isVisible());
        return int(QDialog::Accepted);
    });
    trigger(d.get(), "N1");
    ASSERT_EQ(memos.size(), 2);
    EXPECT_EQ(memos[0], "(WC)转入结算\n(WA)转入结算");
    EXPECT_EQ(memos[1], "服务单【WB】的状态已改变，请刷新后重试！(WB)");
    for (const qint64 id : {a, c})
        EXPECT_EQ(count("select billstate from rp_repair where repairid = ?", {id}), 2);
    EXPECT_EQ(count("select qcid from rp_repair where repairid = ?", {b}), 0) << "nothing written to the refused one";
    EXPECT_TRUE(d->rows().isEmpty());
    EXPECT_FALSE(enabled(d.get(), "N1"));
}

// 取机发货 from the settlement desk: the dialog lists the desk's order under its customer,
// the bill marks it delivered, and the refreshed desk keeps the order with 已取机标志
// ticked and 取机发货 off.
TEST_P(RepairDesks, APickUpFromTheSettlementDeskMarksTheOrderDelivered)
{
    const qint64 a = order("WA", 2, "needdelivery = 1, billdate = '2026-12-10 09:00:00'");
    order("WB", 2, "billdate = '2026-12-11 09:00:00'");
    auto d = desk("TForm_RP_Charge");
    ASSERT_TRUE(d);
    ASSERT_TRUE(d->rows().locate(u"repairid", a));
    ASSERT_TRUE(enabled(d.get(), "N16"));
    h.drivers.push_back([&](QDialog *dialog) {
        auto *batch = static_cast<frames::ServiceBatchDialog *>(dialog);
        EXPECT_EQ(listed(batch->rows()), QStringList{"WA"});
        EXPECT_TRUE(batch->isMarked(0));
        EXPECT_EQ(batch->chosenNode(), customer);
        batch->findChild<QLineEdit *>("Edit4")->setText("FH-1");
        h.answers.push_back(QMessageBox::No);
        trigger(batch, "confirm");
        EXPECT_EQ(h.last(), "发货成功，是否继续？");
        return int(QDialog::Accepted);
    });
    trigger(d.get(), "N16");
    EXPECT_EQ(count("select deliveryed from rp_repair where repairid = ?", {a}), 1);
    EXPECT_EQ(count("select count(*) from rp_backdetail d join rp_back b on b.backid = d.backid where b.billtype = 2 "
                    "and b.billcode = 'FH-1' and d.repairid = ?",
                    {a}),
              1);
    EXPECT_EQ(d->rows().fieldValue(u"repairid").toLongLong(), a) << "the desk refreshed, keeping the order";
    EXPECT_FALSE(enabled(d.get(), "N16"));
    EXPECT_TRUE(d->findChild<QCheckBox *>("DBCheckBox2")->isChecked());
}

// The link 在线帮助？ under the quality-check and audit desks' buttons searches the
// knowledge base for the desk's caption, as the menu item does.
TEST_P(RepairDesks, TheHelpLinkUnderTheButtonsSearchesTheDesksCaption)
{
    QStringList searched;
    const auto saved = sharedWindows().knowledgeRetrieval;
    sharedWindows().knowledgeRetrieval = [&searched](const QString &text) { searched << text; };
    const auto restore = qScopeGuard([&saved] { sharedWindows().knowledgeRetrieval = saved; });
    for (const auto &[formClass, caption] :
         {std::pair{"TForm_RP_QC", "维修质检"}, std::pair{"TForm_RP_Finish", "维修审核"}}) {
        SCOPED_TRACE(formClass);
        auto d = desk(QString::fromLatin1(formClass));
        ASSERT_TRUE(d);
        auto *help = d->findChild<QLabel *>(QStringLiteral("Label3"));
        ASSERT_TRUE(help);
        EXPECT_EQ(help->text(), "在线帮助？");
        searched.clear();
        QTest::mouseClick(help, Qt::LeftButton);
        EXPECT_EQ(searched, QStringList{QString::fromUtf8(caption)});
    }
}

// The settlement desk's visit tab shows the current visit's results under 回访内容：,
// following the visit chosen and the order; an order without visits shows none.
TEST_P(RepairDesks, TheVisitTabShowsTheCurrentVisitsResults)
{
    const qint64 title = server->insert("insert into aa_visittitle (name) values ('服务态度')", {}, "visittitleid");
    const qint64 good = server->insert("insert into aa_visitcontent (name, visittitleid) values ('满意', ?)", {title},
                                       "visitcontentid");
    const qint64 poor = server->insert("insert into aa_visitcontent (name, visittitleid) values ('不满意', ?)", {title},
                                       "visitcontentid");
    const qint64 a = order("VA", 2, "visited = 1, billdate = '2026-12-10 09:00:00'");
    order("VB", 2, "billdate = '2026-12-11 09:00:00'");
    const auto visit = [&](const char *code, qint64 content) {
        const qint64 v = server->insert("insert into aa_visit (billcode, billtype, referbillid) values (?, 2, ?)",
                                        {QString::fromLatin1(code), a}, "visitid");
        server->exec("insert into aa_visitdetail (visitid, visitcontentid) values (?, ?)", {v, content});
    };
    visit("HF-1", good);
    visit("HF-2", poor);
    auto charge = desk("TForm_RP_Charge");
    ASSERT_TRUE(charge);
    auto *memo = charge->findChild<QPlainTextEdit *>(QStringLiteral("DBMemo1"));
    ASSERT_TRUE(memo);
    EXPECT_TRUE(memo->isReadOnly());
    ASSERT_TRUE(charge->rows().locate(u"repairid", a));
    RowSet &visits = *charge->tabRows(0);
    ASSERT_EQ(visits.rowCount(), 2);
    ASSERT_TRUE(visits.locate(u"billcode", "HF-1"));
    EXPECT_EQ(memo->toPlainText(), "服务态度：满意");
    ASSERT_TRUE(visits.locate(u"billcode", "HF-2"));
    EXPECT_EQ(memo->toPlainText(), "服务态度：不满意");
    ASSERT_TRUE(charge->rows().locate(u"billcode", "VB"));
    EXPECT_TRUE(visits.isEmpty());
    EXPECT_EQ(memo->toPlainText(), QString());
}

// A step sent from a desk whose answer never came may have been taken: told so, the desk
// reads its list again and shows what the server holds (the order gone from the step, the
// undone settlement's caption, the deleted visit), where it kept the row as it was and a
// second try was refused as the order's state had changed. One that never reached the
// server took nothing and the row stays.
TEST_P(RepairDesks, AStepWhoseAnswerNeverCameShowsWhatTheServerHolds)
{
    server->exec("insert into aa_cancel (name) values ('客户不修了')");
    const qint64 person = qcPerson();
    int n = 0;
    for (const auto &l : ScriptedCalls::kLosses) {
        SCOPED_TRACE(l.what);
        const bool written = l.loss == ScriptedCalls::Loss::AfterRun;
        const auto lostOr = [&l](const char *failed) {
            return QStringList{l.lost ? lostAnswerText() : QString::fromUtf8(failed)};
        };
        const QString tag = QString::number(++n);
        {
            SCOPED_TRACE("保外反结算");
            const qint64 id = order("WU" + tag, 2, "customerchargeflag = 1");
            auto d = desk("TForm_RP_Charge");
            ASSERT_TRUE(d);
            ASSERT_TRUE(d->rows().locate(u"repairid", id));
            ScriptedCalls calls(*session);
            calls.breakOn(ISRP_EditBill, 1, l.loss);
            h.clear();
            h.answers.push_back(QMessageBox::Yes);
            trigger(d.get(), "N11");
            EXPECT_EQ(h.texts().mid(1), lostOr("保外反结算失败！"));
            EXPECT_EQ(count("select customerchargeflag from rp_repair where repairid = ?", {id}), written ? 0 : 1);
            ASSERT_EQ(d->rows().fieldValue(u"repairid").toLongLong(), id);
            EXPECT_EQ(d->command("N11")->text(), written ? "保外结算" : "保外反结算");
            server->exec("update rp_repair set billstate = 4 where repairid = ?", {id});
        }
        {
            SCOPED_TRACE("返回调度");
            const qint64 id = order("WR" + tag, 2);
            auto d = desk("TForm_RP_Charge");
            ASSERT_TRUE(d);
            ScriptedCalls calls(*session);
            calls.breakOn(ISRP_EditBill, 1, l.loss);
            h.clear();
            h.answers.push_back(QMessageBox::Yes);
            trigger(d.get(), "N3");
            EXPECT_EQ(h.texts().mid(1), lostOr("返回调度失败！"));
            EXPECT_EQ(count("select billstate from rp_repair where repairid = ?", {id}), written ? 0 : 2);
            EXPECT_EQ(d->rows().rowCount(), written ? 0 : 1);
            server->exec("update rp_repair set billstate = 4 where repairid = ?", {id});
        }
        {
            SCOPED_TRACE("删除回访单");
            const qint64 id = order("WV" + tag, 2, "visited = 1");
            server->exec("insert into aa_visit (billcode, billtype, referbillid) values (?, 2, ?)", {"HF" + tag, id});
            auto d = desk("TForm_RP_Charge");
            ASSERT_TRUE(d);
            ASSERT_EQ(d->tabRows(0)->rowCount(), 1);
            ScriptedCalls calls(*session);
            calls.breakOn(ISRP_EditBill, 1, l.loss);
            h.clear();
            h.answers.push_back(QMessageBox::Yes);
            trigger(d.get(), "MenuItem2");
            EXPECT_EQ(h.texts().mid(1), lostOr("删除失败！"));
            EXPECT_EQ(d->tabRows(0)->rowCount(), written ? 0 : 1);
            EXPECT_EQ(d->rows().fieldValue(u"visited").toInt(), written ? 0 : 1);
            server->exec("update rp_repair set billstate = 4 where repairid = ?", {id});
        }
        {
            SCOPED_TRACE("取消维修");
            const qint64 id = order("WC" + tag, 0);
            auto d = desk("TForm_RP_Control");
            ASSERT_TRUE(d);
            ScriptedCalls calls(*session);
            calls.breakOn(ISRP_EditBill, 1, l.loss);
            h.clear();
            frametest::cancelWithReason(d.get(), h, "N12", "客户不修了", "不修");
            EXPECT_EQ(h.texts().mid(1), lostOr("取消维修失败！"));
            EXPECT_EQ(count("select billstate from rp_repair where repairid = ?", {id}), written ? 3 : 0);
            EXPECT_EQ(d->rows().rowCount(), written ? 0 : 1);
            server->exec("update rp_repair set billstate = 4 where repairid = ?", {id});
        }
        {
            SCOPED_TRACE("质检驳回");
            const qint64 id = order("WQ" + tag, 1);
            auto d = desk("TForm_RP_QC");
            ASSERT_TRUE(d);
            ScriptedCalls calls(*session);
            calls.breakOn(ISRP_EditBill, 1, l.loss);
            h.clear();
            h.drivers.push_back([&](QDialog *r) {
                r->findChild<PickerCombo *>("BoxSalesman")->setChosen(person, "质检甲");
                r->findChild<QPlainTextEdit *>("Memo1")->setPlainText("漏水");
                press(r, "BitBtn1");
                EXPECT_TRUE(r->isVisible()) << "open for another try or 取消";
                press(r, "BitBtn2");
                return int(QDialog::Rejected);
            });
            trigger(d.get(), "N3");
            EXPECT_EQ(h.texts(), lostOr("质检驳回失败！"));
            EXPECT_EQ(count("select billstate from rp_repair where repairid = ?", {id}), written ? 0 : 1);
            EXPECT_EQ(d->rows().rowCount(), written ? 0 : 1);
            server->exec("update rp_repair set billstate = 4 where repairid = ?", {id});
        }
    }
}

// 反确认完工 and 取消派工 whose answer never came: the work orders are read again and show
// what the server holds; one that never reached the server leaves the work order as it was.
TEST_P(RepairDesks, AWorkOrderStepWhoseAnswerNeverCameReadsTheWorkOrdersAgain)
{
    server->exec("insert into aa_cancel (name) values ('客户不修了')");
    const qint64 a = order("WA", 0);
    auto d = desk("TForm_RP_Control");
    ASSERT_TRUE(d);
    RowSet &works = *d->tabRows(0);
    int n = 0;
    for (const auto &l : ScriptedCalls::kLosses) {
        SCOPED_TRACE(l.what);
        const bool written = l.loss == ScriptedCalls::Loss::AfterRun;
        const QString tag = QString::number(++n);
        const qint64 done = work(a, "PD" + tag, 1), open = work(a, "PO" + tag, 0);
        d->refresh();
        {
            ASSERT_TRUE(works.locate(u"workdetailid", done));
            ScriptedCalls calls(*session);
            calls.breakOn(DP_EditBill1, 1, l.loss);
            h.clear();
            h.answers.push_back(QMessageBox::Yes);
            trigger(d.get(), "MenuItem10");
            EXPECT_EQ(h.texts().mid(1), QStringList{l.lost ? lostAnswerText() : QStringLiteral("反确认完工失败！")});
            EXPECT_EQ(count("select billstate from aa_workdetail where workdetailid = ?", {done}), written ? 0 : 1);
            ASSERT_EQ(works.fieldValue(u"workdetailid").toLongLong(), done);
            EXPECT_EQ(works.fieldValue(u"billstate").toInt(), written ? 0 : 1);
            EXPECT_EQ(d->command("MenuItem10")->text(), written ? "确认完工" : "反确认完工");
        }
        {
            ASSERT_TRUE(works.locate(u"workdetailid", open));
            ScriptedCalls calls(*session);
            calls.breakOn(DP_EditBill1, 1, l.loss);
            h.clear();
            frametest::cancelWithReason(d.get(), h, "MenuItem11", "客户不修了", "不修");
            EXPECT_EQ(h.texts().mid(1), QStringList{l.lost ? lostAnswerText() : QStringLiteral("取消派工失败！")});
            EXPECT_EQ(count("select billstate from aa_workdetail where workdetailid = ?", {open}), written ? 20 : 0);
            ASSERT_EQ(works.fieldValue(u"workdetailid").toLongLong(), open);
            EXPECT_EQ(works.fieldValue(u"billstate").toInt(), written ? 20 : 0);
            EXPECT_EQ(enabled(d.get(), "MenuItem11"), !written);
        }
    }
}

// 派工单 printed, its count's answer lost: the work orders are read again, so that the
// 打印 column shows the count the server holds.
TEST_P(RepairDesks, APrintCountWhoseAnswerNeverCameIsReadAgain)
{
    const qint64 a = order("WA", 0);
    auto d = desk("TForm_RP_Control");
    ASSERT_TRUE(d);
    RowSet &works = *d->tabRows(0);
    int n = 0;
    for (const auto &l : ScriptedCalls::kLosses) {
        SCOPED_TRACE(l.what);
        const qint64 w = work(a, "PP" + QString::number(++n), 0);
        d->refresh();
        ASSERT_TRUE(works.locate(u"workdetailid", w));
        steptest::PrintFolder printer(session.get(), 4, 502);
        ScriptedCalls calls(*session);
        calls.breakOn(AA_Update1, 1, l.loss);
        h.clear();
        trigger(d.get(), "N27");
        ASSERT_EQ(printer.requests().value(0), QStringLiteral("0:%1:").arg(w));
        const int counted = l.loss == ScriptedCalls::Loss::AfterRun ? 1 : 0;
        EXPECT_EQ(count("select printqty from aa_workdetail where workdetailid = ?", {w}), counted);
        ASSERT_EQ(works.fieldValue(u"workdetailid").toLongLong(), w);
        EXPECT_EQ(works.fieldValue(u"printqty").toInt(), counted);
        EXPECT_EQ(h.texts().size(), 1) << h.texts().join('|').toStdString();
    }
}

VENDREL_LIVE_BACKENDS(RepairDesks);
