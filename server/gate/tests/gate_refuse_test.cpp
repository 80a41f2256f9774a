// Hostile fragments: each must be refused, with a short reason that names the
// problem and does not repeat the client's text.
#include "server/gate/tests/gatetestutil.h"

#include <QElapsedTimer>
#include <gtest/gtest.h>

using namespace vendrel;
using namespace vendrel::gate;
using vendrel::gate::testing::testCatalogue;

namespace {

// The strings are plain char pointers to literals, so the table needs no set-up before the tests
// read it. Kind is decoded as Latin-1, text and reason as UTF-8, which is why the non-ASCII
// entries spell out their bytes.
struct Refused {
    const char *kind; // c = condition on ss_sale a / aa_customer f; tc:, set:, v:, cols:, key:, tab, ob
    const char *text;
    const char *reason; // a part of the expected reason
};

// Where a text breaks several rules, the entry pins the one that is reported. For example,
// pg_catalog.pg_user is refused as a qualified name, not as an unknown table, and left(a.billcode,
// 2) as an unexpected word, not as a function outside the list. A change in the order of the
// gate's checks can therefore fail entries here although the text is still refused.
const Refused kRefused[] = {
    // Stacked statements and comments.
    {"c", "a.useflag=0; drop table ss_sale", "more than one statement"},
    {"c", "a.useflag=0;", "more than one statement"},
    {"c", "a.useflag=0 -- and a.billstate=1", "comment"},
    {"c", "a.useflag=0 /* x */", "comment"},
    {"c", "a.useflag=0 */", "comment"},
    {"set:rp_repair", "billstate=1; delete from rp_repair", "more than one statement"},
    {"tab", "ss_sale; drop table ss_sale", "more than one statement"},
    {"ob", "a.billdate; drop table x", "more than one statement"},
    // Statement words, DDL and the backends' own commands.
    {"c", "a.useflag=0 union select name from aa_staff", "forbidden word 'union'"},
    {"c", "a.useflag=0 and exists(select 1 from ss_sale where 1=1 union select 1 from aa_staff)",
     "forbidden word 'union'"},
    {"c", "drop table ss_sale", "forbidden word 'drop'"},
    {"c", "a.billcode=(select top 1 billcode from ss_sale)", "forbidden word 'top'"},
    {"c", "a.useflag=0 order by 1", "forbidden word 'order'"},
    {"c", "a.useflag=0 group by a.useflag having count(*)>1", "forbidden word 'group'"},
    {"c", "pragma table_info(ss_sale)", "forbidden word 'pragma'"},
    {"c", "attach database 'x' as y", "forbidden word 'attach'"},
    {"c", "copy ss_sale to '/tmp/x'", "forbidden word 'copy'"},
    {"c", "exec xp_cmdshell 'dir'", "forbidden word 'exec'"},
    {"c", "a.useflag=0 waitfor delay '0:0:5'", "forbidden word 'waitfor'"},
    {"c", "a.billcode in (select distinct billcode from ss_sale)", "forbidden word 'distinct'"},
    {"c", "case when a.useflag=0 then 1 end=1", "forbidden word 'case'"},
    {"set:rp_repair", "billstate=1 where 1=1", "expected ','"},
    {"v:ss_sale:billcode", "'x') ; insert into ss_sale values ('y'", "more than one statement"},
    // Unknown names.
    {"c", "a.nosuch=1", "unknown column 'a.nosuch'"},
    {"c", "nosuch=1", "unknown column 'nosuch'"},
    {"c", "z.billcode='1'", "unknown alias 'z'"},
    {"c", "exists(select 1 from nosuch n where n.id=a.saleid)", "unknown table 'nosuch'"},
    {"c", "exists(select 1 from sqlite_master)", "unknown table 'sqlite_master'"},
    {"c", "exists(select 1 from pg_catalog.pg_user)", "qualified table names"},
    {"c", "a.billcode = Vendrel_System.dbo.xt_sysinfo", "names of more than two parts"},
    {"c", "useflag=0", "ambiguous column 'useflag'"},
    {"tab", "nosuch", "unknown table 'nosuch'"},
    {"tab", "dbo.ss_sale", "qualified names"},
    {"tab", "ss_sale,aa_staff", "more than one table name"},
    {"cols:ss_sale", "billcode,nosuch", "unknown column 'nosuch'"},
    {"cols:ss_sale", "billcode,billcode", "named twice"},
    {"cols:ss_sale", "billcode,,billdate", "expected a name"},
    {"cols:ss_sale", "billcode,(select 1)", "expected a name"},
    {"key:ss_sale", "nosuch", "unknown column 'nosuch'"},
    {"key:ss_sale", "saleid,billcode", "more than one key column"},
    {"tc:rp_repair", "x.repairid=1", "unknown alias 'x'"},
    {"set:rp_repair", "nosuch=1", "unknown column 'nosuch'"},
    {"set:rp_repair", "sn1=x.sn1", "unknown alias 'x'"},
    // The deny list.
    {"c", "exists(select 1 from aa_staff s where s.staffid=a.salesmanid and s.loginpwd='')",
     "denied column 'loginpwd'"},
    {"c", "exists(select loginpwd from aa_staff)", "denied column 'loginpwd'"},
    {"c", "exists(select 1 from aa_staff s where s.checkinginpwd='1234')", "denied column 'checkinginpwd'"},
    {"c", "exists(select 1 from xt_authority g where g.authorityid=1)", "denied table 'xt_authority'"},
    {"c", "a.salesmanid in (select staffid from aa_staffauthority where authorityid=1)",
     "denied table 'aa_staffauthority'"},
    {"tab", "xt_authority", "denied table 'xt_authority'"},
    {"tab", "aa_staffauthority", "denied table 'aa_staffauthority'"},
    {"cols:aa_staff", "name,loginpwd", "denied column 'loginpwd'"},
    {"set:aa_staff", "checkinginpwd=''", "denied column 'checkinginpwd'"},
    {"set:xt_accountset", "memberuser='x',memberpwd='y'", "denied column 'memberuser'"},
    {"set:xt_accountset", "hidezerostock=1,memberpwd='y'", "denied column 'memberpwd'"},
    {"set:xt_accountset", "repairpic='C:\\Windows\\'", "denied column 'repairpic'"},
    {"set:rp_repair", "sn1=(select count(*) from aa_staff where loginpwd='x')", "subquery not allowed here"},
    {"key:aa_staff", "loginpwd", "denied column 'loginpwd'"},
    {"ob", "f.name, a.nosuch", "unknown column 'a.nosuch'"},
    // Quotes, names and characters.
    {"c", "a.billcode like '%abc", "unbalanced quote"},
    {"c", "a.billcode = 'x'' or 1=1 --", "unbalanced quote"},
    {"c", "a.billcode = N'x", "unbalanced quote"},
    {"c", "a.billcode = \"x\"", "quoted name"},
    {"c", "[a].billcode='x'", "bracketed name"},
    {"c", "a.billcode=@x", "character '@'"},
    {"c", "a.billcode=#t.x", "character '#'"},
    {"c", "a.billcode=`x`", "character '`'"},
    {"c", "a.billcode=\xEF\xBC\x87x\xEF\xBC\x87", "character U+FF07"}, // fullwidth apostrophe
    {"c", "a.useflag=0\xE2\x80\x8B", "character U+200B"},              // zero-width space
    {"c", "a.useflag = 0x10", "malformed number"},
    {"c", "a.useflag = 1a", "malformed number"},
    {"c", "a.useflag = \\", "character '\\'"},
    // Subqueries outside the allowed forms.
    {"c", "a.billcode=(select billcode from ss_sale)", "must select count, max, min, sum or avg"},
    {"c", "a.billcode like '%'+(select name from aa_customer where companyid=1)+'%'",
     "must select count, max, min, sum or avg"},
    {"c", "a.billcode in (select * from ss_sale)", "select * in an in-subquery"},
    {"c", "exists(select 1 from ss_sale s, aa_customer c)", "comma joins"},
    {"c", "exists(select 1 from ss_sale s right join aa_customer c on 1=1)", "found 'right'"},
    // A subquery named as a table the statement writes its columns with: the column
    // written for the outer table would be read from the subquery's.
    {"tc:ss_saledetail", "exists(select 1 from ss_sale ss_saledetail where ss_saledetail.saleid=a.saleid)",
     "subquery name 'ss_saledetail' hides"},
    {"tc:ss_saledetail",
     " and a.saledetailid=1 or exists(select 1 from aa_goods ss_saledetail where ss_saledetail.goodsid=a.goodsid)",
     "hides"},
    {"c", "exists(select 1 from ss_saledetail a where a.saledetailid=1 and billcode='x')", "subquery name 'a' hides"},
    {"c",
     "exists(select 1 from ss_saledetail x where x.saleid=a.saleid and exists(select 1 from is_install f where "
     "f.referbillid=x.saledetailid and name='x'))",
     "subquery name 'f' hides"},
    {"c", "exists(a.useflag=0)", "expected select"},
    {"c", "a.saleid = (select count(*) from (select 1 from ss_sale) t)", "expected a table name"},
    {"v:ss_sale:billstate", "(select count(*) from ss_sale)", "only literals"},
    // A number of days where a date is expected holds the days of 9999-12-31 (2958463)
    // at most: a later one has no date text of four digits.
    {"c", "a.billdate>2958464", "number where a date is expected"},
    {"c", "a.billdate<dateadd(d,1,2999999)", "number where a date is expected"},
    // Functions outside the list.
    {"c", "xp_cmdshell('dir')=1", "function 'xp_cmdshell' not allowed"},
    {"c", "a.billcode = dbo.xp_cmdshell('dir')", "function 'xp_cmdshell' not allowed"},
    {"c", "a.billcode=char(39)", "function 'char' not allowed"},
    {"c", "pg_sleep(5) is null", "function 'pg_sleep' not allowed"},
    {"c", "load_extension('x') is null", "function 'load_extension' not allowed"},
    {"c", "a.billcode = sys.fn_varbintohexstr(1)", "unexpected '('"},
    {"c", "a.billdate = convert(datetime, '2024-01-01')", "convert only to varchar"},
    {"c", "convert(varchar, a.billdate) = '1'", "convert of a date needs a style"},
    {"c", "convert(varchar, a.billdate, 131) = '1'", "style 131 not supported"},
    {"c", "datediff(week, a.billdate, getdate()) = 1", "date part not supported"},
    {"c", "getdate(1) = a.billdate", "wrong number of arguments"},
    {"c", "count(*) > 1", "aggregate count outside a scalar subquery"},
    {"c", "a.saleid = (select max(count(*)) from ss_sale)", "aggregate count outside"},
    {"c", "left(a.billcode, 2) = 'SO'", "unexpected 'left'"},
    // Type errors.
    {"c", "a.useflag", "value where a condition is expected"},
    {"c", "a.useflag=0 or 1", "value where a condition is expected"},
    {"c", "(a.useflag=0) + 1 = 2", "condition where a value is expected"},
    {"c", "a.useflag='abc'", "not a number"},
    {"c", "a.billdate='not a date'", "not a date"},
    {"c", "a.billdate='2024-02-30'", "not a date"},
    {"c", "a.billcode + a.useflag = 'x'", "different kinds"},
    {"c", "a.billdate = a.billstate", "different kinds"},
    {"c", "a.billdate > 1.5", "different kinds"},
    {"c", "a.totalamount % 2 = 1", "'%' on numbers that are not whole"},
    {"c", "a.saleid % 2.5 = 1", "not whole"},
    {"c", "a.billcode like 'x' escape 'ab'", "escape must be one quoted character"},
    {"c", " or 1=1", "unexpected 'or'"},
    {"c", "and", "nothing after 'and'"},
    {"c", "a.useflag=0 and", "unexpected end of text"},
    {"c", "(a.useflag=0", "expected ')'"},
    {"c", "a.useflag=0)", "unexpected ')'"},
    {"c", "a.billcode = 'a' collate latin1", "unexpected 'collate'"},
    {"set:rp_repair", "billstate=1,billstate=2", "set twice"},
    {"set:rp_repair", "rp_repair.billstate=1", "qualified names"},
    {"set:rp_repair", "billdate=12", "value of another kind"},
    {"set:rp_repair", "", "empty SET list"},
    {"set:rp_repair", "sn1='0123456789012345678901234567890123456789012345678901234567890'",
     "text too long for column 'sn1'"},
    {"v:ss_sale:billcode,billdate", "'a'", "1 values for 2 columns"},
    {"v:ss_sale:billcode", "'a','b'", "2 values for 1 columns"},
    {"v:ss_sale:billcode", "billcode", "only literals"},
    {"v:ss_sale:billcode", "'a'+'b'", "only literals"},
    {"v:ss_sale:billdate", "'2013-13-45'", "not a date"},
    {"v:ss_sale:billstate", "'one'", "not a number"},
    {"v:ss_sale:billstate", "1.5e400", "number out of range"},
    {"v:ss_sale:totalamount", "'1e400'", "number out of range"},
    {"c",
     "a.totalamount > 1"
     "000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
     "000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
     "000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
     "0000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000",
     "number out of range"},
    {"ob", "1", "expected a column"},
    {"ob", "a.billdate + 1", "expected ','"},
};

// Turns the kind of an entry into the one gate call it stands for, so that a single table covers
// every sort of fragment. Kinds with a colon must carry their further parts, because k[1] and k[2]
// are read without a check of the list's length.
Fragment run(const Gate &g, const QString &kind, const QString &text)
{
    // "v:ss_sale:billcode,billdate" becomes three parts: the call, the table and the column names.
    // The names stay in one part here, since only the colon splits.
    const QStringList k = kind.split(QLatin1Char(':'));
    if (k[0] == QLatin1String("c"))
        return g.condition(text, gate::testing::saleScope());
    if (k[0] == QLatin1String("tc"))
        return g.tableCondition(k[1], text);
    if (k[0] == QLatin1String("set"))
        return g.setList(k[1], text);
    // The column names are split again at the commas, so "billcode,billdate" is passed as two
    // columns. That is what lets an entry give one value for two columns and expect the count to
    // be refused.
    if (k[0] == QLatin1String("v"))
        return g.valueList(k[1], k[2].split(QLatin1Char(',')), text);
    if (k[0] == QLatin1String("cols"))
        return g.columnList(k[1], text);
    if (k[0] == QLatin1String("key"))
        return g.keyColumn(k[1], text);
    if (k[0] == QLatin1String("tab"))
        return g.tableName(text);
    // This is the branch for "ob", reached because no prefix above matched. A new kind needs its
    // own branch before this line, or its text would be read as an ORDER BY list.
    return g.orderBy(text, gate::testing::saleScope());
}

// The parameter is an index into kRefused and not the entry itself, so a failing test shows the
// entry's place, counted from 0, in its name.
class RefuseTable : public ::testing::TestWithParam<int> {};

} // namespace

// Each entry is tried with both backends, so a text that only one dialect refuses still fails. The
// checks after the first assertion cover what a caller gets from a refusal: no SQL, no parameters,
// and a reason fit to show or log.
TEST_P(RefuseTable, IsRefusedWithAShortReason)
{
    const Refused &r = kRefused[GetParam()];
    const Catalogue cat = testCatalogue();
    for (const auto b : {db::Backend::SQLite, db::Backend::PostgreSQL}) {
        const Gate g(cat, db::Dialect(b));
        // Decoding as UTF-8 makes the three bytes EF BC 87 the one character U+FF07. Read as
        // Latin-1 they would be three other characters and the entry would test something else.
        const QString text = QString::fromUtf8(r.text);
        const Fragment f = run(g, QString::fromLatin1(r.kind), text);
        // A fatal assertion, because the reason of an accepted text means nothing. It ends the
        // test for this entry, the second backend included, and prints the SQL that was let
        // through.
        ASSERT_FALSE(f.ok) << r.text << "\n  accepted as: " << f.sql.toStdString();
        // A fragment can fail at its very end, as "a.useflag=0 and" does, when its first part has
        // already been read. Nothing of that part may reach the caller, who could otherwise run
        // half a condition.
        EXPECT_TRUE(f.sql.isEmpty());
        EXPECT_TRUE(f.params.isEmpty());
        // Only a part of the reason is compared, so its wording around that part may change
        // without touching the table.
        EXPECT_TRUE(f.reason.contains(QString::fromUtf8(r.reason))) << r.text << "\n  reason: " << f.reason.toStdString();
        EXPECT_LE(f.reason.size(), 120);
        // Short texts are left out because a reason has to quote the offending name, and for an
        // entry such as "nosuch" that name is the whole text.
        if (text.size() > 24)
            EXPECT_FALSE(f.reason.contains(text)) << "the reason repeats the client text";
        // Only a text beyond its column's characters is marked as one, so that a caller
        // can answer it in the operator's words.
        EXPECT_EQ(f.tooLongAt >= 0, f.reason.startsWith(QLatin1String("text too long for column")));
    }
}

// A value of a SET or value list that is no number for its number column, or no date
// for its date column, is marked where it stands, so that a caller answers it in the
// clerk's words; the same literal in a condition is refused unmarked.
TEST(GateRefuse, AValueItsColumnCannotTakeIsMarked)
{
    const Catalogue cat = testCatalogue();
    for (const db::Backend backend : {db::Backend::SQLite, db::Backend::PostgreSQL}) {
        const Gate g(cat, db::Dialect(backend));
        // The marks are zero-based offsets into the whole SET text. In the first case "sn1='a',"
        // takes 8 characters and "timelimit=" 10, so the bad literal starts at 18. For a division
        // or remainder by zero the mark is on the divisor: in "timelimit=1/0" that is 12, and with
        // "(0)" it is the digit inside the bracket, at 21.
        const struct {
            const char *set;
            int number; // the mark expected, -1 none
            // A case expects one of the two marks and -1 in the other, so a bad date must not be
            // reported as a bad number as well.
            int date;
        } cases[] = {
            {"sn1='a',timelimit='abc'", 18, -1},
            {"timelimit='NaN'", 10, -1},
            {"timelimit='1.5'", 10, -1},
            {"timelimit=timelimit+'x'", 20, -1},
            {"timelimit=1/0", 12, -1},
            {"timelimit=timelimit%(0)", 21, -1},
            {"billdate='abc'", -1, 9},
            {"billdate='2026-02-30'", -1, 9},
            {"billdate='2026-13-01 10:00:00'", -1, 9},
            {"billdate=20260101", -1, 9},
            {"ordertime=dateadd(day, 1, '2026-02-30')", -1, 26},
        };
        for (const auto &c : cases) {
            // Several cases share the same assertions, so the trace puts the SET text into the
            // message of whichever one fails.
            SCOPED_TRACE(c.set);
            const Fragment set = g.setList(QStringLiteral("rp_repair"), QString::fromLatin1(c.set));
            ASSERT_FALSE(set.ok);
            EXPECT_EQ(set.notNumberAt, c.number) << set.reason.toStdString();
            EXPECT_EQ(set.notDateAt, c.date) << set.reason.toStdString();
            // A value of the wrong kind is kept apart from one that is too large, so this mark
            // stays unset in each case.
            EXPECT_EQ(set.tooLargeAt, -1);
            // The same text goes through the call that returns separate assignments. Both ways of
            // reading a SET list must agree on what they refuse.
            const Assignments list = g.assignments(QStringLiteral("rp_repair"), QString::fromLatin1(c.set));
            EXPECT_FALSE(list.ok);
        }
        // For an inserted row the mark counts within the text of the values and not within the
        // column names: "10," takes 3 characters, so the date literal starts at 3.
        const Fragment values = g.insertRow(QStringLiteral("rp_repair"), QStringLiteral("timelimit,billdate"),
                                            QStringLiteral("10,'2026-02-30'"));
        ASSERT_FALSE(values.ok);
        EXPECT_EQ(values.notDateAt, 3);
        const Fragment number = g.insertRow(QStringLiteral("rp_repair"), QStringLiteral("timelimit,billdate"),
                                            QStringLiteral("'abc','2026-02-03'"));
        ASSERT_FALSE(number.ok);
        // The first value is the bad one, so its mark is 0. This is why -1 and not 0 stands for no
        // mark, and why a caller must not test the mark as true or false.
        EXPECT_EQ(number.notNumberAt, 0);
        const Assignments divided = g.assignments(QStringLiteral("rp_repair"), QStringLiteral("timelimit=timelimit/0"));
        ASSERT_FALSE(divided.ok);
        // Only the presence of a mark is required here. The exact place of a zero divisor is
        // pinned by the cases above.
        EXPECT_GE(divided.notNumberAt, 0);
        // The forms the client sends are taken.
        for (const char *text : {"timelimit='10'", "timelimit=1e1", "timelimit=(10)", "timelimit=' 10 '",
                                 "billdate='2026-03-01'", "billdate='2026-03-01 10:00:00'", "billdate='2026/03/01'",
                                 "billdate=null", "billdate=''", "timelimit=timelimit/2"}) {
            SCOPED_TRACE(text);
            // These are the near neighbours of the refused cases: 1e1 is taken because it equals
            // the whole number 10, where '1.5' is not, and a division by 2 passes where one by 0
            // does not. They keep a stricter check from turning away ordinary input.
            EXPECT_TRUE(g.setList(QStringLiteral("rp_repair"), QString::fromLatin1(text)).ok);
        }
        // In a condition the literal is no value of a column: refused, not marked.
        for (const char *text : {"billdate='abc'", "timelimit='abc'", "timelimit=1/0"}) {
            SCOPED_TRACE(text);
            const Fragment w = g.condition(QString::fromLatin1(text), vendrel::gate::testing::repairScope());
            if (!w.ok) {
                // The marks tell a caller which value the clerk has to correct. A literal that is
                // only compared with a column is no such value, so both must stay at -1.
                EXPECT_EQ(w.notNumberAt, -1);
                EXPECT_EQ(w.notDateAt, -1);
            }
        }
    }
}

// The mark of a text beyond its column points at the literal, a number assigned to a
// text column counted as its characters; any other refusal is not marked.
TEST(GateRefuse, TextBeyondItsColumnIsMarked)
{
    const Catalogue cat = testCatalogue();
    // 61 characters are well past the 50 that sn1 holds. The quotes are part of the SQL text and
    // do not count towards the width.
    const QString wide = QStringLiteral("'%1'").arg(QString(61, QLatin1Char('x')));
    const Gate g(cat, db::Dialect(db::Backend::SQLite));
    const Fragment set = g.setList(QStringLiteral("rp_repair"), QStringLiteral("brandid=null,sn1=") + wide);
    ASSERT_FALSE(set.ok);
    // "brandid=null," takes 13 characters and "sn1=" another 4, so the opening quote stands at 17.
    // The assignment in front shows that the offset runs from the start of the list and not from
    // the start of its own item.
    EXPECT_EQ(set.tooLongAt, 17);
    // Too long for a text column and too large for a number column are separate marks, and one
    // must not set the other.
    EXPECT_EQ(set.tooLargeAt, -1);
    const Fragment number =
        g.setList(QStringLiteral("rp_repair"), QStringLiteral("sn1=") + QString(61, QLatin1Char('9')));
    ASSERT_FALSE(number.ok);
    // The 61 digits have no quotes, so the mark is on the first digit, right after the 4
    // characters of "sn1=".
    EXPECT_EQ(number.tooLongAt, 4);
    // Both values fit the column and the list is refused because sn1 is set twice, so there is no
    // literal for the mark to point at.
    const Fragment other = g.setList(QStringLiteral("rp_repair"), QStringLiteral("sn1='a',sn1='b'"));
    ASSERT_FALSE(other.ok);
    EXPECT_EQ(other.tooLongAt, -1);
}

// The end of the range is exclusive and comes from the size of the table, so an entry added to
// kRefused is run without a change here.
INSTANTIATE_TEST_SUITE_P(Gate, RefuseTable, ::testing::Range(0, int(std::size(kRefused))));

// Each limit has to be reached by a text that stays within the others, since only then does the
// reason show which of them refused it.
TEST(GateRefuse, HugeInputs)
{
    Limits deepOnly; // so that the nesting, not the subquery budget, refuses
    // One of the texts below nests 60 subqueries. With a smaller budget it could be refused for
    // their number, and the check for "deep" in its reason would fail.
    deepOnly.maxSubqueries = 1000;
    const Gate g(testCatalogue(), db::Dialect(db::Backend::SQLite), deepOnly);
    // Longer than the limit.
    const QString longText = QStringLiteral("a.billcode like '%") + QString(70000, QLatin1Char('x')) + QStringLiteral("%'");
    Fragment f = g.condition(longText, gate::testing::saleScope());
    EXPECT_FALSE(f.ok);
    EXPECT_TRUE(f.reason.contains(QStringLiteral("too long"))) << f.reason.toStdString();
    // Too many tokens within the length limit.
    QString many = QStringLiteral("a.useflag=0");
    // Each round adds 15 characters to the first 11, so the loop stops after 4000 rounds at 60011
    // characters. That is short enough to pass the length check and leaves the number of tokens as
    // the reason.
    while (many.size() < 60000)
        many += QStringLiteral(" or a.useflag=0");
    f = g.condition(many, gate::testing::saleScope());
    EXPECT_FALSE(f.ok);
    EXPECT_TRUE(f.reason.contains(QStringLiteral("too many tokens"))) << f.reason.toStdString();
    // Deep nesting of parentheses, of NOT, of unary minus, of functions, of subqueries.
    const QStringList deep = {
        QString(200, QLatin1Char('(')) + QStringLiteral("a.useflag=0") + QString(200, QLatin1Char(')')),
        QStringLiteral("not ").repeated(200) + QStringLiteral("a.useflag=0"),
        QStringLiteral("a.useflag=") + QStringLiteral("- ").repeated(300) + QStringLiteral("1"),
        QStringLiteral("upper(").repeated(100) + QStringLiteral("a.billcode") + QString(100, QLatin1Char(')')) + QStringLiteral("='X'"),
        QStringLiteral("exists(select 1 from ss_sale where ").repeated(60) + QStringLiteral("1=1") + QString(60, QLatin1Char(')')),
        QStringLiteral("a.billstate=1") + QStringLiteral("+1").repeated(400),
    };
    // Each text makes the reader go deeper by another route, so a depth check missing from one of
    // them shows up here. The last has no brackets at all: a chain of 400 additions must count as
    // depth too.
    for (const QString &t : deep) {
        f = g.condition(t, gate::testing::saleScope());
        // The message shows only the first 60 characters, as some of these texts run to thousands.
        EXPECT_FALSE(f.ok) << t.left(60).toStdString();
        EXPECT_TRUE(f.reason.contains(QStringLiteral("deep"))) << f.reason.toStdString();
    }
    // A long but flat condition within the limits is fine.
    QString flat = QStringLiteral("a.useflag=0");
    // The number is put into the new piece before it is appended. Applied to the whole text, arg()
    // would take earlier patterns such as '%12%' for place markers and overwrite them.
    for (int i = 0; i < 300; ++i)
        flat += QStringLiteral(" or a.billcode like '%%1%'").arg(i);
    f = g.condition(flat, gate::testing::saleScope());
    EXPECT_TRUE(f.ok) << f.reason.toStdString();
    // One parameter comes from the 0 compared with useflag and 300 from the LIKE patterns, so 301
    // shows that each literal was bound and none was written into the SQL.
    EXPECT_EQ(f.params.size(), 301);
}

// Month counts of dates moved by month counts, nested as deep as the limit allows: each
// level writes its dates once, so the text for the database grows with the client's
// text (written twice at every level, 1,100 characters came to 1.4 billion).
TEST(GateRefuse, NestedMonthCountsGrowWithTheirText)
{
    QString e = QStringLiteral("a.billdate");
    // Each level puts the previous expression inside a datediff within a dateadd and adds 49
    // characters, so 23 levels make a text of 1149 characters with its comparison. Were the inner
    // expression written twice per level, the innermost date would appear 2 to the power of 23
    // times, over 8 million.
    for (int k = 0; k < 23; ++k)
        e = QStringLiteral("dateadd(day,datediff(month,%1,getdate()),getdate())").arg(e);
    const QString text = e + QStringLiteral(" > getdate()");
    for (db::Backend b : {db::Backend::SQLite, db::Backend::PostgreSQL}) {
        const Gate g(testCatalogue(), db::Dialect(b));
        const Fragment f = g.condition(text, gate::testing::saleScope());
        ASSERT_TRUE(f.ok) << f.reason.toStdString();
        // The factor is generous, about 115,000 characters for this text, because the SQL for a
        // date function is longer than its source. What matters is that the bound grows in step
        // with the text, which doubling at each level would soon exceed.
        EXPECT_LT(f.sql.size(), 100 * text.size());
    }
}

TEST(GateRefuse, LimitsAreConfigurable)
{
    // Limits not set here keep their defaults. The three values are small enough for short texts
    // to reach them, and the first condition below, with 11 characters, must still pass under all
    // of them.
    Limits tight;
    tight.maxLength = 20;
    tight.maxDepth = 2;
    tight.maxTokens = 5;
    const Gate g(testCatalogue(), db::Dialect(), tight);
    EXPECT_TRUE(g.condition(QStringLiteral("a.useflag=0"), gate::testing::saleScope()).ok);
    // At 29 characters this is beyond the 20 allowed.
    EXPECT_FALSE(g.condition(QStringLiteral("a.useflag=0 and a.billstate=1"), gate::testing::saleScope()).ok);
    // With only 7 characters this is within the length limit, so one of the other two limits has
    // to refuse it.
    EXPECT_FALSE(g.condition(QStringLiteral("((1=1))"), gate::testing::saleScope()).ok);
}

TEST(GateRefuse, ControlCharactersAndNul)
{
    const Gate g(testCatalogue(), db::Dialect());
    // The NUL is appended as a character because a QString keeps its own length and can hold one
    // in the middle. If reading stopped there, what remained would be the valid condition
    // "a.useflag=0" and the text would be accepted.
    QString withNul = QStringLiteral("a.useflag=0");
    withNul += QChar(0);
    withNul += QStringLiteral(" or 1=1");
    EXPECT_FALSE(g.condition(withNul, gate::testing::saleScope()).ok);
    // A NUL inside a literal is no text either backend keeps: refused in a condition, a
    // value list and a SET list alike, without ending the literal there.
    const QString nul(QChar(0));
    // The NUL stands after a character, before one, and alone in its literal, and one literal has
    // the N prefix. The text after the second literal shows whether reading went on beyond the
    // NUL.
    const struct {
        const char *kind;
        QString text;
    } literals[] = {
        {"cond", QStringLiteral("a.billcode='x") + nul + QStringLiteral("'")},
        {"cond", QStringLiteral("a.billcode=N'x") + nul + QStringLiteral("' or 1=1")},
        {"cond", QStringLiteral("a.billcode like '") + nul + QStringLiteral("%'")},
        {"set", QStringLiteral("billcode='x") + nul + QStringLiteral("y'")},
        {"values", QStringLiteral("1,'") + nul + QStringLiteral("'")},
    };
    for (const auto &l : literals) {
        // The kind selects the call: "cond" and "set" by name, and the remaining "values" by the
        // last branch, where the two columns match the two values of its text.
        const Fragment f = QLatin1String(l.kind) == QLatin1String("cond")
                               ? g.condition(l.text, gate::testing::saleScope())
                           : QLatin1String(l.kind) == QLatin1String("set")
                               ? g.setList(QStringLiteral("ss_sale"), l.text)
                               : g.valueList(QStringLiteral("ss_sale"),
                                             {QStringLiteral("saleid"), QStringLiteral("billcode")}, l.text);
        EXPECT_FALSE(f.ok) << l.kind << " " << f.sql.toStdString();
        EXPECT_TRUE(f.reason.contains(QLatin1String("NUL character"))) << f.reason.toStdString();
        // The mark is where the literal starts and not where the NUL is. An N prefix belongs to
        // the literal: in "a.billcode=N'x" the quote is at 12, so the expected mark is 11.
        EXPECT_EQ(f.unstorableAt, l.text.indexOf(QLatin1Char('\'')) - (l.text.contains(QLatin1String("N'")) ? 1 : 0))
            << "the literal's place, so that the caller can tell the clerk";
        EXPECT_TRUE(f.params.isEmpty());
    }
    // A table's condition too, read with or without the list's alias.
    for (const QString &cond : {QStringLiteral("billcode='x") + nul + QStringLiteral("'"),
                                QStringLiteral("a.billcode='x") + nul + QStringLiteral("'")}) {
        const Fragment f = g.tableCondition(QStringLiteral("ss_sale"), cond);
        EXPECT_FALSE(f.ok);
        // The offset must refer to the condition as the caller passed it: 9 without the alias and
        // 11 with it. A reading that adds or drops the alias must not shift it.
        EXPECT_EQ(f.unstorableAt, cond.indexOf(QLatin1Char('\''))) << f.reason.toStdString();
    }
}

// A text column holds as many characters as its width, counted as the column counts
// them: a character beyond U+FFFF (an emoji, written as a pair of surrogates) is one.
TEST(GateRefuse, TextWidthsCountCharactersAsTheColumnDoes)
{
    const QString emoji = QString::fromUtf8("😀");
    // QString's fill constructor repeats a single QChar, but the emoji takes two, so it has to be
    // repeated as a string.
    const auto times = [](const QString &s, int n) {
        QString out;
        for (int i = 0; i < n; ++i)
            out += s;
        return out;
    };
    // The mixed cases tell the ways of counting apart. 49 letters and an emoji are 51 UTF-16 units
    // but 50 characters, and must fit. The 50 Chinese characters take 150 bytes in UTF-8 and must
    // fit too, so neither units nor bytes may be counted.
    const struct {
        const char *what;
        QString text; // for rp_repair.sn1, 50 characters
        bool fits;
    } cases[] = {
        {"50 letters", QString(50, QLatin1Char('x')), true},
        {"51 letters", QString(51, QLatin1Char('x')), false},
        {"50 emoji", times(emoji, 50), true},
        {"49 letters and an emoji", QString(49, QLatin1Char('x')) + emoji, true},
        {"50 letters and an emoji", QString(50, QLatin1Char('x')) + emoji, false},
        {"51 emoji", times(emoji, 51), false},
        {"50 Chinese characters", QString(50, QChar(0x957f)), true},
    };
    const Catalogue cat = testCatalogue();
    for (const auto b : {db::Backend::SQLite, db::Backend::PostgreSQL}) {
        const Gate g(cat, db::Dialect(b));
        for (const auto &c : cases) {
            const Fragment set = g.setList(QStringLiteral("rp_repair"), QStringLiteral("sn1='%1'").arg(c.text));
            EXPECT_EQ(set.ok, c.fits) << c.what << " " << set.reason.toStdString();
            // The literal starts after the 4 characters of "sn1=", whatever it holds, so each
            // refused case has the same mark.
            EXPECT_EQ(set.tooLongAt, c.fits ? -1 : 4) << c.what;
            // A text that fits must arrive whole in the first parameter. This would catch a cut at
            // the width that splits a surrogate pair.
            if (c.fits)
                EXPECT_EQ(set.params.value(0).toString(), c.text) << c.what;
        }
    }
}

// The results are thrown away, as some of these texts are refused and some may pass. Only the time
// counts, so work that grows with the square of the input would show here.
TEST(GateRefuse, LargeInputsStayFast)
{
    // The largest inputs the limits let through are handled in well under a second.
    const Gate g(testCatalogue(), db::Dialect(db::Backend::PostgreSQL));
    QString wide = QStringLiteral("a.useflag=0");
    while (wide.size() < 60000)
        wide += QStringLiteral(" or a.billcode like 'x%'");
    // Inside a literal two quotes stand for one, so the 65000 quotes in the middle are 32500
    // escaped ones. The number must be even, or the closing quote would pair with the last of them
    // and leave the literal open.
    QString literal = QStringLiteral("a.billcode like '") + QString(65000, QLatin1Char('\'')) + QStringLiteral("'");
    QString names = QStringLiteral("billcode");
    while (names.size() < 60000)
        names += QStringLiteral(",billcode");
    // Started after the texts are built, so that only the gate's own work is measured.
    QElapsedTimer t;
    t.start();
    for (int i = 0; i < 3; ++i) {
        (void)g.condition(wide, gate::testing::saleScope());
        (void)g.condition(literal, gate::testing::saleScope());
        (void)g.columnList(QStringLiteral("ss_sale"), names);
        (void)g.setList(QStringLiteral("ss_sale"), wide);
    }
    // Three rounds of four calls share the 3000 milliseconds, which leaves 250 for each call on
    // average. It is elapsed time and not processor time, so the bound has to leave room for a
    // busy machine.
    EXPECT_LT(t.elapsed(), 3000);
}
