// SPDX-License-Identifier: GPL-3.0-or-later
// A mixed month of attendance (April 2026) through the real methods on both backends,
// the server's clock set by the test: staff signing late, leaving early, forgetting to
// sign off, working a Saturday and signing off at the last second of the month, one
// joining and one leaving within it, the desk preparing the missed workdays, a reviewer
// approving some rows, deleting one and leaving the rest open, rows of the days before
// and after the month. The month's lists are then read as the client asks for them: the
// summary (考勤汇总) and its staff, the abnormal report (异常考勤明细), the approval
// list (缺勤审核), the sign-in window's today list and the month's salary sheet, and
// their figures are checked against what the test itself signed and approved and
// against each other. Last, the commission of the month's last day: the commission
// list (员工提成明细) against the salary sheet.
#include "common/protocol.h"
#include "server/core/testing/methodtest.h"
#include "server/tests/schema_step.h"

#include <QDate>
#include <QMap>
#include <gtest/gtest.h>

using namespace vendrel;
using namespace vendrel::server;
using vendrel::server::testing::MethodTest;
using vendrel::server::testing::texts;

namespace {

const QDate kFirst(2026, 4, 1); // a Wednesday
const QDate kLast(2026, 4, 30); // a Thursday
const QString kMonth = QStringLiteral(" a.billdate>='2026-04-01' and a.billdate<='2026-04-30' ");
// The abnormal report's filter, as the report appends it.
const QString kAbnormal =
    QStringLiteral(" and a.billstate=1 and (a.lateamount1>0 or a.lateamount2>0 or a.absenceamount>0)");

// One attendance row as the test expects it.
struct Expected {
    double late = 0, early = 0, absence = 0;
    bool approved = false;
    bool open = true; // billstate 0
};
using Key = QPair<qint64, QDate>; // staff, day

class MonthAttendanceTest : public MethodTest {
protected:
    void prepare() override
    {
        // Only the month's own staff take part in attendance.
        acc().exec("update aa_staff set checkingin=0");
        for (int week = 0; week < 5; ++week)
            acc().exec("insert into oa_checkingin_time (week, starttime, endtime) values (?, '09:00:00', '17:00:00')",
                       {week});
        // Late: 1-30 minutes 10, 31-120 minutes 30; early: 1-60 minutes 15.
        acc().exec("insert into oa_checkingin_late (typeflag, startmin, endmin, amount) values (0, 1, 30, 10), "
                   "(0, 31, 120, 30), (1, 1, 60, 15)");
        leave = acc().insert("insert into oa_checkingin_absence (name, amount) values ('事假', 50)", {},
                             "checkingin_absenceid");
        sick = acc().insert("insert into oa_checkingin_absence (name, amount) values ('病假', 20)", {},
                            "checkingin_absenceid");
        a = attendee("甲", 3000);
        b = attendee("乙", 2500);
        c = attendee("丙", 2800); // joins on 15 April
        d = attendee("丁", 2600); // leaves on 10 April
        acc().exec("update aa_staff set entrydate=? where staffid=?", {day(QDate(2026, 4, 15)), c});
        acc().exec("update aa_staff set leavedate=? where staffid=?", {day(QDate(2026, 4, 10)), d});
        reviewer = operatorWith({"2400202", "2400302", "2400303", "2400305", "2400402", "2401702"});
        acc().exec("update aa_staff set checkingin=0 where staffid=?", {reviewer});
        live();
    }

    static QVariant day(const QDate &d) { return QDateTime(d, QTime(0, 0)); }
    void at(const QDate &d, const QTime &t) { fx->clock().set(QDateTime(d, t)); }
    qint64 attendee(const QString &name, double pay)
    {
        return acc().insert("insert into aa_staff (tablecode, name, checkingin, useflag, absepay, subsidy) "
                            "values (?, ?, 1, 0, ?, 100)",
                            {name, name, pay}, "staffid");
    }
    void sign(const QDate &d, const QTime &t, int kind, qint64 staff)
    {
        at(d, t);
        actAs(1, true);
        const Answer r = simple(OA_Checkingin, {"1", QString::number(kind), QString::number(staff), ""});
        ASSERT_EQ(r.status, S_OK_) << r.result.value(0).toStdString() << fx->errorLogLines().join('\n').toStdString();
    }
    void openDesk(const QDate &d)
    {
        at(d, QTime(8, 0));
        actAs(1, true);
        ASSERT_EQ(simple(OA_Checkingin, {"0", "0", "0", ""}).status, S_OK_)
            << fx->errorLogLines().join('\n').toStdString();
    }
    QString rowOf(qint64 staff, const QDate &d)
    {
        return acc()
            .scalar("select checkingindetailid from oa_checkingindetail where staffid=? and billdate=?",
                    {staff, day(d)})
            .toString();
    }
    void approve(qint64 staff, const QDate &d, qint64 type, const QString &amount)
    {
        actAs(reviewer);
        const Answer r = simple(OA_Checkingin, {"2", rowOf(staff, d), QString::number(type), amount, "", "0"});
        ASSERT_EQ(r.status, S_OK_) << r.result.value(0).toStdString() << fx->errorLogLines().join('\n').toStdString();
        Expected &e = expected[{staff, d}];
        e.absence = amount.toDouble();
        e.approved = true;
        e.open = false;
    }
    RowPacket list(int number, const QString &condition, const QString &paged = "0", int page = 1,
                   QStringList *result = nullptr)
    {
        const Answer r = simple(AA_Query, {paged, "0", QString::number(number), QString::number(page), condition});
        EXPECT_EQ(r.status, S_OK_) << r.result.value(0).toStdString() << fx->errorLogLines().join('\n').toStdString();
        if (result)
            *result = r.result;
        return fx->session().queryClt;
    }
    // The rows of a list of attendance rows, by staff and day.
    static QMap<Key, Expected> read(const RowPacket &rows)
    {
        QMap<Key, Expected> out;
        for (int i = 0; i < rows.rows.size(); ++i) {
            Expected e;
            e.late = rows.value(i, "lateamount1").toDouble();
            e.early = rows.value(i, "lateamount2").toDouble();
            e.absence = rows.value(i, "absenceamount").toDouble();
            e.approved = !rows.value(i, "empid").isNull() && rows.value(i, "empid").toLongLong() != 0;
            e.open = rows.value(i, "billstate").toInt() == 0;
            const Key k{rows.value(i, "staffid").toLongLong(), rows.value(i, "billdate").toDateTime().date()};
            EXPECT_FALSE(out.contains(k)) << "a row listed twice";
            out.insert(k, e);
        }
        return out;
    }
    static QString describe(const QMap<Key, Expected> &rows)
    {
        QStringList out;
        for (auto it = rows.cbegin(); it != rows.cend(); ++it)
            out << QStringLiteral("%1 %2: %3/%4/%5 %6%7")
                       .arg(it.key().first)
                       .arg(it.key().second.toString(Qt::ISODate))
                       .arg(it->late)
                       .arg(it->early)
                       .arg(it->absence)
                       .arg(it->approved ? "approved" : "")
                       .arg(it->open ? "open" : "closed");
        return out.join('\n');
    }
    static bool same(const QMap<Key, Expected> &x, const QMap<Key, Expected> &y)
    {
        if (x.keys() != y.keys())
            return false;
        for (auto it = x.cbegin(); it != x.cend(); ++it) {
            const Expected &o = y[it.key()];
            if (qRound64(it->late * 100) != qRound64(o.late * 100) ||
                qRound64(it->early * 100) != qRound64(o.early * 100) ||
                qRound64(it->absence * 100) != qRound64(o.absence * 100) || it->approved != o.approved ||
                it->open != o.open)
                return false;
        }
        return true;
    }
    // The expected rows of [from, to] (of the given staff member, 0 every one), kept by pick.
    QMap<Key, Expected> expectedOf(const QDate &from, const QDate &to, qint64 staff = 0,
                                   bool (*pick)(const Expected &) = nullptr) const
    {
        QMap<Key, Expected> out;
        for (auto it = expected.cbegin(); it != expected.cend(); ++it)
            if (it.key().second >= from && it.key().second <= to && (staff == 0 || it.key().first == staff) &&
                (!pick || pick(*it)))
                out.insert(it.key(), *it);
        return out;
    }
    static double total(const QMap<Key, Expected> &rows)
    {
        double t = 0;
        for (const Expected &e : rows)
            t += e.late + e.early + e.absence;
        return t;
    }
    static bool abnormal(const Expected &e)
    {
        return e.approved && !e.open && (e.late > 0 || e.early > 0 || e.absence > 0);
    }
    static bool waiting(const Expected &e) { return e.open; }

    // The month, told day by day; what each row should hold afterwards goes to expected.
    void live()
    {
        const auto signs = [&](const QDate &d, qint64 staff, const QTime &on, const QTime &off, double late,
                               double early) {
            if (on.isValid())
                sign(d, on, 0, staff);
            if (off.isValid())
                sign(d, off, 1, staff);
            const bool weekend = d.dayOfWeek() > 5;
            expected[{staff, d}] = {late, early, 0, false,
                                    !weekend && (late > 0 || early > 0 || !on.isValid() || !off.isValid())};
        };
        const QDate march31(2026, 3, 31), may1(2026, 5, 1);
        // The day before the month: 甲 late; the desk opens the next morning and prepares
        // it for the others (丙 not yet employed).
        signs(march31, a, QTime(9, 10), QTime(17, 0), 10, 0);
        openDesk(kFirst);
        expected[{b, march31}] = {};
        expected[{d, march31}] = {};
        // The first day: 甲 on time, 乙 40 minutes late and 30 early, 丁 forgets to sign off.
        signs(kFirst, a, QTime(8, 55), QTime(17, 5), 0, 0);
        signs(kFirst, b, QTime(9, 40), QTime(16, 30), 30, 15);
        signs(kFirst, d, QTime(9, 0), QTime(), 0, 0);
        // The second day: 甲 5 minutes late, 乙 away, 丁 on time.
        openDesk(kFirst.addDays(1));
        signs(kFirst.addDays(1), a, QTime(9, 5), QTime(17, 0), 10, 0);
        signs(kFirst.addDays(1), d, QTime(9, 0), QTime(17, 0), 0, 0);
        // A Saturday: no work time, no deduction however late, and nothing to review.
        signs(QDate(2026, 4, 4), a, QTime(10, 0), QTime(12, 0), 0, 0);
        // 丙's first day, 20 minutes late.
        signs(QDate(2026, 4, 15), c, QTime(9, 20), QTime(17, 0), 10, 0);
        // The day before the last: 丙 on time, his row approved in the morning; he leaves
        // early, which opens it again, and it is left so.
        sign(kLast.addDays(-1), QTime(9, 0), 0, c);
        at(kLast.addDays(-1), QTime(9, 30));
        approve(c, kLast.addDays(-1), leave, "0");
        sign(kLast.addDays(-1), QTime(16, 0), 1, c);
        expected[{c, kLast.addDays(-1)}] = {0, 15, 0, true, true};
        // The last day: 甲 signs off at its last second, 乙 late, approved, then early (open
        // again, approved again the next day), 丙 an hour early.
        signs(kLast, a, QTime(9, 0), QTime(23, 59, 59), 0, 0);
        sign(kLast, QTime(9, 15), 0, b);
        at(kLast, QTime(10, 0));
        approve(b, kLast, leave, "0");
        sign(kLast, QTime(16, 0), 1, b);
        expected[{b, kLast}] = {10, 15, 0, true, true};
        signs(kLast, c, QTime(8, 50), QTime(16, 0), 0, 15);
        // The day after: the desk prepares every workday missed since it last ran.
        openDesk(may1);
        for (QDate x = kFirst.addDays(1); x <= kLast; x = x.addDays(1)) {
            if (x.dayOfWeek() > 5)
                continue;
            for (qint64 s : {a, b, c, d}) {
                if ((s == c && x < QDate(2026, 4, 15)) || (s == d && x > QDate(2026, 4, 10)))
                    continue;
                if (!expected.contains({s, x}))
                    expected[{s, x}] = {};
            }
        }
        signs(may1, a, QTime(9, 30), QTime(), 10, 0);

        // The reviewer, on 1 May: approvals with and without a deduction of their own,
        // one deletion, the rest left open.
        approve(b, kFirst, leave, "0");             // late and early: 45
        approve(b, kFirst.addDays(1), leave, "50"); // away: 50
        approve(a, kFirst.addDays(1), leave, "0");  // late: 10
        approve(d, kFirst, sick, "20");             // no sign-off: 20
        approve(c, kLast, leave, "0");              // early: 15
        approve(b, kLast, leave, "0");              // late and early: 25
        approve(a, QDate(2026, 4, 6), sick, "0");   // away, forgiven: no deduction
        approve(a, march31, leave, "0");            // before the month: 10
        approve(a, may1, leave, "5");               // after it: 15
        actAs(reviewer);
        ASSERT_EQ(simple(OA_Checkingin, {"3", rowOf(d, QDate(2026, 4, 3)), "0"}).status, S_OK_);
        expected.remove({d, QDate(2026, 4, 3)});
        actAs(1, true);
    }

    qint64 a = 0, b = 0, c = 0, d = 0, reviewer = 0, leave = 0, sick = 0;
    QMap<Key, Expected> expected;
};

// The summary of the month holds every row of its days, the first and the last among
// them, and none of the days around it; each staff member's summary is his part of it;
// the approval list holds the rows that wait, and the abnormal report the approved ones
// with a deduction, whose total is the month's.
TEST_P(MonthAttendanceTest, TheMonthsListsHoldTheMonthsRows)
{
    actAs(reviewer);
    const QMap<Key, Expected> month = expectedOf(kFirst, kLast);
    const QMap<Key, Expected> summary = read(list(122, kMonth));
    EXPECT_TRUE(same(summary, month)) << "listed:\n"
                                      << describe(summary).toStdString() << "\nexpected:\n"
                                      << describe(month).toStdString();
    EXPECT_TRUE(summary.contains({a, kLast}) && summary.contains({a, kFirst}));

    // Paged as the list opens it, the pages together are the month, counted once.
    QStringList answer;
    QMap<Key, Expected> pages;
    list(122, kMonth, "1", 1, &answer);
    const qint64 records = answer.value(1).toLongLong(), pageCount = answer.value(0).toLongLong();
    EXPECT_EQ(records, month.size());
    ASSERT_GT(pageCount, 1);
    for (int p = 1; p <= pageCount; ++p) {
        const QMap<Key, Expected> page = read(list(122, kMonth, "1", p));
        for (auto it = page.cbegin(); it != page.cend(); ++it) {
            EXPECT_FALSE(pages.contains(it.key())) << "on two pages";
            pages.insert(it.key(), *it);
        }
    }
    EXPECT_TRUE(same(pages, month));

    // Each staff member's summary, as the tree shows it, is his part of the month.
    int staffRows = 0;
    for (qint64 s : {a, b, c, d}) {
        SCOPED_TRACE(s);
        const QMap<Key, Expected> own = read(list(122, kMonth + QStringLiteral("and a.staffid=%1").arg(s)));
        EXPECT_TRUE(same(own, expectedOf(kFirst, kLast, s))) << describe(own).toStdString();
        staffRows += own.size();
    }
    EXPECT_EQ(staffRows, summary.size());

    // The approval list of the month, as the client writes its condition.
    const QString approval = QStringLiteral(" convert(varchar(20),a.billdate,23)>='2026-04-01' and "
                                            "convert(varchar(20),a.billdate,23)<='2026-04-30' and billstate=0");
    const QMap<Key, Expected> open = read(list(122, approval));
    EXPECT_TRUE(same(open, expectedOf(kFirst, kLast, 0, waiting))) << describe(open).toStdString();

    // The abnormal report: the approved rows with a deduction, their total the month's.
    const RowPacket abnormalRows = list(122, kMonth + kAbnormal);
    const QMap<Key, Expected> listed = read(abnormalRows);
    const QMap<Key, Expected> deducted = expectedOf(kFirst, kLast, 0, abnormal);
    EXPECT_TRUE(same(listed, deducted)) << describe(listed).toStdString();
    double reported = 0;
    for (int i = 0; i < abnormalRows.rows.size(); ++i)
        reported += abnormalRows.value(i, "by_totalamount").toDouble();
    EXPECT_DOUBLE_EQ(reported, 45 + 50 + 10 + 20 + 15 + 25);
    EXPECT_DOUBLE_EQ(reported, total(deducted));
}

// The month's salary sheet deducts, for each staff member, what the abnormal report
// lists for him in the month: approved rows only, none of the days around the month,
// the one who left within it and the one who joined within it included.
TEST_P(MonthAttendanceTest, TheSalarySheetDeductsWhatTheAbnormalReportLists)
{
    actAs(1, true);
    QVariantList april{2026, 4};
    ASSERT_EQ(fx->call(OA_CreateSalary, april).status, S_OK_) << fx->errorLogLines().join('\n').toStdString();
    const RowPacket sheet = list(127, "a.iyear=2026 and a.imonth=4");
    QMap<qint64, double> deducted, pay;
    for (int i = 0; i < sheet.rows.size(); ++i) {
        const qint64 s = sheet.value(i, "staffid").toLongLong();
        deducted[s] = sheet.value(i, "by_checkinginamt").toDouble();
        pay[s] = sheet.value(i, "absepay").toDouble() + sheet.value(i, "subsidy").toDouble() -
                 sheet.value(i, "by_checkinginamt").toDouble() - sheet.value(i, "otheramount").toDouble();
    }
    const struct {
        qint64 staff;
        double deduction, payable;
    } cases[] = {
        {a, 10, 3000 + 100 - 10},
        {b, 45 + 50 + 25, 2500 + 100 - 120},
        {c, 15, 2800 + 100 - 15}, // his row opened again is not deducted
        {d, 20, 2600 + 100 - 20},
    };
    actAs(reviewer);
    for (const auto &x : cases) {
        SCOPED_TRACE(x.staff);
        ASSERT_TRUE(deducted.contains(x.staff));
        EXPECT_DOUBLE_EQ(deducted[x.staff], x.deduction);
        EXPECT_DOUBLE_EQ(pay[x.staff], x.payable);
        const RowPacket own = list(122, kMonth + QStringLiteral("and a.staffid=%1").arg(x.staff) + kAbnormal);
        double reported = 0;
        for (int i = 0; i < own.rows.size(); ++i)
            reported += own.value(i, "by_totalamount").toDouble();
        EXPECT_DOUBLE_EQ(reported, deducted[x.staff]);
        EXPECT_DOUBLE_EQ(total(expectedOf(kFirst, kLast, x.staff, abnormal)), x.deduction);
    }
}

// An operator who holds the sign-in right alone reads the server's day of what he asks
// for, never the month's past days; the reports' rights read the month as the
// administrator does, never more.
TEST_P(MonthAttendanceTest, TheSignInRightAloneReadsTheDayOfTheMonthsLists)
{
    const QDate may1(2026, 5, 1);
    const QString today = QStringLiteral(" convert(varchar(20),a.billdate,23)='2026-05-01'");
    const QString wide = QStringLiteral(" a.billdate>='2026-03-01' and a.billdate<='2026-05-31' ");
    actAs(1, true);
    const QMap<Key, Expected> all = read(list(122, wide));
    EXPECT_TRUE(same(all, expectedOf(QDate(2026, 3, 1), QDate(2026, 5, 31))));
    // A subquery of his condition reads the rows he may read, no other day's: whether a
    // staff member was late before today is not his to learn.
    const QString lateBefore = QStringLiteral(" exists (select 1 from oa_checkingindetail x where x.staffid=a.staffid "
                                              "and x.billdate<'2026-05-01' and x.lateamount1>=10)");
    const QString late = QStringLiteral(" exists (select 1 from oa_checkingindetail x where x.staffid=a.staffid "
                                        "and x.lateamount1>=10)");
    QMap<Key, Expected> lateStaff; // 甲, 乙 and 丙 were late in the month; 丁 never was
    for (qint64 s : {a, b, c})
        lateStaff.insert(expectedOf(QDate(2026, 3, 1), QDate(2026, 5, 31), s));
    const struct {
        QStringList codes;
        QString condition;
        QMap<Key, Expected> seen;
    } cases[] = {
        {{"2400202"}, lateBefore, {}},
        {{"2400202"}, late, expectedOf(may1, may1)},
        {{"2400402"}, lateBefore, lateStaff},
        {{"2400202"}, kMonth, {}}, // the month is past: none of its rows
        {{"2400202"}, wide, expectedOf(may1, may1)},
        {{"2400202"}, today, expectedOf(may1, may1)},
        {{"2400402"}, kMonth, expectedOf(kFirst, kLast)},
        {{"2400302"}, wide, all},
        {{"2401702"}, kMonth + kAbnormal, expectedOf(kFirst, kLast, 0, abnormal)},
    };
    int n = 0;
    for (const auto &x : cases) {
        SCOPED_TRACE(++n);
        actAs(operatorWith(x.codes));
        const QMap<Key, Expected> seen = read(list(122, x.condition));
        EXPECT_TRUE(same(seen, x.seen)) << describe(seen).toStdString();
        // Paged, the record count is his, and the first page of his rows.
        QStringList answer;
        const QMap<Key, Expected> page = read(list(122, x.condition, "1", 1, &answer));
        EXPECT_EQ(answer.value(1).toLongLong(), x.seen.size());
        EXPECT_EQ(page.size(), std::min<qsizetype>(x.seen.size(), 30));
        for (auto it = page.cbegin(); it != page.cend(); ++it)
            EXPECT_TRUE(x.seen.contains(it.key()));
    }
}

// A sale audited on the month's last day in the afternoon, and an installation order
// sent to its audit, book their salesman's commission lines for that day, and a reward
// line entered that evening its reward line: the commission list (员工提成明细) shows it
// on the day, as the window opens, and in the month's range, and its lines of the month are the salary sheet's
// commission.
TEST_P(MonthAttendanceTest, TheLastDaysCommissionIsListedAsTheSalarySheetPaysIt)
{
    actAs(1, true);
    const qint64 customer = acc().insert("insert into aa_company (name, customer) values ('王五', 1)", {}, "companyid");
    const qint64 store = acc().insert("insert into aa_store (name, typeflag) values ('一仓', 0)", {}, "storeid");
    const qint64 goods = acc().insert("insert into aa_goods (tablecode, name, costprice, lowprice, highsubsidy, "
                                      "goodstock) values ('K1', '空调', 60, 100, 100, 10)",
                                      {}, "goodsid");
    acc().exec("insert into aa_partstore (goodsid, storeid, stock, costprice) values (?, ?, 10, 60)", {goods, store});
    const qint64 account = acc().insert("insert into aa_chargeaccount (name) values ('现金')", {}, "chargeaccountid");
    const qint64 cash =
        acc().insert("insert into aa_chargetype (name, chargeaccountid) values ('现金', ?)", {account}, "chargetypeid");
    const qint64 salesman = salesmanWith({});
    acc().exec("update aa_staff set ssformula = '<业务总额>*0.01', checkingin = 0 where staffid = ?", {salesman});
    // A hand reward line of the first day keeps the month's other figures apart.
    acc().exec(
        "insert into aa_dispatchdetail (billtype, referbilltype, staffid, amount, billdate) values (1, 20, ?, 8, ?)",
        {salesman, day(kFirst)});

    at(kLast, QTime(15, 30));
    const QStringList head{
        "1",
        "1",
        "1",
        "0",
        "saleid",
        "billtype,saletype,billdate,typeflag,opid,customerid,payamount,chargetypeid,chargedate,salesmanid",
        QStringLiteral("0,0,'2026-04-30',1,57,%1,100,%2,'2026-04-30',%3").arg(customer).arg(cash).arg(salesman),
        "1",
        "0",
        "0",
        "57",
        "1",
        "0",
        "2",
        "",
        "0"};
    const QStringList row{
        "goodsid,storeid,qty,oldprice,disc,newprice,taxrate,amount,goodsamount,discamount,qift,deliver,"
        "typeflag",
        QStringLiteral("%1,%2,1,200,1,200,0.17,1,1,0,0,1,0").arg(goods).arg(store),
        "saledetailid=0",
        "",
        "saledetailid",
        ""};
    const Answer sale =
        call(AA_EditBill, {texts(head), texts(row), texts({QString()}), texts({QString()}), QVariant()}, 4);
    ASSERT_EQ(sale.status, S_OK_) << sale.result.join(' ').toStdString()
                                  << fx->errorLogLines().join('\n').toStdString();
    ASSERT_GT(count("select count(*) from aa_dispatchdetail where billtype = 0 and referbilltype = 0 and staffid = ?",
                    {salesman}),
              0);
    // An installation order of his, sent to its audit later that afternoon.
    acc().exec("update aa_staff set isformula = '15' where staffid = ?", {salesman});
    const qint64 install =
        acc().insert("insert into is_install (billcode, billstate, customerid, salesmanid, billdate) "
                     "values ('AZ1', 1, ?, ?, ?)",
                     {customer, salesman, QDateTime(kLast, QTime(9, 0))}, "installid");
    at(kLast, QTime(17, 45));
    const Answer audit = call(ISRP_EditBill, {texts({"0", "0", QString::number(install), "", "1", "18"}), QVariant()});
    ASSERT_EQ(audit.status, S_OK_) << audit.result.value(0).toStdString()
                                   << fx->errorLogLines().join('\n').toStdString();
    EXPECT_DOUBLE_EQ(acc()
                         .scalar("select sum(amount) from aa_dispatchdetail where billtype = 0 and referbilltype = 1 "
                                 "and staffid = ?",
                                 {salesman})
                         .toDouble(),
                     15);
    const double commission =
        acc()
            .scalar("select sum(amount) from aa_dispatchdetail where billtype = 0 and staffid = ?", {salesman})
            .toDouble();
    // A reward line entered that evening on a sheet of its own, its date left to the server.
    at(kLast, QTime(18, 30));
    const Answer reward =
        call(DP_EditBill2, {texts({"20", "0", "1"}), texts({"0", "1"}),
                            texts({"staffid,amount", QStringLiteral("%1,6").arg(salesman), "", "", ""}),
                            texts({"0", "0"}), texts({}), texts({"0", "0"}), texts({}), QVariant()});
    ASSERT_EQ(reward.status, S_OK_) << reward.result.value(0).toStdString()
                                    << fx->errorLogLines().join('\n').toStdString();

    const auto listed = [&](const QString &condition) {
        const RowPacket rows = list(126, condition, "1");
        double sum = 0;
        for (int i = 0; i < rows.rows.size(); ++i)
            if (rows.value(i, "staffid").toLongLong() == salesman)
                sum += rows.value(i, "amount").toDouble();
        return sum;
    };
    EXPECT_DOUBLE_EQ(listed(" a.billdate='2026-04-30' and a.billtype=0"), commission) << "the window as it opens";
    EXPECT_DOUBLE_EQ(listed(" a.billdate>='2026-04-01' and a.billdate<='2026-04-30' and a.billtype=0"), commission);
    EXPECT_DOUBLE_EQ(listed(QStringLiteral(" a.billdate>='2026-04-01' and a.billdate<='2026-04-30' and a.staffid=%1 "
                                           "and a.billtype=0")
                                .arg(salesman)),
                     commission);

    QVariantList april{2026, 4};
    ASSERT_EQ(fx->call(OA_CreateSalary, april).status, S_OK_) << fx->errorLogLines().join('\n').toStdString();
    const RowPacket sheet = list(127, QStringLiteral("a.iyear=2026 and a.imonth=4 and a.staffid=%1").arg(salesman));
    ASSERT_EQ(sheet.rows.size(), 1);
    EXPECT_DOUBLE_EQ(sheet.value(0, "by_dispatchamt").toDouble(), commission);
    EXPECT_DOUBLE_EQ(sheet.value(0, "by_awardamt").toDouble(), 8 + 6);
    EXPECT_DOUBLE_EQ(listed(" a.billdate='2026-04-30' and a.billtype=1"), 6) << "the reward list of the day";
    EXPECT_DOUBLE_EQ(listed(" a.billdate>='2026-04-01' and a.billdate<='2026-04-30' and a.billtype=1"), 8 + 6);

    // Lines an older audit wrote with its time of day: the upgrade gives them their day,
    // so that they are listed on it; a line of a day alone stays as it is.
    acc().exec("update aa_dispatchdetail set billdate = ? where billtype = 0 and staffid = ?",
               {QDateTime(kLast, QTime(17, 45, 12)), salesman});
    ASSERT_EQ(listed(" a.billdate='2026-04-30' and a.billtype=0"), 0) << "a line of a time is not one of the day";
    applyAccountSetStep(acc(), "1482-dispatch-line-days");
    EXPECT_DOUBLE_EQ(listed(" a.billdate='2026-04-30' and a.billtype=0"), commission);
    EXPECT_DOUBLE_EQ(listed(" a.billdate>='2026-04-01' and a.billdate<='2026-04-30' and a.billtype=1"), 8 + 6);
    EXPECT_EQ(count("select count(*) from aa_dispatchdetail where staffid = ? and billdate = ?",
                    {salesman, QDateTime(kLast, QTime(0, 0))}),
              count("select count(*) from aa_dispatchdetail where staffid = ? and billdate >= ?",
                    {salesman, QDateTime(kLast, QTime(0, 0))}));
}

INSTANTIATE_TEST_SUITE_P(Backends, MonthAttendanceTest, ::testing::Values(db::Backend::SQLite, db::Backend::PostgreSQL),
                         [](const auto &info) { return vendrel::server::testing::backendName(info.param); });

} // namespace
