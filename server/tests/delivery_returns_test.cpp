// SPDX-License-Identifier: GPL-3.0-or-later
// Sale-out rows with delivery (需送货) on both backends, through the real saves of the
// sale bills, the delivery orders and their stock bills: each unit sold is returned, sent
// back at a sign-in or delivered, and moves in or out of the store once. A sale return
// takes back no more of such a row than its 送货 orders keep at the customer's (the rest
// never left the store), asked at the return's save and again at its audit; what the
// customer sends back at a sign-in is the row's to deliver again; neither a sign-in nor the
// stock keeper's un-audit of an out bill takes from under an audited return the units it
// takes back. A return of a row without delivery comes in only after the sale's own out
// bill sent it out. Two clerks at once: one wins, the other hears why.
#include "common/decimal.h"
#include "common/protocol.h"
#include "crew.h"
#include "lives.h"
#include "server/core/stockledger.h"
#include "server/core/testing/methodtest.h"
#include "server/procs/sales_cost.h"
#include "server/tests/schema_step.h"

#include <gtest/gtest.h>

using namespace vendrel;
using namespace vendrel::server;
using crewtest::Crew;
using crewtest::told;
using vendrel::server::testing::MethodTest;
using vendrel::server::testing::texts;

namespace {

constexpr int kDeliveryOut = 4, kDeliveryBack = 24, kWholesaleSale = 3, kWholesaleReturn = 23;

class DeliveryReturnsTest : public MethodTest {
protected:
    void prepare() override
    {
        customer = acc().insert("insert into aa_company (name, customer) values ('配送客户', 1)", {}, "companyid");
        logistics = acc().insert("insert into aa_company (name, express) values ('物流', 1)", {}, "companyid");
        store = acc().insert("insert into aa_store (name, typeflag) values ('主仓', 0)", {}, "storeid");
        goods =
            acc().insert("insert into aa_goods (tablecode, name, costprice) values ('G1', '空调', 100)", {}, "goodsid");
        signer = acc().insert("insert into aa_staff (tablecode, name, useflag, sign) values ('QS', '签收员', 0, 1)", {},
                              "staffid");
    }

    Answer save(Session &s, const QStringList &h, QStringList ins = {}, QStringList upd = {}, QStringList del = {})
    {
        return call(s, AA_EditBill,
                    {texts(h), texts(ins << QString()), texts(upd << QString()), texts(del << QString()), QVariant()},
                    4);
    }
    Answer save(const QStringList &h, QStringList ins = {}, QStringList upd = {})
    {
        return save(fx->session(), h, std::move(ins), std::move(upd));
    }
    static QStringList head(int kind, int mode, qint64 id, const QString &cols, const QString &vals, int ins, int upd,
                            int audit)
    {
        return livestest::deliveryHeader(kind, mode, id, cols, vals, ins, audit, upd);
    }

    // Units of the goods in the store, by an audited stock-in at price.
    void stockIn(int qty, int price = 100)
    {
        const Answer in =
            save({"2", "0", "1", "0", "inoutid", "billdate,billtype", "'2026-03-01',0", "1", "0", "0", "1", "1", ""},
                 {"goodsid,storeid,qty,price,goodsamount,referbilltype",
                  QStringLiteral("%1,%2,%3,%4,0,0").arg(goods).arg(store).arg(qty).arg(price), "inoutdetailid=0",
                  QString(), "inoutdetailid"});
        ASSERT_EQ(in.status, S_OK_) << in.result.value(0).toStdString();
    }
    // A wholesale sale (billtype 0 sale-out, 1 return) of one row, a sale-out's with
    // delivery unless told, saved and audited; the row quotes referRow (a sale-out row)
    // when above 0.
    Answer sale(Session &s, int billtype, const QString &qty, qint64 referRow = 0, int audit = 1,
                bool withDelivery = true)
    {
        return save(s,
                    livestest::header(1, 1, 1, 0, "saleid", "billtype,saletype,billdate,typeflag,opid,customerid",
                                      QStringLiteral("%1,0,'2026-06-01',1,57,%2").arg(billtype).arg(customer), 1,
                                      audit),
                    livestest::row("saledetailid",
                                   "goodsid,storeid,qty,oldprice,disc,newprice,taxrate,discamount,qift,deliver,"
                                   "typeflag,referbilltype,referbillid",
                                   QStringLiteral("%1,%2,%3,100,1,100,0,0,0,%4,0,%5,%6")
                                       .arg(goods)
                                       .arg(store)
                                       .arg(qty)
                                       .arg(billtype == 0 && withDelivery ? 1 : 0)
                                       .arg(referRow > 0 ? 2 : 0)
                                       .arg(referRow)));
    }
    Answer giveBack(Session &s, qint64 saleRow, const QString &qty, int audit = 1)
    {
        return sale(s, 1, qty, saleRow, audit);
    }
    Answer giveBack(qint64 saleRow, const QString &qty, int audit = 1)
    {
        return giveBack(fx->session(), saleRow, qty, audit);
    }
    // The row of an audited sale-out of qty units to be delivered.
    qint64 soldToDeliver(const QString &qty)
    {
        const Answer a = sale(fx->session(), 0, qty);
        EXPECT_EQ(a.status, S_OK_) << a.result.value(0).toStdString();
        return acc()
            .scalar("select min(saledetailid) from ss_saledetail where saleid = ?", {a.result.value(2).toLongLong()})
            .toLongLong();
    }
    // The registration of a 送货 order of qty units of a sale-out row.
    Answer deliver(Session &s, qint64 saleRow, const QString &qty)
    {
        return save(s,
                    head(0, 1, 0, "billtype,customerid,deliveryid,linkman",
                         QStringLiteral("0,%1,%2,'张三'").arg(customer).arg(logistics), 1, 0, 0),
                    {"goodsid,storeid,qty,outinflag,referbilltype,referbillid",
                     QStringLiteral("%1,%2,%3,1,1,%4").arg(goods).arg(store).arg(qty).arg(saleRow), "expressdetailid=0",
                     QString(), "expressdetailid"});
    }
    Answer deliver(qint64 saleRow, const QString &qty) { return deliver(fx->session(), saleRow, qty); }
    // The registration of a 送货 order of qty units of a row of the quoted kind (1 a
    // sale-out row, 4 a purchase return row).
    Answer deliverQuoting(int kind, qint64 quoted, const QString &qty)
    {
        return save(head(0, 1, 0, "billtype,customerid,deliveryid,linkman",
                         QStringLiteral("0,%1,%2,'张三'").arg(customer).arg(logistics), 1, 0, 0),
                    {"goodsid,storeid,qty,outinflag,referbilltype,referbillid",
                     QStringLiteral("%1,%2,%3,1,%4,%5").arg(goods).arg(store).arg(qty).arg(kind).arg(quoted),
                     "expressdetailid=0", QString(), "expressdetailid"});
    }
    // The lines of the reserved-stock list (155) of the goods, each as "kind/quantity".
    QStringList held()
    {
        const Answer a = simple(AA_Query, {"0", "0", "155", "1", QStringLiteral(" a.goodsid=%1").arg(goods)});
        EXPECT_EQ(a.status, S_OK_) << a.result.value(0).toStdString();
        const RowPacket &rows = fx->session().queryClt;
        QStringList out;
        for (int i = 0; i < rows.rows.size(); ++i)
            out << rows.value(i, QStringLiteral("by_referbilltype")).toString() + QLatin1Char('/') +
                       Decimal::fromVariant(rows.value(i, QStringLiteral("by_qty"))).toString();
        out.sort();
        return out;
    }
    // A 送货 order of qty units whose out bill the stock keeper has audited: the units have
    // left the store. Answers the order and its out bill.
    std::pair<qint64, qint64> delivered(qint64 saleRow, const QString &qty)
    {
        const Answer a = deliver(saleRow, qty);
        EXPECT_EQ(a.status, S_OK_) << a.result.value(0).toStdString();
        const qint64 id = a.result.value(2).toLongLong();
        EXPECT_EQ(step(id, 1).status, S_OK_);
        const qint64 out = generated(kDeliveryOut, id);
        const Answer audited = auditStock(out);
        EXPECT_EQ(audited.status, S_OK_) << audited.result.value(0).toStdString();
        return {id, out};
    }
    Answer step(Session &s, qint64 id, int kind) { return save(s, head(kind, 0, id, {}, {}, 0, 0, 1)); }
    Answer step(qint64 id, int kind) { return step(fx->session(), id, kind); }
    qint64 firstRow(qint64 id)
    {
        return acc().scalar("select min(expressdetailid) from ex_expressdetail where expressid = ?", {id}).toLongLong();
    }
    // The sign-in of order id with units sent back (退回数量) of its row.
    Answer signIn(Session &s, qint64 id, const QString &back)
    {
        const QString row = QString::number(firstRow(id));
        return save(
            s, head(3, 2, id, {}, QStringLiteral("signmanid=%1,signtime='2026-06-02 10:00:00'").arg(signer), 0, 1, 1),
            {}, {QStringLiteral("factqty=") + back, row, "0", QStringLiteral("expressdetailid=") + row});
    }
    Answer signIn(qint64 id, const QString &back) { return signIn(fx->session(), id, back); }
    qint64 generated(int source, qint64 id)
    {
        return acc()
            .scalar("select max(inoutid) from st_inout where referbilltype = ? and referbillid = ?", {source, id})
            .toLongLong();
    }
    Answer auditStock(qint64 inout)
    {
        return save({"2", "0", "0", QString::number(inout), "inoutid", "", "", "0", "0", "0", "1", "1", ""});
    }
    Answer unauditStock(Session &s, qint64 inout)
    {
        return call(s, AA_NoPassDelBill, {texts({"2", "0", "0", QString::number(inout), "1"}), QVariant()});
    }
    Answer unauditStock(qint64 inout) { return unauditStock(fx->session(), inout); }
    // The open stock bill a return's audit generated, audited: its units come in.
    void returnComesIn(const Answer &ret)
    {
        const qint64 in = generated(kWholesaleReturn, ret.result.value(2).toLongLong());
        ASSERT_GT(in, 0);
        const Answer a = auditStock(in);
        ASSERT_EQ(a.status, S_OK_) << a.result.value(0).toStdString();
    }
    QString stock()
    {
        return Decimal::fromVariant(
                   acc().scalar("select coalesce(sum(stock), 0) from aa_partstore where storeid = ? and goodsid = ?",
                                {store, goods}))
            .toString();
    }
    QString expressQty(qint64 saleRow)
    {
        return Decimal::fromVariant(
                   acc().scalar("select expressqty from ss_saledetail where saledetailid = ?", {saleRow}))
            .toString();
    }
    qint64 returns() { return count("select count(*) from ss_sale where billtype = 1"); }
    QString log() const { return fx->errorLogLines().join('\n'); }
    static int winners(const std::vector<Answer> &a)
    {
        return int(std::count_if(a.begin(), a.end(), [](const Answer &x) { return x.status == S_OK_; }));
    }
    static QString undelivered(const char *left)
    {
        return QStringLiteral("产品【空调】需送货，退货数量超过已送达客户的数量(%1)！").arg(QLatin1String(left));
    }

    qint64 customer = 0, logistics = 0, store = 0, goods = 0, signer = 0;
};

// A sale of 5 to be delivered, 5 in the store. A return of units no 送货 order has taken
// out is refused with nothing written: its stock bill brought into the store units that
// never left it (5 in stock became 8). What reached the customer, less what he sent back
// at the sign-in, may come back, and comes in once.
TEST_P(DeliveryReturnsTest, AReturnTakesBackOnlyWhatReachedTheCustomer)
{
    stockIn(5);
    const qint64 row = soldToDeliver("5");
    const int logBefore = logLines();

    Answer a = giveBack(row, "3");
    EXPECT_EQ(a.result.value(0), undelivered("0")) << "nothing delivered";
    EXPECT_EQ(returns(), 0);
    EXPECT_EQ(stock(), "5");

    // Three on a delivery order in dispatch, then in audit with its out bill open: still
    // in the store.
    const Answer made = deliver(row, "3");
    ASSERT_EQ(made.status, S_OK_) << made.result.value(0).toStdString();
    const qint64 order = made.result.value(2).toLongLong();
    EXPECT_EQ(giveBack(row, "1").result.value(0), undelivered("0")) << "in dispatch";
    ASSERT_EQ(step(order, 1).status, S_OK_);
    EXPECT_EQ(giveBack(row, "1").result.value(0), undelivered("0")) << "its out bill open";
    ASSERT_EQ(auditStock(generated(kDeliveryOut, order)).status, S_OK_);
    EXPECT_EQ(stock(), "2");

    // The customer sends one back: two stay his.
    a = signIn(order, "1");
    ASSERT_EQ(a.status, S_OK_) << a.result.value(0).toStdString();
    ASSERT_EQ(auditStock(generated(kDeliveryBack, order)).status, S_OK_);
    EXPECT_EQ(stock(), "3");
    EXPECT_EQ(giveBack(row, "3").result.value(0), undelivered("2")) << "one of the three sent back";
    EXPECT_EQ(returns(), 0);

    // An open return of one, then an audited one of the other: the first is counted.
    const Answer first = giveBack(row, "1", 0);
    ASSERT_EQ(first.status, S_OK_) << first.result.value(0).toStdString();
    EXPECT_EQ(giveBack(row, "2").result.value(0), undelivered("1")) << "beside an open return of one";
    const Answer second = giveBack(row, "1");
    ASSERT_EQ(second.status, S_OK_) << second.result.value(0).toStdString();
    returnComesIn(second);
    EXPECT_EQ(stock(), "4");
    EXPECT_EQ(returns(), 2);
    EXPECT_EQ(logLines(), logBefore) << log().toStdString();
}

// A return saved while the units were out is asked again at its audit: once the out bill
// is taken back they are in the store, and the audit is refused with the bill left open.
// An audited return holds the out bill audited (also while its own stock bill is open,
// which would bring them in a second time) and the sign-in sends none of its units back.
TEST_P(DeliveryReturnsTest, WhatAReturnTakesBackStaysDelivered)
{
    stockIn(3);
    const qint64 row = soldToDeliver("3");
    auto [order, out] = delivered(row, "3");
    const Answer open = giveBack(row, "3", 0);
    ASSERT_EQ(open.status, S_OK_) << open.result.value(0).toStdString();
    const qint64 ret = open.result.value(2).toLongLong();
    ASSERT_EQ(unauditStock(out).status, S_OK_);
    EXPECT_EQ(stock(), "3");
    const Answer audit = save(livestest::header(1, 1, 0, ret, "saleid", {}, {}, 0, 1));
    EXPECT_EQ(audit.result.value(0), undelivered("0"));
    EXPECT_EQ(count("select billstate from ss_sale where saleid = ?", {ret}), 0);
    EXPECT_EQ(generated(kWholesaleReturn, ret), 0);

    ASSERT_EQ(auditStock(out).status, S_OK_);
    const Answer passed = save(livestest::header(1, 1, 0, ret, "saleid", {}, {}, 0, 1));
    ASSERT_EQ(passed.status, S_OK_) << passed.result.value(0).toStdString();
    EXPECT_EQ(stock(), "0");
    const QString code = acc().scalar("select billcode from ex_express where expressid = ?", {order}).toString();
    EXPECT_EQ(unauditStock(out).result.value(0),
              QStringLiteral("配送单【%1】出库的产品【空调】已退货入库，不能反审核！").arg(code))
        << "the return's stock bill still open";
    EXPECT_EQ(signIn(order, "1").result.value(0),
              QStringLiteral("配送单【%1】的产品【空调】已销售退货，退回数量不能超过送达后未退货的数量！").arg(code));
    EXPECT_EQ(count("select signflag from ex_express where expressid = ?", {order}), 0);
    EXPECT_EQ(generated(kDeliveryBack, order), 0);
    EXPECT_EQ(expressQty(row), "3");
    EXPECT_EQ(deliver(row, "1").result.value(0), QStringLiteral("第1行超出引用单据的可配送数量！"))
        << "the returned units are not delivered again";
    ASSERT_EQ(signIn(order, "0").status, S_OK_);
    returnComesIn(passed);
    EXPECT_EQ(stock(), "3");
}

// Units the customer sends back at the sign-in come back into the store and are the sale
// row's to deliver again (they stayed on its expressqty for good, billed and never
// delivered); the sign-in's undo is refused while another order quotes them.
TEST_P(DeliveryReturnsTest, UnitsSentBackAtTheSignInAreDeliveredAgain)
{
    stockIn(3);
    const qint64 row = soldToDeliver("3");
    const auto [order, out] = delivered(row, "3");
    ASSERT_EQ(signIn(order, "1").status, S_OK_);
    EXPECT_EQ(expressQty(row), "2");
    const qint64 back = generated(kDeliveryBack, order);

    EXPECT_EQ(deliver(row, "2").result.value(0), QStringLiteral("第1行超出引用单据的可配送数量！"));
    const Answer again = deliver(row, "1");
    ASSERT_EQ(again.status, S_OK_) << again.result.value(0).toStdString();
    EXPECT_EQ(expressQty(row), "3");

    // The undo of the sign-in (its return bill still open) would count the unit on both
    // orders.
    const QString code = acc().scalar("select billcode from ex_express where expressid = ?", {order}).toString();
    EXPECT_EQ(step(order, 4).result.value(0),
              QStringLiteral("配送单【%1】签收退回的产品已被其它配送单引用，不能取消签收！").arg(code));
    EXPECT_EQ(count("select signflag from ex_express where expressid = ?", {order}), 1);
    EXPECT_EQ(generated(kDeliveryBack, order), back);
    EXPECT_EQ(expressQty(row), "3");

    // The unit comes in once and leaves once more.
    ASSERT_EQ(auditStock(back).status, S_OK_);
    EXPECT_EQ(stock(), "1");
    const qint64 second = again.result.value(2).toLongLong();
    ASSERT_EQ(step(second, 1).status, S_OK_);
    ASSERT_EQ(auditStock(generated(kDeliveryOut, second)).status, S_OK_);
    EXPECT_EQ(stock(), "0");
    EXPECT_EQ(expressQty(row), "3");
    EXPECT_EQ(deliver(row, "1").result.value(0), QStringLiteral("第1行超出引用单据的可配送数量！"));
}

// What the customer (or the provider) sends back at a sign-in comes back into the store by
// the sign-in's return bill, and is the quoted row's to deliver again: once in, it is out
// of the row's outinqty and held by the row once more (占用库存, and the available stock a
// sale-out asks for under saleoutvalidstock; with reserved stock locked, against any other
// bill's move), once while another 送货 order is on its way with it, until that order's
// out bill takes it out. That out bill waits for the units to be back in, and the return
// bill is not taken back once they have left again. The units stayed in outinqty and stood
// free while the row still had to deliver them: another bill could sell them from under
// the redelivery, the row counted as out more units than it has (4 of 3, and as many
// machines for installation orders), and the return row taken to the provider again was
// refused as not yet received.
TEST_P(DeliveryReturnsTest, UnitsSentBackAreHeldUntilTheyAreDeliveredAgain)
{
    acc().exec("update xt_accountset set saleoutvalidstock = 1, fixedusedstock = 1");
    // One unit in the store beyond the row's: what another bill may take.
    const QString one = QStringLiteral("产品【空调】在仓库【主仓】的可用库存(1)不足，不能销售开单！");
    const struct {
        const char *what;
        int kind;          // what the 送货 orders quote
        QString holder;    // the reserved-stock list's kind of the quoted row
        const char *table; // the quoted row's
        const char *key;
    } cases[] = {{"a sale-out row", 1, "3", "ss_saledetail", "saledetailid"},
                 {"a purchase return row taken to the provider", 4, "1", "pp_purchasedetail", "purchasedetailid"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        goods = acc().insert("insert into aa_goods (tablecode, name, costprice) values (?, '空调', 100)",
                             {QString::fromLatin1(c.table)}, "goodsid");
        stockIn(4);
        qint64 row = 0;
        if (c.kind == 1) {
            row = soldToDeliver("3");
        } else {
            // The return of three units its receipt brought in.
            const qint64 receipt = acc().insert(
                "insert into pp_purchase (billcode, billtype, billstate) values ('CG-1', 0, 1)", {}, "purchaseid");
            const qint64 receiptRow =
                acc().insert("insert into pp_purchasedetail (purchaseid, goodsid, storeid, qty, newprice, outinqty, "
                             "referqty) values (?, ?, ?, 3, 100, 3, 3)",
                             {receipt, goods, store}, "purchasedetailid");
            const qint64 bill = acc().insert(
                "insert into pp_purchase (billcode, billtype, billstate) values ('CT-1', 1, 1)", {}, "purchaseid");
            row = acc().insert("insert into pp_purchasedetail (purchaseid, goodsid, storeid, qty, newprice, pull, "
                               "referbilltype, referbillid) values (?, ?, ?, 3, 100, 1, 2, ?)",
                               {bill, goods, store, receiptRow}, "purchasedetailid");
        }
        const auto moved = [&] {
            return Decimal::fromVariant(acc().scalar(QStringLiteral("select outinqty from %1 where %2 = ?")
                                                         .arg(QLatin1String(c.table), QLatin1String(c.key)),
                                                     {row}))
                .toString();
        };
        const QStringList whole{c.holder + "/3"}, sentBack{c.holder + "/1"};
        EXPECT_EQ(held(), whole);

        const Answer first = deliverQuoting(c.kind, row, "3");
        ASSERT_EQ(first.status, S_OK_) << first.result.value(0).toStdString();
        const qint64 order = first.result.value(2).toLongLong();
        ASSERT_EQ(step(order, 1).status, S_OK_);
        ASSERT_EQ(auditStock(generated(kDeliveryOut, order)).status, S_OK_);
        EXPECT_EQ(stock(), "1");
        EXPECT_EQ(held(), QStringList());

        // One sent back, on its way in: not in the store yet, not to be taken out again.
        ASSERT_EQ(signIn(order, "1").status, S_OK_);
        EXPECT_EQ(held(), QStringList());
        const Answer again = deliverQuoting(c.kind, row, "1");
        ASSERT_EQ(again.status, S_OK_) << again.result.value(0).toStdString();
        const qint64 second = again.result.value(2).toLongLong();
        ASSERT_EQ(step(second, 1).status, S_OK_);
        const qint64 secondOut = generated(kDeliveryOut, second);
        EXPECT_EQ(auditStock(secondOut).result.value(0),
                  QStringLiteral("产品【空调】签收退回的数量尚未入库，不能再次配送出库！"));
        EXPECT_EQ(stock(), "1");
        EXPECT_EQ(moved(), "3");

        // Back in the store: held by the row, for its out bill alone.
        const qint64 back = generated(kDeliveryBack, order);
        ASSERT_EQ(auditStock(back).status, S_OK_);
        EXPECT_EQ(stock(), "2");
        EXPECT_EQ(moved(), "2");
        EXPECT_EQ(held(), sentBack);
        EXPECT_EQ(sale(fx->session(), 0, "2", 0, 1, false).result.value(0), one);
        const Answer out = save(
            {"2", "0", "1", "0", "inoutid", "billdate,billtype", "'2026-06-03',1", "1", "0", "0", "1", "1", ""},
            {"goodsid,storeid,qty,price,goodsamount,referbilltype",
             QStringLiteral("%1,%2,2,100,0,0").arg(goods).arg(store), "inoutdetailid=0", QString(), "inoutdetailid"});
        EXPECT_EQ(out.result.value(0), QStringLiteral("产品【空调】在仓库【主仓】的可用库存(1)不足，占用库存已锁定！"));
        EXPECT_EQ(stock(), "2");

        const Answer delivered = auditStock(secondOut);
        ASSERT_EQ(delivered.status, S_OK_) << delivered.result.value(0).toStdString();
        EXPECT_EQ(stock(), "1");
        EXPECT_EQ(moved(), "3");
        EXPECT_EQ(held(), QStringList()) << "delivered again";
        const QString code = acc().scalar("select billcode from ex_express where expressid = ?", {order}).toString();
        EXPECT_EQ(unauditStock(back).result.value(0),
                  QStringLiteral("配送单【%1】签收退回的产品【空调】已再次配送出库，不能反审核！").arg(code));
        EXPECT_EQ(stock(), "1");
        EXPECT_EQ(moved(), "3");
    }
    EXPECT_EQ(stock::check(acc()), QStringList());
}

// A machine sent back at a sign-in is off its sale row's outinqty once it is back in, and
// the installation orders of the row count what is out: the return bill's audit is refused
// while they count the machine (it kept the row two out of two, and would have let a third
// order be registered for it once delivered again).
TEST_P(DeliveryReturnsTest, AMachineSentBackComesInOnlyWhileNoInstallationCountsIt)
{
    stockIn(2);
    const qint64 row = soldToDeliver("2");
    const qint64 order = delivered(row, "2").first;
    const QString code = acc().scalar("select billcode from ex_express where expressid = ?", {order}).toString();
    QList<qint64> installs;
    for (const char *c : {"AZ1", "AZ2"})
        installs << acc().insert("insert into is_install (billcode, billstate, referbilltype, referbillid) values "
                                 "(?, 0, 1, ?)",
                                 {QString::fromLatin1(c), row}, "installid");
    ASSERT_EQ(signIn(order, "1").status, S_OK_);
    const qint64 back = generated(kDeliveryBack, order);
    const auto out = [&] {
        return Decimal::fromVariant(acc().scalar("select outinqty from ss_saledetail where saledetailid = ?", {row}))
            .toString();
    };
    const Answer refused = auditStock(back);
    EXPECT_EQ(refused.result.value(0), QStringLiteral("配送单【%1】签收退回的机器已登记安装单，不能入库！").arg(code));
    EXPECT_EQ(stock(), "0");
    EXPECT_EQ(out(), "2");

    acc().exec("update is_install set billstate = 20 where installid = ?", {installs.last()});
    const Answer in = auditStock(back);
    ASSERT_EQ(in.status, S_OK_) << in.result.value(0).toStdString();
    EXPECT_EQ(stock(), "1");
    EXPECT_EQ(out(), "1");
}

// A machine sent back at a sign-in is installed by no order registered from its delivery
// row: the sign-in is refused, nothing written, while the row's live orders count every
// machine delivered; an order cancelled, the machine may come back.
TEST_P(DeliveryReturnsTest, AMachineSentBackIsInstalledByNoOrderOfItsDeliveryRow)
{
    stockIn(2);
    const qint64 row = soldToDeliver("2");
    const qint64 order = delivered(row, "2").first;
    const qint64 line = firstRow(order);
    QList<qint64> installs;
    for (const char *c : {"AZ1", "AZ2"})
        installs << acc().insert("insert into is_install (billcode, billstate, referbilltype, referbillid) values "
                                 "(?, 0, 4, ?)",
                                 {QString::fromLatin1(c), line}, "installid");
    const int logBefore = logLines();
    const Answer refused = signIn(order, "1");
    EXPECT_EQ(refused.result.value(0), QStringLiteral("第1行的机器已登记安装单，退回数量不能超过0！"));
    EXPECT_EQ(count("select count(*) from ex_expressdetail where expressdetailid = ? and factqty = 0", {line}), 1);
    EXPECT_EQ(count("select count(*) from ex_express where expressid = ? and signflag = 0", {order}), 1);
    EXPECT_EQ(generated(kDeliveryBack, order), 0);
    EXPECT_EQ(logLines(), logBefore) << log().toStdString();

    acc().exec("update is_install set billstate = 20 where installid = ?", {installs.last()});
    const Answer signedIn = signIn(order, "1");
    ASSERT_EQ(signedIn.status, S_OK_) << signedIn.result.value(0).toStdString();
    EXPECT_GT(generated(kDeliveryBack, order), 0);
}

// An account set upgraded from one whose sign-ins' return bills kept the units they
// brought in on the quoted rows' outinqty: the rows take them off (a sale-out row, a
// purchase return row, an engineering row), and are held for them again; a row nothing
// came back of keeps its figure.
TEST_P(DeliveryReturnsTest, AnUpgradeTakesTheUnitsBackInOffTheRowsMoved)
{
    const qint64 sale =
        acc().insert("insert into ss_sale (billcode, billtype, billstate) values ('XS-1', 0, 1)", {}, "saleid");
    const qint64 bill =
        acc().insert("insert into pp_purchase (billcode, billtype, billstate) values ('CT-1', 1, 1)", {}, "purchaseid");
    const qint64 project =
        acc().insert("insert into ep_engineering (billcode, billstate) values ('GC1', 2)", {}, "engineeringid");
    const struct {
        int kind;
        const char *table, *key;
        qint64 row;
    } rows[] = {
        {1, "ss_saledetail", "saledetailid",
         acc().insert(
             "insert into ss_saledetail (saleid, goodsid, storeid, qty, deliver, outinqty) values (?, ?, ?, 3, "
             "1, 3)",
             {sale, goods, store}, "saledetailid")},
        {4, "pp_purchasedetail", "purchasedetailid",
         acc().insert(
             "insert into pp_purchasedetail (purchaseid, goodsid, storeid, qty, pull, outinqty) values (?, ?, ?, "
             "3, 1, 3)",
             {bill, goods, store}, "purchasedetailid")},
        {5, "ep_engineeringdetail", "engineeringdetailid",
         acc().insert(
             "insert into ep_engineeringdetail (engineeringid, goodsid, storeid, qty, deliver, outinqty) values "
             "(?, ?, ?, 3, 1, 3)",
             {project, goods, store}, "engineeringdetailid")},
    };
    const qint64 untouched =
        acc().insert("insert into ss_saledetail (saleid, goodsid, storeid, qty, deliver, outinqty) "
                     "values (?, ?, ?, 2, 1, 2)",
                     {sale, goods, store}, "saledetailid");
    const qint64 order = acc().insert("insert into ex_express (billcode, billstate, billtype, signflag) values "
                                      "('PS1', 2, 0, 1)",
                                      {}, "expressid");
    for (const auto &r : rows)
        acc().exec("insert into ex_expressdetail (expressid, goodsid, storeid, qty, outinflag, referbilltype, "
                   "referbillid, outqty, factqty, inqty) values (?, ?, ?, 3, 1, ?, ?, 3, 1, 1)",
                   {order, goods, store, r.kind, r.row});
    acc().exec("insert into ex_expressdetail (expressid, goodsid, storeid, qty, outinflag, referbilltype, referbillid, "
               "outqty) values (?, ?, ?, 2, 1, 1, ?, 2)",
               {order, goods, store, untouched});

    applyAccountSetStep(acc(), "1530-sent-back-units-off-moved");
    for (const auto &r : rows)
        EXPECT_EQ(Decimal::fromVariant(acc().scalar(QStringLiteral("select outinqty from %1 where %2 = ?")
                                                        .arg(QLatin1String(r.table), QLatin1String(r.key)),
                                                    {r.row}))
                      .toString(),
                  "2")
            << r.table;
    EXPECT_EQ(
        Decimal::fromVariant(acc().scalar("select outinqty from ss_saledetail where saledetailid = ?", {untouched}))
            .toString(),
        "2");
    EXPECT_EQ(held(), (QStringList{"1/1", "3/1"}));
}

// The same of an engineering row with delivery: what the customer sends back is the
// row's to deliver again while the order is in construction; once it is past that the
// row takes no more quotes, and the sign-in's undo gives the unit back to the order
// that held it (the row allowed only what was quoted, so the undo was refused).
TEST_P(DeliveryReturnsTest, AnEngineeringRowsUnitsSentBackAreDeliveredAgainOrGivenBack)
{
    stockIn(4);
    const qint64 project = acc().insert("insert into ep_engineering (billcode, billstate, customerid) values "
                                        "('GC1', 2, ?)",
                                        {customer}, "engineeringid");
    const qint64 line = acc().insert("insert into ep_engineeringdetail (engineeringid, goodsid, storeid, qty, deliver) "
                                     "values (?, ?, ?, 3, 1)",
                                     {project, goods, store}, "engineeringdetailid");
    const auto quote = [&](const char *qty) {
        return save(head(0, 1, 0, "billtype,customerid,deliveryid,linkman",
                         QStringLiteral("0,%1,%2,'张三'").arg(customer).arg(logistics), 1, 0, 0),
                    {"goodsid,storeid,qty,outinflag,referbilltype,referbillid",
                     QStringLiteral("%1,%2,%3,1,5,%4").arg(goods).arg(store).arg(QLatin1String(qty)).arg(line),
                     "expressdetailid=0", QString(), "expressdetailid"});
    };
    const auto quoted = [&] {
        return Decimal::fromVariant(
                   acc().scalar("select expressqty from ep_engineeringdetail where engineeringdetailid = ?", {line}))
            .toString();
    };
    const Answer made = quote("3");
    ASSERT_EQ(made.status, S_OK_) << made.result.value(0).toStdString();
    const qint64 order = made.result.value(2).toLongLong();
    ASSERT_EQ(step(order, 1).status, S_OK_);
    ASSERT_EQ(auditStock(generated(kDeliveryOut, order)).status, S_OK_);
    ASSERT_EQ(signIn(order, "1").status, S_OK_);
    EXPECT_EQ(quoted(), "2");
    EXPECT_EQ(quote("2").result.value(0), QStringLiteral("第1行超出引用单据的可配送数量！"));
    const Answer again = quote("1");
    ASSERT_EQ(again.status, S_OK_) << again.result.value(0).toStdString();
    EXPECT_EQ(quoted(), "3");
    ASSERT_EQ(step(again.result.value(2).toLongLong(), 10).status, S_OK_);
    EXPECT_EQ(quoted(), "2");

    acc().exec("update ep_engineering set billstate = 3 where engineeringid = ?", {project});
    EXPECT_EQ(quote("1").result.value(0), QStringLiteral("第1行超出引用单据的可配送数量！")) << "past construction";
    const Answer undone = step(order, 4);
    ASSERT_EQ(undone.status, S_OK_) << undone.result.value(0).toStdString();
    EXPECT_EQ(quoted(), "3");
    EXPECT_EQ(generated(kDeliveryBack, order), 0);
}

// Two clerks at once on the last units of a sale row with delivery: a return of what
// reached the customer and the sign-in sending one of them back; the audit of a return
// and the stock keeper's un-audit of the out bill it rests on; a return and a delivery of
// the last units never delivered (the delivery alone may take them). One wins, the other
// hears why, and every unit moved once.
TEST_P(DeliveryReturnsTest, TwoClerksOnTheLastUnitsCountEachOnce)
{
    Crew<Answer> crew(*fx, 2);
    const int logBefore = logLines();
    for (int round = 0; round < 6; ++round) {
        SCOPED_TRACE(round);
        {
            stockIn(2);
            const qint64 row = soldToDeliver("2");
            const qint64 order = delivered(row, "2").first;
            const std::vector<Answer> a = crew.run(
                {[&](Session &s) { return giveBack(s, row, "2"); }, [&](Session &s) { return signIn(s, order, "1"); }});
            EXPECT_EQ(winners(a), 1) << told(a);
            const bool returned = a[0].status == S_OK_;
            if (returned)
                EXPECT_TRUE(a[1].result.value(0).endsWith(QStringLiteral("退回数量不能超过送达后未退货的数量！")))
                    << told(a);
            else
                EXPECT_EQ(a[0].result.value(0), undelivered("1")) << told(a);
            EXPECT_EQ(count("select count(*) from st_inout where referbilltype = ? and referbillid = ?",
                            {kDeliveryBack, order}),
                      returned ? 0 : 1);
            EXPECT_EQ(expressQty(row), returned ? "2" : "1");
        }
        {
            stockIn(2);
            const qint64 row = soldToDeliver("2");
            const qint64 out = delivered(row, "2").second;
            const Answer open = giveBack(row, "2", 0);
            ASSERT_EQ(open.status, S_OK_) << open.result.value(0).toStdString();
            const qint64 ret = open.result.value(2).toLongLong();
            const std::vector<Answer> a =
                crew.run({[&](Session &s) { return save(s, livestest::header(1, 1, 0, ret, "saleid", {}, {}, 0, 1)); },
                          [&](Session &s) { return unauditStock(s, out); }});
            EXPECT_EQ(winners(a), 1) << told(a);
            const bool returned = a[0].status == S_OK_;
            if (returned)
                EXPECT_TRUE(a[1].result.value(0).endsWith(QStringLiteral("已退货入库，不能反审核！"))) << told(a);
            else
                EXPECT_EQ(a[0].result.value(0), undelivered("0")) << told(a);
            EXPECT_EQ(count("select billstate from ss_sale where saleid = ?", {ret}), returned ? 1 : 0);
            EXPECT_EQ(count("select billstate from st_inout where inoutid = ?", {out}), returned ? 1 : 0);
        }
        {
            stockIn(2);
            const qint64 row = soldToDeliver("2");
            const std::vector<Answer> a = crew.run(
                {[&](Session &s) { return giveBack(s, row, "2"); }, [&](Session &s) { return deliver(s, row, "2"); }});
            EXPECT_EQ(a[0].result.value(0), undelivered("0")) << told(a);
            EXPECT_EQ(a[1].status, S_OK_) << told(a);
            EXPECT_EQ(expressQty(row), "2");
        }
    }
    EXPECT_EQ(logLines(), logBefore) << log().toStdString();
}

// A row without delivery leaves by the sale's own generated out bill, which the stock
// keeper audits: a return of it audited meanwhile comes in only after the units went
// out, or the store would hold three units more than it does until the out bill's audit
// (for good, were that never audited).
TEST_P(DeliveryReturnsTest, AReturnOfARowWithoutDeliveryComesInOnlyAfterItWentOut)
{
    stockIn(10);
    const Answer sold = sale(fx->session(), 0, "3", 0, 1, false);
    ASSERT_EQ(sold.status, S_OK_) << sold.result.value(0).toStdString();
    const qint64 saleId = sold.result.value(2).toLongLong();
    const qint64 row =
        acc().scalar("select min(saledetailid) from ss_saledetail where saleid = ?", {saleId}).toLongLong();
    const Answer back = giveBack(row, "3");
    ASSERT_EQ(back.status, S_OK_) << back.result.value(0).toStdString();
    const qint64 in = generated(kWholesaleReturn, back.result.value(2).toLongLong());
    ASSERT_GT(in, 0);
    const QString code = acc().scalar("select billcode from ss_sale where saleid = ?", {saleId}).toString();

    const Answer early = auditStock(in);
    EXPECT_EQ(early.status, E_FAIL_);
    EXPECT_EQ(early.result.value(0), QStringLiteral("销售单【%1】的产品【空调】尚未出库，退货不能入库！").arg(code));
    EXPECT_EQ(stock(), "10");

    const qint64 out = generated(kWholesaleSale, saleId);
    ASSERT_GT(out, 0);
    ASSERT_EQ(auditStock(out).status, S_OK_);
    EXPECT_EQ(stock(), "7");
    const Answer now = auditStock(in);
    EXPECT_EQ(now.status, S_OK_) << now.result.value(0).toStdString();
    EXPECT_EQ(stock(), "10");
    EXPECT_EQ(stock::check(acc()), QStringList());
    EXPECT_EQ(log().toStdString(), "");
}

// A sale row delivered by two 送货 orders, each out bill taking its units at the store's
// cost of its day (2 at 100, then 2 at 160): the row carries 130, and the upgrade's pass
// over the rows of an account set that held the estimate of its save gives it the same,
// a row at a time or all at once; run again, it writes nothing.
TEST_P(DeliveryReturnsTest, AnUpgradeGivesARowDeliveredInPartsWhatItsGoodsLeftAt)
{
    stockIn(2);
    const qint64 row = soldToDeliver("4");
    delivered(row, "2");
    stockIn(2, 160);
    delivered(row, "2");
    const auto cost = [&] {
        return Decimal::fromVariant(acc().scalar("select costprice from ss_saledetail where saledetailid = ?", {row}))
            .toString();
    };
    ASSERT_EQ(cost(), "130");
    for (const qint64 range : {1, 0}) {
        SCOPED_TRACE(range);
        acc().exec("update ss_saledetail set costprice = 100 where saledetailid = ?", {row});
        EXPECT_EQ(salecost::settleAll(acc(), range), 1);
        EXPECT_EQ(cost(), "130");
        EXPECT_EQ(salecost::settleAll(acc(), range), 0) << "run again";
    }
    EXPECT_EQ(livestest::storeProblems(acc()), QStringList());
}

INSTANTIATE_TEST_SUITE_P(Backends, DeliveryReturnsTest, ::testing::Values(db::Backend::SQLite, db::Backend::PostgreSQL),
                         [](const auto &info) { return vendrel::server::testing::backendName(info.param); });

} // namespace
