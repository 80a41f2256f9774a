// SPDX-License-Identifier: GPL-3.0-or-later
// The life of a bill of every family and kind the bill registry knows, as a hostile
// client drives it through the real methods on both backends: an audited bill takes no
// change of its header or rows, no second audit and no delete; a bill that is not
// audited takes no un-audit; each refusal answers a clear message, changes nothing and
// writes nothing to the error log (BillLifeTest). Real bills saved with their audit,
// un-audited, audited again, un-audited and deleted leave no stock line, open item,
// account line, generated stock bill or row behind (BillLivesTest).
#include "common/billversion.h"
#include "common/datetext.h"
#include "common/protocol.h"
#include "server/core/billregistry.h"
#include "server/core/tableregistry.h"
#include "server/core/testing/methodtest.h"
#include "server/procs/bill_versions.h"
#include "server/queries/catalogue.h"

#include <QRegularExpression>
#include <QSet>
#include <algorithm>
#include <functional>
#include <gtest/gtest.h>

using namespace vendrel;
using namespace vendrel::server;
using vendrel::server::testing::MethodTest;
using vendrel::server::testing::texts;

namespace {

// One family and kind: its header and rows, the area and the kinds of its un-audit and
// delete (AA_NoPassDelBill; -1: it has none), and the state of an audited bill.
struct Kind {
    // A label for people: the loops hand it to SCOPED_TRACE, so a failing expectation names the
    // table row it came from. Two rows may share a family and kind and differ in this text and in
    // their audited state, as the two 送货单 rows do.
    const char *what;
    int family, kind;
    // detail is an empty string, never null, for a kind without rows; the tests look at its first
    // character before they build any SQL from it. The key of a row is derived from this name
    // rather than listed, so a detail table must keep to the pattern: pp_orderdetail has the key
    // orderdetailid.
    const char *header, *key, *detail;
    // The numbering of AA_NoPassDelBill is its own and can't be taken from family and kind: family
    // 7 is area 4 there, the promotion plan saved as kind 0 is un-audited as kind 1 and deleted as
    // kind 2, and the transfer application saved as kind 12 is both un-audited and deleted as 14.
    int area, unauditKind, deleteKind;
    int audited;
    const char *columns = "", *values = ""; // what the header needs besides its code and state
    bool audits = true;                     // false: the kind's audit is a step of its own (a delivery order's)
};

// The tests of BillLifeTest that loop over this table take a new kind as soon as it has a row
// here. A kind with two audited states has a row for each, since each state has to refuse changes
// by itself: 领用单 stands here with state 1 and again with state 2. A -1 makes the tests skip that
// step for the row.
const Kind kKinds[] = {
    {"采购订单", 0, 0, "pp_order", "orderid", "pp_orderdetail", 0, 0, 0, 1},
    {"采购入库单", 0, 1, "pp_purchase", "purchaseid", "pp_purchasedetail", 0, 1, 1, 1},
    {"销售订单", 1, 0, "ss_order", "orderid", "ss_orderdetail", 1, 0, 0, 1},
    {"销售出库单", 1, 1, "ss_sale", "saleid", "ss_saledetail", 1, 1, 1, 1},
    {"销售对账单", 1, 2, "ss_checkaccount", "checkaccountid", "ss_checkaccountdetail", 1, 2, 2, 1},
    {"出入库单", 2, 0, "st_inout", "inoutid", "st_inoutdetail", 2, 0, 0, 1},
    {"调拨单", 2, 1, "st_allot", "allotid", "st_allotdetail", 2, 1, 1, 1},
    {"盘点单", 2, 2, "st_bal", "balid", "st_baldetail", 2, 2, 2, 1},
    {"拆卸组合单", 2, 3, "st_discombin", "discombinid", "st_discombindetail", 2, 3, 3, 1},
    {"报废翻新单", 2, 4, "st_disrecondition", "disreconditionid", "st_disreconditiondetail", 2, 4, 4, 1},
    {"调价单", 2, 5, "st_adjust", "adjustid", "st_adjustdetail", 2, 5, 5, 1},
    {"废品处理单", 2, 6, "st_wastemanage", "wastemanageid", "st_wastemanagedetail", 2, 6, 6, 1},
    {"缺货登记", 2, 7, "st_shortstock", "shortstockid", "st_shortstockdetail", 2, 7, 7, 1},
    {"领用单", 2, 8, "st_draw", "drawid", "st_drawdetail", 2, 8, 8, 1},
    {"领用单（折废）", 2, 8, "st_draw", "drawid", "st_drawdetail", 2, 8, -1, 2}, // a scrapped one is deleted
    {"序列号单", 2, 9, "st_goodssn", "goodssnid", "st_goodssn1detail", 2, -1, -1, 1},
    {"资产入库单", 2, 10, "st_assetsin", "assetsinid", "st_assetsindetail", 2, 10, 10, 1},
    {"资产借用归还单", 2, 11, "st_assetsborrow", "assetsborrowid", "st_assetsborrowdetail", 2, 11, 11, 1},
    {"调拨申请单", 2, 12, "st_applyallot", "applyallotid", "st_applyallotdetail", 2, 14, 14, 1},
    {"收款单", 3, 0, "ac_cash", "cashid", "ac_cashdetail", 3, 0, 0, 1},
    {"付款单", 3, 1, "ac_cash", "cashid", "ac_cashdetail", 3, 1, 1, 1, "billtype", "1"},
    {"补充返利单", 3, 2, "ac_rebate", "rebateid", "", 3, 2, 2, 1},
    {"工程单", 7, 0, "ep_engineering", "engineeringid", "ep_engineeringdetail", 4, 0, 0, 1},
    {"促销方案", 8, 0, "sp_promotionplan", "promotionplanid", "sp_promotionplandetail", 5, 1, 2, 1},
    {"合同", 9, 0, "oa_draftcontract", "draftcontractid", "oa_draftcontractdetail", 6, 1, 2, 1},
    {"事务单（已审核）", 6, 0, "oa_jobdetail", "jobdetailid", "", -1, -1, -1, 2},
    {"送货单（审核中）", 4, 0, "ex_express", "expressid", "ex_expressdetail", -1, -1, -1, 1, "", "", false},
    {"送货单（已完成）", 4, 0, "ex_express", "expressid", "ex_expressdetail", -1, -1, -1, 2, "", "", false},
};

// The header of a save that changes the remark of bill id of kind k and nothing else.
QStringList remarkChange(const Kind &k, qint64 id)
{
    // Twelve strings, [0] to [11]. The version tests rely on these positions: they turn the change
    // into an audit by setting [2] to 0, emptying [6] and setting [11] to 1, and they pad the list
    // with empty strings before they append a version. Adding or moving an element here breaks
    // both.
    return {QString::number(k.family),
            QString::number(k.kind),
            "2",
            QString::number(id),
            QString::fromLatin1(k.key),
            QString(),
            "remark='改过'",
            "0",
            "0",
            "0",
            "57",
            "0"};
}

// Bills are put into the tables by plain SQL and then attacked through the real server methods.
// That way a bill can stand in any state without having passed its audit, and a refusal can be
// checked against exactly the row that was inserted. Each test runs once per backend.
class BillLifeTest : public MethodTest {
protected:
    // Sends one save of an existing bill. Rows are given as flat lists: five strings for an
    // inserted row, four for a changed row, one for a deleted row. The optional key replaces the
    // header's key column, which lets a test name a wrong one.
    Answer save(const Kind &k, int mode, qint64 id, const QString &values, int audit, QStringList ins = {},
                QStringList del = {}, const QString &key = {}, QStringList upd = {})
    {
        // The counts are taken here, before the closing empty strings are appended below. One
        // inserted row gives 5 / 5 = 1 and one changed row 4 / 4 = 1. Taken after the appending,
        // an empty list of deleted rows would already count as 1.
        const QStringList head = {QString::number(k.family),
                                  QString::number(k.kind),
                                  QString::number(mode),
                                  QString::number(id),
                                  key.isEmpty() ? QString::fromLatin1(k.key) : key,
                                  QString(),
                                  values,
                                  QString::number(ins.size() / 5),
                                  QString::number(upd.size() / 4),
                                  QString::number(del.size()),
                                  "57",
                                  QString::number(audit),
                                  ""};
        // Each list is closed with an empty string, so a save without rows still sends one text
        // per list instead of an empty list. The lists are parameters taken by value, so the
        // appending doesn't reach the caller's lists.
        return call(
            AA_EditBill,
            {texts(head), texts(ins << QString()), texts(upd << QString()), texts(del << QString()), QVariant()}, 4);
    }
    // Operation 0 un-audits and 1 deletes. The kind is a parameter of its own because a table row
    // may hold different numbers for the two. No version is sent: the list ends after the
    // operator.
    Answer noPassDel(const Kind &k, int operation, int kind, qint64 id)
    {
        return simple(AA_NoPassDelBill, {QString::number(k.area), QString::number(operation), QString::number(kind),
                                         QString::number(id), "57"});
    }
    // Inserts the bare header with the given state and gives back its id. Since no audit has run,
    // a bill made "audited" here has no stock lines, open items or rows behind it; a test that
    // needs a row inserts it itself. The remark 原备注 is the mark the tests look for later to see
    // that nothing was changed.
    qint64 bill(const Kind &k, int state)
    {
        // One counter for the whole process, so that codes run on as LIFE-1, LIFE-2 and so forth
        // over kinds, tests and backends, and no two bills made here share a code.
        static int n = 0;
        QString columns = QStringLiteral("billcode, billstate, remark");
        QString values = QStringLiteral("?, ?, '原备注'");
        // Adds what a kind needs beyond the common three columns. The payment kind shares ac_cash
        // with the receipt kind and gets billtype 1 this way: the columns become billcode,
        // billstate, remark, billtype. Column and value must be appended together, or the
        // statement no longer matches up.
        if (*k.columns) {
            columns += QStringLiteral(", ") + QString::fromLatin1(k.columns);
            values += QStringLiteral(", ") + QString::fromLatin1(k.values);
        }
        // Table and column names are put into the text because a placeholder can't stand for a
        // name; code and state are bound. The three parts go into one arg() call, so a percent
        // sign inside a value would not be taken for another place marker.
        return acc().insert(QStringLiteral("insert into %1 (%2) values (%3)").arg(k.header, columns, values),
                            {QStringLiteral("LIFE-%1").arg(++n), state}, k.key);
    }
    QString remark(const Kind &k, qint64 id)
    {
        return acc().scalar(QStringLiteral("select remark from %1 where %2 = ?").arg(k.header, k.key), {id}).toString();
    }
    int state(const Kind &k, qint64 id)
    {
        return acc().scalar(QStringLiteral("select billstate from %1 where %2 = ?").arg(k.header, k.key), {id}).toInt();
    }
    // The columns a row of the kind needs besides its bill, and their values.
    static std::pair<QString, QString> rowNeeds(const Kind &k)
    {
        // Both strings begin with a comma because they are set directly behind the key column and
        // its placeholder: for st_inoutdetail the statement reads (inoutid,goodsid,storeid) values
        // (?,0,0), for ac_cashdetail just (cashid) values (?).
        const QString t = QString::fromLatin1(k.detail);
        if (t == QLatin1String("st_inoutdetail"))
            return {",goodsid,storeid", ",0,0"};
        if (t == QLatin1String("ss_checkaccountdetail"))
            return {",saleid", ",0"};
        // The prefix covers the rows of both asset bills, st_assetsindetail and
        // st_assetsborrowdetail, which name an asset where the other stock rows name goods.
        if (t.startsWith(QLatin1String("st_assets")))
            return {",assetsid", ",0"};
        if (t == QLatin1String("ac_cashdetail") || t == QLatin1String("ep_engineeringdetail") ||
            t == QLatin1String("oa_draftcontractdetail"))
            return {};
        // The default for row tables not named above. A new detail table with other required
        // columns needs a branch before this line, or the direct inserts of its test rows fail.
        return {",goodsid", ",0"};
    }
    // A refusal: a failed call with a message of its own, and no error-log line.
    void expectRefused(const Answer &a, int linesBefore, const char *what)
    {
        // The checks are EXPECTs, so one bad refusal reports its status, text and log together and
        // the loop goes on to the next step. The caller reads linesBefore once and uses it for
        // several calls; a line logged by one call therefore also fails the checks after it, and
        // the first trace reported is the one to look at.
        SCOPED_TRACE(what);
        EXPECT_EQ(a.status, E_FAIL_) << a.result.value(0).toStdString();
        const QString m = a.result.value(0);
        EXPECT_FALSE(m.isEmpty());
        // These texts say that something failed but not why. The test of crafted versions further
        // down gets two of them, along with a log line, for bad input; a refusal by a bill's own
        // rules must give its reason instead.
        for (const char *generic : {"保存失败！", "审核失败！", "删除失败！", "反审核失败！"})
            EXPECT_NE(m, QString::fromUtf8(generic)) << "a refusal without its reason";
        // The count must be unchanged, since a rule refusing a client's request is no server
        // error. On failure the whole log is printed, which shows the database error or exception
        // behind a wrong answer.
        EXPECT_EQ(logLines(), linesBefore) << fx->errorLogLines().join('\n').toStdString();
    }
};

TEST_P(BillLifeTest, AnAuditedBillTakesNoChangeAuditOrDeleteAndAnOpenOneNoUnaudit)
{
    for (const Kind &k : kKinds) {
        SCOPED_TRACE(k.what);
        // The bill is inserted in its audited state at once, so the test also covers kinds whose
        // audit needs stock, partners or other bills that are not set up here.
        const qint64 id = bill(k, k.audited);
        const int lines = logLines();

        expectRefused(save(k, 2, id, "remark='改过'", 0), lines, "header change");
        // Sent for kinds without a row table too, as it stands outside the block below. The names
        // x and x=0 belong to no column: the refusal has to come from the bill's state before any
        // of the row is used, because a database error would be logged and fail the check.
        expectRefused(save(k, 0, id, QString(), 0, {"remark", "'新行'", "x=0", "", "x"}), lines, "row insert");
        if (*k.detail) {
            // Takes everything behind the first underscore and adds id: pp_orderdetail becomes
            // orderdetailid, st_goodssn1detail becomes goodssn1detailid.
            const QString detailKey = QString::fromLatin1(k.detail).section('_', 1) + QStringLiteral("id");
            // The row goes in by SQL because the server would refuse to add it to an audited bill,
            // as the call just above shows. Without a real row, the refused delete and change
            // could also be explained by a row that doesn't exist.
            const qint64 row = acc().insert(QStringLiteral("insert into %1 (%2%3) values (?%4)")
                                                .arg(k.detail, k.key, rowNeeds(k).first, rowNeeds(k).second),
                                            {id}, detailKey);
            const QString named = QStringLiteral("%1=%2").arg(detailKey).arg(row);
            expectRefused(save(k, 0, id, QString(), 0, {}, {named}), lines, "row delete");
            // The four strings of a changed row are the new values, two strings of the form
            // column=value, and last the key that names the row. It is a real row of this very
            // bill, so the bill's state is what must stop the change.
            expectRefused(save(k, 0, id, QString(), 0, {}, {}, {}, {"remark='改过'", named, "x=0", named}), lines,
                          "row change");
            EXPECT_EQ(count(QStringLiteral("select count(*) from %1 where %2 = ?").arg(k.detail, detailKey), {row}), 1);
        }
        // Skipped for delivery orders, whose audit is not part of a save. For the others this is a
        // save with no change and no rows that asks for nothing but the audit.
        if (k.audits)
            expectRefused(save(k, 0, id, QString(), 1), lines, "second audit");
        // The scrapped 领用单 has -1 here because it may be deleted in that state, so expecting a
        // refusal would be wrong for it. Kinds without a delete through this method have -1 as
        // well.
        if (k.deleteKind >= 0)
            expectRefused(noPassDel(k, 1, k.deleteKind, id), lines, "delete");
        EXPECT_EQ(remark(k, id), QStringLiteral("原备注"));
        EXPECT_EQ(state(k, id), k.audited);

        // The un-audit needs a second bill that is open; the first one is audited, and un-auditing
        // it would be a legitimate request. No lines are read again, so this refusal is held to
        // the same log count as those before it.
        const qint64 open = bill(k, 0);
        if (k.unauditKind >= 0)
            expectRefused(noPassDel(k, 0, k.unauditKind, open), lines, "un-audit of an open bill");
        EXPECT_EQ(state(k, open), 0);
    }
}

// A new bill's state, code and auditor are the server's, whatever the header sends.
TEST_P(BillLifeTest, ANewBillTakesNoStateCodeOrAuditorFromTheClient)
{
    for (const Kind &k : kKinds) {
        SCOPED_TRACE(k.what);
        for (const char *column : {"billstate", "billcode", "empid"}) {
            SCOPED_TRACE(column);
            // The code is text and has to be quoted; state and auditor are numbers. Each value
            // differs from what a new bill should have, which is state 0, a code of the server's
            // making and no auditor.
            const QString value = QString::fromLatin1(column) == QLatin1String("billcode") ? "'FORGED'" : "1";
            // Built by hand because save() leaves the column list [5] empty, while a new bill,
            // mode 1 with id 0, names its columns in [5] and their values in [6]. The remark 伪造
            // marks whatever this save writes, so it can be found without knowing its id.
            QStringList head = {QString::number(k.family),
                                QString::number(k.kind),
                                "1",
                                "0",
                                QString::fromLatin1(k.key),
                                QStringLiteral("%1,remark").arg(QLatin1String(column)),
                                QStringLiteral("%1,'伪造'").arg(value),
                                "0",
                                "0",
                                "0",
                                "57",
                                "0",
                                ""};
            // Appended to both lists so that the names and values stay in step. For the payment
            // kind [5] ends as billstate,remark,billtype and [6] as 1,'伪造',1.
            if (*k.columns) {
                head[5] += QLatin1Char(',') + QString::fromLatin1(k.columns);
                head[6] += QLatin1Char(',') + QString::fromLatin1(k.values);
            }
            const Answer a = call(
                AA_EditBill, {texts(head), texts({QString()}), texts({QString()}), texts({QString()}), QVariant()}, 4);
            // The answer's status is not checked: the server may refuse the save or leave the
            // column aside, and some kinds may lack what a complete bill needs. What counts is
            // that no marked row holds the client's value. An empty auditor is read as 0, that is,
            // as none.
            const QString forged =
                QStringLiteral("select count(*) from %1 where remark = '伪造' and (billstate <> 0 or "
                               "billcode = 'FORGED' or coalesce(empid, 0) <> 0)")
                    .arg(k.header);
            EXPECT_EQ(count(forged), 0) << a.result.value(0).toStdString();
            // Clears the row away when the save did go through. Otherwise it would be counted
            // again with the next column, or by another kind that keeps its bills in the same
            // table, as receipts and payments do in ac_cash.
            acc().exec(QStringLiteral("delete from %1 where remark = '伪造'").arg(k.header));
        }
    }
}

// The header's key column names where a new row takes its bill's id: a row of another
// column's naming belongs to no bill, and is never written.
TEST_P(BillLifeTest, ARowIsWrittenOnlyForItsBill)
{
    for (const Kind &k : kKinds) {
        if (!*k.detail)
            continue;
        SCOPED_TRACE(k.what);
        const qint64 id = bill(k, 0);
        // None of these is the key of a bill. Were the name taken from the client, the bill's id
        // would land in the remark, the quantity or the goods of the new row, and the row's real
        // bill column would stay empty.
        for (const char *key : {"remark", "qty", "goodsid"}) {
            SCOPED_TRACE(key);
            // Whether the save is refused or the row is written for its proper bill is left open,
            // so the answer is dropped; the row table alone decides.
            save(k, 0, id, QString(), 0, {"goodsid,qty", "1,1", "x=0", "", "x"}, {}, QString::fromLatin1(key));
            // An empty bill column is read as 0. A row of no bill therefore counts: for bill 7 the
            // test is 0 <> 7. A bare comparison with null would not be true and would hide just
            // the row looked for. The count runs over the whole table, so it relies on no rows of
            // other bills being there.
            EXPECT_EQ(
                count(QStringLiteral("select count(*) from %1 where coalesce(%2, 0) <> ?").arg(k.detail, k.key), {id}),
                0);
        }
    }
}

// A save names rows by their key alone: a row of another open bill is neither changed
// nor deleted by it, and a row named twice among the deleted ones fails the whole save
// (its first delete is rolled back with it). Each refusal answers its reason, unlogged.
TEST_P(BillLifeTest, ASaveTouchesNoRowOfAnotherBillAndARowDeletedTwiceFailsTheSave)
{
    for (const Kind &k : kKinds) {
        if (!*k.detail)
            continue;
        SCOPED_TRACE(k.what);
        // Both bills are open, so the state refuses nothing here; what is left to stop the calls
        // is that the row belongs to the one bill and the save names the other.
        const qint64 owner = bill(k, 0), other = bill(k, 0);
        const QString detailKey = QString::fromLatin1(k.detail).section('_', 1) + QStringLiteral("id");
        const qint64 row = acc().insert(QStringLiteral("insert into %1 (%2%3) values (?%4)")
                                            .arg(k.detail, k.key, rowNeeds(k).first, rowNeeds(k).second),
                                        {owner}, detailKey);
        const QString named = QStringLiteral("%1=%2").arg(detailKey).arg(row);
        // Asks for the row together with its owner. It gives 0 both when the row is gone and when
        // it was moved to another bill, so one figure covers both kinds of damage.
        const auto rowHeld = [&] {
            return count(
                QStringLiteral("select count(*) from %1 where %2 = ? and %3 = ?").arg(k.detail, detailKey, k.key),
                {row, owner});
        };
        // A change of a column the row has: its remark, where the rows have one.
        const QString detail = QString::fromLatin1(k.detail);
        // The column has to exist in the row table. With an unknown column the change would fail
        // for that reason, and the test would say nothing about whose row it is.
        const QString set = detail == QLatin1String("ac_cashdetail")            ? QStringLiteral("amount=1")
                            : detail == QLatin1String("sp_promotionplandetail") ? QStringLiteral("price=1")
                                                                                : QStringLiteral("remark='改过'");
        const int lines = logLines();
        // The header names the bill other while the key names a row of owner. A delete that looked
        // for the row's key alone would find the row and succeed.
        expectRefused(save(k, 0, other, QString(), 0, {}, {named}), lines, "another bill's row deleted");
        expectRefused(save(k, 0, other, QString(), 0, {}, {}, {}, {set, named, "x=0", named}), lines,
                      "another bill's row changed");
        // Here the bill is the right one, so the first delete finds its row; the second finds none
        // and has to fail the save. The row still being there afterwards shows that the first
        // delete was undone with it.
        expectRefused(save(k, 0, owner, QString(), 0, {}, {named, named}), lines, "a row deleted twice");
        EXPECT_EQ(rowHeld(), 1);
        // No row has come to the other bill either, so the refused change did not carry the row
        // over to the bill that was named.
        EXPECT_EQ(count(QStringLiteral("select count(*) from %1 where %2 = ?").arg(k.detail, k.key), {other}), 0);
    }
}

// A change of an open bill's header keeps the state, code, auditor and print count the
// server's.
TEST_P(BillLifeTest, AChangedHeaderTakesNoServerColumnFromTheClient)
{
    for (const Kind &k : kKinds) {
        SCOPED_TRACE(k.what);
        const qint64 id = bill(k, 0);
        // Joins the three server columns into one text, such as 0/LIFE-12/0, so one comparison
        // covers them. The auditor needs its coalesce: in SQL, joining a text with null gives
        // null, and the whole text would be lost.
        const auto kept = [&] {
            return acc()
                .scalar(QStringLiteral("select billstate || '/' || billcode || '/' || coalesce(empid, 0) from %1 "
                                       "where %2 = ?")
                            .arg(k.header, k.key),
                        {id})
                .toString();
        };
        const QString before = kept();
        // An empty text before and after would compare as equal and let the loop pass without
        // having looked at anything, so the test stops here in that case.
        ASSERT_FALSE(before.isEmpty());
        // The last entry puts the state behind a harmless column, so a check of the first
        // assignment alone would let it through.
        for (const char *set : {"billstate=1", "billcode='FORGED'", "empid=1", "remark='x',billstate=1"}) {
            SCOPED_TRACE(set);
            // The answer is ignored on purpose: refusing the whole change and dropping the
            // server's column both keep the rule that the next line checks.
            save(k, 2, id, QString::fromLatin1(set), 0);
            EXPECT_EQ(kept(), before);
        }
    }
}

// A bill deleted meanwhile (or any id a client names) is refused as gone at every step;
// an id that names no bill at all (0, below 0) is refused with the same reason.
TEST_P(BillLifeTest, EveryStepOfABillNotOnFileIsRefusedWithItsReason)
{
    for (const Kind &k : kKinds) {
        SCOPED_TRACE(k.what);
        // A real id whose bill is then deleted, as happens when another clerk is faster. No bill
        // is inserted before this kind's round ends, so the id can't come back into use in
        // between.
        const qint64 gone = bill(k, 0);
        acc().exec(QStringLiteral("delete from %1 where %2 = ?").arg(k.header, k.key), {gone});
        const int lines = logLines();
        QStringList reasons;
        // The first id sets the pattern for the two that follow. All three go through the same
        // steps in the same order, because the conditions inside depend on the kind and not on the
        // id.
        for (const qint64 id : {gone, qint64(0), qint64(-3)}) {
            SCOPED_TRACE(id);
            QStringList answers;
            // Checks the refusal and also keeps its text, so that the texts can be compared over
            // the ids once the steps are done.
            const auto refused = [&](const Answer &a, const char *what) {
                expectRefused(a, lines, what);
                answers << a.result.value(0);
            };
            refused(save(k, 2, id, "remark='改过'", 0), "header change");
            refused(save(k, 0, id, QString(), 0, {"remark", "'新行'", "x=0", "", "x"}), "row insert");
            if (k.audits)
                refused(save(k, 0, id, QString(), 1), "audit");
            if (k.deleteKind >= 0)
                refused(noPassDel(k, 1, k.deleteKind, id), "delete");
            if (k.unauditKind >= 0)
                refused(noPassDel(k, 0, k.unauditKind, id), "un-audit");
            // The answers to the deleted bill are kept; those to 0 and -3 must equal them step by
            // step. Joined into one text, a difference is printed with all steps side by side,
            // which shows the step that answered differently.
            if (reasons.isEmpty())
                reasons = answers;
            else
                EXPECT_EQ(answers.join(QStringLiteral(" | ")).toStdString(),
                          reasons.join(QStringLiteral(" | ")).toStdString());
        }
    }
}

// The generic row writes name any table: a bill's header and rows are written only
// through the bill's own steps.
TEST_P(BillLifeTest, TheGenericRowWritesLeaveABillAlone)
{
    for (const Kind &k : kKinds) {
        SCOPED_TRACE(k.what);
        const qint64 id = bill(k, k.audited);
        // One condition serves both tables, since the rows carry the bill's id in a column of the
        // same name as the header's key: orderid=5 finds the order and its rows.
        const QString byId = QStringLiteral("%1=%2").arg(k.key).arg(id);
        Answer a = simple(AA_Update1, {k.header, "remark='改过'", "", "", byId, "0"});
        EXPECT_EQ(a.status, E_FAIL_) << "AA_Update1 of the header";
        // The state is tried by itself because setting it to 0 this way would open an audited bill
        // while the stock lines and open items of its audit stayed in place.
        a = simple(AA_Update1, {k.header, "billstate=0", "", "", byId, "0"});
        EXPECT_EQ(a.status, E_FAIL_) << "AA_Update1 of the state";
        a = simple(AA_Delete1, {k.header, byId});
        EXPECT_EQ(a.status, E_FAIL_) << "AA_Delete1 of the header";
        // The values ask for a bill that starts out with state 1, which would be audited without
        // an audit having run. The code GEN-1 is there so that the count below can find such a
        // row.
        a = simple(AA_Insert1, {k.header, "billcode,billstate", "'GEN-1',1", "", "", k.key});
        EXPECT_EQ(a.status, E_FAIL_) << "AA_Insert1 of a header";
        EXPECT_EQ(count(QStringLiteral("select count(*) from %1 where billcode = 'GEN-1'").arg(k.header)), 0);
        if (*k.detail) {
            a = simple(AA_Insert1, {k.detail, k.key, QString::number(id), "", "", ""});
            EXPECT_EQ(a.status, E_FAIL_) << "AA_Insert1 of a row";
            // If the insert before it was refused, the bill has no rows at this point. The status
            // therefore carries the check of the delete, and the count of 0 that follows shows
            // that the insert wrote nothing.
            a = simple(AA_Delete1, {k.detail, byId});
            EXPECT_EQ(a.status, E_FAIL_) << "AA_Delete1 of the rows";
            EXPECT_EQ(count(QStringLiteral("select count(*) from %1 where %2 = ?").arg(k.detail, k.key), {id}), 0);
        }
        EXPECT_EQ(remark(k, id), QStringLiteral("原备注"));
        EXPECT_EQ(state(k, id), k.audited);
    }
}

// Every family and kind that keeps a version refuses a save, audit, un-audit and delete
// sent with a version the bill no longer holds, as the bill having changed, and writes
// nothing; the kinds that keep none (serial-number bills, jobs) act as ever. A version is kept per bill: another bill's
// writes leave it alone.
TEST_P(BillLifeTest, AStaleVersionIsRefusedInEveryFamilyThatKeepsOne)
{
    const int lines = logLines();
    for (const Kind &k : kKinds) {
        SCOPED_TRACE(k.what);
        const bool kept = vendrel::server::bills::versionedHeader(k.family, k.kind) != nullptr;
        // The exceptions are written out here a second time on purpose. If the test just followed
        // the server's list, a kind dropped from that list would be skipped without a word; this
        // way it fails.
        EXPECT_EQ(kept, k.family != 6 && !(k.family == 2 && k.kind == 9));
        if (!kept)
            continue;
        const auto version = [&](qint64 id) {
            return acc()
                .scalar(QStringLiteral("select billversion from %1 where %2 = ?").arg(k.header, k.key), {id})
                .toLongLong();
        };
        // Compares with the exact text and not just with any refusal: clients of these kinds must
        // be told that the bill has changed, and a refusal for another reason would mean the
        // version was never looked at.
        const auto stale = [&](Answer a, const char *what) {
            SCOPED_TRACE(what);
            EXPECT_EQ(a.status, E_FAIL_);
            EXPECT_EQ(a.result.value(0), vendrel::billversion::kBillChangedMeanwhile);
        };
        // Places the version at a fixed position: for a save of 12 strings and element 16 it adds
        // four empty ones, [12] to [15], and the version becomes [16]. An un-audit or delete has 5
        // strings and needs no padding for element 5. The request is a copy, so the same head can
        // be used again.
        const auto withVersion = [](QStringList request, int element, qint64 v) {
            while (request.size() < element)
                request << QString();
            return request << QString::number(v);
        };
        const qint64 open = bill(k, 0), other = bill(k, 0);
        // The version is set to 3 by SQL, which leaves room on both sides: the saves below send 2
        // and the delete sends 4. A version that is too high must be refused just like one that is
        // too low, so a plain "not older than" comparison would not pass.
        acc().exec(QStringLiteral("update %1 set billversion = 3 where %2 = ?").arg(k.header, k.key), {open});
        const QStringList head = remarkChange(k, open);
        stale(call(AA_EditBill,
                   {texts(withVersion(head, 16, 2)), texts({QString()}), texts({QString()}), texts({QString()}),
                    QVariant()},
                   4),
              "header change");
        // The same header turned into a pure audit: no change mode, no new values, audit 1. It is
        // refused for its version although the bill is open and the call is otherwise in order.
        QStringList audit = head;
        audit[2] = "0";
        audit[6] = QString();
        audit[11] = "1";
        if (k.audits)
            stale(call(AA_EditBill,
                       {texts(withVersion(audit, 16, 2)), texts({QString()}), texts({QString()}), texts({QString()}),
                        QVariant()},
                       4),
                  "audit");
        // Built for each kind but sent only where the kind has a delete; with -1 the list goes
        // unused.
        const QStringList undo = {QString::number(k.area), "1", QString::number(k.deleteKind), QString::number(open),
                                  "57"};
        if (k.deleteKind >= 0)
            stale(simple(AA_NoPassDelBill, withVersion(undo, 5, 4)), "delete");
        EXPECT_EQ(remark(k, open), QStringLiteral("原备注"));
        EXPECT_EQ(state(k, open), 0);
        EXPECT_EQ(version(open), 3);
        // The other bill was inserted without a version and still has 0, so the number set on the
        // first bill has not spread to it.
        EXPECT_EQ(version(other), 0);
        // A bill of its own, in the audited state, because the un-audit of an open one is refused
        // for another reason. Its version is 0 as inserted, and the call claims 1.
        if (k.unauditKind >= 0) {
            const qint64 audited = bill(k, k.audited);
            stale(simple(AA_NoPassDelBill, {QString::number(k.area), "0", QString::number(k.unauditKind),
                                            QString::number(audited), "57", "1"}),
                  "un-audit");
            EXPECT_EQ(state(k, audited), k.audited);
        }
    }
    // Compared once for the whole loop: across all kinds, no refusal for a stale version may reach
    // the error log.
    EXPECT_EQ(logLines(), lines) << fx->errorLogLines().join('\n').toStdString();
}

// A version no bill holds (below 0, past what the column holds, past a whole number of
// 64 bits, no number at all) is bad input, alike on both backends: the save and the
// un-audit answer their failure, nothing of the bill changes, and each call writes one
// error-log line naming the version, never a database error.
TEST_P(BillLifeTest, ACraftedVersionIsRefusedAndWritesNothing)
{
    // Picked by table name and not by index, so the order of the table is free. The result is used
    // without a check for "not found", so the table has to keep its st_inout row.
    const Kind &k = *std::find_if(std::begin(kKinds), std::end(kKinds),
                                  [](const Kind &x) { return QLatin1String(x.header) == QLatin1String("st_inout"); });
    // Two bills because the two calls need different states: the save is tried on the open one,
    // the un-audit on the audited one. With these states, neither call would be refused but for
    // the version it sends.
    const qint64 open = bill(k, 0), audited = bill(k, 1);
    acc().exec(QStringLiteral("update st_inout set billversion = 3 where inoutid in (?, ?)"), {open, audited});
    const auto version = [&](qint64 id) {
        return acc().scalar(QStringLiteral("select billversion from st_inout where inoutid = ?"), {id}).toLongLong();
    };
    // Unlike a refusal by rule, bad input is logged, with exactly one line per call. The size is
    // an ASSERT because last() below must not be called on an empty list; it leaves this lambda
    // only, and the test goes on with the next call.
    const auto refusedAsBadInput = [&](const Answer &a, const QString &text, int linesBefore) {
        EXPECT_EQ(a.status, E_FAIL_);
        EXPECT_EQ(a.result.value(0), text);
        const QStringList log = fx->errorLogLines();
        ASSERT_EQ(log.size(), linesBefore + 1) << log.join('\n').toStdString();
        EXPECT_TRUE(log.last().contains(QStringLiteral("bill version is no whole number"))) << log.last().toStdString();
    };
    // Each value gets past a different careless reading. 3x begins with the true version 3, so a
    // parser that stops at the first letter would accept it. 2147483648 is one more than a signed
    // 32-bit number holds; 9223372036854775807 is the largest signed 64-bit number and still
    // parses; the last one has too many digits even for that.
    for (const char *crafted : {"-1", "abc", "3x", "2147483648", "9223372036854775807", "99999999999999999999"}) {
        SCOPED_TRACE(crafted);
        QStringList head = remarkChange(k, open);
        // Pads until the list is as long as the element's index, so that the string appended next
        // lands at that index. The server's constant is used here, while the test above writes the
        // position out as 16.
        while (head.size() < vendrel::billversion::kSaveElement)
            head << QString();
        head << QString::fromLatin1(crafted);
        int lines = logLines();
        refusedAsBadInput(
            call(AA_EditBill, {texts(head), texts({QString()}), texts({QString()}), texts({QString()}), QVariant()}, 4),
            QStringLiteral("保存失败！"), lines);
        // Read anew, because the save just before has added its own log line and the next check
        // allows exactly one more.
        lines = logLines();
        refusedAsBadInput(simple(AA_NoPassDelBill, {QString::number(k.area), "0", QString::number(k.unauditKind),
                                                    QString::number(audited), "57", QString::fromLatin1(crafted)}),
                          QStringLiteral("反审核失败！"), lines);
        EXPECT_EQ(remark(k, open), QStringLiteral("原备注"));
        EXPECT_EQ(state(k, audited), 1);
        EXPECT_EQ(version(open), 3);
        EXPECT_EQ(version(audited), 3);
    }
}

// A bill that keeps a version names the header and key of the list its rule keeps the
// bill's writes to, and every such header of the registry keeps a version.
TEST(BillVersions, NameTheHeaderTheirBillsListReads)
{
    namespace bills = vendrel::server::bills;
    // Collects the header tables of the first loop for the second. The first goes from the
    // versioned headers to the lists, the second from the rules' lists back to the headers, so a
    // table known to one side alone fails in one of them. Only registries are read, so no backend
    // is involved.
    QSet<QString> versioned;
    for (const bills::VersionedHeader &h : bills::versionedHeaders()) {
        SCOPED_TRACE(h.table);
        versioned.insert(QString::fromLatin1(h.table));
        // A null rule is followed by an ASSERT because the lines below use it; the test then ends,
        // which is why the message gives family and kind.
        const tables::BillRule *rule = tables::Registry::instance().findBill(h.family, h.kind);
        ASSERT_TRUE(rule) << "no bill rule of family " << h.family << " kind " << h.kind;
        // A rule without a list has nothing to compare the header with.
        if (rule->list <= 0)
            continue;
        const queries::Entry *list = queries::Catalogue::instance().find(rule->list);
        ASSERT_TRUE(list);
        // The table is looked up under the alias a of the list's query. If the query has no such
        // alias, the name stays empty and the comparison below fails instead of passing unseen.
        QString table;
        for (const queries::Alias &a : list->aliases)
            if (a.alias == QLatin1String("a"))
                table = a.table;
        EXPECT_EQ(table, QString::fromLatin1(h.table));
        // Both are turned into QString first, because comparing two const char pointers would
        // compare their addresses and not their letters.
        EXPECT_EQ(QString::fromLatin1(rule->listKey), QString::fromLatin1(h.key));
    }
    // Rules for any kind are left out, as they name no single kind that could keep a version.
    for (const tables::BillRule &rule : tables::Registry::instance().billRules()) {
        if (rule.list <= 0 || rule.kind == tables::kAnyKind)
            continue;
        const queries::Entry *list = queries::Catalogue::instance().find(rule.list);
        ASSERT_TRUE(list);
        for (const queries::Alias &a : list->aliases)
            if (a.alias == QLatin1String("a"))
                EXPECT_TRUE(versioned.contains(a.table))
                    << "family " << rule.family << " kind " << rule.kind << ": " << a.table.toStdString();
    }
}

// Without this the TEST_P bodies would not run. Each becomes one test per backend, with the
// backend's name at the end of the test's name.
INSTANTIATE_TEST_SUITE_P(Backends, BillLifeTest, ::testing::Values(db::Backend::SQLite, db::Backend::PostgreSQL),
                         [](const auto &info) { return vendrel::server::testing::backendName(info.param); });

// Real bills through their whole life: saved and audited, un-audited, deleted. What the
// audit left (stock lines, open items, generated stock bills, the stock itself) goes with
// the un-audit, and the delete leaves no row of the bill behind.
class BillLivesTest : public MethodTest {
protected:
    // A real bill of one family and kind, saved with its audit.
    struct Life {
        const char *what;
        // kind is the number used for un-audit and delete. The transfer application has 14 here
        // although it is saved as 12, so a test that saves through these fields has to turn 14
        // back into 12.
        int family, kind, area;
        const char *header, *key, *detail;
        // Each call saves another new bill, so a test can take several from one entry. The
        // functions hold the fixture's this pointer and must not be kept beyond the test.
        std::function<Answer()> make;
        // Both flags are checked in both directions: false means that the figures must stay as
        // they were, not that nobody looks. They say whether something moved or was posted, not
        // how much.
        bool moves = true, posts = false; // its audit moves stock or its cost, posts what is owed
    };
    void prepare() override
    {
        good = acc().insert("insert into aa_store (name, typeflag) values ('良品仓', 0)", {}, "storeid");
        good2 = acc().insert("insert into aa_store (name, typeflag) values ('二号仓', 0)", {}, "storeid");
        waste = acc().insert("insert into aa_store (name, typeflag) values ('废品仓', 1)", {}, "storeid");
        goods = acc().insert("insert into aa_goods (tablecode, name, costprice, lowprice, highsubsidy, prebatesflag, "
                             "prebatesamount) values ('K1', '空调', 60, 100, 100, 1, 5)",
                             {}, "goodsid");
        provider = acc().insert("insert into aa_company (name, provider) values ('厂商乙', 1)", {}, "companyid");
        customer = acc().insert("insert into aa_company (name, customer) values ('王五', 1)", {}, "companyid");
        const qint64 account =
            acc().insert("insert into aa_chargeaccount (name) values ('现金')", {}, "chargeaccountid");
        // The payment method points to the account created just before. Bills that name a method
        // and bills that name the account itself thus both end at the account 现金.
        method = acc().insert("insert into aa_chargetype (name, chargeaccountid) values ('现金', ?)", {account},
                              "chargetypeid");
        const qint64 type = acc().insert("insert into st_assetstype (name, tablecode, levelcode, parentid) values "
                                         "('办公设备', 'A', '0001', -1)",
                                         {}, "assetstypeid");
        asset = acc().insert("insert into st_assets (tablecode, name, fullname, assetstypeid) values "
                             "('ZC-PC', '电脑', '电脑', ?)",
                             {type}, "assetsid");
        staff = acc().insert("insert into aa_staff (tablecode, name) values ('S1', '张工')", {}, "staffid");
        cash = account;
        // Stock to move: 20 at 50 in each store.
        for (qint64 store : {good, good2, waste})
            ASSERT_EQ(make(0, "inoutid", 1, "billdate,opid,billtype", "'2024-06-01',57,0",
                           {"goodsid,storeid,qty,price,goodsamount,referbilltype",
                            QStringLiteral("%1,%2,20,50,0,0").arg(goods).arg(store)})
                          .status,
                      S_OK_)
                << log();
        // A set to take apart: 2 at 100 in the good store.
        set =
            acc().insert("insert into aa_goods (name, tablecode, dismounting) values ('套机', 'T1', 1)", {}, "goodsid");
        // Received with its audit, as the set must be in stock before the dismantling bill can
        // take one of the two apart. An ASSERT leaves prepare() at once, so the data after it is
        // not made when this fails.
        ASSERT_EQ(make(0, "inoutid", 1, "billdate,opid,billtype", "'2024-06-01',57,0",
                       {"goodsid,storeid,qty,price,goodsamount,referbilltype",
                        QStringLiteral("%1,%2,2,100,0,0").arg(set).arg(good)})
                      .status,
                  S_OK_)
            << log();
        // Assets to lend: 5 received.
        ASSERT_EQ(make(10, "assetsinid", 1, "billdate,opid,providerid",
                       QStringLiteral("'2024-06-01',57,%1").arg(provider),
                       {"assetsid,qty,newprice,amount", QStringLiteral("%1,5,10,0").arg(asset)})
                      .status,
                  S_OK_)
            << log();
    }
    std::string log() { return fx->errorLogLines().join('\n').toStdString(); }
    // A new bill of one row (none when row is empty), audited when audit is 1.
    Answer make(int family, int kind, const char *key, int audit, const QString &cols, const QString &vals,
                const QStringList &row, const QString &twelve = "0")
    {
        // The key name sent decides the row's key name too, so a caller has to pass the key that
        // fits the kind's row table when it sends a row.
        const QString k = QString::fromLatin1(key);
        // Drops the two letters id and adds detailid: inoutid becomes inoutdetailid. This holds
        // for any key that ends in id.
        const QString rowKey = k.chopped(2) + QStringLiteral("detailid");
        // With a row: its five strings and the closing empty one. Without: a single empty string,
        // and the header below gives the row count 0.
        const QStringList rows = row.isEmpty() ? QStringList{QString()}
                                               : QStringList{row.value(0), row.value(1), rowKey + "=0", "", rowKey, ""};
        QString values = vals;
        if (!billedAt.isEmpty()) {
            // The bill date, the first day of the values, with a time of day.
            static const QRegularExpression day(QStringLiteral("'(\\d{4}-\\d\\d-\\d\\d)'"));
            // Changes the first quoted day alone, so the bill date must come before any other date
            // in the values: '2024-06-02',57,1 becomes '2024-06-02 18:30:00',57,1. The quotes lie
            // outside the captured part and stay. Payment or start dates further back are sent as
            // they are.
            if (const QRegularExpressionMatch m = day.match(values); m.hasMatch())
                values.replace(m.capturedStart(1), m.capturedLength(1), m.captured(1) + QLatin1Char(' ') + billedAt);
        }
        // keepOpen wins over the audit argument. That lets the tests that need an open bill use
        // the same entries of lives(), whose functions ask for the audit.
        return call(AA_EditBill,
                    {texts({QString::number(family), QString::number(kind), "1", "0", k, cols, values,
                            row.isEmpty() ? "0" : "1", "0", "0", "57", QString::number(keepOpen ? 0 : audit), twelve}),
                     texts(rows), texts({QString()}), texts({QString()}), QVariant()},
                    4);
    }
    // For the stock bills, family 2. The second argument tells the two forms apart: a number there
    // is the kind, a text is already the key.
    Answer make(int kind, const char *key, int audit, const QString &cols, const QString &vals, const QStringList &row)
    {
        return make(2, kind, key, audit, cols, vals, row);
    }
    // A snapshot as texts, one entry per store and then the set and the asset figures, so that two
    // of them can be compared as a whole. The stores are kept apart because a transfer leaves the
    // total alone, and the cost is included because a price adjustment changes nothing else.
    QStringList stock()
    {
        QStringList out;
        for (qint64 store : {good, good2, waste})
            out << acc()
                       .scalar("select coalesce(sum(stock), 0) || ' at ' || coalesce(max(costprice), 0) from "
                               "aa_partstore where goodsid = ? and storeid = ?",
                               {goods, store})
                       .toString();
        // The set is looked up in the one store that received it. A missing stock record gives 0
        // for quantity and cost, the same as an empty one, so a record left behind with zeros
        // makes no difference.
        out << acc()
                   .scalar("select coalesce(sum(stock), 0) || ' at ' || coalesce(max(costprice), 0) from aa_partstore "
                           "where goodsid = ? and storeid = ?",
                           {set, good})
                   .toString();
        // The assets in store and on loan.
        out << acc().scalar("select coalesce(instock, 0) from st_assets where assetsid = ?", {asset}).toString()
            << acc().scalar("select coalesce(outstock, 0) from st_assets where assetsid = ?", {asset}).toString();
        return out;
    }
    // The money on the accounts and what partners owe and are owed.
    QString money()
    {
        // Two figures with a slash between them: the sum of the account lines and the net of what
        // is owed to us and by us. A bill that posts only an amount owed changes the second, one
        // paid at once can change the first.
        return acc().scalar("select coalesce(sum(amount), 0) from ac_accountjournal").toString() + QLatin1Char('/') +
               acc().scalar("select coalesce(sum(ar), 0) - coalesce(sum(ap), 0) from aa_company").toString();
    }
    std::vector<Life> lives()
    {
        // The functions below copy this text and don't refer to it, because they run after lives()
        // has returned.
        const QString g = QString::number(goods);
        return {
            {"出库单", 2, 0, 2, "st_inout", "inoutid", "st_inoutdetail",
             [this, g] {
                 return make(0, "inoutid", 1, "billdate,opid,billtype", "'2024-06-02',57,1",
                             {"goodsid,storeid,qty,price,goodsamount,referbilltype",
                              QStringLiteral("%1,%2,3,0,0,0").arg(g).arg(good)});
             },
             true, false},
            {"调拨单", 2, 1, 2, "st_allot", "allotid", "st_allotdetail",
             [this, g] {
                 // Moves 3 from the first store to the second. The goods stay in the house, so the
                 // change can be seen only in the figures per store.
                 return make(1, "allotid", 1, "billdate,opid,billtype,outstoreid,instoreid",
                             QStringLiteral("'2024-06-02',57,0,%1,%2").arg(good).arg(good2),
                             {"goodsid,qty,price,goodsamount,referbilltype,referbillid", g + ",3,0,0,0,0"});
             },
             true, false},
            {"盘点单", 2, 2, 2, "st_bal", "balid", "st_baldetail",
             [this, g] {
                 // Counted 23 against 20 on the books gives the surplus 3, worth 3 x 50 = 150. The
                 // 20 is what prepare() received, so the figures fit as long as the entries before
                 // this one have given their stock back.
                 return make(2, "balid", 1, "billdate,opid,billtype,storeid",
                             QStringLiteral("'2024-06-02',57,0,%1").arg(good),
                             {"goodsid,qty,accqty,price,plqty,plamount", g + ",23,20,50,3,150"});
             },
             true, false},
            {"拆卸单", 2, 3, 2, "st_discombin", "discombinid", "st_discombindetail",
             [this, g] {
                 // Takes one of the two sets out of the first store and puts 2 of the goods into
                 // the second, so the set's own entry in the snapshot changes too.
                 return make(
                     3, "discombinid", 1, "billdate,opid,billtype,storeid,goodsid,qty",
                     QStringLiteral("'2024-06-02',57,0,%1,%2,1").arg(good).arg(set),
                     {"goodsid,storeid,qty,price,goodsamount", QStringLiteral("%1,%2,2,0,0").arg(g).arg(good2)});
             },
             true, false},
            {"报废翻新单", 2, 4, 2, "st_disrecondition", "disreconditionid", "st_disreconditiondetail",
             [this, g] {
                 return make(4, "disreconditionid", 1, "billdate,opid,billtype,outstoreid,instoreid",
                             QStringLiteral("'2024-06-02',57,0,%1,%2").arg(good).arg(waste),
                             {"goodsid,qty,price,goodsamount", g + ",2,0,0"});
             },
             true, false},
            {"调价单", 2, 5, 2, "st_adjust", "adjustid", "st_adjustdetail",
             [this, g] {
                 // The figures belong together: 3 stores with 20 each make 60, the price 50 at 0.9
                 // becomes 45, and 60 x (45 - 50) = -300. Quantities stay as they are; the cost in
                 // the snapshot shows that the bill has worked.
                 return make(5, "adjustid", 1, "billdate,opid,disc", "'2024-06-02',57,0.9",
                             {"goodsid,accqty,oldprice,disc,newprice,plamount", g + ",60,50,0.9,45,-300"});
             },
             true, false},
            {"废品处理单", 2, 6, 2, "st_wastemanage", "wastemanageid", "st_wastemanagedetail",
             [this, g] {
                 return make(6, "wastemanageid", 1, "billdate,opid,providerid,storeid",
                             QStringLiteral("'2024-06-02',57,%1,%2").arg(provider).arg(waste),
                             {"goodsid,qty,price,goodsamount", g + ",4,3,999"});
             },
             true, true},
            {"资产入库单", 2, 10, 2, "st_assetsin", "assetsinid", "st_assetsindetail",
             [this, g] {
                 return make(10, "assetsinid", 1, "billdate,opid,providerid",
                             QStringLiteral("'2024-06-02',57,%1").arg(provider),
                             {"assetsid,qty,newprice,amount", QStringLiteral("%1,3,10,999").arg(asset)});
             },
             true, false},
            {"资产借用单", 2, 11, 2, "st_assetsborrow", "assetsborrowid", "st_assetsborrowdetail",
             [this, g] {
                 // Lends 2 of the 5 assets received in prepare(), which changes both the figure in
                 // store and the one on loan.
                 return make(11, "assetsborrowid", 1, "billdate,opid,billtype,salesmanid",
                             QStringLiteral("'2024-06-02',57,0,%1").arg(staff),
                             {"assetsid,qty", QStringLiteral("%1,2").arg(asset)});
             },
             true, false},
            {"收款单（预收）", 3, 0, 3, "ac_cash", "cashid", "ac_cashdetail",
             [this, g] {
                 // A receipt without rows: it takes in 100 from the customer into the account and
                 // settles no particular bill. The empty list makes the row count 0.
                 return make(3, 0, "cashid", 1, "billtype,chargetype,billdate,aramount,opid,companyid,chargeaccountid",
                             QStringLiteral("0,1,'2024-06-02',100,57,%1,%2").arg(customer).arg(cash), {}, "");
             },
             false, true},
            {"补充返利单", 3, 2, 3, "ac_rebate", "rebateid", "",
             [this, g] {
                 return make(3, 2, "cashid", 1, "billtype,billdate,totalamount,payamount,opid,companyid,chargetypeid",
                             QStringLiteral("0,'2024-06-02',100,30,57,%1,%2").arg(provider).arg(method), {}, "");
             },
             false, true},
            {"销售对账单", 1, 2, 1, "ss_checkaccount", "checkaccountid", "ss_checkaccountdetail",
             [this, g] {
                 // Each call makes an office and a sale of its own, so that a second statement
                 // doesn't meet a sale that the first has already settled.
                 const qint64 office =
                     acc().insert("insert into aa_company (name, oldchangenew) values ('下乡办', 1)", {}, "companyid");
                 // The sale is inserted as already audited by SQL, which posts nothing. The change
                 // in money() that the test looks for thus comes from the statement and not from
                 // the sale under it.
                 const qint64 sale =
                     acc().insert("insert into ss_sale (billcode, billdate, billtype, saletype, typeflag, "
                                  "billstate, customerid, linkman) values ('XS-LIFE', '2026-06-01', 0, 1, "
                                  "0, 1, ?, '李四')",
                                  {customer}, "saleid");
                 acc().exec("insert into ss_saledetail (saleid, goodsid, qty, subsidy) values (?, ?, 1, 100)",
                            {sale, goods});
                 return make(1, 2, "checkaccountid", 1, "billtype,billdate,opid,companyid,payamount,totalamount",
                             QStringLiteral("0,'2026-06-02',57,%1,0,99999").arg(office),
                             {"saleid,amount,idcard,changedocno,remark",
                              QStringLiteral("%1,50,'110101199001011234','HX-1','备注'").arg(sale)});
             },
             false, true},
            {"调拨申请单", 2, 14, 2, "st_applyallot", "applyallotid", "st_applyallotdetail",
             [this, g] {
                 // Saved as kind 12, while the entry above carries 14 for un-audit and delete. An
                 // application asks for goods but moves none, so both flags are false.
                 return make(2, 12, "applyallotid", 1, "billdate,opid,billtype,filedtype,inoutstoreid",
                             QStringLiteral("'2024-06-02',57,0,0,%1").arg(good),
                             {"goodsid,qty,price,goodsamount", g + ",5,3,0"});
             },
             false, false},
            {"缺货登记", 2, 7, 2, "st_shortstock", "shortstockid", "st_shortstockdetail",
             [this, g] {
                 return make(7, "shortstockid", 1, "billdate,opid,billtype", "'2024-06-02',57,0",
                             {"goodsid,qty", g + ",2"});
             },
             false, false},
            {"采购订单", 0, 0, 0, "pp_order", "orderid", "pp_orderdetail",
             [this, g] {
                 // An order is a promise: its audit must neither move stock nor post an amount,
                 // although the row carries goods, quantity and price.
                 return make(0, 0, "orderid", 1, "billdate,opid,providerid,contractno",
                             QStringLiteral("'2024-06-02',57,%1,'HT-1'").arg(provider),
                             {"goodsid,qty,oldprice,disc,newprice,taxrate,amount,taxamount,goodsamount,referqty,notqty,"
                              "referbilltype,referbillid",
                              g + ",2,100,1,100,0.17,1,1,1,7,7,0,0"});
             },
             false, false},
            {"销售订单", 1, 0, 1, "ss_order", "orderid", "ss_orderdetail",
             [this, g] {
                 return make(1, 0, "orderid", 1, "billdate,opid,customerid,contractno",
                             QStringLiteral("'2024-06-02',57,%1,'HT-1'").arg(customer),
                             {"goodsid,qty,oldprice,disc,newprice,taxrate,amount,taxamount,goodsamount,remark",
                              g + ",2,100,0.8,80,0.17,1,1,1,'备注'"});
             },
             false, false},
            {"采购入库单", 0, 1, 0, "pp_purchase", "purchaseid", "pp_purchasedetail",
             [this, g] {
                 return make(0, 1, "purchaseid", 1, "billdate,opid,billtype,providerid,totalamount",
                             QStringLiteral("'2024-06-02',57,0,%1,99999").arg(provider),
                             {"storeid,goodsid,qty,oldprice,disc,newprice,taxrate,amount,taxamount,goodsamount,"
                              "rebatesamount,pull,referqty,referbilltype,referbillid",
                              QStringLiteral("%1,%2,2,100,1,100,0.17,1,1,1,0,0,9,0,0").arg(good).arg(g)});
             },
             true, true},
            {"采购退货单", 0, 1, 0, "pp_purchase", "purchaseid", "pp_purchasedetail",
             [this, g] {
                 // The same family, kind and row as the purchase before it; billtype 1 in place of
                 // 0 makes it a return. It needs its own entry because stock and debt move the
                 // other way.
                 return make(0, 1, "purchaseid", 1, "billdate,opid,billtype,providerid,totalamount",
                             QStringLiteral("'2024-06-02',57,1,%1,99999").arg(provider),
                             {"storeid,goodsid,qty,oldprice,disc,newprice,taxrate,amount,taxamount,goodsamount,"
                              "rebatesamount,pull,referqty,referbilltype,referbillid",
                              QStringLiteral("%1,%2,2,100,1,100,0.17,1,1,1,0,0,9,0,0").arg(good).arg(g)});
             },
             true, true},
            {"零售出库单", 1, 1, 1, "ss_sale", "saleid", "ss_saledetail",
             [this, g] {
                 return make(1, 1, "saleid", 1, "billtype,saletype,billdate,typeflag,opid,customerid",
                             QStringLiteral("0,0,'2024-06-02',0,57,%1").arg(customer),
                             {"goodsid,storeid,qty,oldprice,disc,newprice,taxrate,amount,goodsamount,discamount,qift,"
                              "deliver,typeflag",
                              QStringLiteral("%1,%2,2,200,0.9,180,0.17,1,1,0,0,0,0").arg(g).arg(good)});
             },
             true, true},
            {"工程单（预收款）", 7, 0, 4, "ep_engineering", "engineeringid", "ep_engineeringdetail",
             [this, g] {
                 // The advance of 300 is posted by the audit, while the 2 pieces in the row don't
                 // leave the store with it; hence no movement but a posting.
                 return make(
                     7, 0, "engineeringid", 1,
                     "billdate,customerid,contract,payamount,chargetypeid,chargedate,startdate,enddate",
                     QStringLiteral("'2026-03-01',%1,'HT-1',300,%2,'2026-03-01','2026-03-01','2026-06-30'")
                         .arg(customer)
                         .arg(method),
                     {"storeid,goodsid,qty,newprice,amount,taxrate,taxamount,goodsamount,discamount,subsidy,deliver",
                      QStringLiteral("%1,%2,2,500,1,0.17,1,1,0,1,0").arg(good).arg(g)},
                     "");
             },
             false, true},
            {"零售出库单（现结）", 1, 1, 1, "ss_sale", "saleid", "ss_saledetail",
             [this, g] {
                 // As the retail sale above, but with 100 paid on the spot. This adds a line on
                 // the account to the amount owed, and the un-audit has to take back both.
                 return make(1, 1, "saleid", 1,
                             "billtype,saletype,billdate,typeflag,opid,customerid,payamount,chargetypeid,chargedate",
                             QStringLiteral("0,0,'2024-06-02',0,57,%1,100,%2,'2024-06-02'").arg(customer).arg(method),
                             {"goodsid,storeid,qty,oldprice,disc,newprice,taxrate,amount,goodsamount,discamount,qift,"
                              "deliver,typeflag",
                              QStringLiteral("%1,%2,2,200,0.9,180,0.17,1,1,0,0,0,0").arg(g).arg(good)});
             },
             true, true},
        };
    }
    // A switch and not an argument, because Life::make takes none. The tests set it for one call
    // and reset it right after, or the bills that follow would stay open unnoticed.
    bool keepOpen = false; // make() saves the bill without its audit
    QString billedAt;      // a time of day the bill dates of make() are sent with, when not empty
    // Filled by prepare() and read by the entries of lives() when they run; 0 until then.
    qint64 good = 0, good2 = 0, waste = 0, goods = 0, provider = 0, customer = 0, method = 0, asset = 0, staff = 0,
           cash = 0, set = 0;
};

TEST_P(BillLivesTest, UnauditThenDeleteLeavesNothingBehind)
{
    for (const Life &l : lives()) {
        SCOPED_TRACE(l.what);
        // Taken before the bill is made, and again for each entry, so every bill is measured
        // against the state its predecessors left and not against the start of the test.
        const QStringList before = stock();
        const QString moneyBefore = money();
        const int lines = logLines();
        const Answer made = l.make();
        ASSERT_EQ(made.status, S_OK_) << made.result.value(0).toStdString() << log();
        // A save answers with its text in [0], the bill's code in [1] and its id in [2]. The code
        // is needed later because open items are looked up by code, the stock lines by id.
        const qint64 id = made.result.value(2).toLongLong();
        const QString code = made.result.value(1);
        ASSERT_EQ(count(QStringLiteral("select billstate from %1 where %2 = ?").arg(l.header, l.key), {id}), 1);
        // A generated in/out bill audited by the stock keeper moves the stock; it is
        // un-audited again before its source.
        const auto generated = [&] {
            // Found by the source's id alone, and ids of different tables can be equal. That works
            // here because each entry ends with no generated bill left, which is checked further
            // down. 0 means that the audit generated none.
            return acc()
                .scalar("select coalesce(max(inoutid), 0) from st_inout where referbillid = ? and referbilltype > 0",
                        {id})
                .toLongLong();
        };
        // Does nothing for a bill without a generated one, so the test can call it for each entry.
        // The generated bill is an ordinary in/out bill and is audited by a save that changes
        // nothing.
        const auto auditGenerated = [&] {
            if (const qint64 g = generated(); g > 0) {
                const Answer a =
                    call(AA_EditBill,
                         {texts({"2", "0", "0", QString::number(g), "inoutid", "", "", "0", "0", "0", "57", "1", ""}),
                          texts({QString()}), texts({QString()}), texts({QString()}), QVariant()},
                         4);
                EXPECT_EQ(a.status, S_OK_) << a.result.value(0).toStdString() << log();
            }
        };
        const auto unauditGenerated = [&] {
            if (const qint64 g = generated(); g > 0) {
                // First the wrong order: the source must refuse while its stock bill is audited,
                // or the goods would have moved for a bill that is open again. Then the stock bill
                // is un-audited, which clears the way for the source.
                const Answer refused = simple(AA_NoPassDelBill, {QString::number(l.area), "0", QString::number(l.kind),
                                                                 QString::number(id), "57"});
                EXPECT_EQ(refused.status, E_FAIL_) << "un-audit of a bill whose stock bill is audited";
                EXPECT_EQ(simple(AA_NoPassDelBill, {"2", "0", "0", QString::number(g), "57"}).status, S_OK_) << log();
            }
        };
        // The line counts stand beside the sums because lines that cancel out would not show in a
        // total: a leftover pair of +3 and -3 adds up to 0 but is two lines.
        const auto figures = [&] {
            return QStringList{stock().join(','), money(),
                               QString::number(count("select count(*) from st_stockjournal")),
                               QString::number(count("select count(*) from ac_counteract")),
                               QString::number(count("select count(*) from ac_accountjournal"))};
        };
        auditGenerated();
        // Compared only now, because for bills with a generated stock bill the goods move with the
        // audit of that one and not with the source's.
        EXPECT_EQ(stock() != before, l.moves) << "what the audit moved";
        EXPECT_EQ(money() != moneyBefore, l.posts) << "what the audit posted";
        // Un-audited and audited again, the bill stands as it stood after its first audit.
        const QStringList audited = figures();
        unauditGenerated();
        ASSERT_EQ(
            simple(AA_NoPassDelBill, {QString::number(l.area), "0", QString::number(l.kind), QString::number(id), "57"})
                .status,
            S_OK_)
            << log();
        // 14 is turned back into 12, the number this kind is saved under. The save has no changes
        // and no rows, so the audit works from what the first save stored.
        const Answer again = call(AA_EditBill,
                                  {texts({QString::number(l.family), QString::number(l.kind == 14 ? 12 : l.kind), "0",
                                          QString::number(id), l.key, "", "", "0", "0", "0", "57", "1", ""}),
                                   texts({QString()}), texts({QString()}), texts({QString()}), QVariant()},
                                  4);
        ASSERT_EQ(again.status, S_OK_) << again.result.value(0).toStdString() << log();
        // The generated bill is looked up again, not remembered, since the second audit may have
        // made a new one under another id.
        auditGenerated();
        // A line written twice, or one not taken back by the un-audit, would show here as a
        // different sum or count.
        EXPECT_EQ(figures(), audited) << "audited again";
        unauditGenerated();

        const Answer undone = simple(
            AA_NoPassDelBill, {QString::number(l.area), "0", QString::number(l.kind), QString::number(id), "57"});
        ASSERT_EQ(undone.status, S_OK_) << undone.result.value(0).toStdString() << log();
        EXPECT_EQ(count(QStringLiteral("select billstate from %1 where %2 = ?").arg(l.header, l.key), {id}), 0);
        // The stock lines are asked for by family, kind and id together, as the id alone may also
        // belong to a bill of another table.
        EXPECT_EQ(count("select count(*) from st_stockjournal where family = ? and kind = ? and billid = ?",
                        {l.family, l.kind, id}),
                  0)
            << "stock lines of the un-audited bill";
        EXPECT_EQ(count("select count(*) from ac_counteract where billcode = ?", {code}), 0) << "its open items";
        EXPECT_EQ(count("select count(*) from st_inout where referbillid = ? and referbilltype > 0", {id}), 0)
            << "its generated stock bill";
        EXPECT_EQ(stock(), before) << "the stock back as it was";
        EXPECT_EQ(money(), moneyBefore) << "the accounts and balances back as they were";

        // The delete comes last because an audited bill refuses it. After it, header and rows must
        // both be gone, and the stock must not move a second time.
        const Answer removed = simple(
            AA_NoPassDelBill, {QString::number(l.area), "1", QString::number(l.kind), QString::number(id), "57"});
        ASSERT_EQ(removed.status, S_OK_) << removed.result.value(0).toStdString() << log();
        EXPECT_EQ(count(QStringLiteral("select count(*) from %1 where %2 = ?").arg(l.header, l.key), {id}), 0);
        if (*l.detail)
            EXPECT_EQ(count(QStringLiteral("select count(*) from %1 where %2 = ?").arg(l.detail, l.key), {id}), 0);
        EXPECT_EQ(count("select count(*) from ac_counteract where billcode = ?", {code}), 0);
        EXPECT_EQ(stock(), before);
        EXPECT_EQ(logLines(), lines) << log();
    }
}

// A bill date sent with a time of day is kept as the midnight of its day, new (with the
// audit in the same save: its open items are of that day) or changed, in every family
// whose bill date is a day: the lists' 今日业务 and every range ending on a day compare it
// with the day's text. The stock bill its audit generates is of the server's day, at its
// midnight too.
TEST_P(BillLivesTest, ABillDateSentWithATimeOfDayIsKeptAsItsDay)
{
    // Gives the raw value and leaves the reading to dayOf(), so the same test works with what
    // either backend returns for a date.
    const auto storedDate = [&](const Life &l, qint64 id) {
        return acc().scalar(QStringLiteral("select billdate from %1 where %2 = ?").arg(l.header, l.key), {id});
    };
    // Compares inside the database with a full date and time, so a bill stored at 18:30 gives 0.
    // Reading the day alone would hide the difference the test is about.
    const auto atMidnight = [&](const Life &l, qint64 id, const QDate &day) {
        return count(QStringLiteral("select count(*) from %1 where %2 = ? and billdate = ?").arg(l.header, l.key),
                     {id, QDateTime(day, QTime(0, 0))}) == 1;
    };
    // The stock bill an audit generates is of the server's day, at a time of day here.
    fx->clock().set(QDateTime(QDate(2024, 6, 5), QTime(18, 45)));
    // Counts the generated bills with a wrong date; a bill that generates none passes with 0. The
    // expected day is that of the clock set above, 2024-06-05, and not the bill's own.
    const auto generatedOnItsDay = [&](qint64 id) {
        return count("select count(*) from st_inout where referbillid = ? and referbilltype > 0 and billdate <> ?",
                     {id, QDateTime(QDate(2024, 6, 5), QTime(0, 0))}) == 0;
    };
    const int lines = logLines();
    for (const Life &l : lives()) {
        SCOPED_TRACE(l.what);
        billedAt = QStringLiteral("18:30:00");
        const Answer made = l.make();
        billedAt.clear();
        ASSERT_EQ(made.status, S_OK_) << made.result.value(0).toStdString() << log();
        const qint64 id = made.result.value(2).toLongLong();
        // The day is read from the stored bill because the entries don't share one: most are of
        // June 2024, the engineering bill and the sales statement are of 2026.
        const QDate day = vendrel::dayOf(storedDate(l, id));
        ASSERT_TRUE(day.isValid());
        EXPECT_TRUE(atMidnight(l, id, day)) << storedDate(l, id).toString().toStdString();
        EXPECT_EQ(count("select count(*) from ac_counteract where billcode = ? and billdate <> ?",
                        {made.result.value(1), QDateTime(day, QTime(0, 0))}),
                  0)
            << "the open items of its audit";
        // The count before passes just as well when there are no open items at all. For bills that
        // post, this one makes sure that there is at least one and that it has the right day.
        if (l.posts)
            EXPECT_GT(count("select count(*) from ac_counteract where billcode = ? and billdate = ?",
                            {made.result.value(1), QDateTime(day, QTime(0, 0))}),
                      0)
                << "the open item of its audit, of its day";
        EXPECT_TRUE(generatedOnItsDay(id)) << "its generated stock bill";

        // An open bill whose date is changed to a time of day, audited in the same save.
        keepOpen = true;
        // A second bill from the same entry, saved open this time. The first one stays audited, so
        // the stock has to be enough for both.
        const Answer opened = l.make();
        keepOpen = false;
        ASSERT_EQ(opened.status, S_OK_) << opened.result.value(0).toStdString() << log();
        const qint64 openId = opened.result.value(2).toLongLong();
        const QDate next = day.addDays(1);
        // Changes the date and audits in one call. For a bill of 2024-06-02 it sends 2024-06-03
        // 09:15:00; bill and open items must then be at midnight of the 3rd, so the time has to be
        // cut off before the audit uses the date.
        const Answer changed = call(AA_EditBill,
                                    {texts({QString::number(l.family), QString::number(l.kind == 14 ? 12 : l.kind), "2",
                                            QString::number(openId), l.key, "",
                                            QStringLiteral("billdate='%1 09:15:00'").arg(next.toString(Qt::ISODate)),
                                            "0", "0", "0", "57", "1", ""}),
                                     texts({QString()}), texts({QString()}), texts({QString()}), QVariant()},
                                    4);
        ASSERT_EQ(changed.status, S_OK_) << changed.result.value(0).toStdString() << log();
        EXPECT_TRUE(atMidnight(l, openId, next)) << storedDate(l, openId).toString().toStdString();
        EXPECT_EQ(count("select count(*) from ac_counteract where billcode = ? and billdate <> ?",
                        {opened.result.value(1), QDateTime(next, QTime(0, 0))}),
                  0)
            << "the open items of its audit";
        EXPECT_TRUE(generatedOnItsDay(openId)) << "its generated stock bill";
    }
    EXPECT_EQ(logLines(), lines) << log();
}

// Two clerks on one bill: B writes it while A's window still shows it as it was. Every
// write raises the bill's version, one from an older client that sends none too; A's
// save, audit, un-audit and delete, each sent with the version A read, are refused with
// the text that asks for a refresh and write nothing (no stock moved, no open item, the
// bill as B left it, no error-log line); sent with the fresh version they go.
TEST_P(BillLivesTest, AStaleWindowIsRefusedAndTheFreshBillGoes)
{
    const int lines = logLines();
    for (const Life &l : lives()) {
        SCOPED_TRACE(l.what);
        const int saveKind = l.kind == 14 ? 12 : l.kind; // the transfer application's un-audit names 14
        const auto version = [&](qint64 id) {
            return acc()
                .scalar(QStringLiteral("select billversion from %1 where %2 = ?").arg(l.header, l.key), {id})
                .toLongLong();
        };
        const auto billState = [&](qint64 id) {
            return acc()
                .scalar(QStringLiteral("select billstate from %1 where %2 = ?").arg(l.header, l.key), {id})
                .toInt();
        };
        const auto billDay = [&](qint64 id) {
            return vendrel::dayOf(
                acc().scalar(QStringLiteral("select billdate from %1 where %2 = ?").arg(l.header, l.key), {id}));
        };
        // The header of a save on file; `read` empty: an older client's, without a version.
        const auto save = [&](qint64 id, const QString &set, int audit, const QString &read) {
            // Sixteen strings, [0] to [15], so that a version appended next becomes [16]. Mode 2
            // is used when there is something to set, 0 when the call is for the audit alone.
            QStringList head{QString::number(l.family),
                             QString::number(saveKind),
                             set.isEmpty() ? "0" : "2",
                             QString::number(id),
                             l.key,
                             "",
                             set,
                             "0",
                             "0",
                             "0",
                             "57",
                             QString::number(audit),
                             "",
                             "",
                             "",
                             ""};
            // A null string means that no version is sent and the list stays at sixteen. The check
            // is for null and not for empty, so QString() is what stands for the older client.
            if (!read.isNull())
                head << read;
            return call(AA_EditBill,
                        {texts(head), texts({QString()}), texts({QString()}), texts({QString()}), QVariant()}, 4);
        };
        const auto undo = [&](qint64 id, int operation, qint64 read) {
            return simple(AA_NoPassDelBill,
                          {QString::number(l.area), QString::number(operation), QString::number(l.kind),
                           QString::number(id), "57", QString::number(read)});
        };
        // Counts the in/out bills as well, because an audit that was refused too late could leave
        // a generated stock bill behind before any stock has moved.
        const auto figures = [&] {
            return QStringList{stock().join(','), money(),
                               QString::number(count("select count(*) from st_stockjournal")),
                               QString::number(count("select count(*) from ac_counteract")),
                               QString::number(count("select count(*) from st_inout"))};
        };
        const auto expectStale = [&](const Answer &a, const char *what) {
            SCOPED_TRACE(what);
            EXPECT_EQ(a.status, E_FAIL_);
            EXPECT_EQ(a.result.value(0), vendrel::billversion::kBillChangedMeanwhile);
        };

        keepOpen = true;
        const Answer made = l.make();
        keepOpen = false;
        ASSERT_EQ(made.status, S_OK_) << made.result.value(0).toStdString() << log();
        const qint64 id = made.result.value(2).toLongLong();
        // Kept from before B's write and used for all of A's calls until the refresh; any use of a
        // newer number there would take the point out of the test.
        const qint64 read = version(id); // what A's window read

        // B, on an older client, moves the bill a day on.
        const QDate bDay = billDay(id).addDays(1);
        const QString bDate = QStringLiteral("billdate='%1'").arg(bDay.toString(Qt::ISODate));
        ASSERT_EQ(save(id, bDate, 0, QString()).status, S_OK_) << log();
        // Asks for a higher version, not for one more exactly: what the rule needs is that each
        // write can be told from the one before.
        EXPECT_GT(version(id), read);

        // Taken after B's write, so that only what A's calls do can make a difference.
        const QStringList before = figures();
        const qint64 afterB = version(id);
        // One day after B's date, so that a stale change that slipped through would show in the
        // bill's day and could not be mistaken for B's.
        const QString aDate = QStringLiteral("billdate='%1'").arg(bDay.addDays(1).toString(Qt::ISODate));
        expectStale(save(id, QString(), 1, QString::number(read)), "audit");
        expectStale(save(id, aDate, 0, QString::number(read)), "header change");
        // Change and audit in one call must be refused as a whole: neither the date nor the state
        // may have moved afterwards.
        expectStale(save(id, aDate, 1, QString::number(read)), "header change with the audit");
        expectStale(undo(id, 1, read), "delete");
        EXPECT_EQ(figures(), before) << "what the stale calls moved";
        EXPECT_EQ(billState(id), 0);
        EXPECT_EQ(billDay(id), bDay) << "B's change stays";
        EXPECT_EQ(version(id), afterB);

        // A refreshes: the change and the audit go, each raising the version.
        ASSERT_EQ(save(id, aDate, 0, QString::number(afterB)).status, S_OK_) << log();
        // From here on each call sends the version read after the one before it. Sending afterB
        // again would be refused, since the change itself has raised it.
        const qint64 changed = version(id);
        EXPECT_GT(changed, afterB);
        const Answer audited = save(id, QString(), 1, QString::number(changed));
        ASSERT_EQ(audited.status, S_OK_) << audited.result.value(0).toStdString() << log();
        EXPECT_NE(billState(id), 0);
        const qint64 onAudit = version(id);
        EXPECT_GT(onAudit, changed);

        const QStringList whenAudited = figures();
        // Sends the version from before the audit. The bill is in the right state for an un-audit,
        // so the version is the only thing that can stop it.
        expectStale(undo(id, 0, changed), "un-audit");
        EXPECT_NE(billState(id), 0);
        EXPECT_EQ(figures(), whenAudited);
        // Goes at once, without un-auditing a generated stock bill first: this test never audits
        // one, so nothing stands in the way.
        ASSERT_EQ(undo(id, 0, onAudit).status, S_OK_) << log();
        EXPECT_EQ(billState(id), 0);
        const qint64 onUnaudit = version(id);
        EXPECT_GT(onUnaudit, onAudit);

        // The bill is open again, just as it was when A first read it, but the version has gone
        // on. State alone could not tell these two moments apart.
        expectStale(undo(id, 1, onAudit), "delete after the un-audit");
        EXPECT_EQ(count(QStringLiteral("select count(*) from %1 where %2 = ?").arg(l.header, l.key), {id}), 1);
        ASSERT_EQ(undo(id, 1, onUnaudit).status, S_OK_) << log();
        EXPECT_EQ(count(QStringLiteral("select count(*) from %1 where %2 = ?").arg(l.header, l.key), {id}), 0);
        // A bill gone meanwhile is refused as gone, also with a version.
        const Answer gone = save(id, QString(), 1, QString::number(onUnaudit));
        // The text says that the bill is gone, not that it has changed: a refresh would not help
        // here, so whether the bill exists has to be settled before its version is compared.
        EXPECT_EQ(gone.status, E_FAIL_);
        EXPECT_EQ(gone.result.value(0), vendrel::server::bills::kBillGone);
    }
    EXPECT_EQ(logLines(), lines) << log();
}

// The version is the server's: a save naming it is refused and leaves it as it was, a
// version that is no whole number is refused before anything is written.
TEST_P(BillLivesTest, TheVersionComesNeverFromTheClient)
{
    // The vector is held by name because the reference on the next line points into it; taken from
    // the temporary result, it would be left dangling.
    const std::vector<Life> all = lives();
    const Life &l = all.front(); // an in/out bill
    keepOpen = true;
    const Answer made = l.make();
    keepOpen = false;
    ASSERT_EQ(made.status, S_OK_) << log();
    const qint64 id = made.result.value(2).toLongLong();
    const auto version = [&] {
        return acc().scalar("select billversion from st_inout where inoutid = ?", {id}).toLongLong();
    };
    const qint64 v = version();
    // One helper for two calls: with something to set it is a header change, with nothing it is an
    // audit. The version always goes to [16] and is an empty text when none is given.
    const auto save = [&](const QString &set, const QString &read) {
        return call(AA_EditBill,
                    {texts({"2", "0", set.isEmpty() ? "0" : "2", QString::number(id), "inoutid", "", set, "0", "0", "0",
                            "57", set.isEmpty() ? "1" : "0", "", "", "", "", read}),
                     texts({QString()}), texts({QString()}), texts({QString()}), QVariant()},
                    4);
    };
    // Here the save has to fail, and not just leave the column aside. The second entry hides the
    // version behind a harmless column, so each assignment must be looked at.
    for (const char *set : {"billversion=0", "remark='x',billversion=99"}) {
        SCOPED_TRACE(set);
        EXPECT_EQ(save(QString::fromLatin1(set), QString()).status, E_FAIL_);
        EXPECT_EQ(version(), v);
    }
    // A new bill that brings a version along is refused too. The odd number 77 lets the count
    // below find it without an id.
    const Answer created = make(0, "inoutid", 0, "billdate,opid,billtype,billversion", "'2024-06-02',57,1,77", {});
    EXPECT_EQ(created.status, E_FAIL_);
    EXPECT_EQ(count("select count(*) from st_inout where billversion = 77"), 0);
    // These go through the audit and the delete, the two calls that would succeed on this open
    // bill with a proper version. 1.5 is a number but not a whole one and must not be rounded to a
    // version.
    for (const char *read : {"x", "-1", "1.5"}) {
        SCOPED_TRACE(read);
        EXPECT_EQ(save(QString(), QString::fromLatin1(read)).status, E_FAIL_);
        EXPECT_EQ(
            simple(AA_NoPassDelBill, {"2", "1", "0", QString::number(id), "57", QString::fromLatin1(read)}).status,
            E_FAIL_);
        // State 0 shows that the audit did nothing, and the unchanged version that no write took
        // place at all.
        EXPECT_EQ(acc().scalar("select billstate from st_inout where inoutid = ?", {id}).toInt(), 0);
        EXPECT_EQ(version(), v);
    }
}

// Each suite needs its own list of backends; the one further up covers BillLifeTest alone.
INSTANTIATE_TEST_SUITE_P(Backends, BillLivesTest, ::testing::Values(db::Backend::SQLite, db::Backend::PostgreSQL),
                         [](const auto &info) { return vendrel::server::testing::backendName(info.param); });

} // namespace
