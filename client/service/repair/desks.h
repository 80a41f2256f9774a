// SPDX-License-Identifier: GPL-3.0-or-later
// The four repair desks (维修调度 TForm_RP_Control, 维修质检 TForm_RP_QC, 维修结算
// TForm_RP_Charge, 维修审核 TForm_RP_Finish) on the service desk helper
// (client/service/desks), and the decisions they take, here without widgets: the
// columns and search modes they share, the dispatch desk's row colours, the enabling
// and captions that follow the current order or work order, and the request texts of
// the quality check and the cancellations.
#pragma once

#include "client/frames/formdecl.h"

#include <QDate>
#include <QDateTime>
#include <QMap>
#include <optional>

namespace vendrel::client::repair {

// The desks' order columns: the 41 every desk shows; the settlement desk adds the
// quality-check and charge columns, the audit desk also the cancel remark.
enum class DeskColumns { Common, Settlement, Audit };
QVector<frames::Column> deskColumns(DeskColumns which);
// Columns of the repair order list by field, in that order, with the list's titles and
// widths unless `titles` names another title ("shopno" "厂商单号").
QVector<frames::Column> repairColumnsOf(const QStringList &fields, const QMap<QString, QString> &titles = {});
// The 27 search modes of the desks (the repair list's less 按单据来源查询), the last one
// 显示全部; the dispatch desk's fuzzy search also matches the progress, its remark and
// the order's remark.
QVector<frames::SearchMode> deskSearchModes(bool progressInFuzzy);

// The dispatch desk's row marks, the first that holds: no technician, an appointment,
// overdue, a repeat repair.
enum class DispatchMark { None, Waiting, Appointment, Overdue, Repeat };
// Overdue: a time limit above 0 and more whole days than it from the registration to
// the start of `today`.
bool overdue(const QDateTime &billDate, double timeLimit, const QDate &today);
DispatchMark dispatchMark(const RowSet &rows, int row, const QDate &today);
// The painter of the dispatch desk over a clock (today's date) and its legend Panel17.
frames::RowPainter dispatchPainter(std::function<QDate()> today);

// The work-order tab's tool bar and menu for the current work order.
struct WorkOrderActions {
    bool edit = false, complete = false, cancel = false, pause = false, draw = false, sms = false;
    QString completeCaption = QStringLiteral("确认完工"); // or 反确认完工
    QString pauseCaption = QStringLiteral("派工停滞");    // or 停滞启用
};
// billState 0 open, 1 completed, 20 cancelled; no work order: everything off.
WorkOrderActions workOrderActions(bool hasWorkOrder, int billState, bool paused);

// The settlement desk's six actions for its current order (none: the list is empty).
struct ChargeRow {
    bool needDelivery = false, delivered = false;
    bool customerCharged = false, providerCharged = false, infoCharged = false;
    bool visited = false;
};
struct ChargeActions {
    bool delivery = false, visit = false, customer = false, provider = false, info = false, audit = false,
         back = false;
    QString customerCaption = QStringLiteral("保外结算");
    QString providerCaption = QStringLiteral("保内结算");
    QString infoCaption = QStringLiteral("信息费结算");
};
ChargeActions chargeActions(const std::optional<ChargeRow> &row, bool visitBeforeProvider);
// The undo actions by the settled party: 17 / 18 by chargeobject1, 19 / 20 by chargeobject2.
int providerUndoAction(qint64 chargeObject1);
int infoUndoAction(qint64 chargeObject2);

// The audit desk: a cancelled order (cancelId > 0) can only be passed.
struct FinishActions {
    bool pass = false, back = false, commissions = false;
};
FinishActions finishActions(bool hasRow, qint64 cancelId);
// The audit desks (维修审核, 安装审核): N1 审核通过, N3 返回结算 and N7 修改提成奖惩 follow the
// current row; the kind's pass dialog (OrderKind), back step (its action) and commission
// editor (ReferBillType); cancelled orders written red, also when selected.
void updateAuditActions(frames::PagedList &desk);
void passOrders(frames::PagedList &desk, int orderKind);
void backToSettlement(frames::PagedList &desk, int action);
void editCommissions(frames::PagedList &desk, int referBillType);
frames::RowPainter auditPainter();

// The settlement desks (维修结算, 安装结算): the three settlements and their undo on one
// command each (the row's flag decides, the caption follows it), 回访客户 with the visit
// tab and 删除回访单, 转入审核, 返回调度, the order editor and the flag strip under the
// list. What the kinds differ in:
struct ChargeDeskKind {
    int orderKind = 1;                   // the settlement dialogs, 转入审核, 删除回访单: 1 repair, 0 installation
    const char *settleRights[3] = {};    // 保外 保内 信息费
    const char *undoRights[3] = {};
    int customerUndoAction = 16;         // of ISRP_EditBill; 保内 and 信息费 by the settled party:
    int (*providerUndoAction)(qint64 chargeObject1) = nullptr;
    int (*infoUndoAction)(qint64 chargeObject2) = nullptr;
    int visitBillType = 2;               // TForm_AA_Visit's billtype and the visit tab's
    int visitOrderKind = -1;             // TForm_AA_Visit's OrderKind; -1: none passed
    const char *visitRight = "";         // 回访客户 and 删除回访单
    int deleteVisitAction = 30;
    const char *visitLink = "repairid";  // the visit tab's link field
    const char *deleteVisitName = "";    // 删除回访单's object name
    const char *auditRight = "", *backRight = "";
    int backAction = 21;                 // 返回调度
    const char *editName = "";           // 修改单据's object name
    void (*edit)(frames::PagedList &desk) = nullptr;
    // 取机发货 (N16, after 修改单据) and its two flags (需取机, 已取机); none: no delivery.
    void (*delivery)(frames::PagedList &desk) = nullptr;
    const char *deliveryRight = "";
};
void updateChargeActions(frames::PagedList &desk, const ChargeDeskKind &kind);
QVector<frames::Command> chargeCommands(const ChargeDeskKind &kind);
frames::LowerTab chargeVisitTab(const ChargeDeskKind &kind);
QWidget *chargeFlagStrip(QWidget *parent, const ChargeDeskKind &kind);
// Visited orders in money green.
frames::RowPainter chargePainter();

// The quality check's texts: the header check ("请选择质检员！", "质检意见太长！", and for
// a rejection "质检意见不能为空！" first when empty) and the SET text of ISRP_EditBill
// (qcid, the bracketed opinion when there is one, qcdate), quotes doubled.
inline constexpr int kQcOpinionBytes = 500;
QString qcCheck(qint64 qcId, const QString &opinion, bool reject);
QString qcText(qint64 qcId, const QString &opinion, const QDate &date, bool reject);

// 修改单据 of the desks after dispatch (quality check, settlement, audit): refused to an
// operator under restriction 2701802; the order editor saves with action 200.
void editAfterDispatch(frames::PagedList &desk);
// A print of the current order by its print menu item (printChoice, query1.h): the
// refusal instead when there is one; nothing on an empty list.
enum class PrintItem;
void printOrder(frames::PagedList &desk, PrintItem item);

// "cancelid=3,uncomment='…'" with the remark's quotes doubled.
QString cancelText(qint64 reasonId, const QString &remark);
// The reason of a cancellation picked in TForm_AA_Cancel (pick mode, with the further
// arguments) as its SET text; none when the dialog was left without a reason.
std::optional<QString> pickCancelReason(frames::PagedList &desk, const QVariantMap &args = {});

// The work orders of a dispatch desk's first lower tab, for an order kind (0
// installation, 1 repair) with the rights of 确认完工, 反确认完工 and 取消派工 and the
// report of one work order (派工单).
struct WorkOrderKind {
    int orderKind = 1;
    const char *completeRight, *undoRight, *cancelRight;
    int oneReport;
};
RowSet &workOrders(frames::PagedList &desk);
qint64 currentWorkOrder(frames::PagedList &desk);
// Whether a dialog answered that it changed something (Processed, saved or Changed).
bool dialogAnswered(const std::unique_ptr<QWidget> &dialog);
// 修改派工单 of the current work order (its save button follows the work order's state).
void editWorkOrder(frames::PagedList &desk, int orderKind, int contractType);
// 确认完工 on an open work order (the dialog), else 反确认完工 (DP_EditBill1 action 4).
void completeOrUndoWorkOrder(frames::PagedList &desk, const WorkOrderKind &k);
// 取消派工 of a work order not cancelled yet: the question and a reason first.
void cancelWorkOrder(frames::PagedList &desk, const WorkOrderKind &k);
// 派工单: one work order printed, then its print count stored and shown at once.
void printWorkOrder(frames::PagedList &desk, const WorkOrderKind &k);
// 派工单(批量): the batch print dialog from the current work order.
void printWorkOrders(frames::PagedList &desk, const WorkOrderKind &k);

// The dispatch desks (维修调度, 安装调度): the contract type of their dialogs (the order's
// contract by its serial number when it was taken from a contract, else 5), and their
// work-order tab with 修改派工单, 确认完工, 取消派工, 派工停滞 (with pause), 领用开单 and
// 短信派工 following the current work order.
int dispatchContractType(frames::PagedList &desk, int orderKind);
struct DispatchWorkTab {
    const WorkOrderKind *kind = nullptr;
    int query = 0;
    const char *link = "";
    const char *editRight = "";
    bool pause = false; // 派工停滞 (N22)
    // A double click edits any work order after 修改派工单's right (the dialog then saves
    // nothing on one that is not open), else only when 修改派工单 is enabled.
    bool editAnyOnDoubleClick = false;
};
frames::LowerTab dispatchWorkTab(const DispatchWorkTab &t);

} // namespace vendrel::client::repair
