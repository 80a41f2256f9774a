// SPDX-License-Identifier: GPL-3.0-or-later
// The service desk's server rules on both backends, through the methods the desk's
// windows call: jobs through the bill save, the call record and the SMS queue through
// the generic writes, the automatic SMS rules through the service steps that trigger
// them, and the desk's queries with the conditions its searches send.
#include "common/protocol.h"
#include "server/core/gatecache.h"
#include "server/core/testing/methodtest.h"
#include "server/core/testing/plans.h"
#include "server/core/testing/serverfixture.h"
#include "server/queries/catalogue.h"

#include <algorithm>
#include <gtest/gtest.h>

using namespace vendrel;
using namespace vendrel::server;
using vendrel::server::testing::MethodTest;
using vendrel::server::testing::planLines;
using vendrel::server::testing::texts;
using vendrel::server::testing::withParamsWritten;

namespace {

// The eight names pair by position with the eight values of jobValues(), so a change to one needs
// the same change in the other. Tests append to both at once, for example ",billcode" here and
// ",'X1'" there. The fourth name, opid, is one the server overwrites with its own value.
const QString kJobColumns = QStringLiteral("billdate,billstate,content,opid,jobtypeid,customerid,linkman,phone");

// The fixture splits its work in two: acc() reaches the tables directly, to lay down rows and to
// read back what is stored, while call() and simple() go through the server's methods, so the
// rules under test apply to those requests alone. The backend is the test parameter given at the
// end, so SQL written here must run on both SQLite and PostgreSQL.
class DeskTest : public MethodTest {
protected:
    // The names and the phone number are search targets further down: the job queries look for 投诉,
    // 王五 and 解决, and the caller search expects 13912345678 to find 王五. Changing a text here breaks
    // those expectations. The customer is given the flag customer = 1.
    void prepare() override
    {
        jobType = acc().insert("insert into aa_jobtype (name) values ('投诉')", {}, "jobtypeid");
        result = acc().insert("insert into aa_telresult (name) values ('已解决')", {}, "telresultid");
        customer = acc().insert("insert into aa_company (name, customer, phone) values ('王五', 1, '13912345678')", {},
                                "companyid");
    }

    // The content goes into a quoted SQL literal as it stands, so a caller doubles a quote
    // himself: 它''s is stored as 它's. It must not hold %2 or %3, because the later arg() calls
    // would replace them.
    QString jobValues(const QString &content = QStringLiteral("空调不制冷")) const
    {
        // The order follows kJobColumns: date, state 0, content, operator 1, job type, customer,
        // contact, phone. The contact is written 王''五 to be stored as 王'五, which carries a quote
        // through the registrations that use these values.
        return QStringLiteral("'2013-11-20 09:15:02',0,'%1',1,%2,%3,'王''五','027-1'")
            .arg(content)
            .arg(jobType)
            .arg(customer);
    }
    // AA_EditBill of family 6: head mode 1 registers, 2 changes; audit 1 runs the kind's step.
    Answer job(int kind, int mode, qint64 id, const QString &columns, const QString &values, int audit)
    {
        // By position the head holds the family, the kind, the mode, the job's id, the key's name,
        // the columns, the values and, as the last text but one, the audit flag. For a
        // registration the columns and values are parallel lists. For a change the columns stay
        // empty and the values hold a list of assignments, such as advice='x'.
        const QStringList head = {"6", QString::number(kind), QString::number(mode), QString::number(id), "jobdetailid",
                                  columns, values, "0", "0", "0", "1", QString::number(audit), ""};
        return call(AA_EditBill, {texts(head), texts({QString()}), texts({QString()}), texts({QString()}), QVariant()},
                    4);
    }
    // The job is registered with audit 0, so no step runs and it stays in state 0, where handling
    // starts. It needs an acting operator who may register, so tests that switch to someone
    // without that right register their jobs first.
    qint64 registered()
    {
        // In the answer to a registration, result 1 is the code the server gave and result 2 the
        // new id. In a refusal, result 0 is the text shown to the user. A failed registration is
        // reported here and the function still returns a value, which is why it uses EXPECT: the
        // ASSERT macros work only in functions that return nothing.
        const Answer a = job(0, 1, 0, kJobColumns, jobValues(), 0);
        EXPECT_EQ(a.status, S_OK_) << a.result.join('|').toStdString() << log().toStdString();
        return a.result.value(2).toLongLong();
    }
    // Without a change the mode is 0 and the request runs the step alone. With one the mode is 2,
    // so the same request writes the assignments and then moves the state from 0 to 1. A refused
    // change must therefore leave the state at 0 as well.
    Answer handle(qint64 id, const QString &change = {}) { return job(0, change.isEmpty() ? 0 : 2, id, {}, change, 1); }
    // Approval is kind 1 with nothing to write: it takes a job from state 1 to 2, after which the
    // job can be neither handled nor deleted.
    Answer approve(qint64 id) { return job(1, 0, id, {}, {}, 1); }
    // Deletion is kind 2 and removes the row itself, so its result is checked by counting rows and
    // not by reading a state.
    Answer remove(qint64 id) { return job(2, 0, id, {}, {}, 1); }
    // The column's name is written into the statement because a placeholder can bind a value but
    // not a name. The id is bound.
    QVariant jobValue(qint64 id, const char *column)
    {
        return acc().scalar(QStringLiteral("select %1 from oa_jobdetail where jobdetailid = ?").arg(QLatin1String(column)),
                            {id});
    }
    int jobState(qint64 id) { return jobValue(id, "billstate").toInt(); }
    QString log() { return fx->errorLogLines().join('\n'); }

    // One column of a numbered query's rows for a condition.
    QStringList list(int number, const QString &condition, const QString &field)
    {
        // The fifth text is the condition as a client sends it, written with the query's own table
        // aliases (a, b, c and so on). Two more texts may follow, the name of a search and what
        // the user typed; the tests of numbers build that longer request themselves.
        const Answer a = call(AA_Query, {texts({"0", "0", QString::number(number), "1", condition}), QVariant()}, 1);
        EXPECT_EQ(a.status, S_OK_) << condition.toStdString() << "\n" << log().toStdString();
        QStringList out;
        // The rows do not come back in the answer but in the session's queryClt, so they have to
        // be read before another query is sent. The field is looked up by name, which keeps the
        // tests free of the column order.
        const RowPacket &rows = fx->session().queryClt;
        const int col = rows.fieldIndex(field);
        for (const auto &r : rows.rows)
            out << r.value(col).toString();
        return out;
    }

    // The plan of a statement, its parameters written in (EXPLAIN takes none).
    QString planOf(const QString &sql, const QVariantList &params)
    {
        // The statement follows its plan in the same text, so a failed check prints both the plan
        // and the query that led to it.
        return planLines(acc(), sql, params).join(QLatin1Char('\n')) + QLatin1Char('\n') +
               withParamsWritten(sql, params);
    }

    // prepare() fills these ids for each test, and they differ from backend to backend or run to
    // run, so requests insert them by arg() or bind them rather than write numbers.
    qint64 jobType = 0, result = 0, customer = 0;
};

// ------------------------------------------------------------------ jobs

TEST_P(DeskTest, RegistrationGetsTheServersCodeStateAndMaker)
{
    // 2400703 is the right that registering needs. It is the single right given here, so the
    // registration below cannot pass by way of another one.
    const qint64 op = operatorWith({"2400703"});
    actAs(op);
    const Answer a = job(0, 1, 0, kJobColumns, jobValues(QStringLiteral("它''s 坏了")), 0);
    ASSERT_EQ(a.status, S_OK_) << a.result.join('|').toStdString() << log().toStdString();
    const qint64 id = a.result.value(2).toLongLong();
    ASSERT_GT(id, 0);
    EXPECT_FALSE(jobValue(id, "billcode").toString().isEmpty());
    // The code in the answer must be the one stored. Equality alone would also hold if both were
    // empty, which is why the line before asks for a code that is not empty.
    EXPECT_EQ(jobValue(id, "billcode").toString(), a.result.value(1));
    EXPECT_EQ(jobState(id), 0);
    EXPECT_EQ(jobValue(id, "opid").toLongLong(), op); // the form sent 1
    EXPECT_EQ(jobValue(id, "content").toString(), QStringLiteral("它's 坏了"));
    EXPECT_EQ(jobValue(id, "linkman").toString(), QStringLiteral("王'五"));
}

TEST_P(DeskTest, RegistrationRefusesServerColumnsMissingReferencesAndLongTexts)
{
    // The two staff members fail the salesman check for different reasons: the clerk is in use but
    // is no salesman, and the other is a salesman but no longer in use.
    const qint64 clerk = operatorWith({});
    const qint64 left = salesmanWith({});
    // A useflag of 1 takes a staff member out of use, as it switches off a rule in the SMS tests.
    acc().exec("update aa_staff set useflag = 1 where staffid = ?", {left});
    // Cases without a message need only be refused. Where a message is given, the answer must
    // carry that exact text and nothing may reach the error log, which separates a refusal by a
    // rule from a failure in the database.
    struct Case {
        QString columns, values, why, message = {};
    } cases[] = {
        {kJobColumns + ",billcode", jobValues() + ",'X1'", "the code"},
        {kJobColumns + ",resultid", jobValues() + ",1", "the handler"},
        {kJobColumns + ",advice", jobValues() + ",'x'", "a handling column"},
        {"billdate,billstate,content,opid,customerid", "'2013-11-20',0,'x',1," + QString::number(customer), "no type"},
        {"billdate,billstate,content,opid,jobtypeid,customerid",
         "'2013-11-20',0,'x',1," + QString::number(jobType) + ",9999", "no such customer"},
        {kJobColumns + ",departmentid", jobValues() + ",9999", "no such department", "该业务部门不存在，请重新选择！"},
        {kJobColumns + ",salesmanid", jobValues() + ",9999", "no such salesman", "该业务员不存在，请重新选择！"},
        // The salesman box lists the staff in use with the salesman flag.
        {kJobColumns + ",salesmanid", jobValues() + "," + QString::number(clerk), "a clerk without the salesman flag",
         "该业务员不存在，请重新选择！"},
        {kJobColumns + ",salesmanid", jobValues() + "," + QString::number(left), "a salesman who left",
         "该业务员不存在，请重新选择！"},
        {kJobColumns + ",remark", jobValues() + ",'" + QString(51, QChar(0x4e00)) + "'", "remark of 102 bytes"},
        {kJobColumns, jobValues(QString(251, QChar(0x4e00))), "content of 502 bytes"},
        // The contact, phone and address hold their columns' bytes (they were stored
        // while their characters fitted).
        {"billdate,billstate,content,opid,jobtypeid,customerid,linkman",
         QStringLiteral("'2013-11-20',0,'x',1,%1,%2,'%3'").arg(jobType).arg(customer).arg(QString(26, QChar(0x738b))),
         "contact of 52 bytes", "联系人太长！"},
        {"billdate,billstate,content,opid,jobtypeid,customerid,phone",
         QStringLiteral("'2013-11-20',0,'x',1,%1,%2,'%3转2'")
             .arg(jobType)
             .arg(customer)
             .arg(QString(48, QLatin1Char('1'))),
         "phone of 51 bytes", "电话太长！"},
        {"billdate,billstate,content,opid,jobtypeid,customerid,adr",
         QStringLiteral("'2013-11-20',0,'x',1,%1,%2,'%3'").arg(jobType).arg(customer).arg(QString(101, QChar(0x8def))),
         "address of 202 bytes", "地址太长！"},
    };
    // Lengths count bytes, a Chinese character as two. The phone case shows the difference: 48
    // digits, 转 and one more digit are 50 characters but 48 + 2 + 1 = 51 bytes, one over the limit
    // of 50. The other texts go one character past theirs, for example 26 characters or 52 bytes
    // for the contact.
    for (const Case &c : cases) {
        // The log grows through the whole test, so its length is taken again before each request
        // and compared after it.
        const int lines = logLines();
        const Answer a = job(0, 1, 0, c.columns, c.values, 0);
        EXPECT_NE(a.status, S_OK_) << c.why.toStdString();
        if (!c.message.isEmpty()) {
            EXPECT_EQ(a.result.value(0), c.message) << c.why.toStdString();
            EXPECT_EQ(logLines(), lines) << c.why.toStdString() << " is a refusal, not a failure\n"
                                         << log().toStdString();
        }
    }
    // One count after the loop covers the whole table: had a case been refused after its row was
    // written, the row would show here.
    EXPECT_EQ(count("select count(*) from oa_jobdetail"), 0);
    // The longest texts pass, and a department and a salesman on file.
    const qint64 department = acc().insert("insert into aa_department (name) values ('服务部')", {}, "departmentid");
    const qint64 salesman = salesmanWith({});
    // These are the longest values that fit: 250 characters of content (500 bytes), 50 of remark
    // (100 bytes) and 100 of address (200 bytes). Together with the refusals one character further
    // they fix each limit from both sides.
    const Answer ok = job(0, 1, 0, kJobColumns + ",remark,departmentid,salesmanid,adr",
                          jobValues(QString(250, QChar(0x4e00))) + ",'" + QString(50, QChar(0x4e00)) + "'," +
                              QString::number(department) + "," + QString::number(salesman) + ",'" +
                              QString(100, QChar(0x8def)) + "'",
                          0);
    EXPECT_EQ(ok.status, S_OK_) << ok.result.join('|').toStdString();
    // The contact of 25 characters (50 bytes) and the phone of 50 digits meet their limits in a
    // request of their own, because kJobColumns already fills both columns with short values.
    const Answer contact = job(0, 1, 0, "billdate,billstate,content,opid,jobtypeid,customerid,linkman,phone",
                               QStringLiteral("'2013-11-20',0,'x',1,%1,%2,'%3','%4'")
                                   .arg(jobType)
                                   .arg(customer)
                                   .arg(QString(25, QChar(0x738b)), QString(50, QLatin1Char('1'))),
                               0);
    EXPECT_EQ(contact.status, S_OK_) << contact.result.join('|').toStdString();
    // The second registration names neither department nor salesman, so exactly one row must carry
    // both ids. This shows that they were stored and not merely accepted.
    EXPECT_EQ(count("select count(*) from oa_jobdetail where departmentid = ? and salesmanid = ?", {department, salesman}),
              1);
}

// Each kind from each state: the state it moves to, or a refusal that leaves it. An
// approved job has ended and stays.
TEST_P(DeskTest, JobKindsMoveFromTheirStatesOnly)
{
    // The table holds the full product of three kinds and three states. Handling is accepted from
    // 0, approval from 1, deletion from 0 and 1, and state 2 admits none of them. A new kind or
    // state needs its own rows here.
    struct Case {
        int kind, from, to; // to -1: refused; -2: deleted
    } cases[] = {
        {0, 0, 1}, {0, 1, -1}, {0, 2, -1}, {1, 0, -1}, {1, 1, 2}, {1, 2, -1}, {2, 0, -2}, {2, 1, -2}, {2, 2, -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(::testing::Message() << "kind " << c.kind << " from " << c.from);
        const qint64 id = registered();
        // The starting state is written straight into the table, so a case does not depend on the
        // steps that would normally lead to it. State 2, for instance, is reached without a
        // handling or an approval.
        acc().exec("update oa_jobdetail set billstate = ? where jobdetailid = ?", {c.from, id});
        const Answer a = c.kind == 0 ? handle(id) : c.kind == 1 ? approve(id) : remove(id);
        if (c.to == -1) {
            // A refused step must leave three traces alone: the answer has a text for the user,
            // the error log does not grow, and the state is still the one the case began with.
            const int lines = logLines();
            EXPECT_NE(a.status, S_OK_);
            EXPECT_FALSE(a.result.value(0).isEmpty());
            if (c.kind == 2)
                EXPECT_EQ(a.result.value(0), QStringLiteral("该事务单已审核，不能删除！"));
            EXPECT_EQ(logLines(), lines) << log().toStdString();
            EXPECT_EQ(jobState(id), c.from);
        } else if (c.to == -2) {
            EXPECT_EQ(a.status, S_OK_) << a.result.value(0).toStdString();
            EXPECT_EQ(count("select count(*) from oa_jobdetail where jobdetailid = ?", {id}), 0);
        } else {
            EXPECT_EQ(a.status, S_OK_) << a.result.value(0).toStdString() << log().toStdString();
            EXPECT_EQ(jobState(id), c.to);
        }
    }
}

TEST_P(DeskTest, HandlingWritesAdviceAndResultAndTheServerNamesHandlerAndApprover)
{
    const qint64 handler = operatorWith({"2400807"});
    const qint64 approver = operatorWith({"2400907"});
    const qint64 id = registered();
    actAs(handler);
    // The change names the advice and the result type but not the handler. resultid must still
    // become the acting operator, since the server fills it along with resultdate. The doubled
    // quote in 换''压缩机 is stored as one.
    const Answer a = handle(id, QStringLiteral("advice='换''压缩机',telresultid=%1").arg(result));
    ASSERT_EQ(a.status, S_OK_) << a.result.value(0).toStdString() << log().toStdString();
    EXPECT_EQ(jobState(id), 1);
    EXPECT_EQ(jobValue(id, "advice").toString(), QStringLiteral("换'压缩机"));
    EXPECT_EQ(jobValue(id, "telresultid").toLongLong(), result);
    EXPECT_EQ(jobValue(id, "resultid").toLongLong(), handler);
    EXPECT_FALSE(jobValue(id, "resultdate").isNull());
    // A second operator approves, so that empid can be told apart from resultid. With one operator
    // doing both, a mix-up of the two columns would go unnoticed.
    actAs(approver);
    ASSERT_EQ(approve(id).status, S_OK_);
    EXPECT_EQ(jobValue(id, "empid").toLongLong(), approver);
    EXPECT_FALSE(jobValue(id, "empdate").isNull());
    // 新增, the advice (【修改】主信息), 处理完成, 审核通过.
    EXPECT_EQ(count("select count(*) from xt_oplog where billid = ? and logflag = 19", {id}), 4);
}

TEST_P(DeskTest, HandlingChangesOnlyAdviceAndAnExistingResultType)
{
    // Fifty-one characters are 102 bytes, one character past the limit; the last request of this
    // test sends fifty and is accepted.
    const QString longAdvice = QStringLiteral("advice='") + QString(51, QChar(0x4e00)) + QLatin1Char('\'');
    // The third case pairs a permitted column with a forbidden one: a request is refused as a
    // whole, and the advice in it is not kept. In the fourth the column is permitted but 9999 is
    // no result type on file.
    const QString cases[] = {
        QStringLiteral("billstate=2"),
        QStringLiteral("resultid=1"),
        QStringLiteral("advice='x',content='y'"),
        QStringLiteral("telresultid=9999"),
        longAdvice,
    };
    for (const QString &change : cases) {
        // Each change gets a fresh job, so the state 0 and the empty advice found afterwards can
        // come only from its own request. They show that neither the change nor the step that
        // follows it took effect.
        const qint64 id = registered();
        const Answer a = handle(id, change);
        EXPECT_NE(a.status, S_OK_) << change.toStdString();
        EXPECT_EQ(jobState(id), 0) << change.toStdString();
        EXPECT_TRUE(jobValue(id, "advice").isNull()) << change.toStdString();
    }
    const qint64 id = registered();
    EXPECT_EQ(handle(id, QStringLiteral("advice='") + QString(50, QChar(0x4e00)) + QLatin1Char('\'')).status, S_OK_);
}

TEST_P(DeskTest, JobStepsNeedTheirRights)
{
    const qint64 id = registered();
    // Each right is paired with a step it does not cover: registering with handling, handling with
    // approval, approval with deletion and handling with deletion.
    struct Case {
        const char *right;
        int kind;
    } cases[] = {{"2400703", 0}, {"2400807", 1}, {"2400907", 2}, {"2400807", 2}};
    for (const Case &c : cases) {
        actAs(operatorWith({QString::fromLatin1(c.right)}));
        // The job is first put into a state the step accepts, 0 for handling and 1 for approval or
        // deletion. Otherwise a refusal might be due to the state and would prove nothing about
        // the right.
        acc().exec("update oa_jobdetail set billstate = ? where jobdetailid = ?", {c.kind == 0 ? 0 : 1, id});
        const Answer a = c.kind == 0 ? handle(id) : c.kind == 1 ? approve(id) : remove(id);
        EXPECT_NE(a.status, S_OK_) << c.right << " kind " << c.kind;
    }
    actAs(operatorWith({"2400807"}));
    EXPECT_NE(job(0, 1, 0, kJobColumns, jobValues(), 0).status, S_OK_); // registering needs 2400703
    EXPECT_EQ(count("select count(*) from oa_jobdetail"), 1);
    actAs(operatorWith({"2401105"}));
    // The loop has left the job in state 1, which deletion accepts, so the same request that was
    // refused twice above now passes through the right alone.
    EXPECT_EQ(remove(id).status, S_OK_);
}

// ------------------------------------------------------------------ calls

TEST_P(DeskTest, TheDeskCompletesOnlyTheOperatorsOwnOpenCalls)
{
    const qint64 me = operatorWith({}), other = operatorWith({});
    // Calls are inserted past the server, because the test needs calls of other operators and
    // finished ones. In oa_teldetail state 0 is an open call and 1 a finished one.
    auto recorded = [&](qint64 by, int state) {
        return acc().insert("insert into oa_teldetail (billdate, telno, tellineno, billtype, opid, billstate) "
                            "values ('2013-11-20 09:00:00', '027-1', 1, 0, ?, ?)",
                            {by, state}, "teldetailid");
    };
    // The condition that picks the row is sent twice, as the third and the fifth text. The fourth,
    // teldetailid<0, is a condition that none of the rows inserted here meets.
    auto update = [&](qint64 id, const QString &set) {
        const QString where = QStringLiteral("teldetailid=%1").arg(id);
        return simple(AA_Update1, {"oa_teldetail", set, where, "teldetailid<0", where, "0", ""});
    };
    actAs(me);
    const qint64 mine = recorded(me, 0), theirs = recorded(other, 0), closed = recorded(me, 1);
    // Completing a call takes the customer and state 1 in the same request. The refused cases
    // below take these parts away one at a time.
    EXPECT_EQ(update(mine, QStringLiteral("customerid=%1,billstate=1,linkman='x'").arg(customer)).status, S_OK_)
        << log().toStdString();
    EXPECT_EQ(acc().scalar("select billstate from oa_teldetail where teldetailid = ?", {mine}).toInt(), 1);
    // Most cases record a new open call of the acting operator while the table is built, so each
    // fails for its own reason and not because an earlier one changed the row. The first two use
    // the calls that are not his or no longer open.
    struct Case {
        qint64 id;
        QString set;
        const char *why;
    } refused[] = {
        {theirs, "billstate=1", "another operator's call"},
        {closed, "linkman='y'", "a finished call"},
        {recorded(me, 0), "telno='110'", "the reported number"},
        {recorded(me, 0), "billdate='2000-01-01'", "the reported time"},
        {recorded(me, 0), QStringLiteral("customerid=%1,billstate=5").arg(customer), "a state of no call"},
        {recorded(me, 0), QStringLiteral("customerid=%1").arg(customer), "left open"},
        {recorded(me, 0), "customerid=99999,billstate=1", "no such customer"},
        {recorded(me, 0), "billstate=1", "no customer"},
        {recorded(me, 0), QStringLiteral("customerid=%1,billstate=1,teltypeid=99999").arg(customer),
         "no such call type"},
        {recorded(me, 0), QStringLiteral("customerid=%1,billstate=1,teltypeid=-5").arg(customer),
         "a call type below 0"},
    };
    // The cases cover who and when (another's call, a finished one), what the line reported
    // (number and time stay as they came), and what completion needs: state 1 and no other, a
    // customer on file, and a call type on file if one is named.
    for (const Case &c : refused) {
        EXPECT_NE(update(c.id, c.set).status, S_OK_) << c.why;
    }
    EXPECT_EQ(acc().scalar("select billstate from oa_teldetail where teldetailid = ?", {theirs}).toInt(), 0);
    EXPECT_EQ(acc().scalar("select linkman from oa_teldetail where teldetailid = ?", {closed}).toString(), QString());
    // The many open calls recorded for the refused cases would raise this count if one of them had
    // been completed.
    EXPECT_EQ(count("select count(*) from oa_teldetail where billstate = 1"), 2) << "the completed and the closed";

    // A reported call is recorded open.
    const QString columns = QStringLiteral("billdate,telno,tellineno,billtype,opid");
    const QString values = QStringLiteral("'2013-11-20 09:00:00','027-2',1,0,1");
    // New calls go through the generic insert here, unlike those above, since it is the server's
    // rule for inserts that is tested. Naming billstate at all is refused, so a call cannot be
    // entered as finished, and the count after it finds the first row alone.
    auto add = [&](const QString &cols, const QString &vals) {
        return simple(AA_Insert1, {"oa_teldetail", cols, vals, "teldetailid<0", "", "teldetailid", ""}).status;
    };
    EXPECT_EQ(add(columns, values), S_OK_) << log().toStdString();
    EXPECT_NE(add(columns + ",billstate", values + ",1"), S_OK_);
    EXPECT_EQ(count("select count(*) from oa_teldetail where telno = '027-2'"), 1);
}

// ------------------------------------------------------------------ SMS queue

TEST_P(DeskTest, OnlyFailedAndGivenUpMessagesAreSentAgain)
{
    const qint64 op = operatorWith({"2401404"});
    actAs(op);
    // States 2 and 4 may be sent again; 0, 1 and 3 may not. The message belongs to the acting
    // operator, who holds the right for it, so the state is the one thing that differs between the
    // rounds.
    for (int state = 0; state <= 4; ++state) {
        const qint64 id = acc().insert("insert into oa_sms (mobile, content, billstate, sendtimes, opid) values "
                                       "('13912345678', 'x', ?, 3, ?)",
                                       {state, op}, "smsid");
        const QString where = QStringLiteral("smsid=%1").arg(id);
        const Answer a = simple(AA_Update1, {"oa_sms", "billstate=0,sendtimes=0", where, "smsid<0", where, "0", ""});
        const bool resendable = state == 2 || state == 4;
        EXPECT_EQ(a.status == S_OK_, resendable) << "state " << state;
        EXPECT_EQ(acc().scalar("select billstate from oa_sms where smsid = ?", {id}).toInt(), resendable ? 0 : state);
        // The resend that just passed has put the message back to state 0, from which a resend is
        // refused anyway. The old state is restored so that the requests below fail for what they
        // set.
        if (resendable) {
            // Anything but back to waiting with no attempts is refused.
            acc().exec("update oa_sms set billstate = ?, sendtimes = 3 where smsid = ?", {state, id});
            // The three variants have the wrong state, the wrong number of attempts and no number
            // of attempts. The last shows that the reset of sendtimes must be sent along and is
            // not implied by state 0.
            for (const char *set : {"billstate=1,sendtimes=0", "billstate=0,sendtimes=3", "billstate=0"})
                EXPECT_NE(simple(AA_Update1, {"oa_sms", set, where, "smsid<0", where, "0", ""}).status, S_OK_) << set;
        }
    }
}

// A message reaches the queue only through OA_Mysms or a rule: no generic write adds one,
// nor points a failed one at another number or text before it is sent again, whoever
// writes, an administrator too.
TEST_P(DeskTest, NoGenericWriteQueuesAMessageOrRedirectsOne)
{
    // The message is in state 2, from which it could be sent again. The refusals therefore come
    // from the mobile and content columns and not from its state.
    const qint64 failed = acc().insert("insert into oa_sms (mobile, content, billstate, sendtimes, opid) values "
                                       "('13912345678', '原文', 2, 1, 1)",
                                       {}, "smsid");
    const QString where = QStringLiteral("smsid=%1").arg(failed);
    const QStringList writes[] = {
        {"oa_sms", "mobile,content,billstate,sendtimes", "'13800000000','任意内容',0,0", "smsid<0", "", "smsid", ""},
        {"oa_sms", "mobile='13800000000',billstate=0,sendtimes=0", where, "smsid<0", where, "0", ""},
        {"oa_sms", "content='任意内容',billstate=0,sendtimes=0", where, "smsid<0", where, "0", ""},
    };
    for (const bool administrator : {false, true}) {
        actAs(operatorWith({"2401302", "2401402", "2401404", "2401405"}), administrator);
        for (const QStringList &w : writes) {
            // The third text tells the requests apart: an update has its row condition there, an
            // insert its values.
            const Answer a = simple(w.value(2) == where ? AA_Update1 : AA_Insert1, w);
            EXPECT_NE(a.status, S_OK_) << w.value(1).toStdString() << (administrator ? " (administrator)" : "");
        }
        // The count shows that nothing was added, and the next one that the existing message kept
        // its number, its text and its state, so a refused request has not written the columns it
        // might have been allowed.
        EXPECT_EQ(count("select count(*) from oa_sms"), 1);
        EXPECT_EQ(count("select count(*) from oa_sms where mobile = '13912345678' and content = '原文' and "
                        "billstate = 2"),
                  1);
    }
}

// The SMS query deletes a message whatever its state, with the delete right only.
TEST_P(DeskTest, AMessageOfAnyStateIsDeletedWithTheDeleteRight)
{
    for (const bool right : {false, true}) {
        // The round without the delete right holds the resend right instead, which shows that one
        // does not stand in for the other. The messages are his own in both rounds, so ownership
        // plays no part.
        const qint64 op = operatorWith(right ? QStringList{"2401405"} : QStringList{"2401404"});
        actAs(op);
        for (int state = 0; state <= 5; ++state) {
            const qint64 id = acc().insert("insert into oa_sms (mobile, content, billstate, sendtimes, opid) values "
                                           "('13912345678', 'x', ?, 0, ?)",
                                           {state, op}, "smsid");
            const Answer a = simple(AA_Delete1, {"oa_sms", QStringLiteral("smsid=%1").arg(id)});
            EXPECT_EQ(a.status == S_OK_, right) << "state " << state << (right ? " with" : " without") << " the right";
            EXPECT_EQ(acc().scalar("select count(*) from oa_sms where smsid = ?", {id}).toInt(), right ? 0 : 1)
                << "state " << state;
        }
    }
}

// 短信查询 shows an operator the received messages and his own outbox, whatever the
// condition his client sends, and only to a holder of its right; he sends again and
// deletes only what it shows him. An administrator sees and keeps every message.
TEST_P(DeskTest, TheSmsQueueShowsAndChangesTheReceivedMessagesAndTheOperatorsOwn)
{
    // Both operators hold the same three rights, so whatever one may not do with the other's
    // messages follows from ownership alone.
    const qint64 me = operatorWith({"2401402", "2401404", "2401405"});
    const qint64 other = operatorWith({"2401402", "2401404", "2401405"});
    fx->clock().set(QDateTime(QDate(2026, 3, 10), QTime(9, 30)));
    // The ids are returned as text because list() returns its column as text and the conditions
    // are put together from strings.
    auto add = [&](int state, qint64 op, const char *content) {
        return QString::number(acc().insert("insert into oa_sms (mobile, content, billstate, sendtimes, opid, "
                                            "createdate) values ('13912345678', ?, ?, 1, ?, ?)",
                                            {QString::fromUtf8(content), state, op, fx->clock().now()}, "smsid"));
    };
    // The received message has operator 0, so it belongs to neither of the two. The other operator
    // has one failed message, which could be sent again if it were his own request, and one still
    // waiting.
    const QString mine = add(2, me, "我的"), theirs = add(2, other, "他的"), received = add(3, 0, "收到"),
                  waiting = add(0, other, "他的待发");
    // Ids are sorted as text on both sides. The order may differ from the numeric one, but it is
    // the same for both lists, which is enough to compare them as sets.
    auto sorted = [](QStringList l) {
        l.sort();
        return l;
    };
    actAs(me);
    for (const QString &condition : {QStringLiteral(" 1=1"), QStringLiteral(" a.mobile like '%139%' ")})
        EXPECT_EQ(sorted(list(161, condition, "smsid")), sorted({mine, received})) << condition.toStdString();
    // The client's condition can narrow the list but not widen it: asking for the other operator's
    // messages by his id yields no row instead of his outbox.
    EXPECT_TRUE(list(161, QStringLiteral(" (a.opid=%1)").arg(other), "smsid").isEmpty());
    // Neither sent again nor deleted: another operator's messages.
    for (const QString &id : {theirs, waiting}) {
        const QString where = QStringLiteral("smsid=") + id;
        EXPECT_NE(simple(AA_Update1, {"oa_sms", "billstate=0,sendtimes=0", where, "smsid<0", where, "0", ""}).status,
                  S_OK_);
        EXPECT_NE(simple(AA_Delete1, {"oa_sms", where}).status, S_OK_);
        EXPECT_EQ(count("select count(*) from oa_sms where smsid = " + id + " and sendtimes = 1"), 1)
            << id.toStdString();
    }
    // One of the two messages in this request is his own. The whole request is refused and all
    // four rows stay, so a mixed deletion does not carry out the permitted half.
    EXPECT_NE(simple(AA_Delete1, {"oa_sms", "smsid in (" + mine + "," + theirs + ")"}).status, S_OK_);
    EXPECT_EQ(count("select count(*) from oa_sms"), 4);
    EXPECT_EQ(
        simple(AA_Update1, {"oa_sms", "billstate=0,sendtimes=0", "smsid=" + mine, "smsid<0", "smsid=" + mine, "0", ""})
            .status,
        S_OK_)
        << log().toStdString();
    // A received message may be deleted although its operator is not the acting one, because the
    // list shows it to him.
    EXPECT_EQ(simple(AA_Delete1, {"oa_sms", "smsid=" + received}).status, S_OK_) << log().toStdString();
    // Without the query's right no message at all.
    actAs(operatorWith({"2401404", "2401405"}));
    // The packet is emptied first, so rows found in it after the refusal could come only from this
    // request and not from a list read before it.
    fx->session().queryClt = RowPacket();
    EXPECT_NE(call(AA_Query, {texts({"0", "0", "161", "1", " 1=1"}), QVariant()}, 1).status, S_OK_);
    EXPECT_TRUE(fx->session().queryClt.rows.isEmpty());
    // Three messages remain of the four, since the received one was deleted above. An
    // administrator gets them whoever queued them.
    actAs(1, true);
    EXPECT_EQ(sorted(list(161, " 1=1", "smsid")), sorted({mine, theirs, waiting}));
}

// A template's name holds 50 bytes and its text 500 (a Chinese character two), added or
// changed; the refusals are the editor's own texts.
TEST_P(DeskTest, TemplateLengthsAreRefusedWithTheEditorsTexts)
{
    actAs(operatorWith({"2401203", "2401204"}));
    // Twenty-five characters are the 50 bytes of a name and 250 the 500 bytes of a text. One more
    // character in either goes over, which is what the last two cases add.
    const QString name25(25, QChar(0x4e00)), text250(250, QChar(0x4e00));
    struct Case {
        QString column, value;
        const char *refusal; // empty: saved
    } cases[] = {
        {QStringLiteral("name"), name25, ""},
        {QStringLiteral("content"), text250, ""},
        {QStringLiteral("name"), name25 + QChar(0x4e00), "名称太长，请重新输入！"},
        {QStringLiteral("content"), text250 + QChar(0x4e00), "内容太长，请重新输入！"},
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.refusal);
        // Each case tests one column and gives the other a harmless value. A tested content needs
        // a name that no template has yet, hence the running number.
        const bool named = c.column == QLatin1String("name");
        const QString name = named ? c.value : QStringLiteral("通知%1").arg(++n);
        const QString content = named ? QStringLiteral("x") : c.value;
        const Answer added = simple(AA_Insert1, {"oa_smscase", "content,name,namecode",
                                                 QStringLiteral("'%1','%2','x'").arg(content, name),
                                                 QStringLiteral("name='%1'").arg(name), "名称", "smscaseid", ""});
        // The row count is checked by name before the template is removed again: one row for a
        // value that fits, none for one that is too long.
        EXPECT_EQ(count("select count(*) from oa_smscase where name = ?", {name}), *c.refusal ? 0 : 1);
        // The same text written over an existing template (the name it took freed again).
        acc().exec("delete from oa_smscase where name = ?", {name});
        // The same value is then tried as a change of an existing row. The counter also numbers
        // the old name: the third case runs on 旧4 and the fourth on 旧6, after using 通知5 for its
        // insert.
        const qint64 id = acc().insert("insert into oa_smscase (name, content) values (?, 'x')",
                                       {QStringLiteral("旧%1").arg(++n)}, "smscaseid");
        const QString where = QStringLiteral("smscaseid=%1").arg(id);
        const Answer changed = simple(AA_Update1, {"oa_smscase", QStringLiteral("%1='%2'").arg(c.column, c.value),
                                                   where, "smscaseid<0", where, "0", ""});
        if (!*c.refusal) {
            EXPECT_EQ(added.status, S_OK_) << added.result.value(0).toStdString() << log().toStdString();
            EXPECT_EQ(changed.status, S_OK_) << changed.result.value(0).toStdString() << log().toStdString();
            continue;
        }
        EXPECT_NE(added.status, S_OK_);
        EXPECT_EQ(added.result.value(0), QString::fromUtf8(c.refusal));
        EXPECT_NE(changed.status, S_OK_);
        EXPECT_EQ(changed.result.value(0), QString::fromUtf8(c.refusal));
        // A refused change must leave the column as inserted. Nothing has raised the counter since
        // the row was written, so n still gives the old name; for the content the old value is x.
        EXPECT_EQ(acc().scalar("select " + c.column + " from oa_smscase where smscaseid = ?", {id}).toString(),
                  named ? QStringLiteral("旧%1").arg(n) : QStringLiteral("x"));
    }
}

// ------------------------------------------------------------------ automatic messages

class SmsRulesTest : public DeskTest {
protected:
    // The base class has to run first, because the update below needs the customer it inserts.
    void prepare() override
    {
        DeskTest::prepare();
        typeA = acc().insert("insert into aa_customertype (name) values ('VIP')", {}, "customertypeid");
        typeB = acc().insert("insert into aa_customertype (name) values ('普通')", {}, "customertypeid");
        // The customer gets type VIP, so rules for typeA match him and rules for typeB do not. His
        // provider type stays unset until a test fills it.
        acc().exec("update aa_company set customertypeid = ?, linkman = '赵六' where companyid = ?", {typeA, customer});
    }
    // This lays down a template, a rule that names it and one row per customer type, past the
    // server's own checks. Without types the rule holds for every customer. The moments used here
    // are 0 for a finished repair, 1 for a finished installation and 4 for the registration of a
    // repair.
    qint64 rule(int moment, const QString &content, QList<qint64> customerTypes = {}, bool off = false)
    {
        // The counter is static, so template names stay distinct across the calls of a test and
        // run on from one test to the next.
        static int n = 0;
        const qint64 t = acc().insert("insert into oa_smscase (name, content) values (?, ?)",
                                      {QStringLiteral("模板%1").arg(++n), content}, "smscaseid");
        const qint64 r = acc().insert("insert into oa_smstactics (billtype, smscaseid, useflag) values (?, ?, ?)",
                                      {moment, t, off ? 1 : 0}, "smstacticsid");
        for (qint64 type : customerTypes)
            acc().exec("insert into oa_smstacticsdetail (smstacticsid, customertypeid) values (?, ?)", {r, type});
        return r;
    }
    // Table and key differ between repairs and installations but the columns filled are the same,
    // so one statement serves both. The order starts in state 0 and belongs to the customer that
    // prepare() typed.
    qint64 order(const char *table, const char *key, const QString &phone)
    {
        return acc().insert(QStringLiteral("insert into %1 (billcode, billstate, customerid, phone, linkman) "
                                           "values ('R1', 0, ?, ?, '赵六')")
                                .arg(QLatin1String(table)),
                            {customer, phone}, QLatin1String(key));
    }
    // ISRP_EditBill: the step of an order kind (1 repair, 0 installation).
    Answer step(int kind, qint64 id, int action)
    {
        // The order kind comes first, its id third, the changes to write fourth and the action
        // last. The changes are empty here, so the step runs on the order as stored; the quality
        // check below fills them.
        return call(ISRP_EditBill,
                    {texts({QString::number(kind), "0", QString::number(id), "", "1", QString::number(action)}),
                     QVariant()});
    }
    // Each message becomes "mobile:text", in the order it was queued, so one comparison covers the
    // recipient, the text, the sequence and the number of messages.
    QStringList queued()
    {
        QStringList out;
        for (const auto &r : acc().query("select mobile, content from oa_sms order by smsid").rows)
            out << r.value(0).toString() + QLatin1Char(':') + r.value(1).toString();
        return out;
    }
    qint64 typeA = 0, typeB = 0;
};

TEST_P(SmsRulesTest, ACompletedRepairQueuesTheMatchingTypelessRulesOfItsMoment)
{
    // Six rules are laid down and two fire: the one for the customer's own type and the one
    // without types. The other four fail by one trait each, namely another type, switched off, the
    // moment of an installation and the moment of a registration.
    rule(0, QStringLiteral("<客户名称>您好，<联系人>的机器已修好"), {typeA});
    rule(0, QStringLiteral("无类别"));
    rule(0, QStringLiteral("别的类别"), {typeB});
    rule(0, QStringLiteral("停用"), {}, true);
    rule(1, QStringLiteral("安装完工"));
    rule(4, QStringLiteral("维修登记"));
    // The phone field holds two numbers, a landline and a mobile. The message must go to
    // 13912345678, so the mobile is picked out of the field and the rest is dropped.
    const qint64 repair = order("rp_repair", "repairid", QStringLiteral("027-1,13912345678"));
    const Answer a = step(1, repair, 8);
    ASSERT_EQ(a.status, S_OK_) << a.result.join('|').toStdString() << log().toStdString();
    EXPECT_EQ(queued(), (QStringList{QStringLiteral("13912345678:王五您好，赵六的机器已修好"),
                                     QStringLiteral("13912345678:无类别")}));

    // The queue is emptied, so what the installation queues stands alone. Its completion is action
    // 5 and not 8, and it must fire the rule of moment 1 while the typeless rule of moment 0 stays
    // silent.
    acc().exec("delete from oa_sms");
    const qint64 install = order("is_install", "installid", QStringLiteral("13912345678"));
    ASSERT_EQ(step(0, install, 5).status, S_OK_) << log().toStdString();
    EXPECT_EQ(queued(), QStringList{QStringLiteral("13912345678:安装完工")});
}

// A filled template longer than the queue's column is cut to it, never between the halves of a surrogate pair
// (the recipient would get a broken character at its end).
TEST_P(SmsRulesTest, ALongFilledTemplateIsCutToTheQueueWithoutHalvingACharacter)
{
    // The template brings 495 characters and the contact's name 4 more, which makes 499. The next
    // character takes two UTF-16 units, the 500th and 501st, so a plain cut at 500 would keep its
    // first half. It is dropped whole and 499 characters remain.
    rule(0, QString(495, QChar(0x5B57)) + QStringLiteral("<联系人>"));
    const qint64 repair = order("rp_repair", "repairid", QStringLiteral("13912345678"));
    // order() gives each order the contact 赵六, so the long name is written into the row
    // afterwards. The emoji is spelled as its UTF-8 bytes.
    acc().exec("update rp_repair set linkman = ? where repairid = ?",
               {QString(4, QChar(0x5B57)) + QString::fromUtf8("\xF0\x9F\x98\x80") + QStringLiteral("尾"), repair});
    ASSERT_EQ(step(1, repair, 8).status, S_OK_) << log().toStdString();
    EXPECT_EQ(acc().scalar("select content from oa_sms").toString(), QString(499, QChar(0x5B57)));
}

TEST_P(SmsRulesTest, AnOrderWithoutAMobileCompletesWithoutMessages)
{
    rule(0, QStringLiteral("无类别"));
    const qint64 repair = order("rp_repair", "repairid", QStringLiteral("027-88888888"));
    EXPECT_EQ(step(1, repair, 8).status, S_OK_) << log().toStdString();
    // State 2 shows that the repair is completed in full. A missing mobile keeps the message back
    // but does not fail the step.
    EXPECT_EQ(acc().scalar("select billstate from rp_repair where repairid = ?", {repair}).toInt(), 2);
    EXPECT_TRUE(queued().isEmpty());
}

TEST_P(SmsRulesTest, ARulesTypeRowsGoWithItAndHoldOneTypeEach)
{
    actAs(operatorWith({"2403103", "2403104", "2403105"}));
    const qint64 r = rule(0, QStringLiteral("x"), {typeA, typeB});
    // A type row must name one type. This request fills both type columns and the next one
    // neither, and both are refused.
    EXPECT_NE(simple(AA_Insert1, {"oa_smstacticsdetail", "smstacticsid,customertypeid,providertypeid",
                                  QStringLiteral("%1,%2,1").arg(r).arg(typeA), "smstacticsdetailid<0", "",
                                  "smstacticsdetailid"})
                  .status,
              S_OK_);
    EXPECT_NE(simple(AA_Insert1, {"oa_smstacticsdetail", "smstacticsid", QString::number(r), "smstacticsdetailid<0",
                                  "", "smstacticsdetailid"})
                  .status,
              S_OK_);
    // The request names the rule alone, yet its two type rows must be gone as well. Rows left
    // behind would belong to no rule.
    EXPECT_EQ(simple(AA_Delete1, {"oa_smstactics", QStringLiteral("smstacticsid=%1").arg(r)}).status, S_OK_)
        << log().toStdString();
    EXPECT_EQ(count("select count(*) from oa_smstacticsdetail"), 0);
}

// A rule names a template on file and its type rows types on file: one that names none
// would never send and lists blank, so it is refused as one naming nothing.
TEST_P(SmsRulesTest, ARuleNamesATemplateAndTypesOnFile)
{
    actAs(operatorWith({"2403103", "2403104", "2403105"}));
    // This rule serves as the target of the cases: the changes aim at its template and the new
    // type rows at its id.
    const qint64 r = rule(0, QStringLiteral("x"));
    const qint64 provider = acc().insert("insert into aa_providertype (name) values ('厂商')", {}, "providertypeid");
    const QString rows = "select count(*) from oa_smstactics";
    const QString types = "select count(*) from oa_smstacticsdetail";
    const QString ruleKey = QStringLiteral("smstacticsid=%1").arg(r);
    // An empty text stands for an accepted request. The cases also fix how the type columns are
    // read: 0 counts as naming no type, so "0, provider" is one type and is accepted, while -5
    // beside a provider is refused and not treated as empty.
    const struct {
        QStringList request;
        int update; // 1: AA_Update1, 0: AA_Insert1
        const char *text;
        bool done;
    } cases[] = {
        {{"oa_smstactics", "billtype,smscaseid,useflag", "0,9999,0", "smstacticsid<0", "", "smstacticsid"},
         0,
         "内容模版不能为空！",
         false},
        {{"oa_smstactics", "smscaseid=9999", ruleKey, "smstacticsid<0", ruleKey, "0"}, 1, "内容模版不能为空！", false},
        {{"oa_smstacticsdetail", "smstacticsid,customertypeid", QStringLiteral("%1,9999").arg(r),
          "smstacticsdetailid<0", "", "smstacticsdetailid"},
         0,
         "每行只能选择一个客户类别或厂商类别！",
         false},
        {{"oa_smstacticsdetail", "smstacticsid,providertypeid", QStringLiteral("%1,9999").arg(r),
          "smstacticsdetailid<0", "", "smstacticsdetailid"},
         0,
         "每行只能选择一个客户类别或厂商类别！",
         false},
        // An id below 0 names no type on file, beside another type or alone.
        {{"oa_smstacticsdetail", "smstacticsid,customertypeid,providertypeid",
          QStringLiteral("%1,-5,%2").arg(r).arg(provider), "smstacticsdetailid<0", "", "smstacticsdetailid"},
         0,
         "每行只能选择一个客户类别或厂商类别！",
         false},
        {{"oa_smstacticsdetail", "smstacticsid,providertypeid", QStringLiteral("%1,-1").arg(r), "smstacticsdetailid<0",
          "", "smstacticsdetailid"},
         0,
         "每行只能选择一个客户类别或厂商类别！",
         false},
        {{"oa_smstacticsdetail", "smstacticsid,customertypeid", QStringLiteral("%1,%2").arg(r).arg(typeA),
          "smstacticsdetailid<0", "", "smstacticsdetailid"},
         0,
         "",
         true},
        {{"oa_smstacticsdetail", "smstacticsid,customertypeid,providertypeid",
          QStringLiteral("%1,0,%2").arg(r).arg(provider), "smstacticsdetailid<0", "", "smstacticsdetailid"},
         0,
         "",
         true},
        {{"oa_smstacticsdetail", "smstacticsid,providertypeid", QStringLiteral("%1,%2").arg(r).arg(provider),
          "smstacticsdetailid<0", "", "smstacticsdetailid"},
         0,
         "",
         true},
    };
    int n = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(++n);
        // The counts are taken anew for each case because the accepted ones add type rows. A fixed
        // number would fail as soon as a refused case followed an accepted one.
        const qint64 rulesBefore = count(rows), typesBefore = count(types);
        // The template named by the rule is remembered as well, since a refused change to template
        // 9999 would not show in the counts.
        const QString template_ = acc().scalar("select smscaseid from oa_smstactics where " + ruleKey).toString();
        const Answer a = simple(c.update ? AA_Update1 : AA_Insert1, c.request);
        EXPECT_EQ(a.status, c.done ? S_OK_ : E_FAIL_) << log().toStdString();
        if (c.done)
            continue;
        EXPECT_EQ(a.result.value(0), QString::fromUtf8(c.text));
        EXPECT_EQ(count(rows), rulesBefore);
        EXPECT_EQ(count(types), typesBefore);
        EXPECT_EQ(acc().scalar("select smscaseid from oa_smstactics where " + ruleKey).toString(), template_);
    }
}

// A registration of two machines queues one message per order, each filled from its own
// order (the dates as the lists show them) and queued as the agent takes it: waiting, no
// attempt, the clerk and the time of the registration. A registration refused at its
// second order leaves neither order nor message.
TEST_P(SmsRulesTest, EachRegisteredOrderQueuesItsOwnMessageAndARefusedRegistrationNone)
{
    // The clock is fixed, so that the messages' dates can be compared with an exact value instead
    // of a range.
    const QDateTime now(QDate(2026, 3, 10), QTime(15, 30));
    fx->clock().set(now);
    const qint64 brand = acc().insert("insert into aa_brand (name) values ('格力')", {}, "brandid");
    rule(4, QStringLiteral("<客户名称>：<机器品牌><报称故障>，预约<预约时间>，购于<购买日期>"));
    const qint64 clerk = operatorWith({"1400103"});
    actAs(clerk);
    // The head gives the number of orders, and the two lists after it hold one text per order. The
    // columns and the values must therefore have the same length and the same sequence; the orders
    // need not fill the same columns.
    const auto registration = [&](const QStringList &columns, const QStringList &values) {
        return call(ISRP_CreateBill,
                    {texts({"1", QString::number(columns.size()), "1"}), texts(columns), texts(values), QVariant()});
    };
    // These are the values of billdate, customerid and billtype, with which both orders begin.
    // What an order adds follows after a comma.
    const QString header = QStringLiteral("'2026-03-10 15:00:00',%1,0").arg(customer);
    // The first order fills the whole template: 2026-3-12 8:30 appears as 2026-03-12 08:30:00,
    // with seconds and leading zeros, and the purchase date without a time. The second names no
    // brand, fault or dates, so those fields turn into nothing and the text around them stays.
    const Answer a = registration(
        {"billdate,customerid,billtype,phone,brandid,trouble,ordertime,buydate", "billdate,customerid,billtype,phone"},
        {header + QStringLiteral(",'027-88888888,13912345678',%1,'不制冷','2026-3-12 8:30','2025-11-02'").arg(brand),
         header + QStringLiteral(",'13812345678'")});
    ASSERT_EQ(a.status, S_OK_) << a.result.join('|').toStdString() << log().toStdString();
    EXPECT_EQ(queued(),
              (QStringList{QStringLiteral("13912345678:王五：格力不制冷，预约2026-03-12 08:30:00，购于2025-11-02"),
                           QStringLiteral("13812345678:王五：，预约，购于")}));
    EXPECT_EQ(count("select count(*) from oa_sms where billstate = 0 and sendtimes = 0 and billtype = 0 and opid = ? "
                    "and createdate = ? and queuedate = ?",
                    {clerk, now, now}),
              2);

    acc().exec("delete from oa_sms");
    // The count is taken after the successful registration, so it includes that one's orders and
    // the comparison below concerns the refused request alone.
    const qint64 orders = count("select count(*) from rp_repair");
    // The first order would pass by itself. The second carries providerid, which a registration
    // does not accept, and the refusal must take back the first order together with its message.
    const Answer refused = registration(
        {"billdate,customerid,billtype,phone", "billdate,customerid,billtype,phone,providerid"},
        {header + QStringLiteral(",'13912345678'"), header + QStringLiteral(",'13812345678',%1").arg(customer)});
    EXPECT_NE(refused.status, S_OK_);
    EXPECT_EQ(refused.result.value(0), QStringLiteral("维修登记不能填写【providerid】！"));
    EXPECT_EQ(count("select count(*) from rp_repair"), orders);
    EXPECT_TRUE(queued().isEmpty());
}

// A provider-type row matches the customer's provider type as a customer-type row matches
// his customer type; a rule that matches by two of its rows still queues one message.
TEST_P(SmsRulesTest, ProviderTypeRowsMatchAndARuleQueuesOnceWhateverRowsMatch)
{
    const qint64 providerA = acc().insert("insert into aa_providertype (name) values ('甲')", {}, "providertypeid");
    const qint64 providerB = acc().insert("insert into aa_providertype (name) values ('乙')", {}, "providertypeid");
    acc().exec("update aa_company set providertypeid = ? where companyid = ?", {providerA, customer});
    // The base helper writes the customer types, so a rule made here can hold rows of both sorts.
    // The order of calls is the order in which the messages are expected.
    const auto providerRule = [&](const QString &content, QList<qint64> providerTypes, QList<qint64> customerTypes) {
        const qint64 r = rule(0, content, customerTypes);
        for (qint64 type : providerTypes)
            acc().exec("insert into oa_smstacticsdetail (smstacticsid, providertypeid) values (?, ?)", {r, type});
    };
    // The customer has provider type A and customer type A. The first rule matches by its one row
    // and the second not at all. The third matches by both rows but queues once, and the fourth
    // queues although its provider row does not match, so one matching row is enough.
    providerRule(QStringLiteral("厂商甲"), {providerA}, {});
    providerRule(QStringLiteral("厂商乙"), {providerB}, {});
    providerRule(QStringLiteral("两行都合"), {providerA}, {typeA});
    providerRule(QStringLiteral("一行合"), {providerB}, {typeA});
    const qint64 repair = order("rp_repair", "repairid", QStringLiteral("13912345678"));
    ASSERT_EQ(step(1, repair, 8).status, S_OK_) << log().toStdString();
    EXPECT_EQ(queued(), (QStringList{QStringLiteral("13912345678:厂商甲"), QStringLiteral("13912345678:两行都合"),
                                     QStringLiteral("13912345678:一行合")}));
}

// A repair whose repair mode wants the quality check is repaired when the check passes it:
// 调度完成 sends it to the check without a message, a rejection and a second 调度完成 send
// none either, and 质检完成 queues the message once.
TEST_P(SmsRulesTest, ARepairWaitingForItsQualityCheckIsNotYetDone)
{
    rule(0, QStringLiteral("机器已修好"));
    // The flag qc is set on the repair mode, which sends the repair to the check, and on the staff
    // member, who is named as inspector in the requests below.
    const qint64 mode = acc().insert("insert into aa_repairmode (name, qc) values ('送检', 1)", {}, "repairmodeid");
    const qint64 inspector =
        acc().insert("insert into aa_staff (tablecode, name, qc) values ('Q1', '质检员', 1)", {}, "staffid");
    const qint64 repair = order("rp_repair", "repairid", QStringLiteral("13912345678"));
    acc().exec("update rp_repair set repairmodeid = ? where repairid = ?", {mode, repair});
    // A check goes through the same method as the other steps but also writes the inspector and
    // his opinion, as assignments in the fourth text. Action 9 passes the repair and action 10
    // rejects it.
    const auto qc = [&](int action, const QString &opinion) {
        const QString set = QStringLiteral("qcid=%1,qcadvice='%2'").arg(inspector).arg(opinion);
        return call(ISRP_EditBill,
                    {texts({"1", "2", QString::number(repair), set, "1", QString::number(action)}), QVariant()});
    };
    // count() returns the single number a statement yields, so it serves here to read the state.
    const auto state = [&] { return count("select billstate from rp_repair where repairid = ?", {repair}); };
    // The states to follow are these: completion leads to 1, waiting for the check; the rejection
    // back to 0; a second completion to the check again; and the pass to 2. The queue is looked at
    // after both completions and stays empty until the pass.
    ASSERT_EQ(step(1, repair, 8).status, S_OK_) << log().toStdString();
    EXPECT_EQ(state(), 1);
    EXPECT_TRUE(queued().isEmpty());
    ASSERT_EQ(qc(10, QStringLiteral("(外壳有划痕)")).status, S_OK_) << log().toStdString();
    EXPECT_EQ(state(), 0);
    ASSERT_EQ(step(1, repair, 8).status, S_OK_) << log().toStdString();
    EXPECT_TRUE(queued().isEmpty());
    ASSERT_EQ(qc(9, QStringLiteral("(好)")).status, S_OK_) << log().toStdString();
    EXPECT_EQ(state(), 2);
    EXPECT_EQ(queued(), QStringList{QStringLiteral("13912345678:机器已修好")});
}

// A template that its order fills with blanks alone (a brand or a serial number the order
// does not name) queues nothing: the customer would get a blank message.
TEST_P(SmsRulesTest, ATemplateFilledWithBlanksAloneQueuesNothing)
{
    // The order names no brand and no serial number. The first template is then a single space and
    // the second a line break with an ideographic space, U+3000, so the test for blanks has to
    // know more than the ASCII space.
    rule(0, QStringLiteral("<机器品牌> "));
    rule(0, QStringLiteral("<序列号1>\r\n\u3000"));
    // This one also has blanks around its field but fills with a name. It is queued with its
    // blanks kept, so they are left in place and not trimmed.
    rule(0, QStringLiteral(" <联系人> "));
    const qint64 repair = order("rp_repair", "repairid", QStringLiteral("13912345678"));
    ASSERT_EQ(step(1, repair, 8).status, S_OK_) << log().toStdString();
    EXPECT_EQ(queued(), QStringList{QStringLiteral("13912345678: 赵六 ")});
}

// Two rules of a moment that give the customer the same text (one for every customer, one
// for his type, naming the same template or two of one text) queue it once; rules of
// other texts each queue theirs, and so do the same rules for the next order.
TEST_P(SmsRulesTest, RulesGivingTheSameTextQueueItOnce)
{
    // The rules reach one text in four ways: a general rule, a typed rule with a template of equal
    // text, a rule that names the first one's template, and a template that spells out 王五. The
    // last equals the others only once the fields are filled, so it is the finished text that is
    // compared.
    const qint64 general = rule(0, QStringLiteral("<客户名称>您好，机器已修好"));
    rule(0, QStringLiteral("<客户名称>您好，机器已修好"), {typeA});
    const qint64 shared =
        acc().scalar("select smscaseid from oa_smstactics where smstacticsid = ?", {general}).toLongLong();
    acc().exec("insert into oa_smstactics (billtype, smscaseid, useflag) values (0, ?, 0)", {shared});
    rule(0, QStringLiteral("王五您好，机器已修好"));
    rule(0, QStringLiteral("请评价"), {typeA});
    // Two orders of the same customer produce the same texts. Each order must queue its two
    // messages, four in all, so equal texts are dropped within one order and not across orders.
    for (int n = 0; n < 2; ++n) {
        const qint64 repair = order("rp_repair", "repairid", QStringLiteral("13912345678"));
        ASSERT_EQ(step(1, repair, 8).status, S_OK_) << log().toStdString();
    }
    const QStringList once = {QStringLiteral("13912345678:王五您好，机器已修好"), QStringLiteral("13912345678:请评价")};
    EXPECT_EQ(queued(), once + once);
}

// ------------------------------------------------------------------ queries

TEST_P(DeskTest, JobSearchesNameTheQuerysAliases)
{
    const qint64 id = registered();
    // One job is handled and the other left open, which separates the counts: conditions on the
    // advice or the result find the handled job, billstate=0 the open one, and billstate<>2 both.
    ASSERT_EQ(handle(id, QStringLiteral("advice='换电机',telresultid=%1").arg(result)).status, S_OK_);
    registered();
    // The conditions depend on the aliases of query 125: a is the job, b its type, c the customer
    // and g the result. Renaming one in the query would break the searches that clients send.
    struct Case {
        const char *condition;
        int rows;
    } cases[] = {
        {" 1=1", 2},
        {" (b.name like '%投诉%' or b.namecode like '%投诉%') ", 2},
        {" (c.name like '%王五%' or c.namecode like '%王五%') ", 2},
        {" a.advice like '%电机%' ", 1},
        {" (g.name like '%解决%' or g.namecode like '%解决%') ", 1},
        {" (e.name like '%zzz%' or e.namecode like '%zzz%') ", 0},
        {" (a.billstate=0)", 1},
        {" a.billstate<>2", 2},
    };
    for (const Case &c : cases)
        EXPECT_EQ(list(125, QString::fromUtf8(c.condition), QStringLiteral("jobdetailid")).size(), c.rows) << c.condition;
    EXPECT_EQ(list(125, QStringLiteral(" a.jobdetailid=%1").arg(id), QStringLiteral("by_telresult")),
              QStringList{QStringLiteral("已解决")});
}

// 事务查询's 今日业务 and 本月业务, and 今日工单's opening list, compare the registration or
// dispatch date with the server's day: across midnight and a month's end the lists follow
// the server's clock, whatever day the workstation believes it is.
TEST_P(DeskTest, TodaysAndThisMonthsListsFollowTheServersClock)
{
    const qint64 boss = operatorWith({"2402402"});
    // The work orders below refer to this repair. They belong to no technician, so they are
    // visible only through the right that boss holds.
    const qint64 repair = acc().insert("insert into rp_repair (billcode, billstate, customerid) values ('R1', 0, ?)",
                                       {customer}, "repairid");
    // The dates sit on the edges: the last second of 20 November, the first moment of the 21st and
    // a day in the month before.
    const std::pair<const char *, const char *> dated[] = {
        {"J1", "2013-11-20 23:59:59"}, {"J2", "2013-11-21 00:00:00"}, {"J3", "2013-10-31 12:00:00"}};
    for (const auto &[code, date] : dated) {
        // The jobs are registered before the test switches to boss, whose one right is not the
        // right to register. Code and date are then overwritten, since the server gives its own
        // code.
        const qint64 id = registered();
        acc().exec("update oa_jobdetail set billcode = ?, billdate = ? where jobdetailid = ?",
                   {QString::fromLatin1(code), QString::fromLatin1(date), id});
        // code + 1 skips the letter J, so the job J1 is matched by a work order W1 with the same
        // date. Queries 125 and 136 can then be checked against one set of dates.
        acc().exec("insert into aa_workdetail (billcode, billtype, billstate, referbillid, billdate) "
                   "values (?, 1, 0, ?, ?)",
                   {QStringLiteral("W") + QLatin1String(code + 1), repair, QString::fromLatin1(date)});
    }
    // Style 23 writes a date as yyyy-mm-dd. Style 120 also begins that way, and cut to 7
    // characters it leaves yyyy-mm. Both sides are compared as text, so the time of day drops out.
    const char *today = " convert(varchar(20),a.billdate,23)=convert(varchar(20),getdate(),23)";
    const char *month = " convert(varchar(7),a.billdate,120)=convert(varchar(7),getdate(),120)";
    const char *searchToday = " a.linkman like '%王%'  and convert(varchar(20),a.billdate,23)=convert(varchar(20),"
                              "getdate(),23)";
    const char *workToday = " convert(varchar,a.billdate,23)=convert(varchar,getdate(),23)";
    struct Case {
        QDateTime now;
        int query;
        const char *condition;
        QStringList codes;
    } cases[] = {
        {QDateTime(QDate(2013, 11, 20), QTime(23, 59, 59)), 125, today, {"J1"}},
        {QDateTime(QDate(2013, 11, 21), QTime(0, 0)), 125, today, {"J2"}},
        {QDateTime(QDate(2013, 11, 21), QTime(0, 0)), 125, searchToday, {"J2"}},
        {QDateTime(QDate(2013, 11, 21), QTime(0, 0)), 125, month, {"J1", "J2"}},
        {QDateTime(QDate(2013, 10, 31), QTime(23, 0)), 125, month, {"J3"}},
        {QDateTime(QDate(2013, 12, 1), QTime(0, 0)), 125, month, {}},
        {QDateTime(QDate(2013, 11, 20), QTime(8, 0)), 136, workToday, {"W1"}},
        {QDateTime(QDate(2013, 11, 21), QTime(0, 0, 1)), 136, workToday, {"W2"}},
        {QDateTime(QDate(2013, 11, 22), QTime(0, 0)), 136, workToday, {}},
    };
    actAs(boss);
    for (const Case &c : cases) {
        // The clock moves for each case while the rows stay. At 00:00 on 21 November the day's
        // list changes from J1 to J2, the month's list still holds both, and on 1 December it is
        // empty.
        fx->clock().set(c.now);
        QStringList got = list(c.query, QString::fromUtf8(c.condition), QStringLiteral("billcode"));
        got.sort();
        EXPECT_EQ(got, c.codes) << c.query << " at " << c.now.toString(Qt::ISODate).toStdString() << c.condition;
    }
}

TEST_P(DeskTest, CallRecordSearchesNameTheQuerysAliases)
{
    const qint64 type = acc().insert("insert into aa_teltype (name) values ('报修')", {}, "teltypeid");
    acc().exec("insert into oa_teldetail (billdate, telno, customerid, teltypeid, linkman, opid) values "
               "('2013-11-20 09:00:00', '027-1', ?, ?, '赵六', 1)",
               {customer, type});
    // Each condition has to find the one call, and each leans on another alias of query 124: c for
    // the customer, a for the call itself and b for its type.
    for (const char *condition : {" (c.name like '%王五%' or c.namecode like '%王五%') ",
                                  " (a.linkman like '%赵六%' or c.linkman like '%赵六%') ",
                                  " (b.name like '%报修%' or b.namecode like '%报修%') ", " 1=1"})
        EXPECT_EQ(list(124, QString::fromUtf8(condition), QStringLiteral("by_teltype")),
                  QStringList{QStringLiteral("报修")})
            << condition;
}

// The incoming-call desk finds the caller by the digits the line reports, whatever
// blanks, dashes or brackets his numbers were kept with; a short number only as a
// whole stored number; the number is a value, never SQL or a pattern.
TEST_P(DeskTest, ACallerIsFoundByTheDigitsOfTheNumbersKept)
{
    acc().exec("insert into aa_company (name, customer, tablecode, phone, mobile, fax) values "
               "('李四', 1, 'K2', '(0571) 8680-1234', '139 0000 1111', '027-8888 6666'), "
               "('前台', 1, 'K3', '8-02', null, null), "
               "('赵六', 1, 'K4', '+86 (27) 8765-4321', '0086 139 0000 2222', null), "
               "('钱七', 1, 'K5', '020-1111 2222, +86-10-6666 7777', null, null)");
    // A local number finds the kept number with its area code, as 86801234 does 057186801234. A
    // kept +86 (27) 8765-4321 answers to 02787654321, so the country code gives way to the leading
    // 0. The extension 802 equals 8-02 as a whole, while 80 is just a part of it and finds
    // nothing.
    const struct {
        const char *search, *number, *found;
    } cases[] = {
        // Kept in the international form, alone or after another number.
        {"callerNumber", "02787654321", "赵六"},  {"callerNumber", "13900002222", "赵六"},
        {"callerNumber", "01066667777", "钱七"},  {"callerNumber", "02011112222", "钱七"},
        {"callerNumber", "057186801234", "李四"}, {"callerNumber", "86801234", "李四"},
        {"callerNumber", "13900001111", "李四"},  {"callerNumber", "02788886666", "李四"},
        {"callerNumber", "13912345678", "王五"},  {"callerNumber", "8680'1234", ""},
        {"callerNumber", "0571%1234", ""},        {"callerNumber", "057_8680", ""},
        {"callerExtension", "802", "前台"},       {"callerExtension", "80", ""},
        {"callerExtension", "1234", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.search) + " " + c.number);
        // The condition is empty here: the name of the search and the number follow as two texts
        // of their own, so the number never becomes part of a condition written by the client.
        const Answer a = call(
            AA_Query,
            {texts({"0", "0", "44", "1", "", QString::fromLatin1(c.search), QString::fromUtf8(c.number)}), QVariant()},
            1);
        ASSERT_EQ(a.status, S_OK_) << a.result.join('|').toStdString() << log().toStdString();
        const RowPacket &rows = fx->session().queryClt;
        QStringList names;
        for (const auto &r : rows.rows)
            names << r.value(rows.fieldIndex(QStringLiteral("name"))).toString();
        // The names are joined, so a caller listed twice or a second match would show as a
        // difference. An empty expectation means no row.
        EXPECT_EQ(names.join(QLatin1Char(',')), QString::fromUtf8(c.found));
    }
    // The number with a quote in it found nobody and also caused no database error, which an empty
    // result alone would not show.
    EXPECT_TRUE(log().isEmpty()) << log().toStdString();
}

// 按号码查询 finds a call by its number typed with blanks, dashes or brackets, or in
// full-width, the typed % and _ matching themselves.
TEST_P(DeskTest, CallRecordsAreFoundByTheDigitsOfTheirNumber)
{
    acc().exec("insert into oa_teldetail (billdate, telno, opid) values ('2013-11-20 09:00:00', '02788886666', 1), "
               "('2013-11-20 10:00:00', '139-1234-5678', 1)");
    // Both the typed text and the kept number are brought down to digits: (027)8888 becomes
    // 0278888, a part of 02788886666, and full-width digits count as plain ones. A prefix +86 or
    // 0086 is dropped, so +86 27 8888 finds the same call. A typed % or _ matches only itself, and
    // no number holds one.
    const struct {
        const char *typed, *found;
    } cases[] = {
        {"027-8888 6666", "02788886666"},
        {"(027)8888", "02788886666"},
        {"１３９１２３４", "139-1234-5678"},
        {"1391234 5678", "139-1234-5678"},
        {"+86 27 8888", "02788886666"},
        {"0086-139-1234", "139-1234-5678"},
        {"027%6666", ""},
        {"0278888_666", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed);
        // The typed number travels beside the condition and not in it, under the search name
        // telno, and the two apply together.
        const Answer a =
            call(AA_Query, {texts({"0", "0", "124", "1", " 1=1", "telno", QString::fromUtf8(c.typed)}), QVariant()}, 1);
        ASSERT_EQ(a.status, S_OK_) << a.result.join('|').toStdString() << log().toStdString();
        const RowPacket &rows = fx->session().queryClt;
        QStringList numbers;
        for (const auto &r : rows.rows)
            numbers << r.value(rows.fieldIndex(QStringLiteral("telno"))).toString();
        EXPECT_EQ(numbers.join(QLatin1Char(',')), QString::fromUtf8(c.found));
    }
}

TEST_P(DeskTest, CallRecordsShowTheirDirectionAsTheDeviceNamesIt)
{
    // Type 0 is shown as 呼入 and type 1 as 呼出. The two calls lie an hour apart, so their order in
    // the list is settled.
    acc().exec("insert into oa_teldetail (billdate, telno, tellineno, billtype, opid) values "
               "('2013-11-20 09:00:00', '027-1', 1, 0, 1)");
    acc().exec("insert into oa_teldetail (billdate, telno, tellineno, billtype, opid) values "
               "('2013-11-20 10:00:00', '13912345678', 2, 1, 1)");
    // Newest first: the outgoing call, then the incoming one.
    EXPECT_EQ(list(124, QStringLiteral(" 1=1"), QStringLiteral("by_billtype")),
              (QStringList{QStringLiteral("呼出"), QStringLiteral("呼入")}));
}

// The call records (numbers, customers and where the recordings lie) go to the holders
// of the right of 电话查询 and to administrators; anyone else is refused as its menu
// refuses him, with no rows and nothing in the error log. The desk that completes a call
// reads no call record and needs no such right.
TEST_P(DeskTest, CallRecordsAnswerOnlyTheHoldersOfTheListsRight)
{
    acc().exec("insert into oa_teldetail (billdate, telno, opid, recordfile) values "
               "('2013-11-20 09:00:00', '027-1', 1, '/录音/0.wav')");
    // The second case holds two other rights, which must not open the list; the third holds the
    // list's own right and nothing else; the fourth has no right but is an administrator.
    const struct {
        QStringList codes;
        bool administrator, served;
    } cases[] = {
        {{}, false, false}, {{"2400602", "2401009"}, false, false}, {{"2401002"}, false, true}, {{}, true, true}};
    int n = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(++n);
        actAs(operatorWith(c.codes), c.administrator);
        expectListServed("1", 124, " 1=1", c.served);
    }
    // The desk of an operator without it completes his own call.
    const qint64 clerk = operatorWith({"2400602"});
    actAs(clerk);
    // From here on the name call means the id and hides the fixture's method of that name, so the
    // request below goes through simple().
    const qint64 call = acc().insert("insert into oa_teldetail (billdate, telno, opid) values "
                                     "('2013-11-20 10:00:00', '027-2', ?)",
                                     {clerk}, "teldetailid");
    const QString where = QStringLiteral("teldetailid=%1").arg(call);
    const Answer done = simple(AA_Update1, {"oa_teldetail", QStringLiteral(" customerid=%1,billstate=1").arg(customer),
                                            where, "teldetailid<0", where, "0", ""});
    EXPECT_EQ(done.status, S_OK_) << done.result.join('|').toStdString() << log().toStdString();
    EXPECT_EQ(acc().scalar("select billstate from oa_teldetail where teldetailid = ?", {call}).toInt(), 1);
}

TEST_P(DeskTest, RuleListNamesItsTypes)
{
    const qint64 a = acc().insert("insert into aa_customertype (name) values ('VIP')", {}, "customertypeid");
    const qint64 p = acc().insert("insert into aa_providertype (name) values ('厂家')", {}, "providertypeid");
    const qint64 t = acc().insert("insert into oa_smscase (name, content) values ('完工', 'x')", {}, "smscaseid");
    const qint64 r = acc().insert("insert into oa_smstactics (billtype, smscaseid) values (0, ?)", {t}, "smstacticsid");
    // The rule gets one row for a customer type and one for a provider type, while the second rule
    // gets none. This gives the list a mixed rule and a rule without types.
    acc().exec("insert into oa_smstacticsdetail (smstacticsid, customertypeid) values (?, ?)", {r, a});
    acc().exec("insert into oa_smstacticsdetail (smstacticsid, providertypeid) values (?, ?)", {r, p});
    acc().insert("insert into oa_smstactics (billtype, smscaseid) values (1, ?)", {t}, "smstacticsid");
    // Query 212 gives one row per rule and joins the names of both sorts of type into
    // by_customertype: VIP,厂家 for the first rule and nothing for the second.
    EXPECT_EQ(list(212, QString(), QStringLiteral("by_customertype")), (QStringList{QStringLiteral("VIP,厂家"), QString()}));
    // Query 213 gives one row per type row. The first names a customer type, so its provider
    // column is empty.
    EXPECT_EQ(list(213, QStringLiteral(" a.smstacticsid=%1").arg(r), QStringLiteral("by_providertype")),
              (QStringList{QString(), QStringLiteral("厂家")}));
}

// ------------------------------------------------------------------ taken-over records

TEST_P(DeskTest, TakenOverRecordsAreSearchedByTheirChineseColumns)
{
    acc().exec("insert into lg_customer (客户名称, 联系人, 联系电话) values ('张三', '李四', '027-1')");
    // The name holds a quote, stored once and doubled in the condition that looks for it. This
    // customer is inserted last and is expected first in the lists.
    acc().exec("insert into lg_customer (客户名称, 联系人, 联系电话) values ('王''五', '赵六', '13912345678')");
    // A sale has both a 业务编号 and an ID. Its goods lines refer to the ID in their 单据编号, so 77 finds
    // the line X1, while X2 belongs to another sale.
    acc().exec("insert into lg_sale (业务编号, ID, 客户名称) values ('S1', '77', '张三')");
    acc().exec("insert into lg_saledetail (商品名称, 单据编号, SN) values ('空调', '77', 'X1')");
    acc().exec("insert into lg_saledetail (商品名称, 单据编号, SN) values ('冰箱', '78', 'X2')");
    // The values are the expected contents of one field in the order of the rows, so a case checks
    // the sequence as well as the search.
    struct Case {
        int query;
        const char *condition, *field;
        QStringList values;
    } cases[] = {
        {177, "", "客户名称", {"王'五", "张三"}},
        {177, " 1=1 and a.流水号>0", "客户名称", {"王'五", "张三"}},
        {177, " a.客户名称 like '%王''五%' and a.流水号>0", "联系人", {"赵六"}},
        {177, " (a.客户名称 like '%1391%' or a.联系人 like '%1391%' or a.联系电话 like '%1391%') and a.流水号>0",
         "客户名称", {"王'五"}},
        {175, " a.业务编号 like '%S%' and a.流水号>0", "ID", {"77"}},
        {176, " a.单据编号='77'", "SN", {"X1"}},
    };
    for (const Case &c : cases) {
        QStringList want;
        for (const QString &v : c.values)
            want << v;
        EXPECT_EQ(list(c.query, QString::fromUtf8(c.condition), QString::fromUtf8(c.field)), want) << c.condition;
    }
}

// The taken-over records are read only: no generic write takes them, not even an
// administrator's, and nothing of them changes.
TEST_P(DeskTest, TakenOverRecordsAreNeverWritten)
{
    acc().exec("insert into lg_repair (客户, 备注) values ('张三', 'x')");
    // The key is read back from the table instead of assumed, since the numbers that a backend
    // gives out are its own matter.
    const qint64 key = acc().scalar("select max(流水号) from lg_repair").toLongLong();
    const QString where = QStringLiteral("流水号=%1").arg(key);
    // These requests have the same shape as the ones accepted elsewhere in these tests and name a
    // row that exists, so what stands in their way is the table.
    const struct {
        int method;
        QStringList request;
    } writes[] = {
        {AA_Insert1, {"lg_repair", "客户,备注", "'李四','y'", "流水号<0", "", "流水号"}},
        {AA_Update1, {"lg_repair", "备注='y'", where, "流水号<0", where, "0", ""}},
        {AA_Delete1, {"lg_repair", where}},
    };
    for (const auto &w : writes) {
        SCOPED_TRACE(w.method);
        EXPECT_NE(simple(w.method, w.request).status, S_OK_);
    }
    // Nor the other generic writes: a coded insert, a tree's rows, a record saved with
    // its lines (the record changed, a line added, changed and deleted).
    const struct {
        const char *what;
        int method;
        QVariantList request;
        int results;
    } others[] = {
        {"AA_Insert2",
         AA_Insert2,
         {texts({"lg_repair", "客户,备注", "'李四','y'", "流水号<0", "", "流水号", "1", "13", "1"}), QVariant()},
         1},
        {"AA_Tree1 insert",
         AA_Tree1,
         {0, texts({"lg_repair", "'李四','y'", "流水号=0", "流水号", "-1"}), texts({}), texts({}), QVariant()},
         4},
        {"AA_Tree1 change",
         AA_Tree1,
         {1, texts({}), texts({"lg_repair", "备注='y'", where}), texts({}), QVariant()},
         4},
        {"AA_MutliTB",
         AA_MutliTB,
         {1, 0, texts({"0", "0", "0", "0", "", "0"}), QVariant(), texts({"0", "1", "1"}), texts({}),
          texts({"lg_repair", "备注='y'", where, "", where, "流水号", QString::number(key)}), 1,
          texts({"lg_repair", ""}), texts({"1", ""}), texts({"客户", "'李四'", "流水号=0", "", "流水号"}),
          texts({"1", ""}), texts({"备注='y'", where, "流水号=0", where}), texts({"1", ""}), texts({where}),
          QVariant()},
         15},
    };
    for (const auto &w : others) {
        SCOPED_TRACE(w.what);
        EXPECT_NE(call(w.method, w.request, w.results).status, S_OK_);
    }
    // Both kinds of change are covered: the count would show an added or deleted row, the remark a
    // changed one.
    EXPECT_EQ(count("select count(*) from lg_repair"), 1);
    EXPECT_EQ(acc().scalar("select 备注 from lg_repair where 流水号 = ?", {key}).toString(), QStringLiteral("x"));
}

// The taken-over records (their customers, accounts and receivables) go only to the
// holders of the browse right of Dunwyck数据 and to administrators: anyone else's
// request, and a subquery of an open list that reads them, is refused as the views'
// menu refuses him, with no rows and nothing in the error log.
TEST_P(DeskTest, TakenOverRecordsAnswerOnlyTheHoldersOfTheirViewsRight)
{
    // Each of the taken-over tables gets a row, and the sale's line and the account's movement
    // refer to their owners. A refusal is then told from a list that merely has nothing to show.
    acc().exec("insert into lg_customer (客户名称) values ('张三')");
    acc().exec("insert into lg_credit (跟踪编号, 客户名称, 累计应收) values ('T1', '张三', '500')");
    acc().exec("insert into lg_creditdetail (跟踪编号, 金额) values ('T1', '500')");
    acc().exec("insert into lg_sale (ID, 客户名称) values ('77', '张三')");
    acc().exec("insert into lg_saledetail (单据编号, 商品名称) values ('77', '空调')");
    for (const char *table : {"lg_repair", "lg_install", "lg_device"})
        acc().exec(QStringLiteral("insert into %1 (备注) values ('x')").arg(QLatin1String(table)));
    acc().exec("insert into aa_worktype (name) values ('上门')");
    // The subquery is placed in the condition of query 20, a list that is otherwise open. Reading
    // a taken-over table there must need the same right as the lists of the tables themselves.
    const QString subquery = QStringLiteral(" 1=1 and exists (select 1 from lg_credit x where x.客户名称 like '%张%')");
    // Query 179 is tried with 2402509, a different right, to show that holding some other code is
    // not enough. Query 20 with the subquery is refused without the right and answered with it or
    // for an administrator.
    const struct {
        int number;
        QString condition;
        QStringList codes;
        bool administrator, served;
    } cases[] = {
        {173, "", {}, false, false},
        {174, "", {}, false, false},
        {175, "", {}, false, false},
        {176, " a.单据编号='77'", {}, false, false},
        {177, "", {}, false, false},
        {178, "", {}, false, false},
        {179, "", {"2402509"}, false, false},
        {180, " a.跟踪编号='T1'", {}, false, false},
        {20, subquery, {}, false, false},
        {173, "", {"2402502"}, false, true},
        {176, " a.单据编号='77'", {"2402502"}, false, true},
        {177, "", {"2402502"}, false, true},
        {179, "", {"2402502"}, false, true},
        {180, " a.跟踪编号='T1'", {"2402502"}, false, true},
        {20, subquery, {"2402502"}, false, true},
        {177, "", {}, true, true},
        {20, subquery, {}, true, true},
    };
    int n = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(::testing::Message() << ++n << ": query " << c.number);
        actAs(operatorWith(c.codes), c.administrator);
        expectListServed("1", c.number, c.condition, c.served);
    }
}

// The goods lines of a taken-over sale and the movements of an account are read at
// every move of the list's row: from an index of the sale's ID and of the account's
// 跟踪编号, never by reading every line of years of sales (the planner told to avoid
// full scans, so that the plan of an empty table is the plan of a large one).
TEST_P(DeskTest, TakenOverLinesAreReadFromTheIndexOfTheirSaleOrAccount)
{
    db::Connection &db = acc();
    const bool pg = db.dialect().isPostgres();
    // On PostgreSQL this setting makes the planner shun a full scan where another way exists. A
    // nearly empty table would otherwise be read in full however good its index is. It holds for
    // the connection until it is reset.
    if (pg)
        db.exec("set enable_seqscan = off");
    auto g = gatecache::forConnection(db);
    const struct {
        int number;
        const char *condition, *index;
    } cases[] = {{176, " a.单据编号='77'", "lg_saledetail_sale"},
                 {180, " a.跟踪编号='T''1'", "lg_creditdetail_account"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.number);
        // The statement is built from the catalogue in the way a request's would be but is not
        // run: only its plan is wanted, so the tables can stay empty. The account number with a
        // doubled quote also takes a quote through the writing-in of parameters.
        const queries::Statement s =
            queries::build(queries::forOperator(*queries::Catalogue::instance().find(c.number), 1), *g, 0,
                           QString::fromUtf8(c.condition));
        const QString plan = planOf(s.select, s.params);
        EXPECT_TRUE(plan.contains(QLatin1String(c.index))) << plan.toStdString();
    }
    // The setting is put back so that later statements on this connection are planned as usual.
    // The checks in the loop are EXPECTs, which let the test go on to this line after a failure.
    if (pg)
        db.exec("reset enable_seqscan");
}

// ------------------------------------------------------------------ work orders

TEST_P(DeskTest, AnOperatorWithoutTheRightSeesOnlyHisOwnWorkOrders)
{
    // boss holds 2402402, which opens the work orders of others. The other two have no right, so
    // they see what is theirs.
    const qint64 me = operatorWith({}), boss = operatorWith({"2402402"}), other = operatorWith({});
    const qint64 repair = acc().insert("insert into rp_repair (billcode, billstate, customerid, adr) values "
                                       "('R1', 0, ?, '武汉')",
                                       {customer}, "repairid");
    // A work order belongs to someone through its row in aa_worktechnician, so both rows are
    // needed: without the second nobody but a holder of the right would see it.
    auto work = [&](const char *code, qint64 technician) {
        const qint64 w = acc().insert("insert into aa_workdetail (billcode, billtype, billstate, referbillid) values "
                                      "(?, 1, 0, ?)",
                                      {QString::fromLatin1(code), repair}, "workdetailid");
        acc().exec("insert into aa_worktechnician (workdetailid, technicianid) values (?, ?)", {w, technician});
        return w;
    };
    work("W1", me);
    work("W2", other);
    // The third condition ends in "or 1=1". The operator still gets W1 alone, so the limit to his
    // own orders applies to the condition as a whole and is not undone by an "or" in it.
    struct Case {
        qint64 who;
        const char *condition;
        QStringList codes;
    } cases[] = {
        {me, " 1=1", {"W1"}},
        {me, "", {"W1"}},
        {me, " a.billcode='W2' or 1=1", {"W1"}},
        {boss, " 1=1", {"W2", "W1"}},
        {boss, " exists (select 1 from aa_worktechnician aa where a.workdetailid=aa.workdetailid and aa.technicianid=0)",
         {}},
    };
    for (const Case &c : cases) {
        actAs(c.who);
        // Queries 136 and 138 must give the same answer to each case, so a rule added to one of
        // them has to be added to the other.
        for (int number : {136, 138}) {
            QStringList got = list(number, QString::fromUtf8(c.condition), QStringLiteral("billcode"));
            got.sort();
            QStringList want = c.codes;
            want.sort();
            EXPECT_EQ(got, want) << number << c.condition;
        }
    }
    actAs(me);
    // Neither value is in the work order. The address and the customer come from the repair it
    // refers to.
    EXPECT_EQ(list(136, QStringLiteral(" 1=1"), QStringLiteral("by_adr")), QStringList{QStringLiteral("武汉")});
    EXPECT_EQ(list(136, QStringLiteral(" 1=1"), QStringLiteral("by_customer")), QStringList{QStringLiteral("王五")});
}

// 今日工单 lists the work orders of a range of dispatch dates, today's when it opens, and
// 事务查询 the jobs of today or this month: their counts and their pages read the date
// index, not every row of the years (the planner told to avoid full scans, so that the
// plan of an empty table is the plan of a large one).
TEST_P(DeskTest, TodaysWorkOrdersAndJobsReadTheDateIndex)
{
    db::Connection &db = acc();
    const bool pg = db.dialect().isPostgres();
    if (pg)
        db.exec("set enable_seqscan = off");
    auto g = gatecache::forConnection(db);
    // The statements are built here without a request, so the moment that getdate() stands for is
    // set for this scope: today is 2013-11-20 and the month 2013-11.
    const gate::ScopedNow now(QDateTime(QDate(2013, 11, 20), QTime(15, 0)));
    // The conditions write dates in three ways: converted to text and compared with today,
    // converted and compared with a range, and as plain bounds on the column. All must end at the
    // same index, though a conversion around a column would normally keep an index from being
    // used.
    const struct {
        int query;
        const char *condition, *index;
    } cases[] = {
        {136, " convert(varchar,a.billdate,23)=convert(varchar,getdate(),23)", "aa_workdetail_datekey"},
        {136, " convert(varchar,a.billdate,23)>='2013-11-01' and convert(varchar,a.billdate,23)<='2013-11-20'",
         "aa_workdetail_datekey"},
        // As the list sends its dates.
        {136,
         " a.billdate>='2013-11-01' and a.billdate<'2013-11-21' and exists (select 1 from aa_worktechnician aa where "
         "a.workdetailid=aa.workdetailid and aa.technicianid=7)",
         "aa_workdetail_datekey"},
        {125, " 1=1 and convert(varchar(20),a.billdate,23)=convert(varchar(20),getdate(),23)", "oa_jobdetail_datekey"},
        {125, " 1=1 and convert(varchar(7),a.billdate,120)=convert(varchar(7),getdate(),120)", "oa_jobdetail_datekey"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.condition);
        const queries::Entry e = queries::forOperator(*queries::Catalogue::instance().find(c.query), 1);
        const queries::Statement s = queries::build(e, *g, 0, QString::fromUtf8(c.condition));
        // A list runs two statements, one to count its rows and one to fetch a page. Either could
        // read the whole table by itself, so both plans are checked.
        for (const QString &sql : {s.count, s.select}) {
            const QString plan = planOf(sql, s.params);
            EXPECT_TRUE(plan.contains(QLatin1String(c.index))) << plan.toStdString();
        }
    }
    if (pg)
        db.exec("reset enable_seqscan");
}

// 短信查询's boxes as the desk sends them: the received messages of today, yesterday and
// this month by their time of receipt, an operator's own outbox of today and of all
// days. Their counts and their pages read an index that holds the box's rows, not every
// message of the years (the planner told to avoid full scans), for an administrator and
// for a clerk, whom the list holds to the received messages and his own.
TEST_P(DeskTest, TheSmsBoxesReadTheirIndexes)
{
    db::Connection &db = acc();
    // The years' messages, half of them received, the sent ones of twenty operators; the
    // backends know how they fall.
    db.exec("insert into oa_sms (mobile, content, billstate, billtype, opid, createdate, recdate) "
            "with recursive n(i) as (select 1 union all select i + 1 from n where i < 4000) "
            "select '13900000000', 'x', case when i % 2 = 0 then 3 else 2 end, 0, i % 20, '2010-05-01 10:00:00', "
            "'2010-05-01 10:00:00' from n");
    // The insert gave each row a time of receipt. It is taken from the messages that were not
    // received, so the column is filled for half of the table.
    db.exec("update oa_sms set recdate = null where billstate <> 3");
    // The planners choose by statistics. Without this they would not know that state 3 covers half
    // of the rows while one operator covers a twentieth.
    db.exec("analyze");
    const bool pg = db.dialect().isPostgres();
    if (pg)
        db.exec("set enable_seqscan = off");
    auto g = gatecache::forConnection(db);
    const gate::ScopedNow now(QDateTime(QDate(2013, 11, 20), QTime(15, 0)));
    // For the fourth box the bare prefix oa_sms_ is given, because more than one index may serve
    // an operator and a day. The indexes that do not suit are ruled out separately below.
    const struct {
        const char *condition, *index;
    } cases[] = {
        {" (a.billstate=3 and convert(varchar(20),a.recdate,23)=convert(varchar(20),getdate(),23))", "oa_sms_received"},
        {" (a.billstate=3 and convert(varchar(20),a.recdate,23)=convert(varchar(20),getdate()-1,23))",
         "oa_sms_received"},
        {" (a.billstate=3 and convert(varchar(7),a.recdate,120)=convert(varchar(7),getdate(),120))", "oa_sms_received"},
        {" (a.opid=7 and convert(varchar(20),a.createdate,23)=convert(varchar(20),getdate(),23))", "oa_sms_"},
        {" (a.opid=7)", "oa_sms_sender"},
    };
    // The clerk has the id 7, the same as in the conditions for the outbox, so the limit to his
    // own messages and the box's own condition fall together.
    queries::Viewer clerk;
    clerk.operatorId = 7;
    const queries::Entry *list = queries::Catalogue::instance().find(161);
    ASSERT_NE(list, nullptr);
    for (const queries::Entry &e : {queries::forOperator(*list, 1), queries::forOperator(*list, clerk)}) {
        for (const auto &c : cases) {
            SCOPED_TRACE(c.condition);
            const queries::Statement s = queries::build(e, *g, 0, QString::fromUtf8(c.condition));
            for (const QString &sql : {s.count, s.select}) {
                // The plan's lines are taken without the statement, unlike in planOf(), so that
                // the checks below look at the plan alone. The statement is added to the output of
                // a failure.
                const QStringList lines = planLines(db, sql, s.params);
                const QString plan = lines.join(QLatin1Char('\n'));
                // The box's rows are sought: a range of its index, no walk of the table or
                // of the index of every message's time.
                EXPECT_TRUE(plan.contains(QLatin1String(c.index))) << planOf(sql, s.params).toStdString();
                // The two texts are the backends' own words for reading a whole table: SQLite
                // names the alias, PostgreSQL the table.
                EXPECT_FALSE(plan.contains(QLatin1String("SCAN a")) ||
                             plan.contains(QLatin1String("Seq Scan on oa_sms")))
                    << planOf(sql, s.params).toStdString();
                // An index led by the state would pass the checks so far but would still walk the
                // 2000 received messages to find those of one day. The prefix oa_sms_ would let it
                // through too, so these two names are excluded.
                const bool seeksState = std::any_of(lines.begin(), lines.end(), [](const QString &l) {
                    return l.contains(QLatin1String("oa_sms_state")) || l.contains(QLatin1String("oa_sms_queue"));
                });
                EXPECT_FALSE(seeksState) << planOf(sql, s.params).toStdString();
            }
        }
    }
    if (pg)
        db.exec("reset enable_seqscan");
}

TEST_P(DeskTest, AnOperatorSetsOnlyHisOwnWorkArea)
{
    const qint64 me = operatorWith({}), other = operatorWith({});
    actAs(me);
    // The request has the form in which the generic update takes any table; that it touches one's
    // own row and the two columns of the work area is what makes it pass without a right.
    auto save = [&](qint64 staff, const QString &set) {
        const QString where = QStringLiteral("staffid=%1").arg(staff);
        return simple(AA_Update1, {"aa_staff", set, where, "staffid<0", where, "0", ""});
    };
    EXPECT_EQ(save(me, QStringLiteral("workproid=17,workcityid=170")).status, S_OK_) << log().toStdString();
    EXPECT_EQ(acc().scalar("select workcityid from aa_staff where staffid = ?", {me}).toInt(), 170);
    EXPECT_NE(save(other, QStringLiteral("workproid=17,workcityid=170")).status, S_OK_);
    // The row is his own and workproid is permitted, but the name beside it is not, so the whole
    // request is refused.
    EXPECT_NE(save(me, QStringLiteral("workproid=17,name='x'")).status, S_OK_);
    EXPECT_TRUE(acc().scalar("select workcityid from aa_staff where staffid = ?", {other}).isNull());
    // With the right 0101704 the row of another member of staff may be written, the same request
    // that was refused above.
    actAs(operatorWith({"0101704"}));
    EXPECT_EQ(save(other, QStringLiteral("workproid=17,workcityid=171")).status, S_OK_);
    // The twelve-digit division codes of an imported region list are held as they are.
    actAs(me);
    // These codes lie far above 2147483647, the largest 32-bit value, so the columns and the
    // reading below need 64 bits.
    EXPECT_EQ(save(me, QStringLiteral("workproid=330000000000,workcityid=330100000000")).status, S_OK_)
        << log().toStdString();
    EXPECT_EQ(acc().scalar("select workproid from aa_staff where staffid = ?", {me}).toLongLong(), 330000000000LL);
    EXPECT_EQ(acc().scalar("select workcityid from aa_staff where staffid = ?", {me}).toLongLong(), 330100000000LL);
}

// Each test runs once per backend, with the backend's name in the test's name.
INSTANTIATE_TEST_SUITE_P(Backends, DeskTest, ::testing::Values(db::Backend::SQLite, db::Backend::PostgreSQL),
                         [](const auto &info) { return vendrel::server::testing::backendName(info.param); });
// SmsRulesTest needs its own line although it derives from DeskTest: parameters are given to a
// suite by name and are not inherited, and neither are the tests of DeskTest, which do not run
// again here.
INSTANTIATE_TEST_SUITE_P(Backends, SmsRulesTest, ::testing::Values(db::Backend::SQLite, db::Backend::PostgreSQL),
                         [](const auto &info) { return vendrel::server::testing::backendName(info.param); });

} // namespace
