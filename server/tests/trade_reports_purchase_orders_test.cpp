// SPDX-License-Identifier: GPL-3.0-or-later
// The purchase order reports (RE_AllReport family 0, numbers 2 and 3) on both backends:
// ordered, arrived and outstanding quantities and amounts per goods and per line, the
// forms' condition fragments (the lines' goods as f from the summary's drill-down and
// as g from their own form, and the navigation page's reminder of due orders) narrowing
// the lines, a bad fragment refused, the own-orders scope of a restricted operator, and
// the navigation page's count of due orders.
#include "common/protocol.h"
#include "order_report_steps.h"
#include "server/core/openorders.h"
#include "server/core/testing/methodtest.h"

#include <gtest/gtest.h>

using namespace vendrel;
using namespace vendrel::server;
using vendrel::server::testing::MethodTest;
using vendrel::server::testing::texts;

namespace {

// The browse codes of the windows that send these reports: the purchase order summary and detail windows.
const QStringList kReportWindows = {"2500502", "2500602"};

class PurchaseOrderReports : public MethodTest {
protected:
    void prepare() override
    {
        fx->clock().set(QDateTime(QDate(2026, 6, 20), QTime(10, 0)));
        haifeng = acc().insert("insert into aa_company (name, fullname, provider) values ('海风', '海风电器', 1)", {},
                               "companyid");
        aircon = acc().insert("insert into aa_goods (tablecode, name) values ('K1', '空调')", {}, "goodsid");
        fridge = acc().insert("insert into aa_goods (tablecode, name) values ('B2', '冰箱')", {}, "goodsid");
        own = operatorWith(QStringList{"2700202"} + kReportWindows);
        other = operatorWith(kReportWindows);
        // D1 (audited, due 06-18, own): 10 空调 for 1170, 4 arrived; 2 冰箱 for 200, all arrived.
        due = order("D1", 1, "2026-06-18 00:00:00", own);
        line(due, aircon, 10, 1170, 4);
        line(due, fridge, 2, 200, 2);
        // D2 (open, due 06-30, another salesman): 5 空调 for 500, none arrived.
        open = order("D2", 0, "2026-06-30 00:00:00", other);
        line(open, aircon, 5, 500, 0);
        // Orders written here, not through their writers: they count their open and due lines.
        openorders::recountAll(acc());
    }
    qint64 order(const char *code, int state, const char *revdate, qint64 salesman)
    {
        return acc().insert("insert into pp_order (billcode, billdate, providerid, billstate, revdate, salesmanid) "
                            "values (?, '2026-06-10 00:00:00', ?, ?, ?, ?)",
                            {code, haifeng, state, revdate, salesman}, "orderid");
    }
    void line(qint64 id, qint64 goods, int qty, int amount, int arrived)
    {
        acc().insert("insert into pp_orderdetail (orderid, goodsid, qty, goodsamount, referqty, notqty) "
                     "values (?, ?, ?, ?, ?, ?)",
                     {id, goods, qty, amount, arrived, qty - arrived}, "orderdetailid");
        openorders::recount(acc(), openorders::kPurchase, id);
    }
    RowPacket report(int number, const QString &condition, qint32 *status = nullptr)
    {
        return reportRows({"0", QString::number(number), "", "", condition, "", ""}, status);
    }
    static QStringList codes(const RowPacket &rows)
    {
        QStringList out;
        for (int r = 0; r < rows.rows.size(); ++r)
            out << rows.value(r, "by_billcode").toString() + QLatin1Char('/') + rows.value(r, "by_goodsno").toString();
        return out;
    }

    qint64 haifeng = 0, aircon = 0, fridge = 0, own = 0, other = 0, due = 0, open = 0;
};

TEST_P(PurchaseOrderReports, TheSummaryAndTheLinesShowOrderedArrivedAndOutstanding)
{
    const RowPacket goods = report(2, "");
    ASSERT_EQ(goods.rows.size(), 2);
    EXPECT_EQ(goods.value(0, "by_goodsno").toString(), QStringLiteral("B2"));
    EXPECT_EQ(goods.value(1, "by_goodsid").toLongLong(), aircon);
    EXPECT_DOUBLE_EQ(goods.value(1, "by_qty").toDouble(), 15);
    EXPECT_DOUBLE_EQ(goods.value(1, "by_goodsamount").toDouble(), 1670);
    EXPECT_DOUBLE_EQ(goods.value(1, "by_referqty").toDouble(), 4);
    EXPECT_DOUBLE_EQ(goods.value(1, "by_referamount").toDouble(), 468);
    EXPECT_DOUBLE_EQ(goods.value(1, "by_notqty").toDouble(), 11);
    EXPECT_DOUBLE_EQ(goods.value(1, "by_notamount").toDouble(), 1202);
    EXPECT_DOUBLE_EQ(goods.value(1, "by_referrate").toDouble(), 26.67);
    EXPECT_DOUBLE_EQ(goods.value(0, "by_referrate").toDouble(), 100);

    const RowPacket lines = report(3, "");
    EXPECT_EQ(codes(lines), (QStringList{"D1/K1", "D1/B2", "D2/K1"}));
    EXPECT_EQ(lines.value(0, "by_orderid").toLongLong(), due);
    EXPECT_EQ(lines.value(0, "by_provider").toString(), QStringLiteral("海风"));
    EXPECT_DOUBLE_EQ(lines.value(0, "by_notamount").toDouble(), 702);
    EXPECT_DOUBLE_EQ(lines.value(0, "by_referrate").toDouble(), 40);
}

// A line whose amount does not share out evenly over its quantity keeps the cents of
// its arrived and outstanding parts on both backends (whole amounts are integers on SQLite),
// each part to the cent as money is.
TEST_P(PurchaseOrderReports, TheArrivedAndOutstandingAmountsKeepTheirCents)
{
    line(order("D3", 1, "2026-06-30 00:00:00", own), fridge, 3, 100, 1);
    const RowPacket lines = report(3, " and a.billcode='D3'");
    ASSERT_EQ(lines.rows.size(), 1);
    EXPECT_EQ(lines.value(0, "by_referamount").toString(), "33.33");
    EXPECT_EQ(lines.value(0, "by_notamount").toString(), "66.67");
}

// Goods without a code stand first in the summary, on either backend.
TEST_P(PurchaseOrderReports, GoodsWithoutACodeStandFirstInTheSummary)
{
    const qint64 fan = acc().insert("insert into aa_goods (tablecode, name) values (null, '风扇')", {}, "goodsid");
    line(open, fan, 1, 50, 0);
    const RowPacket goods = report(2, "");
    ASSERT_EQ(goods.rows.size(), 3);
    EXPECT_EQ(goods.value(0, "by_goodsid").toLongLong(), fan);
    EXPECT_EQ(goods.value(1, "by_goodsid").toLongLong(), fridge);
    EXPECT_EQ(goods.value(2, "by_goodsid").toLongLong(), aircon);
}

TEST_P(PurchaseOrderReports, EachFragmentOfTheFormsNarrowsTheLines)
{
    struct Case {
        QString condition;
        QStringList lines; // of report 3
    } cases[] = {
        {" and a.billdate>='2026-06-01' and a.billdate<='2026-06-30'", {"D1/K1", "D1/B2", "D2/K1"}},
        {" and a.billdate>='2026-05-01' and a.billdate<='2026-05-31'", {}},
        {" and (c.name like '%电器%' or c.fullname like '%电器%' or c.namecode like '%电器%')",
         {"D1/K1", "D1/B2", "D2/K1"}},
        {" and g.tablecode like '%K1%'", {"D1/K1", "D2/K1"}},
        // The summary's drill-down: its own goods alias and the row's goods.
        {" and f.tablecode like '%K%' and b.goodsid=" + QString::number(aircon), {"D1/K1", "D2/K1"}},
        {" and a.salesmanid=" + QString::number(other), {"D2/K1"}},
        // The navigation page's due orders, five days ahead: D1 is overdue with 6 to come.
        {" and a.billstate=1 and ((datediff(day,convert(varchar,getdate(),23),a.revdate) between 0 and 5) or "
         "(datediff(day,convert(varchar,getdate(),23),a.revdate)<0)) and b.notqty>0 and b.escqty=0",
         {"D1/K1"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.condition.toStdString());
        EXPECT_EQ(codes(report(3, c.condition)), c.lines);
    }
    qint32 st = 0;
    EXPECT_TRUE(report(2, " and g.tablecode like '%K1%'", &st).rows.isEmpty()) << "the summary has no g";
    EXPECT_EQ(st, E_FAIL_);
    EXPECT_TRUE(report(3, " and 1=1; delete from pp_order", &st).rows.isEmpty());
    EXPECT_EQ(st, E_FAIL_);
    EXPECT_EQ(acc().scalar("select count(*) from pp_order").toInt(), 2);
}

TEST_P(PurchaseOrderReports, ARestrictedOperatorSeesHisOwnOrders)
{
    actAs(own);
    EXPECT_EQ(codes(report(3, "")), (QStringList{"D1/K1", "D1/B2"}));
    EXPECT_DOUBLE_EQ(report(2, "").value(1, "by_qty").toDouble(), 10);
    actAs(own, true);
    EXPECT_EQ(codes(report(3, "")).size(), 3);
}

// The navigation page's count agrees with its list of due orders: D1's 空调 (overdue, 6
// open) within five days ahead, D2 once audited and within reach, a closed line no more.
TEST_P(PurchaseOrderReports, TheNavigationPageCountsTheDueOrdersItsListShows)
{
    acc().exec("update xt_accountset set ppahead = 5");
    const auto counted = [&] {
        EXPECT_EQ(call(RE_AllReport, {texts({"100", "0", "", "", "", "", ""})}, kNoResult).status, S_OK_);
        return fx->session().queryClt.value(0, "PurOrdersDue").toInt();
    };
    EXPECT_EQ(counted(), 1);
    acc().exec("update pp_order set billstate = 1");
    openorders::recountAll(acc());
    EXPECT_EQ(counted(), 1) << "D2 is due in ten days";
    fx->clock().set(QDateTime(QDate(2026, 6, 25), QTime(10, 0)));
    EXPECT_EQ(counted(), 2);
    acc().exec("update pp_orderdetail set escqty = notqty where orderid = ?", {due});
    openorders::recountAll(acc());
    EXPECT_EQ(counted(), 1) << "a line closed by 终止";
}

// The reports of a period of audit days (审核日期) read the orders of those days by the
// audit date's index, also when their condition asks for the audited orders, which the
// state index would read every one of.
TEST_P(PurchaseOrderReports, APeriodOfAuditDaysReadsOnlyTheOrdersOfItsDays)
{
    expectAuditDaysReadOnlyTheirOrders(acc(), "pp_order", "providerid", haifeng, fridge, due,
                                       [&](int number, const QString &condition) { return report(number, condition); });
}

INSTANTIATE_TEST_SUITE_P(Backends, PurchaseOrderReports,
                         ::testing::Values(db::Backend::SQLite, db::Backend::PostgreSQL),
                         [](const auto &info) { return vendrel::server::testing::backendName(info.param); });

} // namespace
