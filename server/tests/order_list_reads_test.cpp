// SPDX-License-Identifier: GPL-3.0-or-later
// The order families' lists, pickers and due-line counts on a set of years, on both
// backends: a partner's sales or purchase orders or rebate bills of a year, the orders
// still to audit, 引用销售订单 and 引用采购订单 (every order, and a maker's of a month) and
// the navigation page's due order lines (its counts and their reports) read the rows of
// their days, state, open orders or open rows, not the orders of the years before; the
// pickers' clause by the open lines each order keeps offers the orders that the clauses
// by the orders' rows offered.
#include "common/protocol.h"
#include "platform/db/changes.h"
#include "server/core/openorders.h"
#include "server/core/reminders.h"
#include "server/core/tableregistry.h"
#include "server/core/testing/methodtest.h"
#include "server/tests/step_count.h"

#include <array>
#include <gtest/gtest.h>
#include <tuple>
#include <vector>

using namespace vendrel;
using namespace vendrel::server;
using vendrel::server::testing::MethodTest;
using vendrel::server::testing::texts;

namespace {

// The pickers' clause (after their range): the audited orders with a row neither quoted
// whole nor closed, by the count of those rows each order keeps.
const QString kOpenOrders = QStringLiteral(" and a.openlines>0 and a.openlines<1000000");
// The clause before the orders kept that count: those orders found by their rows (the
// state as a range, which SQLite without statistics rates above them).
QString openOrdersByLines(const char *lines)
{
    return QStringLiteral(" and a.billstate between 1 and 1 and a.orderid in (select aa.orderid from %1 aa where "
                          "aa.qty>aa.referqty and aa.escqty=0)")
        .arg(QLatin1String(lines));
}

const QString kYear = QStringLiteral(" a.billdate>='2026-01-01' and a.billdate<'2027-01-01'");
const QString kJune = QStringLiteral(" a.billdate>='2026-06-01' and a.billdate<'2026-07-01'");

class OrderListReads : public MethodTest {
protected:
    void prepare() override
    {
        fx->clock().set(QDateTime(QDate(2026, 6, 20), QTime(10, 0)));
        acc().exec("update xt_accountset set ppahead = 3, ssahead = 3");
        customer = acc().insert("insert into aa_company (name, customer) values ('批发客户', 1)", {}, "companyid");
        maker = acc().insert("insert into aa_company (name, provider) values ('厂商', 1)", {}, "companyid");
        goods = acc().insert("insert into aa_goods (tablecode, name) values ('K1', '空调')", {}, "goodsid");
        // This year's orders: audited with a row open (due in two days), audited with a row
        // half quoted beside one quoted whole, audited and closed, audited and quoted whole,
        // and one still to audit with its row open.
        const struct {
            const char *day;
            int state;
            std::vector<std::array<int, 3>> rows; // qty, referqty, escqty
        } orders[] = {{"2026-06-10", 1, {{2, 0, 0}}},
                      {"2026-05-10", 1, {{4, 1, 0}, {2, 2, 0}}},
                      {"2026-06-12", 1, {{3, 1, 2}}},
                      {"2026-03-01", 1, {{2, 2, 0}}},
                      {"2026-06-19", 0, {{1, 0, 0}}}};
        for (const char *table : {"ss_order", "pp_order"}) {
            const QString t = QLatin1String(table);
            const QString partner = t == "ss_order" ? QStringLiteral("customerid") : QStringLiteral("providerid");
            for (const auto &o : orders) {
                const QDateTime day(QDate::fromString(QString::fromLatin1(o.day), Qt::ISODate), QTime(9, 0));
                const qint64 id = acc().insert(
                    QStringLiteral("insert into %1 (billcode, billdate, billstate, %2, "
                                   "revdate) values ('NEW', ?, ?, ?, ?)")
                        .arg(t, partner),
                    {day, o.state, t == "ss_order" ? customer : maker, QDateTime(QDate(2026, 6, 22), QTime(0, 0))},
                    "orderid");
                for (const auto &[qty, referred, closed] : o.rows)
                    acc().exec(QStringLiteral("insert into %1detail (orderid, goodsid, qty, referqty, notqty, escqty) "
                                              "values (?, ?, ?, ?, ?, ?)")
                                   .arg(t),
                               {id, goods, qty, referred, closed ? 0 : qty - referred, closed});
            }
        }
        for (const char *day : {"2026-02-01", "2026-06-05"})
            acc().exec("insert into ac_rebate (billcode, billdate, companyid, totalamount, billstate) "
                       "values ('NEW', ?, ?, 100, 1)",
                       {QDateTime(QDate::fromString(QString::fromLatin1(day), Qt::ISODate), QTime(9, 0)), customer});
        // Orders written here, not through their writers, count their open lines as a
        // set upgraded to the counts does.
        openorders::recountAll(acc());
    }

    // The navigation page's count of one column, as its statement runs for an administrator.
    RowPacket reminder(const char *column)
    {
        for (const auto &s :
             reminders::countStatements(acc(), fx->clock().now().date(), tables::Operator{-1, true, {}}))
            if (s.column == QLatin1String(column))
                return acc().query(s.sql, s.params);
        ADD_FAILURE() << "no count " << column;
        return {};
    }

    // 1,000 orders of the partner in each year from 2020 to 2025, audited, their row quoted
    // whole (or, one in four, closed), and as many rebate bills of the customer.
    void addEarlierYears()
    {
        for (int year = 2020; year <= 2025; ++year) {
            const QDateTime day(QDate(year, 6, 3), QTime(9, 0));
            for (const auto &[table, partner, id] :
                 {std::tuple{"ss_order", "customerid", customer}, {"pp_order", "providerid", maker}}) {
                const QString t = QLatin1String(table);
                acc().exec(QStringLiteral("insert into %1 (billcode, billdate, billstate, %2, revdate) with recursive "
                                          "n(i) as (select 1 union all select i + 1 from n where i < 1000) "
                                          "select 'OLD', ?, 1, ?, ? from n")
                               .arg(t, QLatin1String(partner)),
                           {day, id, day.addDays(7)});
                acc().exec(QStringLiteral("insert into %1detail (orderid, goodsid, qty, referqty, notqty, escqty) "
                                          "select orderid, ?, 4, case when orderid % 4 = 0 then 1 else 4 end, 0, "
                                          "case when orderid % 4 = 0 then 3 else 0 end from %1 where billcode = 'OLD' "
                                          "and billdate = ?")
                               .arg(t),
                           {goods, day});
            }
            acc().exec("insert into ac_rebate (billcode, billdate, companyid, totalamount, billstate) with recursive "
                       "n(i) as (select 1 union all select i + 1 from n where i < 1000) "
                       "select 'OLD', ?, ?, 100, 1 from n",
                       {day, customer});
        }
        openorders::recountAll(acc());
    }

    qint64 customer = 0, maker = 0, goods = 0;
};

// Each read answers the same rows after 6,000 orders of the partner (and 6,000 rebate
// bills) of the years before, in nearly the same work: SQLite's steps; on PostgreSQL
// (after an analyze) the rows the lists' counts and pages read of the order and rebate
// tables, the page by its keys too, and the plans that name the indexes of the partner's
// days, of the state's days, of the open and due orders and of the open and due rows.
TEST_P(OrderListReads, TheListsOfDaysStatesAndOpenRowsReadNotTheYearsBefore)
{
    const QString c = QString::number(customer), m = QString::number(maker);
    // The navigation page's condition of its due order lines' reports, three days ahead.
    const QString due = QStringLiteral(
        " and a.billstate=1 and ((datediff(day,convert(varchar,getdate(),23),a.revdate) between 0 and 3) or "
        "(datediff(day,convert(varchar,getdate(),23),a.revdate)<0)) and b.notqty>0 and b.escqty=0");
    const struct {
        const char *what;
        int query; // 0: a count of the navigation page; below 0: the line report of order family -1 - query
        QString condition;
        bool postgresBounded = true;
    } reads[] = {
        {"a customer's sales orders of a year", 50, kYear + " and a.customerid=" + c},
        {"the sales orders still to audit", 50, " a.billstate=0"},
        {"引用销售订单, every order", 50, " 1=1 and a.orderid>0" + kOpenOrders},
        {"a maker's purchase orders of a year", 39, kYear + " and a.providerid=" + m},
        {"the purchase orders still to audit", 39, " a.billstate=0"},
        {"引用采购订单 of a maker, this month", 39, " 1=1 and" + kJune + kOpenOrders + " and a.providerid=" + m},
        {"引用采购订单 of a maker, every order", 39, " 1=1 and a.orderid>0" + kOpenOrders + " and a.providerid=" + m},
        {"引用采购订单, every order", 39, " 1=1 and a.orderid>0" + kOpenOrders},
        {"a partner's rebate bills of a year", 156, kYear + " and a.companyid=" + c},
        {"SalesOrdersDue", 0, {}},
        {"PurOrdersDue", 0, {}},
        {"到/过期销售订单明细", -2, due},
        {"到/过期采购订单明细", -1, due},
    };
    const auto read = [&](int i) {
        SCOPED_TRACE(reads[i].what);
        if (reads[i].query < 0)
            return reportRows({QString::number(-1 - reads[i].query), "3", "", "", reads[i].condition});
        return reads[i].query ? listPage(reads[i].query, reads[i].condition) : reminder(reads[i].what);
    };
    expectTheSameRowsInFewSteps(acc(), int(std::size(reads)), read, [&] { addEarlierYears(); });
    if (!acc().dialect().isPostgres())
        return;
    for (const char *table : {"ss_order", "ss_orderdetail", "pp_order", "pp_orderdetail", "ac_rebate"})
        acc().exec(QStringLiteral("analyze ") + table);
    const auto rowsRead = [&] {
        acc().exec("select pg_stat_force_next_flush()");
        return acc()
            .scalar("select sum(seq_tup_read + coalesce(idx_tup_fetch, 0)) from pg_stat_user_tables where relname "
                    "in ('ss_order', 'ss_orderdetail', 'pp_order', 'pp_orderdetail', 'ac_rebate')")
            .toLongLong();
    };
    for (int i = 0; i < int(std::size(reads)); ++i) {
        if (!reads[i].postgresBounded)
            continue;
        SCOPED_TRACE(reads[i].what);
        // As often as clerks open it in a morning: PostgreSQL plans a prepared statement
        // for its parameters (the literals of the condition) the first five times, and
        // may then take its generic plan, which knows none of them.
        for (int run = 0; run < 8; ++run) {
            // The counts kept since the reads above are forgotten: each list counts again.
            db::ChangeCounters::instance().bumpEveryDatabase();
            const qint64 before = rowsRead();
            EXPECT_FALSE(read(i).rows.isEmpty());
            EXPECT_LT(rowsRead() - before, 1000) << "run " << run;
        }
    }
    const auto days = [](const char *table, const char *where) {
        return QStringLiteral("select a.orderid from %1 a where %2 and a.billdate >= '2026-01-01' and "
                              "a.billdate < '2027-01-01' order by a.billdate, a.orderid")
            .arg(QLatin1String(table), QLatin1String(where));
    };
    expectThePlanUses(acc(), "ss_order", days("ss_order", "a.customerid = 1"), "ss_order_customerday");
    expectThePlanUses(acc(), "ss_order", days("ss_order", "a.billstate = 0"), "ss_order_stateday");
    expectThePlanUses(acc(), "pp_order", days("pp_order", "a.providerid = 1"), "pp_order_providerday");
    expectThePlanUses(acc(), "pp_order", days("pp_order", "a.billstate = 0"), "pp_order_stateday");
    expectThePlanUses(acc(), "ac_rebate",
                      "select a.rebateid from ac_rebate a where a.companyid = 1 and a.billdate >= '2026-01-01' "
                      "order by a.billdate, a.rebateid",
                      "ac_rebate_companyday");
    for (const char *orders : {"ss_order", "pp_order"}) {
        const QString t = QLatin1String(orders);
        expectThePlanUses(acc(), t,
                          "select a.orderid from " + t + " a where a.openlines > 0 order by a.billdate, a.orderid",
                          t + "_open"); // an index of the open orders: _openlines, _openday or _openlinecount
        expectThePlanUses(acc(), t, "select a.orderid from " + t + " a where a.duelines > 0", t + "_duelines");
    }
    for (const char *lines : {"ss_orderdetail", "pp_orderdetail"}) {
        const QString t = QLatin1String(lines);
        expectThePlanUses(acc(), t, "select aa.orderid from " + t + " aa where aa.qty > aa.referqty and aa.escqty = 0",
                          t + "_open");
        expectThePlanUses(acc(), t, "select b.orderid from " + t + " b where b.notqty > 0 and b.escqty = 0",
                          t + "_due");
    }
}

// The pickers' clause by the open rows offers what the clause by each order's rows
// offered, with the orders of the years before and one order of two open rows: the
// audited orders with a row neither quoted whole nor closed, each once.
TEST_P(OrderListReads, ThePickersOfferTheOrdersTheyOfferedByEachOrdersRows)
{
    addEarlierYears();
    for (const char *table : {"ss_order", "pp_order"}) {
        const QString t = QLatin1String(table);
        const qint64 twoOpen = acc().insert(QStringLiteral("insert into %1 (billcode, billdate, billstate) values "
                                                           "('TWO', '2026-06-15 09:00:00', 1)")
                                                .arg(t),
                                            {}, "orderid");
        for (int i = 0; i < 2; ++i)
            acc().exec(QStringLiteral("insert into %1detail (orderid, goodsid, qty, referqty, notqty, escqty) values "
                                      "(?, ?, 2, 0, 2, 0)")
                           .arg(t),
                       {twoOpen, goods});
        // An order of no rows is offered by neither.
        acc().exec(
            QStringLiteral("insert into %1 (billcode, billdate, billstate) values ('NONE', '2026-06-15', 1)").arg(t));
    }
    openorders::recountAll(acc());
    const auto ids = [&](const char *table, const QString &where) {
        QStringList out;
        for (const auto &row : acc()
                                   .query(QStringLiteral("select a.orderid from %1 a where %2 order by a.orderid")
                                              .arg(QString::fromLatin1(table), where))
                                   .rows)
            out << row.value(0).toString();
        return out;
    };
    for (const auto &[table, lines, query] :
         {std::tuple{"ss_order", "ss_orderdetail", 50}, {"pp_order", "pp_orderdetail", 39}}) {
        SCOPED_TRACE(table);
        const QString byEachOrder =
            QStringLiteral(" a.billstate=1 and exists(select 1 from %1 aa where aa.orderid=a.orderid and "
                           "aa.qty>aa.referqty and aa.escqty=0)")
                .arg(QLatin1String(lines));
        const QStringList offered = ids(table, byEachOrder);
        EXPECT_EQ(offered.size(), 3); // this year's open, half quoted and two-row orders
        EXPECT_EQ(ids(table, QStringLiteral(" 1=1") + openOrdersByLines(lines)), offered);
        EXPECT_EQ(ids(table, QStringLiteral(" 1=1") + kOpenOrders), offered);
        QStringList listed;
        const RowPacket rows = listPage(query, QStringLiteral(" 1=1 and a.orderid>0") + kOpenOrders);
        for (int r = 0; r < rows.rows.size(); ++r)
            listed << rows.value(r, "orderid").toString();
        listed.sort();
        QStringList expected = offered;
        expected.sort();
        EXPECT_EQ(listed, expected);
    }
}

INSTANTIATE_TEST_SUITE_P(Backends, OrderListReads, ::testing::Values(db::Backend::SQLite, db::Backend::PostgreSQL),
                         [](const auto &info) { return vendrel::server::testing::backendName(info.param); });

} // namespace
