#include "catalogue.h"

#include "server/core/gatecache.h"

#include <QRegularExpression>

namespace vendrel::server::queries {

Catalogue &Catalogue::instance()
{
    static Catalogue c;
    return c;
}

void Catalogue::add(const Entry &e) { m_entries.insert(e.number, e); }

const Entry *Catalogue::find(int number) const
{
    auto it = m_entries.constFind(number);
    return it == m_entries.constEnd() ? nullptr : &*it;
}

QList<int> Catalogue::numbers() const
{
    QList<int> n = m_entries.keys();
    std::sort(n.begin(), n.end());
    return n;
}

Registrar::Registrar(std::initializer_list<Entry> entries)
{
    for (const Entry &e : entries)
        Catalogue::instance().add(e);
}

namespace {

// "x.*" -> the visible columns of alias x's table.
QString expandStars(const Entry &e, const gate::Catalogue &cat)
{
    static const QRegularExpression star(QStringLiteral("\\b([A-Za-z_][A-Za-z0-9_]*)\\.\\*"));
    QString out;
    qsizetype last = 0;
    auto it = star.globalMatch(e.select);
    while (it.hasNext()) {
        const auto m = it.next();
        out += e.select.mid(last, m.capturedStart() - last);
        const QString alias = m.captured(1);
        QString table;
        for (const Alias &a : e.aliases)
            if (a.alias.compare(alias, Qt::CaseInsensitive) == 0)
                table = a.table;
        const gate::Catalogue::Table *t = table.isEmpty() ? nullptr : cat.table(table);
        if (!t)
            throw std::runtime_error(QStringLiteral("query %1: alias %2 names no table").arg(e.number).arg(alias).toStdString());
        QStringList cols;
        for (const gate::Column &c : t->columns)
            if (!cat.isColumnDenied(t->name, c.name))
                cols << alias + QLatin1Char('.') + c.name;
        out += cols.join(QStringLiteral(", "));
        last = m.capturedEnd();
    }
    out += e.select.mid(last);
    return out;
}

} // namespace

Statement build(const Entry &e, const gate::Gate &g, int mode, const QString &condition)
{
    gate::Scope scope;
    for (const Alias &a : e.aliases)
        scope.append(gate::Relation{a.alias, a.table});
    const gate::Fragment w = gatecache::require(g.condition(condition, scope), "condition");

    QString select = expandStars(e, g.catalogue());
    if (mode == 1 && !e.mode1Select.isEmpty())
        select += QStringLiteral(", ") + e.mode1Select;
    QString where;
    if (!e.where.isEmpty())
        where = QStringLiteral(" where (") + e.where + QLatin1Char(')') + w.andClause();
    else if (!w.isEmpty())
        where = QStringLiteral(" where ") + w.sql;

    Statement s;
    s.select = QStringLiteral("select ") + select + QStringLiteral(" from ") + e.from + where;
    if (!e.orderBy.isEmpty())
        s.select += QStringLiteral(" order by ") + e.orderBy;
    s.count = QStringLiteral("select count(*) from ") + e.from + where;
    s.params = w.params;
    return s;
}

Page run(db::Connection &db, const gate::Gate &g, const Entry &e, bool paged, int mode, int page,
         const QString &condition, int pageSize)
{
    const Statement s = build(e, g, mode, condition);
    Page out;
    if (!paged || !e.paged) {
        out.rows = db.query(s.select, s.params);
        out.recordCount = out.rows.rows.size();
        out.pageCount = out.recordCount > 0 ? 1 : 0;
        return out;
    }
    if (pageSize <= 0)
        pageSize = 30;
    out.recordCount = db.scalar(s.count, s.params).toLongLong();
    out.pageCount = (out.recordCount + pageSize - 1) / pageSize;
    const qint64 p = std::max(1, page);
    const qint64 offset = (p - 1) * pageSize;
    // Past the end: no rows, but the fields still describe the query.
    const qint64 take = offset >= out.recordCount ? 0 : pageSize;
    out.rows = db.query(s.select + db.dialect().limit(take, offset), s.params);
    return out;
}

int pageSize(db::Connection &db)
{
    try {
        const int n = db.scalar(QStringLiteral("select pagecount from xt_accountset order by accountsetid")).toInt();
        return n > 0 ? n : 30;
    } catch (const db::DbError &) {
        return 30;
    }
}

} // namespace vendrel::server::queries
