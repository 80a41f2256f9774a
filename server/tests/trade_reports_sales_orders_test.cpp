// SPDX-License-Identifier: GPL-3.0-or-later
// The sales order reports (RE_AllReport family 1, numbers 2, 3 and 25) on both backends:
// ordered, sold and open quantities and amounts per goods and per line, the forms'
// condition fragments and the navigation page's two reminders narrowing the lines, the
// own-orders scope of a restricted operator, and 确认提醒: AA_Update1 "awoke=1" on the
// receipt lines of a purchase order line bought for a sales order, with its log line,
// and the confirmations the server refuses.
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

// The browse codes of the windows that send these reports: the sales order summary and detail windows.
const QStringList kReportWindows = {"2501702", "2501802"};

const QString kArrived =
    QStringLiteral(" and t.awoke=0 and t.referbilltype=1 and exists(select 1 from pp_orderdetail b1 where "
                   "b.orderdetailid=b1.referbillid and b1.referbilltype=2 and exists(select 1 from "
                   "pp_purchasedetail c left join pp_purchase d on c.purchaseid=d.purchaseid where "
                   "c.referbillid=b1.orderdetailid and c.referbilltype=1 and d.billtype=0))");

class SalesOrderReports : public MethodTest {
protected:
    void prepare() override
    {
        fx->clock().set(QDateTime(QDate(2026, 6, 20), QTime(10, 0)));
        zhang = acc().insert("insert into aa_company (name, fullname, customer) values ('张三', '张三家电', 1)", {},
                             "companyid");
        aircon = acc().insert("insert into aa_goods (tablecode, name) values ('K1', '空调')", {}, "goodsid");
        fridge = acc().insert("insert into aa_goods (tablecode, name) values ('B2', '冰箱')", {}, "goodsid");
        own = operatorWith(QStringList{"2700202"} + kReportWindows);
        other = operatorWith(kReportWindows);
        // X1 (audited, due 06-18, own): 10 空调 for 1170, 4 sold; 2 冰箱 for 200, all sold.
        due = order("X1", 1, "2026-06-18 00:00:00", own);
        dueAircon = line(due, aircon, 10, 1170, 4);
        line(due, fridge, 2, 200, 2);
        // X2 (open, due 06-30, another salesman): 5 空调 for 500, none sold.
        open = order("X2", 0, "2026-06-30 00:00:00", other);
        openAircon = line(open, aircon, 5, 500, 0);
        // 空调 of X1 bought on a purchase order line, received on an audited receipt
        // (two lines) and on one not audited yet; a return quotes a receipt row whose id
        // is the purchase order line's.
        bought = purchaseOrderLine(dueAircon);
        receipt = purchase("CG1", 0, 1);
        arrived = purchaseLine(receipt, 1, bought);
        arrived2 = purchaseLine(receipt, 1, bought);
        const qint64 pending = purchase("CG2", 0, 0);
        purchaseLine(pending, 1, purchaseOrderLine(openAircon));
        back = purchaseLine(purchase("TH1", 1, 1), 2, bought);
        plain = purchaseLine(receipt, 0, 0);
        // Orders written here, not through their writers: they count their open and due lines.
        openorders::recountAll(acc());
    }
    qint64 order(const char *code, int state, const char *revdate, qint64 salesman)
    {
        return acc().insert("insert into ss_order (billcode, billdate, customerid, billstate, revdate, salesmanid, "
                            "linkman) values (?, '2026-06-10 00:00:00', ?, ?, ?, ?, '李四')",
                            {code, zhang, state, revdate, salesman}, "orderid");
    }
    qint64 line(qint64 id, qint64 goods, int qty, int amount, int sold)
    {
        const qint64 row = acc().insert("insert into ss_orderdetail (orderid, goodsid, qty, goodsamount, referqty, "
                                        "notqty) values (?, ?, ?, ?, ?, ?)",
                                        {id, goods, qty, amount, sold, qty - sold}, "orderdetailid");
        openorders::recount(acc(), openorders::kSales, id);
        return row;
    }
    qint64 purchaseOrderLine(qint64 salesLine)
    {
        const qint64 po = acc().insert("insert into pp_order (billcode, billdate, billstate) values ('PO', "
                                       "'2026-06-11 00:00:00', 1)",
                                       {}, "orderid");
        return acc().insert("insert into pp_orderdetail (orderid, goodsid, qty, referbilltype, referbillid) "
                            "values (?, ?, 1, 2, ?)",
                            {po, aircon, salesLine}, "orderdetailid");
    }
    qint64 purchase(const char *code, int type, int state)
    {
        return acc().insert("insert into pp_purchase (billcode, billdate, billtype, billstate) values (?, "
                            "'2026-06-15 00:00:00', ?, ?)",
                            {code, type, state}, "purchaseid");
    }
    qint64 purchaseLine(qint64 bill, int referType, qint64 refer)
    {
        return acc().insert("insert into pp_purchasedetail (purchaseid, goodsid, qty, referbilltype, referbillid) "
                            "values (?, ?, 1, ?, ?)",
                            {bill, aircon, referType, refer}, "purchasedetailid");
    }
    RowPacket report(int number, const QString &condition, qint32 *status = nullptr)
    {
        return reportRows({"1", QString::number(number), "", "", condition, "", ""}, status);
    }
    static QStringList codes(const RowPacket &rows)
    {
        QStringList out;
        for (int r = 0; r < rows.rows.size(); ++r)
            out << rows.value(r, "by_billcode").toString() + QLatin1Char('/') + rows.value(r, "by_goodsno").toString();
        return out;
    }
    // 确认提醒 as the reminder list sends it.
    Answer confirm(qint64 orderLine, qint64 receiptBill, const QString &set = QStringLiteral("awoke=1"))
    {
        const QString where = QStringLiteral("referbilltype=1 and referbillid=%1").arg(orderLine);
        return simple(AA_Update1,
                      {"pp_purchasedetail", set, where, "", where, "1", "2", QString::number(fx->session().operatorId),
                       QString::number(receiptBill), "【确认提醒】采购单", ""});
    }
    int awoke(qint64 purchaseLine)
    {
        return acc().scalar("select awoke from pp_purchasedetail where purchasedetailid = ?", {purchaseLine}).toInt();
    }

    qint64 zhang = 0, aircon = 0, fridge = 0, own = 0, other = 0, due = 0, open = 0, dueAircon = 0, openAircon = 0;
    qint64 bought = 0, receipt = 0, arrived = 0, arrived2 = 0, back = 0, plain = 0;
};

TEST_P(SalesOrderReports, TheSummaryAndTheLinesShowOrderedSoldAndOpen)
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
    EXPECT_EQ(codes(lines), (QStringList{"X1/K1", "X1/B2", "X2/K1"}));
    EXPECT_EQ(lines.value(0, "by_orderid").toLongLong(), due);
    EXPECT_EQ(lines.value(0, "by_customer").toString(), QStringLiteral("张三"));
    EXPECT_EQ(lines.value(0, "by_linkman").toString(), QStringLiteral("李四"));
    EXPECT_DOUBLE_EQ(lines.value(0, "by_notamount").toDouble(), 702);
    EXPECT_DOUBLE_EQ(lines.value(0, "by_referrate").toDouble(), 40);
    EXPECT_FALSE(lines.value(0, "by_revdate").isNull());
}

// A line whose amount does not share out evenly over its quantity keeps the cents of
// its sold and open parts on both backends (whole amounts are integers on SQLite), each
// part to the cent as money is, and the goods summary adds up the lines' cents.
TEST_P(SalesOrderReports, TheSoldAndOpenAmountsKeepTheirCents)
{
    const qint64 third = order("X3", 1, "2026-06-30 00:00:00", own);
    line(third, fridge, 3, 100, 1);
    const RowPacket lines = report(3, " and a.billcode='X3'");
    ASSERT_EQ(lines.rows.size(), 1);
    EXPECT_EQ(lines.value(0, "by_referamount").toString(), "33.33");
    EXPECT_EQ(lines.value(0, "by_notamount").toString(), "66.67");
    const RowPacket goods = report(2, " and f.tablecode like '%B%'");
    ASSERT_EQ(goods.rows.size(), 1);
    EXPECT_EQ(goods.value(0, "by_referamount").toString(), "233.33");
    EXPECT_EQ(goods.value(0, "by_notamount").toString(), "66.67");
}

TEST_P(SalesOrderReports, EachFragmentOfTheFormsNarrowsTheLines)
{
    struct Case {
        int number;
        QString condition;
        QStringList lines;
    } cases[] = {
        {3, " and a.billdate>='2026-06-01' and a.billdate<='2026-06-30'", {"X1/K1", "X1/B2", "X2/K1"}},
        {3, " and a.billdate>='2026-05-01' and a.billdate<='2026-05-31'", {}},
        {3,
         " and (c.name like '%家电%' or c.fullname like '%家电%' or c.namecode like '%家电%')",
         {"X1/K1", "X1/B2", "X2/K1"}},
        {3, " and g.tablecode like '%K1%'", {"X1/K1", "X2/K1"}},
        // The summary's drill-down: its own goods alias and the row's goods.
        {3, " and f.tablecode like '%K%' and b.goodsid=" + QString::number(aircon), {"X1/K1", "X2/K1"}},
        {3, " and a.salesmanid=" + QString::number(other), {"X2/K1"}},
        {2, " and f.tablecode like '%B%'", {"/B2"}},
        // 到/过期销售订单明细, five days ahead: X1 is overdue with 6 to sell.
        {3,
         " and a.billstate=1 and ((datediff(day,convert(varchar,getdate(),23),a.revdate) between 0 and 5) or "
         "(datediff(day,convert(varchar,getdate(),23),a.revdate)<0)) and b.notqty>0 and b.escqty=0",
         {"X1/K1"}},
        // 销售订货到货明细: the two lines of the audited receipt, not the pending one.
        {25, kArrived, {"X1/K1", "X1/K1"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.condition.toStdString());
        EXPECT_EQ(codes(report(c.number, c.condition)), c.lines);
    }
    const RowPacket arrivals = report(25, kArrived);
    ASSERT_EQ(arrivals.rows.size(), 2);
    EXPECT_EQ(arrivals.value(0, "orderdetailid").toLongLong(), bought);
    EXPECT_EQ(arrivals.value(0, "purchaseid").toLongLong(), receipt);
    EXPECT_EQ(arrivals.value(0, "by_orderid").toLongLong(), due);
    // The list adds the line's figures up once by the line it names on both rows.
    EXPECT_EQ(arrivals.value(0, "by_orderdetailid").toLongLong(), dueAircon);
    EXPECT_EQ(arrivals.value(1, "by_orderdetailid").toLongLong(), dueAircon);

    qint32 st = 0;
    EXPECT_TRUE(report(2, " and g.tablecode like '%K1%'", &st).rows.isEmpty()) << "the summary has no g";
    EXPECT_EQ(st, E_FAIL_);
    EXPECT_TRUE(report(3, " and t.awoke=0", &st).rows.isEmpty()) << "only report 25 has t";
    EXPECT_EQ(st, E_FAIL_);
    EXPECT_TRUE(report(3, " and 1=1; delete from ss_order", &st).rows.isEmpty());
    EXPECT_EQ(st, E_FAIL_);
    EXPECT_EQ(acc().scalar("select count(*) from ss_order").toInt(), 2);
}

TEST_P(SalesOrderReports, ARestrictedOperatorSeesHisOwnOrders)
{
    actAs(own);
    EXPECT_EQ(codes(report(3, "")), (QStringList{"X1/K1", "X1/B2"}));
    EXPECT_DOUBLE_EQ(report(2, "").value(1, "by_qty").toDouble(), 10);
    actAs(operatorWith({"2700202"}));
    EXPECT_TRUE(report(25, kArrived).rows.isEmpty()) << "X1 is not his";
    actAs(own, true);
    EXPECT_EQ(codes(report(3, "")).size(), 3);
}

TEST_P(SalesOrderReports, AConfirmationMarksTheReceiptLinesOfTheOrderLineAndLogsIt)
{
    const Answer a = confirm(bought, receipt);
    ASSERT_EQ(a.status, S_OK_) << a.result.join('|').toStdString() << fx->errorLogLines().join('\n').toStdString();
    EXPECT_EQ(awoke(arrived), 1);
    EXPECT_EQ(awoke(arrived2), 1);
    EXPECT_EQ(awoke(back), 0) << "a return quoting a receipt row of the same id is not confirmed";
    EXPECT_EQ(count("select count(*) from xt_oplog where billid = ? and logflag = 2 and opcontent = ?",
                    {receipt, QStringLiteral("【确认提醒】采购单")}),
              1);
    EXPECT_TRUE(report(25, kArrived).rows.isEmpty()) << "the confirmed lines leave the reminder";
}

// A second receipt of the same order line, not audited yet when the first one's arrival is
// confirmed: the confirmation of the order line selects its line too, which keeps waiting
// and is listed once its receipt is audited.
TEST_P(SalesOrderReports, AConfirmationLeavesTheLinesOfReceiptsNotAuditedYetWaiting)
{
    const qint64 later = purchase("CG3", 0, 0);
    const qint64 arriving = purchaseLine(later, 1, bought);
    const Answer a = confirm(bought, receipt);
    ASSERT_EQ(a.status, S_OK_) << a.result.join('|').toStdString() << fx->errorLogLines().join('\n').toStdString();
    EXPECT_EQ(awoke(arrived) + awoke(arrived2), 2);
    EXPECT_EQ(awoke(arriving), 0);
    EXPECT_TRUE(report(25, kArrived).rows.isEmpty());
    acc().exec("update pp_purchase set billstate = 1 where purchaseid = ?", {later});
    EXPECT_EQ(codes(report(25, kArrived)), (QStringList{"X1/K1"})) << "the later arrival is listed";
    ASSERT_EQ(confirm(bought, later).status, S_OK_);
    EXPECT_EQ(awoke(arriving), 1);
}

// The navigation page's counts agree with its lists: X1's 空调 (overdue, 6 open) within
// five days ahead, and the two receipt lines until they are confirmed.
TEST_P(SalesOrderReports, TheNavigationPageCountsWhatTheListsShow)
{
    acc().exec("update xt_accountset set ssahead = 5");
    const auto counts = [&] {
        EXPECT_EQ(call(RE_AllReport, {texts({"100", "0", "", "", "", "", ""})}, kNoResult).status, S_OK_);
        const RowPacket row = fx->session().queryClt;
        return std::pair{row.value(0, "SalesOrdersDue").toInt(), row.value(0, "SaleOrderIn").toInt()};
    };
    EXPECT_EQ(counts(), (std::pair{1, 2}));
    acc().exec("update ss_order set billstate = 1");
    openorders::recountAll(acc());
    EXPECT_EQ(counts(), (std::pair{1, 2})) << "X2 is due in ten days";
    fx->clock().set(QDateTime(QDate(2026, 6, 25), QTime(10, 0)));
    EXPECT_EQ(counts(), (std::pair{2, 2}));
    ASSERT_EQ(confirm(bought, receipt).status, S_OK_);
    EXPECT_EQ(counts(), (std::pair{2, 0}));
}

TEST_P(SalesOrderReports, TheServerRefusesWhatIsNoConfirmation)
{
    const qint64 restricted = operatorWith({"2701202"});
    const qint64 outside = operatorWith({"2700202"});
    struct Case {
        const char *what;
        qint64 op;
        QString set;
        QString where; // empty: the confirmation's own
        QString message;
    } cases[] = {
        {"taking a confirmation back", 0, "awoke=0", {}, "保存失败！"},
        {"another column", 0, "awoke=1,qty=99", {}, "保存失败！"},
        {"a receipt line bought for no sales order", 0, "awoke=1", "purchasedetailid=" + QString::number(plain),
         "保存失败！"},
        {"an operator kept from the reminder", restricted, "awoke=1", {}, "您没有此项权限，请联系管理员！"},
        {"another salesman's order", outside, "awoke=1", {}, "您没有此项权限，请联系管理员！"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        actAs(c.op ? c.op : own, c.op == 0);
        const Answer a = c.where.isEmpty()
                             ? confirm(bought, receipt, c.set)
                             : simple(AA_Update1, {"pp_purchasedetail", c.set, c.where, "", c.where, "0"});
        EXPECT_NE(a.status, S_OK_);
        EXPECT_EQ(a.result.value(0), c.message);
        EXPECT_EQ(awoke(arrived) + awoke(arrived2) + awoke(plain), 0);
        EXPECT_DOUBLE_EQ(
            acc().scalar("select qty from pp_purchasedetail where purchasedetailid = ?", {arrived}).toDouble(), 1);
    }
    EXPECT_EQ(count("select count(*) from xt_oplog where opcontent = ?", {QStringLiteral("【确认提醒】采购单")}), 0);
}

// The reports of a period of audit days (审核日期) read the orders of those days by the
// audit date's index, also when their condition asks for the audited orders, which the
// state index would read every one of.
TEST_P(SalesOrderReports, APeriodOfAuditDaysReadsOnlyTheOrdersOfItsDays)
{
    expectAuditDaysReadOnlyTheirOrders(acc(), "ss_order", "customerid", zhang, fridge, due,
                                       [&](int number, const QString &condition) { return report(number, condition); });
}

INSTANTIATE_TEST_SUITE_P(Backends, SalesOrderReports, ::testing::Values(db::Backend::SQLite, db::Backend::PostgreSQL),
                         [](const auto &info) { return vendrel::server::testing::backendName(info.param); });

} // namespace
