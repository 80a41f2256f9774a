// SPDX-License-Identifier: GPL-3.0-or-later
// The versions the database raises when a record's row changes (the service, work and
// delivery orders, the commission lines, the engineering orders' serial rows), on both
// backends: a change of what an editor shows raises the version once; a print count, a
// write of the values the row holds and a write of the version to itself raise nothing,
// so that an editor open on the record saves over them. Every column of those tables is
// one the trigger compares: a schema step that adds one makes the trigger anew. On
// PostgreSQL an update that changes nothing calls no trigger function.
#include "common/billversion.h"
#include "platform/db/transaction.h"
#include "server/core/schema.h"
#include "server/core/testing/methodtest.h"
#include "server/procs/bill_versions.h"

#include <gtest/gtest.h>

using namespace vendrel;
using namespace vendrel::server;
using vendrel::server::testing::MethodTest;

namespace {

class VersionRaisesTest : public MethodTest {
protected:
    qint64 version(const char *table, const char *key, qint64 id)
    {
        return acc()
            .scalar(
                QStringLiteral("select billversion from %1 where %2 = ?").arg(QLatin1String(table), QLatin1String(key)),
                {id})
            .toLongLong();
    }
    void update(const char *table, const char *key, qint64 id, const QString &set)
    {
        acc().exec(QStringLiteral("update %1 set %2 where %3 = ?").arg(QLatin1String(table), set, QLatin1String(key)),
                   {id});
    }
};

TEST_P(VersionRaisesTest, APrintOrARewriteOfTheSameValuesRaisesNoVersionAndAChangeDoes)
{
    const struct {
        const char *table, *key;
        const char *insert;   // a row holding linkman/remark/sn2 '甲' or amount 50
        const char *print;    // its print count's statement, or null
        const char *rewrites; // the values it holds written again, ';' between statements
        const char *change;   // a change an editor shows
    } cases[] = {
        {"is_install", "installid", "insert into is_install (billcode, linkman) values ('AZ1', '甲')", nullptr,
         "linkman = '甲';linkman = linkman, billcode = 'AZ1'", "linkman = '乙'"},
        {"rp_repair", "repairid", "insert into rp_repair (billcode, billstate, linkman) values ('WX1', 2, '甲')",
         nullptr, "linkman = '甲', billstate = 2", "billstate = 3"},
        {"ep_engineering", "engineeringid", "insert into ep_engineering (billcode, linkman) values ('GC1', '甲')",
         nullptr, "linkman = '甲'", "linkman = null"},
        {"aa_workdetail", "workdetailid",
         "insert into aa_workdetail (billtype, billstate, referbillid, remark) values (1, 1, 1, '甲')",
         "printqty = printqty + 1", "remark = '甲';printqty = printqty + 1, remark = '甲'", "remark = '乙'"},
        {"ex_express", "expressid", "insert into ex_express (billcode, linkman) values ('PS1', '甲')",
         "printqty1 = printqty1 + 1", "linkman = '甲';printqty1 = printqty1 + 1, linkman = '甲'", "linkman = '甲乙'"},
        {"aa_dispatchdetail", "dispatchdetailid",
         "insert into aa_dispatchdetail (billtype, referbilltype, referbillid, amount, remark) values (0, 1, 1, 50, "
         "'甲')",
         nullptr, "amount = amount, remark = '甲'", "amount = 60"},
        {"ep_engineeringsn", "engineeringsnid",
         "insert into ep_engineeringsn (engineeringid, engineeringdetailid, sn1, sn2) values (1, 1, 'A1', '甲')",
         nullptr, "sn2 = '甲', sn1 = 'A1'", "sn2 = null"},
    };
    QStringList covered;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.table);
        covered << QString::fromLatin1(c.table);
        const qint64 id = acc().insert(QString::fromUtf8(c.insert), {}, QString::fromLatin1(c.key));
        const qint64 read = version(c.table, c.key, id);
        if (c.print) {
            update(c.table, c.key, id, QString::fromLatin1(c.print));
            EXPECT_EQ(version(c.table, c.key, id), read) << "a print count";
        }
        for (const QString &set : QString::fromUtf8(c.rewrites).split(QLatin1Char(';'))) {
            update(c.table, c.key, id, set);
            EXPECT_EQ(version(c.table, c.key, id), read) << set.toStdString();
        }
        update(c.table, c.key, id, QStringLiteral("billversion = billversion"));
        EXPECT_EQ(version(c.table, c.key, id), read) << "the version written to itself";

        update(c.table, c.key, id, QString::fromUtf8(c.change));
        EXPECT_EQ(version(c.table, c.key, id), read + 1) << "a change raises it once";
        // A print beside a change back raises it once.
        if (c.print) {
            update(c.table, c.key, id,
                   QString::fromLatin1(c.print) + QStringLiteral(", ") +
                       QString::fromUtf8(c.rewrites).section(QLatin1Char(';'), 0, 0));
            EXPECT_EQ(version(c.table, c.key, id), read + 2);
        }
        // The version set by its writer (a bill method's raise) is not raised again.
        update(c.table, c.key, id,
               QStringLiteral("billversion = billversion + 1, ") +
                   QString::fromUtf8(c.rewrites).section(QLatin1Char(';'), 0, 0));
        EXPECT_EQ(version(c.table, c.key, id), read + (c.print ? 3 : 2));
    }
    QStringList raised;
    for (const bills::VersionedHeader &h : bills::changeRaised())
        raised << QString::fromLatin1(h.table);
    EXPECT_EQ(covered, raised) << "every record whose row raises its version has its case";
}

// Every column of a table whose row raises its version is compared by its trigger. A
// column added after the trigger was made is compared once raiseOnChange is run again, as
// the step that adds it must do; until then SQLite's trigger does not see it.
TEST_P(VersionRaisesTest, EveryColumnOfTheTablesIsOneTheTriggerCompares)
{
    // The salary rows keep a version made by a step of their own, after the others'.
    for (const bills::VersionedHeader &h : bills::changeRaised() + QList{bills::versionedSalaryRow()}) {
        SCOPED_TRACE(h.table);
        EXPECT_EQ(bills::unwatchedColumns(acc(), h), QStringList())
            << "a schema step added these columns without making the trigger anew (bills::raiseOnChange)";
    }
    const bills::VersionedHeader &h = bills::versionedSerialRow();
    acc().exec("alter table ep_engineeringsn add column checkedby varchar(20)");
    const qint64 id = acc().insert("insert into ep_engineeringsn (engineeringid, engineeringdetailid, sn1) values "
                                   "(1, 1, 'A1')",
                                   {}, "engineeringsnid");
    const bool sqlite = GetParam() == db::Backend::SQLite;
    EXPECT_EQ(bills::unwatchedColumns(acc(), h), sqlite ? QStringList{"checkedby"} : QStringList());
    update("ep_engineeringsn", "engineeringsnid", id, "checkedby = '甲'");
    EXPECT_EQ(version("ep_engineeringsn", "engineeringsnid", id), sqlite ? 0 : 1);
    bills::raiseOnChange(acc(), h);
    EXPECT_EQ(bills::unwatchedColumns(acc(), h), QStringList());
    update("ep_engineeringsn", "engineeringsnid", id, "checkedby = '乙'");
    EXPECT_EQ(version("ep_engineeringsn", "engineeringsnid", id), sqlite ? 1 : 2);
    update("ep_engineeringsn", "engineeringsnid", id, "checkedby = '乙'");
    EXPECT_EQ(version("ep_engineeringsn", "engineeringsnid", id), sqlite ? 1 : 2);
}

// PostgreSQL weighs the change in the trigger's condition: an update that changes
// nothing, or changes a print count alone, calls no function (the function ran at every
// update of these tables and made jsonb of both rows). The account set made before this
// form gets it from its schema step, and its rows raise as before; the step leaves
// SQLite's triggers as they are.
TEST_P(VersionRaisesTest, OnPostgresAnUpdateThatChangesNothingCallsNoTriggerFunction)
{
    const SchemaStep *step = nullptr;
    for (const SchemaStep *s : SchemaRegistry::instance().steps(SchemaTarget::AccountSet))
        if (s->id == QLatin1String("1531-version-triggers-compare-rows"))
            step = s;
    ASSERT_NE(step, nullptr);
    if (GetParam() == db::Backend::SQLite) {
        // SQLite's triggers are a condition and a statement already: the step leaves them.
        const QString triggers = QStringLiteral("select group_concat(sql, ';') from (select sql from sqlite_master "
                                                "where type = 'trigger' order by name)");
        const QString before = acc().scalar(triggers).toString();
        step->apply(acc());
        EXPECT_EQ(acc().scalar(triggers).toString(), before);
        EXPECT_FALSE(before.isEmpty());
        return;
    }
    const qint64 work =
        acc().insert("insert into aa_workdetail (billtype, billstate, referbillid, remark) values (1, 1, 1, '甲')", {},
                     "workdetailid");
    const qint64 repair =
        acc().insert("insert into rp_repair (billcode, billstate, linkman) values ('WX1', 2, '甲')", {}, "repairid");
    // The function's calls counted in this session (track_functions), not yet flushed to
    // the statistics: compared before and after.
    acc().exec("set track_functions = 'pl'");
    const auto calls = [&] {
        return acc()
            .scalar("select coalesce(pg_stat_get_xact_function_calls('aa_raisebillversion'::regproc), 0)")
            .toLongLong();
    };
    const auto rewrites = [&] {
        update("aa_workdetail", "workdetailid", work, "remark = '甲', printqty = printqty + 1");
        update("aa_workdetail", "workdetailid", work, "billstate = billstate");
        update("rp_repair", "repairid", repair, "linkman = '甲', billstate = 2");
    };
    for (const bool before : {true, false}) {
        SCOPED_TRACE(before ? "a set made before" : "the step made the triggers anew");
        if (before) {
            // The triggers of a set made before: a function called at every update.
            for (const bills::VersionedHeader &h : bills::changeRaised()) {
                acc().exec(QStringLiteral("drop trigger %1_billversion on %1").arg(QLatin1String(h.table)));
                bills::raiseOnEveryUpdate(acc(), h);
            }
            db::Transaction tx(acc());
            const qint64 v = version("rp_repair", "repairid", repair), called = calls();
            rewrites();
            EXPECT_EQ(calls() - called, 3);
            EXPECT_EQ(version("rp_repair", "repairid", repair), v + 1);
            continue;
        }
        step->apply(acc());
        db::Transaction tx(acc());
        const qint64 w = version("aa_workdetail", "workdetailid", work), r = version("rp_repair", "repairid", repair);
        const qint64 called = calls();
        rewrites();
        EXPECT_EQ(calls() - called, 0);
        EXPECT_EQ(version("aa_workdetail", "workdetailid", work), w);
        EXPECT_EQ(version("rp_repair", "repairid", repair), r);
        update("aa_workdetail", "workdetailid", work, "remark = '乙', printqty = printqty + 1");
        update("rp_repair", "repairid", repair, "billstate = 3");
        EXPECT_EQ(calls() - called, 2);
        EXPECT_EQ(version("aa_workdetail", "workdetailid", work), w + 1);
        EXPECT_EQ(version("rp_repair", "repairid", repair), r + 1);
    }
    for (const bills::VersionedHeader &h : bills::changeRaised())
        EXPECT_EQ(bills::unwatchedColumns(acc(), h), QStringList()) << h.table;
}

INSTANTIATE_TEST_SUITE_P(Backends, VersionRaisesTest, ::testing::Values(db::Backend::SQLite, db::Backend::PostgreSQL),
                         [](const auto &info) { return vendrel::server::testing::backendName(info.param); });

} // namespace
