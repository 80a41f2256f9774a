// SPDX-License-Identifier: GPL-3.0-or-later
// The record of telephone calls on both backends: the main window's insert of a
// reported call through AA_Insert1 and the incoming-call desk's write-back through
// AA_Update1, as the client sends them.
#include "common/protocol.h"
#include "server/core/testing/methodtest.h"
#include "server/core/testing/serverfixture.h"

#include <gtest/gtest.h>

using namespace vendrel;
using namespace vendrel::server;
using vendrel::server::testing::MethodTest;
using vendrel::server::testing::texts;

namespace {

// Parameterised over the database backend, so every TEST_P below runs once for each value listed
// in the instantiation at the end. The fixture fx and the helpers simple and actAs are inherited
// from MethodTest.
class CallRecordTest : public MethodTest {
protected:
    // Sends a method and reports a fault as a failure, which keeps two outcomes apart: a refused
    // request is expected to come back as a status other than S_OK_, not as a fault. The check is
    // an EXPECT because gtest's ASSERT macros cannot be used in a function that returns a value.
    Answer call(int dispid, const QStringList &request)
    {
        Answer a = simple(dispid, request);
        EXPECT_FALSE(a.fault) << a.faultText.toStdString();
        return a;
    }
};

// Follows one call through both steps: the insert yields a key, the update finds the record by
// that key, and a direct query then checks that the columns of both steps stand side by side.
TEST_P(CallRecordTest, ReportedCallIsStoredAndTheDeskCompletesIt)
{
    // Set to the very time the request carries, so the billdate check at the end holds for the
    // server's clock and the sent value alike.
    fx->clock().set(QDateTime(QDate(2013, 11, 20), QTime(9, 15, 2)));
    const Answer in = call(AA_Insert1, {"oa_teldetail", "billdate,telno,tellineno,billtype,recordfile,opid",
                                        "'2013-11-20 09:15:02','020-8888''01',2,0,'D:\\rec\\20131120\\0.wav',1",
                                        "teldetailid<0", "", "teldetailid"});
    ASSERT_EQ(in.status, S_OK_) << in.result.join('|').toStdString() << fx->errorLogLines().join('\n').toStdString();
    // The new key is the second element of the result. toLongLong gives 0 for a missing or
    // non-numeric element, which the next assertion catches before the id is used in a where
    // clause.
    const qint64 id = in.result.value(1).toLongLong();
    ASSERT_GT(id, 0);

    // The customer and the call type are put straight into the database, not through a client
    // method, because the update needs real keys to refer to.
    const qint64 customer = fx->account().insert("insert into aa_company (name, customer) values ('王五', 1)", {}, "companyid");
    const qint64 type = fx->account().insert("insert into aa_teltype (name) values ('报修')", {}, "teltypeid");
    // The set list starts with a space and must be accepted like that. It again carries a doubled
    // quote, so linkman is to be read back as 王'五. The same key condition is sent twice, on either
    // side of teldetailid<0.
    const Answer desk = call(AA_Update1, {"oa_teldetail",
                                          QStringLiteral(" customerid=%1,billstate=1,linkman='王''五',teltypeid=%2")
                                              .arg(customer)
                                              .arg(type),
                                          QStringLiteral("teldetailid=%1").arg(id), "teldetailid<0",
                                          QStringLiteral("teldetailid=%1").arg(id), "0", ""});
    ASSERT_EQ(desk.status, S_OK_) << desk.result.join('|').toStdString();

    const RowPacket row = fx->account().query(
        "select telno, tellineno, billtype, recordfile, opid, billstate, customerid, linkman, teltypeid, "
        "billdate from oa_teldetail where teldetailid = ?",
        {id});
    // Stops here when the record is missing, since every check below reads row 0.
    ASSERT_EQ(row.rows.size(), 1);
    EXPECT_EQ(row.value(0, "telno").toString(), QStringLiteral("020-8888'01"));
    EXPECT_EQ(row.value(0, "tellineno").toInt(), 2);
    EXPECT_EQ(row.value(0, "billtype").toInt(), 0);
    EXPECT_EQ(row.value(0, "recordfile").toString(), QStringLiteral("D:\\rec\\20131120\\0.wav"));
    EXPECT_EQ(row.value(0, "opid").toInt(), 1);
    // The insert did not name billstate, so the 1 comes from the desk's update; the columns
    // checked above it come from the insert and must have survived that update.
    EXPECT_EQ(row.value(0, "billstate").toInt(), 1);
    EXPECT_EQ(row.value(0, "customerid").toLongLong(), customer);
    EXPECT_EQ(row.value(0, "linkman").toString(), QStringLiteral("王'五"));
    EXPECT_EQ(row.value(0, "teltypeid").toLongLong(), type);
    // Only the date is compared, so the check does not depend on how a backend writes the rest of
    // the timestamp.
    EXPECT_TRUE(row.value(0, "billdate").toString().startsWith(QStringLiteral("2013-11-20")));
    EXPECT_TRUE(fx->errorLogLines().isEmpty()) << fx->errorLogLines().join('\n').toStdString();
}

// A call is filed at the server's time by the operator who is logged in, whatever time
// and operator the workstation sends, and the desk's completion changes neither.
TEST_P(CallRecordTest, ACallIsRecordedAtTheServersTimeByTheOperatorLoggedIn)
{
    // useflag 0 with loginflag 1 makes a member who may record calls. The request below sends opid
    // 1, so a stored opid equal to this key shows that the sent one was not used.
    const qint64 clerk = fx->account().insert("insert into aa_staff (tablecode, name, useflag, loginflag) "
                                              "values ('c1', '接线员', 0, 1)",
                                              {}, "staffid");
    actAs(clerk);
    fx->clock().set(QDateTime(QDate(2026, 3, 5), QTime(14, 30, 0)));
    const Answer in =
        call(AA_Insert1, {"oa_teldetail", "billdate,telno,tellineno,billtype,recordfile,opid",
                          "'2001-01-01 00:00:00','02788886666',1,0,'',1", "teldetailid<0", "", "teldetailid"});
    ASSERT_EQ(in.status, S_OK_) << in.result.join('|').toStdString();
    const qint64 id = in.result.value(1).toLongLong();
    ASSERT_GT(id, 0);
    // Queries afresh at each use, so the same checks can be made before and after the update.
    const auto stored = [&] {
        return fx->account().query("select billdate, opid from oa_teldetail where teldetailid = ?", {id});
    };
    EXPECT_TRUE(stored().value(0, "billdate").toString().startsWith(QStringLiteral("2026-03-05")))
        << stored().value(0, "billdate").toString().toStdString();
    // Hour and minute are looked for separately from the date, which leaves open what a backend
    // writes between the two.
    EXPECT_TRUE(stored().value(0, "billdate").toString().contains(QStringLiteral("14:30")))
        << stored().value(0, "billdate").toString().toStdString();
    EXPECT_EQ(stored().value(0, "opid").toLongLong(), clerk);

    const qint64 customer =
        fx->account().insert("insert into aa_company (name, customer) values ('王五', 1)", {}, "companyid");
    // Moving the clock to the next day tells the possible mistakes apart: a billdate stamped again
    // would read 2026-03-06, one taken from the desk 2001-01-01, and only an untouched one still
    // starts with 2026-03-05.
    fx->clock().set(QDateTime(QDate(2026, 3, 6), QTime(8, 0, 0)));
    // Uses simple instead of call and checks no status: whether the update is refused or accepted
    // without the date, the test only asks that billdate and opid stay as they were.
    const Answer desk = simple(
        AA_Update1,
        {"oa_teldetail", QStringLiteral(" customerid=%1,billstate=1,billdate='2001-01-01 00:00:00'").arg(customer),
         QStringLiteral("teldetailid=%1").arg(id), "teldetailid<0", QStringLiteral("teldetailid=%1").arg(id), "0", ""});
    EXPECT_TRUE(stored().value(0, "billdate").toString().startsWith(QStringLiteral("2026-03-05")))
        << desk.result.join('|').toStdString();
    EXPECT_EQ(stored().value(0, "opid").toLongLong(), clerk);
}

// Any operator records a call; a member who has left or may not log in is none, even
// on a connection that got past the login before.
TEST_P(CallRecordTest, OnlyAMemberWhoMayLogInRecordsACall)
{
    // useflag 1 marks a member who has left and loginflag 0 one who may not log in; either alone
    // is enough for a refusal.
    const struct {
        const char *who;
        int useflag, loginflag;
        bool records;
    } cases[] = {{"in use", 0, 1, true}, {"has left", 1, 1, false}, {"may not log in", 0, 0, false}};
    for (const auto &k : cases) {
        SCOPED_TRACE(k.who);
        const qint64 staff = fx->account().insert("insert into aa_staff (tablecode, name, useflag, loginflag) "
                                                  "values (?, ?, ?, ?)",
                                                  {k.who, k.who, k.useflag, k.loginflag}, "staffid");
        actAs(staff);
        const Answer in =
            call(AA_Insert1, {"oa_teldetail", "billdate,telno,tellineno,billtype",
                              "'2013-11-20 09:15:02','020-8888',1,0", "teldetailid<0", "", "teldetailid"});
        // Comparing two booleans checks both directions: a wrongly refused member fails the case
        // just as a wrongly admitted one does.
        EXPECT_EQ(in.status == S_OK_, k.records) << in.result.join('|').toStdString();
    }
    // Counted over the whole loop: one of the three cases may record, so a single row also proves
    // that the refusals stored nothing.
    EXPECT_EQ(fx->account().scalar("select count(*) from oa_teldetail").toLongLong(), 1);
}

// The recording of a call is a wave file the main window made: the list hands it to the
// desktop's player, so a call record naming any other file (a program, a link, a share's
// script) is refused and nothing is stored.
TEST_P(CallRecordTest, ARecordingIsAWaveFileOrNone)
{
    // The ending decides, in either letter case: 1.WAV passes, while 0.wav.lnk fails although it
    // contains .wav. An empty name means a call without a recording and is accepted.
    const struct {
        const char *file;
        bool stored;
    } cases[] = {
        {"D:\\rec\\2013年\\11月\\20日\\0.wav", true},
        {"/home/desk/录音/1.WAV", true},
        {"", true},
        {"C:\\Windows\\System32\\calc.exe", false},
        {"\\\\host\\share\\run.bat", false},
        {"D:\\rec\\0.wav.lnk", false},
        {"/tmp/x.desktop", false},
    };
    qint64 stored = 0;
    for (const auto &k : cases) {
        SCOPED_TRACE(k.file);
        // The file name goes between the quotes unescaped, so a case added here must double any
        // single quote it contains.
        const Answer in = call(
            AA_Insert1, {"oa_teldetail", "billdate,telno,tellineno,billtype,recordfile",
                         QStringLiteral("'2013-11-20 09:15:02','020-8888',1,0,'%1'").arg(QString::fromUtf8(k.file)),
                         "teldetailid<0", "", "teldetailid"});
        EXPECT_EQ(in.status == S_OK_, k.stored) << in.result.join('|').toStdString();
        stored += k.stored ? 1 : 0;
    }
    // The first three cases are stored, so 3 rows are expected.
    EXPECT_EQ(fx->account().scalar("select count(*) from oa_teldetail").toLongLong(), stored);
}

// The receiver lifted after the number rang in: the call recorded as it rang gets the
// recording of its conversation, once, also when the desk finished the call meanwhile;
// a call that has a recording, another operator's call, a file that is no wave file and
// a recording given with any other change are refused, the record as it was.
TEST_P(CallRecordTest, ACallRecordedAsItRangGetsTheRecordingOfItsConversationOnce)
{
    const qint64 clerk = fx->account().insert("insert into aa_staff (tablecode, name, useflag, loginflag) "
                                              "values ('c1', '接线员', 0, 1)",
                                              {}, "staffid");
    actAs(clerk);
    // Writes the record directly to the table, so that a case can start from any recording, state
    // and operator without going through the rules of AA_Insert1.
    const auto record = [&](const char *file, int state, qint64 op) {
        return fx->account().insert("insert into oa_teldetail (billdate, telno, tellineno, billtype, recordfile, "
                                    "opid, billstate) values ('2013-11-20 09:15:02', '13900001111', 1, 0, ?, ?, ?)",
                                    {QString::fromUtf8(file), op, state}, "teldetailid");
    };
    // Runs as the clerk logged in above, whoever the record belongs to; that is what makes the
    // case of another operator's call possible.
    const auto attach = [&](qint64 id, const QString &set) {
        const QString where = QStringLiteral("teldetailid=%1").arg(id);
        return call(AA_Update1, {"oa_teldetail", set, where, "teldetailid<0", where, "0", ""});
    };
    const auto fileOf = [&](qint64 id) {
        return fx->account().scalar("select recordfile from oa_teldetail where teldetailid = ?", {id}).toString();
    };
    const QString wave = QStringLiteral("/rec/2013年/11月/20日/0.wav");
    // before, state and own describe the record as it stands, set is the update sent, and given
    // tells whether the recording must be accepted.
    const struct {
        const char *why, *before;
        int state;
        bool own;
        QString set;
        bool given;
    } cases[] = {
        {"an open call", "", 0, true, QStringLiteral("recordfile='%1'").arg(wave), true},
        {"finished by the desk meanwhile", "", 1, true, QStringLiteral("recordfile='%1'").arg(wave), true},
        {"one that has a recording", "/rec/1.wav", 0, true, QStringLiteral("recordfile='%1'").arg(wave), false},
        {"another operator's call", "", 0, false, QStringLiteral("recordfile='%1'").arg(wave), false},
        {"a file that is no wave file", "", 0, true, QStringLiteral("recordfile='/tmp/x.desktop'"), false},
        {"an empty file", "", 0, true, QStringLiteral("recordfile=''"), false},
        {"with the completion", "", 0, true, QStringLiteral(" customerid=1,billstate=1,recordfile='%1'").arg(wave),
         false},
        {"a file that is no wave file with the completion", "", 0, true,
         QStringLiteral(" customerid=1,billstate=1,recordfile='/tmp/x.desktop'"), false},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.why);
        // A new record for each case keeps the cases independent. Operator 1 plays the other
        // operator, which needs the clerk's key to differ from 1.
        const qint64 id = record(k.before, k.state, k.own ? clerk : 1);
        const Answer a = attach(id, k.set);
        EXPECT_EQ(a.status == S_OK_, k.given) << a.result.join('|').toStdString();
        // A refusal must leave the earlier value: the record that began with /rec/1.wav still has
        // it, and the others stay empty.
        EXPECT_EQ(fileOf(id), k.given ? wave : QString::fromUtf8(k.before));
        // The state must not move in any case. Two refused updates also send billstate=1 for a
        // record in state 0, so an update applied in part would show here.
        EXPECT_EQ(fx->account().scalar("select billstate from oa_teldetail where teldetailid = ?", {id}).toInt(),
                  k.state);
    }
    // Given once: a second recording does not replace the first.
    const qint64 id = record("", 0, clerk);
    ASSERT_EQ(attach(id, QStringLiteral("recordfile='%1'").arg(wave)).status, S_OK_);
    // The second file is a proper wave file under another name, so the recording already present
    // is the only thing that sets this attempt apart from the accepted one.
    EXPECT_NE(attach(id, QStringLiteral("recordfile='/rec/2.wav'")).status, S_OK_);
    EXPECT_EQ(fileOf(id), wave);
    // The refusals above are ordinary answers to the client and must leave no line in the error
    // log.
    EXPECT_TRUE(fx->errorLogLines().isEmpty()) << fx->errorLogLines().join('\n').toStdString();
}

// A reported call is recorded as the line reported it: a new record that names its
// caller, contact or call type (the desk's, when it completes the call) is refused and
// nothing is stored.
TEST_P(CallRecordTest, ANewCallNamesNoCallerContactOrType)
{
    const qint64 customer =
        fx->account().insert("insert into aa_company (name, customer) values ('王五', 1)", {}, "companyid");
    const qint64 type = fx->account().insert("insert into aa_teltype (name) values ('报修')", {}, "teltypeid");
    // columns and values are appended to the two lists of the request, so each starts with a comma
    // and both must name the same number of items. An empty contact counts as none and is
    // accepted, whereas customerid 1 is refused like any other caller.
    const struct {
        const char *why;
        QString columns, values;
        bool stored;
    } cases[] = {
        {"as reported", "", "", true},
        {"an empty contact", ",linkman", ",''", true},
        {"a caller", ",customerid", QStringLiteral(",%1").arg(customer), false},
        {"the walk-in customer", ",customerid", ",1", false},
        {"a contact", ",linkman", ",'王五'", false},
        {"a call type", ",teltypeid", QStringLiteral(",%1").arg(type), false},
    };
    qint64 stored = 0;
    for (const auto &k : cases) {
        SCOPED_TRACE(k.why);
        const Answer in = call(AA_Insert1, {"oa_teldetail", "billdate,telno,tellineno,billtype,recordfile" + k.columns,
                                            "'2013-11-20 09:15:02','020-8888',1,0,''" + k.values, "teldetailid<0", "",
                                            "teldetailid"});
        EXPECT_EQ(in.status == S_OK_, k.stored) << in.result.join('|').toStdString();
        stored += k.stored ? 1 : 0;
    }
    // Two of the six cases are stored, as reported and with an empty contact, so 2 rows are
    // expected.
    EXPECT_EQ(fx->account().scalar("select count(*) from oa_teldetail").toLongLong(), stored);
    EXPECT_TRUE(fx->errorLogLines().isEmpty()) << fx->errorLogLines().join('\n').toStdString();
}

// The last argument turns the backend into the suffix of the test name. gtest requires these
// suffixes to be unique and made of letters, digits and underscores, which also holds for a
// backend added to the list.
INSTANTIATE_TEST_SUITE_P(Backends, CallRecordTest, ::testing::Values(db::Backend::SQLite, db::Backend::PostgreSQL),
                         [](const auto &info) { return vendrel::server::testing::backendName(info.param); });

} // namespace
