// SPDX-License-Identifier: GPL-3.0-or-later
// The engineering reports (RE_AllReport family 11) and the technician efficiency (family
// 5, report 16) on both backends: the ended orders per day and per month by bill date
// and by audit date and per customer and department, their contract, construction and
// cost figures with the goods' cost from audited stock bills only, condition fragments,
// refused days and months, the data scope; the finished repair work orders per
// technician with the efficiency coefficient, the fragments on a, b and c and a
// technician's own scope; a period by either date reads the orders of its days only.
//
// The orders are written as the engineering steps leave them (amounts, states, audit
// date) and their stock bills as the stock keeper's audit leaves them (the cost of an
// outgoing row in its goodsamount), so that each figure's source is in view.
#include "step_count.h"

#include "common/protocol.h"
#include "server/core/testing/methodtest.h"

#include <gtest/gtest.h>

using namespace vendrel;
using namespace vendrel::server;
using vendrel::server::testing::MethodTest;
using vendrel::server::testing::texts;

namespace {

// The browse codes of the windows that send these reports: the engineering report windows and 维修技术员效率统计.
const QStringList kReportWindows = {"2506702", "2506802", "2506902", "2506602"};

class EngineeringReports : public MethodTest {
protected:
    void prepare() override
    {
        jia = acc().insert("insert into aa_company (name, customer) values ('客户甲', 1)", {}, "companyid");
        yi = acc().insert("insert into aa_company (name, customer) values ('客户乙', 1)", {}, "companyid");
        service = acc().insert("insert into aa_department (name) values ('工程部')", {}, "departmentid");
        store = acc().insert("insert into aa_store (name) values ('主仓')", {}, "storeid");
        goods = acc().insert("insert into aa_goods (tablecode, name) values ('G1', '空调')", {}, "goodsid");
        own = operatorWith(QStringList{"2700202"} + kReportWindows);
        other = operatorWith(kReportWindows);
        // E1: 客户甲, 5 June, 工程部, audited 6 June: contract 1000 (900 before tax), service
        // 100, materials 50, other costs 20, information fee 30.
        e1 = order(4, jia, "2026-06-05 09:00:00", "2026-06-06 10:00:00", service, own, 1000, 100, 50, 20, 30);
        const qint64 row =
            acc().insert("insert into ep_engineeringdetail (engineeringid, goodsid, storeid, qty, amount, "
                         "goodsamount) values (?, ?, ?, 2, 900, 1000)",
                         {e1, goods, store}, "engineeringdetailid");
        // Its goods: 600 by the construction stock-out, 200 delivered and 50 of it back.
        stockBill(1, 1, 26, e1, 0, 600);
        const qint64 delivered =
            acc().insert("insert into ex_expressdetail (expressid, goodsid, storeid, qty, referbilltype, referbillid) "
                         "values (1, ?, ?, 1, 5, ?)",
                         {goods, store, row}, "expressdetailid");
        stockBill(1, 1, 4, 1, delivered, 200);
        stockBill(0, 1, 24, 1, delivered, 50);
        // Its work orders' materials: 40 taken out of the store, 10 bought outside; the
        // lines of a cancelled work order count for nothing, taken from the store or not.
        fromStore(e1, 1, -40);
        outbought(e1, 1, "5", "2");
        outbought(e1, 20, "100", "1");
        fromStore(e1, 20, -70);
        // E2: 客户乙, late on 5 June, no department, audited 2 July; its stock-out still open.
        e2 = order(4, yi, "2026-06-05 16:30:00", "2026-07-02 09:00:00", 0, other, 200, 0, 0, 0, 0);
        stockBill(1, 0, 26, e2, 0, 100);
        // E3: 客户甲, 31 May, audited 6 June.
        e3 = order(4, jia, "2026-05-31 11:00:00", "2026-06-06 11:00:00", 0, own, 300, 0, 0, 0, 0);
        // In audit and cancelled: in no report.
        order(3, jia, "2026-06-05 10:00:00", nullptr, service, own, 5000, 0, 0, 0, 0);
        order(20, jia, "2026-06-05 10:00:00", "2026-06-06 10:00:00", service, own, 7000, 0, 0, 0, 0);
    }

    qint64 order(int state, qint64 customer, const char *billdate, const char *audited, qint64 department,
                 qint64 salesman, int contract, int serviceAmount, int goodsAmount, int otherCost, int infoFee)
    {
        return acc().insert(
            "insert into ep_engineering (billcode, billstate, customerid, billdate, auditdate, departmentid, "
            "salesmanid, factamount, totalamount, customerserviceamount, customergoodsamount, customertotalamount, "
            "othercostamount, providerinfoamount, cancelid) values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
            {QStringLiteral("GC%1").arg(++m_orders), state, customer, billdate,
             audited ? QVariant(audited) : QVariant(), department > 0 ? QVariant(department) : QVariant(), salesman,
             contract, contract, serviceAmount, goodsAmount, contract + serviceAmount + goodsAmount, otherCost, infoFee,
             state == 20 ? 1 : 0},
            "engineeringid");
    }
    // A stock bill of one row: billtype 0 in, 1 out; its source type and bill, the row's source row.
    void stockBill(int billtype, int billstate, int referType, qint64 referBill, qint64 referRow, int cost)
    {
        const qint64 bill = acc().insert("insert into st_inout (billtype, billstate, referbilltype, referbillid) "
                                         "values (?, ?, ?, ?)",
                                         {billtype, billstate, referType, referBill}, "inoutid");
        acc().exec("insert into st_inoutdetail (inoutid, goodsid, storeid, qty, goodsamount, referbilltype, "
                   "referbillid) values (?, ?, ?, 1, ?, ?, ?)",
                   {bill, goods, store, cost, referType, referRow});
    }
    // A work order of the order in that state with a goods line bought outside.
    void outbought(qint64 orderId, int state, const char *cost, const char *qty)
    {
        const qint64 w = acc().insert("insert into aa_workdetail (billtype, billstate, referbillid) values (2, ?, ?)",
                                      {state, orderId}, "workdetailid");
        acc().exec("insert into aa_goodsdetail (workdetailid, goodsid, storeid, qty, costprice, outbuy) "
                   "values (?, ?, ?, ?, ?, 1)",
                   {w, goods, store, QString::fromLatin1(qty), QString::fromLatin1(cost)});
    }

    // A work order of the order in that state with a goods line whose journal line took
    // the goods out of the store at that amount (negative).
    void fromStore(qint64 orderId, int state, int amount)
    {
        const qint64 w = acc().insert("insert into aa_workdetail (billtype, billstate, referbillid) values (2, ?, ?)",
                                      {state, orderId}, "workdetailid");
        const qint64 line = acc().insert("insert into aa_goodsdetail (workdetailid, goodsid, storeid, qty, costprice, "
                                         "outbuy) values (?, ?, ?, 2, 999, 0)",
                                         {w, goods, store}, "goodsdetailid");
        acc().exec("insert into st_stockjournal (family, kind, billid, detailid, goodsid, storeid, qty, price, amount) "
                   "values (50, 2, ?, ?, ?, ?, -2, ?, ?)",
                   {orderId, line, goods, store, -amount / 2, amount});
    }

    RowPacket report(int family, int number, const QString &from, const QString &to, const QString &condition,
                     qint32 *status = nullptr)
    {
        fx->session().queryClt = RowPacket();
        const qint32 st =
            call(RE_AllReport, {texts({QString::number(family), QString::number(number), from, to, condition, "", ""})},
                 kNoResult)
                .status;
        if (status)
            *status = st;
        else
            EXPECT_EQ(st, S_OK_) << fx->errorLogLines().join('\n').toStdString();
        return fx->session().queryClt;
    }
    // Each row as its first column and a field ("2026-06-05=1350").
    static QStringList figures(const RowPacket &rows, const char *field = "by_total")
    {
        QStringList out;
        for (int i = 0; i < rows.rows.size(); ++i)
            out << rows.value(i, rows.fields.value(0).name).toString().left(10) + QLatin1Char('=') +
                       QString::number(rows.value(i, QString::fromLatin1(field)).toDouble());
        return out;
    }
    // Each group as its name and total, sorted by code point.
    static QStringList groups(const RowPacket &rows, const char *field = "by_total")
    {
        QStringList got;
        for (int i = 0; i < rows.rows.size(); ++i)
            got << rows.value(i, QStringLiteral("by_name")).toString() + QLatin1Char('=') +
                       QString::number(rows.value(i, QString::fromLatin1(field)).toDouble());
        std::sort(got.begin(), got.end());
        return got;
    }

    qint64 jia = 0, yi = 0, service = 0, store = 0, goods = 0, own = 0, other = 0, e1 = 0, e2 = 0, e3 = 0;

private:
    int m_orders = 0;
};

TEST_P(EngineeringReports, DaysAndMonthsByBillDateAndByAuditDate)
{
    struct Case {
        int number;
        const char *from, *to;
        QStringList rows;
    };
    const Case cases[] = {
        {0, "2026-06-01", "2026-06-30", {"2026-06-05=1350"}}, // E1 and E2, whatever their time of day
        {0, "2026-05-31", "2026-06-05", {"2026-05-31=300", "2026-06-05=1350"}},
        {0, "2026-06-06", "2026-06-30", {}},
        {1, "2026-06-01", "2026-06-30", {"2026-06-06=1450"}}, // E1 and E3
        {1, "2026-06-01", "2026-07-31", {"2026-06-06=1450", "2026-07-02=200"}},
        {2, "20265", "20267", {"202605=300", "202606=1350"}},
        {2, "20266", "20267", {"202606=1350"}},
        {3, "20266", "20268", {"202606=1450", "202607=200"}},
        {3, "202512", "20266", {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 %2..%3").arg(c.number).arg(c.from, c.to).toStdString());
        EXPECT_EQ(figures(report(11, c.number, c.from, c.to, "")), c.rows);
    }
}

// The figures of E1 alone: the goods' cost from the audited construction stock-out (600),
// the delivery (200 out, 50 back) and the work orders (40 from the store, 10 bought
// outside); E2's open stock-out has moved nothing.
TEST_P(EngineeringReports, FiguresTakeTheCostOfTheGoodsThatLeftTheStores)
{
    struct Expected {
        const char *field;
        double e1, e2;
    };
    const Expected expected[] = {
        {"by_contract_qty", 1, 1},
        {"by_contract_amount", 900, 0},
        {"by_contract_goodsamount", 1000, 200},
        {"by_contract_profitamount", 250, 200},
        {"by_construction_service", 100, 0},
        {"by_construction_goodsamt", 50, 0},
        {"by_cost_goodsamt", 800, 0},
        {"by_cost_otheramt", 20, 0},
        {"by_cost_infoamt", 30, 0},
        {"by_total", 1150, 200},
        {"by_profit", 300, 200},
    };
    for (const auto &[id, isE1] : {std::pair(e1, true), std::pair(e2, false)}) {
        const RowPacket rows = report(11, 0, "2026-06-05", "2026-06-05", " and a.engineeringid=" + QString::number(id));
        ASSERT_EQ(rows.rows.size(), 1);
        EXPECT_EQ(rows.value(0, QStringLiteral("by_curdate")).toString().left(10), "2026-06-05");
        for (const Expected &e : expected)
            EXPECT_DOUBLE_EQ(rows.value(0, QString::fromLatin1(e.field)).toDouble(), isE1 ? e.e1 : e.e2)
                << e.field << (isE1 ? " of E1" : " of E2");
    }
    // The day of both sums them.
    const RowPacket day = report(11, 0, "2026-06-05", "2026-06-05", "");
    ASSERT_EQ(day.rows.size(), 1);
    EXPECT_DOUBLE_EQ(day.value(0, QStringLiteral("by_contract_qty")).toDouble(), 2);
    EXPECT_DOUBLE_EQ(day.value(0, QStringLiteral("by_profit")).toDouble(), 500);
}

TEST_P(EngineeringReports, GroupsAndConditionFragmentsNarrowTheEndedOrders)
{
    const QString june = QStringLiteral(" and convert(varchar,a.billdate,23)>='2026-06-01' and "
                                        "convert(varchar,a.billdate,23)<='2026-06-30'");
    struct Case {
        int number;
        QString condition;
        QStringList rows; // by_name=total
    };
    const Case cases[] = {
        {4, "", {"客户乙=200", "客户甲=1450"}}, // sorted by code point
        {4, june, {"客户乙=200", "客户甲=1150"}},
        {4, " and a.departmentid=" + QString::number(service), {"客户甲=1150"}},
        {4, " and convert(varchar,a.auditdate,23)>='2026-07-01'", {"客户乙=200"}},
        {5, june, {"=200", "工程部=1150"}},
        {5, "", {"=500", "工程部=1150"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 %2").arg(c.number).arg(c.condition).toStdString());
        EXPECT_EQ(groups(report(11, c.number, "", "", c.condition)), c.rows);
    }
    // by_id is the group's id, 0 for the orders without one.
    for (const auto &[number, wanted] :
         {std::pair(4, QList<qint64>{jia, yi}), std::pair(5, QList<qint64>{0, service})}) {
        const RowPacket rows = report(11, number, "", "", "");
        QList<qint64> ids;
        for (int i = 0; i < rows.rows.size(); ++i)
            ids << rows.value(i, QStringLiteral("by_id")).toLongLong();
        std::sort(ids.begin(), ids.end());
        QList<qint64> sorted = wanted;
        std::sort(sorted.begin(), sorted.end());
        EXPECT_EQ(ids, sorted) << number;
    }
    // The orders without a department come first on both backends.
    EXPECT_EQ(report(11, 5, "", "", "").value(0, QStringLiteral("by_id")).toLongLong(), 0);
}

// The day, month and summary reports by bill date and by audit date read the ended
// orders of their days by the dates' indexes: years of older ended orders add nothing to
// what SQLite runs for June, and the figures stay those of June; PostgreSQL, told to
// avoid full scans, walks the audit date's index for such a period.
TEST_P(EngineeringReports, APeriodByEitherDateReadsOnlyTheOrdersOfItsDays)
{
    const QString audited = QStringLiteral(" and (convert(varchar,a.auditdate,23)>='2026-06-01' and "
                                           "convert(varchar,a.auditdate,23)<='2026-06-30')");
    const QString billed = QStringLiteral(" and convert(varchar,a.billdate,23)>='2026-06-01' and "
                                          "convert(varchar,a.billdate,23)<='2026-06-30'");
    struct Request {
        int number;
        const char *from, *to;
        QString condition;
    };
    const Request requests[] = {{0, "2026-06-01", "2026-06-30", ""},
                                {1, "2026-06-01", "2026-06-30", ""},
                                {2, "20266", "20267", ""},
                                {3, "20266", "20267", ""},
                                {4, "", "", audited},
                                {5, "", "", billed}};
    const auto read = [&](int i) {
        const Request &r = requests[i];
        SCOPED_TRACE(r.number);
        return report(11, r.number, r.from, r.to, r.condition);
    };
    // 3,000 ended orders, 500 billed and audited on a day of each year from 2020 to 2025.
    expectTheSameRowsInFewSteps(acc(), int(std::size(requests)), read, [&] {
        for (int year = 2020; year <= 2025; ++year)
            acc().exec(
                QStringLiteral("insert into ep_engineering (billcode, billdate, auditdate, billstate, "
                               "customerid, salesmanid, customertotalamount) with recursive n(i) as (select 1 "
                               "union all select i + 1 from n where i < 500) select 'OLD', ?, ?, 4, ?, ?, 10 "
                               "from n"),
                {QDateTime(QDate(year, 6, 3), QTime(9, 0)), QDateTime(QDate(year, 6, 4), QTime(9, 0)), jia, own});
    });
    expectThePlanUses(acc(), "ep_engineering",
                      "select count(*) from ep_engineering a where a.billstate = 4 and "
                      "a.auditdate >= '2026-06-01' and a.auditdate < '2026-07-01'",
                      "ep_engineering_auditdate");
}

TEST_P(EngineeringReports, RefusesBadFragmentsDaysAndMonthsWithOneLogLine)
{
    struct Case {
        int number;
        const char *from, *to;
        QString condition;
    };
    const Case cases[] = {
        {4, "", "", " and a.nosuchcolumn=1"},
        {4, "", "", " and 1=1; delete from ep_engineering"},
        {4, "", "", " and b.name='x'"},
        {0, "2026-13-01", "2026-06-30", ""},
        {1, "2026-06-30", "2026-06-01", ""},
        {2, "202605", "20267", ""},
        {3, "20267", "20267", ""},
        {2, "x", "20267", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 %2 %3 %4").arg(c.number).arg(c.from, c.to, c.condition).toStdString());
        const int logs = logLines();
        qint32 st = 0;
        const RowPacket rows = report(11, c.number, c.from, c.to, c.condition, &st);
        EXPECT_NE(st, S_OK_);
        EXPECT_TRUE(rows.rows.isEmpty());
        EXPECT_EQ(logLines(), logs + 1);
    }
    EXPECT_EQ(count("select count(*) from ep_engineering"), 5);
}

TEST_P(EngineeringReports, RestrictedOperatorsSeeTheirScope)
{
    acc().exec("insert into aa_staffdepartment (staffid, departmentid) values (?, ?)", {other, service});
    for (const auto &[who, rows] :
         {std::pair(own, QStringList{"客户甲=1450"}), std::pair(other, QStringList{"客户甲=1150"})}) {
        SCOPED_TRACE(who);
        actAs(who);
        EXPECT_EQ(groups(report(11, 4, "", "", "")), rows);
    }
    actAs(1, true);
}

// ---------------------------------------------------------------- technician efficiency

class TechnicianEfficiency : public MethodTest {
protected:
    void prepare() override
    {
        service = acc().insert("insert into aa_department (name) values ('维修部')", {}, "departmentid");
        zhang = operatorWith(QStringList{"2700302"} + kReportWindows, QStringLiteral("张工"));
        li = operatorWith(kReportWindows, QStringLiteral("李工"));
        acc().exec("update aa_staff set technician = 1 where staffid in (?, ?)", {zhang, li});
        acc().exec("update aa_staff set departmentid = ? where staffid = ?", {service, zhang});
        // Finished repair work orders: W1 (both, paused twice) and W2 (张 put on it twice)
        // in June, W6 of 李 in May.
        work(1, 1, "2026-06-05 10:00:00", 2, {zhang, li});
        work(1, 1, "2026-06-10 10:00:00", 0, {zhang, zhang});
        work(1, 1, "2026-05-20 10:00:00", 0, {li});
        // Count for nobody: open, cancelled, an installation's.
        work(1, 0, nullptr, 0, {zhang});
        work(1, 20, "2026-06-06 10:00:00", 0, {zhang});
        work(0, 1, "2026-06-06 10:00:00", 0, {zhang});
    }
    void work(int billtype, int state, const char *enddate, int pauses, const QList<qint64> &technicians)
    {
        const qint64 w = acc().insert(
            "insert into aa_workdetail (billtype, billstate, referbillid, enddate, pauseqty) values (?, ?, 1, ?, ?)",
            {billtype, state, enddate ? QVariant(enddate) : QVariant(), pauses}, "workdetailid");
        for (qint64 t : technicians)
            acc().exec("insert into aa_worktechnician (workdetailid, technicianid) values (?, ?)", {w, t});
    }
    // Each row as name=value.
    QStringList efficiency(const QString &condition, qint32 *status = nullptr)
    {
        fx->session().queryClt = RowPacket();
        const qint32 st = call(RE_AllReport, {texts({"5", "16", "", "", condition, "", ""})}, kNoResult).status;
        if (status)
            *status = st;
        else
            EXPECT_EQ(st, S_OK_) << fx->errorLogLines().join('\n').toStdString();
        const RowPacket &rows = fx->session().queryClt;
        QStringList out;
        for (int i = 0; i < rows.rows.size(); ++i) {
            out << rows.value(i, QStringLiteral("by_name")).toString() + QLatin1Char('=') +
                       QString::number(rows.value(i, QStringLiteral("by_efficiency")).toDouble());
            ids[rows.value(i, QStringLiteral("by_name")).toString()] =
                rows.value(i, QStringLiteral("staffid")).toLongLong();
        }
        std::sort(out.begin(), out.end());
        return out;
    }

    qint64 service = 0, zhang = 0, li = 0;
    QHash<QString, qint64> ids;
};

TEST_P(TechnicianEfficiency, CountsFinishedRepairWorkLessTheirPauses)
{
    const QString june = QStringLiteral(" and (convert(varchar,a.enddate,23)>='2026-06-01' and "
                                        "convert(varchar,a.enddate,23)<='2026-06-30')");
    struct Case {
        const char *coefficient;
        QString condition;
        QStringList rows;
    };
    const Case cases[] = {
        {"0",
         " convert(varchar,a.enddate,23)>='2026-06-01' and convert(varchar,a.enddate,23)<='2026-06-30'",
         {"张工=2", "李工=1"}},
        {"0", " 1=1", {"张工=2", "李工=2"}},
        {"0", " 1=1" + june + " and (c.departmentid=" + QString::number(service) + ")", {"张工=2"}},
        {"0", " 1=1 and (b.technicianid=" + QString::number(li) + ")", {"李工=2"}},
        {"0.5", " 1=1" + june, {"张工=1", "李工=0"}},
        {"3", " 1=1", {"张工=0", "李工=0"}}, // never below 0
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 %2").arg(c.coefficient, c.condition).toStdString());
        acc().exec("update xt_accountset set pausecoefficient = ?", {QString::fromLatin1(c.coefficient)});
        EXPECT_EQ(efficiency(c.condition), c.rows);
    }
    EXPECT_EQ(ids.value(QStringLiteral("张工")), zhang);
    EXPECT_EQ(ids.value(QStringLiteral("李工")), li);

    // A technician bound to his own work (2700302) sees his own row only.
    acc().exec("update xt_accountset set pausecoefficient = 0");
    actAs(zhang);
    EXPECT_EQ(efficiency(" 1=1"), QStringList{"张工=2"});
    actAs(1, true);

    qint32 st = 0;
    const int logs = logLines();
    EXPECT_TRUE(efficiency(" 1=1 and d.name='x'", &st).isEmpty());
    EXPECT_NE(st, S_OK_);
    EXPECT_EQ(logLines(), logs + 1);
}

// The rows keep to the scope of the work-order list behind them (query 91): an operator
// bound to a department, or to his own business, counts only the work of the repair
// orders that list shows him, and each row adds up to what its 明细 lists.
TEST_P(TechnicianEfficiency, KeepsToTheScopeOfTheWorkOrderListBehindIt)
{
    acc().exec("delete from aa_worktechnician");
    acc().exec("delete from aa_workdetail");
    const qint64 sales = acc().insert("insert into aa_department (name) values ('销售部')", {}, "departmentid");
    const qint64 bound = operatorWith(kReportWindows, QStringLiteral("部门员"));
    acc().exec("insert into aa_staffdepartment (staffid, departmentid) values (?, ?)", {bound, service});
    const qint64 own = operatorWith(QStringList{"2700202"} + kReportWindows, QStringLiteral("业务员"));
    const auto repair = [&](qint64 department, qint64 salesman) {
        return acc().insert("insert into rp_repair (billcode, billstate, departmentid, salesmanid) values "
                            "(?, 4, ?, ?)",
                            {QStringLiteral("WX%1%2").arg(department).arg(salesman), department, salesman}, "repairid");
    };
    const auto finished = [&](qint64 order, const QList<qint64> &technicians) {
        const qint64 w = acc().insert("insert into aa_workdetail (billtype, billstate, referbillid, enddate, "
                                      "pauseqty) values (1, 1, ?, '2026-06-05 10:00:00', 0)",
                                      {order}, "workdetailid");
        for (qint64 t : technicians)
            acc().exec("insert into aa_worktechnician (workdetailid, technicianid) values (?, ?)", {w, t});
    };
    finished(repair(service, 0), {zhang, li});
    finished(repair(service, own), {zhang});
    finished(repair(sales, own), {li});
    finished(repair(sales, 0), {li});
    acc().exec("update xt_accountset set pausecoefficient = 0");
    // The work orders query 91 lists the operator for one technician.
    const auto listed = [&](qint64 technician) {
        const Answer a = call(AA_Query, {texts({"0", "0", "91", "1",
                                                " a.billtype=1 and a.billstate=1 and exists(select 1 from "
                                                "aa_worktechnician x where a.workdetailid=x.workdetailid and "
                                                "x.technicianid=" +
                                                    QString::number(technician) + ")"}),
                                         QVariant()});
        EXPECT_EQ(a.status, S_OK_) << fx->errorLogLines().join('\n').toStdString();
        return fx->session().queryClt.rows.size();
    };
    struct Case {
        const char *who;
        qint64 staff;
        QStringList rows;
    };
    const Case cases[] = {
        {"administrator", 1, {"张工=2", "李工=3"}},
        {"bound to 维修部", bound, {"张工=2", "李工=1"}},
        {"own business", own, {"张工=1", "李工=1"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.who);
        actAs(c.staff, c.staff == 1);
        EXPECT_EQ(efficiency(" 1=1"), c.rows);
        for (const QString &row : c.rows) {
            const QString name = row.section(QLatin1Char('='), 0, 0);
            EXPECT_EQ(QString::number(listed(ids.value(name))), row.section(QLatin1Char('='), 1)) << name.toStdString();
        }
    }
    actAs(1, true);
}

INSTANTIATE_TEST_SUITE_P(Backends, EngineeringReports, ::testing::Values(db::Backend::SQLite, db::Backend::PostgreSQL),
                         [](const auto &info) { return vendrel::server::testing::backendName(info.param); });
INSTANTIATE_TEST_SUITE_P(Backends, TechnicianEfficiency,
                         ::testing::Values(db::Backend::SQLite, db::Backend::PostgreSQL),
                         [](const auto &info) { return vendrel::server::testing::backendName(info.param); });

} // namespace
