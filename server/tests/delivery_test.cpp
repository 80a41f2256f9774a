// SPDX-License-Identifier: GPL-3.0-or-later
// Delivery orders through the real bill save and generic update on both backends: the
// states each step kind accepts and leaves, the rights and scope of the steps, the
// columns a step may write, amounts that may not be negative, the rows' rules, quoted
// sale rows and their counter, the generated stock bills and the moved counter of the
// quoted rows, the settlements' open items, the reprint approval, the return visits of
// delivery orders with their delete, the shops waiting for their settlement (148), the
// bill codes the quoted rows show (63), the lists' time in hand (61) and the query
// desk's layout columns of an account set made before that layout.
#include "common/datetext.h"
#include "common/protocol.h"
#include "ledger_figures.h"
#include "lives.h"
#include "server/core/admission.h"
#include "server/core/openlines.h"
#include "server/core/schema.h"
#include "server/core/testing/methodtest.h"
#include "server/tests/schema_step.h"

#include <functional>
#include <gtest/gtest.h>

using namespace vendrel;
using namespace vendrel::server;
using vendrel::server::testing::MethodTest;
using vendrel::server::testing::texts;

namespace {

const QString kRowColumns = QStringLiteral("goodsid,storeid,qty,outinflag,referbilltype,referbillid,remark");

// A goods row as the registration sends it.
struct Row {
    QString qty = QStringLiteral("2"), outinflag = QStringLiteral("1");
    int referType = 0;
    qint64 referId = 0;
    qint64 goods = 0; // 0: the fixture's goods
};

class DeliveryTest : public MethodTest {
protected:
    void prepare() override
    {
        customer = acc().insert("insert into aa_company (name, customer) values ('配送客户', 1)", {}, "companyid");
        shop = acc().insert("insert into aa_company (name, shop) values ('商场', 1)", {}, "companyid");
        logistics = acc().insert("insert into aa_company (name, express) values ('物流', 1)", {}, "companyid");
        store = acc().insert("insert into aa_store (name, typeflag) values ('主仓', 0)", {}, "storeid");
        goods = acc().insert("insert into aa_goods (tablecode, name, costprice) values ('G1', '空调', 100)", {},
                             "goodsid");
        reason = acc().insert("insert into aa_cancel (name) values ('客户取消')", {}, "cancelid");
        signer = acc().insert("insert into aa_staff (tablecode, name, useflag, sign) values ('QS', '签收员', 0, 1)", {},
                              "staffid");
    }

    QStringList inserted(const Row &r) const
    {
        return {kRowColumns,
                QStringLiteral("%1,%2,%3,%4,%5,%6,''")
                    .arg(r.goods ? r.goods : goods)
                    .arg(store)
                    .arg(r.qty, r.outinflag)
                    .arg(r.referType)
                    .arg(r.referId),
                QStringLiteral("expressdetailid=0"), QString(), QStringLiteral("expressdetailid")};
    }

    static QStringList head(int kind, int mode, qint64 id, const QString &cols, const QString &vals, int ins, int upd,
                            int del, int audit)
    {
        return livestest::deliveryHeader(kind, mode, id, cols, vals, ins, audit, upd, del);
    }
    Answer save(const QStringList &h, QStringList ins = {}, QStringList upd = {}, QStringList del = {})
    {
        return call(AA_EditBill,
                    {texts(h), texts(ins << QString()), texts(upd << QString()), texts(del << QString()), QVariant()}, 4);
    }
    // The registration: a new 送货 (0) or 拉货 (1) order with rows.
    Answer create(const QList<Row> &rows, int billType = 0, const QString &extraCols = {},
                  const QString &extraVals = {})
    {
        QStringList ins;
        for (const Row &r : rows)
            ins += inserted(r);
        return save(head(0, 1, 0, QStringLiteral("billtype,customerid,shopid,deliveryid,linkman") + extraCols,
                         QStringLiteral("%1,%2,%3,%4,'张三'").arg(billType).arg(customer).arg(shop).arg(logistics) +
                             extraVals,
                         int(rows.size()), 0, 0, 0),
                    ins);
    }
    // An audited sale-out bill with one row of 5 units to be delivered.
    struct SaleRow {
        qint64 bill, row;
    };
    SaleRow saleToDeliver(const char *code)
    {
        const qint64 bill = acc().insert("insert into ss_sale (billcode, billtype, billstate, customerid) values "
                                         "(?, 0, 1, ?)",
                                         {QString::fromLatin1(code), customer}, "saleid");
        return {bill, acc().insert("insert into ss_saledetail (saleid, goodsid, storeid, qty, deliver) values "
                                   "(?, ?, ?, 5, 1)",
                                   {bill, goods, store}, "saledetailid")};
    }
    // Units of the fixture's goods in the fixture's store, by an audited stock-in: "" or why not.
    QString stockIn(int qty)
    {
        const Answer in = save({"2", "0", "1", "0", "inoutid", "billdate,billtype", "'2026-03-01',0", "1", "0", "0",
                                "1", "1", ""},
                               {"goodsid,storeid,qty,price,goodsamount,referbilltype",
                                QStringLiteral("%1,%2,%3,100,0,0").arg(goods).arg(store).arg(qty), "inoutdetailid=0",
                                QString(), "inoutdetailid"});
        return in.status == S_OK_ ? QString() : in.result.value(0);
    }
    // What the reserved-stock list (155) holds of the fixture's goods.
    double held()
    {
        const Answer a = simple(AA_Query, {"0", "0", "155", "1", QStringLiteral(" a.goodsid=%1").arg(goods)});
        EXPECT_EQ(a.status, S_OK_);
        const RowPacket &rows = fx->session().queryClt;
        double sum = 0;
        for (int i = 0; i < rows.rows.size(); ++i)
            sum += rows.value(i, QStringLiteral("by_qty")).toDouble();
        return sum;
    }
    qint64 created(const QList<Row> &rows = {Row{}}, int billType = 0)
    {
        const Answer a = create(rows, billType);
        EXPECT_EQ(a.status, S_OK_) << a.result.value(0).toStdString();
        return a.result.value(2).toLongLong();
    }
    // A step of the desks: kind with its SET text (mode 2) or without (mode 0), audit 1.
    Answer step(qint64 id, int kind, const QString &set = {})
    {
        return save(head(kind, set.isEmpty() ? 0 : 2, id, {}, set, 0, 0, 0, 1));
    }
    // The editor's save of order id: a SET list and row changes.
    Answer edit(qint64 id, const QString &set, QStringList ins = {}, QStringList upd = {}, QStringList del = {})
    {
        return save(head(0, set.isEmpty() ? 0 : 2, id, {}, set, int(ins.size() / 5), int(upd.size() / 4),
                         int(del.size()), 0),
                    ins, upd, del);
    }
    QVariant value(qint64 id, const char *column)
    {
        return acc().scalar(QStringLiteral("select %1 from ex_express where expressid = ?").arg(QLatin1String(column)),
                            {id});
    }
    int state(qint64 id) { return value(id, "billstate").toInt(); }
    qint64 firstRow(qint64 id)
    {
        return acc().scalar("select min(expressdetailid) from ex_expressdetail where expressid = ?", {id}).toLongLong();
    }
    // An order brought to a state by the desks' own steps.
    qint64 inAudit(int billType = 0)
    {
        const qint64 id = created({Row{}}, billType);
        EXPECT_EQ(step(id, 1).status, S_OK_);
        return id;
    }
    qint64 cancelled()
    {
        const qint64 id = created();
        const Answer a = step(id, 2, QStringLiteral("cancelid=%1,uncomment='不要了'").arg(reason));
        EXPECT_EQ(a.status, S_OK_) << a.result.value(0).toStdString();
        return id;
    }
    QString signIn(qint64 id, const QString &fact = QStringLiteral("0"))
    {
        const Answer a = save(head(3, 2, id, {}, QStringLiteral("signmanid=%1,signtime='2026-03-02 10:00:00'").arg(signer),
                                   0, 1, 0, 1),
                              {}, {QStringLiteral("factqty=") + fact, QString::number(firstRow(id)), "0",
                                   QStringLiteral("expressdetailid=%1").arg(firstRow(id))});
        return a.status == S_OK_ ? QString() : a.result.value(0);
    }
    // An installation order in the state given, made from the first row of order id.
    void installedFrom(qint64 id, int installState)
    {
        acc().insert("insert into is_install (billcode, billstate, customerid, referbilltype, referbillid) values "
                     "('AZ1', ?, ?, 4, ?)",
                     {installState, customer, firstRow(id)}, "installid");
    }
    qint64 generated(int source, qint64 id)
    {
        return acc()
            .scalar("select inoutid from st_inout where referbilltype = ? and referbillid = ?", {source, id})
            .toLongLong();
    }
    // The stock keeper audits a stock bill through the stock bills' own save.
    Answer auditStock(qint64 inout)
    {
        return save({"2", "0", "0", QString::number(inout), "inoutid", "", "", "0", "0", "0", "1", "1", ""});
    }
    Answer unauditStock(qint64 inout) { return simple(AA_NoPassDelBill, {"2", "0", "0", QString::number(inout), "1"}); }
    double stock()
    {
        return acc()
            .scalar("select coalesce(sum(stock), 0) from aa_partstore where storeid = ? and goodsid = ?", {store, goods})
            .toDouble();
    }
    QVariant item(int side, int type, qint64 id, const char *column)
    {
        return acc().scalar(QStringLiteral("select %1 from ac_counteract where billtype = ? and chargetype = ? and "
                                           "referbillid = ?")
                                .arg(QLatin1String(column)),
                            {side, type, id});
    }

    qint64 customer = 0, shop = 0, logistics = 0, store = 0, goods = 0, reason = 0, signer = 0;
};

TEST_P(DeliveryTest, RegistrationNumbersTheOrderAndKeepsTheServersColumns)
{
    const Answer a = create({Row{}});
    ASSERT_EQ(a.status, S_OK_) << a.result.value(0).toStdString();
    const qint64 id = a.result.value(2).toLongLong();
    EXPECT_FALSE(a.result.value(1).isEmpty());
    EXPECT_EQ(value(id, "billcode").toString(), a.result.value(1));
    EXPECT_EQ(state(id), 0);
    EXPECT_EQ(count("select count(*) from ex_expressdetail where expressid = ?", {id}), 1);

    for (const char *column : {"billstate", "billcode", "signflag", "shopchargeflag", "printqty1"}) {
        SCOPED_TRACE(column);
        const Answer refused = create({Row{}}, 0, QStringLiteral(",") + QLatin1String(column), QStringLiteral(",1"));
        EXPECT_NE(refused.status, S_OK_);
    }
    EXPECT_EQ(count("select count(*) from ex_express"), 1);
}

// Each step kind on an order in a given state: the state it leaves, or a refusal that
// leaves the order as it was.
TEST_P(DeliveryTest, StepsMoveTheOrderOnlyFromTheStatesTheyAccept)
{
    struct Case {
        const char *name;
        std::function<qint64()> order;
        int kind;
        QString set;
        int state; // -1: refused, the state unchanged
    };
    const QString cancel = QStringLiteral("cancelid=%1,uncomment='不要了'").arg(reason);
    const qint64 notSigning = acc().insert(
        "insert into aa_staff (tablecode, name, useflag, sign) values ('QS2', '司机', 0, 0)", {}, "staffid");
    const qint64 signerLeft = acc().insert(
        "insert into aa_staff (tablecode, name, useflag, sign) values ('QS3', '离职', 1, 1)", {}, "staffid");
    const Case cases[] = {
        {"dispatch done", [&] { return created(); }, 1, {}, 1},
        {"dispatch done twice", [&] { return inAudit(); }, 1, {}, -1},
        {"cancel", [&] { return created(); }, 2, cancel, 1},
        {"cancel without a reason", [&] { return created(); }, 2, QStringLiteral("uncomment='x'"), -1},
        {"cancel in audit", [&] { return inAudit(); }, 2, cancel, -1},
        {"back", [&] { return inAudit(); }, 12, {}, 0},
        {"back of a cancelled order", [&] { return cancelled(); }, 12, {}, -1},
        {"back after the sign-in",
         [&] {
             const qint64 id = inAudit();
             EXPECT_EQ(signIn(id), QString());
             return id;
         },
         12,
         {},
         -1},
        {"back after the shop settlement",
         [&] {
             const qint64 id = inAudit();
             EXPECT_EQ(step(id, 5, "shopamount=10").status, S_OK_);
             return id;
         },
         12,
         {},
         -1},
        {"back of an order an installation order was made from",
         [&] {
             const qint64 id = inAudit();
             installedFrom(id, 0);
             return id;
         },
         12,
         {},
         -1},
        {"back once that installation order was cancelled",
         [&] {
             const qint64 id = inAudit();
             installedFrom(id, 20);
             return id;
         },
         12,
         {},
         0},
        {"pass", [&] { return inAudit(); }, 9, {}, 2},
        {"pass of a cancelled order", [&] { return cancelled(); }, 9, {}, 20},
        {"pass in dispatch", [&] { return created(); }, 9, {}, -1},
        {"un-audit",
         [&] {
             const qint64 id = inAudit();
             EXPECT_EQ(step(id, 9).status, S_OK_);
             return id;
         },
         13,
         {},
         1},
        {"un-audit of a cancelled order",
         [&] {
             const qint64 id = cancelled();
             EXPECT_EQ(step(id, 9).status, S_OK_);
             return id;
         },
         13,
         {},
         -1},
        {"sign-in of a cancelled order", [&] { return cancelled(); }, 3,
         QStringLiteral("signmanid=%1,signtime='2026-03-02 10:00:00'").arg(signer), -1},
        {"sign-in without a signer", [&] { return inAudit(); }, 3, QStringLiteral("signtime='2026-03-02 10:00:00'"),
         -1},
        {"sign-in twice",
         [&] {
             const qint64 id = inAudit();
             EXPECT_EQ(signIn(id), QString());
             return id;
         },
         3, QStringLiteral("signmanid=%1,signtime='2026-03-03 10:00:00'").arg(signer), -1},
        // The signer is one the 签收员 picker offers: a member in use who signs receipts.
        {"sign-in by a member who does not sign", [&] { return inAudit(); }, 3,
         QStringLiteral("signmanid=%1").arg(notSigning), -1},
        {"sign-in by a member who left", [&] { return inAudit(); }, 3, QStringLiteral("signmanid=%1").arg(signerLeft),
         -1},
        {"shop settlement twice",
         [&] {
             const qint64 id = inAudit();
             EXPECT_EQ(step(id, 5, "shopamount=10").status, S_OK_);
             return id;
         },
         5, QStringLiteral("shopamount=20"), -1},
        {"progress in dispatch", [&] { return created(); }, 11, QStringLiteral("serviceplanremark='在途'"), 0},
        {"progress of the audit desk in dispatch", [&] { return created(); }, 14,
         QStringLiteral("serviceplanremark='在途'"), -1},
        {"unknown kind", [&] { return created(); }, 16, {}, -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const qint64 id = c.order();
        const int before = state(id);
        const QVariant planRemark = value(id, "serviceplanremark"), cancelId = value(id, "cancelid");
        const qint64 signerBefore = value(id, "signmanid").toLongLong();
        const double shopAmount = value(id, "shopamount").toDouble();
        const Answer a = step(id, c.kind, c.set);
        if (c.state < 0) {
            EXPECT_NE(a.status, S_OK_);
            EXPECT_EQ(state(id), before);
            EXPECT_EQ(value(id, "serviceplanremark"), planRemark) << "a refused step writes none of its text";
            EXPECT_EQ(value(id, "cancelid").toLongLong(), cancelId.toLongLong());
            EXPECT_EQ(value(id, "signmanid").toLongLong(), signerBefore) << "nor its signer";
            EXPECT_EQ(value(id, "shopamount").toDouble(), shopAmount) << "nor its amount";
        } else {
            EXPECT_EQ(a.status, S_OK_) << a.result.value(0).toStdString();
            EXPECT_EQ(state(id), c.state);
        }
    }
    // A sign-in without a sign time is signed at the server's now.
    const qint64 untimed = inAudit();
    ASSERT_EQ(step(untimed, 3, QStringLiteral("signmanid=%1").arg(signer)).status, S_OK_);
    EXPECT_EQ(value(untimed, "signflag").toInt(), 1);
    EXPECT_FALSE(value(untimed, "signtime").isNull());
    const qint64 done = inAudit();
    EXPECT_GT(value(done, "endempid").toLongLong(), 0);
    EXPECT_FALSE(value(done, "enddate").isNull());
    EXPECT_GT(count("select count(*) from xt_oplog where logflag = 6 and billid = ?", {done}), 0);
}

TEST_P(DeliveryTest, DeleteOnlyFromDispatchAndCancelled)
{
    const qint64 open = created(), cancelledPassed = cancelled(), audit = inAudit(), finished = inAudit();
    ASSERT_EQ(step(cancelledPassed, 9).status, S_OK_);
    ASSERT_EQ(step(finished, 9).status, S_OK_);
    EXPECT_EQ(step(open, 10).status, S_OK_);
    EXPECT_EQ(step(cancelledPassed, 10).status, S_OK_);
    EXPECT_NE(step(audit, 10).status, S_OK_);
    EXPECT_NE(step(finished, 10).status, S_OK_);
    EXPECT_EQ(count("select count(*) from ex_express where expressid in (?, ?)", {open, cancelledPassed}), 0);
    EXPECT_EQ(count("select count(*) from ex_expressdetail where expressid in (?, ?)", {open, cancelledPassed}), 0);
    EXPECT_EQ(count("select count(*) from ex_express where expressid in (?, ?)", {audit, finished}), 2);
}

// Older account sets hold orders in dispatch, or cancelled, that a live installation
// order was made from: deleting the order or the row it names is refused and writes
// nothing (it would name a row that is gone); a cancelled installation order holds
// nothing.
TEST_P(DeliveryTest, AnOrderAnInstallationOrderNamesIsNotDeleted)
{
    const struct {
        const char *what;
        bool cancelled;
        int installState;
        bool held;
    } cases[] = {
        {"in dispatch, a live installation order", false, 0, true},
        {"cancelled, a live installation order", true, 0, true},
        {"in dispatch, a cancelled installation order", false, 20, false},
    };
    const QString refusal = QStringLiteral("该单据已被其它单据引用，不能删除！");
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const qint64 id = created({Row{}, Row{}});
        if (c.cancelled) {
            ASSERT_EQ(step(id, 1).status, S_OK_);
            installedFrom(id, c.installState);
            acc().exec("update ex_express set billstate = 20 where expressid = ?", {id});
        } else {
            installedFrom(id, c.installState);
        }
        const int lines = int(fx->errorLogLines().size());
        if (!c.cancelled) {
            const QString cond = QStringLiteral("expressdetailid=%1").arg(firstRow(id));
            const Answer row = edit(id, {}, {}, {}, {cond});
            EXPECT_EQ(row.result.value(0), c.held ? refusal : QString()) << row.result.value(0).toStdString();
            EXPECT_EQ(count("select count(*) from ex_expressdetail where expressid = ?", {id}), c.held ? 2 : 1);
        }
        const Answer removed = step(id, 10);
        EXPECT_EQ(removed.result.value(0), c.held ? refusal : QString()) << removed.result.value(0).toStdString();
        EXPECT_EQ(count("select count(*) from ex_express where expressid = ?", {id}), c.held ? 1 : 0);
        EXPECT_EQ(int(fx->errorLogLines().size()), lines);
    }
}

// The pass of an order that was delivered queues the rules of its moment to the order's
// mobile; a cancelled order's pass and an order without a mobile queue nothing.
TEST_P(DeliveryTest, ThePassQueuesTheDeliveryRulesMessages)
{
    const qint64 text = acc().insert("insert into oa_smscase (name, content) values ('送达', ?)",
                                     {QStringLiteral("<客户名称>您好，<联系人>的货已送达")}, "smscaseid");
    acc().exec("insert into oa_smstactics (billtype, smscaseid, useflag) values (3, ?, 0)", {text});
    struct Case {
        const char *what;
        std::function<qint64()> order;
        const char *phone;
        QStringList queued;
    } cases[] = {
        {"delivered", [&] { return inAudit(); }, "13912345678", {QStringLiteral("13912345678:配送客户您好，张三的货已送达")}},
        {"cancelled", [&] { return cancelled(); }, "13912345678", {}},
        {"no mobile", [&] { return inAudit(); }, "027-88888888", {}},
    };
    for (const Case &c : cases) {
        acc().exec("delete from oa_sms");
        const qint64 id = c.order();
        acc().exec("update ex_express set phone = ? where expressid = ?", {QString::fromLatin1(c.phone), id});
        ASSERT_EQ(step(id, 9).status, S_OK_) << c.what;
        QStringList queued;
        for (const auto &r : acc().query("select mobile, content from oa_sms order by smsid").rows)
            queued << r.value(0).toString() + QLatin1Char(':') + r.value(1).toString();
        EXPECT_EQ(queued, c.queued) << c.what;
    }
}

TEST_P(DeliveryTest, StepsNeedTheirRightAndAnOrderInScope)
{
    const qint64 id = created();
    actAs(operatorWith({"0600103"}));
    EXPECT_NE(step(id, 1).status, S_OK_) << "dispatch done needs 0600104";
    EXPECT_EQ(state(id), 0);
    // Under 2700202 an operator works on his own orders as salesman only.
    const qint64 own = operatorWith({"0600104", "2700202"});
    actAs(own);
    EXPECT_NE(step(id, 1).status, S_OK_);
    EXPECT_EQ(state(id), 0);
    acc().exec("update ex_express set salesmanid = ? where expressid = ?", {own, id});
    EXPECT_EQ(step(id, 1).status, S_OK_);
    EXPECT_EQ(state(id), 1);
}

// Each step of the audit desk and its dialogs needs the right of its button: a clerk who
// may only browse the desk (0700102) and visit (0700103) is refused and changes nothing
// of the order nor of its open items; one holding that right alone does the step.
TEST_P(DeliveryTest, AuditDeskStepsNeedTheirOwnRight)
{
    const QString signing = QStringLiteral("signmanid=%1,signtime='2026-03-02 10:00:00'").arg(signer);
    const struct {
        const char *what;
        int kind;
        QString set;
        const char *right;
        std::function<void(qint64 id)> before;
    } cases[] = {
        {"sign-in", 3, signing, "0700104", {}},
        {"sign-in undone", 4, {}, "0700105", [&](qint64 id) { EXPECT_EQ(signIn(id), QString()); }},
        {"shop settlement", 5, QStringLiteral("shopamount=10"), "0700106", {}},
        {"shop settlement undone",
         6,
         {},
         "0700107",
         [&](qint64 id) { EXPECT_EQ(step(id, 5, "shopamount=10").status, S_OK_); }},
        {"logistics settlement", 7, QStringLiteral("deliveryamount=10"), "0700108", {}},
        {"logistics settlement undone",
         8,
         {},
         "0700109",
         [&](qint64 id) { EXPECT_EQ(step(id, 7, "deliveryamount=10").status, S_OK_); }},
        {"pass", 9, {}, "0700110", {}},
        {"back to dispatch", 12, {}, "0700111", {}},
    };
    const char *kept[] = {"billstate",  "signflag",           "signmanid",     "shopchargeflag",
                          "shopamount", "deliverychargeflag", "deliveryamount"};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        actAs(1, true);
        const qint64 id = created();
        acc().exec("update ex_express set replaceamount = 30 where expressid = ?", {id});
        ASSERT_EQ(step(id, 1).status, S_OK_);
        if (c.before)
            c.before(id);
        QVariantList before;
        for (const char *column : kept)
            before << value(id, column);
        const qint64 items = count("select count(*) from ac_counteract where referbillid = ?", {id});
        actAs(operatorWith({"0700102", "0700103"}));
        const Answer refused = step(id, c.kind, c.set);
        EXPECT_EQ(refused.status, E_FAIL_);
        EXPECT_EQ(refused.result.value(0), QStringLiteral("您没有此项权限，请联系管理员！"));
        for (int i = 0; i < int(std::size(kept)); ++i)
            EXPECT_EQ(value(id, kept[i]), before[i]) << kept[i];
        EXPECT_EQ(count("select count(*) from ac_counteract where referbillid = ?", {id}), items);
        actAs(operatorWith({QString::fromLatin1(c.right)}));
        const Answer done = step(id, c.kind, c.set);
        EXPECT_EQ(done.status, S_OK_) << done.result.value(0).toStdString();
    }
}

// The sign-in, the two settlements and their undo act on an order of the operator's
// sight only: a clerk holding every right of the audit desk but kept to his own orders
// (2700202), or to the departments he is given, is refused an order of another salesman
// or department, and nothing of it nor of its open items changes.
TEST_P(DeliveryTest, TheMoneyStepsKeepToTheOperatorsOrders)
{
    const QString signing = QStringLiteral("signmanid=%1,signtime='2026-03-02 10:00:00'").arg(signer);
    const qint64 sales = acc().insert("insert into aa_department (name) values ('销售部')", {}, "departmentid");
    const qint64 service = acc().insert("insert into aa_department (name) values ('售后部')", {}, "departmentid");
    const QStringList rights = {"0700104", "0700105", "0700106", "0700107", "0700108", "0700109"};
    const qint64 own = operatorWith(rights + QStringList{"2700202"});
    const qint64 ofService = operatorWith(rights);
    acc().exec("insert into aa_staffdepartment (staffid, departmentid) values (?, ?)", {ofService, service});
    const struct {
        const char *what;
        int kind;
        QString set;
        std::function<void(qint64 id)> before;
    } cases[] = {
        {"sign-in", 3, signing, {}},
        {"sign-in undone", 4, {}, [&](qint64 id) { EXPECT_EQ(signIn(id), QString()); }},
        {"shop settlement", 5, QStringLiteral("shopamount=10"), {}},
        {"shop settlement undone", 6, {}, [&](qint64 id) { EXPECT_EQ(step(id, 5, "shopamount=10").status, S_OK_); }},
        {"logistics settlement", 7, QStringLiteral("deliveryamount=10"), {}},
        {"logistics settlement undone",
         8,
         {},
         [&](qint64 id) { EXPECT_EQ(step(id, 7, "deliveryamount=10").status, S_OK_); }},
    };
    const char *kept[] = {"signflag",   "signmanid",          "shopchargeflag",
                          "shopamount", "deliverychargeflag", "deliveryamount"};
    for (const auto &c : cases)
        for (const qint64 who : {own, ofService}) {
            SCOPED_TRACE(std::string(c.what) + (who == own ? ", own orders" : ", another department"));
            actAs(1, true);
            const qint64 id = inAudit();
            acc().exec("update ex_express set departmentid = ? where expressid = ?", {sales, id});
            if (c.before)
                c.before(id);
            QVariantList before;
            for (const char *column : kept)
                before << value(id, column);
            const qint64 items = count("select count(*) from ac_counteract where referbillid = ?", {id});
            actAs(who);
            const Answer refused = step(id, c.kind, c.set);
            EXPECT_EQ(refused.status, E_FAIL_);
            EXPECT_EQ(refused.result.value(0), QStringLiteral("您无权操作该服务单！"));
            for (int i = 0; i < int(std::size(kept)); ++i)
                EXPECT_EQ(value(id, kept[i]), before[i]) << kept[i];
            EXPECT_EQ(count("select count(*) from ac_counteract where referbillid = ?", {id}), items);
            // In his sight (his order as salesman, or of his department) it is done.
            acc().exec("update ex_express set salesmanid = ?, departmentid = ? where expressid = ?",
                       {own, service, id});
            const Answer done = step(id, c.kind, c.set);
            EXPECT_EQ(done.status, S_OK_) << done.result.value(0).toStdString();
        }
}

// A save may not move the order out of the operator's sight: a clerk kept to his own
// orders who names another salesman is refused, and the order stays his.
TEST_P(DeliveryTest, ASaveKeepsTheOrderInTheOperatorsScope)
{
    const qint64 own = operatorWith({"0600103", "2700202"});
    const qint64 another = salesmanWith({});
    const qint64 id = created();
    acc().exec("update ex_express set salesmanid = ? where expressid = ?", {own, id});
    actAs(own);
    const Answer kept = edit(id, "linkman='李四'");
    ASSERT_EQ(kept.status, S_OK_) << kept.result.value(0).toStdString();
    const Answer moved = edit(id, QStringLiteral("salesmanid=%1").arg(another));
    EXPECT_EQ(moved.status, E_FAIL_);
    EXPECT_EQ(moved.result.value(0), QStringLiteral("您无权操作该服务单！"));
    EXPECT_EQ(value(id, "salesmanid").toLongLong(), own);
}

// A step refused for what the order holds answers why by the order's code and leaves
// the order as it was: its state, flags and texts, its open items and its log.
TEST_P(DeliveryTest, AStepRefusedForWhatTheOrderHoldsSaysWhyAndWritesNothing)
{
    struct Case {
        const char *name;
        std::function<qint64()> order;
        int kind;
        QString set;
        QString refusal; // %1: the order's code
    };
    const Case cases[] = {
        {"the pass of an order collecting for no logistics company",
         [&] {
             const qint64 id = created();
             EXPECT_EQ(edit(id, "deliveryid=null,replaceamount=30").status, S_OK_);
             EXPECT_EQ(step(id, 1).status, S_OK_);
             return id;
         },
         9,
         {},
         QStringLiteral("物流公司不能为空！")},
        {"back after the logistics settlement",
         [&] {
             const qint64 id = inAudit();
             EXPECT_EQ(step(id, 7, "deliveryamount=10").status, S_OK_);
             return id;
         },
         12,
         {},
         QStringLiteral("配送单【%1】已物流结算！")},
        {"undo of a sign-in never made", [&] { return inAudit(); }, 4, {}, QStringLiteral("配送单【%1】未签收！")},
        {"undo of a shop settlement never made",
         [&] { return inAudit(); },
         6,
         {},
         QStringLiteral("配送单【%1】未商场结算！")},
        {"undo of a logistics settlement never made",
         [&] { return inAudit(); },
         8,
         {},
         QStringLiteral("配送单【%1】未物流结算！")},
        // 101 characters the column holds, 202 bytes the form does not.
        {"a cancel remark beyond the form's bytes", [&] { return created(); }, 2,
         QStringLiteral("cancelid=%1,uncomment='%2'").arg(reason).arg(QString(101, QChar(0x957F))),
         QStringLiteral("取消说明太长！")},
    };
    const char *kept[] = {"billstate",      "cancelid",           "uncomment",  "signflag",
                          "shopchargeflag", "deliverychargeflag", "shopamount", "deliveryamount"};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const qint64 id = c.order();
        QVariantList before;
        for (const char *column : kept)
            before << value(id, column);
        const auto items = [&] {
            return count("select count(*) from ac_counteract where chargetype in (5, 25, 44) and referbillid = ?",
                         {id});
        };
        const auto logged = [&] {
            return count("select count(*) from xt_oplog where logflag = 6 and billid = ?", {id});
        };
        const qint64 itemsBefore = items(), loggedBefore = logged();
        const Answer a = step(id, c.kind, c.set);
        EXPECT_NE(a.status, S_OK_);
        EXPECT_EQ(a.result.value(0), c.refusal.contains(QLatin1String("%1"))
                                         ? c.refusal.arg(value(id, "billcode").toString())
                                         : c.refusal);
        for (int i = 0; i < int(std::size(kept)); ++i)
            EXPECT_EQ(value(id, kept[i]), before[i]) << kept[i];
        EXPECT_EQ(items(), itemsBefore);
        EXPECT_EQ(logged(), loggedBefore);
    }
}

// 服务进度 names a progress of the list: none, or one not on file, is refused with the
// picker's text and neither the progress nor its remark is written.
TEST_P(DeliveryTest, AProgressNamesAProgressOfTheList)
{
    const qint64 plan = acc().insert("insert into aa_serviceplan (name) values ('已出车')", {}, "serviceplanid");
    const struct {
        QString set;
        const char *message; // empty: saved
    } cases[] = {
        {QStringLiteral("serviceplanid=%1,serviceplanremark='在途'").arg(plan), ""},
        {QStringLiteral("serviceplanid=%1,serviceplanremark='在途'").arg(plan + 100), "该服务进度不存在，请重新选择！"},
        {QStringLiteral("serviceplanid=null,serviceplanremark='在途'"), "服务进度不能为空，请重新选择！"},
        {QStringLiteral("serviceplanid=0"), "服务进度不能为空，请重新选择！"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.set.toStdString());
        const qint64 id = created();
        const Answer a = step(id, 11, c.set);
        if (!*c.message) {
            EXPECT_EQ(a.status, S_OK_) << a.result.value(0).toStdString();
            EXPECT_EQ(value(id, "serviceplanid").toLongLong(), plan);
            EXPECT_EQ(value(id, "serviceplanremark").toString(), QStringLiteral("在途"));
        } else {
            EXPECT_NE(a.status, S_OK_);
            EXPECT_TRUE(a.result.value(0).contains(QString::fromUtf8(c.message))) << a.result.value(0).toStdString();
            EXPECT_TRUE(value(id, "serviceplanid").isNull());
            EXPECT_TRUE(value(id, "serviceplanremark").isNull());
        }
    }
}

TEST_P(DeliveryTest, AStepWritesOnlyItsOwnColumns)
{
    struct Case {
        const char *name;
        int kind;
        QString set;
    };
    const Case cases[] = {
        {"the state in a save", 0, "billstate=2"},
        {"the operator in a save", 0, "opid=5"},
        {"the print count in a save", 0, "printqty1=0"},
        {"a formula in a save", 0, "replaceamount=replaceamount+1"},
        {"the flag in a cancel", 2, "cancelid=1,signflag=1"},
        {"the state in a progress", 11, "serviceplanremark='x',billstate=1"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const qint64 id = created();
        const Answer a = save(head(c.kind, 2, id, {}, c.set, 0, 0, 0, c.kind == 0 ? 0 : 1));
        EXPECT_NE(a.status, S_OK_);
        EXPECT_EQ(state(id), 0);
        EXPECT_EQ(value(id, "signflag").toInt(), 0);
        EXPECT_EQ(value(id, "printqty1").toInt(), 0);
    }
    const qint64 id = created();
    const Answer ok = edit(id, QStringLiteral("linkman='李四',shopid=null,replaceamount=12.5"));
    ASSERT_EQ(ok.status, S_OK_) << ok.result.value(0).toStdString();
    EXPECT_EQ(value(id, "linkman").toString(), QStringLiteral("李四"));
    EXPECT_TRUE(value(id, "shopid").isNull());
    EXPECT_DOUBLE_EQ(value(id, "replaceamount").toDouble(), 12.5);
}

// An id the registration or the editor writes names a row of its kind: a company there
// in the role its box lists. A logistics company that was a customer had the pass book
// the collected amount as the customer's receivable; a shop or priority that is not there
// was saved as it came. An id the editor leaves as it was is not asked again.
TEST_P(DeliveryTest, HeaderIdsNameARowOfTheirKind)
{
    const qint64 department = acc().insert("insert into aa_department (name) values ('配送部')", {}, "departmentid");
    const qint64 vehicle = acc().insert("insert into oa_vehicle (carno) values ('粤A1')", {}, "vehicleid");
    const qint64 seller =
        acc().insert("insert into aa_staff (tablecode, name, salesman) values ('YW', '业务员', 1)", {}, "staffid");
    const qint64 left = acc().insert(
        "insert into aa_staff (tablecode, name, salesman, useflag) values ('LZ', '离职', 1, 1)", {}, "staffid");
    struct Case {
        const char *column;
        qint64 value;
        QString refusal; // empty: saved
    };
    const qint64 none = 999999;
    const Case cases[] = {
        {"customerid", shop, "该客户名称不存在，请重新选择！"},
        {"customerid", none, "该客户名称不存在，请重新选择！"},
        {"customerid", 1, ""},
        {"shopid", customer, "该购买商场不存在，请重新选择！"},
        {"deliveryid", customer, "该物流公司不存在，请重新选择！"},
        {"deliveryid", none, "该物流公司不存在，请重新选择！"},
        {"priorityid", none, "该优先级不存在，请重新选择！"},
        {"departmentid", none, "该业务部门不存在，请重新选择！"},
        {"departmentid", department, ""},
        {"salesmanid", none, "该业务员不存在，请重新选择！"},
        {"salesmanid", seller, ""},
        {"salesmanid", signer, "该业务员不存在，请重新选择！"},
        {"salesmanid", left, "该业务员不存在，请重新选择！"},
        {"vehicleid", none, "该车辆不存在，请重新选择！"},
        {"vehicleid", vehicle, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.column) + "=" + std::to_string(c.value));
        const QString column = QString::fromLatin1(c.column);
        const qint64 orders = count("select count(*) from ex_express");
        const Answer made =
            save(head(0, 1, 0, "billtype,linkman," + column, QStringLiteral("0,'张三',%1").arg(c.value), 1, 0, 0, 0),
                 inserted(Row{}));
        const qint64 id = created();
        const Answer edited = edit(id, QStringLiteral("%1=%2").arg(column).arg(c.value));
        if (c.refusal.isEmpty()) {
            EXPECT_EQ(made.status, S_OK_) << made.result.value(0).toStdString();
            EXPECT_EQ(edited.status, S_OK_) << edited.result.value(0).toStdString();
            EXPECT_EQ(value(id, c.column).toLongLong(), c.value);
            continue;
        }
        EXPECT_NE(made.status, S_OK_);
        EXPECT_EQ(made.result.value(0), c.refusal);
        EXPECT_EQ(count("select count(*) from ex_express"), orders + 1) << "only the valid order is made";
        EXPECT_NE(edited.status, S_OK_);
        EXPECT_EQ(edited.result.value(0), c.refusal);
        EXPECT_NE(value(id, c.column).toLongLong(), c.value);
    }
    // The logistics company of an order stops being one: the order's other columns still change.
    const qint64 id = created();
    acc().exec("update aa_company set express = 0 where companyid = ?", {logistics});
    const Answer ok = edit(id, QStringLiteral("linkman='李四'"));
    EXPECT_EQ(ok.status, S_OK_) << ok.result.value(0).toStdString();
    EXPECT_EQ(edit(id, QStringLiteral("deliveryid=%1").arg(logistics)).result.value(0),
              "该物流公司不存在，请重新选择！");
    // Its salesman loses the flag, then leaves: the editor, sending him again as he is,
    // still changes the order; another without the flag is not put there.
    ASSERT_EQ(edit(id, QStringLiteral("salesmanid=%1").arg(seller)).status, S_OK_);
    for (const char *lost :
         {"update aa_staff set salesman = 0 where staffid = ?", "update aa_staff set useflag = 1 where staffid = ?"}) {
        SCOPED_TRACE(lost);
        acc().exec(QString::fromLatin1(lost), {seller});
        const Answer kept = edit(id, QStringLiteral("linkman='王五',salesmanid=%1").arg(seller));
        EXPECT_EQ(kept.status, S_OK_) << kept.result.value(0).toStdString();
        EXPECT_EQ(value(id, "linkman").toString(), QStringLiteral("王五"));
        acc().exec("update ex_express set linkman = '李四' where expressid = ?", {id});
    }
    EXPECT_EQ(edit(id, QStringLiteral("linkman='王五',salesmanid=%1").arg(signer)).result.value(0),
              "该业务员不存在，请重新选择！");
    EXPECT_EQ(value(id, "salesmanid").toLongLong(), seller);
    EXPECT_EQ(value(id, "linkman").toString(), QStringLiteral("李四"));
}

// The vehicle of an order is the one of its plate number: a registration or a change of
// the plate that comes with another vehicle's id, or with none, is given the id of the
// vehicle with that plate (the one in use of a plate registered again), or none for a
// plate no vehicle has; so is an id sent alone for an order with a plate. An order that
// named the wrong vehicle was listed among that vehicle's trips. A plate is the vehicle's
// in the form plates compare in (without the blanks around it, in one width and letter
// case), as no two vehicles share a plate so compared.
TEST_P(DeliveryTest, TheVehicleOfAnOrderIsTheOneOfItsPlate)
{
    const qint64 first = acc().insert("insert into oa_vehicle (carno) values ('粤A1')", {}, "vehicleid");
    const qint64 second = acc().insert("insert into oa_vehicle (carno) values ('粤B2')", {}, "vehicleid");
    // A plate registered again: the stopped vehicle came first.
    acc().insert("insert into oa_vehicle (carno, useflag) values ('粤C3', 1)", {}, "vehicleid");
    const qint64 again = acc().insert("insert into oa_vehicle (carno) values ('粤C3')", {}, "vehicleid");
    const qint64 stoppedOnly =
        acc().insert("insert into oa_vehicle (carno, useflag) values ('粤D4', 1)", {}, "vehicleid");
    const Answer made =
        create({Row{}}, 0, QStringLiteral(",carno,vehicleid"), QStringLiteral(",'粤A1',%1").arg(second));
    ASSERT_EQ(made.status, S_OK_) << made.result.value(0).toStdString();
    const qint64 id = made.result.value(2).toLongLong();
    EXPECT_EQ(value(id, "vehicleid").toLongLong(), first);
    const struct {
        const char *what;
        QString set;
        qint64 vehicle; // 0: none
    } cases[] = {
        {"a plate of another vehicle without its id", QStringLiteral("carno='粤B2'"), second},
        {"a plate with the id of another vehicle", QStringLiteral("carno='粤A1',vehicleid=%1").arg(second), first},
        {"a plate no vehicle has with an id", QStringLiteral("carno='粤X9',vehicleid=%1").arg(first), 0},
        {"back to the first plate", QStringLiteral("carno='粤A1'"), first},
        {"a plate typed with blanks around it", QStringLiteral("carno=' 粤B2 '"), second},
        {"and in small letters", QStringLiteral("carno='粤b2'"), second},
        {"and in full-width letters and digits", QStringLiteral("carno='粤Ａ１'"), first},
        {"and after an ideographic blank", QStringLiteral("carno='\u3000粤B2'"), second},
        {"and the first again", QStringLiteral("carno='粤A1'"), first},
        {"the id of another vehicle alone", QStringLiteral("vehicleid=%1").arg(second), first},
        {"no vehicle alone", QStringLiteral("vehicleid=null"), first},
        {"a plate in use again after its stop", QStringLiteral("carno='粤C3'"), again},
        {"a plate of a stopped vehicle alone", QStringLiteral("carno='粤D4'"), stoppedOnly},
        {"and then emptied", QStringLiteral("carno=''"), 0},
        {"an id of an order without a plate", QStringLiteral("vehicleid=%1").arg(first), first},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const Answer a = edit(id, c.set);
        ASSERT_EQ(a.status, S_OK_) << a.result.value(0).toStdString();
        EXPECT_EQ(value(id, "vehicleid").toLongLong(), c.vehicle);
    }
    // A save that leaves the plate alone leaves the vehicle as it was.
    ASSERT_EQ(edit(id, QStringLiteral("carno='粤B2'")).status, S_OK_);
    ASSERT_EQ(edit(id, QStringLiteral("linkman='李四'")).status, S_OK_);
    EXPECT_EQ(value(id, "vehicleid").toLongLong(), second);
}

// A save that names 登记时间 gives a time: the editor's save or a registration that
// empties it is refused and the order keeps the time it had. An emptied time left the
// order out of every list searched by date and booked its settlements undated.
TEST_P(DeliveryTest, ASaveNeverEmptiesTheRegistrationTime)
{
    const Answer made = create({Row{}}, 0, QStringLiteral(",billdate"), QStringLiteral(",'2026-03-01 09:00:00'"));
    ASSERT_EQ(made.status, S_OK_) << made.result.value(0).toStdString();
    const qint64 id = made.result.value(2).toLongLong();
    const QVariant before = value(id, "billdate");
    const int lines = logLines();
    // An empty date text stands for 1900-01-01, no registration time either.
    for (const QString &set : {QStringLiteral("billdate=null"), QStringLiteral("linkman='李四',billdate=null"),
                               QStringLiteral("linkman='李四',billdate=''")}) {
        SCOPED_TRACE(set.toStdString());
        const Answer a = edit(id, set);
        EXPECT_EQ(a.status, E_FAIL_);
        EXPECT_EQ(a.result.value(0), QStringLiteral("登记时间不能为空！"));
        EXPECT_EQ(value(id, "billdate"), before);
        EXPECT_EQ(value(id, "linkman").toString(), QStringLiteral("张三"));
    }
    const qint64 orders = count("select count(*) from ex_express");
    EXPECT_EQ(create({Row{}}, 0, QStringLiteral(",billdate"), QStringLiteral(",null")).result.value(0),
              QStringLiteral("登记时间不能为空！"));
    EXPECT_EQ(create({Row{}}, 0, QStringLiteral(",billdate"), QStringLiteral(",''")).result.value(0),
              QStringLiteral("登记时间不能为空！"));
    EXPECT_EQ(count("select count(*) from ex_express"), orders);
    EXPECT_EQ(logLines(), lines);
    const Answer moved = edit(id, QStringLiteral("billdate='2026-03-02 10:00:00'"));
    EXPECT_EQ(moved.status, S_OK_) << moved.result.value(0).toStdString();
}

TEST_P(DeliveryTest, AmountsAreNeverNegative)
{
    const qint64 open = created();
    EXPECT_NE(edit(open, "replaceamount=-1").status, S_OK_);
    EXPECT_DOUBLE_EQ(value(open, "replaceamount").toDouble(), 0);
    const qint64 id = inAudit();
    EXPECT_NE(step(id, 5, "shopamount=-1").status, S_OK_);
    EXPECT_NE(step(id, 7, "deliveryamount=-5").status, S_OK_);
    EXPECT_EQ(value(id, "shopchargeflag").toInt(), 0);
    EXPECT_EQ(value(id, "deliverychargeflag").toInt(), 0);
    EXPECT_EQ(count("select count(*) from ac_counteract"), 0);
}

// An amount emptied by its text (null) is refused by name and nothing is kept or booked;
// it failed as 保存失败！ with an error-log line of the column's constraint.
TEST_P(DeliveryTest, AnEmptiedAmountIsRefusedByName)
{
    const qint64 open = created();
    const qint64 id = inAudit();
    const int lines = logLines();
    const struct {
        const char *what;
        std::function<Answer()> run;
        const char *message;
    } cases[] = {
        {"the collected amount", [&] { return edit(open, "replaceamount=null"); }, "物流代收不能为空！"},
        {"the collected amount of a registration",
         [&] { return create({Row{}}, 0, QStringLiteral(",replaceamount"), QStringLiteral(",null")); },
         "物流代收不能为空！"},
        {"the shop settlement", [&] { return step(id, 5, "shopamount=null"); }, "商场结算金额不能为空！"},
        {"the logistics settlement", [&] { return step(id, 7, "deliveryamount=null"); }, "物流结算金额不能为空！"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const Answer a = c.run();
        EXPECT_EQ(a.status, E_FAIL_);
        EXPECT_EQ(a.result.value(0), QString::fromUtf8(c.message));
    }
    EXPECT_EQ(logLines(), lines);
    EXPECT_DOUBLE_EQ(value(open, "replaceamount").toDouble(), 0);
    EXPECT_EQ(value(id, "shopchargeflag").toInt(), 0);
    EXPECT_EQ(value(id, "deliverychargeflag").toInt(), 0);
    EXPECT_EQ(count("select count(*) from ac_counteract"), 0);
}

// A row's quantity, 需出入库 and returned quantity emptied by their text (null) are
// refused by the row's line, nothing written; they failed as 保存失败！ / 审核失败！ with
// an error-log line of the column's constraint.
TEST_P(DeliveryTest, AnEmptiedRowFigureIsRefusedByItsLine)
{
    const qint64 open = created({Row{}, Row{}});
    const qint64 id = inAudit();
    const QString first = QStringLiteral("expressdetailid=%1").arg(firstRow(open));
    const QString second = QStringLiteral("expressdetailid=%1").arg(firstRow(open) + 1);
    const QString signed_ = QStringLiteral("expressdetailid=%1").arg(firstRow(id));
    Row noQty, noFlag;
    noQty.qty = QStringLiteral("null");
    noFlag.outinflag = QStringLiteral("null");
    const int lines = logLines();
    const qint64 orders = count("select count(*) from ex_express");
    const struct {
        const char *what;
        std::function<Answer()> run;
        const char *message;
    } cases[] = {
        {"a registration's row quantity",
         [&] {
             return create({Row{}, noQty});
         },
         "第2行数量必须大于0！"},
        {"a registration's row flag", [&] { return create({noFlag}); }, "第1行需出入库不正确！"},
        {"a new row's quantity", [&] { return edit(open, {}, inserted(noQty)); }, "第3行数量必须大于0！"},
        {"a changed quantity",
         [&] {
             return edit(open, {}, {}, {"qty=null", second, "expressdetailid=0", second});
         },
         "第2行数量必须大于0！"},
        {"a changed flag",
         [&] {
             return edit(open, {}, {}, {"outinflag=null", first, "expressdetailid=0", first});
         },
         "第1行需出入库不正确！"},
        {"a returned quantity",
         [&] {
             return save(head(3, 2, id, {}, QStringLiteral("signmanid=%1").arg(signer), 0, 1, 0, 1), {},
                         {QStringLiteral("factqty=null"), signed_, "0", signed_});
         },
         "第1行退回数量必须在0和已出入库数量之间！"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const Answer a = c.run();
        EXPECT_EQ(a.status, E_FAIL_);
        EXPECT_EQ(a.result.value(0), QString::fromUtf8(c.message));
    }
    EXPECT_EQ(logLines(), lines);
    EXPECT_EQ(count("select count(*) from ex_express"), orders);
    EXPECT_EQ(count("select count(*) from ex_expressdetail where expressid = ?", {open}), 2);
    EXPECT_EQ(count("select count(*) from ex_expressdetail where expressid = ? and qty = 2 and outinflag = 1", {open}),
              2);
    EXPECT_EQ(value(id, "signflag").toInt(), 0);
}

// Amounts of 10^14 and more, which the amount columns take but no figure holds, are refused
// by name before anything is kept: the collected amount and the two settlements' amounts
// were saved and booked as the ledger's receivable or payable (9999999999999999 wrapped).
TEST_P(DeliveryTest, AmountsNoFigureHoldsAreRefusedByName)
{
    struct Case {
        const char *what;
        std::function<QString(const QString &figure)> run; // the refusal
        const char *message;
    };
    const Case cases[] = {
        {"the collected amount", [&](const QString &f) { return edit(created(), "replaceamount=" + f).result.value(0); },
         "物流代收太大！"},
        {"the shop's settlement", [&](const QString &f) { return step(inAudit(), 5, "shopamount=" + f).result.value(0); },
         "商场结算金额太大！"},
        {"the logistics settlement", [&](const QString &f) { return step(inAudit(), 7, "deliveryamount=" + f).result.value(0); },
         "物流结算金额太大！"},
    };
    for (const char *figure : {"100000000000000", "9999999999999999", "1844674407370955.1618"}) {
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(c.what) + " of " + figure);
            const int lines = logLines();
            EXPECT_EQ(c.run(QString::fromLatin1(figure)), QString::fromUtf8(c.message));
            EXPECT_EQ(logLines(), lines);
            EXPECT_EQ(count("select count(*) from ex_express where replaceamount <> 0 or shopamount <> 0 or "
                            "deliveryamount <> 0 or shopchargeflag <> 0 or deliverychargeflag <> 0"),
                      0);
            EXPECT_EQ(count("select count(*) from ac_counteract"), 0);
        }
    }
}

// A 拉货 row brings its goods in at their cost: a quantity and cost each within their
// columns whose amount is not (10^16) is refused when dispatch is done, with nothing
// generated (SQLite stored the amount in the generated bill, PostgreSQL failed the step
// with a log line).
TEST_P(DeliveryTest, AHauledRowWhoseValueNoFigureHoldsIsRefused)
{
    Row big;
    big.qty = QStringLiteral("99999999999999");
    const qint64 id = created({big}, 1);
    ASSERT_GT(id, 0);
    const int lines = logLines();
    EXPECT_EQ(step(id, 1).result.value(0), QStringLiteral("产品【空调】的数量、单价或金额太大！"));
    EXPECT_EQ(logLines(), lines);
    EXPECT_EQ(state(id), 0);
    EXPECT_EQ(count("select count(*) from st_inout"), 0);
}

TEST_P(DeliveryTest, RowsChangeInDispatchOnlyAndTheOrderKeepsOne)
{
    Row none;
    none.qty = QStringLiteral("0");
    EXPECT_EQ(create({none}).result.value(0), QStringLiteral("第1行数量必须大于0！"));
    Row other;
    other.outinflag = QStringLiteral("2");
    EXPECT_NE(create({other}).status, S_OK_);
    EXPECT_EQ(create({}).result.value(0), QStringLiteral("明细不能为空，请新增！"));
    // Goods and stores in use.
    Row stopped;
    stopped.goods =
        acc().insert("insert into aa_goods (tablecode, name, useflag) values ('G9', '停用', 1)", {}, "goodsid");
    EXPECT_EQ(create({stopped}).result.value(0), QStringLiteral("第1行商品不存在或已停用！"));
    EXPECT_EQ(count("select count(*) from ex_express"), 0);

    const qint64 id = created();
    const QString row = QStringLiteral("expressdetailid=%1").arg(firstRow(id));
    EXPECT_EQ(edit(id, {}, {}, {}, {row}).result.value(0), QStringLiteral("明细不能为空，请新增！"));
    EXPECT_EQ(count("select count(*) from ex_expressdetail where expressid = ?", {id}), 1);
    EXPECT_NE(edit(id, {}, {}, {"outqty=2", QString::number(firstRow(id)), "0", row}).status, S_OK_)
        << "the moved quantity is the server's";
    const qint64 closed =
        acc().insert("insert into aa_store (name, typeflag, useflag) values ('旧仓', 0, 1)", {}, "storeid");
    EXPECT_EQ(edit(id, {}, {}, {QStringLiteral("storeid=%1").arg(closed), QString::number(firstRow(id)), "0", row})
                  .result.value(0),
              QStringLiteral("第1行仓库不存在或已停用！"));
    const Answer changed = edit(id, {}, {}, {"qty=3", QString::number(firstRow(id)), "0", row});
    ASSERT_EQ(changed.status, S_OK_) << changed.result.value(0).toStdString();
    EXPECT_DOUBLE_EQ(acc().scalar("select qty from ex_expressdetail where expressid = ?", {id}).toDouble(), 3);

    ASSERT_EQ(step(id, 1).status, S_OK_);
    EXPECT_NE(edit(id, {}, {}, {"qty=4", QString::number(firstRow(id)), "0", row}).status, S_OK_);
    EXPECT_NE(edit(id, {}, inserted(Row{})).status, S_OK_);
    EXPECT_NE(edit(id, "linkman='王五'").status, S_OK_);
    EXPECT_DOUBLE_EQ(acc().scalar("select qty from ex_expressdetail where expressid = ?", {id}).toDouble(), 3);
    EXPECT_EQ(count("select count(*) from ex_expressdetail where expressid = ?", {id}), 1);

    // A row of another order, named in this order's save, is not there to change or delete.
    const qint64 mine = created(), theirs = created();
    const QString theirRow = QStringLiteral("expressdetailid=%1").arg(firstRow(theirs));
    EXPECT_EQ(edit(mine, {}, {}, {"qty=7", QString::number(firstRow(theirs)), "0", theirRow}).result.value(0),
              QStringLiteral("明细记录不存在，请刷新后重试！"));
    EXPECT_EQ(edit(mine, {}, {}, {}, {theirRow}).result.value(0), QStringLiteral("明细记录不存在，请刷新后重试！"));
    EXPECT_DOUBLE_EQ(acc().scalar("select qty from ex_expressdetail where expressid = ?", {theirs}).toDouble(), 2);
    EXPECT_EQ(count("select count(*) from ex_expressdetail where expressid in (?, ?)", {mine, theirs}), 2);
}

// A sale-out row of 5: the delivery rows quoting it stay within 5, and its expressqty
// follows the saves, the cancel and the delete.
// Goods or a store stopped after an order's rows were saved: the order in dispatch still
// takes a change of its header and new rows, and the row whose store is stopped takes
// another store; a change of such a row otherwise is refused with its line and nothing
// of the save is written. Before, every save of the order was refused.
TEST_P(DeliveryTest, AnOrderWhoseGoodsOrStoreWereStoppedSinceIsStillEdited)
{
    const qint64 open = acc().insert("insert into aa_store (name, typeflag) values ('新仓', 0)", {}, "storeid");
    const struct {
        const char *what, *stop, *refusal;
    } cases[] = {
        {"goods stopped", "update aa_goods set useflag = 1 where goodsid = ?", "第1行商品不存在或已停用！"},
        {"store stopped", "update aa_store set useflag = 1 where storeid = ?", "第1行仓库不存在或已停用！"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        acc().exec("update aa_goods set useflag = 0 where goodsid = ?", {goods});
        acc().exec("update aa_store set useflag = 0 where storeid = ?", {store});
        const qint64 id = created({Row{}, Row{}});
        acc().exec(c.stop, {QString::fromLatin1(c.what).startsWith(QLatin1String("goods")) ? goods : store});
        const QString row = QStringLiteral("expressdetailid=%1").arg(firstRow(id));

        const Answer header = edit(id, QStringLiteral("linkman='王五',phone='139'"));
        EXPECT_EQ(header.status, S_OK_) << header.result.value(0).toStdString();
        EXPECT_EQ(value(id, "linkman").toString(), QStringLiteral("王五"));

        const int lines = logLines();
        const Answer changed =
            edit(id, QStringLiteral("linkman='赵六'"), {}, {"qty=3", QString::number(firstRow(id)), "0", row});
        EXPECT_EQ(changed.status, E_FAIL_);
        EXPECT_EQ(changed.result.value(0), QString::fromUtf8(c.refusal));
        EXPECT_EQ(value(id, "linkman").toString(), QStringLiteral("王五")) << "nothing of the save written";
        EXPECT_EQ(logLines(), lines);

        const Answer moved =
            edit(id, {}, {}, {QStringLiteral("storeid=%1").arg(open), QString::number(firstRow(id)), "0", row});
        if (c.refusal == std::string_view("第1行仓库不存在或已停用！"))
            EXPECT_EQ(moved.status, S_OK_) << moved.result.value(0).toStdString();
        else
            EXPECT_EQ(moved.result.value(0), QString::fromUtf8(c.refusal));
        ASSERT_EQ(step(id, 1).status, S_OK_) << "and it is still sent on";
    }
}

TEST_P(DeliveryTest, QuotedSaleRowsStayWithinTheirQuantity)
{
    const SaleRow quotable = saleToDeliver("XS1");
    const qint64 sale = quotable.bill, saleRow = quotable.row;
    auto quoted = [&] {
        return acc().scalar("select expressqty from ss_saledetail where saledetailid = ?", {saleRow}).toDouble();
    };
    Row two;
    two.referType = 1;
    two.referId = saleRow;
    const qint64 first = created({two});
    EXPECT_DOUBLE_EQ(quoted(), 2);
    Row four = two;
    four.qty = QStringLiteral("4");
    const Answer over = create({four});
    EXPECT_EQ(over.result.value(0), QStringLiteral("第1行超出引用单据的可配送数量！"));
    Row three = two;
    three.qty = QStringLiteral("3");
    const qint64 second = created({three});
    EXPECT_DOUBLE_EQ(quoted(), 5);

    // A return row is no sale-out row; a kind nobody registered is refused.
    Row wrongKind = two;
    wrongKind.referType = 3;
    wrongKind.qty = QStringLiteral("1");
    EXPECT_NE(create({wrongKind}).status, S_OK_);
    Row unknown = two;
    unknown.referType = 7;
    EXPECT_NE(create({unknown}).status, S_OK_);

    ASSERT_EQ(step(first, 10).status, S_OK_);
    EXPECT_DOUBLE_EQ(quoted(), 3);
    ASSERT_EQ(step(second, 2, QStringLiteral("cancelid=%1").arg(reason)).status, S_OK_);
    EXPECT_DOUBLE_EQ(quoted(), 0) << "a cancelled order quotes nothing";

    // A row quoting a sale-out needs a customer.
    const qint64 third = created({two});
    EXPECT_EQ(edit(third, "customerid=null").result.value(0), QStringLiteral("客户名称不能为空，请重新选择！"));
}

// A cancelled order no longer holds the rows it quoted, so their bills may be taken back
// and deleted; the order then still passes and is deleted.
TEST_P(DeliveryTest, AnOrderWhoseQuotedRowIsGoneIsStillPassedAndDeleted)
{
    const SaleRow sold = saleToDeliver("XS1");
    Row quoting;
    quoting.referType = 1;
    quoting.referId = sold.row;
    const qint64 id = created({quoting});
    ASSERT_EQ(step(id, 2, QStringLiteral("cancelid=%1").arg(reason)).status, S_OK_);
    // The sale bill, held by no live delivery row, is taken back and deleted.
    acc().exec("delete from ss_saledetail where saleid = ?", {sold.bill});
    acc().exec("delete from ss_sale where saleid = ?", {sold.bill});

    ASSERT_EQ(step(id, 9).status, S_OK_);
    ASSERT_EQ(state(id), 20);
    const Answer removed = step(id, 10);
    EXPECT_EQ(removed.status, S_OK_) << removed.result.value(0).toStdString();
    EXPECT_EQ(count("select count(*) from ex_express where expressid = ?", {id}), 0);
}

// A quoted row takes the goods of the bill row it quotes, and a purchase row is quoted
// only as what its pickers offer: a row to be hauled of an audited receipt (拉货) or
// return (送货). Anything else is refused and no order is written.
TEST_P(DeliveryTest, QuotedRowsAreTheGoodsOfRowsThePickersOffer)
{
    const qint64 other = acc().insert("insert into aa_goods (tablecode, name) values ('G2', '冰箱')", {}, "goodsid");
    const SaleRow quotable = saleToDeliver("XS1");
    const qint64 sale = quotable.bill, saleRow = quotable.row;
    auto purchaseRow = [&](int billType, int billState, int pull) {
        const qint64 bill = acc().insert("insert into pp_purchase (billcode, billtype, billstate) values ('CG', ?, ?)",
                                         {billType, billState}, "purchaseid");
        return acc().insert("insert into pp_purchasedetail (purchaseid, goodsid, storeid, qty, pull) values "
                            "(?, ?, ?, 5, ?)",
                            {bill, goods, store, pull}, "purchasedetailid");
    };
    const QString overQuoted = QStringLiteral("第1行超出引用单据的可配送数量！");
    struct Case {
        const char *name;
        int billType, referType;
        qint64 referId, goods;
        QString refusal; // empty: the order is saved
    } cases[] = {
        {"sale row, its goods", 0, 1, saleRow, 0, {}},
        {"sale row, other goods", 0, 1, saleRow, other, QStringLiteral("第1行商品与引用的单据明细不符！")},
        {"receipt row to haul", 1, 2, purchaseRow(0, 1, 1), 0, {}},
        {"receipt row to haul, other goods", 1, 2, purchaseRow(0, 1, 1), other,
         QStringLiteral("第1行商品与引用的单据明细不符！")},
        {"receipt row the receipt brought in", 1, 2, purchaseRow(0, 1, 0), 0, overQuoted},
        {"unaudited receipt row", 1, 2, purchaseRow(0, 0, 1), 0, overQuoted},
        {"return row as a receipt row", 1, 2, purchaseRow(1, 1, 1), 0, overQuoted},
        {"return row to haul", 0, 4, purchaseRow(1, 1, 1), 0, {}},
        {"return row the return sent out", 0, 4, purchaseRow(1, 1, 0), 0, overQuoted},
        {"unaudited return row", 0, 4, purchaseRow(1, 0, 1), 0, overQuoted},
        {"receipt row as a return row", 0, 4, purchaseRow(0, 1, 1), 0, overQuoted},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Row r;
        r.referType = c.referType;
        r.referId = c.referId;
        r.goods = c.goods;
        r.qty = QStringLiteral("1");
        const qint64 before = count("select count(*) from ex_express");
        const Answer a = create({r}, c.billType);
        if (c.refusal.isEmpty()) {
            EXPECT_EQ(a.status, S_OK_) << a.result.value(0).toStdString();
        } else {
            EXPECT_EQ(a.status, E_FAIL_);
            EXPECT_EQ(a.result.value(0), c.refusal);
            EXPECT_EQ(count("select count(*) from ex_express"), before);
        }
    }
}

// A clerk bound to his own bills (2700202) quotes only rows of the bills his pickers
// offer him: a sale-out, sale return, purchase receipt, purchase return or engineering
// order of another salesman is not there to him, in a new order or a new row of his
// order, and nothing is written. A row that quoted such a bill before (entered by
// someone who sees it) keeps its quote through his change.
TEST_P(DeliveryTest, ARowQuotesOnlyABillTheClerksListShows)
{
    const qint64 clerk = salesmanWith({"2700202", "0500103", "0600103"});
    const qint64 someone = operatorWith({});
    struct Source {
        const char *what;
        int orderType, referType;
        qint64 his = 0, theirs = 0; // a row of a bill of his, of someone else's
    } sources[] = {{"sale out", 0, 1},
                   {"sale return", 1, 3},
                   {"purchase receipt", 1, 2},
                   {"purchase return", 0, 4},
                   {"engineering order", 0, 5}};
    for (Source &s : sources)
        for (const qint64 salesman : {clerk, someone}) {
            qint64 row = 0;
            if (s.referType == 1 || s.referType == 3) {
                const qint64 bill = acc().insert("insert into ss_sale (billcode, billtype, billstate, customerid, "
                                                 "salesmanid) values ('XS', ?, 1, ?, ?)",
                                                 {s.referType == 3 ? 1 : 0, customer, salesman}, "saleid");
                row = acc().insert("insert into ss_saledetail (saleid, goodsid, storeid, qty, deliver) values "
                                   "(?, ?, ?, 5, 1)",
                                   {bill, goods, store}, "saledetailid");
            } else if (s.referType == 2 || s.referType == 4) {
                const qint64 bill = acc().insert("insert into pp_purchase (billcode, billtype, billstate, salesmanid) "
                                                 "values ('CG', ?, 1, ?)",
                                                 {s.referType == 4 ? 1 : 0, salesman}, "purchaseid");
                row = acc().insert("insert into pp_purchasedetail (purchaseid, goodsid, storeid, qty, pull) values "
                                   "(?, ?, ?, 5, 1)",
                                   {bill, goods, store}, "purchasedetailid");
            } else {
                const qint64 bill = acc().insert("insert into ep_engineering (billcode, billstate, customerid, "
                                                 "salesmanid) values ('GC', 2, ?, ?)",
                                                 {customer, salesman}, "engineeringid");
                row = acc().insert("insert into ep_engineeringdetail (engineeringid, goodsid, storeid, qty, deliver) "
                                   "values (?, ?, ?, 5, 1)",
                                   {bill, goods, store}, "engineeringdetailid");
            }
            (salesman == clerk ? s.his : s.theirs) = row;
        }
    const QString salesman = QStringLiteral(",salesmanid"), his = QStringLiteral(",%1").arg(clerk);
    auto quoting = [](const Source &s, qint64 row) {
        Row r;
        r.referType = s.referType;
        r.referId = row;
        r.qty = QStringLiteral("1");
        return r;
    };
    for (const Source &s : sources) {
        SCOPED_TRACE(s.what);
        // Orders of his, one quoting the other's row before (entered by someone who sees it).
        const Answer heldMade = create({quoting(s, s.theirs)}, s.orderType, salesman, his);
        ASSERT_EQ(heldMade.status, S_OK_) << heldMade.result.value(0).toStdString();
        const qint64 held = heldMade.result.value(2).toLongLong();
        const Answer plainMade = create({Row{}}, s.orderType, salesman, his);
        ASSERT_EQ(plainMade.status, S_OK_) << plainMade.result.value(0).toStdString();
        const qint64 plain = plainMade.result.value(2).toLongLong();

        actAs(clerk);
        const qint64 orders = count("select count(*) from ex_express");
        const int lines = logLines();
        const Answer refused = create({quoting(s, s.theirs)}, s.orderType, salesman, his);
        EXPECT_EQ(refused.status, E_FAIL_);
        EXPECT_EQ(refused.result.value(0), QStringLiteral("第1行引用的单据明细不存在！"));
        EXPECT_EQ(count("select count(*) from ex_express"), orders) << "nothing written";
        const Answer added = edit(plain, {}, inserted(quoting(s, s.theirs)));
        EXPECT_EQ(added.status, E_FAIL_);
        EXPECT_EQ(added.result.value(0), QStringLiteral("第2行引用的单据明细不存在！"));
        EXPECT_EQ(count("select count(*) from ex_expressdetail where expressid = ?", {plain}), 1);
        EXPECT_EQ(logLines(), lines);
        const Answer own = create({quoting(s, s.his)}, s.orderType, salesman, his);
        EXPECT_EQ(own.status, S_OK_) << own.result.value(0).toStdString();
        // The held quote stands through a change of its quantity.
        const QString cond = QStringLiteral("expressdetailid=%1").arg(firstRow(held));
        const Answer kept =
            edit(held, {}, {}, {QStringLiteral("qty=2"), cond, QStringLiteral("expressdetailid=0"), cond});
        EXPECT_EQ(kept.status, S_OK_) << kept.result.value(0).toStdString();
        actAs(1, true);
    }
}

// A 拉货 order hauling the goods of a bill row brings them in at that bill's cost, as the
// bill's own generated rows would: a purchase receipt's row at the price it was bought
// at, a sale return's row at the cost its sale gave it; a row of its own at the goods'
// cost. Before, every hauled row came in at the goods' cost (here 100).
TEST_P(DeliveryTest, HauledRowsComeInAtTheCostOfTheBillRowTheyQuote)
{
    const qint64 receipt =
        acc().insert("insert into pp_purchase (billcode, billtype, billstate) values ('CG', 0, 1)", {}, "purchaseid");
    const qint64 back = acc().insert("insert into ss_sale (billcode, billtype, billstate, customerid) values "
                                     "('XT', 1, 1, ?)",
                                     {customer}, "saleid");
    const struct {
        const char *name;
        int referType;
        qint64 referId;
        double cost;
    } cases[] = {
        {"row of its own", 0, 0, 100},
        {"purchase receipt row", 2,
         acc().insert("insert into pp_purchasedetail (purchaseid, goodsid, storeid, qty, newprice, pull) values "
                      "(?, ?, ?, 5, 130, 1)",
                      {receipt, goods, store}, "purchasedetailid"),
         130},
        {"sale return row", 3,
         acc().insert("insert into ss_saledetail (saleid, goodsid, storeid, qty, costprice, deliver) values "
                      "(?, ?, ?, 5, 90, 1)",
                      {back, goods, store}, "saledetailid"),
         90},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Row r;
        r.referType = c.referType;
        r.referId = c.referId;
        const qint64 id = created({r}, 1);
        ASSERT_EQ(step(id, 1).status, S_OK_);
        const qint64 in = generated(5, id);
        ASSERT_GT(in, 0);
        EXPECT_DOUBLE_EQ(acc().scalar("select price from st_inoutdetail where inoutid = ?", {in}).toDouble(), c.cost);
        const Answer audited = auditStock(in);
        ASSERT_EQ(audited.status, S_OK_) << audited.result.value(0).toStdString();
        EXPECT_DOUBLE_EQ(
            acc()
                .scalar("select price from st_stockjournal where family = 2 and kind = 0 and billid = ?", {in})
                .toDouble(),
            c.cost);
        // Out again, so that the next row comes into an empty store at its own cost.
        ASSERT_EQ(simple(AA_NoPassDelBill, {"2", "0", "0", QString::number(in), "1"}).status, S_OK_);
    }
}

// Goods that come back where they left by a stock bill come back at the value they left
// at, whatever a receipt has made of the store's cost since: the units a 送货 order's
// sign-in brings back, and those a 拉货 order hauls for a sale return's row quoting a
// sale-out row whose goods left by a 送货 order. Before, both came in at the goods' cost
// of the day (here 162.5), and the store gained value that never left it.
TEST_P(DeliveryTest, GoodsComingBackComeBackAtTheValueTheyLeftAt)
{
    ASSERT_EQ(stockIn(10), QString());
    const auto priceOf = [&](qint64 inout) {
        return acc().scalar("select price from st_inoutdetail where inoutid = ?", {inout}).toDouble();
    };
    const auto leave = [&](const QList<Row> &rows) {
        const qint64 id = created(rows);
        EXPECT_EQ(step(id, 1).status, S_OK_);
        const Answer out = auditStock(generated(4, id));
        EXPECT_EQ(out.status, S_OK_) << out.result.value(0).toStdString();
        return id;
    };
    const qint64 delivered = leave({Row{}});
    Row sold;
    const SaleRow sale = saleToDeliver("XS1");
    sold.referType = 1;
    sold.referId = sale.row;
    leave({sold});
    // Six left at 100, and ten more come in at 200.
    const Answer dearer =
        save({"2", "0", "1", "0", "inoutid", "billdate,billtype", "'2026-03-01',0", "1", "0", "0", "1", "1", ""},
             {"goodsid,storeid,qty,price,goodsamount,referbilltype",
              QStringLiteral("%1,%2,10,200,0,0").arg(goods).arg(store), "inoutdetailid=0", QString(), "inoutdetailid"});
    ASSERT_EQ(dearer.status, S_OK_) << dearer.result.value(0).toStdString();
    ASSERT_DOUBLE_EQ(acc().scalar("select costprice from aa_goods where goodsid = ?", {goods}).toDouble(), 162.5);

    {
        SCOPED_TRACE("a sign-in bringing one back");
        ASSERT_EQ(signIn(delivered, "1"), QString());
        const qint64 back = generated(24, delivered);
        ASSERT_GT(back, 0);
        EXPECT_DOUBLE_EQ(priceOf(back), 100);
    }
    {
        SCOPED_TRACE("a 拉货 order hauling a sale return's row");
        const qint64 returned = acc().insert("insert into ss_sale (billcode, billtype, billstate, customerid) values "
                                             "('XT1', 1, 1, ?)",
                                             {customer}, "saleid");
        Row hauled;
        hauled.referType = 3;
        hauled.referId = acc().insert("insert into ss_saledetail (saleid, goodsid, storeid, qty, costprice, deliver, "
                                      "referbilltype, referbillid) values (?, ?, ?, 2, 90, 1, 2, ?)",
                                      {returned, goods, store, sale.row}, "saledetailid");
        const qint64 pull = created({hauled}, 1);
        ASSERT_EQ(step(pull, 1).status, S_OK_);
        const qint64 in = generated(5, pull);
        ASSERT_GT(in, 0);
        EXPECT_DOUBLE_EQ(priceOf(in), 100);
        const Answer audited = auditStock(in);
        ASSERT_EQ(audited.status, S_OK_) << audited.result.value(0).toStdString();
        EXPECT_DOUBLE_EQ(
            acc()
                .scalar("select price from st_stockjournal where family = 2 and kind = 0 and billid = ?", {in})
                .toDouble(),
            100);
    }
}

// A sale row with delivery carries the cost its goods left at by the 送货 orders that
// delivered it, not the goods' average over their stores (here 150, the fixture's store
// holding them at 100), and the estimate again once the out bill is taken back; a return's
// row that a 拉货 order hauls back carries the value it came back in at.
TEST_P(DeliveryTest, ADeliveredSaleRowAndItsHauledReturnCarryTheCostTheLedgerMoved)
{
    ASSERT_EQ(stockIn(10), QString());
    const qint64 dear = acc().insert("insert into aa_store (name, typeflag) values ('乙仓', 0)", {}, "storeid");
    const Answer dearer =
        save({"2", "0", "1", "0", "inoutid", "billdate,billtype", "'2026-03-01',0", "1", "0", "0", "1", "1", ""},
             {"goodsid,storeid,qty,price,goodsamount,referbilltype",
              QStringLiteral("%1,%2,10,200,0,0").arg(goods).arg(dear), "inoutdetailid=0", QString(), "inoutdetailid"});
    ASSERT_EQ(dearer.status, S_OK_) << dearer.result.value(0).toStdString();
    ASSERT_DOUBLE_EQ(acc().scalar("select costprice from aa_goods where goodsid = ?", {goods}).toDouble(), 150);
    const auto costOf = [&](qint64 row) {
        return acc().scalar("select costprice from ss_saledetail where saledetailid = ?", {row}).toDouble();
    };
    const SaleRow sale = saleToDeliver("XS1");
    acc().exec("update ss_saledetail set costprice = 150 where saledetailid = ?", {sale.row});

    Row sold;
    sold.referType = 1;
    sold.referId = sale.row;
    const qint64 order = created({sold});
    ASSERT_EQ(step(order, 1).status, S_OK_);
    const qint64 out = generated(4, order);
    ASSERT_EQ(auditStock(out).status, S_OK_);
    EXPECT_DOUBLE_EQ(costOf(sale.row), 100);
    ASSERT_EQ(unauditStock(out).status, S_OK_);
    EXPECT_DOUBLE_EQ(costOf(sale.row), 150);
    ASSERT_EQ(auditStock(out).status, S_OK_);
    EXPECT_DOUBLE_EQ(costOf(sale.row), 100);

    const qint64 returned = acc().insert("insert into ss_sale (billcode, billtype, billstate, customerid) values "
                                         "('XT1', 1, 1, ?)",
                                         {customer}, "saleid");
    const qint64 back = acc().insert("insert into ss_saledetail (saleid, goodsid, storeid, qty, costprice, deliver, "
                                     "referbilltype, referbillid) values (?, ?, ?, 1, 150, 1, 2, ?)",
                                     {returned, goods, store, sale.row}, "saledetailid");
    Row hauled;
    hauled.qty = QStringLiteral("1");
    hauled.referType = 3;
    hauled.referId = back;
    const qint64 pull = created({hauled}, 1);
    ASSERT_EQ(step(pull, 1).status, S_OK_);
    const Answer in = auditStock(generated(5, pull));
    ASSERT_EQ(in.status, S_OK_) << in.result.value(0).toStdString();
    EXPECT_DOUBLE_EQ(costOf(back), 100);
    EXPECT_DOUBLE_EQ(costOf(sale.row), 100);
}

// A 送货 order taking a purchase return's row to the provider takes out only units its
// receipt brought in: while the receipt row is still to be fetched, the stock keeper's
// audit of the order's out bill is refused, naming the receipt and the goods, though the
// store holds other units of them; once its 拉货 order brought them in, they go out.
TEST_P(DeliveryTest, AReturnRowGoesOutOnlyAfterItsReceiptRowCameIn)
{
    ASSERT_EQ(stockIn(10), QString());
    const qint64 receipt =
        acc().insert("insert into pp_purchase (billcode, billtype, billstate) values ('CG-9', 0, 1)", {}, "purchaseid");
    const qint64 receiptRow = acc().insert("insert into pp_purchasedetail (purchaseid, goodsid, storeid, qty, "
                                           "newprice, pull) values (?, ?, ?, 2, 100, 1)",
                                           {receipt, goods, store}, "purchasedetailid");
    const qint64 back =
        acc().insert("insert into pp_purchase (billcode, billtype, billstate) values ('CT-9', 1, 1)", {}, "purchaseid");
    const qint64 backRow = acc().insert("insert into pp_purchasedetail (purchaseid, goodsid, storeid, qty, newprice, "
                                        "pull, referbilltype, referbillid) values (?, ?, ?, 2, 100, 1, 2, ?)",
                                        {back, goods, store, receiptRow}, "purchasedetailid");
    acc().exec("update pp_purchasedetail set referqty = 2 where purchasedetailid = ?", {receiptRow});
    Row sent;
    sent.referType = 4;
    sent.referId = backRow;
    sent.qty = QStringLiteral("2");
    const qint64 id = created({sent}, 0);
    ASSERT_EQ(step(id, 1).status, S_OK_);
    const qint64 out = generated(4, id);
    ASSERT_GT(out, 0);
    const Answer refused = auditStock(out);
    EXPECT_EQ(refused.status, E_FAIL_);
    EXPECT_EQ(refused.result.value(0), QStringLiteral("采购单【CG-9】的产品【空调】尚未入库，退货不能出库！"));
    EXPECT_DOUBLE_EQ(stock(), 10);
    EXPECT_DOUBLE_EQ(
        acc().scalar("select outinqty from pp_purchasedetail where purchasedetailid = ?", {backRow}).toDouble(), 0);

    Row fetched;
    fetched.referType = 2;
    fetched.referId = receiptRow;
    fetched.qty = QStringLiteral("2");
    const qint64 pull = created({fetched}, 1);
    ASSERT_EQ(step(pull, 1).status, S_OK_);
    ASSERT_EQ(auditStock(generated(5, pull)).status, S_OK_);
    EXPECT_DOUBLE_EQ(stock(), 12);
    const Answer gone = auditStock(out);
    ASSERT_EQ(gone.status, S_OK_) << gone.result.value(0).toStdString();
    EXPECT_DOUBLE_EQ(stock(), 10);
}

// A saved order's rows show under 引用单号 the code of the bill their source row belongs
// to, purchase receipts and returns as well as sale bills.
TEST_P(DeliveryTest, QuotedRowsNameTheBillTheyQuote)
{
    const SaleRow quotable = saleToDeliver("XS-5");
    const qint64 sale = quotable.bill, saleRow = quotable.row;
    auto purchaseRow = [&](const char *code, int billType) {
        const qint64 bill = acc().insert("insert into pp_purchase (billcode, billtype, billstate) values (?, ?, 1)",
                                         {QString::fromLatin1(code), billType}, "purchaseid");
        return acc().insert("insert into pp_purchasedetail (purchaseid, goodsid, storeid, qty, pull) values "
                            "(?, ?, ?, 5, 1)",
                            {bill, goods, store}, "purchasedetailid");
    };
    const struct {
        const char *name;
        int billType, referType;
        qint64 referId;
        const char *code;
    } cases[] = {
        {"sale-out row", 0, 1, saleRow, "XS-5"},
        {"purchase receipt row", 1, 2, purchaseRow("CG-5", 0), "CG-5"},
        {"purchase return row", 0, 4, purchaseRow("CT-5", 1), "CT-5"},
        {"typed row", 0, 0, 0, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Row r;
        r.referType = c.referType;
        r.referId = c.referId;
        r.qty = QStringLiteral("1");
        const qint64 id = created({r}, c.billType);
        const Answer a = simple(AA_Query, {"0", "0", "63", "1", QStringLiteral(" a.expressid=%1").arg(id)});
        ASSERT_EQ(a.status, S_OK_) << a.result.value(0).toStdString();
        const RowPacket &rows = fx->session().queryClt;
        ASSERT_EQ(rows.rows.size(), 1);
        EXPECT_EQ(rows.value(0, QStringLiteral("by_referbillcode")).toString(), QString::fromLatin1(c.code));
    }
}

// 已处理时间 of the order lists runs from registration to the end of dispatch, else to
// the server's now; a cancelled order stops at its audit.
TEST_P(DeliveryTest, TimeInHandRunsFromRegistrationToTheEndOfDispatch)
{
    fx->clock().set(QDateTime(QDate(2026, 3, 10), QTime(12, 0)));
    const struct {
        const char *set;
        bool daysOnly;
        const char *expected;
    } cases[] = {
        {"billdate = '2026-03-10 07:30:00'", false, "4小时"},
        {"billdate = '2026-03-08 09:00:00'", false, "2天3小时"},
        {"billdate = '2026-03-08 09:00:00'", true, "2天"},
        {"billdate = '2026-03-01 08:00:00', billstate = 1, enddate = '2026-03-01 13:00:00'", false, "5小时"},
        {"billdate = '2026-03-01 08:00:00', billstate = 2, enddate = '2026-03-02 08:00:00', "
         "empdate = '2026-03-05 08:00:00'",
         false, "1天"},
        {"billdate = '2026-03-01 08:00:00', billstate = 2, empdate = '2026-03-03 08:00:00'", false, "2天"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.set);
        acc().exec("update xt_accountset set showtimes = ?", {c.daysOnly ? 1 : 0});
        const qint64 id = created();
        acc().exec(QStringLiteral("update ex_express set %1 where expressid = ?").arg(QLatin1String(c.set)), {id});
        const Answer a = simple(AA_Query, {"0", "0", "61", "1", QStringLiteral(" a.expressid=%1").arg(id)});
        ASSERT_EQ(a.status, S_OK_) << a.result.value(0).toStdString();
        const RowPacket &rows = fx->session().queryClt;
        ASSERT_EQ(rows.rows.size(), 1);
        EXPECT_EQ(rows.value(0, QStringLiteral("by_workhours")).toString(), QString::fromUtf8(c.expected));
    }
    const Answer none = simple(AA_Query, {"0", "0", "61", "1", " a.expressid=0"});
    ASSERT_EQ(none.status, S_OK_);
    EXPECT_GE(fx->session().queryClt.fieldIndex(QStringLiteral("by_workhours")), 0);
}

// The registration's save as its form sends it: header columns of its own choice, the
// action (0 save, 1 to audit) in the kind and the audit flag, rows quoting sale rows.
TEST_P(DeliveryTest, TheRegistrationsSaveRequests)
{
    auto saleRow = [&](int billType, int deliver, const char *qty) {
        const qint64 sale = acc().insert("insert into ss_sale (billcode, billtype, billstate, customerid) values "
                                         "('XS', ?, 1, ?)",
                                         {billType, customer}, "saleid");
        return acc().insert(QStringLiteral("insert into ss_saledetail (saleid, goodsid, storeid, qty, deliver) values "
                                           "(?, ?, ?, %1, ?)")
                                .arg(QLatin1String(qty)),
                            {sale, goods, store, deliver}, "saledetailid");
    };
    const qint64 saleOut = saleRow(0, 1, "5");
    const qint64 saleBack = saleRow(1, 1, "2");
    const qint64 notDelivered = saleRow(0, 0, "5");
    auto quoted = [&](qint64 row) {
        return acc().scalar("select expressqty from ss_saledetail where saledetailid = ?", {row}).toDouble();
    };
    auto quoting = [](int type, qint64 row, const char *qty) {
        Row r;
        r.referType = type;
        r.referId = row;
        r.qty = QString::fromLatin1(qty);
        return r;
    };
    const QString fifty = QString(25, QChar(0x4E2D));
    struct Case {
        const char *name;
        int action, billType;
        QString cols, vals;
        QList<Row> rows;
        QString refusal;  // empty: saved
        int state = 0;    // of the saved order
        qint64 sourceRow = 0;
        double expressQty = 0; // the source row's counter afterwards
    };
    const Case cases[] = {
        {"no customer, a hand-added row", 0, 0, "linkman", "'张三'", {Row{}}, {}},
        {"no customer, a sale-quoted row", 0, 0, "linkman", "'张三'", {quoting(1, saleOut, "1")},
         "客户名称不能为空，请重新选择！", 0, saleOut, 0},
        {"a 50-byte contact", 0, 0, "customerid,linkman", QStringLiteral("%1,'%2'").arg(customer).arg(fifty),
         {Row{}}, {}},
        {"a 51-byte contact", 0, 0, "customerid,linkman", QStringLiteral("%1,'a%2'").arg(customer).arg(fifty),
         {Row{}}, "联系人太长！"},
        {"a 51-byte remark is within its 100", 0, 0, "customerid,remark",
         QStringLiteral("%1,'a%2'").arg(customer).arg(fifty), {Row{}}, {}},
        {"a car number without a vehicle", 0, 0, "customerid,carno", QStringLiteral("%1,'粤X00000'").arg(customer),
         {Row{}}, {}},
        {"action 1 sends it to audit", 1, 0, "customerid", QString::number(customer), {Row{}}, {}, 1},
        {"action 1 without a customer", 1, 0, "linkman,replaceamount,carno", "'张三',8,'无此车'", {Row{}}, {}, 1},
        {"a sale-out row above its open quantity", 0, 0, "customerid", QString::number(customer),
         {quoting(1, saleOut, "6")}, "第1行超出引用单据的可配送数量！", 0, saleOut, 0},
        {"three of the sale-out row", 0, 0, "customerid", QString::number(customer), {quoting(1, saleOut, "3")}, {},
         0, saleOut, 3},
        {"the rest of it by a second order", 1, 0, "customerid", QString::number(customer),
         {quoting(1, saleOut, "2")}, {}, 1, saleOut, 5},
        {"nothing left of it", 0, 0, "customerid", QString::number(customer), {quoting(1, saleOut, "1")},
         "第1行超出引用单据的可配送数量！", 0, saleOut, 5},
        {"a sale row without delivery", 0, 0, "customerid", QString::number(customer),
         {quoting(1, notDelivered, "1")}, "第1行超出引用单据的可配送数量！", 0, notDelivered, 0},
        {"拉货 quoting a sale-out row", 0, 1, "customerid", QString::number(customer), {quoting(1, saleOut, "1")},
         "第1行引用的单据与单据类别不符！", 0, saleOut, 5},
        {"送货 quoting a sale-return row", 0, 0, "customerid", QString::number(customer),
         {quoting(3, saleBack, "1")}, "第1行引用的单据与单据类别不符！", 0, saleBack, 0},
        {"拉货 quoting a sale-return row", 0, 1, "customerid", QString::number(customer),
         {quoting(3, saleBack, "2")}, {}, 0, saleBack, 2},
    };
    actAs(operatorWith({"0500103", "0500104"}));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const int before = count("select count(*) from ex_express");
        QStringList ins;
        for (const Row &r : c.rows)
            ins += inserted(r);
        const Answer a = save(head(c.action, 1, 0, QStringLiteral("billtype,") + c.cols,
                                   QString::number(c.billType) + QLatin1Char(',') + c.vals, int(c.rows.size()), 0, 0,
                                   c.action),
                              ins);
        if (c.refusal.isEmpty()) {
            ASSERT_EQ(a.status, S_OK_) << a.result.value(0).toStdString();
            const qint64 id = a.result.value(2).toLongLong();
            EXPECT_EQ(value(id, "billcode").toString(), a.result.value(1));
            EXPECT_EQ(state(id), c.state);
            EXPECT_EQ(value(id, "billtype").toInt(), c.billType);
            EXPECT_TRUE(value(id, "vehicleid").isNull());
        } else {
            EXPECT_EQ(a.result.value(0), c.refusal);
            EXPECT_EQ(count("select count(*) from ex_express"), before) << "nothing written";
        }
        if (c.sourceRow)
            EXPECT_DOUBLE_EQ(quoted(c.sourceRow), c.expressQty);
    }
}

// The registration's header lists name the operator (opid, the clerk's staff id) with
// the registration time: the order is saved, and its operator is the one acting, whoever
// the list named. Refused, no registration was saved at all.
TEST_P(DeliveryTest, TheRegistrationNamingItsOperatorIsSavedAsTheActingOne)
{
    const qint64 clerk = operatorWith({"0500103", "0500104"});
    const qint64 another = operatorWith({});
    for (const qint64 named : {clerk, another}) {
        SCOPED_TRACE(named == clerk ? "the clerk" : "another staff member");
        actAs(clerk);
        const Answer a =
            save(head(1, 1, 0, QStringLiteral("billtype,billdate,opid,customerid,linkman"),
                      QStringLiteral("0,'2026-03-01 09:00:00',%1,%2,'张三'").arg(named).arg(customer), 1, 0, 0, 1),
                 inserted(Row{}));
        ASSERT_EQ(a.status, S_OK_) << a.result.value(0).toStdString();
        const qint64 id = a.result.value(2).toLongLong();
        EXPECT_EQ(value(id, "opid").toLongLong(), clerk);
        EXPECT_EQ(state(id), 1);
    }
}

// The registration counts its print under its own print right, as the desks do.
TEST_P(DeliveryTest, TheRegistrationsPrintRightCountsThePrint)
{
    const qint64 id = created();
    auto print = [&] {
        return simple(AA_Update1, {"ex_express", "printqty1=printqty1+1", "", "", QStringLiteral("expressid=%1").arg(id),
                                   "0"});
    };
    actAs(operatorWith({"0500103"}));
    EXPECT_NE(print().status, S_OK_) << "saving is no print right";
    actAs(operatorWith({"0500103", "0500105"}));
    EXPECT_EQ(print().status, S_OK_);
    EXPECT_EQ(value(id, "printqty1").toInt(), 1);
}

// An engineering line of 3 to deliver: 送货 orders quote it while the order is in
// construction, within qty − expressqty; 拉货 orders, lines without delivery and orders
// past construction are refused, and what was quoted before stays valid.
TEST_P(DeliveryTest, EngineeringLinesAreQuotedWhileInConstruction)
{
    const qint64 order = acc().insert("insert into ep_engineering (billcode, billstate, customerid) values "
                                      "('GC1', 2, ?)",
                                      {customer}, "engineeringid");
    auto line = [&](int deliver) {
        return acc().insert("insert into ep_engineeringdetail (engineeringid, goodsid, storeid, qty, deliver) values "
                            "(?, ?, ?, 3, ?)",
                            {order, goods, store, deliver}, "engineeringdetailid");
    };
    const qint64 toDeliver = line(1), onSite = line(0);
    auto quoted = [&] {
        return acc()
            .scalar("select expressqty from ep_engineeringdetail where engineeringdetailid = ?", {toDeliver})
            .toDouble();
    };
    auto quoting = [&](qint64 id, const char *qty) {
        Row r;
        r.referType = 5;
        r.referId = id;
        r.qty = QString::fromLatin1(qty);
        return r;
    };
    const qint64 first = created({quoting(toDeliver, "2")});
    EXPECT_DOUBLE_EQ(quoted(), 2);
    struct Case {
        const char *what;
        Row row;
        int billType;
    } refused[] = {
        {"beyond qty - expressqty", quoting(toDeliver, "2"), 0},
        {"a 拉货 order", quoting(toDeliver, "1"), 1},
        {"a line without delivery", quoting(onSite, "1"), 0},
    };
    for (const Case &c : refused) {
        SCOPED_TRACE(c.what);
        EXPECT_NE(create({c.row}, c.billType).status, S_OK_);
    }
    EXPECT_DOUBLE_EQ(quoted(), 2);

    // Construction done: nothing more is quoted, what was quoted keeps its steps.
    acc().exec("update ep_engineering set billstate = 3 where engineeringid = ?", {order});
    EXPECT_EQ(create({quoting(toDeliver, "1")}).result.value(0), QStringLiteral("第1行超出引用单据的可配送数量！"));
    EXPECT_EQ(edit(first, "linkman='李四'").status, S_OK_);
    ASSERT_EQ(step(first, 1).status, S_OK_);
    EXPECT_EQ(state(first), 1);
    EXPECT_DOUBLE_EQ(quoted(), 2);
}

// The bills a delivery quotes leave the move of the quoted goods to it: an engineering
// row with delivery, a sale-out row with delivery and a purchase receipt's row to be
// hauled move by the delivery's generated bill alone. A quoting row whose 需出入库 is
// unticked used the quote up and moved nothing, so the goods stayed in the store (or
// never came in) for good: refused by its line, as added and as changed, nothing written.
// A row quoting nothing still carries goods without a stock move.
TEST_P(DeliveryTest, AQuotingRowMovesTheGoodsItQuotes)
{
    const qint64 project = acc().insert("insert into ep_engineering (billcode, billstate, customerid) values "
                                        "('GC1', 2, ?)",
                                        {customer}, "engineeringid");
    const qint64 projectRow = acc().insert("insert into ep_engineeringdetail (engineeringid, goodsid, storeid, qty, "
                                           "deliver) values (?, ?, ?, 3, 1)",
                                           {project, goods, store}, "engineeringdetailid");
    const qint64 saleRow = saleToDeliver("XS1").row;
    const qint64 receipt =
        acc().insert("insert into pp_purchase (billcode, billtype, billstate) values ('CG', 0, 1)", {}, "purchaseid");
    const qint64 receiptRow = acc().insert("insert into pp_purchasedetail (purchaseid, goodsid, storeid, qty, pull) "
                                           "values (?, ?, ?, 4, 1)",
                                           {receipt, goods, store}, "purchasedetailid");
    struct Case {
        const char *what;
        int referType;
        qint64 referId;
        int billType;
        const char *table, *key;
    } cases[] = {
        {"an engineering row", 5, projectRow, 0, "ep_engineeringdetail", "engineeringdetailid"},
        {"a sale-out row", 1, saleRow, 0, "ss_saledetail", "saledetailid"},
        {"a receipt row to haul", 2, receiptRow, 1, "pp_purchasedetail", "purchasedetailid"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const auto quoted = [&] {
            return acc()
                .scalar(QStringLiteral("select coalesce(expressqty, 0) from %1 where %2 = ?")
                            .arg(QLatin1String(c.table), QLatin1String(c.key)),
                        {c.referId})
                .toDouble();
        };
        Row unmoved;
        unmoved.referType = c.referType;
        unmoved.referId = c.referId;
        unmoved.qty = QStringLiteral("1");
        unmoved.outinflag = QStringLiteral("0");
        const qint64 before = count("select count(*) from ex_express");
        EXPECT_EQ(create({Row{}, unmoved}, c.billType).result.value(0),
                  QStringLiteral("第2行引用了单据明细，必须出入库！"));
        // The registration that finishes dispatch with its save checks its rows alike.
        EXPECT_EQ(save(head(1, 1, 0, QStringLiteral("billtype,customerid,linkman"),
                            QStringLiteral("%1,%2,'张三'").arg(c.billType).arg(customer), 1, 0, 0, 1),
                       inserted(unmoved))
                      .result.value(0),
                  QStringLiteral("第1行引用了单据明细，必须出入库！"));
        EXPECT_EQ(count("select count(*) from ex_express"), before);
        EXPECT_DOUBLE_EQ(quoted(), 0);

        Row moved = unmoved;
        moved.outinflag = QStringLiteral("1");
        const qint64 id = created({moved}, c.billType);
        ASSERT_GT(id, 0);
        const QString row = QStringLiteral("expressdetailid=%1").arg(firstRow(id));
        EXPECT_EQ(edit(id, {}, {}, {"outinflag=0", QString::number(firstRow(id)), "0", row}).result.value(0),
                  QStringLiteral("第1行引用了单据明细，必须出入库！"));
        EXPECT_EQ(acc().scalar("select outinflag from ex_expressdetail where expressid = ?", {id}).toInt(), 1);
        // Dispatch done: the quoted goods move by the order's generated bill.
        ASSERT_EQ(step(id, 1).status, S_OK_);
        EXPECT_DOUBLE_EQ(
            acc()
                .scalar("select qty from st_inoutdetail where inoutid = ?", {generated(c.billType == 1 ? 5 : 4, id)})
                .toDouble(),
            1);
        EXPECT_DOUBLE_EQ(quoted(), 1);
    }

    Row carried;
    carried.outinflag = QStringLiteral("0");
    const qint64 plain = created({carried});
    EXPECT_GT(plain, 0) << "a row quoting nothing may carry goods without a stock move";
}

TEST_P(DeliveryTest, StockMovesThroughTheGeneratedBills)
{
    // Ten in stock, through an audited stock-in bill.
    ASSERT_EQ(stockIn(10), QString());
    ASSERT_DOUBLE_EQ(stock(), 10);

    const qint64 id = inAudit();
    const qint64 out = generated(4, id);
    ASSERT_GT(out, 0);
    EXPECT_EQ(acc().scalar("select billstate from st_inout where inoutid = ?", {out}).toInt(), 0);
    EXPECT_DOUBLE_EQ(stock(), 10) << "nothing moves before the stock keeper's audit";
    // The order's rows hold their 2 units once, not again by the open stock bill.
    auto reserved = [&] {
        return openlines::perGoods(acc(), openlines::Kind::Reserved, {goods}, store).value(goods).toDouble();
    };
    EXPECT_DOUBLE_EQ(reserved(), 2);

    const qint64 backed = inAudit();
    ASSERT_GT(generated(4, backed), 0);
    ASSERT_EQ(step(backed, 12).status, S_OK_);
    EXPECT_EQ(generated(4, backed), 0) << "back removes the open bill";

    const Answer audited = auditStock(out);
    ASSERT_EQ(audited.status, S_OK_) << audited.result.value(0).toStdString();
    EXPECT_DOUBLE_EQ(stock(), 8);
    EXPECT_DOUBLE_EQ(acc().scalar("select outqty from ex_expressdetail where expressid = ?", {id}).toDouble(), 2);
    EXPECT_DOUBLE_EQ(reserved(), 2) << "only the order sent back to dispatch still holds its units";
    EXPECT_NE(step(id, 12).status, S_OK_) << "back is refused once the bill is audited";
    EXPECT_EQ(state(id), 1);

    // One of the two comes back at the sign-in; its undo removes the open return bill.
    EXPECT_FALSE(signIn(id, "3").isEmpty()) << "more back than went out";
    ASSERT_EQ(signIn(id, "1"), QString());
    const qint64 back = generated(24, id);
    ASSERT_GT(back, 0);
    EXPECT_EQ(acc().scalar("select billtype from st_inout where inoutid = ?", {back}).toInt(), 0);
    EXPECT_DOUBLE_EQ(acc().scalar("select qty from st_inoutdetail where inoutid = ?", {back}).toDouble(), 1);
    ASSERT_EQ(step(id, 4).status, S_OK_);
    EXPECT_EQ(generated(24, id), 0);
    EXPECT_EQ(value(id, "signflag").toInt(), 0);

    // A passed order no longer holds its rows: its stock bill, still open, does.
    const qint64 passed = inAudit();
    ASSERT_GT(generated(4, passed), 0);
    EXPECT_DOUBLE_EQ(reserved(), 4);
    ASSERT_EQ(step(passed, 9).status, S_OK_);
    EXPECT_DOUBLE_EQ(reserved(), 4);

    // A 拉货 order brings goods in.
    const qint64 pull = inAudit(1);
    const qint64 pulled = generated(5, pull);
    ASSERT_GT(pulled, 0);
    EXPECT_EQ(acc().scalar("select billtype from st_inout where inoutid = ?", {pulled}).toInt(), 0);
}

// The stock bills of an order name its department and salesman: the 送货 and 拉货 bills of
// dispatch done and the return bill of the sign-in; an account set upgraded past the
// step that fills the bills generated before gives them the order's.
TEST_P(DeliveryTest, TheGeneratedBillsNameTheOrdersDepartmentAndSalesman)
{
    ASSERT_EQ(stockIn(10), QString());
    const qint64 department = acc().insert("insert into aa_department (name) values ('配送部')", {}, "departmentid");
    const qint64 seller = salesmanWith({});
    const auto inAuditOfParties = [&](int billType) {
        const Answer a = create({Row{}}, billType, QStringLiteral(",departmentid,salesmanid"),
                                QStringLiteral(",%1,%2").arg(department).arg(seller));
        EXPECT_EQ(a.status, S_OK_) << a.result.value(0).toStdString();
        const qint64 id = a.result.value(2).toLongLong();
        EXPECT_EQ(step(id, 1).status, S_OK_);
        return id;
    };
    const qint64 delivered = inAuditOfParties(0), hauled = inAuditOfParties(1);
    ASSERT_EQ(auditStock(generated(4, delivered)).status, S_OK_);
    ASSERT_EQ(signIn(delivered, "1"), QString());
    const auto parties = [&](int source, qint64 id) {
        const RowPacket r =
            acc().query("select coalesce(departmentid, 0), coalesce(salesmanid, 0) from st_inout where inoutid = ?",
                        {generated(source, id)});
        return r.rows.isEmpty() ? std::string("no bill")
                                : (r.rows[0].value(0).toString() + '/' + r.rows[0].value(1).toString()).toStdString();
    };
    const std::string named = std::to_string(department) + '/' + std::to_string(seller);
    const std::pair<int, qint64> bills[] = {{4, delivered}, {24, delivered}, {5, hauled}};
    for (const auto &[source, id] : bills)
        EXPECT_EQ(parties(source, id), named) << source;

    acc().exec("update st_inout set departmentid = null, salesmanid = null where referbilltype > 0");
    applyAccountSetStep(acc(), "1481-stock-generated-bill-parties");
    for (const auto &[source, id] : bills)
        EXPECT_EQ(parties(source, id), named) << "upgraded " << source;
    EXPECT_EQ(count("select count(*) from st_inout where referbilltype = 0 and departmentid is null"), 1)
        << "the stock-in of no source names none";
}

// The units a customer sent back at the sign-in come in by the return bill, which rests
// on the goods having left: while it stands, open or audited, the stock keeper cannot
// take the order's out bill back (the units would come into the store twice); once the
// sign-in is undone, he can.
TEST_P(DeliveryTest, TheOutBillStaysAuditedWhileItsReturnStands)
{
    ASSERT_EQ(stockIn(10), QString());
    const qint64 id = inAudit();
    const qint64 out = generated(4, id);
    ASSERT_EQ(auditStock(out).status, S_OK_);
    ASSERT_DOUBLE_EQ(stock(), 8);
    ASSERT_EQ(signIn(id, "1"), QString());
    const qint64 back = generated(24, id);
    ASSERT_GT(back, 0);
    const QString code = value(id, "billcode").toString();
    const QString backCode = acc().scalar("select billcode from st_inout where inoutid = ?", {back}).toString();
    const QString refusal =
        QStringLiteral("配送单【%1】签收退回的入库单【%2】已生成，请先取消签收！").arg(code, backCode);

    // Open return bill, then audited: the out bill stays audited either way.
    for (const bool audited : {false, true}) {
        if (audited)
            ASSERT_EQ(auditStock(back).status, S_OK_);
        const double before = stock();
        const Answer a = unauditStock(out);
        EXPECT_NE(a.status, S_OK_) << "return bill audited " << audited;
        EXPECT_EQ(a.result.value(0), refusal);
        EXPECT_EQ(acc().scalar("select billstate from st_inout where inoutid = ?", {out}).toInt(), 1);
        EXPECT_DOUBLE_EQ(stock(), before);
        EXPECT_DOUBLE_EQ(acc().scalar("select outqty from ex_expressdetail where expressid = ?", {id}).toDouble(), 2);
    }
    EXPECT_DOUBLE_EQ(stock(), 9) << "two left, one came back";

    // The sign-in undone (its return bill first taken back), the out bill may follow.
    ASSERT_EQ(unauditStock(back).status, S_OK_);
    ASSERT_EQ(step(id, 4).status, S_OK_);
    ASSERT_EQ(generated(24, id), 0);
    const Answer a = unauditStock(out);
    EXPECT_EQ(a.status, S_OK_) << a.result.value(0).toStdString();
    EXPECT_DOUBLE_EQ(stock(), 10);
    EXPECT_DOUBLE_EQ(acc().scalar("select outqty from ex_expressdetail where expressid = ?", {id}).toDouble(), 0);
}

// Without installrefersale an installation counts the machines of its sale row that left
// the store: the out bill that delivered them stays audited while a live order made from
// the sale row or from the delivery row counts them.
TEST_P(DeliveryTest, TheOutBillStaysAuditedWhileItsMachinesAreInstalled)
{
    struct Case {
        const char *name;
        int referSale; // installrefersale
        int referType; // the order's source: 1 the sale row, 4 the delivery row
        int installState;
        bool refused;
    };
    const Case cases[] = {
        {"an order of the delivery row", 0, 4, 0, true},
        {"an order of the sale row", 0, 1, 1, true},
        {"a cancelled order", 0, 4, 20, false},
        {"orders counting the sale's quantity", 1, 4, 0, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        acc().exec("update xt_accountset set installrefersale = ?", {c.referSale});
        ASSERT_EQ(stockIn(2), QString());
        const qint64 saleRow = saleToDeliver("XS1").row;
        Row quoted;
        quoted.referType = 1;
        quoted.referId = saleRow;
        const qint64 id = created({quoted});
        ASSERT_EQ(step(id, 1).status, S_OK_);
        const qint64 out = generated(4, id);
        ASSERT_EQ(auditStock(out).status, S_OK_);
        acc().insert("insert into is_install (billcode, billstate, customerid, referbilltype, referbillid) values "
                     "('AZ1', ?, ?, ?, ?)",
                     {c.installState, customer, c.referType, c.referType == 1 ? saleRow : firstRow(id)}, "installid");
        const double before = stock();
        const Answer a = unauditStock(out);
        const double moved =
            acc().scalar("select outinqty from ss_saledetail where saledetailid = ?", {saleRow}).toDouble();
        if (c.refused) {
            EXPECT_NE(a.status, S_OK_);
            EXPECT_EQ(a.result.value(0), QStringLiteral("配送单【%1】出库的机器已登记安装单，不能反审核！")
                                             .arg(value(id, "billcode").toString()));
            EXPECT_EQ(acc().scalar("select billstate from st_inout where inoutid = ?", {out}).toInt(), 1);
            EXPECT_DOUBLE_EQ(stock(), before);
            EXPECT_DOUBLE_EQ(moved, 2);
        } else {
            EXPECT_EQ(a.status, S_OK_) << a.result.value(0).toStdString();
            EXPECT_DOUBLE_EQ(stock(), before + 2);
            EXPECT_DOUBLE_EQ(moved, 0);
        }
    }
}

// The out bill of a 送货 order stays audited while an audited sale return quoting a sale
// row it delivered has brought goods back in, or is still to bring them (its stock bill
// open): taken back, they would be in stock twice. An open return is asked again at its
// audit.
TEST_P(DeliveryTest, TheOutBillStaysAuditedWhileASaleReturnHasBroughtItsGoodsBack)
{
    const struct {
        const char *name;
        int returnState;
        const char *broughtBack;
        bool refused;
    } cases[] = {
        {"a return whose goods are back", 1, "2", true},
        {"a return of one of the two", 1, "1", true},
        {"a return whose goods are not back yet", 1, "0", true},
        {"an open return", 0, "0", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(stockIn(2), QString());
        const qint64 saleRow = saleToDeliver("XS1").row;
        Row quoted;
        quoted.referType = 1;
        quoted.referId = saleRow;
        const qint64 id = created({quoted});
        ASSERT_EQ(step(id, 1).status, S_OK_);
        const qint64 out = generated(4, id);
        ASSERT_EQ(auditStock(out).status, S_OK_);
        const qint64 back = acc().insert("insert into ss_sale (billcode, billtype, billstate, customerid) values "
                                         "('XT1', 1, ?, ?)",
                                         {c.returnState, customer}, "saleid");
        acc().insert("insert into ss_saledetail (saleid, goodsid, storeid, qty, outinqty, referbilltype, referbillid) "
                     "values (?, ?, ?, 2, ?, 2, ?)",
                     {back, goods, store, QString::fromLatin1(c.broughtBack), saleRow}, "saledetailid");
        const double before = stock();
        const Answer a = unauditStock(out);
        if (c.refused) {
            EXPECT_EQ(a.result.value(0), QStringLiteral("配送单【%1】出库的产品【空调】已退货入库，不能反审核！")
                                             .arg(value(id, "billcode").toString()));
            EXPECT_EQ(acc().scalar("select billstate from st_inout where inoutid = ?", {out}).toInt(), 1);
            EXPECT_DOUBLE_EQ(stock(), before);
        } else {
            EXPECT_EQ(a.status, S_OK_) << a.result.value(0).toStdString();
            EXPECT_DOUBLE_EQ(stock(), before + 2);
        }
        acc().exec("delete from ss_saledetail where saleid = ?", {back});
        acc().exec("delete from ss_sale where saleid = ?", {back});
    }
}

// A sale return whose goods a 拉货 order hauled back counts them as back on the sale row
// it quotes: the 送货 order that took them out keeps its out bill audited, or the units
// would be in stock twice; also once the pull's in bill is taken back, as the audited
// return still takes them back and its pull would haul them in again.
TEST_P(DeliveryTest, ASaleReturnHauledBackKeepsTheOutBillOfItsDeliveryAudited)
{
    ASSERT_EQ(stockIn(2), QString());
    const qint64 saleRow = saleToDeliver("XS1").row;
    Row delivered;
    delivered.referType = 1;
    delivered.referId = saleRow;
    const qint64 delivery = created({delivered});
    ASSERT_EQ(step(delivery, 1).status, S_OK_);
    const qint64 out = generated(4, delivery);
    ASSERT_EQ(auditStock(out).status, S_OK_);
    ASSERT_DOUBLE_EQ(stock(), 0);

    const qint64 back = acc().insert("insert into ss_sale (billcode, billtype, billstate, customerid) values "
                                     "('XT1', 1, 1, ?)",
                                     {customer}, "saleid");
    const qint64 backRow = acc().insert("insert into ss_saledetail (saleid, goodsid, storeid, qty, costprice, deliver, "
                                        "referbilltype, referbillid) values (?, ?, ?, 2, 100, 1, 2, ?)",
                                        {back, goods, store, saleRow}, "saledetailid");
    Row hauled;
    hauled.referType = 3;
    hauled.referId = backRow;
    const qint64 pull = created({hauled}, 1);
    ASSERT_EQ(step(pull, 1).status, S_OK_);
    const qint64 in = generated(5, pull);
    ASSERT_EQ(auditStock(in).status, S_OK_);
    ASSERT_DOUBLE_EQ(stock(), 2);

    const Answer refused = unauditStock(out);
    EXPECT_EQ(refused.result.value(0), QStringLiteral("配送单【%1】出库的产品【空调】已退货入库，不能反审核！")
                                           .arg(value(delivery, "billcode").toString()));
    EXPECT_DOUBLE_EQ(stock(), 2);

    ASSERT_EQ(unauditStock(in).status, S_OK_);
    EXPECT_DOUBLE_EQ(stock(), 0);
    EXPECT_EQ(unauditStock(out).result.value(0), refused.result.value(0));
    EXPECT_DOUBLE_EQ(stock(), 0);
    ASSERT_EQ(auditStock(in).status, S_OK_);
    EXPECT_DOUBLE_EQ(stock(), 2);
}

// The goods a 拉货 order hauled in for a purchase receipt stay in while an audited return
// quoting the receipt row has taken them out to the provider: the un-audit of the in bill
// would take them out a second time (four hauled, three returned, the store left at
// minus three).
TEST_P(DeliveryTest, ThePullBillStaysAuditedWhileAPurchaseReturnHasTakenItsGoodsOut)
{
    const struct {
        const char *name;
        int returnState;
        const char *takenOut;
        bool refused;
    } cases[] = {
        {"a return whose goods are out", 1, "3", true},
        {"a return of all four", 1, "4", true},
        {"a return whose goods have not left yet", 1, "0", false},
        {"an open return", 0, "0", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const qint64 receipt = acc().insert(
            "insert into pp_purchase (billcode, billtype, billstate) values ('CG1', 0, 1)", {}, "purchaseid");
        const qint64 receiptRow = acc().insert("insert into pp_purchasedetail (purchaseid, goodsid, storeid, qty, "
                                               "newprice, pull) values (?, ?, ?, 4, 100, 1)",
                                               {receipt, goods, store}, "purchasedetailid");
        Row hauled;
        hauled.qty = QStringLiteral("4");
        hauled.referType = 2;
        hauled.referId = receiptRow;
        const qint64 id = created({hauled}, 1);
        ASSERT_EQ(step(id, 1).status, S_OK_);
        const qint64 in = generated(5, id);
        const double before = stock();
        ASSERT_EQ(auditStock(in).status, S_OK_);
        ASSERT_DOUBLE_EQ(stock(), before + 4);
        ASSERT_DOUBLE_EQ(
            acc().scalar("select outinqty from pp_purchasedetail where purchasedetailid = ?", {receiptRow}).toDouble(),
            4);
        const qint64 back = acc().insert("insert into pp_purchase (billcode, billtype, billstate) values ('CT1', 1, ?)",
                                         {c.returnState}, "purchaseid");
        acc().insert("insert into pp_purchasedetail (purchaseid, goodsid, storeid, qty, outinqty, referbilltype, "
                     "referbillid) values (?, ?, ?, 4, ?, 2, ?)",
                     {back, goods, store, QString::fromLatin1(c.takenOut), receiptRow}, "purchasedetailid");
        const Answer a = unauditStock(in);
        if (c.refused) {
            EXPECT_EQ(a.result.value(0), QStringLiteral("配送单【%1】入库的产品【空调】已退货出库，不能反审核！")
                                             .arg(value(id, "billcode").toString()));
            EXPECT_EQ(acc().scalar("select billstate from st_inout where inoutid = ?", {in}).toInt(), 1);
            EXPECT_DOUBLE_EQ(stock(), before + 4);
            EXPECT_DOUBLE_EQ(
                acc()
                    .scalar("select outinqty from pp_purchasedetail where purchasedetailid = ?", {receiptRow})
                    .toDouble(),
                4);
        } else {
            EXPECT_EQ(a.status, S_OK_) << a.result.value(0).toStdString();
            EXPECT_DOUBLE_EQ(stock(), before);
        }
        acc().exec("delete from pp_purchasedetail where purchaseid = ?", {back});
        acc().exec("delete from pp_purchase where purchaseid = ?", {back});
    }
}

// The goods of a 送货 order are held once while they wait to leave: by the order in
// dispatch, then by its open stock-out bill, and by nothing once that bill is audited.
TEST_P(DeliveryTest, GoodsWaitingToLeaveAreHeldOnce)
{
    ASSERT_EQ(stockIn(10), QString());
    const qint64 id = created();
    EXPECT_DOUBLE_EQ(held(), 2) << "in dispatch";
    ASSERT_EQ(step(id, 1).status, S_OK_);
    EXPECT_DOUBLE_EQ(held(), 2) << "in audit, its stock-out bill open";
    ASSERT_EQ(step(id, 9).status, S_OK_);
    EXPECT_DOUBLE_EQ(held(), 2) << "passed, its stock-out bill still open";
    const Answer audited = auditStock(generated(4, id));
    ASSERT_EQ(audited.status, S_OK_) << audited.result.value(0).toStdString();
    EXPECT_DOUBLE_EQ(held(), 0) << "gone out";
}

// A 送货 row quoting a sale-out row: the sale row holds its goods until the delivery
// moves them, and neither the order nor its open stock-out bill holds them again.
TEST_P(DeliveryTest, GoodsOfAQuotedSaleRowAreHeldByTheSaleAlone)
{
    ASSERT_EQ(stockIn(10), QString());
    const qint64 saleRow = saleToDeliver("XS1").row; // 5 sold, to be delivered
    EXPECT_DOUBLE_EQ(held(), 5) << "sold";
    Row quoted;
    quoted.referType = 1;
    quoted.referId = saleRow;
    const qint64 id = created({quoted}); // 2 of them on the way
    EXPECT_DOUBLE_EQ(held(), 5) << "in dispatch";
    ASSERT_EQ(step(id, 1).status, S_OK_);
    EXPECT_DOUBLE_EQ(held(), 5) << "in audit, its stock-out bill open";
    ASSERT_EQ(step(id, 9).status, S_OK_);
    EXPECT_DOUBLE_EQ(held(), 5) << "passed, its stock-out bill still open";
    const Answer audited = auditStock(generated(4, id));
    ASSERT_EQ(audited.status, S_OK_) << audited.result.value(0).toStdString();
    EXPECT_DOUBLE_EQ(held(), 3) << "2 gone out";
}

TEST_P(DeliveryTest, SettlementsPostAndTheirUndoWithdraws)
{
    const qint64 id = created({Row{}}, 0);
    ASSERT_EQ(edit(id, "replaceamount=30").status, S_OK_);
    ASSERT_EQ(step(id, 1).status, S_OK_);

    ASSERT_EQ(step(id, 5, "shopamount=12.5").status, S_OK_);
    EXPECT_EQ(item(0, 5, id, "companyid").toLongLong(), shop);
    EXPECT_DOUBLE_EQ(item(0, 5, id, "totalamount").toDouble(), 12.5);
    EXPECT_EQ(value(id, "shopchargeflag").toInt(), 1);
    EXPECT_NE(step(id, 5, "shopamount=1").status, S_OK_) << "settled once";

    ASSERT_EQ(step(id, 7, "deliveryamount=40").status, S_OK_);
    EXPECT_EQ(item(1, 25, id, "companyid").toLongLong(), logistics);
    EXPECT_DOUBLE_EQ(item(1, 25, id, "totalamount").toDouble(), 40);

    ASSERT_EQ(step(id, 9).status, S_OK_);
    EXPECT_EQ(item(0, 44, id, "companyid").toLongLong(), logistics);
    EXPECT_DOUBLE_EQ(item(0, 44, id, "totalamount").toDouble(), 30);
    EXPECT_DOUBLE_EQ(ledgertest::partnerFigure(acc(), "ar", logistics), 30);
    EXPECT_DOUBLE_EQ(ledgertest::partnerFigure(acc(), "ap", logistics), 40);

    ASSERT_EQ(step(id, 13).status, S_OK_);
    EXPECT_FALSE(item(0, 44, id, "counteractid").isValid() && !item(0, 44, id, "counteractid").isNull());
    ASSERT_EQ(step(id, 6).status, S_OK_);
    ASSERT_EQ(step(id, 8).status, S_OK_);
    EXPECT_EQ(count("select count(*) from ac_counteract where referbillid = ?", {id}), 0);
    EXPECT_DOUBLE_EQ(ledgertest::partnerFigure(acc(), "ar", shop), 0);
    EXPECT_DOUBLE_EQ(ledgertest::partnerFigure(acc(), "ap", logistics), 0);
    EXPECT_EQ(ledgertest::unexplained(acc()), QStringList());

    // A settlement needs its partner.
    const qint64 bare = inAudit();
    acc().exec("update ex_express set deliveryid = null where expressid = ?", {bare});
    EXPECT_NE(step(bare, 7, "deliveryamount=5").status, S_OK_);
}

// The settlements' items are the order's, whoever settles: the shop's receivable, the
// logistics company's payable and the amount it collected are the registering clerk's
// (their maker), so that under 2700202 he finds them in the item lists (the picker and
// the due list) and the clerk of the audit desk who settled and passed it does not.
TEST_P(DeliveryTest, TheSettlementsItemsAreTheRegisteringClerks)
{
    const qint64 clerk = salesmanWith({"0500103", "2700202"}, QStringLiteral("登记甲"));
    const qint64 settler = operatorWith({"0600104", "0700106", "0700108", "0700110"}, QStringLiteral("结算乙"));
    actAs(clerk);
    const Answer made = create({Row{}}, 0, QStringLiteral(",salesmanid"), QStringLiteral(",%1").arg(clerk));
    ASSERT_EQ(made.status, S_OK_) << made.result.value(0).toStdString();
    const qint64 id = made.result.value(2).toLongLong();
    ASSERT_EQ(value(id, "opid").toLongLong(), clerk);
    acc().exec("update ex_express set replaceamount = 30 where expressid = ?", {id});

    actAs(settler);
    for (const auto &[kind, set] : {std::pair{1, QString()}, std::pair{5, QStringLiteral("shopamount=12.5")},
                                    std::pair{7, QStringLiteral("deliveryamount=40")}, std::pair{9, QString()}}) {
        const Answer a = step(id, kind, set);
        ASSERT_EQ(a.status, S_OK_) << kind << ": " << a.result.value(0).toStdString();
    }
    for (const auto &[side, type] : {std::pair{0, 5}, std::pair{1, 25}, std::pair{0, 44}}) {
        SCOPED_TRACE(type);
        EXPECT_EQ(item(side, type, id, "opid").toLongLong(), clerk);
    }

    const QVariant group = acc().scalar("select authorityid from aa_staffauthority where staffid = ?", {settler});
    acc().exec("insert into xt_authoritydetail (authorityid, tablecode) values (?, '2700202')", {group});
    const QString items = QStringLiteral(" a.referbillid=%1 and a.chargetype in (5, 25, 44)").arg(id);
    auto makers = [&](qint64 who, int query) {
        actAs(who);
        const Answer a = simple(AA_Query, {"0", "0", QString::number(query), "1", items});
        EXPECT_EQ(a.status, S_OK_) << a.result.value(0).toStdString();
        QStringList out;
        const RowPacket &rows = fx->session().queryClt;
        for (int i = 0; i < rows.rows.size(); ++i)
            out << rows.value(i, QStringLiteral("by_op")).toString();
        return out;
    };
    for (int query : {58, 151}) {
        SCOPED_TRACE(query);
        EXPECT_EQ(makers(clerk, query), QStringList(3, QStringLiteral("登记甲")));
        EXPECT_EQ(makers(settler, query), QStringList());
    }
}

// The print count rises by one per print; a reprint by an operator bound by 2702402
// (administrators too) uses up an approval of purpose 3.
TEST_P(DeliveryTest, AReprintNeedsALiveApprovalOfItsPurpose)
{
    const qint64 id = created();
    auto print = [&] {
        return simple(AA_Update1, {"ex_express", "printqty1=printqty1+1", "", "", QStringLiteral("expressid=%1").arg(id),
                                   "0"});
    };
    // Given by an authoriser on file who holds what the approval lends.
    auto approve = [&](bool administrator, const QString &codes, ApprovalPurpose purpose) {
        const qint64 authoriser = operatorWith(codes.split(QLatin1Char('-'), Qt::SkipEmptyParts));
        if (administrator)
            acc().exec("update xt_authority set sysflag = 1 where authorityid in "
                       "(select authorityid from aa_staffauthority where staffid = ?)",
                       {authoriser});
        recordDiscountApproval(fx->session(),
                               DiscountApproval{authoriser, {}, codes, administrator, fx->clock().now(), purpose});
    };
    const qint64 bound = operatorWith({"0600106", "2702402"});
    actAs(bound);
    ASSERT_EQ(print().status, S_OK_) << "the first print needs nothing";
    EXPECT_NE(print().status, S_OK_);
    approve(false, QStringLiteral("0600106"), ApprovalPurpose::LowestDiscount);
    EXPECT_NE(print().status, S_OK_) << "another purpose's approval";
    approve(false, QStringLiteral("0600106-2702402"), ApprovalPurpose::Reprint);
    EXPECT_NE(print().status, S_OK_) << "given by someone bound himself";
    approve(false, QStringLiteral("0600106"), ApprovalPurpose::Reprint);
    EXPECT_EQ(print().status, S_OK_);
    EXPECT_NE(print().status, S_OK_) << "used up";
    EXPECT_EQ(value(id, "printqty1").toInt(), 2);

    actAs(1, true);
    EXPECT_NE(print().status, S_OK_) << "administrators are bound too";
    approve(true, {}, ApprovalPurpose::Reprint);
    EXPECT_EQ(print().status, S_OK_);
    EXPECT_EQ(value(id, "printqty1").toInt(), 3);

    actAs(operatorWith({"0600106"}));
    EXPECT_EQ(print().status, S_OK_) << "an operator free of 2702402 reprints";
    actAs(operatorWith({"0600103"}));
    EXPECT_NE(print().status, S_OK_) << "no print right";
    EXPECT_NE(simple(AA_Update1, {"ex_express", "billstate=2", "", "", QStringLiteral("expressid=%1").arg(id), "0"})
                  .status,
              S_OK_);
    EXPECT_EQ(value(id, "printqty1").toInt(), 4);
    EXPECT_EQ(state(id), 0);
}

// A print refused because one of its orders lies outside the operator's scope prints
// nothing and leaves the reprint approval for the next print.
TEST_P(DeliveryTest, ARefusedPrintLeavesTheReprintApproval)
{
    const qint64 bound = operatorWith({"0600106", "2702402", "2700202"});
    const qint64 mine = created(), theirs = created();
    acc().exec("update ex_express set salesmanid = ?, printqty1 = 1 where expressid = ?", {bound, mine});
    // Rewritten after it, so that both backends meet the operator's order first.
    acc().exec("update ex_express set remark = '别家' where expressid = ?", {theirs});
    actAs(bound);
    recordDiscountApproval(fx->session(), DiscountApproval{operatorWith({"0600106"}),
                                                           {},
                                                           QStringLiteral("0600106"),
                                                           false,
                                                           fx->clock().now(),
                                                           ApprovalPurpose::Reprint});
    const Answer both = simple(AA_Update1, {"ex_express", "printqty1=printqty1+1", "", "",
                                            QStringLiteral("expressid in (%1,%2)").arg(mine).arg(theirs), "0"});
    EXPECT_NE(both.status, S_OK_);
    EXPECT_EQ(value(mine, "printqty1").toInt(), 1);
    const Answer one = simple(
        AA_Update1, {"ex_express", "printqty1=printqty1+1", "", "", QStringLiteral("expressid=%1").arg(mine), "0"});
    EXPECT_EQ(one.status, S_OK_) << one.result.value(0).toStdString();
    EXPECT_EQ(value(mine, "printqty1").toInt(), 2);
}

// A sale-out row quoted by a delivery: what the delivery's generated bill moves counts
// as moved for the sale row too, and its un-audit takes it back; what the sign-in sent
// back is out no more once its return bill brought it in.
TEST_P(DeliveryTest, TheQuotedRowCountsWhatItsDeliveryMoved)
{
    ASSERT_EQ(stockIn(10), QString());
    const qint64 saleRow = saleToDeliver("XS1").row;
    auto moved = [&] {
        return acc().scalar("select outinqty from ss_saledetail where saledetailid = ?", {saleRow}).toDouble();
    };
    Row quoted;
    quoted.referType = 1;
    quoted.referId = saleRow;
    const qint64 id = created({quoted});
    ASSERT_EQ(step(id, 1).status, S_OK_);
    EXPECT_DOUBLE_EQ(moved(), 0) << "nothing moved before the stock keeper's audit";
    const qint64 out = generated(4, id);
    const Answer audited = auditStock(out);
    ASSERT_EQ(audited.status, S_OK_) << audited.result.value(0).toStdString();
    EXPECT_DOUBLE_EQ(moved(), 2);
    EXPECT_DOUBLE_EQ(acc().scalar("select outqty from ex_expressdetail where expressid = ?", {id}).toDouble(), 2);

    // A unit sent back at the sign-in is out no more once it came in.
    ASSERT_EQ(signIn(id, "1"), QString());
    EXPECT_DOUBLE_EQ(moved(), 2) << "on its way in";
    const qint64 back = generated(24, id);
    ASSERT_EQ(auditStock(back).status, S_OK_);
    EXPECT_DOUBLE_EQ(moved(), 1);

    // The out bill's un-audit lowers it again (the return taken back first: it rests on it).
    ASSERT_EQ(unauditStock(back).status, S_OK_);
    EXPECT_DOUBLE_EQ(moved(), 2);
    ASSERT_EQ(step(id, 4).status, S_OK_);
    EXPECT_DOUBLE_EQ(moved(), 2);
    const Answer undone = simple(AA_NoPassDelBill, {"2", "0", "0", QString::number(out), "1"});
    ASSERT_EQ(undone.status, S_OK_) << undone.result.value(0).toStdString();
    EXPECT_DOUBLE_EQ(moved(), 0);
}

// What deliveries of parts of a unit move adds up on the quoted row as exactly as its
// quantities do: 0.1 and 0.2 moved are 0.3, and both taken back leave nothing moved (a
// remainder of 5.6e-17 would hold the sale's un-audit as moved).
TEST_P(DeliveryTest, TheQuotedRowsMovedQuantityAddsUpExactly)
{
    ASSERT_EQ(stockIn(10), QString());
    const SaleRow sale = saleToDeliver("XS1");
    auto movedIs = [&](const char *qty) {
        return count(QStringLiteral("select count(*) from ss_saledetail where saledetailid = %1 and outinqty = %2")
                         .arg(sale.row)
                         .arg(QLatin1String(qty))) == 1;
    };
    QList<qint64> outs;
    for (const char *qty : {"0.1", "0.2"}) {
        Row part;
        part.qty = QString::fromLatin1(qty);
        part.referType = 1;
        part.referId = sale.row;
        const qint64 id = created({part});
        ASSERT_EQ(step(id, 1).status, S_OK_);
        outs << generated(4, id);
        const Answer audited = auditStock(outs.last());
        ASSERT_EQ(audited.status, S_OK_) << audited.result.value(0).toStdString();
    }
    EXPECT_TRUE(movedIs("0.3")) << acc()
                                       .scalar("select outinqty from ss_saledetail where saledetailid = ?", {sale.row})
                                       .toString()
                                       .toStdString();
    for (const qint64 out : outs) {
        const Answer undone = simple(AA_NoPassDelBill, {"2", "0", "0", QString::number(out), "1"});
        ASSERT_EQ(undone.status, S_OK_) << undone.result.value(0).toStdString();
    }
    EXPECT_TRUE(movedIs("0")) << acc()
                                     .scalar("select outinqty from ss_saledetail where saledetailid = ?", {sale.row})
                                     .toString()
                                     .toStdString();
}

// 回访客户 of the audit desk: a visit (family 5, kind 0) of an order in audit that is not
// cancelled, by a holder of 0700103; 删除回访单 (step 15, named by the visit) leaves the
// order visited while another visit is left.
TEST_P(DeliveryTest, AReturnVisitOfAnOrderInAuditAndItsDelete)
{
    const qint64 department = acc().insert("insert into aa_department (name) values ('客服部')", {}, "departmentid");
    const qint64 type = acc().insert("insert into aa_visittype (name) values ('电话')", {}, "visittypeid");
    const qint64 title = acc().insert("insert into aa_visittitle (name, useflag) values ('服务态度', 0)", {},
                                      "visittitleid");
    const qint64 content = acc().insert("insert into aa_visitcontent (name, amount, visittitleid) values ('满意', 0, ?)",
                                        {title}, "visitcontentid");
    // The sign-in clerk visits too: the visitor is one with the visitor flag.
    acc().exec("update aa_staff set visit = 1 where staffid = ?", {signer});
    auto visit = [&](qint64 orderId) {
        const QStringList head = {"5", "0", "1", "0", "visitid",
                                  "billdate,departmentid,visitmanid,visittypeid,linkman,referbillid,billtype",
                                  QStringLiteral("'2026-12-18',%1,%2,%3,'王',%4,0").arg(department).arg(signer).arg(type).arg(orderId),
                                  "1", "0", "0", "1", "0", ""};
        return call(AA_EditBill,
                    {texts(head),
                     texts({"visitcontentid", QString::number(content), "visitdetailid=0", QString(), "visitdetailid",
                            QString()}),
                     texts({QString()}), texts({QString()}), QVariant()},
                    4);
    };
    auto removeVisit = [&](qint64 visitId) {
        return save({"4", "15", "0", QString::number(visitId), "visitid", "", "", "0", "0", "0", "1", "1", ""});
    };
    const qint64 open = created(), gone = cancelled(), id = inAudit();
    const qint64 bare = operatorWith({"0700102"}), visitor = operatorWith({"0700102", "0700103"});
    struct Case {
        const char *what;
        qint64 who; // 0: the administrator
        qint64 order;
    } refused[] = {
        {"an order in dispatch", 0, open},
        {"a cancelled order in audit", 0, gone},
        {"without 0700103", bare, id},
    };
    for (const Case &c : refused) {
        SCOPED_TRACE(c.what);
        if (c.who)
            actAs(c.who);
        EXPECT_NE(visit(c.order).status, S_OK_);
        actAs(1, true);
    }
    EXPECT_EQ(count("select count(*) from aa_visit"), 0);

    actAs(visitor);
    const Answer first = visit(id);
    ASSERT_EQ(first.status, S_OK_) << first.result.value(0).toStdString();
    ASSERT_EQ(visit(id).status, S_OK_);
    EXPECT_EQ(value(id, "visited").toInt(), 1);
    const QList<qint64> visits = [&] {
        QList<qint64> out;
        for (const auto &r : acc().query("select visitid from aa_visit order by visitid").rows)
            out << r.value(0).toLongLong();
        return out;
    }();
    ASSERT_EQ(visits.size(), 2);
    // A saved visit stays as it was saved: a later save of its header or of a new result
    // row is refused (the save takes visits only as new ones).
    const QStringList changes[] = {
        {"5", "0", "2", QString::number(visits[0]), "visitid", "", "linkman='李'", "0", "0", "0", "1", "0", ""},
        {"5", "0", "0", QString::number(visits[0]), "visitid", "", "", "1", "0", "0", "1", "0", ""},
    };
    for (const QStringList &change : changes) {
        const Answer a = call(AA_EditBill,
                              {texts(change),
                               texts({"visitcontentid,visitid", QStringLiteral("%1,%2").arg(content).arg(visits[0]),
                                      "visitdetailid=0", QString(), "visitdetailid", QString()}),
                               texts({QString()}), texts({QString()}), QVariant()},
                              4);
        EXPECT_EQ(a.status, E_FAIL_);
        EXPECT_EQ(a.result.value(0), QStringLiteral("保存失败！"));
    }
    EXPECT_EQ(acc().scalar("select linkman from aa_visit where visitid = ?", {visits[0]}).toString(),
              QStringLiteral("王"));
    EXPECT_EQ(count("select count(*) from aa_visitdetail where visitid = ?", {visits[0]}), 1);

    actAs(bare);
    EXPECT_NE(removeVisit(visits[0]).status, S_OK_) << "删除回访单 needs 0700103";
    actAs(visitor);
    const qint64 installVisit = acc().insert("insert into aa_visit (billcode, billtype, referbillid) values "
                                             "('HFX', 1, ?)",
                                             {id}, "visitid");
    EXPECT_NE(removeVisit(installVisit).status, S_OK_) << "another kind's visit";
    ASSERT_EQ(removeVisit(visits[0]).status, S_OK_);
    EXPECT_EQ(value(id, "visited").toInt(), 1) << "another visit is left";
    ASSERT_EQ(removeVisit(visits[1]).status, S_OK_);
    EXPECT_EQ(value(id, "visited").toInt(), 0);
    EXPECT_EQ(count("select count(*) from aa_visitdetail"), 0);
    actAs(1, true);
    ASSERT_EQ(step(id, 9).status, S_OK_);
    EXPECT_NE(visit(id).status, S_OK_) << "a finished order is not visited";

    // A visited order sent back to dispatch and deleted takes its visits with it; the
    // other kind's visit of the same number stays.
    const qint64 back = inAudit();
    actAs(visitor);
    ASSERT_EQ(visit(back).status, S_OK_);
    actAs(1, true);
    ASSERT_EQ(step(back, 12).status, S_OK_) << "返回调度";
    const Answer removed = step(back, 10);
    ASSERT_EQ(removed.status, S_OK_) << removed.result.value(0).toStdString();
    EXPECT_EQ(count("select count(*) from aa_visit where billtype = 0 and referbillid = ?", {back}), 0);
    EXPECT_EQ(count("select count(*) from aa_visitdetail where visitid not in (select visitid from aa_visit)"), 0);
    EXPECT_EQ(count("select count(*) from aa_visit where visitid = ?", {installVisit}), 1);
}

// A sign-in's changed rows are rows of the order signed: one of another order, or one
// that is not there, is refused, and neither order is signed nor its row written (the
// sign-in went through with the clerk's returned quantity dropped).
TEST_P(DeliveryTest, ASignInChangesOnlyRowsOfItsOrder)
{
    const qint64 other = inAudit();
    const qint64 otherRow = firstRow(other);
    const struct {
        const char *what;
        std::function<qint64(qint64 id)> row;
    } cases[] = {
        {"a row of another order", [&](qint64) { return otherRow; }},
        {"a row that is not there", [&](qint64 id) { return firstRow(id) + 1000; }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const qint64 id = inAudit();
        const qint64 row = c.row(id);
        const int lines = logLines();
        const Answer a = save(
            head(3, 2, id, {}, QStringLiteral("signmanid=%1,signtime='2026-03-02 10:00:00'").arg(signer), 0, 1, 0, 1),
            {},
            {QStringLiteral("factqty=0,remark='退回'"), QString::number(row), "0",
             QStringLiteral("expressdetailid=%1").arg(row)});
        EXPECT_EQ(a.status, E_FAIL_);
        EXPECT_EQ(a.result.value(0), QStringLiteral("明细记录不存在，请刷新后重试！"));
        EXPECT_EQ(value(id, "signflag").toInt(), 0);
        EXPECT_TRUE(value(id, "signmanid").isNull());
        EXPECT_EQ(value(other, "signflag").toInt(), 0);
        EXPECT_EQ(count("select count(*) from ex_expressdetail where remark = '退回'"), 0);
        EXPECT_EQ(logLines(), lines);
    }
    // Its own row is written.
    const qint64 id = inAudit();
    const Answer own = save(head(3, 2, id, {}, QStringLiteral("signmanid=%1").arg(signer), 0, 1, 0, 1), {},
                            {QStringLiteral("remark='退回'"), QString::number(firstRow(id)), "0",
                             QStringLiteral("expressdetailid=%1").arg(firstRow(id))});
    ASSERT_EQ(own.status, S_OK_) << own.result.value(0).toStdString();
    EXPECT_EQ(count("select count(*) from ex_expressdetail where remark = '退回' and expressid = ?", {id}), 1);
}

// A machine installed is at the customer's: a row of 2 machines that one live
// installation order counts sends back 1 at the sign-in, not 2; counted by two, none.
// A cancelled installation order counts no machine; a row sending nothing back is signed.
TEST_P(DeliveryTest, ASignInSendsBackNoMachineAnInstallationCounts)
{
    acc().exec("update aa_goods set goodsflag = 1 where goodsid = ?", {goods});
    Row kept;
    kept.outinflag = QStringLiteral("0"); // what came back is then at most the quantity
    const struct {
        const char *what;
        QList<int> installs; // the states of the orders made from the row
        const char *back;
        QString refusal; // empty: signed
    } cases[] = {
        {"none registered", {}, "2", {}},
        {"one registered, one back", {0}, "1", {}},
        {"one registered, both back", {0}, "2", QStringLiteral("第1行的机器已登记安装单，退回数量不能超过1！")},
        {"two registered, one back", {0, 1}, "1", QStringLiteral("第1行的机器已登记安装单，退回数量不能超过0！")},
        {"one registered and one cancelled, one back", {0, 20}, "1", {}},
        {"more registered than the row holds (an older account set), none back", {0, 0, 0}, "0", {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const qint64 id = created({kept});
        ASSERT_EQ(step(id, 1).status, S_OK_);
        for (const int s : c.installs)
            installedFrom(id, s);
        const int lines = logLines();
        EXPECT_EQ(signIn(id, QString::fromLatin1(c.back)), c.refusal);
        EXPECT_EQ(value(id, "signflag").toInt(), c.refusal.isEmpty() ? 1 : 0);
        EXPECT_EQ(
            acc().scalar("select coalesce(factqty, 0) from ex_expressdetail where expressid = ?", {id}).toDouble(),
            c.refusal.isEmpty() ? QString::fromLatin1(c.back).toDouble() : 0.0);
        EXPECT_EQ(logLines(), lines);
    }
}

// An empty time text is read as 1900-01-01: a sign-in given one for its sign time is
// signed at the server's now, and an arrival time given one has none, as when the
// arrival time is emptied (null). Signed on 1900-01-01, the order fell out of every list
// and report searched by its sign time.
TEST_P(DeliveryTest, AnEmptySignOrArrivalTimeIsNone)
{
    const QDateTime now(QDate(2026, 5, 20), QTime(9, 30));
    fx->clock().set(now);
    const struct {
        QString set;
        QDate signedOn;
    } cases[] = {
        {QStringLiteral("signtime=''"), now.date()},
        {QStringLiteral("signtime='1900-01-01'"), now.date()},
        {QStringLiteral("signtime='',checktime=''"), now.date()},
        {QStringLiteral("signtime='2026-03-02 10:00:00',checktime=''"), QDate(2026, 3, 2)},
        {QStringLiteral("checktime=null"), now.date()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.set.toStdString());
        const qint64 id = inAudit();
        const Answer a = step(id, 3, QStringLiteral("signmanid=%1,").arg(signer) + c.set);
        ASSERT_EQ(a.status, S_OK_) << a.result.value(0).toStdString();
        EXPECT_EQ(dayOf(value(id, "signtime")), c.signedOn);
        EXPECT_TRUE(value(id, "checktime").isNull());
    }
    // An arrival time given stays.
    const qint64 id = inAudit();
    ASSERT_EQ(step(id, 3, QStringLiteral("signmanid=%1,checktime='2026-03-01 08:00:00'").arg(signer)).status, S_OK_);
    EXPECT_EQ(dayOf(value(id, "checktime")), QDate(2026, 3, 1));
}

// A step's or the editor's SET text giving a date column no date or a number column no
// number is the clerk's to mend: refused in his words, the order as it was, no error-log
// line.
TEST_P(DeliveryTest, AValueItsColumnCannotTakeIsRefusedByName)
{
    const QString notADate = QStringLiteral("输入的日期不正确，请重新输入！");
    const QString notANumber = QStringLiteral("输入的数值不正确，请重新输入！");
    const qint64 signing = inAudit();
    const int audited = state(signing);
    const qint64 editing = created();
    const QVariant billdate = value(editing, "billdate");
    const struct {
        bool signIn; // the sign-in step, else the editor's save
        QString set;
        QString message;
    } cases[] = {
        {true, QStringLiteral("signmanid=%1,signtime='abc'").arg(signer), notADate},
        {true, QStringLiteral("signmanid=%1,signtime='2026-02-30'").arg(signer), notADate},
        {true, QStringLiteral("signmanid=%1,signtime='2026-13-01 10:00:00'").arg(signer), notADate},
        {true, QStringLiteral("signmanid=%1,checktime=20260301").arg(signer), notADate},
        {true, QStringLiteral("signmanid='abc',signtime='2026-03-02'"), notANumber},
        {false, QStringLiteral("billdate='2026-02-30'"), notADate},
        {false, QStringLiteral("replaceamount='abc'"), notANumber},
        {false, QStringLiteral("replaceamount='NaN'"), notANumber},
        {false, QStringLiteral("replaceamount=replaceamount/0"), notANumber},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.set.toStdString());
        const int lines = logLines();
        const Answer a = c.signIn ? step(signing, 3, c.set) : edit(editing, c.set);
        EXPECT_EQ(a.status, E_FAIL_);
        EXPECT_EQ(a.result.value(0), c.message);
        EXPECT_EQ(logLines(), lines);
    }
    EXPECT_EQ(state(signing), audited);
    EXPECT_TRUE(value(signing, "signtime").isNull());
    EXPECT_TRUE(value(signing, "signmanid").isNull() || value(signing, "signmanid").toLongLong() == 0);
    EXPECT_EQ(value(editing, "billdate"), billdate);
    EXPECT_EQ(value(editing, "replaceamount").toDouble(), 0.0);
    // The forms the client sends are taken.
    EXPECT_EQ(step(signing, 3, QStringLiteral("signmanid=%1,signtime='2026/03/02 10:00:00'").arg(signer)).status,
              S_OK_);
    EXPECT_EQ(dayOf(value(signing, "signtime")), QDate(2026, 3, 2));
    EXPECT_EQ(edit(editing, QStringLiteral("replaceamount='10'")).status, S_OK_);
    EXPECT_EQ(value(editing, "replaceamount").toDouble(), 10.0);
}

// Query 148 lists a shop while it has an audited order neither shop-settled nor
// cancelled, once however many it has.
TEST_P(DeliveryTest, ShopsAreListedWhileAnOrderWaitsForTheirSettlement)
{
    auto shops = [&] {
        const Answer a = simple(AA_Query, {"0", "0", "148", "1", " a.billstate=1"});
        EXPECT_EQ(a.status, S_OK_) << a.result.value(0).toStdString();
        QStringList out;
        const auto &rows = fx->session().queryClt;
        for (int r = 0; r < rows.rows.size(); ++r)
            out << rows.value(r, QStringLiteral("by_shop")).toString();
        return out;
    };
    created();
    EXPECT_EQ(shops(), QStringList());
    const qint64 first = inAudit(), second = inAudit();
    EXPECT_EQ(shops(), QStringList{QStringLiteral("商场")});
    ASSERT_EQ(step(first, 5, "shopamount=10").status, S_OK_);
    EXPECT_EQ(shops(), QStringList{QStringLiteral("商场")});
    ASSERT_EQ(step(second, 5, "shopamount=0").status, S_OK_);
    EXPECT_EQ(shops(), QStringList());
    cancelled();
    EXPECT_EQ(shops(), QStringList());
}

// An account set whose query desk layout (form 7) came after its layout columns were
// written gets the standard columns of that layout.
TEST_P(DeliveryTest, AnOlderAccountSetGetsTheQueryDeskColumns)
{
    auto columns = [&] {
        QStringList out;
        for (const auto &r : acc().query("select fieldenname, fieldchname, fieldwidth from xt_griddetail where "
                                         "gridid = 7 order by defaultorder")
                                 .rows)
            out << r.value(0).toString() + QLatin1Char('|') + r.value(1).toString() + QLatin1Char('|') +
                       r.value(2).toString();
        return out;
    };
    const QStringList standard = columns();
    ASSERT_GT(standard.size(), 30);
    acc().exec("delete from xt_griddetail where gridid = 7");
    acc().exec("delete from xt_schemasteps where stepid = '1270-delivery-query-layout-columns'");
    const server::SchemaReport r = server::applySchema(acc(), server::SchemaTarget::AccountSet);
    ASSERT_TRUE(r.ok()) << r.error.toStdString();
    EXPECT_EQ(r.applied, QStringList{QStringLiteral("1270-delivery-query-layout-columns")});
    EXPECT_EQ(columns(), standard);
}

INSTANTIATE_TEST_SUITE_P(Backends, DeliveryTest, ::testing::Values(db::Backend::SQLite, db::Backend::PostgreSQL),
                         [](const auto &info) { return vendrel::server::testing::backendName(info.param); });

} // namespace
// A text longer than its column holds (a goods row's 备注 takes 100 characters, 进度备注
// 200) is refused as such, in the registration's rows, the sign-in's rows and a step's
// SET text: nothing written, nothing in the error log.
TEST_P(DeliveryTest, ATextBeyondItsColumnIsRefusedAsTooLong)
{
    const QString tooLong = QStringLiteral("输入内容太长，请重新输入！");
    const QString remark101 = QString(101, QChar(0x5907));
    const qint64 orders = count("select count(*) from ex_express");
    const int before = logLines();
    QStringList ins = inserted(Row{});
    ins[1].replace(QStringLiteral(",''"), QStringLiteral(",'%1'").arg(remark101));
    Answer a = save(
        head(0, 1, 0, QStringLiteral("billtype,customerid"), QStringLiteral("0,%1").arg(customer), 1, 0, 0, 0), ins);
    EXPECT_NE(a.status, S_OK_);
    EXPECT_EQ(a.result.value(0), tooLong) << "the registration's row";
    EXPECT_EQ(count("select count(*) from ex_express"), orders);
    // A header text beyond its column gets its field's message, as one beyond its bytes.
    const QString contact51 = QString(51, QLatin1Char('a'));
    a = save(head(0, 1, 0, QStringLiteral("billtype,customerid,linkman"),
                  QStringLiteral("0,%1,'%2'").arg(customer).arg(contact51), 1, 0, 0, 0),
             inserted(Row{}));
    EXPECT_EQ(a.result.value(0), QStringLiteral("联系人太长！")) << "the registration's header";
    EXPECT_EQ(count("select count(*) from ex_express"), orders);
    const qint64 open = created();
    a = edit(open, QStringLiteral("linkman='%1'").arg(contact51));
    EXPECT_EQ(a.result.value(0), QStringLiteral("联系人太长！")) << "the editor's header";
    EXPECT_EQ(value(open, "linkman").toString(), QStringLiteral("张三"));

    const qint64 id = inAudit();
    const auto signIn = [&](const QString &remark) {
        return save(head(3, 2, id, {}, QStringLiteral("signmanid=%1").arg(signer), 0, 1, 0, 1), {},
                    {QStringLiteral("remark='%1'").arg(remark), QString::number(firstRow(id)), "0",
                     QStringLiteral("expressdetailid=%1").arg(firstRow(id))});
    };
    a = signIn(remark101);
    EXPECT_NE(a.status, S_OK_);
    EXPECT_EQ(a.result.value(0), tooLong) << "the sign-in's row";
    EXPECT_EQ(value(id, "signflag").toInt(), 0);
    a = step(id, 14, QStringLiteral("serviceplanremark='%1'").arg(QString(201, QChar(0x5728))));
    EXPECT_NE(a.status, S_OK_);
    EXPECT_EQ(a.result.value(0), tooLong) << "a step's SET text";
    EXPECT_TRUE(value(id, "serviceplanremark").isNull());
    EXPECT_EQ(logLines(), before);

    // 100 characters are within the column.
    a = signIn(QString(100, QChar(0x5907)));
    EXPECT_EQ(a.status, S_OK_) << a.result.value(0).toStdString();
    EXPECT_EQ(value(id, "signflag").toInt(), 1);
}
