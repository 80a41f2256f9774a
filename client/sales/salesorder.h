// SPDX-License-Identifier: GPL-3.0-or-later
// The sales orders: the entry form TForm_SS_Order (销售订单, a child window that creates
// orders, audits them in the same call and prints them) and its editor
// TForm_SS_Order_Edit1 (modal, opened with billId/viewOnly by the order list and the
// stock views), both one bill form (billform.h); the order list TForm_SS_Order_Query1
// (销售订单查询) on the bill list frame; the open-order picker TForm_SS_Order_Select1
// (引用销售订单) on the quoting picker, whose 终止 closes the ticked rows for good.
//
// Rules: the rows' referqty, notqty and escqty are the server's, never sent; the
// operator's lowest discount (the smaller of lowdisc1 and lowdisc2) binds him under
// 2702202 unless 折扣授权 lent an authoriser's, who then travels as element 12 of the
// save.
//
// The decisions below take no widget, so they are tested without a form.
#pragma once

#include "common/decimal.h"

#include <QString>
#include <QVariantMap>

namespace vendrel::client::sales {

// One post of an order row: its prices when its edit began and now.
struct OrderRowPost {
    Decimal startOld, startDisc, startNew;
    Decimal oldPrice, disc, newPrice;
    Decimal qty, taxRate;
};
struct OrderRowValues {
    Decimal oldPrice, disc, newPrice, amount, tax, total;
};
// With one of the three prices unchanged: a changed list price or discount gives the
// business price, else a changed business price gives the discount (four places, 0 on
// a list price of 0); then the amounts.
OrderRowValues orderRowRules(const OrderRowPost &p);

// The list price and discount of a new row by the customer's price column: the
// customer's last order price ("historyprice", the history row when there is one,
// else the goods' sprice and the customer's discount), 0 for no column, else the
// goods' column with the customer's discount.
struct NewRowPrice {
    double oldPrice = 0, disc = 0;
};
NewRowPrice orderRowPrice(const QString &column, const QVariantMap &goods, double customerDisc,
                          const QVariantMap *history);

inline const QString kOrderNoCustomerYet = QStringLiteral("请先选择客户名称！");
inline const QString kOrderDiscTooLow = QStringLiteral("客户折扣低于最低折扣，请重新输入！");

} // namespace vendrel::client::sales
