// SPDX-License-Identifier: GPL-3.0-or-later
// The figures the purchase, stock, cash, rebate and delivery bills print, on both
// backends, for bills saved and audited through the real methods in their less common
// shapes (cents below the cent, a return, part paid now, quantities and prices beyond
// their places, a transfer between accounts): the printed header against the sum of the
// printed rows, against the open item the audit posts and against the accounts and
// stores it moves, and what a print answers an operator outside the bill's scope.
#include "common/protocol.h"
#include "server/core/testing/methodtest.h"

#include <gtest/gtest.h>

using namespace vendrel;
using namespace vendrel::server;
using vendrel::server::testing::MethodTest;
using vendrel::server::testing::texts;

namespace {

const QString kPurchaseRowColumns = QStringLiteral(
    "storeid,goodsid,qty,oldprice,disc,newprice,taxrate,amount,taxamount,goodsamount,rebatesamount,pull,referqty,"
    "referbilltype,referbillid");
const QString kInoutRowColumns = QStringLiteral("goodsid,storeid,qty,price,goodsamount,referbilltype");

struct PurchaseLine {
    const char *qty, *newprice, *taxrate;
};

class PrintFiguresOther : public MethodTest {
protected:
    void prepare() override
    {
        provider = acc().insert("insert into aa_company (name, provider) values ('海风电器', 1)", {}, "companyid");
        customer = acc().insert("insert into aa_company (name, customer) values ('王五', 1)", {}, "companyid");
        store = acc().insert("insert into aa_store (name, typeflag) values ('一仓', 0)", {}, "storeid");
        goods = acc().insert("insert into aa_goods (tablecode, name) values ('K1', '空调')", {}, "goodsid");
        account = acc().insert("insert into aa_chargeaccount (name) values ('现金')", {}, "chargeaccountid");
        cash = acc().insert("insert into aa_chargetype (name, chargeaccountid) values ('现金', ?)", {account},
                            "chargetypeid");
    }

    Answer editBill(const QStringList &head, QStringList ins = {}) { return saveBill(head, ins); }
    // A purchase bill (billtype 0 receipt, 1 return) saved as the entry form does, its
    // rows' amounts wrong on purpose (the server has its own); answers its id, 0 refused.
    qint64 purchase(int billtype, const QString &paid, const QList<PurchaseLine> &lines, int audit = 0)
    {
        QStringList ins;
        for (const PurchaseLine &l : lines)
            ins << kPurchaseRowColumns
                << QStringLiteral("%1,%2,%3,%4,1,%4,%5,1,1,1,0,0,9,0,0")
                       .arg(store)
                       .arg(goods)
                       .arg(QString::fromLatin1(l.qty), QString::fromLatin1(l.newprice), QString::fromLatin1(l.taxrate))
                << QStringLiteral("purchasedetailid=0") << QString() << QStringLiteral("purchasedetailid");
        const QString values = QStringLiteral("'2026-06-01',57,%1,%2,99999,%3,%4,'2026-06-01'")
                                   .arg(billtype)
                                   .arg(provider)
                                   .arg(paid)
                                   .arg(cash);
        const Answer a =
            editBill({"0", "1", "1", "0", "purchaseid",
                      "billdate,opid,billtype,providerid,totalamount,payamount,chargetypeid,chargedate", values,
                      QString::number(lines.size()), "0", "0", "57", QString::number(audit), "0", QString()},
                     ins);
        EXPECT_EQ(a.status, S_OK_) << a.result.join(' ').toStdString() << log().toStdString();
        return a.status == S_OK_ ? a.result.value(2).toLongLong() : 0;
    }
    Answer auditPurchase(qint64 id)
    {
        return editBill(
            {"0", "1", "0", QString::number(id), "purchaseid", "", "", "0", "0", "0", "57", "1", "0", QString()});
    }
    // PR_Print of one data set as the print library asks it; the status and the rows.
    std::pair<qint32, RowPacket> print(int kind, int report, int set, qint64 id)
    {
        const Answer p = call(PR_Print,
                              {texts({QString::number(kind), QString::number(report), QString::number(set),
                                      QString::number(id), "", "1", ""})},
                              -1);
        return {p.status, p.status == S_OK_ ? fx->session().queryClt : RowPacket()};
    }
    RowPacket printed(int kind, int report, int set, qint64 id)
    {
        const auto [status, rows] = print(kind, report, set, id);
        EXPECT_EQ(status, S_OK_) << log().toStdString();
        return rows;
    }
    double figure(const QString &sql, const QVariantList &params) { return acc().scalar(sql, params).toDouble(); }
    QString log() const { return fx->errorLogLines().join('\n'); }

    qint64 provider = 0, customer = 0, store = 0, goods = 0, account = 0, cash = 0;
};

// Every figure below is worked out here from the rows as the bill states them: amount =
// qty × newprice, tax = amount × taxrate, goods amount = amount + tax, all to four
// places; the bill's total is the rows' goods amount; the audit posts it to the cent on
// the provider's open item (payable 21 for a receipt, receivable 1 for a return), with
// what was paid now.
TEST_P(PrintFiguresOther, PrintedPurchaseBillIsTheSumOfItsRowsAndItsOpenItem)
{
    const struct {
        const char *name;
        int billtype;
        const char *paid;
        QList<PurchaseLine> lines;
        double amount, tax, total, item;
        int itemKind;
    } cases[] = {
        // 2 × 99.99 + 1 × 0.05 = 200.03; tax 33.9966 + 0.0085; total 234.0351, 234.04 owed.
        {"receipt with cents below the cent, part paid",
         0,
         "100",
         {{"2", "99.99", "0.17"}, {"1", "0.05", "0.17"}},
         200.03,
         34.0051,
         234.0351,
         234.04,
         21},
        // 3 × 33.3333 = 99.9999, untaxed: 100.00 owed back.
        {"return of a price of four places, untaxed", 1, "0", {{"3", "33.3333", "0"}}, 99.9999, 0, 99.9999, 100, 1},
        {"return paid back in full", 1, "117", {{"1", "100", "0.17"}}, 100, 17, 117, 117, 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const qint64 id = purchase(c.billtype, QString::fromLatin1(c.paid), c.lines);
        ASSERT_GT(id, 0);
        const int report = c.billtype == 0 ? 101 : 102;
        const RowPacket head = printed(0, report, 0, id);
        ASSERT_EQ(head.rows.size(), 1);
        EXPECT_NEAR(head.value(0, "totalamount").toDouble(), c.total, 1e-9);
        EXPECT_NEAR(head.value(0, "payamount").toDouble(), QString::fromLatin1(c.paid).toDouble(), 1e-9);
        EXPECT_EQ(head.value(0, "billtype").toInt(), c.billtype);

        const RowPacket rows = printed(0, report, 1, id);
        ASSERT_EQ(rows.rows.size(), c.lines.size());
        double amount = 0, tax = 0, total = 0;
        for (int i = 0; i < rows.rows.size(); ++i) {
            SCOPED_TRACE(i);
            const double qty = rows.value(i, "qty").toDouble(), price = rows.value(i, "newprice").toDouble();
            EXPECT_DOUBLE_EQ(qty, QString::fromLatin1(c.lines[i].qty).toDouble());
            EXPECT_DOUBLE_EQ(price, QString::fromLatin1(c.lines[i].newprice).toDouble());
            EXPECT_NEAR(rows.value(i, "amount").toDouble(), qty * price, 1e-9) << "a return's rows print positive";
            amount += rows.value(i, "amount").toDouble();
            tax += rows.value(i, "taxamount").toDouble();
            total += rows.value(i, "goodsamount").toDouble();
        }
        EXPECT_NEAR(amount, c.amount, 1e-9);
        EXPECT_NEAR(tax, c.tax, 1e-9);
        EXPECT_NEAR(total, c.total, 1e-9) << "the header's 总金额 is the rows' 价税合计";

        const Answer audited = auditPurchase(id);
        ASSERT_EQ(audited.status, S_OK_) << audited.result.join(' ').toStdString() << log().toStdString();
        EXPECT_NEAR(
            figure("select totalamount from ac_counteract where chargetype = ? and referbillid = ?", {c.itemKind, id}),
            c.item, 1e-9);
        EXPECT_NEAR(
            figure("select payamount from ac_counteract where chargetype = ? and referbillid = ?", {c.itemKind, id}),
            QString::fromLatin1(c.paid).toDouble(), 1e-9);
        const RowPacket after = printed(0, report, 0, id);
        ASSERT_EQ(after.rows.size(), 1);
        EXPECT_NEAR(after.value(0, "totalamount").toDouble(), c.total, 1e-9);
        EXPECT_EQ(after.value(0, "billstate").toInt(), 1);
        EXPECT_NEAR(after.value(0, "by_balance").toDouble(),
                    figure("select sum(case when billtype = 0 then totalamount - referamount else referamount - "
                           "totalamount end) from ac_counteract where companyid = ?",
                           {provider}),
                    1e-9)
            << "the provider's balance as his open items leave it";
    }
}

// A purchase order prints its rows as the server worked them out, whatever the client sent.
TEST_P(PrintFiguresOther, PrintedPurchaseOrderRowsAreTheServersFigures)
{
    const Answer a = editBill(
        {"0", "0", "1", "0", "orderid", "billdate,opid,providerid", QStringLiteral("'2026-06-01',57,%1").arg(provider),
         "1", "0", "0", "57", "0", "0", QString()},
        {QStringLiteral("goodsid,qty,oldprice,disc,newprice,taxrate,amount,taxamount,goodsamount,referqty,notqty,"
                        "referbilltype,referbillid"),
         QStringLiteral("%1,3,40,1,33.3333,0.13,1,1,1,7,7,0,0").arg(goods), QStringLiteral("orderdetailid=0"),
         QString(), QStringLiteral("orderdetailid")});
    ASSERT_EQ(a.status, S_OK_) << a.result.join(' ').toStdString() << log().toStdString();
    const qint64 id = a.result.value(2).toLongLong();
    ASSERT_EQ(printed(0, 100, 0, id).rows.size(), 1);
    const RowPacket rows = printed(0, 100, 1, id);
    ASSERT_EQ(rows.rows.size(), 1);
    EXPECT_DOUBLE_EQ(rows.value(0, "qty").toDouble(), 3);
    EXPECT_NEAR(rows.value(0, "amount").toDouble(), 99.9999, 1e-9);
    EXPECT_NEAR(rows.value(0, "taxamount").toDouble(), 13, 1e-9);
    EXPECT_NEAR(rows.value(0, "goodsamount").toDouble(), 112.9999, 1e-9);
    EXPECT_DOUBLE_EQ(rows.value(0, "notqty").toDouble(), 3) << "nothing received yet";
}

// Quantities print to two places and prices to four, as the bill keeps them on either
// backend; a row's amount is its printed quantity times its printed price.
TEST_P(PrintFiguresOther, PrintedStockBillRowsKeepTheirPlaces)
{
    const Answer a = editBill({"2", "0", "1", "0", "inoutid", "billdate,opid,billtype", "'2026-06-01',57,0", "2", "0",
                               "0", "57", "0", QString()},
                              {kInoutRowColumns, QStringLiteral("%1,%2,1.25,10.00005,0,0").arg(goods).arg(store),
                               QStringLiteral("inoutdetailid=0"), QString(), QStringLiteral("inoutdetailid"),
                               kInoutRowColumns, QStringLiteral("%1,%2,3,0.3333,0,0").arg(goods).arg(store),
                               QStringLiteral("inoutdetailid=0"), QString(), QStringLiteral("inoutdetailid")});
    ASSERT_EQ(a.status, S_OK_) << a.result.join(' ').toStdString() << log().toStdString();
    const qint64 id = a.result.value(2).toLongLong();
    ASSERT_EQ(printed(2, 300, 0, id).rows.size(), 1);
    const RowPacket rows = printed(2, 300, 1, id);
    ASSERT_EQ(rows.rows.size(), 2);
    const double qty[] = {1.25, 3}, price[] = {10.0001, 0.3333}, amount[] = {12.5001, 0.9999};
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        EXPECT_DOUBLE_EQ(rows.value(i, "qty").toDouble(), qty[i]);
        EXPECT_DOUBLE_EQ(rows.value(i, "price").toDouble(), price[i]);
        EXPECT_NEAR(rows.value(i, "goodsamount").toDouble(), amount[i], 1e-9);
    }
}

// A delivery order prints what the logistics company collects (物流代收) in figures and,
// on the delivered layouts, in capitals from the same figure, which cut after the cent:
// the figure is to the cent (rounded as the audit rounds it on the company's open item)
// on either backend.
TEST_P(PrintFiguresOther, PrintedCollectedAmountIsToTheCent)
{
    const qint64 express =
        acc().insert("insert into aa_company (name, express) values ('顺路物流', 1)", {}, "companyid");
    const struct {
        const char *sent;
        double printed;
    } cases[] = {{"10.005", 10.01}, {"0.004", 0}, {"1580", 1580}, {"99.995", 100}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.sent);
        const Answer a =
            editBill({"4", "0", "1", "0", "expressid", "billtype,customerid,linkman,deliveryid,replaceamount",
                      QStringLiteral("0,%1,'张三',%2,%3").arg(customer).arg(express).arg(QString::fromLatin1(c.sent)),
                      "1", "0", "0", "1", "0", ""},
                     {QStringLiteral("goodsid,storeid,qty,outinflag,referbilltype,referbillid,remark"),
                      QStringLiteral("%1,%2,1,0,0,0,''").arg(goods).arg(store), QStringLiteral("expressdetailid=0"),
                      QString(), QStringLiteral("expressdetailid")});
        ASSERT_EQ(a.status, S_OK_) << a.result.join(' ').toStdString() << log().toStdString();
        const qint64 id = a.result.value(2).toLongLong();
        const RowPacket head = printed(6, 700, 0, id);
        ASSERT_EQ(head.rows.size(), 1);
        EXPECT_NEAR(head.value(0, "replaceamount").toDouble(), c.printed, 1e-9);
    }
}

// A bill of another salesman, for an operator bound to his own business who holds the
// print right: every data set answers its columns and no row; the same bill once his
// prints; without a print right the print fails and answers nothing.
TEST_P(PrintFiguresOther, APrintOutsideTheOperatorsScopeAnswersNoRow)
{
    const qint64 mine = salesmanWith({}, QStringLiteral("业务甲"));
    const qint64 other = salesmanWith({}, QStringLiteral("业务乙"));
    const auto setSalesman = [&](const char *table, const char *key, qint64 id, qint64 salesman) {
        acc().exec(
            QStringLiteral("update %1 set salesmanid = ? where %2 = ?").arg(QLatin1String(table), QLatin1String(key)),
            {salesman, id});
    };
    const qint64 receipt = purchase(0, "0", {{"1", "100", "0.17"}});
    const Answer in = editBill({"2", "0", "1", "0", "inoutid", "billdate,opid,billtype", "'2026-06-01',57,0", "1", "0",
                                "0", "57", "0", QString()},
                               {kInoutRowColumns, QStringLiteral("%1,%2,2,10,0,0").arg(goods).arg(store),
                                QStringLiteral("inoutdetailid=0"), QString(), QStringLiteral("inoutdetailid")});
    ASSERT_EQ(in.status, S_OK_) << in.result.join(' ').toStdString();
    const Answer prepaid = editBill({"3", "0", "1", "0", "cashid",
                                     "billtype,chargetype,billdate,aramount,discamount,opid,companyid,chargeaccountid",
                                     QStringLiteral("0,1,'2026-06-02',300,0,1,%1,%2").arg(customer).arg(account), "0",
                                     "0", "0", "1", "0", ""});
    ASSERT_EQ(prepaid.status, S_OK_) << prepaid.result.join(' ').toStdString() << log().toStdString();
    const struct {
        const char *name;
        int kind, report;
        const char *right, *table, *key;
        qint64 id;
    } bills[] = {
        {"purchase receipt", 0, 101, "0300406", "pp_purchase", "purchaseid", receipt},
        {"stock in", 2, 300, "2200606", "st_inout", "inoutid", in.result.value(2).toLongLong()},
        {"cash receipt", 3, 400, "2300306", "ac_cash", "cashid", prepaid.result.value(2).toLongLong()},
    };
    for (const auto &b : bills) {
        SCOPED_TRACE(b.name);
        ASSERT_GT(b.id, 0);
        setSalesman(b.table, b.key, b.id, other);
        acc().exec("delete from aa_staffauthority where staffid = ?", {mine});
        const qint64 group = acc().insert("insert into xt_authority (name, sysflag) values (?, 0)",
                                          {QString::fromLatin1(b.name)}, "authorityid");
        for (const char *code : {b.right, "2700202"})
            acc().exec("insert into xt_authoritydetail (authorityid, tablecode) values (?, ?)",
                       {group, QString::fromLatin1(code)});
        acc().exec("insert into aa_staffauthority (staffid, authorityid) values (?, ?)", {mine, group});
        acc().exec("update aa_staff set loginflag = 1 where staffid = ?", {mine});
        actAs(mine);
        for (int set = 0; set < 2; ++set) {
            SCOPED_TRACE(set);
            const auto [status, rows] = print(b.kind, b.report, set, b.id);
            EXPECT_EQ(status, S_OK_) << log().toStdString();
            EXPECT_TRUE(rows.rows.isEmpty()) << "another salesman's bill";
            EXPECT_FALSE(rows.fields.isEmpty()) << "the layout's fields are there";
        }
        actAs(1, true);
        setSalesman(b.table, b.key, b.id, mine);
        actAs(mine);
        EXPECT_EQ(printed(b.kind, b.report, 0, b.id).rows.size(), 1) << "his own bill";
        EXPECT_FALSE(printed(b.kind, b.report, 1, b.id).fields.isEmpty());

        actAs(operatorWith({"0400506", "2700202"}));
        const int lines = logLines();
        fx->session().queryClt = RowPacket();
        EXPECT_EQ(print(b.kind, b.report, 0, b.id).first, E_FAIL_) << "no print right of the bill";
        EXPECT_TRUE(fx->session().queryClt.rows.isEmpty());
        EXPECT_EQ(logLines(), lines) << "a refusal is no error";
        actAs(1, true);
    }
}

// A payment settling part of an audited receipt's payable with a discount prints what
// it paid (settled less the discount), the settled row against the item, and the
// provider's balance as his open items leave it (a payable counts against him); a
// transfer between accounts prints on each side the amount both accounts moved by, to
// the cent.
TEST_P(PrintFiguresOther, PrintedPaymentAndTransferAreWhatTheAccountsMovedBy)
{
    // 2 × 99.99 + 1 × 0.05 with 17 % tax: 234.0351, owed 234.04, 4.04 paid at the bill.
    const qint64 receipt = purchase(0, "4.04", {{"2", "99.99", "0.17"}, {"1", "0.05", "0.17"}}, 1);
    ASSERT_GT(receipt, 0);
    const qint64 item =
        acc()
            .scalar("select counteractid from ac_counteract where chargetype = 21 and referbillid = ?", {receipt})
            .toLongLong();
    ASSERT_GT(item, 0);
    const Answer payment = editBill(
        {"3", "1", "1", "0", "cashid",
         "billtype,chargetype,billdate,apamount,discamount,opid,companyid,chargeaccountid",
         QStringLiteral("1,3,'2026-06-02',200,0.5,1,%1,%2").arg(provider).arg(account), "1", "0", "0", "1", "1", ""},
        {"counteractid,amount", QStringLiteral("%1,200").arg(item), "cashdetailid=0", "", "cashdetailid"});
    ASSERT_EQ(payment.status, S_OK_) << payment.result.join(' ').toStdString() << log().toStdString();
    const qint64 id = payment.result.value(2).toLongLong();
    const RowPacket head = printed(3, 401, 0, id);
    ASSERT_EQ(head.rows.size(), 1);
    EXPECT_NEAR(head.value(0, "by_amount").toDouble(), 199.5, 1e-9) << "paid: settled less the discount";
    EXPECT_NEAR(figure("select amount from aa_chargeaccount where chargeaccountid = ?", {account}), -4.04 - 199.5,
                1e-9);
    const double open = figure("select sum(case when billtype = 0 then totalamount - referamount else referamount - "
                               "totalamount end) from ac_counteract where companyid = ?",
                               {provider});
    EXPECT_NEAR(open, -30, 1e-9) << "234.04 owed, 4.04 and 200 settled";
    EXPECT_NEAR(head.value(0, "by_balance").toDouble(), open, 1e-9);
    const RowPacket rows = printed(3, 401, 1, id);
    ASSERT_EQ(rows.rows.size(), 1);
    EXPECT_NEAR(rows.value(0, "amount").toDouble(), 200, 1e-9);
    EXPECT_NEAR(rows.value(0, "by_totalamount").toDouble(), 234.04, 1e-9);
    EXPECT_NEAR(rows.value(0, "by_referamount").toDouble(), 204.04, 1e-9);
    EXPECT_NEAR(rows.value(0, "by_shouldamount").toDouble(), 30, 1e-9);

    const qint64 bank = acc().insert("insert into aa_chargeaccount (name) values ('银行')", {}, "chargeaccountid");
    const Answer transfer =
        call(AC_EditBill,
             {texts({"1", "cashid", "billtype,chargetype,billdate,aramount,factaramount,opid,chargeaccountid",
                     QStringLiteral("0,6,'2026-06-03',12.345,12.345,1,%1").arg(bank),
                     "billtype,chargetype,billdate,apamount,factapamount,opid,chargeaccountid",
                     QStringLiteral("1,7,'2026-06-03',12.345,12.345,1,%1").arg(account), "0", "0", "1", "1", ""}),
              texts({QString()}), QVariant()},
             2);
    ASSERT_EQ(transfer.status, S_OK_) << transfer.result.join(' ').toStdString() << log().toStdString();
    const double moved = figure("select amount from aa_chargeaccount where chargeaccountid = ?", {bank});
    EXPECT_NEAR(moved, 12.35, 1e-9);
    EXPECT_NEAR(figure("select amount from aa_chargeaccount where chargeaccountid = ?", {account}),
                -4.04 - 199.5 - moved, 1e-9);
    for (const auto &[report, type] : {std::pair{400, 6}, std::pair{401, 7}}) {
        SCOPED_TRACE(report);
        const qint64 side = acc().scalar("select cashid from ac_cash where chargetype = ?", {type}).toLongLong();
        const RowPacket t = printed(3, report, 0, side);
        ASSERT_EQ(t.rows.size(), 1);
        EXPECT_NEAR(t.value(0, "by_amount").toDouble(), moved, 1e-9);
        EXPECT_EQ(t.value(0, "billstate").toInt(), 1);
        EXPECT_TRUE(printed(3, report, 1, side).rows.isEmpty()) << "a transfer settles no item";
    }
}

// The stock bills' signs and costs as the audit leaves them: an out bill and a transfer
// print the cost the ledger moved them at, their amounts positive; a count prints the
// book quantity and cost the audit took, a shortage as a negative variance and amount
// (qty − book, × cost), the client's own book figures gone.
TEST_P(PrintFiguresOther, PrintedStockBillsCarryTheAuditsCostsAndSigns)
{
    const auto stockBill = [&](int kind, const QString &key, const QString &cols, const QString &vals,
                               const QString &rowCols, const QString &row) {
        const Answer a =
            editBill({"2", QString::number(kind), "1", "0", key, cols, vals, "1", "0", "0", "57", "1", QString()},
                     {rowCols, row, key.chopped(2) + QStringLiteral("detailid=0"), QString(),
                      key.chopped(2) + QStringLiteral("detailid")});
        EXPECT_EQ(a.status, S_OK_) << a.result.join(' ').toStdString() << log().toStdString();
        return a.status == S_OK_ ? a.result.value(2).toLongLong() : 0;
    };
    ASSERT_GT(stockBill(0, "inoutid", "billdate,opid,billtype", "'2026-06-01',57,0", kInoutRowColumns,
                        QStringLiteral("%1,%2,10,60,0,0").arg(goods).arg(store)),
              0);
    // Out at 1 each as the client writes it: the ledger takes the goods out at their cost.
    const qint64 out = stockBill(0, "inoutid", "billdate,opid,billtype", "'2026-06-02',57,1", kInoutRowColumns,
                                 QStringLiteral("%1,%2,3,1,3,0").arg(goods).arg(store));
    ASSERT_GT(out, 0);
    const RowPacket outRows = printed(2, 301, 1, out);
    ASSERT_EQ(outRows.rows.size(), 1);
    EXPECT_DOUBLE_EQ(outRows.value(0, "qty").toDouble(), 3);
    EXPECT_DOUBLE_EQ(outRows.value(0, "price").toDouble(), 60);
    EXPECT_DOUBLE_EQ(outRows.value(0, "goodsamount").toDouble(), 180);

    // 7 on the books, 6.5 counted; the client's book figures say 9 at 1.
    const qint64 count = stockBill(
        2, "balid", "billdate,opid,billtype,storeid", QStringLiteral("'2026-06-03',57,0,%1").arg(store),
        QStringLiteral("goodsid,qty,accqty,price,plqty,plamount"), QStringLiteral("%1,6.5,9,1,-2.5,-2.5").arg(goods));
    ASSERT_GT(count, 0);
    ASSERT_EQ(printed(2, 303, 0, count).rows.size(), 1);
    const RowPacket counted = printed(2, 303, 1, count);
    ASSERT_EQ(counted.rows.size(), 1);
    EXPECT_DOUBLE_EQ(counted.value(0, "accqty").toDouble(), 7);
    EXPECT_DOUBLE_EQ(counted.value(0, "qty").toDouble(), 6.5);
    EXPECT_DOUBLE_EQ(counted.value(0, "plqty").toDouble(), -0.5);
    EXPECT_DOUBLE_EQ(counted.value(0, "price").toDouble(), 60);
    EXPECT_DOUBLE_EQ(counted.value(0, "plamount").toDouble(), -30);
    EXPECT_DOUBLE_EQ(figure("select stock from aa_partstore where goodsid = ? and storeid = ?", {goods, store}), 6.5);

    // A transfer typed at 1 each moves out and in at the cost, and prints it.
    const qint64 second = acc().insert("insert into aa_store (name, typeflag) values ('二仓', 0)", {}, "storeid");
    const qint64 transfer = stockBill(1, "allotid", "billdate,opid,billtype,outstoreid,instoreid",
                                      QStringLiteral("'2026-06-04',57,0,%1,%2").arg(store).arg(second),
                                      QStringLiteral("goodsid,qty,price,goodsamount,referbilltype,referbillid"),
                                      QStringLiteral("%1,2,1,2,0,0").arg(goods));
    ASSERT_GT(transfer, 0);
    const RowPacket moved = printed(2, 302, 1, transfer);
    ASSERT_EQ(moved.rows.size(), 1);
    EXPECT_DOUBLE_EQ(moved.value(0, "qty").toDouble(), 2);
    EXPECT_DOUBLE_EQ(moved.value(0, "price").toDouble(), 60);
    EXPECT_DOUBLE_EQ(moved.value(0, "goodsamount").toDouble(), 120);
    EXPECT_DOUBLE_EQ(figure("select stock from aa_partstore where goodsid = ? and storeid = ?", {goods, second}), 2);
}

// A manufacturer's rebate bill prints its amount and the part settled at once as its
// audit posts them on the partner's open item (to the cent), and the partner's balance
// as his open items leave it: a rebate he owes counts for him, one owed to him against.
TEST_P(PrintFiguresOther, PrintedRebateIsItsOpenItem)
{
    const struct {
        const char *name;
        int billtype, itemKind;
        const char *total, *paid;
        double printedTotal, printedPaid, balance;
    } cases[] = {
        {"purchase rebate owed by the manufacturer", 0, 16, "100.005", "30.004", 100.01, 30, 70.01},
        {"information fee owed to the manufacturer", 13, 36, "45.5", "0", 45.5, 0, 70.01 - 45.5},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const Answer a = editBill({"3", "2", "1", "0", "cashid",
                                   "billtype,billdate,totalamount,payamount,opid,companyid,chargetypeid",
                                   QStringLiteral("%1,'2026-06-04',%2,%3,1,%4,%5")
                                       .arg(c.billtype)
                                       .arg(QString::fromLatin1(c.total), QString::fromLatin1(c.paid))
                                       .arg(provider)
                                       .arg(cash),
                                   "0", "0", "0", "1", "1", ""});
        ASSERT_EQ(a.status, S_OK_) << a.result.join(' ').toStdString() << log().toStdString();
        const qint64 id = a.result.value(2).toLongLong();
        const RowPacket head = printed(3, 804, 0, id);
        ASSERT_EQ(head.rows.size(), 1);
        EXPECT_NEAR(head.value(0, "totalamount").toDouble(), c.printedTotal, 1e-9);
        EXPECT_NEAR(head.value(0, "payamount").toDouble(), c.printedPaid, 1e-9);
        EXPECT_NEAR(
            figure("select totalamount from ac_counteract where chargetype = ? and referbillid = ?", {c.itemKind, id}),
            c.printedTotal, 1e-9);
        EXPECT_NEAR(
            figure("select payamount from ac_counteract where chargetype = ? and referbillid = ?", {c.itemKind, id}),
            c.printedPaid, 1e-9);
        EXPECT_NEAR(head.value(0, "by_balance").toDouble(), c.balance, 1e-9);
    }
}

INSTANTIATE_TEST_SUITE_P(Backends, PrintFiguresOther, ::testing::Values(db::Backend::SQLite, db::Backend::PostgreSQL),
                         [](const auto &info) { return vendrel::server::testing::backendName(info.param); });

} // namespace
