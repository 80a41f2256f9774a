// The idle lock: the time since the operator's last keyboard or mouse input, taken
// from the desktop session where it tells it (so that work in another program counts)
// and from this program's own input otherwise; a timer (LockTM, every 10 s) reports
// when the idle limit of the account set's settings (sysidlemin, in minutes; below
// 1 = off) is reached.
#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <functional>
#include <optional>

namespace vendrel::client {

// The desktop session's idle time in milliseconds; nothing when the session does not
// tell it.
using DesktopIdleTime = std::function<std::optional<qint64>()>;

// The session's own source: GNOME's idle monitor on the session's D-Bus (X11 and
// Wayland), else the X11 screen-saver extension (libXss, loaded when present), else
// none. The first source that answers is kept.
DesktopIdleTime SessionIdleTime();

class IdleWatcher : public QObject {
    Q_OBJECT
public:
    explicit IdleWatcher(QObject *parent = nullptr);
    ~IdleWatcher() override;
    void setIdleMinutes(int minutes) { m_minutes = minutes; }
    int idleMinutes() const { return m_minutes; }
    // Input anywhere on the desktop counts when the source answers; this program's
    // input always counts.
    void setDesktopIdleTime(DesktopIdleTime source) { m_desktop = std::move(source); }
    qint64 idleSeconds() const;
    QTimer *lockTimer() { return &m_timer; } // LockTM
    // One test of the timer: emits idleLimitReached when the limit is reached.
    void check();
    // Tests: pretend the last input was ms ago.
    void setLastInputAgo(qint64 ms);

signals:
    void idleLimitReached();

protected:
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    QElapsedTimer m_clock;
    qint64 m_lastInput = 0;
    int m_minutes = 0;
    DesktopIdleTime m_desktop;
    QTimer m_timer;
};

} // namespace vendrel::client
