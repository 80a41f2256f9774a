// SPDX-License-Identifier: GPL-3.0-or-later
#include "server/core/linesources.h"

#include <QHash>
#include <QSet>

namespace vendrel::server::linesources {

Registry &Registry::instance()
{
    // A local static is built on first use, so a namespace-scope Registrar in another source file
    // can add to it whatever order static initialisation takes.
    static Registry r;
    return r;
}

void Registry::add(const Source &s)
{
    remove(s.referBillType);
    m_sources.append(s);
}

void Registry::remove(int referBillType)
{
    m_sources.removeIf([&](const Source &s) { return s.referBillType == referBillType; });
}

std::optional<Source> Registry::find(int referBillType) const
{
    for (const Source &s : m_sources)
        if (s.referBillType == referBillType)
            return s;
    return std::nullopt;
}

Registrar::Registrar(std::initializer_list<Source> sources)
{
    for (const Source &s : sources)
        Registry::instance().add(s);
}

const QStringList &describedColumns()
{
    static const QStringList c = {"by_billcode", "by_billtype", "by_customer", "by_linkman",
                                  "by_phone",    "by_adr",      "by_brand",    "by_repairtype",
                                  "by_repairmodal", "by_sn1",   "by_sn2",      "by_servicemode"};
    return c;
}

namespace {

// Must stay in the order of describedColumns(): completeLines pairs the two lists by position
// alone, so an expression moved here lands in another column.
QStringList expressions(const Source &s)
{
    return {s.billCode, s.billType, s.customer, s.linkman,     s.phone, s.adr,
            s.brand,    s.repairType, s.repairModal, s.sn1,    s.sn2,   s.serviceMode};
}

// Bill id -> the described values, for the bills of one source.
QHash<qint64, QVector<QVariant>> describe(db::Connection &db, const Source &s, const QSet<qint64> &ids)
{
    QHash<qint64, QVector<QVariant>> out;
    // Stops before the SQL names a table this account set lacks, which would fail the whole list.
    if (ids.isEmpty() || !db.tableExists(s.table))
        return out;
    QStringList select{QStringLiteral("x.") + s.key};
    for (const QString &e : expressions(s))
        select << (e.isEmpty() ? QStringLiteral("null") : e);
    QStringList idTexts;
    for (qint64 id : ids)
        idTexts << QString::number(id);
    // Key "installid" with ids 3 and 5 gives "where x.installid in (3,5)", in whatever order the
    // set yields them; the ids are printed from integers, so they need no quoting.
    QString sql = QStringLiteral("select %1 from %2 where x.%3 in (%4)")
                      .arg(select.join(QStringLiteral(", ")), s.from, s.key, idTexts.join(QLatin1Char(',')));
    // The brackets keep an "or" inside the source's condition from widening the id filter.
    if (!s.where.isEmpty())
        sql += QStringLiteral(" and (") + s.where + QLatin1Char(')');
    for (const auto &r : db.query(sql).rows)
        out.insert(r.value(0).toLongLong(), r.mid(1));
    return out;
}

} // namespace

void completeLines(db::Connection &db, RowPacket &rows)
{
    const int kindF = rows.fieldIndex(QStringLiteral("referbilltype"));
    const int idF = rows.fieldIndex(QStringLiteral("referbillid"));
    QVector<int> targets;
    for (const QString &name : describedColumns()) {
        int f = rows.fieldIndex(name);
        if (f < 0) {
            rows.fields.append(FieldDesc{name, FieldType::String, 0});
            // Each row grows with the field list, so that the index f is valid when the values are
            // written.
            for (auto &r : rows.rows)
                r.append(QVariant());
            f = int(rows.fields.size()) - 1;
        }
        targets << f;
    }
    if (kindF < 0 || idF < 0)
        return;
    // Grouping by kind gives one query per source instead of one per line, and the set drops
    // repeats: lines (1,7), (1,7) and (2,9) ask for bill 7 of kind 1 and bill 9 of kind 2.
    QHash<int, QSet<qint64>> wanted;
    for (const auto &r : rows.rows)
        if (!r.value(kindF).isNull() && !r.value(idF).isNull())
            wanted[r.value(kindF).toInt()].insert(r.value(idF).toLongLong());
    QHash<int, QHash<qint64, QVector<QVariant>>> found;
    for (auto it = wanted.cbegin(); it != wanted.cend(); ++it)
        if (const auto s = Registry::instance().find(it.key()))
            found.insert(it.key(), describe(db, *s, it.value()));
    for (auto &r : rows.rows) {
        const auto values = found.value(r.value(kindF).toInt()).value(r.value(idF).toLongLong());
        // An empty list, from a bill or source not found, writes nothing; a null stays null rather
        // than becoming an empty text.
        for (int i = 0; i < values.size() && i < targets.size(); ++i)
            r[targets[i]] = values[i].isNull() ? QVariant() : QVariant(values[i].toString());
    }
}

} // namespace vendrel::server::linesources
