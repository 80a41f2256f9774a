// SPDX-License-Identifier: GPL-3.0-or-later
// 工程开单 (TForm_EP_Engineering) and its edit form (TForm_EP_Engineering_Edit1): an
// engineering order on the bill form frame (family 7, kind 0, AA_NoPassDelBill area 4).
// The header's customer, invoice, settlement method, department and salesman are
// drop-down pickers; goods rows come from the goods picker (新增明细), merged into the
// first row of the same goods, or scanned in the barcode panel, and need a customer and a
// salesman first; 仓库 and 业务单价 have their choosers as buttons in the cells. The entry
// form offers a quick add for a customer name not on file. The amounts
// a row shows are recomputed when it is posted; the server computes its own on every
// save. 优惠金额 follows the rows' discounts, beside the amount due (应结金额) and the
// customer's debt (客户欠款). Under the price restriction 2702202 the price cell is
// read-only.
#include "client/common/clientcontext.h"
#include "client/common/clock.h"
#include "client/common/datagrid.h"
#include "client/common/messages.h"
#include "client/common/queryhelpers.h"
#include "client/common/rowset.h"
#include "client/common/rowsetmodel.h"
#include "client/common/textutil.h"
#include "client/frames/billform.h"
#include "client/frames/billlist.h"
#include "client/frames/cellbuttons.h"
#include "client/frames/companycolumns.h"
#include "client/frames/customerchoice.h"
#include "client/frames/detailgrid.h"
#include "client/frames/framecore.h"
#include "client/frames/goodsstrip.h"
#include "client/frames/pickers.h"
#include "client/main/sessionsettings.h"
#include "client/service/engineering/entryrules.h"
#include "client/service/steps/workorderlines.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>

namespace vendrel::client::engineering {

using frames::BillDecl;
using frames::BillForm;
using frames::BillMode;
using frames::Column;
using frames::Display;
using frames::FieldKind;
using frames::PickerProfile;

namespace {

const QString kNoCustomerYet = QStringLiteral("请先选择客户名称！");
const QString kNoSalesmanYet = QStringLiteral("请先选择业务员！");
const QString kAmountDue = QStringLiteral("应结金额：");
constexpr int kOrderBillKind = 37; // PreviewBillCode's kind of engineering orders
constexpr int kOrdersQuery = 193;
constexpr int kRowsQuery = 194;
constexpr int kInvoicesQuery = 13;
constexpr int kChargeTypesQuery = 23;
constexpr int kDepartmentsQuery = 25;

QVector<Column> rowColumns()
{
    return {
        {.field = "ordertime", .title = "预约日期", .width = 85, .display = Display::Date, .editable = true},
        {.field = "by_goodsstore", .title = "仓库", .width = 80},
        {.field = "by_goodsno", .title = "编号", .width = 80},
        {.field = "by_goodsname", .title = "名称", .width = 120},
        {.field = "by_goodsmodal", .title = "规格型号", .width = 100},
        {.field = "by_goodsunit", .title = "单位", .width = 45},
        {.field = "qty", .title = "数量", .width = 60, .footer = FooterKind::Sum, .editable = true},
        {.field = "newprice", .title = "业务单价", .width = 80, .decimals = 2, .editable = true},
        {.field = "amount", .title = "金额", .width = 80, .decimals = 2, .footer = FooterKind::Sum},
        {.field = "taxrate", .title = "税率", .width = 50, .editable = true},
        {.field = "taxamount", .title = "税额", .width = 70, .decimals = 2, .footer = FooterKind::Sum},
        {.field = "goodsamount", .title = "价税合计", .width = 85, .decimals = 2, .footer = FooterKind::Sum},
        {.field = "discamount",
         .title = "优惠金额",
         .width = 75,
         .decimals = 2,
         .footer = FooterKind::Sum,
         .editable = true},
        {.field = "subsidy", .title = "补贴金额", .width = 75, .decimals = 2, .footer = FooterKind::Sum},
        {.field = "deliver", .title = "需送货", .width = 50, .display = Display::Check, .editable = true},
        {.field = "install", .title = "需安装", .width = 50, .display = Display::Check, .editable = true},
        {.field = "qift", .title = "赠品", .width = 45, .display = Display::Check, .editable = true},
        {.field = "face", .title = "机器外观", .width = 100, .editable = true},
        {.field = "affix", .title = "随机附件", .width = 100, .editable = true},
        {.field = "remark", .title = "备注", .width = 120, .editable = true},
    };
}

double rowsSum(BillForm &f, QStringView field)
{
    double sum = 0;
    const RowSet &rows = f.detail().rows();
    for (int r = 0; r < rows.rowCount(); ++r)
        sum += rows.value(r, field).toDouble();
    return sum;
}

double rowDiscounts(BillForm &f) { return rowsSum(f, u"discamount"); }

// With rows, 优惠金额 is the sum of the rows' discounts and the label shows the amount
// due: the goods with their tax, less the subsidy and the discount.
QString totals(BillForm &f)
{
    if (f.detail().rows().rowCount() == 0)
        return kAmountDue + QLatin1Char('0');
    f.setValue(QStringLiteral("discamount"), frames::numberText(rowDiscounts(f)));
    return kAmountDue + frames::numberText(rowsSum(f, u"goodsamount") - rowsSum(f, u"subsidy") -
                                           f.value(QStringLiteral("discamount")).toDouble());
}

QString beforeSave(BillForm &f, bool edit, QString *field)
{
    const EntryValues v{.customerId = f.value("customerid").toLongLong(),
                        .startDate = f.value("startdate").remove(QLatin1Char('\'')),
                        .endDate = f.value("enddate").remove(QLatin1Char('\'')),
                        .invoiceNo = f.value("invoiceno"),
                        .discount = f.value("discamount"),
                        .rowDiscounts = rowDiscounts(f),
                        .prepayment = f.value("payamount"),
                        .chargeTypeId = f.value("chargetypeid").toLongLong(),
                        .chargeDate = f.value("chargedate").remove(QLatin1Char('\'')),
                        .linkman = f.value("linkman"),
                        .phone = f.value("phone"),
                        .address = f.value("adr"),
                        .remark = f.value("remark"),
                        .rows = f.detail().rows().rowCount(),
                        .edit = edit};
    const EntryRefusal r = checkEntry(v);
    *field = r.field;
    return r.message;
}

// The row's amounts as the form shows them.
QString rowPost(BillForm &f, int row)
{
    RowSet &rows = f.detail().rows();
    const RowAmounts a =
        rowAmounts(rows.value(row, u"qty").toDouble(), rows.value(row, u"newprice").toDouble(),
                   rows.value(row, u"taxrate").toDouble(), rows.value(row, u"by_highsubsidy").toDouble());
    rows.setValue(row, u"amount", a.amount);
    rows.setValue(row, u"taxamount", a.tax);
    rows.setValue(row, u"goodsamount", a.goods);
    rows.setValue(row, u"subsidy", a.subsidy);
    return QString();
}

// Goods are added once the order has its customer and salesman.
bool readyForGoods(BillForm &f)
{
    // Goods come only with both, the rows at the customer's prices: a name typed in either
    // box and not picked is settled first (新增明细's key and button leave the focus there).
    if (!frames::settleBoxes(f, {QStringLiteral("customerid"), QStringLiteral("salesmanid")}))
        return false;
    if (f.value("customerid").toLongLong() <= 0) {
        ShowMessage(&f, kNoCustomerYet);
        return false;
    }
    if (f.value("salesmanid").toLongLong() <= 0) {
        ShowMessage(&f, kNoSalesmanYet);
        return false;
    }
    return true;
}

// The picked or scanned goods merged into the rows (qty: 1 for a pick, the barcode
// panel's 数量 for a scan; a new row's 预约日期 today for a pick, now for a scan, by the
// workstation's clock); every row is posted again, so that a row whose quantity a merge
// raised shows its new amounts.
void mergeGoods(BillForm &f, const QVector<QVariantMap> &goods, double qty, bool scanned)
{
    const QDateTime now = workstationNow();
    const qint64 customer = f.value("customerid").toLongLong();
    const auto lastPrice = [customer](qint64 goodsId) {
        const RowSet &prices = clientContext().cltCDS2;
        if (!QueryGoodsPrices(0, 3, 0, goodsId, customer) || prices.isEmpty())
            return QVariant();
        return prices.value(0, u"price");
    };
    RowSet &rows = f.detail().rows();
    mergePickedGoods(rows, goods,
                     {.priceField = GetPriceFieldName(f.property("PriceIndex").toInt()),
                      .qty = qty,
                      .taxRate = sessionSettings().salerate,
                      .orderTime = scanned ? now : QDateTime(now.date(), QTime(0, 0)),
                      .historyPrice = lastPrice});
    f.repostRows();
}

void addRows(frames::FrameWindow &w)
{
    auto &f = static_cast<BillForm &>(w);
    if (!readyForGoods(f))
        return;
    auto picker = frames::runRegisteredForm(&f, QStringLiteral("TForm_AA_GoodsItem_Select1"),
                                            {{QStringLiteral("goodsFilter"), 0}}, QStringLiteral("选择产品"));
    mergeGoods(f, steps::pickedRows(picker.get()), 1, false);
}

// The store and price choosers of a row, as buttons in their cells.
void pickStore(BillForm &f, int row)
{
    RowSet &rows = f.detail().rows();
    if (f.viewOnly() || row < 0 || row >= rows.rowCount())
        return;
    auto w = frames::runRegisteredForm(&f, QStringLiteral("TForm_AA_Store_Select1"), {}, QStringLiteral("选择仓库"));
    if (!w || !(w->property("confirmed").toBool() || w->property("Confirmed").toBool()))
        return;
    const QVariantMap chosen = w->property("chosenRow").toMap();
    if (chosen.value(QStringLiteral("storeid")).toLongLong() <= 0 || row >= rows.rowCount())
        return;
    rows.setValue(row, u"storeid", chosen.value(QStringLiteral("storeid")));
    rows.setValue(row, u"by_goodsstore", chosen.value(QStringLiteral("name")));
}

void pickPrice(BillForm &f, int row)
{
    RowSet &rows = f.detail().rows();
    if (f.viewOnly() || row < 0 || row >= rows.rowCount() || rows.value(row, u"goodsid").toLongLong() <= 0 ||
        RestrictionApplies(QStringLiteral("2702202")))
        return;
    auto w = frames::runRegisteredForm(&f, QStringLiteral("TForm_AA_Price_Select1"),
                                       {{QStringLiteral("goodsId"), rows.value(row, u"goodsid")},
                                        {QStringLiteral("mode"), 0},
                                        {QStringLiteral("priceBillKind"), 3}, // the engineering orders' prices
                                        {QStringLiteral("priceColumn"), 1},
                                        {QStringLiteral("partnerId"), f.value("customerid").toLongLong()}},
                                       QStringLiteral("选择价格"));
    if (!w || !w->property("Confirmed").toBool() || row >= rows.rowCount())
        return;
    rows.setValue(row, u"newprice", w->property("chosenRow").toMap().value(QStringLiteral("price")).toDouble());
    f.postRow(row);
}

// 新增明细 and 删除明细 as buttons of the strip; the grid's popup adds rows through the goods
// picker too, since a row without goods can be neither priced nor saved.
void addRowButtons(BillForm &f, QWidget *strip, QHBoxLayout *buttons)
{
    QAction *add = f.command(QStringLiteral("SpeedButton1"));
    auto *popupAdd = f.detail().findChild<QAction *>(QStringLiteral("addRow"));
    auto *popupDelete = f.detail().findChild<QAction *>(QStringLiteral("deleteRow"));
    if (popupAdd && add) {
        QObject::disconnect(popupAdd, &QAction::triggered, nullptr, nullptr);
        QObject::connect(popupAdd, &QAction::triggered, add, &QAction::trigger);
        popupAdd->setText(add->text());
    }
    const std::pair<const char *, QAction *> shown[] = {{"SpeedButton1", add}, {"SpeedButton3", popupDelete}};
    for (const auto &[name, action] : shown) {
        if (!action)
            continue;
        auto *b = new QToolButton(strip);
        b->setObjectName(QString::fromLatin1(name));
        b->setText(action->text());
        QObject::connect(b, &QToolButton::clicked, action, &QAction::trigger);
        buttons->addWidget(b);
    }
}

// Under the grid: 新增明细 and 删除明细, the cell buttons of 仓库 and 业务单价, and on the
// entry form the barcode panel (shown at the start when the setting showbarcode is on)
// with 条码扫描.
QWidget *goodsStrip(BillForm &f, bool entry)
{
    frames::CellButtons::install(
        f.detail().grid(),
        {{QStringLiteral("by_goodsstore"), QStringLiteral("选择仓库"), [&f](int row) { pickStore(f, row); }},
         {QStringLiteral("newprice"), QStringLiteral("选择单价"), [&f](int row) { pickPrice(f, row); }}});
    auto *strip = new QWidget(&f);
    strip->setObjectName(QStringLiteral("PanelGoods"));
    auto *column = new QVBoxLayout(strip);
    column->setContentsMargins(0, 0, 0, 0);
    auto *buttons = new QHBoxLayout;
    addRowButtons(f, strip, buttons);
    // A scanned code: its goods merged as a pick of the panel's 数量 (a second scan adds
    // to the first row).
    if (entry)
        frames::addBarcodePanel(f, strip, column, buttons,
                                {.ready = [&f] { return readyForGoods(f); },
                                 .scanned =
                                     [&f](const QVariantMap &goods, double qty) {
                                         if (readyForGoods(f))
                                             mergeGoods(f, {goods}, qty, true);
                                     }});
    buttons->addStretch();
    column->addLayout(buttons);
    return strip;
}

// Leaving the entry form's customer box with a name not on file: the quick add (the
// customer role ticked and locked, the member role ticked, the form's address carried);
// a saved customer fills the box, contact, telephone and address and prices at index 2.
void offerNewCustomer(BillForm &f, frames::PickerCombo &box)
{
    f.setValue(QStringLiteral("by_balance"), QStringLiteral("0"));
    if (frames::offerNewCustomer(f, box, QStringLiteral("customerid"), true))
        f.setProperty("PriceIndex", 2);
}

// A customer row (a pick in the box, the customer chooser's row) fills the header: the
// customer, his invoice type, settlement method, department, salesman, contact,
// telephone (the mobile after a comma), address, debt and price index.
void takeCustomer(BillForm &f, const QVariantMap &row)
{
    auto text = [&](const char *c) { return row.value(QString::fromLatin1(c)).toString(); };
    auto id = [&](const char *c) { return row.value(QString::fromLatin1(c)).toLongLong(); };
    const qint64 department =
        row.contains(QStringLiteral("by_departmentid")) ? id("by_departmentid") : id("departmentid");
    const struct {
        const char *field;
        qint64 id;
        QString text;
    } chosen[] = {{"customerid", id("companyid"), text("name")},
                  {"invoiceid", id("invoiceid"), text("by_invoice")},
                  {"chargetypeid", id("chargetypeid"), text("by_chargetype")},
                  {"departmentid", department, text("by_department")},
                  {"salesmanid", id("salesmanid"), text("by_salesman")}};
    for (const auto &c : chosen)
        f.setChosen(QString::fromLatin1(c.field), c.id, c.id > 0 ? c.text : QString());
    f.setValue(QStringLiteral("linkman"), text("linkman"));
    f.setValue(QStringLiteral("phone"), frames::customerPhoneText(text("phone"), text("mobile")));
    f.setValue(QStringLiteral("adr"), text("adr"));
    f.setProperty("PriceIndex", row.value(QStringLiteral("sprice")).toInt());
    f.setValue(QStringLiteral("by_balance"), frames::numberText(row.value(QStringLiteral("balance")).toDouble()));
}

// A customer picked in the box fills the header; a typed name that is no pick leaves
// no price index and no debt. A picked salesman brings his department.
void fieldChanged(BillForm &f, const QString &field)
{
    // A picked salesman brings his department.
    if (field == QLatin1String("salesmanid")) {
        const frames::PickerCombo *box = f.picker(field);
        const QVariantMap row = box->chosenRow();
        if (box->chosenId() > 0 && row.value(QStringLiteral("staffid")).toLongLong() == box->chosenId())
            f.setChosen(QStringLiteral("departmentid"), row.value(QStringLiteral("departmentid")).toLongLong(),
                        row.value(QStringLiteral("by_department")).toString());
        return;
    }
    if (field != QLatin1String("customerid"))
        return;
    const frames::PickerCombo *box = f.picker(QStringLiteral("customerid"));
    const QVariantMap customer = box->chosenRow();
    // The box keeps the row of its last pick: a customer set otherwise since is not it.
    if (box->chosenId() > 0 && customer.value(QStringLiteral("companyid")).toLongLong() == box->chosenId()) {
        takeCustomer(f, customer);
        return;
    }
    if (box->chosenId() > 0)
        return;
    f.setProperty("PriceIndex", 0);
    f.setValue(QStringLiteral("by_balance"), QStringLiteral("0"));
}

// 客户名称: the customer chooser; its row fills the header as a pick does, and the focus
// goes back to the customer box. 地址: the address picker; its text goes to 地址 and the
// focus on to 业务部门.
void chooseCustomer(BillForm &f)
{
    const std::optional<QVariantMap> row = frames::chooseCustomer(&f);
    if (!row)
        return;
    takeCustomer(f, *row);
    if (auto *box = f.picker(QStringLiteral("customerid"))) {
        box->setFocus();
        box->lineEdit()->end(false);
    }
}

void chooseAddress(BillForm &f)
{
    auto w = frames::runRegisteredForm(&f, QStringLiteral("TForm_AA_Adr_Select1"), {}, QStringLiteral("选择地址"));
    if (!w || !w->property("confirmed").toBool())
        return;
    f.setValue(QStringLiteral("adr"), w->property("addressText").toString());
    if (QWidget *department = f.control(QStringLiteral("departmentid")))
        department->setFocus();
}

void addLinks(BillForm &f)
{
    const struct {
        const char *name, *text, *tip;
        void (*run)(BillForm &);
    } links[] = {{"Panel_HintCustomer", "客户名称", "点击查询详细客户资料", chooseCustomer},
                 {"Panel_HintAdr", "地址", "点击选择详细地址", chooseAddress}};
    for (const auto &l : links) {
        auto *b = new QToolButton(&f);
        b->setObjectName(QString::fromLatin1(l.name));
        b->setText(QString::fromUtf8(l.text));
        b->setToolTip(QString::fromUtf8(l.tip));
        QObject::connect(b, &QToolButton::clicked, &f, [&f, run = l.run] { run(f); });
        f.titleBar()->addWidget(b);
    }
}

// Under the price restriction the price is the catalogue's.
void lockPrices(BillForm &f)
{
    DataGrid *grid = f.detail().grid();
    const int c = grid->findColumn(QStringLiteral("newprice"));
    if (c < 0)
        return;
    grid->model()->column(c).readOnly = RestrictionApplies(QStringLiteral("2702202"));
    grid->model()->columnsChanged();
}

// A new order shows the operator who enters it and starts in the customer box (the
// frame previews the next order number: the server numbers the order when it saves it).
void startOrder(BillForm &f)
{
    f.setValue(QStringLiteral("by_op"), clientContext().op().name);
    lockPrices(f);
    f.control(QStringLiteral("customerid"))->setFocus();
}

BillDecl engineeringOrder(BillMode mode)
{
    const bool entry = mode == BillMode::Entry;
    return {
        .formClass = entry ? "TForm_EP_Engineering" : "TForm_EP_Engineering_Edit1",
        .caption = entry ? "工程开单" : "修改单据",
        .family = 7,
        .kind = 0,
        .area = 4,
        .table = "ep_engineering",
        .key = "engineeringid",
        .query = kOrdersQuery,
        .header =
            {
                {.field = "billdate", .label = "制单日期：", .kind = FieldKind::Date},
                {.field = "billcode", .label = "单据编号：", .readOnly = true},
                {.field = "by_op", .label = "制单人：", .readOnly = true, .local = true},
                {.field = "customerid",
                 .label = "客户名称：",
                 .kind = FieldKind::Integer,
                 .required = true,
                 .emptyText = "客户名称不能为空，请重新选择！",
                 .displayField = "by_customer"},
                {.field = "contract", .label = "合同号：", .maxBytes = 50},
                {.field = "startdate", .label = "签订日期：", .kind = FieldKind::Date},
                {.field = "enddate", .label = "截至日期：", .kind = FieldKind::Date},
                {.field = "invoiceid", .label = "发票类别：", .kind = FieldKind::Integer, .displayField = "by_invoice"},
                {.field = "invoiceno", .label = "发票号码：", .maxBytes = 50, .tooLongText = "发票号码太长！"},
                {.field = "discamount",
                 .label = "优惠金额：",
                 .kind = FieldKind::Number,
                 .initial = "0",
                 .notNumberValue = "0"},
                {.field = "payamount",
                 .label = "预收款：",
                 .kind = FieldKind::Number,
                 .initial = "0",
                 .notNumberValue = "0"},
                {.field = "chargetypeid",
                 .label = "结算方式：",
                 .kind = FieldKind::Integer,
                 .displayField = "by_chargetype"},
                {.field = "chargedate", .label = "结算日期：", .kind = FieldKind::Date},
                {.field = "linkman", .label = "联系人：", .maxBytes = 50, .tooLongText = "联系人太长！"},
                {.field = "phone", .label = "联系电话：", .maxBytes = 50, .tooLongText = "联系电话太长！"},
                {.field = "adr", .label = "地址：", .maxBytes = 100, .tooLongText = "地址太长！"},
                {.field = "departmentid",
                 .label = "业务部门：",
                 .kind = FieldKind::Integer,
                 .displayField = "by_department"},
                {.field = "salesmanid", .label = "业务员：", .kind = FieldKind::Integer, .displayField = "by_salesman"},
                {.field = "remark", .label = "备注：", .maxBytes = 500, .tooLongText = "备注内容太长！"},
                frames::customerDebtField(),
            },
        .detail = {.table = "ep_engineeringdetail",
                   .key = "engineeringdetailid",
                   .link = "engineeringid",
                   .query = kRowsQuery,
                   .columns = rowColumns()},
        .rightItem = entry ? "28001" : "29001",
        .changeRight = entry ? "" : "2900105", // 开单确定's 修改 (its 04 is 反确定)
        .auditRight = entry ? "2800104" : "2900103",
        .rightsOnClick = true,
        .mode = mode,
        .pickers =
            {
                {.field = "customerid",
                 .profile =
                     [entry](BillForm &f) {
                         PickerProfile p = PickerProfile::companies(frames::CompanyColumns::Customer,
                                                                    " a.useflag=0 and a.customer=1 and a.companyid>1",
                                                                    "该客户资料不存在，请重新选择！");
                         // The entry form offers to add a customer not on file.
                         if (entry) {
                             p.notFoundText.clear();
                             p.leftUnchosen = [&f](frames::PickerCombo &box) { offerNewCustomer(f, box); };
                         }
                         return p;
                     },
                 .next = "contract"},
                {.field = "invoiceid",
                 .profile =
                     [](BillForm &) {
                         return PickerProfile::oneColumn(kInvoicesQuery, "invoiceid", "该发票类别不存在，请重新选择！");
                     },
                 .next = "invoiceno"},
                {.field = "chargetypeid",
                 .profile =
                     [](BillForm &) {
                         return PickerProfile::oneColumn(kChargeTypesQuery, "chargetypeid",
                                                         "该结算方式不存在，请重新选择！");
                     },
                 .next = "chargedate"},
                {.field = "departmentid",
                 .profile =
                     [](BillForm &) {
                         return PickerProfile::oneColumn(kDepartmentsQuery, "departmentid",
                                                         "该业务部门不存在，请重新选择！");
                     },
                 .next = "salesmanid"},
                // The salesmen in use, of the chosen department when one is chosen.
                frames::salesmanBox(QStringLiteral("remark")),
            },
        .headerColumns = 4,
        .viewOnlyCaption = "单据明细",
        .commands = {{.name = "SpeedButton1",
                      .caption = "新增明细",
                      .shortcut = QKeySequence(QStringLiteral("Ctrl+N")),
                      .needsRow = false,
                      .run = addRows}},
        .minimumSize = QSize(835, 500),
        .newBill = startOrder,
        .loaded =
            [](BillForm &f, const RowSet &header) {
                f.setProperty("PriceIndex", header.fieldValue(u"by_sprice").toInt());
                f.setValue(QStringLiteral("by_op"), header.fieldValue(u"by_op").toString());
                // The customer's balance, as a pick of him shows it.
                f.setValue(QStringLiteral("by_balance"), frames::numberText(header.fieldValue(u"by_balance").toDouble()));
                lockPrices(f);
            },
        .fieldChanged = fieldChanged,
        .rowPost = rowPost,
        .totals = totals,
        .beforeSave = [entry](BillForm &f, bool, QString *field) { return beforeSave(f, !entry, field); },
        .panel =
            [entry](BillForm &f) {
                addLinks(f);
                return goodsStrip(f, entry);
            },
        .reachedFrom = entry ? QString() : QStringLiteral("TForm_EP_Engineering_Query"),
        .auditCaption = "确定(&O)",
        .auditedText = "确定成功！",
        .codeKind = kOrderBillKind,
    };
}

const frames::BillRegistrar entryForm(engineeringOrder(BillMode::Entry));
const frames::BillRegistrar editForm(engineeringOrder(BillMode::Edit), QStringLiteral("TForm_EP_Engineering_Query"));

} // namespace

} // namespace vendrel::client::engineering
