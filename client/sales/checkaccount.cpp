// SPDX-License-Identifier: GPL-3.0-or-later
// The reconciliation bills (对帐单): 对帐开单 (TForm_SS_Checkaccount) and its editor
// (TForm_SS_Checkaccount_Edit1) on the bill form frame, 对帐查询
// (TForm_SS_Checkaccount_Query1) on the bill list frame, and the sale-bill picker of the reconciliation forms (TForm_SS_Sale_Select2,
// 选择销售出库单): audited retail sale-outs of the caller's SaleType that no
// reconciliation holds yet, with at least one row not fully returned, ticked in one list.
//
// Rules: rows come only from the picker, each sale bill once, starting at its subsidy
// and never above it; changing the programme with rows asks first and drops them; the
// partner list offers the programme's flag (家电下乡 oldchangenew, the other two
// countryside); the server checks everything again and keeps the total.
// The list is scoped by the server like the other bill lists; a done print counts
// on the server ("printqty=printqty+1", 0400706) and in the row. The picker confirms with
// 确定 (Confirmed, also Picked) when it holds rows; the caller takes the ticked rows of
// its ClientDataSet1 (saleid, billcode, by_subsidyamount, by_customer, linkman, phone,
// adr).
#include "client/common/clientcontext.h"
#include "client/common/clock.h"
#include "client/common/datagrid.h"
#include "client/common/messages.h"
#include "client/common/queryhelpers.h"
#include "client/common/rowset.h"
#include "client/common/textutil.h"
#include "client/frames/billfields.h"
#include "client/frames/billform.h"
#include "client/frames/billlist.h"
#include "client/frames/detailgrid.h"
#include "client/frames/framecore.h"
#include "client/frames/goodsstrip.h"
#include "client/frames/pagedlist.h"
#include "client/frames/pickers.h"
#include "client/frames/querydesk.h"
#include "client/print/printreport.h"
#include "client/sales/quotepicker.h"
#include "client/sales/salebill.h"
#include "client/session/appsrvdisp.h"
#include "common/decimal.h"

#include <QAction>
#include <QBoxLayout>
#include <QComboBox>
#include <QToolButton>

#include <functional>

namespace vendrel::client::sales {

using frames::BillForm;
using frames::Column;
using frames::Display;
using frames::EditorField;
using frames::FieldKind;
using frames::PagedList;
using frames::PickerCombo;
using vendrel::client::FooterKind;

namespace {

constexpr int kHeaderQuery = 67, kRowsQuery = 68, kSaleQuery = 172;
constexpr int kReport = 203;
constexpr QLatin1String kRangeBox("ComboBox2");

// ---------------------------------------------------------------- the list

bool printCheck(PagedList &list, qint64 id)
{
    if (!PrintReport(0, int(id), QString(), kReport, &list).done())
        return false;
    frames::callServer([&](AppSrvDisp &disp, QVariant &result) {
        QVariant in = requestOf({QStringLiteral("ss_checkaccount"), QStringLiteral("printqty=printqty+1"),
                                 QStringLiteral("checkaccountid<0"), QStringLiteral("checkaccountid<0"),
                                 QStringLiteral("checkaccountid=%1").arg(id), QStringLiteral("0")});
        return disp.AA_Update1(in, result);
    });
    return true;
}

QVector<frames::SearchMode> checkSearchModes()
{
    return {
        {.caption = "按单据编号查询", .condition = " a.billcode like '%%1%'"},
        {.caption = "按制单日期查询", .condition = " a.billdate like '%%1%'"},
        {.caption = "按制单人查询", .condition = nameSearch("b")},
        {.caption = "按对帐单位查询", .condition = nameSearch("d")},
        {.caption = "按发票类别查询", .condition = nameSearch("j")},
        {.caption = "按发票号码查询", .condition = " a.invoiceno like '%%1%'"},
        {.caption = "按结算方式查询", .condition = nameSearch("e")},
        {.caption = "按业务部门查询", .condition = nameSearch("g")},
        {.caption = "按业务员查询", .condition = nameSearch("h")},
        {.caption = "按审核日期查询", .condition = " convert(varchar,a.empdate,23) like '%%1%' "},
        {.caption = "按审核人查询", .condition = nameSearch("c")},
        {.caption = "按单据备注查询", .condition = " a.remark like '%%1%' "},
        {.caption = "按身份证查询",
         .condition = " exists (select 1 from ss_checkaccountdetail x where a.checkaccountid=x.checkaccountid and "
                      "x.idcard like '%%1%')"},
        {.caption = "显示全部"},
    };
}

// The state (单据状态) stays in the rows, not in a column: the text colour shows it.
QVector<Column> checkColumns()
{
    return {{.field = "printqty", .title = "打印", .width = 40, .display = Display::Mark, .sortable = false},
            {.field = "by_billtype", .title = "单据类别", .width = 60},
            {.field = "billcode", .title = "单据编号", .width = 125},
            {.field = "billdate", .title = "制单日期", .width = 70, .display = Display::Date},
            {.field = "by_op", .title = "制单人", .width = 70},
            {.field = "by_company", .title = "对帐单位", .width = 120},
            {.field = "by_invoice", .title = "发票类别", .width = 80},
            {.field = "invoiceno", .title = "发票号码", .width = 80},
            {.field = "payamount", .title = "本次现结", .width = 60},
            {.field = "totalamount", .title = "总金额", .width = 80},
            {.field = "by_chargetype", .title = "结算方式", .width = 80},
            {.field = "chargedate", .title = "结算日期", .width = 70, .display = Display::Date},
            {.field = "myno", .title = "自编号", .width = 80},
            {.field = "by_department", .title = "业务部门", .width = 70},
            {.field = "by_salesman", .title = "业务员", .width = 70},
            {.field = "empdate", .title = "审核时间", .width = 125},
            {.field = "by_emp", .title = "审核人", .width = 70},
            {.field = "remark", .title = "备注", .width = 200}};
}

QVector<Column> checkRowColumns()
{
    return {{.field = "by_billcode", .title = "销售单号", .width = 125, .footer = FooterKind::Text, .footerText = "合计"},
            {.field = "amount", .title = "对帐金额", .width = 70, .footer = FooterKind::Sum},
            {.field = "idcard", .title = "身份证号", .width = 80},
            {.field = "changedocno", .title = "换新凭证", .width = 80},
            {.field = "remark", .title = "备注", .width = 150},
            {.field = "by_subsidyamount", .title = "补贴金额", .width = 70, .footer = FooterKind::Sum},
            {.field = "by_customer", .title = "客户名称", .width = 120},
            {.field = "by_linkman", .title = "联系人", .width = 60},
            {.field = "by_phone", .title = "联系电话", .width = 80},
            {.field = "by_adr", .title = "地址", .width = 120}};
}

const frames::BillListRegistrar list({
    .list = {.formClass = "TForm_SS_Checkaccount_Query1",
             .caption = "对帐查询",
             .query = kHeaderQuery,
             .key = "checkaccountid",
             .rightItem = "04007",
             .columns = checkColumns(),
             .searchModes = checkSearchModes(),
             .commands = {frames::helpCommand()},
             .sideHelpLink = "Label3",
             .popupOrder = frames::billListPopupOrder()},
    .family = 1,
    .kind = 2,
    .noun = "对帐单",
    .rows = {.caption = "对帐明细", .query = kRowsQuery, .columns = checkRowColumns()},
    .editorClass = "TForm_SS_Checkaccount_Edit1",
    .auditRight = "0400707",
    .unauditRight = "0400708",
    .deleteRight = "0400705",
    .printRight = "0400706",
    .print = printCheck,
    .logKind = 7,
});

// ---------------------------------------------------------------- the picker

// The programme's sale type the caller asks for (1 家电下乡, 2 以旧换新, 5 节能补贴).
int saleTypeOf(const QWidget &picker)
{
    const int t = picker.property("SaleType").toInt();
    return t == 1 || t == 2 ? t : 5;
}

QString pickerSuffix(PagedList &picker)
{
    const QComboBox *range = picker.findChild<QComboBox *>(kRangeBox);
    return quoteRangeSuffix(range ? range->currentIndex() : 0, QStringLiteral("saleid"), workstationToday()) +
           QStringLiteral(" and a.billstate=1 and a.typeflag=0 and a.billtype=0 and a.saletype=%1"
                          " and not exists(select 1 from ss_checkaccountdetail tt where tt.saleid=a.saleid)"
                          " and exists(select 1 from ss_saledetail b1 where b1.saleid=a.saleid and "
                          "b1.qty>b1.referqty)")
               .arg(saleTypeOf(picker));
}

void addRangeBox(PagedList &picker, QBoxLayout *bar)
{
    auto *box = new QComboBox(bar->parentWidget());
    box->setObjectName(kRangeBox);
    box->addItems(quoteRanges());
    bar->insertWidget(0, box);
    QObject::connect(box, &QComboBox::activated, &picker, [&picker] { picker.reload(); });
}

QVector<Column> pickerColumns()
{
    return {{.field = "by_selectflag", .title = "选中", .width = 40, .display = Display::Check, .sortable = false},
            {.field = "by_saletype", .title = "销售类型", .width = 60},
            {.field = "billcode", .title = "单据编号", .width = 125},
            {.field = "by_subsidyamount", .title = "补贴金额", .width = 70},
            {.field = "billdate", .title = "制单日期", .width = 70, .display = Display::Date},
            {.field = "by_op", .title = "制单人", .width = 70},
            {.field = "by_customer", .title = "客户名称", .width = 120},
            {.field = "by_invoice", .title = "发票类别", .width = 80},
            {.field = "invoiceno", .title = "发票号码", .width = 80},
            {.field = "by_shop", .title = "购买商场", .width = 120},
            {.field = "linkman", .title = "联系人", .width = 80},
            {.field = "phone", .title = "联系电话", .width = 80},
            {.field = "adr", .title = "地址", .width = 100},
            {.field = "by_department", .title = "业务部门", .width = 70},
            {.field = "by_salesman", .title = "业务员", .width = 70},
            {.field = "empdate", .title = "审核时间", .width = 125},
            {.field = "by_emp", .title = "审核人", .width = 70},
            {.field = "remark", .title = "备注", .width = 200}};
}

const frames::PagedListRegistrar picker({
    .formClass = "TForm_SS_Sale_Select2",
    .caption = "选择销售出库单",
    .query = kSaleQuery,
    .condition = " 1=1",
    .key = "saleid",
    .columns = pickerColumns(),
    .searchModes = saleBillSearchModes(),
    .markField = "by_selectflag",
    .child = false,
    .readOnly = true,
    .pick = frames::Pick::Multi,
    .opening = [](PagedList &p) { p.setCondition(QStringLiteral(" 1=1") + pickerSuffix(p)); },
    .reachedFrom = "TForm_SS_Checkaccount, TForm_SS_Checkaccount_Edit1",
    .conditionSuffix = pickerSuffix,
    .extendTop = addRangeBox,
});

// ---------------------------------------------------------------- the form and the editor

const QString kPartner = QStringLiteral("companyid");
const QString kBillType = QStringLiteral("billtype");
const QString kDepartment = QStringLiteral("departmentid");
const QString kSalesman = QStringLiteral("salesmanid");
const QString kPay = QStringLiteral("payamount");
const QString kStateName = QStringLiteral("checkState");
const QString kNoPartner = QStringLiteral("对帐单位不能为空，请重新选择！");
const QString kNoRows = QStringLiteral("明细不能为空，请新增！");
const QString kPayAboveTotal = QStringLiteral("本次现结金额(%1)大于总金额(%2)！");
const QString kNoChargeType = QStringLiteral("结算方式不能为空！");
const QString kNoChargeDate = QStringLiteral("结算日期不能为空！");
constexpr int kCheckBillKind = 17; // GetNewBillCode's kind of reconciliation bills
constexpr int kCentPlaces = 2;     // the places of the bill's receivable
constexpr int kCompaniesQuery = 44;

// The bill type the rows were taken for (a change with rows asks first).
struct CheckState : QObject {
    explicit CheckState(QObject *parent) : QObject(parent) { setObjectName(kStateName); }
    int billType = 0;
};
CheckState &checkState(BillForm &f) { return *static_cast<CheckState *>(f.findChild<QObject *>(kStateName)); }

// The programme's partner flag: 家电下乡 oldchangenew, the other two countryside, in the
// drop-down list and in the typed search alike.
QString partnerFlag(int billType)
{
    return billType == 0 ? QStringLiteral(" and a.oldchangenew=1") : QStringLiteral(" and a.countryside=1");
}

Decimal rowsTotal(BillForm &f)
{
    const RowSet &rows = f.detail().rows();
    Decimal total;
    for (int r = 0; r < rows.rowCount(); ++r)
        total = total + Decimal::fromVariant(rows.value(r, u"amount"));
    return total;
}

// The sale type of a programme's sale bills: 家电下乡 1, 以旧换新 2, 节能补贴 5.
int checkSaleType(int billType) { return billType == 0 ? 1 : billType == 1 ? 2 : 5; }

// 新增明细: the ticked sale bills of the picker that the bill does not hold yet, each
// starting at its subsidy; nothing on a bill only looked at or audited.
void addSaleBills(BillForm &f)
{
    if (!frames::billRowsEditable(f))
        return;
    const int type = f.value(kBillType).toInt();
    auto w = frames::runRegisteredForm(&f, QStringLiteral("TForm_SS_Sale_Select2"),
                                       {{QStringLiteral("SaleType"), checkSaleType(type)}},
                                       QStringLiteral("选择销售出库单"));
    takeChosenRows(f, w.get(),
                   {.confirmed = QStringLiteral("Confirmed"),
                    .tick = QStringLiteral("by_selectflag"),
                    .key = QStringLiteral("saleid"),
                    .columns = {{QStringLiteral("by_billcode"), QStringLiteral("billcode")},
                                {QStringLiteral("amount"), QStringLiteral("by_subsidyamount")},
                                {QStringLiteral("by_subsidyamount"), QStringLiteral("by_subsidyamount")},
                                {QStringLiteral("by_customer"), QStringLiteral("by_customer")},
                                {QStringLiteral("by_linkman"), QStringLiteral("linkman")},
                                {QStringLiteral("by_phone"), QStringLiteral("phone")},
                                {QStringLiteral("by_adr"), QStringLiteral("adr")}}});
}

// The strip under the grid: 新增明细 through the sale-bill picker and 删除明细 asking
// first, the same commands as the grid's popup.
QWidget *rowStrip(BillForm &f)
{
    auto *strip = new QWidget(&f);
    strip->setObjectName(QStringLiteral("Panel7"));
    auto *bar = new QHBoxLayout(strip);
    bar->setContentsMargins(0, 0, 0, 0);
    f.detail().takeRowsFrom(f.command(QStringLiteral("N1")));
    auto button = [&](const char *name, const char *caption, std::function<void()> run) {
        auto *b = new QToolButton(strip);
        b->setObjectName(QString::fromLatin1(name));
        b->setText(QString::fromUtf8(caption));
        QObject::connect(b, &QToolButton::clicked, &f, std::move(run));
        bar->addWidget(b);
    };
    button("SpeedButton1", "新增明细", [&f] { addSaleBills(f); });
    button("SpeedButton3", "删除明细", [&f] {
        if (auto *a = f.detail().findChild<QAction *>(QStringLiteral("deleteRow")))
            a->trigger();
    });
    bar->addStretch();
    return strip;
}

// A row's amount emptied in its cell is one of 0, as the footer sums it and the save
// sends it (a row of the bill whatever its cells hold: an insert would be stored at the
// column's 0, a change would send none and be refused); one above the sale bill's
// subsidy is lowered to it.
QString postCheckRow(BillForm &f, int row)
{
    RowSet &rows = f.detail().rows();
    if (rows.value(row, u"amount").toString().trimmed().isEmpty())
        rows.setValue(row, u"amount", 0);
    const Decimal subsidy = Decimal::fromVariant(rows.value(row, u"by_subsidyamount"));
    if (subsidy < Decimal::fromVariant(rows.value(row, u"amount")))
        rows.setValue(row, u"amount", subsidy.toDouble());
    return {};
}

void changeBillType(BillForm &f)
{
    frames::switchBillType(f, kBillType, checkState(f).billType);
}

void checkFieldChanged(BillForm &f, const QString &field)
{
    if (field == kBillType) {
        changeBillType(f);
    } else if (field == kPartner) {
        PickerCombo *box = f.picker(kPartner);
        const QVariantMap row = box->chosenRow();
        if (box->chosenId() == 0 || row.isEmpty())
            return;
        for (const auto &[id, text] : {std::pair{"invoiceid", "by_invoice"}, std::pair{"chargetypeid", "by_chargetype"},
                                       std::pair{"departmentid", "by_department"},
                                       std::pair{"salesmanid", "by_salesman"}})
            f.setChosen(QString::fromLatin1(id), row.value(QString::fromLatin1(id)).toLongLong(),
                        row.value(QString::fromLatin1(text)).toString());
        f.setValue(QStringLiteral("by_balance"), frames::numberText(row.value(QStringLiteral("balance")).toDouble()));
    } else if (field == kSalesman) {
        const QVariantMap row = f.picker(kSalesman)->chosenRow();
        if (f.picker(kSalesman)->chosenId() != 0 && row.contains(QStringLiteral("departmentid")))
            f.setChosen(kDepartment, row.value(QStringLiteral("departmentid")).toLongLong(),
                        row.value(QStringLiteral("by_department")).toString());
    }
}

void startCheck(BillForm &f)
{
    checkState(f).billType = 0;
    f.setValue(QStringLiteral("by_op"), clientContext().op().name);
    f.setValue(QStringLiteral("by_balance"), QStringLiteral("0"));
    f.control(kPartner)->setFocus();
}

void loadCheck(BillForm &f, const RowSet &head)
{
    checkState(f).billType = head.value(0, u"billtype").toInt();
    if (QWidget *type = f.control(kBillType))
        type->setEnabled(false); // the programme is fixed once the bill exists
}

// The checks before the frame's of 自编号 and 备注, in the order the clerk meets them:
// the partner, 发票号码's length, 本次现结 against the rows' total (or that total to the
// cent, as the receivable is posted) and what a paid amount needs.
QString checkHeaderFirst(BillForm &f, bool, QString *field)
{
    if (f.value(kPartner).toLongLong() == 0) {
        *field = kPartner;
        return kNoPartner;
    }
    if (QString why = f.tooLong(QStringLiteral("invoiceno")); !why.isEmpty()) {
        *field = QStringLiteral("invoiceno");
        return why;
    }
    const Decimal total = rowsTotal(f), pay = Decimal::fromVariant(f.value(kPay));
    // The receivable is posted to the cent: a total of four places is paid in full by
    // itself or by that cent, whichever is higher.
    if (pay > total && pay > total.rounded(kCentPlaces)) {
        *field = kPay;
        return kPayAboveTotal.arg(f.value(kPay), total.toString());
    }
    if (pay.isPositive() && f.value(QStringLiteral("chargetypeid")).toLongLong() == 0) {
        *field = QStringLiteral("chargetypeid");
        return kNoChargeType;
    }
    if (pay.isPositive() && f.value(QStringLiteral("chargedate")).isEmpty()) {
        *field = QStringLiteral("chargedate");
        return kNoChargeDate;
    }
    return {};
}

// The last check, after the texts and the rows' own: the focus goes to the rows' grid.
QString checkRowsLast(BillForm &f, bool, QString *field)
{
    if (!f.detail().rows().isEmpty())
        return {};
    *field = frames::kDetailField;
    return kNoRows;
}

QVector<EditorField> checkHeader()
{
    return {
        {.field = kBillType,
         .label = "单据类型：",
         .kind = FieldKind::Choice,
         .choices = {{"家电下乡", 0}, {"以旧换新", 1}, {"节能补贴", 2}},
         .initial = "家电下乡"},
        {.field = kPartner,
         .label = "对帐单位：",
         .redLabel = true,
         .kind = FieldKind::Lookup,
         .displayField = "by_company"},
        frames::invoiceKindField(),
        frames::invoiceNoField(),
        {.field = kPay,
         .label = "本次现结：",
         .kind = FieldKind::Number,
         .initial = "0",
         .zeroWhenInvalid = true,
         .repairBeforeSave = true},
        frames::chargeTypeField(),
        // No settlement date until the clerk gives one (cash paid now needs it).
        {.field = "chargedate",
         .label = "结算日期：",
         .kind = FieldKind::Date,
         .omitWhenEmpty = true,
         .clearable = true},
        {.field = "by_balance",
         .label = "单位欠款：",
         .kind = FieldKind::Number,
         .initial = "0",
         .readOnly = true,
         .local = true},
        {.field = "myno", .label = "自编号：", .maxBytes = 50, .omitWhenEmpty = true, .tooLongText = "自编号太长！"},
        frames::departmentField(),
        frames::salesmanField(),
        {.field = "by_op", .label = "制单人：", .readOnly = true, .local = true},
        frames::remarkField(),
        {.field = "billdate", .label = "  制单日期：", .kind = FieldKind::Date},
        {.field = "billcode", .label = "  单据编号：", .readOnly = true},
    };
}

QVector<Column> checkFormRows()
{
    QVector<Column> c = checkRowColumns();
    for (Column &col : c)
        col.editable = col.field == QLatin1String("amount") || col.field == QLatin1String("idcard") ||
                       col.field == QLatin1String("changedocno") || col.field == QLatin1String("remark");
    return c;
}

frames::BillPicker lookupBox(const char *field, frames::PickerProfile profile, const char *next)
{
    return {.field = QString::fromLatin1(field),
            .profile = [profile](BillForm &) { return profile; },
            .next = QString::fromLatin1(next)};
}

QVector<frames::BillPicker> checkPickers()
{
    QVector<frames::BillPicker> out;
    out << frames::BillPicker{
        .field = kPartner,
        .profile =
            [](BillForm &f) {
                frames::PickerProfile p = frames::PickerProfile::companies(
                    frames::CompanyColumns::Partner, QStringLiteral(" a.useflag=0"),
                    QStringLiteral("该对帐单位不存在，请重新选择！"));
                p.idColumn = QStringLiteral("a.companyid");
                p.condition = [&f](const QString &typed, qint64 chosen) {
                    if (chosen > 0)
                        return QStringLiteral("(a.companyid=%1)").arg(chosen);
                    const QString flag = partnerFlag(f.value(kBillType).toInt());
                    if (typed.isEmpty())
                        return QStringLiteral("a.useflag=0") + flag;
                    return frames::likeFilled(QStringLiteral(" (a.name like '%%1%' or a.namecode like '%%1%' or "
                                                             "a.tablecode like '%%1%') and a.useflag=0"),
                                              typed) +
                           flag;
                };
                return p;
            },
        .next = QStringLiteral("invoiceid")};
    out << lookupBox("invoiceid", frames::PickerProfile::oneColumn(13, QStringLiteral("invoiceid"),
                                                                   QStringLiteral("该发票类别不存在，请重新选择！")),
                     "invoiceno")
        << lookupBox("chargetypeid", frames::PickerProfile::oneColumn(23, QStringLiteral("chargetypeid"),
                                                                      QStringLiteral("该结算方式不存在，请重新选择！")),
                     "chargedate")
        << lookupBox("departmentid", frames::PickerProfile::oneColumn(25, QStringLiteral("departmentid"),
                                                                      QStringLiteral("该业务部门不存在，请重新选择！")),
                     "salesmanid");
    out << frames::salesmanBox(QStringLiteral("remark"));
    return out;
}

frames::BillDecl checkBill(bool edit)
{
    frames::BillDecl d{
        .formClass = edit ? "TForm_SS_Checkaccount_Edit1" : "TForm_SS_Checkaccount",
        .caption = edit ? "修改单据" : "对帐开单",
        .heading = "对帐开单",
        .family = 1,
        .kind = 2,
        .table = "ss_checkaccount",
        .key = "checkaccountid",
        .query = kHeaderQuery,
        .header = checkHeader(),
        .detail = {.table = "ss_checkaccountdetail",
                   .key = "checkaccountdetailid",
                   .link = "checkaccountid",
                   .query = kRowsQuery,
                   .columns = checkFormRows()},
        .rightItem = "04006",
        .auditRight = "0400607",
        .rightsOnClick = true,
        .mode = edit ? frames::BillMode::Edit : frames::BillMode::Entry,
        .pickers = checkPickers(),
        .headerColumns = 4,
        .viewOnlyCaption = edit ? "单据明细" : "",
        .printRight = edit ? "" : "0400606",
        .minimumSize = {835, 500},
        .newBill = startCheck,
        .loaded = loadCheck,
        .fieldChanged = checkFieldChanged,
        .rowPost = postCheckRow,
        .beforeSave = checkRowsLast,
        .beforeFieldChecks = checkHeaderFirst,
        // After the server's refusal the clerk goes on from 对帐单位.
        .refusalFocus = kPartner,
        .panel = [](BillForm &f) -> QWidget * {
            new CheckState(&f);
            return rowStrip(f);
        },
        .reachedFrom = edit ? "TForm_SS_Checkaccount_Query1" : "",
        .codeKind = kCheckBillKind,
    };
    if (!edit)
        d.print = [](qint64 id, QWidget *parent) { PrintReport(0, int(id), QString(), kReport, parent); };
    d.commands << frames::Command{.name = "N1",
                                  .caption = "新增明细",
                                  .shortcut = QKeySequence(Qt::CTRL | Qt::Key_N),
                                  .needsRow = false,
                                  .run = [](frames::FrameWindow &w) {
                                      if (auto *f = qobject_cast<BillForm *>(&w))
                                          addSaleBills(*f);
                                  }};
    return d;
}

const frames::BillRegistrar entryForm(checkBill(false));
const frames::BillRegistrar editorForm(checkBill(true), QStringLiteral("TForm_SS_Checkaccount_Query1"));

} // namespace

} // namespace vendrel::client::sales
