// SPDX-License-Identifier: GPL-3.0-or-later
// 盘点开单 and 调价开单 with their editors and lists: the stocktaking bills (family 2,
// kind 2; queries 98 and 99) and the cost price adjustments (kind 5; queries 110 and 111).
//
// A count covers one store of its type (盘点良品: a good-goods store, 盘点废品: a waste
// store); its rows come from the goods that store holds, each with the book quantity and
// cost as the picker lists them, and the counted quantity as typed (an emptied one is 0).
// A goods picked again keeps its typed count; a store chosen anew gives the rows its own
// book figures and places. The variance and its value follow every posted row; the server
// takes the book figures again at each save of a row and posts the variance so found at
// the audit. Under 2702602 the cost columns are hidden
// (and the server sends them empty).
//
// An adjustment gives goods in stock a new cost by rate or by new price; the whole-bill
// rate rewrites the rate of every row. The server takes the stock and the old cost at
// the audit.
#include "client/common/clientcontext.h"
#include "client/common/datagrid.h"
#include "client/common/messages.h"
#include "client/common/queryhelpers.h"
#include "client/common/rowset.h"
#include "client/common/textutil.h"
#include "client/frames/billform.h"
#include "client/frames/billlist.h"
#include "client/frames/detailgrid.h"
#include "client/frames/formdecl.h"
#include "client/frames/pagedlist.h"
#include "client/frames/pickers.h"
#include "client/stock/stockbill.h"
#include "common/decimal.h"

#include <QCheckBox>
#include <QHash>
#include <cmath>

namespace {

using namespace vendrel::client::frames;
using vendrel::Decimal;
using vendrel::client::DataGrid;
using vendrel::client::FooterKind;
using vendrel::client::RowSet;
namespace stock = vendrel::client::stock;
namespace client = vendrel::client;

const QString kType = QStringLiteral("billtype");
const QString kStore = QStringLiteral("storeid");
const QString kRate = QStringLiteral("disc");
const QString kCostRestriction = QStringLiteral("2702602");
const QString kNoStore = QStringLiteral("请先选择盘点仓库！");
const QString kNegativeCount = QStringLiteral("实盘数量不能小于零！");

qint64 chosen(BillForm &f, const QString &field) { return stock::chosenId(f, field); }

void focus(BillForm &f, const QString &field) { stock::focusField(f, field); }

// A list's rows are only shown; 在线帮助 joins its commands.
BillListDecl finished(BillListDecl d)
{
    d.list.commands << helpCommand();
    d.list.popupOrder = billListPopupOrder();
    for (Column &c : d.rows.columns)
        c.editable = false;
    return d;
}

double number(const RowSet &rows, int r, const char *field) { return rows.value(r, QString::fromLatin1(field)).toDouble(); }

// The bill's rows by goods (the first row of each), so that a pick or an import of a
// whole store finds each of its goods at once, not by a walk over the rows taken so far.
class GoodsRows {
public:
    explicit GoodsRows(const RowSet &rows)
    {
        m_at.reserve(rows.rowCount());
        const int f = rows.fieldIndex(u"goodsid");
        for (int r = 0; r < rows.rowCount(); ++r)
            add(rows.value(r, f).toLongLong(), r);
    }
    int find(qint64 goods) const { return m_at.value(goods, -1); }
    void add(qint64 goods, int row)
    {
        if (!m_at.contains(goods))
            m_at.insert(goods, row);
    }

private:
    QHash<qint64, int> m_at;
};

// The goods columns of a row taken from a picker's or an import's row.
void copyGoods(RowSet &rows, int r, const RowSet &from, int k, const char *code, const char *name, const char *model)
{
    rows.setValue(r, u"goodsid", from.value(k, u"goodsid"));
    rows.setValue(r, u"by_goodsno", from.value(k, QString::fromLatin1(code)));
    rows.setValue(r, u"by_goodsname", from.value(k, QString::fromLatin1(name)));
    rows.setValue(r, u"by_goodsmodal", from.value(k, QString::fromLatin1(model)));
    rows.setValue(r, u"by_goodsunit", from.value(k, u"by_goodsunit"));
}

// A new row's place in the store, where the source names one.
void copyStoreArea(RowSet &rows, int r, const RowSet &from, int k)
{
    if (from.value(k, u"storeareaid").toLongLong() <= 0)
        return;
    rows.setValue(r, u"storeareaid", from.value(k, u"storeareaid"));
    rows.setValue(r, u"by_storearea", from.value(k, u"by_storearea"));
}

// The import dialogs of the data-import area: mode and store preset, rows read back
// from their "ClientDataSet1" when they answer "done".
void importRows(BillForm &f, const QString &formClass, const QVariantMap &args,
                const std::function<void(BillForm &, const RowSet &)> &take)
{
    if (!stock::rowsEditable(f))
        return;
    auto dialog = runRegisteredForm(&f, formClass, args, QStringLiteral("导入明细"));
    if (!dialog || !dialog->property("done").toBool())
        return;
    if (const auto *rows = dialog->findChild<RowSet *>(QStringLiteral("ClientDataSet1")))
        take(f, *rows);
}

void hideCostColumns(DataGrid *grid)
{
    if (!grid || !client::RestrictionApplies(kCostRestriction))
        return;
    for (const char *field : {"price", "plamount"})
        if (const int c = grid->findColumn(QString::fromLatin1(field)); c >= 0)
            grid->setColumnVisible(c, false);
}

// ================================================================ stocktaking

namespace count {

constexpr int kKind = 2;
constexpr int kCodeSeries = 23;
constexpr int kReport = 303;
// The store whose book figures the rows hold (the form's property), so that a change of
// the counted store is told from the box being left again.
const char *const kRowsStore = "rowsStore";

QString storesOfType(BillForm &f)
{
    return QStringLiteral(" a.typeflag=%1 and a.useflag=0").arg(f.value(kType).toInt() == 1 ? 1 : 0);
}

// 盈亏数量 = 实盘数量 − 帐面数量, 盈亏金额 = 盈亏数量 × 单价.
QString postRow(BillForm &f, int r)
{
    RowSet &rows = f.detail().rows();
    // As the save stores them: of the quantities to 2 places, the variance and its amount.
    const auto quantity = [&](const char16_t *field) {
        return Decimal::fromVariant(rows.value(r, field), Decimal::kQuantityPlaces);
    };
    // A count emptied in its cell is one of 0, as its variance shows it, and is sent so.
    stock::emptiedIsZero(rows, r);
    // The server's rule: a count below 0 as stored, to 2 places half up (-0.001 is a
    // count of 0, -0.005 one of -0.01).
    if (quantity(u"qty").isNegative())
        return kNegativeCount;
    const Decimal variance = quantity(u"qty") - quantity(u"accqty");
    rows.setValue(r, u"plqty", variance.toDouble());
    rows.setValue(r, u"plamount", stock::rowAmount(variance, rows.value(r, u"price")).toDouble());
    return {};
}

// The picker's ticked goods of the store: a new row counts the book stock; a goods
// already on the bill keeps its typed count.
void takePicked(BillForm &f, const RowSet &picked)
{
    f.setProperty(kRowsStore, chosen(f, kStore));
    RowSet &rows = f.detail().rows();
    rows.disableControls();
    GoodsRows onBill(rows);
    int last = -1;
    for (int k = 0; k < picked.rowCount(); ++k) {
        if (!picked.value(k, u"by_selectflag").toBool())
            continue;
        const qint64 goods = picked.value(k, u"goodsid").toLongLong();
        int r = onBill.find(goods);
        if (r < 0) {
            r = rows.appendRow();
            onBill.add(goods, r);
            copyStoreArea(rows, r, picked, k);
            copyGoods(rows, r, picked, k, "by_goodsno", "by_goodsname", "by_goodsmodal");
            rows.setValue(r, u"accqty", picked.value(k, u"stock"));
            rows.setValue(r, u"qty", picked.value(k, u"stock"));
            rows.setValue(r, u"price", picked.value(k, u"by_costprice"));
            f.postRow(r);
        }
        last = r;
    }
    rows.enableControls();
    if (last >= 0)
        rows.setCurrentRow(last);
}

// Imported counts: a goods on the bill takes the imported count (a later line replaces an
// earlier one), another goods comes as a new row with the book figures and the store
// place of the import.
void takeImported(BillForm &f, const RowSet &imported)
{
    f.setProperty(kRowsStore, chosen(f, kStore));
    RowSet &rows = f.detail().rows();
    rows.disableControls();
    GoodsRows onBill(rows);
    for (int k = 0; k < imported.rowCount(); ++k) {
        const qint64 goods = imported.value(k, u"goodsid").toLongLong();
        if (goods <= 0)
            continue;
        int r = onBill.find(goods);
        if (r < 0) {
            r = rows.appendRow();
            onBill.add(goods, r);
            copyStoreArea(rows, r, imported, k);
            copyGoods(rows, r, imported, k, "by_goodsno", "by_goodsname", "by_goodsmodal");
            rows.setValue(r, u"accqty", imported.value(k, u"accqty"));
            rows.setValue(r, u"price", imported.value(k, u"price"));
        }
        rows.setValue(r, u"qty", imported.value(k, u"qty"));
        f.postRow(r);
    }
    rows.enableControls();
}

// The counted store changed with rows on the bill: each row takes the book figures and
// the place of the goods in that store, as the one-store picker lists them (none held
// there: a book of 0 and no place; the price stays), and keeps its count. A place or a
// book quantity of the former store would stand against the counted one: the variance
// shown would be the former store's, and the save refuses a place of another store.
void retakeBookFigures(BillForm &f)
{
    const qint64 store = chosen(f, kStore);
    if (store == 0)
        return;
    RowSet &rows = f.detail().rows();
    if (f.property(kRowsStore).toLongLong() == store || rows.isEmpty()) {
        f.setProperty(kRowsStore, store);
        return;
    }
    RowSet held;
    if (!client::OpenQuery(held, client::queryRequest(0, 0, 100, 1, QStringLiteral(" a.storeid=%1").arg(store))))
        return; // tried again when the box is left
    f.setProperty(kRowsStore, store);
    const GoodsRows inStore(held);
    const int current = rows.currentRow();
    rows.disableControls();
    for (int r = 0; r < rows.rowCount(); ++r) {
        const int k = inStore.find(rows.value(r, u"goodsid").toLongLong());
        rows.setValue(r, u"accqty", k >= 0 ? held.value(k, u"stock") : QVariant(0));
        if (k >= 0)
            rows.setValue(r, u"price", held.value(k, u"by_costprice"));
        const bool placed = k >= 0 && held.value(k, u"storeareaid").toLongLong() > 0;
        rows.setValue(r, u"storeareaid", placed ? held.value(k, u"storeareaid") : QVariant());
        rows.setValue(r, u"by_storearea", placed ? held.value(k, u"by_storearea") : QVariant(QString()));
        f.postRow(r);
    }
    rows.enableControls();
    if (current >= 0 && current < rows.rowCount())
        rows.setCurrentRow(current);
}

bool storeChosen(BillForm &f)
{
    // The import counts the store's stock: a name typed in the box and not picked is
    // settled first (the import's key leaves the focus there).
    if (!settleBoxes(f, {kStore}))
        return false;
    if (chosen(f, kStore) != 0)
        return true;
    client::ShowMessage(&f, kNoStore);
    focus(f, kStore);
    return false;
}

QVector<Command> importCommands()
{
    const auto args = [](BillForm &f, int mode) {
        return QVariantMap{{QStringLiteral("mode"), mode},
                           {QStringLiteral("storeId"), chosen(f, kStore)},
                           {QStringLiteral("store"), f.picker(kStore) ? f.picker(kStore)->currentText() : QString()}};
    };
    return {{.name = "importDevice",
             .caption = "从盘点机导入",
             .shortcut = QKeySequence(Qt::CTRL | Qt::Key_P),
             .needsRow = false,
             .run =
                 [args](FrameWindow &w) {
                     auto &f = static_cast<BillForm &>(w);
                     if (storeChosen(f))
                         importRows(f, QStringLiteral("TForm_AA_InToData_Txt1"), args(f, 0), takeImported);
                 }},
            {.name = "importSheet",
             .caption = "从Excel导入",
             .shortcut = QKeySequence(Qt::CTRL | Qt::Key_E),
             .needsRow = false,
             .run = [args](FrameWindow &w) {
                 auto &f = static_cast<BillForm &>(w);
                 if (storeChosen(f))
                     importRows(f, QStringLiteral("TForm_AA_InToData_Excel1"), args(f, 0), takeImported);
             }}};
}

const stock::RowSources &rowSources()
{
    static const stock::RowSources s{
        .pickerClass = QStringLiteral("TForm_AA_GoodsItem_Select2"),
        .pickerArgs = [](BillForm &f) { return QVariantMap{{QStringLiteral("storeId"), chosen(f, kStore)}}; },
        .beforePick =
            [](BillForm &f, QString *field) {
                *field = kStore;
                return chosen(f, kStore) == 0 ? kNoStore : QString();
            },
        .take = takePicked,
        .barcode = false};
    return s;
}

QVector<Column> rowColumns()
{
    QVector<Column> c{
        {.field = "by_storearea", .title = "仓位", .width = 100, .footer = FooterKind::Text, .footerText = "合计"},
        {.field = "by_goodsno", .title = "编号", .width = 100},
        {.field = "by_goodsname", .title = "名称", .width = 120},
        {.field = "by_goodsmodal", .title = "规格", .width = 80},
        {.field = "by_goodsunit", .title = "单位", .width = 40},
        {.field = "accqty", .title = "帐面数量", .width = 65, .footer = FooterKind::Sum},
        {.field = "qty", .title = "实盘数量", .width = 65, .footer = FooterKind::Sum, .editable = true},
        {.field = "plqty", .title = "盈亏数量", .width = 65, .footer = FooterKind::Sum},
        {.field = "price", .title = "单价", .width = 60},
        {.field = "plamount", .title = "盈亏金额", .width = 75, .footer = FooterKind::Sum},
        {.field = "remark", .title = "备注", .width = 150, .editable = true},
    };
    return c;
}

bool printCount(qint64 id, QWidget *parent)
{
    return stock::printBill(QStringLiteral("st_bal"), QStringLiteral("balid"), id, kReport, parent);
}

BillDecl bill(BillMode mode)
{
    const bool entry = mode == BillMode::Entry;
    BillDecl d{
        .formClass = entry ? "TForm_ST_Bal" : "TForm_ST_Bal_Edit1",
        .caption = entry ? "盘点开单" : "修改单据",
        .heading = "盘点开单",
        .family = 2,
        .kind = kKind,
        .table = "st_bal",
        .key = "balid",
        .query = 98,
        .header = stock::codeAndDate() +
                  QVector<EditorField>{
                      {.field = "billtype",
                       .label = "单据类型：",
                       .kind = FieldKind::Choice,
                       .choices = {{.text = "盘点良品", .value = 0}, {.text = "盘点废品", .value = 1}},
                       .initial = "0",
                       .readOnly = !entry},
                      {.field = "storeid", .label = "盘点仓库：", .readOnly = !entry, .displayField = "by_store"},
                      {.field = "departmentid", .label = "业务部门：", .displayField = "by_department"},
                      {.field = "salesmanid", .label = "业务员：", .displayField = "by_salesman"},
                  } +
                  stock::makerAndRemark(100, QStringLiteral("st_baldetail")),
        .detail = {.table = "st_baldetail",
                   .key = "baldetailid",
                   .link = "balid",
                   .query = 99,
                   .columns = rowColumns(),
                   .title = "盘点明细"},
        .rightItem = "22009",
        .auditRight = "2200907",
        .unauditRight = "2201008",
        .rightsOnClick = true,
        .mode = mode,
        .pickers = {stock::storeBox(kStore, storesOfType, QStringLiteral("departmentid")), stock::departmentBox(),
                    stock::salesmanBox()},
        .headerColumns = 3,
        .viewOnlyCaption = "单据明细",
        .printRight = entry ? "2200906" : "",
        .commands = stock::rowCommands(rowSources()) + importCommands(),
        .minimumSize = {835, 500},
        .newBill =
            [](BillForm &f) {
                stock::startBill(f);
                hideCostColumns(f.detail().grid());
                focus(f, kType);
            },
        .loaded =
            [](BillForm &f, const RowSet &header) {
                stock::titleByState(f, header);
                hideCostColumns(f.detail().grid());
                focus(f, QStringLiteral("departmentid"));
            },
        .fieldChanged =
            [](BillForm &f, const QString &field) {
                stock::salesmanBringsDepartment(f, field);
                // The rows stay; a store chosen for them gives them its book figures.
                if (field == kType)
                    f.setChosen(kStore, 0, QString());
                if (field == kStore)
                    retakeBookFigures(f);
            },
        .rowPost = postRow,
        .beforeSave = stock::rowsRequired,
        // The store first, even before a too long remark.
        .beforeFieldChecks =
            [](BillForm &f, bool, QString *field) {
                return stock::firstUnchosen(f, {{kStore, QStringLiteral("盘点仓库不能为空，请重新选择！")}}, field);
            },
        // A refused save goes back to the store in the entry; the editor's store is fixed.
        .refusalFocus = entry ? kStore : QStringLiteral("departmentid"),
        .panel = [](BillForm &f) { return stock::rowStrip(f, rowSources()); },
        .reachedFrom = entry ? "" : "TForm_ST_Bal_Query1, the goods stock views, the serial-number views",
        .closeCaption = "退出(&C)",
        .codeKind = kCodeSeries,
        .ownColumns = true,
        .columnsSavedAs = "盘点开单",
    };
    if (entry)
        d.print = [](qint64 id, QWidget *parent) { printCount(id, parent); };
    return d;
}

const BillRegistrar entryForm(bill(BillMode::Entry));
const BillRegistrar editorForm(bill(BillMode::Edit));

BillListDecl list()
{
    BillListDecl d{
        .list = {.formClass = "TForm_ST_Bal_Query1",
                 .caption = "盘点查询",
                 .query = 98,
                 .key = "balid",
                 .rightItem = "22010",
                 .columns = {{.field = "by_billtype", .title = "单据类型", .width = 60},
                             {.field = "billcode", .title = "单据编号", .width = 125},
                             {.field = "billdate", .title = "制单日期", .width = 70, .display = Display::Date},
                             {.field = "by_store", .title = "盘点仓库", .width = 100},
                             {.field = "by_department", .title = "业务部门", .width = 70},
                             {.field = "by_salesman", .title = "业务员", .width = 70},
                             {.field = "by_op", .title = "制单人", .width = 70},
                             {.field = "empdate", .title = "审核时间", .width = 125},
                             {.field = "by_emp", .title = "审核人", .width = 70},
                             {.field = "remark", .title = "备注", .width = 200}},
                 .searchModes = stock::billSearchModes({{QStringLiteral("按盘点仓库查询"), QStringLiteral("d")},
                                                        {QStringLiteral("按业务部门查询"), QStringLiteral("g")},
                                                        {QStringLiteral("按业务员查询"), QStringLiteral("h")}},
                                                       QStringLiteral("st_baldetail"), QStringLiteral("balid")),
                 .opening =
                     [](PagedList &l) { hideCostColumns(l.findChild<DataGrid *>(QStringLiteral("DBGridEh2"))); }},
        .family = 2,
        .kind = kKind,
        .noun = "盘点单",
        .rows = {.caption = "盘点明细", .query = 99, .columns = rowColumns()},
        .editorClass = "TForm_ST_Bal_Edit1",
        .auditRight = "2201007",
        .unauditRight = "2201008",
        .deleteRight = "2201005",
        .printRight = "2201006",
        .print = [](PagedList &l, qint64 id) { return printCount(id, &l); },
        .logKind = 12,
    };
    d.list.exportRight = QStringLiteral("2201009"); // the area's 06 is 打印, 09 导出
    return finished(d);
}

const BillListRegistrar query(list());

} // namespace count

// ================================================================ cost price adjustment

namespace adjust {

constexpr int kKind = 5;
constexpr int kCodeSeries = 26;
constexpr int kReport = 308;
const char *const kBefore = "figuresBefore"; // goodsid -> the row's old price, new price and rate at its last post

struct Figures {
    double oldPrice = 0, newPrice = 0, rate = 0;
};

double fourPlaces(double v) { return std::round(v * 10000.0) / 10000.0; }

Decimal dec(double v) { return Decimal::fromVariant(v); }

// A posted row: all three figures changed stand; else a changed old price or rate gives
// the new price (old × rate; the rate itself on a goods without cost); else a changed
// new price gives the rate (to 4 places; 0 on a goods without cost).
Figures recompute(const Figures &before, Figures now)
{
    const bool o = now.oldPrice != before.oldPrice, n = now.newPrice != before.newPrice, r = now.rate != before.rate;
    if (o && n && r)
        return now;
    if (o || r) // to 4 places, rounded half up, as the save keeps it (3.3333 × 1.5 is 5, not 4.99995)
        now.newPrice = (now.oldPrice != 0 ? dec(now.oldPrice).times(dec(now.rate), Decimal::kPricePlaces)
                                          : dec(now.rate).rounded(Decimal::kPricePlaces))
                           .toDouble();
    else if (n)
        now.rate = now.oldPrice != 0 ? fourPlaces(now.newPrice / now.oldPrice) : 0;
    return now;
}

Figures figuresOf(const RowSet &rows, int r)
{
    return {number(rows, r, "oldprice"), number(rows, r, "newprice"), number(rows, r, "disc")};
}

// The property is let go of before the insert, so that the map changes in place instead
// of being copied whole for every row posted (a pick of a whole store posts them all).
void remember(BillForm &f, const RowSet &rows, int r)
{
    QVariantMap m = f.property(kBefore).toMap();
    f.setProperty(kBefore, QVariant());
    const Figures x = figuresOf(rows, r);
    m.insert(rows.value(r, u"goodsid").toString(), QVariantList{x.oldPrice, x.newPrice, x.rate});
    f.setProperty(kBefore, m);
}

void rememberAll(BillForm &f)
{
    f.setProperty(kBefore, QVariantMap{});
    const RowSet &rows = f.detail().rows();
    for (int r = 0; r < rows.rowCount(); ++r)
        remember(f, rows, r);
}

QString postRow(BillForm &f, int r)
{
    RowSet &rows = f.detail().rows();
    const QVariantList b = f.property(kBefore).toMap().value(rows.value(r, u"goodsid").toString()).toList();
    const Figures before{b.value(0).toDouble(), b.value(1).toDouble(), b.value(2).toDouble()};
    const Figures x = recompute(before, figuresOf(rows, r));
    rows.setValue(r, u"newprice", x.newPrice);
    rows.setValue(r, u"disc", x.rate);
    // (new − old) × quantity rounded half up to 4 places, as the save stores it.
    const Decimal qty = dec(number(rows, r, "accqty")), change = dec(x.newPrice) - dec(x.oldPrice);
    rows.setValue(r, u"plamount", (qty.isZero() ? change : change.times(qty, Decimal::kPricePlaces)).toDouble());
    remember(f, rows, r);
    return {};
}

// The rate field as a number, which the field then shows as it is saved ("０．８" as
// "0.8"); a text that is none becomes "1".
double rateOf(BillForm &f)
{
    double x = 0;
    if (toNumber(f.value(kRate), &x)) {
        if (const QString kept = typedNumberText(f.value(kRate)); kept != f.value(kRate))
            f.setValue(kRate, kept);
        return x;
    }
    f.setValue(kRate, QStringLiteral("1"));
    return 1;
}

// The whole-bill rate given to every row (each row posted, so its new price follows).
void rateToRows(BillForm &f)
{
    const double x = rateOf(f);
    RowSet &rows = f.detail().rows();
    const int current = rows.currentRow();
    rows.disableControls();
    for (int r = 0; r < rows.rowCount(); ++r) {
        rows.setValue(r, u"disc", x);
        f.postRow(r);
    }
    rows.enableControls();
    if (current >= 0 && current < rows.rowCount())
        rows.setCurrentRow(current);
}

// Goods with stock from the goods picker: a goods on the bill takes the picker's stock
// and cost, another comes as a new row at the bill's rate.
void takePicked(BillForm &f, const RowSet &picked)
{
    RowSet &rows = f.detail().rows();
    const double rate = rateOf(f);
    rows.disableControls();
    GoodsRows onBill(rows);
    for (int k = 0; k < picked.rowCount(); ++k) {
        if (!picked.value(k, u"selectflag").toBool() || picked.value(k, u"goodstock").toDouble() <= 0)
            continue;
        const qint64 goods = picked.value(k, u"goodsid").toLongLong();
        int r = onBill.find(goods);
        if (r < 0) {
            r = rows.appendRow();
            onBill.add(goods, r);
            copyGoods(rows, r, picked, k, "tablecode", "name", "goodsmodal");
            rows.setValue(r, u"disc", rate);
        }
        rows.setValue(r, u"accqty", picked.value(k, u"goodstock"));
        rows.setValue(r, u"oldprice", picked.value(k, u"costprice"));
        f.postRow(r);
    }
    rows.enableControls();
}

// Imported new prices: the rate follows (new ÷ old to 4 places; the new price itself on
// a goods without cost).
void takeImported(BillForm &f, const RowSet &imported)
{
    RowSet &rows = f.detail().rows();
    rows.disableControls();
    GoodsRows onBill(rows);
    for (int k = 0; k < imported.rowCount(); ++k) {
        if (imported.value(k, u"accqty").toDouble() == 0)
            continue;
        const double newPrice = imported.value(k, u"newprice").toDouble();
        const double oldPrice = imported.value(k, u"oldprice").toDouble();
        const qint64 goods = imported.value(k, u"goodsid").toLongLong();
        int r = onBill.find(goods);
        if (r < 0) {
            r = rows.appendRow();
            onBill.add(goods, r);
            copyGoods(rows, r, imported, k, "by_goodsno", "by_goodsname", "by_goodsmodal");
            rows.setValue(r, u"accqty", imported.value(k, u"accqty"));
        }
        rows.setValue(r, u"newprice", newPrice);
        rows.setValue(r, u"oldprice", oldPrice);
        rows.setValue(r, u"disc", fourPlaces(oldPrice != 0 ? newPrice / oldPrice : newPrice));
        f.postRow(r);
    }
    rows.enableControls();
}

const stock::RowSources &rowSources()
{
    static const stock::RowSources s{
        .pickerClass = QStringLiteral("TForm_AA_GoodsItem_Select1"),
        .pickerArgs =
            [](BillForm &) {
                return QVariantMap{{QStringLiteral("goodsFilter"), -1}, {QStringLiteral("useStore"), false}};
            },
        .take = takePicked,
        .barcode = false};
    return s;
}

QVector<Command> importCommands()
{
    return {{.name = "importSheet",
             .caption = "从Excel导入",
             .shortcut = QKeySequence(Qt::CTRL | Qt::Key_E),
             .needsRow = false,
             .run = [](FrameWindow &w) {
                 importRows(static_cast<BillForm &>(w), QStringLiteral("TForm_AA_InToData_Excel1"),
                            {{QStringLiteral("mode"), 1}}, takeImported);
             }}};
}

QVector<Column> rowColumns()
{
    return {
        {.field = "by_goodsno", .title = "编号", .width = 100, .footer = FooterKind::Text, .footerText = "合计"},
        {.field = "by_goodsname", .title = "名称", .width = 120},
        {.field = "by_goodsmodal", .title = "规格型号", .width = 80},
        {.field = "by_goodsunit", .title = "单位", .width = 40},
        {.field = "accqty", .title = "数量", .width = 65, .footer = FooterKind::Sum},
        {.field = "oldprice", .title = "调前单价", .width = 70},
        {.field = "disc", .title = "调价比率", .width = 65, .editable = true},
        {.field = "newprice", .title = "调后单价", .width = 70, .editable = true},
        {.field = "plamount", .title = "盈亏金额", .width = 75, .footer = FooterKind::Sum},
        {.field = "remark", .title = "备注", .width = 150, .editable = true},
    };
}

bool printAdjust(qint64 id, QWidget *parent)
{
    return stock::printBill(QStringLiteral("st_adjust"), QStringLiteral("adjustid"), id, kReport, parent);
}

BillDecl bill(BillMode mode)
{
    const bool entry = mode == BillMode::Entry;
    BillDecl d{
        .formClass = entry ? "TForm_ST_Adjust" : "TForm_ST_Adjust_Edit1",
        .caption = entry ? "调价开单" : "修改单据",
        .heading = "调价开单",
        .family = 2,
        .kind = kKind,
        .table = "st_adjust",
        .key = "adjustid",
        .query = 110,
        .header = stock::codeAndDate() +
                  QVector<EditorField>{
                      {.field = "disc", .label = "调价比率：", .kind = FieldKind::Number, .initial = "1"},
                      {.field = "departmentid", .label = "业务部门：", .displayField = "by_department"},
                      {.field = "salesmanid", .label = "业务员：", .displayField = "by_salesman"},
                  } +
                  stock::makerAndRemark(),
        .detail = {.table = "st_adjustdetail",
                   .key = "adjustdetailid",
                   .link = "adjustid",
                   .query = 111,
                   .columns = rowColumns(),
                   .title = "调价明细"},
        .rightItem = "22015",
        .auditRight = "2201507",
        .unauditRight = "2201608",
        .rightsOnClick = true,
        .mode = mode,
        .pickers = {stock::departmentBox(), stock::salesmanBox(QStringLiteral("by_op"))},
        .headerColumns = 3,
        .viewOnlyCaption = "单据明细",
        .printRight = entry ? "2201506" : "",
        .commands = stock::rowCommands(rowSources()) + importCommands(),
        .minimumSize = {835, 500},
        .newBill =
            [](BillForm &f) {
                stock::startBill(f);
                rememberAll(f);
                focus(f, kRate);
            },
        .loaded =
            [](BillForm &f, const RowSet &header) {
                stock::titleByState(f, header);
                rememberAll(f);
                focus(f, kRate);
            },
        .fieldChanged =
            [](BillForm &f, const QString &field) {
                stock::salesmanBringsDepartment(f, field);
                if (field == kRate && stock::rowsEditable(f))
                    rateToRows(f);
            },
        .rowPost = postRow,
        .beforeSave = stock::rowsRequired,
        // Before the header's own checks, which would refuse a rate that is no number: it
        // becomes 1 on every row, as when the field is left, and only a number is sent.
        .beforeFieldChecks =
            [](BillForm &f, bool, QString *) {
                if (!toNumber(f.value(kRate)))
                    rateToRows(f);
                return QString();
            },
        .refusalFocus = kRate,
        .panel = [](BillForm &f) { return stock::rowStrip(f, rowSources()); },
        .reachedFrom = entry ? "" : "TForm_ST_Adjust_Query1",
        .closeCaption = "退出(&C)",
        .codeKind = kCodeSeries,
        .ownColumns = true,
        .columnsSavedAs = "调价开单",
    };
    if (entry)
        d.print = [](qint64 id, QWidget *parent) { printAdjust(id, parent); };
    return d;
}

const BillRegistrar entryForm(bill(BillMode::Entry));
const BillRegistrar editorForm(bill(BillMode::Edit));

// 按仓库名称查询 is left out: an adjustment names no store.
BillListDecl list()
{
    BillListDecl d{
        .list = {.formClass = "TForm_ST_Adjust_Query1",
                 .caption = "调价查询",
                 .query = 110,
                 .key = "adjustid",
                 .rightItem = "22016",
                 .columns = {{.field = "billcode", .title = "单据编号", .width = 125},
                             {.field = "billdate", .title = "制单日期", .width = 70, .display = Display::Date},
                             {.field = "disc", .title = "调价比率", .width = 65},
                             {.field = "by_department", .title = "业务部门", .width = 70},
                             {.field = "by_salesman", .title = "业务员", .width = 70},
                             {.field = "by_op", .title = "制单人", .width = 70},
                             {.field = "empdate", .title = "审核时间", .width = 125},
                             {.field = "by_emp", .title = "审核人", .width = 70},
                             {.field = "remark", .title = "备注", .width = 200}},
                 .searchModes = stock::billSearchModes({{QStringLiteral("按业务部门查询"), QStringLiteral("g")},
                                                        {QStringLiteral("按业务员查询"), QStringLiteral("h")}},
                                                       QStringLiteral("st_adjustdetail"), QStringLiteral("adjustid"))},
        .family = 2,
        .kind = kKind,
        .noun = "调价单",
        .rows = {.caption = "调价明细", .query = 111, .columns = rowColumns()},
        .editorClass = "TForm_ST_Adjust_Edit1",
        .auditRight = "2201607",
        .unauditRight = "2201608",
        .deleteRight = "2201605",
        .printRight = "2201606",
        .print = [](PagedList &l, qint64 id) { return printAdjust(id, &l); },
        .logKind = 16,
    };
    d.list.exportRight = QStringLiteral("2201609"); // the area's 06 is 打印, 09 导出
    return finished(d);
}

const BillListRegistrar query(list());

} // namespace adjust

} // namespace
