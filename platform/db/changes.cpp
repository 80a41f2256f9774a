// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/db/changes.h"

#include "platform/db/database.h"

#include <QHash>
#include <QMutex>
#include <QRegularExpression>

#include <algorithm>

namespace vendrel::db {

namespace {

const QString kEveryTable = QStringLiteral("*");

struct Counters {
    QMutex lock;
    quint64 sequence = 0;
    // The sequence number of the last bump of every table of every database.
    quint64 everyDatabase = 0;
    // database -> table -> the sequence number of its last bump
    QHash<QString, QHash<QString, quint64>> last;
    // database -> its write transactions counted so far (committedWrites)
    QHash<QString, quint64> commits;
    // database -> table -> commits of it under way (holdBack)
    QHash<QString, QHash<QString, int>> held;
};

Counters &counters()
{
    static Counters c;
    return c;
}

} // namespace

QString databaseKey(const ConnectionSettings &s)
{
    if (s.backend == Backend::SQLite)
        return QStringLiteral("sqlite:") + s.path;
    return QStringLiteral("pg:%1:%2/%3").arg(s.host).arg(s.port).arg(s.database);
}

ChangeCounters &ChangeCounters::instance()
{
    static ChangeCounters c;
    return c;
}

QVector<quint64> ChangeCounters::versions(const QString &database, const QStringList &tables) const
{
    Counters &c = counters();
    QMutexLocker l(&c.lock);
    const QHash<QString, quint64> of = c.last.value(database);
    const auto held = c.held.constFind(database);
    const bool anyHeld = held != c.held.constEnd() && !held->isEmpty();
    const bool everyHeld = anyHeld && held->contains(kEveryTable);
    QVector<quint64> out;
    out.reserve(tables.size() + 1);
    out << (everyHeld ? ++c.sequence : std::max(of.value(kEveryTable), c.everyDatabase));
    for (const QString &t : tables)
        out << (anyHeld && held->contains(t) ? ++c.sequence : of.value(t));
    return out;
}

namespace {

// Gives the tables of database one new number; under c.lock.
void bumpLocked(Counters &c, const QString &database, const QSet<QString> &tables)
{
    QHash<QString, quint64> &of = c.last[database];
    const quint64 n = ++c.sequence;
    for (const QString &t : tables)
        of[t] = n;
}

} // namespace

void ChangeCounters::bump(const QString &database, const QSet<QString> &tables)
{
    if (tables.isEmpty())
        return;
    Counters &c = counters();
    QMutexLocker l(&c.lock);
    bumpLocked(c, database, tables);
}

void ChangeCounters::holdBack(const QString &database, const QSet<QString> &tables)
{
    if (tables.isEmpty())
        return;
    Counters &c = counters();
    QMutexLocker l(&c.lock);
    QHash<QString, int> &held = c.held[database];
    for (const QString &t : tables)
        ++held[t];
}

void ChangeCounters::release(const QString &database, const QSet<QString> &tables)
{
    if (tables.isEmpty())
        return;
    Counters &c = counters();
    QMutexLocker l(&c.lock);
    QHash<QString, int> &held = c.held[database];
    for (const QString &t : tables)
        if (auto it = held.find(t); it != held.end() && --*it <= 0)
            held.erase(it);
    bumpLocked(c, database, tables);
}

void ChangeCounters::bumpEveryDatabase()
{
    Counters &c = counters();
    QMutexLocker l(&c.lock);
    c.everyDatabase = ++c.sequence;
}

quint64 ChangeCounters::committedWrites(const QString &database) const
{
    Counters &c = counters();
    QMutexLocker l(&c.lock);
    return c.commits.value(database);
}

void ChangeCounters::countCommit(const QString &database)
{
    Counters &c = counters();
    QMutexLocker l(&c.lock);
    ++c.commits[database];
}

namespace {

// The first position at or after i that is neither blank nor in a comment.
qsizetype pastBlanks(const QString &sql, qsizetype i)
{
    while (i < sql.size()) {
        if (sql[i].isSpace()) {
            ++i;
        } else if (QStringView(sql).mid(i, 2) == u"--") {
            const qsizetype end = sql.indexOf(QLatin1Char('\n'), i);
            i = end < 0 ? sql.size() : end + 1;
        } else if (QStringView(sql).mid(i, 2) == u"/*") {
            const qsizetype end = sql.indexOf(QLatin1String("*/"), i + 2);
            i = end < 0 ? sql.size() : end + 2;
        } else {
            break;
        }
    }
    return i;
}

// The word at i in lower case; empty when none starts there.
QString wordAt(const QString &sql, qsizetype i)
{
    qsizetype end = i;
    while (end < sql.size() && sql[end].unicode() < 128 && (sql[end].isLetterOrNumber() || sql[end] == u'_'))
        ++end;
    return sql.mid(i, end - i).toLower();
}

// The position just past the parenthesis that closes the one at i (quoted texts and
// names, and comments, skipped); -1 when it is not closed.
qsizetype pastParenthesis(const QString &sql, qsizetype i)
{
    int depth = 0;
    while (i < sql.size()) {
        const QChar c = sql[i];
        if (c == u'\'' || c == u'"') {
            // A quote doubled inside reads as a quoted part ending and another starting.
            const qsizetype end = sql.indexOf(c, i + 1);
            if (end < 0)
                return -1;
            i = end + 1;
        } else if (const qsizetype past = pastBlanks(sql, i); past > i) {
            i = past;
        } else {
            ++i;
            if (c == u'(')
                ++depth;
            else if (c == u')' && --depth == 0)
                return i;
        }
    }
    return -1;
}

// Notes in *out the tables that the statement starting at i writes: its own, after
// comments and a WITH list, and those of the list's statements (PostgreSQL's WITH may
// delete or insert). False when a WITH list has a form not read here.
bool noteWritten(const QString &sql, qsizetype i, QSet<QString> *out)
{
    i = pastBlanks(sql, i);
    if (wordAt(sql, i) == QLatin1String("with")) {
        i = pastBlanks(sql, i + 4);
        if (wordAt(sql, i) == QLatin1String("recursive"))
            i = pastBlanks(sql, i + 9);
        for (;;) {
            // name [(columns)] as [[not] materialized] (statement)
            if (i < sql.size() && sql[i] == u'"') {
                i = sql.indexOf(u'"', i + 1);
                if (i < 0)
                    return false;
                ++i;
            } else {
                const QString name = wordAt(sql, i);
                if (name.isEmpty())
                    return false;
                i += name.size();
            }
            i = pastBlanks(sql, i);
            if (i < sql.size() && sql[i] == u'(' && (i = pastParenthesis(sql, i)) < 0)
                return false;
            i = pastBlanks(sql, i);
            if (wordAt(sql, i) != QLatin1String("as"))
                return false;
            i = pastBlanks(sql, i + 2);
            if (wordAt(sql, i) == QLatin1String("not"))
                i = pastBlanks(sql, i + 3);
            if (wordAt(sql, i) == QLatin1String("materialized"))
                i = pastBlanks(sql, i + 12);
            if (i >= sql.size() || sql[i] != u'(')
                return false;
            const qsizetype end = pastParenthesis(sql, i);
            if (end < 0 || !noteWritten(sql.mid(i + 1, end - i - 2), 0, out))
                return false;
            i = pastBlanks(sql, end);
            if (i >= sql.size() || sql[i] != u',')
                break;
            i = pastBlanks(sql, i + 1);
        }
        return noteWritten(sql, i, out);
    }
    static const QRegularExpression dml(
        QStringLiteral("^(?:insert(?:\\s+or\\s+\\w+)?\\s+into|replace\\s+into|update(?:\\s+or\\s+\\w+)?|delete\\s+from|"
                       "delete|merge\\s+into)\\s+(?:only\\s+)?\"?(?:\\w+\"?\\.\"?)?(\\w+)"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression ddl(QStringLiteral("^(?:create|alter|drop|truncate)\\b"),
                                        QRegularExpression::CaseInsensitiveOption);
    const QString head = sql.mid(i, 200);
    if (const auto m = dml.match(head); m.hasMatch())
        out->insert(m.captured(1).toLower());
    else if (ddl.match(head).hasMatch())
        out->insert(kEveryTable);
    return true;
}

} // namespace

QString writtenTable(const QString &sql)
{
    QSet<QString> tables;
    // A statement not read here might write anything: a bump too many costs a recount,
    // one too few a stale value.
    if (!noteWritten(sql, 0, &tables) || tables.size() > 1)
        return kEveryTable;
    return tables.isEmpty() ? QString() : *tables.cbegin();
}

} // namespace vendrel::db
