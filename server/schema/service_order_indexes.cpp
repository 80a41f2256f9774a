// SPDX-License-Identifier: GPL-3.0-or-later
// Indexes of the repair, installation and engineering orders' lists, desks and reports
// that read one customer's orders, so that on a set of many years they read his orders
// of their days, or his newest in the lists' order, not every order of his years: the
// customer's tabs of the telephone desk and the history tabs (his orders newest first),
// the settlement desks' tree of a customer (his orders of a state), a condition that
// names a customer and a range of days. Each is an index of the date after the customer,
// ending in the lists' order (the date, then the key); it serves every read by the
// customer alone, which his own index served: that one goes. The settlement desks and
// their reversal read a customer's orders of one state (to settle, or settled): an index
// of the state and the date after the customer, which SQLite takes for the two
// equalities where the index of his days would read all his ended orders of the years.
#include "server/core/schema.h"

VENDREL_SCHEMA_STEP(acc_1511_service_order_customer_indexes, AccountSet, "1511-service-order-customer-indexes")
{
    using vendrel::server::createSortIndex;
    const struct {
        const char *table, *key;
    } orders[] = {{"rp_repair", "repairid"}, {"is_install", "installid"}, {"ep_engineering", "engineeringid"}};
    for (const auto &o : orders) {
        const QString table = QLatin1String(o.table);
        createSortIndex(db, table + QStringLiteral("_customerday"), table,
                        {QStringLiteral("customerid"), QStringLiteral("billdate"), QLatin1String(o.key)});
        createSortIndex(db, table + QStringLiteral("_customerstate"), table,
                        {QStringLiteral("customerid"), QStringLiteral("billstate"), QStringLiteral("billdate"),
                         QLatin1String(o.key)});
        db.exec(QStringLiteral("drop index if exists %1_customer").arg(table));
    }
}
