// VendrelSrv: the application server. With a display it shows its main window and a
// tray icon; without one (or with --headless) it runs as a plain service: settings
// from srvlocal.db, config.ini and the command line, a clean stop on SIGTERM or
// SIGINT. One server per folder (a lock file in it).
//
// A stop interrupts the statements that are running and waits kStopWaitMs for the
// calls to end; a call that still has not ended then does not hold the process.
#include "common/process.h"
#include "server/admin/hostruntime.h"
#include "server/core/admission.h"
#include "server/core/appserver.h"
#include "server/core/localconfig.h"
#include "server/core/passwords.h"
#include "server/core/serverhost.h"

#ifdef VENDREL_SERVER_WINDOW
#include "server/admin/ui/mainwindow.h"
#include <QApplication>
#endif

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSocketNotifier>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace vendrel;
using namespace vendrel::server;
using namespace vendrel::server::admin;

namespace {
constexpr int kStopWaitMs = 5000;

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

// Every connection takes a descriptor: take all the system allows this process.
void raiseDescriptorLimit()
{
    rlimit r{};
    if (getrlimit(RLIMIT_NOFILE, &r) == 0 && r.rlim_cur < r.rlim_max) {
        r.rlim_cur = r.rlim_max;
        setrlimit(RLIMIT_NOFILE, &r);
    }
}

// Ends the process when calls outlived the stop's wait.
int finish(bool callsEnded, int rc)
{
    if (callsEnded)
        return rc;
    std::fprintf(stderr, "VendrelSrv: calls were still running %d ms after the stop; ending without them\n", kStopWaitMs);
    std::fflush(stderr);
    std::fflush(stdout);
    std::_Exit(rc);
}

bool wantsHeadless(int argc, char **argv)
{
    for (int i = 1; i < argc; ++i)
        if (qstrcmp(argv[i], "--headless") == 0 || qstrcmp(argv[i], "-headless") == 0
            || qstrncmp(argv[i], "--sms-agent-key", 15) == 0)
            return true;
#ifdef VENDREL_SERVER_WINDOW
    return qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")
        && qEnvironmentVariable("QT_QPA_PLATFORM").isEmpty();
#else
    return true;
#endif
}

// The account set this start made, with its generated password. Told also when the
// start then fails (at the port): the set stays, and no later start makes or shows it again.
void reportFirstSet(const FirstSet &first)
{
    if (first.created) {
        std::fprintf(stdout, "Created the account set %s; administrator %s", qPrintable(first.accountName),
                     qPrintable(first.adminLogin));
        if (first.passwordGenerated)
            std::fprintf(stdout, ", password %s (shown only now; change it after the first login)",
                         qPrintable(first.adminPassword));
        std::fprintf(stdout, "\n");
        std::fflush(stdout);
    } else if (!first.error.isEmpty()) {
        std::fprintf(stderr, "VendrelSrv: the first account set was not created: %s\n", qPrintable(first.error));
    }
}

// --sms-agent-key: a new random key for the SMS agent of the account set, printed once;
// srvlocal.db keeps only its hash (a new key replaces the old). A running server takes
// it at the agent's next login.
int makeSmsAgentKey(const QString &home, const QString &accountName)
{
    if (accountName.trimmed().isEmpty()) {
        std::fprintf(stderr, "VendrelSrv: --sms-agent-key needs the account set's name\n");
        return 1;
    }
    try {
        passwords::init();
        const QString key = passwords::randomToken(24);
        LocalConfig(home).saveSmsAgentKeyHash(accountName.trimmed(), passwords::hash(key));
        std::fprintf(stdout, "SMS agent key of %s (shown only now): %s\n", qPrintable(accountName.trimmed()),
                     qPrintable(key));
        return 0;
    } catch (const std::exception &e) {
        std::fprintf(stderr, "VendrelSrv: the SMS agent key was not made: %s\n", e.what());
        return 1;
    }
}

// "/REGSERVER" and "/UNREGSERVER" (any case, '/' or '-'): nothing to register on
// this platform; the program ends at once as it always did with them.
bool registrationSwitch(int argc, char **argv)
{
    for (int i = 1; i < argc; ++i) {
        const QString a = QString::fromLocal8Bit(argv[i]).toUpper();
        if (a == QLatin1String("/REGSERVER") || a == QLatin1String("-REGSERVER") || a == QLatin1String("/UNREGSERVER")
            || a == QLatin1String("-UNREGSERVER"))
            return true;
    }
    return false;
}
} // namespace

int main(int argc, char **argv)
{
    vendrel::prepareProcess();
    // The databases hold password hashes and the whole business: whatever the server
    // creates (databases, backups, pictures, logs) is for its own user only.
    ::umask(077);
    if (registrationSwitch(argc, argv))
        return 0;
    raiseDescriptorLimit();
    const bool headless = wantsHeadless(argc, argv);
    std::unique_ptr<QCoreApplication> app;
#ifdef VENDREL_SERVER_WINDOW
    if (!headless)
        app = std::make_unique<QApplication>(argc, argv);
#endif
    if (!app)
        app = std::make_unique<QCoreApplication>(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("VendrelSrv"));

    QCommandLineParser cli;
    cli.setApplicationDescription(QStringLiteral("Vendrel application server"));
    cli.addHelpOption();
    cli.addOption({QStringLiteral("headless"), QStringLiteral("Run without a window.")});
    cli.addOption({QStringLiteral("home"), QStringLiteral("The server's folder (settings, ErrorLog, data)."), QStringLiteral("dir")});
    cli.addOption({QStringLiteral("port"), QStringLiteral("TCP port (default: srvlocal.db, else 3002; 0: any free port)."),
                   QStringLiteral("port")});
    cli.addOption({QStringLiteral("listen"), QStringLiteral("Address to listen on (default: all)."), QStringLiteral("address")});
    cli.addOption({QStringLiteral("admin-password-file"),
                   QStringLiteral("File holding the first administrator's password for the account set created on the first "
                                  "start (also VENDREL_ADMIN_PASSWORD); without it a password is generated and printed once."),
                   QStringLiteral("file")});
    cli.addOption({QStringLiteral("sms-agent-key"),
                   QStringLiteral("Make a new key for the SMS agent of the account set, print it once and end."),
                   QStringLiteral("account set")});
    cli.process(*app);

    const QString home = QDir(cli.isSet(QStringLiteral("home")) ? cli.value(QStringLiteral("home"))
                                                                 : QCoreApplication::applicationDirPath()).absolutePath();
    if (cli.isSet(QStringLiteral("sms-agent-key")))
        return makeSmsAgentKey(home, cli.value(QStringLiteral("sms-agent-key")));
    SingleInstance instance(home);
    if (!instance.acquired()) {
        // Another server runs on this folder: end without touching it.
        if (instance.heldElsewhere()) {
            if (headless)
                std::fprintf(stderr, "VendrelSrv: already running in %s\n", qPrintable(home));
            return 3;
        }
        std::fprintf(stderr, "VendrelSrv: cannot make %s (is the folder writable?)\n", qPrintable(instance.lockPath()));
        return 1;
    }

    HostRuntime::Options opt;
    opt.home = home;
    if (cli.isSet(QStringLiteral("port"))) {
        bool ok = false;
        const uint p = cli.value(QStringLiteral("port")).toUInt(&ok);
        if (!ok || p > 65535) {
            std::fprintf(stderr, "VendrelSrv: --port must be 0-65535\n");
            return 1;
        }
        opt.port = quint16(p);
    }
    if (cli.isSet(QStringLiteral("listen"))) {
        // An address that does not parse is the null address, on which the socket
        // listens on every interface: a typo would open the server to all networks.
        const QHostAddress listen(cli.value(QStringLiteral("listen")));
        if (listen.isNull()) {
            std::fprintf(stderr, "VendrelSrv: --listen must be an IP address, not %s\n",
                         qPrintable(cli.value(QStringLiteral("listen"))));
            return 1;
        }
        opt.listen = listen;
    }
    opt.adminPassword = qEnvironmentVariable("VENDREL_ADMIN_PASSWORD");
    if (cli.isSet(QStringLiteral("admin-password-file"))) {
        QFile f(cli.value(QStringLiteral("admin-password-file")));
        if (!f.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "VendrelSrv: cannot read %s\n", qPrintable(f.fileName()));
            return 1;
        }
        opt.adminPassword = QString::fromUtf8(f.readLine()).trimmed();
    }
    // The login stage of every connection.
    opt.installLoginGate = [](Dispatcher &d) { installLoginAdmission(d); };
    opt.loginAdmission = [](Session &s, int dispid) { return admitCall(s, dispid); };
    opt.checkUpdates = !headless;

#ifdef VENDREL_SERVER_WINDOW
    if (!headless) {
        QApplication::setQuitOnLastWindowClosed(false);
        ui::MainWindow w(opt);
        if (!w.startServer())
            return w.exitCode();
        installStopSignals(*app);
        const int rc = app->exec();
        return finish(w.runtime().stop(kStopWaitMs), rc);
    }
#endif

    HostRuntime runtime(opt);
    // What the start is doing (the upgrade of a large set runs for minutes, step by
    // step), as the window's balloons tell it.
    QObject::connect(&runtime, &HostRuntime::progress, [](const QString &text) {
        std::fprintf(stdout, "%s\n", qPrintable(text));
        std::fflush(stdout);
    });
    const bool started = runtime.start();
    reportFirstSet(runtime.firstSet());
    for (const QString &problem : upgradeProblems(runtime.upgradeReport()))
        std::fprintf(stderr, "VendrelSrv: %s\n", qPrintable(problem));
    if (!started) {
        switch (runtime.failure()) {
        case HostRuntime::Failure::Port:
            std::fprintf(stderr, "%s (%s)\n", "通讯端口错误，请先关闭其他使用该端口的程序！", qPrintable(runtime.error()));
            return 2;
        case HostRuntime::Failure::SystemDatabase:
            std::fprintf(stderr, "VendrelSrv: the system database cannot be opened: %s\n", qPrintable(runtime.error()));
            return 1;
        default:
            std::fprintf(stderr, "VendrelSrv: %s\n", qPrintable(runtime.error()));
            return 1;
        }
    }
    installStopSignals(*app);
    std::fprintf(stdout, "VendrelSrv listening on port %u, data in %s\n", unsigned(runtime.port()), qPrintable(home));
    std::fflush(stdout);
    const int rc = app->exec();
    return finish(runtime.stop(kStopWaitMs), rc);
}
