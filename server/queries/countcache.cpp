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

} // namespace

qint64 count(db::Connection &db, const gate::Catalogue &catalogue, const QString &sql, const QVariantList &params,
             qint64 viewer, const std::function<qint64()> &compute)
{
    if (db.inTransaction())
        return compute();
    Cache &c = cache();
    const QString database = db::connectionKey(db.settings());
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
    const QString key = keyOf(database, sql, params, viewer);
    const QVector<quint64> versions = db::ChangeCounters::instance().versions(database, tables);
    {
        QMutexLocker l(&c.lock);
        const auto it = c.counts.constFind(key);
        if (it != c.counts.constEnd() && it->versions == versions)
            return it->count;
    }
    const qint64 n = compute();
    QMutexLocker l(&c.lock);
    if (c.counts.size() >= kKept)
        c.counts.clear();
    c.counts.insert(key, Kept{versions, n});
    return n;
}

} // namespace vendrel::server::queries::countcache
