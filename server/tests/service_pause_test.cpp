// SPDX-License-Identifier: GPL-3.0-or-later
// A work order paused again after a restart (AA_Update1 on aa_workdetail, as the pause
// dialog sends it) through the real method on both backends: a pause that begins before
// the last restart (the dialog offers the last pause's time) is refused, so that no hour
// of a pause is counted twice; a pause keeps no restart time and a restart counts no
// pause, whatever the text says.
#include "common/protocol.h"
#include "server/core/testing/methodtest.h"

#include <gtest/gtest.h>

using namespace vendrel;
using namespace vendrel::server;
using vendrel::server::testing::MethodTest;
using vendrel::server::testing::texts;

namespace {

class ServicePause : public MethodTest {
protected:
    void prepare() override
    {
        fx->clock().set(QDateTime(QDate(2026, 1, 2), QTime(18, 0)));
        const qint64 order =
            acc().insert("insert into rp_repair (billcode, billstate) values ('R1', 0)", {}, "repairid");
        work = acc().insert("insert into aa_workdetail (billcode, billtype, billstate, referbillid, billdate) "
                            "values ('R1-01', 1, 0, ?, ?)",
                            {order, QDateTime(QDate(2026, 1, 2), QTime(8, 0))}, "workdetailid");
    }

    Answer update(const QString &set)
    {
        const QString self = QStringLiteral("workdetailid=%1").arg(work);
        return call(AA_Update1, {texts({"aa_workdetail", set, self, "workdetailid<0", self, "0"}), QVariant()});
    }
    Answer pause(const QString &at, const QString &more = QString())
    {
        return update(QStringLiteral("pausedate='%1',pauseqty=pauseqty+1,pauseflag=1").arg(at) + more);
    }
    Answer restart(const QString &at)
    {
        return update(
            QStringLiteral("restartdate='%1',pauseflag=0,pausehours=pausehours+datediff(hh,pausedate,'%1')").arg(at));
    }
    QVariant column(const char *name)
    {
        return acc().scalar(QStringLiteral("select %1 from aa_workdetail where workdetailid = ?").arg(name), {work});
    }

    qint64 work = 0;
};

TEST_P(ServicePause, APauseBeforeTheLastRestartIsRefusedAndNoHourIsCountedTwice)
{
    ASSERT_EQ(pause("2026-01-02 09:00:00").status, S_OK_);
    ASSERT_EQ(restart("2026-01-02 10:00:00").status, S_OK_);
    ASSERT_NEAR(column("pausehours").toDouble(), 1, 1e-6);

    struct Step {
        const char *what;
        QString at;
        QString message; // empty: written
        int paused, count;
        double hours;
    } steps[] = {
        {"the last pause's time again", "2026-01-02 09:00:00", QStringLiteral("停滞时间不能早于上次启用时间！"), 0, 1,
         1},
        {"a minute before the restart", "2026-01-02 09:59:00", QStringLiteral("停滞时间不能早于上次启用时间！"), 0, 1,
         1},
        {"at the restart", "2026-01-02 10:00:00", {}, 1, 2, 1},
    };
    for (const Step &s : steps) {
        SCOPED_TRACE(s.what);
        const int logged = logLines();
        const Answer a = pause(s.at);
        EXPECT_EQ(a.status, s.message.isEmpty() ? S_OK_ : E_FAIL_);
        EXPECT_EQ(a.result.value(0), s.message);
        EXPECT_EQ(column("pauseflag").toInt(), s.paused);
        EXPECT_EQ(column("pauseqty").toInt(), s.count);
        EXPECT_NEAR(column("pausehours").toDouble(), s.hours, 1e-6);
        EXPECT_EQ(logLines(), logged);
    }
    EXPECT_TRUE(column("restartdate").isNull());
    ASSERT_EQ(restart("2026-01-02 10:30:00").status, S_OK_);
    EXPECT_NEAR(column("pausehours").toDouble(), 1.5, 1e-6);

    // A restart counts no pause, whatever its text says.
    ASSERT_EQ(pause("2026-01-02 10:40:00").status, S_OK_);
    const Answer counted = update(
        QStringLiteral("restartdate='2026-01-02 10:50:00',pauseflag=0,pausehours=pausehours+datediff(hh,pausedate,"
                       "'2026-01-02 10:50:00'),pauseqty=pauseqty+1"));
    EXPECT_EQ(counted.status, E_FAIL_);
    EXPECT_EQ(column("pauseqty").toInt(), 3);
    EXPECT_EQ(column("pauseflag").toInt(), 1);
    ASSERT_EQ(restart("2026-01-02 10:50:00").status, S_OK_);

    // A pause whose text names a restart time keeps none: the work order is paused.
    const Answer crafted = pause("2026-01-02 11:00:00", ",restartdate='2030-01-01 00:00:00'");
    EXPECT_EQ(crafted.status, S_OK_) << crafted.result.value(0).toStdString();
    EXPECT_TRUE(column("restartdate").isNull());
    ASSERT_EQ(restart("2026-01-02 12:00:00").status, S_OK_);
    EXPECT_NEAR(column("pausehours").toDouble(), 2.6667, 1e-6);
    EXPECT_EQ(column("pauseqty").toInt(), 4);
}

INSTANTIATE_TEST_SUITE_P(Backends, ServicePause, ::testing::Values(db::Backend::SQLite, db::Backend::PostgreSQL),
                         [](const auto &info) { return vendrel::server::testing::backendName(info.param); });

} // namespace
