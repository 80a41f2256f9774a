// SPDX-License-Identifier: GPL-3.0-or-later
// 领用开单, 修改单据, 领用查询 and the requisition of a service order's parts: the
// requisition bills (family 2, kind 8; server queries 134 and 135). A bill moves goods
// between a company store and a staff store (领良品 0, 退良品 1) or hands waste goods in
// to a company waste store (退废品 2, no out store); its kind decides which stores the
// two boxes offer and whose stock the goods picker lists. Rows come from the one-store
// goods picker or the barcode frame, a goods already on a row of its own gets more
// quantity; prices are the ledger's at audit, so none is entered. Rows quoted from a
// service order's part lines carry the line (referbilltype 1 installation, 2 repair)
// and hold no more than it.
//
// The list adds 折废 / 反折废 (a scrapped bill, state 2, is only deleted or looked at)
// and opens the repair order a row was quoted from.
#include "client/common/clientcontext.h"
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
#include "client/frames/querydesk.h"
#include "client/main/sessionsettings.h"
#include "client/session/appsrvdisp.h"
#include "client/stock/stockbill.h"

#include <QAction>
#include <QBoxLayout>
#include <QCheckBox>

namespace {

using namespace vendrel::client::frames;
using vendrel::client::FooterKind;
using vendrel::client::RowSet;
namespace stock = vendrel::client::stock;
namespace client = vendrel::client;

constexpr int kBillsQuery = 134;
constexpr int kRowsQuery = 135;
constexpr int kPartsQuery = 208;
constexpr int kRepairWorksQuery = 91;
constexpr int kCodeSeries = 30;
constexpr int kReport = 311;
const QString kType = QStringLiteral("billtype");
const QString kOut = QStringLiteral("outstoreid");
const QString kIn = QStringLiteral("instoreid");
const QString kSalesman = QStringLiteral("salesmanid");
constexpr QLatin1String kOpenRepair("openRepair");
constexpr QLatin1String kScrap("scrap");

// The kinds of a requisition.
enum Kind { DrawGood = 0, ReturnGood = 1, ReturnWaste = 2 };

const QString kCompanyGood = QStringLiteral("a.typeflag=0 and a.useflag=0 and a.companyflag=0");
const QString kStaffGood = QStringLiteral("a.typeflag=0 and a.useflag=0 and a.companyflag=1");
const QString kCompanyWaste = QStringLiteral("a.typeflag=1 and a.useflag=0 and a.companyflag=0");

int kindOf(BillForm &f) { return f.value(kType).toInt(); }

// The stores a box offers for the bill's kind.
QString outStores(BillForm &f)
{
    switch (kindOf(f)) {
    case DrawGood:
        return kCompanyGood;
    case ReturnGood:
        return kStaffGood;
    default:
        return kCompanyWaste; // the box is disabled
    }
}

QString inStores(BillForm &f)
{
    switch (kindOf(f)) {
    case DrawGood:
        return kStaffGood;
    case ReturnGood:
        return kCompanyGood;
    default:
        return kCompanyWaste;
    }
}

// The store whose stock the rows come from: the in store of a 退废品 bill, else the out store.
QString sourceStore(BillForm &f) { return kindOf(f) == ReturnWaste ? kIn : kOut; }

bool printDraw(qint64 id, QWidget *parent)
{
    return stock::printBill(QStringLiteral("st_draw"), QStringLiteral("drawid"), id, kReport, parent);
}

// ---------------------------------------------------------------- the repair order of a row

// The repair order whose work order holds the part line a row quotes (referbilltype 2),
// opened view-only; nothing for other rows. Query 91 lists the repair work orders.
void openQuotedRepair(QWidget *parent, const RowSet &rows)
{
    if (rows.isEmpty() || rows.fieldValue(u"referbilltype").toInt() != 2)
        return;
    RowSet works;
    const QString condition =
        QStringLiteral(" a.billtype=1 and exists(select 1 from aa_goodsdetail x where a.workdetailid=x.workdetailid "
                       "and x.goodsdetailid=%1)")
            .arg(rows.fieldValue(u"referbillid").toLongLong());
    if (!client::OpenQuery(works, client::queryRequest(0, 0, kRepairWorksQuery, 1, condition)) || works.isEmpty())
        return;
    openBill(parent, QStringLiteral("TForm_RP_Detail"),
             {.kind = 13, .id = works.value(0, u"referbillid").toLongLong(), .viewOnly = true},
             QStringLiteral("维修明细"));
}

// ---------------------------------------------------------------- the bill

enum class Variant { Entry, Editor, Business };

// The out-store box is closed to a 退废品 bill; the focus goes to the first open store box.
void applyKind(BillForm &f)
{
    const bool waste = kindOf(f) == ReturnWaste;
    if (waste)
        f.setChosen(kOut, 0, QString());
    if (QWidget *out = f.control(kOut))
        out->setEnabled(!waste && !f.viewOnly() && !f.audited());
}

void focusStores(BillForm &f)
{
    QWidget *out = f.control(kOut);
    QWidget *box = out && out->isEnabled() ? out : f.control(kIn);
    if (box)
        box->setFocus();
}

void rememberStores(BillForm &f) { stock::rememberChoices(f, {kType, kOut, kIn}); }

// The part lines of the service order the desk sent, each a row quoting its line.
void loadOrderParts(BillForm &f)
{
    const qint64 order = f.property("serviceorderid").toLongLong();
    const bool install = f.property("IsInstallOrder").toInt() == 1;
    if (order <= 0)
        return;
    RowSet parts;
    const QString condition =
        QStringLiteral(" b.companyflag=1 and exists(select 1 from aa_workdetail x where a.workdetailid=x.workdetailid "
                       "and x.billstate=1 and x.billtype=%1 and x.referbillid=%2)")
            .arg(install ? 0 : 1)
            .arg(order);
    if (!client::OpenQuery(parts, client::queryRequest(0, 0, kPartsQuery, 1, condition)))
        return;
    RowSet &rows = f.detail().rows();
    rows.disableControls();
    for (int p = 0; p < parts.rowCount(); ++p) {
        const int r = rows.appendRow();
        rows.setValue(r, u"goodsid", parts.value(p, u"goodsid"));
        rows.setValue(r, u"qty", parts.value(p, u"qty"));
        rows.setValue(r, u"price", 0);
        rows.setValue(r, u"referbilltype", install ? 1 : 2);
        rows.setValue(r, u"referbillid", parts.value(p, u"goodsdetailid"));
        for (const char *field : {"by_goodsno", "by_goodsname", "by_goodsmodal", "by_goodsunit", "by_referbillcode"})
            rows.setValue(r, QString::fromLatin1(field), parts.value(p, QString::fromLatin1(field)));
        f.postRow(r);
    }
    rows.enableControls();
}

void newBill(BillForm &f, Variant v)
{
    stock::startBill(f);
    applyKind(f);
    if (v == Variant::Business)
        loadOrderParts(f);
    rememberStores(f);
    if (v == Variant::Business)
        focusStores(f);
    else if (QWidget *type = f.control(kType))
        type->setFocus();
}

void loaded(BillForm &f, const RowSet &header)
{
    applyKind(f);
    rememberStores(f);
    stock::titleByState(f, header);
    focusStores(f);
}

void fieldChanged(BillForm &f, const QString &field)
{
    stock::salesmanBringsDepartment(f, field);
    if (field == kType) {
        if (stock::confirmKindChange(f, kType, {kOut, kIn}))
            applyKind(f);
    } else if (field == kOut || field == kIn) {
        stock::storeChanged(f, field, sourceStore(f));
    }
}

// The stores and the salesman, before the remark's length and the rows. The requisition
// forms of their own name a missing out store "仓库仓库", the one opened from a service
// order "出库仓库".
QString requiredBoxes(BillForm &f, QString *field, bool business)
{
    QVector<stock::RequiredBox> boxes;
    if (kindOf(f) != ReturnWaste) // the out-store box is closed to a 退废品 bill
        boxes.append({kOut, business ? QStringLiteral("出库仓库不能为空，请重新选择！")
                                     : QStringLiteral("仓库仓库不能为空，请重新选择！")});
    boxes.append({kIn, QStringLiteral("入库仓库不能为空，请重新选择！")});
    boxes.append({kSalesman, QStringLiteral("业务员不能为空，请重新选择！")});
    return stock::firstUnchosen(f, boxes, field);
}

void answered(BillForm &f, bool, const WriteAnswer &a)
{
    if (!a.ok)
        focusStores(f);
}

const stock::RowSources &rowSources(Variant v)
{
    static const auto make = [](bool barcode, QStringList popupCommands = {}) {
        return stock::RowSources{.pickerClass = QStringLiteral("TForm_AA_GoodsItem_Select2"),
                                 .pickerArgs =
                                     [](BillForm &f) {
                                         const bool waste = kindOf(f) == ReturnWaste;
                                         return QVariantMap{{QStringLiteral("storeId"), stock::chosenId(f, waste ? kIn : kOut)},
                                                            {QStringLiteral("stockBillKind"), waste ? 7 : 6}};
                                     },
                                 .beforePick =
                                     [](BillForm &f, QString *field) {
                                         *field = sourceStore(f);
                                         if (stock::chosenId(f, *field) != 0)
                                             return QString();
                                         return *field == kIn ? QStringLiteral("请先选择入库仓库！")
                                                              : QStringLiteral("请先选择出库仓库！");
                                     },
                                 // A row quoting a service order's part line takes no more than the line.
                                 .same = stock::SameGoods::AddQuantityUnquoted,
                                 // The rows name no store and no price: the bill's stores and the ledger's cost.
                                 .adjust =
                                     [](BillForm &, QVector<stock::GoodsLine> &lines) {
                                         for (stock::GoodsLine &l : lines) {
                                             l.price = 0;
                                             l.storeId = 0;
                                         }
                                     },
                                 .barcode = barcode,
                                 .popupCommands = popupCommands};
    };
    static const stock::RowSources withBarcode = make(true);
    static const stock::RowSources plain = make(false);
    // The editor's rows also open the repair order a row quotes.
    static const stock::RowSources editing = make(true, {kOpenRepair});
    return v == Variant::Business ? plain : v == Variant::Editor ? editing : withBarcode;
}

QVector<EditorField> headerFields(Variant v)
{
    return stock::codeAndDate() +
           QVector<EditorField>{
               {.field = "billtype",
                .label = "单据类型：",
                .kind = FieldKind::Choice,
                .choices = {{.text = "领良品", .value = 0},
                            {.text = "退良品", .value = 1},
                            {.text = "退废品", .value = 2}},
                .initial = "0",
                .readOnly = v != Variant::Entry},
               {.field = "outstoreid", .label = "出库仓库：", .displayField = "by_outstore"},
               {.field = "instoreid", .label = "入库仓库：", .displayField = "by_instore"},
               {.field = "departmentid", .label = "业务部门：", .displayField = "by_department"},
               {.field = "salesmanid", .label = "业务员：", .displayField = "by_salesman"},
           } +
           stock::makerAndRemark();
}

// No prices on screen: the ledger values the move. The quoted order's code last.
const QVector<Column> kRowColumns =
    stock::rowColumns(false, false) + QVector<Column>{{.field = "by_referbillcode", .title = "引用单号", .width = 120}};

// Stores fixed to a 领良品 bill for the desks' requisitions.
QString fixedOut(BillForm &) { return kCompanyGood; }
QString fixedIn(BillForm &) { return kStaffGood; }

BillDecl drawBill(Variant v)
{
    const bool business = v == Variant::Business;
    const BillMode mode = v == Variant::Editor ? BillMode::Edit : BillMode::Entry;
    BillDecl d{
        .formClass = v == Variant::Entry    ? "TForm_ST_Draw"
                     : v == Variant::Editor ? "TForm_ST_Draw_Edit1"
                                            : "TForm_ST_Draw_Business",
        .caption = v == Variant::Editor ? "修改单据" : "领用开单",
        .heading = "领用开单",
        .family = 2,
        .kind = 8,
        .table = "st_draw",
        .key = "drawid",
        .query = kBillsQuery,
        .header = headerFields(v),
        .detail = {.table = "st_drawdetail",
                   .key = "drawdetailid",
                   .link = "drawid",
                   .query = kRowsQuery,
                   .columns = kRowColumns,
                   .title = "领用明细"},
        .rightItem = "22021",
        .auditRight = "2202107",
        .unauditRight = "2202208",
        .rightsOnClick = true,
        .mode = mode,
        .pickers = {stock::storeBox(kOut, business ? fixedOut : outStores, kIn),
                    stock::storeBox(kIn, business ? fixedIn : inStores, QStringLiteral("departmentid")),
                    stock::departmentBox(), stock::salesmanBox()},
        .headerColumns = 3,
        .viewOnlyCaption = "单据明细",
        .printRight = mode == BillMode::Entry ? "2202106" : "",
        .commands = stock::rowCommands(rowSources(v)),
        .minimumSize = {835, 500},
        .newBill = [v](BillForm &f) { newBill(f, v); },
        .loaded = loaded,
        .fieldChanged = fieldChanged,
        .rowPost = stock::postAmount,
        .beforeSave = stock::rowsRequired,
        .beforeFieldChecks = [business](BillForm &f, bool,
                                        QString *field) { return requiredBoxes(f, field, business); },
        .answered = answered,
        .panel = [v](BillForm &f) { return stock::rowStrip(f, rowSources(v)); },
        .reachedFrom = v == Variant::Editor     ? "TForm_ST_Draw_Query1, the stock views"
                       : v == Variant::Business ? "TForm_RP_Control, TForm_IS_Control"
                                                : "",
        .closeCaption = "退出(&C)",
        .closeAfterSave = business,
        .codeKind = kCodeSeries,
        .ownColumns = true,
        .columnsSavedAs = "领用开单",
    };
    if (mode == BillMode::Entry)
        d.print = [](qint64 id, QWidget *parent) { printDraw(id, parent); };
    else
        d.commands << Command{.name = kOpenRepair, .caption = "查看引用单据", .run = [](FrameWindow &w) {
                                  openQuotedRepair(&w, static_cast<BillForm &>(w).detail().rows());
                              }};
    return d;
}

const BillRegistrar entryForm(drawBill(Variant::Entry));
const BillRegistrar editorForm(drawBill(Variant::Editor));
const BillRegistrar businessForm(drawBill(Variant::Business));

// ---------------------------------------------------------------- the list

constexpr int kScrapped = 2;

QVector<SearchMode> searchModes()
{
    return stock::billSearchModes({{QStringLiteral("按出库仓库查询"), QStringLiteral("d")},
                                   {QStringLiteral("按入库仓库查询"), QStringLiteral("e")},
                                   {QStringLiteral("按业务部门查询"), QStringLiteral("g")},
                                   {QStringLiteral("按业务员查询"), QStringLiteral("h")}},
                                  QStringLiteral("st_drawdetail"), QStringLiteral("drawid"));
}

const BillListDecl &drawList();

int currentState(PagedList &list) { return list.rows().isEmpty() ? 0 : list.rows().fieldValue(u"billstate").toInt(); }

// 折废 on an open bill, 反折废 on a scrapped one: the caption and the state rule.
void applyScrap(PagedList &list)
{
    const int state = currentState(list);
    if (QAction *a = list.command(kScrap))
        a->setText(state == kScrapped ? QStringLiteral("反折废") : QStringLiteral("折废"));
    list.setCommandEnabled(kScrap, !list.rows().isEmpty() && state != 1 && client::HasRight(QStringLiteral("2202208")));
}

// Scraps an open bill (operation 2, kind 12) or brings a scrapped one back (kind 13);
// the row changes locally.
void scrap(PagedList &list)
{
    RowSet &rows = list.rows();
    const int row = rows.currentRow();
    const int state = currentState(list);
    if (row < 0 || state == 1)
        return;
    const bool back = state == kScrapped;
    if (!client::AskYesNo(&list, back ? QStringLiteral("是否确定【反折废】该领用单？")
                                      : QStringLiteral("是否确定【折废】该领用单？")))
        return;
    const qint64 id = rows.fieldValue(u"drawid").toLongLong();
    const WriteAnswer a = callServer([&](client::AppSrvDisp &s, QVariant &res) {
        QVariant in = client::requestOf({QStringLiteral("2"), QStringLiteral("2"),
                                         back ? QStringLiteral("13") : QStringLiteral("12"), QString::number(id),
                                         QString::number(client::clientContext().currentStaffId())});
        return s.AA_NoPassDelBill(in, res);
    });
    if (!reportWrite(&list, a, back ? QStringLiteral("反折废失败！") : QStringLiteral("折废失败！"))) {
        showStepOutcome(list, drawList(), a, row);
        return;
    }
    if (row < rows.rowCount())
        rows.setValue(row, u"billstate", back ? 0 : kScrapped);
    applyBillListActions(list, drawList());
}

BillListDecl makeDrawList()
{
    BillListDecl d{
        .list = {.formClass = "TForm_ST_Draw_Query1",
                 .caption = "领用查询",
                 .query = kBillsQuery,
                 .key = "drawid",
                 .rightItem = "22022",
                 .columns = {{.field = "by_billtype", .title = "单据类型", .width = 80},
                             {.field = "billcode", .title = "单据编号", .width = 120},
                             {.field = "billdate", .title = "制单日期", .width = 90, .display = Display::Date},
                             {.field = "by_outstore", .title = "出库仓库", .width = 100},
                             {.field = "by_instore", .title = "入库仓库", .width = 100},
                             {.field = "by_department", .title = "业务部门", .width = 90},
                             {.field = "by_salesman", .title = "业务员", .width = 80},
                             {.field = "by_op", .title = "制单人", .width = 80},
                             {.field = "empdate", .title = "审核时间", .width = 130},
                             {.field = "by_emp", .title = "审核人", .width = 80},
                             {.field = "remark", .title = "备注", .width = 150}},
                 .searchModes = searchModes()},
        .family = 2,
        .kind = 8,
        .noun = "领用单",
        .rows = {.caption = "领用明细",
                 .query = kRowsQuery,
                 .columns = kRowColumns,
                 .hint = "双击查看引用单据",
                 .doubleClicked =
                     [](PagedList &list) {
                         if (const RowSet *rows = list.tabRows(0))
                             openQuotedRepair(&list, *rows);
                     }},
        .editorClass = "TForm_ST_Draw_Edit1",
        .auditRight = "2202207",
        .unauditRight = "2202208",
        .deleteRight = "2202205",
        .printRight = "2202206",
        .print = [](PagedList &list, qint64 id) { return printDraw(id, &list); },
        .logKind = 20,
        // A scrapped bill is deleted or looked at, never audited or un-audited.
        .actions =
            [](const RowSet &rows, BillListActions &a) {
                if (rows.fieldValue(u"billstate").toInt() == kScrapped) {
                    a.audit = a.unaudit = false;
                    a.remove = a.edit = true;
                }
            },
    };
    d.list.commands << Command{.name = kScrap,
                               .caption = "折废",
                               .right = "2202208",
                               .run = [](FrameWindow &w) { scrap(static_cast<PagedList &>(w)); }}
                    << helpCommand();
    d.list.sideButtons = {{kScrap, QStringLiteral("BitBtn4")}};
    d.list.popupOrder = billListPopupOrder(); // 折废 beside 删除
    d.list.popupOrder.insert(d.list.popupOrder.indexOf(QStringLiteral("deleteBill")) + 1, kScrap);
    d.list.exportRight = QStringLiteral("2202209"); // the area's 06 is 打印, 09 导出
    d.actionsApplied = applyScrap;
    // Open bills in red, scrapped ones on magenta, selected too.
    const auto scrapped = [](const RowSet &rows, int row) {
        return rows.value(row, u"billstate").toInt() == kScrapped;
    };
    d.list.painter.stripe = QColor(231, 242, 245);
    d.list.painter.colours = {{.when = scrapped, .brush = QColor(Qt::magenta), .selectedToo = true}};
    d.list.painter.text = [](const RowSet &rows, int row) {
        return rows.value(row, u"billstate").toInt() == 0 ? QColor(Qt::red) : QColor();
    };
    d.list.painter.selectionText = [](const RowSet &rows, int row) {
        return rows.value(row, u"billstate").toInt() == 0 ? QColor(Qt::red) : QColor(Qt::white);
    };
    for (Column &c : d.rows.columns)
        c.editable = false;
    return d;
}

const BillListDecl &drawList()
{
    static const BillListDecl d = makeDrawList();
    return d;
}

const BillListRegistrar query(drawList());

} // namespace
