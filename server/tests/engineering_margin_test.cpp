// SPDX-License-Identifier: GPL-3.0-or-later
// The engineering orders' one cost and margin on both backends: one ended order with
// goods from the stores (the construction stock-out, a delivery, a work order's goods
// line), a delivery's return and a work order's goods line that came back, goods bought
// outside, an open stock bill and a cancelled work order shows the same goods' cost and
// 毛利 in the engineering reports (family 11) and in the turnover reports (family 4).
//
// The rows are written as the engineering steps and the stock keeper's audit leave them
// (an outgoing stock row's cost in its goodsamount, a work order's issue in the stock
// journal), so that each figure's source is in view.
#include "common/protocol.h"
#include "server/core/testing/methodtest.h"

#include <gtest/gtest.h>

using namespace vendrel;
using namespace vendrel::server;
using vendrel::server::testing::MethodTest;
using vendrel::server::testing::texts;

namespace {

class EngineeringMargin : public MethodTest {
protected:
    void prepare() override
    {
        customer = acc().insert("insert into aa_company (name, customer) values ('客户丙', 1)", {}, "companyid");
        store = acc().insert("insert into aa_store (name) values ('主仓')", {}, "storeid");
        goods = acc().insert("insert into aa_goods (tablecode, name) values ('G1', '空调')", {}, "goodsid");
        // Ended on 5 June, audited 6 June: contract 1500, service 300, materials 200 (营业额
        // 2000), other costs 40, information fee 60.
        order = acc().insert(
            "insert into ep_engineering (billcode, billstate, customerid, billdate, auditdate, factamount, "
            "totalamount, customerserviceamount, customergoodsamount, customertotalamount, othercostamount, "
            "providerinfoamount) values ('GC1', 4, ?, '2026-06-05 09:00:00', '2026-06-06 10:00:00', 1500, 1500, "
            "300, 200, 2000, 40, 60)",
            {customer}, "engineeringid");
        const qint64 row =
            acc().insert("insert into ep_engineeringdetail (engineeringid, goodsid, storeid, qty, amount, "
                         "goodsamount) values (?, ?, ?, 3, 1300, 1500)",
                         {order, goods, store}, "engineeringdetailid");
        // The contract's goods: 600 by the construction stock-out (a second one still open
        // has moved nothing), 200 delivered and 50 of it returned.
        stockBill(1, 1, 26, order, 0, 600);
        stockBill(1, 0, 26, order, 0, 999);
        const qint64 delivered =
            acc().insert("insert into ex_expressdetail (expressid, goodsid, storeid, qty, referbilltype, referbillid) "
                         "values (1, ?, ?, 1, 5, ?)",
                         {goods, store, row}, "expressdetailid");
        stockBill(1, 1, 4, 1, delivered, 200);
        stockBill(0, 1, 24, 1, delivered, 50);
        // A live work order: 2 out of the store at 30 and 1 of them back (30), whatever its
        // line's cost price says; 3 bought outside at 10 (30).
        const qint64 live = work(1);
        const qint64 issued = line(live, "2", "999", 0);
        journal(issued, "-2", "-60");
        journal(issued, "1", "30");
        line(live, "3", "10", 1);
        // A cancelled work order's goods cost nothing, from the store or bought outside.
        const qint64 cancelled = work(20);
        journal(line(cancelled, "2", "35", 0), "-2", "-70");
        line(cancelled, "1", "100", 1);
    }

    // A stock bill of one row: billtype 0 in, 1 out; its source type and bill, the row's source row.
    void stockBill(int billtype, int billstate, int referType, qint64 referBill, qint64 referRow, int cost)
    {
        const qint64 bill = acc().insert("insert into st_inout (billtype, billstate, referbilltype, referbillid) "
                                         "values (?, ?, ?, ?)",
                                         {billtype, billstate, referType, referBill}, "inoutid");
        acc().exec("insert into st_inoutdetail (inoutid, goodsid, storeid, qty, goodsamount, referbilltype, "
                   "referbillid) values (?, ?, ?, 1, ?, ?, ?)",
                   {bill, goods, store, cost, referType, referRow});
    }
    qint64 work(int state)
    {
        return acc().insert("insert into aa_workdetail (billtype, billstate, referbillid) values (2, ?, ?)",
                            {state, order}, "workdetailid");
    }
    qint64 line(qint64 workId, const char *qty, const char *cost, int outbuy)
    {
        return acc().insert("insert into aa_goodsdetail (workdetailid, goodsid, storeid, qty, costprice, outbuy) "
                            "values (?, ?, ?, ?, ?, ?)",
                            {workId, goods, store, QString::fromLatin1(qty), QString::fromLatin1(cost), outbuy},
                            "goodsdetailid");
    }
    // A journal line of the work orders' movements (family 50, engineering kind 2).
    void journal(qint64 lineId, const char *qty, const char *amount)
    {
        acc().exec("insert into st_stockjournal (family, kind, billid, detailid, goodsid, storeid, qty, price, amount) "
                   "values (50, 2, ?, ?, ?, ?, ?, 30, ?)",
                   {order, lineId, goods, store, QString::fromLatin1(qty), QString::fromLatin1(amount)});
    }

    RowPacket report(const QStringList &request) { return reportRows(request); }

    qint64 customer = 0, store = 0, goods = 0, order = 0;
};

// The goods' cost: 600 + 200 - 50 + 60 - 30 + 30 = 810; 毛利: 2000 - 810 - 40 - 60 = 1090.
// The turnover reports show no cost column: their 金额 less 毛利 is the three costs.
TEST_P(EngineeringMargin, BothReportsShowOneCostAndMarginOfAnOrder)
{
    constexpr double kGoodsCost = 810, kCosts = 810 + 40 + 60, kProfit = 1090;
    struct Engineering {
        QStringList request;
    } const engineering[] = {
        {{"11", "0", "2026-06-05", "2026-06-05"}},
        {{"11", "1", "2026-06-06", "2026-06-06"}},
        {{"11", "2", "20266", "20267"}},
        {{"11", "3", "20266", "20267"}},
        {{"11", "4"}},
        {{"11", "5"}},
    };
    for (const Engineering &e : engineering) {
        SCOPED_TRACE(e.request.join('|').toStdString());
        const RowPacket rows = report(e.request);
        ASSERT_EQ(rows.rows.size(), 1);
        EXPECT_DOUBLE_EQ(rows.value(0, QStringLiteral("by_cost_goodsamt")).toDouble(), kGoodsCost);
        EXPECT_DOUBLE_EQ(rows.value(0, QStringLiteral("by_cost_goodsamt")).toDouble() +
                             rows.value(0, QStringLiteral("by_cost_otheramt")).toDouble() +
                             rows.value(0, QStringLiteral("by_cost_infoamt")).toDouble(),
                         kCosts);
        EXPECT_DOUBLE_EQ(rows.value(0, QStringLiteral("by_profit")).toDouble(), kProfit);
    }
    struct Turnover {
        QStringList request;
        const char *amount, *profit;
    } const turnover[] = {
        {{"4", "0", "2026-06-05", "2026-06-05"}, "by_engineering_amt", "by_engineering_profit"},
        {{"4", "4", "2026-06-06", "2026-06-06"}, "by_total_amt", "by_total_profit"},
        {{"4", "1", "20266", "20267"}, "by_engineering_amt", "by_engineering_profit"},
        {{"4", "5", "20266", "20267"}, "by_total_amt", "by_total_profit"},
        {{"4", "3", "", "", " and a.by_billdate='2026-06-05'"}, "by_amt", "by_profit"},
        {{"4", "6", "", "", " and a.by_billdate='2026-06-06'"}, "by_amt", "by_profit"},
    };
    for (const Turnover &t : turnover) {
        SCOPED_TRACE(t.request.join('|').toStdString());
        const RowPacket rows = report(t.request);
        ASSERT_EQ(rows.rows.size(), 1);
        const double amount = rows.value(0, QString::fromLatin1(t.amount)).toDouble();
        const double profit = rows.value(0, QString::fromLatin1(t.profit)).toDouble();
        EXPECT_DOUBLE_EQ(amount, 2000);
        EXPECT_DOUBLE_EQ(profit, kProfit);
        EXPECT_DOUBLE_EQ(amount - profit, kCosts);
    }
}

INSTANTIATE_TEST_SUITE_P(Backends, EngineeringMargin, ::testing::Values(db::Backend::SQLite, db::Backend::PostgreSQL),
                         [](const auto &info) { return vendrel::server::testing::backendName(info.param); });

} // namespace
