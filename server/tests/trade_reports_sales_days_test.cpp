// SPDX-License-Identifier: GPL-3.0-or-later
// The sales day, month, ranking and single-product reports and their lines (RE_AllReport
// family 1, numbers 0, 1, 4 to 10, 17 and 23) on both backends over bills saved and
// audited through the real bill save: the figures per day, per month, per ranked item
// and per month of one product's year, the condition fragments of the report forms, the
// gate and the range checks refusing with nothing run, and the scope of a restricted
// operator with the profit withheld under 2702602.
#include "common/protocol.h"
#include "server/core/testing/methodtest.h"
#include "step_count.h"

#include <cmath>
#include <gtest/gtest.h>

using namespace vendrel;
using namespace vendrel::server;
using vendrel::server::testing::MethodTest;
using vendrel::server::testing::texts;

namespace {

// The browse codes of the windows that send these reports: 销售日报表, 销售月报表, 销售排行榜 and 销售单品分析.
const QStringList kReportWindows = {"2501302", "2501402", "2501502", "2501602"};

const QString kHeaderColumns =
    QStringLiteral("billtype,saletype,billdate,typeflag,opid,customerid,salesmanid,departmentid");
const QString kRowColumns = QStringLiteral("goodsid,storeid,qty,oldprice,disc,newprice,taxrate,amount,goodsamount,"
                                           "discamount,qift,deliver,typeflag,salesmanid");

class SalesDayReports : public MethodTest {
protected:
    void prepare() override
    {
        fx->clock().set(QDateTime(QDate(2026, 6, 20), QTime(10, 0)));
        wang = acc().insert("insert into aa_company (name, customer) values ('王五', 1)", {}, "companyid");
        oneil = acc().insert("insert into aa_company (name, customer) values ('O''Neil', 1)", {}, "companyid");
        store = acc().insert("insert into aa_store (name, typeflag) values ('一仓', 0)", {}, "storeid");
        brand = acc().insert("insert into aa_brand (name) values ('凉风')", {}, "brandid");
        kind = acc().insert(
            "insert into aa_goodstype (name, tablecode, parentid, levelcode) values ('家电', '01', -1, '01')", {},
            "goodstypeid");
        subKind = acc().insert("insert into aa_goodstype (name, tablecode, parentid, levelcode) values "
                               "('空调类', '0101', ?, '0101')",
                               {kind}, "goodstypeid");
        aircon = acc().insert("insert into aa_goods (tablecode, name, costprice, brandid, goodstypeid) "
                              "values ('K1', '空调', 60, ?, ?)",
                              {brand, subKind}, "goodsid");
        aircon2 = acc().insert("insert into aa_goods (tablecode, name, costprice, goodstypeid) "
                               "values ('K2', '挂机', 50, ?)",
                               {subKind}, "goodsid");
        fridge =
            acc().insert("insert into aa_goods (tablecode, name, costprice) values ('B2', '冰箱', 30)", {}, "goodsid");
        department = acc().insert("insert into aa_department (name) values ('零售部')", {}, "departmentid");
        own = salesmanWith(QStringList{"2700202"} + kReportWindows);
        other = salesmanWith(kReportWindows);
        // S1, 06-01: 王五 2 空调 at 180 (amount 360, cost 120), salesman own.
        sold = bill(0, "2026-06-01", wang, own, aircon, "2", "180");
        // S2, 06-03: O'Neil 1 冰箱 at 100 (cost 30), salesman other, the department's.
        delivered = bill(0, "2026-06-03", oneil, other, fridge, "1", "100", department);
        // R1, 06-03: 王五 returns 1 空调 at 180 (cost 60).
        returned = bill(1, "2026-06-03", wang, own, aircon, "1", "180");
        // May: 王五 1 空调 at 200 and 1 挂机 at 150 of the same class.
        may = bill(0, "2026-05-15", wang, own, aircon, "1", "200");
        may2 = bill(0, "2026-05-16", wang, own, aircon2, "1", "150");
        // Open: counts nowhere.
        bill(0, "2026-06-01", wang, own, aircon, "5", "180", 0, false);
    }

    // A wholesale bill of one line saved, and audited unless told.
    qint64 bill(int billType, const char *day, qint64 customer, qint64 salesman, qint64 goods, const char *qty,
                const char *price, qint64 dept = 0, bool audited = true)
    {
        const QString row = QStringLiteral("%1,%2,%3,%4,1,%4,0.17,1,1,0,0,0,0,%5")
                                .arg(goods)
                                .arg(store)
                                .arg(QString::fromLatin1(qty), QString::fromLatin1(price))
                                .arg(salesman);
        QVariantList ins;
        ins << texts({kRowColumns, row, "saledetailid=0", QString(), "saledetailid"}) << QString();
        const QString values = QStringLiteral("%1,0,'%2',1,57,%3,%4,%5")
                                   .arg(billType)
                                   .arg(QString::fromLatin1(day))
                                   .arg(customer)
                                   .arg(salesman)
                                   .arg(dept > 0 ? QString::number(dept) : QStringLiteral("null"));
        const QStringList head = {"1",    "1", "1", "0", "saleid", kHeaderColumns,
                                  values, "1", "0", "0", "57",     audited ? "1" : "0",
                                  "0",    "2", "",  "0"};
        const Answer a = call(AA_EditBill, {texts(head), ins, texts({QString()}), texts({QString()}), QVariant()}, 4);
        EXPECT_EQ(a.status, S_OK_) << a.result.join('|').toStdString() << fx->errorLogLines().join('\n').toStdString();
        return acc().scalar("select max(saleid) from ss_sale").toLongLong();
    }

    // The report's rows, or an empty packet with the status failed.
    RowPacket report(const QStringList &request, qint32 *status = nullptr) { return reportRows(request, status); }
    RowPacket lines(const QString &condition, qint32 *status = nullptr)
    {
        return report({"1", "17", "", "", condition}, status);
    }
    RowPacket ranking(int kind, const QString &condition = QString())
    {
        return report({"1", QString::number(4 + kind), "", "", condition, condition});
    }
    static QList<qint64> ids(const RowPacket &rows) { return columnIds(rows, "by_id"); }
    static double num(const RowPacket &rows, int row, const char *field)
    {
        return rows.value(row, QString::fromLatin1(field)).toDouble();
    }

    // 500 audited sale bills and 500 ended repair orders of one line of 冰箱 each, billed
    // and audited at 9:00 of the month and day of each year from 2020 to 2025.
    void olderYears(int month, int day)
    {
        for (int year = 2020; year <= 2025; ++year) {
            const QDateTime time(QDate(year, month, day), QTime(9, 0));
            acc().exec("insert into ss_sale (billcode, billdate, empdate, billtype, billstate, customerid, "
                       "salesmanid) with recursive n(i) as (select 1 union all select i + 1 from n where i < 500) "
                       "select 'OLD', ?, ?, 0, 1, ?, ? from n",
                       {time, time, wang, own});
            acc().exec("insert into rp_repair (billcode, billdate, empdate, billstate, customerid, salesmanid) "
                       "with recursive n(i) as (select 1 union all select i + 1 from n where i < 500) "
                       "select 'OLD', ?, ?, 4, ?, ? from n",
                       {time, time, wang, own});
        }
        acc().exec("insert into ss_saledetail (saleid, storeid, goodsid, qty, amount, goodsamount, costprice) "
                   "select saleid, ?, ?, 1, 10, 11.7, 5 from ss_sale where billcode = 'OLD'",
                   {store, fridge});
        acc().exec("insert into aa_workdetail (billtype, referbillid, billcode, billdate, billstate) "
                   "select 1, repairid, 'OLD', billdate, 3 from rp_repair where billcode = 'OLD'");
        acc().exec("insert into aa_goodsdetail (workdetailid, storeid, goodsid, qty, amount, goodsamount, costprice, "
                   "outflag) select workdetailid, ?, ?, 1, 10, 11.7, 5, 1 from aa_workdetail where billcode = 'OLD'",
                   {store, fridge});
    }

    qint64 wang = 0, oneil = 0, store = 0, brand = 0, kind = 0, subKind = 0, aircon = 0, aircon2 = 0, fridge = 0;
    qint64 department = 0, own = 0, other = 0, sold = 0, delivered = 0, returned = 0, may = 0, may2 = 0;
};

TEST_P(SalesDayReports, DaysMonthsAndRankingsSumTheAuditedBills)
{
    RowPacket days = report({"1", "0", "2026-06-01", "2026-06-30", ""});
    ASSERT_EQ(days.rows.size(), 2);
    EXPECT_EQ(days.value(0, "by_curdate").toString(), QStringLiteral("2026-06-01"));
    EXPECT_DOUBLE_EQ(num(days, 0, "by_saleout_qty"), 2); // the open bill's 5 count nowhere
    EXPECT_DOUBLE_EQ(num(days, 0, "by_saleout_amt"), 360);
    EXPECT_DOUBLE_EQ(num(days, 0, "by_saleout_total"), 421.2);
    EXPECT_DOUBLE_EQ(num(days, 0, "by_saleout_profit"), 240);
    EXPECT_EQ(days.value(1, "by_curdate").toString(), QStringLiteral("2026-06-03"));
    EXPECT_DOUBLE_EQ(num(days, 1, "by_saleout_amt"), 100);
    EXPECT_DOUBLE_EQ(num(days, 1, "by_salein_qty"), 1);
    EXPECT_DOUBLE_EQ(num(days, 1, "by_salein_amt"), 180);
    EXPECT_DOUBLE_EQ(num(days, 1, "by_salein_profit"), 120);
    EXPECT_DOUBLE_EQ(num(days, 1, "by_install_amt"), 0);
    EXPECT_DOUBLE_EQ(num(days, 1, "by_repair_qty"), 0);
    EXPECT_DOUBLE_EQ(num(days, 1, "by_total_qty"), 0);
    EXPECT_DOUBLE_EQ(num(days, 1, "by_total_amt"), -80);
    EXPECT_DOUBLE_EQ(num(days, 1, "by_total_profit"), 70 - 120);
    // Both days of the range count; the day after the range does not.
    EXPECT_EQ(report({"1", "0", "2026-06-01", "2026-06-01", ""}).rows.size(), 1);
    EXPECT_EQ(report({"1", "0", "2026-06-02", "2026-06-02", ""}).rows.size(), 0);
    // A range up to the last day a date picker offers holds every later day too.
    EXPECT_EQ(report({"1", "0", "2026-06-02", "9999-12-31", ""}).rows.size(), 1);
    EXPECT_EQ(report({"1", "0", "9999-12-31", "9999-12-31", ""}).rows.size(), 0);

    // May up to June: the bound is the month after the last.
    RowPacket months = report({"1", "1", "20265", "20267", ""});
    ASSERT_EQ(months.rows.size(), 2);
    EXPECT_EQ(months.value(0, "by_curmonth").toString(), QStringLiteral("202605"));
    EXPECT_DOUBLE_EQ(num(months, 0, "by_saleout_amt"), 350);
    EXPECT_EQ(months.value(1, "by_curmonth").toString(), QStringLiteral("202606"));
    EXPECT_DOUBLE_EQ(num(months, 1, "by_total_amt"), 360 + 100 - 180);
    EXPECT_EQ(report({"1", "1", "20266", "20267", ""}).rows.size(), 1);

    // The ranking, the largest 合计|价税合计 first.
    const QString june = QStringLiteral(" and a.billdate>='2026-06-01' and a.billdate<='2026-06-30'");
    RowPacket goods = ranking(0, june);
    EXPECT_EQ(ids(goods), (QList<qint64>{aircon, fridge}));
    EXPECT_EQ(goods.value(0, "by_name").toString(), QStringLiteral("K1"));
    EXPECT_EQ(goods.value(0, "by_goodsname").toString(), QStringLiteral("空调"));
    EXPECT_DOUBLE_EQ(num(goods, 0, "by_total_qty"), 1);
    EXPECT_EQ(ids(ranking(0)), (QList<qint64>{aircon, aircon2, fridge}));
    struct Case {
        int kind;
        QList<qint64> ids;
        QString firstName;
    } cases[] = {
        {1, {brand, 0}, "凉风"},    {2, {kind, 0}, "家电"},          {3, {subKind, 0}, "空调类"},
        {4, {wang, oneil}, "王五"}, {5, {0, department}, QString()}, {6, {own, other}, QString()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.kind);
        RowPacket rows = ranking(c.kind, june);
        EXPECT_EQ(ids(rows), c.ids);
        if (!c.firstName.isEmpty())
            EXPECT_EQ(rows.value(0, "by_name").toString(), c.firstName);
        EXPECT_TRUE(rows.value(0, "by_goodsname").isNull());
    }
}

TEST_P(SalesDayReports, TheLinesOfARowAddUpToItsTotalAndReturnsAreMarked)
{
    RowPacket day = lines(" and a.by_billdate='2026-06-03'");
    ASSERT_EQ(day.rows.size(), 2);
    EXPECT_EQ(ids(day), (QList<qint64>{delivered, returned}));
    EXPECT_EQ(day.value(0, "by_typeflag").toString(), QStringLiteral("批发出库"));
    EXPECT_EQ(day.value(1, "by_typeflag").toString(), QStringLiteral("批发退货"));
    EXPECT_EQ(day.value(0, "by_customer").toString(), QStringLiteral("O'Neil"));
    EXPECT_EQ(day.value(0, "by_department").toString(), QStringLiteral("零售部"));
    EXPECT_EQ(day.value(0, "by_store").toString(), QStringLiteral("一仓"));
    EXPECT_EQ(day.value(1, "by_goodsno").toString(), QStringLiteral("K1"));
    EXPECT_DOUBLE_EQ(num(day, 1, "by_saleoutin_qty"), -1);
    EXPECT_DOUBLE_EQ(num(day, 0, "by_saleoutin_amt") + num(day, 1, "by_saleoutin_amt"), -80);
    EXPECT_DOUBLE_EQ(num(day, 0, "by_saleoutin_profit") + num(day, 1, "by_saleoutin_profit"), -50);
}

// The lines' bill days come as time stamps, as the grid shows and exports them, on both
// backends: the days of the orders' goods lines are computed, which SQLite would answer
// as text.
TEST_P(SalesDayReports, TheLinesBillDaysAreTimeStamps)
{
    const RowPacket day = lines(" and a.by_billdate='2026-06-03'");
    ASSERT_EQ(day.rows.size(), 2);
    const int f = day.fieldIndex("by_billdate");
    ASSERT_GE(f, 0);
    EXPECT_EQ(day.fields[f].type, FieldType::DateTime);
    const RowPacket read = *RowPacket::fromCbor(day.toCbor());
    EXPECT_EQ(read.rows[0][f].toDateTime(), QDateTime(QDate(2026, 6, 3), QTime(0, 0)));
}

TEST_P(SalesDayReports, EachFragmentOfTheFormsNarrowsTheLines)
{
    const QString dept = QString::number(department);
    struct Case {
        QString condition;
        QList<qint64> bills; // of report 17
    } cases[] = {
        {" and a.by_billdate='2026-06-01'", {sold}},
        {" and a.by_billdate>='2026-06-01' and a.by_billdate<'2026-07-01'", {sold, delivered, returned}},
        {" and a.by_billdate>='2026-05-01' and a.by_billdate<='2026-05-15'", {may}},
        {" and a.by_empdate>='2026-06-20' and a.by_empdate<='2026-06-20' and a.by_billdate>='2026-06-02'",
         {delivered, returned}},
        {" and a.by_empdate>='2026-06-21' and a.by_empdate<='2026-06-30'", {}},
        {" and a.departmentid=" + dept, {delivered}},
        {" and a.goodsid=" + QString::number(fridge), {delivered}},
        {" and a.brandid=" + QString::number(brand) + " and a.by_billdate>='2026-06-01'", {sold, returned}},
        {" and a.brandid is null", {may2, delivered}},
        {" and a.by_goodstypeid=" + QString::number(kind) + " and a.by_billdate<'2026-06-01'", {may, may2}},
        {" and a.goodstypeid=" + QString::number(subKind) + " and a.goodsid=0", {}},
        {" and a.customerid=" + QString::number(oneil), {delivered}},
        {" and a.salesmanid=" + QString::number(other), {delivered}},
        {" and a.departmentid is null and a.by_billdate>='2026-06-01'", {sold, returned}},
        // The client's text never widens the report to the open bill: its "or" stays
        // inside its own bracket.
        {" and a.goodsid=" + QString::number(fridge) + " or 1=1", {may, may2, sold, delivered, returned}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.condition.toStdString());
        EXPECT_EQ(ids(lines(c.condition)), c.bills);
    }
    // The ranking's own fragments: the bill and audit days, the department.
    EXPECT_EQ(ids(ranking(0, " and convert(varchar,a.empdate,23)>='2026-06-20' and "
                             "convert(varchar,a.empdate,23)<='2026-06-20' and a.departmentid=" +
                                 dept)),
              (QList<qint64>{fridge}));
    EXPECT_EQ(report({"1", "0", "2026-06-01", "2026-06-30", " and a.departmentid=" + dept}).rows.size(), 1);
}

TEST_P(SalesDayReports, OneProductsYearMonthByMonth)
{
    RowPacket year = report({"1", "23", "2026", QString::number(aircon), QString::number(subKind), "0"});
    ASSERT_EQ(year.rows.size(), 7);
    EXPECT_EQ(year.value(0, "by_flag").toString(), QStringLiteral("出库数量"));
    EXPECT_DOUBLE_EQ(num(year, 0, "by_month5"), 1);
    EXPECT_DOUBLE_EQ(num(year, 0, "by_month6"), 2);
    EXPECT_DOUBLE_EQ(num(year, 0, "by_total"), 3);
    EXPECT_DOUBLE_EQ(num(year, 0, "by_month1"), 0);
    EXPECT_EQ(year.value(2, "by_flag").toString(), QStringLiteral("退货数量"));
    EXPECT_DOUBLE_EQ(num(year, 2, "by_month6"), 1);
    EXPECT_EQ(year.value(4, "by_flag").toString(), QStringLiteral("毛利"));
    EXPECT_DOUBLE_EQ(num(year, 4, "by_total"), 240 + 140 - 120);
    EXPECT_EQ(year.value(5, "by_flag").toString(), QStringLiteral("同类出库数量"));
    EXPECT_DOUBLE_EQ(num(year, 5, "by_month5"), 2); // 空调 and 挂机
    // The department narrows; another year and no goods find nothing.
    RowPacket dept = report({"1", "23", "2026", QString::number(fridge), "0", QString::number(department)});
    EXPECT_DOUBLE_EQ(num(dept, 0, "by_total"), 1);
    EXPECT_DOUBLE_EQ(num(report({"1", "23", "2025", QString::number(aircon), "0", "0"}), 0, "by_total"), 0);
    RowPacket none = report({"1", "23", "2026", "0", "0", "0"});
    ASSERT_EQ(none.rows.size(), 7);
    EXPECT_DOUBLE_EQ(num(none, 0, "by_total"), 0);
}

// The year's totals add the months as the decimals they are, on either backend: sales of
// 冰箱 (cost 30) at 30.1 and 30.2 and a return at 30.3 earn a profit of 0.1 + 0.2 - 0.3,
// which summed as binary fractions is 5.6e-17 (shown as -0.00 where the order differs),
// and amounts of 35.217 and 35.334 that sum to 70.55100000000002.
TEST_P(SalesDayReports, OneProductsYearTotalsAreTheSumsOfTheirMonthsToTheCent)
{
    const qint64 wholesale = acc().insert("insert into aa_department (name) values ('批发部')", {}, "departmentid");
    bill(0, "2026-01-10", wang, own, fridge, "1", "30.1", wholesale);
    bill(0, "2026-02-10", wang, own, fridge, "1", "30.2", wholesale);
    bill(1, "2026-03-10", wang, own, fridge, "1", "30.3", wholesale);
    const RowPacket year = report({"1", "23", "2026", QString::number(fridge), "0", QString::number(wholesale)});
    ASSERT_EQ(year.rows.size(), 7);
    struct Expected {
        int row;
        const char *month1, *month2, *total;
    } expected[] = {
        {1, "35.217", "35.334", "70.551"}, // 出库金额 of January, February and the year
        {4, "0.1", "0.2", "0"},            // 毛利: the return's -0.3 in March
        {6, "35.217", "35.334", "70.551"}, // 同类出库金额 (no class: the goods' own)
    };
    for (const Expected &e : expected) {
        SCOPED_TRACE(year.value(e.row, "by_flag").toString().toStdString());
        EXPECT_EQ(year.value(e.row, "by_month1").toDouble(), QByteArray(e.month1).toDouble());
        EXPECT_EQ(year.value(e.row, "by_month2").toDouble(), QByteArray(e.month2).toDouble());
        const double total = year.value(e.row, "by_total").toDouble();
        EXPECT_EQ(total, QByteArray(e.total).toDouble()) << QByteArray::number(total, 'g', 17).toStdString();
        EXPECT_FALSE(std::signbit(total));
    }
    EXPECT_EQ(year.value(4, "by_month3").toDouble(), -0.3);
}

TEST_P(SalesDayReports, BadFragmentsAndRangesAreRefusedAndNothingRuns)
{
    const qint64 bills = count("select count(*) from ss_sale");
    const QList<QStringList> bad = {
        {"1", "17", "", "", " and 1=1; delete from ss_sale"},
        {"1", "17", "", "", " and a.saleid in (select staffid from xt_authority)"},
        {"1", "17", "", "", " and a.costamount>0"}, // not a column of the lines
        {"1", "4", "", "", " and x.name='a'", ""},
        {"1", "5", "", "", "", " and 1=1; delete from ss_sale"},
        {"1", "0", "2026-06-31", "2026-07-01", ""},
        {"1", "0", "2026-06-02", "2026-06-01", ""},
        {"1", "1", "20266", "20266", ""},
        {"1", "1", "202613", "20271", ""},
        {"1", "1", "202606", "20267", ""},
    };
    for (const QStringList &r : bad) {
        SCOPED_TRACE(r.join('|').toStdString());
        qint32 st = 0;
        const RowPacket rows = report(r, &st);
        EXPECT_EQ(st, E_FAIL_);
        EXPECT_TRUE(rows.rows.isEmpty());
    }
    EXPECT_EQ(count("select count(*) from ss_sale"), bills);
}

// 安装 and 维修: the goods lines of the ended installation and repair orders on their
// orders' days, in the sums and in the lines behind them.
TEST_P(SalesDayReports, TheGoodsOfEndedInstallationsAndRepairsAreTheirGroups)
{
    const auto order = [&](const char *table, const char *code, int state) {
        return acc().insert(QStringLiteral("insert into %1 (billcode, billdate, billstate, customerid, salesmanid) "
                                           "values (?, '2026-06-03 00:00:00', ?, ?, ?)")
                                .arg(QString::fromLatin1(table)),
                            {code, state, wang, own},
                            QString::fromLatin1(table) == QLatin1String("rp_repair") ? "repairid" : "installid");
    };
    const auto goods = [&](int kind, qint64 orderId, int workState, qint64 what, int qty, int amount, int cost) {
        const qint64 work = acc().insert("insert into aa_workdetail (billtype, referbillid, billcode, billdate, "
                                         "billstate) values (?, ?, 'PG', '2026-06-03 09:00:00', ?)",
                                         {kind, orderId, workState}, "workdetailid");
        acc().exec("insert into aa_goodsdetail (workdetailid, storeid, goodsid, qty, amount, goodsamount, costprice, "
                   "outflag) values (?, ?, ?, ?, ?, ?, ?, 1)",
                   {work, store, what, qty, amount, amount * 1.17, cost});
    };
    const qint64 installed = order("is_install", "AZ1", 3), repaired = order("rp_repair", "WX1", 4);
    goods(0, installed, 3, aircon, 1, 250, 60);
    goods(1, repaired, 3, fridge, 2, 80, 30);
    goods(1, repaired, 20, fridge, 9, 900, 30);                    // a cancelled work order
    goods(1, order("rp_repair", "WX2", 1), 3, fridge, 5, 500, 30); // an order not ended

    const RowPacket days = report({"1", "0", "2026-06-03", "2026-06-03", ""});
    ASSERT_EQ(days.rows.size(), 1);
    EXPECT_DOUBLE_EQ(num(days, 0, "by_install_qty"), 1);
    EXPECT_DOUBLE_EQ(num(days, 0, "by_install_amt"), 250);
    EXPECT_DOUBLE_EQ(num(days, 0, "by_install_total"), 292.5);
    EXPECT_DOUBLE_EQ(num(days, 0, "by_install_profit"), 190);
    EXPECT_DOUBLE_EQ(num(days, 0, "by_repair_qty"), 2);
    EXPECT_DOUBLE_EQ(num(days, 0, "by_repair_profit"), 20);
    EXPECT_DOUBLE_EQ(num(days, 0, "by_total_amt"), -80 + 250 + 80);
    EXPECT_DOUBLE_EQ(num(days, 0, "by_total_profit"), -50 + 190 + 20);

    const RowPacket day = lines(" and a.by_billdate='2026-06-03'");
    QStringList kinds;
    double amount = 0;
    for (int r = 0; r < day.rows.size(); ++r) {
        kinds << day.value(r, "by_typeflag").toString();
        amount += num(day, r, "by_saleoutin_amt");
    }
    kinds.sort();
    EXPECT_EQ(kinds, (QStringList{"安装业务", "批发出库", "批发退货", "维修业务"}));
    EXPECT_DOUBLE_EQ(amount, 250);
    // The one product's year is its sale bills'.
    EXPECT_DOUBLE_EQ(num(report({"1", "23", "2026", QString::number(aircon), "0", "0"}), 0, "by_total"), 3);

    actAs(operatorWith(QStringList{"2701902"} + kReportWindows));
    const RowPacket hidden = report({"1", "0", "2026-06-03", "2026-06-03", ""});
    EXPECT_TRUE(hidden.value(0, "by_install_profit").isNull());
    EXPECT_TRUE(hidden.value(0, "by_total_profit").isNull());
    EXPECT_DOUBLE_EQ(num(hidden, 0, "by_repair_profit"), 20);
    EXPECT_DOUBLE_EQ(num(hidden, 0, "by_saleout_profit"), 70);
}

// A repair order whose department column holds 0 has no department, as the sale bills
// whose column is empty: the ranking by department shows them in one row, and the lines
// of that row (the ranking's " and a.departmentid is null") add up to it.
TEST_P(SalesDayReports, ARankingShowsTheLinesWithoutAGroupInOneRow)
{
    const qint64 repaired =
        acc().insert("insert into rp_repair (billcode, billdate, billstate, customerid, salesmanid, departmentid) "
                     "values ('WX1', '2026-06-03 15:30:00', 4, ?, ?, 0)",
                     {wang, own}, "repairid");
    const qint64 work = acc().insert("insert into aa_workdetail (billtype, referbillid, billcode, billdate, billstate) "
                                     "values (1, ?, 'PG', '2026-06-03 16:00:00', 3)",
                                     {repaired}, "workdetailid");
    acc().exec("insert into aa_goodsdetail (workdetailid, storeid, goodsid, qty, amount, goodsamount, costprice, "
               "outflag) values (?, ?, ?, 2, 80, 93.6, 30, 1)",
               {work, store, fridge});

    const QString june = QStringLiteral(" and a.billdate>='2026-06-01' and a.billdate<='2026-06-30'");
    const RowPacket departments = ranking(5, june);
    ASSERT_EQ(ids(departments), (QList<qint64>{0, department}));
    // S1 and R1 (360 - 180) and the repair's 80.
    EXPECT_DOUBLE_EQ(num(departments, 0, "by_total_amt"), 360 - 180 + 80);
    EXPECT_DOUBLE_EQ(num(departments, 0, "by_repair_qty"), 2);
    const RowPacket behind =
        lines(" and a.by_billdate>='2026-06-01' and a.by_billdate<='2026-06-30' and a.departmentid is null");
    double amount = 0;
    for (int r = 0; r < behind.rows.size(); ++r)
        amount += num(behind, r, "by_saleoutin_amt");
    EXPECT_DOUBLE_EQ(amount, num(departments, 0, "by_total_amt"));
}

// A repair order bears the time it was registered: the ranking's range of days (the
// form's " and a.billdate<='2026-06-03'") takes it in on its last day, as the day report
// and the lines behind the ranked row do.
TEST_P(SalesDayReports, ARankingTakesInTheOrdersRegisteredOnTheLastDayOfItsRange)
{
    const qint64 repaired = acc().insert("insert into rp_repair (billcode, billdate, billstate, customerid, salesmanid) "
                                         "values ('WX1', '2026-06-03 15:30:00', 4, ?, ?)",
                                         {wang, own}, "repairid");
    const qint64 work = acc().insert("insert into aa_workdetail (billtype, referbillid, billcode, billdate, billstate) "
                                     "values (1, ?, 'PG', '2026-06-03 16:00:00', 3)",
                                     {repaired}, "workdetailid");
    acc().exec("insert into aa_goodsdetail (workdetailid, storeid, goodsid, qty, amount, goodsamount, costprice, "
               "outflag) values (?, ?, ?, 2, 80, 93.6, 30, 1)",
               {work, store, fridge});

    EXPECT_DOUBLE_EQ(num(report({"1", "0", "2026-06-03", "2026-06-03", ""}), 0, "by_repair_qty"), 2);
    const QString range = QStringLiteral(" and a.billdate>='2026-06-01' and a.billdate<='2026-06-03'");
    const RowPacket goods = ranking(0, range);
    const int row = int(ids(goods).indexOf(fridge));
    ASSERT_GE(row, 0);
    EXPECT_DOUBLE_EQ(num(goods, row, "by_repair_qty"), 2);
    EXPECT_DOUBLE_EQ(num(goods, row, "by_total_amt"), 100 + 80);
    const RowPacket behind = lines(" and a.by_billdate>='2026-06-01' and a.by_billdate<='2026-06-03' and a.goodsid=" +
                                   QString::number(fridge));
    double amount = 0;
    for (int r = 0; r < behind.rows.size(); ++r)
        amount += num(behind, r, "by_saleoutin_amt");
    EXPECT_DOUBLE_EQ(amount, num(goods, row, "by_total_amt"));
    // The next day's range leaves it out.
    EXPECT_EQ(ranking(0, " and a.billdate>='2026-06-04' and a.billdate<='2026-06-30'").rows.size(), 0);
}

// The day, month and single-product reports read the sale bills of their period by the
// bills' date index: years of older bills add nothing to what SQLite runs for a month,
// and the figures stay those of the period.
TEST_P(SalesDayReports, APeriodReadsOnlyTheBillsOfItsPeriod)
{
    const QStringList requests[] = {{"1", "0", "2026-06-01", "2026-06-30", ""},
                                    {"1", "1", "20266", "20267", ""},
                                    {"1", "23", "2026", QString::number(aircon), "0", "0"}};
    QList<RowPacket> before;
    QList<qint64> stepsBefore;
    for (const QStringList &r : requests) {
        const StepCount count(acc());
        before << report(r);
        stepsBefore << count.steps();
        if (!acc().dialect().isPostgres())
            ASSERT_GT(stepsBefore.last(), 0);
    }
    // 3,000 audited bills of one line each, 500 on the same day of each year from 2020 to 2025.
    for (int year = 2020; year <= 2025; ++year)
        acc().exec("insert into ss_sale (billcode, billdate, billtype, billstate, customerid, salesmanid) "
                   "with recursive n(i) as (select 1 union all select i + 1 from n where i < 500) "
                   "select 'OLD', ?, 0, 1, ?, ? from n",
                   {QDateTime(QDate(year, 6, 3), QTime(9, 0)), wang, own});
    acc().exec("insert into ss_saledetail (saleid, storeid, goodsid, qty, amount, goodsamount, costprice) "
               "select saleid, ?, ?, 1, 10, 11.7, 5 from ss_sale where billcode = 'OLD'",
               {store, aircon});
    for (int i = 0; i < int(std::size(requests)); ++i) {
        SCOPED_TRACE(requests[i].join('|').toStdString());
        const StepCount count(acc());
        const RowPacket after = report(requests[i]);
        const qint64 steps = count.steps();
        EXPECT_EQ(after.rows, before[i].rows);
        EXPECT_LE(steps, 2 * stepsBefore[i] + 2000) << "before the old bills " << stepsBefore[i] << " steps";
    }
}

// The rankings and the lines behind a ranked row read the bills and orders of the days
// their condition asks for (by a.billdate or by the day text a.by_billdate) by their
// date indexes: years of older sale bills and repair orders add nothing to what SQLite
// runs for June, and the rows stay those of June.
TEST_P(SalesDayReports, ARankingAndItsLinesReadOnlyTheBillsOfTheirDays)
{
    const QString range = QStringLiteral(" and a.billdate>='2026-06-01' and a.billdate<='2026-06-30'");
    const QString days = QStringLiteral(" and a.by_billdate>='2026-06-01' and a.by_billdate<='2026-06-30'");
    const QList<QStringList> requests = {{"1", "4", "", "", range, range},
                                         {"1", "10", "", "", range, range},
                                         {"1", "17", "", "", days + " and a.goodsid=" + QString::number(aircon)},
                                         {"1", "17", "", "", days + " and a.goodsid=" + QString::number(fridge)},
                                         {"1", "17", "", "", days}};
    QList<RowPacket> before;
    QList<qint64> stepsBefore;
    for (const QStringList &r : requests) {
        const StepCount count(acc());
        before << report(r);
        stepsBefore << count.steps();
        EXPECT_FALSE(before.last().rows.isEmpty()) << r.join('|').toStdString();
    }
    // 3,000 audited sale bills and 3,000 ended repair orders of one line of 冰箱 each, 500
    // of each on June 3 of each year from 2020 to 2025 (the lines of 冰箱 of June read
    // the bills of June, not every line of 冰箱 by the goods' index).
    olderYears(6, 3);
    for (int i = 0; i < requests.size(); ++i) {
        SCOPED_TRACE(requests[i].join('|').toStdString());
        const StepCount count(acc());
        const RowPacket after = report(requests[i]);
        const qint64 steps = count.steps();
        EXPECT_EQ(after.rows, before[i].rows);
        EXPECT_LE(steps, 2 * stepsBefore[i] + 2000) << "before the old bills " << stepsBefore[i] << " steps";
    }
    // Without days the older years count too.
    EXPECT_GT(lines(" and a.goodsid=" + QString::number(fridge)).rows.size(), 6000);
}

// A ranking and its lines of a period of audit days (审核日期), as the ranking form sends
// it and as its drill-down names it (by_empdate), read the bills and the ended orders
// audited on those days by their audit date indexes: years of bills and orders audited
// before add nothing to what SQLite runs, and the rows stay those of June 20; PostgreSQL,
// told to avoid full scans, walks those indexes.
TEST_P(SalesDayReports, ARankingAndItsLinesOfAuditDaysReadOnlyTheBillsOfTheirDays)
{
    const QString audited = QStringLiteral(" and convert(varchar,a.empdate,23)>='2026-06-20' and "
                                           "convert(varchar,a.empdate,23)<='2026-06-20'");
    const QString days = QStringLiteral(" and a.by_empdate>='2026-06-20' and a.by_empdate<='2026-06-20'");
    const QList<QStringList> requests = {{"1", "4", "", "", audited, audited},
                                         {"1", "10", "", "", audited, audited},
                                         {"1", "17", "", "", days + " and a.goodsid=" + QString::number(aircon)},
                                         {"1", "17", "", "", days + " and a.goodsid=" + QString::number(fridge)},
                                         {"1", "17", "", "", days}};
    expectTheSameRowsInFewSteps(
        acc(), int(requests.size()), [&](int i) { return report(requests[i]); },
        [&] {
            // 3,000 audited sale bills and 3,000 ended repair orders of one line of 冰箱
            // each, 500 of each billed and audited on June 20 of each year from 2020 to 2025.
            olderYears(6, 20);
        });
    const QString period = " and h.empdate >= '2026-06-20' and h.empdate < '2026-06-21'";
    expectThePlanUses(acc(), "ss_sale", "select count(*) from ss_sale h where h.billstate = 1" + period,
                      "ss_sale_auditdate");
    expectThePlanUses(acc(), "rp_repair", "select count(*) from rp_repair h where h.billstate = 4" + period,
                      "rp_repair_auditdate");
}

TEST_P(SalesDayReports, ARestrictedOperatorSeesHisOwnBillsAndNoProfitUnder2702602)
{
    actAs(own);
    EXPECT_EQ(ids(lines(" and a.by_billdate>='2026-06-01'")), (QList<qint64>{sold, returned}));
    EXPECT_EQ(ids(ranking(4)), (QList<qint64>{wang}));
    RowPacket days = report({"1", "0", "2026-06-01", "2026-06-30", ""});
    ASSERT_EQ(days.rows.size(), 2);
    EXPECT_DOUBLE_EQ(num(days, 1, "by_saleout_qty"), 0); // not his: O'Neil's 冰箱
    EXPECT_DOUBLE_EQ(num(days, 0, "by_saleout_profit"), 240);

    const qint64 hidden = operatorWith(QStringList{"2702602"} + kReportWindows);
    actAs(hidden);
    days = report({"1", "0", "2026-06-01", "2026-06-30", ""});
    ASSERT_EQ(days.rows.size(), 2);
    for (const char *f : {"by_saleout_profit", "by_salein_profit", "by_total_profit"})
        EXPECT_TRUE(days.value(1, QString::fromLatin1(f)).isNull()) << f;
    EXPECT_DOUBLE_EQ(num(days, 1, "by_saleout_amt"), 100);
    EXPECT_TRUE(ranking(0).value(0, "by_total_profit").isNull());
    EXPECT_TRUE(lines("").value(0, "by_saleoutin_profit").isNull());
    RowPacket year = report({"1", "23", "2026", QString::number(aircon), "0", "0"});
    EXPECT_TRUE(year.value(4, "by_total").isNull());
    EXPECT_DOUBLE_EQ(num(year, 0, "by_total"), 3);
    qint32 st = 0;
    lines(" and a.by_billdate>'' and costprice>50", &st);
    EXPECT_EQ(st, E_FAIL_);

    // Administrators are bound by neither.
    actAs(hidden, true);
    EXPECT_DOUBLE_EQ(num(lines(""), 0, "by_saleoutin_profit"), 140); // May's 空调
}

// A sale bill saved with a time of day on the last day of a month counts on that day in
// the day, month and ranking reports alike, and in the lines behind their rows.
TEST_P(SalesDayReports, ABillWithATimeOfDayCountsOnItsDayInEveryReport)
{
    const qint64 late = bill(0, "2026-06-30 18:30:00", wang, own, fridge, "1", "100");
    const QString fridgeId = QString::number(fridge);
    const RowPacket day = report({"1", "0", "2026-06-30", "2026-06-30", ""});
    ASSERT_EQ(day.rows.size(), 1);
    EXPECT_DOUBLE_EQ(num(day, 0, "by_saleout_qty"), 1);
    const RowPacket month = report({"1", "1", "20266", "20267", ""});
    ASSERT_EQ(month.rows.size(), 1);
    EXPECT_DOUBLE_EQ(num(month, 0, "by_saleout_qty"), 2 + 1 + 1);
    // The ranking's own fragments, and the rows behind a ranking row.
    const struct {
        QString condition;
        double fridges;
    } cases[] = {
        {" and a.billdate>='2026-06-30' and a.billdate<='2026-06-30'", 1},
        {" and a.billdate>='2026-06-01' and a.billdate<='2026-06-30'", 2},
        {" and a.billdate>='2026-06-01' and a.billdate<='2026-06-29'", 1},
        {" and a.billdate>='2026-07-01' and a.billdate<='2026-07-31'", 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.condition.toStdString());
        double ranked = 0;
        const RowPacket rows = ranking(0, c.condition);
        for (int r = 0; r < rows.rows.size(); ++r)
            if (rows.value(r, "by_id").toLongLong() == fridge)
                ranked += num(rows, r, "by_saleout_qty");
        EXPECT_DOUBLE_EQ(ranked, c.fridges);
        double listed = 0;
        const RowPacket behind = lines(c.condition + " and a.goodsid=" + fridgeId);
        for (int r = 0; r < behind.rows.size(); ++r)
            listed += num(behind, r, "by_saleoutin_qty");
        EXPECT_DOUBLE_EQ(listed, c.fridges);
    }
    EXPECT_EQ(ids(lines(" and a.by_billdate='2026-06-30'")), (QList<qint64>{late}));
}

INSTANTIATE_TEST_SUITE_P(Backends, SalesDayReports, ::testing::Values(db::Backend::SQLite, db::Backend::PostgreSQL),
                         [](const auto &info) { return vendrel::server::testing::backendName(info.param); });

} // namespace
