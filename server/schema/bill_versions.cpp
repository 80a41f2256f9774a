// SPDX-License-Identifier: GPL-3.0-or-later
// The version column of the bill headers that keep one (server/procs/bill_versions.h):
// 0 for every bill on file, raised by each write of the bill through the bill methods;
// and of the service, work and delivery orders, raised by every change of the order.
#include "server/procs/bill_versions.h"
#include "common/billversion.h"
#include "server/core/schema.h"

#include <QSet>

VENDREL_SCHEMA_STEP(acc_1509_bill_versions, AccountSet, "1509-bill-versions")
{
    QSet<QString> done; // a table serving several kinds takes the column once
    for (const vendrel::server::bills::VersionedHeader &h : vendrel::server::bills::versionedHeaders()) {
        const QString table = QString::fromLatin1(h.table);
        if (done.contains(table))
            continue;
        done.insert(table);
        db.exec(QStringLiteral("alter table %1 add column %2 integer not null default 0")
                    .arg(table, QString::fromLatin1(vendrel::billversion::kColumn)));
    }
}

// The version of the service, work and delivery orders: 0 for every order on file,
// raised by every change of the order's row (server/procs/bill_versions.h).
VENDREL_SCHEMA_STEP(acc_1513_service_order_versions, AccountSet, "1513-service-order-versions")
{
    const QString column = QString::fromLatin1(vendrel::billversion::kColumn);
    for (const vendrel::server::bills::VersionedHeader &h : vendrel::server::bills::updateRaised()) {
        const QString table = QString::fromLatin1(h.table);
        // A bill header among them has the column from step 1509 already.
        if (!db.columns(table).contains(column, Qt::CaseInsensitive))
            db.exec(QStringLiteral("alter table %1 add column %2 integer not null default 0").arg(table, column));
        vendrel::server::bills::raiseOnEveryUpdate(db, h);
    }
}

// The version of the commission and reward lines: 0 for every line on file, raised by
// every change of the line's row (the clerks' changes, the commissions computed again,
// the attendance's days).
VENDREL_SCHEMA_STEP(acc_1517_dispatch_line_versions, AccountSet, "1517-dispatch-line-versions")
{
    const vendrel::server::bills::VersionedHeader &h = vendrel::server::bills::versionedDispatchLine();
    db.exec(QStringLiteral("alter table %1 add column %2 integer not null default 0")
                .arg(QString::fromLatin1(h.table), QString::fromLatin1(vendrel::billversion::kColumn)));
    vendrel::server::bills::raiseOnEveryUpdate(db, h);
}

// The version of the engineering orders' serial-number rows: 0 for every row on file,
// raised when a row's numbers change (the serial editor sends the version it read).
VENDREL_SCHEMA_STEP(acc_1519_engineering_serial_versions, AccountSet, "1519-engineering-serial-versions")
{
    const vendrel::server::bills::VersionedHeader &h = vendrel::server::bills::versionedSerialRow();
    db.exec(QStringLiteral("alter table %1 add column %2 integer not null default 0")
                .arg(QString::fromLatin1(h.table), QString::fromLatin1(vendrel::billversion::kColumn)));
    vendrel::server::bills::raiseOnChange(db, h);
}

// The records whose rows raise their version raise it only when a column an editor shows
// changed: a print count, or a write of the values the row holds, raises none, so that an
// editor open on the record saves over them. A later step that adds a column to one of
// these tables calls raiseOnChange for it again.
VENDREL_SCHEMA_STEP(acc_1520_versions_raised_by_changes, AccountSet, "1520-versions-raised-by-changes")
{
    for (const vendrel::server::bills::VersionedHeader &h : vendrel::server::bills::changeRaised())
        vendrel::server::bills::raiseOnChange(db, h);
}

// PostgreSQL's triggers of those records weigh the change in their own condition (the
// rows compared whole, in the executor) in place of a function that made jsonb of both
// rows at every update: an update that changes nothing calls no function.
VENDREL_SCHEMA_STEP(acc_1531_version_triggers_compare_rows, AccountSet, "1531-version-triggers-compare-rows")
{
    if (!db.dialect().isPostgres())
        return;
    for (const vendrel::server::bills::VersionedHeader &h : vendrel::server::bills::changeRaised())
        vendrel::server::bills::raiseOnChange(db, h);
}
