// SPDX-License-Identifier: GPL-3.0-or-later
// Databases for tests, copied from templates made once per run and backend: an account
// set made by the server's own creation of an account set (what a new user's first
// start runs, so a copy holds what a real set holds: the walk-in customer, the
// administrators' group, the settings), and an empty system database. A copy is a file
// copy on SQLite and `create database … template …` on PostgreSQL.
//
// The templates live as long as the test binary that made them is unchanged: one
// process makes them under a lock file, every other process of the run copies them.
// VENDREL_TEST_TEMPLATES names their folder (test.sh gives one per run); otherwise
// they lie in a folder of the machine's temporary folder.
//
//   copyAccountTemplate(opt.dbServer, QStringLiteral("vacc_x"), QStringLiteral("vacc_x"));
#pragma once

#include "platform/db/database.h"

#include <QString>
#include <memory>

namespace vendrel::server::testing {

// The first administrator of the template (staff 1): his login name and password.
inline const QString kTemplateAdminLogin = QStringLiteral("系统管理员");
inline const QString kTemplateAdminPassword = QStringLiteral("admin-pw");

// PostgreSQL: a connection to the server's maintenance database, for the copies and
// drops of one test (each new connection is a server process of its own). Null on SQLite.
std::unique_ptr<db::Connection> openMaintenance(const db::ConnectionSettings &server);

// A new account-set database dbName on server, a copy of the template: as the creation
// of an account set named dbName would leave it. maintenance: openMaintenance's
// connection of the calling thread, or null for one of its own. Throws db::DbError (a
// failed copy is a failure of the test, never a reason to skip it).
void copyAccountTemplate(const db::ConnectionSettings &server, const QString &dbName,
                         db::Connection *maintenance = nullptr);
// A new system database dbName on server with the full system schema and no account set
// listed. Throws db::DbError.
void copySystemTemplate(const db::ConnectionSettings &server, const QString &dbName,
                        db::Connection *maintenance = nullptr);
// Drops a copy (PostgreSQL; SQLite's files go with the test's folder). Throws db::DbError.
void dropCopy(db::Connection &maintenance, const QString &dbName);

} // namespace vendrel::server::testing
