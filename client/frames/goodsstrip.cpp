// SPDX-License-Identifier: GPL-3.0-or-later
#include "client/frames/goodsstrip.h"

#include "client/common/messages.h"
#include "client/common/rowset.h"
#include "client/frames/billform.h"
#include "client/frames/detailgrid.h"
#include "client/frames/framecore.h"
#include "client/main/sessionsettings.h"

#include <QAction>
#include <QBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QToolButton>

namespace vendrel::client::frames {

namespace {

// The name addBarcodePanel looks up in FormCatalogue; without a factory under it the strip goes
// without a panel and without its button.
const QString kPanelClass = QStringLiteral("TForm_AA_Barcode_Input");

// Looks the box up by object name at each call, so no pointer to it is kept. Null when the panel
// has no such child, which callers test.
QLineEdit *codeBox(QWidget *panel) { return panel->findChild<QLineEdit *>(QStringLiteral("Edit_Barcode")); }

// Enter in the barcode box (or Tab after a code, as a scanner may end it) goes on to the
// panel's own look-up only when the form is ready for goods; otherwise the code stays in
// the box. Either way the code loses the blanks typed or scanned around it, which no
// barcode on file has.
class BarcodeGuard : public QObject {
public:
    // The panel is the parent, so the filter lives as long as the box it watches.
    BarcodeGuard(std::function<bool()> ready, QObject *parent) : QObject(parent), m_ready(std::move(ready)) {}
    bool eventFilter(QObject *o, QEvent *e) override
    {
        if (e->type() == QEvent::KeyPress) {
            const int k = static_cast<QKeyEvent *>(e)->key();
            auto *code = qobject_cast<QLineEdit *>(o);
            // Tab counts only with a code in the box, so Tab in an empty or blank box still just
            // moves the focus on.
            const bool tabbedCode = k == Qt::Key_Tab && code && !code->text().trimmed().isEmpty();
            if (k == Qt::Key_Return || k == Qt::Key_Enter || tabbedCode) {
                // Trimming comes before ready is asked, so a code held back is trimmed too. The
                // text is set only when it differs, as setText also resets the cursor and the undo
                // history.
                if (code && code->text() != code->text().trimmed())
                    code->setText(code->text().trimmed());
                // Returning true swallows the key: the box never sees it and raises no
                // returnPressed. Without a ready hook each key goes through.
                if (m_ready && !m_ready())
                    return true;
            }
        }
        return QObject::eventFilter(o, e);
    }

private:
    std::function<bool()> m_ready;
};

// Runs after the panel's look-up has ended: takes the result from the panel's own rows, hands it
// to the form's hook and puts the focus back for the next scan.
void takeScan(BillForm &f, QWidget *panel, const BarcodeHooks &hooks)
{
    const RowSet *found = panel->findChild<RowSet *>(QStringLiteral("ClientDataSet1"));
    // Missing rows count as nothing found. The focus is not moved on this path.
    if (!found || found->rowCount() == 0) {
        ShowMessage(&f, kNoSuchBarcode);
        return;
    }
    const auto *qtyBox = panel->findChild<QLineEdit *>(QStringLiteral("Edit_Qty"));
    double qty = 1;
    // The test is written !(qty > 0) so that a NaN falls to 1 as well. "2.5" stays 2.5, while
    // "abc", "0" and "-3" all give 1.
    if (!qtyBox || !toNumber(qtyBox->text(), &qty) || !(qty > 0))
        qty = 1;
    // Only the first row is handed on, even when the look-up found several.
    if (hooks.scanned)
        hooks.scanned(found->rowValues(0), qty);
    if (QLineEdit *code = codeBox(panel))
        code->setFocus();
}

} // namespace

Decimal keepQuantityPlaces(RowSet &rows, int row)
{
    const Decimal typed = Decimal::fromVariant(rows.value(row, u"qty"));
    const Decimal kept = typed.rounded(Decimal::kQuantityPlaces);
    if (kept != typed)
        rows.setValue(row, u"qty", kept.toDouble());
    return kept;
}

// Does nothing when the panel has no barcode box; ready is then dropped.
void guardBarcodeLookUp(QWidget *panel, std::function<bool()> ready)
{
    if (QLineEdit *code = codeBox(panel))
        code->installEventFilter(new BarcodeGuard(std::move(ready), panel));
}

QWidget *addBarcodePanel(BillForm &f, QWidget *strip, QBoxLayout *column, QBoxLayout *buttons, BarcodeHooks hooks)
{
    const FormInfo *info = FormCatalogue::find(kPanelClass);
    // Found before anything is added, so a null return leaves both layouts as they were.
    QWidget *panel = info && info->factory ? info->factory(FormRequest{}, strip) : nullptr;
    if (!panel)
        return nullptr;
    panel->setParent(strip);
    panel->setObjectName(QStringLiteral("Form_AA_Barcode_Input1"));
    column->insertWidget(0, panel, 0, Qt::AlignLeft);
    panel->setVisible(sessionSettings().showbarcode);
    // ready is copied here. It must come before the connection below, which moves hooks away.
    guardBarcodeLookUp(panel, hooks.ready);
    // The panel tells a look-up by its lookedUp signal; an action relays it to the form
    // (the panel's class belongs to another area).
    auto *relay = new QAction(panel);
    // A connection by signature, checked only at run time, because the panel is known here just as
    // a QWidget. Renaming the signal would break it without a compile error.
    QObject::connect(panel, SIGNAL(lookedUp()), relay, SLOT(trigger()));
    // The form is the context object, so the connection ends with it and the captured reference is
    // not used afterwards.
    QObject::connect(relay, &QAction::triggered, &f,
                     [&f, panel, hooks = std::move(hooks)] { takeScan(f, panel, hooks); });
    auto *scan = new QToolButton(strip);
    scan->setObjectName(QStringLiteral("SpdBarcode"));
    scan->setText(QStringLiteral("条码扫描"));
    QObject::connect(scan, &QToolButton::clicked, &f, [panel] {
        panel->setVisible(!panel->isVisible());
        if (panel->isVisible())
            if (QLineEdit *code = codeBox(panel))
                code->setFocus();
    });
    buttons->addWidget(scan);
    return panel;
}

bool billRowsEditable(BillForm &f) { return !f.viewOnly() && !f.audited() && !f.loadFailed(); }

// Property names are case-sensitive, and frames set either spelling: PagedList::confirm sets
// "Confirmed". A confirmed chooser is settled by its chosenRow alone, even when that is empty; the
// rows are read only for one marked picked.
QVariantMap chosenRowOf(QWidget *chooser)
{
    if (!chooser)
        return {};
    if (chooser->property("confirmed").toBool() || chooser->property("Confirmed").toBool())
        return chooser->property("chosenRow").toMap();
    if (!chooser->property("picked").toBool())
        return {};
    const RowSet *rows = chooser->findChild<RowSet *>(QStringLiteral("ClientDataSet1"));
    // No current row (-1) becomes row 0, so a picked chooser with rows always yields one.
    return rows && !rows->isEmpty() ? rows->rowValues(qMax(0, rows->currentRow())) : QVariantMap{};
}

namespace {

// The range is tested before goodsid is read, so a stale row number is harmless.
bool rowWithGoods(BillForm &f, int row)
{
    RowSet &rows = f.detail().rows();
    return billRowsEditable(f) && row >= 0 && row < rows.rowCount() && rows.value(row, u"goodsid").toLongLong() > 0;
}

} // namespace

void chooseRowStore(BillForm &f, int row)
{
    if (!rowWithGoods(f, row))
        return;
    auto w = runRegisteredForm(&f, QStringLiteral("TForm_AA_Store_Select1"), {}, QStringLiteral("选择仓库"));
    const QVariantMap chosen = chosenRowOf(w.get());
    RowSet &rows = f.detail().rows();
    // The row count is tested again, as the rows may have changed while the chooser was open. A
    // cancelled chooser gives an empty map, whose storeid reads as 0 and ends here too.
    if (row >= rows.rowCount() || chosen.value(QStringLiteral("storeid")).toLongLong() <= 0)
        return;
    rows.setValue(row, u"storeid", chosen.value(QStringLiteral("storeid")));
    rows.setValue(row, u"by_goodsstore", chosen.value(QStringLiteral("name")));
    f.postRow(row);
}

// Only returns the price; writing it into the row is left to the caller.
std::optional<double> chooseRowPrice(BillForm &f, int row, const PriceChoice &c)
{
    if (!rowWithGoods(f, row))
        return std::nullopt;
    auto w = runRegisteredForm(&f, QStringLiteral("TForm_AA_Price_Select1"),
                               {{QStringLiteral("goodsId"), f.detail().rows().value(row, u"goodsid")},
                                {QStringLiteral("priceBillKind"), c.billKind},
                                {QStringLiteral("priceColumn"), c.column},
                                {QStringLiteral("partnerId"), c.partnerId}},
                               QStringLiteral("选择价格"));
    const QVariantMap chosen = chosenRowOf(w.get());
    // Presence of the field decides, not its value: a price of 0 is returned as 0, and only a
    // missing choice gives nullopt.
    if (chosen.isEmpty() || !chosen.contains(QStringLiteral("price")) || row >= f.detail().rows().rowCount())
        return std::nullopt;
    return chosen.value(QStringLiteral("price")).toDouble();
}

} // namespace vendrel::client::frames
