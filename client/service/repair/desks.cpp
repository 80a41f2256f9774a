// SPDX-License-Identifier: GPL-3.0-or-later
#include "client/service/repair/desks.h"

#include "client/common/messages.h"
#include "client/common/queryhelpers.h"
#include "client/common/rowset.h"
#include "client/common/textutil.h"
#include "client/frames/framecore.h"
#include "client/frames/pagedlist.h"
#include "client/print/printreport.h"
#include "client/service/desks/servicedesk.h"
#include "client/service/repair/query1.h"
#include "client/service/repair/repairlist.h"
#include "client/service/steps/dispatchcalls.h"
#include "client/session/appsrvdisp.h"

namespace vendrel::client::repair {

using frames::Column;
using frames::SearchMode;

namespace {

// Holds what the repair desks share: column sets, search modes, row colours, the rules for
// enabling actions, the SQL texts of steps, and the commands themselves. The rules and texts are
// plain functions of their arguments, while the commands take a desk and read its current row. A
// typical command checks the right, asks the user, sends one write and reloads the lower tab if
// the write succeeded or its answer never came. Commands on work orders rely on the work orders
// being the desk's first lower tab.
const char *const kCommonFields[] = {
    "by_source",     "by_priority", "by_repairmode", "by_workhours", "by_backstate", "by_serviceplan",
    "serviceplanremark", "by_billtype", "billcode",   "by_customer",  "linkman",      "phone",
    "adr",           "by_brand",    "by_repairtype", "by_repairmodal", "sn1",        "sn2",
    "face",          "affix",       "trouble",       "by_shop",      "shopno",       "buydate",
    "buyinvoiceno",  "producedate", "installdate",   "by_op",        "billdate",     "ordertime",
    "myno",          "by_department", "by_salesman", "timelimit",    "performancepoint", "by_technician",
    "by_endemp",     "enddate",     "by_provider",   "repeatrepair", "remark"};
// Inserted after 完工时间 and after 厂商名称 on the settlement and audit desks.
const char *const kAfterEnd[] = {"by_qc",        "qcdate",        "qcadvice",      "customertotalamount",
                                 "customerserviceamount", "customergoodsamount", "customerotheramount",
                                 "customerpayamount", "customerdiscamount", "by_invoice", "invoiceno",
                                 "by_chargetype", "chargedate"};
// These names are matched against repairColumns by columnOf, so a misspelt one raises no error and
// merely yields a bare column.
const char *const kAfterProvider[] = {"providertotalamount", "providerserviceamount", "providergoodsamount",
                                      "providerotheramount", "providerroadsubsidyamount", "providercarfareamount",
                                      "providerinfoamount", "backamount", "by_cancel"};

Column columnOf(const char *field)
{
    // A field that repairColumns does not list still gets a column, with just the field name set
    // and no title from here.
    for (const Column &c : repairColumns())
        if (c.field == QLatin1String(field))
            return c;
    return {.field = QString::fromLatin1(field)};
}

} // namespace

QVector<Column> deskColumns(DeskColumns which)
{
    // The shared order is walked once and the extra groups are slipped in behind their anchor
    // fields. On the audit desk this gives enddate, by_qc to chargedate, by_provider,
    // providertotalamount to by_cancel, repeatrepair, uncomment, remark. Renaming enddate,
    // by_provider or remark in kCommonFields without changing the tests here would silently drop
    // the columns tied to it.
    QVector<Column> out;
    for (const char *f : kCommonFields) {
        if (which == DeskColumns::Audit && QLatin1String(f) == QLatin1String("remark"))
            out << Column{.field = "uncomment", .title = "取消备注", .width = 120};
        out << columnOf(f);
        if (which == DeskColumns::Common)
            continue;
        if (QLatin1String(f) == QLatin1String("enddate"))
            for (const char *g : kAfterEnd)
                out << columnOf(g);
        if (QLatin1String(f) == QLatin1String("by_provider"))
            for (const char *g : kAfterProvider)
                out << columnOf(g);
    }
    return out;
}

QVector<Column> repairColumnsOf(const QStringList &fields, const QMap<QString, QString> &titles)
{
    QVector<Column> out;
    for (const QString &f : fields) {
        Column c = columnOf(f.toLatin1().constData());
        // A title in the map replaces the usual one; fields missing from the map keep theirs.
        c.title = titles.value(f, c.title);
        out << c;
    }
    return out;
}

QVector<SearchMode> deskSearchModes(bool progressInFuzzy)
{
    QVector<SearchMode> out;
    // The loop variable is a copy on purpose: the condition is edited below, and the list from
    // repairSearchModes must stay as it is for its other users.
    for (SearchMode m : repairSearchModes()) {
        if (m.caption == QStringLiteral("按单据来源查询"))
            continue;
        // The replacement looks for the exact end of the fuzzy condition, closing bracket
        // included. If that text changes in repairSearchModes, nothing is replaced and the extra
        // fields are not searched. The new part uses the alias p, so ask for it only on desks
        // whose query defines that alias.
        if (m.caption == QStringLiteral("模糊查询") && progressInFuzzy)
            m.condition.replace(QStringLiteral(" or a.myno like '%%1%')"),
                                QStringLiteral(" or (p.name like '%%1%' or p.namecode like '%%1%') or "
                                               "a.serviceplanremark like '%%1%' or a.myno like '%%1%' or "
                                               "a.remark like '%%1%')"));
        out << m;
    }
    return out;
}

// ---------------------------------------------------------------- dispatch colours

bool overdue(const QDateTime &billDate, double timeLimit, const QDate &today)
{
    // A limit of 0 or less means the order has none and is never overdue, and neither is one
    // without a valid registration date.
    if (timeLimit <= 0 || !billDate.isValid())
        return false;
    // Whole days from the registration to today's midnight, cut toward zero.
    const qint64 seconds = billDate.secsTo(QDateTime(today, QTime(0, 0)));
    // Registered on 1 March at 15:00 with a limit of 2: on 4 March 205200 seconds have passed,
    // which is 2 whole days and not yet overdue; on 5 March it is 3 days, and 3 > 2 marks it. An
    // order registered later today gives a negative number that is cut to 0.
    const qint64 days = seconds / 86400;
    return double(days) > timeLimit;
}

DispatchMark dispatchMark(const RowSet &rows, int row, const QDate &today)
{
    // The first test that fits decides, so the order of the tests is the priority. An order
    // without a technician is Waiting even if it has an appointment, and an appointment hides that
    // the order is overdue or a repeat repair.
    if (rows.value(row, u"by_technician").toString().isEmpty())
        return DispatchMark::Waiting;
    if (!rows.value(row, u"ordertime").toString().isEmpty())
        return DispatchMark::Appointment;
    if (overdue(rows.value(row, u"billdate").toDateTime(), rows.value(row, u"timelimit").toDouble(), today))
        return DispatchMark::Overdue;
    if (rows.value(row, u"repeatrepair").toInt() != 0)
        return DispatchMark::Repeat;
    return DispatchMark::None;
}

frames::RowPainter dispatchPainter(std::function<QDate()> today)
{
    // Each rule works out the row's single mark and compares it with its own, so at most one of
    // the four colours fits a row. today is called for every test instead of once when the painter
    // is built.
    auto is = [today](DispatchMark mark) {
        return [today, mark](const RowSet &rows, int row) { return dispatchMark(rows, row, today()) == mark; };
    };
    const QColor waiting(255, 207, 181), overdueColour(208, 208, 255), repeat(219, 219, 183);
    return {
        .stripe = QColor(231, 242, 245),
        .colours = {{is(DispatchMark::Waiting), waiting},
                    {is(DispatchMark::Appointment), QColor(Qt::yellow)},
                    {is(DispatchMark::Overdue), overdueColour},
                    {is(DispatchMark::Repeat), repeat}},
        .legend = {{waiting, QStringLiteral("待派工标志")},
                   {overdueColour, QStringLiteral("超期标志")},
                   {QColor(255, 255, 196), QStringLiteral("预约标志")},
                   {repeat, QStringLiteral("返修标志")}},
        .legendName = QStringLiteral("Panel17"),
    };
}

// ---------------------------------------------------------------- enabling

WorkOrderActions workOrderActions(bool hasWorkOrder, int billState, bool paused)
{
    WorkOrderActions a;
    if (!hasWorkOrder)
        return a;
    // Texting needs only a work order, whatever its state. The remaining actions depend on the
    // state, and a state other than 0 or 1, such as the cancelled 20, leaves them as they were
    // constructed.
    a.sms = true;
    a.pauseCaption = paused ? QStringLiteral("停滞启用") : QStringLiteral("派工停滞");
    if (billState == 0) {
        a.edit = a.cancel = a.pause = a.draw = true;
        // A paused work order must be restarted before it can be completed. With state 0 and
        // paused, edit, cancel, pause and draw are on, complete is off and the pause item reads
        // 停滞启用.
        a.complete = !paused;
    } else if (billState == 1) {
        // The parts a requisition of the order quotes are the lines of its completed
        // work orders: the requisition is made for them.
        a.complete = a.draw = true;
        a.completeCaption = QStringLiteral("反确认完工");
    }
    return a;
}

ChargeActions chargeActions(const std::optional<ChargeRow> &row, bool visitBeforeProvider)
{
    ChargeActions a;
    if (!row)
        return a;
    // Delivery is offered only while it is needed and still outstanding.
    a.delivery = row->needDelivery && !row->delivered;
    a.visit = a.customer = a.info = a.audit = true;
    a.customerCaption = row->customerCharged ? QStringLiteral("保外反结算") : QStringLiteral("保外结算");
    a.providerCaption = row->providerCharged ? QStringLiteral("保内反结算") : QStringLiteral("保内结算");
    a.infoCaption = row->infoCharged ? QStringLiteral("信息费反结算") : QStringLiteral("信息费结算");
    // Going back requires that none of the three charges is settled: one settled information fee
    // is enough to block it until that settlement is undone.
    a.back = !row->customerCharged && !row->providerCharged && !row->infoCharged;
    // Only desks that pass visitBeforeProvider make the provider settlement wait for the visit;
    // elsewhere it is open for any row.
    a.provider = !(visitBeforeProvider && !row->visited);
    return a;
}

// The action depends on whether a charge object is stored: id 0 gives 17 and any other id gives
// 18. infoUndoAction follows the same pattern with 19 and 20.
int providerUndoAction(qint64 chargeObject1) { return chargeObject1 == 0 ? 17 : 18; }
int infoUndoAction(qint64 chargeObject2) { return chargeObject2 == 0 ? 19 : 20; }

FinishActions finishActions(bool hasRow, qint64 cancelId)
{
    FinishActions a;
    if (!hasRow)
        return a;
    // A cancelled order, one with a cancelid above 0, can only be passed. Returning it to
    // settlement and editing its commissions are kept for orders that were carried out.
    a.pass = true;
    a.back = a.commissions = cancelId <= 0;
    return a;
}

void updateAuditActions(frames::PagedList &desk)
{
    RowSet &rows = desk.rows();
    // The empty list is tested before the field is read, and then all three commands are switched
    // off or on by finishActions alone.
    const FinishActions a = finishActions(!rows.isEmpty(), rows.isEmpty() ? 0 : rows.fieldValue(u"cancelid").toLongLong());
    desk.setCommandEnabled(QStringLiteral("N1"), a.pass);
    desk.setCommandEnabled(QStringLiteral("N3"), a.back);
    desk.setCommandEnabled(QStringLiteral("N7"), a.commissions);
}

void passOrders(frames::PagedList &desk, int orderKind)
{
    desks::runStepDialog(desk, QStringLiteral("TForm_AA_Finish_Finish1"), {{QStringLiteral("OrderKind"), orderKind}},
                         QStringLiteral("审核通过"));
}

void backToSettlement(frames::PagedList &desk, int action)
{
    // When the step succeeds, another row or none may be current, so the commands are set again
    // for it. A refused or declined step changes nothing here.
    if (desks::stepOff(desk, QStringLiteral("是否确定该服务单【返回结算】？"), action, QStringLiteral("返回结算失败！")))
        updateAuditActions(desk);
}

void editCommissions(frames::PagedList &desk, int referBillType)
{
    const std::unique_ptr<QWidget> d =
        desks::openForm(desk, QStringLiteral("TForm_AA_Dispatchdetail_Edit1"),
                        {{QStringLiteral("ReferBillType"), referBillType},
                         {QStringLiteral("DataSource1"), QVariant::fromValue<QObject *>(&desk.rows())}},
                        QStringLiteral("修改提成奖惩"));
    // The dialog is still owned here after it closes, which is what makes its saved property
    // readable. openForm may also return null, hence the first test.
    if (d && d->property("saved").toBool())
        desk.loadLowerTab();
}

frames::RowPainter auditPainter()
{
    // Builds a colour function that answers red for cancelled orders and the given colour for the
    // others. Selected rows need their own with white as the fallback; the invalid QColor() for
    // plain text sets no particular colour.
    auto red = [](QColor otherwise) {
        return [otherwise](const RowSet &rows, int row) {
            return rows.value(row, u"cancelid").toLongLong() > 0 ? QColor(Qt::red) : otherwise;
        };
    };
    return {.text = red(QColor()), .selectionText = red(QColor(Qt::white))};
}

// ---------------------------------------------------------------- texts

QString qcCheck(qint64 qcId, const QString &opinion, bool reject)
{
    // An empty result means the input is accepted, so callers show any other text and stop. The
    // opinion is required only for a rejection.
    if (qcId <= 0)
        return QStringLiteral("请选择质检员！");
    if (reject && opinion.isEmpty())
        return QStringLiteral("质检意见不能为空！");
    // The limit is in bytes of the code page, not characters, because a Chinese character takes
    // more than one byte there.
    if (frames::codePageBytes(opinion) > kQcOpinionBytes)
        return QStringLiteral("质检意见太长！");
    return QString();
}

QString qcText(qint64 qcId, const QString &opinion, const QDate &date, bool reject)
{
    // Builds the assignments of an update. For checker 7, opinion "ok" and 6 May 2024 a pass gives
    // " qcid=7, qcadvice='(ok)', qcdate='2024-05-06'"; a rejection would write ((质检驳回)ok) as the
    // advice. A pass without an opinion leaves qcadvice out, so that update does not touch the
    // column.
    QString out = QStringLiteral(" qcid=") + QString::number(qcId) + QLatin1Char(',');
    if (reject || !opinion.isEmpty()) {
        const QString entry = reject ? QStringLiteral("((质检驳回)") + opinion + QLatin1Char(')')
                                     : QLatin1Char('(') + opinion + QLatin1Char(')');
        out += QStringLiteral(" qcadvice='") + QuoteSql(entry) + QStringLiteral("',");
    }
    return out + QStringLiteral(" qcdate='") + date.toString(QStringLiteral("yyyy-MM-dd")) + QLatin1Char('\'');
}

QString cancelText(qint64 reasonId, const QString &remark)
{
    // Reason 3 with the remark "late" gives cancelid=3,uncomment='late'. The remark is free text
    // from the user and must go through QuoteSql, or a quote in it would end the literal early.
    return QStringLiteral("cancelid=") + QString::number(reasonId) + QStringLiteral(",uncomment='") +
           QuoteSql(remark) + QLatin1Char('\'');
}

// ---------------------------------------------------------------- shared commands

void editAfterDispatch(frames::PagedList &desk)
{
    // This is a restriction, not a right: when it applies the user is refused, the reverse of
    // CheckRight. EditAction 200 tells the editor that it was opened from here, where the dispatch
    // desk passes 0.
    if (RestrictionApplies(QStringLiteral("2701802"))) {
        ShowMessage(&desk, QStringLiteral("您没有此项权限，请联系管理员！"));
        return;
    }
    QVariantMap args = frames::billArguments({.id = desks::currentOrder(desk)});
    args.insert(QStringLiteral("EditAction"), 200);
    args.insert(QStringLiteral("listRows"), QVariant::fromValue<QObject *>(&desk.rows()));
    desks::openForm(desk, QStringLiteral("TForm_RP_EditBill"), args, QStringLiteral("修改单据"));
}

void printOrder(frames::PagedList &desk, PrintItem item)
{
    RowSet &rows = desk.rows();
    if (rows.isEmpty())
        return;
    // printChoice decides the report, bill id and text from the row, or gives a refusal, which is
    // shown in place of printing.
    const PrintChoice c = printChoice(item, rows, rows.currentRow());
    if (!c.refusal.isEmpty()) {
        ShowMessage(&desk, c.refusal);
        return;
    }
    PrintReport(0, c.billId, c.text, c.report, &desk);
}

// ---------------------------------------------------------------- work orders

std::optional<QString> pickCancelReason(frames::PagedList &desk, const QVariantMap &args)
{
    QVariantMap all = args;
    // Inserted after the caller's arguments are copied, so EditMode is 0 even if the caller passed
    // another value.
    all.insert(QStringLiteral("EditMode"), 0);
    const std::unique_ptr<QWidget> d = desks::openForm(desk, QStringLiteral("TForm_AA_Cancel"), all, QStringLiteral("取消原因"));
    const qint64 reason = d ? d->property("CancelId").toLongLong() : 0;
    // No dialog, a closed dialog and a dialog without a reason all end as nullopt, so callers need
    // a single test before they send anything. The result is ready to be sent as assignments.
    if (reason <= 0)
        return std::nullopt;
    return cancelText(reason, d->property("CancelRemark").toString());
}

// The pointer is dereferenced unchecked: call this only on a desk whose first lower tab is the
// work-order tab.
RowSet &workOrders(frames::PagedList &desk) { return *desk.tabRows(0); }

qint64 currentWorkOrder(frames::PagedList &desk)
{
    return workOrders(desk).isEmpty() ? 0 : workOrders(desk).fieldValue(u"workdetailid").toLongLong();
}

bool dialogAnswered(const std::unique_ptr<QWidget> &dialog)
{
    // The dialogs report a change under different property names, and any one of the three counts.
    // A property that a dialog never set reads as false.
    return dialog && (dialog->property("Processed").toBool() || dialog->property("saved").toBool() ||
                      dialog->property("Changed").toBool());
}

void editWorkOrder(frames::PagedList &desk, int orderKind, int contractType)
{
    const std::unique_ptr<QWidget> d =
        desks::openForm(desk, QStringLiteral("TForm_AA_Dispatch_Edit1"),
                        {{QStringLiteral("OrderKind"), orderKind},
                         {QStringLiteral("ContractServiceType"), contractType},
                         {QStringLiteral("BrandId"), workOrders(desk).fieldValue(u"by_brandid").toInt()},
                         {QStringLiteral("WorkDetailId"), currentWorkOrder(desk)}},
                        QStringLiteral("修改派工单"));
    if (dialogAnswered(d))
        desk.loadLowerTab();
}

void completeOrUndoWorkOrder(frames::PagedList &desk, const WorkOrderKind &k)
{
    // State 0 is completed through a dialog; every other state goes down the undo path. Each path
    // tests its own right before it asks anything, which is why the menu command carries none.
    if (workOrders(desk).fieldValue(u"billstate").toInt() == 0) {
        if (!CheckRight(QString::fromLatin1(k.completeRight), &desk))
            return;
        const std::unique_ptr<QWidget> d =
            desks::openForm(desk, QStringLiteral("TForm_AA_Dispatch_Edit2"),
                            {{QStringLiteral("OrderKind"), k.orderKind}, {QStringLiteral("WorkDetailId"), currentWorkOrder(desk)}},
                            QStringLiteral("确认完工"));
        if (dialogAnswered(d))
            desk.loadLowerTab();
        return;
    }
    if (!CheckRight(QString::fromLatin1(k.undoRight), &desk) ||
        !AskYesNo(&desk, QStringLiteral("是否确定该派工单【反确认完工】？")))
        return;
    const frames::WriteAnswer a = steps::sendDispatch(
        {.orderKind = k.orderKind, .workDetailId = currentWorkOrder(desk), .action = steps::DispatchAction::UndoComplete});
    // One whose answer never came may have been taken: the work orders show what the
    // server holds.
    if (frames::reportWrite(&desk, a, QStringLiteral("反确认完工失败！")) || a.unanswered)
        desk.loadLowerTab();
}

void cancelWorkOrder(frames::PagedList &desk, const WorkOrderKind &k)
{
    // State 20 is a work order already cancelled, so there is nothing to do and no question is
    // asked.
    if (workOrders(desk).fieldValue(u"billstate").toInt() == 20)
        return;
    if (!CheckRight(QString::fromLatin1(k.cancelRight), &desk) ||
        !AskYesNo(&desk, QStringLiteral("是否确定该派工单【取消派工】？取消后将不能恢复！")))
        return;
    const std::optional<QString> text = pickCancelReason(desk);
    if (!text)
        return;
    // The reason travels in values together with the Cancel action, so both reach the server in
    // one call and no cancelled work order is left without its reason by a second call failing.
    const frames::WriteAnswer a = steps::sendDispatch({.orderKind = k.orderKind,
                                                       .mode = steps::HeaderMode::Change,
                                                       .workDetailId = currentWorkOrder(desk),
                                                       .values = *text,
                                                       .action = steps::DispatchAction::Cancel});
    if (frames::reportWrite(&desk, a, QStringLiteral("取消派工失败！")) || a.unanswered)
        desk.loadLowerTab();
}

void printWorkOrder(frames::PagedList &desk, const WorkOrderKind &k)
{
    RowSet &w = workOrders(desk);
    if (!w.isActive() || w.isEmpty())
        return;
    const qint64 id = currentWorkOrder(desk);
    // Counting comes after printing and only if the report was done, so a print that was called
    // off does not raise printqty.
    if (!PrintReport(0, int(id), QString(), k.oneReport, &desk).done())
        return;
    const QString own = QStringLiteral("workdetailid=") + QString::number(id);
    const frames::WriteAnswer a = frames::callServer([&](AppSrvDisp &disp, QVariant &result) {
        // The server adds to its own value with printqty=printqty+1 instead of receiving a number
        // from here, so prints from two workstations are both counted.
        QVariant in = requestOf({QStringLiteral("aa_workdetail"), QStringLiteral("printqty=printqty+1"),
                                 QStringLiteral("workdetailid<0"), QStringLiteral("workdetailid<0"), own,
                                 QStringLiteral("0")});
        return disp.AA_Update1(in, result);
    });
    if (!frames::reportWrite(&desk, a, frames::kSaveFailed)) {
        // Counted or not, the work orders show what the server holds.
        if (a.unanswered)
            desk.loadLowerTab();
        return;
    }
    // The shown count is raised in place, which spares a reload and keeps the current row. It runs
    // only once the server has confirmed the write.
    w.setValue(w.currentRow(), u"printqty", w.fieldValue(u"printqty").toInt() + 1);
    w.acceptChanges();
}

void printWorkOrders(frames::PagedList &desk, const WorkOrderKind &k)
{
    const std::unique_ptr<QWidget> d = desks::openForm(
        desk, QStringLiteral("TForm_AA_Dispatch_Print1"),
        {{QStringLiteral("OrderKind"), k.orderKind}, {QStringLiteral("WorkDetailId"), currentWorkOrder(desk)}},
        QStringLiteral("派工单(批量)"));
    // The dialog handles the batch itself; the reload afterwards brings in whatever it changed on
    // the work orders.
    if (dialogAnswered(d))
        desk.loadLowerTab();
}

} // namespace vendrel::client::repair
