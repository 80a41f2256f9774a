// SPDX-License-Identifier: GPL-3.0-or-later
// The walk-in customer: company 1, which every list leaves out and nobody may change
// or delete. Every account set holds it from its creation on; the clearing of the
// business data writes it again when it is missing, so that the first company an
// operator types never takes its key.
#pragma once

#include <QtGlobal>

namespace vendrel::db {
class Connection;
}

namespace vendrel::server::schema {

inline constexpr qint64 kWalkInCustomer = 1;

// Writes company 1 as the walk-in customer when no company holds key 1; the key
// counter of aa_company then continues after every key in use.
void writeWalkInCustomer(db::Connection &db);

} // namespace vendrel::server::schema
