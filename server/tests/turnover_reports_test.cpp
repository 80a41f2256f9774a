// SPDX-License-Identifier: GPL-3.0-or-later
// The turnover reports (RE_AllReport family 4, numbers 0, 1, 3, 4, 5 and 6) on both
// backends over audited sale bills and ended installation, repair and engineering
// orders: the amount and gross profit of each line per day and per month by bill date
// and by audit date, returns negative, bills not audited and orders not ended left out,
// the bills one by one behind a day with the conditions of the report windows, the data
// scope of a restricted operator, the sales profit withheld under 2702602, requests
// refused before anything is read, and a period or a row's bills that read the bills and
// orders of their days only.
#include "step_count.h"

#include "common/protocol.h"
#include "server/core/testing/methodtest.h"

#include <gtest/gtest.h>

using namespace vendrel;
using namespace vendrel::server;
using vendrel::server::testing::MethodTest;
using vendrel::server::testing::texts;

namespace {

// The browse codes of the windows that send these reports: 日营业额汇总表 and 月营业额汇总表.
const QStringList kReportWindows = {"2500102", "2500202"};

// Each test starts from the same small set of bills that prepare() writes by plain inserts, then
// asks for a report through report() and reads the packet by column name. The expected figures in
// all the tests are worked out from these rows, so changing an amount, a date or a salesman here
// changes the sums further down.
class TurnoverReports : public MethodTest {
protected:
    // The order of inserts matters: customers, department, goods and operators come first because
    // the bills store their ids.
    void prepare() override
    {
        fx->clock().set(QDateTime(QDate(2026, 6, 20), QTime(10, 0)));
        wang = acc().insert("insert into aa_company (name, customer) values ('王五', 1)", {}, "companyid");
        // The doubled apostrophe is SQL quoting; the stored name holds a single one. It gives the
        // customer conditions below a name that breaks a carelessly quoted fragment.
        oneil = acc().insert("insert into aa_company (name, customer) values ('O''Neil', 1)", {}, "companyid");
        dept = acc().insert("insert into aa_department (name) values ('售后部')", {}, "departmentid");
        goods = acc().insert("insert into aa_goods (tablecode, name) values ('K1', '空调')", {}, "goodsid");
        // The two operators are the salesmen of the bills, which is what splits the data between
        // them: S1, R1 and I1 belong to own, W1, P1 and E1 to other.
        own = operatorWith(QStringList{"2700202"} + kReportWindows);
        other = operatorWith(kReportWindows);
        // Retail 2 at 150 (cost 100 each) and its return of 1 (cost 60), wholesale 1 at 500 (cost 300).
        sale("S1", 0, 0, "2026-06-05", "2026-06-06", wang, own, dept, 2, 300, 100);
        // The return is stored with positive quantity and amount; only its billtype 1 marks it,
        // and the report has to turn the sign. With S1 that makes 300 - 100 = 200 in amount and
        // (300 - 2 × 100) - (100 - 60) = 60 in profit.
        sale("R1", 0, 1, "2026-06-05", "2026-06-06", wang, own, dept, 1, 100, 60);
        sale("W1", 1, 0, "2026-06-10", "2026-06-10", oneil, other, 0, 1, 500, 300);
        // 999 occurs in no expected sum, so a report that let this bill in would miss its figure
        // at once. The same goes for I9 below.
        sale("S9", 0, 0, "2026-06-05", "", wang, own, dept, 1, 999, 0, 0); // not audited
        order("is_install", "I1", 3, "2026-06-05", "2026-06-12", wang, own, dept, 80, 20, 30);
        order("is_install", "I9", 2, "2026-06-05", "", wang, own, dept, 999, 0, 0); // not ended
        // The ended state differs by table: 4 for a repair, 3 for an installation. Department 0 is
        // stored as null.
        order("rp_repair", "P1", 4, "2026-06-10", "2026-06-10", wang, other, 0, 150, 0, 70);
        // Engineering 1000 less 100 other costs, 50 information fee and 2 × 150 goods out of
        // the store (the journal's cost of their issue).
        const qint64 e = acc().insert("insert into ep_engineering (billcode, billdate, billstate, customerid, "
                                      "salesmanid, customertotalamount, othercostamount, providerinfoamount, "
                                      "auditdate) values ('E1', '2026-06-05 08:00:00', 4, ?, ?, 1000, 100, 50, "
                                      "'2026-07-02 09:00:00')",
                                      {oneil, other}, "engineeringid");
        // The engineering order reaches its goods through this work row, whose referbillid holds
        // the order's id.
        const qint64 w = acc().insert("insert into aa_workdetail (billtype, billstate, referbillid) values (2, 1, ?)",
                                      {e}, "workdetailid");
        const qint64 line = acc().insert("insert into aa_goodsdetail (workdetailid, goodsid, qty, costprice, "
                                         "goodsamount) values (?, ?, 2, 150, 400)",
                                         {w, goods}, "goodsdetailid");
        // The issue is negative in quantity and amount. E1's profit is therefore 1000 - 100 - 50 -
        // 300 = 550, while its turnover stays 1000; the 400 goods amount of the line enters
        // neither.
        acc().exec("insert into st_stockjournal (family, kind, billid, detailid, goodsid, storeid, qty, price, amount) "
                   "values (50, 2, ?, ?, ?, 1, -2, 150, -300)",
                   {e, line, goods});
    }

    // Writes a sale with a single goods line. The amount is for the whole line but the cost is per
    // piece, so 2 pieces for 300 at cost 100 earn 100. An empty audited day is stored as null.
    // Bill and audit times lie inside the day, at 09:00 and 15:00, so a range that ended at
    // midnight of its last day would lose them.
    void sale(const char *code, int typeflag, int billtype, const char *day, const char *audited, qint64 customer,
              qint64 salesman, qint64 department, int qty, int amount, int cost, int state = 1)
    {
        const qint64 id = acc().insert(
            "insert into ss_sale (billcode, billdate, billtype, typeflag, billstate, customerid, salesmanid, "
            "departmentid, empdate) values (?, ?, ?, ?, ?, ?, ?, ?, ?)",
            {code, QString::fromLatin1(day) + " 09:00:00", billtype, typeflag, state, customer, salesman,
             department > 0 ? QVariant(department) : QVariant(),
             *audited ? QVariant(QString::fromLatin1(audited) + " 15:00:00") : QVariant()},
            "saleid");
        // Both amount columns get the same value, so these tests do not tell which of the two a
        // report sums.
        acc().exec("insert into ss_saledetail (saleid, goodsid, qty, amount, goodsamount, costprice) "
                   "values (?, ?, ?, ?, ?, ?)",
                   {id, goods, qty, amount, amount, cost});
    }

    // Writes an installation or repair order; engineering orders keep their audit day in auditdate
    // instead of empdate and are inserted by hand. The reported amount is the customer's and the
    // provider's totals together, 80 + 20 = 100 for I1, and the profit is the stored one.
    void order(const char *table, const char *code, int state, const char *day, const char *audited, qint64 customer,
               qint64 salesman, qint64 department, int customerTotal, int providerTotal, int profit)
    {
        // A table name cannot be a bound parameter, so it is spliced into the text; the callers
        // pass literals only. The values themselves are bound.
        acc().exec(QStringLiteral("insert into %1 (billcode, billdate, billstate, customerid, salesmanid, "
                                  "departmentid, empdate, customertotalamount, providertotalamount, profitamount) "
                                  "values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)")
                       .arg(QString::fromLatin1(table)),
                   {code, QString::fromLatin1(day) + " 08:00:00", state, customer, salesman,
                    department > 0 ? QVariant(department) : QVariant(),
                    *audited ? QVariant(QString::fromLatin1(audited) + " 16:00:00") : QVariant(), customerTotal,
                    providerTotal, profit});
    }

    // Puts the family 4 in front, so a request here starts with the report number, then from, to
    // and, where given, a condition fragment. Tests that only want the rows leave status out.
    RowPacket report(const QStringList &request, qint32 *status = nullptr)
    {
        return reportRows(QStringList{"4"} + request, status);
    }
    // A null field reads as 0 here, so a withheld profit has to be checked with isNull() on the
    // value itself.
    static double num(const RowPacket &rows, int row, const char *field)
    {
        return rows.value(row, QString::fromLatin1(field)).toDouble();
    }
    static QStringList column(const RowPacket &rows, const char *field)
    {
        return columnTexts(rows, QString::fromLatin1(field));
    }

    qint64 wang = 0, oneil = 0, dept = 0, goods = 0, own = 0, other = 0;
};

// The figures of one row: amount and profit of sales, installations, repairs,
// engineering and all four.
struct Figures {
    // In each pair index 0 is the amount and index 1 the profit.
    double sale[2], install[2], repair[2], engineering[2], total[2];
};

// Builds the column names from the line's name, by_sale_amt and by_sale_profit for example, and
// compares all ten figures of one row. The row must exist, so callers first assert the list of
// days or months.
void expectFigures(const RowPacket &rows, int row, const Figures &f)
{
    const struct {
        const char *line;
        const double *figures;
    } lines[] = {{"sale", f.sale},
                 {"install", f.install},
                 {"repair", f.repair},
                 {"engineering", f.engineering},
                 {"total", f.total}};
    for (const auto &l : lines) {
        SCOPED_TRACE(l.line);
        EXPECT_DOUBLE_EQ(rows.value(row, QStringLiteral("by_%1_amt").arg(QString::fromLatin1(l.line))).toDouble(),
                         l.figures[0]);
        EXPECT_DOUBLE_EQ(rows.value(row, QStringLiteral("by_%1_profit").arg(QString::fromLatin1(l.line))).toDouble(),
                         l.figures[1]);
    }
}

TEST_P(TurnoverReports, DaysAndMonthsSumTheFourLinesByBillDateAndByAuditDate)
{
    const RowPacket days = report({"0", "2026-06-01", "2026-06-30"});
    // An assertion rather than an expectation, because the figures that follow are looked up by
    // row position.
    ASSERT_EQ(column(days, "by_curdate"), (QStringList{"2026-06-05", "2026-06-10"}));
    // The total is 200 + 100 + 0 + 1000 = 1300 in amount and 60 + 30 + 0 + 550 = 640 in profit.
    expectFigures(days, 0, {{200, 60}, {100, 30}, {0, 0}, {1000, 550}, {1300, 640}});
    expectFigures(days, 1, {{500, 200}, {0, 0}, {150, 70}, {0, 0}, {650, 270}});

    const RowPacket audited = report({"4", "2026-06-01", "2026-06-30"});
    // The same bills fall on other days by audit date: S1 and R1 on the 6th, W1 and P1 on the
    // 10th, I1 on the 12th. E1 was audited on 2 July and drops out of June.
    ASSERT_EQ(column(audited, "by_curdate"), (QStringList{"2026-06-06", "2026-06-10", "2026-06-12"}));
    expectFigures(audited, 0, {{200, 60}, {0, 0}, {0, 0}, {0, 0}, {200, 60}});
    expectFigures(audited, 2, {{0, 0}, {100, 30}, {0, 0}, {0, 0}, {100, 30}});

    // Months are asked for as the year followed by the month without a leading zero, but come back
    // with two digits. The upper month is exclusive: 20266 to 20267 is June alone.
    const RowPacket months = report({"1", "20266", "20267"});
    ASSERT_EQ(column(months, "by_curmonth"), QStringList{"202606"});
    expectFigures(months, 0, {{700, 260}, {100, 30}, {150, 70}, {1000, 550}, {1950, 910}});
    const RowPacket auditMonths = report({"5", "20266", "20268"});
    ASSERT_EQ(column(auditMonths, "by_curmonth"), (QStringList{"202606", "202607"}));
    expectFigures(auditMonths, 1, {{0, 0}, {0, 0}, {0, 0}, {1000, 550}, {1000, 550}});

    // The windows' fragments: the department, and the customer's name with its apostrophe doubled.
    EXPECT_EQ(column(report({"0", "2026-06-01", "2026-06-30", QStringLiteral(" and a.departmentid=%1").arg(dept)}),
                     "by_curdate"),
              QStringList{"2026-06-05"});
    // The fragment names the bill by the alias a, so it has to fit the tables of all four lines.
    // It leaves E1 on the 5th and W1 on the 10th.
    const RowPacket oneils = report({"0", "2026-06-01", "2026-06-30",
                                     " and exists(select 1 from aa_company x where a.customerid=x.companyid and "
                                     "x.name like '%O''Neil%')"});
    ASSERT_EQ(column(oneils, "by_curdate"), (QStringList{"2026-06-05", "2026-06-10"}));
    EXPECT_DOUBLE_EQ(num(oneils, 0, "by_total_amt"), 1000);
    EXPECT_DOUBLE_EQ(num(oneils, 1, "by_total_amt"), 500);
}

// A range holds its first and last day whole, by the date of its kind, in every line.
TEST_P(TurnoverReports, ARangeHoldsItsFirstAndLastDaysWhole)
{
    struct Case {
        const char *number, *from, *to;
        QStringList days;
        double total;
    };
    // Both bounds of a day range are inclusive, the upper bound of a month range is not, hence the
    // empty last case, where 20265 to 20266 holds May only. The range up to 9999-12-31 has no
    // following day with a four-digit year, which an exclusive upper bound would need.
    const Case cases[] = {
        {"0", "2026-06-10", "2026-06-10", {"2026-06-10"}, 650},  // W1 09:00, P1 08:00
        {"0", "2026-06-05", "2026-06-09", {"2026-06-05"}, 1300}, // S1, R1, I1, E1
        {"0", "2026-06-06", "2026-06-09", {}, 0},
        {"4", "2026-06-06", "2026-06-06", {"2026-06-06"}, 200},               // S1, R1 audited 15:00
        {"4", "2026-06-07", "2026-06-12", {"2026-06-10", "2026-06-12"}, 750}, // W1, P1; I1 at 16:00
        {"4", "2026-07-02", "9999-12-31", {"2026-07-02"}, 1000},              // E1
        {"5", "20267", "20268", {"202607"}, 1000},
        {"1", "20265", "20266", {}, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 %2..%3").arg(c.number, c.from, c.to).toStdString());
        const RowPacket rows = report({c.number, c.from, c.to});
        // The monthly reports 1 and 5 name their first column differently. Wrapping the number in
        // QByteArray compares the text; two const char pointers would be compared by address.
        const char *first = QByteArray(c.number) == "1" || QByteArray(c.number) == "5" ? "by_curmonth" : "by_curdate";
        EXPECT_EQ(column(rows, first), c.days);
        double total = 0;
        for (int r = 0; r < rows.rows.size(); ++r)
            total += num(rows, r, "by_total_amt");
        // Summing over the rows gives 0 for an empty packet, so the cases without days need no
        // branch of their own.
        EXPECT_DOUBLE_EQ(total, c.total);
    }
}

TEST_P(TurnoverReports, TheBillsOfADayAddUpToItsRow)
{
    // The date fields stay empty for the bill lists 3 and 6; the period comes from the condition
    // on by_billdate.
    const RowPacket bills = report({"3", "", "", " and a.by_billdate='2026-06-05'"});
    // Within a day the bills come by line and not by time: I1 of 08:00 stands after S1 and R1 of
    // 09:00.
    ASSERT_EQ(column(bills, "by_billcode"), (QStringList{"S1", "R1", "I1", "E1"}));
    EXPECT_EQ(column(bills, "by_typeflag"), (QStringList{"零售", "零售退货", "安装业务", "工程业务"}));
    double amount = 0, profit = 0;
    for (int r = 0; r < bills.rows.size(); ++r)
        amount += num(bills, r, "by_amt"), profit += num(bills, r, "by_profit");
    // 300 - 100 + 100 + 1000 = 1300 and 100 - 40 + 30 + 550 = 640, the same as the row of 5 June
    // in the daily report.
    EXPECT_DOUBLE_EQ(amount, 1300);
    EXPECT_DOUBLE_EQ(profit, 640);
    EXPECT_DOUBLE_EQ(num(bills, 1, "by_amt"), -100);
    EXPECT_EQ(bills.value(0, "by_customer").toString(), "王五");
    // by_id is the id in the bill's own table, so it identifies a bill only together with its
    // kind.
    EXPECT_EQ(bills.value(3, "by_id").toLongLong(),
              count("select engineeringid from ep_engineering where billcode = 'E1'"));
    // 发票号码 is each bill's and order's own invoice number, an engineering order's too.
    for (const char *table : {"ss_sale", "is_install", "ep_engineering"})
        acc().exec(QStringLiteral("update %1 set invoiceno = 'FP-' || billcode").arg(QString::fromLatin1(table)));
    EXPECT_EQ(column(report({"3", "", "", " and a.by_billdate='2026-06-05'"}), "by_invoiceno"),
              (QStringList{"FP-S1", "FP-R1", "FP-I1", "FP-E1"}));

    // By audit day; the month of a monthly row; the customer as the drill-down names it.
    EXPECT_EQ(column(report({"6", "", "", " and a.by_billdate='2026-06-10'"}), "by_billcode"),
              (QStringList{"W1", "P1"}));
    // In report 6 by_billdate holds the audit day, which is why E1, billed in June, is found in
    // July. A month is given as a half-open range.
    EXPECT_EQ(
        column(report({"6", "", "", " and a.by_billdate>='2026-07-01' and a.by_billdate<'2026-08-01'"}), "by_billcode"),
        QStringList{"E1"});
    // Across days the date decides first, so E1 of the 5th precedes W1 of the 10th although sales
    // lead within one day.
    EXPECT_EQ(column(report({"3", "", "",
                             " and a.by_billdate>='2026-06-01' and a.by_billdate<'2026-07-01' and a.by_customer like "
                             "'%O''Neil%'"}),
                     "by_billcode"),
              (QStringList{"E1", "W1"}));
}

TEST_P(TurnoverReports, ARestrictedOperatorSeesHisOwnAndNoWithheldProfit)
{
    actAs(own);
    const RowPacket days = report({"0", "2026-06-01", "2026-06-30"});
    ASSERT_EQ(column(days, "by_curdate"), QStringList{"2026-06-05"});
    // E1 is gone from the 5th because its salesman is the other operator, leaving 200 + 100 = 300
    // and 60 + 30 = 90. The 10th holds only the other's bills and gives no row at all.
    expectFigures(days, 0, {{200, 60}, {100, 30}, {0, 0}, {0, 0}, {300, 90}});

    actAs(operatorWith(QStringList{"2702602"} + kReportWindows));
    const RowPacket hidden = report({"0", "2026-06-01", "2026-06-30"});
    ASSERT_EQ(hidden.rows.size(), 2);
    EXPECT_TRUE(hidden.value(0, "by_sale_profit").isNull());
    // The total has to be withheld as well: 640 less the visible 30 and 550 would give away the
    // sales profit of 60.
    EXPECT_TRUE(hidden.value(0, "by_total_profit").isNull());
    EXPECT_DOUBLE_EQ(num(hidden, 0, "by_install_profit"), 30);
    const RowPacket bills = report({"3", "", "", " and a.by_billdate='2026-06-05'"});
    ASSERT_EQ(bills.rows.size(), 4);
    EXPECT_TRUE(bills.value(0, "by_profit").isNull());
    // Row 2 is the installation I1; only the profit of sales is withheld, in the list as in the
    // daily row.
    EXPECT_DOUBLE_EQ(num(bills, 2, "by_profit"), 30);
}

TEST_P(TurnoverReports, RequestsThatAreNoneAreRefused)
{
    // In turn: a reversed range, a date in another format, a month range that is empty because its
    // end is exclusive, months with a leading zero, and conditions on amount and profit columns
    // that the bill list does not accept.
    const QStringList refused[] = {
        {"0", "2026-06-30", "2026-06-01"}, {"0", "2026-06-01", "30.6.2026"}, {"1", "20266", "20266"},
        {"1", "202606", "202607"},         {"3", "", "", " and a.amt>0"},    {"3", "", "", " and a.profit>0"},
    };
    for (const QStringList &r : refused) {
        SCOPED_TRACE(r.join('|').toStdString());
        // Starts as success, so a call that left the status untouched would fail the check below.
        qint32 status = S_OK_;
        EXPECT_TRUE(report(r, &status).rows.isEmpty());
        EXPECT_NE(status, S_OK_);
    }
}

// The days and months and the bills behind a row, by either date, read the bills and
// orders of their days: six years of older sales, installations, repairs and engineering
// orders (billed on 3 June, audited on 4 June) add few steps on SQLite, and every read
// answers the same rows.
TEST_P(TurnoverReports, APeriodAndTheBillsOfARowReadOnlyTheBillsOfTheirDays)
{
    // Covers day, month and bill-list requests by both dates. The last one gives the upper bound
    // before the lower and adds a department, so the period must be recognised whatever the order
    // of its conditions.
    const QStringList reads[] = {
        {"0", "2026-06-01", "2026-06-30"},
        {"5", "20266", "20268"},
        {"3", "", "", " and a.by_billdate='2026-06-05'"},
        {"6", "", "", " and a.by_billdate='2026-06-10'"},
        {"3", "", "",
         " and a.by_billdate>='2026-06-01' and a.by_billdate<'2026-07-01' and a.by_customer like '%O''Neil%'"},
        {"6", "", "", " and a.by_billdate>='2026-07-01' and a.by_billdate<'2026-08-01'"},
        {"3", "", "",
         " and a.departmentid=" + QString::number(dept) +
             " and a.by_billdate<='2026-06-05' and "
             "a.by_billdate>='2026-06-05'"},
    };
    // Yields 300 rows per insert; over six years that makes 1800 old bills in each of the four
    // tables. The recursive form runs on both backends.
    const QString many =
        QStringLiteral("with recursive n(i) as (select 1 union all select i + 1 from n where i < 300) ");
    expectTheSameRowsInFewSteps(
        acc(), int(std::size(reads)), [&](int i) { return report(reads[i]); },
        [&] {
            for (int year = 2020; year <= 2025; ++year) {
                // The order of this list is the order of the placeholders in all the inserts
                // below: bill date, audit date, customer, salesman. No year reaches 2026, so none
                // of the requests above may return these rows.
                const QVariantList days = {QDateTime(QDate(year, 6, 3), QTime(9, 0)),
                                           QDateTime(QDate(year, 6, 4), QTime(9, 0)), wang, own};
                acc().exec(many + QStringLiteral("insert into ss_sale (billcode, billdate, empdate, billtype, "
                                                 "typeflag, billstate, customerid, salesmanid) select 'OLD', ?, ?, 0, "
                                                 "0, 1, ?, ? from n"),
                           days);
                // The old orders are given their table's ended state, as the old sales are given
                // the audited one, so that only their dates keep them out of the answers.
                for (const char *table : {"is_install", "rp_repair"})
                    acc().exec(many + QStringLiteral("insert into %1 (billcode, billdate, empdate, billstate, "
                                                     "customerid, salesmanid, customertotalamount) select 'OLD', ?, "
                                                     "?, %2, ?, ?, 10 from n")
                                          .arg(QString::fromLatin1(table))
                                          .arg(QLatin1String(table) == QLatin1String("rp_repair") ? 4 : 3),
                               days);
                acc().exec(many + QStringLiteral("insert into ep_engineering (billcode, billdate, auditdate, "
                                                 "billstate, customerid, salesmanid, customertotalamount) select "
                                                 "'OLD', ?, ?, 4, ?, ?, 10 from n"),
                           days);
            }
            // Run once after the loop, since it finds the old sales of all years by their shared
            // code and gives each one line.
            acc().exec("insert into ss_saledetail (saleid, goodsid, qty, amount, goodsamount, costprice) "
                       "select saleid, ?, 1, 10, 10, 5 from ss_sale where billcode = 'OLD'",
                       {goods});
        });
}

// Runs every test above once per backend. The generated name becomes part of the test's name, so
// it must be unique and made of characters GoogleTest allows there.
INSTANTIATE_TEST_SUITE_P(Backends, TurnoverReports, ::testing::Values(db::Backend::SQLite, db::Backend::PostgreSQL),
                         [](const auto &info) { return vendrel::server::testing::backendName(info.param); });

} // namespace
