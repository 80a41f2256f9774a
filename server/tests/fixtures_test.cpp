// SPDX-License-Identifier: GPL-3.0-or-later
// The test fixtures' own promises, on both backends: an account set copied from the
// template holds what the creation of an account set writes; copies never share rows;
// a copy is made while another copy is in use; each system database is a copy of its
// own, made on PostgreSQL only when reached; PostgreSQL copies made ahead in a pool go
// to one test each; a run that names a PostgreSQL server it cannot reach fails its
// PostgreSQL tests instead of skipping them.
#include "common/protocol.h"
#include "platform/testing/pgcluster.h"
#include "server/admin/accountsets.h"
#include "server/core/schema.h"
#include "server/core/testing/accounttemplate.h"
#include "server/core/testing/methodtest.h"

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QUuid>
#include <thread>
#include <vector>

using namespace vendrel;
using namespace vendrel::server;
using namespace vendrel::server::testing;

namespace {

class FixtureTest : public MethodTest {};

// Every table's rows, and the seeded rows themselves, of two account sets.
void expectSameSet(db::Connection &made, db::Connection &copy)
{
    const auto tables = [](db::Connection &c) {
        const RowPacket p = c.dialect().isPostgres()
            ? c.query("select table_name from information_schema.tables where table_schema=current_schema() "
                      "and table_type='BASE TABLE' order by table_name")
            : c.query("select name from sqlite_master where type='table' and name not like 'sqlite_%' order by name");
        QStringList out;
        for (const auto &r : p.rows)
            out << r[0].toString();
        return out;
    };
    const QStringList names = tables(made);
    ASSERT_EQ(tables(copy), names);
    for (const QString &t : names)
        EXPECT_EQ(copy.scalar("select count(*) from " + t).toLongLong(), made.scalar("select count(*) from " + t).toLongLong())
            << t.toStdString();
    for (const char *sql : {"select stepid from xt_schemasteps order by stepid",
                            "select companyid, tablecode, name, customer from aa_company order by companyid",
                            "select authorityid, name, sysflag from xt_authority order by authorityid",
                            "select staffid, authorityid from aa_staffauthority order by staffid",
                            "select staffid, name, loginflag, useflag from aa_staff order by staffid",
                            "select billconfigid, billtype, billmark, startno from xt_billconfig order by billconfigid",
                            "select state from xt_adminbootstrap"}) {
        const RowPacket a = made.query(sql), b = copy.query(sql);
        EXPECT_EQ(b.rows, a.rows) << sql;
    }
    // The settings row, but for the database's own name.
    const RowPacket a = made.query("select * from xt_accountset"), b = copy.query("select * from xt_accountset");
    ASSERT_EQ(a.rows.size(), 1);
    ASSERT_EQ(b.rows.size(), 1);
    for (const FieldDesc &f : a.fields)
        if (f.name.compare("databasename", Qt::CaseInsensitive) != 0)
            EXPECT_EQ(b.value(0, f.name), a.value(0, f.name)) << f.name.toStdString();
}

TEST_P(FixtureTest, ACopyHoldsWhatTheCreationOfASetWrites)
{
    // A set made by the server's creation, beside the fixture's copy.
    admin::AccountSetAdmin accounts(fx->adminEnv());
    const QString dbName = QStringLiteral("vmade_") + QUuid::createUuid().toString(QUuid::Id128).left(10);
    const auto o = accounts.create({QStringLiteral("新建"), dbName, kTemplateAdminLogin, kTemplateAdminPassword,
                                    kTemplateAdminPassword});
    ASSERT_TRUE(o.result.ok) << o.result.message.toStdString() << fx->errorLogLines().join(' ').toStdString();
    auto made = db::Connection::open(fx->app().databaseSettings(dbName), db::uniqueConnectionName("made"));
    expectSameSet(*made, acc());
    EXPECT_EQ(acc().scalar("select versionno from xt_accountset").toInt(), kSchemaVersion);
    EXPECT_EQ(acc().scalar("select databasename from xt_accountset").toString(), fx->accountDbName());
    EXPECT_EQ(acc().scalar("select name from aa_company where companyid=1").toString(), QStringLiteral("临时客户"));
    made.reset();
    accounts.remove(o.id);
}

TEST_P(FixtureTest, CopiesNeverSeeEachOthersRowsAndOneIsMadeWhileAnotherIsInUse)
{
    // The fixture's copy stays open (a connection and a transaction) while the next is made.
    acc().exec("begin");
    const qint64 mine = acc().insert("insert into aa_company (tablecode, name, customer) values ('A1', '甲', 1)", {},
                                     "companyid");
    QString why;
    auto other = ServerFixture::create(GetParam(), &why);
    ASSERT_TRUE(other) << why.toStdString();
    acc().exec("commit");
    const qint64 theirs = other->account().insert(
        "insert into aa_company (tablecode, name, customer) values ('B1', '乙', 1)", {}, "companyid");
    EXPECT_EQ(mine, theirs); // both the first key after the walk-in customer
    EXPECT_GT(mine, 1);
    EXPECT_EQ(count("select count(*) from aa_company where tablecode='B1'"), 0);
    EXPECT_EQ(other->account().scalar("select count(*) from aa_company where tablecode='A1'").toInt(), 0);
    EXPECT_EQ(count("select count(*) from aa_company"), 2);
}

// Each fixture's system database is its own, copied from the untouched template even
// after another fixture wrote to its copy. On PostgreSQL it is made only once the server
// reaches it, and dropped with its fixture.
TEST_P(FixtureTest, SystemDatabasesAreOwnCopiesMadeWhenReached)
{
    const auto databasesNamed = [&](const QString &name) {
        auto c = db::Connection::open(db::forDatabase(fx->app().options().dbServer, "postgres"),
                                      db::uniqueConnectionName("pgdbs"));
        return c->scalar("select count(*) from pg_database where datname=?", {name}).toInt();
    };
    const bool pg = GetParam() == db::Backend::PostgreSQL;
    QString why;
    auto other = ServerFixture::create(GetParam(), &why);
    ASSERT_TRUE(other) << why.toStdString();
    const QString otherSystem = other->app().options().systemDbName;
    if (pg)
        EXPECT_EQ(databasesNamed(otherSystem), 0) << "made before it was reached";

    fx->listAccountSet(QStringLiteral("甲帐套"), fx->accountDbName());
    const QString listed = QStringLiteral("select count(*) from xt_sysinfo where accountname='甲帐套'");
    EXPECT_EQ(fx->app().system().scalar(listed).toInt(), 1);
    EXPECT_EQ(other->app().system().scalar(listed).toInt(), 0);
    if (pg) {
        EXPECT_EQ(databasesNamed(otherSystem), 1);
        other.reset();
        auto maint = openMaintenance(fx->app().options().dbServer);
        const CopyState left = copyState(*maint, otherSystem);
        EXPECT_TRUE(!left.exists || left.released) << "left behind by its fixture";
    }
}

// An extra set of the fixture is a copy too, at the version asked for.
TEST_P(FixtureTest, AnExtraAccountSetIsACopyAtTheVersionAsked)
{
    const QString name = fx->createAccountDatabase(kSchemaVersion - 1);
    auto extra = db::Connection::open(fx->app().databaseSettings(name), db::uniqueConnectionName("extra"));
    EXPECT_EQ(extra->scalar("select versionno from xt_accountset").toInt(), kSchemaVersion - 1);
    EXPECT_EQ(extra->scalar("select count(*) from aa_company where companyid=1").toInt(), 1);
    EXPECT_EQ(extra->scalar("select databasename from xt_accountset").toString(), name);
}

INSTANTIATE_TEST_SUITE_P(Backends, FixtureTest, ::testing::Values(db::Backend::SQLite, db::Backend::PostgreSQL),
                         [](const auto &info) { return backendName(info.param); });

// The pool of ready PostgreSQL copies, over a template of the test's own (marked by a
// row of its own) that no other test knows: copies made ahead are the template's, each
// goes to one taker only (four takers at once from a pool of two all get copies of
// their own), a taken copy is made again in the background, and a released copy is
// dropped by later work.
TEST(FixturePool, PoolCopiesAreTheTemplatesTakenOnceRefilledAndDroppedWhenReleased)
{
    db::ConnectionSettings server;
    QString why;
    if (!vendrel::testing::freshServer(db::Backend::PostgreSQL, &server, &why))
        VENDREL_SKIP_OR_FAIL(db::Backend::PostgreSQL, why);
    auto maint = openMaintenance(server);
    const QString tag = QUuid::createUuid().toString(QUuid::Id128).left(10);
    const QString tpl = QStringLiteral("vtplx_") + tag;
    copyTemplateDatabase(server, accountTemplateName(server, maint.get()), tpl, maint.get());
    {
        auto t = db::Connection::open(db::forDatabase(server, tpl), db::uniqueConnectionName("pooltpl"));
        t->exec("insert into aa_company (tablecode, name, customer) values ('POOL', '模板标记', 1)");
    }
    QStringList made{tpl};
    {
        PoolRefill refill(server);
        refill.add(tpl);
        refill.add(tpl);
        refill.wait();
        ASSERT_EQ(poolCopies(*maint, tpl).size(), 2);

        std::vector<std::thread> takers;
        QStringList names;
        for (int i = 0; i < 4; ++i)
            names << QStringLiteral("vx%1_%2").arg(i).arg(tag);
        std::vector<QString> errors(names.size());
        for (int i = 0; i < names.size(); ++i)
            takers.emplace_back([&, i] {
                try {
                    copyTemplateDatabase(server, tpl, names[i]);
                } catch (const db::DbError &e) {
                    errors[size_t(i)] = e.text();
                }
            });
        for (auto &t : takers)
            t.join();
        made << names;
        for (int i = 0; i < names.size(); ++i) {
            SCOPED_TRACE(names[i].toStdString());
            EXPECT_EQ(errors[size_t(i)], QString());
            auto c = db::Connection::open(db::forDatabase(server, names[i]), db::uniqueConnectionName("pooltaken"));
            EXPECT_EQ(c->scalar("select count(*) from aa_company where tablecode='POOL'").toInt(), 1);
            EXPECT_EQ(c->scalar("select count(*) from aa_company").toInt(), 2);
        }
        EXPECT_TRUE(poolCopies(*maint, tpl).isEmpty()) << "four takers, two ready copies";

        copyTemplateDatabase(server, tpl, QStringLiteral("vxr_") + tag, maint.get(), &refill);
        made << QStringLiteral("vxr_") + tag;
        refill.wait();
        const QStringList again = poolCopies(*maint, tpl);
        EXPECT_EQ(again.size(), 1) << "each copy taken is made again";
        made << again;
    }

    const QString done = made.value(1);
    releaseCopy(*maint, done);
    EXPECT_TRUE(copyState(*maint, done).released);
    EXPECT_FALSE(copyState(*maint, made.value(2)).released);
    // Only this test's copies: other tests' released copies may be many on a busy
    // cluster, and each drop forces a checkpoint.
    dropReleasedCopies(*maint, 1000, tag);
    EXPECT_FALSE(copyState(*maint, done).exists);
    EXPECT_TRUE(copyState(*maint, made.value(2)).exists) << "only released copies go";
    for (const QString &name : std::as_const(made))
        maint->exec(QStringLiteral("drop database if exists %1").arg(maint->dialect().quoteIdent(name)));
}

// This binary again, with one PostgreSQL fixture test and a server that is not there.
TEST(FixtureBackends, AnUnreachablePostgreSqlServerFailsTheTestInsteadOfSkippingIt)
{
    quint16 dead = 0;
    {
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
        dead = probe.serverPort(); // closed again: nothing listens there
    }
    QTemporaryDir templates;
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("VENDREL_TEST_PG"), QStringLiteral("127.0.0.1:%1:vendrel").arg(dead));
    env.insert(QStringLiteral("VENDREL_TEST_TEMPLATES"), templates.path());
    for (const char *shards : {"GTEST_TOTAL_SHARDS", "GTEST_SHARD_INDEX", "GTEST_SHARD_STATUS_FILE"})
        env.remove(QString::fromLatin1(shards));
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=Backends/FixtureTest.AnExtraAccountSetIsACopyAtTheVersionAsked/PostgreSQL")});
    ASSERT_TRUE(child.waitForFinished(120000));
    const QString out = QString::fromUtf8(child.readAll());
    EXPECT_NE(child.exitCode(), 0) << out.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("[  FAILED  ]"))) << out.toStdString();
    EXPECT_FALSE(out.contains(QStringLiteral("[  SKIPPED ]"))) << out.toStdString();
}

} // namespace
