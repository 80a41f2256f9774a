// SPDX-License-Identifier: GPL-3.0-or-later
#include "client/service/engineering/entryrules.h"

#include "client/common/rowset.h"
#include "client/frames/framecore.h"
#include "common/decimal.h"

#include <algorithm>
#include <cmath>

namespace vendrel::client::engineering {

namespace {

// The share of a row's goods amount that caps its subsidy.
const Decimal kSubsidyShare = Decimal::parse(u"0.13");
// The places of the order's money columns.
constexpr int kCentPlaces = 2;

} // namespace

QString nonNegativeNumber(const QString &text)
{
    double v = 0;
    return frames::toNumber(text, &v) && v >= 0 ? frames::typedNumberText(text) : QStringLiteral("0");
}

// The order of the table is the order of the messages: when several checks fail, the user sees
// only the first and the focus goes to its field.
EntryRefusal checkEntry(const EntryValues &v)
{
    using frames::codePageBytes;
    // A prepayment that is unreadable or negative counts as 0 here, so it asks for neither a
    // settlement type nor a settlement date.
    const double prepaid = nonNegativeNumber(v.prepayment).toDouble();
    const bool invoiceTooLong = codePageBytes(v.invoiceNo) > 50;
    // All conditions are evaluated while the array is built, so each must cope with empty values.
    // The invoice length stands twice: an edit reports it before the dates, a new order after
    // them. The discount may differ from the rows' sum by less than half a cent, which absorbs the
    // noise of adding doubles: 10.00 against 9.99 is refused. The dates are compared as text,
    // which follows the calendar because they are "yyyy-MM-dd"; equal days are refused too.
    const struct {
        bool fails;
        const char *message, *field;
    } checks[] = {
        {v.customerId <= 0, "客户名称不能为空，请重新选择！", "customerid"},
        {v.edit && invoiceTooLong, "发票号码太长！", "invoiceno"},
        {v.startDate.isEmpty(), "签订日期不能为空！", "startdate"},
        {v.endDate.isEmpty(), "截止日期不能为空！", "enddate"},
        {invoiceTooLong, "发票号码太长！", "invoiceno"},
        {std::abs(nonNegativeNumber(v.discount).toDouble() - v.rowDiscounts) >= 0.005, "优惠金额和明细不对应，请核对！",
         "discamount"},
        {prepaid > 0 && v.chargeTypeId <= 0, "结算方式不能为空！", "chargetypeid"},
        {prepaid > 0 && v.chargeDate.isEmpty(), "结算日期不能为空！", "chargedate"},
        {codePageBytes(v.linkman) > 50, "联系人太长！", "linkman"},
        {codePageBytes(v.phone) > 50, "联系电话太长！", "phone"},
        {codePageBytes(v.address) > 100, "地址太长！", "adr"},
        {v.startDate >= v.endDate, "签订日期与截至日期不正确！", "startdate"},
        {codePageBytes(v.remark) > 500, "备注内容太长！", "remark"},
        {v.rows == 0, "明细不能为空，请新增！", "DBGridEh2"},
    };
    for (const auto &c : checks)
        if (c.fails)
            return {QString::fromUtf8(c.message), QString::fromLatin1(c.field)};
    return {};
}

RowAmounts rowAmounts(double qty, double price, double taxRate, double subsidyCap)
{
    // In exact decimals, each figure rounded half up to the cent as the order's save
    // computes it: a double product such as 1.005 × 1 lies below its half cent.
    const auto dec = [](double v) { return Decimal::fromVariant(v); };
    // The tax is taken from the already rounded amount, so amount plus tax equals goods to the
    // cent.
    const Decimal q = dec(qty), amount = dec(price).times(q, kCentPlaces);
    const Decimal tax = amount.times(dec(taxRate), kCentPlaces), goods = amount + tax;
    const Decimal cap = dec(subsidyCap);
    // The cap is per unit, hence the multiplication by the quantity; a cap of zero or less means
    // no subsidy at all.
    const Decimal subsidy =
        cap.isPositive() ? std::min(q.times(cap, kCentPlaces), goods.times(kSubsidyShare, kCentPlaces)) : Decimal();
    return {amount.toDouble(), tax.toDouble(), goods.toDouble(), subsidy.toDouble()};
}

namespace {

// The field name is lowered because the map's keys are lower case and its lookup is
// case-sensitive.
QVariant newRowPrice(const QVariantMap &g, qint64 goods, const GoodsTerms &terms)
{
    const QString field = terms.priceField.toLower();
    if (field.isEmpty())
        return 0;
    if (field == QLatin1String("historyprice")) {
        // Calling an empty std::function throws, so it is tested first. A missing last price
        // becomes 0 and does not fall back to sprice.
        const QVariant last = terms.historyPrice ? terms.historyPrice(goods) : QVariant();
        return last.isNull() ? QVariant(0) : last;
    }
    const QVariant price = g.value(field);
    return price.isNull() ? g.value(QStringLiteral("sprice")) : price;
}

} // namespace

int mergePickedGoods(RowSet &rows, const QVector<QVariantMap> &picked, const GoodsTerms &terms)
{
    int added = 0;
    for (const QVariantMap &g : picked) {
        const qint64 goods = g.value(QStringLiteral("goodsid")).toLongLong();
        if (goods <= 0)
            continue;
        int found = -1;
        // The search runs over the rows as they stand now, including those appended earlier in
        // this loop: the same new goods picked twice with qty 1 ends as one row of 2, counted
        // once.
        for (int r = 0; r < rows.rowCount() && found < 0; ++r)
            if (rows.value(r, u"goodsid").toLongLong() == goods)
                found = r;
        if (found >= 0) {
            // Only the quantity changes; the existing row keeps its price, tax rate and marks.
            rows.setValue(found, u"qty", rows.value(found, u"qty").toDouble() + terms.qty);
            continue;
        }
        const int r = rows.appendRow();
        const QVariant price = newRowPrice(g, goods, terms);
        rows.setValue(r, u"goodsid", goods);
        rows.setValue(r, u"storeid", g.value(QStringLiteral("storeid")));
        rows.setValue(r, u"by_goodsstore", g.value(QStringLiteral("by_goodsstore")));
        rows.setValue(r, u"by_goodsno", g.value(QStringLiteral("tablecode")));
        rows.setValue(r, u"by_goodsname", g.value(QStringLiteral("name")));
        rows.setValue(r, u"by_goodsmodal", g.value(QStringLiteral("goodsmodal")));
        rows.setValue(r, u"by_goodsunit", g.value(QStringLiteral("by_goodsunit")));
        rows.setValue(r, u"by_highsubsidy", g.value(QStringLiteral("highsubsidy")));
        rows.setValue(r, u"qty", terms.qty);
        rows.setValue(r, u"newprice", price);
        rows.setValue(r, u"taxrate", terms.taxRate);
        rows.setValue(r, u"discamount", 0);
        if (terms.orderTime.isValid())
            rows.setValue(r, u"ordertime", terms.orderTime);
        // The marks have the same names in the picked goods and in the rows; a missing one is
        // stored as false.
        for (const char16_t *mark : {u"deliver", u"install", u"qift"})
            rows.setValue(r, mark, g.value(QString::fromUtf16(mark)).toBool());
        ++added;
    }
    return added;
}

} // namespace vendrel::client::engineering
