// SPDX-License-Identifier: GPL-3.0-or-later
// Enter in a linked widget moves the focus to the widget its link names, where the
// window would otherwise take Enter for its default button (and run its command on
// what is typed so far) or do nothing; a link that names no widget (null) swallows
// Enter and leaves the focus where it is. A widget that types through its focus proxy
// (a time box through its line edit) is watched there too. The chain watches the
// widgets' key presses and lives as long as its parent.
//
//   auto *enter = new EnterChain(this);
//   enter->chain({m_contact, m_phone, m_address, okButton});   // Enter on the button presses it
//   enter->link(m_type, [this] { return m_customer->isEnabled() ? m_customer : m_contact; });
#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <functional>

class QWidget;

namespace vendrel::widgets {

class EnterChain : public QObject {
public:
    using Next = std::function<QWidget *()>;
    explicit EnterChain(QObject *parent) : QObject(parent) {}
    void link(QWidget *from, QWidget *to);
    void link(QWidget *from, Next next);
    // Each widget of order to the one after it; the last is not linked.
    void chain(const QList<QWidget *> &order);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QHash<QObject *, Next> m_next;
    QHash<QObject *, QObject *> m_proxyOf; // a watched focus proxy -> its widget
};

} // namespace vendrel::widgets
