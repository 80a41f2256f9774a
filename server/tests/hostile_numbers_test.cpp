// SPDX-License-Identifier: GPL-3.0-or-later
// Numbers a hostile or careless client writes through the generic row methods into
// numeric columns, on both backends: a value that is no number, not finite, beyond the
// column's whole digits (typed or computed by the SET list), or a quotient by zero is
// refused with nothing written and at most one error-log line; a figure with more places
// than the column keeps is rounded to them, and -0 is 0.
#include "common/protocol.h"
#include "server/core/testing/methodtest.h"

#include <gtest/gtest.h>

using namespace vendrel;
using namespace vendrel::server;
using vendrel::server::testing::MethodTest;

namespace {

class HostileNumbers : public MethodTest {
protected:
    void prepare() override
    {
        coupon = QString::number(
            acc().insert("insert into aa_volumediscount (name, price) values ('满减券', 5)", {}, "volumediscountid"));
        acc().exec("update xt_accountset set saleintegralnorm = 5");
    }
    QString coupon;
};

TEST_P(HostileNumbers, ANumberItsColumnCannotHoldIsRefusedAndNothingIsWritten)
{
    struct Case {
        const char *what;
        const char *table; // aa_volumediscount (a check of its own on the price) or xt_accountset (none)
        const char *set;
        const char *message; // empty: written
        double stored;       // the column afterwards (5 where refused)
    } cases[] = {
        {"a computed value beyond every double", "xt_accountset", "saleintegralnorm=saleintegralnorm*1e300*1e300",
         "保存失败！", 5},
        {"a computed value beyond the column's digits", "xt_accountset", "saleintegralnorm=saleintegralnorm*1e20",
         "保存失败！", 5},
        {"a computed quotient by zero", "xt_accountset", "saleintegralnorm=saleintegralnorm/0", "保存失败！", 5},
        {"a computed remainder by zero", "xt_accountset", "saleintegralnorm=saleintegralnorm%0", "保存失败！", 5},
        {"a quotient by a computed zero", "xt_accountset", "saleintegralnorm=1/(saleintegralnorm-5)", "保存失败！", 5},
        {"a literal beyond every double", "xt_accountset", "saleintegralnorm=1e999", "保存失败！", 5},
        {"a literal beyond the column's digits", "xt_accountset", "saleintegralnorm=1e20",
         "输入的数值太大，请重新输入！", 5},
        {"a text that is no number", "xt_accountset", "saleintegralnorm='abc'", "保存失败！", 5},
        {"nan as a text", "xt_accountset", "saleintegralnorm='nan'", "保存失败！", 5},
        {"infinity as a text", "xt_accountset", "saleintegralnorm='inf'", "保存失败！", 5},
        {"a computed price beyond every double", "aa_volumediscount", "price=price*1e300*1e300", "保存失败！", 5},
        {"a computed price quotient by zero", "aa_volumediscount", "price=price/0", "保存失败！", 5},
        {"a negative price", "aa_volumediscount", "price=-1", "金额不能小于0！", 5},
        {"-0", "aa_volumediscount", "price=-0", "", 0},
        {"more places than the column keeps", "aa_volumediscount", "price=5.125", "", 5.13},
        {"a computed value with more places", "aa_volumediscount", "price=price/3", "", 1.67},
        {"a computed quotient", "aa_volumediscount", "price=price/2", "", 2.5},
        // The sales points standard is a figure of four places on both backends.
        {"a quotient of the points standard", "xt_accountset", "saleintegralnorm=saleintegralnorm/2", "", 2.5},
        {"a points standard as a text", "xt_accountset", "saleintegralnorm='0.5'", "", 0.5},
        {"a points standard of more places", "xt_accountset", "saleintegralnorm=2.12345", "", 2.1235},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const bool settings = QLatin1String(c.table) == QLatin1String("xt_accountset");
        const QString column = settings ? QStringLiteral("saleintegralnorm") : QStringLiteral("price");
        const QString row = settings ? QStringLiteral("accountsetid>0") : QStringLiteral("volumediscountid=") + coupon;
        acc().exec(QStringLiteral("update %1 set %2 = 5").arg(QLatin1String(c.table), column));
        const int lines = logLines();
        const Answer a = simple(AA_Update1, {c.table, c.set, row, "", row, "0"});
        EXPECT_EQ(a.status, *c.message ? E_FAIL_ : S_OK_);
        EXPECT_EQ(a.result.value(0), QString::fromUtf8(c.message));
        EXPECT_LE(logLines(), lines + 1);
        const QVariant stored = acc().scalar(QStringLiteral("select %1 from %2").arg(column, QLatin1String(c.table)));
        EXPECT_FALSE(stored.isNull());
        EXPECT_DOUBLE_EQ(stored.toDouble(), c.stored) << stored.toString().toStdString();
    }
}

} // namespace

INSTANTIATE_TEST_SUITE_P(Backends, HostileNumbers, ::testing::Values(db::Backend::SQLite, db::Backend::PostgreSQL),
                         [](const auto &info) { return vendrel::server::testing::backendName(info.param); });
