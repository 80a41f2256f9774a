#include "common/protocol.h"
#include "platform/net/awake.h"
#include "platform/net/socketconnection.h"
#include "platform/testing/serverthread.h"
#include "platform/testing/waitfor.h"

#include <QCborArray>
#include <QDir>
#include <QElapsedTimer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QtEndian>
#include <arpa/inet.h>
#include <atomic>
#include <condition_variable>
#include <gtest/gtest.h>
#include <memory>
#include <mutex>
#include <netinet/in.h>
#include <sched.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace vendrel;
using namespace vendrel::net;

namespace {

// A packet of one text cell of n bytes.
RowPacket textPacket(int n)
{
    RowPacket p;
    p.fields = {{"txt", FieldType::String, 0}};
    p.rows = {{QString(n, QLatin1Char('r'))}};
    return p;
}

// Answers CreateObject, answers Invoke with status 0 and its first argument changed
// (and, when it asks for them, rows behind: one text cell as long as its second
// argument says), and answers GetRecords with a small packet (a provider named by a
// number: one text cell that long).
class EchoHandler : public WireHandler {
public:
    void connectionOpened(quint64, const QHostAddress &, quint16) override {}
    void connectionClosed(quint64) override {}
    void message(quint64, const QCborValue &msg, Reply reply) override
    {
        const QCborArray a = msg.toArray();
        switch (wire::MsgType(a.at(0).toInteger())) {
        case wire::MsgType::CreateObject:
            if (a.at(1).toString() == kProgId)
                reply(QCborArray{1}, false);
            else
                reply(wire::faultMessage("Object not available: " + a.at(1).toString()), false);
            return;
        case wire::MsgType::Invoke: {
            QCborArray args = a.at(2).toArray();
            const int rowsText = int(args.at(1).toInteger());
            // A caller that keeps what it sent gets undefined for what is unchanged.
            if ((wire::toInt64(a.at(3)) & wire::KeepsUnchangedArguments) != 0)
                for (qsizetype i = 1; i < args.size(); ++i)
                    args[i] = QCborValue(QCborSimpleType::Undefined);
            args.append(QString("ignored")); // more than was sent: the client keeps its count
            args[0] = QString("seen");
            if ((wire::toInt64(a.at(3)) & wire::BringsItsRows) != 0)
                return reply(Answer::frames(wire::encodeFrame(QCborArray{2, 0, args}) +
                                            wire::encodeFrame(QCborArray{4, textPacket(rowsText).toCbor()})),
                             false);
            reply(QCborArray{2, 0, args}, false);
            return;
        }
        case wire::MsgType::GetRecords: {
            RowPacket p;
            p.fields = {{"iid", FieldType::Integer, 0}};
            p.rows = {{qint64(5)}};
            QCborValue packet = p.toCbor();
            // Answers that are not rows as the client takes them, by provider name.
            const QString provider = a.at(1).toString();
            if (provider == QLatin1String("short"))
                packet = QCborArray{packet.toArray().at(0), QCborArray{QCborArray{}}};
            else if (provider == QLatin1String("tagged"))
                packet = QCborArray{packet.toArray().at(0), QCborArray{QCborArray{QCborValue(QCborTag(1), 5)}}};
            else if (provider == QLatin1String("none"))
                return reply(wire::faultMessage("no result set is open"), false);
            else if (bool number = false; provider.toInt(&number) >= 0 && number)
                packet = textPacket(provider.toInt()).toCbor();
            reply(QCborArray{4, packet}, false);
            return;
        }
        default:
            reply(wire::faultMessage("refused"), true);
        }
    }
};

// Answers every frame from a thread of its own, as the server's workers do: an Invoke
// with its arguments ("hold": only once released; "close": and then the connection
// ends), GetRecords with a text as long as the provider name says.
class ThreadedHandler : public WireHandler {
public:
    ~ThreadedHandler() override
    {
        release();
        for (std::thread &t : m_threads)
            t.join();
    }
    void connectionOpened(quint64, const QHostAddress &, quint16) override {}
    void connectionClosed(quint64) override {}
    void message(quint64, const QCborValue &msg, Reply reply) override
    {
        std::lock_guard lock(m_mutex);
        ++received;
        m_threads.emplace_back([this, msg, reply = std::move(reply)] {
            const QCborArray a = msg.toArray();
            switch (wire::MsgType(a.at(0).toInteger())) {
            case wire::MsgType::CreateObject: reply(QCborArray{1}, false); break;
            case wire::MsgType::Invoke: {
                const QString first = a.at(2).toArray().at(0).toString();
                if (first == QLatin1String("hold")) {
                    std::unique_lock lock(m_mutex);
                    m_released.wait(lock, [this] { return m_free; });
                }
                reply(QCborArray{2, 0, a.at(2)}, first == QLatin1String("close"));
                break;
            }
            case wire::MsgType::GetRecords:
                reply(QCborArray{4, QString(a.at(1).toString().toInt(), QLatin1Char('r'))}, false);
                break;
            default: reply(wire::faultMessage(QStringLiteral("refused")), true);
            }
            ++answered;
        });
    }
    void release()
    {
        {
            std::lock_guard lock(m_mutex);
            m_free = true;
        }
        m_released.notify_all();
    }
    std::atomic<int> received{0};
    std::atomic<int> answered{0};

private:
    std::mutex m_mutex;
    std::condition_variable m_released;
    bool m_free = false;
    std::vector<std::thread> m_threads;
};

using vendrel::testing::waitFor;

int openDescriptors() { return int(QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::Files | QDir::System).size()); }

std::unique_ptr<vendrel::testing::ServerThread> startEcho(int idleMs = 0)
{
    return std::make_unique<vendrel::testing::ServerThread>([] { return std::make_unique<EchoHandler>(); }, wire::Limits{}, idleMs);
}

int rawConnect(quint16 port)
{
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0) {
        ::close(fd);
        return -1;
    }
    timeval tv{5, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    return fd;
}

} // namespace

TEST(WireTransport, CallsRoundTripAndTheObjectMustBeNamed)
{
    auto srv = startEcho();
    ASSERT_NE(srv->port(), 0);
    SocketConnection c;
    SocketConnection::Options o;
    o.port = srv->port();
    QString err;
    ASSERT_TRUE(c.open(o, &err)) << err.toStdString();
    QVariantList args{QString::fromUtf8("张三"), 7};
    qint32 status = -1;
    ASSERT_EQ(c.invoke(AA_CheckConn, args, &status, &err), SocketConnection::CallResult::Ok) << err.toStdString();
    EXPECT_EQ(status, 0);
    ASSERT_EQ(args.size(), 2);
    EXPECT_EQ(args[0].toString(), "seen");
    EXPECT_EQ(args[1].toInt(), 7); // answered as undefined: the client keeps its own
    EXPECT_EQ(args[1].typeId(), QMetaType::Int);
    RowPacket rows;
    ASSERT_TRUE(c.getRecords(kProviderClt, &rows, &err));
    EXPECT_EQ(rows.value(0, "iid").toInt(), 5);

    SocketConnection wrong;
    o.serverName = "Other.Server";
    EXPECT_FALSE(wrong.open(o, &err));
    EXPECT_TRUE(err.contains("Other.Server")) << err.toStdString();
}

TEST(WireTransport, RowsAreReadStraightFromTheAnswerAndABrokenAnswerEndsTheConnection)
{
    auto srv = startEcho();
    SocketConnection c;
    SocketConnection::Options o;
    o.port = srv->port();
    QString err;
    ASSERT_TRUE(c.open(o, &err)) << err.toStdString();
    RowPacket rows;
    struct Case {
        const char *provider;
        bool read;
        const char *error;
        bool stillConnected;
    } const cases[] = {
        {"DSPClt", true, "", true},
        {"none", false, "no result set is open", true},
        {"short", false, "row width does not match the fields", true},
        {"tagged", false, "tags are not accepted", false},
    };
    for (const Case &cs : cases) {
        SCOPED_TRACE(cs.provider);
        err.clear();
        EXPECT_EQ(c.getRecords(QString::fromLatin1(cs.provider), &rows, &err), cs.read);
        EXPECT_EQ(err, QString::fromLatin1(cs.error));
        EXPECT_EQ(c.connected(), cs.stillConnected);
        if (cs.read)
            EXPECT_EQ(rows.value(0, "iid").toInt(), 5);
    }
}

TEST(WireTransport, MalformedFrameGetsAFaultAndTheConnectionCloses)
{
    auto srv = startEcho();
    int fd = rawConnect(srv->port());
    ASSERT_GE(fd, 0);
    const char junk[] = {0, 0, 0, 3, char(0xff), char(0xff), char(0xff)};
    ASSERT_EQ(::write(fd, junk, sizeof junk), ssize_t(sizeof junk));
    QByteArray got;
    char buf[4096];
    ssize_t n;
    while ((n = ::read(fd, buf, sizeof buf)) > 0)
        got.append(buf, n);
    ::close(fd);
    wire::FrameReader r;
    r.append(got);
    QCborValue msg;
    QString err;
    ASSERT_EQ(r.next(msg, err), wire::FrameReader::Status::Message) << err.toStdString();
    EXPECT_EQ(msg.toArray().at(0).toInteger(), int(wire::MsgType::Fault));
    EXPECT_EQ(n, 0) << "the server closed the connection";
}

// Neither side sends a frame the other would refuse to read (a reader ends the
// connection on one over its limit): a call over the limit fails at once and is not
// sent, an answer over it comes as a fault that says so, whether the network thread or
// a worker answers; the connection serves on after each.
TEST(WireTransport, MessagesOverTheFrameLimitAreRefusedAndTheConnectionServesOn)
{
    const wire::Limits limits{4096, 16, 4096};
    const auto open = [&](vendrel::testing::ServerThread &srv, SocketConnection &c) {
        SocketConnection::Options o;
        o.port = srv.port();
        o.limits = limits;
        QString err;
        return c.open(o, &err);
    };
    const auto stillServes = [](SocketConnection &c) {
        QVariantList args{QStringLiteral("again")};
        qint32 status = -1;
        QString err;
        return c.connected() && c.invoke(AA_CheckConn, args, &status, &err) == SocketConnection::CallResult::Ok &&
               args.at(0).toString() == QLatin1String("seen");
    };
    // The longest text whose message is at most the limit.
    const auto longestWithin = [&](const std::function<qsizetype(int n)> &messageBytes) {
        int n = 0;
        while (messageBytes(n + 1) <= limits.maxFrame)
            ++n;
        return n;
    };

    auto echo =
        std::make_unique<vendrel::testing::ServerThread>([] { return std::make_unique<EchoHandler>(); }, limits);
    SocketConnection c;
    ASSERT_TRUE(open(*echo, c));
    // A method with a result (its last out parameter) is answered as the server answers a
    // refusal, with the reason there; one without fails with the reason as its text.
    const QString tooLarge = QStringLiteral("超过了一次最多能发送的 4096 字节，没有发送");
    const struct {
        int method;
        int argCount;
        bool withRows;
    } calls[] = {{AA_CheckConn, 1, false}, {AA_CheckConn, 1, true}, {OA_ShareDoc, 3, false}, {OA_ShareDoc, 3, true}};
    for (const auto &call : calls) {
        const auto argsOf = [&](int n) {
            QVariantList args{QString(n, QLatin1Char('x'))};
            while (args.size() < call.argCount)
                args.append(QVariant());
            return args;
        };
        const int callText = longestWithin([&](int n) {
            return wire::encodeInvokeFrame(call.method, argsOf(n), wire::KeepsUnchangedArguments,
                                           QByteArray(wire::kRequestKeyBytes, '\0'))
                       .size() -
                   4;
        });
        for (const int n : {callText, callText + 1}) {
            SCOPED_TRACE(::testing::Message()
                         << "method " << call.method << ", rows " << call.withRows << ", text " << n);
            QVariantList args = argsOf(n);
            qint32 status = -1;
            QString err;
            RowColumns rows;
            bool rowsRead = true;
            const SocketConnection::CallResult r =
                call.withRows
                    ? c.invokeThenRecordColumns(
                          call.method, args, &status, [](qint32) { return true; }, &rows, &rowsRead, &err, &err)
                    : c.invoke(call.method, args, &status, &err);
            if (n == callText) {
                EXPECT_EQ(r, SocketConnection::CallResult::Ok) << err.toStdString();
                EXPECT_EQ(status, 0);
                EXPECT_EQ(args.at(0).toString(), QStringLiteral("seen"));
            } else if (call.argCount == 1) {
                EXPECT_EQ(r, SocketConnection::CallResult::Fault);
                EXPECT_TRUE(err.contains(tooLarge)) << err.toStdString();
                EXPECT_EQ(args.at(0).toString().size(), n) << "nothing came back";
            } else {
                EXPECT_EQ(r, SocketConnection::CallResult::Ok);
                EXPECT_EQ(status, E_FAIL_);
                EXPECT_EQ(args.at(0).toString().size(), n) << "nothing came back";
                ASSERT_EQ(args.at(2).toList().size(), 1);
                EXPECT_EQ(
                    args.at(2).toList().at(0).toString(),
                    QStringLiteral("要发送给服务器的数据有 4097 字节，超过了一次最多能发送的 4096 字节，没有发送"));
            }
            if (call.withRows && n != callText)
                EXPECT_FALSE(rowsRead);
            EXPECT_TRUE(stillServes(c));
            EXPECT_EQ(echo->connectionCount(), 1);
        }
    }

    // Rows answered on the network thread, and a text answered from a worker.
    const int rowsText = longestWithin([](int n) {
        return QCborValue(QCborArray{4, textPacket(n).toCbor()}).toCbor().size();
    });
    for (const int n : {rowsText, rowsText + 1}) {
        SCOPED_TRACE(::testing::Message() << "rows of a text of " << n);
        RowPacket rows;
        QString err;
        EXPECT_EQ(c.getRecords(QString::number(n), &rows, &err), n == rowsText) << err.toStdString();
        if (n == rowsText)
            EXPECT_EQ(rows.value(0, "txt").toString().size(), n);
        else
            EXPECT_EQ(err, QStringLiteral("服务器的应答有 4097 字节，超过了一次最多能传送的 4096 字节，没有传送"));
        EXPECT_TRUE(stillServes(c));
    }
    // The same rows behind a call's answer: the call stands, its rows do not come, and
    // the next call reads its own answer.
    for (const int n : {rowsText, rowsText + 1}) {
        SCOPED_TRACE(::testing::Message() << "rows behind a call, of a text of " << n);
        QVariantList args{QStringLiteral("x"), n};
        qint32 status = -1;
        QString err, rowsErr;
        RowColumns rows;
        bool rowsRead = false;
        EXPECT_EQ(c.invokeThenRecordColumns(
                      AA_CheckConn, args, &status, [](qint32) { return true; }, &rows, &rowsRead, &err, &rowsErr),
                  SocketConnection::CallResult::Ok)
            << err.toStdString();
        EXPECT_EQ(status, 0);
        EXPECT_EQ(args.at(0).toString(), QStringLiteral("seen"));
        EXPECT_EQ(rowsRead, n == rowsText) << rowsErr.toStdString();
        if (n != rowsText)
            EXPECT_EQ(rowsErr, QStringLiteral("服务器的应答有 4097 字节，超过了一次最多能传送的 4096 字节，没有传送"));
        EXPECT_TRUE(stillServes(c));
    }
    auto threaded =
        std::make_unique<vendrel::testing::ServerThread>([] { return std::make_unique<ThreadedHandler>(); }, limits);
    SocketConnection t;
    ASSERT_TRUE(open(*threaded, t));
    const int workerText = longestWithin([](int n) {
        return QCborValue(QCborArray{4, QString(n, QLatin1Char('r'))}).toCbor().size();
    });
    for (const int n : {workerText, workerText + 1}) {
        SCOPED_TRACE(::testing::Message() << "a text of " << n << " from a worker");
        QCborValue answer;
        QString err;
        ASSERT_TRUE(t.roundTrip(QCborArray{4, QString::number(n)}, &answer, &err)) << err.toStdString();
        const QCborArray a = answer.toArray();
        if (n == workerText) {
            EXPECT_EQ(a.at(0).toInteger(), 4);
            EXPECT_EQ(a.at(1).toString().size(), n);
        } else {
            EXPECT_EQ(a.at(0).toInteger(), int(wire::MsgType::Fault));
            EXPECT_EQ(a.at(1).toString(),
                      QStringLiteral("服务器的应答有 4097 字节，超过了一次最多能传送的 4096 字节，没有传送"));
        }
        QVariantList args{QStringLiteral("after")};
        qint32 status = -1;
        EXPECT_EQ(t.invoke(AA_CheckConn, args, &status, &err), SocketConnection::CallResult::Ok) << err.toStdString();
        EXPECT_EQ(args.at(0).toString(), QStringLiteral("after"));
    }
}

TEST(WireTransport, IdleConnectionsAreClosedAndManyClientsAreServed)
{
    // The server's clock stands still while the clients open, however slowly the
    // machine lets them, and moves past the idle time only when the test says so.
    auto srv = startEcho(300);
    std::atomic<qint64> nowMs{1000};
    srv->withServer([&](net::WireServer &w) { w.setClock([&nowMs] { return nowMs.load(); }); });
    std::vector<std::unique_ptr<SocketConnection>> clients;
    SocketConnection::Options o;
    o.port = srv->port();
    QString err;
    for (int i = 0; i < 20; ++i) {
        clients.push_back(std::make_unique<SocketConnection>());
        ASSERT_TRUE(clients.back()->open(o, &err)) << err.toStdString();
    }
    waitFor([&] { return srv->connectionCount() == 20; });
    EXPECT_EQ(srv->connectionCount(), 20);
    srv->withServer([](net::WireServer &w) { w.sweep(); });
    EXPECT_EQ(srv->connectionCount(), 20) << "none was idle yet";
    nowMs += 301;
    srv->withServer([](net::WireServer &w) { w.sweep(); });
    waitFor([&] { return srv->connectionCount() == 0; });
    EXPECT_EQ(srv->connectionCount(), 0);
    ASSERT_TRUE(waitFor([&] { return clients[0]->closedByServer(); }));
    // The next call finds the connection the server closed and sends nothing on it: it
    // surely did not run.
    QVariantList args{1};
    qint32 status;
    EXPECT_EQ(clients[0]->invoke(AA_CheckConn, args, &status, &err), SocketConnection::CallResult::Unsent);
    EXPECT_FALSE(clients[0]->connected());
}

// Answers written straight from the answering thread: pipelined calls whose answers
// are larger than the socket takes at once (the rest written by the network thread,
// the next answer waiting behind it) come back whole and in order, and a call that
// closes the connection ends it after its answer.
TEST(WireTransport, AnswersFromOtherThreadsArriveWholeAndInOrder)
{
    auto srv = std::make_unique<vendrel::testing::ServerThread>([] { return std::make_unique<ThreadedHandler>(); });
    const int fd = rawConnect(srv->port());
    ASSERT_GE(fd, 0);
    const int large = 8 * 1024 * 1024;
    const QList<QCborValue> requests{
        QCborArray{1, QString::fromLatin1(kProgId)},
        QCborArray{4, QString::number(large)},
        QCborArray{2, AA_CheckConn, QCborArray{QStringLiteral("a")}},
        QCborArray{4, QStringLiteral("10")},
        QCborArray{4, QString::number(large)},
        QCborArray{2, AA_CheckConn, QCborArray{QStringLiteral("b")}},
        QCborArray{2, AA_CheckConn, QCborArray{QStringLiteral("close")}},
    };
    QByteArray all;
    for (const QCborValue &r : requests)
        all += wire::encodeFrame(r);
    ASSERT_EQ(::write(fd, all.constData(), size_t(all.size())), ssize_t(all.size()));
    // Read nothing until the first large answer has filled what the socket takes and
    // the network thread holds the rest.
    const auto unsent = [&] {
        qint64 bytes = 0;
        srv->withServer([&](net::WireServer &s) {
            for (const auto &c : s.connections())
                bytes += c.unsent;
        });
        return bytes;
    };
    ASSERT_TRUE(waitFor([&] { return unsent() > 0; }));
    QByteArray got;
    char buf[65536];
    ssize_t n;
    while ((n = ::read(fd, buf, sizeof buf)) > 0)
        got.append(buf, n);
    ::close(fd);
    EXPECT_EQ(n, 0) << "the server ended the connection after the last answer";

    wire::FrameReader reader(wire::Limits{});
    reader.append(got);
    const auto text = [](const QCborValue &m) { return m.toArray().at(1).toString(); };
    const auto arg = [](const QCborValue &m) { return m.toArray().at(2).toArray().at(0).toString(); };
    struct Expected {
        int type;
        std::function<bool(const QCborValue &)> ok;
    } const expected[] = {
        {1, [](const QCborValue &) { return true; }},
        {4, [&](const QCborValue &m) { return text(m).size() == large; }},
        {2, [&](const QCborValue &m) { return arg(m) == QLatin1String("a"); }},
        {4, [&](const QCborValue &m) { return text(m).size() == 10; }},
        {4, [&](const QCborValue &m) { return text(m).size() == large; }},
        {2, [&](const QCborValue &m) { return arg(m) == QLatin1String("b"); }},
        {2, [&](const QCborValue &m) { return arg(m) == QLatin1String("close"); }},
    };
    for (size_t i = 0; i < std::size(expected); ++i) {
        SCOPED_TRACE(i);
        QCborValue msg;
        QString err;
        ASSERT_EQ(reader.next(msg, err), wire::FrameReader::Status::Message) << err.toStdString();
        EXPECT_EQ(msg.toArray().at(0).toInteger(), expected[i].type);
        EXPECT_TRUE(expected[i].ok(msg));
    }
    QCborValue extra;
    QString err;
    EXPECT_NE(reader.next(extra, err), wire::FrameReader::Status::Message) << "nothing after the last answer";
}

// A client that leaves while its call runs: the answer that comes later goes nowhere,
// the socket's descriptors are all given back, and the server serves on.
TEST(WireTransport, AClientThatLeavesDuringItsCallCostsNoDescriptor)
{
    auto srv = std::make_unique<vendrel::testing::ServerThread>([] { return std::make_unique<ThreadedHandler>(); });
    auto *handler = static_cast<ThreadedHandler *>(srv->handler());
    const int before = openDescriptors();
    const int fd = rawConnect(srv->port());
    ASSERT_GE(fd, 0);
    const QByteArray frames = wire::encodeFrame(QCborArray{1, QString::fromLatin1(kProgId)})
                              + wire::encodeFrame(QCborArray{2, AA_CheckConn, QCborArray{QStringLiteral("hold")}});
    ASSERT_EQ(::write(fd, frames.constData(), size_t(frames.size())), ssize_t(frames.size()));
    ASSERT_TRUE(waitFor([&] { return handler->answered.load() == 1; })); // the object; the call holds
    ::close(fd);
    ASSERT_TRUE(waitFor([&] { return srv->connectionCount() == 0; }));
    handler->release();
    ASSERT_TRUE(waitFor([&] { return handler->answered.load() == 2; }));
    EXPECT_TRUE(waitFor([&] { return openDescriptors() == before; }))
        << openDescriptors() << " descriptors open, " << before << " before";

    SocketConnection c;
    SocketConnection::Options o;
    o.port = srv->port();
    QString err;
    ASSERT_TRUE(c.open(o, &err)) << err.toStdString();
    QVariantList args{QStringLiteral("again")};
    qint32 status = -1;
    EXPECT_EQ(c.invoke(AA_CheckConn, args, &status, &err), SocketConnection::CallResult::Ok) << err.toStdString();
    EXPECT_EQ(args.value(0).toString(), QStringLiteral("again"));
}

// A call whose answer does not come within the call's time-out fails with the reason
// and ends the connection, whether nothing of the answer came or only part of it; the
// server then serves a new connection.
TEST(WireTransport, ACallThatIsNotAnsweredInTimeFails)
{
    auto srv = std::make_unique<vendrel::testing::ServerThread>([] { return std::make_unique<ThreadedHandler>(); });
    auto *handler = static_cast<ThreadedHandler *>(srv->handler());
    SocketConnection c;
    SocketConnection::Options o;
    o.port = srv->port();
    o.callTimeoutMs = 300;
    QString err;
    ASSERT_TRUE(c.open(o, &err)) << err.toStdString();
    QVariantList args{QStringLiteral("hold")};
    qint32 status = -1;
    EXPECT_EQ(c.invoke(AA_CheckConn, args, &status, &err), SocketConnection::CallResult::TransportError);
    EXPECT_EQ(err, QStringLiteral("the server did not answer in time"));
    EXPECT_FALSE(c.connected());
    handler->release();

    // Part of an answer, then silence: the time-out holds for the rest as well.
    QTcpServer half;
    ASSERT_TRUE(half.listen(QHostAddress::LocalHost));
    std::thread peer([&] {
        ASSERT_TRUE(half.waitForNewConnection(5000));
        // Made on this thread, the socket cannot be the listener's child: it is ours to delete.
        std::unique_ptr<QTcpSocket> s(half.nextPendingConnection());
        ASSERT_TRUE(s->waitForReadyRead(5000));
        s->readAll();
        s->write(wire::encodeFrame(QCborArray{1}));
        s->flush();
        ASSERT_TRUE(s->waitForReadyRead(5000));
        s->readAll();
        s->write(wire::encodeFrame(QCborArray{2, 0, QCborArray{QStringLiteral("partly")}}).left(6));
        s->flush();
        s->waitForDisconnected(5000);
    });
    SocketConnection partly;
    o.port = half.serverPort();
    ASSERT_TRUE(partly.open(o, &err)) << err.toStdString();
    EXPECT_EQ(partly.invoke(AA_CheckConn, args, &status, &err), SocketConnection::CallResult::TransportError);
    EXPECT_EQ(err, QStringLiteral("the server did not answer in time"));
    peer.join();

    SocketConnection again;
    o.port = srv->port();
    ASSERT_TRUE(again.open(o, &err)) << err.toStdString();
    QVariantList more{QStringLiteral("again")};
    EXPECT_EQ(again.invoke(AA_CheckConn, more, &status, &err), SocketConnection::CallResult::Ok) << err.toStdString();
}

// Both sides look for what comes before they sleep (here for longer than any answer
// takes, so that every answer and every next call is found looking): calls in a row
// keep their answers, an answer larger than one receive comes whole, a call held past
// any look is answered once released, and a connection the server ends after an answer
// is seen as ended by the next call.
TEST(WireTransport, CallsAnsweredWhileBothSidesLookForThemComeWholeAndInOrder)
{
    auto srv = std::make_unique<vendrel::testing::ServerThread>([] { return std::make_unique<ThreadedHandler>(); });
    auto *handler = static_cast<ThreadedHandler *>(srv->handler());
    const int aMinute = 60 * 1000 * 1000;
    srv->withServer([&](net::WireServer &s) {
        ServingLimits l;
        l.lookAfterAnswerUs = aMinute;
        s.setServingLimits(l);
    });
    SocketConnection c;
    SocketConnection::Options o;
    o.port = srv->port();
    o.answerLookUs = aMinute;
    QString err;
    ASSERT_TRUE(c.open(o, &err)) << err.toStdString();
    qint32 status = -1;
    for (int i = 0; i < 100; ++i) {
        QVariantList args{QStringLiteral("call %1").arg(i)};
        ASSERT_EQ(c.invoke(AA_CheckConn, args, &status, &err), SocketConnection::CallResult::Ok) << err.toStdString();
        ASSERT_EQ(args.value(0).toString(), QStringLiteral("call %1").arg(i));
    }
    QCborValue answer;
    ASSERT_TRUE(c.roundTrip(QCborArray{4, QStringLiteral("1000000")}, &answer, &err)) << err.toStdString();
    EXPECT_EQ(answer.toArray().at(1).toString().size(), 1000000);

    const int before = handler->received.load();
    std::thread held([&] {
        QVariantList args{QStringLiteral("hold")};
        qint32 st = -1;
        QString e;
        EXPECT_EQ(c.invoke(AA_CheckConn, args, &st, &e), SocketConnection::CallResult::Ok) << e.toStdString();
    });
    ASSERT_TRUE(waitFor([&] { return handler->received.load() == before + 1; }));
    handler->release();
    held.join();

    QVariantList last{QStringLiteral("close")};
    ASSERT_EQ(c.invoke(AA_CheckConn, last, &status, &err), SocketConnection::CallResult::Ok) << err.toStdString();
    ASSERT_TRUE(waitFor([&] { return srv->connectionCount() == 0; }));
    // The server forgets the connection before the end of its stream reaches us.
    ASSERT_TRUE(waitFor([&] { return c.closedByServer(); }));
    const int received = handler->received.load();
    QVariantList after{QStringLiteral("after")};
    EXPECT_EQ(c.invoke(AA_CheckConn, after, &status, &err), SocketConnection::CallResult::Unsent);
    EXPECT_FALSE(c.connected());
    EXPECT_EQ(handler->received.load(), received) << "nothing was sent on the closed connection";
}

// Whether the wire looks depends on the processors this process may use, not on those
// the machine has: a thread held to one processor counts one, and a control group's
// quota counts as its share rounded up.
TEST(WireTransport, LookingCountsTheProcessorsTheProcessMayUse)
{
    cpu_set_t was;
    ASSERT_EQ(sched_getaffinity(0, sizeof(was), &was), 0);
    int first = 0;
    while (!CPU_ISSET(first, &was))
        ++first;
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(first, &one);
    ASSERT_EQ(sched_setaffinity(0, sizeof(one), &one), 0);
    EXPECT_EQ(net::usableProcessors(), 1);
    ASSERT_EQ(sched_setaffinity(0, sizeof(was), &was), 0);
    EXPECT_GE(net::usableProcessors(), 1);
    EXPECT_LE(net::usableProcessors(), CPU_COUNT(&was));

    struct Case {
        qint64 quota, period;
        int processors;
    } const cases[] = {{-1, 100000, 0}, {0, 100000, 0}, {100000, 0, 0},       {50000, 100000, 1},
                       {100000, 100000, 1}, {150000, 100000, 2}, {800000, 100000, 8}};
    for (const Case &c : cases)
        EXPECT_EQ(net::quotaProcessors(c.quota, c.period), c.processors) << c.quota << "/" << c.period;
}

// A look yields between two looks. A yield that another thread took keeps the looker
// away for that thread's time slice, so the look ends there and the thread does not look
// again for a while; yields that come straight back go on until the look's time.
TEST(WireTransport, ALookEndsWhenItsProcessorIsWanted)
{
    using namespace std::chrono;
    steady_clock::time_point clock{seconds(1000)}, quiet{};
    microseconds step{1};
    int asked = 0;
    bool comes = false;
    // A look whose came() counts its asks and answers answer().
    const auto lookAnswering = [&](int us, auto answer) {
        return net::detail::lookFor(
            us,
            [&] {
                ++asked;
                return answer();
            },
            [&] { return clock; }, [&] { clock += step; }, quiet);
    };
    const auto look = [&](int us) { return lookAnswering(us, [&] { return comes; }); };

    // Yields that find nobody: looked for the whole time, then given up.
    EXPECT_FALSE(look(300));
    EXPECT_EQ(asked, 301);
    EXPECT_EQ(quiet, steady_clock::time_point{});

    // One yield taken: asked once more, then given up; what came meanwhile counts.
    struct Case {
        bool comes;
        bool result;
    } const cases[] = {{false, false}, {true, true}};
    for (const Case &c : cases) {
        asked = 0;
        quiet = {};
        step = net::kYieldTaken + microseconds(1);
        const auto from = clock;
        const bool got = lookAnswering(300, [&] { return asked > 1 && c.comes; });
        EXPECT_EQ(got, c.result);
        EXPECT_EQ(asked, 2);
        EXPECT_EQ(quiet, from + step + net::kBusyPause);
    }

    // Within the pause the thread does not look at all; after it, it looks again.
    step = microseconds(1);
    asked = 0;
    clock = quiet - microseconds(1);
    EXPECT_FALSE(look(300));
    EXPECT_EQ(asked, 0);
    clock = quiet;
    comes = true;
    EXPECT_TRUE(look(300));
    EXPECT_EQ(asked, 1);
    // A look of no time looks never.
    asked = 0;
    EXPECT_FALSE(look(0));
    EXPECT_EQ(asked, 0);
}

// The request keys of one session's calls: a new key for every call, the lost call's key
// again for the same call sent again (same method, same arguments, on any connection
// of the session), until a definite answer to a call of that method, or of one declared
// to undo it, forgets it; calls of other methods in between change nothing.
TEST(CallKeysTest, OnlyTheLostCallSentAgainCarriesItsKeyAgain)
{
    using vendrel::net::CallKeys;
    namespace wire = vendrel::wire;
    const QByteArray zeros(wire::kRequestKeyBytes, '\0');
    const auto frame = [&](int dispid, const QString &arg) {
        return wire::encodeInvokeFrame(dispid, {QVariantList{arg}, QVariant()}, wire::KeepsUnchangedArguments, zeros);
    };
    CallKeys keys;
    const QByteArray first = keys.keyFor(64, frame(64, "单据"));
    EXPECT_EQ(first.size(), wire::kRequestKeyBytes);
    EXPECT_NE(keys.keyFor(64, frame(64, "单据")), first) << "a call not lost is new every time";
    keys.lost(64, frame(64, "单据"), first);
    EXPECT_EQ(keys.keyFor(64, frame(64, "单据")), first);
    EXPECT_NE(keys.keyFor(64, frame(64, "另一张")), first) << "other arguments";
    EXPECT_NE(keys.keyFor(65, frame(65, "单据")), first) << "another method";
    keys.answered(65);
    EXPECT_EQ(keys.keyFor(64, frame(64, "单据")), first) << "another method's answer keeps it";
    keys.answered(64);
    EXPECT_NE(keys.keyFor(64, frame(64, "单据")), first) << "answered: forgotten";

    // Methods that undo one another (an audit, an un-audit): an answer to either forgets
    // the other's lost call, and only theirs.
    keys.undoEachOther(64, 66);
    for (const int between : {65, 64}) {
        SCOPED_TRACE(between);
        const QByteArray lost = keys.keyFor(66, frame(66, "单据"));
        keys.lost(66, frame(66, "单据"), lost);
        keys.answered(between);
        EXPECT_EQ(keys.keyFor(66, frame(66, "单据")) == lost, between == 65);
        keys.answered(66);
    }
}

namespace {
// Records the request key of every call it is sent and answers it with its arguments; a
// call whose first argument is "lose" is answered with a frame that is no message, which
// ends its connection on the client's side: the request went out and its answer is lost.
class KeyRecorder : public WireHandler {
public:
    void connectionOpened(quint64, const QHostAddress &, quint16) override {}
    void connectionClosed(quint64) override {}
    void message(quint64, const QCborValue &msg, Reply reply) override
    {
        const QCborArray a = msg.toArray();
        switch (wire::MsgType(a.at(0).toInteger())) {
        case wire::MsgType::CreateObject:
            reply(QCborArray{1}, false);
            return;
        case wire::MsgType::Invoke: {
            {
                std::lock_guard lock(m_mutex);
                m_keys.push_back((wire::toInt64(a.at(3)) & wire::CarriesKey) ? a.at(4).toByteArray() : QByteArray());
            }
            if (a.at(2).toArray().at(0).toString() == QLatin1String("lose")) {
                QByteArray broken(4, '\0');
                broken[3] = 1;
                broken.append('\xff'); // a lone "break": no CBOR item
                return reply(Answer::frames(broken), true);
            }
            // "refuse": the failure status, as the server's refusals (its "done before"
            // among them) answer.
            const bool refused = a.at(2).toArray().at(0).toString() == QLatin1String("refuse");
            reply(QCborArray{2, refused ? qint64(vendrel::E_FAIL_) : 0, a.at(2)}, false);
            return;
        }
        default:
            reply(wire::faultMessage(QStringLiteral("refused")), true);
        }
    }
    QByteArray lastKey()
    {
        std::lock_guard lock(m_mutex);
        return m_keys.empty() ? QByteArray() : m_keys.back();
    }

private:
    std::mutex m_mutex;
    std::vector<QByteArray> m_keys;
};
} // namespace

// A form's save of a new record: its answer lost, the form's next save of the record
// carries its key whatever its arguments are now, across the session's connections;
// the calls between (and those that follow the save in the same scope, as a
// reconnect's) are calls of their own and leave the key; a definite answer spends it.
TEST(CallKeysTest, ANewRecordsSaveSentAgainChangedCarriesTheLostSavesKey)
{
    auto srv = std::make_unique<vendrel::testing::ServerThread>([] { return std::make_unique<KeyRecorder>(); });
    auto *handler = static_cast<KeyRecorder *>(srv->handler());
    SocketConnection::Options o;
    o.port = srv->port();
    o.keys = std::make_shared<CallKeys>();
    NewRecordKey record;
    QString err;
    qint32 status = -1;
    const auto call = [&](SocketConnection &c, int dispid, const QString &first, const QString &second) {
        QVariantList args{first, second};
        return c.invoke(dispid, args, &status, &err);
    };

    record.keepAfterRefusals(); // a bill's: another bill begins only by 新单
    SocketConnection one;
    ASSERT_TRUE(one.open(o, &err)) << err.toStdString();
    QByteArray lost;
    SocketConnection two;
    {
        const NewRecordKey::Use save(record);
        ASSERT_EQ(call(one, AA_EditBill, "lose", "一张"), SocketConnection::CallResult::TransportError);
        lost = handler->lastKey();
        ASSERT_EQ(lost.size(), wire::kRequestKeyBytes);
        EXPECT_TRUE(record.unknown());
        // The reconnect the lost answer sets off, inside the save's scope.
        ASSERT_TRUE(two.open(o, &err)) << err.toStdString();
        ASSERT_EQ(call(two, XT_LoginSrv, "login", ""), SocketConnection::CallResult::Ok);
        EXPECT_NE(handler->lastKey(), lost);
    }
    ASSERT_EQ(call(two, AA_CheckConn, "between", ""), SocketConnection::CallResult::Ok);
    EXPECT_NE(handler->lastKey(), lost);
    EXPECT_TRUE(record.unknown()) << "the calls between leave it";

    // Refused (the server's "done before", a stopped service): the clerk who saves once
    // more still sends the lost save's key, which the server refuses again if it was
    // carried out and runs if not.
    for (int i = 0; i < 2; ++i) {
        const NewRecordKey::Use save(record);
        ASSERT_EQ(call(two, AA_EditBill, "refuse", "一张，改过"), SocketConnection::CallResult::Ok)
            << err.toStdString();
        EXPECT_EQ(status, vendrel::E_FAIL_);
        EXPECT_EQ(handler->lastKey(), lost) << "refused " << i << ", the same save";
        EXPECT_TRUE(record.unknown()) << "refused: still not known";
    }
    {
        const NewRecordKey::Use save(record);
        ASSERT_EQ(call(two, AA_EditBill, "save", "一张，改过"), SocketConnection::CallResult::Ok) << err.toStdString();
        EXPECT_EQ(handler->lastKey(), lost) << "changed, the same save";
    }
    EXPECT_FALSE(record.unknown()) << "answered: spent";
    {
        const NewRecordKey::Use save(record);
        ASSERT_EQ(call(two, AA_EditBill, "refuse", "一张"), SocketConnection::CallResult::Ok);
        EXPECT_NE(handler->lastKey(), lost);
    }
    EXPECT_FALSE(record.unknown()) << "a save of its own refused keeps no key";
    {
        const NewRecordKey::Use save(record);
        ASSERT_EQ(call(two, AA_EditBill, "save", "一张，改过"), SocketConnection::CallResult::Ok);
        EXPECT_NE(handler->lastKey(), lost);
    }
    // Forgotten (the form turned to another record), a lost save's key is not sent again.
    {
        const NewRecordKey::Use save(record);
        ASSERT_EQ(call(two, AA_EditBill, "lose", "两张"), SocketConnection::CallResult::TransportError);
    }
    const QByteArray second = handler->lastKey();
    EXPECT_TRUE(record.unknown());
    record.forget();
    SocketConnection three;
    ASSERT_TRUE(three.open(o, &err)) << err.toStdString();
    {
        const NewRecordKey::Use save(record);
        ASSERT_EQ(call(three, AA_EditBill, "save", "三张"), SocketConnection::CallResult::Ok);
        EXPECT_NE(handler->lastKey(), second);
    }
    // Without keepAfterRefusals (a name added on the fly, where the next one typed is
    // another record), a refusal spends the key as an answer does.
    {
        NewRecordKey name;
        {
            const NewRecordKey::Use save(name);
            ASSERT_EQ(call(three, AA_EditBill, "lose", "一个名称"), SocketConnection::CallResult::TransportError);
        }
        ASSERT_TRUE(name.unknown());
        SocketConnection four;
        ASSERT_TRUE(four.open(o, &err)) << err.toStdString();
        const NewRecordKey::Use save(name);
        ASSERT_EQ(call(four, AA_EditBill, "refuse", "改过的名称"), SocketConnection::CallResult::Ok);
        EXPECT_FALSE(name.unknown()) << "refused: spent";
    }
}

// A key kept after its answers (a row of a file an import sends again): answered, lost or
// not, every later save carries the first save's key; forgotten, the next takes its own.
TEST(CallKeysTest, AKeyKeptAfterItsAnswersGoesWithEverySaveOfTheRecord)
{
    auto srv = std::make_unique<vendrel::testing::ServerThread>([] { return std::make_unique<KeyRecorder>(); });
    auto *handler = static_cast<KeyRecorder *>(srv->handler());
    SocketConnection::Options o;
    o.port = srv->port();
    o.keys = std::make_shared<CallKeys>();
    QString err;
    qint32 status = -1;
    SocketConnection c;
    ASSERT_TRUE(c.open(o, &err)) << err.toStdString();
    const auto save = [&](NewRecordKey &record, const QString &what) {
        const NewRecordKey::Use use(record);
        QVariantList args{what, QString()};
        return c.invoke(AA_EditBill, args, &status, &err);
    };

    NewRecordKey row;
    row.keepAfterAnswers();
    EXPECT_FALSE(row.unknown());
    ASSERT_EQ(save(row, "第一次"), SocketConnection::CallResult::Ok) << err.toStdString();
    const QByteArray first = handler->lastKey();
    ASSERT_EQ(first.size(), wire::kRequestKeyBytes);
    EXPECT_TRUE(row.unknown()) << "answered, kept";
    ASSERT_EQ(save(row, "第二次，改过"), SocketConnection::CallResult::Ok);
    EXPECT_EQ(handler->lastKey(), first);
    {
        NewRecordKey copy = row; // kept apart while the file stays loaded
        ASSERT_EQ(save(copy, "第三次"), SocketConnection::CallResult::Ok);
        EXPECT_EQ(handler->lastKey(), first);
    }
    row.forget();
    ASSERT_EQ(save(row, "另一行"), SocketConnection::CallResult::Ok);
    EXPECT_NE(handler->lastKey(), first);

    NewRecordKey record; // a form's: spent by its answer
    ASSERT_EQ(save(record, "一张"), SocketConnection::CallResult::Ok);
    EXPECT_FALSE(record.unknown());
}
