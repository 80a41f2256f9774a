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
    QVector<quint64> out;
    out.reserve(tables.size() + 1);
    out << std::max(of.value(kEveryTable), c.everyDatabase);
    for (const QString &t : tables)
        out << of.value(t);
    return out;
}

void ChangeCounters::bump(const QString &database, const QSet<QString> &tables)
{
    if (tables.isEmpty())
        return;
    Counters &c = counters();
    QMutexLocker l(&c.lock);
    QHash<QString, quint64> &of = c.last[database];
    const quint64 n = ++c.sequence;
    for (const QString &t : tables)
        of[t] = n;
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

QString writtenTable(const QString &sql)
{
    static const QRegularExpression dml(
        QStringLiteral("^\\s*(?:insert\\s+(?:or\\s+\\w+\\s+)?into|replace\\s+into|update|delete\\s+from|delete)\\s+"
                       "(?:only\\s+)?\"?(?:\\w+\"?\\.\"?)?(\\w+)"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression ddl(QStringLiteral("^\\s*(?:create|alter|drop|truncate)\\b"),
                                        QRegularExpression::CaseInsensitiveOption);
    const QString head = sql.left(200);
    if (const auto m = dml.match(head); m.hasMatch())
        return m.captured(1).toLower();
    if (ddl.match(head).hasMatch())
        return kEveryTable;
    return QString();
}

} // namespace vendrel::db
