// SPDX-License-Identifier: GPL-3.0-or-later
// What hostile clients can make the server hold, with the server's own limits on a
// loopback port: a connection before login that asks for rows and never reads them,
// a logged-in one pipelining 13-byte row requests, 16 unfinished 60 MiB frames and a
// flood of connections that never log in. Prints the process's resident memory and
// descriptors after each, and how long an honest call takes meanwhile.
#include "bench/benchserver.h"
#include "common/process.h"
#include "common/protocol.h"
#include "platform/net/socketconnection.h"
#include "server/core/frame.h"
#include "server/core/serverhost.h"

#include <QCborArray>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <QtEndian>
#include <arpa/inet.h>
#include <cstdio>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

using namespace vendrel;
using namespace vendrel::server;

namespace {

constexpr double kMiB = 1024.0 * 1024.0;

qint64 residentBytes()
{
    QFile f(QStringLiteral("/proc/self/statm"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    return f.readAll().split(' ').value(1).toLongLong() * ::sysconf(_SC_PAGESIZE);
}

int openDescriptors() { return int(QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::Files | QDir::System).size()); }

int rawConnect(quint16 port, quint32 from = INADDR_LOOPBACK)
{
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = htonl(from);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr *>(&local), sizeof local) != 0
        || ::connect(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0) {
        if (fd >= 0)
            ::close(fd);
        return -1;
    }
    return fd;
}

// Sends for up to ms what the socket takes; answers the bytes sent.
qint64 pour(int fd, const QByteArray &data, int ms)
{
    QElapsedTimer t;
    t.start();
    qint64 sent = 0;
    while (sent < data.size() && t.elapsed() < ms) {
        const ssize_t n = ::send(fd, data.constData() + sent, size_t(data.size() - sent), MSG_DONTWAIT | MSG_NOSIGNAL);
        if (n > 0)
            sent += n;
        else
            QThread::msleep(5);
    }
    return sent;
}

bool call(net::SocketConnection &c, int dispid, QVariantList args)
{
    qint32 st = -1;
    QString err;
    return c.invoke(dispid, args, &st, &err) == net::SocketConnection::CallResult::Ok;
}

struct Baseline {
    qint64 rss = residentBytes();
    int fds = openDescriptors();
};

// An honest logged-in client's call, timed.
double honestCallMs(net::SocketConnection &c)
{
    QElapsedTimer t;
    t.start();
    // The limits hold hostile clients back, never the honest one.
    vendrel::bench::check(call(c, AA_CheckConn, {}), QStringLiteral("the honest client's call failed"));
    return double(t.nsecsElapsed()) / 1e6;
}

void report(const char *what, const Baseline &b, net::SocketConnection &honest, const QString &extra = {})
{
    std::printf("%-44s memory %+8.1f MiB  descriptors %+6d  honest call %7.2f ms  %s\n", what,
                (residentBytes() - b.rss) / kMiB, openDescriptors() - b.fds, honestCallMs(honest), qPrintable(extra));
    std::fflush(stdout);
}

} // namespace

int main(int argc, char **argv)
{
    prepareProcess();
    QCoreApplication app(argc, argv);
    rlimit r{};
    getrlimit(RLIMIT_NOFILE, &r);
    r.rlim_cur = r.rlim_max;
    setrlimit(RLIMIT_NOFILE, &r);

    QTemporaryDir home;
    AppServer server(vendrel::bench::embeddedServer(home.path()));
    server.prepareSystemDatabase();
    // The connection check logs the operator in, as a finished login would; a read
    // method leaves 100 rows for the provider.
    MethodRegistry::instance().replace(AA_CheckConn, [](CallContext &c) {
        c.session.stage = Session::Stage::OperatorIn;
        return S_OK_;
    });
    RowPacket rows;
    rows.fields = {{"goodsid", FieldType::Integer, 0}, {"name", FieldType::String, 50}};
    for (int i = 0; i < 100; ++i)
        rows.rows.append({qint64(i), QStringLiteral("海尔冰箱 BCD-%1").arg(i)});
    MethodRegistry::instance().replace(AA_GetPrice, [&rows](CallContext &c) {
        c.session.queryClt = rows;
        return S_OK_;
    });

    ServerHost host(server);
    QString err;
    if (!host.listen(QHostAddress::LocalHost, 0, &err)) {
        std::fprintf(stderr, "listen: %s\n", qPrintable(err));
        return 1;
    }
    const quint16 port = host.port();
    const net::ServingLimits l = host.servingLimits();
    std::printf("bench_limits: %d workers; limits: %d connections, %d per address, login within %d s, frames before "
                "login %lld bytes, request budget %lld MiB, unsent answers %lld KiB\n",
                host.workerCount(), l.maxConnections, l.maxPerAddress, l.openingMs / 1000, l.openingFrame,
                l.requestBudget / (1024 * 1024), l.maxUnsent / 1024);
    net::SocketConnection honest;
    net::SocketConnection::Options o;
    o.port = port;
    if (!honest.open(o, &err) || !call(honest, AA_CheckConn, {})) {
        std::fprintf(stderr, "connect: %s\n", qPrintable(err));
        return 1;
    }

    const auto frame = [](const QCborValue &v) { return wire::encodeFrame(v); };
    const QByteArray hello = frame(QCborArray{1, QString::fromLatin1(kProgId)});
    const QByteArray logIn = frame(QCborArray{2, int(AA_CheckConn), QCborArray{}});
    // The opening calls, then 300,000 13-byte requests for the rows of provider, never read.
    const auto neverRead = [&](const char *what, const QByteArray &opening, const char *provider) {
        const Baseline b;
        const int fd = rawConnect(port);
        QByteArray req = hello + opening;
        const QByteArray ask = frame(QCborArray{4, QString::fromLatin1(provider)});
        for (int i = 0; i < 300000; ++i)
            req += ask;
        const qint64 sent = pour(fd, req, 3000);
        report(what, b, honest, QStringLiteral("%1 of %2 KiB taken").arg(sent / 1024).arg(req.size() / 1024));
        ::close(fd);
    };
    // Before login: the account-set list.
    neverRead("before login, never reading",
              frame(QCborArray{2, int(XT_CheckSrvState), QCborArray{QCborArray{QString()}, QCborValue()}})
                  + frame(QCborArray{2, int(XT_LoginSrv), QCborArray{0}}),
              kProviderSrv);
    // Logged in: 100 rows.
    neverRead("logged in, pipelining row requests",
              logIn + frame(QCborArray{2, int(AA_GetPrice), QCborArray{QCborArray{QStringLiteral("1")}}}), kProviderClt);
    {
        // Logged in: 16 frames announcing 60 MiB each, sent as far as the server takes them.
        const Baseline b;
        std::vector<int> fds;
        QByteArray len(4, Qt::Uninitialized);
        qToBigEndian<quint32>(60u * 1024 * 1024, len.data());
        const QByteArray body = hello + logIn + len + QByteArray(60 * 1024 * 1024 - 1, 'x');
        qint64 sent = 0;
        for (int i = 0; i < 16; ++i) {
            fds.push_back(rawConnect(port));
            sent += pour(fds.back(), body, 300);
        }
        report("16 unfinished 60 MiB frames", b, honest, QStringLiteral("%1 MiB taken").arg(sent / (1024 * 1024)));
        for (int fd : fds)
            ::close(fd);
    }
    {
        // 3000 connections that never log in, from 30 addresses.
        const Baseline b;
        std::vector<int> fds;
        int refused = 0, failed = 0, ended = 0;
        QElapsedTimer t;
        t.start();
        for (int i = 0; i < 3000; ++i) {
            const int fd = rawConnect(port, INADDR_LOOPBACK + quint32(i % 30));
            if (fd < 0)
                ++failed;
            else
                fds.push_back(fd);
        }
        // The server takes its time to answer them all: count until the count stands.
        for (int last = -1, same = 0; same < 5; QThread::msleep(200)) {
            refused = ended = 0;
            for (int fd : fds) {
                char c;
                const ssize_t n = ::recv(fd, &c, 1, MSG_DONTWAIT | MSG_PEEK);
                refused += n > 0 ? 1 : 0;
                ended += n == 0 ? 1 : 0; // closed without a word: the login time is over
            }
            same = refused == last ? same + 1 : 0;
            last = refused;
        }
        const int clientFds = int(fds.size());
        std::printf("%-44s memory %+8.1f MiB  server descriptors %+6d  honest call %7.2f ms  %d refused with a fault, "
                    "%d closed at the login time, %d could not connect, in %.1f s\n",
                    "3000 connections that never log in", (residentBytes() - b.rss) / kMiB,
                    openDescriptors() - b.fds - clientFds, honestCallMs(honest), refused, ended, failed,
                    t.elapsed() / 1000.0);
        for (int fd : fds)
            ::close(fd);
    }
    host.stop();
    return 0;
}
