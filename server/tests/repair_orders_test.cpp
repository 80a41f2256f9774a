// SPDX-License-Identifier: GPL-3.0-or-later
// Repair orders as the query window, the viewer and the order editor reach them, on
// both backends: the costs and profit hidden from a restricted operator, un-audit and
// delete refused by the server, the editor's longest change text, and the repair
// vouchers' print data.
#include "common/protocol.h"
#include "server/core/testing/methodtest.h"

#include <gtest/gtest.h>

using namespace vendrel;
using namespace vendrel::server;
using vendrel::server::testing::MethodTest;
using vendrel::server::testing::texts;

namespace {

// Inserts repair orders straight into rp_repair, then reads, changes and prints them through
// AA_Query, ISRP_EditBill and PR_Print under operators with differing rights. Query and print rows
// are read from the session's queryClt, not from the answer, so they have to be looked at before
// another query or print. An operator chosen with actAs stays in force until the next actAs, which
// is why the tests go back to operator 1 as administrator. What a step did is judged by reading
// the table directly through acc() or count().
class RepairOrdersTest : public MethodTest {
protected:
    void prepare() override
    {
        // The company gets no role flag. Orders name it all the same, because order() inserts past
        // the registration's check that a customer has that role.
        customer = acc().insert("insert into aa_company (name) values ('客户甲')", {}, "companyid");
    }

    // Writes the row directly, so an order can start in whatever state a test needs without
    // passing through the earlier ones. Codes may repeat: the voucher test relies on two orders
    // with the same one. The three amounts are never null here, so a null read back later comes
    // from the server hiding it.
    qint64 order(int state, const QString &code = QStringLiteral("WX001"))
    {
        const qint64 id = acc().insert(
            "insert into rp_repair (billcode, billstate, customerid, othercostamount, goodscostamount, profitamount) "
            "values (?, ?, ?, 5, 30, 65)",
            {code, state, customer}, "repairid");
        return id;
    }

    // The rows of query 89 for the condition, as the fixture's session reads them.
    Answer list(const QString &condition)
    {
        // The condition goes out as written, so it must name its columns with the alias a, as in
        // a.repairid.
        return call(AA_Query, {texts({"0", "0", "89", "1", condition}), QVariant()});
    }
    // Reads the rows the last query left in the session, so it tells something only after list()
    // has succeeded.
    QVariant cell(int row, const char *field) { return fx->session().queryClt.value(row, QString::fromLatin1(field)); }

    // Mode 0 with no SET list carries out the action itself (27 un-audits, 28 deletes). Mode 2
    // saves the columns in set, and the action then tells where the editor was opened, such as 200
    // for the desks after dispatch.
    Answer step(qint64 id, int action, int mode = 0, const QString &set = QString())
    {
        return call(
            ISRP_EditBill,
            {texts({"1", QString::number(mode), QString::number(id), set, "1", QString::number(action)}), QVariant()});
    }

    qint64 customer = 0;
};

TEST_P(RepairOrdersTest, CostAndProfitAreNullForARestrictedNonAdministrator)
{
    const qint64 id = order(4);
    const qint64 restricted = operatorWith({"1900102", "2702002"});
    const qint64 plain = operatorWith({"1900102"});
    // Holds the restriction but not 1900102, so this case also shows that an administrator reads
    // the list without that right.
    const qint64 restrictedAdmin = operatorWith({"2702002"});
    struct Case {
        const char *who;
        qint64 staff;
        bool administrator;
        bool hidden;
    } cases[] = {
        {"restricted", restricted, false, true},
        {"without the restriction", plain, false, false},
        {"administrator under the restriction", restrictedAdmin, true, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.who);
        actAs(c.staff, c.administrator);
        const Answer a = list(QStringLiteral(" a.repairid=") + QString::number(id));
        // The rows stay in the session after the change of operator, so the checks below still see
        // what c.staff was given.
        actAs(1, true);
        ASSERT_EQ(a.status, S_OK_);
        ASSERT_EQ(fx->session().queryClt.rows.size(), 1);
        for (const char *f : {"othercostamount", "goodscostamount", "profitamount"}) {
            SCOPED_TRACE(f);
            // Compares in both directions: the amounts must be null for the restricted operator
            // and must not be null for the others.
            EXPECT_EQ(cell(0, f).isNull(), c.hidden);
        }
        EXPECT_EQ(cell(0, "billcode").toString(), QStringLiteral("WX001")) << "the other columns stay";
        if (!c.hidden)
            EXPECT_DOUBLE_EQ(cell(0, "profitamount").toDouble(), 65);
    }

    // A condition on a hidden column would tell its value: refused, with one log line.
    const int lines = logLines();
    actAs(restricted);
    // The order's profit is 65, so a row returned for "> 60" would give away that the hidden
    // amount is above 60.
    const Answer probe = list(QStringLiteral(" a.profitamount > 60"));
    actAs(1, true);
    EXPECT_EQ(probe.status, E_FAIL_);
    EXPECT_EQ(logLines(), lines + 1);
    // The same condition finds the order for an administrator, so the refusal above comes from the
    // operator and not from the condition's form.
    EXPECT_EQ(list(QStringLiteral(" a.profitamount > 60")).status, S_OK_) << "administrators may";
    EXPECT_EQ(fx->session().queryClt.rows.size(), 1);
}

TEST_P(RepairOrdersTest, UnauditAndDeleteAreJudgedByTheServer)
{
    // Each operator has 1900102 and at most one of the two rights under test, so the unauditor
    // also serves as the one who may not delete.
    const qint64 unauditor = operatorWith({"1900102", "1900103"});
    const qint64 deleter = operatorWith({"1900102", "1900104"});
    const qint64 browser = operatorWith({"1900102"});
    struct Case {
        const char *what;
        qint64 who;
        int action, state;
        bool ok;
        // Only a part of the server's text, looked for with contains().
        const char *message;
    } cases[] = {
        {"un-audit an ended order", unauditor, 27, 4, true, ""},
        {"un-audit without 1900103", browser, 27, 4, false, "没有此项权限"},
        {"un-audit an order in audit", unauditor, 27, 3, false, "状态已改变"},
        {"delete an order in dispatch", deleter, 28, 0, true, ""},
        {"delete a cancelled order", deleter, 28, 20, true, ""},
        {"delete without 1900104", unauditor, 28, 0, false, "没有此项权限"},
        {"delete an order in settlement", deleter, 28, 2, false, "状态已改变"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // A new order for each case, since a step that succeeds changes or removes it.
        const qint64 id = order(c.state);
        actAs(c.who);
        const Answer a = step(id, c.action);
        actAs(1, true);
        EXPECT_EQ(a.status, c.ok ? S_OK_ : E_FAIL_);
        EXPECT_TRUE(a.result.value(0).contains(QString::fromUtf8(c.message))) << a.result.value(0).toStdString();
        // Only a permitted delete may remove the row; a refused step and an un-audit both leave
        // it.
        const qint64 left = count("select count(*) from rp_repair where repairid = ?", {id});
        if (c.ok && c.action == 28)
            EXPECT_EQ(left, 0);
        else
            EXPECT_EQ(left, 1);
        // Un-audit goes back one state, from 4 to 3. count() serves here to read a single number.
        if (c.ok && c.action == 27)
            EXPECT_EQ(count("select billstate from rp_repair where repairid = ?", {id}), 3);
        if (!c.ok)
            EXPECT_EQ(count("select billstate from rp_repair where repairid = ?", {id}), c.state);
    }
}

// The order editor sends the changed columns of 37 as one SET list: every text at its
// byte limit and made of apostrophes, which the list doubles, is its longest form.
TEST_P(RepairOrdersTest, TheEditorsLongestChangeTextPasses)
{
    const qint64 id = order(0);
    // Builds the SQL literal of a text of that many apostrophes: text(50) is 100 apostrophes
    // between two delimiters, 102 characters that store 50.
    auto text = [](int bytes) { return QLatin1Char('\'') + QString(2 * bytes, QLatin1Char('\'')) + QLatin1Char('\''); };
    const QString c = QString::number(customer);
    const QString brand = QString::number(acc().insert("insert into aa_brand (name) values ('品牌甲')", {}, "brandid"));
    const QString maker = QString::number(acc().insert(
        "insert into aa_company (name, provider, specialrepair) values ('厂商甲', 1, 1)", {}, "companyid"));
    const QString infoParty = QString::number(
        acc().insert("insert into aa_company (name, provider, rchargeflag2) values ('信息甲', 1, 1)", {}, "companyid"));
    // The order has no shop yet, so shopid newly names a company and that company needs the shop
    // flag. customerid repeats the order's own customer, which passes without its role.
    const QString shop =
        QString::number(acc().insert("insert into aa_company (name, shop) values ('商场甲', 1)", {}, "companyid"));
    const QStringList items = {"repairmodeid=null",
                               "customerid=" + c,
                               "linkman=" + text(50),
                               "phone=" + text(50),
                               "adr=" + text(100),
                               "billtype=3",
                               "myno=" + text(50),
                               "sourceid=null",
                               "priorityid=null",
                               "departmentid=null",
                               "salesmanid=null",
                               "remark=" + text(500),
                               "brandid=" + brand,
                               "repairtypeid=null",
                               "repairmodalid=null",
                               "face=" + text(50),
                               "sn1=" + text(100),
                               "sn2=" + text(100),
                               "trouble=" + text(500),
                               "affix=" + text(100),
                               "shopid=" + shop,
                               "shopno=" + text(50),
                               "buyinvoiceno=" + text(50),
                               "timelimit=12345678.5",
                               "repairendremark=" + text(100),
                               "performancepoint=12345678.5",
                               "providerid=" + maker,
                               "providerinfoid=" + infoParty,
                               "needdelivery=1",
                               "needvisit=1",
                               "repeatrepair=1",
                               "billdate='2026-12-17 08:30:00'",
                               "ordertime='2026-12-18 09:00:00'",
                               "buydate='2026-01-02'",
                               "producedate='2025-12-01'",
                               "installdate='2026-01-03'",
                               "repairenddate='2027-01-02'"};
    // Guards the premise of the test: a column dropped from the list would make the text shorter
    // than the longest one.
    ASSERT_EQ(items.size(), 37);
    const QString set = items.join(QLatin1Char(','));
    // The 13 texts hold 1800 bytes, which makes 3600 apostrophes and 26 delimiters; names, commas
    // and the other values bring the list above 4000.
    ASSERT_GT(set.size(), 4000) << "far beyond the former 2000";
    const Answer a = step(id, 0, 2, set);
    ASSERT_EQ(a.status, S_OK_) << a.result.value(0).toStdString();
    // Exactly 500 apostrophes come back, so the doubled ones were halved once and nothing was cut
    // off.
    EXPECT_EQ(acc().scalar("select remark from rp_repair where repairid = ?", {id}).toString(),
              QString(500, QLatin1Char('\'')));
    EXPECT_EQ(acc().scalar("select sn1 from rp_repair where repairid = ?", {id}).toString(),
              QString(100, QLatin1Char('\'')))
        << "a serial number holds 100 bytes";
}

// The desks after dispatch (action 200) correct an order but never its parties.
TEST_P(RepairOrdersTest, TheEditorAfterDispatchKeepsTheParties)
{
    const qint64 other = acc().insert("insert into aa_company (name) values ('客户乙')", {}, "companyid");
    // The last case puts an allowed remark beside a party: one forbidden column refuses the whole
    // call.
    struct Case {
        const char *set;
        bool ok;
    } cases[] = {
        {"remark='改过'", true},  {"customerid=%1", false},     {"shopid=%1", false},
        {"providerid=%1", false}, {"providerinfoid=%1", false}, {"remark='x',customerid=%1", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.set);
        const qint64 id = order(2);
        // replace() leaves a text without %1 as it is, which the remark case needs; arg() would
        // warn about the missing place marker.
        const QString set = QString::fromUtf8(c.set).replace(QStringLiteral("%1"), QString::number(other));
        const Answer a = step(id, 200, 2, set);
        EXPECT_EQ(a.status, c.ok ? S_OK_ : E_FAIL_) << a.result.value(0).toStdString();
        // Holds for the allowed case too: correcting the remark leaves the customer alone.
        EXPECT_EQ(count("select customerid from rp_repair where repairid = ?", {id}), customer);
        if (!c.ok)
            EXPECT_FALSE(a.result.value(0).isEmpty());
    }
}

TEST_P(RepairOrdersTest, VouchersPrintOneOrderOrTheOrdersOfOneCode)
{
    const qint64 first = order(0, QStringLiteral("WX-7"));
    order(0, QStringLiteral("WX-7"));
    order(0, QStringLiteral("WX-8"));
    const qint64 own = operatorWith({"2700202", "2702002", "1900106"});
    // Makes only the first of the two WX-7 orders the operator's own, so his print by code can be
    // told from the administrator's.
    acc().exec("update rp_repair set salesmanid = ? where repairid = ?", {own, first});
    // Report 500 picks the order by its key and 501 by its code; the argument not used is sent as
    // 0 or an empty text. The rows are returned as a copy, so a later print does not change them.
    // The checks are EXPECT because gtest's ASSERT cannot stand in a function that returns a
    // value.
    auto print = [&](const char *report, qint64 bill, const QString &text) {
        QVariantList args{texts({"4", QString::fromLatin1(report), "0", QString::number(bill), text, "1"})};
        const auto o = fx->call(PR_Print, args);
        EXPECT_FALSE(o.fault) << o.faultText.toStdString();
        EXPECT_EQ(o.status, S_OK_);
        return fx->session().queryClt;
    };
    RowPacket rows = print("500", first, QString());
    ASSERT_EQ(rows.rows.size(), 1);
    EXPECT_EQ(rows.value(0, "repairid").toLongLong(), first);
    EXPECT_FALSE(rows.value(0, "by_customer").isNull()) << "the list's display columns";
    EXPECT_EQ(print("501", 0, QStringLiteral("WX-7")).rows.size(), 2);
    // Were the text spliced into the condition, its second half would hold for every order and all
    // three would print.
    EXPECT_EQ(print("501", 0, QStringLiteral("WX-7' or 'a'='a")).rows.size(), 0) << "the code is a literal";

    // A restricted operator who may print (1900106) prints his own orders only, without
    // their cost and profit.
    actAs(own);
    // The administrator got two orders for this code; the one without this salesman drops out.
    EXPECT_EQ(print("501", 0, QStringLiteral("WX-7")).rows.size(), 1);
    rows = print("500", first, QString());
    actAs(1, true);
    ASSERT_EQ(rows.rows.size(), 1);
    // order() stored 65, so the null shows that the voucher hides the profit as the query window
    // does.
    EXPECT_TRUE(rows.value(0, "profitamount").isNull());
}

// Runs each TEST_P above once per backend and ends the test's name with that of the backend, so a
// failure shows which database it came from.
INSTANTIATE_TEST_SUITE_P(Backends, RepairOrdersTest, ::testing::Values(db::Backend::SQLite, db::Backend::PostgreSQL),
                         [](const auto &info) { return vendrel::server::testing::backendName(info.param); });

} // namespace
