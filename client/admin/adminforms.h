// SPDX-License-Identifier: GPL-3.0-or-later
// What the hand-written administration forms share: their dialog buttons, the row
// that holds them, and their registration with the form catalogue (which the form
// walker opens).
#pragma once

#include "client/frames/framecore.h"

#include <initializer_list>

class QHBoxLayout;
class QPushButton;

namespace vendrel::client::admin {

// A push button that Enter in a box does not press (the forms move the focus instead);
// Enter on the button itself presses it, so a form's Enter chain ends in its command.
QPushButton *dialogButton(const QString &caption, const QString &objectName, QWidget *parent);
// The buttons at the right of a row.
QHBoxLayout *buttonRow(std::initializer_list<QWidget *> buttons);

// Registers a hand-written form: info names its class and caption and what the walker
// checks (query, columns, arguments, who opens it); factory makes it.
bool registerForm(frames::FormInfo info, FormFactory factory);

} // namespace vendrel::client::admin
