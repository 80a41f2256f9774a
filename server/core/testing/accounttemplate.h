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
// On PostgreSQL a copy costs the cluster two checkpoints to make and one to drop, and
// every test process opens its connections anew. So copies are made ahead: a fixture
// takes a ready copy of the template by renaming it (a pool shared by every process of
// the cluster) and, for each copy it takes, makes one in the background for a later
// test; a used copy is marked released, and background work drops it later. A test
// never shares a copy: a rename hands it to one test only, and nothing connects to a
// pool copy before it is taken. With the pool empty a test copies the template itself.
//
//   auto maint = openMaintenance(server);
//   PoolRefill refill(server);
//   copyAccountTemplate(server, QStringLiteral("vacc_x"), maint.get(), &refill);
//   nameAccountCopy(*connectionToVaccX, QStringLiteral("vacc_x"));
//   ...
//   releaseCopy(*maint, QStringLiteral("vacc_x"));
#pragma once

#include "platform/db/database.h"

#include <QString>
#include <QStringList>
#include <future>
#include <memory>
#include <mutex>
#include <vector>

namespace vendrel::server::testing {

// The first administrator of the template (staff 1): his login name and password.
inline const QString kTemplateAdminLogin = QStringLiteral("系统管理员");
inline const QString kTemplateAdminPassword = QStringLiteral("admin-pw");

// PostgreSQL: a connection to the server's maintenance database, for the copies and
// drops of one test (each new connection is a server process of its own). Null on SQLite.
std::unique_ptr<db::Connection> openMaintenance(const db::ConnectionSettings &server);

// PostgreSQL: the background work of one fixture. For each copy taken it makes one copy
// of the same template for the pool, and it drops a few released copies; it runs on
// threads of its own while the test runs, and its destructor waits for it. Its failures
// cost no test anything: a test that finds the pool empty copies the template itself.
class PoolRefill {
public:
    explicit PoolRefill(const db::ConnectionSettings &server);
    ~PoolRefill();
    PoolRefill(const PoolRefill &) = delete;
    PoolRefill &operator=(const PoolRefill &) = delete;

    // One copy of the template for the pool (and released copies dropped). Any thread.
    void add(const QString &templateName);
    // Waits for the work added so far.
    void wait();

private:
    db::ConnectionSettings m_server;
    std::mutex m_mutex;
    std::vector<std::future<void>> m_work;
};

// A random tag of length letters and digits for a test's database names. Its letters
// are g-l, never a-f: the lists' tests search texts for "abc", and a name holding it
// (a database named in a row) would be found on one backend and not on the other.
QString randomTag(int length);

// A new account-set database dbName on server, a copy of the template; its settings row
// names the template's database until nameAccountCopy runs on a connection to it.
// maintenance: openMaintenance's connection of the calling thread, or null for one of its
// own; refill: the fixture's background work (null: none). Throws db::DbError (a failed
// copy is a failure of the test, never a reason to skip it).
void copyAccountTemplate(const db::ConnectionSettings &server, const QString &dbName,
                         db::Connection *maintenance = nullptr, PoolRefill *refill = nullptr);
// Writes the copy's own database name into its settings row, as the creation of an
// account set named dbName does. copy: a connection to the copy.
void nameAccountCopy(db::Connection &copy, const QString &dbName);
// A new system database dbName on server with the full system schema and no account set
// listed. Throws db::DbError.
void copySystemTemplate(const db::ConnectionSettings &server, const QString &dbName,
                        db::Connection *maintenance = nullptr, PoolRefill *refill = nullptr);
// A new database dbName, a copy of any template database (the two above use it; on
// PostgreSQL from the pool when it holds one).
void copyTemplateDatabase(const db::ConnectionSettings &server, const QString &templateName, const QString &dbName,
                          db::Connection *maintenance = nullptr, PoolRefill *refill = nullptr);
// PostgreSQL: a copy this test is done with (nothing connected to it any more): marked
// released, for background work to drop; dropped at once when it cannot be marked.
// Throws db::DbError.
void releaseCopy(db::Connection &maintenance, const QString &dbName);
// Drops at most `most` released copies (each drop forces a checkpoint), only those whose
// names hold `containing` when it is given; answers how many.
int dropReleasedCopies(db::Connection &maintenance, int most, const QString &containing = QString());
// Whether a database of that name exists and whether it is marked released.
struct CopyState {
    bool exists = false;
    bool released = false;
};
CopyState copyState(db::Connection &maintenance, const QString &dbName);
// The copies waiting in the pool for a template (their names).
QStringList poolCopies(db::Connection &maintenance, const QString &templateName);
// The PostgreSQL templates' names on server, made first when missing.
QString accountTemplateName(const db::ConnectionSettings &server, db::Connection *maintenance = nullptr);
QString systemTemplateName(const db::ConnectionSettings &server, db::Connection *maintenance = nullptr);

} // namespace vendrel::server::testing
