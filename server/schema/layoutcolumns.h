// SPDX-License-Identifier: GPL-3.0-or-later
// The standard columns of the system grid layouts, for a later step of an area whose
// system layout came after the layout-columns step had run on an account set.
#pragma once

#include "platform/db/database.h"

namespace vendrel::server {

// What the layout-columns step writes: the system layouts hold exactly their standard
// columns, own layouts follow them and keep the user's values.
void writeStandardLayoutColumns(db::Connection &db);

} // namespace vendrel::server
