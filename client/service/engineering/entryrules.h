// SPDX-License-Identifier: GPL-3.0-or-later
// The decisions of the engineering order entry (工程开单) and its edit form, kept out of
// the widgets: the checks before a save, in the order the form makes them; the amounts
// of a goods row as the form shows them (the server computes its own on every save);
// goods picked into the rows, merged into the first row of the same goods; the length
// check and the AA_Insert1 request of a progress-log line.
#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <QVector>

#include <functional>

namespace vendrel::client {
class RowSet;
}

namespace vendrel::client::engineering {

// What the save checks read of the form.
struct EntryValues {
    qint64 customerId = 0;
    QString startDate, endDate; // "yyyy-MM-dd", empty when none
    QString invoiceNo;
    QString discount;        // the 优惠金额 box
    double rowDiscounts = 0; // the footer sum of the rows' discounts
    QString prepayment;      // the 预收款 box
    qint64 chargeTypeId = 0;
    QString chargeDate;
    QString linkman, phone, address, remark;
    int rows = 0;
    bool edit = false; // the edit form checks the invoice number right after the customer
};

struct EntryRefusal {
    QString message; // empty: the save may go
    QString field;   // the control that takes the focus
};

EntryRefusal checkEntry(const EntryValues &v);

// A box's number as the save sends it: a text that is no number of at least 0 is "0".
QString nonNegativeNumber(const QString &text);

// The amounts of one goods row.
struct RowAmounts {
    double amount = 0, tax = 0, goods = 0, subsidy = 0;
};
RowAmounts rowAmounts(double qty, double price, double taxRate, double subsidyCap);

// How picked or scanned goods enter the order's rows.
struct GoodsTerms {
    QString priceField; // the goods' column of the customer's price ("" none, "historyprice" his last price)
    double qty = 1;     // added to the first row of the same goods, or a new row's quantity
    double taxRate = 0; // a new row's tax rate (the account set's sale rate)
    QDateTime orderTime{}; // a new row's 预约日期: today for a pick, now for a scan (null: none)
    // The customer's last price of a goods, for "historyprice" (null: none).
    std::function<QVariant(qint64 goodsId)> historyPrice{};
};

// Appends the picked goods (rows of the goods picker or the barcode panel, lower-case
// column names) to the order's rows: a goods already in the rows adds terms.qty to the
// first row of it, a new goods gets a row of that quantity at the price in
// terms.priceField (the reference sale price when the goods has none there; 0 for no
// column; for "historyprice" terms.historyPrice's answer, 0 without one), the tax
// rate and 预约日期 of the terms and the goods' delivery, installation and gift marks.
// Answers how many rows were added.
int mergePickedGoods(RowSet &rows, const QVector<QVariantMap> &picked, const GoodsTerms &terms);

// A progress-log line: its refusal ("进度内容太长，请重新输入！" above 50 bytes), empty
// when it may go; the request of AA_Insert1 (operator, time and order code are the
// server's in the end).
QString checkProgressText(const QString &content);
QStringList progressInsertRequest(qint64 staffId, const QDateTime &now, qint64 orderId, const QString &billCode,
                                  const QString &content);

} // namespace vendrel::client::engineering
