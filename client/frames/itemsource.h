// SPDX-License-Identifier: GPL-3.0-or-later
// The source of an open item: the one table that chooses, from the item's side and
// kind (ac_counteract.billtype and chargetype), the form that shows its source
// document (referbillid), for every list that drills into open items or into the
// cash-bill rows that settle them (the finance lists, the ageing and reconciliation
// reports). The form opens modally and read-only: a bill editor with billstate 1, an
// order viewer as it is; nothing is read back.
//
//   if (const SourceForm *f = sourceFormOf(Side::Payable, 28)) ...   // TForm_RP_Detail, "repairid"
//   openSource(this, Side::Receivable, rows.fieldValue(u"chargetype").toInt(), id);
//
// Kinds 8, 13, 30 and 37 (opening balances, engineering) and any kind the table does not
// list open nothing, silently. Kind 44 opens the delivery order on both sides.
#pragma once

#include <QString>
#include <QVariantMap>

class QWidget;

namespace vendrel::client::frames::items {

enum class Side { Receivable = 0, Payable = 1 };

struct SourceForm {
    const char *formClass;
    const char *member;     // the form's public field naming the source ("saleid")
    bool billState = false; // a bill editor: billstate 1 shows the bill read-only
};

// The form of a kind on a side; null when the kind opens nothing.
const SourceForm *sourceFormOf(Side side, int kind);
// The side of an item's billtype: 0 receivable, anything else payable.
Side sideOf(int billtype);
// The arguments the form is opened with: the bill's opening arguments (view only), its
// member set to the source id and, for a bill editor, billstate 1.
QVariantMap sourceArguments(const SourceForm &form, qint64 sourceId);
// Opens the source of the item modally; false when its kind opens nothing (silently),
// or when the row names no source (no item: "往来单据不存在！").
bool openSource(QWidget *parent, Side side, int kind, qint64 sourceId);

} // namespace vendrel::client::frames::items
