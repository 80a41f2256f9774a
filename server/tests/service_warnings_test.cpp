// SPDX-License-Identifier: GPL-3.0-or-later
// The service-plan warnings on both backends: the reminder list (RE_AllReport family
// 10) shows the due goods lines of live installation and repair orders within the
// operator's scope and agrees with the navigation page's count; RE_Detail2 stops a
// warning or turns it into a job, a repair order or an installation order through
// their own save paths, taking only the choices from the client's lists, and refuses
// a missing right, a foreign column, an unknown action and a warning already ended,
// writing nothing.
#include "common/protocol.h"
#include "server/core/reminders.h"
#include "server/core/testing/methodtest.h"

#include <gtest/gtest.h>

using namespace vendrel;
using namespace vendrel::server;
using vendrel::server::testing::MethodTest;
using vendrel::server::testing::texts;

namespace {

// Fixed day the fixture dates hang on. With three days ahead, the last day that counts as due is
// 2026-06-23, so moving this date changes which goods lines the tests find in the list.
const QDate kToday(2026, 6, 20);

// Fixture with one installation order and one repair order whose goods lines sit on either side of
// the rule for a due warning. Tests name the lines by the ids kept in the fields, so a new line
// that is due changes the expected lists and counts.
class ServiceWarnings : public MethodTest {
protected:
    // Builds from the outside in, since later rows need the ids of earlier ones: master data, then
    // orders, work orders and goods lines.
    void prepare() override
    {
        // Set before any order is saved, because the save paths date new records by this clock and
        // the tests compare those dates with kToday.
        fx->clock().set(QDateTime(kToday, QTime(10, 0)));
        // Kept before a test switches operator with actAs, so that RefusalsWriteNothing can switch
        // back to the administrator between its cases.
        administrator = fx->session().operatorId;
        // Puts the limit at 2026-06-20 plus 3 days: the line of the 23rd is in, the line of the
        // 24th is out.
        acc().exec("update xt_accountset set warningserviceparts = 3");
        jia = acc().insert("insert into aa_company (name, customer) values ('客户甲', 1)", {}, "companyid");
        yi = acc().insert("insert into aa_company (name, customer) values ('客户乙', 1)", {}, "companyid");
        service = acc().insert("insert into aa_department (name) values ('售后部')", {}, "departmentid");
        brand = acc().insert("insert into aa_brand (name) values ('海风')", {}, "brandid");
        filter = acc().insert("insert into aa_goods (tablecode, name) values ('LX1', '滤芯')", {}, "goodsid");
        repairMode = acc().insert("insert into aa_repairmode (name, qc) values ('上门', 0)", {}, "repairmodeid");
        installMode = acc().insert("insert into aa_installmode (name) values ('上门')", {}, "installmodeid");
        jobType = acc().insert("insert into aa_jobtype (name, namecode) values ('待办', 'DB')", {}, "jobtypeid");
        // Holds right 2700202 and is the salesman of the installation order only, which leaves the
        // repair order's warnings outside his scope.
        own = salesmanWith({"2700202"});
        // The apostrophe in the contact is deliberate: the name must come through the list, the
        // job and the repair order unchanged, which it would not if it were pasted into SQL text
        // unescaped.
        install = order("is_install", "installid", "AZ1", jia, "O'Neil", own, service);
        // Zero salesman and department are stored as null, which gives the list an order with
        // nothing set to report.
        repair = order("rp_repair", "repairid", "WX1", yi, "李四", 0, 0);
        // Kind 0 ties a work order to an installation order and kind 1 to a repair order. The
        // order ids come from two tables and may be equal, so the id alone does not tell which
        // order is meant.
        const qint64 installWork = work(0, install, 0), repairWork = work(1, repair, 0);
        due = line(installWork, "2026-06-18 00:00:00");   // past
        ahead = line(repairWork, "2026-06-23 00:00:00");  // within the three days ahead
        beyond = line(repairWork, "2026-06-24 00:00:00"); // beyond them
        line(installWork, nullptr);                       // no warning
        // Long past its date, so nothing but the cancelled work order keeps this line out of the
        // list.
        cancelled = line(work(0, install, 1), "2026-06-01 00:00:00"); // a cancelled work order
        // Also past its date and under a live work order. The update below sets state 1, the one
        // thing that hides it.
        stopped = line(installWork, "2026-06-10 00:00:00");
        acc().exec("update aa_goodsdetail set warningstate = 1 where goodsdetailid = ?", {stopped});
    }
    // Inserts an order into either table, which share these columns, and returns the new id read
    // from the column named by key. A salesman or department of 0 becomes null. Machine, phone and
    // address are the same for both orders, so tests can tell them from what a client list sends.
    qint64 order(const char *table, const char *key, const char *code, qint64 customer, const char *linkman,
                 qint64 salesman, qint64 department)
    {
        return acc().insert(QStringLiteral("insert into %1 (billcode, billdate, customerid, linkman, phone, adr, "
                                           "salesmanid, departmentid, brandid, sn1, affix) values (?, "
                                           "'2026-03-01 09:00:00', ?, ?, '138', '东街1号', ?, ?, ?, 'SN-1', '遥控器')")
                                .arg(QString::fromLatin1(table)),
                            {code, customer, QString::fromUtf8(linkman), salesman > 0 ? QVariant(salesman) : QVariant(),
                             department > 0 ? QVariant(department) : QVariant(), brand},
                            QString::fromLatin1(key));
    }
    // Adds a work order under an order. The cancel value goes straight into cancelid, where 0
    // means live and 1 cancelled.
    qint64 work(int kind, qint64 orderId, int cancel)
    {
        return acc().insert("insert into aa_workdetail (billtype, referbillid, billcode, cancelid) values (?, ?, ?, ?)",
                            {kind, orderId, QStringLiteral("PG%1-%2").arg(kind).arg(orderId), cancel}, "workdetailid");
    }
    // Adds one filter of quantity 1 to a work order. A null pointer stores a null date, which is a
    // line without any warning.
    qint64 line(qint64 workId, const char *warning)
    {
        return acc().insert("insert into aa_goodsdetail (workdetailid, goodsid, qty, warningdate) values (?, ?, 1, ?)",
                            {workId, filter, warning ? QVariant(QString::fromLatin1(warning)) : QVariant()},
                            "goodsdetailid");
    }
    // Asks for report family 10 with the other parameters blank, so what limits the rows is the
    // session's operator, the clock and the days ahead.
    RowPacket list() { return reportRows({"10", "0", "", "", "", "", ""}); }
    // Keeps the order of the rows, so comparing with a list of ids checks the sorting as well as
    // the content.
    static QList<qint64> lines(const RowPacket &rows) { return columnIds(rows, "goodsdetailid"); }
    // Sends one RE_Detail2 request: 0 stops the warning, 1 makes a job, 2 a repair order, 3 an
    // installation order. Columns and values are parallel comma-separated lists and stay empty
    // where an action needs no choices.
    Answer act(int action, qint64 lineId, const QString &columns = {}, const QString &values = {})
    {
        return call(RE_Detail2,
                    {texts({QString::number(action), QString::number(lineId), "7", columns, values, ""}), QVariant()});
    }
    // State of the warning: 0 open, 1 stopped, 2 turned into a job, 3 into a repair order, 4 into
    // an installation order. A successful action n therefore leaves state n + 1.
    int stateOf(qint64 lineId)
    {
        return int(count("select warningstate from aa_goodsdetail where goodsdetailid = ?", {lineId}));
    }
    // Id of the record made from the warning, with null read as 0, so a check for greater than 0
    // proves that the link was written.
    qint64 recordOf(qint64 lineId)
    {
        return count("select coalesce(warningbillid, 0) from aa_goodsdetail where goodsdetailid = ?", {lineId});
    }

    qint64 jia = 0, yi = 0, service = 0, brand = 0, filter = 0, repairMode = 0, installMode = 0, jobType = 0;
    qint64 own = 0, install = 0, repair = 0, due = 0, ahead = 0, beyond = 0, cancelled = 0, stopped = 0;
    qint64 administrator = 0;
};

TEST_P(ServiceWarnings, TheListShowsTheDueLinesInScopeAndAgreesWithTheCount)
{
    const RowPacket rows = list();
    // The line of the 18th comes before that of the 23rd. The other four lines drop out for one
    // reason each: too far ahead, no date, cancelled work order, already stopped.
    ASSERT_EQ(lines(rows), (QList<qint64>{due, ahead}));
    EXPECT_EQ(rows.value(0, "by_billstate").toString(), QStringLiteral("安装业务"));
    // Despite its name, this column carries the id of the order behind the line, not that of the
    // work order.
    EXPECT_EQ(rows.value(0, "workdetailid").toLongLong(), install);
    EXPECT_EQ(rows.value(0, "by_billcode").toString(), QStringLiteral("AZ1"));
    EXPECT_EQ(rows.value(0, "by_goodsname").toString(), QStringLiteral("滤芯"));
    EXPECT_EQ(rows.value(0, "by_linkman").toString(), QStringLiteral("O'Neil"));
    EXPECT_EQ(rows.value(0, "by_brand").toString(), QStringLiteral("海风"));
    EXPECT_EQ(rows.value(0, "customerid").toLongLong(), jia);
    EXPECT_EQ(rows.value(0, "departmentid").toLongLong(), service);
    EXPECT_EQ(rows.value(1, "by_billstate").toString(), QStringLiteral("维修业务"));
    EXPECT_EQ(rows.value(1, "workdetailid").toLongLong(), repair);
    EXPECT_EQ(rows.value(1, "salesmanid").toLongLong(), 0) << "0 when not set";
    EXPECT_EQ(rows.value(1, "repairmodalid").toLongLong(), 0);
    // The count must equal the number of rows listed above, here 2, or the navigation page would
    // announce warnings the list does not show.
    EXPECT_EQ(reminders::countRow(acc(), kToday).value(0, "WarningServiceParts").toLongLong(), 2);

    // An operator under 2700202 sees his own orders' warnings.
    actAs(own);
    // The repair order has no salesman, so its line disappears for him although it is due.
    EXPECT_EQ(lines(list()), QList<qint64>{due});
}

// Days ahead near the largest integer count as every day to come: the list and the
// count show every open warning, not none.
TEST_P(ServiceWarnings, DaysAheadNearTheLargestIntegerShowEveryWarningToCome)
{
    // The value is 2^31 - 1. Added to today it gives a day far outside the range of ordinary
    // dates, so the limit cannot simply be computed and compared.
    acc().exec("update xt_accountset set warningserviceparts = 2147483647");
    // The line of the 24th now joins the two others, while the undated, cancelled and stopped
    // lines still stay out.
    EXPECT_EQ(lines(list()), (QList<qint64>{due, ahead, beyond}));
    EXPECT_EQ(reminders::countRow(acc(), kToday).value(0, "WarningServiceParts").toLongLong(), 3);
    // An empty log shows that the rows came from a query that ran, not from a fallback after an
    // error.
    EXPECT_TRUE(fx->errorLogLines().isEmpty()) << fx->errorLogLines().join('\n').toStdString();
}

TEST_P(ServiceWarnings, AStopEndsTheWarningOnce)
{
    // The two lists are no valid columns or values; a stop must succeed without looking at them.
    const Answer stopped = act(0, due, "stale", "lists");
    ASSERT_EQ(stopped.status, S_OK_) << stopped.result.join('|').toStdString();
    EXPECT_EQ(stateOf(due), 1);
    EXPECT_EQ(lines(list()), QList<qint64>{ahead});
    EXPECT_EQ(reminders::countRow(acc(), kToday).value(0, "WarningServiceParts").toLongLong(), 1);
    // The line still exists and is still past its date, so it is the state left by the first stop
    // that refuses this one.
    const Answer again = act(0, due);
    EXPECT_EQ(again.status, E_FAIL_);
    EXPECT_EQ(again.result.value(0), QStringLiteral("该预警服务配件不存在或已处理，请刷新后重试！"));
}

TEST_P(ServiceWarnings, AJobTakesItsTypeFromTheListAndTheRestFromTheOrder)
{
    // The list's customer, contact and state are not the server's to take.
    const Answer a =
        act(1, due, "billdate,billstate,opid,jobtypeid,customerid,linkman,phone,adr,departmentid",
            QStringLiteral("'2020-01-01 00:00:00',5,999,%1,%2,'X','0','Y',%3").arg(jobType).arg(yi).arg(service));
    // Only the job type and the department are choices here. The checks below show the order's
    // customer and contact, state 0 in place of 5 and the server's day in place of 2020.
    ASSERT_EQ(a.status, S_OK_) << a.result.join('|').toStdString();
    EXPECT_EQ(stateOf(due), 2);
    const qint64 job = recordOf(due);
    // Stops the test here if no job was linked, since the query below would then find no row to
    // compare.
    ASSERT_GT(job, 0);
    const RowPacket j =
        acc().query("select billstate, jobtypeid, customerid, linkman, departmentid, billcode, billdate, "
                    "content from oa_jobdetail where jobdetailid = ?",
                    {job});
    ASSERT_EQ(j.rows.size(), 1);
    EXPECT_EQ(j.value(0, "billstate").toInt(), 0);
    EXPECT_EQ(j.value(0, "jobtypeid").toLongLong(), jobType);
    EXPECT_EQ(j.value(0, "customerid").toLongLong(), jia);
    EXPECT_EQ(j.value(0, "linkman").toString(), QStringLiteral("O'Neil"));
    EXPECT_EQ(j.value(0, "departmentid").toLongLong(), service);
    EXPECT_FALSE(j.value(0, "billcode").toString().isEmpty());
    EXPECT_EQ(j.value(0, "billdate").toDateTime().date(), kToday);
    // The job's text names the order the warning came from, so whoever takes the job can find it.
    EXPECT_TRUE(j.value(0, "content").toString().contains(QStringLiteral("AZ1")))
        << j.value(0, "content").toString().toStdString();
}

TEST_P(ServiceWarnings, OrdersTakeTheChoicesAndTheOrdersMachine)
{
    // One row per kind of order: the action sent, the table, key and mode column of the new
    // record, the mode chosen and the state the warning must end in.
    struct Case {
        int action;
        const char *table, *key, *mode;
        qint64 modeId;
        int state;
    };
    const Case cases[] = {{2, "rp_repair", "repairid", "repairmodeid", repairMode, 3},
                          {3, "is_install", "installid", "installmodeid", installMode, 4}};
    // Crosses the kinds on purpose: the repair order is made from the installation order's line,
    // and the installation order from the repair order's line. The source order's kind thus does
    // not decide what is created.
    const qint64 lineOf[] = {due, ahead};
    for (int i = 0; i < 2; ++i) {
        const Case &c = cases[i];
        SCOPED_TRACE(c.table);
        const QString columns = QStringLiteral("%1,billdate,customerid,opid,linkman,phone,adr,billtype,brandid,sn1,"
                                               "timelimit,performancepoint")
                                    .arg(QString::fromLatin1(c.mode));
        // Mode, bill type 1, time limit 1.5 and performance point 0 are choices the new order must
        // keep. The date, operator 999, contact 'X' and serial number 'SN-X' differ from the
        // expected results, so a value wrongly taken from this list shows.
        const QString values = QStringLiteral("%1,'2020-01-01 00:00:00',%2,999,'X','0','Y',1,%3,'SN-X',1.5,0")
                                   .arg(c.modeId)
                                   .arg(yi)
                                   .arg(brand);
        const Answer a = act(c.action, lineOf[i], columns, values);
        ASSERT_EQ(a.status, S_OK_) << a.result.join('|').toStdString();
        EXPECT_EQ(stateOf(lineOf[i]), c.state);
        const qint64 id = recordOf(lineOf[i]);
        ASSERT_GT(id, 0);
        const RowPacket o = acc().query(
            QStringLiteral("select billstate, billcode, %3, billtype, customerid, linkman, sn1, brandid, timelimit, "
                           "performancepoint, opid, billdate from %1 where %2 = ?")
                .arg(QString::fromLatin1(c.table), QString::fromLatin1(c.key), QString::fromLatin1(c.mode)),
            {id});
        ASSERT_EQ(o.rows.size(), 1);
        // The customer sent is yi both times. In the first round the source order belongs to jia,
        // so that round shows that the customer comes from the order; in the second the contact
        // shows it.
        const qint64 source = i == 0 ? jia : yi;
        EXPECT_EQ(o.value(0, "billstate").toInt(), 0);
        EXPECT_FALSE(o.value(0, "billcode").toString().isEmpty());
        EXPECT_EQ(o.value(0, c.mode).toLongLong(), c.modeId);
        EXPECT_EQ(o.value(0, "billtype").toInt(), 1);
        EXPECT_EQ(o.value(0, "customerid").toLongLong(), source);
        EXPECT_EQ(o.value(0, "linkman").toString(), i == 0 ? QStringLiteral("O'Neil") : QStringLiteral("李四"));
        EXPECT_EQ(o.value(0, "sn1").toString(), QStringLiteral("SN-1"));
        EXPECT_EQ(o.value(0, "brandid").toLongLong(), brand);
        EXPECT_DOUBLE_EQ(o.value(0, "timelimit").toDouble(), 1.5);
        EXPECT_DOUBLE_EQ(o.value(0, "performancepoint").toDouble(), 0);
        EXPECT_NE(o.value(0, "opid").toLongLong(), 999);
        EXPECT_EQ(o.value(0, "billdate").toDateTime().date(), kToday);
    }
    // Both due lines have become orders, and the line of the 24th is still too far ahead, so
    // nothing is left to list.
    EXPECT_TRUE(list().rows.isEmpty());
}

TEST_P(ServiceWarnings, RefusalsWriteNothing)
{
    // An operator with no rights at all, for the three actions that create a record and need one.
    const qint64 clerk = operatorWith({});
    // Counts taken before the cases, so that the end of the test can show that no refused action
    // left a record behind.
    const qint64 jobs = count("select count(*) from oa_jobdetail");
    const qint64 repairs = count("select count(*) from rp_repair");
    const qint64 installs = count("select count(*) from is_install");
    // One refused request and the answer it must get. An empty message means that the text belongs
    // to the save path, and only its presence is checked.
    struct Case {
        const char *what;
        qint64 as; // the operator, 0 the administrator
        int action;
        qint64 line;
        QString columns, values;
        QString message; // empty: the save path's own
    };
    const QString noRight = QStringLiteral("您没有此项权限，请联系管理员！");
    // One text serves a missing line, a line not yet due, a cancelled, stopped or handled one and
    // one out of scope. The operator is not told which of these applies.
    const QString ended = QStringLiteral("该预警服务配件不存在或已处理，请刷新后重试！");
    // Most cases use the same due line, so they depend on the earlier ones leaving it open: had
    // one taken effect, the next would get the text for an ended warning in place of its own.
    const Case cases[] = {
        {"a job without 2400703", clerk, 1, due, "jobtypeid", QString::number(jobType), noRight},
        {"a repair order without 1400103", clerk, 2, due, "repairmodeid,billtype", QString::number(repairMode) + ",0",
         noRight},
        {"an installation order without 0900103", clerk, 3, due, "installmodeid,billtype",
         QString::number(installMode) + ",0", noRight},
        {"a server-kept column", 0, 2, due, "repairmodeid,billtype,billstate", QString::number(repairMode) + ",0,4",
         QStringLiteral("该操作不能修改【billstate】！")},
        {"a column of no list", 0, 1, due, "jobtypeid,resultid", QString::number(jobType) + ",1",
         QStringLiteral("该操作不能修改【resultid】！")},
        {"no such mode", 0, 3, due, "installmodeid,billtype", "987654,0", {}},
        {"a negative time limit", 0, 2, due, "repairmodeid,billtype,timelimit", QString::number(repairMode) + ",0,-1",
         QStringLiteral("【时限】的值无效！")},
        {"a negative mode", 0, 2, due, "repairmodeid,billtype", "-1,0", QStringLiteral("【维修方式】的值无效！")},
        {"a broken list", 0, 1, due, "jobtypeid", "'1'); drop table oa_jobdetail; --",
         QStringLiteral("数据格式错误，请重新操作！")},
        {"an unknown action", 0, 7, due, {}, {}, QStringLiteral("不支持的操作！")},
        {"a negative action", 0, -1, due, {}, {}, QStringLiteral("不支持的操作！")},
        {"a job of no such type", 0, 1, due, "jobtypeid", "987654", QStringLiteral("事务类别不能为空！")},
        {"no such line", 0, 0, due + 100, {}, {}, ended},
        {"no line", 0, 0, 0, {}, {}, ended},
        {"a warning beyond the days ahead", 0, 1, beyond, "jobtypeid", QString::number(jobType), ended},
        {"a warning of a cancelled work order", 0, 0, cancelled, {}, {}, ended},
        {"a warning stopped before", 0, 2, stopped, "repairmodeid,billtype", QString::number(repairMode) + ",0", ended},
        {"a warning out of the operator's scope", own, 0, ahead, {}, {}, ended},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The operator is set again for each case, as a clerk or salesman from one case would
        // otherwise act in the next.
        actAs(c.as > 0 ? c.as : administrator, c.as == 0);
        // Read anew in each round, so that a log line is blamed on the case that wrote it.
        const int lines = logLines();
        const Answer a = act(c.action, c.line, c.columns, c.values);
        EXPECT_EQ(a.status, E_FAIL_);
        if (!c.message.isEmpty())
            EXPECT_EQ(a.result.value(0), c.message);
        else
            EXPECT_FALSE(a.result.value(0).isEmpty());
        EXPECT_EQ(logLines(), lines) << "a refusal logs nothing";
    }
    // The states must be those the fixture set: 0 for the open lines and still 1 for the one
    // stopped beforehand.
    EXPECT_EQ(stateOf(due), 0);
    EXPECT_EQ(stateOf(ahead), 0);
    EXPECT_EQ(stateOf(beyond), 0);
    EXPECT_EQ(stateOf(stopped), 1);
    // This also shows that the text in the broken list never ran as SQL, since the query would
    // fail if the table were gone.
    EXPECT_EQ(count("select count(*) from oa_jobdetail"), jobs);
    EXPECT_EQ(count("select count(*) from rp_repair"), repairs);
    EXPECT_EQ(count("select count(*) from is_install"), installs);
}

// The second clerk on a warning another has turned into a record finds it ended: he
// makes no record of his own and the warning keeps the first one's.
TEST_P(ServiceWarnings, TheSecondClerkFindsTheWarningEnded)
{
    // One session plays both clerks; what matters is that the second request comes after the first
    // has ended the warning.
    const Answer first = act(1, due, "jobtypeid", QString::number(jobType));
    ASSERT_EQ(first.status, S_OK_) << first.result.join('|').toStdString();
    const qint64 job = recordOf(due);
    const qint64 repairs = count("select count(*) from rp_repair");
    const qint64 jobs = count("select count(*) from oa_jobdetail");
    // A different action from the first, and the same one is tried again below: the refusal
    // depends on the state of the warning, not on the kind of record asked for.
    const Answer second = act(2, due, "repairmodeid,billtype", QString::number(repairMode) + ",0");
    EXPECT_EQ(second.status, E_FAIL_);
    EXPECT_EQ(second.result.value(0), QStringLiteral("该预警服务配件不存在或已处理，请刷新后重试！"));
    EXPECT_EQ(act(1, due, "jobtypeid", QString::number(jobType)).status, E_FAIL_);
    EXPECT_EQ(count("select count(*) from rp_repair"), repairs);
    EXPECT_EQ(count("select count(*) from oa_jobdetail"), jobs);
    EXPECT_EQ(stateOf(due), 2);
    // The link still points to the first job, so the later attempts have not overwritten it.
    EXPECT_EQ(recordOf(due), job);
}

// Runs the seven tests once per backend, with the backend's name at the end of the test name, so a
// failure shows which database it belongs to.
INSTANTIATE_TEST_SUITE_P(Backends, ServiceWarnings, ::testing::Values(db::Backend::SQLite, db::Backend::PostgreSQL),
                         [](const auto &info) { return vendrel::server::testing::backendName(info.param); });

} // namespace
