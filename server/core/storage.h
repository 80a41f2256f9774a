// Where pictures and documents of the account sets lie: one storage root for the
// server (ServerOptions::storageRoot, overridden by the environment variable
// VENDREL_STORAGE_ROOT; by default <server home>/files, or <server home>/storage
// when only that older folder exists), one folder per account set below it and one
// subfolder per kind of file. The folder settings
// of an account set's settings row are taken only as a plain subfolder name; any
// other text falls back to the kind's default folder. Every path is checked to stay
// under the root.
//
// Files change only together with the database, and one stored file with one row at a
// time: a FileChanges holds each file it touches from the moment it names it, inside the
// transaction, until the file is in place or removed after the commit (or the rollback
// undid it), so that two saves of the same file, or a save and a delete, change the row
// and the file in the same order. A new file (none under its name yet) is put in place
// before the commit, so that no committed row names a file that could not be made; a
// file that replaces another is written to a temporary file beside it and moved into
// place after the commit, the older one standing until then. The move is recorded in
// the account set's xt_filemove inside the transaction, so that it commits with the row:
// a start after a server cut off between the commit and the move makes the move
// (finishCommittedMoves) before removing the temporary files of saves that never
// committed (removeUnfinishedFiles); the record goes once the file is in place (or its
// move failed, the older file kept), in a small transaction of its own after the files
// are let go. Each write of a file also drops any record an earlier save left for it, so
// that no start moves an older content over a newer one. A delete happens after the
// commit and is not recorded: a server cut off before it leaves the deleted row's file,
// which no row names and no new key takes (keepKeysAboveFiles), as the files kept for
// rows of backups are. After a rollback the files put in place and the temporary files
// are removed, the records roll back with the rows, and nothing else changes.
#pragma once

#include "platform/db/database.h"

#include <QByteArray>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <stdexcept>
#include <vector>

namespace vendrel::server {

class AppServer;
class ProcCall;
class Session;

namespace storage {

// The kinds of stored files, numbered as the client numbers them.
enum Kind { RepairPicture = 0, InstallPicture = 1, GoodsPicture = 2, StaffPicture = 3, SharedDocument = 4,
            ContractDocument = 5 };
bool validKind(int kind);

class StorageError : public std::runtime_error {
public:
    explicit StorageError(const QString &text) : std::runtime_error(text.toStdString()) {}
};

// The storage root of the server (absolute, without a trailing separator).
QString root(const AppServer &app);
// The same for a server whose folder is home and whose storage setting is configured
// (ServerOptions::storageRoot): the administration's, which has no server at hand.
QString root(const QString &home, const QString &configured);
// The largest file accepted: VENDREL_STORAGE_MAX_BYTES, else the server's setting
// ServerOptions::storageMaxBytes, else 64 MiB; never more than one message of the wire
// carries (wire::largestFile), so that every file kept can be fetched again.
qint64 maxFileBytes(const AppServer &app);
// The same without a server at hand: the environment variable, else 64 MiB, within
// the wire's largest file.
qint64 maxFileBytes();
// The largest stored file a fetch reads: the limit as configured, within one whole
// message of the wire. Files a little above maxFileBytes were kept before the wire's
// room beside a file held here, and are fetched as before (an answer that then comes
// out too large for the wire says so).
qint64 maxFetchedBytes(const AppServer &app);

// A name the server makes a path from (a folder setting, an account set's folder): not
// empty, no separators, not "." or ".." nor holding "..", no control characters, at
// most 100 characters.
bool isSafeFileName(const QString &name);

// A document's name as its row keeps it: not empty, not "." or "..", no separators
// ("/", "\\", ":") and no control characters. The file lies under the row's id and the
// client fetches it under this name into a folder of its own, so two dots within the
// name ("报价..V2.XLS") are harmless; a name's length is its caller's to hold.
bool isBareDocumentName(const QString &name);

// The folder of a kind for the session's account set: root/<account set>/<subfolder>,
// the subfolder from the settings row when it is a plain name, else the default
// ("repairpic", "installpic", "goodspic", "staffpic", "sharedoc", "contractdoc").
// Reads the settings row through db. Throws StorageError.
QString folder(const AppServer &app, const Session &s, db::Connection &db, int kind);
// The same below the given storage root for the account set's database accountDb.
QString folder(const QString &root, const QString &accountDb, db::Connection &db, int kind);
// Whether the account set's settings store shared documents and contract documents in
// one folder: both are named by their row ids alone, so one kind's file would replace
// or take away the other's.
bool documentsShareAFolder(db::Connection &db);
// The file of a picture: <folder>/<picid>.jpg; of a document: <folder>/<row id>.
QString picturePath(const QString &folder, qint64 picId);
QString documentPath(const QString &folder, qint64 rowId);
// Whether bytes hold a whole JPEG picture as a decoder reads it: the start-of-image
// marker FF D8 FF, segments whose lengths stay inside the data, a frame header with
// a size and 1 to 4 components before the first scan, a scan with entropy-coded data,
// and the end-of-image marker. Checked without decoding the pixels.
bool isJpegPicture(const QByteArray &bytes);
// Whether path lies under the root (after resolving "." and "..").
bool underRoot(const AppServer &app, const QString &path);

// Inside a procedure deleting goods (kind GoodsPicture) or staff (StaffPicture): deletes
// the picture rows of those owners and adds their files to the output "@strPics"
// ("kind:picid", joined by ","), which the deleting method removes once the deletion
// committed (removePictureFiles). A record that later took a deleted one's key (after
// the key counters were set back) would otherwise show its pictures as its own.
void dropOwnerPictures(ProcCall &p, int kind, const QVariantList &owners);
// The tables whose rows name their files by their keys, each with the highest key that
// has a file in the account set's folders (0 when none): aa_pic (the four picture
// folders), oa_sharedoc and oa_draftcontract (their document folders). Files are kept
// for rows a backup holds (the clearing keeps those of the orders and contracts it
// clears; a restored older backup lacks the rows of files made since), so new keys
// start above them: a new row taking such a key would overwrite the file of another.
// Throws StorageError when the account set has no folders.
struct FileKeyFloor {
    QString table, key;
    qint64 highest = 0;
};
std::vector<FileKeyFloor> fileKeyFloors(const QString &root, const QString &accountDb, db::Connection &db);
std::vector<FileKeyFloor> fileKeyFloors(const AppServer &app, const Session &s, db::Connection &db);
// Raises the key counters of those tables so that the next key drawn lies above every
// file (a counter already above stays as it is); db is the account set's database, or
// a restored copy of it before it replaces the set. Throws StorageError, db::DbError.
void keepKeysAboveFiles(const QString &root, const QString &accountDb, db::Connection &db);

// At start, before any save and before removeUnfinishedFiles: the replacements that
// saves of the account set accountDb (database db) committed and a server cut off
// before it moved their files (xt_filemove) are moved into place and their records go.
// A record whose temporary file is gone, or that names a file outside the set's folder
// below root, is forgotten (lost); one whose move fails stays for the next start, its
// temporary file with it (kept). A set without the table has nothing to finish.
// Throws db::DbError.
struct FinishedMoves {
    int moved = 0;
    QStringList lost;   // the files whose records were forgotten
    QStringList failed; // the files whose moves failed
    QStringList kept;   // the temporary files of those, for removeUnfinishedFiles
};
FinishedMoves finishCommittedMoves(const QString &root, const QString &accountDb, db::Connection &db);
// Removes the files under root that saves cut off by the end of the server (killed,
// switched off) left: the new content a save writes under a temporary name of its own
// before its row commits, which nothing takes once the server is gone. A file named in
// keep, or lying in a folder keep names, stays. Runs while no save runs (at start).
// Answers how many files went.
int removeUnfinishedFiles(const QString &root, const QStringList &keep = {});
class FileChanges;
// The files that "@strPics" of a procedure's answer names, removed at commit.
void removePictureFiles(const AppServer &app, const Session &s, db::Connection &db, const QString &pics,
                        FileChanges &files);

// File work that belongs to one database transaction.
class FileChanges {
public:
    // Files of at most maxFileBytes() (FileChanges()) or maxFileBytes(app).
    FileChanges() = default;
    explicit FileChanges(const AppServer &app);
    FileChanges(const FileChanges &) = delete;
    FileChanges &operator=(const FileChanges &) = delete;
    ~FileChanges(); // discards what was not committed

    // Takes path for this transaction (waiting up to 30 s while another FileChanges
    // holds it) and writes bytes to a temporary file beside it (creating the folder).
    // Where no file has the name yet the file takes it now, else at commit(), the move
    // recorded in db's xt_filemove (db: the account set's connection, in the transaction
    // that names the file). Throws StorageError (too large, not writable, held too long
    // by another save), db::DbError.
    void write(db::Connection &db, const QString &path, const QByteArray &bytes);
    // Takes path as write() does and deletes it at commit() when it exists.
    void remove(const QString &path);
    // After the database commit: moves the written files into place and deletes the
    // removed ones, in the order they were named, then lets the files go and drops the
    // records of the moves. Answers false when some file could not be changed (the rest
    // are): a file that should have replaced another leaves the older one in place.
    bool commit(QStringList *failures = nullptr);
    // After a rollback: removes the files put in place and the temporary files, and lets
    // the files go.
    void discard();
    bool empty() const { return m_ops.empty(); }

private:
    struct Op {
        QString path;
        QString temp;        // empty for a delete and for a file already in place
        bool placed = false; // a new file put in place before the commit
        qint64 record = 0;   // the move's row in xt_filemove (0: none)
    };
    void forgetMoves(const std::vector<qint64> &records);
    void take(const QString &path);
    void letGo();
    std::vector<Op> m_ops;
    QSet<QString> m_held;  // the files this transaction holds
    qint64 m_maxBytes = 0; // 0: maxFileBytes()
    db::Connection *m_db = nullptr; // where the moves are recorded
};

// A reader's hold of one stored file, taken as a FileChanges takes one (waiting up to 30 s
// while a save holds it) and let go at the end of its scope. A save holds its files from
// its transaction until they are in place, so a row read under the hold and the file read
// under it belong together: no save is between the commit of the row and the move of its
// file. Hold one file at a time, and no database lock while holding. Throws StorageError.
//
//     const storage::FileReadHold hold(path);
//     const RowPacket row = db.query(...);   // the row again, as it stands now
//     QFile f(path); ...                     // the file that row names
class FileReadHold {
public:
    explicit FileReadHold(const QString &path);
    ~FileReadHold();
    FileReadHold(const FileReadHold &) = delete;
    FileReadHold &operator=(const FileReadHold &) = delete;

private:
    QString m_name;
};

// Test seams, set by tests only: beforeMove runs in FileChanges::commit() with the paths
// it will change, after the database committed and before the first file is moved;
// waiting runs with the path when a FileChanges or a FileReadHold is about to wait for a
// file another one holds. Both run outside the store's own lock, on the calling thread.
struct TestHooks {
    std::function<void(const QStringList &paths)> beforeMove;
    std::function<void(const QString &path)> waiting;
};
void setHooksForTests(TestHooks hooks);

} // namespace storage
} // namespace vendrel::server
