// SPDX-License-Identifier: GPL-3.0-or-later
#include "client/sales/salebill.h"

#include "client/common/clientcontext.h"
#include "client/common/datagrid.h"
#include "client/common/gridlayout.h"
#include "client/common/messages.h"
#include "client/common/queryhelpers.h"
#include "client/common/rowset.h"
#include "client/common/textutil.h"
#include "client/common/uihelpers.h"
#include "client/frames/billfields.h"
#include "client/frames/billform.h"
#include "client/frames/cellbuttons.h"
#include "client/frames/companycolumns.h"
#include "client/frames/customerchoice.h"
#include "client/frames/detailgrid.h"
#include "client/frames/fieldcontrols.h"
#include "client/frames/framecore.h"
#include "client/frames/goodsstrip.h"
#include "client/frames/pickers.h"
#include "client/login/dialogs.h"
#include "client/main/formregistry.h"
#include "client/main/sessionsettings.h"
#include "client/print/printreport.h"
#include "client/session/clientsession.h"
#include "common/linerules.h"
#include "common/text.h"

#include <QAbstractButton>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>

namespace vendrel::client::sales {

using frames::BillForm;
using frames::callServer;
using frames::Choice;
using frames::PickerCombo;
using frames::PickerProfile;
using frames::WriteAnswer;

namespace {

const QString kStateName = QStringLiteral("saleState");
const QString kCustomer = QStringLiteral("customerid");
const QString kMember = QStringLiteral("by_membercode");
const QString kBillType = QStringLiteral("billtype");
const QString kSaleType = QStringLiteral("saletype");
const QString kDisc = QStringLiteral("disc");
const QString kDiscAmount = QStringLiteral("discamount");
const QString kPayAmount = QStringLiteral("payamount");
const QString kDepartment = QStringLiteral("departmentid");
const QString kSalesman = QStringLiteral("salesmanid");
constexpr int kSaleBillKind = 10; // GetNewBillCode's kind of sale bills
constexpr int kCompaniesQuery = 44;
// The plans that may price the operator's retail bills, latest end first (query 204 is
// the plans list, within his list's scope).
constexpr int kPromotionsQuery = 1204;
constexpr int kStaffQuery = 36;
// The places of the bill's open item, the amount due as it is posted.
constexpr int kCentPlaces = 2;

} // namespace

// ---------------------------------------------------------------- variants

const QVector<SaleVariant> &saleVariants()
{
    static const QVector<Choice> retailTypes{{"普通销售", 0}, {"家电下乡", 1}, {"以旧换新", 2}, {"节能补贴", 5}};
    static const QVector<Choice> wholesaleTypes{{"普通销售", 0}};
    static const QuoteCommand order{"MenuItem1", "引用销售订单", 0};
    static const QuoteCommand contract{"N6", "引用销售合同", 0};
    static const QuoteCommand saleOut{"MenuItem2", "引用销售出库单", 1};
    static const QVector<SaleVariant> variants{
        {.formClass = "TForm_SS_Sale1",
         .caption = "零售开单",
         .title = "零售开单",
         .typeflag = 0,
         .rightItem = "04003",
         .auditRight = "0400307",
         .printRight = "0400306",
         .lowestDiscField = "lowdisc1",
         .lockedUnder2702202 = {"oldprice"},
         .rowsCondition = " and a.typeflag=0",
         .saleTypes = retailTypes,
         .quotes = {order, contract, saleOut}},
        {.formClass = "TForm_SS_Sale2",
         .caption = "批发开单",
         .title = "批发开单",
         .typeflag = 1,
         .rightItem = "04004",
         .auditRight = "0400407",
         .printRight = "0400406",
         .lowestDiscField = "lowdisc2",
         .lockedUnder2702202 = {"oldprice"},
         .saleTypes = wholesaleTypes,
         .quotes = {order, saleOut}},
        {.formClass = "TForm_SS_Sale1_Edit1",
         .caption = "修改单据",
         .title = "零售开单",
         .typeflag = 0,
         .edit = true,
         .rightItem = "04003",
         .auditRight = "0400307",
         .lowestDiscField = "lowdisc1",
         .lockedUnder2702202 = {"oldprice", "newprice"},
         .rowsCondition = " and a.typeflag=0",
         .saleTypes = retailTypes,
         .quotes = {order, saleOut}},
        {.formClass = "TForm_SS_Sale2_Edit1",
         .caption = "修改单据",
         .title = "批发开单",
         .typeflag = 1,
         .edit = true,
         .rightItem = "04004",
         .auditRight = "0400407",
         .lowestDiscField = "lowdisc2",
         .lockedUnder2702202 = {"oldprice", "newprice"},
         .saleTypes = wholesaleTypes,
         .quotes = {order, saleOut}},
    };
    return variants;
}

// ---------------------------------------------------------------- header boxes

// Its columns written out: the sales order's form, declared in its own file, asks for
// the boxes as the program starts, maybe before this file's texts are made.
QVector<SaleBoxSpec> saleBoxes(const SaleVariant &v)
{
    const QString customers = QStringLiteral(" a.useflag=0 and a.customer=1");
    QVector<SaleBoxSpec> boxes{
        {.box = SaleBox::Customer,
         .field = QStringLiteral("customerid"),
         .label = "客户名称",
         .displayField = "by_customer",
         .query = kCompaniesQuery,
         .idColumn = "a.companyid",
         .twoColumn = true,
         .listBase = v.retail() ? customers + " and a.companyid>1" : customers,
         // A name with a number after it too: the clerk types a caller's name and mobile.
         .searched = {"a.name", "a.namecode", "a.tablecode", "a.adr", "a.phone", "a.mobile", "a.name+a.phone",
                      "a.name+a.mobile", "a.namecode+a.phone", "a.namecode+a.mobile"},
         .tail = " and" + customers + " and a.companyid>1",
         .next = "invoiceid"},
        {.box = SaleBox::Invoice,
         .field = "invoiceid",
         .label = "发票类别：",
         .displayField = "by_invoice",
         .query = 13,
         .idColumn = "a.invoiceid",
         .searched = {"a.name", "a.namecode"},
         .notFoundText = "该发票类别不存在，请重新选择！",
         .next = "invoiceno"},
        {.box = SaleBox::ChargeType,
         .field = "chargetypeid",
         .label = "结算方式：",
         .displayField = "by_chargetype",
         .query = 23,
         .idColumn = "a.chargetypeid",
         .searched = {"a.name", "a.namecode"},
         .notFoundText = "该结算方式不存在，请重新选择！",
         .next = "chargedate"},
        {.box = SaleBox::Traffic,
         .field = "trafficid",
         .label = "货运方式：",
         .displayField = "by_traffic",
         .query = 7,
         .idColumn = "a.trafficid",
         .searched = {"a.name", "a.namecode"},
         .notFoundText = "该货运方式不存在，请重新选择！",
         .next = v.retail() ? "shopid" : "linkman"},
        {.box = SaleBox::Shop,
         .field = "shopid",
         .label = "购买商场：",
         .displayField = "by_shop",
         .query = kCompaniesQuery,
         .idColumn = "a.companyid",
         .twoColumn = true,
         .listBase = " a.useflag=0 and a.shop=1 and a.companyid>1",
         .searched = {"a.name", "a.namecode", "a.tablecode"},
         .tail = " and a.useflag=0 and a.shop=1 and a.companyid>1",
         .notFoundText = "该购买商场不存在，请重新选择！",
         .next = "linkman"},
        {.box = SaleBox::Department,
         .field = QStringLiteral("departmentid"),
         .label = "业务部门：",
         .displayField = "by_department",
         .query = 25,
         .idColumn = "a.departmentid",
         .searched = {"a.name", "a.namecode"},
         .notFoundText = "该业务部门不存在，请重新选择！",
         .next = QStringLiteral("salesmanid")},
        {.box = SaleBox::Salesman,
         .field = QStringLiteral("salesmanid"),
         .label = "业务员：",
         .displayField = "by_salesman",
         .query = kStaffQuery,
         .idColumn = "a.staffid",
         .twoColumn = true,
         .listBase = " a.useflag=0 and a.salesman=1",
         .searched = {"a.name", "a.namecode", "a.tablecode"},
         .tail = " and a.salesman=1 and a.useflag=0",
         .notFoundText = "该业务员不存在，请重新选择！",
         .next = "remark"},
    };
    if (!v.retail())
        boxes.removeIf([](const SaleBoxSpec &b) { return b.box == SaleBox::Shop; });
    return boxes;
}

QString saleBoxRowId(const SaleBoxSpec &b) { return b.idColumn.mid(b.idColumn.indexOf(QLatin1Char('.')) + 1); }

QString saleBoxCondition(const SaleBoxSpec &b, bool retail, const QString &typed, qint64 kept, qint64 departmentId)
{
    const QString department = b.box == SaleBox::Salesman && departmentId != 0
                                   ? QStringLiteral(" and a.departmentid=%1").arg(departmentId)
                                   : QString();
    if (typed.isEmpty() && kept != 0)
        return QStringLiteral(" (%1=%2)").arg(b.idColumn).arg(kept) +
               (b.box == SaleBox::Customer ? QStringLiteral(" and a.customer=1") : QString());
    if (typed.isEmpty())
        return b.listBase + department;
    return QString(frames::likeSearch(b.searched)).replace(QStringLiteral("%1"), frames::likeText(typed)) + b.tail +
           department;
}

// ---------------------------------------------------------------- customers

QVector<HeaderValue> customerHeader(const QVariantMap &row, bool retail)
{
    auto text = [&](const char *c) { return row.value(QString::fromLatin1(c)).toString(); };
    auto id = [&](const char *c) { return row.value(QString::fromLatin1(c)).toLongLong(); };
    const qint64 department =
        row.contains(QStringLiteral("by_departmentid")) ? id("by_departmentid") : id("departmentid");
    const QString srate2 = row.value(QStringLiteral("srate2")).isNull()
                               ? QStringLiteral("1")
                               : frames::numberText(row.value(QStringLiteral("srate2")).toDouble());
    QVector<HeaderValue> out;
    if (retail)
        out << HeaderValue{kMember, -1, text("membercode")};
    out << HeaderValue{kCustomer, id("companyid"), text("name")}
        << HeaderValue{QStringLiteral("invoiceid"), id("invoiceid"), text("by_invoice")}
        << HeaderValue{QStringLiteral("chargetypeid"), id("chargetypeid"), text("by_chargetype")}
        << HeaderValue{kDepartment, department, text("by_department")}
        << HeaderValue{kSalesman, id("salesmanid"), text("by_salesman")}
        << HeaderValue{QStringLiteral("linkman"), -1, text("linkman")}
        << HeaderValue{QStringLiteral("phone"), -1, frames::customerPhoneText(text("phone"), text("mobile"))}
        << HeaderValue{QStringLiteral("adr"), -1, text("adr")} << HeaderValue{kDisc, -1, srate2}
        << HeaderValue{QStringLiteral("by_balance"), -1,
                       frames::numberText(row.value(QStringLiteral("balance")).toDouble())};
    return out;
}

// ---------------------------------------------------------------- amounts

double amountDue(double goods, double subsidy, double discount) { return goods - subsidy - discount; }

QString amountDueText(double amount) { return QStringLiteral("应结金额：") + frames::numberText(amount); }

QString sanitisedAmount(const QString &typed, const QString &fallback)
{
    double v = 0;
    return frames::toNumber(typed, &v) && v >= 0 ? frames::typedNumberText(typed) : fallback;
}

bool boundByPriceRestriction()
{
    const OperatorInfo &op = clientContext().op();
    return HasRight(QStringLiteral("2702202")) && !op.administrator &&
           !op.roleText.contains(QStringLiteral("系统管理员"));
}

double walkedDisc(bool gift, double billDisc) { return gift ? 0 : billDisc; }

// ---------------------------------------------------------------- save checks

SaleRefusal checkSaleHeader(const SaleSaveHeader &h)
{
    if (h.customerId == 0)
        return {kSaleNoCustomer, kCustomer};
    if (textWidth(h.invoiceNo) > 50)
        return {kSaleInvoiceTooLong, QStringLiteral("invoiceno")};
    double discount = 0, paid = 0;
    if (!frames::toNumber(h.discount, &discount) || !frames::toNumber(h.paid, &paid))
        return {frames::kSaveFailed, {}};
    const bool retailEntry = h.retail && !h.edit;
    // The discount as the box reads it ("1,200", "１２"), so that the sums take the same number.
    const Decimal typedDiscount = Decimal::parse(frames::typedNumberText(h.discount));
    if (retailEntry && typedDiscount != h.rowDiscounts)
        return {kSaleDiscMismatch, kDiscAmount};
    const Decimal due = h.goods - (h.retail ? h.subsidy : Decimal()) - typedDiscount;
    // The receivable is posted to the cent: the amount due is paid in full by itself or by
    // that cent, whichever is higher. The retail entry lets 0.00001 over pass; the
    // difference of two doubles is not exact (90.00001 - 90 is a little above it), hence
    // the allowance below a millionth of it.
    const double over = paid - std::max(due, due.rounded(kCentPlaces)).toDouble();
    if (retailEntry ? over > 0.00001 + 1e-11 : over > 0)
        return {QStringLiteral("本次现结金额(") + h.paid + QStringLiteral(")大于应结金额(") +
                    frames::numberText(due.toDouble()) + QStringLiteral(")！"),
                kPayAmount};
    if (paid > 0 && h.chargeTypeId == 0)
        return {kSaleNoChargeType, QStringLiteral("chargetypeid")};
    if (paid > 0 && h.chargeDate.trimmed().isEmpty())
        return {kSaleNoChargeDate, QStringLiteral("chargedate")};
    if (h.retail && h.shopRequired && h.shopId == 0)
        return {kSaleNoShop, QStringLiteral("shopid")};
    return {};
}

// ---------------------------------------------------------------- promotion

QString promotionCondition()
{
    return QStringLiteral(" a.useflag=0 and a.billstate=1 and a.startdate<=getdate() and a.enddate>=getdate()");
}

QString promotionText(const QDateTime &end)
{
    return QStringLiteral("促销期至:") + end.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) + QLatin1Char(' ') +
           GetWeekdayName(end.date());
}

// ---------------------------------------------------------------- rows

SaleRowValues saleRowRules(const SaleRowPost &p)
{
    namespace lr = vendrel::linerules;
    lr::Prices now{p.oldPrice, lr::giftDiscount(p.startGift, p.gift, p.disc, p.billDisc), p.newPrice};
    if (p.promotionPrice)
        now.oldPrice = *p.promotionPrice;
    if (p.promotionDisc)
        now.disc = *p.promotionDisc;
    const lr::Prices prices = lr::derivePrices({p.startOld, p.startDisc, p.startNew}, now, true);
    const lr::LineTotals t = lr::lineTotals(prices.newPrice, p.qty, p.taxRate);
    SaleRowValues out{prices.oldPrice, prices.disc, prices.newPrice, t.amount, t.tax, t.total, {}, {}};
    if (p.retail) {
        const lr::SaleType type = lr::isSaleType(p.saleType) ? lr::SaleType(p.saleType) : lr::SaleType::Ordinary;
        const Decimal cap = type == lr::SaleType::Rural     ? p.capRural
                            : type == lr::SaleType::TradeIn ? p.capTradeIn
                                                            : p.capEnergy;
        out.subsidy = lr::saleSubsidy(type, p.qty, cap, t.total);
    } else {
        out.rebate = lr::saleRebate(p.rebateKind, p.rebateTyped, p.qty, p.rebatePerUnit, p.rebateRate, t.total);
    }
    return out;
}

bool saleRowFits(const SaleRowPost &p)
{
    // In doubles: their rounding lies far below the margin, and a product of two figures
    // is never taken where it would wrap around.
    constexpr double kLimit = 1e14;
    auto d = [](Decimal v) { return std::abs(v.toDouble()); };
    const double oldPrice = d(p.promotionPrice.value_or(p.oldPrice));
    const double disc = d(p.promotionDisc.value_or(p.disc));
    const double newPrice = d(p.newPrice), qty = d(p.qty);
    for (const double figure : {oldPrice, disc, newPrice, qty, d(p.taxRate)})
        if (!(figure < kLimit))
            return false;
    // The business price either way it is derived: the list price by the discount, or
    // the discount from the prices.
    const double price = std::max(newPrice, oldPrice * disc);
    if (!(price < kLimit) || (oldPrice > 0 && !(newPrice / oldPrice < kLimit)))
        return false;
    const double total = qty * price * (1 + d(p.taxRate));
    return total < kLimit && (p.retail || (qty * d(p.rebatePerUnit) < kLimit && total * d(p.rebateRate) < kLimit));
}

// ---------------------------------------------------------------- the form

namespace {

// What the form keeps beside its controls.
class SaleState : public QObject {
public:
    SaleState(const SaleVariant &variant, QObject *parent) : QObject(parent), v(variant) { setObjectName(kStateName); }
    const SaleVariant &v;
    double billDisc = 1;
    double appliedBillDisc = 1;
    double lowestDisc = 0;
    bool lowestRead = false;
    qint64 accreditStaffId = 0;
    int priceLevel = 2;
    QString checkedMemberCode;
    bool promotionFound = false;
    // The department the rows' promotion terms were taken for.
    qint64 promotionDepartment = 0;
    int billType = 0;
    // Prices and gift mark of each row as last posted, by storage row; a row not
    // here was loaded as it is (key above 0) or is new (0 and no gift).
    struct Posted {
        Decimal oldPrice, disc, newPrice;
        bool gift = false;
    };
    QHash<int, Posted> posted;
};

SaleState &stateOf(BillForm &f) { return *static_cast<SaleState *>(f.findChild<QObject *>(kStateName)); }

template <typename T> T *widget(BillForm &f, const QString &name) { return f.findChild<T *>(name); }

Decimal dec(const QVariant &v) { return Decimal::fromVariant(v); }

Decimal rowsTotal(BillForm &f, const char16_t *field)
{
    RowSet &rows = f.detail().rows();
    Decimal s;
    if (rows.fieldIndex(QString::fromUtf16(field)) < 0)
        return s;
    for (int r = 0; r < rows.rowCount(); ++r)
        s += dec(rows.value(r, field));
    return s;
}

void applyHeader(BillForm &f, const QVector<HeaderValue> &values)
{
    for (const HeaderValue &h : values) {
        if (!f.control(h.field))
            continue;
        if (h.id >= 0)
            f.setChosen(h.field, h.id, h.id == 0 ? QString() : h.text);
        else
            f.setValue(h.field, h.text);
    }
}

void followPromotionDepartment(BillForm &f);

// The customer row fills the header; the discount and the price column follow it, and
// so do the rows of a promotion when it brings another department, whichever way the
// customer came (the box, the chooser, the member card, the temporary customer).
void takeCustomer(BillForm &f, const QVariantMap &row)
{
    SaleState &s = stateOf(f);
    applyHeader(f, customerHeader(row, s.v.retail()));
    s.priceLevel = row.value(QStringLiteral("sprice")).toInt();
    s.billDisc = s.appliedBillDisc = f.value(kDisc).toDouble();
    if (s.v.retail())
        s.checkedMemberCode = f.value(kMember);
    followPromotionDepartment(f);
}

void refreshTotals(BillForm &f)
{
    SaleState &s = stateOf(f);
    RowSet &rows = f.detail().rows();
    if (rows.rowCount() == 0) {
        if (auto *total = widget<QLabel>(f, QStringLiteral("LBTotal")))
            total->setText(amountDueText(0));
        return;
    }
    // Summed as the save sums them, exactly: in doubles rows of 0.1 and 0.2 wholly
    // discounted would leave 0.0000000000000000555 due.
    const Decimal discount = rowsTotal(f, u"discamount");
    f.setValue(kDiscAmount, discount.toString());
    if (s.v.retail())
        if (auto *total = widget<QLabel>(f, QStringLiteral("LBTotal")))
            total->setText(
                amountDueText((rowsTotal(f, u"goodsamount") - rowsTotal(f, u"subsidy") - discount).toDouble()));
}

// The save's checks of the header before the frame checks the other texts' lengths
// (联系人, 联系电话, 地址, 备注), so that a bill without its customer says so first.
QString checkSaleSave(BillForm &f, QString *field)
{
    const SaleState &s = stateOf(f);
    auto id = [&f](const QString &name) { return f.control(name) ? f.value(name).toLongLong() : 0; };
    const SaleRefusal r = checkSaleHeader({.retail = s.v.retail(),
                                           .edit = s.v.edit,
                                           .customerId = id(kCustomer),
                                           .chargeTypeId = id(QStringLiteral("chargetypeid")),
                                           .shopId = id(QStringLiteral("shopid")),
                                           .invoiceNo = f.value(QStringLiteral("invoiceno")),
                                           .discount = f.value(kDiscAmount),
                                           .paid = f.value(kPayAmount),
                                           .chargeDate = f.value(QStringLiteral("chargedate")),
                                           .goods = rowsTotal(f, u"goodsamount"),
                                           .rowDiscounts = rowsTotal(f, u"discamount"),
                                           .subsidy = rowsTotal(f, u"subsidy"),
                                           .shopRequired = sessionSettings().saleshop});
    *field = r.field;
    return r.message;
}

// The last check of a save, after the texts' lengths and the rows' own checks; the
// focus goes to the rows' grid.
QString checkSaleRows(BillForm &f, QString *field)
{
    if (!f.detail().rows().isEmpty())
        return {};
    *field = frames::kDetailField;
    return kSaleNoRows;
}

// The promotion terms of a row's goods while the promotion label shows; the refusal
// of the post when the request fails.
QString promotionTerms(BillForm &f, int row, SaleRowPost &p)
{
    const WriteAnswer a = callServer([&](AppSrvDisp &d, QVariant &res) {
        QVariant in = requestOf({QStringLiteral("0"), QString::number(f.value(kBillType).toInt()),
                                 QString::number(f.value(kDepartment).toLongLong()),
                                 QString::number(f.detail().rows().value(row, u"goodsid").toLongLong()), QString()});
        return d.AA_Authorization(in, res);
    });
    if (a.raised)
        return kPromotionFailed;
    if (!a.ok)
        return a.text(2).isEmpty() ? kPromotionFailed : a.text(2);
    constexpr qint64 kNoTerm = -99 * Decimal::kUnit;
    const Decimal price = Decimal::parse(a.text(0)), disc = Decimal::parse(a.text(1));
    if (price.units() != kNoTerm)
        p.promotionPrice = price;
    if (disc.units() != kNoTerm)
        p.promotionDisc = disc;
    return {};
}

// A typed figure of the row kept to the places the bill saves it with, rounded half away
// from zero: the row's 优惠金额 to 4, its 兑换积分 to 2. The server rounds each row on its
// own, and a retail bill's 优惠金额 must be the sum of its rows' as saved: with more places
// typed, the sum the form sends would not be that sum and the save would be refused.
void keepTypedPlaces(RowSet &rows, int row)
{
    const std::pair<const char16_t *, int> figures[] = {{u"discamount", Decimal::kPlaces},
                                                        {u"integral", Decimal::kQuantityPlaces}};
    for (const auto &[field, places] : figures) {
        if (rows.fieldIndex(QString::fromUtf16(field)) < 0 || rows.value(row, field).isNull())
            continue;
        // Rounded from its shortest text, as the server reads the text the form sends.
        const QVariant typed = rows.value(row, field);
        if (const double kept = Decimal::fromVariant(typed, places).toDouble(); kept != typed.toDouble())
            rows.setValue(row, field, kept);
    }
}

// The row rules at a post: the lowest discount of a restricted operator, then the values
// of saleRowRules written into the row. The limit holds the discount the row is given,
// once the gift mark has had its say, and spares a free gift as the save does: read
// before the gift rule, every later post of a gift row (its discount 0), a whole-bill
// discount walked over it, and the unticking of its mark were refused.
QString postSaleRow(BillForm &f, int row)
{
    SaleState &s = stateOf(f);
    RowSet &rows = f.detail().rows();
    const int storage = rows.storageRow(row);
    SaleState::Posted start;
    if (auto it = s.posted.constFind(storage); it != s.posted.constEnd()) {
        start = *it;
    } else if (rows.value(row, u"saledetailid").toLongLong() > 0) {
        auto original = [&](const char16_t *field) {
            return rows.originalValue(storage, rows.fieldIndex(QString::fromUtf16(field)));
        };
        start = {dec(original(u"oldprice")), dec(original(u"disc")), dec(original(u"newprice")),
                 original(u"qift").toBool()};
    }
    if (const bool gift = rows.value(row, u"qift").toBool(); boundByPriceRestriction() && !gift) {
        const Decimal given =
            linerules::giftDiscount(start.gift, gift, dec(rows.value(row, u"disc")), Decimal::parse(f.value(kDisc)));
        if (given.toDouble() < s.lowestDisc)
            return s.v.retail() ? kRetailDiscTooLow : kWholesaleDiscTooLow;
    }
    // A figure typed beyond what a decimal of the row holds would be read as 0 below.
    for (const char16_t *field : {u"qty", u"oldprice", u"disc", u"newprice", u"taxrate", u"rebatesamount"})
        if (rows.fieldIndex(QString::fromUtf16(field)) >= 0 && !(std::abs(rows.value(row, field).toDouble()) < 1e14))
            return kSaleRowTooLarge.arg(rows.value(row, u"by_goodsname").toString());
    frames::keepQuantityPlaces(rows, row);
    keepTypedPlaces(rows, row);
    SaleRowPost p{.startOld = start.oldPrice,
                  .startDisc = start.disc,
                  .startNew = start.newPrice,
                  .startGift = start.gift,
                  .oldPrice = dec(rows.value(row, u"oldprice")),
                  .disc = dec(rows.value(row, u"disc")),
                  .newPrice = dec(rows.value(row, u"newprice")),
                  .gift = rows.value(row, u"qift").toBool(),
                  .qty = dec(rows.value(row, u"qty")),
                  .taxRate = dec(rows.value(row, u"taxrate")),
                  .billDisc = Decimal::parse(f.value(kDisc)),
                  .retail = s.v.retail(),
                  .saleType = f.value(kSaleType).toInt(),
                  .capRural = dec(rows.value(row, u"by_highsubsidy")),
                  .capTradeIn = dec(rows.value(row, u"by_highchange")),
                  .capEnergy = dec(rows.value(row, u"by_highenvironmental")),
                  .rebateKind = rows.value(row, u"by_srebatesflag").toInt(),
                  .rebateTyped = dec(rows.value(row, u"rebatesamount")),
                  .rebatePerUnit = dec(rows.value(row, u"by_srebatesamount")),
                  .rebateRate = dec(rows.value(row, u"by_srebatesrate"))};
    const auto *label = widget<QLabel>(f, QStringLiteral("Label20"));
    if (s.v.retail() && label && !label->isHidden())
        if (const QString why = promotionTerms(f, row, p); !why.isEmpty())
            return why;
    if (!saleRowFits(p))
        return kSaleRowTooLarge.arg(rows.value(row, u"by_goodsname").toString());
    const SaleRowValues v = saleRowRules(p);
    auto put = [&](const char16_t *field, Decimal d) {
        if (rows.fieldIndex(QString::fromUtf16(field)) >= 0)
            rows.setValue(row, field, d.toDouble());
    };
    put(u"oldprice", v.oldPrice);
    put(u"disc", v.disc);
    put(u"newprice", v.newPrice);
    put(u"amount", v.amount);
    put(u"taxamount", v.tax);
    put(u"goodsamount", v.total);
    if (s.v.retail())
        put(u"subsidy", v.subsidy);
    else
        put(u"rebatesamount", v.rebate);
    s.posted.insert(storage, {v.oldPrice, v.disc, v.newPrice, p.gift});
    return {};
}

// [12] the discount authoriser of a new bill, [13] "2" from the retail entry, [14]
// nothing, [15] who waives the minimum price ("0").
QStringList saleTail(BillForm &f, qint64 waiver)
{
    const SaleState &s = stateOf(f);
    const bool retailEntry = s.v.retail() && !s.v.edit;
    return {QString::number(s.accreditStaffId), retailEntry ? QStringLiteral("2") : QString(), QString(),
            QString::number(waiver)};
}
QStringList saleMasterTail(BillForm &f) { return saleTail(f, 0); }

// A retail save refused for a price below the minimum: the question, then an
// authoriser who may waive it lets the same request go once more.
bool saleRefused(BillForm &f, const WriteAnswer &a, QStringList *retryTail)
{
    SaleState &s = stateOf(f);
    if (!s.v.retail() || a.text(3) != QLatin1String("E_Accredit"))
        return false;
    if (!AskYesNo(&f, a.message + kAskAuthoriser, QStringLiteral("询问")))
        return true;
    auto *session = dynamic_cast<ClientSession *>(clientContext().server);
    if (!session) {
        ShowMessage(&f, NotAvailableText(QStringLiteral("授权销售")));
        return true;
    }
    DiscAccreditDialog d(*session, 4, &f);
    RunDialog(&d);
    if (!d.accredited)
        return true;
    if (d.accreditGranted == 0) {
        ShowMessage(&f, kAuthoriserLacksRight);
        return true;
    }
    *retryTail = saleTail(f, d.authoriserId);
    return true;
}

// What a quote sets beside the fields (quoteIntoSale, salequote.cpp).
QuoteTarget quoteTarget(BillForm &f)
{
    const SaleState &s = stateOf(f);
    return {.retail = s.v.retail(),
            .edit = s.v.edit,
            .customerKind =
                [&f](bool temporary) {
                    const QString name = temporary ? QStringLiteral("RadioButton2") : QStringLiteral("RadioButton1");
                    if (auto *radio = widget<QRadioButton>(f, name); radio && !radio->isChecked())
                        radio->setChecked(true);
                },
            .discAndLevel =
                [&f](double disc, int level) {
                    SaleState &s = stateOf(f);
                    s.billDisc = s.appliedBillDisc = disc;
                    s.priceLevel = level;
                },
            .refresh = [&f] { refreshTotals(f); }};
}

// ---------------------------------------------------------------- adding goods

const QString kNoCustomerYet = QStringLiteral("请先选择客户名称！");
const QString kNoSalesmanYet = QStringLiteral("请先选择业务员！");

// Goods are added only to a bill with a customer and, on the entry forms, a salesman.
bool readyForGoods(BillForm &f)
{
    // The rows take the customer's prices and the salesman: a name typed in either box and
    // not picked is settled first (新增明细's key and button leave the focus there).
    if (!frames::settleBoxes(f, {kCustomer, kSalesman}))
        return false;
    if (f.value(kCustomer).toLongLong() == 0) {
        ShowMessage(&f, kNoCustomerYet);
        f.control(kCustomer)->setFocus();
        return false;
    }
    if (!stateOf(f).v.edit && f.value(kSalesman).toLongLong() == 0) {
        ShowMessage(&f, kNoSalesmanYet);
        f.control(kSalesman)->setFocus();
        return false;
    }
    return true;
}

// The list price and discount of a new row by the customer's price column: the
// customer's last price ("historyprice"; without history the goods' sale price with
// the whole-bill discount), nothing for no column, else the goods' column. None when
// the customer's last price could not be read: the row is not to be priced by a guess.
std::optional<std::pair<QVariant, QVariant>> newRowPrice(BillForm &f, const QVariantMap &goods)
{
    const QString column = GetPriceFieldName(stateOf(f).priceLevel);
    const double billDisc = f.value(kDisc).toDouble();
    if (column == QLatin1String("historyprice")) {
        RowSet &prices = clientContext().cltCDS2;
        if (!QueryGoodsPrices(0, 3, 0, goods.value(QStringLiteral("goodsid")).toLongLong(),
                              f.value(kCustomer).toLongLong()))
            return std::nullopt;
        if (!prices.isEmpty())
            return std::pair{prices.value(0, u"price"), prices.value(0, u"disc")};
        return std::pair{goods.value(QStringLiteral("sprice")), QVariant(billDisc)};
    }
    if (column.isEmpty())
        return std::pair{QVariant(0), QVariant(billDisc)};
    return std::pair{goods.value(column), QVariant(billDisc)};
}

// A goods row (the chooser's or the barcode panel's) joins the row added by hand of
// the same goods, store and gift mark, else becomes a new row; the row is posted. False when the
// post was refused or the new row's price could not be read (nothing is added).
bool addGoods(BillForm &f, const QVariantMap &goods, double qty)
{
    const SaleState &s = stateOf(f);
    RowSet &rows = f.detail().rows();
    const qint64 goodsId = goods.value(QStringLiteral("goodsid")).toLongLong();
    const qint64 storeId = goods.value(QStringLiteral("storeid")).toLongLong();
    // A row the clerk made a gift (or took the mark off) is not joined: the unit scanned
    // or picked is sold as the goods' own mark says, not given away with the gift.
    const bool gift = goods.value(QStringLiteral("qift")).toBool();
    for (int r = 0; r < rows.rowCount(); ++r)
        if (rows.value(r, u"goodsid").toLongLong() == goodsId && rows.value(r, u"storeid").toLongLong() == storeId &&
            rows.value(r, u"referbillid").toLongLong() <= 0 && rows.value(r, u"qift").toBool() == gift) {
            rows.setValue(r, u"qty", rows.value(r, u"qty").toDouble() + qty);
            rows.setCurrentRow(r);
            return f.postRow(r);
        }
    const auto price = newRowPrice(f, goods);
    if (!price) {
        ShowMessage(&f, kHistoryPriceUnread);
        return false;
    }
    const int r = rows.appendRow();
    auto put = [&](const char16_t *field, const QVariant &v) {
        if (rows.fieldIndex(QString::fromUtf16(field)) >= 0)
            rows.setValue(r, field, v);
    };
    auto from = [&](const char *column) { return goods.value(QString::fromLatin1(column)); };
    if (const qint64 salesman = f.value(kSalesman).toLongLong(); salesman > 0) {
        put(u"salesmanid", salesman);
        if (auto *box = qobject_cast<QComboBox *>(f.control(kSalesman)))
            put(u"by_salesman", box->currentText());
    }
    put(u"storeid", storeId);
    put(u"by_goodsstore", from("by_goodsstore"));
    put(u"goodsid", goodsId);
    put(u"by_goodsno", from("tablecode"));
    put(u"by_goodsname", from("name"));
    put(u"by_goodsmodal", from("goodsmodal"));
    put(u"by_goodsunit", from("by_goodsunit"));
    put(u"by_goodscolor", from("by_goodscolor"));
    put(u"qty", qty);
    put(u"oldprice", price->first.toDouble());
    put(u"disc", price->second.toDouble());
    put(u"taxrate", sessionSettings().salerate);
    put(u"integral", 0);
    put(u"discamount", 0);
    for (const char16_t *mark : {u"deliver", u"install", u"qift"})
        put(mark, goods.value(QString::fromUtf16(mark)).toBool());
    if (s.v.retail()) {
        put(u"shopdisc", 1);
        put(u"shopsubsidy", 0);
        put(u"by_highsubsidy", from("highsubsidy"));
        put(u"by_highchange", from("highchange"));
        put(u"by_highenvironmental", from("highenvironmental"));
    } else {
        put(u"by_srebatesflag", from("srebatesflag"));
        put(u"by_srebatesamount", from("srebatesamount"));
        put(u"by_srebatesrate", from("srebatesrate"));
    }
    rows.setCurrentRow(r);
    return f.postRow(r);
}

// 新增明细: the goods ticked in the goods chooser, in its order, until a post is refused;
// nothing on a bill only looked at or audited.
void addByChooser(BillForm &f)
{
    if (!frames::billRowsEditable(f) || !readyForGoods(f))
        return;
    auto w =
        frames::runRegisteredForm(&f, QStringLiteral("TForm_AA_GoodsItem_Select1"), {}, QStringLiteral("选择产品"));
    if (!w || !w->property("picked").toBool())
        return;
    const RowSet *picked = w->findChild<RowSet *>(QStringLiteral("ClientDataSet1"));
    if (!picked)
        return;
    const int tick = picked->fieldIndex(QStringLiteral("selectflag"));
    for (int r = 0; r < picked->rowCount(); ++r)
        if (tick >= 0 && picked->value(r, tick).toBool() && !addGoods(f, picked->rowValues(r), 1))
            return;
}

// ---------------------------------------------------------------- cell choosers

// A cell chooser's pick into the row, which is then posted.
void putChosen(BillForm &f, int row, std::initializer_list<std::pair<const char16_t *, QVariant>> values)
{
    RowSet &rows = f.detail().rows();
    if (row >= rows.rowCount())
        return;
    for (const auto &[field, v] : values)
        rows.setValue(row, field, v);
    f.postRow(row);
}

// 选择业务员: a salesman in use into the row's salesmanid and by_salesman.
void chooseRowSalesman(BillForm &f, int row)
{
    if (!frames::billRowsEditable(f))
        return;
    auto w = frames::runRegisteredForm(&f, QStringLiteral("TForm_AA_Staff_Select1"), {}, QStringLiteral("选择业务员"));
    const QVariantMap chosen = frames::chosenRowOf(w.get());
    const QVariant key = chosen.value(QStringLiteral("staffid"));
    if (key.toLongLong() > 0)
        putChosen(f, row, {{u"salesmanid", key}, {u"by_salesman", chosen.value(QStringLiteral("name"))}});
}

// 选择单价: a named price of the row's goods for the customer into the list price
// (column 0) or the business price (column 1); the row rules derive the rest. The
// retail entry form drops the pick of an operator bound by the price restriction.
void chooseRowPrice(BillForm &f, int row, int priceColumn)
{
    const std::optional<double> price = frames::chooseRowPrice(
        f, row, {.billKind = 3, .column = priceColumn, .partnerId = f.value(kCustomer).toLongLong()});
    if (!price)
        return;
    const SaleVariant &v = stateOf(f).v;
    if (v.retail() && !v.edit && boundByPriceRestriction())
        return;
    if (priceColumn == 0)
        putChosen(f, row, {{u"oldprice", *price}});
    else
        putChosen(f, row, {{u"newprice", *price}});
}

void installCellChoosers(BillForm &f)
{
    frames::CellButtons::install(f.detail().grid(), {{.field = QStringLiteral("by_salesman"),
                                                      .hint = QStringLiteral("选择业务员"),
                                                      .run = [&f](int row) { chooseRowSalesman(f, row); }},
                                                     {.field = QStringLiteral("by_goodsstore"),
                                                      .hint = QStringLiteral("选择仓库"),
                                                      .run = [&f](int row) { frames::chooseRowStore(f, row); }},
                                                     {.field = QStringLiteral("oldprice"),
                                                      .hint = QStringLiteral("选择单价"),
                                                      .run = [&f](int row) { chooseRowPrice(f, row, 0); }},
                                                     {.field = QStringLiteral("newprice"),
                                                      .hint = QStringLiteral("选择单价"),
                                                      .run = [&f](int row) { chooseRowPrice(f, row, 1); }}});
}

// The strip under the grid: 新增明细 and, on the entry forms, 条码扫描 with the barcode
// panel placed above it (shown at the start when the setting showbarcode is on).
QWidget *buildGoodsStrip(BillForm &f, const SaleVariant &v)
{
    auto *strip = new QWidget(&f);
    strip->setObjectName(QStringLiteral("PanelGoods"));
    auto *column = new QVBoxLayout(strip);
    column->setContentsMargins(0, 0, 0, 0);
    auto *buttons = new QHBoxLayout;
    auto *add = new QToolButton(strip);
    add->setObjectName(QStringLiteral("SpeedButton1"));
    add->setText(QStringLiteral("新增明细"));
    QObject::connect(add, &QToolButton::clicked, &f, [&f] { addByChooser(f); });
    buttons->addWidget(add);
    f.detail().takeRowsFrom(f.command(QStringLiteral("N1")), {f.command(QStringLiteral("N5"))});
    auto *remove = new QToolButton(strip);
    remove->setObjectName(QStringLiteral("SpeedButton3"));
    remove->setText(QStringLiteral("删除明细"));
    QObject::connect(remove, &QToolButton::clicked, &f, [&f] {
        if (auto *a = f.detail().findChild<QAction *>(QStringLiteral("deleteRow")))
            a->trigger();
    });
    buttons->addWidget(remove);
    // 引用单据: the variant's quote commands, each enabled for its bill type (switchQuoteMenu).
    QToolButton *quote = frames::quoteButton(f, strip, {});
    if (auto *menu = quote->findChild<QMenu *>(QStringLiteral("PopupMenu1")))
        for (const QuoteCommand &q : v.quotes)
            if (QAction *a = f.command(q.name))
                menu->addAction(a);
    buttons->addWidget(quote);
    if (!v.edit)
        frames::addBarcodePanel(f, strip, column, buttons,
                                {.ready = [&f] { return readyForGoods(f); },
                                 .scanned = [&f](const QVariantMap &goods, double qty) { addGoods(f, goods, qty); }});
    buttons->addStretch();
    column->addLayout(buttons);
    installCellChoosers(f);
    return strip;
}

void switchQuoteMenu(BillForm &f, int billType)
{
    const bool open = frames::billRowsEditable(f);
    for (const QuoteCommand &q : stateOf(f).v.quotes)
        f.setCommandEnabled(q.name, open && q.billType == billType);
}

void showPromotion(BillForm &f)
{
    auto *label = widget<QLabel>(f, QStringLiteral("Label20"));
    if (!label)
        return;
    SaleState &s = stateOf(f);
    s.promotionFound = false;
    label->hide();
    if (!sessionSettings().promotionplan || f.value(kBillType).toInt() != 0)
        return;
    RowSet &plans = clientContext().cltCDS2;
    plans.close();
    if (!OpenQuery(plans, queryRequest(0, 0, kPromotionsQuery, 1, promotionCondition())) || plans.isEmpty())
        return;
    const QDateTime end = plans.value(0, u"enddate").toDateTime();
    if (!end.isValid())
        return;
    label->setText(promotionText(end));
    label->show();
    s.promotionFound = true;
}

void lockPriceColumns(BillForm &f)
{
    DataGrid *grid = f.detail().grid();
    const bool bound = boundByPriceRestriction();
    for (const QString &field : stateOf(f).v.lockedUnder2702202) {
        const int c = grid->findColumn(field);
        if (c >= 0)
            grid->model()->column(c).readOnly = bound;
    }
    grid->model()->columnsChanged();
}

// The operator's own staff row, with his lowest discounts.
QVariantList operatorRowRequest()
{
    return queryRequest(0, 0, kStaffQuery, 1, QStringLiteral(" a.staffid=%1").arg(clientContext().currentStaffId()));
}

void readLowestDisc(BillForm &f)
{
    SaleState &s = stateOf(f);
    s.accreditStaffId = 0;
    RowSet &staff = clientContext().cltCDS2;
    staff.close();
    s.lowestDisc = 0;
    if (OpenQuery(staff, operatorRowRequest()) && !staff.isEmpty())
        s.lowestDisc = staff.value(0, s.v.lowestDiscField).toDouble();
}

// 正式客户 / 临时客户 of the retail forms.
void setCustomerKind(BillForm &f, bool temporary)
{
    QWidget *customer = f.control(kCustomer);
    auto *member = qobject_cast<QLineEdit *>(f.control(kMember));
    if (!temporary) {
        customer->setEnabled(true);
        if (member)
            member->setEnabled(true);
        f.setChosen(kCustomer, 0, QString());
        f.setValue(kMember, QString());
        stateOf(f).checkedMemberCode.clear();
        customer->setFocus();
        return;
    }
    const std::optional<QVariantMap> row = frames::temporaryCustomer(&f);
    if (!row) {
        if (auto *formal = widget<QRadioButton>(f, QStringLiteral("RadioButton1")))
            formal->setChecked(true);
        return;
    }
    takeCustomer(f, *row);
    f.setValue(QStringLiteral("phone"), row->value(QStringLiteral("phone")).toString());
    f.setValue(QStringLiteral("by_balance"), QStringLiteral("0"));
    customer->setEnabled(false);
    if (member)
        member->setEnabled(false);
    if (QWidget *invoice = f.control(QStringLiteral("invoiceid")))
        invoice->setFocus();
}

void lookUpMemberCard(BillForm &f)
{
    SaleState &s = stateOf(f);
    const QString code = f.value(kMember);
    if (code == s.checkedMemberCode || code.isEmpty()) {
        s.checkedMemberCode = code;
        return;
    }
    RowSet &rows = clientContext().cltCDS2;
    auto find = [&rows](const QString &card) {
        rows.close();
        return OpenQuery(rows, queryRequest(0, 0, kCompaniesQuery, 1,
                                            QStringLiteral(" a.customer=1 and a.useflag=0 and a.membercode='") +
                                                QuoteSql(card) + QLatin1Char('\''))) &&
               !rows.isEmpty();
    };
    // A card read or typed with blanks around it, or in full width by an input method
    // left in that mode (８８０１), is the card on file in half width, when no card holds
    // it as typed (an old card stored with a blank before it is found as typed).
    const QString trimmed = code.trimmed();
    bool found = !trimmed.isEmpty() && find(code);
    if (!found && !trimmed.isEmpty() && trimmed != code)
        found = find(trimmed);
    if (const QString half = vendrel::halfWidth(trimmed); !found && half != trimmed)
        found = find(half);
    if (!found) {
        ShowMessage(&f, kMemberNotFound);
        f.setValue(kMember, QString());
    } else {
        QVariantMap row;
        for (int c = 0; c < rows.fieldCount(); ++c)
            row.insert(rows.field(c).name, rows.value(0, c));
        takeCustomer(f, row);
    }
    s.checkedMemberCode = f.value(kMember);
}

// Leaving 整单折扣: the limit of a restricted operator, then the discount into every row
// (gifts 0); the current row comes back; applied only after a complete walk.
void applyBillDisc(BillForm &f)
{
    SaleState &s = stateOf(f);
    f.setValue(kDisc, sanitisedAmount(f.value(kDisc), QStringLiteral("1")));
    s.billDisc = f.value(kDisc).toDouble();
    if (boundByPriceRestriction() && s.billDisc < s.lowestDisc) {
        ShowMessage(&f, kBillDiscTooLow);
        f.control(kDisc)->setFocus();
        return;
    }
    RowSet &rows = f.detail().rows();
    if (s.billDisc != s.appliedBillDisc && rows.rowCount() > 0) {
        const int current = rows.currentRow();
        for (int r = 0; r < rows.rowCount(); ++r) {
            rows.setValue(r, u"disc", walkedDisc(rows.value(r, u"qift").toBool(), s.billDisc));
            if (!f.postRow(r))
                return;
        }
        rows.setCurrentRow(current);
        refreshTotals(f);
    }
    s.appliedBillDisc = s.billDisc;
}

void changeBillType(BillForm &f)
{
    SaleState &s = stateOf(f);
    if (!frames::switchBillType(f, kBillType, s.billType))
        return;
    const int now = s.billType;
    s.posted.clear();
    switchQuoteMenu(f, now);
    if (auto *label = widget<QLabel>(f, QStringLiteral("Label20")))
        label->setVisible(now == 0 && s.promotionFound);
    refreshTotals(f);
}

// Leaving the customer box of an entry form with a typed name that is not on file.
void offerNewCustomer(BillForm &f, PickerCombo &box)
{
    SaleState &s = stateOf(f);
    if (frames::offerNewCustomer(f, box, kCustomer, true) && s.v.retail()) {
        s.priceLevel = 2;
        s.billDisc = s.appliedBillDisc = 1;
        f.setValue(kDisc, QStringLiteral("1"));
    }
    f.setValue(QStringLiteral("by_balance"), QStringLiteral("0"));
}

void chooseCustomer(BillForm &f)
{
    if (!frames::billRowsEditable(f))
        return;
    const std::optional<QVariantMap> row = frames::chooseCustomer(&f);
    if (!row)
        return;
    if (auto *formal = widget<QRadioButton>(f, QStringLiteral("RadioButton1")); formal && !formal->isChecked())
        formal->setChecked(true);
    takeCustomer(f, *row);
    f.control(kCustomer)->setFocus();
}

void accreditDiscount(BillForm &f)
{
    auto *session = dynamic_cast<ClientSession *>(clientContext().server);
    if (!session) {
        ShowMessage(&f, NotAvailableText(QStringLiteral("折扣授权")));
        return;
    }
    SaleState &s = stateOf(f);
    DiscAccreditDialog d(*session, s.v.retail() ? 0 : 1, &f);
    RunDialog(&d);
    if (!d.accredited)
        return;
    s.lowestDisc = d.discountLimit;
    s.accreditStaffId = d.authoriserId;
    ShowMessage(&f, kAccredited);
}

// During a promotion the rows' list prices are the plan's of the department they were
// taken for: another department, picked or brought by the customer or salesman picked,
// starts the rows afresh from the bill's saved ones (a new bill's: none), so that no row
// keeps another department's price.
void followPromotionDepartment(BillForm &f)
{
    SaleState &s = stateOf(f);
    const qint64 department = f.value(kDepartment).toLongLong();
    const auto *label = widget<QLabel>(f, QStringLiteral("Label20"));
    if (label && !label->isHidden() && department != s.promotionDepartment) {
        s.posted.clear();
        f.reloadRows();
        refreshTotals(f);
    }
    s.promotionDepartment = department;
}

void fieldChanged(BillForm &f, const QString &field)
{
    SaleState &s = stateOf(f);
    if (field == kBillType && !s.v.edit) {
        changeBillType(f);
    } else if (field == kSaleType) {
        f.repostRows();
    } else if (field == kCustomer) {
        PickerCombo *box = f.picker(kCustomer);
        if (box->chosenId() != 0 && !box->chosenRow().isEmpty())
            takeCustomer(f, box->chosenRow());
    } else if (field == kSalesman) {
        const QVariantMap row = f.picker(kSalesman)->chosenRow();
        if (f.picker(kSalesman)->chosenId() != 0 && row.contains(QStringLiteral("departmentid"))) {
            f.setChosen(kDepartment, row.value(QStringLiteral("departmentid")).toLongLong(),
                        row.value(QStringLiteral("by_department")).toString());
            followPromotionDepartment(f);
        }
    } else if (field == kDepartment) {
        followPromotionDepartment(f);
    } else if (field == kMember) {
        lookUpMemberCard(f);
    } else if (field == kDisc) {
        applyBillDisc(f);
    } else if (field == kDiscAmount) {
        f.setValue(kDiscAmount, sanitisedAmount(f.value(kDiscAmount), QStringLiteral("0")));
        if (s.v.retail())
            refreshTotals(f);
    } else if (field == kPayAmount) {
        f.setValue(kPayAmount, sanitisedAmount(f.value(kPayAmount), QStringLiteral("0")));
    }
}

// ---------------------------------------------------------------- hints and links

// 地址: the address picker's text, then on to the department (a bill that may change).
void pickAddress(BillForm &f)
{
    if (!frames::billRowsEditable(f))
        return;
    auto w = frames::runRegisteredForm(&f, QStringLiteral("TForm_AA_Adr_Select1"), {}, QStringLiteral("选择地址"));
    if (!w || !w->property("confirmed").toBool())
        return;
    f.setValue(QStringLiteral("adr"), w->property("addressText").toString());
    if (QWidget *department = f.control(kDepartment))
        department->setFocus();
}

// The labels of 客户名称 and 地址 become raised panels that act as links (bold with the
// hand while the mouse is over them) with their balloon tips: the customer chooser
// (red, as the customer box is) and the address picker. On the retail edit form the
// customer panel only shows its tip and opens the chooser.
void buildLinkPanels(BillForm &f, const SaleVariant &v)
{
    auto panel = [&f](const QString &labelOf, const QString &name, const QString &tip) {
        auto *l = f.findChild<QLabel *>(QStringLiteral("label_") + labelOf);
        if (!l)
            return l;
        l->setObjectName(name);
        l->setFrameStyle(QFrame::Panel | QFrame::Raised);
        l->setAlignment(Qt::AlignCenter);
        l->setFixedSize(60, 22);
        InstallHintBalloon(l, tip, &f);
        return l;
    };
    if (QLabel *customer =
            panel(kCustomer, QStringLiteral("Panel_HintCustomer"), QStringLiteral("点击查询详细客户资料"))) {
        customer->setStyleSheet(QStringLiteral("color: red"));
        if (v.retail() && v.edit)
            InstallPanelClick(customer, [&f] { chooseCustomer(f); });
        else
            InstallHintPanel(customer, [&f] { chooseCustomer(f); });
    }
    if (QLabel *adr = panel(QStringLiteral("adr"), QStringLiteral("Panel_HintAdr"), QStringLiteral("点击选择详细地址")))
        InstallHintPanel(adr, [&f] { pickAddress(f); });
}

// The balloon tips of the bar's buttons; they exist once the frame has built its bar.
void installButtonHints(BillForm &f)
{
    installBarHints(f, {{"newBillButton", u"产生新的单据编号"},
                        {"saveButton", u"保存当前单据信息"},
                        {"auditButton", u"审核当前单据信息"},
                        {"closeButton", u"退出当前功能模块"}});
}

// A new bill on an entry form.
void startBill(BillForm &f)
{
    SaleState &s = stateOf(f);
    s.posted.clear();
    if (QCheckBox *print = f.printBox())
        print->setChecked(sessionSettings().defaultprint);
    s.billDisc = s.appliedBillDisc = 1;
    s.checkedMemberCode.clear();
    s.billType = 0;
    if (auto *formal = widget<QRadioButton>(f, QStringLiteral("RadioButton1")); formal && !formal->isChecked())
        formal->setChecked(true);
    f.control(kCustomer)->setEnabled(true);
    if (QWidget *member = f.control(kMember))
        member->setEnabled(true);
    f.setValue(QStringLiteral("by_op"), clientContext().op().name);
    switchQuoteMenu(f, 0);
    refreshTotals(f);
    lockPriceColumns(f);
    readLowestDisc(f);
    showPromotion(f);
    s.promotionDepartment = f.value(kDepartment).toLongLong();
    installButtonHints(f);
    f.control(kCustomer)->setFocus();
}

// A saved bill on an edit form.
void loadBill(BillForm &f, const RowSet &head)
{
    SaleState &s = stateOf(f);
    s.posted.clear();
    if (s.v.retail() && head.value(0, kCustomer).toLongLong() < 2) {
        if (auto *temporary = widget<QRadioButton>(f, QStringLiteral("RadioButton2"))) {
            QSignalBlocker block(temporary);
            temporary->setChecked(true);
        }
        f.control(kCustomer)->setEnabled(false);
        if (QWidget *member = f.control(kMember))
            member->setEnabled(false);
    }
    // 结算日期 is typed as a date: the stored time shows as its day, and a cleared one is
    // saved as none (emptyIsNull).
    const QDateTime chargeDate = head.value(0, u"chargedate").toDateTime();
    f.setValue(QStringLiteral("chargedate"),
               chargeDate.isValid() ? chargeDate.toString(QStringLiteral("yyyy-MM-dd")) : QString());
    s.billType = head.value(0, kBillType).toInt();
    s.billDisc = s.appliedBillDisc = head.value(0, kDisc).toDouble();
    s.priceLevel = head.value(0, u"by_sprice").toInt();
    s.checkedMemberCode = head.value(0, kMember).toString();
    switchQuoteMenu(f, s.billType);
    // A bill only looked at or audited keeps its customer.
    if (!frames::billRowsEditable(f))
        for (const QString &name : {QStringLiteral("RadioButton1"), QStringLiteral("RadioButton2")})
            if (auto *radio = widget<QRadioButton>(f, name))
                radio->setEnabled(false);
    if (s.v.retail())
        refreshTotals(f);
    lockPriceColumns(f);
    readLowestDisc(f);
    if (s.v.retail())
        showPromotion(f);
    s.promotionDepartment = f.value(kDepartment).toLongLong();
    installButtonHints(f);
    QWidget *focus = f.control(kCustomer)->isEnabled() ? f.control(kCustomer) : f.control(QStringLiteral("invoiceid"));
    focus->setFocus();
}

// 货运方式 of the wholesale forms: a pick from its list moves on to 业务部门, Enter with
// the list shut to 联系人 (the retail forms' go on to 购买商场 either way).
void splitTrafficNext(BillForm &f)
{
    PickerCombo *box = f.picker(QStringLiteral("trafficid"));
    if (!box)
        return;
    auto picked = std::make_shared<bool>(false);
    // A pick is signalled just before the box moves on.
    QObject::connect(box, &PickerCombo::picked, box, [picked] { *picked = true; });
    box->setNextField(
        [&f, picked] { return f.control(std::exchange(*picked, false) ? kDepartment : QStringLiteral("linkman")); });
}

// The title row: title, customer kind, the chooser's link, 折扣授权, the promotion and the
// amount due (retail).
QWidget *buildTitle(BillForm &f, const SaleVariant &v)
{
    new SaleState(v, &f);
    // A deleted row takes its amounts with it, as a posted one brings them: a retail
    // bill's 优惠金额 must stay the rows' sum for its save.
    QObject::connect(&f.detail().rows(), &RowSet::rowsRemoved, &f, [&f] { refreshTotals(f); });
    QHBoxLayout *bar = f.titleBar();
    auto *title = new QLabel(v.title, &f);
    title->setObjectName(QStringLiteral("Label25"));
    bar->addWidget(title);
    if (v.retail()) {
        addCustomerKindChoice(f, setCustomerKind);
    }
    buildLinkPanels(f, v);
    auto *accredit = new QToolButton(&f);
    accredit->setObjectName(QStringLiteral("SpeedButton2"));
    accredit->setText(QStringLiteral("折扣授权"));
    QObject::connect(accredit, &QToolButton::clicked, &f, [&f] { accreditDiscount(f); });
    bar->addWidget(accredit);
    bar->addStretch();
    if (v.retail()) {
        auto *promotion = new QLabel(&f);
        promotion->setObjectName(QStringLiteral("Label20"));
        promotion->hide();
        bar->addWidget(promotion);
        auto *total = new QLabel(QStringLiteral("合计金额："), &f);
        total->setObjectName(QStringLiteral("LBTotal"));
        bar->addWidget(total);
    }
    if (auto *shop = f.findChild<QLabel *>(QStringLiteral("label_shopid")); shop && sessionSettings().saleshop)
        frames::markNeeded(shop);
    if (!v.retail())
        splitTrafficNext(f);
    return nullptr;
}

QVector<frames::Column> detailColumns(const SaleVariant &v)
{
    using frames::Column;
    using frames::Display;
    QVector<Column> c{
        {.field = "by_salesman", .title = "业务员", .width = 60},
        {.field = "by_goodsstore", .title = "仓库", .width = 70},
        {.field = "by_goodsno", .title = "编号", .width = 80},
        {.field = "by_goodsname", .title = "名称", .width = 120},
        {.field = "by_goodsmodal", .title = "规格型号", .width = 90},
        {.field = "by_goodsunit", .title = "单位", .width = 40},
        {.field = "by_goodscolor", .title = "颜色", .width = 40},
        {.field = "qty", .title = "数量", .width = 60, .footer = FooterKind::Sum, .editable = true},
        {.field = "oldprice", .title = "原始单价", .width = 70, .editable = true},
        {.field = "disc", .title = "折扣", .width = 50, .editable = true},
        {.field = "newprice", .title = "业务单价", .width = 70, .editable = true},
        {.field = "amount", .title = "金额", .width = 70, .footer = FooterKind::Sum},
        {.field = "taxrate", .title = "税率", .width = 50, .editable = true},
        {.field = "taxamount", .title = "税额", .width = 60, .footer = FooterKind::Sum},
        {.field = "goodsamount", .title = "价税合计", .width = 70, .footer = FooterKind::Sum},
        {.field = "discamount", .title = "优惠金额", .width = 60, .footer = FooterKind::Sum, .editable = true},
        v.retail() ? Column{.field = "subsidy", .title = "补贴金额", .width = 60, .footer = FooterKind::Sum}
                   : Column{.field = "rebatesamount",
                            .title = "返利金额",
                            .width = 60,
                            .footer = FooterKind::Sum,
                            .editable = true},
        {.field = "deliver", .title = "需送货", .width = 45, .display = Display::Check, .editable = true},
        {.field = "install", .title = "需安装", .width = 45, .display = Display::Check, .editable = true},
        {.field = "qift", .title = "赠品", .width = 40, .display = Display::Check, .editable = true},
    };
    if (v.retail())
        c << Column{.field = "integral", .title = "兑换积分", .width = 60, .footer = FooterKind::Sum, .editable = true};
    c << Column{.field = "remark", .title = "备注", .width = 120, .editable = true}
      << Column{.field = "by_referbillcode", .title = "引用单号", .width = 100};
    if (v.retail() && v.edit)
        c << Column{.field = "outinqty", .title = "出入库数量", .width = 70, .footer = FooterKind::Sum}
          << Column{.field = "expressqty", .title = "已配送数量", .width = 70, .footer = FooterKind::Sum};
    return c;
}

QVector<frames::EditorField> headerFields(const SaleVariant &v)
{
    using frames::EditorField;
    using frames::FieldKind;
    QVector<EditorField> h{
        {.field = kBillType,
         .label = "单据类型：",
         .kind = FieldKind::Choice,
         .choices = {{"销售出库", 0}, {"销售退货", 1}},
         .initial = "0",
         .readOnly = v.edit},
        {.field = kSaleType, .label = "销售类型：", .kind = FieldKind::Choice, .choices = v.saleTypes, .initial = "0"},
        {.field = kCustomer, .label = "客户名称", .kind = FieldKind::Lookup, .displayField = "by_customer"},
    };
    if (v.retail())
        h << EditorField{.field = kMember, .label = "会员卡号：", .local = true};
    h << frames::invoiceKindField() << frames::invoiceNoField()
      << EditorField{.field = kDiscAmount, .label = "优惠金额：", .kind = FieldKind::Number, .initial = "0"}
      << EditorField{.field = kPayAmount, .label = "本次现结：", .kind = FieldKind::Number, .initial = "0"}
      << frames::chargeTypeField()
      << EditorField{.field = "chargedate", .label = "结算日期：", .omitWhenEmpty = true, .emptyIsNull = true}
      << EditorField{.field = kDisc, .label = "整单折扣：", .kind = FieldKind::Number, .initial = "1", .local = !v.edit}
      << frames::customerDebtField()
      << EditorField{
             .field = "trafficid", .label = "货运方式：", .kind = FieldKind::Lookup, .displayField = "by_traffic"};
    if (v.retail())
        h << EditorField{
            .field = "shopid", .label = "购买商场：", .kind = FieldKind::Lookup, .displayField = "by_shop"};
    h << EditorField{.field = "linkman",
                     .label = "联系人：",
                     .maxBytes = 50,
                     .omitWhenEmpty = true,
                     .tooLongText = "联系人太长！"}
      << EditorField{.field = "phone",
                     .label = "联系电话：",
                     .maxBytes = 50,
                     .omitWhenEmpty = true,
                     .tooLongText = "联系电话太长！"}
      << EditorField{.field = "adr",
                     .label = "地址",
                     .maxBytes = 100,
                     .omitWhenEmpty = true,
                     .tooLongText = "地址太长！"}
      << frames::departmentField() << frames::salesmanField() << frames::remarkField()
      << EditorField{.field = "billdate", .label = "  制单日期：", .kind = FieldKind::Date}
      << EditorField{.field = "billcode", .label = "  单据编号：", .readOnly = true}
      << EditorField{.field = "by_op", .label = "  制单人：", .readOnly = true, .local = true};
    return h;
}

QVector<frames::BillPicker> pickersOf(const SaleVariant &v)
{
    QVector<frames::BillPicker> out;
    for (const SaleBoxSpec &b : saleBoxes(v)) {
        const bool retail = v.retail();
        const bool quickAdd = b.box == SaleBox::Customer && !v.edit;
        out << frames::BillPicker{
            .field = b.field,
            .profile =
                [b, retail, quickAdd](BillForm &f) {
                    PickerProfile p = b.twoColumn ? PickerProfile::twoColumn(b.query, saleBoxRowId(b), b.notFoundText)
                                                  : PickerProfile::oneColumn(b.query, saleBoxRowId(b), b.notFoundText);
                    if (b.box == SaleBox::Customer) {
                        p = PickerProfile::companies(frames::CompanyColumns::Customer, b.listBase, b.notFoundText);
                        // An entry form moves on from an empty list; an edit form says so.
                        p.notFoundText = quickAdd ? QString() : QStringLiteral("该客户名称不存在，请重新选择！");
                    } else if (b.query == kCompaniesQuery) {
                        p = PickerProfile::companies(frames::CompanyColumns::Partner, b.listBase, b.notFoundText);
                    }
                    p.idColumn = b.idColumn;
                    p.condition = [b, retail, &f](const QString &typed, qint64 chosen) {
                        return saleBoxCondition(b, retail, typed, chosen,
                                                b.box == SaleBox::Salesman ? f.value(kDepartment).toLongLong() : 0);
                    };
                    if (quickAdd)
                        p.leftUnchosen = [&f](PickerCombo &box) { offerNewCustomer(f, box); };
                    return p;
                },
            .next = b.next};
    }
    return out;
}

} // namespace

namespace {

frames::BillDecl saleBill(const SaleVariant &v)
{
    frames::BillDecl d{
        .formClass = v.formClass,
        .caption = v.caption,
        .family = 1,
        .kind = 1,
        .table = "ss_sale",
        .key = "saleid",
        .query = 59,
        .header = headerFields(v),
        .insertValues = {{.field = "typeflag", .value = QString::number(v.typeflag)}},
        .detail = {.table = "ss_saledetail",
                   .key = "saledetailid",
                   .link = "saleid",
                   .query = 60,
                   .columns = detailColumns(v)},
        .rightItem = v.rightItem,
        .auditRight = v.auditRight,
        .rightsOnClick = true,
        .mode = v.edit ? frames::BillMode::Edit : frames::BillMode::Entry,
        .pickers = pickersOf(v),
        .headerColumns = 4,
        .rowsCondition = v.rowsCondition,
        .viewOnlyCaption = v.edit ? "单据明细" : "",
        .printRight = v.printRight,
        .minimumSize = {835, 500},
        .newBill = startBill,
        .loaded = loadBill,
        .fieldChanged = fieldChanged,
        .rowPost =
            [](BillForm &f, int row) {
                const QString why = postSaleRow(f, row);
                refreshTotals(f);
                return why;
            },
        .beforeSave = [](BillForm &f, bool, QString *field) { return checkSaleRows(f, field); },
        .beforeFieldChecks = [](BillForm &f, bool, QString *field) { return checkSaleSave(f, field); },
        // After the server's refusal of a save the clerk goes on from 结算方式.
        .refusalFocus = "chargetypeid",
        .masterTail = saleMasterTail,
        .refused = saleRefused,
        .panel =
            [&v](BillForm &f) {
                buildTitle(f, v);
                return buildGoodsStrip(f, v);
            },
        .codeKind = kSaleBillKind,
        // Entry and edit forms of a kind share the layout saved under the entry form's title.
        .ownColumns = true,
        .columnsSavedAs = v.title,
        .readsAhead = [] { return QList<ListRead>{queryRead(operatorRowRequest())}; },
    };
    if (!v.edit)
        d.print = [](qint64 id, QWidget *parent) {
            auto *f = qobject_cast<BillForm *>(parent);
            const bool saleReturn = f && f->value(kBillType).toInt() == 1;
            PrintReport(0, int(id), QString(), saleReturn ? 202 : 201, parent);
        };
    d.commands << frames::Command{.name = "N1",
                                  .caption = "新增明细",
                                  .shortcut = QKeySequence(Qt::CTRL | Qt::Key_N),
                                  .needsRow = false,
                                  .run = [](frames::FrameWindow &w) {
                                      if (auto *f = qobject_cast<BillForm *>(&w))
                                          addByChooser(*f);
                                  }};
    d.commands << frames::Command{
        .name = "N5", .caption = "我的配置列", .needsRow = false, .run = [title = v.title](frames::FrameWindow &w) {
            if (auto *f = qobject_cast<BillForm *>(&w))
                ConfigureGridColumns(1, title, f->detail().grid(), f);
        }};
    for (const QuoteCommand &q : v.quotes)
        d.commands << frames::Command{
            .name = q.name, .caption = q.caption, .needsRow = false, .run = [name = q.name](frames::FrameWindow &w) {
                if (auto *f = qobject_cast<BillForm *>(&w); f && frames::billRowsEditable(*f))
                    quoteIntoSale(*f, name, quoteTarget(*f));
            }};
    return d;
}

const struct SaleBillRegistrar {
    SaleBillRegistrar()
    {
        for (const SaleVariant &v : saleVariants())
            frames::BillRegistrar{
                saleBill(v),
                v.edit ? QStringLiteral("TForm_AA_CustomerHistory, TForm_SS_Sale_Query1, the stock views") : QString()};
    }
} registrar;

} // namespace

} // namespace vendrel::client::sales
