// SPDX-License-Identifier: GPL-3.0-or-later
#include "client/common/nodechoice.h"

#include <QEvent>
#include <QPointer>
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
        tree->viewport()->installEventFilter(this);
        connect(tree, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem *item) {
            if (!item)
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
        return QObject::eventFilter(o, e);
    }

private:
    std::function<void(QTreeWidgetItem *)> m_choose;
    QTreeWidgetItem *m_justChosen = nullptr; // compared, never followed
};

} // namespace

void chooseByCurrentNode(QTreeWidget *tree, std::function<void(QTreeWidgetItem *)> choose)
{
    new NodeChoice(tree, std::move(choose));
}

} // namespace vendrel::client
