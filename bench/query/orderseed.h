// SPDX-License-Identifier: GPL-3.0-or-later
// The account set the order benches share: the schema, 100 rows a page, 2,000 customers,
// 200 machine models, salesmen (staff 1 to 50; staff 1 is the bench's operator) and
// technicians (51 to 100), and the marker that says the orders are built.
#pragma once

#include "platform/db/database.h"
#include "platform/db/transaction.h"
#include "server/core/schema.h"

#include <QString>
#include <cstdio>
#include <stdexcept>

namespace vendrel::bench {

inline void seedOrderAccountSet(db::Connection &db, qint64 rows, const char *what)
{
    std::printf("building %lld %s (once)...\n", static_cast<long long>(rows), what);
    std::fflush(stdout);
    const server::SchemaReport rep = server::applySchema(db, server::SchemaTarget::AccountSet);
    if (!rep.ok())
        throw std::runtime_error(rep.error.toStdString());
    db.exec(QStringLiteral("update xt_accountset set pagecount = 100"));
    db::Transaction tx(db);
    for (int i = 1; i <= 2000; ++i)
        db.exec(QStringLiteral("insert into aa_company (name, namecode, customer, phone, adr) values (?, ?, 1, ?, ?)"),
                {QStringLiteral("客户%1").arg(i), QStringLiteral("KH%1").arg(i),
                 QStringLiteral("1380000%1").arg(i, 4, 10, QLatin1Char('0')),
                 QStringLiteral("深圳市南山区科技园%1号").arg(i)});
    for (int i = 1; i <= 200; ++i)
        db.exec(QStringLiteral("insert into aa_repairmodal (name) values (?)"),
                {QStringLiteral("KFR-%1GW").arg(20 + i)});
    for (int i = 1; i <= 100; ++i) {
        const bool salesman = i <= 50;
        db.exec(QStringLiteral("insert into aa_staff (tablecode, name, namecode) values (?, ?, ?)"),
                {QStringLiteral("S%1").arg(i),
                 (salesman ? QStringLiteral("业务员%1") : QStringLiteral("技术员%1")).arg(i),
                 (salesman ? QStringLiteral("ywy%1") : QStringLiteral("jsy%1")).arg(i)});
    }
    tx.commit();
}

// The orders are built: the marker with their count, and the statistics.
inline void markOrdersBuilt(db::Connection &db, qint64 rows)
{
    db.exec(QStringLiteral("create table bench_marker (rowcount integer)"));
    db.exec(QStringLiteral("insert into bench_marker values (?)"), {rows});
    db.exec(QStringLiteral("analyze"));
}

} // namespace vendrel::bench
