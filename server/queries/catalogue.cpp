#include "catalogue.h"

#include "server/core/gatecache.h"

#include <QRegularExpression>
#include <QSet>
#include <algorithm>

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

QString fromOf(const Entry &e) { return e.fromText ? e.fromText() : e.from; }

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
        const bool lifted =
            std::any_of(s.liftedBy.cbegin(), s.liftedBy.cend(), [&](const QString &c) { return viewer.codes.contains(c); });
        if (viewer.has(s.kind) && !lifted) {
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

Viewer viewerOf(db::Connection &db, const Entry &e, qint64 operatorId, bool administrator,
                const QSet<QString> &codes)
{
    Viewer v;
    v.operatorId = operatorId;
    v.administrator = administrator;
    if (administrator)
        return v;
    if (!e.masked.isEmpty() ||
        std::any_of(e.scopes.cbegin(), e.scopes.cend(), [](const DataScope &s) { return !s.liftedBy.isEmpty(); }))
        v.codes = codes;
    if (e.scopes.isEmpty())
        return v;
    v.ownBusiness = codes.contains(QStringLiteral("2700202"));
    v.ownTechnician = codes.contains(QStringLiteral("2700302"));
    const QVariantList op{operatorId};
    v.departments =
        db.scalar(QStringLiteral("select count(*) from aa_staffdepartment where staffid = ?"), op).toLongLong() > 0;
    v.stores = db.scalar(QStringLiteral("select count(*) from aa_staffstore where staffid = ?"), op).toLongLong() > 0;
    return v;
}

QStringList maskedFor(const Entry &e, const Viewer &viewer)
{
    QStringList out;
    if (viewer.administrator)
        return out;
    for (const MaskedColumns &m : e.masked)
        if (viewer.codes.contains(m.restriction))
            for (const QString &c : m.columns)
                out << c.toLower();
    return out;
}

void maskRows(const QStringList &masked, RowPacket &rows)
{
    for (const QString &c : masked) {
        const int f = rows.fieldIndex(c);
        if (f < 0)
            continue;
        for (auto &row : rows.rows)
            row[f] = QVariant();
    }
}

bool namesMasked(const QStringList &masked, const QString &condition)
{
    for (const QString &c : masked) {
        const QRegularExpression word(QStringLiteral("\\b") + QRegularExpression::escape(c) + QStringLiteral("\\b"),
                                      QRegularExpression::CaseInsensitiveOption);
        if (word.match(condition).hasMatch())
            return true;
    }
    return false;
}

Entry forOperator(const Entry &e, qint64 operatorId)
{
    Viewer v;
    v.operatorId = operatorId;
    v.administrator = true; // no scope: the operator's own rows only
    return forOperator(e, v);
}

namespace {

// The longest text a search takes.
constexpr int kSearchTextLength = 200;

// The condition of the entry's search by name, with the text as its parameters.
gate::Fragment searchCondition(const Entry &e, const db::Dialect &d, const SearchArgument &search)
{
    gate::Fragment f;
    f.ok = true;
    if (search.isEmpty())
        return f;
    const Search *found = nullptr;
    for (const Search &s : e.searches)
        if (s.name.compare(search.name, Qt::CaseInsensitive) == 0)
            found = &s;
    if (!found)
        throw FragmentRefused(QStringLiteral("search refused: query %1 has no search '%2'")
                                  .arg(e.number)
                                  .arg(search.name.left(40)));
    if (search.text.size() > kSearchTextLength)
        throw FragmentRefused(QStringLiteral("search refused: text too long"));
    QString pattern = search.text;
    pattern.replace(QLatin1Char('\\'), QStringLiteral("\\\\"))
        .replace(QLatin1Char('%'), QStringLiteral("\\%"))
        .replace(QLatin1Char('_'), QStringLiteral("\\_"));
    pattern = QLatin1Char('%') + pattern + QLatin1Char('%');
    const QString like = d.isPostgres() ? QStringLiteral("ilike cast(? as text) escape '\\'")
                                        : QStringLiteral("like ? escape '\\'");
    f.sql = found->where;
    const qsizetype uses = f.sql.count(QStringLiteral("{like}"));
    f.sql.replace(QStringLiteral("{like}"), like);
    for (qsizetype i = 0; i < uses; ++i)
        f.params << pattern;
    return f;
}

} // namespace

Statement build(const Entry &e, const gate::Gate &g, int mode, const QString &condition, const SearchArgument &search)
{
    gate::Scope scope;
    for (const Alias &a : e.aliases)
        scope.append(gate::Relation{a.alias, a.table, a.columns});
    gate::Fragment w = gatecache::require(g.condition(condition, scope), "condition");
    if (const gate::Fragment s = searchCondition(e, g.dialect(), search); !s.isEmpty()) {
        w.sql = w.isEmpty() ? s.sql : QLatin1Char('(') + w.sql + QStringLiteral(") and (") + s.sql + QLatin1Char(')');
        w.params += s.params;
    }

    QString select = expandStars(e, g.catalogue());
    if (mode == 1 && !e.mode1Select.isEmpty())
        select += QStringLiteral(", ") + e.mode1Select;
    QString where;
    if (!e.where.isEmpty())
        where = QStringLiteral(" where (") + e.where + QLatin1Char(')') + w.andClause();
    else if (!w.isEmpty())
        where = QStringLiteral(" where ") + w.sql;

    Statement s;
    const QString from = fromOf(e);
    s.from = from;
    s.where = where;
    s.select = QStringLiteral("select ") + select + QStringLiteral(" from ") + from + where;
    if (!e.orderBy.isEmpty())
        s.select += QStringLiteral(" order by ") + e.orderBy;
    s.count = QStringLiteral("select count(*) from ") + from + where;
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

// One join of a from clause: "join t x on ..." or "left join t x on ...".
struct Join {
    QString text;  // the whole join, from the blank before its join word
    QString alias; // lower case
    QString on;    // its condition
    bool left = false;
};

// The from clause as its first table (with alias) and its joins, split at the join
// words outside parentheses (a derived table keeps its own joins). Empty when the
// clause has a form this does not read.
QString splitFrom(const QString &from, QList<Join> *joins)
{
    static const QRegularExpression word(QStringLiteral("\\s+((left\\s+(outer\\s+)?|inner\\s+)?join)\\s+"),
                                         QRegularExpression::CaseInsensitiveOption);
    QList<qsizetype> cuts;
    int depth = 0;
    bool quoted = false;
    for (qsizetype i = 0; i < from.size(); ++i) {
        const QChar c = from[i];
        if (c == QLatin1Char('\'')) {
            quoted = !quoted;
        } else if (!quoted && c == QLatin1Char('(')) {
            ++depth;
        } else if (!quoted && c == QLatin1Char(')')) {
            --depth;
        } else if (!quoted && depth == 0 && c.isSpace()) {
            const auto m = word.match(from, i, QRegularExpression::NormalMatch, QRegularExpression::AnchorAtOffsetMatchOption);
            if (m.hasMatch()) {
                cuts << i;
                i = m.capturedEnd() - 1;
            }
        }
    }
    cuts << from.size();
    static const QRegularExpression parts(
        QStringLiteral("^\\s*((left\\s+(outer\\s+)?|inner\\s+)?join)\\s+\\S+\\s+(as\\s+)?([A-Za-z_][A-Za-z0-9_]*)\\s+on\\s+(.*)$"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    for (int k = 0; k + 1 < cuts.size(); ++k) {
        Join j;
        j.text = from.mid(cuts[k], cuts[k + 1] - cuts[k]);
        const auto m = parts.match(j.text);
        if (!m.hasMatch())
            return QString();
        j.left = m.captured(2).trimmed().toLower().startsWith(QLatin1String("left"));
        j.alias = m.captured(5).toLower();
        j.on = m.captured(6);
        joins->append(j);
    }
    return from.left(cuts.first());
}

// The aliases a text qualifies columns with.
QSet<QString> aliasesIn(const QString &sql)
{
    static const QRegularExpression qualified(QStringLiteral("\\b([A-Za-z_][A-Za-z0-9_]*)\\s*\\."));
    QSet<QString> out;
    auto it = qualified.globalMatch(sql);
    while (it.hasNext())
        out.insert(it.next().captured(1).toLower());
    return out;
}

// The from clause without the left-joined tables that neither `needs` nor the kept
// joins name: such a table is joined on its key (see Entry), so leaving it out
// changes neither the rows nor their number.
QString reducedFrom(const QString &from, const QString &needs)
{
    QList<Join> joins;
    const QString first = splitFrom(from, &joins);
    if (first.isEmpty())
        return from;
    QSet<QString> named = aliasesIn(needs);
    QList<bool> kept(joins.size(), false);
    for (bool changed = true; changed;) {
        changed = false;
        for (int k = 0; k < joins.size(); ++k) {
            if (kept[k] || (joins[k].left && !named.contains(joins[k].alias)))
                continue;
            kept[k] = true;
            named.unite(aliasesIn(joins[k].on));
            changed = true;
        }
    }
    QString out = first;
    for (int k = 0; k < joins.size(); ++k)
        if (kept[k])
            out += joins[k].text;
    return out;
}

// One page by its keys: the page's keys are found with only the joins that the
// condition and the order need (walking from whichever end is nearer), and only those
// rows are joined whole. The order must be plain columns of the main table a.
bool keyedPage(db::Connection &db, const gate::Gate &g, const Entry &e, const Statement &s, int mode, qint64 offset,
               qint64 take, qint64 total, RowPacket *rows)
{
    if (e.aliases.isEmpty() || e.orderBy.isEmpty() ||
        e.aliases.first().alias.compare(QLatin1String("a"), Qt::CaseInsensitive) != 0)
        return false;
    const QString reversed = reversedOrder(e.orderBy);
    if (reversed.isEmpty())
        return false;
    const gate::Catalogue::Table *main = g.catalogue().table(e.aliases.first().table);
    if (!main || main->columns.isEmpty())
        return false;
    const QString key = QStringLiteral("a.") + main->columns.first().name;
    const bool fromEnd = offset > total / 2;
    const qint64 innerOffset = fromEnd ? total - offset - take : offset;
    const QString inner = QStringLiteral("select ") + key + QStringLiteral(" from ") +
                          reducedFrom(s.from, s.where + QLatin1Char(' ') + e.orderBy) + s.where +
                          QStringLiteral(" order by ") + (fromEnd ? reversed : e.orderBy) +
                          db.dialect().limit(take, std::max<qint64>(0, innerOffset));
    QString select = expandStars(e, g.catalogue());
    if (mode == 1 && !e.mode1Select.isEmpty())
        select += QStringLiteral(", ") + e.mode1Select;
    const QString sql = QStringLiteral("select ") + select + QStringLiteral(" from ") + s.from + QStringLiteral(" where ") +
                        key + QStringLiteral(" in (select k.") + main->columns.first().name + QStringLiteral(" from (") +
                        inner + QStringLiteral(") k) order by ") + e.orderBy;
    *rows = db.query(sql, s.params);
    return true;
}

// The record count, with only the joins that the condition needs.
qint64 recordCount(db::Connection &db, const Statement &s)
{
    return db.scalar(QStringLiteral("select count(*) from ") + reducedFrom(s.from, s.where) + s.where, s.params).toLongLong();
}

} // namespace

namespace {

Page runRows(db::Connection &db, const gate::Gate &g, const Entry &e, bool paged, int mode, int page,
             const QString &condition, int pageSize, const SearchArgument &search)
{
    const Statement s = build(e, g, mode, condition, search);
    Page out;
    if (!paged || !e.paged) {
        out.rows = db.query(s.select, s.params);
        out.recordCount = out.rows.rows.size();
        out.pageCount = out.recordCount > 0 ? 1 : 0;
        return out;
    }
    if (pageSize <= 0)
        pageSize = 30;
    out.recordCount = recordCount(db, s);
    out.pageCount = (out.recordCount + pageSize - 1) / pageSize;
    const qint64 p = std::max(1, page);
    const qint64 offset = (p - 1) * pageSize;
    // Past the end: no rows, but the fields still describe the query.
    const qint64 take = offset >= out.recordCount ? 0 : std::min<qint64>(pageSize, out.recordCount - offset);
    if (take > 0 && keyedPage(db, g, e, s, mode, offset, take, out.recordCount, &out.rows))
        return out;
    out.rows = db.query(s.select + db.dialect().limit(take, offset), s.params);
    return out;
}

} // namespace

Page run(db::Connection &db, const gate::Gate &g, const Entry &e, bool paged, int mode, int page,
         const QString &condition, int pageSize, const SearchArgument &search)
{
    Page out = runRows(db, g, e, paged, mode, page, condition, pageSize, search);
    if (e.completeRows)
        e.completeRows(db, out.rows);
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
