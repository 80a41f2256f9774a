// SPDX-License-Identifier: GPL-3.0-or-later
// The goods record as the goods editor saves it, without widgets: its values by
// column, the checks of a save with their messages, and the column, value and SET
// lists of the one-call save.
//
// Rules:
// - A new record sends a text only when not empty, a fixed list only when its item has
//   a text (the empty "no mode" item never), a lookup id only when not 0, a number
//   only when its text is not exactly "0" ("0.00" is sent), a flag only when ticked
//   (as -1). With the code empty and "系统默认编号" ticked, "tablecode" closes the
//   column list without a value: the server draws the code and appends it.
// - A change sends only what differs from the snapshot taken at load: numbers compared
//   as numbers (10.00 is 10), the two whole numbers as integers, a lookup cleared to
//   NULL, the short name always with its name code. A fixed list with no item
//   selected counts as unchanged.
// - Every list ends with the update time and operator (the server stamps its own).
// - A number leaves as the text typed only when it reads as a number; any other text
//   is 0, so no typed text ever reaches the SQL unquoted.
#pragma once

#include "client/frames/recorddialog.h"

#include <QHash>
#include <QString>
#include <span>

namespace vendrel::client::goods {

// Values by column: texts as typed; fixed lists the item's value in decimal, "" when
// none is selected; lookup ids in decimal, "0" for none; numbers as typed; flags "1"
// or "0".
using GoodsRecord = QHash<QString, QString>;

enum class GoodsKind { Text, Code, FixedList, Lookup, Number, Whole, Flag };

struct GoodsColumn {
    const char *column;
    GoodsKind kind;
};
// The columns the editor writes, in the order of the lists.
std::span<const GoodsColumn> goodsColumns();
GoodsKind goodsKindOf(const QString &column);

// A new record's values: texts empty, numbers "0", goodsflag "0", the mode lists "0",
// lookups "0" but the class, flags "0".
GoodsRecord blankGoods(qint64 presetClass);

bool sameGoods(const GoodsRecord &a, const GoodsRecord &b);
// The record as the editor shows it once each mode list (commission, purchase rebate,
// wholesale rebate) has set its amount and rate: the value the mode closes reads "0",
// both with no mode; a mode of no item leaves both. A stored row may hold a value its
// mode closes (written by other means than the editor): the editor shows it as 0 and
// that is not a change of the user's.
GoodsRecord withModeValues(GoodsRecord r);

using GoodsCheck = frames::RecordCheck;
GoodsCheck checkGoods(const GoodsRecord &r, int mode, bool autoCode);

// What leaving a number box keeps: a text that is no number becomes "0"; whole numbers
// must be whole, the warranty days not negative either.
QString numberText(GoodsKind kind, const QString &column, const QString &typed);

using GoodsLists = frames::InsertLists;
// The column and value lists of a new record; stamp is the update time text
// ("yyyy-MM-dd hh:mm:ss") and op the operator.
GoodsLists goodsInsertLists(const GoodsRecord &r, bool autoCode, const QString &stamp, qint64 op);
// The SET list of a change; empty when no column changed.
QString goodsSetList(const GoodsRecord &now, const GoodsRecord &snapshot, const QString &stamp, qint64 op);
// The duplicate condition: the code as typed, or "goodsid<0" when a change keeps it.
QString goodsDuplicateCondition(const GoodsRecord &now, const GoodsRecord *snapshot);

} // namespace vendrel::client::goods
