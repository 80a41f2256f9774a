// SPDX-License-Identifier: GPL-3.0-or-later
// Indexes of the sales and purchase orders' and the rebate bills' lists, pickers and
// reminder counts, so that on a set of many years they read the rows of their days or
// the orders still open, not every order of the years:
// - one partner's bills of a period (a customer's sales orders, a maker's purchase
//   orders, the 引用采购订单 picker of the receipt's maker, a partner's rebate bills): an
//   index of the date after the partner, ending in the lists' order; it serves every
//   read by the partner alone, which the partner's own index served: that one goes;
// - the orders of one state in the lists' order (待审核业务): an index of the date after
//   the state, in place of the state's own, so that the page walks that state's orders
//   in order instead of every order of the years;
// - the open rows of orders: 引用销售订单 and 引用采购订单 offer the audited orders with a
//   row neither quoted whole nor closed (qty > referqty, escqty 0), the navigation page's
//   due order lines and their reports count the rows with an outstanding quantity not
//   closed (notqty > 0, escqty 0). Each is a partial index of the order over the rows
//   its condition names, as the condition writes it (a partial index serves a statement
//   only when its condition says the same): it holds the open rows alone, few beside
//   the years of rows quoted or closed, and a row leaves it once it is.
#include "server/core/schema.h"

VENDREL_SCHEMA_STEP(acc_1506_order_list_indexes, AccountSet, "1506-order-list-indexes")
{
    using vendrel::server::createSortIndex;
    createSortIndex(db, QStringLiteral("ss_order_customerday"), QStringLiteral("ss_order"),
                    {"customerid", "billdate", "orderid"});
    createSortIndex(db, QStringLiteral("ss_order_stateday"), QStringLiteral("ss_order"),
                    {"billstate", "billdate", "orderid"});
    createSortIndex(db, QStringLiteral("pp_order_providerday"), QStringLiteral("pp_order"),
                    {"providerid", "billdate", "orderid"});
    createSortIndex(db, QStringLiteral("pp_order_stateday"), QStringLiteral("pp_order"),
                    {"billstate", "billdate", "orderid"});
    createSortIndex(db, QStringLiteral("ac_rebate_companyday"), QStringLiteral("ac_rebate"),
                    {"companyid", "billdate", "rebateid"});
    for (const char *index :
         {"ss_order_customer", "ss_order_state", "pp_order_provider", "pp_order_state", "ac_rebate_company"})
        db.exec(QStringLiteral("drop index if exists %1").arg(QLatin1String(index)));
    for (const char *lines : {"ss_orderdetail", "pp_orderdetail"}) {
        const QString t = QLatin1String(lines);
        db.exec(QStringLiteral("create index if not exists %1_open on %1 (orderid) where qty > referqty and "
                               "escqty = 0")
                    .arg(t));
        db.exec(
            QStringLiteral("create index if not exists %1_due on %1 (orderid) where notqty > 0 and escqty = 0").arg(t));
    }
}
