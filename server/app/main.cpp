// VendrelSrv: the application server. Without a display (or with --headless) it runs
// as a plain service: settings from srvlocal.db and the command line, a clean stop on
// SIGTERM or SIGINT.
#include "server/core/appserver.h"
#include "server/core/localconfig.h"
#include "server/core/serverhost.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QSocketNotifier>
#include <csignal>
#include <cstdio>
#include <sys/socket.h>
#include <unistd.h>

using namespace vendrel;
using namespace vendrel::server;

namespace {
int g_signalFd[2] = {-1, -1};

void onSignal(int)
{
    const char c = 1;
    [[maybe_unused]] auto n = ::write(g_signalFd[0], &c, 1);
}

void installStopSignals(QCoreApplication &app)
{
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, g_signalFd) != 0)
        return;
    auto *n = new QSocketNotifier(g_signalFd[1], QSocketNotifier::Read, &app);
    QObject::connect(n, &QSocketNotifier::activated, &app, [&app] { app.quit(); });
    struct sigaction sa {};
    sa.sa_handler = onSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGINT, &sa, nullptr);
}
} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("VendrelSrv"));

    QCommandLineParser cli;
    cli.setApplicationDescription(QStringLiteral("Vendrel application server"));
    cli.addHelpOption();
    cli.addOption({QStringLiteral("headless"), QStringLiteral("Run without a window.")});
    cli.addOption({QStringLiteral("home"), QStringLiteral("The server's folder (settings, ErrorLog, data)."), QStringLiteral("dir")});
    cli.addOption({QStringLiteral("port"), QStringLiteral("TCP port (default: srvlocal.db, else 3002)."), QStringLiteral("port")});
    cli.addOption({QStringLiteral("listen"), QStringLiteral("Address to listen on (default: all)."), QStringLiteral("address")});
    cli.process(app);

    const QString home = QDir(cli.isSet(QStringLiteral("home")) ? cli.value(QStringLiteral("home"))
                                                                 : QCoreApplication::applicationDirPath()).absolutePath();
    ServerOptions opt;
    opt.home = home;
    try {
        LocalConfig local(home);
        std::optional<DbConfig> dbc = local.dbConfig();
        if (!dbc) {
            // First start: the embedded database in <home>/data.
            dbc = DbConfig{};
            local.saveDbConfig(*dbc);
        }
        opt.dbServer = local.serverLogin(*dbc);
        opt.port = quint16(local.srvConfig().port);
    } catch (const db::DbError &e) {
        std::fprintf(stderr, "VendrelSrv: cannot read %s/srvlocal.db: %s\n", qPrintable(home), qPrintable(e.text()));
        return 1;
    }
    if (cli.isSet(QStringLiteral("port")))
        opt.port = quint16(cli.value(QStringLiteral("port")).toUInt());

    AppServer server(opt);
    try {
        server.prepareSystemDatabase();
    } catch (const db::DbError &e) {
        server.errorLog().write(20002, e.text());
        std::fprintf(stderr, "VendrelSrv: the system database cannot be opened: %s\n", qPrintable(e.text()));
        return 1;
    }

    ServerHost host(server);
    QString err;
    const QHostAddress address = cli.isSet(QStringLiteral("listen")) ? QHostAddress(cli.value(QStringLiteral("listen")))
                                                                      : QHostAddress(QHostAddress::Any);
    if (!host.listen(address, opt.port, &err)) {
        std::fprintf(stderr, "%s (%s)\n", "通讯端口错误，请先关闭其他使用该端口的程序！", qPrintable(err));
        return 2;
    }
    installStopSignals(app);
    std::fprintf(stdout, "VendrelSrv listening on port %u, data in %s\n", unsigned(host.port()), qPrintable(home));
    std::fflush(stdout);
    const int rc = app.exec();
    host.stop();
    return rc;
}
