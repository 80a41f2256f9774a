// SPDX-License-Identifier: GPL-3.0-or-later
// The open and due lines an order keeps on its header (server/core/openorders.h): the
// columns, their values from the lines of the orders on file, and indexes of the
// orders holding open lines and of those holding due lines. Each index holds those
// orders alone, so that 引用销售订单 and 引用采购订单 of every order and the due
// counts read those few, not the audited orders of the years; an order leaves it once
// its last line is quoted whole, closed, or the order un-audited.
#include "server/core/openorders.h"
#include "server/core/schema.h"

VENDREL_SCHEMA_STEP(acc_1507_order_open_lines, AccountSet, "1507-order-open-lines")
{
    for (const char *header : {"ss_order", "pp_order"}) {
        const QString t = QLatin1String(header);
        // A step run again (its first run failed later on) finds the columns in place.
        const QStringList columns = db.columns(t);
        for (const char *column : {"openlines", "duelines"})
            if (!columns.contains(QLatin1String(column), Qt::CaseInsensitive))
                db.exec(QStringLiteral("alter table %1 add column %2 integer not null default 0")
                            .arg(t, QLatin1String(column)));
    }
    vendrel::server::openorders::recountAll(db);
    for (const char *header : {"ss_order", "pp_order"}) {
        const QString t = QLatin1String(header);
        // The open orders by their key (the picker's count of every order, whose range is
        // one of keys) and in the lists' order (a page of the picker of every order or
        // of a month walks the open orders in it: SQLite, not knowing the page's size,
        // would rather walk every order in that order than sort the open ones).
        db.exec(QStringLiteral("create index if not exists %1_openlines on %1 (orderid) where openlines > 0").arg(t));
        vendrel::server::createSortIndex(db, t + QStringLiteral("_openday"), t, {"billdate", "orderid"},
                                         QStringLiteral("openlines > 0"));
        // 引用采购订单 of a receipt offers its maker's orders alone: his open ones in the
        // lists' order, not every order of his years by the index of his days.
        if (t == QLatin1String("pp_order"))
            vendrel::server::createSortIndex(db, QStringLiteral("pp_order_openprovider"), t,
                                             {"providerid", "billdate", "orderid"}, QStringLiteral("openlines > 0"));
        db.exec(QStringLiteral("create index if not exists %1_duelines on %1 (orderid) where duelines > 0").arg(t));
        // PostgreSQL's generic plan of a prepared statement knows no literal of the
        // pickers' condition (each a parameter) and so cannot use the partial indexes: it
        // reads the open orders by the count itself, a range between the condition's bounds.
        if (db.dialect().isPostgres())
            db.exec(QStringLiteral("create index if not exists %1_openlinecount on %1 (openlines)").arg(t));
    }
}
