// SPDX-License-Identifier: GPL-3.0-or-later
#include "server/queries/countcache.h"

#include "platform/db/changes.h"
#include "server/gate/gate.h"

#include <QHash>
#include <QMutex>
#include <QRegularExpression>
#include <QVector>

namespace vendrel::server::queries::countcache {

namespace {

// Kept counts before the cache starts again from empty.
constexpr int kKept = 4096;
// Characters of the keys each of the tables below holds before it starts again from
// empty (the boundaries: lets the oldest go): a key holds the client's condition and its
// literals, which a client may make as long as a request allows and vary without end.
constexpr qsizetype kKeptChars = 16 * 1024 * 1024;
// Kept boundaries (each about a hundred bytes per thousand rows of its list) before
// the oldest is let go.
constexpr int kKeptBoundaries = 64;

struct Kept {
    QVector<quint64> versions;
    qint64 count = 0;
};

struct KeptBoundaries {
    QVector<quint64> versions;
    std::shared_ptr<const Boundaries> boundaries;
    quint64 use = 0;
};

// A table of the cache with the characters of its keys.
template <typename T> struct Keyed {
    QHash<QString, T> map;
    qsizetype chars = 0;

    // Keeps value under key, the table started again from empty first when it is full
    // (kKept keys, or kKeptChars characters of keys); a key longer than that is not kept.
    void keep(const QString &key, T value)
    {
        if (const auto it = map.find(key); it != map.end()) {
            *it = std::move(value);
            return;
        }
        if (key.size() > kKeptChars)
            return;
        if (map.size() >= kKept || chars + key.size() > kKeptChars)
            clear();
        map.insert(key, std::move(value));
        chars += key.size();
    }
    void erase(typename QHash<QString, T>::iterator it)
    {
        chars -= it.key().size();
        map.erase(it);
    }
    void clear()
    {
        map.clear();
        chars = 0;
    }
};

struct Cache {
    QMutex lock;
    Keyed<Kept> counts;
    Keyed<KeptBoundaries> boundaries;
    Keyed<QVector<quint64>> jumps; // a deep jump noted, under these counters
    quint64 uses = 0;
    Keyed<QStringList> tables; // of each statement
};

Cache &cache()
{
    static Cache c;
    return c;
}

// The catalogue's tables that the statement names (every word that is one), and those
// that the database functions it calls read.
QStringList tablesNamed(const gate::Catalogue &catalogue, const QString &sql)
{
    static const QRegularExpression word(QStringLiteral("[A-Za-z_][A-Za-z0-9_]*"));
    QStringList out;
    auto note = [&](const QString &table) {
        if (!out.contains(table) && catalogue.table(table))
            out << table;
    };
    auto it = word.globalMatch(sql);
    while (it.hasNext()) {
        const QString w = it.next().captured(0).toLower();
        note(w);
        if (const gate::DbFunction *f = catalogue.function(w))
            for (const QString &t : f->reads)
                note(t);
    }
    out.sort();
    return out;
}

QString keyOf(const QString &database, const QString &sql, const QVariantList &params, qint64 viewer)
{
    QString key = database + QLatin1Char('\n') + QString::number(viewer) + QLatin1Char('\n') + sql;
    for (const QVariant &p : params) {
        const QString text = p.toString();
        // Type and length first, so that no value can pass for two.
        key += QStringLiteral("\n%1:%2:").arg(p.typeId()).arg(text.size()) + text;
    }
    return key;
}

// The tables the statement names, worked out once per statement.
QStringList tablesOf(const gate::Catalogue &catalogue, const QString &sql)
{
    Cache &c = cache();
    QStringList tables;
    bool known = false;
    {
        QMutexLocker l(&c.lock);
        const auto it = c.tables.map.constFind(sql);
        known = it != c.tables.map.constEnd();
        if (known)
            tables = *it;
    }
    if (!known) {
        tables = tablesNamed(catalogue, sql);
        QMutexLocker l(&c.lock);
        c.tables.keep(sql, tables);
    }
    return tables;
}

// The count kept under key for exactly these counters.
std::optional<qint64> lookup(const QString &key, const QVector<quint64> &versions)
{
    Cache &c = cache();
    QMutexLocker l(&c.lock);
    const auto it = c.counts.map.constFind(key);
    if (it != c.counts.map.constEnd() && it->versions == versions)
        return it->count;
    return std::nullopt;
}

// The boundaries kept under key for exactly these counters.
std::shared_ptr<const Boundaries> lookupBoundaries(const QString &key, const QVector<quint64> &versions)
{
    Cache &c = cache();
    QMutexLocker l(&c.lock);
    const auto it = c.boundaries.map.find(key);
    if (it == c.boundaries.map.end() || it->versions != versions)
        return nullptr;
    it->use = ++c.uses;
    return it->boundaries;
}

void keepBoundaries(const QString &key, const QVector<quint64> &versions, std::shared_ptr<const Boundaries> b)
{
    Cache &c = cache();
    QMutexLocker l(&c.lock);
    if (key.size() > kKeptChars)
        return;
    if (!c.boundaries.map.contains(key))
        while (!c.boundaries.map.isEmpty() &&
               (c.boundaries.map.size() >= kKeptBoundaries || c.boundaries.chars + key.size() > kKeptChars)) {
            auto oldest = c.boundaries.map.begin();
            for (auto it = c.boundaries.map.begin(); it != c.boundaries.map.end(); ++it)
                if (it->use < oldest->use)
                    oldest = it;
            c.boundaries.erase(oldest);
        }
    c.boundaries.keep(key, KeptBoundaries{versions, std::move(b), ++c.uses});
}

} // namespace

std::optional<qint64> kept(db::Connection &db, const gate::Catalogue &catalogue, const QString &sql,
                           const QVariantList &params, qint64 viewer)
{
    if (db.inTransaction())
        return std::nullopt;
    const QString database = db::databaseKey(db.settings());
    const QVector<quint64> versions = db::ChangeCounters::instance().versions(database, tablesOf(catalogue, sql));
    return lookup(keyOf(database, sql, params, viewer), versions);
}

qint64 count(db::Connection &db, const gate::Catalogue &catalogue, const QString &sql, const QVariantList &params,
             qint64 viewer, const std::function<qint64()> &compute)
{
    if (db.inTransaction())
        return compute();
    const QString database = db::databaseKey(db.settings());
    const QString key = keyOf(database, sql, params, viewer);
    const QVector<quint64> versions = db::ChangeCounters::instance().versions(database, tablesOf(catalogue, sql));
    if (const std::optional<qint64> n = lookup(key, versions))
        return *n;
    const qint64 n = compute();
    Cache &c = cache();
    QMutexLocker l(&c.lock);
    c.counts.keep(key, Kept{versions, n});
    return n;
}

std::optional<ReadCount> beforeReading(db::Connection &db, const gate::Catalogue &catalogue, const QString &sql,
                                       const QVariantList &params, qint64 viewer)
{
    if (db.inTransaction())
        return std::nullopt;
    const QString database = db::databaseKey(db.settings());
    return ReadCount{keyOf(database, sql, params, viewer),
                     db::ChangeCounters::instance().versions(database, tablesOf(catalogue, sql))};
}

void keepRead(const ReadCount &read, qint64 n)
{
    Cache &c = cache();
    QMutexLocker l(&c.lock);
    c.counts.keep(read.key, Kept{read.versions, n});
}

std::shared_ptr<const Boundaries> keptBoundaries(db::Connection &db, const gate::Catalogue &catalogue,
                                                 const QString &sql, const QVariantList &params, qint64 viewer)
{
    if (db.inTransaction())
        return nullptr;
    const QString database = db::databaseKey(db.settings());
    const QVector<quint64> versions = db::ChangeCounters::instance().versions(database, tablesOf(catalogue, sql));
    return lookupBoundaries(keyOf(database, sql, params, viewer), versions);
}

std::shared_ptr<const Boundaries> boundariesForJump(db::Connection &db, const gate::Catalogue &catalogue,
                                                    const QString &sql, const QVariantList &params, qint64 viewer,
                                                    const std::function<Boundaries()> &walk)
{
    if (db.inTransaction())
        return nullptr;
    const QString database = db::databaseKey(db.settings());
    const QString key = keyOf(database, sql, params, viewer);
    // The counters are read before the walk: a write meanwhile leaves these boundaries
    // under counters that no later request holds.
    const QVector<quint64> versions = db::ChangeCounters::instance().versions(database, tablesOf(catalogue, sql));
    if (auto b = lookupBoundaries(key, versions))
        return b;
    {
        Cache &c = cache();
        QMutexLocker l(&c.lock);
        if (const auto it = c.jumps.map.constFind(key); it == c.jumps.map.constEnd() || *it != versions) {
            c.jumps.keep(key, versions);
            return nullptr;
        }
    }
    auto b = std::make_shared<const Boundaries>(walk());
    keepBoundaries(key, versions, b);
    return b;
}

} // namespace vendrel::server::queries::countcache
