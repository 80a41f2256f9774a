// SPDX-License-Identifier: GPL-3.0-or-later
// Gate::assignments: SET lists read item by item for the price rules; values and the
// three formula shapes pass, everything else is refused.
#include "server/gate/tests/gatetestutil.h"

#include <gtest/gtest.h>

using namespace vendrel;
using namespace vendrel::gate;
using vendrel::gate::testing::col;

namespace {

Catalogue goodsCatalogue()
{
    using V = ValueType;
    Catalogue c;
    c.addTable("aa_goods", {col("goodsid", V::Integer), col("name", V::Text, 100), col("remark", V::Text, 500),
                            col("pprice", V::Decimal, 0, 2), col("sprice", V::Decimal, 0, 2),
                            col("costprice", V::Decimal, 0, 4), col("useflag", V::Integer),
                            col("updatetime", V::DateTime), col("secretpwd", V::Text, 20)});
    c.applyDefaultDeny();
    c.addFunction({QStringLiteral("aa_getnamecode"), 1, 1, ValueType::Text});
    return c;
}

struct Case {
    const char *text;
    // "" refused; else the items as "col:V" (value) or "col=base op operand" with a
    // "~" before the base when written isnull(base, 0).
    const char *items;
};

QString describe(const Assignments &a)
{
    QStringList out;
    for (const Assignment &i : a.items) {
        if (i.kind == Assignment::Kind::Value)
            out << i.column + QStringLiteral(":V");
        else
            out << i.column + QLatin1Char('=') + (i.nullAsZero ? QStringLiteral("~") : QString()) + i.base + i.op +
                       i.operand;
    }
    return out.join(QLatin1Char(' '));
}

} // namespace

TEST(GateAssignments, ValuesAndTheThreeFormulaShapesPassEverythingElseIsRefused)
{
    const Case cases[] = {
        {"sprice=isnull(costprice,0)*1.2", "sprice=~costprice*1.2"},
        {"sprice=pprice-(-1)", "sprice=pprice--1"},
        {"sprice = pprice * 1.10", "sprice=pprice*1.1"},
        {"sprice=sprice+5", "sprice=sprice+5"},
        {"sprice=isnull(by_newprice,0)*1.1", "sprice=~by_newprice*1.1"},
        {"sprice=pprice/2,name='a''b',useflag=1,updatetime='2024-01-02 03:04:05'",
         "sprice=pprice/2 name:V useflag:V updatetime:V"},
        {"sprice=null,remark=getdate()", "sprice:V remark:V"},
        {"sprice=12.5", "sprice:V"},
        {"sprice=pprice/0", ""},
        {"sprice=pprice/0.0", ""},
        {"sprice=isnull(pprice,0)/-0", ""},
        {"sprice=pprice%2", ""},
        {"sprice=2*pprice", ""},
        {"sprice=pprice*1.2+1", ""},
        {"sprice=pprice*costprice", ""},
        {"sprice=isnull(pprice,1)*2", ""},
        {"sprice=isnull(pprice,0)", ""},
        {"sprice=unknowncol*2", ""},
        {"sprice=a.pprice*2", ""},
        {"sprice=(select max(pprice) from aa_goods)*2", ""},
        {"sprice=name*2", ""},
        {"name=upper(name)", ""},
        {"name=aa_getnamecode(name)", ""},
        {"name=name+1", ""},
        {"sprice=secretpwd*2", ""},
        {"secretpwd='x'", ""},
        {"sprice=1,sprice=2", ""},
        {"sprice=pprice--1", ""}, // a comment, refused by the reader
        {"", ""},
        {"nosuch=1", ""},
    };
    const Catalogue cat = goodsCatalogue();
    for (db::Backend b : {db::Backend::SQLite, db::Backend::PostgreSQL}) {
        const Gate g(cat, db::Dialect(b));
        for (const Case &c : cases) {
            const Assignments a = g.assignments(QStringLiteral("aa_goods"), QString::fromUtf8(c.text),
                                                {QStringLiteral("by_newprice")});
            if (!*c.items) {
                EXPECT_FALSE(a) << c.text << " -> " << describe(a).toStdString();
                EXPECT_FALSE(a.reason.isEmpty()) << c.text;
                continue;
            }
            ASSERT_TRUE(a) << c.text << ": " << a.reason.toStdString();
            EXPECT_EQ(describe(a), QString::fromLatin1(c.items)) << c.text;
        }
    }
}

TEST(GateAssignments, ValuesAreTypedForTheirColumnsAndComputedBasesAreMarked)
{
    const Gate g(goodsCatalogue(), db::Dialect(db::Backend::PostgreSQL));
    const Assignments a = g.assignments(QStringLiteral("aa_goods"),
                                        QStringLiteral("name='空调''X',useflag=1,sprice=isnull(by_newprice,0)+3"),
                                        {QStringLiteral("by_newprice")});
    ASSERT_TRUE(a) << a.reason.toStdString();
    ASSERT_EQ(a.items.size(), 3);
    EXPECT_EQ(a.items[0].value.toString(), QStringLiteral("空调'X"));
    EXPECT_EQ(a.items[0].sql, QStringLiteral("cast(? as text)"));
    EXPECT_EQ(a.items[1].params.size(), 1);
    EXPECT_TRUE(a.items[2].nullAsZero);
    EXPECT_FALSE(a.items[2].baseIsColumn);
    EXPECT_EQ(a.items[2].base, QStringLiteral("by_newprice"));
    // A computed name the caller did not allow is no base.
    EXPECT_FALSE(g.assignments(QStringLiteral("aa_goods"), QStringLiteral("sprice=by_newprice*2")));
    // A text too long for its column is refused as setList refuses it.
    EXPECT_FALSE(g.assignments(QStringLiteral("aa_goods"), QStringLiteral("name='%1'").arg(QString(101, QLatin1Char('x')))));
}

// Under a ScopedWithheld test, no value of a SET list reads a column it withholds, as
// it is, in an expression or as a formula's base (setList and assignments alike); the
// column may still be assigned a literal, a condition still reads it, and a scope with
// no test lifts the outer one.
TEST(GateAssignments, AWithheldColumnIsReadByNoValueOfASetList)
{
    const struct {
        const char *text;
        bool setList;   // read by setList, else by assignments
        bool readsCost; // refused under the test
    } cases[] = {
        {"sprice=costprice", true, true},
        {"sprice=isnull(costprice,0)*1.2+1", true, true},
        {"remark=convert(varchar(20), costprice)", true, true},
        {"sprice=pprice,costprice=12", true, false},
        {"costprice=sprice*2", true, false},
        {"sprice=isnull(costprice,0)*1.2", false, true},
        {"sprice=costprice+0", false, true},
        {"sprice=isnull(pprice,0)*1.2,costprice=12", false, false},
    };
    const gate::ScopedWithheld::Test costs = [](const QString &table, const QString &column) {
        return table == QLatin1String("aa_goods") && column == QLatin1String("costprice");
    };
    const Gate g(goodsCatalogue(), db::Dialect(db::Backend::SQLite));
    const auto passes = [&](const char *text, bool setList) {
        const QString t = QString::fromLatin1(text);
        return setList ? bool(g.setList(QStringLiteral("aa_goods"), t))
                       : bool(g.assignments(QStringLiteral("aa_goods"), t));
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_TRUE(passes(c.text, c.setList)) << "no test in force";
        {
            const gate::ScopedWithheld withheld(costs);
            EXPECT_EQ(passes(c.text, c.setList), !c.readsCost);
            if (c.readsCost && c.setList)
                EXPECT_TRUE(g.setList(QStringLiteral("aa_goods"), QString::fromLatin1(c.text))
                                .reason.startsWith(QLatin1String("withheld column 'costprice'")));
            {
                const gate::ScopedWithheld lifted{gate::ScopedWithheld::Test()};
                EXPECT_TRUE(passes(c.text, c.setList)) << "lifted";
            }
            EXPECT_EQ(passes(c.text, c.setList), !c.readsCost) << "in force again";
            EXPECT_TRUE(g.tableCondition(QStringLiteral("aa_goods"), QStringLiteral("costprice>50")));
        }
        EXPECT_TRUE(passes(c.text, c.setList)) << "the scope ended";
    }
}
