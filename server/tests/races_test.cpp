// SPDX-License-Identifier: GPL-3.0-or-later
// Two clerks on the same thing at once, outside the stock and money ledgers, on both
// backends (crew.h: their calls start together, each on a session and a connection of
// its own): a member's last points redeemed by two sales audited at once or taken off
// by hand beside an audit; two new records of one code saved at once; a coupon kind
// added to a sale while it is deleted or added by another; a visit reminder confirmed
// by two; one serial number received on two units and taken out on two; one staff
// member signing on and off twice at the same second. Whatever order the calls take, where only one may win one wins
// and the other hears why in the system's words (no error-log line), the points balance never goes below 0 and is what
// its ledger sums to, no code or serial number is held twice, and a day has one attendance row.
#include "common/decimal.h"
#include "common/protocol.h"
#include "crew.h"
#include "lives.h"
#include "server/core/testing/methodtest.h"

#include <gtest/gtest.h>

#include <QDate>

#include <algorithm>

using namespace vendrel;
using namespace vendrel::server;
using crewtest::Crew;
using crewtest::told;
using livestest::header;
using livestest::row;
using vendrel::server::testing::MethodTest;
using vendrel::server::testing::texts;

namespace {

constexpr int kRounds = 6;

const QString kShort = QStringLiteral("积分不足！");
const QString kSpent = QStringLiteral("该单据的积分已使用，不能反审核！");
const QString kCodeTaken = QStringLiteral("【编号】已存在，请重新输入！");
const QString kSignedOn = QStringLiteral("今天已签到上班！");

class Races : public MethodTest {
protected:
    void prepare() override
    {
        fx->clock().set(QDateTime(QDate(2026, 12, 16), QTime(9, 30)));
        store = acc().insert("insert into aa_store (name, typeflag) values ('一仓', 0)", {}, "storeid");
        goods =
            acc().insert("insert into aa_goods (tablecode, name, sprice) values ('K1', '空调', 100)", {}, "goodsid");
        customer =
            acc().insert("insert into aa_company (name, customer, memberflag) values ('王五', 1, 1)", {}, "companyid");
        serialised =
            acc().insert("insert into aa_goods (tablecode, name, checksn) values ('X1', '洗衣机', 1)", {}, "goodsid");
        // A retail sale of the member earns a tenth of its amount due.
        acc().exec("update xt_accountset set saleinout = 0, saleintegralnorm = 0.1");
    }

    std::string log() const { return fx->errorLogLines().join('\n').toStdString(); }

    Answer save(Session &s, const QStringList &head, QStringList ins = {})
    {
        return call(s, AA_EditBill,
                    {texts(head), texts(ins << QString()), texts({QString()}), texts({QString()}), QVariant()}, 4);
    }
    // A wholesale sale of one unit at 100 that redeems points of the customer's, open.
    qint64 openSaleRedeeming(const QString &points) { return saleOfOne(1, points, 0); }
    // A retail sale of one unit at 100, audited: it earns the member 10 points.
    qint64 saleEarningTen() { return saleOfOne(0, "0", 1); }
    qint64 saleOfOne(int typeflag, const QString &points, int audit)
    {
        const Answer a =
            save(fx->session(),
                 header(1, 1, 1, 0, "saleid", "billtype,saletype,billdate,typeflag,opid,customerid",
                        QStringLiteral("0,0,'2026-12-16',%1,57,%2").arg(typeflag).arg(customer), 1, audit),
                 {row("saledetailid",
                      "goodsid,storeid,qty,oldprice,disc,newprice,taxrate,amount,goodsamount,discamount,qift,deliver,"
                      "typeflag,integral",
                      QStringLiteral("%1,%2,1,100,1,100,0,0,0,0,0,0,0,%3").arg(goods).arg(store).arg(points))});
        EXPECT_EQ(a.status, S_OK_) << a.result.value(0).toStdString() << log();
        return a.result.value(2).toLongLong();
    }
    Answer auditSale(Session &s, qint64 sale) { return save(s, header(1, 1, 0, sale, "saleid", {}, {}, 0, 1)); }
    Answer unauditSale(Session &s, qint64 sale)
    {
        return call(s, AA_NoPassDelBill, {texts({"1", "0", "1", QString::number(sale), "57"}), QVariant()});
    }
    // A manual adjustment of the customer's points: kind 0 adds, 1 takes off.
    Answer adjust(Session &s, int kind, const QString &points)
    {
        return call(s, AA_Insert3,
                    {texts({QString::number(kind), QString::number(customer), "0", "0", points, "", "", "57"})},
                    kNoResult);
    }

    // A bill row a serial bill quotes: an audited in/out bill's (code 10).
    struct Movement {
        qint64 bill = 0, line = 0;
    };
    // An audited in/out bill of one unit of the serialised goods: 0 in, 1 out.
    Movement move(int type)
    {
        const Answer a = save(fx->session(),
                              header(2, 0, 1, 0, "inoutid", "billdate,opid,billtype",
                                     QStringLiteral("'2026-12-16',57,%1").arg(type), 1, 1),
                              {row("inoutdetailid", "goodsid,storeid,qty,price,goodsamount,referbilltype",
                                   QStringLiteral("%1,%2,1,10,0,0").arg(serialised).arg(store))});
        EXPECT_EQ(a.status, S_OK_) << a.result.value(0).toStdString() << log();
        const qint64 bill = a.result.value(2).toLongLong();
        return {bill, count("select inoutdetailid from st_inoutdetail where inoutid = ?", {bill})};
    }
    static QStringList serialHeader(int type, int inserted, int updated)
    {
        return {"2",
                "9",
                "1",
                "0",
                "goodssnid",
                "billdate,opid,billtype",
                QStringLiteral("'2026-12-16',57,%1").arg(type),
                QString::number(inserted),
                QString::number(updated),
                "0",
                "57",
                "1",
                ""};
    }
    // A serial bill receiving number sn on the in movement m.
    Answer receive(Session &s, const Movement &m, const QString &sn)
    {
        return save(s, serialHeader(0, 1, 0),
                    {"inreferbilltype,inreferbillid,inreferdetailid,goodsid,sn1,sn2",
                     QStringLiteral("10,%1,%2,%3,'%4',''").arg(m.bill).arg(m.line).arg(serialised).arg(sn),
                     "goodssn1detailid=0", QString(), "goodssn1detailid"});
    }
    // A serial bill taking the record out on the out movement m.
    Answer takeOut(Session &s, const Movement &m, qint64 record)
    {
        return call(
            s, AA_EditBill,
            {texts(serialHeader(1, 0, 1)), texts({QString()}),
             texts({QStringLiteral("outreferbilltype=10,outreferbillid=%1,outreferdetailid=%2").arg(m.bill).arg(m.line),
                    QString(), QString::number(record), QStringLiteral("goodssn1detailid=%1").arg(record), QString()}),
             texts({QString()}), QVariant()},
            4);
    }

    Decimal number(const QString &sql, const QVariantList &params = {})
    {
        return Decimal::fromVariant(acc().scalar(sql, params));
    }
    Decimal balance()
    {
        return number("select coalesce(totalintegral, 0) from aa_company where companyid = ?", {customer});
    }
    Decimal ledger()
    {
        return number("select coalesce(sum(qty), 0) from aa_integraldetail where companyid = ?", {customer});
    }
    int stateOf(qint64 sale) { return acc().scalar("select billstate from ss_sale where saleid = ?", {sale}).toInt(); }

    qint64 store = 0, goods = 0, serialised = 0, customer = 0;
};

// A member's last points, spent twice at once: by two sales redeeming all of them,
// audited together, or by one such audit beside a manual take-off of them all, or by
// two take-offs, or by such an audit beside the un-audit of the sale that earned them.
// One spends them, the other is refused (a sale as short of points, the un-audit as of
// points spent) and writes nothing (its sale stays as it was); the balance is 0 and
// its ledger sums to it.
TEST_P(Races, AMembersLastPointsAreSpentOnceWhenTwoSpendThemAtOnce)
{
    enum class Spend { Audit, TakeOff, Unaudit };
    const struct {
        const char *what;
        Spend first, second;
    } cases[] = {
        {"two sales audited at once", Spend::Audit, Spend::Audit},
        {"an audit beside a take-off", Spend::Audit, Spend::TakeOff},
        {"a take-off beside an audit", Spend::TakeOff, Spend::Audit},
        {"two take-offs", Spend::TakeOff, Spend::TakeOff},
        {"the earning sale's un-audit beside an audit", Spend::Unaudit, Spend::Audit},
        {"an audit beside the earning sale's un-audit", Spend::Audit, Spend::Unaudit},
    };
    Crew<Answer> crew(*fx, 2, fx->session().operatorId);
    for (const auto &c : cases)
        for (int round = 0; round < kRounds; ++round) {
            SCOPED_TRACE(QStringLiteral("%1, round %2").arg(QString::fromLatin1(c.what)).arg(round).toStdString());
            const Spend spends[] = {c.first, c.second};
            const bool earned = c.first == Spend::Unaudit || c.second == Spend::Unaudit;
            const qint64 earning = earned ? saleEarningTen() : 0;
            if (!earned)
                ASSERT_EQ(adjust(fx->session(), 0, "10").status, S_OK_) << log();
            ASSERT_EQ(balance().toString(), QStringLiteral("10"));
            const int logBefore = logLines();
            qint64 sales[2] = {};
            std::vector<Crew<Answer>::Job> jobs;
            for (int i = 0; i < 2; ++i) {
                switch (spends[i]) {
                case Spend::Audit: {
                    const qint64 sale = sales[i] = openSaleRedeeming("10");
                    jobs.push_back([this, sale](Session &s) { return auditSale(s, sale); });
                    break;
                }
                case Spend::TakeOff:
                    jobs.push_back([this](Session &s) { return adjust(s, 1, "10"); });
                    break;
                case Spend::Unaudit:
                    sales[i] = earning;
                    jobs.push_back([this, earning](Session &s) { return unauditSale(s, earning); });
                    break;
                }
            }
            const std::vector<Answer> answers = crew.run(jobs);
            const int won =
                int(std::count_if(answers.begin(), answers.end(), [](const Answer &a) { return a.status == S_OK_; }));
            ASSERT_EQ(won, 1) << told(answers) << log();
            const int lost = answers[0].status == S_OK_ ? 1 : 0;
            // The manual adjustment answers its status only. A refused audit leaves its
            // sale open, a refused un-audit its sale audited.
            const bool unaudit = spends[lost] == Spend::Unaudit;
            if (sales[lost]) {
                EXPECT_EQ(answers[lost].result.value(0).toStdString(), (unaudit ? kSpent : kShort).toStdString())
                    << told(answers);
                EXPECT_EQ(stateOf(sales[lost]), unaudit ? 1 : 0) << "the refused call left its sale as it was";
            }
            if (sales[1 - lost])
                EXPECT_EQ(stateOf(sales[1 - lost]), spends[1 - lost] == Spend::Unaudit ? 0 : 1);
            EXPECT_EQ(balance().toString(), QStringLiteral("0"));
            EXPECT_EQ(ledger().toString(), QStringLiteral("0"));
            EXPECT_EQ(logLines(), logBefore) << log();
        }
}

// Two new records of one code saved at once through the generic insert (the quick add
// of a customer or goods, a staff member's record, a coupon kind of one name): one is
// saved, the other is told the code is on file, and the code is held by one record.
TEST_P(Races, TwoNewRecordsOfOneCodeSavedAtOnceAreOne)
{
    // The code in the column named; a coupon kind is known by its name, which the
    // editor's duplicate condition looks for.
    const struct {
        const char *table, *key, *column, *columns, *values, *duplicate, *caption;
    } cases[] = {
        {"aa_goods", "goodsid", "tablecode", "tablecode,name", "'%1','冰箱'", "", ""},
        {"aa_company", "companyid", "tablecode", "tablecode,name,customer", "'%1','李四',1", "", ""},
        {"aa_staff", "staffid", "tablecode", "tablecode,name", "'%1','张三'", "", ""},
        {"aa_volumediscount", "volumediscountid", "name", "name,price", "'%1',10", "name='%1'", "名称"},
    };
    Crew<Answer> crew(*fx, 2, fx->session().operatorId);
    for (const auto &c : cases)
        for (int round = 0; round < kRounds; ++round) {
            SCOPED_TRACE(QStringLiteral("%1, round %2").arg(QString::fromLatin1(c.table)).arg(round).toStdString());
            const QString code = QStringLiteral("R%1").arg(round);
            const QString duplicate = QString::fromLatin1(c.duplicate);
            const QStringList request{
                QString::fromLatin1(c.table),          QString::fromLatin1(c.columns),
                QString::fromUtf8(c.values).arg(code), duplicate.isEmpty() ? duplicate : duplicate.arg(code),
                QString::fromUtf8(c.caption),          QString::fromLatin1(c.key)};
            const QString taken = *c.caption
                                      ? QStringLiteral("【%1】已存在，请重新输入！").arg(QString::fromUtf8(c.caption))
                                      : kCodeTaken;
            const int logBefore = logLines();
            const auto insert = [&](Session &s) { return call(s, AA_Insert1, {texts(request), QVariant()}); };
            const std::vector<Answer> answers = crew.run({insert, insert});
            const int won =
                int(std::count_if(answers.begin(), answers.end(), [](const Answer &a) { return a.status == S_OK_; }));
            EXPECT_EQ(won, 1) << told(answers) << log();
            const int lost = answers[0].status == S_OK_ ? 1 : 0;
            EXPECT_EQ(answers[lost].result.value(0).toStdString(), taken.toStdString()) << told(answers);
            EXPECT_EQ(count(QStringLiteral("select count(*) from %1 where %2 = ?")
                                .arg(QString::fromLatin1(c.table), QString::fromLatin1(c.column)),
                            {code}),
                      1);
            EXPECT_EQ(logLines(), logBefore) << log();
        }
}

// One staff member signs on twice at the same second (two terminals, or a double tap),
// then off twice: one sign-on is taken and the other told he has signed on today, both
// sign-offs are taken (a later one would replace the end time); the day has one row,
// holding the one start and end time.
TEST_P(Races, SigningTwiceAtTheSameSecondKeepsOneRowForTheDay)
{
    for (int week = 0; week < 5; ++week)
        acc().exec("insert into oa_checkingin_time (week, starttime, endtime) values (?, '09:00:00', '17:00:00')",
                   {week});
    Crew<Answer> crew(*fx, 2, fx->session().operatorId);
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE(round);
        const qint64 staff =
            acc().insert("insert into aa_staff (tablecode, name, checkingin, useflag) values (?, ?, 1, 0)",
                         {QStringLiteral("Q%1").arg(round), QStringLiteral("员工%1").arg(round)}, "staffid");
        const int logBefore = logLines();
        for (const int kind : {0, 1}) {
            fx->clock().set(QDateTime(QDate(2026, 12, 16), kind == 0 ? QTime(8, 55) : QTime(17, 5)));
            const auto sign = [&](Session &s) {
                return call(s, OA_Checkingin,
                            {texts({"1", QString::number(kind), QString::number(staff), QString()}), QVariant()});
            };
            const std::vector<Answer> answers = crew.run({sign, sign});
            if (kind == 1) {
                for (const Answer &a : answers)
                    EXPECT_EQ(a.status, S_OK_) << told(answers) << log();
                continue;
            }
            const int won =
                int(std::count_if(answers.begin(), answers.end(), [](const Answer &a) { return a.status == S_OK_; }));
            EXPECT_EQ(won, 1) << told(answers) << log();
            const int lost = answers[0].status == S_OK_ ? 1 : 0;
            EXPECT_EQ(answers[lost].result.value(0).toStdString(), kSignedOn.toStdString()) << told(answers);
        }
        const RowPacket day =
            acc().query("select starttime, endtime, billstate from oa_checkingindetail where staffid=?", {staff});
        ASSERT_EQ(day.rows.size(), 1);
        EXPECT_EQ(day.value(0, "starttime").toString(), QStringLiteral("08:55:00"));
        EXPECT_EQ(day.value(0, "endtime").toString(), QStringLiteral("17:05:00"));
        EXPECT_EQ(day.value(0, "billstate").toInt(), 1);
        EXPECT_EQ(logLines(), logBefore) << log();
    }
}

// Two clerks make one month's salaries at the same moment (the first time, and again):
// both are told it is done, the month holds one row per staff member, with the base pay
// of his record, and no error is logged.
TEST_P(Races, TwoClerksMakingOneMonthsSalariesAtOnceLeaveOneRowEach)
{
    Crew<Answer> crew(*fx, 2, fx->session().operatorId);
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE(round);
        const int month = round / 2 + 1; // each month made twice over
        for (int n = 0; n < 3; ++n)
            acc().exec(
                "insert into aa_staff (tablecode, name, useflag, absepay) values (?, ?, 0, ?)",
                {QStringLiteral("S%1-%2").arg(round).arg(n), QStringLiteral("职员%1-%2").arg(round).arg(n), 1000 + n});
        const int logBefore = logLines();
        const auto make = [&](Session &s) { return call(s, OA_CreateSalary, {2026, month}, kNoResult); };
        const std::vector<Answer> answers = crew.run({make, make});
        for (const Answer &a : answers)
            EXPECT_EQ(a.status, S_OK_) << told(answers) << log();
        const qint64 staff = count("select count(*) from aa_staff where useflag=0");
        EXPECT_EQ(count("select count(*) from oa_salary where iyear=2026 and imonth=?", {month}), staff);
        EXPECT_EQ(count("select count(*) from oa_salary o join aa_staff s on s.staffid=o.staffid "
                        "where o.iyear=2026 and o.imonth=? and o.absepay=coalesce(s.absepay, 0)",
                        {month}),
                  staff);
        EXPECT_EQ(logLines(), logBefore) << log();
    }
}

// A coupon kind on an open sale, two clerks at once: the kind deleted while a line of
// it is added (the line first and the kind is held back as in use, or the kind gone
// first and the line refused), and one kind added to the bill by two (one line, the
// other told it is there). No line names a kind that is gone.
TEST_P(Races, ACouponKindIsOnASaleOnceAndNeverGoneFromUnderIt)
{
    Crew<Answer> crew(*fx, 2, fx->session().operatorId);
    for (const bool deleted : {true, false})
        for (int round = 0; round < kRounds; ++round) {
            SCOPED_TRACE(
                QStringLiteral("%1, round %2").arg(deleted ? "deleted" : "added twice").arg(round).toStdString());
            const qint64 sale = openSaleRedeeming("0");
            const qint64 coupon = acc().insert("insert into aa_volumediscount (name, price) values (?, 10)",
                                               {QStringLiteral("券%1%2").arg(deleted).arg(round)}, "volumediscountid");
            const int logBefore = logLines();
            const auto add = [&](Session &s) {
                return call(s, DP_EditBill2,
                            {texts({"21", QString::number(sale), "57"}), texts({"1"}),
                             texts({"volumediscountid", QString::number(coupon), "salevolumeid=0", "", "salevolumeid"}),
                             texts({"0"}), texts({}), texts({"0"}), texts({}), QVariant()});
            };
            const auto remove = [&](Session &s) {
                return call(
                    s, AA_Delete1,
                    {texts({"aa_volumediscount", QStringLiteral("volumediscountid=%1").arg(coupon)}), QVariant()});
            };
            const std::vector<Answer> answers = crew.run({add, deleted ? Crew<Answer>::Job(remove) : add});
            const int won =
                int(std::count_if(answers.begin(), answers.end(), [](const Answer &a) { return a.status == S_OK_; }));
            EXPECT_EQ(won, 1) << told(answers) << log();
            const qint64 kinds = count("select count(*) from aa_volumediscount where volumediscountid = ?", {coupon});
            const qint64 onSale = count("select count(*) from ss_salevolume where saleid = ?", {sale});
            if (!deleted) {
                const int lost = answers[0].status == S_OK_ ? 1 : 0;
                EXPECT_EQ(answers[lost].result.value(0), QStringLiteral("该优惠劵已存在，不能重复添加！"))
                    << told(answers);
                EXPECT_EQ(onSale, 1);
            } else if (answers[0].status == S_OK_) {
                EXPECT_EQ(answers[1].result.value(0), QStringLiteral("该记录已在【销售单】中使用，不能删除！"))
                    << told(answers);
                EXPECT_EQ(kinds, 1);
                EXPECT_EQ(onSale, 1);
            } else {
                EXPECT_EQ(answers[0].result.value(0), QStringLiteral("该优惠劵不存在，请重新选择！")) << told(answers);
                EXPECT_EQ(kinds, 0);
                EXPECT_EQ(onSale, 0);
            }
            EXPECT_EQ(count("select count(*) from ss_salevolume l where not exists (select 1 from aa_volumediscount v "
                            "where v.volumediscountid = l.volumediscountid)"),
                      0);
            EXPECT_EQ(logLines(), logBefore) << log();
        }
}

// One visit reminder confirmed by two clerks at once, each with his own opinion: one
// confirms it and the other is told it is confirmed; the reminder holds the winner's
// opinion, once.
TEST_P(Races, AVisitReminderIsConfirmedOnce)
{
    Crew<Answer> crew(*fx, 2, fx->session().operatorId);
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE(round);
        const qint64 reminder =
            acc().insert("insert into aa_callconfirm (billtype, customerid, billcode, awoke, reminddate) values "
                         "(1, ?, ?, 0, ?)",
                         {customer, QStringLiteral("CX%1").arg(round), QDateTime(QDate(2026, 12, 16), QTime(0, 0))},
                         "callconfirmid");
        const int logBefore = logLines();
        const auto confirm = [&](const QString &opinion) {
            return [&, opinion](Session &s) {
                const QString own = QStringLiteral("callconfirmid=%1").arg(reminder);
                return call(s, AA_Update1,
                            {texts({"aa_callconfirm", QStringLiteral("opinion='%1',awoke=1").arg(opinion), own,
                                    "callconfirmid<0", own, "0"}),
                             QVariant()});
            };
        };
        const QString opinions[] = {QStringLiteral("已上门"), QStringLiteral("电话回访")};
        const std::vector<Answer> answers = crew.run({confirm(opinions[0]), confirm(opinions[1])});
        const int won =
            int(std::count_if(answers.begin(), answers.end(), [](const Answer &a) { return a.status == S_OK_; }));
        ASSERT_EQ(won, 1) << told(answers) << log();
        const int lost = answers[0].status == S_OK_ ? 1 : 0;
        EXPECT_EQ(answers[lost].result.value(0), QStringLiteral("该拜访已确认，请刷新后重试！")) << told(answers);
        const RowPacket r =
            acc().query("select awoke, opinion from aa_callconfirm where callconfirmid = ?", {reminder});
        EXPECT_EQ(r.value(0, "awoke").toInt(), 1);
        EXPECT_EQ(r.value(0, "opinion").toString(), opinions[1 - lost]);
        EXPECT_EQ(logLines(), logBefore) << log();
    }
}

// One serial number received on two units at once, each by a serial bill of its own,
// then that unit taken out on two outgoing movements at once: one bill receives it and
// the other is told it is on file; one takes it out and the other is told it has gone
// out. One record holds the number, out on the winner's movement.
TEST_P(Races, OneSerialNumberIsReceivedOnceAndGoesOutOnce)
{
    Crew<Answer> crew(*fx, 2, fx->session().operatorId);
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE(round);
        const QString sn = QStringLiteral("SN%1").arg(round);
        const int logBefore = logLines();
        const Movement in[] = {move(0), move(0)};
        std::vector<Answer> answers = crew.run(
            {[&](Session &s) { return receive(s, in[0], sn); }, [&](Session &s) { return receive(s, in[1], sn); }});
        int won = int(std::count_if(answers.begin(), answers.end(), [](const Answer &a) { return a.status == S_OK_; }));
        ASSERT_EQ(won, 1) << told(answers) << log();
        int lost = answers[0].status == S_OK_ ? 1 : 0;
        EXPECT_EQ(answers[lost].result.value(0), QStringLiteral("序列号【%1】已存在！").arg(sn)) << told(answers);
        ASSERT_EQ(count("select count(*) from st_goodssn1detail where sn1 = ?", {sn}), 1);
        const qint64 record = count("select goodssn1detailid from st_goodssn1detail where sn1 = ?", {sn});
        EXPECT_EQ(count("select inreferbillid from st_goodssn1detail where goodssn1detailid = ?", {record}),
                  in[1 - lost].bill);

        const Movement out[] = {move(1), move(1)};
        answers = crew.run({[&](Session &s) { return takeOut(s, out[0], record); },
                            [&](Session &s) { return takeOut(s, out[1], record); }});
        won = int(std::count_if(answers.begin(), answers.end(), [](const Answer &a) { return a.status == S_OK_; }));
        ASSERT_EQ(won, 1) << told(answers) << log();
        lost = answers[0].status == S_OK_ ? 1 : 0;
        EXPECT_EQ(answers[lost].result.value(0), QStringLiteral("序列号【%1】已出库！").arg(sn)) << told(answers);
        const RowPacket r =
            acc().query("select billstate, outreferbillid from st_goodssn1detail where goodssn1detailid = ?", {record});
        EXPECT_EQ(r.value(0, "billstate").toInt(), 1);
        EXPECT_EQ(r.value(0, "outreferbillid").toLongLong(), out[1 - lost].bill);
        EXPECT_EQ(count("select count(*) from st_goodssn"), 2 * (round + 1)) << "the refused bills left nothing";
        EXPECT_EQ(logLines(), logBefore) << log();
    }
}

INSTANTIATE_TEST_SUITE_P(Backends, Races, ::testing::Values(db::Backend::SQLite, db::Backend::PostgreSQL),
                         [](const auto &info) { return vendrel::server::testing::backendName(info.param); });

} // namespace
