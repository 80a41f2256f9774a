// SPDX-License-Identifier: GPL-3.0-or-later
// Clerks at one transfer, or at one transfer application's row, at the same time, on
// both backends: sessions of their own on threads call the real bill methods together,
// released by one barrier. A transfer audited by two, or audited while another deletes
// it; two transfers that together quote more than the row holds open, saved open or
// audited at once; a transfer quoting the row while 终止 closes it; a transfer quoting it
// while the application is un-audited. Whichever comes first wins, the other gets its
// own refusal and leaves nothing behind, no call writes an error-log line, the row never
// counts more quoted and closed than it holds, and stock moves once.
#include "common/protocol.h"
#include "crew.h"
#include "lives.h"
#include "server/core/stockledger.h"
#include "server/core/testing/methodtest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

using namespace vendrel;
using namespace vendrel::server;
using crewtest::told;
using livestest::header;
using livestest::row;
using vendrel::server::testing::MethodTest;
using vendrel::server::testing::texts;

namespace {

constexpr int kRounds = 8;

class TransferRaces : public MethodTest {
protected:
    using Job = std::function<Answer(Session &)>;

    void prepare() override
    {
        admin = fx->session().operatorId;
        storeA = acc().insert("insert into aa_store (name, typeflag) values ('甲仓', 0)", {}, "storeid");
        storeB = acc().insert("insert into aa_store (name, typeflag) values ('乙仓', 0)", {}, "storeid");
        goods = acc().insert("insert into aa_goods (tablecode, name) values ('K1', '空调')", {}, "goodsid");
        const Answer a =
            save(fx->session(), header(2, 0, 1, 0, "inoutid", "billdate,opid,billtype", "'2026-06-01',57,0", 1, 1),
                 row("inoutdetailid", "goodsid,storeid,qty,price,goodsamount,referbilltype",
                     QStringLiteral("%1,%2,100,10,0,0").arg(goods).arg(storeA)));
        ASSERT_EQ(a.status, S_OK_) << a.result.value(0).toStdString() << log().toStdString();
    }

    Answer save(Session &s, const QStringList &head, QStringList ins = {})
    {
        return call(s, AA_EditBill,
                    {texts(head), texts(ins << QString()), texts({QString()}), texts({QString()}), QVariant()}, 4);
    }
    // An audited application for 乙仓 to receive 5.
    qint64 auditedApplication()
    {
        const Answer a =
            save(fx->session(),
                 header(2, 12, 1, 0, "applyallotid", "billdate,opid,billtype,filedtype,inoutstoreid",
                        QStringLiteral("'2026-06-01',57,0,0,%1").arg(storeB), 1, 1),
                 row("applyallotdetailid", "goodsid,qty,price,goodsamount", QStringLiteral("%1,5,0,0").arg(goods)));
        EXPECT_EQ(a.status, S_OK_) << a.result.value(0).toStdString() << log().toStdString();
        return acc()
            .scalar("select applyallotdetailid from st_applyallotdetail where applyallotid = ?",
                    {a.result.value(2).toLongLong()})
            .toLongLong();
    }
    // A transfer from 甲仓 to 乙仓 of qty quoting the application row.
    Answer quote(Session &s, qint64 applicationRow, const char *qty, int audit)
    {
        return save(s,
                    header(2, 1, 1, 0, "allotid", "billdate,opid,billtype,outstoreid,instoreid",
                           QStringLiteral("'2026-06-02',57,0,%1,%2").arg(storeA).arg(storeB), 1, audit),
                    row("allotdetailid", "goodsid,qty,price,goodsamount,referbilltype,referbillid",
                        QStringLiteral("%1,%2,0,0,1,%3").arg(goods).arg(QString::fromLatin1(qty)).arg(applicationRow)));
    }
    Answer close(Session &s, qint64 applicationRow)
    {
        return call(s, AA_Update1,
                    {texts({"st_applyallotdetail", "escqty=notqty", "", "",
                            QStringLiteral("applyallotdetailid=%1").arg(applicationRow), "0", ""}),
                     QVariant()});
    }
    Answer unaudit(Session &s, qint64 applicationRow)
    {
        const qint64 application =
            acc()
                .scalar("select applyallotid from st_applyallotdetail where applyallotdetailid = ?", {applicationRow})
                .toLongLong();
        return call(s, AA_NoPassDelBill, {texts({"2", "0", "14", QString::number(application), "57"}), QVariant()});
    }

    Decimal figure(const QString &sql, const QVariantList &params = {})
    {
        return Decimal::fromVariant(acc().scalar(sql, params));
    }
    Decimal of(const char *column, qint64 applicationRow)
    {
        return figure(QStringLiteral("select %1 from st_applyallotdetail where applyallotdetailid = ?")
                          .arg(QString::fromLatin1(column)),
                      {applicationRow});
    }
    // What the transfers' rows quote of the application row.
    Decimal quotedByTransfers(qint64 applicationRow)
    {
        return figure("select coalesce(sum(qty), 0) from st_allotdetail where referbilltype = 1 and referbillid = ?",
                      {applicationRow});
    }
    Decimal stockOf(qint64 store)
    {
        return figure("select coalesce(sum(stock), 0) from aa_partstore where goodsid = ? and storeid = ?",
                      {goods, store});
    }
    QString log() const { return fx->errorLogLines().join('\n'); }
    static int winners(const std::vector<Answer> &answers)
    {
        return int(std::count_if(answers.begin(), answers.end(), [](const Answer &a) { return a.status == S_OK_; }));
    }

    qint64 admin = 0, storeA = 0, storeB = 0, goods = 0;
};

// A transfer audited by two at once moves once, the other told it is audited; audited
// while another deletes it, either the audit moves it and the delete is refused, or it
// is gone and the audit finds no bill.
TEST_P(TransferRaces, ATransferAuditedByTwoOrAuditedAndDeletedMovesOnce)
{
    crewtest::Crew<Answer> crew(*fx, 2, admin);
    const auto audit = [&](Session &s, qint64 id) { return save(s, header(2, 1, 0, id, "allotid", {}, {}, 0, 1)); };
    const auto remove = [&](Session &s, qint64 id) {
        return call(s, AA_NoPassDelBill, {texts({"2", "1", "1", QString::number(id), "57"}), QVariant()});
    };
    for (const bool deleting : {false, true})
        for (int round = 0; round < kRounds; ++round) {
            SCOPED_TRACE(QStringLiteral("%1, round %2")
                             .arg(deleting ? "audited and deleted" : "audited by two")
                             .arg(round)
                             .toStdString());
            const Answer made = save(fx->session(),
                                     header(2, 1, 1, 0, "allotid", "billdate,opid,billtype,outstoreid,instoreid",
                                            QStringLiteral("'2026-06-02',57,0,%1,%2").arg(storeA).arg(storeB), 1, 0),
                                     row("allotdetailid", "goodsid,qty,price,goodsamount,referbilltype,referbillid",
                                         QStringLiteral("%1,2,0,0,0,0").arg(goods)));
            ASSERT_EQ(made.status, S_OK_) << made.result.value(0).toStdString();
            const qint64 id = made.result.value(2).toLongLong();
            const Decimal outBefore = stockOf(storeA), inBefore = stockOf(storeB);
            const int logBefore = logLines();
            const std::vector<Answer> answers =
                crew.run({[&](Session &s) { return audit(s, id); },
                          [&](Session &s) { return deleting ? remove(s, id) : audit(s, id); }});
            ASSERT_EQ(winners(answers), 1) << told(answers);
            const int state = int(count("select coalesce(max(billstate), -1) from st_allot where allotid = ?", {id}));
            const bool moved = state == 1;
            if (!deleting)
                EXPECT_EQ((answers[0].status == S_OK_ ? answers[1] : answers[0]).result.value(0),
                          QStringLiteral("单据已审核！"));
            else if (answers[0].status == S_OK_)
                EXPECT_EQ(answers[1].result.value(0), QStringLiteral("单据已审核，不能删除！"));
            else
                EXPECT_EQ(answers[0].result.value(0), QStringLiteral("单据不存在，请刷新后重试！"));
            EXPECT_EQ(state, !deleting || answers[0].status == S_OK_ ? 1 : -1);
            const Decimal two = moved ? Decimal::parse(u"2") : Decimal();
            EXPECT_EQ(stockOf(storeA).toString(), (outBefore - two).toString());
            EXPECT_EQ(stockOf(storeB).toString(), (inBefore + two).toString());
            EXPECT_EQ(count("select count(*) from st_stockjournal where family = 2 and kind = 1 and billid = ?", {id}),
                      moved ? 2 : 0);
            EXPECT_EQ(logLines(), logBefore) << log().toStdString();
            ASSERT_EQ(stock::check(acc()), QStringList());
        }
}

// Two transfers of 3 each quoting a row that holds 5 open: one takes its 3, the other is
// told what is left and leaves no bill; audited at once, the 3 move once.
TEST_P(TransferRaces, TwoTransfersNeverQuoteMoreThanTheRowHoldsOpen)
{
    crewtest::Crew<Answer> crew(*fx, 2, admin);
    for (const int audit : {0, 1})
        for (int round = 0; round < kRounds; ++round) {
            SCOPED_TRACE(
                QStringLiteral("%1, round %2").arg(audit ? "audited at once" : "saved open").arg(round).toStdString());
            const qint64 applicationRow = auditedApplication();
            ASSERT_GT(applicationRow, 0);
            const qint64 transfers = count("select count(*) from st_allot");
            const Decimal outBefore = stockOf(storeA), inBefore = stockOf(storeB);
            const int logBefore = logLines();
            const std::vector<Answer> answers =
                crew.run({[&](Session &s) { return quote(s, applicationRow, "3", audit); },
                          [&](Session &s) { return quote(s, applicationRow, "3", audit); }});
            ASSERT_EQ(winners(answers), 1) << told(answers);
            const Answer &loser = answers[0].status == S_OK_ ? answers[1] : answers[0];
            EXPECT_EQ(loser.result.value(0), QStringLiteral("产品【空调】的数量超过调拨申请的未调拨数量(2)！"))
                << told(answers);
            EXPECT_EQ(count("select count(*) from st_allot"), transfers + 1);
            EXPECT_EQ(of("referqty", applicationRow).toString(), QStringLiteral("3"));
            EXPECT_EQ(of("notqty", applicationRow).toString(), QStringLiteral("2"));
            EXPECT_EQ(quotedByTransfers(applicationRow).toString(), QStringLiteral("3"));
            const Decimal moved = audit ? Decimal::parse(u"3") : Decimal();
            EXPECT_EQ(stockOf(storeA).toString(), (outBefore - moved).toString());
            EXPECT_EQ(stockOf(storeB).toString(), (inBefore + moved).toString());
            EXPECT_EQ(logLines(), logBefore) << log().toStdString();
            ASSERT_EQ(stock::check(acc()), QStringList());
        }
}

// A transfer quoting 3 of the row while 终止 closes it: the transfer first leaves 2 to
// close; 终止 first closes all 5 and the transfer is told the row is done.
TEST_P(TransferRaces, AQuoteAndTheClosingOfItsRowOneAfterTheOther)
{
    crewtest::Crew<Answer> crew(*fx, 2, admin);
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE(round);
        const qint64 applicationRow = auditedApplication();
        ASSERT_GT(applicationRow, 0);
        const int logBefore = logLines();
        const std::vector<Answer> answers = crew.run({[&](Session &s) { return quote(s, applicationRow, "3", 0); },
                                                      [&](Session &s) { return close(s, applicationRow); }});
        EXPECT_EQ(answers[1].status, S_OK_) << told(answers);
        if (answers[0].status == S_OK_) {
            EXPECT_EQ(of("referqty", applicationRow).toString(), QStringLiteral("3"));
            EXPECT_EQ(of("escqty", applicationRow).toString(), QStringLiteral("2"));
        } else {
            EXPECT_TRUE(answers[0].result.value(0).contains(QStringLiteral("已完成或已终止"))) << told(answers);
            EXPECT_EQ(of("referqty", applicationRow).toString(), QStringLiteral("0"));
            EXPECT_EQ(of("escqty", applicationRow).toString(), QStringLiteral("5"));
        }
        EXPECT_EQ(quotedByTransfers(applicationRow), of("referqty", applicationRow));
        EXPECT_EQ(logLines(), logBefore) << log().toStdString();
    }
}

// A transfer quoting the row while its application is un-audited: the un-audit first
// leaves the transfer quoting a row of an unaudited application, refused; the transfer
// first keeps the application audited.
TEST_P(TransferRaces, AQuoteAndTheUnauditOfItsApplicationOneAfterTheOther)
{
    crewtest::Crew<Answer> crew(*fx, 2, admin);
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE(round);
        const qint64 applicationRow = auditedApplication();
        ASSERT_GT(applicationRow, 0);
        const int logBefore = logLines();
        const std::vector<Answer> answers = crew.run({[&](Session &s) { return quote(s, applicationRow, "3", 0); },
                                                      [&](Session &s) { return unaudit(s, applicationRow); }});
        ASSERT_EQ(winners(answers), 1) << told(answers);
        const int state = int(count("select h.billstate from st_applyallot h join st_applyallotdetail d on "
                                    "d.applyallotid = h.applyallotid where d.applyallotdetailid = ?",
                                    {applicationRow}));
        if (answers[0].status == S_OK_) {
            EXPECT_EQ(answers[1].result.value(0), QStringLiteral("该申请单已被调拨单引用，不能反审核！"));
            EXPECT_EQ(state, 1);
            EXPECT_EQ(of("referqty", applicationRow).toString(), QStringLiteral("3"));
        } else {
            EXPECT_EQ(answers[0].result.value(0), QStringLiteral("引用的调拨申请明细不存在或不符！"));
            EXPECT_EQ(state, 0);
            EXPECT_EQ(of("referqty", applicationRow).toString(), QStringLiteral("0"));
        }
        EXPECT_EQ(quotedByTransfers(applicationRow), of("referqty", applicationRow));
        EXPECT_EQ(logLines(), logBefore) << log().toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Backends, TransferRaces, ::testing::Values(db::Backend::SQLite, db::Backend::PostgreSQL),
                         [](const auto &info) { return vendrel::server::testing::backendName(info.param); });

} // namespace
