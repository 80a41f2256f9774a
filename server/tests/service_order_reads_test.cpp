// SPDX-License-Identifier: GPL-3.0-or-later
// The repair, installation and engineering order lists that read one customer's orders,
// on both backends: his orders of a year (a condition that names him and the days), and
// the settlement desks' tree of a customer (his orders of one state), read the rows of
// their days or state, not his orders of the years before.
#include "common/protocol.h"
#include "platform/db/changes.h"
#include "server/core/testing/methodtest.h"
#include "server/tests/step_count.h"

#include <gtest/gtest.h>

using namespace vendrel;
using namespace vendrel::server;
using vendrel::server::testing::MethodTest;
using vendrel::server::testing::texts;

namespace {

const QString kYear = QStringLiteral(" a.billdate>='2026-01-01' and a.billdate<'2027-01-01'");

// A service order table and its list.
struct Orders {
    const char *table, *key;
    int query;
    int ended; // the state of an ended order
};
constexpr Orders kOrders[] = {
    {"rp_repair", "repairid", 89, 4}, {"is_install", "installid", 75, 3}, {"ep_engineering", "engineeringid", 193, 4}};

class ServiceOrderReads : public MethodTest {
protected:
    void prepare() override
    {
        fx->clock().set(QDateTime(QDate(2026, 6, 20), QTime(10, 0)));
        customer = acc().insert("insert into aa_company (name, customer) values ('老客户', 1)", {}, "companyid");
        other = acc().insert("insert into aa_company (name, customer) values ('别的客户', 1)", {}, "companyid");
        // This year's orders of the customer: one waiting for its settlement, one checked,
        // one ended; one of another customer.
        const struct {
            const char *day;
            int state;
            bool his;
        } orders[] = {
            {"2026-06-10", 1, true}, {"2026-05-10", 2, true}, {"2026-03-01", 4, true}, {"2026-06-11", 1, false}};
        for (const Orders &t : kOrders)
            for (const auto &o : orders)
                acc().exec(QStringLiteral("insert into %1 (billcode, billdate, billstate, customerid, "
                                          "customerchargeflag) values ('NEW', ?, ?, ?, 0)")
                               .arg(QLatin1String(t.table)),
                           {QDateTime(QDate::fromString(QString::fromLatin1(o.day), Qt::ISODate), QTime(9, 0)), o.state,
                            o.his ? customer : other});
    }

    // 1,000 ended orders of the customer in each year from 2020 to 2025.
    void addEarlierYears()
    {
        for (const Orders &t : kOrders)
            for (int year = 2020; year <= 2025; ++year)
                acc().exec(QStringLiteral("insert into %1 (billcode, billdate, billstate, customerid, "
                                          "customerchargeflag) with recursive n(i) as (select 1 union all select "
                                          "i + 1 from n where i < 1000) select 'OLD', ?, ?, ?, 1 from n")
                               .arg(QLatin1String(t.table)),
                           {QDateTime(QDate(year, 6, 3), QTime(9, 0)), t.ended, customer});
    }

    qint64 customer = 0, other = 0;
};

// Each read answers the same rows after 6,000 ended orders of the customer of the years
// before, in nearly the same work: SQLite's steps; on PostgreSQL (after an analyze) the
// rows the lists' counts and pages read of the order tables, and the plans that name the
// indexes of the customer's days and of his states.
TEST_P(ServiceOrderReads, ACustomersOrdersOfDaysOrOfAStateReadNotHisYearsBefore)
{
    const QString c = QString::number(customer);
    struct Read {
        int query;
        QString condition;
    };
    QList<Read> reads;
    for (const Orders &t : kOrders) {
        reads.append({t.query, kYear + " and a.customerid=" + c});
        reads.append({t.query, " a.billstate=2 and a.customerchargeflag=0 and a.customerid=" + c});
    }
    const auto read = [&](int i) {
        SCOPED_TRACE(QString::number(reads[i].query).toStdString() + reads[i].condition.toStdString());
        return listPage(reads[i].query, reads[i].condition);
    };
    expectTheSameRowsInFewSteps(acc(), int(reads.size()), read, [&] { addEarlierYears(); });
    if (!acc().dialect().isPostgres())
        return;
    for (const Orders &t : kOrders)
        acc().exec(QStringLiteral("analyze ") + QLatin1String(t.table));
    const auto rowsRead = [&] {
        acc().exec("select pg_stat_force_next_flush()");
        return acc()
            .scalar("select sum(seq_tup_read + coalesce(idx_tup_fetch, 0)) from pg_stat_user_tables where relname "
                    "in ('rp_repair', 'is_install', 'ep_engineering')")
            .toLongLong();
    };
    for (int i = 0; i < int(reads.size()); ++i) {
        SCOPED_TRACE(reads[i].condition.toStdString());
        // The counts kept since the reads above are forgotten: each list counts again.
        db::ChangeCounters::instance().bumpEveryDatabase();
        const qint64 before = rowsRead();
        EXPECT_FALSE(read(i).rows.isEmpty());
        EXPECT_LT(rowsRead() - before, 1000);
    }
    for (const Orders &t : kOrders) {
        const QString table = QLatin1String(t.table);
        expectThePlanUses(acc(), table,
                          QStringLiteral("select a.%1 from %2 a where a.customerid = %3 and a.billdate >= "
                                         "'2026-01-01' order by a.billdate desc, a.%1 desc")
                              .arg(QLatin1String(t.key), table, c),
                          table + "_customerday");
        expectThePlanUses(acc(), table,
                          QStringLiteral("select a.%1 from %2 a where a.customerid = %3 and a.billstate = 2 "
                                         "order by a.billdate desc, a.%1 desc")
                              .arg(QLatin1String(t.key), table, c),
                          table + "_customerstate");
    }
}

INSTANTIATE_TEST_SUITE_P(Backends, ServiceOrderReads, ::testing::Values(db::Backend::SQLite, db::Backend::PostgreSQL),
                         [](const auto &info) { return vendrel::server::testing::backendName(info.param); });

} // namespace
