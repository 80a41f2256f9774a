// SPDX-License-Identifier: GPL-3.0-or-later
// The sales out and return reports (RE_AllReport family 1, numbers 11 to 16) on both
// backends over bills saved and audited through the real bill save: the figures of the
// summaries and the lines, each condition fragment of the report forms narrowing the
// lines, the gate refusing a bad fragment with nothing run, the own-bills scope of a
// restricted operator and the profit withheld under 2702602.
#include "common/protocol.h"
#include "server/core/testing/methodtest.h"
#include "step_count.h"

#include <gtest/gtest.h>

using namespace vendrel;
using namespace vendrel::server;
using vendrel::server::testing::MethodTest;
using vendrel::server::testing::texts;

namespace {

// The browse codes of the windows that send these reports: the sales out and return windows.
const QStringList kReportWindows = {"2501902", "2502002", "2502102", "2502202"};

const QString kHeaderColumns =
    QStringLiteral("billtype,saletype,billdate,typeflag,opid,customerid,salesmanid,departmentid");
const QString kRowColumns = QStringLiteral("goodsid,storeid,qty,oldprice,disc,newprice,taxrate,amount,goodsamount,"
                                           "discamount,qift,deliver,typeflag,salesmanid");

class SalesReports : public MethodTest {
protected:
    void prepare() override
    {
        fx->clock().set(QDateTime(QDate(2026, 6, 20), QTime(10, 0)));
        wang = acc().insert("insert into aa_company (name, fullname, customer) values ('王五', '王五电器', 1)", {},
                            "companyid");
        oneil = acc().insert("insert into aa_company (name, customer) values ('O''Neil', 1)", {}, "companyid");
        store = acc().insert("insert into aa_store (name, typeflag) values ('一仓', 0)", {}, "storeid");
        store2 = acc().insert("insert into aa_store (name, typeflag) values ('二仓', 0)", {}, "storeid");
        aircon =
            acc().insert("insert into aa_goods (tablecode, name, costprice) values ('K1', '空调', 60)", {}, "goodsid");
        fridge =
            acc().insert("insert into aa_goods (tablecode, name, costprice) values ('B2', '冰箱', 30)", {}, "goodsid");
        department = acc().insert("insert into aa_department (name) values ('零售部')", {}, "departmentid");
        own = salesmanWith(QStringList{"2700202"} + kReportWindows);
        other = salesmanWith(kReportWindows);
        // S1: 王五, 2 空调 at 180 (amount 360, with tax 421.2, cost 120), salesman own.
        sold = bill(0, wang, own, {{aircon, store, "2", "180", 0, own}});
        // S2: O'Neil, 1 冰箱 at 100 delivered from 二仓, salesman other, the department's.
        delivered = bill(0, oneil, other, {{fridge, store2, "1", "100", 1, other}}, department);
        // Open: counts nowhere.
        bill(0, wang, own, {{aircon, store, "5", "180", 0, own}}, 0, false);
        // R1: 王五 returns 1 空调 at 180.
        returned = bill(1, wang, own, {{aircon, store, "1", "180", 0, own}});
    }

    struct Line {
        qint64 goods, store;
        const char *qty, *price;
        int deliver;
        qint64 salesman;
    };
    // A wholesale bill saved, and audited unless told.
    qint64 bill(int billType, qint64 customer, qint64 salesman, const QList<Line> &lines, qint64 dept = 0,
                bool audited = true)
    {
        QVariantList ins;
        for (const Line &l : lines) {
            const QString values = QStringLiteral("%1,%2,%3,%4,1,%4,0.17,1,1,0,0,%5,0,%6")
                                       .arg(l.goods)
                                       .arg(l.store)
                                       .arg(QString::fromLatin1(l.qty), QString::fromLatin1(l.price))
                                       .arg(l.deliver)
                                       .arg(l.salesman);
            ins << texts({kRowColumns, values, "saledetailid=0", QString(), "saledetailid"});
        }
        ins << QString();
        const QString values = QStringLiteral("%1,0,'2026-06-01',1,57,%2,%3,%4")
                                   .arg(billType)
                                   .arg(customer)
                                   .arg(salesman)
                                   .arg(dept > 0 ? QString::number(dept) : QStringLiteral("null"));
        const QStringList head = {"1",      "1",
                                  "1",      "0",
                                  "saleid", kHeaderColumns,
                                  values,   QString::number(lines.size()),
                                  "0",      "0",
                                  "57",     audited ? "1" : "0",
                                  "0",      "2",
                                  "",       "0"};
        const Answer a = call(AA_EditBill, {texts(head), ins, texts({QString()}), texts({QString()}), QVariant()}, 4);
        EXPECT_EQ(a.status, S_OK_) << a.result.join('|').toStdString() << fx->errorLogLines().join('\n').toStdString();
        return acc().scalar("select max(saleid) from ss_sale").toLongLong();
    }

    // 6,000 audited wholesale sales and returns of 王五's, 1,000 billed on June billedDay and
    // audited on June auditedDay of each year from 2020 to 2025, each of a line of each
    // of goods.
    void olderYears(int billedDay, int auditedDay, const QList<qint64> &goods)
    {
        for (int year = 2020; year <= 2025; ++year)
            acc().exec("insert into ss_sale (billcode, billdate, empdate, billtype, typeflag, billstate, customerid, "
                       "salesmanid) with recursive n(i) as (select 1 union all select i + 1 from n where i < 1000) "
                       "select 'OLD', ?, ?, i % 2, 1, 1, ?, ? from n",
                       {QDateTime(QDate(year, 6, billedDay), QTime(9, 0)),
                        QDateTime(QDate(year, 6, auditedDay), QTime(9, 0)), wang, own});
        for (const qint64 g : goods)
            acc().exec("insert into ss_saledetail (saleid, storeid, goodsid, qty, amount, goodsamount, costprice, "
                       "typeflag) select saleid, ?, ?, 1, 10, 11.7, 5, 0 from ss_sale where billcode = 'OLD'",
                       {store, g});
    }

    // The report's rows, or an empty packet with the status failed.
    RowPacket report(int number, const QString &condition, qint32 *status = nullptr)
    {
        return reportRows({"1", QString::number(number), "", "", condition, "", ""}, status);
    }
    static QList<qint64> ids(const RowPacket &rows) { return columnIds(rows, "by_id"); }

    qint64 wang = 0, oneil = 0, store = 0, store2 = 0, aircon = 0, fridge = 0, department = 0, own = 0, other = 0;
    qint64 sold = 0, delivered = 0, returned = 0;
};

TEST_P(SalesReports, SummariesAndLinesSumTheAuditedBillsOfTheirSide)
{
    RowPacket goods = report(11, " and a.billtype=0");
    ASSERT_EQ(goods.rows.size(), 2);
    EXPECT_EQ(ids(goods), (QList<qint64>{fridge, aircon})); // by goods code: B2, K1
    EXPECT_EQ(goods.value(1, "by_name").toString(), QStringLiteral("K1"));
    EXPECT_EQ(goods.value(1, "by_goodsname").toString(), QStringLiteral("空调"));
    EXPECT_DOUBLE_EQ(goods.value(1, "by_saleoutin_qty").toDouble(), 2); // the open bill's 5 count nowhere
    EXPECT_DOUBLE_EQ(goods.value(1, "by_saleoutin_amt").toDouble(), 360);
    EXPECT_DOUBLE_EQ(goods.value(1, "by_saleoutin_total").toDouble(), 421.2);
    EXPECT_DOUBLE_EQ(goods.value(1, "by_saleoutin_profit").toDouble(), 240);

    // Returns count only on their side: a condition asking for the other side finds nothing.
    EXPECT_TRUE(report(13, " and a.billtype=0").rows.isEmpty());
    RowPacket back = report(13, " and a.billtype=1");
    ASSERT_EQ(back.rows.size(), 1);
    EXPECT_EQ(back.value(0, "by_id").toLongLong(), aircon);
    EXPECT_DOUBLE_EQ(back.value(0, "by_saleoutin_qty").toDouble(), 1);

    RowPacket customers = report(12, "");
    EXPECT_EQ(ids(customers), (QList<qint64>{oneil, wang}));
    EXPECT_EQ(customers.value(1, "by_name").toString(), QStringLiteral("王五"));
    EXPECT_DOUBLE_EQ(customers.value(1, "by_saleoutin_total").toDouble(), 421.2);
    EXPECT_EQ(ids(report(14, "")), (QList<qint64>{wang}));

    RowPacket lines = report(15, "");
    ASSERT_EQ(lines.rows.size(), 2);
    EXPECT_EQ(ids(lines), (QList<qint64>{sold, delivered}));
    EXPECT_EQ(lines.value(0, "by_typeflag").toString(), QStringLiteral("批发"));
    EXPECT_EQ(lines.value(0, "by_saletype").toString(), QStringLiteral("普通销售"));
    EXPECT_EQ(lines.value(1, "by_customer").toString(), QStringLiteral("O'Neil"));
    EXPECT_EQ(lines.value(1, "by_store").toString(), QStringLiteral("二仓"));
    EXPECT_EQ(lines.value(1, "by_department").toString(), QStringLiteral("零售部"));
    EXPECT_DOUBLE_EQ(lines.value(0, "by_saleoutin_profit").toDouble(), 240);
    EXPECT_FALSE(lines.value(0, "by_billcode").toString().isEmpty());
    EXPECT_EQ(ids(report(16, "")), (QList<qint64>{returned}));
}

TEST_P(SalesReports, EachFragmentOfTheFormsNarrowsTheLines)
{
    const QString staff = QString::number(other);
    struct Case {
        QString condition;
        QList<qint64> bills; // of report 15
    } cases[] = {
        {" and a.billtype=0 and a.billdate>='2026-06-01' and a.billdate<='2026-06-30'", {sold, delivered}},
        {" and a.billdate>='2026-06-02' and a.billdate<='2026-06-30'", {}},
        {" and convert(varchar,a.empdate,23)>='2026-06-20' and convert(varchar,a.empdate,23)<='2026-06-20'",
         {sold, delivered}},
        {" and convert(varchar,a.empdate,23)>='2026-06-21' and convert(varchar,a.empdate,23)<='2026-06-30'", {}},
        {" and (c.name like '%O''Neil%' or c.fullname like '%O''Neil%' or c.namecode like '%O''Neil%')", {delivered}},
        {" and (c.name like '%电器%' or c.fullname like '%电器%' or c.namecode like '%电器%')", {sold}},
        {" and f.tablecode like '%K1%'", {sold}},
        {" and a.departmentid=" + QString::number(department), {delivered}},
        {" and b.salesmanid=" + staff, {delivered}},
        {" and a.typeflag=1", {sold, delivered}},
        {" and a.typeflag=0", {}},
        {" and a.saletype=0", {sold, delivered}},
        {" and b.deliver=1", {delivered}},
        {" and b.install=1", {}},
        {" and b.qift=1", {}},
        {" and b.storeid=" + QString::number(store), {sold}},
        {" and b.typeflag=0", {sold, delivered}},
        // The client's text never widens the report (to the open bill or the return): its
        // "or" stays inside its own bracket.
        {" and a.billtype=1 or 1=1", {sold, delivered}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.condition.toStdString());
        EXPECT_EQ(ids(report(15, c.condition)), c.bills);
    }
}

TEST_P(SalesReports, TheGateRefusesABadFragmentAndNothingRuns)
{
    const qint64 bills = count("select count(*) from ss_sale");
    for (const char *bad :
         {" and 1=1; delete from ss_sale", " and a.saleid in (select staffid from xt_authority)", " and x.name='a'"}) {
        SCOPED_TRACE(bad);
        qint32 st = 0;
        const RowPacket rows = report(15, QString::fromUtf8(bad), &st);
        EXPECT_EQ(st, E_FAIL_);
        EXPECT_TRUE(rows.rows.isEmpty());
    }
    EXPECT_EQ(count("select count(*) from ss_sale"), bills);
}

TEST_P(SalesReports, ARestrictedOperatorSeesHisOwnBillsAndNoProfitUnder2702602)
{
    actAs(own);
    EXPECT_EQ(ids(report(15, "")), (QList<qint64>{sold}));
    EXPECT_EQ(ids(report(12, "")), (QList<qint64>{wang}));
    EXPECT_DOUBLE_EQ(report(15, "").value(0, "by_saleoutin_profit").toDouble(), 240);

    const qint64 hidden = operatorWith(QStringList{"2702602"} + kReportWindows);
    actAs(hidden);
    RowPacket lines = report(15, "");
    ASSERT_EQ(lines.rows.size(), 2);
    EXPECT_TRUE(lines.value(0, "by_saleoutin_profit").isNull());
    EXPECT_DOUBLE_EQ(lines.value(0, "by_saleoutin_amt").toDouble(), 360);
    EXPECT_TRUE(report(11, "").value(0, "by_saleoutin_profit").isNull());
    qint32 st = 0;
    report(15, " and b.costprice>50", &st);
    EXPECT_EQ(st, E_FAIL_);

    // Administrators are bound by neither.
    actAs(hidden, true);
    EXPECT_DOUBLE_EQ(report(15, "").value(0, "by_saleoutin_profit").toDouble(), 240);
}

// Sales without a customer, one with none, one with 0 and one whose customer no longer
// exists, add up by customer to rows whose by_id the lines of 明细 add up to: those
// without one in one row of 0 (明细 "is null or =0"), the lost customer's in a row of
// its own id.
TEST_P(SalesReports, EachRowByCustomerIsWhatItsLinesAddUpTo)
{
    // The bill save wants a customer: each sale is saved for 王五 and then loses him.
    const struct {
        QVariant customer;
        const char *qty;
    } sales[] = {{QVariant(), "3"}, {0, "4"}, {99999, "5"}};
    for (const auto &sale : sales) {
        const qint64 id = bill(0, wang, own, {{fridge, store, sale.qty, "100", 0, own}});
        acc().exec("update ss_sale set customerid = ? where saleid = ?", {sale.customer, id});
    }
    const RowPacket rows = report(12, QString());
    EXPECT_EQ(rows.rows.size(), 4);
    double total = 0;
    for (int r = 0; r < rows.rows.size(); ++r) {
        const qint64 id = rows.value(r, "by_id").toLongLong();
        SCOPED_TRACE(id);
        const QString key = id > 0 ? QStringLiteral(" and a.customerid=%1").arg(id)
                                   : QStringLiteral(" and (a.customerid is null or a.customerid=0)");
        const RowPacket lines = report(15, key);
        double qty = 0;
        for (int l = 0; l < lines.rows.size(); ++l)
            qty += lines.value(l, "by_saleoutin_qty").toDouble();
        EXPECT_DOUBLE_EQ(qty, rows.value(r, "by_saleoutin_qty").toDouble());
        EXPECT_GT(qty, 0);
        total += qty;
    }
    EXPECT_DOUBLE_EQ(total, 15) << "S1 2, S2 1 and the three sales without a customer";
}

// The summaries, the line reports and the drill-down behind a summary row read the sale
// bills of their days by the bills' date index: years of older bills add nothing to what
// SQLite runs for June, and the rows stay those of June.
TEST_P(SalesReports, APeriodReadsOnlyTheBillsOfItsDays)
{
    const QString june = " and a.billtype=0 and a.billdate>='2026-06-01' and a.billdate<='2026-06-30'";
    const QString back = " and a.billtype=1 and a.billdate>='2026-06-01' and a.billdate<='2026-06-30'";
    const struct {
        int number;
        QString condition;
    } requests[] = {{11, june},
                    {12, june},
                    {13, back},
                    {15, june},
                    {15, june + " and b.goodsid=" + QString::number(aircon)},
                    {15, june + " and a.customerid=" + QString::number(wang)},
                    {16, back + " and b.typeflag=0"}};
    QList<RowPacket> before;
    QList<qint64> stepsBefore;
    for (const auto &r : requests) {
        const StepCount count(acc());
        before << report(r.number, r.condition);
        stepsBefore << count.steps();
        EXPECT_FALSE(before.last().rows.isEmpty()) << r.number;
    }
    // 3,000 audited sales and 3,000 returns of 王五's of one line of 冰箱 each, 500 of
    // each on a day of each year from 2020 to 2025.
    for (int year = 2020; year <= 2025; ++year)
        acc().exec("insert into ss_sale (billcode, billdate, billtype, typeflag, billstate, customerid, salesmanid) "
                   "with recursive n(i) as (select 1 union all select i + 1 from n where i < 1000) "
                   "select 'OLD', ?, i % 2, 1, 1, ?, ? from n",
                   {QDateTime(QDate(year, 6, 3), QTime(9, 0)), wang, own});
    acc().exec("insert into ss_saledetail (saleid, storeid, goodsid, qty, amount, goodsamount, costprice, typeflag) "
               "select saleid, ?, ?, 1, 10, 11.7, 5, 0 from ss_sale where billcode = 'OLD'",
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
// the audit date's index, also the drill-down behind a customer's row, which his index
// would read all of his bills by: years of bills audited before add nothing to what
// SQLite runs, and the rows stay those of June 20; PostgreSQL, told to avoid full
// scans, walks those indexes for the period.
TEST_P(SalesReports, APeriodOfAuditDaysReadsOnlyTheBillsOfItsDays)
{
    const QString audited =
        " and convert(varchar,a.empdate,23)>='2026-06-20' and convert(varchar,a.empdate,23)<='2026-06-20'";
    const struct {
        int number;
        QString condition;
    } requests[] = {{11, audited},
                    {12, audited},
                    {14, audited},
                    {15, audited},
                    {15, audited + " and a.customerid=" + QString::number(wang)},
                    {16, audited + " and a.customerid=" + QString::number(wang)}};
    expectTheSameRowsInFewSteps(
        acc(), int(std::size(requests)), [&](int i) { return report(requests[i].number, requests[i].condition); },
        [&] { olderYears(3, 20, {fridge}); });
    const QString days = " and a.empdate >= '2026-06-20' and a.empdate < '2026-06-21'";
    expectThePlanUses(acc(), "ss_sale", "select count(*) from ss_sale a where a.billstate = 1" + days,
                      "ss_sale_auditdate");
    expectThePlanUses(
        acc(), "ss_sale",
        "select count(*) from ss_sale a where a.billstate = 1 and a.customerid = " + QString::number(wang) + days,
        "ss_sale_customerauditdate");
}

// Under a bill kind (单据属性, a.typeflag) a period of audit or bill days reads the bills
// of that kind of those days by the index of the kind and that date, not every bill of
// the kind by its state index: years of wholesale bills billed and audited before add
// nothing to what SQLite runs; PostgreSQL, told to avoid full scans, walks those indexes.
TEST_P(SalesReports, APeriodOfOneKindReadsOnlyItsBillsOfTheDays)
{
    const QString audited = " and a.typeflag=1 and convert(varchar,a.empdate,23)>='2026-06-20' and "
                            "convert(varchar,a.empdate,23)<='2026-06-20'";
    const QString billed = " and a.typeflag=1 and a.billdate>='2026-06-01' and a.billdate<='2026-06-30'";
    const struct {
        int number;
        QString condition;
    } requests[] = {{11, audited}, {12, audited}, {15, audited}, {16, audited}, {11, billed}, {15, billed}};
    expectTheSameRowsInFewSteps(
        acc(), int(std::size(requests)), [&](int i) { return report(requests[i].number, requests[i].condition); },
        [&] { olderYears(20, 20, {fridge}); });
    expectThePlanUses(acc(), "ss_sale",
                      "select count(*) from ss_sale a where a.billstate = 1 and a.typeflag = 1 and a.empdate >= "
                      "'2026-06-20' and a.empdate < '2026-06-21'",
                      "ss_sale_typeflagauditdate");
    expectThePlanUses(acc(), "ss_sale",
                      "select count(*) from ss_sale a where a.billstate = 1 and a.typeflag = 1 and a.billdate >= "
                      "'2026-06-01' and a.billdate < '2026-07-01'",
                      "ss_sale_typeflagdate");
}

// The lines of one goods (the summary's drill-down behind a goods row, b.goodsid) within a
// period of bill or audit days read the bills of those days by their date indexes and
// the goods' lines of each, not every line of the goods of the years by the lines' goods
// index, which holds no date: years of sales and returns of both goods add nothing to
// what SQLite runs, and the rows stay the same; PostgreSQL, told to avoid full scans,
// walks the bills' date index.
TEST_P(SalesReports, APeriodOfOneGoodsReadsOnlyTheLinesOfItsBills)
{
    const QString billed = " and a.billdate>='2026-06-01' and a.billdate<='2026-06-30'";
    const QString audited =
        " and convert(varchar,a.empdate,23)>='2026-06-20' and convert(varchar,a.empdate,23)<='2026-06-20'";
    const QString ofFridge = " and b.goodsid=" + QString::number(fridge);
    const QString ofAircon = " and b.goodsid=" + QString::number(aircon);
    const struct {
        int number;
        QString condition;
    } requests[] = {{15, " and a.billtype=0" + billed + ofFridge},
                    {15, " and a.billtype=0" + audited + ofAircon},
                    {15, billed + " and a.customerid=" + QString::number(wang) + ofAircon},
                    {16, " and a.billtype=1" + billed + ofAircon},
                    {16, audited + ofAircon + " and b.typeflag=0"}};
    expectTheSameRowsInFewSteps(
        acc(), int(std::size(requests)), [&](int i) { return report(requests[i].number, requests[i].condition); },
        [&] {
            olderYears(1, 20, {fridge, aircon});
        });
    expectThePlanUses(acc(), "ss_saledetail",
                      "select count(*) from ss_sale a cross join ss_saledetail b where b.saleid = a.saleid and "
                      "a.billstate = 1 and a.billdate >= '2026-06-01' and a.billdate < '2026-07-01' and b.goodsid = " +
                          QString::number(fridge),
                      "ss_sale_billdate");
}

// A month's summaries and lines beside ten years of 200 bills a month (half of them 王五's,
// as a walk-in customer holds half of a shop's bills) answer the month's rows, and on
// PostgreSQL each of ten runs on the connection reads the month's bills and lines: the
// first five on plans for the month's days, the later ones on the plan it keeps, which may
// be the generic one that knows no day. (With the bills joined whole rather than through
// a subquery of the month's days, the plans for the month's days read every bill.)
TEST_P(SalesReports, AMonthsReportsReadTheMonthsBillsOnEveryRun)
{
    for (QDate month(2016, 6, 1); month <= QDate(2026, 6, 1); month = month.addMonths(1))
        acc().exec(
            QStringLiteral("insert into ss_sale (billcode, billdate, billtype, typeflag, billstate, customerid, "
                           "salesmanid) with recursive n(i) as (select 1 union all select i + 1 from n where "
                           "i < 200) select 'OLD', ?, 0, 1, 1, case when i % 2 = 0 then %1 else %2 end, ? from n")
                .arg(wang)
                .arg(oneil),
            {QDateTime(month.addDays(9), QTime(9, 0)), own});
    acc().exec("insert into ss_saledetail (saleid, storeid, goodsid, qty, amount, goodsamount, costprice, typeflag) "
               "select saleid, ?, ?, 1, 10, 11.7, 5, 0 from ss_sale where billcode = 'OLD'",
               {store, fridge});
    const QString june = " and a.billtype=0 and a.billdate>='2026-06-01' and a.billdate<='2026-06-30'";
    const struct {
        int number;
        QString condition;
        int rows; // the month's: two goods, two customers, 200 lines and S1's and S2's
    } requests[] = {
        {11, june, 2}, {12, june, 2}, {15, june, 202}, {15, june + " and a.customerid=" + QString::number(wang), 101}};
    if (acc().dialect().isPostgres())
        for (const char *table : {"ss_sale", "ss_saledetail"})
            acc().exec(QStringLiteral("analyze ") + table);
    const auto rowsRead = [&] {
        if (!acc().dialect().isPostgres())
            return qint64(0);
        acc().exec("select pg_stat_force_next_flush()");
        return acc()
            .scalar("select sum(seq_tup_read + coalesce(idx_tup_fetch, 0)) from pg_stat_user_tables where relname "
                    "in ('ss_sale', 'ss_saledetail')")
            .toLongLong();
    };
    for (const auto &r : requests) {
        SCOPED_TRACE(r.condition.toStdString());
        // As often as clerks open it in a morning: PostgreSQL plans a prepared statement
        // for its parameters the first five times and may then keep its generic plan.
        for (int run = 0; run < 10; ++run) {
            const qint64 before = rowsRead();
            EXPECT_EQ(report(r.number, r.condition).rows.size(), r.rows) << "run " << run;
            EXPECT_LT(rowsRead() - before, 1500) << "run " << run;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Backends, SalesReports, ::testing::Values(db::Backend::SQLite, db::Backend::PostgreSQL),
                         [](const auto &info) { return vendrel::server::testing::backendName(info.param); });

} // namespace
