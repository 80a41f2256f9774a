// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/widgets/busycursor.h"

#include <QCursor>
#include <QGuiApplication>
#include <QThread>

namespace vendrel::widgets {

namespace {
bool onGuiThread()
{
    const auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance());
    return app && QThread::currentThread() == app->thread();
}
} // namespace

BusyCursor::BusyCursor()
{
    if (!onGuiThread())
        return;
    QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    // Remembered so that the destructor pops only a cursor this guard pushed; an extra restore
    // would take down an outer guard's.
    m_set = true;
}

BusyCursor::~BusyCursor()
{
    if (m_set)
        QGuiApplication::restoreOverrideCursor();
}

CursorStepAside::CursorStepAside()
{
    if (!onGuiThread())
        return;
    while (const QCursor *c = QGuiApplication::overrideCursor()) {
        // Copied first, because restoreOverrideCursor() destroys the cursor c points to.
        m_taken.append(*c);
        QGuiApplication::restoreOverrideCursor();
    }
}

CursorStepAside::~CursorStepAside()
{
    // The top cursor is first in m_taken, so with [B, A] going backwards pushes A, then B on top.
    for (auto it = m_taken.crbegin(); it != m_taken.crend(); ++it)
        QGuiApplication::setOverrideCursor(*it);
}

} // namespace vendrel::widgets
