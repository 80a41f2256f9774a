// SPDX-License-Identifier: GPL-3.0-or-later
// Installation orders: the install content of the machine (500 bytes, as the
// registration and the order editor let it be typed) and serial numbers of 100 bytes
// as repair orders have them; the bill row a customer device was recorded for, so
// that a registration from that bill takes the device with its serial numbers.
#include "server/core/schema.h"

VENDREL_SCHEMA_STEP(acc_0900_install_order_columns, AccountSet, "0900-install-order-columns")
{
    db.exec(QStringLiteral("alter table is_install add column installcontent varchar(500)"));
    for (const char *c : {"sn1", "sn2"})
        vendrel::server::widenTextColumn(db, QStringLiteral("is_install"), QString::fromLatin1(c), 100);
    db.exec(QStringLiteral("alter table aa_devicedetail add column referbilltype integer not null default 0"));
    db.exec(QStringLiteral("alter table aa_devicedetail add column referbillid integer"));
    db.exec(QStringLiteral("create index aa_devicedetail_refer on aa_devicedetail (referbilltype, referbillid)"));
    // The live orders of a quoted bill row are counted at every registration from it.
    db.exec(QStringLiteral("create index is_install_refer on is_install (referbilltype, referbillid)"));
}

// The installation reports read the finished orders of a period of audit dates by the state and
// the audit date, as they read those of a period of bill dates (by the state index): not
// every ended order of the years.
VENDREL_SCHEMA_STEP(acc_1451_install_audit_date_index, AccountSet, "1451-install-audit-date-index")
{
    db.exec(QStringLiteral(
        "create index if not exists is_install_auditdate on is_install (billstate, empdate, installid)"));
}

// The service stock reports of a period of audit dates read the goods lines of the
// orders audited on those days whatever their state (but cancelled): by an index of the
// audit date alone, as the state's index serves one state only.
VENDREL_SCHEMA_STEP(acc_1477_install_any_state_audit_date_index, AccountSet, "1477-install-any-state-audit-date-index")
{
    db.exec(QStringLiteral("create index if not exists is_install_anyauditdate on is_install (empdate, installid)"));
}
