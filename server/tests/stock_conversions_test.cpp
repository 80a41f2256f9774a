// SPDX-License-Identifier: GPL-3.0-or-later
// Scrap/refurbish and dismantle/assemble bills on both backends through the real
// methods: the stores each kind takes, the stock and value their audits move against
// hand values, the stock their open bills reserve, and the un-audit bringing everything
// back.
#include "common/protocol.h"
#include "server/core/openlines.h"
#include "server/core/stockledger.h"
#include "server/core/testing/methodtest.h"
#include "server/tests/step_count.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

using namespace vendrel;
using namespace vendrel::server;
using vendrel::server::testing::MethodTest;
using vendrel::server::testing::texts;

namespace {

class StockConversionsTest : public MethodTest {
protected:
    void prepare() override
    {
        good = acc().insert("insert into aa_store (name, typeflag) values ('良品仓', 0)", {}, "storeid");
        good2 = acc().insert("insert into aa_store (name, typeflag) values ('配件仓', 0)", {}, "storeid");
        waste = acc().insert("insert into aa_store (name, typeflag) values ('废品仓', 1)", {}, "storeid");
        set =
            acc().insert("insert into aa_goods (name, tablecode, dismounting) values ('套机', 'T1', 1)", {}, "goodsid");
        plain = acc().insert("insert into aa_goods (name, tablecode) values ('空调', 'K1')", {}, "goodsid");
        indoor = acc().insert("insert into aa_goods (name, tablecode) values ('内机', 'N1')", {}, "goodsid");
        outdoor = acc().insert("insert into aa_goods (name, tablecode) values ('外机', 'W1')", {}, "goodsid");
    }

    Answer save(int kind, const QString &key, const QString &cols, const QString &vals, const QString &rowCols,
                const QStringList &rowVals, int audit)
    {
        QStringList ins;
        for (const QString &v : rowVals)
            ins << rowCols << v << key.chopped(2) + QStringLiteral("detailid=0") << QString()
                << key.chopped(2) + QStringLiteral("detailid");
        ins << QString();
        return call(AA_EditBill,
                    {texts({"2", QString::number(kind), "1", "0", key, cols, vals, QString::number(rowVals.size()), "0",
                            "0", "57", QString::number(audit), ""}),
                     texts(ins), texts({QString()}), texts({QString()}), QVariant()},
                    4);
    }
    // Stock brought in by an audited in/out bill.
    void stockIn(qint64 goodsId, qint64 storeId, const char *qty, const char *price)
    {
        const Answer a = call(AA_EditBill,
                              {texts({"2", "0", "1", "0", "inoutid", "billdate,opid,billtype", "'2024-06-01',57,0", "1",
                                      "0", "0", "57", "1", ""}),
                               texts({"goodsid,storeid,qty,price,goodsamount,referbilltype",
                                      QStringLiteral("%1,%2,%3,%4,0,0")
                                          .arg(goodsId)
                                          .arg(storeId)
                                          .arg(QString::fromLatin1(qty), QString::fromLatin1(price)),
                                      "inoutdetailid=0", "", "inoutdetailid", ""}),
                               texts({QString()}), texts({QString()}), QVariant()},
                              4);
        ASSERT_EQ(a.status, S_OK_) << log().toStdString();
    }
    Answer recondition(int type, qint64 out, qint64 in, const char *qty, int audit = 1)
    {
        return save(4, QStringLiteral("disreconditionid"),
                    QStringLiteral("billdate,opid,billtype,outstoreid,instoreid"),
                    QStringLiteral("'2024-06-01',57,%1,%2,%3").arg(type).arg(out).arg(in),
                    QStringLiteral("goodsid,qty,price,goodsamount"),
                    {QStringLiteral("%1,%2,0,0").arg(plain).arg(QString::fromLatin1(qty))}, audit);
    }
    // A dismantle (0) or assemble (1) of the head set in store good: rows indoor into
    // good, outdoor into good2, with their quantities and amounts.
    Answer combine(int type, qint64 head, const char *qty, const QStringList &rows, int audit = 1)
    {
        return save(
            3, QStringLiteral("discombinid"), QStringLiteral("billdate,opid,billtype,storeid,goodsid,qty"),
            QStringLiteral("'2024-06-01',57,%1,%2,%3,%4").arg(type).arg(good).arg(head).arg(QString::fromLatin1(qty)),
            QStringLiteral("goodsid,storeid,qty,price,goodsamount"), rows, audit);
    }
    // A component row worth amount, at the price that makes it (amount ÷ qty).
    QString part(qint64 goodsId, qint64 storeId, const char *qty, const char *amount)
    {
        const Decimal price = Decimal::parse(QString::fromLatin1(amount))
                                  .divided(Decimal::parse(QString::fromLatin1(qty)), Decimal::kPricePlaces)
                                  .value_or(Decimal());
        return QStringLiteral("%1,%2,%3,%4,%5")
            .arg(goodsId)
            .arg(storeId)
            .arg(QString::fromLatin1(qty), price.toString(), QString::fromLatin1(amount));
    }
    double figure(const QString &sql, const QVariantList &params = {}) { return acc().scalar(sql, params).toDouble(); }
    double stock(qint64 goodsId, qint64 storeId)
    {
        return figure("select stock from aa_partstore where goodsid = ? and storeid = ?", {goodsId, storeId});
    }
    double cost(qint64 goodsId, qint64 storeId)
    {
        return figure("select costprice from aa_partstore where goodsid = ? and storeid = ?", {goodsId, storeId});
    }
    Answer unaudit(int kind, qint64 id)
    {
        return simple(AA_NoPassDelBill, {"2", "0", QString::number(kind), QString::number(id), "57"});
    }
    QString log() const { return fx->errorLogLines().join('\n'); }

    qint64 good = 0, good2 = 0, waste = 0, set = 0, plain = 0, indoor = 0, outdoor = 0;
};

// Scrap moves good goods into the waste store at the good store's cost, refurbish the
// other way at the waste store's cost; the columns keep their store classes.
TEST_P(StockConversionsTest, ScrapAndRefurbishMoveAtTheSourceCost)
{
    stockIn(plain, good, "10", "8");
    stockIn(plain, waste, "2", "3");
    struct Case {
        const char *what;
        qint64 out, in;
        const char *message;
    } refused[] = {
        {"a waste store as the good store", waste, waste, "仓库【废品仓】不是良品仓库！"},
        {"a good store as the waste store", good, good2, "仓库【配件仓】不是废品仓库！"},
        {"no waste store", good, 0, "废品仓库不能为空，请重新选择！"},
    };
    for (const Case &c : refused) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(recondition(0, c.out, c.in, "1").result.value(0), QString::fromUtf8(c.message));
    }
    EXPECT_EQ(count("select count(*) from st_disrecondition"), 0);

    const Answer scrap = recondition(0, good, waste, "4");
    ASSERT_EQ(scrap.status, S_OK_) << log().toStdString();
    EXPECT_DOUBLE_EQ(stock(plain, good), 6);
    EXPECT_DOUBLE_EQ(stock(plain, waste), 6);
    EXPECT_DOUBLE_EQ(cost(plain, waste), 6.3333); // (2 × 3 + 4 × 8) / 6 to 4 places
    EXPECT_DOUBLE_EQ(figure("select goodsamount from st_disreconditiondetail"), 32);

    const Answer refurbish = recondition(1, good, waste, "3");
    ASSERT_EQ(refurbish.status, S_OK_) << log().toStdString();
    EXPECT_DOUBLE_EQ(stock(plain, good), 9);
    EXPECT_DOUBLE_EQ(
        figure("select price from st_disreconditiondetail where disreconditionid = ?", {refurbish.result.value(2)}),
        6.3333);

    for (const Answer *a : {&refurbish, &scrap})
        ASSERT_EQ(unaudit(4, a->result.value(2).toLongLong()).status, S_OK_) << log().toStdString();
    EXPECT_DOUBLE_EQ(stock(plain, good), 10);
    EXPECT_DOUBLE_EQ(stock(plain, waste), 2);
}

// 300 at 0.3333 and 100 at 1 are worth 199.99 at a cost of 0.5 (0.499975 to four places):
// scrapping all 400 takes 199.99 out of the good store, and the waste store receives those
// 199.99, not 400 × 0.5.
TEST_P(StockConversionsTest, ScrappingAWholeStoreCarriesItsValueToTheCent)
{
    stockIn(plain, good, "300", "0.3333");
    stockIn(plain, good, "100", "1");
    ASSERT_EQ(recondition(0, good, waste, "400").status, S_OK_) << log().toStdString();
    const auto value = [&](qint64 store) {
        return Decimal::fromVariant(
                   acc().scalar("select amount from st_stocktotal where goodsid = ? and storeid = ?", {plain, store}))
            .toString()
            .toStdString();
    };
    EXPECT_EQ(value(good), "0");
    EXPECT_EQ(value(waste), "199.99");
    EXPECT_EQ(
        Decimal::fromVariant(acc().scalar("select goodsamount from st_disreconditiondetail")).toString().toStdString(),
        "199.99");
    EXPECT_EQ(stock::check(acc()), QStringList());
}

// Hand values: a set at 100 dismantled into rows of amounts 30 and 90 gives its parts
// 25 and 75 (by quantity when every amount is 0); assembling takes the parts out at
// their costs and brings the set in at their total.
// The forms' 审核 creates and audits a bill with the form's audit right alone; that right
// saves nothing without the audit, and the list's audit right creates nothing.
TEST_P(StockConversionsTest, TheFormsAuditRightAloneCreatesAndAudits)
{
    stockIn(plain, good, "10", "8");
    stockIn(set, good, "10", "100");
    const struct {
        int kind;
        const char *table, *key, *entry, *list, *add;
    } kinds[] = {{4, "st_disrecondition", "disreconditionid", "2201307", "2201407", "2201303"},
                 {3, "st_discombin", "discombinid", "2201107", "2201207", "2201103"}};
    for (const auto &k : kinds) {
        const QString entry = QString::fromLatin1(k.entry), list = QString::fromLatin1(k.list),
                      add = QString::fromLatin1(k.add);
        expectAuditedSaveRights(QString::fromLatin1(k.table), QString::fromLatin1(k.key), entry, list, add,
                                [&](int audit) {
                                    return k.kind == 4
                                               ? recondition(0, good, waste, "1", audit)
                                               : combine(0, set, "1", {part(indoor, good, "1", "0")}, audit);
                                });
    }
}

TEST_P(StockConversionsTest, DismantleSpreadsTheHeadsValueAndAssembleAddsItUp)
{
    stockIn(set, good, "2", "100");
    const Answer apart = combine(0, set, "1", {part(indoor, good, "1", "30"), part(outdoor, good2, "2", "90")});
    ASSERT_EQ(apart.status, S_OK_) << log().toStdString();
    EXPECT_DOUBLE_EQ(stock(set, good), 1);
    EXPECT_DOUBLE_EQ(stock(indoor, good), 1);
    EXPECT_DOUBLE_EQ(cost(indoor, good), 25);
    EXPECT_DOUBLE_EQ(stock(outdoor, good2), 2);
    EXPECT_DOUBLE_EQ(cost(outdoor, good2), 37.5);
    EXPECT_DOUBLE_EQ(figure("select goodsamount from st_discombin where discombinid = ?", {apart.result.value(2)}),
                     100);

    const Answer byQty = combine(0, set, "1", {part(indoor, good, "1", "0"), part(outdoor, good2, "3", "0")});
    ASSERT_EQ(byQty.status, S_OK_) << log().toStdString();
    EXPECT_DOUBLE_EQ(figure("select goodsamount from st_discombindetail where discombinid = ? and goodsid = ?",
                            {byQty.result.value(2), outdoor}),
                     75);

    // Assemble one set of one indoor (cost 25) and two outdoor units (cost (75 + 75) / 5 = 30).
    const Answer together = combine(1, set, "1", {part(indoor, good, "1", "0"), part(outdoor, good2, "2", "0")});
    ASSERT_EQ(together.status, S_OK_) << log().toStdString();
    EXPECT_DOUBLE_EQ(stock(set, good), 1);
    EXPECT_DOUBLE_EQ(figure("select goodsamount from st_discombin where discombinid = ?", {together.result.value(2)}),
                     85);
    EXPECT_DOUBLE_EQ(cost(set, good), 85);

    // A head that is no set, and a zero quantity, are refused.
    EXPECT_EQ(combine(0, plain, "1", {part(indoor, good, "1", "0")}, 0).result.value(0),
              QStringLiteral("产品【空调】不是可拆卸组装的产品！"));
    EXPECT_EQ(combine(0, set, "0", {part(indoor, good, "1", "0")}, 0).result.value(0),
              QStringLiteral("产品【套机】的数量必须大于零！"));

    // The bill lists its head goods and prints with its rows; query 104 proposes the
    // components of a set from its relation rows.
    acc().exec("insert into aa_dismountingconfig (goodsid, goodsid2, qty) values (?, ?, 2)", {set, outdoor});
    const Answer rel =
        call(AA_Query, {texts({"0", "0", "104", "1", QStringLiteral(" a.goodsid=%1").arg(set)}), QVariant()}, 1);
    ASSERT_EQ(rel.status, S_OK_) << log().toStdString();
    ASSERT_EQ(fx->session().queryClt.rows.size(), 1);
    EXPECT_EQ(fx->session().queryClt.rows[0].value(fx->session().queryClt.fieldIndex("by_storeid")).toLongLong(),
              good2);
    for (int set : {0, 1}) {
        const Answer p =
            call(PR_Print, {texts({"2", "304", QString::number(set), apart.result.value(2), "", "1", ""})}, kNoResult);
        ASSERT_EQ(p.status, S_OK_) << log().toStdString();
        EXPECT_EQ(fx->session().queryClt.rows.size(), set == 0 ? 1 : 2);
    }
    EXPECT_EQ(fx->session().queryClt.rows.size(), 2);

    for (const Answer *a : {&together, &byQty, &apart})
        ASSERT_EQ(unaudit(3, a->result.value(2).toLongLong()).status, S_OK_) << log().toStdString();
    EXPECT_DOUBLE_EQ(stock(set, good), 2);
    EXPECT_DOUBLE_EQ(stock(indoor, good), 0);
    EXPECT_DOUBLE_EQ(stock(outdoor, good2), 0);
}

// A done print counts on the scrap, refurbish, dismantle and assemble bills
// ("printqty=printqty+1" alone, one bill) under their print rights.
TEST_P(StockConversionsTest, APrintCountsOnTheBillUnderThePrintRight)
{
    stockIn(plain, good, "10", "8");
    stockIn(set, good, "2", "100");
    const Answer scrap = recondition(0, good, waste, "1", 0);
    ASSERT_EQ(scrap.status, S_OK_) << log().toStdString();
    const Answer apart = combine(0, set, "1", {part(indoor, good, "1", "100")}, 0);
    ASSERT_EQ(apart.status, S_OK_) << log().toStdString();
    // A second bill of each, which a count over more than one bill would reach.
    ASSERT_EQ(recondition(0, good, waste, "1", 0).status, S_OK_) << log().toStdString();
    ASSERT_EQ(combine(0, set, "1", {part(indoor, good, "1", "100")}, 0).status, S_OK_) << log().toStdString();
    const struct {
        const char *table, *key;
        QString id;
        QStringList prints;
        const char *other;
    } cases[] = {
        {"st_disrecondition", "disreconditionid", scrap.result.value(2), {"2201306", "2201406"}, "2201106"},
        {"st_discombin", "discombinid", apart.result.value(2), {"2201106", "2201206"}, "2201306"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.table);
        const QString table = QString::fromLatin1(c.table), key = QString::fromLatin1(c.key);
        auto update = [&](const QString &set, const QString &where) {
            return simple(AA_Update1, {table, set, "", "", where, "0", ""});
        };
        const QString cond = key + QLatin1Char('=') + c.id;
        for (const QString &right : c.prints) {
            actAs(operatorWith({right}));
            EXPECT_EQ(update("printqty=printqty+1", cond).status, S_OK_) << log().toStdString();
        }
        EXPECT_EQ(update("printqty=0", cond).status, E_FAIL_);
        EXPECT_EQ(update("printqty=printqty+1", key + QStringLiteral(">0")).status, E_FAIL_) << "one bill at a time";
        actAs(operatorWith({QString::fromLatin1(c.other)}));
        EXPECT_EQ(update("printqty=printqty+1", cond).status, E_FAIL_);
        actAs(1, true);
        EXPECT_EQ(count(QStringLiteral("select printqty from %1 where %2 = ?").arg(table, key), {c.id}), 2);
    }
}

// A dismantle never brings a component in below 0: a row's negative price is refused at
// the save, a negative amount sent beside its price is none of the row's (it is quantity
// × price), and a bill whose stored amounts cannot weigh (one below 0) is spread by
// quantity at its audit, the value in equal to the value out.
TEST_P(StockConversionsTest, DismantleNeverBringsAComponentInBelowZero)
{
    stockIn(set, good, "1", "100");
    struct Case {
        const char *what;
        QString row;
        QString refusal;
    };
    const Case cases[] = {
        {"a negative price", QStringLiteral("%1,%2,1,-10,-10").arg(outdoor).arg(good2),
         QStringLiteral("产品【外机】的单价不能小于零！")},
        {"a negative price with an amount of 0", QStringLiteral("%1,%2,1,-10,0").arg(outdoor).arg(good2),
         QStringLiteral("产品【外机】的单价不能小于零！")},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.what);
        const Answer a = combine(0, set, "1", {part(indoor, good, "1", "100"), k.row});
        EXPECT_EQ(a.status, E_FAIL_);
        EXPECT_EQ(a.result.value(0), k.refusal);
        EXPECT_EQ(figure("select count(*) from st_discombin"), 0);
        EXPECT_EQ(figure("select count(*) from st_discombindetail"), 0);
    }
    const Answer negative = combine(
        0, set, "1", {part(indoor, good, "1", "100"), QStringLiteral("%1,%2,1,0,-50").arg(outdoor).arg(good2)}, 0);
    ASSERT_EQ(negative.status, S_OK_) << negative.result.value(0).toStdString() << log().toStdString();
    EXPECT_DOUBLE_EQ(figure("select goodsamount from st_discombindetail where goodsid = ?", {outdoor}), 0);
    ASSERT_EQ(simple(AA_NoPassDelBill, {"2", "1", "3", negative.result.value(2), "57"}).status, S_OK_)
        << log().toStdString();

    const Answer saved = combine(0, set, "1", {part(indoor, good, "1", "100"), part(outdoor, good2, "1", "50")}, 0);
    ASSERT_EQ(saved.status, S_OK_) << log().toStdString();
    acc().exec("update st_discombindetail set goodsamount = -50 where goodsid = ?", {outdoor});
    const Answer audited =
        call(AA_EditBill,
             {texts({"2", "3", "0", saved.result.value(2), "discombinid", "", "", "0", "0", "0", "57", "1", ""}),
              texts({QString()}), texts({QString()}), texts({QString()}), QVariant()},
             4);
    ASSERT_EQ(audited.status, S_OK_) << audited.result.value(0).toStdString() << log().toStdString();
    EXPECT_DOUBLE_EQ(cost(indoor, good), 50);
    EXPECT_DOUBLE_EQ(cost(outdoor, good2), 50);
    EXPECT_DOUBLE_EQ(figure("select sum(goodsamount) from st_discombindetail"), 100);
}

// A quantity its column holds but the figures do not is refused with the row's message;
// it was read wrapped, and the audit moved some other quantity.
TEST_P(StockConversionsTest, AQuantityBeyondTheFiguresIsRefused)
{
    const char *huge = "2000000000000000";
    const struct {
        const char *what;
        Answer answer;
        const char *table;
    } cases[] = {
        {"scrap row", recondition(0, good, waste, huge, 0), "st_disrecondition"},
        {"dismantled set", combine(0, set, huge, {part(indoor, good, "1", "0")}, 0), "st_discombin"},
        {"assembled part", combine(1, set, "1", {part(indoor, good, huge, "0")}, 0), "st_discombin"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.answer.status, E_FAIL_);
        EXPECT_TRUE(c.answer.result.value(0).endsWith(QStringLiteral("的数量、单价或金额太大！")))
            << c.answer.result.value(0).toStdString();
        EXPECT_EQ(count(QStringLiteral("select count(*) from %1").arg(QString::fromLatin1(c.table))), 0);
    }
}

// A save naming goods another clerk removed or stopped since the window opened, or a
// type of neither direction, is refused whole: no bill, no row, no stock moved.
TEST_P(StockConversionsTest, ASaveRefusesGoodsGoneOrStoppedAndATypeOfNeitherDirection)
{
    stockIn(plain, good, "5", "10");
    stockIn(set, good, "5", "10");
    const qint64 stoppedGoods =
        acc().insert("insert into aa_goods (name, tablecode, useflag) values ('旧空调', 'K2', 1)", {}, "goodsid");
    const qint64 stoppedSet = acc().insert(
        "insert into aa_goods (name, tablecode, dismounting, useflag) values ('旧套机', 'T2', 1, 1)", {}, "goodsid");
    const auto scrap = [&](int type, qint64 goodsId) {
        return save(4, QStringLiteral("disreconditionid"),
                    QStringLiteral("billdate,opid,billtype,outstoreid,instoreid"),
                    QStringLiteral("'2024-06-01',57,%1,%2,%3").arg(type).arg(good).arg(waste),
                    QStringLiteral("goodsid,qty,price,goodsamount"), {QStringLiteral("%1,1,0,0").arg(goodsId)}, 1);
    };
    const struct {
        const char *what;
        Answer answer;
        const char *message;
    } cases[] = {
        {"scrap of goods not on file", scrap(0, 987654), "产品不存在！"},
        {"scrap of stopped goods", scrap(0, stoppedGoods), "产品【旧空调】已停用！"},
        {"a recondition of neither direction", scrap(2, plain), "单据类型错误！"},
        {"dismantle of a stopped set", combine(0, stoppedSet, "1", {part(indoor, good, "1", "0")}),
         "产品【旧套机】已停用！"},
        {"assembly of a part not on file", combine(1, set, "1", {part(987654, good, "1", "0")}), "产品不存在！"},
        {"a combination of neither direction", combine(2, set, "1", {part(indoor, good, "1", "0")}), "单据类型错误！"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.answer.status, E_FAIL_);
        EXPECT_EQ(c.answer.result.value(0), QString::fromUtf8(c.message)) << log().toStdString();
    }
    for (const char *table : {"st_disrecondition", "st_disreconditiondetail", "st_discombin", "st_discombindetail"})
        EXPECT_EQ(count(QStringLiteral("select count(*) from %1").arg(QString::fromLatin1(table))), 0) << table;
    EXPECT_DOUBLE_EQ(stock(plain, good), 5);
    EXPECT_DOUBLE_EQ(stock(set, good), 5);
}

// The head's value is spread by amounts of any size a row holds: two parts of 10^12
// each share a set at 1000 half and half, twenty parts just below 10^14 each a
// twentieth. The value times an amount went beyond 64 bits and wrapped, and so did the
// sum of the twenty amounts: parts came in at costs below 0 and above the set's.
TEST_P(StockConversionsTest, DismantleSpreadsByAmountsOfAnySize)
{
    stockIn(set, good, "2", "1000");
    struct Case {
        const char *what;
        QStringList rows;
        qint64 goods, store;
        double cost; // of every part
    };
    const Case cases[] = {
        {"two parts of 10^12",
         {part(indoor, good, "1", "1000000000000"), part(outdoor, good, "1", "1000000000000")},
         indoor,
         good,
         500},
        {"twenty parts just below 10^14", QStringList(20, part(plain, good2, "1", "99999999999999")), plain, good2, 50},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const Answer apart = combine(0, set, "1", c.rows);
        ASSERT_EQ(apart.status, S_OK_) << apart.result.value(0).toStdString() << log().toStdString();
        EXPECT_EQ(figure("select count(*) from st_discombindetail where discombinid = ? and price = ?",
                         {apart.result.value(2), c.cost}),
                  c.rows.size());
        EXPECT_DOUBLE_EQ(cost(c.goods, c.store), c.cost);
        EXPECT_DOUBLE_EQ(figure("select sum(amount) from st_stockjournal where family = 2 and kind = 3 and billid = ?",
                                {apart.result.value(2)}),
                         0);
    }
    EXPECT_DOUBLE_EQ(cost(outdoor, good), 500);
}

// A set worth 123.4565 taken apart into parts of amounts 30, 70 and 0 (an accessory with
// no cost): the first two shares, each rounded half up (37.0370 and 86.4196), came to a
// unit more than the set, and the accessory, taking what was left, was refused at a
// price below zero. The parts now share the set's value to the unit, none below 0.
TEST_P(StockConversionsTest, ADismantleSharesTheHeadsValueWithNoPartBelowZero)
{
    stockIn(set, good, "1", "123.4565");
    const Answer apart = combine(
        0, set, "1", {part(indoor, good, "1", "30"), part(outdoor, good2, "1", "70"), part(plain, good2, "1", "0")});
    ASSERT_EQ(apart.status, S_OK_) << apart.result.value(0).toStdString() << log().toStdString();
    const auto booked = [&](qint64 goods) {
        return Decimal::fromVariant(acc().scalar("select amount from st_stockjournal where family = 2 and kind = 3 and "
                                                 "billid = ? and goodsid = ?",
                                                 {apart.result.value(2), goods}))
            .toString()
            .toStdString();
    };
    EXPECT_EQ(booked(indoor), "37.037");
    EXPECT_EQ(booked(outdoor), "86.4195");
    EXPECT_EQ(booked(plain), "0");
    EXPECT_EQ(booked(set), "-123.4565");
    EXPECT_EQ(stock::check(acc()), QStringList());
    ASSERT_EQ(unaudit(3, apart.result.value(2).toLongLong()).status, S_OK_) << log().toStdString();
    EXPECT_DOUBLE_EQ(stock(set, good), 1);
    EXPECT_DOUBLE_EQ(cost(set, good), 123.4565);
}

// An assembly whose parts are worth 10^14 or more together is refused with the set's
// value, as the ledger refuses a store's; nothing moves. Twenty parts of 9.3·10^13 each
// wrapped their 64-bit sum to 1.5·10^13, and the set came in at that value.
TEST_P(StockConversionsTest, AnAssemblyWorthMoreThanAStoreHoldsIsRefused)
{
    QStringList rows;
    for (int i = 0; i < 20; ++i) {
        const qint64 g = acc().insert("insert into aa_goods (name, tablecode) values (?, ?)",
                                      {QStringLiteral("配件%1").arg(i), QStringLiteral("P%1").arg(i)}, "goodsid");
        stockIn(g, good2, "1", "93000000000000");
        rows << part(g, good2, "1", "0");
    }
    const Answer together = combine(1, set, "1", rows);
    EXPECT_EQ(together.status, E_FAIL_);
    EXPECT_EQ(together.result.value(0), QStringLiteral("【套机】库存金额太大！"));
    EXPECT_EQ(count("select count(*) from st_discombin"), 0);
    EXPECT_EQ(count("select count(*) from st_stockjournal where kind = 3"), 0);
    EXPECT_EQ(log(), QString());
}

// The head's amount of an open bill is its quantity times its price, whatever a client
// sends, at the save and at every change of the header; a head price below 0 is refused.
// The entry never sends the amount, and every open bill kept 0 in the list and editor.
TEST_P(StockConversionsTest, AnOpenHeadsAmountIsItsQuantityTimesItsPrice)
{
    const auto head = [&](const QString &cols, const QString &vals) {
        return save(3, QStringLiteral("discombinid"), QStringLiteral("billdate,opid,billtype,storeid,goodsid,") + cols,
                    QStringLiteral("'2024-06-01',57,0,%1,%2,").arg(good).arg(set) + vals,
                    QStringLiteral("goodsid,storeid,qty,price,goodsamount"), {part(indoor, good, "1", "0")}, 0);
    };
    const Answer saved = head(QStringLiteral("qty,price,goodsamount"), QStringLiteral("2,20.5,999"));
    ASSERT_EQ(saved.status, S_OK_) << saved.result.value(0).toStdString() << log().toStdString();
    const QString id = saved.result.value(2);
    EXPECT_DOUBLE_EQ(figure("select goodsamount from st_discombin where discombinid = ?", {id}), 41);

    const auto change = [&](const QString &set) {
        return call(AA_EditBill,
                    {texts({"2", "3", "2", id, "discombinid", "", set, "0", "0", "0", "57", "0", ""}),
                     texts({QString()}), texts({QString()}), texts({QString()}), QVariant()},
                    4);
    };
    ASSERT_EQ(change(QStringLiteral("qty=3,goodsamount=1")).status, S_OK_) << log().toStdString();
    EXPECT_DOUBLE_EQ(figure("select goodsamount from st_discombin where discombinid = ?", {id}), 61.5);

    const Answer below = change(QStringLiteral("price=-1"));
    EXPECT_EQ(below.status, E_FAIL_);
    EXPECT_EQ(below.result.value(0), QStringLiteral("产品【套机】的单价不能小于零！"));
    EXPECT_DOUBLE_EQ(figure("select price from st_discombin where discombinid = ?", {id}), 20.5);
    const Answer none = head(QStringLiteral("qty,price"), QStringLiteral("1,-5"));
    EXPECT_EQ(none.result.value(0), QStringLiteral("产品【套机】的单价不能小于零！"));
    EXPECT_EQ(figure("select count(*) from st_discombin"), 1);
    EXPECT_EQ(log(), QString());
}

// A scrap row's amount is its quantity times its price, whatever a client sends, until
// the audit values it at the store's cost; a price below 0 is refused and nothing kept.
TEST_P(StockConversionsTest, AScrapRowsAmountIsItsQuantityTimesItsPrice)
{
    const auto scrap = [&](const char *row) {
        return save(4, QStringLiteral("disreconditionid"),
                    QStringLiteral("billdate,opid,billtype,outstoreid,instoreid"),
                    QStringLiteral("'2024-06-01',57,0,%1,%2").arg(good).arg(waste),
                    QStringLiteral("goodsid,qty,price,goodsamount"),
                    {QStringLiteral("%1,").arg(plain) + QString::fromLatin1(row)}, 0);
    };
    const Answer saved = scrap("2,8.5,999");
    ASSERT_EQ(saved.status, S_OK_) << saved.result.value(0).toStdString() << log().toStdString();
    EXPECT_DOUBLE_EQ(figure("select goodsamount from st_disreconditiondetail"), 17);

    const Answer below = scrap("1,-3,-3");
    EXPECT_EQ(below.status, E_FAIL_);
    EXPECT_EQ(below.result.value(0), QStringLiteral("产品【空调】的单价不能小于零！"));
    EXPECT_EQ(figure("select count(*) from st_disrecondition"), 1);
    EXPECT_EQ(figure("select count(*) from st_disreconditiondetail"), 1);
    EXPECT_EQ(log(), QString());
}

// An open bill reserves what its audit will take out, as the other stock bills do: a
// dismantle its head in the bill's store, an assembly its parts in their stores, a
// scrap its rows in the good-goods store, a refurbish in the waste store. The stock views
// name them by kind (7 dismantle, 8 assemble, 9 scrap/refurbish); audited, they hold
// nothing.
TEST_P(StockConversionsTest, OpenBillsReserveWhatTheirAuditTakesOut)
{
    stockIn(set, good, "5", "100");
    stockIn(indoor, good, "5", "10");
    stockIn(outdoor, good2, "5", "20");
    stockIn(plain, good, "5", "8");
    stockIn(plain, waste, "5", "3");
    const qint64 apart = combine(0, set, "2", {part(indoor, good, "1", "0")}, 0).result.value(2).toLongLong();
    const qint64 together = combine(1, set, "1", {part(indoor, good, "1", "0"), part(outdoor, good2, "2", "0")}, 0)
                                .result.value(2)
                                .toLongLong();
    const qint64 scrap = recondition(0, good, waste, "3", 0).result.value(2).toLongLong();
    const qint64 refurbish = recondition(1, good, waste, "1", 0).result.value(2).toLongLong();
    const auto reserved = [&] {
        QStringList out;
        for (const auto &r : acc()
                                 .query("select referbilltype, referbillid, goodsid, storeid, qty from (" +
                                        openlines::lines(openlines::Kind::Reserved) +
                                        ") a where referbilltype in (7, 8, 9) order by referbilltype, referbillid, "
                                        "goodsid, storeid")
                                 .rows)
            out << QStringLiteral("%1 %2 %3 %4 %5")
                       .arg(r.value(0).toInt())
                       .arg(r.value(1).toLongLong())
                       .arg(r.value(2).toLongLong())
                       .arg(r.value(3).toLongLong())
                       .arg(r.value(4).toDouble());
        return out;
    };
    const auto line = [](int kind, qint64 bill, qint64 goodsId, qint64 storeId, int qty) {
        return QStringLiteral("%1 %2 %3 %4 %5").arg(kind).arg(bill).arg(goodsId).arg(storeId).arg(qty);
    };
    EXPECT_EQ(reserved(), QStringList({line(7, apart, set, good, 2), line(8, together, indoor, good, 1),
                                       line(8, together, outdoor, good2, 2), line(9, scrap, plain, good, 3),
                                       line(9, refurbish, plain, waste, 1)}));
    EXPECT_DOUBLE_EQ(openlines::perGoodsAndStore(acc(), openlines::Kind::Reserved, {set}).value({set, good}).toDouble(),
                     2);

    const auto audit = [&](int kind, const char *key, qint64 id) {
        return call(AA_EditBill,
                    {texts({"2", QString::number(kind), "0", QString::number(id), QString::fromLatin1(key), "", "", "0",
                            "0", "0", "57", "1", ""}),
                     texts({QString()}), texts({QString()}), texts({QString()}), QVariant()},
                    4);
    };
    for (const qint64 id : {apart, together})
        ASSERT_EQ(audit(3, "discombinid", id).status, S_OK_) << log().toStdString();
    for (const qint64 id : {scrap, refurbish})
        ASSERT_EQ(audit(4, "disreconditionid", id).status, S_OK_) << log().toStdString();
    EXPECT_EQ(reserved(), QStringList());
}

// The prices and amounts an audited bill shows are those the ledger booked for each of
// its lines, also where a unit price to 4 places cannot carry the value exactly: a set
// spread over 7 parts (1.2345 / 7), a fraction of a set (0.03 × 1.2345), three sets
// assembled from one part (1 / 3). The bill showed the value it meant to book (1.2345 for
// parts booked at 1.2348, a set at 1.2333 taken out at 1.2345, sets of 1.0000 booked at
// 0.9999).
TEST_P(StockConversionsTest, AnAuditedBillShowsWhatTheLedgerBooked)
{
    stockIn(set, good, "10", "1.2345");
    stockIn(indoor, good2, "10", "1");
    const struct {
        const char *what;
        int type;
        const char *qty;
        QString row;
    } cases[] = {
        {"a set spread over seven parts", 0, "1", part(indoor, good, "7", "0")},
        {"a fraction of a set", 0, "0.03", part(indoor, good, "1", "0")},
        {"three sets of one part", 1, "3", part(indoor, good2, "1", "0")},
    };
    const auto fixed = [](const QVariant &v) { return QString::number(std::abs(v.toDouble()), 'f', 4); };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const Answer a = combine(c.type, set, c.qty, {c.row});
        ASSERT_EQ(a.status, S_OK_) << a.result.value(0).toStdString() << log().toStdString();
        const qint64 id = a.result.value(2).toLongLong();
        const RowPacket booked = acc().query(
            "select detailid, price, amount from st_stockjournal where family = 2 and kind = 3 and billid = ?", {id});
        ASSERT_EQ(booked.rows.size(), 2);
        for (const auto &j : booked.rows) {
            const qint64 row = j.value(0).toLongLong();
            const RowPacket shown =
                row == 0 ? acc().query("select price, goodsamount from st_discombin where discombinid = ?", {id})
                         : acc().query("select price, goodsamount from st_discombindetail where discombindetailid = ?",
                                       {row});
            SCOPED_TRACE(row == 0 ? "the set" : "the part");
            EXPECT_EQ(fixed(shown.rows.first().value(0)), fixed(j.value(1)));
            EXPECT_EQ(fixed(shown.rows.first().value(1)), fixed(j.value(2)));
        }
        ASSERT_EQ(unaudit(3, id).status, S_OK_) << log().toStdString();
    }
}

// What a dismantle or assemble takes out of its stores it brings into the others whole,
// where a unit price to 4 places cannot carry it: 10 sets of 12.345 into 70 parts of
// 0.1764 (12.348), one part of 1 into three sets of 0.3333 (0.9999).
TEST_P(StockConversionsTest, DismantleAndAssembleBringInWhatTheyTookOut)
{
    stockIn(set, good, "10", "1.2345");
    stockIn(indoor, good2, "10", "1");
    const struct {
        const char *what;
        int type;
        const char *qty;
        QString row;
        const char *moved;
    } cases[] = {
        {"ten sets spread over seventy parts", 0, "10", part(indoor, good, "70", "0"), "12.345"},
        {"three sets of one part", 1, "3", part(indoor, good2, "1", "0"), "1"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const Answer a = combine(c.type, set, c.qty, {c.row});
        ASSERT_EQ(a.status, S_OK_) << a.result.value(0).toStdString() << log().toStdString();
        const qint64 id = a.result.value(2).toLongLong();
        const auto sum = [&](const char *sign) {
            return Decimal::fromVariant(acc().scalar(QStringLiteral("select coalesce(sum(amount), 0) from "
                                                                    "st_stockjournal where family = 2 and kind = 3 "
                                                                    "and billid = ? and qty %1 0")
                                                         .arg(QString::fromLatin1(sign)),
                                                     {id}))
                .toString()
                .toStdString();
        };
        EXPECT_EQ(sum(">"), c.moved);
        EXPECT_EQ(sum("<"), std::string("-") + c.moved);
        EXPECT_EQ(stock::check(acc()), QStringList());
        ASSERT_EQ(unaudit(3, id).status, S_OK_) << log().toStdString();
    }
}

// An open scrap or dismantle bill keeps its type (its editor shows the type and cannot
// change it): a change naming the other type is refused, one naming it as it is goes
// through.
TEST_P(StockConversionsTest, AnOpenBillKeepsItsType)
{
    stockIn(plain, good, "1", "100");
    stockIn(set, good, "1", "100");
    const Answer scrap = recondition(0, good, waste, "1", 0);
    ASSERT_EQ(scrap.status, S_OK_) << scrap.result.value(0).toStdString() << log().toStdString();
    const Answer dismantle = combine(0, set, "1", {part(indoor, good, "1", "1")}, 0);
    ASSERT_EQ(dismantle.status, S_OK_) << dismantle.result.value(0).toStdString() << log().toStdString();
    const struct {
        int kind;
        const char *header, *key;
        QString id;
    } bills[] = {
        {4, "st_disrecondition", "disreconditionid", scrap.result.value(2)},
        {3, "st_discombin", "discombinid", dismantle.result.value(2)},
    };
    for (const auto &b : bills) {
        SCOPED_TRACE(b.header);
        for (const auto &[set, message] :
             {std::pair{"billtype=1", "单据类型不能修改！"}, std::pair{"billtype=1,remark='改'", "单据类型不能修改！"},
              std::pair{"billtype=0,remark='改'", ""}}) {
            SCOPED_TRACE(set);
            const Answer a = call(AA_EditBill,
                                  {texts({"2", QString::number(b.kind), "2", b.id, QString::fromLatin1(b.key), "",
                                          QString::fromUtf8(set), "0", "0", "0", "57", "0", ""}),
                                   texts({QString()}), texts({QString()}), texts({QString()}), QVariant()},
                                  4);
            EXPECT_EQ(a.status, *message ? E_FAIL_ : S_OK_) << log().toStdString();
            EXPECT_EQ(a.result.value(0).toStdString(), message);
            EXPECT_EQ(count(QStringLiteral("select billtype from %1 where %2 = ?")
                                .arg(QString::fromLatin1(b.header), QString::fromLatin1(b.key)),
                            {b.id}),
                      0);
        }
        EXPECT_EQ(
            count(QStringLiteral("select count(*) from %1 where remark = '改'").arg(QString::fromLatin1(b.header))), 1);
    }
    // The types kept, the bills audit as made.
    for (const auto &b : bills)
        ASSERT_EQ(call(AA_EditBill,
                       {texts({"2", QString::number(b.kind), "0", b.id, QString::fromLatin1(b.key), "", "", "0", "0",
                               "0", "57", "1", ""}),
                        texts({QString()}), texts({QString()}), texts({QString()}), QVariant()},
                       4)
                      .status,
                  S_OK_)
            << log().toStdString();
    EXPECT_DOUBLE_EQ(stock(plain, waste), 1);
    EXPECT_DOUBLE_EQ(stock(set, good), 0);
    EXPECT_DOUBLE_EQ(stock(indoor, good), 1);
}

// The remark of a scrap/refurbish and of a dismantle/assemble bill is held to the
// entry's 100 bytes, a Chinese character two, on a new bill and on a change; a longer one
// is refused by name with nothing written.
TEST_P(StockConversionsTest, ARemarkPast100BytesIsRefused)
{
    const QString chinese50(50, QChar(0x6539));
    const struct {
        const char *what;
        QString remark;
        bool kept;
    } cases[] = {
        {"100 letters", QString(100, QLatin1Char('a')), true},
        {"50 Chinese characters", chinese50, true},
        {"51 Chinese characters", chinese50 + QChar(0x6539), false},
        {"99 letters and a Chinese character", QString(99, QLatin1Char('a')) + QChar(0x6539), false},
    };
    const struct {
        int kind;
        const char *header, *key, *cols, *vals, *rowCols;
        QString row;
    } kinds[] = {
        {4, "st_disrecondition", "disreconditionid", "billdate,opid,billtype,outstoreid,instoreid",
         "'2024-06-01',57,0,%1,%2", "goodsid,qty,price,goodsamount", QStringLiteral("%1,1,0,0").arg(plain)},
        {3, "st_discombin", "discombinid", "billdate,opid,billtype,storeid,goodsid,qty", "'2024-06-01',57,0,%1,%2,1",
         "goodsid,storeid,qty,price,goodsamount", part(indoor, good, "1", "0")},
    };
    for (const auto &k : kinds) {
        SCOPED_TRACE(k.header);
        const QString vals = k.kind == 4 ? QString::fromLatin1(k.vals).arg(good).arg(waste)
                                         : QString::fromLatin1(k.vals).arg(good).arg(set);
        const Answer first = save(k.kind, QString::fromLatin1(k.key), QString::fromLatin1(k.cols), vals,
                                  QString::fromLatin1(k.rowCols), {k.row}, 0);
        ASSERT_EQ(first.status, S_OK_) << first.result.value(0).toStdString() << log().toStdString();
        const qint64 id = first.result.value(2).toLongLong();
        for (const auto &c : cases) {
            SCOPED_TRACE(c.what);
            const QString refusal = c.kept ? QString() : QStringLiteral("备注内容太长！");
            const QString bills = QStringLiteral("select count(*) from %1").arg(QString::fromLatin1(k.header));
            const qint64 before = count(bills);
            const Answer made =
                save(k.kind, QString::fromLatin1(k.key), QString::fromLatin1(k.cols) + ",remark",
                     vals + QStringLiteral(",'%1'").arg(c.remark), QString::fromLatin1(k.rowCols), {k.row}, 0);
            EXPECT_EQ(made.result.value(0), refusal) << log().toStdString();
            EXPECT_EQ(count(bills), before + (c.kept ? 1 : 0));
            const Answer changed =
                call(AA_EditBill,
                     {texts({"2", QString::number(k.kind), "2", QString::number(id), QString::fromLatin1(k.key), "",
                             QStringLiteral("remark='%1'").arg(c.remark), "0", "0", "0", "57", "0", ""}),
                      texts({QString()}), texts({QString()}), texts({QString()}), QVariant()},
                     4);
            EXPECT_EQ(changed.result.value(0), refusal) << log().toStdString();
            EXPECT_EQ(acc().scalar(QStringLiteral("select remark from %1 where %2 = ?")
                                       .arg(QString::fromLatin1(k.header), QString::fromLatin1(k.key)),
                                   {id})
                              .toString() == c.remark,
                      c.kept);
            EXPECT_EQ(log(), QString());
        }
    }
}

// The prices and amounts of an audited dismantle or scrap bill are the ledger's costs
// (the head's, its parts', the scrapped goods'), which the entries' pickers withhold from
// an operator under 2702602: the lists and prints of the bills withhold them too, from
// no administrator and from no one without the restriction.
TEST_P(StockConversionsTest, TheLedgersCostsOfABillAreWithheldUnder2702602)
{
    stockIn(set, good, "2", "500");
    stockIn(plain, good, "2", "300");
    const Answer dismantle = combine(0, set, "1", {part(indoor, good, "1", "1"), part(outdoor, good2, "1", "1")});
    ASSERT_EQ(dismantle.status, S_OK_) << dismantle.result.value(0).toStdString() << log().toStdString();
    const Answer scrap = recondition(0, good, waste, "1");
    ASSERT_EQ(scrap.status, S_OK_) << scrap.result.value(0).toStdString() << log().toStdString();
    const QString combined = QString::number(dismantle.result.value(2).toLongLong());
    const QString scrapped = QString::number(scrap.result.value(2).toLongLong());
    const auto listed = [&](int number, const QString &condition) {
        return [=, this] {
            const Answer a = call(AA_Query, {texts({"0", "0", QString::number(number), "1", condition}), QVariant()});
            EXPECT_EQ(a.status, S_OK_) << a.result.value(0).toStdString() << log().toStdString();
            return fx->session().queryClt;
        };
    };
    const auto printed = [&](const char *report, const char *dataSet, const QString &id) {
        return [=, this] {
            const Answer a =
                call(PR_Print,
                     {texts({"2", QString::fromLatin1(report), QString::fromLatin1(dataSet), id, "", "1", ""})}, -1);
            EXPECT_EQ(a.status, S_OK_) << a.result.value(0).toStdString() << log().toStdString();
            return fx->session().queryClt;
        };
    };
    const struct {
        const char *what;
        std::function<RowPacket()> rows;
        int count;
    } lookUps[] = {
        {"the dismantle bill (101)", listed(101, " a.discombinid=" + combined), 1},
        {"its parts (102)", listed(102, " a.discombinid=" + combined), 2},
        {"its print's header (304)", printed("304", "0", combined), 1},
        {"its print's parts (304)", printed("304", "1", combined), 2},
        {"the scrap rows (106)", listed(106, " a.disreconditionid=" + scrapped), 1},
        {"their print (307)", printed("307", "1", scrapped), 1},
    };
    const struct {
        const char *who;
        QStringList codes;
        bool administrator;
        bool withheld;
    } viewers[] = {
        {"restricted", {"2702602", "2201206", "2201406"}, false, true},
        {"not restricted", {"2201206", "2201406"}, false, false},
        {"administrator", {"2702602"}, true, false},
    };
    for (const auto &v : viewers) {
        actAs(operatorWith(v.codes), v.administrator);
        for (const auto &l : lookUps) {
            SCOPED_TRACE(std::string(v.who) + ": " + l.what);
            const RowPacket rows = l.rows();
            ASSERT_EQ(rows.rows.size(), l.count);
            for (int r = 0; r < rows.rows.size(); ++r) {
                EXPECT_GT(rows.value(r, QStringLiteral("qty")).toDouble(), 0);
                for (const char *c : {"price", "goodsamount"}) {
                    SCOPED_TRACE(c);
                    ASSERT_GE(rows.fieldIndex(QString::fromLatin1(c)), 0);
                    const QVariant value = rows.value(r, QString::fromLatin1(c));
                    if (v.withheld)
                        EXPECT_TRUE(value.isNull()) << value.toString().toStdString();
                    else
                        EXPECT_GT(value.toDouble(), 0);
                }
            }
        }
    }
    // The restricted clerk still makes, changes and audits such bills with the prices his
    // entry sends.
    actAs(operatorWith({"2702602", "2201103", "2201104", "2201107", "2201303", "2201307"}));
    const Answer open = combine(0, set, "1", {part(indoor, good, "1", "1")}, 0);
    ASSERT_EQ(open.status, S_OK_) << open.result.value(0).toStdString() << log().toStdString();
    const qint64 row = count("select max(discombindetailid) from st_discombindetail");
    const QString where = QStringLiteral("discombindetailid=%1").arg(row);
    const Answer changed = call(
        AA_EditBill,
        {texts({"2", "3", "2", open.result.value(2), "discombinid", "", "", "0", "1", "0", "57", "1", ""}),
         texts({QString()}), texts({"qty=1,price=3,goodsamount=3", where, "discombindetailid=0", where, QString()}),
         texts({QString()}), QVariant()},
        4);
    EXPECT_EQ(changed.status, S_OK_) << changed.result.value(0).toStdString() << log().toStdString();
    EXPECT_EQ(count("select billstate from st_discombin where discombinid = ?", {open.result.value(2)}), 1);
    const Answer scrapped2 = recondition(0, good, waste, "1");
    EXPECT_EQ(scrapped2.status, S_OK_) << scrapped2.result.value(0).toStdString() << log().toStdString();
    actAs(1, true);
}

// A clerk kept to some stores works only on the bills whose every store is his, as the
// audit moves stock in each of them: he neither adds, changes nor deletes a row of a scrap
// bill out of another good store, nor of a dismantle with a part going into one, nor
// deletes either bill. Such rows went in and such bills went, the audit then refused.
TEST_P(StockConversionsTest, AnOperatorWorksOnlyOnTheBillsOfHisStores)
{
    stockIn(plain, good, "5", "8");
    stockIn(plain, good2, "5", "8");
    stockIn(set, good, "3", "100");
    const Answer scrap = recondition(0, good2, waste, "1", 0);
    ASSERT_EQ(scrap.status, S_OK_) << log().toStdString();
    const Answer apart = combine(0, set, "1", {part(indoor, good, "1", "0"), part(outdoor, good2, "1", "0")}, 0);
    ASSERT_EQ(apart.status, S_OK_) << log().toStdString();
    const qint64 scrapRow = count("select disreconditiondetailid from st_disreconditiondetail");
    const qint64 indoorRow = count("select discombindetailid from st_discombindetail where goodsid = ?", {indoor});

    const qint64 clerk = operatorWith({"2201103", "2201104", "2201107", "2201205", "2201207", "2201208", "2201303",
                                       "2201304", "2201307", "2201405", "2201407", "2201408"});
    for (const qint64 store : {good, waste})
        acc().exec("insert into aa_staffstore (staffid, storeid) values (?, ?)", {clerk, store});
    actAs(clerk);
    // A change of an open bill (kind 4 scrap, 3 dismantle), its change lists as the
    // editor sends them: rows added, and rows changed by a SET list or deleted.
    const auto change = [&](int kind, const QString &id, const QStringList &ins, const QStringList &upd,
                            const QStringList &del) {
        const QString key = kind == 4 ? QStringLiteral("disreconditionid") : QStringLiteral("discombinid");
        const QString rowKey = key.chopped(2) + QStringLiteral("detailid");
        QStringList insList;
        for (const QString &v : ins)
            insList << (kind == 4 ? QStringLiteral("goodsid,qty,price,goodsamount")
                                  : QStringLiteral("goodsid,storeid,qty,price,goodsamount"))
                    << v << rowKey + QStringLiteral("=0") << QString() << rowKey;
        return call(AA_EditBill,
                    {texts({"2", QString::number(kind), "0", id, key, "", "", QString::number(ins.size()),
                            QString::number(upd.size() / 4), QString::number(del.size()), "57", "0", ""}),
                     texts(insList << QString()), texts(QStringList(upd) << QString()),
                     texts(QStringList(del) << QString()), QVariant()},
                    4);
    };
    const auto assigned = [](int kind, qint64 row, const QString &assignments) {
        const QString cond =
            QStringLiteral("%1=%2").arg(kind == 4 ? "disreconditiondetailid" : "discombindetailid").arg(row);
        return QStringList{assignments, cond, cond.section('=', 0, 0) + QStringLiteral("=0"), cond};
    };
    const auto rowOf = [](int kind, qint64 row) {
        return QStringLiteral("%1=%2").arg(kind == 4 ? "disreconditiondetailid" : "discombindetailid").arg(row);
    };
    const auto remove = [&](int kind, const QString &id) {
        return simple(AA_NoPassDelBill, {"2", "1", QString::number(kind), id, "57"});
    };
    const QString s = scrap.result.value(2), a = apart.result.value(2);
    const struct {
        const char *what;
        std::function<Answer()> act;
    } cases[] = {
        {"a row added to the scrap", [&] { return change(4, s, {QStringLiteral("%1,1,0,0").arg(plain)}, {}, {}); }},
        {"a scrap row changed", [&] { return change(4, s, {}, assigned(4, scrapRow, "qty=3"), {}); }},
        {"a scrap row deleted", [&] { return change(4, s, {}, {}, {rowOf(4, scrapRow)}); }},
        {"the scrap deleted", [&] { return remove(4, s); }},
        {"a part of his store added to the dismantle",
         [&] { return change(3, a, {part(plain, good, "1", "0")}, {}, {}); }},
        {"a part of his store changed", [&] { return change(3, a, {}, assigned(3, indoorRow, "qty=3"), {}); }},
        {"a part of his store deleted", [&] { return change(3, a, {}, {}, {rowOf(3, indoorRow)}); }},
        {"the dismantle deleted", [&] { return remove(3, a); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const int lines = logLines();
        const Answer r = c.act();
        EXPECT_EQ(r.status, E_FAIL_);
        EXPECT_EQ(r.result.value(0).toStdString(), std::string("您没有该仓库的操作权限！"));
        EXPECT_EQ(logLines(), lines);
    }
    EXPECT_EQ(count("select count(*) from st_disreconditiondetail where disreconditionid = ? and qty = 1", {s}), 1);
    EXPECT_EQ(count("select count(*) from st_discombindetail where discombinid = ? and qty = 1", {a}), 2);
    EXPECT_EQ(count("select count(*) from st_disrecondition") + count("select count(*) from st_discombin"), 2);

    // His own bills he changes and deletes.
    const Answer mine = recondition(0, good, waste, "1", 0);
    ASSERT_EQ(mine.status, S_OK_) << mine.result.value(0).toStdString() << log().toStdString();
    const qint64 mineRow =
        count("select disreconditiondetailid from st_disreconditiondetail where disreconditionid = ?",
              {mine.result.value(2)});
    EXPECT_EQ(change(4, mine.result.value(2), {}, assigned(4, mineRow, "qty=2"), {}).status, S_OK_)
        << log().toStdString();
    EXPECT_EQ(remove(4, mine.result.value(2)).status, S_OK_) << log().toStdString();
    const Answer ownSet = combine(0, set, "1", {part(indoor, good, "1", "0")}, 0);
    ASSERT_EQ(ownSet.status, S_OK_) << ownSet.result.value(0).toStdString() << log().toStdString();
    EXPECT_EQ(change(3, ownSet.result.value(2), {part(outdoor, good, "1", "0")}, {}, {}).status, S_OK_)
        << log().toStdString();
    EXPECT_EQ(remove(3, ownSet.result.value(2)).status, S_OK_) << log().toStdString();
    actAs(1, true);
}

// The stores of a bill are read once in a save, at its first change: the rows it adds
// after are checked by their own stores, so that a dismantle into a thousand parts costs
// each of its rows no more than one into ten does (each row read all rows before it).
TEST_P(StockConversionsTest, ARowOfALongBillIsCheckedInTheStepsOfAShortOne)
{
    QList<double> perRow;
    for (const int n : {1, 10, 1000}) {
        SCOPED_TRACE(n);
        const StatementWork work(acc());
        const Answer apart = combine(0, set, "1", QStringList(n, part(indoor, good, "1", "1")), 0);
        perRow << double(work.steps()) / n;
        ASSERT_EQ(apart.status, S_OK_) << apart.result.value(0).toStdString() << log().toStdString();
        EXPECT_EQ(count("select count(*) from st_discombindetail where discombinid = ?", {apart.result.value(2)}), n);
    }
    EXPECT_LE(perRow[2], 2 * perRow[1] + 50) << "of the short bill " << perRow[1];
}

// A dismantle into the head goods itself (or an assembly of the head from itself) made
// the goods out of nothing: one set taken apart into five sets left six of the two in
// store. Such a row is refused on a new bill, on a change of the head, and at the audit
// of a bill that holds one already.
TEST_P(StockConversionsTest, NoComponentIsTheHeadItself)
{
    stockIn(set, good, "2", "100");
    stockIn(indoor, good, "2", "30");
    acc().exec("update aa_goods set dismounting = 1 where goodsid = ?", {indoor});
    const QString refusal = QStringLiteral("配件【套机】不能是产品本身！");
    for (int type : {0, 1}) {
        SCOPED_TRACE(type);
        const Answer a = combine(type, set, "1", {part(indoor, good, "1", "30"), part(set, good, "5", "0")});
        EXPECT_EQ(a.status, E_FAIL_);
        EXPECT_EQ(a.result.value(0), refusal);
        EXPECT_EQ(count("select count(*) from st_discombin"), 0) << "nothing written";
    }

    const auto edit = [&](const QString &id, const QString &set, int audit) {
        return call(AA_EditBill,
                    {texts({"2", "3", set.isEmpty() ? "0" : "2", id, "discombinid", "", set, "0", "0", "0", "57",
                            QString::number(audit), ""}),
                     texts({QString()}), texts({QString()}), texts({QString()}), QVariant()},
                    4);
    };
    const Answer open = combine(0, set, "1", {part(indoor, good, "2", "60")}, 0);
    ASSERT_EQ(open.status, S_OK_) << log().toStdString();
    const Answer changed = edit(open.result.value(2), QStringLiteral("goodsid=%1").arg(indoor), 0);
    EXPECT_EQ(changed.status, E_FAIL_);
    EXPECT_EQ(changed.result.value(0), QStringLiteral("配件【内机】不能是产品本身！"));
    EXPECT_EQ(count("select goodsid from st_discombin where discombinid = ?", {open.result.value(2)}), set);

    // A bill that holds such a row from before is not audited.
    acc().exec("update st_discombindetail set goodsid = ? where discombinid = ?", {set, open.result.value(2)});
    const Answer audited = edit(open.result.value(2), QString(), 1);
    EXPECT_EQ(audited.status, E_FAIL_);
    EXPECT_EQ(audited.result.value(0), refusal);
    EXPECT_EQ(count("select billstate from st_discombin where discombinid = ?", {open.result.value(2)}), 0);
    EXPECT_DOUBLE_EQ(stock(set, good), 2);
    EXPECT_EQ(stock::check(acc()), QStringList());
}

// Goods that may go below zero (losestock) could still be scrapped, refurbished,
// dismantled or assembled beyond what their store held: 5 scrapped of 1 left the good
// store at -4 and made 5 of waste, a refurbish brought back goods never scrapped. A
// conversion takes out only what the store holds, and its un-audit likewise.
TEST_P(StockConversionsTest, AConversionTakesOutOnlyWhatTheStoreHolds)
{
    for (qint64 g : {plain, set, indoor, outdoor})
        acc().exec("update aa_goods set losestock = 1 where goodsid = ?", {g});
    stockIn(plain, good, "1", "10");
    stockIn(set, good, "1", "100");
    stockIn(indoor, good, "1", "30");
    struct Case {
        const char *what;
        std::function<Answer()> save;
        const char *refusal;
    } cases[] = {
        {"a scrap of 5 out of 1", [&] { return recondition(0, good, waste, "5"); }, "【空调】库存不足！"},
        {"a refurbish out of an empty waste store", [&] { return recondition(1, good, waste, "1"); },
         "【空调】库存不足！"},
        {"a dismantle of 2 sets out of 1", [&] { return combine(0, set, "2", {part(indoor, good, "2", "0")}); },
         "【套机】库存不足！"},
        {"an assembly of a part not in store",
         [&] {
             return combine(1, set, "1", {part(indoor, good, "1", "0"), part(outdoor, good2, "1", "0")});
         },
         "【外机】库存不足！"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const Answer a = c.save();
        EXPECT_EQ(a.status, E_FAIL_);
        EXPECT_EQ(a.result.value(0), QString::fromUtf8(c.refusal));
        EXPECT_EQ(count("select count(*) from st_disrecondition") + count("select count(*) from st_discombin"), 0)
            << "nothing written";
    }
    EXPECT_DOUBLE_EQ(stock(plain, good), 1);
    EXPECT_DOUBLE_EQ(stock(set, good), 1);
    EXPECT_DOUBLE_EQ(stock(indoor, good), 1);
    EXPECT_EQ(count("select count(*) from aa_partstore where stock < 0"), 0);

    // What the store holds moves; the un-audit of the scrap once the unit was refurbished
    // would take out of the waste store what is no longer there.
    const Answer scrap = recondition(0, good, waste, "1");
    ASSERT_EQ(scrap.status, S_OK_) << scrap.result.value(0).toStdString() << log().toStdString();
    const Answer refurbish = recondition(1, good, waste, "1");
    ASSERT_EQ(refurbish.status, S_OK_) << refurbish.result.value(0).toStdString() << log().toStdString();
    const Answer back = unaudit(4, scrap.result.value(2).toLongLong());
    EXPECT_EQ(back.status, E_FAIL_);
    EXPECT_EQ(back.result.value(0), QStringLiteral("库存不足，不能反审核！"));
    EXPECT_EQ(count("select billstate from st_disrecondition where disreconditionid = ?", {scrap.result.value(2)}), 1);
    EXPECT_DOUBLE_EQ(stock(plain, good), 1);
    EXPECT_DOUBLE_EQ(stock(plain, waste), 0);
    // Taken back in order, each finds what it brought.
    for (const Answer *a : {&refurbish, &scrap})
        ASSERT_EQ(unaudit(4, a->result.value(2).toLongLong()).status, S_OK_) << log().toStdString();
    EXPECT_DOUBLE_EQ(stock(plain, good), 1);
    EXPECT_DOUBLE_EQ(stock(plain, waste), 0);

    const Answer dismantle = combine(0, set, "1", {part(indoor, good, "2", "0")});
    ASSERT_EQ(dismantle.status, S_OK_) << dismantle.result.value(0).toStdString() << log().toStdString();
    const Answer assemble = combine(1, set, "1", {part(indoor, good, "3", "0")});
    ASSERT_EQ(assemble.status, S_OK_) << assemble.result.value(0).toStdString() << log().toStdString();
    EXPECT_DOUBLE_EQ(stock(indoor, good), 0);
    const Answer apart = unaudit(3, dismantle.result.value(2).toLongLong());
    EXPECT_EQ(apart.status, E_FAIL_) << "its two parts went into the assembly";
    EXPECT_EQ(apart.result.value(0), QStringLiteral("库存不足，不能反审核！"));
    EXPECT_DOUBLE_EQ(stock(set, good), 1);
    EXPECT_EQ(count("select count(*) from aa_partstore where stock < 0"), 0);
    EXPECT_EQ(stock::check(acc()), QStringList());
}

// A component row's amount on an open bill is its quantity times its price, whatever a
// client sends, at the save and at each change of the row, so that the dismantle's audit
// shares the set's value by what the rows show: a row of 1 at 30 sent as worth 1 beside
// 2 at 35 sent as worth 999 took 0.1 of the set's 100 and gave the other 99.9.
TEST_P(StockConversionsTest, AComponentRowsAmountIsItsQuantityTimesItsPrice)
{
    stockIn(set, good, "1", "100");
    const Answer saved = combine(0, set, "1",
                                 {QStringLiteral("%1,%2,1,30,1").arg(indoor).arg(good),
                                  QStringLiteral("%1,%2,2,35,999").arg(outdoor).arg(good2)},
                                 0);
    ASSERT_EQ(saved.status, S_OK_) << saved.result.value(0).toStdString() << log().toStdString();
    const QString id = saved.result.value(2);
    const auto amount = [&](qint64 goods) {
        return figure("select goodsamount from st_discombindetail where discombinid = ? and goodsid = ?", {id, goods});
    };
    EXPECT_DOUBLE_EQ(amount(indoor), 30);
    EXPECT_DOUBLE_EQ(amount(outdoor), 70);

    const QString row =
        acc()
            .scalar("select discombindetailid from st_discombindetail where discombinid = ? and goodsid = ?",
                    {id, outdoor})
            .toString();
    const Answer changed =
        call(AA_EditBill,
             {texts({"2", "3", "0", id, "discombinid", "", "", "0", "1", "0", "57", "1", ""}), texts({QString()}),
              texts({"goodsamount=5000", "", "", QStringLiteral("discombindetailid=%1").arg(row), ""}),
              texts({QString()}), QVariant()},
             4);
    ASSERT_EQ(changed.status, S_OK_) << changed.result.value(0).toStdString() << log().toStdString();
    EXPECT_DOUBLE_EQ(cost(indoor, good), 30);
    EXPECT_DOUBLE_EQ(cost(outdoor, good2), 35);
    EXPECT_DOUBLE_EQ(amount(outdoor), 70);
    EXPECT_EQ(stock::check(acc()), QStringList());
    EXPECT_EQ(log(), QString());
}

INSTANTIATE_TEST_SUITE_P(Backends, StockConversionsTest,
                         ::testing::Values(db::Backend::SQLite, db::Backend::PostgreSQL),
                         [](const auto &info) { return vendrel::server::testing::backendName(info.param); });

} // namespace
