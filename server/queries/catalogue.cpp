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

bool Viewer::has(ScopeKind k) const
{
    if (administrator)
        return false;
    switch (k) {
    case ScopeKind::OwnBusiness: return ownBusiness;
    case ScopeKind::OwnTechnician: return ownTechnician;
    case ScopeKind::Departments: return departments;
    case ScopeKind::Stores: return stores;
    }
    return false;
}

namespace {

QString withOperator(QString condition, qint64 operatorId)
{
    condition.replace(QStringLiteral("{op}"), QString::number(operatorId > 0 ? operatorId : -1));
    return condition;
}

void addWhere(Entry &e, const QString &condition)
{
    e.where = e.where.isEmpty() ? condition : QStringLiteral("(") + e.where + QStringLiteral(") and (") + condition + QLatin1Char(')');
}

} // namespace

Entry forOperator(const Entry &e, const Viewer &viewer)
{
    if (e.operatorWhere.isEmpty() && e.scopes.isEmpty() && e.administratorSelect.isEmpty() &&
        e.nonAdministratorWhere.isEmpty())
        return e;
    Entry out = e;
    if (!e.operatorWhere.isEmpty())
        addWhere(out, withOperator(e.operatorWhere, viewer.operatorId));
    for (const DataScope &s : e.scopes) {
        if (viewer.has(s.kind)) {
            addWhere(out, withOperator(s.where, viewer.operatorId));
            break;
        }
    }
    if (!viewer.administrator && !e.nonAdministratorWhere.isEmpty())
        addWhere(out, e.nonAdministratorWhere);
    if (viewer.administrator && !e.administratorSelect.isEmpty())
        out.select += QStringLiteral(", ") + e.administratorSelect;
    out.operatorWhere.clear();
    out.scopes.clear();
    out.administratorSelect.clear();
    out.nonAdministratorWhere.clear();
    return out;
}

bool namesOneRecord(const QStringList &columns, const QString &condition)
{
    static const QRegularExpression andWord(QStringLiteral("\\s+and\\s+"), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression term(QStringLiteral("^(?:a\\.)?([A-Za-z_][A-Za-z0-9_]*)\\s*=\\s*-?[0-9]{1,18}$"),
                                         QRegularExpression::CaseInsensitiveOption);
    QString text = condition.trimmed();
    if (text.startsWith(QLatin1String("and "), Qt::CaseInsensitive))
        text = text.mid(4).trimmed();
    const QStringList terms = text.split(andWord);
    if (columns.isEmpty() || terms.size() != columns.size())
        return false;
    QStringList named;
    for (const QString &t : terms) {
        const auto m = term.match(t.trimmed());
        if (!m.hasMatch())
            return false;
        const QString column = m.captured(1).toLower();
        if (named.contains(column))
            return false;
        named << column;
    }
    for (const QString &c : columns)
        if (!named.contains(c.toLower()))
            return false;
    return true;
}

std::shared_ptr<const gate::Gate> gateFor(const std::shared_ptr<const gate::Gate> &base, const Entry &e,
                                          const Viewer &viewer)
{
    if (!e.administratorsLiftDeny || !viewer.administrator)
        return base;
    gate::Catalogue cat = base->catalogue();
    for (const Alias &a : e.aliases)
        if (cat.isTableDenied(a.table))
            cat.allowTable(a.table);
    return std::make_shared<const gate::Gate>(cat, base->dialect(), base->limits());
}

Entry forOperator(const Entry &e, qint64 operatorId)
{
    Viewer v;
    v.operatorId = operatorId;
    v.administrator = true; // no scope: the operator's own rows only
    return forOperator(e, v);
}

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

namespace {

// The order by list of an entry with every term's direction flipped; empty when a
// term is not a plain column of alias a.
QString reversedOrder(const QString &orderBy)
{
    static const QRegularExpression term(QStringLiteral("^\\s*a\\.([A-Za-z_][A-Za-z0-9_]*)(\\s+(asc|desc))?\\s*$"),
                                         QRegularExpression::CaseInsensitiveOption);
    QStringList out;
    for (const QString &t : orderBy.split(QLatin1Char(','))) {
        const auto m = term.match(t);
        if (!m.hasMatch())
            return QString();
        const bool desc = m.captured(3).compare(QLatin1String("desc"), Qt::CaseInsensitive) == 0;
        out << QStringLiteral("a.") + m.captured(1) + (desc ? QStringLiteral(" asc") : QStringLiteral(" desc"));
    }
    return out.join(QStringLiteral(", "));
}

// Whether a fixed condition names alias a only.
bool onlyMainAlias(const QString &sql)
{
    static const QRegularExpression other(QStringLiteral("\\b([A-Za-z_][A-Za-z0-9_]*)\\s*\\."));
    auto it = other.globalMatch(sql);
    while (it.hasNext())
        if (it.next().captured(1).compare(QLatin1String("a"), Qt::CaseInsensitive) != 0)
            return false;
    return true;
}

// One page by its keys: when the order and every condition name only the main
// table, the page's keys are found on the main table alone (walking from whichever
// end is nearer) and only those rows are joined.
bool keyedPage(db::Connection &db, const gate::Gate &g, const Entry &e, int mode, const QString &condition,
               qint64 offset, qint64 take, qint64 total, RowPacket *rows)
{
    if (e.aliases.isEmpty() || e.orderBy.isEmpty() || !onlyMainAlias(e.where))
        return false;
    const QString reversed = reversedOrder(e.orderBy);
    if (reversed.isEmpty())
        return false;
    const gate::Catalogue::Table *main = g.catalogue().table(e.aliases.first().table);
    if (!main || main->columns.isEmpty() || e.aliases.first().alias.compare(QLatin1String("a"), Qt::CaseInsensitive) != 0)
        return false;
    const gate::Fragment w = g.condition(condition, {gate::Relation{QStringLiteral("a"), main->name}});
    if (!w)
        return false; // names other aliases: the general statement serves
    const QString key = QStringLiteral("a.") + main->columns.first().name;
    QString where;
    if (!e.where.isEmpty())
        where = QStringLiteral(" where (") + e.where + QLatin1Char(')') + w.andClause();
    else if (!w.isEmpty())
        where = QStringLiteral(" where ") + w.sql;
    const bool fromEnd = offset > total / 2;
    const qint64 innerOffset = fromEnd ? total - offset - take : offset;
    const QString inner = QStringLiteral("select ") + key + QStringLiteral(" from ") + main->name + QStringLiteral(" a") +
                          where + QStringLiteral(" order by ") + (fromEnd ? reversed : e.orderBy) +
                          db.dialect().limit(take, std::max<qint64>(0, innerOffset));
    QString select = expandStars(e, g.catalogue());
    if (mode == 1 && !e.mode1Select.isEmpty())
        select += QStringLiteral(", ") + e.mode1Select;
    const QString sql = QStringLiteral("select ") + select + QStringLiteral(" from ") + e.from + QStringLiteral(" where ") +
                        key + QStringLiteral(" in (select k.") + main->columns.first().name + QStringLiteral(" from (") +
                        inner + QStringLiteral(") k) order by ") + e.orderBy;
    *rows = db.query(sql, w.params);
    return true;
}

// The record count. When the conditions name only the main table and every other
// table is left-joined (on its key, so that it never changes the number of rows), the
// count reads the main table alone.
qint64 mainOnlyCount(db::Connection &db, const gate::Gate &g, const Entry &e, const QString &condition,
                     const Statement *s)
{
    static const QRegularExpression joins(QStringLiteral("\\bjoin\\b"), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression leftJoins(QStringLiteral("\\bleft\\s+join\\b"), QRegularExpression::CaseInsensitiveOption);
    const bool onlyLeft = e.from.count(joins) == e.from.count(leftJoins);
    const gate::Catalogue::Table *main = e.aliases.isEmpty() ? nullptr : g.catalogue().table(e.aliases.first().table);
    if (onlyLeft && main && onlyMainAlias(e.where) &&
        e.aliases.first().alias.compare(QLatin1String("a"), Qt::CaseInsensitive) == 0) {
        const gate::Fragment w = g.condition(condition, {gate::Relation{QStringLiteral("a"), main->name}});
        if (w) {
            QString where;
            if (!e.where.isEmpty())
                where = QStringLiteral(" where (") + e.where + QLatin1Char(')') + w.andClause();
            else if (!w.isEmpty())
                where = QStringLiteral(" where ") + w.sql;
            return db.scalar(QStringLiteral("select count(*) from ") + main->name + QStringLiteral(" a") + where, w.params)
                .toLongLong();
        }
    }
    return db.scalar(s->count, s->params).toLongLong();
}

} // namespace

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
    out.recordCount = mainOnlyCount(db, g, e, condition, &s);
    out.pageCount = (out.recordCount + pageSize - 1) / pageSize;
    const qint64 p = std::max(1, page);
    const qint64 offset = (p - 1) * pageSize;
    // Past the end: no rows, but the fields still describe the query.
    const qint64 take = offset >= out.recordCount ? 0 : std::min<qint64>(pageSize, out.recordCount - offset);
    if (take > 0 && keyedPage(db, g, e, mode, condition, offset, take, out.recordCount, &out.rows))
        return out;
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
