// SPDX-License-Identifier: GPL-3.0-or-later
// The decisions of the repair order editor's save (TForm_RP_EditBill), without widgets:
// the checks in their order and the SET list of the changed columns of 37. Values are
// given by column: as loaded (the order's row of the repair order list) and as the
// form holds them now (ids as numbers, 0 for none; texts; numbers; flags as booleans;
// dates as "yyyy-MM-dd" or "yyyy-MM-dd hh:mm:ss" text, empty for none).
#pragma once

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
// The 37 columns in the order of the SET list.
const QVector<ChangeColumn> &changeColumns();

using Values = QHash<QString, QVariant>;

// A loaded value in the form the editor compares and shows: dates as text in the
// column's format, numbers and ids as numbers.
QVariant loadedValue(const ChangeColumn &c, const QVariant &cell);

// "column=value" of every column whose value changed, joined by ","; empty when
// nothing changed. Ids and flags compare as numbers (none and an empty cell are 0),
// numbers by their value, texts and dates as texts.
QString changeList(const Values &loaded, const Values &now);

// The first check the values fail: its message and the control to focus.
struct Refusal {
    QString message;
    QString control;
};
std::optional<Refusal> checkEditedOrder(const Values &now);

// A number box left: a text that is no number, or a negative number, becomes "0".
QString repairedNumber(const QString &text);

} // namespace vendrel::client::repair
