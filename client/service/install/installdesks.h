// SPDX-License-Identifier: GPL-3.0-or-later
// The four installation desks (安装调度 TForm_IS_Control, 安装结算 TForm_IS_Charge, 安装审核
// TForm_IS_Finish, 安装查询 TForm_IS_Query1) on the service desk helper
// (client/service/desks), and the decisions they take, here without widgets: what the
// desks say of their order kind, the columns and search modes, the dispatch desk's row
// colours, the settlement desk's enabling and undo actions, and the prints of a row.
#pragma once

#include "client/frames/formdecl.h"
#include "client/service/desks/servicedesk.h"
#include "client/service/repair/desks.h"

#include <QDate>
#include <optional>

namespace vendrel::client::install {

// The installation kind of the desks' shared items (安装明细, 服务进度, 图片管理, 操作日志 …).
desks::DeskKind installKind();

// The desks' order columns; the dispatch desk names the manufacturer after the
// technicians, the settlement, audit and query desks add the settlement columns, the
// query desk the state first and the uploaded-pictures mark after the progress remark.
enum class DeskColumns { Dispatch, Settlement, Query };
QVector<frames::Column> deskColumns(DeskColumns which);

// The search modes: the workflow desks' 27 (the dispatch desk's fuzzy search also
// matches the progress, its remark and the order's remark); the query desk's 29 add
// 按安装内容查询 and 按单据来源查询 before 模糊查询. The last one is 显示全部.
enum class SearchModes { Dispatch, Workflow, Query };
QVector<frames::SearchMode> searchModes(SearchModes which);

// The dispatch desk's painter over a clock (today's date): no technician, an
// appointment, overdue, the first that holds; and its legend.
frames::RowPainter dispatchPainter(std::function<QDate()> today);

// The settlement desk's actions for its current order follow the flags as the repair
// one's do (no delivery: needDelivery stays false).
using repair::ChargeActions;
using repair::ChargeRow;
using repair::chargeActions;
// The undo actions of ISRP_EditBill: 11 保外; 12 / 13 保内 and 14 / 15 信息费 by the
// settled party (chargeobject1 / chargeobject2 zero or not).
inline constexpr int kUndoCustomer = 11;
int providerUndoAction(qint64 chargeObject1);
int infoUndoAction(qint64 chargeObject2);

// The audit desk: a cancelled order (cancelId > 0) can only be passed, edited and printed.
using repair::FinishActions;
using repair::finishActions;

// 客户结算单 (602) of the current order: the batch it was settled in, or the refusal
// "此服务单还未结算，请先结算！" when it was not; nothing on an empty list.
void printSettlementSheet(frames::PagedList &desk);
// 修改单据 after dispatch (settlement and audit desks): refused under 2701702, else the
// order editor with EditAction 200.
void editAfterDispatch(frames::PagedList &desk);

} // namespace vendrel::client::install
