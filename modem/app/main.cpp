// SPDX-License-Identifier: GPL-3.0-or-later
// modem: the SMS agent program. `modem [--home DIR] [--headless] [--test-modem]`.
// One agent per home folder (a lock file); without a settings file the headless agent ends with 2, the
// windowed one asks for the settings; a settings file that cannot be read ends either with 1. SIGTERM and SIGINT let
// the command in progress end, then the program ends with 0. Exit codes: 0 stopped, 1 start-up failure, 2 no settings,
// 3 another agent (here, or a newer login of the account set's agent elsewhere).
#include "agent/settings.h"
#include "agentthread.h"

#ifdef VENDREL_MODEM_WINDOW
#include "client/common/messages.h"
#include "window.h"
#include <QApplication>
#endif

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileSystemWatcher>
#include <QLockFile>
#include <QSocketNotifier>
#include <QStandardPaths>

#include <csignal>
#include <cstdio>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace modem;

namespace {

const QString kAlreadyRunning = QStringLiteral("您已运行Pellock！");
const QString kNoSettings = QStringLiteral("配置文件不存在！");

int g_signalPipe[2] = {-1, -1};

void onSignal(int)
{
    const char b = 1;
    [[maybe_unused]] const ssize_t n = ::write(g_signalPipe[1], &b, 1);
}

// SIGTERM and SIGINT call `stop` on the main thread.
void installStopSignals(QCoreApplication &app, std::function<void()> stop)
{
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, g_signalPipe) != 0)
        return;
    auto *n = new QSocketNotifier(g_signalPipe[0], QSocketNotifier::Read, &app);
    QObject::connect(n, &QSocketNotifier::activated, &app, [stop = std::move(stop)] {
        char b;
        [[maybe_unused]] const ssize_t r = ::read(g_signalPipe[0], &b, 1);
        stop();
    });
    struct sigaction sa{};
    sa.sa_handler = onSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &sa, nullptr);
    ::sigaction(SIGINT, &sa, nullptr);
}

bool wantsHeadless(int argc, char **argv)
{
    for (int i = 1; i < argc; ++i)
        if (qstrcmp(argv[i], "--headless") == 0 || qstrcmp(argv[i], "--test-modem") == 0)
            return true;
    return qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")
        && qEnvironmentVariable("QT_QPA_PLATFORM").isEmpty();
}

void printLine(FILE *to, const QString &text)
{
    std::fprintf(to, "%s\n", text.toUtf8().constData());
    std::fflush(to);
}

// --test-modem: SIM, network and centre, a line each; 0 when all three are there.
int testModem(const AgentSettings &s)
{
    QString why;
    std::unique_ptr<QIODevice> port = app::openSerialPort(s.portName, &why);
    if (!port) {
        printLine(stderr, why);
        return 1;
    }
    GsmModem m(*port, s.modem);
    if (const QString error = m.start(); !error.isEmpty())
        printLine(stderr, QStringLiteral("短信猫启动失败：") + error);
    QStringList report;
    const bool ok = m.check(&report);
    for (const QString &l : report)
        printLine(stdout, l);
    return ok ? 0 : 1;
}

void printEvent(const QString &event)
{
    printLine(stdout, QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss ")) + event);
}

int runHeadless(QCoreApplication &app, const QString &home)
{
    std::unique_ptr<app::AgentThread> agent;
    bool stopping = false;
    int code = 0;
    int generation = 0; // which agent is the current one (an address may come back for a new one)
    const QString path = settingsPath(home);
    QByteArray runningOn; // the file's bytes the current agent was started on
    const auto fileBytes = [&path] {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    auto startAgent = [&] {
        runningOn = fileBytes();
        agent = std::make_unique<app::AgentThread>(loadSettings(home), printEvent);
        QObject::connect(agent.get(), &QThread::finished, &app, [&, mine = ++generation] {
            if (mine != generation)
                return; // an agent replaced by new settings
            code = agent->exitCode();
            app.quit();
        });
        agent->start();
    };
    // New settings apply without a restart of the program: the agent starts again with them. A save tells the
    // watcher more than once (the owner-only mode set, then the new file), and a start again on settings it
    // already runs on would log the agent in anew: after a newer agent of the set took over, that login
    // would take the set back from it.
    QFileSystemWatcher watcher({path});
    QObject::connect(&watcher, &QFileSystemWatcher::fileChanged, &app, [&] {
        if (!watcher.files().contains(path))
            watcher.addPath(path); // a file written anew leaves the watch
        // A file being written, or one that cannot be read, leaves the agent on the settings it has.
        if (stopping || !settingsExist(home) || !settingsReadable(home) || fileBytes() == runningOn)
            return;
        printEvent(QStringLiteral("设置已更改"));
        std::unique_ptr<app::AgentThread> old = std::move(agent);
        old->stopAgent();
        old->wait();
        old.reset();
        startAgent();
    });
    installStopSignals(app, [&] {
        stopping = true;
        if (agent)
            agent->stopAgent();
    });
    startAgent();
    app.exec();
    if (agent)
        agent->wait();
    return code;
}

} // namespace

int main(int argc, char **argv)
{
    ::umask(077);
    const bool headless = wantsHeadless(argc, argv);
    std::unique_ptr<QCoreApplication> app;
#ifdef VENDREL_MODEM_WINDOW
    if (!headless)
        app = std::make_unique<QApplication>(argc, argv);
#endif
    if (!app)
        app = std::make_unique<QCoreApplication>(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("modem"));

    QCommandLineParser cli;
    cli.setApplicationDescription(QStringLiteral("Vendrel SMS agent"));
    cli.addHelpOption();
    cli.addOption({QStringLiteral("home"), QStringLiteral("The agent's folder (modem.ini, journal)."), QStringLiteral("dir")});
    cli.addOption({QStringLiteral("headless"), QStringLiteral("Run without a window.")});
    cli.addOption({QStringLiteral("test-modem"), QStringLiteral("Check the modem's SIM, network and centre, then end.")});
    cli.process(*app);

    const QString home = QDir(cli.isSet(QStringLiteral("home"))
                                  ? cli.value(QStringLiteral("home"))
                                  : QDir::home().filePath(QStringLiteral(".config/Vendrel/modem")))
                             .absolutePath();
    QDir().mkpath(home);
    QLockFile lock(QDir(home).filePath(QStringLiteral("modem.lock")));
    // A start refused: said in a window when there is one, and on standard error.
    const auto refuseStart = [headless](const QString &why, int code) {
#ifdef VENDREL_MODEM_WINDOW
        if (!headless)
            vendrel::client::ShowMessage(nullptr, why);
#else
        (void)headless;
#endif
        printLine(stderr, why);
        return code;
    };
    if (!lock.tryLock(0))
        return refuseStart(kAlreadyRunning, 3);
    if (!settingsReadable(home))
        return refuseStart(kSettingsUnreadable + settingsPath(home), 1);
    if (!settingsExist(home) && headless) {
        printLine(stderr, kNoSettings);
        return 2;
    }
    if (cli.isSet(QStringLiteral("test-modem")))
        return testModem(loadSettings(home));
#ifdef VENDREL_MODEM_WINDOW
    if (!headless) {
        QApplication::setQuitOnLastWindowClosed(false);
        app::MainWindow w(home);
        installStopSignals(*app, [&w] { w.quitNow(); });
        w.start();
        app->exec();
        return w.exitCode();
    }
#endif
    return runHeadless(*app, home);
}
