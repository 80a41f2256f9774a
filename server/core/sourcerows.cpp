// SPDX-License-Identifier: GPL-3.0-or-later
// The registry of quoted source rows (sourcerows.h).
#include "sourcerows.h"

#include <QHash>
#include <QPair>

namespace vendrel::server::sourcerows {

namespace {

const QString kNoSource = QStringLiteral("不能引用该类单据（来源类型%1）！");
const QString kNoRow = QStringLiteral("引用的单据明细不存在，请刷新后重试！");
const QString kOverQuoted = QStringLiteral("引用的单据明细已全部登记（数量%1），不能再登记！");

// Built on first use, so static Registrars in other source files can insert during start-up,
// whatever order they are initialised in.
QHash<QPair<QString, int>, Source> &registry()
{
    static QHash<QPair<QString, int>, Source> r;
    return r;
}

} // namespace

// Keys are lower-cased here and in Registrar, so "IS_Install" finds "is_install". The caller gets
// a copy.
std::optional<Source> find(const QString &consumer, int referBillType)
{
    const auto it = registry().constFind({consumer.toLower(), referBillType});
    if (it == registry().constEnd())
        return std::nullopt;
    return *it;
}

Registrar::Registrar(std::initializer_list<Source> sources)
{
    for (const Source &s : sources)
        registry().insert({s.consumer.toLower(), s.referBillType}, s);
}

// Runs after the order is written, so the count includes it. Only the ids are bound; consumer,
// live and the registered names become SQL text.
QString checkQuoted(db::Connection &db, const QString &consumer, const QString &live, int referBillType,
                    qint64 referBillId)
{
    const std::optional<Source> s = find(consumer, referBillType);
    if (!s || !db.tableExists(s->table))
        return kNoSource.arg(referBillType);
    const RowPacket row = db.query(
        QStringLiteral("select %1 from %2 s where s.%3 = ?").arg(s->quantity, s->table, s->key), {referBillId}, 1);
    if (row.rows.isEmpty())
        return kNoRow;
    const double quantity = row.rows.first().value(0).toDouble();
    const qint64 orders = db.scalar(QStringLiteral("select count(*) from %1 o where o.referbilltype = ? and "
                                                   "o.referbillid = ? and (%2)")
                                        .arg(consumer, live),
                                    {referBillType, referBillId})
                              .toLongLong();
    // With quantity 2, a third live order gives 3 > 2 and is refused. The margin absorbs
    // floating-point error, and a null quantity reads as 0.
    if (double(orders) > quantity + 1e-9)
        return kOverQuoted.arg(quantity);
    // The counter is set to the fresh count, not incremented, so repeating the check cannot count
    // an order twice. A refusal leaves it untouched.
    if (!s->counter.isEmpty())
        db.exec(QStringLiteral("update %1 set %2 = ? where %3 = ?").arg(s->table, s->counter, s->key),
                {orders, referBillId});
    return QString();
}

} // namespace vendrel::server::sourcerows
