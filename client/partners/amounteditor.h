// SPDX-License-Identifier: GPL-3.0-or-later
// 上门里程、信息费、额外成本 (TForm_AA_ISRP_Edit1): one value of one service order, the
// caller's current row, changed through the order's step service. The caller sets
// OrderType (1 installation, 2 repair, 3 engineering; 0 delivery orders are the
// delivery area's), AmountKind (2 mileage, 3 information fee, 4 extra cost; also the
// action sent) and listRows, and ShownColumn when its rows hold the value under another
// column than the order's own (a work order's by_road), and reads Changed.
//
// Rules: a text that is no number and a negative number become "0" when the box is
// left and before a save; a value equal to the one shown at opening sends nothing; the
// caller's row takes the new value only after the server accepted it (an engineering
// row only its extra cost).
#pragma once

#include <QString>
#include <QVariantList>

namespace vendrel::client::partners {

struct AmountKind {
    QString caption; // "上门里程"
    QString label;   // "上门里程："
    QString column;  // "road"
};
// The kind's texts and column; kind 2 for any unknown value.
const AmountKind &amountKind(int kind);

// The box's text as a save takes it: "0" for no number or a negative one.
QString repairedAmount(const QString &typed);

// The column of the caller's row shown at opening ("by_road" for an engineering
// order's mileage); empty when the order type shows nothing.
QString shownColumn(int orderType, int kind);

// ISRP_EditBill mode 2 for order type 1 to 3: [type - 1, "2", id, column=value, staff,
// kind, ""].
QVariantList amountRequest(int orderType, int kind, qint64 orderId, const QString &value, qint64 staffId);

} // namespace vendrel::client::partners
