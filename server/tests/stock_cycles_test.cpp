// SPDX-License-Identifier: GPL-3.0-or-later
// Purchase, transfer and store-side bills taken through their whole cycle on both
// backends, step by step through the real methods: saved, changed row by row, audited,
// refused where a later bill rests on them, un-audited, audited again and deleted.
// After every step the stock ledger's check finds nothing, every audited bill has its
// journal lines and every open one none, and each quoted row counts exactly the rows
// that quote it now (an order row what receipts take, a receipt row what returns send
// back, an application row what transfers move). At the end every figure is back where
// it began.
#include "common/protocol.h"
#include "lives.h"
#include "server/core/stockledger.h"
#include "server/core/testing/methodtest.h"

#include <gtest/gtest.h>

using namespace vendrel;
using namespace vendrel::server;
using vendrel::server::testing::MethodTest;
using vendrel::server::testing::texts;

namespace {

using livestest::header;
using livestest::row;

// purchaseValues() fills these fifteen columns by position, and both purchase() and the hand-added
// receipt row use the pair, so a column added, dropped or moved here needs the same change there.
const QString kBillRowColumns = QStringLiteral("storeid,goodsid,qty,oldprice,disc,newprice,taxrate,amount,taxamount,"
                                               "goodsamount,rebatesamount,pull,referqty,referbilltype,referbillid");

// A bill of the cycle: its family, kind, key and tables.
struct Bill {
    // The family and kind pick the bill type in every call. The names are string literals, so a
    // Bill can be copied, returned and kept without owning anything.
    int family = 0, kind = 0;
    // key is the bill's id column and also the column by which its rows point back to it, which is
    // how rowsOf() finds them. rowKey is the id column of the rows themselves; table only serves
    // messages.
    const char *key = "", *table = "", *rows = "", *rowKey = "";
    qint64 id = 0;
};

// The helpers send a bill through the same calls for saving, auditing, un-auditing and deleting,
// step() judges each answer and then runs problems(), and the tests compare figures() from before
// and after the cycle.
class StockCycles : public MethodTest {
protected:
    void prepare() override
    {
        // Each insert hands back the new row's id, taken from the column named last, and the tests
        // build their bills from these ids.
        provider = acc().insert("insert into aa_company (name, provider) values ('海风电器', 1)", {}, "companyid");
        storeA = acc().insert("insert into aa_store (name, typeflag) values ('甲仓', 0)", {}, "storeid");
        storeB = acc().insert("insert into aa_store (name, typeflag) values ('乙仓', 0)", {}, "storeid");
        // This store gets no opening stock, so whatever it holds came from a transfer under test
        // and must be gone again at the end.
        storeC = acc().insert("insert into aa_store (name, typeflag) values ('丙仓', 0)", {}, "storeid");
        // The one store with typeflag 1. Scrapped goods go here, and as it opens empty, a
        // refurbish has nothing to take until a scrap is audited.
        waste = acc().insert("insert into aa_store (name, typeflag) values ('废品仓', 1)", {}, "storeid");
        goods = acc().insert("insert into aa_goods (tablecode, name) values ('K1', '空调')", {}, "goodsid");
        // The one goods with dismounting set; the third test takes it apart into the two goods
        // below and puts it together from them.
        set =
            acc().insert("insert into aa_goods (tablecode, name, dismounting) values ('T1', '套机', 1)", {}, "goodsid");
        indoor = acc().insert("insert into aa_goods (tablecode, name) values ('N1', '内机')", {}, "goodsid");
        outdoor = acc().insert("insert into aa_goods (tablecode, name) values ('W1', '外机')", {}, "goodsid");
        // A receipt's audit moves its stock at once.
        acc().exec("update xt_accountset set purchaseinout = 1");
        // Opening stock that stays: 20 at 10 of every goods in 甲仓, 6 at 12.5 in 乙仓.
        for (qint64 g : {goods, set, indoor, outdoor}) {
            // The two stores hold the same goods at different prices, so a move between them that
            // is not taken back exactly can show in the costs figures() reads as well as in the
            // quantities.
            stockIn(g, storeA, "20", "10");
            stockIn(g, storeB, "6", "12.5");
        }
    }

    // Opening stock goes in as an ordinary audited stock bill rather than by writing the stock
    // tables, so the ledger check and the journal check hold from the first step on.
    void stockIn(qint64 g, qint64 store, const char *qty, const char *price)
    {
        // In header() the third argument is 1 for a new bill, 2 for a change to a saved one and 0
        // for an audit alone. The numbers after the columns and values are the count of new rows,
        // the audit flag, then the counts of changed and deleted rows.
        const Answer a = save(header(2, 0, 1, 0, "inoutid", "billdate,opid,billtype", "'2026-06-01',57,0", 1, 1),
                              row("inoutdetailid", "goodsid,storeid,qty,price,goodsamount,referbilltype",
                                  QStringLiteral("%1,%2,%3,%4,0,0").arg(g).arg(store).arg(qty, price)));
        // A fatal assertion leaves only this function; prepare() goes on with the next goods, so
        // the first failure reported is the one to look at.
        ASSERT_EQ(a.status, S_OK_) << a.result.value(0).toStdString() << log().toStdString();
    }

    // The row lists are taken by value because an empty text is appended to each before the call;
    // the caller's lists stay as they were, and an empty list still sends one element.
    Answer save(const QStringList &head, QStringList ins = {}, QStringList upd = {}, QStringList del = {})
    {
        return call(
            AA_EditBill,
            {texts(head), texts(ins << QString()), texts(upd << QString()), texts(del << QString()), QVariant()}, 4);
    }
    // A refused save gives id 0 rather than whatever stands in the result, so the steps that
    // follow do not run on a stray bill.
    static qint64 idOf(const Answer &a) { return a.status == S_OK_ ? a.result.value(2).toLongLong() : 0; }

    // The steps of a saved bill: a row changed by its SET list, a row added, a row deleted,
    // the audit, the un-audit and the delete.
    Answer changeRow(const Bill &b, qint64 rowId, const QString &set, int audit = 0)
    {
        // The condition names the row by its own id, not by its place in the bill, so the right
        // row is hit even after others were added or deleted.
        const QString cond = QStringLiteral("%1=%2").arg(QString::fromLatin1(b.rowKey)).arg(rowId);
        // One changed row is announced in the header's counts and must match the single change
        // sent. With audit set to 1 the change and the audit happen in one call, as when the
        // return is lowered to 2 and audited.
        return save(header(b.family, b.kind, 2, b.id, b.key, {}, {}, 0, audit, 1, 0), {},
                    {set, cond, QString::fromLatin1(b.rowKey) + "=0", cond});
    }
    Answer addRow(const Bill &b, const QString &cols, const QString &vals)
    {
        return save(header(b.family, b.kind, 2, b.id, b.key, {}, {}, 1, 0), row(b.rowKey, cols, vals));
    }
    // The last count in the header is the one deleted row, and the condition in the third row list
    // names it; the other lists go out empty.
    Answer deleteRow(const Bill &b, qint64 rowId)
    {
        return save(header(b.family, b.kind, 2, b.id, b.key, {}, {}, 0, 0, 0, 1), {}, {},
                    {QStringLiteral("%1=%2").arg(QString::fromLatin1(b.rowKey)).arg(rowId)});
    }
    // Changes the bill's own columns and no row, so all the row counts are 0. The second test uses
    // it to send a transfer to another store while its rows still quote an application.
    Answer changeHeader(const Bill &b, const QString &set)
    {
        return save(header(b.family, b.kind, 2, b.id, b.key, {}, set, 0, 0));
    }
    // An audit goes through save() with no changes at all and keeps the bill's own kind. Only
    // un-audit and delete use undoKind(), so an application is audited as kind 12 but un-audited
    // as kind 14.
    Answer audit(const Bill &b) { return save(header(b.family, b.kind, 0, b.id, b.key, {}, {}, 0, 1)); }
    // The application lists un-audit and delete under a kind of their own.
    int undoKind(const Bill &b) const { return b.family == 2 && b.kind == 12 ? 14 : b.kind; }
    // Un-audit and delete are the same call; the second text tells them apart, 0 here and 1 in
    // remove(). The last text is the operator id the saved bills carry too.
    Answer unaudit(const Bill &b)
    {
        return simple(AA_NoPassDelBill,
                      {QString::number(b.family), "0", QString::number(undoKind(b)), QString::number(b.id), "57"});
    }
    Answer remove(const Bill &b)
    {
        return simple(AA_NoPassDelBill,
                      {QString::number(b.family), "1", QString::number(undoKind(b)), QString::number(b.id), "57"});
    }
    // Gives the row ids in rising order, so value(0) is the lowest id. Places shift once a row is
    // deleted, which is why the tests keep an id they need later instead of asking for its place
    // again.
    QList<qint64> rowsOf(const Bill &b)
    {
        QList<qint64> out;
        for (const auto &r : acc()
                                 .query(QStringLiteral("select %1 from %2 where %3 = ? order by %1")
                                            .arg(QString::fromLatin1(b.rowKey), QString::fromLatin1(b.rows),
                                                 QString::fromLatin1(b.key)),
                                        {b.id})
                                 .rows)
            out << r.value(0).toLongLong();
        return out;
    }

    // A purchase bill (0 receipt, 1 return) of rows (store, qty, price, quoted type and row).
    struct PurchaseRow {
        // A row without a quote leaves the last two fields at 0, as the receipt for the stock
        // keeper does. With a quote, referType 1 names an order row and 2 a receipt row.
        qint64 store;
        QString qty, price;
        int referType = 0;
        qint64 referId = 0;
    };
    QString purchaseValues(const PurchaseRow &r)
    {
        // The price is used twice, as oldprice and as newprice, with a disc of 1 between them. A
        // row of 8 at 31 becomes store, goods, 8, 31, 1, 31, then seven zeros and the quote.
        return QStringLiteral("%1,%2,%3,%4,1,%4,0,0,0,0,0,0,0,%5,%6")
            .arg(r.store)
            .arg(goods)
            .arg(r.qty, r.price)
            .arg(r.referType)
            .arg(r.referId);
    }
    // The bill comes back with its id even when it was saved open, so a test can change it before
    // auditing it.
    Bill purchase(int billtype, const QList<PurchaseRow> &rows, int auditNow)
    {
        QStringList ins;
        for (const PurchaseRow &r : rows)
            ins << row("purchasedetailid", kBillRowColumns, purchaseValues(r));
        // The row count in the header is taken from the list itself, so it cannot drift from the
        // rows that are sent.
        const Answer a = save(header(0, 1, 1, 0, "purchaseid", "billdate,opid,billtype,providerid,totalamount",
                                     QStringLiteral("'2026-06-02',57,%1,%2,0").arg(billtype).arg(provider),
                                     int(rows.size()), auditNow),
                              ins);
        // This has to be EXPECT: the fatal ASSERT macros return without a value and do not compile
        // in a function that returns a Bill. After a failure the bill carries id 0.
        EXPECT_EQ(a.status, S_OK_) << a.result.value(0).toStdString() << log().toStdString();
        return {0, 1, "purchaseid", "pp_purchase", "pp_purchasedetail", "purchasedetailid", idOf(a)};
    }
    // Saves one order row per quantity, all at price 30, and audits the order in the same call,
    // since the receipts under test quote it straight away.
    Bill order(const QStringList &qtys)
    {
        QStringList ins;
        for (const QString &q : qtys)
            ins << row("orderdetailid", "goodsid,qty,oldprice,disc,newprice,taxrate,amount,taxamount,goodsamount",
                       QStringLiteral("%1,%2,30,1,30,0,0,0,0").arg(goods).arg(q));
        const Answer a = save(header(0, 0, 1, 0, "orderid", "billdate,opid,providerid",
                                     QStringLiteral("'2026-06-01',57,%1").arg(provider), int(qtys.size()), 1),
                              ins);
        EXPECT_EQ(a.status, S_OK_) << a.result.value(0).toStdString() << log().toStdString();
        return {0, 0, "orderid", "pp_order", "pp_orderdetail", "orderdetailid", idOf(a)};
    }

    // Everything the bills and the ledger must agree on now.
    QStringList problems()
    {
        // Gathers findings instead of stopping at the first, so a failed step shows every
        // disagreement at once; an empty list means all is in order.
        QStringList out = stock::check(acc());
        for (const auto &r : acc().query("select goodsid, storeid, stock from aa_partstore where stock < 0").rows)
            out << QStringLiteral("goods %1 below 0 in store %2: %3")
                       .arg(r.value(0).toString(), r.value(1).toString(), r.value(2).toString());
        // Audited stock bills have their journal lines, open ones none (a count that found
        // the book figures moves nothing).
        for (const auto &[kind, table, key] :
             {std::tuple{0, "st_inout", "inoutid"}, std::tuple{1, "st_allot", "allotid"},
              std::tuple{3, "st_discombin", "discombinid"}, std::tuple{4, "st_disrecondition", "disreconditionid"},
              std::tuple{5, "st_adjust", "adjustid"}})
            for (const auto &r :
                 acc()
                     .query(QStringLiteral("select h.%1, h.billstate from %2 h where h.billstate <> case when "
                                           "exists (select 1 from st_stockjournal j where j.family = 2 and "
                                           "j.kind = %3 and j.billid = h.%1) then 1 else 0 end")
                                .arg(QString::fromLatin1(key), QString::fromLatin1(table))
                                .arg(kind))
                     .rows)
                out << QStringLiteral("%1 %2: state %3 and its journal lines disagree")
                           .arg(QString::fromLatin1(table), r.value(0).toString(), r.value(1).toString());
        // Quoted rows count the rows quoting them, and what is still open.
        struct Counted {
            // The quoted table with its row id, and the table whose rows quote it.
            const char *table, *key, *by;
            // The referbilltype a quoting row must carry. It is needed because returns sit in the
            // same table as receipts: there, type 1 quotes an order row and type 2 a receipt row.
            int type;
            // Whether the quoted row also keeps notqty. Where it does not, the query selects a
            // constant 0 so that the columns keep their places, and the comparison is skipped.
            bool open;
        };
        // The sum does not look at the state of the quoting bill, so a row of an open bill counts
        // from the moment it is saved. A receipt quoting 4 of an order row of 10 must give
        // referqty 4 and notqty 6 before any audit.
        for (const Counted &c : {Counted{"pp_orderdetail", "orderdetailid", "pp_purchasedetail", 1, true},
                                 Counted{"pp_purchasedetail", "purchasedetailid", "pp_purchasedetail", 2, false},
                                 Counted{"st_applyallotdetail", "applyallotdetailid", "st_allotdetail", 1, true}})
            for (const auto &r :
                 acc()
                     .query(QStringLiteral("select d.%1, d.qty, d.referqty, %4, coalesce((select sum(q.qty) "
                                           "from %3 q where q.referbilltype = %5 and q.referbillid = "
                                           "d.%1), 0) from %2 d")
                                .arg(QString::fromLatin1(c.key), QString::fromLatin1(c.table),
                                     QString::fromLatin1(c.by),
                                     c.open ? QStringLiteral("d.notqty") : QStringLiteral("0"))
                                .arg(c.type))
                     .rows) {
                const Decimal qty = Decimal::fromVariant(r.value(1)), quoted = Decimal::fromVariant(r.value(4));
                if (Decimal::fromVariant(r.value(2)) != quoted)
                    out << QStringLiteral("%1 %2: referqty %3, quoting rows %4")
                               .arg(QString::fromLatin1(c.table), r.value(0).toString(), r.value(2).toString(),
                                    quoted.toString());
                // Open never goes below 0, even if more is quoted than was ordered. Quantities
                // closed by escqty are not taken off: an order row of 10 with 8 quoted and 2
                // closed must still show notqty 2.
                const Decimal open = qty > quoted ? qty - quoted : Decimal();
                if (c.open && Decimal::fromVariant(r.value(3)) != open)
                    out << QStringLiteral("%1 %2: notqty %3, open %4")
                               .arg(QString::fromLatin1(c.table), r.value(0).toString(), r.value(3).toString(),
                                    open.toString());
            }
        // A receipt's or return's moved quantity is what its audited generated bill moved.
        for (const auto &r :
             acc()
                 .query("select d.purchasedetailid, d.outinqty, coalesce((select sum(x.qty) from "
                        "st_inoutdetail x join st_inout h on h.inoutid = x.inoutid where h.billstate = 1 "
                        "and h.referbilltype in (1, 21) and x.referbillid = d.purchasedetailid), 0) "
                        "from pp_purchasedetail d")
                 .rows)
            if (Decimal::fromVariant(r.value(1)) != Decimal::fromVariant(r.value(2)))
                out << QStringLiteral("purchase row %1: outinqty %2, audited generated rows %3")
                           .arg(r.value(0).toString(), r.value(1).toString(), r.value(2).toString());
        // For the last check, a receipt of 5 waiting for the stock keeper must have outinqty 0
        // while its generated bill is open, and 5 once that bill is audited.
        return out;
    }

    // Stock and costs of the store rows that hold stock and of every goods, to be found
    // again at the end; costs to the cent (a value taken out again may leave the average
    // a ten-thousandth off, as the cost rule rounds).
    QStringList figures()
    {
        // Store rows at 0 are left out, so a row that a transfer or scrap may leave behind at 0
        // does not count as a difference. Both queries give four columns, which lets one loop
        // write them: the third exactly, the fourth as money.
        QStringList out;
        for (const char *sql : {"select goodsid, storeid, stock, costprice from aa_partstore where stock <> 0 "
                                "order by goodsid, storeid",
                                "select goodsid, goodstock, wastestock, costprice from aa_goods order by goodsid"})
            for (const auto &r : acc().query(QString::fromLatin1(sql)).rows)
                out << QStringLiteral("%1 %2 %3 %4")
                           .arg(r.value(0).toString(), r.value(1).toString(),
                                Decimal::fromVariant(r.value(2)).toString(), livestest::money(r.value(3)));
        return out;
    }

    // One step: what it is, the answer, whether it must be done (else refused) and, when
    // refused, the start of the message it must give.
    void step(const char *what, const Answer &a, bool done, const QString &refusal = {})
    {
        if (done)
            EXPECT_EQ(a.status, S_OK_) << what << ": " << a.result.value(0).toStdString() << log().toStdString();
        else {
            EXPECT_NE(a.status, S_OK_) << what << " was done";
            EXPECT_TRUE(a.result.value(0).startsWith(refusal))
                << what << ": " << a.result.value(0).toStdString() << ", not " << refusal.toStdString();
        }
        EXPECT_EQ(problems().join('\n').toStdString(), "") << "after " << what;
    }
    double figure(const QString &sql, const QVariantList &params = {}) { return acc().scalar(sql, params).toDouble(); }
    // Read as a double, which is exact for the whole quantities the tests compare.
    double stock(qint64 g, qint64 store)
    {
        return figure("select stock from aa_partstore where goodsid = ? and storeid = ?", {g, store});
    }
    QString log() const { return fx->errorLogLines().join('\n'); }

    qint64 provider = 0, storeA = 0, storeB = 0, storeC = 0, waste = 0;
    qint64 goods = 0, set = 0, indoor = 0, outdoor = 0;
};

TEST_P(StockCycles, OrderAndReceiptRowsCountTheirQuotesThroughEveryChangeOfReceiptsAndReturns)
{
    ASSERT_EQ(problems().join('\n').toStdString(), "");
    const QStringList before = figures();
    // Two rows of the same goods, so a count put on the wrong order row cannot hide behind the
    // goods being right.
    const Bill o = order({"10", "5"});
    const QList<qint64> orderRows = rowsOf(o);
    ASSERT_EQ(orderRows.size(), 2);

    Bill r = purchase(0, {{storeA, "4", "30", 1, orderRows[0]}}, 0);
    // purchase() has already saved the bill and tested its answer, so a ready-made success is
    // passed and the step only runs the checks.
    step("new open receipt quoting 4 of the first order row", Answer{S_OK_}, true);
    const qint64 first = rowsOf(r).value(0);
    step("its row raised to 6", changeRow(r, first, "qty=6"), true);
    // Quote and quantity change in one SET list, so both order rows must be recounted: the first
    // falls from 6 back to 0 and the second rises to 5, all it has.
    step("its row moved to the second order row",
         changeRow(r, first, QStringLiteral("referbillid=%1,qty=5").arg(orderRows[1])), true);
    step("a row quoting 8 of the first order row",
         addRow(r, kBillRowColumns, purchaseValues({storeB, "8", "31", 1, orderRows[0]})), true);
    // Kept by id now, since this row becomes the first of the bill once the other one is deleted.
    const qint64 second = rowsOf(r).value(1);
    // The order row holds 10, so 11 is one too many; the receipt row must stay at 8 and the order
    // row's counts with it.
    step("that row raised beyond the order row", changeRow(r, second, "qty=11"), false,
         "产品【空调】的数量超过采购订单的未到货数量");
    step("the row quoting the second order row deleted", deleteRow(r, first), true);
    step("the receipt audited", audit(r), true);
    // 6 of opening stock and the 8 just received; the row for 甲仓 was deleted before the audit and
    // moved nothing.
    EXPECT_DOUBLE_EQ(stock(goods, storeB), 14);
    step("the order un-audited while received", unaudit(o), false, "该订单已被采购单引用");
    // Sets escqty to what is still open, 10 less the 8 received, hence the 2 expected below.
    step("the rest of the first order row closed",
         simple(AA_Update1, {"pp_orderdetail", "escqty=notqty", "", "",
                             QStringLiteral("orderdetailid=%1").arg(orderRows[0]), "0", ""}),
         true);
    EXPECT_DOUBLE_EQ(figure("select escqty from pp_orderdetail where orderdetailid = ?", {orderRows[0]}), 2);

    Bill back = purchase(1, {{storeB, "3", "31", 2, second}}, 1);
    step("an audited return of 3 quoting the receipt row", Answer{S_OK_}, true);
    // The return takes its 3 from the 14 in the store.
    EXPECT_DOUBLE_EQ(stock(goods, storeB), 11);
    step("the receipt un-audited while returned", unaudit(r), false, "该单据已被其它单据引用");
    step("the return un-audited", unaudit(back), true);
    step("the return lowered to 2 and audited", changeRow(back, rowsOf(back).value(0), "qty=2", 1), true);
    // 9 is also more than the 8 received, but the bill is audited and that is the message
    // expected; the same change on the open return, two steps on, must name the quantity.
    step("the return beyond the receipt row", changeRow(back, rowsOf(back).value(0), "qty=9"), false, "单据已审核");
    step("the return un-audited again", unaudit(back), true);
    step("the return beyond the receipt row", changeRow(back, rowsOf(back).value(0), "qty=9"), false,
         "产品【空调】的退货数量超过可退数量");
    step("the return deleted", remove(back), true);
    step("the receipt un-audited", unaudit(r), true);
    step("the receipt audited again", audit(r), true);
    step("the receipt un-audited again", unaudit(r), true);
    step("the receipt deleted", remove(r), true);
    step("the order un-audited", unaudit(o), true);
    step("the order deleted", remove(o), true);
    EXPECT_EQ(figures(), before);

    // Without 采购审核后直接出入库 the stock keeper moves the receipt's stock, and the
    // receipt waits for him before it is taken back.
    acc().exec("update xt_accountset set purchaseinout = 0");
    // This receipt quotes no order row, so this part is about the generated stock bill alone.
    r = purchase(0, {{storeA, "5", "20"}}, 1);
    step("an audited receipt of 5 waiting for the stock keeper", Answer{S_OK_}, true);
    // Still the opening 20: with purchaseinout at 0 the audit only makes a stock bill, and the 5
    // arrive when that is audited.
    EXPECT_DOUBLE_EQ(stock(goods, storeA), 20);
    // purchase() does not return the generated bill, so it is looked up by its quote of the
    // receipt and wrapped as a Bill for the same helpers.
    const Bill in{
        2,
        0,
        "inoutid",
        "st_inout",
        "st_inoutdetail",
        "inoutdetailid",
        acc().scalar("select inoutid from st_inout where referbilltype = 1 and referbillid = ?", {r.id}).toLongLong()};
    ASSERT_GT(in.id, 0);
    step("its stock bill changed by hand", changeRow(in, rowsOf(in).value(0), "qty=50"), false,
         "该单据由其它单据生成，不能修改或删除");
    step("its stock bill deleted by hand", remove(in), false, "该单据由其它单据生成，不能修改或删除");
    step("its stock bill audited", audit(in), true);
    EXPECT_DOUBLE_EQ(stock(goods, storeA), 25);
    step("the receipt un-audited while its stock is in", unaudit(r), false, "该单据已被其它单据引用或已出入库");
    step("its stock bill un-audited", unaudit(in), true);
    step("the receipt un-audited", unaudit(r), true);
    // Un-auditing the receipt removes the stock bill it made, the only way it goes, as deleting it
    // by hand was refused above.
    EXPECT_EQ(count("select count(*) from st_inout where inoutid = ?", {in.id}), 0);
    step("the receipt deleted", remove(r), true);
    EXPECT_EQ(figures(), before);
}

TEST_P(StockCycles, ApplicationRowsCountTheirTransfersAndTheStoresGetBackWhatMoved)
{
    const QStringList before = figures();
    // 乙仓 asks for 5 to come in.
    const Answer made =
        save(header(2, 12, 1, 0, "applyallotid", "billdate,opid,billtype,filedtype,inoutstoreid",
                    QStringLiteral("'2026-06-01',57,0,0,%1").arg(storeB), 1, 1),
             row("applyallotdetailid", "goodsid,qty,price,goodsamount", QStringLiteral("%1,5,3,0").arg(goods)));
    ASSERT_EQ(made.status, S_OK_) << made.result.value(0).toStdString();
    const Bill application{2,         12, "applyallotid", "st_applyallot", "st_applyallotdetail", "applyallotdetailid",
                           idOf(made)};
    const qint64 asked = rowsOf(application).value(0);

    // Shared by the transfer rows of this test; a row without a quote puts 0 in the last two
    // columns.
    const QString cols = QStringLiteral("goodsid,qty,price,goodsamount,referbilltype,referbillid");
    const Answer t = save(header(2, 1, 1, 0, "allotid", "billdate,opid,billtype,outstoreid,instoreid",
                                 QStringLiteral("'2026-06-02',57,0,%1,%2").arg(storeA).arg(storeB), 1, 0),
                          row("allotdetailid", cols, QStringLiteral("%1,3,0,0,1,%2").arg(goods).arg(asked)));
    step("an open transfer of 3 quoting the application row", t, true);
    Bill transfer{2, 1, "allotid", "st_allot", "st_allotdetail", "allotdetailid", idOf(t)};
    const qint64 line = rowsOf(transfer).value(0);
    // 5 were asked and this row already takes 3, leaving 2 open. Raising it to 4 must be judged
    // with its own 3 given back, or a change that fits would be refused.
    step("its row raised to 4", changeRow(transfer, line, "qty=4"), true);
    step("a second row of 2 without a quote", addRow(transfer, cols, QStringLiteral("%1,2,0,0,0,0").arg(goods)), true);
    step("the application un-audited while quoted", unaudit(application), false, "该申请单已被调拨单引用");
    step("the transfer audited", audit(transfer), true);
    // The rows of 4 and 2 both move, so 6 leave the 20 of 甲仓 and join the 6 of 乙仓. The second row
    // is not in the application's count.
    EXPECT_DOUBLE_EQ(stock(goods, storeA), 14);
    EXPECT_DOUBLE_EQ(stock(goods, storeB), 12);
    step("the transfer un-audited", unaudit(transfer), true);
    // The application asks for goods into 乙仓, so its quote does not hold for another in store.
    // Once the quoting row is deleted, the same change goes through.
    step("the in store changed to one the application does not name",
         changeHeader(transfer, QStringLiteral("instoreid=%1").arg(storeC)), false, "引用的调拨申请明细不存在或不符");
    step("the quoting row deleted", deleteRow(transfer, line), true);
    step("the transfer sent to 丙仓", changeHeader(transfer, QStringLiteral("instoreid=%1").arg(storeC)), true);
    step("the transfer to 丙仓 audited", audit(transfer), true);
    // Done although the transfer is still audited: its remaining row quotes nothing, so nothing
    // rests on the application any more.
    step("the application un-audited", unaudit(application), true);
    step("the transfer un-audited", unaudit(transfer), true);
    step("the transfer deleted", remove(transfer), true);
    step("the application deleted", remove(application), true);

    // 甲仓 offers 4 to go out; a transfer of them into 乙仓 closes what it did not take.
    const Answer offered =
        save(header(2, 12, 1, 0, "applyallotid", "billdate,opid,billtype,filedtype,inoutstoreid",
                    QStringLiteral("'2026-06-03',57,0,1,%1").arg(storeA), 1, 1),
             row("applyallotdetailid", "goodsid,qty,price,goodsamount", QStringLiteral("%1,4,3,0").arg(goods)));
    ASSERT_EQ(offered.status, S_OK_) << offered.result.value(0).toStdString();
    const Bill offer{
        2, 12, "applyallotid", "st_applyallot", "st_applyallotdetail", "applyallotdetailid", idOf(offered)};
    const qint64 offerRow = rowsOf(offer).value(0);
    // Takes 3 of the 4 offered, which leaves 1 for the next step to close.
    const Answer moved = save(header(2, 1, 1, 0, "allotid", "billdate,opid,billtype,outstoreid,instoreid",
                                     QStringLiteral("'2026-06-03',57,0,%1,%2").arg(storeA).arg(storeB), 1, 1),
                              row("allotdetailid", cols, QStringLiteral("%1,3,0,0,1,%2").arg(goods).arg(offerRow)));
    step("an audited transfer of 3 out of the offering store", moved, true);
    transfer = {2, 1, "allotid", "st_allot", "st_allotdetail", "allotdetailid", idOf(moved)};
    step("the rest of the offer closed",
         simple(AA_Update1, {"st_applyallotdetail", "escqty=notqty", "", "",
                             QStringLiteral("applyallotdetailid=%1").arg(offerRow), "0", ""}),
         true);
    step("the transfer un-audited", unaudit(transfer), true);
    // The transfer must pass again although the rest of the offer is closed: its row kept its
    // quote of 3 through the un-audit and asks for nothing new.
    step("the transfer audited again", audit(transfer), true);
    step("the transfer un-audited again", unaudit(transfer), true);
    step("the transfer deleted", remove(transfer), true);
    step("the offer un-audited", unaudit(offer), true);
    step("the offer deleted", remove(offer), true);
    EXPECT_EQ(figures(), before);
}

TEST_P(StockCycles, ScrapDismantleCountAndCostAdjustmentCyclesComeBackToTheOpeningFigures)
{
    const QStringList before = figures();
    // Saves an open stock bill of any kind with its rows and returns it ready for the helpers.
    // Nothing is audited here, so the test decides in which order the bills take effect.
    auto bill = [&](int kind, const char *key, const char *table, const char *rows, const char *rowKey,
                    const QString &cols, const QString &vals, const QString &rowCols, const QStringList &rowVals) {
        QStringList ins;
        for (const QString &v : rowVals)
            ins << row(rowKey, rowCols, v);
        const Answer a = save(header(2, kind, 1, 0, key, cols, vals, int(rowVals.size()), 0), ins);
        EXPECT_EQ(a.status, S_OK_) << table << ": " << a.result.value(0).toStdString() << log().toStdString();
        return Bill{2, kind, key, table, rows, rowKey, idOf(a)};
    };
    const Bill scrap = bill(4, "disreconditionid", "st_disrecondition", "st_disreconditiondetail",
                            "disreconditiondetailid", "billdate,opid,billtype,outstoreid,instoreid",
                            QStringLiteral("'2026-06-02',57,0,%1,%2").arg(storeA).arg(waste),
                            "goodsid,qty,price,goodsamount", {QStringLiteral("%1,3,0,0").arg(goods)});
    // The store columns keep their places when billtype is 1: outstoreid is still the ordinary
    // store, here the one that gets the goods back, and instoreid the waste store they leave.
    const Bill refurbish = bill(4, "disreconditionid", "st_disrecondition", "st_disreconditiondetail",
                                "disreconditiondetailid", "billdate,opid,billtype,outstoreid,instoreid",
                                QStringLiteral("'2026-06-02',57,1,%1,%2").arg(storeB).arg(waste),
                                "goodsid,qty,price,goodsamount", {QStringLiteral("%1,2,0,0").arg(goods)});
    // 乙仓 holds 6, so the shortage can only be in the waste store, which is empty until the scrap
    // is audited.
    step("refurbish before anything is scrapped", audit(refurbish), false, "【空调】库存不足");
    step("scrap 3", audit(scrap), true);
    step("refurbish 2 into 乙仓", audit(refurbish), true);
    // Of the 3 scrapped, 2 have gone back and 1 is left in the waste store, too few to take the
    // scrap back.
    step("the scrap un-audited while 2 came back", unaudit(scrap), false, "库存不足，不能反审核");
    step("the refurbish un-audited", unaudit(refurbish), true);
    step("the scrap un-audited", unaudit(scrap), true);
    step("the scrap audited again", audit(scrap), true);

    const QString combineCols = QStringLiteral("billdate,opid,billtype,storeid,goodsid,qty");
    const QString partCols = QStringLiteral("goodsid,storeid,qty,price,goodsamount");
    const Bill dismantle = bill(3, "discombinid", "st_discombin", "st_discombindetail", "discombindetailid",
                                combineCols, QStringLiteral("'2026-06-02',57,0,%1,%2,2").arg(storeB).arg(set), partCols,
                                {QStringLiteral("%1,%2,2,0,60").arg(indoor).arg(storeA),
                                 QStringLiteral("%1,%2,2,0,40").arg(outdoor).arg(storeB)});
    const Bill assemble = bill(3, "discombinid", "st_discombin", "st_discombindetail", "discombindetailid", combineCols,
                               QStringLiteral("'2026-06-02',57,1,%1,%2,1").arg(storeA).arg(set), partCols,
                               {QStringLiteral("%1,%2,1,0,0").arg(indoor).arg(storeA),
                                QStringLiteral("%1,%2,1,0,0").arg(outdoor).arg(storeB)});
    step("dismantle 2 sets of 乙仓", audit(dismantle), true);
    step("assemble 1 set in 甲仓", audit(assemble), true);
    // Can be taken back while the assembled set stands, because the opening stock of both parts
    // covers the one of each that the assembly used.
    step("the dismantle un-audited", unaudit(dismantle), true);
    step("the dismantle audited again", audit(dismantle), true);

    const Bill adjust =
        bill(5, "adjustid", "st_adjust", "st_adjustdetail", "adjustdetailid", "billdate,opid,disc", "'2026-06-03',57,1",
             "goodsid,accqty,oldprice,disc,newprice,plamount", {QStringLiteral("%1,0,0,1,17.25,0").arg(goods)});
    step("a cost adjustment of the goods", audit(adjust), true);
    // The accqty of 99 is wrong on purpose of the check: the store holds 17 after the scrap of 3.
    // The audit must still end at the counted 15, not at 15 set against 99.
    const Bill count =
        bill(2, "balid", "st_bal", "st_baldetail", "baldetailid", "billdate,opid,billtype,storeid",
             QStringLiteral("'2026-06-04',57,0,%1").arg(storeA), "goodsid,qty,accqty,price,plqty,plamount",
             {QStringLiteral("%1,15,99,1,0,0").arg(goods), QStringLiteral("%1,25,0,0,0,0").arg(indoor)});
    step("a count of 甲仓", audit(count), true);
    EXPECT_DOUBLE_EQ(stock(goods, storeA), 15);
    EXPECT_DOUBLE_EQ(stock(indoor, storeA), 25);
    // The count took the goods from 17 to 15 after the new cost was set, so the adjustment has to
    // wait until the count is un-audited.
    step("the adjustment un-audited after the count moved its goods", unaudit(adjust), false,
         "该产品调价后已有库存变动");
    step("the count un-audited", unaudit(count), true);
    step("the adjustment un-audited once the count is back", unaudit(adjust), true);
    step("the adjustment audited again", audit(adjust), true);
    step("the count audited again", audit(count), true);

    // Everything taken back, the newest first, and deleted.
    for (const Bill &b : {count, adjust, assemble, dismantle, scrap})
        step(b.table, unaudit(b), true);
    // The refurbish joins only here: it was un-audited earlier and never audited again, so it has
    // nothing left to take back but still has to be deleted.
    for (const Bill &b : {count, adjust, assemble, dismantle, scrap, refurbish})
        step(b.table, remove(b), true);
    EXPECT_EQ(figures(), before);
}

// Runs each test once per backend, with the backend's name in the test name, so a failure tells
// which database it came from.
INSTANTIATE_TEST_SUITE_P(Backends, StockCycles, ::testing::Values(db::Backend::SQLite, db::Backend::PostgreSQL),
                         [](const auto &info) { return vendrel::server::testing::backendName(info.param); });

} // namespace
