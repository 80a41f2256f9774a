// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/widgets/busycursor.h"

#include <QCursor>
#include <QGuiApplication>
#include <QThread>

namespace vendrel::widgets {

BusyCursor::BusyCursor()
{
    const auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance());
    if (!app || QThread::currentThread() != app->thread())
        return;
    QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    m_set = true;
}

BusyCursor::~BusyCursor()
{
    if (m_set)
        QGuiApplication::restoreOverrideCursor();
}

} // namespace vendrel::widgets
