// SPDX-License-Identifier: GPL-3.0-or-later
// 采购订单 and 采购开单 with their editors: purchase orders (family 0, kind 0; queries 39
// and 40) and purchase bills (kind 1, 采购入库 0 / 采购退货 1; queries 41 and 42).
// - The provider box lists providers in use but company 1 and brings the provider's
//   settlement method, department, salesman, invoice kind (bills), balance and price kind.
// - A row's figures follow the purchase row rule (common/linerules.h): the price the
//   operator changed drives the others, tax and total from the business price, the rebate
//   by the goods' terms; leaving 整单折扣 gives every row that discount.
// - New rows come from the goods picker or the bill entry form's barcode panel at the
//   provider's price kind (0 without one), joining the row added by hand of the same
//   goods (and store); on the order entry form also from 当前缺件产品... at price 0;
//   quoted rows (引用单据, on the entry forms and the editors) from open order rows
//   (receipts) or audited receipt rows (returns), from open sales-order or shortage rows
//   (orders); a source row already quoted is not added twice, and a bill takes the
//   quoted bill's header whatever it holds already. The cells 仓库 (bills), 原始单价 and
//   业务单价 have their choosers.
// - Leaving the provider box of an entry form with a name not on file offers the quick
//   add of a provider.
// The server recomputes every figure and counter and refuses what does not hold.
#include "client/common/clientcontext.h"
#include "client/common/datagrid.h"
#include "client/common/gridlayout.h"
#include "client/common/messages.h"
#include "client/common/queryhelpers.h"
#include "client/common/rowset.h"
#include "client/common/textutil.h"
#include "client/frames/billfields.h"
#include "client/frames/billform.h"
#include "client/frames/cellbuttons.h"
#include "client/frames/customerchoice.h"
#include "client/frames/detailgrid.h"
#include "client/frames/formdecl.h"
#include "client/frames/framecore.h"
#include "client/frames/goodsstrip.h"
#include "client/frames/pickers.h"
#include "client/main/sessionsettings.h"
#include "client/print/printreport.h"
#include "common/linerules.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QHash>
#include <QLineEdit>
#include <QToolButton>

namespace {

using namespace vendrel::client::frames;
using vendrel::Decimal;
using vendrel::client::DataGrid;
using vendrel::client::FooterKind;
using vendrel::client::RowSet;
namespace lr = vendrel::linerules;

const QString kProvider = QStringLiteral("providerid");
const QString kDepartment = QStringLiteral("departmentid");
const QString kSalesman = QStringLiteral("salesmanid");
const QString kBillDisc = QStringLiteral("disc");
const QString kStateName = QStringLiteral("purchaseState");
const QString kNoProvider = QStringLiteral("厂商名称不能为空，请重新选择！");
const QString kNoRows = QStringLiteral("明细不能为空，请新增！");
const QString kPay = QStringLiteral("payamount");
const QString kPayAboveTotal = QStringLiteral("本次现结金额(%1)大于总金额(%2)！");
const QString kNoChargeType = QStringLiteral("结算方式不能为空！");
const QString kNoChargeDate = QStringLiteral("结算日期不能为空！");
const QString kProviderFirst = QStringLiteral("请先选择厂商名称！");
const QString kProviderNotFound = QStringLiteral("该厂商名称不存在，请重新选择！");
const QString kAskNewProvider = QStringLiteral("该厂商资料不存在，是否新增？");
constexpr int kOrders = 39, kOrderRows = 40, kBills = 41, kBillRows = 42;
constexpr int kOrderCodeKind = 6, kBillCodeKind = 7;
// The places of the bill's payable, the total the 价税合计 footer shows.
constexpr int kCentPlaces = 2;

// What a purchase form keeps beside its fields: the provider's price kind and each row's
// prices when it was last posted (by storage row).
struct PurchaseState : QObject {
    explicit PurchaseState(QObject *parent) : QObject(parent) { setObjectName(kStateName); }
    int priceKind = 0;
    QHash<int, lr::Prices> posted;
    Decimal appliedDisc = Decimal::fromInt(1); // the whole-bill discount the rows were last given
};

PurchaseState &stateOf(BillForm &f)
{
    auto *s = f.findChild<PurchaseState *>(kStateName);
    return s ? *s : *new PurchaseState(&f);
}

Decimal dec(const QVariant &v) { return Decimal::fromVariant(v); }

bool isBill(const BillForm &f) { return f.declaration().table == QLatin1String("pp_purchase"); }

// ---------------------------------------------------------------- rows

// The prices a row had when it was last posted; a saved row not posted since the bill
// was loaded, the prices it was loaded with (so that the first change of its price or
// discount drives the others); a new row not posted yet, its prices now.
lr::Prices startPrices(BillForm &f, int row, const lr::Prices &now)
{
    const PurchaseState &s = stateOf(f);
    const RowSet &rows = f.detail().rows();
    const int storage = rows.storageRow(row);
    if (const auto it = s.posted.constFind(storage); it != s.posted.constEnd())
        return *it;
    if (rows.value(row, f.declaration().detail.key).toLongLong() <= 0)
        return now;
    auto loaded = [&](const char16_t *field) {
        return dec(rows.originalValue(storage, rows.fieldIndex(QString::fromUtf16(field))));
    };
    return {loaded(u"oldprice"), loaded(u"disc"), loaded(u"newprice")};
}

// The purchase row rule at a post, from the prices the row had when last posted.
QString postRow(BillForm &f, int row)
{
    PurchaseState &s = stateOf(f);
    RowSet &rows = f.detail().rows();
    keepQuantityPlaces(rows, row);
    const int storage = rows.storageRow(row);
    const lr::Prices now{dec(rows.value(row, u"oldprice")), dec(rows.value(row, u"disc")),
                         dec(rows.value(row, u"newprice"))};
    const lr::Prices start = startPrices(f, row, now);
    const bool bill = isBill(f);
    const lr::PurchaseTerms terms{.rebateKind = rows.value(row, u"by_prebatesflag").toInt(),
                                  .perUnit = dec(rows.value(row, u"by_prebatesamount")),
                                  .rate = dec(rows.value(row, u"by_prebatesrate"))};
    const lr::PurchaseRow r =
        lr::purchaseRow(start, now, dec(rows.value(row, u"qty")), dec(rows.value(row, u"taxrate")),
                        bill ? dec(rows.value(row, u"rebatesamount")) : Decimal(), terms);
    rows.setValue(row, u"oldprice", r.prices.oldPrice.toDouble());
    rows.setValue(row, u"disc", r.prices.disc.toDouble());
    rows.setValue(row, u"newprice", r.prices.newPrice.toDouble());
    rows.setValue(row, u"amount", r.totals.amount.toDouble());
    rows.setValue(row, u"taxamount", r.totals.tax.toDouble());
    rows.setValue(row, u"goodsamount", r.totals.total.toDouble());
    if (bill)
        rows.setValue(row, u"rebatesamount", r.rebate.toDouble());
    s.posted.insert(storage, r.prices);
    return {};
}

// Leaving 整单折扣: every row takes the discount, its business price follows.
void giveBillDiscount(BillForm &f)
{
    const Decimal disc = dec(f.value(kBillDisc));
    RowSet &rows = f.detail().rows();
    PurchaseState &s = stateOf(f);
    for (int r = 0; r < rows.rowCount(); ++r) {
        const lr::Prices p = lr::withBillDiscount(
            {dec(rows.value(r, u"oldprice")), dec(rows.value(r, u"disc")), dec(rows.value(r, u"newprice"))}, disc);
        rows.setValue(r, u"disc", p.disc.toDouble());
        rows.setValue(r, u"newprice", p.newPrice.toDouble());
        s.posted.insert(rows.storageRow(r), p);
        f.postRow(r);
    }
}

// Leaving 整单折扣 (or Enter in it): a text that is no number, or one below 0, becomes 1;
// only a discount other than the one the rows were last given goes to the rows, so that
// passing through the box keeps the discounts typed in the rows since.
void takeBillDiscount(BillForm &f)
{
    double typed = 0;
    if (!toNumber(f.value(kBillDisc), &typed) || typed < 0)
        f.setValue(kBillDisc, QStringLiteral("1"));
    else
        f.setValue(kBillDisc, typedNumberText(f.value(kBillDisc)));
    PurchaseState &s = stateOf(f);
    const Decimal disc = dec(f.value(kBillDisc));
    if (disc == s.appliedDisc)
        return;
    giveBillDiscount(f);
    s.appliedDisc = disc;
}

// The list price and discount of a new row by the provider's price kind: the goods'
// column at the whole-bill discount (orders: 1); "historyprice" is the list price and
// discount of the provider's latest audited row of the goods (none, or a failed
// lookup: base price 0 at the whole-bill discount).
lr::Prices newRowPrices(BillForm &f, const QVariantMap &goods)
{
    const QString column = vendrel::client::GetPriceFieldName(stateOf(f).priceKind);
    const Decimal disc = isBill(f) ? dec(f.value(kBillDisc)) : Decimal::fromInt(1);
    if (column == QLatin1String("historyprice")) {
        RowSet &prices = vendrel::client::clientContext().cltCDS2;
        if (vendrel::client::QueryGoodsPrices(0, isBill(f) ? 1 : 0, 0,
                                              goods.value(QStringLiteral("goodsid")).toLongLong(),
                                              f.value(kProvider).toLongLong()) &&
            prices.isActive() && !prices.isEmpty())
            return {dec(prices.value(0, u"price")), dec(prices.value(0, u"disc")), {}};
        return {Decimal(), disc, {}};
    }
    return {column.isEmpty() ? Decimal() : dec(goods.value(column)), disc, {}};
}

// The row a picked or scanned goods joins: a row added by hand of the same goods (and,
// on bills, the same store); a quoted row keeps the quantity its source allows. -1: none.
int joinedRow(BillForm &f, const QVariantMap &goods)
{
    RowSet &rows = f.detail().rows();
    const qint64 goodsId = goods.value(QStringLiteral("goodsid")).toLongLong();
    for (int r = 0; r < rows.rowCount(); ++r)
        if (rows.value(r, u"goodsid").toLongLong() == goodsId && rows.value(r, u"referbillid").toLongLong() <= 0 &&
            (!isBill(f) ||
             rows.value(r, u"storeid").toLongLong() == goods.value(QStringLiteral("storeid")).toLongLong()))
            return r;
    return -1;
}

// A picked or scanned goods: that many more on the row it joins, else a new row at the
// provider's price kind. False when the post was refused.
bool addGoods(BillForm &f, const QVariantMap &goods, double qty)
{
    RowSet &rows = f.detail().rows();
    if (const int r = joinedRow(f, goods); r >= 0) {
        rows.setValue(r, u"qty", rows.value(r, u"qty").toDouble() + qty);
        rows.setCurrentRow(r);
        return f.postRow(r);
    }
    const lr::Prices p = newRowPrices(f, goods);
    const int r = rows.appendRow();
    auto from = [&](const char *c) { return goods.value(QString::fromLatin1(c)); };
    rows.setValue(r, u"goodsid", from("goodsid"));
    rows.setValue(r, u"by_goodsno", from("tablecode"));
    rows.setValue(r, u"by_goodsname", from("name"));
    rows.setValue(r, u"by_goodsmodal", from("goodsmodal"));
    rows.setValue(r, u"by_goodsunit", from("by_goodsunit"));
    if (isBill(f)) {
        rows.setValue(r, u"storeid", from("storeid"));
        rows.setValue(r, u"by_goodsstore", from("by_goodsstore"));
        rows.setValue(r, u"pull", from("pull").toBool());
        rows.setValue(r, u"by_prebatesflag", from("prebatesflag"));
        rows.setValue(r, u"by_prebatesamount", from("prebatesamount"));
        rows.setValue(r, u"by_prebatesrate", from("prebatesrate"));
    }
    rows.setValue(r, u"qty", qty);
    rows.setValue(r, u"oldprice", p.oldPrice.toDouble());
    rows.setValue(r, u"disc", p.disc.toDouble());
    rows.setValue(r, u"newprice", p.oldPrice.toDouble() * p.disc.toDouble());
    rows.setValue(r, u"taxrate", vendrel::client::sessionSettings().purchaserate);
    stateOf(f).posted.remove(rows.storageRow(r));
    rows.setCurrentRow(r);
    return f.postRow(r);
}

// Goods are added only to a bill with its provider.
bool readyForGoods(BillForm &f)
{
    // A provider typed and not picked is settled first (新增明细's key and the quote menu
    // leave the focus in the box), offered as a new one, never read as none.
    if (!settleBoxes(f, {kProvider}))
        return false;
    if (f.value(kProvider).toLongLong() != 0)
        return true;
    vendrel::client::ShowMessage(&f, kProviderFirst);
    f.control(kProvider)->setFocus();
    return false;
}

// 新增明细: the ticked goods of the goods picker, until a post is refused.
void addByPicker(BillForm &f)
{
    if (!billRowsEditable(f) || !readyForGoods(f))
        return;
    auto w = runRegisteredForm(&f, QStringLiteral("TForm_AA_GoodsItem_Select1"),
                               {{QStringLiteral("useStore"), isBill(f)}}, QStringLiteral("选择产品"));
    if (!w || !w->property("picked").toBool())
        return;
    const RowSet *picked = w->findChild<RowSet *>(QStringLiteral("ClientDataSet1"));
    if (!picked)
        return;
    const int tick = picked->fieldIndex(QStringLiteral("selectflag"));
    for (int r = 0; r < picked->rowCount(); ++r)
        if (tick >= 0 && picked->value(r, tick).toBool() && !addGoods(f, picked->rowValues(r), 1))
            return;
}

// 当前缺件产品...: the goods whose good stock is short, ticked in their list, each by its
// shortfall (more on the row of the same goods added by hand), new rows at base price 0
// and discount 1 whatever the provider; no provider is needed.
void addShortGoods(BillForm &f)
{
    if (!billRowsEditable(f))
        return;
    auto w = runRegisteredForm(&f, QStringLiteral("TForm_AA_GoodsItem_Shortstock"), {}, QStringLiteral("当前缺件产品"));
    if (!w || !w->property("picked").toBool())
        return;
    const RowSet *picked = w->findChild<RowSet *>(QStringLiteral("ClientDataSet1"));
    if (!picked)
        return;
    RowSet &rows = f.detail().rows();
    const int tick = picked->fieldIndex(QStringLiteral("selectflag"));
    for (int s = 0; s < picked->rowCount(); ++s) {
        if (tick < 0 || !picked->value(s, tick).toBool())
            continue;
        const QVariantMap goods = picked->rowValues(s);
        const double shortfall = goods.value(QStringLiteral("by_shortstock")).toDouble();
        if (const int r = joinedRow(f, goods); r >= 0) {
            rows.setValue(r, u"qty", rows.value(r, u"qty").toDouble() + shortfall);
            rows.setCurrentRow(r);
            if (!f.postRow(r))
                return;
            continue;
        }
        const int r = rows.appendRow();
        for (const auto &[field, column] :
             {std::pair{u"goodsid", "goodsid"}, std::pair{u"by_goodsno", "tablecode"},
              std::pair{u"by_goodsname", "name"}, std::pair{u"by_goodsmodal", "goodsmodal"},
              std::pair{u"by_goodsunit", "by_goodsunit"}})
            rows.setValue(r, field, goods.value(QString::fromLatin1(column)));
        rows.setValue(r, u"qty", shortfall);
        rows.setValue(r, u"oldprice", 0);
        rows.setValue(r, u"disc", 1);
        rows.setValue(r, u"newprice", 0);
        rows.setValue(r, u"taxrate", vendrel::client::sessionSettings().purchaserate);
        stateOf(f).posted.remove(rows.storageRow(r));
        rows.setCurrentRow(r);
        if (!f.postRow(r))
            return;
    }
}

// ---------------------------------------------------------------- under the grid

// 选择单价 of a row: the price named for the provider into the list price (column 0) or
// the business price (column 1); the row rule derives the rest at the post.
void choosePrice(BillForm &f, int row, int column)
{
    const std::optional<double> price = chooseRowPrice(
        f, row, {.billKind = isBill(f) ? 1 : 0, .column = column, .partnerId = f.value(kProvider).toLongLong()});
    RowSet &rows = f.detail().rows();
    if (!price || row >= rows.rowCount())
        return;
    rows.setValue(row, column == 0 ? u"oldprice" : u"newprice", *price);
    f.postRow(row);
}

QToolButton *stripButton(QWidget *strip, const char *name, const char *caption, std::function<void()> run)
{
    auto *b = new QToolButton(strip);
    b->setObjectName(QString::fromLatin1(name));
    b->setText(QString::fromUtf8(caption));
    QObject::connect(b, &QToolButton::clicked, strip, std::move(run));
    return b;
}

// 引用单据: bills 引用采购订单 and 引用采购入库单, orders 引用销售订单 and 引用缺件申请单.
QToolButton *quoteButton(BillForm &f, QWidget *strip)
{
    return isBill(f) ? vendrel::client::frames::quoteButton(f, strip,
                                                            {QStringLiteral("MenuItem1"), QStringLiteral("MenuItem2")})
                     : vendrel::client::frames::quoteButton(f, strip,
                                                            {QStringLiteral("MenuItem2"), QStringLiteral("MenuItem1")});
}

// The strip under the grid: 新增明细, on the order entry form 当前缺件产品..., 引用单据, on
// the bill entry form 条码扫描 with the barcode panel; the store (bills) and price cell
// buttons.
QWidget *goodsStrip(BillForm &f, bool entry)
{
    const bool bill = isBill(f);
    auto *strip = new QWidget(&f);
    strip->setObjectName(QStringLiteral("PanelGoods"));
    auto *column = new QVBoxLayout(strip);
    column->setContentsMargins(0, 0, 0, 0);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(stripButton(strip, "SpeedButton1", "新增明细", [&f] { addByPicker(f); }));
    // The rows' popup is the bill's own: 新增明细 through the goods picker (a row is never
    // typed in), 删除明细 and 全部删除 each after its question.
    // 我的配置列 of the forms that offer it ends the rows' popup.
    QList<QAction *> more;
    if (QAction *columns = f.command(QStringLiteral("ownColumns")))
        more << columns;
    f.detail().takeRowsFrom(f.command(QStringLiteral("N1")), more);
    if (entry && !bill)
        buttons->addWidget(stripButton(strip, "SpeedButton2", "当前缺件产品...", [&f] { addShortGoods(f); }));
    buttons->addWidget(quoteButton(f, strip));
    if (entry && bill)
        addBarcodePanel(f, strip, column, buttons,
                        {.ready = [&f] { return billRowsEditable(f) && readyForGoods(f); },
                         .scanned = [&f](const QVariantMap &goods, double qty) { addGoods(f, goods, qty); }});
    buttons->addStretch();
    column->addLayout(buttons);
    QVector<CellButtons::Button> cells{{.field = QStringLiteral("oldprice"),
                                        .hint = QStringLiteral("选择单价"),
                                        .run = [&f](int row) { choosePrice(f, row, 0); }},
                                       {.field = QStringLiteral("newprice"),
                                        .hint = QStringLiteral("选择单价"),
                                        .run = [&f](int row) { choosePrice(f, row, 1); }}};
    if (bill)
        cells.prepend({.field = QStringLiteral("by_goodsstore"),
                       .hint = QStringLiteral("选择仓库"),
                       .run = [&f](int row) { chooseRowStore(f, row); }});
    CellButtons::install(f.detail().grid(), cells);
    return strip;
}

// ---------------------------------------------------------------- quotes

struct QuoteSpec {
    QString pickerClass, caption;
    int referType = 0;
    const char16_t *sourceKey; // the source row's key column in the picker's rows
};

// The start price of a row an order quotes from a sales order or a shortage
// application: the provider's last price for "historyprice", else base price 0 at
// discount 1 (the source's prices are the customer's, not the provider's).
lr::Prices quotedOrderPrices(BillForm &f, const QVariant &goodsId)
{
    if (vendrel::client::GetPriceFieldName(stateOf(f).priceKind) == QLatin1String("historyprice"))
        return newRowPrices(f, {{QStringLiteral("goodsid"), goodsId}});
    return {Decimal(), Decimal::fromInt(1), {}};
}

// The quoted bill's header over the purchase bill's, as the source has it (none
// included): provider, settlement method, freight, department and salesman, the
// provider's balance and price kind; a quoted receipt also its invoice kind, invoice
// number and cash paid. The bill date, discount, settlement date and remark stay.
void takeQuotedHeader(BillForm &f, const RowSet &head, bool receipt)
{
    auto has = [&](const QString &column) { return head.fieldIndex(column) >= 0; };
    QVector<std::pair<QString, QString>> chosen{{kProvider, QStringLiteral("by_provider")},
                                                {QStringLiteral("chargetypeid"), QStringLiteral("by_chargetype")},
                                                {QStringLiteral("trafficid"), QStringLiteral("by_traffic")},
                                                {kDepartment, QStringLiteral("by_department")},
                                                {kSalesman, QStringLiteral("by_salesman")}};
    if (receipt)
        chosen.append({QStringLiteral("invoiceid"), QStringLiteral("by_invoice")});
    for (const auto &[field, by] : chosen)
        if (has(field))
            f.setChosen(field, head.fieldValue(field).toLongLong(), head.fieldValue(by).toString());
    QVector<std::pair<QString, QString>> values{{QStringLiteral("by_balance"), QStringLiteral("by_balance")}};
    if (receipt)
        values << std::pair{QStringLiteral("invoiceno"), QStringLiteral("invoiceno")} << std::pair{kPay, kPay};
    for (const auto &[field, column] : values)
        if (has(column))
            f.setValue(field, field == QLatin1String("invoiceno")
                                  ? head.fieldValue(column).toString()
                                  : numberText(dec(head.fieldValue(column)).toDouble()));
    if (has(QStringLiteral("by_pprice")))
        stateOf(f).priceKind = head.fieldValue(u"by_pprice").toInt();
}

// A quoted purchase row on a purchase bill: its store, prices, tax, 需拉货 and the
// goods' rebate terms; a quoted receipt row also its rebate.
void takeQuotedBillRow(RowSet &rows, int r, const RowSet &src, int s, bool receipt)
{
    for (const char16_t *field : {u"storeid", u"by_goodsstore", u"oldprice", u"disc", u"newprice", u"taxrate",
                                  u"by_prebatesflag", u"by_prebatesamount", u"by_prebatesrate"})
        if (src.fieldIndex(QString::fromUtf16(field)) >= 0)
            rows.setValue(r, field, src.value(s, field));
    const char16_t *pull = receipt ? u"pull" : u"by_pull";
    if (src.fieldIndex(QString::fromUtf16(pull)) >= 0)
        rows.setValue(r, u"pull", src.value(s, pull).toBool());
    if (receipt && src.fieldIndex(QStringLiteral("rebatesamount")) >= 0)
        rows.setValue(r, u"rebatesamount", src.value(s, u"rebatesamount"));
}

// The ticked rows of a quoting picker, each source row once on the bill (by
// referbilltype and referbillid), whatever rows and header the bill has already. A
// purchase bill takes the quoted bill's header and keeps the store, prices and tax of
// the purchase rows it quotes. An order quotes only with its provider chosen, takes
// nothing of the quoted header and starts each row at the provider's price at the
// purchase tax rate.
void quote(BillForm &f, const QuoteSpec &q)
{
    if (f.viewOnly() || f.audited())
        return;
    const bool bill = isBill(f);
    // The picker lists the provider's bills: a name typed and not picked is settled first.
    if (!settleBoxes(f, {kProvider}) || (!bill && !readyForGoods(f)))
        return;
    auto w = runRegisteredForm(&f, q.pickerClass, {{kProvider, f.value(kProvider).toLongLong()}}, q.caption);
    if (!w || w->property("Picked").toInt() != 1)
        return;
    const RowSet *head = w->findChild<RowSet *>(QStringLiteral("ClientDataSet1"));
    const RowSet *src = w->findChild<RowSet *>(QStringLiteral("ClientDataSet2"));
    if (!head || !head->isActive() || head->isEmpty() || !src || !src->isActive())
        return;
    const bool receipt = bill && q.referType == 2; // a return quoting a receipt
    if (bill)
        takeQuotedHeader(f, *head, receipt);
    RowSet &rows = f.detail().rows();
    rows.disableControls();
    for (int s = 0; s < src->rowCount(); ++s) {
        if (!src->value(s, u"by_selectflag").toBool())
            continue;
        const qint64 source = src->value(s, q.sourceKey).toLongLong();
        bool held = false;
        for (int r = 0; r < rows.rowCount() && !held; ++r)
            held = rows.value(r, u"referbilltype").toInt() == q.referType &&
                   rows.value(r, u"referbillid").toLongLong() == source;
        if (held)
            continue;
        const int r = rows.appendRow();
        rows.setValue(r, u"referbilltype", q.referType);
        rows.setValue(r, u"referbillid", source);
        rows.setValue(r, u"by_referbillcode", head->fieldValue(u"billcode"));
        for (const char16_t *field : {u"goodsid", u"by_goodsno", u"by_goodsname", u"by_goodsmodal", u"by_goodsunit"})
            rows.setValue(r, field, src->value(s, field));
        if (bill) {
            takeQuotedBillRow(rows, r, *src, s, receipt);
        } else {
            const lr::Prices p = quotedOrderPrices(f, src->value(s, u"goodsid"));
            rows.setValue(r, u"oldprice", p.oldPrice.toDouble());
            rows.setValue(r, u"disc", p.disc.toDouble());
            rows.setValue(r, u"newprice", p.oldPrice.toDouble() * p.disc.toDouble());
            rows.setValue(r, u"taxrate", vendrel::client::sessionSettings().purchaserate);
        }
        // A bill takes what the source leaves: an order row's open quantity, a receipt
        // row's quantity not yet returned (0 once returned in full).
        const double qty = src->value(s, u"qty").toDouble();
        const double open = src->fieldIndex(QStringLiteral("notqty")) >= 0
                                ? src->value(s, u"notqty").toDouble()
                                : qty - src->value(s, u"referqty").toDouble();
        rows.setValue(r, u"qty", bill || open > 0 ? open : qty);
        stateOf(f).posted.remove(rows.storageRow(r));
        f.postRow(r);
    }
    rows.enableControls();
    if (auto *box = f.picker(kProvider)) {
        box->setFocus();
        if (box->lineEdit())
            box->lineEdit()->end(false);
    }
}

Command quoteCommand(const char *name, const char *caption, QuoteSpec spec)
{
    return {.name = name, .caption = caption, .needsRow = false, .run = [spec](FrameWindow &w) {
                if (auto *f = qobject_cast<BillForm *>(&w))
                    quote(*f, spec);
            }};
}

// The quote menu follows the bill type: 引用采购订单 for receipts, 引用采购入库单 for returns.
void enableQuotes(BillForm &f)
{
    const bool receipt = f.value(QStringLiteral("billtype")).toInt() == 0;
    if (QAction *a = f.command(QStringLiteral("MenuItem1")))
        a->setEnabled(receipt);
    if (QAction *a = f.command(QStringLiteral("MenuItem2")))
        a->setEnabled(!receipt);
}

// ---------------------------------------------------------------- header

void takeProvider(BillForm &f)
{
    PickerCombo *box = f.picker(kProvider);
    if (!box || box->chosenId() == 0)
        return;
    const QVariantMap row = box->chosenRow();
    if (row.isEmpty())
        return;
    auto take = [&](const QString &field, const char *by) {
        const qint64 id = row.value(field).toLongLong();
        if (id > 0 && f.control(field))
            f.setChosen(field, id, row.value(QString::fromLatin1(by)).toString());
    };
    take(QStringLiteral("chargetypeid"), "by_chargetype");
    take(kDepartment, "by_department");
    take(kSalesman, "by_salesman");
    if (isBill(f))
        take(QStringLiteral("invoiceid"), "by_invoice");
    f.setValue(QStringLiteral("by_balance"), row.value(QStringLiteral("balance")).toString());
    stateOf(f).priceKind = row.value(QStringLiteral("pprice")).toInt();
}

void fieldChanged(BillForm &f, const QString &field)
{
    if (field == kProvider) {
        takeProvider(f);
    } else if (field == kSalesman) {
        const QVariantMap row = f.picker(kSalesman)->chosenRow();
        if (f.picker(kSalesman)->chosenId() != 0 && row.contains(QStringLiteral("departmentid")))
            f.setChosen(kDepartment, row.value(QStringLiteral("departmentid")).toLongLong(),
                        row.value(QStringLiteral("by_department")).toString());
    } else if (field == kBillDisc) {
        takeBillDiscount(f);
    } else if (field == QLatin1String("billtype")) {
        RowSet &rows = f.detail().rows();
        rows.disableControls();
        while (!rows.isEmpty())
            rows.deleteRow(0);
        rows.enableControls();
        stateOf(f).posted.clear();
        enableQuotes(f);
    }
}

// Leaving the provider box of an entry form with a typed name that is not on file: the
// quick add with the provider role; a saved provider fills the box, else it is emptied.
void offerNewProvider(BillForm &f, PickerCombo &box)
{
    const QString typed = box.currentText();
    std::optional<vendrel::client::frames::QuickAddedCustomer> made;
    if (!typed.isEmpty() && vendrel::client::AskYesNo(&f, kAskNewProvider, QStringLiteral("询问")))
        made = quickAddProvider(&f, typed);
    f.setChosen(kProvider, made ? made->id : 0, made ? made->name : QString());
    f.setValue(QStringLiteral("by_balance"), QStringLiteral("0"));
}

// A save names a missing provider before any text that is too long (the frame checks
// the lengths after beforeFieldChecks), and the rows last.
QString providerFirst(BillForm &f, bool, QString *field)
{
    if (f.value(kProvider).toLongLong() != 0)
        return {};
    *field = kProvider;
    return kNoProvider;
}

QString rowsLast(BillForm &f, bool, QString *) { return f.detail().rows().isEmpty() ? kNoRows : QString(); }

// The footer text of the rows' 价税合计, as the clerk sees it under the grid.
QString amountFooter(BillForm &f)
{
    const DataGrid *grid = f.detail().grid();
    const int column = grid->findColumn(QStringLiteral("goodsamount"));
    return column >= 0 ? grid->footerText(column) : QString();
}

// A purchase bill: the provider, the invoice number's length, then the cash paid now, at
// most the rows' total or that total to the cent as the footer shows it (the payable is
// posted so), whichever is higher, and with a settlement method and date when above 0;
// the frame then checks the remark's length, and the rows come last.
QString billFirstChecks(BillForm &f, bool audit, QString *field)
{
    if (QString why = providerFirst(f, audit, field); !why.isEmpty())
        return why;
    const RowSet &rows = f.detail().rows();
    Decimal total;
    for (int r = 0; r < rows.rowCount(); ++r)
        total += dec(rows.value(r, u"goodsamount"));
    const Decimal pay = dec(f.value(kPay));
    const QString invoiceTooLong = f.tooLong(QStringLiteral("invoiceno"));
    const struct {
        bool fails;
        QString message, field;
    } checks[] = {
        {!invoiceTooLong.isEmpty(), invoiceTooLong, QStringLiteral("invoiceno")},
        {pay > total && pay > total.rounded(kCentPlaces), kPayAboveTotal.arg(f.value(kPay), amountFooter(f)), kPay},
        {pay.isPositive() && f.value(QStringLiteral("chargetypeid")).toLongLong() == 0, kNoChargeType,
         QStringLiteral("chargetypeid")},
        {pay.isPositive() && f.value(QStringLiteral("chargedate")).trimmed().isEmpty(), kNoChargeDate,
         QStringLiteral("chargedate")},
    };
    for (const auto &c : checks)
        if (c.fails) {
            *field = c.field;
            return c.message;
        }
    return {};
}

// Providers in use but the temporary company 1, searched by name, initials, code,
// address, phones and name or initials run together with a phone.
QString providerCondition(const QString &typed)
{
    static const QString rest = QStringLiteral(" and a.useflag=0 and a.provider=1 and a.companyid>1");
    if (typed.isEmpty())
        return QStringLiteral("a.useflag=0 and a.provider=1 and a.companyid>1");
    return companyTextSearch(QLatin1Char('%') + likeText(typed) + QLatin1Char('%')) + rest;
}

QVector<BillPicker> pickers(bool bill, bool entry)
{
    QVector<BillPicker> out{
        {.field = kProvider,
         .profile =
             [entry](BillForm &f) {
                 // An editor names a provider not found; the entry form moves on (and
                 // offers the quick add when the box is left).
                 PickerProfile p = PickerProfile::companies(CompanyColumns::Partner, providerCondition(QString()),
                                                            entry ? QString() : kProviderNotFound);
                 p.idColumn = QStringLiteral("a.companyid");
                 p.condition = [](const QString &typed, qint64 chosen) {
                     return chosen > 0 ? QStringLiteral("(a.companyid=%1)").arg(chosen) : providerCondition(typed);
                 };
                 if (entry)
                     p.leftUnchosen = [&f](PickerCombo &box) { offerNewProvider(f, box); };
                 return p;
             },
         .next = bill ? "invoiceid" : "chargetypeid"},
        {.field = "chargetypeid",
         .profile =
             [](BillForm &) { return PickerProfile::oneColumn(23, "chargetypeid", "该结算方式不存在，请重新选择！"); },
         .next = bill ? "chargedate" : "contractno"},
        {.field = "trafficid",
         .profile =
             [](BillForm &) { return PickerProfile::oneColumn(7, "trafficid", "该货运方式不存在，请重新选择！"); },
         .next = bill ? kDepartment : QStringLiteral("adr")},
        {.field = kDepartment,
         .profile =
             [](BillForm &) { return PickerProfile::oneColumn(25, "departmentid", "该业务部门不存在，请重新选择！"); },
         .next = kSalesman},
        {.field = kSalesman,
         .profile =
             [](BillForm &f) {
                 PickerProfile p = PickerProfile::staff(QStringLiteral("a.useflag=0 and a.salesman=1"),
                                                        QStringLiteral("该业务员不存在，请重新选择！"));
                 p.idColumn = QStringLiteral("a.staffid");
                 p.condition = [&f](const QString &typed, qint64 chosen) {
                     const qint64 dept = f.value(kDepartment).toLongLong();
                     const QString own = dept > 0 ? QStringLiteral(" and a.departmentid=%1").arg(dept) : QString();
                     if (chosen > 0)
                         return QStringLiteral("(a.staffid=%1)").arg(chosen);
                     if (typed.isEmpty())
                         return QStringLiteral(" a.useflag=0 and a.salesman=1") + own;
                     return likeFilled(QStringLiteral(" (a.name like '%%1%' or a.namecode like '%%1%' or "
                                                      "a.tablecode like '%%1%') and a.salesman=1 and a.useflag=0"),
                                       typed) +
                            own;
                 };
                 return p;
             },
         .next = "remark"},
    };
    if (bill)
        out << BillPicker{
            .field = "invoiceid",
            .profile =
                [](BillForm &) { return PickerProfile::oneColumn(13, "invoiceid", "该发票类别不存在，请重新选择！"); },
            .next = "invoiceno"};
    return out;
}

QVector<EditorField> staff() { return {departmentField(), salesmanField()}; }

QVector<EditorField> tail()
{
    return {remarkField(),
            {.field = "billdate", .label = "  制单日期：", .kind = FieldKind::Date},
            {.field = "billcode", .label = "  单据编号：", .readOnly = true},
            {.field = "by_op", .label = "  制单人：", .readOnly = true, .local = true}};
}

QVector<Column> goodsColumns()
{
    return {{.field = "by_goodsno", .title = "编号", .width = 100},
            {.field = "by_goodsname", .title = "名称", .width = 120},
            {.field = "by_goodsmodal", .title = "规格型号", .width = 80},
            {.field = "by_goodsunit", .title = "单位", .width = 40},
            {.field = "qty", .title = "数量", .width = 55, .footer = FooterKind::Sum, .editable = true},
            {.field = "oldprice", .title = "原始单价", .width = 60, .editable = true},
            {.field = "disc", .title = "折扣", .width = 45, .editable = true},
            {.field = "newprice", .title = "业务单价", .width = 60, .editable = true},
            {.field = "amount", .title = "金额", .width = 70, .footer = FooterKind::Sum},
            {.field = "taxrate", .title = "税率", .width = 45, .editable = true},
            {.field = "taxamount", .title = "税额", .width = 65, .footer = FooterKind::Sum},
            {.field = "goodsamount", .title = "价税合计", .width = 75, .footer = FooterKind::Sum}};
}

void start(BillForm &f)
{
    stateOf(f).posted.clear();
    stateOf(f).appliedDisc = Decimal::fromInt(1);
    if (QCheckBox *print = f.printBox())
        print->setChecked(vendrel::client::sessionSettings().defaultprint);
    f.setValue(QStringLiteral("by_op"), vendrel::client::clientContext().op().name);
    f.setValue(QStringLiteral("by_balance"), QStringLiteral("0"));
    if (QWidget *box = f.control(kProvider))
        box->setFocus();
}

void loaded(BillForm &f, const RowSet &head)
{
    stateOf(f).posted.clear();
    stateOf(f).priceKind = head.value(0, u"by_pprice").toInt();
    if (head.fieldIndex(kBillDisc) >= 0 && !head.isEmpty())
        stateOf(f).appliedDisc = dec(head.value(0, u"disc"));
}

// 我的配置列: the rows' columns of this operator, under the title the entry and its
// editor share (the form's columnsSavedAs).
Command columnsCommand()
{
    return {.name = "ownColumns", .caption = "我的配置列", .needsRow = false, .run = [](FrameWindow &w) {
                if (auto *f = qobject_cast<BillForm *>(&w)) {
                    const BillDecl &d = f->declaration();
                    vendrel::client::ConfigureGridColumns(1, d.columnsSavedAs.isEmpty() ? d.caption : d.columnsSavedAs,
                                                          f->detail().grid(), f);
                }
            }};
}

Command addCommand()
{
    return {.name = "N1",
            .caption = "新增明细",
            .shortcut = QKeySequence(Qt::CTRL | Qt::Key_N),
            .needsRow = false,
            .run = [](FrameWindow &w) {
                if (auto *f = qobject_cast<BillForm *>(&w))
                    addByPicker(*f);
            }};
}

// ---------------------------------------------------------------- orders

BillDecl orderBill(bool edit)
{
    BillDecl d{
        .formClass = edit ? "TForm_PP_Order_Edit1" : "TForm_PP_Order",
        .caption = edit ? "修改单据" : "采购订单",
        .heading = "采购订单",
        .family = 0,
        .kind = 0,
        .table = "pp_order",
        .key = "orderid",
        .query = kOrders,
        .header =
            QVector<EditorField>{
                {.field = kProvider, .label = "厂商名称：", .kind = FieldKind::Lookup, .displayField = "by_provider"},
                chargeTypeField(),
                // Enter goes 结算方式, 合同号码, 预计到货, 货运方式, 到货地址, then the staff.
                {.field = "contractno",
                 .label = "合同号码：",
                 .maxBytes = 50,
                 .omitWhenEmpty = true,
                 .tooLongText = "合同号码太长！"},
                // No expected arrival until the clerk gives one.
                {.field = "revdate",
                 .label = "预计到货：",
                 .kind = FieldKind::Date,
                 .omitWhenEmpty = true,
                 .clearable = true},
                {.field = "trafficid", .label = "货运方式：", .kind = FieldKind::Lookup, .displayField = "by_traffic"},
                {.field = "adr",
                 .label = "到货地址：",
                 .maxBytes = 100,
                 .omitWhenEmpty = true,
                 .tooLongText = "到货地址太长！"}} +
            staff() +
            QVector<EditorField>{{.field = "by_balance",
                                  .label = "厂商欠款：",
                                  .kind = FieldKind::Number,
                                  .initial = "0",
                                  .readOnly = true,
                                  .local = true}} +
            tail(),
        .detail = {.table = "pp_orderdetail",
                   .key = "orderdetailid",
                   .link = "orderid",
                   .query = kOrderRows,
                   .columns = goodsColumns() +
                              QVector<Column>{{.field = "remark", .title = "备注", .width = 150, .editable = true},
                                              {.field = "by_referbillcode", .title = "引用单号", .width = 125}}},
        .rightItem = "03001",
        .auditRight = "0300107",
        .rightsOnClick = edit,
        .mode = edit ? BillMode::Edit : BillMode::Entry,
        .pickers = pickers(false, !edit),
        .headerColumns = 4,
        .viewOnlyCaption = edit ? "单据明细" : "",
        .printRight = edit ? "" : "0300106",
        .minimumSize = {835, 500},
        .newBill = [](BillForm &f) { start(f); },
        .loaded = loaded,
        .fieldChanged = fieldChanged,
        .rowPost = postRow,
        .beforeSave = rowsLast,
        .beforeFieldChecks = providerFirst,
        .refusalFocus = "adr",
        .panel = [edit](BillForm &f) { return goodsStrip(f, !edit); },
        .reachedFrom = edit ? "TForm_PP_Order_Query1, the stock views" : "",
        .closeCaption = "退出(&C)",
        .codeKind = kOrderCodeKind,
        // One layout of the rows for the entry and its editor, under the entry's title.
        .ownColumns = true,
        .columnsSavedAs = "采购订单",
    };
    d.commands << addCommand()
               << quoteCommand(
                      "MenuItem2", "引用销售订单",
                      {QStringLiteral("TForm_SS_Order_Select1"), QStringLiteral("引用销售订单"), 2, u"orderdetailid"})
               << quoteCommand("MenuItem1", "引用缺件申请单",
                               {QStringLiteral("TForm_ST_Shortstock_Select1"), QStringLiteral("引用缺件申请单"), 3,
                                u"shortstockdetailid"})
               << columnsCommand();
    if (!edit) {
        d.print = [](qint64 id, QWidget *parent) { vendrel::client::PrintReport(0, int(id), QString(), 100, parent); };
        d.commands << Command{.name = "N5", .caption = "当前缺件产品...", .needsRow = false, .run = [](FrameWindow &w) {
                                  if (auto *f = qobject_cast<BillForm *>(&w))
                                      addShortGoods(*f);
                              }};
    }
    return d;
}

const BillRegistrar orderEntry(orderBill(false));
const BillRegistrar orderEditor(orderBill(true));

// ---------------------------------------------------------------- purchase bills

BillDecl purchaseBill(bool edit)
{
    BillDecl d{
        .formClass = edit ? "TForm_PP_Purchase_Edit1" : "TForm_PP_Purchase",
        .caption = edit ? "修改单据" : "采购开单",
        .heading = "采购开单",
        .family = 0,
        .kind = 1,
        .table = "pp_purchase",
        .key = "purchaseid",
        .query = kBills,
        .header =
            QVector<EditorField>{
                {.field = "billtype",
                 .label = "单据类型：",
                 .kind = FieldKind::Choice,
                 .choices = {{.text = "采购入库", .value = 0}, {.text = "采购退货", .value = 1}},
                 .initial = "0",
                 .readOnly = edit},
                {.field = kProvider, .label = "厂商名称：", .kind = FieldKind::Lookup, .displayField = "by_provider"},
                invoiceKindField(),
                invoiceNoField(),
                // Left with a text that is no number, or one below 0: "0".
                {.field = "payamount",
                 .label = "本次现结：",
                 .kind = FieldKind::Number,
                 .initial = "0",
                 .zeroWhenInvalid = true},
                chargeTypeField(),
                // No settlement date until the clerk gives one (a bill paid now needs it).
                {.field = "chargedate",
                 .label = "结算日期：",
                 .kind = FieldKind::Date,
                 .omitWhenEmpty = true,
                 .clearable = true},
                {.field = kBillDisc, .label = "整单折扣：", .kind = FieldKind::Number, .initial = "1"},
                {.field = "by_balance",
                 .label = "厂商欠款：",
                 .kind = FieldKind::Number,
                 .initial = "0",
                 .readOnly = true,
                 .local = true},
                {.field = "trafficid",
                 .label = "货运方式：",
                 .kind = FieldKind::Lookup,
                 .displayField = "by_traffic"}} +
            staff() + tail(),
        .detail =
            {.table = "pp_purchasedetail",
             .key = "purchasedetailid",
             .link = "purchaseid",
             .query = kBillRows,
             .columns =
                 QVector<Column>{{.field = "by_goodsstore",
                                  .title = "仓库",
                                  .width = 80,
                                  .footer = FooterKind::Text,
                                  .footerText = "合计"}} +
                 goodsColumns() +
                 QVector<Column>{
                     {.field = "rebatesamount",
                      .title = "返利金额",
                      .width = 65,
                      .footer = FooterKind::Sum,
                      .editable = true},
                     {.field = "pull", .title = "需拉货", .width = 45, .display = Display::Check, .editable = true},
                     {.field = "remark", .title = "备注", .width = 150, .editable = true},
                     {.field = "by_referbillcode", .title = "引用单号", .width = 125}}},
        .rightItem = "03003",
        .auditRight = "0300307",
        .rightsOnClick = edit,
        .mode = edit ? BillMode::Edit : BillMode::Entry,
        .pickers = pickers(true, !edit),
        .headerColumns = 4,
        .viewOnlyCaption = edit ? "单据明细" : "",
        .printRight = edit ? "" : "0300306",
        .minimumSize = {835, 500},
        .newBill =
            [](BillForm &f) {
                start(f);
                enableQuotes(f);
            },
        .loaded =
            [](BillForm &f, const RowSet &head) {
                loaded(f, head);
                enableQuotes(f);
            },
        .fieldChanged = fieldChanged,
        .rowPost = postRow,
        .beforeSave = rowsLast,
        .beforeFieldChecks = billFirstChecks,
        .refusalFocus = kPay,
        .panel = [edit](BillForm &f) { return goodsStrip(f, !edit); },
        .reachedFrom = edit ? "TForm_PP_Purchase_Query1, the stock views" : "",
        .closeCaption = "退出(&C)",
        .codeKind = kBillCodeKind,
        // The entry's layout of the rows, which its editor shows and changes.
        .ownColumns = true,
        .columnsSavedAs = "采购开单",
    };
    d.commands << addCommand()
               << quoteCommand(
                      "MenuItem1", "引用采购订单",
                      {QStringLiteral("TForm_PP_Order_Select1"), QStringLiteral("引用采购订单"), 1, u"orderdetailid"})
               << quoteCommand("MenuItem2", "引用采购入库单",
                               {QStringLiteral("TForm_PP_Purchase_Select1"), QStringLiteral("引用采购入库单"), 2,
                                u"purchasedetailid"});
    if (edit) // the entry applies the layout, its editor alone offers 我的配置列
        d.commands << columnsCommand();
    if (!edit)
        // A return prints on its own report; the form still holds the saved bill's type.
        d.print = [](qint64 id, QWidget *parent) {
            const auto *f = qobject_cast<BillForm *>(parent);
            vendrel::client::PrintReport(0, int(id), QString(),
                                         f && f->value(QStringLiteral("billtype")).toInt() == 1 ? 102 : 101, parent);
        };
    return d;
}

const BillRegistrar billEntry(purchaseBill(false));
const BillRegistrar billEditor(purchaseBill(true));

} // namespace
