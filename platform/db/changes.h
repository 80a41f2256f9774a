// SPDX-License-Identifier: GPL-3.0-or-later
// Change counters of this process: per database and table, a number that grows each
// time a write to the table is committed through a Connection. Whatever is worked out
// from a table (a list's record count) may be kept as long as the counters of the
// tables it read are the ones read before it was worked out.
//
// Every Connection notes the tables its insert, update and delete statements name and
// bumps them after its commit (at once outside a transaction); a statement that
// changes the schema bumps every table of its database. A rolled-back write bumps
// nothing. A counter is bumped only after its write is visible, so that a value
// worked out under the counters read first is never stale under them; between the
// start of a transaction's commit and that bump its tables are held back (holdBack),
// so that no value worked out before is answered once the write is visible.
//
// The counters are kept per database, whatever login reaches it (databaseKey): an
// account set with a login of its own is written by the administration with the
// server's login too (a restore), and read by the workers with its own.
#pragma once

#include <QSet>
#include <QString>
#include <QStringList>
#include <QVector>

namespace vendrel::db {

struct ConnectionSettings;

// The database that settings reach, without the login: "sqlite:<file>" or
// "pg:<host>:<port>/<database>". What ChangeCounters are kept under.
QString databaseKey(const ConnectionSettings &s);

class ChangeCounters {
public:
    static ChangeCounters &instance();
    // The counters of tables (lower case) of database (databaseKey()); the first is
    // the database's schema counter.
    QVector<quint64> versions(const QString &database, const QStringList &tables) const;
    // Bumps the tables of database; "*" stands for every table.
    void bump(const QString &database, const QSet<QString> &tables);
    // A commit of writes to tables of database is under way: from now until release(),
    // versions() answers each of them (and "*": every table) with a number it never
    // answered before, so that nothing is found or kept under them while the commit
    // may already be visible and the bump is still to come. A transaction that took the
    // write lock the moment the commit gave it up would otherwise still find what was
    // worked out before the write.
    void holdBack(const QString &database, const QSet<QString> &tables);
    // Ends one holdBack of the same tables and bumps them.
    void release(const QString &database, const QSet<QString> &tables);
    // Bumps every table of every database, those not seen yet too: what was worked out
    // before may have been written past this process meanwhile.
    void bumpEveryDatabase();

    // The write transactions of database committed through this process's Connections.
    // Each is counted just before its commit, while it still holds the database's write
    // lock (a write outside a transaction once it ran; a commit that then fails is
    // counted too). Read under the write lock, the count holds every write committed
    // before: two counts so read are equal only when no write committed in between.
    quint64 committedWrites(const QString &database) const;
    void countCommit(const QString &database);

private:
    ChangeCounters() = default;
};

// The table an insert, update or delete statement writes (lower case, no schema
// prefix), comments and a WITH list before its verb read past; "*" for a statement that
// changes the schema, writes more than one table (a WITH list that writes) or has a WITH
// list of a form not read here; empty for any other.
QString writtenTable(const QString &sql);

} // namespace vendrel::db
