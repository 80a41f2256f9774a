// SPDX-License-Identifier: GPL-3.0-or-later
// The figures a sale bill prints, on both backends, for bills saved and audited through
// the real methods in their less common shapes (a free gift row, a whole-bill discount,
// part paid now, the retail subsidy, returns): the printed header against the sum of
// the printed rows and against the open item the audit posts, and free texts as saved.
#include "common/protocol.h"
#include "server/core/testing/methodtest.h"

#include <cmath>
#include <gtest/gtest.h>

using namespace vendrel;
using namespace vendrel::server;
using vendrel::server::testing::MethodTest;
using vendrel::server::testing::texts;

namespace {

const QString kHeaderColumns = QStringLiteral("billtype,saletype,billdate,typeflag,opid,customerid,discamount,"
                                              "payamount,chargetypeid,chargedate,remark");
const QString kRowColumns = QStringLiteral(
    "goodsid,storeid,qty,oldprice,disc,newprice,taxrate,amount,goodsamount,discamount,qift,deliver,typeflag");

struct Line {
    const char *qty, *oldprice, *disc, *newprice, *discamount;
    int gift;
};

class PrintFigures : public MethodTest {
protected:
    void prepare() override
    {
        customer = acc().insert("insert into aa_company (name, customer) values ('王五', 1)", {}, "companyid");
        store = acc().insert("insert into aa_store (name, typeflag) values ('一仓', 0)", {}, "storeid");
        goods = acc().insert("insert into aa_goods (tablecode, name, costprice, lowprice, highsubsidy) "
                             "values ('K1', '空调', 60, 0, 100)",
                             {}, "goodsid");
        acc().exec("insert into aa_partstore (goodsid, storeid, stock, costprice) values (?, ?, 50, 60)",
                   {goods, store});
        acc().exec("update aa_goods set goodstock = 50 where goodsid = ?", {goods});
        account = acc().insert("insert into aa_chargeaccount (name) values ('现金')", {}, "chargeaccountid");
        cash = acc().insert("insert into aa_chargetype (name, chargeaccountid) values ('现金', ?)", {account},
                            "chargetypeid");
    }

    // Saves (and audits) a sale bill as the entry forms do; the client's row amounts are
    // wrong on purpose, the server computes its own. Answers the bill id, 0 refused.
    qint64 save(int typeflag, int billtype, int saletype, const QString &discount, const QString &paid,
                const QString &remark, const QList<Line> &lines)
    {
        QStringList ins;
        for (const Line &l : lines)
            ins << kRowColumns
                << QStringLiteral("%1,%2,%3,%4,%5,%6,0.17,1,1,%7,%8,0,0")
                       .arg(goods)
                       .arg(store)
                       .arg(QString::fromLatin1(l.qty), QString::fromLatin1(l.oldprice), QString::fromLatin1(l.disc),
                            QString::fromLatin1(l.newprice), QString::fromLatin1(l.discamount))
                       .arg(l.gift)
                << QStringLiteral("saledetailid=0") << QString() << QStringLiteral("saledetailid");
        const QString values = QStringLiteral("%1,%2,'2026-06-01',%3,57,%4,%5,%6,%7,'2026-06-01',%8")
                                   .arg(billtype)
                                   .arg(saletype)
                                   .arg(typeflag)
                                   .arg(customer)
                                   .arg(discount, paid)
                                   .arg(cash)
                                   .arg(remark);
        const QStringList head = {
            "1", "1", "1", "0", "saleid", kHeaderColumns, values, QString::number(lines.size()), "0", "0", "57",
            "0", "0", "2", "",  "0"};
        const Answer a = call(
            AA_EditBill, {texts(head), texts(ins << QString()), texts({QString()}), texts({QString()}), QVariant()}, 4);
        EXPECT_EQ(a.status, S_OK_) << a.result.join(' ').toStdString() << fx->errorLogLines().join('\n').toStdString();
        return a.status == S_OK_ ? a.result[2].toLongLong() : 0;
    }
    RowPacket printed(int report, int set, qint64 id)
    {
        const Answer p =
            call(PR_Print,
                 {texts({"1", QString::number(report), QString::number(set), QString::number(id), "", "1", ""})}, -1);
        EXPECT_EQ(p.status, S_OK_) << fx->errorLogLines().join('\n').toStdString();
        return fx->session().queryClt;
    }
    double figure(const QString &sql, const QVariantList &params) { return acc().scalar(sql, params).toDouble(); }

    qint64 customer = 0, store = 0, goods = 0, account = 0, cash = 0;
};

// Every figure below is worked out here from the rows as the bill states them: amount =
// qty × newprice, goods amount with 17 % tax, the rural subsidy (sale type 1) of a
// retail row min(qty × 100, goods amount × 13 %); the header is the goods amount less
// the whole-bill discount, the amount due that less the retail subsidy, to the cent; the
// open item the audit posts is that amount due with what was paid now, and the print
// writes it in figures and in capitals as the customer owes it.
TEST_P(PrintFigures, PrintedHeaderIsTheSumOfItsRowsAndTheOpenItemOfTheBill)
{
    const struct {
        const char *name;
        int typeflag, billtype, saletype;
        const char *discount, *paid;
        QList<Line> lines;
        double amount, goods, subsidy, due;
        int itemKind;
    } cases[] = {
        // 2 × 180 = 360, 421.2 with tax, subsidy 54.756; the gift row is free and earns none.
        {"retail sale-out with a gift row, a discount and part paid",
         0,
         0,
         1,
         "10",
         "100",
         {{"2", "200", "0.9", "180", "10", 0}, {"1", "200", "0", "0", "0", 1}},
         360,
         421.2,
         54.756,
         356.44,
         3},
        // 3 × 99.99 = 299.97, 350.9649 with tax; subsidy min(300, 45.625437) held at four
        // places; due 305.3395, which the receivable and the print write 305.34.
        {"retail return of a subsidised sale",
         0,
         1,
         1,
         "0",
         "0",
         {{"3", "99.99", "1", "99.99", "0", 0}},
         299.97,
         350.9649,
         45.6254,
         305.34,
         23},
        // 2 × 180 + 1 × 0.05: 360.05, 421.2585 with tax; a wholesale bill has no subsidy;
        // due 400.0085: 400.01 to the cent, where the cut figure in capitals would read 400.00.
        {"wholesale sale-out with a whole-bill discount and cents",
         1,
         0,
         0,
         "21.25",
         "0.01",
         {{"2", "200", "0.9", "180", "0", 0}, {"1", "0.05", "1", "0.05", "0", 0}},
         360.05,
         421.2585,
         0,
         400.01,
         4},
        // 0.5 with tax: 0.585, half a cent, which goes up as the ledger rounds it.
        {"wholesale sale-out of half a cent",
         1,
         0,
         0,
         "0",
         "0",
         {{"1", "0.5", "1", "0.5", "0", 0}},
         0.5,
         0.585,
         0,
         0.59,
         4},
        {"wholesale return paid back in full",
         1,
         1,
         0,
         "20",
         "401.2",
         {{"2", "200", "0.9", "180", "0", 0}},
         360,
         421.2,
         0,
         401.2,
         24},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const qint64 id = save(c.typeflag, c.billtype, c.saletype, QString::fromLatin1(c.discount),
                               QString::fromLatin1(c.paid), QStringLiteral("''"), c.lines);
        ASSERT_GT(id, 0);
        const int report = c.billtype == 0 ? 201 : 202;
        const double net = c.goods - QString::fromLatin1(c.discount).toDouble();
        const double due = c.due;

        const RowPacket head = printed(report, 0, id);
        ASSERT_EQ(head.rows.size(), 1);
        EXPECT_NEAR(head.value(0, "factamount").toDouble(), net, 1e-9);
        EXPECT_NEAR(head.value(0, "totalamount").toDouble(), net, 1e-9);
        EXPECT_NEAR(head.value(0, "by_dueamount").toDouble(), due, 1e-9) << "a return's amount due prints positive";
        EXPECT_LE(std::fabs(net - c.subsidy - due), 0.005 + 1e-9) << "the amount due is the bill's to the cent";
        EXPECT_NEAR(head.value(0, "payamount").toDouble(), QString::fromLatin1(c.paid).toDouble(), 1e-9);

        const RowPacket rows = printed(report, 1, id);
        ASSERT_EQ(rows.rows.size(), c.lines.size());
        double amount = 0, goodsAmount = 0, subsidy = 0, qty = 0;
        for (int i = 0; i < rows.rows.size(); ++i) {
            amount += rows.value(i, "amount").toDouble();
            goodsAmount += rows.value(i, "goodsamount").toDouble();
            subsidy += rows.value(i, "subsidy").toDouble();
            qty += rows.value(i, "qty").toDouble();
            EXPECT_GE(rows.value(i, "amount").toDouble(), 0) << "row " << i;
        }
        double lineQty = 0;
        for (const Line &l : c.lines)
            lineQty += QString::fromLatin1(l.qty).toDouble();
        EXPECT_NEAR(amount, c.amount, 1e-9) << "the rows' 金额 sum";
        EXPECT_NEAR(goodsAmount, c.goods, 1e-9);
        EXPECT_NEAR(subsidy, c.subsidy, 1e-9);
        EXPECT_DOUBLE_EQ(qty, lineQty);

        // Audited, the open item is the printed amount due; the print says so still.
        const Answer audited = call(
            AA_EditBill,
            {texts({"1", "1", "0", QString::number(id), "saleid", "", "", "0", "0", "0", "57", "1", "0", "2", "", "0"}),
             texts({QString()}), texts({QString()}), texts({QString()}), QVariant()},
            4);
        ASSERT_EQ(audited.status, S_OK_) << audited.result.join(' ').toStdString();
        EXPECT_NEAR(
            figure("select totalamount from ac_counteract where chargetype = ? and referbillid = ?", {c.itemKind, id}),
            due, 1e-9);
        EXPECT_NEAR(
            figure("select payamount from ac_counteract where chargetype = ? and referbillid = ?", {c.itemKind, id}),
            QString::fromLatin1(c.paid).toDouble(), 1e-9);
        const RowPacket after = printed(report, 0, id);
        ASSERT_EQ(after.rows.size(), 1);
        EXPECT_NEAR(after.value(0, "by_dueamount").toDouble(), due, 1e-9);
        EXPECT_EQ(after.value(0, "billstate").toInt(), 1);
    }
}

// A receipt settling part of an audited sale with a discount prints what it received
// (the settled amount less the discount), the settled row against the item it settles,
// and the customer's balance as his open items leave it.
TEST_P(PrintFigures, APrintedReceiptIsItsRowsAndTheCustomersOpenItems)
{
    // Wholesale 421.2 due, 100 paid now: 321.2 open.
    const qint64 sale = save(1, 0, 0, "0", "100", QStringLiteral("''"), {{"2", "200", "0.9", "180", "0", 0}});
    ASSERT_GT(sale, 0);
    ASSERT_EQ(call(AA_EditBill,
                   {texts({"1", "1", "0", QString::number(sale), "saleid", "", "", "0", "0", "0", "57", "1", "0", "2",
                           "", "0"}),
                    texts({QString()}), texts({QString()}), texts({QString()}), QVariant()},
                   4)
                  .status,
              S_OK_);
    const qint64 item =
        acc()
            .scalar("select counteractid from ac_counteract where chargetype = 4 and referbillid = ?", {sale})
            .toLongLong();
    ASSERT_GT(item, 0);
    const Answer receipt = call(
        AA_EditBill,
        {texts({"3", "0", "1", "0", "cashid",
                "billtype,chargetype,billdate,aramount,discamount,opid,companyid,chargeaccountid",
                QStringLiteral("0,0,'2026-06-02',300,20.5,1,%1,%2").arg(customer).arg(account), "1", "0", "0", "1", "1",
                ""}),
         texts({"counteractid,amount", QStringLiteral("%1,300").arg(item), "cashdetailid=0", "", "cashdetailid", ""}),
         texts({QString()}), texts({QString()}), QVariant()},
        4);
    ASSERT_EQ(receipt.status, S_OK_) << receipt.result.join(' ').toStdString()
                                     << fx->errorLogLines().join('\n').toStdString();
    const QString id = receipt.result[2];
    const auto print = [&](int set) {
        const Answer p = call(PR_Print, {texts({"3", "400", QString::number(set), id, "", "1", ""})}, -1);
        EXPECT_EQ(p.status, S_OK_) << fx->errorLogLines().join('\n').toStdString();
        return fx->session().queryClt;
    };
    const RowPacket head = print(0);
    ASSERT_EQ(head.rows.size(), 1);
    EXPECT_NEAR(head.value(0, "by_amount").toDouble(), 279.5, 1e-9) << "received: settled less the discount";
    const double open = figure("select sum(case when billtype = 0 then totalamount - referamount else referamount - "
                               "totalamount end) from ac_counteract where companyid = ?",
                               {customer});
    EXPECT_NEAR(open, 21.2, 1e-9);
    EXPECT_NEAR(head.value(0, "by_balance").toDouble(), open, 1e-9);
    const RowPacket rows = print(1);
    ASSERT_EQ(rows.rows.size(), 1);
    EXPECT_NEAR(rows.value(0, "amount").toDouble(), 300, 1e-9);
    EXPECT_NEAR(rows.value(0, "by_totalamount").toDouble(), 421.2, 1e-9);
    EXPECT_NEAR(rows.value(0, "by_referamount").toDouble(), 400, 1e-9);
    EXPECT_NEAR(rows.value(0, "by_shouldamount").toDouble(), 21.2, 1e-9);
}

// A remark prints as saved: quotes and a line break included.
TEST_P(PrintFigures, FreeTextsPrintAsSaved)
{
    const QString remark = QStringLiteral("他说\"好\"，O'Neil\n第二行");
    QString literal = remark;
    literal.replace(QLatin1Char('\''), QStringLiteral("''"));
    const qint64 id =
        save(1, 0, 0, "0", "0", QLatin1Char('\'') + literal + QLatin1Char('\''), {{"1", "200", "1", "200", "0", 0}});
    ASSERT_GT(id, 0);
    const RowPacket head = printed(201, 0, id);
    ASSERT_EQ(head.rows.size(), 1);
    EXPECT_EQ(head.value(0, "remark").toString(), remark);
}

INSTANTIATE_TEST_SUITE_P(Backends, PrintFigures, ::testing::Values(db::Backend::SQLite, db::Backend::PostgreSQL),
                         [](const auto &info) { return vendrel::server::testing::backendName(info.param); });

} // namespace
