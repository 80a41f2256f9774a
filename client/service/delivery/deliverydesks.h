// SPDX-License-Identifier: GPL-3.0-or-later
// The three delivery desks (配送调度 TForm_EX_Control, 配送审核 TForm_EX_Finish, 配送查询
// TForm_EX_Query1) on the service desk helper (client/service/desks), and the decisions
// they take, here without widgets: the order kind of the shared items, the columns and
// search modes, the step request of bill family 4, the audit desk's enabling, and the
// print of an order with its reprint approval.
#pragma once

#include "client/frames/formdecl.h"
#include "client/service/desks/servicedesk.h"

#include <QVariantList>

namespace vendrel::client::frames {
class ServiceBatchDialog;
}

namespace vendrel::client::delivery {

// The delivery kind of the desks' shared items (配送明细, 服务进度, 操作日志 …).
desks::DeskKind deliveryKind();

// The desks' order columns: the dispatch desk's, the audit desk's with the settlement
// and sign-in columns, the query desk's with the state and print mark first.
enum class DeskColumns { Dispatch, Audit, Query };
QVector<frames::Column> deskColumns(DeskColumns which);
// The 24 search modes of every delivery desk; the last is 显示全部.
QVector<frames::SearchMode> searchModes();

// The goods tab (query 63 of the current order); the audit desk shows what moved.
QVector<frames::Column> goodsColumns(bool audit);
frames::LowerTab goodsTab(bool audit);
// The goods rows with what moved and, after 已入库数量, the returned quantity under its
// title; the quantities summed under a "合计" footer. Editable: the returned quantity
// and the remark (the sign-in).
QVector<frames::Column> returnedGoodsColumns(const char *returnedTitle, bool editable);

// AA_EditBill's header of a step of bill family 4: [4, kind, mode, id, key, "", SET
// text, 0, 0, 0, operator, 1] (array 0..12); mode 2 with a SET text, else 0.
QVariantList stepRequest(int kind, qint64 id, const QString &set, qint64 staffId,
                         const QString &key = QStringLiteral("expressid"));
// Sends a step with empty row lists; the shared request lists are cleared after it.
frames::WriteAnswer sendStep(int kind, qint64 id, const QString &set = {},
                             const QString &key = QStringLiteral("expressid"));
// The cancel's SET text: the reason and the remark that goes with it.
QString cancelSetText(qint64 reasonId, const QString &remark);

// The audit desk's actions for its current order.
struct AuditRow {
    bool hasRow = false;
    qint64 cancelId = 0;
    bool signedIn = false, shopSettled = false, deliverySettled = false;
};
struct AuditActions {
    bool visit = false, signIn = false, shop = false, delivery = false, pass = false, back = false;
    QString signInCaption, shopCaption, deliveryCaption;
};
AuditActions auditActions(const AuditRow &row);

// The delivery note of an order: 700 送货, 701 拉货.
int noteReport(int billType);
// 打印 of the current order under the desk's right: a reprint by an operator bound by
// 2702402 asks for an authorisation (授权打印) first; then the note is printed, the print
// count raised by the server, and the desk refreshed.
void printNote(frames::PagedList &desk, const QString &right);
// The settlement dialogs opened for an order (商场结算, 物流结算): when no node of the
// tree was chosen for it (the order has no shop or company waiting), its row leaves
// the list, since it cannot be settled.
void dropOrderWithoutNode(frames::ServiceBatchDialog &dialog);
// The settlement dialogs' check before a run: false, with "结算费用不能小于0！", when a
// ticked row's charge (`field`) is negative as the server stores it (to the cent, half
// up: -0.001 is stored as 0 and settles); nothing is then sent.
bool chargesNotNegative(frames::ServiceBatchDialog &dialog, const QString &field);
// A settlement's charge as its SET text carries it: the figure typed, in its shortest
// plain decimal text ("1.005", "12.5"; an empty charge 0), which the server rounds to
// the cent as it stores it.
QString chargeText(const QVariant &charge);

} // namespace vendrel::client::delivery
