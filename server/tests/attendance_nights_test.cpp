// SPDX-License-Identifier: GPL-3.0-or-later
// Attendance across midnight through the real methods on both backends, the server's clock
// set by the test: a sign-off after midnight belongs to the new day (the server's day), so
// that the day signed on lacks its sign-off and waits for review, and the new day holds a
// sign-off without a sign-on until its staff member signs on and off again; neither day
// deducts a lateness or early leave that no band holds, and the preparation of the past
// day adds no second row to a day signed.
#include "common/protocol.h"
#include "server/core/testing/methodtest.h"

#include <QDate>
#include <gtest/gtest.h>

using namespace vendrel;
using namespace vendrel::server;
using vendrel::server::testing::MethodTest;

namespace {

const QDate kWednesday(2026, 12, 16);

class AttendanceNights : public MethodTest {
protected:
    void prepare() override
    {
        for (int week = 0; week < 5; ++week)
            acc().exec("insert into oa_checkingin_time (week, starttime, endtime) values (?, '09:00:00', '17:00:00')",
                       {week});
        // Late: 1-10 minutes 5; early: 1-60 minutes 15.
        acc().exec("insert into oa_checkingin_late (typeflag, startmin, endmin, amount) values (0, 1, 10, 5), "
                   "(1, 1, 60, 15)");
        staff = acc().insert("insert into aa_staff (tablecode, name, checkingin, useflag) values ('N1', '甲', 1, 0)",
                             {}, "staffid");
    }
    Answer signAt(const QDate &d, const QTime &t, int kind)
    {
        fx->clock().set(QDateTime(d, t));
        return simple(OA_Checkingin, {"1", QString::number(kind), QString::number(staff), ""});
    }
    // The staff member's row of the day: start, end, late, early, state; empty when none.
    QStringList day(const QDate &d)
    {
        const RowPacket r = acc().query("select starttime, endtime, lateamount1, lateamount2, billstate "
                                        "from oa_checkingindetail where staffid=? and billdate=?",
                                        {staff, QDateTime(d, QTime(0, 0))});
        if (r.rows.isEmpty())
            return {};
        QStringList out;
        for (const QVariant &v : r.rows[0])
            out << (v.isNull()                                ? QStringLiteral("-")
                    : v.toString().contains(QLatin1Char(':')) ? v.toString()
                                                              : QString::number(v.toDouble()));
        return out;
    }
    qint64 staff = 0;
};

TEST_P(AttendanceNights, ASignOffAfterMidnightBelongsToTheNewDay)
{
    const QDate thursday = kWednesday.addDays(1);
    const struct {
        QDate on;
        QTime at;
        int kind;
        QStringList wednesday, thursday; // the rows after the sign
    } steps[] = {
        {kWednesday, QTime(9, 0), 0, {"09:00:00", "-", "0", "0", "0"}, {}},
        // Past midnight: Thursday's row, its early leave of 990 minutes held by no band.
        {thursday, QTime(0, 30), 1, {"09:00:00", "-", "0", "0", "0"}, {"-", "00:30:00", "0", "0", "0"}},
        // Signed on two minutes late: the sign-off before it is no whole day.
        {thursday, QTime(9, 2), 0, {"09:00:00", "-", "0", "0", "0"}, {"09:02:00", "00:30:00", "5", "0", "0"}},
        // Signed off at the end of the day: the day is whole, open for its lateness.
        {thursday, QTime(17, 0), 1, {"09:00:00", "-", "0", "0", "0"}, {"09:02:00", "17:00:00", "5", "0", "0"}},
    };
    int n = 0;
    for (const auto &s : steps) {
        SCOPED_TRACE(++n);
        const Answer a = signAt(s.on, s.at, s.kind);
        ASSERT_EQ(a.status, S_OK_) << a.result.join(' ').toStdString() << fx->errorLogLines().join('\n').toStdString();
        EXPECT_EQ(day(kWednesday).join(' ').toStdString(), s.wednesday.join(' ').toStdString());
        EXPECT_EQ(day(thursday).join(' ').toStdString(), s.thursday.join(' ').toStdString());
    }
    // Friday's preparation leaves Wednesday open as it was, one row of his for each day.
    fx->clock().set(QDateTime(thursday.addDays(1), QTime(8, 0)));
    ASSERT_EQ(simple(OA_Checkingin, {"0", "0", "0", ""}).status, S_OK_) << fx->errorLogLines().join('\n').toStdString();
    EXPECT_EQ(day(kWednesday).join(' ').toStdString(), "09:00:00 - 0 0 0");
    EXPECT_EQ(acc().scalar("select count(*) from oa_checkingindetail where staffid=?", {staff}).toLongLong(), 2);
}

} // namespace

INSTANTIATE_TEST_SUITE_P(Backends, AttendanceNights, ::testing::Values(db::Backend::SQLite, db::Backend::PostgreSQL),
                         [](const auto &info) { return vendrel::server::testing::backendName(info.param); });
