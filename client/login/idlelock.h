// The idle lock: an application-wide filter notes the time of the last keyboard or
// mouse input; a timer (LockTM, every 10 s) reports when the idle limit of the
// account set's settings (sysidlemin, in minutes; below 1 = off) is reached.
#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

namespace vendrel::client {

class IdleWatcher : public QObject {
    Q_OBJECT
public:
    explicit IdleWatcher(QObject *parent = nullptr);
    ~IdleWatcher() override;
    void setIdleMinutes(int minutes) { m_minutes = minutes; }
    int idleMinutes() const { return m_minutes; }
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
    QTimer m_timer;
};

} // namespace vendrel::client
