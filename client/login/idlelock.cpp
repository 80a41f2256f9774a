/*
 * Works out how long the operator has gone without input and signals when the limit is reached.
 * IdleWatcher filters the application's events to stamp m_lastInput on its own clock, and check(),
 * run on each timeout of m_timer, compares the idle time with the limit. When a desktop source is
 * set, the shorter of the two idle times counts. SessionIdleTime builds such a source from two
 * probes, Mutter over D-Bus and libXss on X11. The constructor only sets the timer's interval;
 * starting it is left to the holder of lockTimer().
 */
#include "idlelock.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QEvent>
#include <QGuiApplication>
#include <QtGui/qguiapplication_platform.h>

#include <algorithm>
#include <dlfcn.h>

namespace vendrel::client {

namespace {

// GNOME's idle monitor (Mutter), which also sees input of Wayland programs.
std::optional<qint64> mutterIdleTime()
{
    if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
        return std::nullopt;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return std::nullopt;
    const QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.gnome.Mutter.IdleMonitor"), QStringLiteral("/org/gnome/Mutter/IdleMonitor/Core"),
        QStringLiteral("org.gnome.Mutter.IdleMonitor"), QStringLiteral("GetIdletime"));
    // Blocks the calling thread for at most 500 ms; a timeout comes back as an error reply and is
    // turned into no answer below.
    const QDBusMessage reply = bus.call(call, QDBus::Block, 500);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return std::nullopt;
    bool ok = false;
    const qint64 ms = reply.arguments().first().toLongLong(&ok);
    return ok && ms >= 0 ? std::optional<qint64>(ms) : std::nullopt;
}

// The X11 screen-saver extension, through libXss when the system has it (no build
// dependency: the library is looked up at run time).
struct XScreenSaverInfo {
    // Fields, order and types must match the struct of libXss, which writes through the pointer
    // given to query.
    unsigned long window;
    int state;
    int kind;
    unsigned long tilOrSince;
    unsigned long idle; // milliseconds
    unsigned long eventMask;
};
using QueryInfoFn = int (*)(void *display, unsigned long drawable, XScreenSaverInfo *info);
using RootWindowFn = unsigned long (*)(void *display);

std::optional<qint64> x11IdleTime()
{
    static QueryInfoFn query = nullptr;
    static RootWindowFn root = nullptr;
    static bool looked = false;
    // Looked up once per process, and a failed lookup is not repeated. The libraries stay open,
    // since the two pointers refer into them.
    if (!looked) {
        looked = true;
        if (void *xss = dlopen("libXss.so.1", RTLD_LAZY | RTLD_LOCAL))
            query = reinterpret_cast<QueryInfoFn>(dlsym(xss, "XScreenSaverQueryInfo"));
        if (void *x11 = dlopen("libX11.so.6", RTLD_LAZY | RTLD_LOCAL))
            root = reinterpret_cast<RootWindowFn>(dlsym(x11, "XDefaultRootWindow"));
    }
    if (!query || !root || !qGuiApp)
        return std::nullopt;
    // Null when Qt does not run on its X11 platform, for instance under Wayland.
    auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    void *display = x11 ? static_cast<void *>(x11->display()) : nullptr;
    if (!display)
        return std::nullopt;
    XScreenSaverInfo info{};
    if (!query(display, root(display), &info))
        return std::nullopt;
    return qint64(info.idle);
}

} // namespace

DesktopIdleTime SessionIdleTime()
{
    // 0: not decided yet, 1: Mutter, 2: X11, 3: none.
    return [source = 0]() mutable -> std::optional<qint64> {
        // Once a source has answered, only that one is asked: if Mutter fails later, the result is
        // nothing and X11 is not tried.
        if (source == 0 || source == 1)
            if (const auto ms = mutterIdleTime()) {
                source = 1;
                return ms;
            }
        if (source == 0 || source == 2)
            if (const auto ms = x11IdleTime()) {
                source = 2;
                return ms;
            }
        // Neither answered on the first call, so both stay switched off for this function object.
        if (source == 0)
            source = 3;
        return std::nullopt;
    };
}

IdleWatcher::IdleWatcher(QObject *parent) : QObject(parent)
{
    // With m_lastInput at 0, the creation of the watcher counts as the first input.
    m_clock.start();
    m_timer.setInterval(10000);
    connect(&m_timer, &QTimer::timeout, this, &IdleWatcher::check);
    if (QCoreApplication::instance())
        QCoreApplication::instance()->installEventFilter(this);
}

IdleWatcher::~IdleWatcher()
{
    if (QCoreApplication::instance())
        QCoreApplication::instance()->removeEventFilter(this);
}

qint64 IdleWatcher::idleSeconds() const
{
    const qint64 own = (m_clock.elapsed() - m_lastInput) / 1000;
    if (!m_desktop)
        return own;
    const std::optional<qint64> desktop = m_desktop();
    // With 900 s without input here and 20000 ms reported by the desktop, the result is 20.
    return desktop ? std::min(own, *desktop / 1000) : own;
}

void IdleWatcher::setLastInputAgo(qint64 ms) { m_lastInput = m_clock.elapsed() - ms; }

void IdleWatcher::check()
{
    if (m_minutes < 1)
        return;
    // A limit of 5 minutes is reached at 300 s. The signal repeats on each check while the idle
    // time stays above it.
    if (idleSeconds() >= qint64(m_minutes) * 60)
        emit idleLimitReached();
}

bool IdleWatcher::eventFilter(QObject *o, QEvent *e)
{
    switch (e->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::TouchBegin:
        m_lastInput = m_clock.elapsed();
        break;
    default:
        break;
    }
    // Events are only observed and go on to their receivers.
    return QObject::eventFilter(o, e);
}

} // namespace vendrel::client
