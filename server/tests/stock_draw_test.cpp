// SPDX-License-Identifier: GPL-3.0-or-later
// Requisition bills on both backends through the real methods: the actions by state and
// right (scrapping included), the store classes of each kind, the stock and value each
// kind moves between its stores, and the part lines a requisition quotes.
#include "common/protocol.h"
#include "server/core/openlines.h"
#include "server/core/stockledger.h"
#include "server/core/testing/methodtest.h"

#include <gtest/gtest.h>

#include <functional>
#include <tuple>

using namespace vendrel;
using namespace vendrel::server;
using vendrel::server::testing::MethodTest;
using vendrel::server::testing::texts;

namespace {

const QString kRowColumns = QStringLiteral("goodsid,qty,price,goodsamount,referbilltype,referbillid");

class StockDrawTest : public MethodTest {
protected:
    void prepare() override
    {
        companyGood = store("公司仓", 0, 0);
        staffGood = store("员工仓", 0, 1);
        companyWaste = store("废品仓", 1, 0);
        staffWaste = store("员工废品仓", 1, 1);
        goods = acc().insert("insert into aa_goods (name, tablecode) values ('空调', 'K1')", {}, "goodsid");
        salesman =
            acc().insert("insert into aa_staff (tablecode, name, salesman) values ('S1', '张工', 1)", {}, "staffid");
    }
    qint64 store(const char *name, int type, int company)
    {
        return acc().insert("insert into aa_store (name, typeflag, companyflag) values (?, ?, ?)",
                            {QString::fromUtf8(name), type, company}, "storeid");
    }

    static QStringList header(int mode, qint64 id, const QString &cols, const QString &vals, int ins, int upd,
                              int audit)
    {
        return {"2",
                "8",
                QString::number(mode),
                QString::number(id),
                "drawid",
                cols,
                vals,
                QString::number(ins),
                QString::number(upd),
                "0",
                "57",
                QString::number(audit),
                ""};
    }
    static QStringList row(const QString &values)
    {
        return {kRowColumns, values, QStringLiteral("drawdetailid=0"), QString(), QStringLiteral("drawdetailid")};
    }
    Answer save(const QStringList &head, QStringList ins = {}) { return saveBill(head, ins); }
    // The header columns and values of a bill of the kind between the stores (0: left out).
    static std::pair<QString, QString> headOf(int kind, qint64 out, qint64 in, qint64 salesman)
    {
        QString cols = QStringLiteral("billdate,opid,billtype"), vals = QStringLiteral("'2024-06-01',57,%1").arg(kind);
        const std::pair<const char *, qint64> optional[] = {
            {"outstoreid", out}, {"instoreid", in}, {"salesmanid", salesman}};
        for (const auto &[col, id] : optional)
            if (id != 0) {
                cols += QLatin1Char(',') + QString::fromLatin1(col);
                vals += QStringLiteral(",%1").arg(id);
            }
        return {cols, vals};
    }
    // A new bill of one row of qty; answers the save's answer.
    Answer newBill(int kind, qint64 out, qint64 in, const char *qty, int audit = 0, int referType = 0,
                   qint64 referId = 0)
    {
        const auto [cols, vals] = headOf(kind, out, in, salesman);
        return save(header(1, 0, cols, vals, 1, 0, audit), row(QStringLiteral("%1,%2,0,0,%3,%4")
                                                                   .arg(goods)
                                                                   .arg(QString::fromLatin1(qty))
                                                                   .arg(referType)
                                                                   .arg(referId)));
    }
    qint64 billOf(const Answer &a) { return a.status == S_OK_ ? a.result[2].toLongLong() : 0; }
    // Stock brought into a store by an audited in/out bill at a unit cost.
    void stockIn(qint64 storeId, const char *qty, const char *price)
    {
        const Answer a = call(AA_EditBill,
                              {texts({"2", "0", "1", "0", "inoutid", "billdate,opid,billtype", "'2024-06-01',57,0", "1",
                                      "0", "0", "57", "1", ""}),
                               texts({"goodsid,storeid,qty,price,goodsamount,referbilltype",
                                      QStringLiteral("%1,%2,%3,%4,0,0")
                                          .arg(goods)
                                          .arg(storeId)
                                          .arg(QString::fromLatin1(qty), QString::fromLatin1(price)),
                                      "inoutdetailid=0", "", "inoutdetailid", ""}),
                               texts({QString()}), texts({QString()}), QVariant()},
                              4);
        ASSERT_EQ(a.status, S_OK_) << log().toStdString();
    }
    Answer state(int operation, int kind, qint64 id)
    {
        return simple(AA_NoPassDelBill,
                      {"2", QString::number(operation), QString::number(kind), QString::number(id), "57"});
    }
    Answer audit(qint64 id) { return save(header(0, id, {}, {}, 0, 0, 1)); }

    double figure(const QString &sql, const QVariantList &params = {}) { return acc().scalar(sql, params).toDouble(); }
    double stock(qint64 storeId)
    {
        return figure("select stock from aa_partstore where goodsid = ? and storeid = ?", {goods, storeId});
    }
    double cost(qint64 storeId)
    {
        return figure("select costprice from aa_partstore where goodsid = ? and storeid = ?", {goods, storeId});
    }
    int billState(qint64 id)
    {
        return count("select count(*) from st_draw where drawid = ?", {id})
                   ? int(count("select billstate from st_draw where drawid = ?", {id}))
                   : -1;
    }
    QString log() const { return fx->errorLogLines().join('\n'); }

    // A part line of a service order's work order (order kind 0 installation, 1 repair).
    qint64 partLine(int orderKind, qint64 storeId, qint64 orderId = 999)
    {
        const qint64 work =
            acc().insert("insert into aa_workdetail (billtype, billstate, referbillid) values (?, 1, ?)",
                         {orderKind, orderId}, "workdetailid");
        return acc().insert("insert into aa_goodsdetail (workdetailid, storeid, goodsid, qty) values (?, ?, ?, 2)",
                            {work, storeId, goods}, "goodsdetailid");
    }
    // The part lines query 208 offers for the repair order 999.
    QList<qint64> offered()
    {
        const Answer a = call(AA_Query,
                              {texts({"0", "0", "208", "1",
                                      "b.companyflag=1 and exists(select 1 from aa_workdetail x where "
                                      "a.workdetailid=x.workdetailid and x.billstate=1 and x.billtype=1 and "
                                      "x.referbillid=999)"}),
                               QVariant()},
                              1);
        EXPECT_EQ(a.status, S_OK_) << log().toStdString();
        QList<qint64> ids;
        const RowPacket &rows = fx->session().queryClt;
        for (const auto &r : rows.rows)
            ids << r.value(rows.fieldIndex(QStringLiteral("goodsdetailid"))).toLongLong();
        return ids;
    }

    qint64 companyGood = 0, staffGood = 0, companyWaste = 0, staffWaste = 0, goods = 0, salesman = 0;
};

// What each action does to an open, an audited and a scrapped requisition, by the right held.
TEST_P(StockDrawTest, ActionsFollowTheBillStateAndTheRights)
{
    stockIn(companyGood, "100", "5");
    enum Action { Change, Audit, Unaudit, Delete, Scrap, Unscrap };
    struct Case {
        const char *what;
        int stateBefore;
        Action action;
        const char *right;
        int stateAfter; // -1: the bill is gone
        const char *message;
    } cases[] = {
        {"change an open bill", 0, Change, "2202104", 0, ""},
        {"change without the change right", 0, Change, "2202103", 0, "您没有此项权限，请联系管理员！"},
        {"change an audited bill", 1, Change, "2202104", 1, "单据已审核，不能修改！"},
        {"change a scrapped bill", 2, Change, "2202104", 2, "单据已折废，不能修改！"},
        {"audit under the entry's right", 0, Audit, "2202107", 1, ""},
        {"audit under the list's right", 0, Audit, "2202207", 1, ""},
        {"audit without a right", 0, Audit, "2202208", 0, "您没有此项权限，请联系管理员！"},
        {"audit a scrapped bill", 2, Audit, "2202207", 2, "单据已折废，不能审核！"},
        {"un-audit an audited bill", 1, Unaudit, "2202208", 0, ""},
        {"un-audit without the right", 1, Unaudit, "2202207", 1, "您没有此项权限，请联系管理员！"},
        {"un-audit an open bill", 0, Unaudit, "2202208", 0, "单据未审核！"},
        {"delete an open bill", 0, Delete, "2202205", -1, ""},
        {"delete a scrapped bill", 2, Delete, "2202205", -1, ""},
        {"delete an audited bill", 1, Delete, "2202205", 1, "单据已审核，不能删除！"},
        {"delete without the right", 0, Delete, "2202208", 0, "您没有此项权限，请联系管理员！"},
        {"scrap an open bill", 0, Scrap, "2202208", 2, ""},
        {"scrap without the right", 0, Scrap, "2202207", 0, "您没有此项权限，请联系管理员！"},
        {"scrap an audited bill", 1, Scrap, "2202208", 1, "单据已审核，不能折废！"},
        {"scrap a scrapped bill", 2, Scrap, "2202208", 2, "单据已折废！"},
        {"unscrap a scrapped bill", 2, Unscrap, "2202208", 0, ""},
        {"unscrap without the right", 2, Unscrap, "2202205", 2, "您没有此项权限，请联系管理员！"},
        {"unscrap an open bill", 0, Unscrap, "2202208", 0, "单据未折废！"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        actAs(1, true);
        const qint64 id = billOf(newBill(0, companyGood, staffGood, "2", c.stateBefore == 1 ? 1 : 0));
        ASSERT_GT(id, 0) << log().toStdString();
        if (c.stateBefore == 2)
            ASSERT_EQ(state(2, 12, id).status, S_OK_) << log().toStdString();
        actAs(operatorWith({QString::fromLatin1(c.right)}));
        Answer a;
        switch (c.action) {
        case Change:
            a = save(header(2, id, {}, QStringLiteral("remark='改'"), 0, 0, 0));
            break;
        case Audit:
            a = audit(id);
            break;
        case Unaudit:
            a = state(0, 8, id);
            break;
        case Delete:
            a = state(1, 8, id);
            break;
        case Scrap:
            a = state(2, 12, id);
            break;
        case Unscrap:
            a = state(2, 13, id);
            break;
        }
        EXPECT_EQ(a.status, *c.message ? E_FAIL_ : S_OK_) << log().toStdString();
        EXPECT_EQ(a.result.value(0), QString::fromUtf8(c.message));
        EXPECT_EQ(billState(id), c.stateAfter);
    }
    // Scrapping moves no stock; only the two audited bills left in the table moved any.
    actAs(1, true);
    EXPECT_DOUBLE_EQ(stock(companyGood) + stock(staffGood), 100);
    // Operation 2 elsewhere has no procedure: refused with the delete's text.
    for (const QStringList &req : {QStringList{"2", "2", "0", "1", "57"}, QStringList{"0", "2", "12", "1", "57"}}) {
        const Answer a = simple(AA_NoPassDelBill, req);
        EXPECT_EQ(a.status, E_FAIL_);
        EXPECT_EQ(a.result.value(0), QStringLiteral("删除失败！"));
    }
}

// A requisition is scrapped, or brought back, only by an operator whose list of
// requisitions shows it: held to his own business (2700202), a clerk with the scrap
// right neither scraps nor brings back another salesman's bill.
TEST_P(StockDrawTest, ScrapKeepsToTheOperatorsScope)
{
    stockIn(companyGood, "10", "5");
    const qint64 own = salesmanWith({"2202208", "2700202"});
    const auto billOfSalesman = [&](qint64 salesmanId) {
        actAs(1, true);
        const auto [cols, vals] = headOf(0, companyGood, staffGood, salesmanId);
        const qint64 id =
            billOf(save(header(1, 0, cols, vals, 1, 0, 0), row(QStringLiteral("%1,1,0,0,0,0").arg(goods))));
        EXPECT_GT(id, 0) << log().toStdString();
        return id;
    };
    const qint64 others = billOfSalesman(salesman), scrapped = billOfSalesman(salesman), his = billOfSalesman(own);
    ASSERT_EQ(state(2, 12, scrapped).status, S_OK_) << log().toStdString();
    actAs(own);
    for (const auto &[id, kind, held] : {std::tuple{others, 12, 0}, std::tuple{scrapped, 13, 2}}) {
        SCOPED_TRACE(kind);
        const Answer a = state(2, kind, id);
        EXPECT_EQ(a.status, E_FAIL_);
        EXPECT_EQ(a.result.value(0), QStringLiteral("您没有此项权限，请联系管理员！"));
        EXPECT_EQ(billState(id), held);
    }
    EXPECT_EQ(state(2, 12, his).status, S_OK_) << log().toStdString();
    EXPECT_EQ(billState(his), 2);
}

// A requisition another clerk deleted while a window still shows it: every action on it
// is refused as gone, and nothing is written.
TEST_P(StockDrawTest, ABillAnotherClerkDeletedIsRefusedAsGone)
{
    const qint64 id = billOf(newBill(0, companyGood, staffGood, "1"));
    ASSERT_GT(id, 0) << log().toStdString();
    ASSERT_EQ(state(1, 8, id).status, S_OK_) << log().toStdString();
    const struct {
        const char *what;
        std::function<Answer()> act;
    } cases[] = {
        {"change", [&] { return save(header(2, id, {}, QStringLiteral("remark='改'"), 0, 0, 0)); }},
        {"audit", [&] { return audit(id); }},
        {"un-audit", [&] { return state(0, 8, id); }},
        {"delete", [&] { return state(1, 8, id); }},
        {"scrap", [&] { return state(2, 12, id); }},
        {"bring back", [&] { return state(2, 13, id); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const int lines = logLines();
        const Answer a = c.act();
        EXPECT_EQ(a.status, E_FAIL_);
        EXPECT_EQ(a.result.value(0), QStringLiteral("单据不存在，请刷新后重试！"));
        EXPECT_EQ(logLines(), lines) << log().toStdString();
        EXPECT_EQ(count("select count(*) from st_draw"), 0);
    }
}

// The forms' 审核 creates and audits a requisition with the form's audit right alone,
// and saves an editor's changes with the audit; that right saves nothing without the
// audit, and the list's audit right creates nothing.
TEST_P(StockDrawTest, TheFormsAuditRightAloneSavesAndAudits)
{
    stockIn(companyGood, "100", "5");
    const struct {
        QStringList codes;
        int audit;
        bool done;
    } cases[] = {{{"2202107"}, 1, true},
                 {{"2202107"}, 0, false},
                 {{"2202207"}, 1, false},
                 {{"2202103"}, 1, false},
                 {{"2202103", "2202207"}, 1, true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 audit %2").arg(c.codes.join(',')).arg(c.audit).toStdString());
        actAs(operatorWith(c.codes));
        const qint64 before = count("select count(*) from st_draw");
        const Answer a = newBill(0, companyGood, staffGood, "1", c.audit);
        EXPECT_EQ(a.status, c.done ? S_OK_ : E_FAIL_) << a.result.value(0).toStdString();
        EXPECT_EQ(count("select count(*) from st_draw"), before + (c.done ? 1 : 0));
        if (c.done)
            EXPECT_EQ(billState(billOf(a)), 1);
    }
    actAs(1, true);
    const qint64 id = billOf(newBill(0, companyGood, staffGood, "1"));
    ASSERT_GT(id, 0) << log().toStdString();
    actAs(operatorWith({"2202107"}));
    const Answer a = save(header(2, id, {}, QStringLiteral("remark='改'"), 0, 0, 1));
    EXPECT_EQ(a.status, S_OK_) << a.result.value(0).toStdString();
    EXPECT_EQ(billState(id), 1);
    EXPECT_EQ(acc().scalar("select remark from st_draw where drawid = ?", {id}).toString(), QStringLiteral("改"));
}

// Each kind takes its stores from its own classes; a bill that breaks one is refused whole.
TEST_P(StockDrawTest, EachKindTakesItsStoreClassesAndASalesman)
{
    stockIn(companyGood, "10", "5");
    struct Case {
        const char *what;
        int kind;
        qint64 out, in, salesman;
        const char *message; // empty: saved
    } cases[] = {
        {"draw: company good to staff good", 0, companyGood, staffGood, salesman, ""},
        {"return: staff good to company good", 1, staffGood, companyGood, salesman, ""},
        {"waste: into a company waste store", 2, 0, companyWaste, salesman, ""},
        {"draw without an out store", 0, 0, staffGood, salesman, "出库仓库不能为空，请重新选择！"},
        {"draw without an in store", 0, companyGood, 0, salesman, "入库仓库不能为空，请重新选择！"},
        {"draw without a salesman", 0, companyGood, staffGood, 0, "业务员不能为空，请重新选择！"},
        {"draw from a staff store", 0, staffGood, staffGood, salesman, "出库仓库【员工仓】不是公司良品仓库！"},
        {"draw into a company store", 0, companyGood, companyGood, salesman, "入库仓库【公司仓】不是员工良品仓库！"},
        {"return into a waste store", 1, staffGood, companyWaste, salesman, "入库仓库【废品仓】不是公司良品仓库！"},
        {"waste with an out store", 2, companyGood, companyWaste, salesman, "退废品单不能有出库仓库！"},
        {"waste with an out store below 0", 2, -5, companyWaste, salesman, "退废品单不能有出库仓库！"},
        {"waste into a staff waste store", 2, 0, staffWaste, salesman, "入库仓库【员工废品仓】不是公司废品仓库！"},
        {"waste into a good-goods store", 2, 0, companyGood, salesman, "入库仓库【公司仓】不是公司废品仓库！"},
        {"an unknown kind", 3, companyGood, staffGood, salesman, "单据类型错误！"},
        {"draw from a store not on file", 0, 987654, staffGood, salesman, "仓库不存在！"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const auto [cols, vals] = headOf(c.kind, c.out, c.in, c.salesman);
        const qint64 before = count("select count(*) from st_draw");
        const Answer a = save(header(1, 0, cols, vals, 1, 0, 0), row(QStringLiteral("%1,1,0,0,0,0").arg(goods)));
        EXPECT_EQ(a.result.value(0), QString::fromUtf8(c.message)) << log().toStdString();
        EXPECT_EQ(count("select count(*) from st_draw"), before + (*c.message ? 0 : 1));
    }
    // A store stopped after the save stops the audit.
    const qint64 id = billOf(newBill(0, companyGood, staffGood, "1"));
    ASSERT_GT(id, 0) << log().toStdString();
    acc().exec("update aa_store set useflag = 1 where storeid = ?", {staffGood});
    EXPECT_EQ(audit(id).result.value(0), QStringLiteral("仓库【员工仓】已停用！"));
    EXPECT_EQ(billState(id), 0);
}

// Every save below is refused whole: rows naming goods another clerk removed or stopped
// since the window opened, a quantity of nothing, an audit of a bill without rows.
TEST_P(StockDrawTest, ASaveTakesGoodsInUseAQuantityAndAnAuditRows)
{
    stockIn(companyGood, "10", "5");
    const qint64 stoppedGoods =
        acc().insert("insert into aa_goods (name, tablecode, useflag) values ('旧空调', 'K2', 1)", {}, "goodsid");
    const auto [cols, vals] = headOf(0, companyGood, staffGood, salesman);
    const struct {
        const char *what;
        QStringList rows;
        const char *message;
    } cases[] = {
        {"goods not on file", row(QStringLiteral("987654,1,0,0,0,0")), "产品不存在！"},
        {"stopped goods", row(QStringLiteral("%1,1,0,0,0,0").arg(stoppedGoods)), "产品【旧空调】已停用！"},
        {"a quantity of nothing", row(QStringLiteral("%1,0,0,0,0,0").arg(goods)), "产品【空调】的数量必须大于零！"},
        {"an audit without rows", {}, "明细不能为空，请新增！"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const Answer a = save(header(1, 0, cols, vals, c.rows.isEmpty() ? 0 : 1, 0, 1), c.rows);
        EXPECT_EQ(a.status, E_FAIL_);
        EXPECT_EQ(a.result.value(0), QString::fromUtf8(c.message)) << log().toStdString();
        EXPECT_EQ(count("select count(*) from st_draw"), 0);
        EXPECT_EQ(count("select count(*) from st_drawdetail"), 0);
        EXPECT_DOUBLE_EQ(stock(companyGood), 10);
    }
}

// A quantity its column takes and no figure holds (10^14 and more) is refused at the save,
// of each kind: it was saved, read wrapped (9999999999999999 as 776627963145224.192) or
// refused as not above zero (1844674407370955.1618), and its audit moved what it read.
TEST_P(StockDrawTest, AQuantityNoFigureHoldsIsRefused)
{
    stockIn(companyGood, "10", "5");
    const struct {
        int kind;
        qint64 out, in;
    } kinds[] = {{0, companyGood, staffGood}, {1, staffGood, companyGood}, {2, 0, companyWaste}};
    for (const auto &k : kinds)
        for (const char *qty : {"100000000000000", "9999999999999999", "1844674407370955.1618"}) {
            SCOPED_TRACE(std::to_string(k.kind) + " of " + qty);
            const int lines = logLines();
            const Answer a = newBill(k.kind, k.out, k.in, qty);
            EXPECT_EQ(a.result.value(0), QStringLiteral("产品【空调】的数量、单价或金额太大！"));
            EXPECT_EQ(logLines(), lines);
            EXPECT_EQ(count("select count(*) from st_draw"), 0);
        }
}

// Hand values: company store 10 at 6, staff store 10 at 12 (goods cost 9).
TEST_P(StockDrawTest, AuditMovesStockBetweenTheStoresAtTheirValues)
{
    stockIn(companyGood, "10", "6");
    stockIn(staffGood, "10", "12");

    // An open draw reserves its stock in the out store.
    const qint64 draw = billOf(newBill(0, companyGood, staffGood, "5"));
    ASSERT_GT(draw, 0) << log().toStdString();
    EXPECT_DOUBLE_EQ(openlines::perGoods(acc(), openlines::Kind::Reserved, {goods}).value(goods).toDouble(), 5);

    // The draw leaves the company store at its cost 6; the staff store averages to 10.
    ASSERT_EQ(audit(draw).status, S_OK_) << log().toStdString();
    EXPECT_DOUBLE_EQ(stock(companyGood), 5);
    EXPECT_DOUBLE_EQ(stock(staffGood), 15);
    EXPECT_DOUBLE_EQ(cost(staffGood), 10);
    EXPECT_DOUBLE_EQ(figure("select goodsamount from st_drawdetail where drawid = ?", {draw}), 30);
    EXPECT_TRUE(openlines::perGoods(acc(), openlines::Kind::Reserved, {goods}).value(goods).isZero());

    // A return of 3 leaves the staff store at 10: the company store averages to 7.5.
    const qint64 back = billOf(newBill(1, staffGood, companyGood, "3", 1));
    ASSERT_GT(back, 0) << log().toStdString();
    EXPECT_DOUBLE_EQ(stock(companyGood), 8);
    EXPECT_DOUBLE_EQ(cost(companyGood), 7.5);
    EXPECT_DOUBLE_EQ(figure("select price from st_drawdetail where drawid = ?", {back}), 10);

    // Waste enters at the goods' cost price, whatever the client sent.
    acc().exec("update aa_goods set costprice = 9 where goodsid = ?", {goods});
    const qint64 waste = billOf(newBill(2, 0, companyWaste, "2", 1));
    ASSERT_GT(waste, 0) << log().toStdString();
    EXPECT_DOUBLE_EQ(stock(companyWaste), 2);
    EXPECT_DOUBLE_EQ(cost(companyWaste), 9);
    EXPECT_DOUBLE_EQ(figure("select goodsamount from st_drawdetail where drawid = ?", {waste}), 18);

    // Un-audits take each move back.
    for (qint64 id : {waste, back, draw})
        ASSERT_EQ(state(0, 8, id).status, S_OK_) << log().toStdString();
    EXPECT_DOUBLE_EQ(stock(companyGood), 10);
    EXPECT_DOUBLE_EQ(stock(staffGood), 10);
    EXPECT_DOUBLE_EQ(stock(companyWaste), 0);

    // More than the out store holds is refused whole.
    const qint64 tooMuch = billOf(newBill(0, companyGood, staffGood, "11"));
    EXPECT_EQ(audit(tooMuch).result.value(0), QStringLiteral("【空调】库存不足！"));
    EXPECT_EQ(billState(tooMuch), 0);
    EXPECT_DOUBLE_EQ(stock(staffGood), 10);
}

// A waste return whose waste has left the company waste store is not taken back, also of
// goods that may go below zero: its un-audit left the store at -2. A good-goods return
// of such goods still may.
TEST_P(StockDrawTest, AWasteReturnWhoseWasteLeftIsNotTakenBack)
{
    acc().exec("update aa_goods set losestock = 1, costprice = 9 where goodsid = ?", {goods});
    const qint64 waste = billOf(newBill(2, 0, companyWaste, "2", 1));
    ASSERT_GT(waste, 0) << log().toStdString();
    const Answer out = call(AA_EditBill,
                            {texts({"2", "0", "1", "0", "inoutid", "billdate,opid,billtype", "'2024-06-02',57,1", "1",
                                    "0", "0", "57", "1", ""}),
                             texts({"goodsid,storeid,qty,price,goodsamount,referbilltype",
                                    QStringLiteral("%1,%2,2,0,0,0").arg(goods).arg(companyWaste), "inoutdetailid=0", "",
                                    "inoutdetailid", ""}),
                             texts({QString()}), texts({QString()}), QVariant()},
                            4);
    ASSERT_EQ(out.status, S_OK_) << out.result.value(0).toStdString();
    ASSERT_DOUBLE_EQ(stock(companyWaste), 0);

    const Answer back = state(0, 8, waste);
    EXPECT_EQ(back.status, E_FAIL_);
    EXPECT_EQ(back.result.value(0), QStringLiteral("库存不足，不能反审核！"));
    EXPECT_EQ(billState(waste), 1);
    EXPECT_DOUBLE_EQ(stock(companyWaste), 0);

    stockIn(staffGood, "1", "5");
    const qint64 good = billOf(newBill(1, staffGood, companyGood, "1", 1));
    ASSERT_GT(good, 0) << log().toStdString();
    const Answer sold = call(AA_EditBill,
                             {texts({"2", "0", "1", "0", "inoutid", "billdate,opid,billtype", "'2024-06-02',57,1", "1",
                                     "0", "0", "57", "1", ""}),
                              texts({"goodsid,storeid,qty,price,goodsamount,referbilltype",
                                     QStringLiteral("%1,%2,1,0,0,0").arg(goods).arg(companyGood), "inoutdetailid=0", "",
                                     "inoutdetailid", ""}),
                              texts({QString()}), texts({QString()}), QVariant()},
                             4);
    ASSERT_EQ(sold.status, S_OK_) << sold.result.value(0).toStdString();
    EXPECT_EQ(state(0, 8, good).status, S_OK_) << log().toStdString();
    EXPECT_DOUBLE_EQ(stock(companyGood), -1);
}

// 300 at 0.3333 and 100 at 1 are worth 199.99 at a cost of 0.5 (0.499975 to four places):
// drawing all 400 takes 199.99 out of the company store, and the staff store receives those
// 199.99, not 400 × 0.5.
TEST_P(StockDrawTest, ADrawOfAWholeStoreCarriesItsValueToTheCent)
{
    stockIn(companyGood, "300", "0.3333");
    stockIn(companyGood, "100", "1");
    const qint64 draw = billOf(newBill(0, companyGood, staffGood, "400", 1));
    ASSERT_GT(draw, 0) << log().toStdString();
    const auto value = [&](const char *sql, qint64 id) {
        return Decimal::fromVariant(acc().scalar(QString::fromLatin1(sql), {goods, id})).toString().toStdString();
    };
    const char *held = "select amount from st_stocktotal where goodsid = ? and storeid = ?";
    EXPECT_EQ(value(held, companyGood), "0");
    EXPECT_EQ(value(held, staffGood), "199.99");
    EXPECT_EQ(value("select goodsamount from st_drawdetail d where d.goodsid = ? and d.drawid = ?", draw), "199.99");
    EXPECT_EQ(stock::check(acc()), QStringList());
}

// A part line is drawn once: a second 领良品 quote is refused, query 208 no longer offers
// it, and scrapping the draw releases it; a 退废品 return may quote it besides.
TEST_P(StockDrawTest, APartLineIsDrawnOnce)
{
    const qint64 line = partLine(1, staffGood);
    const qint64 other = partLine(1, staffGood);
    const qint64 install = partLine(0, staffGood);
    const qint64 inCompany = partLine(1, companyGood);
    // A line of no quantity has nothing to draw: the desk would preset a row it refuses.
    acc().exec("update aa_goodsdetail set qty = 0 where goodsdetailid = ?", {partLine(1, staffGood)});
    EXPECT_EQ(offered(), (QList<qint64>{line, other}));

    const Answer first = newBill(0, companyGood, staffGood, "2", 0, 2, line);
    ASSERT_EQ(first.status, S_OK_) << log().toStdString();
    EXPECT_EQ(offered(), QList<qint64>{other});

    struct Case {
        const char *what;
        int kind, referType;
        qint64 referId;
        const char *message;
        const char *qty = "1";
    } cases[] = {
        {"a second draw of the line", 0, 2, line, "该配件明细已被领用单【%1】引用！"},
        {"a repair line named as an installation's", 0, 1, line, "引用的配件明细不存在或不符！"},
        {"an installation line named as a repair's", 0, 2, install, "引用的配件明细不存在或不符！"},
        {"a line in a company store", 0, 2, inCompany, "引用的配件明细不存在或不符！"},
        {"a line that does not exist", 0, 2, 987654, "引用的配件明细不存在或不符！"},
        {"an unknown order kind", 0, 3, line, "引用的配件明细不存在或不符！"},
        // The lines hold 2.
        {"a draw of more than the line", 0, 2, other, "产品数量不能大于所引用配件明细的数量！", "2.01"},
        {"a waste return of more than the line", 2, 2, line, "产品数量不能大于所引用配件明细的数量！", "50"},
        {"a waste return of the drawn line", 2, 2, line, ""},
        {"an installation line quoted as such", 0, 1, install, "", "2"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const int rows = int(count("select count(*) from st_drawdetail"));
        const Answer a = newBill(c.kind, c.kind == 2 ? 0 : companyGood, c.kind == 2 ? companyWaste : staffGood, c.qty,
                                 0, c.referType, c.referId);
        if (*c.message)
            EXPECT_EQ(count("select count(*) from st_drawdetail"), rows);
        QString expected = QString::fromUtf8(c.message);
        if (expected.contains(QLatin1String("%1")))
            expected = expected.arg(first.result.value(1));
        EXPECT_EQ(a.result.value(0), expected) << log().toStdString();
    }

    // Scrapping the draw releases the line; bringing it back while another draw quotes
    // the line is refused.
    ASSERT_EQ(state(2, 12, billOf(first)).status, S_OK_) << log().toStdString();
    EXPECT_EQ(offered(), (QList<qint64>{line, other}));
    const Answer second = newBill(0, companyGood, staffGood, "2", 0, 2, line);
    ASSERT_EQ(second.status, S_OK_) << log().toStdString();
    const Answer back = state(2, 13, billOf(first));
    EXPECT_EQ(back.result.value(0), QStringLiteral("该配件明细已被领用单【%1】引用！").arg(second.result.value(1)));
    EXPECT_EQ(billState(billOf(first)), 2);

    // The kind of a saved bill stays: the 退废品 return of the line made a second 领良品
    // of it would leave the line drawn twice.
    const qint64 waste = count("select h.drawid from st_draw h join st_drawdetail d on d.drawid = h.drawid where "
                               "h.billtype = 2 and d.referbillid = ?",
                               {line});
    ASSERT_GT(waste, 0);
    const QString toDraw = QStringLiteral("billtype=0,outstoreid=%1,instoreid=%2").arg(companyGood).arg(staffGood);
    const Answer changed = save(header(2, waste, {}, toDraw, 0, 0, 0));
    EXPECT_EQ(changed.result.value(0), QStringLiteral("单据类型不能修改！"));
    EXPECT_EQ(count("select billtype from st_draw where drawid = ?", {waste}), 2);
    EXPECT_EQ(count("select count(*) from st_drawdetail d join st_draw h on h.drawid = d.drawid where h.billtype = 0 "
                    "and h.billstate <> 2 and d.referbillid = ?",
                    {line}),
              1);
    // Other header columns still change.
    EXPECT_EQ(save(header(2, waste, {}, QStringLiteral("remark='改'"), 0, 0, 0)).status, S_OK_) << log().toStdString();
}

// A quoted part line names the staff store its part left: a draw quoting it fills that
// store (its in store) and a good-goods return quoting it empties that store (its out
// store); another staff store is refused by name with nothing written, on a new row and
// on a header change that moves the bill to another staff store. A waste return takes the
// line's waste in whatever store its part came from.
TEST_P(StockDrawTest, AQuotedPartLineKeepsToItsStaffStore)
{
    const qint64 otherStaff = store("员工仓乙", 0, 1);
    const qint64 line = partLine(1, staffGood);
    const struct {
        const char *what;
        int kind;
        qint64 out, in;
        const char *message;
    } cases[] = {
        {"a draw into another staff store", 0, companyGood, otherStaff,
         "引用的配件明细的仓库【员工仓】不是领用单的入库仓库【员工仓乙】！"},
        {"a return out of another staff store", 1, otherStaff, companyGood,
         "引用的配件明细的仓库【员工仓】不是领用单的出库仓库【员工仓乙】！"},
        {"a waste return", 2, 0, companyWaste, ""},
        {"a draw into the line's store", 0, companyGood, staffGood, ""},
    };
    qint64 draw = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const qint64 bills = count("select count(*) from st_draw"), rows = count("select count(*) from st_drawdetail");
        const Answer a = newBill(c.kind, c.out, c.in, "1", 0, 2, line);
        EXPECT_EQ(a.result.value(0), QString::fromUtf8(c.message)) << log().toStdString();
        EXPECT_EQ(count("select count(*) from st_draw"), bills + (*c.message ? 0 : 1));
        EXPECT_EQ(count("select count(*) from st_drawdetail"), rows + (*c.message ? 0 : 1));
        if (c.kind == 0 && !*c.message)
            draw = billOf(a);
    }
    ASSERT_GT(draw, 0);
    const Answer moved = save(header(2, draw, {}, QStringLiteral("instoreid=%1").arg(otherStaff), 0, 0, 0));
    EXPECT_EQ(moved.result.value(0),
              QStringLiteral("引用的配件明细的仓库【员工仓】不是领用单的入库仓库【员工仓乙】！"));
    EXPECT_EQ(count("select instoreid from st_draw where drawid = ?", {draw}), staffGood);
    // A draw written before its quotes were held to the store is not audited either.
    stockIn(companyGood, "5", "10");
    acc().exec("update st_draw set instoreid = ? where drawid = ?", {otherStaff, draw});
    EXPECT_EQ(audit(draw).result.value(0),
              QStringLiteral("引用的配件明细的仓库【员工仓】不是领用单的入库仓库【员工仓乙】！"));
    EXPECT_EQ(billState(draw), 0);
    EXPECT_DOUBLE_EQ(stock(companyGood), 5);
    acc().exec("update st_draw set instoreid = ? where drawid = ?", {staffGood, draw});
    EXPECT_EQ(audit(draw).status, S_OK_) << log().toStdString();
    EXPECT_DOUBLE_EQ(stock(staffGood), 1);
    // A bill without quotes moves to another staff store freely.
    const qint64 plain = billOf(newBill(0, companyGood, staffGood, "1"));
    ASSERT_GT(plain, 0) << log().toStdString();
    EXPECT_EQ(save(header(2, plain, {}, QStringLiteral("instoreid=%1").arg(otherStaff), 0, 0, 0)).status, S_OK_)
        << log().toStdString();
    EXPECT_EQ(log(), QString());
}

// A technician held to his own business (2700202) draws the parts of a service order
// his order list shows him or on one of whose work orders he works; the parts of another
// technician's order are refused by name and nothing is written. A quote an
// administrator made stays his to change on the bill made out to him.
TEST_P(StockDrawTest, ATechnicianDrawsThePartsOfOrdersHeReaches)
{
    const struct {
        int orderKind; // 0 installation, 1 repair
        const char *table, *key;
        int referType;
    } kinds[] = {{0, "is_install", "installid", 1}, {1, "rp_repair", "repairid", 2}};
    enum class Order { His, OnIt, OnAnother, NotOnIt };
    const struct {
        const char *what;
        Order order;
        const char *message; // empty: the draw is saved
    } cases[] = {
        {"his own order", Order::His, ""},
        {"another's order he works on", Order::OnIt, ""},
        {"another's order, working on another order", Order::OnAnother, "您无权操作该服务单！"},
        {"another's order he does not work on", Order::NotOnIt, "您无权操作该服务单！"},
    };
    for (const auto &k : kinds)
        for (const auto &c : cases) {
            SCOPED_TRACE(QStringLiteral("%1, %2").arg(QLatin1String(k.table), QLatin1String(c.what)).toStdString());
            actAs(1, true);
            const qint64 op = salesmanWith({"2202103", "2202104", "2700202"});
            const auto order = [&](qint64 salesmanId) {
                return acc().insert(
                    QStringLiteral("insert into %1 (billcode, salesmanid) values ('X', ?)").arg(QLatin1String(k.table)),
                    {salesmanId}, QLatin1String(k.key));
            };
            const qint64 orderId = order(c.order == Order::His ? op : salesman);
            const qint64 line = partLine(k.orderKind, staffGood, orderId);
            const qint64 work = count("select workdetailid from aa_goodsdetail where goodsdetailid = ?", {line});
            if (c.order == Order::OnIt)
                acc().exec("insert into aa_worktechnician (workdetailid, technicianid) values (?, ?)", {work, op});
            if (c.order == Order::OnAnother) {
                const qint64 other = partLine(k.orderKind, staffGood, order(salesman));
                acc().exec("insert into aa_worktechnician (workdetailid, technicianid) values (?, ?)",
                           {count("select workdetailid from aa_goodsdetail where goodsdetailid = ?", {other}), op});
            }
            const qint64 bills = count("select count(*) from st_draw"),
                         rows = count("select count(*) from st_drawdetail");
            actAs(op);
            const auto [cols, vals] = headOf(0, companyGood, staffGood, op);
            const Answer a = save(header(1, 0, cols, vals, 1, 0, 0),
                                  row(QStringLiteral("%1,1,0,0,%2,%3").arg(goods).arg(k.referType).arg(line)));
            EXPECT_EQ(a.result.value(0), QString::fromUtf8(c.message)) << log().toStdString();
            EXPECT_EQ(count("select count(*) from st_draw"), bills + (*c.message ? 0 : 1));
            EXPECT_EQ(count("select count(*) from st_drawdetail"), rows + (*c.message ? 0 : 1));
            if (*c.message) {
                EXPECT_EQ(log(), QString());
                // The administrator quotes the line on a bill made out to the technician,
                // who may still change the row that quotes it.
                actAs(1, true);
                const Answer held = save(header(1, 0, cols, vals, 1, 0, 0),
                                         row(QStringLiteral("%1,1,0,0,%2,%3").arg(goods).arg(k.referType).arg(line)));
                ASSERT_EQ(held.status, S_OK_) << log().toStdString();
                const qint64 rowId = count("select drawdetailid from st_drawdetail where drawid = ?", {billOf(held)});
                actAs(op);
                const Answer changed = call(
                    AA_EditBill,
                    {texts(header(2, billOf(held), {}, {}, 0, 1, 0)), texts({QString()}),
                     texts({QStringLiteral("qty=2"), QStringLiteral("drawdetailid=%1").arg(rowId),
                            QStringLiteral("drawdetailid=0"), QStringLiteral("drawdetailid=%1").arg(rowId), QString()}),
                     texts({QString()}), QVariant()},
                    4);
                EXPECT_EQ(changed.status, S_OK_) << changed.result.value(0).toStdString() << log().toStdString();
                EXPECT_EQ(count("select qty from st_drawdetail where drawdetailid = ?", {rowId}), 2);
                // Scrapped, the administrator's draw leaves the line for the next.
                actAs(1, true);
                ASSERT_EQ(state(2, 12, billOf(held)).status, S_OK_) << log().toStdString();
            }
        }
}

// The bill's remark takes at most 100 bytes, a Chinese character two, as the entry
// counts them, whatever the database's column would hold: a longer one, on a new bill or
// a change, is refused by name with nothing written and nothing logged, on both
// backends alike.
TEST_P(StockDrawTest, ARemarkPast100BytesIsRefused)
{
    const auto cases = vendrel::server::testing::remarksAround100Bytes();
    const qint64 open = billOf(newBill(0, companyGood, staffGood, "1"));
    ASSERT_GT(open, 0) << log().toStdString();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const qint64 bills = count("select count(*) from st_draw");
        auto [cols, vals] = headOf(0, companyGood, staffGood, salesman);
        cols += QStringLiteral(",remark");
        vals += QStringLiteral(",'%1'").arg(c.remark);
        const Answer made = save(header(1, 0, cols, vals, 1, 0, 0), row(QStringLiteral("%1,1,0,0,0,0").arg(goods)));
        EXPECT_EQ(made.result.value(0), c.kept ? QString() : QStringLiteral("备注内容太长！")) << log().toStdString();
        EXPECT_EQ(count("select count(*) from st_draw"), bills + (c.kept ? 1 : 0));
        const Answer changed = save(header(2, open, {}, QStringLiteral("remark='%1'").arg(c.remark), 0, 0, 0));
        EXPECT_EQ(changed.result.value(0), c.kept ? QString() : QStringLiteral("备注内容太长！"))
            << log().toStdString();
        EXPECT_EQ(acc().scalar("select remark from st_draw where drawid = ?", {open}).toString() == c.remark, c.kept);
        EXPECT_EQ(log(), QString());
    }
}

// The part lines the desk offers for a service order (query 208) are those of an order
// the operator reaches: one his order list shows him (his own under 2700202, else his
// departments', with the kind's audit right every order in audit) or on one of whose
// work orders he is a technician; an administrator and an operator under no scope are
// offered every order's lines.
TEST_P(StockDrawTest, TheDeskOffersThePartLinesOfOrdersTheOperatorReaches)
{
    const struct {
        int orderKind; // 0 installation, 1 repair
        const char *table, *audit;
        int inAudit; // the kind's billstate in audit
    } kinds[] = {{0, "is_install", "1200103", 2}, {1, "rp_repair", "1800103", 3}};
    enum Order { Own, OfHisDepartment, WorkedOn, InAudit, Foreign, kOrders };
    enum class Viewer { Administrator, Unscoped, OwnBusiness, OwnWithAudit, Department, DepartmentAndOwn };
    const struct {
        const char *what;
        Viewer viewer;
        QList<int> offered;
    } cases[] = {
        {"an administrator", Viewer::Administrator, {Own, OfHisDepartment, WorkedOn, InAudit, Foreign}},
        {"an operator under no scope", Viewer::Unscoped, {Own, OfHisDepartment, WorkedOn, InAudit, Foreign}},
        {"held to his own business", Viewer::OwnBusiness, {Own, WorkedOn}},
        {"held to his own, with the audit right", Viewer::OwnWithAudit, {Own, WorkedOn, InAudit}},
        {"bound to a department", Viewer::Department, {OfHisDepartment, WorkedOn}},
        {"bound to a department and held to his own", Viewer::DepartmentAndOwn, {Own, WorkedOn}},
    };
    const qint64 east = acc().insert("insert into aa_department (name) values ('东区')", {}, "departmentid");
    const qint64 west = acc().insert("insert into aa_department (name) values ('西区')", {}, "departmentid");
    for (const auto &k : kinds)
        for (const auto &c : cases) {
            SCOPED_TRACE(QStringLiteral("%1, %2").arg(QLatin1String(k.table), QLatin1String(c.what)).toStdString());
            actAs(1, true);
            QStringList codes;
            if (c.viewer == Viewer::OwnBusiness || c.viewer == Viewer::OwnWithAudit ||
                c.viewer == Viewer::DepartmentAndOwn)
                codes << QStringLiteral("2700202");
            if (c.viewer == Viewer::OwnWithAudit)
                codes << QString::fromLatin1(k.audit);
            const qint64 op = operatorWith(codes);
            if (c.viewer == Viewer::Department || c.viewer == Viewer::DepartmentAndOwn)
                acc().exec("insert into aa_staffdepartment (staffid, departmentid) values (?, ?)", {op, east});
            qint64 orders[kOrders] = {};
            for (int o = 0; o < kOrders; ++o) {
                const qint64 orderSalesman = o == Own ? op : salesman;
                orders[o] =
                    acc().insert(QStringLiteral("insert into %1 (billcode, salesmanid, departmentid, billstate) "
                                                "values ('X', ?, ?, ?)")
                                     .arg(QLatin1String(k.table)),
                                 {orderSalesman, o == OfHisDepartment ? east : west, o == InAudit ? k.inAudit : 0},
                                 k.orderKind == 0 ? "installid" : "repairid");
                const qint64 line = partLine(k.orderKind, staffGood, orders[o]);
                if (o == WorkedOn)
                    acc().exec("insert into aa_worktechnician (workdetailid, technicianid) values (?, ?)",
                               {count("select workdetailid from aa_goodsdetail where goodsdetailid = ?", {line}), op});
            }
            if (c.viewer == Viewer::Administrator)
                actAs(op, true);
            else
                actAs(op);
            for (int o = 0; o < kOrders; ++o) {
                SCOPED_TRACE(o);
                const Answer a =
                    call(AA_Query,
                         {texts({"0", "0", "208", "1",
                                 QStringLiteral(" b.companyflag=1 and exists(select 1 from aa_workdetail x "
                                                "where a.workdetailid=x.workdetailid and x.billstate=1 "
                                                "and x.billtype=%1 and x.referbillid=%2)")
                                     .arg(k.orderKind)
                                     .arg(orders[o])}),
                          QVariant()},
                         1);
                ASSERT_EQ(a.status, S_OK_) << a.result.value(0).toStdString() << log().toStdString();
                EXPECT_EQ(fx->session().queryClt.rows.size(), c.offered.contains(o) ? 1 : 0);
            }
        }
}

// The list names the stores and the kind, searches by store name, and prints the bill
// with its rows; the print count alone changes through a generic write, under a print right.
TEST_P(StockDrawTest, ListPrintAndPrintCount)
{
    const qint64 id = billOf(newBill(1, staffGood, companyGood, "2"));
    ASSERT_GT(id, 0) << log().toStdString();
    const Answer a =
        call(AA_Query,
             {texts({"0", "0", "134", "1", " (d.name like '%员工%' or d.namecode like '%员工%')"}), QVariant()}, 1);
    ASSERT_EQ(a.status, S_OK_) << log().toStdString();
    const RowPacket &rows = fx->session().queryClt;
    ASSERT_EQ(rows.rows.size(), 1);
    EXPECT_EQ(rows.rows[0].value(rows.fieldIndex("by_billtype")).toString(), QStringLiteral("退良品"));
    EXPECT_EQ(rows.rows[0].value(rows.fieldIndex("by_outstore")).toString(), QStringLiteral("员工仓"));
    EXPECT_EQ(rows.rows[0].value(rows.fieldIndex("by_instore")).toString(), QStringLiteral("公司仓"));
    for (int set : {0, 1}) {
        const Answer p =
            call(PR_Print, {texts({"2", "311", QString::number(set), QString::number(id), "", "1", ""})}, kNoResult);
        ASSERT_EQ(p.status, S_OK_) << log().toStdString();
        EXPECT_EQ(fx->session().queryClt.rows.size(), 1);
    }
    const QString cond = QStringLiteral("drawid=%1").arg(id);
    auto update = [&](const QString &set) { return simple(AA_Update1, {"st_draw", set, "", "", cond, "0", ""}); };
    actAs(operatorWith({"2202206"}));
    EXPECT_EQ(update("printqty=printqty+1").status, S_OK_) << log().toStdString();
    EXPECT_EQ(update("billstate=2").status, E_FAIL_);
    actAs(operatorWith({"2202104"}));
    EXPECT_EQ(update("printqty=printqty+1").status, E_FAIL_);
    EXPECT_EQ(count("select printqty from st_draw where drawid = ?", {id}), 1);
    EXPECT_EQ(billState(id), 0);
}

// A clerk kept to 甲仓 holds every right of requisitions: the draw from 公司仓 to 员工仓 is
// not his, and each step on it (rows added, changed or deleted, the header changed, the
// bill deleted, scrapped or brought back) is refused with nothing written; a clerk of
// 员工仓 and another company store does not move it into his stores. A clerk of both of
// its stores takes the same steps.
TEST_P(StockDrawTest, AClerkKeptToOtherStoresLeavesTheirRequisitions)
{
    stockIn(companyGood, "10", "5");
    const qint64 own = store("甲仓", 0, 0);
    const qint64 id = billOf(newBill(0, companyGood, staffGood, "1"));
    const qint64 scrapped = billOf(newBill(0, companyGood, staffGood, "1"));
    ASSERT_GT(id * scrapped, 0) << log().toStdString();
    ASSERT_EQ(state(2, 12, scrapped).status, S_OK_) << log().toStdString();
    const qint64 detail = count("select drawdetailid from st_drawdetail where drawid = ?", {id});
    const auto edit = [&](qint64 bill, int mode, const QString &set, int ins, int upd, int del, QStringList insert,
                          QStringList change, QStringList remove) {
        const QStringList head{"2",
                               "8",
                               QString::number(mode),
                               QString::number(bill),
                               "drawid",
                               "",
                               set,
                               QString::number(ins),
                               QString::number(upd),
                               QString::number(del),
                               "57",
                               "0",
                               ""};
        return call(AA_EditBill,
                    {texts(head), texts(insert << QString()), texts(change << QString()), texts(remove << QString()),
                     QVariant()},
                    4);
    };
    const QString cond = QStringLiteral("drawdetailid=%1").arg(detail);
    const struct Step {
        const char *what;
        std::function<Answer()> run;
    } steps[] = {
        {"add a row", [&] { return edit(id, 0, {}, 1, 0, 0, row(QStringLiteral("%1,2,0,0,0,0").arg(goods)), {}, {}); }},
        {"change a row",
         [&] {
             return edit(id, 0, {}, 0, 1, 0, {}, {QStringLiteral("qty=3"), cond, "drawdetailid=0", cond}, {});
         }},
        {"change the header", [&] { return edit(id, 2, QStringLiteral("remark='改'"), 0, 0, 0, {}, {}, {}); }},
        {"delete a row", [&] { return edit(id, 0, {}, 0, 0, 1, {}, {}, {cond}); }},
        {"bring the scrapped bill back", [&] { return state(2, 13, scrapped); }},
        {"scrap the bill", [&] { return state(2, 12, id); }},
        {"delete the bill", [&] { return state(1, 8, id); }},
    };
    const QStringList rights{"2202103", "2202104", "2202205", "2202207", "2202208"};
    const auto rowsOf = [&](qint64 bill) {
        return count("select count(*) from st_drawdetail where drawid = ?", {bill});
    };
    const qint64 foreign = operatorWith(rights);
    acc().exec("insert into aa_staffstore (staffid, storeid) values (?, ?)", {foreign, own});
    actAs(foreign);
    for (const Step &st : steps) {
        SCOPED_TRACE(st.what);
        const int lines = logLines();
        const Answer a = st.run();
        EXPECT_EQ(a.status, E_FAIL_);
        EXPECT_EQ(a.result.value(0), QStringLiteral("您没有该仓库的操作权限！"));
        EXPECT_EQ(logLines(), lines);
    }
    EXPECT_EQ(rowsOf(id), 1);
    EXPECT_EQ(count("select count(*) from st_drawdetail where drawid = ? and qty = 1", {id}), 1);
    EXPECT_EQ(count("select count(*) from st_draw where drawid = ? and remark is null", {id}), 1);
    EXPECT_EQ(billState(id), 0);
    EXPECT_EQ(billState(scrapped), 2);

    // A clerk of 甲仓 and 员工仓 does not take the draw from 公司仓 over by naming his own
    // store in its place.
    const qint64 half = operatorWith(rights);
    acc().exec("insert into aa_staffstore (staffid, storeid) values (?, ?), (?, ?)", {half, own, half, staffGood});
    actAs(half);
    const Answer moved = edit(id, 2, QStringLiteral("outstoreid=%1").arg(own), 0, 0, 0, {}, {}, {});
    EXPECT_EQ(moved.result.value(0), QStringLiteral("您没有该仓库的操作权限！"));
    EXPECT_EQ(count("select outstoreid from st_draw where drawid = ?", {id}), companyGood);

    const qint64 both = operatorWith(rights);
    acc().exec("insert into aa_staffstore (staffid, storeid) values (?, ?), (?, ?)",
               {both, companyGood, both, staffGood});
    actAs(both);
    for (const Step &st : steps) {
        SCOPED_TRACE(st.what);
        EXPECT_EQ(st.run().status, S_OK_) << log().toStdString();
    }
    EXPECT_EQ(billState(id), -1);
    EXPECT_EQ(billState(scrapped), 0);
}

INSTANTIATE_TEST_SUITE_P(Backends, StockDrawTest, ::testing::Values(db::Backend::SQLite, db::Backend::PostgreSQL),
                         [](const auto &info) { return vendrel::server::testing::backendName(info.param); });

} // namespace
