// SPDX-License-Identifier: GPL-3.0-or-later
// The sample forms of the frames' tests, one per frame.
#include "client/frames/samples/samples.h"

#include "client/common/rowset.h"
#include "client/frames/billform.h"
#include "client/frames/billlist.h"
#include "client/frames/cataloguelist.h"
#include "client/frames/chooser.h"
#include "client/frames/customerchoice.h"
#include "client/frames/detailgrid.h"
#include "client/frames/pagedlist.h"
#include "client/frames/pickers.h"
#include "client/frames/querydesk.h"

#include <QFormLayout>
#include <QLabel>

namespace vendrel::client::frames::samples {

// Registers small test-only forms, one declaration per constant, so that they are handed over
// while the program's static objects are being built. Three accessors return references to
// function-local statics: through them a test puts a load suffix or a print action into the forms
// and reads how often a hook ran, and that state is shared by all forms of the process. The cash
// bill is built in layers: cashBill() gives the plain declaration, cashBillOfMode() alters a copy
// for entry or edit, and cashBillOfferingCustomers() alters the entry variant once more. The
// bill's hooks leave their traces as properties on the form or its parent.
int &cashEntryFieldChanges()
{
    // Local to the function, so it exists from the first call on, in whatever order the files'
    // static objects are built. Nothing here sets it back to 0: the count carries over from one
    // form to the next, and a caller compares before and after or resets it through the reference.
    static int n = 0;
    return n;
}

// Returns a reference, so assigning to the result installs the action for later prints. The
// function is empty until something is assigned, and an action stays in place until it is
// replaced.
std::function<void(PagedList &list, qint64 billId)> &cashListPrint()
{
    static std::function<void(PagedList &, qint64)> print;
    return print;
}

// The staff directory's loadSuffix hook reads this when it is called, not when the form is
// declared, so a new text counts without registering the form again. It stays set for later forms
// until it is overwritten.
QString &staffLoadSuffix()
{
    static QString suffix;
    return suffix;
}

namespace {

// 工单类别 as a plain catalogue: the name is unique, its pinyin initials are saved
// with it, the flag disables a category.
const CatalogueRegistrar worktypes({
    .formClass = "TSample_Worktype",
    .caption = "工单类别",
    .query = 20,
    .table = "aa_worktype",
    .key = "worktypeid",
    .rightItem = "01011",
    .columns = {{.field = "name", .title = "类别", .width = 230},
                {.field = "useflag", .title = "停用", .width = 60, .display = Display::Check, .sortable = false},
                {.field = "remark", .title = "备注", .width = 120}},
    .redText = flagSet("useflag"),
    .editor = {.formClass = "TSample_Worktype_Edit",
               .fields = {{.field = "name",
                           .label = "类别：",
                           .maxBytes = 50,
                           .required = true,
                           .unique = true,
                           .tooLongText = "类别内容太长，请重新输入！"},
                          {.field = "namecode", .derivedFrom = "name"},
                          {.field = "remark", .label = "备注：", .maxBytes = 100},
                          {.field = "useflag", .label = "停用标志", .kind = FieldKind::Check}}},
    .testOnly = true,
});

// Rights groups as a dictionary with system rows: the administrators' group is red,
// cannot be deleted and stays when everything else is deleted.
const CatalogueRegistrar groups({
    .formClass = "TSample_Groups",
    .caption = "权限组",
    .query = kGroupsQuery,
    .table = "xt_authority",
    .key = "authorityid",
    .columns = {{.field = "name", .title = "名称", .width = 200}, {.field = "remark", .title = "备注", .width = 150}},
    .systemFlag = "sysflag",
    .editor = {.fields = {{.field = "name", .label = "名称：", .maxBytes = 50, .required = true, .unique = true},
                          {.field = "namecode", .derivedFrom = "name"},
                          {.field = "remark", .label = "备注：", .maxBytes = 100}},
               .afterInsert = AfterInsert::NewMode},
    .testOnly = true,
});

// 客户目录 as a paged directory over the customers with their class tree; the editor
// saves a customer with his machines in one call and draws his code from a
// numbering series.
const PagedListRegistrar
    customers({
        .formClass = "TSample_Customers",
        .caption = "客户目录",
        .query = kCustomersQuery,
        .condition = " (a.customer=1 and a.companyid>1)",
        .searchSuffix = " and a.customer=1 and a.companyid>1",
        .table = "aa_company",
        .key = "companyid",
        .rightItem = "02002",
        .columns = {{.field = "selectflag", .title = "选中", .width = 40, .display = Display::Check, .sortable = false},
                    {.field = "tablecode", .title = "编号", .width = 100},
                    {.field = "name", .title = "简称", .width = 100},
                    {.field = "by_customertype", .title = "客户类别", .width = 80},
                    {.field = "linkman", .title = "联系人", .width = 80},
                    {.field = "phone", .title = "常用电话", .width = 80},
                    {.field = "adr", .title = "地址", .width = 120},
                    {.field = "totalintegral", .title = "积分余额", .width = 60, .display = Display::Number},
                    {.field = "useflag", .title = "停用标志", .width = 55, .display = Display::Check}},
        .redText = flagSet("useflag"),
        .keptRow = [](const RowSet &rows, int row) { return rows.value(row, u"companyid").toLongLong() == 1; },
        .searchModes = {{.caption = "按编号查询", .condition = " a.tablecode like '%%1%'"},
                        {.caption = "按名称查询", .condition = " (a.name like '%%1%' or a.namecode like '%%1%')"},
                        {.caption = "按常用电话查询", .condition = " a.phone like '%%1%'"},
                        {.caption = "按积分余额查询(大于)",
                         .condition = " a.totalintegral>=%1",
                         .number = true,
                         .notNumberText = "积分余额应为数字，请重新输入！"},
                        {.caption = "显示全部"}},
        .treeKind = 26,
        .treeKey = "customertypeid",
        .treeLevelcode = "e.levelcode",
        .editor = {.formClass = "TSample_Customer_Edit",
                   .caption = "客户资料",
                   .fields = {{.field = "tablecode", .label = "编号：", .readOnly = true},
                              {.field = "name", .label = "简称：", .maxBytes = 100, .required = true, .unique = true},
                              {.field = "namecode", .derivedFrom = "name"},
                              {.field = "linkman", .label = "联系人：", .maxBytes = 50},
                              {.field = "phone", .label = "常用电话：", .maxBytes = 50},
                              {.field = "adr", .label = "地址：", .maxBytes = 200, .page = 1},
                              {.field = "useflag", .label = "停用标志", .kind = FieldKind::Check}},
                   .pages = {"基本资料", "联系地址"},
                   .afterInsert = AfterInsert::NewMode,
                   .save = SaveMethod::MultiTable,
                   .numberingSeries = 3,
                   .codeField = "tablecode",
                   .insertValues = {{.field = "customer", .value = "1"}},
                   .details = {{.table = "aa_devicedetail",
                                .key = "devicedetailid",
                                .link = "customerid",
                                .query = 74,
                                .columns = {{.field = "sn1", .title = "序列号1", .width = 120, .editable = true},
                                            {.field = "sn2", .title = "序列号2", .width = 120, .editable = true},
                                            {.field = "linkman", .title = "联系人", .width = 80, .editable = true}},
                                .title = "客户机器",
                                .validateRow =
                                    [](const RowSet &rows, int row, QString *field) {
                                        *field = "sn1";
                                        // An empty text accepts the row, any other is the reason
                                        // for refusing it. The field name is filled in before the
                                        // test, so it is set for an accepted row too and the
                                        // returned text alone decides. A missing value converts to
                                        // an empty string and is refused like an empty one.
                                        return rows.value(row, u"sn1").toString().isEmpty()
                                                   ? QString("序列号1不能为空！")
                                                   : QString();
                                    }}},
                   .size = {520, 360}},
        .testOnly = true,
    });

// 客户往来 as a paged customer list with two lower tabs of the current customer: his
// cash bills (with "合计" footers) and his machines.
const PagedListRegistrar customerBills({
    .formClass = "TSample_CustomerBills",
    .caption = "客户往来",
    .query = kCustomersQuery,
    .condition = " (a.customer=1 and a.companyid>1)",
    .table = "aa_company",
    .key = "companyid",
    .rightItem = "02002",
    .columns = {{.field = "tablecode", .title = "编号", .width = 100}, {.field = "name", .title = "简称", .width = 100}},
    .markField = "",
    .testOnly = true,
    .readOnly = true,
    .lowerTabs = {{.name = "TabSheet1",
                   .caption = "收付款单",
                   .query = kCashBillsQuery,
                   .condition = " a.companyid=%1",
                   .link = "companyid",
                   .key = "cashid",
                   .columns = {{.field = "billcode", .title = "单号", .width = 100, .footer = FooterKind::Text,
                                .footerText = "合计"},
                               {.field = "aramount", .title = "应收", .width = 80, .decimals = 2,
                                .footer = FooterKind::Sum}},
                   .rowsName = "ClientDataSet2",
                   .gridName = "DBGridEh2"},
                  {.name = "TabSheet2",
                   .caption = "客户机器",
                   .query = 74,
                   .condition = " a.customerid=%1",
                   .link = "companyid",
                   .key = "devicedetailid",
                   .columns = {{.field = "sn1", .title = "序列号1", .width = 120}},
                   .rowsName = "ClientDataSet3",
                   .gridName = "DBGridEh3"}},
    .popupName = "AutoResfreshPop1",
});

// 收款单 as a read-only paged list whose pages go by the bill date, newest first.
const PagedListRegistrar datedCash({
    .formClass = "TSample_DatedCash",
    .caption = "收款单",
    .query = kDatedCashQuery,
    .condition = " a.cashid>0",
    .table = "ac_cash",
    .key = "cashid",
    .rightItem = "02002",
    .columns = {{.field = "billcode", .title = "单号", .width = 100},
                {.field = "billdate", .title = "日期", .width = 90, .display = Display::Date}},
    .markField = "",
    .testOnly = true,
    .readOnly = true,
});

// 收款单查询 as a bill list over the same bills, newest first, with 打印 (cashListPrint).
const BillListRegistrar cashBills({
    .list = {.formClass = "TSample_CashBills",
             .caption = "收款单查询",
             .query = kDatedCashQuery,
             .key = "cashid",
             .rightItem = "02002",
             .columns = {{.field = "billcode", .title = "单号", .width = 100},
                         {.field = "printqty", .title = "打印次数", .width = 60}},
             .testOnly = true},
    .family = 3,
    .kind = 0,
    .noun = "收款单",
    .print =
        [](PagedList &list, qint64 billId) {
            // Calling an empty std::function throws std::bad_function_call, so the action is
            // tested before it is run. A test that installs none can still use the print command.
            if (cashListPrint())
                cashListPrint()(list, billId);
            // Printing counts as done whether or not an action was installed. The action returns
            // nothing, so it has no way to report a failed print to the list.
            return true;
        },
});

// 员工目录 as a directory shown whole (no pages) with a department tree; every load
// carries what the test puts into staffLoadSuffix(); its editor is a registered form.
const PagedListRegistrar staff({
    .formClass = "TSample_Staff",
    .caption = "员工",
    .query = 35,
    .table = "aa_staff",
    .key = "staffid",
    .rightItem = "01017",
    .columns = {{.field = "tablecode", .title = "工号", .width = 70},
                {.field = "name", .title = "姓名", .width = 80},
                {.field = "by_department", .title = "部门", .width = 80, .sortable = false}},
    .searchModes = {{.caption = "按姓名查询", .condition = " a.name like '%%1%'"}, {.caption = "显示全部"}},
    .markField = QString(),
    .editorClass = "TSample_Staff_Edit",
    .testOnly = true,
    .listTree = {.query = kDepartmentsQuery,
                 .idField = "departmentid",
                 .nodeCondition = "a.departmentid=%1",
                 .caption = "部门"},
    .paged = false,
    .loadSuffix = [] { return staffLoadSuffix(); },
});

// An entry form with the three drop-down pickers: goods by code and name, staff by
// name, and the goods classes as a tree.
class PickerHost : public FrameWindow {
public:
    // Builds the whole window here: the layout first, since the helper adds rows to it, then the
    // pickers in the order they appear, then the close command. No picker depends on another one's
    // choice.
    explicit PickerHost(QWidget *owner) : FrameWindow(owner)
    {
        // The same text as the form class under which the registrar at the end of the file offers
        // this window; the two have to be changed together.
        setObjectName("TSample_Pickers");
        setWindowTitle("选择");
        auto *form = new QFormLayout(this);
        // Makes one picker and its row. The window is the parent, so Qt deletes the picker with
        // it, and the object name is what findChild() can find it by. The helper captures the
        // layout pointer and is used only inside this constructor.
        auto add = [this, form](const QString &name, const QString &label, const PickerProfile &p) {
            auto *c = new PickerCombo(p, this);
            c->setObjectName(name);
            form->addRow(label, c);
        };
        // The profile is completed before it goes to add(), because the picker is constructed from
        // it inside that call.
        PickerProfile goods = PickerProfile::twoColumn(kGoodsQuery, "goodsid", "该产品不存在，请重新选择！");
        // %1 is the place of the typed text and the outer percent signs are LIKE wildcards: with
        // ab put in, '%%1%' reads '%ab%', a match anywhere in the name, its initials or the code.
        // The brackets keep the three alternatives together when another condition is joined on
        // with "and".
        goods.searchCondition = " (a.name like '%%1%' or a.namecode like '%%1%' or a.tablecode like '%%1%')";
        // Leaves out goods whose useflag is set, the field that the forms above label as the
        // disabled flag.
        goods.baseCondition = " a.useflag=0";
        add("goods", "产品：", goods);
        // Query 35 is also the one the staff directory above reads, so a change to its fields
        // touches both forms.
        add("staff", "员工：", PickerProfile::oneColumn(35, "staffid", "该员工不存在，请重新选择！"));
        add("goodstype", "类别：", PickerProfile::tree(28, "goodstypeid", "该类别不存在，请重新选择！"));
        addStandardCommand(
            cmd::close, [this] { close(); }, false);
        resize(360, 200);
    }
};

// A multi-pick chooser of work-order categories with 新增 and 修改 on the spot.
const ChooserRegistrar worktypeChooser({
    .formClass = "TSample_WorktypeChooser",
    .caption = "选择工单类别",
    .query = 20,
    .condition = " a.useflag=0",
    .searchCondition = " (a.name like '%%1%' or a.namecode like '%%1%')",
    .key = "worktypeid",
    .columns = {{.field = "selectflag", .title = "选中", .width = 40, .display = Display::Check},
                {.field = "name", .title = "类别", .width = 200}},
    .multi = true,
    .table = "aa_worktype",
    .rightItem = "01011",
    .editor = {.formClass = "TSample_WorktypeChooser_Edit",
               .fields = {{.field = "name", .label = "类别：", .maxBytes = 50, .required = true, .unique = true},
                          {.field = "namecode", .derivedFrom = "name"}}},
    .testOnly = true,
});

// A cash receipt as a bill: the partner, date and amounts in the header, the open
// items it settles in the rows.
BillDecl cashBill()
{
    // Returned by value, so a caller can alter its copy without touching the others. The order of
    // the header fields matters: cashBillOfMode() and cashBillOfferingCustomers() reach companyid
    // as header[1], so a field put in front of it would make them change the wrong one. Family 3
    // and kind 0 are the same pair as in the bill list above.
    return {
        .formClass = "TSample_CashBill",
        .caption = "收款单",
        .family = 3,
        .kind = 0,
        .table = "ac_cash",
        .key = "cashid",
        .query = kCashBillsQuery,
        .header = {{.field = "billdate", .label = "日期：", .kind = FieldKind::Date},
                   {.field = "companyid", .label = "往来单位：", .kind = FieldKind::Integer, .required = true},
                   {.field = "aramount", .label = "应收金额：", .kind = FieldKind::Number, .initial = "0"},
                   {.field = "factaramount", .label = "实收金额：", .kind = FieldKind::Number, .initial = "0"},
                   {.field = "remark", .label = "备注：", .maxBytes = 100},
                   {.field = "chargeaccountid", .label = "结算账户：", .kind = FieldKind::Integer}},
        .insertValues = {{.field = "billtype", .value = "0"}, {.field = "chargetype", .value = "0"}},
        .detail = {.table = "ac_cashdetail",
                   .key = "cashdetailid",
                   .link = "cashid",
                   .query = kCashRowsQuery,
                   .columns = {{.field = "counteractid", .title = "往来单据", .width = 80, .editable = true},
                               {.field = "amount",
                                .title = "结算金额",
                                .width = 90,
                                .footer = FooterKind::Sum,
                                .editable = true}},
                   .validateRow =
                       [](const RowSet &rows, int row, QString *field) {
                           *field = "amount";
                           // A row passes with an amount above zero: 12.5 gives the empty text,
                           // while 0 and -3 give the message. An empty cell or a text that is no
                           // number converts to 0 and is refused as well.
                           return rows.value(row, u"amount").toDouble() > 0 ? QString() : QString("结算金额应大于0！");
                       }},
        .testOnly = true,
    };
}

// Hands over the plain declaration as TSample_CashBill, the class that the desk further down names
// as its billClass.
const BillRegistrar cashReceipt(cashBill());

// The cash receipt as an entry form and as an edit form: the partner as a picker,
// hooks that leave their traces in the form's properties ("changedFields", "answers",
// "quoted", "printed"), a row with a negative amount refused
// when it is posted, a check before the save, a popup command and a panel.
BillDecl cashBillOfMode(BillMode mode)
{
    // Starts from a fresh copy, so nothing set below reaches the plain form registered above. What
    // is not overwritten is inherited: table, queries, insert values, the detail columns and their
    // validateRow.
    BillDecl d = cashBill();
    // Both variants are registered side by side, so they need different form classes. A mode other
    // than Entry gets the edit class and, in the next line, the edit caption.
    d.formClass = mode == BillMode::Entry ? "TSample_CashEntry" : "TSample_CashEdit";
    d.caption = mode == BillMode::Entry ? "收款开单" : "修改单据";
    // Index 1 is the second header field, companyid. The whole field is replaced, not merged, so
    // the Integer kind given in cashBill() is dropped. The display field by_company is the company
    // name that kCashBillsQuery joins in beside the id.
    d.header[1] = {.field = "companyid",
                   .label = "往来单位：",
                   .required = true,
                   .emptyText = "往来单位不能为空！",
                   .displayField = "by_company"};
    // The trace is left on the parent handed in, not on a form looked up by name. The parent is
    // used without a test, so it must not be null.
    d.print = [](qint64 id, QWidget *parent) { parent->setProperty("printed", id); };
    d.mode = mode;
    // This has to stay the first picker, because cashBillOfferingCustomers() replaces the profile
    // of pickers[0]. The next field is named outright as remark, although the amounts lie between
    // it and the partner in the header.
    d.pickers = {{.field = "companyid",
                  .profile =
                      [](BillForm &) {
                          // The profile is made anew at each call and the form passed in is
                          // ignored here. The variant that offers new customers needs that
                          // argument, to tie its callback to the form.
                          return PickerProfile::companies(CompanyColumns::Partner, " a.customer=1", "该单位不存在！");
                      },
                  .next = "remark"}};
    d.headerColumns = 2;
    d.firstFocus = "companyid";
    d.viewOnlyCaption = "单据明细";
    // needsRow is false because the command just sets a property on the window and reads no detail
    // row, so an empty bill is no obstacle to it.
    d.commands = {{.name = "quote", .caption = "引用单据", .needsRow = false, .run = [](FrameWindow &f) {
                       f.setProperty("quoted", true);
                   }}};
    d.newBill = [](BillForm &f) { f.setValue("remark", "新单"); };
    d.fieldChanged = [](BillForm &f, const QString &field) {
        // This counter runs over all forms that share the hook, whereas the property set next
        // belongs to the one form whose field changed.
        ++cashEntryFieldChanges();
        // A property not set before reads as an empty list, so no preparation is needed. Names are
        // appended in the order of the calls and repeated ones are kept: aramount, remark,
        // aramount gives three entries.
        f.setProperty("changedFields", f.property("changedFields").toStringList() << field);
    };
    d.rowPost = [](BillForm &f, int row) {
        // Looser than the inherited validateRow: -1 is refused here, but 0 or a cell still empty
        // passes, so a row can be posted before its amount is known. validateRow does not accept
        // that 0.
        return f.detail().rows().value(row, u"amount").toDouble() < 0 ? QString("结算金额不能为负！") : QString();
    };
    d.beforeSave = [](BillForm &f, bool, QString *field) {
        *field = "factaramount";
        // Equal amounts pass: 100 received against 100 due is accepted, 101 against 100 is
        // refused, and a new bill with both at their initial 0 goes through. The unnamed flag is
        // not looked at, so the rule is the same whichever value it has.
        return f.value("factaramount").toDouble() > f.value("aramount").toDouble()
                   ? QString("实收金额不能大于应收金额！")
                   : QString();
    };
    d.answered = [](BillForm &f, bool, const WriteAnswer &) {
        // An unset property reads as 0, so the first answer makes it 1. The answer itself is not
        // examined: the number tells how often the hook ran, not how many writes succeeded.
        f.setProperty("answers", f.property("answers").toInt() + 1);
    };
    d.refusalFocus = "aramount";
    d.panel = [](BillForm &f) {
        // The form is the label's parent and therefore deletes it; whoever receives the returned
        // pointer must not delete it a second time while the form still lists it as a child.
        auto *strip = new QLabel("条码", &f);
        strip->setObjectName("barcodeStrip");
        return strip;
    };
    return d;
}

// The two calls build two independent declarations, so the entry and edit forms share no
// declaration object, just the counter behind the fieldChanged hook.
const BillRegistrar cashEntry(cashBillOfMode(BillMode::Entry));
const BillRegistrar cashEdit(cashBillOfMode(BillMode::Edit));

// The cash receipt whose partner box offers a name not on file as a new customer (as the
// sales bills do), the partner checked by the server only.
BillDecl cashBillOfferingCustomers()
{
    // Built on the entry variant, so its caption, hooks, popup command and panel come along, and
    // changes of its fields add to the same counter. What differs is the form class, the partner's
    // required flag and the partner's picker profile.
    BillDecl d = cashBillOfMode(BillMode::Entry);
    d.formClass = "TSample_CashOffer";
    // header[1] is the partner field that cashBillOfMode() put there. Clearing the flag lets a
    // bill without a chosen partner get past the form's own requirement, so that the server's
    // answer can be seen.
    d.header[1].required = false;
    // Replaces the profile alone; the picker keeps its field companyid and its next field remark.
    d.pickers[0].profile = [](BillForm &f) {
        PickerProfile p = PickerProfile::companies(CompanyColumns::Partner, " a.customer=1", "该单位不存在！");
        // The callback holds a reference to the form, so it may run only while that form exists.
        // It is attached inside the profile hook because the form is known there and not yet when
        // the declaration is made.
        p.leftUnchosen = [&f](PickerCombo &box) { offerNewCustomer(f, box, "companyid", false); };
        return p;
    };
    return d;
}

// A third form over the same table and queries; its own class name keeps it apart from
// TSample_CashEntry, from which it was copied.
const BillRegistrar cashOffer(cashBillOfferingCustomers());

// The desk of the cash receipts.
const DeskRegistrar cashDesk({
    .formClass = "TSample_CashDesk",
    .caption = "收款单查询",
    .query = kCashBillsQuery,
    .key = "cashid",
    .states = {{.text = "未审核", .value = 0}, {.text = "已审核", .value = 1}},
    .columns = {{.field = "billcode", .title = "单号", .width = 120},
                {.field = "billdate", .title = "日期", .width = 90, .display = Display::Date},
                {.field = "by_company", .title = "往来单位", .width = 150},
                {.field = "factaramount", .title = "实收金额", .width = 90, .display = Display::Number}},
    .billClass = "TSample_CashBill",
    .testOnly = true,
});

// The picker window has no declaration of its own kind, so this one-off type registers it from its
// constructor. The constant named after the closing brace exists to make that constructor run at
// start-up.
const struct PickerRegistrar {
    PickerRegistrar()
    {
        // Query and columns merely describe the form here: PickerHost sets up its own profiles and
        // does not read them, so a change to the goods query has to be made in both places. The
        // factory leaves the request unused, so arguments passed when the form is opened have no
        // effect on the window.
        registerDeclaredForm(
            {.formClass = "TSample_Pickers",
             .frame = "picker",
             .caption = "选择",
             .query = kGoodsQuery,
             .columns = {"goodsid", "tablecode", "name", "namecode"},
             .testOnly = true,
             .factory = [](const FormRequest &, QWidget *owner) -> QWidget * { return new PickerHost(owner); }});
    }
} pickers;

} // namespace
} // namespace vendrel::client::frames::samples
