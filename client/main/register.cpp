// SPDX-License-Identifier: GPL-3.0-or-later
#include "program.h"

#include "mainwindow.h"
#include "printing.h"

namespace vendrel::client {

void RegisterClientProgram()
{
    RegisterMainWindow();
    RegisterPrintForms();
}

} // namespace vendrel::client
