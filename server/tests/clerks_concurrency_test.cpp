// SPDX-License-Identifier: GPL-3.0-or-later
// Two clerks (or more) on the same data at the same time, on both backends: the numbering
// service drawing codes at once, bills quoting one source row while it is quoted or taken
// back, delivery orders quoting one engineering row while it is quoted or its project
// cancelled (and one delivery settled twice), a delivered machine taken over by two
// installation registrations, or sent back at the sign-in while one takes it, at once, one customer changed or deleted
// by two at once, one open bill whose rows two clerks change together, the last units of a goods taken out by two
// outgoing bills, and counts of one goods audited together. Their calls start together (crew.h); where only one may
// win, one wins and the other hears why, nothing of it is left behind, and no call writes an error-log line. What is
// kept (codes, quoted quantities, a record's columns, a bill's totals, stock) agrees with
// the rows the winners wrote.
#include "common/decimal.h"
#include "common/protocol.h"
#include "crew.h"
#include "lives.h"
#include "server/core/testing/methodtest.h"

#include <gtest/gtest.h>

#include <QSet>

using namespace vendrel;
using namespace vendrel::server;
using crewtest::Crew;
using crewtest::told;
using livestest::header;
using livestest::row;
using vendrel::server::testing::MethodTest;
using vendrel::server::testing::texts;

namespace {

constexpr int kRounds = 10;

class ClerksConcurrency : public MethodTest {
protected:
    void prepare() override
    {
        store = acc().insert("insert into aa_store (name, typeflag) values ('一仓', 0)", {}, "storeid");
        goods =
            acc().insert("insert into aa_goods (tablecode, name, sprice) values ('K1', '空调', 100)", {}, "goodsid");
        customer = acc().insert("insert into aa_company (name, customer) values ('王五', 1)", {}, "companyid");
    }

    Answer save(Session &s, const QStringList &head, QStringList ins = {}, QStringList upd = {}, QStringList del = {})
    {
        return call(
            s, AA_EditBill,
            {texts(head), texts(ins << QString()), texts(upd << QString()), texts(del << QString()), QVariant()}, 4);
    }
    Answer saveOn(const QStringList &head, QStringList ins = {}) { return save(fx->session(), head, std::move(ins)); }

    // A sales order of one row of qty units, audited.
    qint64 auditedOrder(const QString &qty)
    {
        const Answer a = saveOn(header(1, 0, 1, 0, "orderid", "billdate,opid,customerid",
                                       QStringLiteral("'2026-06-01',57,%1").arg(customer), 1, 1),
                                {row("orderdetailid", "goodsid,qty,oldprice,disc,newprice,taxrate",
                                     QStringLiteral("%1,%2,100,1,100,0").arg(goods).arg(qty))});
        EXPECT_EQ(a.status, S_OK_) << a.result.value(0).toStdString() << log().toStdString();
        return a.result.value(2).toLongLong();
    }
    // A wholesale sale (billtype 0 sale-out, 1 return) of one row; the row quotes
    // referRow of kind referType (0: none).
    QStringList saleRow(const QString &qty, int referType, qint64 referRow, const QString &price = "100")
    {
        return row("saledetailid",
                   "goodsid,storeid,qty,oldprice,disc,newprice,taxrate,discamount,qift,deliver,typeflag,referbilltype,"
                   "referbillid",
                   QStringLiteral("%1,%2,%3,%4,1,%4,0,0,0,0,0,%5,%6")
                       .arg(goods)
                       .arg(store)
                       .arg(qty, price)
                       .arg(referType)
                       .arg(referRow));
    }
    Answer saveSale(Session &s, int billtype, const QList<QStringList> &rows, int audit)
    {
        QStringList ins;
        for (const QStringList &r : rows)
            ins << r;
        return save(s,
                    header(1, 1, 1, 0, "saleid", "billtype,saletype,billdate,typeflag,opid,customerid",
                           QStringLiteral("%1,0,'2026-06-01',1,57,%2").arg(billtype).arg(customer), int(rows.size()),
                           audit),
                    ins);
    }
    // A change of an open sale: its header set (empty: none), changed rows (SET list and
    // row id), deleted and inserted rows.
    Answer changeSale(Session &s, qint64 sale, const QString &headSet, const QList<std::pair<QString, qint64>> &changed,
                      const QList<qint64> &deleted = {}, const QList<QStringList> &inserted = {})
    {
        QStringList upd, del, ins;
        for (const auto &[set, id] : changed) {
            const QString cond = QStringLiteral("saledetailid=%1").arg(id);
            upd << set << cond << QStringLiteral("saledetailid=0") << cond;
        }
        for (qint64 id : deleted)
            del << QStringLiteral("saledetailid=%1").arg(id);
        for (const QStringList &r : inserted)
            ins << r;
        return save(s,
                    header(1, 1, headSet.isEmpty() ? 0 : 2, sale, "saleid", {}, headSet, int(inserted.size()), 0,
                           int(changed.size()), int(deleted.size())),
                    ins, upd, del);
    }
    Answer unaudit(Session &s, int family, int kind, qint64 id)
    {
        return call(
            s, AA_NoPassDelBill,
            {texts({QString::number(family), "0", QString::number(kind), QString::number(id), "57"}), QVariant()});
    }
    Answer removeBill(Session &s, int family, int kind, qint64 id)
    {
        return call(
            s, AA_NoPassDelBill,
            {texts({QString::number(family), "1", QString::number(kind), QString::number(id), "57"}), QVariant()});
    }

    QVariant value(const QString &sql, const QVariantList &params = {}) { return acc().scalar(sql, params); }
    QString figure(const QString &sql, const QVariantList &params = {})
    {
        return Decimal::fromVariant(value(sql, params)).toString();
    }
    qint64 firstRowOf(const char *table, const char *rowKey, const char *key, qint64 id)
    {
        return value(QStringLiteral("select min(%1) from %2 where %3 = ?")
                         .arg(QLatin1String(rowKey), QLatin1String(table), QLatin1String(key)),
                     {id})
            .toLongLong();
    }
    QString log() const { return fx->errorLogLines().join('\n'); }

    static int winners(const std::vector<Answer> &a)
    {
        return int(std::count_if(a.begin(), a.end(), [](const Answer &x) { return x.status == S_OK_; }));
    }

    // An open sale's totals as its header keeps them and as its rows add up:
    // "totalamount/factamount/rows".
    QString totalsOf(qint64 sale)
    {
        return figure("select totalamount from ss_sale where saleid = ?", {sale}) + QLatin1Char('/') +
               figure("select factamount from ss_sale where saleid = ?", {sale}) + QLatin1Char('/') +
               figure("select coalesce(sum(goodsamount), 0) from ss_saledetail where saleid = ?", {sale});
    }

    qint64 store = 0, goods = 0, customer = 0;
};

// Four clerks draw codes of one kind of bill at once, round after round, for kinds whose
// counter is drawn for the first time in the first round: no code is handed out twice.
TEST_P(ClerksConcurrency, CodesDrawnAtOnceAreNeverTheSame)
{
    Crew<Answer> crew(*fx, 4);
    for (const int kind : {10, 19, 22}) {
        SCOPED_TRACE(kind);
        QSet<QString> codes;
        const int logBefore = logLines();
        for (int round = 0; round < kRounds; ++round) {
            std::vector<Crew<Answer>::Job> jobs(crew.size(), [&](Session &s) {
                return call(s, XT_CreateBill, {texts({"0", QString::number(kind), "0", "1", "0", ""}), QVariant()});
            });
            for (const Answer &a : crew.run(jobs)) {
                ASSERT_EQ(a.status, S_OK_) << a.result.value(0).toStdString() << log().toStdString();
                ASSERT_FALSE(a.result.value(0).isEmpty());
                codes << a.result.value(0);
            }
        }
        EXPECT_EQ(codes.size(), crew.size() * kRounds);
        EXPECT_EQ(logLines(), logBefore) << log().toStdString();
    }
}

// Bills that quote one row of another bill, while another clerk quotes it too or takes
// the quoted bill back: the rows quoting it never hold more than it has, and what it
// keeps as quoted is what the stored quotes hold.
TEST_P(ClerksConcurrency, QuotesOfOneSourceRowNeverExceedItWhateverComesFirst)
{
    Crew<Answer> crew(*fx, 2);
    const int logBefore = logLines();
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE(round);
        // Two sales each quote two of an order row's three units.
        {
            const qint64 orderRow = firstRowOf("ss_orderdetail", "orderdetailid", "orderid", auditedOrder("3"));
            const auto quote = [&](Session &s) { return saveSale(s, 0, {saleRow("2", 1, orderRow)}, 0); };
            const std::vector<Answer> a = crew.run({quote, quote});
            EXPECT_EQ(winners(a), 1) << told(a);
            const Answer &loser = a[0].status == S_OK_ ? a[1] : a[0];
            EXPECT_EQ(loser.result.value(0), QStringLiteral("产品【空调】的数量超过销售订单的未售数量(1)！"))
                << told(a);
            EXPECT_EQ(figure("select referqty from ss_orderdetail where orderdetailid = ?", {orderRow}), "2");
            EXPECT_EQ(figure("select notqty from ss_orderdetail where orderdetailid = ?", {orderRow}), "1");
            EXPECT_EQ(
                figure("select sum(qty) from ss_saledetail where referbilltype = 1 and referbillid = ?", {orderRow}),
                "2");
        }
        // The order taken back while a sale quotes it.
        {
            const qint64 order = auditedOrder("3");
            const qint64 orderRow = firstRowOf("ss_orderdetail", "orderdetailid", "orderid", order);
            const std::vector<Answer> a =
                crew.run({[&](Session &s) { return unaudit(s, 1, 0, order); },
                          [&](Session &s) { return saveSale(s, 0, {saleRow("2", 1, orderRow)}, 0); }});
            EXPECT_EQ(winners(a), 1) << told(a);
            const bool backFirst = a[0].status == S_OK_;
            EXPECT_EQ((backFirst ? a[1] : a[0]).result.value(0),
                      backFirst ? QStringLiteral("引用的销售订单明细不存在、未审核或已终止！")
                                : QStringLiteral("该单据已被其它单据引用，不能反审核！"))
                << told(a);
            EXPECT_EQ(value("select billstate from ss_order where orderid = ?", {order}).toInt(), backFirst ? 0 : 1);
            EXPECT_EQ(figure("select referqty from ss_orderdetail where orderdetailid = ?", {orderRow}),
                      backFirst ? "0" : "2");
            EXPECT_EQ(
                count("select count(*) from ss_saledetail where referbilltype = 1 and referbillid = ?", {orderRow}),
                backFirst ? 0 : 1);
        }
        // Two returns each take back two of a sale-out row's three units.
        {
            const Answer sold = saveSale(fx->session(), 0, {saleRow("3", 0, 0)}, 1);
            ASSERT_EQ(sold.status, S_OK_) << sold.result.value(0).toStdString() << log().toStdString();
            const qint64 saleRowId =
                firstRowOf("ss_saledetail", "saledetailid", "saleid", sold.result.value(2).toLongLong());
            const auto back = [&](Session &s) { return saveSale(s, 1, {saleRow("2", 2, saleRowId)}, 0); };
            const std::vector<Answer> a = crew.run({back, back});
            EXPECT_EQ(winners(a), 1) << told(a);
            const Answer &loser = a[0].status == S_OK_ ? a[1] : a[0];
            EXPECT_EQ(loser.result.value(0), QStringLiteral("产品【空调】的退货数量超过可退数量(1)！")) << told(a);
            EXPECT_EQ(figure("select referqty from ss_saledetail where saledetailid = ?", {saleRowId}), "2");
            EXPECT_EQ(
                figure("select sum(qty) from ss_saledetail where referbilltype = 2 and referbillid = ?", {saleRowId}),
                "2");
        }
    }
    EXPECT_EQ(logLines(), logBefore) << log().toStdString();
}

// Two clerks each sell one of an order's two rows in full at once, and then each deletes
// his sale at once: the order counts the open and due lines its rows hold, so that the
// open-order picker and the due counts find it exactly while a row is left.
TEST_P(ClerksConcurrency, SalesOfTwoRowsOfOneOrderAtOnceLeaveItsOpenLinesCounted)
{
    Crew<Answer> crew(*fx, 2);
    const int logBefore = logLines();
    const auto lines = [&](qint64 order) {
        return value("select openlines from ss_order where orderid = ?", {order}).toString() + QLatin1Char('/') +
               value("select duelines from ss_order where orderid = ?", {order}).toString();
    };
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE(round);
        const Answer made = saveOn(header(1, 0, 1, 0, "orderid", "billdate,opid,customerid",
                                          QStringLiteral("'2026-06-01',57,%1").arg(customer), 2, 1),
                                   row("orderdetailid", "goodsid,qty,oldprice,disc,newprice,taxrate",
                                       QStringLiteral("%1,1,100,1,100,0").arg(goods)) +
                                       row("orderdetailid", "goodsid,qty,oldprice,disc,newprice,taxrate",
                                           QStringLiteral("%1,1,100,1,100,0").arg(goods)));
        ASSERT_EQ(made.status, S_OK_) << made.result.value(0).toStdString() << log().toStdString();
        const qint64 order = made.result.value(2).toLongLong();
        const qint64 first = firstRowOf("ss_orderdetail", "orderdetailid", "orderid", order);
        const qint64 second =
            value("select max(orderdetailid) from ss_orderdetail where orderid = ?", {order}).toLongLong();
        ASSERT_EQ(lines(order), QStringLiteral("2/2"));

        const std::vector<Answer> sold =
            crew.run({[&](Session &s) { return saveSale(s, 0, {saleRow("1", 1, first)}, 0); },
                      [&](Session &s) { return saveSale(s, 0, {saleRow("1", 1, second)}, 0); }});
        ASSERT_EQ(winners(sold), 2) << told(sold);
        EXPECT_EQ(lines(order), QStringLiteral("0/0"));

        const std::vector<Answer> gone =
            crew.run({[&](Session &s) { return removeBill(s, 1, 1, sold[0].result.value(2).toLongLong()); },
                      [&](Session &s) { return removeBill(s, 1, 1, sold[1].result.value(2).toLongLong()); }});
        ASSERT_EQ(winners(gone), 2) << told(gone);
        EXPECT_EQ(lines(order), QStringLiteral("2/2"));
    }
    EXPECT_EQ(logLines(), logBefore) << log().toStdString();
}

// 终止 of an order row while another clerk quotes it in a sale, or deletes the sale that
// quotes it: whatever comes first, the row's quoted and closed quantities together never
// exceed it, it is closed for whatever was still open, what it keeps as quoted is what the
// stored quotes hold, and the order counts no open line.
TEST_P(ClerksConcurrency, TerminationOfAnOrderRowWhileASaleQuotesItOrGoes)
{
    Crew<Answer> crew(*fx, 2);
    const int logBefore = logLines();
    const auto close = [&](Session &s, qint64 row) {
        const QString cond = QStringLiteral("orderdetailid=%1").arg(row);
        return call(s, AA_Update1, {texts({"ss_orderdetail", "escqty=notqty", "", "", cond, "0", ""}), QVariant()});
    };
    const auto settled = [&](qint64 order, qint64 row, const char *quoted, const char *closed) {
        EXPECT_EQ(figure("select referqty from ss_orderdetail where orderdetailid = ?", {row}), quoted);
        EXPECT_EQ(figure("select escqty from ss_orderdetail where orderdetailid = ?", {row}), closed);
        EXPECT_EQ(figure("select coalesce(sum(qty), 0) from ss_saledetail where referbilltype = 1 and referbillid = ?",
                         {row}),
                  quoted);
        EXPECT_EQ(value("select openlines from ss_order where orderid = ?", {order}).toInt(), 0);
    };
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE(round);
        {
            SCOPED_TRACE("closed while a sale quotes two of its three units");
            const qint64 order = auditedOrder("3");
            const qint64 row = firstRowOf("ss_orderdetail", "orderdetailid", "orderid", order);
            const std::vector<Answer> a =
                crew.run({[&](Session &s) { return close(s, row); },
                          [&](Session &s) { return saveSale(s, 0, {saleRow("2", 1, row)}, 0); }});
            EXPECT_EQ(a[0].status, S_OK_) << told(a);
            if (a[1].status == S_OK_)
                settled(order, row, "2", "1");
            else
                settled(order, row, "0", "3");
        }
        {
            SCOPED_TRACE("closed while the sale quoting two of its three units is deleted");
            const qint64 order = auditedOrder("3");
            const qint64 row = firstRowOf("ss_orderdetail", "orderdetailid", "orderid", order);
            const Answer sold = saveSale(fx->session(), 0, {saleRow("2", 1, row)}, 0);
            ASSERT_EQ(sold.status, S_OK_) << sold.result.value(0).toStdString() << log().toStdString();
            const qint64 sale = sold.result.value(2).toLongLong();
            const std::vector<Answer> a = crew.run(
                {[&](Session &s) { return close(s, row); }, [&](Session &s) { return removeBill(s, 1, 1, sale); }});
            EXPECT_EQ(winners(a), 2) << told(a);
            settled(order, row, "0", "3");
        }
    }
    EXPECT_EQ(logLines(), logBefore) << log().toStdString();
}

// Delivery orders quoting one engineering row with delivery (three units), while another
// clerk quotes it too, the project is cancelled, or the delivery is settled twice: the
// live delivery rows never hold more than the row, its expressqty is what they hold, a
// cancel never leaves a live delivery order behind it, and a delivery's logistics fee is
// owed once.
TEST_P(ClerksConcurrency, DeliveriesOfOneEngineeringRowNeverExceedItWhateverComesFirst)
{
    const qint64 logistics = acc().insert("insert into aa_company (name, express) values ('物流', 1)", {}, "companyid");
    const qint64 reason = acc().insert("insert into aa_cancel (name) values ('客户取消')", {}, "cancelid");
    Crew<Answer> crew(*fx, 2);
    const int logBefore = logLines();
    // An engineering order in construction with a row of 3 units to be delivered.
    const auto project = [&](int round, qint64 *row) {
        const qint64 order = acc().insert("insert into ep_engineering (billcode, billstate, customerid) values "
                                          "(?, 2, ?)",
                                          {QStringLiteral("GC%1").arg(round), customer}, "engineeringid");
        *row = acc().insert("insert into ep_engineeringdetail (engineeringid, goodsid, storeid, qty, deliver) "
                            "values (?, ?, ?, 3, 1)",
                            {order, goods, store}, "engineeringdetailid");
        return order;
    };
    const auto deliver = [&](Session &s, qint64 row, const char *qty) {
        return save(s,
                    {"4", "0", "1", "0", "expressid", "billtype,customerid,deliveryid,linkman",
                     QStringLiteral("0,%1,%2,'张三'").arg(customer).arg(logistics), "1", "0", "0", "1", "0", ""},
                    {"goodsid,storeid,qty,outinflag,referbilltype,referbillid",
                     QStringLiteral("%1,%2,%3,1,5,%4").arg(goods).arg(store).arg(QLatin1String(qty)).arg(row),
                     "expressdetailid=0", QString(), "expressdetailid"});
    };
    const auto quoted = [&](qint64 row) {
        return figure("select expressqty from ep_engineeringdetail where engineeringdetailid = ?", {row});
    };
    const auto live = [&](qint64 row) {
        return figure("select coalesce(sum(d.qty), 0) from ex_expressdetail d join ex_express h on h.expressid = "
                      "d.expressid where d.referbilltype = 5 and d.referbillid = ? and h.billstate <> 20 and "
                      "coalesce(h.cancelid, 0) = 0",
                      {row});
    };
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE(round);
        // Two deliveries each of two of its three units.
        {
            qint64 row = 0;
            project(3 * round, &row);
            const auto two = [&](Session &s) { return deliver(s, row, "2"); };
            const std::vector<Answer> a = crew.run({two, two});
            EXPECT_EQ(winners(a), 1) << told(a);
            const Answer &loser = a[0].status == S_OK_ ? a[1] : a[0];
            EXPECT_EQ(loser.result.value(0), QStringLiteral("第1行超出引用单据的可配送数量！")) << told(a);
            EXPECT_EQ(quoted(row), "2");
            EXPECT_EQ(live(row), "2");
        }
        // The project cancelled while a delivery quotes it.
        {
            qint64 row = 0;
            const qint64 order = project(3 * round + 1, &row);
            const std::vector<Answer> a = crew.run(
                {[&](Session &s) {
                     return call(s, ISRP_EditBill,
                                 {texts({"2", "2", QString::number(order),
                                         QStringLiteral("cancelid=%1,uncomment='不做了'").arg(reason), "1", "100"}),
                                  QVariant()});
                 },
                 [&](Session &s) { return deliver(s, row, "1"); }});
            EXPECT_EQ(winners(a), 1) << told(a);
            const bool cancelFirst = a[0].status == S_OK_;
            if (cancelFirst)
                EXPECT_EQ(a[1].result.value(0), QStringLiteral("第1行超出引用单据的可配送数量！")) << told(a);
            else
                EXPECT_TRUE(a[0].result.value(0).contains(QStringLiteral("请先取消配送单"))) << told(a);
            EXPECT_EQ(value("select coalesce(cancelid, 0) from ep_engineering where engineeringid = ?", {order})
                              .toLongLong() > 0,
                      cancelFirst);
            EXPECT_EQ(live(row), cancelFirst ? "0" : "1");
            EXPECT_EQ(quoted(row), live(row));
        }
        // One delivery in audit settled with its logistics company by two clerks at once.
        {
            qint64 row = 0;
            project(3 * round + 2, &row);
            const Answer made = deliver(fx->session(), row, "1");
            ASSERT_EQ(made.status, S_OK_) << made.result.value(0).toStdString();
            const qint64 express = made.result.value(2).toLongLong();
            const Answer sent =
                saveOn({"4", "1", "0", QString::number(express), "expressid", "", "", "0", "0", "0", "1", "1", ""});
            ASSERT_EQ(sent.status, S_OK_) << sent.result.value(0).toStdString();
            const auto settle = [&](Session &s) {
                return save(s, {"4", "7", "2", QString::number(express), "expressid", "", "deliveryamount=40", "0", "0",
                                "0", "1", "1", ""});
            };
            const std::vector<Answer> a = crew.run({settle, settle});
            EXPECT_EQ(winners(a), 1) << told(a);
            const Answer &loser = a[0].status == S_OK_ ? a[1] : a[0];
            EXPECT_TRUE(loser.result.value(0).endsWith(QStringLiteral("已物流结算！"))) << told(a);
            EXPECT_EQ(count("select count(*) from ac_counteract where billtype = 1 and chargetype = 25 and "
                            "referbillid = ?",
                            {express}),
                      1);
            EXPECT_EQ(figure("select totalamount from ac_counteract where billtype = 1 and chargetype = 25 and "
                             "referbillid = ?",
                             {express}),
                      "40");
        }
    }
    EXPECT_EQ(logLines(), logBefore) << log().toStdString();
}

// A delivery in audit with one machine: two installation registrations taking it over
// at once, or its sign-in sending the machine back and an installation order of it
// registered at once. One wins, the other hears why, and the row never keeps fewer
// machines than its live installation orders count.
TEST_P(ClerksConcurrency, ADeliveredMachineIsTakenOnceWhateverComesFirst)
{
    acc().exec("update aa_goods set goodsflag = 1 where goodsid = ?", {goods});
    const qint64 signer = acc().insert(
        "insert into aa_staff (tablecode, name, useflag, sign) values ('QS', '签收员', 0, 1)", {}, "staffid");
    Crew<Answer> crew(*fx, 2);
    const int logBefore = logLines();
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE(round);
        const qint64 express = acc().insert("insert into ex_express (billcode, billstate, billtype, customerid, "
                                            "billdate) values (?, 1, 0, ?, '2026-06-01 09:00:00')",
                                            {QStringLiteral("PS%1").arg(round), customer}, "expressid");
        const qint64 row = acc().insert("insert into ex_expressdetail (expressid, goodsid, storeid, qty, outinflag) "
                                        "values (?, ?, ?, 1, 0)",
                                        {express, goods, store}, "expressdetailid");
        const auto signIn = [&](Session &s) {
            return save(s,
                        {"4", "3", "2", QString::number(express), "expressid", "",
                         QStringLiteral("signmanid=%1").arg(signer), "0", "1", "0", "1", "1", ""},
                        {}, {"factqty=1", QString::number(row), "0", QStringLiteral("expressdetailid=%1").arg(row)});
        };
        const auto install = [&](Session &s) {
            return call(s, ISRP_CreateBill,
                        {texts({"0", "1", "1"}), texts({"customerid,billtype,referbilltype,referbillid"}),
                         texts({QStringLiteral("%1,1,4,%2").arg(customer).arg(row)}), QVariant()});
        };
        const std::vector<Answer> both = crew.run({install, install});
        EXPECT_EQ(winners(both), 1) << told(both);
        const Answer &second = both[0].status == S_OK_ ? both[1] : both[0];
        EXPECT_EQ(second.result.value(0), QStringLiteral("引用的单据明细已全部登记（数量1），不能再登记！"))
            << told(both);
        EXPECT_EQ(count("select count(*) from is_install where referbilltype = 4 and referbillid = ?", {row}), 1);
        // The registration taken back (its order cancelled): the machine is free again.
        acc().exec("update is_install set billstate = 20 where referbilltype = 4 and referbillid = ?", {row});

        const std::vector<Answer> a = crew.run({signIn, install});
        EXPECT_EQ(winners(a), 1) << told(a);
        const bool signedFirst = a[0].status == S_OK_;
        if (signedFirst)
            EXPECT_EQ(a[1].result.value(0), QStringLiteral("引用的单据明细已全部登记（数量0），不能再登记！"))
                << told(a);
        else
            EXPECT_EQ(a[0].result.value(0), QStringLiteral("第1行的机器已登记安装单，退回数量不能超过0！")) << told(a);
        EXPECT_EQ(value("select signflag from ex_express where expressid = ?", {express}).toInt(), signedFirst ? 1 : 0);
        EXPECT_EQ(count("select count(*) from is_install where referbilltype = 4 and referbillid = ? and billstate "
                        "< 20",
                        {row}),
                  signedFirst ? 0 : 1);
    }
    EXPECT_EQ(logLines(), logBefore) << log().toStdString();
}

// One customer record, two clerks, through the customer editor's save (the record with
// its machines): changes of different columns saved at once both stay (each save names
// only what its clerk changed; the system keeps no version of a record, so a column
// both change ends as the later save wrote it); a change or a new machine saved while
// another clerk deletes the customer is done before the delete (which a machine of his
// then holds back) or told the customer is gone, never answered as saved with nothing
// or a machine of nobody written; two new customers of one name saved at once with the
// duplicate check are one customer.
TEST_P(ClerksConcurrency, TwoClerksOnOneCustomerKeepBothChangesOrHearItIsGone)
{
    Crew<Answer> crew(*fx, 2);
    const int logBefore = logLines();
    // The editor's save of a change: the customer's changed columns with its stamp
    // (set empty: the customer as he is), and the machines it adds.
    const auto change = [&](Session &s, qint64 id, const QString &set, const QStringList &devices = {}) {
        const QString own = QStringLiteral("companyid=%1").arg(id);
        const QString stamped =
            set.isEmpty() ? QString() : set + QStringLiteral(",updatetime='2026-06-01 10:00:00',updateopid=1");
        return call(s, AA_MutliTB,
                    {1, set.isEmpty() ? 0 : 1, texts({"0", "0", "0", "0", "", "0"}), QVariant(), texts({"0", "1", "1"}),
                     texts({}),
                     texts({"aa_company", stamped, own, "companyid<0", own, "companyid", QString::number(id)}), 1,
                     texts({"aa_devicedetail", ""}), texts({QString::number(devices.size() / 5), ""}), texts(devices),
                     texts({"0", ""}), texts({}), texts({"0", ""}), texts({}), QVariant()},
                    15);
    };
    const auto remove = [&](Session &s, qint64 id) {
        return call(s, AA_Delete1, {texts({"aa_company", QStringLiteral("companyid=%1").arg(id)}), QVariant()});
    };
    const auto customerNamed = [&](const QString &name) {
        return acc().insert("insert into aa_company (name, customer, phone, adr) values (?, 1, '1', 'a')", {name},
                            "companyid");
    };
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE(round);
        const qint64 id = customerNamed(QStringLiteral("客户%1").arg(round));
        const std::vector<Answer> both = crew.run({[&](Session &s) { return change(s, id, "phone='88776655'"); },
                                                   [&](Session &s) { return change(s, id, "adr='南京路1号'"); }});
        EXPECT_EQ(winners(both), 2) << told(both);
        EXPECT_EQ(value("select phone from aa_company where companyid = ?", {id}).toString(), "88776655");
        EXPECT_EQ(value("select adr from aa_company where companyid = ?", {id}).toString(),
                  QStringLiteral("南京路1号"));

        const std::vector<Answer> gone = crew.run(
            {[&](Session &s) { return change(s, id, "phone='1234'"); }, [&](Session &s) { return remove(s, id); }});
        EXPECT_EQ(gone[1].status, S_OK_) << told(gone);
        if (gone[0].status != S_OK_)
            EXPECT_EQ(gone[0].result.value(0), QStringLiteral("该记录不存在，请刷新后重试！")) << told(gone);
        EXPECT_EQ(count("select count(*) from aa_company where companyid = ?", {id}), 0);

        const qint64 owner = customerNamed(QStringLiteral("机主%1").arg(round));
        const QStringList device{"sn1,linkman", QStringLiteral("'SN%1','张三'").arg(round), "devicedetailid=0", "",
                                 "devicedetailid"};
        const std::vector<Answer> machine = crew.run(
            {[&](Session &s) { return change(s, owner, {}, device); }, [&](Session &s) { return remove(s, owner); }});
        EXPECT_EQ(winners(machine), 1) << told(machine);
        const bool added = machine[0].status == S_OK_;
        EXPECT_EQ(count("select count(*) from aa_company where companyid = ?", {owner}), added ? 1 : 0)
            << told(machine);
        EXPECT_EQ(count("select count(*) from aa_devicedetail where customerid = ?", {owner}), added ? 1 : 0);
        EXPECT_EQ(count("select count(*) from aa_devicedetail d where not exists (select 1 from aa_company c where "
                        "c.companyid = d.customerid)"),
                  0);
        if (added)
            EXPECT_NE(machine[1].result.value(0), QStringLiteral("删除失败！")) << told(machine);
        else
            EXPECT_NE(machine[0].result.value(0), QStringLiteral("保存失败！")) << told(machine);

        const QString name = QStringLiteral("新客%1").arg(round);
        const auto insert = [&](Session &s) {
            return call(
                s, AA_Insert1,
                {texts({"aa_company", "name,customer", QStringLiteral("'%1',1").arg(name),
                        QStringLiteral("name='%1' and customer=1").arg(name), QStringLiteral("客户名称"), "companyid"}),
                 QVariant()});
        };
        const std::vector<Answer> twins = crew.run({insert, insert});
        EXPECT_EQ(winners(twins), 1) << told(twins);
        EXPECT_EQ((twins[0].status == S_OK_ ? twins[1] : twins[0]).result.value(0),
                  QStringLiteral("【客户名称】已存在，请重新输入！"))
            << told(twins);
        EXPECT_EQ(count("select count(*) from aa_company where name = ?", {name}), 1);
    }
    EXPECT_EQ(logLines(), logBefore) << log().toStdString();
}

// One open sale, two clerks changing it at once: rows both add are both kept; a row one
// deletes while the other changes it is gone, the change done before or refused; a
// header change beside a row change keeps both. Whatever the order, the bill's totals
// are its rows' sum, as the server counts them at the end of every save.
TEST_P(ClerksConcurrency, TwoClerksOnOneOpenBillKeepItsTotalsToItsRows)
{
    Crew<Answer> crew(*fx, 2);
    const int logBefore = logLines();
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE(round);
        const Answer made = saveSale(fx->session(), 0, {saleRow("1", 0, 0), saleRow("2", 0, 0)}, 0);
        ASSERT_EQ(made.status, S_OK_) << made.result.value(0).toStdString() << log().toStdString();
        const qint64 sale = made.result.value(2).toLongLong();
        const qint64 first = firstRowOf("ss_saledetail", "saledetailid", "saleid", sale);
        const qint64 second =
            value("select max(saledetailid) from ss_saledetail where saleid = ?", {sale}).toLongLong();

        const std::vector<Answer> added =
            crew.run({[&](Session &s) { return changeSale(s, sale, {}, {}, {}, {saleRow("3", 0, 0, "10")}); },
                      [&](Session &s) { return changeSale(s, sale, {}, {}, {}, {saleRow("4", 0, 0, "20")}); }});
        EXPECT_EQ(winners(added), 2) << told(added);
        EXPECT_EQ(count("select count(*) from ss_saledetail where saleid = ?", {sale}), 4);
        EXPECT_EQ(totalsOf(sale), QStringLiteral("410/410/410"));

        const std::vector<Answer> deleted =
            crew.run({[&](Session &s) {
                          return changeSale(s, sale, {}, {{QStringLiteral("qty=5"), first}});
                      },
                      [&](Session &s) { return changeSale(s, sale, {}, {}, {first}); }});
        EXPECT_EQ(deleted[1].status, S_OK_) << told(deleted);
        if (deleted[0].status != S_OK_)
            EXPECT_EQ(deleted[0].result.value(0), QStringLiteral("明细记录不存在，请刷新后重试！")) << told(deleted);
        EXPECT_EQ(count("select count(*) from ss_saledetail where saledetailid = ?", {first}), 0);
        EXPECT_EQ(totalsOf(sale), QStringLiteral("310/310/310"));

        const std::vector<Answer> header =
            crew.run({[&](Session &s) { return changeSale(s, sale, QStringLiteral("remark='改'"), {}); },
                      [&](Session &s) {
                          return changeSale(s, sale, {}, {{QStringLiteral("qty=3"), second}});
                      }});
        EXPECT_EQ(winners(header), 2) << told(header);
        EXPECT_EQ(value("select remark from ss_sale where saleid = ?", {sale}).toString(), QStringLiteral("改"));
        EXPECT_EQ(totalsOf(sale), QStringLiteral("410/410/410"));
        ASSERT_EQ(removeBill(fx->session(), 1, 1, sale).status, S_OK_);
    }
    EXPECT_EQ(logLines(), logBefore) << log().toStdString();
}

// The last units of a goods that may not go below zero, taken out of one store by two
// outgoing bills of the stock desk at once (stock-out bills, transfers, one of each),
// audited as they are saved or saved first and audited at once: one takes them, the
// other is refused for the stock and moves nothing, and the store holds what the winner
// left.
TEST_P(ClerksConcurrency, TwoOutgoingBillsOfTheLastUnitsTakeThemOnce)
{
    Crew<Answer> crew(*fx, 2);
    const qint64 other = acc().insert("insert into aa_store (name, typeflag) values ('二仓', 0)", {}, "storeid");
    const auto stockOf = [&](qint64 s) {
        return figure("select coalesce(sum(stock), 0) from aa_partstore where goodsid = ? and storeid = ?", {goods, s});
    };
    enum class Out { StockOut, Transfer };
    // A new bill of qty units out of the fixture's store.
    const auto outgoing = [&](Session &s, Out kind, const QString &qty, int audit) {
        if (kind == Out::StockOut)
            return save(s, header(2, 0, 1, 0, "inoutid", "billdate,opid,billtype", "'2026-06-01',57,1", 1, audit),
                        row("inoutdetailid", "goodsid,storeid,qty,price,goodsamount,referbilltype",
                            QStringLiteral("%1,%2,%3,0,0,0").arg(goods).arg(store).arg(qty)));
        return save(s,
                    header(2, 1, 1, 0, "allotid", "billdate,opid,billtype,outstoreid,instoreid",
                           QStringLiteral("'2026-06-01',57,0,%1,%2").arg(store).arg(other), 1, audit),
                    row("allotdetailid", "goodsid,qty,price,goodsamount,referbilltype,referbillid",
                        QStringLiteral("%1,%2,0,0,0,0").arg(goods).arg(qty)));
    };
    const auto auditOf = [&](Session &s, Out kind, qint64 id) {
        return save(s, header(2, kind == Out::StockOut ? 0 : 1, 0, id, kind == Out::StockOut ? "inoutid" : "allotid",
                              {}, {}, 0, 1));
    };
    const auto stockIn = [&](const QString &qty) {
        return save(fx->session(), header(2, 0, 1, 0, "inoutid", "billdate,opid,billtype", "'2026-06-01',57,0", 1, 1),
                    row("inoutdetailid", "goodsid,storeid,qty,price,goodsamount,referbilltype",
                        QStringLiteral("%1,%2,%3,10,0,0").arg(goods).arg(store).arg(qty)));
    };
    const int logBefore = logLines();
    const std::pair<Out, Out> pairs[] = {
        {Out::StockOut, Out::StockOut}, {Out::Transfer, Out::Transfer}, {Out::StockOut, Out::Transfer}};
    for (const auto &[first, second] : pairs)
        for (const bool savedFirst : {false, true})
            for (int round = 0; round < kRounds; ++round) {
                SCOPED_TRACE(QStringLiteral("%1 and %2, %3, round %4")
                                 .arg(first == Out::StockOut ? "stock-out" : "transfer",
                                      second == Out::StockOut ? "stock-out" : "transfer",
                                      savedFirst ? "saved, then audited at once" : "saved and audited at once")
                                 .arg(round)
                                 .toStdString());
                // Back to 4 units in the store.
                const Decimal left = Decimal::fromVariant(stockOf(store)) - Decimal::parse(u"4");
                if (left.isPositive())
                    ASSERT_EQ(outgoing(fx->session(), Out::StockOut, left.toString(), 1).status, S_OK_)
                        << log().toStdString();
                else if (left.isNegative())
                    ASSERT_EQ(stockIn((-left).toString()).status, S_OK_) << log().toStdString();
                ASSERT_EQ(stockOf(store), "4");
                const QString elsewhere = stockOf(other);
                qint64 open[2] = {0, 0};
                const Out kinds[2] = {first, second};
                if (savedFirst)
                    for (int i = 0; i < 2; ++i) {
                        const Answer a = outgoing(fx->session(), kinds[i], "3", 0);
                        ASSERT_EQ(a.status, S_OK_) << a.result.value(0).toStdString() << log().toStdString();
                        open[i] = a.result.value(2).toLongLong();
                    }
                std::vector<Crew<Answer>::Job> jobs;
                for (int i = 0; i < 2; ++i)
                    jobs.push_back([&, i](Session &s) {
                        return savedFirst ? auditOf(s, kinds[i], open[i]) : outgoing(s, kinds[i], "3", 1);
                    });
                const std::vector<Answer> a = crew.run(jobs);
                EXPECT_EQ(winners(a), 1) << told(a);
                const int won = a[0].status == S_OK_ ? 0 : 1;
                EXPECT_EQ(a[1 - won].result.value(0), QStringLiteral("【空调】库存不足！")) << told(a);
                EXPECT_EQ(stockOf(store), "1") << told(a);
                EXPECT_EQ(stockOf(other),
                          (Decimal::fromVariant(elsewhere) + Decimal::parse(kinds[won] == Out::Transfer ? u"3" : u"0"))
                              .toString())
                    << told(a);
                EXPECT_EQ(livestest::storeProblems(acc()).join('\n').toStdString(), "");
            }
    EXPECT_EQ(logLines(), logBefore) << log().toStdString();
}

// Two clerks count one goods of a store on two bills and audit them at the same moment:
// both are taken and the loss they both found leaves the store once; one count audited by
// two clerks at once (one sending it again) moves the stock once, and the other hears
// that it is audited.
TEST_P(ClerksConcurrency, CountsAuditedAtOnceTakeALossOnce)
{
    Crew<Answer> crew(*fx, 2);
    const auto stockOf = [&] {
        return figure("select coalesce(sum(stock), 0) from aa_partstore where goodsid = ? and storeid = ?",
                      {goods, store});
    };
    const auto count = [&](const char *counted) {
        const Answer a = saveOn(header(2, 2, 1, 0, "balid", "billdate,opid,billtype,storeid",
                                       QStringLiteral("'2026-06-01',57,0,%1").arg(store), 1, 0),
                                {row("baldetailid", "goodsid,qty", QStringLiteral("%1,%2").arg(goods).arg(counted))});
        EXPECT_EQ(a.status, S_OK_) << a.result.value(0).toStdString() << log().toStdString();
        return a.result.value(2).toLongLong();
    };
    const auto auditOf = [&](Session &s, qint64 id) { return save(s, header(2, 2, 0, id, "balid", {}, {}, 0, 1)); };
    const int logBefore = logLines();
    for (const bool oneBill : {false, true})
        for (int round = 0; round < kRounds; ++round) {
            SCOPED_TRACE(
                QStringLiteral("%1, round %2").arg(oneBill ? "one count" : "two counts").arg(round).toStdString());
            // Back to 10 units in the store.
            const Decimal left = Decimal::fromVariant(stockOf()) - Decimal::parse(u"10");
            if (!left.isZero()) {
                const Answer back =
                    saveOn(header(2, 0, 1, 0, "inoutid", "billdate,opid,billtype",
                                  QStringLiteral("'2026-06-01',57,%1").arg(left.isPositive() ? 1 : 0), 1, 1),
                           row("inoutdetailid", "goodsid,storeid,qty,price,goodsamount,referbilltype",
                               QStringLiteral("%1,%2,%3,10,0,0")
                                   .arg(goods)
                                   .arg(store)
                                   .arg((left.isNegative() ? -left : left).toString())));
                ASSERT_EQ(back.status, S_OK_) << back.result.value(0).toStdString() << log().toStdString();
            }
            ASSERT_EQ(stockOf(), "10");
            const qint64 first = count("7");
            const qint64 second = oneBill ? first : count("7");
            const std::vector<Answer> a = crew.run(
                {[&](Session &s) { return auditOf(s, first); }, [&](Session &s) { return auditOf(s, second); }});
            EXPECT_EQ(winners(a), oneBill ? 1 : 2) << told(a);
            if (oneBill)
                EXPECT_EQ((a[0].status == S_OK_ ? a[1] : a[0]).result.value(0), QStringLiteral("单据已审核！"))
                    << told(a);
            EXPECT_EQ(stockOf(), "7") << told(a);
            EXPECT_EQ(livestest::storeProblems(acc()).join('\n').toStdString(), "");
        }
    EXPECT_EQ(logLines(), logBefore) << log().toStdString();
}

// Two receipts saved and audited at once, each quoting two of an order row's three units,
// and two returns each of two of a receipt row's three: one of each pair wins, the other
// is refused with what is left, and the row counts what the winner quoted; the winning
// return gives back the receipt row's rebate for its units alone.
TEST_P(ClerksConcurrency, TwoReceiptsOrReturnsOfOnePurchaseRowAtOnceTakeItOnce)
{
    Crew<Answer> crew(*fx, 2);
    const qint64 provider =
        acc().insert("insert into aa_company (name, provider) values ('海风电器', 1)", {}, "companyid");
    const auto bill = [&](Session &s, int billtype, const QString &qty, const QString &rebate, int referType,
                          qint64 referRow) {
        return save(
            s,
            header(0, 1, 1, 0, "purchaseid", "billdate,opid,billtype,providerid",
                   QStringLiteral("'2026-06-01',57,%1,%2").arg(billtype).arg(provider), 1, 1),
            row("purchasedetailid",
                "storeid,goodsid,qty,oldprice,disc,newprice,taxrate,rebatesamount,pull,referbilltype,referbillid",
                QStringLiteral("%1,%2,%3,100,1,100,0,%4,0,%5,%6")
                    .arg(store)
                    .arg(goods)
                    .arg(qty, rebate)
                    .arg(referType)
                    .arg(referRow)));
    };
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE(round);
        {
            const Answer o = saveOn(header(0, 0, 1, 0, "orderid", "billdate,opid,providerid",
                                           QStringLiteral("'2026-06-01',57,%1").arg(provider), 1, 1),
                                    {row("orderdetailid", "goodsid,qty,oldprice,disc,newprice,taxrate",
                                         QStringLiteral("%1,3,100,1,100,0").arg(goods))});
            ASSERT_EQ(o.status, S_OK_) << o.result.value(0).toStdString() << log().toStdString();
            const qint64 order = o.result.value(2).toLongLong();
            const qint64 orderRow = firstRowOf("pp_orderdetail", "orderdetailid", "orderid", order);
            const auto receive = [&](Session &s) { return bill(s, 0, "2", "0", 1, orderRow); };
            const std::vector<Answer> a = crew.run({receive, receive});
            EXPECT_EQ(winners(a), 1) << told(a);
            const Answer &loser = a[0].status == S_OK_ ? a[1] : a[0];
            EXPECT_EQ(loser.result.value(0), QStringLiteral("产品【空调】的数量超过采购订单的未到货数量(1)！"))
                << told(a);
            EXPECT_EQ(figure("select referqty from pp_orderdetail where orderdetailid = ?", {orderRow}), "2");
            EXPECT_EQ(figure("select notqty from pp_orderdetail where orderdetailid = ?", {orderRow}), "1");
            EXPECT_EQ(value("select openlines from pp_order where orderid = ?", {order}).toInt(), 1);
        }
        {
            const Answer r = bill(fx->session(), 0, "3", "15", 0, 0);
            ASSERT_EQ(r.status, S_OK_) << r.result.value(0).toStdString() << log().toStdString();
            const qint64 receiptRow =
                firstRowOf("pp_purchasedetail", "purchasedetailid", "purchaseid", r.result.value(2).toLongLong());
            const auto giveBack = [&](Session &s) { return bill(s, 1, "2", "15", 2, receiptRow); };
            const std::vector<Answer> a = crew.run({giveBack, giveBack});
            EXPECT_EQ(winners(a), 1) << told(a);
            const Answer &winner = a[0].status == S_OK_ ? a[0] : a[1];
            const Answer &loser = a[0].status == S_OK_ ? a[1] : a[0];
            EXPECT_EQ(loser.result.value(0), QStringLiteral("产品【空调】的退货数量超过可退数量(1)！")) << told(a);
            EXPECT_EQ(figure("select referqty from pp_purchasedetail where purchasedetailid = ?", {receiptRow}), "2");
            EXPECT_EQ(figure("select coalesce(sum(totalamount), 0) from ac_counteract where chargetype = 22 and "
                             "referbillid = ?",
                             {winner.result.value(2).toLongLong()}),
                      "10");
        }
    }
    EXPECT_EQ(log(), QString());
}

INSTANTIATE_TEST_SUITE_P(Backends, ClerksConcurrency, ::testing::Values(db::Backend::SQLite, db::Backend::PostgreSQL),
                         [](const auto &info) { return vendrel::server::testing::backendName(info.param); });

} // namespace
