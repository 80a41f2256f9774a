// SPDX-License-Identifier: GPL-3.0-or-later
// Functions of one text that every SQLite connection gets when it opens: the account
// set's own database functions, which PostgreSQL keeps in the database (schema steps).
// Registered at start-up, before connections open; deterministic; null gives null.
//   static const db::SqliteTextFunction reg("aa_getnamecode", &nameCode);
#pragma once

#include <QString>

namespace vendrel::db {

using TextFunction = QString (*)(const QString &);

struct SqliteTextFunction {
    SqliteTextFunction(const char *name, TextFunction fn);
};

} // namespace vendrel::db
