// SPDX-License-Identifier: GPL-3.0-or-later
// What the tests reach of the login method (XT_LoginOP) beside its calls.
#pragma once

#include <functional>

namespace vendrel::server {

// Runs `hook` (none: nothing) in every login, change or unlock that records a login,
// after the request's first checks and before its record is written: a test makes
// another login meet it there.
void setBeforeLoginRecordForTests(std::function<void()> hook);

} // namespace vendrel::server
