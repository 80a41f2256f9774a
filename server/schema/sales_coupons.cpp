// SPDX-License-Identifier: GPL-3.0-or-later
// Coupons: the coupon kinds (aa_volumediscount: name, face value, remark) and the
// coupon lines of sale bills (ss_salevolume, one line per coupon kind handed in with a
// sale; no quantity). The lines are written only through the commission-line
// procedure's coupon kind and go with their sale when it is deleted.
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

// A coupon kind named by a sale's coupon line stays.
const vendrel::server::tables::ReferenceRegistrar couponRefs({
    {.table = "aa_volumediscount", .by = "ss_salevolume", .column = "volumediscountid", .use = "销售单"},
});

} // namespace
