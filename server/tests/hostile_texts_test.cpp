// SPDX-License-Identifier: GPL-3.0-or-later
// Texts a hostile or careless client writes, on both backends: a text is stored and read
// back exactly up to its column's characters (an emoji one character, as the column
// counts it), and refused beyond them in the operator's words; a NUL, which neither
// backend keeps, is refused on every road; a code or a list's name holding a line break
// or another control character is refused. A refusal writes nothing and at most one
// error-log line.
#include "common/protocol.h"
#include "server/core/testing/methodtest.h"

#include <gtest/gtest.h>

using namespace vendrel;
using namespace vendrel::server;
using vendrel::server::testing::MethodTest;
using vendrel::server::testing::texts;

namespace {

const QString kTooLong = QStringLiteral("输入内容太长，请重新输入！");

QString quoted(QString s)
{
    s.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + s + QLatin1Char('\'');
}

QString emoji(int n)
{
    QString s;
    for (int i = 0; i < n; ++i)
        s += QString::fromUtf8("😀");
    return s;
}

class HostileTexts : public MethodTest {
protected:
    void prepare() override
    {
        kept = QString::number(
            acc().insert("insert into aa_worktype (name, remark) values ('上门', 'kept')", {}, "worktypeid"));
        acc().exec("insert into aa_trouble (tablecode, name) values ('A01', '不制冷')");
    }
    // What the rows hold: any write that was refused leaves it as prepare() made it.
    QString rows()
    {
        QStringList out;
        for (const char *sql : {"select name, remark from aa_worktype order by worktypeid",
                                "select tablecode, name from aa_trouble order by troubleid",
                                "select mobile, content from oa_sms order by smsid"})
            for (const auto &r : acc().query(QString::fromLatin1(sql)).rows)
                out << r.value(0).toString() + QLatin1Char('|') + r.value(1).toString();
        return out.join(QLatin1Char('\n'));
    }
    QString kept;
};

// A remark of 100 characters (varchar(100)) whatever they are, added or changed.
TEST_P(HostileTexts, ATextFillsItsColumnsCharactersAndIsReadBackExactly)
{
    const struct {
        const char *what;
        QString remark;
        bool fits;
    } cases[] = {
        {"100 emoji", emoji(100), true},
        {"99 letters and an emoji", QString(99, QLatin1Char('x')) + emoji(1), true},
        {"50 Chinese characters and 50 emoji", QString(50, QChar(0x957f)) + emoji(50), true},
        {"101 emoji", emoji(101), false},
        {"100 letters and an emoji", QString(100, QLatin1Char('x')) + emoji(1), false},
    };
    int n = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const QString name = QStringLiteral("类别%1").arg(++n);
        const QString before = rows();
        const int lines = logLines();
        Answer a = simple(AA_Insert1,
                          {"aa_worktype", "name,remark", quoted(name) + "," + quoted(c.remark), "", "", "worktypeid"});
        EXPECT_EQ(a.status, c.fits ? S_OK_ : E_FAIL_);
        EXPECT_EQ(a.result.value(0), c.fits ? QString() : kTooLong);
        const QString row = "worktypeid=" + kept;
        const Answer changed = simple(AA_Update1, {"aa_worktype", "remark=" + quoted(c.remark), row, "", row, "0"});
        EXPECT_EQ(changed.status, c.fits ? S_OK_ : E_FAIL_);
        EXPECT_EQ(changed.result.value(0), c.fits ? QString() : kTooLong);
        EXPECT_EQ(logLines(), lines) << fx->errorLogLines().join('\n').toStdString();
        if (!c.fits) {
            EXPECT_EQ(rows(), before);
            continue;
        }
        EXPECT_EQ(acc().scalar("select remark from aa_worktype where name = ?", {name}).toString(), c.remark);
        EXPECT_EQ(acc().scalar("select remark from aa_worktype where worktypeid = " + kept).toString(), c.remark);
    }
}

// A remark the SET list computes (an opinion appended to the stored ones, again and
// again) is held to the column's 100 characters as a typed one is: beyond them the
// change is the clerk's to mend, answered in his words, nothing written and nothing
// logged, on both backends (SQLite would have stored it, PostgreSQL failed the save).
TEST_P(HostileTexts, AComputedTextBeyondItsColumnIsTheClerksToMend)
{
    const QString row = "worktypeid=" + kept;
    const QString entry = QStringLiteral("(检查%1)").arg(emoji(6)); // 10 characters
    const QString append = "remark=isnull(remark,'')+" + quoted(entry);
    acc().exec("update aa_worktype set remark = null where worktypeid = " + kept);
    QString expected;
    for (int i = 1; i <= 11; ++i) {
        SCOPED_TRACE(i);
        const int lines = logLines();
        const Answer a = simple(AA_Update1, {"aa_worktype", append, row, "", row, "0"});
        const bool fits = i <= 10;
        EXPECT_EQ(a.status, fits ? S_OK_ : E_FAIL_);
        EXPECT_EQ(a.result.value(0), fits ? QString() : kTooLong);
        EXPECT_EQ(logLines(), lines) << fx->errorLogLines().join('\n').toStdString();
        if (fits)
            expected += entry;
        EXPECT_EQ(acc().scalar("select remark from aa_worktype where worktypeid = " + kept).toString(), expected);
    }
}

// A NUL in a text, on the generic writes (a value, a SET list, a condition), a bill
// list's search and the SMS queue, which binds its texts itself: refused before anything
// is written, one log line at most. A write tells the clerk his text holds what cannot be
// kept, as it tells him of a control character in a code, and logs nothing.
TEST_P(HostileTexts, ATextHoldingANulIsRefusedOnEveryRoad)
{
    const QString nul = QStringLiteral("a") + QChar(0) + QStringLiteral("b");
    const QString row = "worktypeid=" + kept;
    const QString illegal = QStringLiteral("输入内容含有非法字符，请重新输入！");
    const struct {
        const char *what;
        std::function<Answer()> send;
        bool write;
    } roads[] = {
        {"a value",
         [&] {
             return simple(AA_Insert1, {"aa_worktype", "name,remark", "'新类别'," + quoted(nul), "", "", "worktypeid"});
         },
         true},
        {"a SET list",
         [&] {
             return simple(AA_Update1, {"aa_worktype", "remark=" + quoted(nul), row, "", row, "0"});
         },
         true},
        {"a condition",
         [&] {
             const QString where = "remark=" + quoted(nul) + " or " + row;
             return simple(AA_Update1, {"aa_worktype", "remark='x'", where, "", where, "0"});
         },
         true},
        {"a list's search",
         [&] {
             return simple(AA_Query,
                           {"1", "0", "122", "1",
                            " and exists (select 1 from aa_staff s where s.staffid = a.staffid and s.name = " +
                                quoted(nul) + ")"});
         },
         false},
        {"an SMS text",
         [&] {
             return call(OA_Mysms, {texts({"0", "0", "1", nul, "1", "0"}), texts({"13800000000"}), QVariant()});
         },
         true},
        {"an SMS number",
         [&] {
             return call(OA_Mysms, {texts({"0", "0", "1", "您好", "1", "0"}), texts({nul}), QVariant()});
         },
         true},
    };
    for (const auto &r : roads) {
        SCOPED_TRACE(r.what);
        const QString before = rows();
        const int lines = logLines();
        const Answer a = r.send();
        EXPECT_EQ(a.status, E_FAIL_);
        EXPECT_LE(logLines(), lines + (r.write ? 0 : 1)) << fx->errorLogLines().join('\n').toStdString();
        EXPECT_EQ(rows(), before);
        if (r.write)
            EXPECT_EQ(a.result.value(0), illegal);
        for (const QString &line : fx->errorLogLines().mid(lines))
            EXPECT_TRUE(line.contains(QLatin1String("NUL character"))) << line.toStdString();
    }
}

// Codes and a list's names are one line: a line break, a tab or another control
// character in one is refused, added or changed; blanks inside it are kept, and trailing
// ones do not make another code.
TEST_P(HostileTexts, ACodeOrANameHoldingALineBreakIsRefused)
{
    const QString trouble = QString::number(acc().scalar("select troubleid from aa_trouble").toLongLong());
    const char *const kIllegal = "输入内容含有非法字符，请重新输入！";
    const struct {
        const char *what;
        const char *table;
        const char *column;
        QString text;
        const char *message; // empty: written
    } cases[] = {
        {"a code with a line break", "aa_trouble", "tablecode", QStringLiteral("A\n02"), kIllegal},
        {"a code ending in a line break", "aa_trouble", "tablecode", QStringLiteral("A02\r\n"), kIllegal},
        {"a code with a tab", "aa_trouble", "tablecode", QStringLiteral("A\t02"), kIllegal},
        {"a code with an escape", "aa_trouble", "tablecode", QStringLiteral("A\x1b[2J"), kIllegal},
        {"a code with a line separator", "aa_trouble", "tablecode", QStringLiteral("A") + QChar(0x2028), kIllegal},
        {"a name with a line break", "aa_worktype", "name", QStringLiteral("上门\n服务"), kIllegal},
        {"a code with trailing blanks", "aa_trouble", "tablecode", QStringLiteral("A01 "),
         "【编号】已存在，请重新输入！"},
        {"a code with a blank inside", "aa_trouble", "tablecode", QStringLiteral("A 02"), ""},
    };
    int n = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const bool codes = QLatin1String(c.table) == QLatin1String("aa_trouble");
        const QString other = codes ? QStringLiteral("name") : QStringLiteral("remark");
        const QString key = codes ? QStringLiteral("troubleid") : QStringLiteral("worktypeid");
        const QString before = rows();
        const int lines = logLines();
        const Answer a = simple(AA_Insert1, {c.table, QString::fromLatin1(c.column) + "," + other,
                                             quoted(c.text) + ",'x" + QString::number(++n) + "'", "", "编号", key});
        EXPECT_EQ(a.status, *c.message ? E_FAIL_ : S_OK_);
        EXPECT_EQ(a.result.value(0), QString::fromUtf8(c.message));
        if (QString::fromUtf8(c.message) != QString::fromUtf8(kIllegal))
            continue;
        const QString row = key + "=" + (codes ? trouble : kept);
        const Answer changed =
            simple(AA_Update1, {c.table, QString::fromLatin1(c.column) + "=" + quoted(c.text), row, "", row, "0"});
        EXPECT_EQ(changed.status, E_FAIL_);
        EXPECT_EQ(changed.result.value(0), QString::fromUtf8(c.message));
        EXPECT_EQ(rows(), before);
        EXPECT_EQ(logLines(), lines) << "a text the clerk mends is not logged";
    }
    EXPECT_EQ(count("select count(*) from aa_trouble where tablecode = 'A 02'"), 1);
}

// A code or a list's name pasted from a web page or a chat may carry invisible format
// characters: a zero-width space, a soft hyphen, a direction mark, a byte-order mark. They
// are dropped, so that the code is the one it reads as: taken when that one is, found as
// it reads. A zero-width joiner, which binds an emoji sequence, stays; a text of nothing
// else is kept as sent.
TEST_P(HostileTexts, InvisibleCharactersOfACodeOrANameAreDropped)
{
    const QString trouble = QString::number(acc().scalar("select troubleid from aa_trouble").toLongLong());
    const QString taken = QStringLiteral("【编号】已存在，请重新输入！");
    const QString family = QString::fromUtf8("👨\u200D👩\u200D👧");
    const struct {
        const char *what;
        QString code;
        QString message; // empty: written, as `stored`
        QString stored;
    } cases[] = {
        {"a zero-width space before a code on file", QString::fromUtf8("\u200BA01"), taken, {}},
        {"a byte-order mark and a trailing blank", QString::fromUtf8("\uFEFFA01 "), taken, {}},
        {"a direction mark inside", QString::fromUtf8("A0\u200F1"), taken, {}},
        {"a soft hyphen in a new code", QString::fromUtf8("B\u00AD01"), {}, QStringLiteral("B01")},
        {"a word joiner and an override", QString::fromUtf8("\u2060C\u202E01"), {}, QStringLiteral("C01")},
        {"an emoji family keeps its joiners", QStringLiteral("D") + family, {}, QStringLiteral("D") + family},
    };
    int n = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const QString before = rows();
        const int lines = logLines();
        const Answer a =
            simple(AA_Insert1, {"aa_trouble", "tablecode,name", quoted(c.code) + ",'故障" + QString::number(++n) + "'",
                                "", "编号", "troubleid"});
        EXPECT_EQ(a.result.value(0), c.message);
        EXPECT_EQ(logLines(), lines) << fx->errorLogLines().join('\n').toStdString();
        if (!c.message.isEmpty()) {
            EXPECT_EQ(a.status, E_FAIL_);
            EXPECT_EQ(rows(), before);
            continue;
        }
        ASSERT_EQ(a.status, S_OK_);
        EXPECT_EQ(count("select count(*) from aa_trouble where tablecode = " + quoted(c.stored)), 1);
    }
    // A change is kept as it reads too: the code on file is taken, a new one stored so.
    const QString row = "troubleid=" + trouble;
    const Answer same =
        simple(AA_Update1, {"aa_trouble", "tablecode=" + quoted(QString::fromUtf8("B01\u200B")), row, "", row, "0"});
    EXPECT_EQ(same.status, E_FAIL_);
    const Answer changed =
        simple(AA_Update1, {"aa_trouble", "tablecode=" + quoted(QString::fromUtf8("\u200EE01")), row, "", row, "0"});
    EXPECT_EQ(changed.status, S_OK_) << changed.result.value(0).toStdString();
    EXPECT_EQ(acc().scalar("select tablecode from aa_trouble where " + row).toString(), QStringLiteral("E01"));
    // A list's name as it reads: the work type on file.
    const Answer name =
        simple(AA_Insert1, {"aa_worktype", "name,remark", quoted(QString::fromUtf8("上\u200B门")) + ",'x'", "", "名称",
                            "worktypeid"});
    EXPECT_EQ(name.status, E_FAIL_);
    EXPECT_EQ(count("select count(*) from aa_worktype"), 1);
}

} // namespace

INSTANTIATE_TEST_SUITE_P(Backends, HostileTexts, ::testing::Values(db::Backend::SQLite, db::Backend::PostgreSQL),
                         [](const auto &info) { return vendrel::server::testing::backendName(info.param); });
