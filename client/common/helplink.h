// SPDX-License-Identifier: GPL-3.0-or-later
// The link 在线帮助？ of a form: a hint panel (bold with the hand under the mouse) whose
// click searches the knowledge base, for the window's caption as a rule.
#pragma once

#include <QString>

#include <functional>

class QLabel;
class QWidget;

namespace vendrel::client {

// The link named objectName on parent; a click runs onClick.
QLabel *NewHelpLink(QWidget *parent, const QString &objectName, std::function<void()> onClick);

} // namespace vendrel::client
