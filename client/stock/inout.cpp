// SPDX-License-Identifier: GPL-3.0-or-later
// 出入库开单, 修改单据 and 出入库查询: the other stock-in and stock-out bills (family 2,
// kind 0; server queries 70 and 71). The entry (a new bill each time, printed after a
// save when ticked) and the editor (one saved bill, modal) are one declaration in two
// modes; the list is a bill list whose double click drills down to the bill's source.
// Rows come only from the goods picker or the barcode frame, each with its own store
// (the store column's "…"). The server numbers the bill, keeps its state, values its
// outgoing rows and refuses a store outside the operator's assignment.
#include "client/common/clientcontext.h"
#include "client/common/queryhelpers.h"
#include "client/common/rowset.h"
#include "client/common/rowsetmodel.h"
#include "client/common/textutil.h"
#include "client/frames/billform.h"
#include "client/frames/billlist.h"
#include "client/frames/detailgrid.h"
#include "client/frames/formdecl.h"
#include "client/frames/framecore.h"
#include "client/frames/pagedlist.h"
#include "client/frames/pickers.h"
#include "client/frames/querydesk.h"
#include "client/main/sessionsettings.h"
#include "client/print/printreport.h"
#include "client/session/appsrvdisp.h"
#include "client/stock/stockbill.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QToolButton>

namespace {

using namespace vendrel::client::frames;
using vendrel::client::FooterKind;
using vendrel::client::RowSet;
namespace stock = vendrel::client::stock;

constexpr int kBillsQuery = 70;
constexpr int kRowsQuery = 71;
constexpr int kBillKind = 19; // the numbering series of the bill codes
const QString kEditorClass = QStringLiteral("TForm_ST_Inout_Edit1");
const QString kBillType = QStringLiteral("billtype");
const QString kInoutType = QStringLiteral("inouttypeid");
const QString kDepartment = QStringLiteral("departmentid");
const QString kSalesman = QStringLiteral("salesmanid");
const QString kOpenSource = QStringLiteral("openSource");

// ---------------------------------------------------------------- print

// Report 300 prints an in bill, 301 an out bill; a done print counts on the server.
bool printInout(qint64 id, int billType, QWidget *parent)
{
    return stock::printBill(QStringLiteral("st_inout"), QStringLiteral("inoutid"), id, billType == 1 ? 301 : 300,
                            parent);
}

// ---------------------------------------------------------------- sources

// The forms that show the bill a generated in/out bill came from, by its source code;
// every one is opened view-only.
struct SourceForm {
    std::initializer_list<int> codes;
    const char *formClass;
    const char *caption;
};
const SourceForm kSources[] = {
    {{1, 21}, "TForm_PP_Purchase_Edit1", "采购单"},
    {{2, 22}, "TForm_SS_Sale1_Edit1", "零售单"},
    {{3, 23}, "TForm_SS_Sale2_Edit1", "批发单"},
    {{4, 5, 24, 25}, "TForm_EX_Detail", "送货单"},
    {{26}, "TForm_EP_Detail", "工程单"},
};

const SourceForm *sourceForm(int code)
{
    for (const SourceForm &s : kSources)
        for (int c : s.codes)
            if (c == code)
                return &s;
    return nullptr;
}

// Opens the source bill view-only; false when its code has no form.
bool openSource(QWidget *parent, int code, qint64 id)
{
    const SourceForm *s = sourceForm(code);
    if (!s)
        return false;
    openBill(parent, QString::fromLatin1(s->formClass), {.kind = code, .id = id, .viewOnly = true},
             QString::fromUtf8(s->caption));
    return true;
}

// ---------------------------------------------------------------- header boxes

QString typeFlag(BillForm &f)
{
    return f.value(kBillType) == QLatin1String("1") ? QStringLiteral("1") : QStringLiteral("0");
}

BillPicker inoutTypeBox()
{
    return {.field = kInoutType,
            .profile =
                [](BillForm &f) {
                    PickerProfile p =
                        PickerProfile::oneColumn(6, kInoutType, QStringLiteral("该出入库类型不存在，请重新选择！"));
                    // Only the types of the bill's direction.
                    p.condition = [&f](const QString &typed, qint64 chosen) {
                        const QString t = typeFlag(f);
                        if (!typed.isEmpty()) {
                            return likeFilled(
                                       QStringLiteral(" (a.name like '%%1%' or a.namecode like '%%1%') and typeflag="),
                                       typed) +
                                   t;
                        }
                        if (chosen != 0)
                            return QStringLiteral("(inouttypeid=%1 and typeflag=%2)").arg(chosen).arg(t);
                        return QStringLiteral(" typeflag=") + t;
                    };
                    return p;
                },
            .next = kDepartment};
}

// ---------------------------------------------------------------- hooks

void newBill(BillForm &f)
{
    stock::startBill(f);
    stock::rememberChoice(f, kBillType);
    if (QWidget *type = f.control(kBillType))
        type->setFocus();
}

void fieldChanged(BillForm &f, const QString &field)
{
    if (field == kSalesman) {
        stock::salesmanBringsDepartment(f, field);
    } else if (field == kBillType) {
        stock::confirmKindChange(f, kBillType, {kInoutType}); // a type of the other direction
    }
}

void loaded(BillForm &f, const RowSet &header)
{
    const int source = header.isEmpty() ? 0 : header.value(0, u"referbilltype").toInt();
    f.setProperty("referbilltype", source);
    f.setProperty("referbillid", header.isEmpty() ? 0 : header.value(0, u"referbillid").toLongLong());
    f.setCommandEnabled(kOpenSource, source != 0);
    // An audited bill is only looked at, whoever opened it.
    if (!header.isEmpty() && header.value(0, u"billstate").toInt() != 0)
        f.setWindowTitle(QStringLiteral("单据明细"));
    stock::rememberChoice(f, kBillType);
    stock::focusField(f, kInoutType);
}

// A refused save goes back to the in/out type box, the first box of the header.
// ---------------------------------------------------------------- the bill

const stock::RowSources &rowSources(BillMode mode)
{
    // The entry gives a goods picked again a row of its own; the editor adds to its row.
    static const stock::RowSources entry{.same = stock::SameGoods::NewRow, .storeButtons = true};
    static const stock::RowSources editor{.same = stock::SameGoods::AddQuantity, .storeButtons = true};
    return mode == BillMode::Entry ? entry : editor;
}

QVector<EditorField> headerFields(bool entry)
{
    QVector<EditorField> h =
        stock::codeAndDate() +
        QVector<EditorField>{
            {.field = "billtype",
             .label = "单据类型：",
             .kind = FieldKind::Choice,
             .choices = entry ? QVector<Choice>{{.text = "其它入库单", .value = 0}, {.text = "其它出库单", .value = 1}}
                              : QVector<Choice>{{.text = "入库", .value = 0}, {.text = "出库", .value = 1}},
             .initial = "0",
             .readOnly = !entry},
            {.field = "inouttypeid", .label = "出入库类型：", .displayField = "by_inouttype"},
            {.field = "departmentid", .label = "业务部门：", .displayField = "by_department"},
            {.field = "salesmanid", .label = "业务员：", .displayField = "by_salesman"},
        } +
        stock::makerAndRemark();
    if (!entry)
        h << EditorField{.field = "empdate", .label = "审核时间：", .readOnly = true, .local = true}
          << EditorField{.field = "by_emp", .label = "审核人：", .readOnly = true, .local = true}
          << EditorField{.field = "by_referbilltype", .label = "引用类型：", .readOnly = true, .local = true}
          << EditorField{.field = "by_referbillcode", .label = "引用单号：", .readOnly = true, .local = true};
    return h;
}

const QVector<Column> kRowColumns = stock::rowColumns(true, true);

BillDecl inoutBill(BillMode mode)
{
    const bool entry = mode == BillMode::Entry;
    BillDecl d{
        .formClass = entry ? "TForm_ST_Inout" : "TForm_ST_Inout_Edit1",
        .caption = entry ? "出入库开单" : "修改单据",
        .heading = entry ? "其它出入库开单" : "出入库开单",
        .family = 2,
        .kind = 0,
        .table = "st_inout",
        .key = "inoutid",
        .query = kBillsQuery,
        .header = headerFields(entry),
        .detail = {.table = "st_inoutdetail",
                   .key = "inoutdetailid",
                   .link = "inoutid",
                   .query = kRowsQuery,
                   .columns = kRowColumns,
                   .title = "出入库明细"},
        .rightItem = "22005",
        .auditRight = "2200507",
        .unauditRight = "2200608",
        .rightsOnClick = true,
        .mode = mode,
        .pickers = {inoutTypeBox(), stock::departmentBox(), stock::salesmanBox()},
        .headerColumns = 3,
        .viewOnlyCaption = "单据明细",
        .printRight = entry ? "2200506" : "",
        .commands = stock::rowCommands(rowSources(mode)),
        .minimumSize = {835, 500},
        .newBill = newBill,
        .loaded = loaded,
        .fieldChanged = fieldChanged,
        .rowPost = stock::postAmount,
        .beforeSave = stock::rowsRequired,
        .refusalFocus = kInoutType,
        .panel =
            [mode](BillForm &f) {
                QWidget *strip = stock::rowStrip(f, rowSources(mode));
                if (f.command(kOpenSource))
                    if (auto *lay = qobject_cast<QBoxLayout *>(strip->layout()))
                        lay->addWidget(f.commandButton(kOpenSource, QStringLiteral("SpeedButton2"), strip));
                return strip;
            },
        .reachedFrom = entry ? "" : "TForm_ST_Inout_Query1, the stock views",
        .closeCaption = "退出(&C)",
        .codeKind = kBillKind,
        .ownColumns = true,
        .columnsSavedAs = "出入库开单",
    };
    if (entry)
        d.print = [](qint64 id, QWidget *parent) {
            const auto *form = qobject_cast<BillForm *>(parent);
            printInout(id, form ? form->value(kBillType).toInt() : 0, parent);
        };
    else
        d.commands << Command{
            .name = kOpenSource, .caption = "查看引用的原始单据", .needsRow = false, .run = [](FrameWindow &w) {
                openSource(&w, w.property("referbilltype").toInt(), w.property("referbillid").toLongLong());
            }};
    return d;
}

const BillRegistrar entryForm(inoutBill(BillMode::Entry));
const BillRegistrar editorForm(inoutBill(BillMode::Edit));

// ---------------------------------------------------------------- the list

// The detail search of the bills' rows: " exists (…)" over a joined table's columns.
QString rowsExist(const char *join, const char *key, const char *match)
{
    return QStringLiteral(" exists (select 1 from st_inoutdetail x left join %1 y on x.%2=y.%2 where "
                          "a.inoutid=x.inoutid and %3)")
        .arg(QLatin1String(join), QLatin1String(key), QString::fromLatin1(match));
}

QVector<SearchMode> searchModes()
{
    // The text in the name or the initials of a joined table.
    auto names = [](const char *alias) {
        const QString a = QLatin1String(alias);
        return QStringLiteral(" (") + a + QStringLiteral(".name like '%%1%' or ") + a +
               QStringLiteral(".namecode like '%%1%')");
    };
    return {
        {.caption = "按单据编号查询", .condition = " a.billcode like '%%1%'"},
        {.caption = "按制单日期查询", .condition = " a.billdate like '%%1%'"},
        {.caption = "按制单人查询", .condition = names("b")},
        {.caption = "按出入库类型查询", .condition = names("d")},
        {.caption = "按业务部门查询", .condition = names("g")},
        {.caption = "按业务员查询", .condition = names("h")},
        {.caption = "按审核日期查询", .condition = " convert(varchar,a.empdate,23) like '%%1%'"},
        {.caption = "按审核人查询", .condition = names("c")},
        {.caption = "按单据备注查询", .condition = " a.remark like '%%1%'"},
        {.caption = "按仓库查询",
         .condition = rowsExist("aa_store", "storeid", "(y.name like '%%1%' or y.namecode like '%%1%')")},
        {.caption = "按产品编号查询", .condition = rowsExist("aa_goods", "goodsid", "y.tablecode like '%%1%'")},
        {.caption = "按产品名称查询",
         .condition = rowsExist("aa_goods", "goodsid", "(y.name like '%%1%' or y.namecode like '%%1%')")},
        {.caption = "按产品规格查询", .condition = rowsExist("aa_goods", "goodsid", "y.goodsmodal like '%%1%'")},
        {.caption = "按引用单号查询", .search = "referbillcode"},
        {.caption = "显示全部"},
    };
}

// The double click: a bill made here in the editor, a generated one's source view-only,
// a source without a form the bill itself view-only.
void drillDown(PagedList &list, const BillListDecl &d)
{
    const RowSet &rows = list.rows();
    const int source = rows.fieldValue(u"referbilltype").toInt();
    if (source == 0)
        editCurrentBill(list, d);
    else if (!openSource(&list, source, rows.fieldValue(u"referbillid").toLongLong()))
        editCurrentBill(list, d, true);
}

BillListDecl inoutList()
{
    BillListDecl d{
        .list = {.formClass = "TForm_ST_Inout_Query1",
                 .caption = "出入库查询",
                 .query = kBillsQuery,
                 .key = "inoutid",
                 .rightItem = "22006",
                 .columns = {{.field = "by_billtype", .title = "单据类型", .width = 90},
                             {.field = "billcode", .title = "单据编号", .width = 120},
                             {.field = "by_referbilltype", .title = "引用类型", .width = 90, .sortable = false},
                             {.field = "by_referbillcode", .title = "引用单号", .width = 120, .sortable = false},
                             {.field = "billdate", .title = "制单日期", .width = 90, .display = Display::Date},
                             {.field = "by_inouttype", .title = "出入库类型", .width = 90},
                             {.field = "by_department", .title = "业务部门", .width = 90},
                             {.field = "by_salesman", .title = "业务员", .width = 80},
                             {.field = "by_op", .title = "制单人", .width = 80},
                             {.field = "empdate", .title = "审核时间", .width = 130},
                             {.field = "by_emp", .title = "审核人", .width = 80},
                             {.field = "remark", .title = "备注", .width = 150}},
                 .searchModes = searchModes()},
        .family = 2,
        .kind = 0,
        .noun = "出入库单",
        .generatedField = "referbilltype",
        .rows = {.caption = "出入库明细", .query = kRowsQuery, .columns = kRowColumns},
        .ownRowColumns = true,
        .editorClass = kEditorClass,
        .auditRight = "2200607",
        .unauditRight = "2200608",
        .deleteRight = "2200605",
        .printRight = "2200606",
        .print = [](PagedList &list,
                    qint64 id) { return printInout(id, list.rows().fieldValue(u"billtype").toInt(), &list); },
        .logKind = 8,
    };
    d.list.commands << helpCommand();
    d.list.popupOrder = billListPopupOrder();
    d.list.exportRight = QStringLiteral("2200609"); // the area's 06 is 打印, 09 导出
    d.rows.columns[0].footer = FooterKind::Text; // "合计" under the store column
    for (Column &c : d.rows.columns)
        c.editable = false;
    d.doubleClicked = [d](PagedList &list) { drillDown(list, d); };
    return d;
}

const BillListRegistrar query(inoutList());

} // namespace
