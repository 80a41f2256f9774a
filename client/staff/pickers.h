// SPDX-License-Identifier: GPL-3.0-or-later
// The staff pickers (TForm_AA_Staff_Select1 salesmen, _Select2 technicians, _Select3
// staff) and the role, price-kind and store pickers (TForm_AA_Roletype_Select1,
// TForm_AA_Price_Select2, TForm_AA_Store_Select2), and how a caller reads what a
// picker of any area handed back.
//
// The caller protocol: open the picker by class through FormRegistry, run it, then
// read the picked flag (the dialog's "saved" property, also "picked") and the rows of
// its row set "ClientDataSet1": the ticked ones (selectflag true) or the current one.
// Picked is set by 确定 (or Enter in the rows) whenever the list is not empty, ticked
// rows or not.
#pragma once

#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <QVector>

class QWidget;

namespace vendrel::client::staff {

// What a picker handed back: nothing when it was not confirmed; else, with ticked,
// the ticked rows, otherwise its current row; each with the fields asked for.
QVector<QVariantMap> pickedRows(QWidget *picker, const QStringList &fields, bool ticked);

} // namespace vendrel::client::staff
