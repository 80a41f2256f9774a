#include "common/protocol.h"
#include "platform/net/socketconnection.h"
#include "platform/testing/serverthread.h"

#include <QCborArray>
#include <QThread>
#include <QtEndian>
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace vendrel;
using namespace vendrel::net;

namespace {

// Answers CreateObject, answers Invoke with status 0 and its first argument changed,
// and answers GetRecords with a small packet.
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
            args.append(QString("ignored")); // more than was sent: the client keeps its count
            args[0] = QString("seen");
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
            reply(QCborArray{4, packet}, false);
            return;
        }
        default:
            reply(wire::faultMessage("refused"), true);
        }
    }
};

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
    EXPECT_EQ(args[1].toInt(), 7);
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

TEST(WireTransport, IdleConnectionsAreClosedAndManyClientsAreServed)
{
    auto srv = startEcho(300);
    std::vector<std::unique_ptr<SocketConnection>> clients;
    SocketConnection::Options o;
    o.port = srv->port();
    QString err;
    for (int i = 0; i < 20; ++i) {
        clients.push_back(std::make_unique<SocketConnection>());
        ASSERT_TRUE(clients.back()->open(o, &err)) << err.toStdString();
    }
    EXPECT_EQ(srv->connectionCount(), 20);
    for (int i = 0; i < 50 && srv->connectionCount() > 0; ++i)
        QThread::msleep(50);
    EXPECT_EQ(srv->connectionCount(), 0);
    QVariantList args{1};
    qint32 status;
    EXPECT_EQ(clients[0]->invoke(AA_CheckConn, args, &status, &err), SocketConnection::CallResult::TransportError);
}
