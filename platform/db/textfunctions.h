// SPDX-License-Identifier: GPL-3.0-or-later
// Functions that every SQLite connection gets when it opens: the account set's own
// database functions, which PostgreSQL keeps in the database (schema steps). Registered
// at start-up, before connections open.
// - a text function of one text: deterministic; null gives null;
//     static const db::SqliteTextFunction reg("aa_getnamecode", &nameCode);
// - a query function of n values: the first column of the first row of a statement
//   over the connection's own tables, the values bound as ?1 ... ?n; null without a row.
//     static const db::SqliteQueryFunction reg("aa_getqueryspecial", 3, "select ... where cashid = ?3");
// Every SQLite connection also has the fitting functions that make a computed value fail
// its statement where PostgreSQL fails it: vendrel_within(x, bound) refuses a value that
// is not finite or not below bound in magnitude, and
// vendrel_divisor(x) a divisor of zero (SQLite's quotient would be null), and
// vendrel_numeric(x) a text that is no number (SQLite's cast would read 0 or its
// leading digits), and
// vendrel_fits(x, width) a text of more characters than width, and
// vendrel_dated(x, date, count) a date moved by count out of the years 1 to 9999;
// vendrel_substring(s, start, length) takes the characters of s as PostgreSQL's
// substring does: a start below 1 shortens the length, a negative length fails.
#pragma once

#include <QString>

namespace vendrel::db {

using TextFunction = QString (*)(const QString &);

struct SqliteTextFunction {
    SqliteTextFunction(const char *name, TextFunction fn);
};

struct SqliteQueryFunction {
    SqliteQueryFunction(const char *name, int arguments, const char *sql);
};

} // namespace vendrel::db
