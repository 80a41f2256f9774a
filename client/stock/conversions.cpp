// SPDX-License-Identifier: GPL-3.0-or-later
// 报废翻新开单 and 拆装开单 with their editors: the bills that convert stock.
//
// A scrap/refurbish bill (family 2, kind 4; queries 105 and 106) moves goods from a
// good-goods store into a waste store (报废开单) or back (翻新开单); its rows come from
// the stock of the source store and take their cost there.
//
// A dismantle/assemble bill (kind 3; queries 101 and 102) takes a head product apart
// into its components (拆卸) or builds it from them (组装). Picking the head product
// (query 103) proposes its components (query 104: rated quantity × head quantity, at
// their cost, each in its proposed store) without touching the rows already there;
// leaving the quantity box scales the components of the relation again. Each row keeps
// a store of its own ("选择仓库"). The server values both sides at audit.
#include "client/common/clientcontext.h"
#include "client/common/queryhelpers.h"
#include "client/common/rowset.h"
#include "client/common/textutil.h"
#include "client/frames/billform.h"
#include "client/frames/detailgrid.h"
#include "client/frames/formdecl.h"
#include "client/frames/framecore.h"
#include "client/frames/pickers.h"
#include "client/frames/querydesk.h"
#include "client/main/sessionsettings.h"
#include "client/stock/stockbill.h"
#include "common/decimal.h"

#include <QCheckBox>

namespace {

using namespace vendrel::client::frames;
using vendrel::Decimal;
using vendrel::client::FooterKind;
using vendrel::client::RowSet;
namespace stock = vendrel::client::stock;
namespace client = vendrel::client;

// Two bill forms are described as data and registered at program start, each in an entry and an
// editor variant. Each bill() fills a BillDecl whose hooks point at the functions of its
// namespace: fieldChanged when a box changes, requiredBoxes and rowsRequired before a save,
// postAmount when a row is posted. The functions keep no state of their own; they read and write
// the boxes and detail rows of the form handed to them. Choices are noted when a bill is started
// or loaded, so that a later change of a box can be told from the box merely being left. The
// constants must stay above the registrars, which use them during static initialisation.
const QString kType = QStringLiteral("billtype");
const QString kOut = QStringLiteral("outstoreid");
const QString kIn = QStringLiteral("instoreid");
const QString kStore = QStringLiteral("storeid");
// The head product's boxes share their names with columns of the detail rows: "goodsid", "qty" and
// "price" occur in both. The constants are used for the boxes, through BillForm; the rows are
// reached through the RowSet with literal names.
const QString kHead = QStringLiteral("goodsid");
const QString kQty = QStringLiteral("qty");
const QString kPrice = QStringLiteral("price");
const QString kAmount = QStringLiteral("goodsamount");

void focus(BillForm &f, const QString &field)
{
    // A field without a control on the form is passed over, so callers need not test for it first.
    if (QWidget *c = f.control(field))
        c->setFocus();
}

// ================================================================ scrap / refurbish

namespace recondition {

constexpr int kScrap = 0; // 报废开单; 1 翻新开单

// The two store boxes keep their meaning whatever the bill type: outstoreid offers good-goods
// stores and instoreid waste stores. On a refurbish bill the goods therefore leave the store in
// instoreid, which is why the source has to be asked for through source() and not taken from the
// field's name.
const QString kGoodStores = QStringLiteral(" a.typeflag=0 and a.useflag=0");
const QString kWasteStores = QStringLiteral(" a.typeflag=1 and a.useflag=0");

// toInt() gives 0 for an empty or non-numeric text, so a type box without a number counts as
// scrap.
bool scrapping(BillForm &f) { return f.value(kType).toInt() == kScrap; }
// The store whose stock the rows come from.
QString source(BillForm &f) { return scrapping(f) ? kOut : kIn; }

// Covers the type and both stores, since fieldChanged passes exactly these on to helpers that
// judge a change. A further field handled that way belongs in this list too.
void remember(BillForm &f) { stock::rememberChoices(f, {kType, kOut, kIn}); }

void fieldChanged(BillForm &f, const QString &field)
{
    // Runs for every field; the branches below then deal with the type and the stores. The source
    // is worked out at the moment of the change: with instoreid changed on a scrap bill,
    // storeChanged gets "instoreid" as the field and "outstoreid" as the source, so it can see
    // that the rows' store was not the one touched.
    stock::salesmanBringsDepartment(f, field);
    if (field == kType)
        stock::confirmKindChange(f, kType, {kOut, kIn});
    else if (field == kOut || field == kIn)
        stock::storeChanged(f, field, source(f));
}

// Both stores, before the remark's length and the rows.
QString requiredBoxes(BillForm &f, bool, QString *field)
{
    // The order of the list decides which message comes first: with both boxes empty, the user is
    // sent to the good-goods store.
    return stock::firstUnchosen(f,
                                {{kOut, QStringLiteral("良品仓库不能为空，请重新选择！")},
                                 {kIn, QStringLiteral("废品仓库不能为空，请重新选择！")}},
                                field);
}

const stock::RowSources &rowSources()
{
    // Built on the first call and shared by the entry and editor forms. That works because the
    // lambdas capture nothing and get the form as an argument. Being local to the function, it is
    // also ready when bill() asks for it during static initialisation.
    static const stock::RowSources s{
        .pickerClass = QStringLiteral("TForm_AA_GoodsItem_Select2"),
        .pickerArgs =
            [](BillForm &f) {
                // Read at each pick, so a changed type or store takes effect at once: a scrap bill
                // passes the id from outstoreid with kind 2, a refurbish bill the id from
                // instoreid with kind 3.
                return QVariantMap{{QStringLiteral("storeId"), stock::chosenId(f, source(f))},
                                   {QStringLiteral("stockBillKind"), scrapping(f) ? 2 : 3}};
            },
        .beforePick =
            [](BillForm &f, QString *field) {
                *field = source(f);
                // The field is already set here, so a refusal points at the right box; an empty
                // text lets the pick go on. The picker lists the stock of one store, so it needs a
                // store id other than 0.
                if (stock::chosenId(f, *field) != 0)
                    return QString();
                return scrapping(f) ? QStringLiteral("请先选择良品仓库！") : QStringLiteral("请先选择废品仓库！");
            },
        .same = stock::SameGoods::AddQuantity,
        .adjust =
            [](BillForm &, QVector<stock::GoodsLine> &lines) {
                // The lines are taken by reference; a loop over copies would leave the picker's
                // store on them.
                for (stock::GoodsLine &l : lines)
                    l.storeId = 0; // the bill's stores
            },
        .barcode = false};
    return s;
}

// Must be defined above the registrars: objects in one source file are constructed from top to
// bottom, and bill() copies this vector while they are being constructed.
const QVector<Column> kRowColumns = stock::rowColumns(false, true);

// One declaration serves both modes, so tables, queries and hooks cannot drift apart. The modes
// differ in form class, caption, print right, print hook, the reachedFrom text and the type box,
// which can be changed in the entry and is read-only in the editor.
BillDecl bill(BillMode mode)
{
    const bool entry = mode == BillMode::Entry;
    // Designated initialisers must follow the order in which BillDecl declares its members, so a
    // new entry goes in at its member's place and not at the end. Members not named take their
    // defaults.
    BillDecl d{
        .formClass = entry ? "TForm_ST_Disrecondition" : "TForm_ST_Disrecondition_Edit1",
        .caption = entry ? "报废翻新开单" : "修改单据",
        .heading = "报废翻新开单",
        .family = 2,
        .kind = 4,
        .table = "st_disrecondition",
        .key = "disreconditionid",
        .query = 105,
        .header = stock::codeAndDate() +
                  QVector<EditorField>{
                      {.field = "billtype",
                       .label = "单据类型：",
                       .kind = FieldKind::Choice,
                       .choices = {{.text = "报废开单", .value = 0}, {.text = "翻新开单", .value = 1}},
                       .initial = "0",
                       .readOnly = !entry},
                      {.field = "outstoreid", .label = "良品仓库：", .redLabel = true, .displayField = "by_outstore"},
                      {.field = "instoreid", .label = "废品仓库：", .redLabel = true, .displayField = "by_instore"},
                      {.field = "departmentid", .label = "业务部门：", .displayField = "by_department"},
                      {.field = "salesmanid", .label = "业务员：", .displayField = "by_salesman"},
                  } +
                  stock::makerAndRemark(100, QStringLiteral("st_disreconditiondetail")),
        .detail = {.table = "st_disreconditiondetail",
                   .key = "disreconditiondetailid",
                   .link = "disreconditionid",
                   .query = 106,
                   .columns = kRowColumns,
                   .title = "报废翻新明细"},
        .rightItem = "22013",
        .auditRight = "2201307",
        .unauditRight = "2201408",
        .rightsOnClick = true,
        .mode = mode,
        .pickers = {stock::storeBox(
                        kOut, [](BillForm &) { return kGoodStores; }, kIn),
                    stock::storeBox(
                        kIn, [](BillForm &) { return kWasteStores; }, QStringLiteral("departmentid")),
                    stock::departmentBox(), stock::salesmanBox()},
        .headerColumns = 3,
        .viewOnlyCaption = "单据明细",
        .printRight = entry ? "2201306" : "",
        .commands = stock::rowCommands(rowSources()),
        .minimumSize = {835, 500},
        .newBill =
            [](BillForm &f) {
                // startBill comes first, so that remember notes the boxes as the new bill begins
                // with them.
                stock::startBill(f);
                remember(f);
                focus(f, kType);
            },
        .loaded =
            [](BillForm &f, const RowSet &header) {
                // The choices of the loaded bill are noted before the user can touch a box. The
                // focus goes to the good-goods store because the type is fixed in the editor.
                stock::titleByState(f, header);
                remember(f);
                focus(f, kOut);
            },
        .fieldChanged = fieldChanged,
        .rowPost = stock::postAmount,
        .beforeSave = stock::rowsRequired,
        .beforeFieldChecks = requiredBoxes,
        .refusalFocus = kOut,
        .panel = [](BillForm &f) { return stock::rowStrip(f, rowSources()); },
        .reachedFrom = entry ? "" : "the scrap/refurbish list, the stock views",
        .closeCaption = "退出(&C)",
        .codeKind = 25,
        .ownColumns = true,
        .columnsSavedAs = "报废翻新开单",
    };
    if (entry)
        d.print = [](qint64 id, QWidget *parent) {
            const auto *form = qobject_cast<BillForm *>(parent);
            // With a parent that is no BillForm the cast gives null and the type cannot be read;
            // the test for null comes first, and the bill then prints as scrap. The report numbers
            // run against the type values: type 0 takes 307 and type 1 takes 306, so they cannot
            // be got by adding the type to a base.
            const bool scrap = !form || form->value(kType).toInt() == kScrap;
            stock::printBill(QStringLiteral("st_disrecondition"), QStringLiteral("disreconditionid"), id,
                             scrap ? 307 : 306, parent);
        };
    return d;
}

const BillRegistrar entryForm(bill(BillMode::Entry));
const BillRegistrar editorForm(bill(BillMode::Edit));

} // namespace recondition

// ================================================================ dismantle / assemble

namespace combine {

constexpr int kComponentsQuery = 104;

// Gives the box's value for the component quantities. When the quantity box is left, keepNumber
// has already put a number there.
double number(BillForm &f, const QString &field)
{
    double v = 0;
    toNumber(f.value(field), &v);
    return v;
}

// A box left with a number shows it as it is saved ("１２" as "12"); with any other
// text, `fallback`.
void keepNumber(BillForm &f, const QString &field, const QString &fallback)
{
    // An empty result from typedNumberText means the text is no number: "abc" in the quantity box
    // becomes "1", in the price box "0". The box is written only when its text would change, so a
    // plain "12" is left alone.
    const QString t = typedNumberText(f.value(field));
    if (const QString kept = t.isEmpty() ? fallback : t; kept != f.value(field))
        f.setValue(field, kept);
}

// Fifteen significant digits hide the binary remainder of a double, so 0.1 shows as "0.1", and
// trailing zeros are dropped. From 1e15 upwards the text switches to exponent form.
QString decimalText(double v) { return QString::number(v, 'g', 15); }

// The head amount: head quantity × head price, shown as the box's text; rounded half up
// to 4 places as the save stores it (the double product of 2.5 × 3.3333 is 8.33325).
void updateHeadAmount(BillForm &f)
{
    // Both factors are parsed as decimals so that the product is exact before it is rounded: 2.5 ×
    // 3.3333 lies right on the half and goes up to 8.3333, where a product of doubles could fall
    // just below it and lose the last digit.
    const auto figure = [&f](const QString &field) { return Decimal::parse(f.value(field).trimmed()); };
    f.setValue(kAmount, decimalText(figure(kQty).times(figure(kPrice), Decimal::kPricePlaces).toDouble()));
}

// The relation rows of the chosen head product; none when the request fails.
void components(BillForm &f, RowSet &rel)
{
    // The result of the request is not looked at; an empty relation makes the loops of both
    // callers do nothing, and the bill's rows stay as they were. Both callers are reached only
    // with a head product chosen, so the condition never asks for id 0.
    client::OpenQuery(
        rel, client::queryRequest(0, 0, kComponentsQuery, 1, QStringLiteral(" a.goodsid=%1").arg(stock::chosenId(f, kHead))));
}

int rowOfGoods(const RowSet &rows, qint64 goods)
{
    // Gives the first match, or -1 when the goods has no row. If two rows held the same goods, the
    // later one would not be found and so not scaled.
    for (int r = 0; r < rows.rowCount(); ++r)
        if (rows.value(r, u"goodsid").toLongLong() == goods)
            return r;
    return -1;
}

// Appends the components that have no row yet: rated quantity × head quantity, at the
// component's cost, in its proposed store. Rows present are kept as they are.
void proposeComponents(BillForm &f)
{
    RowSet rel;
    components(f, rel);
    RowSet &rows = f.detail().rows();
    const double headQty = number(f, kQty);
    // The controls are held off while rows are appended and must be switched on again after the
    // loop. The loop leaves an iteration with continue and never returns, which keeps the two
    // calls paired; an early return added here would break that.
    rows.disableControls();
    for (int c = 0; c < rel.rowCount(); ++c) {
        // In a relation row goodsid is the head product and goodsid2 the component, so goodsid2
        // becomes the goodsid of the bill's row.
        const qint64 goods = rel.value(c, u"goodsid2").toLongLong();
        // The search covers rows appended in this same loop, so a component listed twice in the
        // relation gets one row, with the quantity of its first line.
        if (rowOfGoods(rows, goods) >= 0)
            continue;
        const int r = rows.appendRow();
        rows.setValue(r, u"goodsid", goods);
        rows.setValue(r, u"storeid", rel.value(c, u"by_storeid"));
        rows.setValue(r, u"by_goodsstore", rel.value(c, u"by_store"));
        rows.setValue(r, u"by_goodsno", rel.value(c, u"by_goodsno"));
        rows.setValue(r, u"by_goodsname", rel.value(c, u"by_goodsname"));
        rows.setValue(r, u"by_goodsmodal", rel.value(c, u"by_goodsmodal"));
        rows.setValue(r, u"by_goodsunit", rel.value(c, u"by_unit"));
        // With a rated quantity of 4 and a head quantity of 3 the row starts at 12.
        rows.setValue(r, u"qty", headQty * rel.value(c, u"qty").toDouble());
        rows.setValue(r, u"price", rel.value(c, u"by_costprice").toDouble());
        // Posted after quantity and price are set, because posting runs the rowPost hook, which
        // works out the amount from the row.
        f.postRow(r);
    }
    rows.enableControls();
}

// The components of the relation that have a row take rated quantity × head quantity
// again; other rows, and components the user deleted, stay as they are.
void scaleComponents(BillForm &f)
{
    RowSet rel;
    components(f, rel);
    RowSet &rows = f.detail().rows();
    // The quantity is worked out afresh from the relation and not from the row's present figure,
    // so repeated changes do not add up: rated 4, the head going from 3 to 5 gives 20, whatever
    // stood in the row. A quantity typed by hand into a component's row is replaced as well; its
    // price and store are not touched.
    const double headQty = number(f, kQty);
    rows.disableControls();
    for (int c = 0; c < rel.rowCount(); ++c) {
        const int r = rowOfGoods(rows, rel.value(c, u"goodsid2").toLongLong());
        if (r < 0)
            continue;
        rows.setValue(r, u"qty", headQty * rel.value(c, u"qty").toDouble());
        f.postRow(r);
    }
    rows.enableControls();
}

void headPicked(BillForm &f)
{
    // The order below matters: the price must be in its box before the head amount is worked out,
    // and the focus moves last.
    const PickerCombo *box = f.picker(kHead);
    const QVariantMap row = box ? box->chosenRow() : QVariantMap{};
    // The picker's row is used only if it belongs to the chosen id; otherwise the names of another
    // product could be shown beside it. In that case the three display boxes are emptied, while
    // store, price and component rows stay as they are.
    if (!box || box->chosenId() == 0 || row.value(QStringLiteral("goodsid")).toLongLong() != box->chosenId()) {
        for (const char *field : {"by_goodsname", "by_goodsmodal", "by_goodsunit"})
            f.setValue(QString::fromLatin1(field), QString());
        return;
    }
    f.setValue(QStringLiteral("by_goodsname"), row.value(QStringLiteral("name")).toString());
    f.setValue(QStringLiteral("by_goodsmodal"), row.value(QStringLiteral("goodsmodal")).toString());
    f.setValue(QStringLiteral("by_goodsunit"), row.value(QStringLiteral("by_unit")).toString());
    if (stock::chosenId(f, kStore) == 0) // a store chosen before stays
        f.setChosen(kStore, row.value(QStringLiteral("storeid")).toLongLong(),
                    row.value(QStringLiteral("by_store")).toString());
    f.setValue(kPrice, decimalText(row.value(QStringLiteral("costprice")).toDouble()));
    // Components of a head picked earlier are not removed here. One that both heads share keeps
    // its quantity for now and takes the new head's rate when the quantity box is next left.
    proposeComponents(f);
    updateHeadAmount(f);
    focus(f, kQty);
}

void fieldChanged(BillForm &f, const QString &field)
{
    stock::salesmanBringsDepartment(f, field);
    if (field == kHead) {
        if (stock::newChoice(f, kHead)) // a pick, not the box left
            headPicked(f);
    } else if (field == kQty) {
        // Comes before the other steps because scaling and the amount both read the box's text.
        // Without a head product there is no relation to scale by, but the amount is still brought
        // up to date.
        keepNumber(f, kQty, QStringLiteral("1"));
        if (stock::chosenId(f, kHead) != 0)
            scaleComponents(f);
        updateHeadAmount(f);
    } else if (field == kPrice) {
        // A changed price touches the head amount alone; component rows carry their own prices.
        keepNumber(f, kPrice, QStringLiteral("0"));
        updateHeadAmount(f);
    }
}

// The store, the head product and the remark's length, before the head quantity's own
// checks and the rows.
QString requiredBoxes(BillForm &f, bool, QString *field)
{
    if (QString why = stock::firstUnchosen(f,
                                           {{kStore, QStringLiteral("仓库名称不能为空，请重新选择！")},
                                            {kHead, QStringLiteral("产品编号不能为空，请重新选择！")}},
                                           field);
        !why.isEmpty())
        return why;
    const QString remark = QStringLiteral("remark");
    // tooLong gives the message to show, or an empty text if the remark fits. The field is set
    // only for a refusal, so the box to return to matches the message.
    const QString why = f.tooLong(remark);
    if (!why.isEmpty())
        *field = remark;
    return why;
}

BillPicker headBox()
{
    return {.field = kHead,
            .profile =
                [](BillForm &) {
                    // Query 103 fills the list, and the box shows the product's tablecode while
                    // goodsid is the id that is kept.
                    PickerProfile p = PickerProfile::twoColumn(103, QStringLiteral("goodsid"),
                                                               QStringLiteral("该产品不存在，请重新选择！"));
                    p.textField = QStringLiteral("tablecode");
                    p.condition = [](const QString &typed, qint64 chosen) {
                        // Typed text goes before the chosen id. In each pattern the outer percent
                        // signs are wildcards around the %1 mark, so "A1" is looked for anywhere
                        // in the name, name code, model or table code.
                        if (!typed.isEmpty()) {
                            // The model too: a storekeeper often knows a set by it alone.
                            return likeFilled(QStringLiteral(" (a.name like '%%1%' or a.namecode like '%%1%' or "
                                                             "a.goodsmodal like '%%1%' or a.tablecode like '%%1%')"),
                                              typed);
                        }
                        if (chosen != 0)
                            return QStringLiteral("(a.goodsid=%1)").arg(chosen);
                        // With nothing typed and nothing chosen the condition is empty and the
                        // list is not narrowed.
                        return QString();
                    };
                    return p;
                },
            .next = kQty};
}

const stock::RowSources &rowSources()
{
    // Unlike the scrap/refurbish bill there is no beforePick, so goods can be picked before the
    // head's store is chosen, and no adjust, so the picked lines keep the stores they come with.
    static const stock::RowSources s{.pickerClass = QStringLiteral("TForm_AA_GoodsItem_Select1"),
                                     .pickerArgs =
                                         [](BillForm &) {
                                             return QVariantMap{{QStringLiteral("goodsFilter"), 0}};
                                         },
                                     .same = stock::SameGoods::AddQuantity,
                                     .storeButtons = true,
                                     .barcode = false};
    return s;
}

const QVector<Column> kRowColumns = stock::rowColumns(true, true);

// The header's field names must stay the same as the constants at the top, since fieldChanged and
// updateHeadAmount find the boxes by them. The boxes marked local are filled by headPicked and
// updateHeadAmount while the user works.
BillDecl bill(BillMode mode)
{
    const bool entry = mode == BillMode::Entry;
    BillDecl d{
        .formClass = entry ? "TForm_ST_Discombin" : "TForm_ST_Discombin_Edit1",
        .caption = entry ? "拆装开单" : "修改单据",
        .heading = "拆装开单",
        .family = 2,
        .kind = 3,
        .table = "st_discombin",
        .key = "discombinid",
        .query = 101,
        .header =
            stock::codeAndDate() +
            QVector<EditorField>{
                {.field = "billtype",
                 .label = "单据类型：",
                 .kind = FieldKind::Choice,
                 .choices = {{.text = "拆卸开单", .value = 0}, {.text = "组装开单", .value = 1}},
                 .initial = "0",
                 .readOnly = !entry},
                {.field = "storeid", .label = "仓库名称：", .redLabel = true, .displayField = "by_store"},
                {.field = "goodsid", .label = "产品编号：", .redLabel = true, .displayField = "by_goodsno"},
                {.field = "by_goodsname", .label = "产品名称：", .readOnly = true, .local = true},
                {.field = "by_goodsmodal", .label = "规格型号：", .readOnly = true, .local = true},
                {.field = "by_goodsunit", .label = "单位：", .readOnly = true, .local = true},
                {.field = "qty",
                 .label = "数量：",
                 .redLabel = true,
                 .kind = FieldKind::Number,
                 .required = true,
                 .initial = "1",
                 .emptyText = "数量不能为空！",
                 .notNumberText = "数量应为数字，请重新输入！",
                 .insertOmits = "0"},
                {.field = "price", .label = "单价：", .kind = FieldKind::Number, .initial = "0", .insertOmits = "0"},
                // Shown only: the head's value is the ledger's at audit.
                {.field = "goodsamount", .label = "金额：", .initial = "0", .readOnly = true, .local = true},
                {.field = "departmentid", .label = "业务部门：", .displayField = "by_department"},
                {.field = "salesmanid", .label = "业务员：", .displayField = "by_salesman"},
            } +
            stock::makerAndRemark(100, QStringLiteral("st_discombindetail")),
        .detail = {.table = "st_discombindetail",
                   .key = "discombindetailid",
                   .link = "discombinid",
                   .query = 102,
                   .columns = kRowColumns,
                   .title = "拆装明细"},
        .rightItem = "22011",
        .auditRight = "2201107",
        .unauditRight = "2201208",
        .rightsOnClick = true,
        .mode = mode,
        .pickers = {stock::storeBox(
                        kStore, [](BillForm &) { return QStringLiteral(" a.useflag=0"); }, kHead),
                    headBox(), stock::departmentBox(), stock::salesmanBox()},
        .headerColumns = 3,
        .viewOnlyCaption = "单据明细",
        .printRight = entry ? "2201106" : "",
        .commands = stock::rowCommands(rowSources()),
        .minimumSize = {835, 500},
        .newBill =
            [](BillForm &f) {
                // The head is noted after startBill, so that newChoice has something to compare
                // with when the box is first left.
                stock::startBill(f);
                stock::rememberChoice(f, kHead);
                focus(f, kType);
            },
        .loaded =
            [](BillForm &f, const RowSet &header) {
                // Noting the loaded head keeps a mere pass through its box from counting as a
                // pick, which would propose again the components that the user had deleted.
                stock::titleByState(f, header);
                stock::rememberChoice(f, kHead);
                focus(f, kStore);
            },
        .fieldChanged = fieldChanged,
        .rowPost = stock::postAmount,
        .beforeSave = stock::rowsRequired,
        .beforeFieldChecks = requiredBoxes,
        .refusalFocus = kStore,
        .panel = [](BillForm &f) { return stock::rowStrip(f, rowSources()); },
        .reachedFrom = entry ? "" : "the dismantle/assemble list, the stock views",
        .closeCaption = "退出(&C)",
        .codeKind = 24,
        .ownColumns = true,
        .columnsSavedAs = "拆装开单",
    };
    if (entry)
        d.print = [](qint64 id, QWidget *parent) {
            const auto *form = qobject_cast<BillForm *>(parent);
            // Here the report numbers follow the type: dismantling (0) takes 304 and assembling
            // (1) takes 305. A parent that is no BillForm counts as dismantling.
            const bool dismantle = !form || form->value(kType).toInt() == 0;
            stock::printBill(QStringLiteral("st_discombin"), QStringLiteral("discombinid"), id, dismantle ? 304 : 305,
                             parent);
        };
    return d;
}

// Kept at the end, below kRowColumns and the field constants, because constructing the registrars
// runs bill(), which reads them.
const BillRegistrar entryForm(bill(BillMode::Entry));
const BillRegistrar editorForm(bill(BillMode::Edit));

} // namespace combine

} // namespace
