// SPDX-License-Identifier: GPL-3.0-or-later
// 核销开单, 修改单据 and 核销查询: the waste write-offs (family 2, kind 6; server queries
// 112 and 113). A write-off takes goods out of a waste store against a manufacturer,
// who then owes the bill's total. Rows come only from the one-store goods picker over
// the chosen waste store and take the whole stock of each goods; a goods already on the
// bill gets its quantity replaced by that stock. The server sets row amounts and the
// total, moves the stock at audit and books the receivable.
#include "client/common/clientcontext.h"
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
#include "client/stock/stockbill.h"

#include <QCheckBox>

namespace {

using namespace vendrel::client::frames;
using vendrel::client::FooterKind;
using vendrel::client::RowSet;
namespace stock = vendrel::client::stock;
namespace client = vendrel::client;

// Describes the waste write-off to the shared bill and list frames as data plus a few callbacks.
// wasteBill builds the declaration for both the entry and the edit form, and wasteList builds the
// list, whose editorClass names the edit form. While a form is in use, newBill or loaded sets it
// up, fieldChanged reacts to a changed box, rowSources governs the goods picker and requiredBoxes
// checks the two mandatory choices. The registrars run during static initialisation, in the order
// they are written, so the constants they read have to stay above them.
constexpr int kBillsQuery = 112;
constexpr int kRowsQuery = 113;
constexpr int kCodeSeries = 27;
constexpr int kReport = 309;
const QString kProvider = QStringLiteral("providerid");
const QString kStore = QStringLiteral("storeid");

// Shared by the entry form's print hook and the list's, so both print the same report from the
// same table and key. The list passes the result on, while the entry form's hook drops it.
bool printWaste(qint64 id, QWidget *parent)
{
    return stock::printBill(QStringLiteral("st_wastemanage"), QStringLiteral("wastemanageid"), id, kReport, parent);
}

// ---------------------------------------------------------------- the bill

QString wasteStores(BillForm &) { return QStringLiteral(" a.typeflag=1 and a.useflag=0"); }

void newBill(BillForm &f)
{
    stock::startBill(f);
    // Store and manufacturer are the two boxes whose changes fieldChanged treats specially,
    // through newChoice and confirmChoiceChange. Both are noted here for a fresh bill and in
    // loaded for a stored one; a further box handled that way needs its line in both places.
    stock::rememberChoice(f, kStore);
    stock::rememberChoice(f, kProvider);
    if (QWidget *box = f.control(kProvider))
        box->setFocus();
}

void loaded(BillForm &f, const RowSet &header)
{
    stock::rememberChoice(f, kStore);
    stock::rememberChoice(f, kProvider);
    stock::titleByState(f, header);
    if (QWidget *box = f.control(kProvider))
        box->setFocus();
}

void fieldChanged(BillForm &f, const QString &field)
{
    stock::salesmanBringsDepartment(f, field);
    if (field == kProvider) {
        // A manufacturer picked brings his own department and salesman, or none.
        const PickerCombo *box = f.picker(kProvider);
        // Without a picker the row is an empty map, and the condition below tests box again before
        // it asks for an id.
        const QVariantMap row = box ? box->chosenRow() : QVariantMap{};
        // The row must belong to the manufacturer now chosen: its companyid has to equal the
        // chosen id. An empty row reads as companyid 0, which cannot match because id 0 has been
        // ruled out just before, so a cleared box or a missing row leaves department and salesman
        // as they are.
        if (stock::newChoice(f, kProvider) && box && box->chosenId() != 0 &&
            row.value(QStringLiteral("companyid")).toLongLong() == box->chosenId()) {
            // Set without looking at what the boxes hold: a choice made earlier by hand is
            // replaced, and a manufacturer without a department passes id 0 with an empty name.
            f.setChosen(QStringLiteral("departmentid"), row.value(QStringLiteral("departmentid")).toLongLong(),
                        row.value(QStringLiteral("by_department")).toString());
            f.setChosen(QStringLiteral("salesmanid"), row.value(QStringLiteral("salesmanid")).toLongLong(),
                        row.value(QStringLiteral("by_salesman")).toString());
        }
    } else if (field == kStore) {
        stock::confirmChoiceChange(f, kStore); // the rows are that store's stock
    }
}

// The manufacturer and the waste store, before the remark's length and the rows.
QString requiredBoxes(BillForm &f, bool, QString *field)
{
    return stock::firstUnchosen(f,
                                {{kProvider, QStringLiteral("厂商名称不能为空，请重新选择！")},
                                 {kStore, QStringLiteral("废品仓库不能为空，请重新选择！")}},
                                field);
}

// A function-local static, built on first call, because wasteBill already needs it during static
// initialisation. The row commands and the row strip are both given this one object, so they
// follow the same picker rules.
const stock::RowSources &rowSources()
{
    static const stock::RowSources s{
        .pickerClass = QStringLiteral("TForm_AA_GoodsItem_Select2"),
        .pickerArgs =
            [](BillForm &f) {
                return QVariantMap{{QStringLiteral("storeId"), stock::chosenId(f, kStore)},
                                   {QStringLiteral("stockBillKind"), 5}};
            },
        .beforePick =
            [](BillForm &f, QString *field) {
                // Id 0 means nothing is chosen. The manufacturer is asked for first, in the same
                // order as requiredBoxes, although only the store's id goes to the picker.
                if (stock::chosenId(f, kProvider) == 0) {
                    *field = kProvider;
                    return QStringLiteral("请先选择厂商名称！");
                }
                *field = kStore;
                // An empty text means no refusal. The field is set to the store even then, so it
                // has a meaning only beside a non-empty text.
                return stock::chosenId(f, kStore) == 0 ? QStringLiteral("请先选择废品仓库！") : QString();
            },
        .same = stock::SameGoods::SetQuantity,
        // The whole stock of each goods the store holds; goods without stock are passed over.
        .adjust =
            [](BillForm &, QVector<stock::GoodsLine> &lines) {
                // Works on copies and swaps the whole list at the end. A line with stock 12 and
                // quantity 1 leaves with quantity 12; lines with stock 0 or -3 are dropped. If no
                // goods has stock, the list ends up empty.
                QVector<stock::GoodsLine> kept;
                for (stock::GoodsLine l : lines)
                    if (l.stock > 0) {
                        l.qty = l.stock;
                        // The line carries no store of its own; the store is chosen once, in the
                        // header's storeid box.
                        l.storeId = 0;
                        kept << l;
                    }
                lines = kept;
            },
        .barcode = false};
    return s;
}

QVector<EditorField> headerFields()
{
    // The order of the joined parts is the order of the fields: code and date, the four choice
    // boxes, then maker and remark. Each choice box pairs an id field with the by_ column that
    // holds its readable name.
    return stock::codeAndDate() +
           QVector<EditorField>{
               {.field = "providerid", .label = "厂商名称：", .displayField = "by_provider"},
               {.field = "storeid", .label = "废品仓库：", .displayField = "by_store"},
               {.field = "departmentid", .label = "业务部门：", .displayField = "by_department"},
               {.field = "salesmanid", .label = "业务员：", .displayField = "by_salesman"},
           } +
           stock::makerAndRemark(100, QStringLiteral("st_wastemanagedetail"));
}

// Used by the bill's grid and by the list's detail rows. It must stay above the registrars, since
// their initialisers copy it.
const QVector<Column> kRowColumns = stock::rowColumns(false, true);

BillDecl wasteBill(BillMode mode)
{
    // The mode decides the form class, captions, print right and print hook. Family, kind, tables,
    // queries and checks are the same for both, so a bill entered in one form is read and saved
    // alike in the other. columnsSavedAs is also one name for both forms.
    const bool entry = mode == BillMode::Entry;
    BillDecl d{
        .formClass = entry ? "TForm_ST_Wastemanage" : "TForm_ST_Wastemanage_Edit1",
        .caption = entry ? "核销开单" : "修改单据",
        .heading = "核销开单",
        .family = 2,
        .kind = 6,
        .table = "st_wastemanage",
        .key = "wastemanageid",
        .query = kBillsQuery,
        .header = headerFields(),
        .detail = {.table = "st_wastemanagedetail",
                   .key = "wastemanagedetailid",
                   .link = "wastemanageid",
                   .query = kRowsQuery,
                   .columns = kRowColumns,
                   .title = "核销明细"},
        .rightItem = "22017",
        .auditRight = "2201707",
        .unauditRight = "2201808",
        .rightsOnClick = true,
        .mode = mode,
        .pickers = {stock::providerBox(kStore), stock::storeBox(kStore, wasteStores, QStringLiteral("departmentid")),
                    stock::departmentBox(), stock::salesmanBox()},
        .headerColumns = 3,
        .viewOnlyCaption = "单据明细",
        .printRight = entry ? "2201706" : "",
        .commands = stock::rowCommands(rowSources()),
        .minimumSize = {835, 500},
        .newBill = newBill,
        .loaded = loaded,
        .fieldChanged = fieldChanged,
        .rowPost = stock::postAmount,
        .beforeSave = stock::rowsRequired,
        .beforeFieldChecks = requiredBoxes,
        .refusalFocus = kProvider,
        .panel = [](BillForm &f) { return stock::rowStrip(f, rowSources()); },
        .reachedFrom = entry ? "" : "TForm_ST_Wastemanage_Query1, the cash and open-item views, the stock views",
        .closeCaption = "退出(&C)",
        .codeKind = kCodeSeries,
        .ownColumns = true,
        .columnsSavedAs = "核销开单",
    };
    // Only the entry form gets a print hook, in step with printRight, which is empty for the edit
    // form.
    if (entry)
        d.print = [](qint64 id, QWidget *parent) { printWaste(id, parent); };
    return d;
}

const BillRegistrar entryForm(wasteBill(BillMode::Entry));
// The class name registered for this mode must stay equal to wasteList's editorClass; the two are
// separate literals that nothing checks at compile time.
const BillRegistrar editorForm(wasteBill(BillMode::Edit));

// ---------------------------------------------------------------- the list

QVector<SearchMode> searchModes()
{
    return stock::billSearchModes({{QStringLiteral("按厂商名称查询"), QStringLiteral("i")},
                                   {QStringLiteral("按仓库名称查询"), QStringLiteral("j")},
                                   {QStringLiteral("按业务部门查询"), QStringLiteral("g")},
                                   {QStringLiteral("按业务员查询"), QStringLiteral("h")}},
                                  QStringLiteral("st_wastemanagedetail"), QStringLiteral("wastemanageid"));
}

BillListDecl wasteList()
{
    // Reads the same two queries as the bill forms, bills from kBillsQuery and detail rows from
    // kRowsQuery, so a change to either query's fields touches the list and both forms.
    BillListDecl d{
        .list = {.formClass = "TForm_ST_Wastemanage_Query1",
                 .caption = "核销查询",
                 .query = kBillsQuery,
                 .key = "wastemanageid",
                 .rightItem = "22018",
                 .columns = {{.field = "billcode", .title = "单据编号", .width = 120},
                             {.field = "billdate", .title = "制单日期", .width = 90, .display = Display::Date},
                             {.field = "by_op", .title = "制单人", .width = 80},
                             {.field = "by_provider", .title = "厂商名称", .width = 150},
                             {.field = "by_store", .title = "废品仓库", .width = 100},
                             {.field = "by_department", .title = "业务部门", .width = 90},
                             {.field = "by_salesman", .title = "业务员", .width = 80},
                             {.field = "empdate", .title = "审核时间", .width = 130},
                             {.field = "by_emp", .title = "审核人", .width = 80},
                             {.field = "remark", .title = "备注", .width = 150}},
                 .searchModes = searchModes()},
        .family = 2,
        .kind = 6,
        .noun = "废品核销单",
        .rows = {.caption = "核销明细", .query = kRowsQuery, .columns = kRowColumns},
        .editorClass = "TForm_ST_Wastemanage_Edit1",
        .auditRight = "2201807",
        .unauditRight = "2201808",
        .deleteRight = "2201805",
        .printRight = "2201806",
        .print = [](PagedList &list, qint64 id) { return printWaste(id, &list); },
        .logKind = 33,
    };
    d.list.commands << helpCommand();
    d.list.popupOrder = billListPopupOrder();
    d.list.exportRight = QStringLiteral("2201809"); // the area's 06 is 打印, 09 导出
    // The list only shows the rows. The loop alters this declaration's own copy; kRowColumns keeps
    // its flags for the bill's grid.
    for (Column &c : d.rows.columns)
        c.editable = false;
    return d;
}

const BillListRegistrar query(wasteList());

} // namespace
