// SPDX-License-Identifier: GPL-3.0-or-later
// Values worked out from a database's tables, kept for every connection of the process
// under the change counters of those tables (changes.h) read before the value was
// worked out: a kept value is answered only while the counters are still those, so it
// is never older than the tables. A connection whose open transaction wrote one of the
// tables neither takes nor keeps a value: what it reads there holds its own write, not
// yet committed.
//
//   static db::KeptValues<Rule> rules({QStringLiteral("xt_billconfig")});
//   const auto terms = rules.terms(db, QString::number(kind));
//   if (const auto kept = terms ? rules.find(*terms) : std::nullopt) return *kept;
//   const Rule r = read(db);
//   if (terms) rules.keep(*terms, r);
#pragma once

#include "platform/db/changes.h"
#include "platform/db/database.h"

#include <QHash>
#include <QMutex>
#include <QStringList>
#include <QVector>
#include <optional>
#include <utility>

namespace vendrel::db {

template <typename T>
class KeptValues {
public:
    // tables: what the values are worked out from (lower case); most: values kept before
    // the store starts again from empty.
    explicit KeptValues(QStringList tables, int most = 64) : m_tables(std::move(tables)), m_most(most) {}

    // Where a value of db's database is kept under key, with the counters read now;
    // none when db's open transaction wrote one of the tables.
    struct Terms {
        QString key;
        QVector<quint64> versions;
    };
    std::optional<Terms> terms(const Connection &db, const QString &key) const
    {
        for (const QString &t : m_tables)
            if (db.wroteInTransaction(t))
                return std::nullopt;
        const QString database = databaseKey(db.settings());
        return Terms{database + QLatin1Char('\n') + key, ChangeCounters::instance().versions(database, m_tables)};
    }

    // The value kept under the terms' key for exactly their counters.
    std::optional<T> find(const Terms &t) const
    {
        QMutexLocker l(&m_lock);
        if (const auto it = m_kept.constFind(t.key); it != m_kept.constEnd() && it->versions == t.versions)
            return it->value;
        return std::nullopt;
    }
    void keep(const Terms &t, T value)
    {
        update(t, [&](T &kept) { kept = std::move(value); });
    }
    // change(kept) on the value kept under the terms, or on a new T when none is kept
    // for their counters; the result is kept.
    template <typename Change>
    void update(const Terms &t, Change &&change)
    {
        QMutexLocker l(&m_lock);
        auto it = m_kept.find(t.key);
        if (it == m_kept.end()) {
            if (m_kept.size() >= m_most)
                m_kept.clear();
            it = m_kept.insert(t.key, Kept{t.versions, T{}});
        } else if (it->versions != t.versions) {
            *it = Kept{t.versions, T{}};
        }
        change(it->value);
    }

private:
    struct Kept {
        QVector<quint64> versions;
        T value;
    };
    const QStringList m_tables;
    const int m_most;
    mutable QMutex m_lock;
    QHash<QString, Kept> m_kept;
};

} // namespace vendrel::db
