// SPDX-License-Identifier: GPL-3.0-or-later
// Two clerks on one job at once, on both backends: two handlers with advices of their
// own, an approver and a clerk deleting. One wins and the job holds what he did alone
// (his advice and result type, him as the handler at the server's time); the other hears
// why in the system's words, no failure's default text and no error-log line.
#include "common/protocol.h"
#include "crew.h"
#include "server/core/testing/methodtest.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace vendrel;
using namespace vendrel::server;
using crewtest::Crew;
using crewtest::told;
using vendrel::server::testing::MethodTest;
using vendrel::server::testing::texts;

namespace {

// Either side may win a round, so each test repeats its race on a freshly registered job and
// accepts both outcomes.
constexpr int kRounds = 3;

// Index i ties a test's data together: session i works as clerks[i] and its answer is a[i], so the
// winner's index also finds his advice and result type.
class JobRaces : public MethodTest {
protected:
    void prepare() override
    {
        // The clock is set by hand, which lets a handled job's resultdate be compared for equality
        // with clock().now().
        fx->clock().set(QDateTime(QDate(2026, 6, 10), QTime(12, 0)));
        jobType = acc().insert("insert into aa_jobtype (name) values ('投诉')", {}, "jobtypeid");
        customer = acc().insert("insert into aa_company (name, customer) values ('王五', 1)", {}, "companyid");
        results = {acc().insert("insert into aa_telresult (name) values ('已解决')", {}, "telresultid"),
                   acc().insert("insert into aa_telresult (name) values ('未解决')", {}, "telresultid")};
        clerks = {operatorWith({}, QStringLiteral("甲")), operatorWith({}, QStringLiteral("乙"))};
    }
    // AA_EditBill of family 6 for the kind's step on a job: 0 handle (with its change
    // text), 1 approve, 2 delete.
    Answer step(Session &s, int kind, qint64 id, const QString &change = {})
    {
        // The third field is 2 when a change text goes along and 0 when the step stands alone. The
        // twelfth is 1 here, which takes the step; registered() sends 0 there and the job stays in
        // state 0.
        const QStringList head = {"6",
                                  QString::number(kind),
                                  change.isEmpty() ? "0" : "2",
                                  QString::number(id),
                                  "jobdetailid",
                                  "",
                                  change,
                                  "0",
                                  "0",
                                  "0",
                                  "1",
                                  "1",
                                  ""};
        return call(s, AA_EditBill,
                    {texts(head), texts({QString()}), texts({QString()}), texts({QString()}), QVariant()}, 4);
    }
    // Saves a new job in state 0 on the fixture's session and returns its id, the third text of
    // the answer. A refusal is recorded but doesn't stop the test.
    qint64 registered()
    {
        const QStringList head = {
            "6",
            "0",
            "1",
            "0",
            "jobdetailid",
            "billdate,billstate,content,opid,jobtypeid,customerid",
            QStringLiteral("'2026-06-10 09:15:02',0,'空调不制冷',1,%1,%2").arg(jobType).arg(customer),
            "0",
            "0",
            "0",
            "1",
            "0",
            ""};
        const Answer a = call(fx->session(), AA_EditBill,
                              {texts(head), texts({QString()}), texts({QString()}), texts({QString()}), QVariant()}, 4);
        EXPECT_EQ(a.status, S_OK_) << a.result.value(0).toStdString() << log();
        return a.result.value(2).toLongLong();
    }
    // The column name is put into the SQL as text, since a name can't be bound; the id is bound.
    QVariant jobValue(qint64 id, const char *column)
    {
        return acc().scalar(
            QStringLiteral("select %1 from oa_jobdetail where jobdetailid = ?").arg(QLatin1String(column)), {id});
    }
    // Index of the one answer that succeeded, or -1 when none or both did. An accepted and a
    // refused answer give 0, two accepted ones -1.
    static int winner(const std::vector<Answer> &a)
    {
        if (std::count_if(a.begin(), a.end(), [](const Answer &x) { return x.status == S_OK_; }) != 1)
            return -1;
        return a[0].status == S_OK_ ? 0 : 1;
    }
    std::string log() const { return fx->errorLogLines().join('\n').toStdString(); }

    qint64 jobType = 0, customer = 0;
    std::vector<qint64> results, clerks;
};

TEST_P(JobRaces, TwoHandlersAtOnceOneAdviceStands)
{
    Crew<Answer> crew(*fx, clerks);
    const QString advices[] = {QStringLiteral("换压缩机"), QStringLiteral("加氟")};
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE(round);
        const qint64 id = registered();
        // Counted after the job is registered, so the comparison below covers the race alone.
        const int lines = logLines();
        std::vector<Crew<Answer>::Job> jobs;
        // i is captured by value because the jobs run after the loop has ended; id, advices and
        // results are still in scope then.
        for (int i = 0; i < 2; ++i)
            jobs.push_back([&, i](Session &s) {
                return step(s, 0, id, QStringLiteral("advice='%1',telresultid=%2").arg(advices[i]).arg(results[i]));
            });
        const std::vector<Answer> a = crew.run(jobs);
        const int w = winner(a);
        // Stops here on -1, which would otherwise index the arrays below.
        ASSERT_GE(w, 0) << told(a) << log();
        // With two answers the loser is 1 - w: winner 0 leaves answer 1, winner 1 leaves answer 0.
        EXPECT_EQ(a[1 - w].result.value(0), QStringLiteral("该事务单已处理，不能再处理！")) << told(a);
        EXPECT_EQ(jobValue(id, "billstate").toInt(), 1);
        EXPECT_EQ(jobValue(id, "advice").toString(), advices[w]) << "the loser's advice never replaces the winner's";
        EXPECT_EQ(jobValue(id, "telresultid").toLongLong(), results[w]);
        EXPECT_EQ(jobValue(id, "resultid").toLongLong(), clerks[w]);
        EXPECT_EQ(jobValue(id, "resultdate").toDateTime(), fx->clock().now());
        EXPECT_EQ(logLines(), lines) << log();
    }
}

// An approval and a delete at once: approved first, the job has ended and stays; deleted
// first, there is nothing left to approve.
TEST_P(JobRaces, AnApprovalAndADeleteAtOnceOneWins)
{
    Crew<Answer> crew(*fx, clerks);
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE(round);
        const qint64 id = registered();
        // The job is handled first, without a change text, so the race starts from state 1.
        ASSERT_EQ(step(fx->session(), 0, id).status, S_OK_) << log();
        const int lines = logLines();
        // Job 0 approves and job 1 deletes, so w == 0 below means that the approval came first.
        const std::vector<Answer> a =
            crew.run({[&](Session &s) { return step(s, 1, id); }, [&](Session &s) { return step(s, 2, id); }});
        const int w = winner(a);
        ASSERT_GE(w, 0) << told(a) << log();
        const qint64 left = count("select count(*) from oa_jobdetail where jobdetailid = ?", {id});
        if (w == 0) {
            EXPECT_EQ(a[1].result.value(0), QStringLiteral("该事务单已审核，不能删除！")) << told(a);
            EXPECT_EQ(left, 1);
            EXPECT_EQ(jobValue(id, "billstate").toInt(), 2);
            // The approver is session 0's clerk, whoever handled the job before.
            EXPECT_EQ(jobValue(id, "empid").toLongLong(), clerks[0]);
        } else {
            EXPECT_EQ(a[0].result.value(0), QStringLiteral("该事务单不存在，请刷新后重试！")) << told(a);
            EXPECT_EQ(left, 0);
        }
        EXPECT_EQ(logLines(), lines) << log();
    }
}

// Runs each test once per backend and puts the backend's name into the test's name.
INSTANTIATE_TEST_SUITE_P(Backends, JobRaces, ::testing::Values(db::Backend::SQLite, db::Backend::PostgreSQL),
                         [](const auto &info) { return vendrel::server::testing::backendName(info.param); });

} // namespace
