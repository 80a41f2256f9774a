#include "idlelock.h"

#include <QCoreApplication>
#include <QEvent>

namespace vendrel::client {

IdleWatcher::IdleWatcher(QObject *parent) : QObject(parent)
{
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

qint64 IdleWatcher::idleSeconds() const { return (m_clock.elapsed() - m_lastInput) / 1000; }

void IdleWatcher::setLastInputAgo(qint64 ms) { m_lastInput = m_clock.elapsed() - ms; }

void IdleWatcher::check()
{
    if (m_minutes < 1)
        return;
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
    return QObject::eventFilter(o, e);
}

} // namespace vendrel::client
