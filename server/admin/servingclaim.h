// SPDX-License-Identifier: GPL-3.0-or-later
// One server program per set of data: while a server serves, it holds a claim on its
// system database, which lists every account set it serves (an account set's
// database belongs to one system database: a new set refuses a database name already
// there, and PostgreSQL sets are never attached). A second server on the same data is
// refused at its start with a text naming the data and the server that holds it.
//
// The server keeps in its process what it works out from the databases (list counts
// and page boundaries, kept settings and numbering rules, gates, operators' rights,
// the logged-in operators) and runs the scheduled jobs (daily backups); all of that
// is sound only while every write goes through this one process.
//
// PostgreSQL: a session-level advisory lock in the system database, held by a
// connection of the claim's own (named "VendrelSrv@<host>:<pid>" in pg_stat_activity);
// it goes when the server ends or its connection drops, and isHeld() tells whether it
// still stands. SQLite: a lock (flock) on a file beside the system database's file
// (<name>.db.serving) that names the holder's host and process; the lock goes with the
// process, so a file left by a server that crashed holds nothing.
//
//   QString holder;
//   auto claim = ServingClaim::take(systemSettings, &holder);
//   if (!claim) refuse(servedElsewhereText(systemDbName, sets, holder));
#pragma once

#include "platform/db/database.h"

#include <QString>
#include <QStringList>
#include <memory>

namespace vendrel::server::admin {

class ServingClaim {
public:
    // The claim on the data of the system database at `system`; null when another
    // server holds it (*holder: who, as far as the database or the lock file tells) or
    // it cannot be taken (*error: why; *holder empty). Throws nothing.
    static std::unique_ptr<ServingClaim> take(const db::ConnectionSettings &system, QString *holder,
                                              QString *error = nullptr);
    ~ServingClaim();
    ServingClaim(const ServingClaim &) = delete;
    ServingClaim &operator=(const ServingClaim &) = delete;

    // Whether the claim still stands (PostgreSQL: its connection is alive and holds
    // the lock). Throws nothing.
    bool isHeld();

    // The advisory lock's two keys (the write lock of transactions uses another key).
    static constexpr qint32 kLockClass = 0x56454e44; // "VEND"
    static constexpr qint32 kLockObject = 0x53525631; // "SRV1"

private:
    ServingClaim() = default;
    std::unique_ptr<db::Connection> m_pg;
    int m_fd = -1; // SQLite: the locked file
    QString m_path;
};

// The lock file of a SQLite system database's claim.
QString servingLockFile(const db::ConnectionSettings &system);

// The refusal of a second server: the system database, the account sets it lists
// ("名称(数据库)", none when they could not be read) and who serves them.
QString servedElsewhereText(const QString &systemDbName, const QStringList &sets, const QString &holder);
// The claim was lost and another server holds it now: this one stops serving.
QString claimLostText(const QString &systemDbName, const QString &holder);

} // namespace vendrel::server::admin
