// SPDX-License-Identifier: GPL-3.0-or-later
// System administration on the server, on both backends: rights groups (the
// administrators' group and unknown codes refused, what non-administrators read of
// the groups), the operation log's query, the settings with their storage folders,
// the password change, the clearing of an account set, grid layouts and the tool bar.
#include "common/protocol.h"
#include "common/text.h"
#include "platform/db/transaction.h"
#include "server/admin/backup.h"
#include "server/core/accountsettings.h"
#include "server/core/admission.h"
#include "server/core/passwords.h"
#include "server/core/schema.h"
#include "server/core/session.h"
#include "server/core/storage.h"
#include "server/core/testing/methodtest.h"
#include "server/queries/catalogue.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <algorithm>
#include <gtest/gtest.h>

#include <functional>

using namespace vendrel;
using namespace vendrel::server;
using vendrel::server::testing::MethodTest;
using vendrel::server::testing::texts;

namespace {

const QString kNoAdminGroup = QStringLiteral("系统管理员权限组不能修改！");

class SysAdminTest : public MethodTest {
protected:
    struct Answer {
        qint32 status = 0;
        bool fault = false;
        QStringList result;
    };
    // A call whose last argument is the result array.
    Answer call(int dispid, QVariantList args)
    {
        const Dispatcher::Outcome o = fx->call(dispid, args);
        Answer a;
        a.status = o.status;
        a.fault = o.fault;
        for (const QVariant &v : args.last().toList())
            a.result << v.toString();
        return a;
    }
    Answer simple(int dispid, const QStringList &request) { return call(dispid, {texts(request), QVariant()}); }
    Answer query(int number, const QString &condition, int paged = 0)
    {
        return simple(AA_Query, {QString::number(paged), "0", QString::number(number), "1", condition});
    }
    QStringList column(const char *name)
    {
        QStringList out;
        const RowPacket &rows = fx->session().queryClt;
        for (int r = 0; r < rows.rows.size(); ++r)
            out << rows.value(r, QString::fromLatin1(name)).toString();
        return out;
    }
    db::Connection &acc() { return fx->account(); }
    qint64 count(const QString &sql, const QVariantList &params = {}) { return acc().scalar(sql, params).toLongLong(); }
    int logLines() { return int(fx->errorLogLines().size()); }

    qint64 addGroup(const QString &name, const QStringList &codes = {}, int sysflag = 0)
    {
        const qint64 g =
            acc().insert("insert into xt_authority (name, sysflag) values (?, ?)", {name, sysflag}, "authorityid");
        for (const QString &c : codes)
            acc().exec("insert into xt_authoritydetail (authorityid, tablecode) values (?, ?)", {g, c});
        return g;
    }
    QStringList codes(qint64 group)
    {
        QStringList out;
        for (const auto &r :
             acc()
                 .query("select tablecode from xt_authoritydetail where authorityid=? order by tablecode", {group})
                 .rows)
            out << r[0].toString();
        return out;
    }
    // A staff member who may log in, with a password (null: none), in a group of his own.
    qint64 addStaff(const QString &name, const QVariant &password, const QStringList &rightCodes = {})
    {
        const qint64 staff =
            acc().insert("insert into aa_staff (tablecode, name, loginpwd, loginflag) values (?, ?, ?, 1)",
                         {name, name, password}, "staffid");
        const qint64 g = addGroup(name, rightCodes);
        acc().exec("insert into aa_staffauthority (staffid, authorityid) values (?, ?)", {staff, g});
        return staff;
    }
    void actAs(qint64 staff, bool administrator, const QString &name = QStringLiteral("操作员"))
    {
        fx->session().operatorId = staff;
        fx->session().operatorName = name;
        fx->session().isAdministrator = administrator;
    }
    qint64 adminGroup() { return count("select authorityid from xt_authority where sysflag = 1"); }
    qint64 settingsRow() { return count("select min(accountsetid) from xt_accountset"); }
    // The settings bill: the SET text of the settings row and changed rule rows.
    Answer saveSettings(const QString &set, const QStringList &changedRows = {})
    {
        const int updated = int(changedRows.size() / 4);
        const QStringList head = {"100",
                                  "0",
                                  set.isEmpty() ? "0" : "2",
                                  QString::number(settingsRow()),
                                  "accountsetid",
                                  "",
                                  set,
                                  "0",
                                  QString::number(updated),
                                  "0",
                                  "1",
                                  "0",
                                  ""};
        return call(AA_EditBill, {texts(head), texts({QString()}), texts(QStringList(changedRows) << QString()),
                                  texts({QString()}), QVariant()});
    }
};

} // namespace

// ---------------------------------------------------------------- rights groups

TEST_P(SysAdminTest, TheAdministratorsGroupAndUnknownCodesAreRefused)
{
    const qint64 admins = adminGroup();
    const qint64 g = addGroup("G", {"0100102"});
    const qint64 other = addGroup("H", {"0200102", "0401002"}); // the second code names no cell
    struct Case {
        const char *what;
        int dispid;
        QStringList request;
        QStringList granted; // XT_Authority2 only
        QStringList revoked;
        const char *message; // null: accepted
    };
    const QString gs = QString::number(g), hs = QString::number(other), as = QString::number(admins);
    const QList<Case> cases = {
        {"grant to the administrators' group",
         XT_Authority2,
         {as, "1", "0", "1"},
         {"0100102"},
         {},
         "系统管理员权限组不能修改！"},
        {"revoke from the administrators' group",
         XT_Authority2,
         {as, "0", "1", "1"},
         {},
         {"0100102"},
         "系统管理员权限组不能修改！"},
        {"a known code, then an unknown one",
         XT_Authority2,
         {gs, "2", "0", "1"},
         {"0100103", "0401002"},
         {},
         "权限代码不存在！"},
        {"copy onto the administrators' group", XT_Authority1, {gs, as, "1"}, {}, {}, "系统管理员权限组不能修改！"},
        {"copy onto group 1", XT_Authority1, {gs, "1", "1"}, {}, {}, "系统管理员权限组不能修改！"},
        {"an unknown code is revoked", XT_Authority2, {hs, "0", "1", "1"}, {}, {"0401002"}, nullptr},
        {"a known code is granted", XT_Authority2, {gs, "1", "0", "1"}, {"0200102"}, {}, nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QStringList before = codes(g), adminCodes = codes(admins);
        const qint64 log = count("select count(*) from xt_oplog");
        const int lines = logLines();
        const Answer a = c.dispid == XT_Authority2
                             ? call(XT_Authority2, {texts(c.request), texts(c.granted), texts(c.revoked), QVariant()})
                             : simple(XT_Authority1, c.request);
        EXPECT_EQ(logLines(), lines) << "a refusal is no error";
        if (!c.message) {
            EXPECT_EQ(a.status, S_OK_);
            continue;
        }
        EXPECT_EQ(a.status, E_FAIL_);
        EXPECT_EQ(a.result.value(0), QString::fromUtf8(c.message));
        EXPECT_EQ(codes(g), before);
        EXPECT_EQ(codes(admins), adminCodes);
        EXPECT_EQ(count("select count(*) from xt_oplog"), log);
    }
    EXPECT_EQ(codes(g), QStringList({"0100102", "0200102"}));
    EXPECT_EQ(codes(other), QStringList({"0200102"}));
    // Renaming it is refused as well (a system row of the generic writes).
    EXPECT_EQ(simple(AA_Update1, {"xt_authority", "name='别名',namecode='BM'", "authorityid=" + as, "name='别名'",
                                  "authorityid=" + as, "0"})
                  .status,
              E_FAIL_);
    EXPECT_EQ(count("select count(*) from xt_authority where name='别名'"), 0);
}

TEST_P(SysAdminTest, AGroupNameIsNeitherEmptyNorBeyondFiftyBytes)
{
    const qint64 g = addGroup("维修组");
    const QString han(QChar(0x4e2d));
    const QString id = QString::number(g);
    const auto add = [&](const QString &name) {
        return simple(AA_Insert1, {"xt_authority", "name,namecode", "'" + name + "',''", "name='" + name + "'", "名称",
                                   "authorityid"});
    };
    const auto rename = [&](const QString &name) {
        return simple(AA_Update1, {"xt_authority", "name='" + name + "',namecode=''", "authorityid=" + id,
                                   "name='" + name + "'", "authorityid=" + id, "0"});
    };
    const struct {
        QString name;
        const char *message;
    } refused[] = {
        {han.repeated(25) + "x", "权限名称内容太长，请重新输入！"},
        {QString(51, QLatin1Char('g')), "输入内容太长，请重新输入！"}, // beyond the column's characters too
        {QString(), "权限名称不能为空！"},
        {QStringLiteral("  "), "权限名称不能为空！"},
    };
    const qint64 groups = count("select count(*) from xt_authority");
    for (const auto &k : refused) {
        SCOPED_TRACE(k.name.toStdString());
        const int lines = logLines();
        for (const Answer &a : {add(k.name), rename(k.name)}) {
            EXPECT_EQ(a.status, E_FAIL_);
            EXPECT_EQ(a.result.value(0), QString::fromUtf8(k.message));
        }
        EXPECT_EQ(logLines(), lines);
        EXPECT_EQ(count("select count(*) from xt_authority"), groups);
        EXPECT_EQ(acc().scalar("select name from xt_authority where authorityid=?", {g}).toString(),
                  QStringLiteral("维修组"));
    }
    // Fifty bytes fit, whether new or a new name.
    ASSERT_EQ(add(han.repeated(25)).status, S_OK_) << fx->errorLogLines().join('\n').toStdString();
    ASSERT_EQ(rename(QString(50, QLatin1Char('g'))).status, S_OK_);
    EXPECT_EQ(acc().scalar("select name from xt_authority where authorityid=?", {g}).toString(),
              QString(50, QLatin1Char('g')));
}

// A group's name followed by blanks is that name: a new group or a new name that
// repeats another group's that way is refused with the duplicate message, and a group
// renamed to its own name with blanks after it keeps the name without them.
TEST_P(SysAdminTest, AGroupNameRepeatedWithBlanksAfterItIsADuplicate)
{
    const qint64 repair = addGroup("维修组");
    const qint64 sales = addGroup("销售组");
    const auto add = [&](const QString &name) {
        return simple(AA_Insert1, {"xt_authority", "name,namecode", "'" + name + "',''", "name='" + name + "'", "名称",
                                   "authorityid"});
    };
    const auto rename = [&](qint64 group, const QString &name) {
        const QString id = QString::number(group);
        return simple(AA_Update1, {"xt_authority", "name='" + name + "',namecode=''", "authorityid=" + id,
                                   "name='" + name + "'", "authorityid=" + id, "0"});
    };
    const qint64 groups = count("select count(*) from xt_authority");
    for (const QString &name : {QStringLiteral("维修组 "), QStringLiteral("维修组\u3000"), QStringLiteral("维修组  "),
                                QStringLiteral("系统管理员 ")}) {
        SCOPED_TRACE(name.toStdString());
        const int lines = logLines();
        const Answer added = add(name);
        EXPECT_EQ(added.status, E_FAIL_);
        EXPECT_EQ(added.result.value(0), QStringLiteral("【名称】已存在，请重新输入！"));
        EXPECT_EQ(rename(sales, name).status, E_FAIL_);
        EXPECT_EQ(logLines(), lines);
        EXPECT_EQ(count("select count(*) from xt_authority"), groups);
        EXPECT_EQ(acc().scalar("select name from xt_authority where authorityid=?", {sales}).toString(),
                  QStringLiteral("销售组"));
    }
    // A pasted tab or line break is no part of a name.
    const int lines = logLines();
    EXPECT_EQ(add(QStringLiteral("仓库\t组")).result.value(0), QStringLiteral("输入内容含有非法字符，请重新输入！"));
    EXPECT_EQ(logLines(), lines);
    EXPECT_EQ(count("select count(*) from xt_authority"), groups);
    ASSERT_EQ(rename(repair, QStringLiteral("维修组 ")).status, S_OK_) << fx->errorLogLines().join('\n').toStdString();
    ASSERT_EQ(add(QStringLiteral("仓库组 ")).status, S_OK_);
    EXPECT_EQ(count("select count(*) from xt_authority where name in ('维修组', '仓库组')"), 2)
        << "the blanks after a name are not stored";
}

TEST_P(SysAdminTest, NonAdministratorsReadOrdinaryGroupsAndNoCodes)
{
    const qint64 admins = adminGroup();
    const qint64 g = addGroup("普通组", {"0100102", "0100103"});
    addGroup("另一管理员组", {}, 1);
    // Administrators: any group, its codes, conditions that name the rights tables.
    ASSERT_EQ(query(129, " a.authorityid>1").status, S_OK_);
    EXPECT_TRUE(column("name").contains("普通组"));
    EXPECT_FALSE(column("authorityid").contains(QString::number(1)));
    EXPECT_TRUE(column("selectflag").filter(QRegularExpression("[^0]")).isEmpty()) << "marks start false";
    ASSERT_EQ(query(130, " authorityid=" + QString::number(g)).status, S_OK_);
    EXPECT_EQ(column("tablecode"), QStringList({"0100102", "0100103"}));

    const qint64 clerk = addStaff("职员", QVariant(), {"0101703"});
    actAs(clerk, false);
    ASSERT_EQ(query(129, QString()).status, S_OK_);
    EXPECT_FALSE(column("authorityid").contains(QString::number(admins)));
    EXPECT_FALSE(column("name").contains("另一管理员组"));
    EXPECT_TRUE(column("name").contains("普通组"));
    ASSERT_EQ(query(130, QString()).status, S_OK_);
    EXPECT_TRUE(fx->session().queryClt.rows.isEmpty());
    // Their conditions may not name the rights tables.
    const int lines = logLines();
    EXPECT_EQ(query(129, " a.authorityid>1").status, E_FAIL_);
    EXPECT_EQ(logLines(), lines + 1);
}

// ---------------------------------------------------------------- operation log

TEST(OneRecordCondition, OnlyEqualitiesOfTheNamedColumnsPass)
{
    const QStringList cols = {"billid", "logflag"};
    struct Case {
        const char *condition;
        bool passes;
    } cases[] = {
        {" billid=12 and logflag=4", true},
        {"a.logflag = 4 AND a.billid = -3", true},
        {"and billid=1 and logflag=2", true},
        {"", false},
        {" billid=12", false},
        {" billid=12 and billid=13", false},
        {" billid=12 and logflag=4 or 1=1", false},
        {" billid=12 and logflag=4 and opid=1", false},
        {" billid>12 and logflag=4", false},
        {" billid=12 and logflag='4'", false},
        {" (billid=12) and logflag=4", false},
        {" b.billid=12 and logflag=4", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(queries::namesOneRecord(cols, QString::fromUtf8(c.condition)), c.passes) << c.condition;
}

TEST_P(SysAdminTest, OperationLogSearchAndTheOneRecordLimit)
{
    const qint64 ann = addStaff("安娜", QVariant());
    const auto line = [&](qint64 bill, int kind, const QString &code, const QString &text) {
        acc().exec(
            "insert into xt_oplog (billid, logflag, billcode, opid, opdate, opcontent) values (?, ?, ?, ?, ?, ?)",
            {bill, kind, code, ann, QDateTime(QDate(2024, 5, 1), QTime(9, 0)), text});
    };
    line(5, 4, "XS-1", "【新增】单据");
    line(5, 4, "XS-1", "O'Brien 100% 付清");
    line(6, 4, "XS-2", "100 付_清");
    line(5, 3, "XD-1", "订单");
    // The five-way search of the system log: b is the operator; typed % and _ escaped.
    struct Case {
        const char *text; // the typed search text, quotes doubled and LIKE characters escaped
        int rows;
    } cases[] = {{"O''Brien", 1}, {"100\\%", 1}, {"付\\_清", 1}, {"安娜", 4}, {"AN", 0}, {"XS-", 3}, {"2024-05-01", 4}};
    for (const Case &c : cases) {
        const QString t = QString::fromUtf8(c.text);
        QString cond = QStringLiteral("(a.billcode like '%%1%' escape '\\' or a.opdate like '%%1%' escape '\\' or "
                                      "a.opcontent like '%%1%' escape '\\' or b.namecode like '%%1%' escape '\\' or "
                                      "b.name like '%%1%' escape '\\')");
        cond.replace(QStringLiteral("%1"), t);
        ASSERT_EQ(query(47, cond, 1).status, S_OK_) << c.text << fx->errorLogLines().join('\n').toStdString();
        EXPECT_EQ(fx->session().queryClt.rows.size(), c.rows) << c.text;
    }
    EXPECT_EQ(column("by_op").value(0), QStringLiteral("安娜"));

    // Everyone else reads one record's lines only, of a record his lists show him.
    acc().exec("insert into ss_sale (saleid, billcode, billstate, salesmanid) values (5, 'XS-1', 0, ?)", {ann});
    actAs(ann, false);
    ASSERT_EQ(query(47, " billid=5 and logflag=4").status, S_OK_);
    EXPECT_EQ(fx->session().queryClt.rows.size(), 2);
    for (const QString &broad :
         {QString(), QStringLiteral(" billid=5"), QStringLiteral(" billid=5 and logflag=4 or 1=1"),
          QStringLiteral(" a.opcontent like '%'")}) {
        const int lines = logLines();
        EXPECT_EQ(query(47, broad, 1).status, E_FAIL_) << broad.toStdString();
        EXPECT_EQ(logLines(), lines + 1);
        EXPECT_TRUE(fx->session().queryClt.rows.isEmpty());
    }
}

// The operation log of a record goes to a non-administrator as far as the record's
// lists show him the record: a clerk bound to his own bills reads the lines of his own
// sale bill and none of another salesman's, and nobody but an administrator reads the
// lines that belong to no such record (password changes, rights groups, the clearing),
// which the system log alone shows.
TEST_P(SysAdminTest, OperationLogOfARecordOutsideTheOperatorsListsIsNotAnswered)
{
    const qint64 ann = addStaff("安娜", QVariant());
    const qint64 bob = addStaff("鲍勃", QVariant(), {"2700202"});
    const auto sale = [&](qint64 salesman) {
        return acc().insert("insert into ss_sale (billcode, billstate, salesmanid) values ('XS', 0, ?)", {salesman},
                            "saleid");
    };
    const qint64 annsSale = sale(ann), bobsSale = sale(bob);
    const auto line = [&](qint64 record, int kind, const QString &text) {
        acc().exec("insert into xt_oplog (billid, logflag, opid, opdate, opcontent) values (?, ?, ?, ?, ?)",
                   {record, kind, ann, QDateTime(QDate(2024, 5, 1), QTime(9, 0)), text});
    };
    line(annsSale, 4, "【新增】安娜的单据");
    line(bobsSale, 4, "【新增】鲍勃的单据");
    line(0, 25, "【安娜】修改了登陆密码");
    line(0, 0, "【管理员】清空了帐套数据，备份文件：x.bak");
    const qint64 group = addGroup("仓管");
    line(group, 23, "【新增】权限明细");
    const auto rowsOf = [&](qint64 record, int kind) {
        const Answer a = query(47, QStringLiteral(" billid=%1 and logflag=%2").arg(record).arg(kind));
        EXPECT_EQ(a.status, S_OK_) << fx->errorLogLines().join('\n').toStdString();
        return int(fx->session().queryClt.rows.size());
    };
    struct Case {
        const char *who;
        qint64 record;
        int kind;
        int rows;
    };
    const Case cases[] = {
        {"bob", bobsSale, 4, 1}, {"bob", annsSale, 4, 0}, {"bob", 0, 25, 0},       {"ann", annsSale, 4, 1},
        {"ann", bobsSale, 4, 1}, {"ann", 0, 25, 0},       {"ann", 0, 0, 0},        {"ann", group, 23, 0},
        {"admin", 0, 25, 1},     {"admin", 0, 0, 1},      {"admin", group, 23, 1}, {"admin", bobsSale, 4, 1},
    };
    for (const Case &c : cases) {
        const QString who = QString::fromLatin1(c.who);
        if (who == QLatin1String("admin"))
            actAs(1, true);
        else
            actAs(who == QLatin1String("ann") ? ann : bob, false);
        EXPECT_EQ(rowsOf(c.record, c.kind), c.rows) << c.who << " " << c.record << " " << c.kind;
    }
    // Nor does a subquery of another list's condition read those lines.
    const QString named = QStringLiteral(" exists (select 1 from xt_oplog o where o.logflag = 25 and o.billid = 0)");
    for (const bool administrator : {false, true}) {
        actAs(administrator ? 1 : ann, administrator);
        const Answer a = query(59, named);
        ASSERT_EQ(a.status, S_OK_) << fx->errorLogLines().join('\n').toStdString();
        EXPECT_EQ(fx->session().queryClt.rows.size(), administrator ? 2 : 0) << administrator;
    }
}

// ---------------------------------------------------------------- settings

// The lists and procedures read the settings row without a statement of their own
// while it is unchanged: whoever changes it, the next page is of the new size; a
// connection inside its own write reads that write, and everyone else the stored row.
TEST_P(SysAdminTest, ListsReadTheSettingsAsTheyAreNowWhoeverChangedThem)
{
    for (int i = 0; i < 9; ++i)
        acc().exec("insert into xt_oplog (billid, logflag, opid, opcontent) values (?, 1, 1, 'x')", {i});
    const auto pageRows = [&] {
        EXPECT_EQ(query(47, QString(), 1).status, S_OK_) << fx->errorLogLines().join('\n').toStdString();
        return int(fx->session().queryClt.rows.size());
    };
    ASSERT_EQ(saveSettings("pagecount=3").status, S_OK_) << fx->errorLogLines().join('\n').toStdString();
    EXPECT_EQ(pageRows(), 3);
    EXPECT_EQ(saveSettings("staffpic='a/b',pagecount=5").status, E_FAIL_);
    EXPECT_EQ(pageRows(), 3) << "a refused save changes nothing";
    ASSERT_EQ(saveSettings("pagecount=4").status, S_OK_);
    EXPECT_EQ(pageRows(), 4);

    auto own = db::Connection::open(fx->app().databaseSettings(fx->accountDbName()), db::uniqueConnectionName("own"));
    db::Connection &mine = *own;
    mine.exec("update xt_accountset set pagecount = 6");
    EXPECT_EQ(pageRows(), 6) << "a write of another connection";
    {
        db::Transaction tx(mine);
        mine.exec("update xt_accountset set pagecount = 2");
        EXPECT_EQ(accountSetting(mine, QStringLiteral("pagecount")).toInt(), 2) << "its own write";
        EXPECT_EQ(pageRows(), 6) << "not yet committed";
    }
    EXPECT_EQ(accountSetting(mine, QStringLiteral("pagecount")).toInt(), 6) << "rolled back";
    EXPECT_EQ(pageRows(), 6);
    {
        db::Transaction tx(mine);
        mine.exec("update xt_accountset set pagecount = 2");
        tx.commit();
    }
    EXPECT_EQ(pageRows(), 2);
    EXPECT_EQ(accountSetting(acc(), QStringLiteral("nosuchsetting")), QVariant());
}

// A kind's folder moves only once its files did: a change that would leave a goods
// picture or a shared document in the old folder, where nothing reads it any more, is
// refused and saves nothing; once the file lies in the new folder (moved by whoever looks
// after the server) the change is saved, and a folder holding no files of its rows moves
// freely.
TEST_P(SysAdminTest, AStorageFolderMovesOnlyOnceItsFilesDid)
{
    const QString refusal = QStringLiteral("原文件夹中还有文件，请先将其移到新文件夹后再更改！");
    const QString account = fx->home() + QStringLiteral("/files/") + fx->accountDbName();
    const auto place = [](const QString &path) {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        return f.open(QIODevice::WriteOnly) && f.write("stored") == 6;
    };
    acc().exec("insert into aa_goods (name) values ('空调')");
    const qint64 goods = count("select max(goodsid) from aa_goods");
    acc().exec("insert into aa_pic (name, goodsid) values ('front.jpg', ?)", {goods});
    const qint64 pic = count("select max(picid) from aa_pic");
    acc().exec("insert into oa_sharedoc (filename, opid) values ('报告.DOC', 1)");
    const qint64 doc = count("select max(sharedocid) from oa_sharedoc");
    ASSERT_TRUE(place(QStringLiteral("%1/goodspic/%2.jpg").arg(account).arg(pic)));
    ASSERT_TRUE(place(QStringLiteral("%1/sharedoc/%2").arg(account).arg(doc)));

    const struct {
        const char *set, *column, *moved;
        QString from, to;
    } cases[] = {{"goodspic='产品图片'", "goodspic", "产品图片",
                  QStringLiteral("%1/goodspic/%2.jpg").arg(account).arg(pic),
                  QStringLiteral("%1/产品图片/%2.jpg").arg(account).arg(pic)},
                 {"sharedoc='文档'", "sharedoc", "文档", QStringLiteral("%1/sharedoc/%2").arg(account).arg(doc),
                  QStringLiteral("%1/文档/%2").arg(account).arg(doc)}};
    int pages = 70;
    for (const auto &c : cases) {
        const QString set = QString::fromUtf8(c.set) + QStringLiteral(",pagecount=%1").arg(++pages);
        const Answer refused = saveSettings(set);
        EXPECT_EQ(refused.status, E_FAIL_) << c.set;
        EXPECT_EQ(refused.result.value(0), refusal) << c.set;
        EXPECT_NE(count("select pagecount from xt_accountset"), pages) << c.set;
        EXPECT_TRUE(acc()
                        .scalar(QStringLiteral("select %1 from xt_accountset").arg(QLatin1String(c.column)))
                        .toString()
                        .isEmpty());
        ASSERT_TRUE(QDir().mkpath(QFileInfo(c.to).absolutePath()));
        ASSERT_TRUE(QFile::rename(c.from, c.to));
        const Answer moved = saveSettings(set);
        EXPECT_EQ(moved.status, S_OK_) << c.set << moved.result.join('|').toStdString();
        EXPECT_EQ(acc().scalar(QStringLiteral("select %1 from xt_accountset").arg(QLatin1String(c.column))).toString(),
                  QString::fromUtf8(c.moved));
    }
    // The picture is found where its folder now is.
    QVariantList view{texts({"2", QString::number(goods)}), QVariant(), QVariant()};
    ASSERT_EQ(fx->call(AA_ViewPic, view).status, S_OK_);
    EXPECT_EQ(view.value(2).toList().value(0).toString(), QStringLiteral("1"));
    EXPECT_EQ(view.value(1).toByteArray(), QByteArray("stored"));
    // No file of the kind's rows in the old folder: the folder moves.
    EXPECT_EQ(saveSettings("staffpic='员工照片'").status, S_OK_);
    EXPECT_EQ(saveSettings("contractdoc='合同'").status, S_OK_);
}

TEST_P(SysAdminTest, StorageFoldersArePlainNamesOfAnAdministrator)
{
    const qint64 set = settingsRow();
    const Answer saved = saveSettings("staffpic='员工照片',goodspic='',printview=-1");
    ASSERT_EQ(saved.status, S_OK_) << saved.result.join('|').toStdString()
                                   << fx->errorLogLines().join('\n').toStdString();
    EXPECT_EQ(acc().scalar("select staffpic from xt_accountset where accountsetid=?", {set}).toString(), "员工照片");
    EXPECT_EQ(count("select printview from xt_accountset where accountsetid=?", {set}), 1)
        << "a ticked box is stored as 1";
    for (const char *bad : {"staffpic='a/b'", "repairpic='..'", "installpic='x\\y'", "sharedoc='../../etc'",
                            "contractdoc='C:'", "goodspic=staffpic"}) {
        const Answer a = saveSettings(QString::fromUtf8(bad) + QStringLiteral(",pagecount=77"));
        EXPECT_EQ(a.status, E_FAIL_) << bad;
        EXPECT_EQ(a.result.value(0), QStringLiteral("图片路径只能是服务器存储目录下的一个文件夹名称，请重新输入！"))
            << bad;
    }
    EXPECT_NE(count("select pagecount from xt_accountset"), 77) << "a refused folder saves nothing";
    // Shared and contract documents are both named by their ids: never in one folder.
    for (const char *same :
         {"sharedoc='contractdoc'", "contractdoc='sharedoc'", "sharedoc='文档',contractdoc='文档'"}) {
        const Answer a = saveSettings(QString::fromUtf8(same) + QStringLiteral(",pagecount=77"));
        EXPECT_EQ(a.status, E_FAIL_) << same;
        EXPECT_EQ(a.result.value(0), QStringLiteral("共享文档与合同文档不能存放在同一文件夹，请重新输入！")) << same;
    }
    EXPECT_NE(count("select pagecount from xt_accountset"), 77);
    ASSERT_EQ(saveSettings("sharedoc='文档',contractdoc='合同'").status, S_OK_);
    // Query 133 answers the folders to administrators only.
    ASSERT_EQ(query(133, QString()).status, S_OK_);
    EXPECT_EQ(column("staffpic"), QStringList({"员工照片"}));
    const qint64 clerk = addStaff("职员", QVariant());
    actAs(clerk, false);
    ASSERT_EQ(query(133, QString()).status, S_OK_);
    EXPECT_LT(fx->session().queryClt.fieldIndex(QStringLiteral("staffpic")), 0);
    // The settings bill is an administrator's.
    const int lines = logLines();
    EXPECT_EQ(saveSettings("pagecount=44").status, E_FAIL_);
    EXPECT_EQ(saveSettings(QString(), {"billmark='ZZ'", "", "", "billconfigid=10"}).status, E_FAIL_);
    EXPECT_NE(count("select pagecount from xt_accountset"), 44);
    EXPECT_EQ(logLines(), lines + 2);
    // A rule-only change of an administrator saves the rule and leaves the settings.
    actAs(1, true, "admin");
    ASSERT_EQ(saveSettings(QString(), {"billmark='ZZ',codetype='年'", "", "", "billconfigid=10"}).status, S_OK_);
    EXPECT_EQ(acc().scalar("select billmark from xt_billconfig where billconfigid=10").toString(), "ZZ");
}


// Texts beyond their limits (GBK bytes, a Chinese character two) get the dialog's
// message with nothing written and nothing logged, whether they are too long for the
// column in characters or only in bytes; the kind's name of a rule is not the client's.
TEST_P(SysAdminTest, TheSalesPointsStandardKeepsItsFraction)
{
    const Answer a = saveSettings(QStringLiteral("saleintegralnorm=0.5,salerate=0.17"));
    ASSERT_EQ(a.status, S_OK_) << fx->errorLogLines().join('\n').toStdString();
    ASSERT_EQ(query(133, "").status, S_OK_);
    EXPECT_EQ(column("saleintegralnorm"), QStringList{"0.5"});
    EXPECT_DOUBLE_EQ(acc().scalar("select saleintegralnorm from xt_accountset").toDouble(), 0.5);
}

TEST_P(SysAdminTest, SettingsAndRuleTextsKeepToTheirBytes)
{
    const QString han = QStringLiteral("条");
    const auto chinese = [&](int bytes) { return QStringLiteral("'%1'").arg(han.repeated(bytes / 2)); };
    const auto ascii = [](int chars) { return QStringLiteral("'%1'").arg(QString(chars, QLatin1Char('a'))); };
    struct Case {
        const char *column;
        QString value;
        bool rule; // a column of the bill-number rule 10, else of the settings row
        const char *message;
    };
    const Case cases[] = {
        {"saleremark", chinese(502), false, "销售条款太长，请重新输入！"},
        {"installremark", ascii(501), false, "安装条款太长，请重新输入！"},
        {"repairremark", chinese(502), false, "维修条款太长，请重新输入！"},
        {"staffpic", chinese(102), false, "员工图片路径太长，请重新输入！"},
        {"goodspic", ascii(101), false, "产品图片路径太长，请重新输入！"},
        {"sharedoc", chinese(102), false, "文档路径太长，请重新输入！"},
        {"contractdoc", ascii(101), false, "合同路径太长，请重新输入！"},
        {"billmark", chinese(12), true, "单据代号太长，请重新输入！"},
        {"billmark", ascii(11), true, "单据代号太长，请重新输入！"},
        {"separator", "'--'", true, "分隔符太长，请重新输入！"},
        {"startno", ascii(11), true, "起始编号太长，请重新输入！"},
        {"codetype", chinese(12), true, "编号方式太长，请重新输入！"},
    };
    const QString before = acc().scalar("select billmark from xt_billconfig where billconfigid=10").toString();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.column);
        const QString item = QString::fromLatin1(c.column) + QLatin1Char('=') + c.value;
        const int lines = logLines();
        const Answer a = c.rule ? saveSettings("pagecount=77", {item, "", "", "billconfigid=10"})
                                : saveSettings(item + QStringLiteral(",pagecount=77"));
        EXPECT_EQ(a.status, E_FAIL_);
        EXPECT_EQ(a.result.value(0), QString::fromUtf8(c.message));
        EXPECT_EQ(logLines(), lines) << fx->errorLogLines().join('\n').toStdString();
    }
    EXPECT_NE(count("select pagecount from xt_accountset"), 77) << "a refused text saves nothing";
    EXPECT_EQ(acc().scalar("select billmark from xt_billconfig where billconfigid=10").toString(), before);

    // A value that is no plain text is held to the bytes as it is stored.
    ASSERT_EQ(saveSettings(QStringLiteral("saleremark=") + chinese(300)).status, S_OK_);
    const int lines = logLines();
    const Answer doubled = saveSettings("saleremark=saleremark+saleremark");
    EXPECT_EQ(doubled.status, E_FAIL_);
    EXPECT_EQ(doubled.result.value(0), QStringLiteral("销售条款太长，请重新输入！"));
    EXPECT_EQ(logLines(), lines) << fx->errorLogLines().join('\n').toStdString();
    EXPECT_EQ(textWidth(acc().scalar("select saleremark from xt_accountset").toString()), 300);

    // The longest texts that fit are kept.
    const Answer fits = saveSettings(QStringLiteral("saleremark=%1,staffpic=%2").arg(chinese(500), chinese(100)),
                                     {"billmark=" + chinese(10) + ",separator='.'", "", "", "billconfigid=10"});
    ASSERT_EQ(fits.status, S_OK_) << fits.result.join('|').toStdString();
    EXPECT_EQ(acc().scalar("select billmark from xt_billconfig where billconfigid=10").toString(), han.repeated(5));

    // The kind's name is the server's, however it is sent.
    for (const char *item : {"billtype='改名'", "billtype=null"}) {
        EXPECT_EQ(saveSettings(QString(), {QString::fromUtf8(item), "", "", "billconfigid=10"}).status, E_FAIL_)
            << item;
    }
    EXPECT_EQ(acc().scalar("select billtype from xt_billconfig where billconfigid=10").toString(),
              QStringLiteral("销售单"));
}
// A change of the settings row holds its warranty terms to the dialog's bytes as the
// settings save does: 250 Chinese characters fit, 251 (within the column's characters)
// are refused with the dialog's message, nothing kept and no log line.
TEST_P(SysAdminTest, ASettingsRowChangeKeepsItsTermsToTheirBytes)
{
    const QString row = QString::number(settingsRow());
    const auto update = [&](const QString &set) {
        return simple(AA_Update1,
                      {"xt_accountset", set, "accountsetid=" + row, "accountsetid<0", "accountsetid=" + row, "0"});
    };
    const QString han = QStringLiteral("条");
    for (const auto &[column, message] : {std::pair{"saleremark", "销售条款太长，请重新输入！"},
                                          std::pair{"installremark", "安装条款太长，请重新输入！"},
                                          std::pair{"repairremark", "维修条款太长，请重新输入！"}}) {
        SCOPED_TRACE(column);
        const QString name = QString::fromLatin1(column);
        ASSERT_EQ(update(QStringLiteral("%1='%2'").arg(name, han.repeated(250))).status, S_OK_)
            << fx->errorLogLines().join('\n').toStdString();
        const int lines = logLines();
        const Answer a = update(QStringLiteral("pagecount=77,%1='%2'").arg(name, han.repeated(251)));
        EXPECT_EQ(a.status, E_FAIL_);
        EXPECT_EQ(a.result.value(0), QString::fromUtf8(message));
        EXPECT_EQ(logLines(), lines) << fx->errorLogLines().join('\n').toStdString();
        EXPECT_EQ(acc().scalar(QStringLiteral("select %1 from xt_accountset").arg(name)).toString(), han.repeated(250));
        EXPECT_NE(count("select pagecount from xt_accountset"), 77);
    }
}

// The set's own database name, which a backup is matched by before it is restored into
// a set, and the work date of the day's start are the server's: neither the settings
// dialog's save nor a change of the row writes them; the settings around them it does.
TEST_P(SysAdminTest, TheSettingsRowKeepsTheColumnsTheServerWrites)
{
    acc().exec(
        "update xt_accountset set databasename = 'Vendrel_A', initializationdate = '2026-12-30', pagecount = 30");
    const QString row = QString::number(settingsRow());
    const auto update = [&](const QString &set) {
        return simple(AA_Update1,
                      {"xt_accountset", set, "accountsetid=" + row, "accountsetid<0", "accountsetid=" + row, "0"});
    };
    for (const bool bill : {true, false}) {
        for (const char *item : {"databasename='Vendrel_B'", "initializationdate='2099-01-01'", "versionno=1"}) {
            SCOPED_TRACE(std::string(bill ? "settings save: " : "row change: ") + item);
            const QString set = QString::fromUtf8(item) + QStringLiteral(",pagecount=41");
            const int lines = logLines();
            const Answer a = bill ? saveSettings(set) : update(set);
            EXPECT_EQ(a.status, E_FAIL_);
            EXPECT_LE(logLines(), lines + 1);
            EXPECT_EQ(acc().scalar("select databasename from xt_accountset").toString(), QStringLiteral("Vendrel_A"));
            EXPECT_EQ(acc().scalar("select initializationdate from xt_accountset").toString(),
                      QStringLiteral("2026-12-30"));
            EXPECT_EQ(count("select pagecount from xt_accountset"), 30) << "nothing of a refused save is kept";
        }
        const Answer a = bill ? saveSettings("pagecount=42") : update("pagecount=42");
        ASSERT_EQ(a.status, S_OK_) << a.result.join('|').toStdString() << fx->errorLogLines().join('\n').toStdString();
        EXPECT_EQ(count("select pagecount from xt_accountset"), 42);
        acc().exec("update xt_accountset set pagecount = 30");
    }
}

// The settings take no negative number and a page size of at least 1, as the settings
// dialog keeps them, by whichever write they come: a negative tax rate would refuse
// every line that takes the set's, for every operator. A number stored before and not
// named by the save does not stand in its way.
TEST_P(SysAdminTest, SettingsNumbersKeepToTheDialogsBounds)
{
    const QString row = QString::number(settingsRow());
    const auto update = [&](const QString &set) {
        return simple(AA_Update1,
                      {"xt_accountset", set, "accountsetid=" + row, "accountsetid<0", "accountsetid=" + row, "0"});
    };
    acc().exec("update xt_accountset set pagecount = 30, salerate = 0.17, sysidlemin = 5, warningserviceparts = 2");
    const struct {
        const char *item;
        const char *message;
    } cases[] = {
        {"pagecount=0", "分页大小不能小于1，请重新输入！"},
        {"salerate=-0.17", "销售税率不能小于0，请重新输入！"},
        {"sysidlemin=-5", "离开锁定不能小于0，请重新输入！"},
        {"warningserviceparts=-1", "预警配件不能小于0，请重新输入！"},
    };
    for (const bool bill : {true, false}) {
        for (const auto &c : cases) {
            SCOPED_TRACE(std::string(bill ? "settings save: " : "row change: ") + c.item);
            const int lines = logLines();
            const QString set = QStringLiteral("purchaserate=0.13,") + QString::fromUtf8(c.item);
            const Answer a = bill ? saveSettings(set) : update(set);
            EXPECT_EQ(a.status, E_FAIL_);
            EXPECT_EQ(a.result.value(0), QString::fromUtf8(c.message));
            EXPECT_EQ(logLines(), lines) << fx->errorLogLines().join('\n').toStdString();
            const RowPacket stored = acc().query(
                "select pagecount, salerate, sysidlemin, warningserviceparts, purchaserate from xt_accountset");
            EXPECT_EQ(stored.rows[0][0].toInt(), 30);
            EXPECT_DOUBLE_EQ(stored.rows[0][1].toDouble(), 0.17);
            EXPECT_EQ(stored.rows[0][2].toInt(), 5);
            EXPECT_EQ(stored.rows[0][3].toInt(), 2);
            EXPECT_DOUBLE_EQ(stored.rows[0][4].toDouble(), 0) << "nothing of a refused save is kept";
        }
        // The bounds themselves are taken, and an older number beyond them not named.
        acc().exec("update xt_accountset set pausecoefficient = -1");
        const QString least = QStringLiteral("pagecount=1,salerate=0,sysidlemin=0");
        const Answer a = bill ? saveSettings(least) : update(least);
        ASSERT_EQ(a.status, S_OK_) << a.result.join('|').toStdString() << fx->errorLogLines().join('\n').toStdString();
        EXPECT_EQ(count("select pagecount from xt_accountset"), 1);
        acc().exec("update xt_accountset set pagecount = 30, salerate = 0.17, sysidlemin = 5, purchaserate = 0");
    }
}

TEST_P(SysAdminTest, CompanyRecordTakesNineFullBoxes)
{
    QStringList set;
    for (const char *c : {"username", "adr", "bank", "bankno", "taxno"})
        set << QString::fromLatin1(c) + QStringLiteral("='") + QString(200, QLatin1Char('\'')) + QStringLiteral("'");
    for (const char *c : {"linkman", "phone", "fax"})
        set << QString::fromLatin1(c) + QStringLiteral("='") + QString(25, QChar(0x4e2d)) + QStringLiteral("'");
    set << QStringLiteral("zip='1234567890'");
    const QString text = set.join(QLatin1Char(','));
    ASSERT_GT(text.size(), 1000);
    ASSERT_EQ(simple(Srv_update1, {text}).status, S_OK_) << fx->errorLogLines().join('\n').toStdString();
    EXPECT_EQ(fx->app().system().scalar("select taxno from xt_userinfo").toString(), QString(100, QLatin1Char('\'')));
}

TEST_P(SysAdminTest, CompanyRecordRefusesABoxBeyondItsBytesWithTheDialogsMessage)
{
    auto &sys = fx->app().system();
    ASSERT_EQ(simple(Srv_update1, {"username='维修中心',linkman='王',zip='518000'"}).status, S_OK_);
    const QString han(QChar(0x4e2d));
    const struct {
        const char *column;
        QString value;
        const char *message;
    } cases[] = {
        {"username", han.repeated(50) + "x", "公司名称太长，请重新输入！"},
        {"linkman", han.repeated(25) + "x", "联系人太长，请重新输入！"},
        {"phone", QString(51, QLatin1Char('1')), "联系电话太长，请重新输入！"},
        {"fax", QString(51, QLatin1Char('2')), "传真太长，请重新输入！"},
        {"zip", QStringLiteral("51800012345"), "邮编太长，请重新输入！"},
        {"adr", han.repeated(51), "地址太长，请重新输入！"},
        {"bank", QString(101, QLatin1Char('b')), "开户银行太长，请重新输入！"},
        {"bankno", QString(101, QLatin1Char('9')), "银行帐号太长，请重新输入！"},
        {"taxno", QString(101, QLatin1Char('8')), "纳税帐号太长，请重新输入！"},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.column);
        const int lines = logLines();
        // The long box goes with a change that fits: nothing of the save is kept.
        const QString fits =
            qstrcmp(k.column, "linkman") == 0 ? QStringLiteral("username='新'") : QStringLiteral("linkman='李'");
        const Answer a =
            simple(Srv_update1, {QStringLiteral("%1,%2='%3'").arg(fits, QString::fromLatin1(k.column), k.value)});
        EXPECT_EQ(a.status, E_FAIL_);
        EXPECT_EQ(a.result.value(0), QString::fromUtf8(k.message));
        EXPECT_EQ(logLines(), lines);
        EXPECT_EQ(sys.scalar("select linkman from xt_userinfo").toString(), QStringLiteral("王"));
        EXPECT_EQ(sys.scalar("select username from xt_userinfo").toString(), QStringLiteral("维修中心"));
        EXPECT_EQ(sys.scalar(QStringLiteral("select count(*) from xt_userinfo where %1 = ?").arg(k.column), {k.value})
                      .toLongLong(),
                  0);
    }
    EXPECT_EQ(sys.scalar("select zip from xt_userinfo").toString(), QStringLiteral("518000"));
}

// ---------------------------------------------------------------- password

TEST_P(SysAdminTest, PasswordChangeAndResetWriteTheirLogLineInOneTransaction)
{
    const qint64 ann = addStaff("安娜", passwords::hash("it's old"));
    actAs(ann, false, "安娜");
    const auto change = [&](const QString &oldPw, const QString &newPw) {
        return simple(XT_LoginOP, {"5", QString::number(ann), "", oldPw, "", "", "", "", newPw, ""});
    };
    const auto reset = [&](const QString &oldPw) {
        return simple(XT_LoginOP, {"5", QString::number(ann), "1", oldPw, "", "", "", "", "ignored", ""});
    };
    const auto stored = [&] { return acc().scalar("select loginpwd from aa_staff where staffid=?", {ann}); };
    const auto logs = [&] {
        QStringList out;
        for (const auto &r : acc().query("select logflag, opid, opcontent from xt_oplog order by oplogid").rows)
            out << r[0].toString() + "|" + r[1].toString() + "|" + r[2].toString();
        return out;
    };

    // A wrong old password: nothing written, no log line.
    const QVariant before = stored();
    Answer a = change("it''s old", "new");
    EXPECT_EQ(a.status, E_FAIL_);
    EXPECT_EQ(a.result.value(1), QStringLiteral("修改失败！旧密码错误！"));
    EXPECT_EQ(stored(), before);
    EXPECT_TRUE(logs().isEmpty());

    // The change: the new hash, one line; apostrophes are ordinary characters.
    a = change("it's old", "a'b\";--");
    ASSERT_EQ(a.status, S_OK_) << a.result.join('|').toStdString();
    EXPECT_TRUE(passwords::verify(stored(), "a'b\";--").ok);
    EXPECT_EQ(logs(), QStringList({"25|" + QString::number(ann) + "|【安娜】修改了登陆密码"}));

    // A failed log line leaves the password as it was.
    acc().exec("alter table xt_oplog rename to xt_oplog_away");
    a = change("a'b\";--", "other");
    acc().exec("alter table xt_oplog_away rename to xt_oplog");
    EXPECT_EQ(a.status, E_FAIL_);
    EXPECT_TRUE(passwords::verify(stored(), "a'b\";--").ok);

    // A change to the empty password is a change; the reset is logged as one, and stores
    // the empty password whatever new text comes with it. The next change needs an
    // empty old one.
    a = change("a'b\";--", "");
    ASSERT_EQ(a.status, S_OK_);
    EXPECT_EQ(stored().toString(), QString());
    EXPECT_EQ(logs().last(), "25|" + QString::number(ann) + "|【安娜】修改了登陆密码");
    ASSERT_EQ(change("", "again").status, S_OK_);
    a = reset("again");
    ASSERT_EQ(a.status, S_OK_);
    EXPECT_EQ(stored().toString(), QString());
    EXPECT_FALSE(stored().isNull());
    EXPECT_EQ(logs().last(), "25|" + QString::number(ann) + "|【安娜】重置了登陆密码");
    EXPECT_EQ(change("x", "y").status, E_FAIL_);
    EXPECT_EQ(change("", "y").status, S_OK_);

    // A record without a password passes any old text.
    acc().exec("update aa_staff set loginpwd=null where staffid=?", {ann});
    EXPECT_EQ(change("whatever", "z").status, S_OK_);
    EXPECT_TRUE(passwords::verify(stored(), "z").ok);

    // Only the connection's own operator, and not too long a password.
    EXPECT_EQ(simple(XT_LoginOP, {"5", "1", "", "z", "", "", "", "", "n", ""}).status, E_FAIL_);
    a = change("z", QString(26, QChar(0x4e2d)));
    EXPECT_EQ(a.status, E_FAIL_);
    EXPECT_EQ(a.result.value(1), QStringLiteral("新密码内容太长，请重新输入！"));
    EXPECT_TRUE(passwords::verify(stored(), "z").ok);
    EXPECT_EQ(change("z", QString(25, QChar(0x4e2d))).status, S_OK_);
}

// A staff row the database refuses leaves one line in the error log that names the
// rule, never the row's values: his password hashes and personal data stay out.
TEST_P(SysAdminTest, AStaffRowTheDatabaseRefusesKeepsItsPasswordsOutOfTheErrorLog)
{
    const qint64 ann = addStaff("安娜", passwords::hash("it's hers"));
    acc().exec("update aa_staff set checkinginpwd=?, idcard='110101199001011234' where staffid=?",
               {passwords::hash("1234"), ann});
    const int lines = logLines();
    const Answer a = simple(AA_Update1, {"aa_staff", "technician=null", "staffid=" + QString::number(ann), "staffid<0",
                                         "staffid=" + QString::number(ann), "0"});
    EXPECT_EQ(a.status, E_FAIL_);
    ASSERT_EQ(logLines(), lines + 1);
    const QString line = fx->errorLogLines().last();
    EXPECT_TRUE(line.contains("technician")) << line.toStdString();
    for (const char *kept : {"$argon2", "110101199001011234", "安娜"})
        EXPECT_FALSE(line.contains(QString::fromUtf8(kept))) << line.toStdString();
}

// ---------------------------------------------------------------- clearing

TEST_P(SysAdminTest, ClearingWaitsForOtherSessionsAndTakesABackupFirst)
{
    acc().exec("insert into rp_repair (billcode) values ('WX1')");
    Answer last;
    const auto clear = [&] {
        last = call(AA_InitData, {1, QVariant()});
        return last.status;
    };
    const QDir backups(fx->home() + QStringLiteral("/backup"));

    // Another connection logged in to the same account set.
    auto other = fx->newSession();
    other->openAccount(fx->app().databaseSettings(fx->accountDbName()), 1, fx->accountDbName());
    server::bindOperator(*other, 7, QStringLiteral("张三"), false, QString());
    server::admin::installClearingBackup(fx->app());
    int lines = logLines();
    EXPECT_EQ(clear(), E_FAIL_);
    ASSERT_EQ(logLines(), lines + 1);
    EXPECT_TRUE(fx->errorLogLines().last().contains(QStringLiteral("张三")));
    // The answer names the operators of the live sessions, not whoever a stale
    // login mark names.
    EXPECT_EQ(last.result.value(0), QStringLiteral("清空数据失败！以下操作员正在使用本帐套，请先让其退出：张三"));
    EXPECT_EQ(count("select count(*) from rp_repair"), 1);
    EXPECT_TRUE(backups.entryList({"*.bak"}).isEmpty()) << "no backup before the refusal";

    // Without a backup there is no clearing.
    other.reset();
    fx->app().setAccountBackup({});
    acc().exec("update aa_staff set loginstate=1");
    lines = logLines();
    EXPECT_EQ(clear(), E_FAIL_);
    EXPECT_EQ(logLines(), lines + 1);
    EXPECT_EQ(last.result.value(0), QStringLiteral("清空数据失败！帐套数据未能备份，未作任何清除。"));
    EXPECT_EQ(count("select count(*) from rp_repair"), 1);

    server::admin::installClearingBackup(fx->app());
    ASSERT_EQ(clear(), S_OK_) << fx->errorLogLines().join('\n').toStdString();
    EXPECT_EQ(last.result.value(0), QString());
    EXPECT_EQ(count("select count(*) from rp_repair"), 0);
    const QStringList files = backups.entryList({"*.bak"});
    ASSERT_EQ(files.size(), 1);
    EXPECT_GT(QFileInfo(backups.filePath(files.first())).size(), 0);
    EXPECT_EQ(acc().scalar("select opcontent from xt_oplog").toString(),
              QStringLiteral("【admin】清空了帐套数据，备份文件：") + files.first());
}

// Someone logs in while the backup before the clearing is taken and saves a bill that
// the backup does not hold: the clearing is refused then, and the bill stays.
TEST_P(SysAdminTest, ClearingIsRefusedForALoginMadeWhileTheBackupWasTaken)
{
    acc().exec("insert into rp_repair (billcode) values ('WX1')");
    std::unique_ptr<server::Session> other;
    fx->app().setAccountBackup([&](const QString &dbName, QString *error) {
        const QString file = server::admin::backupBeforeClearing(fx->app(), dbName, error);
        other = fx->newSession();
        other->openAccount(fx->app().databaseSettings(fx->accountDbName()), 1, fx->accountDbName());
        server::bindOperator(*other, 7, QStringLiteral("李四"), false, QString());
        other->account().exec("insert into rp_repair (billcode) values ('WX2')");
        return file;
    });
    const int lines = logLines();
    const Answer a = call(AA_InitData, {1, QVariant()});
    EXPECT_EQ(a.status, E_FAIL_);
    EXPECT_EQ(a.result.value(0), QStringLiteral("清空数据失败！以下操作员正在使用本帐套，请先让其退出：李四"));
    EXPECT_EQ(count("select count(*) from rp_repair"), 2);
    ASSERT_EQ(logLines(), lines + 1);
    EXPECT_TRUE(fx->errorLogLines().last().contains(QStringLiteral("李四")));

    // Once that operator has gone, the clearing runs after a backup that holds the bill.
    fx->app().setAccountBackup({});
    other.reset();
    server::admin::installClearingBackup(fx->app());
    ASSERT_EQ(call(AA_InitData, {1, QVariant()}).status, S_OK_) << fx->errorLogLines().join('\n').toStdString();
    EXPECT_EQ(count("select count(*) from rp_repair"), 0);
}

// Someone logs in while the backup before the clearing is taken, saves a bill that the
// backup does not hold, and logs out again before the clearing looks for live sessions:
// the clearing is refused all the same, and the bill stays. A write that its backup
// holds does not stop it.
TEST_P(SysAdminTest, ClearingIsRefusedForAWriteMadeWhileTheBackupWasTaken)
{
    acc().exec("insert into rp_repair (billcode) values ('WX1')");
    const auto writeAsSomeoneElse = [&](const QString &code) {
        auto other = fx->newSession();
        other->openAccount(fx->app().databaseSettings(fx->accountDbName()), 1, fx->accountDbName());
        server::bindOperator(*other, 7, QStringLiteral("李四"), false, QString());
        db::Connection &db = other->account();
        db::Transaction tx(db);
        db.exec("insert into rp_repair (billcode) values (?)", {code});
        tx.commit();
    }; // logged out as the session goes
    fx->app().setAccountBackup([&](const QString &dbName, QString *error) {
        const QString file = server::admin::backupBeforeClearing(fx->app(), dbName, error);
        writeAsSomeoneElse(QStringLiteral("WX2"));
        return file;
    });
    const int lines = logLines();
    const Answer a = call(AA_InitData, {1, QVariant()});
    EXPECT_EQ(a.status, E_FAIL_);
    EXPECT_EQ(a.result.value(0), QStringLiteral("清空数据失败！备份期间帐套数据有改动，未作任何清除，请重新清空。"));
    EXPECT_EQ(count("select count(*) from rp_repair"), 2);
    EXPECT_EQ(count("select count(*) from xt_oplog"), 0);
    EXPECT_EQ(logLines(), lines + 1);

    // Written before the backup was taken: the backup holds it, and the clearing runs.
    writeAsSomeoneElse(QStringLiteral("WX3"));
    server::admin::installClearingBackup(fx->app());
    ASSERT_EQ(call(AA_InitData, {1, QVariant()}).status, S_OK_) << fx->errorLogLines().join('\n').toStdString();
    EXPECT_EQ(count("select count(*) from rp_repair"), 0);
}

// The backup before the clearing holds the rows of the orders' pictures; their files
// stay where they are, so that a restore of that backup shows the pictures again.
TEST_P(SysAdminTest, ClearingLeavesThePictureFilesThatItsBackupNames)
{
    struct Order {
        QString table, key;
        storage::Kind kind;
    };
    QStringList paths;
    for (const Order &o : {Order{"rp_repair", "repairid", storage::RepairPicture},
                           Order{"is_install", "installid", storage::InstallPicture}}) {
        const qint64 id =
            acc().insert(QStringLiteral("insert into %1 (billcode) values ('P')").arg(o.table), {}, o.key);
        const qint64 pic =
            acc().insert(QStringLiteral("insert into aa_pic (name, %1) values ('图', ?)").arg(o.key), {id}, "picid");
        const QString folder = storage::folder(fx->app(), fx->session(), acc(), o.kind);
        paths << storage::picturePath(folder, pic);
        QDir().mkpath(folder);
        QFile f(paths.last());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("\xFF\xD8\xFF");
    }
    server::admin::installClearingBackup(fx->app());
    ASSERT_EQ(call(AA_InitData, {1, QVariant()}).status, S_OK_) << fx->errorLogLines().join('\n').toStdString();
    EXPECT_EQ(count("select count(*) from aa_pic"), 0);
    for (const QString &p : paths)
        EXPECT_TRUE(QFile::exists(p)) << p.toStdString();
}

// The kept files of the cleared orders' pictures stay named by the backup's rows: a
// key-counter reset afterwards draws new picture ids above them, so that a new picture
// does not overwrite one of them (a restore would show it as the old order's).
TEST_P(SysAdminTest, KeyCounterResetDrawsNewPictureIdsAboveTheKeptFiles)
{
    struct Order {
        QString table, key;
        storage::Kind kind;
    };
    qint64 highest = 0;
    for (const Order &o : {Order{"rp_repair", "repairid", storage::RepairPicture},
                           Order{"is_install", "installid", storage::InstallPicture}}) {
        const qint64 id =
            acc().insert(QStringLiteral("insert into %1 (billcode) values ('P')").arg(o.table), {}, o.key);
        const qint64 pic =
            acc().insert(QStringLiteral("insert into aa_pic (name, %1) values ('图', ?)").arg(o.key), {id}, "picid");
        highest = std::max(highest, pic);
        const QString folder = storage::folder(fx->app(), fx->session(), acc(), o.kind);
        QDir().mkpath(folder);
        QFile f(storage::picturePath(folder, pic));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("\xFF\xD8\xFF");
    }
    server::admin::installClearingBackup(fx->app());
    ASSERT_EQ(call(AA_InitData, {1, QVariant()}).status, S_OK_) << fx->errorLogLines().join('\n').toStdString();
    ASSERT_EQ(call(AA_InitData, {3, QVariant()}).status, S_OK_) << fx->errorLogLines().join('\n').toStdString();
    const qint64 order = acc().insert(QStringLiteral("insert into rp_repair (billcode) values ('Q')"), {}, "repairid");
    const qint64 pic =
        acc().insert(QStringLiteral("insert into aa_pic (name, repairid) values ('新', ?)"), {order}, "picid");
    EXPECT_GT(pic, highest);
}

// Documents lie under the keys of their rows too: the kept file of a cleared contract,
// and of a shared document that only a backup still names, keep a key-counter reset
// from giving a new row their key (its document would overwrite theirs).
TEST_P(SysAdminTest, KeyCounterResetDrawsNewDocumentIdsAboveTheKeptFiles)
{
    const struct {
        const char *table, *key;
        storage::Kind kind;
    } kinds[] = {{"oa_draftcontract", "draftcontractid", storage::ContractDocument},
                 {"oa_sharedoc", "sharedocid", storage::SharedDocument}};
    QHash<QString, qint64> kept;
    for (const auto &k : kinds) {
        SCOPED_TRACE(k.table);
        const QString folder = storage::folder(fx->app(), fx->session(), acc(), k.kind);
        QDir().mkpath(folder);
        for (int i = 0; i < 2; ++i) {
            const qint64 id =
                acc().insert(QStringLiteral("insert into %1 (remark) values ('D')").arg(k.table), {}, k.key);
            QFile f(storage::documentPath(folder, id));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("document");
            kept[k.table] = id;
        }
    }
    // The second shared document is one that only a backup names now.
    acc().exec("delete from oa_sharedoc where sharedocid = ?", {kept["oa_sharedoc"]});
    server::admin::installClearingBackup(fx->app());
    ASSERT_EQ(call(AA_InitData, {1, QVariant()}).status, S_OK_) << fx->errorLogLines().join('\n').toStdString();
    ASSERT_EQ(count("select count(*) from oa_draftcontract"), 0) << "the clearing takes the contracts";
    ASSERT_EQ(call(AA_InitData, {3, QVariant()}).status, S_OK_) << fx->errorLogLines().join('\n').toStdString();
    for (const auto &k : kinds) {
        SCOPED_TRACE(k.table);
        const qint64 id = acc().insert(QStringLiteral("insert into %1 (remark) values ('N')").arg(k.table), {}, k.key);
        EXPECT_GT(id, kept[k.table]);
    }
}

// ---------------------------------------------------------------- grid layouts

TEST_P(SysAdminTest, OwnLayoutsCopyTheirFormsColumnsAndGoWithThem)
{
    // The system layout of form 1 (员工目录), as the account set was made with it.
    ASSERT_EQ(query(143, " a.gridid=1").status, S_OK_);
    const QStringList standard = column("fieldchname");
    const QStringList widths = column("fieldwidth");
    ASSERT_GE(standard.size(), 3);
    EXPECT_EQ(column("userdefname"), standard);
    EXPECT_EQ(count("select count(*) from xt_grid where gridid < 100"), 21);
    EXPECT_EQ(acc().scalar("select formname from xt_grid where gridid = 17").toString(), "返厂送修处理");

    // New keys start at 100, also after the key counters were reset.
    const auto addLayout = [&](const QString &name) {
        const Answer a =
            simple(AA_Insert1, {"xt_grid", "name,formname,formid,remark,fixedcols", "'" + name + "','员工目录',1,'',1",
                                "name='" + name + "' and formid=1", "布局名称", "gridid"});
        EXPECT_EQ(a.status, S_OK_) << fx->errorLogLines().join('\n').toStdString();
        return a.result.value(1).toLongLong();
    };
    const qint64 mine = addLayout("我的");
    EXPECT_GE(mine, 100);
    ASSERT_EQ(call(AA_InitData, {3, QVariant()}).status, S_OK_);
    const qint64 next = addLayout("第二");
    EXPECT_GT(next, mine);
    // Its columns are the form's, with the user values equal to the standard ones.
    ASSERT_EQ(query(143, " a.gridid=" + QString::number(mine)).status, S_OK_);
    EXPECT_EQ(column("fieldchname"), standard);
    EXPECT_EQ(column("userdefname"), standard);
    EXPECT_EQ(column("fielduserwidth"), widths);

    // Given to an operator twice: the newest assignment is the one list forms read.
    const qint64 ann = addStaff("安娜", QVariant());
    EXPECT_EQ(simple(AA_Update1, {"xt_griddetail", "userdefname='员工编号'", "gridid=0", "gridid<0",
                                  "gridid=" + QString::number(next) + " and fieldenname='tablecode'", "0"})
                  .status,
              S_OK_);
    for (qint64 layout : {mine, next})
        EXPECT_EQ(
            simple(AA_Insert1,
                   {"xt_griduser", "opid,gridid", QString::number(ann) + "," + QString::number(layout),
                    "opid=" + QString::number(ann) + " and gridid=" + QString::number(layout), "操作员", "griduserid"})
                .status,
            S_OK_);
    ASSERT_EQ(query(145, " a.isvisible=1 and b.formid=1 and c.opid=" + QString::number(ann)).status, S_OK_);
    EXPECT_EQ(column("userdefname").mid(0, 2), QStringList({"员工编号", "姓名"}));
    // The same assignment twice is refused.
    EXPECT_EQ(simple(AA_Insert1, {"xt_griduser", "opid,gridid", QString::number(ann) + "," + QString::number(next), "",
                                  "操作员", "griduserid"})
                  .status,
              E_FAIL_);

    // 恢复默认值 puts the standard values back.
    ASSERT_EQ(
        simple(AA_Update1, {"xt_griddetail",
                            "userdefname=fieldchname,fielduserwidth=fieldwidth,userorder=defaultorder,"
                            "isvisible=defaultvisible",
                            "gridid=" + QString::number(next), "gridid<0", "gridid=" + QString::number(next), "0"})
            .status,
        S_OK_);
    EXPECT_EQ(count("select count(*) from xt_griddetail where userdefname='员工编号'"), 0);

    // Deleting a layout deletes its columns and assignments.
    ASSERT_EQ(simple(AA_Delete1, {"xt_grid", "gridid=" + QString::number(next)}).status, S_OK_);
    EXPECT_EQ(count("select count(*) from xt_griddetail where gridid=?", {next}), 0);
    EXPECT_EQ(count("select count(*) from xt_griduser where gridid=?", {next}), 0);
    EXPECT_EQ(count("select count(*) from xt_griddetail where gridid=?", {mine}), standard.size());
}

// A layout's name is unique among the layouts of its form number, whatever duplicate
// test the request carries; another form number may use it.
TEST_P(SysAdminTest, LayoutNamesAreUniqueWithinAFormNumber)
{
    const auto addLayout = [&](const QString &name, int form, const QString &duplicateTest) {
        return simple(AA_Insert1,
                      {"xt_grid", "name,formname,formid,remark,fixedcols",
                       QStringLiteral("'%1','窗口',%2,'',0").arg(name).arg(form), duplicateTest, "布局名称", "gridid"});
    };
    ASSERT_EQ(addLayout("我的", 1, "name='我的' and formid=1").status, S_OK_)
        << fx->errorLogLines().join('\n').toStdString();
    const int lines = logLines();
    Answer a = addLayout("我的", 1, "");
    EXPECT_EQ(a.status, E_FAIL_);
    EXPECT_EQ(a.result.value(0), QStringLiteral("【布局名称】已存在，请重新输入！"));
    EXPECT_EQ(logLines(), lines) << "a business refusal";
    // Blanks after the name do not make another one.
    a = addLayout("我的  ", 1, "name='我的  ' and formid=1");
    EXPECT_EQ(a.status, E_FAIL_);
    EXPECT_EQ(a.result.value(0), QStringLiteral("【布局名称】已存在，请重新输入！"));
    EXPECT_EQ(logLines(), lines);
    EXPECT_EQ(count("select count(*) from xt_grid where name like '我的%'"), 1);

    a = addLayout("我的", 2, "name='我的' and formid=2");
    ASSERT_EQ(a.status, S_OK_);
    const QString other = a.result.value(1);
    ASSERT_EQ(addLayout("第二", 1, "name='第二' and formid=1").status, S_OK_);
    // Renaming another layout of form 1 to the name, with a duplicate test that finds nothing.
    for (const char *set : {"name='我的'", "name='我的 '"}) {
        a = simple(AA_Update1, {"xt_grid", QString::fromUtf8(set), "name='第二'", "gridid<0", "name='第二'", "0"});
        EXPECT_EQ(a.status, E_FAIL_) << set;
    }
    EXPECT_EQ(count("select count(*) from xt_grid where name='第二'"), 1);
    // The layout of form 2 keeps its name under its own form.
    EXPECT_EQ(
        simple(AA_Update1, {"xt_grid", "remark='二'", "gridid=" + other, "gridid<0", "gridid=" + other, "0"}).status,
        S_OK_);
}

TEST_P(SysAdminTest, ALayoutNameAndRemarkKeepToTheirBytes)
{
    const QString han(QChar(0x4e2d));
    const auto addLayout = [&](const QString &name, const QString &remark) {
        return simple(AA_Insert1, {"xt_grid", "name,formname,formid,remark,fixedcols",
                                   QStringLiteral("'%1','窗口',1,'%2',0").arg(name, remark),
                                   QStringLiteral("name='%1' and formid=1").arg(name), "布局名称", "gridid"});
    };
    const Answer mine = addLayout(han.repeated(25), han.repeated(50));
    ASSERT_EQ(mine.status, S_OK_) << fx->errorLogLines().join('\n').toStdString();
    const QString id = mine.result.value(1);
    const auto change = [&](const QString &set) {
        return simple(AA_Update1, {"xt_grid", set, "gridid=" + id, "gridid<0", "gridid=" + id, "0"});
    };
    const struct {
        const char *what;
        std::function<Answer()> write;
        const char *message;
    } cases[] = {
        {"a new layout's name", [&] { return addLayout(han.repeated(25) + "x", ""); }, "布局名称太长，请重新输入！"},
        {"a new layout's remark", [&] { return addLayout("甲", han.repeated(50) + "x"); },
         "备注内容太长，请重新输入！"},
        {"an empty name", [&] { return addLayout("", ""); }, "布局名称不能为空！"},
        {"a new name", [&] { return change("name='" + han.repeated(25) + "x'"); }, "布局名称太长，请重新输入！"},
        {"a new remark", [&] { return change("remark='" + han.repeated(50) + "x'"); }, "备注内容太长，请重新输入！"},
        {"a name made empty", [&] { return change("name=''"); }, "布局名称不能为空！"},
    };
    const qint64 layouts = count("select count(*) from xt_grid");
    for (const auto &k : cases) {
        SCOPED_TRACE(k.what);
        const int lines = logLines();
        const Answer a = k.write();
        EXPECT_EQ(a.status, E_FAIL_);
        EXPECT_EQ(a.result.value(0), QString::fromUtf8(k.message));
        EXPECT_EQ(logLines(), lines);
        EXPECT_EQ(count("select count(*) from xt_grid"), layouts);
        EXPECT_EQ(count("select count(*) from xt_grid where gridid=? and name=? and remark=?",
                        {id, han.repeated(25), han.repeated(50)}),
                  1);
    }
}

// An account set upgraded past a change of the system columns: the system layouts hold
// the new set; own layouts keep the user's values, lose the columns their list lost and
// gain the ones it gained, and a column the user removed stays removed; a layout made
// before system columns existed gets them all.
TEST_P(SysAdminTest, AnUpgradeRewritesSystemColumnsAndOwnLayoutsFollow)
{
    const auto rows = [&](qint64 grid) {
        QStringList out;
        for (const auto &r : acc().query("select fieldenname, fieldchname, fieldwidth, defaultorder, userdefname, "
                                         "fielduserwidth, userorder, isvisible from xt_griddetail where gridid=? "
                                         "order by defaultorder, fieldenname",
                                         {grid})
                                 .rows) {
            QStringList cells;
            for (const QVariant &v : r)
                cells << v.toString();
            out << cells.join('|');
        }
        return out;
    };
    const QStringList standard = rows(1);
    ASSERT_GE(standard.size(), 3);
    const auto layout = [&](const char *name) {
        return acc().insert("insert into xt_grid (formid, formname, name, fixedcols) values (1, '员工目录', ?, 0)",
                            {QString::fromUtf8(name)}, "gridid");
    };
    const qint64 empty = layout("从前的布局"), mine = layout("我的");
    acc().exec("delete from xt_griddetail where gridid in (?, ?)", {empty, mine});
    // Before: the system layout lost a column (tablecode, which the list gains) and holds
    // one its list no longer has; the own layout holds the system's other columns but
    // birthday, which its user removed, chose its own caption, hid a column and holds the
    // lost one.
    acc().exec(QStringLiteral("insert into xt_griddetail (gridid, fieldenname, fieldchname, fieldwidth, defaultorder, "
                              "defaultvisible, userdefname, fielduserwidth, userorder, isvisible) select %1, "
                              "fieldenname, fieldchname, fieldwidth, defaultorder, defaultvisible, fieldchname, "
                              "fieldwidth, defaultorder, defaultvisible from xt_griddetail where gridid=1 and "
                              "fieldenname not in ('tablecode', 'name', 'birthday')")
                   .arg(mine));
    acc().exec("delete from xt_griddetail where gridid=1 and fieldenname='tablecode'");
    for (qint64 grid : {qint64(1), mine})
        acc().exec("insert into xt_griddetail (gridid, fieldenname, fieldchname, fieldwidth, defaultorder, "
                   "defaultvisible, userdefname, fielduserwidth, userorder, isvisible) "
                   "values (?, 'retired', '旧列', 50, 99, 1, '旧列', 50, 99, 1)",
                   {grid});
    acc().exec("insert into xt_griddetail (gridid, fieldenname, fieldchname, fieldwidth, defaultorder, "
               "defaultvisible, userdefname, fielduserwidth, userorder, isvisible) "
               "values (?, 'name', '名字', 60, 7, 1, '我的姓名', 150, 1, 0)",
               {mine});
    acc().exec("delete from xt_schemasteps where stepid like '0342-admin-layout-columns-%'");

    const server::SchemaReport r = server::applySchema(acc(), server::SchemaTarget::AccountSet);
    ASSERT_TRUE(r.ok()) << r.error.toStdString();
    ASSERT_EQ(r.applied.size(), 1);
    EXPECT_TRUE(r.applied.first().startsWith("0342-admin-layout-columns-"));

    EXPECT_EQ(rows(1), standard);
    EXPECT_EQ(rows(empty), standard);
    const QStringList own = rows(mine);
    ASSERT_EQ(own.size(), standard.size() - 1);
    EXPECT_EQ(count("select count(*) from xt_griddetail where fieldenname='retired'"), 0);
    EXPECT_EQ(count("select count(*) from xt_griddetail where gridid=? and fieldenname='tablecode'", {mine}), 1);
    EXPECT_EQ(count("select count(*) from xt_griddetail where gridid=? and fieldenname='birthday'", {mine}), 0);
    // The user's values stay; the standard values are the list's.
    const QVariantList name =
        acc().query("select fieldchname, userdefname, fielduserwidth, userorder, isvisible from xt_griddetail "
                    "where gridid=? and fieldenname='name'",
                    {mine})
            .rows.value(0);
    EXPECT_EQ(name.value(0).toString(), "姓名");
    EXPECT_EQ(name.value(1).toString(), "我的姓名");
    EXPECT_EQ(name.value(2).toInt(), 150);
    EXPECT_EQ(name.value(3).toInt(), 1);
    EXPECT_EQ(name.value(4).toInt(), 0);
}

// A set of many own layouts (an operator's layout of each list, over the years): the
// layout columns' step of a new build writes only the columns whose standard changed,
// not every column of every layout again.
TEST_P(SysAdminTest, TheLayoutColumnsStepWritesOnlyTheOwnColumnsWhoseStandardChanged)
{
    const auto layout = [&](int n) {
        const qint64 grid =
            acc().insert("insert into xt_grid (formid, formname, name, fixedcols) values (1, '员工目录', ?, 0)",
                         {QStringLiteral("布局%1").arg(n)}, "gridid");
        acc().exec(QStringLiteral("insert into xt_griddetail (gridid, fieldenname, fieldchname, fieldwidth, "
                                  "defaultorder, defaultvisible, userdefname, fielduserwidth, userorder, isvisible) "
                                  "select %1, fieldenname, fieldchname, fieldwidth, defaultorder, defaultvisible, "
                                  "fieldchname, 70, defaultorder, 1 from xt_griddetail where gridid = 1")
                       .arg(grid));
        return grid;
    };
    for (int n = 0; n < 20; ++n)
        layout(n);
    // One layout holds a caption of an older build.
    const qint64 older = layout(20);
    acc().exec("update xt_griddetail set fieldchname = '旧标题' where gridid = ? and fieldenname = 'name'", {older});
    // The own columns the step rewrites, as a trigger sees them.
    acc().exec("create table t_rewritten (griddetailid integer)");
    if (acc().dialect().isPostgres()) {
        acc().exec("create function t_rewritten_note() returns trigger language plpgsql as "
                   "$f$ begin insert into t_rewritten values (new.griddetailid); return new; end $f$");
        acc().exec("create trigger t_rewritten_own after update on xt_griddetail for each row when "
                   "(new.gridid > 99) execute function t_rewritten_note()");
    } else {
        acc().exec("create trigger t_rewritten_own after update on xt_griddetail when new.gridid > 99 begin "
                   "insert into t_rewritten values (new.griddetailid); end");
    }
    acc().exec("delete from xt_schemasteps where stepid like '0342-admin-layout-columns-%'");

    const server::SchemaReport r = server::applySchema(acc(), server::SchemaTarget::AccountSet);
    ASSERT_TRUE(r.ok()) << r.error.toStdString();
    ASSERT_EQ(r.applied.size(), 1);
    const QVariant olderName =
        acc().scalar("select griddetailid from xt_griddetail where gridid = ? and fieldenname = 'name'", {older});
    const RowPacket rewritten = acc().query("select griddetailid from t_rewritten");
    ASSERT_EQ(rewritten.rows.size(), 1) << "own columns written again: " << rewritten.rows.size();
    EXPECT_EQ(rewritten.rows[0][0].toLongLong(), olderName.toLongLong());
    EXPECT_EQ(count("select count(*) from xt_griddetail where gridid > 99 and fieldenname = 'name' and "
                    "fieldchname = '姓名'"),
              21);
    EXPECT_EQ(count("select count(*) from xt_griddetail where gridid > 99 and fielduserwidth <> 70"), 0);
}

TEST_P(SysAdminTest, SystemLayoutsAndRestrictedOperatorsWriteNothing)
{
    const qint64 restricted = addStaff("受限", QVariant(), {"2700602"});
    const qint64 ann = addStaff("安娜", QVariant());
    struct Case {
        const char *what;
        qint64 op;
        int dispid;
        QStringList request;
    };
    const QList<Case> cases = {
        {"rename a system layout", 1, AA_Update1, {"xt_grid", "name='x'", "gridid=1", "gridid<0", "gridid=1", "0"}},
        {"delete a system layout", 1, AA_Delete1, {"xt_grid", "gridid=1"}},
        {"change a system column",
         1,
         AA_Update1,
         {"xt_griddetail", "userdefname='x'", "gridid=1", "gridid<0", "gridid=1", "0"}},
        {"delete a system column", 1, AA_Delete1, {"xt_griddetail", "gridid=1"}},
        {"give a system layout",
         1,
         AA_Insert1,
         {"xt_griduser", "opid,gridid", QString::number(ann) + ",1", "", "操作员", "griduserid"}},
        {"a client's column row",
         1,
         AA_Insert1,
         {"xt_griddetail", "gridid,fieldenname", "1,'x'", "", "", "griddetailid"}},
        {"a column's standard caption",
         1,
         AA_Update1,
         {"xt_griddetail", "fieldchname='x'", "gridid=1", "gridid<0", "gridid=1", "0"}},
        {"a layout of a restricted operator",
         restricted,
         AA_Insert1,
         {"xt_grid", "name,formid", "'x',1", "", "", "gridid"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        actAs(c.op, c.op == 1);
        const int lines = logLines();
        EXPECT_EQ(simple(c.dispid, c.request).status, E_FAIL_);
        EXPECT_EQ(logLines(), lines + 1);
    }
    EXPECT_EQ(count("select count(*) from xt_grid"), 21);
    EXPECT_EQ(count("select count(*) from xt_griduser"), 0);
    EXPECT_EQ(acc().scalar("select userdefname from xt_griddetail where gridid=1 and fieldenname='name'").toString(),
              "姓名");
}

// The settings, the bill-number rules and the company record are an administrator's:
// an operator who is none is refused each way a client can write them, and an own
// layout's columns and operators are not written by a holder of the restriction 表格布局;
// nothing of theirs is kept.
TEST_P(SysAdminTest, SettingsRulesCompanyAndLayoutsAreRefusedToOperatorsWithoutTheRight)
{
    const qint64 clerk = addStaff("店员", QVariant(), {"0101103", "0101104"});
    const qint64 restricted = addStaff("受限", QVariant(), {"2700602"});
    const Answer made = simple(AA_Insert1, {"xt_grid", "name,formid", "'我的',1", "", "", "gridid"});
    ASSERT_EQ(made.status, S_OK_) << fx->errorLogLines().join('\n').toStdString();
    const QString mine = made.result.value(1);
    const QString row = QString::number(settingsRow());
    const QString before = QStringLiteral("%1|%2|%3")
                               .arg(count("select pagecount from xt_accountset"))
                               .arg(acc().scalar("select billmark from xt_billconfig where billconfigid=22").toString(),
                                    fx->app().system().scalar("select username from xt_userinfo").toString());
    const struct Case {
        const char *what;
        qint64 op;
        std::function<Answer()> write;
    } cases[] = {
        {"the settings bill", clerk, [&] { return saveSettings("pagecount=7"); }},
        {"a rule row", clerk,
         [&] {
             return saveSettings("", {"billmark='ZZ'", "", "", "billconfigid=22"});
         }},
        {"the settings row", clerk,
         [&] {
             return simple(AA_Update1, {"xt_accountset", "pagecount=7", "accountsetid=" + row, "accountsetid<0",
                                        "accountsetid=" + row, "0"});
         }},
        {"a rule", clerk,
         [&] {
             return simple(AA_Update1, {"xt_billconfig", "billmark='ZZ'", "billconfigid=22", "billconfigid<0",
                                        "billconfigid=22", "0"});
         }},
        {"the company record", clerk, [&] { return simple(Srv_update1, {"username='别家'"}); }},
        {"an own layout's operator", restricted,
         [&] {
             return simple(AA_Insert1, {"xt_griduser", "opid,gridid", QString::number(restricted) + "," + mine, "",
                                        "操作员", "griduserid"});
         }},
        {"an own layout's columns", restricted,
         [&] {
             return simple(AA_Update1,
                           {"xt_griddetail", "userdefname='x'", "gridid=" + mine, "gridid<0", "gridid=" + mine, "0"});
         }},
        {"an own layout", restricted,
         [&] {
             return simple(AA_Delete1, {"xt_grid", "gridid=" + mine});
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        actAs(c.op, false);
        const int lines = logLines();
        const Answer a = c.write();
        EXPECT_EQ(a.status, E_FAIL_);
        EXPECT_LE(logLines(), lines + 1);
        actAs(1, true);
    }
    EXPECT_EQ(QStringLiteral("%1|%2|%3")
                  .arg(count("select pagecount from xt_accountset"))
                  .arg(acc().scalar("select billmark from xt_billconfig where billconfigid=22").toString(),
                       fx->app().system().scalar("select username from xt_userinfo").toString()),
              before);
    EXPECT_EQ(count("select count(*) from xt_griduser"), 0);
    EXPECT_EQ(count("select count(*) from xt_griddetail where gridid=? and userdefname='x'", {mine}), 0);
    EXPECT_EQ(count("select count(*) from xt_grid where gridid=?", {mine}), 1);
}

// A layout stays with the form number whose columns it holds, and an assignment with
// the layout it gives: a change may name another operator, nothing else.
TEST_P(SysAdminTest, LayoutsKeepTheirFormAndAssignmentsTheirLayout)
{
    const qint64 ann = addStaff("安娜", QVariant());
    const qint64 bob = addStaff("鲍勃", QVariant());
    Answer a = simple(AA_Insert1, {"xt_grid", "name,formname,formid,remark,fixedcols", "'我的','员工目录',1,'',0",
                                   "name='我的' and formid=1", "布局名称", "gridid"});
    ASSERT_EQ(a.status, S_OK_) << fx->errorLogLines().join('\n').toStdString();
    const QString mine = a.result.value(1);
    a = simple(AA_Insert1, {"xt_griduser", "opid,gridid", QString::number(ann) + "," + mine,
                            "opid=" + QString::number(ann) + " and gridid=" + mine, "操作员", "griduserid"});
    ASSERT_EQ(a.status, S_OK_) << fx->errorLogLines().join('\n').toStdString();
    const QString given = a.result.value(1);

    struct Case {
        const char *what;
        QStringList request;
    } cases[] = {
        {"the layout moved to the customer list",
         {"xt_grid", "formid=2", "gridid=" + mine, "gridid<0", "gridid=" + mine, "0"}},
        {"the assignment moved to the system layout of form 2",
         {"xt_griduser", "gridid=2", "griduserid=" + given, "gridid<0", "griduserid=" + given, "0"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const int lines = logLines();
        EXPECT_EQ(simple(AA_Update1, c.request).status, E_FAIL_);
        EXPECT_EQ(logLines(), lines + 1);
    }
    EXPECT_EQ(count("select formid from xt_grid where gridid=?", {mine}), 1);
    EXPECT_EQ(count("select gridid from xt_griduser where griduserid=?", {given}), mine.toLongLong());
    // The customer list still shows its designed columns to her.
    ASSERT_EQ(query(145, " a.isvisible=1 and b.formid=2 and c.opid=" + QString::number(ann)).status, S_OK_);
    EXPECT_TRUE(column("fieldenname").isEmpty());

    // What the dialogs write passes: a new name and remark, another operator.
    EXPECT_EQ(simple(AA_Update1, {"xt_grid", "name='我的布局',remark='新'", "gridid=" + mine,
                                  "name='我的布局' and formid=1", "gridid=" + mine, "0"})
                  .status,
              S_OK_);
    EXPECT_EQ(simple(AA_Update1, {"xt_griduser", "opid=" + QString::number(bob), "griduserid=" + given,
                                  "opid=" + QString::number(bob) + " and gridid=" + mine, "griduserid=" + given, "0"})
                  .status,
              S_OK_)
        << fx->errorLogLines().join('\n').toStdString();
    EXPECT_EQ(count("select opid from xt_griduser where griduserid=?", {given}), bob);
}

// A layout is given to a staff member on file: not to a key that names nobody, nor to one
// deleted while the assignment dialog's list was open (his assignments went with him,
// and a new one would wait for whoever is next given his key).
TEST_P(SysAdminTest, ALayoutIsGivenOnlyToAStaffMemberOnFile)
{
    const qint64 ann = addStaff("安娜", QVariant());
    const qint64 gone = addStaff("离开", QVariant());
    acc().exec("delete from aa_staff where staffid=?", {gone});
    Answer a = simple(AA_Insert1, {"xt_grid", "name,formname,formid,remark,fixedcols", "'我的','员工目录',1,'',0",
                                   "name='我的' and formid=1", "布局名称", "gridid"});
    ASSERT_EQ(a.status, S_OK_) << fx->errorLogLines().join('\n').toStdString();
    const QString mine = a.result.value(1);
    const auto give = [&](const QString &op) {
        return simple(AA_Insert1, {"xt_griduser", "opid,gridid", op + "," + mine, "opid=" + op + " and gridid=" + mine,
                                   "操作员", "griduserid"});
    };
    a = give(QString::number(ann));
    ASSERT_EQ(a.status, S_OK_) << fx->errorLogLines().join('\n').toStdString();
    const QString given = a.result.value(1);

    const struct {
        const char *what;
        std::function<Answer()> write;
    } cases[] = {
        {"a deleted member", [&] { return give(QString::number(gone)); }},
        {"a key of nobody", [&] { return give("999999"); }},
        {"no member", [&] { return give("0"); }},
        {"the assignment moved to a deleted member",
         [&] {
             const QString op = QString::number(gone);
             return simple(AA_Update1, {"xt_griduser", "opid=" + op, "griduserid=" + given,
                                        "opid=" + op + " and gridid=" + mine, "griduserid=" + given, "0"});
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const int lines = logLines();
        a = c.write();
        EXPECT_EQ(a.status, E_FAIL_);
        EXPECT_EQ(a.result.value(0), QStringLiteral("操作员不存在，请重新选择！"));
        EXPECT_EQ(logLines(), lines) << "a business refusal";
        EXPECT_EQ(count("select count(*) from xt_griduser"), 1);
        EXPECT_EQ(count("select opid from xt_griduser where griduserid=?", {given}), ann);
    }
}

// ---------------------------------------------------------------- tool bar

TEST_P(SysAdminTest, AToolbarHoldsFifteenEntries)
{
    const auto save = [&](int n) {
        QStringList cols, values;
        for (int i = 0; i < n; ++i) {
            cols << "opid,menuitem,btnno,imageno,btnflag";
            values << QStringLiteral("1,'N%1',%2,0,0").arg(i + 10).arg(i);
        }
        return call(ISRP_CreateBill, {texts({"2", QString::number(n), "1"}), texts(cols << QString()),
                                      texts(values << QString()), QVariant()});
    };
    ASSERT_EQ(save(15).status, S_OK_);
    EXPECT_EQ(count("select count(*) from xt_toolsbar where opid=1"), 15);
    const Answer a = save(16);
    EXPECT_EQ(a.status, E_FAIL_);
    EXPECT_EQ(a.result.value(0), QStringLiteral("当前工具按钮不能超过15个！"));
    EXPECT_EQ(count("select count(*) from xt_toolsbar where opid=1"), 15) << "the previous rows stay";
}

// A button row names the columns of a button only: a key named by the client would be
// one the key counter hands out later, and another operator's save would then fail on it.
TEST_P(SysAdminTest, AToolbarRowNamesNoKeyOfItsOwn)
{
    const auto save = [&](qint64 op, const QString &columns, const QString &values) {
        actAs(op, op == 1);
        return call(ISRP_CreateBill, {texts({"2", "1", QString::number(op)}), texts({columns, QString()}),
                                      texts({values, QString()}), QVariant()});
    };
    const QString columns = "opid,menuitem,btnno,imageno,btnflag";
    ASSERT_EQ(save(1, columns, "1,'N29',0,0,0").status, S_OK_) << fx->errorLogLines().join('\n').toStdString();
    const qint64 next = count("select max(toolsbarid) from xt_toolsbar") + 1;
    const int lines = logLines();
    const Answer a = save(1, columns + ",toolsbarid", QStringLiteral("1,'N30',0,0,0,%1").arg(next));
    EXPECT_EQ(a.status, E_FAIL_);
    EXPECT_EQ(a.result.value(0), QStringLiteral("保存失败！"));
    EXPECT_EQ(logLines(), lines + 1);
    EXPECT_EQ(acc().scalar("select menuitem from xt_toolsbar where opid=1").toString(), "N29") << "his rows stay";
    // Another operator's save draws the next key.
    const qint64 ann = addStaff("安娜", QVariant());
    EXPECT_EQ(save(ann, columns, QString::number(ann) + ",'N29',0,0,0").status, S_OK_)
        << fx->errorLogLines().join('\n').toStdString();
    EXPECT_EQ(count("select count(*) from xt_toolsbar where opid=?", {ann}), 1);
}

INSTANTIATE_TEST_SUITE_P(Backends, SysAdminTest, ::testing::Values(db::Backend::SQLite, db::Backend::PostgreSQL),
                         [](const auto &i) { return vendrel::server::testing::backendName(i.param); });
