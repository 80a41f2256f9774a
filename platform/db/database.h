// Database access for the server and the local settings files: one class over Qt SQL
// that speaks SQLite (embedded) and PostgreSQL (multi-machine) with one dialect helper.
// A Connection belongs to the thread that opened it; only interrupt() may be called
// from another thread.
#pragma once

#include "common/rowpacket.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <atomic>
#include <functional>
#include <memory>
#include <stdexcept>
#include <unordered_map>

class QSqlDatabase;
class QSqlQuery;
struct sqlite3;

namespace vendrel::db {

enum class Backend { SQLite, PostgreSQL };

struct ConnectionSettings {
    Backend backend = Backend::SQLite;
    QString path;     // SQLite: the database file
    QString host;     // PostgreSQL
    int port = 5432;
    QString user;
    QString password; // never logged
    QString database; // PostgreSQL database name
    int busyTimeoutMs = 5000;
    // Each statement fails when it runs longer (0: no limit). PostgreSQL's
    // statement_timeout; on SQLite a progress handler watches the clock.
    int statementTimeoutMs = 0;
    // Write transactions take the database's write lock at begin, so that two of them
    // never interleave their reads and writes: SQLite's "begin immediate" always; on
    // PostgreSQL a transaction-scoped advisory lock shared by every connection with
    // this flag.
    bool exclusiveWrites = false;
    // SQLite: a file the program only reads (the shipped look-up files): opened
    // read-only, its journal mode left as the file has it, so that readers in several
    // processes never write to it nor need to write beside it.
    bool readOnly = false;
    // SQLite, with readOnly: the file is read as it lies, without locks and without the
    // files SQLite keeps beside it, for a file in a folder the program may not write
    // (a file in the write-ahead log cannot be read there otherwise). Nothing may write
    // the file while it is open so.
    bool immutable = false;
};

// Whether a SQLite commit returns only once the write-ahead log is on disk
// (synchronous=full), so that a committed bill survives a power cut or a crash of the
// system, as a PostgreSQL commit does; the default. The environment variable
// VENDREL_SQLITE_SYNC=normal turns it off for data that may be thrown away (the tests'
// and the benchmarks'): a crash of the program then still loses nothing, but a power
// cut may take the commits since the log was last copied into the database. Read as
// each connection opens.
bool durableCommits();

// One text per database and login (never the password): connections with the same
// key reach the same data in the same way.
QString connectionKey(const ConnectionSettings &s);

class DbError : public std::runtime_error {
public:
    enum class Kind { Connection, Statement, Transaction, Other };
    // The rule of the data that a refused statement broke, as the database tells it
    // (SQLite's extended result code, PostgreSQL's SQLSTATE), never read from its text.
    // Unstorable: a text bound as a parameter held a NUL, which neither backend keeps.
    enum class Violation { None, Unique, TooLong, Unstorable };
    DbError(Kind kind, const QString &text, bool damaged = false, Violation violation = Violation::None);
    Kind kind() const { return m_kind; }
    QString text() const { return m_text; }
    bool connectionLost() const { return m_kind == Kind::Connection; }
    // SQLite: the file is no database, or its pages do not hold together (cut short,
    // overwritten). Trying again, or on a new connection, meets the same damage.
    bool damaged() const { return m_damaged; }
    Violation violation() const { return m_violation; }
    // The statement would have given two rows the values of a unique index or key
    // (SQLITE_CONSTRAINT_UNIQUE or _PRIMARYKEY, SQLSTATE 23505); nothing of it was written.
    bool uniqueViolation() const { return m_violation == Violation::Unique; }
    // A text longer than its column (SQLSTATE 22001; on SQLite, a computed text that
    // vendrel_fits refused, SQLITE_TOOBIG); nothing of the statement was written.
    bool tooLong() const { return m_violation == Violation::TooLong; }
    bool unstorable() const { return m_violation == Violation::Unstorable; }

private:
    Kind m_kind;
    QString m_text;
    bool m_damaged = false;
    Violation m_violation = Violation::None;
};

// SQL text that differs between the backends. Everything else is written once.
class Dialect {
public:
    explicit Dialect(Backend b = Backend::SQLite) : m_b(b) {}
    Backend backend() const { return m_b; }
    bool isPostgres() const { return m_b == Backend::PostgreSQL; }

    // DDL types.
    QString idColumn() const;                 // integer key given by the database
    QString text(int n) const { return QStringLiteral("varchar(%1)").arg(n); }
    QString longText() const { return QStringLiteral("text"); }
    QString decimal(int p, int s) const { return QStringLiteral("numeric(%1,%2)").arg(p).arg(s); }
    QString dateTime() const;                 // "yyyy-mm-dd hh:mm:ss"
    QString blob() const;
    QString real() const;

    // Expressions.
    QString now() const;                      // current local time, seconds precision
    QString today() const;                    // current date as 'yyyy-mm-dd'
    QString limit(qint64 n, qint64 offset = 0) const;
    QString quoteIdent(const QString &name) const;
    QString formatDate(const QString &expr, int style) const; // convert(varchar, x, 20|23|120|...)
    QString addDays(const QString &expr, const QString &days) const;
    QString addInterval(const QString &unit, const QString &n, const QString &expr) const;
    QString dateDiff(const QString &unit, const QString &from, const QString &to) const;
    QString substring(const QString &s, const QString &start, const QString &len) const;
    QString length(const QString &s) const;
    QString charIndex(const QString &needle, const QString &hay) const;
    QString toText(const QString &expr) const;
    QString insertReturning(const QString &idColumn) const; // "" on SQLite

private:
    Backend m_b;
};

class Connection {
public:
    // Opens a connection; throws DbError. name must be unique in the process.
    static std::unique_ptr<Connection> open(const ConnectionSettings &s, const QString &name);
    ~Connection();
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;

    const Dialect &dialect() const { return m_dialect; }
    const ConnectionSettings &settings() const { return m_settings; }
    QString name() const { return m_name; }
    bool isOpen() const;

    void begin();
    // A transaction that only reads: it takes no write lock (exclusiveWrites), PostgreSQL
    // refuses any write in it, and on both backends its statements read the database as
    // it stood at its first read (what others commit meanwhile is not seen).
    void beginReadOnly();
    void commit();
    void rollback(); // never throws; no-op without a transaction
    bool inTransaction() const { return m_inTx; }
    // Whether the open transaction has written the table (lower case) or changed the
    // schema: what it reads of the table there may hold its own write, not yet
    // committed, which a value kept for every connection (ChangeCounters) must neither
    // take nor be worked out from.
    bool wroteInTransaction(const QString &table) const
    {
        return m_inTx && (m_written.contains(table) || m_written.contains(QStringLiteral("*")));
    }
    // How many statements of this connection have written table (lower case) since it
    // opened, a change of the schema counted for every table. What a transaction read of
    // the table is still what the table holds later in the same transaction while this
    // number has not moved (the server's write transactions exclude each other).
    quint64 writesOf(const QString &table) const
    {
        return m_writeCounts.value(table) + m_writeCounts.value(QStringLiteral("*"));
    }

    // Positional parameters ("?"). Throw DbError.
    int exec(const QString &sql, const QVariantList &params = {});
    // At most maxRows rows (-1: all). With maxBytes >= 0 the read stops as soon as the
    // cells read come to more than maxBytes (a text counted at two bytes a character) and
    // throws DbError (Statement): the rows of a client-written statement are held here
    // whole, and a few wide rows would otherwise take the server's memory.
    RowPacket query(const QString &sql, const QVariantList &params = {}, qint64 maxRows = -1, qint64 maxBytes = -1);
    QVariant scalar(const QString &sql, const QVariantList &params = {});
    // Runs an INSERT and answers the new key of idColumn.
    qint64 insert(const QString &sql, const QVariantList &params, const QString &idColumn);
    // A read whose rows are handed to fn one at a time: a long read that its caller
    // folds into figures costs no row list on SQLite (the other backend reads the rows
    // whole first). The cells are the values query() gives; the view lives only while
    // fn runs, which may run other statements. An exception from fn ends the read.
    class RowView {
    public:
        virtual ~RowView() = default;
        virtual QVariant value(int column) const = 0;
    };
    void forEachRow(const QString &sql, const QVariantList &params, const std::function<void(const RowView &)> &fn);
    void execScript(const QString &script); // statements separated by ";\n"

    bool tableExists(const QString &table);
    QStringList columns(const QString &table);

    // A cheap probe that the server still answers.
    bool ping();
    QSqlDatabase &raw();
    // Open and not known to be broken (a statement failed because the connection was
    // lost).
    bool usable() const { return isOpen() && !m_lost; }
    // usable(), looked at again before a call takes the connection up, and marked lost when not: a PostgreSQL
    // connection the database ended while it sat idle (the database server restarted, pg_terminate_backend) is
    // known to libpq only once it reads what the server left on its socket, which is probed outside a transaction
    // (one look at the socket); a SQLite file opened while it could not be written was opened for reading alone,
    // and stays so after the file may be written again.
    bool usableAfterIdle();

    // Any thread: the running statement fails at once and so does every later one
    // (the server is stopping). Rollback still works.
    void interrupt();
    bool interrupted() const { return m_interrupted.load(); }

    // Values as the backend stores them (dates as text on SQLite, C-locale numbers).
    QVariant bindable(const QVariant &v) const;

    // SQLite, a file open for writing: SQLite's own checkpoint, which copies the
    // write-ahead log into the database inside whichever commit makes the log cross
    // 1000 pages, is turned off, and after each commit fn is given the log's length in
    // pages, on the committing thread (a Checkpointer copies the log on a thread of its
    // own). fn must be quick: the commit's caller waits for it. Else nothing.
    void watchLog(std::function<void(int pages)> fn);

    // Statements with parameters stay prepared for their next run, up to this many
    // per connection and a mebi-character of their text (the least recently used goes
    // first; a statement longer than a sixteenth of that is prepared for each run).
    static constexpr int kCachedStatements = 128;

private:
    class Run;
    class StatementClock;
    Connection() = default;
    // Opens a transaction: sqliteBegin on SQLite; on PostgreSQL postgresFirst (when
    // given) as its first statement.
    void startTransaction(const QString &sqliteBegin, const QString &postgresFirst);
    // A statement without parameters that the connection runs for itself again and
    // again, kept prepared (SQLite's begin and commit).
    void execKept(const QString &sql);
    struct Cached;
    // A statement's text with its hash, worked out once for the lookups of one run. The
    // hash takes the process's seed, as QHash does: Qt's hash with seed 0 is its slow one.
    struct SqlKey {
        const QString &text;
        size_t hash;
    };
    struct SqlHash {
        using is_transparent = void;
        size_t operator()(const QString &s) const noexcept { return qHash(s, QHashSeed::globalSeed()); }
        size_t operator()(const SqlKey &k) const noexcept { return k.hash; }
    };
    struct SqlEqual {
        using is_transparent = void;
        bool operator()(const QString &a, const QString &b) const noexcept { return a == b; }
        bool operator()(const SqlKey &a, const QString &b) const noexcept { return a.text == b; }
        bool operator()(const QString &a, const SqlKey &b) const noexcept { return a == b.text; }
    };
    template <typename T> using SqlMap = std::unordered_map<QString, T, SqlHash, SqlEqual>;
    Cached &cachedStatement(const SqlKey &sql);
    void forgetStatement(const QString &sql);
    DbError errorOf(const QSqlQuery &q);
    [[noreturn]] void fail(const QSqlQuery &q) { throw errorOf(q); }
    void watchStatements();
    static int progress(void *self);
    static int busy(void *self, int count);
    static int logGrew(void *self, sqlite3 *, const char *schema, int pages);

    ConnectionSettings m_settings;
    Dialect m_dialect;
    QString m_name;
    std::unique_ptr<QSqlDatabase> m_db;
    bool m_inTx = false;
    // The tables written since the transaction began (ChangeCounters).
    QSet<QString> m_written;
    bool m_heldBack = false; // m_written is held back for a commit under way (ChangeCounters::holdBack)
    // Of each table: the statements that wrote it since the connection opened (writesOf).
    QHash<QString, quint64> m_writeCounts;
    // Of each statement text: the table it writes, and whether it keeps its columns
    // (keepsItsColumns), found at its first run.
    struct StatementNote {
        QString written;
        bool keepsColumns = true;
    };
    SqlMap<StatementNote> m_writes;
    // Notes the table the statement writes; answers keepsItsColumns(sql).
    bool noteStatement(const SqlKey &sql);
    void publishWrites();
    // Ends the hold-back of m_written, bumping it.
    void releaseHeldBack();
    struct Cached {
        std::unique_ptr<QSqlQuery> query;
        quint64 lastUse = 0;
        // The result's fields as their declarations give them (guessed: no declared
        // type, told by the first value), read at the statement's first rows and kept
        // while SQLite has not prepared it again (fieldsPrepared: its count of
        // re-preparations then; -1 not read yet).
        QVector<FieldDesc> fields;
        QVector<bool> guessed;
        int fieldsPrepared = -1;
    };
    SqlMap<Cached> m_statements;
    quint64 m_uses = 0;
    bool m_lost = false;
    // The time limit of the running statement (steady clock, ns; 0: none) and whether
    // it was reached; read by SQLite's progress handler on the owning thread.
    qint64 m_deadline = 0;
    bool m_timedOut = false;
    bool m_rollingBack = false; // a rollback is never interrupted
    qint64 m_busyUntil = 0;     // SQLite: waiting for a lock outside a statement's clock
    std::atomic<bool> m_interrupted{false};
    void *m_sqlite = nullptr; // sqlite3*
    std::function<void(int)> m_logWatcher; // watchLog
    void *m_pgCancel = nullptr; // PGcancel*
    void *m_pg = nullptr;       // PGconn*
    // PostgreSQL: libpq knows the connection is gone (the server ended it, went down or
    // the network dropped it). Marks it lost: its failure reads as a lost connection,
    // a failed commit included, and its owner opens a new one.
    bool noteIfBroken();
};

// For tests: fn runs on the committing thread after each PostgreSQL commit that the
// database confirmed, before commit() returns, and what it throws commit() throws, as
// when the confirmation was lost on its way back (a test ends the connection there).
// Empty: nothing runs. Set it while no connection commits.
void setAfterCommitForTests(std::function<void(Connection &)> fn);

// A server-level login (SQLite: path is the data folder; PostgreSQL: host and user)
// turned into the settings of one database on it: <folder>/<dbName>.db on SQLite.
ConnectionSettings forDatabase(const ConnectionSettings &server, const QString &dbName);

// Creates an empty database (SQLite file or PostgreSQL database) when it is missing.
// dbName must be [A-Za-z0-9_]. Throws DbError.
void createDatabase(const ConnectionSettings &server, const QString &dbName);
void dropDatabase(const ConnectionSettings &server, const QString &dbName);
// What follows "create database <name>" on PostgreSQL: UTF-8 under the C locale, so
// that texts sort by their characters' code points and like and upper() fold only
// ASCII letters, as on SQLite, whatever locale the server was set up with.
QString newDatabaseOptions();
bool isSafeDatabaseName(const QString &name);
// The bound marks of an "in (...)" list of n values: "?,?,?".
QString boundMarks(qsizetype n);
// SQLite: why the file of a database that must already exist cannot be opened as it: it
// is missing, or empty with no write-ahead log beside it (SQLite opens an empty file as a
// new database and writes one into it). Empty when it may be opened, and always on
// PostgreSQL.
QString existingFileProblem(const ConnectionSettings &s);

QString uniqueConnectionName(const QString &prefix);

// Whether a statement with parameters may stay prepared between runs: false when its
// result columns follow the tables' columns ("select *", "a.*").
bool keepsItsColumns(const QString &sql);

} // namespace vendrel::db
