// SPDX-License-Identifier: GPL-3.0-or-later
// The promotional-visit programmes on both backends, through the calls their list and
// editor send: the programme save with its steps (AA_MutliTB), the step and programme
// deletes (AA_Delete1) and the queries of the tree, the list and the editor's steps.
#include "common/protocol.h"
#include "server/core/testing/methodtest.h"
#include "server/core/testing/serverfixture.h"

#include <gtest/gtest.h>

using namespace vendrel;
using namespace vendrel::server;
using vendrel::server::testing::MethodTest;
using vendrel::server::testing::texts;

namespace {

// Saves, changes, deletes and lists visit programmes through the server's method calls, then
// checks the answer, the rows stored and the error log. The helpers build the text lists of a
// request: step and steps make the step inserts, add and change wrap them with the programme's own
// texts, and save sends the whole as one AA_MutliTB call. Results are read back in two ways,
// straight from the tables through acc() or through AA_Query as the operator acting at that
// moment. A test that switches operator with actAs therefore changes what later calls may do,
// while the direct reads stay unaffected.
const QStringList kRights = {"0102002", "0102003", "0102004", "0102005", "0102006"};

// Holds no state of its own: the acting operator, the session's last query result and the database
// all belong to the base fixture, so the order of calls inside a test matters.
class ProgrammeTest : public MethodTest {
protected:
    // Tests begin as an operator with all five rights; those about missing rights switch to a
    // narrower one themselves.
    void prepare() override { actAs(operatorWith(kRights)); }

    // A step's insert texts as the editor's change lists carry them.
    static QStringList step(int days, const QString &remark)
    {
        // One step is exactly five texts: columns, values, a condition, an empty text and the key
        // column. step(7, "一周") gives the values text 7,'一周'. The remark goes between quotes as it
        // is, so it must not hold a quote itself.
        return {"reminderdate,remark", QStringLiteral("%1,'%2'").arg(days).arg(remark), "visitprogrammedetailid=0", "",
                "visitprogrammedetailid"};
    }
    static QStringList steps(std::initializer_list<QStringList> rows)
    {
        // The steps are laid end to end without separators, so two steps make ten texts and the
        // reader must know the group size.
        QStringList out;
        for (const QStringList &r : rows)
            out << r;
        return out;
    }
    // A new programme: its columns and values, its code's duplicate condition.
    Answer add(const QString &columns, const QString &values, const QString &code, const QStringList &inserts)
    {
        // The fourth text is the duplicate condition: a stored row that matches it makes the save
        // a refusal, as billcode='FA01' does once FA01 exists. The key's value is 0 because the
        // row has none yet.
        const QStringList master = {
            "aa_visitprogramme", columns, values, QStringLiteral("billcode='%1'").arg(code), "编号",
            "visitprogrammeid",  "0"};
        return save(0, 0, master, {}, inserts, {});
    }
    Answer addNamed(const QString &name, const QString &code, const QStringList &inserts)
    {
        // The initials are 'X' for every programme made here; the search test counts on that to
        // match two programmes at once.
        return add("name,namecode,billcode", QStringLiteral("'%1','X','%2'").arg(name, code), code, inserts);
    }
    // A change of programme id: the SET list (empty: the programme stays) and its
    // duplicate condition, the steps inserted and deleted.
    Answer change(qint64 id, const QString &set, const QString &duplicate, const QStringList &inserts,
                  const QStringList &deletes)
    {
        // The same condition serves twice in the list, and the id is sent again as a bare number,
        // so that steps can be tied to the programme even when its own row is not written.
        const QString own = QStringLiteral("visitprogrammeid=%1").arg(id);
        const QStringList update = {"aa_visitprogramme", set, own, duplicate, own, "visitprogrammeid",
                                    QString::number(id)};
        // An empty SET list turns the second flag to 0, which leaves the programme's row alone
        // while the steps are still saved.
        return save(1, set.isEmpty() ? 0 : 1, {}, update, inserts, deletes);
    }
    Answer save(int updateFlag, int updateMaster, const QStringList &master, const QStringList &update,
                const QStringList &inserts, const QStringList &deletes)
    {
        // The insert count is the number of texts divided by five, so a step of another length
        // would shift the ones after it. A delete is a single condition, so its count is the plain
        // list size.
        return call(AA_MutliTB,
                    {updateFlag, updateMaster, texts({"", "", "", "", "", ""}), QVariant(), texts({"0", "4", "1"}),
                     texts(master), texts(update), 1, texts({"aa_visitprogrammedetail"}),
                     texts({QString::number(inserts.size() / 5)}), texts(inserts), texts({"0"}), texts({}),
                     texts({QString::number(deletes.size())}), texts(deletes), QVariant()},
                    15);
    }
    qint64 saved(const QString &name, const QString &code, const QStringList &inserts)
    {
        // EXPECT is used because a gtest ASSERT cannot stand in a function that returns a value.
        // After a failed save without a second result text the id is 0, which the caller's own
        // checks then meet.
        const Answer a = addNamed(name, code, inserts);
        EXPECT_EQ(a.status, S_OK_) << a.result.join('|').toStdString() << log().toStdString();
        return a.result.value(1).toLongLong();
    }
    QStringList days(qint64 programme)
    {
        // Read from the table and ordered by days count, so the expected lists do not depend on
        // the order of insertion: steps 30 and 7 come back as "7:…", "30:…".
        QStringList out;
        for (const auto &r : acc()
                                 .query("select reminderdate, remark from aa_visitprogrammedetail "
                                        "where visitprogrammeid = ? order by reminderdate",
                                        {programme})
                                 .rows)
            out << r.value(0).toString() + QLatin1Char(':') + r.value(1).toString();
        return out;
    }
    qint64 stepId(qint64 programme, int day)
    {
        // The pair of programme and day names one step only because a programme keeps a single
        // step for a days count.
        return acc()
            .scalar("select visitprogrammedetailid from aa_visitprogrammedetail where visitprogrammeid = ? and "
                    "reminderdate = ?",
                    {programme, day})
            .toLongLong();
    }
    QStringList list(int number, const QString &condition, const QString &field)
    {
        // The rows arrive in the session's queryClt, not in the answer, so they are copied out
        // before another query can replace them.
        const Answer a = call(AA_Query, {texts({"0", "0", QString::number(number), "1", condition}), QVariant()}, 1);
        EXPECT_EQ(a.status, S_OK_) << condition.toStdString() << "\n" << log().toStdString();
        QStringList out;
        const RowPacket &rows = fx->session().queryClt;
        const int col = rows.fieldIndex(field);
        for (const auto &r : rows.rows)
            out << r.value(col).toString();
        return out;
    }
    QString log() { return fx->errorLogLines().join('\n'); }
    qint64 rows()
    {
        // Both tables are counted together, so a refused save that left only a programme or only a
        // step behind would still change the sum.
        return count("select count(*) from aa_visitprogramme") + count("select count(*) from aa_visitprogrammedetail");
    }
};

TEST_P(ProgrammeTest, ANewProgrammeIsSavedWithItsStepsUnderItsNewKey)
{
    const Answer a = add("name,namecode,billcode,useflag", "'空调回访','KTHF','FA01',-1", "FA01",
                         steps({step(7, "一周"), step(30, "一月")}));
    ASSERT_EQ(a.status, S_OK_) << a.result.join('|').toStdString() << log().toStdString();
    const qint64 id = a.result.value(1).toLongLong();
    ASSERT_GT(id, 0);
    // The flag was sent as -1 and is stored as 1.
    EXPECT_EQ(acc().scalar("select useflag from aa_visitprogramme where visitprogrammeid = ?", {id}).toInt(), 1);
    EXPECT_EQ(days(id), (QStringList{"7:一周", "30:一月"}));
    // Query 189 gives one row for each step, so a programme of two steps shows its code twice.
    EXPECT_EQ(list(189, QStringLiteral(" a.visitprogrammeid=%1").arg(id), "billcode"), (QStringList{"FA01", "FA01"}));
}

// Every refusal names what is wrong, writes nothing and leaves at most one log line (a
// request that no editor sends, as a step naming its programme itself).
TEST_P(ProgrammeTest, ASaveTheProgrammesRulesRefuseWritesNothing)
{
    saved("冰箱回访", "FA01", steps({step(7, "")}));
    const qint64 before = rows();
    // U+4E00 takes two bytes in GBK, so 25 of them fill 50 bytes and 50 fill 100; the 'X' put in
    // front makes 51 and 101, one over the limit.
    const QString fifty = QString(25, QChar(0x4E00)), hundred = QString(50, QChar(0x4E00));
    struct Case {
        const char *what;
        QString columns, values, code;
        QStringList inserts;
        bool stored;
    };
    // The one case that is stored must stay last: it adds a programme and two steps, and the
    // refusals are compared with a count taken once before the loop. It also shows that a days
    // count of 0 or -3 is accepted.
    const Case cases[] = {
        {"a code in use", "name,namecode,billcode", "'别的','B','FA01'", "FA01", steps({step(7, "")}), false},
        {"no name", "namecode,billcode", "'B','FA02'", "FA02", steps({step(7, "")}), false},
        {"a blank code", "name,namecode,billcode", "'别的','B',''", "", steps({step(7, "")}), false},
        {"a code of 51 bytes", "name,namecode,billcode", "'别的','B','X" + fifty + "'", "X" + fifty,
         steps({step(7, "")}), false},
        {"a name of 101 bytes", "name,namecode,billcode", "'X" + hundred + "','B','FA03'", "FA03", steps({step(7, "")}),
         false},
        {"two steps of the same days", "name,namecode,billcode", "'别的','B','FA04'", "FA04",
         steps({step(7, "a"), step(7, "b")}), false},
        {"a step naming its programme",
         "name,namecode,billcode",
         "'别的','B','FA05'",
         "FA05",
         {"visitprogrammeid,reminderdate", "1,9", "visitprogrammedetailid=0", "", "visitprogrammedetailid"},
         false},
        {"a code of 50 bytes and a name of 100", "name,namecode,billcode", "'" + hundred + "','B','" + fifty + "'",
         fifty, steps({step(0, ""), step(-3, "之前")}), true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const int lines = logLines();
        const Answer a = add(c.columns, c.values, c.code, c.inserts);
        EXPECT_EQ(a.status == S_OK_, c.stored) << a.result.join('|').toStdString();
        if (!c.stored) {
            EXPECT_FALSE(a.result.value(0).isEmpty());
            EXPECT_EQ(rows(), before);
        }
        EXPECT_LE(logLines(), lines + 1) << log().toStdString();
    }
}

TEST_P(ProgrammeTest, AChangeOfOnlyStepsLeavesTheProgrammeAndMovesADaysCount)
{
    const qint64 id = saved("冰箱回访", "FA01", steps({step(7, "一周"), step(30, "一月")}));
    // Changed behind the editor's back: if the save of steps wrote the programme's row again, this
    // value would be lost.
    acc().exec("update aa_visitprogramme set namecode = 'KEPT' where visitprogrammeid = ?", {id});
    // Day 30 is deleted and inserted in one save, which passes only if the rule of one step a day
    // is judged with the deletes taken into account. The condition visitprogrammeid<0 matches no
    // row, so no duplicate is found.
    const Answer a = change(id, {}, "visitprogrammeid<0", steps({step(30, "新的"), step(90, "三月")}),
                            {QStringLiteral("visitprogrammedetailid=%1").arg(stepId(id, 30))});
    ASSERT_EQ(a.status, S_OK_) << a.result.join('|').toStdString() << log().toStdString();
    EXPECT_EQ(days(id), (QStringList{"7:一周", "30:新的", "90:三月"}));
    EXPECT_EQ(acc().scalar("select namecode from aa_visitprogramme where visitprogrammeid = ?", {id}).toString(),
              "KEPT");

    ASSERT_EQ(change(id, "name='洗衣机回访',namecode='XYJHF',useflag=0", "visitprogrammeid<0", {}, {}).status, S_OK_)
        << log().toStdString();
    EXPECT_EQ(list(188, QStringLiteral("a.useflag=0"), "name"), QStringList{"洗衣机回访"});
}

TEST_P(ProgrammeTest, AChangeKeepsToItsOwnStepsAndAFreeCode)
{
    const qint64 mine = saved("冰箱回访", "FA01", steps({step(7, "")}));
    // The second programme supplies a code already taken and a step that the first may not touch.
    const qint64 other = saved("空调回访", "FA02", steps({step(7, "")}));
    const qint64 before = rows();
    struct Case {
        const char *what;
        QString set, duplicate;
        QStringList inserts, deletes;
    };
    const Case cases[] = {
        {"another programme's code", "billcode='FA02'", "billcode='FA02'", {}, {}},
        {"another programme's step",
         {},
         "visitprogrammeid<0",
         {},
         {QStringLiteral("visitprogrammedetailid=%1").arg(stepId(other, 7))}},
        {"a days count the programme has", {}, "visitprogrammeid<0", steps({step(7, "again")}), {}},
        {"an emptied name", "name=''", "visitprogrammeid<0", {}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const int lines = logLines();
        const Answer a = change(mine, c.set, c.duplicate, c.inserts, c.deletes);
        EXPECT_NE(a.status, S_OK_);
        EXPECT_FALSE(a.result.value(0).isEmpty());
        EXPECT_LE(logLines(), lines + 1) << log().toStdString();
    }
    EXPECT_EQ(rows(), before);
    // A row count cannot show an overwritten code, so the code is read back as well.
    EXPECT_EQ(list(188, QStringLiteral(" a.visitprogrammeid=%1").arg(mine), "billcode"), QStringList{"FA01"});
}

// 删除 takes one step and leaves its programme, also without steps; 全部删除 takes every
// step and then the current programme.
TEST_P(ProgrammeTest, StepsAndProgrammesAreDeletedByTheDeleteRight)
{
    const qint64 a = saved("冰箱回访", "FA01", steps({step(7, "")}));
    const qint64 b = saved("空调回访", "FA02", steps({step(7, ""), step(30, "")}));
    const qint64 clerk = operatorWith({"0102002", "0102003", "0102004"});
    const qint64 manager = operatorWith(kRights);
    // The call runs as whoever acts when it is made, so the same lambda serves the clerk and the
    // manager.
    const auto del = [&](const QString &table, const QString &condition) {
        return simple(AA_Delete1, {table, condition});
    };
    actAs(clerk);
    EXPECT_NE(del("aa_visitprogrammedetail", QStringLiteral("visitprogrammedetailid=%1").arg(stepId(a, 7))).status,
              S_OK_);
    EXPECT_NE(del("aa_visitprogramme", QStringLiteral("visitprogrammeid=%1").arg(a)).status, S_OK_);
    actAs(manager);
    ASSERT_EQ(del("aa_visitprogrammedetail", QStringLiteral("visitprogrammedetailid=%1").arg(stepId(a, 7))).status,
              S_OK_)
        << log().toStdString();
    EXPECT_EQ(list(188, QStringLiteral("a.useflag=0"), "name"), (QStringList{"冰箱回访", "空调回访"}));
    // The programme without steps is absent from 189 but still listed by 188; the other one
    // appears once for each of its two steps.
    EXPECT_EQ(list(189, QString(), "visitprogrammeid"), (QStringList{QString::number(b), QString::number(b)}));

    // An empty condition takes the steps of every programme, not just the current one's.
    ASSERT_EQ(del("aa_visitprogrammedetail", QString()).status, S_OK_) << log().toStdString();
    ASSERT_EQ(del("aa_visitprogramme", QStringLiteral("visitprogrammeid=%1").arg(b)).status, S_OK_)
        << log().toStdString();
    EXPECT_EQ(list(188, QString(), "name"), QStringList{"冰箱回访"});
    EXPECT_EQ(count("select count(*) from aa_visitprogrammedetail"), 0);

    // A programme deleted on its own takes its steps along.
    const qint64 c = saved("洗衣机回访", "FA03", steps({step(3, "")}));
    ASSERT_EQ(del("aa_visitprogramme", QStringLiteral("visitprogrammeid=%1").arg(c)).status, S_OK_)
        << log().toStdString();
    EXPECT_EQ(count("select count(*) from aa_visitprogrammedetail"), 0);
}

TEST_P(ProgrammeTest, NoRightNoSave)
{
    actAs(operatorWith({"0102002"}));
    EXPECT_NE(addNamed("冰箱回访", "FA01", steps({step(7, "")})).status, S_OK_);
    EXPECT_EQ(rows(), 0);
}

// The list's conditions: a programme node, the search over code, name, remark and
// initials, with and without a node.
TEST_P(ProgrammeTest, TheListIsSearchedByTheNodeAndTheText)
{
    const qint64 a = saved("冰箱回访", "FA01", steps({step(7, "上门"), step(30, "电话")}));
    saved("空调回访", "KT02", steps({step(7, "电话")}));
    // QString::arg replaces all four %1 marks with the same text and keeps the outer percent
    // signs, so "电话" becomes '%电话%'. An empty text becomes '%%', which matches any name.
    const QString search = QStringLiteral(" and (b.billcode like '%%1%' or b.name like '%%1%' or a.remark like '%%1%' "
                                          "or b.namecode like '%%1%')");
    const QString node = QStringLiteral("a.visitprogrammeid=%1").arg(a);
    struct Case {
        QString condition;
        int rows;
    };
    // Three steps exist, two under the node and one outside it. "电话" is the remark of one step in
    // each programme, hence 2 without the node and 1 with it. 1=1 stands where the node would,
    // since the search text begins with "and".
    const Case cases[] = {
        {QString(), 3},
        {" " + node, 2},
        {"1=1" + search.arg("电话"), 2},
        {node + search.arg("电话"), 1},
        {node + search.arg(QString()), 2},
        {"1=1" + search.arg("KT"), 1},
        {"1=1" + search.arg("X"), 3}, // the initials of both
        {node + search.arg("空调"), 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(list(189, c.condition, "visitprogrammedetailid").size(), c.rows) << c.condition.toStdString();
}

// Each test runs once per backend, with the backend's name in the test's name.
INSTANTIATE_TEST_SUITE_P(Backends, ProgrammeTest, ::testing::Values(db::Backend::SQLite, db::Backend::PostgreSQL),
                         [](const auto &info) { return vendrel::server::testing::backendName(info.param); });

} // namespace
