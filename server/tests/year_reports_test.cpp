// SPDX-License-Identifier: GPL-3.0-or-later
// The reports over more than a month and across the turn of the year, on both backends,
// over a small December and January saved through the real bill methods: sales out and
// a return of a December bill in January, receipts, cash bills, a bill at the last second
// of the year and one at the first of the next, and bills of November and February
// around them. A report over the two months is the sum of the same report over each (the
// sales, purchase, stock in and out, day, turnover, cash and service reports); the month
// reports list each month once, in order, across the year's end; the stock summary's
// closing stock of December is January's opening, and the cash journal's closing balance
// January's first; the year analyses put each month in its own year; the salary sheets
// pay each month its own commission; and the bill codes whose rule has the year in it
// start again with the new year.
#include "common/protocol.h"
#include "lives.h"
#include "server/core/stockledger.h"
#include "server/core/testing/methodtest.h"

#include <gtest/gtest.h>

#include <QDate>
#include <QDateTime>

#include <cstring>

using namespace vendrel;
using namespace vendrel::server;
using vendrel::server::testing::MethodTest;
using vendrel::server::testing::texts;

namespace {

using livestest::header;
using livestest::money;
using livestest::row;

// A figure to the cent, as the failures print it.
std::string cents(const QVariant &v) { return money(v).toStdString(); }

const QString kSaleColumns =
    QStringLiteral("billtype,saletype,billdate,typeflag,opid,customerid,salesmanid,departmentid");
using livestest::kPurchaseColumns;
using livestest::kPurchaseRowColumns;
using livestest::kSaleRowColumns;

// A period by bill date as the report forms send it, both days included.
QString billed(const char *from, const char *to)
{
    return QStringLiteral(" and a.billdate>='%1' and a.billdate<='%2'")
        .arg(QString::fromLatin1(from), QString::fromLatin1(to));
}

// The periods the tests read: each month, and the two typed as one period.
struct Period {
    const char *from, *to;
};
const Period kDecember{"2026-12-01", "2026-12-31"}, kJanuary{"2027-01-01", "2027-01-31"},
    kBoth{"2026-12-01", "2027-01-31"};

// The sums of a report's numeric fields, each to the cent, as "field value" in the order given.
std::string sums(const RowPacket &p, const QStringList &fields)
{
    QStringList out;
    for (const QString &f : fields) {
        Decimal s;
        for (int r = 0; r < p.rows.size(); ++r)
            s += Decimal::fromVariant(p.value(r, f));
        out << f + ' ' + s.rounded(2).toString();
    }
    return out.join(QStringLiteral(", ")).toStdString();
}
// The sums of two reports added field by field.
std::string added(const RowPacket &a, const RowPacket &b, const QStringList &fields)
{
    QStringList out;
    for (const QString &f : fields) {
        Decimal s;
        for (const RowPacket *p : {&a, &b})
            for (int r = 0; r < p->rows.size(); ++r)
                s += Decimal::fromVariant(p->value(r, f));
        out << f + ' ' + s.rounded(2).toString();
    }
    return out.join(QStringLiteral(", ")).toStdString();
}

class YearReports : public MethodTest {
protected:
    void prepare() override
    {
        at(QDate(2026, 11, 1), QTime(9, 0));
        department = acc().insert("insert into aa_department (name) values ('一部')", {}, "departmentid");
        clerk =
            acc().insert("insert into aa_staff (tablecode, name, salesman, departmentid) values ('S1', '张三', 1, ?)",
                         {department}, "staffid");
        wang = acc().insert("insert into aa_company (tablecode, name, customer) values ('C1', '王五', 1)", {},
                            "companyid");
        haifeng = acc().insert("insert into aa_company (tablecode, name, provider) values ('P1', '海风', 1)", {},
                               "companyid");
        store = acc().insert("insert into aa_store (name, typeflag) values ('一仓', 0)", {}, "storeid");
        aircon = acc().insert("insert into aa_goods (tablecode, name) values ('K1', '空调')", {}, "goodsid");
        account = acc().insert("insert into aa_chargeaccount (name) values ('现金')", {}, "chargeaccountid");
        acc().exec("update xt_accountset set saleinout = 1, purchaseinout = 1");
        // 张三 earns 1 % of his sales as commission at each sale's audit, and gives it back
        // on a return.
        acc().exec("update aa_staff set ssformula = '<业务总额>*0.01*(<销售出库>-<销售退货>)', absepay = 3000, "
                   "subsidy = 100 where staffid = ?",
                   {clerk});
        // The sale bills are numbered by the year, the receipts by the day.
        acc().exec("update xt_billconfig set codetype = '年' where billconfigid = 10");
        buildMonths();
    }

    void at(const QDate &day, QTime time = QTime(10, 0)) { fx->clock().set(QDateTime(day, time)); }
    Answer save(const QStringList &head, QStringList ins = {}) { return saveBill(head, ins); }
    qint64 saved(const Answer &a)
    {
        EXPECT_EQ(a.status, S_OK_) << a.result.value(0).toStdString() << fx->errorLogLines().join('\n').toStdString();
        return a.result.value(2).toLongLong();
    }
    qint64 firstRow(const char *table, const char *key, const char *parent, qint64 id)
    {
        return acc()
            .scalar(QStringLiteral("select min(%1) from %2 where %3 = ?")
                        .arg(QString::fromLatin1(key), QString::fromLatin1(table), QString::fromLatin1(parent)),
                    {id})
            .toLongLong();
    }

    // An audited retail sale-out (billtype 0) or return (1, quoting the sale row given).
    qint64 sale(int billtype, const QString &day, int qty, int price, qint64 quoted = 0)
    {
        const qint64 id = saved(save(
            header(
                1, 1, 1, 0, "saleid", kSaleColumns,
                QStringLiteral("%1,0,'%2',0,57,%3,%4,%5").arg(billtype).arg(day).arg(wang).arg(clerk).arg(department),
                1, 1),
            {row("saledetailid", kSaleRowColumns,
                 QStringLiteral("%1,%2,%3,%4,1,%4,0,0,0,0,0,0,0,%5,%6,%7")
                     .arg(aircon)
                     .arg(store)
                     .arg(qty)
                     .arg(price)
                     .arg(clerk)
                     .arg(quoted ? 2 : 0)
                     .arg(quoted))}));
        saleBills << id;
        return id;
    }
    // An audited purchase receipt.
    qint64 purchase(const QString &day, int qty, int price)
    {
        return saved(save(
            header(0, 1, 1, 0, "purchaseid", kPurchaseColumns,
                   QStringLiteral("'%1',57,0,%2,%3,%4").arg(day).arg(haifeng).arg(clerk).arg(department), 1, 1),
            {row("purchasedetailid", kPurchaseRowColumns,
                 QStringLiteral("%1,%2,%3,%4,1,%4,0,0,0,0,0,0,0,0,0").arg(store).arg(aircon).arg(qty).arg(price))}));
    }
    // An audited cash receipt (billtype 0) or payment (1) of 其它 for 王五, no rows settled.
    void cash(int billtype, const QString &day, int amount)
    {
        const QString cols = QStringLiteral("billtype,chargetype,billdate,%1,discamount,opid,chargeaccountid,companyid,"
                                            "departmentid,salesmanid")
                                 .arg(billtype == 0 ? "aramount" : "apamount");
        const QString vals = QStringLiteral("%1,%2,'%3',%4,0,57,%5,%6,%7,%8")
                                 .arg(billtype)
                                 .arg(billtype == 0 ? 2 : 5)
                                 .arg(day)
                                 .arg(amount)
                                 .arg(account)
                                 .arg(wang)
                                 .arg(department)
                                 .arg(clerk);
        saved(save(header(3, billtype, 1, 0, "cashid", cols, vals, 0, 1)));
    }

    // November's stock, December and January, and a sale of February.
    void buildMonths()
    {
        at(QDate(2026, 11, 20));
        purchase("2026-11-20", 10, 60);
        // The first instant of December: 2 sold.
        at(QDate(2026, 12, 1), QTime(0, 0));
        sale(0, "2026-12-01", 2, 100);
        at(QDate(2026, 12, 5));
        cash(0, "2026-12-05", 100);
        at(QDate(2026, 12, 15));
        purchase("2026-12-15", 5, 62);
        // The last second of the year, and the first of the next.
        at(QDate(2026, 12, 31), QTime(23, 59, 59));
        lastOfYear = sale(0, "2026-12-31", 1, 110);
        cash(0, "2026-12-31", 50);
        at(QDate(2027, 1, 1), QTime(0, 0));
        firstOfYear = sale(0, "2027-01-01", 3, 105);
        cash(1, "2027-01-01", 30);
        // The bill of the year's last second comes back in January.
        at(QDate(2027, 1, 10));
        sale(1, "2027-01-10", 1, 110, firstRow("ss_saledetail", "saledetailid", "saleid", lastOfYear));
        at(QDate(2027, 1, 20));
        cash(0, "2027-01-20", 70);
        at(QDate(2027, 1, 31), QTime(23, 59, 59));
        purchase("2027-01-31", 2, 64);
        at(QDate(2027, 2, 1));
        sale(0, "2027-02-01", 1, 100);
        at(QDate(2027, 2, 2));
    }

    RowPacket report(QStringList request) { return reportRows(std::move(request)); }
    RowPacket stockSummary(const Period &p, const QString &moves)
    {
        return report({"2", "0", QString::fromLatin1(p.from), QString::fromLatin1(p.to), "", moves, "", "", ""});
    }

    qint64 department = 0, clerk = 0, wang = 0, haifeng = 0, store = 0, aircon = 0, account = 0;
    qint64 lastOfYear = 0, firstOfYear = 0;
    QList<qint64> saleBills;
};

const QStringList kSaleFigures = {"by_saleoutin_qty", "by_saleoutin_amt", "by_saleoutin_total", "by_saleoutin_profit"};
const QStringList kPurchaseFigures = {"by_purchaseoutin_qty", "by_purchaseoutin_amt", "by_purchaseoutin_total"};
const QStringList kStockFigures = {"by_inout_qty", "by_inout_amt"};

// December and January typed as one period show in every summary and list of lines the
// sum of the two months, which are what the test saved in each: the bill of the year's
// last second is December's, the one of the next year's first second January's.
TEST_P(YearReports, APeriodOverTheYearsTurnIsTheSumOfItsMonths)
{
    const struct {
        const char *what;
        QStringList request; // without the period's condition
        QStringList fields;
        const char *december, *january; // qty/amount, or qty alone where the amounts are the stock's costs
        int at = 4;                     // the condition the period joins
    } cases[] = {
        {"sales out by goods", {"1", "11", "", "", " and a.billtype=0"}, kSaleFigures, "3/310", "3/315"},
        {"sales out by customer", {"1", "12", "", "", " and a.billtype=0"}, kSaleFigures, "3/310", "3/315"},
        {"sales out lines", {"1", "15", "", "", " and a.billtype=0"}, kSaleFigures, "3/310", "3/315"},
        {"returns by goods", {"1", "13", "", "", " and a.billtype=1"}, kSaleFigures, "0/0", "1/110"},
        {"returns lines", {"1", "16", "", "", " and a.billtype=1"}, kSaleFigures, "0/0", "1/110"},
        {"receipts by goods", {"0", "4", "", "", " and a.billtype=0"}, kPurchaseFigures, "5/310", "2/128"},
        {"receipts lines", {"0", "8", "", "", " and a.billtype=0"}, kPurchaseFigures, "5/310", "2/128"},
        {"stock in by goods", {"2", "5", "", "", "", " and a.typeflag=0"}, kStockFigures, "5/310", "3", 5},
        {"stock in lines", {"2", "6", "", "", " and a.typeflag=0", ""}, kStockFigures, "5/310", "3"},
        {"stock out by goods", {"2", "7", "", "", "", " and a.typeflag=0"}, kStockFigures, "3", "3", 5},
        {"stock out lines", {"2", "8", "", "", " and a.typeflag=0", ""}, kStockFigures, "3", "3"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        auto over = [&](const Period &p) {
            QStringList request = c.request;
            request[c.at] += billed(p.from, p.to);
            return report(request);
        };
        const RowPacket december = over(kDecember), january = over(kJanuary), both = over(kBoth);
        auto qtyAmount = [&](const RowPacket &p) {
            Decimal qty, amount;
            for (int r = 0; r < p.rows.size(); ++r)
                qty += Decimal::fromVariant(p.value(r, c.fields[0])),
                    amount += Decimal::fromVariant(p.value(r, c.fields[1]));
            return (qty.rounded(2).toString() + '/' + amount.rounded(2).toString()).toStdString();
        };
        auto byHand = [&](const RowPacket &p, const char *want) {
            const std::string got = qtyAmount(p);
            return std::strchr(want, '/') ? got : got.substr(0, got.find('/'));
        };
        EXPECT_EQ(byHand(december, c.december), c.december);
        EXPECT_EQ(byHand(january, c.january), c.january);
        EXPECT_EQ(sums(both, c.fields), added(december, january, c.fields));
    }
    // The lines of the two months name every sale bill of them, and no other.
    QSet<qint64> listed;
    for (const char *side : {"15", "16"}) {
        const RowPacket lines = report({"1", side, "", "", billed(kBoth.from, kBoth.to)});
        for (int r = 0; r < lines.rows.size(); ++r)
            listed << lines.value(r, "by_id").toLongLong();
    }
    EXPECT_EQ(listed, QSet<qint64>(saleBills.cbegin(), saleBills.cend() - 1));
}

// The day reports over the two months list the days of both years in order, the year's
// last day and the next one's first among them, and sum to the two months' reports; the
// month reports list each month once, in order across the year's end, each month's row
// being its own day report's sum.
TEST_P(YearReports, DayAndMonthReportsRunOnAcrossTheYearsEnd)
{
    const struct {
        const char *what;
        QString family, day, month;
        QStringList fields;
        QString key;
    } cases[] = {
        {"sales", "1", "0", "1", {"by_saleout_qty", "by_salein_qty", "by_total_amt", "by_total_total"}, "by_total_amt"},
        {"turnover", "4", "0", "1", {"by_sale_amt"}, "by_sale_amt"},
        {"cash", "3", "0", "1", {"by_in_fact", "by_out_fact", "by_total_amt"}, "by_total_amt"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const RowPacket december = report({c.family, c.day, kDecember.from, kDecember.to, ""});
        const RowPacket january = report({c.family, c.day, kJanuary.from, kJanuary.to, ""});
        const RowPacket days = report({c.family, c.day, kBoth.from, kBoth.to, ""});
        EXPECT_EQ(sums(days, c.fields), added(december, january, c.fields));
        QStringList dayList;
        for (int r = 0; r < days.rows.size(); ++r)
            dayList << days.value(r, "by_curdate").toString().left(10);
        QStringList sorted = dayList;
        std::sort(sorted.begin(), sorted.end());
        EXPECT_EQ(dayList.join(' ').toStdString(), sorted.join(' ').toStdString());
        EXPECT_TRUE(dayList.contains("2026-12-31")) << dayList.join(' ').toStdString();
        EXPECT_TRUE(dayList.contains("2027-01-01")) << dayList.join(' ').toStdString();

        // From November to February (the bound excluded): November has no sales nor cash,
        // December and January one row each.
        const RowPacket months = report({c.family, c.month, "202611", "20272", ""});
        QStringList monthList;
        for (int r = 0; r < months.rows.size(); ++r)
            monthList << months.value(r, "by_curmonth").toString();
        EXPECT_EQ(monthList.join(' ').toStdString(), "202612 202701");
        ASSERT_EQ(months.rows.size(), 2);
        for (const auto &[row, month] : {std::pair{0, &december}, std::pair{1, &january}}) {
            RowPacket one = months;
            one.rows = {months.rows[row]};
            EXPECT_EQ(sums(one, c.fields), sums(*month, c.fields)) << row;
        }
        // The two months' report, December to February, is the days' report.
        EXPECT_EQ(sums(report({c.family, c.month, "202612", "20272", ""}), c.fields), sums(days, c.fields));
        // A month report from one year to a month of the next takes the months between.
        EXPECT_EQ(report({c.family, c.month, "202612", "20273", ""}).rows.size(), c.family == "3" ? 2 : 3);
    }
}

// The income and expense journal of January opens on what the account held at the
// year's end: each row's balance takes in December's bills, the one audited at the
// year's last second among them, whether the journal reads January alone or both months.
TEST_P(YearReports, TheJournalOfJanuaryOpensOnTheYearsClosingBalance)
{
    const auto journal = [&](const char *from, const char *to) {
        const QString a = QString::number(account), f = QString::fromLatin1(from), t = QString::fromLatin1(to);
        const RowPacket rows = report(
            {"3", "11", "", "",
             QStringLiteral(" and convert(varchar,aa.empdate,23)<='%1' and aa.chargeaccountid=%2").arg(t, a),
             QStringLiteral(" and convert(varchar,a.empdate,23)>='%1' and convert(varchar,a.empdate,23)<='%2' and "
                            "a.chargeaccountid=%3")
                 .arg(f, t, a)});
        QStringList out;
        for (int r = 0; r < rows.rows.size(); ++r)
            out << cents(rows.value(r, "by_balance")).c_str();
        return out.join(' ').toStdString();
    };
    // In 100 and 50 in December, out 30 and in 70 in January.
    EXPECT_EQ(journal(kJanuary.from, kJanuary.to), "120 190");
    EXPECT_EQ(journal(kBoth.from, kBoth.to), "100 150 120 190");
    EXPECT_EQ(journal(kDecember.from, kDecember.to), "100 150");
    EXPECT_EQ(journal("2027-01-02", kJanuary.to), "190");
}

// The reconciliation statement of a partner over December and January lists the items
// of both months, the sum of each month's statement: 王五's receivables of the sales out
// (200 and 110 in December, 315 in January), 海风's payables of the receipts.
TEST_P(YearReports, TheStatementOverTheYearsTurnIsTheSumOfItsMonths)
{
    const QStringList fields = {"by_totalamount", "by_referamount", "by_shouldamount"};
    const struct {
        qint64 partner;
        const char *side, *december, *january;
    } cases[] = {{wang, "0", "310", "315"}, {haifeng, "1", "310", "128"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.side);
        const auto statement = [&](const Period &p) {
            return report({"3", "9", QString::fromLatin1(p.from), QString::fromLatin1(p.to), QString::number(c.partner),
                           QString::fromLatin1(c.side)});
        };
        const RowPacket december = statement(kDecember), january = statement(kJanuary), both = statement(kBoth);
        EXPECT_EQ(sums(december, {"by_totalamount"}), std::string("by_totalamount ") + c.december);
        EXPECT_EQ(sums(january, {"by_totalamount"}), std::string("by_totalamount ") + c.january);
        EXPECT_EQ(sums(both, fields), added(december, january, fields));
        EXPECT_EQ(both.rows.size(), december.rows.size() + january.rows.size());
    }
}

// The stock summary chains month to month: December's closing stock is January's
// opening; over both months it opens on December's opening stock, takes in and gives out
// what the two did and closes on January's closing stock; and the year's summary closes
// on what January opens with.
TEST_P(YearReports, TheStockSummaryChainsFromDecemberToJanuary)
{
    ASSERT_EQ(stock::check(acc()).join('\n').toStdString(), "");
    // The good stores' movements, read from the journal's totals (no type ticked) and
    // movement by movement (the types of the fixture's bills ticked).
    for (const QString &moves :
         {QStringLiteral(" and a.typeflag=0"),
          QStringLiteral(
              " and a.typeflag=0 and ( billtype='采购入库' or billtype='零售出库' or billtype='零售退货')")}) {
        SCOPED_TRACE(moves.toStdString());
        auto line = [](const RowPacket &p, const char *field) { return cents(p.value(0, QString::fromLatin1(field))); };
        const RowPacket december = stockSummary(kDecember, moves), january = stockSummary(kJanuary, moves),
                        both = stockSummary(kBoth, moves), year = stockSummary({"2026-01-01", "2026-12-31"}, moves);
        for (const RowPacket *p : {&december, &january, &both, &year})
            ASSERT_EQ(p->rows.size(), 1);
        // By hand: 10 before December, in 5 and out 3 in December, in 3 (2 received, 1
        // back) and out 3 in January.
        EXPECT_EQ(line(december, "by_start_qty"), "10");
        EXPECT_EQ(line(december, "by_end_qty"), "12");
        EXPECT_EQ(line(january, "by_curin_qty"), "3");
        EXPECT_EQ(line(january, "by_end_qty"), "12");
        for (const char *figure : {"qty", "amt"}) {
            SCOPED_TRACE(figure);
            const auto f = [&](const char *part) { return QStringLiteral("by_%1_%2").arg(part).arg(figure); };
            const auto of = [&](const RowPacket &p, const char *part) { return cents(p.value(0, f(part))); };
            EXPECT_EQ(of(december, "end"), of(january, "start"));
            EXPECT_EQ(of(year, "end"), of(january, "start"));
            EXPECT_EQ(of(both, "start"), of(december, "start"));
            EXPECT_EQ(of(both, "end"), of(january, "end"));
            EXPECT_EQ(sums(both, {f("curin"), f("curout")}), added(december, january, {f("curin"), f("curout")}));
        }
    }
    // The closing stock of the two months is the store row the ledger keeps (February's
    // sale aside).
    EXPECT_EQ(cents(acc().scalar("select stock from aa_partstore where goodsid = ?", {aircon})), "11");
}

// The analyses of a year put December in its year and January in the next: the
// purchase month analysis and one product's sales.
TEST_P(YearReports, TheYearAnalysesPutEachMonthInItsOwnYear)
{
    const RowPacket bought2026 = report({"0", "0", "2026", "", ""}), bought2027 = report({"0", "0", "2027", "", ""});
    ASSERT_EQ(bought2026.rows.size(), 1);
    ASSERT_EQ(bought2027.rows.size(), 1);
    EXPECT_EQ(cents(bought2026.value(0, "by_qty11")), "10");
    EXPECT_EQ(cents(bought2026.value(0, "by_qty12")), "5");
    EXPECT_EQ(cents(bought2026.value(0, "by_qty1")), "0");
    EXPECT_EQ(cents(bought2026.value(0, "by_qtytotal")), "15");
    EXPECT_EQ(cents(bought2027.value(0, "by_qty1")), "2");
    EXPECT_EQ(cents(bought2027.value(0, "by_qty12")), "0");
    EXPECT_EQ(cents(bought2027.value(0, "by_qtytotal")), "2");

    const RowPacket sold2026 = report({"1", "23", "2026", QString::number(aircon), "0", "0"});
    const RowPacket sold2027 = report({"1", "23", "2027", QString::number(aircon), "0", "0"});
    ASSERT_EQ(sold2026.rows.size(), 7);
    ASSERT_EQ(sold2027.rows.size(), 7);
    const struct {
        const RowPacket *year;
        int row;
        const char *field, *value;
    } cells[] = {
        {&sold2026, 0, "by_month12", "3"},   {&sold2026, 0, "by_month1", "0"},   {&sold2026, 0, "by_total", "3"},
        {&sold2026, 1, "by_month12", "310"}, {&sold2026, 2, "by_total", "0"},    {&sold2027, 0, "by_month1", "3"},
        {&sold2027, 0, "by_month2", "1"},    {&sold2027, 0, "by_month12", "0"},  {&sold2027, 0, "by_total", "4"},
        {&sold2027, 2, "by_month1", "1"},    {&sold2027, 3, "by_month1", "110"},
    };
    for (const auto &c : cells)
        EXPECT_EQ(cents(c.year->value(c.row, QString::fromLatin1(c.field))), c.value)
            << (c.year == &sold2026 ? 2026 : 2027) << ' ' << c.row << ' ' << c.field;
}

// The sale bills' rule has the year in its codes: the bill of the year's last second is
// the year's second, the one of the next year's first second starts the new year's
// numbers; the receipts' rule has the day in it and starts again each day.
TEST_P(YearReports, BillCodesStartAgainWithTheNewYear)
{
    auto code = [&](const char *table, const char *key, qint64 id) {
        return acc()
            .scalar(QStringLiteral("select billcode from %1 where %2 = ?")
                        .arg(QString::fromLatin1(table), QString::fromLatin1(key)),
                    {id})
            .toString();
    };
    QStringList codes;
    for (const qint64 id : saleBills)
        codes << code("ss_sale", "saleid", id);
    EXPECT_EQ(codes.join(' ').toStdString(), "XS20260001 XS20260002 XS20270001 XS20270002 XS20270003");
    EXPECT_EQ(code("ss_sale", "saleid", lastOfYear).toStdString(), "XS20260002");
    EXPECT_EQ(code("ss_sale", "saleid", firstOfYear).toStdString(), "XS20270001");
    QStringList receipts;
    for (const auto &r : acc().query("select billcode from pp_purchase order by purchaseid").rows)
        receipts << r.value(0).toString();
    EXPECT_EQ(receipts.join(' ').toStdString(), "CG202611200001 CG202612150001 CG202701310001");
    // The preview of the next sale code, in the new year, is the year's next.
    at(QDate(2027, 12, 31), QTime(23, 59, 59));
    const Answer next = simple(XT_CreateBill, {"0", "10", "2", "1", "0", ""});
    EXPECT_EQ(next.result.value(0).toStdString(), "XS20270004");
    at(QDate(2028, 1, 1), QTime(0, 0));
    const Answer newYear = simple(XT_CreateBill, {"0", "10", "2", "1", "0", ""});
    EXPECT_EQ(newYear.result.value(0).toStdString(), "XS20280001");
}

// The repair, installation and delivery day and month reports, by bill date and (repairs
// and installations) by audit date, run on across the year's end as the trade reports
// do: an order of the year's last second is December's, one of the next year's first
// second January's, and an order billed in December and ended in January is each
// month's by its own date.
TEST_P(YearReports, ServiceDayAndMonthReportsRunOnAcrossTheYearsEnd)
{
    const struct {
        const char *table;
        int family, ended;
        const char *amount, *figure;
        int auditDay, auditMonth; // -1: no report by audit date
    } kinds[] = {{"rp_repair", 5, 4, "customertotalamount", "by_total", 14, 15},
                 {"is_install", 6, 3, "customertotalamount", "by_total", 10, 11},
                 {"ex_express", 7, 2, "shopamount", "by_delivery_shopamt", -1, -1}};
    const struct {
        const char *code, *billed, *audited;
        int amount;
    } orders[] = {
        {"1", "2026-12-01 00:00:00", "2026-12-02 10:00:00", 10},
        {"2", "2026-12-31 23:59:59", "2026-12-31 23:59:59", 20},
        {"3", "2026-12-31 12:00:00", "2027-01-01 00:00:00", 40},
        {"4", "2027-01-01 00:00:00", "2027-01-01 00:00:00", 80},
        {"5", "2027-02-01 00:00:00", "2027-02-01 00:00:00", 160},
    };
    for (const auto &k : kinds) {
        SCOPED_TRACE(k.table);
        const bool audited = k.auditDay >= 0;
        for (const auto &o : orders)
            acc().exec(
                QStringLiteral("insert into %1 (billcode, billstate, customerid, billdate, %2%3) "
                               "values (?, ?, ?, ?, ?%4)")
                    .arg(QString::fromLatin1(k.table), QString::fromLatin1(k.amount),
                         audited ? QStringLiteral(", empdate") : QString(),
                         audited ? QStringLiteral(", ?") : QString()),
                QVariantList{QString::fromLatin1(k.table).left(2) + QString::fromLatin1(o.code), k.ended, wang,
                             QDateTime::fromString(QString::fromLatin1(o.billed), "yyyy-MM-dd HH:mm:ss"), o.amount} +
                    (audited
                         ? QVariantList{QDateTime::fromString(QString::fromLatin1(o.audited), "yyyy-MM-dd HH:mm:ss")}
                         : QVariantList{}));
        const QString family = QString::number(k.family);
        const QString figure = QString::fromLatin1(k.figure);
        const struct {
            const char *by;
            int day, month;
            const char *december, *january;
        } dates[] = {{"bill date", 0, 1, "70", "80"}, {"audit date", k.auditDay, k.auditMonth, "30", "120"}};
        for (const auto &d : dates) {
            if (d.day < 0)
                continue;
            SCOPED_TRACE(d.by);
            const QString day = QString::number(d.day), month = QString::number(d.month);
            const RowPacket december = report({family, day, kDecember.from, kDecember.to, ""});
            const RowPacket january = report({family, day, kJanuary.from, kJanuary.to, ""});
            EXPECT_EQ(sums(december, {figure}), (figure + ' ').toStdString() + d.december);
            EXPECT_EQ(sums(january, {figure}), (figure + ' ').toStdString() + d.january);
            EXPECT_EQ(sums(report({family, day, kBoth.from, kBoth.to, ""}), {figure}),
                      added(december, january, {figure}));
            const RowPacket months = report({family, month, "202611", "20272", ""});
            QStringList listed;
            for (int r = 0; r < months.rows.size(); ++r)
                listed << months.value(r, "by_curmonth").toString() + ' ' + money(months.value(r, figure));
            EXPECT_EQ(listed.join(", ").toStdString(), std::string("202612 ") + d.december + ", 202701 " + d.january);
        }
    }
}

// The salary sheets of December and January pay each month the commission of its own
// sales: the sale of the year's last second on December's, the one of the next year's
// first second on January's, and January's return of a December bill on January's.
TEST_P(YearReports, TheSalarySheetsOfDecemberAndJanuaryPayTheirOwnMonthsCommission)
{
    auto commissionOf = [&](const QList<qint64> &bills) {
        Decimal sum;
        for (const qint64 bill : bills)
            sum += Decimal::fromVariant(acc().scalar("select sum(amount) from aa_dispatchdetail where billtype = 0 "
                                                     "and referbilltype = 0 and referbillid = ? and staffid = ?",
                                                     {bill, clerk}));
        return sum.rounded(2).toString().toStdString();
    };
    // By hand: December sold 200 + 110, January 315 and took 110 back.
    const std::string december = commissionOf(saleBills.mid(0, 2)), january = commissionOf(saleBills.mid(2, 2));
    ASSERT_EQ(december, "3.1");
    ASSERT_EQ(january, "2.05");
    const struct {
        int year, month;
        std::string commission;
    } months[] = {{2026, 12, december}, {2027, 1, january}};
    for (const auto &m : months) {
        SCOPED_TRACE(m.month);
        QVariantList request{m.year, m.month};
        ASSERT_EQ(fx->call(OA_CreateSalary, request).status, S_OK_) << fx->errorLogLines().join('\n').toStdString();
        const Answer a =
            simple(AA_Query,
                   {"0", "0", "127", "1",
                    QStringLiteral("a.iyear=%1 and a.imonth=%2 and a.staffid=%3").arg(m.year).arg(m.month).arg(clerk)});
        ASSERT_EQ(a.status, S_OK_) << a.result.value(0).toStdString();
        const RowPacket sheet = fx->session().queryClt;
        ASSERT_EQ(sheet.rows.size(), 1);
        EXPECT_EQ(cents(sheet.value(0, "by_dispatchamt")), m.commission);
    }
}

INSTANTIATE_TEST_SUITE_P(Backends, YearReports, ::testing::Values(db::Backend::SQLite, db::Backend::PostgreSQL),
                         [](const auto &info) { return vendrel::server::testing::backendName(info.param); });

} // namespace
