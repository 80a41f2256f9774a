// SPDX-License-Identifier: GPL-3.0-or-later
// The tax of sale and purchase bills, on both backends, for bills of several rows at odd
// prices and quantities and at several rates (13 %, 17 %, none), a free gift, a whole-bill
// discount and a part returned: every figure that holds tax (the row's tax and its
// amounts with and without it, the bill's totals, the open item, the print's rows and
// amount due, the reports' 金额 and 价税合计) against every other.
//
// The expected figures are worked out here from what each test saved, in whole units of
// the fourth place: a row's amount is its quantity times its business price, its tax that
// amount times its rate, each to four places rounded half up, its total the two added; a
// bill's figures are its rows' summed; the open item is the amount due to the cent. The
// client's amounts are sent wrong on purpose: the server works out its own.
#include "common/protocol.h"
#include "server/core/testing/methodtest.h"

#include <gtest/gtest.h>

using namespace vendrel;
using namespace vendrel::server;
using vendrel::server::testing::MethodTest;
using vendrel::server::testing::texts;

namespace {

// A figure in whole units of its places ("33.3333" at 4 places is 333333).
qint64 units(const QString &text, int places)
{
    const qsizetype dot = text.indexOf(QLatin1Char('.'));
    QString whole = dot < 0 ? text : text.left(dot);
    QString fraction = dot < 0 ? QString() : text.mid(dot + 1);
    fraction = fraction.leftJustified(places, QLatin1Char('0'));
    EXPECT_EQ(fraction.size(), places) << text.toStdString();
    return (whole + fraction).toLongLong();
}
qint64 pow10(int n)
{
    qint64 p = 1;
    while (n-- > 0)
        p *= 10;
    return p;
}
// a (at aPlaces) times b (at bPlaces), to four places rounded half up; neither below 0.
qint64 times4(qint64 a, int aPlaces, qint64 b, int bPlaces)
{
    const qint64 d = pow10(aPlaces + bPlaces - 4);
    return (a * b + d / 2) / d;
}
// A figure of four places to the cent, half up.
qint64 cents(qint64 four) { return (four + 50) / 100; }
double asDouble(qint64 u, int places) { return double(u) / double(pow10(places)); }

struct Line {
    const char *qty, *oldprice, *disc, *newprice, *taxrate;
    int gift = 0;
};

// A row's figures by the rules, in units of four places.
struct Figures {
    qint64 amount = 0, tax = 0, total = 0;
    Figures &operator+=(const Figures &o)
    {
        amount += o.amount;
        tax += o.tax;
        total += o.total;
        return *this;
    }
};
Figures figuresOf(const Line &l)
{
    // A gift is free whatever price it was sent with.
    const qint64 price = l.gift ? 0 : units(QString::fromLatin1(l.newprice), 4);
    Figures f;
    f.amount = times4(units(QString::fromLatin1(l.qty), 2), 2, price, 4);
    f.tax = times4(f.amount, 4, units(QString::fromLatin1(l.taxrate), 4), 4);
    f.total = f.amount + f.tax;
    return f;
}

const QString kSaleHeader = QStringLiteral("billtype,saletype,billdate,typeflag,opid,customerid,discamount,payamount");
const QString kSaleRow = QStringLiteral("goodsid,storeid,qty,oldprice,disc,newprice,taxrate,amount,taxamount,"
                                        "goodsamount,discamount,qift,deliver,typeflag");
const QString kPurchaseHeader = QStringLiteral("billdate,opid,billtype,providerid,totalamount,payamount");
const QString kPurchaseRow = QStringLiteral("storeid,goodsid,qty,oldprice,disc,newprice,taxrate,amount,taxamount,"
                                            "goodsamount,rebatesamount,pull");

class BillTax : public MethodTest {
protected:
    void prepare() override
    {
        customer = acc().insert("insert into aa_company (name, customer) values ('王五', 1)", {}, "companyid");
        provider = acc().insert("insert into aa_company (name, provider) values ('海风电器', 1)", {}, "companyid");
        store = acc().insert("insert into aa_store (name, typeflag) values ('一仓', 0)", {}, "storeid");
        goods =
            acc().insert("insert into aa_goods (tablecode, name, costprice) values ('K1', '空调', 10)", {}, "goodsid");
        acc().exec("insert into aa_partstore (goodsid, storeid, stock, costprice) values (?, ?, 50, 10)",
                   {goods, store});
        acc().exec("update aa_goods set goodstock = 50 where goodsid = ?", {goods});
    }

    QString log() const { return fx->errorLogLines().join('\n'); }
    QString id(qint64 v) const { return QString::number(v); }

    // A sale bill (typeflag 0 retail, 1 wholesale; billtype 0 sale-out, 1 return) saved
    // and audited in one call as the entry forms' 审核 sends it; quotes names the sale row
    // each line takes back (0 none). Answers its id, 0 refused.
    qint64 sale(int typeflag, int billtype, const QString &discount, const QList<Line> &lines,
                const QList<qint64> &quotes = {})
    {
        QStringList ins;
        for (int i = 0; i < lines.size(); ++i) {
            const Line &l = lines[i];
            const qint64 quoted = quotes.value(i);
            ins << kSaleRow + (quoted ? QStringLiteral(",referbilltype,referbillid") : QString())
                << QStringLiteral("%1,%2,%3,%4,%5,%6,%7,1,999,1,0,%8,0,0")
                           .arg(goods)
                           .arg(store)
                           .arg(QString::fromLatin1(l.qty), QString::fromLatin1(l.oldprice),
                                QString::fromLatin1(l.disc), QString::fromLatin1(l.newprice),
                                QString::fromLatin1(l.taxrate))
                           .arg(l.gift) +
                       (quoted ? QStringLiteral(",2,%1").arg(quoted) : QString())
                << QStringLiteral("saledetailid=0") << QString() << QStringLiteral("saledetailid");
        }
        const QString values =
            QStringLiteral("%1,0,'2026-06-01',%2,57,%3,%4,0").arg(billtype).arg(typeflag).arg(customer).arg(discount);
        const Answer a = saveBill({"1", "1", "1", "0", "saleid", kSaleHeader, values, id(lines.size()), "0", "0", "57",
                                   "1", "0", "2", "", "0"},
                                  ins);
        EXPECT_EQ(a.status, S_OK_) << a.result.join(' ').toStdString() << log().toStdString();
        return a.status == S_OK_ ? a.result.value(2).toLongLong() : 0;
    }
    // A purchase bill (billtype 0 receipt, 1 return) saved and audited in one call; its
    // total sent wrong on purpose.
    qint64 purchase(int billtype, const QList<Line> &lines)
    {
        QStringList ins;
        for (const Line &l : lines)
            ins << kPurchaseRow
                << QStringLiteral("%1,%2,%3,%4,%5,%6,%7,1,999,1,0,0")
                       .arg(store)
                       .arg(goods)
                       .arg(QString::fromLatin1(l.qty), QString::fromLatin1(l.oldprice), QString::fromLatin1(l.disc),
                            QString::fromLatin1(l.newprice), QString::fromLatin1(l.taxrate))
                << QStringLiteral("purchasedetailid=0") << QString() << QStringLiteral("purchasedetailid");
        const QString values = QStringLiteral("'2026-06-01',57,%1,%2,99999,0").arg(billtype).arg(provider);
        const Answer a = saveBill(
            {"0", "1", "1", "0", "purchaseid", kPurchaseHeader, values, id(lines.size()), "0", "0", "57", "1", "0", ""},
            ins);
        EXPECT_EQ(a.status, S_OK_) << a.result.join(' ').toStdString() << log().toStdString();
        return a.status == S_OK_ ? a.result.value(2).toLongLong() : 0;
    }
    RowPacket printed(int kind, int report, int set, qint64 bill)
    {
        const Answer p = call(PR_Print, {texts({id(kind), id(report), id(set), id(bill), "", "1", ""})}, -1);
        EXPECT_EQ(p.status, S_OK_) << log().toStdString();
        return fx->session().queryClt;
    }
    QList<qint64> rowIds(const QString &table, const QString &key, const QString &bill, qint64 billId)
    {
        QList<qint64> out;
        for (const auto &r :
             acc()
                 .query(QStringLiteral("select %1 from %2 where %3 = ? order by %1").arg(key, table, bill), {billId})
                 .rows)
            out << r.value(0).toLongLong();
        return out;
    }
    double figure(const QString &sql, const QVariantList &params) { return acc().scalar(sql, params).toDouble(); }

    // The stored rows of a bill, the print's rows and a report's lines of it, each against
    // the figures the lines give, in the order they were saved; answers their sum.
    Figures expectRows(const QString &table, const QString &key, const QString &bill, qint64 billId,
                       const QList<Line> &lines, const RowPacket &print, const RowPacket &report,
                       const QString &reportAmount, const QString &reportTotal)
    {
        Figures sum;
        const QList<qint64> ids = rowIds(table, key, bill, billId);
        EXPECT_EQ(ids.size(), lines.size());
        EXPECT_EQ(print.rows.size(), lines.size());
        EXPECT_EQ(report.rows.size(), lines.size());
        for (int i = 0; i < ids.size() && i < lines.size(); ++i) {
            SCOPED_TRACE(QStringLiteral("row %1").arg(i).toStdString());
            const Figures f = figuresOf(lines[i]);
            sum += f;
            const QString sql = QStringLiteral("select %3 from %1 where %2 = ?").arg(table, key);
            EXPECT_NEAR(figure(sql.arg("amount"), {ids[i]}), asDouble(f.amount, 4), 1e-9);
            EXPECT_NEAR(figure(sql.arg("taxamount"), {ids[i]}), asDouble(f.tax, 4), 1e-9);
            EXPECT_NEAR(figure(sql.arg("goodsamount"), {ids[i]}), asDouble(f.total, 4), 1e-9);
            EXPECT_NEAR(figure(sql.arg("taxrate"), {ids[i]}), QString::fromLatin1(lines[i].taxrate).toDouble(), 1e-9);
            // The print and the report list the rows as stored, in any order: found by key.
            int p = -1, r = -1;
            for (int j = 0; j < print.rows.size(); ++j)
                if (print.value(j, key).toLongLong() == ids[i])
                    p = j;
            for (int j = 0; j < report.rows.size(); ++j)
                if (qAbs(report.value(j, reportAmount).toDouble() - asDouble(f.amount, 4)) < 1e-9 &&
                    qAbs(report.value(j, reportTotal).toDouble() - asDouble(f.total, 4)) < 1e-9)
                    r = j;
            EXPECT_GE(p, 0) << "the print lists the row";
            if (p < 0)
                continue;
            EXPECT_NEAR(print.value(p, "amount").toDouble(), asDouble(f.amount, 4), 1e-9);
            EXPECT_NEAR(print.value(p, "taxamount").toDouble(), asDouble(f.tax, 4), 1e-9);
            EXPECT_NEAR(print.value(p, "goodsamount").toDouble(), asDouble(f.total, 4), 1e-9);
            EXPECT_GE(r, 0) << "the report lists the row's 金额 and 价税合计";
        }
        return sum;
    }

    qint64 customer = 0, provider = 0, store = 0, goods = 0;
};

// Rows at 13 %, 17 % and no tax, a price of four places, a quantity of halves, an amount
// of half a ten-thousandth and a free gift, under a whole-bill discount; then part of it
// returned. Every figure below is worked out from the lines.
const QList<Line> kSaleLines = {
    {"3", "33.3333", "1", "33.3333", "0.13"}, // 99.9999, tax 12.999987: 13, 112.9999
    {"1.5", "0.0333", "1", "0.0333", "0.17"}, // 0.04995: 0.05, tax 0.0085, 0.0585
    {"2", "10.005", "1", "10.005", "0"},      // 20.01, untaxed
    {"1", "200", "0", "0", "0.17", 1},        // a free gift: nothing, whatever its rate
    {"0.5", "0.01", "1", "0.01", "0.17"},     // 0.005, tax 0.00085: 0.0009, 0.0059
};

TEST_P(BillTax, ASaleBillsTaxAgreesRowByRowInItsTotalsItsOpenItemItsPrintAndItsReports)
{
    const struct {
        const char *name;
        int typeflag;
        const char *discount;
        int itemKind, report;
    } cases[] = {
        {"wholesale sale-out with a whole-bill discount", 1, "0.01", 4, 15},
        {"retail sale-out without a discount", 0, "0", 3, 15},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const qint64 bill = sale(c.typeflag, 0, QString::fromLatin1(c.discount), kSaleLines);
        ASSERT_GT(bill, 0);
        const RowPacket lines = reportRows({"1", id(c.report), "", "", QStringLiteral(" and a.saleid=%1").arg(bill)});
        const Figures sum = expectRows("ss_saledetail", "saledetailid", "saleid", bill, kSaleLines,
                                       printed(1, 201, 1, bill), lines, "by_saleoutin_amt", "by_saleoutin_total");
        EXPECT_EQ(sum.tax, 130094) << "13 + 0.0085 + 0.0009: the rows' tax, each rounded, summed";

        const qint64 net = sum.total - units(QString::fromLatin1(c.discount), 4);
        EXPECT_NEAR(figure("select totalamount from ss_sale where saleid = ?", {bill}), asDouble(net, 4), 1e-9);
        EXPECT_NEAR(figure("select factamount from ss_sale where saleid = ?", {bill}), asDouble(net, 4), 1e-9);
        const RowPacket head = printed(1, 201, 0, bill);
        ASSERT_EQ(head.rows.size(), 1);
        EXPECT_NEAR(head.value(0, "totalamount").toDouble(), asDouble(net, 4), 1e-9);
        EXPECT_NEAR(head.value(0, "by_dueamount").toDouble(), asDouble(cents(net), 2), 1e-9);
        EXPECT_NEAR(figure("select totalamount from ac_counteract where chargetype = ? and referbillid = ?",
                           {c.itemKind, bill}),
                    asDouble(cents(net), 2), 1e-9)
            << "the open item is the bill's amount due to the cent";
    }
}

// A return of part of an audited sale quotes its rows: each returned row's tax is its own
// quantity's, rounded as any row, and what the return and the sale leave owed is the
// sale's item less the return's.
TEST_P(BillTax, APartReturnedTakesBackItsRowsOwnTaxAndTheItemsAddUp)
{
    // Without a whole-bill discount: a return at the sale's prices takes back no more than
    // the customer paid for its units.
    const qint64 sold = sale(1, 0, "0", kSaleLines);
    ASSERT_GT(sold, 0);
    const QList<qint64> rows = rowIds("ss_saledetail", "saledetailid", "saleid", sold);
    ASSERT_EQ(rows.size(), kSaleLines.size());
    const QList<Line> back = {
        {"1", "33.3333", "1", "33.3333", "0.13"},  // 33.3333, tax 4.333329: 4.3333, 37.6666
        {"0.75", "0.0333", "1", "0.0333", "0.17"}, // 0.024975: 0.025, tax 0.00425: 0.0043, 0.0293
    };
    const qint64 returned = sale(1, 1, "0", back, {rows[0], rows[1]});
    ASSERT_GT(returned, 0);
    const RowPacket lines = reportRows({"1", "16", "", "", QStringLiteral(" and a.saleid=%1").arg(returned)});
    const Figures sum = expectRows("ss_saledetail", "saledetailid", "saleid", returned, back,
                                   printed(1, 202, 1, returned), lines, "by_saleoutin_amt", "by_saleoutin_total");
    EXPECT_EQ(sum.total, 376959);
    const RowPacket head = printed(1, 202, 0, returned);
    ASSERT_EQ(head.rows.size(), 1);
    EXPECT_NEAR(head.value(0, "by_dueamount").toDouble(), asDouble(cents(sum.total), 2), 1e-9);
    EXPECT_NEAR(figure("select totalamount from ac_counteract where chargetype = 24 and referbillid = ?", {returned}),
                asDouble(cents(sum.total), 2), 1e-9);

    Figures sale;
    for (const Line &l : kSaleLines)
        sale += figuresOf(l);
    const double owed = asDouble(cents(sale.total) - cents(sum.total), 2);
    EXPECT_NEAR(figure("select sum(case when billtype = 0 then totalamount - referamount else referamount - "
                       "totalamount end) from ac_counteract where companyid = ?",
                       {customer}),
                owed, 1e-9)
        << "the customer's open items: the sale's 133.06 less the return's 37.70";
    EXPECT_DOUBLE_EQ(figure("select referqty from ss_saledetail where saledetailid = ?", {rows[1]}), 0.75);

    // The by-goods reports of either side sum the same lines.
    const RowPacket out = reportRows({"1", "11", "", "", ""});
    ASSERT_EQ(out.rows.size(), 1);
    EXPECT_NEAR(out.value(0, "by_saleoutin_amt").toDouble(), asDouble(sale.amount, 4), 1e-9);
    EXPECT_NEAR(out.value(0, "by_saleoutin_total").toDouble(), asDouble(sale.total, 4), 1e-9);
    const RowPacket in = reportRows({"1", "13", "", "", ""});
    ASSERT_EQ(in.rows.size(), 1);
    EXPECT_NEAR(in.value(0, "by_saleoutin_amt").toDouble(), asDouble(sum.amount, 4), 1e-9);
    EXPECT_NEAR(in.value(0, "by_saleoutin_total").toDouble(), asDouble(sum.total, 4), 1e-9);
}

// A change of an open bill's tax rate alone brings its tax, its totals and, at the audit,
// its open item with it; the tax the client sends with it counts for nothing.
TEST_P(BillTax, AChangedRateBringsTheRowsTaxAndTheBillsTotalWithIt)
{
    QStringList ins = {
        kSaleRow, QStringLiteral("%1,%2,3,33.3333,1,33.3333,0.17,99.9999,17,116.9999,0,0,0,0").arg(goods).arg(store),
        "saledetailid=0", QString(), "saledetailid"};
    const Answer made = saveBill({"1", "1", "1", "0", "saleid", kSaleHeader,
                                  QStringLiteral("0,0,'2026-06-01',1,57,%1,0,0").arg(customer), "1", "0", "0", "57",
                                  "0", "0", "2", "", "0"},
                                 ins);
    ASSERT_EQ(made.status, S_OK_) << made.result.join(' ').toStdString() << log().toStdString();
    const qint64 bill = made.result.value(2).toLongLong();
    const qint64 row = rowIds("ss_saledetail", "saledetailid", "saleid", bill).value(0);
    const QString cond = QStringLiteral("saledetailid=%1").arg(row);
    const Answer changed =
        call(AA_EditBill,
             {texts({"1", "1", "0", id(bill), "saleid", "", "", "0", "1", "0", "57", "1", "0", "2", "", "0"}),
              texts({QString()}),
              texts({"taxrate=0.13,taxamount=0,goodsamount=99.9999", cond, "saledetailid=0", cond, QString()}),
              texts({QString()}), QVariant()},
             4);
    ASSERT_EQ(changed.status, S_OK_) << changed.result.join(' ').toStdString() << log().toStdString();
    const Figures f = figuresOf({"3", "33.3333", "1", "33.3333", "0.13"});
    EXPECT_NEAR(figure("select taxamount from ss_saledetail where saledetailid = ?", {row}), asDouble(f.tax, 4), 1e-9);
    EXPECT_NEAR(figure("select goodsamount from ss_saledetail where saledetailid = ?", {row}), asDouble(f.total, 4),
                1e-9);
    EXPECT_NEAR(figure("select totalamount from ss_sale where saleid = ?", {bill}), asDouble(f.total, 4), 1e-9);
    EXPECT_NEAR(figure("select totalamount from ac_counteract where chargetype = 4 and referbillid = ?", {bill}),
                asDouble(cents(f.total), 2), 1e-9);
}

// A purchase bill and a return of part of it: the rows' tax each rounded, the bill's
// total their 价税合计 (the client's figure ignored), the provider's items to the cent,
// the print's rows and the purchase reports' lines.
TEST_P(BillTax, APurchaseBillsTaxAgreesRowByRowInItsTotalItsItemItsPrintAndItsReports)
{
    const QList<Line> bought = {
        {"3", "33.3333", "1", "33.3333", "0.13"},
        {"1.5", "0.0333", "1", "0.0333", "0.17"},
        {"2", "10.005", "1", "10.005", "0"},
        {"0.5", "0.01", "1", "0.01", "0.17"},
    };
    const QList<Line> back = {{"1", "33.3333", "1", "33.3333", "0.13"}};
    const struct {
        const char *name;
        int billtype;
        QList<Line> lines;
        int itemKind, report, print;
    } cases[] = {
        {"receipt", 0, bought, 21, 8, 101},
        {"return of part", 1, back, 1, 9, 102},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const qint64 bill = purchase(c.billtype, c.lines);
        ASSERT_GT(bill, 0);
        const RowPacket lines =
            reportRows({"0", id(c.report), "", "", QStringLiteral(" and a.purchaseid=%1").arg(bill)});
        const Figures sum =
            expectRows("pp_purchasedetail", "purchasedetailid", "purchaseid", bill, c.lines,
                       printed(0, c.print, 1, bill), lines, "by_purchaseoutin_amt", "by_purchaseoutin_total");
        EXPECT_NEAR(figure("select totalamount from pp_purchase where purchaseid = ?", {bill}), asDouble(sum.total, 4),
                    1e-9);
        const RowPacket head = printed(0, c.print, 0, bill);
        ASSERT_EQ(head.rows.size(), 1);
        EXPECT_NEAR(head.value(0, "totalamount").toDouble(), asDouble(sum.total, 4), 1e-9);
        EXPECT_NEAR(figure("select totalamount from ac_counteract where chargetype = ? and referbillid = ?",
                           {c.itemKind, bill}),
                    asDouble(cents(sum.total), 2), 1e-9);
    }
}

// A tax rate below 0 takes off the bill what a discount would: a clerk held to a lowest
// discount of 0.9 could sell at half price by a rate of -0.5. A sale row's rate is 0 or
// more, for every operator, as its 优惠金额 is; a rate of 0 or above passes him.
TEST_P(BillTax, ASaleRowsTaxRateBelowZeroIsRefusedForEveryOperator)
{
    const qint64 clerk = operatorWith({"0400403", "0400404", "2702202"});
    acc().exec("update aa_staff set lowdisc2 = 0.9 where staffid = ?", {clerk});
    // The rows' list price of 200 is the customer's (the goods' sale price, his kind).
    acc().exec("update aa_company set sprice = 2 where companyid = ?", {customer});
    acc().exec("update aa_goods set sprice = 200 where goodsid = ?", {goods});
    const struct {
        const char *what;
        qint64 staff;
        bool administrator;
        const char *rate;
        bool saved;
    } cases[] = {
        {"a clerk's rate of -0.5", clerk, false, "-0.5", false},
        {"a clerk's rate of -0.0001", clerk, false, "-0.0001", false},
        {"an administrator's rate of -0.17", 1, true, "-0.17", false},
        {"a clerk's rate of 0", clerk, false, "0", true},
        {"a clerk's rate of 0.17", clerk, false, "0.17", true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        actAs(c.staff, c.administrator);
        const qint64 before = count("select count(*) from ss_sale");
        const QStringList ins = {
            kSaleRow, QStringLiteral("%1,%2,2,200,1,200,%3,400,0,400,0,0,0,0").arg(goods).arg(store).arg(c.rate),
            "saledetailid=0", QString(), "saledetailid"};
        const Answer a = saveBill({"1", "1", "1", "0", "saleid", kSaleHeader,
                                   QStringLiteral("0,0,'2026-06-01',1,57,%1,0,0").arg(customer), "1", "0", "0", "57",
                                   "0", "0", "2", "", "0"},
                                  ins);
        EXPECT_EQ(a.status, c.saved ? S_OK_ : E_FAIL_) << a.result.join(' ').toStdString() << log().toStdString();
        EXPECT_EQ(count("select count(*) from ss_sale"), before + (c.saved ? 1 : 0));
        if (!c.saved)
            EXPECT_EQ(a.result.value(0), QStringLiteral("产品【空调】的税率不能小于0！"));
    }

    // Nor does a change of the open bill's row bring its rate below 0.
    actAs(clerk);
    const qint64 bill = count("select max(saleid) from ss_sale");
    const qint64 row = rowIds("ss_saledetail", "saledetailid", "saleid", bill).value(0);
    const QString cond = QStringLiteral("saledetailid=%1").arg(row);
    const Answer changed =
        call(AA_EditBill,
             {texts({"1", "1", "0", id(bill), "saleid", "", "", "0", "1", "0", "57", "0", "0", "2", "", "0"}),
              texts({QString()}), texts({"taxrate=-0.5", cond, "saledetailid=0", cond, QString()}), texts({QString()}),
              QVariant()},
             4);
    EXPECT_EQ(changed.result.value(0), QStringLiteral("产品【空调】的税率不能小于0！"));
    EXPECT_NEAR(figure("select taxrate from ss_saledetail where saledetailid = ?", {row}), 0.17, 1e-9);
}

// A sales order's row quotes the customer the prices a sale of it takes over: its rate
// is 0 or more too, whoever saves it.
TEST_P(BillTax, ASalesOrderRowsTaxRateBelowZeroIsRefused)
{
    const struct {
        const char *rate;
        bool saved;
    } cases[] = {{"-0.17", false}, {"-0.0001", false}, {"0", true}, {"0.13", true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.rate);
        const qint64 before = count("select count(*) from ss_order");
        const Answer a =
            saveBill({"1", "0", "1", "0", "orderid", "billdate,opid,customerid",
                      QStringLiteral("'2026-06-01',57,%1").arg(customer), "1", "0", "0", "57", "0", "0", QString()},
                     {"goodsid,qty,oldprice,disc,newprice,taxrate,amount,taxamount,goodsamount",
                      QStringLiteral("%1,2,200,1,200,%2,400,0,400").arg(goods).arg(c.rate), "orderdetailid=0",
                      QString(), "orderdetailid"});
        EXPECT_EQ(a.status, c.saved ? S_OK_ : E_FAIL_) << a.result.join(' ').toStdString() << log().toStdString();
        EXPECT_EQ(count("select count(*) from ss_order"), before + (c.saved ? 1 : 0));
        if (!c.saved)
            EXPECT_EQ(a.result.value(0), QStringLiteral("产品【空调】的税率不能小于0！"));
        else
            EXPECT_NEAR(figure("select max(goodsamount) from ss_orderdetail where taxrate = ?", {c.rate}),
                        asDouble(figuresOf({"2", "200", "1", "200", c.rate}).total, 4), 1e-9);
    }
}

INSTANTIATE_TEST_SUITE_P(Backends, BillTax, ::testing::Values(db::Backend::SQLite, db::Backend::PostgreSQL),
                         [](const auto &info) { return vendrel::server::testing::backendName(info.param); });

} // namespace
