// SPDX-License-Identifier: GPL-3.0-or-later
// The program's check of its own forms (VendrelClt --check-forms): every menu command
// whose form the program registers is run in the logged-in main window, its questions
// answered "no" and its file choosers cancelled, so that no command starts work; what it
// opened is closed again. A form the sources register that the program lacks, a command
// that opens nothing or that says its function is not available, is a failure.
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
