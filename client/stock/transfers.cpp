// SPDX-License-Identifier: GPL-3.0-or-later
// 调拨开单, 调拨申请, 缺件申请开单, their editors, lists and row pickers: the transfer
// bills (family 2, kind 1; queries 72 and 73), the transfer applications (kind 12,
// un-audited and deleted as kind 14; queries 214 and 215) and the shortage applications
// (kind 7; queries 114 and 115).
// - A transfer moves good goods (调拨良品 0) or waste (调拨废品 1) from an out store to an
//   in store, both of that stock type; a type change empties both stores, the rows stay.
//   Rows come from the out store's stock (a goods present gets 1 more) or are quoted from
//   the open rows of an audited application of the same type (引用调拨申请单).
// - An application asks for goods into (申请调入 0) or out of (申请拨出 1) one store.
// - A shortage application lists goods a sale, delivery, installation or repair lacks;
//   its kind is chosen on the entry and only shown by the editor.
// The server values the transfer at audit, keeps the application rows' quoted
// quantities and refuses what does not hold.
#include "client/common/clientcontext.h"
#include "client/common/helplink.h"
#include "client/common/messages.h"
#include "client/common/queryhelpers.h"
#include "client/common/rowset.h"
#include "client/common/uihelpers.h"
#include "client/frames/billform.h"
#include "client/frames/billlist.h"
#include "client/frames/detailgrid.h"
#include "client/frames/formdecl.h"
#include "client/frames/pagedlist.h"
#include "client/frames/pickers.h"
#include "client/frames/querydesk.h"
#include "client/frames/quotepicker.h"
#include "client/stock/stockbill.h"

#include <QAction>
#include <QBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

namespace vendrel::client::stock {

// Joins two remarks with 、 as the separator: 急 and 旧 give 急、旧. Adding 急 to 急、旧 leaves it as it is,
// so quoting the same application twice does not repeat its remark.
QString joinRemark(const QString &own, const QString &added)
{
    // The comparison is between whole parts, not substrings: a remark 急件 does not count as already
    // holding 急, so the result is 急件、急.
    if (added.isEmpty() || own.split(QStringLiteral("、")).contains(added))
        return own;
    // An empty own remark takes the added text alone, so the result does not begin with a
    // separator.
    return own.isEmpty() ? added : own + QStringLiteral("、") + added;
}

} // namespace vendrel::client::stock

namespace {

using namespace vendrel::client::frames;
using vendrel::client::RowSet;
namespace stock = vendrel::client::stock;
namespace client = vendrel::client;

// These constants are field names of the bill header as well as keys for the pickers. This one is
// also the argument name handed to the application picker, which reads it back as its property
// "billtype"; the two spellings must agree.
const QString kType = QStringLiteral("billtype");
// The order of these definitions matters: the registrars further down build their declarations
// from them while the program is starting, and within one file such constants are initialised from
// top to bottom. A constant moved below its first registrar would still be empty when read.
const QString kOut = QStringLiteral("outstoreid");
const QString kIn = QStringLiteral("instoreid");
// The one store of an application. Whether it becomes the in store or the out store of a transfer
// is decided by filedtype when the application is quoted.
const QString kStore = QStringLiteral("inoutstoreid");
const QString kDepartment = QStringLiteral("departmentid");
const QString kSalesman = QStringLiteral("salesmanid");
const QString kRemark = QStringLiteral("remark");
// Ties the quote button of transferStrip to the command that transferBill adds for the entry; both
// look it up under this name.
const QString kQuote = QStringLiteral("MenuItem1");
// Must equal the formClass of applicationPicker below, including its small a in Applyallot, which
// differs from the spelling of the application's own forms.
const QString kApplicationPicker = QStringLiteral("TForm_ST_Applyallot_Select1");

// Puts the cursor behind the last character after focusing, so that typing continues the text.
// Line edits and editable combo boxes need separate handling, because a combo box keeps its text
// in an inner line edit.
void focus(BillForm &f, const QString &field)
{
    // A field without a box on this form is passed over silently, so callers need not check first.
    if (QWidget *box = f.control(field)) {
        box->setFocus();
        // The argument false moves the cursor without marking the text it passes.
        if (auto *edit = qobject_cast<QLineEdit *>(box))
            edit->end(false);
        else if (auto *combo = qobject_cast<QComboBox *>(box); combo && combo->lineEdit())
            combo->lineEdit()->end(false);
    }
}

// The stores of the bill's stock type in use.
QString typedStores(BillForm &f)
{
    // The type is read from the form at each call, so the condition follows the type chosen at
    // that moment: billtype 1 gives " a.typeflag=1 and a.useflag=0". A type not set converts to 0
    // and so lists the stores for good goods. Converting to a number also keeps field text out of
    // the SQL.
    return QStringLiteral(" a.typeflag=%1 and a.useflag=0").arg(f.value(kType).toInt());
}

// The values are more than labels: typedStores compares them with the typeflag of the stores, and
// applicationPicker compares them with the billtype of the applications. Renumbering one here
// would break both filters.
const QVector<Choice> kStockTypes{{.text = "调拨良品", .value = 0}, {.text = "调拨废品", .value = 1}};

// The goods picker over the stock of one store (a goods present gets 1 more, a new one
// quantity 1 and price 0).
stock::RowSources storeRows(const QString &store, const QString &missing)
{
    // The lambdas capture the store field and the message by value, since they outlive this call
    // inside the static RowSources of transferRows and applicationRows.
    return {.pickerClass = QStringLiteral("TForm_AA_GoodsItem_Select2"),
            .pickerArgs =
                [store](BillForm &f) {
                    // The store is read when the picker opens, not when the source is built, so a
                    // store changed between two picks takes effect at the second.
                    return QVariantMap{{QStringLiteral("storeId"), stock::chosenId(f, store)},
                                       {QStringLiteral("stockBillKind"), 1}};
                },
            .beforePick =
                [store, missing](BillForm &f, QString *field) {
                    *field = store;
                    // The field is named in every case, but the message comes back only when no
                    // store is chosen; an empty string lets the picker open.
                    return stock::chosenId(f, store) == 0 ? missing : QString();
                },
            .same = stock::SameGoods::AddQuantity,
            .adjust =
                [](BillForm &, QVector<stock::GoodsLine> &lines) {
                    // Runs over the picked lines before they are merged into the bill. With
                    // AddQuantity, the quantity 1 set here is what a goods already present gains:
                    // a row of 3 becomes 4, whatever stock the picker reported.
                    for (stock::GoodsLine &l : lines) {
                        l.qty = 1;
                        // The price the picker brought is dropped, since the server values a
                        // transfer at its audit.
                        l.price = 0;
                        // The rows carry no store of their own; the stores stand in the bill's
                        // header.
                        l.storeId = 0;
                    }
                },
            .barcode = false};
}

// The plain row columns, used by the applications; the next constant builds on them and so has to
// follow.
const QVector<Column> kRowColumns = stock::rowColumns(false, false);
const QVector<Column> kQuotedRowColumns =
    kRowColumns + QVector<Column>{{.field = "by_referbillcode", .title = "引用单号", .width = 85}};

// Takes the columns by value, so the shared constants passed in stay editable for the bills while
// the lists and pickers get a locked copy.
QVector<Column> readOnly(QVector<Column> columns)
{
    for (Column &c : columns)
        c.editable = false;
    return columns;
}

// The tick column and the rows of a quoting picker.
QVector<Column> tickedColumns(const QVector<Column> &rows)
{
    // Only the rows' own columns are locked. The tick column is put in front afterwards and keeps
    // its default, because the user has to set by_selectflag, which takeApplicationRows reads.
    return QVector<Column>{{.field = "by_selectflag", .title = "选中", .width = 40, .display = Display::Check}} +
           readOnly(rows);
}

// ---------------------------------------------------------------- transfers

constexpr int kTransferBills = 72;
// The entry, the editor and the list read the rows through the same query, so a column added to
// kQuotedRowColumns has to be a field this query delivers.
constexpr int kTransferRows = 73;

// Shared by the entry and the list. The table, key and form number belong together and have to
// change together.
bool printTransfer(qint64 id, QWidget *parent)
{
    return stock::printBill(QStringLiteral("st_allot"), QStringLiteral("allotid"), id, 302, parent);
}

const stock::RowSources &transferRows()
{
    // Built at the first call and kept, so that the row strip and the row commands work from the
    // same source. The first call comes from transferBill during program start, which is why kOut
    // has to be defined above the registrars.
    static const stock::RowSources s = storeRows(kOut, QStringLiteral("请先选择调出仓库！"));
    return s;
}

// The application's header: its store into the in store (申请调入) or the out store
// (申请拨出), its department and salesman when it names them, its remark joined.
void takeApplicationHeader(BillForm &f, const RowSet &head)
{
    // Both helpers read the current row of the application's header. An empty id converts to 0,
    // which the lines below treat as "not named".
    const auto id = [&](const char16_t *field) { return head.fieldValue(field).toLongLong(); };
    const auto text = [&](const char16_t *field) { return head.fieldValue(field).toString(); };
    // Replaces whatever store was chosen on that side. With filedtype 0 and store 5, the in store
    // becomes 5 and the out store is left alone, to be chosen by the user; with filedtype 1 it is
    // the other way round.
    f.setChosen(id(u"filedtype") == 0 ? kIn : kOut, id(u"inoutstoreid"), text(u"by_inoutstore"));
    // A department or salesman already on the bill survives when the application names none;
    // without the test, an id of 0 would empty the box.
    if (id(u"departmentid") != 0)
        f.setChosen(kDepartment, id(u"departmentid"), text(u"by_department"));
    if (id(u"salesmanid") != 0)
        f.setChosen(kSalesman, id(u"salesmanid"), text(u"by_salesman"));
    // The bill's own remark comes first. Quoting a second application with another remark adds it
    // behind, and one with the same remark changes nothing.
    f.setValue(kRemark, stock::joinRemark(f.value(kRemark), text(u"remark")));
}

// Each ticked row not on the bill yet (by the application row it quotes), with what is
// still open of it.
void takeApplicationRows(BillForm &f, const RowSet &head, const RowSet &src)
{
    RowSet &rows = f.detail().rows();
    // Has to be matched by enableControls after the loop, so the loop skips rows with continue and
    // must not return early.
    rows.disableControls();
    for (int s = 0; s < src.rowCount(); ++s) {
        if (!src.value(s, u"by_selectflag").toBool())
            continue;
        // The id of the application's detail row, not of the application: one application can be
        // quoted in several steps, a few rows at a time.
        const qint64 source = src.value(s, u"applyallotdetailid").toLongLong();
        bool held = false;
        // Compares type and id together, because referbillid points to an application row only
        // where referbilltype is 1. The scan covers rows appended earlier in this same loop too,
        // so a source row cannot enter twice. It stops at the first match.
        for (int r = 0; r < rows.rowCount() && !held; ++r)
            held = rows.value(r, u"referbilltype").toInt() == 1 && rows.value(r, u"referbillid").toLongLong() == source;
        // A row already quoted is left untouched, so a quantity the user has changed on it is
        // kept.
        if (held)
            continue;
        const int r = rows.appendRow();
        rows.setValue(r, u"by_referbillcode", head.fieldValue(u"billcode"));
        // This pair of fields is the link back to the application row, and the check above relies
        // on it: a row written without both would be quoted a second time.
        rows.setValue(r, u"referbilltype", 1);
        rows.setValue(r, u"referbillid", source);
        // The goods fields have the same names in both row sets and can be copied by name. The
        // quantity is left out because it is worked out separately below.
        for (const char16_t *field :
             {u"goodsid", u"by_goodsno", u"by_goodsname", u"by_goodsmodal", u"by_goodsunit", u"price"})
            rows.setValue(r, field, src.value(s, field));
        // An application row of 10 with 6 still open enters with 6. If notqty is empty, 0 or
        // negative, the row's full quantity is taken instead, here 10.
        const double open = src.value(s, u"notqty").toDouble();
        rows.setValue(r, u"qty", open > 0 ? open : src.value(s, u"qty").toDouble());
        // Posted only after price and quantity are in place, since the transfer's rowPost handler,
        // stock::postAmount, works on the posted row.
        f.postRow(r);
    }
    rows.enableControls();
}

// 引用调拨申请单: the picker of the bill's stock type; the focus then goes to the store
// still to choose.
void quoteApplication(BillForm &f)
{
    // Asked before the picker opens, so on a bill whose rows may not change neither header nor
    // rows are touched.
    if (!stock::rowsEditable(f))
        return;
    // The current stock type is handed over so that only applications of that type are offered.
    // The type itself is not taken from the application afterwards; the filter is what keeps the
    // two equal.
    auto w =
        runRegisteredForm(&f, kApplicationPicker, {{kType, f.value(kType).toInt()}}, QStringLiteral("引用调拨申请单"));
    // A picker closed without a choice leaves the bill unchanged: a property that was never set
    // reads as 0.
    if (!w || w->property("Picked").toInt() != 1)
        return;
    // Both row sets are found by object name inside the picker and are owned by it, so w has to
    // live until the last use of head and rows below.
    const RowSet *head = w->findChild<RowSet *>(QStringLiteral("ClientDataSet1"));
    const RowSet *rows = w->findChild<RowSet *>(QStringLiteral("ClientDataSet2"));
    // Without a current header there is no application to quote. The rows only have to exist here;
    // whether they are open is asked before they are taken.
    if (!head || !head->isActive() || head->isEmpty() || !rows)
        return;
    // The header goes first and is taken even when no row is ticked, so a quote can fill in the
    // store, department, salesman and remark alone.
    takeApplicationHeader(f, *head);
    if (rows->isActive())
        takeApplicationRows(f, *head, *rows);
    // The opposite of the choice in takeApplicationHeader: an application for goods into its store
    // has filled the in store, so the out store is the one to ask for.
    focus(f, head->fieldValue(u"filedtype").toInt() == 0 ? kOut : kIn);
}

// The row strip with 引用单据, whose menu holds the quote, and the entry's link 在线帮助？,
// which searches the knowledge base for the form's caption.
QWidget *transferStrip(BillForm &f, bool quotes)
{
    // The strip works on the same row source as the bill's row commands, so its buttons and the
    // keys add goods by the same rules.
    QWidget *strip = stock::rowStrip(f, transferRows());
    // The editor passes false: it gets neither the button nor the help link, just as transferBill
    // gives it no quote command.
    if (!quotes)
        return strip;
    // The menu is filled by command name, so kQuote has to be among the commands of the form that
    // asks for the button.
    QToolButton *button = client::frames::quoteButton(f, strip, {kQuote});
    client::InstallHintBalloon(button, QStringLiteral("点击引用单据"), &f);
    auto *help = client::NewHelpLink(strip, QStringLiteral("Label5"),
                                     [] { client::ShowKnowledgeRetrieval(QStringLiteral("调拨开单")); });
    // The cast yields null for a missing layout as well as for one of another kind, and then
    // nothing is added to it.
    if (auto *lay = qobject_cast<QBoxLayout *>(strip->layout())) {
        lay->addWidget(button);
        lay->addWidget(help);
    }
    return strip;
}

// Runs for every changed field, so each reaction tests the field itself. Emptying the stores does
// not touch billtype, so the branch cannot set itself off again.
void transferFieldChanged(BillForm &f, const QString &field)
{
    stock::salesmanBringsDepartment(f, field);
    if (field == kType) {
        // An id of 0 with an empty name is "nothing chosen". Stores of the former type would not
        // pass typedStores for the new one, and transferStores then forces a fresh choice before
        // the save.
        f.setChosen(kOut, 0, QString());
        f.setChosen(kIn, 0, QString());
    }
}

// Both stores, before the remark's length and the rows.
QString transferStores(BillForm &f, bool, QString *field)
{
    // The order of the list is the order of the refusals: with both stores empty, the out store is
    // named first, and its field is handed back for the focus. The unnamed flag is ignored, so the
    // check is the same for either of its values.
    return stock::firstUnchosen(f,
                                {{kOut, QStringLiteral("调出仓库不能为空，请重新选择！")},
                                 {kIn, QStringLiteral("调入仓库不能为空，请重新选择！")}},
                                field);
}

// One declaration serves the entry and the editor, so header, rows and checks cannot drift apart.
// They differ in class and caption, the locked type, and the quote, help link and print that only
// the entry has.
BillDecl transferBill(BillMode mode)
{
    // The designated initialisers that follow have to keep the order in which BillDecl declares
    // its members, or the code does not compile.
    const bool entry = mode == BillMode::Entry;
    BillDecl d{
        .formClass = entry ? "TForm_ST_Allot" : "TForm_ST_Allot_Edit1",
        .caption = entry ? "调拨开单" : "修改单据",
        .heading = "调拨开单",
        .family = 2,
        .kind = 1,
        .table = "st_allot",
        .key = "allotid",
        .query = kTransferBills,
        .header = stock::codeAndDate() +
                  QVector<EditorField>{
                      {.field = "billtype",
                       .label = "单据类型：",
                       .kind = FieldKind::Choice,
                       .choices = kStockTypes,
                       .initial = "0",
                       .readOnly = !entry},
                      {.field = "outstoreid", .label = "调出仓库：", .displayField = "by_outstore"},
                      {.field = "instoreid", .label = "调入仓库：", .displayField = "by_instore"},
                      {.field = "departmentid", .label = "业务部门：", .displayField = "by_department"},
                      {.field = "salesmanid", .label = "业务员：", .displayField = "by_salesman"},
                  } +
                  stock::makerAndRemark(),
        .detail = {.table = "st_allotdetail",
                   .key = "allotdetailid",
                   .link = "allotid",
                   .query = kTransferRows,
                   .columns = kQuotedRowColumns,
                   .title = "调拨明细"},
        .rightItem = "22007",
        .auditRight = "2200707",
        .unauditRight = "2200808",
        .rightsOnClick = true,
        .mode = mode,
        .pickers = {stock::storeBox(kOut, typedStores, kIn), stock::storeBox(kIn, typedStores, kDepartment),
                    stock::departmentBox(), stock::salesmanBox()},
        .headerColumns = 3,
        .viewOnlyCaption = "单据明细",
        .printRight = entry ? "2200706" : "",
        .commands = stock::rowCommands(transferRows()),
        .minimumSize = {835, 500},
        .newBill =
            [](BillForm &f) {
                // Start values come first and the focus last; the type is the first box because
                // changing it later would empty both stores.
                stock::startBill(f);
                focus(f, kType);
            },
        .loaded =
            [](BillForm &f, const RowSet &header) {
                stock::titleByState(f, header);
                // The type is read-only in the editor, so the work starts at the first box that
                // can be changed.
                focus(f, kOut);
            },
        .fieldChanged = transferFieldChanged,
        .rowPost = stock::postAmount,
        .beforeSave = stock::rowsRequired,
        .beforeFieldChecks = transferStores,
        .refusalFocus = kOut,
        .panel = [entry](BillForm &f) { return transferStrip(f, entry); },
        .reachedFrom = entry ? "" : "TForm_ST_Allot_Query1, the stock views",
        .closeCaption = "退出(&C)",
        .codeKind = 20,
        // One layout of the rows for the entry and its editor, under the entry's title.
        .ownColumns = true,
        .columnsSavedAs = "调拨开单",
    };
    // Added behind the row commands. The cast to BillForm holds because the command is declared
    // for a bill form only. It needs no current row, so it also works on an empty bill.
    if (entry) {
        d.commands << Command{.name = kQuote,
                              .caption = "引用调拨申请单",
                              .needsRow = false,
                              .run = [](FrameWindow &w) { quoteApplication(static_cast<BillForm &>(w)); }};
        // The result of printTransfer is dropped here, while the list passes it on.
        d.print = [](qint64 id, QWidget *parent) { printTransfer(id, parent); };
    }
    return d;
}

// Constructing the registrars is what makes the two forms known by class name; nothing else in the
// code refers to these variables.
const BillRegistrar transferEntry(transferBill(BillMode::Entry));
const BillRegistrar transferEditor(transferBill(BillMode::Edit));

// Un-auditing asks for the same right here as in the editor, 2200808, but auditing does not: the
// list asks for 2200807 and the bill for 2200707. Each right begins with the item it belongs to,
// 22008 for the list and 22007 for the bill.
BillListDecl transferList()
{
    BillListDecl d{
        .list = {.formClass = "TForm_ST_Allot_Query1",
                 .caption = "调拨查询",
                 .query = kTransferBills,
                 .key = "allotid",
                 .rightItem = "22008",
                 .columns = {{.field = "by_billtype", .title = "单据类型", .width = 60},
                             {.field = "billcode", .title = "单据编号", .width = 125},
                             {.field = "billdate", .title = "制单日期", .width = 70, .display = Display::Date},
                             {.field = "by_outstore", .title = "调出仓库", .width = 100},
                             {.field = "by_instore", .title = "调入仓库", .width = 100},
                             {.field = "by_department", .title = "业务部门", .width = 70},
                             {.field = "by_salesman", .title = "业务员", .width = 70},
                             {.field = "by_op", .title = "制单人", .width = 70},
                             {.field = "empdate", .title = "审核时间", .width = 125},
                             {.field = "by_emp", .title = "审核人", .width = 70},
                             {.field = "remark", .title = "备注", .width = 200}},
                 .searchModes = stock::billSearchModes({{QStringLiteral("按调出仓库查询"), QStringLiteral("d")},
                                                        {QStringLiteral("按调入仓库查询"), QStringLiteral("e")},
                                                        {QStringLiteral("按业务部门查询"), QStringLiteral("g")},
                                                        {QStringLiteral("按业务员查询"), QStringLiteral("h")}},
                                                       QStringLiteral("st_allotdetail"), QStringLiteral("allotid"))},
        .family = 2,
        .kind = 1,
        .noun = "调拨单",
        .rows = {.caption = "调拨明细", .query = kTransferRows, .columns = readOnly(kQuotedRowColumns)},
        .editorClass = "TForm_ST_Allot_Edit1",
        .auditRight = "2200807",
        .unauditRight = "2200808",
        .deleteRight = "2200805",
        // Whoever may open the list prints from it: no print right is asked.
        .print = [](PagedList &list, qint64 id) { return printTransfer(id, &list); },
        .logKind = 9,
    };
    // Appended once the declaration stands, so commands already in the list part are kept.
    d.list.commands << helpCommand();
    d.list.popupOrder = billListPopupOrder();
    d.list.sideHelpLink = "Label3";
    d.list.exportRight = QStringLiteral("2200809"); // the area's 06 is 打印, 09 导出
    return d;
}

const BillListRegistrar transferQuery(transferList());

// ---------------------------------------------------------------- applications

constexpr int kApplicationBills = 214;
// The query is shared by the bill, the list and the picker quoted from transfers. Its fields qty,
// referqty and escqty are also used in the picker's row condition, under the alias a.
constexpr int kApplicationRows = 215;

const stock::RowSources &applicationRows()
{
    // Goods come from the stock of the store the application names, in both directions; filedtype
    // plays no part in the choice.
    static const stock::RowSources s = storeRows(kStore, QStringLiteral("请先选择仓库！"));
    return s;
}

// Used by the list and by the picker that transfers quote from, so a change shows in both.
QVector<Column> applicationColumns()
{
    return {{.field = "by_filedtype", .title = "申请类型", .width = 60},
            {.field = "by_billtype", .title = "单据类型", .width = 60},
            {.field = "billcode", .title = "单据编号", .width = 125},
            {.field = "billdate", .title = "制单日期", .width = 70, .display = Display::Date},
            {.field = "by_inoutstore", .title = "申请仓库", .width = 100},
            {.field = "by_department", .title = "业务部门", .width = 70},
            {.field = "by_salesman", .title = "业务员", .width = 70},
            {.field = "by_op", .title = "制单人", .width = 70},
            {.field = "empdate", .title = "审核时间", .width = 125},
            {.field = "by_emp", .title = "审核人", .width = 70},
            {.field = "remark", .title = "备注", .width = 200}};
}

// The letters belong to this list alone: the department is c here but g in the transfer list, so
// search modes cannot be copied from one to the other.
QVector<SearchMode> applicationSearches()
{
    return stock::billSearchModes({{QStringLiteral("按申请仓库查询"), QStringLiteral("f")},
                                   {QStringLiteral("按业务部门查询"), QStringLiteral("c")},
                                   {QStringLiteral("按业务员查询"), QStringLiteral("d")}},
                                  QStringLiteral("st_applyallotdetail"), QStringLiteral("applyallotid"),
                                  QStringLiteral("e"));
}

// Built like transferBill but with a single store, and without print or quote, so the declaration
// can be returned directly.
BillDecl applicationBill(BillMode mode)
{
    const bool entry = mode == BillMode::Entry;
    return BillDecl{
        .formClass = entry ? "TForm_ST_ApplyAllot" : "TForm_ST_ApplyAllot_Edit1",
        .caption = entry ? "调拨申请" : "修改单据",
        .heading = "调拨申请",
        .family = 2,
        .kind = 12,
        .table = "st_applyallot",
        .key = "applyallotid",
        .query = kApplicationBills,
        .header = stock::codeAndDate() +
                  QVector<EditorField>{
                      {.field = "filedtype",
                       .label = "申请类型：",
                       .kind = FieldKind::Choice,
                       .choices = {{.text = "申请调入", .value = 0}, {.text = "申请拨出", .value = 1}},
                       .initial = "0",
                       .readOnly = !entry},
                      {.field = "billtype",
                       .label = "单据类型：",
                       .kind = FieldKind::Choice,
                       .choices = kStockTypes,
                       .initial = "0",
                       .readOnly = !entry},
                      {.field = "inoutstoreid", .label = "申请仓库：", .displayField = "by_inoutstore"},
                      {.field = "departmentid", .label = "业务部门：", .displayField = "by_department"},
                      {.field = "salesmanid", .label = "业务员：", .displayField = "by_salesman"},
                  } +
                  stock::makerAndRemark(),
        .detail = {.table = "st_applyallotdetail",
                   .key = "applyallotdetailid",
                   .link = "applyallotid",
                   .query = kApplicationRows,
                   .columns = kRowColumns,
                   .title = "申请明细"},
        .rightItem = "22031",
        .auditRight = "2203107",
        .unauditRight = "2203208",
        .rightsOnClick = true,
        .mode = mode,
        .pickers = {stock::storeBox(kStore, typedStores, kDepartment), stock::departmentBox(), stock::salesmanBox()},
        .headerColumns = 3,
        .viewOnlyCaption = "单据明细",
        .commands = stock::rowCommands(applicationRows()),
        .minimumSize = {835, 500},
        .newBill =
            [](BillForm &f) {
                stock::startBill(f);
                // The direction is the first thing to settle, and only the entry can: the editor
                // locks it and starts at the store instead.
                focus(f, QStringLiteral("filedtype"));
            },
        .loaded =
            [](BillForm &f, const RowSet &header) {
                stock::titleByState(f, header);
                focus(f, kStore);
            },
        .fieldChanged =
            [](BillForm &f, const QString &field) {
                stock::salesmanBringsDepartment(f, field);
                // Only the stock type empties the store, since typedStores depends on it. Changing
                // the direction between 申请调入 and 申请拨出 keeps the store.
                if (field == kType)
                    f.setChosen(kStore, 0, QString());
            },
        .rowPost = stock::postAmount,
        .beforeSave = stock::rowsRequired,
        .beforeFieldChecks =
            [](BillForm &f, bool, QString *field) {
                // Runs before the ordinary field checks; the field handed back is the box the
                // refusal belongs to.
                return stock::firstUnchosen(f, {{kStore, QStringLiteral("仓库不能为空，请重新选择！")}}, field);
            },
        .refusalFocus = kStore,
        .panel = [](BillForm &f) { return stock::rowStrip(f, applicationRows()); },
        .reachedFrom = entry ? "" : "TForm_ST_ApplyAllot_Query1",
        .closeCaption = "退出(&C)",
        .codeKind = 41,
        .ownColumns = true,
        .columnsSavedAs = "调拨申请",
    };
}

// The entry and the editor register under different class names; the list opens the second through
// its editorClass.
const BillRegistrar applicationEntry(applicationBill(BillMode::Entry));
const BillRegistrar applicationEditor(applicationBill(BillMode::Edit));

// Audited with kind 12, un-audited and deleted with kind 14.
const BillListRegistrar applicationQuery({
    .list = {.formClass = "TForm_ST_ApplyAllot_Query1",
             .caption = "申请查询",
             .query = kApplicationBills,
             .key = "applyallotid",
             .rightItem = "22032",
             .columns = applicationColumns(),
             .searchModes = applicationSearches(),
             .exportRight = "2203209", // the area's 06 is 打印, 09 导出
             .popupOrder = billListPopupOrder()},
    .family = 2,
    .kind = 12,
    .unauditKind = 14,
    .deleteKind = 14,
    .noun = "调拨申请单",
    .rows = {.caption = "申请明细", .query = kApplicationRows, .columns = readOnly(kRowColumns)},
    .editorClass = "TForm_ST_ApplyAllot_Edit1",
    .auditRight = "2203207",
    .unauditRight = "2203208",
    .deleteRight = "2203205",
    .logKind = 32,
});

// 引用调拨申请单: audited applications of the caller's stock type (billtype) with open
// rows, and only those rows; 终止 closes the ticked ones.
const QuotePickerRegistrar applicationPicker({
    .formClass = "TForm_ST_Applyallot_Select1",
    .caption = "引用调拨申请单",
    .headers = {.query = kApplicationBills,
                .key = "applyallotid",
                .columns = applicationColumns(),
                .searchModes = applicationSearches()},
    .baseClause = " and a.billstate=1 and exists(select 1 from st_applyallotdetail aa where "
                  "aa.applyallotid=a.applyallotid and aa.qty>aa.referqty and aa.escqty=0)",
    .clause =
        [](const QWidget &picker) {
            // Added to baseClause, hence the leading "and". Together they offer an audited
            // application with a row of 10 of which 4 are quoted, and hide it once all 10 are or
            // the row's escqty is no longer 0. rowsCondition repeats the test per row, so the two
            // have to be changed together. A missing property reads as 0, good goods.
            return QStringLiteral(" and a.billtype=%1").arg(picker.property("billtype").toInt());
        },
    .rowsQuery = kApplicationRows,
    .rowsCondition = " a.qty>a.referqty and a.escqty=0 and a.applyallotid=%1",
    .rowsCaption = "申请明细",
    .rowColumns = tickedColumns(kRowColumns),
    .buttons = {{.name = "SpBtDelete",
                 .caption = "终止",
                 .run =
                     [](FrameWindow &picker) {
                         // Table and key name the detail rows, the same applyallotdetailid that a
                         // transfer stores as referbillid when it quotes a row.
                         closeTickedRows(picker, QStringLiteral("st_applyallotdetail"),
                                         QStringLiteral("applyallotdetailid"));
                     }}},
    .reachedFrom = "TForm_ST_Allot",
    .walkerArgs = {{QStringLiteral("billtype"), 0}},
});

// ---------------------------------------------------------------- shortages

constexpr int kShortageBills = 114;
// Read by the bill, the list and the picker for purchase orders; all three show the same row
// columns.
constexpr int kShortageRows = 115;

// Like printTransfer, but with the shortage table, its key and its own form number.
bool printShortage(qint64 id, QWidget *parent)
{
    return stock::printBill(QStringLiteral("st_shortstock"), QStringLiteral("shortstockid"), id, 310, parent);
}

// Goods in use without a store; a goods present gets exactly 1 more.
const stock::RowSources &shortageRows()
{
    // There is no beforePick here: the bill has no store that would have to be chosen first, so
    // the picker can open at once.
    static const stock::RowSources s{
        .pickerClass = QStringLiteral("TForm_AA_GoodsItem_Select1"),
        .pickerArgs =
            [](BillForm &) {
                // Nothing is taken from the form, so the picker opens the same way whatever the
                // kind of the bill.
                return QVariantMap{{QStringLiteral("goodsFilter"), 0}, {QStringLiteral("useStore"), false}};
            },
        .same = stock::SameGoods::AddQuantity,
        .adjust =
            [](BillForm &, QVector<stock::GoodsLine> &lines) {
                // As in storeRows the quantity is fixed at 1, so picking a goods that stands at 2
                // makes it 3. Unlike there, the price the picker brought is left alone.
                for (stock::GoodsLine &l : lines) {
                    l.qty = 1;
                    l.storeId = 0;
                }
            },
        .barcode = false};
    return s;
}

// A copy of the transfers' row columns, including the quoted bill's number, so it has to stay
// below kQuotedRowColumns; a change there reaches the shortage bills, their list and their picker.
const QVector<Column> kShortageRowColumns = kQuotedRowColumns;

// Shared by the list and the purchase orders' picker, like the searches below.
QVector<Column> shortageColumns()
{
    return {{.field = "by_billtype", .title = "单据类型", .width = 80},
            {.field = "billcode", .title = "单据编号", .width = 125},
            {.field = "billdate", .title = "制单日期", .width = 70, .display = Display::Date},
            {.field = "by_op", .title = "制单人", .width = 70},
            {.field = "by_department", .title = "业务部门", .width = 70},
            {.field = "by_salesman", .title = "业务员", .width = 70},
            {.field = "empdate", .title = "审核时间", .width = 125},
            {.field = "by_emp", .title = "审核人", .width = 70},
            {.field = "remark", .title = "备注", .width = 200}};
}

QVector<SearchMode> shortageSearches()
{
    return stock::billSearchModes({{QStringLiteral("按业务部门查询"), QStringLiteral("g")},
                                   {QStringLiteral("按业务员查询"), QStringLiteral("h")}},
                                  QStringLiteral("st_shortstockdetail"), QStringLiteral("shortstockid"));
}

// Follows the pattern of the other two bills, but without stores: there is no check before the
// field checks, and the kind does not empty anything when it changes.
BillDecl shortageBill(BillMode mode)
{
    const bool entry = mode == BillMode::Entry;
    BillDecl d{
        .formClass = entry ? "TForm_ST_Shortstock" : "TForm_ST_Shortstock_Edit1",
        .caption = entry ? "缺件申请开单" : "修改单据",
        .heading = "缺件申请开单",
        .family = 2,
        .kind = 7,
        .table = "st_shortstock",
        .key = "shortstockid",
        .query = kShortageBills,
        .header = stock::codeAndDate() +
                  QVector<EditorField>{
                      {.field = "billtype",
                       .label = "单据类型：",
                       .kind = FieldKind::Choice,
                       .choices = {{.text = "销售缺件", .value = 0},
                                   {.text = "配送缺件", .value = 1},
                                   {.text = "安装缺件", .value = 2},
                                   {.text = "维修缺件", .value = 3}},
                       .initial = "0",
                       .readOnly = !entry},
                      {.field = "departmentid", .label = "业务部门：", .displayField = "by_department"},
                      {.field = "salesmanid", .label = "业务员：", .displayField = "by_salesman"},
                  } +
                  stock::makerAndRemark(100, QStringLiteral("st_shortstockdetail")),
        .detail = {.table = "st_shortstockdetail",
                   .key = "shortstockdetailid",
                   .link = "shortstockid",
                   .query = kShortageRows,
                   .columns = kShortageRowColumns,
                   .title = "缺件明细"},
        .rightItem = "22019",
        .auditRight = "2201907",
        .unauditRight = "2202008",
        .rightsOnClick = true,
        .mode = mode,
        .pickers = {stock::departmentBox(), stock::salesmanBox()},
        .headerColumns = 3,
        .viewOnlyCaption = "单据明细",
        .printRight = entry ? "2201906" : "",
        .commands = stock::rowCommands(shortageRows()),
        .minimumSize = {835, 500},
        .newBill =
            [](BillForm &f) {
                stock::startBill(f);
                // The kind can be chosen only now, so a new bill starts there; the editor goes on
                // to the department because the kind is locked.
                focus(f, kType);
            },
        .loaded =
            [](BillForm &f, const RowSet &header) {
                stock::titleByState(f, header);
                focus(f, kDepartment);
            },
        .fieldChanged = stock::salesmanBringsDepartment,
        .rowPost = stock::postQuantity,
        .beforeSave = stock::rowsRequired,
        // A refused save goes back to the department, the first box after the kind.
        .refusalFocus = kDepartment,
        .panel = [](BillForm &f) { return stock::rowStrip(f, shortageRows()); },
        .reachedFrom = entry ? "" : "TForm_ST_Shortstock_Query1",
        .closeCaption = "退出(&C)",
        .codeKind = 28,
        .ownColumns = true,
        .columnsSavedAs = "缺件申请开单",
    };
    // Only the entry prints from the form, matching printRight, which is empty for the editor.
    if (entry)
        d.print = [](qint64 id, QWidget *parent) { printShortage(id, parent); };
    return d;
}

const BillRegistrar shortageEntry(shortageBill(BillMode::Entry));
const BillRegistrar shortageEditor(shortageBill(BillMode::Edit));

// Unlike the transfer list, this one sets a print right of its own, 2202006. As with transfers,
// un-auditing shares its right with the editor, 2202008, while auditing has one for each.
BillListDecl shortageList()
{
    BillListDecl d{
        .list = {.formClass = "TForm_ST_Shortstock_Query1",
                 .caption = "缺件申请查询",
                 .query = kShortageBills,
                 .key = "shortstockid",
                 .rightItem = "22020",
                 .columns = shortageColumns(),
                 .searchModes = shortageSearches()},
        .family = 2,
        .kind = 7,
        .noun = "缺件申请单",
        .nounField = "by_billtype",
        .rows = {.caption = "申请明细", .query = kShortageRows, .columns = readOnly(kShortageRowColumns)},
        .editorClass = "TForm_ST_Shortstock_Edit1",
        .auditRight = "2202007",
        .unauditRight = "2202008",
        .deleteRight = "2202005",
        .printRight = "2202006",
        .print = [](PagedList &list, qint64 id) { return printShortage(id, &list); },
        .logKind = 18,
    };
    d.list.commands << helpCommand();
    d.list.popupOrder = billListPopupOrder();
    d.list.exportRight = QStringLiteral("2202009"); // the area's 06 is 打印, 09 导出
    return d;
}

// Has to stay below the columns, searches and constants it is built from, as it runs during
// program start.
const BillListRegistrar shortageQuery(shortageList());

// For the purchase orders: audited applications with rows not yet fully ordered, and
// only those rows, so that no row is ordered twice.
const QuotePickerRegistrar shortagePicker({
    .formClass = "TForm_ST_Shortstock_Select1",
    .caption = "引用缺件申请单",
    .headers = {.query = kShortageBills,
                .key = "shortstockid",
                .columns = shortageColumns(),
                .searchModes = shortageSearches()},
    .baseClause = " and a.billstate=1 and exists(select 1 from st_shortstockdetail aa where "
                  "aa.shortstockid=a.shortstockid and aa.qty>aa.referqty)",
    .rowsQuery = kShortageRows,
    .rowsCondition = " a.qty>a.referqty and a.shortstockid=%1",
    .rowsCaption = "缺件明细",
    .rowColumns = tickedColumns(kShortageRowColumns),
    .reachedFrom = "the purchase orders",
});

} // namespace
