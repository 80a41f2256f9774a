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

struct Kept {
    QVector<quint64> versions;
    qint64 count = 0;
};

struct Cache {
    QMutex lock;
    QHash<QString, Kept> counts;
    QHash<QString, QStringList> tables; // of each statement
};

Cache &cache()
{
    static Cache c;
    return c;
}

// The catalogue's tables that the statement names (every word that is one).
QStringList tablesNamed(const gate::Catalogue &catalogue, const QString &sql)
{
    static const QRegularExpression word(QStringLiteral("[A-Za-z_][A-Za-z0-9_]*"));
    QStringList out;
    auto it = word.globalMatch(sql);
    while (it.hasNext()) {
        const QString w = it.next().captured(0).toLower();
        if (!out.contains(w) && catalogue.table(w))
            out << w;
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
        const auto it = c.tables.constFind(sql);
        known = it != c.tables.constEnd();
        if (known)
            tables = *it;
    }
    if (!known) {
        tables = tablesNamed(catalogue, sql);
        QMutexLocker l(&c.lock);
        if (c.tables.size() >= kKept)
            c.tables.clear();
        c.tables.insert(sql, tables);
    }
    return tables;
}

// The count kept under key for exactly these counters.
std::optional<qint64> lookup(const QString &key, const QVector<quint64> &versions)
{
    Cache &c = cache();
    QMutexLocker l(&c.lock);
    const auto it = c.counts.constFind(key);
    if (it != c.counts.constEnd() && it->versions == versions)
        return it->count;
    return std::nullopt;
}

} // namespace

std::optional<qint64> kept(db::Connection &db, const gate::Catalogue &catalogue, const QString &sql,
                           const QVariantList &params, qint64 viewer)
{
    if (db.inTransaction())
        return std::nullopt;
    const QString database = db::connectionKey(db.settings());
    const QVector<quint64> versions = db::ChangeCounters::instance().versions(database, tablesOf(catalogue, sql));
    return lookup(keyOf(database, sql, params, viewer), versions);
}

qint64 count(db::Connection &db, const gate::Catalogue &catalogue, const QString &sql, const QVariantList &params,
             qint64 viewer, const std::function<qint64()> &compute)
{
    if (db.inTransaction())
        return compute();
    const QString database = db::connectionKey(db.settings());
    const QString key = keyOf(database, sql, params, viewer);
    const QVector<quint64> versions = db::ChangeCounters::instance().versions(database, tablesOf(catalogue, sql));
    if (const std::optional<qint64> n = lookup(key, versions))
        return *n;
    const qint64 n = compute();
    Cache &c = cache();
    QMutexLocker l(&c.lock);
    if (c.counts.size() >= kKept)
        c.counts.clear();
    c.counts.insert(key, Kept{versions, n});
    return n;
}

} // namespace vendrel::server::queries::countcache
