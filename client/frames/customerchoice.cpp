// SPDX-License-Identifier: GPL-3.0-or-later
#include "client/frames/customerchoice.h"
#include "client/common/clientcontext.h"
#include "client/common/messages.h"
#include "client/common/queryhelpers.h"
#include "client/frames/billform.h"
#include "client/frames/pickers.h"

#include "client/common/rowset.h"
#include "client/frames/framecore.h"

namespace vendrel::client::frames {

// Phone "123" with mobile "456" gives "123,456"; an empty phone gives "456" without a leading
// comma, and two equal numbers give "123" once. The comparison is on exact text, so one number
// written two ways appears twice.
QString customerPhoneText(const QString &phone, const QString &mobile)
{
    QString t = phone;
    if (!mobile.isEmpty() && mobile != phone)
        t += (t.isEmpty() ? QString() : QStringLiteral(",")) + mobile;
    return t;
}

std::optional<QVariantMap> chooseCustomer(QWidget *host)
{
    // Held until the function returns, because the flag and the row set are both read from the
    // form after the call.
    const std::unique_ptr<QWidget> chooser =
        runRegisteredForm(host, QStringLiteral("TForm_AA_CustomerItem_Select1"), {}, QStringLiteral("选择客户"));
    if (!chooser || !chooser->property("Confirmed").toBool())
        return std::nullopt;
    // Confirmation alone is not enough: without the row set or a current row the answer is none as
    // well.
    auto *rows = chooser->findChild<RowSet *>(QStringLiteral("ClientDataSet1"));
    if (!rows || rows->currentRow() < 0)
        return std::nullopt;
    // The row set is a child of the chooser and is destroyed with it on return, so the values are
    // copied out under their field names.
    QVariantMap row;
    for (int f = 0; f < rows->fieldCount(); ++f)
        row.insert(rows->field(f).name, rows->value(rows->currentRow(), f));
    return row;
}

std::optional<QVariantMap> temporaryCustomer(QWidget *host)
{
    // This row set is shared through the client context: whatever it held is dropped here.
    RowSet &rows = clientContext().cltCDS2;
    rows.close();
    // A failed query and one that finds no row end alike, with the message and none.
    if (!OpenQuery(rows, queryRequest(0, 0, 44, 1, QStringLiteral(" a.companyid=1"))) || rows.isEmpty()) {
        ShowMessage(host, kTemporaryUnreadable);
        return std::nullopt;
    }
    return rows.rowValues(0);
}

namespace {

// The quick add with that role box ticked and locked.
std::optional<QuickAddedCustomer> quickAdd(QWidget *host, const QString &role, QVariantMap args)
{
    // The role goes in twice: for a customer, CheckBox1 is true and lockedRole holds the text
    // "CheckBox1".
    args.insert(role, true);
    args.insert(QStringLiteral("lockedRole"), role);
    const std::unique_ptr<QWidget> dialog =
        runRegisteredForm(host, QStringLiteral("TForm_AA_CustomerItem_Edit2"), args, QStringLiteral("新增资料"));
    if (!dialog || !dialog->property("saved").toBool())
        return std::nullopt;
    // The numbers do not follow the field order: the telephone is Edit4 and the address Edit3.
    return QuickAddedCustomer{.id = dialog->property("companyId").toLongLong(),
                              .name = dialog->property("Edit1").toString(),
                              .linkman = dialog->property("Edit2").toString(),
                              .phone = dialog->property("Edit4").toString(),
                              .adr = dialog->property("Edit3").toString()};
}

} // namespace

std::optional<QuickAddedCustomer> quickAddCustomer(QWidget *host, const QString &typed, const QString &address,
                                                   bool member)
{
    QVariantMap args{{QStringLiteral("typed"), typed}, {QStringLiteral("Edit3"), address}};
    // Ticked but not locked, since lockedRole names the customer role alone.
    if (member)
        args.insert(QStringLiteral("CheckBox5"), true);
    return quickAdd(host, QStringLiteral("CheckBox1"), args);
}

std::optional<QuickAddedCustomer> quickAddProvider(QWidget *host, const QString &typed)
{
    return quickAdd(host, QStringLiteral("CheckBox2"), {{QStringLiteral("typed"), typed}});
}

std::optional<QuickAddedCustomer> offerNewCustomer(BillForm &f, PickerCombo &box, const QString &customerField,
                                                   bool member)
{
    const QString typed = box.currentText();
    std::optional<QuickAddedCustomer> made;
    // An empty text skips the question and goes straight to clearing the field.
    if (!typed.isEmpty() && AskYesNo(&f, QStringLiteral("该客户资料不存在，是否新增？"), QStringLiteral("询问")))
        made = quickAddCustomer(&f, typed, f.value(QStringLiteral("adr")), member);
    if (!made) {
        // Reached on an empty text, a "no" or an unsaved dialog; linkman, phone and adr keep their
        // values.
        f.setChosen(customerField, 0, QString());
        return std::nullopt;
    }
    f.setChosen(customerField, made->id, made->name);
    // The dialog's values win: an address edited there replaces the form's, and a blank one clears
    // it.
    f.setValue(QStringLiteral("linkman"), made->linkman);
    f.setValue(QStringLiteral("phone"), made->phone);
    f.setValue(QStringLiteral("adr"), made->adr);
    return made;
}

} // namespace vendrel::client::frames
