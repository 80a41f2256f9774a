// SPDX-License-Identifier: GPL-3.0-or-later
// Repair orders: the serial numbers hold 100 bytes, as the registration and the order
// editor let them be typed (the fragment gate measures values against the declared
// sizes).
#include "server/core/schema.h"

VENDREL_SCHEMA_STEP(acc_0540_repair_serials, AccountSet, "0540-repair-serial-lengths")
{
    for (const char *c : {"sn1", "sn2"})
        vendrel::server::widenTextColumn(db, QStringLiteral("rp_repair"), QString::fromLatin1(c), 100);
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

// The repair reports read the ended orders of a period of audit dates by the state and
// the audit date, as they read those of a period of bill dates (by the state index): not
// every ended order of the years.
VENDREL_SCHEMA_STEP(acc_1450_repair_audit_date_index, AccountSet, "1450-repair-audit-date-index")
{
    db.exec(
        QStringLiteral("create index if not exists rp_repair_auditdate on rp_repair (billstate, empdate, repairid)"));
}

// The service stock reports of a period of audit dates read the goods lines of the
// orders audited on those days whatever their state (but cancelled): by an index of the
// audit date alone, as the state's index serves one state only.
VENDREL_SCHEMA_STEP(acc_1478_repair_any_state_audit_date_index, AccountSet, "1478-repair-any-state-audit-date-index")
{
    db.exec(QStringLiteral("create index if not exists rp_repair_anyauditdate on rp_repair (empdate, repairid)"));
}

// The quality check's opinions: every pass with an opinion and every rejection adds its
// entry to those the order carries, each up to the 500 bytes the dialogs let be typed,
// with its brackets. 500 bytes held not one such entry, and an order checked a few times
// could no longer be rejected.
VENDREL_SCHEMA_STEP(acc_1499_repair_qc_opinions, AccountSet, "1499-repair-qc-opinion-length")
{
    vendrel::server::widenTextColumn(db, QStringLiteral("rp_repair"), QStringLiteral("qcadvice"), 4000);
}
