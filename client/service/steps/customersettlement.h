// SPDX-License-Identifier: GPL-3.0-or-later
// What the customer settlement dialogs (TForm_AA_CustomerCharge1 保外结算 and
// TForm_AA_CustomerCharge2 工期结算, customersettlement.cpp) decide without their
// widgets: the header check, the amount rule of a row and the texts of ISRP_Charge.
#pragma once

#include <QDate>
#include <QString>

namespace vendrel::client::steps {

// The settlement values shared by every order of one settlement.
struct SettlementHeader {
    qint64 invoiceId = 0; // 0: no invoice kind
    QString invoiceNo;
    qint64 chargeTypeId = 0;
    QDate date;
};
// What one row settles now (and its total after the amount rule).
struct SettlementAmounts {
    double other = 0, paid = 0, discount = 0, total = 0;
};
// A row's amounts as the grid holds them (fact: the engineering order's contract sum).
struct SettlementRow {
    double fact = 0, service = 0, goods = 0, other = 0, paid = 0, discount = 0;
};

// "请选择结算方式！" without a method, "发票号码太长！" over 50 bytes; empty when fine.
QString checkSettlementHeader(qint64 chargeTypeId, const QString &invoiceNo);

// The amount rule: the total (out of warranty: service + goods + other − discount;
// engineering: contract + service + goods), the paid amount capped at the total and
// never below 0.
SettlementAmounts applyAmountRule(bool engineering, const SettlementRow &r);

// Out of warranty: the SET text of one order (" invoiceid=…, invoiceno='…', …").
QString customerSettlementText(const SettlementHeader &h, const SettlementAmounts &a);
// Engineering: the running totals of one order, and the value list of its record.
QString runningTotalsText(const SettlementAmounts &a);
QString settlementRecordValues(const SettlementHeader &h, const SettlementAmounts &a, qint64 engineeringId,
                               qint64 staffId);

} // namespace vendrel::client::steps
