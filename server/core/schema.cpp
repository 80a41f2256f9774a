/*
 * Brings a database up to the registered schema steps and supplies the helpers those steps use
 * where SQLite and PostgreSQL differ. Registrars fill one registry for the whole process;
 * applySchema takes its steps for a target in id order, skips those logged in xt_schemasteps, and
 * commits each of the others together with its log row. The log is also tidied there, when a step
 * replaces a record of its family or an earlier id. Each committed step moves a generation counter
 * by which caches can tell that their tables may have changed.
 */
#include "schema.h"

#include "platform/db/transaction.h"

#include <QRegularExpression>

#include <algorithm>
#include <atomic>

namespace vendrel::server {

namespace {

// SQLite's affinity of a declared type (its rules of column affinity).
char affinity(const QString &declared)
{
    // The order of the tests decides for a type that matches several: INT wins over the rest. So
    // "bigint" gives i, "varchar(40)" t and "decimal(18,2)" n. The letters serve only to be
    // compared with each other.
    const QString t = declared.toUpper();
    if (t.contains(QLatin1String("INT")))
        return 'i';
    if (t.contains(QLatin1String("CHAR")) || t.contains(QLatin1String("CLOB")) || t.contains(QLatin1String("TEXT")))
        return 't';
    if (t.contains(QLatin1String("BLOB")) || t.isEmpty())
        return 'b';
    if (t.contains(QLatin1String("REAL")) || t.contains(QLatin1String("FLOA")) || t.contains(QLatin1String("DOUB")))
        return 'r';
    return 'n';
}

// Turns writable_schema off again however the edit ends.
struct WritableSchema {
    explicit WritableSchema(db::Connection &db) : m_db(db) { m_db.exec(QStringLiteral("pragma writable_schema=on")); }
    ~WritableSchema()
    {
        // An exception leaving a destructor would end the process, above all while another one is
        // unwinding.
        try {
            m_db.exec(QStringLiteral("pragma writable_schema=off"));
        } catch (...) {
            // The connection is gone with its setting: nothing stays on.
        }
    }
    // A copy's end would turn the setting off while the first object still needs it.
    WritableSchema(const WritableSchema &) = delete;
    WritableSchema &operator=(const WritableSchema &) = delete;
    db::Connection &m_db;
};

// SQLite keeps a value as its column's affinity says, whatever length or width the
// declared type names: a column whose declaration changes to a type of the same affinity
// holds its rows as they are. Only the table's statement is written again (with the
// schema's version moved on, so that every connection reads it anew), in the step's
// transaction: no row is read or written, so that a table of millions of rows takes no
// longer, and no more memory, than an empty one (rewriting the column once and dropping
// the old one after kept every page of the table in the statement's journal in memory).
void redeclareInPlace(db::Connection &db, const QString &table, const QString &column, const QString &type)
{
    QString was;
    const QString made = sqliteStatementRedeclared(db, table, column, type, &was);
    // "integer" to "bigint" passes, both being i; "varchar(40)" to "bigint" throws before anything
    // is written, since the stored values would no longer suit the declaration.
    if (affinity(was) != affinity(type))
        throw db::DbError(db::DbError::Kind::Statement,
                          QStringLiteral("%1.%2: %3 is not declared like %4").arg(table, column, was, type));
    // A step run again finds its type in place and leaves the schema's version alone. The
    // comparison heeds case, so "VARCHAR(80)" is written again as "varchar(80)".
    if (was == type)
        return;
    const qint64 version = db.scalar(QStringLiteral("pragma schema_version")).toLongLong();
    const WritableSchema writable(db);
    db.exec(QStringLiteral("update sqlite_schema set sql = ? where type = 'table' and name = ?"), {made, table});
    db.exec(QStringLiteral("pragma schema_version = %1").arg(version + 1));
}

void retypeColumn(db::Connection &db, const QString &table, const QString &column, const QString &type)
{
    // PostgreSQL lengthens a varchar without rewriting the table, but integer to bigint rewrites
    // every row under an exclusive lock.
    if (db.dialect().isPostgres()) {
        db.exec(QStringLiteral("alter table %1 alter column %2 type %3").arg(table, column, type));
        return;
    }
    redeclareInPlace(db, table, column, type);
}

} // namespace

QString sqliteStatementRedeclared(db::Connection &db, const QString &table, const QString &column, const QString &type,
                                  QString *was)
{
    // A table that does not exist gives an empty text here, which fails the match below and
    // throws.
    QString create =
        db.scalar(QStringLiteral("select sql from sqlite_schema where type = 'table' and name = ?"), {table})
            .toString();
    // The column's declaration: its name after the opening parenthesis or a comma, then
    // its type with the type's size.
    const QRegularExpression declared(
        QStringLiteral("([(,]\\s*)(%1)(\\s+)([a-z]+(?:\\s*\\([0-9,\\s]*\\))?)").arg(QRegularExpression::escape(column)),
        QRegularExpression::CaseInsensitiveOption);
    // The parenthesis or comma in front keeps column "name" from matching inside "longname". In
    // "(id integer, name varchar(40) not null)" the fourth group is "varchar(40)".
    const QRegularExpressionMatch m = declared.match(create);
    if (!m.hasMatch())
        throw db::DbError(db::DbError::Kind::Statement,
                          QStringLiteral("%1.%2: no declaration found").arg(table, column));
    if (was)
        *was = m.captured(4);
    // Only the type's own characters are replaced, so "not null", defaults and the other columns
    // stay as written.
    return create.replace(m.capturedStart(4), m.capturedLength(4), type);
}

void widenTextColumn(db::Connection &db, const QString &table, const QString &column, int length)
{
    // The new length is not compared with the old one: the caller must pass a longer one.
    retypeColumn(db, table, column, QStringLiteral("varchar(%1)").arg(length));
}

void widenIntegerColumn(db::Connection &db, const QString &table, const QString &column)
{
    // On SQLite the column's present type must contain INT, or the affinity check throws.
    retypeColumn(db, table, column, QStringLiteral("bigint"));
}

// On SQLite `rows` must be at least 1 and the key unique: otherwise the next range could start at
// the same key and the loop would not end.
void execByKeyRanges(db::Connection &db, const QString &sql, const QString &table, const QString &key, qint64 rows)
{
    static const QRegularExpression token(QStringLiteral("\\{keys(?::([A-Za-z0-9_.]+))?\\}"));
    const auto withRange = [&](const QVariant &from, const QVariant &to) {
        QString out = sql;
        // Matched from the start after each replacement, because the text's length has changed. It
        // ends because a range's text holds no token.
        for (QRegularExpressionMatch m = token.match(out); m.hasMatch(); m = token.match(out)) {
            const QString on = m.captured(1).isEmpty() ? table + QLatin1Char('.') + key : m.captured(1);
            QString range = QStringLiteral("1 = 1");
            if (!from.isNull())
                range =
                    to.isNull()
                        ? QStringLiteral("%1 >= %2").arg(on).arg(from.toLongLong())
                        : QStringLiteral("%1 >= %2 and %1 < %3").arg(on).arg(from.toLongLong()).arg(to.toLongLong());
            // The parentheses keep the range whole beside an "or" or "not" in the caller's
            // condition.
            out.replace(m.capturedStart(0), m.capturedLength(0), QLatin1Char('(') + range + QLatin1Char(')'));
        }
        return out;
    };
    // PostgreSQL keeps no statement journal: one statement over all the rows.
    if (db.dialect().isPostgres()) {
        db.exec(withRange(QVariant(), QVariant()));
        return;
    }
    // An empty table has no smallest key, so on SQLite sql does not run at all.
    QVariant from = db.scalar(QStringLiteral("select min(%1) from %2").arg(key, table));
    while (!from.isNull()) {
        // The first key of the next range, read from the key's index.
        const QVariant to = db.scalar(
            QStringLiteral("select %1 from %2 where %1 >= ? order by %1 limit 1 offset %3").arg(key, table).arg(rows),
            {from});
        // With 1000 rows and keys 1 to 2500 the ranges start at 1, 1001 and 2001, the last without
        // an upper end. The offset counts rows, not key values, so gaps make no small ranges. The
        // end is read before sql touches the range.
        db.exec(withRange(from, to));
        from = to;
    }
}

void createSortIndex(db::Connection &db, const QString &name, const QString &table, const QStringList &columns,
                     const QString &where)
{
    QStringList terms;
    for (const QString &c : columns) {
        // On SQLite the catalog query is not reached. With a declared not null and b not,
        // PostgreSQL gets "a, b nulls first".
        const bool mayBeNull =
            db.dialect().isPostgres() &&
            !db.scalar(QStringLiteral("select a.attnotnull from pg_attribute a where a.attrelid = ?::regclass "
                                      "and a.attname = ?"),
                       {table, c})
                 .toBool();
        terms << c + (mayBeNull ? QStringLiteral(" nulls first") : QString());
    }
    // "if not exists" looks at the name alone: an index of that name over other columns stays as
    // it is.
    db.exec(
        QStringLiteral("create index if not exists %1 on %2 (%3)").arg(name, table, terms.join(QStringLiteral(", "))) +
        (where.isEmpty() ? QString() : QStringLiteral(" where ") + where));
}

QString typedSql(const db::Connection &db, QString sql)
{
    // Plain text replacement, inside quoted literals too; other braces, such as {keys}, pass
    // through untouched.
    const auto &d = db.dialect();
    sql.replace(QStringLiteral("{id}"), d.idColumn());
    sql.replace(QStringLiteral("{dt}"), d.dateTime());
    sql.replace(QStringLiteral("{money}"), d.decimal(18, 2));
    sql.replace(QStringLiteral("{qty}"), d.decimal(18, 4));
    sql.replace(QStringLiteral("{real}"), d.real());
    return sql;
}

void execTypedSql(db::Connection &db, const QStringList &statements)
{
    // No transaction is opened here: when a statement fails, undoing the earlier ones is up to the
    // caller's.
    for (const QString &s : statements)
        db.exec(typedSql(db, s));
}

SchemaRegistry &SchemaRegistry::instance()
{
    // Built at first use, so registrars that run as static initialisers in other source files can
    // add to it in whatever order they start.
    static SchemaRegistry r;
    return r;
}

// Ids must be unique within a target: a second step of the same id would run too, then fail on the
// log's primary key.
void SchemaRegistry::add(SchemaStep step) { m_steps.push_back(std::move(step)); }

void SchemaRegistry::addFamily(const QString &prefix) { m_families << prefix; }

QString SchemaRegistry::familyOf(const QString &id) const
{
    // Where one prefix begins another, the one added first answers.
    for (const QString &f : m_families)
        if (id.startsWith(f))
            return f;
    return QString();
}

void SchemaRegistry::addRenamed(const QString &before, const QString &now) { m_renamed.emplace_back(before, now); }

QStringList SchemaRegistry::earlierIds(const QString &now) const
{
    QStringList out;
    for (const auto &[before, to] : m_renamed)
        if (to == now)
            out << before;
    return out;
}

bool SchemaRegistry::knows(const QString &id) const
{
    if (!familyOf(id).isEmpty())
        return true;
    // Only the earlier id of a pair is looked up here; the present one is found among the steps.
    if (std::any_of(m_renamed.begin(), m_renamed.end(), [&](const auto &r) { return r.first == id; }))
        return true;
    return std::any_of(m_steps.begin(), m_steps.end(), [&](const SchemaStep &s) { return s.id == id; });
}

// The pointers lead into m_steps and are void once another step is added.
std::vector<const SchemaStep *> SchemaRegistry::steps(SchemaTarget t) const
{
    std::vector<const SchemaStep *> out;
    for (const auto &s : m_steps)
        if (s.target == t)
            out.push_back(&s);
    // Ids compare as text, "100-x" before "20-x", so their numbers need leading zeros to one
    // width.
    std::sort(out.begin(), out.end(), [](auto *a, auto *b) { return a->id < b->id; });
    return out;
}

namespace {
void ensureLog(db::Connection &db)
{
    if (!db.tableExists(QStringLiteral("xt_schemasteps")))
        db.exec(QStringLiteral("create table xt_schemasteps (stepid varchar(100) primary key, appliedat %1)")
                    .arg(db.dialect().dateTime()));
}
} // namespace

namespace {
// Atomic, so that one thread can read it while another applies steps.
std::atomic<quint64> g_generation{0};
} // namespace

quint64 schemaGeneration() { return g_generation.load(); }
void noteSchemaChange() { ++g_generation; }

QStringList appliedSteps(db::Connection &db)
{
    // Creates the log when it is missing, so even this reading needs a connection that may write.
    ensureLog(db);
    QStringList out;
    const RowPacket p = db.query(QStringLiteral("select stepid from xt_schemasteps order by stepid"));
    for (const auto &r : p.rows)
        out << r[0].toString();
    return out;
}

void recordStep(db::Connection &db, const SchemaStep &step, const SchemaRegistry &reg)
{
    db.exec(QStringLiteral("insert into xt_schemasteps (stepid, appliedat) values (?, %1)").arg(db.dialect().now()),
            {step.id});
    QString family = reg.familyOf(step.id);
    // A registry passed in may know no families of its own; the process-wide one is asked then.
    if (family.isEmpty())
        family = SchemaRegistry::instance().familyOf(step.id);
    // For the family "9000-forms-" of 11 characters, recording "9000-forms-ab12" deletes
    // "9000-forms-77cd" and spares itself. With substr, unlike like, an underscore in the prefix
    // is no wildcard.
    if (!family.isEmpty())
        db.exec(QStringLiteral("delete from xt_schemasteps where substr(stepid, 1, %1) = ? and stepid <> ?")
                    .arg(family.size()),
                {family, step.id});
    // When reg is the process-wide registry each earlier id comes twice, and the second delete
    // finds nothing.
    for (const QString &before : reg.earlierIds(step.id) + SchemaRegistry::instance().earlierIds(step.id))
        db.exec(QStringLiteral("delete from xt_schemasteps where stepid = ?"), {before});
}

SchemaReport applySchema(db::Connection &db, SchemaTarget t, const SchemaRegistry &reg)
{
    SchemaReport rep;
    // Read outside the try: a failure to read or create the log is thrown to the caller, not
    // reported in rep.
    const QStringList done = appliedSteps(db);
    for (const SchemaStep *s : reg.steps(t)) {
        if (done.contains(s->id))
            continue;
        try {
            db::Transaction tx(db);
            s->apply(db);
            // Recorded before the commit, so that a step's work and its record stand or fall
            // together.
            recordStep(db, *s, reg);
            tx.commit();
            // Counted after the commit, so that a cache reading again on the new number finds the
            // step's work.
            noteSchemaChange();
            rep.applied << s->id;
        } catch (const std::exception &e) {
            rep.failedStep = s->id;
            const auto *dbe = dynamic_cast<const db::DbError *>(&e);
            rep.error = dbe ? dbe->text() : QString::fromUtf8(e.what());
            // Later steps may build on this one, so none of them is tried; those already committed
            // stay.
            break;
        }
    }
    return rep;
}

} // namespace vendrel::server
