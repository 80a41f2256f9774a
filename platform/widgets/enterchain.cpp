// SPDX-License-Identifier: GPL-3.0-or-later
#include "enterchain.h"

#include <QKeyEvent>
#include <QPointer>
#include <QWidget>

namespace vendrel::widgets {

void EnterChain::link(QWidget *from, QWidget *to)
{
    // Cleared by Qt when the target is destroyed, so the link then yields null instead of a
    // dangling pointer.
    QPointer<QWidget> target(to);
    link(from, [target] { return target.data(); });
}

void EnterChain::link(QWidget *from, Next next)
{
    // Linking a widget again only replaces its target. The focus proxy is read at the first link,
    // so it must be set before that.
    if (!m_next.contains(from)) {
        from->installEventFilter(this);
        if (QWidget *proxy = from->focusProxy(); proxy && !m_proxyOf.contains(proxy)) {
            proxy->installEventFilter(this);
            m_proxyOf.insert(proxy, from);
        }
    }
    m_next.insert(from, std::move(next));
}

void EnterChain::chain(const QList<QWidget *> &order)
{
    for (qsizetype i = 0; i + 1 < order.size(); ++i)
        link(order[i], order[i + 1]);
}

bool EnterChain::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // Key presses in a proxy count for its widget: m_proxyOf turns the line edit into the
            // time box before m_next is searched.
            QObject *from = m_proxyOf.value(watched, watched);
            if (auto it = m_next.constFind(from); it != m_next.constEnd()) {
                if (QWidget *next = (*it)())
                    next->setFocus(Qt::TabFocusReason);
                return true;
            }
        }
    }
    return QObject::eventFilter(watched, event);
}

} // namespace vendrel::widgets
