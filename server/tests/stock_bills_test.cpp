// SPDX-License-Identifier: GPL-3.0-or-later
// Stock bills on both backends through the real methods: the in/out bill's actions by
// state and right, stock moving at the audit and coming back at the un-audit, what a
// save refuses, the list's scope and its search by the source's code, the print
// count, and the bills a test source generates.
#include "common/protocol.h"
#include "server/core/openlines.h"
#include "server/core/procedures.h"
#include "server/core/testing/methodtest.h"
#include "server/procs/stock_bills.h"
#include "server/tests/step_count.h"

#include <gtest/gtest.h>

using namespace vendrel;
using namespace vendrel::server;
using vendrel::server::testing::MethodTest;
using vendrel::server::testing::texts;
namespace stockbills = vendrel::server::stockbills;

namespace {

const QString kHeaderColumns = QStringLiteral("billdate,opid,billtype");
const QString kRowColumns = QStringLiteral("goodsid,storeid,qty,price,goodsamount,referbilltype");

class StockBillsTest : public MethodTest {
protected:
    void prepare() override
    {
        store1 = acc().insert("insert into aa_store (name, typeflag) values ('一仓', 0)", {}, "storeid");
        store2 = acc().insert("insert into aa_store (name, typeflag) values ('二仓', 0)", {}, "storeid");
        stopped = acc().insert("insert into aa_store (name, typeflag, useflag) values ('停用仓', 0, 1)", {}, "storeid");
        goods = acc().insert("insert into aa_goods (name, tablecode) values ('空调', 'K1')", {}, "goodsid");
        typeIn = acc().insert("insert into aa_inouttype (name, typeflag) values ('盘盈入库', 0)", {}, "inouttypeid");
        typeOut = acc().insert("insert into aa_inouttype (name, typeflag) values ('领用出库', 1)", {}, "inouttypeid");
    }

    static QStringList header(int mode, qint64 id, const QString &cols, const QString &vals, int ins, int upd, int audit)
    {
        return {"2", "0", QString::number(mode), QString::number(id), "inoutid", cols, vals, QString::number(ins),
                QString::number(upd), "0", "57", QString::number(audit), ""};
    }
    static QStringList row(const QString &values, const QString &columns = kRowColumns)
    {
        return {columns, values, QStringLiteral("inoutdetailid=0"), QString(), QStringLiteral("inoutdetailid")};
    }
    QString rowValues(qint64 store, const char *qty, const char *price)
    {
        return QStringLiteral("%1,%2,%3,%4,0,0").arg(goods).arg(store).arg(QString::fromLatin1(qty), QString::fromLatin1(price));
    }
    Answer save(const QStringList &head, QStringList ins = {}, QStringList upd = {})
    {
        return call(AA_EditBill,
                    {texts(head), texts(ins << QString()), texts(upd << QString()), texts({QString()}), QVariant()}, 4);
    }
    // A new bill of one row; answers its id (0 when refused).
    qint64 newBill(int billType, qint64 store, const char *qty, const char *price, int audit = 0,
                   const QString &extraCols = {}, const QString &extraVals = {})
    {
        const Answer a = save(header(1, 0, kHeaderColumns + extraCols,
                                     QStringLiteral("'2024-06-01',57,%1").arg(billType) + extraVals, 1, 0, audit),
                              row(rowValues(store, qty, price)));
        return a.status == S_OK_ ? a.result[2].toLongLong() : 0;
    }
    Answer unaudit(qint64 id) { return simple(AA_NoPassDelBill, {"2", "0", "0", QString::number(id), "57"}); }
    Answer remove(qint64 id) { return simple(AA_NoPassDelBill, {"2", "1", "0", QString::number(id), "57"}); }
    Answer audit(qint64 id) { return save(header(0, id, {}, {}, 0, 0, 1)); }

    double figure(const QString &sql, const QVariantList &params = {}) { return acc().scalar(sql, params).toDouble(); }
    double stock(qint64 store)
    {
        return figure("select stock from aa_partstore where goodsid = ? and storeid = ?", {goods, store});
    }
    int state(qint64 id) { return int(count("select billstate from st_inout where inoutid = ?", {id})); }
    QString log() const { return fx->errorLogLines().join('\n'); }

    // The codes of query 70's rows for a condition (and a search).
    QStringList list(const QString &condition, const QString &search = {}, const QString &text = {})
    {
        QStringList req{"0", "0", "70", "1", condition};
        if (!search.isEmpty())
            req << search << text;
        const Answer a = call(AA_Query, {texts(req), QVariant()}, 1);
        EXPECT_EQ(a.status, S_OK_) << log().toStdString();
        QStringList codes;
        const RowPacket &rows = fx->session().queryClt;
        const int col = rows.fieldIndex(QStringLiteral("billcode"));
        for (const auto &r : rows.rows)
            codes << r.value(col).toString();
        return codes;
    }

    qint64 store1 = 0, store2 = 0, stopped = 0, goods = 0, typeIn = 0, typeOut = 0;
};

// What each action does to an open and an audited bill, by the right the operator holds.
TEST_P(StockBillsTest, ActionsFollowTheBillStateAndTheRights)
{
    ASSERT_GT(newBill(0, store1, "50", "10", 1), 0) << log().toStdString(); // stock to take out
    enum Action { Change, Audit, Unaudit, Delete };
    struct Case {
        const char *what;
        bool audited;
        Action action;
        const char *right;
        int stateAfter; // -1: the bill is gone
        const char *message;
    } cases[] = {
        {"change an open bill", false, Change, "2200504", 0, ""},
        {"change without the change right", false, Change, "2200503", 0, "您没有此项权限，请联系管理员！"},
        {"change an audited bill", true, Change, "2200504", 1, "单据已审核，不能修改！"},
        {"audit under the entry's right", false, Audit, "2200507", 1, ""},
        {"audit under the list's right", false, Audit, "2200607", 1, ""},
        {"audit without a right", false, Audit, "2200608", 0, "您没有此项权限，请联系管理员！"},
        {"audit an audited bill", true, Audit, "2200607", 1, "单据已审核！"},
        {"un-audit an audited bill", true, Unaudit, "2200608", 0, ""},
        {"un-audit without the right", true, Unaudit, "2200607", 1, "您没有此项权限，请联系管理员！"},
        {"un-audit an open bill", false, Unaudit, "2200608", 0, "单据未审核！"},
        {"delete an open bill", false, Delete, "2200605", -1, ""},
        {"delete without the right", false, Delete, "2200504", 0, "您没有此项权限，请联系管理员！"},
        {"delete an audited bill", true, Delete, "2200605", 1, "单据已审核，不能删除！"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        actAs(1, true);
        const qint64 id = newBill(1, store1, "2", "0", c.audited ? 1 : 0);
        ASSERT_GT(id, 0) << log().toStdString();
        actAs(operatorWith({QString::fromLatin1(c.right)}));
        Answer a;
        switch (c.action) {
        case Change: a = save(header(2, id, {}, QStringLiteral("remark='改'"), 0, 0, 0)); break;
        case Audit: a = audit(id); break;
        case Unaudit: a = unaudit(id); break;
        case Delete: a = remove(id); break;
        }
        EXPECT_EQ(a.status, *c.message ? E_FAIL_ : S_OK_) << log().toStdString();
        EXPECT_EQ(a.result.value(0), QString::fromUtf8(c.message));
        EXPECT_EQ(count("select count(*) from st_inout where inoutid = ?", {id}) ? state(id) : -1, c.stateAfter);
        if (c.action == Change)
            EXPECT_EQ(acc().scalar("select remark from st_inout where inoutid = ?", {id}).toString() == QStringLiteral("改"),
                      !*c.message);
    }
}

// The forms' 审核 creates and audits a bill with the form's audit right alone, and saves
// an editor's changes with the audit; that right saves nothing without the audit, and
// the list's audit right creates nothing.
TEST_P(StockBillsTest, TheFormsAuditRightAloneSavesAndAudits)
{
    const struct {
        QStringList codes;
        int audit;
        bool done;
    } cases[] = {{{"2200507"}, 1, true},
                 {{"2200507"}, 0, false},
                 {{"2200607"}, 1, false},
                 {{"2200503"}, 1, false},
                 {{"2200503", "2200607"}, 1, true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 audit %2").arg(c.codes.join(',')).arg(c.audit).toStdString());
        actAs(operatorWith(c.codes));
        const qint64 before = count("select count(*) from st_inout");
        const qint64 id = newBill(0, store1, "2", "10", c.audit);
        EXPECT_EQ(id > 0, c.done) << log().toStdString();
        EXPECT_EQ(count("select count(*) from st_inout"), before + (c.done ? 1 : 0));
        if (c.done)
            EXPECT_EQ(state(id), 1);
    }
    actAs(1, true);
    const qint64 id = newBill(0, store1, "2", "10");
    ASSERT_GT(id, 0) << log().toStdString();
    actAs(operatorWith({"2200507"}));
    const Answer a = save(header(2, id, {}, QStringLiteral("remark='改'"), 0, 0, 1));
    EXPECT_EQ(a.status, S_OK_) << a.result.value(0).toStdString();
    EXPECT_EQ(state(id), 1);
    EXPECT_EQ(acc().scalar("select remark from st_inout where inoutid = ?", {id}).toString(), QStringLiteral("改"));
}

TEST_P(StockBillsTest, AuditMovesStockAtTheLedgersValueAndUnauditBringsItBack)
{
    const qint64 in = newBill(0, store1, "10", "5", 1);
    ASSERT_GT(in, 0) << log().toStdString();
    EXPECT_DOUBLE_EQ(stock(store1), 10);

    // An open outgoing bill moves nothing but reserves its stock.
    const qint64 out = newBill(1, store1, "4", "99");
    ASSERT_GT(out, 0) << log().toStdString();
    EXPECT_DOUBLE_EQ(stock(store1), 10);
    EXPECT_DOUBLE_EQ(openlines::perGoods(acc(), openlines::Kind::Reserved, {goods}).value(goods).toDouble(), 4);

    ASSERT_EQ(audit(out).status, S_OK_) << log().toStdString();
    EXPECT_DOUBLE_EQ(stock(store1), 6);
    EXPECT_TRUE(openlines::perGoods(acc(), openlines::Kind::Reserved, {goods}).value(goods).isZero());
    // The client's price 99 is gone: the row holds the store's cost.
    EXPECT_DOUBLE_EQ(figure("select price from st_inoutdetail where inoutid = ?", {out}), 5);
    EXPECT_DOUBLE_EQ(figure("select goodsamount from st_inoutdetail where inoutid = ?", {out}), 20);
    EXPECT_EQ(count("select empid from st_inout where inoutid = ?", {out}), 1);

    // The incoming bill cannot be taken back while its goods are out.
    Answer a = unaudit(in);
    EXPECT_EQ(a.result.value(0), QStringLiteral("库存不足，不能反审核！"));
    EXPECT_EQ(state(in), 1);

    ASSERT_EQ(unaudit(out).status, S_OK_) << log().toStdString();
    EXPECT_DOUBLE_EQ(stock(store1), 10);
    EXPECT_TRUE(acc().scalar("select empid from st_inout where inoutid = ?", {out}).isNull());
    ASSERT_EQ(unaudit(in).status, S_OK_) << log().toStdString();
    EXPECT_DOUBLE_EQ(stock(store1), 0);
    EXPECT_EQ(count("select count(*) from st_stockjournal"), 0);

    // Taking out more than there is is refused whole.
    const qint64 tooMuch = newBill(1, store1, "1", "0");
    a = audit(tooMuch);
    EXPECT_EQ(a.result.value(0), QStringLiteral("【空调】库存不足！"));
    EXPECT_EQ(state(tooMuch), 0);
}

// A row of no quantity that a bill holds from before its rows were checked is refused at
// the audit by its goods' name; the message named the goods' id ("产品【1】...").
TEST_P(StockBillsTest, AnAuditRefusesARowOfNoQuantityByItsGoodsName)
{
    const qint64 id = newBill(0, store1, "1", "5");
    ASSERT_GT(id, 0) << log().toStdString();
    acc().exec("update st_inoutdetail set qty = 0 where inoutid = ?", {id});
    const Answer a = audit(id);
    EXPECT_EQ(a.status, E_FAIL_);
    EXPECT_EQ(a.result.value(0), QStringLiteral("产品【空调】的数量必须大于零！"));
    EXPECT_EQ(state(id), 0);
    EXPECT_EQ(count("select count(*) from st_stockjournal"), 0);
}

// An incoming move taken back while nothing moved its store since leaves the store's
// and the goods' cost as they were, however the average rounded (worked back from the
// rounded average, 7 came back as 6.9999 and a stock of 5 at 2 kept no value at all).
// With a later move between, the move's value leaves the average.
TEST_P(StockBillsTest, UnauditOfAnIncomingMovePutsTheCostBackExactly)
{
    const auto cost = [&] {
        return std::pair{
            figure("select costprice from aa_partstore where goodsid = ? and storeid = ?", {goods, store1}),
            figure("select costprice from aa_goods where goodsid = ?", {goods})};
    };
    struct Case {
        const char *qty0, *price0, *qty, *price;
        const char *between; // the quantity an outgoing bill takes between the two, or null
        double after;
    } cases[] = {
        {"1", "7", "2", "0", nullptr, 7},      {"1", "1", "299", "0", nullptr, 1},
        {"5", "2", "200000", "0", nullptr, 2}, {"3", "3.3333", "7", "1.1111", nullptr, 3.3333},
        {"10", "5", "2", "2", "1", 5.0556}, // (11 × 4.5 − 4) / 9
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.qty0) + " at " + c.price0 + ", then " + c.qty + " at " + c.price);
        const qint64 first = newBill(0, store1, c.qty0, c.price0, 1);
        const qint64 in = newBill(0, store1, c.qty, c.price, 1);
        ASSERT_GT(first, 0) << log().toStdString();
        ASSERT_GT(in, 0) << log().toStdString();
        const qint64 out = c.between ? newBill(1, store1, c.between, "0", 1) : 0;
        ASSERT_EQ(unaudit(in).status, S_OK_) << log().toStdString();
        EXPECT_EQ(cost(), std::pair(c.after, c.after));
        if (out > 0)
            ASSERT_EQ(unaudit(out).status, S_OK_) << log().toStdString();
        ASSERT_EQ(unaudit(first).status, S_OK_) << log().toStdString();
        EXPECT_DOUBLE_EQ(stock(store1), 0);
    }
}

// A stock or stock value no figure holds (10^14 and more) is refused by the ledger by
// name, whatever the bill that brings it: each row within its columns, the audit kept a
// stock of 10^14 and more on both backends, which the next moves read and add up beyond
// what 64 bits hold.
TEST_P(StockBillsTest, TheLedgerRefusesAStockNoFigureHolds)
{
    struct Case {
        const char *what;
        const char *held, *heldPrice, *qty, *price;
        const char *message;
    };
    const Case cases[] = {
        {"a stock reaching 10^14", "60000000000000", "0", "40000000000000", "0", "【空调】库存数量太大！"},
        {"twice 99999999999999 units", "99999999999999", "0", "99999999999999", "0", "【空调】库存数量太大！"},
        {"a stock value reaching 10^14", "100000000", "600000", "100000000", "400000", "【空调】库存金额太大！"},
        {"a stock value of twice 99999999000000", "1000000", "99999999", "1000000", "99999999", "【空调】库存金额太大！"},
        {"just below", "60000000000000", "0", "39999999999999.99", "0", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        acc().exec("delete from st_stockjournal");
        acc().exec("delete from aa_partstore");
        acc().exec("update aa_goods set goodstock = 0, costprice = 0");
        const qint64 held = newBill(0, store1, c.held, c.heldPrice, 1);
        ASSERT_GT(held, 0) << log().toStdString();
        const qint64 id = newBill(0, store1, c.qty, c.price);
        ASSERT_GT(id, 0) << log().toStdString();
        const int lines = logLines();
        EXPECT_EQ(audit(id).result.value(0), QString::fromUtf8(c.message));
        EXPECT_EQ(logLines(), lines);
        EXPECT_EQ(state(id), *c.message ? 0 : 1);
        if (*c.message)
            EXPECT_DOUBLE_EQ(stock(store1), QString::fromLatin1(c.held).toDouble());
    }
}

// Every save below is refused whole: no bill, no row.
TEST_P(StockBillsTest, SaveRefusesBadRowsForeignStoresAndServerColumns)
{
    const qint64 clerk = operatorWith({"2200503", "2200504", "2200507"});
    acc().exec("insert into aa_staffstore (staffid, storeid) values (?, ?)", {clerk, store1});
    const QString cols = kHeaderColumns, vals = QStringLiteral("'2024-06-01',57,0");
    const qint64 stoppedGoods =
        acc().insert("insert into aa_goods (name, tablecode, useflag) values ('旧空调', 'K2', 1)", {}, "goodsid");
    const qint64 missing = 987654;
    const auto rowOf = [](qint64 goodsId, qint64 storeId) {
        return QStringLiteral("%1,%2,1,1,0,0").arg(goodsId).arg(storeId);
    };
    struct Case {
        const char *what;
        QStringList head;
        QStringList rows;
        const char *message;
    } cases[] = {
        {"zero quantity", header(1, 0, cols, vals, 1, 0, 0), row(rowValues(store1, "0", "1")),
         "产品【空调】的数量必须大于零！"},
        {"negative quantity", header(1, 0, cols, vals, 1, 0, 1), row(rowValues(store1, "-3", "1")),
         "产品【空调】的数量必须大于零！"},
        {"negative price", header(1, 0, cols, vals, 1, 0, 1), row(rowValues(store1, "3", "-2")),
         "产品【空调】的单价不能小于零！"},
        // A quantity its column holds and the figures do not (it was read wrapped, and
        // the audit moved some other quantity).
        {"a quantity beyond the figures", header(1, 0, cols, vals, 1, 0, 1),
         row(rowValues(store1, "2000000000000000", "0")), "产品【空调】的数量、单价或金额太大！"},
        // Figures with more whole digits than their columns keep, refused by name as well.
        {"a quantity beyond its column", header(1, 0, cols, vals, 1, 0, 1),
         row(rowValues(store1, "2000000000000000000", "0")), "产品【空调】的数量、单价或金额太大！"},
        {"a price beyond its column", header(1, 0, cols, vals, 1, 0, 0), row(rowValues(store1, "1", "'1e20'")),
         "产品【空调】的数量、单价或金额太大！"},
        {"a store outside the clerk's", header(1, 0, cols, vals, 1, 0, 0), row(rowValues(store2, "1", "1")),
         "您没有该仓库的操作权限！"},
        {"a stopped store", header(1, 0, cols, vals, 1, 0, 0), row(rowValues(stopped, "1", "1")),
         "仓库【停用仓】已停用！"},
        // What a window open since names: goods or a store another clerk stopped or removed.
        {"goods not on file", header(1, 0, cols, vals, 1, 0, 0), row(rowOf(missing, store1)), "产品不存在！"},
        {"stopped goods", header(1, 0, cols, vals, 1, 0, 0), row(rowOf(stoppedGoods, store1)),
         "产品【旧空调】已停用！"},
        {"a store not on file", header(1, 0, cols, vals, 1, 0, 0), row(rowOf(goods, missing)), "仓库不存在！"},
        {"an out type on an in bill",
         header(1, 0, cols + ",inouttypeid", vals + QStringLiteral(",%1").arg(typeOut), 1, 0, 0),
         row(rowValues(store1, "1", "1")), "出入库类型与单据类型不符！"},
        {"a bill type of neither direction", header(1, 0, cols, QStringLiteral("'2024-06-01',57,2"), 1, 0, 0),
         row(rowValues(store1, "1", "1")), "单据类型错误！"},
        {"a state from the client", header(1, 0, cols + ",billstate", vals + ",1", 1, 0, 0),
         row(rowValues(store1, "1", "1")), "保存失败！"},
        {"a source from the client", header(1, 0, cols + ",referbilltype", vals + ",2", 1, 0, 0),
         row(rowValues(store1, "1", "1")), "保存失败！"},
        {"an audit without rows", header(1, 0, cols, vals, 0, 0, 1), {}, "明细不能为空，请新增！"},
    };
    actAs(clerk);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const Answer a = save(c.head, c.rows);
        EXPECT_EQ(a.status, E_FAIL_);
        EXPECT_EQ(a.result.value(0), QString::fromUtf8(c.message)) << log().toStdString();
        EXPECT_EQ(count("select count(*) from st_inout"), 0);
        EXPECT_EQ(count("select count(*) from st_inoutdetail"), 0);
    }
    // The same bill in the clerk's store, with its type, saves; the amount is the server's.
    const Answer a = save(header(1, 0, cols + ",inouttypeid", vals + QStringLiteral(",%1").arg(typeIn), 1, 0, 0),
                          row(QStringLiteral("%1,%2,3,2.5,1000,0").arg(goods).arg(store1)));
    ASSERT_EQ(a.status, S_OK_) << log().toStdString();
    EXPECT_DOUBLE_EQ(figure("select goodsamount from st_inoutdetail"), 7.5);
    EXPECT_TRUE(a.result.value(1).startsWith(QStringLiteral("CR"))) << a.result.value(1).toStdString();
    // A changed row is checked again.
    const qint64 rowId = count("select inoutdetailid from st_inoutdetail");
    const QString cond = QStringLiteral("inoutdetailid=%1").arg(rowId);
    const Answer b = save(header(0, a.result[2].toLongLong(), {}, {}, 0, 1, 0),
                          {}, {QStringLiteral("storeid=%1").arg(store2), cond, QStringLiteral("inoutdetailid=0"), cond});
    EXPECT_EQ(b.result.value(0), QStringLiteral("您没有该仓库的操作权限！"));
    EXPECT_EQ(count("select storeid from st_inoutdetail"), store1);
}

// A clerk kept to one store neither changes, moves into his store nor deletes a row of
// another's, nor changes the header of or deletes a bill that holds one; his own rows and
// bills he does.
TEST_P(StockBillsTest, AClerkWorksOnlyOnTheRowsOfHisStores)
{
    const qint64 foreign = newBill(0, store2, "2", "1");
    const qint64 mixed = newBill(0, store1, "2", "1");
    ASSERT_GT(foreign, 0) << log().toStdString();
    ASSERT_GT(mixed, 0) << log().toStdString();
    ASSERT_EQ(save(header(0, mixed, {}, {}, 1, 0, 0), row(rowValues(store2, "2", "1"))).status, S_OK_)
        << log().toStdString();
    const qint64 foreignRow = count("select inoutdetailid from st_inoutdetail where inoutid = ?", {foreign});
    const qint64 mixedForeignRow =
        count("select inoutdetailid from st_inoutdetail where inoutid = ? and storeid = ?", {mixed, store2});
    const qint64 mixedOwnRow =
        count("select inoutdetailid from st_inoutdetail where inoutid = ? and storeid = ?", {mixed, store1});

    const qint64 clerk = operatorWith({"2200503", "2200504", "2200605"});
    acc().exec("insert into aa_staffstore (staffid, storeid) values (?, ?)", {clerk, store1});
    actAs(clerk);
    const auto changed = [&](qint64 bill, qint64 rowId, const QString &set) {
        const QString cond = QStringLiteral("inoutdetailid=%1").arg(rowId);
        return save(header(0, bill, {}, {}, 0, 1, 0), {}, {set, cond, QStringLiteral("inoutdetailid=0"), cond});
    };
    const auto deleted = [&](qint64 bill, qint64 rowId) {
        QStringList head = header(0, bill, {}, {}, 0, 0, 0);
        head[9] = QStringLiteral("1");
        return call(AA_EditBill,
                    {texts(head), texts({QString()}), texts({QString()}),
                     texts({QStringLiteral("inoutdetailid=%1").arg(rowId), QString()}), QVariant()},
                    4);
    };
    const struct {
        const char *what;
        std::function<Answer()> act;
    } cases[] = {
        {"another store's row changed", [&] { return changed(foreign, foreignRow, QStringLiteral("qty=5")); }},
        {"another store's row moved into his",
         [&] { return changed(foreign, foreignRow, QStringLiteral("storeid=%1").arg(store1)); }},
        {"another store's row deleted", [&] { return deleted(foreign, foreignRow); }},
        {"a bill of another store deleted", [&] { return remove(foreign); }},
        {"another store's row of a shared bill deleted", [&] { return deleted(mixed, mixedForeignRow); }},
        {"a bill holding another store's row deleted", [&] { return remove(mixed); }},
        {"the header of another store's bill changed",
         [&] { return save(header(2, foreign, {}, QStringLiteral("remark='改'"), 0, 0, 0)); }},
        {"the header of a bill holding another store's row changed",
         [&] { return save(header(2, mixed, {}, QStringLiteral("remark='改'"), 0, 0, 0)); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const int lines = logLines();
        const Answer r = c.act();
        EXPECT_EQ(r.status, E_FAIL_);
        EXPECT_EQ(r.result.value(0), QStringLiteral("您没有该仓库的操作权限！")) << log().toStdString();
        EXPECT_EQ(logLines(), lines);
    }
    EXPECT_EQ(count("select count(*) from st_inoutdetail where storeid = ? and qty = 2", {store2}), 2);
    EXPECT_EQ(count("select count(*) from st_inout"), 2);
    EXPECT_EQ(count("select count(*) from st_inout where remark = '改'"), 0);

    // His own row of the shared bill he changes and deletes; a bill of his store he
    // changes and deletes.
    EXPECT_EQ(changed(mixed, mixedOwnRow, QStringLiteral("qty=3")).status, S_OK_) << log().toStdString();
    EXPECT_EQ(deleted(mixed, mixedOwnRow).status, S_OK_) << log().toStdString();
    const qint64 own = newBill(0, store1, "1", "1");
    ASSERT_GT(own, 0) << log().toStdString();
    EXPECT_EQ(save(header(2, own, {}, QStringLiteral("remark='改'"), 0, 0, 0)).status, S_OK_) << log().toStdString();
    EXPECT_EQ(count("select count(*) from st_inout where inoutid = ? and remark = '改'", {own}), 1);
    EXPECT_EQ(remove(own).status, S_OK_) << log().toStdString();
    EXPECT_EQ(count("select count(*) from st_inout where inoutid = ?", {own}), 0);
    actAs(1, true);
}

TEST_P(StockBillsTest, ListScopeIsTheServersWhateverTheClientSends)
{
    const qint64 dept = acc().insert("insert into aa_department (name) values ('一部')", {}, "departmentid");
    const qint64 own = salesmanWith({"2700202"});
    const qint64 other = salesmanWith({});
    const qint64 deptClerk = salesmanWith({});
    acc().exec("insert into aa_staffdepartment (staffid, departmentid) values (?, ?)", {deptClerk, dept});
    const qint64 b1 = newBill(0, store1, "1", "1", 0, ",salesmanid", QStringLiteral(",%1").arg(own));
    const qint64 b2 = newBill(0, store1, "1", "1", 0, ",salesmanid,departmentid", QStringLiteral(",%1,%2").arg(other).arg(dept));
    ASSERT_GT(b1, 0);
    ASSERT_GT(b2, 0);
    const QString c1 = acc().scalar("select billcode from st_inout where inoutid = ?", {b1}).toString();
    const QString c2 = acc().scalar("select billcode from st_inout where inoutid = ?", {b2}).toString();

    EXPECT_EQ(list(" a.inoutid>0").size(), 2) << "an administrator sees every bill";
    actAs(own);
    EXPECT_EQ(list(" a.inoutid>0"), QStringList{c1});
    EXPECT_EQ(list(" a.inoutid>0 or 1=1"), QStringList{c1});
    EXPECT_EQ(list(QStringLiteral(" a.inoutid=%1").arg(b2)), QStringList{});
    actAs(deptClerk);
    EXPECT_EQ(list(" a.inoutid>0"), QStringList{c2});
    // The rows follow their bill's scope.
    const Answer a = call(AA_Query, {texts({"0", "0", "71", "1", QStringLiteral(" a.inoutid=%1").arg(b1)}), QVariant()}, 1);
    ASSERT_EQ(a.status, S_OK_);
    EXPECT_EQ(fx->session().queryClt.rows.size(), 0);
}

// A source bill of the tests: tb_src with its rows tb_srcrow, counting in outinqty.
class GeneratedBillsTest : public StockBillsTest {
protected:
    void prepare() override
    {
        StockBillsTest::prepare();
        const auto &d = acc().dialect();
        acc().exec(QStringLiteral("create table tb_src (srcid %1, billcode varchar(50))").arg(d.idColumn()));
        acc().exec(QStringLiteral("create table tb_srcrow (srcrowid %1, srcid integer, qty %2, outinqty %2)")
                       .arg(d.idColumn(), d.decimal(18, 2)));
        // The real sources come back in TearDown, for the tests that run after this one.
        for (auto s : {stockbills::Source::PurchaseIn, stockbills::Source::RetailSale})
            m_replaced.append(stockbills::currentSource(s));
        for (auto s : {stockbills::Source::PurchaseIn, stockbills::Source::RetailSale})
            stockbills::registerSource({.source = s, .header = "tb_src", .key = "srcid", .code = "billcode",
                                        .detail = "tb_srcrow", .detailKey = "srcrowid", .counter = "outinqty"});
        // The source's audit and un-audit as an area's procedures would run them.
        ProcedureRegistry::instance().add(QStringLiteral("test_src_audit"), [this](ProcCall &p) {
            return bills::guarded(p, [&] {
                const qint64 src = p.integer(QStringLiteral("@iTbid"));
                QList<stockbills::GeneratedRow> rows;
                for (const auto &r : p.db.query(QStringLiteral("select srcrowid, qty from tb_srcrow where srcid = ?"), {src}).rows)
                    rows << stockbills::GeneratedRow{r.value(0).toLongLong(), goods, store1, Decimal::fromVariant(r.value(1)),
                                                     Decimal::parse(u"7.5")};
                stockbills::generate(p, stockbills::Source(p.integer(QStringLiteral("@iFlag"))), src, rows);
                return 0;
            });
        });
        ProcedureRegistry::instance().add(QStringLiteral("test_src_unaudit"), [](ProcCall &p) {
            const QString why = stockbills::removeOpen(p, stockbills::Source(p.integer(QStringLiteral("@iFlag"))),
                                                       p.integer(QStringLiteral("@iTbid")));
            return why.isEmpty() ? 0 : p.refuse(why);
        });
    }
    void TearDown() override
    {
        if (!m_replaced.isEmpty()) {
            stockbills::unregisterSource(stockbills::Source::PurchaseIn);
            stockbills::unregisterSource(stockbills::Source::RetailSale);
            for (const auto &spec : std::as_const(m_replaced))
                if (spec)
                    stockbills::registerSource(*spec);
        }
        StockBillsTest::TearDown();
    }
    QList<std::optional<stockbills::SourceSpec>> m_replaced; // the real sources, while the test's stand in
    qint64 source(const char *code, const QList<int> &qtys)
    {
        const qint64 s = acc().insert("insert into tb_src (billcode) values (?)", {QString::fromLatin1(code)}, "srcid");
        for (int q : qtys)
            acc().exec("insert into tb_srcrow (srcid, qty, outinqty) values (?, ?, 0)", {s, q});
        return s;
    }
    int runSource(const char *proc, stockbills::Source s, qint64 id, QString *message = nullptr)
    {
        const ProcResult r =
            callProcedure(QString::fromLatin1(proc), acc(),
                          ProcArgs().integer(QStringLiteral("@iFlag"), int(s)).integer(QStringLiteral("@iTbid"), id),
                          QString(), &fx->session(), &fx->app());
        if (message)
            *message = r.message;
        return r.ret;
    }
    qint64 generated(qint64 src) { return count("select inoutid from st_inout where referbillid = ?", {src}); }
    double counted(qint64 src) { return figure("select sum(outinqty) from tb_srcrow where srcid = ?", {src}); }
};

TEST_P(GeneratedBillsTest, GeneratedBillCountsAtItsAuditAndHoldsTheSourceBack)
{
    const qint64 src = source("CG-77", {3, 2});
    ASSERT_EQ(runSource("test_src_audit", stockbills::Source::PurchaseIn, src), 0);
    const qint64 id = generated(src);
    ASSERT_GT(id, 0);
    const RowPacket h = acc().query("select billtype, referbilltype, referbillcode, billstate from st_inout where inoutid = ?", {id});
    EXPECT_EQ(h.rows[0].value(0).toInt(), 0) << "a purchase brings goods in";
    EXPECT_EQ(h.rows[0].value(1).toInt(), 1);
    EXPECT_EQ(h.rows[0].value(2).toString(), QStringLiteral("CG-77"));
    EXPECT_EQ(h.rows[0].value(3).toInt(), 0);
    EXPECT_EQ(count("select count(*) from st_inoutdetail where inoutid = ? and referbilltype = 1", {id}), 2);
    QString why;
    EXPECT_NE(runSource("test_src_audit", stockbills::Source::PurchaseIn, src, &why), 0) << "one bill per source";

    // No client change or delete of a generated bill.
    for (const Answer &a : {save(header(2, id, {}, QStringLiteral("remark='x'"), 0, 0, 0)), remove(id)})
        EXPECT_EQ(a.result.value(0), QStringLiteral("该单据由其它单据生成，不能修改或删除！"));

    // Its audit moves the stock at the source's cost and counts the source rows.
    ASSERT_EQ(audit(id).status, S_OK_) << log().toStdString();
    EXPECT_DOUBLE_EQ(stock(store1), 5);
    EXPECT_DOUBLE_EQ(figure("select costprice from aa_partstore where goodsid = ? and storeid = ?", {goods, store1}), 7.5);
    EXPECT_DOUBLE_EQ(counted(src), 5);
    // The source cannot be un-audited while its stock bill is audited.
    EXPECT_NE(runSource("test_src_unaudit", stockbills::Source::PurchaseIn, src, &why), 0);
    EXPECT_TRUE(why.contains(acc().scalar("select billcode from st_inout where inoutid = ?", {id}).toString()));
    EXPECT_EQ(generated(src), id);

    ASSERT_EQ(unaudit(id).status, S_OK_) << log().toStdString();
    EXPECT_DOUBLE_EQ(counted(src), 0);
    EXPECT_DOUBLE_EQ(stock(store1), 0);
    ASSERT_EQ(runSource("test_src_unaudit", stockbills::Source::PurchaseIn, src), 0);
    EXPECT_EQ(generated(src), 0);
    EXPECT_EQ(count("select count(*) from st_inoutdetail"), 0);
}

// A source row's counter adds up every generated row that names it (a delivery row's
// inqty counts both what is pulled and what comes back). SQLite added the quantities as
// binary fractions, so that 0.1, 0.2 and 0.4 counted 0.7000000000000001 and took back
// left 1.1e-16: the row stood neither as moved nor as open. It now holds the figures to
// the quantities' places at every move.
TEST_P(GeneratedBillsTest, ASourceRowsCounterReturnsExactlyToNothing)
{
    const qint64 src = source("CG-88", {1});
    const qint64 row = count("select srcrowid from tb_srcrow where srcid = ?", {src});
    ProcedureRegistry::instance().add(QStringLiteral("test_src_audit_parts"), [this, row](ProcCall &p) {
        return bills::guarded(p, [&] {
            QList<stockbills::GeneratedRow> rows;
            for (const char *part : {"0.1", "0.2", "0.4"})
                rows << stockbills::GeneratedRow{row, goods, store1, Decimal::parse(QString::fromLatin1(part)),
                                                 Decimal::parse(u"7.5")};
            stockbills::generate(p, stockbills::Source::PurchaseIn, p.integer(QStringLiteral("@iTbid")), rows);
            return 0;
        });
    });
    ASSERT_EQ(runSource("test_src_audit_parts", stockbills::Source::PurchaseIn, src), 0);
    const qint64 id = generated(src);
    ASSERT_GT(id, 0);
    const auto holds = [&](const char *figure) {
        return count(QStringLiteral("select count(*) from tb_srcrow where srcrowid = ? and outinqty = %1")
                         .arg(QString::fromLatin1(figure)),
                     {row});
    };
    for (int pass = 1; pass <= 2; ++pass) {
        SCOPED_TRACE(pass);
        ASSERT_EQ(audit(id).status, S_OK_) << log().toStdString();
        EXPECT_EQ(holds("0.7"), 1)
            << acc().scalar("select outinqty from tb_srcrow where srcrowid = ?", {row}).toString().toStdString();
        ASSERT_EQ(unaudit(id).status, S_OK_) << log().toStdString();
        EXPECT_EQ(holds("0"), 1)
            << acc().scalar("select outinqty from tb_srcrow where srcrowid = ?", {row}).toString().toStdString();
    }
}

TEST_P(GeneratedBillsTest, OutgoingSourcesGenerateOutBillsFoundByTheSourcesCode)
{
    ASSERT_GT(newBill(0, store1, "10", "4", 1), 0) << log().toStdString();
    const qint64 src = source("XS-2024-0815", {4});
    ASSERT_EQ(runSource("test_src_audit", stockbills::Source::RetailSale, src), 0);
    const qint64 id = generated(src);
    EXPECT_EQ(count("select billtype from st_inout where inoutid = ?", {id}), 1);
    EXPECT_DOUBLE_EQ(figure("select price from st_inoutdetail where inoutid = ?", {id}), 0) << "no cost before the audit";
    ASSERT_EQ(audit(id).status, S_OK_) << log().toStdString();
    EXPECT_DOUBLE_EQ(stock(store1), 6);
    EXPECT_DOUBLE_EQ(figure("select goodsamount from st_inoutdetail where inoutid = ?", {id}), 16);

    const QString code = acc().scalar("select billcode from st_inout where inoutid = ?", {id}).toString();
    EXPECT_EQ(list(" 1=1", "referbillcode", "0815"), QStringList{code});
    EXPECT_EQ(list(" 1=1", "referbillcode", "0816"), QStringList{});
    const Answer a = call(AA_Query, {texts({"0", "0", "70", "1", QStringLiteral(" a.inoutid=%1").arg(id)}), QVariant()}, 1);
    ASSERT_EQ(a.status, S_OK_);
    const RowPacket &rows = fx->session().queryClt;
    ASSERT_EQ(rows.rows.size(), 1);
    EXPECT_EQ(rows.rows[0].value(rows.fieldIndex("by_referbilltype")).toString(), QStringLiteral("零售出库单"));
    EXPECT_EQ(rows.rows[0].value(rows.fieldIndex("by_referbillcode")).toString(), QStringLiteral("XS-2024-0815"));
}

// The print data of a bill and its print count, raised only by one and only under a
// print right.
TEST_P(StockBillsTest, PrintDataAndThePrintCount)
{
    const qint64 id = newBill(0, store1, "2", "3");
    ASSERT_GT(id, 0);
    for (int set : {0, 1}) {
        const Answer a = call(PR_Print, {texts({"2", "300", QString::number(set), QString::number(id), "", "1", ""})},
                              kNoResult);
        ASSERT_EQ(a.status, S_OK_) << log().toStdString();
        EXPECT_EQ(fx->session().queryClt.rows.size(), 1);
    }
    const QString cond = QStringLiteral("inoutid=%1").arg(id);
    auto update = [&](const QString &set) { return simple(AA_Update1, {"st_inout", set, "", "", cond, "0", ""}); };
    actAs(operatorWith({"2200606"}));
    EXPECT_EQ(update("printqty=printqty+1").status, S_OK_) << log().toStdString();
    EXPECT_EQ(update("printqty=5").status, E_FAIL_);
    EXPECT_EQ(update("billstate=1").status, E_FAIL_);
    actAs(operatorWith({"2200504"}));
    EXPECT_EQ(update("printqty=printqty+1").status, E_FAIL_);
    EXPECT_EQ(count("select printqty from st_inout where inoutid = ?", {id}), 1);
    EXPECT_EQ(state(id), 0);
}

TEST_P(StockBillsTest, ClearingTheBusinessDataEmptiesTheStockBills)
{
    ASSERT_GT(newBill(0, store1, "2", "3", 1), 0) << log().toStdString();
    const ProcResult r = callProcedure(QStringLiteral("xt_cleardata"), acc(), ProcArgs(), QString(), &fx->session(), nullptr);
    ASSERT_EQ(r.ret, 0) << r.message.toStdString();
    EXPECT_EQ(count("select count(*) from st_inout"), 0);
    EXPECT_EQ(count("select count(*) from st_inoutdetail"), 0);
    EXPECT_DOUBLE_EQ(stock(store1), 0);
}

// An open bill changes its remark and rows but keeps its direction (its editor shows
// the type and cannot change it): a change naming the other one is refused, one naming
// it as it is goes through.
TEST_P(StockBillsTest, AnOpenBillKeepsItsDirection)
{
    const qint64 in = newBill(0, store1, "2", "3");
    ASSERT_GT(in, 0) << log().toStdString();
    const struct {
        QString set;
        const char *message;
    } cases[] = {
        {QStringLiteral("billtype=1"), "单据类型不能修改！"},
        {QStringLiteral("billtype=1,inouttypeid=%1").arg(typeOut), "单据类型不能修改！"},
        {QStringLiteral("billtype=0,remark='改'"), ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.set.toStdString());
        const Answer a = save(header(2, in, {}, c.set, 0, 0, 0));
        EXPECT_EQ(a.status, *c.message ? E_FAIL_ : S_OK_) << log().toStdString();
        EXPECT_EQ(a.result.value(0), QString::fromUtf8(c.message));
        EXPECT_EQ(
            count("select count(*) from st_inout where inoutid = ? and billtype = 0 and inouttypeid is null", {in}), 1);
    }
    EXPECT_EQ(count("select count(*) from st_inout where remark = '改'"), 1);
    // The direction kept, the bill brings its goods in.
    ASSERT_EQ(audit(in).status, S_OK_) << log().toStdString();
    EXPECT_DOUBLE_EQ(stock(store1), 2);
}

// The remark is held to the entry's 100 bytes, a Chinese character two, on a new bill
// and on a change; a longer one is refused by name with nothing written (PostgreSQL's
// column counted characters and kept 51 Chinese characters, SQLite kept any length).
TEST_P(StockBillsTest, ARemarkPast100BytesIsRefused)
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
    const qint64 id = newBill(0, store1, "1", "1");
    ASSERT_GT(id, 0) << log().toStdString();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const QString refusal = c.kept ? QString() : QStringLiteral("备注内容太长！");
        const qint64 bills = count("select count(*) from st_inout");
        const Answer made = save(
            header(1, 0, kHeaderColumns + ",remark", QStringLiteral("'2024-06-01',57,0,'%1'").arg(c.remark), 1, 0, 0),
            row(rowValues(store1, "1", "1")));
        EXPECT_EQ(made.result.value(0), refusal) << log().toStdString();
        EXPECT_EQ(count("select count(*) from st_inout"), bills + (c.kept ? 1 : 0));
        const Answer changed = save(header(2, id, {}, QStringLiteral("remark='%1'").arg(c.remark), 0, 0, 0));
        EXPECT_EQ(changed.result.value(0), refusal) << log().toStdString();
        EXPECT_EQ(acc().scalar("select remark from st_inout where inoutid = ?", {id}).toString() == c.remark, c.kept);
        EXPECT_EQ(log(), QString());
    }
}

INSTANTIATE_TEST_SUITE_P(Backends, StockBillsTest, ::testing::Values(db::Backend::SQLite, db::Backend::PostgreSQL),
                         [](const auto &info) { return vendrel::server::testing::backendName(info.param); });
// The audit of an outgoing bill gives each row the value its move out took: a bill of
// 1,000 rows costs each of them no more than a bill of 10 does (each row read its journal
// line among all the bill's lines, in steps that grew with the bill).
TEST_P(StockBillsTest, AnOutgoingBillOfManyRowsTakesItsRowsValuesInTheStepsOfAShortOne)
{
    // The first bill also reads what the server keeps of the tables for the next ones.
    QList<double> perRow;
    for (const int n : {1, 10, 1000}) {
        SCOPED_TRACE(n);
        const QString prefix = QStringLiteral("out-%1-").arg(n);
        acc().exec(QStringLiteral("insert into aa_goods (name, tablecode, goodstock, costprice) with recursive n(i) as "
                                  "(select 1 union all select i + 1 from n where i < %1) select '%2' || i, '%2' || i, "
                                  "5, 2 from n")
                       .arg(n)
                       .arg(prefix));
        acc().exec(
            "insert into aa_partstore (goodsid, storeid, stock, costprice) select goodsid, ?, 5, 2 from aa_goods "
            "where tablecode like ?",
            {store1, prefix + "%"});
        QStringList rows;
        for (const auto &g : acc().query("select goodsid from aa_goods where tablecode like ?", {prefix + "%"}).rows)
            rows << row(QStringLiteral("%1,%2,3,99,0,0").arg(g.value(0).toLongLong()).arg(store1));
        const Answer made = save(header(1, 0, kHeaderColumns, "'2024-06-01',57,1", n, 0, 0), rows);
        ASSERT_EQ(made.status, S_OK_) << made.result.value(0).toStdString() << log().toStdString();
        const qint64 id = made.result[2].toLongLong();
        {
            const StatementWork work(acc());
            ASSERT_EQ(audit(id).status, S_OK_) << log().toStdString();
            perRow << double(work.steps()) / n;
        }
        EXPECT_EQ(count("select count(*) from st_inoutdetail d join aa_partstore s on s.goodsid = d.goodsid and "
                        "s.storeid = d.storeid where d.inoutid = ? and d.price = 2 and d.goodsamount = 6 and "
                        "s.stock = 2",
                        {id}),
                  n);
    }
    EXPECT_LE(perRow[2], 2 * perRow[1] + 50) << "of the short bill " << perRow[1];
}

// A generated bill is dated by the day of its source's audit, as the entry dates a bill
// by its day: the list's 今日业务 (billdate = the day) and a range ending that day find
// one generated in the afternoon.
TEST_P(GeneratedBillsTest, AGeneratedBillIsListedUnderTheDayItWasMade)
{
    fx->clock().set(QDateTime(QDate(2026, 6, 10), QTime(15, 30)));
    const qint64 src = source("CG-78", {3});
    ASSERT_EQ(runSource("test_src_audit", stockbills::Source::PurchaseIn, src), 0);
    const QString code = acc().scalar("select billcode from st_inout where inoutid = ?", {generated(src)}).toString();
    ASSERT_FALSE(code.isEmpty());
    for (const char *condition : {" a.billdate='2026-06-10'", " a.billdate>='2026-06-01' and a.billdate<='2026-06-10'",
                                  " convert(varchar,a.billdate,23)='2026-06-10'"}) {
        SCOPED_TRACE(condition);
        EXPECT_EQ(list(QString::fromLatin1(condition)), QStringList{code});
    }
    EXPECT_EQ(list(" a.billdate='2026-06-11'"), QStringList{});
}

INSTANTIATE_TEST_SUITE_P(Backends, GeneratedBillsTest, ::testing::Values(db::Backend::SQLite, db::Backend::PostgreSQL),
                         [](const auto &info) { return vendrel::server::testing::backendName(info.param); });

} // namespace
