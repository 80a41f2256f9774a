// Round trips over loopback against the same work done in-process:
// AA_CheckConn, and a call that prepares 100 rows followed by fetching them from
// "DSPClt". Prints calls per second, p50 and p99 for both and the wire's cost. Then
// the fetch of a large page (100,000 rows by default) over the wire alone: the
// client's reading of the answer dominates it. The 100 rows are read twice: as rows of
// QVariant cells (as the print library and single-row reads take them) and by column
// (as every list and grid of the client reads a page). Every timed call must succeed;
// the targets (a bare call under 40 us p50, a call with 100 rows read as the lists read
// them under 400 us) print "met" or "MISSED". Last, the bare call again with every
// processor kept busy by a thread of lower priority, as another program busy on the
// server's machine keeps it: a thread of the wire that gives its processor away between
// two looks gets it back only after the busy one's time slice (target: under 200 us).
//
//   bench_wire [calls] [large rows]
#include "bench/benchserver.h"
#include "bench/benchutil.h"
#include "common/packetreader.h"
#include "common/process.h"
#include "common/protocol.h"
#include "platform/net/awake.h"
#include "platform/net/socketconnection.h"
#include "platform/testing/serverthread.h"
#include "server/core/dispatcher.h"
#include "server/core/frame.h"
#include "server/core/serverhost.h"
#include "server/core/session.h"

#include <QCborArray>
#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <functional>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace vendrel;
using namespace vendrel::server;

namespace {

using vendrel::bench::Figures;
using vendrel::bench::measure;

void print(const char *what, const Figures &wire, const Figures &local)
{
    std::printf("%-22s wire: %9.0f calls/s  p50 %7.1f us  p99 %7.1f us | in-process: %9.0f calls/s  p50 %7.1f us  p99 %7.1f us | "
                "wire adds %.1f us p50 (ratio %.1fx)\n",
                what, wire.perSecond, wire.p50us, wire.p99us, local.perSecond, local.p50us, local.p99us,
                wire.p50us - local.p50us, local.p50us > 0 ? wire.p50us / local.p50us : 0.0);
}

RowPacket rowsOf(int n)
{
    RowPacket p;
    p.fields = {{"goodsid", FieldType::Integer, 0}, {"goodsname", FieldType::String, 50},
                {"model", FieldType::String, 50}, {"price", FieldType::Decimal, 0}, {"billdate", FieldType::DateTime, 0}};
    p.rows.reserve(n);
    for (int i = 0; i < n; ++i)
        p.rows.append({qint64(i), QString::fromUtf8("海尔冰箱 BCD-%1").arg(200 + i), QStringLiteral("KFR-35GW/%1").arg(i),
                       1999.0 + i, QDateTime(QDate(2026, 12, 16), QTime(9, 0))});
    return p;
}

// The floor under any call on this machine: one byte sent over loopback TCP to a thread
// that sends it back, timed the same way as the calls. lookUs 0: both ends wait in a
// blocking read, and a bare call cannot be faster than the two wake-ups this takes;
// otherwise each end first looks for the byte that long, as the wire's ends do
// (platform/net/awake.h).
Figures loopbackRoundTrip(int n, int lookUs)
{
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    if (listener < 0 || ::bind(listener, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0 ||
        ::listen(listener, 1) != 0 || ::getsockname(listener, reinterpret_cast<sockaddr *>(&addr), &len) != 0)
        vendrel::bench::fail(QStringLiteral("no loopback socket for the round trip"));
    // One byte into b: looked for first, then waited for.
    const auto receive = [lookUs](int fd, char *b) {
        ssize_t r = -1;
        if (net::lookFor(lookUs, [&] {
                r = ::recv(fd, b, 16, MSG_DONTWAIT);
                return r >= 0 || (errno != EAGAIN && errno != EWOULDBLOCK);
            }))
            return r;
        return ::read(fd, b, 16);
    };
    std::thread echo([listener, receive] {
        const int c = ::accept(listener, nullptr, nullptr);
        const int one = 1;
        ::setsockopt(c, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        char b[16];
        while (receive(c, b) > 0)
            if (::write(c, b, 1) != 1)
                break;
        ::close(c);
    });
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    const int one = 1;
    if (s < 0 || ::connect(s, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0)
        vendrel::bench::fail(QStringLiteral("no loopback connection for the round trip"));
    ::setsockopt(s, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    const Figures f = measure(n, [s, receive] {
        char b[16] = {1};
        vendrel::bench::check(::write(s, b, 1) == 1 && receive(s, b) == 1, QStringLiteral("the loopback echo failed"));
    });
    ::close(s);
    echo.join();
    ::close(listener);
    return f;
}

} // namespace

int main(int argc, char **argv)
{
    prepareProcess();
    QCoreApplication app(argc, argv);
    const int n = argc > 1 ? std::max(100, atoi(argv[1])) : 20000;
    const int large = argc > 2 ? std::max(1000, atoi(argv[2])) : 100000;
    QTemporaryDir home;
    AppServer server(vendrel::bench::embeddedServer(home.path()));
    server.prepareSystemDatabase();

    // A stand-in read method that leaves 100 rows (or the large page) for the provider.
    const RowPacket rows = rowsOf(100);
    const RowPacket largeRows = rowsOf(large);
    MethodRegistry::instance().replace(AA_GetPrice, [&](CallContext &c) {
        c.session.queryClt = c.request(0).integer(0) == 2 ? largeRows : rows;
        return S_OK_;
    });

    vendrel::testing::ServerThread srv([&] { return std::make_unique<ServerHost>(server); });
    net::SocketConnection conn;
    net::SocketConnection::Options o;
    o.port = srv.port();
    QString err;
    if (!conn.open(o, &err)) {
        std::fprintf(stderr, "connect failed: %s\n", qPrintable(err));
        return 1;
    }

    Dispatcher local(server);
    Session session(server, 999999, QStringLiteral("127.0.0.1"), 1);
    session.objectCreated = true;

    // A call that failed would time a fault's road, not the call's.
    const auto call = [&](int dispid, QVariantList &args) { vendrel::bench::call(conn, dispid, args, QString()); };
    const auto fetch = [&](int rows) {
        const RowPacket p = vendrel::bench::fetchRows(conn, QString());
        vendrel::bench::check(p.rows.size() == rows, QStringLiteral("%1 rows came, not %2").arg(p.rows.size()).arg(rows));
    };

    std::printf("bench_wire: %d calls each, loopback TCP vs in-process dispatcher\n", n);
    vendrel::bench::printLoad();
    const Figures wCheck = measure(n, [&] {
        QVariantList args;
        call(AA_CheckConn, args);
    });
    const Figures lCheck = measure(n, [&] {
        QVariantList args;
        local.invoke(session, AA_CheckConn, args);
    });
    print("AA_CheckConn", wCheck, lCheck);
    // The wire's ends look for what comes as long as the client does for its answers.
    const int lookUs = net::SocketConnection::Options{}.answerLookUs;
    const Figures loop = loopbackRoundTrip(n, 0);
    std::printf("%-22s p50 %7.1f us  p99 %7.1f us | the bare call is %.2fx that\n", "loopback, blocking", loop.p50us,
                loop.p99us, loop.p50us > 0 ? wCheck.p50us / loop.p50us : 0.0);
    if (lookUs > 0) {
        const Figures looking = loopbackRoundTrip(n, lookUs);
        std::printf("%-22s p50 %7.1f us  p99 %7.1f us | the bare call is %.2fx that (both ends look %d us first)\n",
                    "loopback, looking", looking.p50us, looking.p99us,
                    looking.p50us > 0 ? wCheck.p50us / looking.p50us : 0.0, lookUs);
    } else {
        std::printf("the wire's ends do not look for what comes on this machine (fewer than four processors)\n");
    }

    const Figures wRows = measure(n / 4, [&] {
        QVariantList args{QVariantList{QStringLiteral("1")}};
        call(AA_GetPrice, args);
        fetch(100);
    });
    const Figures lRows = measure(n / 4, [&] {
        QVariantList args{QVariantList{QStringLiteral("1")}};
        local.invoke(session, AA_GetPrice, args);
        bool close;
        const QCborValue v = local.handle(session, QCborArray{4, QString::fromLatin1(kProviderClt)}, &close);
        (void)RowPacket::fromCbor(v.toArray().at(1));
    });
    print("call + 100-row packet", wRows, lRows);
    // The same call with its rows read by column, as the client's lists and grids read
    // a page.
    const Figures wColumns = measure(n / 4, [&] {
        QVariantList args{QVariantList{QStringLiteral("1")}};
        call(AA_GetPrice, args);
        const RowColumns c = vendrel::bench::fetchColumns(conn, QString());
        vendrel::bench::check(c.rowCount == 100, QStringLiteral("%1 rows came, not 100").arg(c.rowCount));
    });
    const Figures lColumns = measure(n / 4, [&] {
        QVariantList args{QVariantList{QStringLiteral("1")}};
        local.invoke(session, AA_GetPrice, args);
        bool close;
        const QCborValue v = local.handle(session, QCborArray{4, QString::fromLatin1(kProviderClt)}, &close);
        (void)ReadRowColumns(v.toArray().at(1).toCbor());
    });
    print("call + 100 rows, columns", wColumns, lColumns);
    // The same in one send, the rows' request behind the call, as the client's lists send
    // a page.
    const Figures wTogether = measure(n / 4, [&] {
        QVariantList args{QVariantList{QStringLiteral("1")}};
        const RowColumns c = vendrel::bench::callThenColumns(conn, AA_GetPrice, args, QStringLiteral("call + rows"));
        vendrel::bench::check(c.rowCount == 100, QStringLiteral("%1 rows came, not 100").arg(c.rowCount));
    });
    print("call + 100 rows, one send", wTogether, lColumns);

    const Figures wLarge = measure(20, [&] {
        QVariantList args{QVariantList{QStringLiteral("2")}};
        call(AA_GetPrice, args);
        fetch(large);
    });
    std::printf("call + %d-row packet   wire: p50 %7.1f ms  p99 %7.1f ms\n", large, wLarge.p50ms(), wLarge.p99ms());

    // Every processor this process may use busy with a thread of lower priority (nice 10).
    std::atomic<bool> stop{false};
    std::vector<std::thread> busy;
    for (int i = 0; i < net::usableProcessors(); ++i)
        busy.emplace_back([&stop] {
            setpriority(PRIO_PROCESS, pid_t(syscall(SYS_gettid)), 10);
            while (!stop.load(std::memory_order_relaxed)) {
            }
        });
    const Figures wBusy = measure(n / 4, [&] {
        QVariantList args;
        call(AA_CheckConn, args);
    });
    stop = true;
    for (std::thread &t : busy)
        t.join();
    std::printf("%-22s wire: p50 %7.1f us  p99 %7.1f us, every processor busy with a thread of lower priority\n",
                "AA_CheckConn, busy", wBusy.p50us, wBusy.p99us);

    vendrel::bench::target(QStringLiteral("bare call (AA_CheckConn) p50"), wCheck.p50us, 40, "us");
    vendrel::bench::target(QStringLiteral("call + 100 rows, one send, read by column p50"), wTogether.p50us, 400, "us");
    vendrel::bench::target(QStringLiteral("bare call, processors busy with lower-priority threads, p50"), wBusy.p50us,
                           200, "us");
    return 0;
}
