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

namespace vendrel::client {

class TForm_main;

struct FormCheck {
    QStringList opened;   // "N11 权限组 TForm_XT_Authority" of each command whose form appeared
    QStringList failures; // the same, with the reason
    QStringList messages; // every message the commands showed, with the command
};

FormCheck checkMenuForms(TForm_main &main, const QStringList &expectedForms);

} // namespace vendrel::client
