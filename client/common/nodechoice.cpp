// SPDX-License-Identifier: GPL-3.0-or-later
#include "client/common/nodechoice.h"

#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <QTreeWidget>

namespace vendrel::client {

namespace {

// Lives under the tree: the node made current since the mouse was last pressed on it,
// which the click that follows has chosen already.
class NodeChoice : public QObject {
public:
    NodeChoice(QTreeWidget *tree, std::function<void(QTreeWidgetItem *)> choose)
        : QObject(tree), m_choose(std::move(choose))
    {
        tree->installEventFilter(this);
        tree->viewport()->installEventFilter(this);
        // A tree taking the focus with no current node makes its first node current:
        // that chooses nothing (a picker opened on its search keeps what it found); a
        // move by the keys or the mouse, or the window's own, does.
        connect(tree, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem *item, QTreeWidgetItem *previous) {
            if (!item || (!previous && m_focusing))
                return;
            m_justChosen = item;
            m_choose(item);
        });
        connect(tree, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem *item) {
            const bool chosen = item == m_justChosen;
            m_justChosen = nullptr;
            if (item && !chosen)
                m_choose(item);
        });
    }

protected:
    bool eventFilter(QObject *o, QEvent *e) override
    {
        if (e->type() == QEvent::MouseButtonPress)
            m_justChosen = nullptr;
        if (e->type() == QEvent::FocusIn && qobject_cast<QTreeWidget *>(o)) {
            m_focusing = true;
            QTimer::singleShot(0, this, [this] { m_focusing = false; });
        }
        return QObject::eventFilter(o, e);
    }

private:
    std::function<void(QTreeWidgetItem *)> m_choose;
    QTreeWidgetItem *m_justChosen = nullptr; // compared, never followed
    bool m_focusing = false;                 // the tree is taking the focus
};

} // namespace

void chooseByCurrentNode(QTreeWidget *tree, std::function<void(QTreeWidgetItem *)> choose)
{
    new NodeChoice(tree, std::move(choose));
}

} // namespace vendrel::client
