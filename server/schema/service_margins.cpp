// SPDX-License-Identifier: GPL-3.0-or-later
// The material cost and margin of the repair and installation orders an account set
// already holds, worked out once as the service rules keep them from now on
// (server/procs/service_margin.cpp): the stored orders had them at 0.
#include "server/core/schema.h"

namespace {

// goodscostamount: the journal lines of the goods lines of the order's work orders that
// are not cancelled (out negative), and the goods bought outside at their cost price;
// profitamount: both totals less that cost, the extra cost, the information fee and,
// for repairs, the factory's fee. One statement writes both, each order's row once, the
// cost worked out once for each order (each a range of orders at a time, for the memory
// of SQLite's statement journal: execByKeyRanges).
QString marginsOf(const char *table, const char *key, int kind, bool factoryFee)
{
    const QString t = QString::fromLatin1(table), k = QString::fromLatin1(key);
    return QStringLiteral(
               "update %1 set goodscostamount = c.cost, profitamount = round(customertotalamount + "
               "providertotalamount - c.cost - othercostamount - providerinfoamount%4, 2) from (select o.%2 as id, "
               "round(coalesce((select -sum(j.amount) from st_stockjournal j join aa_goodsdetail g on "
               "g.goodsdetailid = j.detailid join aa_workdetail w on w.workdetailid = g.workdetailid where "
               "j.family = 50 and j.kind = %3 and j.billid = o.%2 and w.billstate <> 20), 0) + coalesce((select "
               "sum(g.qty * g.costprice) from aa_goodsdetail g join aa_workdetail w on w.workdetailid = "
               "g.workdetailid where w.billtype = %3 and w.referbillid = o.%2 and w.billstate <> 20 and "
               "g.outbuy = 1), 0), 2) as cost from %1 o where {keys:o.%2}) c where c.id = %1.%2 and {keys}")
        .arg(t, k)
        .arg(kind)
        .arg(factoryFee ? QStringLiteral(" - backamount") : QString());
}

} // namespace

VENDREL_SCHEMA_STEP(acc_1370_service_margins, AccountSet, "1370-service-order-margins")
{
    using vendrel::server::execByKeyRanges;
    execByKeyRanges(db, marginsOf("is_install", "installid", 0, false), QStringLiteral("is_install"),
                    QStringLiteral("installid"));
    execByKeyRanges(db, marginsOf("rp_repair", "repairid", 1, true), QStringLiteral("rp_repair"),
                    QStringLiteral("repairid"));
}
