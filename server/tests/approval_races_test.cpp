// SPDX-License-Identifier: GPL-3.0-or-later
// Two approvers on one bill at once, for the bills that wait for an approval beside the
// stock and money bills of ledger_concurrency_test: purchase and sales orders,
// reconciliation bills, transfer and shortage applications, contracts, promotion plans,
// the confirm of engineering orders, rebate bills, jobs, absences and the audit desks'
// passes of installation and repair orders, on both backends. Two operators of their own
// send the approval together (crew.h), then the taking back of it: one wins, the other
// hears why in the system's words (no failure's default text, no error-log line), the
// bill names the winner as its approver at the server's time, and what the approval
// books is booked once (approved again alone, the bill books what the race booked).
#include "common/protocol.h"
#include "crew.h"
#include "lives.h"
#include "server/core/testing/methodtest.h"

#include <gtest/gtest.h>

#include <QDate>

#include <functional>

using namespace vendrel;
using namespace vendrel::server;
using crewtest::Crew;
using crewtest::told;
using livestest::header;
using livestest::row;
using vendrel::server::testing::MethodTest;
using vendrel::server::testing::texts;

namespace {

// Every kind of bill is raced this many times, on a newly made bill each round, because how far
// two requests overlap differs from run to run.
constexpr int kRounds = 3;

// The helpers come in three sorts: makers return the id of a bill ready for approval, senders take
// the session that speaks, so either approver can use them, and money() gives a text to compare
// before and after.
class ApprovalRaces : public MethodTest {
protected:
    void prepare() override
    {
        // approvedBy compares the stored approval time with the clock for equality, so the clock
        // has to read the same at both moments. The promotion plan's period, 1 to 30 June, also
        // spans this day.
        fx->clock().set(QDateTime(QDate(2026, 6, 10), QTime(12, 0))); // a Wednesday
        store = acc().insert("insert into aa_store (name, typeflag) values ('良品仓', 0)", {}, "storeid");
        goods = acc().insert("insert into aa_goods (tablecode, name) values ('K1', '空调')", {}, "goodsid");
        provider = acc().insert("insert into aa_company (name, provider) values ('厂商乙', 1)", {}, "companyid");
        customer = acc().insert("insert into aa_company (name, customer) values ('王五', 1)", {}, "companyid");
        salesman = salesmanWith({}, QStringLiteral("张三"));
        // The charge type below refers to this account by id, so the account has to be inserted
        // first.
        const qint64 account =
            acc().insert("insert into aa_chargeaccount (name) values ('现金')", {}, "chargeaccountid");
        method = acc().insert("insert into aa_chargetype (name, chargeaccountid) values ('现金', ?)", {account},
                              "chargetypeid");
        jobType = acc().insert("insert into aa_jobtype (name) values ('投诉')", {}, "jobtypeid");
        absence = acc().insert("insert into oa_checkingin_absence (name, amount) values ('事假', 50)", {},
                               "checkingin_absenceid");
        attendee = acc().insert("insert into aa_staff (tablecode, name, checkingin, useflag) values ('K', '丙', 1, 0)",
                                {}, "staffid");
        // The order matters: the test takes the answer at index 0 to be the first approver's and
        // the one at index 1 to be the second's.
        approvers = {operatorWith({}, QStringLiteral("审核甲")), operatorWith({}, QStringLiteral("审核乙"))};
    }

    std::string log() const { return fx->errorLogLines().join('\n').toStdString(); }

    // The list of inserted rows is taken by value, so the closing empty entry is appended to a
    // copy and the caller's list stays as it was.
    Answer save(Session &s, const QStringList &head, QStringList ins = {})
    {
        return call(s, AA_EditBill,
                    {texts(head), texts(ins << QString()), texts({QString()}), texts({QString()}), QVariant()}, 4);
    }
    // A new bill of the fixture's session, not audited; its id.
    qint64 made(const QStringList &head, const QStringList &ins = {})
    {
        // The new id is the third entry of the answer. A missing or non-numeric entry turns into
        // 0, which the test's check for an id above 0 then catches, since the expectation here
        // does not stop the run.
        const Answer a = save(fx->session(), head, ins);
        EXPECT_EQ(a.status, S_OK_) << a.result.value(0).toStdString() << log();
        return a.result.value(2).toLongLong();
    }
    // A contract as the drafting form saves it (with its document request).
    qint64 contract()
    {
        // The column names and the value text are matched by position, nine of each, so a column
        // added to one needs its value at the same place in the other. The customer fills %1 and
        // the salesman %2.
        const QStringList head = {
            "0",
            "0",
            "1",
            "0",
            "draftcontractid",
            "billtype,billdate,opid,contractno,startdate,enddate,customerid,salesmanid,adr",
            QStringLiteral("0,'2026-06-10',57,'HT-001','2026-06-01','2026-12-31',%1,%2,'北京路1号'")
                .arg(customer)
                .arg(salesman),
            "1",
            "0",
            "0",
            "57",
            "0",
            "",
            ""};
        // A contract goes through a request of its own with one argument more than save() sends,
        // which is why made() cannot be used for it. Its single detail row sets a new price of 90
        // against an old one of 100.
        const Answer a = call(AA_EditBillDoc,
                              {texts(head),
                               texts(row("draftcontractdetailid", "goodsid,newprice,oldprice,serviceqty,servicetype",
                                         QStringLiteral("%1,90,100,0,0").arg(goods))
                                     << QString()),
                               texts({QString()}), texts({QString()}), QVariant(), QVariant()},
                              5);
        EXPECT_EQ(a.status, S_OK_) << a.result.value(0).toStdString() << log();
        return a.result.value(2).toLongLong();
    }
    // A service order at its audit desk (kind 0 installation, 1 repair), as the desk lists it.
    qint64 orderInAudit(int kind)
    {
        // The counter gives every order its own bill code (FW1, FW2 and so on) across both tables
        // and all rounds.
        static int n = 0;
        const QString table = kind == 0 ? QStringLiteral("is_install") : QStringLiteral("rp_repair");
        // The row is inserted directly in the state the desk works on, 2 for an installation and 3
        // for a repair, without the steps that lead there. These numbers must agree with the
        // waiting states in the test's table.
        return acc().insert(
            QStringLiteral("insert into %1 (billcode, billstate, customerid) values (?, ?, ?)").arg(table),
            {QStringLiteral("FW%1").arg(++n), kind == 0 ? 2 : 3, customer},
            kind == 0 ? QStringLiteral("installid") : QStringLiteral("repairid"));
    }
    Answer step(Session &s, int kind, qint64 id, int action)
    {
        // The order's id is the third entry and the action the last: action 21 on installation 5
        // sends 0, 0, 5, an empty text, 1, 21.
        return call(
            s, ISRP_EditBill,
            {texts({QString::number(kind), "0", QString::number(id), "", "1", QString::number(action)}), QVariant()});
    }
    // A registered job, handled: one for the approval desk.
    qint64 handledJob()
    {
        // The job is saved in state 0, which is one step short of what the approval needs.
        const qint64 id = made(
            header(6, 0, 1, 0, "jobdetailid", "billdate,billstate,content,opid,jobtypeid,customerid",
                   QStringLiteral("'2026-06-10 09:15:02',0,'空调不制冷',57,%1,%2").arg(jobType).arg(customer), 0, 0));
        // This second save, with no columns and the last header argument set to 1, takes the job
        // from state 0 to 1, the waiting state in the test's table. The approval raced later is
        // the same request with kind 1 in place of 0.
        const Answer a = save(fx->session(), header(6, 0, 0, id, "jobdetailid", {}, {}, 0, 1));
        EXPECT_EQ(a.status, S_OK_) << a.result.value(0).toStdString() << log();
        return id;
    }
    // A reconciliation bill claiming the subsidy of one audited retail sale-out of the
    // 家电下乡 programme, partly settled at once.
    qint64 reconciliation()
    {
        // Each call makes a partner and a sale of its own, numbered by this counter, so a round
        // does not claim a sale that an earlier round's bill, left approved, has claimed already.
        static int n = 0;
        const qint64 partner = acc().insert("insert into aa_company (name, oldchangenew) values (?, 1)",
                                            {QStringLiteral("下乡办%1").arg(++n)}, "companyid");
        const qint64 sale = acc().insert(
            "insert into ss_sale (billcode, billdate, billtype, saletype, typeflag, billstate, customerid) values "
            "(?, '2026-06-01', 0, 1, 0, 1, ?)",
            {QStringLiteral("XS-DZ%1").arg(n), customer}, "saleid");
        acc().exec("insert into ss_saledetail (saleid, goodsid, qty, subsidy) values (?, ?, 1, 100)", {sale, goods});
        // The bill claims 80 of the 100 subsidy on the sale's detail row and has 30 of it paid
        // through the charge type.
        return made(header(1, 2, 1, 0, "checkaccountid",
                           "billtype,billdate,opid,companyid,payamount,chargetypeid,chargedate",
                           QStringLiteral("0,'2026-06-10',57,%1,30,%2,'2026-06-10'").arg(partner).arg(method), 1, 0),
                    row("checkaccountdetailid", "saleid,amount", QStringLiteral("%1,80").arg(sale)));
    }
    // The attendee's row of the day, open after his arrival alone.
    qint64 openAttendanceRow()
    {
        // The clock stays on one day and the attendee is the same in every round, so the row of
        // the round before has to go. Otherwise the lookup by staff id below could return that
        // one, already approved.
        acc().exec("delete from oa_checkingindetail");
        const Answer a = simple(OA_Checkingin, {"1", "0", QString::number(attendee), ""});
        EXPECT_EQ(a.status, S_OK_) << a.result.value(0).toStdString() << log();
        return acc()
            .scalar("select checkingindetailid from oa_checkingindetail where staffid = ?", {attendee})
            .toLongLong();
    }

    Answer audit(Session &s, int family, int kind, const char *key, qint64 id)
    {
        // An approval is a save of an existing bill: the id stands where a new bill passes 0, the
        // column and value lists are empty, and the last argument is 1 where made() passes 0.
        return save(s, header(family, kind, 0, id, key, {}, {}, 0, 1));
    }
    // The area and kind here are numbered differently from the family and kind of audit(): a
    // contract is approved as 9, 0 and taken back as 6, 1. Look both pairs up for a new bill; one
    // cannot be derived from the other.
    Answer unaudit(Session &s, int area, int kind, qint64 id)
    {
        // The 57 is the operator id the bills carry as opid. It is the same whichever session
        // sends the request.
        return call(
            s, AA_NoPassDelBill,
            {texts({QString::number(area), "0", QString::number(kind), QString::number(id), "57"}), QVariant()});
    }

    // The money on the accounts and what partners owe and are owed.
    QString money()
    {
        // Both sums are joined into one text, so a journal total of 30 with 100 owed by partners
        // and nothing owed to them reads 30/100. An empty table counts as 0. The text serves only
        // to be compared for equality.
        return acc().scalar("select coalesce(sum(amount), 0) from ac_accountjournal").toString() + QLatin1Char('/') +
               acc().scalar("select coalesce(sum(ar), 0) - coalesce(sum(ap), 0) from aa_company").toString();
    }

    // A bill that waits for an approval: how it is made, approved and (where it can be)
    // taken back, where it keeps its state and approver, and its approved state.
    struct Approval {
        // The name appears in the failure trace, so two rows on the same table still need
        // different names.
        const char *what;
        // These name the table and its id column for reading the result back. The key in the
        // request can differ: rebate bills are sent with cashid but read by rebateid.
        const char *table, *key;
        int waiting, approved; // the states before and after the approval
        std::function<qint64()> make;
        // Both take the session as an argument, so one entry serves either approver and the single
        // approval afterwards. An empty unapprove ends the round after the first race.
        std::function<Answer(Session &, qint64)> approve, unapprove;
        // Rows that leave these out are checked on empid and empdate. The last installation row
        // names auditid and auditdate instead, so the same audit is raced again with the other
        // pair of columns checked.
        const char *approver = "empid", *when = "empdate";
    };

    qint64 store = 0, goods = 0, provider = 0, customer = 0, salesman = 0, method = 0, jobType = 0, absence = 0,
           attendee = 0;
    std::vector<qint64> approvers;
};

// Each round leads a bill from waiting to approved, back to waiting and to approved again. Kinds
// that cannot be taken back stop after the first approval.
TEST_P(ApprovalRaces, TwoApproversAtOnceApproveABillOnceInTheWinnersName)
{
    const QString g = QString::number(goods);
    const auto registry = [&](int family, int kind, const char *key) {
        // The family, kind and key are captured by value because the returned function is called
        // long after this one has ended; references to its parameters would dangle by then.
        return [=, this](Session &s, qint64 id) { return audit(s, family, kind, key, id); };
    };
    const auto back = [&](int area, int kind) {
        return [=, this](Session &s, qint64 id) { return unaudit(s, area, kind, id); };
    };
    // The actions come in pairs, approval and its taking back: 21 and 22 for installations, 26 and
    // 27 for repairs.
    const auto desk = [&](int kind, int action) {
        return [=, this](Session &s, qint64 id) { return step(s, kind, id, action); };
    };
    // The makers capture by reference, which holds because the table is used only inside this
    // test. Most kinds go from state 0 to 1, but jobs go from 1 to 2, installations from 2 to 3
    // and repairs from 3 to 4.
    const Approval approvals[] = {
        {"采购订单", "pp_order", "orderid", 0, 1,
         [&] {
             return made(header(0, 0, 1, 0, "orderid", "billdate,opid,providerid,contractno",
                                QStringLiteral("'2026-06-10',57,%1,'HT-1'").arg(provider), 1, 0),
                         row("orderdetailid",
                             "goodsid,qty,oldprice,disc,newprice,taxrate,amount,taxamount,goodsamount,referbilltype,"
                             "referbillid",
                             g + ",2,100,1,100,0.17,1,1,1,0,0"));
         },
         registry(0, 0, "orderid"), back(0, 0)},
        {"销售订单", "ss_order", "orderid", 0, 1,
         [&] {
             // The prices agree with the discount: 100 at 0.8 gives the new price of 80.
             return made(header(1, 0, 1, 0, "orderid", "billdate,opid,customerid,contractno",
                                QStringLiteral("'2026-06-10',57,%1,'HT-1'").arg(customer), 1, 0),
                         row("orderdetailid", "goodsid,qty,oldprice,disc,newprice,taxrate,amount,taxamount,goodsamount",
                             g + ",2,100,0.8,80,0.17,1,1,1"));
         },
         registry(1, 0, "orderid"), back(1, 0)},
        {"对帐单", "ss_checkaccount", "checkaccountid", 0, 1, [&] { return reconciliation(); },
         registry(1, 2, "checkaccountid"), back(1, 2)},
        {"调拨申请单", "st_applyallot", "applyallotid", 0, 1,
         [&] {
             // The application is approved as kind 12 but taken back as kind 14, both in area 2.
             return made(header(2, 12, 1, 0, "applyallotid", "billdate,opid,billtype,filedtype,inoutstoreid",
                                QStringLiteral("'2026-06-10',57,0,0,%1").arg(store), 1, 0),
                         row("applyallotdetailid", "goodsid,qty,price,goodsamount", g + ",5,3,0"));
         },
         registry(2, 12, "applyallotid"), back(2, 14)},
        {"缺货登记", "st_shortstock", "shortstockid", 0, 1,
         [&] {
             return made(header(2, 7, 1, 0, "shortstockid", "billdate,opid,billtype", "'2026-06-10',57,0", 1, 0),
                         row("shortstockdetailid", "goodsid,qty", g + ",2"));
         },
         registry(2, 7, "shortstockid"), back(2, 7)},
        {"合同", "oa_draftcontract", "draftcontractid", 0, 1, [&] { return contract(); },
         registry(9, 0, "draftcontractid"), back(6, 1)},
        {"促销方案", "sp_promotionplan", "promotionplanid", 0, 1,
         [&] {
             return made(header(8, 0, 1, 0, "promotionplanid",
                                "billdate,opid,billtype,promotiontype,startdate,enddate,salesmanid,price,disc,remark",
                                QStringLiteral("'2026-06-01',57,0,0,'2026-06-01 00:00:00','2026-06-30 23:59:59',%1,0,1,"
                                               "'促销'")
                                    .arg(salesman),
                                1, 0),
                         row("promotionplandetailid", "goodsid,price,disc", g + ",90,1"));
         },
         registry(8, 0, "promotionplanid"), back(5, 1)},
        {"工程单（预收款）", "ep_engineering", "engineeringid", 0, 1,
         [&] {
             return made(header(7, 0, 1, 0, "engineeringid",
                                "billdate,customerid,contract,payamount,chargetypeid,chargedate,startdate,enddate",
                                QStringLiteral("'2026-06-01',%1,'HT-1',300,%2,'2026-06-01','2026-06-01','2026-09-30'")
                                    .arg(customer)
                                    .arg(method),
                                1, 0),
                         row("engineeringdetailid",
                             "storeid,goodsid,qty,newprice,amount,taxrate,taxamount,goodsamount,discamount,subsidy,"
                             "deliver",
                             QStringLiteral("%1,%2,2,500,1,0.17,1,1,0,1,0").arg(store).arg(g)));
         },
         registry(7, 0, "engineeringid"), back(4, 0)},
        {"补充返利单", "ac_rebate", "rebateid", 0, 1,
         [&] {
             // The rebate totals 100, of which 30 is paid through the charge type.
             return made(header(3, 2, 1, 0, "cashid",
                                "billtype,billdate,totalamount,payamount,opid,companyid,chargetypeid",
                                QStringLiteral("0,'2026-06-10',100,30,57,%1,%2").arg(provider).arg(method), 0, 0));
         },
         registry(3, 2, "cashid"), back(3, 2)},
        {"事务单", "oa_jobdetail", "jobdetailid", 1, 2, [&] { return handledJob(); }, registry(6, 1, "jobdetailid"),
         nullptr},
        {"缺勤", "oa_checkingindetail", "checkingindetailid", 0, 1, [&] { return openAttendanceRow(); },
         [&](Session &s, qint64 id) {
             // An absence is approved by an attendance request instead of a bill save. The 50
             // repeats the amount that prepare() stored with the absence type.
             return call(s, OA_Checkingin,
                         {texts({"2", QString::number(id), QString::number(absence), "50", "", "0"}), QVariant()});
         },
         nullptr},
        {"安装单", "is_install", "installid", 2, 3, [&] { return orderInAudit(0); }, desk(0, 21), desk(0, 22)},
        {"维修单", "rp_repair", "repairid", 3, 4, [&] { return orderInAudit(1); }, desk(1, 26), desk(1, 27)},
        {"安装单（审核时间）", "is_install", "installid", 2, 3, [&] { return orderInAudit(0); }, desk(0, 21),
         desk(0, 22), "auditid", "auditdate"},
    };

    // One crew serves all kinds and rounds, built from the approvers in the order in which the
    // answers are read below.
    Crew<Answer> crew(*fx, approvers);
    for (const Approval &k : approvals)
        for (int round = 0; round < kRounds; ++round) {
            SCOPED_TRACE(QStringLiteral("%1, round %2").arg(QString::fromUtf8(k.what)).arg(round).toStdString());
            const qint64 id = k.make();
            // An id of 0 means the bill was not made. This ends the whole test, so the kinds
            // further down the table are not run either.
            ASSERT_GT(id, 0);
            // The money is read after the bill is made and anew each round, because earlier rounds
            // leave their bills approved and their bookings in place.
            const QString before = money();
            const int lines = logLines();
            const auto state = [&] {
                return acc()
                    .scalar(QStringLiteral("select billstate from %1 where %2 = ?")
                                .arg(QLatin1String(k.table), QLatin1String(k.key)),
                            {id})
                    .toInt();
            };
            // The result is 1 only if the approver and the time are both right on this bill;
            // either one wrong gives 0.
            const auto approvedBy = [&](qint64 staff) {
                return count(QStringLiteral("select count(*) from %1 where %2 = ? and %3 = ? and %4 = ?")
                                 .arg(QLatin1String(k.table), QLatin1String(k.key), QLatin1String(k.approver),
                                      QLatin1String(k.when)),
                             {id, staff, fx->clock().now()});
            };
            const auto loserSays = [&](const std::vector<Answer> &a) {
                // This picks the answer that failed, which is meaningful only with exactly one
                // winner, so it must come after the check on their number.
                const QString m = a[0].status == S_OK_ ? a[1].result.value(0) : a[0].result.value(0);
                EXPECT_FALSE(m.isEmpty()) << told(a);
                for (const char *generic : {"保存失败！", "审核失败！", "反审核失败！", "缺勤审核失败！"})
                    EXPECT_NE(m, QString::fromUtf8(generic)) << told(a);
            };
            const auto winners = [](const std::vector<Answer> &a) {
                return int(std::count_if(a.begin(), a.end(), [](const Answer &x) { return x.status == S_OK_; }));
            };

            // Without this check, a maker that left the bill in another state would make the race
            // test something else.
            ASSERT_EQ(state(), k.waiting);
            const std::vector<Answer> approved =
                crew.run({[&](Session &s) { return k.approve(s, id); }, [&](Session &s) { return k.approve(s, id); }});
            // No winner means both were refused; two mean the bill was approved twice. Either way
            // the winner looked up below would mean nothing, so the test stops here.
            ASSERT_EQ(winners(approved), 1) << told(approved) << log();
            loserSays(approved);
            EXPECT_EQ(state(), k.approved);
            const qint64 winner = approved[0].status == S_OK_ ? approvers[0] : approvers[1];
            EXPECT_EQ(approvedBy(winner), 1) << "the winner approved it, at the server's time";
            EXPECT_EQ(logLines(), lines) << log();
            // This is kept for the comparison at the end of the round, where a single approval has
            // to reach the same figures.
            const QString booked = money();
            if (!k.unapprove)
                continue;

            // The same two operators race again, and either may win, whoever approved the bill
            // before.
            const std::vector<Answer> taken = crew.run(
                {[&](Session &s) { return k.unapprove(s, id); }, [&](Session &s) { return k.unapprove(s, id); }});
            ASSERT_EQ(winners(taken), 1) << told(taken) << log();
            loserSays(taken);
            EXPECT_EQ(state(), k.waiting);
            // Taking an approval back has to empty the approver and the time together; if one of
            // them stays filled, the count is 0.
            EXPECT_EQ(count(QStringLiteral("select count(*) from %1 where %2 = ? and %3 is null and %4 is null")
                                .arg(QLatin1String(k.table), QLatin1String(k.key), QLatin1String(k.approver),
                                     QLatin1String(k.when)),
                            {id}),
                      1);
            EXPECT_EQ(money(), before) << "what the approval booked went with it";
            EXPECT_EQ(logLines(), lines) << log();

            // The fixture's own session approves with nobody competing, which gives the measure
            // for the race: if one approval books 30 and the race had booked it twice, 60 would
            // stand against 30 here.
            const Answer again = k.approve(fx->session(), id);
            ASSERT_EQ(again.status, S_OK_) << again.result.value(0).toStdString() << log();
            EXPECT_EQ(money(), booked) << "the race booked what one approval books";
        }
}

// The whole table is run once per backend, and the backend's name becomes part of the test name.
INSTANTIATE_TEST_SUITE_P(Backends, ApprovalRaces, ::testing::Values(db::Backend::SQLite, db::Backend::PostgreSQL),
                         [](const auto &info) { return vendrel::server::testing::backendName(info.param); });

} // namespace
