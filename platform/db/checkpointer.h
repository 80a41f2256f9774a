// SPDX-License-Identifier: GPL-3.0-or-later
// The server's checkpoints of its SQLite files, on a thread of their own: a commit only
// appends to the write-ahead log, and copying the log into the database never lengthens
// a clerk's save. A passive checkpoint runs once the log of a file has grown by a bound
// since the last one, and never waits for, nor holds up, a reader or a writer; once the
// file has had no commit for a while, the log is copied and cut to nothing when no
// reader still reads it (a writer meanwhile waits at most that cut); and so again when
// the checkpointer ends. The log therefore stays about the bound long while readers
// come and go, as under SQLite's own automatic checkpoint.
// SQLite starts a log over from its beginning only at a commit that finds it copied to
// its end, and commits that never pause always find the last few still to copy: the log
// would then grow by every commit until the file is idle, each commit lengthening the
// file. So once the log is restartFactor times the bound, the passive checkpoint is
// followed by one that takes the write lock, only while no writer holds it, copies
// what is left and, when no reader still reads the log, lets the next commit start it
// over (a writer meanwhile waits for those last pages' copy); until one succeeds, a
// commit asks for it again once the log has grown by a sixteenth of the bound since the
// last try, and a passive checkpoint first copies what it can, so that the lock covers
// only the last pages even after a reader held the log back for long.
//
//   db::Checkpointer checkpoints;          // lives longer than the connections it adopts
//   checkpoints.adopt(connection);         // that file's checkpoints are made here now
//
// Connections it has not adopted (the tools', the tests', the look-up files') keep
// SQLite's automatic checkpoint.
#pragma once

#include <QString>
#include <functional>
#include <memory>

namespace vendrel::db {

class Connection;

struct CheckpointOptions {
    enum class Kind { Passive, Restart, Truncate };
    // One checkpoint made.
    struct Done {
        QString path;
        Kind kind = Kind::Passive;
        int result = 0;       // SQLite's result code: 0 done; 5 (busy) a reader or writer kept the log
        int logPages = -1;    // the log's length when it ran (-1: no log)
        int copiedPages = -1; // of them, in the database now
    };
    // A passive checkpoint once a file's log has grown by this many pages since the last
    // one (SQLite's automatic checkpoint runs at 1000).
    int logPages = 1000;
    // The log started over once it is this many times logPages (0: only by the cut).
    int restartFactor = 4;
    // The log copied and cut once its file has had no commit for this long.
    int idleMs = 1000;
    // Called on the checkpointer's thread after each checkpoint (null: nothing).
    std::function<void(const Done &)> observer;

    // SQLite's English text of a checkpoint's result.
    static QString resultText(int result);
};

class Checkpointer {
public:
    explicit Checkpointer(CheckpointOptions options = {});
    // Copies and cuts the logs committed to since their last cut, then ends the thread.
    ~Checkpointer();
    Checkpointer(const Checkpointer &) = delete;
    Checkpointer &operator=(const Checkpointer &) = delete;

    // From now on c's commits are checkpointed here (SQLite files open for writing; any
    // other connection is left as it is). Any thread. c may outlive the checkpointer: its
    // log is then copied when the last connection to its file closes, as SQLite does.
    void adopt(Connection &c);
    // Any thread: the file was deleted or replaced. The connections adopted before no
    // longer ask for its checkpoints; one adopted afterwards asks for the new file's.
    void forget(const QString &path);

private:
    struct Core;
    std::shared_ptr<Core> m_core;
};

} // namespace vendrel::db
