// SPDX-License-Identifier: GPL-3.0-or-later
// Waste write-offs on both backends through the real methods: the actions by state,
// right and the operator's stores, what a save refuses, and the audit taking goods out
// of the waste store, never more than it holds, while the manufacturer owes the bill's
// total, withdrawn again unless settled.
#include "common/protocol.h"
#include "server/core/billregistry.h"
#include "server/core/openitems.h"
#include "server/core/testing/methodtest.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

using namespace vendrel;
using namespace vendrel::server;
using vendrel::server::testing::MethodTest;
using vendrel::server::testing::texts;

namespace {

const QString kRowColumns = QStringLiteral("goodsid,qty,price,goodsamount");

class StockWasteTest : public MethodTest {
protected:
    void prepare() override
    {
        waste = acc().insert("insert into aa_store (name, typeflag) values ('废品仓', 1)", {}, "storeid");
        good = acc().insert("insert into aa_store (name, typeflag) values ('良品仓', 0)", {}, "storeid");
        goods = acc().insert("insert into aa_goods (name, tablecode) values ('空调', 'K1')", {}, "goodsid");
        maker = acc().insert("insert into aa_company (name, provider) values ('厂商乙', 1)", {}, "companyid");
        customer = acc().insert("insert into aa_company (name, customer) values ('客户甲', 1)", {}, "companyid");
        // Waste goods to write off: 10 at 4 in the waste store.
        const Answer a = call(AA_EditBill,
                              {texts({"2", "0", "1", "0", "inoutid", "billdate,opid,billtype", "'2024-06-01',57,0", "1",
                                      "0", "0", "57", "1", ""}),
                               texts({"goodsid,storeid,qty,price,goodsamount,referbilltype",
                                      QStringLiteral("%1,%2,10,4,0,0").arg(goods).arg(waste), "inoutdetailid=0", "",
                                      "inoutdetailid", ""}),
                               texts({QString()}), texts({QString()}), QVariant()},
                              4);
        ASSERT_EQ(a.status, S_OK_) << log().toStdString();
        receipt = a.result[2].toLongLong();
    }

    // An audited in/out bill of the goods (billtype 0 in, 1 out) in the store.
    Answer inOut(int billType, qint64 store, const char *qty)
    {
        return call(AA_EditBill,
                    {texts({"2", "0", "1", "0", "inoutid", "billdate,opid,billtype",
                            QStringLiteral("'2024-06-02',57,%1").arg(billType), "1", "0", "0", "57", "1", ""}),
                     texts({"goodsid,storeid,qty,price,goodsamount,referbilltype",
                            QStringLiteral("%1,%2,%3,4,0,0").arg(goods).arg(store).arg(QString::fromLatin1(qty)),
                            "inoutdetailid=0", "", "inoutdetailid", ""}),
                     texts({QString()}), texts({QString()}), QVariant()},
                    4);
    }

    static QStringList header(int mode, qint64 id, const QString &cols, const QString &vals, int ins, int audit)
    {
        return {"2",
                "6",
                QString::number(mode),
                QString::number(id),
                "wastemanageid",
                cols,
                vals,
                QString::number(ins),
                "0",
                "0",
                "57",
                QString::number(audit),
                ""};
    }
    static QStringList row(const QString &values)
    {
        return {kRowColumns, values, QStringLiteral("wastemanagedetailid=0"), QString(),
                QStringLiteral("wastemanagedetailid")};
    }
    Answer save(const QStringList &head, QStringList ins = {}) { return saveBill(head, ins); }
    Answer newBill(qint64 provider, qint64 store, const char *qty, const char *price, int audit = 0)
    {
        return save(
            header(1, 0, QStringLiteral("billdate,opid,providerid,storeid"),
                   QStringLiteral("'2024-06-01',57,%1,%2").arg(provider).arg(store), 1, audit),
            row(QStringLiteral("%1,%2,%3,999").arg(goods).arg(QString::fromLatin1(qty), QString::fromLatin1(price))));
    }
    qint64 billOf(const Answer &a) { return a.status == S_OK_ ? a.result[2].toLongLong() : 0; }
    Answer state(int operation, qint64 id)
    {
        return simple(AA_NoPassDelBill, {"2", QString::number(operation), "6", QString::number(id), "57"});
    }
    Answer audit(qint64 id) { return save(header(0, id, {}, {}, 0, 1)); }
    double figure(const QString &sql, const QVariantList &params = {}) { return acc().scalar(sql, params).toDouble(); }
    double stock()
    {
        return figure("select stock from aa_partstore where goodsid = ? and storeid = ?", {goods, waste});
    }
    int billState(qint64 id)
    {
        return count("select count(*) from st_wastemanage where wastemanageid = ?", {id})
                   ? int(count("select billstate from st_wastemanage where wastemanageid = ?", {id}))
                   : -1;
    }
    QString log() const { return fx->errorLogLines().join('\n'); }

    qint64 waste = 0, good = 0, goods = 0, maker = 0, customer = 0, receipt = 0;
};

TEST_P(StockWasteTest, ActionsFollowTheBillStateAndTheRights)
{
    enum Action { Change, Audit, Unaudit, Delete };
    struct Case {
        const char *what;
        bool audited;
        Action action;
        const char *right;
        int stateAfter;
        const char *message;
    } cases[] = {
        {"change an open bill", false, Change, "2201704", 0, ""},
        {"change without the right", false, Change, "2201703", 0, "您没有此项权限，请联系管理员！"},
        {"change an audited bill", true, Change, "2201704", 1, "单据已审核，不能修改！"},
        {"audit under the entry's right", false, Audit, "2201707", 1, ""},
        {"audit under the list's right", false, Audit, "2201807", 1, ""},
        {"audit without a right", false, Audit, "2201808", 0, "您没有此项权限，请联系管理员！"},
        {"un-audit an audited bill", true, Unaudit, "2201808", 0, ""},
        {"un-audit without the right", true, Unaudit, "2201807", 1, "您没有此项权限，请联系管理员！"},
        {"delete an open bill", false, Delete, "2201805", -1, ""},
        {"delete an audited bill", true, Delete, "2201805", 1, "单据已审核，不能删除！"},
        {"delete without the right", false, Delete, "2201808", 0, "您没有此项权限，请联系管理员！"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        actAs(1, true);
        const qint64 id = billOf(newBill(maker, waste, "1", "2", c.audited ? 1 : 0));
        ASSERT_GT(id, 0) << log().toStdString();
        actAs(operatorWith({QString::fromLatin1(c.right)}));
        Answer a;
        switch (c.action) {
        case Change:
            a = save(header(2, id, {}, QStringLiteral("remark='改'"), 0, 0));
            break;
        case Audit:
            a = audit(id);
            break;
        case Unaudit:
            a = state(0, id);
            break;
        case Delete:
            a = state(1, id);
            break;
        }
        EXPECT_EQ(a.status, *c.message ? E_FAIL_ : S_OK_) << log().toStdString();
        EXPECT_EQ(a.result.value(0), QString::fromUtf8(c.message));
        EXPECT_EQ(billState(id), c.stateAfter);
    }
    EXPECT_EQ(bills::logKind(bills::Stock, 6), 33);
}

// The forms' 审核 creates and audits a write-off with the form's audit right alone, and
// saves an editor's changes with the audit; that right saves nothing without the audit,
// and the list's audit right creates nothing.
TEST_P(StockWasteTest, TheFormsAuditRightAloneSavesAndAudits)
{
    const struct {
        QStringList codes;
        int audit;
        bool done;
    } cases[] = {{{"2201707"}, 1, true},
                 {{"2201707"}, 0, false},
                 {{"2201807"}, 1, false},
                 {{"2201703"}, 1, false},
                 {{"2201703", "2201807"}, 1, true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 audit %2").arg(c.codes.join(',')).arg(c.audit).toStdString());
        actAs(operatorWith(c.codes));
        const qint64 before = count("select count(*) from st_wastemanage");
        const Answer a = newBill(maker, waste, "1", "2", c.audit);
        EXPECT_EQ(a.status, c.done ? S_OK_ : E_FAIL_) << a.result.value(0).toStdString();
        EXPECT_EQ(count("select count(*) from st_wastemanage"), before + (c.done ? 1 : 0));
        if (c.done)
            EXPECT_EQ(billState(billOf(a)), 1);
    }
    actAs(1, true);
    const qint64 id = billOf(newBill(maker, waste, "1", "2"));
    ASSERT_GT(id, 0) << log().toStdString();
    actAs(operatorWith({"2201707"}));
    const Answer a = save(header(2, id, {}, QStringLiteral("remark='改'"), 0, 1));
    EXPECT_EQ(a.status, S_OK_) << a.result.value(0).toStdString();
    EXPECT_EQ(billState(id), 1);
    EXPECT_EQ(acc().scalar("select remark from st_wastemanage where wastemanageid = ?", {id}).toString(),
              QStringLiteral("改"));
}

TEST_P(StockWasteTest, SaveRefusesWhatIsNotAWriteOff)
{
    const qint64 stoppedStore =
        acc().insert("insert into aa_store (name, typeflag, useflag) values ('停用废品仓', 1, 1)", {}, "storeid");
    const qint64 stoppedGoods =
        acc().insert("insert into aa_goods (name, tablecode, useflag) values ('旧空调', 'K2', 1)", {}, "goodsid");
    const qint64 missing = 987654;
    struct Case {
        const char *what;
        qint64 provider, store;
        const char *qty, *price;
        const char *message;
        qint64 goodsId = 0; // the fixture's goods when 0
    } cases[] = {
        {"no manufacturer", 0, waste, "1", "2", "厂商名称不能为空，请重新选择！"},
        {"a customer", customer, waste, "1", "2", "该厂商名称不存在，请重新选择！"},
        {"no store", maker, 0, "1", "2", "废品仓库不能为空，请重新选择！"},
        {"a good-goods store", maker, good, "1", "2", "仓库【良品仓】不是废品仓库！"},
        // What a window open since names: records another clerk stopped or removed.
        {"a manufacturer not on file", missing, waste, "1", "2", "厂商名称不能为空，请重新选择！"},
        {"a store not on file", maker, missing, "1", "2", "废品仓库不能为空，请重新选择！"},
        {"a stopped store", maker, stoppedStore, "1", "2", "仓库【停用废品仓】已停用！"},
        {"goods not on file", maker, waste, "1", "2", "产品不存在！", missing},
        {"stopped goods", maker, waste, "1", "2", "产品【旧空调】已停用！", stoppedGoods},
        {"a zero quantity", maker, waste, "0", "2", "产品【空调】的数量必须大于零！"},
        {"a price below 0", maker, waste, "1", "-2", "产品【空调】的单价不能小于零！"},
        // Each figure fits its column, their amount would not (and was stored as it came).
        {"an amount beyond what a column holds", maker, waste, "100000000", "100000000",
         "产品【空调】的数量、单价或金额太大！"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QString cols =
            QStringLiteral("billdate,opid") + (c.provider ? ",providerid" : "") + (c.store ? ",storeid" : "");
        QString vals = QStringLiteral("'2024-06-01',57");
        for (qint64 v : {c.provider, c.store})
            if (v)
                vals += QStringLiteral(",%1").arg(v);
        const Answer a = save(header(1, 0, cols, vals, 1, 0),
                              row(QStringLiteral("%1,%2,%3,0")
                                      .arg(c.goodsId ? c.goodsId : goods)
                                      .arg(QString::fromLatin1(c.qty), QString::fromLatin1(c.price))));
        EXPECT_EQ(a.result.value(0), QString::fromUtf8(c.message));
        EXPECT_EQ(count("select count(*) from st_wastemanage"), 0);
        EXPECT_EQ(count("select count(*) from st_wastemanagedetail"), 0);
    }
    // Two amounts each within its column, whose total is not.
    const QString big = QStringLiteral("%1,600000,100000000,0").arg(goods);
    const Answer total = save(header(1, 0, QStringLiteral("billdate,opid,providerid,storeid"),
                                     QStringLiteral("'2024-06-01',57,%1,%2").arg(maker).arg(waste), 2, 0),
                              row(big) + row(big));
    EXPECT_EQ(total.result.value(0), QStringLiteral("单据的总金额太大！"));
    EXPECT_EQ(count("select count(*) from st_wastemanage"), 0);
    // The amounts and the total are the server's, whatever the client sent.
    const qint64 id = billOf(newBill(maker, waste, "3", "2.5"));
    ASSERT_GT(id, 0) << log().toStdString();
    EXPECT_DOUBLE_EQ(figure("select goodsamount from st_wastemanagedetail where wastemanageid = ?", {id}), 7.5);
    EXPECT_DOUBLE_EQ(figure("select totalamount from st_wastemanage where wastemanageid = ?", {id}), 7.5);
    const Answer forged = save(header(2, id, {}, QStringLiteral("totalamount=1"), 0, 0));
    EXPECT_EQ(forged.status, E_FAIL_);
    EXPECT_DOUBLE_EQ(figure("select totalamount from st_wastemanage where wastemanageid = ?", {id}), 7.5);
    // The bill prints with its manufacturer and its row.
    for (int set : {0, 1}) {
        const Answer p =
            call(PR_Print, {texts({"2", "309", QString::number(set), QString::number(id), "", "1", ""})}, kNoResult);
        ASSERT_EQ(p.status, S_OK_) << log().toStdString();
        const RowPacket &rows = fx->session().queryClt;
        ASSERT_EQ(rows.rows.size(), 1);
        if (set == 0)
            EXPECT_EQ(rows.rows[0].value(rows.fieldIndex("by_provider")).toString(), QStringLiteral("厂商乙"));
    }
}

// A done print counts on the write-off ("printqty=printqty+1" alone, one bill) under
// its print right; nothing else of the bill changes through the generic write.
TEST_P(StockWasteTest, APrintCountsOnTheBillUnderThePrintRight)
{
    const qint64 id = billOf(newBill(maker, waste, "3", "2.5"));
    ASSERT_GT(id, 0) << log().toStdString();
    ASSERT_GT(billOf(newBill(maker, waste, "1", "2.5")), 0) << log().toStdString();
    const QString cond = QStringLiteral("wastemanageid=%1").arg(id);
    auto update = [&](const QString &set, const QString &where) {
        return simple(AA_Update1, {"st_wastemanage", set, "", "", where, "0", ""});
    };
    actAs(operatorWith({"2201806"}));
    EXPECT_EQ(update("printqty=printqty+1", cond).status, S_OK_) << log().toStdString();
    EXPECT_EQ(update("printqty=0", cond).status, E_FAIL_);
    EXPECT_EQ(update("printqty=printqty+1", "wastemanageid>0").status, E_FAIL_) << "one bill at a time";
    EXPECT_EQ(update("printqty=printqty+1", "wastemanageid=" + QString::number(id + 1000)).status, E_FAIL_);
    actAs(operatorWith({"2201706"}));
    EXPECT_EQ(update("printqty=printqty+1", cond).status, S_OK_) << log().toStdString();
    actAs(operatorWith({"2201703"}));
    EXPECT_EQ(update("printqty=printqty+1", cond).status, E_FAIL_);
    EXPECT_EQ(count("select printqty from st_wastemanage where wastemanageid = ?", {id}), 2);
}

// Hand values: 3 written off at 7 leave the store at its cost 4; the manufacturer owes 21.
TEST_P(StockWasteTest, AuditPostsWhatTheManufacturerOwesAndUnauditWithdrawsIt)
{
    const qint64 id = billOf(newBill(maker, waste, "3", "7", 1));
    ASSERT_GT(id, 0) << log().toStdString();
    EXPECT_DOUBLE_EQ(stock(), 7);
    EXPECT_DOUBLE_EQ(figure("select amount from st_stockjournal where family = 2 and kind = 6 and billid = ?", {id}),
                     -12);
    const qint64 item = count(
        "select counteractid from ac_counteract where billtype = 0 and chargetype = 14 and referbillid = ?", {id});
    ASSERT_GT(item, 0);
    EXPECT_DOUBLE_EQ(figure("select totalamount from ac_counteract where counteractid = ?", {item}), 21);
    EXPECT_DOUBLE_EQ(figure("select ar from aa_company where companyid = ?", {maker}), 21);
    EXPECT_EQ(count("select companyid from ac_counteract where counteractid = ?", {item}), maker);

    ASSERT_EQ(state(0, id).status, S_OK_) << log().toStdString();
    EXPECT_DOUBLE_EQ(stock(), 10);
    EXPECT_EQ(count("select count(*) from ac_counteract where chargetype = 14"), 0);
    EXPECT_DOUBLE_EQ(figure("select ar from aa_company where companyid = ?", {maker}), 0);

    // Once part is settled the un-audit is refused and nothing moves.
    ASSERT_EQ(audit(id).status, S_OK_) << log().toStdString();
    const qint64 again = count(
        "select counteractid from ac_counteract where billtype = 0 and chargetype = 14 and referbillid = ?", {id});
    ASSERT_TRUE(
        openitems::Ledger(acc(), {1, QDateTime()}).counteract(again, Decimal::parse(QStringLiteral("5"))).isEmpty());
    const Answer a = state(0, id);
    EXPECT_EQ(a.result.value(0), QStringLiteral("该单据已结算，不能反审核！"));
    EXPECT_EQ(billState(id), 1);
    EXPECT_DOUBLE_EQ(stock(), 7);
}

// The manufacturer's item is the write-off's maker's, whoever audits it.
TEST_P(StockWasteTest, TheItemIsTheWriteOffsMakersWhoeverAuditsIt)
{
    const qint64 id = billOf(newBill(maker, waste, "3", "7", 0));
    ASSERT_GT(id, 0) << log().toStdString();
    const qint64 clerk = operatorWith({});
    acc().exec("update st_wastemanage set opid = ? where wastemanageid = ?", {clerk, id});
    const Answer audited = audit(id);
    ASSERT_EQ(audited.status, S_OK_) << audited.result.value(0).toStdString() << log().toStdString();
    EXPECT_EQ(count("select opid from ac_counteract where billtype = 0 and chargetype = 14 and referbillid = ?", {id}),
              clerk);
}

// The bill's remark takes at most 100 bytes, a Chinese character two, as the entry
// counts them, whatever the database's column would hold: a longer one, on a new bill or
// a change, is refused by name with nothing written and nothing logged, on both
// backends alike.
TEST_P(StockWasteTest, ARemarkPast100BytesIsRefused)
{
    const auto cases = vendrel::server::testing::remarksAround100Bytes();
    const qint64 open = billOf(newBill(maker, waste, "1", "2"));
    ASSERT_GT(open, 0) << log().toStdString();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const qint64 bills = count("select count(*) from st_wastemanage");
        const Answer made =
            save(header(1, 0, QStringLiteral("billdate,opid,providerid,storeid,remark"),
                        QStringLiteral("'2024-06-01',57,%1,%2,'%3'").arg(maker).arg(waste).arg(c.remark), 1, 0),
                 row(QStringLiteral("%1,1,2,999").arg(goods)));
        EXPECT_EQ(made.result.value(0), c.kept ? QString() : QStringLiteral("备注内容太长！")) << log().toStdString();
        EXPECT_EQ(count("select count(*) from st_wastemanage"), bills + (c.kept ? 1 : 0));
        const Answer changed = save(header(2, open, {}, QStringLiteral("remark='%1'").arg(c.remark), 0, 0));
        EXPECT_EQ(changed.result.value(0), c.kept ? QString() : QStringLiteral("备注内容太长！"))
            << log().toStdString();
        EXPECT_EQ(acc().scalar("select remark from st_wastemanage where wastemanageid = ?", {open}).toString() ==
                      c.remark,
                  c.kept);
        EXPECT_EQ(log(), QString());
    }
}

// A clerk kept to 废品仓乙 holds every right of write-offs: the write-off of 废品仓 is not
// his, and each step on it is refused with nothing written; naming his own store on it
// does not take it over. A clerk of 废品仓 takes the same steps.
TEST_P(StockWasteTest, AClerkKeptToAnotherStoreLeavesItsWriteOffs)
{
    const qint64 other = acc().insert("insert into aa_store (name, typeflag) values ('废品仓乙', 1)", {}, "storeid");
    const qint64 id = billOf(newBill(maker, waste, "2", "3"));
    const qint64 spare = billOf(newBill(maker, waste, "1", "3"));
    const qint64 audited = billOf(newBill(maker, waste, "1", "3", 1));
    ASSERT_GT(id * spare * audited, 0) << log().toStdString();
    const qint64 detail = count("select wastemanagedetailid from st_wastemanagedetail where wastemanageid = ?", {id});
    const QString cond = QStringLiteral("wastemanagedetailid=%1").arg(detail);
    const auto change = [&](int ins, int upd, int del, QStringList i = {}, QStringList u = {}, QStringList d = {}) {
        QStringList h = header(0, id, {}, {}, ins, 0);
        h[8] = QString::number(upd);
        h[9] = QString::number(del);
        return call(AA_EditBill,
                    {texts(h), texts(i << QString()), texts(u << QString()), texts(d << QString()), QVariant()}, 4);
    };
    const struct Step {
        const char *what;
        std::function<Answer()> run;
    } steps[] = {
        {"add a row", [&] { return change(1, 0, 0, row(QStringLiteral("%1,1,3,0").arg(goods))); }},
        {"change a row",
         [&] {
             return change(0, 1, 0, {}, {QStringLiteral("qty=5"), cond, QStringLiteral("wastemanagedetailid=0"), cond});
         }},
        {"delete a row", [&] { return change(0, 0, 1, {}, {}, {cond}); }},
        {"change the remark", [&] { return save(header(2, id, {}, QStringLiteral("remark='改'"), 0, 0)); }},
        {"audit the write-off", [&] { return audit(id); }},
        {"delete a write-off", [&] { return state(1, spare); }},
        {"un-audit a write-off", [&] { return state(0, audited); }},
    };
    const QStringList rights{"2201703", "2201704", "2201707", "2201805", "2201807", "2201808"};
    const qint64 foreign = operatorWith(rights);
    acc().exec("insert into aa_staffstore (staffid, storeid) values (?, ?)", {foreign, other});
    actAs(foreign);
    for (const Step &st : steps) {
        SCOPED_TRACE(st.what);
        const int lines = logLines();
        const Answer a = st.run();
        EXPECT_EQ(a.status, E_FAIL_);
        EXPECT_EQ(a.result.value(0).toStdString(), "您没有该仓库的操作权限！");
        EXPECT_EQ(logLines(), lines);
    }
    const Answer moved = save(header(2, id, {}, QStringLiteral("storeid=%1").arg(other), 0, 0));
    EXPECT_EQ(moved.result.value(0).toStdString(), "您没有该仓库的操作权限！");
    EXPECT_EQ(count("select storeid from st_wastemanage where wastemanageid = ?", {id}), waste);
    EXPECT_EQ(count("select count(*) from st_wastemanagedetail where wastemanageid = ? and qty = 2", {id}), 1);
    EXPECT_EQ(count("select count(*) from st_wastemanagedetail where wastemanageid = ?", {id}), 1);
    EXPECT_EQ(billState(id), 0);
    EXPECT_EQ(billState(spare), 0);
    EXPECT_EQ(billState(audited), 1);

    const qint64 own = operatorWith(rights);
    acc().exec("insert into aa_staffstore (staffid, storeid) values (?, ?)", {own, waste});
    actAs(own);
    for (const Step &st : steps) {
        SCOPED_TRACE(st.what);
        const Answer a = st.run();
        EXPECT_EQ(a.status, S_OK_) << a.result.value(0).toStdString() << log().toStdString();
    }
    EXPECT_EQ(billState(id), 1);
    EXPECT_EQ(billState(spare), -1);
    EXPECT_EQ(billState(audited), 0);
    EXPECT_DOUBLE_EQ(stock(), 9);
}

// A write-off hands the manufacturer waste the store holds: more than the waste store
// holds is refused at the audit also for goods that may go below zero (losestock), one
// row or two of the same goods alike, with nothing moved and nothing owed; the whole
// stock is written off.
TEST_P(StockWasteTest, TheAuditWritesOffNoMoreThanTheWasteStoreHolds)
{
    const struct {
        const char *what;
        int lose;
        QStringList qtys;
        bool done;
    } cases[] = {
        {"more than it holds", 0, {"10.01"}, false},
        {"more than it holds, goods that may go below zero", 1, {"10.01"}, false},
        {"two rows over it together", 1, {"6", "4.5"}, false},
        {"its whole stock in two rows", 1, {"6", "4"}, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        acc().exec("update aa_goods set losestock = ? where goodsid = ?", {c.lose, goods});
        QStringList rows;
        for (const QString &q : c.qtys)
            rows += row(QStringLiteral("%1,%2,3,0").arg(goods).arg(q));
        const qint64 id =
            billOf(save(header(1, 0, QStringLiteral("billdate,opid,providerid,storeid"),
                               QStringLiteral("'2024-06-01',57,%1,%2").arg(maker).arg(waste), int(c.qtys.size()), 0),
                        rows));
        ASSERT_GT(id, 0) << log().toStdString();
        const Answer a = audit(id);
        EXPECT_EQ(a.result.value(0).toStdString(), c.done ? "" : "【空调】库存不足！");
        EXPECT_EQ(billState(id), c.done ? 1 : 0);
        EXPECT_DOUBLE_EQ(stock(), c.done ? 0 : 10);
        EXPECT_EQ(count("select count(*) from ac_counteract where chargetype = 14 and referbillid = ?", {id}),
                  c.done ? 1 : 0);
        EXPECT_EQ(log(), QString());
    }
}

// Negative stock, which goods may allow, is a leave of good goods: a waste store hands
// out no waste it does not hold, by a bill taking it out or by the un-audit of the bill
// that brought it in once a write-off took it away (the store was left at -10, the
// goods' wastestock with it). A store of good goods still goes below zero.
TEST_P(StockWasteTest, AWasteStoreNeverGoesBelowZeroWhateverTheGoodsAllow)
{
    acc().exec("update aa_goods set losestock = 1 where goodsid = ?", {goods});
    const Answer out = inOut(1, waste, "10.5");
    EXPECT_EQ(out.status, E_FAIL_);
    EXPECT_EQ(out.result.value(0), QStringLiteral("【空调】库存不足！"));
    EXPECT_DOUBLE_EQ(stock(), 10);

    const qint64 id = billOf(newBill(maker, waste, "10", "3", 1));
    ASSERT_GT(id, 0) << log().toStdString();
    ASSERT_DOUBLE_EQ(stock(), 0);
    const Answer back = simple(AA_NoPassDelBill, {"2", "0", "0", QString::number(receipt), "57"});
    EXPECT_EQ(back.status, E_FAIL_);
    EXPECT_EQ(back.result.value(0), QStringLiteral("库存不足，不能反审核！"));
    EXPECT_EQ(count("select billstate from st_inout where inoutid = ?", {receipt}), 1);
    EXPECT_DOUBLE_EQ(stock(), 0);
    EXPECT_DOUBLE_EQ(figure("select wastestock from aa_goods where goodsid = ?", {goods}), 0);

    // The write-off's own un-audit brings the waste back, and then the receipt may go.
    ASSERT_EQ(state(0, id).status, S_OK_) << log().toStdString();
    EXPECT_DOUBLE_EQ(stock(), 10);
    EXPECT_EQ(simple(AA_NoPassDelBill, {"2", "0", "0", QString::number(receipt), "57"}).status, S_OK_);
    EXPECT_DOUBLE_EQ(stock(), 0);

    const Answer short_ = inOut(1, good, "2");
    EXPECT_EQ(short_.status, S_OK_) << short_.result.value(0).toStdString();
    EXPECT_DOUBLE_EQ(figure("select stock from aa_partstore where goodsid = ? and storeid = ?", {goods, good}), -2);
    EXPECT_EQ(log(), QString());
}

// A write-off names a manufacturer in use, as the box lists them: a new one, or a change
// to one, naming a stopped manufacturer is refused with the box's message and nothing
// written; a manufacturer stopped since, or no longer a provider since, keeps his open
// write-off editable and auditable.
TEST_P(StockWasteTest, AStoppedManufacturerTakesNoNewWriteOffButKeepsHisOpenOnes)
{
    const qint64 stopped =
        acc().insert("insert into aa_company (name, provider, useflag) values ('厂商丙', 1, 1)", {}, "companyid");
    const qint64 open = billOf(newBill(maker, waste, "1", "2"));
    ASSERT_GT(open, 0) << log().toStdString();
    struct Since {
        const char *what, *change;
    } since[] = {{"stopped", "useflag = 1"}, {"no longer a provider", "provider = 0"}};
    std::vector<qint64> his;
    for (const Since &c : since) {
        const qint64 later = acc().insert("insert into aa_company (name, provider) values (?, 1)",
                                          {QString::fromUtf8(c.what)}, "companyid");
        his.push_back(billOf(newBill(later, waste, "1", "2")));
        ASSERT_GT(his.back(), 0) << log().toStdString();
        acc().exec(QStringLiteral("update aa_company set %1 where companyid = ?").arg(QLatin1String(c.change)),
                   {later});
    }
    const qint64 bills = count("select count(*) from st_wastemanage");
    const int lines = logLines();

    const Answer made = newBill(stopped, waste, "1", "2");
    EXPECT_EQ(made.result.value(0).toStdString(), "该厂商名称不存在，请重新选择！");
    EXPECT_EQ(count("select count(*) from st_wastemanage"), bills);
    const Answer moved = save(header(2, open, {}, QStringLiteral("providerid=%1").arg(stopped), 0, 0));
    EXPECT_EQ(moved.result.value(0).toStdString(), "该厂商名称不存在，请重新选择！");
    EXPECT_EQ(count("select providerid from st_wastemanage where wastemanageid = ?", {open}), maker);
    EXPECT_EQ(logLines(), lines);

    for (size_t i = 0; i < his.size(); ++i) {
        SCOPED_TRACE(since[i].what);
        const Answer changed = save(header(2, his[i], {}, QStringLiteral("remark='改'"), 0, 0));
        EXPECT_EQ(changed.status, S_OK_) << changed.result.value(0).toStdString() << log().toStdString();
        const Answer audited = audit(his[i]);
        EXPECT_EQ(audited.status, S_OK_) << audited.result.value(0).toStdString() << log().toStdString();
        EXPECT_EQ(billState(his[i]), 1);
    }
}

INSTANTIATE_TEST_SUITE_P(Backends, StockWasteTest, ::testing::Values(db::Backend::SQLite, db::Backend::PostgreSQL),
                         [](const auto &info) { return vendrel::server::testing::backendName(info.param); });

} // namespace
