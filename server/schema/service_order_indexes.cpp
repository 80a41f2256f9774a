// SPDX-License-Identifier: GPL-3.0-or-later
// Indexes of the repair, installation and engineering orders' lists, desks and reports
// that read one customer's orders, so that on a set of many years they read his orders
// of their days, or his newest in the lists' order, not every order of his years: the
// customer's tabs of the telephone desk and the history tabs (his orders newest first),
// the settlement desks' tree of a customer (his orders of a state), a condition that
// names a customer and a range of days. Each is an index of the date after the customer;
// it serves every read by the customer alone, which his own index served: that one goes.
// The settlement desks and their reversal read a customer's orders of one state (to
// settle, or settled): an index of the state and the date after the customer, which
// SQLite takes for the two equalities where the index of his days would read all his
// ended orders of the years. Neither ends in the order's key (SQLite's indexes hold it;
// PostgreSQL sorts the few orders of one day by it): with the key last, PostgreSQL may
// find an order by its key through such an index, read whole, where the key's own
// index reads one entry.
#include "server/core/schema.h"

VENDREL_SCHEMA_STEP(acc_1511_service_order_customer_indexes, AccountSet, "1511-service-order-customer-indexes")
{
    using vendrel::server::createSortIndex;
    for (const char *order : {"rp_repair", "is_install", "ep_engineering"}) {
        const QString table = QLatin1String(order);
        createSortIndex(db, table + QStringLiteral("_customerday"), table,
                        {QStringLiteral("customerid"), QStringLiteral("billdate")});
        createSortIndex(db, table + QStringLiteral("_customerstate"), table,
                        {QStringLiteral("customerid"), QStringLiteral("billstate"), QStringLiteral("billdate")});
        db.exec(QStringLiteral("drop index if exists %1_customer").arg(table));
    }
}
