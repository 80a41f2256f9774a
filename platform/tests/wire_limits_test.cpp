// SPDX-License-Identifier: GPL-3.0-or-later
// What a hostile client can hold on the listening side: a client that never reads its
// answers, unfinished frames, a flood of connections that never log in, and a process
// that ran out of descriptors. Deadlines run on a clock the tests move; waits are for
// events, with generous bounds.
#include "common/protocol.h"
#include "platform/net/socketconnection.h"
#include "platform/testing/serverthread.h"
#include "platform/testing/waitfor.h"

#include <QCborArray>
#include <QDir>
#include <QElapsedTimer>
#include <QScopeGuard>
#include <QTcpSocket>
#include <QThread>
#include <QtEndian>
#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

using namespace vendrel;
using namespace vendrel::net;

namespace {

// The dispid of a call CountingHandler holds unanswered until answerHeld().
constexpr int kHeldCall = 99;

// Counts the frames it answers; GetRecords is answered with answerBytes of text.
class CountingHandler : public WireHandler {
public:
    std::atomic<int> calls{0};
    std::atomic<bool> trust{true};
    int answerBytes = 16;
    std::vector<Reply> held; // on the server thread

    // Answers the calls held, and lets go of their replies (on the server thread).
    void answerHeld()
    {
        for (const Reply &r : std::exchange(held, {}))
            r(QCborArray{2, 0, QCborArray{}}, false);
    }

    void connectionOpened(quint64, const QHostAddress &, quint16) override {}
    void connectionClosed(quint64) override {}
    bool trusted(quint64) override { return trust.load(); }
    void message(quint64, const QCborValue &msg, Reply reply) override
    {
        ++calls;
        const QCborArray a = msg.toArray();
        switch (wire::MsgType(a.at(0).toInteger())) {
        case wire::MsgType::CreateObject: reply(QCborArray{1}, false); return;
        case wire::MsgType::Invoke:
            if (a.at(1).toInteger() == kHeldCall)
                held.push_back(std::move(reply));
            else
                reply(QCborArray{2, 0, a.at(2)}, false);
            return;
        case wire::MsgType::GetRecords: reply(QCborArray{4, QString(answerBytes, QLatin1Char('r'))}, false); return;
        default: reply(wire::faultMessage(QStringLiteral("refused")), true);
        }
    }
};

// The test's clock for the server's deadlines.
struct FakeClock {
    std::atomic<qint64> ms{1000000};
    std::function<qint64()> fn()
    {
        return [this] { return ms.load(); };
    }
};

struct Served {
    CountingHandler *handler = nullptr; // owned by the server thread
    std::unique_ptr<vendrel::testing::ServerThread> thread;
};

Served serve(const ServingLimits &limits, FakeClock &clock, int answerBytes = 16, bool trust = true)
{
    Served s;
    s.thread = std::make_unique<vendrel::testing::ServerThread>([&s, answerBytes, trust] {
        auto h = std::make_unique<CountingHandler>();
        h->answerBytes = answerBytes;
        h->trust = trust;
        s.handler = h.get();
        return h;
    });
    s.thread->withServer([&](WireServer &w) {
        w.setServingLimits(limits);
        w.setClock(clock.fn());
    });
    return s;
}

void sweep(const vendrel::testing::ServerThread &t)
{
    t.withServer([](WireServer &w) { w.sweep(); });
}

qint64 budgetInUse(const vendrel::testing::ServerThread &t)
{
    qint64 n = 0;
    t.withServer([&](WireServer &w) { n = w.budgetInUse(); });
    return n;
}

using vendrel::testing::waitFor;

int rawConnect(quint16 port, const char *from = "127.0.0.1")
{
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    sockaddr_in local{};
    local.sin_family = AF_INET;
    ::inet_pton(AF_INET, from, &local.sin_addr);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(fd, reinterpret_cast<sockaddr *>(&local), sizeof local) != 0
        || ::connect(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0) {
        ::close(fd);
        return -1;
    }
    timeval tv{20, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    return fd;
}

// Sends what the socket takes without blocking; answers the bytes sent.
qint64 sendSome(int fd, const QByteArray &data)
{
    qint64 sent = 0;
    while (sent < data.size()) {
        const ssize_t n = ::send(fd, data.constData() + sent, size_t(data.size() - sent), MSG_DONTWAIT | MSG_NOSIGNAL);
        if (n <= 0)
            break;
        sent += n;
    }
    return sent;
}

QByteArray lengthPrefix(quint32 len)
{
    QByteArray b(4, Qt::Uninitialized);
    qToBigEndian(len, b.data());
    return b;
}

// What the server sent before it closed: the first frame (or null) and whether the
// connection ended.
struct Ending {
    QCborValue first;
    bool closed = false;
};
Ending readToEnd(int fd)
{
    QByteArray got;
    char buf[4096];
    ssize_t n;
    while ((n = ::read(fd, buf, sizeof buf)) > 0)
        got.append(buf, n);
    Ending e;
    // A server that closes with the client's bytes unread resets the connection.
    e.closed = n == 0 || (n < 0 && errno == ECONNRESET);
    wire::FrameReader r;
    r.append(got);
    QString err;
    if (r.next(e.first, err) != wire::FrameReader::Status::Message)
        e.first = QCborValue();
    return e;
}

QString faultText(const QCborValue &v) { return v.toArray().at(0).toInteger() == 0 ? v.toArray().at(1).toString() : QString(); }

// Whether the peer has sent something or closed (without taking it).
bool readable(int fd)
{
    pollfd p{fd, POLLIN, 0};
    return ::poll(&p, 1, 0) == 1;
}

// A call on c (opened on port first when it is not open yet): empty when answered,
// else why not.
QString honestCall(SocketConnection &c, quint16 port)
{
    QString err;
    if (!c.connected()) {
        SocketConnection::Options o;
        o.port = port;
        if (!c.open(o, &err))
            return err;
    }
    QVariantList args{1};
    qint32 status = -1;
    if (c.invoke(AA_CheckConn, args, &status, &err) != SocketConnection::CallResult::Ok)
        return err.isEmpty() ? QStringLiteral("no answer") : err;
    return {};
}

qint64 residentBytes()
{
    QFile f(QStringLiteral("/proc/self/statm"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> parts = f.readAll().split(' ');
    return parts.value(1).toLongLong() * ::sysconf(_SC_PAGESIZE);
}

constexpr qint64 kMiB = 1024 * 1024;

} // namespace

TEST(WireLimits, AClientThatNeverReadsIsHeldBackAndThenCutOff)
{
    FakeClock clock;
    ServingLimits limits;
    limits.maxUnsent = 256 * 1024;
    limits.sendTimeoutMs = 60 * 1000;
    Served srv = serve(limits, clock, 64 * 1024);
    const int fd = rawConnect(srv.thread->port());
    ASSERT_GE(fd, 0);
    // 2000 requests of 13 bytes, whose answers would take 128 MiB.
    QByteArray requests;
    for (int i = 0; i < 2000; ++i)
        requests += wire::encodeFrame(QCborArray{4, QStringLiteral("DSPClt")});
    const qint64 before = residentBytes();
    ASSERT_EQ(sendSome(fd, requests), requests.size());

    // The server answers until the kernel's buffers and its bound are full, then waits.
    int last = -1, steady = 0;
    ASSERT_TRUE(waitFor([&] {
        const int n = srv.handler->calls.load();
        steady = n == last && n > 0 ? steady + 1 : 0;
        last = n;
        return steady >= 10;
    }));
    EXPECT_LT(srv.handler->calls.load(), 1000) << "the server read on although nothing was taken";
    EXPECT_LT(residentBytes() - before, 64 * kMiB);

    // Answers that do not move for the send time cut the connection off.
    EXPECT_TRUE(waitFor([&] {
        clock.ms += limits.sendTimeoutMs + 1;
        sweep(*srv.thread);
        return srv.thread->connectionCount() == 0;
    }));
    ::close(fd);
}

// A client that never reads, whose answers went straight into the socket until the
// system holds back further writes, then sends a block that ends the connection: the
// fault waits unsent in the server, and the connection, closing, is cut off at the send
// time as any other whose answers do not move.
TEST(WireLimits, AConnectionEndedWhileItsAnswersAreHeldBackIsCutOff)
{
    FakeClock clock;
    ServingLimits limits;
    limits.sendTimeoutMs = 60 * 1000;
    Served srv = serve(limits, clock, 1000);
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(fd, 0);
    const auto closeFd = qScopeGuard([fd] { ::close(fd); });
    const int small = 4096;
    ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(srv.thread->port());
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr *>(&a), sizeof a), 0);
    ASSERT_TRUE(waitFor([&] { return srv.thread->connectionCount() == 1; }));

    // The server's side of the connection: its answers waiting in the server, and
    // whether the system takes more of them now.
    struct Side {
        qint64 unsent = -1;
        bool writable = true;
    };
    const auto side = [&] {
        Side s;
        srv.thread->withServer([&](WireServer &w) {
            const QList<QTcpSocket *> sockets = w.findChildren<QTcpSocket *>();
            for (QTcpSocket *t : sockets) {
                if (t->state() == QAbstractSocket::UnconnectedState)
                    continue;
                s.unsent = t->bytesToWrite();
                pollfd p{int(t->socketDescriptor()), POLLOUT, 0};
                s.writable = ::poll(&p, 1, 0) == 1 && (p.revents & POLLOUT);
            }
        });
        return s;
    };
    // One request at a time, each answer taken whole by the system, until it holds back.
    const QByteArray request = wire::encodeFrame(QCborArray{4, QStringLiteral("DSPClt")});
    for (int i = 0;; ++i) {
        ASSERT_LT(i, 100000) << "the system never held back";
        const int before = srv.handler->calls.load();
        ASSERT_EQ(sendSome(fd, request), request.size());
        // Answered within a turn of the server's loop: looked for without a pause.
        QElapsedTimer waited;
        waited.start();
        while (srv.handler->calls.load() != before + 1)
            ASSERT_LT(waited.elapsed(), 30000) << "request " << i << " was not answered";
        const Side s = side();
        ASSERT_EQ(s.unsent, 0) << "an answer waits in the server before the system held back";
        if (!s.writable)
            break;
    }
    // A length no frame may have: the server answers a fault and closes, the fault
    // waiting for the client.
    ASSERT_EQ(sendSome(fd, lengthPrefix(0xffffffffu)), 4);
    ASSERT_TRUE(waitFor([&] { return side().unsent > 0; }));
    EXPECT_TRUE(waitFor(
        [&] {
            clock.ms += limits.sendTimeoutMs + 1;
            sweep(*srv.thread);
            return srv.thread->connectionCount() == 0;
        },
        10000));
}

TEST(WireLimits, ClientsThatLeaveInTheMiddleOfTheirAnswersLeaveTheServerServing)
{
    FakeClock clock;
    Served srv = serve(ServingLimits{}, clock, 64 * 1024);
    QByteArray requests;
    for (int i = 0; i < 200; ++i)
        requests += wire::encodeFrame(QCborArray{4, QStringLiteral("DSPClt")});
    for (int round = 0; round < 20; ++round) {
        const int fd = rawConnect(srv.thread->port());
        ASSERT_GE(fd, 0);
        sendSome(fd, requests);
        const int before = srv.handler->calls.load();
        waitFor([&] { return srv.handler->calls.load() > before + 10; }, 5000);
        ::close(fd);
    }
    SocketConnection c;
    EXPECT_EQ(honestCall(c, srv.thread->port()), QString());
    EXPECT_TRUE(waitFor([&] { return srv.thread->connectionCount() == 1; }));
}

TEST(WireLimits, UnfinishedFramesShareABudgetAndSlowOnesAreClosed)
{
    FakeClock clock;
    ServingLimits limits;
    limits.requestBudget = 16 * kMiB;
    limits.frameBytesPerSecond = 8 * 1024;
    limits.frameGraceMs = 10 * 1000;
    Served srv = serve(limits, clock);
    srv.thread->withServer([](WireServer &w) { w.setIdleTimeout(24 * 3600 * 1000); });
    const qint64 before = residentBytes();
    // 16 frames of 6 MiB, each sent as far as 4 MiB (as far as the kernel takes it):
    // two at a time have room, the others wait holding their first bytes only.
    constexpr qint64 kFrame = 6 * kMiB;
    std::vector<int> fds;
    const QByteArray chunk(4 * kMiB, 'x');
    for (int i = 0; i < 16; ++i) {
        fds.push_back(rawConnect(srv.thread->port()));
        ASSERT_GE(fds.back(), 0);
        ASSERT_EQ(sendSome(fds.back(), lengthPrefix(kFrame)), 4);
        sendSome(fds.back(), chunk);
    }
    const qint64 twoFrames = 2 * (kFrame - kFreeFrameBytes);
    ASSERT_TRUE(waitFor([&] { return budgetInUse(*srv.thread) == twoFrames; })) << budgetInUse(*srv.thread);
    EXPECT_LT(residentBytes() - before, limits.requestBudget + 16 * kMiB);

    // Other clients are served meanwhile.
    SocketConnection c;
    EXPECT_EQ(honestCall(c, srv.thread->port()), QString());

    // Frames that do not keep up the rate are closed with a fault, two by two as they
    // get their room.
    EXPECT_TRUE(waitFor([&] {
        clock.ms += 10 * 60 * 1000;
        sweep(*srv.thread);
        return srv.thread->connectionCount() == 1;
    }));
    EXPECT_EQ(budgetInUse(*srv.thread), 0);
    for (int fd : fds) {
        const Ending e = readToEnd(fd);
        EXPECT_EQ(faultText(e.first), QStringLiteral("The data block arrived too slowly"));
        EXPECT_TRUE(e.closed);
        ::close(fd);
    }
    EXPECT_EQ(honestCall(c, srv.thread->port()), QString());
}

TEST(WireLimits, ConnectionsBeforeLoginAreCappedSmallAndShortLived)
{
    FakeClock clock;
    ServingLimits limits;
    limits.openingFrame = 8 * 1024;
    limits.openingMs = 30 * 1000;
    limits.maxConnections = 30;
    limits.maxPerAddress = 20;
    Served srv = serve(limits, clock, 16, false);
    const quint16 port = srv.thread->port();

    // 25 from one address and 15 from another: 20 and 10 are taken, the rest are told why.
    std::vector<int> fds;
    for (int i = 0; i < 25; ++i)
        fds.push_back(rawConnect(port, "127.0.0.1"));
    for (int i = 0; i < 15; ++i)
        fds.push_back(rawConnect(port, "127.0.0.2"));
    for (int fd : fds)
        ASSERT_GE(fd, 0);
    ASSERT_TRUE(waitFor([&] {
        int refused = 0;
        for (int fd : fds)
            refused += readable(fd) ? 1 : 0;
        return refused == 10 && srv.thread->connectionCount() == 30;
    }));
    QStringList why;
    std::vector<int> kept;
    for (int fd : fds) {
        if (readable(fd)) {
            const Ending e = readToEnd(fd);
            EXPECT_TRUE(e.closed);
            why << faultText(e.first);
            ::close(fd);
        } else {
            kept.push_back(fd);
        }
    }
    EXPECT_EQ(why.count(QStringLiteral("Too many connections from this address; try again later")), 5);
    EXPECT_EQ(why.count(QStringLiteral("The server is serving too many connections; try again later")), 5);

    // A frame above the opening's size is refused before its body is read.
    ASSERT_EQ(sendSome(kept.front(), lengthPrefix(8 * 1024 + 1)), 4);
    const Ending big = readToEnd(kept.front());
    EXPECT_TRUE(faultText(big.first).contains(QStringLiteral("frame too large"))) << faultText(big.first).toStdString();
    EXPECT_TRUE(big.closed);

    // Nobody logged in within the opening's time: every connection ends, without a word.
    clock.ms += limits.openingMs - 1;
    sweep(*srv.thread);
    EXPECT_EQ(srv.thread->connectionCount(), 29);
    clock.ms += 2;
    sweep(*srv.thread);
    ASSERT_TRUE(waitFor([&] { return srv.thread->connectionCount() == 0; }));
    const Ending quiet = readToEnd(kept.back());
    EXPECT_TRUE(quiet.closed);
    EXPECT_TRUE(quiet.first.isUndefined() || quiet.first.isNull()) << "no fault for a connection that is simply over";
    for (int fd : kept)
        ::close(fd);

    // A trusted connection sends frames of the full size and stays.
    srv.handler->trust = true;
    SocketConnection c;
    SocketConnection::Options o;
    o.port = port;
    QString err;
    ASSERT_TRUE(c.open(o, &err)) << err.toStdString();
    QVariantList args{QString(64 * 1024, QLatin1Char('t'))};
    qint32 status = -1;
    EXPECT_EQ(c.invoke(AA_CheckConn, args, &status, &err), SocketConnection::CallResult::Ok) << err.toStdString();
    clock.ms += limits.openingMs + 1;
    sweep(*srv.thread);
    EXPECT_EQ(c.invoke(AA_CheckConn, args, &status, &err), SocketConnection::CallResult::Ok) << err.toStdString();
}

// Sends all of data, waiting (20 s at most each time) while the socket is full.
bool sendAll(int fd, const QByteArray &data)
{
    qint64 sent = 0;
    while (sent < data.size()) {
        sent += sendSome(fd, data.mid(sent));
        pollfd p{fd, POLLOUT, 0};
        if (sent < data.size() && ::poll(&p, 1, 20000) != 1)
            return false;
    }
    return true;
}

// A client that starts large frames on several connections and sends them slowly
// holds only its address's share of the budget: a frame from elsewhere still has room.
TEST(WireLimits, OneAddressHoldsOnlyItsShareOfTheBudget)
{
    FakeClock clock;
    ServingLimits limits;
    limits.requestBudget = 16 * kMiB;
    limits.budgetPerAddress = 8 * kMiB;
    Served srv = serve(limits, clock);
    constexpr qint64 kFrame = 6 * kMiB;
    const QByteArray chunk(kMiB, 'x');
    std::vector<int> slow;
    for (int i = 0; i < 3; ++i) {
        slow.push_back(rawConnect(srv.thread->port(), "127.0.0.1"));
        ASSERT_GE(slow.back(), 0);
        ASSERT_EQ(sendSome(slow.back(), lengthPrefix(kFrame)), 4);
        sendSome(slow.back(), chunk);
    }
    ASSERT_TRUE(waitFor([&] { return budgetInUse(*srv.thread) == kFrame - kFreeFrameBytes; }))
        << budgetInUse(*srv.thread);

    const int other = rawConnect(srv.thread->port(), "127.0.0.2");
    ASSERT_GE(other, 0);
    const QByteArray frame = wire::encodeFrame(QCborArray{4, QString(5 * kMiB, QLatin1Char('y'))});
    ASSERT_TRUE(sendAll(other, frame));
    EXPECT_TRUE(waitFor([&] { return srv.handler->calls.load() == 1; })) << "the other address's frame waited";
    for (int fd : slow)
        ::close(fd);
    ::close(other);
}

// A frame keeps its room in the budget while its call is in hand, not only while its
// bytes arrive: the connections of one address hold no more calls under way than their
// share has room for, and each call's room comes back once it is answered.
TEST(WireLimits, ACallInHandKeepsItsFramesRoomUntilItIsAnswered)
{
    FakeClock clock;
    ServingLimits limits;
    limits.requestBudget = 16 * kMiB;
    limits.budgetPerAddress = 8 * kMiB;
    Served srv = serve(limits, clock);
    const QByteArray frame =
        wire::encodeFrame(QCborArray{2, kHeldCall, QCborArray{QString(int(6 * kMiB), QLatin1Char('x'))}});
    const qint64 room = frame.size() - 4 - kFreeFrameBytes;
    const int first = rawConnect(srv.thread->port());
    const int second = rawConnect(srv.thread->port());
    ASSERT_GE(first, 0);
    ASSERT_GE(second, 0);
    ASSERT_TRUE(sendAll(first, frame));
    ASSERT_TRUE(waitFor([&] { return srv.handler->calls.load() == 1; }));
    EXPECT_EQ(budgetInUse(*srv.thread), room) << "the call in hand gave its room back";

    // The second frame of the address finds its share taken and waits.
    const qint64 sent = sendSome(second, frame);
    const auto waiting = [&] {
        int n = 0;
        srv.thread->withServer([&](WireServer &w) { n = w.waitingForBudget(); });
        return n;
    };
    ASSERT_TRUE(waitFor([&] { return waiting() == 1; }));
    EXPECT_EQ(srv.handler->calls.load(), 1);

    // The first answered, its room goes to the second.
    srv.thread->withServer([&](WireServer &) { srv.handler->answerHeld(); });
    qint64 more = sent;
    ASSERT_TRUE(waitFor([&] {
        more += sendSome(second, frame.mid(more));
        return srv.handler->calls.load() == 2;
    }));
    EXPECT_EQ(budgetInUse(*srv.thread), room);
    srv.thread->withServer([&](WireServer &) { srv.handler->answerHeld(); });
    EXPECT_TRUE(waitFor([&] { return budgetInUse(*srv.thread) == 0; })) << budgetInUse(*srv.thread);
    for (int fd : {first, second}) {
        QByteArray got(64, Qt::Uninitialized);
        EXPECT_GT(::recv(fd, got.data(), size_t(got.size()), 0), 0) << "the call was answered";
        ::close(fd);
    }
}

// A frame that waits for room in the request budget is held back by the server, not
// silent: however long it waits it is not closed as idle, while a connection that
// holds its room and sends nothing is. Once it has room it is read and answered.
TEST(WireLimits, AFrameWaitingForTheBudgetIsNotIdle)
{
    FakeClock clock;
    ServingLimits limits;
    limits.requestBudget = 8 * kMiB;
    Served srv = serve(limits, clock);
    constexpr int kIdleMs = 60 * 1000;
    srv.thread->withServer([](WireServer &w) { w.setIdleTimeout(kIdleMs); });
    constexpr qint64 kFrame = 6 * kMiB;
    // The first takes its room and stops half-way.
    const int holder = rawConnect(srv.thread->port());
    ASSERT_GE(holder, 0);
    ASSERT_EQ(sendSome(holder, lengthPrefix(kFrame)), 4);
    ASSERT_TRUE(sendAll(holder, QByteArray(kMiB, 'x')));
    ASSERT_TRUE(waitFor([&] { return budgetInUse(*srv.thread) == kFrame - kFreeFrameBytes; }))
        << budgetInUse(*srv.thread);
    // The second, a whole frame, finds no room and waits.
    const int waiter = rawConnect(srv.thread->port());
    ASSERT_GE(waiter, 0);
    const QByteArray frame = wire::encodeFrame(QCborArray{4, QString(int(kFrame - 64), QLatin1Char('y'))});
    const qint64 sent = sendSome(waiter, frame);
    ASSERT_GT(sent, kFreeFrameBytes);
    const auto waiting = [&] {
        int n = 0;
        srv.thread->withServer([&](WireServer &w) { n = w.waitingForBudget(); });
        return n;
    };
    ASSERT_TRUE(waitFor([&] { return waiting() == 1; }));

    // Long past the idle time the holder is closed, the waiter is not.
    clock.ms += 10 * kIdleMs;
    sweep(*srv.thread);
    const Ending held = readToEnd(holder);
    EXPECT_TRUE(held.closed);
    ::close(holder);
    ASSERT_TRUE(waitFor([&] { return srv.thread->connectionCount() == 1; })) << srv.thread->connectionCount();

    // With the room given back the waiter's frame is read on, and answered.
    qint64 more = sent;
    ASSERT_TRUE(waitFor([&] {
        more += sendSome(waiter, frame.mid(more));
        return more == frame.size();
    })) << "the waiting frame's connection was closed";
    ASSERT_TRUE(waitFor([&] { return srv.handler->calls.load() == 1; })) << "the waiting frame was not read";
    wire::FrameReader r;
    QCborValue answer;
    QString err;
    char buf[65536];
    ASSERT_TRUE(waitFor([&] {
        const ssize_t n = ::recv(waiter, buf, sizeof buf, MSG_DONTWAIT);
        if (n > 0)
            r.append(QByteArray(buf, int(n)));
        return r.next(answer, err) == wire::FrameReader::Status::Message;
    }));
    EXPECT_EQ(answer.toArray().at(0).toInteger(), 4);
    EXPECT_EQ(srv.thread->connectionCount(), 1);
    ::close(waiter);
}

// An operator who logs out leaves his connection as one that never logged in: small
// frames only, and the opening's time, counted from his leaving, to log in again.
TEST(WireLimits, AConnectionWhoseOperatorLeftIsCappedAgain)
{
    FakeClock clock;
    ServingLimits limits;
    limits.openingFrame = 8 * 1024;
    limits.openingMs = 30 * 1000;
    Served srv = serve(limits, clock);
    SocketConnection::Options o;
    o.port = srv.thread->port();
    SocketConnection large, small;
    QString err;
    ASSERT_TRUE(large.open(o, &err)) << err.toStdString();
    ASSERT_TRUE(small.open(o, &err)) << err.toStdString();
    const QVariantList big{QString(64 * 1024, QLatin1Char('t'))};
    QVariantList args = big;
    qint32 status = -1;
    ASSERT_EQ(large.invoke(AA_CheckConn, args, &status, &err), SocketConnection::CallResult::Ok) << err.toStdString();
    args = big;
    ASSERT_EQ(small.invoke(AA_CheckConn, args, &status, &err), SocketConnection::CallResult::Ok) << err.toStdString();
    clock.ms += 2 * limits.openingMs;
    sweep(*srv.thread);
    ASSERT_EQ(srv.thread->connectionCount(), 2);

    srv.handler->trust = false; // both operators log out
    sweep(*srv.thread);
    EXPECT_EQ(srv.thread->connectionCount(), 2) << "the opening's time starts when the operator leaves";
    args = big;
    EXPECT_NE(large.invoke(AA_CheckConn, args, &status, &err), SocketConnection::CallResult::Ok)
        << "a large frame after the logout";
    args = {};
    EXPECT_EQ(small.invoke(AA_CheckConn, args, &status, &err), SocketConnection::CallResult::Ok) << err.toStdString();
    ASSERT_TRUE(waitFor([&] { return srv.thread->connectionCount() == 1; }));
    clock.ms += limits.openingMs - 1;
    sweep(*srv.thread);
    EXPECT_EQ(srv.thread->connectionCount(), 1);
    clock.ms += 2;
    sweep(*srv.thread);
    EXPECT_TRUE(waitFor([&] { return srv.thread->connectionCount() == 0; })) << "nobody logged in again in time";
}

TEST(WireLimits, AcceptingResumesAfterDescriptorsRanOut)
{
    FakeClock clock;
    Served srv = serve(ServingLimits{}, clock);
    const quint16 port = srv.thread->port();
    std::atomic<bool> paused{false};
    srv.thread->withServer([&](WireServer &w) {
        QObject::connect(&w, &WireServer::acceptingPaused, &w, [&paused] { paused = true; }, Qt::DirectConnection);
    });
    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &old), 0);
    const int open = int(QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::Files | QDir::System).size());
    rlimit low = old;
    low.rlim_cur = rlim_t(open + 16);
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &low), 0);
    // Every descriptor but one taken; the client takes the last, so the server's accept fails.
    std::vector<int> fillers;
    for (int fd; (fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC)) >= 0;)
        fillers.push_back(fd);
    ::close(fillers.back());
    fillers.pop_back();
    const int client = rawConnect(port);
    ASSERT_GE(client, 0);
    EXPECT_TRUE(waitFor([&] { return paused.load(); }));
    // Give the server its descriptors back: it accepts again after its pause.
    for (int fd : fillers)
        ::close(fd);
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &old), 0);
    const QByteArray hello = wire::encodeFrame(QCborArray{1, QString::fromLatin1(kProgId)});
    ASSERT_EQ(sendSome(client, hello), hello.size());
    QByteArray got;
    char buf[256];
    ssize_t n;
    while (got.size() < 5 && (n = ::read(client, buf, sizeof buf)) > 0)
        got.append(buf, n);
    EXPECT_GE(got.size(), 5) << "the server never accepted the waiting client";
    ::close(client);
}
