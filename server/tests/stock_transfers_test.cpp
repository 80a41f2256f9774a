// SPDX-License-Identifier: GPL-3.0-or-later
// Transfer bills, transfer applications and shortage applications on both backends
// through the real methods: actions by state and right, what a save refuses, the audit
// moving stock and cost between the two stores, the quoted quantities of application
// rows, closing rows (终止) and the un-audits refused while a row is quoted.
#include "common/protocol.h"
#include "server/core/billregistry.h"
#include "server/core/openlines.h"
#include "server/core/procedures.h"
#include "server/core/stockledger.h"
#include "server/core/testing/methodtest.h"
#include "server/tests/step_count.h"

#include <gtest/gtest.h>

#include <functional>

using namespace vendrel;
using namespace vendrel::server;
using vendrel::server::testing::MethodTest;
using vendrel::server::testing::texts;

namespace {

class StockTransfersTest : public MethodTest {
protected:
    void prepare() override
    {
        storeA = acc().insert("insert into aa_store (name, typeflag) values ('甲仓', 0)", {}, "storeid");
        storeB = acc().insert("insert into aa_store (name, typeflag) values ('乙仓', 0)", {}, "storeid");
        storeC = acc().insert("insert into aa_store (name, typeflag) values ('丙仓', 0)", {}, "storeid");
        waste = acc().insert("insert into aa_store (name, typeflag) values ('废品仓', 1)", {}, "storeid");
        waste2 = acc().insert("insert into aa_store (name, typeflag) values ('废品二仓', 1)", {}, "storeid");
        goods = acc().insert("insert into aa_goods (name, tablecode) values ('空调', 'K1')", {}, "goodsid");
        // 10 at 4 in 甲仓, 5 at 10 in 乙仓.
        stockIn(storeA, "10", "4");
        stockIn(storeB, "5", "10");
    }

    void stockIn(qint64 store, const char *qty, const char *price)
    {
        const Answer a = call(AA_EditBill,
                              {texts({"2", "0", "1", "0", "inoutid", "billdate,opid,billtype", "'2024-06-01',57,0", "1",
                                      "0", "0", "57", "1", ""}),
                               texts({"goodsid,storeid,qty,price,goodsamount,referbilltype",
                                      QStringLiteral("%1,%2,%3,%4,0,0").arg(goods).arg(store).arg(qty, price),
                                      "inoutdetailid=0", "", "inoutdetailid", ""}),
                               texts({QString()}), texts({QString()}), QVariant()},
                              4);
        ASSERT_EQ(a.status, S_OK_) << log().toStdString();
    }

    static QStringList header(int kind, const QString &key, int mode, qint64 id, const QString &cols,
                              const QString &vals, int ins, int upd, int del, int audit)
    {
        return {"2",  QString::number(kind), QString::number(mode), QString::number(id),  key,  cols,
                vals, QString::number(ins),  QString::number(upd),  QString::number(del), "57", QString::number(audit),
                ""};
    }
    Answer save(const QStringList &head, QStringList ins = {}, QStringList upd = {}, QStringList del = {})
    {
        return call(
            AA_EditBill,
            {texts(head), texts(ins << QString()), texts(upd << QString()), texts(del << QString()), QVariant()}, 4);
    }
    static QStringList insertRow(const QString &key, const QString &cols, const QString &values)
    {
        return {cols, values, key + QStringLiteral("=0"), QString(), key};
    }

    // A transfer of one row; refer is the application row it quotes (0: none).
    Answer newTransfer(int type, qint64 out, qint64 in, const char *qty, qint64 refer = 0, int audit = 0)
    {
        QString cols = QStringLiteral("billdate,opid,billtype");
        QString vals = QStringLiteral("'2024-06-02',57,%1").arg(type);
        if (out)
            cols += QStringLiteral(",outstoreid"), vals += QStringLiteral(",%1").arg(out);
        if (in)
            cols += QStringLiteral(",instoreid"), vals += QStringLiteral(",%1").arg(in);
        return save(header(1, "allotid", 1, 0, cols, vals, 1, 0, 0, audit),
                    insertRow("allotdetailid", "goodsid,qty,price,goodsamount,referbilltype,referbillid",
                              QStringLiteral("%1,%2,0,0,%3,%4")
                                  .arg(goods)
                                  .arg(QString::fromLatin1(qty))
                                  .arg(refer ? 1 : 0)
                                  .arg(refer)));
    }
    // An application of one row of 5.
    Answer newApplication(int type, int filed, qint64 store, int audit = 0)
    {
        return save(
            header(12, "applyallotid", 1, 0, "billdate,opid,billtype,filedtype,inoutstoreid",
                   QStringLiteral("'2024-06-01',57,%1,%2,%3").arg(type).arg(filed).arg(store), 1, 0, 0, audit),
            insertRow("applyallotdetailid", "goodsid,qty,price,goodsamount", QStringLiteral("%1,5,3,0").arg(goods)));
    }
    Answer newShortage(int type, int audit = 0)
    {
        return save(header(7, "shortstockid", 1, 0, "billdate,opid,billtype",
                           QStringLiteral("'2024-06-01',57,%1").arg(type), 1, 0, 0, audit),
                    insertRow("shortstockdetailid", "goodsid,qty", QStringLiteral("%1,2").arg(goods)));
    }
    qint64 billOf(const Answer &a) { return a.status == S_OK_ ? a.result[2].toLongLong() : 0; }
    Answer state(int operation, int kind, qint64 id)
    {
        return simple(AA_NoPassDelBill,
                      {"2", QString::number(operation), QString::number(kind), QString::number(id), "57"});
    }
    Answer audit(int kind, const QString &key, qint64 id) { return save(header(kind, key, 0, id, {}, {}, 0, 0, 0, 1)); }
    double figure(const QString &sql, const QVariantList &params = {}) { return acc().scalar(sql, params).toDouble(); }
    double stock(qint64 store)
    {
        return figure("select stock from aa_partstore where goodsid = ? and storeid = ?", {goods, store});
    }
    double cost(qint64 store)
    {
        return figure("select costprice from aa_partstore where goodsid = ? and storeid = ?", {goods, store});
    }
    int billState(const QString &table, const QString &key, qint64 id)
    {
        const QString where = QStringLiteral(" from %1 where %2 = ?").arg(table, key);
        return count("select count(*)" + where, {id}) ? int(count("select billstate" + where, {id})) : -1;
    }
    qint64 applicationRow(qint64 application)
    {
        return count("select applyallotdetailid from st_applyallotdetail where applyallotid = ?", {application});
    }
    double referQty(qint64 row)
    {
        return figure("select referqty from st_applyallotdetail where applyallotdetailid = ?", {row});
    }
    double notQty(qint64 row)
    {
        return figure("select notqty from st_applyallotdetail where applyallotdetailid = ?", {row});
    }
    QString log() const { return fx->errorLogLines().join('\n'); }

    qint64 storeA = 0, storeB = 0, storeC = 0, waste = 0, waste2 = 0, goods = 0;
};

enum Action { Change, Audit, Unaudit, Delete };
struct ActionCase {
    const char *what;
    bool audited;
    Action action;
    const char *right;
    int stateAfter;
    const char *message;
};

TEST_P(StockTransfersTest, ActionsFollowTheBillStateAndTheRights)
{
    const struct {
        int kind, undoKind;
        const char *table, *key;
        std::function<Answer(int audit)> make;
        QList<ActionCase> cases;
    } kinds[] = {
        {1,
         1,
         "st_allot",
         "allotid",
         [&](int a) { return newTransfer(0, storeA, storeB, "1", 0, a); },
         {
             {"change an open transfer", false, Change, "2200704", 0, ""},
             {"change without the right", false, Change, "2200703", 0, "您没有此项权限，请联系管理员！"},
             {"change an audited transfer", true, Change, "2200704", 1, "单据已审核，不能修改！"},
             {"audit under the entry's right", false, Audit, "2200707", 1, ""},
             {"audit under the list's right", false, Audit, "2200807", 1, ""},
             {"audit without a right", false, Audit, "2200808", 0, "您没有此项权限，请联系管理员！"},
             {"un-audit", true, Unaudit, "2200808", 0, ""},
             {"un-audit without the right", true, Unaudit, "2200807", 1, "您没有此项权限，请联系管理员！"},
             {"delete an open transfer", false, Delete, "2200805", -1, ""},
             {"delete an audited transfer", true, Delete, "2200805", 1, "单据已审核，不能删除！"},
         }},
        {12,
         14,
         "st_applyallot",
         "applyallotid",
         [&](int a) { return newApplication(0, 0, storeB, a); },
         {
             {"change an open application", false, Change, "2203104", 0, ""},
             {"change under the add right only", false, Change, "2203103", 0, "您没有此项权限，请联系管理员！"},
             {"audit under the entry's right", false, Audit, "2203107", 1, ""},
             {"audit under the list's right", false, Audit, "2203207", 1, ""},
             {"un-audit as kind 14", true, Unaudit, "2203208", 0, ""},
             {"un-audit without the right", true, Unaudit, "2203207", 1, "您没有此项权限，请联系管理员！"},
             {"delete as kind 14", false, Delete, "2203205", -1, ""},
             {"delete without the right", false, Delete, "2203208", 0, "您没有此项权限，请联系管理员！"},
         }},
        {7,
         7,
         "st_shortstock",
         "shortstockid",
         [&](int a) { return newShortage(2, a); },
         {
             {"change an open shortage", false, Change, "2201904", 0, ""},
             {"audit under the entry's right", false, Audit, "2201907", 1, ""},
             {"audit under the list's right", false, Audit, "2202007", 1, ""},
             {"un-audit", true, Unaudit, "2202008", 0, ""},
             {"delete an open shortage", false, Delete, "2202005", -1, ""},
             {"delete without the right", false, Delete, "2202008", 0, "您没有此项权限，请联系管理员！"},
         }},
    };
    for (const auto &k : kinds)
        for (const ActionCase &c : k.cases) {
            SCOPED_TRACE(c.what);
            actAs(1, true);
            const qint64 id = billOf(k.make(c.audited ? 1 : 0));
            ASSERT_GT(id, 0) << log().toStdString();
            actAs(operatorWith({QString::fromLatin1(c.right)}));
            Answer a;
            switch (c.action) {
            case Change:
                a = save(header(k.kind, k.key, 2, id, {}, QStringLiteral("remark='改'"), 0, 0, 0, 0));
                break;
            case Audit:
                a = audit(k.kind, k.key, id);
                break;
            case Unaudit:
                a = state(0, k.undoKind, id);
                break;
            case Delete:
                a = state(1, k.undoKind, id);
                break;
            }
            EXPECT_EQ(a.status, *c.message ? E_FAIL_ : S_OK_) << log().toStdString();
            EXPECT_EQ(a.result.value(0), QString::fromUtf8(c.message));
            EXPECT_EQ(billState(k.table, k.key, id), c.stateAfter);
        }
    EXPECT_EQ(bills::logKind(bills::Stock, 1), 9);
    EXPECT_EQ(bills::logKind(bills::Stock, 12), 32);
    EXPECT_EQ(bills::logKind(bills::Stock, 14), 32);
    EXPECT_EQ(bills::logKind(bills::Stock, 7), 18);
}

// The forms' 审核 creates and audits a bill with the form's audit right alone, and
// saves an editor's changes with the audit; that right saves nothing without the audit,
// and the list's audit right creates nothing.
TEST_P(StockTransfersTest, TheFormsAuditRightAloneSavesAndAudits)
{
    const struct {
        int kind;
        const char *table, *key, *entry, *list, *add;
        std::function<Answer(int audit)> make;
    } kinds[] = {
        {1, "st_allot", "allotid", "2200707", "2200807", "2200703",
         [&](int a) { return newTransfer(0, storeA, storeB, "1", 0, a); }},
        {12, "st_applyallot", "applyallotid", "2203107", "2203207", "2203103",
         [&](int a) { return newApplication(0, 0, storeB, a); }},
        {7, "st_shortstock", "shortstockid", "2201907", "2202007", "2201903", [&](int a) { return newShortage(2, a); }},
    };
    for (const auto &k : kinds) {
        const QString entry = QString::fromLatin1(k.entry), list = QString::fromLatin1(k.list),
                      add = QString::fromLatin1(k.add);
        expectAuditedSaveRights(QString::fromLatin1(k.table), QString::fromLatin1(k.key), entry, list, add, k.make);
        // The editor's 审核 saves the changes and audits under the same right.
        actAs(1, true);
        const qint64 id = billOf(k.make(0));
        ASSERT_GT(id, 0) << log().toStdString();
        actAs(operatorWith({entry}));
        const Answer a = save(header(k.kind, k.key, 2, id, {}, QStringLiteral("remark='改'"), 0, 0, 0, 1));
        EXPECT_EQ(a.status, S_OK_) << a.result.value(0).toStdString();
        EXPECT_EQ(billState(k.table, k.key, id), 1);
        EXPECT_EQ(acc()
                      .scalar(QStringLiteral("select remark from %1 where %2 = ?")
                                  .arg(QString::fromLatin1(k.table), QString::fromLatin1(k.key)),
                              {id})
                      .toString(),
                  QStringLiteral("改"));
    }
}

TEST_P(StockTransfersTest, SaveRefusesWhatIsNotATransfer)
{
    acc().exec("update aa_store set useflag = 1 where storeid = ?", {storeC});
    struct Case {
        const char *what;
        int type;
        qint64 out, in;
        const char *qty;
        const char *message;
    } cases[] = {
        {"no out store", 0, 0, storeB, "1", "调出仓库不能为空，请重新选择！"},
        {"no in store", 0, storeA, 0, "1", "调入仓库不能为空，请重新选择！"},
        {"the same store twice", 0, storeA, storeA, "1", "调出仓库和调入仓库不能相同！"},
        {"a waste store in a good-goods transfer", 0, storeA, waste, "1", "仓库【废品仓】不是良品仓库！"},
        {"a good store in a waste transfer", 1, storeA, waste, "1", "仓库【甲仓】不是废品仓库！"},
        {"a stopped store", 0, storeA, storeC, "1", "仓库【丙仓】已停用！"},
        {"an unknown type", 2, storeA, storeB, "1", "单据类型错误！"},
        {"a zero quantity", 0, storeA, storeB, "0", "产品【空调】的数量必须大于零！"},
        {"an out store not on file", 0, 987654, storeB, "1", "仓库不存在！"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const Answer a = newTransfer(c.type, c.out, c.in, c.qty);
        EXPECT_EQ(a.result.value(0), QString::fromUtf8(c.message));
        EXPECT_EQ(count("select count(*) from st_allot"), 0);
    }
    // Rows a window open since sends, or a crafted client: goods removed or stopped, a
    // price below 0, a quote of what is no application.
    const qint64 stoppedGoods =
        acc().insert("insert into aa_goods (name, tablecode, useflag) values ('旧空调', 'K2', 1)", {}, "goodsid");
    const struct {
        const char *what;
        QString values; // goodsid,qty,price,goodsamount,referbilltype,referbillid
        const char *message;
    } rows[] = {
        {"goods not on file", QStringLiteral("987654,1,0,0,0,0"), "产品不存在！"},
        {"stopped goods", QStringLiteral("%1,1,0,0,0,0").arg(stoppedGoods), "产品【旧空调】已停用！"},
        {"a price below 0", QStringLiteral("%1,1,-2,0,0,0").arg(goods), "产品【空调】的单价不能小于零！"},
        {"a quote of another kind", QStringLiteral("%1,1,0,0,2,1").arg(goods), "引用的调拨申请明细不存在或不符！"},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.what);
        const Answer a =
            save(header(1, "allotid", 1, 0, QStringLiteral("billdate,opid,billtype,outstoreid,instoreid"),
                        QStringLiteral("'2024-06-02',57,0,%1,%2").arg(storeA).arg(storeB), 1, 0, 0, 0),
                 insertRow("allotdetailid", "goodsid,qty,price,goodsamount,referbilltype,referbillid", r.values));
        EXPECT_EQ(a.status, E_FAIL_);
        EXPECT_EQ(a.result.value(0), QString::fromUtf8(r.message)) << log().toStdString();
        EXPECT_EQ(count("select count(*) from st_allot"), 0);
        EXPECT_EQ(count("select count(*) from st_allotdetail"), 0);
    }
    // An application of neither stock type.
    const Answer application = newApplication(2, 0, storeB);
    EXPECT_EQ(application.result.value(0), QStringLiteral("单据类型错误！"));
    EXPECT_EQ(count("select count(*) from st_applyallot"), 0);
    EXPECT_GT(billOf(newTransfer(1, waste, waste2, "1")), 0) << log().toStdString();
}

// An open application changes its store, remark and rows, but keeps its application
// type and stock type; a change that names them as they are goes through.
TEST_P(StockTransfersTest, AnApplicationKeepsItsTypes)
{
    const qint64 id = billOf(newApplication(0, 0, storeB));
    ASSERT_GT(id, 0) << log().toStdString();
    const struct {
        const char *set, *message;
    } cases[] = {
        {"filedtype=1", "申请类型和单据类型不能修改！"},
        {"billtype=1", "申请类型和单据类型不能修改！"},
        {"billtype=1,filedtype=1", "申请类型和单据类型不能修改！"},
        {"billtype=0,filedtype=0,remark='改'", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.set);
        const Answer a = save(header(12, "applyallotid", 2, id, {}, QString::fromUtf8(c.set), 0, 0, 0, 0));
        EXPECT_EQ(a.status, *c.message ? E_FAIL_ : S_OK_) << log().toStdString();
        EXPECT_EQ(a.result.value(0), QString::fromUtf8(c.message));
        EXPECT_EQ(
            count("select count(*) from st_applyallot where applyallotid = ? and billtype = 0 and filedtype = 0", {id}),
            1);
    }
    EXPECT_EQ(count("select count(*) from st_applyallot where remark = '改'"), 1);
}

// An open transfer changes its stores, remark and rows, but keeps its stock type (its
// editor shows the type and cannot change it); a change that names it as it is goes
// through.
TEST_P(StockTransfersTest, ATransferKeepsItsStockType)
{
    const qint64 id = billOf(newTransfer(0, storeA, storeB, "1"));
    ASSERT_GT(id, 0) << log().toStdString();
    const struct {
        QString set;
        const char *message;
    } cases[] = {
        {QStringLiteral("billtype=1,outstoreid=%1,instoreid=%2").arg(waste).arg(waste2), "单据类型不能修改！"},
        {QStringLiteral("billtype=1"), "单据类型不能修改！"},
        {QStringLiteral("billtype=0,instoreid=%1,remark='改'").arg(storeC), ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.set.toStdString());
        const Answer a = save(header(1, "allotid", 2, id, {}, c.set, 0, 0, 0, 0));
        EXPECT_EQ(a.status, *c.message ? E_FAIL_ : S_OK_) << log().toStdString();
        EXPECT_EQ(a.result.value(0), QString::fromUtf8(c.message));
        EXPECT_EQ(
            count("select count(*) from st_allot where allotid = ? and billtype = 0 and outstoreid = ?", {id, storeA}),
            1);
    }
    EXPECT_EQ(count("select count(*) from st_allot where remark = '改' and instoreid = ?", {storeC}), 1);
    // The type kept, the bill still audits.
    ASSERT_EQ(audit(1, "allotid", id).status, S_OK_) << log().toStdString();
    EXPECT_DOUBLE_EQ(stock(storeC), 1);
}

// An open shortage application changes its remark, not its kind; a change that names
// the kind as it is goes through.
TEST_P(StockTransfersTest, AShortageKeepsItsKind)
{
    const qint64 id = billOf(newShortage(3));
    ASSERT_GT(id, 0) << log().toStdString();
    const struct {
        const char *set, *message;
    } cases[] = {
        {"billtype=0", "单据类型不能修改！"},
        {"billtype=2,remark='改'", "单据类型不能修改！"},
        {"billtype=3,remark='改'", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.set);
        const Answer a = save(header(7, "shortstockid", 2, id, {}, QString::fromUtf8(c.set), 0, 0, 0, 0));
        EXPECT_EQ(a.status, *c.message ? E_FAIL_ : S_OK_) << log().toStdString();
        EXPECT_EQ(a.result.value(0), QString::fromUtf8(c.message));
        EXPECT_EQ(count("select billtype from st_shortstock where shortstockid = ?", {id}), 3);
    }
    EXPECT_EQ(count("select count(*) from st_shortstock where remark = '改'"), 1);
    EXPECT_EQ(log(), QString());
}

// Hand values: 3 leave 甲仓 (10 at 4) at 4 and join 乙仓 (5 at 10): (50 + 12) / 8 = 7.75.
TEST_P(StockTransfersTest, AuditMovesStockAndCostAndUnauditBringsThemBack)
{
    const qint64 id = billOf(newTransfer(0, storeA, storeB, "3"));
    ASSERT_GT(id, 0) << log().toStdString();
    EXPECT_DOUBLE_EQ(stock(storeA), 10);
    ASSERT_EQ(audit(1, "allotid", id).status, S_OK_) << log().toStdString();
    EXPECT_DOUBLE_EQ(stock(storeA), 7);
    EXPECT_DOUBLE_EQ(cost(storeA), 4);
    EXPECT_DOUBLE_EQ(stock(storeB), 8);
    EXPECT_DOUBLE_EQ(cost(storeB), 7.75);
    EXPECT_DOUBLE_EQ(figure("select price from st_allotdetail where allotid = ?", {id}), 4);
    EXPECT_DOUBLE_EQ(figure("select goodsamount from st_allotdetail where allotid = ?", {id}), 12);

    ASSERT_EQ(state(0, 1, id).status, S_OK_) << log().toStdString();
    EXPECT_DOUBLE_EQ(stock(storeA), 10);
    EXPECT_DOUBLE_EQ(cost(storeA), 4);
    EXPECT_DOUBLE_EQ(stock(storeB), 5);
    EXPECT_DOUBLE_EQ(cost(storeB), 10);

    // More than the out store holds: refused, nothing moves.
    const qint64 big = billOf(newTransfer(0, storeA, storeB, "11"));
    ASSERT_GT(big, 0) << log().toStdString();
    const Answer a = audit(1, "allotid", big);
    EXPECT_EQ(a.status, E_FAIL_);
    EXPECT_TRUE(a.result.value(0).contains(QStringLiteral("库存不足"))) << a.result.value(0).toStdString();
    EXPECT_EQ(billState("st_allot", "allotid", big), 0);
    EXPECT_DOUBLE_EQ(stock(storeA), 10);
    EXPECT_DOUBLE_EQ(stock(storeB), 5);
}

// 300 at 0.3333 and 100 at 1 are worth 199.99 at a cost of 0.5 (0.499975 to four places):
// moving all 400 takes 199.99 out of 丙仓, and 甲仓 receives those 199.99, not 400 × 0.5.
TEST_P(StockTransfersTest, ATransferOfAWholeStoreCarriesItsValueToTheCent)
{
    stockIn(storeC, "300", "0.3333");
    stockIn(storeC, "100", "1");
    const qint64 id = billOf(newTransfer(0, storeC, storeA, "400"));
    ASSERT_GT(id, 0) << log().toStdString();
    ASSERT_EQ(audit(1, "allotid", id).status, S_OK_) << log().toStdString();
    const auto value = [&](qint64 store) {
        return Decimal::fromVariant(
                   acc().scalar("select amount from st_stocktotal where goodsid = ? and storeid = ?", {goods, store}))
            .toString()
            .toStdString();
    };
    EXPECT_EQ(value(storeC), "0");
    EXPECT_EQ(value(storeA), "239.99");
    EXPECT_DOUBLE_EQ(cost(storeA), 0.5853);
    EXPECT_EQ(Decimal::fromVariant(acc().scalar("select sum(amount) from st_stockjournal where family = 2 and kind = 1 "
                                                "and billid = ?",
                                                {id}))
                  .toString()
                  .toStdString(),
              "0");
    EXPECT_EQ(Decimal::fromVariant(acc().scalar("select goodsamount from st_allotdetail where allotid = ?", {id}))
                  .toString()
                  .toStdString(),
              "199.99");
    EXPECT_EQ(stock::check(acc()), QStringList());
}

TEST_P(StockTransfersTest, QuotedRowsCountInTheApplicationAndBlockItsUnaudit)
{
    const qint64 application = billOf(newApplication(0, 0, storeB, 1));
    ASSERT_GT(application, 0) << log().toStdString();
    const qint64 row = applicationRow(application);
    EXPECT_DOUBLE_EQ(notQty(row), 5);

    const qint64 id = billOf(newTransfer(0, storeA, storeB, "3", row));
    ASSERT_GT(id, 0) << log().toStdString();
    EXPECT_DOUBLE_EQ(referQty(row), 3);
    EXPECT_DOUBLE_EQ(notQty(row), 2);

    const qint64 detail = count("select allotdetailid from st_allotdetail where allotid = ?", {id});
    const QString cond = QStringLiteral("allotdetailid=%1").arg(detail);
    ASSERT_EQ(save(header(1, "allotid", 2, id, {}, {}, 0, 1, 0, 0), {},
                   {QStringLiteral("qty=4"), cond, QStringLiteral("allotdetailid=0"), cond})
                  .status,
              S_OK_)
        << log().toStdString();
    EXPECT_DOUBLE_EQ(referQty(row), 4);
    EXPECT_DOUBLE_EQ(notQty(row), 1);

    // Parts of a unit add up to the exact quantity (no binary fraction left over on SQLite).
    const qint64 tenth = billOf(newTransfer(0, storeA, storeB, "0.1", row));
    const qint64 fifth = billOf(newTransfer(0, storeA, storeB, "0.2", row));
    ASSERT_GT(tenth, 0) << log().toStdString();
    ASSERT_GT(fifth, 0) << log().toStdString();
    EXPECT_EQ(referQty(row), 4.3);
    EXPECT_EQ(notQty(row), 0.7);
    ASSERT_EQ(state(1, 1, tenth).status, S_OK_) << log().toStdString();
    ASSERT_EQ(state(1, 1, fifth).status, S_OK_) << log().toStdString();
    EXPECT_EQ(referQty(row), 4);

    const Answer quoted = state(0, 14, application);
    EXPECT_EQ(quoted.result.value(0), QStringLiteral("该申请单已被调拨单引用，不能反审核！"));
    EXPECT_EQ(billState("st_applyallot", "applyallotid", application), 1);

    ASSERT_EQ(save(header(1, "allotid", 2, id, {}, {}, 0, 0, 1, 0), {}, {}, {cond}).status, S_OK_)
        << log().toStdString();
    EXPECT_DOUBLE_EQ(referQty(row), 0);
    EXPECT_DOUBLE_EQ(notQty(row), 5);

    // A deleted bill gives its quotes back as well; then the application un-audits.
    const qint64 again = billOf(newTransfer(0, storeA, storeB, "5", row));
    ASSERT_GT(again, 0) << log().toStdString();
    EXPECT_DOUBLE_EQ(notQty(row), 0);
    const Answer closed = newTransfer(0, storeA, storeB, "1", row);
    EXPECT_TRUE(closed.result.value(0).contains(QStringLiteral("已完成或已终止")));
    ASSERT_EQ(state(1, 1, again).status, S_OK_) << log().toStdString();
    EXPECT_DOUBLE_EQ(referQty(row), 0);
    EXPECT_EQ(state(0, 14, application).status, S_OK_) << log().toStdString();
}

// Older account sets hold transfer and shortage applications left open while a
// transfer or a purchase order quotes their rows (their un-audit is refused while one
// does). Deleting the quoted row or the whole application is refused and writes nothing,
// a change of the row keeps its goods and what it counts as quoted, and once the quote is gone the
// application is deleted as ever.
TEST_P(StockTransfersTest, AnOpenApplicationAnotherBillQuotesKeepsItsRows)
{
    const qint64 fan = acc().insert("insert into aa_goods (name, tablecode) values ('风扇', 'F1')", {}, "goodsid");
    struct Road {
        const char *what;
        int kind;
        const char *header, *key, *detail, *detailKey;
        std::function<qint64()> application;
        std::function<void(qint64 row)> quote, unquote;
    };
    qint64 transfer = 0, order = 0;
    const Road roads[] = {
        {"a transfer application a transfer quotes", 12, "st_applyallot", "applyallotid", "st_applyallotdetail",
         "applyallotdetailid", [&] { return billOf(newApplication(0, 0, storeB, 1)); },
         [&](qint64 row) {
             transfer = billOf(newTransfer(0, storeA, storeB, "3", row));
             ASSERT_GT(transfer, 0) << log().toStdString();
         },
         [&](qint64) { ASSERT_EQ(state(1, 1, transfer).status, S_OK_) << log().toStdString(); }},
        {"a shortage application a purchase order quotes", 7, "st_shortstock", "shortstockid", "st_shortstockdetail",
         "shortstockdetailid", [&] { return billOf(newShortage(0, 1)); },
         [&](qint64 row) {
             order = acc().insert("insert into pp_order (billcode, billstate) values ('CG1', 0)", {}, "orderid");
             acc().exec("insert into pp_orderdetail (orderid, goodsid, qty, referbilltype, referbillid) "
                        "values (?, ?, 3, 3, ?)",
                        {order, goods, row});
             acc().exec("update st_shortstockdetail set referqty = 3 where shortstockdetailid = ?", {row});
         },
         [&](qint64) {
             acc().exec("delete from pp_orderdetail where orderid = ?", {order});
             acc().exec("delete from pp_order where orderid = ?", {order});
         }},
    };
    for (const Road &r : roads) {
        SCOPED_TRACE(r.what);
        const QString header = QString::fromLatin1(r.header), key = QString::fromLatin1(r.key),
                      detail = QString::fromLatin1(r.detail), detailKey = QString::fromLatin1(r.detailKey);
        const qint64 id = r.application();
        ASSERT_GT(id, 0) << log().toStdString();
        const qint64 row =
            count(QStringLiteral("select min(%1) from %2 where %3 = ?").arg(detailKey, detail, key), {id});
        r.quote(row);
        acc().exec(QStringLiteral("update %1 set billstate = 0 where %2 = ?").arg(header, key), {id});
        auto referqty = [&] {
            return figure(QStringLiteral("select referqty from %1 where %2 = ?").arg(detail, detailKey), {row});
        };
        const QString cond = QStringLiteral("%1=%2").arg(detailKey).arg(row);
        const int deleteKind = r.kind == 12 ? 14 : r.kind;

        const int lines = int(fx->errorLogLines().size());
        const QString refusal = QStringLiteral("该单据已被其它单据引用，不能删除！");
        EXPECT_EQ(save(this->header(r.kind, key, 2, id, {}, {}, 0, 0, 1, 0), {}, {}, {cond}).result.value(0), refusal);
        EXPECT_EQ(state(1, deleteKind, id).result.value(0), refusal);
        EXPECT_EQ(count(QStringLiteral("select count(*) from %1 where %2 = ?").arg(detail, key), {id}), 1);
        EXPECT_EQ(billState(header, key, id), 0);
        EXPECT_DOUBLE_EQ(referqty(), 3);

        // A change of the quoted row keeps its goods and what quotes it counted.
        const Answer otherGoods =
            save(this->header(r.kind, key, 2, id, {}, {}, 0, 1, 0, 0), {},
                 {QStringLiteral("goodsid=%1").arg(fan), cond, detailKey + QStringLiteral("=0"), cond});
        EXPECT_EQ(otherGoods.result.value(0), QStringLiteral("该单据已被其它单据引用，不能修改！"));
        EXPECT_EQ(count(QStringLiteral("select goodsid from %1 where %2 = ?").arg(detail, detailKey), {row}), goods);
        const Answer changed = save(this->header(r.kind, key, 2, id, {}, {}, 0, 1, 0, 0), {},
                                    {QStringLiteral("qty=6"), cond, detailKey + QStringLiteral("=0"), cond});
        EXPECT_EQ(changed.status, S_OK_) << changed.result.value(0).toStdString() << log().toStdString();
        EXPECT_DOUBLE_EQ(referqty(), 3);
        EXPECT_EQ(int(fx->errorLogLines().size()), lines) << log().toStdString();

        // Once the quote is gone, the application goes as ever.
        r.unquote(row);
        EXPECT_EQ(state(1, deleteKind, id).status, S_OK_) << log().toStdString();
        EXPECT_EQ(billState(header, key, id), -1);
    }
}

TEST_P(StockTransfersTest, AQuoteMustNameAnOpenRowOfTheSameTypeAndStore)
{
    const qint64 intoB = applicationRow(billOf(newApplication(0, 0, storeB, 1)));
    const qint64 outOfA = applicationRow(billOf(newApplication(0, 1, storeA, 1)));
    const qint64 unaudited = applicationRow(billOf(newApplication(0, 0, storeB, 0)));
    const qint64 wasteRow = applicationRow(billOf(newApplication(1, 0, waste2, 1)));
    ASSERT_GT(intoB * outOfA * unaudited * wasteRow, 0) << log().toStdString();
    struct Case {
        const char *what;
        int type;
        qint64 out, in, row;
        bool accepted;
    } cases[] = {
        {"申请调入 into the in store", 0, storeA, storeB, intoB, true},
        {"申请拨出 out of the out store", 0, storeA, storeB, outOfA, true},
        {"申请调入 of another in store", 0, storeB, storeC, intoB, false},
        {"申请拨出 of another out store", 0, storeB, storeC, outOfA, false},
        {"an unaudited application", 0, storeA, storeB, unaudited, false},
        {"an application of waste goods", 0, storeA, storeB, wasteRow, false},
        {"a row that does not exist", 0, storeA, storeB, 999999, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const qint64 before = count("select count(*) from st_allot");
        const Answer a = newTransfer(c.type, c.out, c.in, "1", c.row);
        EXPECT_EQ(a.status, c.accepted ? S_OK_ : E_FAIL_) << a.result.value(0).toStdString();
        EXPECT_EQ(count("select count(*) from st_allot"), before + (c.accepted ? 1 : 0));
    }
    EXPECT_DOUBLE_EQ(referQty(unaudited), 0);
}

// 终止 closes the open rest of an audited application's row, under one of three rights.
TEST_P(StockTransfersTest, ClosingARowNeedsARightAndAnAuditedApplication)
{
    const qint64 audited = applicationRow(billOf(newApplication(0, 0, storeB, 1)));
    const qint64 open = applicationRow(billOf(newApplication(0, 0, storeB, 0)));
    ASSERT_GT(audited * open, 0) << log().toStdString();
    const qint64 quoting = billOf(newTransfer(0, storeA, storeB, "2", audited));
    ASSERT_GT(quoting, 0) << log().toStdString();
    const auto close = [&](qint64 row, const char *set) {
        return simple(AA_Update1,
                      {"st_applyallotdetail", set, "", "", QStringLiteral("applyallotdetailid=%1").arg(row), "0", ""});
    };
    struct Case {
        const char *what;
        qint64 row;
        const char *set, *right;
        bool accepted;
        bool ownRowsOnly = false; // 2700202: his list shows only his own salesman's bills
        bool otherStore = false;  // he is kept to 甲仓, the application is 乙仓's
    } cases[] = {
        {"without a right", audited, "escqty=notqty", "2203103", false},
        {"another value", audited, "escqty=5", "2203104", false},
        {"a row of an unaudited application", open, "escqty=notqty", "2203104", false},
        {"a row of an application his list does not show", audited, "escqty=notqty", "2203104", false, true},
        {"a row of another store's application", audited, "escqty=notqty", "2203104", false, false, true},
        {"under the application's change right", audited, "escqty=notqty", "2203104", true},
        {"a row closed already", audited, "escqty=notqty", "2200703", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QStringList rights{QString::fromLatin1(c.right)};
        if (c.ownRowsOnly)
            rights << QStringLiteral("2700202");
        const qint64 clerk = operatorWith(rights);
        if (c.otherStore)
            acc().exec("insert into aa_staffstore (staffid, storeid) values (?, ?)", {clerk, storeA});
        actAs(clerk);
        EXPECT_EQ(close(c.row, c.set).status, c.accepted ? S_OK_ : E_FAIL_) << log().toStdString();
    }
    EXPECT_DOUBLE_EQ(figure("select escqty from st_applyallotdetail where applyallotdetailid = ?", {audited}), 3);
    EXPECT_DOUBLE_EQ(figure("select escqty from st_applyallotdetail where applyallotdetailid = ?", {open}), 0);
    actAs(1, true);
    EXPECT_NE(newTransfer(0, storeA, storeB, "1", audited).status, S_OK_) << "closed: quoted by no new row";
    // The transfer that quoted the row before it was closed keeps its quote through a change.
    EXPECT_EQ(save(header(1, "allotid", 2, quoting, {}, QStringLiteral("remark='改'"), 0, 0, 0, 0)).status, S_OK_)
        << log().toStdString();
    EXPECT_DOUBLE_EQ(referQty(audited), 2);
}

// A row closed by 终止 stays closed through its application's un-audit and change, as an
// order row does: a change of the row (its remark, its quantity) keeps it closed at what
// it holds open, so that no transfer quotes it again once the application is audited
// again; a row left alone stays closed as well, and a row added is open.
TEST_P(StockTransfersTest, ARowClosedByTerminationStaysClosedThroughAChangeOfItsApplication)
{
    const qint64 application = billOf(newApplication(0, 0, storeB, 1));
    ASSERT_GT(application, 0) << log().toStdString();
    const qint64 row = applicationRow(application);
    ASSERT_EQ(simple(AA_Update1, {"st_applyallotdetail", "escqty=notqty", "", "",
                                  QStringLiteral("applyallotdetailid=%1").arg(row), "0", ""})
                  .status,
              S_OK_)
        << log().toStdString();
    ASSERT_EQ(state(0, 14, application).status, S_OK_) << log().toStdString();
    const auto escQty = [&](qint64 r) {
        return figure("select escqty from st_applyallotdetail where applyallotdetailid = ?", {r});
    };
    const QString cond = QStringLiteral("applyallotdetailid=%1").arg(row);
    const struct {
        const char *what, *set;
        double closed;
    } changes[] = {
        {"its remark changed", "remark='改'", 5},
        {"its quantity lowered", "qty=4", 4},
        {"its quantity raised", "qty=6", 6},
    };
    for (const auto &c : changes) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(save(header(12, "applyallotid", 0, application, {}, {}, 0, 1, 0, 0), {},
                       {QString::fromUtf8(c.set), cond, QStringLiteral("applyallotdetailid=0"), cond})
                      .status,
                  S_OK_)
            << log().toStdString();
        EXPECT_DOUBLE_EQ(escQty(row), c.closed);
    }
    ASSERT_EQ(
        save(header(12, "applyallotid", 0, application, {}, {}, 1, 0, 0, 1),
             insertRow("applyallotdetailid", "goodsid,qty,price,goodsamount", QStringLiteral("%1,2,0,0").arg(goods)))
            .status,
        S_OK_)
        << log().toStdString();
    const qint64 added =
        count("select max(applyallotdetailid) from st_applyallotdetail where applyallotid = ?", {application});
    EXPECT_DOUBLE_EQ(escQty(added), 0);
    EXPECT_DOUBLE_EQ(escQty(row), 6);
    const Answer closed = newTransfer(0, storeA, storeB, "1", row);
    EXPECT_EQ(closed.status, E_FAIL_);
    EXPECT_TRUE(closed.result.value(0).contains(QStringLiteral("已完成或已终止")))
        << closed.result.value(0).toStdString();
    EXPECT_DOUBLE_EQ(referQty(row), 0);
    EXPECT_EQ(newTransfer(0, storeA, storeB, "2", added).status, S_OK_) << log().toStdString();
}

// 审核 on a new transfer saves and audits in one: when the out store lacks the goods the
// audit is refused and nothing of the save stays, neither the bill nor its quote of the
// application row, nor a line of stock; with the goods there, both stores move and the
// row counts the quote.
TEST_P(StockTransfersTest, ASaveWhoseAuditFailsKeepsNeitherTheBillNorItsQuote)
{
    const qint64 row = applicationRow(billOf(newApplication(0, 0, storeB, 1)));
    ASSERT_GT(row, 0) << log().toStdString();
    // 8 of 甲仓's 10 moved to 丙仓 first: 2 are left.
    const qint64 first = billOf(newTransfer(0, storeA, storeC, "8"));
    ASSERT_GT(first, 0) << log().toStdString();
    ASSERT_EQ(audit(1, "allotid", first).status, S_OK_) << log().toStdString();
    const qint64 transfers = count("select count(*) from st_allot");
    const qint64 lines = count("select count(*) from st_stockjournal");
    const int logBefore = logLines();
    const Answer refused = newTransfer(0, storeA, storeB, "3", row, 1);
    EXPECT_EQ(refused.status, E_FAIL_);
    EXPECT_EQ(refused.result.value(0), QStringLiteral("【空调】库存不足！"));
    EXPECT_EQ(count("select count(*) from st_allot"), transfers);
    EXPECT_EQ(count("select count(*) from st_allotdetail where referbillid = ?", {row}), 0);
    EXPECT_DOUBLE_EQ(referQty(row), 0);
    EXPECT_DOUBLE_EQ(notQty(row), 5);
    EXPECT_EQ(count("select count(*) from st_stockjournal"), lines);
    EXPECT_DOUBLE_EQ(stock(storeA), 2);
    EXPECT_EQ(logLines(), logBefore);

    const qint64 id = billOf(newTransfer(0, storeA, storeB, "2", row, 1));
    ASSERT_GT(id, 0) << log().toStdString();
    EXPECT_EQ(billState("st_allot", "allotid", id), 1);
    EXPECT_DOUBLE_EQ(referQty(row), 2);
    EXPECT_DOUBLE_EQ(stock(storeA), 0);
    EXPECT_DOUBLE_EQ(stock(storeB), 7);
}

// The rows quoting an application row take no more than it holds open: its quantity
// less what 终止 closed of it less what the other transfers quote. A row quoting it anew
// or raised beyond that is refused with what is open, and nothing of the save is kept;
// a row left as it was, or lowered, passes.
TEST_P(StockTransfersTest, QuotesStayWithinWhatTheApplicationRowHoldsOpen)
{
    const qint64 row = applicationRow(billOf(newApplication(0, 0, storeB, 1)));
    const qint64 first = billOf(newTransfer(0, storeA, storeB, "3", row));
    ASSERT_GT(row * first, 0) << log().toStdString();
    const qint64 firstRow = count("select allotdetailid from st_allotdetail where allotid = ?", {first});
    const auto setQty = [&](const char *qty) {
        const QString cond = QStringLiteral("allotdetailid=%1").arg(firstRow);
        return save(
            header(1, "allotid", 2, first, {}, {}, 0, 1, 0, 0), {},
            {QStringLiteral("qty=%1").arg(QString::fromLatin1(qty)), cond, QStringLiteral("allotdetailid=0"), cond});
    };
    const auto refusedAs = [&](const Answer &a, const char *open, double referred) {
        EXPECT_EQ(a.status, E_FAIL_);
        EXPECT_EQ(a.result.value(0),
                  QStringLiteral("产品【空调】的数量超过调拨申请的未调拨数量(%1)！").arg(QString::fromLatin1(open)));
        EXPECT_DOUBLE_EQ(referQty(row), referred) << "nothing of the save kept";
    };
    const int lines = logLines();
    const qint64 transfers = count("select count(*) from st_allot");
    refusedAs(newTransfer(0, storeA, storeB, "3", row), "2", 3);
    EXPECT_EQ(count("select count(*) from st_allot"), transfers);
    const qint64 second = billOf(newTransfer(0, storeA, storeB, "2", row));
    ASSERT_GT(second, 0) << log().toStdString();
    EXPECT_DOUBLE_EQ(notQty(row), 0);
    refusedAs(setQty("4"), "3", 5);
    EXPECT_DOUBLE_EQ(figure("select qty from st_allotdetail where allotdetailid = ?", {firstRow}), 3);
    EXPECT_EQ(logLines(), lines);

    // 终止 with 3 of 5 quoted: the closed 2 are off what the quoting rows may take.
    ASSERT_EQ(state(1, 1, second).status, S_OK_) << log().toStdString();
    ASSERT_EQ(simple(AA_Update1, {"st_applyallotdetail", "escqty=notqty", "", "",
                                  QStringLiteral("applyallotdetailid=%1").arg(row), "0", ""})
                  .status,
              S_OK_)
        << log().toStdString();
    EXPECT_DOUBLE_EQ(figure("select escqty from st_applyallotdetail where applyallotdetailid = ?", {row}), 2);
    EXPECT_EQ(setQty("2").status, S_OK_) << log().toStdString();
    EXPECT_EQ(setQty("3").status, S_OK_) << log().toStdString();
    refusedAs(setQty("3.5"), "3", 3);
    // A change that leaves the quoting row as it is passes.
    EXPECT_EQ(save(header(1, "allotid", 2, first, {}, QStringLiteral("remark='改'"), 0, 0, 0, 0)).status, S_OK_)
        << log().toStdString();
    EXPECT_DOUBLE_EQ(referQty(row), 3);
}

// What a transfer gives up for good of an application row closed by 终止 (its row
// deleted, alone or with the transfer, or moved off the application) is closed with
// it: the row would otherwise stay neither open nor closed, offered to nobody. A
// transfer still quoting the row may lower its quantity and take it again, no more;
// once the last one goes, the row is closed whole.
TEST_P(StockTransfersTest, WhatATransferGivesUpOfAClosedRowIsClosedWithIt)
{
    const auto close = [&](qint64 row) {
        return simple(AA_Update1, {"st_applyallotdetail", "escqty=notqty", "", "",
                                   QStringLiteral("applyallotdetailid=%1").arg(row), "0", ""});
    };
    const auto escQty = [&](qint64 row) {
        return figure("select escqty from st_applyallotdetail where applyallotdetailid = ?", {row});
    };
    // A transfer from 甲仓 to 乙仓 of 2 quoting the row and 1 quoting nothing.
    const auto quotingTransfer = [&](qint64 row) {
        const QString cols = QStringLiteral("goodsid,qty,price,goodsamount,referbilltype,referbillid");
        return billOf(save(header(1, "allotid", 1, 0, "billdate,opid,billtype,outstoreid,instoreid",
                                  QStringLiteral("'2024-06-02',57,0,%1,%2").arg(storeA).arg(storeB), 2, 0, 0, 0),
                           insertRow("allotdetailid", cols, QStringLiteral("%1,2,0,0,1,%2").arg(goods).arg(row)) +
                               insertRow("allotdetailid", cols, QStringLiteral("%1,1,0,0,0,0").arg(goods))));
    };
    const auto quotingRow = [&](qint64 transfer) {
        return QStringLiteral("allotdetailid=%1")
            .arg(count("select allotdetailid from st_allotdetail where allotid = ? and referbilltype = 1", {transfer}));
    };
    enum class Way { DeleteBill, UnauditAndDeleteBill, DeleteRow, MoveRowOff };
    const struct {
        const char *what;
        Way way;
    } cases[] = {{"its open transfer deleted", Way::DeleteBill},
                 {"its audited transfer un-audited and deleted", Way::UnauditAndDeleteBill},
                 {"its quoting row deleted", Way::DeleteRow},
                 {"its quoting row moved off the application", Way::MoveRowOff}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const qint64 row = applicationRow(billOf(newApplication(0, 0, storeB, 1)));
        const qint64 transfer = quotingTransfer(row);
        ASSERT_GT(row * transfer, 0) << log().toStdString();
        ASSERT_EQ(close(row).status, S_OK_) << log().toStdString();
        ASSERT_DOUBLE_EQ(escQty(row), 3);
        const QString cond = quotingRow(transfer);
        Answer a;
        switch (c.way) {
        case Way::UnauditAndDeleteBill:
            ASSERT_EQ(audit(1, "allotid", transfer).status, S_OK_) << log().toStdString();
            ASSERT_EQ(state(0, 1, transfer).status, S_OK_) << log().toStdString();
            [[fallthrough]];
        case Way::DeleteBill:
            a = state(1, 1, transfer);
            break;
        case Way::DeleteRow:
            a = save(header(1, "allotid", 2, transfer, {}, {}, 0, 0, 1, 0), {}, {}, {cond});
            break;
        case Way::MoveRowOff:
            a = save(header(1, "allotid", 2, transfer, {}, {}, 0, 1, 0, 0), {},
                     {QStringLiteral("referbilltype=0,referbillid=0"), cond, QStringLiteral("allotdetailid=0"), cond});
            break;
        }
        ASSERT_EQ(a.status, S_OK_) << a.result.value(0).toStdString() << log().toStdString();
        EXPECT_DOUBLE_EQ(referQty(row), 0);
        EXPECT_DOUBLE_EQ(notQty(row), 5);
        EXPECT_DOUBLE_EQ(escQty(row), 5);
        EXPECT_EQ(newTransfer(0, storeA, storeB, "1", row).status, E_FAIL_) << "closed: quoted by no new row";
    }

    // Two transfers quote the row when it is closed; the one deleted gives up its 1 for
    // good, the other may still lower its 2 and take it again, but no more.
    const qint64 row = applicationRow(billOf(newApplication(0, 0, storeB, 1)));
    const qint64 kept = billOf(newTransfer(0, storeA, storeB, "2", row));
    const qint64 gone = billOf(newTransfer(0, storeA, storeB, "1", row));
    ASSERT_GT(row * kept * gone, 0) << log().toStdString();
    ASSERT_EQ(close(row).status, S_OK_) << log().toStdString();
    ASSERT_EQ(state(1, 1, gone).status, S_OK_) << log().toStdString();
    EXPECT_DOUBLE_EQ(referQty(row), 2);
    EXPECT_DOUBLE_EQ(notQty(row), 3);
    EXPECT_DOUBLE_EQ(escQty(row), 3);
    const QString cond = quotingRow(kept);
    const auto setQty = [&](const char *qty) {
        return save(
            header(1, "allotid", 2, kept, {}, {}, 0, 1, 0, 0), {},
            {QStringLiteral("qty=%1").arg(QString::fromLatin1(qty)), cond, QStringLiteral("allotdetailid=0"), cond});
    };
    for (const auto &[qty, message] :
         {std::pair{"1", ""}, std::pair{"2", ""}, std::pair{"3", "产品【空调】的数量超过调拨申请的未调拨数量(2)！"}}) {
        SCOPED_TRACE(qty);
        EXPECT_EQ(setQty(qty).result.value(0), QString::fromUtf8(message)) << log().toStdString();
    }
    EXPECT_DOUBLE_EQ(referQty(row), 2);
    EXPECT_DOUBLE_EQ(escQty(row), 3);
    // The last transfer lowers its quantity and goes: nobody may take the row's rest.
    ASSERT_EQ(setQty("1").status, S_OK_) << log().toStdString();
    ASSERT_EQ(state(1, 1, kept).status, S_OK_) << log().toStdString();
    EXPECT_DOUBLE_EQ(referQty(row), 0);
    EXPECT_DOUBLE_EQ(escQty(row), 5);
}

// A clerk bound to his own bills (2700202) quotes rows only of the applications his
// list (申请查询, the picker's) shows him: another salesman's is not there to him. A
// transfer that quoted one before keeps its quote through his change.
TEST_P(StockTransfersTest, AQuoteNamesAnApplicationTheClerksListShows)
{
    const qint64 clerk = operatorWith({"2700202", "2200703", "2200704"});
    const qint64 his = billOf(newApplication(0, 0, storeB, 1));
    const qint64 theirs = billOf(newApplication(0, 0, storeB, 1));
    ASSERT_GT(his * theirs, 0) << log().toStdString();
    acc().exec("update st_applyallot set salesmanid = ? where applyallotid = ?", {clerk, his});
    acc().exec("update st_applyallot set salesmanid = ? where applyallotid = ?", {operatorWith({}), theirs});
    const qint64 held = billOf(newTransfer(0, storeA, storeB, "2", applicationRow(theirs)));
    ASSERT_GT(held, 0) << log().toStdString();
    acc().exec("update st_allot set salesmanid = ? where allotid = ?", {clerk, held});
    const qint64 plain = billOf(newTransfer(0, storeA, storeB, "1"));
    ASSERT_GT(plain, 0) << log().toStdString();
    acc().exec("update st_allot set salesmanid = ? where allotid = ?", {clerk, plain});

    actAs(clerk);
    const int lines = logLines();
    const qint64 transfers = count("select count(*) from st_allot");
    const Answer refused = newTransfer(0, storeA, storeB, "1", applicationRow(theirs));
    EXPECT_EQ(refused.result.value(0), QStringLiteral("引用的调拨申请明细不存在或不符！"));
    EXPECT_EQ(count("select count(*) from st_allot"), transfers);
    const QString plainRow = QStringLiteral("allotdetailid=%1")
                                 .arg(count("select allotdetailid from st_allotdetail where allotid = ?", {plain}));
    const Answer changed = save(header(1, "allotid", 2, plain, {}, {}, 0, 1, 0, 0), {},
                                {QStringLiteral("referbilltype=1,referbillid=%1").arg(applicationRow(theirs)), plainRow,
                                 QStringLiteral("allotdetailid=0"), plainRow});
    EXPECT_EQ(changed.result.value(0), QStringLiteral("引用的调拨申请明细不存在或不符！"));
    EXPECT_EQ(count("select count(*) from st_allotdetail where allotid = ? and referbilltype = 0", {plain}), 1);
    EXPECT_DOUBLE_EQ(referQty(applicationRow(theirs)), 2);
    EXPECT_EQ(logLines(), lines);

    EXPECT_EQ(newTransfer(0, storeA, storeB, "1", applicationRow(his)).status, S_OK_) << log().toStdString();
    const QString heldRow = QStringLiteral("allotdetailid=%1")
                                .arg(count("select allotdetailid from st_allotdetail where allotid = ?", {held}));
    EXPECT_EQ(save(header(1, "allotid", 2, held, {}, {}, 0, 1, 0, 0), {},
                   {QStringLiteral("qty=3"), heldRow, QStringLiteral("allotdetailid=0"), heldRow})
                  .status,
              S_OK_)
        << log().toStdString();
    EXPECT_DOUBLE_EQ(referQty(applicationRow(theirs)), 3);
}

// A purchase order's quote (referqty) blocks the un-audit; the picker's condition leaves
// fully ordered rows out.
TEST_P(StockTransfersTest, ShortageRowsOrderedByAPurchaseOrder)
{
    const Answer bad = newShortage(4);
    EXPECT_EQ(bad.result.value(0), QStringLiteral("单据类型错误！"));
    const qint64 first = billOf(newShortage(0, 1));
    const qint64 second = billOf(newShortage(3, 1));
    ASSERT_GT(first * second, 0) << log().toStdString();
    acc().exec("update st_shortstockdetail set referqty = 2 where shortstockid = ?", {first});
    EXPECT_EQ(state(0, 7, first).result.value(0), QStringLiteral("该缺件申请单已被采购订单引用，不能反审核！"));
    EXPECT_EQ(billState("st_shortstock", "shortstockid", first), 1);

    const Answer a = call(AA_Query, {texts({"0", "0", "115", "1", " a.qty>a.referqty"}), QVariant()}, 1);
    ASSERT_EQ(a.status, S_OK_) << log().toStdString();
    const RowPacket &rows = fx->session().queryClt;
    ASSERT_EQ(rows.rows.size(), 1);
    EXPECT_EQ(rows.rows[0].value(rows.fieldIndex("shortstockid")).toLongLong(), second);
    EXPECT_DOUBLE_EQ(rows.rows[0].value(rows.fieldIndex("by_notqty")).toDouble(), 2);

    // Both bills print with their kind's name.
    const Answer p = call(PR_Print, {texts({"2", "310", "0", QString::number(second), "", "1", ""})}, kNoResult);
    ASSERT_EQ(p.status, S_OK_) << log().toStdString();
    ASSERT_EQ(fx->session().queryClt.rows.size(), 1);
    const RowPacket &head = fx->session().queryClt;
    EXPECT_EQ(head.rows[0].value(head.fieldIndex("by_billtype")).toString(), QStringLiteral("维修缺件"));
}

// The transfer list names its stores and prints; the print count alone changes.
TEST_P(StockTransfersTest, ListPrintAndPrintCount)
{
    const qint64 id = billOf(newTransfer(1, waste, waste2, "1"));
    ASSERT_GT(id, 0) << log().toStdString();
    const Answer a = call(AA_Query, {texts({"0", "0", "72", "1", " e.name like '%二%'"}), QVariant()}, 1);
    ASSERT_EQ(a.status, S_OK_) << log().toStdString();
    const RowPacket &rows = fx->session().queryClt;
    ASSERT_EQ(rows.rows.size(), 1);
    EXPECT_EQ(rows.rows[0].value(rows.fieldIndex("by_billtype")).toString(), QStringLiteral("调拨废品"));
    EXPECT_EQ(rows.rows[0].value(rows.fieldIndex("by_outstore")).toString(), QStringLiteral("废品仓"));
    for (int set : {0, 1}) {
        const Answer p =
            call(PR_Print, {texts({"2", "302", QString::number(set), QString::number(id), "", "1", ""})}, kNoResult);
        ASSERT_EQ(p.status, S_OK_) << log().toStdString();
        EXPECT_EQ(fx->session().queryClt.rows.size(), 1);
    }
    const QString cond = QStringLiteral("allotid=%1").arg(id);
    auto update = [&](const QString &set) { return simple(AA_Update1, {"st_allot", set, "", "", cond, "0", ""}); };
    actAs(operatorWith({"2200806"}));
    EXPECT_EQ(update("printqty=printqty+1").status, S_OK_) << log().toStdString();
    EXPECT_EQ(update("billstate=1").status, E_FAIL_);
    EXPECT_EQ(count("select printqty from st_allot where allotid = ?", {id}), 1);
    EXPECT_EQ(billState("st_allot", "allotid", id), 0);
}

// 调拨查询 prints for whoever may open it: an operator holding the list's browse right
// alone fetches the print of a bill his list shows, and counts it, as the list's 打印
// asks no print right; a bill his list does not show prints for him no more than before.
TEST_P(StockTransfersTest, TheListPrintsForWhoeverMayOpenIt)
{
    const qint64 id = billOf(newTransfer(0, storeA, storeB, "1"));
    ASSERT_GT(id, 0) << log().toStdString();
    const auto print = [&](int set) {
        return call(PR_Print, {texts({"2", "302", QString::number(set), QString::number(id), "", "1", ""})}, kNoResult);
    };
    const auto countPrint = [&] {
        const QString cond = QStringLiteral("allotid=%1").arg(id);
        return simple(AA_Update1, {"st_allot", "printqty=printqty+1", "", "", cond, "0", ""});
    };
    actAs(operatorWith({"2200802"}));
    for (int set : {0, 1}) {
        SCOPED_TRACE(set);
        const Answer p = print(set);
        ASSERT_EQ(p.status, S_OK_) << p.result.value(0).toStdString() << log().toStdString();
        EXPECT_EQ(fx->session().queryClt.rows.size(), 1);
    }
    EXPECT_EQ(countPrint().status, S_OK_) << log().toStdString();
    EXPECT_EQ(count("select printqty from st_allot where allotid = ?", {id}), 1);

    // Neither the list's browse right nor a print right reads another salesman's bill
    // for a clerk bound to his own, nor counts a print on it.
    const qint64 other = operatorWith({});
    acc().exec("update st_allot set salesmanid = ? where allotid = ?", {other, id});
    actAs(operatorWith({"2200802", "2700202"}));
    const Answer p = print(0);
    EXPECT_TRUE(p.status != S_OK_ || fx->session().queryClt.rows.isEmpty()) << log().toStdString();
    EXPECT_NE(countPrint().status, S_OK_);
    EXPECT_EQ(count("select printqty from st_allot where allotid = ?", {id}), 1);
}

// An open transfer holds its goods in the out store until the audit; clearing the
// business data empties the three kinds' tables.
TEST_P(StockTransfersTest, OpenTransfersReserveTheOutStoreAndClearingEmptiesThem)
{
    const qint64 id = billOf(newTransfer(0, storeA, storeB, "3"));
    ASSERT_GT(id, 0) << log().toStdString();
    const auto reserved = [&] {
        return openlines::perGoodsAndStore(acc(), openlines::Kind::Reserved, {goods}).value({goods, storeA}).toDouble();
    };
    EXPECT_DOUBLE_EQ(reserved(), 3);
    ASSERT_EQ(audit(1, "allotid", id).status, S_OK_) << log().toStdString();
    EXPECT_DOUBLE_EQ(reserved(), 0);

    ASSERT_GT(billOf(newApplication(0, 0, storeB, 1)), 0) << log().toStdString();
    ASSERT_GT(billOf(newShortage(1)), 0) << log().toStdString();
    const ProcResult r =
        callProcedure(QStringLiteral("xt_cleardata"), acc(), ProcArgs(), QString(), &fx->session(), nullptr);
    ASSERT_EQ(r.ret, 0) << r.message.toStdString();
    for (const char *table :
         {"st_allot", "st_allotdetail", "st_applyallot", "st_applyallotdetail", "st_shortstock", "st_shortstockdetail"})
        EXPECT_EQ(count(QStringLiteral("select count(*) from %1").arg(QLatin1String(table))), 0) << table;
}

// A shortage application's remark takes at most 100 bytes, a Chinese character two, as
// the entry counts them, whatever the database's column would hold: a longer one, on a
// new bill or a change, is refused by name with nothing written and nothing logged.
TEST_P(StockTransfersTest, AShortageRemarkPast100BytesIsRefused)
{
    const auto cases = vendrel::server::testing::remarksAround100Bytes();
    const qint64 open = billOf(newShortage(0));
    ASSERT_GT(open, 0) << log().toStdString();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const qint64 bills = count("select count(*) from st_shortstock");
        const Answer made = save(header(7, "shortstockid", 1, 0, "billdate,opid,billtype,remark",
                                        QStringLiteral("'2024-06-01',57,0,'%1'").arg(c.remark), 1, 0, 0, 0),
                                 insertRow("shortstockdetailid", "goodsid,qty", QStringLiteral("%1,2").arg(goods)));
        EXPECT_EQ(made.result.value(0), c.kept ? QString() : QStringLiteral("备注内容太长！")) << log().toStdString();
        EXPECT_EQ(count("select count(*) from st_shortstock"), bills + (c.kept ? 1 : 0));
        const Answer changed =
            save(header(7, "shortstockid", 2, open, {}, QStringLiteral("remark='%1'").arg(c.remark), 0, 0, 0, 0));
        EXPECT_EQ(changed.result.value(0), c.kept ? QString() : QStringLiteral("备注内容太长！"))
            << log().toStdString();
        EXPECT_EQ(acc().scalar("select remark from st_shortstock where shortstockid = ?", {open}).toString() ==
                      c.remark,
                  c.kept);
        EXPECT_EQ(log(), QString());
    }
}

// A transfer's and an application's remark take at most 100 bytes, a Chinese character
// two, as their entries count them, whatever the database's column would hold: a longer
// one, on a new bill or a change, is refused by name with nothing written and nothing
// logged.
TEST_P(StockTransfersTest, TransferAndApplicationRemarksPast100BytesAreRefused)
{
    const auto cases = vendrel::server::testing::remarksAround100Bytes();
    const qint64 transferId = billOf(newTransfer(0, storeA, storeB, "1"));
    const qint64 applicationId = billOf(newApplication(0, 0, storeB));
    ASSERT_GT(transferId * applicationId, 0) << log().toStdString();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const QString refusal = c.kept ? QString() : QStringLiteral("备注内容太长！");
        const qint64 transfers = count("select count(*) from st_allot");
        const Answer transfer = save(
            header(1, "allotid", 1, 0, "billdate,opid,billtype,outstoreid,instoreid,remark",
                   QStringLiteral("'2024-06-02',57,0,%1,%2,'%3'").arg(storeA).arg(storeB).arg(c.remark), 1, 0, 0, 0),
            insertRow("allotdetailid", "goodsid,qty,price,goodsamount,referbilltype,referbillid",
                      QStringLiteral("%1,1,0,0,0,0").arg(goods)));
        EXPECT_EQ(transfer.result.value(0), refusal) << log().toStdString();
        EXPECT_EQ(count("select count(*) from st_allot"), transfers + (c.kept ? 1 : 0));
        const qint64 applications = count("select count(*) from st_applyallot");
        const Answer application = save(
            header(12, "applyallotid", 1, 0, "billdate,opid,billtype,filedtype,inoutstoreid,remark",
                   QStringLiteral("'2024-06-01',57,0,0,%1,'%2'").arg(storeB).arg(c.remark), 1, 0, 0, 0),
            insertRow("applyallotdetailid", "goodsid,qty,price,goodsamount", QStringLiteral("%1,5,3,0").arg(goods)));
        EXPECT_EQ(application.result.value(0), refusal) << log().toStdString();
        EXPECT_EQ(count("select count(*) from st_applyallot"), applications + (c.kept ? 1 : 0));

        const Answer transferChanged =
            save(header(1, "allotid", 2, transferId, {}, QStringLiteral("remark='%1'").arg(c.remark), 0, 0, 0, 0));
        EXPECT_EQ(transferChanged.result.value(0), refusal) << log().toStdString();
        EXPECT_EQ(acc().scalar("select remark from st_allot where allotid = ?", {transferId}).toString() == c.remark,
                  c.kept);
        const Answer applicationChanged = save(
            header(12, "applyallotid", 2, applicationId, {}, QStringLiteral("remark='%1'").arg(c.remark), 0, 0, 0, 0));
        EXPECT_EQ(applicationChanged.result.value(0), refusal) << log().toStdString();
        EXPECT_EQ(acc().scalar("select remark from st_applyallot where applyallotid = ?", {applicationId}).toString() ==
                      c.remark,
                  c.kept);
        EXPECT_EQ(log(), QString());
    }
}

// A transfer made from an application quotes each of its rows: a row added takes its own
// quote and leaves those of the rows before it as they are, so that each row of a long
// transfer costs no more statements than a row of a short one (each row gave back and
// took again the quotes of all the rows before it).
TEST_P(StockTransfersTest, EachRowOfALongTransferFromAnApplicationTakesOnlyItsOwnQuote)
{
    // The first bill also reads what the server keeps of the tables for the next ones.
    QList<double> perRow;
    for (const int n : {1, 10, 100}) {
        SCOPED_TRACE(n);
        const QString prefix = QStringLiteral("quoted-%1-").arg(n);
        acc().exec(QStringLiteral("insert into aa_goods (name, tablecode, goodstock, costprice) with recursive n(i) as "
                                  "(select 1 union all select i + 1 from n where i < %1) select '%2' || i, '%2' || i, "
                                  "5, 2 from n")
                       .arg(n)
                       .arg(prefix));
        acc().exec(
            "insert into aa_partstore (goodsid, storeid, stock, costprice) select goodsid, ?, 5, 2 from aa_goods "
            "where tablecode like ?",
            {storeA, prefix + "%"});
        QStringList applied;
        for (const auto &g : acc().query("select goodsid from aa_goods where tablecode like ?", {prefix + "%"}).rows)
            applied << insertRow("applyallotdetailid", "goodsid,qty,price,goodsamount",
                                 QStringLiteral("%1,5,3,0").arg(g.value(0).toLongLong()));
        // An audited application into 乙仓 of 5 of each goods.
        const qint64 application =
            billOf(save(header(12, "applyallotid", 1, 0, "billdate,opid,billtype,filedtype,inoutstoreid",
                               QStringLiteral("'2024-06-01',57,0,0,%1").arg(storeB), n, 0, 0, 1),
                        applied));
        ASSERT_GT(application, 0) << log().toStdString();
        QStringList rows;
        for (const auto &r : acc()
                                 .query("select applyallotdetailid, goodsid from st_applyallotdetail where "
                                        "applyallotid = ?",
                                        {application})
                                 .rows)
            rows << insertRow(
                "allotdetailid", "goodsid,qty,price,goodsamount,referbilltype,referbillid",
                QStringLiteral("%1,3,0,0,1,%2").arg(r.value(1).toLongLong()).arg(r.value(0).toLongLong()));
        {
            const StatementWork work(acc());
            const Answer a = save(header(1, "allotid", 1, 0, "billdate,opid,billtype,outstoreid,instoreid",
                                         QStringLiteral("'2024-06-02',57,0,%1,%2").arg(storeA).arg(storeB), n, 0, 0, 0),
                                  rows);
            ASSERT_EQ(a.status, S_OK_) << a.result.value(0).toStdString() << log().toStdString();
            perRow << double(work.statements()) / n;
        }
        EXPECT_EQ(count("select count(*) from st_applyallotdetail where applyallotid = ? and referqty = 3 and "
                        "notqty = 2",
                        {application}),
                  n);
    }
    EXPECT_LE(perRow[2], 2 * perRow[1] + 5) << "of the short transfer " << perRow[1];
}

// A clerk kept to 甲仓 holds every right of transfers and applications: the transfer from
// 乙仓 to 丙仓 and the application of 乙仓 are not his, and each step on them is refused
// with nothing written; one of 甲仓 and 丙仓 does not move the transfer into his stores. A
// clerk of 乙仓 and 丙仓 takes the same steps.
TEST_P(StockTransfersTest, AClerkKeptToOtherStoresLeavesTheirTransfersAndApplications)
{
    const qint64 id = billOf(newTransfer(0, storeB, storeC, "1"));
    const qint64 application = billOf(newApplication(0, 0, storeB, 1));
    const qint64 openApplication = billOf(newApplication(0, 0, storeB));
    ASSERT_GT(id * application * openApplication, 0) << log().toStdString();
    const qint64 detail = count("select allotdetailid from st_allotdetail where allotid = ?", {id});
    const qint64 appDetail = applicationRow(openApplication);
    const auto rowChange = [](const char *key, qint64 row, const char *set) {
        const QString cond = QStringLiteral("%1=%2").arg(QLatin1String(key)).arg(row);
        return QStringList{QString::fromLatin1(set), cond, QStringLiteral("%1=0").arg(QLatin1String(key)), cond};
    };
    const QStringList rights{"2200703", "2200704", "2200707", "2200805", "2200807", "2200808",
                             "2203103", "2203104", "2203107", "2203205", "2203208"};
    const struct Step {
        const char *what;
        std::function<Answer()> run;
    } steps[] = {
        {"add a transfer row",
         [&] {
             return save(header(1, "allotid", 0, id, {}, {}, 1, 0, 0, 0),
                         insertRow("allotdetailid", "goodsid,qty,price,goodsamount,referbilltype,referbillid",
                                   QStringLiteral("%1,2,0,0,0,0").arg(goods)));
         }},
        {"change a transfer row",
         [&] {
             return save(header(1, "allotid", 0, id, {}, {}, 0, 1, 0, 0), {},
                         rowChange("allotdetailid", detail, "qty=4"));
         }},
        {"delete a transfer row",
         [&] {
             return save(header(1, "allotid", 0, id, {}, {}, 0, 0, 1, 0), {}, {},
                         {QStringLiteral("allotdetailid=%1").arg(detail)});
         }},
        {"delete the transfer", [&] { return state(1, 1, id); }},
        {"change an application row",
         [&] {
             return save(header(12, "applyallotid", 0, openApplication, {}, {}, 0, 1, 0, 0), {},
                         rowChange("applyallotdetailid", appDetail, "qty=9"));
         }},
        {"delete the application", [&] { return state(1, 14, openApplication); }},
        {"un-audit the application", [&] { return state(0, 14, application); }},
    };
    const qint64 foreign = operatorWith(rights);
    acc().exec("insert into aa_staffstore (staffid, storeid) values (?, ?)", {foreign, storeA});
    actAs(foreign);
    for (const Step &st : steps) {
        SCOPED_TRACE(st.what);
        const int lines = logLines();
        const Answer a = st.run();
        EXPECT_EQ(a.status, E_FAIL_);
        EXPECT_EQ(a.result.value(0), QStringLiteral("您没有该仓库的操作权限！"));
        EXPECT_EQ(logLines(), lines);
    }
    EXPECT_EQ(count("select count(*) from st_allotdetail where allotid = ? and qty = 1", {id}), 1);
    EXPECT_EQ(count("select count(*) from st_allotdetail where allotid = ?", {id}), 1);
    EXPECT_EQ(count("select count(*) from st_applyallotdetail where applyallotid = ? and qty = 5", {openApplication}),
              1);
    EXPECT_EQ(billState("st_applyallot", "applyallotid", application), 1);

    // A clerk of 甲仓 and 丙仓 does not take the transfer from 乙仓 over by naming his own
    // store in its place.
    const qint64 half = operatorWith(rights);
    acc().exec("insert into aa_staffstore (staffid, storeid) values (?, ?), (?, ?)", {half, storeA, half, storeC});
    actAs(half);
    const Answer moved = save(header(1, "allotid", 2, id, {}, QStringLiteral("outstoreid=%1").arg(storeA), 0, 0, 0, 0));
    EXPECT_EQ(moved.result.value(0), QStringLiteral("您没有该仓库的操作权限！"));
    EXPECT_EQ(count("select outstoreid from st_allot where allotid = ?", {id}), storeB);

    const qint64 own = operatorWith(rights);
    acc().exec("insert into aa_staffstore (staffid, storeid) values (?, ?), (?, ?)", {own, storeB, own, storeC});
    actAs(own);
    for (const Step &st : steps) {
        SCOPED_TRACE(st.what);
        EXPECT_EQ(st.run().status, S_OK_) << log().toStdString();
    }
    EXPECT_EQ(billState("st_allot", "allotid", id), -1);
    EXPECT_EQ(billState("st_applyallot", "applyallotid", openApplication), -1);
    EXPECT_EQ(billState("st_applyallot", "applyallotid", application), 0);
}

// A transfer audited once moves its units once: the audit sent again is refused and
// moves nothing. Once the receiving store has sold some of them its un-audit is refused
// with both stores as they were; when the units are back in, the un-audit takes them out
// of 丙仓 and puts them back in 甲仓 at the cost they left with. The ledger explains every
// figure on the way.
TEST_P(StockTransfersTest, ATransferMovesItsUnitsOnceAndIsUnauditedOnlyWhileTheyAreThere)
{
    const auto inOut = [&](int billType, qint64 store, const char *qty, const char *price) {
        return call(AA_EditBill,
                    {texts({"2", "0", "1", "0", "inoutid", "billdate,opid,billtype",
                            QStringLiteral("'2024-06-03',57,%1").arg(billType), "1", "0", "0", "57", "1", ""}),
                     texts({"goodsid,storeid,qty,price,goodsamount,referbilltype",
                            QStringLiteral("%1,%2,%3,%4,0,0").arg(goods).arg(store).arg(qty, price), "inoutdetailid=0",
                            "", "inoutdetailid", ""}),
                     texts({QString()}), texts({QString()}), QVariant()},
                    4);
    };
    const auto lines = [&](qint64 id) {
        return count("select count(*) from st_stockjournal where family = 2 and kind = 1 and billid = ?", {id});
    };
    const qint64 id = billOf(newTransfer(0, storeA, storeC, "3"));
    ASSERT_GT(id, 0) << log().toStdString();
    ASSERT_EQ(audit(1, "allotid", id).status, S_OK_) << log().toStdString();
    EXPECT_EQ(lines(id), 2);
    EXPECT_DOUBLE_EQ(stock(storeA), 7);
    EXPECT_DOUBLE_EQ(stock(storeC), 3);
    EXPECT_DOUBLE_EQ(cost(storeC), 4);

    const Answer again = audit(1, "allotid", id);
    EXPECT_EQ(again.status, E_FAIL_);
    EXPECT_TRUE(again.result.value(0).contains(QStringLiteral("已审核"))) << again.result.value(0).toStdString();
    EXPECT_EQ(lines(id), 2);
    EXPECT_DOUBLE_EQ(stock(storeA), 7);
    EXPECT_DOUBLE_EQ(stock(storeC), 3);

    ASSERT_EQ(inOut(1, storeC, "2", "0").status, S_OK_) << log().toStdString();
    EXPECT_DOUBLE_EQ(stock(storeC), 1);
    const Answer undone = state(0, 1, id);
    EXPECT_EQ(undone.status, E_FAIL_);
    EXPECT_EQ(undone.result.value(0), QStringLiteral("库存不足，不能反审核！"));
    EXPECT_EQ(billState("st_allot", "allotid", id), 1);
    EXPECT_EQ(lines(id), 2);
    EXPECT_DOUBLE_EQ(stock(storeA), 7);
    EXPECT_DOUBLE_EQ(stock(storeC), 1);
    EXPECT_EQ(stock::check(acc()), QStringList());

    // 2 come back to 丙仓 at 4: the un-audit finds its 3 there again.
    ASSERT_EQ(inOut(0, storeC, "2", "4").status, S_OK_) << log().toStdString();
    ASSERT_EQ(state(0, 1, id).status, S_OK_) << log().toStdString();
    EXPECT_EQ(lines(id), 0);
    EXPECT_DOUBLE_EQ(stock(storeA), 10);
    EXPECT_DOUBLE_EQ(cost(storeA), 4);
    EXPECT_DOUBLE_EQ(stock(storeC), 0);
    EXPECT_EQ(stock::check(acc()), QStringList());
}

INSTANTIATE_TEST_SUITE_P(Backends, StockTransfersTest, ::testing::Values(db::Backend::SQLite, db::Backend::PostgreSQL),
                         [](const auto &info) { return vendrel::server::testing::backendName(info.param); });

} // namespace
