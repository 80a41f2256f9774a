// SPDX-License-Identifier: GPL-3.0-or-later
// The rebate reports (RE_AllReport family 0 numbers 12 to 14, family 1 numbers 18 to 20)
// on both backends: receipts or deliveries beside returns and the net total with their
// rebates per goods and per partner, the lines with their bill types (a return's
// figures negative, so that they add up to the summary's 合计), the forms' fragments
// including the summaries' drill-down keys, open bills left out, a refused fragment and
// the own-bills scope of a restricted operator.
#include "common/protocol.h"
#include "server/core/testing/methodtest.h"
#include "step_count.h"

#include <gtest/gtest.h>

using namespace vendrel;
using namespace vendrel::server;
using vendrel::server::testing::MethodTest;
using vendrel::server::testing::texts;

namespace {

// The browse codes of the windows that send these reports: the rebate report windows.
const QStringList kReportWindows = {"2501102", "2501202", "2502302", "2502402"};

// These tests work on one small set of bills for one goods, one maker and one customer, so that
// expected figures can be worked out by hand: a purchased piece is 100 without tax and 117 with
// it, a sold piece 200 and 234. The bills go straight into the tables by SQL, which leaves state,
// salesman and rebate free to choose for each bill. Changing a quantity or rebate in prepare()
// changes the literals expected in the tests.
class RebateReports : public MethodTest {
protected:
    void prepare() override
    {
        // The bills below are dated June 10 and 11, before this day, and the audit-day test later
        // stamps them with this same day.
        fx->clock().set(QDateTime(QDate(2026, 6, 20), QTime(10, 0)));
        maker = acc().insert("insert into aa_company (name, provider) values ('海风', 1)", {}, "companyid");
        customer = acc().insert("insert into aa_company (name, customer) values ('张三', 1)", {}, "companyid");
        aircon = acc().insert("insert into aa_goods (tablecode, name) values ('K1', '空调')", {}, "goodsid");
        // The id returned here plays two parts: the operator that actAs() takes on, and the
        // salesman written on CG1 and on the line of XS1. It must be set before the bills are
        // made.
        own = operatorWith(QStringList{"2700202"} + kReportWindows);
        // Purchases: 10 空调 received (rebate 50), 2 returned (rebate 10), 5 in an open receipt.
        purchase("CG1", 0, 1, 10, 30, own);
        // Without a salesman this return belongs to nobody, which is what separates CG1 from it in
        // the salesman fragment and in the restricted operator's view.
        purchase("TH1", 1, 1, 2, 5, 0);
        // State 0 is the open bill. Were it counted, the summary would show 15 received with a
        // rebate of 129 instead of 10 and 30.
        purchase("CG2", 0, 0, 5, 99, 0);
        // Sales: 4 delivered (rebate 8) by the line's own salesman, 1 returned (rebate 2).
        sale("XS1", 0, 4, 2, own);
        // Neither the return nor its line names a salesman, so a fragment on b.salesmanid finds
        // XS1 alone.
        sale("XT1", 1, 1, 2, 0);
    }
    // The rebate is that of the whole line and is stored as given, while amounts follow from qty:
    // 10 pieces give 1000 and 1170. A salesman of 0 is stored as null. The quantity stays positive
    // for a return too, as only billtype marks the direction.
    void purchase(const char *code, int type, int state, int qty, int rebate, qint64 salesman)
    {
        const qint64 id =
            acc().insert("insert into pp_purchase (billcode, billdate, billtype, billstate, providerid, "
                         "salesmanid) values (?, '2026-06-10 00:00:00', ?, ?, ?, ?)",
                         {code, type, state, maker, salesman ? QVariant(salesman) : QVariant()}, "purchaseid");
        acc().exec("insert into pp_purchasedetail (purchaseid, goodsid, qty, amount, goodsamount, rebatesamount) "
                   "values (?, ?, ?, ?, ?, ?)",
                   {id, aircon, qty, qty * 100, qty * 117, rebate});
    }
    // Unlike purchase(), this takes the rebate per piece, so 4 pieces at 2 store 8. The bill is
    // always in state 1, and the salesman goes on the line, not on the bill.
    void sale(const char *code, int type, int qty, int rebatePerPiece, qint64 lineSalesman)
    {
        const qint64 id = acc().insert("insert into ss_sale (billcode, billdate, billtype, billstate, customerid, "
                                       "linkman) values (?, '2026-06-11 00:00:00', ?, 1, ?, '李四')",
                                       {code, type, customer}, "saleid");
        acc().exec("insert into ss_saledetail (saleid, goodsid, qty, amount, goodsamount, rebatesamount, salesmanid) "
                   "values (?, ?, ?, ?, ?, ?, ?)",
                   {id, aircon, qty, qty * 200, qty * 234, qty * rebatePerPiece,
                    lineSalesman ? QVariant(lineSalesman) : QVariant()});
    }
    // The condition is a piece of SQL that starts with " and", or is empty for no narrowing. It
    // uses the aliases a for the bill, b for its line, c for the partner and f for the goods. Pass
    // status to tell a refused request from one that finds nothing.
    RowPacket report(int family, int number, const QString &condition, qint32 *status = nullptr)
    {
        return reportRows({QString::number(family), QString::number(number), "", "", condition, "", ""}, status);
    }
    // Turns each row into one text such as "K1|10|1000", in the order of the fields asked for, so
    // whole results compare in one step and row order counts.
    static QStringList rows(const RowPacket &p, const QStringList &fields)
    {
        QStringList out;
        for (int r = 0; r < p.rows.size(); ++r) {
            QStringList one;
            for (const QString &f : fields) {
                const QVariant v = p.value(r, f);
                // Numbers go through double so that an integer and a decimal of equal value give
                // the same text whichever type the backend returns. QString::number keeps six
                // significant digits, so an id or amount of 1,000,000 or more would no longer
                // match its plain digits.
                one << (v.typeId() == QMetaType::QString ? v.toString() : QString::number(v.toDouble()));
            }
            out << one.join('|');
        }
        return out;
    }

    qint64 maker = 0, customer = 0, aircon = 0, own = 0;
};

TEST_P(RebateReports, SummariesSetReturnsBesideReceiptsAndDeliveriesWithTheirRebates)
{
    const QStringList purchase = {"by_name",
                                  "by_purchasein_qty",
                                  "by_purchasein_amt",
                                  "by_purchasein_rebates",
                                  "by_purchaseout_qty",
                                  "by_purchaseout_total",
                                  "by_purchaseout_rebates",
                                  "by_total_qty",
                                  "by_total_rebates"};
    // The totals are receipts less returns: 10 - 2 = 8 pieces and 30 - 5 = 25 of rebate. The 234
    // is the returned 2 pieces at 117.
    EXPECT_EQ(rows(report(0, 12, ""), purchase), QStringList{"K1|10|1000|30|2|234|5|8|25"});
    EXPECT_EQ(rows(report(0, 13, ""), QStringList{"by_id", "by_name", "by_total_amt"}),
              QStringList{QString::number(maker) + "|海风|800"});
    const QStringList sales = {"by_name",           "by_saleout_qty", "by_saleout_rebates", "by_salein_qty",
                               "by_salein_rebates", "by_total_qty",   "by_total_total",     "by_total_rebates"};
    // Here deliveries come first and returns are taken off: 4 - 1 = 3 pieces, 3 * 234 = 702 with
    // tax, and 8 - 2 = 6 of rebate.
    EXPECT_EQ(rows(report(1, 18, ""), sales), QStringList{"K1|4|8|1|2|3|702|6"});
    EXPECT_EQ(rows(report(1, 19, ""), QStringList{"by_id", "by_name"}),
              QStringList{QString::number(customer) + "|张三"});
}

TEST_P(RebateReports, TheLinesNameTheirBillsAndTakeTheFormsFragments)
{
    // The fragment with the doubled quote searches for 海 followed by one quote character, since
    // SQL reads two quotes inside a literal as one. The maker is named 海风, so no line fits.
    struct Case {
        int family, number;
        QString condition;
        QStringList lines; // by_billtype|by_billcode|qty|rebate
    } cases[] = {
        {0, 14, "", {"采购入库|CG1|10|30", "采购退货|TH1|-2|-5"}},
        {0,
         14,
         " and a.providerid=" + QString::number(maker) + " and b.goodsid=" + QString::number(aircon),
         {"采购入库|CG1|10|30", "采购退货|TH1|-2|-5"}},
        {0, 14, " and a.salesmanid=" + QString::number(own), {"采购入库|CG1|10|30"}},
        {0, 14, " and (c.name like '%海''%' or c.fullname like '%海''%' or c.namecode like '%海''%')", {}},
        {1,
         20,
         " and a.billdate>='2026-06-01' and a.billdate<='2026-06-20'",
         {"销售出库|XS1|4|8", "销售退货|XT1|-1|-2"}},
        {1, 20, " and b.salesmanid=" + QString::number(own), {"销售出库|XS1|4|8"}},
        {1,
         20,
         " and a.customerid=" + QString::number(customer) + " and f.tablecode like '%K%'",
         {"销售出库|XS1|4|8", "销售退货|XT1|-1|-2"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.condition.toStdString());
        // The rebate field of the purchase lines has a double e that the quantity field lacks, so
        // one name can't be built from the other.
        const QString rebate = c.family == 0 ? "by_purchaseeoutin_rebates" : "by_saleoutin_rebates";
        const QString qty = c.family == 0 ? "by_purchaseoutin_qty" : "by_saleoutin_qty";
        EXPECT_EQ(rows(report(c.family, c.number, c.condition), {"by_billtype", "by_billcode", qty, rebate}), c.lines);
    }
    // Row 0 is the delivery XS1, as in the cases above. Its salesman is stored only on the line,
    // so a filled by_salesman has to come from there.
    const RowPacket sale = report(1, 20, "");
    EXPECT_EQ(sale.value(0, "by_linkman").toString(), QStringLiteral("李四"));
    EXPECT_EQ(sale.value(0, "by_typeflag").toString(), QStringLiteral("零售")) << "the bill's kind chooses its editor";
    EXPECT_FALSE(sale.value(0, "by_salesman").toString().isEmpty());
    qint32 st = 0;
    EXPECT_TRUE(report(0, 14, " and 1=1; delete from pp_purchase", &st).rows.isEmpty());
    EXPECT_EQ(st, E_FAIL_);
    // The count covers CG1, TH1 and the open CG2, and shows that the statement after the semicolon
    // never ran.
    EXPECT_EQ(count("select count(*) from pp_purchase"), 3);
}

TEST_P(RebateReports, TheLinesOfASummaryRowAddUpToItsTotal)
{
    // The rebate field is held apart from the prefix because the purchase name doesn't follow the
    // pattern of the other three.
    struct Case {
        int family, summary, lines;
        QString linePrefix, rebate;
    } cases[] = {{0, 12, 14, "by_purchaseoutin_", "by_purchaseeoutin_rebates"},
                 {1, 18, 20, "by_saleoutin_", "by_saleoutin_rebates"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.lines);
        const RowPacket summary = report(c.family, c.summary, "");
        // One goods gives one summary row. The check must stop the test here, as row 0 is read
        // below.
        ASSERT_EQ(summary.rows.size(), 1);
        const RowPacket lines = report(c.family, c.lines, " and b.goodsid=" + QString::number(aircon));
        // For purchases the sums are 10 - 2 = 8, 1000 - 200 = 800, 1170 - 234 = 936 and 30 - 5 =
        // 25. Only the first element spells out std::pair, which fixes the type that the other
        // braced pairs convert to.
        for (const auto &[line, total] : {std::pair{c.linePrefix + "qty", QString("by_total_qty")},
                                          {c.linePrefix + "amt", QString("by_total_amt")},
                                          {c.linePrefix + "total", QString("by_total_total")},
                                          {c.rebate, QString("by_total_rebates")}}) {
            SCOPED_TRACE(line.toStdString());
            double sum = 0;
            for (int r = 0; r < lines.rows.size(); ++r)
                sum += lines.value(r, line).toDouble();
            EXPECT_NEAR(sum, summary.value(0, total).toDouble(), 1e-9);
        }
    }
}

TEST_P(RebateReports, ARestrictedOperatorSeesHisOwnBills)
{
    actAs(own);
    EXPECT_EQ(rows(report(0, 12, ""), QStringList{"by_purchasein_qty", "by_purchaseout_qty"}), QStringList{"10|0"});
    // The line of XS1 does name him, so the empty result also shows that a salesman on a line
    // alone doesn't bring the bill into his scope.
    EXPECT_TRUE(report(1, 18, "").rows.isEmpty()) << "the sale bills name no salesman of his";
}

// The reports of a period of audit days (审核日期) read the purchase and sale bills of
// those days by their state and audit date's indexes, also for one partner or one goods
// (whose lines' index holds no date): years of
// bills audited before add nothing to what SQLite runs, and the rows stay those of June
// 20 (the plans PostgreSQL takes are those of the purchase and sale reports' tests).
TEST_P(RebateReports, APeriodOfAuditDaysReadsOnlyTheBillsOfItsDays)
{
    // The inserts in prepare() set no audit date, so it is added here. The open CG2 is left
    // without one.
    acc().exec("update pp_purchase set empdate = '2026-06-20 10:00:00' where billstate = 1");
    acc().exec("update ss_sale set empdate = '2026-06-20 10:00:00'");
    const QString audited =
        " and (convert(varchar,a.empdate,23)>='2026-06-20' and convert(varchar,a.empdate,23)<='2026-06-20')";
    const QString ofAircon = " and b.goodsid=" + QString::number(aircon);
    // The last request goes by bill date instead, with the goods key, to cover that path as well.
    const struct {
        int family, number;
        QString condition;
    } requests[] = {{0, 12, audited},
                    {0, 14, audited + " and a.providerid=" + QString::number(maker)},
                    {1, 19, audited},
                    {1, 20, audited + " and a.customerid=" + QString::number(customer)},
                    {0, 14, audited + ofAircon},
                    {1, 20, audited + ofAircon},
                    {1, 20, " and a.billdate>='2026-06-01' and a.billdate<='2026-06-30'" + ofAircon}};
    expectTheSameRowsInFewSteps(
        acc(), int(std::size(requests)),
        [&](int i) { return report(requests[i].family, requests[i].number, requests[i].condition); },
        [&] {
            // 6,000 audited receipts and returns of 海风's and as many sales and returns
            // of 张三's, of one line of 空调 each, 1,000 of each billed and audited on a
            // day of each year from 2020 to 2025.
            for (int year = 2020; year <= 2025; ++year) {
                // The old bills share month and day with the period asked for, and only their year
                // keeps them out of it. The order is bill date, then audit date, as in the column
                // lists below.
                const QVariantList days = {QDateTime(QDate(year, 6, 3), QTime(9, 0)),
                                           QDateTime(QDate(year, 6, 20), QTime(9, 0))};
                // One select serves both tables because their column lists run in the same order,
                // with the partner last. i % 2 makes half of each 1,000 returns.
                const QString bills =
                    QStringLiteral("with recursive n(i) as (select 1 union all select i + 1 from n where i < 1000) "
                                   "select 'OLD', ?, ?, i % 2, 1, ? from n");
                acc().exec("insert into pp_purchase (billcode, billdate, empdate, billtype, billstate, providerid) " +
                               bills,
                           days + QVariantList{maker});
                acc().exec("insert into ss_sale (billcode, billdate, empdate, billtype, billstate, customerid) " +
                               bills,
                           days + QVariantList{customer});
            }
            // This stands after the loop because it picks up every OLD bill at once. Inside the
            // loop, the bills of earlier years would get a further line on each pass.
            acc().exec("insert into pp_purchasedetail (purchaseid, goodsid, qty, amount, goodsamount, "
                       "rebatesamount) select purchaseid, ?, 1, 100, 117, 1 from pp_purchase where billcode = 'OLD'",
                       {aircon});
            acc().exec("insert into ss_saledetail (saleid, goodsid, qty, amount, goodsamount, rebatesamount) "
                       "select saleid, ?, 1, 200, 234, 1 from ss_sale where billcode = 'OLD'",
                       {aircon});
        });
}

// Runs every test of the suite once on each backend, with the backend's name in the test name so
// that a failure shows where it happened.
INSTANTIATE_TEST_SUITE_P(Backends, RebateReports, ::testing::Values(db::Backend::SQLite, db::Backend::PostgreSQL),
                         [](const auto &info) { return vendrel::server::testing::backendName(info.param); });

} // namespace
