// SPDX-License-Identifier: GPL-3.0-or-later
// Coupons: the coupon kinds (aa_volumediscount: name, face value, remark) and the
// coupon lines of sale bills (ss_salevolume, one line per coupon kind handed in with a
// sale; no quantity). The lines are written only through the commission-line
// procedure's coupon kind and go with their sale when it is deleted. The coupon kinds
// are written by the coupon catalogue through the generic methods (base-data item
// 01019: add 03, change 04, delete 05); a name is unique and within 50 bytes, a remark
// within 100 bytes as the client counts them, and no face value is below 0 or a figure
// no stored amount holds (10^14 and more, "金额太大！", as every money figure is held).
#include "common/decimal.h"
#include "common/text.h"
#include "server/core/procedures.h"
#include "server/core/schema.h"
#include "server/core/tableregistry.h"

VENDREL_SCHEMA_STEP(acc_1221_sales_coupons, AccountSet, "1221-sales-coupons")
{
    vendrel::server::execTypedSql(
        db, {"create table aa_volumediscount (volumediscountid {id}, name varchar(50) not null, namecode varchar(50), "
             "price {money}, remark varchar(200))",
             "create table ss_salevolume (salevolumeid {id}, saleid integer not null, volumediscountid integer not null)",
             "create unique index ss_salevolume_pair on ss_salevolume (saleid, volumediscountid)"});
}

namespace {

using vendrel::server::tables::Registrar;
using vendrel::server::tables::RowWrite;

const QString kNameTooLong = QStringLiteral("名称内容太长，请重新输入！");
const QString kRemarkTooLong = QStringLiteral("备注内容太长，请重新输入！");
const QString kNegativePrice = QStringLiteral("金额不能小于0！");
const QString kPriceTooLarge = QStringLiteral("金额太大！");
const QString kCouponGone = QStringLiteral("该优惠劵不存在，请刷新后重试！");

// After an insert or change: the texts within their limits and the face value not
// below 0 and below 10^14 (the database's columns are wider than the catalogue's remark
// and than a money figure, and count no bytes).
QString couponAfter(const RowWrite &w)
{
    for (const QVariant &k : w.keys) {
        const auto r = w.p.db.query(
            QStringLiteral("select name, remark, price from aa_volumediscount where volumediscountid = ?"), {k});
        if (r.rows.isEmpty())
            continue;
        if (vendrel::textWidth(r.rows[0][0].toString()) > 50)
            return kNameTooLong;
        if (vendrel::textWidth(r.rows[0][1].toString()) > 100)
            return kRemarkTooLong;
        if (r.rows[0][2].isNull())
            continue;
        const std::optional<vendrel::Decimal> price = vendrel::Decimal::fromStored(r.rows[0][2]);
        if (!price)
            return kPriceTooLarge;
        if (price->isNegative())
            return kNegativePrice;
    }
    return {};
}

const Registrar couponRules({
    {.table = "aa_volumediscount",
     .add = {"0101903"},
     .change = {"0101904"},
     .remove = {"0101905"},
     .unique = {{"name"}},
     .wholeTableDelete = true,
     .checkAfter = couponAfter,
     // A change that finds no coupon kind (another clerk deleted it since the catalogue
     // was read): it would answer as saved, and the catalogue would show the change.
     .goneRefusal = kCouponGone,
     .required = {{.column = "name", .caption = "名称"}}},
});

// A coupon kind named by a sale's coupon line stays.
const vendrel::server::tables::ReferenceRegistrar couponRefs({
    {.table = "aa_volumediscount", .by = "ss_salevolume", .column = "volumediscountid", .use = "销售单"},
});

} // namespace
