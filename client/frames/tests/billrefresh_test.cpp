// SPDX-License-Identifier: GPL-3.0-or-later
// A bill list whose step is refused because another clerk, in a session of his own,
// audited, un-audited or deleted the bill behind it: the message as the server gave it,
// then the row as the server holds it (a deleted bill leaves the list) and the commands
// by that state. A refusal for a right the clerk lacks reads nothing again.
#include "client/common/detaillists.h"
#include "client/common/queryhelpers.h"
#include "client/common/rowset.h"
#include "client/frames/billform.h"
#include "client/frames/pagedlist.h"
#include "client/session/appsrvdisp.h"
#include "frametest.h"

#include <QComboBox>

using namespace vendrel;
using namespace frametest;

namespace {

class BillListRefusals : public LiveServerTest {
protected:
    void SetUp() override
    {
        LiveServerTest::SetUp();
        if (!server)
            return;
        partner = server->insert("insert into aa_company (name, customer) values ('客户甲', 1)", {}, "companyid");
        cash = server->insert("insert into aa_chargeaccount (name) values ('现金')", {}, "chargeaccountid");
        QString why;
        other = server->loginAdministrator(&why, false);
        ASSERT_TRUE(other) << why.toStdString();
    }
    void TearDown() override
    {
        if (other)
            other->logout();
        other.reset();
        LiveServerTest::TearDown();
    }
    // An open receipt of 300 settling an item of 500, which an audit takes as it stands.
    qint64 receipt(const char *code)
    {
        const qint64 id = server->insert(
            "insert into ac_cash (billcode, billdate, billtype, billstate, companyid, chargeaccountid, aramount, "
            "factaramount) values (?, '2013-11-20 09:00:00', 0, 0, ?, ?, 300, 300)",
            {QString::fromLatin1(code), partner, cash}, "cashid");
        const qint64 item = server->insert("insert into ac_counteract (billtype, companyid, referbillid, totalamount, "
                                           "referamount) values (0, ?, ?, 500, 0)",
                                           {partner, id + 1000}, "counteractid");
        server->exec("insert into ac_cashdetail (cashid, counteractid, amount) values (?, ?, 300)", {id, item});
        return id;
    }
    // The other clerk's steps, through his own session.
    void otherAudits(qint64 id)
    {
        frames::BillDecl bill{.family = 3, .kind = 0, .key = "cashid"};
        QVariant master = frames::billMasterRequest(bill, 0, id, QString(), QString(), 0, 0, 0, true);
        QVariant ins = requestArray({}), upd = requestArray({}), del = requestArray({}), res;
        ASSERT_EQ(other->disp().AA_EditBill(master, ins, upd, del, res), 0)
            << res.toList().value(0).toString().toStdString();
        ASSERT_EQ(state(id), 1);
    }
    void otherSteps(int operation, qint64 id)
    {
        QVariant in = requestOf({"3", QString::number(operation), "0", QString::number(id), "1"}), res;
        ASSERT_EQ(other->disp().AA_NoPassDelBill(in, res), 0) << res.toList().value(0).toString().toStdString();
    }
    int state(qint64 id)
    {
        const QVariant s = server->scalar("select billstate from ac_cash where cashid = ?", {id});
        return s.isValid() && !s.isNull() ? s.toInt() : -1;
    }
    std::unique_ptr<frames::PagedList> list()
    {
        auto l = open<frames::PagedList>("TSample_CashBills");
        if (auto *period = l ? l->findChild<QComboBox *>("ComboBox2") : nullptr) {
            period->setCurrentIndex(period->count() - 1); // 全部业务
            emit period->activated(period->currentIndex());
        }
        return l;
    }
    // The clerk's step on the bill's row, answered Yes.
    void step(frames::PagedList &l, qint64 id, const char *command)
    {
        ASSERT_TRUE(l.rows().locate(u"cashid", id));
        ASSERT_TRUE(enabled(&l, command)) << command;
        h.clear();
        h.answers.push_back(QMessageBox::Yes);
        trigger(&l, command);
    }
    Headless h;
    std::unique_ptr<ClientSession> other;
    qint64 partner = 0, cash = 0;
};

// Each row of the table: what the other clerk did, what this clerk then tried, the
// refusal he sees, and the row after it (the server's state, or gone).
TEST_P(BillListRefusals, AStepRefusedAsTheBillChangedBehindTheListShowsTheServersBill)
{
    struct Case {
        const char *what;
        bool audited;  // the row as the list shows it
        int otherDoes; // 0 audits, 1 un-audits, 2 deletes
        const char *tried;
        const char *refusal;
        int after; // the row's state then; -1 gone
    } cases[] = {
        {"audited meanwhile, audit", false, 0, "audit", "单据已审核！", 1},
        {"audited meanwhile, delete", false, 0, "deleteBill", "单据已审核，不能删除！", 1},
        {"un-audited meanwhile, un-audit", true, 1, "unaudit", "单据未审核！", 0},
        {"deleted meanwhile, audit", false, 2, "audit", "单据不存在，请刷新后重试！", -1},
        {"deleted meanwhile, delete", false, 2, "deleteBill", "单据不存在，请刷新后重试！", -1},
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const qint64 id = receipt(QStringLiteral("S%1").arg(++n, 2, 10, QLatin1Char('0')).toLatin1().constData());
        const qint64 beside = receipt(QStringLiteral("T%1").arg(n, 2, 10, QLatin1Char('0')).toLatin1().constData());
        if (c.audited)
            otherAudits(id);
        auto l = list();
        ASSERT_TRUE(l);
        const int shown = l->rows().rowCount();
        ASSERT_TRUE(l->rows().locate(u"cashid", id));
        ASSERT_EQ(l->rows().fieldValue(u"billstate").toInt(), c.audited ? 1 : 0);
        switch (c.otherDoes) {
        case 0:
            otherAudits(id);
            break;
        case 1:
            otherSteps(0, id);
            ASSERT_EQ(state(id), 0);
            break;
        default:
            otherSteps(1, id);
            ASSERT_EQ(state(id), -1);
        }
        step(*l, id, c.tried);
        EXPECT_EQ(h.last(), c.refusal);
        const int row = l->rows().find(l->rows().fieldIndex(u"cashid"), id);
        if (c.after < 0) {
            EXPECT_EQ(row, -1) << "the deleted bill left the list";
            EXPECT_EQ(l->rows().rowCount(), shown - 1);
            continue;
        }
        ASSERT_GE(row, 0);
        EXPECT_EQ(l->rows().rowCount(), shown);
        EXPECT_EQ(l->rows().currentRow(), row) << "the bill stays current";
        EXPECT_EQ(l->rows().value(row, u"billstate").toInt(), c.after);
        EXPECT_EQ(l->rows().value(row, u"empid").toLongLong() > 0, c.after == 1) << "the auditor as the server has it";
        EXPECT_EQ(enabled(l.get(), "audit"), c.after == 0);
        EXPECT_EQ(enabled(l.get(), "unaudit"), c.after == 1);
        EXPECT_EQ(enabled(l.get(), "deleteBill"), c.after == 0);
        EXPECT_EQ(state(beside), 0) << "nothing else written";
    }
}

// A clerk without the audit right is refused for it, whatever the bill's state: his list
// reads nothing again and the row stays as it was read.
TEST_P(BillListRefusals, ARefusalForARightReadsNothingAgain)
{
    const qint64 id = receipt("S01");
    loginOperator({"0200202", "2300302", "2300305"}, "张三");
    auto l = list();
    ASSERT_TRUE(l);
    ASSERT_TRUE(l->rows().locate(u"cashid", id));
    otherAudits(id);
    ScriptedCalls calls(*session);
    step(*l, id, "audit");
    EXPECT_EQ(calls.count(AA_EditBill), 1);
    EXPECT_EQ(h.last(), "您没有此项权限，请联系管理员！");
    EXPECT_EQ(calls.count(AA_Query), 0) << "nothing read again";
    EXPECT_EQ(l->rows().fieldValue(u"billstate").toInt(), 0);
    EXPECT_TRUE(enabled(l.get(), "audit"));
}

} // namespace

VENDREL_LIVE_BACKENDS(BillListRefusals);
