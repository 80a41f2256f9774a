// SPDX-License-Identifier: GPL-3.0-or-later
// The navigation page's reminder counts against the lists their links open: each list
// opened with the very condition the client's navigation page sends for it (getdate()
// and all), over a mixed set of orders, stock rows and visit reminders, shows an
// administrator, an operator kept to his departments and one kept to his own orders or
// his stores exactly as many rows as the count says, on both backends.
#include "server/core/openorders.h"
#include "server/core/reminders.h"
#include "server/core/testing/methodtest.h"

#include <QDateTime>
#include <algorithm>
#include <gtest/gtest.h>

using namespace vendrel;
using namespace vendrel::server;
using vendrel::server::testing::MethodTest;
using vendrel::server::testing::texts;

namespace {

// Builds a local QDateTime; leaving out the hour gives midnight, which the fixtures use on purpose
// for the first moment of a day.
QDateTime at(int y, int m, int d, int h = 0, int min = 0) { return QDateTime(QDate(y, m, d), QTime(h, min)); }

// The conditions of the navigation page (client/main/navigationpage.cpp), with the days
// ahead the settings below give.
const QString kTodayBooking =
    QStringLiteral(" a.billstate=0 and ((datediff(day,convert(varchar,getdate(),23),a.ordertime) between 0 and 1))");
// Both day counts are whole calendar days, and the comparison is strict: an order of 18 June with
// a limit of 2 is exactly 2 days old on 20 June and stays out, while one of 15 June is 5 days old
// and comes in. The timelimit>0 part leaves out orders without a limit, which would otherwise all
// be late after a day.
const QString kPastLimit = QStringLiteral(
    " a.billstate=0 and a.timelimit>0 and datediff(d,a.billdate,convert(varchar,getdate(),20))>timelimit");
// Comparing ordertime with 0 means comparing it with 1 January 1900 in this SQL dialect, so a
// booking written as that date or as 30 December 1899 counts as not booked. Without that part both
// would be tens of thousands of days overdue.
const QString kPastBooking =
    QStringLiteral(" a.billstate=0 and a.ordertime>0 and datediff(d,a.ordertime,convert(varchar,getdate(),20))>0");
// Style 23 cuts both sides to yyyy-mm-dd, so only the calendar day matters: midnight and 18:00 of
// 20 June match, 23:59 of the 19th and midnight of the 21st do not.
const QString kDeliveryToday =
    QStringLiteral(" a.billstate=0 and convert(varchar,a.ordertime,23)=convert(varchar,getdate(),23)");
// A minimum of 0 means none is set. The comparison is strict, so stock equal to its minimum is not
// short, and both joined useflag columns must be 0.
const QString kLessStore = QStringLiteral(" a.minstock<>0 and a.minstock>a.stock and b.useflag=0 and d.useflag=0");
// The mirror of the shortage condition: a maximum of 0 means none is set, and stock equal to its
// maximum is not too much.
const QString kMoreStore = QStringLiteral(" a.maxstock<>0 and a.maxstock<stock  and b.useflag=0 and d.useflag=0");
// This one compares with the full time of getdate(), not the day: at ten in the morning a reminder
// dated midnight today is due and one dated midnight tomorrow is not.
const QString kVisitDue = QStringLiteral(" a.awoke=0 and a.reminddate<=getdate()");

// Holds the two measurements that the tests compare. Each one logs in as the given operator, runs
// its request, and goes back to the administrator, so the two can be evaluated in either order
// inside one EXPECT_EQ.
class ReminderCountTest : public MethodTest {
protected:
    // Inserts one row and returns the value of its key column, which the fixtures then use as the
    // foreign key of dependent rows. Parents must therefore be added before their children.
    qint64 add(const QString &sql, const QVariantList &values, const QString &key)
    {
        return acc().insert(sql, values, key);
    }
    // Runs the report that yields all the reminder counts in one row and picks the named column
    // from it. The whole report runs again for every column asked for, under the scope of the
    // operator who is logged in.
    qint64 counted(qint64 staff, const QString &column)
    {
        // Staff 1 is the administrator throughout; anyone else is logged in as an ordinary
        // operator, which is what brings the scopes into play.
        actAs(staff, staff == 1);
        const qint32 status = call(RE_AllReport, {texts({"100", "0", "", "", "", "", ""})}).status;
        actAs(1, true);
        // EXPECT rather than ASSERT, because a GoogleTest ASSERT cannot be used in a function that
        // returns a value. After a failed call the read below still takes place, so the status
        // failure is the one to look at first.
        EXPECT_EQ(status, S_OK_) << fx->errorLogLines().join('\n').toStdString();
        return fx->session().queryClt.value(0, column).toLongLong();
    }
    // Opens a list by its query number with the given condition and returns how many rows reached
    // the client's data set. The condition is passed as text, just as a window would send it.
    qint64 listed(qint64 staff, int query, const QString &condition)
    {
        actAs(staff, staff == 1);
        const qint32 status =
            call(AA_Query, {texts({"0", "0", QString::number(query), "1", condition}), QVariant()}).status;
        actAs(1, true);
        EXPECT_EQ(status, S_OK_) << fx->errorLogLines().join('\n').toStdString();
        // Only the number of rows is compared with the count, not which rows they are; the
        // fixtures are chosen so that a wrong boundary changes the number.
        return fx->session().queryClt.rows.size();
    }
};

TEST_P(ReminderCountTest, EachCountIsTheRowsItsListShowsOnTheNavigationPagesCondition)
{
    // Ten in the morning: a booking at three this afternoon is today's, one of this
    // morning at eight is today's too, though its hour has passed.
    fx->clock().set(at(2026, 6, 20, 10, 0));
    // Must agree with the "between 0 and 1" written into kTodayBooking: the count takes its days
    // ahead from these settings, the list from the text of the condition. Changing one without the
    // other makes them differ.
    acc().exec("update xt_accountset set repairorderahead = 1, installorderahead = 1");
    const qint64 mine = add("insert into aa_department (name) values ('一部')", {}, "departmentid");
    const qint64 theirs = add("insert into aa_department (name) values ('二部')", {}, "departmentid");
    // This clerk is salesman of no order, so whatever he sees comes to him through his department
    // alone.
    const qint64 departmentClerk = operatorWith({});
    // Bound to the same department as the clerk above, but created with this right and salesman of
    // a third of the orders. The checks at the end show the result: 3 bookings instead of 6.
    const qint64 ownClerk = operatorWith({"2700202"});
    const qint64 otherSalesman = operatorWith({});
    // Both clerks get the first department only, so orders of the second must be missing from
    // their counts and lists alike.
    for (const qint64 s : {departmentClerk, ownClerk})
        acc().exec("insert into aa_staffdepartment (staffid, departmentid) values (?, ?)", {s, mine});
    const qint64 customer = add("insert into aa_company (name, customer) values ('客户', 1)", {}, "companyid");

    // Each set of orders three times: the own clerk's in his department, another
    // salesman's in it, another salesman's in the other department.
    const struct {
        // The pairing separates the two scopes: the second owner is visible by department but not
        // as one's own, the third by neither.
        qint64 department, salesman;
    } owners[] = {{mine, ownClerk}, {mine, otherSalesman}, {theirs, otherSalesman}};
    // An invalid QVariant is bound as SQL NULL, a row with no date at all, as distinct from the
    // zero dates below.
    const QVariant none;
    // Every owner gets the same rows, so an administrator's total is three times the matches of
    // one set, a department's twice and the own clerk's once.
    for (const auto &o : owners) {
        // state, registered, booked, time limit (days)
        for (const auto &[state, registered, booked, limit] :
             {std::tuple{0, at(2026, 6, 15), QVariant(at(2026, 6, 20, 15, 0)), 2}, // today, past its limit
              {0, at(2026, 6, 19), QVariant(at(2026, 6, 20, 8, 0)), 0},            // today, earlier
              {0, at(2026, 6, 19), QVariant(at(2026, 6, 21, 23, 30)), 0},          // tomorrow: within a day
              {0, at(2026, 6, 19), QVariant(at(2026, 6, 22, 9, 0)), 0},            // the day after
              {0, at(2026, 6, 18), QVariant(at(2026, 6, 19, 23, 59)), 2},          // yesterday, at its limit
              {0, at(2026, 6, 10), none, 3},                                       // unbooked, past its limit
              {0, at(2026, 6, 19), QVariant(at(1900, 1, 1)), 0},                   // an empty booking, written
              {0, at(2026, 6, 19), QVariant(at(1899, 12, 30)), 0},                 // the zero date: not booked
              {4, at(2026, 6, 1), QVariant(at(2026, 6, 19, 9, 0)), 2},             // done
              {1, at(2026, 6, 1), QVariant(at(2026, 6, 20, 9, 0)), 2}}) {          // taken on
            // Repairs and installations get identical rows, which is why both kinds expect the
            // same totals below. The table and key names are put in by arg() since they cannot be
            // bound as parameters.
            for (const auto &[table, key] : {std::pair{"rp_repair", "repairid"}, {"is_install", "installid"}})
                add(QStringLiteral("insert into %1 (billcode, billstate, billdate, ordertime, timelimit, "
                                   "departmentid, salesmanid, customerid) values ('D', ?, ?, ?, ?, ?, ?, ?)")
                        .arg(QLatin1String(table)),
                    {state, registered, booked, limit, o.department, o.salesman, customer}, QLatin1String(key));
        }
        // Deliveries are tested at the edges of the day: of these six only 18:00 and 00:00 of 20
        // June count, as the rest are a minute early, a day late, no longer in state 0, or
        // unbooked. Two for each of three owners makes 6.
        for (const auto &[state, booked] : {std::pair{0, QVariant(at(2026, 6, 20, 18, 0))},
                                            {0, QVariant(at(2026, 6, 20, 0, 0))},
                                            {0, QVariant(at(2026, 6, 19, 23, 59))},
                                            {0, QVariant(at(2026, 6, 21, 0, 0))},
                                            {1, QVariant(at(2026, 6, 20, 9, 0))},
                                            {0, none}})
            add("insert into ex_express (billcode, billstate, ordertime, departmentid, salesmanid, customerid) "
                "values ('PS', ?, ?, ?, ?, ?)",
                {state, booked, o.department, o.salesman, customer}, "expressid");
    }

    // Stock rows of two stores in use and one out of use; the store clerk is bound to
    // the first.
    const qint64 ownStore = add("insert into aa_store (name, useflag) values ('一库', 0)", {}, "storeid");
    const qint64 otherStore = add("insert into aa_store (name, useflag) values ('二库', 0)", {}, "storeid");
    // A store out of use: its rows would match both stock conditions but for the useflag check.
    const qint64 closedStore = add("insert into aa_store (name, useflag) values ('三库', 1)", {}, "storeid");
    const qint64 storeClerk = operatorWith({});
    acc().exec("insert into aa_staffstore (staffid, storeid) values (?, ?)", {storeClerk, ownStore});
    // The store clerk is given a department too, so the order counts can be compared for him as
    // well as the stock ones.
    acc().exec("insert into aa_staffdepartment (staffid, departmentid) values (?, ?)", {storeClerk, mine});
    const qint64 inUse = add("insert into aa_goods (name, useflag) values ('货', 0)", {}, "goodsid");
    const qint64 retired = add("insert into aa_goods (name, useflag) values ('旧货', 1)", {}, "goodsid");
    const qint64 other = add("insert into aa_goods (name, useflag) values ('另货', 0)", {}, "goodsid");
    const char *stockRow =
        "insert into aa_partstore (goodsid, storeid, stock, minstock, maxstock) values (?, ?, ?, ?, ?)";
    // Of these nine rows, the shortage condition takes the first goods in the two open stores (5
    // above 2), and the surplus condition takes the third goods there (10 below 20). The retired
    // goods also exceed their maximum and must be dropped for their flag.
    for (const qint64 s : {ownStore, otherStore, closedStore}) {
        add(stockRow, {inUse, s, 2, 5, 10}, "partstoreid");    // below its minimum
        add(stockRow, {retired, s, 20, 5, 10}, "partstoreid"); // goods out of use
        add(stockRow, {other, s, 20, 0, 10}, "partstoreid");   // above its maximum
    }
    // Stock, minimum and maximum are all 5, so a comparison loosened to "or equal" on either side
    // would add a row and break the totals of 2.
    const qint64 atLimits = add("insert into aa_goods (name, useflag) values ('平货', 0)", {}, "goodsid");
    add(stockRow, {atLimits, ownStore, 5, 5, 5}, "partstoreid");

    // Promotional-visit reminders of a visit of each department: due yesterday, this
    // morning, tomorrow, and one confirmed.
    for (const qint64 department : {mine, theirs}) {
        // The reminders inserted below carry no department of their own; they are tied to one only
        // through referbillid, which points at this visit.
        const qint64 visits =
            add("insert into aa_visitpromotional (billcode, customerid, startdate, enddate, "
                "departmentid, salesmanid) values ('CX', ?, ?, ?, ?, ?)",
                {customer, at(2026, 6, 1), at(2026, 6, 30), department, otherSalesman}, "visitpromotionalid");
        // Of the four, those of 19 and 20 June are due at ten on the 20th; the 21st is still ahead
        // and the 18th is already confirmed. Two for each department makes 4.
        for (const auto &[awoke, day] :
             {std::pair{0, at(2026, 6, 19)}, {0, at(2026, 6, 20)}, {0, at(2026, 6, 21)}, {1, at(2026, 6, 18)}})
            add("insert into aa_callconfirm (billtype, customerid, awoke, reminddate, referbillid) "
                "values (1, ?, ?, ?, ?)",
                {customer, awoke, day, visits}, "callconfirmid");
    }

    // One count column, with the list and condition its link opens.
    struct Case {
        const char *column;
        int query;
        QString condition;
        qint64 all; // what an administrator is shown
    };
    // The totals follow from the rows above for each owner: three bookings within a day (15:00 and
    // 08:00 today, 23:30 tomorrow) give 9, two orders past their limit (5 days against 2, 10
    // against 3) give 6, and one overdue booking gives 3. Any new fixture row that matches a
    // condition must be added to these numbers.
    const Case cases[] = {
        {"TodayBookingMaint", 89, kTodayBooking, 9}, {"ExtendMaint", 89, kPastLimit, 6},
        {"ExtendBookingMaint", 89, kPastBooking, 3}, {"TodayBookingInstall", 75, kTodayBooking, 9},
        {"ExtendInstall", 75, kPastLimit, 6},        {"ExtendBookingInstall", 75, kPastBooking, 3},
        {"TodayBookingExp", 61, kDeliveryToday, 6},  {"LessStore", 116, kLessStore, 2},
        {"MoreStore", 116, kMoreStore, 2},           {"PromotionalVisitDue", 192, kVisitDue, 4},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.column);
        // Pins the list to a known number first; without it a count and a list that were both
        // empty or both wrong would still agree.
        EXPECT_EQ(listed(1, c.query, c.condition), c.all) << "the administrator's list";
        for (const qint64 staff : {qint64(1), departmentClerk, ownClerk, storeClerk}) {
            SCOPED_TRACE(staff);
            // The traces name the column and the operator, since this one line is reached for
            // every pair of them.
            EXPECT_EQ(counted(staff, QLatin1String(c.column)), listed(staff, c.query, c.condition));
        }
    }
    // The scopes are those of the lists: his department's two thirds of the orders, his
    // own third, his store's one stock row of each kind.
    EXPECT_EQ(counted(departmentClerk, "TodayBookingMaint"), 6);
    // Fixed numbers for the scoped operators, so that agreement cannot come from a scope missing
    // on both sides.
    EXPECT_EQ(counted(ownClerk, "TodayBookingMaint"), 3);
    EXPECT_EQ(counted(ownClerk, "TodayBookingExp"), 2);
    // His store holds one short row; the other open store's is the one an administrator sees
    // besides.
    EXPECT_EQ(counted(storeClerk, "LessStore"), 1);
    EXPECT_EQ(counted(departmentClerk, "PromotionalVisitDue"), 2);
    EXPECT_TRUE(fx->errorLogLines().isEmpty()) << fx->errorLogLines().join('\n').toStdString();
}

// The dated lists on days around the year's end and 29 February: the items due (151,
// kept to the department of the partner's salesman), the devices whose warranty ends
// (74), the staff's (35) and the customers' birthdays (31), each opened with the
// condition its window sends for the days ahead of the settings.
QString birthdays(const char *customers, int days)
{
    // Limited to a year, since the condition below looks only at the birthday's return in the
    // first and in the last year of the window. A negative setting becomes 0, today alone.
    const QString n = QString::number(std::clamp(days, 0, 365));
    // The birthday is moved first into the year of today and then into the year of the window's
    // last day. On 30 December 2026 with 3 days ahead, 2 January 1980 becomes 2 January 2026 and
    // misses, then 2 January 2027 and matches; without the second half no birthday after New Year
    // would show in December.
    return QStringLiteral(" a.birthday is not null and %1a.useflag=0 and (dateadd(year,datediff(year,"
                          "a.birthday,convert(varchar,getdate(),23)),a.birthday) between convert(varchar,getdate(),23) "
                          "and convert(varchar,getdate()+%2,23) or dateadd(year,datediff(year,a.birthday,convert("
                          "varchar,getdate()+%2,23)),a.birthday) between convert(varchar,getdate(),23) and convert("
                          "varchar,getdate()+%2,23))")
        .arg(QLatin1String(customers), n);
}
QString itemsDue(int side, int days)
{
    // Signed days from today to the warning date: 0 is today, negative is overdue. A NULL date
    // gives NULL and satisfies neither branch, so an item without a date is never due.
    const QString diff = QStringLiteral("datediff(d,convert(varchar,getdate(),23),a.warndate)");
    // An item fully settled has totalamount equal to referamount and drops out. The arg() calls
    // fill the lowest marker left each time, so their order matters; %2 is replaced in both places
    // at once.
    return QStringLiteral(" a.billtype=%1 and a.billstate=0 and a.totalamount>a.referamount and ((%2 between 0 and %3) "
                          "or (%2<0))")
        .arg(side)
        .arg(diff)
        .arg(std::clamp(days, 0, 36500));
}
QString warranty(int kind, int days)
{
    // Kind 1 looks at the repair end date and devices in state 2, kind 0 at the provider end date
    // and devices in state 1. The date and the state must change together.
    const QString column = kind == 1 ? QStringLiteral("a.repairenddate") : QStringLiteral("a.providerenddate");
    const QString diff = QStringLiteral("datediff(d,convert(varchar,getdate(),23),") + column + QLatin1Char(')');
    // Only the lower end is limited here: a negative setting becomes 0, but 400 days stay 400,
    // unlike the birthdays.
    return QStringLiteral(" ((") + diff + QStringLiteral(" between 0 and ") + QString::number(std::max(0, days)) +
           QStringLiteral(") or (") + diff + QStringLiteral("<0 and ") + column +
           QStringLiteral(" is not null)) and ") + QStringLiteral("a.devicestate=") +
           (kind == 1 ? QStringLiteral("2") : QStringLiteral("1")) + QStringLiteral(" and a.useflag=0");
}

TEST_P(ReminderCountTest, DatedCountsAreTheRowsTheirListsShowOnTheirDays)
{
    const qint64 mine = add("insert into aa_department (name) values ('一部')", {}, "departmentid");
    const qint64 theirs = add("insert into aa_department (name) values ('二部')", {}, "departmentid");
    const qint64 departmentClerk = operatorWith({});
    acc().exec("insert into aa_staffdepartment (staffid, departmentid) values (?, ?)", {departmentClerk, mine});
    const QVariant none;
    for (const qint64 department : {mine, theirs}) {
        // These salesmen have no birthday, so they stay out of the staff's birthday list. They
        // exist to give each partner a department.
        const qint64 salesman = add(
            "insert into aa_staff (tablecode, name, departmentid) values (?, ?, ?)",
            {QStringLiteral("Y%1").arg(department), QStringLiteral("业务%1").arg(department), department}, "staffid");
        const qint64 partner = add("insert into aa_company (name, customer, provider, salesmanid) values (?, 1, 1, ?)",
                                   {QStringLiteral("往来%1").arg(department), salesman}, "companyid");
        // Per partner, on 30 December with 3 days ahead: on side 0 the item of 29 December is
        // overdue and that of 2 January is exactly 3 days off, while the settled, closed and
        // undated ones stay out; on side 1 the item of 31 December is in and the one of March is
        // not.
        for (const auto &[side, state, total, settled, warn] :
             {std::tuple{0, 0, 100.0, 0.0, QVariant(at(2026, 12, 29))},
              {0, 0, 100.0, 0.0, QVariant(at(2027, 1, 2))},
              {0, 0, 100.0, 100.0, QVariant(at(2026, 12, 1))},
              {0, 1, 100.0, 0.0, QVariant(at(2026, 12, 1))},
              {1, 0, 50.0, 10.0, QVariant(at(2026, 12, 31, 18, 0))},
              {1, 0, 50.0, 0.0, QVariant(at(2027, 3, 1))},
              {0, 0, 100.0, 0.0, none}})
            add("insert into ac_counteract (billtype, billstate, companyid, totalamount, referamount, warndate) "
                "values (?, ?, ?, ?, ?, ?)",
                {side, state, partner, total, settled, warn}, "counteractid");
    }
    // Placed around the days tested below: 2 January and 30 December for the year's end, 28 and 29
    // February and 1 March for the leap day. In a year without one, dateadd turns 29 February into
    // the 28th.
    for (const auto &[born, useflag] : {std::pair{at(1980, 1, 2), 0},
                                        {at(1975, 12, 30), 0},
                                        {at(1990, 1, 2), 1},
                                        {at(1988, 2, 29), 0},
                                        {at(1991, 2, 28), 0},
                                        {at(1992, 3, 1), 0}})
        add("insert into aa_staff (name, birthday, useflag) values ('s', ?, ?)", {born, useflag}, "staffid");
    acc().exec("update aa_company set birthday=? where companyid=1", {at(1970, 1, 2)}); // the walk-in customer
    // The second row is a company not marked as a customer, with the same birthday as the first,
    // and the fourth is out of use.
    for (const auto &[customer, born, useflag] : {std::tuple{1, at(1985, 1, 2), 0},
                                                  {0, at(1985, 1, 2), 0},
                                                  {1, at(1992, 2, 29), 0},
                                                  {1, at(1993, 12, 31), 1},
                                                  {1, at(1994, 3, 1), 0}})
        add("insert into aa_company (name, customer, birthday, useflag) values ('c', ?, ?, ?)",
            {customer, born, useflag}, "companyid");
    // Each device isolates one part of the condition: the state that chooses the date, the flag, a
    // state that belongs to neither list though both dates have passed, and a missing date.
    for (const auto &[state, useflag, provider, repair] : {std::tuple{1, 0, QVariant(at(2027, 1, 3)), none},
                                                           {1, 0, QVariant(at(2026, 6, 1)), none},
                                                           {2, 0, none, QVariant(at(2027, 1, 1, 12, 0))},
                                                           {1, 1, QVariant(at(2026, 6, 1)), none},
                                                           {0, 0, QVariant(at(2026, 6, 1)), QVariant(at(2026, 6, 1))},
                                                           {1, 0, none, none},
                                                           {2, 0, none, QVariant(at(2027, 3, 1))}})
        add("insert into aa_devicedetail (customerid, devicestate, useflag, providerenddate, repairenddate) "
            "values (2, ?, ?, ?, ?)",
            {state, useflag, provider, repair}, "devicedetailid");

    struct Day {
        QDate today;
        int ahead; // every days-ahead setting
    };
    // In turn: a window across New Year, the last day of the year alone, 28 February alone, a
    // window from 27 February to 1 March, a setting beyond the birthdays' limit of 365, and a
    // negative one that must act as 0.
    for (const Day &d : {Day{QDate(2026, 12, 30), 3}, Day{QDate(2026, 12, 31), 0}, Day{QDate(2027, 2, 28), 0},
                         Day{QDate(2027, 2, 27), 2}, Day{QDate(2027, 1, 2), 400}, Day{QDate(2026, 12, 29), -3}}) {
        SCOPED_TRACE(d.today.toString(Qt::ISODate).toStdString() + " ahead " + std::to_string(d.ahead));
        fx->clock().set(QDateTime(d.today, QTime(9, 0)));
        // The raw value is stored, even -3 and 400, while the conditions below carry the limited
        // one. The counts therefore have to apply the same limits themselves to agree.
        acc().exec("update xt_accountset set birthdayahead = ?, providerahead = ?, repairahead = ?, chargeahead = ?",
                   {d.ahead, d.ahead, d.ahead, d.ahead});
        // Built anew for each day, because the days ahead are written into the text of each
        // condition.
        const struct {
            const char *column;
            int query;
            QString condition;
        } cases[] = {
            {"ReceivDue", 151, itemsDue(0, d.ahead)},
            {"PayDue", 151, itemsDue(1, d.ahead)},
            {"FacWarExpair", 74, warranty(0, d.ahead)},
            {"SrvWarExpair", 74, warranty(1, d.ahead)},
            {"StaffBirthday", 35, birthdays("", d.ahead)},
            {"CustomerBirthday", 31, birthdays("a.companyid>1 and ", d.ahead)},
        };
        for (const auto &c : cases) {
            SCOPED_TRACE(c.column);
            for (const qint64 staff : {qint64(1), departmentClerk}) {
                SCOPED_TRACE(staff);
                // Only agreement is asserted here, without fixed totals, since the matching rows
                // change with each day.
                EXPECT_EQ(counted(staff, QLatin1String(c.column)), listed(staff, c.query, c.condition));
            }
        }
    }
    EXPECT_TRUE(fx->errorLogLines().isEmpty()) << fx->errorLogLines().join('\n').toStdString();
}

// 到/过期采购订单明细 and 到/过期销售订单明细 open the order-line reports (family 0 and 1,
// number 3) with the navigation page's condition for the days ahead: approved orders
// due within the days or overdue, with goods outstanding and not closed.
TEST_P(ReminderCountTest, OrderLineCountsAreTheRowsTheirReportsShow)
{
    fx->clock().set(at(2026, 6, 20, 10, 0));
    acc().exec("update xt_accountset set ppahead = 1, ssahead = 1");
    // Starts with "and", unlike the conditions given to the lists. The fixed 1 must match the two
    // settings above.
    const QString due = QStringLiteral(
        " and a.billstate=1 and ((datediff(day,convert(varchar,getdate(),23),a.revdate) between 0 and 1) or "
        "(datediff(day,convert(varchar,getdate(),23),a.revdate)<0)) and b.notqty>0 and b.escqty=0");
    const qint64 mine = add("insert into aa_department (name) values ('一部')", {}, "departmentid");
    const qint64 theirs = add("insert into aa_department (name) values ('二部')", {}, "departmentid");
    const qint64 departmentClerk = operatorWith({});
    const qint64 ownClerk = operatorWith({"2700202"});
    const qint64 otherSalesman = operatorWith({});
    for (const qint64 s : {departmentClerk, ownClerk})
        acc().exec("insert into aa_staffdepartment (staffid, departmentid) values (?, ?)", {s, mine});
    const qint64 customer =
        add("insert into aa_company (name, customer, provider) values ('客户', 1, 1)", {}, "companyid");
    const qint64 item = add("insert into aa_goods (name, useflag) values ('货', 0)", {}, "goodsid");
    const struct {
        qint64 department, salesman;
    } owners[] = {{mine, ownClerk}, {mine, otherSalesman}, {theirs, otherSalesman}};
    // Only the first two rows qualify: one day overdue, and one day ahead whatever the hour. Each
    // of the others fails a single part of the condition.
    for (const auto &o : owners) {
        // state, expected arrival, outstanding, closed
        for (const auto &[state, arrival, outstanding, closed] : {std::tuple{1, at(2026, 6, 19), 2, 0}, // overdue
                                                                  {1, at(2026, 6, 21, 18, 0), 1, 0},    // due tomorrow
                                                                  {1, at(2026, 6, 22), 2, 0},           // the day after
                                                                  {1, at(2026, 6, 10), 2, 1},           // closed
                                                                  {1, at(2026, 6, 10), 0, 0},           // all arrived
                                                                  {0, at(2026, 6, 10), 2, 0}}) {        // not approved
            // The quantities tested sit on the order line and the date and state on the order, so
            // each case needs both rows, the order first for its key.
            const qint64 purchase =
                add("insert into pp_order (billcode, billdate, billstate, revdate, providerid, "
                    "departmentid, salesmanid) values ('CG', ?, ?, ?, ?, ?, ?)",
                    {at(2026, 6, 1), state, arrival, customer, o.department, o.salesman}, "orderid");
            add("insert into pp_orderdetail (orderid, goodsid, qty, notqty, escqty) values (?, ?, 2, ?, ?)",
                {purchase, item, outstanding, closed}, "orderdetailid");
            const qint64 sale = add("insert into ss_order (billcode, billdate, customerid, billstate, revdate, "
                                    "departmentid, salesmanid) values ('XS', ?, ?, ?, ?, ?, ?)",
                                    {at(2026, 6, 1), customer, state, arrival, o.department, o.salesman}, "orderid");
            add("insert into ss_orderdetail (orderid, goodsid, qty, goodsamount, referqty, notqty, escqty) "
                "values (?, ?, 2, 10, 0, ?, ?)",
                {sale, item, outstanding, closed}, "orderdetailid");
        }
    }
    // Orders written here, not through their writers: they count their due lines.
    openorders::recountAll(acc());
    // The family picks the purchase or the sales report; both are opened with the same condition.
    const struct {
        const char *column;
        int family;
    } cases[] = {{"PurOrdersDue", 0}, {"SalesOrdersDue", 1}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.column);
        for (const qint64 staff : {qint64(1), departmentClerk, ownClerk}) {
            SCOPED_TRACE(staff);
            actAs(staff, staff == 1);
            const qint32 status =
                call(RE_AllReport, {texts({QString::number(c.family), "3", "", "", due, "", ""})}, kNoResult).status;
            // Taken before counted() runs, because that call reads its own result from the same
            // data set.
            const qint64 shown = fx->session().queryClt.rows.size();
            actAs(1, true);
            EXPECT_EQ(status, S_OK_) << fx->errorLogLines().join('\n').toStdString();
            if (staff == 1)
                EXPECT_EQ(shown, 6) << "two lines of each owner";
            // The department and own scopes are checked here only against the report, not against
            // fixed numbers.
            EXPECT_EQ(counted(staff, QLatin1String(c.column)), shown);
        }
    }
    EXPECT_TRUE(fx->errorLogLines().isEmpty()) << fx->errorLogLines().join('\n').toStdString();
}

// Runs every test of the suite once for each backend, with the backend's name in the test name so
// that a failure shows which one it was.
INSTANTIATE_TEST_SUITE_P(Backends, ReminderCountTest, ::testing::Values(db::Backend::SQLite, db::Backend::PostgreSQL),
                         [](const auto &info) { return vendrel::server::testing::backendName(info.param); });

} // namespace
