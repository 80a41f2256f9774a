// SPDX-License-Identifier: GPL-3.0-or-later
// The table registry on both backends: every declared table and column exists; who
// may write which table through the generic methods (rights, system rows, server
// columns, undeclared tables, the last administrator); flags stored as 0/1; stamps
// and own rows; conditions that bound nothing against ordinary ones that happen to
// select every row; bill rights; the data scopes of numbered queries.
#include "common/protocol.h"
#include "server/core/admission.h"
#include "server/core/insertstamps.h"
#include "server/core/tableregistry.h"
#include "server/core/testing/methodtest.h"
#include "server/queries/catalogue.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

using namespace vendrel;
using namespace vendrel::server;
using vendrel::server::testing::MethodTest;
using vendrel::server::testing::texts;

namespace {

const QString kSaveFailed = QStringLiteral("保存失败！");
const QString kDeleteFailed = QStringLiteral("删除失败！");
const QString kLastAdministrator = vendrel::server::kLastAdministratorText;

class TablesTest : public MethodTest {};

// What the registry names exists in the account-set database of both backends, and
// every right code is one of the rights editor's codes.
TEST_P(TablesTest, RegistryNamesTablesAndColumnsThatExist)
{
    static const QRegularExpression code(QStringLiteral("^!?(0[1-9]|[12][0-9]|3[0-2])[0-9]{3}(0[2-9]|1[0-9]|2[0-3])$"));
    auto checkCodes = [&](const QString &what, const QStringList &who) {
        for (const QString &w : who)
            EXPECT_TRUE(w == tables::kAnyOperator || w == tables::kAdministrators || code.match(w).hasMatch())
                << what.toStdString() << ": " << w.toStdString();
    };
    const QList<tables::Rule> rules = tables::Registry::instance().rules();
    ASSERT_FALSE(rules.isEmpty());
    for (const tables::Rule &r : rules) {
        SCOPED_TRACE(r.table.toStdString());
        const QString key = tables::keyColumn(*gatecache::forConnection(acc()), r.table);
        ASSERT_FALSE(key.isEmpty()) << "no such table";
        QStringList columns =
            r.serverColumns + r.writable + r.stamps + tables::insertStamps(r.table) + r.dropped + r.flags + r.liftColumns;
        for (const QStringList &u : r.unique)
            columns += u;
        columns += r.stateColumns;
        checkCodes(r.table, r.stateChange);
        for (const QString &c : columns)
            EXPECT_NO_THROW(acc().scalar(QStringLiteral("select count(%1) from %2").arg(c, r.table)))
                << c.toStdString();
        for (const QString &rows : {r.systemRows, r.administratorRows, r.ownRows})
            if (!rows.isEmpty())
                EXPECT_NO_THROW(acc().scalar(QStringLiteral("select count(*) from %1 where %2")
                                                 .arg(r.table, QString(rows).replace(QStringLiteral("{op}"), "1"))))
                    << rows.toStdString();
        checkCodes(r.table, r.add + r.change + r.remove);
    }
    for (const tables::BillRule &b : tables::Registry::instance().billRules())
        checkCodes(QStringLiteral("bill family %1").arg(b.family), b.add + b.change + b.remove + b.audit + b.unaudit);
}

// (operator, method, table) -> allowed or refused; a refusal for a right the operator
// lacks answers "您没有此项权限，请联系管理员！", any other the method's default text, each
// with one log line (the last administrator: its own text, no line), and nothing is
// written.
TEST_P(TablesTest, RightsDecideWhoWritesWhichTable)
{
    const qint64 nobody = operatorWith({});
    const qint64 adder = operatorWith({"0101103"});
    const qint64 changer = operatorWith({"0101104", "0101704"});
    const qint64 restricted = operatorWith({"2700602"});
    const qint64 admin = 1;
    const qint64 w = acc().insert("insert into aa_worktype (name) values ('上门')", {}, "worktypeid");
    acc().exec("update aa_company set name='散客' where companyid=1");
    const QString wt = QString::number(w), staff = QString::number(nobody);
    const QString admins = QString::number(count("select authorityid from xt_authority where sysflag = 1"));
    const QString group = QString::number(
        acc().insert("insert into xt_authority (name, sysflag) values ('录入组', 0)", {}, "authorityid"));
    struct Case {
        qint64 op;
        int dispid;
        QStringList request;
        bool allowed;
        const char *logged;  // the log line's reason for a refusal; null: no line
        QString refusal = {}; // the text of a refusal without a line, when not the last administrator's
    };
    const Case cases[] = {
        {nobody,
         AA_Insert1,
         {"aa_worktype", "name", "'安装'", "", "", "worktypeid"},
         false,
         "may not add rows of aa_worktype"},
        {adder, AA_Insert1, {"aa_worktype", "name", "'安装'", "", "", "worktypeid"}, true, nullptr},
        {adder, AA_Update1, {"aa_worktype", "name='维修'", "", "", "worktypeid=" + wt, "0"}, false, "may not change"},
        {changer, AA_Update1, {"aa_worktype", "name='维修'", "", "", "worktypeid=" + wt, "0"}, true, nullptr},
        {changer, AA_Delete1, {"aa_worktype", "worktypeid=" + wt}, false, "may not delete"},
        {admin, AA_Delete1, {"aa_worktype", "worktypeid=" + wt}, true, nullptr},
        // Undeclared tables: refused to everyone.
        {admin,
         AA_Insert1,
         {"xt_oplog", "opcontent", "'伪造'", "", "", "oplogid"},
         false,
         "not written by generic methods"},
        {admin, AA_Delete1, {"xt_billconfig", "billconfigid=10"}, false, "not written by generic methods"},
        {nobody, AA_Update1, {"xt_accountset", "versionno=9", "", "", "accountsetid>0", "0"}, false, "may not change"},
        // Server columns and system rows: refused to administrators too.
        {admin,
         AA_Update1,
         {"xt_accountset", "versionno=9", "", "", "accountsetid>0", "0"},
         false,
         "kept by the server"},
        {admin, AA_Update1, {"aa_staff", "loginstate=1", "", "", "staffid=" + staff, "0"}, false, "kept by the server"},
        {admin,
         AA_Insert1,
         {"aa_worktype", "worktypeid,name", "99,'x'", "", "", "worktypeid"},
         false,
         "kept by the server"},
        {admin, AA_Delete1, {"aa_company", "companyid=1"}, false, "system row of aa_company"},
        {admin,
         AA_Update1,
         {"xt_authority", "name='x'", "", "", "authorityid=1", "0"},
         false,
         "system row of xt_authority"},
        // An administrator's staff row: administrators only; the last one stays.
        {changer, AA_Update1, {"aa_staff", "useflag=1", "", "", "staffid=1", "0"}, false, "administrators' row"},
        {changer, AA_Update1, {"aa_staff", "phone='1'", "", "", "staffid=" + staff, "0"}, true, nullptr},
        {admin, AA_Update1, {"aa_staff", "phone='1'", "", "", "staffid=1", "0"}, true, nullptr},
        {admin, AA_Update1, {"aa_staff", "useflag=1", "", "", "staffid=1", "0"}, false, nullptr},
        {admin, AA_Update1, {"aa_staff", "loginflag=0", "", "", "staffid=1", "0"}, false, nullptr},
        {admin, AA_Delete1, {"aa_staff", "staffid=1"}, false, nullptr, "不能删除当前登录的员工！"},
        {admin, AA_Delete1, {"aa_staffauthority", "staffid=1"}, false, nullptr},
        // Groups and memberships: administrators only, the staff editor's change right
        // gives neither (nobody puts himself into the administrators' group).
        {changer,
         AA_Insert1,
         {"aa_staffauthority", "staffid,authorityid", QString::number(changer) + "," + admins, "", "",
          "staffauthorityid"},
         false,
         "may not add rows of aa_staffauthority"},
        {changer,
         AA_Update1,
         {"xt_authority", "name='管理组'", "", "", "authorityid=" + group, "0"},
         false,
         "may not change"},
        {changer, AA_Delete1, {"xt_authority", "authorityid=" + group}, false, "may not delete"},
        {admin,
         AA_Update1,
         {"xt_authority", "sysflag=1", "", "", "authorityid=" + group, "0"},
         false,
         "kept by the server"},
        // Grid layouts: everyone but holders of the restriction.
        {nobody, AA_Insert1, {"xt_grid", "formid,name", "1,'布局'", "", "", "gridid"}, true, nullptr},
        {restricted, AA_Insert1, {"xt_grid", "formid,name", "2,'布局'", "", "", "gridid"}, false, "may not add"},
    };
    for (const Case &c : cases) {
        const std::string what = QStringLiteral("operator %1: %2").arg(c.op).arg(c.request.join('|')).toStdString();
        actAs(c.op, c.op == admin);
        const int before = logLines();
        const Answer a = simple(c.dispid, c.request);
        const QStringList lines = fx->errorLogLines();
        if (c.allowed) {
            EXPECT_EQ(a.status, S_OK_) << what << lines.join('\n').toStdString();
            EXPECT_EQ(lines.size(), before) << what;
            continue;
        }
        EXPECT_EQ(a.status, E_FAIL_) << what;
        if (c.logged) {
            const bool lacksRight = QString::fromLatin1(c.logged).startsWith(QLatin1String("may not"));
            EXPECT_EQ(a.result.value(0), lacksRight ? QStringLiteral("您没有此项权限，请联系管理员！")
                                         : c.dispid == AA_Delete1 ? kDeleteFailed
                                                                  : kSaveFailed)
                << what;
            ASSERT_EQ(lines.size(), before + 1) << what;
            EXPECT_TRUE(lines.last().contains(QString::fromLatin1(c.logged))) << what << lines.last().toStdString();
        } else {
            EXPECT_EQ(a.result.value(0), c.refusal.isEmpty() ? kLastAdministrator : c.refusal) << what;
            EXPECT_EQ(lines.size(), before) << what;
        }
    }
    EXPECT_EQ(count("select count(*) from aa_worktype"), 1) << "one insert, one delete";
    EXPECT_EQ(count("select count(*) from aa_staff where staffid = 1 and useflag = 0 and loginflag = 1"), 1);
    EXPECT_EQ(count("select count(*) from aa_staffauthority where staffid = 1"), 1);
    EXPECT_EQ(count("select count(*) from aa_staffauthority where staffid = ?", {changer}), 1);
    EXPECT_EQ(count("select count(*) from xt_authority where name = '录入组' and sysflag = 0"), 1);
    EXPECT_EQ(count("select count(*) from xt_oplog"), 0);
    EXPECT_EQ(count("select count(*) from xt_grid where gridid >= 100"), 1);

    // A second administrator lets the first one go.
    actAs(admin, true);
    const qint64 adminGroup = count("select authorityid from xt_authority where sysflag = 1");
    acc().exec("insert into aa_staffauthority (staffid, authorityid) values (?, ?)", {changer, adminGroup});
    EXPECT_EQ(simple(AA_Update1, {"aa_staff", "useflag=1", "", "", "staffid=1", "0"}).status, S_OK_);
}

// A right granted or revoked through the rights editor counts from the next call.
TEST_P(TablesTest, ChangedRightsCountAtOnce)
{
    const qint64 clerk = operatorWith({});
    const qint64 group = count("select authorityid from aa_staffauthority where staffid = ?", {clerk});
    const QStringList insert = {"aa_brand", "name", "'海尔'", "", "", "brandid"};
    actAs(clerk);
    EXPECT_EQ(simple(AA_Insert1, insert).status, E_FAIL_);
    auto edit = [&](const QString &grant, const QString &revoke) {
        actAs(1, true);
        QVariantList args{
            texts({QString::number(group), grant.isEmpty() ? "0" : "1", revoke.isEmpty() ? "0" : "1", "1"}),
            texts({grant}), texts({revoke}), QVariant()};
        ASSERT_EQ(fx->call(XT_Authority2, args).status, S_OK_) << fx->errorLogLines().join('\n').toStdString();
        actAs(clerk);
    };
    edit("0101803", QString());
    EXPECT_EQ(simple(AA_Insert1, insert).status, S_OK_);
    edit(QString(), "0101803");
    EXPECT_EQ(simple(AA_Insert1, {"aa_brand", "name", "'美的'", "", "", "brandid"}).status, E_FAIL_);
    EXPECT_EQ(count("select count(*) from aa_brand"), 1);
}

// -1, 1, any non-zero number and 'true' are stored as 1, so useflag=1 finds them on
// both backends; 0, '' and 'false' as 0.
TEST_P(TablesTest, FlagsAreStoredAsZeroOrOne)
{
    const struct {
        const char *literal;
        int stored;
    } cases[] = {{"-1", 1},   {"1", 1}, {"2", 1},   {"'true'", 1}, {"'True'", 1},
                 {"'-1'", 1}, {"0", 0}, {"'0'", 0}, {"''", 0},     {"'false'", 0}};
    int n = 0;
    for (const auto &c : cases) {
        const QString name = QStringLiteral("'类别%1'").arg(++n);
        const Answer a =
            simple(AA_Insert1, {"aa_worktype", "name,useflag", name + "," + c.literal, "", "", "worktypeid"});
        ASSERT_EQ(a.status, S_OK_) << c.literal << fx->errorLogLines().join('\n').toStdString();
        EXPECT_EQ(count("select useflag from aa_worktype where worktypeid = ?", {a.result[1]}), c.stored) << c.literal;
    }
    EXPECT_EQ(count("select count(*) from aa_worktype where useflag = 1"), 6);
    // SET lists alike, and the bill-style "-1" of a ticked box.
    ASSERT_EQ(simple(AA_Update1, {"aa_worktype", "useflag=-1", "", "", "useflag=0", "0"}).status, S_OK_);
    EXPECT_EQ(count("select count(*) from aa_worktype where useflag = 1"), 10);
    EXPECT_EQ(simple(AA_Update1, {"aa_worktype", "useflag='yes'", "", "", "useflag=1", "0"}).status, E_FAIL_);
    // A column that is no flag keeps its number (a flag's 2 is stored as 1).
    const Answer a = simple(AA_Insert1, {"aa_repairmodal", "name,providerdays", "'三型',2", "", "", "repairmodalid"});
    ASSERT_EQ(a.status, S_OK_) << fx->errorLogLines().join('\n').toStdString();
    EXPECT_EQ(count("select providerdays from aa_repairmodal where repairmodalid = ?", {a.result[1]}), 2);
}

// Update and delete refuse a condition that bounds nothing by its form; a condition on
// real columns runs, whatever it selects. The catalogue lists' 全部删除 empties its
// table with an empty condition.
TEST_P(TablesTest, AlwaysTrueConditionsAreRefusedOrdinaryOnesRun)
{
    // Goods: a table that no list empties as a whole.
    auto goods = [&] {
        acc().exec("delete from aa_goods");
        acc().exec("insert into aa_goods (name) values ('甲')");
        acc().exec("insert into aa_goods (name) values ('乙')");
    };
    const struct {
        const char *condition;
        bool runs;
    } cases[] = {
        {"", false},
        {"  ", false},
        {"1=1", false},
        {"'a'='a'", false},
        {"2>1", false},
        {"goodsid=goodsid", false},
        {"a.goodsid = goodsid", false},
        {"name='无' or 1=1", false},
        {"(1=1) and (2=2)", false},
        {"not 1=0", false},
        {"name like '%'", false},
        {"null is null", false},
        {"1", false}, // a bare constant: no condition at all
        {"'x'", false},
        {"goodsid>0", true}, // every row, by the data
        {"useflag=0", true},
        {"name is not null", true},
        {"goodsid=goodsid and goodsid>0", true},
        {"1=1 and goodsid>0", true},
        {"1=0 or goodsid>0", true},
    };
    for (const auto &c : cases) {
        for (int dispid : {AA_Update1, AA_Delete1}) {
            goods();
            const std::string what = std::string(dispid == AA_Update1 ? "update " : "delete ") + c.condition;
            const int before = logLines();
            const Answer a =
                dispid == AA_Update1
                    ? simple(AA_Update1, {"aa_goods", "useflag=1", "", "", QString::fromUtf8(c.condition), "0"})
                    : simple(AA_Delete1, {"aa_goods", QString::fromUtf8(c.condition)});
            if (c.runs) {
                EXPECT_EQ(a.status, S_OK_) << what << fx->errorLogLines().join('\n').toStdString();
                EXPECT_EQ(dispid == AA_Update1 ? count("select count(*) from aa_goods where useflag = 1")
                                               : count("select count(*) from aa_goods"),
                          dispid == AA_Update1 ? 2 : 0)
                    << what;
            } else {
                EXPECT_EQ(a.status, E_FAIL_) << what;
                EXPECT_EQ(logLines(), before + 1) << what;
                EXPECT_EQ(count("select count(*) from aa_goods where useflag = 0"), 2) << what;
            }
        }
    }
    // 全部删除 of a catalogue list; an always-true change of it stays refused.
    for (int i = 0; i < 3; ++i)
        acc().exec("insert into aa_worktype (name) values (?)", {QStringLiteral("类别%1").arg(i)});
    EXPECT_EQ(simple(AA_Update1, {"aa_worktype", "useflag=1", "", "", "", "0"}).status, E_FAIL_);
    EXPECT_EQ(simple(AA_Delete1, {"aa_worktype", ""}).status, S_OK_);
    EXPECT_EQ(count("select count(*) from aa_worktype"), 0);
}

// Stamps are the server's whatever the client sends; own rows bound everyone's deletes;
// unique rules hold against a client that skips the duplicate test.
TEST_P(TablesTest, StampsOwnRowsAndUniqueRules)
{
    const qint64 clerk = operatorWith({"0200303", "2402202"});
    actAs(clerk);
    const qint64 customer =
        acc().insert("insert into aa_company (tablecode, name, customer) values ('K7', 'K7', 1)", {}, "companyid");
    const Answer a =
        simple(AA_Insert1, {"aa_devicedetail", "customerid,sn1,updateopid,updatetime",
                            QString::number(customer) + ",'SN1',999,'2001-01-01 00:00:00'", "", "", "devicedetailid"});
    ASSERT_EQ(a.status, S_OK_) << fx->errorLogLines().join('\n').toStdString();
    EXPECT_EQ(count("select updateopid from aa_devicedetail where devicedetailid = ?", {a.result[1]}), clerk);
    EXPECT_FALSE(acc().scalar("select updatetime from aa_devicedetail").toString().startsWith(QStringLiteral("2001")));

    // Notices: the clerk's own copies go, another operator's stay, whatever he names.
    const qint64 other = operatorWith({});
    for (const auto &[flag, sender, receiver] : {std::tuple{1, other, clerk}, std::tuple{0, clerk, other},
                                                 std::tuple{1, clerk, other}, std::tuple{0, other, clerk}})
        acc().exec("insert into oa_notice (flag, senderid, recerid, title) values (?, ?, ?, 't')",
                   {flag, sender, receiver});
    EXPECT_EQ(simple(AA_Delete1, {"oa_notice", "noticeid>0"}).status, S_OK_);
    EXPECT_EQ(count("select count(*) from oa_notice"), 2);
    EXPECT_EQ(count("select count(*) from oa_notice where (flag = 1 and recerid = ?) or (flag = 0 and senderid = ?)",
                    {clerk, clerk}),
              0);

    // A unique name without the client's duplicate test.
    actAs(1, true);
    ASSERT_EQ(simple(AA_Insert1, {"aa_department", "name", "'售后部'", "", "", "departmentid"}).status, S_OK_);
    const Answer dup = simple(AA_Insert1, {"aa_department", "name", "'售后部'", "", "", "departmentid"});
    EXPECT_EQ(dup.status, E_FAIL_);
    EXPECT_EQ(dup.result.value(0), QStringLiteral("记录重复！"));
    ASSERT_EQ(simple(AA_Insert1, {"aa_department", "name", "'销售部'", "", "", "departmentid"}).status, S_OK_);
    EXPECT_EQ(simple(AA_Update1, {"aa_department", "name='售后部'", "", "", "name='销售部'", "0"}).status, E_FAIL_);
    EXPECT_EQ(count("select count(*) from aa_department where name = '销售部'"), 1);
}

// A write that would give two rows the values of a unique index is refused before it is
// written, by the unique sets of the table's rules, whatever duplicate test the client
// sends along: an insert in the caption's words, a change of one row or of a batch of
// marked rows as a duplicate record; the rows stay as they were and nothing is logged.
TEST_P(TablesTest, UniqueIndexesAreRefusedBeforeTheWrite)
{
    const Answer grid =
        simple(AA_Insert1, {"xt_grid", "formid,formname,name", "31,'TForm_AA_Worktype','我的布局'", "", "", "gridid"});
    ASSERT_EQ(grid.status, S_OK_) << fx->errorLogLines().join('\n').toStdString();
    const QString layout = grid.result.value(1), clerk = QString::number(operatorWith({}));
    const struct {
        const char *table, *key, *columns;
        QString first, second; // two rows apart in the unique set
        const char *caption;
        QString clash; // a SET list giving a row the first one's values
    } cases[] = {
        {"aa_worktype", "worktypeid", "name", "'上门'", "'送修'", "名称", "name='上门'"},
        {"aa_installmode", "installmodeid", "name", "'上门安装'", "'自行安装'", "名称", "name='上门安装'"},
        {"aa_repairmode", "repairmodeid", "name", "'上门维修'", "'送修'", "名称", "name='上门维修'"},
        {"aa_installcontent", "installcontentid", "name", "'挂机'", "'柜机'", "名称", "name='挂机'"},
        {"aa_repairtype", "repairtypeid", "name", "'空调'", "'冰箱'", "名称", "name='空调'"},
        // A model without brand and machine type: both count as 0.
        {"aa_repairmodal", "repairmodalid", "name", "'KFR-35'", "'KFR-50'", "型号", "name='KFR-35'"},
        {"aa_store", "storeid", "name", "'总仓'", "'门店仓'", "仓库名称", "name='总仓'"},
        {"rp_back", "backid", "billtype,billstate,billdate,billcode", "3,0,'2013-11-20','SF001'",
         "3,0,'2013-11-20','SF002'", "收发货单号", "billcode='SF001'"},
        {"oa_checkingin_time", "checkingin_timeid", "week", "1", "2", "星期", "week=1"},
        {"xt_griduser", "griduserid", "gridid,opid", layout + ",1", layout + "," + clerk, "布局", "opid=1"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.table);
        const QString table = QString::fromLatin1(c.table), key = QString::fromLatin1(c.key);
        const auto add = [&](const QString &values) {
            return simple(AA_Insert1, {table, c.columns, values, "", QString::fromUtf8(c.caption), key});
        };
        const Answer first = add(c.first), second = add(c.second);
        ASSERT_EQ(first.status, S_OK_) << fx->errorLogLines().join('\n').toStdString();
        ASSERT_EQ(second.status, S_OK_) << fx->errorLogLines().join('\n').toStdString();
        const QString rows = QStringLiteral("select * from %1 order by %2").arg(table, key);
        const RowPacket before = acc().query(rows);

        const Answer again = add(c.first);
        EXPECT_EQ(again.status, E_FAIL_);
        EXPECT_EQ(again.result.value(0),
                  QStringLiteral("【%1】已存在，请重新输入！").arg(QString::fromUtf8(c.caption)));
        const QString own = key + "=" + second.result.value(1);
        const Answer change = simple(AA_Update1, {table, c.clash, own, "", own, "0"});
        EXPECT_EQ(change.status, E_FAIL_);
        EXPECT_EQ(change.result.value(0), QStringLiteral("记录重复，请重新输入！"));
        const Answer batch = simple(AA_Update1, {table, c.clash, "", "", "", "0", "", "", "", "",
                                                 first.result.value(1) + "," + second.result.value(1)});
        EXPECT_EQ(batch.status, E_FAIL_);
        EXPECT_EQ(batch.result.value(0), QStringLiteral("记录重复，请重新输入！"));

        EXPECT_EQ(acc().query(rows).rows, before.rows) << "nothing written";
        EXPECT_EQ(fx->errorLogLines().join('\n'), QString()) << "refusals, no fault";
    }
}

// A catalogue name unique by itself is one whatever blanks follow it: a new row or a
// change to "上门 " (or an ideographic space) beside "上门" is refused, nothing written,
// and a name is filed without its trailing blanks.
TEST_P(TablesTest, CatalogueNamesAreUniqueWhateverBlanksFollowThem)
{
    const struct {
        const char *table, *key;
    } cases[] = {{"aa_worktype", "worktypeid"}, {"aa_store", "storeid"}, {"aa_repairtype", "repairtypeid"},
                 {"aa_unit", "unitid"},         {"aa_brand", "brandid"}, {"aa_department", "departmentid"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.table);
        const QString table = QString::fromLatin1(c.table), key = QString::fromLatin1(c.key);
        const auto add = [&](const QString &name) {
            return simple(AA_Insert1, {table, "name", "'" + name + "'", "", "名称", key});
        };
        const Answer first = add(QStringLiteral("上门")), second = add(QStringLiteral("送修 "));
        ASSERT_EQ(first.status, S_OK_) << fx->errorLogLines().join('\n').toStdString();
        ASSERT_EQ(second.status, S_OK_) << fx->errorLogLines().join('\n').toStdString();
        EXPECT_EQ(acc()
                      .scalar(QStringLiteral("select name from %1 where %2=%3").arg(table, key, second.result.value(1)))
                      .toString(),
                  QStringLiteral("送修"));
        const QString rows = QStringLiteral("select * from %1 order by %2").arg(table, key);
        const RowPacket before = acc().query(rows);
        for (const QString &name : {QStringLiteral("上门 "), QStringLiteral("上门\u3000"), QStringLiteral("送修  ")}) {
            SCOPED_TRACE(name.toStdString());
            const Answer again = add(name);
            EXPECT_EQ(again.status, E_FAIL_);
            EXPECT_EQ(again.result.value(0), QStringLiteral("【名称】已存在，请重新输入！"));
        }
        const QString own = key + "=" + second.result.value(1);
        const Answer change = simple(AA_Update1, {table, "name='上门 '", own, "", own, "0"});
        EXPECT_EQ(change.status, E_FAIL_);
        EXPECT_EQ(change.result.value(0), QStringLiteral("记录重复，请重新输入！"));
        EXPECT_EQ(acc().query(rows).rows, before.rows) << "nothing written";
        EXPECT_EQ(fx->errorLogLines().join('\n'), QString()) << "refusals, no fault";
    }
}

// The machine boxes' names made on the fly are case-sensitive on both backends: with
// "Haier" on file the box's look-up of "haier" finds nothing and "haier" is made, once;
// a second "haier" is refused by the box's duplicate condition and by the unique name
// alike.
TEST_P(TablesTest, MachineNamesMadeOnTheFlyAreCaseSensitive)
{
    const struct {
        const char *table, *key;
        int lookup; // the box's look-up query
        const char *caption;
    } cases[] = {{"aa_brand", "brandid", 4, "品牌"},
                 {"aa_repairtype", "repairtypeid", 48, "类别"},
                 {"aa_repairmodal", "repairmodalid", 49, "型号"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.table);
        const QString table = QString::fromLatin1(c.table), key = QString::fromLatin1(c.key);
        const auto add = [&](const QString &name, const QString &duplicate) {
            return simple(AA_Insert1, {table, "name,namecode", "'" + name + "','HE'", duplicate,
                                       QString::fromUtf8(c.caption), key});
        };
        ASSERT_EQ(add(QStringLiteral("Haier"), {}).status, S_OK_) << fx->errorLogLines().join('\n').toStdString();
        const Answer look = simple(AA_Query, {"0", "0", QString::number(c.lookup), "1", " a.name='haier'"});
        ASSERT_EQ(look.status, S_OK_) << look.result.value(0).toStdString();
        EXPECT_EQ(fx->session().queryClt.rows.size(), 0);
        const Answer made = add(QStringLiteral("haier"), QStringLiteral("name='haier'"));
        ASSERT_EQ(made.status, S_OK_) << made.result.value(0).toStdString();
        for (const QString &duplicate : {QStringLiteral("name='haier'"), QString()}) {
            const Answer again = add(QStringLiteral("haier"), duplicate);
            EXPECT_EQ(again.status, E_FAIL_);
            EXPECT_TRUE(again.result.value(0).contains(QStringLiteral("已存在")) ||
                        again.result.value(0) == QStringLiteral("记录重复，请重新输入！"))
                << again.result.value(0).toStdString();
        }
        EXPECT_EQ(count(QStringLiteral("select count(*) from %1 where name = 'haier'").arg(table)), 1);
        EXPECT_EQ(count(QStringLiteral("select count(*) from %1").arg(table)), 2);
    }
    EXPECT_EQ(fx->errorLogLines().join('\n'), QString()) << "refusals, no fault";
}

// A unique index that no rule of the table looks at (a new attendance time left on the
// column's default weekday) is answered by the database as a duplicate record: rolled
// back, not logged. Another constraint (a name left out of a catalogue row) stays a
// fault: the default text and one log line.
TEST_P(TablesTest, UniqueIndexMetInTheDatabaseIsADuplicateRecord)
{
    ASSERT_EQ(simple(AA_Insert1, {"oa_checkingin_time", "week", "0", "", "", "checkingin_timeid"}).status, S_OK_);
    const qint64 times = count("select count(*) from oa_checkingin_time");
    const Answer dup = simple(AA_Insert1, {"oa_checkingin_time", "remark", "'周日'", "", "", "checkingin_timeid"});
    EXPECT_EQ(dup.status, E_FAIL_);
    EXPECT_EQ(dup.result.value(0), QStringLiteral("记录重复，请重新输入！"));
    EXPECT_EQ(count("select count(*) from oa_checkingin_time"), times);
    EXPECT_EQ(fx->errorLogLines().join('\n'), QString());
    // The refusal closed nothing: the next write of the connection goes through.
    EXPECT_EQ(simple(AA_Insert1, {"oa_checkingin_time", "week", "1", "", "", "checkingin_timeid"}).status, S_OK_);

    const qint64 types = count("select count(*) from aa_worktype");
    const Answer unnamed = simple(AA_Insert1, {"aa_worktype", "namecode", "'SM'", "", "", "worktypeid"});
    EXPECT_EQ(unnamed.status, E_FAIL_);
    EXPECT_EQ(unnamed.result.value(0), kSaveFailed);
    EXPECT_EQ(count("select count(*) from aa_worktype"), types);
    EXPECT_EQ(logLines(), 1);
}

// Bill saves and un-audits by the rights of their family and kind: a receipt needs the
// receipt codes, an undeclared family nobody's.
TEST_P(TablesTest, BillRightsFollowFamilyAndKind)
{
    const qint64 clerk = operatorWith({"2300203"});
    const qint64 account = acc().insert("insert into aa_chargeaccount (name) values ('现金')", {}, "chargeaccountid");
    actAs(clerk);
    auto save = [&](int kind) {
        QVariantList args{texts({"3", QString::number(kind), "1", "0", "cashid",
                                 "billtype,chargetype,billdate,aramount,apamount,chargeaccountid",
                                 QStringLiteral("%1,%2,'2024-01-05',10,10,%3").arg(kind).arg(kind * 3 + 2).arg(account),
                                 "0", "0", "0", "1", "0"}),
                          texts({""}), texts({""}), texts({""}), QVariant()};
        return fx->call(AA_EditBill, args).status;
    };
    const int before = logLines();
    EXPECT_EQ(save(0), E_FAIL_) << "a receipt needs 2300103";
    EXPECT_EQ(logLines(), before + 1);
    EXPECT_EQ(save(1), S_OK_) << fx->errorLogLines().join('\n').toStdString();
    EXPECT_EQ(count("select count(*) from ac_cash"), 1);
    const QString id = acc().scalar("select cashid from ac_cash").toString();
    QVariantList unaudit{texts({"3", "1", "1", id, "1"}), QVariant()};
    EXPECT_EQ(fx->call(AA_NoPassDelBill, unaudit).status, E_FAIL_) << "deleting needs 2300305";
    EXPECT_EQ(count("select count(*) from ac_cash"), 1);
}

// A cash bill pair is the work of its desk: a transfer needs 2300703 to be saved and
// 2300707 (alone too) to be saved and audited; the receipt's and payment's own codes
// do not do. A refusal writes nothing and no log line.
TEST_P(TablesTest, CashBillPairsNeedTheRightsOfTheirDesk)
{
    const qint64 a1 = acc().insert("insert into aa_chargeaccount (name) values ('现金')", {}, "chargeaccountid");
    const qint64 a2 = acc().insert("insert into aa_chargeaccount (name) values ('银行')", {}, "chargeaccountid");
    const QString rc = QStringLiteral("billtype,chargetype,billdate,aramount,chargeaccountid");
    const QString pc = QStringLiteral("billtype,chargetype,billdate,apamount,chargeaccountid");
    auto pair = [&](int audit) {
        return call(AC_EditBill,
                    {texts({"1", "cashid", rc, QStringLiteral("0,6,'2024-01-05',10,%1").arg(a1), pc,
                            QStringLiteral("1,7,'2024-01-05',10,%1").arg(a2), "0", "0", "1", QString::number(audit), ""}),
                     texts({QString()}), QVariant()},
                    2);
    };
    const struct {
        QStringList codes;
        int audit;
        bool saved;
    } cases[] = {
        {{"2300103", "2300203"}, 0, false}, // the bills' own codes
        {{"2300703"}, 1, false},            // saving, but no audit
        {{"2300703"}, 0, true},
        {{"2300707"}, 1, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.codes.join(',').toStdString() + (c.audit ? " audited" : ""));
        actAs(operatorWith(c.codes));
        acc().exec("delete from ac_accountjournal");
        acc().exec("update aa_chargeaccount set amount = 0");
        acc().exec("delete from ac_cash");
        const int before = logLines();
        const auto o = pair(c.audit);
        EXPECT_EQ(o.status, c.saved ? S_OK_ : E_FAIL_) << fx->errorLogLines().join('\n').toStdString();
        EXPECT_EQ(count("select count(*) from ac_cash"), c.saved ? 2 : 0);
        EXPECT_EQ(logLines(), before);
        if (!c.saved)
            EXPECT_EQ(o.result.value(0), QStringLiteral("您没有此项权限，请联系管理员！"));
    }
}

// A numbered query with data scopes answers a restricted operator only his scope,
// whatever condition he sends; administrators and unbound operators see every row.
TEST_P(TablesTest, DataScopesAreAddedFromTheSession)
{
    const qint64 bound = operatorWith({});
    const qint64 free = operatorWith({});
    const qint64 d1 = acc().insert("insert into aa_department (name) values ('一部')", {}, "departmentid");
    const qint64 d2 = acc().insert("insert into aa_department (name) values ('二部')", {}, "departmentid");
    acc().exec("insert into aa_staffdepartment (staffid, departmentid) values (?, ?)", {bound, d1});
    for (qint64 d : {d1, d1, d2})
        acc().exec("insert into rp_repair (billcode, departmentid) values ('WX', ?)", {d});
    auto rows = [&](qint64 op, const QString &condition) {
        actAs(op, op == 1);
        QVariantList args{texts({"0", "0", "89", "1", condition}), QVariant()};
        EXPECT_EQ(fx->call(AA_Query, args).status, S_OK_) << fx->errorLogLines().join('\n').toStdString();
        return fx->session().queryClt.rows.size();
    };
    EXPECT_EQ(rows(bound, QString()), 2);
    EXPECT_EQ(rows(bound, QStringLiteral(" 1=1 or a.departmentid=%1").arg(d2)), 2);
    EXPECT_EQ(rows(bound, QStringLiteral(" and a.departmentid=%1").arg(d2)), 0);
    EXPECT_EQ(rows(free, QString()), 3);
    EXPECT_EQ(rows(1, QString()), 3);
}

INSTANTIATE_TEST_SUITE_P(Backends, TablesTest, ::testing::Values(db::Backend::SQLite, db::Backend::PostgreSQL),
                         [](const auto &info) { return vendrel::server::testing::backendName(info.param); });

// Which declared scope an operator gets: the first that applies, none for an
// administrator; the operator's id is the server's.
TEST(DataScope, FirstScopeThatAppliesIsAdded)
{
    queries::Entry e;
    e.where = QStringLiteral("a.billstate = 0");
    e.scopes = {{queries::ScopeKind::OwnBusiness, QStringLiteral("a.salesmanid = {op}")},
                {queries::ScopeKind::Departments, QStringLiteral("a.departmentid in (select 1)")},
                {queries::ScopeKind::Stores, QStringLiteral("a.storeid = {op}")}};
    const struct {
        bool administrator, own, departments, stores;
        const char *where;
    } cases[] = {
        {true, true, true, true, "a.billstate = 0"},
        {false, true, true, false, "(a.billstate = 0) and (a.salesmanid = 7)"},
        {false, false, true, true, "(a.billstate = 0) and (a.departmentid in (select 1))"},
        {false, false, false, true, "(a.billstate = 0) and (a.storeid = 7)"},
        {false, false, false, false, "a.billstate = 0"},
    };
    for (const auto &c : cases) {
        queries::Viewer v;
        v.operatorId = 7;
        v.administrator = c.administrator;
        v.ownBusiness = c.own;
        v.departments = c.departments;
        v.stores = c.stores;
        const queries::Entry out = queries::forOperator(e, v);
        EXPECT_EQ(out.where, QString::fromLatin1(c.where));
        EXPECT_TRUE(out.scopes.isEmpty());
    }
}

} // namespace
