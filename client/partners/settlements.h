// SPDX-License-Identifier: GPL-3.0-or-later
// 保内结算 (TForm_AA_ProviderCharge1) and 信息费结算 (TForm_AA_InfoamountCharge1): the
// in-warranty charge and the information fee of service orders, settled with the
// manufacturer or information provider chosen in the tree, one ISRP_EditBill mode 2
// per ticked order with the corrected amounts as its text. Members of the service
// batch dialog. The caller's fields: OrderKind, OrderId, CurrentProviderId or
// CurrentInfoProviderId, DeleteDS; the result Processed.
//
// Rules:
// - Opened without an order and without a node the list stays empty until a node is
//   chosen; opened on an order whose partner has no node, that order is dropped from
//   the dialog's list (it cannot be settled here).
// - 合计应收 = service + goods + other + mileage + travel - discount, shown only.
// - The server checks the amounts and adds the operator's scope; the information-fee
//   dialog sends no scope part of its own.
#pragma once

#include <QDate>
#include <QString>

namespace vendrel::client::partners {

struct ProviderAmounts {
    double service = 0, goods = 0, other = 0, mileage = 0, travel = 0, discount = 0;
};
double providerTotal(const ProviderAmounts &a);

// The settlement text of one order: other, mileage, travel, discount, the date, and
// for repair orders the forced-settlement mark.
QString providerChargeText(const ProviderAmounts &a, const QDate &date, bool repair, bool forced);
QString infoChargeText(double fee, const QDate &date);

// The order search after the base condition for the quoted text (empty: none):
// installation and repair orders (kind 0, 1) or engineering orders (2).
QString settlementSearch(int kind, const QString &quoted);

} // namespace vendrel::client::partners
