// SPDX-License-Identifier: GPL-3.0-or-later
// Every alias a numbered query lets a client's condition name is a relation of the
// statement the condition goes into, on both backends: a condition on any of them
// reads the list. An alias the statement does not join would pass the gate and fail in
// the database instead of being refused by name.
#include "common/protocol.h"
#include "server/core/testing/methodtest.h"
#include "server/queries/catalogue.h"

#include <gtest/gtest.h>

using namespace vendrel;
using namespace vendrel::server;
using vendrel::server::testing::MethodTest;

namespace {

class QueryAliasesTest : public MethodTest {};

TEST_P(QueryAliasesTest, EveryAliasAConditionMayNameIsJoined)
{
    actAs(1, true);
    int tried = 0;
    for (const int number : queries::Catalogue::instance().numbers()) {
        const queries::Entry &e = *queries::Catalogue::instance().find(number);
        if (e.searchOnly)
            continue; // takes no condition of the client's
        for (const queries::Alias &alias : e.aliases) {
            if (alias.table.isEmpty())
                continue; // a derived table: its columns are the entry's own
            const RowPacket shape = acc().query(QStringLiteral("select * from %1 where 1 = 0").arg(alias.table));
            ASSERT_FALSE(shape.fields.isEmpty()) << alias.table.toStdString();
            // The table's first column (its key) is never one the gate withholds.
            const QString column = alias.alias + QLatin1Char('.') + shape.fields.front().name;
            const QString condition = QStringLiteral(" (%1 is null or %1 is not null)").arg(column);
            const int before = logLines();
            const Answer a = simple(AA_Query, {"0", "0", QString::number(number), "1", condition});
            SCOPED_TRACE(
                QStringLiteral("query %1, alias %2 (%3)").arg(number).arg(alias.alias, alias.table).toStdString());
            EXPECT_EQ(a.status, S_OK_) << fx->errorLogLines().mid(before).join('\n').toStdString();
            ++tried;
        }
    }
    EXPECT_GT(tried, 100);
}

INSTANTIATE_TEST_SUITE_P(Backends, QueryAliasesTest, ::testing::Values(db::Backend::SQLite, db::Backend::PostgreSQL),
                         [](const auto &info) { return vendrel::server::testing::backendName(info.param); });

} // namespace
