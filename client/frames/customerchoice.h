// SPDX-License-Identifier: GPL-3.0-or-later
// The ways an entry form takes a customer, shared by the repair, sale and delivery
// forms: the telephone text of a customer row, the customer chooser
// (TForm_AA_CustomerItem_Select1) and the quick add of a customer (or, for the purchase
// forms, a provider) whose typed name is not on file (TForm_AA_CustomerItem_Edit2). Both dialogs belong to the customers area
// and are opened by class (runRegisteredForm).
#pragma once

#include <QString>
#include <QVariantMap>
#include <optional>

class QWidget;

namespace vendrel::client::frames {

class BillForm;
class PickerCombo;

// The telephone, then the mobile after "," when it differs; either alone.
QString customerPhoneText(const QString &phone, const QString &mobile);

// The chooser's confirmed row (every column of its current row); none when cancelled.
std::optional<QVariantMap> chooseCustomer(QWidget *host);

// The temporary customer a bill takes when the clerk ticks 临时客户: company 1 as the
// companies list (query 44) reads him, every column by its name in lower case; none
// after "临时客户资料读取失败！" was shown over host.
inline const QString kTemporaryUnreadable = QStringLiteral("临时客户资料读取失败！");
std::optional<QVariantMap> temporaryCustomer(QWidget *host);

// A customer saved by the quick add: its id and the dialog's name, contact, telephone
// and address.
struct QuickAddedCustomer {
    qint64 id = 0;
    QString name, linkman, phone, adr;
};
// Opens the quick add with the typed text (the dialog splits name and telephone), the
// form's address, the customer role ticked and locked, and the member role ticked when
// asked; none when nothing was saved.
std::optional<QuickAddedCustomer> quickAddCustomer(QWidget *host, const QString &typed, const QString &address,
                                                   bool member);
// The same dialog for a provider: the typed text, the provider role ticked and locked.
std::optional<QuickAddedCustomer> quickAddProvider(QWidget *host, const QString &typed);

// A bill form's customer box left with a typed name not on file: asks
// "该客户资料不存在，是否新增？" and, on yes, runs the quick add with the form's address
// (adr). A saved customer fills the box `customerField` and the form's linkman, phone
// and adr; else the box is emptied. Answers the saved customer, none otherwise.
std::optional<QuickAddedCustomer> offerNewCustomer(BillForm &f, PickerCombo &box, const QString &customerField,
                                                   bool member);

} // namespace vendrel::client::frames
