// SPDX-License-Identifier: GPL-3.0-or-later
// Stocktaking bills and cost price adjustments on both backends through the real bill
// methods: the book figures and costs are the server's, a count's book figure taken when
// its goods enter the count; the audit posts the count's variance or sets the cost, and
// the un-audit brings them back; a count's cost figures and the cost of the store rows
// its goods come from stay hidden from an operator under 2702602.
#include "common/billversion.h"
#include "common/protocol.h"
#include "server/core/billregistry.h"
#include "server/core/openlines.h"
#include "server/core/stockledger.h"
#include "server/core/testing/methodtest.h"
#include "server/tests/step_count.h"

#include <gtest/gtest.h>

#include <functional>
#include <tuple>

using namespace vendrel;
using namespace vendrel::server;
using vendrel::server::testing::MethodTest;
using vendrel::server::testing::texts;

namespace {

class StockCountTest : public MethodTest {
protected:
    void prepare() override
    {
        good = acc().insert("insert into aa_store (name, typeflag) values ('良品仓', 0)", {}, "storeid");
        other = acc().insert("insert into aa_store (name, typeflag) values ('二号仓', 0)", {}, "storeid");
        waste = acc().insert("insert into aa_store (name, typeflag) values ('废品仓', 1)", {}, "storeid");
        goods = acc().insert("insert into aa_goods (name, tablecode) values ('空调', 'K1')", {}, "goodsid");
        spare = acc().insert("insert into aa_goods (name, tablecode) values ('风扇', 'F1')", {}, "goodsid");
    }

    static QStringList header(int kind, int mode, qint64 id, const QString &cols, const QString &vals, int ins,
                              int audit)
    {
        return {"2",
                QString::number(kind),
                QString::number(mode),
                QString::number(id),
                kind == 2 ? "balid" : kind == 5 ? "adjustid" : "inoutid",
                cols,
                vals,
                QString::number(ins),
                "0",
                "0",
                "57",
                QString::number(audit),
                ""};
    }
    static QStringList rows(int kind, const QString &cols, const QStringList &values)
    {
        const QString key = kind == 2 ? "baldetailid" : kind == 5 ? "adjustdetailid" : "inoutdetailid";
        QStringList out;
        for (const QString &v : values)
            out << cols << v << key + "=0" << QString() << key;
        return out;
    }
    Answer save(const QStringList &head, QStringList ins = {}) { return saveBill(head, ins); }
    qint64 billOf(const Answer &a) { return a.status == S_OK_ ? a.result[2].toLongLong() : 0; }
    // Goods into a store by an audited in/out bill.
    void receive(qint64 what, qint64 store, const char *qty, const char *price)
    {
        const Answer a = save(header(0, 1, 0, "billdate,opid,billtype", "'2024-06-01',57,0", 1, 1),
                              rows(0, "goodsid,storeid,qty,price,goodsamount,referbilltype",
                                   {QStringLiteral("%1,%2,%3,%4,0,0").arg(what).arg(store).arg(qty, price)}));
        ASSERT_EQ(a.status, S_OK_) << a.result.value(0).toStdString() << log().toStdString();
    }
    // A count of the store: each row goods, counted, and the book figures the client shows.
    Answer countBill(qint64 store, int type, const QStringList &values, int audit)
    {
        return save(header(2, 1, 0, "billdate,opid,billtype,storeid",
                           QStringLiteral("'2024-06-02',57,%1,%2").arg(type).arg(store), int(values.size()), audit),
                    rows(2, "goodsid,qty,accqty,price,plqty,plamount", values));
    }
    Answer adjust(const QStringList &values, int audit)
    {
        return save(header(5, 1, 0, "billdate,opid,disc", "'2024-06-02',57,0.9", int(values.size()), audit),
                    rows(5, "goodsid,accqty,oldprice,disc,newprice,plamount", values));
    }
    Answer state(int kind, int operation, qint64 id)
    {
        return simple(AA_NoPassDelBill,
                      {"2", QString::number(operation), QString::number(kind), QString::number(id), "57"});
    }
    double figure(const QString &sql, const QVariantList &params = {}) { return acc().scalar(sql, params).toDouble(); }
    double stockIn(qint64 store) { return figure("select stock from aa_partstore where goodsid = ? and storeid = ?", {goods, store}); }
    double costIn(qint64 store)
    {
        return figure("select costprice from aa_partstore where goodsid = ? and storeid = ?", {goods, store});
    }
    double goodsCost() { return figure("select costprice from aa_goods where goodsid = ?", {goods}); }
    QString log() const { return fx->errorLogLines().join('\n'); }

    qint64 good = 0, other = 0, waste = 0, goods = 0, spare = 0;
};

TEST_P(StockCountTest, CountAuditTakesTheBookFiguresOfTheStoreAndUnauditRestoresThem)
{
    receive(goods, good, "10", "2.5");
    // The client's book figures (99 at 1) are stale: the audit takes the store's own.
    const qint64 id = billOf(countBill(good, 0, {QStringLiteral("%1,7,99,1,0,0").arg(goods)}, 1));
    ASSERT_GT(id, 0) << log().toStdString();
    const RowPacket r = acc().query("select accqty, plqty, price, plamount from st_baldetail where balid = ?", {id});
    ASSERT_EQ(r.rows.size(), 1);
    EXPECT_DOUBLE_EQ(r.rows[0].value(0).toDouble(), 10);
    EXPECT_DOUBLE_EQ(r.rows[0].value(1).toDouble(), -3);
    EXPECT_DOUBLE_EQ(r.rows[0].value(2).toDouble(), 2.5);
    EXPECT_DOUBLE_EQ(r.rows[0].value(3).toDouble(), -7.5);
    EXPECT_DOUBLE_EQ(stockIn(good), 7);
    EXPECT_DOUBLE_EQ(costIn(good), 2.5);

    const Answer back = state(2, 0, id);
    ASSERT_EQ(back.status, S_OK_) << back.result.value(0).toStdString();
    EXPECT_DOUBLE_EQ(stockIn(good), 10);
    EXPECT_EQ(count("select billstate from st_bal where balid = ?", {id}), 0);
    EXPECT_EQ(bills::logKind(bills::Stock, 2), 12);
}

// 300 at 0.3333 and 100 at 1 are worth 199.99 at a cost of 0.5 (0.499975 to four places): a
// count of nothing takes those 199.99 out, and its row shows them, not 400 × 0.5.
TEST_P(StockCountTest, ACountOfNothingTakesOutAndShowsWhatTheStoreWasWorth)
{
    receive(goods, good, "300", "0.3333");
    receive(goods, good, "100", "1");
    const qint64 id = billOf(countBill(good, 0, {QStringLiteral("%1,0,0,0,0,0").arg(goods)}, 1));
    ASSERT_GT(id, 0) << log().toStdString();
    const auto text = [&](const char *sql, qint64 key) {
        return Decimal::fromVariant(acc().scalar(QString::fromLatin1(sql), {key})).toString().toStdString();
    };
    EXPECT_EQ(text("select plamount from st_baldetail where balid = ?", id), "-199.99");
    EXPECT_EQ(text("select price from st_baldetail where balid = ?", id), "0.5");
    EXPECT_EQ(text("select amount from st_stocktotal where storeid = ?", good), "0");
    EXPECT_EQ(stock::check(acc()), QStringList());
}

// A count is the store as found when its rows were saved: the audit posts that variance,
// and what moved between the save and the audit stands beside it. The audit took the
// book figure again, so a sale audited meanwhile came back (the stock set to the count
// taken before it) and a receipt vanished. An audit sent again (its answer lost) is
// refused and posts nothing; the un-audit takes back only the variance, whatever moved
// since.
TEST_P(StockCountTest, MovesBetweenACountsSaveAndItsAuditStandBesideItsVariance)
{
    receive(goods, good, "10", "2.5");
    const qint64 id = billOf(countBill(good, 0, {QStringLiteral("%1,7,10,2.5,-3,-7.5").arg(goods)}, 0));
    ASSERT_GT(id, 0) << log().toStdString();
    const auto move = [&](int type, const char *qty) {
        const Answer a =
            save(header(0, 1, 0, "billdate,opid,billtype", QStringLiteral("'2024-06-03',57,%1").arg(type), 1, 1),
                 rows(0, "goodsid,storeid,qty,price,goodsamount,referbilltype",
                      {QStringLiteral("%1,%2,%3,2.5,0,0").arg(goods).arg(good).arg(qty)}));
        ASSERT_EQ(a.status, S_OK_) << a.result.value(0).toStdString() << log().toStdString();
    };
    move(1, "2"); // sold between the save and the audit
    move(0, "5"); // and received
    ASSERT_EQ(save(header(2, 0, id, {}, {}, 0, 1)).status, S_OK_) << log().toStdString();
    EXPECT_DOUBLE_EQ(figure("select accqty from st_baldetail where balid = ?", {id}), 10);
    EXPECT_DOUBLE_EQ(figure("select plqty from st_baldetail where balid = ?", {id}), -3);
    EXPECT_DOUBLE_EQ(figure("select plamount from st_baldetail where balid = ?", {id}), -7.5);
    EXPECT_DOUBLE_EQ(stockIn(good), 10) << "7 found, 2 sold since, 5 received since";

    const Answer again = save(header(2, 0, id, {}, {}, 0, 1));
    EXPECT_EQ(again.status, E_FAIL_);
    EXPECT_EQ(again.result.value(0), QStringLiteral("单据已审核！"));
    EXPECT_DOUBLE_EQ(stockIn(good), 10) << "a second audit posts nothing";
    EXPECT_EQ(count("select count(*) from st_stockjournal where family = 2 and kind = 2 and billid = ?", {id}), 1);

    move(1, "9");
    ASSERT_EQ(state(2, 0, id).status, S_OK_) << log().toStdString();
    EXPECT_DOUBLE_EQ(stockIn(good), 4) << "the 3 the count took out come back onto the 1 left";
    EXPECT_EQ(state(2, 0, id).result.value(0), QStringLiteral("单据未审核！"));
    EXPECT_DOUBLE_EQ(stockIn(good), 4);
    move(1, "2");
    const Answer short_ = save(header(2, 0, id, {}, {}, 0, 1));
    EXPECT_EQ(short_.status, E_FAIL_);
    EXPECT_EQ(short_.result.value(0), QStringLiteral("【空调】库存不足！"))
        << "more sold since than the count left: the count is counted again";
    EXPECT_DOUBLE_EQ(stockIn(good), 2);
    EXPECT_EQ(count("select billstate from st_bal where balid = ?", {id}), 0);
    move(0, "2");
    ASSERT_EQ(save(header(2, 0, id, {}, {}, 0, 1)).status, S_OK_) << log().toStdString();
    EXPECT_DOUBLE_EQ(stockIn(good), 1) << "audited again, the count takes out its 3 once more";
    EXPECT_EQ(stock::check(acc()), QStringList());
}

// Two open counts of one goods in a store (one taken before a sale of 2, one after)
// find the same loss of 3; whichever is audited first, the other then compares with the
// book that holds it and posts nothing more, where each posted its own 3. Taken back,
// the first gives the other open count its book figure back; a goods only one of them
// lists, or another store's count, is not touched. Once both are audited the first is
// not taken back before the second: the stock would rise by the loss the second found
// too.
TEST_P(StockCountTest, TwoCountsOfOneGoodsFindItsLossOnce)
{
    fx->clock().set(QDateTime(QDate(2024, 6, 3), QTime(9, 0)));
    const auto auditNow = [&](qint64 id) {
        fx->clock().advance(1000);
        return save(header(2, 0, id, {}, {}, 0, 1));
    };
    for (const bool earlierFirst : {true, false}) {
        SCOPED_TRACE(earlierFirst ? "the earlier count audited first" : "the later count audited first");
        const qint64 g = acc().insert(
            "insert into aa_goods (name, tablecode) values (?, ?)",
            {QStringLiteral("电视%1").arg(int(earlierFirst)), QStringLiteral("T%1").arg(int(earlierFirst))}, "goodsid");
        const qint64 p = acc().insert(
            "insert into aa_goods (name, tablecode) values (?, ?)",
            {QStringLiteral("配件%1").arg(int(earlierFirst)), QStringLiteral("P%1").arg(int(earlierFirst))}, "goodsid");
        receive(g, good, "10", "2.5");
        receive(p, good, "4", "1");
        receive(g, other, "6", "2.5");
        const qint64 earlier = billOf(
            countBill(good, 0, {QStringLiteral("%1,7,0,0,0,0").arg(g), QStringLiteral("%1,3,0,0,0,0").arg(p)}, 0));
        const Answer sold = save(header(0, 1, 0, "billdate,opid,billtype", "'2024-06-03',57,1", 1, 1),
                                 rows(0, "goodsid,storeid,qty,price,goodsamount,referbilltype",
                                      {QStringLiteral("%1,%2,2,0,0,0").arg(g).arg(good)}));
        ASSERT_EQ(sold.status, S_OK_) << sold.result.value(0).toStdString() << log().toStdString();
        const qint64 later = billOf(countBill(good, 0, {QStringLiteral("%1,5,0,0,0,0").arg(g)}, 0));
        const qint64 elsewhere = billOf(countBill(other, 0, {QStringLiteral("%1,5,0,0,0,0").arg(g)}, 0));
        ASSERT_GT(earlier * later * elsewhere, 0) << log().toStdString();
        const auto row = [&](qint64 bill, qint64 what) {
            const RowPacket r = acc().query(
                "select accqty, plqty, plamount from st_baldetail where balid = ? and goodsid = ?", {bill, what});
            return std::tuple(r.rows.value(0).value(0).toDouble(), r.rows.value(0).value(1).toDouble(),
                              r.rows.value(0).value(2).toDouble());
        };
        const auto in = [&](qint64 what, qint64 store) {
            return figure("select stock from aa_partstore where goodsid = ? and storeid = ?", {what, store});
        };
        const qint64 first = earlierFirst ? earlier : later, second = earlierFirst ? later : earlier;
        ASSERT_EQ(auditNow(first).status, S_OK_) << log().toStdString();
        EXPECT_DOUBLE_EQ(in(g, good), 5);
        EXPECT_EQ(row(second, g), std::tuple(earlierFirst ? 5.0 : 7.0, 0.0, 0.0)) << "the loss is on the book now";
        EXPECT_EQ(row(elsewhere, g), std::tuple(6.0, -1.0, -2.5));
        if (!earlierFirst)
            EXPECT_EQ(row(earlier, p), std::tuple(4.0, -1.0, -1.0)) << "goods the audited count did not list";

        ASSERT_EQ(state(2, 0, first).status, S_OK_) << log().toStdString();
        EXPECT_DOUBLE_EQ(in(g, good), 8);
        EXPECT_EQ(row(second, g), std::tuple(earlierFirst ? 8.0 : 10.0, -3.0, -7.5)) << "its own book back";
        ASSERT_EQ(auditNow(first).status, S_OK_) << log().toStdString();
        ASSERT_EQ(auditNow(second).status, S_OK_) << log().toStdString();
        EXPECT_DOUBLE_EQ(in(g, good), 5) << "both audited: 10 received, 2 sold, 3 lost";
        EXPECT_DOUBLE_EQ(in(p, good), 3);
        ASSERT_EQ(auditNow(elsewhere).status, S_OK_) << log().toStdString();
        EXPECT_DOUBLE_EQ(in(g, other), 5);

        const Answer refused = state(2, 0, first);
        EXPECT_EQ(refused.status, E_FAIL_);
        EXPECT_EQ(refused.result.value(0),
                  QStringLiteral("产品【电视%1】在该单审核后已再次盘点，不能反审核！").arg(int(earlierFirst)));
        EXPECT_DOUBLE_EQ(in(g, good), 5);
        ASSERT_EQ(state(2, 0, second).status, S_OK_) << log().toStdString();
        ASSERT_EQ(state(2, 0, first).status, S_OK_) << log().toStdString();
        EXPECT_DOUBLE_EQ(in(g, good), 8) << "10 received, 2 sold";
        EXPECT_DOUBLE_EQ(in(p, good), 4);
        EXPECT_EQ(row(earlier, g), std::tuple(10.0, -3.0, -7.5));
        EXPECT_EQ(row(later, g), std::tuple(8.0, -3.0, -7.5));
    }
    EXPECT_EQ(stock::check(acc()), QStringList());
}

// A row changed in the editor keeps the book figure of the goods it counted, as the
// editor shows it: the change took the store's stock again, so that a typed correction
// of a count made before a sale set the stock back to before the sale. A row changed to
// other goods counts those as the store holds them then.
// The audit of a count, and its un-audit, move the book figures of the other open counts
// of the store that list its goods: those counts are written, and a window that read
// one before acts on it only once it has read it again. An audit sent with the version
// read before is refused and posts nothing; a count the audit left alone keeps its
// version.
TEST_P(StockCountTest, ACountWhoseBookAnotherCountsAuditMovedIsReadAgainBeforeItActs)
{
    receive(goods, good, "10", "2.5");
    receive(spare, good, "4", "1");
    const qint64 first = billOf(countBill(good, 0, {QStringLiteral("%1,8,0,0,0,0").arg(goods)}, 0));
    const qint64 second = billOf(countBill(good, 0, {QStringLiteral("%1,7,0,0,0,0").arg(goods)}, 0));
    const qint64 apart = billOf(countBill(good, 0, {QStringLiteral("%1,4,0,0,0,0").arg(spare)}, 0));
    ASSERT_GT(first * second * apart, 0) << log().toStdString();
    const auto version = [&](qint64 id) {
        return acc().scalar("select billversion from st_bal where balid = ?", {id}).toLongLong();
    };
    const auto auditAsRead = [&](qint64 id, qint64 read) {
        QStringList head = header(2, 0, id, {}, {}, 0, 1);
        while (head.size() < 16)
            head << QString();
        return save(head << QString::number(read));
    };
    const qint64 read = version(second), apartRead = version(apart);
    for (const int step : {0, 1}) { // the first count's audit, then its un-audit
        SCOPED_TRACE(step == 0 ? "audit" : "un-audit");
        const qint64 before = version(second);
        ASSERT_EQ((step == 0 ? save(header(2, 0, first, {}, {}, 0, 1)) : state(2, 0, first)).status, S_OK_)
            << log().toStdString();
        EXPECT_GT(version(second), before) << "its book figure moved";
        EXPECT_EQ(version(apart), apartRead) << "no goods in common";
    }
    ASSERT_EQ(save(header(2, 0, first, {}, {}, 0, 1)).status, S_OK_) << log().toStdString();
    const Answer stale = auditAsRead(second, read);
    EXPECT_EQ(stale.status, E_FAIL_);
    EXPECT_EQ(stale.result.value(0), vendrel::billversion::kBillChangedMeanwhile);
    EXPECT_DOUBLE_EQ(stockIn(good), 8) << "the second count posted nothing";
    const Answer fresh = auditAsRead(second, version(second));
    ASSERT_EQ(fresh.status, S_OK_) << fresh.result.value(0).toStdString() << log().toStdString();
    EXPECT_DOUBLE_EQ(stockIn(good), 7) << "what it found beyond the first";
    ASSERT_EQ(auditAsRead(apart, apartRead).status, S_OK_) << log().toStdString();
}

TEST_P(StockCountTest, AChangedRowKeepsTheBookFigureOfTheGoodsItCounted)
{
    receive(goods, good, "10", "2.5");
    receive(spare, good, "4", "1");
    const qint64 id = billOf(countBill(good, 0, {QStringLiteral("%1,7,10,2.5,-3,-7.5").arg(goods)}, 0));
    ASSERT_GT(id, 0) << log().toStdString();
    const Answer sold = save(header(0, 1, 0, "billdate,opid,billtype", "'2024-06-03',57,1", 2, 1),
                             rows(0, "goodsid,storeid,qty,price,goodsamount,referbilltype",
                                  {QStringLiteral("%1,%2,2,0,0,0").arg(goods).arg(good),
                                   QStringLiteral("%1,%2,1,0,0,0").arg(spare).arg(good)}));
    ASSERT_EQ(sold.status, S_OK_) << sold.result.value(0).toStdString() << log().toStdString();
    const QString row =
        QStringLiteral("baldetailid=%1")
            .arg(acc().scalar("select baldetailid from st_baldetail where balid = ?", {id}).toLongLong());
    const auto change = [&](const QString &set) {
        QStringList head = header(2, 0, id, {}, {}, 0, 0);
        head[8] = "1";
        const Answer a = call(AA_EditBill,
                              {texts(head), texts({QString()}), texts({set, row, "baldetailid=0", row, QString()}),
                               texts({QString()}), QVariant()},
                              4);
        ASSERT_EQ(a.status, S_OK_) << a.result.value(0).toStdString() << log().toStdString();
    };
    const auto figures = [&] {
        const RowPacket r = acc().query("select goodsid, accqty, plqty from st_baldetail where balid = ?", {id});
        return std::tuple(r.rows.value(0).value(0).toLongLong(), r.rows.value(0).value(1).toDouble(),
                          r.rows.value(0).value(2).toDouble());
    };
    change("qty=6,accqty=99,plqty=0");
    EXPECT_EQ(figures(), std::tuple(goods, 10.0, -4.0)) << "the 6 found before the sale of 2";
    change("remark='复盘'");
    EXPECT_EQ(figures(), std::tuple(goods, 10.0, -4.0));
    change(QStringLiteral("goodsid=%1,qty=2").arg(spare));
    EXPECT_EQ(figures(), std::tuple(spare, 3.0, -1.0)) << "other goods: the store's stock now";
    change(QStringLiteral("goodsid=%1,qty=6").arg(goods));
    EXPECT_EQ(figures(), std::tuple(goods, 8.0, -2.0));
    change("qty=5");
    ASSERT_EQ(save(header(2, 0, id, {}, {}, 0, 1)).status, S_OK_) << log().toStdString();
    EXPECT_DOUBLE_EQ(stockIn(good), 5);
    EXPECT_EQ(stock::check(acc()), QStringList());
}

// An open count reserves its shortfall against the store's book figure. The row kept the
// book figure and price the client sent, so that a stale or made-up figure reserved stock
// that was there to sell (99 booked), or none of what the count missed (the count itself
// booked); every save of a row now takes the store's stock and cost.
TEST_P(StockCountTest, AnOpenCountReservesItsShortfallByTheStoresFiguresNotTheClients)
{
    receive(goods, good, "10", "2.5");
    const auto reserved = [&] {
        return openlines::perGoodsAndStore(acc(), openlines::Kind::Reserved, {goods}).value({goods, good}).toDouble();
    };
    const auto expectRow = [&](qint64 id, double variance) {
        const RowPacket r =
            acc().query("select accqty, price, plqty, plamount from st_baldetail where balid = ?", {id});
        ASSERT_EQ(r.rows.size(), 1);
        EXPECT_DOUBLE_EQ(r.rows[0].value(0).toDouble(), 10);
        EXPECT_DOUBLE_EQ(r.rows[0].value(1).toDouble(), 2.5);
        EXPECT_DOUBLE_EQ(r.rows[0].value(2).toDouble(), variance);
        EXPECT_DOUBLE_EQ(r.rows[0].value(3).toDouble(), variance * 2.5);
        EXPECT_DOUBLE_EQ(reserved(), -variance);
    };
    struct Case {
        const char *what;
        const char *row; // goodsid,qty,accqty,price,plqty,plamount after the goods
    } cases[] = {
        {"a stale book figure", "7,99,1,-92,-92"},
        {"the count as its own book figure", "7,7,2.5,0,0"},
        {"no figures", "7,0,0,0,0"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const qint64 id = billOf(countBill(good, 0, {QStringLiteral("%1,%2").arg(goods).arg(c.row)}, 0));
        ASSERT_GT(id, 0) << log().toStdString();
        expectRow(id, -3);
        ASSERT_EQ(state(2, 1, id).status, S_OK_) << log().toStdString();
        EXPECT_DOUBLE_EQ(reserved(), 0);
    }

    // A changed row takes the store's figures again, whatever the change sends.
    const qint64 id = billOf(countBill(good, 0, {QStringLiteral("%1,7,10,2.5,-3,-7.5").arg(goods)}, 0));
    ASSERT_GT(id, 0) << log().toStdString();
    QStringList head = header(2, 0, id, {}, {}, 0, 0);
    head[8] = "1";
    const QString row =
        QStringLiteral("baldetailid=%1")
            .arg(acc().scalar("select baldetailid from st_baldetail where balid = ?", {id}).toLongLong());
    const Answer changed =
        call(AA_EditBill,
             {texts(head), texts({QString()}),
              texts({"qty=6,accqty=6,price=0,plqty=0,plamount=0", row, "baldetailid=0", row, QString()}),
              texts({QString()}), QVariant()},
             4);
    ASSERT_EQ(changed.status, S_OK_) << changed.result.value(0).toStdString() << log().toStdString();
    expectRow(id, -4);
    EXPECT_DOUBLE_EQ(stockIn(good), 10) << "an open count moves nothing";
}

// Two open counts of one store that both list a goods found one shortfall: the newest
// reserves what it found missing, the older nothing (each reserved its own, and 10 at
// hand with 7 and 8 counted held 5 of them from sale). A count of another store, or of
// other goods, reserves as before; once the newest goes, the older reserves again.
TEST_P(StockCountTest, OpenCountsOfAStoreReserveAGoodsShortfallOnce)
{
    receive(goods, good, "10", "2.5");
    receive(spare, good, "4", "1");
    receive(goods, other, "6", "2.5");
    const auto reserved = [&](qint64 what, qint64 store) {
        return openlines::perGoodsAndStore(acc(), openlines::Kind::Reserved, {what}).value({what, store}).toDouble();
    };
    const qint64 first = billOf(
        countBill(good, 0, {QStringLiteral("%1,7,0,0,0,0").arg(goods), QStringLiteral("%1,3,0,0,0,0").arg(spare)}, 0));
    const qint64 second = billOf(countBill(good, 0, {QStringLiteral("%1,8,0,0,0,0").arg(goods)}, 0));
    const qint64 elsewhere = billOf(countBill(other, 0, {QStringLiteral("%1,5,0,0,0,0").arg(goods)}, 0));
    ASSERT_GT(first * second * elsewhere, 0) << log().toStdString();
    EXPECT_DOUBLE_EQ(reserved(goods, good), 2) << "the newest count's shortfall alone";
    EXPECT_DOUBLE_EQ(reserved(spare, good), 1) << "goods only the older count lists";
    EXPECT_DOUBLE_EQ(reserved(goods, other), 1);
    const RowPacket lines =
        acc().query(QStringLiteral("select referbillid, qty from (%1) a where goodsid = ? and storeid = ?")
                        .arg(openlines::lines(openlines::Kind::Reserved)),
                    {goods, good});
    ASSERT_EQ(lines.rows.size(), 1);
    EXPECT_EQ(lines.rows[0].value(0).toLongLong(), second);

    ASSERT_EQ(state(2, 1, second).status, S_OK_) << log().toStdString();
    EXPECT_DOUBLE_EQ(reserved(goods, good), 3) << "the older count once the newer is gone";
    ASSERT_EQ(save(header(2, 0, first, {}, {}, 0, 1)).status, S_OK_) << log().toStdString();
    EXPECT_DOUBLE_EQ(reserved(goods, good), 0);
    EXPECT_DOUBLE_EQ(stockIn(good), 7);
}

// A surplus comes in at the store's cost where the store has one, else at the goods'
// cost: a store row that holds no stock and no cost (one the goods editor made for the
// store's limits or place) has none. Such a row gave the surplus a cost of 0, and the
// goods' cost fell with it (5 at 2.5 and 2 at 0: 1.7857), where a store without a row
// took the goods' 2.5.
TEST_P(StockCountTest, ASurplusInAStoreWithoutACostComesInAtTheGoodsCost)
{
    // The counted store's row of goods g before the count.
    const auto storeRow = [&](qint64 g, const char *stock, const char *cost) {
        acc().exec("insert into aa_partstore (goodsid, storeid, stock, costprice) values (?, ?, ?, ?)",
                   {g, good, QString::fromLatin1(stock), QString::fromLatin1(cost)});
    };
    const struct {
        const char *what;
        std::function<void(qint64 g)> before;
        double price, goodsCost; // of the surplus of 2; the goods' cost after it
    } cases[] = {
        {"no row of the store", [](qint64) {}, 2.5, 2.5},
        {"a row at nothing", [&](qint64 g) { storeRow(g, "0", "0"); }, 2.5, 2.5},
        {"a row emptied at a cost of its own", [&](qint64 g) { storeRow(g, "0", "3"); }, 3, 2.6429},
        {"a row holding stock at a cost of 0", [&](qint64 g) { receive(g, good, "1", "0"); }, 0, 1.5625},
    };
    int n = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        ++n;
        const qint64 g = acc().insert("insert into aa_goods (name, tablecode) values (?, ?)",
                                      {QStringLiteral("配件%1").arg(n), QStringLiteral("P%1").arg(n)}, "goodsid");
        receive(g, other, "5", "2.5");
        c.before(g);
        const double book =
            figure("select coalesce(sum(stock), 0) from aa_partstore where goodsid = ? and storeid = ?", {g, good});
        const qint64 id = billOf(countBill(good, 0, {QStringLiteral("%1,%2,0,0,0,0").arg(g).arg(book + 2)}, 1));
        ASSERT_GT(id, 0) << log().toStdString();
        EXPECT_DOUBLE_EQ(figure("select price from st_baldetail where balid = ?", {id}), c.price);
        EXPECT_DOUBLE_EQ(figure("select plamount from st_baldetail where balid = ?", {id}), 2 * c.price);
        EXPECT_DOUBLE_EQ(figure("select costprice from aa_partstore where goodsid = ? and storeid = ?", {g, good}),
                         c.price);
        EXPECT_DOUBLE_EQ(figure("select costprice from aa_goods where goodsid = ?", {g}), c.goodsCost);
    }
}

// A count's un-audit gives the goods back the cost they had. A surplus found in a store
// that never held the goods comes in at the goods' cost (2.5, all sold out of the other
// store); taken back, it left the goods, held in no store, at the 0 of the store row it
// had made, and audited again the surplus came in at that 0.
TEST_P(StockCountTest, TheUnauditOfASurplusInANewStoreGivesTheGoodsTheirCostBack)
{
    receive(goods, other, "5", "2.5");
    const Answer sold = save(header(0, 1, 0, "billdate,opid,billtype", "'2024-06-03',57,1", 1, 1),
                             rows(0, "goodsid,storeid,qty,price,goodsamount,referbilltype",
                                  {QStringLiteral("%1,%2,5,0,0,0").arg(goods).arg(other)}));
    ASSERT_EQ(sold.status, S_OK_) << sold.result.value(0).toStdString() << log().toStdString();
    ASSERT_DOUBLE_EQ(goodsCost(), 2.5);
    const qint64 id = billOf(countBill(good, 0, {QStringLiteral("%1,3,0,0,0,0").arg(goods)}, 1));
    ASSERT_GT(id, 0) << log().toStdString();
    EXPECT_DOUBLE_EQ(stockIn(good), 3);
    EXPECT_DOUBLE_EQ(costIn(good), 2.5);
    ASSERT_EQ(state(2, 0, id).status, S_OK_) << log().toStdString();
    EXPECT_DOUBLE_EQ(stockIn(good), 0);
    EXPECT_DOUBLE_EQ(goodsCost(), 2.5);
    ASSERT_EQ(save(header(2, 0, id, {}, {}, 0, 1)).status, S_OK_) << log().toStdString();
    EXPECT_DOUBLE_EQ(figure("select plamount from st_baldetail where balid = ?", {id}), 7.5);
    EXPECT_DOUBLE_EQ(costIn(good), 2.5);
    EXPECT_EQ(stock::check(acc()), QStringList());
}

TEST_P(StockCountTest, CountPostsSurplusAtCostAndNothingForAnEqualCount)
{
    receive(goods, good, "4", "3");
    receive(spare, good, "2", "5");
    const qint64 id =
        billOf(countBill(good, 0, {QStringLiteral("%1,6,0,0,0,0").arg(goods), QStringLiteral("%1,2,0,0,0,0").arg(spare)}, 1));
    ASSERT_GT(id, 0) << log().toStdString();
    EXPECT_DOUBLE_EQ(stockIn(good), 6);
    EXPECT_DOUBLE_EQ(costIn(good), 3) << "the surplus comes in at the store's cost";
    EXPECT_DOUBLE_EQ(figure("select plamount from st_baldetail where balid = ? and goodsid = ?", {id, goods}), 6);
    EXPECT_EQ(count("select count(*) from st_stockjournal where family = 2 and kind = 2 and billid = ?", {id}), 1)
        << "an unchanged count posts nothing";
}

TEST_P(StockCountTest, SaveRefusesWhatIsNotACount)
{
    receive(goods, good, "3", "1");
    receive(spare, good, "1", "100000000");
    const qint64 stopped = acc().insert("insert into aa_store (name, typeflag, useflag) values ('停仓', 0, 1)", {}, "storeid");
    const qint64 stoppedGoods =
        acc().insert("insert into aa_goods (name, tablecode, useflag) values ('旧风扇', 'F2', 1)", {}, "goodsid");
    struct Case {
        const char *what;
        qint64 store;
        int type;
        QStringList rows;
        const char *message;
    } cases[] = {
        {"a waste store counted as good goods",
         waste,
         0,
         {QStringLiteral("%1,1,0,0,0,0").arg(goods)},
         "仓库【废品仓】不是良品仓库！"},
        {"a good store counted as waste",
         good,
         1,
         {QStringLiteral("%1,1,0,0,0,0").arg(goods)},
         "仓库【良品仓】不是废品仓库！"},
        {"a stopped store", stopped, 0, {QStringLiteral("%1,1,0,0,0,0").arg(goods)}, "仓库【停仓】已停用！"},
        {"no store", 0, 0, {QStringLiteral("%1,1,0,0,0,0").arg(goods)}, "盘点仓库不能为空，请重新选择！"},
        {"a count of neither store type", good, 2, {QStringLiteral("%1,1,0,0,0,0").arg(goods)}, "单据类型错误！"},
        // Goods another clerk removed or stopped since the window opened.
        {"goods not on file", good, 0, {QStringLiteral("987654,1,0,0,0,0")}, "产品不存在！"},
        {"stopped goods", good, 0, {QStringLiteral("%1,1,0,0,0,0").arg(stoppedGoods)}, "产品【旧风扇】已停用！"},
        {"a negative count",
         good,
         0,
         {QStringLiteral("%1,-1,0,0,0,0").arg(goods)},
         "产品【空调】的实盘数量不能小于零！"},
        {"the same goods twice",
         good,
         0,
         {QStringLiteral("%1,1,0,0,0,0").arg(goods), QStringLiteral("%1,2,0,0,0,0").arg(goods)},
         "产品【空调】在明细中重复，请删除重复的行！"},
        // Each figure fits its column, the variance's amount at the store's cost would not
        // (and wrapped in 64 bits).
        {"an amount beyond what a column holds",
         good,
         0,
         {QStringLiteral("%1,100000000,0,0,0,0").arg(spare)},
         "产品【风扇】的数量、单价或金额太大！"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const qint64 before = count("select count(*) from st_bal");
        const Answer a = countBill(c.store, c.type, c.rows, 0);
        EXPECT_EQ(a.status, E_FAIL_);
        EXPECT_EQ(a.result.value(0), QString::fromUtf8(c.message));
        EXPECT_EQ(count("select count(*) from st_bal"), before) << "nothing written";
    }
    EXPECT_DOUBLE_EQ(stockIn(good), 3);
}

TEST_P(StockCountTest, AdjustmentRevaluesEveryStoreAndUnauditPutsTheOldCostsBack)
{
    receive(goods, good, "5", "10");
    receive(goods, other, "0.5", "10");
    const qint64 id = billOf(adjust({QStringLiteral("%1,1,1,0.9,9,0").arg(goods)}, 1));
    ASSERT_GT(id, 0) << log().toStdString();
    const RowPacket r = acc().query("select accqty, oldprice, plamount from st_adjustdetail where adjustid = ?", {id});
    EXPECT_DOUBLE_EQ(r.rows[0].value(0).toDouble(), 5.5) << "the goods' stock at the audit";
    EXPECT_DOUBLE_EQ(r.rows[0].value(1).toDouble(), 10);
    EXPECT_DOUBLE_EQ(r.rows[0].value(2).toDouble(), -5.5);
    EXPECT_DOUBLE_EQ(costIn(good), 9);
    EXPECT_DOUBLE_EQ(costIn(other), 9);
    EXPECT_DOUBLE_EQ(goodsCost(), 9);
    EXPECT_DOUBLE_EQ(stockIn(good), 5) << "no quantity moves";

    const Answer back = state(5, 0, id);
    ASSERT_EQ(back.status, S_OK_) << back.result.value(0).toStdString();
    EXPECT_DOUBLE_EQ(costIn(good), 10);
    EXPECT_DOUBLE_EQ(costIn(other), 10);
    EXPECT_DOUBLE_EQ(goodsCost(), 10);
    EXPECT_EQ(bills::logKind(bills::Stock, 5), 16);
}

// An adjustment counts the goods' good stock (goodstock) and revalues that: a waste
// store keeps the cost its waste came in at (it took the new cost too, 3 units at 2
// worth 30 more in the journal than the bill's 8). The row's amount is the change of
// value the journal booked, also where the stores' costs differ from the goods' average
// (1 at 1 and 2 at 2, an average of 1.6667: revalued at 3 they gain 4, not 3.9999).
TEST_P(StockCountTest, AnAdjustmentRevaluesTheGoodStockItCountsAndTellsTheJournalsChange)
{
    receive(goods, good, "4", "10");
    receive(goods, waste, "3", "2");
    receive(spare, good, "1", "1");
    receive(spare, other, "2", "2");
    const qint64 id =
        billOf(adjust({QStringLiteral("%1,0,0,1,12,0").arg(goods), QStringLiteral("%1,0,0,1,3,0").arg(spare)}, 1));
    ASSERT_GT(id, 0) << log().toStdString();
    const struct {
        const char *what;
        qint64 goods;
        double accqty, oldprice, plamount;
    } rows[] = {
        {"good and waste stock", goods, 4, 10, 8},
        {"stores of two costs", spare, 3, 1.6667, 4},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.what);
        const RowPacket got = acc().query(
            "select accqty, oldprice, plamount from st_adjustdetail where adjustid = ? and goodsid = ?", {id, r.goods});
        ASSERT_EQ(got.rows.size(), 1);
        EXPECT_DOUBLE_EQ(got.rows[0].value(0).toDouble(), r.accqty);
        EXPECT_DOUBLE_EQ(got.rows[0].value(1).toDouble(), r.oldprice);
        EXPECT_DOUBLE_EQ(got.rows[0].value(2).toDouble(), r.plamount);
        EXPECT_DOUBLE_EQ(figure("select sum(amount) from st_stockjournal where family = 2 and kind = 5 and billid = ? "
                                "and goodsid = ?",
                                {id, r.goods}),
                         r.plamount);
    }
    EXPECT_DOUBLE_EQ(costIn(good), 12);
    EXPECT_DOUBLE_EQ(goodsCost(), 12);
    EXPECT_DOUBLE_EQ(costIn(waste), 2) << "the waste keeps its cost";
    EXPECT_EQ(stock::check(acc()), QStringList());

    const Answer back = state(5, 0, id);
    ASSERT_EQ(back.status, S_OK_) << back.result.value(0).toStdString();
    EXPECT_DOUBLE_EQ(costIn(good), 10);
    EXPECT_DOUBLE_EQ(costIn(waste), 2);
    EXPECT_DOUBLE_EQ(goodsCost(), 10);
    EXPECT_EQ(stock::check(acc()), QStringList());
}

// An open adjustment's stock, old price and amount were the ones its client sent; they
// are the goods' own at the save of the row, as at the audit.
TEST_P(StockCountTest, AnOpenAdjustmentHoldsTheGoodsOwnStockAndCostNotTheClients)
{
    receive(goods, good, "4", "2.5");
    receive(goods, other, "6", "2.5");
    for (const char *sent : {"99,1", "0,0", "10,2.5"}) {
        SCOPED_TRACE(sent);
        const qint64 id = billOf(adjust({QStringLiteral("%1,%2,1,3,-1").arg(goods).arg(sent)}, 0));
        ASSERT_GT(id, 0) << log().toStdString();
        const RowPacket r =
            acc().query("select accqty, oldprice, plamount from st_adjustdetail where adjustid = ?", {id});
        ASSERT_EQ(r.rows.size(), 1);
        EXPECT_DOUBLE_EQ(r.rows[0].value(0).toDouble(), 10);
        EXPECT_DOUBLE_EQ(r.rows[0].value(1).toDouble(), 2.5);
        EXPECT_DOUBLE_EQ(r.rows[0].value(2).toDouble(), 5);
        ASSERT_EQ(state(5, 1, id).status, S_OK_) << log().toStdString();
    }
    EXPECT_DOUBLE_EQ(goodsCost(), 2.5) << "an open adjustment sets no cost";
}

TEST_P(StockCountTest, AdjustmentUnauditIsRefusedAfterALaterMoveOfItsGoods)
{
    receive(goods, good, "5", "10");
    const qint64 id = billOf(adjust({QStringLiteral("%1,0,0,1,9,0").arg(goods)}, 1));
    ASSERT_GT(id, 0) << log().toStdString();
    EXPECT_DOUBLE_EQ(figure("select plamount from st_adjustdetail where adjustid = ?", {id}), -5);
    receive(spare, good, "1", "1");
    ASSERT_EQ(state(5, 0, id).status, S_OK_) << "another goods' move does not stop the reversal";
    ASSERT_EQ(billOf(save(header(5, 0, id, {}, {}, 0, 1))), id);
    receive(goods, good, "1", "12");
    const Answer back = state(5, 0, id);
    EXPECT_EQ(back.status, E_FAIL_);
    EXPECT_EQ(back.result.value(0), QStringLiteral("该产品调价后已有库存变动，不能反审核！"));
    EXPECT_EQ(count("select billstate from st_adjust where adjustid = ?", {id}), 1);
    EXPECT_DOUBLE_EQ(costIn(good), 9.5);
}

// Taking back a bill posted before the adjustment moves the goods after it as well,
// without leaving a journal line: the adjustment's un-audit is then refused too, where
// it used to put the cost of 6 units back on the 5 that were left.
TEST_P(StockCountTest, AdjustmentUnauditIsRefusedAfterAnEarlierBillOfItsGoodsWasTakenBack)
{
    receive(goods, good, "5", "10");
    const qint64 earlier = billOf(save(header(0, 1, 0, "billdate,opid,billtype", "'2024-06-01',57,0", 1, 1),
                                       rows(0, "goodsid,storeid,qty,price,goodsamount,referbilltype",
                                            {QStringLiteral("%1,%2,1,30,0,0").arg(goods).arg(good)})));
    ASSERT_GT(earlier, 0) << log().toStdString();
    const qint64 id = billOf(adjust({QStringLiteral("%1,0,0,1,9,0").arg(goods)}, 1));
    ASSERT_GT(id, 0) << log().toStdString();
    ASSERT_EQ(state(0, 0, earlier).status, S_OK_) << log().toStdString();
    EXPECT_DOUBLE_EQ(stockIn(good), 5);
    EXPECT_DOUBLE_EQ(costIn(good), 4.8) << "the 30 of the unit taken back leaves the 54 of the 6 revalued units";
    const Answer back = state(5, 0, id);
    EXPECT_EQ(back.status, E_FAIL_);
    EXPECT_EQ(back.result.value(0), QStringLiteral("该产品调价后已有库存变动，不能反审核！"));
    EXPECT_EQ(count("select billstate from st_adjust where adjustid = ?", {id}), 1);
    EXPECT_DOUBLE_EQ(costIn(good), 4.8);
    EXPECT_DOUBLE_EQ(goodsCost(), 4.8);
    EXPECT_EQ(stock::check(acc()), QStringList());
}

// A new cost is refused where it would leave a store's value, or its change, at 10^14 or
// more, as a movement is: 10 units at 5·10^12 revalued at 1.4·10^13 (a change of 9·10^13
// on the goods, 1.4·10^14 of value) were booked. 10^7 units of waste stock at 0 keep
// their cost whatever the goods' new one (revalued at 9·10^13 they once wrote a change
// wrapped to −4.1·10^13 in the journal).
TEST_P(StockCountTest, AdjustmentRefusesACostNoStoreValueHolds)
{
    receive(goods, good, "10", "5000000000000");
    receive(spare, waste, "10000000", "0");
    struct Case {
        const char *what;
        qint64 goods;
        const char *price, *message;
    } cases[] = {
        {"a good store's value", goods, "14000000000000", "【空调】库存金额太大！"},
        {"a waste store's stock", spare, "90000000000000", ""},
        {"a value just below", goods, "9999999999999", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const int lines = logLines();
        const Answer a = adjust({QStringLiteral("%1,0,0,1,%2,0").arg(c.goods).arg(QString::fromLatin1(c.price))}, 1);
        EXPECT_EQ(a.result.value(0), QString::fromUtf8(c.message));
        EXPECT_EQ(logLines(), lines);
        EXPECT_EQ(stock::check(acc()), QStringList());
        if (*c.message) {
            EXPECT_EQ(a.status, E_FAIL_);
            EXPECT_EQ(count("select count(*) from st_adjust"), 0);
        } else {
            ASSERT_EQ(a.status, S_OK_);
            EXPECT_DOUBLE_EQ(figure("select costprice from aa_goods where goodsid = ?", {c.goods}),
                             QString::fromLatin1(c.price).toDouble());
            if (c.goods == goods)
                EXPECT_DOUBLE_EQ(costIn(good), 9999999999999);
            EXPECT_DOUBLE_EQ(
                figure("select costprice from aa_partstore where goodsid = ? and storeid = ?", {spare, waste}), 0);
            ASSERT_EQ(state(5, 0, billOf(a)).status, S_OK_) << log().toStdString();
        }
    }
    EXPECT_DOUBLE_EQ(costIn(good), 5000000000000);
    EXPECT_DOUBLE_EQ(figure("select costprice from aa_partstore where goodsid = ? and storeid = ?", {spare, waste}), 0);
    EXPECT_EQ(count("select count(*) from st_stockjournal where family = 2 and kind = 5"), 0);
}

TEST_P(StockCountTest, AdjustmentRefusesANegativePriceAndTheSameGoodsTwice)
{
    struct Case {
        const char *what;
        QStringList rows;
        const char *message;
    } cases[] = {
        {"a negative new price", {QStringLiteral("%1,0,0,1,-1,0").arg(goods)}, "产品【空调】的调后单价不能小于零！"},
        {"the same goods twice",
         {QStringLiteral("%1,0,0,1,2,0").arg(goods), QStringLiteral("%1,0,0,1,3,0").arg(goods)},
         "产品【空调】在明细中重复，请删除重复的行！"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const Answer a = adjust(c.rows, 0);
        EXPECT_EQ(a.status, E_FAIL_);
        EXPECT_EQ(a.result.value(0), QString::fromUtf8(c.message));
    }
    EXPECT_EQ(count("select count(*) from st_adjust"), 0);
}

TEST_P(StockCountTest, ActionsFollowTheRightsOfEachKind)
{
    receive(goods, good, "5", "10");
    struct Case {
        const char *what;
        int kind;
        const char *right;
        bool ok;
    } cases[] = {
        {"count audited under the entry's right", 2, "2200907", true},
        {"count audited under the list's right", 2, "2201007", true},
        {"count audited under the adjustment's right", 2, "2201607", false},
        {"adjustment audited under the entry's right", 5, "2201507", true},
        {"adjustment audited under the list's right", 5, "2201607", true},
        {"adjustment audited under the count's right", 5, "2201007", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        actAs(1, true);
        const qint64 id = billOf(c.kind == 2 ? countBill(good, 0, {QStringLiteral("%1,5,0,0,0,0").arg(goods)}, 0)
                                             : adjust({QStringLiteral("%1,0,0,1,10,0").arg(goods)}, 0));
        ASSERT_GT(id, 0) << log().toStdString();
        actAs(operatorWith({QString::fromLatin1(c.right)}));
        const Answer a = save(header(c.kind, 0, id, {}, {}, 0, 1));
        EXPECT_EQ(a.status == S_OK_, c.ok) << a.result.value(0).toStdString();
        actAs(1, true);
        EXPECT_EQ(state(c.kind, 1, id).status, c.ok ? E_FAIL_ : S_OK_) << "only an open bill is deleted";
        if (c.ok)
            ASSERT_EQ(state(c.kind, 0, id).status, S_OK_);
    }
}

// The forms' 审核 creates and audits a count or an adjustment with the form's audit
// right alone, and saves an editor's changes with the audit; that right saves nothing
// without the audit, and the list's audit right creates nothing.
TEST_P(StockCountTest, TheFormsAuditRightAloneSavesAndAudits)
{
    receive(goods, good, "5", "10");
    const struct {
        int kind;
        const char *table, *key, *entry, *list, *add;
    } kinds[] = {{2, "st_bal", "balid", "2200907", "2201007", "2200903"},
                 {5, "st_adjust", "adjustid", "2201507", "2201607", "2201503"}};
    for (const auto &k : kinds) {
        const QString entry = QString::fromLatin1(k.entry), list = QString::fromLatin1(k.list),
                      add = QString::fromLatin1(k.add), table = QString::fromLatin1(k.table),
                      key = QString::fromLatin1(k.key);
        auto make = [&](int audit) {
            return k.kind == 2 ? countBill(good, 0, {QStringLiteral("%1,5,0,0,0,0").arg(goods)}, audit)
                               : adjust({QStringLiteral("%1,0,0,1,10,0").arg(goods)}, audit);
        };
        auto stateOf = [&](qint64 id) {
            return count(QStringLiteral("select billstate from %1 where %2 = ?").arg(table, key), {id});
        };
        expectAuditedSaveRights(table, key, entry, list, add, make, [&](qint64 id) {
            ASSERT_EQ(state(k.kind, 0, id).status, S_OK_) << log().toStdString(); // the next one counts again
        });
        actAs(1, true);
        const qint64 id = billOf(make(0));
        ASSERT_GT(id, 0) << log().toStdString();
        actAs(operatorWith({entry}));
        const Answer a = save(header(k.kind, 2, id, {}, QStringLiteral("remark='改'"), 0, 1));
        EXPECT_EQ(a.status, S_OK_) << a.result.value(0).toStdString();
        EXPECT_EQ(stateOf(id), 1);
        actAs(1, true);
        ASSERT_EQ(state(k.kind, 0, id).status, S_OK_) << log().toStdString();
    }
}

TEST_P(StockCountTest, CostFiguresOfACountAreWithheldUnder2702602)
{
    receive(goods, good, "10", "2.5");
    const qint64 id = billOf(countBill(good, 0, {QStringLiteral("%1,7,0,0,0,0").arg(goods)}, 1));
    ASSERT_GT(id, 0);
    struct Case {
        const char *who;
        QStringList codes;
        bool administrator;
        bool hidden;
    } cases[] = {
        {"restricted", {"2702602"}, false, true},
        {"not restricted", {}, false, false},
        {"administrator", {"2702602"}, true, false},
    };
    const auto rowsOf = [&] {
        return call(AA_Query, {texts({"0", "0", "99", "1", QStringLiteral(" a.balid=%1").arg(id)}), QVariant()});
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.who);
        actAs(operatorWith(c.codes), c.administrator);
        const Answer a = rowsOf();
        actAs(1, true);
        ASSERT_EQ(a.status, S_OK_) << a.result.value(0).toStdString();
        const RowPacket &rows = fx->session().queryClt;
        ASSERT_EQ(rows.rows.size(), 1);
        EXPECT_EQ(rows.value(0, QStringLiteral("price")).isNull(), c.hidden);
        EXPECT_EQ(rows.value(0, QStringLiteral("plamount")).isNull(), c.hidden);
        EXPECT_DOUBLE_EQ(rows.value(0, QStringLiteral("plqty")).toDouble(), -3);
    }
    actAs(operatorWith({"2702602"}));
    const Answer probe = call(AA_Query, {texts({"0", "0", "99", "1", QStringLiteral(" a.price > 2")}), QVariant()});
    actAs(1, true);
    EXPECT_EQ(probe.status, E_FAIL_) << "a condition on a withheld column would tell its value";
}

// An adjustment's entry works a row's new price out from its old one, which reaches an
// operator under 2702602 empty: his rows would set every cost to the rate typed. He makes
// and changes none (nothing written, no log line); he still audits and deletes one made
// by another, which take no figure from him.
TEST_P(StockCountTest, AnAdjustmentIsWrittenOnlyByThoseWhoSeeTheCosts)
{
    receive(goods, good, "10", "2.5");
    const QStringList rights{"2201503", "2201504", "2201507", "2201605", "2201607"};
    const qint64 restricted = operatorWith(QStringList(rights) << "2702602");
    const qint64 open = billOf(adjust({QStringLiteral("%1,0,0,1,3,0").arg(goods)}, 0));
    ASSERT_GT(open, 0) << log().toStdString();
    const qint64 row = count("select adjustdetailid from st_adjustdetail where adjustid = ?", {open});
    const auto rowChange = [&](const QString &set) {
        const QString cond = QStringLiteral("adjustdetailid=%1").arg(row);
        QStringList head = header(5, 0, open, {}, {}, 0, 0);
        head[8] = QStringLiteral("1");
        return call(AA_EditBill,
                    {texts(head), texts({QString()}),
                     texts({set, cond, QStringLiteral("adjustdetailid=0"), cond, QString()}), texts({QString()}),
                     QVariant()},
                    4);
    };
    struct Case {
        const char *what;
        std::function<Answer()> act;
    } cases[] = {
        {"a new adjustment, the rate taken for the price",
         [&] { return adjust({QStringLiteral("%1,0,,1,1,0").arg(goods)}, 1); }},
        {"a changed header", [&] { return save(header(5, 2, open, {}, QStringLiteral("disc=1"), 0, 0)); }},
        {"a changed row", [&] { return rowChange(QStringLiteral("disc=1,newprice=1")); }},
        {"an added row",
         [&] {
             return save(header(5, 0, open, {}, {}, 1, 0), rows(5, "goodsid,accqty,oldprice,disc,newprice,plamount",
                                                                {QStringLiteral("%1,0,0,1,1,0").arg(spare)}));
         }},
    };
    actAs(restricted);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const int lines = logLines();
        const Answer a = c.act();
        EXPECT_EQ(a.status, E_FAIL_);
        EXPECT_EQ(a.result.value(0).toStdString(), std::string("您没有此项权限，请联系管理员！"));
        EXPECT_EQ(logLines(), lines);
    }
    actAs(1, true);
    EXPECT_EQ(count("select count(*) from st_adjust"), 1);
    EXPECT_EQ(count("select count(*) from st_adjustdetail"), 1);
    EXPECT_DOUBLE_EQ(figure("select newprice from st_adjustdetail where adjustdetailid = ?", {row}), 3);
    EXPECT_DOUBLE_EQ(goodsCost(), 2.5);

    // The same rights without the restriction write; the restricted operator audits the
    // bill another made, and deletes one.
    actAs(operatorWith(rights));
    EXPECT_EQ(rowChange(QStringLiteral("newprice=4")).status, S_OK_) << log().toStdString();
    actAs(restricted);
    const Answer audited = save(header(5, 0, open, {}, {}, 0, 1));
    EXPECT_EQ(audited.status, S_OK_) << audited.result.value(0).toStdString();
    actAs(1, true);
    EXPECT_DOUBLE_EQ(goodsCost(), 4);
    const qint64 other = billOf(adjust({QStringLiteral("%1,0,0,1,5,0").arg(spare)}, 0));
    ASSERT_GT(other, 0);
    actAs(restricted);
    EXPECT_EQ(state(5, 1, other).status, S_OK_) << "deleted";
    actAs(1, true);
    EXPECT_EQ(count("select count(*) from st_adjust"), 1);
}

// The count's print (report 303) withholds what its list withholds: its rows' cost
// figures print empty under 2702602, and full for everyone else.
TEST_P(StockCountTest, ThePrintOfACountWithholdsItsCostFiguresUnder2702602)
{
    receive(goods, good, "10", "2.5");
    const qint64 id = billOf(countBill(good, 0, {QStringLiteral("%1,7,0,0,0,0").arg(goods)}, 1));
    ASSERT_GT(id, 0);
    struct Case {
        const char *who;
        QStringList codes;
        bool administrator;
        bool hidden;
    } cases[] = {
        {"restricted", {"2201006", "2702602"}, false, true},
        {"not restricted", {"2201006"}, false, false},
        {"administrator", {"2702602"}, true, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.who);
        actAs(operatorWith(c.codes), c.administrator);
        const Answer a =
            call(PR_Print, {texts({"2", "303", "1", QString::number(id), "", "1", ""})}, kNoResult);
        actAs(1, true);
        ASSERT_EQ(a.status, S_OK_) << log().toStdString();
        const RowPacket &rows = fx->session().queryClt;
        ASSERT_EQ(rows.rows.size(), 1);
        EXPECT_EQ(rows.value(0, QStringLiteral("price")).isNull(), c.hidden);
        EXPECT_EQ(rows.value(0, QStringLiteral("plamount")).isNull(), c.hidden);
        EXPECT_DOUBLE_EQ(rows.value(0, QStringLiteral("plqty")).toDouble(), -3);
    }
}

// The store rows a count's goods are picked or imported from (query 100): the store's cost
// withheld as the count's own, the goods' whole stock beside the store's.
TEST_P(StockCountTest, TheStoreRowsWithholdTheirCostUnder2702602)
{
    receive(goods, good, "10", "2.5");
    receive(goods, other, "4", "2.5");
    struct Case {
        const char *who;
        QStringList codes;
        bool administrator;
        bool hidden;
    } cases[] = {
        {"restricted", {"2702602"}, false, true},
        {"not restricted", {}, false, false},
        {"administrator", {"2702602"}, true, false},
    };
    const QString condition = QStringLiteral(" a.storeid=%1 and c.tablecode='K1' and c.useflag=0").arg(good);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.who);
        actAs(operatorWith(c.codes), c.administrator);
        const Answer a = call(AA_Query, {texts({"0", "0", "100", "1", condition}), QVariant()});
        actAs(1, true);
        ASSERT_EQ(a.status, S_OK_) << a.result.value(0).toStdString();
        const RowPacket &rows = fx->session().queryClt;
        ASSERT_EQ(rows.rows.size(), 1);
        EXPECT_EQ(rows.value(0, QStringLiteral("by_costprice")).isNull(), c.hidden);
        EXPECT_DOUBLE_EQ(rows.value(0, QStringLiteral("stock")).toDouble(), 10);
        EXPECT_DOUBLE_EQ(rows.value(0, QStringLiteral("by_goodstock")).toDouble(), 14);
    }
    actAs(operatorWith({"2702602"}));
    const Answer probe =
        call(AA_Query, {texts({"0", "0", "100", "1", QStringLiteral(" a.storeid=%1 and by_costprice > 2").arg(good)}),
                        QVariant()});
    actAs(1, true);
    EXPECT_EQ(probe.status, E_FAIL_) << "a condition on a withheld column would tell its value";
}

// An operator assigned to stores of his own counts only those: a count of another store
// is neither made, changed, deleted, audited nor un-audited by him, and an adjustment of
// goods another store holds would set that store's cost as well.
TEST_P(StockCountTest, AnOperatorWorksOnlyOnTheCountsAndCostsOfHisStores)
{
    receive(goods, good, "5", "10");
    receive(goods, other, "3", "20");
    receive(spare, good, "2", "4");
    const qint64 clerk = operatorWith({"2200903", "2200904", "2200907", "2201005", "2201007", "2201008", "2201503",
                                       "2201504", "2201507", "2201605", "2201607", "2201608"});
    acc().exec("insert into aa_staffstore (staffid, storeid) values (?, ?)", {clerk, good});
    const qint64 theirs = billOf(countBill(other, 0, {QStringLiteral("%1,3,0,0,0,0").arg(goods)}, 0));
    ASSERT_GT(theirs, 0) << log().toStdString();
    const qint64 row = count("select baldetailid from st_baldetail where balid = ?", {theirs});
    const QString notAssigned = QStringLiteral("您没有该仓库的操作权限！");
    actAs(clerk);
    const auto countChange = [&](const QString &set) {
        const QString cond = QStringLiteral("baldetailid=%1").arg(row);
        QStringList head = header(2, 0, theirs, {}, {}, 0, 0);
        head[8] = QStringLiteral("1");
        return call(AA_EditBill,
                    {texts(head), texts({QString()}),
                     texts({set, cond, QStringLiteral("baldetailid=0"), cond, QString()}), texts({QString()}),
                     QVariant()},
                    4);
    };
    struct Case {
        const char *what;
        std::function<Answer()> act;
    } cases[] = {
        {"a new count", [&] { return countBill(other, 0, {QStringLiteral("%1,1,0,0,0,0").arg(goods)}, 0); }},
        {"a changed count", [&] { return countChange(QStringLiteral("qty=1")); }},
        {"an added row",
         [&] {
             return save(header(2, 0, theirs, {}, {}, 1, 0), rows(2, "goodsid,qty,accqty,price,plqty,plamount",
                                                                  {QStringLiteral("%1,9,0,0,0,0").arg(spare)}));
         }},
        {"an audited count", [&] { return save(header(2, 0, theirs, {}, {}, 0, 1)); }},
        {"a deleted count", [&] { return state(2, 1, theirs); }},
        {"an adjustment of goods another store holds",
         [&] { return adjust({QStringLiteral("%1,0,0,1,9,0").arg(goods)}, 1); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const int lines = logLines();
        const Answer a = c.act();
        EXPECT_EQ(a.status, E_FAIL_);
        EXPECT_EQ(a.result.value(0).toStdString(), notAssigned.toStdString());
        EXPECT_EQ(logLines(), lines);
    }
    EXPECT_EQ(count("select count(*) from st_bal"), 1);
    EXPECT_DOUBLE_EQ(figure("select qty from st_baldetail where baldetailid = ?", {row}), 3);
    EXPECT_EQ(count("select count(*) from st_baldetail"), 1);
    EXPECT_EQ(count("select count(*) from st_adjust"), 0);
    EXPECT_DOUBLE_EQ(costIn(other), 20);
    EXPECT_DOUBLE_EQ(stockIn(other), 3);

    // His own store's goods he adjusts; he un-audits neither an adjustment that set another
    // store's cost nor a count of another store.
    const Answer own = adjust({QStringLiteral("%1,0,0,1,5,0").arg(spare)}, 1);
    EXPECT_EQ(own.status, S_OK_) << own.result.value(0).toStdString() << log().toStdString();
    actAs(1, true);
    const qint64 adjusted = billOf(adjust({QStringLiteral("%1,0,0,1,9,0").arg(goods)}, 1));
    ASSERT_GT(adjusted, 0) << log().toStdString();
    ASSERT_EQ(save(header(2, 0, theirs, {}, {}, 0, 1)).status, S_OK_) << log().toStdString();
    actAs(clerk);
    EXPECT_EQ(state(5, 0, adjusted).result.value(0), notAssigned);
    EXPECT_EQ(state(2, 0, theirs).result.value(0), notAssigned) << "a count that moved nothing as well";
    actAs(1, true);
    EXPECT_EQ(count("select billstate from st_bal where balid = ?", {theirs}), 1);
    EXPECT_EQ(count("select billstate from st_adjust where adjustid = ?", {adjusted}), 1);
    EXPECT_DOUBLE_EQ(costIn(other), 9);
    EXPECT_EQ(stock::check(acc()), QStringList());
}

// A saved count keeps the store it was made for, and with it its type: a header change
// to another store, of the same type or with the type changed along, is refused by name
// with nothing written; its other header columns still change.
TEST_P(StockCountTest, ACountKeepsItsStore)
{
    const qint64 id = billOf(countBill(good, 0, {QStringLiteral("%1,5,0,0,0,0").arg(goods)}, 0));
    ASSERT_GT(id, 0) << log().toStdString();
    const struct {
        const char *what;
        QString set;
    } cases[] = {
        {"another good-goods store", QStringLiteral("storeid=%1").arg(other)},
        {"a waste store, as a waste count", QStringLiteral("billtype=1,storeid=%1").arg(waste)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const Answer a = save(header(2, 2, id, {}, c.set, 0, 0));
        EXPECT_EQ(a.result.value(0), QStringLiteral("盘点仓库不能修改！")) << log().toStdString();
        EXPECT_EQ(count("select storeid from st_bal where balid = ?", {id}), good);
        EXPECT_EQ(count("select billtype from st_bal where balid = ?", {id}), 0);
    }
    EXPECT_EQ(save(header(2, 2, id, {}, QStringLiteral("remark='复盘'"), 0, 1)).status, S_OK_) << log().toStdString();
    EXPECT_EQ(count("select billstate from st_bal where balid = ?", {id}), 1);
    EXPECT_EQ(log(), QString());
}

// A count's and an adjustment's header remark takes at most 100 bytes, a Chinese
// character two, as the entry counts them, whatever the database's column would hold: a
// longer one, on a new bill or a change, is refused by name with nothing written and
// nothing logged, on both backends alike.
TEST_P(StockCountTest, ARemarkPast100BytesIsRefused)
{
    const auto cases = vendrel::server::testing::remarksAround100Bytes();
    const struct {
        int kind;
        const char *table, *key, *cols, *vals, *rowCols, *row;
    } kinds[] = {{2, "st_bal", "balid", "billdate,opid,billtype,storeid", "'2024-06-02',57,0,%1",
                  "goodsid,qty,accqty,price,plqty,plamount", "%1,5,0,0,0,0"},
                 {5, "st_adjust", "adjustid", "billdate,opid,disc", "'2024-06-02',57,1",
                  "goodsid,accqty,oldprice,disc,newprice,plamount", "%1,0,0,1,10,0"}};
    for (const auto &k : kinds) {
        SCOPED_TRACE(k.table);
        const QString table = QString::fromLatin1(k.table), key = QString::fromLatin1(k.key);
        const QString vals = QString::fromLatin1(k.vals).arg(good);
        const QStringList row = rows(k.kind, QString::fromLatin1(k.rowCols), {QString::fromLatin1(k.row).arg(goods)});
        const qint64 open = billOf(save(header(k.kind, 1, 0, QString::fromLatin1(k.cols), vals, 1, 0), row));
        ASSERT_GT(open, 0) << log().toStdString();
        for (const auto &c : cases) {
            SCOPED_TRACE(c.what);
            const qint64 bills = count(QStringLiteral("select count(*) from %1").arg(table));
            const Answer made = save(header(k.kind, 1, 0, QString::fromLatin1(k.cols) + QStringLiteral(",remark"),
                                            vals + QStringLiteral(",'%1'").arg(c.remark), 1, 0),
                                     row);
            EXPECT_EQ(made.result.value(0), c.kept ? QString() : QStringLiteral("备注内容太长！"))
                << log().toStdString();
            EXPECT_EQ(count(QStringLiteral("select count(*) from %1").arg(table)), bills + (c.kept ? 1 : 0));
            const Answer changed = save(header(k.kind, 2, open, {}, QStringLiteral("remark='%1'").arg(c.remark), 0, 0));
            EXPECT_EQ(changed.result.value(0), c.kept ? QString() : QStringLiteral("备注内容太长！"))
                << log().toStdString();
            EXPECT_EQ(
                acc().scalar(QStringLiteral("select remark from %1 where %2 = ?").arg(table, key), {open}).toString() ==
                    c.remark,
                c.kept);
            EXPECT_EQ(log(), QString());
        }
    }
}

// Each row is its bill's only row of its goods, checked at its save and again at the
// audit: the check finds the row by bill and goods, so that a count of a whole store
// costs each of its rows no more than a count of a shelf does.
TEST_P(StockCountTest, ARowOfALongCountOrAdjustmentIsCheckedInTheStepsOfAShortOne)
{
    struct Case {
        const char *what;
        int kind;
        const char *rows, *index;
    } cases[] = {
        {"a count", 2, "st_baldetail", "st_baldetail_billgoods"},
        {"an adjustment", 5, "st_adjustdetail", "st_adjustdetail_billgoods"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Of each size: the steps of the save and of the audit, per row. The first bill also
        // reads what the server keeps of the tables for the next ones; the other two compare.
        QList<double> perRow[2];
        for (const int n : {1, 10, 1000}) {
            SCOPED_TRACE(n);
            const QString prefix = QStringLiteral("%1-%2-").arg(c.kind).arg(n);
            acc().exec(QStringLiteral("insert into aa_goods (name, tablecode, goodstock, costprice) with recursive "
                                      "n(i) as (select 1 union all select i + 1 from n where i < %1) select '%2' || i, "
                                      "'%2' || i, 5, 2 from n")
                           .arg(n)
                           .arg(prefix));
            acc().exec("insert into aa_partstore (goodsid, storeid, stock, costprice) select goodsid, ?, 5, 2 from "
                       "aa_goods where tablecode like ?",
                       {good, prefix + "%"});
            // A count finds 4, 5 or 6 of the 5 each goods holds, by the number of its code.
            QStringList values;
            const RowPacket made =
                acc().query("select goodsid, tablecode from aa_goods where tablecode like ?", {prefix + "%"});
            ASSERT_EQ(made.rows.size(), n);
            for (const auto &g : made.rows)
                values << (c.kind == 2 ? QStringLiteral("%1,%2,0,0,0,0")
                                             .arg(g.value(0).toLongLong())
                                             .arg(4 + g.value(1).toString().mid(prefix.size()).toInt() % 3)
                                       : QStringLiteral("%1,0,0,1,3,0").arg(g.value(0).toLongLong()));
            qint64 id = 0;
            {
                const StatementWork work(acc());
                id = billOf(c.kind == 2 ? countBill(good, 0, values, 0) : adjust(values, 0));
                perRow[0] << double(work.steps()) / n;
            }
            ASSERT_GT(id, 0) << log().toStdString();
            {
                const StatementWork work(acc());
                ASSERT_EQ(save(header(c.kind, 0, id, {}, {}, 0, 1)).status, S_OK_) << log().toStdString();
                perRow[1] << double(work.steps()) / n;
            }
            // Every row was posted: the counted stock, or the new cost in the store.
            const QString posted = c.kind == 2
                                       ? QStringLiteral("s.stock = 4 + cast(substr(g.tablecode, %1) as integer) % 3")
                                             .arg(prefix.size() + 1)
                                       : QStringLiteral("s.costprice = 3 and g.costprice = 3");
            EXPECT_EQ(count("select count(*) from aa_partstore s join aa_goods g on g.goodsid = s.goodsid where "
                            "g.tablecode like ? and " +
                                posted,
                            {prefix + "%"}),
                      n);
        }
        for (const int step : {0, 1})
            EXPECT_LE(perRow[step][2], 2 * perRow[step][1] + 50)
                << (step == 0 ? "the save" : "the audit") << ", of the short bill " << perRow[step][1];
        expectThePlanUses(acc(), QString::fromLatin1(c.rows),
                          QStringLiteral("select count(*) from %1 where %2 = 1 and goodsid = 1")
                              .arg(c.rows, c.kind == 2 ? "balid" : "adjustid"),
                          QString::fromLatin1(c.index));
    }
}

INSTANTIATE_TEST_SUITE_P(Backends, StockCountTest, ::testing::Values(db::Backend::SQLite, db::Backend::PostgreSQL),
                         [](const auto &info) { return vendrel::server::testing::backendName(info.param); });

} // namespace

// An adjustment of goods that no store holds, of goods whose stores are emptied, and one
// to a cost of 0: the rows show the goods' stock and cost at the audit and the change on
// that stock, the costs become the new one, and the un-audit gives every cost and store
// value back as it was, to the last place.
TEST_P(StockCountTest, AnAdjustmentOfGoodsWithoutStockOrToNothingComesBackExactly)
{
    const auto text = [&](const char *sql, const QVariantList &params) {
        return Decimal::fromVariant(acc().scalar(QString::fromLatin1(sql), params)).toString().toStdString();
    };
    struct Case {
        const char *what;
        std::function<void(qint64 g)> before;
        const char *newPrice, *qty, *oldPrice, *amount;
    } const cases[] = {
        {"goods no store ever held", [](qint64) {}, "7", "0", "3.3333", "0"},
        {"goods whose store is emptied",
         [&](qint64 g) {
             receive(g, good, "2", "4");
             const Answer out = save(header(0, 1, 0, "billdate,opid,billtype", "'2024-06-01',57,1", 1, 1),
                                     rows(0, "goodsid,storeid,qty,price,goodsamount,referbilltype",
                                          {QStringLiteral("%1,%2,2,0,0,0").arg(g).arg(good)}));
             ASSERT_EQ(out.status, S_OK_) << out.result.value(0).toStdString();
         },
         "7", "0", "4", "0"},
        {"a cost of nothing",
         [&](qint64 g) {
             receive(g, good, "3", "0.3333");
             receive(g, other, "1", "1");
         },
         "0", "4", "0.5", "-1.9999"}, // the 0.9999 and 1 the stores held, not 4 × 0.5
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ++n;
        const qint64 g = acc().insert("insert into aa_goods (name, tablecode, costprice) values (?, ?, 3.3333)",
                                      {QStringLiteral("调价品%1").arg(n), QStringLiteral("D%1").arg(n)}, "goodsid");
        c.before(g);
        const auto costs = [&] {
            QStringList out{QString::fromStdString(text("select costprice from aa_goods where goodsid = ?", {g}))};
            for (const auto &r :
                 acc()
                     .query("select storeid, costprice, stock from aa_partstore where goodsid = ? order "
                            "by storeid",
                            {g})
                     .rows)
                out << r.value(0).toString() + ':' + Decimal::fromVariant(r.value(1)).toString() + '/' +
                           Decimal::fromVariant(r.value(2)).toString();
            for (const auto &r :
                 acc().query("select storeid, amount from st_stocktotal where goodsid = ? order by storeid", {g}).rows)
                out << r.value(0).toString() + '=' + Decimal::fromVariant(r.value(1)).toString();
            return out;
        };
        const QStringList before = costs();
        const qint64 id = billOf(adjust({QStringLiteral("%1,0,0,1,%2,0").arg(g).arg(c.newPrice)}, 1));
        ASSERT_GT(id, 0) << log().toStdString();
        EXPECT_EQ(text("select accqty from st_adjustdetail where adjustid = ?", {id}), c.qty);
        EXPECT_EQ(text("select oldprice from st_adjustdetail where adjustid = ?", {id}), c.oldPrice);
        EXPECT_EQ(text("select plamount from st_adjustdetail where adjustid = ?", {id}), c.amount);
        EXPECT_EQ(text("select costprice from aa_goods where goodsid = ?", {g}), c.newPrice);
        EXPECT_EQ(count("select count(*) from aa_partstore where goodsid = ? and costprice <> ?", {g, c.newPrice}), 0);
        EXPECT_EQ(stock::check(acc()), QStringList());
        ASSERT_EQ(state(5, 0, id).status, S_OK_) << log().toStdString();
        EXPECT_EQ(costs(), before);
        EXPECT_EQ(stock::check(acc()), QStringList());
    }
}
