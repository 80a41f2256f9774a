// SPDX-License-Identifier: GPL-3.0-or-later
// The gate reads each column of a database as its backend declares it, and renders and
// refuses by what it read: a column declared otherwise on one backend takes another
// text there (a quotient cut to a whole number, a text refused as too long, a figure
// kept with more places). The account set and the system database that this build
// makes are read alike on SQLite and PostgreSQL, column by column.
#include "platform/testing/backends.h"
#include "platform/testing/pgcluster.h"
#include "server/core/appserver.h"
#include "server/core/schema.h"
#include "server/core/testing/serverfixture.h"
#include "server/gate/gate.h"

#include <QMap>
#include <gtest/gtest.h>

using namespace vendrel;
using namespace vendrel::server;
using vendrel::server::testing::ServerFixture;

namespace {

// Every column of every table, as the gate reads it: its kind, its size, its places and
// digits, its width as a whole number, whether it refuses null.
QMap<QString, QString> columnsOf(db::Connection &db)
{
    const gate::Catalogue cat = gate::Catalogue::fromConnection(db);
    QMap<QString, QString> out;
    for (const QString &t : cat.tableNames()) {
        const gate::Catalogue::Table *table = cat.table(t);
        for (const gate::Column &c : table->columns)
            out.insert(t.toLower() + QLatin1Char('.') + c.name.toLower(),
                       QStringLiteral("kind %1 size %2 scale %3 precision %4 bits %5 not null %6")
                           .arg(int(c.type))
                           .arg(c.size)
                           .arg(c.scale)
                           .arg(c.precision)
                           .arg(c.bits)
                           .arg(c.notNull));
    }
    return out;
}

struct Read {
    QMap<QString, QString> account, system;
};

std::optional<Read> readBackend(db::Backend b, QString *why)
{
    auto fx = ServerFixture::create(b, why);
    if (!fx)
        return std::nullopt;
    return Read{columnsOf(fx->account()), columnsOf(fx->app().system())};
}

void expectAlike(const QMap<QString, QString> &lite, const QMap<QString, QString> &pg, const char *database)
{
    QStringList differing;
    for (auto it = lite.cbegin(); it != lite.cend(); ++it)
        if (pg.contains(it.key()) && pg.value(it.key()) != *it)
            differing << it.key() + QStringLiteral(": SQLite ") + *it + QStringLiteral(", PostgreSQL ") +
                             pg.value(it.key());
    for (auto it = lite.cbegin(); it != lite.cend(); ++it)
        if (!pg.contains(it.key()) && !it.key().startsWith(QLatin1String("sqlite_")))
            differing << it.key() + QStringLiteral(": on SQLite only");
    for (auto it = pg.cbegin(); it != pg.cend(); ++it)
        if (!lite.contains(it.key()))
            differing << it.key() + QStringLiteral(": on PostgreSQL only");
    EXPECT_TRUE(differing.isEmpty()) << database << ":\n" << differing.join(QLatin1Char('\n')).toStdString();
}

TEST(BackendCatalogues, EveryColumnIsReadAlikeOnSQLiteAndPostgreSQL)
{
    QString why;
    const std::optional<Read> lite = readBackend(db::Backend::SQLite, &why);
    ASSERT_TRUE(lite) << why.toStdString();
    const std::optional<Read> pg = readBackend(db::Backend::PostgreSQL, &why);
    if (!pg) {
        if (vendrel::testing::backendMayBeMissing(db::Backend::PostgreSQL))
            GTEST_SKIP() << why.toStdString();
        FAIL() << why.toStdString();
    }
    EXPECT_GT(lite->account.size(), 1000);
    expectAlike(lite->account, pg->account, "account set");
    expectAlike(lite->system, pg->system, "system database");
}

// On SQLite the step that declares those columns alike makes their tables again from
// their own statements: rows, column order, constraints, indexes and the key counter
// stay as they were; the step run again finds its work done.
TEST(BackendCatalogues, TheColumnsDeclaredAnewOnSQLiteKeepTheirTablesRowsIndexesAndCounters)
{
    db::ConnectionSettings settings;
    QString why;
    ASSERT_TRUE(vendrel::testing::freshDatabase(db::Backend::SQLite, QStringLiteral("declared"), &settings, &why))
        << why.toStdString();
    auto db = db::Connection::open(settings, db::uniqueConnectionName(QStringLiteral("declared")));
    // The tables as the earlier steps left them on SQLite (the settings row's points
    // standard added to its table later, as there).
    execTypedSql(*db, {"create table xt_accountset (accountsetid {id}, pagecount integer not null default 0)",
                       "alter table xt_accountset add column saleintegralnorm integer not null default 0",
                       "alter table xt_accountset add column repairdays integer not null default 0",
                       "create table aa_colconfig (colconfigid {id}, opid integer not null, formname varchar(50) not "
                       "null, gridname varchar(20) not null, indexid integer not null, length integer not null default "
                       "0, hideflag integer not null default 0)",
                       "create unique index aa_colconfig_key on aa_colconfig (opid, formname, gridname, indexid)",
                       "create table ep_engineeringdetail (engineeringdetailid {id}, engineeringid integer not null, "
                       "brandid integer, sn1 varchar(50), sn2 varchar(50), qty {qty} not null default 1)",
                       "create index ep_engineeringdetail_order on ep_engineeringdetail (engineeringid)"});
    db->exec(QStringLiteral("insert into xt_accountset (pagecount, saleintegralnorm, repairdays) values (30, 0.5, 7)"));
    for (int i = 1; i <= 3; ++i)
        db->exec(QStringLiteral("insert into aa_colconfig (opid, formname, gridname, indexid) values (1, 'f', 'g', ?)"),
                 {i});
    db->exec(QStringLiteral("delete from aa_colconfig where indexid = 3")); // the counter stays at 3
    db->exec(QStringLiteral("insert into ep_engineeringdetail (engineeringid, sn1, sn2) values (9, 'A1', null)"));

    const SchemaStep *step = nullptr;
    for (const SchemaStep *s : SchemaRegistry::instance().steps(SchemaTarget::AccountSet))
        if (s->id == QLatin1String("1516-sqlite-declared-types"))
            step = s;
    ASSERT_NE(step, nullptr);
    const auto declarations = [&] {
        return db
            ->query(QStringLiteral("select type, name, sql from sqlite_schema where name not like 'sqlite_%' "
                                   "order by type, name"))
            .rows;
    };
    step->apply(*db);
    const auto after = declarations();
    step->apply(*db);
    EXPECT_EQ(declarations(), after);

    const gate::Catalogue cat = gate::Catalogue::fromConnection(*db);
    const gate::Column *points = cat.table(QStringLiteral("xt_accountset"))->column(QStringLiteral("saleintegralnorm"));
    EXPECT_EQ(points->type, gate::ValueType::Decimal);
    EXPECT_EQ(points->scale, 4);
    EXPECT_TRUE(points->notNull);
    EXPECT_EQ(cat.table(QStringLiteral("aa_colconfig"))->column(QStringLiteral("gridname"))->size, 50);
    EXPECT_EQ(cat.table(QStringLiteral("ep_engineeringdetail"))->column(QStringLiteral("sn1"))->size, 0);
    EXPECT_EQ(db->columns(QStringLiteral("xt_accountset")),
              (QStringList{"accountsetid", "pagecount", "saleintegralnorm", "repairdays"}));

    EXPECT_EQ(db->query(QStringLiteral("select pagecount, saleintegralnorm, repairdays from xt_accountset")).rows,
              (QList<QVariantList>{{30, 0.5, 7}}));
    EXPECT_EQ(db->scalar(QStringLiteral("select count(*) from aa_colconfig")).toInt(), 2);
    EXPECT_EQ(
        db->scalar(QStringLiteral("select sql from sqlite_schema where name = 'aa_colconfig_key'")).toString(),
        QStringLiteral("CREATE UNIQUE INDEX aa_colconfig_key on aa_colconfig (opid, formname, gridname, indexid)"));
    EXPECT_THROW(db->exec(QStringLiteral(
                     "insert into aa_colconfig (opid, formname, gridname, indexid) values (1, 'f', 'g', 1)")),
                 db::DbError);
    EXPECT_THROW(db->exec(QStringLiteral("insert into aa_colconfig (opid, formname, indexid) values (1, 'f', 5)")),
                 db::DbError);
    EXPECT_EQ(db->insert(QStringLiteral("insert into aa_colconfig (opid, formname, gridname, indexid) values (1, 'f', "
                                        "'st_disreconditiondetail', 4)"),
                         {}, QStringLiteral("colconfigid")),
              4);
    EXPECT_EQ(db->scalar(QStringLiteral("select count(*) from sqlite_schema where name = 'ep_engineeringdetail_order'"))
                  .toInt(),
              1);
    EXPECT_EQ(db->scalar(QStringLiteral("select sn1 from ep_engineeringdetail where engineeringid = 9")).toString(),
              QStringLiteral("A1"));
}

} // namespace
