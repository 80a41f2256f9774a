// SPDX-License-Identifier: GPL-3.0-or-later
// Columns whose declared type a step changed on PostgreSQL alone, since SQLite stores a
// fraction or a longer text in any column, are declared alike on SQLite too: the gate
// reads every column as its backend declares it, and renders and refuses by what it
// read. So the settings row's sales points standard was a whole number to the gate on
// SQLite (a quotient of it cut to a whole number, a figure kept with any places, '0.5'
// refused as no whole number), and the engineering lines' serial texts were held to 50
// characters there and to none on PostgreSQL.
#include "server/core/schema.h"

#include <QRegularExpression>

using vendrel::db::Connection;

namespace {

// SQLite: table made again from its own statement with column declared as type, its
// rows, column order, constraints, indexes and key counter kept. Nothing to do where the
// column is declared so already.
void redeclare(Connection &db, const QString &table, const QString &column, const QString &type)
{
    QString was;
    QString made = vendrel::server::sqliteStatementRedeclared(db, table, column, type, &was);
    if (was.remove(QLatin1Char(' ')).compare(QString(type).remove(QLatin1Char(' ')), Qt::CaseInsensitive) == 0)
        return;
    const QString fresh = table + QStringLiteral("_redeclared");
    const QRegularExpression named(
        QStringLiteral("^(\\s*create\\s+table\\s+)(\"?)%1\\2").arg(QRegularExpression::escape(table)),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch n = named.match(made);
    if (!n.hasMatch())
        throw vendrel::db::DbError(vendrel::db::DbError::Kind::Statement,
                                   QStringLiteral("%1: its statement does not name it").arg(table));
    made.replace(n.capturedStart(0), n.capturedLength(0), n.captured(1) + fresh);

    QStringList indexes;
    for (const auto &r : db.query(QStringLiteral("select sql from sqlite_schema where tbl_name = ? and "
                                                 "type in ('index', 'trigger') and sql is not null order by rowid"),
                                  {table})
                             .rows)
        indexes << r.at(0).toString();
    const bool counted =
        db.scalar(
              QStringLiteral("select count(*) from sqlite_schema where type = 'table' and name = 'sqlite_sequence'"))
            .toLongLong() > 0;
    const QVariant counter =
        counted ? db.scalar(QStringLiteral("select seq from sqlite_sequence where name = ?"), {table}) : QVariant();

    db.exec(made);
    db.exec(QStringLiteral("insert into %1 select * from %2").arg(fresh, table));
    db.exec(QStringLiteral("drop table ") + table);
    db.exec(QStringLiteral("alter table %1 rename to %2").arg(fresh, table));
    for (const QString &sql : indexes)
        db.exec(sql);
    if (!counter.isNull()) {
        db.exec(QStringLiteral("delete from sqlite_sequence where name = ?"), {table});
        db.exec(QStringLiteral("insert into sqlite_sequence (name, seq) values (?, ?)"), {table, counter});
    }
}

} // namespace

// The steps that changed these columns on PostgreSQL: 0342-admin-points-standard,
// 1437-data-colconfig-grid-names, 1160-engineering-serials.
VENDREL_SCHEMA_STEP(acc_1516_sqlite_declared_types, AccountSet, "1516-sqlite-declared-types")
{
    if (db.dialect().isPostgres())
        return;
    redeclare(db, QStringLiteral("xt_accountset"), QStringLiteral("saleintegralnorm"), db.dialect().decimal(18, 4));
    redeclare(db, QStringLiteral("aa_colconfig"), QStringLiteral("gridname"), db.dialect().text(50));
    for (const char *c : {"sn1", "sn2"})
        redeclare(db, QStringLiteral("ep_engineeringdetail"), QString::fromLatin1(c), db.dialect().longText());
}

// The step that widened these columns on PostgreSQL: 0340-admin-company-widths.
VENDREL_SCHEMA_STEP(sys_1516_sqlite_company_widths, System, "1516-sqlite-company-widths")
{
    if (db.dialect().isPostgres())
        return;
    for (const char *c : {"bank", "bankno", "taxno", "adr", "username"})
        redeclare(db, QStringLiteral("xt_userinfo"), QString::fromLatin1(c), db.dialect().text(200));
    redeclare(db, QStringLiteral("xt_userinfo"), QStringLiteral("zip"), db.dialect().text(20));
}
