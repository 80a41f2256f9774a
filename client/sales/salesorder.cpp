// SPDX-License-Identifier: GPL-3.0-or-later
#include "client/sales/salesorder.h"

#include "client/common/clientcontext.h"
#include "client/common/datagrid.h"
#include "client/common/gridlayout.h"
#include "client/common/messages.h"
#include "client/common/queryhelpers.h"
#include "client/common/rowset.h"
#include "client/common/uihelpers.h"
#include "client/frames/billfields.h"
#include "client/frames/billform.h"
#include "client/frames/billlist.h"
#include "client/frames/cellbuttons.h"
#include "client/frames/companycolumns.h"
#include "client/frames/customerchoice.h"
#include "client/frames/detailgrid.h"
#include "client/frames/goodsstrip.h"
#include "client/frames/pagedlist.h"
#include "client/frames/pickers.h"
#include "client/login/dialogs.h"
#include "client/main/sessionsettings.h"
#include "client/print/printreport.h"
#include "client/sales/quotepicker.h"
#include "client/sales/salebill.h"
#include "client/session/clientsession.h"
#include "common/linerules.h"

#include <QAction>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QRadioButton>
#include <QToolButton>

namespace vendrel::client::sales {

using frames::BillForm;
using frames::Column;
using frames::Display;
using frames::EditorField;
using frames::FieldKind;
using frames::PagedList;
using frames::PickerCombo;
using frames::PickerProfile;

namespace {

const QString kStateName = QStringLiteral("orderState");
const QString kCustomer = QStringLiteral("customerid");
const QString kDepartment = QStringLiteral("departmentid");
const QString kSalesman = QStringLiteral("salesmanid");
const QString kTitle = QStringLiteral("销售订单");
const QString kCallImport = QStringLiteral("导入来电信息");
const QString kNoRows = QStringLiteral("明细不能为空，请新增！");
const QString kNoCustomer = QStringLiteral("客户名称不能为空，请重新选择！");
const QString kAccredited = QStringLiteral("您已被授权修改折扣！");
constexpr int kOrderBillKind = 9; // GetNewBillCode's kind of sales orders
constexpr int kHeaderQuery = 50, kRowsQuery = 51;
constexpr int kCompaniesQuery = 44, kStaffQuery = 36;
constexpr int kOrderReport = 200;

// What an order form keeps beside its fields.
struct OrderState : QObject {
    explicit OrderState(QObject *parent) : QObject(parent) { setObjectName(kStateName); }
    int priceLevel = 0;
    double customerDisc = 0;
    double lowestDisc = 0;
    qint64 authoriser = 0;
    // The prices of each row when it was last posted, by storage row.
    struct Posted {
        Decimal oldPrice, disc, newPrice;
    };
    QHash<int, Posted> posted;
};

OrderState &stateOf(BillForm &f) { return *static_cast<OrderState *>(f.findChild<QObject *>(kStateName)); }

Decimal dec(const QVariant &v) { return Decimal::fromVariant(v); }

void takeCustomer(BillForm &f, const QVariantMap &row)
{
    for (const HeaderValue &h : customerHeader(row, false)) {
        if (!f.control(h.field))
            continue;
        if (h.id >= 0)
            f.setChosen(h.field, h.id, h.id == 0 ? QString() : h.text);
        else
            f.setValue(h.field, h.text);
    }
    OrderState &s = stateOf(f);
    s.priceLevel = row.value(QStringLiteral("sprice")).toInt();
    s.customerDisc = row.value(QStringLiteral("srate2")).toDouble();
}

// ---------------------------------------------------------------- rows

QString postOrderRow(BillForm &f, int row)
{
    OrderState &s = stateOf(f);
    RowSet &rows = f.detail().rows();
    const bool bound = boundByPriceRestriction();
    if (bound && rows.value(row, u"disc").toDouble() < s.lowestDisc)
        return kOrderDiscTooLow;
    const int storage = rows.storageRow(row);
    OrderState::Posted start;
    if (auto it = s.posted.constFind(storage); it != s.posted.constEnd()) {
        start = *it;
    } else if (rows.value(row, u"orderdetailid").toLongLong() > 0) {
        auto original = [&](const char16_t *field) {
            return dec(rows.originalValue(storage, rows.fieldIndex(QString::fromUtf16(field))));
        };
        start = {original(u"oldprice"), original(u"disc"), original(u"newprice")};
    }
    const OrderRowValues v = orderRowRules({.startOld = start.oldPrice,
                                            .startDisc = start.disc,
                                            .startNew = start.newPrice,
                                            .oldPrice = dec(rows.value(row, u"oldprice")),
                                            .disc = dec(rows.value(row, u"disc")),
                                            .newPrice = dec(rows.value(row, u"newprice")),
                                            .qty = dec(rows.value(row, u"qty")),
                                            .taxRate = dec(rows.value(row, u"taxrate"))});
    // A business price (typed, or chosen with 选择单价 where the price columns are locked)
    // may give a discount below the limit the typed one kept to: the row is held to it
    // as the save holds it, not refused only at the save with no row named.
    if (bound && linerules::belowLowestDiscount({v.oldPrice, v.disc, v.newPrice}, dec(s.lowestDisc)))
        return kOrderDiscTooLow;
    rows.setValue(row, u"oldprice", v.oldPrice.toDouble());
    rows.setValue(row, u"disc", v.disc.toDouble());
    rows.setValue(row, u"newprice", v.newPrice.toDouble());
    rows.setValue(row, u"amount", v.amount.toDouble());
    rows.setValue(row, u"taxamount", v.tax.toDouble());
    rows.setValue(row, u"goodsamount", v.total.toDouble());
    s.posted.insert(storage, {v.oldPrice, v.disc, v.newPrice});
    return {};
}

// A picked goods: one more of a row of the same goods, else a new row; posted. False when
// the post was refused or the new row's price could not be read (nothing is added).
bool addGoods(BillForm &f, const QVariantMap &goods)
{
    OrderState &s = stateOf(f);
    RowSet &rows = f.detail().rows();
    const qint64 goodsId = goods.value(QStringLiteral("goodsid")).toLongLong();
    for (int r = 0; r < rows.rowCount(); ++r)
        if (rows.value(r, u"goodsid").toLongLong() == goodsId) {
            rows.setValue(r, u"qty", rows.value(r, u"qty").toDouble() + 1);
            rows.setCurrentRow(r);
            return f.postRow(r);
        }
    const QString column = GetPriceFieldName(s.priceLevel);
    std::optional<QVariantMap> history;
    if (column == QLatin1String("historyprice")) {
        RowSet &prices = clientContext().cltCDS2;
        // A last price that could not be read prices no row by a guess.
        if (!QueryGoodsPrices(0, 2, 0, goodsId, f.value(kCustomer).toLongLong())) {
            ShowMessage(&f, kHistoryPriceUnread);
            return false;
        }
        if (!prices.isEmpty())
            history = prices.rowValues(0);
    }
    const NewRowPrice price = orderRowPrice(column, goods, s.customerDisc, history ? &*history : nullptr);
    const int r = rows.appendRow();
    auto from = [&](const char *column) { return goods.value(QString::fromLatin1(column)); };
    rows.setValue(r, u"goodsid", goodsId);
    rows.setValue(r, u"by_goodsno", from("tablecode"));
    rows.setValue(r, u"by_goodsname", from("name"));
    rows.setValue(r, u"by_goodsmodal", from("goodsmodal"));
    rows.setValue(r, u"by_goodsunit", from("by_goodsunit"));
    rows.setValue(r, u"by_goodscolor", from("by_goodscolor"));
    rows.setValue(r, u"qty", 1);
    rows.setValue(r, u"oldprice", price.oldPrice);
    rows.setValue(r, u"disc", price.disc);
    rows.setValue(r, u"taxrate", sessionSettings().salerate);
    rows.setCurrentRow(r);
    return f.postRow(r);
}

// 新增明细: the ticked goods of the goods chooser (no store asked), until a post is refused;
// nothing on an order only looked at or audited.
void addByChooser(BillForm &f)
{
    if (!frames::billRowsEditable(f))
        return;
    // The rows take the customer's prices: a name typed in the box and not picked is
    // settled first (新增明细's key leaves the focus there).
    if (!frames::settleBoxes(f, {kCustomer}))
        return;
    if (f.value(kCustomer).toLongLong() == 0) {
        ShowMessage(&f, kOrderNoCustomerYet);
        f.control(kCustomer)->setFocus();
        return;
    }
    auto w = frames::runRegisteredForm(&f, QStringLiteral("TForm_AA_GoodsItem_Select1"),
                                       {{QStringLiteral("useStore"), false}}, QStringLiteral("选择产品"));
    if (!w || !w->property("picked").toBool())
        return;
    const RowSet *picked = w->findChild<RowSet *>(QStringLiteral("ClientDataSet1"));
    if (!picked)
        return;
    const int tick = picked->fieldIndex(QStringLiteral("selectflag"));
    for (int r = 0; r < picked->rowCount(); ++r)
        if (tick >= 0 && picked->value(r, tick).toBool() && !addGoods(f, picked->rowValues(r)))
            return;
}

// ---------------------------------------------------------------- header

void lockPriceColumns(BillForm &f)
{
    DataGrid *grid = f.detail().grid();
    const bool bound = boundByPriceRestriction();
    for (const QString &field : {QStringLiteral("oldprice"), QStringLiteral("newprice")})
        if (const int c = grid->findColumn(field); c >= 0)
            grid->model()->column(c).readOnly = bound;
    grid->model()->columnsChanged();
}

// The operator's own staff row, with his lowest discounts.
QVariantList operatorRowRequest()
{
    return queryRequest(0, 0, kStaffQuery, 1, QStringLiteral(" a.staffid=%1").arg(clientContext().currentStaffId()));
}

void readLowestDisc(BillForm &f)
{
    OrderState &s = stateOf(f);
    s.authoriser = 0;
    s.lowestDisc = 0;
    RowSet &staff = clientContext().cltCDS2;
    staff.close();
    if (OpenQuery(staff, operatorRowRequest()) && !staff.isEmpty())
        s.lowestDisc = std::min(staff.value(0, u"lowdisc1").toDouble(), staff.value(0, u"lowdisc2").toDouble());
}

// 正式客户 / 临时客户.
void setCustomerKind(BillForm &f, bool temporary)
{
    QWidget *customer = f.control(kCustomer);
    if (!temporary) {
        customer->setEnabled(true);
        f.setChosen(kCustomer, 0, QString());
        customer->setFocus();
        return;
    }
    const std::optional<QVariantMap> row = frames::temporaryCustomer(&f);
    if (!row) {
        if (auto *formal = f.findChild<QRadioButton *>(QStringLiteral("RadioButton1")))
            formal->setChecked(true);
        return;
    }
    takeCustomer(f, *row);
    f.setValue(QStringLiteral("phone"), row->value(QStringLiteral("phone")).toString());
    f.setValue(QStringLiteral("by_balance"), QStringLiteral("0"));
    customer->setEnabled(false);
    f.control(QStringLiteral("contractno"))->setFocus();
}

void setKindSilently(BillForm &f, bool temporary)
{
    auto *radio =
        f.findChild<QRadioButton *>(temporary ? QStringLiteral("RadioButton2") : QStringLiteral("RadioButton1"));
    if (!radio || radio->isChecked())
        return;
    QSignalBlocker block(radio);
    radio->setChecked(true);
}

void offerNewCustomer(BillForm &f, PickerCombo &box)
{
    if (frames::offerNewCustomer(f, box, kCustomer, false)) {
        // A new customer has no price level or discount of his own yet.
        stateOf(f).priceLevel = 2;
        stateOf(f).customerDisc = 1;
    }
    f.setValue(QStringLiteral("by_balance"), QStringLiteral("0"));
}

// 客户名称 and 收货地址 of an order that may change.
void chooseCustomer(BillForm &f)
{
    if (!frames::billRowsEditable(f))
        return;
    const std::optional<QVariantMap> row = frames::chooseCustomer(&f);
    if (!row)
        return;
    setKindSilently(f, false);
    f.control(kCustomer)->setEnabled(true);
    takeCustomer(f, *row);
    f.control(kCustomer)->setFocus();
}

void chooseAddress(BillForm &f)
{
    if (!frames::billRowsEditable(f))
        return;
    auto w = frames::runRegisteredForm(&f, QStringLiteral("TForm_AA_Adr_Select1"), {}, QStringLiteral("选择地址"));
    if (!w || !w->property("confirmed").toBool())
        return;
    if (const QString adr = w->property("addressText").toString(); !adr.isEmpty()) {
        f.setValue(QStringLiteral("adr"), adr);
        f.control(kDepartment)->setFocus();
    }
}

void accreditDiscount(BillForm &f)
{
    auto *session = dynamic_cast<ClientSession *>(clientContext().server);
    if (!session) {
        ShowMessage(&f, NotAvailableText(QStringLiteral("折扣授权")));
        return;
    }
    DiscAccreditDialog d(*session, 2, &f);
    RunDialog(&d);
    if (!d.accredited)
        return;
    stateOf(f).lowestDisc = d.discountLimit;
    stateOf(f).authoriser = d.authoriserId;
    ShowMessage(&f, kAccredited);
}

// The price level and discount of the caller's rows: his own, not those of the customer
// of the order before; a caller whose record cannot be read is priced as a new customer.
void takeCallerPrices(BillForm &f, qint64 customer)
{
    OrderState &s = stateOf(f);
    s.priceLevel = 2;
    s.customerDisc = 1;
    RowSet &rows = clientContext().cltCDS2;
    rows.close();
    if (!OpenQuery(rows, queryRequest(0, 0, kCompaniesQuery, 1, QStringLiteral(" a.companyid=%1").arg(customer))) ||
        rows.isEmpty())
        return;
    s.priceLevel = rows.value(0, u"sprice").toInt();
    s.customerDisc = rows.value(0, u"srate2").toDouble();
}

// 导入来电信息: a new order for the caller ("CallerData" of the form or its owners).
void importCall(BillForm &f)
{
    f.startNewBill();
    QVariantMap call;
    for (QObject *o = &f; o && call.isEmpty(); o = o->parent())
        call = o->property("CallerData").toMap();
    const qint64 customer = call.value(QStringLiteral("customerId")).toLongLong();
    if (customer < 2) {
        if (auto *temporary = f.findChild<QRadioButton *>(QStringLiteral("RadioButton2")))
            temporary->setChecked(true);
    } else {
        setKindSilently(f, false);
        f.control(kCustomer)->setEnabled(true);
        takeCallerPrices(f, customer);
    }
    f.setChosen(kCustomer, customer < 2 ? f.value(kCustomer).toLongLong() : customer,
                call.value(QStringLiteral("customerName")).toString());
    f.setValue(QStringLiteral("linkman"), call.value(QStringLiteral("linkman")).toString());
    f.setValue(QStringLiteral("phone"), call.value(QStringLiteral("phone")).toString());
    f.setValue(QStringLiteral("adr"), call.value(QStringLiteral("adr")).toString());
}

void fieldChanged(BillForm &f, const QString &field)
{
    if (field == kCustomer) {
        PickerCombo *box = f.picker(kCustomer);
        if (box->chosenId() != 0 && !box->chosenRow().isEmpty())
            takeCustomer(f, box->chosenRow());
    } else if (field == kSalesman) {
        const QVariantMap row = f.picker(kSalesman)->chosenRow();
        if (f.picker(kSalesman)->chosenId() != 0 && row.contains(QStringLiteral("departmentid")))
            f.setChosen(kDepartment, row.value(QStringLiteral("departmentid")).toLongLong(),
                        row.value(QStringLiteral("by_department")).toString());
    }
}

// A new order (its next code the frame's preview): back to 正式客户, the operator's
// limit and no authoriser.
void startOrder(BillForm &f)
{
    OrderState &s = stateOf(f);
    s.posted.clear();
    if (QCheckBox *print = f.printBox())
        print->setChecked(sessionSettings().defaultprint);
    setKindSilently(f, false);
    f.control(kCustomer)->setEnabled(true);
    f.setValue(QStringLiteral("by_op"), clientContext().op().name);
    f.setValue(QStringLiteral("by_balance"), QStringLiteral("0"));
    lockPriceColumns(f);
    readLowestDisc(f);
    f.control(kCustomer)->setFocus();
}

void loadOrder(BillForm &f, const RowSet &head)
{
    OrderState &s = stateOf(f);
    s.posted.clear();
    if (head.value(0, kCustomer).toLongLong() < 2) {
        setKindSilently(f, true);
        f.control(kCustomer)->setEnabled(false);
    }
    // An order only looked at or audited keeps its customer.
    if (!frames::billRowsEditable(f))
        for (const QString &name : {QStringLiteral("RadioButton1"), QStringLiteral("RadioButton2")})
            if (auto *radio = f.findChild<QRadioButton *>(name))
                radio->setEnabled(false);
    s.priceLevel = head.value(0, u"by_sprice").toInt();
    s.customerDisc = head.value(0, u"by_srate2").toDouble();
    lockPriceColumns(f);
    readLowestDisc(f);
}

// The checks before the frame's of the other texts' lengths (联系人, 联系电话, 备注), in
// the order the clerk meets them: the customer, then 合同号码 and 收货地址.
QString beforeFieldChecks(BillForm &f, bool, QString *field)
{
    if (f.value(kCustomer).toLongLong() == 0) {
        *field = kCustomer;
        return kNoCustomer;
    }
    for (const QString &text : {QStringLiteral("contractno"), QStringLiteral("adr")})
        if (QString why = f.tooLong(text); !why.isEmpty()) {
            *field = text;
            return why;
        }
    return {};
}

// The last check, after the texts and the rows' own: the focus goes to the rows' grid.
QString beforeSave(BillForm &f, bool, QString *field)
{
    if (!f.detail().rows().isEmpty())
        return {};
    *field = frames::kDetailField;
    return kNoRows;
}

// 选择单价 of 原始单价 (column 0) and 业务单价 (column 1): a named price of the row's goods
// for the customer; the row rules derive the rest.
void installPriceChoosers(BillForm &f)
{
    const auto choose = [&f](int row, int column, const char16_t *field) {
        const std::optional<double> price = frames::chooseRowPrice(
            f, row, {.billKind = 2, .column = column, .partnerId = f.value(kCustomer).toLongLong()});
        if (!price)
            return;
        f.detail().rows().setValue(row, field, *price);
        f.postRow(row);
    };
    frames::CellButtons::install(f.detail().grid(),
                                 {{.field = QStringLiteral("oldprice"),
                                   .hint = QStringLiteral("选择单价"),
                                   .run = [choose](int row) { choose(row, 0, u"oldprice"); }},
                                  {.field = QStringLiteral("newprice"),
                                   .hint = QStringLiteral("选择单价"),
                                   .run = [choose](int row) { choose(row, 1, u"newprice"); }}});
}

// The captions of 客户名称 (red, as its box) and 收货地址 become raised panels that act
// as links (bold with the hand while the mouse is over them) with their balloon tips:
// the customer chooser and the address picker. The editor's 客户名称 only opens the
// chooser on a click.
void buildLinkPanels(BillForm &f)
{
    const bool entry = f.declaration().mode == frames::BillMode::Entry;
    auto panel = [&f](const QString &labelOf, const QString &name) {
        auto *l = f.findChild<QLabel *>(QStringLiteral("label_") + labelOf);
        if (!l)
            return l;
        l->setObjectName(name);
        l->setFrameStyle(QFrame::Panel | QFrame::Raised);
        l->setAlignment(Qt::AlignCenter);
        l->setFixedSize(60, 22);
        return l;
    };
    if (QLabel *customer = panel(kCustomer, QStringLiteral("Panel_HintCustomer"))) {
        customer->setStyleSheet(QStringLiteral("color: red"));
        if (entry) {
            InstallHintBalloon(customer, QStringLiteral("点击查询详细客户资料"), &f);
            InstallHintPanel(customer, [&f] { chooseCustomer(f); });
        } else {
            InstallPanelClick(customer, [&f] { chooseCustomer(f); });
        }
    }
    if (QLabel *adr = panel(QStringLiteral("adr"), QStringLiteral("Panel_HintAdr"))) {
        InstallHintBalloon(adr, QStringLiteral("点击选择详细地址"), &f);
        InstallHintPanel(adr, [&f] { chooseAddress(f); });
    }
}

QWidget *buildTitle(BillForm &f)
{
    new OrderState(&f);
    QHBoxLayout *bar = f.titleBar();
    auto *title = new QLabel(kTitle, &f);
    title->setObjectName(QStringLiteral("Label25"));
    bar->addWidget(title);
    addCustomerKindChoice(f, setCustomerKind);
    auto link = [&](const char *name, const char *text, void (*run)(BillForm &)) {
        auto *b = new QToolButton(&f);
        b->setObjectName(QString::fromLatin1(name));
        b->setText(QString::fromUtf8(text));
        QObject::connect(b, &QToolButton::clicked, &f, [&f, run] { run(f); });
        bar->addWidget(b);
    };
    buildLinkPanels(f);
    // The row commands: 新增明细 through the goods chooser, 删除明细 asking first.
    f.detail().takeRowsFrom(f.command(QStringLiteral("N1")), {f.command(QStringLiteral("N5"))});
    link("SpeedButton1", "新增明细", addByChooser);
    link("SpeedButton3", "删除明细", [](BillForm &f) {
        if (auto *a = f.detail().findChild<QAction *>(QStringLiteral("deleteRow")))
            a->trigger();
    });
    link("SpeedButton2", "折扣授权", accreditDiscount);
    bar->addStretch();
    if (QAction *call = f.command(QStringLiteral("MenuItem2")))
        call->setVisible(false); // the main window's call hand-over clicks it
    installPriceChoosers(f);
    return nullptr;
}

QVector<Column> rowColumns()
{
    return {
        {.field = "by_goodsno", .title = "编号", .width = 100, .footer = FooterKind::Text, .footerText = "合计"},
        {.field = "by_goodsname", .title = "名称", .width = 120},
        {.field = "by_goodsmodal", .title = "规格型号", .width = 80},
        {.field = "by_goodsunit", .title = "单位", .width = 40},
        {.field = "by_goodscolor", .title = "颜色", .width = 50},
        {.field = "qty", .title = "订货数量", .width = 55, .footer = FooterKind::Sum, .editable = true},
        {.field = "oldprice", .title = "原始单价", .width = 60, .editable = true},
        {.field = "disc", .title = "折扣", .width = 45, .editable = true},
        {.field = "newprice", .title = "业务单价", .width = 60, .editable = true},
        {.field = "amount", .title = "金额", .width = 70, .footer = FooterKind::Sum},
        {.field = "taxrate", .title = "税率", .width = 45, .editable = true},
        {.field = "taxamount", .title = "税额", .width = 65, .footer = FooterKind::Sum},
        {.field = "goodsamount", .title = "价税合计", .width = 75, .footer = FooterKind::Sum},
        {.field = "remark", .title = "备注", .width = 150, .editable = true},
    };
}

QVector<EditorField> headerFields()
{
    return {
        {.field = kCustomer,
         .label = "客户名称",
         .redLabel = true,
         .kind = FieldKind::Lookup,
         .displayField = "by_customer"},
        frames::chargeTypeField(),
        {.field = "contractno",
         .label = "合同号码：",
         .maxBytes = 50,
         .omitWhenEmpty = true,
         .tooLongText = "合同号码太长！"},
        // No expected receipt until the clerk gives one.
        {.field = "revdate", .label = "预计收货：", .kind = FieldKind::Date, .omitWhenEmpty = true, .clearable = true},
        {.field = "trafficid", .label = "货运方式：", .kind = FieldKind::Lookup, .displayField = "by_traffic"},
        {.field = "shopid", .label = "购买商场：", .kind = FieldKind::Lookup, .displayField = "by_shop"},
        {.field = "linkman", .label = "联系人：", .maxBytes = 50, .omitWhenEmpty = true, .tooLongText = "联系人太长！"},
        {.field = "phone",
         .label = "联系电话：",
         .maxBytes = 50,
         .omitWhenEmpty = true,
         .tooLongText = "联系电话太长！"},
        {.field = "adr", .label = "收货地址", .maxBytes = 100, .omitWhenEmpty = true, .tooLongText = "收货地址太长！"},
        frames::departmentField(),
        frames::salesmanField(),
        frames::remarkField(),
        frames::customerDebtField(),
        {.field = "billdate", .label = "  制单日期：", .kind = FieldKind::Date},
        {.field = "billcode", .label = "  单据编号：", .readOnly = true},
        {.field = "by_op", .label = "  制单人：", .readOnly = true, .local = true},
    };
}

// The header boxes of the sale forms (without the invoice kind), moving on in the
// order form's own order.
QVector<frames::BillPicker> pickers()
{
    static const QHash<QString, QString> next{{kCustomer, "chargetypeid"}, {"chargetypeid", "contractno"},
                                              {"trafficid", "shopid"},     {"shopid", "linkman"},
                                              {kDepartment, kSalesman},    {kSalesman, "remark"}};
    SaleVariant retail;
    retail.typeflag = 0;
    QVector<frames::BillPicker> out;
    for (const SaleBoxSpec &b : saleBoxes(retail)) {
        if (!next.contains(b.field))
            continue;
        const bool customer = b.box == SaleBox::Customer;
        out << frames::BillPicker{
            .field = b.field,
            .profile =
                [b, customer](BillForm &f) {
                    PickerProfile p = b.twoColumn ? PickerProfile::twoColumn(b.query, saleBoxRowId(b), b.notFoundText)
                                                  : PickerProfile::oneColumn(b.query, saleBoxRowId(b), b.notFoundText);
                    // The entry form moves on from an empty customer list (leaving the box
                    // offers the quick add); the editor says the customer is not on file.
                    if (customer)
                        p = PickerProfile::companies(frames::CompanyColumns::Customer, b.listBase,
                                                     f.declaration().mode == frames::BillMode::Entry
                                                         ? QString()
                                                         : QStringLiteral("该客户名称不存在，请重新选择！"));
                    else if (b.query == kCompaniesQuery)
                        p = PickerProfile::companies(frames::CompanyColumns::Partner, b.listBase, b.notFoundText);
                    p.idColumn = b.idColumn;
                    p.condition = [b, &f](const QString &typed, qint64 chosen) {
                        return saleBoxCondition(b, true, typed, chosen,
                                                b.box == SaleBox::Salesman ? f.value(kDepartment).toLongLong() : 0);
                    };
                    if (customer && f.declaration().mode == frames::BillMode::Entry)
                        p.leftUnchosen = [&f](PickerCombo &box) { offerNewCustomer(f, box); };
                    return p;
                },
            .next = next.value(b.field)};
    }
    return out;
}

frames::BillDecl orderBill(bool edit)
{
    frames::BillDecl d{
        .formClass = edit ? "TForm_SS_Order_Edit1" : "TForm_SS_Order",
        .caption = edit ? "修改单据" : kTitle,
        .family = 1,
        .kind = 0,
        .table = "ss_order",
        .key = "orderid",
        .query = kHeaderQuery,
        .header = headerFields(),
        .detail = {.table = "ss_orderdetail",
                   .key = "orderdetailid",
                   .link = "orderid",
                   .query = kRowsQuery,
                   .columns = rowColumns()},
        .rightItem = "04001",
        .auditRight = "0400107",
        .rightsOnClick = true,
        .mode = edit ? frames::BillMode::Edit : frames::BillMode::Entry,
        .pickers = pickers(),
        .headerColumns = 4,
        .viewOnlyCaption = edit ? "单据明细" : "",
        .printRight = edit ? "" : "0400106",
        .minimumSize = {835, 500},
        .newBill = startOrder,
        .loaded = loadOrder,
        .fieldChanged = fieldChanged,
        .rowPost = postOrderRow,
        .beforeSave = beforeSave,
        .beforeFieldChecks = beforeFieldChecks,
        // After the server's refusal the clerk goes on from 结算方式.
        .refusalFocus = "chargetypeid",
        .masterTail =
            [](BillForm &f) {
                return QStringList{QString::number(stateOf(f).authoriser), QString()};
            },
        .panel = [](BillForm &f) { return buildTitle(f); },
        .reachedFrom = edit ? "TForm_SS_Order_Query1, the stock views" : "",
        .codeKind = kOrderBillKind,
        // The entry form and the editor share the layout saved under the entry form's title.
        .ownColumns = true,
        .columnsSavedAs = kTitle,
        .readsAhead = [] { return QList<ListRead>{queryRead(operatorRowRequest())}; },
    };
    if (!edit)
        d.print = [](qint64 id, QWidget *parent) { PrintReport(0, int(id), QString(), kOrderReport, parent); };
    d.commands << frames::Command{.name = "N1",
                                  .caption = "新增明细",
                                  .shortcut = QKeySequence(Qt::CTRL | Qt::Key_N),
                                  .needsRow = false,
                                  .run = [](frames::FrameWindow &w) {
                                      if (auto *f = qobject_cast<BillForm *>(&w))
                                          addByChooser(*f);
                                  }};
    d.commands << frames::Command{
        .name = "N5", .caption = "我的配置列", .needsRow = false, .run = [](frames::FrameWindow &w) {
            if (auto *f = qobject_cast<BillForm *>(&w))
                ConfigureGridColumns(1, kTitle, f->detail().grid(), f);
        }};
    if (!edit)
        d.commands << frames::Command{
            .name = "MenuItem2", .caption = kCallImport, .needsRow = false, .run = [](frames::FrameWindow &w) {
                if (auto *f = qobject_cast<BillForm *>(&w))
                    importCall(*f);
            }};
    return d;
}

const frames::BillRegistrar entryForm(orderBill(false));
const frames::BillRegistrar editorForm(orderBill(true), QStringLiteral("TForm_SS_Order_Query1, the stock views"));

// ---------------------------------------------------------------- the list and the picker

QString rowsExist(const char *match)
{
    return QStringLiteral(" exists (select 1 from ss_orderdetail x left join aa_goods y on x.goodsid=y.goodsid where "
                          "a.orderid=x.orderid and %1)")
        .arg(QString::fromLatin1(match));
}

// Typed %, _ and \ match themselves: every pattern ends in an escape clause and the
// frame escapes the text.
QVector<frames::SearchMode> searchModes()
{
    QVector<frames::SearchMode> modes = {
        {.caption = "按单据编号查询", .condition = " a.billcode like '%%1%'"},
        {.caption = "按制单日期查询", .condition = " a.billdate like '%%1%'"},
        {.caption = "按制单人查询", .condition = nameSearch("b")},
        {.caption = "按客户名称查询", .condition = nameSearch("d")},
        {.caption = "按联系人查询", .condition = " a.linkman like '%%1%'"},
        {.caption = "按联系电话查询", .condition = " a.phone like '%%1%'"},
        {.caption = "按结算方式查询", .condition = nameSearch("e")},
        {.caption = "按合同号码查询", .condition = " a.contractno like '%%1%'"},
        {.caption = "按预计收货查询", .condition = " a.revdate like '%%1%'"},
        {.caption = "按货运方式查询", .condition = nameSearch("f")},
        {.caption = "按购买商场查询", .condition = nameSearch("i")},
        {.caption = "按业务部门查询", .condition = nameSearch("g")},
        {.caption = "按业务员查询", .condition = nameSearch("h")},
        {.caption = "按收货地址查询", .condition = " a.adr like '%%1%' "},
        {.caption = "按审核日期查询", .condition = " convert(varchar,a.empdate,23) like '%%1%' "},
        {.caption = "按审核人查询", .condition = nameSearch("c")},
        {.caption = "按单据备注查询", .condition = " a.remark like '%%1%' "},
        {.caption = "按产品编号查询", .condition = rowsExist("y.tablecode like '%%1%'")},
        {.caption = "按产品名称查询", .condition = rowsExist("(y.name like '%%1%' or y.namecode like '%%1%')")},
        {.caption = "按规格型号查询", .condition = rowsExist("y.goodsmodal like '%%1%'")},
        {.caption = "显示全部"},
    };
    for (frames::SearchMode &m : modes) {
        if (m.condition.isEmpty())
            continue;
        m.condition.replace(QStringLiteral("'%%1%'"), QStringLiteral("'%%1%' escape '\\'"));
    }
    return modes;
}

QVector<Column> headerColumns(bool withPrintMark)
{
    QVector<Column> c;
    // The list marks printed orders and shows the state by colour; the picker names it.
    if (withPrintMark)
        c << Column{.field = "printqty", .title = "打印", .width = 40, .display = Display::Mark, .sortable = false};
    else
        c << Column{.field = "by_billstate", .title = "单据状态", .width = 60};
    c << Column{.field = "billcode", .title = "单据编号", .width = 125}
      << Column{.field = "billdate", .title = "制单日期", .width = 70, .display = Display::Date}
      << Column{.field = "by_op", .title = "制单人", .width = 70}
      << Column{.field = "by_customer", .title = "客户名称", .width = 120}
      << Column{.field = "by_chargetype", .title = "结算方式", .width = 80}
      << Column{.field = "contractno", .title = "合同号码", .width = 100}
      << Column{.field = "revdate", .title = "预计收货", .width = 70, .display = Display::Date}
      << Column{.field = "by_traffic", .title = "货运方式", .width = 70}
      << Column{.field = "by_shop", .title = "购买商场", .width = 120}
      << Column{.field = "by_department", .title = "业务部门", .width = 70}
      << Column{.field = "by_salesman", .title = "业务员", .width = 70}
      << Column{.field = "adr", .title = "收货地址", .width = 120}
      << Column{.field = "linkman", .title = "联系人", .width = 80}
      << Column{.field = "phone", .title = "联系电话", .width = 80}
      << Column{.field = "empdate", .title = "审核时间", .width = 125}
      << Column{.field = "by_emp", .title = "审核人", .width = 70}
      << Column{.field = "remark", .title = "备注", .width = 200};
    return c;
}

// The order rows of the list and the picker: the picker's tick first, the quoted
// quantity as the list or the picker names it.
QVector<Column> orderRows(bool picker)
{
    QVector<Column> c;
    if (picker)
        c << Column{.field = "by_selectflag",
                    .title = "选中",
                    .width = 40,
                    .display = Display::Check,
                    .footer = FooterKind::Text,
                    .editable = true,
                    .footerText = "合计"};
    c << Column{.field = "by_goodsno",
                .title = "编号",
                .width = 100,
                .footer = picker ? FooterKind::None : FooterKind::Text,
                .footerText = picker ? "" : "合计"}
      << Column{.field = "by_goodsname", .title = "名称", .width = 120}
      << Column{.field = "by_goodsmodal", .title = "规格型号", .width = 80}
      << Column{.field = "by_goodsunit", .title = "单位", .width = 40}
      << Column{.field = "by_goodscolor", .title = "颜色", .width = 50}
      << Column{.field = "qty", .title = "订货量", .width = 50, .footer = FooterKind::Sum}
      << Column{.field = "referqty", .title = picker ? "已售量" : "到货量", .width = 50, .footer = FooterKind::Sum}
      << Column{.field = "notqty", .title = picker ? "未售量" : "未到量", .width = 50, .footer = FooterKind::Sum}
      << Column{.field = "oldprice", .title = "原始单价", .width = 65}
      << Column{.field = "disc", .title = "折扣", .width = 50}
      << Column{.field = "newprice", .title = "业务单价", .width = 65}
      << Column{.field = "amount", .title = "金额", .width = 65, .footer = FooterKind::Sum}
      << Column{.field = "taxrate", .title = "税率", .width = 50}
      << Column{.field = "taxamount", .title = "税额", .width = 65, .footer = FooterKind::Sum}
      << Column{.field = "goodsamount", .title = "价税合计", .width = 70, .footer = FooterKind::Sum}
      << Column{.field = "remark", .title = "备注", .width = 150}
      << Column{.field = "by_referbillcode", .title = "引用单号", .width = 125};
    return c;
}

// Print 200; a print done counts on the server and in the row.
bool printOrder(PagedList &list, qint64 id)
{
    if (!PrintReport(0, int(id), QString(), kOrderReport, &list).done())
        return false;
    frames::callServer([&](AppSrvDisp &disp, QVariant &result) {
        QVariant in =
            requestOf({QStringLiteral("ss_order"), QStringLiteral("printqty=printqty+1"), QStringLiteral("orderid<0"),
                       QStringLiteral("orderid<0"), QStringLiteral("orderid=%1").arg(id), QStringLiteral("0")});
        return disp.AA_Update1(in, result);
    });
    return true;
}

frames::BillListDecl orderList()
{
    frames::BillListDecl d{
        .list = {.formClass = "TForm_SS_Order_Query1",
                 .caption = "销售订单查询",
                 .query = kHeaderQuery,
                 .key = "orderid",
                 .rightItem = "04002",
                 .columns = headerColumns(true),
                 .searchModes = searchModes(),
                 .commands = {frames::helpCommand()},
                 .sideHelpLink = "Label3",
                 .popupOrder = frames::billListPopupOrder()},
        .family = 1,
        .kind = 0,
        .noun = "销售订单",
        .rows = {.caption = "订单明细", .query = kRowsQuery, .columns = orderRows(false)},
        .editorClass = "TForm_SS_Order_Edit1",
        .auditRight = "0400207",
        .unauditRight = "0400208",
        .deleteRight = "0400205",
        .printRight = "0400206",
        .print = printOrder,
        .logKind = 3,
    };
    return d;
}

const frames::BillListRegistrar list(orderList());

// 终止: the ticked rows closed one by one; a refusal stops at its row.
void closeTicked(frames::FrameWindow &picker)
{
    closeTickedRows(picker, QStringLiteral("ss_orderdetail"), QStringLiteral("orderdetailid"));
}

const QuotePickerRegistrar picker({
    .formClass = "TForm_SS_Order_Select1",
    .caption = "引用销售订单",
    .headers = {.query = kHeaderQuery, .key = "orderid", .columns = headerColumns(false), .searchModes = searchModes()},
    // The audited orders with a row neither quoted whole nor closed: the count of those
    // rows the server keeps on each order (openlines, 0 for an order not audited), read
    // by its index of the orders holding such rows rather than testing every audited
    // order of the years. The state is not tested again: SQLite, which keeps no
    // statistics, would read the audited orders by the state's index instead. The count
    // is bounded above too: PostgreSQL's generic plan of the list's prepared statement
    // knows neither bound and rates a range far narrower than one side alone, so that it
    // still reads the orders by the count's index, not every order in the list's order.
    .baseClause = " and a.openlines>0 and a.openlines<1000000",
    .rowsQuery = kRowsQuery,
    .rowsCondition = " a.qty>a.referqty and a.escqty=0 and a.orderid=%1",
    .rowsCaption = "订单明细",
    .rowColumns = orderRows(true),
    .buttons = {{.name = "SpBtDelete", .caption = "终止", .run = closeTicked}},
    .reachedFrom = "TForm_SS_Sale1, TForm_SS_Sale2 and their editors",
});

} // namespace

// ---------------------------------------------------------------- decisions

OrderRowValues orderRowRules(const OrderRowPost &p)
{
    OrderRowValues v{p.oldPrice, p.disc, p.newPrice, {}, {}, {}};
    const bool oldChanged = p.oldPrice != p.startOld, discChanged = p.disc != p.startDisc,
               newChanged = p.newPrice != p.startNew;
    if (!(oldChanged && discChanged && newChanged)) {
        if (oldChanged || discChanged)
            v.newPrice = p.oldPrice.times(p.disc);
        else if (newChanged)
            v.disc = p.oldPrice.isZero() ? Decimal() : p.newPrice.divided(p.oldPrice).value_or(Decimal()).rounded(4);
    }
    const linerules::LineTotals t = linerules::lineTotals(v.newPrice, p.qty, p.taxRate);
    v.amount = t.amount;
    v.tax = t.tax;
    v.total = t.total;
    return v;
}

NewRowPrice orderRowPrice(const QString &column, const QVariantMap &goods, double customerDisc,
                          const QVariantMap *history)
{
    if (column == QLatin1String("historyprice")) {
        if (history)
            return {history->value(QStringLiteral("price")).toDouble(),
                    history->value(QStringLiteral("disc")).toDouble()};
        return {goods.value(QStringLiteral("sprice")).toDouble(), customerDisc};
    }
    if (column.isEmpty())
        return {0, customerDisc};
    return {goods.value(column).toDouble(), customerDisc};
}

} // namespace vendrel::client::sales
