#include "database.h"
#include "changes.h"
#include "textfunctions.h"

#include "common/datetext.h"
#include "common/text.h"

#include <QAtomicInt>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QSqlResult>
#include <QTimeZone>
#include <QUrl>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <deque>
#include <libpq-fe.h>
#include <limits>
#include <mutex>
#include <poll.h>
#include <sqlite3.h>
#include <string_view>
#include <thread>

namespace vendrel::db {

namespace {

// A statement that writes several rows keeps what it overwrote of the transaction's
// own pages until it ends, so that a failure undoes only that statement. SQLite keeps
// that journal in memory up to 64 KiB and then moves it to a temporary file, which
// costs a file's creation, writes and removal; a bill's rows written a few hundred to a
// statement pass that at once. The journal now always stays in memory (read before the
// first connection opens; a process that opened one before keeps the default): it
// holds no more than the pages the one statement changed. A limit above the default
// is no choice: the SQLite of Debian 12 (3.40) then fails the statement that passes
// it with "database or disk is full" as the journal moves to its file (a change of
// 10,000 marked models' brand in one statement did).
const int kStatementJournalInMemory = [] {
    sqlite3_config(SQLITE_CONFIG_STMTJRNL_SPILL, -1);
    return 0;
}();

// Texts of statements stopped by the server rather than refused by the database.
const QString kTimeLimitText = QStringLiteral("the statement ran longer than the time limit of %1 ms and was stopped");
const QString kInterruptedText = QStringLiteral("the statement was interrupted: the server is stopping");

// What a cell read holds, roughly: a text two bytes a character, bytes as they are, any
// other value eight.
qint64 cellBytes(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::QString:
        return 8 + 2 * qint64(static_cast<const QString *>(v.constData())->size());
    case QMetaType::QByteArray:
        return 8 + qint64(static_cast<const QByteArray *>(v.constData())->size());
    default:
        return 8;
    }
}

// Adds a row's cells to what a read holds; throws once it is more than maxBytes.
void countRowBytes(const QVector<QVariant> &row, qint64 maxBytes, qint64 *held)
{
    if (maxBytes < 0)
        return;
    for (const QVariant &v : row)
        *held += cellBytes(v);
    if (*held > maxBytes)
        throw DbError(DbError::Kind::Statement,
                      QStringLiteral("the rows read come to more than %1 bytes").arg(maxBytes));
}

// A number every server connection with exclusiveWrites locks on PostgreSQL.
constexpr qint64 kWriteLockKey = 0x56454e4452454c31; // "VENDREL1"

// SQLite calls the progress handler every this many virtual-machine steps.
constexpr int kProgressSteps = 4000;

qint64 steadyNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace

// Arms the connection's time limit for one statement, fetching included, and clears
// it again.
class Connection::StatementClock {
public:
    explicit StatementClock(Connection &c) : m_c(c)
    {
        m_c.m_timedOut = false;
        if (m_c.m_settings.statementTimeoutMs > 0 && m_c.m_sqlite)
            m_c.m_deadline = steadyNs() + qint64(m_c.m_settings.statementTimeoutMs) * 1000000;
    }
    ~StatementClock() { m_c.m_deadline = 0; }
    StatementClock(const StatementClock &) = delete;
    StatementClock &operator=(const StatementClock &) = delete;

private:
    Connection &m_c;
};

DbError::DbError(Kind kind, const QString &text, bool damaged, Violation violation)
    : std::runtime_error(text.toStdString()), m_kind(kind), m_text(text), m_damaged(damaged), m_violation(violation)
{
}

namespace {
bool damagedCode(int rc)
{
    rc &= 0xff;
    return rc == SQLITE_CORRUPT || rc == SQLITE_NOTADB;
}
// The last error of a SQLite connection tells a damaged file.
bool damagedFile(void *sqlite)
{
    return sqlite && damagedCode(sqlite3_errcode(static_cast<sqlite3 *>(sqlite)));
}
// The rule that the last failed statement of a SQLite connection broke (rc: the code
// the statement failed with), by the connection's extended code.
DbError::Violation sqliteViolation(void *sqlite, int rc)
{
    if ((rc & 0xff) == SQLITE_TOOBIG)
        return DbError::Violation::TooLong;
    if (!sqlite || (rc & 0xff) != SQLITE_CONSTRAINT)
        return DbError::Violation::None;
    const int ext = sqlite3_extended_errcode(static_cast<sqlite3 *>(sqlite));
    return ext == SQLITE_CONSTRAINT_UNIQUE || ext == SQLITE_CONSTRAINT_PRIMARYKEY ? DbError::Violation::Unique
                                                                                  : DbError::Violation::None;
}
// The rule a statement refused by PostgreSQL broke, by its SQLSTATE (23505
// unique_violation, 22001 string_data_right_truncation).
DbError::Violation postgresViolation(const QString &state)
{
    if (state == QLatin1String("23505"))
        return DbError::Violation::Unique;
    return state == QLatin1String("22001") ? DbError::Violation::TooLong : DbError::Violation::None;
}
} // namespace

// ---------------------------------------------------------------- Dialect

QString Dialect::idColumn() const
{
    return isPostgres() ? QStringLiteral("integer generated by default as identity primary key")
                        : QStringLiteral("integer primary key autoincrement");
}

QString Dialect::dateTime() const { return QStringLiteral("timestamp"); }
QString Dialect::blob() const { return isPostgres() ? QStringLiteral("bytea") : QStringLiteral("blob"); }
QString Dialect::real() const { return isPostgres() ? QStringLiteral("double precision") : QStringLiteral("real"); }

QString Dialect::now() const
{
    return isPostgres() ? QStringLiteral("localtimestamp(0)")
                        : QStringLiteral("strftime('%Y-%m-%d %H:%M:%S','now','localtime')");
}

QString Dialect::today() const
{
    return isPostgres() ? QStringLiteral("to_char(current_date,'YYYY-MM-DD')")
                        : QStringLiteral("date('now','localtime')");
}

QString Dialect::limit(qint64 n, qint64 offset) const
{
    if (offset > 0)
        return QStringLiteral(" limit %1 offset %2").arg(n).arg(offset);
    return QStringLiteral(" limit %1").arg(n);
}

QString Dialect::quoteIdent(const QString &name) const
{
    QString s = name;
    s.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + s + QLatin1Char('"');
}

QString Dialect::formatDate(const QString &expr, int style) const
{
    // 23: yyyy-mm-dd; 20/120: yyyy-mm-dd hh:mi:ss; 108: hh:mi:ss; 8: hh:mi:ss
    if (isPostgres()) {
        const QString e = QStringLiteral("(%1)::timestamp").arg(expr);
        switch (style) {
        case 23: return QStringLiteral("to_char(%1,'YYYY-MM-DD')").arg(e);
        case 8:
        case 108: return QStringLiteral("to_char(%1,'HH24:MI:SS')").arg(e);
        case 112: return QStringLiteral("to_char(%1,'YYYYMMDD')").arg(e);
        default: return QStringLiteral("to_char(%1,'YYYY-MM-DD HH24:MI:SS')").arg(e);
        }
    }
    switch (style) {
    case 23: return QStringLiteral("strftime('%Y-%m-%d',%1)").arg(expr);
    case 8:
    case 108: return QStringLiteral("strftime('%H:%M:%S',%1)").arg(expr);
    case 112: return QStringLiteral("strftime('%Y%m%d',%1)").arg(expr);
    default: return QStringLiteral("strftime('%Y-%m-%d %H:%M:%S',%1)").arg(expr);
    }
}

QString Dialect::addDays(const QString &expr, const QString &days) const
{
    return addInterval(QStringLiteral("day"), days, expr);
}

QString Dialect::addInterval(const QString &unit, const QString &n, const QString &expr) const
{
    const QString u = unit.toLower();
    if (isPostgres()) {
        const QString pgUnit = u == QLatin1String("year") || u == QLatin1String("yy") ? QStringLiteral("years")
                             : u == QLatin1String("month") || u == QLatin1String("mm") ? QStringLiteral("months")
                             : u == QLatin1String("hour") || u == QLatin1String("hh") ? QStringLiteral("hours")
                             : u == QLatin1String("minute") || u == QLatin1String("mi") ? QStringLiteral("mins")
                             : QStringLiteral("days");
        return QStringLiteral("((%1)::timestamp + make_interval(%2 => (%3)::int))").arg(expr, pgUnit, n);
    }
    const QString sqUnit = u == QLatin1String("year") || u == QLatin1String("yy") ? QStringLiteral("years")
                         : u == QLatin1String("month") || u == QLatin1String("mm") ? QStringLiteral("months")
                         : u == QLatin1String("hour") || u == QLatin1String("hh") ? QStringLiteral("hours")
                         : u == QLatin1String("minute") || u == QLatin1String("mi") ? QStringLiteral("minutes")
                         : QStringLiteral("days");
    if (sqUnit != QLatin1String("years") && sqUnit != QLatin1String("months"))
        return QStringLiteral("strftime('%Y-%m-%d %H:%M:%S',%1,(%2)||' %3')").arg(expr, n, sqUnit);
    // SQLite carries a day beyond the month's end into the next month (29 February plus
    // a year is 1 March); SQL Server and PostgreSQL stop at the month's last day, and so
    // does this. The date and the count appear once each, in this order, so that their
    // parameters keep their places.
    return QStringLiteral("(select case when strftime('%d',x)=strftime('%d',e) then x "
                          "else strftime('%Y-%m-%d',x,'start of month','-1 day')||strftime(' %H:%M:%S',e) end "
                          "from (select e,strftime('%Y-%m-%d %H:%M:%S',e,(n)||' %3') as x "
                          "from (select (%1) as e,(%2) as n)))")
        .arg(expr, n, sqUnit);
}

QString Dialect::dateDiff(const QString &unit, const QString &from, const QString &to) const
{
    const QString u = unit.toLower();
    // A month count reads each date twice. A short date (a column, a value) is written
    // twice; a longer one once, in a subquery of its own: written twice, month counts
    // nested in month counts doubled in length at every level. The dates keep their
    // order, and their parameters with them.
    constexpr qsizetype kWrittenTwice = 200;
    const bool month = u == QLatin1String("month") || u == QLatin1String("mm");
    const bool once = month && (from.size() > kWrittenTwice || to.size() > kWrittenTwice);
    // Counts boundaries crossed, as the old dialect did: day = calendar days,
    // month = (y2*12+m2)-(y1*12+m1), year = y2-y1.
    if (isPostgres()) {
        if (u == QLatin1String("year") || u == QLatin1String("yy"))
            return QStringLiteral("(extract(year from (%2)::timestamp)-extract(year from (%1)::timestamp))::int").arg(from, to);
        if (once)
            return QStringLiteral(
                       "(select ((extract(year from t)*12+extract(month from t))-(extract(year from f)*12+"
                       "extract(month from f)))::int from (select (%1)::timestamp as f,(%2)::timestamp as t) as m)")
                .arg(from, to);
        if (month)
            return QStringLiteral("((extract(year from (%2)::timestamp)*12+extract(month from (%2)::timestamp))-(extract(year from (%1)::timestamp)*12+extract(month from (%1)::timestamp)))::int").arg(from, to);
        return QStringLiteral("((%2)::date-(%1)::date)").arg(from, to);
    }
    if (u == QLatin1String("year") || u == QLatin1String("yy"))
        return QStringLiteral("(cast(strftime('%Y',%2) as integer)-cast(strftime('%Y',%1) as integer))").arg(from, to);
    if (once)
        return QStringLiteral("(select (cast(strftime('%Y',t) as integer)*12+cast(strftime('%m',t) as integer))-"
                              "(cast(strftime('%Y',f) as integer)*12+cast(strftime('%m',f) as integer)) "
                              "from (select (%1) as f,(%2) as t))")
            .arg(from, to);
    if (month)
        return QStringLiteral("((cast(strftime('%Y',%2) as integer)*12+cast(strftime('%m',%2) as integer))-(cast(strftime('%Y',%1) as integer)*12+cast(strftime('%m',%1) as integer)))").arg(from, to);
    return QStringLiteral("cast(julianday(date(%2))-julianday(date(%1)) as integer)").arg(from, to);
}

QString Dialect::substring(const QString &s, const QString &start, const QString &len) const
{
    return isPostgres() ? QStringLiteral("substring((%1)::text from (%2)::int for (%3)::int)").arg(s, start, len)
                        : QStringLiteral("substr(%1,%2,%3)").arg(s, start, len);
}

QString Dialect::length(const QString &s) const
{
    return isPostgres() ? QStringLiteral("length(rtrim((%1)::text))").arg(s)
                        : QStringLiteral("length(rtrim(%1))").arg(s);
}

QString Dialect::charIndex(const QString &needle, const QString &hay) const
{
    return isPostgres() ? QStringLiteral("strpos((%2)::text,(%1)::text)").arg(needle, hay)
                        : QStringLiteral("instr(%2,%1)").arg(needle, hay);
}

QString Dialect::toText(const QString &expr) const
{
    return isPostgres() ? QStringLiteral("(%1)::text").arg(expr) : QStringLiteral("cast(%1 as text)").arg(expr);
}

QString Dialect::insertReturning(const QString &idColumn) const
{
    return isPostgres() ? QStringLiteral(" returning ") + idColumn : QString();
}

// ---------------------------------------------------------------- helpers

namespace {
// How a PostgreSQL session of ours is probed once its client falls silent (a machine
// switched off, a cable pulled): a probe after kPgKeepaliveIdleSeconds, then one every
// kPgKeepaliveIntervalSeconds; after kPgKeepaliveCount unanswered the database ends the
// session and lets go of its locks.
constexpr int kPgKeepaliveIdleSeconds = 60;
constexpr int kPgKeepaliveIntervalSeconds = 10;
constexpr int kPgKeepaliveCount = 6;
} // namespace

bool durableCommits()
{
    return qEnvironmentVariable("VENDREL_SQLITE_SYNC").trimmed().toLower() != QLatin1String("normal");
}

QString connectionKey(const ConnectionSettings &s)
{
    if (s.backend == Backend::SQLite)
        return QStringLiteral("sqlite:") + s.path;
    return QStringLiteral("pg:%1@%2:%3/%4").arg(s.user, s.host).arg(s.port).arg(s.database);
}

QString uniqueConnectionName(const QString &prefix)
{
    static QAtomicInt counter;
    return prefix + QLatin1Char('_') + QString::number(counter.fetchAndAddRelaxed(1) + 1);
}

QString boundMarks(qsizetype n)
{
    QString out;
    out.reserve(2 * n);
    for (qsizetype i = 0; i < n; ++i)
        out += i == 0 ? QStringLiteral("?") : QStringLiteral(",?");
    return out;
}

bool isSafeDatabaseName(const QString &name)
{
    static const QRegularExpression re(QStringLiteral("^[A-Za-z0-9_]{1,63}$"));
    return re.match(name).hasMatch();
}

namespace {

DbError::Kind kindOf(const QSqlError &e)
{
    switch (e.type()) {
    case QSqlError::ConnectionError: return DbError::Kind::Connection;
    case QSqlError::StatementError: return DbError::Kind::Statement;
    case QSqlError::TransactionError: return DbError::Kind::Transaction;
    default: return DbError::Kind::Other;
    }
}

// PostgreSQL's detail of a row a constraint refused lists every value of the row, the
// password hashes of a staff row and the secrets of the settings row among them, and
// its detail of a unique key or a reference the row broke lists the key's values: the
// error text, which the error log keeps, names the rule and the columns only. The
// values may hold line breaks and brackets, so the detail runs to the SQLSTATE that
// ends the text (or to its end).
QString withoutRowValues(QString t)
{
    static const QString kRowDetail = QStringLiteral("DETAIL:  Failing row contains (");
    static const QString kKeyDetail = QStringLiteral("DETAIL:  Key (");
    qsizetype at = t.indexOf(kRowDetail);
    QString shown = QStringLiteral("DETAIL:  the row's values are not shown.");
    if (at < 0) {
        at = t.indexOf(kKeyDetail);
        if (at < 0)
            return t;
        // "Key (a, b)=(1, x) already exists.": the columns stay, their values go.
        const qsizetype columns = at + kKeyDetail.size();
        const qsizetype values = t.indexOf(QLatin1String(")=("), columns);
        const QString names = values < 0 ? QString() : t.mid(columns, values - columns);
        shown = names.isEmpty() || names.contains(QLatin1Char('\n'))
                    ? QStringLiteral("DETAIL:  the key's values are not shown.")
                    : QStringLiteral("DETAIL:  Key (%1): the values are not shown.").arg(names);
    }
    static const QRegularExpression state(QStringLiteral("\\n\\([0-9A-Z]{5}\\)$"));
    const QRegularExpressionMatch m = state.match(t, at);
    const qsizetype end = m.hasMatch() ? m.capturedStart() : t.size();
    t.replace(at, end - at, shown);
    return t;
}

QString errorText(const QSqlError &e)
{
    QString t = e.databaseText();
    if (t.isEmpty())
        t = e.driverText();
    return withoutRowValues(t.trimmed());
}

FieldType typeFromDecl(const QByteArray &declRaw, int *size)
{
    const QByteArray decl = declRaw.toLower().trimmed();
    *size = 0;
    if (decl.isEmpty())
        return FieldType::String;
    const int paren = decl.indexOf('(');
    const QByteArray base = (paren >= 0 ? decl.left(paren) : decl).trimmed();
    if (paren >= 0 && (base == "varchar" || base == "char" || base == "nvarchar" || base == "nchar"))
        *size = decl.mid(paren + 1, decl.indexOf(')') - paren - 1).toInt();
    if (base == "integer" || base == "int" || base == "bigint" || base == "smallint" || base == "tinyint" || base == "bit")
        return FieldType::Integer;
    if (base == "numeric" || base == "decimal" || base == "money")
        return FieldType::Decimal;
    if (base == "real" || base == "float" || base == "double" || base == "double precision")
        return FieldType::Float;
    if (base == "timestamp" || base == "datetime")
        return FieldType::DateTime;
    if (base == "date")
        return FieldType::Date;
    if (base == "blob" || base == "bytea")
        return FieldType::Bytes;
    if (base == "boolean" || base == "bool")
        return FieldType::Boolean;
    return FieldType::String;
}

FieldType typeFromValue(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong: return FieldType::Integer;
    case QMetaType::Double: return FieldType::Float;
    case QMetaType::QByteArray: return FieldType::Bytes;
    case QMetaType::Bool: return FieldType::Boolean;
    case QMetaType::QDateTime: return FieldType::DateTime;
    case QMetaType::QDate: return FieldType::Date;
    default: return FieldType::String;
    }
}

// A SQLite column without a declared type (an expression) takes the type of its first
// value that is not null; a whole-number field whose later value is a real becomes
// real, or the reals of that column would reach the client as whole numbers; a number
// field whose later value is a text or bytes becomes a text field, whose every value
// then reaches the client as its text (typed by its first value alone, a text after a
// number reached the client as 0).
// *open: no value seen yet; *watch: the field may still change its type (cleared once
// it is a text).
void guessFieldType(FieldDesc &field, const QVariant &v, bool *open, bool *watch)
{
    const FieldType t = typeFromValue(v);
    if (*open) {
        field.type = t;
        *open = false;
    } else if (t == FieldType::Float && field.type == FieldType::Integer) {
        field.type = FieldType::Float;
    } else if (t != field.type && !(t == FieldType::Integer && field.type == FieldType::Float)) {
        field.type = FieldType::String;
    }
    *watch = field.type != FieldType::String;
}

FieldType typeFromPg(const QSqlField &f)
{
    switch (f.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong: return FieldType::Integer;
    case QMetaType::Double:
        return f.typeID() == 1700 ? FieldType::Decimal : FieldType::Float;
    case QMetaType::QByteArray: return FieldType::Bytes;
    case QMetaType::Bool: return FieldType::Boolean;
    case QMetaType::QDateTime: return FieldType::DateTime;
    case QMetaType::QDate: return FieldType::Date;
    default: return FieldType::String;
    }
}

} // namespace

// ---------------------------------------------------------------- SQLite text functions

namespace {

struct TextFunctionEntry {
    const char *name;
    TextFunction fn;
};

// A deque: the entries stay where they are, each connection's function points at its own.
std::deque<TextFunctionEntry> &textFunctions()
{
    static std::deque<TextFunctionEntry> list;
    return list;
}

void callTextFunction(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    if (argc != 1 || sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    const TextFunction fn = static_cast<const TextFunctionEntry *>(sqlite3_user_data(ctx))->fn;
    const auto *text = reinterpret_cast<const char *>(sqlite3_value_text(argv[0]));
    if (!text) {
        sqlite3_result_error_nomem(ctx);
        return;
    }
    const QByteArray out = fn(QString::fromUtf8(text, sqlite3_value_bytes(argv[0]))).toUtf8();
    sqlite3_result_text(ctx, out.constData(), int(out.size()), SQLITE_TRANSIENT);
}

struct QueryFunctionEntry {
    const char *name;
    int arguments;
    const char *sql;
};

std::deque<QueryFunctionEntry> &queryFunctions()
{
    static std::deque<QueryFunctionEntry> list;
    return list;
}

// Runs the entry's statement on the calling connection; the statement is made per call,
// so that nothing outlives the connection.
void callQueryFunction(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    const auto *f = static_cast<const QueryFunctionEntry *>(sqlite3_user_data(ctx));
    sqlite3_stmt *stmt = nullptr;
    int rc = sqlite3_prepare_v2(sqlite3_context_db_handle(ctx), f->sql, -1, &stmt, nullptr);
    for (int i = 0; rc == SQLITE_OK && i < argc; ++i)
        rc = sqlite3_bind_value(stmt, i + 1, argv[i]);
    if (rc == SQLITE_OK) {
        rc = sqlite3_step(stmt);
        if (rc == SQLITE_ROW) {
            sqlite3_result_value(ctx, sqlite3_column_value(stmt, 0));
            rc = SQLITE_OK;
        } else if (rc == SQLITE_DONE) {
            sqlite3_result_null(ctx);
            rc = SQLITE_OK;
        }
    }
    if (rc != SQLITE_OK)
        sqlite3_result_error(ctx, sqlite3_errmsg(sqlite3_context_db_handle(ctx)), -1);
    sqlite3_finalize(stmt);
}

// vendrel_within(x, bound): x when it is null or a finite number below bound in
// magnitude (bound 0: any finite number); anything else fails the statement, as
// PostgreSQL fails a value beyond its column ("numeric field overflow").
void callWithin(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    if (argc != 2)
        return sqlite3_result_error(ctx, "vendrel_within takes two values", -1);
    sqlite3_value *x = argv[0];
    switch (sqlite3_value_numeric_type(x)) {
    case SQLITE_NULL:
        return sqlite3_result_null(ctx);
    case SQLITE_INTEGER:
    case SQLITE_FLOAT: {
        const double v = sqlite3_value_double(x), bound = sqlite3_value_double(argv[1]);
        if (std::isfinite(v) && (bound <= 0 || std::fabs(v) < bound))
            return sqlite3_result_value(ctx, x);
        return sqlite3_result_error(ctx, "numeric field overflow", -1);
    }
    default:
        return sqlite3_result_error(ctx, "invalid input syntax for type numeric", -1);
    }
}

// vendrel_numeric(x): the number a text holds whole, as PostgreSQL's cast to numeric
// reads it (blanks around it allowed); null for null; a text that is no number (empty,
// "abc", "12元") fails the statement, where SQLite's cast reads its leading digits or 0.
void callNumeric(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    if (argc != 1)
        return sqlite3_result_error(ctx, "vendrel_numeric takes one value", -1);
    sqlite3_value *x = argv[0];
    switch (sqlite3_value_numeric_type(x)) {
    case SQLITE_NULL:
        return sqlite3_result_null(ctx);
    case SQLITE_INTEGER:
        return sqlite3_result_int64(ctx, sqlite3_value_int64(x));
    case SQLITE_FLOAT:
        return sqlite3_result_double(ctx, sqlite3_value_double(x));
    default:
        return sqlite3_result_error(ctx, "invalid input syntax for type numeric", -1);
    }
}

// vendrel_divisor(x): x, unless it is zero: a division or remainder by zero fails the
// statement, as on PostgreSQL, rather than giving null.
void callDivisor(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    if (argc != 1)
        return sqlite3_result_error(ctx, "vendrel_divisor takes one value", -1);
    const int type = sqlite3_value_numeric_type(argv[0]);
    if ((type == SQLITE_INTEGER || type == SQLITE_FLOAT) && sqlite3_value_double(argv[0]) == 0)
        return sqlite3_result_error(ctx, "division by zero", -1);
    sqlite3_result_value(ctx, argv[0]);
}

// vendrel_substring(s, start, length): the characters of s at the places start to
// start + length - 1 that s has, counted from 1, as SQL Server and PostgreSQL take them
// (start and length cut to whole numbers toward zero); null when any value is null. A
// start below 1 takes that many places off the length, where SQLite's substr counts a
// negative start from the end; a negative length fails the statement, as on PostgreSQL,
// where substr gave the characters before start.
void callSubstring(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    if (argc != 3)
        return sqlite3_result_error(ctx, "vendrel_substring takes three values", -1);
    for (int i = 0; i < 3; ++i)
        if (sqlite3_value_type(argv[i]) == SQLITE_NULL)
            return sqlite3_result_null(ctx);
    const sqlite3_int64 start = sqlite3_value_int64(argv[1]);
    const sqlite3_int64 length = sqlite3_value_int64(argv[2]);
    if (length < 0)
        return sqlite3_result_error(ctx, "negative substring length not allowed", -1);
    const auto *text = sqlite3_value_text(argv[0]);
    const int bytes = sqlite3_value_bytes(argv[0]);
    // The places [from, end) of the characters taken; end saturates past any text.
    const sqlite3_int64 from = std::max<sqlite3_int64>(start, 1);
    const sqlite3_int64 end = start > std::numeric_limits<sqlite3_int64>::max() - length
                                  ? std::numeric_limits<sqlite3_int64>::max()
                                  : start + length;
    int first = bytes, last = bytes;
    sqlite3_int64 place = 0;
    for (int i = 0; i <= bytes; ++i) {
        if (i < bytes && (text[i] & 0xc0) == 0x80) // a continuation byte of UTF-8
            continue;
        ++place; // the character starting at byte i (or the end of the text)
        if (place == from)
            first = i;
        if (place == end) {
            last = i;
            break;
        }
    }
    if (end <= from || first >= bytes)
        return sqlite3_result_text(ctx, "", 0, SQLITE_STATIC);
    sqlite3_result_text(ctx, reinterpret_cast<const char *>(text) + first, std::max(0, last - first), SQLITE_TRANSIENT);
}

// vendrel_dated(x, date, count): x, the date moved by count, when it lies in the
// calendar (years 1 to 9999); null when the date or the count is null. A moved date of
// no calendar (SQLite's null, or a text of a negative year) fails the statement.
void callDated(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    if (argc != 3)
        return sqlite3_result_error(ctx, "vendrel_dated takes three values", -1);
    if (sqlite3_value_type(argv[1]) == SQLITE_NULL || sqlite3_value_type(argv[2]) == SQLITE_NULL)
        return sqlite3_result_null(ctx);
    const auto *text = reinterpret_cast<const char *>(sqlite3_value_text(argv[0]));
    const int bytes = sqlite3_value_bytes(argv[0]);
    const std::string_view x = text ? std::string_view(text, size_t(bytes)) : std::string_view();
    if (sqlite3_value_type(argv[0]) != SQLITE_TEXT || x < "0001-01-01" || x > "9999-12-31 23:59:59")
        return sqlite3_result_error(ctx, "date out of range", -1);
    sqlite3_result_value(ctx, argv[0]);
}

// vendrel_fits(x, width): x when it is null or a text of at most width characters,
// counted as PostgreSQL counts those of its varchar (a character beyond U+FFFF is
// one); a longer text fails the statement as there ("value too long"), with
// SQLITE_TOOBIG for its code.
void callFits(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    if (argc != 2)
        return sqlite3_result_error(ctx, "vendrel_fits takes two values", -1);
    sqlite3_value *x = argv[0];
    if (sqlite3_value_type(x) == SQLITE_NULL)
        return sqlite3_result_null(ctx);
    const auto *text = sqlite3_value_text(x);
    const int bytes = sqlite3_value_bytes(x);
    const sqlite3_int64 width = sqlite3_value_int64(argv[1]);
    sqlite3_int64 characters = 0;
    for (int i = 0; i < bytes; ++i)
        if ((text[i] & 0xc0) != 0x80) // not a continuation byte of UTF-8
            ++characters;
    if (characters <= width)
        return sqlite3_result_value(ctx, x);
    const QByteArray why = QByteArrayLiteral("value too long for type character varying(") + QByteArray::number(width) +
                           QByteArrayLiteral(")");
    sqlite3_result_error(ctx, why.constData(), int(why.size()));
    sqlite3_result_error_code(ctx, SQLITE_TOOBIG);
}

void addTextFunctions(sqlite3 *handle)
{
    if (!handle)
        return;
    const struct {
        const char *name;
        int arguments;
        void (*fn)(sqlite3_context *, int, sqlite3_value **);
    } fitting[] = {{"vendrel_within", 2, &callWithin},   {"vendrel_divisor", 1, &callDivisor},
                   {"vendrel_numeric", 1, &callNumeric}, {"vendrel_fits", 2, &callFits},
                   {"vendrel_dated", 3, &callDated},     {"vendrel_substring", 3, &callSubstring}};
    for (const auto &f : fitting) {
        const int rc = sqlite3_create_function_v2(handle, f.name, f.arguments, SQLITE_UTF8 | SQLITE_DETERMINISTIC,
                                                  nullptr, f.fn, nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK)
            throw DbError(DbError::Kind::Connection,
                          QStringLiteral("function %1: %2")
                              .arg(QString::fromLatin1(f.name), QString::fromUtf8(sqlite3_errstr(rc))));
    }
    for (const QueryFunctionEntry &f : queryFunctions()) {
        const int rc = sqlite3_create_function_v2(handle, f.name, f.arguments, SQLITE_UTF8,
                                                  const_cast<QueryFunctionEntry *>(&f), &callQueryFunction, nullptr,
                                                  nullptr, nullptr);
        if (rc != SQLITE_OK)
            throw DbError(DbError::Kind::Connection,
                          QStringLiteral("function %1: %2").arg(QString::fromLatin1(f.name),
                                                                QString::fromUtf8(sqlite3_errstr(rc))));
    }
    for (const TextFunctionEntry &f : textFunctions()) {
        const int rc = sqlite3_create_function_v2(handle, f.name, 1,
                                                  SQLITE_UTF8 | SQLITE_DETERMINISTIC, const_cast<TextFunctionEntry *>(&f),
                                                  &callTextFunction, nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK)
            throw DbError(DbError::Kind::Connection,
                          QStringLiteral("function %1: %2").arg(QString::fromLatin1(f.name),
                                                                QString::fromUtf8(sqlite3_errstr(rc))));
    }
}

} // namespace

SqliteTextFunction::SqliteTextFunction(const char *name, TextFunction fn)
{
    textFunctions().push_back({name, fn});
}

SqliteQueryFunction::SqliteQueryFunction(const char *name, int arguments, const char *sql)
{
    queryFunctions().push_back({name, arguments, sql});
}

// ---------------------------------------------------------------- Connection

namespace {

// The statements that give a PostgreSQL session this process's time zone, the one whose
// wall-clock times the server stamps and compares: its name first, then its present
// offset from UTC for a name the database does not know. Qt's driver sends a date-time
// as an instant in UTC, which the database turns into a timestamp without zone by the
// session's zone. Left at the database server's own zone (its settings'), every stamp
// of a server in another zone was stored moved by the difference: a row stamped 00:00
// on 11 March in Beijing was stored as 16:00 on 10 March by a database kept in UTC,
// read back so, and fell into the 10th's day ranges, groupings and date texts.
QStringList sessionTimeZones()
{
    QStringList out;
    const QDateTime now = QDateTime::currentDateTime();
    const QString name = QString::fromUtf8(QTimeZone::systemTimeZoneId());
    static const QRegularExpression plainName(QStringLiteral("^[A-Za-z][A-Za-z0-9_+\\-/]*$"));
    // A name Qt took from the settings only where it agrees with the clock's own zone.
    if (plainName.match(name).hasMatch() && QTimeZone(name.toUtf8()).offsetFromUtc(now) == now.offsetFromUtc())
        out << QStringLiteral("set time zone '%1'").arg(name);
    const int minutes = now.offsetFromUtc() / 60;
    out << QStringLiteral("set time zone interval '%1%2:%3' hour to minute")
               .arg(minutes < 0 ? QLatin1Char('-') : QLatin1Char('+'))
               .arg(std::abs(minutes) / 60, 2, 10, QLatin1Char('0'))
               .arg(std::abs(minutes) % 60, 2, 10, QLatin1Char('0'));
    return out;
}

} // namespace

std::unique_ptr<Connection> Connection::open(const ConnectionSettings &s, const QString &name)
{
    std::unique_ptr<Connection> c(new Connection);
    c->m_settings = s;
    c->m_dialect = Dialect(s.backend);
    c->m_name = name;
    if (s.backend == Backend::SQLite) {
        c->m_db = std::make_unique<QSqlDatabase>(QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name));
        c->m_db->setDatabaseName(s.path);
        QString options = QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(s.busyTimeoutMs);
        if (s.readOnly)
            options += QStringLiteral(";QSQLITE_OPEN_READONLY");
        if (s.readOnly && s.immutable) {
            c->m_db->setDatabaseName(
                QUrl::fromLocalFile(QFileInfo(s.path).absoluteFilePath()).toString(QUrl::FullyEncoded) +
                QStringLiteral("?mode=ro&immutable=1"));
            options += QStringLiteral(";QSQLITE_OPEN_URI");
        }
        c->m_db->setConnectOptions(options);
    } else {
        c->m_db = std::make_unique<QSqlDatabase>(QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name));
        c->m_db->setHostName(s.host);
        c->m_db->setPort(s.port);
        c->m_db->setUserName(s.user);
        c->m_db->setPassword(s.password);
        c->m_db->setDatabaseName(s.database);
        c->m_db->setConnectOptions(QStringLiteral("connect_timeout=5"));
    }
    c->m_db->setNumericalPrecisionPolicy(QSql::LowPrecisionDouble);
    if (!c->m_db->open()) {
        const QSqlError e = c->m_db->lastError();
        throw DbError(DbError::Kind::Connection, errorText(e));
    }
    if (s.backend == Backend::SQLite) {
        // Turning a file to the write-ahead log takes its write lock: a reader that did
        // it beside another process reading the same file could fail to open at all.
        if (!s.readOnly) {
            c->exec(QStringLiteral("pragma journal_mode=wal"));
            c->exec(durableCommits() ? QStringLiteral("pragma synchronous=full")
                                     : QStringLiteral("pragma synchronous=normal"));
        }
        c->exec(QStringLiteral("pragma foreign_keys=on"));
        // No memory map: reads go through the connection's page cache and the system's
        // file cache. SQLite drops a connection's map whenever another connection wrote
        // since its last transaction, and the unmapping stops every processor the
        // process runs on; with several desks writing and paging on their own
        // connections, mapped connections saved and paged several times slower than
        // unmapped ones (bench_desks), and alone they were no faster.
        c->exec(QStringLiteral("pragma mmap_size=0"));
    } else {
        c->exec(QStringLiteral("set client_min_messages to warning"));
        const QStringList zones = sessionTimeZones();
        for (qsizetype i = 0; i < zones.size(); ++i) {
            try {
                c->exec(zones[i]);
                break;
            } catch (const DbError &) {
                // A zone name this database does not know changes nothing of the
                // session; the offset that follows it is always known.
                if (i + 1 == zones.size())
                    throw;
            }
        }
        if (s.statementTimeoutMs > 0)
            c->exec(QStringLiteral("set statement_timeout = %1").arg(s.statementTimeoutMs));
        // The database probes a silent client within a minute and ends its session two
        // minutes after it fell silent: a server machine switched off without warning
        // leaves no session behind that holds its serving claim or a write lock for the
        // two hours the system's defaults would keep it, refusing the server started
        // again on the same data. Set once the session is open, in one statement (a
        // connection pooler may refuse settings sent with the login).
        c->scalar(QStringLiteral("select set_config('tcp_keepalives_idle', '%1', false), "
                                 "set_config('tcp_keepalives_interval', '%2', false), "
                                 "set_config('tcp_keepalives_count', '%3', false)")
                      .arg(kPgKeepaliveIdleSeconds)
                      .arg(kPgKeepaliveIntervalSeconds)
                      .arg(kPgKeepaliveCount));
    }
    c->watchStatements();
    addTextFunctions(static_cast<sqlite3 *>(c->m_sqlite));
    return c;
}

void Connection::watchStatements()
{
    const QVariant h = m_db->driver()->handle();
    if (m_dialect.backend() == Backend::SQLite) {
        if (h.isValid() && qstrcmp(h.typeName(), "sqlite3*") == 0)
            m_sqlite = *static_cast<sqlite3 *const *>(h.constData());
        if (!m_sqlite)
            return;
        sqlite3_progress_handler(static_cast<sqlite3 *>(m_sqlite), kProgressSteps, &Connection::progress, this);
        // A statement with a time limit waits for another connection's write lock as
        // long as its limit allows (calls wait for one another, as they always did),
        // and stops waiting when interrupted.
        if (m_settings.statementTimeoutMs > 0)
            sqlite3_busy_handler(static_cast<sqlite3 *>(m_sqlite), &Connection::busy, this);
        return;
    }
    // Qt names the handle after libpq's struct.
    if (h.isValid() && (qstrcmp(h.typeName(), "pg_conn*") == 0 || qstrcmp(h.typeName(), "PGconn*") == 0))
        if (PGconn *pg = *static_cast<PGconn *const *>(h.constData())) {
            m_pg = pg;
            m_pgCancel = PQgetCancel(pg);
        }
}

bool Connection::noteIfBroken()
{
    if (m_pg && PQstatus(static_cast<PGconn *>(m_pg)) == CONNECTION_BAD)
        m_lost = true;
    return m_lost;
}

bool Connection::usableAfterIdle()
{
    if (!usable())
        return false;
    if (m_inTx)
        return true;
    // SQLite opens a file it may not write (its mode changed under the server) for
    // reading alone, without a word, and the connection stays so once the file may be
    // written again: it is opened anew for each call until it can write.
    if (m_sqlite && !m_settings.readOnly && sqlite3_db_readonly(static_cast<sqlite3 *>(m_sqlite), "main") == 1) {
        m_lost = true;
        return false;
    }
    if (!m_pg)
        return true;
    pollfd p{PQsocket(static_cast<PGconn *>(m_pg)), POLLIN, 0};
    if (p.fd < 0) {
        m_lost = true;
        return false;
    }
    // Nothing waiting (or the look itself interrupted): as it was after its last call.
    if (::poll(&p, 1, 0) <= 0)
        return true;
    // An idle connection is sent its end (a message and the socket closed), or now and
    // then a notice, which the probe reads past.
    if (ping() && !noteIfBroken())
        return true;
    m_lost = true;
    return false;
}

int Connection::progress(void *self)
{
    auto *c = static_cast<Connection *>(self);
    if (c->m_rollingBack)
        return 0;
    if (c->m_interrupted.load(std::memory_order_relaxed))
        return 1;
    if (c->m_deadline != 0 && steadyNs() > c->m_deadline) {
        c->m_timedOut = true;
        return 1;
    }
    return 0;
}

int Connection::busy(void *self, int count)
{
    auto *c = static_cast<Connection *>(self);
    if (c->m_interrupted.load(std::memory_order_relaxed))
        return 0;
    const qint64 now = steadyNs();
    if (count == 0)
        c->m_busyUntil = now + qint64(c->m_settings.busyTimeoutMs) * 1000000;
    const qint64 until = c->m_deadline != 0 ? c->m_deadline : c->m_busyUntil;
    if (now > until) {
        c->m_timedOut = c->m_deadline != 0;
        return 0;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(std::min(count + 1, 20)));
    return 1;
}

void Connection::watchLog(std::function<void(int pages)> fn)
{
    if (!m_sqlite || m_settings.readOnly)
        return;
    // The hook takes the place of SQLite's automatic checkpoint, which is one too; the
    // pragma says so to anyone who asks the connection.
    exec(QStringLiteral("pragma wal_autocheckpoint=0"));
    m_logWatcher = std::move(fn);
    sqlite3_wal_hook(static_cast<sqlite3 *>(m_sqlite), m_logWatcher ? &Connection::logGrew : nullptr, this);
}

int Connection::logGrew(void *self, sqlite3 *, const char *schema, int pages)
{
    // Only the connection's own file: an attached database's log is not watched.
    if (qstrcmp(schema, "main") == 0)
        static_cast<Connection *>(self)->m_logWatcher(pages);
    return SQLITE_OK;
}

void Connection::interrupt()
{
    // SQLite's progress handler sees the flag within a few thousand steps.
    m_interrupted.store(true);
    if (m_pgCancel) {
        char err[256];
        PQcancel(static_cast<PGcancel *>(m_pgCancel), err, int(sizeof err));
    }
}

Connection::~Connection()
{
    m_statements.clear(); // before the database they were prepared on
    if (m_sqlite && isOpen()) {
        sqlite3_progress_handler(static_cast<sqlite3 *>(m_sqlite), 0, nullptr, nullptr);
        sqlite3_busy_handler(static_cast<sqlite3 *>(m_sqlite), nullptr, nullptr);
        sqlite3_wal_hook(static_cast<sqlite3 *>(m_sqlite), nullptr, nullptr);
    }
    if (m_pgCancel)
        PQfreeCancel(static_cast<PGcancel *>(m_pgCancel));
    if (m_db) {
        if (m_inTx)
            m_db->rollback();
        m_db->close();
        m_db.reset();
        QSqlDatabase::removeDatabase(m_name);
    }
}

bool Connection::isOpen() const { return m_db && m_db->isOpen(); }
QSqlDatabase &Connection::raw() { return *m_db; }

void Connection::begin()
{
    // SQLite takes the write lock at once so two writers never deadlock on upgrade.
    startTransaction(QStringLiteral("begin immediate"),
                     m_settings.exclusiveWrites ? QStringLiteral("select pg_advisory_xact_lock(%1)").arg(kWriteLockKey)
                                                : QString());
}

void Connection::beginReadOnly()
{
    // SQLite's reader keeps the snapshot of its first read to its end; PostgreSQL's takes
    // a new one for every statement unless told to repeat its first.
    startTransaction(QStringLiteral("begin"),
                     QStringLiteral("set transaction isolation level repeatable read, read only"));
}

void Connection::startTransaction(const QString &sqliteBegin, const QString &postgresFirst)
{
    if (m_inTx)
        throw DbError(DbError::Kind::Transaction, QStringLiteral("a transaction is already open"));
    if (m_dialect.backend() == Backend::SQLite) {
        execKept(sqliteBegin);
        m_inTx = true;
        return;
    }
    if (m_interrupted.load())
        throw DbError(DbError::Kind::Statement, kInterruptedText);
    if (!m_db->transaction()) {
        const QSqlError e = m_db->lastError();
        if (noteIfBroken() || !ping()) {
            m_lost = true;
            throw DbError(DbError::Kind::Connection, errorText(e));
        }
        throw DbError(DbError::Kind::Transaction, errorText(e));
    }
    m_inTx = true;
    if (postgresFirst.isEmpty())
        return;
    try {
        exec(postgresFirst);
    } catch (const DbError &) {
        rollback();
        throw;
    }
}

namespace {
std::atomic<bool> afterCommitSet{false};
std::mutex afterCommitMutex;
std::function<void(Connection &)> afterCommit;

void runAfterCommit(Connection &c)
{
    std::function<void(Connection &)> fn;
    {
        std::lock_guard lock(afterCommitMutex);
        fn = afterCommit;
    }
    if (fn)
        fn(c);
}
} // namespace

void setAfterCommitForTests(std::function<void(Connection &)> fn)
{
    std::lock_guard lock(afterCommitMutex);
    afterCommitSet.store(bool(fn), std::memory_order_release);
    afterCommit = std::move(fn);
}

void Connection::commit()
{
    if (!m_inTx)
        return;
    if (!m_written.isEmpty()) {
        ChangeCounters::instance().countCommit(databaseKey(m_settings));
        // Held back from here to the bump: the commit gives the write lock up before
        // this thread gets to the bump.
        ChangeCounters::instance().holdBack(databaseKey(m_settings), m_written);
        m_heldBack = true;
    }
    if (m_dialect.backend() == Backend::SQLite) {
        try {
            execKept(QStringLiteral("commit"));
        } catch (...) {
            releaseHeldBack();
            throw;
        }
    } else if (!m_db->commit()) {
        const QSqlError e = m_db->lastError();
        m_inTx = false;
        m_db->rollback();
        // Whether the server committed before the connection went is not known here:
        // what was worked out from the tables written goes (a bump too many costs a
        // recount, one too few a stale count).
        publishWrites();
        throw DbError(noteIfBroken() ? DbError::Kind::Connection : DbError::Kind::Transaction, errorText(e));
    }
    m_inTx = false;
    publishWrites();
    if (m_dialect.isPostgres() && afterCommitSet.load(std::memory_order_acquire))
        runAfterCommit(*this);
}

namespace {

// Characters of the statements a connection keeps prepared (and of those whose notes it
// keeps, four times as many), and the longest it keeps: a client's condition makes a
// statement as long as a request allows, and a client may vary it without end.
constexpr qsizetype kCachedChars = qsizetype(1) << 20;
constexpr qsizetype kLongestCached = kCachedChars / 16;

template <typename Map> qsizetype keyChars(const Map &map)
{
    qsizetype n = 0;
    for (const auto &kept : map)
        n += kept.first.size();
    return n;
}

} // namespace

bool Connection::noteStatement(const SqlKey &sql)
{
    auto it = m_writes.find(sql);
    StatementNote unkept;
    const StatementNote *found = nullptr;
    if (it != m_writes.end()) {
        found = &it->second;
    } else if (sql.text.size() > kLongestCached) {
        unkept = StatementNote{writtenTable(sql.text), keepsItsColumns(sql.text)};
        found = &unkept;
    } else {
        if (m_writes.size() >= size_t(4 * kCachedStatements) || keyChars(m_writes) + sql.text.size() > 4 * kCachedChars)
            m_writes.clear();
        found =
            &m_writes.emplace(sql.text, StatementNote{writtenTable(sql.text), keepsItsColumns(sql.text)}).first->second;
    }
    const StatementNote &note = *found;
    if (!note.written.isEmpty()) {
        m_written.insert(note.written);
        ++m_writeCounts[note.written];
    }
    return note.keepsColumns;
}

void Connection::publishWrites()
{
    if (m_written.isEmpty())
        return;
    if (m_heldBack)
        releaseHeldBack();
    else
        ChangeCounters::instance().bump(databaseKey(m_settings), m_written);
    m_written.clear();
}

void Connection::releaseHeldBack()
{
    if (!m_heldBack)
        return;
    m_heldBack = false;
    ChangeCounters::instance().release(databaseKey(m_settings), m_written);
}

void Connection::rollback()
{
    if (!m_inTx)
        return;
    m_inTx = false;
    releaseHeldBack();
    m_written.clear();
    if (m_dialect.backend() == Backend::SQLite) {
        m_rollingBack = true;
        QSqlQuery q(*m_db);
        q.exec(QStringLiteral("rollback"));
        m_rollingBack = false;
    } else {
        m_db->rollback();
    }
}

// A text as both backends store it and give it back alike, bound so on both:
// - A surrogate that is not half of a pair becomes the replacement character U+FFFD:
//   SQLite, handed one, took the unit after a lone high surrogate as its other half and
//   stored a character nobody typed in place of both; PostgreSQL's driver wrote a
//   question mark. (The wire brings none: the client's encoder writes them as question
//   marks; only a text the server cuts or makes itself could hold one.)
// - The noncharacters U+FFFE and U+FFFF become U+FFFD too, as SQLite reads them back; at
//   a text's start SQLite took U+FFFE for a byte-order mark and read the rest of the
//   text byte-swapped ("abc" became three Chinese characters).
// - A byte-order mark U+FEFF at the start (a text pasted from the head of a file) is
//   dropped: SQLite takes it off as it binds the text, and PostgreSQL's driver as it
//   reads the text back, so that it was stored where it was never seen. Inside a text it
//   is kept on both.
namespace {
bool keptOtherwise(QStringView s)
{
    for (qsizetype i = 0; i < s.size(); ++i) {
        const char16_t u = s[i].unicode();
        if (u < 0xD800)
            continue;
        if ((u == 0xFEFF && i == 0) || u == 0xFFFE || u == 0xFFFF)
            return true;
        if (!QChar::isSurrogate(u))
            continue;
        if (QChar::isLowSurrogate(u) || i + 1 == s.size() || !s[i + 1].isLowSurrogate())
            return true;
        ++i;
    }
    return false;
}

QString keptText(const QString &s)
{
    qsizetype marks = 0;
    while (marks < s.size() && s[marks].unicode() == 0xFEFF)
        ++marks;
    QString out = withoutLoneSurrogates(s.mid(marks));
    for (QChar &c : out)
        if (c.unicode() == 0xFFFE || c.unicode() == 0xFFFF)
            c = QChar::ReplacementCharacter;
    return out;
}
} // namespace

QVariant Connection::bindable(const QVariant &v) const
{
    if (!v.isValid())
        return QVariant(QMetaType::fromType<QString>());
    switch (v.typeId()) {
    case QMetaType::QDateTime:
        if (m_dialect.backend() == Backend::SQLite)
            return dateTimeText(v.toDateTime());
        return v;
    case QMetaType::QDate:
        if (m_dialect.backend() == Backend::SQLite)
            return dateText(v.toDate());
        return v;
    case QMetaType::Bool:
        return QVariant(v.toBool() ? 1 : 0);
    case QMetaType::QString: {
        const QString *text = static_cast<const QString *>(v.constData());
        return keptOtherwise(*text) ? QVariant(keptText(*text)) : v;
    }
    default: return v;
    }
}

// Whether a statement may stay prepared: its result columns must not depend on the
// tables' columns ("select *", "a.*"), since a prepared statement keeps the column
// layout it was prepared with (a changed layout crashes Qt's SQLite driver and makes
// PostgreSQL refuse the plan). A star stands for columns where it follows select,
// distinct, all, a comma or a qualifier's dot; elsewhere (count(*), a product such as
// price * qty) it does not. A comment could hide what precedes a star: such a
// statement is not kept.
bool keepsItsColumns(const QString &sql)
{
    if (!sql.contains(QLatin1Char('*')))
        return true;
    if (sql.contains(QStringLiteral("/*")) || sql.contains(QStringLiteral("--")))
        return false;
    static const QRegularExpression starColumns(QStringLiteral(R"((?:[.,]|\b(?:select|distinct|all))\s*\*)"),
                                                QRegularExpression::CaseInsensitiveOption);
    return !starColumns.match(sql).hasMatch();
}

// A text holding a NUL is bound on neither backend: PostgreSQL keeps no NUL in a text (its
// driver cuts the statement there), and SQLite would keep one that the readers of its
// texts as C strings cut short. Refused before the statement runs, on both alike.
namespace {
void refuseNulTexts(const QVariantList &params)
{
    for (qsizetype i = 0; i < params.size(); ++i)
        if (params[i].typeId() == QMetaType::QString && params[i].toString().contains(QChar(0)))
            throw DbError(DbError::Kind::Statement,
                          QStringLiteral("parameter %1 is a text holding a NUL character").arg(i + 1), false,
                          DbError::Violation::Unstorable);
}
} // namespace

// One run of a statement: a statement with parameters comes prepared from the
// connection's cache and is reset when the run ends, so that no read stays open
// between calls; one without runs once as it is, unless it is one the connection runs
// for itself again and again (keep: a transaction's begin and commit). A cached
// statement that fails is dropped, so that the next run prepares it afresh (a table
// changed under it).
class Connection::Run {
public:
    Run(Connection &c, const QString &sql, const QVariantList &params, bool keep = false) : m_c(c)
    {
        if (c.m_interrupted.load())
            throw DbError(DbError::Kind::Statement, kInterruptedText);
        refuseNulTexts(params);
        const SqlKey key{sql, SqlHash{}(sql)};
        const bool kept = c.noteStatement(key);
        // SQLite prepares against the tables as this connection last saw them and notices
        // another connection's change of a table only when the statement first steps; Qt's
        // driver sizes a row by the column count it found before that step, so a star whose
        // table gained a column meanwhile wrote past the row. A read of the schema table
        // first brings the connection's view of the tables up to date (its schema version is
        // checked as the read begins).
        if (!kept && !c.m_dialect.isPostgres()) {
            QSqlQuery schema(*c.m_db);
            if (!schema.exec(QStringLiteral("select 1 from sqlite_master limit 1")))
                c.fail(schema);
        }
        if ((params.isEmpty() && !keep) || !kept || sql.size() > kLongestCached) {
            m_local = std::make_unique<QSqlQuery>(*c.m_db);
            m_local->setForwardOnly(true);
            const bool ok = params.isEmpty() ? m_local->exec(sql) : m_local->prepare(sql);
            if (!ok)
                c.fail(*m_local);
            for (int i = 0; i < params.size(); ++i)
                m_local->bindValue(i, c.bindable(params[i]));
            if (!params.isEmpty() && !m_local->exec())
                c.fail(*m_local);
            m_q = m_local.get();
            return;
        }
        m_entry = &c.cachedStatement(key);
        m_q = m_entry->query.get();
        if (c.m_sqlite) {
            const QVariant h = m_q->result()->handle();
            if (h.isValid() && qstrcmp(h.typeName(), "sqlite3_stmt*") == 0)
                m_stmt = *static_cast<sqlite3_stmt *const *>(h.constData());
        }
        if (m_stmt) {
            m_cached = true;
            if (!bindAndStep(params)) {
                const DbError e = sqliteError();
                sqlite3_reset(m_stmt);
                m_cached = false;
                c.forgetStatement(sql);
                throw e;
            }
            return;
        }
        for (int i = 0; i < params.size(); ++i)
            m_q->bindValue(i, c.bindable(params[i]));
        if (!m_q->exec()) {
            const DbError e = c.errorOf(*m_q);
            c.forgetStatement(sql);
            throw e;
        }
        m_cached = true;
    }
    ~Run()
    {
        if (m_stmt && m_cached)
            sqlite3_reset(m_stmt);
        else if (m_cached)
            m_q->finish();
        // A write outside a transaction is committed once it ran (or failed: a bump
        // too many costs a recount, never a stale value).
        if (!m_c.m_inTx) {
            if (!m_c.m_written.isEmpty())
                ChangeCounters::instance().countCommit(databaseKey(m_c.m_settings));
            m_c.publishWrites();
        }
    }
    Run(const Run &) = delete;
    Run &operator=(const Run &) = delete;
    QSqlQuery &q() { return *m_q; }

    // SQLite, a statement kept prepared: bound, stepped and read through SQLite's own
    // calls rather than Qt's (whose binding formats a placeholder name for every value
    // and whose reading copies each row through a cache of variants). The values are
    // those Qt's driver gives: whole numbers as qlonglong, reals as double, texts as
    // QString, blobs as QByteArray, null as a null QString variant; the values bound are
    // the same as Qt binds them (bindable() first). Null when Qt runs the statement.
    sqlite3_stmt *direct() const { return m_stmt; }
    bool hasRow() const { return m_rc == SQLITE_ROW; }
    // The next row (false at the end); throws the statement's error.
    bool step()
    {
        m_rc = sqlite3_step(m_stmt);
        if (m_rc != SQLITE_ROW && m_rc != SQLITE_DONE)
            throw sqliteError();
        return m_rc == SQLITE_ROW;
    }
    QVariant value(int i) const
    {
        switch (sqlite3_column_type(m_stmt, i)) {
        case SQLITE_INTEGER: return QVariant(qlonglong(sqlite3_column_int64(m_stmt, i)));
        case SQLITE_FLOAT: return QVariant(sqlite3_column_double(m_stmt, i));
        case SQLITE_NULL: return QVariant(QMetaType::fromType<QString>());
        case SQLITE_BLOB:
            return QVariant(QByteArray(static_cast<const char *>(sqlite3_column_blob(m_stmt, i)),
                                       sqlite3_column_bytes(m_stmt, i)));
        default: {
            const char *text = reinterpret_cast<const char *>(sqlite3_column_text(m_stmt, i));
            return QVariant(QString::fromUtf8(text, sqlite3_column_bytes(m_stmt, i)));
        }
        }
    }

    // The rows of the statement run through SQLite's own calls, as query() gives them.
    RowPacket rows(qint64 maxRows, qint64 maxBytes)
    {
        sqlite3_stmt *stmt = m_stmt;
        RowPacket p;
        const int n = sqlite3_column_count(stmt);
        QVector<bool> guessed;
        // A kept statement's fields are read once (its columns are fixed until SQLite
        // prepares it again, after a change of the schema).
        const int prepared = sqlite3_stmt_status(stmt, SQLITE_STMTSTATUS_REPREPARE, 0);
        if (m_entry && m_entry->fieldsPrepared == prepared && m_entry->fields.size() == n) {
            p.fields = m_entry->fields;
            guessed = m_entry->guessed;
        } else {
            p.fields.resize(n);
            guessed.fill(false, n);
            for (int i = 0; i < n; ++i) {
                p.fields[i].name = QString::fromUtf8(sqlite3_column_name(stmt, i)).remove(QLatin1Char('"'));
                int size = 0;
                if (const char *decl = sqlite3_column_decltype(stmt, i)) {
                    p.fields[i].type = typeFromDecl(QByteArray(decl), &size);
                    p.fields[i].size = size;
                } else {
                    guessed[i] = true;
                }
            }
            if (m_entry) {
                m_entry->fields = p.fields;
                m_entry->guessed = guessed;
                m_entry->fieldsPrepared = prepared;
            }
        }
        // The columns typed by their values: a whole number first and a real later (a sum
        // of 100 on one row and of 30.5 on the next) make the field real.
        QVector<bool> byValue = guessed;
        qint64 held = 0;
        for (bool more = hasRow(); more; more = step()) {
            if (maxRows >= 0 && p.rows.size() >= maxRows)
                break;
            QVector<QVariant> row(n);
            for (int i = 0; i < n; ++i) {
                QVariant v = value(i);
                if (byValue[i] && !v.isNull())
                    guessFieldType(p.fields[i], v, &guessed[i], &byValue[i]);
                row[i] = std::move(v);
            }
            countRowBytes(row, maxBytes, &held);
            p.rows.append(std::move(row));
        }
        return p;
    }

private:
    // Qt binds a null QString, QByteArray or date as null.
    static bool isNullValue(const QVariant &v)
    {
        if (!v.isValid() || v.isNull())
            return true;
        switch (v.typeId()) {
        case QMetaType::QString: return static_cast<const QString *>(v.constData())->isNull();
        case QMetaType::QByteArray: return static_cast<const QByteArray *>(v.constData())->isNull();
        case QMetaType::QDateTime: return static_cast<const QDateTime *>(v.constData())->isNull();
        case QMetaType::QDate: return static_cast<const QDate *>(v.constData())->isNull();
        case QMetaType::QTime: return static_cast<const QTime *>(v.constData())->isNull();
        default: return false;
        }
    }

    int bindText(int at, const QString &text)
    {
        return sqlite3_bind_text16(m_stmt, at, text.utf16(), int(text.size() * sizeof(QChar)), SQLITE_TRANSIENT);
    }

    // Binds the values and steps to the first row; false on an error.
    bool bindAndStep(const QVariantList &params)
    {
        sqlite3_reset(m_stmt);
        if (sqlite3_bind_parameter_count(m_stmt) != params.size()) {
            m_mismatch = true;
            return false;
        }
        for (int i = 0; i < params.size(); ++i) {
            const QVariant v = m_c.bindable(params[i]);
            const int at = i + 1;
            int rc = SQLITE_OK;
            if (isNullValue(v)) {
                rc = sqlite3_bind_null(m_stmt, at);
            } else {
                switch (v.typeId()) {
                case QMetaType::QByteArray: {
                    const QByteArray *b = static_cast<const QByteArray *>(v.constData());
                    rc = sqlite3_bind_blob(m_stmt, at, b->constData(), int(b->size()), SQLITE_TRANSIENT);
                    break;
                }
                case QMetaType::Int:
                case QMetaType::Bool: rc = sqlite3_bind_int(m_stmt, at, v.toInt()); break;
                case QMetaType::Double: rc = sqlite3_bind_double(m_stmt, at, v.toDouble()); break;
                case QMetaType::UInt:
                case QMetaType::LongLong: rc = sqlite3_bind_int64(m_stmt, at, v.toLongLong()); break;
                case QMetaType::QString: rc = bindText(at, *static_cast<const QString *>(v.constData())); break;
                default: rc = bindText(at, v.toString()); break;
                }
            }
            if (rc != SQLITE_OK)
                return false;
        }
        m_rc = sqlite3_step(m_stmt);
        return m_rc == SQLITE_ROW || m_rc == SQLITE_DONE;
    }

    // The error of the statement, told as Qt's driver tells it (the database's text), or
    // the server's own text for a statement stopped by its time limit or interrupted.
    DbError sqliteError() const
    {
        if (m_c.m_interrupted.load())
            return DbError(DbError::Kind::Statement, kInterruptedText);
        if (m_c.m_timedOut)
            return DbError(DbError::Kind::Statement, kTimeLimitText.arg(m_c.m_settings.statementTimeoutMs));
        if (m_mismatch)
            return DbError(DbError::Kind::Statement, QStringLiteral("Parameter count mismatch"));
        return DbError(DbError::Kind::Statement,
                       QString::fromUtf8(sqlite3_errmsg(static_cast<sqlite3 *>(m_c.m_sqlite))).trimmed(),
                       damagedFile(m_c.m_sqlite), sqliteViolation(m_c.m_sqlite, m_rc));
    }

    Connection &m_c;
    QSqlQuery *m_q = nullptr;
    Connection::Cached *m_entry = nullptr; // the kept statement's entry
    std::unique_ptr<QSqlQuery> m_local;
    bool m_cached = false;
    sqlite3_stmt *m_stmt = nullptr;
    int m_rc = SQLITE_DONE;
    bool m_mismatch = false;
};

Connection::Cached &Connection::cachedStatement(const SqlKey &sql)
{
    ++m_uses;
    auto it = m_statements.find(sql);
    if (it != m_statements.end()) {
        it->second.lastUse = m_uses;
        return it->second;
    }
    qsizetype chars = keyChars(m_statements) + sql.text.size();
    while (!m_statements.empty() && (int(m_statements.size()) >= kCachedStatements || chars > kCachedChars)) {
        auto oldest = m_statements.begin();
        for (auto i = m_statements.begin(); i != m_statements.end(); ++i)
            if (i->second.lastUse < oldest->second.lastUse)
                oldest = i;
        chars -= oldest->first.size();
        m_statements.erase(oldest);
    }
    auto q = std::make_unique<QSqlQuery>(*m_db);
    q->setForwardOnly(true);
    if (!q->prepare(sql.text))
        fail(*q);
    Cached c;
    c.query = std::move(q);
    c.lastUse = m_uses;
    return m_statements.emplace(sql.text, std::move(c)).first->second;
}

void Connection::forgetStatement(const QString &sql) { m_statements.erase(sql); }

DbError Connection::errorOf(const QSqlQuery &q)
{
    const QSqlError e = q.lastError();
    DbError::Kind k = kindOf(e);
    if (m_dialect.isPostgres()) {
        // The server's SQLSTATE tells a lost connection (class 08, shutdown 57P) from a
        // statement the server refused; an error without one came from the client side.
        // 57014 is a statement cancelled: by its time limit or by interrupt().
        const QString state = e.nativeErrorCode();
        if (state == QLatin1String("57014"))
            return DbError(DbError::Kind::Statement, m_interrupted.load() ? kInterruptedText
                                                                       : kTimeLimitText.arg(m_settings.statementTimeoutMs));
        if (state.startsWith(QLatin1String("08")) || state.startsWith(QLatin1String("57P")))
            k = DbError::Kind::Connection;
        else if (!state.isEmpty())
            k = DbError::Kind::Statement;
        else if (noteIfBroken() || (!m_inTx && !ping()))
            k = DbError::Kind::Connection;
    } else if (m_interrupted.load()) {
        return DbError(DbError::Kind::Statement, kInterruptedText);
    } else if (m_timedOut) {
        return DbError(DbError::Kind::Statement, kTimeLimitText.arg(m_settings.statementTimeoutMs));
    }
    if (k == DbError::Kind::Connection)
        m_lost = true;
    // Qt's driver gives SQLite's code as the native one (the first statements of a
    // connection run before its handle is taken).
    const bool damaged = m_dialect.backend() == Backend::SQLite
        && (damagedFile(m_sqlite) || damagedCode(e.nativeErrorCode().toInt()));
    const DbError::Violation violation = m_dialect.isPostgres()
                                             ? postgresViolation(e.nativeErrorCode())
                                             : sqliteViolation(m_sqlite, e.nativeErrorCode().toInt());
    return DbError(k, errorText(e), damaged, violation);
}

int Connection::exec(const QString &sql, const QVariantList &params)
{
    StatementClock clock(*this);
    Run run(*this, sql, params);
    if (run.direct())
        return sqlite3_changes(static_cast<sqlite3 *>(m_sqlite));
    return run.q().numRowsAffected();
}

void Connection::execKept(const QString &sql)
{
    StatementClock clock(*this);
    Run run(*this, sql, {}, true);
}

RowPacket Connection::query(const QString &sql, const QVariantList &params, qint64 maxRows, qint64 maxBytes)
{
    StatementClock clock(*this);
    Run run(*this, sql, params);
    if (run.direct())
        return run.rows(maxRows, maxBytes);
    QSqlQuery &q = run.q();
    RowPacket p;
    const QSqlRecord rec = q.record();
    const int n = rec.count();
    p.fields.resize(n);
    QVector<bool> guessed(n, false);
    sqlite3_stmt *stmt = nullptr;
    if (m_dialect.backend() == Backend::SQLite) {
        const QVariant h = q.result()->handle();
        if (h.isValid() && qstrcmp(h.typeName(), "sqlite3_stmt*") == 0)
            stmt = *static_cast<sqlite3_stmt *const *>(h.constData());
    }
    for (int i = 0; i < n; ++i) {
        const QSqlField f = rec.field(i);
        p.fields[i].name = f.name();
        if (m_dialect.backend() == Backend::SQLite) {
            const char *decl = stmt ? sqlite3_column_decltype(stmt, i) : nullptr;
            int size = 0;
            if (decl) {
                p.fields[i].type = typeFromDecl(QByteArray(decl), &size);
                p.fields[i].size = size;
            } else {
                guessed[i] = true;
            }
        } else {
            p.fields[i].type = typeFromPg(f);
            p.fields[i].size = f.length() > 0 && p.fields[i].type == FieldType::String ? f.length() : 0;
        }
    }
    QVector<bool> byValue = guessed;
    qint64 held = 0;
    while (q.next()) {
        if (maxRows >= 0 && p.rows.size() >= maxRows)
            break;
        QVector<QVariant> row(n);
        for (int i = 0; i < n; ++i) {
            QVariant v = q.value(i);
            if (byValue[i] && !v.isNull())
                guessFieldType(p.fields[i], v, &guessed[i], &byValue[i]);
            row[i] = std::move(v);
        }
        countRowBytes(row, maxBytes, &held);
        p.rows.append(std::move(row));
    }
    if (q.lastError().isValid())
        fail(q);
    return p;
}

void Connection::forEachRow(const QString &sql, const QVariantList &params,
                            const std::function<void(const RowView &)> &fn)
{
    QVector<QVector<QVariant>> rows;
    {
        StatementClock clock(*this);
        Run run(*this, sql, params);
        if (run.direct()) {
            // SQLite, a kept statement: each cell read from the statement as it stands
            // (other statements may run meanwhile: SQLite keeps several open).
            struct Direct final : RowView {
                const Run &run;
                explicit Direct(const Run &r) : run(r) {}
                QVariant value(int column) const override { return run.value(column); }
            } view(run);
            for (bool more = run.hasRow(); more; more = run.step())
                fn(view);
            return;
        }
        // Through Qt (PostgreSQL, or a statement not kept): the rows are read whole
        // first, since the driver loses a result still being read when the caller runs
        // another statement.
        QSqlQuery &q = run.q();
        const int n = q.record().count();
        while (q.next()) {
            QVector<QVariant> row(n);
            for (int i = 0; i < n; ++i)
                row[i] = q.value(i);
            rows.append(std::move(row));
        }
        if (q.lastError().isValid())
            fail(q);
    }
    struct Kept final : RowView {
        const QVector<QVariant> *row = nullptr;
        QVariant value(int column) const override { return row->value(column); }
    } view;
    for (const QVector<QVariant> &row : rows) {
        view.row = &row;
        fn(view);
    }
}

QVariant Connection::scalar(const QString &sql, const QVariantList &params)
{
    StatementClock clock(*this);
    Run run(*this, sql, params);
    if (run.direct())
        return run.hasRow() ? run.value(0) : QVariant();
    if (run.q().next())
        return run.q().value(0);
    return {};
}

qint64 Connection::insert(const QString &sql, const QVariantList &params, const QString &idColumn)
{
    StatementClock clock(*this);
    if (m_dialect.isPostgres()) {
        Run run(*this, sql + m_dialect.insertReturning(idColumn), params);
        if (!run.q().next())
            throw DbError(DbError::Kind::Statement, QStringLiteral("insert answered no key"));
        return run.q().value(0).toLongLong();
    }
    Run run(*this, sql, params);
    if (run.direct())
        return sqlite3_last_insert_rowid(static_cast<sqlite3 *>(m_sqlite));
    return run.q().lastInsertId().toLongLong();
}

void Connection::execScript(const QString &script)
{
    const QStringList parts = script.split(QRegularExpression(QStringLiteral(";\\s*\\n")), Qt::SkipEmptyParts);
    for (QString s : parts) {
        s = s.trimmed();
        if (s.endsWith(QLatin1Char(';')))
            s.chop(1);
        if (!s.isEmpty())
            exec(s);
    }
}

bool Connection::tableExists(const QString &table)
{
    if (m_dialect.isPostgres())
        return scalar(QStringLiteral("select count(*) from information_schema.tables where table_schema=current_schema() and table_name=?"),
                      {table.toLower()}).toInt() > 0;
    return scalar(QStringLiteral("select count(*) from sqlite_master where type in ('table','view') and lower(name)=?"),
                  {table.toLower()}).toInt() > 0;
}

QStringList Connection::columns(const QString &table)
{
    QStringList out;
    const QSqlRecord r = m_db->record(m_dialect.isPostgres() ? table.toLower() : table);
    for (int i = 0; i < r.count(); ++i)
        out << r.fieldName(i);
    return out;
}

bool Connection::ping()
{
    if (!m_db || !m_db->isOpen())
        return false;
    QSqlQuery q(*m_db);
    return q.exec(QStringLiteral("select 1")) && q.next();
}

// ---------------------------------------------------------------- databases

namespace {
ConnectionSettings maintenanceSettings(const ConnectionSettings &server)
{
    ConnectionSettings s = server;
    s.database = QStringLiteral("postgres");
    return s;
}
} // namespace

QString existingFileProblem(const ConnectionSettings &s)
{
    if (s.backend != Backend::SQLite)
        return {};
    const QFileInfo f(s.path);
    if (!f.exists())
        return QStringLiteral("database file %1 is missing").arg(s.path);
    // A write-ahead log beside it may hold what was written to the file so far.
    if (f.isFile() && f.size() == 0 && QFileInfo(s.path + QStringLiteral("-wal")).size() == 0)
        return QStringLiteral("database file %1 is empty").arg(s.path);
    return {};
}

ConnectionSettings forDatabase(const ConnectionSettings &server, const QString &dbName)
{
    ConnectionSettings s = server;
    if (server.backend == Backend::SQLite)
        s.path = QDir(server.path).filePath(dbName + QStringLiteral(".db"));
    else
        s.database = dbName;
    return s;
}

QString newDatabaseOptions()
{
    return QStringLiteral("encoding 'UTF8' lc_collate 'C' lc_ctype 'C' template template0");
}

void createDatabase(const ConnectionSettings &server, const QString &dbName)
{
    if (!isSafeDatabaseName(dbName))
        throw DbError(DbError::Kind::Other, QStringLiteral("invalid database name"));
    if (server.backend == Backend::SQLite) {
        QDir().mkpath(server.path);
        auto c = Connection::open(forDatabase(server, dbName), uniqueConnectionName(QStringLiteral("create")));
        return;
    }
    auto c = Connection::open(maintenanceSettings(server), uniqueConnectionName(QStringLiteral("create")));
    if (c->scalar(QStringLiteral("select count(*) from pg_database where datname=?"), {dbName}).toInt() == 0)
        c->exec(QStringLiteral("create database %1 %2").arg(c->dialect().quoteIdent(dbName), newDatabaseOptions()));
}

void dropDatabase(const ConnectionSettings &server, const QString &dbName)
{
    if (!isSafeDatabaseName(dbName))
        throw DbError(DbError::Kind::Other, QStringLiteral("invalid database name"));
    if (server.backend == Backend::SQLite) {
        // The journals go with the file, the rollback journal too (a crash may leave one).
        // A file that stays (a folder that cannot be written) fails the drop rather than
        // letting it pass for done.
        const QString file = forDatabase(server, dbName).path;
        QStringList left;
        for (const char *suffix : {"", "-wal", "-shm", "-journal"}) {
            const QString f = file + QLatin1String(suffix);
            if (QFileInfo::exists(f) && !QFile::remove(f))
                left << f;
        }
        if (!left.isEmpty())
            throw DbError(DbError::Kind::Other,
                          QStringLiteral("cannot remove %1").arg(left.join(QStringLiteral(", "))));
        return;
    }
    auto c = Connection::open(maintenanceSettings(server), uniqueConnectionName(QStringLiteral("drop")));
    c->exec(QStringLiteral("drop database if exists %1 with (force)").arg(c->dialect().quoteIdent(dbName)));
}

} // namespace vendrel::db
