// SPDX-License-Identifier: GPL-3.0-or-later
// The decisions of the order editors' save (TForm_RP_EditBill, TForm_IS_EditBill),
// without widgets: the checks in their order and the SET list of the changed columns
// (37 of a repair order, 33 of an installation order). Values are
// given by column: as loaded (the order's row of the repair order list) and as the
// form holds them now (ids as numbers, 0 for none; texts; numbers; flags as booleans;
// dates as "yyyy-MM-dd" or "yyyy-MM-dd hh:mm:ss" text, empty for none).
#pragma once

#include "client/service/repair/registration.h"

#include <QHash>
#include <QString>
#include <QVariant>
#include <QVector>
#include <optional>

namespace vendrel::client::repair {

enum class ValueForm { Id, Text, Number, Flag, DateTime, Date };

struct ChangeColumn {
    QString column;
    ValueForm form;
    QString control; // the editor's control of the column
};
// The kind's columns in the order of the SET list.
const QVector<ChangeColumn> &changeColumns(OrderKind kind = OrderKind::Repair);

using Values = QHash<QString, QVariant>;

// A loaded value in the form the editor compares and shows: dates as text in the
// column's format, numbers and ids as numbers.
QVariant loadedValue(const ChangeColumn &c, const QVariant &cell);

// "column=value" of every column whose value changed, joined by ","; empty when
// nothing changed. Ids and flags compare as numbers (none and an empty cell are 0),
// numbers by their value, texts and dates as texts.
QString changeList(const Values &loaded, const Values &now, OrderKind kind = OrderKind::Repair);

// The values as the server files them: a serial number that differs from the loaded one
// in one width (vendrel::keptSerial: Ａ００１ is A001), so that the editor checks, sends
// and shows what is stored; one typed as loaded stays as filed.
Values orderAsFiled(Values now, const Values &loaded);

// The first check the values fail: its message and the control to focus.
struct Refusal {
    QString message;
    QString control;
};
std::optional<Refusal> checkEditedOrder(const Values &now, OrderKind kind = OrderKind::Repair);

// A number box left: a text that is no number, or a negative number, becomes "0".
QString repairedNumber(const QString &text);

} // namespace vendrel::client::repair
