// SPDX-License-Identifier: GPL-3.0-or-later
// What the tests that use the program's forms over rows share: a few rows seeded in
// every table the forms write or list, and what a walk through a form does with each of
// its commands, by the command's caption.
#pragma once

#include <QString>

#include <memory>

class QAction;
class QWidget;

namespace vendrel::client::frames {
struct FormInfo;
}

namespace vendrel::client::testing {

class LiveServer;

// A few rows in every table the registered forms write and in the main table (a) of
// every query they list (see seedRows in walkrows.cpp for the values).
void seedFormRows(LiveServer &server);

// The form made as the menu makes it: its class, caption and the arguments it is declared
// to open with (null when its factory makes none).
std::unique_ptr<QWidget> makeFromTheMenu(const frames::FormInfo &info);

// A command's caption without its accelerator ("刷新(&R)" is "刷新").
QString plainCaption(const QAction *a);

// What the walk does with a form's command, by its caption.
enum class Use { None, Look, Export, Viewer, New };
Use useOf(const QString &caption);

} // namespace vendrel::client::testing
