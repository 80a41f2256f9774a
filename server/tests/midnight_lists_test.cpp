// SPDX-License-Identifier: GPL-3.0-or-later
// The lists and counts of the server's day across the turn of the year, on both backends:
// each is read at the year's last second and again at the next year's first with nothing
// written between, and the second reading is the new day's. A list's record count and the
// navigation page's counts are kept under the tables they read, which midnight leaves as
// they were; what the new day changes is the day the statement compares with, so a count
// kept from the old day must not answer for the new one.
#include "common/protocol.h"
#include "server/core/testing/methodtest.h"

#include <QDate>
#include <QDateTime>
#include <gtest/gtest.h>

using namespace vendrel;
using namespace vendrel::server;
using vendrel::server::testing::MethodTest;
using vendrel::server::testing::texts;

namespace {

const QDateTime kLastSecond(QDate(2026, 12, 31), QTime(23, 59, 59));
const QDateTime kMidnight(QDate(2027, 1, 1), QTime(0, 0));

class MidnightLists : public MethodTest {
protected:
    void prepare() override
    {
        fx->clock().set(QDateTime(QDate(2026, 12, 31), QTime(9, 0)));
        customer = acc().insert("insert into aa_company (name, customer) values ('王五', 1)", {}, "companyid");
    }
    // The codes of the installation orders (query 75) the condition lists, in code order,
    // and the record count the paged list shows for it.
    std::string listed(const QString &condition)
    {
        const Answer counted = simple(AA_Query, {"1", "0", "75", "1", condition, "", "", "2", "0", ""});
        EXPECT_EQ(counted.status, S_OK_) << fx->errorLogLines().join('\n').toStdString();
        const Answer all = simple(AA_Query, {"0", "0", "75", "1", condition});
        EXPECT_EQ(all.status, S_OK_) << fx->errorLogLines().join('\n').toStdString();
        QStringList codes;
        const RowPacket &rows = fx->session().queryClt;
        for (int r = 0; r < rows.rows.size(); ++r)
            codes << rows.value(r, "billcode").toString();
        codes.sort();
        return (counted.result.value(1) + QLatin1Char(':') + codes.join(QLatin1Char(' '))).toStdString();
    }
    // The navigation page's count of the column, as RE_AllReport answers its row.
    qint64 counted(const char *column)
    {
        EXPECT_EQ(call(RE_AllReport, {texts({"100", "0", "", "", "", "", ""})}).status, S_OK_)
            << fx->errorLogLines().join('\n').toStdString();
        return fx->session().queryClt.value(0, QString::fromLatin1(column)).toLongLong();
    }
    qint64 customer = 0;
};

// The desks' periods by the server's day (今日业务, 本月业务), the SMS desk's 昨天, last
// month and this year as the clients' conditions write them.
TEST_P(MidnightLists, ThePeriodsOfTheServersDayListTheNewYearsOrdersAtMidnight)
{
    for (const auto &[code, billed] : {std::pair{"A", "2026-01-01 08:00:00"},
                                       {"B", "2026-12-01 00:00:00"},
                                       {"C", "2026-12-31 23:00:00"},
                                       {"D", "2027-01-01 00:00:00"}})
        acc().exec("insert into is_install (billcode, billdate, customerid) values (?, ?, ?)",
                   {QString::fromLatin1(code), QString::fromLatin1(billed), customer});
    const struct {
        const char *period, *condition, *lastSecond, *midnight;
    } periods[] = {
        {"今日业务", " convert(varchar,a.billdate,23)=convert(varchar,getdate(),23)", "1:C", "1:D"},
        {"本月业务", " convert(varchar(7),a.billdate,120)=convert(varchar(7),getdate(),120)", "2:B C", "1:D"},
        {"昨天", " convert(varchar(20),a.billdate,23)=convert(varchar(20),getdate()-1,23)", "0:", "1:C"},
        {"上月", " datediff(mm,a.billdate,getdate())=1", "0:", "2:B C"},
        {"本年", " year(a.billdate)=year(getdate())", "3:A B C", "1:D"},
    };
    fx->clock().set(kLastSecond);
    for (const auto &p : periods)
        EXPECT_EQ(listed(QString::fromLatin1(p.condition)), p.lastSecond) << p.period << " at the year's last second";
    fx->clock().set(kMidnight);
    for (const auto &p : periods)
        EXPECT_EQ(listed(QString::fromLatin1(p.condition)), p.midnight) << p.period << " at midnight";
}

// The counts of the day on the navigation page: the bookings of today, the orders past
// their time limit or their booked day, the promotional visits due.
TEST_P(MidnightLists, TheNavigationPagesCountsOfTheDayStartAgainAtMidnight)
{
    acc().exec("update xt_accountset set repairorderahead = 0, installorderahead = 0");
    for (const char *table : {"rp_repair", "is_install"})
        // registered, booked, time limit in days
        for (const auto &[registered, booked, limit] : {std::tuple{"2026-12-29 10:00:00", "2026-12-31 15:00:00", 2},
                                                        {"2026-12-30 10:00:00", "2027-01-01 08:00:00", 1},
                                                        {"2026-12-31 10:00:00", "2027-01-02 08:00:00", 1}})
            acc().exec(
                QStringLiteral("insert into %1 (billcode, billstate, billdate, ordertime, timelimit, customerid) "
                               "values ('D', 0, ?, ?, ?, ?)")
                    .arg(QLatin1String(table)),
                {QString::fromLatin1(registered), QString::fromLatin1(booked), limit, customer});
    for (const char *booked : {"2026-12-31 18:00:00", "2027-01-01 00:00:00", "2027-01-01 20:00:00"})
        acc().exec("insert into ex_express (billcode, billstate, ordertime, customerid) values ('PS', 0, ?, ?)",
                   {QString::fromLatin1(booked), customer});
    for (const char *day : {"2026-12-31 00:00:00", "2027-01-01 00:00:00", "2027-01-02 00:00:00"})
        acc().exec("insert into aa_callconfirm (billtype, billcode, customerid, awoke, reminddate) "
                   "values (1, 'CB', ?, 0, ?)",
                   {customer, QString::fromLatin1(day)});
    const struct {
        const char *column;
        qint64 lastSecond, midnight;
    } counts[] = {
        {"TodayBookingMaint", 1, 1},    {"TodayBookingInstall", 1, 1}, {"TodayBookingExp", 1, 2},
        {"ExtendMaint", 0, 2},          {"ExtendInstall", 0, 2},       {"ExtendBookingMaint", 0, 1},
        {"ExtendBookingInstall", 0, 1}, {"PromotionalVisitDue", 1, 2},
    };
    for (const auto &[moment, at] : {std::pair{"the year's last second", kLastSecond}, {"midnight", kMidnight}}) {
        fx->clock().set(at);
        for (const auto &c : counts)
            EXPECT_EQ(counted(c.column), at == kLastSecond ? c.lastSecond : c.midnight) << c.column << " at " << moment;
    }
}

INSTANTIATE_TEST_SUITE_P(Backends, MidnightLists, ::testing::Values(db::Backend::SQLite, db::Backend::PostgreSQL),
                         [](const auto &info) { return vendrel::server::testing::backendName(info.param); });

} // namespace
