// SPDX-License-Identifier: GPL-3.0-or-later
// The node a tree beside a list shows chosen is the one the window works on: however
// the tree's current node changes, by a click, a press of the mouse or the arrow keys,
// the window's choice follows it.
#pragma once

#include <functional>

class QTreeWidget;
class QTreeWidgetItem;

namespace vendrel::client {

// Calls choose with the tree's node whenever it becomes the current one (not with none),
// and on a click on a node that was current before the mouse was pressed (a click on the
// node chosen reads it again). A change the window makes itself with the tree's signals
// blocked (a refill, a node chosen without reading) is not a choice.
void chooseByCurrentNode(QTreeWidget *tree, std::function<void(QTreeWidgetItem *)> choose);

} // namespace vendrel::client
