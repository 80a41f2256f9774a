// SPDX-License-Identifier: GPL-3.0-or-later
// The repair and installation reports (RE_AllReport families 5 and 6) on both backends
// over orders registered, settled and audited through the real methods: the figures
// per day and per month by bill date and by audit date and per customer and
// department, condition fragments narrowing the orders, refused fragments, days and
// months, the costs withheld under 2702002 and 2701902, the data scope of restricted
// operators, and queries 170 and 171 (the work orders of the orders); a period by
// either date, and the order lists its rows open, read the orders of its days only.
#include "step_count.h"

#include "common/protocol.h"
#include "server/core/testing/methodtest.h"

#include <gtest/gtest.h>

using namespace vendrel;
using namespace vendrel::server;
using vendrel::server::testing::MethodTest;
using vendrel::server::testing::texts;

namespace {

// The browse codes of the windows that send these reports: the repair and installation report windows.
const QStringList kReportWindows = {"2503202", "2503302", "2503402", "2503802", "2503902", "2504002"};

// What the two order kinds differ in: the kind of the methods, the steps from
// registration to the end, the report family and numbers, the work-order kind.
struct Kind {
    const char *name;
    int kind, family;
    const char *table, *key, *modeColumn;
    int dispatched, settle, toAudit, pass, ended;
    int auditDay, auditMonth, workOrders, workOrderList, orderList;
};
const Kind kRepair = {"repair", 1, 5, "rp_repair", "repairid", "repairmodeid", 8, 11, 23, 26, 4, 14, 15, 1, 170, 89};
const Kind kInstall = {
    "installation", 0, 6, "is_install", "installid", "installmodeid", 5, 6, 18, 21, 3, 10, 11, 0, 171, 75};
const Kind *const kKinds[] = {&kRepair, &kInstall};

class ServiceReports : public MethodTest {
protected:
    void prepare() override
    {
        at(QDate(2026, 6, 1));
        repairMode = acc().insert("insert into aa_repairmode (name, qc) values ('上门', 0)", {}, "repairmodeid");
        installMode = acc().insert("insert into aa_installmode (name) values ('上门')", {}, "installmodeid");
        jia = acc().insert("insert into aa_company (name, customer) values ('客户甲', 1)", {}, "companyid");
        yi = acc().insert("insert into aa_company (name, customer) values ('客户乙', 1)", {}, "companyid");
        shop = acc().insert("insert into aa_company (name, shop) values ('商场甲', 1)", {}, "companyid");
        service = acc().insert("insert into aa_department (name) values ('售后部')", {}, "departmentid");
        acc().insert("insert into aa_chargeaccount (name) values ('现金')", {}, "chargeaccountid");
        chargeType =
            acc().insert("insert into aa_chargetype (name, chargeaccountid) values ('现金', 1)", {}, "chargetypeid");
        own = salesmanWith(QStringList{"2700202"} + kReportWindows);
        other = salesmanWith(kReportWindows);
        // Of each kind the same orders:
        for (const Kind *k : kKinds) {
            // O1: 客户甲, 5 June, 售后部, 100 service + 50 goods + 10 other - 5 = 155, audited 6 June.
            o1[k] = ended(*k, "2026-06-05 09:00:00", jia, own, service, shop, "100", "50", QDate(2026, 6, 6));
            // O2: 客户乙, late on 5 June, no department: 20 + 10 - 5 = 25, audited 2 July.
            o2[k] = ended(*k, "2026-06-05 16:30:00", yi, other, 0, 0, "20", "0", QDate(2026, 7, 2));
            // O3: 客户甲, 31 May: 30 + 10 - 5 = 35, audited 6 June.
            o3[k] = ended(*k, "2026-05-31 11:00:00", jia, own, 0, 0, "30", "0", QDate(2026, 6, 6));
            // Registered only: in no report.
            registered(*k, "2026-06-05 10:00:00", jia, own, service, 0);
        }
    }

    void at(const QDate &day) { fx->clock().set(QDateTime(day, QTime(10, 0))); }

    qint64 registered(const Kind &k, const char *billdate, qint64 customer, qint64 salesman, qint64 department,
                      qint64 shopId)
    {
        QStringList columns = {"billdate", "customerid", "billtype", k.modeColumn, "salesmanid"};
        QStringList values = {QStringLiteral("'%1'").arg(QString::fromLatin1(billdate)), QString::number(customer), "0",
                              QString::number(k.kind == 1 ? repairMode : installMode), QString::number(salesman)};
        if (department > 0)
            columns << "departmentid", values << QString::number(department);
        if (shopId > 0)
            columns << "shopid", values << QString::number(shopId);
        const Answer a = call(ISRP_CreateBill, {texts({QString::number(k.kind), "1", "1"}), texts({columns.join(',')}),
                                                texts({values.join(',')}), QVariant()});
        EXPECT_EQ(a.status, S_OK_) << a.result.join('|').toStdString();
        return acc()
            .scalar(
                QStringLiteral("select max(%1) from %2").arg(QString::fromLatin1(k.key), QString::fromLatin1(k.table)))
            .toLongLong();
    }

    Answer step(const Kind &k, qint64 id, int action)
    {
        return call(
            ISRP_EditBill,
            {texts({QString::number(k.kind), "0", QString::number(id), "", "1", QString::number(action)}), QVariant()});
    }

    // An order registered, its finished work order's lines settled with the customer
    // (other 10, discount 5) and audited on `audited`; or, without that day, left in audit.
    qint64 ended(const Kind &k, const char *billdate, qint64 customer, qint64 salesman, qint64 department,
                 qint64 shopId, const char *serviceAmount, const char *goodsAmount, const QDate &audited)
    {
        const qint64 id = registered(k, billdate, customer, salesman, department, shopId);
        const qint64 w =
            acc().insert("insert into aa_workdetail (billtype, billstate, referbillid, billcode) values (?, 1, ?, ?)",
                         {k.workOrders, id, QStringLiteral("PG%1%2").arg(k.kind).arg(id)}, "workdetailid");
        acc().exec("insert into aa_servicedetail (workdetailid, newamount, chargeflag) values (?, ?, 0)",
                   {w, QString::fromLatin1(serviceAmount)});
        acc().exec("insert into aa_goodsdetail (workdetailid, goodsamount, chargeflag) values (?, ?, 0)",
                   {w, QString::fromLatin1(goodsAmount)});
        EXPECT_EQ(step(k, id, k.dispatched).status, S_OK_);
        const QString set = QStringLiteral("invoiceid=null,invoiceno='',chargetypeid=%1,chargedate='2026-06-05',"
                                           "customerotheramount=10,customerpayamount=0,customerdiscamount=5")
                                .arg(chargeType);
        const Answer c = call(ISRP_Charge, {texts({QString::number(k.kind), "1", "1", QString::number(k.settle)}),
                                            texts({set, QString::number(id)}), QVariant()});
        EXPECT_EQ(c.status, S_OK_) << c.result.join('|').toStdString();
        EXPECT_EQ(step(k, id, k.toAudit).status, S_OK_);
        if (!audited.isValid())
            return id;
        at(audited);
        EXPECT_EQ(step(k, id, k.pass).status, S_OK_);
        at(QDate(2026, 6, 20));
        EXPECT_EQ(acc()
                      .scalar(QStringLiteral("select billstate from %1 where %2 = ?")
                                  .arg(QString::fromLatin1(k.table), QString::fromLatin1(k.key)),
                              {id})
                      .toInt(),
                  k.ended);
        return id;
    }

    // A report of the kind; number the repair report's (14 and 15 stand for the kind's
    // audit-date reports).
    RowPacket report(const Kind &k, int number, const QString &from, const QString &to, const QString &condition,
                     qint32 *status = nullptr)
    {
        fx->session().queryClt = RowPacket();
        const qint32 st = call(RE_AllReport,
                               {texts({QString::number(k.family), QString::number(kindsNumber(k, number)), from, to,
                                       condition, "", ""})},
                               kNoResult)
                              .status;
        if (status)
            *status = st;
        else
            EXPECT_EQ(st, S_OK_) << fx->errorLogLines().join('\n').toStdString();
        return fx->session().queryClt;
    }
    // Each group as its name and customer total, sorted by code point.
    static QStringList groups(const RowPacket &rows)
    {
        QStringList got;
        for (int i = 0; i < rows.rows.size(); ++i)
            got << rows.value(i, QStringLiteral("by_name")).toString() + QLatin1Char('=') +
                       QString::number(rows.value(i, QStringLiteral("by_customer_total")).toDouble());
        std::sort(got.begin(), got.end());
        return got;
    }
    static int kindsNumber(const Kind &k, int number)
    {
        return number == 14 ? k.auditDay : number == 15 ? k.auditMonth : number;
    }
    // Each row as its first column and the customer total ("2026-06-05=180").
    static QStringList figures(const RowPacket &rows)
    {
        QStringList out;
        for (int i = 0; i < rows.rows.size(); ++i)
            out << rows.value(i, rows.fields.value(0).name).toString().left(10) + QLatin1Char('=') +
                       QString::number(rows.value(i, QStringLiteral("by_customer_total")).toDouble());
        return out;
    }

    qint64 repairMode = 0, installMode = 0, jia = 0, yi = 0, shop = 0, service = 0, chargeType = 0, own = 0, other = 0;
    QHash<const Kind *, qint64> o1, o2, o3;
};

TEST_P(ServiceReports, DaysAndMonthsByBillDateAndByAuditDate)
{
    struct Case {
        int number;
        const char *from, *to;
        QStringList rows;
    };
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
    for (const Kind *k : kKinds) {
        for (const Case &c : cases) {
            SCOPED_TRACE(QStringLiteral("%1 %2 %3..%4").arg(k->name).arg(c.number).arg(c.from, c.to).toStdString());
            const RowPacket rows = report(*k, c.number, c.from, c.to, "");
            EXPECT_EQ(figures(rows), c.rows);
        }
        // The figures of the day of O1 and O2.
        SCOPED_TRACE(k->name);
        const RowPacket day = report(*k, 0, "2026-06-05", "2026-06-05", "");
        ASSERT_EQ(day.rows.size(), 1);
        const auto value = [&](const char *field) { return day.value(0, QString::fromLatin1(field)).toDouble(); };
        EXPECT_DOUBLE_EQ(value("by_customer_serviceamt"), 120);
        EXPECT_DOUBLE_EQ(value("by_customer_goodsamt"), 50);
        EXPECT_DOUBLE_EQ(value("by_customer_otheramt"), 20);
        EXPECT_DOUBLE_EQ(value("by_customer_discamt"), 10);
        EXPECT_DOUBLE_EQ(value("by_total"), 180);
        EXPECT_EQ(day.value(0, QStringLiteral("by_curdate")).toString().left(10), "2026-06-05");
        EXPECT_EQ(day.fieldIndex(QStringLiteral("by_cost_backamt")) >= 0, k == &kRepair) << "a repair's factory fee";
    }
}

TEST_P(ServiceReports, GroupsAndConditionFragmentsNarrowTheEndedOrders)
{
    const QString june = QStringLiteral(" and convert(varchar,a.billdate,23)>='2026-06-01' and "
                                        "convert(varchar,a.billdate,23)<='2026-06-30'");
    struct Case {
        int number;
        QString condition;
        QStringList rows; // by_name=customer total
    };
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
    for (const Kind *k : kKinds) {
        for (const Case &c : cases) {
            SCOPED_TRACE(QStringLiteral("%1 %2 %3").arg(k->name).arg(c.number).arg(c.condition).toStdString());
            EXPECT_EQ(groups(report(*k, c.number, "", "", c.condition)), c.rows);
        }
        // by_id is the group's id, 0 for the orders without one, whose row comes first.
        const RowPacket departments = report(*k, 5, "", "", june);
        ASSERT_EQ(departments.rows.size(), 2);
        EXPECT_EQ(departments.value(0, QStringLiteral("by_id")).toLongLong(), 0) << k->name;
        QList<qint64> ids;
        for (int i = 0; i < departments.rows.size(); ++i)
            ids << departments.value(i, QStringLiteral("by_id")).toLongLong();
        std::sort(ids.begin(), ids.end());
        EXPECT_EQ(ids, (QList<qint64>{0, service})) << k->name;
    }
}

TEST_P(ServiceReports, RefusesBadFragmentsDaysAndMonthsWithOneLogLine)
{
    struct Case {
        int number;
        const char *from, *to;
        QString condition;
    };
    const Case cases[] = {
        {2, "", "", " and a.nosuchcolumn=1"}, {2, "", "", " and 1=1; delete from rp_repair"},
        {2, "", "", " and b.name='x'"}, // no alias b in the reports
        {0, "2026-13-01", "2026-06-30", ""},  {0, "2026-06-30", "2026-06-01", ""},
        {1, "2026-5", "20267", ""},           {1, "202605", "20267", ""}, // a month of one digit has no leading zero
        {15, "20267", "20267", ""},
    };
    for (const Kind *k : kKinds)
        for (const Case &c : cases) {
            SCOPED_TRACE(QStringLiteral("%1 %2 %3 %4 %5")
                             .arg(k->name)
                             .arg(c.number)
                             .arg(c.from, c.to, c.condition)
                             .toStdString());
            const int logs = logLines();
            qint32 st = 0;
            const RowPacket rows = report(*k, c.number, c.from, c.to, c.condition, &st);
            EXPECT_NE(st, S_OK_);
            EXPECT_TRUE(rows.rows.isEmpty());
            EXPECT_EQ(logLines(), logs + 1);
        }
    EXPECT_EQ(count("select count(*) from rp_repair"), 4);
    EXPECT_EQ(count("select count(*) from is_install"), 4);
}

TEST_P(ServiceReports, RestrictedOperatorsSeeTheirScopeAndNoHiddenCosts)
{
    acc().exec("insert into aa_staffdepartment (staffid, departmentid) values (?, ?)", {other, service});
    const qint64 blind = operatorWith(QStringList{"2702002", "2701902"} + kReportWindows);
    struct Case {
        qint64 who;
        QStringList rows;
    };
    for (const Kind *k : kKinds)
        for (const Case &c :
             {Case{own, {"客户甲=190"}}, Case{other, {"客户甲=155"}}, Case{blind, {"客户乙=25", "客户甲=190"}}}) {
            SCOPED_TRACE(QStringLiteral("%1 %2").arg(k->name).arg(c.who).toStdString());
            actAs(c.who);
            EXPECT_EQ(groups(report(*k, 2, "", "", "")), c.rows);
        }
    // Under 2702002 a repair report's costs and 毛利 come as null, under 2701902 an
    // installation report's 毛利; a condition may not name them.
    actAs(blind);
    for (const Kind *k : kKinds) {
        SCOPED_TRACE(k->name);
        const RowPacket rows = report(*k, 0, "2026-06-01", "2026-06-30", "");
        ASSERT_EQ(rows.rows.size(), 1);
        EXPECT_TRUE(rows.value(0, QStringLiteral("by_profit")).isNull());
        for (const char *f : {"by_cost_goodsamt", "by_cost_otheramt"})
            EXPECT_EQ(rows.value(0, QString::fromLatin1(f)).isNull(), k == &kRepair) << f;
        EXPECT_FALSE(rows.value(0, QStringLiteral("by_total")).isNull());
        qint32 st = 0;
        report(*k, 2, "", "", " and a.profitamount>0", &st);
        EXPECT_NE(st, S_OK_);
    }
    actAs(1, true);
}

// 单据状态 of the order lists (89, 75) names each state of the order's own kind: an
// installation order ends with its audit, a repair order after it.
TEST_P(ServiceReports, OrderListsNameTheStatesOfTheOrdersKind)
{
    for (const Kind *k : kKinds) {
        SCOPED_TRACE(k->name);
        const qint64 inAudit = ended(*k, "2026-06-08 09:00:00", jia, own, service, 0, "10", "0", QDate());
        const qint64 open = registered(*k, "2026-06-08 10:00:00", jia, own, service, 0);
        const Answer a =
            call(AA_Query, {texts({"0", "0", QString::number(k->orderList), "1", " a.billstate>=0"}), QVariant()});
        ASSERT_EQ(a.status, S_OK_) << fx->errorLogLines().join('\n').toStdString();
        const RowPacket &rows = fx->session().queryClt;
        QMap<qint64, QString> states;
        for (int i = 0; i < rows.rows.size(); ++i)
            states.insert(rows.value(i, QString::fromLatin1(k->key)).toLongLong(),
                          rows.value(i, QStringLiteral("by_billstate")).toString());
        EXPECT_EQ(states.value(o1[k]), QStringLiteral("结束"));
        EXPECT_EQ(states.value(inAudit), QStringLiteral("审核"));
        EXPECT_EQ(states.value(open), QStringLiteral("调度"));
    }
}

TEST_P(ServiceReports, WorkOrderListHasOneRowPerWorkOrderInTheOperatorsScope)
{
    for (const Kind *k : kKinds) {
        SCOPED_TRACE(k->name);
        const auto list = [&](const QString &condition) {
            const Answer a =
                call(AA_Query, {texts({"0", "0", QString::number(k->workOrderList), "1", condition}), QVariant()});
            EXPECT_EQ(a.status, S_OK_) << fx->errorLogLines().join('\n').toStdString();
            QStringList codes;
            const RowPacket &rows = fx->session().queryClt;
            for (int i = 0; i < rows.rows.size(); ++i)
                codes << rows.value(i, QStringLiteral("by_billcode")).toString();
            std::sort(codes.begin(), codes.end());
            return codes;
        };
        const QString pg = QStringLiteral("PG%1%2").arg(k->kind);
        // The work order of o1 has two technicians: the row names both, in their order.
        const qint64 work =
            acc().scalar("select workdetailid from aa_workdetail where billcode = ?", {pg.arg(o1[k])}).toLongLong();
        for (const char *name : {"周师傅", "吴师傅"}) {
            const qint64 man = acc().insert(
                "insert into aa_staff (tablecode, name) values (?, ?)",
                {QStringLiteral("T%1%2").arg(k->kind).arg(QString::fromUtf8(name)), QString::fromUtf8(name)},
                "staffid");
            acc().exec("insert into aa_worktechnician (workdetailid, technicianid) values (?, ?)", {work, man});
        }
        EXPECT_EQ(list(" 1=1"), (QStringList{pg.arg(o1[k]), pg.arg(o2[k]), pg.arg(o3[k])}));
        const RowPacket &all = fx->session().queryClt;
        for (int i = 0; i < all.rows.size(); ++i)
            EXPECT_EQ(all.value(i, QStringLiteral("by_technician")).toString(),
                      all.value(i, QStringLiteral("by_billcode")).toString() == pg.arg(o1[k])
                          ? QStringLiteral("周师傅，吴师傅")
                          : QString());
        EXPECT_EQ(list(" 1=1 and (c.billcode like '%" + pg.arg(o2[k]) + "%') and (b.name like '%乙%')"),
                  QStringList{pg.arg(o2[k])});
        actAs(own);
        EXPECT_EQ(list(" 1=1"), (QStringList{pg.arg(o1[k]), pg.arg(o3[k])}));
        actAs(1, true);
    }
}

// The day, month and summary reports by bill date and by audit date, and the order lists
// their rows' 明细 open, read the ended orders of their days by the dates' indexes: years
// of older ended orders add nothing to what SQLite runs for June, and the figures and
// orders stay those of June; PostgreSQL, told to
// avoid full scans, walks the audit date's index for such a period.
TEST_P(ServiceReports, APeriodByEitherDateReadsOnlyTheOrdersOfItsDays)
{
    const QString audited = QStringLiteral(" and (convert(varchar,a.empdate,23)>='2026-06-01' and "
                                           "convert(varchar,a.empdate,23)<='2026-06-30')");
    const QString billed = QStringLiteral(" and convert(varchar,a.billdate,23)>='2026-06-01' and "
                                          "convert(varchar,a.billdate,23)<='2026-06-30'");
    struct Request {
        int number; // -1: the kind's order list with the condition of a report row's 明细
        const char *from, *to;
        QString condition;
    };
    for (const Kind *k : kKinds) {
        const QString endedOnes = QStringLiteral(" a.billstate=%1").arg(k->ended);
        const Request requests[] = {
            {0, "2026-06-01", "2026-06-30", ""},
            {14, "2026-06-01", "2026-06-30", ""},
            {1, "20266", "20267", ""},
            {15, "20266", "20267", ""},
            {2, "", "", audited},
            {5, "", "", billed},
            {-1, "", "", endedOnes + " and convert(varchar,a.empdate,23)='2026-06-06'"},
            {-1, "", "", endedOnes + " and convert(varchar,a.billdate,23)='2026-06-05'"},
            {-1, "", "",
             endedOnes +
                 " and convert(varchar,a.empdate,23)>='2026-06-01' and convert(varchar,a.empdate,23)<'2026-07-01'"},
            {-1, "", "", endedOnes + ' ' + audited + " and a.customerid=" + QString::number(jia)}};
        const auto read = [&](int i) {
            const Request &r = requests[i];
            SCOPED_TRACE(QStringLiteral("%1 %2").arg(k->name).arg(r.number).toStdString());
            if (r.number >= 0)
                return report(*k, r.number, r.from, r.to, r.condition);
            const Answer a =
                call(AA_Query, {texts({"0", "0", QString::number(k->orderList), "1", r.condition}), QVariant()});
            EXPECT_EQ(a.status, S_OK_) << fx->errorLogLines().join('\n').toStdString();
            return fx->session().queryClt;
        };
        const QString table = QString::fromLatin1(k->table);
        // 3,000 ended orders, 500 billed and audited on a day of each year from 2020 to 2025.
        expectTheSameRowsInFewSteps(acc(), int(std::size(requests)), read, [&] {
            for (int year = 2020; year <= 2025; ++year)
                acc().exec(
                    QStringLiteral("insert into %1 (billcode, billdate, empdate, billstate, billtype, customerid, "
                                   "salesmanid, customertotalamount) with recursive n(i) as (select 1 union all "
                                   "select i + 1 from n where i < 500) select 'OLD', ?, ?, %2, 0, ?, ?, 10 from n")
                        .arg(table)
                        .arg(k->ended),
                    {QDateTime(QDate(year, 6, 3), QTime(9, 0)), QDateTime(QDate(year, 6, 4), QTime(9, 0)), jia, own});
        });
        expectThePlanUses(acc(), table,
                          QStringLiteral("select count(*) from %1 a where a.billstate = %2 and "
                                         "a.empdate >= '2026-06-01' and a.empdate < '2026-07-01'")
                              .arg(table)
                              .arg(k->ended),
                          table + QStringLiteral("_auditdate"));
    }
}

INSTANTIATE_TEST_SUITE_P(Backends, ServiceReports, ::testing::Values(db::Backend::SQLite, db::Backend::PostgreSQL),
                         [](const auto &info) { return vendrel::server::testing::backendName(info.param); });

} // namespace
