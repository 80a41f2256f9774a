// SPDX-License-Identifier: GPL-3.0-or-later
// What the client program registers before its start-up, in one function that main()
// calls: the main window, its own forms and those of every part built into the
// program. A form built but not registered here cannot be reached from the menus.
#pragma once

namespace vendrel::client {

void RegisterClientProgram();

} // namespace vendrel::client
