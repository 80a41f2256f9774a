// SPDX-License-Identifier: GPL-3.0-or-later
#include "server/core/openlines.h"

#include "platform/db/transaction.h"

#include <QStringList>

namespace vendrel::server::openlines {

namespace {

// Keys per statement when the goods of a page are looked up: pages are small, "all
// rows" lists are cut into runs of this many.
constexpr int kRun = 500;

// One source's open lines with the common columns, limited by an extra condition.
QString sourceSelect(const Source &s, const QString &extra)
{
    // The parentheses keep a condition that contains "or" whole: without them, "a or b and extra"
    // would apply the extra condition to b only. The "1 = 1" gives the following "and" something
    // to attach to when the source has no condition.
    QString where = s.where.isEmpty() ? QStringLiteral("1 = 1") : QStringLiteral("(") + s.where + QLatin1Char(')');
    if (!extra.isEmpty())
        where += QStringLiteral(" and ") + extra;
    // The column order is fixed for every source: lines() stacks these selects by position, and
    // firstOpenLine() reads billcode as column 5 and billtype as column 7.
    return QStringLiteral("select %1 as goodsid, %2 as storeid, %3 as qty, %4 as referbilltype, %5 as referbillid, "
                          "%6 as billcode, %7 as billdate, %8 as billtype from %9 where %10")
        .arg(s.goods, s.store, s.qty, QString::number(s.referBillType), s.billId, s.billCode, s.billDate,
             s.billType.isEmpty() ? QStringLiteral("''") : s.billType, s.from, where);
}

// Sums of one source grouped by the given expressions, limited by an extra condition.
QString sourceSum(const Source &s, const QStringList &groups, const QString &extra)
{
    QString where = s.where.isEmpty() ? QStringLiteral("1 = 1") : QStringLiteral("(") + s.where + QLatin1Char(')');
    if (!extra.isEmpty())
        where += QStringLiteral(" and ") + extra;
    // The group expressions come first in the result, so the sum is at index groups.size(): 1 for
    // goods alone, 2 for goods and store.
    return QStringLiteral("select %1, sum(%2) from %3 where %4 group by %1")
        .arg(groups.join(QStringLiteral(", ")), s.qty, s.from, where);
}

// The lines of a source that name no waste store (a line naming no store, or a store
// not on file, is kept).
QString outsideWasteStores(const Source &s)
{
    return QStringLiteral("not exists (select 1 from aa_store wst where wst.storeid = %1 and wst.typeflag = 1)")
        .arg(s.store);
}

// The lines of a source whose store meets stores ("{store}" the line's store).
QString inStores(const Source &s, QString stores) { return stores.replace(QStringLiteral("{store}"), s.store); }

} // namespace

Registry &Registry::instance()
{
    // Built on the first call, so a source registered during static initialisation already finds
    // the registry.
    static Registry r;
    return r;
}

// The name is the key across both kinds: adding a second source under a name replaces the first,
// even if its kind differs.
void Registry::add(const Source &s) { m_sources.insert(s.name, s); }

void Registry::remove(const QString &name) { m_sources.remove(name); }

QList<Source> Registry::sources(Kind k) const
{
    QList<Source> out;
    for (const Source &s : m_sources)
        if (s.kind == k)
            out << s;
    // Sorting by name gives the same SQL text and the same search order whatever order m_sources
    // iterates in.
    std::sort(out.begin(), out.end(), [](const Source &a, const Source &b) { return a.name < b.name; });
    return out;
}

Registrar::Registrar(std::initializer_list<Source> sources)
{
    for (const Source &s : sources)
        Registry::instance().add(s);
}

ScopedSource::ScopedSource(const Source &s) : m_name(s.name)
{
    // The source about to be displaced has to be copied before add() overwrites it. Both kinds are
    // searched because the new source may have another kind than the old one.
    for (Kind k : {Kind::Reserved, Kind::OnOrder})
        for (const Source &x : Registry::instance().sources(k))
            if (x.name == s.name)
                m_previous = x;
    Registry::instance().add(s);
}

ScopedSource::~ScopedSource()
{
    // Puts back what the constructor found, or leaves the name free if there was nothing. Scopes
    // on the same name must therefore end in reverse order of their creation.
    Registry::instance().remove(m_name);
    if (m_previous)
        Registry::instance().add(*m_previous);
}

QString lines(Kind k)
{
    QStringList parts;
    for (const Source &s : Registry::instance().sources(k))
        parts << sourceSelect(s, QString());
    // Without sources the select still has all eight columns but no rows, so a caller can use it
    // as a subquery either way.
    if (parts.isEmpty())
        return QStringLiteral("select 0 as goodsid, 0 as storeid, 0 as qty, 0 as referbilltype, 0 as referbillid, "
                              "'' as billcode, null as billdate, '' as billtype where 1 = 0");
    // "union all" keeps lines that are equal in every column; a plain "union" would merge them and
    // lose quantity.
    return parts.join(QStringLiteral(" union all "));
}

QHash<qint64, Decimal> perGoods(db::Connection &db, Kind k, const QList<qint64> &goods, std::optional<qint64> store,
                                bool goodStockOnly, const QString &stores)
{
    QHash<qint64, Decimal> out;
    const QList<Source> sources = Registry::instance().sources(k);
    if (sources.isEmpty() || goods.isEmpty())
        return out;
    const db::OneMoment oneMoment(db);
    // 1200 goods make runs of 500, 500 and 200. The ids should be distinct: one repeated in a
    // later run would have its sum added again.
    for (qsizetype from = 0; from < goods.size(); from += kRun) {
        const QList<qint64> run = goods.mid(from, kRun);
        for (const Source &s : sources) {
            if (goodStockOnly && s.betweenStoresOfOneKind)
                continue;
            QString extra = s.goods + QStringLiteral(" in (") + db::boundMarks(run.size()) + QLatin1Char(')');
            // Values are bound in the order of their marks, goods first and then the store. The
            // source's own expressions and the stores text must hold no "?", since nothing is
            // bound for them.
            QVariantList params;
            for (qint64 g : run)
                params << g;
            if (store) {
                extra += QStringLiteral(" and ") + s.store + QStringLiteral(" = ?");
                params << *store;
            }
            if (goodStockOnly)
                extra += QStringLiteral(" and ") + outsideWasteStores(s);
            if (!stores.isEmpty())
                extra += QStringLiteral(" and ") + inStores(s, stores);
            // Sources add up under one goods id; goods without open lines get no entry.
            for (const auto &r : db.query(sourceSum(s, {s.goods}, extra), params).rows)
                out[r.value(0).toLongLong()] += Decimal::fromVariant(r.value(1));
        }
    }
    return out;
}

QHash<QPair<qint64, qint64>, Decimal> perGoodsAndStore(db::Connection &db, Kind k, const QList<qint64> &goods)
{
    QHash<QPair<qint64, qint64>, Decimal> out;
    const QList<Source> sources = Registry::instance().sources(k);
    if (sources.isEmpty() || goods.isEmpty())
        return out;
    const db::OneMoment oneMoment(db);
    for (qsizetype from = 0; from < goods.size(); from += kRun) {
        const QList<qint64> run = goods.mid(from, kRun);
        QVariantList params;
        for (qint64 g : run)
            params << g;
        for (const Source &s : sources) {
            const QString extra = s.goods + QStringLiteral(" in (") + db::boundMarks(run.size()) + QLatin1Char(')');
            // A null store reads as 0, so its sum joins that of store 0 under one key.
            for (const auto &r : db.query(sourceSum(s, {s.goods, s.store}, extra), params).rows)
                out[{r.value(0).toLongLong(), r.value(1).toLongLong()}] += Decimal::fromVariant(r.value(2));
        }
    }
    return out;
}

QHash<qint64, Decimal> allGoods(db::Connection &db, Kind k, bool goodStockOnly, const QString &stores)
{
    QHash<qint64, Decimal> out;
    const db::OneMoment oneMoment(db);
    for (const Source &s : Registry::instance().sources(k)) {
        const bool leaving = goodStockOnly && s.betweenStoresOfOneKind;
        // A move between stores of one kind counts only against a selection of stores, and only if
        // the receiving store is known.
        if (leaving && (stores.isEmpty() || s.inStore.isEmpty()))
            continue;
        QStringList extra;
        if (goodStockOnly)
            extra << outsideWasteStores(s);
        if (!stores.isEmpty())
            extra << inStores(s, stores);
        // Keeps only moves that leave the selection. With "{store} in (1, 2)", a move from 1 to 3
        // counts, while one from 1 to 2 is dropped because the goods stay inside.
        if (leaving)
            extra << QStringLiteral("not (%1)").arg(QString(stores).replace(QStringLiteral("{store}"), s.inStore));
        for (const auto &r : db.query(sourceSum(s, {s.goods}, extra.join(QStringLiteral(" and ")))).rows)
            out[r.value(0).toLongLong()] += Decimal::fromVariant(r.value(1));
    }
    return out;
}

std::optional<Use> firstOpenLine(db::Connection &db, qint64 goods)
{
    // Reserved sources are asked before those on order, and the search stops at the first line
    // found.
    for (Kind k : {Kind::Reserved, Kind::OnOrder})
        for (const Source &s : Registry::instance().sources(k)) {
            const RowPacket rows =
                db.query(sourceSelect(s, s.goods + QStringLiteral(" = ?")) + db.dialect().limit(1, 0), {goods});
            if (!rows.rows.isEmpty())
                return Use{rows.rows.first().value(5).toString(), rows.rows.first().value(7).toString()};
        }
    return std::nullopt;
}

namespace {
QString &purchasePrice()
{
    static QString e;
    return e;
}
} // namespace

void setLatestPurchasePrice(const QString &expression) { purchasePrice() = expression; }

QString latestPurchasePrice(const QString &goodsRef)
{
    if (purchasePrice().isEmpty())
        return QStringLiteral("0");
    QString e = purchasePrice();
    // Works on a copy, so the stored expression keeps its "{goods}" mark for the next caller.
    e.replace(QStringLiteral("{goods}"), goodsRef);
    // An expression that yields null or no row becomes 0, so a price calculation does not turn
    // null.
    return QStringLiteral("coalesce((") + e + QStringLiteral("), 0)");
}

} // namespace vendrel::server::openlines
