// SPDX-License-Identifier: GPL-3.0-or-later
// The stock views: 总库存 (TForm_AA_GoodsItem_TotalStock, menu N65) and 分仓库存
// (TForm_AA_GoodsItem_PartStock, menu N67) on the paged list frame, and their modal
// lists written by hand (a few columns, a bill to open, nothing paged):
// TForm_AA_GoodsItem_PartStock2 (the stock of one goods per store),
// _UsestockDetail (the bill lines that reserve it), _OrderqtyDetail (the purchases
// on their way), _PartStock3 (stock rows below their minimum or above their maximum,
// for the navigation page) and _Shortstock (goods whose stock does not cover what is
// reserved, ticked for a purchase order).
//
// Rules:
// - The views only read; every figure is the server's. The operator's own stores are
//   the server's too: queries 24, 37 and 116 answer only those for a restricted
//   operator, whatever the condition says.
// - The account set's hide settings narrow every load once: zero stock (good and
//   waste both zero), negative stock (either below zero).
// - A bill line of a detail list opens its bill by its kind through the form
//   registry with the bill arguments (billArguments, framecore.h), view-only; a kind
//   without a bill form opens nothing.
#include "client/common/clientcontext.h"
#include "client/common/datagrid.h"
#include "client/common/gridsort.h"
#include "client/common/loadingwindow.h"
#include "client/common/messages.h"
#include "client/common/queryhelpers.h"
#include "client/common/rowset.h"
#include "client/frames/pagedlist.h"
#include "client/frames/rowstyle.h"
#include "client/goods/goodssearch.h"
#include "client/main/sessionsettings.h"
#include "client/session/appsrvdisp.h"
#include "common/protocol.h"
#include "platform/widgets/busycursor.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>
#include <memory>

namespace vendrel::client::goods {

using frames::Column;
using frames::Display;
using frames::FrameWindow;
using frames::PagedList;

namespace {

// Declares the stock forms and enters them in the form registry during static initialisation;
// nothing here is called directly by name from a menu. The two paged views are mostly data, with
// small functions for what depends on the session, the current row or the store box. Their
// commands read ids from the current row and hand them on as named arguments, which the modal
// lists turn into an SQL condition when they are constructed. StockList serves four lists from one
// declaration table, while ShortStock builds its own condition from check boxes and reports its
// outcome through dynamic properties. Both modal forms load on their first show, not in the
// constructor.
const QString kNoRows = QStringLiteral("请先选择您要更新的记录！");

Column number(const char *field, const char *title, int width = 70, FooterKind footer = FooterKind::None)
{
    // A footer of FooterKind::Sum is asked for by the caller column by column, because adding up
    // prices would make no sense while adding up quantities does.
    return {.field = field, .title = title, .width = width, .display = Display::Number, .footer = footer};
}

// The first column of a grid with sums: 合计 in its footer.
Column totalCaption(const char *field, const char *title, int width)
{
    return {.field = field, .title = title, .width = width, .footer = FooterKind::Text, .footerText = "合计"};
}

// ---------------------------------------------------------------- opening other forms

void openForm(QWidget *parent, const QString &formClass, const QVariantMap &args, const QString &caption)
{
    // The returned window is dropped, so it is destroyed at the end of this statement. A caller
    // that needs a result from the form must keep the pointer, as adjustPrices does.
    frames::runRegisteredForm(parent, formClass, args, caption);
}

// The stock movement drill-down (the trade reports' TForm_RE_ST_Stock_Detail1) over all
// movements of the goods (report 9); nothing on an empty list.
void openStockMovements(FrameWindow &form, const QString &condition)
{
    // The cast is unchecked, so form must be a PagedList; the commands that come here belong to
    // the two paged views. The condition must start with " and", as it continues one the report
    // already has.
    if (static_cast<PagedList &>(form).rows().isEmpty())
        return;
    openForm(&form, QStringLiteral("TForm_RE_ST_Stock_Detail1"),
             {{QStringLiteral("ReportNo"), 9}, {QStringLiteral("ReportCondition"), condition}},
             QStringLiteral("出入库明细"));
}

void openReserved(QWidget *parent, qint64 goodsId, qint64 storeId)
{
    // A storeId of 0 means all stores: byStore is then 0 and the list's condition leaves the store
    // out. With goods 15 and store 3 the list asks for " a.goodsid=15 and a.storeid=3".
    openForm(parent, QStringLiteral("TForm_AA_GoodsItem_UsestockDetail"),
             {{QStringLiteral("goodsId"), goodsId},
              {QStringLiteral("byStore"), storeId > 0 ? 1 : 0},
              {QStringLiteral("storeId"), storeId}},
             QStringLiteral("占用库存明细"));
}

// The bill form of a reserving or ordered line, by the line's bill kind.
QString reservingBillForm(int kind, const QString &billType)
{
    // The kind alone picks the form, except for kind 3, where the bill type text separates retail
    // from the other sales. Kinds 7 and 8 share a form, as do 14 and 15. Any other kind gives an
    // empty name, which StockList::openBill takes as nothing to open.
    switch (kind) {
    case 1: return QStringLiteral("TForm_PP_Purchase_Edit1");
    case 2: return QStringLiteral("TForm_SS_Order_Edit1");
    case 3:
        // The comparison is with the exact text the query returns in by_billtype; any other text
        // leads to the Sale2 form.
        return billType == QStringLiteral("零售出库") ? QStringLiteral("TForm_SS_Sale1_Edit1")
                                                      : QStringLiteral("TForm_SS_Sale2_Edit1");
    case 4: return QStringLiteral("TForm_ST_Inout_Edit1");
    case 5: return QStringLiteral("TForm_ST_Allot_Edit1");
    case 6: return QStringLiteral("TForm_ST_Bal_Edit1");
    case 7:
    case 8: return QStringLiteral("TForm_ST_Discombin_Edit1");
    case 9: return QStringLiteral("TForm_ST_Disrecondition_Edit1");
    case 10: return QStringLiteral("TForm_ST_Wastemanage_Edit1");
    case 11: return QStringLiteral("TForm_ST_Draw_Edit1");
    case 12: return QStringLiteral("TForm_IS_Detail");
    case 13: return QStringLiteral("TForm_RP_Detail");
    case 14:
    case 15: return QStringLiteral("TForm_EX_Detail");
    default: return {};
    }
}

QString orderedBillForm(int kind, const QString &)
{
    // The numbers are not those of reservingBillForm: kind 1 is a purchase order here and a
    // purchase there, kind 2 a purchase here and a sales order there. The unused bill type is
    // taken so that both functions fit StockListDecl::billForm.
    return kind == 1 ? QStringLiteral("TForm_PP_Order_Edit1") : kind == 2 ? QStringLiteral("TForm_PP_Purchase_Edit1")
                                                                          : QString();
}

// ---------------------------------------------------------------- the paged views

PagedList &listOf(FrameWindow &form) { return static_cast<PagedList &>(form); }

// Reads the current row, not the ticked ones. A missing value converts to 0, so the commands then
// pass on goods id 0.
qint64 currentGoods(FrameWindow &form) { return listOf(form).rows().fieldValue(u"goodsid").toLongLong(); }

QString namePair(const char *alias)
{
    // The alias is joined in by hand because arg() would fill the %1 that has to wait for the
    // search text. For "f" the result is " (f.name like '%%1%' or f.namecode like '%%1%')".
    const QString a = QString::fromLatin1(alias);
    return QStringLiteral(" (") + a + QStringLiteral(".name like '%%1%' or ") + a + QStringLiteral(".namecode like '%%1%')");
}

// What the account set hides on every load of the goods view.
QString hiddenGoods()
{
    // A goods item with good stock 0 and waste stock 5 passes the zero test, since one of the two
    // is enough. With good stock -1 and waste stock 5 it fails the negative test, which wants both
    // at zero or above. With both settings on, both tests apply.
    QString s;
    if (sessionSettings().hidezerostock)
        s += QStringLiteral(" and (a.goodstock<>0 or a.wastestock<>0)");
    if (sessionSettings().hidenegativestock)
        s += QStringLiteral(" and (a.goodstock>=0 and a.wastestock>=0)");
    return s;
}

QString hiddenStockRows()
{
    // A row of this view carries a single stock figure, so one column is tested where hiddenGoods
    // tests two.
    QString s;
    if (sessionSettings().hidezerostock)
        s += QStringLiteral(" and a.stock<>0");
    if (sessionSettings().hidenegativestock)
        s += QStringLiteral(" and a.stock>=0");
    return s;
}

frames::Command pictureCommand()
{
    // Both paged views use this command. It works for either because their rows carry goodsid,
    // even though the store view does not show it as a column.
    return {.name = "picture", .caption = "浏览图片", .run = [](FrameWindow &form) {
                openForm(&form, QStringLiteral("TForm_AA_GoodsItem_Pic1"),
                         {{QStringLiteral("goodsId"), currentGoods(form)}}, QStringLiteral("产品图片"));
            }};
}

// 批量调价: the ticked rows of the page, adjusted by the price rules' run.
void adjustPrices(FrameWindow &form)
{
    PagedList &list = listOf(form);
    // Without a ticked row the dialog would have nothing to adjust, so the operator is told and
    // the form is not opened.
    if (list.markedCount() == 0) {
        ShowMessage(&form, kNoRows);
        return;
    }
    // The dialog gets plain pointers to the list and its rows, which stay owned by the list, so it
    // must not outlive the list. The window is held here because its property is read after it has
    // run.
    const std::unique_ptr<QWidget> run = frames::runRegisteredForm(
        &form, QStringLiteral("TForm_AA_GoodsItem_Adjust1"),
        {{QStringLiteral("selectedCount"), list.markedCount()},
         {QStringLiteral("listRows"), QVariant::fromValue<QObject *>(&list.rows())},
         {QStringLiteral("list"), QVariant::fromValue<QObject *>(&list)}},
        QStringLiteral("批量调价"));
    // The run may yield no window, hence the null test. The list is read again only when the
    // dialog says prices were changed, so leaving it without a change costs no query.
    if (run && run->property("adjusted").toBool())
        list.refresh();
}

// This object is built during static initialisation, before any session exists. Whatever depends
// on the session, such as the hide settings and the second cost, is therefore given as a function
// that runs later and not as a value. Conditions start with a blank and the suffixes with " and",
// because they are joined as text.
const frames::PagedListRegistrar totalStock({
    .formClass = "TForm_AA_GoodsItem_TotalStock",
    .caption = "总库存",
    .query = 1043,
    .condition = " a.useflag=0",
    .searchSuffix = " and a.useflag=0",
    .table = "aa_goods",
    .key = "goodsid",
    .rightItem = "22003",
    .columns = {{.field = "selectflag",
                 .title = "选中",
                 .width = 40,
                 .display = Display::Check,
                 .sortable = false,
                 .footer = FooterKind::Text,
                 .footerText = "合计"},
                {.field = "tablecode", .title = "编号", .width = 90},
                {.field = "fullname", .title = "全称", .width = 150},
                {.field = "name", .title = "简称", .width = 120},
                {.field = "providerno", .title = "原厂编号", .width = 90},
                number("costprice", "成本单价"),
                number("costprice2", "保外成本单价", 80),
                number("goodstock", "良品库存", 70, FooterKind::Sum),
                number("by_total", "总价值", 80, FooterKind::Sum),
                number("by_usedstock", "占用库存", 70, FooterKind::Sum),
                number("by_orderstock", "在途量", 70, FooterKind::Sum),
                number("wastestock", "废品库存", 70, FooterKind::Sum),
                {.field = "by_goodstype", .title = "类别", .width = 80},
                {.field = "producingarea", .title = "产地", .width = 70},
                {.field = "goodsmodal", .title = "规格型号", .width = 100},
                {.field = "by_goodsunit", .title = "单位", .width = 50},
                {.field = "by_goodsbrand", .title = "品牌", .width = 70},
                {.field = "by_goodsgrade", .title = "等级", .width = 60},
                {.field = "by_goodscolor", .title = "颜色", .width = 60},
                {.field = "by_goodsprovider", .title = "默认厂商", .width = 100},
                {.field = "by_goodsstore", .title = "默认仓库", .width = 80},
                number("by_newprice", "最新进价"),
                number("pprice", "参考进价"),
                number("sprice", "参考售价"),
                number("highprice", "最高进价"),
                number("lowprice", "最低售价"),
                number("lprice1", "批发价1"),
                number("lprice2", "批发价2"),
                number("lprice3", "批发价3"),
                number("lprice4", "批发价4"),
                number("lprice5", "批发价5"),
                number("providerprice", "保内价"),
                number("expressprice1", "厂商配送价", 80),
                number("expressprice2", "物流配送价", 80),
                {.field = "barcode", .title = "条码", .width = 100},
                {.field = "userdef1", .title = "自定义1", .width = 80},
                {.field = "userdef2", .title = "自定义2", .width = 80},
                {.field = "userdef3", .title = "自定义3", .width = 80},
                {.field = "userdef4", .title = "自定义4", .width = 80},
                {.field = "userdef5", .title = "自定义5", .width = 80},
                {.field = "remark", .title = "备注", .width = 150}},
    .searchModes = goodsSearchModes(false),
    .treeKind = 28,
    .treeKey = "goodstypeid",
    .treeLevelcode = "b.levelcode",
    .layoutForm = 18,
    .commands = {{.name = "adjustPrices", .caption = "批量调价", .right = "2200307", .run = adjustPrices},
                 pictureCommand(),
                 {.name = "storeStock",
                  .caption = "分仓库存",
                  .run =
                      [](FrameWindow &form) {
                          // The key goodsId must match the one goodsCondition reads; under another
                          // name the id would convert to 0 and the list would ask for goods 0.
                          openForm(&form, QStringLiteral("TForm_AA_GoodsItem_PartStock2"),
                                   {{QStringLiteral("goodsId"), currentGoods(form)}}, QStringLiteral("分仓库存"));
                      }},
                 {.name = "orderedDetail",
                  .caption = "在途量明细",
                  .run =
                      [](FrameWindow &form) {
                          // The detail covers the goods over all stores, as no store is passed and
                          // its declaration has no store condition.
                          openForm(&form, QStringLiteral("TForm_AA_GoodsItem_OrderqtyDetail"),
                                   {{QStringLiteral("goodsId"), currentGoods(form)}}, QStringLiteral("在途量明细"));
                      }},
                 {.name = "reservedDetail",
                  .caption = "占用库存明细",
                  .run = [](FrameWindow &form) { openReserved(&form, currentGoods(form), 0); }},
                 {.name = "goodMovements",
                  .caption = "良品出入库明细",
                  .run =
                      [](FrameWindow &form) {
                          // typeflag 0 selects the movements of good stock, 1 those of waste. No
                          // store is named, so the movements of all stores are listed.
                          openStockMovements(form, QStringLiteral(" and a.typeflag=0 and a.goodsid=") +
                                                       QString::number(currentGoods(form)));
                      }},
                 {.name = "wasteMovements",
                  .caption = "废品出入库明细",
                  .run =
                      [](FrameWindow &form) {
                          openStockMovements(form, QStringLiteral(" and a.typeflag=1 and a.goodsid=") +
                                                       QString::number(currentGoods(form)));
                      }},
                 frames::helpCommand()},
    .readOnly = true,
    .loadSuffix = hiddenGoods,
    .exportRight = "2200309",
    // Two cost prices: the cost column is the in-warranty one, the other is shown. An
    // operator's own layout keeps its titles and columns.
    .extendTop =
        [](PagedList &list, QBoxLayout *) {
            // Leaving early matters for both steps below: otherwise the second cost would be shown
            // or hidden, and the first renamed, against the operator's own layout.
            if (list.ownLayout())
                return;
            DataGrid *g = list.grid();
            const int second = g->findColumn(QStringLiteral("costprice2"));
            // findColumn gives a negative index when the column is not in the grid, so both
            // lookups are tested before use.
            if (second >= 0)
                g->setColumnVisible(second, sessionSettings().twocost);
            const int first = g->findColumn(QStringLiteral("costprice"));
            // Without two costs the declared title 成本单价 stays, as there is nothing to tell the
            // cost apart from.
            if (first >= 0 && sessionSettings().twocost)
                g->setColumnTitle(first, QStringLiteral("保内成本单价"));
        },
});

// ---------------------------------------------------------------- stock by store

QComboBox *storeBox(PagedList &list) { return list.findChild<QComboBox *>(QStringLiteral("ComboBox2")); }

// The stores of the box's first fill: the company stores, or for a store-bound operator
// his own stores of any kind (the server lists only his).
QString firstStores()
{
    // The text is worked out at each call, so it follows the operator signed in at that time.
    // readsAhead calls it too and must get the same answer as the fill of the box.
    return clientContext().op().storeRestricted ? QStringLiteral(" a.useflag=0")
                                                : QStringLiteral(" a.useflag=0 and a.companyflag=0");
}
// Used for the second fill of the store box, which is no longer limited to company stores.
const QString kStoresInUse = QStringLiteral(" a.useflag=0");

// The aliases in these conditions are those of query 116 and differ from the goods view: goods
// fields stand under d, where the other view has a, and the type tree under e, where it has b.
// Conditions can therefore not be copied between the two declarations.
const frames::PagedListRegistrar partStock({
    .formClass = "TForm_AA_GoodsItem_PartStock",
    .caption = "分仓库存",
    .query = 116,
    .condition = " d.useflag=0",
    .searchSuffix = " and d.useflag=0",
    .key = "partstoreid",
    .rightItem = "22004",
    .columns = {totalCaption("by_storetype", "属性1", 50),
                {.field = "by_companyflag", .title = "属性2", .width = 60},
                {.field = "by_store", .title = "仓库", .width = 90},
                {.field = "by_storearea", .title = "仓位", .width = 70},
                {.field = "by_goodsno", .title = "编号", .width = 90},
                {.field = "by_goodsname", .title = "名称", .width = 140},
                {.field = "by_providerno", .title = "原厂编号", .width = 90},
                {.field = "by_goodscolor", .title = "颜色", .width = 50},
                number("by_goodscostprice", "成本单价"),
                number("stock", "库存", 70, FooterKind::Sum),
                number("by_total", "总价值", 80, FooterKind::Sum),
                number("by_usedstock", "占用库存", 70, FooterKind::Sum),
                {.field = "by_goodstype", .title = "类别", .width = 80},
                {.field = "by_goodsmodal", .title = "规格型号", .width = 100},
                {.field = "by_goodsunit", .title = "单位", .width = 50},
                {.field = "by_goodsbrand", .title = "品牌", .width = 70}},
    .searchModes = {{.caption = "按编号查询", .condition = " d.tablecode like '%%1%'"},
                    {.caption = "按原厂编号查询", .condition = " d.providerno like '%%1%'"},
                    {.caption = "按名称查询",
                     .condition = " (d.name like '%%1%' or d.namecode like '%%1%' or d.fullname like '%%1%')"},
                    {.caption = "按产地查询", .condition = " d.producingarea like '%%1%'"},
                    {.caption = "按规格查询", .condition = " d.goodsmodal like '%%1%'"},
                    {.caption = "按单位查询", .condition = namePair("f")},
                    {.caption = "按品牌查询", .condition = namePair("g")},
                    {.caption = "按条码查询", .condition = " d.barcode like '%%1%' "},
                    {.caption = "按备注查询", .condition = " d.remark like '%%1%' "},
                    {.caption = "按仓位查询", .condition = namePair("c")},
                    {.caption = "显示全部"}},
    .treeKind = 28,
    .treeKey = "goodstypeid",
    .treeLevelcode = "e.levelcode",
    .markField = "",
    .layoutForm = 19,
    .commands = {pictureCommand(),
                 {.name = "movements",
                  .caption = "出入库明细",
                  .run =
                      [](FrameWindow &form) {
                          RowSet &rows = listOf(form).rows();
                          // The view shows the stock kind as text, so it is turned back into the
                          // flag of the movements: 良品 gives 0, any other text 1.
                          const bool good = rows.fieldValue(u"by_storetype").toString() == QStringLiteral("良品");
                          // For good stock of goods 15 in store 3 this gives " and a.typeflag=0
                          // and a.goodsid=15 and a.storeid=3", so the movements match the one row
                          // and not the whole goods.
                          openStockMovements(form,
                                             QStringLiteral(" and a.typeflag=%1 and a.goodsid=%2 and a.storeid=%3")
                                                 .arg(good ? 0 : 1)
                                                 .arg(rows.fieldValue(u"goodsid").toLongLong())
                                                 .arg(rows.fieldValue(u"storeid").toLongLong()));
                      }},
                 {.name = "reservedDetail",
                  .caption = "占用库存明细",
                  .run =
                      [](FrameWindow &form) {
                          RowSet &rows = listOf(form).rows();
                          // Passing the row's store narrows the reservations to it; the goods view
                          // passes 0 in the same place.
                          openReserved(&form, rows.fieldValue(u"goodsid").toLongLong(),
                                       rows.fieldValue(u"storeid").toLongLong());
                      }},
                 frames::helpCommand()},
    .readOnly = true,
    .loadSuffix = hiddenStockRows,
    // The first load shows the first company store; the box then offers every store
    // in use with that one chosen.
    .opening =
        [](PagedList &list) {
            QComboBox *box = storeBox(list);
            // The id must be read before the box is filled again, because the next fill replaces
            // the entries. Entry 0 is not treated as a store, so a box with one entry or none
            // leaves first at 0.
            const qint64 first = box->count() > 1 ? ComboItemId(box, 1) : 0;
            FillComboFromQuery(1, box, 24, kStoresInUse, QStringLiteral("name"), QStringLiteral("storeid"));
            // Entry 0 is the fallback if the remembered store is not among the new entries.
            // Setting the index in code does not emit activated, so neither this nor the loop
            // starts a reload.
            box->setCurrentIndex(0);
            // The store is looked up by id because its position can differ: the second fill also
            // contains stores that the first one left out.
            for (int i = 1; i < box->count(); ++i)
                if (ComboItemId(box, i) == first)
                    box->setCurrentIndex(i);
            // With first = 3 the condition is " b.useflag=0 and a.storeid=3". Without a first
            // store the view opens on all stores in use.
            list.setCondition(first > 0 ? QStringLiteral(" b.useflag=0 and a.storeid=") + QString::number(first)
                                        : QStringLiteral(" b.useflag=0"));
        },
    .exportRight = "2200409",
    .conditionSuffix =
        [](PagedList &list) {
            // Read from the box at the time of the call, so the suffix follows the current choice.
            // An entry without a store id adds nothing and leaves the rows of all stores in.
            const qint64 store = ComboItemId(storeBox(list));
            return store > 0 ? QStringLiteral(" and a.storeid=") + QString::number(store) : QString();
        },
    .extendTop =
        [](PagedList &list, QBoxLayout *bar) {
            auto *box = new QComboBox(&list);
            // storeBox finds the box by this name, and opening and conditionSuffix use the result
            // without a null test. The name must therefore stay, and the box must exist before
            // either of them runs.
            box->setObjectName(QStringLiteral("ComboBox2"));
            box->setMinimumWidth(120);
            // The first store of the first load.
            FillComboFromQuery(1, box, 24, firstStores(), QStringLiteral("name"), QStringLiteral("storeid"));
            // The box goes to position 0 and then the label too, which pushes the box one place
            // on; the label ends up to its left.
            bar->insertWidget(0, box);
            bar->insertWidget(0, new QLabel(QStringLiteral("仓库："), &list));
            // activated fires for a choice by the operator and not for changes made in code. With
            // currentIndexChanged, the refill in opening would set off loads of its own.
            QObject::connect(box, &QComboBox::activated, &list, [&list] { list.reload(); });
            // Enter in the store box, and a store chosen, move on to the search modes.
            frames::leadToSearchModes(list, box);
        },
    // The box's two fills wait for no answer: they go with the layout and the tree; the
    // page, on the first store, after them.
    .readsAhead =
        [] {
            // These are the two store queries that extendTop and opening make, in that order and
            // with the same conditions. If a fill changes its query or condition, the matching
            // request here has to change with it.
            return QList<ListRead>{queryRead(queryRequest(0, 1, 24, 1, firstStores())),
                                   queryRead(queryRequest(0, 1, 24, 1, kStoresInUse))};
        },
});

// ---------------------------------------------------------------- the modal lists

struct StockListDecl {
    // stockLists() fills these fields by position, so a new field in the middle would shift the
    // values of its entries.
    QString formClass;
    QString caption;
    int query;
    QVector<Column> columns;
    // Called with the window's arguments, and once with an empty map at registration, so it must
    // give a usable text when arguments are missing.
    std::function<QString(const QVariantMap &args)> condition;
    std::function<QString(int kind, const QString &billType)> billForm; // none: no 单据
    // Applies to entries that give no size of their own; the short list of stores sets a smaller
    // one.
    QSize minimumSize{835, 500};
};

// A modal list driven by its StockListDecl: the constructor builds commands, buttons and grid, the
// first show loads the rows, and refresh repeats the same query. Lists without a billForm get no
// bill command, button or double click.
class StockList : public FrameWindow {
public:
    // The condition is worked out once from the arguments and kept, so a refresh asks for the same
    // rows. The row set and the grid have this window as parent and are deleted with it.
    StockList(const StockListDecl &decl, const QVariantMap &args, QWidget *owner)
        : FrameWindow(owner), m_decl(decl), m_condition(decl.condition(args)), m_rows(new RowSet(this)),
          m_grid(new DataGrid(this))
    {
        setObjectName(decl.formClass);
        setWindowTitle(decl.caption);
        setMinimumSize(decl.minimumSize);
        m_rows->setObjectName(QStringLiteral("ClientDataSet1"));
        // An empty std::function throws when called, and openBill calls billForm without a test.
        // That is why this command, and the double click further down, are set up only when the
        // declaration has one.
        if (decl.billForm)
            addCommand(QStringLiteral("bill"), QStringLiteral("单据"), QKeySequence(Qt::CTRL | Qt::Key_M),
                       [this] { openBill(); });
        addStandardCommand(frames::cmd::exportRows, [this] { exportGrid(m_grid); });
        addStandardCommand(frames::cmd::refresh, [this] { load(); });
        addStandardCommand(
            frames::cmd::close, [this] { close(); }, false);
        auto *lay = new QVBoxLayout(this);
        lay->setContentsMargins(0, 0, 0, 0);
        auto *bar = new QHBoxLayout;
        // The test on command(name) leaves out the bill button where no such command was added
        // above. Refresh has a command but no button on this bar.
        for (const auto &[name, object] : {std::pair{QStringLiteral("bill"), "SpBtBill"},
                                           std::pair{frames::cmd::exportRows, "SpBtExport"},
                                           std::pair{frames::cmd::close, "SpBtClose"}})
            if (command(name))
                bar->addWidget(commandButton(name, QString::fromLatin1(object), this));
        bar->addStretch();
        lay->addLayout(bar);
        // A copy, because the limit column may be exchanged below while the declaration keeps its
        // own. A missing kind converts to 0 and leaves the minimum column in place.
        QVector<Column> columns = decl.columns;
        // The limit column of the minimum/maximum list follows its mode.
        if (args.value(QStringLiteral("kind")).toInt() == 1)
            for (Column &c : columns)
                if (c.field == QLatin1String("minstock"))
                    c = number("maxstock", "最大库存");
        m_grid->setObjectName(decl.formClass == QLatin1String("TForm_AA_GoodsItem_PartStock2")
                                  ? QStringLiteral("DBGridEh2")
                                  : QStringLiteral("DBGridEh1"));
        m_grid->setRowSet(m_rows);
        m_grid->setColumns(frames::gridColumns(columns));
        // The grid's own sorting by title is switched off because titleClicked is handled below by
        // SortGridByColumn; with both on, one click would be answered twice.
        m_grid->setTitleClickSort(false);
        frames::RowStyle::install(m_grid, {});
        attachPopup(m_grid->view());
        connect(m_grid, &DataGrid::titleClicked, this, [this](int c) { SortGridByColumn(m_grid, c); });
        if (decl.billForm)
            connect(m_grid->view(), &QAbstractItemView::doubleClicked, this, [this] { openBill(); });
        lay->addWidget(m_grid, 1);
        resize(decl.minimumSize);
    }

    void load()
    {
        // The sort of the old rows is cleared first, so the new rows appear in the order the
        // server sends. The controls are disabled while the rows are exchanged and must be enabled
        // again afterwards, or the grid would stay cut off.
        ClearGridSort(*m_rows);
        const LoadingWindow loading;
        m_rows->disableControls();
        OpenQuery(*m_rows, queryRequest(0, 0, m_decl.query, 1, m_condition));
        m_rows->enableControls();
    }

    void openBill()
    {
        // The shortcut can be pressed on an empty list or with no current row, so both are tested
        // before any field is read.
        if (m_rows->isEmpty() || m_rows->currentRow() < 0)
            return;
        // by_referbilltype and by_referbillid are not among the columns of lineColumns; they are
        // read from the row set, so the query must return them all the same.
        const QString form = m_decl.billForm(m_rows->fieldValue(u"by_referbilltype").toInt(),
                                             m_rows->fieldValue(u"by_billtype").toString());
        if (form.isEmpty())
            return;
        // The bill is identified by kind and id together, as the kind decides which form, and so
        // which sort of bill, the id belongs to. The bill type text serves as the caption.
        frames::openBill(this, form,
                         {.kind = m_rows->fieldValue(u"by_referbilltype").toInt(),
                          .id = m_rows->fieldValue(u"by_referbillid").toLongLong(),
                          .viewOnly = true},
                         m_rows->fieldValue(u"by_billtype").toString());
    }

protected:
    void showEvent(QShowEvent *e) override
    {
        FrameWindow::showEvent(e);
        // A window gets a show event again when it is shown after being hidden; the flag keeps
        // that from running the query a second time.
        if (m_shown)
            return;
        // Set before load() so that a show event arriving while the query runs does not start
        // another one.
        m_shown = true;
        load();
    }

private:
    // A copy of the declaration, so the window does not depend on the lifetime of the one it was
    // constructed from.
    StockListDecl m_decl;
    QString m_condition;
    RowSet *m_rows;
    DataGrid *m_grid;
    bool m_shown = false;
};

QString goodsCondition(const QVariantMap &args)
{
    // Converting to a number and back means that only digits, with a sign at most, can enter the
    // SQL text. A missing goodsId gives " a.goodsid=0".
    return QStringLiteral(" a.goodsid=") + QString::number(args.value(QStringLiteral("goodsId")).toLongLong());
}

QVector<Column> lineColumns(const char *qtyTitle)
{
    // Shared by the reserved and the ordered lines, which differ only in the title of the
    // quantity. The footer has its caption under the first column and the sum under by_qty.
    return {totalCaption("by_billtype", "业务类型", 90),
            {.field = "by_billdate", .title = "制单日期", .width = 90, .display = Display::Date},
            {.field = "by_billcode", .title = "单据编号", .width = 110},
            {.field = "by_goodsno", .title = "编号", .width = 90},
            {.field = "by_goodsname", .title = "名称", .width = 140},
            {.field = "by_goodsmodal", .title = "规格型号", .width = 100},
            {.field = "by_goodsunit", .title = "单位", .width = 50},
            number("by_qty", qtyTitle, 70, FooterKind::Sum)};
}

QVector<StockListDecl> stockLists()
{
    // Entries are given by position: form class, caption, query, columns, condition, billForm and
    // size. An empty billForm makes a list without bills, and a size left out falls back to the
    // default.
    return {
        {"TForm_AA_GoodsItem_PartStock2",
         "分仓库存",
         37,
         {{.field = "by_storetype", .title = "属性1", .width = 50},
          {.field = "by_companyflag", .title = "属性2", .width = 60},
          {.field = "by_store", .title = "仓库", .width = 140},
          {.field = "by_storearea", .title = "仓位", .width = 90},
          number("stock", "实际库存"),
          number("by_usedstock", "占用库存")},
         goodsCondition,
         {},
         {560, 380}},
        {"TForm_AA_GoodsItem_UsestockDetail", "占用库存明细", 155, lineColumns("占用量"),
         [](const QVariantMap &args) {
             // The store is added only when byStore is 1. The storeId that openReserved sends
             // along for all stores is 0 and must not become a condition, as it would match no
             // real store.
             QString c = goodsCondition(args);
             if (args.value(QStringLiteral("byStore")).toInt() == 1)
                 c += QStringLiteral(" and a.storeid=") + QString::number(args.value(QStringLiteral("storeId")).toLongLong());
             return c;
         },
         reservingBillForm},
        {"TForm_AA_GoodsItem_OrderqtyDetail", "在途量明细", 154, lineColumns("在途量"), goodsCondition, orderedBillForm},
        {"TForm_AA_GoodsItem_PartStock3",
         "明细",
         116,
         {{.field = "by_storetype", .title = "属性1", .width = 50},
          {.field = "by_companyflag", .title = "属性2", .width = 60},
          {.field = "by_store", .title = "仓库", .width = 90},
          {.field = "by_goodsno", .title = "编号", .width = 90},
          {.field = "by_goodsname", .title = "名称", .width = 140},
          number("minstock", "最小库存"),
          number("stock", "当前库存"),
          number("by_usedstock", "占用库存"),
          {.field = "by_providerno", .title = "原厂编号", .width = 90},
          {.field = "by_goodstype", .title = "类别", .width = 80},
          {.field = "by_goodsmodal", .title = "规格型号", .width = 100},
          {.field = "by_goodsunit", .title = "单位", .width = 50},
          {.field = "by_goodsbrand", .title = "品牌", .width = 70},
          {.field = "by_storearea", .title = "仓位", .width = 70}},
         // The caller's condition as given; without one, every row with a limit.
         [](const QVariantMap &args) {
             // The caller's text is used as the whole condition and so needs no leading " and".
             // The fallback keeps the query from getting an empty condition, also at registration,
             // where no arguments are given.
             const QString c = args.value(QStringLiteral("condition")).toString();
             return c.isEmpty() ? QStringLiteral(" a.partstoreid>0") : c;
         },
         {}},
    };
}

// ---------------------------------------------------------------- short stock

// 当前缺件产品: the goods whose good stock does not cover what is reserved (with the
// minimum stock and the goods on order when ticked), ticked for an order.
class ShortStock : public FrameWindow {
public:
    // Builds the picker without loading it. The caller learns the outcome from the properties
    // saved and picked, which the first show sets to false and confirm sets to its result.
    explicit ShortStock(QWidget *owner) : FrameWindow(owner), m_rows(new RowSet(this)), m_grid(new DataGrid(this))
    {
        setObjectName(QStringLiteral("TForm_AA_GoodsItem_Shortstock"));
        setWindowTitle(QStringLiteral("当前缺件产品"));
        setMinimumSize(835, 500);
        m_rows->setObjectName(QStringLiteral("ClientDataSet1"));
        addCommand(QStringLiteral("confirm"), QStringLiteral("选定"), QKeySequence(Qt::CTRL | Qt::Key_O),
                   [this] { confirm(); });
        addStandardCommand(frames::cmd::refresh, [this] { load(); });
        addStandardCommand(frames::cmd::markAll, [this] { tickAll(true); });
        addStandardCommand(frames::cmd::clearMarks, [this] { tickAll(false); });
        addStandardCommand(
            frames::cmd::close, [this] { close(); }, false);
        auto *lay = new QVBoxLayout(this);
        lay->setContentsMargins(0, 0, 0, 0);
        auto *bar = new QHBoxLayout;
        for (const auto &[name, object] :
             {std::pair{QStringLiteral("confirm"), "SpBtOk"}, std::pair{frames::cmd::refresh, "SpBtRefresh"},
              std::pair{frames::cmd::markAll, "SpBtMarkAll"}, std::pair{frames::cmd::clearMarks, "SpBtClearMarks"},
              std::pair{frames::cmd::close, "SpBtClose"}}) {
            QToolButton *b = commandButton(name, QString::fromLatin1(object), this);
            // The icon text is what a tool button shows, while menus show the action's text. The
            // button thus reads 确定 and the command keeps its name 选定 elsewhere.
            if (name == QLatin1String("confirm"))
                b->defaultAction()->setIconText(QStringLiteral("确定"));
            if (name == frames::cmd::close)
                b->defaultAction()->setText(QStringLiteral("    退出    "));
            bar->addWidget(b);
        }
        bar->addStretch();
        lay->addLayout(bar);
        auto *terms = new QHBoxLayout;
        terms->addWidget(new QLabel(QStringLiteral("缺件条件："), this));
        // A fixed box is ticked and cannot be changed: it displays a term that the condition
        // contains in any case. The other boxes can be ticked and are kept in members for query().
        auto box = [this, terms](const char *name, const char *caption, bool fixed) {
            auto *b = new QCheckBox(QString::fromUtf8(caption), this);
            b->setObjectName(QString::fromLatin1(name));
            b->setChecked(fixed);
            b->setEnabled(!fixed);
            terms->addWidget(b);
            return b;
        };
        // The row of boxes and signs reads as the condition itself: reserved + minimum > good
        // stock + on order. The two fixed boxes are not stored, because query() has no need to ask
        // for them.
        box("CheckBox2", "含占用库存", true);
        terms->addWidget(new QLabel(QStringLiteral("+"), this));
        m_minimum = box("CheckBox3", "含最小库存", false);
        terms->addWidget(new QLabel(QStringLiteral(">"), this));
        box("CheckBox4", "含良品库存", true);
        terms->addWidget(new QLabel(QStringLiteral("+"), this));
        m_ordered = box("CheckBox1", "含在途量", false);
        auto *go = new QPushButton(QStringLiteral("查询"), this);
        go->setObjectName(QStringLiteral("BitBtn1"));
        // In a dialog a push button is otherwise an auto-default button, and Enter could press it
        // and run the query again.
        go->setAutoDefault(false);
        connect(go, &QPushButton::clicked, this, [this] { query(); });
        terms->addWidget(go);
        terms->addStretch();
        lay->addLayout(terms);
        m_grid->setObjectName(QStringLiteral("DBGridEh1"));
        m_grid->setRowSet(m_rows);
        m_grid->setColumns(frames::gridColumns(
            {{.field = "selectflag", .title = "选中", .width = 40, .display = Display::Check},
             {.field = "tablecode", .title = "编号", .width = 90},
             {.field = "name", .title = "名称", .width = 140},
             {.field = "goodsmodal", .title = "规格型号", .width = 100},
             {.field = "by_goodsunit", .title = "单位", .width = 50},
             number("goodstock", "良品库存"),
             number("by_orderstock", "在途量"),
             number("by_usedstock", "占用库存"),
             number("by_minstock", "最小库存"),
             number("by_shortstock", "缺件量"),
             {.field = "by_goodsprovider", .title = "默认厂商", .width = 100}}));
        // Titles are sorted through SortGridByColumn below, so the grid's own title sort is off.
        m_grid->setTitleClickSort(false);
        m_grid->setToolTip(frames::kGridHint);
        // A row counts as marked by its selectflag and not by its selection. The bounds are tested
        // because the grid may ask about a row that the row set no longer has after a reload.
        frames::RowStyle::install(m_grid, {}, [this](int row) {
            return row >= 0 && row < m_rows->rowCount() && m_rows->value(row, u"selectflag").toBool();
        });
        attachPopup(m_grid->view());
        // A press on any cell sets m_cellClicked, which allows a later double click to confirm;
        // only a press in column 0 turns the tick over. selectflag must therefore stay the first
        // of the declared columns.
        connect(m_grid->view(), &QAbstractItemView::pressed, this, [this](const QModelIndex &i) {
            m_cellClicked = true;
            if (i.column() == 0 && !m_rows->isEmpty())
                m_rows->setValue(i.row(), u"selectflag", !m_rows->value(i.row(), u"selectflag").toBool());
        });
        // Space ticks the current row as a click on its tick does.
        m_grid->setMarkKey(true);
        connect(m_grid, &DataGrid::markKeyPressed, this, [this](int row) {
            if (row < m_rows->rowCount())
                m_rows->setValue(row, u"selectflag", !m_rows->value(row, u"selectflag").toBool());
        });
        connect(m_grid, &DataGrid::titleClicked, this, [this](int c) { SortGridByColumn(m_grid, c); });
        // A double click anywhere in the grid, its titles too, picks once a cell was clicked.
        const auto pickOnDoubleClick = [this] {
            // Without this test a double click on a title, made perhaps just to sort, would
            // confirm and close the window before the operator had touched a row.
            if (m_cellClicked)
                confirm();
        };
        connect(m_grid->view(), &QAbstractItemView::doubleClicked, this, pickOnDoubleClick);
        connect(m_grid->view()->horizontalHeader(), &QHeaderView::sectionDoubleClicked, this, pickOnDoubleClick);
        lay->addWidget(m_grid, 1);
        resize(835, 500);
    }

    // 查询: the expression and the condition of the ticked terms.
    void query()
    {
        // A term that is not ticked is replaced by "0", so the two texts keep one shape and stay
        // valid SQL for all four combinations of the boxes.
        const QString m = m_minimum->isChecked() ? QStringLiteral("a.by_minstock") : QStringLiteral("0");
        const QString o = m_ordered->isChecked() ? QStringLiteral("a.by_orderstock") : QStringLiteral("0");
        // The amount short. With 10 reserved, minimum 3, good stock 8 and 4 on order, both boxes
        // ticked give (10+3)-(8+4) = 1; with neither ticked it is (10+0)-(8+0) = 2.
        m_expression = QStringLiteral(" (a.by_usedstock+%1)-(a.goodstock+%2)").arg(m, o);
        // The arguments are swapped against the line above because the stock side comes first
        // here. The comparison is strict, so goods that are covered exactly, such as 12 against
        // 12, are not listed. Both texts must use the same terms, or a listed row could show a
        // shortage of zero or less.
        m_condition = QStringLiteral(" (a.goodstock+%1<a.by_usedstock+%2)").arg(o, m);
        load();
    }

    void load()
    {
        // Reached from the first show, from refresh and from query(). Refresh uses the expression
        // and condition of the last query(), so a box ticked since then has no effect until 查询 is
        // pressed.
        ClearGridSort(*m_rows);
        // Declared outside the block so that the message comes after the loading window is gone
        // and the controls are enabled again.
        QString refusal;
        {
            const LoadingWindow loading;
            m_rows->disableControls();
            // The old rows are closed before the request, so a refused report leaves an empty list
            // and not the result of an earlier query. Ticks set on those rows go with them.
            m_rows->close();
            // The values are read by position: the report number comes first, the expression fifth
            // and the condition sixth. The empty ones hold the places of those in between and
            // after.
            const QVariantList request{QStringLiteral("9"), QStringLiteral("0"), QString(), QString(),
                                       m_expression,        m_condition,         QString()};
            OpenReport(*m_rows, request, &refusal);
            m_rows->enableControls();
        }
        // The operator opened the picker (or pressed 查询): a report closed to him says so.
        if (!refusal.isEmpty())
            ShowMessage(this, refusal);
    }

protected:
    void showEvent(QShowEvent *e) override
    {
        FrameWindow::showEvent(e);
        if (m_shown)
            return;
        // Set ahead of load() for the same reason as in StockList: a further show event must not
        // load again and lose the ticks.
        m_shown = true;
        // Both properties exist from the first show on, so a window closed without confirming
        // answers false to a caller that reads them.
        setProperty("saved", false);
        setProperty("picked", false);
        load();
    }

private:
    void tickAll(bool on)
    {
        if (m_rows->isEmpty())
            return;
        // The current row is noted before the loop and put back after it, so that ticking all rows
        // does not move the operator's place in the list.
        const int current = m_rows->currentRow();
        // The grid is kept out of the loop, which writes row by row, and is connected again once
        // after the last row.
        m_rows->disableControls();
        for (int r = 0; r < m_rows->rowCount(); ++r)
            m_rows->setValue(r, u"selectflag", on);
        m_rows->enableControls();
        m_rows->setCurrentRow(current);
    }

    void confirm()
    {
        // True when the list has rows, whether or not one of them is ticked, so the ticks have to
        // be read from selectflag in the rows. On an empty list the window closes as if it had
        // been left without a choice.
        const bool picked = !m_rows->isEmpty();
        setProperty("saved", picked);
        setProperty("picked", picked);
        if (picked)
            accept();
        else
            close();
    }

    // Row set and grid are children of the window and are deleted with it.
    RowSet *m_rows;
    DataGrid *m_grid;
    // Set in the constructor, before the 查询 button that leads to query() is created.
    QCheckBox *m_minimum = nullptr, *m_ordered = nullptr;
    // The start values mean the same as query() with neither optional box ticked, so the first
    // load matches what the boxes show. If the formula in query() changes, these two need the same
    // change.
    QString m_expression = QStringLiteral(" (a.by_usedstock)-(a.goodstock)");
    QString m_condition = QStringLiteral(" (a.goodstock<a.by_usedstock)");
    // Set by the first press on a cell and not reset afterwards, not even by a reload.
    bool m_cellClicked = false;
    bool m_shown = false;
};

// The value is of no interest; initialising it runs the registrations once at program start,
// before a form can be asked for.
const bool registered = [] {
    for (const StockListDecl &d : stockLists()) {
        frames::FormInfo info;
        info.formClass = d.formClass;
        info.caption = d.caption;
        info.query = d.query;
        // An empty argument map gives the condition in its basic form, such as " a.goodsid=0" for
        // the goods lists and " a.partstoreid>0" for the limit list.
        info.condition = d.condition({});
        // Only the field names are passed on. The list has minstock here even though a window
        // opened with kind 1 shows maxstock in its place.
        for (const Column &c : d.columns)
            info.columns << c.field;
        info.reachedFrom = d.formClass == QLatin1String("TForm_AA_GoodsItem_PartStock3")
                               ? QStringLiteral("the navigation page's stock reminders")
                               : QStringLiteral("TForm_AA_GoodsItem_TotalStock");
        frames::DialogRegistrar<StockList>(info, d);
    }
    // No query, condition or columns are given, because ShortStock gets its rows through
    // OpenReport and not through a numbered query.
    frames::FormInfo info;
    info.formClass = QStringLiteral("TForm_AA_GoodsItem_Shortstock");
    info.caption = QStringLiteral("当前缺件产品");
    info.reachedFrom = QStringLiteral("the purchase order's 当前缺件产品...");
    // The braces are needed: with round brackets around a single name the statement would declare
    // a variable called info, which already exists in this scope.
    frames::DialogRegistrar<ShortStock>{info};
    return true;
}();

} // namespace

} // namespace vendrel::client::goods
