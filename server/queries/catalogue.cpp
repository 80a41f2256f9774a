#include "catalogue.h"

#include "common/serialtext.h"
#include "server/core/accountsettings.h"
#include "server/core/gatecache.h"
#include "server/core/reminders.h"
#include "server/queries/countcache.h"
#include "server/queries/report_figures.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QSet>
#include <algorithm>
#include <cmath>
#include <memory>
#include <mutex>
#include <shared_mutex>

namespace vendrel::server::queries {

Catalogue &Catalogue::instance()
{
    static Catalogue c;
    return c;
}

void Catalogue::add(const Entry &e)
{
    Entry in = e;
    if (!in.sortKey.isEmpty() && in.orderBy.isEmpty())
        in.orderBy = in.sortKey;
    m_entries.insert(in.number, in);
}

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

bool isWordChar(QChar c) { return c == u'_' || (c.unicode() < 128 && c.isLetterOrNumber()); }

// Whether text writes word, both in lower case, with no letter, digit or underscore
// before it, nor after it unless word ends in a sign ("b." as a qualifier): what \b
// around it would find, without a pattern compiled for each look.
bool writesWord(const QString &text, const QString &word)
{
    if (word.isEmpty())
        return false;
    const bool openEnd = isWordChar(word.back());
    for (qsizetype at = text.indexOf(word); at >= 0; at = text.indexOf(word, at + 1)) {
        const qsizetype end = at + word.size();
        if ((at == 0 || !isWordChar(text.at(at - 1))) && (!openEnd || end == text.size() || !isWordChar(text.at(end))))
            return true;
    }
    return false;
}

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

// A select list (items) or a rendered condition with the viewer's figures of alias a
// (Entry::viewerFigures) in place of their columns. The gate renders a column of alias a
// as "a.column" (one written without its alias as well) and binds every value as a
// parameter, so every match is that column.
QString withViewerFigures(const Entry &e, QString sql, bool items)
{
    for (const Sum &f : e.viewerFigures) {
        const QString column = QRegularExpression::escape(f.field);
        if (items)
            sql.replace(QRegularExpression(QStringLiteral("(^|,\\s*)a\\.%1(?=\\s*(,|$))").arg(column),
                                           QRegularExpression::CaseInsensitiveOption),
                        QStringLiteral("\\1(%1) as %2").arg(f.expression, f.field));
        else
            sql.replace(QRegularExpression(QStringLiteral("\\ba\\.%1\\b").arg(column),
                                           QRegularExpression::CaseInsensitiveOption),
                        QLatin1Char('(') + f.expression + QLatin1Char(')'));
    }
    return sql;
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
    case ScopeKind::Operators: return true;
    }
    return false;
}

namespace {

// The server's day of the call (the time in force on the thread, else the clock's)
// plus days, as a quoted 'yyyy-mm-dd' literal.
QString serversDay(int days)
{
    const QDateTime now = gate::ScopedNow::current();
    const QDate day = (now.isValid() ? now : QDateTime::currentDateTime()).date().addDays(days);
    return QLatin1Char('\'') + day.toString(Qt::ISODate) + QLatin1Char('\'');
}

QString withOperator(QString condition, qint64 operatorId)
{
    condition.replace(QStringLiteral("{op}"), QString::number(operatorId > 0 ? operatorId : -1));
    if (condition.contains(QLatin1Char('{'))) {
        condition.replace(QStringLiteral("{today}"), serversDay(0));
        condition.replace(QStringLiteral("{tomorrow}"), serversDay(1));
    }
    return condition;
}

void addWhere(Entry &e, const QString &condition)
{
    e.where = e.where.isEmpty() ? condition : QStringLiteral("(") + e.where + QStringLiteral(") and (") + condition + QLatin1Char(')');
}

} // namespace

namespace {

// Whether scoped() adds anything to the entry for some viewer.
bool scopesSomeViewer(const Entry &e)
{
    return !e.operatorWhere.isEmpty() || !e.scopes.isEmpty() || !e.administratorSelect.isEmpty() ||
           !e.nonAdministratorWhere.isEmpty() || !e.hidden.isEmpty() || !e.owners.isEmpty();
}

// The entry with the viewer's own rows and scopes joined to its where clause.
Entry scoped(const Entry &e, const Viewer &viewer)
{
    if (!scopesSomeViewer(e))
        return e;
    Entry out = e;
    if (!viewer.administrator && !e.owners.isEmpty() &&
        std::none_of(e.ownersLiftedBy.cbegin(), e.ownersLiftedBy.cend(),
                     [&](const QString &c) { return viewer.codes.contains(c); })) {
        QStringList owned;
        // Every row belongs to an owner whose rows he reads all: nothing to add.
        bool all = false;
        for (const Owner &o : e.owners) {
            const SubqueryReach reach = subqueryReach(viewer, o.table.toLower(), o.key, QStringLiteral("x"));
            if (reach.closed)
                continue;
            if (reach.rows.isEmpty() && o.rows.isEmpty()) {
                all = true;
                break;
            }
            QStringList terms;
            if (!o.rows.isEmpty())
                terms << QStringLiteral("(%1)").arg(o.rows);
            if (!reach.rows.isEmpty())
                terms << QStringLiteral("exists (select 1 from %1 x where x.%2 = a.%3 and (%4))")
                             .arg(o.table, o.key, o.column, reach.rows);
            owned << terms.join(QStringLiteral(" and "));
        }
        if (!all)
            addWhere(out, owned.isEmpty()
                              ? QStringLiteral("1 = 0")
                              : QStringLiteral("(") + owned.join(QStringLiteral(") or (")) + QLatin1Char(')'));
    }
    if (!e.operatorWhere.isEmpty())
        addWhere(out, withOperator(e.operatorWhere, viewer.operatorId));
    for (const DataScope &s : e.scopes) {
        const bool lifted =
            std::any_of(s.liftedBy.cbegin(), s.liftedBy.cend(), [&](const QString &c) { return viewer.codes.contains(c); });
        if (viewer.has(s.kind) && !lifted) {
            QString scope = withOperator(s.where, viewer.operatorId);
            for (const ScopeLift &l : e.scopeLifts)
                if (s.takesLifts && viewer.codes.contains(l.right))
                    scope = QStringLiteral("(") + scope + QStringLiteral(") or (") + l.rows + QLatin1Char(')');
            addWhere(out, scope);
            break;
        }
    }
    if (!viewer.administrator && !e.nonAdministratorWhere.isEmpty())
        addWhere(out, withOperator(e.nonAdministratorWhere, viewer.operatorId));
    for (const HiddenRows &h : e.hidden)
        if (!viewer.administrator && viewer.codes.contains(h.restriction))
            addWhere(out, QStringLiteral("not (") + h.rows + QLatin1Char(')'));
    if (viewer.administrator && !e.administratorSelect.isEmpty())
        out.select += QStringLiteral(", ") + e.administratorSelect;
    out.operatorWhere.clear();
    out.scopes.clear();
    out.administratorSelect.clear();
    out.nonAdministratorWhere.clear();
    out.hidden.clear();
    out.owners.clear();
    return out;
}

// Whether the entry's alias a is of the table.
bool aliasesTable(const Entry &e, const QString &lowerTable)
{
    const auto a = std::find_if(e.aliases.cbegin(), e.aliases.cend(), [](const Alias &x) {
        return x.alias.compare(QLatin1String("a"), Qt::CaseInsensitive) == 0;
    });
    return a != e.aliases.cend() && a->table.compare(lowerTable, Qt::CaseInsensitive) == 0;
}

// Whether the entry's main table (alias a, the first of its from clause) is the table.
bool listsTable(const Entry &e, const QString &lowerTable)
{
    if (!aliasesTable(e, lowerTable))
        return false;
    const QRegularExpression first(QStringLiteral("^\\s*") + QRegularExpression::escape(lowerTable) +
                                       QStringLiteral("\\s+a\\b"),
                                   QRegularExpression::CaseInsensitiveOption);
    return first.match(fromOf(e)).hasMatch();
}

// The aliases of a from clause.
QStringList fromAliases(const QString &from)
{
    static const QRegularExpression item(
        QStringLiteral("(?:^|\\bjoin)\\s*([A-Za-z_][A-Za-z0-9_]*)\\s+([A-Za-z_][A-Za-z0-9_]*)"),
        QRegularExpression::CaseInsensitiveOption);
    QStringList out;
    for (auto it = item.globalMatch(from); it.hasNext();)
        out << it.next().captured(2).toLower();
    return out;
}

// The aliases of a from clause but a, each with its dot.
QStringList joinedAliases(const QString &from)
{
    QStringList out;
    for (const QString &alias : fromAliases(from))
        if (alias != QLatin1String("a"))
            out << alias + QLatin1Char('.');
    return out;
}

// A list of a table (its main table, alias a) with what subqueryReach reads of it that
// does not depend on who asks, worked out once for the table: the catalogue is complete
// before the first request.
struct TableList {
    Entry bare;          // the entry without its fixed condition: scoped() gives a viewer's own rows
    bool scopes = false; // scoped() adds anything to it for some viewer
    bool whole = false;  // its select shows the rows whole (a.*)
    QString from;        // its from clause (but when fromAtRun)
    QStringList joined;  // the aliases of that clause but a, each with its dot
    // Its from clause is made when the query runs (Entry::fromText): whether it lists the
    // table, and the clause, are read on each request instead.
    bool fromAtRun = false;
};

// The lists of a table, by query number.
QList<TableList> listsOfTable(const QString &lowerTable)
{
    static const QRegularExpression whole(QStringLiteral("(^|[^A-Za-z0-9_])a\\.\\*"));
    QList<TableList> out;
    const Catalogue &cat = Catalogue::instance();
    for (int number : cat.numbers()) {
        const Entry &e = *cat.find(number);
        const bool fromAtRun = e.fromText != nullptr;
        if (fromAtRun ? !aliasesTable(e, lowerTable) : !listsTable(e, lowerTable))
            continue;
        TableList l{.bare = e, .fromAtRun = fromAtRun};
        l.bare.where.clear();
        l.scopes = scopesSomeViewer(l.bare);
        l.whole = whole.match(e.select).hasMatch();
        if (!fromAtRun) {
            l.from = fromOf(e);
            l.joined = joinedAliases(l.from);
        }
        out << l;
    }
    return out;
}

// A list that shows rows of a table that no list has as its main table (see
// subqueryReach): it joins the table under an alias the client's conditions may name,
// so that they filter the list by every column of those rows already, or it declares
// the table its rows' lines.
struct ShowingList {
    TableList list;
    QString column;  // the table's column that the list's rows reach; empty: its key
    QString reached; // what they give of that column, over the list's from clause
    QString alias;   // the joining alias (reached is then its key column)
};

// Whether the from clause joins the table under the alias.
bool joinsUnder(const QString &from, const QString &lowerTable, const QString &alias)
{
    const QRegularExpression join(QStringLiteral("\\bjoin\\s+") + QRegularExpression::escape(lowerTable) +
                                      QStringLiteral("\\s+") + QRegularExpression::escape(alias) +
                                      QStringLiteral("\\b"),
                                  QRegularExpression::CaseInsensitiveOption);
    return join.match(from).hasMatch();
}

// The lists showing a table that no list has as its main table, by query number.
QList<ShowingList> showingListsOfTable(const QString &lowerTable)
{
    QList<ShowingList> out;
    const Catalogue &cat = Catalogue::instance();
    for (int number : cat.numbers()) {
        const Entry &e = *cat.find(number);
        TableList l{.bare = e, .fromAtRun = e.fromText != nullptr};
        l.bare.where.clear();
        l.scopes = scopesSomeViewer(l.bare);
        for (const Lines &lines : e.lines)
            if (lines.table.compare(lowerTable, Qt::CaseInsensitive) == 0)
                out.append({.list = l, .column = lines.column, .reached = QStringLiteral("a.") + lines.key});
        if (l.fromAtRun)
            continue;
        for (const Alias &a : e.aliases)
            if (a.alias.compare(QLatin1String("a"), Qt::CaseInsensitive) != 0 &&
                a.table.compare(lowerTable, Qt::CaseInsensitive) == 0 && joinsUnder(e.from, lowerTable, a.alias))
                out.append({.list = l, .alias = a.alias.toLower()});
    }
    return out;
}

// The lists of a table, or those showing it, made on the first request that asks for
// them. Requests run on a pool of workers: two that ask at once may both make them, and
// the first kept serves both and every later one.
template <typename List> const QList<List> &madeOnce(const QString &lowerTable, QList<List> (*make)(const QString &))
{
    static std::shared_mutex lock;
    static QHash<QString, std::shared_ptr<const QList<List>>> tables;
    {
        const std::shared_lock read(lock);
        if (const auto it = tables.constFind(lowerTable); it != tables.constEnd())
            return **it;
    }
    auto made = std::make_shared<const QList<List>>(make(lowerTable));
    const std::unique_lock write(lock);
    auto it = tables.constFind(lowerTable);
    if (it == tables.constEnd())
        it = tables.insert(lowerTable, std::move(made));
    return **it;
}

const QList<TableList> &listsOf(const QString &lowerTable) { return madeOnce(lowerTable, listsOfTable); }

const QList<ShowingList> &showingListsOf(const QString &lowerTable)
{
    return madeOnce(lowerTable, showingListsOfTable);
}

// The from clause that a condition over the list needs: the main table alone when the
// condition names no other table of the clause.
QString fromFor(const TableList &l, const QString &table, const QString &condition)
{
    const QString from = l.fromAtRun ? fromOf(l.bare) : l.from;
    const QString lower = condition.toLower();
    for (const QString &alias : l.fromAtRun ? joinedAliases(from) : l.joined)
        if (writesWord(lower, alias))
            return from;
    return table + QStringLiteral(" a");
}

} // namespace

Entry forOperator(const Entry &e, const Viewer &viewer)
{
    Entry out = scoped(e, viewer);
    out.subqueryRows = subqueryOptions(viewer).subqueryRows;
    out.viewerFigures.clear();
    out.viewerStores.clear();
    if ((!e.storeFigures.isEmpty() || e.completeStoreRows) && viewer.has(ScopeKind::Stores)) {
        for (Sum f : e.storeFigures) {
            f.expression = withOperator(f.expression, viewer.operatorId);
            out.viewerFigures << f;
        }
        out.viewerStores = withOperator(storeScope(QStringLiteral("{store}")).where, viewer.operatorId);
    }
    return out;
}

gate::ConditionOptions subqueryOptions(const Viewer &viewer)
{
    gate::ConditionOptions options;
    if (!viewer.administrator)
        options.subqueryRows = [viewer](const gate::Catalogue::Table &t, const QString &qualifier) {
            return subqueryReach(viewer, t, qualifier).rows;
        };
    return options;
}

SubqueryReach subqueryReach(const Viewer &viewer, const gate::Catalogue::Table &table, const QString &qualifier)
{
    if (table.columns.isEmpty())
        return {};
    return subqueryReach(viewer, table.name.toLower(), table.columns.first().name, qualifier,
                         table.columns.first().type == gate::ValueType::Integer);
}

namespace {

SubqueryReach closedReach()
{
    SubqueryReach out;
    out.closed = true;
    out.rows = QStringLiteral("1 = 0");
    return out;
}

// What a subquery reads of a table that no list has as its main table: the rows that the
// lists showing it show the viewer.
SubqueryReach shownReach(const Viewer &viewer, const QString &lower, const QString &key, const QString &qualifier)
{
    bool shown = false;
    QStringList in;
    for (const ShowingList &s : showingListsOf(lower)) {
        const TableList &l = s.list;
        if (!mayRead(l.bare, viewer) || l.bare.searchOnly)
            continue;
        shown = true;
        const QString own = l.scopes ? scoped(l.bare, viewer).where : QString();
        if (own.isEmpty())
            return {};
        const QString reached = s.alias.isEmpty() ? s.reached : s.alias + QLatin1Char('.') + key;
        const QString sub = QStringLiteral("%1.%2 in (select %3 from %4 where (%5))")
                                .arg(qualifier, s.column.isEmpty() ? key : s.column, reached, fromOf(l.bare), own);
        if (!in.contains(sub))
            in << sub;
    }
    if (!shown)
        return closedReach();
    SubqueryReach out;
    out.rows = in.join(QStringLiteral(" or "));
    return out;
}

} // namespace

SubqueryReach subqueryReach(const Viewer &viewer, const QString &lower, const QString &key, const QString &qualifier,
                            bool integerKey)
{
    SubqueryReach out;
    if (viewer.administrator)
        return out;
    const QList<TableList> &lists = listsOf(lower);
    const auto listed = [&](const TableList &l) { return !l.fromAtRun || listsTable(l.bare, lower); };
    if (std::none_of(lists.cbegin(), lists.cend(), listed))
        return shownReach(viewer, lower, key, qualifier);
    bool guarded = false, opened = false;
    for (const TableList &l : lists)
        if (!l.bare.readRights.isEmpty() && listed(l)) {
            guarded = true;
            opened = opened || mayRead(l.bare, viewer);
        }
    // A list whose rows need a right closes its table to those who hold none of its
    // kind, whatever other lists show of it.
    if (guarded && !opened)
        return closedReach();
    // The viewer's rows of each list that keeps him to a scope, by the from clause they
    // need. A list under no scope that shows the rows whole (a.*) opens them all; one that
    // shows a few of their columns (a picker's) sets no bounds. A scoped list showing a
    // few columns gives its rows only when no list shows him the table whole: a picker
    // naming a plan's end beside his own plans gives no other plan's columns.
    QList<QPair<QString, QStringList>> rows, partRows;
    for (const TableList &l : lists) {
        if (!listed(l) || !mayRead(l.bare, viewer) || l.bare.searchOnly)
            continue;
        const QString own = l.scopes ? scoped(l.bare, viewer).where : QString();
        if (own.isEmpty()) {
            if (l.whole)
                return out;
            continue;
        }
        auto &into = l.whole ? rows : partRows;
        const QString from = fromFor(l, lower, own);
        auto it = std::find_if(into.begin(), into.end(), [&](const auto &r) { return r.first == from; });
        if (it == into.end())
            into.append({from, {own}});
        else if (!it->second.contains(own))
            it->second << own;
    }
    if (rows.isEmpty())
        rows = partRows;
    if (rows.isEmpty())
        return out;
    // The key is tested against the list as a filter (a unary plus, which both backends
    // take for an integer): SQLite would otherwise seek the table by every key of the
    // list beside another key of an index (a join's, or one of the outer query's row),
    // for each row of the table it is joined to or of the outer query.
    const QString tested = (integerKey ? QStringLiteral("+") : QString()) + qualifier;
    QStringList in;
    for (const auto &[from, wheres] : rows)
        in << QStringLiteral("%1.%2 in (select a.%2 from %3 where (%4))")
                  .arg(tested, key, from, wheres.join(QStringLiteral(") or (")));
    out.rows = in.join(QStringLiteral(" or "));
    return out;
}

bool maySubquery(const QString &condition) { return condition.contains(QLatin1String("select"), Qt::CaseInsensitive); }

MaskedColumns staffPay()
{
    return {QStringLiteral("0101702"), {QStringLiteral("absepay"), QStringLiteral("subsidy")}, true};
}

namespace {

// A column that a list opens with a right: its main table, the column and the right.
struct OpenedColumn {
    QString table, column, right;
};

// The columns of every list's main table that it masks, those it opens with a right
// (opened) or those it withholds under a restriction: read once, the catalogue being
// complete before the first request.
QList<OpenedColumn> maskedColumnsOfLists(bool opened)
{
    QList<OpenedColumn> out;
    const Catalogue &cat = Catalogue::instance();
    for (int number : cat.numbers()) {
        const Entry &e = *cat.find(number);
        const auto a = std::find_if(e.aliases.cbegin(), e.aliases.cend(),
                                    [](const Alias &x) { return x.alias == QLatin1String("a") && !x.table.isEmpty(); });
        if (a == e.aliases.cend())
            continue;
        for (const MaskedColumns &m : e.masked)
            if (m.unlessHeld == opened)
                for (const QString &c : m.columns)
                    out.append({a->table, c, m.restriction});
    }
    return out;
}

const QList<OpenedColumn> &openedColumns()
{
    static const QList<OpenedColumn> all = maskedColumnsOfLists(true);
    return all;
}

const QList<OpenedColumn> &withheldColumns()
{
    static const QList<OpenedColumn> all = maskedColumnsOfLists(false);
    return all;
}

// Those whose name the condition writes as a word.
QList<OpenedColumn> columnsIn(const QList<OpenedColumn> &columns, const QString &condition)
{
    QList<OpenedColumn> out;
    const QString lower = condition.toLower();
    for (const OpenedColumn &c : columns)
        if (writesWord(lower, c.column.toLower()))
            out.append(c);
    return out;
}

QList<OpenedColumn> openedColumnsIn(const QString &condition) { return columnsIn(openedColumns(), condition); }

} // namespace

bool needsWholeViewer(const QString &condition)
{
    return maySubquery(condition) || (!condition.trimmed().isEmpty() && !openedColumnsIn(condition).isEmpty());
}

bool namesClosedColumn(const gate::Gate &g, const Entry &e, const Viewer &viewer, const QString &condition)
{
    gate::Scope scope;
    for (const Alias &a : e.aliases)
        scope.append(gate::Relation{a.alias, a.table, a.columns});
    return namesClosedColumn(g, scope, viewer, condition);
}

namespace {
// Whether the condition, read by a gate that denies the columns closed to the viewer
// (opened by rights he lacks, or withheld under restrictions that bind him), is refused
// for naming one of them (read: the gate's reading of it).
bool namesDeniedColumn(const gate::Gate &g, const Viewer &viewer, const QString &condition,
                       const std::function<gate::Fragment(const gate::Gate &)> &read, bool withheld = false)
{
    if (viewer.administrator || condition.trimmed().isEmpty())
        return false;
    gate::Catalogue cat = g.catalogue();
    bool closed = false;
    for (const OpenedColumn &c : columnsIn(withheld ? withheldColumns() : openedColumns(), condition))
        if (viewer.codes.contains(c.right) == withheld) {
            cat.denyColumn(c.table, c.column);
            closed = true;
        }
    if (!closed)
        return false;
    const gate::Fragment f = read(gate::Gate(cat, g.dialect(), g.limits()));
    return !f && f.reason.startsWith(QLatin1String("denied column"));
}
} // namespace

bool mayNameWithheldColumn(const QString &condition)
{
    return !condition.trimmed().isEmpty() && !columnsIn(withheldColumns(), condition).isEmpty();
}

QStringList withholdingRestrictions(const QString &table, const QString &column)
{
    QStringList out;
    for (const OpenedColumn &c : withheldColumns())
        if (c.column.compare(column, Qt::CaseInsensitive) == 0 && c.table.compare(table, Qt::CaseInsensitive) == 0 &&
            !out.contains(c.right))
            out << c.right;
    return out;
}

bool namesWithheldColumn(const gate::Gate &g, const QString &table, const Viewer &viewer, const QString &condition)
{
    return namesDeniedColumn(
        g, viewer, condition, [&](const gate::Gate &denying) { return denying.tableCondition(table, condition); },
        true);
}

bool namesWithheldColumn(const gate::Gate &g, const gate::Scope &scope, const Viewer &viewer, const QString &condition)
{
    return namesDeniedColumn(
        g, viewer, condition, [&](const gate::Gate &denying) { return denying.condition(condition, scope); }, true);
}

bool namesWithheldColumn(const gate::Gate &g, const Entry &e, const Viewer &viewer, const QString &condition)
{
    gate::Scope scope;
    for (const Alias &a : e.aliases)
        scope.append(gate::Relation{a.alias, a.table, a.columns});
    return namesWithheldColumn(g, scope, viewer, condition);
}

Viewer conditionViewer(db::Connection &db, const Entry &e, qint64 operatorId, bool administrator,
                       const QSet<QString> &codes, const QString &condition)
{
    if (needsWholeViewer(condition) || mayNameWithheldColumn(condition))
        return viewerOf(db, operatorId, administrator, codes);
    return viewerOf(db, e, operatorId, administrator, codes);
}

void refuseHiddenColumns(const gate::Gate &g, const Entry &e, const Viewer &viewer, const QString &condition,
                         const QString &what)
{
    if (namesMasked(maskedFor(e, viewer), condition) || namesClosedColumn(g, e, viewer, condition) ||
        namesWithheldColumn(g, e, viewer, condition))
        throw FragmentRefused(
            QStringLiteral("condition refused: %1 names a column hidden from the operator").arg(what));
}

bool namesClosedColumn(const gate::Gate &g, const gate::Scope &scope, const Viewer &viewer, const QString &condition)
{
    return namesDeniedColumn(g, viewer, condition,
                             [&](const gate::Gate &denying) { return denying.condition(condition, scope); });
}

bool namesClosedColumn(const gate::Gate &g, const QString &table, const Viewer &viewer, const QString &condition)
{
    return namesDeniedColumn(g, viewer, condition,
                             [&](const gate::Gate &denying) { return denying.tableCondition(table, condition); });
}

gate::Catalogue readableCatalogue(const gate::Catalogue &all, const Viewer &viewer)
{
    gate::Catalogue out = all;
    if (viewer.administrator)
        return out;
    for (const QString &name : all.tableNames()) {
        const gate::Catalogue::Table *t = all.table(name);
        if (!t || t->denied || t->columns.isEmpty())
            continue;
        // A table that no list shows (a journal the server keeps) has no list to keep
        // him from; the deny list alone says what of it he reads.
        const QString lower = t->name.toLower();
        if (listsOf(lower).isEmpty() && showingListsOf(lower).isEmpty())
            continue;
        const SubqueryReach reach = subqueryReach(viewer, *t, QStringLiteral("x"));
        if (reach.closed || !reach.rows.isEmpty())
            out.denyTable(t->name);
    }
    for (const OpenedColumn &c : openedColumns())
        if (!viewer.codes.contains(c.right))
            out.denyColumn(c.table, c.column);
    return out;
}

QString closedSubqueryTable(const gate::Gate &g, const Viewer &viewer, const QString &condition)
{
    if (viewer.administrator || !maySubquery(condition))
        return QString();
    for (const QString &name : g.subqueryTables(condition))
        if (const gate::Catalogue::Table *t = g.catalogue().table(name);
            t && subqueryReach(viewer, *t, QStringLiteral("x")).closed)
            return name;
    return QString();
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

Viewer viewerOf(db::Connection &db, qint64 operatorId, bool administrator, const QSet<QString> &codes)
{
    Entry all;
    all.scopes = {DataScope{}};
    all.readRights = {QStringLiteral("-")};
    return viewerOf(db, all, operatorId, administrator, codes);
}

Viewer viewerOf(db::Connection &db, const Entry &e, qint64 operatorId, bool administrator,
                const QSet<QString> &codes)
{
    Viewer v;
    v.operatorId = operatorId;
    v.administrator = administrator;
    if (administrator)
        return v;
    // The rows' owners are read as their tables' lists show them: the whole viewer.
    if (!e.owners.isEmpty())
        return viewerOf(db, operatorId, administrator, codes);
    if (!e.masked.isEmpty() || !e.scopeLifts.isEmpty() || !e.hidden.isEmpty() || !e.readRights.isEmpty() ||
        std::any_of(e.scopes.cbegin(), e.scopes.cend(), [](const DataScope &s) { return !s.liftedBy.isEmpty(); }))
        v.codes = codes;
    if (e.scopes.isEmpty() && e.storeFigures.isEmpty() && !e.completeStoreRows)
        return v;
    v.ownBusiness = codes.contains(QStringLiteral("2700202"));
    v.ownTechnician = codes.contains(QStringLiteral("2700302"));
    const QVariantList op{operatorId};
    v.departments =
        db.scalar(QStringLiteral("select count(*) from aa_staffdepartment where staffid = ?"), op).toLongLong() > 0;
    v.stores = db.scalar(QStringLiteral("select count(*) from aa_staffstore where staffid = ?"), op).toLongLong() > 0;
    return v;
}

bool mayRead(const Entry &e, const Viewer &viewer)
{
    return viewer.administrator || e.readRights.isEmpty() ||
           std::any_of(e.readRights.cbegin(), e.readRights.cend(),
                       [&](const QString &code) { return viewer.codes.contains(code); });
}

QStringList maskedFor(const Entry &e, const Viewer &viewer)
{
    QStringList out;
    if (viewer.administrator)
        return out;
    for (const MaskedColumns &m : e.masked)
        if (viewer.codes.contains(m.restriction) != m.unlessHeld)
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
    const QString lower = condition.toLower();
    return std::any_of(masked.cbegin(), masked.cend(),
                       [&](const QString &c) { return writesWord(lower, c.toLower()); });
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
    const QString pattern = containsPattern(search.text);
    const QString like = containsOperator(d);
    f.sql = found->where;
    // Each placeholder's parameters in the order the placeholders stand.
    static const QRegularExpression placeholder(QStringLiteral("\\{(like|text|serial|number|id)\\}"));
    for (auto it = placeholder.globalMatch(f.sql); it.hasNext();) {
        const QString kind = it.next().captured(1);
        if (kind == QLatin1String("like"))
            f.params << pattern;
        else if (kind == QLatin1String("number"))
            f.params << containsPattern(typedNumberDigits(search.text));
        else if (kind == QLatin1String("text"))
            f.params << search.text;
        else if (kind == QLatin1String("id")) {
            // A key: a text that is no whole number names no row.
            bool whole = false;
            const qint64 id = search.text.trimmed().toLongLong(&whole);
            f.params << (whole ? id : qint64(-1));
        } else
            f.params << search.text << keptSerial(search.text);
    }
    f.sql.replace(QStringLiteral("{like}"), like);
    f.sql.replace(QStringLiteral("{number}"), like);
    f.sql.replace(QStringLiteral("{id}"), QStringLiteral("= ?"));
    f.sql.replace(QStringLiteral("{text}"), d.isPostgres() ? QStringLiteral("= cast(? as text)") : QStringLiteral("= ?"));
    f.sql.replace(QStringLiteral("{serial}"), d.isPostgres() ? QStringLiteral("in (cast(? as text), cast(? as text))")
                                                             : QStringLiteral("in (?, ?)"));
    return f;
}

// Whether an order term is a column that never holds null of a table behind an alias.
bool neverNull(const gate::Catalogue &cat, const QHash<QString, QString> &tables, const QString &term)
{
    static const QRegularExpression column(QStringLiteral("^([A-Za-z_][A-Za-z0-9_]*)\\.([\\p{L}_][\\p{L}\\p{N}_]*)$"),
                                           QRegularExpression::UseUnicodePropertiesOption);
    const auto m = column.match(term);
    if (!m.hasMatch())
        return false;
    const gate::Catalogue::Table *t = cat.table(tables.value(m.captured(1).toLower()));
    const gate::Column *c = t ? t->column(m.captured(2).toLower()) : nullptr;
    return c && c->notNull;
}

} // namespace

QString containsPattern(QString text)
{
    text.replace(QLatin1Char('\\'), QStringLiteral("\\\\"))
        .replace(QLatin1Char('%'), QStringLiteral("\\%"))
        .replace(QLatin1Char('_'), QStringLiteral("\\_"));
    return QLatin1Char('%') + text + QLatin1Char('%');
}

QString containsOperator(const db::Dialect &d)
{
    return d.isPostgres() ? QStringLiteral("ilike cast(? as text) escape '\\'") : QStringLiteral("like ? escape '\\'");
}

QString numberDigits(const QString &column)
{
    // A number typed in the full-width mode of an input method (０２７－８８８８　６６６６)
    // is the one typed in half width: its digits, plus sign, dash, brackets and the
    // ideographic blank are taken as their plain forms first.
    QString folded = column;
    const auto fold = [&](QChar wide, const QString &plain) {
        folded = QStringLiteral("replace(%1, '%2', '%3')").arg(folded, QString(wide), plain);
    };
    for (char16_t d = 0; d < 10; ++d)
        fold(QChar(char16_t(0xFF10 + d)), QString(QChar(u'0' + d)));
    fold(QChar(0x3000), QStringLiteral(" "));
    fold(QChar(0xFF0B), QStringLiteral("+"));
    fold(QChar(0xFF0D), QStringLiteral("-"));
    fold(QChar(0xFF08), QStringLiteral("("));
    fold(QChar(0xFF09), QStringLiteral(")"));
    const QString digits =
        QStringLiteral("replace(replace(replace(replace(%1, '-', ''), ' ', ''), '(', ''), ')', '')").arg(folded);
    // A number kept in the international form (+86 27 8888 6666, 0086-27-8888-6666) is the
    // national one the line reports (02788886666): the country code stands for the 0 of
    // the area code, a mobile number keeping its eleven digits after it. A leading 0086
    // is found by a mark put before the digits (the digits written out once: the
    // expression is evaluated for every company of a caller lookup).
    return QStringLiteral("replace(ltrim(replace('|' || %1, '|0086', '0'), '|'), '+86', '0')").arg(digits);
}

QString typedNumberDigits(const QString &number)
{
    static const QRegularExpression separators(QStringLiteral("[\\s()\\-]"));
    static const QRegularExpression mobileAfterZero(QStringLiteral("^01[3-9]"));
    QString n = number.normalized(QString::NormalizationForm_KC).remove(separators);
    // Typed in the international form, a number is sought as the line reports it: an area
    // code with its 0, a mobile number as it is (no area code begins 013 to 019).
    if (n.startsWith(QLatin1String("+86")))
        n = QLatin1Char('0') + n.mid(3);
    else if (n.startsWith(QLatin1String("0086")))
        n = QLatin1Char('0') + n.mid(4);
    else
        return n;
    return mobileAfterZero.match(n).hasMatch() ? n.mid(1) : n;
}

QStringList topLevelTerms(const QString &list)
{
    QStringList out;
    int depth = 0;
    bool quoted = false;
    qsizetype from = 0;
    for (qsizetype i = 0; i < list.size(); ++i) {
        const QChar c = list[i];
        if (c == QLatin1Char('\''))
            quoted = !quoted;
        else if (!quoted && c == QLatin1Char('('))
            ++depth;
        else if (!quoted && c == QLatin1Char(')'))
            --depth;
        else if (!quoted && depth == 0 && c == QLatin1Char(',')) {
            out << list.mid(from, i - from).trimmed();
            from = i + 1;
        }
    }
    out << list.mid(from).trimmed();
    return out;
}

QString placeNulls(const gate::Gate &g, const QHash<QString, QString> &tables, const QString &orderBy,
                   const QSet<QString> &neverNullColumns)
{
    if (!g.dialect().isPostgres() || orderBy.isEmpty())
        return orderBy;
    static const QRegularExpression direction(QStringLiteral("^(.*?)(\\s+(asc|desc))?$"),
                                              QRegularExpression::CaseInsensitiveOption |
                                                  QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression placed(QStringLiteral("\\snulls\\s+(first|last)$"),
                                           QRegularExpression::CaseInsensitiveOption);
    QStringList out;
    for (const QString &term : topLevelTerms(orderBy)) {
        const auto m = direction.match(term);
        const QString value = m.captured(1).trimmed();
        if (placed.match(term).hasMatch() || neverNullColumns.contains(value.toLower()) ||
            neverNull(g.catalogue(), tables, value)) {
            out << term;
            continue;
        }
        const bool desc = m.captured(3).compare(QLatin1String("desc"), Qt::CaseInsensitive) == 0;
        out << term + (desc ? QStringLiteral(" nulls last") : QStringLiteral(" nulls first"));
    }
    return out.join(QStringLiteral(", "));
}

namespace {

// An order by list of the entry as the backend is to run it (placeNulls over the
// entry's aliases), so that a list holds its rows in the same order on both backends
// and a list read backward is the same list reversed.
QString placedOrder(const gate::Gate &g, const Entry &e, const QString &orderBy)
{
    if (!g.dialect().isPostgres())
        return orderBy;
    QHash<QString, QString> tables;
    QSet<QString> derivedNeverNull;
    for (const Alias &a : e.aliases) {
        if (!a.table.isEmpty() && !tables.contains(a.alias.toLower()))
            tables.insert(a.alias.toLower(), a.table);
        for (const gate::Column &c : a.columns)
            if (a.table.isEmpty() && c.notNull)
                derivedNeverNull.insert(a.alias.toLower() + QLatin1Char('.') + c.name.toLower());
    }
    return placeNulls(g, tables, orderBy, derivedNeverNull);
}

} // namespace

Statement build(const Entry &e, const gate::Gate &g, int mode, const QString &condition, const SearchArgument &search)
{
    gate::Scope scope;
    for (const Alias &a : e.aliases)
        scope.append(gate::Relation{a.alias, a.table, a.columns});
    gate::ConditionOptions options;
    options.subqueryRows = e.subqueryRows;
    gate::Fragment w = gatecache::require(g.condition(condition, scope, options), "condition");
    if (const gate::Fragment s = searchCondition(e, g.dialect(), search); !s.isEmpty()) {
        w.sql = w.isEmpty() ? s.sql : QLatin1Char('(') + w.sql + QStringLiteral(") and (") + s.sql + QLatin1Char(')');
        w.params += s.params;
    }

    QString select = expandStars(e, g.catalogue());
    select = withViewerFigures(e, select, true);
    w.sql = withViewerFigures(e, w.sql, false);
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
        s.select += QStringLiteral(" order by ") + placedOrder(g, e, e.orderBy);
    s.countFrom = e.countFrom.isEmpty() ? from : e.countFrom;
    s.count = QStringLiteral("select count(*) from ") + s.countFrom + where;
    s.params = w.params;
    return s;
}

namespace {

// The order by list of an entry with every term's direction flipped; empty when a
// term is not a plain column of alias a.
QString reversedOrder(const QString &orderBy)
{
    // A column's name may be Chinese (the taken-over records' 流水号).
    static const QRegularExpression term(QStringLiteral("^\\s*a\\.([\\p{L}_][\\p{L}\\p{N}_]*)(\\s+(asc|desc))?\\s*$"),
                                         QRegularExpression::CaseInsensitiveOption |
                                             QRegularExpression::UseUnicodePropertiesOption);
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
QString reduceFrom(const QString &from, const QString &needs)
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

// reduceFrom, worked out once per from clause and needs on each thread (every page
// of a list asks for the same few).
QString reducedFrom(const QString &from, const QString &needs)
{
    constexpr int kKept = 256;
    thread_local QHash<QString, QString> known;
    const QString key = from + QChar(0) + needs;
    if (const auto it = known.constFind(key); it != known.constEnd())
        return *it;
    if (known.size() >= kKept)
        known.clear();
    return *known.insert(key, reduceFrom(from, needs));
}

// The limit of a page's statement. On SQLite its numbers are parameters (appended to
// params), so that one prepared statement serves every page of a list and its rows
// are read straight from SQLite; PostgreSQL keeps them in the text, where its plan of
// a page knows how far the page reads.
QString pageLimit(const db::Dialect &d, qint64 n, qint64 offset, QVariantList *params)
{
    if (d.isPostgres())
        return d.limit(n, offset);
    *params << n << offset;
    return QStringLiteral(" limit ? offset ?");
}

// The rows whose main-table keys the inner statement picks ("select a.<key> from ...
// order by ... limit n"), joined whole, in the entry's order. On PostgreSQL the keys are
// an array worked out first (= any (array (...))), which the main table's key index
// reads: as a semi-join, the keys of a list whose from clause joins eight tables or more
// (join_collapse_limit) were matched only after the main table was joined whole to the
// first of them, a hash of every row of the years for each page.
RowPacket rowsOfKeys(db::Connection &db, const gate::Gate &g, const Entry &e, const Statement &s, int mode,
                     const QString &keyColumn, const QString &inner, const QVariantList &params)
{
    QString select = expandStars(e, g.catalogue());
    select = withViewerFigures(e, select, true);
    if (mode == 1 && !e.mode1Select.isEmpty())
        select += QStringLiteral(", ") + e.mode1Select;
    const QString keys =
        QStringLiteral("select k.") + keyColumn + QStringLiteral(" from (") + inner + QStringLiteral(") k");
    const QString sql = QStringLiteral("select ") + select + QStringLiteral(" from ") + s.from +
                        QStringLiteral(" where a.") + keyColumn +
                        (db.dialect().isPostgres() ? QStringLiteral(" = any (array (") + keys + QStringLiteral("))")
                                                   : QStringLiteral(" in (") + keys + QStringLiteral(")")) +
                        QStringLiteral(" order by ") + placedOrder(g, e, e.orderBy);
    return db.query(sql, params);
}

// The column of the list's main relation (alias a) named lowerName: the main table's,
// or a derived table's own (Alias::columns); null when it has none of that name.
const gate::Column *mainColumn(const gate::Gate &g, const Entry &e, const QString &lowerName)
{
    if (e.aliases.isEmpty())
        return nullptr;
    const Alias &a = e.aliases.first();
    if (!a.table.isEmpty()) {
        const gate::Catalogue::Table *main = g.catalogue().table(a.table);
        return main ? main->column(lowerName) : nullptr;
    }
    for (const gate::Column &c : a.columns)
        if (c.name.compare(lowerName, Qt::CaseInsensitive) == 0)
            return &c;
    return nullptr;
}

// The main table's key column of an entry that can be paged by its keys (the order
// plain columns of alias a); empty otherwise. A derived table has no key of its own:
// its sort key's last column, unique among its rows and declared never null
// (gate::Column::notNull), serves as one.
QString pagingKey(const gate::Gate &g, const Entry &e)
{
    if (e.aliases.isEmpty() || e.orderBy.isEmpty() ||
        e.aliases.first().alias.compare(QLatin1String("a"), Qt::CaseInsensitive) != 0 ||
        reversedOrder(e.orderBy).isEmpty())
        return QString();
    if (e.aliases.first().table.isEmpty()) {
        const QList<KeyTerm> terms = sortTerms(e);
        const gate::Column *key = terms.isEmpty() ? nullptr : mainColumn(g, e, terms.last().column);
        return key && key->notNull ? key->name : QString();
    }
    const gate::Catalogue::Table *main = g.catalogue().table(e.aliases.first().table);
    if (!main || main->columns.isEmpty())
        return QString();
    return main->columns.first().name;
}

QString keyCondition(const QList<KeyTerm> &terms, bool after);
QVariantList keyParams(const QList<KeyTerm> &terms, const QVariantList &values);

// A jump this many rows or more from the nearer end of a list seeks from the list's
// kept boundaries (countcache::boundariesForJump) instead of walking there: a walk to a page
// costs about 17 ns a row on SQLite (8 ms for 500,000 rows), one below this depth a
// fraction of a millisecond (walking the boundaries costs about 60 ns a row, once
// while the list's tables stay unchanged).
constexpr qint64 kSeekDepth = 16 * countcache::kBoundaryEvery;

// s's condition and the rows after (or before) the sort key `key`, with their
// parameters. The key's condition comes first: where the list's condition bounds the
// key's first column too (a customer list's "a.companyid>1"), SQLite seeks the index by
// the first bound of the column it is given and tests the others on every row it
// passes, so that a page deep in the list would be found by walking to it.
QString keyedWhere(const Statement &s, const QList<KeyTerm> &terms, bool after, const QVariantList &key,
                   QVariantList *params)
{
    *params = keyParams(terms, key) + s.params;
    const QString cond = keyCondition(terms, after);
    return s.where.isEmpty() ? QStringLiteral(" where ") + cond
                             : QStringLiteral(" where ") + cond + QStringLiteral(" and (") + s.where.mid(7) +
                                   QLatin1Char(')');
}

// s's condition and the rows after the sort key `after` (none: every row).
QString whereAfter(const Statement &s, const QList<KeyTerm> &terms, const QVariantList &after, QVariantList *params)
{
    if (after.isEmpty()) {
        *params = s.params;
        return s.where;
    }
    return keyedWhere(s, terms, true, after, params);
}

// The sort key's columns of alias a, as a select list.
QString keyColumns(const QList<KeyTerm> &terms)
{
    QStringList out;
    for (const KeyTerm &t : terms)
        out << QStringLiteral("a.") + t.column;
    return out.join(QStringLiteral(", "));
}

// The walk of a list by its sort key under the condition where (s's own by default):
// the statement its boundaries are kept under.
QString boundaryWalk(const Entry &e, const Statement &s, const QList<KeyTerm> &terms, const QString &where)
{
    return QStringLiteral("select ") + keyColumns(terms) + QStringLiteral(" from ") +
           reducedFrom(s.from, s.where + QLatin1Char(' ') + e.orderBy) + where + QStringLiteral(" order by ") +
           e.orderBy;
}
QString boundaryWalk(const Entry &e, const Statement &s, const QList<KeyTerm> &terms)
{
    return boundaryWalk(e, s, terms, s.where);
}

// Whether a row of the main table holds null in a sort column: such rows have no
// place in a key comparison, so the list then pages by number and keeps no page
// boundaries (one index probe per column; the key column is never null). A derived table is read as the list's from
// clause s.from writes it.
bool keyHoldsNull(db::Connection &db, const Entry &e, const Statement &s, const QList<KeyTerm> &terms,
                  const QString &key)
{
    for (const KeyTerm &t : terms) {
        if (t.column.compare(key, Qt::CaseInsensitive) == 0)
            continue;
        const QString column = QStringLiteral("a.") + t.column;
        const QString from = e.aliases.first().table.isEmpty() ? reducedFrom(s.from, column)
                                                               : e.aliases.first().table + QStringLiteral(" a");
        QVariantList params;
        const QString sql = QStringLiteral("select 1 from ") + from + QStringLiteral(" where ") + column +
                            QStringLiteral(" is null") + pageLimit(db.dialect(), 1, 0, &params);
        if (!db.query(sql, params).rows.isEmpty())
            return true;
    }
    return false;
}

// The boundaries of a list: its rows walked once in its order (SQLite steps through
// the sort index and reads the values of every kBoundaryEvery-th row only, about 60 ns
// a row). A row holding null in a sort column has no place in a key comparison, so a
// seek from a boundary passes over it: there are none when a boundary's key holds
// null, nor when a sort column after the first holds null anywhere (keyHoldsNull), since
// such rows stand inside the list (last among the rows of their flag, by flag and time
// descending) rather than gathered at one of its ends as the first column's are.
countcache::Boundaries walkBoundaries(db::Connection &db, const gate::Gate &g, const Entry &e, const Statement &s,
                                      const QList<KeyTerm> &terms)
{
    countcache::Boundaries b;
    if (keyHoldsNull(db, e, s, terms.mid(1), pagingKey(g, e)))
        return b;
    bool null = false;
    // A parameter keeps the walk's statement prepared, to be read straight from SQLite.
    QVariantList params = s.params;
    const QString where = s.where.isEmpty() ? QStringLiteral(" where 1 = ?")
                                            : QStringLiteral(" where (") + s.where.mid(7) + QStringLiteral(") and 1 = ?");
    params << 1;
    qint64 n = 0;
    db.forEachRow(boundaryWalk(e, s, terms, where), params, [&](const db::Connection::RowView &row) {
        if (++n % countcache::kBoundaryEvery != 0)
            return;
        QVariantList key;
        for (int i = 0; i < terms.size(); ++i)
            key << row.value(i);
        null = null || std::any_of(key.cbegin(), key.cend(), [](const QVariant &v) { return v.isNull(); });
        b.keys << key;
    });
    return null ? countcache::Boundaries() : b;
}

// The boundaries of the list a deep jump lands in: the kept ones; else, on SQLite, from
// the second deep jump into the list while its tables are unchanged, walked now and
// kept (walking them costs a few times one jump's walk from an end: a list jumped into
// once after a write is walked to its page as before, a list browsed by the page box
// pays for its boundaries once). Null for a list without a sort key, inside a
// transaction (whose boundaries would serve this one page only), and on PostgreSQL
// (none are kept there): its driver would read a whole walk into memory, and walking from
// boundary to boundary there costs a long list most of a second, against a jump by
// offset of about a tenth of that.
std::shared_ptr<const countcache::Boundaries> jumpBoundaries(db::Connection &db, const gate::Gate &g, const Entry &e,
                                                             const Statement &s, qint64 viewer)
{
    const QList<KeyTerm> terms = sortTerms(e);
    if (terms.isEmpty() || pagingKey(g, e).isEmpty() || db.dialect().isPostgres())
        return nullptr;
    return countcache::boundariesForJump(db, g.catalogue(), boundaryWalk(e, s, terms), s.params,
                                         e.dependsOnViewer() ? viewer : -1,
                                         [&] { return walkBoundaries(db, g, e, s, terms); });
}

// One page by its keys: the page's keys are found with only the joins that the
// condition and the order need, and only those rows are joined whole. The order must
// be plain columns of the main table a. The keys are found from the list's nearest
// kept boundary when the page lies deep in a long list (jumpBoundaries), else by
// walking from whichever end is nearer.
bool keyedPage(db::Connection &db, const gate::Gate &g, const Entry &e, const Statement &s, int mode, qint64 offset,
               qint64 take, qint64 total, qint64 viewer, RowPacket *rows)
{
    const QString key = pagingKey(g, e);
    if (key.isEmpty())
        return false;
    const bool fromEnd = offset > total / 2;
    qint64 innerOffset = std::max<qint64>(0, fromEnd ? total - offset - take : offset);
    QString order = placedOrder(g, e, fromEnd ? reversedOrder(e.orderBy) : e.orderBy);
    QVariantList params = s.params;
    QString where = s.where;
    if (innerOffset >= kSeekDepth) {
        const auto b = jumpBoundaries(db, g, e, s, viewer);
        const qint64 j = b ? std::min<qint64>(offset / countcache::kBoundaryEvery, b->keys.size()) : 0;
        if (j > 0) {
            where = whereAfter(s, sortTerms(e), b->keys[j - 1], &params);
            innerOffset = offset - j * countcache::kBoundaryEvery;
            order = placedOrder(g, e, e.orderBy);
        }
    }
    const QString inner = QStringLiteral("select a.") + key + QStringLiteral(" from ") +
                          reducedFrom(s.from, where + QLatin1Char(' ') + order) + where + QStringLiteral(" order by ") +
                          order + pageLimit(db.dialect(), take, innerOffset, &params);
    *rows = rowsOfKeys(db, g, e, s, mode, key, inner, params);
    return true;
}

// The condition of the rows after (or before) a sort key: one row-value comparison
// when every term runs the same way (an index range), else term by term.
QString keyCondition(const QList<KeyTerm> &terms, bool after)
{
    auto op = [after](const KeyTerm &t) { return after != t.descending ? QStringLiteral(" > ") : QStringLiteral(" < "); };
    bool uniform = true;
    for (const KeyTerm &t : terms)
        uniform = uniform && t.descending == terms.first().descending;
    QStringList columns, marks;
    for (const KeyTerm &t : terms) {
        columns << QStringLiteral("a.") + t.column;
        marks << QStringLiteral("?");
    }
    if (terms.size() == 1)
        return columns.first() + op(terms.first()) + QStringLiteral("?");
    if (uniform)
        return QLatin1Char('(') + columns.join(QStringLiteral(", ")) + QLatin1Char(')') + op(terms.first()) +
               QLatin1Char('(') + marks.join(QStringLiteral(", ")) + QLatin1Char(')');
    QStringList ors;
    for (int i = 0; i < terms.size(); ++i) {
        QStringList ands;
        for (int j = 0; j < i; ++j)
            ands << columns[j] + QStringLiteral(" = ?");
        ands << columns[i] + op(terms[i]) + QStringLiteral("?");
        ors << QLatin1Char('(') + ands.join(QStringLiteral(" and ")) + QLatin1Char(')');
    }
    return QLatin1Char('(') + ors.join(QStringLiteral(" or ")) + QLatin1Char(')');
}

// The parameters of keyCondition for the key values: the expanded form repeats the
// leading values.
QVariantList keyParams(const QList<KeyTerm> &terms, const QVariantList &values)
{
    bool uniform = true;
    for (const KeyTerm &t : terms)
        uniform = uniform && t.descending == terms.first().descending;
    if (uniform || terms.size() == 1)
        return values;
    QVariantList out;
    for (int i = 0; i < terms.size(); ++i)
        for (int j = 0; j <= i; ++j)
            out << values[j];
    return out;
}

[[noreturn]] void refuseKey(const Entry &e, const QString &why)
{
    throw FragmentRefused(QStringLiteral("page key refused: query %1 %2").arg(e.number).arg(why));
}

const QString kDateTimeText = QStringLiteral("yyyy-MM-dd HH:mm:ss");
const QString kDateTimeMsText = QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz");
const QString kDateText = QStringLiteral("yyyy-MM-dd");

// The values of a client's anchor, each of its column's type. SQLite keeps dates as
// texts: they are compared as the texts the rows carried.
QVariantList anchorValues(const db::Dialect &d, const gate::Gate &g, const Entry &e, const QList<KeyTerm> &terms,
                          const QString &text)
{
    QJsonParseError err;
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8(), &err);
    if (err.error != QJsonParseError::NoError || !doc.isArray() || doc.array().size() != terms.size())
        refuseKey(e, QStringLiteral("expects %1 values").arg(terms.size()));
    QVariantList out;
    const QJsonArray values = doc.array();
    for (int i = 0; i < terms.size(); ++i) {
        const gate::Column *c = mainColumn(g, e, terms[i].column);
        const QJsonValue v = values[i];
        const gate::ValueType type = c ? c->type : gate::ValueType::Unknown;
        if (type == gate::ValueType::Integer || type == gate::ValueType::Boolean) {
            const double n = v.toDouble(0.5);
            if (!v.isDouble() || n != std::floor(n) || std::fabs(n) > 9.0e15)
                refuseKey(e, QStringLiteral("expects a whole number for %1").arg(terms[i].column));
            out << QVariant(qint64(n));
        } else if (type == gate::ValueType::Text) {
            if (!v.isString())
                refuseKey(e, QStringLiteral("expects a text for %1").arg(terms[i].column));
            out << v.toString();
        } else if (type == gate::ValueType::DateTime || type == gate::ValueType::Date) {
            const QString t = v.toString();
            QDateTime at = QDateTime::fromString(t, kDateTimeMsText);
            if (!at.isValid())
                at = QDateTime::fromString(t, kDateTimeText);
            if (!at.isValid())
                at = QDateTime(QDate::fromString(t, kDateText), QTime(0, 0));
            if (!v.isString() || !at.isValid())
                refuseKey(e, QStringLiteral("expects a date for %1").arg(terms[i].column));
            out << (d.isPostgres() ? QVariant(at) : QVariant(t));
        } else {
            refuseKey(e, QStringLiteral("cannot page by %1").arg(terms[i].column));
        }
    }
    return out;
}

// The statement finding the keys of one page next to a row the client saw (After,
// Before) or of the last page, by the sort key.
KeyStatement keyStatement(db::Connection &db, const gate::Gate &g, const Entry &e, const Statement &s,
                          const QList<KeyTerm> &terms, const PageRequest &r, qint64 take)
{
    const QString key = pagingKey(g, e);
    const bool backward = r.step != PageRequest::Step::After;
    QString where = s.where;
    QVariantList params = s.params;
    if (r.step != PageRequest::Step::Last) {
        where = keyedWhere(s, terms, r.step == PageRequest::Step::After,
                           anchorValues(db.dialect(), g, e, terms, r.anchor), &params);
    }
    const QString order = placedOrder(g, e, backward ? reversedOrder(e.orderBy) : e.orderBy);
    const QString inner = QStringLiteral("select a.") + key + QStringLiteral(" from ") +
                          reducedFrom(s.from, where + QLatin1Char(' ') + order) + where + QStringLiteral(" order by ") +
                          order + pageLimit(db.dialect(), take, 0, &params);
    return {inner, params};
}

// One page next to a row the client saw (After, Before) or the last page, by the
// sort key; take rows.
RowPacket keyPage(db::Connection &db, const gate::Gate &g, const Entry &e, const Statement &s, int mode,
                  const QList<KeyTerm> &terms, const PageRequest &r, qint64 take)
{
    const KeyStatement k = keyStatement(db, g, e, s, terms, r, take);
    return rowsOfKeys(db, g, e, s, mode, pagingKey(g, e), k.sql, k.params);
}

// The count statement of a list, with only the joins that the condition needs: what
// is counted, and what its count is kept under.
QString countStatement(const Statement &s)
{
    return QStringLiteral("select count(*) from ") + reducedFrom(s.countFrom, s.where) + s.where;
}

// The record count.
qint64 recordCount(db::Connection &db, const Statement &s)
{
    return db.scalar(countStatement(s), s.params).toLongLong();
}

// The entry's footer sums over the rows the count counts, by field; 0 over no rows.
QVariantMap footerSums(db::Connection &db, const Entry &e, const Statement &s)
{
    QVariantMap out;
    if (e.sums.isEmpty())
        return out;
    QStringList terms;
    QString needs = s.where;
    for (const Sum &sum : e.sums) {
        terms << QStringLiteral("coalesce(sum(") + sum.expression + QStringLiteral("), 0)");
        needs += QLatin1Char(' ') + sum.expression;
    }
    const RowPacket rows = db.query(QStringLiteral("select ") + terms.join(QStringLiteral(", ")) +
                                        QStringLiteral(" from ") + reducedFrom(s.countFrom, needs) + s.where,
                                    s.params);
    for (int i = 0; i < e.sums.size(); ++i) {
        QVariant v = rows.rows.isEmpty() ? QVariant(0) : rows.rows.first().value(i);
        if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float)
            v = exactFigure(v.toDouble());
        out.insert(e.sums[i].field, v);
    }
    return out;
}

} // namespace

QList<KeyTerm> sortTerms(const Entry &e)
{
    // A column's name may be Chinese (the taken-over records' 流水号).
    static const QRegularExpression term(QStringLiteral("^\\s*a\\.([\\p{L}_][\\p{L}\\p{N}_]*)(\\s+(asc|desc))?\\s*$"),
                                         QRegularExpression::CaseInsensitiveOption |
                                             QRegularExpression::UseUnicodePropertiesOption);
    QList<KeyTerm> out;
    if (e.sortKey.isEmpty())
        return out;
    for (const QString &t : e.sortKey.split(QLatin1Char(','))) {
        const auto m = term.match(t);
        if (!m.hasMatch())
            return {};
        out << KeyTerm{m.captured(1).toLower(), m.captured(3).compare(QLatin1String("desc"), Qt::CaseInsensitive) == 0};
    }
    return out;
}

QString keyText(const RowPacket &rows, int row, const QList<KeyTerm> &terms)
{
    if (terms.isEmpty() || row < 0 || row >= rows.rows.size())
        return QString();
    QJsonArray out;
    for (const KeyTerm &t : terms) {
        const int f = rows.fieldIndex(t.column);
        if (f < 0)
            return QString();
        const QVariant v = rows.rows[row][f];
        if (v.isNull() || !v.isValid())
            return QString();
        switch (v.typeId()) {
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Short:
        case QMetaType::Bool:
            out << QJsonValue(v.toLongLong());
            break;
        case QMetaType::QDateTime: {
            const QDateTime at = v.toDateTime();
            out << at.toString(at.time().msec() != 0 ? kDateTimeMsText : kDateTimeText);
            break;
        }
        case QMetaType::QDate:
            out << v.toDate().toString(kDateText);
            break;
        default:
            out << v.toString();
        }
    }
    return QString::fromUtf8(QJsonDocument(out).toJson(QJsonDocument::Compact));
}

namespace {

// The viewer a list's count is kept for: none for a list every operator sees alike.
qint64 countViewer(const Entry &e, qint64 viewer) { return e.dependsOnViewer() ? viewer : -1; }

// The record count of a statement, kept while its tables are unchanged.
qint64 keptCount(db::Connection &db, const gate::Gate &g, const Entry &e, const Statement &s, qint64 viewer)
{
    return countcache::count(db, g.catalogue(), countStatement(s), s.params, countViewer(e, viewer),
                             [&] { return recordCount(db, s); });
}

// The count's key and counters before a first page that may hold the whole list.
std::optional<countcache::ReadCount> countBeforeRows(db::Connection &db, const gate::Gate &g, const Entry &e,
                                                     const Statement &s, qint64 viewer)
{
    return countcache::beforeReading(db, g.catalogue(), countStatement(s), s.params, countViewer(e, viewer));
}

// The same count when it is kept already (-1: not kept); nothing is counted.
qint64 countIfKept(db::Connection &db, const gate::Gate &g, const Entry &e, const Statement &s, qint64 viewer)
{
    return countcache::kept(db, g.catalogue(), countStatement(s), s.params, countViewer(e, viewer)).value_or(-1);
}

// The request as it is to be read. A page before a row that is page 1 is the list's
// first page, read as such: rows written ahead of the row the client saw since, or
// rows of it removed, would otherwise give a page 1 that is not the list's start, and
// the client offers no page before page 1.
PageRequest asRead(const PageRequest &request)
{
    PageRequest r = request;
    if (r.step == PageRequest::Step::Before && r.page <= 1) {
        r.step = PageRequest::Step::Offset;
        r.page = 1;
        r.anchor.clear();
    }
    return r;
}

Page runRows(db::Connection &db, const gate::Gate &g, const Entry &e, bool paged, int mode, int pageSize,
             const PageRequest &request, const QString &condition, const SearchArgument &search)
{
    const PageRequest r = asRead(request);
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
    const QList<KeyTerm> terms = sortTerms(e);
    const QString key = terms.isEmpty() ? QString() : pagingKey(g, e);
    const bool byKey = !key.isEmpty() && r.step != PageRequest::Step::Offset && !keyHoldsNull(db, e, s, terms, key);
    // The counts: asked for, or needed to find the page (by offset past page 1, or the last).
    const bool needCount = r.count != PageRequest::Count::Later || r.step == PageRequest::Step::Last ||
                           (!byKey && r.page > 1);
    // A page asked for before its count still answers a count already kept for it, so
    // that a list turning its pages needs no second call for the count.
    const qint64 known = needCount ? keptCount(db, g, e, s, r.viewer) : countIfKept(db, g, e, s, r.viewer);
    if (known >= 0) {
        out.recordCount = known;
        out.pageCount = (out.recordCount + pageSize - 1) / pageSize;
    }
    out.counted = known >= 0;
    if (r.count == PageRequest::Count::Only) {
        out.sums = footerSums(db, e, s);
        return out;
    }
    if (byKey) {
        // A page next to a row reads one row more, beyond the page: whether rows follow a
        // page after a row, or precede a page before one, is then known without the
        // counts, which rows written or removed since they were counted make wrong about
        // where the page stands (下一页 offered no page after rows that followed, or an
        // empty one).
        const bool probe = r.step != PageRequest::Step::Last;
        const qint64 take = r.step == PageRequest::Step::Last
                                ? out.recordCount - std::max<qint64>(0, out.pageCount - 1) * pageSize
                                : pageSize + 1;
        out.rows = keyPage(db, g, e, s, mode, terms, r, take);
        const bool beyond = probe && out.rows.rows.size() > pageSize;
        if (beyond) {
            // The rows come in the list's order: the row beyond a page after the anchor is
            // its last, beyond a page before it its first.
            if (r.step == PageRequest::Step::After)
                out.rows.rows.removeLast();
            else
                out.rows.rows.removeFirst();
        }
        if (r.step == PageRequest::Step::After)
            out.rowsAfter = beyond ? 1 : 0;
        if (r.step == PageRequest::Step::Before && !beyond) {
            // No row before this page: it is the list's start, read as its first page.
            PageRequest first = request;
            first.step = PageRequest::Step::Offset;
            first.page = 1;
            first.anchor.clear();
            Page start = runRows(db, g, e, paged, mode, pageSize, first, condition, search);
            start.firstPage = true;
            return start;
        }
    } else {
        // The last page is the list's own as counted now: the page the client takes for
        // the last one is that of the count it was given before lines were written or
        // removed (an empty page past the end, or one before the end).
        const qint64 p = r.step == PageRequest::Step::Last ? std::max<qint64>(1, out.pageCount) : std::max(1, r.page);
        const qint64 offset = (p - 1) * pageSize;
        // A count already kept for a page asked for before it (a search or a refresh
        // again) ends the page at the last matching row instead of reading on through
        // the table for rows that are not there.
        const qint64 total = known;
        // An uncounted first page reads one row more: a list that fills the page exactly
        // is then known to be whole, and nobody asks for the empty page after it.
        const bool probe = total < 0 && offset == 0;
        // Its count, when the page holds the whole list, is kept as a count is: the same
        // search again then ends its page at the last matching row.
        const std::optional<countcache::ReadCount> before =
            probe ? countBeforeRows(db, g, e, s, r.viewer) : std::nullopt;
        // Past the end: no rows, but the fields still describe the query.
        const qint64 take = probe             ? pageSize + 1
                            : total < 0       ? pageSize
                            : offset >= total ? 0
                                              : std::min<qint64>(pageSize, total - offset);
        if (!(take > 0 && total >= 0 && keyedPage(db, g, e, s, mode, offset, take, total, r.viewer, &out.rows))) {
            QVariantList params = s.params;
            out.rows = db.query(s.select + pageLimit(db.dialect(), take, offset, &params), params);
        }
        const bool more = probe && out.rows.rows.size() > pageSize;
        if (more)
            out.rows.rows.resize(pageSize);
        // A first page that holds the rest of the list is the whole list: its counts are
        // known without counting (a search that finds a few rows needs no second call).
        if (!out.counted && offset == 0 && !more) {
            out.recordCount = out.rows.rows.size();
            out.pageCount = out.recordCount > 0 ? 1 : 0;
            out.counted = true;
            if (before)
                countcache::keepRead(*before, out.recordCount);
        }
    }
    out.firstKey = keyText(out.rows, 0, terms);
    out.lastKey = keyText(out.rows, int(out.rows.rows.size()) - 1, terms);
    return out;
}

// The entry with the day placeholders of the search asked for filled (a search of the
// days a reminder counts, of the server's day): the call's day (gate::ScopedNow, else
// today's) and the settings' days ahead, as the reminders fill them.
const Entry &withSearchDays(db::Connection &db, const Entry &e, const SearchArgument &search, Entry *copy)
{
    static const QRegularExpression day(QStringLiteral(R"(\{(today|ahead|date|days|birthday)[:}])"));
    const auto asked = [&](const Search &s) {
        return s.name.compare(search.name, Qt::CaseInsensitive) == 0 && s.where.contains(day);
    };
    if (search.isEmpty() || std::none_of(e.searches.begin(), e.searches.end(), asked))
        return e;
    *copy = e;
    const QDateTime now = gate::ScopedNow::current();
    const QDate today = now.isValid() ? now.date() : QDate::currentDate();
    for (Search &s : copy->searches)
        s.where = reminders::fillDays(db, today, s.where);
    return *copy;
}

// The rows completed with the entry's figures (Entry::completeRows, completeStoreRows).
void complete(db::Connection &db, const Entry &e, RowPacket &rows)
{
    if (e.completeRows)
        e.completeRows(db, rows);
    if (e.completeStoreRows)
        e.completeStoreRows(db, rows, e.viewerStores);
}

} // namespace

Page run(db::Connection &db, const gate::Gate &g, const Entry &entry, int mode, const QString &condition, int pageSize,
         const PageRequest &request, const SearchArgument &search)
{
    Entry filled;
    const Entry &e = withSearchDays(db, entry, search, &filled);
    Page out = runRows(db, g, e, true, mode, pageSize, request, condition, search);
    if (request.count != PageRequest::Count::Only)
        complete(db, e, out.rows);
    return out;
}

Page run(db::Connection &db, const gate::Gate &g, const Entry &entry, bool paged, int mode, int page,
         const QString &condition, int pageSize, const SearchArgument &search)
{
    Entry filled;
    const Entry &e = withSearchDays(db, entry, search, &filled);
    PageRequest r;
    r.page = page;
    Page out = runRows(db, g, e, paged, mode, pageSize, r, condition, search);
    complete(db, e, out.rows);
    return out;
}

KeyStatement keyPageStatement(db::Connection &db, const gate::Gate &g, const Entry &e, const QString &condition,
                              const PageRequest &request, qint64 take)
{
    const QList<KeyTerm> terms = sortTerms(e);
    if (terms.isEmpty() || pagingKey(g, e).isEmpty() || request.step == PageRequest::Step::Offset)
        return {};
    return keyStatement(db, g, e, build(e, g, 0, condition), terms, request, take);
}

qint64 keptBoundaries(db::Connection &db, const gate::Gate &g, const Entry &entry, const QString &condition,
                      qint64 viewer, const SearchArgument &search)
{
    Entry filled;
    const Entry &e = withSearchDays(db, entry, search, &filled);
    const QList<KeyTerm> terms = sortTerms(e);
    if (terms.isEmpty() || pagingKey(g, e).isEmpty())
        return 0;
    const Statement s = build(e, g, 0, condition, search);
    const auto b = countcache::keptBoundaries(db, g.catalogue(), boundaryWalk(e, s, terms), s.params,
                                              e.dependsOnViewer() ? viewer : -1);
    return b ? b->keys.size() : 0;
}

int pageSize(db::Connection &db)
{
    try {
        const int n = accountSetting(db, QStringLiteral("pagecount")).toInt();
        return n > 0 ? n : 30;
    } catch (const db::DbError &) {
        return 30;
    }
}

} // namespace vendrel::server::queries
