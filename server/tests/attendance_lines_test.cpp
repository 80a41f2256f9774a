// SPDX-License-Identifier: GPL-3.0-or-later
// The staff's commission and reward lines (query 126) on both backends: each line is
// described by the source bill of its kind (retail or wholesale sale, installation, repair,
// engineering), lines entered by hand and lines of a source whose table the account
// set lacks keep their description empty, the advanced query's order dates work, and
// the setting royaltydisplay keeps the commission of unfinished business out.
#include "common/protocol.h"
#include "server/core/linesources.h"
#include "server/core/testing/methodtest.h"

#include <QDate>
#include <gtest/gtest.h>

using namespace vendrel;
using namespace vendrel::server;
using vendrel::server::testing::MethodTest;
using vendrel::server::testing::texts;

namespace {

class AttendanceLinesTest : public MethodTest {
protected:
    RowPacket query(const QString &condition)
    {
        QVariantList args{texts({"0", "0", "126", "1", condition}), QVariant()};
        EXPECT_EQ(fx->call(AA_Query, args).status, S_OK_) << fx->errorLogLines().join('\n').toStdString();
        return fx->session().queryClt;
    }
    qint64 line(int billType, int kind, qint64 billId, const QDateTime &at, double amount = 10)
    {
        return acc().insert("insert into aa_dispatchdetail (billtype, referbilltype, referbillid, staffid, billdate, "
                            "amount) values (?, ?, ?, ?, ?, ?)",
                            {billType, kind, billId, staff, at, amount}, "dispatchdetailid");
    }
    // dispatchdetailid -> "by_billcode|by_billtype|by_customer|by_brand|by_servicemode"
    static QMap<qint64, QString> described(const RowPacket &r)
    {
        QMap<qint64, QString> out;
        for (int i = 0; i < r.rows.size(); ++i) {
            QStringList v;
            for (const char *f : {"by_billcode", "by_billtype", "by_customer", "by_brand", "by_servicemode"})
                v << r.value(i, QString::fromLatin1(f)).toString();
            out.insert(r.value(i, QStringLiteral("dispatchdetailid")).toLongLong(), v.join(QLatin1Char('|')));
        }
        return out;
    }
    qint64 staff = 0;
};

TEST_P(AttendanceLinesTest, LinesAreDescribedByTheSourceBillOfTheirKind)
{
    staff = acc().insert("insert into aa_staff (tablecode, name) values ('S1', '甲')", {}, "staffid");
    const qint64 customer = acc().insert("insert into aa_company (name, customer) values ('王五', 1)", {}, "companyid");
    const qint64 brand = acc().insert("insert into aa_brand (name) values ('海尔')", {}, "brandid");
    const qint64 mode = acc().insert("insert into aa_repairmode (name) values ('上门')", {}, "repairmodeid");
    const qint64 sale = acc().insert("insert into ss_sale (billcode, typeflag, customerid) values ('XS1', 0, ?)",
                                     {customer}, "saleid");
    const qint64 wholesale = acc().insert("insert into ss_sale (billcode, typeflag, customerid) values ('PF1', 1, ?)",
                                          {customer}, "saleid");
    const qint64 install = acc().insert("insert into is_install (billcode, customerid, brandid) values ('AZ1', ?, ?)",
                                        {customer, brand}, "installid");
    const qint64 repair = acc().insert(
        "insert into rp_repair (billcode, customerid, brandid, repairmodeid) values ('WX1', ?, ?, ?)",
        {customer, brand, mode}, "repairid");
    const qint64 project = acc().insert("insert into ep_engineering (billcode, customerid) values ('GC1', ?)",
                                        {customer}, "engineeringid");
    const QDateTime day(QDate(2026, 3, 10), QTime(0, 0));
    const struct {
        int kind;
        qint64 bill;
        const char *expected;
    } cases[] = {
        {0, sale, "XS1|零售|王五||"},
        {0, wholesale, "PF1|批发|王五||"},
        {1, install, "AZ1|安装|王五|海尔|"},
        {2, repair, "WX1|维修|王五|海尔|上门"},
        {3, project, "GC1|工程|王五||"},
        {20, 0, "||||"}, // entered by hand
        {21, 5, "||||"}, // a source whose table is missing
    };
    // A source registered by an area whose table this account set lacks is passed over.
    linesources::Registry::instance().add({.referBillType = 21, .table = "zz_missing", .key = "zid",
                                           .from = "zz_missing x", .billCode = "x.code"});
    QMap<qint64, QString> expected;
    for (const auto &c : cases)
        expected.insert(line(0, c.kind, c.bill, day), QString::fromUtf8(c.expected));
    const RowPacket r = query(QStringLiteral(" a.billtype=0"));
    linesources::Registry::instance().remove(21);
    EXPECT_EQ(described(r), expected);
    EXPECT_EQ(r.value(0, QStringLiteral("by_staffname")).toString(), QStringLiteral("甲"));
}

TEST_P(AttendanceLinesTest, DaysIncludeTheLastDaysTimesAndTheAdvancedQueryReadsTheOrdersDates)
{
    staff = acc().insert("insert into aa_staff (tablecode, name) values ('S1', '甲')", {}, "staffid");
    const qint64 install = acc().insert("insert into is_install (billcode, ordertime) values ('AZ1', ?)",
                                        {QDateTime(QDate(2026, 2, 1), QTime(10, 0))}, "installid");
    const qint64 repair = acc().insert("insert into rp_repair (billcode, empdate) values ('WX1', ?)",
                                       {QDateTime(QDate(2026, 2, 3), QTime(10, 0))}, "repairid");
    const qint64 evening = line(0, 1, install, QDateTime(QDate(2026, 3, 10), QTime(18, 0)));
    const qint64 later = line(0, 2, repair, QDateTime(QDate(2026, 3, 11), QTime(0, 0)));
    auto ids = [](const RowPacket &r) {
        QList<qint64> out;
        for (int i = 0; i < r.rows.size(); ++i)
            out << r.value(i, QStringLiteral("dispatchdetailid")).toLongLong();
        return out;
    };
    EXPECT_EQ(ids(query(" a.billdate>='2026-03-10' and a.billdate<'2026-03-11' and a.billtype=0")),
              QList<qint64>{evening});
    EXPECT_EQ(ids(query(" a.billtype=0 and ((ei.ordertime>='2026-02-01' and ei.ordertime<'2026-02-02') or "
                        "(er.ordertime>='2026-02-01' and er.ordertime<'2026-02-02'))")),
              QList<qint64>{evening});
    EXPECT_EQ(ids(query(" a.billtype=0 and ((ei.empdate>='2026-02-03' and ei.empdate<'2026-02-04') or "
                        "(er.empdate>='2026-02-03' and er.empdate<'2026-02-04'))")),
              QList<qint64>{later});
}

// The salary sheet's commission of a month is what the commission list shows for the
// staff member in it, with the setting royaltydisplay off and on: with it on, a line of
// an installation still in audit or of an open repair is paid no more than it is
// listed, and one of an installation that finishes later is both listed and paid from
// then on. An engineering order's line, which the list never shows with the setting on,
// is paid all the same. Reward lines are paid whatever their order's state.
TEST_P(AttendanceLinesTest, TheSalarySheetPaysTheCommissionTheListShows)
{
    staff = acc().insert("insert into aa_staff (tablecode, name, useflag, absepay) values ('S1', '甲', 0, 3000)", {},
                         "staffid");
    const qint64 doneInstall =
        acc().insert("insert into is_install (billcode, billstate) values ('AZ1', 3)", {}, "installid");
    const qint64 openInstall =
        acc().insert("insert into is_install (billcode, billstate) values ('AZ2', 2)", {}, "installid");
    const qint64 doneRepair =
        acc().insert("insert into rp_repair (billcode, billstate) values ('WX1', 4)", {}, "repairid");
    const qint64 openRepair =
        acc().insert("insert into rp_repair (billcode, billstate) values ('WX2', 3)", {}, "repairid");
    const qint64 sale =
        acc().insert("insert into ss_sale (billcode, typeflag, billstate) values ('XS1', 0, 0)", {}, "saleid");
    const qint64 project =
        acc().insert("insert into ep_engineering (billcode, billstate) values ('GC1', 5)", {}, "engineeringid");
    // The month's first and last day, and the days around it, which count in neither.
    const QDateTime first(QDate(2026, 3, 1), QTime(0, 0)), last(QDate(2026, 3, 31), QTime(0, 0));
    line(0, 1, doneInstall, first, 100);
    line(0, 1, openInstall, last, 40);
    line(0, 2, doneRepair, last, 20);
    line(0, 2, openRepair, first, 8);
    line(0, 0, sale, first, 4);
    line(0, 3, project, last, 2);
    line(1, 2, openRepair, last, 1000); // a reward line: the sheet's rewards, not its commission
    line(0, 1, doneInstall, QDateTime(QDate(2026, 2, 28), QTime(0, 0)), 10000);
    line(0, 1, doneInstall, QDateTime(QDate(2026, 4, 1), QTime(0, 0)), 10000);
    QVariantList march{2026, 3};
    ASSERT_EQ(fx->call(OA_CreateSalary, march).status, S_OK_) << fx->errorLogLines().join('\n').toStdString();

    auto listed = [&] {
        const RowPacket r = query(QStringLiteral(" a.billdate>='2026-03-01' and a.billdate<='2026-03-31' and "
                                                 "a.staffid=%1 and a.billtype=0")
                                      .arg(staff));
        double sum = 0;
        for (int i = 0; i < r.rows.size(); ++i)
            sum += r.value(i, QStringLiteral("amount")).toDouble();
        return sum;
    };
    auto paid = [&](const char *figure) {
        QVariantList args{
            texts({"0", "0", "127", "1", QStringLiteral(" a.iyear=2026 and a.imonth=3 and a.staffid=%1").arg(staff)}),
            QVariant()};
        EXPECT_EQ(fx->call(AA_Query, args).status, S_OK_) << fx->errorLogLines().join('\n').toStdString();
        const RowPacket &r = fx->session().queryClt;
        EXPECT_EQ(r.rows.size(), 1);
        return r.rows.isEmpty() ? -1.0 : r.value(0, QString::fromLatin1(figure)).toDouble();
    };
    const struct {
        const char *step;
        const char *sql;
        double commission, unlistedEngineering;
    } steps[] = {
        {"every line", "update xt_accountset set royaltydisplay = 0", 174, 0},
        {"finished business only", "update xt_accountset set royaltydisplay = 1", 124, 2},
        {"the installation finished", "update is_install set billstate = 3 where billcode = 'AZ2'", 164, 2},
        {"the setting off again", "update xt_accountset set royaltydisplay = 0", 174, 0},
    };
    for (const auto &st : steps) {
        SCOPED_TRACE(st.step);
        acc().exec(QString::fromLatin1(st.sql));
        EXPECT_EQ(listed(), st.commission);
        EXPECT_EQ(paid("by_dispatchamt"), st.commission + st.unlistedEngineering);
        EXPECT_EQ(paid("by_awardamt"), 1000);
    }
}

// Reward lines entered by hand with a time of day in their date (the month's last
// evening, the first morning, the evening before the month, the first second after it,
// and a line moved to the last evening) are lines of their day: the day's list and the
// month's list show each on its day, and the month's salary sheet pays what the month's
// list shows, no line of the evenings around it counted twice or left out.
TEST_P(AttendanceLinesTest, HandLinesDatedWithATimeAreListedOnTheirDayAndPaidInItsMonth)
{
    fx->clock().set(QDateTime(QDate(2026, 4, 15), QTime(10, 0)));
    staff = acc().insert("insert into aa_staff (tablecode, name, useflag) values ('S1', '甲', 0)", {}, "staffid");
    const auto enter = [&](const char *date, int amount) {
        QVariantList args{
            texts({"20", "0", "1"}),
            texts({"0", "1"}),
            texts({"staffid,amount,billdate",
                   QStringLiteral("%1,%2,'%3'").arg(staff).arg(amount).arg(QString::fromLatin1(date)), "", "", ""}),
            texts({"0", "0"}),
            texts({}),
            texts({"0", "0"}),
            texts({}),
            QVariant()};
        const Answer a = call(DP_EditBill2, args);
        EXPECT_EQ(a.status, S_OK_) << a.result.value(0).toStdString() << fx->errorLogLines().join('\n').toStdString();
        return acc().scalar("select max(dispatchdetailid) from aa_dispatchdetail").toString();
    };
    enter("2026-04-30 18:00:00", 1);
    enter("2026-04-01 08:30:00", 2);
    enter("2026-03-31 23:59:59", 4);
    const QString moved = enter("2026-04-10", 8);
    enter("2026-05-01 00:00:01", 16);
    QVariantList changeArgs{texts({"20", "0", "1"}),
                            texts({"0", "0"}),
                            texts({}),
                            texts({"0", "1"}),
                            texts({"billdate='2026-04-30 21:15:00'", "", "", "dispatchdetailid=" + moved}),
                            texts({"0", "0"}),
                            texts({}),
                            QVariant()};
    const Answer change = call(DP_EditBill2, changeArgs);
    ASSERT_EQ(change.status, S_OK_) << change.result.value(0).toStdString();

    const auto listed = [&](const QString &range) {
        const RowPacket r = query(range + QStringLiteral(" and a.billtype=1"));
        double sum = 0;
        for (int i = 0; i < r.rows.size(); ++i)
            sum += r.value(i, QStringLiteral("amount")).toDouble();
        return sum;
    };
    EXPECT_EQ(listed(" a.billdate='2026-04-30'"), 1 + 8) << "the last day, as the window opens on it";
    EXPECT_EQ(listed(" a.billdate='2026-04-01'"), 2);
    EXPECT_EQ(listed(" a.billdate='2026-03-31'"), 4);
    EXPECT_EQ(listed(" a.billdate>='2026-04-01' and a.billdate<='2026-04-30'"), 1 + 2 + 8);
    EXPECT_EQ(listed(" a.billdate>='2026-05-01' and a.billdate<='2026-05-31'"), 16);

    QVariantList april{2026, 4};
    ASSERT_EQ(fx->call(OA_CreateSalary, april).status, S_OK_) << fx->errorLogLines().join('\n').toStdString();
    QVariantList args{
        texts({"0", "0", "127", "1", QStringLiteral(" a.iyear=2026 and a.imonth=4 and a.staffid=%1").arg(staff)}),
        QVariant()};
    ASSERT_EQ(fx->call(AA_Query, args).status, S_OK_);
    const RowPacket sheet = fx->session().queryClt;
    ASSERT_EQ(sheet.rows.size(), 1);
    EXPECT_EQ(sheet.value(0, QStringLiteral("by_awardamt")).toDouble(), 1 + 2 + 8);
}

INSTANTIATE_TEST_SUITE_P(Backends, AttendanceLinesTest,
                         ::testing::Values(db::Backend::SQLite, db::Backend::PostgreSQL),
                         [](const auto &info) { return vendrel::server::testing::backendName(info.param); });

TEST_P(AttendanceLinesTest, WithRoyaltyDisplayOnlyFinishedBusinessShowsItsCommission)
{
    staff = acc().insert("insert into aa_staff (tablecode, name) values ('S1', '甲')", {}, "staffid");
    const QDateTime day(QDate(2026, 3, 10), QTime(0, 0));
    const qint64 doneInstall = acc().insert("insert into is_install (billcode, billstate) values ('AZ1', 3)", {}, "installid");
    const qint64 openInstall = acc().insert("insert into is_install (billcode, billstate) values ('AZ2', 2)", {}, "installid");
    const qint64 doneRepair = acc().insert("insert into rp_repair (billcode, billstate) values ('WX1', 4)", {}, "repairid");
    const qint64 openRepair = acc().insert("insert into rp_repair (billcode, billstate) values ('WX2', 3)", {}, "repairid");
    const qint64 sale = acc().insert("insert into ss_sale (billcode, typeflag, billstate) values ('XS1', 0, 0)", {}, "saleid");
    const qint64 wholesale =
        acc().insert("insert into ss_sale (billcode, typeflag, billstate) values ('PF1', 1, 0)", {}, "saleid");
    const qint64 project = acc().insert("insert into ep_engineering (billcode, billstate) values ('GC1', 5)", {},
                                        "engineeringid");
    const struct {
        int billType, kind;
        qint64 bill;
        bool shownWhenFinishedOnly;
    } cases[] = {
        {0, 1, doneInstall, true}, {0, 1, openInstall, false}, {0, 2, doneRepair, true}, {0, 2, openRepair, false},
        {0, 0, sale, true},        {0, 0, wholesale, true},    {0, 0, 999, false}, // no such sale
        {0, 3, project, false},    {1, 2, openRepair, true},   {1, 20, 0, true},   // reward lines: all
    };
    QList<qint64> all, finished;
    for (const auto &c : cases) {
        const qint64 id = line(c.billType, c.kind, c.bill, day);
        all << id;
        if (c.shownWhenFinishedOnly)
            finished << id;
    }
    auto ids = [&] {
        QList<qint64> out;
        const RowPacket r = query(QStringLiteral(" 1=1"));
        for (int i = 0; i < r.rows.size(); ++i)
            out << r.value(i, QStringLiteral("dispatchdetailid")).toLongLong();
        return out;
    };
    EXPECT_EQ(ids(), all);
    acc().exec("update xt_accountset set royaltydisplay = 1");
    EXPECT_EQ(ids(), finished);
}

} // namespace
