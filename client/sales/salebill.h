// SPDX-License-Identifier: GPL-3.0-or-later
// The sale bill forms: one bill form (billform.h) rendered from a variant descriptor
// for the retail and wholesale entry forms (TForm_SS_Sale1 零售开单, TForm_SS_Sale2
// 批发开单, child windows of the main window) and their edit forms (TForm_SS_Sale1_Edit1,
// TForm_SS_Sale2_Edit1 修改单据, modal). The header boxes are one table of picker
// profiles; a customer fills the header from its row (a pick, the chooser, the member
// card); the whole-bill discount walks into the rows.
//
// The decisions below take no widget, so they are tested without a form.
#pragma once

#include "client/frames/customerchoice.h"
#include "client/frames/formdecl.h"
#include "common/decimal.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <QVector>

#include <functional>
#include <optional>

namespace vendrel::client::frames {
class BillForm;
}

namespace vendrel::client::sales {

// One quote command of the popup menu and the bill type it serves.
struct QuoteCommand {
    QString name;     // "MenuItem1"
    QString caption;  // "引用销售订单"
    int billType = 0; // enabled for this bill type only
};

struct SaleVariant {
    QString formClass;
    QString caption;
    QString title;    // the title label, also the name of the saved grid layout
    int typeflag = 0; // 0 retail, 1 wholesale
    bool edit = false;
    QString rightItem; // save: item "03" new, "04" change
    QString auditRight;
    QString printRight;      // entry forms: enables the print box
    QString lowestDiscField; // the operator's lowest discount column (lowdisc1, lowdisc2)
    QStringList lockedUnder2702202;
    QString rowsCondition;
    QVector<frames::Choice> saleTypes;
    QVector<QuoteCommand> quotes;
    bool retail() const { return typeflag == 0; }
};

const QVector<SaleVariant> &saleVariants();

// ---------------------------------------------------------------- quoting

// What a quote sets on a sale form beside its fields: the customer kind of a retail
// form (temporary or not; switching runs the form's own change), the whole-bill
// discount (also as applied, so that the rows keep theirs) with the price level, and the
// totals after the rows.
struct QuoteTarget {
    bool retail = true;
    bool edit = false;
    std::function<void(bool temporary)> customerKind;
    std::function<void(double billDisc, int priceLevel)> discAndLevel;
    std::function<void()> refresh;
};
// Runs a quote command (MenuItem1 orders, MenuItem2 sale-outs, N6 contracts) through
// its picker; false when nothing was taken (salequote.cpp).
bool quoteIntoSale(frames::BillForm &f, const QString &command, const QuoteTarget &t);

// ---------------------------------------------------------------- header boxes

enum class SaleBox { Customer, Invoice, ChargeType, Traffic, Shop, Department, Salesman };

struct SaleBoxSpec {
    SaleBox box;
    QString field; // the header column (its control's name)
    QString label;
    QString displayField; // of query 59
    int query = 0;
    QString idColumn; // as the conditions name it
    bool twoColumn = false;
    QString listBase;     // the list opened with nothing typed or kept
    QStringList searched; // columns matched by a typed text
    QString tail;         // appended to a search
    QString notFoundText;
    QString next; // the field a pick moves to
};
// The header boxes of a variant, in header order.
QVector<SaleBoxSpec> saleBoxes(const SaleVariant &v);
// The column of a box's list rows that holds the id a pick takes: the id column without
// its table's letter ("staffid" of the salesmen's "a.staffid"), not the header's own field.
QString saleBoxRowId(const SaleBoxSpec &b);
// The list condition of a box: the kept row alone, the list, or the rows matching the
// typed text (its % and _ match themselves); the salesmen follow the department.
QString saleBoxCondition(const SaleBoxSpec &b, bool retail, const QString &typed, qint64 kept, qint64 departmentId);

// ---------------------------------------------------------------- customers

// A header value a customer row sets: a box's kept id and text, or a field's text.
struct HeaderValue {
    QString field;
    qint64 id = -1; // -1: a plain field
    QString text;
};
// The header from a customer row (a pick, the chooser's row, the member card's row):
// the member card on retail forms, the customer, invoice kind, settlement method,
// department (the chooser's by_departmentid), salesman, contact, telephone, address,
// whole-bill discount and arrears.
QVector<HeaderValue> customerHeader(const QVariantMap &row, bool retail);

// ---------------------------------------------------------------- amounts

// The amount due of a retail bill: Σgoodsamount − Σsubsidy − 优惠金额.
double amountDue(double goods, double subsidy, double discount);
// "应结金额：" and the amount.
QString amountDueText(double amount);
// A typed amount: not a number or negative gives the fallback.
QString sanitisedAmount(const QString &typed, const QString &fallback);
// Bound by restriction 2702202: holds the code and is no administrator.
bool boundByPriceRestriction();
// The discount of a row in the whole-bill walk: 0 for a gift, else the bill's.
double walkedDisc(bool gift, double billDisc);

// ---------------------------------------------------------------- rows

// One post of a detail row: its prices and gift mark when it was last posted (a new
// row: 0 and no gift) and now, and what the rules read beside them.
struct SaleRowPost {
    Decimal startOld, startDisc, startNew;
    bool startGift = false;
    Decimal oldPrice, disc, newPrice;
    bool gift = false;
    Decimal qty, taxRate, billDisc;
    std::optional<Decimal> promotionPrice, promotionDisc; // the plan's terms, when any
    bool retail = true;
    int saleType = 0;
    Decimal capRural, capTradeIn, capEnergy; // the goods' subsidy caps
    int rebateKind = 0;
    Decimal rebateTyped, rebatePerUnit, rebateRate;
};
struct SaleRowValues {
    Decimal oldPrice, disc, newPrice, amount, tax, total, subsidy, rebate;
};
// The gift mark, the promotion terms, the price derivation (a business price typed
// on a list price of 0 becomes the list price, discount 1), amounts, the retail
// subsidy and the wholesale rebate.
SaleRowValues saleRowRules(const SaleRowPost &p);
// Whether the row's figures, and what the rules make of them (the business price, the
// amounts with tax, the rebate), stay within what the bill's columns hold (below 10^14).
bool saleRowFits(const SaleRowPost &p);

// ---------------------------------------------------------------- save checks

// What a save checks before the frame's checks of the other texts' lengths, as the
// form shows it: the header's texts as typed and the rows' sums.
struct SaleSaveHeader {
    bool retail = true;
    bool edit = false;
    qint64 customerId = 0, chargeTypeId = 0, shopId = 0;
    QString invoiceNo, discount, paid, chargeDate;
    Decimal goods, rowDiscounts, subsidy; // Σgoodsamount, Σdiscamount, Σsubsidy (retail)
    bool shopRequired = false;            // the setting saleshop
};
struct SaleRefusal {
    QString message; // empty: the save goes on
    QString field;   // the control the focus goes to
};
// In the order the clerk meets them: the customer, the invoice number's length, the
// rows' discounts against 优惠金额 (retail entry only), 本次现结 against the amount due
// (G − S − D retail, G − D wholesale; the retail entry lets 0.00001 over pass), the
// settlement method and date of a paid amount, the shop (retail, saleshop on).
SaleRefusal checkSaleHeader(const SaleSaveHeader &h);

// ---------------------------------------------------------------- promotion

// The plans in use, audited and running now: the condition of the promotion period's
// query, whose first row (latest end first) ends the period.
QString promotionCondition();
QString promotionText(const QDateTime &end);

inline const QString kBillDiscTooLow = QStringLiteral("整单折扣低于最低折扣，请重新输入！");
inline const QString kMemberNotFound = QStringLiteral("该会员卡号不存在！");
inline const QString kAccredited = QStringLiteral("您已被授权修改折扣！");
inline const QString kAskNewCustomer = QStringLiteral("该客户资料不存在，是否新增？");
using frames::kTemporaryUnreadable;
inline const QString kRetailDiscTooLow = QStringLiteral("客户折扣低于最低折扣，请重新输入！");
inline const QString kWholesaleDiscTooLow = QStringLiteral("折扣低于最低折扣，请重新输入！");
inline const QString kPromotionFailed = QStringLiteral("获取促销方案异常终止！");
// A new row of a customer priced by his last price when that price could not be read.
inline const QString kHistoryPriceUnread = QStringLiteral("读取客户的历史价格失败，请重试！");
inline const QString kAskAuthoriser = QStringLiteral(",是否请管理员授权？");
inline const QString kSaleNoCustomer = QStringLiteral("客户名称不能为空，请重新选择！");
inline const QString kSaleInvoiceTooLong = QStringLiteral("发票号码太长！");
inline const QString kSaleDiscMismatch = QStringLiteral("优惠金额和明细不对应，请核对！");
inline const QString kSaleNoChargeType = QStringLiteral("结算方式不能为空！");
inline const QString kSaleNoChargeDate = QStringLiteral("结算日期不能为空！");
inline const QString kSaleNoShop = QStringLiteral("购买商场不能为空，请重新选择！");
inline const QString kSaleNoRows = QStringLiteral("明细不能为空，请新增！");
inline const QString kSaleRowTooLarge = QStringLiteral("产品【%1】的数量、单价或金额太大！");
inline const QString kAuthoriserLacksRight = QStringLiteral("请确认授权人的可操作权限！");

} // namespace vendrel::client::sales
