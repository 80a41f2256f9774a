// SPDX-License-Identifier: GPL-3.0-or-later
// The server as a hostile client meets it, over the wire, on both backends: a
// condition that would run for ever fails at the statement time limit while other
// clients are served; a condition over too many tables is refused; only a connection
// whose operator is logged in sends large requests; a machine that keeps a call
// running on every connection leaves workers to the others, and the calls of its
// connections that left before a worker took them are not run; stopping interrupts a
// running statement; and SIGTERM ends the real program in the middle of one.
#include "common/changelists.h"
#include "common/protocol.h"
#include "platform/db/transaction.h"
#include "platform/net/socketconnection.h"
#include "server/core/admission.h"
#include "server/core/errorlog.h"
#include "server/core/frame.h"
#include "server/core/localconfig.h"
#include "server/core/serverhost.h"
#include "server/core/testing/methodtest.h"

#include "platform/testing/waitfor.h"

#include <QCborArray>
#include <QCborStreamWriter>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QSqlDatabase>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QThread>
#include <QtEndian>
#include <arpa/inet.h>
#include <atomic>
#include <csignal>
#include <future>
#include <latch>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

using namespace vendrel;
using namespace vendrel::server;
using vendrel::server::testing::MethodTest;
using vendrel::server::testing::ServerFixture;

namespace {

const QString kPassword = QStringLiteral("adm");

// Four staff tables over 300 rows each, compared on a text no row pair makes: the
// database walks 300^4 combinations.
const QString kEndless = QStringLiteral(
    "exists(select 1 from aa_staff x join aa_staff y on y.staffid<>x.staffid join aa_staff z on z.staffid<>y.staffid "
    "join aa_staff w on w.staffid<>z.staffid where x.name+y.name+z.name+w.name='none')");
const QString kEndlessSql = QStringLiteral("select count(*) from aa_staff x, aa_staff y, aa_staff z, aa_staff w "
                                           "where x.name||y.name||z.name||w.name='none'");
// Seven tables: more joins than a fragment may ask for.
const QString kSevenTables = QStringLiteral(
    "exists(select 1 from aa_staff s1 join aa_staff s2 on s2.staffid<>s1.staffid join aa_staff s3 on s3.staffid<>s2.staffid "
    "join aa_staff s4 on s4.staffid<>s3.staffid join aa_staff s5 on s5.staffid<>s4.staffid "
    "join aa_staff s6 on s6.staffid<>s5.staffid join aa_staff s7 on s7.staffid<>s6.staffid where s1.staffid=a.staffid)");

void addStaff(db::Connection &acc, int n)
{
    db::Transaction tx(acc);
    for (int i = 0; i < n; ++i)
        acc.exec(QStringLiteral("insert into aa_staff (name, tablecode) values (?, ?)"),
                 {QStringLiteral("员工%1").arg(i), QStringLiteral("S%1").arg(i)});
    tx.commit();
}

// The staff list (query 35) under a condition.
QVariantList staffQuery(const QString &condition)
{
    return {QVariantList{QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("35"), QStringLiteral("1"), condition},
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

// A call that found the connection ended: before its request was written, or under it.
bool noAnswer(net::SocketConnection::CallResult r)
{
    return r == net::SocketConnection::CallResult::TransportError || r == net::SocketConnection::CallResult::Unsent;
}

// A connection on which the administrator (staff 1) has logged in with kPassword.
std::unique_ptr<net::SocketConnection> logIn(quint16 port, const QString &token, const QString &accountName, QString *why)
{
    auto c = std::make_unique<net::SocketConnection>();
    net::SocketConnection::Options o;
    o.port = port;
    if (!c->open(o, why))
        return nullptr;
    const QList<QPair<int, QVariantList>> steps = {
        {XT_CheckSrvState, {QVariantList{QString()}, QVariant()}},
        {XT_LoginAccount, {qint64(0), QVariant()}},
        {XT_LoginOP,
         {QVariantList{QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("0"), kPassword, QStringLiteral("pc"),
                       QStringLiteral("10.0.0.1"), QStringLiteral("系统管理员"), token, QString(), accountName},
          QVariant()}},
    };
    for (const auto &s : steps) {
        if (wireCall(*c, s.first, s.second) != S_OK_) {
            *why = QStringLiteral("login step %1 failed").arg(s.first);
            return nullptr;
        }
    }
    return c;
}

// A connection from another address of this machine that sends its frames without
// waiting for the answers and reads them when asked.
class RawPeer {
public:
    RawPeer(const char *from, quint16 port)
    {
        m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        ::inet_pton(AF_INET, from, &a.sin_addr);
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(port);
        ::inet_pton(AF_INET, "127.0.0.1", &to.sin_addr);
        const timeval wait{60, 0};
        m_ok = m_fd >= 0 && ::bind(m_fd, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0 &&
               ::setsockopt(m_fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait) == 0 &&
               ::connect(m_fd, reinterpret_cast<sockaddr *>(&to), sizeof to) == 0;
    }
    ~RawPeer()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    RawPeer(const RawPeer &) = delete;
    RawPeer &operator=(const RawPeer &) = delete;
    bool ok() const { return m_ok; }
    bool send(const QByteArray &frames)
    {
        return ::send(m_fd, frames.constData(), size_t(frames.size()), MSG_NOSIGNAL) == frames.size();
    }
    // The next answer's type (MsgType), or -1 when none came within a minute.
    qint64 nextAnswer()
    {
        QCborValue msg;
        QString err;
        char buf[4096];
        while (m_reader.next(msg, err) == wire::FrameReader::Status::NeedMore) {
            const ssize_t n = ::recv(m_fd, buf, sizeof buf, 0);
            if (n <= 0)
                return -1;
            m_reader.append(buf, n);
        }
        m_last = msg;
        return wire::toInt64(msg.toArray().at(0), -1);
    }
    // The answer nextAnswer() read last.
    const QCborValue &lastAnswer() const { return m_last; }

private:
    int m_fd = -1;
    bool m_ok = false;
    wire::FrameReader m_reader;
    QCborValue m_last;
};

int countContaining(const QStringList &lines, const QString &part)
{
    int n = 0;
    for (const QString &l : lines)
        n += l.contains(part) ? 1 : 0;
    return n;
}

class ServingTest : public MethodTest {
protected:
    ServerFixture::Options fixtureOptions() const override
    {
        ServerFixture::Options o;
        o.statementTimeoutMs = statementTimeoutMs();
        return o;
    }
    virtual int statementTimeoutMs() const { return 3000; }
    void prepare() override
    {
        fx->prepareForLogin(kPassword);
        addStaff(fx->account(), 300);
        host = std::make_unique<ServerHost>(fx->app());
        installLoginAdmission(host->dispatcher());
        QString err;
        ASSERT_TRUE(host->listen(QHostAddress::LocalHost, 0, &err)) << err.toStdString();
    }
    std::unique_ptr<net::SocketConnection> client(const QString &token)
    {
        QString why;
        auto c = logIn(host->port(), token, QStringLiteral("演示帐套"), &why);
        EXPECT_TRUE(c) << why.toStdString();
        return c;
    }

    std::unique_ptr<ServerHost> host;
};

// Statements that outlive any test: only an interrupt ends them.
class StopTest : public ServingTest {
protected:
    int statementTimeoutMs() const override { return 10 * 60 * 1000; }
};

} // namespace

TEST_P(ServingTest, AnEndlessConditionFailsAtTheTimeLimitWhileOthersAreServed)
{
    auto a = client(QStringLiteral("{A1}"));
    auto b = client(QStringLiteral("{B1}"));
    ASSERT_TRUE(a && b);
    const int linesBefore = int(fx->errorLogLines().size());

    std::atomic<int> order{0};
    int aDone = 0;
    qint32 aStatus = -1;
    std::thread slow([&] {
        aStatus = wireCall(*a, AA_Query, staffQuery(kEndless));
        aDone = ++order;
    });
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(wireCall(*b, AA_Query, staffQuery(QStringLiteral("a.staffid=1"))), S_OK_);
    const int bDone = ++order;
    slow.join();
    EXPECT_EQ(aStatus, E_FAIL_);
    EXPECT_LT(bDone, aDone) << "the other client waited for the endless statement";
    QStringList lines = fx->errorLogLines();
    EXPECT_EQ(lines.size(), linesBefore + 1);
    EXPECT_EQ(countContaining(lines, QStringLiteral("time limit of 3000 ms")), 1) << lines.join('\n').toStdString();

    // Seven tables never reach the database.
    EXPECT_EQ(wireCall(*a, AA_Query, staffQuery(kSevenTables)), E_FAIL_);
    lines = fx->errorLogLines();
    EXPECT_EQ(lines.size(), linesBefore + 2);
    EXPECT_EQ(countContaining(lines, QStringLiteral("too many joins")), 1);
    // The connection that failed goes on working.
    EXPECT_EQ(wireCall(*a, AA_Query, staffQuery(QStringLiteral("a.staffid=1"))), S_OK_);
}

TEST_P(ServingTest, OnlyALoggedInConnectionSendsLargeRequests)
{
    const QString large = QStringLiteral("a.staffid=1 and a.name<>'%1'").arg(QString(16 * 1024, QLatin1Char('x')));
    net::SocketConnection fresh;
    net::SocketConnection::Options o;
    o.port = host->port();
    QString err;
    ASSERT_TRUE(fresh.open(o, &err)) << err.toStdString();
    QVariantList args = staffQuery(large);
    qint32 status = -1;
    EXPECT_NE(fresh.invoke(AA_Query, args, &status, &err), net::SocketConnection::CallResult::Ok);
    args = {};
    EXPECT_TRUE(noAnswer(fresh.invoke(AA_CheckConn, args, &status, &err)))
        << "the connection ends with the refused frame";

    auto in = client(QStringLiteral("{L1}"));
    ASSERT_TRUE(in);
    EXPECT_EQ(wireCall(*in, AA_Query, staffQuery(large)), S_OK_);

    // Once the operator has logged out, the connection is back to small requests.
    const QVariantList logout{QVariantList{QStringLiteral("-1"), QStringLiteral("1"), QString(), QString(), QString(),
                                           QString(), QString(), QStringLiteral("{L1}"), QString(), QString()},
                              QVariant()};
    EXPECT_EQ(wireCall(*in, XT_LoginOP, logout), S_OK_);
    args = staffQuery(large);
    EXPECT_NE(in->invoke(AA_Query, args, &status, &err), net::SocketConnection::CallResult::Ok)
        << "a large request after the logout";
    args = {};
    EXPECT_TRUE(noAnswer(in->invoke(AA_CheckConn, args, &status, &err)));
}

// A machine that keeps a call under way on each of its connections (logins that wait
// their turn to hash, say) runs them on half of the workers; a call of another machine
// finds a worker free, and the busy machine's calls are answered in turn.
TEST_P(ServingTest, OneAddressBusyOnEveryConnectionLeavesWorkersToOthers)
{
    std::promise<void> releaseHeld;
    std::shared_future<void> held = releaseHeld.get_future().share();
    MethodFn original;
    original = MethodRegistry::instance().replace(XT_CheckSrvState, [&original, held](CallContext &c) {
        if (c.session.peerAddress.endsWith(QLatin1String("127.0.0.2")))
            held.wait();
        return original(c);
    });
    bool released = false;
    const auto restore = qScopeGuard([&] {
        if (!std::exchange(released, true))
            releaseHeld.set_value();
        MethodRegistry::instance().replace(XT_CheckSrvState, original);
    });
    const QByteArray frames =
        wire::encodeFrame(QCborArray{int(wire::MsgType::CreateObject), QStringLiteral("VendrelSrv.VendrelAppSrv")}) +
        wire::encodeInvokeFrame(XT_CheckSrvState, {QVariantList{QString()}, QVariant()}, 0);
    std::vector<std::unique_ptr<RawPeer>> busy;
    for (int i = 0; i < host->workerCount() + 2; ++i) {
        busy.push_back(std::make_unique<RawPeer>("127.0.0.2", host->port()));
        ASSERT_TRUE(busy.back()->ok() && busy.back()->send(frames)) << "connection " << i;
    }
    EXPECT_TRUE(vendrel::testing::waitFor([&] { return host->callsInHand() == int(busy.size()); }));

    net::SocketConnection other;
    net::SocketConnection::Options o;
    o.port = host->port();
    o.callTimeoutMs = 60 * 1000;
    QString err;
    ASSERT_TRUE(other.open(o, &err)) << err.toStdString();
    EXPECT_EQ(wireCall(other, XT_CheckSrvState, {QVariantList{QString()}, QVariant()}), S_OK_)
        << "the other machine's call waited for the busy one's";

    released = true;
    releaseHeld.set_value();
    for (auto &p : busy) {
        EXPECT_EQ(p->nextAnswer(), int(wire::MsgType::CreateObject));
        EXPECT_EQ(p->nextAnswer(), int(wire::MsgType::Invoke));
    }
}

// A machine that sends a call and leaves, over and over, while its calls wait for a
// worker: the calls of the connections that left are dropped with their sessions, so
// the queue holds no more than the connections that are open.
TEST_P(ServingTest, CallsOfConnectionsThatLeftBeforeAWorkerTookThemAreNotRun)
{
    std::promise<void> releaseHeld;
    std::shared_future<void> held = releaseHeld.get_future().share();
    std::atomic<int> ran{0};
    MethodFn original;
    original = MethodRegistry::instance().replace(XT_CheckSrvState, [&original, &ran, held](CallContext &c) {
        if (c.session.peerAddress.endsWith(QLatin1String("127.0.0.2"))) {
            ++ran;
            held.wait();
        }
        return original(c);
    });
    bool released = false;
    const auto restore = qScopeGuard([&] {
        if (!std::exchange(released, true))
            releaseHeld.set_value();
        MethodRegistry::instance().replace(XT_CheckSrvState, original);
    });
    const QByteArray frames =
        wire::encodeFrame(QCborArray{int(wire::MsgType::CreateObject), QStringLiteral("VendrelSrv.VendrelAppSrv")}) +
        wire::encodeInvokeFrame(XT_CheckSrvState, {QVariantList{QString()}, QVariant()}, 0);
    const int clientsBefore = fx->app().clientCount();
    std::vector<std::unique_ptr<RawPeer>> staying;
    for (int i = 0; i < host->workerCount() / 2; ++i) {
        staying.push_back(std::make_unique<RawPeer>("127.0.0.2", host->port()));
        ASSERT_TRUE(staying.back()->ok() && staying.back()->send(frames));
    }
    ASSERT_TRUE(vendrel::testing::waitFor([&] { return ran == int(staying.size()); }));
    {
        std::vector<std::unique_ptr<RawPeer>> leaving;
        for (int i = 0; i < 20; ++i) {
            leaving.push_back(std::make_unique<RawPeer>("127.0.0.2", host->port()));
            ASSERT_TRUE(leaving.back()->ok() && leaving.back()->send(frames));
        }
        ASSERT_TRUE(
            vendrel::testing::waitFor([&] { return host->callsInHand() == int(staying.size() + leaving.size()); }));
    }
    EXPECT_TRUE(vendrel::testing::waitFor([&] {
        return host->callsInHand() == int(staying.size()) &&
               fx->app().clientCount() == clientsBefore + int(staying.size());
    })) << host->callsInHand()
        << " calls in hand, " << fx->app().clientCount() - clientsBefore << " clients";

    released = true;
    releaseHeld.set_value();
    for (auto &p : staying) {
        EXPECT_EQ(p->nextAnswer(), int(wire::MsgType::CreateObject));
        EXPECT_EQ(p->nextAnswer(), int(wire::MsgType::Invoke));
    }
    EXPECT_EQ(ran, int(staying.size())) << "a call of a connection that had left ran";
}

// Whatever a method throws, inside its transaction or outside it, the connection gets an
// answer that names no internals, the server writes one error-log line and nothing of the
// method's work, and the connection serves its next call.
TEST_P(ServingTest, AMethodThatThrowsAnswersItsCallerAndLeavesNothingWritten)
{
    const auto write = [](WriteTx &tx) {
        tx.db().exec(QStringLiteral("insert into aa_staff (name, tablecode) values ('未写', 'THROWN')"));
    };
    struct Case {
        const char *name;
        MethodFn fn;
        bool fault; // answered as a fault (else E_FAIL)
    };
    const std::vector<Case> cases = {
        {"a std exception outside the frame",
         [](CallContext &) -> qint32 { throw std::runtime_error("select secret from /var/lib/vendrel/x.db"); }, true},
        {"something else outside the frame", [](CallContext &) -> qint32 { throw 42; }, true},
        {"a write, then something else inside the frame",
         [write](CallContext &c) {
             return runWrite(c, WriteSpec{10999, QStringLiteral("失败")}, [write](WriteTx &tx) {
                 write(tx);
                 throw 42;
             });
         },
         false},
    };
    auto a = client(QStringLiteral("{T1}"));
    ASSERT_TRUE(a);
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        const MethodFn original = MethodRegistry::instance().replace(AA_CheckFormula, k.fn);
        const auto restore = qScopeGuard([&] { MethodRegistry::instance().replace(AA_CheckFormula, original); });
        const int linesBefore = int(fx->errorLogLines().size());
        QVariantList args{QVariantList{QStringLiteral("1")}};
        qint32 status = 0;
        QString err;
        const auto r = a->invoke(AA_CheckFormula, args, &status, &err);
        if (k.fault) {
            EXPECT_EQ(r, net::SocketConnection::CallResult::Fault);
            EXPECT_FALSE(err.contains(QLatin1String("select")) || err.contains(QLatin1String("/var")))
                << err.toStdString();
        } else {
            EXPECT_EQ(r, net::SocketConnection::CallResult::Ok);
            EXPECT_EQ(status, E_FAIL_);
        }
        const QStringList lines = fx->errorLogLines();
        EXPECT_EQ(lines.size(), linesBefore + 1) << lines.join('\n').toStdString();
        EXPECT_TRUE(fx->account()
                        .query(QStringLiteral("select staffid from aa_staff where tablecode = 'THROWN'"))
                        .rows.isEmpty());
        QVariantList none;
        EXPECT_EQ(a->invoke(AA_CheckConn, none, &status, &err), net::SocketConnection::CallResult::Ok)
            << "the connection serves on";
    }
}

// A failure whose line cannot be written (the day's file or the log's folder is taken by
// something that is not one) is answered as any other and the server serves on; the
// line is lost, and the next failure once the log can be written again is logged.
TEST_P(ServingTest, AFailureWhoseLineCannotBeWrittenIsAnsweredAsAnyOther)
{
    const MethodFn original = MethodRegistry::instance().replace(AA_CheckFormula, [](CallContext &c) {
        return runWrite(c, WriteSpec{10999, QStringLiteral("失败")}, [](WriteTx &) -> void { throw 42; });
    });
    const auto restore = qScopeGuard([&] { MethodRegistry::instance().replace(AA_CheckFormula, original); });
    auto a = client(QStringLiteral("{W1}"));
    ASSERT_TRUE(a);
    ErrorLog &log = fx->app().errorLog();
    const QString dayFile = log.fileFor(fx->clock().now().date());
    const QString moved = log.folder() + QStringLiteral(".moved");
    const auto fail = [&] {
        QVariantList args{QVariantList{QStringLiteral("1")}};
        qint32 status = 0;
        QString err;
        EXPECT_EQ(a->invoke(AA_CheckFormula, args, &status, &err), net::SocketConnection::CallResult::Ok)
            << err.toStdString();
        EXPECT_EQ(status, E_FAIL_);
        QVariantList none;
        EXPECT_EQ(a->invoke(AA_CheckConn, none, &status, &err), net::SocketConnection::CallResult::Ok)
            << "the connection serves on";
    };
    fail();
    const int lines = int(fx->errorLogLines().size());
    ASSERT_GE(lines, 1);
    // The day's file is a folder.
    ASSERT_TRUE(QDir().rename(dayFile, dayFile + QStringLiteral(".kept")));
    ASSERT_TRUE(QDir().mkpath(dayFile));
    fail();
    ASSERT_TRUE(QDir(dayFile).removeRecursively());
    ASSERT_TRUE(QDir().rename(dayFile + QStringLiteral(".kept"), dayFile));
    // The log's folder is a file.
    ASSERT_TRUE(QDir().rename(log.folder(), moved));
    {
        QFile blocker(log.folder());
        ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    }
    fail();
    ASSERT_TRUE(QFile::remove(log.folder()));
    ASSERT_TRUE(QDir().rename(moved, log.folder()));
    EXPECT_EQ(int(fx->errorLogLines().size()), lines) << "the lines that could not be written are lost";
    fail();
    EXPECT_EQ(int(fx->errorLogLines().size()), lines + 1);
}

// The liveness probe answers on the network thread, without waiting for a worker; one
// that asks to bring the connection's rows along goes to a worker like a rows request
// for a large packet, so that no client holds up every connection while its rows are
// encoded.
TEST_P(ServingTest, AProbeThatBringsRowsWaitsForAWorker)
{
    {
        db::Transaction tx(fx->account());
        for (int i = 0; i < 1500; ++i)
            fx->account().exec(QStringLiteral("insert into aa_staff (name, tablecode, loginflag) values (?, ?, 1)"),
                               {QStringLiteral("操作员%1").arg(i), QStringLiteral("P%1").arg(i)});
        tx.commit();
    }
    RawPeer peer("127.0.0.3", host->port());
    ASSERT_TRUE(peer.ok());
    // The login dialog's operator list leaves its rows on the connection.
    ASSERT_TRUE(peer.send(
        wire::encodeFrame(QCborArray{int(wire::MsgType::CreateObject), QStringLiteral("VendrelSrv.VendrelAppSrv")}) +
        wire::encodeInvokeFrame(XT_CheckSrvState, {QVariantList{QString()}, QVariant()}, 0) +
        wire::encodeInvokeFrame(XT_LoginAccount, {qint64(0), QVariant()}, 0) +
        wire::encodeInvokeFrame(AA_Query, staffQuery(QString()), 0)));
    for (int i = 0; i < 4; ++i)
        ASSERT_NE(peer.nextAnswer(), -1);

    std::promise<void> release;
    std::promise<void> paused;
    std::thread exclusive([&] {
        host->runExclusive([&] {
            paused.set_value();
            release.get_future().wait();
        });
    });
    bool released = false;
    const auto finish = qScopeGuard([&] {
        if (!std::exchange(released, true))
            release.set_value();
        exclusive.join();
    });
    paused.get_future().wait();
    ASSERT_TRUE(peer.send(wire::encodeInvokeFrame(AA_CheckConn, {}, 0)));
    EXPECT_EQ(peer.nextAnswer(), int(wire::MsgType::Invoke)) << "no worker is needed for the bare probe";
    ASSERT_TRUE(peer.send(wire::encodeInvokeFrame(AA_CheckConn, {}, wire::BringsItsRows)));
    EXPECT_TRUE(vendrel::testing::waitFor([&] { return host->callsInHand() == 1; }))
        << "the probe with its rows was answered without a worker";
    released = true;
    release.set_value();
    EXPECT_EQ(peer.nextAnswer(), int(wire::MsgType::Invoke));
    EXPECT_EQ(peer.nextAnswer(), int(wire::MsgType::GetRecords));
    const std::optional<RowPacket> rows = RowPacket::fromCbor(peer.lastAnswer().toArray().at(1));
    ASSERT_TRUE(rows);
    EXPECT_GE(rows->rows.size(), 1500) << "the operator list, too large to be encoded on the network thread";
}

namespace {

// A peer logged in as the administrator on a raw connection: it may send large frames.
bool logInRaw(RawPeer &peer, const QString &token)
{
    const QVariantList login{QVariantList{QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("0"), kPassword,
                                          QStringLiteral("pc"), QStringLiteral("10.0.0.1"),
                                          QStringLiteral("系统管理员"), token, QString(), QStringLiteral("演示帐套")},
                             QVariant()};
    if (!peer.send(wire::encodeFrame(
                       QCborArray{int(wire::MsgType::CreateObject), QStringLiteral("VendrelSrv.VendrelAppSrv")}) +
                   wire::encodeInvokeFrame(XT_CheckSrvState, {QVariantList{QString()}, QVariant()}, 0) +
                   wire::encodeInvokeFrame(XT_LoginAccount, {qint64(0), QVariant()}, 0) +
                   wire::encodeInvokeFrame(XT_LoginOP, login, 0)))
        return false;
    for (int i = 0; i < 4; ++i)
        if (peer.nextAnswer() == -1)
            return false;
    return peer.lastAnswer().toArray().at(1).toInteger(-1) == S_OK_;
}

// The frame of a message of `items` items all told: [2, dispid, [[texts...]], 0], the
// same with a map of texts by number for the texts, or a rows request [4, [texts...]].
enum class Shape { Call, MapCall, RowsRequest };
QByteArray frameOfItems(Shape shape, int dispid, qint64 items)
{
    QByteArray cbor;
    QCborStreamWriter w(&cbor);
    const auto texts = [&](qint64 n) {
        w.startArray(quint64(n));
        for (qint64 i = 0; i < n; ++i)
            w.append(QLatin1StringView(""));
        w.endArray();
    };
    switch (shape) {
    case Shape::Call: // the message, its type, dispid, flags, the arguments, their one array
    case Shape::MapCall:
        w.startArray(4);
        w.append(qint64(wire::MsgType::Invoke));
        w.append(qint64(dispid));
        w.startArray(1);
        if (shape == Shape::Call) {
            texts(items - 6);
        } else {
            const qint64 pairs = (items - 6) / 2;
            w.startMap(quint64(pairs));
            for (qint64 i = 0; i < pairs; ++i) {
                w.append(i);
                w.append(QLatin1StringView(""));
            }
            w.endMap();
        }
        w.endArray();
        w.append(qint64(0));
        w.endArray();
        break;
    case Shape::RowsRequest: // the message, its type, the array
        w.startArray(2);
        w.append(qint64(wire::MsgType::GetRecords));
        texts(items - 3);
        w.endArray();
        break;
    }
    QByteArray frame(4, Qt::Uninitialized);
    qToBigEndian<quint32>(quint32(cbor.size()), frame.data());
    return frame + cbor;
}

} // namespace

// A request holds at most wire::kMaxRequestItems items, whatever its shape and however
// many its frame could carry: one more is refused with a fault before it is turned into
// values, with one error-log line, and the connection serves its next call.
TEST_P(ServingTest, ARequestOfMoreItemsThanACallMayHoldIsRefusedAndItsConnectionServesOn)
{
    std::atomic<int> ran{0};
    const MethodFn original = MethodRegistry::instance().replace(AA_CheckFormula, [&ran](CallContext &) {
        ++ran;
        return S_OK_;
    });
    const auto restore = qScopeGuard([&] { MethodRegistry::instance().replace(AA_CheckFormula, original); });
    RawPeer peer("127.0.0.4", host->port());
    ASSERT_TRUE(peer.ok());
    ASSERT_TRUE(logInRaw(peer, QStringLiteral("{I1}")));
    const QString refusal = QStringLiteral("more than %1 items").arg(wire::kMaxRequestItems);
    struct Case {
        const char *name;
        Shape shape;
        qint64 items;
        bool runs;
    };
    const qint64 bound = wire::kMaxRequestItems;
    const std::vector<Case> cases = {
        {"a call of as many items as a request may hold", Shape::Call, bound, true},
        {"a call of one more", Shape::Call, bound + 1, false},
        {"a map of texts beyond the bound, decoded as a whole", Shape::MapCall, bound + 2, false},
        {"a call of empty texts that fills the wire's item limit", Shape::Call, wire::Limits{}.maxItems, false},
        {"a rows request beyond the bound", Shape::RowsRequest, bound + 1, false},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        const int ranBefore = ran.load();
        const int refusedBefore = countContaining(fx->errorLogLines(), refusal);
        ASSERT_TRUE(peer.send(frameOfItems(k.shape, AA_CheckFormula, k.items)));
        const qint64 type = peer.nextAnswer();
        if (k.runs) {
            EXPECT_EQ(type, int(wire::MsgType::Invoke));
            EXPECT_EQ(ran.load(), ranBefore + 1);
        } else {
            ASSERT_EQ(type, int(wire::MsgType::Fault));
            EXPECT_TRUE(peer.lastAnswer().toArray().at(1).toString().contains(refusal))
                << peer.lastAnswer().toArray().at(1).toString().toStdString();
            EXPECT_EQ(ran.load(), ranBefore) << "the refused call ran";
        }
        EXPECT_EQ(countContaining(fx->errorLogLines(), refusal), refusedBefore + (k.runs ? 0 : 1));
        ASSERT_TRUE(peer.send(wire::encodeInvokeFrame(AA_CheckConn, {}, 0)));
        EXPECT_EQ(peer.nextAnswer(), int(wire::MsgType::Invoke)) << "the connection serves on";
    }
}

// Peers that break the wire, one after the other: each leaves, or is sent away, with
// nothing of it kept (its session and the client count are gone with it) and no line
// in the error log, and a logged-in client is served between them.
TEST_P(ServingTest, PeersThatBreakTheWireLeaveNothingBehindAndNoLogLine)
{
    auto in = client(QStringLiteral("{H1}"));
    ASSERT_TRUE(in);
    const int clientsBefore = fx->app().clientCount();
    const int linesBefore = int(fx->errorLogLines().size());
    const auto head = [](quint32 length) {
        QByteArray h(4, '\0');
        qToBigEndian<quint32>(length, h.data());
        return h;
    };
    const QByteArray create = wire::encodeFrame(QCborArray{1, QString::fromLatin1(kProgId)});
    struct Case {
        const char *name;
        QByteArray bytes;
        bool sentAway; // the server answers a fault and ends the connection; else the peer leaves
    };
    const std::vector<Case> cases = {
        {"a length of 4 GB", head(0xffffffffu), true},
        {"a length over the opening's bound", head(64 * 1024) + QByteArray(100, 'x'), true},
        {"bytes that are no message", head(3) + QByteArray("\xff\xff\xff", 3), true},
        {"a frame cut in the middle", head(1000) + QByteArray(10, 'x'), false},
        {"a length cut in the middle", QByteArray("\0\0", 2), false},
        {"nothing at all", QByteArray(), false},
        {"an object, then a call it leaves before the answer", create + wire::encodeInvokeFrame(AA_CheckConn, {}, 0),
         false},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        {
            RawPeer peer("127.0.0.5", host->port());
            ASSERT_TRUE(peer.ok());
            ASSERT_TRUE(vendrel::testing::waitFor([&] { return fx->app().clientCount() == clientsBefore + 1; }, 60000));
            if (!k.bytes.isEmpty())
                ASSERT_TRUE(peer.send(k.bytes));
            if (k.sentAway) {
                EXPECT_EQ(peer.nextAnswer(), int(wire::MsgType::Fault));
                EXPECT_EQ(peer.nextAnswer(), -1) << "the connection ends";
            }
            EXPECT_EQ(wireCall(*in, AA_CheckConn, {}), S_OK_);
        }
        EXPECT_TRUE(vendrel::testing::waitFor([&] { return fx->app().clientCount() == clientsBefore; }, 60000))
            << fx->app().clientCount();
        EXPECT_EQ(int(fx->errorLogLines().size()), linesBefore) << fx->errorLogLines().join('\n').toStdString();
    }
    EXPECT_EQ(wireCall(*in, AA_CheckConn, {}), S_OK_);
}

// The largest request our client sends, a stocktaking count of a whole store saved as
// one bill (100,000 goods rows, five texts each, as the bill form's change lists send
// them), is well within the bound: it reaches the save whole.
TEST_P(ServingTest, TheLargestBillOurClientSavesIsWithinTheRequestBound)
{
    qint64 rowsArrived = -1;
    const MethodFn original = MethodRegistry::instance().replace(AA_EditBill, [&rowsArrived](CallContext &c) {
        rowsArrived = c.args.value(1).toList().size();
        return S_OK_;
    });
    const auto restore = qScopeGuard([&] { MethodRegistry::instance().replace(AA_EditBill, original); });
    constexpr int kRows = 100000;
    QVector<InsertedRow> rows;
    rows.reserve(kRows);
    for (int i = 0; i < kRows; ++i)
        rows.push_back({QStringLiteral("goodsid,qty,accqty,price,plqty,plamount"),
                        QStringLiteral("%1,12.5,10,1234.56,2.5,3086.4").arg(100000 + i),
                        QStringLiteral("baldetailid=0"), QString(), QStringLiteral("baldetailid")});
    QVariantList insertList;
    for (const QString &t : flattenInserted(rows))
        insertList << t;
    insertList << QString();
    const QVariantList header{QStringLiteral("2"),
                              QStringLiteral("2"),
                              QStringLiteral("1"),
                              QStringLiteral("0"),
                              QStringLiteral("balid"),
                              QStringLiteral("billdate,opid,billtype,storeid"),
                              QStringLiteral("'2024-06-02',57,0,1"),
                              QString::number(kRows),
                              QStringLiteral("0"),
                              QStringLiteral("0"),
                              QStringLiteral("57"),
                              QStringLiteral("0"),
                              QString()};
    QVariantList args{header, insertList, QVariantList{QString()}, QVariantList{QString()}, QVariant()};
    auto a = client(QStringLiteral("{B1}"));
    ASSERT_TRUE(a);
    qint32 status = -1;
    QString err;
    ASSERT_EQ(a->invoke(AA_EditBill, args, &status, &err), net::SocketConnection::CallResult::Ok) << err.toStdString();
    EXPECT_EQ(status, S_OK_);
    EXPECT_EQ(rowsArrived, qint64(kRows) * kInsertedRowWidth + 1);
}

TEST_P(StopTest, StoppingInterruptsARunningStatement)
{
    std::atomic<bool> started{false};
    MethodFn before = MethodRegistry::instance().replace(AA_GetPrice, [&started](CallContext &c) {
        return runQuery(c, QuerySpec{10999, QString()}, [&started](db::Connection &acc) {
            started = true;
            return acc.query(kEndlessSql);
        });
    });
    auto a = client(QStringLiteral("{S1}"));
    ASSERT_TRUE(a);
    const int linesBefore = int(fx->errorLogLines().size());
    std::thread slow([&] { EXPECT_EQ(wireCall(*a, AA_GetPrice, {QVariantList{QStringLiteral("1")}}), -1); });
    QElapsedTimer wait;
    wait.start();
    while (!started && wait.elapsed() < 60000)
        QThread::msleep(10);
    ASSERT_TRUE(started);

    QElapsedTimer t;
    t.start();
    EXPECT_TRUE(host->stop(30000));
    EXPECT_LT(t.elapsed(), 15000);
    slow.join();
    MethodRegistry::instance().replace(AA_GetPrice, before);
    const QStringList lines = fx->errorLogLines();
    EXPECT_EQ(lines.size(), linesBefore + 1);
    EXPECT_EQ(countContaining(lines, QStringLiteral("the server is stopping")), 1) << lines.join('\n').toStdString();
}

// A saved statement of the user statistics, which SQLite runs on a connection of its own
// with a time limit of ten minutes here, is interrupted by the stop as well: the server
// did not wait for it.
TEST_P(StopTest, StoppingInterruptsARunningSavedStatement)
{
    qputenv("VENDREL_MYQUERY_TIMEOUT_MS", "600000");
    const auto unset = qScopeGuard([] { qunsetenv("VENDREL_MYQUERY_TIMEOUT_MS"); });
    const qint64 id = fx->account().insert(
        QStringLiteral("insert into oa_myquery (name, mysql) values ('q', ?)"),
        {QStringLiteral("select count(*) as n from aa_staff x join aa_staff y on y.staffid <> x.staffid "
                        "join aa_staff z on z.staffid <> y.staffid join aa_staff w on w.staffid <> z.staffid "
                        "where x.name + y.name + z.name + w.name = 'none'")},
        QStringLiteral("myqueryid"));
    std::atomic<bool> started{false};
    MethodFn original;
    original = MethodRegistry::instance().replace(OA_MyQuery, [&](CallContext &c) {
        started = true;
        return original(c);
    });
    const auto restore = qScopeGuard([&] { MethodRegistry::instance().replace(OA_MyQuery, original); });
    auto a = client(QStringLiteral("{S2}"));
    ASSERT_TRUE(a);
    const int linesBefore = int(fx->errorLogLines().size());
    std::thread slow([&] {
        EXPECT_EQ(wireCall(*a, OA_MyQuery,
                           {QVariantList{QString::number(id), QStringLiteral("0"), QStringLiteral("211"),
                                         QStringLiteral("1"), QString()},
                            QVariant()}),
                  -1);
    });
    // Running: on SQLite once its own connection is open.
    const bool running = vendrel::testing::waitFor([&] {
        if (!started)
            return false;
        if (GetParam() != db::Backend::SQLite)
            return true;
        for (const QString &name : QSqlDatabase::connectionNames())
            if (name.startsWith(QLatin1String("myquery_")))
                return true;
        return false;
    });
    EXPECT_TRUE(running);
    QElapsedTimer t;
    t.start();
    EXPECT_TRUE(host->stop(30000));
    EXPECT_LT(t.elapsed(), 15000);
    slow.join();
    const QStringList lines = fx->errorLogLines();
    EXPECT_EQ(lines.size(), linesBefore + 1);
    EXPECT_EQ(countContaining(lines, QStringLiteral("the server is stopping")), 1) << lines.join('\n').toStdString();
}

// PostgreSQL only: the database server restarted, or an administrator ending every
// session of the server's databases, while the clients stay connected to the server.
class DatabaseSessionsEndedTest : public ServingTest {};

// Workers hold connections to the account set and the system database when the
// database ends them all: the clients' next calls, and a client that logs in afresh, are
// served on new connections; none fails and nothing is logged.
TEST_P(DatabaseSessionsEndedTest, CallsAfterTheDatabaseEndedEveryIdleConnectionAreServedOnNewOnes)
{
    // As many calls at once as one address may run: half the fixture's four workers.
    constexpr int kHeld = 2;
    std::vector<std::unique_ptr<net::SocketConnection>> clients;
    for (int i = 0; i < 2 * kHeld; ++i) {
        clients.push_back(client(QStringLiteral("{E%1}").arg(i)));
        ASSERT_TRUE(clients.back());
    }
    // Calls held on workers of their own until all have read both databases.
    std::latch allIn(kHeld);
    const MethodFn original = MethodRegistry::instance().replace(AA_CheckFormula, [&allIn](CallContext &c) -> qint32 {
        c.account().scalar(QStringLiteral("select count(*) from aa_staff"));
        c.system().scalar(QStringLiteral("select count(*) from xt_sysinfo"));
        allIn.arrive_and_wait();
        return S_OK_;
    });
    const auto restore = qScopeGuard([&] { MethodRegistry::instance().replace(AA_CheckFormula, original); });
    {
        std::vector<std::future<qint32>> held;
        for (int i = 0; i < kHeld; ++i)
            held.push_back(std::async(std::launch::async, [&c = clients[i]] {
                return wireCall(*c, AA_CheckFormula, {QVariantList{QStringLiteral("1")}});
            }));
        for (auto &h : held)
            ASSERT_EQ(h.get(), S_OK_);
    }
    const int linesBefore = int(fx->errorLogLines().size());

    const QStringList databases{fx->accountDbName(), fx->app().options().systemDbName};
    auto killer = db::Connection::open(fx->app().databaseSettings(fx->accountDbName()),
                                       db::uniqueConnectionName(QStringLiteral("killer")));
    const QString others = QStringLiteral("from pg_stat_activity where datname in (?, ?) and pid <> pg_backend_pid()");
    ASSERT_GE(
        killer
            ->scalar(QStringLiteral("select count(pg_terminate_backend(pid)) ") + others, {databases[0], databases[1]})
            .toInt(),
        2 * kHeld);
    ASSERT_TRUE(vendrel::testing::waitFor([&] {
        return killer->scalar(QStringLiteral("select count(*) ") + others, {databases[0], databases[1]}).toInt() == 0;
    }));

    for (int round = 0; round < 3; ++round)
        for (auto &c : clients)
            EXPECT_EQ(wireCall(*c, AA_Query, staffQuery(QStringLiteral("a.staffid=1"))), S_OK_) << round;
    auto late = client(QStringLiteral("{E-late}"));
    ASSERT_TRUE(late);
    EXPECT_EQ(wireCall(*late, AA_Query, staffQuery(QStringLiteral("a.staffid=1"))), S_OK_);
    const QStringList lines = fx->errorLogLines();
    EXPECT_EQ(lines.size(), linesBefore) << lines.join('\n').toStdString();
}

INSTANTIATE_TEST_SUITE_P(Backends, DatabaseSessionsEndedTest, ::testing::Values(db::Backend::PostgreSQL),
                         [](const auto &i) { return vendrel::server::testing::backendName(i.param); });
INSTANTIATE_TEST_SUITE_P(Backends, ServingTest, ::testing::Values(db::Backend::SQLite, db::Backend::PostgreSQL),
                         [](const auto &i) { return vendrel::server::testing::backendName(i.param); });
INSTANTIATE_TEST_SUITE_P(Backends, StopTest, ::testing::Values(db::Backend::SQLite, db::Backend::PostgreSQL),
                         [](const auto &i) { return vendrel::server::testing::backendName(i.param); });

namespace {

// CPU time of a process in clock ticks (user and system).
qint64 cpuTicks(qint64 pid)
{
    QFile f(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray s = f.readAll();
    const QList<QByteArray> fields = s.mid(s.lastIndexOf(')') + 2).split(' ');
    return fields.value(11).toLongLong() + fields.value(12).toLongLong();
}

quint16 freePort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

} // namespace

// The program itself, on its embedded database: SIGTERM while a statement with ten
// minutes to go runs ends the process cleanly and at once.
TEST(ServerProgram, SigtermEndsTheServerDuringALongStatement)
{
    const QString program = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("../bin/VendrelSrv"));
    if (!QFile::exists(program))
        GTEST_SKIP() << "VendrelSrv is not built";
    QTemporaryDir home;
    const quint16 port = freePort();
    {
        LocalConfig local(home.path());
        SrvConfig c;
        c.port = port;
        c.statementSeconds = 600;
        local.saveSrvConfig(c);
    }
    QProcess srv;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("VENDREL_ADMIN_PASSWORD"), kPassword);
    srv.setProcessEnvironment(env);
    srv.start(program, {QStringLiteral("--headless"), QStringLiteral("--home"), home.path(), QStringLiteral("--port"),
                        QString::number(port), QStringLiteral("--listen"), QStringLiteral("127.0.0.1")});
    ASSERT_TRUE(srv.waitForStarted(10000));
    QByteArray out;
    QElapsedTimer t;
    t.start();
    while (!out.contains("listening") && t.elapsed() < 60000 && srv.state() == QProcess::Running) {
        srv.waitForReadyRead(200);
        out += srv.readAllStandardOutput();
    }
    ASSERT_TRUE(out.contains("listening")) << out.toStdString() << srv.readAllStandardError().toStdString();
    {
        db::ConnectionSettings s;
        s.path = QDir(home.path()).filePath(QStringLiteral("data/Sample.db"));
        auto acc = db::Connection::open(s, db::uniqueConnectionName(QStringLiteral("sig")));
        addStaff(*acc, 300);
    }
    QString why;
    auto a = logIn(port, QStringLiteral("{T1}"), QStringLiteral("试用帐套"), &why);
    ASSERT_TRUE(a) << why.toStdString();

    const qint64 pid = srv.processId();
    const qint64 idle = cpuTicks(pid);
    std::thread slow([&] { EXPECT_EQ(wireCall(*a, AA_Query, staffQuery(kEndless)), -1); });
    // The statement runs once the server has spent a second of processor time on it.
    const long tick = ::sysconf(_SC_CLK_TCK);
    t.restart();
    while (cpuTicks(pid) - idle < tick && t.elapsed() < 60000)
        QThread::msleep(20);
    ASSERT_GE(cpuTicks(pid) - idle, tick);

    t.restart();
    ::kill(pid_t(pid), SIGTERM);
    ASSERT_TRUE(srv.waitForFinished(30000));
    EXPECT_LT(t.elapsed(), 15000);
    slow.join();
    EXPECT_EQ(srv.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(srv.exitCode(), 0);
    EXPECT_FALSE(srv.readAllStandardError().contains("still running")) << "the stop gave up on a call";
}

// The program itself, on its embedded database, killed (SIGKILL) as a machine switched
// off is: started again on the same folder it takes over what the killed one left (its
// folder lock, its claim on the data), its operator logs in again, and what it committed
// is there: a bill number it gave before the kill is not given again.
TEST(ServerProgram, AKilledServerStartsAgainWithWhatItCommitted)
{
    const QString program = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("../bin/VendrelSrv"));
    if (!QFile::exists(program))
        GTEST_SKIP() << "VendrelSrv is not built";
    QTemporaryDir home;
    const quint16 port = freePort();
    {
        LocalConfig local(home.path());
        SrvConfig c;
        c.port = port;
        local.saveSrvConfig(c);
    }
    const auto start = [&](QProcess &srv) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("VENDREL_ADMIN_PASSWORD"), kPassword);
        srv.setProcessEnvironment(env);
        srv.start(program,
                  {QStringLiteral("--headless"), QStringLiteral("--home"), home.path(), QStringLiteral("--port"),
                   QString::number(port), QStringLiteral("--listen"), QStringLiteral("127.0.0.1")});
        QByteArray out;
        QElapsedTimer t;
        t.start();
        while (srv.waitForStarted(10000) && !out.contains("listening") && t.elapsed() < 60000 &&
               srv.state() == QProcess::Running) {
            srv.waitForReadyRead(200);
            out += srv.readAllStandardOutput();
        }
        return out.contains("listening") ? QString()
                                         : QString::fromUtf8(out + srv.readAllStandardError()) +
                                               QStringLiteral(" (exit code %1)").arg(srv.exitCode());
    };
    // The next number of the repair orders, for the operator logged in on c.
    const auto nextNumber = [](net::SocketConnection &c) {
        QVariantList args{QVariantList{QStringLiteral("0"), QStringLiteral("22"), QStringLiteral("0"),
                                       QStringLiteral("1"), QStringLiteral("0"), QString()},
                          QVariant()};
        qint32 status = -1;
        QString err;
        if (c.invoke(XT_CreateBill, args, &status, &err) != net::SocketConnection::CallResult::Ok || status != S_OK_)
            return QString();
        const QVariantList result = args.value(1).toList();
        return result.value(0).toString();
    };

    QString first;
    {
        QProcess srv;
        const QString why = start(srv);
        ASSERT_TRUE(why.isEmpty()) << why.toStdString();
        QString refused;
        auto a = logIn(port, QStringLiteral("{K1}"), QStringLiteral("试用帐套"), &refused);
        ASSERT_TRUE(a) << refused.toStdString();
        first = nextNumber(*a);
        ASSERT_FALSE(first.isEmpty());
        ::kill(pid_t(srv.processId()), SIGKILL);
        ASSERT_TRUE(srv.waitForFinished(30000));
        EXPECT_EQ(srv.exitStatus(), QProcess::CrashExit);
    }
    QProcess again;
    const QString why = start(again);
    ASSERT_TRUE(why.isEmpty()) << why.toStdString();
    QString refused;
    auto b = logIn(port, QStringLiteral("{K2}"), QStringLiteral("试用帐套"), &refused);
    ASSERT_TRUE(b) << refused.toStdString();
    const QString second = nextNumber(*b);
    EXPECT_FALSE(second.isEmpty());
    EXPECT_NE(second, first);
    EXPECT_EQ(second.size(), first.size());
    EXPECT_GT(second, first) << first.toStdString() << " then " << second.toStdString();
    b.reset();
    ::kill(pid_t(again.processId()), SIGTERM);
    ASSERT_TRUE(again.waitForFinished(30000));
    EXPECT_EQ(again.exitCode(), 0);
}
