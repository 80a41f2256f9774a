// SPDX-License-Identifier: GPL-3.0-or-later
#include "client/frames/itemsource.h"

#include "client/common/messages.h"
#include "client/frames/framecore.h"

#include <QList>

namespace vendrel::client::frames::items {

namespace {

const QString kCaption = QStringLiteral("单据明细");
const QString kNoItem = QStringLiteral("往来单据不存在！");

// Kinds that open the same form on the same side share one row. A form used on both sides has a
// row for each.
struct Row {
    Side side;
    QList<int> kinds;
    SourceForm form;
};

// A kind belongs to one row of its side.
const QList<Row> &table()
{
    // The third member of a form is billState. Rows that leave it out take false, and
    // sourceArguments then adds no billstate. The lookup stops at the first match, so a kind
    // listed twice on one side would only ever reach its first row.
    static const QList<Row> rows = {
        {Side::Payable, {20}, {"TForm_AC_Cash_Edit1", "cashid", true}},
        {Side::Payable, {21, 22}, {"TForm_PP_Purchase_Edit1", "purchaseid", true}},
        {Side::Payable, {23, 32, 33}, {"TForm_SS_Sale1_Edit1", "saleid", true}},
        {Side::Payable, {24, 31}, {"TForm_SS_Sale2_Edit1", "saleid", true}},
        {Side::Payable, {25, 26, 34, 44}, {"TForm_EX_Detail", "expressid"}},
        {Side::Payable, {27}, {"TForm_IS_Detail", "installid"}},
        {Side::Payable, {28, 29}, {"TForm_RP_Detail", "repairid"}},
        {Side::Payable, {35, 36}, {"TForm_AC_Rebate_Edit1", "rebateid", true}},
        {Side::Receivable, {0}, {"TForm_AC_Cash_Edit1", "cashid", true}},
        {Side::Receivable, {1, 2}, {"TForm_PP_Purchase_Edit1", "purchaseid", true}},
        {Side::Receivable, {3}, {"TForm_SS_Sale1_Edit1", "saleid", true}},
        {Side::Receivable, {4, 15}, {"TForm_SS_Sale2_Edit1", "saleid", true}},
        {Side::Receivable, {5, 44}, {"TForm_EX_Detail", "expressid"}},
        {Side::Receivable, {6, 7}, {"TForm_SS_Checkaccount_Edit1", "checkaccountid", true}},
        {Side::Receivable, {9, 10}, {"TForm_IS_Detail", "installid"}},
        {Side::Receivable, {11, 12}, {"TForm_RP_Detail", "repairid"}},
        {Side::Receivable, {14}, {"TForm_ST_Wastemanage_Edit1", "wastemanageid", true}},
        {Side::Receivable, {16, 17}, {"TForm_AC_Rebate_Edit1", "rebateid", true}},
    };
    return rows;
}

} // namespace

// The pointer leads into the static table and stays valid; callers must not delete it. Payable 22
// gives the purchase bill, while Receivable 22 gives null, as both side and kind must match.
const SourceForm *sourceFormOf(Side side, int kind)
{
    for (const Row &r : table())
        if (r.side == side && r.kinds.contains(kind))
            return &r.form;
    return nullptr;
}

Side sideOf(int billtype) { return billtype == 0 ? Side::Receivable : Side::Payable; }

// For a sale with id 501 the map holds what billArguments makes of the id, then saleid 501 and
// billstate 1; for a repair order repairid and no billstate. The member is inserted last and so
// wins over an equal key.
QVariantMap sourceArguments(const SourceForm &form, qint64 sourceId)
{
    QVariantMap args = billArguments({.id = sourceId, .viewOnly = true});
    args.insert(QString::fromLatin1(form.member), sourceId);
    if (form.billState)
        args.insert(QStringLiteral("billstate"), 1);
    return args;
}

bool openSource(QWidget *parent, Side side, int kind, qint64 sourceId)
{
    // The kind is tested before the id, so a kind that opens nothing stays silent even when the id
    // is 0.
    const SourceForm *f = sourceFormOf(side, kind);
    if (!f)
        return false;
    // A settlement row whose item was taken back since its bill was saved (the item's
    // source unaudited) names no item and no source: opened on id 0, a bill editor would
    // show a new bill.
    if (sourceId <= 0) {
        ShowMessage(parent, kNoItem);
        return false;
    }
    runRegisteredForm(parent, QString::fromLatin1(f->formClass), sourceArguments(*f, sourceId), kCaption);
    // True says that a source form was run; what the operator did in it is not looked at.
    return true;
}

} // namespace vendrel::client::frames::items
