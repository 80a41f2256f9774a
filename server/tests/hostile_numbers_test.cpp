// SPDX-License-Identifier: GPL-3.0-or-later
// Numbers and dates a hostile or careless client writes through the generic row methods
// into numeric and date columns, on both backends: a value that is no number, not
// finite, beyond the column's whole digits (typed or computed by the SET list), or a
// quotient by zero is refused with nothing written and at most one error-log line (none
// where the value is the clerk's to mend: typed beyond its column, no number, a quotient
// by a typed zero); a figure with more places than the column keeps is rounded to them,
// and -0 is 0. A text that is no date for a date column is refused likewise.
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
        {"a computed quotient by zero", "xt_accountset", "saleintegralnorm=saleintegralnorm/0",
         "输入的数值不正确，请重新输入！", 5},
        {"a computed remainder by zero", "xt_accountset", "saleintegralnorm=saleintegralnorm%0", "保存失败！", 5},
        {"a quotient of literals by zero", "xt_accountset", "saleintegralnorm=1/0", "输入的数值不正确，请重新输入！",
         5},
        {"a quotient by a zero text", "xt_accountset", "saleintegralnorm=1/(' 0.0 ')", "输入的数值不正确，请重新输入！",
         5},
        {"a quotient by a computed zero", "xt_accountset", "saleintegralnorm=1/(saleintegralnorm-5)", "保存失败！", 5},
        {"a literal beyond every double", "xt_accountset", "saleintegralnorm=1e999", "输入的数值太大，请重新输入！", 5},
        {"a text beyond every double", "xt_accountset", "saleintegralnorm='1e999'", "输入的数值太大，请重新输入！", 5},
        {"a literal beyond the column's digits", "xt_accountset", "saleintegralnorm=1e20",
         "输入的数值太大，请重新输入！", 5},
        {"a text that is no number", "xt_accountset", "saleintegralnorm='abc'", "输入的数值不正确，请重新输入！", 5},
        {"nan as a text", "xt_accountset", "saleintegralnorm='NaN'", "输入的数值不正确，请重新输入！", 5},
        {"infinity as a text", "xt_accountset", "saleintegralnorm='inf'", "输入的数值不正确，请重新输入！", 5},
        {"a text that is no number in a sum", "xt_accountset", "saleintegralnorm=saleintegralnorm+'abc'",
         "输入的数值不正确，请重新输入！", 5},
        {"a date as a number", "xt_accountset", "saleintegralnorm='2026-03-01'", "输入的数值不正确，请重新输入！", 5},
        {"a known computed text that is no number", "xt_accountset", "saleintegralnorm=convert(varchar(10),'abc')",
         "输入的数值不正确，请重新输入！", 5},
        {"a known computed text of a number", "aa_volumediscount", "price=convert(varchar(10),'7')", "", 7},
        {"a price that is no number", "aa_volumediscount", "price='12元'", "输入的数值不正确，请重新输入！", 5},
        {"a computed price beyond every double", "aa_volumediscount", "price=price*1e300*1e300", "保存失败！", 5},
        {"a computed price quotient by zero", "aa_volumediscount", "price=price/0", "输入的数值不正确，请重新输入！",
         5},
        {"a negative price", "aa_volumediscount", "price=-1", "金额不能小于0！", 5},
        {"-0", "aa_volumediscount", "price=-0", "", 0},
        {"more places than the column keeps", "aa_volumediscount", "price=5.125", "", 5.13},
        {"a computed value with more places", "aa_volumediscount", "price=price/3", "", 1.67},
        {"a computed quotient", "aa_volumediscount", "price=price/2", "", 2.5},
        // The sales points standard is a figure of four places on both backends.
        {"a quotient of the points standard", "xt_accountset", "saleintegralnorm=saleintegralnorm/2", "", 2.5},
        {"a points standard as a text", "xt_accountset", "saleintegralnorm='0.5'", "", 0.5},
        {"a points standard of more places", "xt_accountset", "saleintegralnorm=2.12345", "", 2.1235},
        {"a number as a text", "aa_volumediscount", "price='10'", "", 10},
        {"a number as a text with blanks", "aa_volumediscount", "price=' 10 '", "", 10},
        {"an exponent", "aa_volumediscount", "price=1e1", "", 10},
        {"a number in parentheses", "aa_volumediscount", "price=(10)", "", 10},
        {"a quotient by a number", "aa_volumediscount", "price=10/2", "", 5},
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
        if (QLatin1String(c.message) == QLatin1String("保存失败！"))
            EXPECT_LE(logLines(), lines + 1);
        else
            EXPECT_EQ(logLines(), lines);
        const QVariant stored = acc().scalar(QStringLiteral("select %1 from %2").arg(column, QLatin1String(c.table)));
        EXPECT_FALSE(stored.isNull());
        EXPECT_DOUBLE_EQ(stored.toDouble(), c.stored) << stored.toString().toStdString();
    }
}

// A text the gate cannot know whole (a column's, trimmed) given to a number column is the
// number it holds or fails the write on both backends: SQLite's cast made a text that is
// no number 0 and stored it as a success, where PostgreSQL failed the statement.
TEST_P(HostileNumbers, AComputedTextThatIsNoNumberIsNotStoredAsZero)
{
    const QString row = QStringLiteral("volumediscountid=") + coupon;
    const struct {
        const char *remark;
        bool written;
        double stored;
    } cases[] = {{"abc", false, 5}, {"12元", false, 5}, {"", false, 5}, {" 12", true, 12}, {"1e1 ", true, 10}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.remark);
        acc().exec("update aa_volumediscount set price = 5, remark = ?", {QString::fromUtf8(c.remark)});
        const int lines = logLines();
        const Answer a = simple(AA_Update1, {"aa_volumediscount", "price=ltrim(remark)", row, "", row, "0"});
        EXPECT_EQ(a.status, c.written ? S_OK_ : E_FAIL_) << a.result.value(0).toStdString();
        EXPECT_LE(logLines(), lines + 1);
        EXPECT_DOUBLE_EQ(acc().scalar("select price from aa_volumediscount").toDouble(), c.stored);
    }
}

// A text that is no date for a date column, or a number, by an insert or an update, is
// refused in the clerk's words with nothing written and no error-log line; the forms the
// client sends are taken.
TEST_P(HostileNumbers, AValueThatIsNoDateIsRefusedAndNothingIsWritten)
{
    const QString customer =
        QString::number(acc().insert("insert into aa_company (name, customer) values ('客户', 1)", {}, "companyid"));
    const QString device = QString::number(
        acc().insert("insert into aa_devicedetail (customerid, sn1, buydate) values (?, 'SN-0', '2026-01-05')",
                     {customer.toLongLong()}, "devicedetailid"));
    const QString notADate = QStringLiteral("输入的日期不正确，请重新输入！");
    const struct {
        const char *value;
        QString message; // empty: written
        QDate stored;    // by the update (an insert's row as well)
    } cases[] = {
        {"'abc'", notADate, {}},
        {"'2026-02-30'", notADate, {}},
        {"'2026-13-01'", notADate, {}},
        {"'2026-03-01 25:00:00'", notADate, {}},
        {"20260301", notADate, {}},
        {"'2026-03-01'", {}, QDate(2026, 3, 1)},
        {"'2026-03-01 10:30:00'", {}, QDate(2026, 3, 1)},
        {"'2026/03/01'", {}, QDate(2026, 3, 1)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.value);
        const QString value = QString::fromLatin1(c.value);
        acc().exec("update aa_devicedetail set buydate = '2026-01-05'");
        const qint64 rows = acc().scalar("select count(*) from aa_devicedetail").toLongLong();
        const int lines = logLines();
        const Answer inserted = simple(AA_Insert1, {"aa_devicedetail", "customerid,sn1,buydate",
                                                    customer + ",'SN-1'," + value, "", "", "devicedetailid"});
        const Answer updated = simple(AA_Update1, {"aa_devicedetail", "buydate=" + value, "devicedetailid=" + device,
                                                   "", "devicedetailid=" + device, "0"});
        EXPECT_EQ(logLines(), lines);
        for (const Answer *a : {&inserted, &updated}) {
            EXPECT_EQ(a->status, c.message.isEmpty() ? S_OK_ : E_FAIL_) << a->result.value(0).toStdString();
            if (!c.message.isEmpty())
                EXPECT_EQ(a->result.value(0), c.message);
        }
        const QDate stored =
            acc()
                .scalar("select buydate from aa_devicedetail where devicedetailid = ?", {device.toLongLong()})
                .toDate();
        EXPECT_EQ(stored, c.message.isEmpty() ? c.stored : QDate(2026, 1, 5));
        EXPECT_EQ(acc().scalar("select count(*) from aa_devicedetail").toLongLong(),
                  rows + (c.message.isEmpty() ? 1 : 0));
        acc().exec("delete from aa_devicedetail where sn1 = 'SN-1'");
    }
    // Null and the empty text are taken as before.
    for (const char *value : {"null", "''"}) {
        SCOPED_TRACE(value);
        EXPECT_EQ(simple(AA_Update1, {"aa_devicedetail", QStringLiteral("buydate=") + QLatin1String(value),
                                      "devicedetailid=" + device, "", "devicedetailid=" + device, "0"})
                      .status,
                  S_OK_);
    }
}

// A number column given a text that is no number by an insert's value list is refused
// as the update's SET list is.
TEST_P(HostileNumbers, AnInsertsValueThatIsNoNumberIsRefused)
{
    const qint64 rows = acc().scalar("select count(*) from aa_volumediscount").toLongLong();
    for (const char *value : {"'abc'", "'NaN'", "'1.5.2'", "'2026-03-01'"}) {
        SCOPED_TRACE(value);
        const int lines = logLines();
        const Answer a =
            simple(AA_Insert1, {"aa_volumediscount", "name,price", QStringLiteral("'券',") + QLatin1String(value), "",
                                "", "volumediscountid"});
        EXPECT_EQ(a.status, E_FAIL_);
        EXPECT_EQ(a.result.value(0), QStringLiteral("输入的数值不正确，请重新输入！"));
        EXPECT_EQ(logLines(), lines);
        EXPECT_EQ(acc().scalar("select count(*) from aa_volumediscount").toLongLong(), rows);
    }
    int named = 0;
    for (const char *value : {"'10'", "1e1", "10.0", "' 10 '"}) {
        SCOPED_TRACE(value);
        const Answer a = simple(AA_Insert1, {"aa_volumediscount", "name,price",
                                             QStringLiteral("'券%1',").arg(++named) + QLatin1String(value), "", "",
                                             "volumediscountid"});
        EXPECT_EQ(a.status, S_OK_) << a.result.value(0).toStdString();
    }
    EXPECT_EQ(acc().scalar("select count(*) from aa_volumediscount where price = 10").toLongLong(), 4);
}

} // namespace

INSTANTIATE_TEST_SUITE_P(Backends, HostileNumbers, ::testing::Values(db::Backend::SQLite, db::Backend::PostgreSQL),
                         [](const auto &info) { return vendrel::server::testing::backendName(info.param); });
