// The numbered query catalogue: every entry runs on an empty account set on both
// backends with the columns its clients read; paging answers exact counts; a
// client's condition is checked against the entry's aliases.
#include "common/protocol.h"
#include "server/core/testing/methodtest.h"
#include "server/queries/catalogue.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace vendrel;
using namespace vendrel::server;
using vendrel::server::testing::MethodTest;

namespace {

class QueriesTest : public MethodTest {
protected:
    // search: its name and text, or nothing.
    Answer query(int paged, int mode, int number, int page, const QString &condition, const QStringList &search = {})
    {
        return simple(AA_Query, QStringList{QString::number(paged), QString::number(mode), QString::number(number),
                                            QString::number(page), condition} +
                                    search);
    }
};

TEST_P(QueriesTest, EveryEntryRunsWithItsColumns)
{
    const QList<int> numbers = queries::Catalogue::instance().numbers();
    for (int n : {20, 35, 47, 61, 74, 75, 89, 107, 109, 116, 133, 142, 145, 146, 147, 151, 153, 187, 192, 203, 26, 27,
                  28, 29, 30, 181})
        EXPECT_TRUE(numbers.contains(n)) << "query " << n << " is missing";
    for (int n : numbers) {
        const queries::Entry *e = queries::Catalogue::instance().find(n);
        for (int mode : {0, 1}) {
            for (int paged : {0, 1}) {
                // An entry that answers through its searches only runs its first.
                const QStringList search =
                    e->searchOnly ? QStringList{e->searches.first().name, QStringLiteral("x")} : QStringList{};
                const Answer a = query(paged, mode, n, 1, QString(), search);
                ASSERT_EQ(a.status, S_OK_) << "query " << n << " mode " << mode << " paged " << paged << ": "
                                           << fx->errorLogLines().join(QLatin1Char('\n')).toStdString();
                const RowPacket &rows = fx->session().queryClt;
                for (const QString &col : e->columns)
                    EXPECT_GE(rows.fieldIndex(col), 0) << "query " << n << " lacks column " << col.toStdString();
                for (const FieldDesc &f : rows.fields)
                    EXPECT_FALSE(f.name.contains(QLatin1String("pwd")) && f.name != QLatin1String("memberpwd"))
                        << "query " << n << " hands out " << f.name.toStdString();
            }
        }
    }
}

// The Chinese texts a statement writes into its rows (a bill's 未审核 and 已审核) reach
// the client as they are spelt, never read byte by byte as Latin-1 letters.
TEST_P(QueriesTest, TheTextsOfEveryStatementKeepTheirChinese)
{
    for (const int n : queries::Catalogue::instance().numbers()) {
        const queries::Entry *e = queries::Catalogue::instance().find(n);
        for (const QString &text : {e->select, e->from, e->orderBy, e->mode1Select})
            EXPECT_FALSE(std::any_of(text.cbegin(), text.cend(),
                                     [](QChar c) { return c.unicode() >= 0x80 && c.unicode() <= 0xff; }))
                << "query " << n << ": " << text.toStdString();
    }
    fx->account().exec(QStringLiteral("insert into st_assetsin (billcode, billstate) values ('ZC1', 0), ('ZC2', 1)"));
    ASSERT_EQ(query(0, 0, 183, 1, QStringLiteral(" and a.billcode like 'ZC%'")).status, S_OK_);
    const RowPacket &rows = fx->session().queryClt;
    ASSERT_EQ(rows.rows.size(), 2);
    QStringList states;
    for (int r = 0; r < rows.rows.size(); ++r)
        states << rows.value(r, QStringLiteral("by_billstate")).toString();
    QStringList expected{QStringLiteral("已审核"), QStringLiteral("未审核")};
    states.sort();
    expected.sort();
    EXPECT_EQ(states, expected);
}

TEST_P(QueriesTest, PagesAndCountsAreExact)
{
    auto &db = fx->account();
    db.exec(QStringLiteral("update xt_accountset set pagecount = 3"));
    for (int i = 1; i <= 7; ++i)
        db.exec(QStringLiteral("insert into aa_worktype (name, useflag) values (?, ?)"),
                {QStringLiteral("类型%1").arg(i), i % 2});
    struct Case {
        int paged, page;
        QString condition;
        QString pages, records;
        int rows;
        QString firstName;
    } cases[] = {
        {1, 1, QString(), "3", "7", 3, "类型1"},
        {1, 3, QString(), "3", "7", 1, "类型7"},
        {1, 4, QString(), "3", "7", 0, QString()},
        {1, 1, " and a.useflag=0", "1", "3", 3, "类型2"},
        {1, 2, " a.name like '%类型%' and a.useflag=1", "2", "4", 1, "类型7"},
        {0, 1, QString(), QString(), QString(), 7, "类型1"},
        {1, 1, " and a.name='无'", "0", "0", 0, QString()},
    };
    for (const Case &c : cases) {
        const Answer a = query(c.paged, 0, 20, c.page, c.condition);
        ASSERT_EQ(a.status, S_OK_) << c.condition.toStdString();
        ASSERT_EQ(a.result.size(), 3);
        EXPECT_EQ(a.result[0], c.pages) << c.condition.toStdString();
        EXPECT_EQ(a.result[1], c.records) << c.condition.toStdString();
        const RowPacket &rows = fx->session().queryClt;
        EXPECT_EQ(rows.rows.size(), c.rows) << c.condition.toStdString() << " page " << c.page;
        EXPECT_GE(rows.fieldIndex(QStringLiteral("worktypeid")), 0);
        if (!c.firstName.isEmpty() && !rows.rows.isEmpty())
            EXPECT_EQ(rows.value(0, QStringLiteral("name")).toString(), c.firstName);
    }
}

TEST_P(QueriesTest, QuotesInConditionsStayOneLiteral)
{
    auto &db = fx->account();
    db.exec(QStringLiteral("insert into aa_worktype (name) values (?)"), {QStringLiteral("O'Brien")});
    db.exec(QStringLiteral("insert into aa_worktype (name) values (?)"), {QStringLiteral("other")});
    const Answer a = query(1, 0, 20, 1, QStringLiteral(" and a.name='O''Brien'"));
    ASSERT_EQ(a.status, S_OK_);
    EXPECT_EQ(a.result[1], QStringLiteral("1"));
    EXPECT_EQ(fx->session().queryClt.value(0, QStringLiteral("name")).toString(), QStringLiteral("O'Brien"));
}

TEST_P(QueriesTest, RefusedConditionsFailWithOneLogLine)
{
    const QStringList hostile = {
        QStringLiteral(" and 1=1; drop table aa_worktype"),
        QStringLiteral(" and a.loginpwd=''"),                       // not an alias of query 20
        QStringLiteral(" and x.name='a'"),                          // unknown alias
        QStringLiteral(" and a.name='a' -- comment"),
        QStringLiteral(" and exists (select 1 from aa_staff s where s.loginpwd='')"),
    };
    for (const QString &cond : hostile) {
        const int before = int(fx->errorLogLines().size());
        const Answer a = query(1, 0, 20, 1, cond);
        EXPECT_EQ(a.status, E_FAIL_) << cond.toStdString();
        EXPECT_EQ(a.result, QStringList({QString(), QString(), QString()}));
        const QStringList lines = fx->errorLogLines();
        ASSERT_EQ(lines.size(), before + 1) << cond.toStdString();
        EXPECT_TRUE(lines.last().startsWith(QStringLiteral("错误代码：10002\t错误信息：AA_Query: condition refused")))
            << lines.last().toStdString();
        EXPECT_TRUE(lines.last().contains(QStringLiteral("\t标准信息：0-20"))) << lines.last().toStdString();
        EXPECT_TRUE(fx->session().queryClt.rows.isEmpty());
    }
    EXPECT_TRUE(fx->account().tableExists(QStringLiteral("aa_worktype")));
    // Staff passwords stay out of the staff list, whatever the client asks for.
    const Answer staff = query(0, 0, 35, 1, QStringLiteral(" and a.loginpwd is null"));
    EXPECT_EQ(staff.status, E_FAIL_);
}

TEST_P(QueriesTest, UnknownNumberAndMalformedRequest)
{
    const Answer a = query(1, 0, 99999, 1, QString());
    EXPECT_EQ(a.status, E_FAIL_);
    EXPECT_TRUE(fx->errorLogLines().last().contains(QStringLiteral("0-99999")));
    QVariantList args{QVariantList{QStringLiteral("1"), QStringLiteral("0"), QStringLiteral("x"), QStringLiteral("1"),
                                   QString()},
                      QVariant()};
    const int before = int(fx->errorLogLines().size());
    EXPECT_TRUE(fx->call(AA_Query, args).fault);
    EXPECT_EQ(fx->errorLogLines().size(), before);
}

TEST_P(QueriesTest, TreeModeOneAddsTheDisplayText)
{
    auto &db = fx->account();
    db.exec(QStringLiteral("insert into aa_goodstype (name, tablecode, parentid, levelcode) values (?, ?, -1, ?)"),
            {QStringLiteral("空调"), QStringLiteral("01"), QStringLiteral("001")});
    ASSERT_EQ(query(0, 1, 28, 1, QStringLiteral(" ")).status, S_OK_);
    EXPECT_EQ(fx->session().queryClt.value(0, QStringLiteral("alias_type")).toString(), QStringLiteral("01【001】空调"));
    ASSERT_EQ(query(0, 0, 28, 1, QStringLiteral(" ")).status, S_OK_);
    EXPECT_LT(fx->session().queryClt.fieldIndex(QStringLiteral("alias_type")), 0);
}

INSTANTIATE_TEST_SUITE_P(Backends, QueriesTest, ::testing::Values(db::Backend::SQLite, db::Backend::PostgreSQL),
                         [](const auto &i) { return vendrel::server::testing::backendName(i.param); });

} // namespace
