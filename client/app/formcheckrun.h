// SPDX-License-Identifier: GPL-3.0-or-later
// VendrelClt --check-forms <forms file> --server <host:port> [--operator <name>]: logs the
// operator (the first administrator unless named; password in VENDREL_ADMIN_PASSWORD)
// into the server's first account set, opens the main window offscreen and runs every
// menu command's form from the program's own registry (client/main/formcheck.h). The
// forms file names the form classes the sources register, one a line; each one the
// program lacks fails the check. Answers the exit code: 0 passed, 1 failed, 2 no login.
#pragma once

#include <QStringList>

namespace vendrel::client {

int runFormCheck(const QStringList &arguments);

} // namespace vendrel::client
