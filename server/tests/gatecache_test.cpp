// SPDX-License-Identifier: GPL-3.0-or-later
// The fragment gate of an account set is read once and kept: a schema step that this
// process applies makes the next call read the tables again, and only then; a call whose
// read of the tables fails leaves the next one to read them, never the gate of before.
#include "server/core/gatecache.h"
#include "server/core/schema.h"
#include "server/core/testing/methodtest.h"

#include <gtest/gtest.h>

using namespace vendrel;
using namespace vendrel::server;
using vendrel::server::testing::MethodTest;

namespace {

class GateCacheTest : public MethodTest {};

TEST_P(GateCacheTest, ASchemaStepIsSeenByTheNextCallAndTheGateIsKeptOtherwise)
{
    db::Connection &db = fx->account();
    const auto before = gatecache::forConnection(db);
    EXPECT_EQ(gatecache::forConnection(db), before) << "kept between calls";
    EXPECT_EQ(before->catalogue().table(QStringLiteral("tb_late")), nullptr);

    SchemaRegistry late;
    late.add({QStringLiteral("9999-late"), SchemaTarget::AccountSet, [](db::Connection &c) {
                  c.exec(QStringLiteral("create table tb_late (lateid integer, name varchar(20))"));
              }});
    ASSERT_TRUE(applySchema(db, SchemaTarget::AccountSet, late).ok());

    const auto after = gatecache::forConnection(db);
    ASSERT_NE(after->catalogue().table(QStringLiteral("tb_late")), nullptr);
    EXPECT_TRUE(after->columnList(QStringLiteral("tb_late"), u"lateid,name").ok);
    EXPECT_EQ(gatecache::forConnection(db), after);
}

TEST_P(GateCacheTest, AReadOfTheTablesThatFailsAfterAStepLeavesTheNextCallToReadThemAgain)
{
    db::Connection &db = fx->account();
    const auto before = gatecache::forConnection(db);
    ASSERT_EQ(before->catalogue().table(QStringLiteral("tb_later")), nullptr);

    SchemaRegistry later;
    later.add({QStringLiteral("9999-later"), SchemaTarget::AccountSet, [](db::Connection &c) {
                   c.exec(QStringLiteral("create table tb_later (laterid integer, name varchar(20))"));
               }});
    ASSERT_TRUE(applySchema(db, SchemaTarget::AccountSet, later).ok());

    // Another worker's call, the first after the step, cannot read the tables (its
    // connection fails every statement, as when the server stops).
    auto failing = db::Connection::open(fx->app().databaseSettings(fx->accountDbName()),
                                        db::uniqueConnectionName(QStringLiteral("gatefail")));
    failing->interrupt();
    EXPECT_THROW(gatecache::forConnection(*failing), db::DbError);

    const auto after = gatecache::forConnection(db);
    EXPECT_NE(after, before) << "the gate of before the step was answered";
    ASSERT_NE(after->catalogue().table(QStringLiteral("tb_later")), nullptr);
    EXPECT_TRUE(after->columnList(QStringLiteral("tb_later"), u"laterid,name").ok);
}

INSTANTIATE_TEST_SUITE_P(Backends, GateCacheTest, ::testing::Values(db::Backend::SQLite, db::Backend::PostgreSQL),
                         [](const auto &info) { return vendrel::server::testing::backendName(info.param); });

} // namespace
