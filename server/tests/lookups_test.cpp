// SPDX-License-Identifier: GPL-3.0-or-later
// The lookup tables and settlement settings on the server, both backends: each table
// under the codes of its own rights item and no other (the row editor's item 001 only
// for the twenty-two lookup lists), system rows of service progress and commission
// roles, the two stock lists in one table, balances the client never writes, rows
// still named elsewhere that are not deleted, the units moved to aa_unit with the
// goods keeping theirs, and the department's bill mark in drawn bill codes.
#include "common/protocol.h"
#include "server/core/schema.h"
#include "server/core/tableregistry.h"
#include "server/core/testing/methodtest.h"

#include <QDateTime>
#include <gtest/gtest.h>

using namespace vendrel;
using namespace vendrel::server;
using vendrel::server::testing::MethodTest;
using vendrel::server::testing::texts;

namespace {

const QString kSaveFailed = QStringLiteral("保存失败！");
const QString kDeleteFailed = QStringLiteral("删除失败！");

// The lookup window's tables with their keys.
const QList<QPair<QString, QString>> kLookupTables = {
    {"aa_unit", "unitid"},           {"aa_color", "colorid"},         {"aa_grade", "gradeid"},
    {"aa_storearea", "storeareaid"}, {"aa_inouttype", "inouttypeid"}, {"aa_traffic", "trafficid"},
    {"aa_area", "areaid"},           {"aa_face", "faceid"},           {"aa_affix", "affixid"},
    {"aa_serviceplan", "serviceplanid"}, {"aa_cancel", "cancelid"},   {"aa_invoice", "invoiceid"},
    {"aa_visittype", "visittypeid"}, {"aa_teltype", "teltypeid"},     {"aa_jobtype", "jobtypeid"},
    {"aa_telresult", "telresultid"}, {"aa_roletype", "roletypeid"},   {"aa_inputcase", "inputcaseid"},
    {"aa_producingarea", "producingareaid"}, {"aa_priority", "priorityid"}, {"aa_source", "sourceid"}};

class LookupsTest : public MethodTest {
protected:
    Answer insert(const QString &table, const QString &key, const QString &name)
    {
        return simple(AA_Insert1, {table, "name,namecode", "'" + name + "',''", "name='" + name + "'", "名称", key});
    }
};

} // namespace

// Each table takes the add, change and delete codes of its own item and of no other;
// an operator who holds item 001 (the row editor's) writes the twenty-two lookup
// lists and nothing else.
TEST_P(LookupsTest, EachTableTakesTheCodesOfItsOwnItem)
{
    struct Member {
        QString table, key, item;
    };
    QList<Member> members = {{"aa_chargeitem", "chargeitemid", "01002"},
                             {"aa_chargeaccount", "chargeaccountid", "01003"},
                             {"aa_chargetype", "chargetypeid", "01004"},
                             {"aa_dispatchgrade", "dispatchgradeid", "01015"},
                             {"aa_department", "departmentid", "01016"},
                             {"aa_brand", "brandid", "01018"}};
    for (const auto &[t, k] : kLookupTables)
        members.append({t, k, "01001"});
    const qint64 lookupClerk = operatorWith({"0100103", "0100104", "0100105"});
    int n = 0;
    for (const Member &m : members) {
        SCOPED_TRACE(m.table.toStdString());
        const QString &item = m.item, &table = m.table, &key = m.key;
        const QString other = item == "01001" ? QStringLiteral("01002") : QStringLiteral("01001");
        const qint64 wrong = operatorWith({other + "03", other + "04", other + "05"});
        const qint64 right = operatorWith({item + "03", item + "04", item + "05"});
        const QString name = QStringLiteral("名%1").arg(++n);
        actAs(wrong);
        EXPECT_EQ(insert(table, key, name).status, E_FAIL_);
        actAs(lookupClerk);
        EXPECT_EQ(insert(table, key, name).status, item == "01001" ? S_OK_ : E_FAIL_);
        actAs(right);
        if (item != "01001")
            ASSERT_EQ(insert(table, key, name).status, S_OK_) << fx->errorLogLines().join('\n').toStdString();
        const QString id = acc().scalar("select " + key + " from " + table + " where name = ?", {name}).toString();
        const QString own = key + "=" + id;
        actAs(wrong);
        EXPECT_EQ(simple(AA_Update1, {table, "name='改" + name + "'", own, key + "<0", own, "0"}).status, E_FAIL_);
        EXPECT_EQ(simple(AA_Delete1, {table, own}).status, E_FAIL_);
        actAs(right);
        EXPECT_EQ(simple(AA_Update1, {table, "name='改" + name + "'", own, key + "<0", own, "0"}).status, S_OK_);
        EXPECT_EQ(simple(AA_Delete1, {table, own}).status, S_OK_);
        EXPECT_EQ(count("select count(*) from " + table + " where " + own), 0);
    }
    // The row editor's codes write no table outside the lookup lists.
    actAs(lookupClerk);
    EXPECT_EQ(insert("aa_worktype", "worktypeid", "上门").status, E_FAIL_);
    EXPECT_EQ(simple(AA_Delete1, {"xt_oplog", "oplogid=1"}).status, E_FAIL_);
}

// System rows of service progress and commission roles are neither changed nor
// deleted by a crafted request, whoever sends it; 全部删除 there removes the others.
// A client never sets the flag itself.
TEST_P(LookupsTest, SystemRowsStayWhateverTheRequest)
{
    for (const char *t : {"aa_serviceplan", "aa_roletype"}) {
        SCOPED_TRACE(t);
        const QString table = QString::fromLatin1(t);
        const QString key = table.mid(3) + "id";
        const qint64 sys = acc().insert("insert into " + table + " (name, sysflag) values ('系统', 1)", {}, key);
        acc().exec("insert into " + table + " (name, sysflag) values ('甲', 0)");
        acc().exec("insert into " + table + " (name) values ('乙')");
        const QString own = key + "=" + QString::number(sys);
        const qint64 systemRows = count("select count(*) from " + table + " where sysflag = 1");
        for (bool administrator : {true, false}) {
            actAs(administrator ? 1 : operatorWith({"0100103", "0100104", "0100105"}), administrator);
            const int before = logLines();
            const Answer up = simple(AA_Update1, {table, "name='改'", own, "name='改'", own, "0"});
            EXPECT_EQ(up.status, E_FAIL_);
            EXPECT_EQ(up.result.value(0), kSaveFailed);
            EXPECT_EQ(simple(AA_Delete1, {table, own}).status, E_FAIL_);
            EXPECT_EQ(simple(AA_Delete1, {table, ""}).status, E_FAIL_);
            EXPECT_EQ(simple(AA_Update1, {table, "sysflag=0", own, key + "<0", own, "0"}).status, E_FAIL_);
            EXPECT_EQ(simple(AA_Insert1, {table, "name,sysflag", "'丙',1", "", "", key}).status, E_FAIL_);
            EXPECT_EQ(logLines(), before + 5);
        }
        EXPECT_EQ(count("select count(*) from " + table + " where sysflag = 1 and name = '系统'"), 1);
        ASSERT_EQ(simple(AA_Delete1, {table, "(sysflag=0 or sysflag is null)"}).status, S_OK_);
        EXPECT_EQ(count("select count(*) from " + table), systemRows);
    }
}

// Stock-in and stock-out types share aa_inouttype: 全部删除 of one list leaves the
// other, a name is unique over both, and a type is one of the two for good.
TEST_P(LookupsTest, StockInAndOutTypesShareOneTable)
{
    auto add = [&](const QString &name, int flag) {
        return simple(AA_Insert1, {"aa_inouttype", "name,namecode,typeflag", "'" + name + "','',"
                                   + QString::number(flag), "name='" + name + "'", "类型", "inouttypeid"});
    };
    ASSERT_EQ(add("采购入库", 0).status, S_OK_);
    ASSERT_EQ(add("其它入库", 0).status, S_OK_);
    ASSERT_EQ(add("销售出库", 1).status, S_OK_);
    const Answer dup = add("采购入库", 1);
    EXPECT_EQ(dup.status, E_FAIL_);
    EXPECT_TRUE(dup.result.value(0).contains("类型")) << dup.result.value(0).toStdString();
    // A type keeps its direction: the stock bills that name it hold one of the same.
    const QString out = "inouttypeid=" + acc().scalar("select inouttypeid from aa_inouttype where name = '销售出库'")
                                             .toString();
    const int before = logLines();
    const Answer moved = simple(AA_Update1, {"aa_inouttype", "typeflag=0", out, "inouttypeid<0", out, "0"});
    EXPECT_EQ(moved.status, E_FAIL_);
    EXPECT_EQ(moved.result.value(0), kSaveFailed);
    const Answer neither = add("报损", 2);
    EXPECT_EQ(neither.status, E_FAIL_);
    EXPECT_EQ(neither.result.value(0), kSaveFailed);
    EXPECT_EQ(logLines(), before + 2);
    EXPECT_EQ(count("select count(*) from aa_inouttype where name = '报损'"), 0);
    EXPECT_EQ(count("select typeflag from aa_inouttype where " + out), 1);
    ASSERT_EQ(simple(AA_Update1, {"aa_inouttype", "name='零售出库'", out, "name='零售出库'", out, "0"}).status, S_OK_);
    ASSERT_EQ(simple(AA_Delete1, {"aa_inouttype", " typeflag=0"}).status, S_OK_);
    EXPECT_EQ(count("select count(*) from aa_inouttype where typeflag = 1"), 1);
    EXPECT_EQ(count("select count(*) from aa_inouttype"), 1);
}

// An account's balance belongs to the cash bills: no insert or update names it.
TEST_P(LookupsTest, AccountBalancesAreNeverClientWritten)
{
    const qint64 id = acc().insert("insert into aa_chargeaccount (name, amount) values ('现金', 100)", {},
                                   "chargeaccountid");
    const QString own = "chargeaccountid=" + QString::number(id);
    EXPECT_EQ(simple(AA_Update1, {"aa_chargeaccount", "amount=0", own, "chargeaccountid<0", own, "0"}).status,
              E_FAIL_);
    EXPECT_EQ(simple(AA_Update1, {"aa_chargeaccount", "name='现金2',amount=0", own, "name='现金2'", own, "0"}).status,
              E_FAIL_);
    EXPECT_EQ(simple(AA_Insert1, {"aa_chargeaccount", "name,amount", "'银行',5", "", "", "chargeaccountid"}).status,
              E_FAIL_);
    EXPECT_EQ(count("select count(*) from aa_chargeaccount where amount = 100 and name = '现金'"), 1);
    EXPECT_EQ(count("select count(*) from aa_chargeaccount"), 1);
    // The stop flag and the type are the editor's.
    EXPECT_EQ(simple(AA_Update1, {"aa_chargeaccount", "typeflag=1,useflag=-1", own, "chargeaccountid<0", own, "0"})
                  .status,
              S_OK_);
    EXPECT_EQ(count("select useflag from aa_chargeaccount where " + own), 1);
}

// A settlement method's default account is one of the accounts (none: NULL, 0 or
// below); the editor offers no other, so a method naming an account not on file is
// refused with the save's text and one log line, by an insert and by a change, and
// nothing is written. A cash bill paid by it found no account to book to.
TEST_P(LookupsTest, AMethodsDefaultAccountIsOnFile)
{
    const qint64 account = acc().insert("insert into aa_chargeaccount (name) values ('现金')", {}, "chargeaccountid");
    const QString gone = QString::number(account + 100);
    const int before = logLines();
    const Answer added = simple(AA_Insert1, {"aa_chargetype", "name,namecode,chargeaccountid", "'转账','ZZ'," + gone,
                                             "name='转账'", "方式", "chargetypeid"});
    EXPECT_EQ(added.status, E_FAIL_);
    EXPECT_EQ(added.result.value(0), kSaveFailed);
    EXPECT_EQ(count("select count(*) from aa_chargetype"), 0);
    const qint64 method =
        acc().insert("insert into aa_chargetype (name, chargeaccountid) values ('现金', ?)", {account}, "chargetypeid");
    const QString own = "chargetypeid=" + QString::number(method);
    // An id below 0 is no account on file either.
    for (const QString &wrong : {gone, QStringLiteral("-5")}) {
        SCOPED_TRACE(wrong.toStdString());
        const Answer changed =
            simple(AA_Update1, {"aa_chargetype", "chargeaccountid=" + wrong, own, "chargetypeid<0", own, "0"});
        EXPECT_EQ(changed.status, E_FAIL_);
        EXPECT_EQ(changed.result.value(0), kSaveFailed);
    }
    EXPECT_EQ(logLines(), before + 3);
    EXPECT_EQ(count("select chargeaccountid from aa_chargetype where " + own), account);
    // An account on file, and none, are saved.
    for (const QString &value : {QStringLiteral("NULL"), QStringLiteral("0"), QString::number(account)})
        EXPECT_EQ(
            simple(AA_Update1, {"aa_chargetype", "chargeaccountid=" + value, own, "chargetypeid<0", own, "0"}).status,
            S_OK_)
            << value.toStdString();
    EXPECT_EQ(simple(AA_Insert1, {"aa_chargetype", "name,namecode,chargeaccountid",
                                  "'转账','ZZ'," + QString::number(account), "name='转账'", "方式", "chargetypeid"})
                  .status,
              S_OK_);
    EXPECT_EQ(logLines(), before + 3);
}

// A storage place names a store on file or none: a place added or changed to name a
// store that is not there is refused with one log line and nothing written; one of no
// store (the lookup window's) and one of a store on file are saved.
TEST_P(LookupsTest, AStoragePlaceNamesAStoreOnFile)
{
    const qint64 store = acc().insert("insert into aa_store (name) values ('总仓')", {}, "storeid");
    const QString gone = QString::number(store + 100);
    const qint64 place =
        acc().insert("insert into aa_storearea (name, storeid) values ('A区', ?)", {store}, "storeareaid");
    const QString own = "storeareaid=" + QString::number(place);
    const int before = logLines();
    for (const QString &wrong : {gone, QStringLiteral("-5")}) {
        SCOPED_TRACE(wrong.toStdString());
        const Answer added = simple(AA_Insert1, {"aa_storearea", "name,namecode,storeid", "'B区','BQ'," + wrong,
                                                 "name='B区'", "仓位", "storeareaid"});
        EXPECT_EQ(added.status, E_FAIL_);
        EXPECT_EQ(added.result.value(0), kSaveFailed);
        const Answer changed = simple(AA_Update1, {"aa_storearea", "storeid=" + wrong, own, "storeareaid<0", own, "0"});
        EXPECT_EQ(changed.status, E_FAIL_);
        EXPECT_EQ(changed.result.value(0), kSaveFailed);
    }
    EXPECT_EQ(logLines(), before + 4);
    EXPECT_EQ(count("select count(*) from aa_storearea"), 1);
    EXPECT_EQ(count("select storeid from aa_storearea where " + own), store);
    for (const QString &value : {QStringLiteral("NULL"), QStringLiteral("0"), QString::number(store)}) {
        SCOPED_TRACE(value.toStdString());
        EXPECT_EQ(simple(AA_Update1, {"aa_storearea", "storeid=" + value, own, "storeareaid<0", own, "0"}).status,
                  S_OK_);
        EXPECT_EQ(simple(AA_Insert1, {"aa_storearea", "name,namecode,storeid", "'C区" + value + "','CQ'," + value,
                                      "storeareaid<0", "仓位", "storeareaid"})
                      .status,
                  S_OK_);
    }
    EXPECT_EQ(insert("aa_storearea", "storeareaid", "D区").status, S_OK_);
    EXPECT_EQ(count("select count(*) from aa_storearea"), 5);
    EXPECT_EQ(logLines(), before + 4);
}

// A storage place where goods of its store are kept stays that store's: moved to
// another store it would leave those goods at a place of another store, which their
// rows may never name. Refused in the operator's words, nothing written, no log line;
// a place no goods name moves, and one the goods name may become a place of every store.
TEST_P(LookupsTest, AStoragePlaceInUseStaysWithItsStore)
{
    const qint64 store = acc().insert("insert into aa_store (name) values ('总仓')", {}, "storeid");
    const qint64 other = acc().insert("insert into aa_store (name) values ('分仓')", {}, "storeid");
    const qint64 used =
        acc().insert("insert into aa_storearea (name, storeid) values ('A区', ?)", {store}, "storeareaid");
    const qint64 free =
        acc().insert("insert into aa_storearea (name, storeid) values ('B区', ?)", {store}, "storeareaid");
    const qint64 goods =
        acc().insert("insert into aa_goods (tablecode, name, useflag) values ('G1', '冰箱', 0)", {}, "goodsid");
    acc().exec("insert into aa_partstore (goodsid, storeid, storeareaid) values (?, ?, ?)", {goods, store, used});
    const auto move = [&](qint64 place, const QString &to) {
        const QString own = "storeareaid=" + QString::number(place);
        return simple(AA_Update1, {"aa_storearea", "storeid=" + to, own, "storeareaid<0", own, "0"});
    };
    const int before = logLines();
    const struct {
        const char *what;
        qint64 place;
        QString to;
        bool done;
        qint64 storeAfter;
    } cases[] = {
        {"the place in use to another store", used, QString::number(other), false, store},
        {"the place no goods name to another store", free, QString::number(other), true, other},
        {"the place in use to its own store", used, QString::number(store), true, store},
        {"the place in use to every store", used, "0", true, 0},
        {"and from every store to another store", used, QString::number(other), false, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const Answer a = move(c.place, c.to);
        EXPECT_EQ(a.status, c.done ? S_OK_ : E_FAIL_);
        if (!c.done)
            EXPECT_EQ(a.result.value(0), QStringLiteral("仓位【A区】已有商品存放，不能改为其他仓库的仓位！"));
        EXPECT_EQ(count("select coalesce(storeid, 0) from aa_storearea where storeareaid=" + QString::number(c.place)),
                  c.storeAfter);
    }
    EXPECT_EQ(logLines(), before);
}

// A row still named by another table is not deleted, alone or by 全部删除: the whole
// request fails with its message and no log line. Once the naming row is gone it goes.
TEST_P(LookupsTest, ReferencedRowsAreNotDeleted)
{
    struct Case {
        const char *table, *key, *naming; // naming: an insert naming the row, %1 its key
        const char *use;                  // what the naming rows are, in the refusal
    } cases[] = {
        {"aa_chargeaccount", "chargeaccountid", "insert into ac_cash (chargeaccountid) values (%1)", "收付款单"},
        {"aa_chargeaccount", "chargeaccountid",
         "insert into aa_chargetype (name, chargeaccountid) values ('转账', %1)", "结算方式"},
        {"aa_chargetype", "chargetypeid", "insert into ac_cash (chargetypeid) values (%1)", "收付款单"},
        {"aa_chargeitem", "chargeitemid", "insert into ac_cash (chargeitemid) values (%1)", "收付款单"},
        {"aa_department", "departmentid", "insert into aa_staffdepartment (staffid, departmentid) values (1, %1)",
         "员工"},
        {"aa_department", "departmentid", "insert into aa_staff (name, departmentid) values ('员工', %1)", "员工"},
        {"aa_dispatchgrade", "dispatchgradeid", "insert into aa_staff (name, dispatchgradeid) values ('员工', %1)",
         "员工"},
        {"aa_brand", "brandid", "insert into aa_repairmodal (name, brandid) values ('型号', %1)", "机器型号"},
        {"aa_brand", "brandid", "insert into aa_goods (name, brandid) values ('产品', %1)", "商品"},
        {"aa_unit", "unitid", "insert into aa_goods (name, unitid) values ('产品', %1)", "商品"},
    };
    for (const Case &c : cases) {
        const QString table = QString::fromLatin1(c.table), key = QString::fromLatin1(c.key);
        SCOPED_TRACE(c.naming);
        const qint64 used = acc().insert("insert into " + table + " (name) values ('用过的')", {}, key);
        acc().insert("insert into " + table + " (name) values ('没用的')", {}, key);
        const QString naming = QString::fromLatin1(c.naming).arg(used);
        const QString namingTable = naming.section(' ', 2, 2);
        acc().exec(naming);
        const int before = logLines();
        for (const QString &cond : {key + "=" + QString::number(used), QString()}) {
            const Answer a = simple(AA_Delete1, {table, cond});
            EXPECT_EQ(a.status, E_FAIL_) << cond.toStdString();
            EXPECT_EQ(a.result.value(0),
                      QString::fromUtf8("该记录已在【%1】中使用，不能删除！").arg(QString::fromUtf8(c.use)));
        }
        EXPECT_EQ(logLines(), before);
        EXPECT_EQ(count("select count(*) from " + table), 2);
        acc().exec("delete from " + namingTable);
        EXPECT_EQ(simple(AA_Delete1, {table, ""}).status, S_OK_) << fx->errorLogLines().join('\n').toStdString();
        EXPECT_EQ(count("select count(*) from " + table), 0);
    }
}

// The units of the goods move to aa_unit with their keys: an account set made before
// keeps the unit of every goods record, and new units continue after the old keys.
TEST_P(LookupsTest, UnitsMoveToTheLookupTableAndGoodsKeepTheirs)
{
    // Back to the tables as they stood before the move, with goods and units in them.
    auto &db = acc();
    db.exec("drop table aa_unit");
    db.exec("alter table aa_goods rename column unitid to goodsunitid");
    db.exec(typedSql(db, "create table aa_goodsunit (goodsunitid {id}, name varchar(20) not null, "
                         "useflag integer not null default 0)"));
    db.exec("delete from xt_schemasteps where stepid = '0612-lookups-units'");
    for (const char *u : {"台", "个", "箱"})
        db.exec("insert into aa_goodsunit (name) values (?)", {QString::fromUtf8(u)});
    db.exec("delete from aa_goodsunit where name = '台'");
    const qint64 box = db.scalar("select goodsunitid from aa_goodsunit where name = '箱'").toLongLong();
    db.exec("insert into aa_goods (name, goodsunitid) values ('冰箱', ?)", {box});
    db.exec("insert into aa_goods (name) values ('配件')");

    const SchemaReport r = applySchema(db, SchemaTarget::AccountSet);
    ASSERT_TRUE(r.ok()) << r.error.toStdString();
    EXPECT_EQ(r.applied, QStringList{"0612-lookups-units"});
    EXPECT_FALSE(db.tableExists("aa_goodsunit"));
    EXPECT_EQ(db.scalar("select u.name from aa_goods g join aa_unit u on u.unitid = g.unitid where g.name = '冰箱'")
                  .toString(),
              QStringLiteral("箱"));
    EXPECT_TRUE(db.scalar("select unitid from aa_goods where name = '配件'").isNull());
    // Through the lookup window's request: a longer name than before, and a new key.
    const Answer a = insert("aa_unit", "unitid", QString(25, QChar(0x5355)));
    ASSERT_EQ(a.status, S_OK_) << fx->errorLogLines().join('\n').toStdString();
    EXPECT_GT(a.result.value(1).toLongLong(), box);
}

// A bill code drawn for a rule counted per department carries the operator's
// department bill mark after the rule's mark.
TEST_P(LookupsTest, BillCodesCarryTheDepartmentBillMark)
{
    const qint64 dept = acc().insert("insert into aa_department (name, billmark) values ('售后部', 'SH')", {},
                                     "departmentid");
    acc().exec("update aa_staff set departmentid = ? where staffid = 1", {dept});
    acc().exec("update xt_billconfig set departmentlimit = 1 where billconfigid = 13");
    const Answer a =
        simple(AA_Insert2, {"aa_worktype", "name,remark", "'故障A'", "worktypeid<0", "", "worktypeid", "1", "13", "1"});
    ASSERT_EQ(a.status, S_OK_) << fx->errorLogLines().join('\n').toStdString();
    EXPECT_EQ(a.result.value(2), QStringLiteral("GZSH0001"));
}

// Codes counted per department never repeat: departments that write the same code
// (no mark of their own, or the same mark) share its numbers, and turning the rule to
// count per department and back goes on with the numbers its codes had that day.
TEST_P(LookupsTest, DepartmentsThatWriteTheSameCodeShareItsNumbers)
{
    fx->clock().set(QDateTime(QDate(2026, 3, 5), QTime(9, 0)));
    const auto department = [&](const QVariant &mark) {
        return acc().insert("insert into aa_department (name, billmark) values (?, ?)",
                            {QStringLiteral("部门%1").arg(mark.toString()), mark}, "departmentid");
    };
    const qint64 plain1 = department(QVariant()), plain2 = department(QString()), sh1 = department("SH"),
                 sh2 = department("SH ");
    const auto draw = [&](const QVariant &dept, const char *post = "0") {
        acc().exec("update aa_staff set departmentid = ? where staffid = 1", {dept});
        const Answer a = simple(XT_CreateBill, {"0", "22", post, "1", "0", ""});
        EXPECT_EQ(a.status, S_OK_) << fx->errorLogLines().join('\n').toStdString();
        return a.result.value(0);
    };
    EXPECT_EQ(draw(plain1), "WX202603050001");
    acc().exec("update xt_billconfig set departmentlimit = 1 where billconfigid = 22");
    EXPECT_EQ(draw(plain1), "WX202603050002") << "the rule's code of the day goes on";
    EXPECT_EQ(draw(plain2), "WX202603050003");
    EXPECT_EQ(draw(QVariant()), "WX202603050004") << "an operator without a department";
    EXPECT_EQ(draw(sh1), "WXSH202603050001");
    EXPECT_EQ(draw(sh2, "2"), "WXSH202603050002") << "the preview of the same code";
    EXPECT_EQ(draw(sh2), "WXSH202603050002");
    EXPECT_EQ(draw(sh1), "WXSH202603050003");
    acc().exec("update xt_billconfig set departmentlimit = 0 where billconfigid = 22");
    EXPECT_EQ(draw(sh1), "WX202603050005");
    // The next day starts every code again.
    fx->clock().set(QDateTime(QDate(2026, 3, 6), QTime(9, 0)));
    EXPECT_EQ(draw(sh1), "WX202603060001");
}

// An account set upgraded from counters per department: counters of departments that
// write the same code become one, the one furthest on, and drawing goes on from it.
TEST_P(LookupsTest, AnUpgradeJoinsTheCountersOfOneCode)
{
    fx->clock().set(QDateTime(QDate(2026, 3, 5), QTime(9, 0)));
    const qint64 plain = acc().insert("insert into aa_department (name) values ('甲')", {}, "departmentid");
    const qint64 sh1 = acc().insert("insert into aa_department (name, billmark) values ('乙', 'SH')", {}, "departmentid");
    const qint64 sh2 = acc().insert("insert into aa_department (name, billmark) values ('丙', 'SH')", {}, "departmentid");
    acc().exec("drop table xt_billno");
    acc().exec(typedSql(acc(), "create table xt_billno (billnoid {id}, billconfigid integer not null, datepart "
                               "varchar(20) not null, departmentid integer not null default 0, lastno integer not "
                               "null default 0)"));
    acc().exec("create unique index xt_billno_key on xt_billno (billconfigid, datepart, departmentid)");
    for (const QVariantList &row : QList<QVariantList>{{0, 7}, {plain, 3}, {sh1, 4}, {sh2, 9}, {qint64(9999), 2}})
        acc().exec("insert into xt_billno (billconfigid, datepart, departmentid, lastno) values (22, '20260305', ?, ?)",
                   row);
    acc().exec("delete from xt_schemasteps where stepid = '0614-lookups-department-numbers'");
    const SchemaReport r = applySchema(acc(), SchemaTarget::AccountSet);
    ASSERT_TRUE(r.ok()) << r.error.toStdString();
    EXPECT_EQ(r.applied, QStringList({"0614-lookups-department-numbers"}));
    EXPECT_EQ(acc().scalar("select count(*) from xt_billno").toLongLong(), 2);
    EXPECT_EQ(acc().scalar("select lastno from xt_billno where mark = ''").toLongLong(), 7);
    EXPECT_EQ(acc().scalar("select lastno from xt_billno where mark = 'SH'").toLongLong(), 9);

    acc().exec("update xt_billconfig set departmentlimit = 1 where billconfigid = 22");
    for (const auto &[dept, code] : QList<QPair<qint64, QString>>{{plain, "WX202603050008"}, {sh1, "WXSH202603050010"}}) {
        acc().exec("update aa_staff set departmentid = ? where staffid = 1", {dept});
        EXPECT_EQ(simple(XT_CreateBill, {"0", "22", "0", "1", "0", ""}).result.value(0), code);
    }
}

// Names and the department's texts hold to their columns in bytes (GBK, a Chinese
// character two), on insert and change: a text of the column's width is stored, one
// byte more is refused with the editor's message and nothing is written.
TEST_P(LookupsTest, TextsHoldToTheirColumnsInGbkBytes)
{
    struct Case {
        const char *table, *key, *column;
        int bytes;
        const char *tooLong;
    };
    const Case cases[] = {
        {"aa_area", "areaid", "name", 50, "输入内容太长，请重新输入！"},
        {"aa_source", "sourceid", "name", 50, "输入内容太长，请重新输入！"},
        {"aa_inouttype", "inouttypeid", "name", 50, "输入内容太长，请重新输入！"},
        {"aa_producingarea", "producingareaid", "name", 100, "输入内容太长，请重新输入！"},
        {"aa_chargeitem", "chargeitemid", "name", 50, "项目内容太长，请重新输入！"},
        {"aa_chargeaccount", "chargeaccountid", "name", 50, "账户名称太长，请重新输入！"},
        {"aa_chargetype", "chargetypeid", "name", 50, "方式内容太长，请重新输入！"},
        {"aa_dispatchgrade", "dispatchgradeid", "name", 50, "等级内容太长，请重新输入！"},
        {"aa_brand", "brandid", "name", 50, "品牌太长，请重新输入！"},
        {"aa_department", "departmentid", "name", 50, "部门内容太长，请重新输入！"},
        {"aa_department", "departmentid", "billmark", 8, "部门单据代号太长，请重新输入！"},
        {"aa_department", "departmentid", "remark", 100, "备注内容太长，请重新输入！"},
    };
    for (const Case &x : cases) {
        SCOPED_TRACE(QStringLiteral("%1.%2").arg(QLatin1String(x.table), QLatin1String(x.column)).toStdString());
        const QString table = QLatin1String(x.table), key = QLatin1String(x.key), column = QLatin1String(x.column);
        const QString fits(x.bytes / 2, QChar(0x540d)); // 名
        const QString over = fits + QLatin1Char('a');
        const qint64 rows = count("select count(*) from " + table);
        const bool name = column == QLatin1String("name");
        const auto add = [&](const QString &text) {
            return simple(AA_Insert1,
                          {table, name ? "name,namecode" : "name,namecode," + column,
                           name ? "'" + text + "',''" : "'新" + QString::number(text.size()) + "','','" + text + "'",
                           key + "<0", "名称", key});
        };
        Answer a = add(over);
        EXPECT_EQ(a.status, E_FAIL_);
        EXPECT_EQ(a.result.value(0), QString::fromUtf8(x.tooLong));
        EXPECT_EQ(count("select count(*) from " + table), rows);
        a = add(fits);
        ASSERT_EQ(a.status, S_OK_) << fx->errorLogLines().join('\n').toStdString();
        const QString own = key + "=" + a.result.value(1);
        a = simple(AA_Update1, {table, column + "='" + over + "'", own, key + "<0", own, "0"});
        EXPECT_EQ(a.status, E_FAIL_);
        EXPECT_EQ(a.result.value(0), QString::fromUtf8(x.tooLong));
        EXPECT_EQ(acc().scalar(QStringLiteral("select %1 from %2 where %3").arg(column, table, own)).toString(), fits);
    }
    EXPECT_TRUE(fx->errorLogLines().isEmpty()) << fx->errorLogLines().join('\n').toStdString();
}

// The department boxes of the bills offer a clerk bound to departments his own alone,
// the departments his bills may name; those who browse the department catalogue or the
// staff directory, which hand departments out, and clerks bound to none are offered all.
TEST_P(LookupsTest, AClerkBoundToDepartmentsIsOfferedHisOwn)
{
    const qint64 his = acc().insert("insert into aa_department (name) values ('一部')", {}, "departmentid");
    const qint64 away = acc().insert("insert into aa_department (name) values ('二部')", {}, "departmentid");
    const qint64 all = count("select count(*) from aa_department");
    ASSERT_GE(all, 2);
    const struct {
        const char *name;
        QStringList codes;
        bool bound;
        qint64 rows;
    } cases[] = {
        {"a clerk bound to one department", {}, true, 1},
        {"one who browses the department catalogue", {"0101602"}, true, all},
        {"one who browses the staff directory", {"0101702"}, true, all},
        {"a clerk bound to none", {}, false, all},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const qint64 clerk = operatorWith(c.codes);
        if (c.bound)
            acc().exec("insert into aa_staffdepartment (staffid, departmentid) values (?, ?)", {clerk, his});
        actAs(clerk);
        fx->session().queryClt = {};
        ASSERT_EQ(simple(AA_Query, {"0", "0", "25", "1", ""}).status, S_OK_)
            << fx->errorLogLines().join('\n').toStdString();
        const RowPacket &rows = fx->session().queryClt;
        ASSERT_EQ(rows.rows.size(), c.rows);
        if (c.rows == 1)
            EXPECT_EQ(rows.value(0, "departmentid").toLongLong(), his);
        // A condition naming another's department finds nothing for the bound clerk.
        fx->session().queryClt = {};
        ASSERT_EQ(simple(AA_Query, {"0", "0", "25", "1", QStringLiteral("departmentid=%1").arg(away)}).status, S_OK_);
        EXPECT_EQ(fx->session().queryClt.rows.size(), c.rows == 1 ? 0 : 1);
    }
}

INSTANTIATE_TEST_SUITE_P(Backends, LookupsTest, ::testing::Values(db::Backend::SQLite, db::Backend::PostgreSQL),
                         [](const auto &info) { return vendrel::server::testing::backendName(info.param); });

// Names are compared as the database compares them, never as patterns: a name holding
// a quote, % or _ clashes only with itself (blanks after it not counting, blanks before
// it counting), in a new row and in a rename, on both backends; a clash writes nothing.
TEST_P(LookupsTest, NamesWithQuotesAndWildcardsClashOnlyWithThemselves)
{
    const QString quoted = QStringLiteral("O''Neil");
    for (const QString &name : {QStringLiteral("100%"), QStringLiteral("A_B"), quoted})
        ASSERT_EQ(insert("aa_brand", "brandid", name).status, S_OK_) << name.toStdString();
    struct Case {
        QString name; // as the editor sends it, quotes doubled
        bool taken;
    };
    const Case cases[] = {
        {QStringLiteral("100"), true},       {QStringLiteral("1000%"), true},    {QStringLiteral("100% "), false},
        {QStringLiteral("100%"), false},     {QStringLiteral("AxB"), true},      {QStringLiteral("A_B　"), false},
        {QStringLiteral(" A_B"), true},      {QStringLiteral("a_b"), true},      {QStringLiteral("Ａ_Ｂ"), true},
        {QStringLiteral("O''Neil "), false}, {QStringLiteral("O''Neill"), true}, {QStringLiteral("O%"), true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        const qint64 before = count("select count(*) from aa_brand");
        const Answer a = insert("aa_brand", "brandid", c.name);
        EXPECT_EQ(a.status, c.taken ? S_OK_ : E_FAIL_) << a.result.value(0).toStdString();
        if (!c.taken)
            EXPECT_EQ(a.result.value(0), QStringLiteral("【名称】已存在，请重新输入！"));
        EXPECT_EQ(count("select count(*) from aa_brand"), before + (c.taken ? 1 : 0));
    }
    // A rename onto one of them, and onto a name only a pattern would match.
    const qint64 other = acc().insert("insert into aa_brand (name) values ('其他')", {}, "brandid");
    const auto rename = [&](const QString &name) {
        const QString own = QStringLiteral("brandid=%1").arg(other);
        return simple(AA_Update1, {"aa_brand", "name='" + name + "'", own, "name='" + name + "'", own, "0"});
    };
    EXPECT_EQ(rename(QStringLiteral("A_B ")).status, E_FAIL_);
    EXPECT_EQ(rename(quoted).status, E_FAIL_);
    EXPECT_EQ(acc().scalar("select name from aa_brand where brandid=?", {other}).toString(), QStringLiteral("其他"));
    EXPECT_EQ(rename(QStringLiteral("A%")).status, S_OK_);
    EXPECT_EQ(acc().scalar("select name from aa_brand where brandid=?", {other}).toString(), QStringLiteral("A%"));
}
