// SPDX-License-Identifier: GPL-3.0-or-later
// The commission and reward lines dialog on a repair order in audit, when the answer of
// its save is lost after the server wrote the new lines: saved again (with an amount
// changed meanwhile), the lines are written once and the dialog closes as saved; a save
// whose first try never went through still writes what the clerk has now.
#include "client/common/clientcontext.h"
#include "client/common/clock.h"
#include "client/common/datagrid.h"
#include "client/common/queryhelpers.h"
#include "client/common/rowset.h"
#include "client/frames/tests/answerlosingrelay.h"
#include "client/frames/tests/frametest.h"
#include "client/session/appsrvdisp.h"
#include "common/protocol.h"

#include <QTableView>
#include <gtest/gtest.h>

using namespace frametest;

namespace {

class CommissionResave : public LiveServerTest {
protected:
    void SetUp() override
    {
        LiveServerTest::SetUp();
        if (!server)
            return;
        const qint64 customer =
            server->insert("insert into aa_company (name, customer) values ('客户甲', 1)", {}, "companyid");
        for (const char *s : {"T1,张工", "T2,李工"}) {
            const QStringList p = QString::fromUtf8(s).split(',');
            server->insert("insert into aa_staff (tablecode, name, useflag) values (?, ?, 0)", {p[0], p[1]}, "staffid");
        }
        server->exec("delete from aa_roletype where roletypeid in (1, 2)");
        server->insert("insert into aa_roletype (roletypeid, name, sysflag) values (1, '业务员', 1)", {}, "roletypeid");
        server->insert("insert into aa_roletype (roletypeid, name, sysflag) values (2, '技术员', 1)", {}, "roletypeid");
        const WriteAnswer a = callServer([&](AppSrvDisp &d, QVariant &result) {
            QVariant m = requestOf({1, 1, clientContext().currentStaffId()}), c = requestOf({"customerid"}),
                     v = requestOf({customer});
            return d.ISRP_CreateBill(m, c, v, result);
        });
        ASSERT_TRUE(a.ok) << a.message.toStdString();
        repair = a.number(2);
        server->exec("update rp_repair set billstate = 3 where repairid = ?", {repair});
        ASSERT_TRUE(OpenQuery(desk, queryRequest(0, 0, 89, 1, QStringLiteral(" a.repairid=%1").arg(repair))));
    }

    std::unique_ptr<QDialog> dialog()
    {
        return open<QDialog>("TForm_AA_Dispatchdetail_Edit1",
                             {{"ReferBillType", 2}, {"DataSource1", QVariant::fromValue<QObject *>(&desk)}});
    }
    static RowSet &commission(QDialog *d) { return *d->findChild<RowSet *>(QStringLiteral("ClientDataSet2")); }

    // Ticks the staff members of these codes in the staff chooser and confirms it.
    void addLines(QDialog *d, const QStringList &codes)
    {
        h.drivers.push_back([codes](QDialog *chooser) {
            auto *rows = chooser->findChild<RowSet *>(QStringLiteral("ClientDataSet1"));
            auto *view = chooser->findChild<DataGrid *>(QStringLiteral("DBGridEh1"))->view();
            for (int r = 0; rows && r < rows->rowCount(); ++r)
                if (codes.contains(rows->value(r, u"tablecode").toString()))
                    emit view->pressed(view->model()->index(r, 0));
            trigger(chooser, "confirm");
            return chooser->result();
        });
        trigger(d, "addCommission");
    }

    // The stored commission lines as "staff code:amount" in key order.
    QStringList stored()
    {
        const vendrel::RowPacket r = server->account().query(
            "select s.tablecode, d.amount from aa_dispatchdetail d join aa_staff s on s.staffid = d.staffid "
            "where d.referbilltype = 2 and d.referbillid = ? order by d.dispatchdetailid",
            {repair});
        QStringList out;
        for (const auto &row : r.rows)
            out << QStringLiteral("%1:%2").arg(row[0].toString()).arg(row[1].toDouble());
        return out;
    }

    Headless h;
    RowSet desk;
    qint64 repair = 0;
    ClockStandsStill m_clock{QDate(2026, 3, 9)};
};

TEST_P(CommissionResave, NewLinesSavedAgainAfterTheirAnswerWasLostAreWrittenOnce)
{
    LostAnswerScene scene(*server, *session);
    ASSERT_TRUE(scene.ready());
    auto d = dialog();
    ASSERT_TRUE(d);
    addLines(d.get(), {"T1", "T2"});
    ASSERT_EQ(commission(d.get()).rowCount(), 2);
    commission(d.get()).setValue(0, u"amount", 30);
    ASSERT_TRUE(scene.lose(vendrel::DP_EditBill2, [&] { press(d.get(), "BitBtn1"); }));
    ASSERT_EQ(stored(), (QStringList{"T1:30", "T2:0"})) << "the server wrote the lines";
    EXPECT_TRUE(d->isVisible()) << "the outcome is not known: the lines stay as typed";
    EXPECT_EQ(h.last(), vendrel::client::lostAnswerText());

    // The clerk changes a figure and saves again: the lines are not written a second
    // time, and the dialog closes on the lines the first save left.
    commission(d.get()).setValue(1, u"amount", 12);
    press(d.get(), "BitBtn1");
    EXPECT_EQ(stored(), (QStringList{"T1:30", "T2:0"}));
    EXPECT_EQ(h.last(), QStringLiteral("该操作在连接中断前已经完成，请刷新后查看！"));
    EXPECT_FALSE(d->isVisible());
    EXPECT_TRUE(d->property("Changed").toBool());

    // The next save of the record is a save of its own.
    d = dialog();
    ASSERT_EQ(commission(d.get()).rowCount(), 2);
    addLines(d.get(), {"T1"});
    press(d.get(), "BitBtn1");
    EXPECT_FALSE(d->isVisible()) << h.texts().join('|').toStdString();
    EXPECT_EQ(stored(), (QStringList{"T1:30", "T2:0", "T1:0"}));
}

// A first save the server refused (the order had left audit) and whose refusal was
// lost: saved again once the order is back, what the clerk has now is written, once.
TEST_P(CommissionResave, ASaveRefusedBeforeItsAnswerWasLostRunsWhenSentAgain)
{
    LostAnswerScene scene(*server, *session);
    ASSERT_TRUE(scene.ready());
    auto d = dialog();
    ASSERT_TRUE(d);
    addLines(d.get(), {"T1"});
    server->exec("update rp_repair set billstate = 4 where repairid = ?", {repair});
    ASSERT_TRUE(scene.lose(vendrel::DP_EditBill2, [&] { press(d.get(), "BitBtn1"); }));
    EXPECT_TRUE(stored().isEmpty());
    server->exec("update rp_repair set billstate = 3 where repairid = ?", {repair});
    commission(d.get()).setValue(0, u"amount", 25);
    press(d.get(), "BitBtn1");
    EXPECT_FALSE(d->isVisible()) << h.texts().join('|').toStdString();
    EXPECT_TRUE(d->property("Changed").toBool());
    EXPECT_EQ(stored(), QStringList{"T1:25"});
}

VENDREL_LIVE_BACKENDS(CommissionResave);

} // namespace
