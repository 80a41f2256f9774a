// SPDX-License-Identifier: GPL-3.0-or-later
// The program's check of its own forms (VendrelClt --check-forms): every menu command
// whose form the program registers is run in the logged-in main window, its questions
// answered "no" and its file choosers cancelled, so that no command starts work; what it
// opened is closed again. A form the sources register that the program lacks, a command
// that opens nothing or that says its function is not available, is a failure. So is
// a menu bar that differs from the menu table (items, places, captions, keys), a form
// shown otherwise than its command says (modal dialog, child window with its caption
// and tab, window of its own), a second use that opens a second child or single window
// or, with a child or single window minimised, leaves it so, and a check that lets in
// an operator without the command's right, lets an administrator-only command open for
// a non-administrator, refuses the holder of the right, or gets a restriction the
// wrong way round (the checks of the commands without a form are tried too), and the
// menus of a non-administrator that do not follow the hide codes he holds.
//
//   const FormCheck c = checkMenuForms(mainWindow, formsOfTheSources);
//   if (!c.failures.isEmpty()) ...
#pragma once

#include <QStringList>
#include <functional>

class QMdiArea;
class QWidget;

namespace vendrel::client {

class TForm_main;

struct FormCheck {
    QStringList opened;   // "N11 权限组 TForm_XT_Authority" of each command whose form appeared
    QStringList failures; // the same, with the reason
    QStringList messages; // every message the commands showed, with the command
};

FormCheck checkMenuForms(TForm_main &main, const QStringList &expectedForms);

// Runs run (a command) and closes again whatever it opened: a modal dialog from inside
// its own loop, a child window of mdi (may be null), a window of its own; opened is told
// each of them before it closes.
void runClosingWhatOpens(QMdiArea *mdi, const std::function<void()> &run,
                         const std::function<void(const QWidget *)> &opened);

} // namespace vendrel::client
