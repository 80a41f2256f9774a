// SPDX-License-Identifier: GPL-3.0-or-later
// What the engineering desks (工程确定, 工程施工, 工程审核) share on the service desk helper:
// their order kind's items, the advanced search over the engineering conditions with
// the desk's states kept, the reason of a cancellation and the work-order enabling.
#pragma once

#include "client/frames/formdecl.h"
#include "client/service/desks/servicedesk.h"

#include <QString>
#include <optional>

namespace vendrel::client::engineering {

// The engineering order kind of the desks' shared items (viewer 工程明细, progress,
// operation log 29, extra cost).
desks::DeskKind engineeringDeskKind();

// The 17 search modes of the construction and audit desks: maker, progress, code,
// customer, contact, telephone, address, the serials of the lines, department,
// salesman, cancel reason, remark, work-order code, technician, the fuzzy search and
// 显示全部.
QVector<frames::SearchMode> orderSearchModes();

// 高级查询 after the search button: TForm_EP_Engineering_GroupCondition with its DeskKind;
// a condition it answers is listed with the desk's state filter behind it (the query
// desk has none: the condition alone).
void addAdvancedSearch(frames::PagedListDecl &decl, int deskKind, const QString &stateFilter);

// The SET text of a cancellation, the remark quoted.
QString cancelText(qint64 reasonId, const QString &remark);
// The reason and remark asked by TForm_AA_Cancel; none when it was left without a reason.
std::optional<QString> cancelReason(frames::PagedList &desk);

// The work-order commands for the current work order: billState 0 open, 1 completed,
// 20 cancelled; no work order: all off.
struct WorkOrderActions {
    bool edit = false, complete = false, cancel = false, sms = false;
    QString completeCaption = QStringLiteral("确认完工"); // or 反确认完工
};
WorkOrderActions workOrderActions(bool hasWorkOrder, int billState);

} // namespace vendrel::client::engineering
