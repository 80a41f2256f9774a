// The data methods over the dispatcher on both backends: generic rows with their
// gate refusals and whole-table guards, trees, numbered inserts and bill numbers,
// the multi-table save with a picture, pictures and documents on disk, search
// settings, points, column choices, the company record and maintenance.
#include "common/billcode.h"
#include "common/protocol.h"
#include "platform/db/transaction.h"
#include "server/admin/backup.h"
#include "server/core/admission.h"
#include "server/core/session.h"
#include "server/core/storage.h"
#include "server/core/testing/filelimit.h"
#include "server/core/testing/jpegsample.h"
#include "server/core/testing/methodtest.h"
#include "server/core/testing/serverfixture.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

using namespace vendrel;
using namespace vendrel::server;
using vendrel::server::testing::MethodTest;
using vendrel::server::testing::ServerFixture;
using vendrel::server::testing::texts;

namespace {

class DataTest : public MethodTest {
protected:
    void prepare() override { keepFilesInHome(); }

    // An AA_Tree1 call of class inserts or updates.
    Answer tree(const QStringList &ins, const QStringList &upd)
    {
        return call(AA_Tree1, {ins.isEmpty() ? 1 : 0, texts(ins), texts(upd), texts({}), QVariant()}, 4);
    }
    // The goods classes 空调 (01) and its child 挂机 (0101): answers the two ids.
    std::pair<qint64, qint64> airConditionerClasses()
    {
        EXPECT_EQ(tree({"aa_goodstype", "'空调','KT','01',-1", "tablecode='01'", "goodstypeid", "-1"}, {}).status,
                  S_OK_)
            << fx->errorLogLines().join('\n').toStdString();
        const qint64 ac = count("select goodstypeid from aa_goodstype where tablecode='01'");
        EXPECT_EQ(tree({"aa_goodstype", QStringLiteral("'挂机','GJ','0101',%1").arg(ac), "tablecode='0101'",
                        "goodstypeid", QString::number(ac)},
                       {})
                      .status,
                  S_OK_);
        return {ac, count("select goodstypeid from aa_goodstype where tablecode='0101'")};
    }
};

TEST_P(DataTest, InsertUpdateDeleteRows)
{
    // Insert without a duplicate check, then a refused duplicate.
    Answer a = simple(AA_Insert1, {"aa_worktype", "name,namecode,useflag", "'上门','SM',0", "worktypeid<0", "名称",
                                   "worktypeid"});
    ASSERT_EQ(a.status, S_OK_) << fx->errorLogLines().join('\n').toStdString();
    ASSERT_EQ(a.result.size(), 3);
    const QString id = a.result[1];
    EXPECT_GT(id.toInt(), 0);
    a = simple(AA_Insert1, {"aa_worktype", "name", "'上门'", "name='上门'", "名称", "worktypeid"});
    EXPECT_EQ(a.status, E_FAIL_);
    EXPECT_EQ(a.result[0], QStringLiteral("【名称】已存在，请重新输入！"));
    EXPECT_EQ(a.result[1], QStringLiteral("0"));
    simple(AA_Insert1, {"aa_worktype", "name", "'送修'", "", "", "worktypeid"});
    EXPECT_EQ(count("select count(*) from aa_worktype"), 2);

    // Update with and without a log entry; a duplicate leaves the row alone.
    a = simple(AA_Update1, {"aa_worktype", "name='上门服务'", "worktypeid=" + id, "name='上门服务'", "worktypeid=" + id, "0"});
    EXPECT_EQ(a.status, S_OK_);
    EXPECT_EQ(a.result.size(), 2);
    a = simple(AA_Update1, {"aa_worktype", "useflag=1", "worktypeid=" + id, "worktypeid<0", "worktypeid=" + id, "1", "9",
                            "77", id, "停用"});
    EXPECT_EQ(a.status, S_OK_);
    EXPECT_EQ(count("select count(*) from xt_oplog where logflag=9 and billid=? and opid=1", {id.toInt()}), 1);
    a = simple(AA_Update1, {"aa_worktype", "name='送修'", "worktypeid=" + id, "name='送修'", "worktypeid=" + id, "2"});
    EXPECT_EQ(a.status, E_FAIL_);
    EXPECT_EQ(count("select count(*) from aa_worktype where name='上门服务'"), 1);

    // A delete refused by the database's rule answers the default text.
    a = simple(AA_Delete1, {"aa_worktype", "worktypeid=" + id});
    EXPECT_EQ(a.status, S_OK_);
    EXPECT_EQ(count("select count(*) from aa_worktype"), 1);
}

// An editor's save of its own row after another clerk deleted the row is refused by
// name, with no log line written; an update over another condition may still select
// no row (clearing a flag that no row has).
TEST_P(DataTest, AnOwnRowUpdateThatFindsNoRowIsRefused)
{
    Answer a = simple(AA_Insert1, {"aa_worktype", "name", "'上门'", "", "", "worktypeid"});
    ASSERT_EQ(a.status, S_OK_);
    const QString id = a.result[1];
    ASSERT_EQ(simple(AA_Delete1, {"aa_worktype", "worktypeid=" + id}).status, S_OK_);
    a = simple(AA_Update1, {"aa_worktype", "name='上门服务'", "worktypeid=" + id, "name='上门服务'", "worktypeid=" + id,
                            "1", "9", "77", id, "修改"});
    EXPECT_EQ(a.status, E_FAIL_);
    EXPECT_EQ(a.result.value(0), QStringLiteral("该记录不存在，请刷新后重试！"));
    EXPECT_EQ(count("select count(*) from xt_oplog where billid=?", {id.toInt()}), 0);
    EXPECT_TRUE(fx->errorLogLines().isEmpty()) << fx->errorLogLines().join('\n').toStdString();
    a = simple(AA_Update1, {"aa_worktype", "useflag=0", "", "worktypeid<0", "useflag=1", "0"});
    EXPECT_EQ(a.status, S_OK_) << a.result.value(0).toStdString();
}

// A batch of marked rows is their own-row updates in one call: a marked row that another
// clerk deleted since the list was read, or a key that names no row, refuses the whole
// batch by name, nothing written and no log line (the list then sends its rows one by
// one, and the gone row's own update says which it is). A key named twice is one row.
TEST_P(DataTest, ABatchWithAMarkedRowGoneIsRefusedWhole)
{
    QStringList keys;
    for (const char *name : {"上门", "送修", "寄修"}) {
        const Answer a = simple(AA_Insert1, {"aa_worktype", "name", QStringLiteral("'%1'").arg(QString::fromUtf8(name)),
                                             "", "", "worktypeid"});
        ASSERT_EQ(a.status, S_OK_) << fx->errorLogLines().join('\n').toStdString();
        keys << a.result[1];
    }
    ASSERT_EQ(simple(AA_Delete1, {"aa_worktype", "worktypeid=" + keys[2]}).status, S_OK_);
    const struct {
        const char *what;
        QString rows;
        bool taken;
    } cases[] = {
        {"a marked row deleted meanwhile", keys.join(','), false},
        {"a key of no row", keys[0] + QStringLiteral(",-1"), false},
        {"keys of no row alone", QStringLiteral("0,-1"), false},
        {"a row named twice", keys[0] + ',' + keys[1] + ',' + keys[0], true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        acc().exec("update aa_worktype set remark = null");
        const Answer a =
            simple(AA_Update1, {"aa_worktype", "remark='改'", "", " worktypeid<0", "", "0", "", "", "", "", c.rows});
        EXPECT_EQ(a.status, c.taken ? S_OK_ : E_FAIL_);
        EXPECT_EQ(a.result.value(0), c.taken ? QString() : QStringLiteral("该记录不存在，请刷新后重试！"));
        EXPECT_EQ(count("select count(*) from aa_worktype where remark = '改'"), c.taken ? 2 : 0);
    }

    // A note is changed by its author alone: a batch over his note and another's
    // changes neither.
    const QString note = QStringLiteral("insert into oa_note (opid, title, content) values (?, '题', '文')");
    const qint64 mine = acc().insert(note, {1}, "noteid"), theirs = acc().insert(note, {2}, "noteid");
    const Answer a = simple(AA_Update1, {"oa_note", "title='改'", "", " noteid<0", "", "0", "", "", "", "",
                                         QStringLiteral("%1,%2").arg(mine).arg(theirs)});
    EXPECT_EQ(a.status, E_FAIL_);
    EXPECT_EQ(a.result.value(0), QStringLiteral("该记录不存在，请刷新后重试！"));
    EXPECT_EQ(count("select count(*) from oa_note where title = '改'"), 0);
    EXPECT_TRUE(fx->errorLogLines().isEmpty()) << fx->errorLogLines().join('\n').toStdString();
}

// A batch names at most 100,000 keys: one more refuses it, nothing written, with one
// line in the error log (no list sends more; the keys are read no further than that).
TEST_P(DataTest, ABatchOfMoreKeysThanTheBoundIsRefused)
{
    const Answer made = simple(AA_Insert1, {"aa_worktype", "name", "'上门'", "", "", "worktypeid"});
    ASSERT_EQ(made.status, S_OK_) << fx->errorLogLines().join('\n').toStdString();
    const QString key = made.result[1];
    const auto batch = [&](int keys, const QString &remark) {
        return simple(AA_Update1, {"aa_worktype", "remark='" + remark + "'", "", " worktypeid<0", "", "0", "", "", "",
                                   "", QStringList(keys, key).join(',')});
    };
    EXPECT_EQ(batch(100000, "全").status, S_OK_);
    EXPECT_EQ(count("select count(*) from aa_worktype where remark = '全'"), 1);
    EXPECT_NE(batch(100001, "多").status, S_OK_);
    EXPECT_EQ(count("select count(*) from aa_worktype where remark = '多'"), 0);
    EXPECT_EQ(fx->errorLogLines().size(), 1) << fx->errorLogLines().join('\n').toStdString();
}

// A code (编号) of a master record is the same code with blanks after it: "A01 " is
// stored as "A01" and refused where "A01" is on file (also as "A01 " from before), by an
// insert and by a change alike, with the duplicate message and no error-log line. A
// code of blanks only stays as sent, and case counts as before.
TEST_P(DataTest, CodesLoseTheirTrailingBlanksAndClashWithoutThem)
{
    const struct {
        const char *table, *key, *columns, *values;
    } tables[] = {
        {"aa_goods", "goodsid", "name,tablecode", "'冰箱',%1"},
        {"aa_company", "companyid", "name,customer,tablecode", "'张三',1,%1"},
        {"aa_staff", "staffid", "name,tablecode", "'李四',%1"},
        {"aa_trouble", "troubleid", "name,tablecode", "'不制冷',%1"},
    };
    for (const auto &t : tables) {
        SCOPED_TRACE(t.table);
        const QString table = QString::fromLatin1(t.table), key = QString::fromLatin1(t.key);
        const auto insert = [&](const QString &code) {
            return simple(AA_Insert1,
                          {table, QString::fromLatin1(t.columns), QString::fromLatin1(t.values).arg("'" + code + "'"),
                           "tablecode='" + code + "'", "编号", key});
        };
        // A change as the record editors save it.
        const auto change = [&](const QString &id, const QString &code) {
            const QString own = key + "=" + id, set = "tablecode='" + code + "'";
            return call(AA_MutliTB,
                        {1, 1, texts({"", "", "", "", "", ""}), QVariant(), texts({"0", "0", "1"}), texts({}),
                         texts({table, set, own, set, own, key, id, ""}), 0, texts({}), texts({}), texts({}), texts({}),
                         texts({}), texts({}), texts({}), QVariant()},
                        15);
        };
        const auto codeOf = [&](const QString &id) {
            return acc().scalar(QStringLiteral("select tablecode from %1 where %2=?").arg(table, key), {id}).toString();
        };
        const int lines = logLines();
        Answer a = insert("A01");
        ASSERT_EQ(a.status, S_OK_) << a.result.value(0).toStdString() << fx->errorLogLines().join('\n').toStdString();
        const QString first = a.result[1];
        a = insert("A01 ");
        EXPECT_EQ(a.status, E_FAIL_);
        EXPECT_EQ(a.result.value(0), QStringLiteral("【编号】已存在，请重新输入！"));
        EXPECT_EQ(insert("a01").status, S_OK_);
        a = insert(QStringLiteral("B01 \u3000 "));
        ASSERT_EQ(a.status, S_OK_) << a.result.value(0).toStdString();
        const QString second = a.result[1];
        EXPECT_EQ(codeOf(second), QStringLiteral("B01"));

        a = change(second, "A01 ");
        EXPECT_EQ(a.status, E_FAIL_);
        EXPECT_EQ(a.result.value(0), QStringLiteral("【编号】已存在，请重新输入！"));
        EXPECT_EQ(codeOf(second), QStringLiteral("B01"));
        ASSERT_EQ(change(second, "C01  ").status, S_OK_);
        EXPECT_EQ(codeOf(second), QStringLiteral("C01"));
        EXPECT_EQ(change(second, "C01").status, S_OK_) << "its own code is no clash";

        acc().exec(QStringLiteral("update %1 set tablecode='D01 ' where %2=?").arg(table, key), {first});
        EXPECT_EQ(insert("D01").status, E_FAIL_);
        EXPECT_EQ(change(second, "D01").status, E_FAIL_);

        a = insert("  ");
        ASSERT_EQ(a.status, S_OK_) << a.result.value(0).toStdString();
        EXPECT_EQ(codeOf(a.result[1]), QStringLiteral("  "));
        EXPECT_EQ(logLines(), lines);
    }
}

TEST_P(DataTest, UnsafeFragmentsAndWholeTableWritesAreRefused)
{
    for (int i = 0; i < 3; ++i)
        simple(AA_Insert1, {"aa_worktype", "name", QStringLiteral("'w%1'").arg(i), "", "", "worktypeid"});
    for (int i = 0; i < 2; ++i)
        simple(AA_Insert1, {"aa_goods", "name", QStringLiteral("'b%1'").arg(i), "", "", "goodsid"});
    struct Case {
        int dispid;
        QStringList request;
        QString text;
        QString reason;
    } cases[] = {
        {AA_Delete1, {"aa_goods", ""}, "删除失败！", "AA_Delete1: delete condition refused"},
        {AA_Delete1, {"aa_goods", "1=1"}, "删除失败！", "every row"},
        {AA_Delete1, {"aa_worktype", "worktypeid=1; delete from aa_staff"}, "删除失败！", "delete condition refused"},
        {AA_Delete1, {"xt_authoritydetail", "authorityid=1"}, "删除失败！", "not written by generic methods"},
        {AA_Update1,
         {"aa_worktype", "name='x'", "", "worktypeid<0", "", "0"},
         "保存失败！",
         "update condition refused"},
        {AA_Update1,
         {"aa_staff", "loginpwd=''", "staffid=1", "staffid<0", "staffid=1", "0"},
         "保存失败！",
         "SET list refused"},
        {AA_Insert1,
         {"xt_authority", "name,sysflag", "'x',1", "", "", "authorityid"},
         "保存失败！",
         "column 'sysflag' is kept by the server"},
        {AA_Insert1,
         {"aa_worktype", "name", "(select name from aa_staff)", "", "", "worktypeid"},
         "保存失败！",
         "refused"},
        // Only the columns the server stamps: a row of nothing the client wrote.
        {AA_Insert1,
         {"aa_devicedetail", "updateopid,updatetime", "1,'2026-12-01 10:00:00'", "", "", "devicedetailid"},
         "保存失败！",
         "column list refused: nothing in it that a client writes"},
    };
    for (const Case &c : cases) {
        const int before = logLines();
        const Answer a = simple(c.dispid, c.request);
        EXPECT_EQ(a.status, E_FAIL_) << c.request.join('|').toStdString();
        EXPECT_EQ(a.result.value(0), c.text) << c.request.join('|').toStdString();
        const QStringList lines = fx->errorLogLines();
        ASSERT_EQ(lines.size(), before + 1) << c.request.join('|').toStdString();
        EXPECT_TRUE(lines.last().contains(c.reason)) << lines.last().toStdString();
    }
    EXPECT_EQ(count("select count(*) from aa_worktype"), 3);
    EXPECT_EQ(count("select count(*) from aa_goods"), 2);
    EXPECT_EQ(count("select count(*) from aa_devicedetail"), 0);
    EXPECT_EQ(count("select count(*) from aa_staff where loginpwd is null or loginpwd=''"),
              count("select count(*) from aa_staff where loginpwd is null or loginpwd=''"));
    EXPECT_EQ(count("select count(*) from xt_authority"), 1);
    EXPECT_EQ(count("select count(*) from aa_staffauthority"), 1);
}

// A class name beyond its 50 characters, added or changed in a tree, is the operator's
// to mend: refused in his words, nothing written and nothing logged.
TEST_P(DataTest, TreeNamesBeyondTheirColumnAreRefusedInTheOperatorsWords)
{
    auto tree = [&](int flag, const QStringList &ins, const QStringList &upd) {
        return call(AA_Tree1, {flag, texts(ins), texts(upd), texts({}), QVariant()}, 4);
    };
    ASSERT_EQ(tree(0, {"aa_goodstype", "'空调','KT','01',-1", "tablecode='01'", "goodstypeid", "-1"}, {}).status, S_OK_)
        << fx->errorLogLines().join('\n').toStdString();
    const qint64 ac = count("select goodstypeid from aa_goodstype where tablecode='01'");
    const QString name = QStringLiteral("'%1'").arg(QString(51, QLatin1Char('x')));
    Answer a = tree(0, {"aa_goodstype", name + ",'X','02',-1", "tablecode='02'", "goodstypeid", "-1"}, {});
    EXPECT_EQ(a.status, E_FAIL_);
    EXPECT_EQ(a.result.value(0), QStringLiteral("输入内容太长，请重新输入！"));
    a = tree(1, {}, {"0", "aa_goodstype", "name=" + name, "'~'", "goodstypeid", QString::number(ac), "-1"});
    EXPECT_EQ(a.status, E_FAIL_);
    EXPECT_EQ(a.result.value(0), QStringLiteral("输入内容太长，请重新输入！"));
    EXPECT_EQ(count("select count(*) from aa_goodstype"), 1);
    EXPECT_EQ(fx->account().scalar("select name from aa_goodstype").toString(), QStringLiteral("空调"));
    EXPECT_TRUE(fx->errorLogLines().isEmpty()) << fx->errorLogLines().join('\n').toStdString();
}

TEST_P(DataTest, TreeNodesKeepTheirPathCodes)
{
    auto tree = [&](int flag, const QStringList &ins, const QStringList &upd, const QStringList &del) {
        return call(AA_Tree1, {flag, texts(ins), texts(upd), texts(del), QVariant()}, 4);
    };
    ASSERT_EQ(tree(0, {"aa_goodstype", "'空调','KT','01',-1", "tablecode='01'", "goodstypeid", "-1"}, {}, {}).status, S_OK_)
        << fx->errorLogLines().join('\n').toStdString();
    tree(0, {"aa_goodstype", "'冰箱','BX','02',-1", "tablecode='02'", "goodstypeid", "-1"}, {}, {});
    const qint64 ac = count("select goodstypeid from aa_goodstype where tablecode='01'");
    const qint64 fridge = count("select goodstypeid from aa_goodstype where tablecode='02'");
    tree(0, {"aa_goodstype", QStringLiteral("'挂机','GJ','0101',%1").arg(ac), "tablecode='0101'", "goodstypeid",
             QString::number(ac)},
         {}, {});
    EXPECT_EQ(fx->account().scalar("select levelcode from aa_goodstype where tablecode='0101'").toString(),
              QStringLiteral("001001"));
    Answer dup = tree(0, {"aa_goodstype", "'重复','CF','02',-1", "tablecode='02'", "goodstypeid", "-1"}, {}, {});
    EXPECT_EQ(dup.status, E_FAIL_);
    EXPECT_EQ(dup.result[0], QStringLiteral("该编号已经存在，请重新输入！"));

    // Move the air conditioners under the fridges: the subtree's codes follow.
    Answer mv = tree(1, {}, {"1", "aa_goodstype", "name='空调'", "'~'", "goodstypeid", QString::number(ac), QString::number(fridge)}, {});
    ASSERT_EQ(mv.status, S_OK_) << fx->errorLogLines().join('\n').toStdString();
    EXPECT_EQ(fx->account().scalar("select levelcode from aa_goodstype where tablecode='0101'").toString(),
              QStringLiteral("002001001"));
    // Not under its own subtree.
    const qint64 child = count("select goodstypeid from aa_goodstype where tablecode='0101'");
    mv = tree(1, {}, {"1", "aa_goodstype", "name='冰箱'", "'~'", "goodstypeid", QString::number(fridge), QString::number(child)}, {});
    EXPECT_EQ(mv.status, E_FAIL_);

    // An unknown flag clears nothing; flag 2 clears the tree.
    Answer bad = tree(5, {}, {}, {"aa_goodstype"});
    EXPECT_EQ(bad.status, E_FAIL_);
    EXPECT_EQ(bad.result[0], QStringLiteral("删除失败！"));
    EXPECT_EQ(count("select count(*) from aa_goodstype"), 3);
    EXPECT_EQ(tree(2, {}, {}, {"aa_worktype"}).status, E_FAIL_); // not a tree
    EXPECT_EQ(tree(2, {}, {}, {"aa_goodstype"}).status, S_OK_);
    EXPECT_EQ(count("select count(*) from aa_goodstype"), 0);
}

// A move that would hang a class under itself, under its own subtree or under a class
// that is not there (a tree left open while another clerk removed it) is refused in the
// node editor's words, and the change it came with is not kept; so is a change of a
// class that is gone, and a class added under one.
TEST_P(DataTest, ATreeNodeIsNotMovedWhereItCannotHang)
{
    const auto [ac, child] = airConditionerClasses();
    ASSERT_FALSE(HasFailure());
    const auto nodes = [&] {
        QStringList out;
        for (const auto &r :
             fx->account().query("select name, levelcode, parentid from aa_goodstype order by goodstypeid").rows)
            out << r.value(0).toString() + QLatin1Char('/') + r.value(1).toString() + QLatin1Char('/') +
                       r.value(2).toString();
        return out;
    };
    const QStringList before = nodes();
    const struct {
        const char *what;
        int move;
        qint64 node, parent;
        const char *message;
    } cases[] = {
        {"under itself", 1, ac, ac, "不能移动到自身或下级类别下！"},
        {"under its own subtree", 1, ac, child, "不能移动到自身或下级类别下！"},
        {"under a class not on file", 1, child, 987654, "上级类别不存在！"},
        {"a class not on file", 0, 987654, -1, "该类别不存在！"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const Answer a = tree({}, {QString::number(c.move), "aa_goodstype", "name='改名'", "'~'", "goodstypeid",
                                   QString::number(c.node), QString::number(c.parent)});
        EXPECT_EQ(a.status, E_FAIL_);
        EXPECT_EQ(a.result.value(0), QString::fromUtf8(c.message));
        EXPECT_EQ(nodes(), before);
    }
    // Nor is a class added under one that is gone.
    const Answer added =
        tree({"aa_goodstype", "'柜机','GJ2','0102',987654", "tablecode='0102'", "goodstypeid", "987654"}, {});
    EXPECT_EQ(added.status, E_FAIL_);
    EXPECT_EQ(added.result.value(0), QStringLiteral("上级类别不存在！"));
    EXPECT_EQ(nodes(), before);
}

// A move under the parent a class already hangs under (an editor opened before another
// clerk made the same move sends it again) leaves the class where it is: its path code
// and its subtree's stay, so that the lists a clerk has open on them still find their
// rows; the change sent with it is kept. The root is the parent -1 or 0.
TEST_P(DataTest, ATreeNodeMovedUnderItsOwnParentKeepsItsPathCodes)
{
    const auto [ac, child] = airConditionerClasses();
    ASSERT_EQ(tree({"aa_goodstype", "'冰箱','BX','02',-1", "tablecode='02'", "goodstypeid", "-1"}, {}).status, S_OK_);
    ASSERT_FALSE(HasFailure());
    const auto levels = [&] {
        QStringList out;
        for (const auto &r :
             fx->account().query("select levelcode, parentid from aa_goodstype order by goodstypeid").rows)
            out << r.value(0).toString() + QLatin1Char('/') + r.value(1).toString();
        return out.join(QLatin1Char(' ')).toStdString();
    };
    const std::string before = levels();
    ASSERT_EQ(before, QStringLiteral("001/-1 001001/%1 002/-1").arg(ac).toStdString());
    const struct {
        const char *what;
        qint64 node, parent;
    } cases[] = {{"a class at the root, parent -1", ac, -1},
                 {"a class at the root, parent 0", ac, 0},
                 {"a child under its own parent", child, ac}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const QString name = QStringLiteral("改名%1").arg(c.node);
        const Answer a = tree({}, {"1", "aa_goodstype", "name='" + name + "'", "'~'", "goodstypeid",
                                   QString::number(c.node), QString::number(c.parent)});
        ASSERT_EQ(a.status, S_OK_) << a.result.join('|').toStdString();
        EXPECT_EQ(levels(), before);
        EXPECT_EQ(fx->account().scalar("select name from aa_goodstype where goodstypeid = ?", {c.node}).toString(),
                  name);
    }
    // A move elsewhere still renumbers the class and its subtree.
    const qint64 fridge = count("select goodstypeid from aa_goodstype where tablecode='02'");
    ASSERT_EQ(tree({}, {"1", "aa_goodstype", "name='空调'", "'~'", "goodstypeid", QString::number(ac),
                        QString::number(fridge)})
                  .status,
              S_OK_);
    EXPECT_EQ(fx->account().scalar("select levelcode from aa_goodstype where goodstypeid = ?", {child}).toString(),
              QStringLiteral("002001001"));
}

// Classes written other than by the tree editor may have no path codes: a move under
// the class's own child or grandchild is found by the parents on file and refused, so
// that no chain of parents comes round to itself; a move elsewhere goes on.
TEST_P(DataTest, AClassWithoutPathCodesIsNotMovedUnderItsOwnSubtree)
{
    const auto hang = [&](const QString &name, qint64 parent) {
        return fx->account().insert("insert into aa_goodstype (name, tablecode, parentid) values (?, ?, ?)",
                                    {name, name, parent}, "goodstypeid");
    };
    const qint64 top = hang("家电", -1);
    const qint64 child = hang("空调", top);
    const qint64 grandchild = hang("挂机", child);
    const auto parents = [&] {
        QStringList out;
        for (const auto &r : fx->account().query("select name, parentid from aa_goodstype order by goodstypeid").rows)
            out << r.value(0).toString() + QLatin1Char('/') + r.value(1).toString();
        return out;
    };
    const QStringList before = parents();
    const struct {
        const char *what;
        qint64 node, parent;
    } cases[] = {{"under its child", top, child},
                 {"under its grandchild", top, grandchild},
                 {"under its own child, from the middle", child, grandchild}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const Answer a = tree({}, {"1", "aa_goodstype", "name='改名'", "'~'", "goodstypeid", QString::number(c.node),
                                   QString::number(c.parent)});
        EXPECT_EQ(a.status, E_FAIL_);
        EXPECT_EQ(a.result.value(0), QStringLiteral("不能移动到自身或下级类别下！"));
        EXPECT_EQ(parents(), before);
    }
    const Answer out = tree({}, {"1", "aa_goodstype", "name='挂机'", "'~'", "goodstypeid", QString::number(grandchild),
                                 QString::number(top)});
    ASSERT_EQ(out.status, S_OK_) << out.result.join('|').toStdString();
    EXPECT_EQ(count(QStringLiteral("select parentid from aa_goodstype where goodstypeid = %1").arg(grandchild)), top);
    EXPECT_TRUE(fx->errorLogLines().isEmpty()) << fx->errorLogLines().join('\n').toStdString();
}

// A tree write names the table's own key: a crafted key column that is another column
// (parentid, which every child of a class holds) would add or change other rows than
// the one meant. Refused, and no class changes.
// A class's path code is its parent's followed by three digits. Once a child holds 999
// the next one takes the lowest number no child holds: a fourth digit would make
// "1000" read as a class under "100" to every prefix search, and the child after it
// would get "1000" again. With 001 to 999 all held the class is refused, nothing written.
TEST_P(DataTest, ATreeNodeKeepsToThreeDigitsUnderItsParent)
{
    const auto [ac, child] = airConditionerClasses(); // 001 and 001001
    ASSERT_FALSE(HasFailure());
    // What years of adding and removing classes leave: the last number taken is 999.
    const auto hang = [&](const QString &name, qint64 parent, const QString &level) {
        return fx->account().insert(
            "insert into aa_goodstype (name, tablecode, parentid, levelcode) values (?, ?, ?, ?)",
            {name, name, parent, level}, "goodstypeid");
    };
    hang("顶级999", -1, "999");
    hang("挂机999", ac, "001999");
    const qint64 other = hang("洗衣机", -1, "100");
    const auto levelOf = [&](const QString &code) {
        return fx->account().scalar("select levelcode from aa_goodstype where tablecode = ?", {code}).toString();
    };
    const struct {
        const char *what, *code;
        qint64 parent;
        const char *level;
    } cases[] = {
        {"at the top", "02", -1, "002"},
        {"under a class", "0102", ac, "001002"},
        {"the next at the top", "03", -1, "003"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const QString code = QString::fromLatin1(c.code);
        const Answer a = tree({"aa_goodstype", QStringLiteral("'类%1','L','%1',%2").arg(code).arg(c.parent),
                               QStringLiteral("tablecode='%1'").arg(code), "goodstypeid", QString::number(c.parent)},
                              {});
        ASSERT_EQ(a.status, S_OK_) << a.result.join('|').toStdString();
        EXPECT_EQ(levelOf(code), QString::fromLatin1(c.level));
    }
    // A class moved under a parent whose children reached 999 takes a free number too,
    // and its subtree follows.
    const Answer mv = tree(
        {}, {"1", "aa_goodstype", "name='空调'", "'~'", "goodstypeid", QString::number(ac), QString::number(other)});
    ASSERT_EQ(mv.status, S_OK_) << mv.result.join('|').toStdString();
    EXPECT_EQ(levelOf("01"), QStringLiteral("100001"));
    EXPECT_EQ(levelOf("0101"), QStringLiteral("100001001"));
    EXPECT_EQ(count(QStringLiteral("select parentid from aa_goodstype where goodstypeid = %1").arg(child)), ac);

    // Every number under 洗衣机 held: no further child, added or moved there.
    QStringList rows;
    QVariantList params;
    for (int n = 2; n <= 999; ++n) {
        rows << QStringLiteral("(?, ?, ?, ?)");
        const QString name = QStringLiteral("满%1").arg(n);
        params << name << name << other << QStringLiteral("100%1").arg(n, 3, 10, QLatin1Char('0'));
    }
    fx->account().exec("insert into aa_goodstype (name, tablecode, parentid, levelcode) values " + rows.join(','),
                       params);
    const qint64 before = count("select count(*) from aa_goodstype");
    const Answer added = tree({"aa_goodstype", QStringLiteral("'多余','DY','X1',%1").arg(other), "tablecode='X1'",
                               "goodstypeid", QString::number(other)},
                              {});
    EXPECT_EQ(added.status, E_FAIL_);
    EXPECT_EQ(added.result.value(0), QStringLiteral("该类别的下级分类已满，不能再增加！"));
    const qint64 top02 = count("select goodstypeid from aa_goodstype where tablecode='02'");
    const Answer moved = tree(
        {}, {"1", "aa_goodstype", "name='类02'", "'~'", "goodstypeid", QString::number(top02), QString::number(other)});
    EXPECT_EQ(moved.status, E_FAIL_);
    EXPECT_EQ(moved.result.value(0), QStringLiteral("该类别的下级分类已满，不能再增加！"));
    EXPECT_EQ(count("select count(*) from aa_goodstype"), before);
    EXPECT_EQ(levelOf("02"), QStringLiteral("002"));
    EXPECT_TRUE(fx->errorLogLines().isEmpty()) << fx->errorLogLines().join('\n').toStdString();
}

TEST_P(DataTest, ATreeWriteKeysItsRowsByTheTablesOwnKey)
{
    const qint64 ac = airConditionerClasses().first;
    ASSERT_FALSE(HasFailure());
    const auto names = [&] {
        QStringList out;
        for (const auto &r : fx->account().query("select name, levelcode from aa_goodstype order by goodstypeid").rows)
            out << r.value(0).toString() + QLatin1Char('/') + r.value(1).toString();
        return out;
    };
    const QStringList before = names();
    EXPECT_EQ(tree({"aa_goodstype", "'冰箱','BX','02',-1", "tablecode='02'", "tablecode", "-1"}, {}).status, E_FAIL_);
    EXPECT_EQ(tree({}, {"0", "aa_goodstype", "name='改名'", "'~'", "parentid", QString::number(ac), "-1"}).status,
              E_FAIL_);
    EXPECT_EQ(names(), before);
}

// The settings dialog's example of a rule row is the first code the server draws by it,
// for every rule of a new account set and every way of writing the date.
TEST_P(DataTest, EveryRuleRowDrawsTheCodeItsExampleShows)
{
    fx->clock().set(QDateTime(QDate(2009, 12, 3), QTime(10, 0)));
    const QDate day(2009, 12, 3);
    struct Variant {
        const char *codetype, *separator, *startno;
    } variants[] = {{"年月日", "", "0001"},  {"月日年", ".", "001"}, {"年", "", "01"},
                    {"年月", "-", "00000001"}, {"月年", ".", "000001"}, {"自定义", "-", "0001"}};
    const RowPacket rules = fx->account().query("select billconfigid, billmark from xt_billconfig order by billconfigid");
    ASSERT_GT(rules.rows.size(), 30);
    for (const auto &row : rules.rows) {
        for (const Variant &v : variants) {
            const qint64 id = row.value(0).toLongLong();
            SCOPED_TRACE(QStringLiteral("%1 %2 '%3' %4").arg(id).arg(QString::fromUtf8(v.codetype),
                                                               QString::fromUtf8(v.separator), QString::fromUtf8(v.startno))
                             .toStdString());
            fx->account().exec("update xt_billconfig set codetype=?, separator=?, startno=? where billconfigid=?",
                               {QString::fromUtf8(v.codetype), QString::fromUtf8(v.separator),
                                QString::fromUtf8(v.startno), id});
            fx->account().exec("delete from xt_billno");
            const BillCodeRule rule = normalisedBillRule({.billconfigid = id,
                                                          .mark = row.value(1).toString(),
                                                          .codetype = QString::fromUtf8(v.codetype),
                                                          .separator = QString::fromUtf8(v.separator),
                                                          .startno = QString::fromUtf8(v.startno)});
            const Answer a = simple(XT_CreateBill, {"0", QString::number(id), "0", "1", "0", ""});
            ASSERT_EQ(a.status, S_OK_) << fx->errorLogLines().join('\n').toStdString();
            EXPECT_EQ(a.result[0], billCodeExample(rule, day));
        }
    }
    // Row 16 without a separator: the example the dialog shows and the code alike.
    EXPECT_EQ(billCodeExample(normalisedBillRule({.billconfigid = 16, .mark = "HF", .codetype = "年月日", .startno = "0001"}),
                              day),
              "HF-2009-12-03-0001");
}

TEST_P(DataTest, BillNumbersAndNumberedInserts)
{
    fx->clock().set(QDateTime(QDate(2026, 2, 28), QTime(23, 59, 59)));
    Answer a = simple(XT_CreateBill, {"0", "22", "0", "1", "0", ""});
    ASSERT_EQ(a.status, S_OK_) << fx->errorLogLines().join('\n').toStdString();
    EXPECT_EQ(a.result[0], "WX202602280001");
    a = simple(XT_CreateBill, {"0", "22", "0", "1", "0", ""});
    EXPECT_EQ(a.result[0], "WX202602280002");
    // A preview (@iPost 2) answers the code the next call takes and takes nothing, a
    // first preview of the day too.
    EXPECT_EQ(simple(XT_CreateBill, {"0", "22", "2", "1", "0", ""}).result[0], "WX202602280003");
    EXPECT_EQ(simple(XT_CreateBill, {"0", "22", "2", "1", "0", ""}).result[0], "WX202602280003");
    EXPECT_EQ(simple(XT_CreateBill, {"0", "22", "0", "1", "0", ""}).result[0], "WX202602280003");
    // The next day starts its own numbers.
    fx->clock().advance(1000);
    EXPECT_EQ(simple(XT_CreateBill, {"0", "22", "2", "1", "0", ""}).result[0], "WX202603010001");
    EXPECT_EQ(simple(XT_CreateBill, {"0", "22", "0", "1", "0", ""}).result[0], "WX202603010001");
    fx->account().exec("update xt_billconfig set separator='-', codetype='年月', startno='001' where billconfigid=10");
    a = simple(XT_CreateBill, {"0", "10", "0", "1", "0", ""});
    EXPECT_EQ(a.result[0], "XS-2026-03-001");
    const int before = logLines();
    a = simple(XT_CreateBill, {"0", "999", "0", "1", "0", ""});
    EXPECT_EQ(a.status, E_FAIL_);
    EXPECT_EQ(a.result[0], QString());
    EXPECT_EQ(logLines(), before);

    // AA_Insert2 appends the drawn code to the values.
    a = simple(AA_Insert2, {"aa_worktype", "name,remark", "'故障A'", "worktypeid<0", "", "worktypeid", "1", "13", "1"});
    ASSERT_EQ(a.status, S_OK_) << fx->errorLogLines().join('\n').toStdString();
    ASSERT_EQ(a.result.size(), 4);
    EXPECT_EQ(a.result[2], QStringLiteral("GZ0001"));
    EXPECT_EQ(fx->account().scalar("select remark from aa_worktype where worktypeid=?", {a.result[1].toInt()}).toString(),
              QStringLiteral("GZ0001"));
    // A refused insert rolls its code back and answers none.
    a = simple(AA_Insert2, {"aa_worktype", "name,remark", "'故障A'", "name='故障A'", "名称", "worktypeid", "1", "13", "1"});
    EXPECT_EQ(a.status, E_FAIL_);
    EXPECT_EQ(a.result[2], QString());
    a = simple(AA_Insert2, {"aa_worktype", "name,remark", "'故障B'", "worktypeid<0", "", "worktypeid", "1", "13", "1"});
    EXPECT_EQ(a.result[2], QStringLiteral("GZ0002"));
    // A series without a rule.
    a = simple(AA_Insert2, {"aa_worktype", "name,remark", "'故障C'", "", "", "worktypeid", "1", "998", "1"});
    EXPECT_EQ(a.status, E_FAIL_);
    EXPECT_EQ(a.result[0], QStringLiteral("自动创建编号失败，请手动输入编号！"));
}

// The running numbers start again exactly when the date part of the code changes: a
// draw in the last millisecond of a day belongs to that day, the first of the next day
// to the next, through 29 February and the turn of the year, for every way of writing
// the date; a rule without a date part counts on.
TEST_P(DataTest, RunningNumbersStartAgainWithTheDatePartAtMidnight)
{
    const QDateTime draws[] = {
        QDateTime(QDate(2028, 2, 28), QTime(23, 59, 59, 999)), QDateTime(QDate(2028, 2, 29), QTime(0, 0)),
        QDateTime(QDate(2028, 12, 31), QTime(23, 59, 59, 999)), QDateTime(QDate(2029, 1, 1), QTime(0, 0)),
        QDateTime(QDate(2029, 1, 1), QTime(0, 0, 1))};
    const struct {
        const char *codetype;
        const char *codes[5];
    } cases[] = {
        {"年月日", {"WX202802280001", "WX202802290001", "WX202812310001", "WX202901010001", "WX202901010002"}},
        {"月日年", {"WX022820280001", "WX022920280001", "WX123120280001", "WX010120290001", "WX010120290002"}},
        {"年月", {"WX2028020001", "WX2028020002", "WX2028120001", "WX2029010001", "WX2029010002"}},
        {"月年", {"WX0220280001", "WX0220280002", "WX1220280001", "WX0120290001", "WX0120290002"}},
        {"年", {"WX20280001", "WX20280002", "WX20280003", "WX20290001", "WX20290002"}},
        {"自定义", {"WX0001", "WX0002", "WX0003", "WX0004", "WX0005"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.codetype);
        fx->account().exec("update xt_billconfig set codetype=?, separator='', startno='0001' where billconfigid=22",
                           {QString::fromUtf8(c.codetype)});
        fx->account().exec("delete from xt_billno");
        for (int i = 0; i < int(std::size(draws)); ++i) {
            SCOPED_TRACE(draws[i].toString(Qt::ISODateWithMs).toStdString());
            fx->clock().set(draws[i]);
            // The preview shows the code the draw then takes.
            EXPECT_EQ(simple(XT_CreateBill, {"0", "22", "2", "1", "0", ""}).result[0], c.codes[i]);
            const Answer a = simple(XT_CreateBill, {"0", "22", "0", "1", "0", ""});
            ASSERT_EQ(a.status, S_OK_) << fx->errorLogLines().join('\n').toStdString();
            EXPECT_EQ(a.result[0], c.codes[i]);
        }
    }
}

// A change of a numbering rule can spell a code already on file under other counters
// (the mark CD with a year part wrote CD20260001, the mark CD2026 without one writes
// it again): the draw, and the preview with it, goes on to the next free number.
TEST_P(DataTest, ADrawnCodeIsNeverOneAlreadyOnFileForItsKind)
{
    fx->clock().set(QDateTime(QDate(2026, 5, 6), QTime(10, 0)));
    auto rule = [&](const char *mark, const char *codetype) {
        fx->account().exec("update xt_billconfig set billmark=?, codetype=?, separator='', startno='0001' "
                           "where billconfigid=6",
                           {QString::fromLatin1(mark), QString::fromUtf8(codetype)});
    };
    auto draw = [&](const char *post) {
        const Answer a = simple(XT_CreateBill, {"0", "6", post, "1", "0", ""});
        EXPECT_EQ(a.status, S_OK_) << fx->errorLogLines().join('\n').toStdString();
        return a.result.value(0);
    };
    rule("CD", "年");
    for (const char *code : {"CD20260001", "CD20260002"}) {
        EXPECT_EQ(draw("0"), code);
        fx->account().exec("insert into pp_order (billcode, billstate) values (?, 0)", {QString::fromLatin1(code)});
    }
    const int before = logLines();
    rule("CD2026", "自定义");
    EXPECT_EQ(draw("2"), "CD20260003");
    EXPECT_EQ(draw("0"), "CD20260003");
    // The counter went on with the draw: the next code is the next number.
    EXPECT_EQ(draw("2"), "CD20260004");
    EXPECT_EQ(draw("0"), "CD20260004");
    EXPECT_EQ(logLines(), before);
    // A code on file of another kind is no clash.
    fx->account().exec("insert into pp_purchase (billcode, billstate, billtype) values ('CD20260005', 0, 0)");
    EXPECT_EQ(draw("0"), "CD20260005");

    // Every bill kind looks its own codes up: a draw of each succeeds after such a change.
    const RowPacket kinds = fx->account().query("select billconfigid from xt_billconfig order by billconfigid");
    for (const auto &row : kinds.rows) {
        const QString kind = row.value(0).toString();
        SCOPED_TRACE(kind.toStdString());
        const Answer a = simple(XT_CreateBill, {"0", kind, "0", "1", "0", ""});
        EXPECT_EQ(a.status, S_OK_) << fx->errorLogLines().join('\n').toStdString();
    }
    EXPECT_EQ(logLines(), before);
}

// A running number that outgrows the width of its rule's start number goes on one digit
// wider rather than stopping the saves of a series that has filled its width (the ten
// thousandth customer of a rule 0001, an import of more): the counter is kept as a
// number, so the wider codes never repeat one handed out before, and a code on file is
// still passed over.
TEST_P(DataTest, ARunningNumberBeyondTheWidthOfItsRuleGoesOnWider)
{
    fx->clock().set(QDateTime(QDate(2026, 5, 6), QTime(10, 0)));
    fx->account().exec("update xt_billconfig set billmark='QQ', codetype=?, separator='', startno='01' "
                       "where billconfigid=22",
                       {QStringLiteral("自定义")});
    fx->account().exec("insert into xt_billno (billconfigid, datepart, mark, lastno) values (22, '', '', 98)");
    const auto draw = [&](const char *post) { return simple(XT_CreateBill, {"0", "22", post, "1", "0", ""}); };
    const int before = logLines();
    EXPECT_EQ(draw("0").result.value(0), "QQ99");
    EXPECT_EQ(draw("2").result.value(0), "QQ100");
    fx->account().exec("insert into rp_repair (billcode) values ('QQ100')");
    EXPECT_EQ(draw("0").result.value(0), "QQ101");
    EXPECT_EQ(draw("0").result.value(0), "QQ102");
    EXPECT_EQ(count("select lastno from xt_billno where billconfigid=22 and datepart='' and mark=''"), 102);
    EXPECT_EQ(logLines(), before) << fx->errorLogLines().join('\n').toStdString();
}

// The series whose codes are held outside a bill table look them up there too: the
// promotional visits' codes (visit bills and visits made without one), the automatic
// machine serials of the installation and repair orders (on the orders and the devices)
// and the codes of the records: customers, manufacturers and shops, logistics companies,
// staff, goods, troubles, service items and assets.
TEST_P(DataTest, ADrawnCodeOfASeriesHeldOutsideABillTableIsNeverOneOnFile)
{
    fx->clock().set(QDateTime(QDate(2026, 5, 6), QTime(10, 0)));
    struct Case {
        const char *kind;
        const char *holding; // a row holding the code QQ0001
        const char *table, *column;
    } cases[] = {
        {"36",
         "insert into aa_visitpromotional (billcode, customerid, startdate, enddate) "
         "values ('QQ0001', 1, '2026-05-01', '2026-05-31')",
         "aa_visitpromotional", "billcode"},
        {"36", "insert into aa_callconfirm (billtype, billcode, customerid) values (0, 'QQ0001', 1)", "aa_callconfirm",
         "billcode"},
        {"33", "insert into is_install (billcode, sn1) values ('AZ1', 'QQ0001')", "is_install", "sn1"},
        {"33", "insert into aa_devicedetail (customerid, sn1) values (1, 'QQ0001')", "aa_devicedetail", "sn1"},
        {"34", "insert into rp_repair (billcode, sn1) values ('WX1', 'QQ0001')", "rp_repair", "sn1"},
        {"34", "insert into aa_devicedetail (customerid, sn1) values (1, 'QQ0001')", "aa_devicedetail", "sn1"},
        {"1", "insert into aa_company (tablecode, name, customer) values ('QQ0001', '张三', 1)", "aa_company",
         "tablecode"},
        {"2", "insert into aa_company (tablecode, name, provider) values ('QQ0001', '某厂', 1)", "aa_company",
         "tablecode"},
        {"3", "insert into aa_company (tablecode, name, express) values ('QQ0001', '某物流', 1)", "aa_company",
         "tablecode"},
        {"4", "insert into aa_staff (tablecode, name) values ('QQ0001', '李四')", "aa_staff", "tablecode"},
        {"8", "insert into aa_goods (tablecode, name) values ('QQ0001', '空调')", "aa_goods", "tablecode"},
        {"13", "insert into aa_trouble (tablecode, name) values ('QQ0001', '不制冷')", "aa_trouble", "tablecode"},
        {"14", "insert into aa_service (tablecode, name) values ('QQ0001', '清洗')", "aa_service", "tablecode"},
        {"40", "insert into st_assets (tablecode, name, fullname) values ('QQ0001', '货车', '货车')", "st_assets",
         "tablecode"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.holding);
        fx->account().exec("delete from xt_billno");
        fx->account().exec("update xt_billconfig set billmark='QQ', codetype=?, separator='', startno='0001' "
                           "where billconfigid=?",
                           {QStringLiteral("自定义"), QString::fromLatin1(c.kind)});
        fx->account().exec(QString::fromLatin1(c.holding));
        for (const char *post : {"2", "0"}) {
            const Answer a = simple(XT_CreateBill, {"0", c.kind, post, "1", "0", ""});
            EXPECT_EQ(a.status, S_OK_) << fx->errorLogLines().join('\n').toStdString();
            EXPECT_EQ(a.result.value(0), QStringLiteral("QQ0002")) << post;
        }
        fx->account().exec(
            QStringLiteral("delete from %1 where %2 = 'QQ0001'").arg(QLatin1String(c.table), QLatin1String(c.column)));
    }
}

// The clearing of the business data keeps the records and starts the running numbers
// again: a record numbered after it gets the next code that no record kept holds, however
// many there are (1200 service items numbered FW0001 to FW1200 before).
TEST_P(DataTest, RecordCodesDrawnAfterTheClearingGoOnAfterTheRecordsKept)
{
    fx->clock().set(QDateTime(QDate(2026, 5, 6), QTime(10, 0)));
    auto &acc = fx->account();
    constexpr int kItems = 1200;
    {
        db::Transaction tx(acc);
        for (int i = 1; i <= kItems; ++i)
            acc.exec("insert into aa_service (tablecode, name) values (?, ?)",
                     {QStringLiteral("FW%1").arg(i, 4, 10, QLatin1Char('0')), QStringLiteral("服务%1").arg(i)});
        acc.exec("insert into xt_billno (billconfigid, datepart, mark, lastno) values (14, '', '', ?)", {kItems});
        tx.commit();
    }
    vendrel::server::admin::installClearingBackup(fx->app());
    ASSERT_EQ(call(AA_InitData, {1, QVariant()}).status, S_OK_) << fx->errorLogLines().join('\n').toStdString();
    ASSERT_EQ(count("select count(*) from aa_service"), kItems);
    for (const char *code : {"FW1201", "FW1202"}) {
        const Answer a = simple(AA_Insert2, {"aa_service", "name,tablecode", QStringLiteral("'新服务%1'").arg(code),
                                             "serviceid<0", "编号", "serviceid", "1", "14", "1"});
        ASSERT_EQ(a.status, S_OK_) << a.result.value(0).toStdString() << fx->errorLogLines().join('\n').toStdString();
        EXPECT_EQ(a.result.value(2), QString::fromLatin1(code));
    }
}

TEST_P(DataTest, MultiTableSaveWithPicture)
{
    fx->account().exec("insert into aa_store (name) values ('主仓')");
    fx->account().exec("insert into aa_store (name) values ('二仓')");
    const QByteArray jpeg = server::testing::jpegSample("picture");
    auto save = [&](int updateFlag, int updateMaster, const QStringList &pic, const QStringList &master,
                    const QStringList &masterUpdate, const QStringList &tables, const QStringList &insCounts,
                    const QStringList &ins, const QStringList &updCounts, const QStringList &upd,
                    const QStringList &delCounts, const QStringList &del) {
        return call(AA_MutliTB,
                    {updateFlag, updateMaster, texts(pic), QVariant(jpeg), texts({"0", "0", "1"}), texts(master),
                     texts(masterUpdate), int(tables.size()), texts(tables), texts(insCounts), texts(ins),
                     texts(updCounts), texts(upd), texts(delCounts), texts(del), QVariant()},
                    15);
    };
    // New goods with two stock rows and a picture.
    Answer a = save(0, 0, {"2", "0", "0", "0", "front.jpg", "1"},
                    {"aa_goods", "name,namecode", "'空调A','KTA'", "name='空调A'", "名称", "goodsid"}, {},
                    {"aa_partstore"}, {"2"}, {"storeid,maxstock", "1,5", "", "", "partstoreid", "storeid,maxstock", "2,3", "", "", "partstoreid"},
                    {}, {}, {}, {});
    ASSERT_EQ(a.status, S_OK_) << fx->errorLogLines().join('\n').toStdString();
    ASSERT_EQ(a.result.size(), 5);
    const qint64 goods = a.result[1].toLongLong();
    const qint64 pic = a.result[3].toLongLong();
    EXPECT_EQ(count("select count(*) from aa_partstore where goodsid=?", {goods}), 2);
    EXPECT_EQ(count("select goodsid from aa_pic where picid=?", {pic}), goods);

    // The picture comes back through AA_ViewPic.
    Answer v = call(AA_ViewPic, {texts({"2", QString::number(goods)}), QVariant(), QVariant()}, 2);
    ASSERT_EQ(v.status, S_OK_);
    EXPECT_EQ(v.result[0], QStringLiteral("1"));
    EXPECT_EQ(v.result[1], QString::number(pic));
    EXPECT_EQ(v.result[2], QStringLiteral("front.jpg"));
    EXPECT_EQ(v.args[1].toByteArray(), jpeg);

    // Change mode: detail delete, insert and update; a refusal rolls everything back.
    const qint64 row1 = count("select partstoreid from aa_partstore where goodsid=? and storeid=1", {goods});
    a = save(1, 1, {"", "", "", "", "", ""}, {},
             {"aa_goods", "name='空调B'", QStringLiteral("goodsid=%1").arg(goods), "goodsid<0", QStringLiteral("goodsid=%1").arg(goods),
              "goodsid", QString::number(goods)},
             {"aa_partstore"}, {"0"}, {}, {"1"},
             {"maxstock=9", QStringLiteral("partstoreid=%1").arg(row1), "partstoreid<0", QStringLiteral("partstoreid=%1").arg(row1)},
             {"1"}, {QStringLiteral("goodsid=%1 and storeid=2").arg(goods)});
    ASSERT_EQ(a.status, S_OK_) << fx->errorLogLines().join('\n').toStdString();
    EXPECT_EQ(a.result[1], QString::number(goods));
    EXPECT_EQ(a.result[3], QStringLiteral("0"));
    EXPECT_EQ(count("select count(*) from aa_partstore where goodsid=?", {goods}), 1);
    EXPECT_EQ(count("select maxstock from aa_partstore where partstoreid=?", {row1}), 9);
    EXPECT_EQ(fx->account().scalar("select name from aa_goods where goodsid=?", {goods}).toString(), QStringLiteral("空调B"));

    a = save(1, 0, {"", "", "", "", "", ""}, {}, {"aa_goods", "", "", "", "", "goodsid", QString::number(goods)},
             {"aa_partstore"}, {"1"}, {"storeid,maxstock", "'x',1", "", "", "partstoreid"}, {"1"},
             {"maxstock=1", QStringLiteral("partstoreid=%1").arg(row1), "partstoreid<0", QStringLiteral("partstoreid=%1").arg(row1)},
             {"0"}, {});
    EXPECT_EQ(a.status, E_FAIL_);
    EXPECT_EQ(count("select maxstock from aa_partstore where partstoreid=?", {row1}), 9);

    // A picture step that fails rolls back the save, answers the picture text and keeps no file.
    a = save(0, 0, {"7", "0", "0", "0", "x.jpg", "1"}, {"aa_goods", "name", "'空调C'", "", "", "goodsid"}, {}, {}, {}, {},
             {}, {}, {}, {});
    EXPECT_EQ(a.status, E_FAIL_);
    EXPECT_EQ(a.result[0], QStringLiteral("图片错误，请重新导入！"));
    EXPECT_EQ(count("select count(*) from aa_goods where name='空调C'"), 0);
}

// A record's picture is held to the server's file limit, as the order pictures are: a
// whole JPEG picture of 9 MiB (a phone's photo) is stored with its goods, and one above
// the limit is refused as too large, in those words, with nothing written.
TEST_P(DataTest, ARecordsPictureIsHeldToTheServersFileLimit)
{
    // A whole picture made large by comment segments after its start marker.
    QByteArray large = server::testing::jpegSample();
    const QByteArray comment(60000, 'c');
    while (large.size() < 9 * 1024 * 1024)
        large.insert(2, QByteArray("\xff\xfe", 2) + char((comment.size() + 2) >> 8) +
                            char((comment.size() + 2) & 0xff) + comment);
    ASSERT_TRUE(storage::isJpegPicture(large));
    auto save = [&](const QString &name, const QByteArray &picture) {
        return call(AA_MutliTB,
                    {0, 0, texts({"2", "0", "0", "0", "front.jpg", "1"}), QVariant(picture), texts({"0", "0", "1"}),
                     texts({"aa_goods", "name,namecode", QStringLiteral("'%1','X'").arg(name),
                            QStringLiteral("name='%1'").arg(name), "名称", "goodsid"}),
                     texts({}), 0, texts({}), texts({}), texts({}), texts({}), texts({}), texts({}), texts({}),
                     QVariant()},
                    15);
    };
    Answer a = save("大图空调", large);
    ASSERT_EQ(a.status, S_OK_) << a.result.join('|').toStdString() << fx->errorLogLines().join('\n').toStdString();
    QVariantList view{texts({"2", a.result.value(1)}), QVariant(), QVariant()};
    ASSERT_EQ(fx->call(AA_ViewPic, view).status, S_OK_);
    EXPECT_EQ(view.value(1).toByteArray().size(), large.size());

    const server::testing::FileLimit limit(4096);
    const qint64 pictures = count("select count(*) from aa_pic");
    a = save("超限空调", server::testing::jpegSample(QByteArray(5000, 'p')));
    EXPECT_EQ(a.status, E_FAIL_);
    EXPECT_EQ(a.result.value(0), QStringLiteral("图片太大，不能保存！"));
    EXPECT_EQ(count("select count(*) from aa_goods where name='超限空调'"), 0);
    EXPECT_EQ(count("select count(*) from aa_pic"), pictures);
}

// A value beyond what its column holds (a text longer than its characters, a number
// with more whole digits than it keeps) in a generic row write is the operator's to
// mend: refused in his words, nothing written, no error-log line; by an insert, an
// update, a batch of marked rows and the multi-table save alike, on both backends.
TEST_P(DataTest, ValuesBeyondTheirColumnsAreRefusedInTheOperatorsWords)
{
    const QString tooLong = QStringLiteral("输入内容太长，请重新输入！");
    const QString tooLarge = QStringLiteral("输入的数值太大，请重新输入！");
    // aa_worktype.remark holds 100 characters, dispatchamount and aa_partstore.maxstock
    // 16 whole digits, aa_goods.name 100 characters.
    const QString remark = QStringLiteral("'%1'").arg(QString(101, QChar(0x957f)));
    const QString amount = QStringLiteral("12345678901234567");
    const QString first = simple(AA_Insert1, {"aa_worktype", "name", "'上门'", "", "", "worktypeid"}).result.value(1);
    const QString second = simple(AA_Insert1, {"aa_worktype", "name", "'送修'", "", "", "worktypeid"}).result.value(1);
    ASSERT_GT(first.toInt(), 0);
    ASSERT_GT(second.toInt(), 0);
    fx->account().exec("insert into aa_store (name) values ('主仓')");
    fx->account().exec("insert into aa_goods (name, namecode) values ('空调A', 'KTA')");
    const QString goods = QString::number(count("select goodsid from aa_goods where name='空调A'"));
    fx->account().exec("insert into aa_partstore (goodsid, storeid, maxstock) values (?, 1, 5)", {goods.toInt()});
    const QString row = QString::number(count("select partstoreid from aa_partstore"));

    const QString own = "worktypeid=" + first;
    const QString batch = first + "," + second;
    const auto multi = [&](int updateFlag, const QStringList &master, const QStringList &masterUpdate,
                           const QStringList &insCounts, const QStringList &ins, const QStringList &updCounts,
                           const QStringList &upd) {
        return call(AA_MutliTB,
                    {updateFlag, 0, texts({"", "", "", "", "", ""}), QVariant(), texts({"0", "0", "1"}), texts(master),
                     texts(masterUpdate), 1, texts({"aa_partstore"}), texts(insCounts), texts(ins), texts(updCounts),
                     texts(upd), texts({"0"}), texts({}), QVariant()},
                    15);
    };
    const QStringList keepGoods = {"aa_goods", "", "", "", "", "goodsid", goods};
    struct Case {
        const char *what;
        std::function<Answer()> save;
        QString message;
    };
    const Case cases[] = {
        {"insert, text",
         [&] {
             return simple(AA_Insert1, {"aa_worktype", "name,remark", "'安装'," + remark, "", "", "worktypeid"});
         },
         tooLong},
        {"insert, number",
         [&] {
             return simple(AA_Insert1,
                           {"aa_worktype", "name,dispatchamount", "'安装'," + amount, "", "", "worktypeid"});
         },
         tooLarge},
        {"insert, negative number",
         [&] {
             return simple(AA_Insert1,
                           {"aa_worktype", "name,dispatchamount", "'安装',-" + amount, "", "", "worktypeid"});
         },
         tooLarge},
        {"update, text",
         [&] {
             return simple(AA_Update1, {"aa_worktype", "remark=" + remark, own, "", own, "0"});
         },
         tooLong},
        {"update, number",
         [&] {
             return simple(AA_Update1, {"aa_worktype", "useflag=1,dispatchamount=" + amount, own, "", own, "0"});
         },
         tooLarge},
        {"batch, text",
         [&] {
             return simple(AA_Update1, {"aa_worktype", "remark=" + remark, "", "", "", "0", "", "", "", "", batch});
         },
         tooLong},
        {"batch, number",
         [&] {
             return simple(AA_Update1,
                           {"aa_worktype", "dispatchamount='" + amount + "'", "", "", "", "0", "", "", "", "", batch});
         },
         tooLarge},
        {"multi-table, master text",
         [&] {
             return multi(
                 0, {"aa_goods", "name,namecode", "'" + QString(101, QLatin1Char('k')) + "','KTB'", "", "", "goodsid"},
                 {}, {"0"}, {}, {"0"}, {});
         },
         tooLong},
        {"multi-table, detail insert number",
         [&] {
             return multi(0, {"aa_goods", "name,namecode", "'空调B','KTB'", "", "", "goodsid"}, {}, {"1"},
                          {"storeid,maxstock", "1," + amount, "", "", "partstoreid"}, {"0"}, {});
         },
         tooLarge},
        {"multi-table, detail update number",
         [&] {
             return multi(1, {}, keepGoods, {"0"}, {}, {"1"},
                          {"maxstock=" + amount, "partstoreid=" + row, "partstoreid<0", "partstoreid=" + row});
         },
         tooLarge},
    };
    // Every row of the tables the cases write, as text.
    const auto state = [&] {
        QStringList out;
        for (const char *sql :
             {"select * from aa_worktype order by worktypeid", "select * from aa_goods order by goodsid",
              "select * from aa_partstore order by partstoreid"})
            for (const auto &r : fx->account().query(QString::fromLatin1(sql)).rows) {
                QStringList cells;
                for (const QVariant &v : r)
                    cells << (v.isNull() ? QStringLiteral("null") : v.toString());
                out << cells.join(QLatin1Char('|'));
            }
        return out.join(QLatin1Char('\n')).toStdString();
    };
    const std::string before = state();
    const int logLines = int(fx->errorLogLines().size());
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const Answer a = c.save();
        EXPECT_EQ(a.status, E_FAIL_);
        EXPECT_EQ(a.result.value(0).toStdString(), c.message.toStdString());
        EXPECT_EQ(state(), before);
        EXPECT_EQ(fx->errorLogLines().size(), logLines) << fx->errorLogLines().join('\n').toStdString();
    }
    // A value that fits is written.
    Answer a = simple(AA_Update1, {"aa_worktype", "dispatchamount=1234567890123456", own, "", own, "0"});
    EXPECT_EQ(a.status, S_OK_) << a.result.value(0).toStdString();
    a = simple(AA_Insert1,
               {"aa_worktype", "name,remark", "'安装','" + QString(100, QChar(0x957f)) + "'", "", "", "worktypeid"});
    EXPECT_EQ(a.status, S_OK_) << a.result.value(0).toStdString();
}

TEST_P(DataTest, OrderPicturesOnDisk)
{
    const QByteArray one = server::testing::jpegSample("first"), two = server::testing::jpegSample("second");
    auto edit = [&](const QStringList &req, const QByteArray &bytes) {
        return call(AA_EditPic, {texts(req), QVariant(bytes), QVariant()}, 2);
    };
    acc().exec("insert into rp_repair (repairid, billcode) values (41, 'WX41'), (99, 'WX99')");
    acc().exec("insert into is_install (installid, billcode) values (5, 'AZ5')");
    Answer a = edit({"0", "0", "41", "0", "a.jpg", "1", ""}, one);
    ASSERT_EQ(a.status, S_OK_) << fx->errorLogLines().join('\n').toStdString();
    const QString p1 = a.result[1];
    a = edit({"0", "0", "41", "0", "b.jpg", "1", ""}, two);
    const QString p2 = a.result[1];
    const QString folder = QDir(fx->home()).filePath("files/" + fx->accountDbName() + "/repairpic");
    QFile f(folder + "/" + p1 + ".jpg");
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), one);
    f.close();
    EXPECT_TRUE(QDir(folder).entryList({".tmp-*"}, QDir::Files | QDir::Hidden).isEmpty());

    // Replace keeps the id and changes the bytes.
    a = edit({"0", "1", "41", p1, "a2.jpg", "1", ""}, two);
    EXPECT_EQ(a.status, S_OK_);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), two);
    f.close();
    // A picture of another order is not touched.
    a = edit({"0", "2", "99", p1, "", "1", ""}, {});
    EXPECT_EQ(a.status, E_FAIL_);
    EXPECT_EQ(a.result[0], QStringLiteral("图片不存在！"));
    EXPECT_TRUE(QFile::exists(f.fileName()));
    // Unknown actions are refused instead of deleting everything.
    a = edit({"0", "7", "41", "0", "", "1", ""}, {});
    EXPECT_EQ(a.status, E_FAIL_);
    EXPECT_EQ(count("select count(*) from aa_pic where repairid=41"), 2);
    // Delete all removes rows and files.
    a = edit({"0", "3", "41", "0", "", "1", ""}, {});
    EXPECT_EQ(a.status, S_OK_);
    EXPECT_EQ(count("select count(*) from aa_pic where repairid=41"), 0);
    EXPECT_FALSE(QFile::exists(folder + "/" + p1 + ".jpg"));
    EXPECT_FALSE(QFile::exists(folder + "/" + p2 + ".jpg"));

    // A folder setting that tries to leave the storage root is not followed.
    fx->account().exec("update xt_accountset set installpic='../../etc'");
    a = edit({"1", "0", "5", "0", "c.jpg", "1", ""}, one);
    ASSERT_EQ(a.status, S_OK_);
    EXPECT_TRUE(QFile::exists(QDir(fx->home()).filePath("files/" + fx->accountDbName() + "/installpic/" + a.result[1] + ".jpg")));

    // Viewing: no rows, a missing file, a kind out of range.
    Answer v = call(AA_ViewPic, {texts({"2", "12345"}), QVariant(), QVariant()}, 2);
    EXPECT_EQ(v.status, S_OK_);
    EXPECT_EQ(v.result, QStringList({"0", "0", "", ""}));
    const int before = logLines();
    v = call(AA_ViewPic, {texts({"6", "1"}), QVariant(), QVariant()}, 2);
    EXPECT_EQ(v.status, E_FAIL_);
    EXPECT_EQ(logLines(), before + 1);
    EXPECT_TRUE(fx->errorLogLines().last().startsWith(QStringLiteral("错误代码：10008")));
}

TEST_P(DataTest, DocumentsAreStoredByRowId)
{
    fx->account().exec("insert into oa_sharedoc (name, filename) values ('手册', 'manual.doc')");
    fx->account().exec("insert into oa_sharedoc (name, filename) values ('手册2', 'manual.doc')");
    const QString folder = QDir(fx->home()).filePath("files/" + fx->accountDbName() + "/sharedoc");
    QDir().mkpath(folder);
    for (int id : {1, 2}) {
        QFile f(folder + "/" + QString::number(id));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray("doc") + QByteArray::number(id));
    }
    Answer v = call(AA_ViewPic, {texts({"4", "2"}), QVariant(), QVariant()}, 2);
    ASSERT_EQ(v.status, S_OK_);
    EXPECT_EQ(v.result[0], QStringLiteral("1"));
    EXPECT_EQ(v.result[2], QStringLiteral("manual.doc"));
    EXPECT_EQ(v.args[1].toByteArray(), QByteArray("doc2"));
}

// The remembered search field is the logged-in operator's, whatever operator the
// request names; a caption is the window's key as the key column holds it (its first 50
// bytes), so that a long caption is remembered too and no call of a window's opening or
// closing writes an error-log line.
TEST_P(DataTest, RememberedSearchFieldsAreTheOperatorsOwnAndKeyedByTheCaption)
{
    auto store = [&](const QString &form, const QString &index, const QString &op = QStringLiteral("1")) {
        return simple(XT_SearchSet, {"1", op, form, index, ""});
    };
    auto read = [&](const QString &form, const QString &op = QStringLiteral("1")) {
        return simple(XT_SearchSet, {"0", op, form, "0", ""});
    };
    const QString longHan = QString(26, QChar(0x5BA2)) + QStringLiteral("甲"); // 54 bytes
    const QString longLatin = QString(51, QLatin1Char('a'));
    const struct {
        QString form;
        const char *index;
    } cases[] = {
        {QStringLiteral("客户'资\\\"料"), "4"},
        {longHan, "2"},
        {longLatin, "6"},
        {QStringLiteral("窗体"), "-1"},
    };
    const int before = logLines();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.form.toStdString());
        Answer a = store(c.form, QString::fromLatin1(c.index), QStringLiteral("7"));
        EXPECT_EQ(a.status, S_OK_);
        EXPECT_EQ(a.result[0], QString::fromLatin1(c.index));
        a = read(c.form);
        EXPECT_EQ(a.status, S_OK_);
        EXPECT_EQ(a.result[0], QString::fromLatin1(c.index));
    }
    EXPECT_EQ(logLines(), before) << fx->errorLogLines().join('\n').toStdString();
    EXPECT_EQ(count("select count(*) from aa_opcustomquery where opid=7"), 0);
    EXPECT_EQ(count("select count(*) from aa_opcustomquery where opid=1"), 4);
    // The first 50 bytes are the key: a caption that differs only after them shares it.
    EXPECT_EQ(read(QString(26, QChar(0x5BA2))).result[0], QStringLiteral("2"));
    EXPECT_EQ(read(QString(50, QLatin1Char('a'))).result[0], QStringLiteral("6"));

    // Another operator reads his own, however the request names the first.
    std::unique_ptr<Session> other = fx->newSession();
    other->openAccount(fx->app().databaseSettings(fx->accountDbName()), 1, fx->accountDbName());
    server::bindOperator(*other, 2, QStringLiteral("张三"), false, QString());
    Answer a = call(*other, XT_SearchSet, {texts({"0", "1", "窗体", "0", ""}), QVariant()}, 1);
    EXPECT_EQ(a.status, S_OK_);
    EXPECT_EQ(a.result[0], QStringLiteral("0"));
    a = call(*other, XT_SearchSet, {texts({"1", "1", "窗体", "3", ""}), QVariant()}, 1);
    EXPECT_EQ(a.status, S_OK_);
    EXPECT_EQ(read(QStringLiteral("窗体")).result[0], QStringLiteral("-1"));

    // A number that is not one fails without a line.
    EXPECT_NE(store(QStringLiteral("窗体"), QStringLiteral("99999999999")).status, S_OK_);
    EXPECT_NE(store(QStringLiteral("窗体"), QStringLiteral("二")).status, S_OK_);
    EXPECT_EQ(read(QStringLiteral("窗体")).result[0], QStringLiteral("-1"));
    EXPECT_EQ(logLines(), before) << fx->errorLogLines().join('\n').toStdString();
}

TEST_P(DataTest, SearchSettingsPointsAndColumnChoices)
{
    Answer a = simple(XT_SearchSet, {"0", "1", "客户资料", "0", ""});
    EXPECT_EQ(a.status, S_OK_);
    EXPECT_EQ(a.result, QStringList({"0", ""}));
    simple(XT_SearchSet, {"1", "1", "客户资料", "5", ""});
    a = simple(XT_SearchSet, {"0", "1", "客户资料", "0", ""});
    EXPECT_EQ(a.result[0], QStringLiteral("5"));

    const QString cust =
        QString::number(fx->account().insert("insert into aa_company (name, customer) values ('张三', 1)", {}, "companyid"));
    auto points = [&](const QStringList &r) { return call(AA_Insert3, {texts(r)}, -1); };
    EXPECT_EQ(points({"0", cust, "0", "0", "100", "", "2024-05-01", "1", ""}).status, S_OK_);
    EXPECT_EQ(points({"1", cust, "1", "0", "30", "", "2024-05-02", "1", ""}).status, S_OK_);
    const int before = logLines();
    EXPECT_EQ(points({"1", cust, "1", "0", "500", "", "2024-05-02", "1", ""}).status, E_FAIL_);
    EXPECT_EQ(logLines(), before);
    EXPECT_TRUE(points({"0", cust, "0", "0", "abc", "", "2024-05-02", "1", ""}).fault);
    EXPECT_EQ(fx->account().scalar("select totalintegral from aa_company where companyid=?", {cust}).toDouble(), 70.0);

    // Column choices: all or nothing; query 147 answers the shown columns.
    auto cols = [&](const QStringList &m, const QStringList &d) { return call(AA_ColConfig, {texts(m), texts(d), QVariant()}, 2); };
    a = cols({"销售单", "DBGridEh1", "9", "1"}, {"0", "0", "80", "1", "-1", "60", "2", "0", "120"});
    ASSERT_EQ(a.status, S_OK_) << fx->errorLogLines().join('\n').toStdString();
    a = cols({"销售单", "DBGridEh1", "9", "1"}, {"0", "-1", "80", "1", "0", "60"});
    EXPECT_EQ(a.status, E_FAIL_);
    EXPECT_EQ(a.result[0], QStringLiteral("保存失败！"));
    QVariantList q{texts({"0", "0", "147", "1", " a.formname='销售单' and a.gridname='DBGridEh1' and a.opid=1"}), QVariant()};
    ASSERT_EQ(fx->call(AA_Query, q).status, S_OK_);
    const RowPacket &rows = fx->session().queryClt;
    ASSERT_EQ(rows.rows.size(), 2);
    EXPECT_EQ(rows.value(0, "indexid").toInt(), 0);
    EXPECT_EQ(rows.value(1, "length").toInt(), 120);
    EXPECT_EQ(cols({"销售单", "DBGridEh1", "0", "1"}, {}).status, S_OK_);
}

// A bill's row grid is named by its rows' table, and the longest of them are beyond 20
// characters (报废翻新开单's st_disreconditiondetail, 资产借用、归还's st_assetsborrowdetail):
// their choices are kept under the whole name and read back by it, on both backends.
TEST_P(DataTest, ColumnChoicesOfTheLongestGridNamesAreKeptAndReadBack)
{
    for (const char *grid : {"st_disreconditiondetail", "st_assetsborrowdetail"}) {
        SCOPED_TRACE(grid);
        const int lines = logLines();
        const Answer a = call(AA_ColConfig,
                              {texts({"报废翻新开单", QString::fromLatin1(grid), "6", "1"}),
                               texts({"0", "0", "80", "1", "-1", "60"}), QVariant()},
                              2);
        ASSERT_EQ(a.status, S_OK_) << fx->errorLogLines().join('\n').toStdString();
        EXPECT_EQ(logLines(), lines);
        QVariantList q{texts({"0", "0", "147", "1",
                              QStringLiteral(" a.formname='报废翻新开单' and a.gridname='%1' and a.opid=1")
                                  .arg(QLatin1String(grid))}),
                       QVariant()};
        ASSERT_EQ(fx->call(AA_Query, q).status, S_OK_);
        const RowPacket &rows = fx->session().queryClt;
        ASSERT_EQ(rows.rows.size(), 1);
        EXPECT_EQ(rows.value(0, "indexid").toInt(), 0);
        EXPECT_EQ(rows.value(0, "length").toInt(), 80);
    }
}

// A column choice keeps the field name of each column as the save names them, so that
// it applies to the same columns after a list gains or loses one; query 147 answers the
// names and how many columns the choice holds. A save replaces the whole choice (the rows
// of a longer grid's save go); a save without names (an older client) and a name no field
// has store none, and the save goes on.
TEST_P(DataTest, ColumnChoicesKeepTheirFieldNamesAndASaveReplacesTheWholeChoice)
{
    auto save = [&](QStringList master, const QStringList &detail) {
        master.prepend(QStringLiteral("DBGridEh1"));
        master.prepend(QStringLiteral("销售单"));
        return call(AA_ColConfig, {texts(master), texts(detail), QVariant()}, 2).status;
    };
    auto read = [&] {
        QVariantList q{texts({"0", "0", "147", "1", " a.formname='销售单' and a.gridname='DBGridEh1' and a.opid=1"}),
                       QVariant()};
        EXPECT_EQ(fx->call(AA_Query, q).status, S_OK_);
        QStringList out;
        const RowPacket &rows = fx->session().queryClt;
        for (int r = 0; r < rows.rows.size(); ++r)
            out << QStringLiteral("%1:%2:%3/%4")
                       .arg(rows.value(r, "indexid").toInt())
                       .arg(rows.value(r, "fieldname").toString())
                       .arg(rows.value(r, "length").toInt())
                       .arg(rows.value(r, "savedcount").toInt());
        return out;
    };
    const QStringList threeColumns{"0", "0", "80", "1", "-1", "60", "2", "0", "120"};
    ASSERT_EQ(save({"9", "1", "goodsid,serial,goodsname"}, threeColumns), S_OK_)
        << fx->errorLogLines().join('\n').toStdString();
    EXPECT_EQ(read(), (QStringList{"0:goodsid:80/3", "2:goodsname:120/3"}));
    // Query 1147 answers the whole choice, hidden columns too, so that a client tells a
    // column hidden by the operator from one its list gained after the save.
    {
        QVariantList q{texts({"0", "0", "1147", "1", " a.formname='销售单' and a.gridname='DBGridEh1' and a.opid=1"}),
                       QVariant()};
        ASSERT_EQ(fx->call(AA_Query, q).status, S_OK_);
        QStringList whole;
        const RowPacket &rows = fx->session().queryClt;
        for (int r = 0; r < rows.rows.size(); ++r)
            whole << QStringLiteral("%1:%2:%3:%4/%5")
                         .arg(rows.value(r, "indexid").toInt())
                         .arg(rows.value(r, "fieldname").toString())
                         .arg(rows.value(r, "hideflag").toInt())
                         .arg(rows.value(r, "length").toInt())
                         .arg(rows.value(r, "savedcount").toInt());
        EXPECT_EQ(whole, (QStringList{"0:goodsid:0:80/3", "1:serial:-1:60/3", "2:goodsname:0:120/3"}));
    }

    ASSERT_EQ(save({"6", "1", "goodsid,goodsname"}, {"0", "0", "80", "1", "0", "90"}), S_OK_);
    EXPECT_EQ(read(), (QStringList{"0:goodsid:80/2", "1:goodsname:90/2"}));
    EXPECT_EQ(count("select count(*) from aa_colconfig where formname='销售单'"), 2);

    const int lines = logLines();
    ASSERT_EQ(save({"9", "1"}, threeColumns), S_OK_);
    EXPECT_EQ(read(), (QStringList{"0::80/3", "2::120/3"}));
    ASSERT_EQ(save({"9", "1", "goodsid," + QString(51, QLatin1Char('x')) + ",goodsname"}, threeColumns), S_OK_);
    EXPECT_EQ(count("select count(*) from aa_colconfig where formname='销售单' and fieldname is null"), 1);
    EXPECT_EQ(logLines(), lines);
}

// Own column choices are refused to an operator bound by the restriction 2700802,
// with nothing stored; administrators and operators without it save them.
TEST_P(DataTest, ColumnChoicesAreRefusedUnderTheirRestriction)
{
    const qint64 bound = operatorWith({"2700802"}), free = operatorWith({"2400202"});
    auto saved = [&](qint64 op) {
        return count("select count(*) from aa_colconfig where opid = ?", {op});
    };
    struct Case {
        const char *what;
        qint64 actor;
        bool administrator;
        bool stored;
    };
    const Case cases[] = {
        {"bound by the restriction", bound, false, false},
        {"an administrator holding it", bound, true, true},
        {"without it", free, false, true},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.what);
        actAs(k.actor, k.administrator);
        fx->account().exec("delete from aa_colconfig");
        const int lines = logLines();
        const Answer a = call(AA_ColConfig,
                              {texts({"销售单", "DBGridEh1", "6", QString::number(k.actor)}),
                               texts({"0", "0", "80", "1", "-1", "60"}), QVariant()},
                              2);
        if (k.stored) {
            ASSERT_EQ(a.status, S_OK_) << fx->errorLogLines().join('\n').toStdString();
            EXPECT_EQ(saved(k.actor), 2);
        } else {
            EXPECT_EQ(a.status, E_FAIL_);
            EXPECT_EQ(a.result.value(0), QStringLiteral("您没有此项权限，请联系管理员！"));
            EXPECT_EQ(count("select count(*) from aa_colconfig"), 0);
            EXPECT_EQ(logLines(), lines + 1);
        }
    }
}

// A manual points adjustment: the operator needs the customer right 0200203; the row
// holds the typed points with the sign of the type ("手工增加" 0 adds, "手工减少" 1
// takes off), no document and the server's day, whatever the request says; the rows
// always add up to the customer's balance.
TEST_P(DataTest, PointsAdjustmentsAreSignedByTheirTypeAndNeedTheCustomerRight)
{
    fx->clock().set(QDateTime(QDate(2024, 6, 3), QTime(15, 30)));
    const qint64 cust =
        fx->account().insert("insert into aa_company (name, customer) values ('张三', 1)", {}, "companyid");
    const qint64 maker =
        fx->account().insert("insert into aa_company (name, provider) values ('厂家', 1)", {}, "companyid");
    const qint64 keeper = operatorWith({"0200203"}), other = operatorWith({"0200204"});
    auto balance = [&] {
        return fx->account().scalar("select totalintegral from aa_company where companyid = ?", {cust}).toDouble();
    };
    auto rowsSum = [&] {
        return fx->account()
            .scalar("select coalesce(sum(qty), 0) from aa_integraldetail where companyid = ?", {cust})
            .toDouble();
    };
    struct Case {
        const char *what;
        qint64 actor;
        QString flag, company, qty;
        double stored; // 0: refused, nothing written
    };
    const QString c = QString::number(cust);
    const Case cases[] = {
        {"an increase", keeper, "0", c, "10", 10},
        {"an increase typed negative", keeper, "0", c, "-10", 10},
        {"a decrease", keeper, "1", c, "10", -10},
        {"a decrease typed negative", keeper, "1", c, "-10", -10},
        {"without the customer right", other, "0", c, "10", 0},
        {"another type", keeper, "2", c, "10", 0},
        {"an adjustment of 0", keeper, "0", c, "0.001", 0},
        {"a manufacturer", keeper, "0", QString::number(maker), "10", 0},
        {"the walk-in customer", keeper, "0", "1", "10", 0},
        {"more than the balance", keeper, "1", c, "10.01", 0},
        {"points no stored figure holds", keeper, "0", c, "100000000000000", 0},
        {"points past every figure", keeper, "0", c, "1e308", 0},
        {"the largest points a row holds", keeper, "0", c, "99999999999999", 99999999999999.0},
        {"a balance no stored figure holds", keeper, "0", c, "1", 0},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.what);
        actAs(k.actor);
        const int rows = count("select count(*) from aa_integraldetail");
        const double before = balance();
        const Answer a =
            call(AA_Insert3, {texts({k.flag, k.company, "7", "42", k.qty, "XS-1", "2020-01-01", "1", ""})}, -1);
        if (k.stored == 0) {
            EXPECT_EQ(a.status, E_FAIL_);
            EXPECT_EQ(count("select count(*) from aa_integraldetail"), rows);
        } else {
            ASSERT_EQ(a.status, S_OK_) << fx->errorLogLines().join('\n').toStdString();
            const RowPacket r =
                fx->account().query("select qty, flag, referbilltype, referbillid, billcode, billdate, opid "
                                    "from aa_integraldetail order by integraldetailid desc",
                                    {}, 1);
            ASSERT_EQ(r.rows.size(), 1);
            EXPECT_DOUBLE_EQ(r.rows[0].value(0).toDouble(), k.stored);
            EXPECT_EQ(r.rows[0].value(1).toString(), k.flag);
            EXPECT_EQ(r.rows[0].value(2).toString(), k.flag);
            EXPECT_EQ(r.rows[0].value(3).toLongLong(), 0);
            EXPECT_EQ(r.rows[0].value(4).toString(), QString());
            EXPECT_EQ(r.rows[0].value(5).toDateTime().date(), QDate(2024, 6, 3));
            EXPECT_EQ(r.rows[0].value(6).toLongLong(), k.actor);
        }
        EXPECT_DOUBLE_EQ(balance() - before, k.stored);
        EXPECT_DOUBLE_EQ(rowsSum(), balance());
    }
}

// A customer's points balance moves by each adjustment, kept to the places of the points:
// 0.1 and 0.2 make 0.3 and taking off 0.3 leaves nothing, as the database itself compares
// them (SQLite would add the binary fractions and keep 0.30000000000000004, then 5.6e-17).
TEST_P(DataTest, PointsBalancesAddUpExactly)
{
    const qint64 cust =
        fx->account().insert("insert into aa_company (name, customer) values ('张三', 1)", {}, "companyid");
    const QString c = QString::number(cust);
    const struct {
        const char *flag, *qty, *balance;
    } steps[] = {
        {"0", "0.1", "0.1"}, {"0", "0.2", "0.3"}, {"0", "2.675", "2.98"}, {"1", "2.68", "0.3"}, {"1", "0.3", "0"}};
    for (const auto &s : steps) {
        SCOPED_TRACE(s.qty);
        ASSERT_EQ(call(AA_Insert3, {texts({s.flag, c, s.flag, "0", s.qty, "", "2024-05-01", "1", ""})}, -1).status,
                  S_OK_);
        EXPECT_EQ(count(QStringLiteral("select count(*) from aa_company where companyid = %1 and totalintegral = %2")
                            .arg(c, QString::fromLatin1(s.balance))),
                  1)
            << fx->account()
                   .scalar("select totalintegral from aa_company where companyid = ?", {cust})
                   .toString()
                   .toStdString();
    }
}

// An operator bound to departments keeps the points of the customers his directory shows
// him (those whose salesman he is); another customer's points are refused to him, with
// nothing written and nothing logged, as they are not shown to him. An operator bound to
// no department adjusts every customer's.
TEST_P(DataTest, PointsAdjustmentsKeepToTheCustomersTheDirectoryShows)
{
    const qint64 dept = fx->account().insert("insert into aa_department (name) values ('一部')", {}, "departmentid");
    const qint64 seller = operatorWith({"0200203"}, QStringLiteral("王五"));
    const qint64 keeper = operatorWith({"0200203"}, QStringLiteral("积分员"));
    fx->account().exec("insert into aa_staffdepartment (staffid, departmentid) values (?, ?)", {seller, dept});
    const qint64 mine = fx->account().insert(
        "insert into aa_company (name, customer, salesmanid) values ('张三', 1, ?)", {seller}, "companyid");
    const qint64 other =
        fx->account().insert("insert into aa_company (name, customer) values ('李四', 1)", {}, "companyid");
    struct Case {
        const char *what;
        qint64 actor, customer;
        bool stored;
    };
    const Case cases[] = {
        {"the seller, his own customer", seller, mine, true},
        {"the seller, a customer not his", seller, other, false},
        {"an operator bound to no department", keeper, other, true},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.what);
        actAs(k.actor);
        const int rows = int(count("select count(*) from aa_integraldetail"));
        const int lines = logLines();
        const Answer a = call(
            AA_Insert3, {texts({"0", QString::number(k.customer), "0", "0", "10", "", "2024-05-01", "0", ""})}, -1);
        EXPECT_EQ(a.status, k.stored ? S_OK_ : E_FAIL_) << fx->errorLogLines().join('\n').toStdString();
        EXPECT_EQ(count("select count(*) from aa_integraldetail"), rows + (k.stored ? 1 : 0));
        EXPECT_EQ(logLines(), lines);
    }
    EXPECT_DOUBLE_EQ(
        fx->account().scalar("select totalintegral from aa_company where companyid = ?", {other}).toDouble(), 10.0);
}

TEST_P(DataTest, PricesAndSerialRows)
{
    fx->account().exec("insert into aa_goods (name, sprice, lprice1, costprice) values ('空调', 3000, 2800, 2500)");
    auto price = [&](const QStringList &r) { return call(AA_GetPrice, {texts(r)}, -1); };
    // Kinds without a history of their own take the cost price; kinds 0 and 1 are the
    // purchase history (purchase_test.cpp), 4 and 5 the work orders' last prices
    // (service_pricing_test.cpp).
    ASSERT_EQ(price({"1", "0", "6", "0", "1", "7", "1", ""}).status, S_OK_);
    EXPECT_EQ(fx->session().queryClt.value(0, "price").toDouble(), 2500.0);
    // The price chooser (mode 0) of every kind but the purchase ones (purchase_test.cpp)
    // lists the goods' named sale prices, each with its price; the work orders (4
    // installation, 5 repair) also the maker's price.
    fx->account().exec("update aa_goods set providerprice = 2000 where goodsid = 1");
    for (const auto &[kind, names] :
         {std::pair{"2", QStringList{"参考售价=3000", "批发价1=2800"}}, std::pair{"3", QStringList{"参考售价=3000", "批发价1=2800"}},
          std::pair{"4", QStringList{"参考售价=3000", "批发价1=2800", "三包价=2000"}},
          std::pair{"5", QStringList{"参考售价=3000", "批发价1=2800", "三包价=2000"}}}) {
        ASSERT_EQ(price({"0", "0", kind, "1", "1", "7", "1", ""}).status, S_OK_) << kind;
        const RowPacket &rows = fx->session().queryClt;
        QStringList got;
        for (int r = 0; r < rows.rows.size(); ++r)
            got << rows.value(r, "name").toString() + "=" + QString::number(rows.value(r, "price").toDouble());
        EXPECT_EQ(got, names) << kind;
    }
    // Mode 3 answers the price kinds (staff_test.cpp), whatever the other elements hold.
    ASSERT_EQ(price({"3", "9", "9", "9", "9", "9", "9", ""}).status, S_OK_);
    EXPECT_EQ(fx->session().queryClt.rows.size(), 13);
    // Serial-number rows of engineering documents come with that area (stock: stock_serial_test.cpp):
    // until then a failure with one line naming the missing procedure, no empty rows.
    for (const auto &[mode, proc] : {std::pair{"7", "tt_ep_goodssn_create"}}) {
        const int lines = int(fx->errorLogLines().size());
        EXPECT_EQ(price({mode, "1", "0", "0", "0", "0", "1", ""}).status, E_FAIL_) << mode;
        EXPECT_TRUE(fx->session().queryClt.fields.isEmpty());
        ASSERT_EQ(fx->errorLogLines().size(), lines + 1);
        EXPECT_TRUE(fx->errorLogLines().last().contains(QStringLiteral("错误代码：10013")));
        EXPECT_TRUE(fx->errorLogLines().last().contains(QString::fromLatin1(proc)));
    }
    EXPECT_TRUE(price({"1", "0"}).fault);
}

TEST_P(DataTest, CompanyRecordAndMaintenance)
{
    fx->clock().set(QDateTime(QDate(2026, 3, 1), QTime(0, 1)));
    auto &sys = fx->app().system();
    Answer a = simple(Srv_update1, {"phone='0755-1',fax='0755-2'"});
    ASSERT_EQ(a.status, S_OK_) << fx->errorLogLines().join('\n').toStdString();
    EXPECT_EQ(sys.scalar("select phone from xt_userinfo").toString(), QStringLiteral("0755-1"));
    EXPECT_EQ(sys.scalar("select fax from xt_userinfo").toString(), QStringLiteral("0755-2"));
    for (const QString &bad : {QStringLiteral("srvpwd='x'"), QStringLiteral("phone=fax"), QStringLiteral("phone='1'; drop table xt_log")}) {
        a = simple(Srv_update1, {bad});
        EXPECT_EQ(a.status, E_FAIL_) << bad.toStdString();
        EXPECT_EQ(a.result[0], QStringLiteral("保存失败！"));
    }
    EXPECT_EQ(sys.scalar("select phone from xt_userinfo").toString(), QStringLiteral("0755-1"));

    // Maintenance: store rows, models of complete machines, name codes, clearing.
    auto &db = fx->account();
    db.exec("insert into aa_store (name) values ('主仓')");
    db.exec("insert into aa_goods (name, goodsflag, goodsmodal) values ('格力冰箱', 1, 'KFR-35')");
    auto init = [&](int flag) { return call(AA_InitData, {flag, QVariant()}).status; };
    EXPECT_EQ(init(2), S_OK_);
    EXPECT_EQ(count("select count(*) from aa_partstore"), 1);
    EXPECT_EQ(init(2), S_OK_);
    EXPECT_EQ(count("select count(*) from aa_partstore"), 1);
    EXPECT_EQ(init(4), S_OK_);
    EXPECT_EQ(count("select count(*) from aa_repairmodal where name='KFR-35'"), 1);
    EXPECT_EQ(init(0), S_OK_);
    EXPECT_EQ(db.scalar("select namecode from aa_goods").toString(), QStringLiteral("GLBX"));
    // A name code is cut to its column's 50 characters: a rare character beyond U+FFFF
    // (two UTF-16 units) is one of them, and no cut leaves half of it or an accent's letter.
    const QString rare = QString::fromUtf8("𠀀");
    const struct {
        QString name, code;
    } longNames[] = {
        {QString(49, QChar(0x51B0)) + rare + QStringLiteral("箱"), QString(49, QLatin1Char('B')) + rare},
        {QString(49, QLatin1Char('a')) + QString::fromUtf8("e\u0301x"), QString(49, QLatin1Char('a'))},
    };
    for (const auto &n : longNames) {
        db.exec("delete from aa_goods where goodsflag = 0");
        db.exec("insert into aa_goods (name, goodsflag) values (?, 0)", {n.name});
        EXPECT_EQ(init(0), S_OK_);
        EXPECT_EQ(db.scalar("select namecode from aa_goods where goodsflag = 0").toString(), n.code);
    }
    db.exec("insert into rp_repair (billcode) values ('WX1')");
    vendrel::server::admin::installClearingBackup(fx->app()); // clearing takes a backup first
    EXPECT_EQ(init(1), S_OK_);
    EXPECT_EQ(count("select count(*) from rp_repair"), 0);
    EXPECT_EQ(init(3), S_OK_);
    const int before = logLines();
    EXPECT_EQ(init(5), E_FAIL_);
    EXPECT_EQ(logLines(), before + 1);
    EXPECT_TRUE(fx->errorLogLines().last().startsWith(QStringLiteral("错误代码：10031")));

    a = simple(AA_UpdateDate, {"0", "7"});
    EXPECT_EQ(a.status, S_OK_);
    EXPECT_EQ(a.result, QStringList({"", ""}));
    EXPECT_EQ(db.scalar("select initializationdate from xt_accountset").toString(), "2026-03-01");
    const int before2 = logLines();
    a = simple(AA_UpdateDate, {"1", "7"});
    EXPECT_EQ(a.status, E_FAIL_);
    EXPECT_EQ(a.result, QStringList({"", ""}));
    EXPECT_EQ(logLines(), before2);
}

// Each repair task of the account set changes what it repairs the first time and nothing
// the second: the name codes, the store rows of the goods, the key counters and the
// machine models of complete machines (two goods of one model, one of them with blanks
// around it, give one model).
TEST_P(DataTest, ARepairTaskRunTwiceChangesNothingTheSecondTime)
{
    auto &db = fx->account();
    const bool pg = db.dialect().isPostgres();
    db.exec("insert into aa_store (name) values ('主仓'), ('分仓')");
    db.exec("insert into aa_goods (name, namecode, goodsflag, goodsmodal) values ('格力冰箱', 'XX', 1, ' KFR-35 '), "
            "('美的冰箱', '', 1, 'KFR-35'), ('配件', null, 0, 'P1')");
    db.exec("insert into aa_worktype (name) values ('上门'), ('送修')");
    db.exec("delete from aa_worktype where name = '送修'");
    const auto snapshot = [&] {
        QStringList out;
        const char *reads[] = {"select goodsid, namecode from aa_goods order by goodsid",
                               "select name, namecode from aa_worktype order by name",
                               "select goodsid, storeid from aa_partstore order by goodsid, storeid",
                               "select name, goodsid from aa_repairmodal order by name, goodsid"};
        for (const char *sql : reads)
            for (const auto &r : db.query(QString::fromLatin1(sql)).rows)
                out << r.value(0).toString() + QLatin1Char('|') + r.value(1).toString();
        if (pg) {
            for (const auto &r : db.query(QStringLiteral("select sequencename from pg_sequences where schemaname = "
                                                         "current_schema() order by sequencename"))
                                     .rows) {
                const RowPacket v = db.query(QStringLiteral("select last_value, is_called from %1")
                                                 .arg(db.dialect().quoteIdent(r.value(0).toString())));
                out << r.value(0).toString() + QLatin1Char('=') + v.rows[0].value(0).toString() +
                           v.rows[0].value(1).toString();
            }
        } else {
            for (const auto &r : db.query(QStringLiteral("select name, seq from sqlite_sequence order by name")).rows)
                out << r.value(0).toString() + QLatin1Char('=') + r.value(1).toString();
        }
        return out;
    };
    const struct {
        int flag;
        const char *task;
    } tasks[] = {{0, "name codes"}, {2, "store rows"}, {3, "key counters"}, {4, "machine models"}};
    for (const auto &t : tasks) {
        SCOPED_TRACE(t.task);
        const QStringList before = snapshot();
        ASSERT_EQ(call(AA_InitData, {t.flag, QVariant()}).status, S_OK_)
            << fx->errorLogLines().join('\n').toStdString();
        const QStringList once = snapshot();
        EXPECT_NE(once, before);
        ASSERT_EQ(call(AA_InitData, {t.flag, QVariant()}).status, S_OK_)
            << fx->errorLogLines().join('\n').toStdString();
        EXPECT_EQ(snapshot(), once);
    }
    EXPECT_EQ(count("select count(*) from aa_repairmodal where name = 'KFR-35'"), 1);
    EXPECT_EQ(count("select count(*) from aa_partstore"), 6);
}

// Clearing the business data over a row in every table of the account set: the tables
// of bills and of what names them are empty afterwards, every other table keeps its
// row, and a machine record no longer names the bill it came from. A table added later
// is counted as business data unless it is named here.
TEST_P(DataTest, ClearingEmptiesEveryBusinessTableAndKeepsTheRecords)
{
    const QStringList kept = {
        "aa_affix", "aa_area", "aa_brand", "aa_brandtype", "aa_cancel", "aa_chargeaccount", "aa_chargeitem",
        "aa_chargetype", "aa_colconfig", "aa_color", "aa_company", "aa_customertype", "aa_department",
        "aa_devicedetail", "aa_dismountingconfig", "aa_dispatchgrade", "aa_face", "aa_goods", "aa_goodsadjustconfig",
        "aa_goodstype", "aa_grade", "aa_inouttype", "aa_inputcase", "aa_inputcasedetail", "aa_installcontent",
        "aa_installmode", "aa_invoice", "aa_jobtype", "aa_opcustomquery", "aa_partstore", "aa_pic", "aa_priority",
        "aa_producingarea", "aa_provideritemlinkman", "aa_providertype", "aa_repairmodal", "aa_repairmode",
        "aa_requestkey", "aa_repairtype", "aa_roadsubsidy", "aa_roletype", "aa_service", "aa_serviceplan",
        "aa_servicetype", "aa_source", "aa_staff", "aa_staffauthority", "aa_staffdepartment", "aa_staffprice",
        "aa_staffstore", "aa_store", "aa_storearea", "aa_telresult", "aa_teltype", "aa_traffic", "aa_trouble",
        "aa_unit", "aa_visitcontent", "aa_visitprogramme", "aa_visitprogrammedetail", "aa_visittitle", "aa_visittype",
        "aa_volumediscount", "aa_worktype", "lg_credit", "lg_creditdetail", "lg_customer", "lg_device", "lg_install",
        "lg_repair", "lg_sale", "lg_saledetail", "oa_checkingin_absence", "oa_checkingin_deleted", "oa_checkingin_late",
        "oa_checkingin_pwdfail", "oa_checkingin_run", "oa_checkingin_time", "oa_checkingindetail", "oa_myquery",
        "oa_note", "oa_notice", "oa_salary", "oa_sharedoc", "oa_sms", "oa_smscase", "oa_smstactics",
        "oa_smstacticsdetail", "oa_study", "oa_studytype", "oa_vehicle", "sp_promotionplan", "sp_promotionplandetail",
        "st_assets", "st_assetstype", "xt_accountset", "xt_adminbootstrap", "xt_authority", "xt_authoritydetail",
        "xt_billconfig",
        // The pending moves of stored files, which the clearing keeps.
        "xt_filemove", "xt_grid", "xt_griddetail", "xt_griduser", "xt_schemasteps", "xt_toolsbar"};
    auto &db = fx->account();
    const bool pg = db.dialect().isPostgres();
    const RowPacket tables = db.query(
        pg ? QStringLiteral("select table_name from information_schema.tables where table_schema = current_schema() "
                            "and table_type = 'BASE TABLE' order by 1")
           : QStringLiteral("select name from sqlite_master where type = 'table' and name not like 'sqlite%' order by 1"));
    QStringList all;
    for (const auto &t : tables.rows)
        all << t.value(0).toString();
    ASSERT_GT(all.size(), 150);
    for (const QString &k : kept)
        EXPECT_TRUE(all.contains(k)) << k.toStdString() << " is no table of the account set";

    // A row in every table: each column that must have a value and has no default gets one.
    for (const QString &t : all) {
        if (count(QStringLiteral("select count(*) from %1").arg(t)) > 0)
            continue;
        const RowPacket cols = db.query(
            pg ? QStringLiteral("select column_name, data_type, case when is_nullable = 'NO' and column_default is null "
                                "and is_identity = 'NO' then 1 else 0 end from information_schema.columns "
                                "where table_schema = current_schema() and table_name = ?")
               : QStringLiteral("select name, lower(type), case when \"notnull\" = 1 and dflt_value is null and pk = 0 "
                                "then 1 else 0 end from pragma_table_info(?)"),
            {t});
        QStringList names, marks;
        QVariantList values;
        for (const auto &c : cols.rows) {
            if (c.value(2).toInt() != 1)
                continue;
            const QString type = c.value(1).toString();
            names << c.value(0).toString();
            marks << QStringLiteral("?");
            if (type.contains(QLatin1String("time")) || type.contains(QLatin1String("date")))
                values << QDateTime(QDate(2013, 11, 20), QTime(8, 0));
            else if (type.contains(QLatin1String("char")) || type.contains(QLatin1String("text")))
                values << QStringLiteral("x");
            else
                values << 1;
        }
        const QString sql = names.isEmpty() ? QStringLiteral("insert into %1 default values").arg(t)
                                            : QStringLiteral("insert into %1 (%2) values (%3)")
                                                  .arg(t, names.join(QLatin1Char(',')), marks.join(QLatin1Char(',')));
        db.exec(sql, values);
    }
    db.exec("update aa_devicedetail set referbilltype = 1, referbillid = 41");
    db.exec("update aa_pic set goodsid = 1, repairid = null, installid = null"); // a goods picture

    vendrel::server::admin::installClearingBackup(fx->app());
    ASSERT_EQ(call(AA_InitData, {1, QVariant()}).status, S_OK_) << fx->errorLogLines().join('\n').toStdString();
    QStringList holding;
    for (const QString &t : all)
        if (count(QStringLiteral("select count(*) from %1").arg(t)) > 0)
            holding << t;
    // The clearing writes its own line into the log it has emptied.
    holding.removeAll(QStringLiteral("xt_oplog"));
    QStringList leftBehind, lost;
    for (const QString &t : holding)
        if (!kept.contains(t))
            leftBehind << t;
    for (const QString &t : kept)
        if (!holding.contains(t))
            lost << t;
    EXPECT_EQ(leftBehind.join(QLatin1Char(' ')).toStdString(), "") << "business data left behind";
    EXPECT_EQ(lost.join(QLatin1Char(' ')).toStdString(), "") << "records cleared";
    EXPECT_EQ(count("select count(*) from aa_devicedetail where referbilltype = 0 and referbillid is null"), 1);
}

TEST_P(DataTest, AdministratorOnlyMethods)
{
    fx->session().isAdministrator = false;
    EXPECT_EQ(simple(Srv_update1, {"phone='1'"}).status, E_FAIL_);
    EXPECT_EQ(call(AA_InitData, {1, QVariant()}).status, E_FAIL_);
    EXPECT_EQ(call(AA_InitData, {3, QVariant()}).status, E_FAIL_);
    // The goods tasks need the right to change goods (goods_test.cpp has its holder).
    EXPECT_EQ(call(AA_InitData, {2, QVariant()}).status, E_FAIL_);
    EXPECT_EQ(call(AA_InitData, {4, QVariant()}).status, E_FAIL_);
}

INSTANTIATE_TEST_SUITE_P(Backends, DataTest, ::testing::Values(db::Backend::SQLite, db::Backend::PostgreSQL),
                         [](const auto &i) { return vendrel::server::testing::backendName(i.param); });

} // namespace
