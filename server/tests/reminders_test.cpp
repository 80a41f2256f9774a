// SPDX-License-Identifier: GPL-3.0-or-later
// The navigation page's reminder row on both backends: its twenty integer columns
// through RE_AllReport, the stock counts, the dated counts (birthdays, warranties,
// receivables and payables) on given days, and a first login over the wire that
// leaves the error log empty.
#include "common/protocol.h"
#include "platform/net/socketconnection.h"
#include "platform/testing/serverthread.h"
#include "server/core/gatecache.h"
#include "server/core/openorders.h"
#include "server/core/reminders.h"
#include "server/core/tableregistry.h"
#include "server/core/testing/methodtest.h"
#include "server/core/testing/plans.h"
#include "server/core/testing/serverfixture.h"
#include "server/queries/catalogue.h"

#include <QDateTime>
#include <algorithm>
#include <array>
#include <gtest/gtest.h>

using namespace vendrel;
using namespace vendrel::server;
using vendrel::server::testing::MethodTest;
using vendrel::server::testing::planLines;
using vendrel::server::testing::texts;
using vendrel::server::testing::withParamsWritten;

namespace {

const QStringList kColumns = {
    "TodayBookingMaint", "ExtendMaint",    "TodayBookingInstall", "ExtendInstall", "TodayBookingExp",
    "ExtendBookingInstall", "ExtendBookingMaint", "WarningServiceParts", "PurOrdersDue", "SalesOrdersDue",
    "SaleOrderIn",       "LessStore",      "MoreStore",           "ReceivDue",     "PayDue",
    "FacWarExpair",      "SrvWarExpair",   "StaffBirthday",       "CustomerBirthday", "PromotionalVisitDue"};

QDateTime at(int y, int m, int d) { return QDateTime(QDate(y, m, d), QTime(0, 0)); }

class ReminderTest : public MethodTest {
protected:
    qint64 add(const QString &sql, const QVariantList &values, const QString &key)
    {
        return acc().insert(sql, values, key);
    }
    qint64 store(int useflag)
    {
        // Store names are unique in their table.
        static int n = 0;
        return add("insert into aa_store (name, useflag) values (?, ?)", {QStringLiteral("库%1").arg(++n), useflag},
                   "storeid");
    }
    qint64 goods(int useflag)
    {
        return add("insert into aa_goods (name, useflag) values ('货', ?)", {useflag}, "goodsid");
    }
    void stock(qint64 goodsId, qint64 storeId, double qty, double min, double max)
    {
        acc().exec("insert into aa_partstore (goodsid, storeid, stock, minstock, maxstock) values (?, ?, ?, ?, ?)",
                   {goodsId, storeId, qty, min, max});
    }
    qint64 value(const RowPacket &p, const QString &column) { return p.value(0, column).toLongLong(); }
};

TEST_P(ReminderTest, RowHasTheTwentyIntegerColumnsAndCountsStockOutsideItsLimits)
{
    const qint64 inUse = store(0), closed = store(1);
    const qint64 g1 = goods(0), g2 = goods(1), g3 = goods(0), g4 = goods(0), g5 = goods(0);
    stock(g1, inUse, 2, 5, 10);  // below its minimum
    stock(g1, closed, 1, 5, 10); // a store out of use
    stock(g2, inUse, 1, 5, 10);  // goods out of use
    stock(g3, inUse, 20, 0, 10); // above its maximum
    stock(g4, inUse, 0, 0, 0);   // no limits
    stock(g5, inUse, 5, 5, 5);   // at both limits

    QVariantList args{texts({"100", "0", "", "", "", "", ""})};
    const auto o = fx->call(RE_AllReport, args);
    ASSERT_FALSE(o.fault) << o.faultText.toStdString();
    ASSERT_EQ(o.status, S_OK_) << fx->errorLogLines().join('\n').toStdString();
    const RowPacket &row = fx->session().queryClt;
    ASSERT_EQ(row.rows.size(), 1);
    ASSERT_EQ(row.fields.size(), kColumns.size());
    for (int i = 0; i < kColumns.size(); ++i) {
        SCOPED_TRACE(kColumns[i].toStdString());
        EXPECT_EQ(row.fields[i].name, kColumns[i]);
        EXPECT_EQ(row.fields[i].type, FieldType::Integer);
        const qint64 expected = kColumns[i] == QLatin1String("LessStore") || kColumns[i] == QLatin1String("MoreStore");
        EXPECT_EQ(row.rows[0][i].toLongLong(), expected);
    }
    EXPECT_TRUE(fx->errorLogLines().isEmpty()) << fx->errorLogLines().join('\n').toStdString();
}

// Birthdays, warranty ends and reminder dates against the day and the days-ahead
// settings: the year's end, 29 February, and both ends of each window.
TEST_P(ReminderTest, DatedCountsFollowTheDayAndTheDaysAhead)
{
    const char *staff = "insert into aa_staff (name, birthday, useflag) values ('s', ?, ?)";
    for (const auto &[born, useflag] : {std::pair{at(1980, 1, 2), 0}, {at(1975, 12, 30), 0}, {at(1990, 1, 2), 1},
                                        {at(1988, 2, 29), 0}})
        add(staff, {born, useflag}, "staffid");
    add("insert into aa_staff (name) values ('no birthday')", {}, "staffid");
    const char *company = "insert into aa_company (name, customer, birthday) values ('c', ?, ?)";
    // The walk-in customer, which every account set holds as company 1.
    acc().exec("update aa_company set name='c', customer=1, birthday=? where companyid=1", {at(1970, 1, 2)});
    ASSERT_EQ(acc().scalar("select count(*) from aa_company where companyid=1").toInt(), 1) << "the walk-in customer";
    add(company, {1, at(1985, 1, 2)}, "companyid");
    add(company, {0, at(1985, 1, 2)}, "companyid"); // a manufacturer: the birthday list shows it too
    add(company, {1, at(1992, 2, 29)}, "companyid");

    const char *device = "insert into aa_devicedetail (customerid, devicestate, useflag, providerenddate, repairenddate) "
                         "values (2, ?, ?, ?, ?)";
    const QVariant none;
    for (const auto &[state, useflag, provider, repair] :
         {std::tuple{1, 0, QVariant(at(2024, 1, 10)), none}, {1, 0, QVariant(at(2023, 6, 1)), none},
          {2, 0, none, QVariant(at(2024, 1, 5))}, {1, 1, QVariant(at(2023, 6, 1)), none},
          {0, 0, QVariant(at(2023, 6, 1)), QVariant(at(2023, 6, 1))}, {1, 0, none, none}})
        add(device, {state, useflag, provider, repair}, "devicedetailid");

    const char *item = "insert into ac_counteract (billtype, billstate, companyid, totalamount, referamount, warndate) "
                       "values (?, ?, 2, ?, ?, ?)";
    for (const auto &[side, state, total, settled, warn] :
         {std::tuple{0, 0, 100.0, 0.0, QVariant(at(2024, 1, 3))}, {0, 0, 100.0, 100.0, QVariant(at(2023, 1, 1))},
          {0, 1, 100.0, 0.0, QVariant(at(2023, 1, 1))}, {1, 0, 50.0, 10.0, QVariant(at(2023, 12, 1))},
          {0, 0, 100.0, 0.0, none}})
        add(item, {side, state, total, settled, warn}, "counteractid");

    // Promotional-visit reminders: due on their day and after, until confirmed.
    const char *reminder = "insert into aa_callconfirm (billtype, customerid, awoke, reminddate) values (1, 2, ?, ?)";
    for (const auto &[awoke, day] : {std::pair{0, QVariant(at(2024, 1, 2))},
                                     {0, QVariant(at(2024, 2, 29))},
                                     {1, QVariant(at(2023, 1, 1))},
                                     {0, none}})
        add(reminder, {awoke, day}, "callconfirmid");

    struct Case {
        QDate today;
        int birthdayAhead, providerAhead, repairAhead, chargeAhead;
        int staffBirthday, customerBirthday, facWar, srvWar, receivable, payable, promotional;
    };
    const Case cases[] = {
        {QDate(2023, 12, 30), 5, 0, 0, 0, 2, 2, 1, 0, 0, 1, 0}, // birthdays over the year's end
        {QDate(2023, 12, 30), 0, 0, 0, 0, 1, 0, 1, 0, 0, 1, 0},
        {QDate(2024, 1, 2), 0, 8, 3, 1, 1, 2, 2, 1, 1, 1, 1},  // each window's last day counts
        {QDate(2024, 1, 2), 0, 7, 2, 0, 1, 2, 1, 0, 0, 1, 1},  // and the day after does not
        {QDate(2023, 2, 28), 0, 0, 0, 0, 1, 1, 0, 0, 0, 0, 0}, // 29 February on the 28th of a common year
        {QDate(2024, 2, 28), 0, 0, 0, 0, 0, 0, 2, 1, 1, 1, 1}, // but not in a leap year
        {QDate(2024, 2, 29), 0, 0, 0, 0, 1, 1, 2, 1, 1, 1, 2},
        {QDate(2024, 3, 1), 400, 0, 0, 0, 3, 3, 2, 1, 1, 1, 2}, // a year or more: every birthday
        // days ahead near the largest integer count as every day to come
        {QDate(2024, 1, 2), 2147483647, 2147483647, 2147483647, 2147483647, 3, 3, 2, 1, 1, 1, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.today.toString(Qt::ISODate).toStdString() + " birthdays ahead " +
                     std::to_string(c.birthdayAhead));
        acc().exec("update xt_accountset set birthdayahead = ?, providerahead = ?, repairahead = ?, chargeahead = ?",
                   {c.birthdayAhead, c.providerAhead, c.repairAhead, c.chargeAhead});
        // The day is the server's.
        fx->clock().set(QDateTime(c.today, QTime(23, 59)));
        ASSERT_EQ(call(RE_AllReport, {texts({"100", "0", "", "", "", "", ""})}).status, S_OK_);
        const RowPacket row = fx->session().queryClt;
        EXPECT_EQ(value(row, "StaffBirthday"), c.staffBirthday);
        EXPECT_EQ(value(row, "CustomerBirthday"), c.customerBirthday);
        EXPECT_EQ(value(row, "FacWarExpair"), c.facWar);
        EXPECT_EQ(value(row, "SrvWarExpair"), c.srvWar);
        EXPECT_EQ(value(row, "ReceivDue"), c.receivable);
        EXPECT_EQ(value(row, "PayDue"), c.payable);
        EXPECT_EQ(value(row, "PromotionalVisitDue"), c.promotional);
    }
}

// Repair orders: booked from today to the days ahead, past their time limit, booked for a
// day gone by; only open orders (billstate 0) count. Installation orders past their time
// limit or their booked day count the same way.
TEST_P(ReminderTest, RepairOrdersCountByTheirBookingAndTheirTimeLimit)
{
    const QVariant none;
    const char *order = "insert into rp_repair (billcode, billstate, billdate, ordertime, timelimit) "
                        "values ('WX', ?, ?, ?, ?)";
    const char *installation = "insert into is_install (billcode, billstate, billdate, ordertime, timelimit) "
                               "values ('AZ', ?, ?, ?, ?)";
    for (const auto &[state, registered, booked, limit] :
         {std::tuple{0, at(2024, 1, 9), QVariant(QDateTime(QDate(2024, 1, 10), QTime(8, 0))), 0},
          {0, at(2024, 1, 9), QVariant(at(2024, 1, 12)), 0},
          {0, at(2024, 1, 9), QVariant(QDateTime(QDate(2024, 1, 9), QTime(23, 0))), 0},
          {1, at(2024, 1, 1), QVariant(at(2024, 1, 9)), 4}, // no longer open
          {0, at(2024, 1, 5), none, 4},
          {0, at(2024, 1, 6), none, 4},
          {0, at(2024, 1, 1), none, 0}}) { // no time limit
        add(order, {state, registered, booked, limit}, "repairid");
        add(installation, {state, registered, booked, limit}, "installid");
    }
    struct Case {
        QDate today;
        int ahead, todayBooking, extend, extendBooking;
    };
    const Case cases[] = {
        {QDate(2024, 1, 10), 2, 2, 1, 1}, // the window's last day counts; five days past a limit of four
        {QDate(2024, 1, 10), 1, 1, 1, 1},
        {QDate(2024, 1, 11), 0, 0, 2, 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.today.toString(Qt::ISODate).toStdString() + " ahead " + std::to_string(c.ahead));
        acc().exec("update xt_accountset set repairorderahead = ?", {c.ahead});
        fx->clock().set(QDateTime(c.today, QTime(0, 1)));
        ASSERT_EQ(call(RE_AllReport, {texts({"100", "0", "", "", "", "", ""})}).status, S_OK_)
            << fx->errorLogLines().join('\n').toStdString();
        const RowPacket row = fx->session().queryClt;
        EXPECT_EQ(value(row, "TodayBookingMaint"), c.todayBooking);
        EXPECT_EQ(value(row, "ExtendMaint"), c.extend);
        EXPECT_EQ(value(row, "ExtendBookingMaint"), c.extendBooking);
        EXPECT_EQ(value(row, "ExtendInstall"), c.extend);
        EXPECT_EQ(value(row, "ExtendBookingInstall"), c.extendBooking);
    }
}

// Installation and delivery orders in dispatch by their booked time: booked from today to
// the installation days ahead, booked for today, booked on a day now passed; orders out
// of dispatch and orders without a booking count nowhere.
TEST_P(ReminderTest, BookedInstallationAndDeliveryOrdersFollowTheDay)
{
    const QVariant none;
    for (const auto &[state, booked] : {std::pair{0, QVariant(QDateTime(QDate(2024, 3, 10), QTime(9, 30)))},
                                        {0, QVariant(at(2024, 3, 12))},
                                        {0, QVariant(at(2024, 3, 8))},
                                        {1, QVariant(at(2024, 3, 10))},
                                        {0, none}}) {
        add("insert into is_install (billstate, ordertime) values (?, ?)", {state, booked}, "installid");
        add("insert into ex_express (billstate, ordertime) values (?, ?)", {state, booked}, "expressid");
    }
    struct Case {
        QDate today;
        int installAhead;
        int todayInstall, passedInstall, todayDelivery;
    };
    const Case cases[] = {
        {QDate(2024, 3, 10), 0, 1, 1, 1},  // the booked day itself
        {QDate(2024, 3, 10), 2, 2, 1, 1},  // the days ahead reach the 12th
        {QDate(2024, 3, 10), -3, 1, 1, 1}, // a negative setting counts as none
        {QDate(2024, 3, 11), 0, 0, 2, 0},  // the 10th has passed
        {QDate(2024, 3, 7), 1, 1, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.today.toString(Qt::ISODate).toStdString() + " ahead " + std::to_string(c.installAhead));
        acc().exec("update xt_accountset set installorderahead = ?", {c.installAhead});
        fx->clock().set(QDateTime(c.today, QTime(23, 59)));
        ASSERT_EQ(call(RE_AllReport, {texts({"100", "0", "", "", "", "", ""})}).status, S_OK_);
        const RowPacket row = fx->session().queryClt;
        EXPECT_EQ(value(row, "TodayBookingInstall"), c.todayInstall);
        EXPECT_EQ(value(row, "ExtendBookingInstall"), c.passedInstall);
        EXPECT_EQ(value(row, "TodayBookingExp"), c.todayDelivery);
    }
}

// A count compares a column's day with a day known at the call; the rows it holds at
// either end of a day are the same whether the column is read by its index or not:
// the first and the last second of the bound day, and of the days beside it.
TEST_P(ReminderTest, DayComparisonsHoldEachRowFromTheFirstToTheLastSecondOfItsDay)
{
    const QDate today(2024, 3, 10);
    const auto times = [](const QDate &d) {
        return std::array<QVariant, 2>{QVariant(QDateTime(d, QTime(0, 0))), QVariant(QDateTime(d, QTime(23, 59, 59)))};
    };
    acc().exec("update xt_accountset set chargeahead = 2, installorderahead = 1");
    // Days around today (the 9th to the 13th): the receivables due by the 12th, the visit
    // reminders due by today, the installations booked from today to the 11th and those
    // booked before today, the deliveries booked today.
    for (int offset = -1; offset <= 3; ++offset) {
        for (const QVariant &t : times(today.addDays(offset))) {
            add("insert into ac_counteract (billtype, billstate, companyid, totalamount, referamount, warndate) "
                "values (0, 0, 2, 100, 0, ?)",
                {t}, "counteractid");
            add("insert into aa_callconfirm (billtype, customerid, awoke, reminddate) values (1, 2, 0, ?)", {t},
                "callconfirmid");
            add("insert into is_install (billstate, ordertime) values (0, ?)", {t}, "installid");
            add("insert into ex_express (billstate, ordertime) values (0, ?)", {t}, "expressid");
        }
    }
    // An empty booking (stored as 1900-01-01) is none, the day after it is one.
    for (const QVariant &t : times(QDate(1900, 1, 1)))
        add("insert into is_install (billstate, ordertime) values (0, ?)", {t}, "installid");
    add("insert into is_install (billstate, ordertime) values (0, ?)", {QDateTime(QDate(1900, 1, 2), QTime(0, 0))},
        "installid");

    fx->clock().set(QDateTime(today, QTime(12, 0)));
    ASSERT_EQ(call(RE_AllReport, {texts({"100", "0", "", "", "", "", ""})}).status, S_OK_)
        << fx->errorLogLines().join('\n').toStdString();
    const RowPacket row = fx->session().queryClt;
    EXPECT_EQ(value(row, "ReceivDue"), 8);            // the 9th to the 12th
    EXPECT_EQ(value(row, "PromotionalVisitDue"), 4);  // the 9th and the 10th
    EXPECT_EQ(value(row, "TodayBookingInstall"), 4);  // the 10th and the 11th
    EXPECT_EQ(value(row, "ExtendBookingInstall"), 3); // the 2nd of January 1900 and the 9th
    EXPECT_EQ(value(row, "TodayBookingExp"), 2);      // the 10th
}

// The counts of rows that stay open while the years' rows close read the open rows by an
// index: the open items due, the unconfirmed visit reminders and the open service-plan
// warnings, for an administrator and for an operator under no scope (the planner told
// to avoid full scans, so that the plan of an empty table is the plan of a large one).
TEST_P(ReminderTest, TheOpenRowsCountsReadTheirIndexes)
{
    db::Connection &db = acc();
    // The years' items, settled, and a few still open; the backends know how few.
    db.exec("insert into ac_counteract (billtype, billstate, companyid, totalamount, referamount, warndate, "
            "chargetype, referbillid) "
            "with recursive n(i) as (select 1 union all select i + 1 from n where i < 4000) "
            "select i % 2, case when i % 1000 = 0 then 0 else 1 end, 2, 100, "
            "case when i % 1000 = 0 then 0 else 100 end, '2016-05-01', 0, i from n");
    // The years' work orders of an installation order, each with a goods line whose
    // warning was dealt with, and a few still open.
    const qint64 order = add("insert into is_install (billstate, cancelid) values (1, 0)", {}, "installid");
    db.exec("insert into aa_workdetail (billtype, referbillid, billcode, cancelid) "
            "with recursive n(i) as (select 1 union all select i + 1 from n where i < 4000) "
            "select 0, ?, 'PG', 0 from n",
            {order});
    db.exec("insert into aa_goodsdetail (workdetailid, qty, warningdate, warningstate) "
            "select workdetailid, 1, '2016-05-01', case when workdetailid % 1000 = 0 then 0 else 1 end "
            "from aa_workdetail");
    // The years' visit reminders, confirmed, and a few still open.
    db.exec("insert into aa_callconfirm (billtype, customerid, awoke, reminddate) "
            "with recursive n(i) as (select 1 union all select i + 1 from n where i < 4000) "
            "select 1, 2, case when i % 1000 = 0 then 0 else 1 end, '2016-05-01' from n");
    // The years' customers, their birthdays on every day of the year (the i-th day of
    // 1980 for the i-th customer, again from day 0 after 365).
    const bool pg = db.dialect().isPostgres();
    db.exec(QStringLiteral("insert into aa_company (name, customer, useflag, birthday) "
                           "with recursive n(i) as (select 1 union all select i + 1 from n where i < 4000) "
                           "select 'c' || i, 1, 0, %1 from n")
                .arg(pg ? QStringLiteral("date '1980-01-01' + (i % 365)")
                        : QStringLiteral("date('1980-01-01', '+' || (i % 365) || ' days')")));
    db.exec("update xt_accountset set birthdayahead = 3");
    db.exec("analyze");
    if (pg)
        db.exec("set enable_seqscan = off");
    const struct {
        const char *column, *index, *dated;
    } cases[] = {
        {"ReceivDue", "ac_counteract_openwarn", "warndate"},
        {"PayDue", "ac_counteract_openwarn", "warndate"},
        {"PromotionalVisitDue", "aa_callconfirm_openremind", "reminddate"},
        {"WarningServiceParts", "aa_goodsdetail_openwarning", "warningdate"},
        // The customers whose birthday comes in the days ahead, by the month-day's index.
        {"CustomerBirthday", "aa_company_birthdaymd", nullptr},
    };
    const QVector<reminders::CountStatement> statements =
        reminders::countStatements(db, QDate(2024, 3, 10), tables::Operator{-1, true, {}});
    for (const auto &c : cases) {
        SCOPED_TRACE(c.column);
        const auto st = std::find_if(statements.begin(), statements.end(),
                                     [&](const reminders::CountStatement &s) { return s.column == c.column; });
        ASSERT_NE(st, statements.end());
        const QStringList lines = planLines(db, st->sql, st->params);
        const QString plan = lines.join(QLatin1Char('\n'));
        EXPECT_TRUE(plan.contains(QLatin1String(c.index))) << plan.toStdString() << "\n"
                                                           << withParamsWritten(st->sql, st->params).toStdString();
        // The warnings of every order are not found through a list of every order's key.
        EXPECT_FALSE(plan.contains(QLatin1String("is_install_customer"))) << plan.toStdString();
        if (!c.dated)
            continue;
        // The index is sought up to the last day counted, not read to its end.
        const QString bounded = QLatin1String(c.dated) + (pg ? QStringLiteral(" < ") : QStringLiteral("<"));
        EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const QString &l) {
            return l.contains(QLatin1String(pg ? "Index Cond" : "USING")) && l.contains(bounded);
        })) << plan.toStdString();
    }
    // The list behind the two open items' links, as it sends its condition: its count and
    // its page read the open items of the side too.
    {
        auto g = gatecache::forConnection(db);
        const gate::ScopedNow now(QDateTime(QDate(2024, 3, 10), QTime(9, 0)));
        const QString diff = QStringLiteral("datediff(d,convert(varchar,getdate(),23),a.warndate)");
        const QString due = QStringLiteral(" a.billtype=0 and a.billstate=0 and a.totalamount>a.referamount and "
                                           "((%1 between 0 and 2) or (%1<0))")
                                .arg(diff);
        const queries::Statement s =
            queries::build(queries::forOperator(*queries::Catalogue::instance().find(151), 1), *g, 0, due);
        for (const QString &sql : {s.count, s.select}) {
            const QString plan = planLines(db, sql, s.params).join(QLatin1Char('\n'));
            EXPECT_TRUE(plan.contains(QLatin1String("ac_counteract_openwarn")))
                << plan.toStdString() << "\n"
                << withParamsWritten(sql, s.params).toStdString();
        }
        EXPECT_EQ(db.scalar(s.count, s.params).toLongLong(), 4);
        // The list behind 到/超期促销拜访 likewise reads the reminders not yet confirmed.
        const queries::Statement v = queries::build(queries::forOperator(*queries::Catalogue::instance().find(192), 1),
                                                    *g, 0, QStringLiteral(" a.awoke=0 and a.reminddate<=getdate()"));
        for (const QString &sql : {v.count, v.select}) {
            const QString plan = planLines(db, sql, v.params).join(QLatin1Char('\n'));
            EXPECT_TRUE(plan.contains(QLatin1String("aa_callconfirm_openremind")))
                << plan.toStdString() << "\n"
                << withParamsWritten(sql, v.params).toStdString();
        }
        EXPECT_EQ(db.scalar(v.count, v.params).toLongLong(), 4);
    }
    const RowPacket row = reminders::countRow(db, QDate(2024, 3, 10));
    EXPECT_EQ(value(row, "ReceivDue"), 4);
    EXPECT_EQ(value(row, "PayDue"), 0);
    EXPECT_EQ(value(row, "PromotionalVisitDue"), 4);
    EXPECT_EQ(value(row, "WarningServiceParts"), 4);
    EXPECT_EQ(value(row, "CustomerBirthday"), 44); // 10 to 13 March: days 69 to 72 of 1980, 11 each
    if (pg)
        db.exec("reset enable_seqscan");
}

// The counts whose lists keep an operator to his scope: for a clerk bound to one
// department and one store, each count is the number of rows that the list behind its
// link shows him, one of the two rows it counts for an administrator (one of his
// department or store, one of another's).
TEST_P(ReminderTest, ScopedCountsAreTheRowsTheirListsShowTheOperator)
{
    const QDate today(2026, 6, 20);
    fx->clock().set(QDateTime(today, QTime(10, 0)));
    acc().exec("update xt_accountset set repairorderahead = 0, installorderahead = 0, chargeahead = 0, "
               "warningserviceparts = 0, ppahead = 0, ssahead = 0");
    const qint64 mine = add("insert into aa_department (name) values ('一部')", {}, "departmentid");
    const qint64 theirs = add("insert into aa_department (name) values ('二部')", {}, "departmentid");
    const qint64 clerk = operatorWith({});
    acc().exec("insert into aa_staffdepartment (staffid, departmentid) values (?, ?)", {clerk, mine});
    const qint64 ownStore = store(0), otherStore = store(0);
    acc().exec("insert into aa_staffstore (staffid, storeid) values (?, ?)", {clerk, ownStore});
    const qint64 customer = add("insert into aa_company (name, customer) values ('客户', 1)", {}, "companyid");
    const qint64 less = goods(0), more = goods(0);
    const QDateTime bookedToday(today, QTime(15, 0));
    // The rows each count counts for an administrator, by column.
    QHash<QString, QList<qint64>> ids;
    for (const auto &[department, storeId] : {std::pair{mine, ownStore}, std::pair{theirs, otherStore}}) {
        // Open orders registered on the 15th with a time limit of two days and booked for
        // today, and open orders booked for the 18th.
        for (const auto &[table, key, kind] :
             {std::tuple{"rp_repair", "repairid", "Maint"}, std::tuple{"is_install", "installid", "Install"}}) {
            const QString insert =
                QStringLiteral("insert into %1 (billcode, billstate, billdate, ordertime, timelimit, "
                               "departmentid) values ('D', 0, ?, ?, ?, ?)")
                    .arg(QLatin1String(table));
            const qint64 booked = add(insert, {at(2026, 6, 15), bookedToday, 2, department}, key);
            const qint64 passed = add(insert, {at(2026, 6, 19), at(2026, 6, 18), 0, department}, key);
            ids[QStringLiteral("TodayBooking") + kind] << booked;
            ids[QStringLiteral("Extend") + kind] << booked;
            ids[QStringLiteral("ExtendBooking") + kind] << passed;
        }
        ids["TodayBookingExp"] << add("insert into ex_express (billcode, billstate, ordertime, departmentid) "
                                      "values ('PS', 0, ?, ?)",
                                      {bookedToday, department}, "expressid");
        const char *stockRow =
            "insert into aa_partstore (goodsid, storeid, stock, minstock, maxstock) values (?, ?, ?, ?, ?)";
        ids["LessStore"] << add(stockRow, {less, storeId, 1, 5, 0}, "partstoreid");
        ids["MoreStore"] << add(stockRow, {more, storeId, 20, 0, 10}, "partstoreid");
        // Open items of a partner whose salesman works in the department.
        const qint64 salesman = add(
            "insert into aa_staff (tablecode, name, departmentid) values (?, ?, ?)",
            {QStringLiteral("Y%1").arg(department), QStringLiteral("业务%1").arg(department), department}, "staffid");
        const qint64 partner = add("insert into aa_company (name, customer, provider, salesmanid) values (?, 1, 1, ?)",
                                   {QStringLiteral("往来%1").arg(department), salesman}, "companyid");
        const char *item =
            "insert into ac_counteract (billtype, billstate, companyid, totalamount, referamount, warndate) "
            "values (?, 0, ?, 100, 0, ?)";
        ids["ReceivDue"] << add(item, {0, partner, at(2026, 6, 19)}, "counteractid");
        ids["PayDue"] << add(item, {1, partner, at(2026, 6, 19)}, "counteractid");
        const qint64 visits = add("insert into aa_visitpromotional (billcode, customerid, startdate, enddate, "
                                  "departmentid) values ('CX', ?, ?, ?, ?)",
                                  {customer, at(2026, 6, 1), at(2026, 6, 30), department}, "visitpromotionalid");
        ids["PromotionalVisitDue"] << add("insert into aa_callconfirm (billtype, customerid, awoke, reminddate, "
                                          "referbillid) values (1, ?, 0, ?, ?)",
                                          {customer, at(2026, 6, 19), visits}, "callconfirmid");
        // A part whose warning date has passed, on the work order of a repair order in audit.
        const qint64 repair = add("insert into rp_repair (billcode, billstate, customerid, departmentid) "
                                  "values ('WX', 3, ?, ?)",
                                  {customer, department}, "repairid");
        const qint64 work =
            add("insert into aa_workdetail (billtype, referbillid, billcode, cancelid) values (1, ?, ?, 0)",
                {repair, QStringLiteral("PG%1").arg(repair)}, "workdetailid");
        ids["WarningServiceParts"] << add("insert into aa_goodsdetail (workdetailid, goodsid, qty, warningdate) "
                                          "values (?, ?, 1, ?)",
                                          {work, less, at(2026, 6, 19)}, "goodsdetailid");
        // Audited purchase and sales orders due yesterday with their goods outstanding, and
        // a receipt line not yet confirmed of goods bought for the sales order's line.
        const qint64 purchaseOrder = add("insert into pp_order (billcode, billdate, billstate, revdate, departmentid) "
                                         "values ('CG', ?, 1, ?, ?)",
                                         {at(2026, 6, 1), at(2026, 6, 19), department}, "orderid");
        ids["PurOrdersDue"] << add("insert into pp_orderdetail (orderid, goodsid, qty, notqty) values (?, ?, 2, 2)",
                                   {purchaseOrder, less}, "orderdetailid");
        const qint64 salesOrder = add("insert into ss_order (billcode, billdate, customerid, billstate, revdate, "
                                      "departmentid) values ('XS', ?, ?, 1, ?, ?)",
                                      {at(2026, 6, 1), customer, at(2026, 6, 19), department}, "orderid");
        const qint64 salesLine =
            add("insert into ss_orderdetail (orderid, goodsid, qty, goodsamount, referqty, notqty) "
                "values (?, ?, 2, 10, 0, 2)",
                {salesOrder, less}, "orderdetailid");
        ids["SalesOrdersDue"] << salesLine;
        // Bought and taken in by the department, as the purchase order and receipt lists
        // show them to its clerk (ArrivalsCountTheRowsTheNavigationPagesListShows).
        const qint64 bought = add("insert into pp_order (billcode, billdate, billstate, departmentid) "
                                  "values ('CG2', ?, 0, ?)",
                                  {at(2026, 6, 2), department}, "orderid");
        const qint64 boughtLine = add("insert into pp_orderdetail (orderid, goodsid, qty, referbilltype, referbillid) "
                                      "values (?, ?, 1, 2, ?)",
                                      {bought, less, salesLine}, "orderdetailid");
        const qint64 receipt = add("insert into pp_purchase (billcode, billdate, billtype, billstate, departmentid) "
                                   "values ('RK', ?, 0, 1, ?)",
                                   {at(2026, 6, 3), department}, "purchaseid");
        ids["SaleOrderIn"] << add(
            "insert into pp_purchasedetail (purchaseid, goodsid, qty, referbilltype, referbillid) "
            "values (?, ?, 1, 1, ?)",
            {receipt, less, boughtLine}, "purchasedetailid");
        // Orders written here, not through their writers: they count their due lines.
        openorders::recountAll(acc());
    }

    // The list behind each link: a numbered query, or a report (family, number) with the
    // condition that names the count's rows.
    struct Case {
        const char *column;
        int query;
        int family, number;
        const char *key;
    };
    const Case cases[] = {
        {"TodayBookingMaint", 89, 0, 0, "a.repairid"},  {"ExtendMaint", 89, 0, 0, "a.repairid"},
        {"ExtendBookingMaint", 89, 0, 0, "a.repairid"}, {"TodayBookingInstall", 75, 0, 0, "a.installid"},
        {"ExtendInstall", 75, 0, 0, "a.installid"},     {"ExtendBookingInstall", 75, 0, 0, "a.installid"},
        {"TodayBookingExp", 61, 0, 0, "a.expressid"},   {"LessStore", 116, 0, 0, "a.partstoreid"},
        {"MoreStore", 116, 0, 0, "a.partstoreid"},      {"ReceivDue", 151, 0, 0, "a.counteractid"},
        {"PayDue", 151, 0, 0, "a.counteractid"},        {"PromotionalVisitDue", 192, 0, 0, "a.callconfirmid"},
        {"WarningServiceParts", 0, 10, 0, nullptr},     {"PurOrdersDue", 0, 0, 3, "b.orderdetailid"},
        {"SalesOrdersDue", 0, 1, 3, "b.orderdetailid"}, {"SaleOrderIn", 0, 1, 25, "t.purchasedetailid"},
    };
    const auto counts = [&](qint64 staff) {
        actAs(staff, staff == 1);
        const qint32 status = call(RE_AllReport, {texts({"100", "0", "", "", "", "", ""})}).status;
        actAs(1, true);
        EXPECT_EQ(status, S_OK_) << fx->errorLogLines().join('\n').toStdString();
        return fx->session().queryClt;
    };
    const RowPacket all = counts(1);
    const RowPacket his = counts(clerk);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.column);
        const QList<qint64> &rows = ids[QLatin1String(c.column)];
        QStringList in;
        for (const qint64 id : rows)
            in << QString::number(id);
        actAs(clerk);
        int shown = 0;
        if (c.query > 0) {
            EXPECT_EQ(call(AA_Query, {texts({"0", "0", QString::number(c.query), "1",
                                             QStringLiteral(" %1 in (%2)").arg(QLatin1String(c.key), in.join(','))}),
                                      QVariant()})
                          .status,
                      S_OK_);
            shown = int(fx->session().queryClt.rows.size());
        } else {
            const QString condition =
                c.key ? QStringLiteral(" and %1 in (%2)").arg(QLatin1String(c.key), in.join(',')) : QString();
            EXPECT_EQ(call(RE_AllReport,
                           {texts({QString::number(c.family), QString::number(c.number), "", "", condition, "", ""})},
                           kNoResult)
                          .status,
                      S_OK_);
            const RowPacket &list = fx->session().queryClt;
            const int key = list.fieldIndex(QStringLiteral("goodsdetailid"));
            for (const auto &r : list.rows)
                shown += c.key || rows.contains(r.value(key).toLongLong());
        }
        actAs(1, true);
        EXPECT_EQ(value(all, QLatin1String(c.column)), rows.size()) << "an administrator counts both";
        EXPECT_EQ(shown, 1) << "the list shows him his own";
        EXPECT_EQ(value(his, QLatin1String(c.column)), shown);
    }
    // Under 2701502 the list of items due shows him no receivables: none are counted.
    const qint64 noReceivables = operatorWith({"2701502"});
    acc().exec("insert into aa_staffdepartment (staffid, departmentid) values (?, ?)", {noReceivables, mine});
    const RowPacket hidden = counts(noReceivables);
    EXPECT_EQ(value(hidden, "ReceivDue"), 0);
    EXPECT_EQ(value(hidden, "PayDue"), 1);
}

// The order counts count the rows of reports (到/过期采购订单明细 0/3, 到/过期销售订单明细
// 1/3, 销售订货到货明细 1/25): an operator whom RE_AllReport refuses a report, as under
// area 27's restriction of its reminder without the report's own right, counts none of
// its rows; one who may run it counts the rows it shows him.
TEST_P(ReminderTest, ReportCountsAreNoneWhereTheReportIsRefused)
{
    const QDate today(2026, 6, 20);
    fx->clock().set(QDateTime(today, QTime(10, 0)));
    acc().exec("update xt_accountset set ppahead = 0, ssahead = 0");
    const qint64 customer = add("insert into aa_company (name, customer) values ('客户', 1)", {}, "companyid");
    const qint64 item = goods(0);
    const qint64 purchaseOrder = add("insert into pp_order (billcode, billdate, billstate, revdate) "
                                     "values ('CG', ?, 1, ?)",
                                     {at(2026, 6, 1), at(2026, 6, 19)}, "orderid");
    add("insert into pp_orderdetail (orderid, goodsid, qty, notqty) values (?, ?, 2, 2)", {purchaseOrder, item},
        "orderdetailid");
    const qint64 salesOrder = add("insert into ss_order (billcode, billdate, customerid, billstate, revdate) "
                                  "values ('XS', ?, ?, 1, ?)",
                                  {at(2026, 6, 1), customer, at(2026, 6, 19)}, "orderid");
    const qint64 salesLine = add("insert into ss_orderdetail (orderid, goodsid, qty, goodsamount, referqty, notqty) "
                                 "values (?, ?, 2, 10, 0, 2)",
                                 {salesOrder, item}, "orderdetailid");
    const qint64 bought =
        add("insert into pp_order (billcode, billdate, billstate) values ('CG2', ?, 0)", {at(2026, 6, 2)}, "orderid");
    const qint64 boughtLine = add("insert into pp_orderdetail (orderid, goodsid, qty, referbilltype, referbillid) "
                                  "values (?, ?, 1, 2, ?)",
                                  {bought, item, salesLine}, "orderdetailid");
    const qint64 receipt =
        add("insert into pp_purchase (billcode, billdate, billtype, billstate) values ('RK', ?, 0, 1)",
            {at(2026, 6, 3)}, "purchaseid");
    add("insert into pp_purchasedetail (purchaseid, goodsid, qty, referbilltype, referbillid) values (?, ?, 1, 1, ?)",
        {receipt, item, boughtLine}, "purchasedetailid");
    openorders::recountAll(acc());

    struct Report {
        const char *column;
        int family, number;
    };
    const Report reports[] = {{"PurOrdersDue", 0, 3}, {"SalesOrdersDue", 1, 3}, {"SaleOrderIn", 1, 25}};
    struct Case {
        const char *who;
        QStringList codes;
        qint64 counts[3]; // in the order of reports
    };
    const Case cases[] = {
        {"no restriction", {}, {1, 1, 1}},
        {"purchase-order reminders restricted", {"2701202"}, {0, 1, 0}},
        {"sales-order reminders restricted", {"2701302"}, {1, 0, 1}},
        {"both restricted", {"2701202", "2701302"}, {0, 0, 0}},
        {"restricted, with the order line reports", {"2701202", "2701302", "2500602", "2501802"}, {1, 1, 0}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.who);
        const qint64 staff = operatorWith(c.codes);
        actAs(staff);
        ASSERT_EQ(call(RE_AllReport, {texts({"100", "0", "", "", "", "", ""})}).status, S_OK_);
        const RowPacket row = fx->session().queryClt;
        for (int i = 0; i < 3; ++i) {
            SCOPED_TRACE(reports[i].column);
            EXPECT_EQ(value(row, QLatin1String(reports[i].column)), c.counts[i]);
            const qint32 status = call(RE_AllReport,
                                       {texts({QString::number(reports[i].family), QString::number(reports[i].number),
                                               "", "", "", "", ""})},
                                       kNoResult)
                                      .status;
            EXPECT_EQ(status == S_OK_, c.counts[i] > 0) << "the count follows whether the report runs";
        }
        actAs(1, true);
    }
    EXPECT_TRUE(fx->errorLogLines().isEmpty()) << fx->errorLogLines().join('\n').toStdString();
}

// 销售订货到货明细 opens report 25 with the navigation page's condition, whose subqueries
// read the purchase order lines and the receipt lines: an operator reads of those only
// the rows the purchase order and receipt lists show him. The count counts the rows the
// list then shows him, whoever bought the goods and took them in.
TEST_P(ReminderTest, ArrivalsCountTheRowsTheNavigationPagesListShows)
{
    fx->clock().set(QDateTime(QDate(2026, 6, 20), QTime(10, 0)));
    const QString pageCondition = QStringLiteral(
        " and t.awoke=0 and t.referbilltype=1 and exists(select 1 from pp_orderdetail b1 where "
        "b.orderdetailid=b1.referbillid and b1.referbilltype=2 and exists(select 1 from pp_purchasedetail c left "
        "join pp_purchase d on c.purchaseid=d.purchaseid where c.referbillid=b1.orderdetailid and "
        "c.referbilltype=1 and d.billtype=0))");
    const qint64 mine = add("insert into aa_department (name) values ('一部')", {}, "departmentid");
    const qint64 theirs = add("insert into aa_department (name) values ('二部')", {}, "departmentid");
    const qint64 clerk = operatorWith({});
    acc().exec("insert into aa_staffdepartment (staffid, departmentid) values (?, ?)", {clerk, mine});
    const qint64 customer = add("insert into aa_company (name, customer) values ('客户', 1)", {}, "companyid");
    const qint64 item = goods(0);
    const qint64 salesOrder = add("insert into ss_order (billcode, billdate, customerid, billstate, departmentid) "
                                  "values ('XS', ?, ?, 1, ?)",
                                  {at(2026, 6, 1), customer, mine}, "orderid");
    const qint64 salesLine = add("insert into ss_orderdetail (orderid, goodsid, qty, goodsamount, referqty, notqty) "
                                 "values (?, ?, 2, 10, 0, 2)",
                                 {salesOrder, item}, "orderdetailid");
    // The department of the purchase order that bought for the sales order's line, and
    // those of the two receipts that took the goods in; the rows the clerk's list shows.
    const struct {
        qint64 bought, receipts[2];
        int shown;
    } cases[] = {
        {mine, {mine, theirs}, 2},
        {theirs, {mine, mine}, 0},
        {mine, {theirs, theirs}, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.shown);
        for (const char *t : {"pp_purchasedetail", "pp_purchase", "pp_orderdetail", "pp_order"})
            acc().exec(QStringLiteral("delete from %1").arg(QLatin1String(t)));
        const qint64 bought = add("insert into pp_order (billcode, billdate, billstate, departmentid) "
                                  "values ('CG', ?, 1, ?)",
                                  {at(2026, 6, 2), c.bought}, "orderid");
        const qint64 boughtLine = add("insert into pp_orderdetail (orderid, goodsid, qty, referbilltype, referbillid) "
                                      "values (?, ?, 2, 2, ?)",
                                      {bought, item, salesLine}, "orderdetailid");
        for (const qint64 department : c.receipts) {
            const qint64 receipt =
                add("insert into pp_purchase (billcode, billdate, billtype, billstate, departmentid) "
                    "values ('RK', ?, 0, 1, ?)",
                    {at(2026, 6, 3), department}, "purchaseid");
            add("insert into pp_purchasedetail (purchaseid, goodsid, qty, referbilltype, referbillid) "
                "values (?, ?, 1, 1, ?)",
                {receipt, item, boughtLine}, "purchasedetailid");
        }
        for (const auto &[staff, shown] : {std::pair{qint64(1), 2}, std::pair{clerk, c.shown}}) {
            SCOPED_TRACE(staff);
            actAs(staff, staff == 1);
            ASSERT_EQ(call(RE_AllReport, {texts({"100", "0", "", "", "", "", ""})}).status, S_OK_);
            const qint64 counted = value(fx->session().queryClt, "SaleOrderIn");
            ASSERT_EQ(call(RE_AllReport, {texts({"1", "25", "", "", pageCondition, "", ""})}, kNoResult).status, S_OK_);
            EXPECT_EQ(fx->session().queryClt.rows.size(), shown);
            EXPECT_EQ(counted, shown) << "the count is the rows his list shows";
            actAs(1, true);
        }
    }
    EXPECT_TRUE(fx->errorLogLines().isEmpty()) << fx->errorLogLines().join('\n').toStdString();
}

TEST(ReminderRegistry, RefusesUnknownColumnsAndPlaceholders)
{
    const QString registered = reminders::count("PromotionalVisitDue");
    EXPECT_THROW(reminders::setCount("LowStock", "select 0"), std::logic_error);
    for (const char *sql : {"select {tomorrow}", "select {ahead}", "select {date:a.x; drop}",
                            "select {birthday:a.birthday}", "select {days:a.x:y}"})
        EXPECT_THROW(reminders::setCount("PromotionalVisitDue", sql), std::logic_error) << sql;
    EXPECT_EQ(reminders::count("PromotionalVisitDue"), registered) << "nothing was registered";
}

// The client's first steps over the wire: connection check, account set, operator,
// then the navigation page's reminder row. None of it writes an error line.
TEST_P(ReminderTest, FirstLoginLeavesTheErrorLogEmpty)
{
    fx->prepareForLogin(QStringLiteral("pw"));
    const auto host = fx->startHost();
    net::SocketConnection::Options co;
    co.port = host->port();
    net::SocketConnection c;
    QString why;
    ASSERT_TRUE(c.open(co, &why)) << why.toStdString();
    auto call = [&](int dispid, QVariantList args) {
        qint32 st = -1;
        QString err;
        EXPECT_EQ(c.invoke(dispid, args, &st, &err), net::SocketConnection::CallResult::Ok) << err.toStdString();
        return st;
    };
    EXPECT_EQ(call(XT_CheckSrvState, {QVariantList{""}, QVariant()}), S_OK_);
    EXPECT_EQ(call(XT_LoginSrv, {qint64(0)}), S_OK_);
    RowPacket rows;
    ASSERT_TRUE(c.getRecords("DSPSrv", &rows, &why)) << why.toStdString();
    ASSERT_EQ(rows.rows.size(), 1);
    EXPECT_EQ(call(XT_LoginAccount, {rows.rows[0][0].toLongLong(), QVariant()}), S_OK_);
    EXPECT_EQ(call(XT_LoginOP, {QVariantList{"1", "1", "0", "pw", "pc", "10.0.0.1", QStringLiteral("系统管理员"), "{F1}",
                                             "", QStringLiteral("演示帐套")},
                                QVariant()}),
              S_OK_);
    EXPECT_EQ(call(RE_AllReport, {texts({"100", "0", "", "", "", "", ""})}), S_OK_);
    ASSERT_TRUE(c.getRecords("DSPClt", &rows, &why)) << why.toStdString();
    EXPECT_EQ(rows.rows.size(), 1);
    EXPECT_EQ(rows.fields.size(), kColumns.size());
    c.close();
    host->stop();
    EXPECT_TRUE(fx->errorLogLines().isEmpty()) << fx->errorLogLines().join('\n').toStdString();
}

INSTANTIATE_TEST_SUITE_P(Backends, ReminderTest, ::testing::Values(db::Backend::SQLite, db::Backend::PostgreSQL),
                         [](const auto &info) { return vendrel::server::testing::backendName(info.param); });

} // namespace
