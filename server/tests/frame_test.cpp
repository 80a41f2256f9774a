// The method frame on both backends: procedures in one transaction, refusals,
// database errors and their log lines, malformed requests, the query pattern.
#include "server/core/frame.h"
#include "server/core/testing/methodtest.h"

#include <QCborArray>
#include <gtest/gtest.h>

using namespace vendrel;
using namespace vendrel::server;
using vendrel::server::testing::MethodTest;

namespace {

// Test procedures over a scratch table t_items(name).
VENDREL_PROCEDURE(t_add)
{
    p.db.exec(QStringLiteral("insert into t_items (name) values (?)"), {p.text("@strName")});
    // Counts inside the running transaction, so rows added by earlier procedures of the same call
    // are included: in "t_add,t_add" the second run gives 2.
    p.out(QStringLiteral("@iCount"), p.db.scalar(QStringLiteral("select count(*) from t_items")));
    // Adds to the message instead of replacing it, which makes visible that a procedure is handed
    // what the one before left.
    p.message = p.message + QStringLiteral("已保存") + p.text("@strName");
    return 0;
}

VENDREL_PROCEDURE(t_refuse)
{
    return p.refuse(p.text("@strWhy"));
}

VENDREL_PROCEDURE(t_broken)
{
    // The table does not exist, so the statement fails with a database error and the return below
    // is not reached.
    p.db.exec(QStringLiteral("insert into t_nosuchtable values (1)"));
    return 0;
}

VENDREL_PROCEDURE(t_rows)
{
    p.rows = p.db.query(QStringLiteral("select name from t_items where name like ? order by name"), {p.text("@strLike")});
    return 0;
}

// A write method in the shape every write method has: request [0] = procedure
// names joined by ",", [1] = a name, [2] = a refusal reason, [3] = an integer.
qint32 testWrite(CallContext &c)
{
    const Request r = c.request(0);
    const QStringList procs = r.text(0).split(QLatin1Char(','));
    const QString name = r.text(1);
    const QString why = r.text(2);
    // All elements are read before runWrite() is entered. A missing element or a text that is no
    // integer therefore ends the call before any procedure has run.
    const qint32 n = r.integer(3);
    Result res(4);
    qint64 count = 0;
    // The number and the default message belong to this method. The context takes elements 3 and 1
    // joined by "-", so a request with "x" and "7" is logged as 7-x.
    const qint32 st = runWrite(c, {10001, QStringLiteral("保存失败！"), CallContext::context(r, {3, 1}, QStringLiteral("-"))},
                               [&](WriteTx &tx) {
                                   for (const QString &proc : procs) {
                                       ProcArgs a;
                                       // Both parameters go to each procedure, whichever it reads.
                                       // The numbers are length limits: a name of 21 characters
                                       // fails against the 20.
                                       a.text(QStringLiteral("@strName"), name, 20).text(QStringLiteral("@strWhy"), why, 200);
                                       // Overwritten on each round, so the count answered is that
                                       // of the last procedure.
                                       count = tx.run(proc, a).output(QStringLiteral("@iCount")).toLongLong();
                                   }
                               });
    // The message is answered on success and failure alike, but the count only on success, so a
    // client cannot take a figure from work that was rolled back.
    res.set(0, c.message);
    if (st == S_OK_)
        res.set(1, count + n);
    c.answer(1, res);
    return st;
}

qint32 testQuery(CallContext &c)
{
    const Request r = c.request(0);
    const QString like = r.text(0);
    return runQuery(c, {10002, CallContext::context(r, {1, 2}, QStringLiteral("-"))}, [&](db::Connection &db) {
        // "!" selects the procedure that fails, so one method serves both the good and the failing
        // query.
        if (like == QLatin1String("!"))
            return queryProcedure(c, db, QStringLiteral("t_broken"), ProcArgs());
        return queryProcedure(c, db, QStringLiteral("t_rows"), ProcArgs().text(QStringLiteral("@strLike"), like, 50));
    });
}

class FrameTest : public MethodTest {
protected:
    void prepare() override
    {
        fx->account().exec(QStringLiteral("create table t_items (name varchar(20))"));
        oldWrite = MethodRegistry::instance().replace(AA_Insert1, testWrite);
        oldQuery = MethodRegistry::instance().replace(AA_Query, testQuery);
    }
    void TearDown() override
    {
        // Without a fixture there is nothing to put back: prepare() works through fx, so the old
        // functions were not stored either.
        if (fx) {
            MethodRegistry::instance().replace(AA_Insert1, oldWrite);
            MethodRegistry::instance().replace(AA_Query, oldQuery);
        }
        MethodTest::TearDown();
    }
    // The empty second argument is the slot the method answers into.
    Answer write(const QVariantList &request) { return call(AA_Insert1, {request, QVariant()}); }
    int items() { return int(count(QStringLiteral("select count(*) from t_items"))); }

    MethodFn oldWrite, oldQuery;
};

} // namespace

TEST_P(FrameTest, SuccessCarriesTheProcedureNoteAndTheWholeResultArray)
{
    // The answer's 12 is the second procedure's count of 2 plus the 10 sent here.
    const Answer a = write({"t_add,t_add", QString::fromUtf8("冰箱"), "", "10"});
    EXPECT_FALSE(a.fault) << a.faultText.toStdString();
    EXPECT_EQ(a.status, S_OK_);
    // Each procedure starts from the message the one before left.
    EXPECT_EQ(a.result, QStringList({QString::fromUtf8("已保存冰箱已保存冰箱"), "12", "", "", ""}));
    EXPECT_EQ(items(), 2);
    EXPECT_TRUE(fx->errorLogLines().isEmpty());
}

TEST_P(FrameTest, RefusalsRollBackEverythingAndAreNotLogged)
{
    struct Case {
        const char *procs;
        const char *why;
        const char *message;
    };
    // In the last row t_add has already left its note, yet the client is expected to get the
    // refusal's reason alone.
    const Case cases[] = {
        {"t_refuse", "库存不足", "库存不足"},
        {"t_refuse", "", "保存失败！"},               // empty reason: the default text
        {"t_add,t_refuse", "单据已审核", "单据已审核"}, // the first procedure's row goes too
    };
    for (const auto &c : cases) {
        const Answer a = write({c.procs, "x", QString::fromUtf8(c.why), "1"});
        EXPECT_EQ(a.status, E_FAIL_) << c.procs;
        EXPECT_EQ(a.result.value(0), QString::fromUtf8(c.message)) << c.procs;
        EXPECT_EQ(a.result.value(1), "") << "no outputs on failure";
        EXPECT_EQ(items(), 0) << c.procs;
    }
    EXPECT_TRUE(fx->errorLogLines().isEmpty());
    // The transaction was closed: the next call works.
    EXPECT_EQ(write({"t_add", "y", "", "0"}).status, S_OK_);
    EXPECT_EQ(items(), 1);
}

TEST_P(FrameTest, DatabaseErrorsAreLoggedWithContextButNeverReachTheClient)
{
    // The failing procedure brings no text of its own, so the note of the first one is what
    // remains. When no note exists, as in the next call, the method's default message is answered.
    const Answer a = write({"t_add,t_broken", "x", "", "7"});
    EXPECT_EQ(a.status, E_FAIL_);
    // The first procedure's note stays; its row does not.
    EXPECT_EQ(a.result.value(0), QString::fromUtf8("已保存x"));
    EXPECT_EQ(items(), 0);
    const Answer b = write({"t_broken", "x", "", "7"});
    EXPECT_EQ(b.result.value(0), QString::fromUtf8("保存失败！"));
    // All elements are joined first, so the table's name is looked for in the whole answer and not
    // just in the message.
    EXPECT_FALSE(b.result.join("").contains("t_nosuchtable"));

    const QStringList log = fx->errorLogLines();
    ASSERT_EQ(log.size(), 2);
    for (const QString &line : log) {
        EXPECT_TRUE(line.startsWith(QString::fromUtf8("错误代码：10001\t错误信息："))) << line.toStdString();
        EXPECT_TRUE(line.contains("t_nosuchtable")) << line.toStdString();
        EXPECT_TRUE(line.contains(QString::fromUtf8("\t标准信息：7-x\t时间："))) << line.toStdString();
    }
    // A request element that is no number is named, but a tab in it starts no field of
    // its own: the line keeps the server's time alone.
    write({"t_broken", "x\t时间：1999-01-01", "", "7"});
    const QString forged = fx->errorLogLines().last();
    EXPECT_TRUE(forged.contains(QString::fromUtf8("\t标准信息：7-x 时间：1999-01-01\t时间："))) << forged.toStdString();
    // Counting the field's separator proves that the forged time became part of the context: its
    // tab was turned into a blank, leaving one real time field.
    EXPECT_EQ(forged.count(QString::fromUtf8("\t时间：")), 1) << forged.toStdString();
    // An over-long parameter is refused before the procedure runs, like the database would.
    const Answer c = write({"t_add", QString(21, QLatin1Char('x')), "", "1"});
    EXPECT_EQ(c.status, E_FAIL_);
    EXPECT_EQ(items(), 0);
    // Two lines from the first calls, one from the forged name and one from the over-long
    // parameter, which is logged although its procedure did not run.
    EXPECT_EQ(fx->errorLogLines().size(), 4);
}

TEST_P(FrameTest, MalformedRequestsFailTheCallBeforeAnythingIsWritten)
{
    const QVariantList bad[] = {
        {"t_add", "x", "", "abc"}, // letters where an integer is read
        {"t_add", "x"},            // too few elements
    };
    for (const auto &r : bad) {
        const Answer a = write(r);
        EXPECT_TRUE(a.fault);
        EXPECT_TRUE(a.result.isEmpty()) << "no result array is answered";
    }
    // Here the first argument is a plain text where the list of request elements belongs; in the
    // next call the list is there but the slot for the answer is missing.
    QVariantList notArray{QString("t_add"), QVariant()};
    EXPECT_TRUE(fx->call(AA_Insert1, notArray).fault);
    QVariantList tooFew{QVariantList{}};
    EXPECT_TRUE(fx->call(AA_Insert1, tooFew).fault);
    EXPECT_EQ(items(), 0);
    EXPECT_TRUE(fx->errorLogLines().isEmpty());
    // The connection check answers the failure of the last call.
    QVariantList none;
    EXPECT_EQ(fx->call(AA_CheckConn, none).status, E_FAIL_);
    EXPECT_EQ(write({"t_add", "x", "", "1"}).status, S_OK_);
    EXPECT_EQ(fx->call(AA_CheckConn, none).status, S_OK_);
}

TEST_P(FrameTest, QueryRowsGoToTheProviderAndAFailureClearsThem)
{
    write({"t_add", "apple", "", "0"});
    write({"t_add", "banana", "", "0"});
    // The pattern matches "banana" but not "apple". The other two elements are not used by the
    // query and serve as log context, giving 0-31.
    QVariantList args{QVariantList{"%an%", "0", "31"}, QVariant()};
    EXPECT_EQ(fx->call(AA_Query, args).status, S_OK_);
    bool close = false;
    // The rows do not come with the call's own answer. They stay in the session and are fetched by
    // a message that names the provider.
    QCborValue ans = fx->dispatcher().handle(fx->session(), QCborArray{4, QString(kProviderClt)}, &close);
    auto rows = RowPacket::fromCbor(ans.toArray().at(1));
    ASSERT_TRUE(rows);
    ASSERT_EQ(rows->rows.size(), 1);
    EXPECT_EQ(rows->value(0, "name").toString(), "banana");
    // What goes to the network: the same bytes, written straight from the packet.
    for (const char *provider : {kProviderClt, kProviderSrv, "nothing"}) {
        const QCborArray m{4, QString::fromLatin1(provider)};
        // Both ways of answering must give identical bytes, also for a name that is no provider.
        // Fetching leaves the rows in place, or the second read would differ from the first.
        EXPECT_EQ(net::encodeAnswer(fx->dispatcher().answer(fx->session(), m, &close)),
                  wire::encodeFrame(fx->dispatcher().handle(fx->session(), m, &close)))
            << provider;
    }

    QVariantList failing{QVariantList{"!", "0", "31"}, QVariant()};
    EXPECT_EQ(fx->call(AA_Query, failing).status, E_FAIL_);
    ans = fx->dispatcher().handle(fx->session(), QCborArray{4, QString(kProviderClt)}, &close);
    EXPECT_TRUE(RowPacket::fromCbor(ans.toArray().at(1))->rows.isEmpty()) << "stale rows were left";
    const QStringList log = fx->errorLogLines();
    ASSERT_EQ(log.size(), 1);
    EXPECT_TRUE(log[0].startsWith(QString::fromUtf8("错误代码：10002\t错误信息：")));
    EXPECT_TRUE(log[0].contains(QString::fromUtf8("\t标准信息：0-31\t时间：")));
}

INSTANTIATE_TEST_SUITE_P(Backends, FrameTest, ::testing::Values(db::Backend::SQLite, db::Backend::PostgreSQL),
                         [](const auto &i) { return vendrel::server::testing::backendName(i.param); });

TEST(Frame, RequestReadsTextIntegersAndReals)
{
    // Five elements, so index 5 is the first one beyond the end.
    const Request r(QStringList{" 12 ", "-1", "3.5", "x", ""});
    EXPECT_EQ(r.integer(0), 12);
    EXPECT_EQ(r.integer(1), -1);
    EXPECT_DOUBLE_EQ(r.real(2), 3.5);
    EXPECT_THROW(r.integer(3), MalformedRequest);
    EXPECT_THROW(r.integer(4), MalformedRequest);
    EXPECT_THROW(r.real(3), MalformedRequest);
    EXPECT_THROW(r.text(5), MalformedRequest);
    // Eleven digits do not fit the 32 bits of the integer, and the value is refused rather than
    // cut.
    EXPECT_THROW(Request(QStringList{"99999999999"}).integer(0), MalformedRequest);
    // Qt would read a text holding a NUL up to it: "1", a NUL and anything is no integer.
    EXPECT_THROW(Request(QStringList{QStringLiteral("1") + QChar(0) + QStringLiteral("2")}).integer(0),
                 MalformedRequest);
    // The size given is the highest index, not the number of elements: 3 makes four places, 0 to
    // 3. Places not set are answered as empty texts, and writing to index 4 throws.
    Result res(3);
    res.set(2, 5);
    EXPECT_EQ(res.toVariant().toList(), (QVariantList{"", "", "5", ""}));
    EXPECT_THROW(res.set(4, 1), std::out_of_range);
}
