// SPDX-License-Identifier: GPL-3.0-or-later
// What a list's condition reaches, one yes or no at a time, of the rows and columns
// kept from the operator: the staff list (35), open to everyone, carries subqueries
// into another salesman's sales, the salaries and the cost prices; the goods list (43)
// carries conditions on a joined table. A clerk held to his own business reads of the
// sales his own; one from whom the cost prices are withheld (2702602) may name them
// through no table, no alias and no subquery: the list fails with one error-log line,
// as one naming its own cost does. The subqueries the client's forms send keep working
// for him, and an operator under no restriction and an administrator keep their reach.
#include "common/protocol.h"
#include "server/core/testing/methodtest.h"

#include <gtest/gtest.h>

using namespace vendrel;
using namespace vendrel::server;
using vendrel::server::testing::MethodTest;
using vendrel::server::testing::texts;

namespace {

constexpr int kRefused = -1;

class ConditionReach : public MethodTest {
protected:
    void prepare() override
    {
        own = salesmanWith({"2700202"});
        blind = operatorWith({"2702602"});
        open = operatorWith({});
        other = salesmanWith({});
        customer = acc().insert("insert into aa_company (name, customer) values ('王五', 1)", {}, "companyid");
        store = acc().insert("insert into aa_store (name, typeflag) values ('一仓', 0)", {}, "storeid");
        goods = acc().insert("insert into aa_goods (tablecode, name, costprice, costprice2, goodstock, sprice) "
                             "values ('K1', '空调', 80, 90, 5, 300)",
                             {}, "goodsid");
        acc().exec("insert into aa_partstore (goodsid, storeid, stock, costprice, startcost) values (?, ?, 5, 80, 70)",
                   {goods, store});
        acc().exec("insert into aa_staffstore (staffid, storeid) values (?, ?)", {blind, store});
        acc().exec("insert into aa_dismountingconfig (goodsid, goodsid2, qty) values (?, ?, 1)", {goods, goods});
        for (const qint64 salesman : {own, other}) {
            const qint64 sale =
                acc().insert("insert into ss_sale (billcode, billdate, billtype, billstate, customerid, "
                             "salesmanid, totalamount) values ('XS', '2026-06-05', 0, 1, ?, ?, ?)",
                             {customer, salesman, salesman == own ? 500 : 2000}, "saleid");
            acc().exec("insert into ss_saledetail (saleid, goodsid, qty, oldprice, disc, newprice, costprice) values "
                       "(?, ?, 1, 300, 1, 300, 80)",
                       {sale, goods});
        }
        acc().exec("insert into oa_salary (staffid, iyear, imonth, absepay) values (?, 2026, 6, 3000)", {other});
    }

    // The rows of list `number` that the condition answers the viewer, or kRefused; a
    // refusal leaves at most one error-log line.
    int rows(qint64 viewer, int number, const QString &condition)
    {
        actAs(viewer, viewer == 1);
        fx->session().queryClt = RowPacket();
        const int before = logLines();
        const Answer a = call(AA_Query, {texts({"0", "0", QString::number(number), "0", condition}), QVariant()}, 1);
        actAs(1, true);
        EXPECT_LE(logLines() - before, 1) << fx->errorLogLines().join('\n').toStdString();
        if (a.status != S_OK_) {
            EXPECT_TRUE(fx->session().queryClt.rows.isEmpty());
            return kRefused;
        }
        EXPECT_EQ(logLines(), before) << fx->errorLogLines().join('\n').toStdString();
        return int(fx->session().queryClt.rows.size());
    }

    qint64 own = 0, blind = 0, open = 0, other = 0, customer = 0, store = 0, goods = 0;
};

TEST_P(ConditionReach, ASubqueryReadsNoMoreThanTheOperatorsListsShowHim)
{
    const QString staff = QStringLiteral(" a.staffid=%1 and ").arg(open);
    const struct {
        const char *what;
        int number;
        QString condition;
        int own, blind, open; // rows, or kRefused; administrators get 1
    } cases[] = {
        {"another salesman's sale", 35,
         staff +
             QStringLiteral("exists (select 1 from ss_sale b where b.salesmanid=%1 and b.totalamount>1000)").arg(other),
         0, 1, 1},
        {"his own sale", 35,
         staff +
             QStringLiteral("exists (select 1 from ss_sale b where b.salesmanid=%1 and b.totalamount>100)").arg(own),
         1, 1, 1},
        {"the largest sale", 35, staff + QStringLiteral("(select max(b.totalamount) from ss_sale b) > 1000"), 0, 1, 1},
        {"another salesman's sale line", 35,
         staff + QStringLiteral("exists (select 1 from ss_saledetail b join ss_sale c on c.saleid=b.saleid where "
                                "c.salesmanid=%1)")
                     .arg(other),
         0, 1, 1},
        {"a salary", 35, staff + QStringLiteral("exists (select 1 from oa_salary b where b.absepay>1000)"), kRefused,
         kRefused, kRefused},
        {"the goods' cost", 35, staff + QStringLiteral("exists (select 1 from aa_goods b where b.costprice>50)"), 1,
         kRefused, 1},
        {"the goods' cost unqualified", 35,
         staff + QStringLiteral("exists (select 1 from aa_goods where costprice>50)"), 1, kRefused, 1},
        {"the goods' cost in a count", 35,
         staff + QStringLiteral("(select count(*) from aa_goods b where b.costprice2 between 50 and 100) > 0"), 1,
         kRefused, 1},
        {"the goods' cost in a list", 35, staff + QStringLiteral("80 in (select b.costprice from aa_goods b)"), 1,
         kRefused, 1},
        {"a sale line's cost", 35,
         staff + QStringLiteral("exists (select 1 from ss_saledetail b where b.costprice>50)"), 1, kRefused, 1},
        {"a store's cost", 35, staff + QStringLiteral("exists (select 1 from aa_partstore b where b.startcost>50)"), 1,
         kRefused, 1},
        // The parts of a goods (38) join the goods as b and withhold nothing of their own.
        {"a part's cost", 38, QStringLiteral(" b.costprice>50"), 1, kRefused, 1},
        {"a part's cost in a sum", 38, QStringLiteral(" b.costprice*a.qty+1>50"), 1, kRefused, 1},
        {"a part's sale price", 38, QStringLiteral(" b.sprice>50"), 1, 1, 1},
        {"the goods' sale price", 35, staff + QStringLiteral("exists (select 1 from aa_goods b where b.sprice>50)"), 1,
         1, 1},
        // The goods' store stock (TForm_AA_GoodsItem_Select1), restricted to the stores of
        // the operator.
        {"the stores of the operator", 43,
         QStringLiteral(" exists(select 1 from aa_partstore x where x.goodsid=a.goodsid and exists(select 1 from "
                        "aa_staffstore aa where aa.storeid=x.storeid and aa.staffid=%1))")
             .arg(blind),
         1, 1, 1},
    };
    const struct {
        const char *who;
        qint64 viewer;
        int (*expected)(int own, int blind, int open);
    } viewers[] = {
        {"own business", own, [](int o, int, int) { return o; }},
        {"costs withheld", blind, [](int, int b, int) { return b; }},
        {"no restriction", open, [](int, int, int o) { return o; }},
        {"administrator", 1, [](int, int, int) { return 1; }},
    };
    for (const auto &c : cases)
        for (const auto &v : viewers) {
            SCOPED_TRACE(QStringLiteral("%1, %2").arg(c.what, v.who).toStdString());
            EXPECT_EQ(rows(v.viewer, c.number, c.condition), v.expected(c.own, c.blind, c.open));
        }
}

// A report's condition reaches no further: the cash bills report (6) and the cash
// journal (11, the condition of its rows second), of one bill, for one from whom the
// costs are withheld and one who reads them.
TEST_P(ConditionReach, AReportsConditionNamesNoCostWithheldFromTheOperator)
{
    const QStringList windows = {"2505502", "2506302"}; // 收款单明细表, 收支流水表
    acc().exec("insert into ac_cash (billcode, billdate, billtype, chargetype, companyid, aramount, factaramount, "
               "billstate, empdate) values ('SK01', '2026-06-05', 0, 2, ?, 100, 100, 1, '2026-06-06 10:00:00')",
               {customer});
    const qint64 blindClerk = operatorWith(QStringList{"2702602"} + windows);
    const qint64 clerk = operatorWith(windows);
    const struct {
        const char *what;
        QString condition;
        bool withheld;
    } conditions[] = {
        {"the goods' cost", QStringLiteral(" and exists (select 1 from aa_goods x where x.costprice > 50)"), true},
        {"a store's cost", QStringLiteral(" and (select max(x.startcost) from aa_partstore x) > 50"), true},
        {"the goods' sale price", QStringLiteral(" and exists (select 1 from aa_goods x where x.sprice > 50)"), false},
    };
    for (const int number : {6, 11})
        for (const auto &c : conditions)
            for (const qint64 viewer : {blindClerk, clerk, qint64(1)}) {
                SCOPED_TRACE(QStringLiteral("%1, %2, %3").arg(number).arg(c.what).arg(viewer).toStdString());
                actAs(viewer, viewer == 1);
                fx->session().queryClt = RowPacket();
                const int before = logLines();
                const QStringList both =
                    number == 11 ? QStringList{QString(), c.condition} : QStringList{c.condition, QString()};
                const Answer a =
                    call(RE_AllReport,
                         {texts({"3", QString::number(number), "2026-06-01", "2026-06-30", both[0], both[1], ""})},
                         kNoResult);
                actAs(1, true);
                if (c.withheld && viewer == blindClerk) {
                    EXPECT_EQ(a.status, E_FAIL_);
                    EXPECT_TRUE(fx->session().queryClt.rows.isEmpty());
                    EXPECT_EQ(logLines() - before, 1);
                } else {
                    ASSERT_EQ(a.status, S_OK_) << fx->errorLogLines().join('\n').toStdString();
                    EXPECT_EQ(fx->session().queryClt.rows.size(), 1);
                    EXPECT_EQ(logLines(), before);
                }
            }
}

// The condition of the work orders printed together (PR_Print, 派工单(批量) of the repair
// desk) reaches no further than a list's: it names neither the staff's pay without
// 0101702 nor a cost withheld from the operator, through the order (alias e) or a
// subquery; such a print fails with one error-log line. A subquery of a table closed
// to him reads no row of it.
TEST_P(ConditionReach, TheWorkOrdersPrintedTogetherNameNothingHiddenFromTheOperator)
{
    const qint64 repair = acc().insert("insert into rp_repair (billcode, billstate, customerid, profitamount) values "
                                       "('WX01', 0, ?, 200)",
                                       {customer}, "repairid");
    const qint64 work = acc().insert("insert into aa_workdetail (billcode, billtype, billstate, referbillid) values "
                                     "('PG01', 1, 0, ?)",
                                     {repair}, "workdetailid");
    acc().exec("update aa_staff set absepay = 3000 where staffid = ?", {other});
    const QString one = QStringLiteral(" a.workdetailid=%1 and ").arg(work);
    const qint64 printer = operatorWith({"1500117"});
    const qint64 blindPrinter = operatorWith({"1500117", "2702602", "2702002"});
    const qint64 payPrinter = operatorWith({"1500117", "0101702"});
    const struct {
        const char *what;
        QString condition;
        int printer, blindPrinter, payPrinter; // rows, or kRefused; administrators get 1
    } cases[] = {
        {"the staff's pay", one + QStringLiteral("exists (select 1 from aa_staff x where x.absepay>1000)"), kRefused,
         kRefused, 1},
        {"the goods' cost", one + QStringLiteral("exists (select 1 from aa_goods x where x.costprice>50)"), 1, kRefused,
         1},
        {"the order's profit", one + QStringLiteral("e.profitamount>100"), 1, kRefused, 1},
        {"a salary", one + QStringLiteral("exists (select 1 from oa_salary x where x.absepay>1000)"), 0, 0, 0},
        {"the customer", one + QStringLiteral("f.name='王五'"), 1, 1, 1},
    };
    const struct {
        const char *who;
        qint64 viewer;
        int (*expected)(int printer, int blind, int pay);
    } viewers[] = {
        {"print right", printer, [](int p, int, int) { return p; }},
        {"costs withheld", blindPrinter, [](int, int b, int) { return b; }},
        {"pay right", payPrinter, [](int, int, int p) { return p; }},
        {"administrator", 1, [](int, int, int) { return 1; }},
    };
    for (const auto &c : cases)
        for (const auto &v : viewers) {
            SCOPED_TRACE(QStringLiteral("%1, %2").arg(c.what, v.who).toStdString());
            actAs(v.viewer, v.viewer == 1);
            fx->session().queryClt = RowPacket();
            const int before = logLines();
            const Answer a = call(PR_Print, {texts({"4", "503", "0", "0", c.condition, "1", ""})}, kNoResult);
            actAs(1, true);
            const int expected = v.expected(c.printer, c.blindPrinter, c.payPrinter);
            if (expected == kRefused) {
                EXPECT_EQ(a.status, E_FAIL_);
                EXPECT_TRUE(fx->session().queryClt.rows.isEmpty());
                EXPECT_EQ(logLines() - before, 1);
            } else {
                ASSERT_EQ(a.status, S_OK_) << fx->errorLogLines().join('\n').toStdString();
                EXPECT_EQ(fx->session().queryClt.rows.size(), expected);
                EXPECT_EQ(logLines(), before);
            }
        }
}

// The goods labels (PR_Print 7/801) select goods by a condition over the goods list's
// aliases: its subqueries read another salesman's sales no more than the list's do, and
// name no cost withheld from the operator.
TEST_P(ConditionReach, TheGoodsLabelsConditionReadsNoMoreThanTheGoodsList)
{
    const qint64 ownLabels = salesmanWith({"2200206", "2700202"});
    const qint64 blindLabels = operatorWith({"2200206", "2702602"});
    const qint64 labels = operatorWith({"2200206"});
    const QString one = QStringLiteral(" a.goodsid=%1 and ").arg(goods);
    const struct {
        const char *what;
        QString condition;
        int own, blind, open; // rows, or kRefused; administrators get 1
    } cases[] = {
        {"another salesman's sale",
         one +
             QStringLiteral("exists (select 1 from ss_sale b where b.salesmanid=%1 and b.totalamount>1000)").arg(other),
         0, 1, 1},
        {"a store's cost", one + QStringLiteral("exists (select 1 from aa_partstore b where b.startcost>50)"), 1,
         kRefused, 1},
        {"a sale line's cost", one + QStringLiteral("exists (select 1 from ss_saledetail b where b.costprice>50)"), 0,
         kRefused, 1},
        {"the goods' sale price", one + QStringLiteral("a.sprice>50"), 1, 1, 1},
    };
    const struct {
        const char *who;
        qint64 viewer;
        int (*expected)(int own, int blind, int open);
    } viewers[] = {
        {"own business", ownLabels, [](int o, int, int) { return o; }},
        {"costs withheld", blindLabels, [](int, int b, int) { return b; }},
        {"no restriction", labels, [](int, int, int o) { return o; }},
        {"administrator", 1, [](int, int, int) { return 1; }},
    };
    for (const auto &c : cases)
        for (const auto &v : viewers) {
            SCOPED_TRACE(QStringLiteral("%1, %2").arg(c.what, v.who).toStdString());
            actAs(v.viewer, v.viewer == 1);
            fx->session().queryClt = RowPacket();
            const int before = logLines();
            const Answer a = call(PR_Print, {texts({"7", "801", "0", "0", c.condition, "1", ""})}, kNoResult);
            actAs(1, true);
            const int expected = v.expected(c.own, c.blind, c.open);
            if (expected == kRefused) {
                EXPECT_EQ(a.status, E_FAIL_);
                EXPECT_EQ(logLines() - before, 1);
            } else {
                ASSERT_EQ(a.status, S_OK_) << fx->errorLogLines().join('\n').toStdString();
                EXPECT_EQ(fx->session().queryClt.rows.size(), expected);
                EXPECT_EQ(logLines(), before);
            }
        }
}

// The other prints that select a list's rows by the client's condition keep to the same
// reach: the customer records (7/802, the customer directory's aliases) and the partners
// with their open items (3/803, the partner list's aliases).
TEST_P(ConditionReach, ThePrintsOfCustomersAndPartnersReadNoMoreThanTheirLists)
{
    const QString sale =
        QStringLiteral("exists (select 1 from ss_sale b where b.salesmanid=%1 and b.totalamount>1000)").arg(other);
    const QString cost = QStringLiteral("exists (select 1 from aa_goods b where b.costprice>50)");
    const QString one = QStringLiteral(" a.companyid=%1 and ").arg(customer);
    const struct {
        const char *what;
        const char *kind, *report, *right;
        QString condition;
        int own, blind; // rows, or kRefused; an operator under no restriction and administrators get 1
    } cases[] = {
        {"customer records, another salesman's sale", "7", "802", "0200206", one + sale, 0, 1},
        {"customer records, the goods' cost", "7", "802", "0200206", one + cost, 1, kRefused},
        {"partners, another salesman's sale", "3", "803", "2300606", one + sale, 0, 1},
        {"partners, the goods' cost", "3", "803", "2300606", one + cost, 1, kRefused},
    };
    for (const auto &c : cases) {
        const QString right = QString::fromLatin1(c.right);
        acc().exec("update aa_company set salesmanid = ? where companyid = ?", {own, customer});
        const struct {
            const char *who;
            qint64 viewer;
            int expected;
        } viewers[] = {
            {"own business", salesmanWith({right, "2700202"}), c.own},
            {"costs withheld", operatorWith({right, "2702602"}), c.blind},
            {"no restriction", operatorWith({right}), 1},
            {"administrator", 1, 1},
        };
        for (const auto &v : viewers) {
            SCOPED_TRACE(QStringLiteral("%1, %2").arg(c.what, v.who).toStdString());
            if (v.viewer != 1)
                acc().exec("update aa_company set salesmanid = ? where companyid = ?", {v.viewer, customer});
            actAs(v.viewer, v.viewer == 1);
            fx->session().queryClt = RowPacket();
            const int before = logLines();
            const Answer a = call(PR_Print, {texts({c.kind, c.report, "0", "0", c.condition, "1", ""})}, kNoResult);
            actAs(1, true);
            if (v.expected == kRefused) {
                EXPECT_EQ(a.status, E_FAIL_);
                EXPECT_EQ(logLines() - before, 1);
            } else {
                ASSERT_EQ(a.status, S_OK_) << fx->errorLogLines().join('\n').toStdString();
                EXPECT_EQ(fx->session().queryClt.rows.size(), v.expected);
                EXPECT_EQ(logLines(), before);
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Backends, ConditionReach, ::testing::Values(db::Backend::SQLite, db::Backend::PostgreSQL),
                         [](const auto &info) { return vendrel::server::testing::backendName(info.param); });

} // namespace
