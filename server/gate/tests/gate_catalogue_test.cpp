// The catalogue by hand: names without regard to case, the default deny list, and
// lifting it for one method.
#include "server/gate/tests/gatetestutil.h"

#include <gtest/gtest.h>

using namespace vendrel;
using namespace vendrel::gate;

// The table goes in as AA_Goods and is asked for as aa_goods: look-up folds case for tables and
// columns alike, while Table::name and tableNames() keep the spelling it was added with. An
// unknown name gives a null pointer, so test the result before reading a column from it.
TEST(GateCatalogue, NamesIgnoreCase)
{
    Catalogue c;
    c.addTable(QStringLiteral("AA_Goods"), {{QStringLiteral("GoodsId"), ValueType::Integer}});
    ASSERT_NE(c.table(QStringLiteral("aa_goods")), nullptr);
    EXPECT_EQ(c.table(QStringLiteral("aa_goods"))->name, QStringLiteral("AA_Goods"));
    EXPECT_NE(c.table(QStringLiteral("aa_goods"))->column(QStringLiteral("goodsid")), nullptr);
    EXPECT_EQ(c.table(QStringLiteral("nosuch")), nullptr);
    EXPECT_EQ(c.tableNames(), QStringList{QStringLiteral("AA_Goods")});
}

TEST(GateCatalogue, DefaultDenyList)
{
    // Nothing is added to this catalogue, so the answers rest on names alone: a table or column
    // can be denied without being held.
    const Catalogue c;
    for (const char *t :
         {"xt_authority", "xt_authoritydetail", "aa_staffauthority", "xt_sysinfo", "xt_log", "xt_userinfo",
          "xt_schemasteps", "xt_filemove", "sqlite_master", "sqlite_sequence", "pg_user", "information_schema"})
        EXPECT_TRUE(c.isTableDenied(QString::fromLatin1(t))) << t;
    EXPECT_FALSE(c.isTableDenied(QStringLiteral("aa_staff")));
    for (const char *col : {"loginpwd", "checkinginpwd", "memberpwd", "srvpwd", "password", "sessiontoken", "apisecret", "srvuser"})
        EXPECT_TRUE(c.isColumnDenied(QStringLiteral("aa_staff"), QString::fromLatin1(col))) << col;
    // These names are denied for the pair of table and column: goodspic is refused on
    // xt_accountset and passes on aa_pic below.
    for (const char *col : {"repairpic", "installpic", "goodspic", "staffpic", "sharedoc", "contractdoc", "memberuser"})
        EXPECT_TRUE(c.isColumnDenied(QStringLiteral("xt_accountset"), QString::fromLatin1(col))) << col;
    EXPECT_FALSE(c.isColumnDenied(QStringLiteral("xt_accountset"), QStringLiteral("hidezerostock")));
    EXPECT_FALSE(c.isColumnDenied(QStringLiteral("aa_pic"), QStringLiteral("goodspic"))); // only the settings row's folders
}

TEST(GateCatalogue, DenyAndAllow)
{
    // The steps share one catalogue and build on each other, so their order matters. Two names are
    // denied by hand first, beside the default list.
    Catalogue c;
    c.denyTable(QStringLiteral("aa_secret"));
    c.denyColumn(QStringLiteral("aa_goods"), QStringLiteral("costprice"));
    EXPECT_TRUE(c.isTableDenied(QStringLiteral("AA_SECRET")));
    EXPECT_TRUE(c.isColumnDenied(QStringLiteral("aa_goods"), QStringLiteral("CostPrice")));
    EXPECT_FALSE(c.isColumnDenied(QStringLiteral("aa_staff"), QStringLiteral("costprice")));
    c.allowTable(QStringLiteral("aa_secret"));
    // Allowing a name opens that name alone: sqlite_stat1 passes while sqlite_master stays denied,
    // and below loginpwd passes on aa_staff while checkinginpwd does not.
    c.allowTable(QStringLiteral("sqlite_stat1"));
    EXPECT_FALSE(c.isTableDenied(QStringLiteral("aa_secret")));
    EXPECT_FALSE(c.isTableDenied(QStringLiteral("sqlite_stat1")));
    EXPECT_TRUE(c.isTableDenied(QStringLiteral("sqlite_master")));
    c.allowColumn(QStringLiteral("aa_staff"), QStringLiteral("loginpwd"));
    EXPECT_FALSE(c.isColumnDenied(QStringLiteral("aa_staff"), QStringLiteral("loginpwd")));
    EXPECT_TRUE(c.isColumnDenied(QStringLiteral("aa_staff"), QStringLiteral("checkinginpwd")));
    // Clearing drops the defaults as well: xt_authority was not allowed by name above, yet passes
    // afterwards.
    c.clearDenyList();
    EXPECT_FALSE(c.isTableDenied(QStringLiteral("xt_authority")));
}

TEST(GateCatalogue, KnownDatabaseFunctions)
{
    QStringList names;
    for (const DbFunction &f : Catalogue::knownDatabaseFunctions())
        names << f.name;
    EXPECT_TRUE(names.contains(QStringLiteral("aa_getnamecode")));
    EXPECT_TRUE(names.contains(QStringLiteral("aa_getbilltype")));
    EXPECT_TRUE(names.contains(QStringLiteral("aa_getreferbillcode")));
    // A function the catalogue does not hold is refused even when it is a known one.
    Catalogue c = vendrel::gate::testing::testCatalogue();
    const Gate g(c, db::Dialect());
    EXPECT_FALSE(g.condition(QStringLiteral("dbo.aa_getbilltype(30, a.billtype) like '%x%'"), vendrel::gate::testing::saleScope()).ok);
    // Index 1 of the known list must be aa_getbilltype, the name called next; a reordered list
    // would fail here. With it added, the call with two arguments passes and the call with one is
    // refused, so the argument count is checked besides the name.
    c.addFunction(Catalogue::knownDatabaseFunctions().at(1));
    EXPECT_TRUE(Gate(c, db::Dialect()).condition(QStringLiteral("dbo.aa_getbilltype(30, a.billtype) like '%x%'"), vendrel::gate::testing::saleScope()).ok);
    EXPECT_FALSE(Gate(c, db::Dialect()).condition(QStringLiteral("dbo.aa_getbilltype(30) like '%x%'"), vendrel::gate::testing::saleScope()).ok);
}
