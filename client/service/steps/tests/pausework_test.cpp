// SPDX-License-Identifier: GPL-3.0-or-later
// The pause and restart dialog of a work order: its checks and SET texts without
// widgets, and a work order of a repair order made through ISRP_CreateBill and
// dispatched through DP_EditBill1, paused and restarted through the server, which
// counts the hours and refuses a restart before the pause and a completion while
// paused.
#include "client/service/steps/pausework.h"

#include "client/common/clientcontext.h"
#include "client/common/queryhelpers.h"
#include "client/common/rowset.h"
#include "client/frames/tests/frametest.h"
#include "client/session/appsrvdisp.h"

#include <gtest/gtest.h>

using namespace frametest;
using vendrel::client::steps::checkPauseEntries;
using vendrel::client::steps::pauseSetText;
using vendrel::client::steps::pauseTime;

namespace {

TEST(PauseWork, ChecksTheReasonAndTheTime)
{
    // Length is counted in characters: 50 Chinese characters pass and 51 are refused, though 50
    // already take 150 bytes in UTF-8. A blank time and an impossible date get the same refusal,
    // worded for a pause or a restart, and a time without seconds is accepted.
    struct Case {
        bool restart;
        QString reason, time, refusal;
    } cases[] = {
        {false, QString(50, QChar(0x7B49)), "2026-01-02 10:59:00", ""},
        {false, QString(51, QChar(0x7B49)), "2026-01-02 10:59:00", "备注内容太长，请重新输入！"},
        {false, "", "", "停滞时间不能为空！"},
        {true, "", "  ", "启用时间不能为空！"},
        {true, "", "2026-13-40 25:00:00", "启用时间不能为空！"},
        {true, "", "2026-01-02 11:01", ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(checkPauseEntries(c.restart, c.reason, c.time), c.refusal) << c.time.toStdString();
}

TEST(PauseWork, SetTextsCarryTheReasonOnlyWhenItChanged)
{
    const QDateTime at = pauseTime("2026-01-02 10:59:00");
    EXPECT_EQ(pauseSetText(false, at, "", ""),
              "pausedate='2026-01-02 10:59:00',pauseqty=pauseqty+1,pauseflag=1,restartdate=null");
    // The quote inside the reason is doubled because the text goes straight into an SQL literal,
    // which a single quote would end early.
    EXPECT_EQ(pauseSetText(false, at, "等'配件", ""),
              "pausedate='2026-01-02 10:59:00',pauseqty=pauseqty+1,pauseflag=1,pause='等''配件',restartdate=null");
    // An equal reason is left out, so the stored one stays. The hours are added to the earlier
    // total, so several pauses accumulate, and they are measured from the pausedate already in the
    // row.
    EXPECT_EQ(pauseSetText(true, at, "等配件", "等配件"),
              "restartdate='2026-01-02 10:59:00',pauseflag=0,"
              "pausehours=pausehours+datediff(hh,pausedate,'2026-01-02 10:59:00')");
    EXPECT_EQ(pauseSetText(true, at, "到货", "等配件"),
              "restartdate='2026-01-02 10:59:00',pauseflag=0,"
              "pausehours=pausehours+datediff(hh,pausedate,'2026-01-02 10:59:00'),pause='到货'");
}

// Starts each test with a dispatched work order that is not paused, its row loaded in desk. The
// dialog works on desk through a pointer, so a test can check both the row on the client and the
// one in the database.
class PauseWorkTest : public LiveServerTest {
protected:
    void SetUp() override
    {
        LiveServerTest::SetUp();
        if (!server)
            return;
        const qint64 customer =
            server->insert("insert into aa_company (name, customer) values ('客户甲', 1)", {}, "companyid");
        // The operator is the work order's technician.
        server->exec("update aa_staff set technician = 1 where staffid = ?", {clientContext().currentStaffId()});
        WriteAnswer a = callServer([&](AppSrvDisp &d, QVariant &result) {
            QVariant m = requestOf({1, 1, clientContext().currentStaffId()}), c = requestOf({"customerid"}),
                     v = requestOf({customer});
            return d.ISRP_CreateBill(m, c, v, result);
        });
        // A fatal assertion in SetUp ends it and GoogleTest then skips the test body, so no test
        // runs on a half-made order.
        ASSERT_TRUE(a.ok) << a.message.toStdString();
        const qint64 repair = a.number(2);
        // The values follow the column order that dispatch sends in mode 1: billdate, opid,
        // worktypeid, billtype, referbillid. The last one ties the work order to the repair, which
        // is how the query below finds it.
        a = dispatch(0, 1, QStringLiteral("'2026-01-02 08:00:00',1,null,1,%1").arg(repair));
        ASSERT_TRUE(a.ok) << a.message.toStdString();
        work = server->scalar("select max(workdetailid) from aa_workdetail where referbillid = ?", {repair}).toLongLong();
        loadDesk();
    }
    // DP_EditBill1: mode 1 creates (the column and value lists) with the operator as
    // its technician, 2 changes with the SET text and runs the action, without lines.
    WriteAnswer dispatch(qint64 workId, int mode, const QString &text, int action = 0)
    {
        return callServer([&](AppSrvDisp &d, QVariant &result) {
            const qint64 staff = clientContext().currentStaffId();
            QVariant h = requestOf({1, mode, workId, mode == 1 ? "billdate,opid,worktypeid,billtype,referbillid" : "",
                                    text, 3, staff, action});
            QVariant counts = requestOf({0, 0, 0}), none = requestOf({});
            QVariant inserts = mode == 1 ? requestOf({1, 0, 0}) : counts,
                     rows = mode == 1 ? requestOf({"technicianid", staff, "", "", ""}) : none;
            QVariant c3 = counts, n2 = none, n3 = none;
            return d.DP_EditBill1(h, inserts, rows, counts, n2, c3, n3, result);
        });
    }
    // Reads the row afresh, so a dialog opened next starts from what the database holds. A failed
    // assertion leaves only this function; a caller in a test body goes on.
    void loadDesk()
    {
        ASSERT_TRUE(OpenQuery(desk, queryRequest(0, 0, 91, 1, QStringLiteral(" a.workdetailid=%1").arg(work))));
        ASSERT_EQ(desk.rowCount(), 1);
    }
    std::unique_ptr<QDialog> dialog(bool restart)
    {
        // The dialog is given a bare pointer to desk, which has to outlive it: desk is a fixture
        // member and the dialogs are locals of the test.
        return open<QDialog>("TForm_AA_DispatchingStagnation",
                             {{"DialogCaption", restart ? "停滞启用" : "派工停滞"},
                              {"RestartMode", restart ? 1 : 0},
                              {"DataSource1", QVariant::fromValue<QObject *>(&desk)}});
    }
    QVariant stored(const char *column)
    {
        // The column name is pasted into the SQL because a name cannot be bound as a parameter, so
        // pass fixed names only.
        return server->scalar(QStringLiteral("select %1 from aa_workdetail where workdetailid = ?").arg(column), {work});
    }

    Headless h;
    RowSet desk;
    qint64 work = 0;
};

TEST_P(PauseWorkTest, PauseAndRestartThroughTheServerWhichCountsTheHours)
{
    auto d = dialog(false);
    EXPECT_EQ(d->windowTitle(), QStringLiteral("派工停滞"));
    EXPECT_EQ(text(d.get(), "DBDateTimeEditEh1"), QString()) << "never paused: no stored time";
    press(d.get(), "BitBtn2");
    EXPECT_EQ(h.last(), QStringLiteral("停滞时间不能为空！"));
    type(d.get(), "DBDateTimeEditEh1", "2026-01-02 10:59:00");
    type(d.get(), "Edit1", "等配件");
    press(d.get(), "BitBtn2");
    ASSERT_FALSE(d->isVisible()) << h.texts().join('|').toStdString();
    EXPECT_TRUE(d->property("Changed").toBool());
    EXPECT_EQ(stored("pauseflag").toInt(), 1);
    EXPECT_EQ(stored("pauseqty").toInt(), 1);
    EXPECT_EQ(stored("pause").toString(), QStringLiteral("等配件"));
    // Nothing has reloaded desk since the dialog opened, so these values show that its row was
    // brought up to date as well as the database.
    EXPECT_EQ(desk.fieldValue(u"pauseflag").toInt(), 1);
    EXPECT_EQ(desk.fieldValue(u"pauseqty").toInt(), 1);

    // Paused: the completion is refused.
    const WriteAnswer done = dispatch(work, 2, "enddate='2026-01-02 12:00:00'", 2);
    EXPECT_FALSE(done.ok);
    EXPECT_TRUE(done.message.contains(QStringLiteral("停滞"))) << done.message.toStdString();

    // A restart before the pause is refused and the dialog stays open; 11:01 adds two
    // minutes' worth of hours.
    loadDesk();
    d = dialog(true);
    EXPECT_EQ(text(d.get(), "Edit1"), QStringLiteral("等配件")) << "the stored reason";
    type(d.get(), "DBDateTimeEditEh1", "2026-01-02 10:00:00");
    press(d.get(), "BitBtn2");
    EXPECT_TRUE(d->isVisible());
    EXPECT_TRUE(h.last().contains(QStringLiteral("早于"))) << h.last().toStdString();
    EXPECT_EQ(stored("pauseflag").toInt(), 1);
    type(d.get(), "DBDateTimeEditEh1", "2026-01-02 11:01:00");
    press(d.get(), "BitBtn2");
    ASSERT_FALSE(d->isVisible()) << h.texts().join('|').toStdString();
    EXPECT_EQ(stored("pauseflag").toInt(), 0);
    // From 10:59 to 11:01 one hour boundary is crossed, for which a T-SQL datediff in hh gives 1.
    // The figure expected here is the elapsed time, 2 minutes / 60 = 0.0333, held to 0.0001.
    EXPECT_NEAR(stored("pausehours").toDouble(), 2.0 / 60, 0.0001);
    EXPECT_EQ(stored("pause").toString(), QStringLiteral("等配件"));
    EXPECT_EQ(desk.fieldValue(u"pauseflag").toInt(), 0);
    // The same call that was refused during the pause passes now that pauseflag is back to 0.
    EXPECT_TRUE(dispatch(work, 2, "enddate='2026-01-02 12:00:00'", 2).ok);

    // A second pause shows the previous pause time until it is changed.
    loadDesk();
    d = dialog(false);
    // The restart's SET text writes restartdate and leaves pausedate alone, so the earlier 10:59
    // is still there to be shown.
    EXPECT_EQ(text(d.get(), "DBDateTimeEditEh1"), QStringLiteral("2026-01-02 10:59:00"));
}

VENDREL_LIVE_BACKENDS(PauseWorkTest);

} // namespace
