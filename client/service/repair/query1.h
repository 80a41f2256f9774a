// SPDX-License-Identifier: GPL-3.0-or-later
// 维修查询 (TForm_RP_Query1): every repair order page by page from the repair order list,
// narrowed by a period or state (the scope list), a typed text in one of the search
// modes or the advanced query; commands on the current order (un-audit, delete,
// cancel reason, viewer, pictures, log, SMS, help, export, print). The operator's data
// scope and the costs hidden from him are the server's. The decisions the window takes
// are here, without widgets.
#pragma once

#include "client/frames/formdecl.h"
#include "client/service/desks/servicedesk.h"

#include <QString>
#include <QStringList>
#include <QVariantList>

namespace vendrel::client::repair {

// The scope list's items and their conditions: alone (choosing the item) and appended
// to a search. Any other text counts as "全部业务".
QStringList scopeItems();
QString scopeCondition(const QString &item);
QString scopeSuffix(const QString &item);

// The 28 search modes, the last one "显示全部".
const QVector<frames::SearchMode> &repairSearchModes();

// Which order commands the current row allows (删除单据 in dispatch or cancelled,
// 反审核 ended (4), 编辑取消原因 cancelled).
using desks::OrderCommands;
OrderCommands orderCommands(bool hasRow, int billState);

// ISRP_EditBill's request of un-audit (27) and delete (28): no change text.
inline constexpr int kUnaudit = 27;
inline constexpr int kDelete = 28;
QVariantList orderStepRequest(qint64 repairId, qint64 operatorId, int action);

// What an item of the print menu prints for a row: the report, bill id and text, or
// the refusal shown instead (an order not yet settled has no customer statement).
enum class PrintItem { Voucher, BatchVoucher, CustomerStatement };
struct PrintChoice {
    int report = 0;
    int billId = 0;
    QString text;
    QString refusal;
};
PrintChoice printChoice(PrintItem item, const RowSet &rows, int row);

} // namespace vendrel::client::repair
