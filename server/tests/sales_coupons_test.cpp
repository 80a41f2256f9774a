// SPDX-License-Identifier: GPL-3.0-or-later
// The coupon catalogue through the generic methods on both backends: who adds, changes
// and deletes coupon kinds, what a coupon kind may hold (a unique name within 50 bytes,
// a remark within 100 bytes, no face value below 0 nor at 10^14), and the list (query 168) with its
// tick column.
#include "common/protocol.h"
#include "server/core/testing/methodtest.h"
#include "server/core/testing/serverfixture.h"

#include <functional>
#include <gtest/gtest.h>

using namespace vendrel;
using namespace vendrel::server;
using vendrel::server::testing::MethodTest;
using vendrel::server::testing::texts;

namespace {

// Writes coupon kinds to aa_volumediscount through the generic insert, update and delete calls and
// checks the answer's status, its message and what the table then holds. The helpers build the
// text parameters those calls take, and the tests vary only the values, the conditions and the
// operator acting. Each test expects the table empty at its start, adds its own coupons and reads
// back the id its later changes and deletes aim at. The list test goes through the query call
// instead and reads its rows from the session.
class Coupons : public MethodTest {
protected:
    // The catalogue editor's insert of a coupon.
    Answer add(const QString &name, const QString &price, const QString &remark = {})
    {
        // The price goes in unquoted, so it must be a bare number, while the other three values
        // are quoted here. namecode is just the first two characters of the name, 十元 for 十元券. The
        // condition after the values finds a coupon already bearing the name, and the label 名称
        // reappears in the refusal 【名称】已存在.
        return simple(AA_Insert1, {"aa_volumediscount", "name,namecode,price,remark",
                                   QStringLiteral("'%1','%2',%3,'%4'").arg(name, name.left(2), price, remark),
                                   QStringLiteral("name='%1'").arg(name), "名称", "volumediscountid"});
    }
    Answer change(qint64 id, const QString &set, const QString &duplicate = {})
    {
        const QString own = QStringLiteral("volumediscountid=%1").arg(id);
        // Without a duplicate condition, volumediscountid<0 is sent, which matches no coupon, so a
        // rename then passes the caller's own duplicate test and has to be caught elsewhere.
        return simple(AA_Update1, {"aa_volumediscount", set, own,
                                   duplicate.isEmpty() ? QStringLiteral("volumediscountid<0") : duplicate, own, "0"});
    }
    // An empty condition means the whole table: removeWhere({}) leaves no coupon when the right is
    // held.
    Answer removeWhere(const QString &condition) { return simple(AA_Delete1, {"aa_volumediscount", condition}); }
    qint64 coupons() { return count("select count(*) from aa_volumediscount"); }
    QString log() const { return fx->errorLogLines().join('\n'); }
};

TEST_P(Coupons, EachWriteNeedsItsRight)
{
    // Kept because the cases below switch the session to other operators; the last line of the
    // test switches back.
    const qint64 admin = fx->session().operatorId;
    ASSERT_EQ(add("十元券", "10").status, S_OK_) << log().toStdString();
    // No where clause is needed while this is the only coupon.
    const qint64 id = acc().scalar("select volumediscountid from aa_volumediscount").toLongLong();
    struct Case {
        const char *why;
        QStringList codes;
        // Held as a function so that the write runs after actAs has switched the operator, not
        // while the table of cases is built.
        std::function<Answer()> write;
        const char *refusal;
    };
    // Each of the first three cases grants the other three codes and withholds one, so the refusal
    // can come only from the code withheld.
    const Case cases[] = {
        {"add without 0101903",
         {"0101902", "0101904", "0101905"},
         [&] { return add("五十元券", "50"); },
         "您没有此项权限，请联系管理员！"},
        {"change without 0101904",
         {"0101902", "0101903", "0101905"},
         [&] { return change(id, "remark='改'"); },
         "您没有此项权限，请联系管理员！"},
        {"delete without 0101905",
         {"0101902", "0101903", "0101904"},
         [&] { return removeWhere(QStringLiteral("volumediscountid=%1").arg(id)); },
         "您没有此项权限，请联系管理员！"},
        {"delete all without 0101905",
         {"0101903", "0101904"},
         [&] { return removeWhere({}); },
         "您没有此项权限，请联系管理员！"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        actAs(operatorWith(c.codes));
        const Answer a = c.write();
        EXPECT_EQ(a.status, E_FAIL_);
        EXPECT_EQ(a.result.value(0), QString::fromUtf8(c.refusal));
        // One coupon left shows that neither an add nor a delete got through; the remark count
        // below covers the change, which would have set 改.
        EXPECT_EQ(coupons(), 1);
        EXPECT_EQ(count("select count(*) from aa_volumediscount where remark is not null and remark <> ''"), 0);
    }
    // 0101902 is left out here, so the three write rights must be enough by themselves.
    actAs(operatorWith({"0101903", "0101904", "0101905"}));
    EXPECT_EQ(add("五十元券", "50").status, S_OK_) << log().toStdString();
    EXPECT_EQ(change(id, "remark='改'").status, S_OK_) << log().toStdString();
    EXPECT_EQ(removeWhere(QStringLiteral("volumediscountid=%1").arg(id)).status, S_OK_) << log().toStdString();
    // Two coupons less the one deleted by id; the delete without a condition then takes the last.
    EXPECT_EQ(coupons(), 1);
    EXPECT_EQ(removeWhere({}).status, S_OK_) << log().toStdString();
    EXPECT_EQ(coupons(), 0);
    actAs(admin, true);
}

// The limits are the editor's: 25 Chinese characters fill the name's 50 bytes, and
// the remark holds 100 bytes although its column is wider.
TEST_P(Coupons, ACouponHoldsAUniqueNameWithinItsLimitsAndNoNegativeAmount)
{
    ASSERT_EQ(add("十元券", "10").status, S_OK_) << log().toStdString();
    const qint64 id = acc().scalar("select volumediscountid from aa_volumediscount").toLongLong();
    ASSERT_EQ(add("五十元券", "50").status, S_OK_) << log().toStdString();
    // Counted at two bytes a character, 25 give 50 bytes and 26 give 52. The remark has 50 such
    // characters, 100 bytes, and the added x makes 101.
    const QString name25 = QString(25, QChar(0x5238)), name26 = QString(26, QChar(0x5238));
    const QString remark100 = QString(50, QChar(0x6ce8)), remark101 = remark100 + "x";
    struct Case {
        const char *why;
        std::function<Answer()> write;
        QString message;
    };
    // The changes all aim at 十元券. Its rename to 五十元券 is tried with and without the caller's
    // duplicate condition and must get the same message, so uniqueness does not hang on what the
    // caller sends.
    const Case cases[] = {
        {"a duplicate name", [&] { return add("十元券", "5"); }, QStringLiteral("【名称】已存在，请重新输入！")},
        {"a rename onto another", [&] { return change(id, "name='五十元券'", "name='五十元券'"); },
         QStringLiteral("记录重复，请重新输入！")},
        {"a rename without the duplicate test", [&] { return change(id, "name='五十元券'"); },
         QStringLiteral("记录重复，请重新输入！")},
        {"a name of 26 characters", [&] { return add(name26, "5"); }, QStringLiteral("名称内容太长，请重新输入！")},
        {"a remark of 101 bytes", [&] { return add("二十元券", "20", remark101); },
         QStringLiteral("备注内容太长，请重新输入！")},
        {"a negative amount", [&] { return add("二十元券", "-1"); }, QStringLiteral("金额不能小于0！")},
        {"a negative amount by change", [&] { return change(id, "price=-5"); }, QStringLiteral("金额不能小于0！")},
        // The column keeps sixteen whole digits, but no money figure of ours reaches 10^14.
        {"an amount of 10^14", [&] { return add("二十元券", "100000000000000"); }, QStringLiteral("金额太大！")},
        {"an amount of 10^16 less a cent", [&] { return add("二十元券", "9999999999999999.99"); },
         QStringLiteral("金额太大！")},
        {"an amount of 10^14 by change", [&] { return change(id, "price=100000000000000"); },
         QStringLiteral("金额太大！")},
        {"an empty name", [&] { return add("", "5"); }, QStringLiteral("名称不能为空！")},
        {"a name emptied", [&] { return change(id, "name=''"); }, QStringLiteral("名称不能为空！")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        const int lines = logLines();
        const Answer a = c.write();
        EXPECT_EQ(a.status, E_FAIL_);
        EXPECT_EQ(a.result.value(0), c.message) << log().toStdString();
        EXPECT_EQ(coupons(), 2);
        // The changes that were refused must have left the first coupon's name and price alone,
        // which the count of two could not show.
        EXPECT_EQ(count("select count(*) from aa_volumediscount where name = '十元券' and price = 10"), 1);
        // A refusal is an answer to the operator, so it must add nothing to the error log.
        EXPECT_EQ(logLines(), lines);
    }
    // The accepted edge of each limit: 50 bytes of name, 100 of remark, a price of 0, and next
    // 10^14 less 1.
    EXPECT_EQ(add(name25, "0", remark100).status, S_OK_) << log().toStdString();
    EXPECT_EQ(add("百万亿券", "99999999999999").status, S_OK_) << log().toStdString();
    // A price sent in quotes is taken as a number too.
    EXPECT_EQ(change(id, "price='12.5'").status, S_OK_) << log().toStdString();
    EXPECT_DOUBLE_EQ(acc().scalar("select price from aa_volumediscount where volumediscountid = ?", {id}).toDouble(),
                     12.5);
}

// A clerk saves his change of a coupon kind that another clerk deleted since the
// catalogue was read: refused, nothing written and nothing logged, rather than answered
// as saved (the editor would show the change in the catalogue).
TEST_P(Coupons, AChangeOfACouponDeletedMeanwhileIsRefused)
{
    ASSERT_EQ(add("十元券", "10").status, S_OK_) << log().toStdString();
    const qint64 id = acc().scalar("select volumediscountid from aa_volumediscount").toLongLong();
    ASSERT_EQ(removeWhere(QStringLiteral("volumediscountid=%1").arg(id)).status, S_OK_) << log().toStdString();
    const int lines = logLines();
    // A text column and the amount are both tried, since the amount has checks of its own and must
    // still end in the same refusal.
    for (const QString &set : {QStringLiteral("remark='改'"), QStringLiteral("price='20'")}) {
        SCOPED_TRACE(set.toStdString());
        const Answer a = change(id, set);
        EXPECT_EQ(a.status, E_FAIL_);
        EXPECT_EQ(a.result.value(0), QStringLiteral("该优惠劵不存在，请刷新后重试！"));
    }
    EXPECT_EQ(coupons(), 0);
    EXPECT_EQ(logLines(), lines);
}

TEST_P(Coupons, TheListTicksNoRow)
{
    ASSERT_EQ(add("十元券", "10", "春节").status, S_OK_) << log().toStdString();
    ASSERT_EQ(add("五十元券", "50").status, S_OK_) << log().toStdString();
    // Only the remark 春节 contains 春: the names do not, nor do the codes 十元 and 五十. One row back
    // therefore shows that the remark is searched and the other coupon filtered out.
    const Answer a = call(AA_Query, {texts({"0", "0", "168", "1",
                                            " a.volumediscountid>0 and (a.name like '%春%' or "
                                            "a.namecode like '%春%' or a.remark like '%春%')"}),
                                     QVariant()});
    ASSERT_EQ(a.status, S_OK_) << log().toStdString();
    // The rows arrive in the session, not in the answer; the size is asserted first because the
    // checks below read row 0.
    const RowPacket &rows = fx->session().queryClt;
    ASSERT_EQ(rows.rows.size(), 1);
    EXPECT_EQ(rows.value(0, "name").toString(), QStringLiteral("十元券"));
    EXPECT_DOUBLE_EQ(rows.value(0, "price").toDouble(), 10);
    EXPECT_EQ(rows.value(0, "remark").toString(), QStringLiteral("春节"));
    EXPECT_EQ(rows.value(0, "selectflag").toInt(), 0);
}

// Runs every test above once per backend, with the backend's name in the test's name.
INSTANTIATE_TEST_SUITE_P(Backends, Coupons, ::testing::Values(db::Backend::SQLite, db::Backend::PostgreSQL),
                         [](const auto &info) { return vendrel::server::testing::backendName(info.param); });

} // namespace
