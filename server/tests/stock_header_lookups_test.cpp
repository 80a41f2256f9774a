// SPDX-License-Identifier: GPL-3.0-or-later
// The department and salesman of every kind of stock and asset bill on both backends through the
// real methods: on file or none, with the bill date, on a new bill and a header change.
#include "common/protocol.h"
#include "server/core/testing/methodtest.h"

#include <gtest/gtest.h>

using namespace vendrel;
using namespace vendrel::server;
using vendrel::server::testing::MethodTest;
using vendrel::server::testing::texts;

namespace {

class StockHeaderLookupsTest : public MethodTest {
protected:
    void prepare() override
    {
        good = store("良品仓", 0, 0);
        good2 = store("二号仓", 0, 0);
        waste = store("废品仓", 1, 0);
        staffGood = store("员工仓", 0, 1);
        goods = acc().insert("insert into aa_goods (name, tablecode) values ('空调', 'K1')", {}, "goodsid");
        set =
            acc().insert("insert into aa_goods (name, tablecode, dismounting) values ('套机', 'T1', 1)", {}, "goodsid");
        maker = acc().insert("insert into aa_company (name, provider) values ('厂商乙', 1)", {}, "companyid");
        technician =
            acc().insert("insert into aa_staff (tablecode, name, salesman) values ('S1', '张工', 1)", {}, "staffid");
    }
    qint64 store(const char *name, int type, int company)
    {
        return acc().insert("insert into aa_store (name, typeflag, companyflag) values (?, ?, ?)",
                            {QString::fromUtf8(name), type, company}, "storeid");
    }
    static QStringList header(int kind, const QString &key, int mode, qint64 id, const QString &cols,
                              const QString &vals, int ins = 0, int audit = 0)
    {
        return {"2",
                QString::number(kind),
                QString::number(mode),
                QString::number(id),
                key,
                cols,
                vals,
                QString::number(ins),
                "0",
                "0",
                "57",
                QString::number(audit),
                ""};
    }
    Answer save(const QStringList &head, QStringList ins = {}) { return saveBill(head, ins); }
    QString log() const { return fx->errorLogLines().join('\n'); }

    qint64 good = 0, good2 = 0, waste = 0, staffGood = 0, goods = 0, set = 0, maker = 0, technician = 0;
};

// Each kind's department and salesman (the requisition's and the asset borrow's
// department: their salesman is checked apart; the asset receipt's freight mode too)
// are on file or none, as the stock forms' boxes take them
// from their lists: a bill naming a department or salesman that is not there falls out
// of every list scoped by them. Each is refused with its box's message, through a new
// bill and through a change of an open one; none (0, null) and a record on file are
// taken. A bill without a bill date, which no form sends, fails with the default text and
// one log line, as one of an empty date text or of a date that is no date. Nothing is
// written. An audit alone checks none of it again.
TEST_P(StockHeaderLookupsTest, DepartmentAndSalesmanAreOnFileAndTheBillHasItsDate)
{
    const qint64 department = acc().insert("insert into aa_department (name) values ('仓储部')", {}, "departmentid");
    const qint64 salesman =
        acc().insert("insert into aa_staff (tablecode, name, salesman) values ('Y1', '业务员甲', 1)", {}, "staffid");
    const qint64 clerk = acc().insert("insert into aa_staff (tablecode, name) values ('Y2', '文员')", {}, "staffid");
    const qint64 left = acc().insert(
        "insert into aa_staff (tablecode, name, salesman, useflag) values ('Y3', '离职', 1, 1)", {}, "staffid");
    const struct {
        int kind;
        const char *table, *key;
        QString cols, vals; // a header the kind saves, the bill date first
        bool salesman;      // whether the kind's salesman is checked here
    } kinds[] = {
        {0, "st_inout", "inoutid", "billdate,opid,billtype", "'2024-06-01',57,0", true},
        {1, "st_allot", "allotid", "billdate,opid,billtype,outstoreid,instoreid",
         QStringLiteral("'2024-06-01',57,0,%1,%2").arg(good).arg(good2), true},
        {12, "st_applyallot", "applyallotid", "billdate,opid,billtype,filedtype,inoutstoreid",
         QStringLiteral("'2024-06-01',57,0,0,%1").arg(good2), true},
        {7, "st_shortstock", "shortstockid", "billdate,opid,billtype", "'2024-06-01',57,2", true},
        {2, "st_bal", "balid", "billdate,opid,billtype,storeid", QStringLiteral("'2024-06-01',57,0,%1").arg(good),
         true},
        {5, "st_adjust", "adjustid", "billdate,opid,disc", "'2024-06-01',57,1", true},
        {4, "st_disrecondition", "disreconditionid", "billdate,opid,billtype,outstoreid,instoreid",
         QStringLiteral("'2024-06-01',57,0,%1,%2").arg(good).arg(waste), true},
        {3, "st_discombin", "discombinid", "billdate,opid,billtype,storeid,goodsid,qty",
         QStringLiteral("'2024-06-01',57,0,%1,%2,1").arg(good).arg(set), true},
        {6, "st_wastemanage", "wastemanageid", "billdate,opid,providerid,storeid",
         QStringLiteral("'2024-06-01',57,%1,%2").arg(maker).arg(waste), true},
        {8, "st_draw", "drawid", "billdate,opid,billtype,outstoreid,instoreid,salesmanid",
         QStringLiteral("'2024-06-01',57,0,%1,%2,%3").arg(good).arg(staffGood).arg(technician), false},
        {10, "st_assetsin", "assetsinid", "billdate,opid", "'2024-06-01',57", true},
        {11, "st_assetsborrow", "assetsborrowid", "billdate,opid,billtype", "'2024-06-01',57,0", false},
    };
    const qint64 traffic = acc().insert("insert into aa_traffic (name) values ('汽运')", {}, "trafficid");
    struct Case {
        const char *column;
        QString value;
        const char *message; // empty: stored; "-": the default text with a log line
        int onlyKind = -1;   // a column of that kind alone
    } cases[] = {
        {"departmentid", "999999", "该业务部门不存在，请重新选择！"},
        {"salesmanid", "999999", "该业务员不存在，请重新选择！"},
        // The salesman box lists the staff in use with the salesman flag.
        {"salesmanid", QString::number(clerk), "该业务员不存在，请重新选择！"},
        {"salesmanid", QString::number(left), "该业务员不存在，请重新选择！"},
        {"trafficid", "999999", "该货运方式不存在，请重新选择！", 10},
        {"billdate", "null", "-"},
        // An empty date text, which stands for 1900-01-01, is no bill date either; a day
        // that is none, full-width digits and a word are no date at all.
        {"billdate", "''", "-"},
        {"billdate", "'2024-02-30'", "输入的日期不正确，请重新输入！"},
        {"billdate", QStringLiteral("'２０２４-０６-０１'"), "输入的日期不正确，请重新输入！"},
        {"billdate", QStringLiteral("'六月一日'"), "输入的日期不正确，请重新输入！"},
        {"departmentid", QString::number(department), ""},
        {"salesmanid", QString::number(salesman), ""},
        {"trafficid", QString::number(traffic), "", 10},
        {"departmentid", "0", ""},
        {"salesmanid", "null", ""},
    };
    for (const auto &k : kinds) {
        const QString table = QString::fromLatin1(k.table), key = QString::fromLatin1(k.key);
        for (const Case &c : cases) {
            const QString column = QString::fromLatin1(c.column);
            if ((column == QLatin1String("salesmanid") && !k.salesman) || (c.onlyKind >= 0 && c.onlyKind != k.kind))
                continue;
            const QString expected = *c.message == '-' ? QStringLiteral("保存失败！") : QString::fromUtf8(c.message);
            const int logged = *c.message == '-' ? 1 : 0;
            const QString what = QStringLiteral("%1 %2=%3").arg(table, column, c.value);
            {
                SCOPED_TRACE(("new " + what).toStdString());
                const qint64 before = count(QStringLiteral("select count(*) from %1").arg(table));
                const int lines = logLines();
                // The bill date goes first; the case's date stands in for it.
                const bool date = column == QLatin1String("billdate");
                const QString cols = date ? k.cols : k.cols + QLatin1Char(',') + column;
                const QString vals =
                    date ? c.value + k.vals.mid(k.vals.indexOf(QLatin1Char(','))) : k.vals + QLatin1Char(',') + c.value;
                const Answer a = save(header(k.kind, key, 1, 0, cols, vals));
                EXPECT_EQ(a.result.value(0), expected) << log().toStdString();
                EXPECT_EQ(logLines(), lines + logged) << log().toStdString();
                EXPECT_EQ(count(QStringLiteral("select count(*) from %1").arg(table)), before + (*c.message ? 0 : 1));
            }
            SCOPED_TRACE(("changed " + what).toStdString());
            const Answer made = save(header(k.kind, key, 1, 0, k.cols, k.vals));
            ASSERT_EQ(made.status, S_OK_) << made.result.value(0).toStdString() << log().toStdString();
            const qint64 id = made.result.value(2).toLongLong();
            const QVariant was =
                acc().scalar(QStringLiteral("select %1 from %2 where %3 = ?").arg(column, table, key), {id});
            const int lines = logLines();
            const Answer a = save(header(k.kind, key, 2, id, {}, column + QLatin1Char('=') + c.value));
            EXPECT_EQ(a.result.value(0), expected) << log().toStdString();
            EXPECT_EQ(logLines(), lines + logged) << log().toStdString();
            const QVariant kept =
                acc().scalar(QStringLiteral("select %1 from %2 where %3 = ?").arg(column, table, key), {id});
            if (!*c.message)
                EXPECT_EQ(kept.isNull() ? QStringLiteral("null") : kept.toString(), c.value);
            else
                EXPECT_EQ(kept, was);
        }
    }
    // Saved with a department on file; the department is removed; the audit alone goes on.
    const qint64 gone = acc().insert("insert into aa_department (name) values ('旧部门')", {}, "departmentid");
    const Answer made =
        save(header(0, "inoutid", 1, 0, "billdate,opid,billtype,departmentid",
                    QStringLiteral("'2024-06-01',57,0,%1").arg(gone), 1),
             {"goodsid,storeid,qty,price,goodsamount,referbilltype",
              QStringLiteral("%1,%2,2,10,0,0").arg(goods).arg(good), "inoutdetailid=0", QString(), "inoutdetailid"});
    ASSERT_EQ(made.status, S_OK_) << made.result.value(0).toStdString() << log().toStdString();
    const qint64 id = made.result.value(2).toLongLong();
    acc().exec("delete from aa_department where departmentid = ?", {gone});
    const Answer passed = save(header(0, "inoutid", 0, id, {}, {}, 0, 1));
    EXPECT_EQ(passed.status, S_OK_) << passed.result.value(0).toStdString() << log().toStdString();
    EXPECT_EQ(count("select billstate from st_inout where inoutid = ?", {id}), 1);
}

INSTANTIATE_TEST_SUITE_P(Backends, StockHeaderLookupsTest,
                         ::testing::Values(db::Backend::SQLite, db::Backend::PostgreSQL),
                         [](const auto &info) { return vendrel::server::testing::backendName(info.param); });

} // namespace
