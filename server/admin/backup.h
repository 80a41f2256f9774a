// Backup and restore of one account-set database.
// SQLite: SQLite's online backup into a temporary file beside the target, renamed
// over the target only when complete; restore copies the backup into a file beside the live
// one, readies it, and copies that into the live file in one write transaction (or, where
// the live file is gone or damaged, puts it in its place). PostgreSQL: pg_dump/pg_restore started with argument
// lists (never through a shell), the password passed in the child's environment;
// restore goes into a new database that replaces the old one only when it succeeded.
#pragma once

#include "platform/db/database.h"
#include "server/core/appserver.h"

#include <QDateTime>
#include <QString>
#include <functional>

namespace vendrel::server::admin {

// How long an SQLite backup or restore waits for a lock another program holds on
// either file, and a PostgreSQL backup for a table another program holds, before it
// fails as busy (30 s unless a test sets it).
void setCopyBusyLimitForTests(int ms);
// Called by a PostgreSQL restore over a live set right after it ended the set's
// sessions and before it renames the set's database away (none when empty).
void setRestoreSwapHookForTests(std::function<void()> hook);

// Called by a backup with its finished copy (the SQLite copy checked, pg_dump ended)
// right before the copy takes the target's name (none when empty).
void setBackupPlacingHookForTests(std::function<void(const QString &copy)> hook);

// Called by a PostgreSQL restore over a live set right after it renamed the set's
// database away and before the restored one takes its name (none when empty).
void setRestoreRenamedHookForTests(std::function<void()> hook);

// pg_dump/pg_restore on PATH or under /usr/lib/postgresql/<newest>/bin; empty when missing.
QString findPgTool(const QString &name);

struct BackupOutcome {
    bool ok = false;
    QString error; // why it failed, for the administrator (never holds a password)
    bool unsupported = false; // the tools are missing on this machine
    // Why it failed as SQLite, pg_dump or the system said it, for the server's log
    // (never holds a password); the same as error where there was nothing else.
    QString detail;
};

// Writes a backup of the database at settings to target. A backup's common failures
// are told in the administrator's words (error): the folder missing or not writable,
// the disk full, the database busy, pg_dump missing or failing; the raw reason is in
// detail. With now (the server's clock), the copies that backups or restores cut short
// left in target's folder and nothing has written for an hour by then go first.
BackupOutcome backupDatabase(const db::ConnectionSettings &settings, const QString &target, const QDateTime &now = {});
// A failed backup into target in the administrator's words, by the raw reason that the
// copy, pg_dump (pgDump) or the system gave, which it keeps as detail.
BackupOutcome backupFailure(const QString &raw, const QString &target, bool pgDump);
// The database name recorded in a backup file (empty when it records none); throws
// db::DbError when the file is no backup.
QString backupDatabaseName(const db::ConnectionSettings &server, const QString &file);
// Readies the restored copy before it replaces the live database (brings it to this
// server's schema); answers why it cannot replace it, or an empty text.
using RestorePreparation = std::function<QString(db::Connection &restored)>;
// Replaces the database's content with the backup's. The backup goes into a copy
// beside the live database first; prepare runs on that copy, and the live database is
// replaced only when both worked. A failure leaves the live database as it was. An
// SQLite backup that ends inside a page (cut short) is refused before anything is copied.
// A set whose database is gone or damaged (an SQLite file SQLite cannot read) gets the
// backup in its place. With now, as a backup does beside the live SQLite file.
BackupOutcome restoreDatabase(const db::ConnectionSettings &server, const QString &dbName, const QString &file,
                              const RestorePreparation &prepare = {}, const QDateTime &now = {});

// PostgreSQL: puts back an account set's database that a restore cut off in its
// middle (the server killed or switched off) left unusable: refusing connections, or
// renamed away before the restored copy took its name. The set gets its database back
// as it was before the restore, as a restore that fails leaves it, and the restored copy
// goes (its backup file is still there to restore again). Nothing changes for a set no
// restore was cut off on, nor on SQLite, whose restore copies in one transaction.
// Answers why it could not, or an empty text.
QString recoverCutOffRestore(const db::ConnectionSettings &server, const QString &dbName);

// Removes from folder what backups and restores cut off before their end left there (the
// server killed or switched off while it copied): the copy each was writing beside its
// target, "<target>.tmp-" and eight hex digits, and the journals beside that copy, for
// the targets whose file names `ours` accepts. Such a copy may hold a whole database of
// customers; it is never a backup, and a server killed at every evening's backup would
// otherwise leave one a day. With idleSecs, only copies nothing has written for that long
// by now go (one being made meanwhile by another backup is written all along). Answers
// how many files went.
int removeUnfinishedCopies(const QString &folder, const std::function<bool(const QString &target)> &ours,
                           qint64 idleSecs = 0, const QDateTime &now = {});

// The backup of an account set taken before a task that cannot be undone replaces or
// removes its data (the clearing of its business data, a copy of another set's basic data
// into it, a restore over it, its deletion):
// <home>/backup/<database>_<yyyyMMdd-HHmmss>_<task>.bak (a number added when that file
// exists). An SQLite file that is no sound database (damaged, cut short) is kept in that
// file as it is. Answers the file, or an empty text and, in failure, why.
QString backupBeforeReplacing(const db::ConnectionSettings &settings, const QString &home, const QString &dbName,
                              const QString &task, const QDateTime &now, BackupOutcome *failure);
// The backup the server takes of an account set before its business data is cleared
// (backupBeforeReplacing, task "clear"). Answers the file, or an empty text with the
// raw reason.
QString backupBeforeClearing(AppServer &app, const QString &dbName, QString *error);
// Makes it the server's account backup (AppServer::setAccountBackup).
void installClearingBackup(AppServer &app);

} // namespace vendrel::server::admin
