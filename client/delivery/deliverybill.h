// SPDX-License-Identifier: GPL-3.0-or-later
// The delivery order as a bill form: the registration (TForm_EX_Reg 配送登记, an entry
// form that always makes a new order, saved or sent on to the audit desk) and the
// order editor (TForm_EX_BillEdit 修改单据, a modal edit form of an order in dispatch
// opened by the dispatch desk) share one header and one goods grid (deliverybill.cpp).
//
// Rules: a goods pick joins the first row of the same goods, whatever its store and
// whether it was quoted (a quoted row so raised past its source's open quantity is
// the server's to refuse at the save); a quoted
// source row is recognised by its kind and id together and taken once; the bill type
// names the sources it may quote (送货: sale-outs, purchase returns, engineering; 拉货:
// sale returns, purchase receipts) and a switch of it with rows asks first; 物流代收 is
// a number not below 0. The server checks every quote, quantity and text again.
//
// The decisions below take no widget, so they are tested without a form.
#pragma once

#include <QString>
#include <QStringList>
#include <QVector>

namespace vendrel::client::delivery {

// One quoting command of the 引用单据 menu: its picker and what it takes over.
struct QuoteSource {
    QString name;    // the command's object name ("MenuItem1")
    QString caption; // "引用销售出库单"
    int referBillType = 0;
    int billType = 0; // enabled for this bill type only (0 送货, 1 拉货)
    QString picker;   // the picker's form class
    QString rowKey;   // the source row's id column
    bool customerSet = false; // takes the customer (else only department, salesman, remark)
    bool shop = false;        // takes the shop too
};
// The five sources in menu order; the editor offers those of sale and purchase bills.
const QVector<QuoteSource> &quoteSources();
const QuoteSource *quoteSource(const QString &name);

// The times a save checks, as typed.
struct RegistrationTexts {
    QString billdate, deliverytime, ordertime, buydate;
};
// The first refusal of a save after the byte limits of the texts (the field to focus
// into *field, "detail" for the rows); empty when the bill may be sent. customerId 0
// with a row quoted from a sale-out or sale-return bill is refused.
QString saveRefusal(const RegistrationTexts &t, qint64 customerId, bool saleQuotedRow, int rows, QString *field);

// 物流代收 as it stays in the box: a number not below 0, else "0".
QString sanitisedReplaceAmount(const QString &typed);

// The condition of query 206 for a car number (quotes doubled).
QString vehicleCondition(const QString &carNo);

// The delivery note of a bill type: 700 送货, 701 拉货.
int deliveryNote(int billType);

inline const QString kSentToAudit = QStringLiteral("转入审核成功！");

} // namespace vendrel::client::delivery
