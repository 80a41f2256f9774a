// SPDX-License-Identifier: GPL-3.0-or-later
// 其它操作 of a paged list's top bar: a button that drops the list's popup menu below
// itself, so that the menu's commands are reached by the mouse without a right click.
// A list declares it among its topButtons as {kOtherOperations, "SpdOperator"}: it then
// stands at the right of the bar, before 新增, 修改, 删除 and 退出. A form whose own
// extendTop sets it beside its own buttons (打印 with its menu) takes it from
// otherOperationsButton there.
#pragma once

#include <QString>

class QToolButton;
class QWidget;

namespace vendrel::client::frames {

class PagedList;

inline const QString kOtherOperations = QStringLiteral("otherOperations");

// The button (caption 其它操作, that object name) on parent, dropping list's popup menu
// below itself when clicked.
QToolButton *otherOperationsButton(PagedList &list, const QString &objectName, QWidget *parent);

} // namespace vendrel::client::frames
