// SPDX-License-Identifier: GPL-3.0-or-later
#include "client/admin/adminforms.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>

namespace vendrel::client::admin {

namespace {

// Enter or Return on a focused button that is no default button clicks it: Qt leaves
// such a key to the dialog, which finds no default button and drops it.
class EnterClicks : public QObject {
public:
    explicit EnterClicks(QPushButton *b) : QObject(b), m_button(b) {}

    bool eventFilter(QObject *o, QEvent *e) override
    {
        if (o != m_button || e->type() != QEvent::KeyPress)
            return false;
        const auto *k = static_cast<QKeyEvent *>(e);
        const bool enter = k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter;
        if (!enter || (k->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier || !m_button->isEnabled())
            return false;
        m_button->click();
        return true;
    }

private:
    QPushButton *m_button;
};

} // namespace

QPushButton *dialogButton(const QString &caption, const QString &objectName, QWidget *parent)
{
    auto *b = new QPushButton(caption, parent);
    b->setObjectName(objectName);
    b->setAutoDefault(false);
    b->installEventFilter(new EnterClicks(b));
    return b;
}

QHBoxLayout *buttonRow(std::initializer_list<QWidget *> buttons)
{
    auto *row = new QHBoxLayout;
    row->addStretch();
    for (QWidget *b : buttons)
        row->addWidget(b);
    return row;
}

bool registerForm(frames::FormInfo info, FormFactory factory)
{
    info.frame = QStringLiteral("editor");
    info.factory = std::move(factory);
    frames::registerDeclaredForm(info);
    return true;
}

} // namespace vendrel::client::admin
