// SPDX-License-Identifier: GPL-3.0-or-later
// The repair reports (RE_AllReport family 5) on both backends over repair orders
// registered, settled and audited through the real methods: the figures per day and
// per month by bill date and by audit date and per customer and department, condition
// fragments narrowing the orders, refused fragments, days and months, the costs
// withheld under 2702002, the data scope of restricted operators, and query 170 (the
// work orders of the repair orders).
#include "common/protocol.h"
#include "server/core/testing/methodtest.h"

#include <gtest/gtest.h>

using namespace vendrel;
using namespace vendrel::server;
using vendrel::server::testing::MethodTest;
using vendrel::server::testing::texts;

namespace {

// The fixture gives each test the same small world: three ended orders with known totals (155, 25
// and 35) and one that is only registered. The expected figures in the tests are sums of these
// totals, so changing an amount, day, customer, salesman or department in prepare() changes the
// expectations of several tests.
class RepairReports : public MethodTest {
protected:
    void prepare() override
    {
        at(QDate(2026, 6, 1));
        mode = acc().insert("insert into aa_repairmode (name, qc) values ('上门', 0)", {}, "repairmodeid");
        jia = acc().insert("insert into aa_company (name, customer) values ('客户甲', 1)", {}, "companyid");
        yi = acc().insert("insert into aa_company (name, customer) values ('客户乙', 1)", {}, "companyid");
        shop = acc().insert("insert into aa_company (name, shop) values ('商场甲', 1)", {}, "companyid");
        service = acc().insert("insert into aa_department (name) values ('售后部')", {}, "departmentid");
        acc().insert("insert into aa_chargeaccount (name) values ('现金')", {}, "chargeaccountid");
        // The charge type refers to account 1 by a literal id, not by the id that the insert above
        // returns.
        chargeType = acc().insert("insert into aa_chargetype (name, chargeaccountid) values ('现金', 1)", {},
                                  "chargetypeid");
        // Both operators also serve as salesmen of the orders below, which is what the data scope
        // tests build on.
        own = operatorWith({"2700202"});
        other = operatorWith({});
        // O1: 客户甲, 5 June, 售后部, 100 service + 50 goods + 10 other - 5 = 155, audited 6 June.
        o1 = ended("2026-06-05 09:00:00", jia, own, service, shop, "100", "50", QDate(2026, 6, 6));
        // O2: 客户乙, late on 5 June, no department: 20 + 10 - 5 = 25, audited 2 July.
        o2 = ended("2026-06-05 16:30:00", yi, other, 0, 0, "20", "0", QDate(2026, 7, 2));
        // O3: 客户甲, 31 May: 30 + 10 - 5 = 35, audited 6 June.
        o3 = ended("2026-05-31 11:00:00", jia, own, 0, 0, "30", "0", QDate(2026, 6, 6));
        // Registered only: in no report.
        registered("2026-06-05 10:00:00", jia, own, service, 0);
    }

    // Sets the server's clock to 10:00 on the day; ended() uses it to choose the day of an audit.
    void at(const QDate &day) { fx->clock().set(QDateTime(day, QTime(10, 0))); }

    // Creates an order through the real method and returns its id. A department or shop of 0
    // leaves the column out of the insert altogether, and such orders later form the group with
    // by_id 0 and an empty name.
    qint64 registered(const char *billdate, qint64 customer, qint64 salesman, qint64 department, qint64 shopId)
    {
        QStringList columns = {"billdate", "customerid", "billtype", "repairmodeid", "salesmanid"};
        QStringList values = {QStringLiteral("'%1'").arg(QString::fromLatin1(billdate)), QString::number(customer),
                              "0", QString::number(mode), QString::number(salesman)};
        // Column and value are appended in one statement by the comma operator, so the two lists
        // stay in step; the server gets them as two parallel comma-separated texts.
        if (department > 0)
            columns << "departmentid", values << QString::number(department);
        if (shopId > 0)
            columns << "shopid", values << QString::number(shopId);
        const Answer a = call(ISRP_CreateBill, {texts({"1", "1", "1"}), texts({columns.join(',')}),
                                                texts({values.join(',')}), QVariant()});
        EXPECT_EQ(a.status, S_OK_) << a.result.join('|').toStdString();
        // The new id is read back as the highest one, which holds because nothing else creates
        // orders between the call and this query.
        return acc().scalar("select max(repairid) from rp_repair").toLongLong();
    }

    // Runs one action on one order; the answer is returned unchecked, so each caller has to test
    // its status.
    Answer step(qint64 id, int action)
    {
        return call(ISRP_EditBill, {texts({"1", "0", QString::number(id), "", "1", QString::number(action)}),
                                    QVariant()});
    }

    // An order registered, its finished work order's lines settled with the customer
    // (other 10, discount 5) and audited on `audited`.
    qint64 ended(const char *billdate, qint64 customer, qint64 salesman, qint64 department, qint64 shopId,
                 const char *serviceAmount, const char *goodsAmount, const QDate &audited)
    {
        const qint64 id = registered(billdate, customer, salesman, department, shopId);
        // The work order is written straight into the tables, already in state 1. Its code is PG
        // plus the order's id, by which the work order list test recognises it.
        const qint64 w = acc().insert(
            "insert into aa_workdetail (billtype, billstate, referbillid, billcode) values (1, 1, ?, ?)",
            {id, QStringLiteral("PG%1").arg(id)}, "workdetailid");
        acc().exec("insert into aa_servicedetail (workdetailid, newamount, chargeflag) values (?, ?, 0)",
                   {w, QString::fromLatin1(serviceAmount)});
        acc().exec("insert into aa_goodsdetail (workdetailid, goodsamount, chargeflag) values (?, ?, 0)",
                   {w, QString::fromLatin1(goodsAmount)});
        EXPECT_EQ(step(id, 8).status, S_OK_);
        // The amounts here complete the order's total: service + goods + 10 - 5, so O1 comes to
        // 100 + 50 + 10 - 5 = 155. The charge date is the same for every order and plays no part
        // in the expected days.
        const QString set = QStringLiteral("invoiceid=null,invoiceno='',chargetypeid=%1,chargedate='2026-06-05',"
                                           "customerotheramount=10,customerpayamount=0,customerdiscamount=5")
                                .arg(chargeType);
        const Answer c = call(ISRP_Charge, {texts({"1", "1", "1", "11"}), texts({set, QString::number(id)}), QVariant()});
        EXPECT_EQ(c.status, S_OK_) << c.result.join('|').toStdString();
        EXPECT_EQ(step(id, 23).status, S_OK_);
        // The clock must stand on the audit day before action 26 runs, since the audit-date
        // reports are expected to show that day. Afterwards it goes to 20 June, whatever the audit
        // day was, so O2's audit in July does not carry over to the next order.
        at(audited);
        EXPECT_EQ(step(id, 26).status, S_OK_);
        at(QDate(2026, 6, 20));
        // Confirms that the order really reached state 4. The checks here are EXPECT because
        // gtest's ASSERT macros cannot be used in a function that returns a value; a failure is
        // recorded and the setup goes on.
        EXPECT_EQ(acc().scalar("select billstate from rp_repair where repairid = ?", {id}).toInt(), 4);
        return id;
    }

    // Runs one report and returns the rows left in the session. Without a status pointer, anything
    // but S_OK fails the test; with one, the caller judges the result, as the refusal tests do.
    RowPacket report(int number, const QString &from, const QString &to, const QString &condition,
                     qint32 *status = nullptr)
    {
        // Cleared first, so that a refused report cannot appear to return the rows of an earlier
        // one.
        fx->session().queryClt = RowPacket();
        const qint32 st =
            call(RE_AllReport, {texts({"5", QString::number(number), from, to, condition, "", ""})}, kNoResult).status;
        if (status)
            *status = st;
        else
            EXPECT_EQ(st, S_OK_) << fx->errorLogLines().join('\n').toStdString();
        return fx->session().queryClt;
    }
    // Each row as its first column and the customer total ("2026-06-05=180").
    static QStringList figures(const RowPacket &rows)
    {
        QStringList out;
        // Cutting the first column to ten characters drops a time of day from a date and leaves a
        // month such as 202605 whole.
        for (int i = 0; i < rows.rows.size(); ++i)
            out << rows.value(i, rows.fields.value(0).name).toString().left(10) + QLatin1Char('=') +
                       QString::number(rows.value(i, QStringLiteral("by_customer_total")).toDouble());
        return out;
    }

    qint64 mode = 0, jia = 0, yi = 0, shop = 0, service = 0, chargeType = 0, own = 0, other = 0;
    qint64 o1 = 0, o2 = 0, o3 = 0;
};

TEST_P(RepairReports, DaysAndMonthsByBillDateAndByAuditDate)
{
    struct Case {
        int number;
        const char *from, *to;
        QStringList rows;
    };
    // Days include both ends: 2026-05-31 to 2026-06-05 still counts O2 at 16:30 on the last day.
    // Months exclude the upper end: 20265 to 20267 gives May and June, and 202512 to 20266 finds
    // nothing although two orders were audited in June. Months are sent without a leading zero but
    // come back with one, as 202605.
    const Case cases[] = {
        {0, "2026-06-01", "2026-06-30", {"2026-06-05=180"}}, // O1 and O2, whatever their time of day
        {0, "2026-05-31", "2026-06-05", {"2026-05-31=35", "2026-06-05=180"}},
        {0, "2026-06-06", "2026-06-30", {}},
        {14, "2026-06-01", "2026-06-30", {"2026-06-06=190"}}, // O1 and O3
        {14, "2026-06-01", "2026-07-31", {"2026-06-06=190", "2026-07-02=25"}},
        {1, "20265", "20267", {"202605=35", "202606=180"}},
        {1, "20266", "20267", {"202606=180"}},
        {15, "20266", "20268", {"202606=190", "202607=25"}},
        {15, "202512", "20266", {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 %2..%3").arg(c.number).arg(c.from, c.to).toStdString());
        const RowPacket rows = report(c.number, c.from, c.to, "");
        EXPECT_EQ(figures(rows), c.rows);
    }
    // The figures of the day of O1 and O2.
    const RowPacket day = report(0, "2026-06-05", "2026-06-05", "");
    ASSERT_EQ(day.rows.size(), 1);
    const auto value = [&](const char *field) { return day.value(0, QString::fromLatin1(field)).toDouble(); };
    // O1 and O2 added up: service 100 + 20, goods 50 + 0, other 10 + 10, discount 5 + 5, hence a
    // total of 120 + 50 + 20 - 10 = 180.
    EXPECT_DOUBLE_EQ(value("by_customer_serviceamt"), 120);
    EXPECT_DOUBLE_EQ(value("by_customer_goodsamt"), 50);
    EXPECT_DOUBLE_EQ(value("by_customer_otheramt"), 20);
    EXPECT_DOUBLE_EQ(value("by_customer_discamt"), 10);
    EXPECT_DOUBLE_EQ(value("by_total"), 180);
    EXPECT_EQ(day.value(0, QStringLiteral("by_curdate")).toString().left(10), "2026-06-05");
}

TEST_P(RepairReports, GroupsAndConditionFragmentsNarrowTheEndedOrders)
{
    // Fragments use SQL Server's convert, whose style 23 writes yyyy-mm-dd, so comparing the texts
    // orders them as dates. Both test backends must accept this form although neither is SQL
    // Server.
    const QString june = QStringLiteral(" and convert(varchar,a.billdate,23)>='2026-06-01' and "
                                        "convert(varchar,a.billdate,23)<='2026-06-30'");
    struct Case {
        int number;
        QString condition;
        QStringList rows; // by_name=customer total
    };
    // Without a condition 客户甲 has O1 and O3, 155 + 35 = 190; June by bill date drops O3 and leaves
    // 155. The empdate case keeps only O2, audited on 2 July. No order matches billtype 1, because
    // registered() always writes 0.
    const Case cases[] = {
        {2, "", {"客户乙=25", "客户甲=190"}}, // sorted by code point
        {2, june, {"客户乙=25", "客户甲=155"}},
        {2, " and a.departmentid=" + QString::number(service), {"客户甲=155"}},
        {2, " and a.customerid=" + QString::number(yi), {"客户乙=25"}},
        {2, " and convert(varchar,a.empdate,23)>='2026-07-01'", {"客户乙=25"}},
        {2, " and a.billtype=1", {}},
        {3, june, {"=180"}}, // no maker: one group without a name
        {4, june, {"=25", "商场甲=155"}},
        {5, june, {"=25", "售后部=155"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 %2").arg(c.number).arg(c.condition).toStdString());
        const RowPacket rows = report(c.number, "", "", c.condition);
        QStringList got;
        for (int i = 0; i < rows.rows.size(); ++i)
            got << rows.value(i, QStringLiteral("by_name")).toString() + QLatin1Char('=') +
                       QString::number(rows.value(i, QStringLiteral("by_customer_total")).toDouble());
        // Sorting makes the comparison independent of the order in which a backend returns the
        // groups.
        std::sort(got.begin(), got.end());
        EXPECT_EQ(got, c.rows);
    }
    // by_id is the group's id, 0 for the orders without one.
    const RowPacket departments = report(5, "", "", june);
    QList<qint64> ids;
    for (int i = 0; i < departments.rows.size(); ++i)
        ids << departments.value(i, QStringLiteral("by_id")).toLongLong();
    // A list rather than a set, so a group returned twice would fail the comparison. The 0 stands
    // for O2; O3 has no department either but is outside June.
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(ids, (QList<qint64>{0, service}));
}

TEST_P(RepairReports, RefusesBadFragmentsDaysAndMonthsWithOneLogLine)
{
    struct Case {
        int number;
        const char *from, *to;
        QString condition;
    };
    // The last case is refused because the upper month is exclusive, so equal months span nothing;
    // equal days, by contrast, are a valid period of one day.
    const Case cases[] = {
        {2, "", "", " and a.nosuchcolumn=1"},
        {2, "", "", " and 1=1; delete from rp_repair"},
        {2, "", "", " and b.name='x'"}, // no alias b in the reports
        {0, "2026-13-01", "2026-06-30", ""},
        {0, "2026-06-30", "2026-06-01", ""},
        {1, "2026-5", "20267", ""},
        {1, "202605", "20267", ""}, // a month of one digit has no leading zero
        {15, "20267", "20267", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 %2 %3 %4").arg(c.number).arg(c.from, c.to, c.condition).toStdString());
        // Counted before each case, so the check below demands exactly one new line per refusal,
        // neither silence nor a second message.
        const int logs = logLines();
        qint32 st = 0;
        const RowPacket rows = report(c.number, c.from, c.to, c.condition, &st);
        EXPECT_NE(st, S_OK_);
        EXPECT_TRUE(rows.rows.isEmpty());
        EXPECT_EQ(logLines(), logs + 1);
    }
    // The three ended orders and the registered one are all still there, so the delete appended to
    // a fragment did not run.
    EXPECT_EQ(count("select count(*) from rp_repair"), 4);
}

TEST_P(RepairReports, RestrictedOperatorsSeeTheirScopeAndNoHiddenCosts)
{
    // The department row gives this operator 售后部, and must exist before the operator runs a report
    // below.
    acc().exec("insert into aa_staffdepartment (staffid, departmentid) values (?, ?)", {other, service});
    const qint64 blind = operatorWith({"2702002"});
    struct Case {
        qint64 who;
        QStringList rows;
    };
    // The first operator sees the orders it is salesman of, O1 and O3 (155 + 35). The second sees
    // its department's O1 and not O2, though it is O2's salesman. The third has neither 2700202
    // nor a department row and sees all three.
    for (const Case &c : {Case{own, {"客户甲=190"}}, Case{other, {"客户甲=155"}}, Case{blind, {"客户乙=25", "客户甲=190"}}}) {
        SCOPED_TRACE(c.who);
        actAs(c.who);
        const RowPacket rows = report(2, "", "", "");
        QStringList got;
        for (int i = 0; i < rows.rows.size(); ++i)
            got << rows.value(i, QStringLiteral("by_name")).toString() + QLatin1Char('=') +
                       QString::number(rows.value(i, QStringLiteral("by_customer_total")).toDouble());
        std::sort(got.begin(), got.end());
        EXPECT_EQ(got, c.rows);
    }
    // Under 2702002 the costs and 毛利 come as null and a condition may not name them.
    actAs(blind);
    const RowPacket rows = report(0, "2026-06-01", "2026-06-30", "");
    ASSERT_EQ(rows.rows.size(), 1);
    // Withheld figures must be null rather than 0, which would read as a real amount; by_total
    // stays visible.
    for (const char *f : {"by_cost_goodsamt", "by_cost_otheramt", "by_profit"})
        EXPECT_TRUE(rows.value(0, QString::fromLatin1(f)).isNull()) << f;
    EXPECT_FALSE(rows.value(0, QStringLiteral("by_total")).isNull());
    // Filtering on a hidden figure would reveal it through the rows that remain, so the condition
    // itself has to be refused.
    qint32 st = 0;
    report(2, "", "", " and a.profitamount>0", &st);
    EXPECT_NE(st, S_OK_);
    actAs(1, true);
}

TEST_P(RepairReports, WorkOrderListHasOneRowPerWorkOrderInTheOperatorsScope)
{
    // Runs query 170 and returns the sorted work order codes. Conditions here start without "and",
    // unlike the report fragments.
    const auto list = [&](const QString &condition) {
        const Answer a = call(AA_Query, {texts({"0", "0", "170", "1", condition}), QVariant()});
        EXPECT_EQ(a.status, S_OK_) << fx->errorLogLines().join('\n').toStdString();
        QStringList codes;
        const RowPacket &rows = fx->session().queryClt;
        for (int i = 0; i < rows.rows.size(); ++i)
            codes << rows.value(i, QStringLiteral("by_billcode")).toString();
        std::sort(codes.begin(), codes.end());
        return codes;
    };
    const QString pg = QStringLiteral("PG%1");
    // The order that was only registered adds no row, since only ended() creates work orders.
    EXPECT_EQ(list(" 1=1"), (QStringList{pg.arg(o1), pg.arg(o2), pg.arg(o3)}));
    // In this query c carries the work order's code and b the customer's name, whereas the reports
    // refuse alias b.
    EXPECT_EQ(list(" 1=1 and (c.billcode like '%" + QString::number(o2) + "%') and (b.name like '%乙%')"),
              QStringList{pg.arg(o2)});
    actAs(own);
    // O2 drops out because its salesman is the other operator.
    EXPECT_EQ(list(" 1=1"), (QStringList{pg.arg(o1), pg.arg(o3)}));
    actAs(1, true);
}

// Each test runs once per backend, with the backend's name in the test name.
INSTANTIATE_TEST_SUITE_P(Backends, RepairReports, ::testing::Values(db::Backend::SQLite, db::Backend::PostgreSQL),
                         [](const auto &info) { return vendrel::server::testing::backendName(info.param); });

} // namespace
