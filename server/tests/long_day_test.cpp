// SPDX-License-Identifier: GPL-3.0-or-later
// A long day of the server, on both backends: clients that log in and out over the wire,
// call what fails and drop their connections leave the server holding what it held after
// the first of them (sessions, logged-in operators, open descriptors, database
// connections); and a guesser refused all day writes a line to the error log for each
// block his failures earn, not for each attempt; and the record counts and deep jumps the
// lists keep stay within their bound however long the conditions a client sends.
#include "common/protocol.h"
#include "platform/net/socketconnection.h"
#include "server/core/admission.h"
#include "server/core/gatecache.h"
#include "server/core/serverhost.h"
#include "server/core/testing/methodtest.h"
#include "server/queries/countcache.h"

#include <QDateTime>
#include <QDir>
#include <QUuid>
#include <chrono>
#include <condition_variable>
#include <mutex>

using namespace vendrel;
using namespace vendrel::server;
using vendrel::server::testing::MethodTest;
using vendrel::server::testing::ServerFixture;

namespace {

const QString kPassword = QStringLiteral("adm");
const QString kAccountName = QStringLiteral("演示帐套");

// Seven tables: a condition the gate refuses (one error-log line each time).
const QString kSevenTables =
    QStringLiteral("exists(select 1 from aa_staff s1 join aa_staff s2 on s2.staffid<>s1.staffid join aa_staff s3 on "
                   "s3.staffid<>s2.staffid "
                   "join aa_staff s4 on s4.staffid<>s3.staffid join aa_staff s5 on s5.staffid<>s4.staffid "
                   "join aa_staff s6 on s6.staffid<>s5.staffid join aa_staff s7 on s7.staffid<>s6.staffid where "
                   "s1.staffid=a.staffid)");

// The staff list (query 35), paged or not, under a condition.
QVariantList staffQuery(bool paged, const QString &condition)
{
    return {QVariantList{paged ? QStringLiteral("1") : QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("35"),
                         QStringLiteral("1"), condition},
            QVariant()};
}

qint32 wireCall(net::SocketConnection &c, int dispid, QVariantList args)
{
    qint32 status = -1;
    QString err;
    if (c.invoke(dispid, args, &status, &err) != net::SocketConnection::CallResult::Ok)
        return -1;
    return status;
}

QVariantList loginOp(const QString &action, const QString &token)
{
    return {QVariantList{action, QStringLiteral("1"), QStringLiteral("0"), kPassword, QStringLiteral("pc"),
                         QStringLiteral("10.0.0.1"), QStringLiteral("系统管理员"), token, QString(), kAccountName},
            QVariant()};
}

// The descriptors this process holds open.
int openDescriptors() { return int(QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::NoDotAndDotDot).size()); }

class LongDayTest : public MethodTest {
protected:
    // One thread runs the calls: the connections each thread keeps to the databases it
    // used are then the same after every visit.
    ServerFixture::Options fixtureOptions() const override
    {
        ServerFixture::Options o;
        o.workers = 1;
        return o;
    }
    void prepare() override
    {
        fx->prepareForLogin(kPassword, kAccountName);
        fx->app().setClientCountObserver([this](int n) {
            {
                std::lock_guard lock(m_mutex);
                m_clients = n;
            }
            m_changed.notify_all();
        });
        m_clients = fx->app().clientCount();
        host = std::make_unique<ServerHost>(fx->app());
        installLoginAdmission(host->dispatcher());
        QString err;
        ASSERT_TRUE(host->listen(QHostAddress::LocalHost, 0, &err)) << err.toStdString();
    }
    void TearDown() override
    {
        if (host)
            host->stop();
        if (fx)
            fx->app().setClientCountObserver({});
    }

    // Waits until the server counts n connected clients.
    bool waitForClients(int n)
    {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, std::chrono::seconds(60), [&] { return m_clients == n; });
    }

    // One client's visit: it logs in, reads the staff list, pages through it, sends a
    // condition that fails, and then logs out before it closes, or drops the connection.
    void visit(bool logsOut)
    {
        net::SocketConnection c;
        net::SocketConnection::Options o;
        o.port = host->port();
        QString why;
        ASSERT_TRUE(c.open(o, &why)) << why.toStdString();
        const QString token = QUuid::createUuid().toString();
        ASSERT_EQ(wireCall(c, XT_CheckSrvState, {QVariantList{QString()}, QVariant()}), S_OK_);
        ASSERT_EQ(wireCall(c, XT_LoginAccount, {qint64(0), QVariant()}), S_OK_);
        ASSERT_EQ(wireCall(c, XT_LoginOP, loginOp(QStringLiteral("1"), token)), S_OK_);
        EXPECT_EQ(wireCall(c, AA_Query, staffQuery(false, QStringLiteral("a.staffid=1"))), S_OK_);
        EXPECT_EQ(wireCall(c, AA_Query, staffQuery(true, QStringLiteral("a.staffid>0"))), S_OK_);
        EXPECT_EQ(wireCall(c, AA_Query, staffQuery(false, kSevenTables)), E_FAIL_);
        if (logsOut)
            EXPECT_EQ(wireCall(c, XT_LoginOP, loginOp(QStringLiteral("-1"), token)), S_OK_);
        c.close();
    }

    // What the server holds between visits.
    struct Held {
        int clients = 0;
        int operators = 0;
        int descriptors = 0;
        qint64 databaseConnections = 0; // PostgreSQL: the sessions on the account set and the system database
        bool operator==(const Held &) const = default;
    };
    Held held()
    {
        Held h;
        h.clients = fx->app().clientCount();
        h.operators = int(fx->app().loggedInOperators(fx->accountDbName(), nullptr).size());
        h.descriptors = openDescriptors();
        if (GetParam() == db::Backend::PostgreSQL)
            h.databaseConnections = fx->account()
                                        .scalar(QStringLiteral("select count(*) from pg_stat_activity where datname in "
                                                               "(?, ?)"),
                                                {fx->accountDbName(), fx->app().options().systemDbName})
                                        .toLongLong();
        return h;
    }

    std::unique_ptr<ServerHost> host;

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    int m_clients = 0;
};

std::string describe(const char *when, int clients, int operators, int descriptors, qint64 connections)
{
    return QStringLiteral("%1: %2 clients, %3 operators, %4 descriptors, %5 database connections")
        .arg(QLatin1String(when))
        .arg(clients)
        .arg(operators)
        .arg(descriptors)
        .arg(connections)
        .toStdString();
}

} // namespace

TEST_P(LongDayTest, ClientsThatComeAndGoLeaveNothingBehind)
{
    const int alone = fx->app().clientCount(); // the fixture's own session
    constexpr int kVisits = 40;
    Held first;
    for (int i = 0; i < kVisits; ++i) {
        SCOPED_TRACE(i);
        visit(i % 2 == 0);
        ASSERT_TRUE(waitForClients(alone)) << "a closed connection's session stays";
        if (i == 1)
            first = held();
    }
    const Held last = held();
    // A closed socket's descriptor may be given back a moment after its session ends, at
    // either measure; what a visit kept would add one for each of the 38 visits since.
    constexpr int kClosingMeanwhile = 2;
    EXPECT_EQ(last.clients, first.clients);
    EXPECT_EQ(last.operators, first.operators);
    EXPECT_LE(last.descriptors, first.descriptors + kClosingMeanwhile);
    EXPECT_LE(last.databaseConnections, first.databaseConnections + 1);
    if (::testing::Test::HasFailure())
        ADD_FAILURE() << describe("after two visits", first.clients, first.operators, first.descriptors,
                                  first.databaseConnections)
                      << "\n"
                      << describe("at the end", last.clients, last.operators, last.descriptors,
                                  last.databaseConnections);
    EXPECT_EQ(last.operators, 0);
}

// A guesser who keeps trying an operator's password from one address, connection after
// connection, long after his failures blocked it: the server's error log tells the block
// once, not once for every attempt it refused.
TEST_P(LongDayTest, AGuesserRefusedAllDayWritesOneLogLinePerBlock)
{
    fx->clock().set(QDateTime(QDate(2026, 3, 2), QTime(9, 0))); // the block stands while the clock does
    const auto attempt = [&](net::SocketConnection &c, const QString &password) {
        QVariantList op = loginOp(QStringLiteral("1"), QUuid::createUuid().toString());
        QVariantList request = op[0].toList();
        request[3] = password;
        op[0] = request;
        return wireCall(c, XT_LoginOP, op);
    };
    const auto entered = [&](net::SocketConnection &c) {
        net::SocketConnection::Options o;
        o.port = host->port();
        QString why;
        EXPECT_TRUE(c.open(o, &why)) << why.toStdString();
        EXPECT_EQ(wireCall(c, XT_CheckSrvState, {QVariantList{QString()}, QVariant()}), S_OK_);
        EXPECT_EQ(wireCall(c, XT_LoginAccount, {qint64(0), QVariant()}), S_OK_);
    };
    {
        net::SocketConnection c;
        entered(c);
        for (int i = 0; i < LoginThrottle::kFreeFailures; ++i)
            EXPECT_EQ(attempt(c, QStringLiteral("guess%1").arg(i)), E_FAIL_);
    }
    const qsizetype before = fx->errorLogLines().size();
    constexpr int kConnections = 10;
    for (int n = 0; n < kConnections; ++n) {
        // Each connection is closed after the checks it may fail.
        net::SocketConnection c;
        entered(c);
        for (int i = 0; i < kFailuresPerConnection; ++i)
            EXPECT_EQ(attempt(c, kPassword), E_FAIL_) << "refused while blocked, the right password too";
    }
    const QStringList lines = fx->errorLogLines();
    EXPECT_EQ(lines.size(), before + 1) << lines.mid(before).join('\n').toStdString();
    EXPECT_TRUE(lines.last().contains(QStringLiteral("repeated failures"))) << lines.last().toStdString();
}

namespace {

class KeptCountsTest : public MethodTest {};

} // namespace

// A client that sends list after list under a long condition, each a little different:
// what the lists keep starts again from empty long before it holds them all, and the
// count and the deep jump kept for a short one go with the rest.
TEST_P(KeptCountsTest, ListsUnderLongConditionsStayWithinTheBound)
{
    namespace cc = queries::countcache;
    db::Connection &db = fx->account();
    const gate::Catalogue &tables = gatecache::forConnection(db)->catalogue();
    const QString sql = QStringLiteral("select count(*) from aa_staff a where a.name<>?");
    const auto counted = [] { return qint64(7); };
    const auto walked = [] { return cc::Boundaries{}; };
    const QVariantList shortCondition{QStringLiteral("张三")};
    const auto keptShort = [&] { return cc::kept(db, tables, sql, shortCondition, -1).has_value(); };
    cc::count(db, tables, sql, shortCondition, -1, counted);
    ASSERT_EQ(cc::boundariesForJump(db, tables, sql, shortCondition, -1, walked), nullptr) << "a first jump is noted";
    ASSERT_TRUE(keptShort());

    // Short conditions by the hundred leave it kept.
    for (int i = 0; i < 500; ++i)
        cc::count(db, tables, sql, {QString::number(i)}, -1, counted);
    EXPECT_TRUE(keptShort());

    // Conditions of 60,000 characters (what a request may carry), 500 of them.
    const QString text(60000, QLatin1Char('x'));
    for (int i = 0; i < 500; ++i) {
        const QVariantList condition{text + QString::number(i)};
        cc::count(db, tables, sql, condition, -1, counted);
        cc::boundariesForJump(db, tables, sql, condition, -1, walked);
    }
    EXPECT_FALSE(keptShort()) << "the counts of the long conditions are all kept";
    EXPECT_EQ(cc::boundariesForJump(db, tables, sql, shortCondition, -1, walked), nullptr)
        << "the jumps of the long conditions are all noted";
}

INSTANTIATE_TEST_SUITE_P(Backends, KeptCountsTest, ::testing::Values(db::Backend::SQLite, db::Backend::PostgreSQL),
                         [](const auto &i) { return vendrel::server::testing::backendName(i.param); });

// Each block of a pair is told once, the one its next failure earns once more; of
// the refusals of checks under way one is told in each wait they answer.
TEST(LoginThrottle, EachBlockIsToldOnce)
{
    LoginThrottle t;
    for (int i = 0; i < LoginThrottle::kFreeFailures; ++i)
        t.operatorFailed("set", 7, "10.0.0.1", 0);
    LoginThrottle::Verdict v = t.beforeOperatorCheck("set", 7, "10.0.0.1", 0);
    EXPECT_TRUE(v.refused() && v.tell);
    v = t.beforeOperatorCheck("set", 7, "10.0.0.1", 999);
    EXPECT_TRUE(v.refused() && !v.tell) << "the same block";
    v = t.beforeOperatorCheck("other", 7, "10.0.0.1", 999);
    EXPECT_FALSE(v.refused());
    t.operatorCheckEnded("other", 7, "10.0.0.1");
    // The block is over: one check, whose failure blocks the pair for twice as long.
    v = t.beforeOperatorCheck("set", 7, "10.0.0.1", 1000);
    EXPECT_FALSE(v.refused());
    t.operatorFailed("set", 7, "10.0.0.1", 1000);
    t.operatorCheckEnded("set", 7, "10.0.0.1");
    v = t.beforeOperatorCheck("set", 7, "10.0.0.1", 1000);
    EXPECT_TRUE(v.refused() && v.tell) << "a new block";
    v = t.beforeOperatorCheck("set", 7, "10.0.0.1", 2999);
    EXPECT_TRUE(v.refused() && !v.tell);

    // Resume secrets: the checks under way take the free failures; the refusals they
    // cause are told once in each wait.
    for (int i = 0; i < LoginThrottle::kFreeFailures; ++i)
        EXPECT_FALSE(t.beforeResume("10.0.0.2", 0).refused()) << i;
    v = t.beforeResume("10.0.0.2", 0);
    EXPECT_TRUE(v.refused() && v.tell);
    EXPECT_FALSE(t.beforeResume("10.0.0.2", v.refusedForMs - 1).tell);
    EXPECT_TRUE(t.beforeResume("10.0.0.2", v.refusedForMs).tell);
}

INSTANTIATE_TEST_SUITE_P(Backends, LongDayTest, ::testing::Values(db::Backend::SQLite, db::Backend::PostgreSQL),
                         [](const auto &i) { return vendrel::server::testing::backendName(i.param); });
