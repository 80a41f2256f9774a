// SPDX-License-Identifier: GPL-3.0-or-later
// Indexes whose order is SQLite's on PostgreSQL too. SQLite sorts nulls first in an
// ascending order and last in a descending one; PostgreSQL builds its indexes the other
// way round. The lists write that order on PostgreSQL (nulls first, or last descending,
// on a sort column that may hold null: server/queries/catalogue.cpp), which such an
// index cannot give in either direction: every plain index of the account set is built
// again with nulls first on each column that may hold them, so that it serves the list
// read forward and backward. Runs last, after every step that makes indexes.
#include "server/core/schema.h"

#include <QStringList>

namespace {
void buildIndexesNullsFirst(vendrel::db::Connection &db)
{
    if (!db.dialect().isPostgres())
        return;
    // Plain btree indexes over columns, not those of a constraint (keys, unique
    // constraints) nor those another object leans on (a foreign key), and none already
    // built with an order of its own.
    const vendrel::RowPacket indexes = db.query(QStringLiteral(
        "select i.oid, i.relname, t.relname, x.indisunique from pg_index x "
        "join pg_class i on i.oid = x.indexrelid join pg_class t on t.oid = x.indrelid "
        "join pg_namespace n on n.oid = t.relnamespace join pg_am m on m.oid = i.relam "
        "where n.nspname = current_schema() and m.amname = 'btree' and x.indexprs is null and x.indpred is null "
        "and 0 = all (x.indoption::int2[]) and 0 <> all (x.indkey::int2[]) "
        "and not exists (select 1 from pg_constraint k where k.conindid = x.indexrelid) "
        "and not exists (select 1 from pg_depend d where d.refobjid = x.indexrelid and d.deptype = 'n') "
        "order by i.relname"));
    for (const auto &row : indexes.rows) {
        const vendrel::RowPacket columns =
            db.query(QStringLiteral("select a.attname, a.attnotnull from pg_index x "
                                    "cross join lateral unnest(x.indkey::int2[]) with ordinality as k(attnum, ord) "
                                    "join pg_attribute a on a.attrelid = x.indrelid and a.attnum = k.attnum "
                                    "where x.indexrelid = ? order by k.ord"),
                     {row.at(0)});
        QStringList terms;
        bool nullable = false;
        for (const auto &c : columns.rows) {
            const bool notNull = c.at(1).toBool();
            nullable = nullable || !notNull;
            terms << db.dialect().quoteIdent(c.at(0).toString()) +
                         (notNull ? QString() : QStringLiteral(" nulls first"));
        }
        if (!nullable || terms.isEmpty())
            continue;
        const QString name = db.dialect().quoteIdent(row.at(1).toString());
        db.exec(QStringLiteral("drop index ") + name);
        db.exec(QStringLiteral("create %1index %2 on %3 (%4)")
                    .arg(row.at(3).toBool() ? QStringLiteral("unique ") : QString(), name,
                         db.dialect().quoteIdent(row.at(2).toString()), terms.join(QStringLiteral(", "))));
    }
}
} // namespace

VENDREL_SCHEMA_STEP(acc_9900_index_nulls_first, AccountSet, "9900-index-nulls-first") { buildIndexesNullsFirst(db); }

// A set that held the step above before the steps of later builds ran got their plain
// indexes (the audit-date, sort and code indexes) in PostgreSQL's order, which a fresh set
// never holds: they are built again as the step above builds them. Indexes already built
// so are left alone, so that on a fresh set this step changes nothing the step above would
// not.
VENDREL_SCHEMA_STEP(acc_1486_index_nulls_first_again, AccountSet, "1486-index-nulls-first-again")
{
    buildIndexesNullsFirst(db);
}
