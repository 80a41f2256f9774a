// SPDX-License-Identifier: GPL-3.0-or-later
// Repair orders: the serial numbers hold 100 bytes, as the registration and the order
// editor let them be typed (the fragment gate measures values against the declared
// sizes).
#include "server/core/schema.h"

// SQLite cannot change a column's type: the column is rebuilt at the end of the table
// (no index names it).
VENDREL_SCHEMA_STEP(acc_0540_repair_serials, AccountSet, "0540-repair-serial-lengths")
{
    for (const char *c : {"sn1", "sn2"}) {
        const QString column = QString::fromLatin1(c);
        if (db.dialect().isPostgres()) {
            db.exec(QStringLiteral("alter table rp_repair alter column %1 type varchar(100)").arg(column));
            continue;
        }
        const QString old = column + QStringLiteral("_old");
        db.exec(QStringLiteral("alter table rp_repair rename column %1 to %2").arg(column, old));
        db.exec(QStringLiteral("alter table rp_repair add column %1 varchar(100)").arg(column));
        db.exec(QStringLiteral("update rp_repair set %1 = %2").arg(column, old));
        db.exec(QStringLiteral("alter table rp_repair drop column %1").arg(old));
    }
}

// The repair order list of an operator kept to his own orders (2700202) is read in the
// list's order among his orders only.
VENDREL_SCHEMA_STEP(acc_0541_repair_salesman_index, AccountSet, "0541-repair-salesman-index")
{
    db.exec(QStringLiteral("create index rp_repair_salesman on rp_repair (salesmanid, billdate, repairid)"));
}

// The same list of an operator's own orders under a condition on the state: the state
// follows in the index, so that neither the count nor the page reads orders of other
// states. It takes the place of the index above.
VENDREL_SCHEMA_STEP(acc_0542_repair_salesman_state_index, AccountSet, "0542-repair-salesman-state-index")
{
    db.exec(QStringLiteral("create index rp_repair_salesmanstate on rp_repair (salesmanid, billdate, repairid, billstate)"));
    db.exec(QStringLiteral("drop index if exists rp_repair_salesman"));
}
