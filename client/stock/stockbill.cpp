// SPDX-License-Identifier: GPL-3.0-or-later
#include "client/stock/stockbill.h"

#include "client/common/clientcontext.h"
#include "client/common/clock.h"
#include "client/common/datagrid.h"
#include "client/common/gridlayout.h"
#include "client/common/messages.h"
#include "client/common/queryhelpers.h"
#include "client/common/rowset.h"
#include "client/common/textutil.h"
#include "client/frames/billform.h"
#include "client/frames/cellbuttons.h"
#include "client/frames/detailgrid.h"
#include "client/frames/framecore.h"
#include "client/frames/goodsstrip.h"
#include "client/frames/pickers.h"
#include "client/frames/querydesk.h"
#include "client/main/formregistry.h"
#include "client/main/sessionsettings.h"
#include "client/print/printreport.h"
#include "client/session/appsrvdisp.h"
#include "common/decimal.h"

#include <QAction>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QToolButton>

namespace vendrel::client::stock {

using frames::BillForm;
using frames::Command;
using frames::FrameWindow;

namespace {
// This text and the next are QStrings built at run time, unlike the constants below, so they are
// read only inside functions that work on an open form.
const QString kAskClearRows = QStringLiteral("切换单据类型将清空明细，是否继续？");
const QString kNoRows = QStringLiteral("明细不能为空，请新增！");
// Constant-initialized: the bill declarations read them while the statics are made.
constexpr QLatin1String kBarcodeClass("TForm_AA_Barcode_Input");
// These names join two places: rowCommands declares the commands under them, and rowStrip asks the
// form for buttons and actions by the same names.
constexpr QLatin1String kAddRows("addRows");
constexpr QLatin1String kDeleteRow("deleteRow");
constexpr QLatin1String kDeleteRows("deleteRows");
constexpr QLatin1String kOwnColumns("ownColumns");
constexpr QLatin1String kBarcode("barcode");

QString text(const RowSet &rows, int r, const char *field)
{
    return rows.value(r, QString::fromLatin1(field)).toString();
}

// The column is looked up first, so rows without a tick column count as unticked.
bool ticked(const RowSet &rows, int r, const QString &tick)
{
    return rows.fieldIndex(tick) >= 0 && rows.value(r, tick).toBool();
}

// Unchecked cast: a command that uses it may be declared on a BillForm only.
BillForm &billOf(FrameWindow &w) { return static_cast<BillForm &>(w); }

// Found by object name, which has to equal the class name. The result is null on a bill whose
// strip made no barcode frame, so callers test it.
QWidget *barcodeFrame(BillForm &form) { return form.findChild<QWidget *>(kBarcodeClass); }

// The source's refusal before rows are taken (the store whose stock it lists not
// chosen): shown, with the focus on the field it names.
bool mayPick(BillForm &form, const RowSources &s)
{
    // 新增明细's key (Ctrl+N) leaves the focus in a box: a store typed and not picked is settled
    // first, as leaving the box settles it, never refused while the box shows its name.
    if (!frames::settlePickers(&form))
        return false;
    // A source without this hook sets no condition of its own.
    if (!s.beforePick)
        return true;
    QString field;
    const QString why = s.beforePick(form, &field);
    // An empty answer means the rows may be taken; any text is the refusal to show.
    if (why.isEmpty())
        return true;
    ShowMessage(&form, why);
    if (QWidget *c = form.control(field))
        c->setFocus();
    return false;
}

// The goods the barcode frame found, added with its quantity.
void takeBarcode(BillForm &form, const RowSources &s)
{
    // The frame's rows and quantity box are reached by object name, and a missing row set ends the
    // call quietly. A missing quantity box is allowed and counts as no quantity typed.
    QWidget *frame = barcodeFrame(form);
    const auto *rows = frame ? frame->findChild<RowSet *>(QStringLiteral("ClientDataSet1")) : nullptr;
    const auto *qty = frame ? frame->findChild<QLineEdit *>(QStringLiteral("Edit_Qty")) : nullptr;
    if (!rows || !rowsEditable(form) || !mayPick(form, s))
        return;
    // An empty result is reported only after the checks above, so a locked bill or an unchosen
    // store is dealt with before the unknown barcode.
    if (rows->isEmpty()) {
        ShowMessage(&form, frames::kNoSuchBarcode);
        return;
    }
    double typedQty = 0;
    // Text that is no number is passed as 0, and barcodeLines turns 0 into 1: a blank box adds one
    // piece, while 3 adds three.
    QVector<GoodsLine> lines = barcodeLines(*rows, qty && frames::toNumber(qty->text(), &typedQty) ? typedQty : 0);
    if (s.adjust)
        s.adjust(form, lines);
    addLines(form, lines, s.same);
}

} // namespace

namespace {

// Where a source's rows keep a goods line; no tick column: every row.
struct LineColumns {
    // Only the columns that differ between sources are listed here. linesOf reads goodsid,
    // storeid, by_goodsunit and stock under fixed names, so a new source must supply those as
    // well.
    const char *tick, *store, *code, *name, *model, *price;
};
const LineColumns kSelect1Columns{"selectflag", "by_goodsstore", "tablecode", "name", "goodsmodal", "costprice"};
const LineColumns kSelect2Columns{"by_selectflag", "by_store",      "by_goodsno",
                                  "by_goodsname",  "by_goodsmodal", "by_costprice"};
const LineColumns kBarcodeColumns{nullptr, "by_goodsstore", "tablecode", "name", "goodsmodal", "costprice"};

// The rows' order is kept and the same quantity goes into each line; the rows' own figures are not
// used for it.
QVector<GoodsLine> linesOf(const RowSet &rows, const LineColumns &c, double qty)
{
    QVector<GoodsLine> out;
    for (int r = 0; r < rows.rowCount(); ++r)
        if (!c.tick || ticked(rows, r, QString::fromLatin1(c.tick)))
            out << GoodsLine{.goodsId = rows.value(r, u"goodsid").toLongLong(),
                             .storeId = rows.value(r, u"storeid").toLongLong(),
                             .store = text(rows, r, c.store),
                             .code = text(rows, r, c.code),
                             .name = text(rows, r, c.name),
                             .model = text(rows, r, c.model),
                             .unit = text(rows, r, "by_goodsunit"),
                             .price = rows.value(r, QString::fromLatin1(c.price)).toDouble(),
                             .qty = qty,
                             .stock = rows.value(r, u"stock").toDouble()};
    return out;
}

} // namespace

QVector<GoodsLine> select1Lines(const RowSet &rows) { return linesOf(rows, kSelect1Columns, 1); }

QVector<GoodsLine> select2Lines(const RowSet &rows) { return linesOf(rows, kSelect2Columns, 1); }

// Gives one line at most, even when several goods share the barcode.
QVector<GoodsLine> barcodeLines(const RowSet &rows, double qty)
{
    QVector<GoodsLine> all = linesOf(rows, kBarcodeColumns, qty > 0 ? qty : 1);
    if (all.isEmpty())
        return all;
    const int current = rows.currentRow();
    // The barcode columns have no tick, so linesOf skips nothing and position i in the list is row
    // i. That is what lets the current row serve as index; without a valid one the first row is
    // taken.
    return {all.at(current >= 0 && current < all.size() ? current : 0)};
}

void focusField(BillForm &form, const QString &field)
{
    if (QWidget *c = form.control(field))
        c->setFocus();
}

// The one test for changing rows, shared by the pickers, the delete commands and the barcode
// frame. It fails for a bill opened to view, already audited or not properly loaded.
bool rowsEditable(BillForm &form) { return !form.viewOnly() && !form.audited() && !form.loadFailed(); }

// Joins the lines to the rows already there as the mode in same demands. Nothing is touched when
// there are no lines or the bill is locked.
void addLines(BillForm &form, const QVector<GoodsLine> &lines, SameGoods same)
{
    if (lines.isEmpty() || !rowsEditable(form))
        return;
    RowSet &rows = form.detail().rows();
    // Must be matched by enableControls below, so no return may be put between the two.
    rows.disableControls();
    int last = -1;
    for (const GoodsLine &g : lines) {
        int r = -1;
        // Goods are matched by goodsid and the first match wins. Rows appended earlier in this
        // loop are searched too, so two lines of one product in a single batch meet in one row
        // unless the mode is NewRow. AddQuantityUnquoted passes over rows that quote another
        // document.
        if (same != SameGoods::NewRow)
            for (int k = 0; k < rows.rowCount() && r < 0; ++k)
                if (rows.value(k, u"goodsid").toLongLong() == g.goodsId &&
                    (same != SameGoods::AddQuantityUnquoted || rows.value(k, u"referbilltype").toInt() == 0))
                    r = k;
        if (r >= 0) {
            // For a row holding 2 and a line of 3, SetQuantity leaves 3 and the adding modes leave
            // 5. The row keeps its price and store.
            rows.setValue(r, u"qty", same == SameGoods::SetQuantity ? g.qty : rows.value(r, u"qty").toDouble() + g.qty);
        } else {
            r = rows.appendRow();
            // Zero marks the row as the bill's own. confirmRowsCleared later deletes such rows,
            // and AddQuantityUnquoted adds to them.
            rows.setValue(r, u"referbilltype", 0);
            rows.setValue(r, u"goodsid", g.goodsId);
            // The store's id and name are written together or not at all, so a row never gets a
            // name without its id here.
            if (g.storeId > 0) {
                rows.setValue(r, u"storeid", g.storeId);
                rows.setValue(r, u"by_goodsstore", g.store);
            }
            rows.setValue(r, u"by_goodsno", g.code);
            rows.setValue(r, u"by_goodsname", g.name);
            rows.setValue(r, u"by_goodsmodal", g.model);
            rows.setValue(r, u"by_goodsunit", g.unit);
            rows.setValue(r, u"qty", g.qty);
            rows.setValue(r, u"price", g.price);
        }
        // Posted after the fields are filled, so that whatever runs on posting finds the whole
        // row, quantity and price included.
        form.postRow(r);
        last = r;
    }
    rows.enableControls();
    // The last line's row becomes current, whether it was appended or only had its quantity
    // changed.
    if (last >= 0)
        rows.setCurrentRow(last);
}

// Null, empty and blanks alone become 0; any other content is left as it is, even if it is no
// number.
void emptiedIsZero(RowSet &rows, int row, QStringView field)
{
    if (rows.value(row, field).toString().trimmed().isEmpty())
        rows.setValue(row, field, 0);
}

QString postQuantity(BillForm &form, int row)
{
    emptiedIsZero(form.detail().rows(), row);
    return {};
}

// Meant for rows with a price: it rewrites goodsamount from quantity and price each time, so a
// value set there by other means does not last. The text returned is empty in all cases.
QString postAmount(BillForm &form, int row)
{
    RowSet &rows = form.detail().rows();
    // Comes before the quantity is read, so that a cleared cell counts as 0 in the amount.
    emptiedIsZero(rows, row);
    // The amount follows the quantity kept, as the save stores it.
    const Decimal qty = frames::keepQuantityPlaces(rows, row);
    rows.setValue(row, u"goodsamount", rowAmount(qty, rows.value(row, u"price")).toDouble());
    return {};
}

Decimal rowAmount(Decimal qty, const QVariant &price)
{
    // The price is rounded before it is multiplied, so digits beyond the kept places cannot slip
    // into the amount. The product is held to the same number of places.
    return Decimal::fromVariant(price).rounded(Decimal::kPricePlaces).times(qty, Decimal::kPricePlaces);
}

// Runs the source's picker and turns what was ticked into rows. Locked bills and refused sources
// stop before the window opens.
void pickGoods(BillForm &form, const RowSources &s)
{
    if (!rowsEditable(form) || !mayPick(form, s))
        return;
    const QVariantMap args = s.pickerArgs ? s.pickerArgs(form) : QVariantMap{};
    auto picker = frames::runRegisteredForm(&form, s.pickerClass, args, QStringLiteral("选择产品"));
    // A picker closed without a choice has no true "picked" property, and the bill stays as it
    // was.
    if (!picker || !picker->property("picked").toBool())
        return;
    // The row set is a child of the picker and lives no longer than it, so the code below copies
    // the values out while the picker is held.
    const auto *rows = picker->findChild<RowSet *>(QStringLiteral("ClientDataSet1"));
    if (!rows)
        return;
    // A source with its own take does the whole job: adjust, same and addLines are all bypassed,
    // so it must keep their rules itself where they matter.
    if (s.take) {
        s.take(form, *rows);
        return;
    }
    // The two kinds of picker are told apart by the tick column they carry, not by the picker's
    // class name.
    const bool select2 = rows->fieldIndex(QStringLiteral("by_selectflag")) >= 0;
    QVector<GoodsLine> lines = select2 ? select2Lines(*rows) : select1Lines(*rows);
    if (s.adjust)
        s.adjust(form, lines);
    addLines(form, lines, s.same);
}

void pickStore(BillForm &form, int row)
{
    RowSet &rows = form.detail().rows();
    // A row without goods gets no store, and a row number outside the present rows is ignored.
    if (!rowsEditable(form) || row < 0 || row >= rows.rowCount() || rows.value(row, u"goodsid").toLongLong() <= 0)
        return;
    auto chooser =
        frames::runRegisteredForm(&form, QStringLiteral("TForm_AA_Store_Select1"), {}, QStringLiteral("选择仓库"));
    // Property names are case-sensitive in Qt, so both spellings are read.
    if (!chooser || !(chooser->property("confirmed").toBool() || chooser->property("Confirmed").toBool()))
        return;
    const QVariantMap chosen = chooser->property("chosenRow").toMap();
    // The row number is tested again because the chooser ran in between and the rows may have
    // become fewer. A chosen row without a positive storeid changes nothing.
    if (row >= rows.rowCount() || chosen.value(QStringLiteral("storeid")).toLongLong() <= 0)
        return;
    rows.setValue(row, u"storeid", chosen.value(QStringLiteral("storeid")));
    rows.setValue(row, u"by_goodsstore", chosen.value(QStringLiteral("name")));
    // Id and name are both set by now, so the row is posted once with a matching pair.
    form.postRow(row);
}

// The source is copied into the commands that need it, because they run long after the reference
// passed here has ended. Adding and the column setup do without a current row, so they work on an
// empty bill.
QVector<Command> rowCommands(const RowSources &s)
{
    QVector<Command> out{
        {.name = kAddRows,
         .caption = QStringLiteral("新增明细"),
         .shortcut = QKeySequence(Qt::CTRL | Qt::Key_N),
         .needsRow = false,
         .run = [s](FrameWindow &w) { pickGoods(billOf(w), s); }},
        {.name = kDeleteRow,
         .caption = QStringLiteral("删除明细"),
         .shortcut = QKeySequence(Qt::CTRL | Qt::Key_D),
         .run =
             [](FrameWindow &w) {
                 BillForm &f = billOf(w);
                 // The lock is tested first, so a bill that cannot change does not ask the
                 // question at all.
                 if (rowsEditable(f) && AskYesNo(&f, frames::kAskDelete))
                     f.detail().deleteCurrentRow();
             }},
        {.name = kDeleteRows,
         .caption = QStringLiteral("全部删除"),
         .shortcut = QKeySequence(Qt::SHIFT | Qt::Key_Delete),
         .run =
             [](FrameWindow &w) {
                 BillForm &f = billOf(w);
                 if (!rowsEditable(f) || !AskYesNo(&f, frames::kAskDeleteAll))
                     return;
                 RowSet &rows = f.detail().rows();
                 rows.disableControls();
                 // Row 0 is deleted until none is left, which needs no index that shifts as the
                 // rows close up.
                 while (!rows.isEmpty())
                     rows.deleteRow(0);
                 rows.enableControls();
             }},
        {.name = kOwnColumns,
         .caption = QStringLiteral("我的配置列"),
         .needsRow = false,
         .run =
             [](FrameWindow &w) {
                 BillForm &f = billOf(w);
                 // Saved where the frame reads the choice as the form opens.
                 const frames::BillDecl &d = f.declaration();
                 // Without columnsSavedAs the caption is the key, so a changed caption parts the
                 // bill from the columns saved under the old one.
                 ConfigureGridColumns(1, d.columnsSavedAs.isEmpty() ? d.caption : d.columnsSavedAs, f.detail().grid(),
                                      &f);
             }},
    };
    // rowStrip asks for this command under the same condition, so both must be given the same
    // source settings.
    if (s.barcode)
        out << Command{.name = kBarcode,
                       .caption = QStringLiteral("条码扫描"),
                       .shortcut = QKeySequence(Qt::Key_F8),
                       .needsRow = false,
                       .run = [](FrameWindow &w) {
                           BillForm &f = billOf(w);
                           QWidget *frame = barcodeFrame(f);
                           // The strip makes the frame only if its class is registered, so the
                           // command can exist without it.
                           if (!frame)
                               return;
                           // Shown: hidden again; hidden: shown for a scan, on a bill that takes rows.
                           if (frame->isVisible() || !rowsEditable(f)) {
                               frame->hide();
                               return;
                           }
                           frame->show();
                           if (auto *code = frame->findChild<QLineEdit *>(QStringLiteral("Edit_Barcode")))
                               code->setFocus();
                       }};
    return out;
}

// Builds the bar above the rows and wires the grid's popup, barcode frame and store buttons. The
// commands of rowCommands must already be declared on the form, because they are fetched by name
// here.
QWidget *rowStrip(BillForm &form, const RowSources &s)
{
    auto *strip = new QWidget(&form);
    strip->setObjectName(QStringLiteral("Panel7"));
    auto *lay = new QHBoxLayout(strip);
    lay->setContentsMargins(0, 2, 0, 2);
    lay->addWidget(form.commandButton(kAddRows, QStringLiteral("SpeedButton1"), strip));
    lay->addWidget(form.commandButton(kDeleteRow, QStringLiteral("SpeedButton3"), strip));
    // The rows' popup is the bill's own: 新增明细 through the goods picker (a row is never
    // typed in), 删除明细 and 全部删除 each after its question; then the bill's own commands
    // on the current row.
    QList<QAction *> more;
    // Extra commands keep the order given in popupCommands.
    for (const QString &name : s.popupCommands)
        more << form.command(name);
    form.detail().takeRowsFrom(form.command(kAddRows), more);
    if (s.barcode) {
        lay->addWidget(form.commandButton(kBarcode, QStringLiteral("SpeedButtonBarcode"), strip));
        // The frame is another area's, made by class and reached by its signal's name.
        if (const FormFactory make = FormRegistry::find(QString(), kBarcodeClass)) {
            FormRequest r;
            r.formClass = kBarcodeClass;
            if (QWidget *frame = make(r, strip)) {
                lay->addWidget(frame);
                // At the start the user's setting decides, but a locked bill keeps the frame
                // hidden whatever the setting says.
                frame->setVisible(sessionSettings().showbarcode && rowsEditable(form));
                // The store whose stock the rows come from is asked for before the look-up,
                // so that a refused code stays in the box.
                frames::guardBarcodeLookUp(frame, [&form, s] { return rowsEditable(form) && mayPick(form, s); });
                // A signal known only by its name cannot be connected to a lambda. The action
                // stands between: lookedUp triggers it by name, and its own triggered signal runs
                // takeBarcode.
                auto *found = new QAction(strip);
                found->setObjectName(QStringLiteral("barcodeFound"));
                // The source is copied because the parameter ends with this function. The form is
                // held by reference, with the form as context object, so the connection ends when
                // it is destroyed.
                QObject::connect(found, &QAction::triggered, &form, [&form, s] { takeBarcode(form, s); });
                QObject::connect(frame, SIGNAL(lookedUp()), found, SLOT(trigger()));
            }
        }
    }
    lay->addStretch();
    if (s.storeButtons)
        frames::CellButtons::install(form.detail().grid(), {{.field = QStringLiteral("by_goodsstore"),
                                                             .hint = QStringLiteral("选择仓库"),
                                                             .run = [&form](int row) { pickStore(form, row); }}});
    return strip;
}

// Returns the refusal text for a bill without rows and an empty string otherwise; field is written
// only with a refusal.
QString rowsRequired(BillForm &form, bool, QString *field)
{
    if (!form.detail().rows().isEmpty())
        return {};
    *field = frames::kDetailField; // the focus goes into the rows' grid
    return kNoRows;
}

// True means the caller may go on, either because the bill's own rows are gone or because there
// were none. False means the user said no and the rows are unchanged.
bool confirmRowsCleared(BillForm &form)
{
    RowSet &rows = form.detail().rows();
    // A row quoting another document's line (a service order's part) came from no store
    // or kind of this bill: it stays, and alone it asks nothing.
    const auto fromTheBill = [&rows](int r) { return rows.value(r, u"referbilltype").toInt() == 0; };
    bool any = false;
    for (int r = 0; r < rows.rowCount() && !any; ++r)
        any = fromTheBill(r);
    if (!any)
        return true;
    if (!AskYesNo(&form, kAskClearRows))
        return false;
    rows.disableControls();
    // Goes from the end so that a deletion does not shift rows still to be visited. With rows own,
    // quoted, own, it deletes 2, keeps 1 and deletes 0, leaving the quoted row.
    for (int r = rows.rowCount() - 1; r >= 0; --r)
        if (fromTheBill(r))
            rows.deleteRow(r);
    rows.enableControls();
    return true;
}

void startBill(BillForm &f)
{
    f.setValue(QStringLiteral("billdate"), workstationToday().toString(QStringLiteral("yyyy-MM-dd")));
    f.setValue(QStringLiteral("by_op"), clientContext().op().name);
    // The user's default is applied only to an enabled box; a disabled one keeps its state, and a
    // bill may have none.
    if (f.printBox() && f.printBox()->isEnabled())
        f.printBox()->setChecked(sessionSettings().defaultprint);
}

void titleByState(BillForm &f, const RowSet &header)
{
    // The title changes only for a header that was loaded and whose state is not 0; a new bill has
    // no header row and keeps its own title.
    if (!header.isEmpty() && header.value(0, u"billstate").toInt() != 0)
        f.setWindowTitle(QStringLiteral("单据明细"));
}

QVector<frames::EditorField> codeAndDate()
{
    return {{.field = "billcode", .label = "单据编号：", .readOnly = true, .local = true},
            {.field = "billdate", .label = "制单日期：", .kind = frames::FieldKind::Date}};
}

QVector<frames::EditorField> makerAndRemark(int remarkBytes, const QString &rowsTable)
{
    // The remark's limit is counted in bytes, so Chinese text reaches it with fewer characters
    // than Latin text does.
    return {{.field = "by_op", .label = "制单人：", .readOnly = true, .local = true},
            {.field = "remark",
             .label = "备注：",
             .maxBytes = remarkBytes,
             .omitWhenEmpty = true,
             .tooLongText = "备注内容太长！",
             .enterDetail = rowsTable}};
}

QVector<frames::Column> rowColumns(bool store, bool prices)
{
    using frames::Column;
    QVector<Column> out;
    if (store)
        out << Column{.field = "by_goodsstore", .title = "仓库", .width = 90};
    out << Column{.field = "by_goodsno", .title = "编号", .width = 90}
        << Column{.field = "by_goodsname", .title = "名称", .width = 120}
        << Column{.field = "by_goodsmodal", .title = "规格型号", .width = 100}
        << Column{.field = "by_goodsunit", .title = "单位", .width = 50}
        << Column{.field = "qty", .title = "数量", .width = 70, .footer = FooterKind::Sum, .editable = true};
    // The amount cannot be edited because it follows from quantity and price; a bill that shows
    // these columns needs postAmount to keep it current.
    if (prices)
        out << Column{.field = "price", .title = "单价", .width = 80, .editable = true}
            << Column{.field = "goodsamount", .title = "金额", .width = 90, .footer = FooterKind::Sum};
    out << Column{.field = "remark", .title = "备注", .width = 150, .editable = true};
    // The total's label goes to whichever column comes first, the store or else the goods number.
    // The list cannot be empty here, as the goods columns are added in both cases.
    out[0].footer = FooterKind::Text;
    out[0].footerText = QStringLiteral("合计");
    return out;
}

QVector<frames::SearchMode> billSearchModes(const QVector<std::pair<QString, QString>> &named, const QString &rowsTable,
                                            const QString &key, const QString &auditor)
{
    // The text (%1 of the frame) in the name or the initials of a joined table.
    auto names = [](const QString &a) {
        // Joined with plus signs and not with arg(), which would fill the %1 that has to stay for
        // the text typed later.
        return QStringLiteral(" (") + a + QStringLiteral(".name like '%%1%' or ") + a +
               QStringLiteral(".namecode like '%%1%')");
    };
    auto rowsExist = [&](const QString &match) {
        // An exists test lists a bill once however many of its rows match, where a join would
        // repeat it. The key column must have the same name in the bill's table and the rows'
        // table.
        return QStringLiteral(" exists (select 1 from ") + rowsTable +
               QStringLiteral(" x left join aa_goods y on x.goodsid=y.goodsid where a.") + key + QStringLiteral("=x.") +
               key + QStringLiteral(" and ") + match + QLatin1Char(')');
    };
    // The aliases are a contract with the list's query: a is the bill and b its maker, while the
    // caller names the others.
    QVector<frames::SearchMode> out{
        {.caption = QStringLiteral("按单据编号查询"), .condition = QStringLiteral(" a.billcode like '%%1%'")},
        {.caption = QStringLiteral("按制单日期查询"), .condition = QStringLiteral(" a.billdate like '%%1%'")},
        {.caption = QStringLiteral("按制单人查询"), .condition = names(QStringLiteral("b"))},
    };
    for (const auto &[caption, alias] : named)
        out << frames::SearchMode{.caption = caption, .condition = names(alias)};
    // Style 23 writes the date as yyyy-mm-dd, so a part of it can be typed: -03- finds the bills
    // audited in March of any year.
    out << frames::SearchMode{.caption = QStringLiteral("按审核日期查询"),
                              .condition = QStringLiteral(" convert(varchar,a.empdate,23) like '%%1%'")}
        << frames::SearchMode{.caption = QStringLiteral("按审核人查询"), .condition = names(auditor)}
        << frames::SearchMode{.caption = QStringLiteral("按单据备注查询"),
                              .condition = QStringLiteral(" a.remark like '%%1%'")}
        << frames::SearchMode{.caption = QStringLiteral("按产品编号查询"),
                              .condition = rowsExist(QStringLiteral("y.tablecode like '%%1%'"))}
        << frames::SearchMode{.caption = QStringLiteral("按产品名称查询"),
                              .condition = rowsExist(QStringLiteral("(y.name like '%%1%' or y.namecode like '%%1%')"))}
        << frames::SearchMode{.caption = QStringLiteral("按产品规格查询"),
                              .condition = rowsExist(QStringLiteral("y.goodsmodal like '%%1%'"))}
        << frames::SearchMode{.caption = QStringLiteral("显示全部")};
    return out;
}

// The return value tells whether the report was printed; the counter's update does not alter it.
bool printBill(const QString &table, const QString &key, qint64 id, int report, QWidget *parent)
{
    // A print that was not carried out leaves the counter alone.
    if (!PrintReport(0, int(id), QString(), report, parent).done())
        return false;
    frames::callServer([&](AppSrvDisp &disp, QVariant &result) {
        // A condition that holds for no row as long as keys are not negative. For key billid and
        // id 5 the request carries billid<0 twice and billid=5 once.
        const QString never = key + QStringLiteral("<0");
        // The count is sent as an expression on the stored value, so it does not rest on a figure
        // read earlier by this client.
        QVariant in = requestOf({table, QStringLiteral("printqty=printqty+1"), never, never,
                                 key + QStringLiteral("=%1").arg(id), QStringLiteral("0")});
        return disp.AA_Update1(in, result);
    });
    return true;
}

frames::BillPicker departmentBox(const QString &next)
{
    const QString field = QStringLiteral("departmentid");
    return {.field = field,
            .profile =
                [field](BillForm &) {
                    return frames::PickerProfile::oneColumn(25, field,
                                                            QStringLiteral("该业务部门不存在，请重新选择！"));
                },
            .next = next};
}

frames::BillPicker providerBox(const QString &next)
{
    return {.field = QStringLiteral("providerid"),
            .profile =
                [](frames::BillForm &) {
                    const QString base = QStringLiteral("a.useflag=0 and a.provider=1");
                    frames::PickerProfile p = frames::PickerProfile::companies(
                        frames::CompanyColumns::Partner, base, QStringLiteral("该厂商名称不存在，请重新选择！"));
                    p.widthTimes = 2;
                    // Typed text comes first, then the chosen id, then the whole list. The base
                    // condition is copied in because the profile is used after this function has
                    // returned.
                    p.condition = [base](const QString &typed, qint64 chosen) {
                        if (!typed.isEmpty()) {
                            return frames::likeFilled(QStringLiteral(" (a.name like '%%1%' or a.namecode like "
                                                                     "'%%1%' or a.tablecode like '%%1%') and "),
                                                      typed) +
                                   base;
                        }
                        // Looked up by id alone, without the base condition, so a provider since
                        // taken out of use can still be found for a bill that names it.
                        if (chosen != 0)
                            return QStringLiteral("(a.companyid=%1)").arg(chosen);
                        return base;
                    };
                    return p;
                },
            .next = next};
}

namespace {

// A staff box of the chosen department's staff in use; role narrows them (" and
// a.salesman=1") or is empty for any member of staff.
frames::BillPicker staffBox(const QString &role, const QString &next)
{
    return {.field = QStringLiteral("salesmanid"),
            .profile =
                [role](BillForm &f) {
                    frames::PickerProfile p = frames::PickerProfile::staff(
                        QStringLiteral(" a.useflag=0") + role, QStringLiteral("该业务员不存在，请重新选择！"));
                    // The department is read at each look-up, so the list follows the department
                    // box as it stands then. The form is held by reference and must outlive the
                    // picker's profile.
                    p.condition = [&f, role](const QString &typed, qint64 chosen) {
                        const frames::PickerCombo *box = f.picker(QStringLiteral("departmentid"));
                        const qint64 d = box ? box->chosenId() : 0;
                        // With department 4 chosen this adds " and a.departmentid=4"; with none
                        // chosen, or no such box on the form, staff of all departments are
                        // offered.
                        const QString dept = d != 0 ? QStringLiteral(" and a.departmentid=%1").arg(d) : QString();
                        if (!typed.isEmpty()) {
                            return frames::likeFilled(QStringLiteral(" (a.name like '%%1%' or a.namecode like "
                                                                     "'%%1%' or a.tablecode like '%%1%')"),
                                                      typed) +
                                   role + QStringLiteral(" and a.useflag=0") + dept;
                        }
                        // Neither role, department nor use flag applies here, so a person who has
                        // since moved or left still resolves by id.
                        if (chosen != 0)
                            return QStringLiteral("(a.staffid=%1)").arg(chosen);
                        return QStringLiteral(" a.useflag=0") + role + dept;
                    };
                    return p;
                },
            .next = next};
}

} // namespace

frames::BillPicker salesmanBox(const QString &next) { return staffBox(QStringLiteral(" and a.salesman=1"), next); }

// Uses the same salesmanid field as salesmanBox, so salesmanBringsDepartment works for an
// applicant too.
frames::BillPicker applicantBox(const QString &next) { return staffBox(QString(), next); }

frames::BillPicker storeBox(const QString &field, std::function<QString(BillForm &form)> stores, const QString &next)
{
    return {.field = field,
            .profile =
                [field, stores](BillForm &f) {
                    frames::PickerProfile p = frames::PickerProfile::oneColumn(
                        frames::kStoresQuery, QStringLiteral("storeid"), QStringLiteral("该仓库不存在，请重新选择！"));
                    p.condition = [&f, stores](const QString &typed, qint64 chosen) {
                        // The callback runs at each look-up, so the stores offered may depend on
                        // the form's present values. It must be set and must return a real
                        // condition, because its text is placed after "and" or within brackets.
                        const QString base = stores(f);
                        if (!typed.isEmpty()) {
                            return frames::likeFilled(
                                       QStringLiteral(" (a.name like '%%1%' or a.namecode like '%%1%') and "), typed) +
                                   base;
                        }
                        // A store already chosen is found by id even if the callback's condition
                        // would now leave it out.
                        if (chosen != 0)
                            return QStringLiteral("(a.storeid=%1)").arg(chosen);
                        return QStringLiteral("(") + base + QLatin1Char(')');
                    };
                    return p;
                },
            .next = next};
}

// A form without such a picker gives 0, the same as a box with nothing chosen.
qint64 chosenId(BillForm &form, const QString &field)
{
    const frames::PickerCombo *box = form.picker(field);
    return box ? box->chosenId() : 0;
}

// The order of the boxes decides which one is reported, as the first empty one ends the search. A
// required field with no picker on the form counts as unchosen.
QString firstUnchosen(BillForm &form, const QVector<RequiredBox> &boxes, QString *field)
{
    for (const RequiredBox &b : boxes)
        if (chosenId(form, b.field) == 0) {
            *field = b.field;
            return b.missing;
        }
    return {};
}

void salesmanBringsDepartment(BillForm &f, const QString &field)
{
    // May be called for a change of any field; the others pass through without effect.
    if (field != QLatin1String("salesmanid"))
        return;
    const frames::PickerCombo *box = f.picker(field);
    const QVariantMap row = box ? box->chosenRow() : QVariantMap{};
    // The row at hand must belong to the chosen id. When a choice was set without its row, staffid
    // does not match and the department stays, instead of being overwritten with 0 and a blank
    // name.
    if (box && box->chosenId() != 0 && row.value(QStringLiteral("staffid")).toLongLong() == box->chosenId())
        f.setChosen(QStringLiteral("departmentid"), row.value(QStringLiteral("departmentid")).toLongLong(),
                    row.value(QStringLiteral("by_department")).toString());
}

namespace {
// The remembered value lives on the form as a dynamic property, such as shown_storeid for storeid.
QByteArray shownProperty(const QString &field) { return "shown_" + field.toLatin1(); }
} // namespace

// Keeps a pair: the id and its text for a picker, the plain value and an empty text for other
// fields. The text is what lets a refused change put the old name back.
void rememberChoice(BillForm &f, const QString &field)
{
    const frames::PickerCombo *box = f.picker(field);
    f.setProperty(shownProperty(field),
                  box ? QVariantList{box->chosenId(), box->currentText()} : QVariantList{f.value(field), QString()});
}

// Gives later changes something to be compared with. Without it newChoice takes the first call as
// a change, and confirmChoiceChange lets it pass unasked.
void rememberChoices(BillForm &f, const QStringList &fields)
{
    for (const QString &field : fields)
        rememberChoice(f, field);
}

bool newChoice(BillForm &f, const QString &field)
{
    const QVariantList shown = f.property(shownProperty(field)).toList();
    const frames::PickerCombo *box = f.picker(field);
    const qint64 now = box ? box->chosenId() : f.value(field).toLongLong();
    // Reports a change once: with 5 remembered, 5 gives false; 8 gives true and is remembered, so
    // the next call with 8 gives false.
    if (!shown.isEmpty() && shown.value(0).toLongLong() == now)
        return false;
    rememberChoice(f, field);
    return true;
}

// Returns false only when the user keeps the rows, in which case the old choice is back in the
// box.
bool confirmChoiceChange(BillForm &f, const QString &field)
{
    const QVariantList shown = f.property(shownProperty(field)).toList();
    const frames::PickerCombo *box = f.picker(field);
    const QString now = box ? QString::number(box->chosenId()) : f.value(field);
    // Rows come from a store only once one is chosen (the picker and the scan ask for it
    // first): rows there before the first choice, a service order's part lines, are no
    // store's stock and stay.
    if (shown.isEmpty() || shown.value(0).toLongLong() == 0 || shown.value(0).toString() == now) {
        // Also run when the id is the same, which refreshes the remembered text. Going from 0 to 3
        // asks nothing; going from 3 to 5 goes on to the question if the bill has rows of its own.
        rememberChoice(f, field);
        return true;
    }
    if (!confirmRowsCleared(f)) {
        // The remembered pair is still the old one at this point. Should setting it back report a
        // change in turn, the id equals the remembered one and no second question comes.
        if (box)
            f.setChosen(field, shown.value(0).toLongLong(), shown.value(1).toString());
        else
            f.setValue(field, shown.value(0).toString());
        return false;
    }
    rememberChoice(f, field);
    return true;
}

// Only the store that the rows are drawn from can cost the bill its rows; another store box is
// just remembered.
void storeChanged(BillForm &f, const QString &field, const QString &rowsSource)
{
    if (field == rowsSource)
        confirmChoiceChange(f, field); // the rows are that store's stock
    else
        rememberChoice(f, field);
}

// True means the kind has really changed. False covers both no change and a change the user took
// back, so the caller has nothing to do in either case.
bool confirmKindChange(BillForm &f, const QString &field, const QStringList &emptied)
{
    const QString shown = f.property(shownProperty(field)).toList().value(0).toString();
    if (f.value(field) == shown)
        return false;
    if (!confirmRowsCleared(f)) {
        f.setValue(field, shown); // No keeps the kind, its boxes and the rows
        return false;
    }
    for (const QString &box : emptied) {
        // The boxes are emptied and remembered as 0, so the next choice in each counts as a first
        // one and confirmChoiceChange does not ask again.
        f.setChosen(box, 0, QString());
        rememberChoice(f, box);
    }
    rememberChoice(f, field);
    return true;
}

} // namespace vendrel::client::stock
