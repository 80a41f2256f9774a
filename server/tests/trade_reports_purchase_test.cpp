// SPDX-License-Identifier: GPL-3.0-or-later
// The purchase receipt and return reports (RE_AllReport family 0, numbers 4 to 9) on
// both backends over bills saved and audited through the real bill save: the figures of
// the summaries by goods and by maker and of the lines, each condition fragment of the
// report forms narrowing the lines, a fragment naming what a line lacks refused, and the
// own-bills scope of a restricted operator.
#include "common/protocol.h"
#include "server/core/testing/methodtest.h"
#include "step_count.h"

#include <gtest/gtest.h>

using namespace vendrel;
using namespace vendrel::server;
using vendrel::server::testing::MethodTest;
using vendrel::server::testing::texts;

namespace {

// The browse codes of the windows that send these reports: the purchase receipt and return windows.
const QStringList kReportWindows = {"2500702", "2500802", "2500902", "2501002"};

const QString kRowColumns = QStringLiteral("storeid,goodsid,qty,oldprice,disc,newprice,taxrate,amount,taxamount,"
                                           "goodsamount,rebatesamount,pull,referqty,referbilltype,referbillid");

class PurchaseReports : public MethodTest {
protected:
    void prepare() override
    {
        fx->clock().set(QDateTime(QDate(2026, 6, 20), QTime(10, 0)));
        haifeng = acc().insert("insert into aa_company (name, fullname, provider) values ('海风', '海风电器', 1)", {},
                               "companyid");
        yuanshan = acc().insert("insert into aa_company (name, provider) values ('远山', 1)", {}, "companyid");
        store = acc().insert("insert into aa_store (name, typeflag) values ('一仓', 0)", {}, "storeid");
        store2 = acc().insert("insert into aa_store (name, typeflag) values ('二仓', 0)", {}, "storeid");
        aircon = acc().insert("insert into aa_goods (tablecode, name) values ('K1', '空调')", {}, "goodsid");
        fridge = acc().insert("insert into aa_goods (tablecode, name) values ('B2', '冰箱')", {}, "goodsid");
        department = acc().insert("insert into aa_department (name) values ('采购部')", {}, "departmentid");
        own = salesmanWith(QStringList{"2700202"} + kReportWindows);
        other = salesmanWith(kReportWindows);
        // R1: 海风, 2 空调 at 100 (amount 200, with tax 234), salesman own.
        received = bill(0, haifeng, own, 0, aircon, store, "2", "100", 0);
        // R2: 远山, 1 冰箱 at 50 pulled into 二仓, salesman other, the department's.
        pulled = bill(0, yuanshan, other, department, fridge, store2, "1", "50", 1);
        bill(0, haifeng, own, 0, aircon, store, "9", "100", 0, false); // open: counts nowhere
        // B1: 1 空调 back to 海风.
        returned = bill(1, haifeng, own, 0, aircon, store, "1", "100", 0);
    }

    qint64 bill(int billType, qint64 provider, qint64 salesman, qint64 dept, qint64 goods, qint64 where,
                const char *qty, const char *price, int pull, bool audited = true)
    {
        const QString row = QStringLiteral("%1,%2,%3,%4,1,%4,0.17,1,1,1,0,%5,0,0,0")
                                .arg(where)
                                .arg(goods)
                                .arg(QString::fromLatin1(qty), QString::fromLatin1(price))
                                .arg(pull);
        const QString cols = QStringLiteral("billdate,opid,billtype,providerid,salesmanid,departmentid");
        const QString vals = QStringLiteral("'2026-06-01',57,%1,%2,%3,%4")
                                 .arg(billType)
                                 .arg(provider)
                                 .arg(salesman)
                                 .arg(dept > 0 ? QString::number(dept) : QStringLiteral("null"));
        const QStringList head = {"0", "1", "1", "0",  "purchaseid",        cols, vals,
                                  "1", "0", "0", "57", audited ? "1" : "0", "0",  QString()};
        const Answer a = call(
            AA_EditBill,
            {texts(head), texts({kRowColumns, row, "purchasedetailid=0", QString(), "purchasedetailid", QString()}),
             texts({QString()}), texts({QString()}), QVariant()},
            4);
        EXPECT_EQ(a.status, S_OK_) << a.result.join('|').toStdString() << fx->errorLogLines().join('\n').toStdString();
        return acc().scalar("select max(purchaseid) from pp_purchase").toLongLong();
    }

    // 6,000 audited receipts and returns of 海风's, 1,000 billed on June billedDay and
    // audited on June 20 of each year from 2020 to 2025, each of a line of each of goods.
    void olderYears(int billedDay, const QList<qint64> &goods)
    {
        for (int year = 2020; year <= 2025; ++year)
            acc().exec("insert into pp_purchase (billcode, billdate, empdate, billtype, billstate, providerid) "
                       "with recursive n(i) as (select 1 union all select i + 1 from n where i < 1000) "
                       "select 'OLD', ?, ?, i % 2, 1, ? from n",
                       {QDateTime(QDate(year, 6, billedDay), QTime(9, 0)), QDateTime(QDate(year, 6, 20), QTime(9, 0)),
                        haifeng});
        for (const qint64 g : goods)
            acc().exec("insert into pp_purchasedetail (purchaseid, storeid, goodsid, qty, amount, goodsamount) "
                       "select purchaseid, ?, ?, 1, 10, 11.7 from pp_purchase where billcode = 'OLD'",
                       {store, g});
    }

    RowPacket report(int number, const QString &condition, qint32 *status = nullptr)
    {
        return reportRows({"0", QString::number(number), "", "", condition, "", ""}, status);
    }
    static QList<qint64> ids(const RowPacket &rows) { return columnIds(rows, "by_id"); }

    qint64 haifeng = 0, yuanshan = 0, store = 0, store2 = 0, aircon = 0, fridge = 0, department = 0, own = 0, other = 0;
    qint64 received = 0, pulled = 0, returned = 0;
};

TEST_P(PurchaseReports, SummariesAndLinesSumTheAuditedBillsOfTheirSide)
{
    RowPacket goods = report(4, " and a.billtype=0");
    ASSERT_EQ(ids(goods), (QList<qint64>{fridge, aircon}));
    EXPECT_EQ(goods.value(1, "by_name").toString(), QStringLiteral("K1"));
    EXPECT_DOUBLE_EQ(goods.value(1, "by_purchaseoutin_qty").toDouble(), 2); // the open bill's 9 count nowhere
    EXPECT_DOUBLE_EQ(goods.value(1, "by_purchaseoutin_amt").toDouble(), 200);
    EXPECT_DOUBLE_EQ(goods.value(1, "by_purchaseoutin_total").toDouble(), 234);

    RowPacket makers = report(5, "");
    ASSERT_EQ(ids(makers), (QList<qint64>{haifeng, yuanshan}));
    EXPECT_EQ(makers.value(0, "by_name").toString(), QStringLiteral("海风"));
    EXPECT_DOUBLE_EQ(makers.value(0, "by_purchaseoutin_amt").toDouble(), 200);

    EXPECT_TRUE(report(6, " and a.billtype=0").rows.isEmpty());
    RowPacket back = report(6, "");
    ASSERT_EQ(ids(back), (QList<qint64>{aircon}));
    EXPECT_DOUBLE_EQ(back.value(0, "by_purchaseoutin_qty").toDouble(), 1);
    EXPECT_EQ(ids(report(7, "")), (QList<qint64>{haifeng}));

    RowPacket lines = report(8, "");
    ASSERT_EQ(ids(lines), (QList<qint64>{received, pulled}));
    EXPECT_EQ(lines.value(1, "by_provider").toString(), QStringLiteral("远山"));
    EXPECT_EQ(lines.value(1, "by_store").toString(), QStringLiteral("二仓"));
    EXPECT_EQ(lines.value(1, "by_department").toString(), QStringLiteral("采购部"));
    EXPECT_DOUBLE_EQ(lines.value(1, "by_purchaseoutin_total").toDouble(), 58.5);
    EXPECT_EQ(ids(report(9, "")), (QList<qint64>{returned}));
}

TEST_P(PurchaseReports, EachFragmentOfTheFormsNarrowsTheLines)
{
    struct Case {
        QString condition;
        QList<qint64> bills; // of report 8
    } cases[] = {
        {" and a.billtype=0 and a.billdate>='2026-06-01' and a.billdate<='2026-06-30'", {received, pulled}},
        {" and a.billdate>='2026-05-01' and a.billdate<='2026-05-31'", {}},
        {" and convert(varchar,a.empdate,23)>='2026-06-20' and convert(varchar,a.empdate,23)<='2026-06-20'",
         {received, pulled}},
        {" and (c.name like '%电器%' or c.fullname like '%电器%' or c.namecode like '%电器%')", {received}},
        {" and f.tablecode like '%B2%'", {pulled}},
        {" and a.departmentid=" + QString::number(department), {pulled}},
        {" and a.salesmanid=" + QString::number(own), {received}},
        {" and b.pull=1", {pulled}},
        {" and b.storeid=" + QString::number(store), {received}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.condition.toStdString());
        EXPECT_EQ(ids(report(8, c.condition)), c.bills);
    }
    // A purchase line names no salesman of its own: such a fragment is refused.
    qint32 st = 0;
    EXPECT_TRUE(report(8, " and b.salesmanid=" + QString::number(own), &st).rows.isEmpty());
    EXPECT_EQ(st, E_FAIL_);
}

TEST_P(PurchaseReports, ARestrictedOperatorSeesHisOwnBills)
{
    actAs(own);
    EXPECT_EQ(ids(report(8, "")), (QList<qint64>{received}));
    EXPECT_EQ(ids(report(5, "")), (QList<qint64>{haifeng}));
    actAs(own, true);
    EXPECT_EQ(ids(report(8, "")), (QList<qint64>{received, pulled}));
}

// The summaries, the lines and the drill-down behind a maker's row read the purchase
// bills of their days by the bills' date index, also for one maker: years of his older
// bills add nothing to what SQLite runs for June, and the rows stay those of June.
TEST_P(PurchaseReports, APeriodReadsOnlyTheBillsOfItsDays)
{
    const QString june = " and a.billtype=0 and a.billdate>='2026-06-01' and a.billdate<='2026-06-30'";
    const struct {
        int number;
        QString condition;
    } requests[] = {{4, june}, {5, june}, {8, june}, {8, june + " and a.providerid=" + QString::number(haifeng)}};
    QList<RowPacket> before;
    QList<qint64> stepsBefore;
    for (const auto &r : requests) {
        const StepCount count(acc());
        before << report(r.number, r.condition);
        stepsBefore << count.steps();
        EXPECT_FALSE(before.last().rows.isEmpty()) << r.number;
    }
    // 3,000 audited receipts of 海风's of one line each, 500 on a day of each year from
    // 2020 to 2025.
    for (int year = 2020; year <= 2025; ++year)
        acc().exec("insert into pp_purchase (billcode, billdate, billtype, billstate, providerid) "
                   "with recursive n(i) as (select 1 union all select i + 1 from n where i < 500) "
                   "select 'OLD', ?, 0, 1, ? from n",
                   {QDateTime(QDate(year, 6, 3), QTime(9, 0)), haifeng});
    acc().exec("insert into pp_purchasedetail (purchaseid, storeid, goodsid, qty, amount, goodsamount) "
               "select purchaseid, ?, ?, 1, 10, 11.7 from pp_purchase where billcode = 'OLD'",
               {store, fridge});
    for (int i = 0; i < int(std::size(requests)); ++i) {
        SCOPED_TRACE(requests[i].condition.toStdString());
        const StepCount count(acc());
        const RowPacket after = report(requests[i].number, requests[i].condition);
        const qint64 steps = count.steps();
        EXPECT_EQ(after.rows, before[i].rows);
        EXPECT_LE(steps, 2 * stepsBefore[i] + 2000) << "before the old bills " << stepsBefore[i] << " steps";
    }
}

// The same reports of a period of audit days (审核日期) read the bills of those days by
// the state and audit date's index, not by the state's index every audited bill of the
// years: years of bills audited before add nothing to what SQLite runs, and the rows
// stay those of June 20; PostgreSQL, told to avoid full scans, walks that index.
TEST_P(PurchaseReports, APeriodOfAuditDaysReadsOnlyTheBillsOfItsDays)
{
    const QString audited =
        " and convert(varchar,a.empdate,23)>='2026-06-20' and convert(varchar,a.empdate,23)<='2026-06-20'";
    const struct {
        int number;
        QString condition;
    } requests[] = {
        {4, audited}, {7, audited}, {8, audited}, {10, audited + " and a.providerid=" + QString::number(haifeng)}};
    expectTheSameRowsInFewSteps(
        acc(), int(std::size(requests)), [&](int i) { return report(requests[i].number, requests[i].condition); },
        [&] { olderYears(3, {fridge}); });
    expectThePlanUses(acc(), "pp_purchase",
                      "select count(*) from pp_purchase a where a.billstate = 1 and a.billtype = 0 "
                      "and a.empdate >= '2026-06-20' and a.empdate < '2026-06-21'",
                      "pp_purchase_auditdate");
}

// The lines of one goods (the drill-down behind a goods row and the analyses' lines,
// b.goodsid) within a period of bill or audit days read the bills of those days by the
// indexes of the state and each date, and the lines of each, not every line of the
// goods of the years by the lines' goods index: years of receipts and returns of both
// goods add nothing to what SQLite runs, and the rows stay the same; PostgreSQL, told to
// avoid full scans, walks the bills' state and date index.
TEST_P(PurchaseReports, APeriodOfOneGoodsReadsOnlyTheLinesOfItsBills)
{
    const QString billed = " and a.billdate>='2026-06-01' and a.billdate<='2026-06-30'";
    const QString audited =
        " and convert(varchar,a.empdate,23)>='2026-06-20' and convert(varchar,a.empdate,23)<='2026-06-20'";
    const QString ofFridge = " and b.goodsid=" + QString::number(fridge);
    const QString ofAircon = " and b.goodsid=" + QString::number(aircon);
    const struct {
        int number;
        QString condition;
    } requests[] = {{8, " and a.billtype=0" + billed + ofFridge},
                    {9, audited + ofAircon},
                    {10, billed + ofAircon},
                    {11, audited + " and a.providerid=" + QString::number(haifeng) + ofAircon},
                    {4, billed + ofFridge}};
    expectTheSameRowsInFewSteps(
        acc(), int(std::size(requests)), [&](int i) { return report(requests[i].number, requests[i].condition); },
        [&] {
            olderYears(1, {fridge, aircon});
        });
    expectThePlanUses(acc(), "pp_purchasedetail",
                      "select count(*) from pp_purchasedetail b join pp_purchase a on a.purchaseid = "
                      "b.purchaseid where a.billstate = 1 and a.billdate >= '2026-06-01' and a.billdate < "
                      "'2026-07-01' and b.goodsid = " +
                          QString::number(fridge),
                      "pp_purchase_statedate");
}

INSTANTIATE_TEST_SUITE_P(Backends, PurchaseReports, ::testing::Values(db::Backend::SQLite, db::Backend::PostgreSQL),
                         [](const auto &info) { return vendrel::server::testing::backendName(info.param); });

} // namespace
