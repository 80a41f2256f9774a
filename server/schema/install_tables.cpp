// SPDX-License-Identifier: GPL-3.0-or-later
// Installation orders: the install content of the machine (500 bytes, as the
// registration and the order editor let it be typed) and serial numbers of 100 bytes
// as repair orders have them; the bill row a customer device was recorded for, so
// that a registration from that bill takes the device with its serial numbers.
#include "server/core/schema.h"

// SQLite cannot change a column's type: the column is rebuilt at the end of the table
// (no index names it).
VENDREL_SCHEMA_STEP(acc_0900_install_order_columns, AccountSet, "0900-install-order-columns")
{
    db.exec(QStringLiteral("alter table is_install add column installcontent varchar(500)"));
    for (const char *c : {"sn1", "sn2"}) {
        const QString column = QString::fromLatin1(c);
        if (db.dialect().isPostgres()) {
            db.exec(QStringLiteral("alter table is_install alter column %1 type varchar(100)").arg(column));
            continue;
        }
        const QString old = column + QStringLiteral("_old");
        db.exec(QStringLiteral("alter table is_install rename column %1 to %2").arg(column, old));
        db.exec(QStringLiteral("alter table is_install add column %1 varchar(100)").arg(column));
        db.exec(QStringLiteral("update is_install set %1 = %2").arg(column, old));
        db.exec(QStringLiteral("alter table is_install drop column %1").arg(old));
    }
    db.exec(QStringLiteral("alter table aa_devicedetail add column referbilltype integer not null default 0"));
    db.exec(QStringLiteral("alter table aa_devicedetail add column referbillid integer"));
    db.exec(QStringLiteral("create index aa_devicedetail_refer on aa_devicedetail (referbilltype, referbillid)"));
    // The live orders of a quoted bill row are counted at every registration from it.
    db.exec(QStringLiteral("create index is_install_refer on is_install (referbilltype, referbillid)"));
}
