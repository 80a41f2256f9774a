// SPDX-License-Identifier: GPL-3.0-or-later
// The table registry and the checks of the generic writes (declared in
// server/core/tableregistry.h).
#include "server/core/tableregistry.h"

#include "common/billversion.h"

#include "common/datetext.h"
#include "common/serialtext.h"
#include "common/text.h"
#include "server/core/admission.h"
#include "server/core/gatecache.h"
#include "server/core/insertstamps.h"
#include "server/core/procedures.h"
#include "server/core/refusals.h"
#include "server/core/session.h"
#include "server/queries/catalogue.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QSet>
#include <algorithm>
#include <atomic>
#include <cmath>

namespace vendrel::server::tables {

namespace {

// Filled by the registrars at start-up, read only afterwards.
QHash<QString, InsertStamps> &insertStampTables()
{
    static QHash<QString, InsertStamps> tables;
    return tables;
}

} // namespace

InsertStampRegistrar::InsertStampRegistrar(std::initializer_list<InsertStamps> stamps)
{
    for (const InsertStamps &s : stamps)
        insertStampTables().insert(s.table.toLower(), s);
}

QStringList insertStamps(const QString &table) { return insertStampTables().value(table.toLower()).columns; }

bool dayStamp(const QString &table, const QString &column)
{
    return insertStampTables().value(table.toLower()).days.contains(column, Qt::CaseInsensitive);
}

namespace {

QString lower(const QString &s) { return s.toLower(); }

quint64 billKey(int family, int kind) { return (quint64(quint32(family)) << 32) | quint32(kind); }

bool contains(const QStringList &list, const QString &name)
{
    for (const QString &s : list)
        if (s.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

const char *opName(Op op)
{
    switch (op) {
    case Op::Add:
        return "add";
    case Op::Change:
        return "change";
    case Op::Delete:
        return "delete";
    }
    return "";
}

const QStringList &whoFor(const Rule &r, Op op)
{
    switch (op) {
    case Op::Add:
        return r.add;
    case Op::Change:
        return r.change;
    case Op::Delete:
        return r.remove;
    }
    return r.add;
}

[[noreturn]] void refuse(const QString &why) { throw WriteRefused(why); }

// ---------------------------------------------------------------- the operator cache

std::atomic<quint64> g_rightsGeneration{1};
const QString kOperatorKey = QStringLiteral("tables.operator");

struct CachedOperator {
    qint64 id = -1;
    // The account set the entry was read in: staff ids repeat across sets.
    int accountId = -1;
    QString accountDb;
    quint64 generation = 0;
    bool loginAdministrator = false; // the session's flag the entry was made for
    bool administrator = false;
    QSet<QString> codes;
    bool barred = false;
};

} // namespace

// ---------------------------------------------------------------- registry

Registry &Registry::instance()
{
    static Registry r;
    return r;
}

void Registry::add(const Rule &r) { m_rules.insert(lower(r.table), r); }

void Registry::add(const BillRule &r) { m_bills.insert(billKey(r.family, r.kind), r); }

void Registry::add(const Reference &r) { m_references.append(r); }

QList<Reference> Registry::references(const QString &table) const
{
    QList<Reference> out;
    for (const Reference &r : m_references)
        if (r.table.compare(table.trimmed(), Qt::CaseInsensitive) == 0)
            out << r;
    return out;
}

void Registry::add(const LoneChange &c) { m_loneChanges.append(c); }

QList<LoneChange> Registry::loneChanges(const QString &table) const
{
    QList<LoneChange> out;
    for (const LoneChange &c : m_loneChanges)
        if (c.table.compare(table, Qt::CaseInsensitive) == 0)
            out << c;
    return out;
}

void Registry::remove(const QString &table) { m_rules.remove(lower(table)); }

void Registry::removeBill(int family, int kind) { m_bills.remove(billKey(family, kind)); }

const Rule *Registry::find(const QString &table) const
{
    auto it = m_rules.constFind(lower(table.trimmed()));
    return it == m_rules.constEnd() ? nullptr : &*it;
}

const BillRule *Registry::findBill(int family, int kind) const
{
    auto it = m_bills.constFind(billKey(family, kind));
    if (it == m_bills.constEnd())
        it = m_bills.constFind(billKey(family, kAnyKind));
    return it == m_bills.constEnd() ? nullptr : &*it;
}

QList<Rule> Registry::rules() const { return m_rules.values(); }

QList<BillRule> Registry::billRules() const { return m_bills.values(); }

Registrar::Registrar(std::initializer_list<Rule> rules)
{
    for (const Rule &r : rules)
        Registry::instance().add(r);
}

Registrar::Registrar(std::initializer_list<BillRule> rules)
{
    for (const BillRule &r : rules)
        Registry::instance().add(r);
}

ReferenceRegistrar::ReferenceRegistrar(std::initializer_list<Reference> references)
{
    for (const Reference &r : references)
        Registry::instance().add(r);
}

LoneChangeRegistrar::LoneChangeRegistrar(std::initializer_list<LoneChange> changes)
{
    for (const LoneChange &c : changes)
        Registry::instance().add(c);
}

// ---------------------------------------------------------------- operators

Operator operatorOf(Session *s, db::Connection &db)
{
    Operator op;
    if (!s) {
        op.administrator = true;
        return op;
    }
    op.id = actingOperator(*s);
    if (op.id <= 0)
        return op;
    const quint64 generation = g_rightsGeneration.load();
    const auto it = s->values.constFind(kOperatorKey);
    const CachedOperator cached = it != s->values.constEnd() ? it->value<CachedOperator>() : CachedOperator{};
    const bool mine = cached.id == op.id && cached.accountId == s->accountId() &&
                      cached.accountDb == s->accountDbName() && cached.loginAdministrator == s->isAdministrator;
    if (mine && cached.generation == generation) {
        op.administrator = cached.administrator;
        op.codes = cached.codes;
        op.barred = cached.barred;
        return op;
    }
    // The login's administrator flag holds until a rights group or membership changes
    // after it was read; then his groups decide, as at his next login: a member
    // taken out of the administrators' group loses their rights, one put in gains
    // them. The first administrator of a set without one stays one while there is
    // none. A member who has left or may no longer log in (or was deleted) holds no
    // rights, whatever his groups say, until his flags allow him again.
    const quint64 readAt = mine ? cached.generation : s->rightsGeneration != 0 ? s->rightsGeneration : generation;
    op.administrator = s->isAdministrator;
    if (readAt == generation && op.administrator) {
        s->values.insert(kOperatorKey, QVariant::fromValue(CachedOperator{
                                           op.id, s->accountId(), s->accountDbName(), generation, true, true, {}}));
        return op;
    }
    op.barred = !mayLogIn(db, op.id);
    const OperatorRights rights = op.barred ? OperatorRights{} : buildRightsTexts(db, op.id);
    if (op.barred)
        op.administrator = false;
    else if (readAt != generation)
        op.administrator = rights.administrator || (s->isAdministrator && !anyAdministrator(db));
    if (!op.administrator)
        for (const QString &code : rights.codes.split(QLatin1Char('-'), Qt::SkipEmptyParts))
            op.codes.insert(code);
    // Read inside a transaction, they are the rights of its snapshot (or hold its own
    // uncommitted change), which may be older than the generation: they serve this call
    // alone, and the next call reads them again outside it (its admission does).
    if (db.inTransaction())
        return op;
    s->values.insert(kOperatorKey,
                     QVariant::fromValue(CachedOperator{op.id, s->accountId(), s->accountDbName(), generation,
                                                        s->isAdministrator, op.administrator, op.codes, op.barred}));
    return op;
}

gate::ScopedWithheld::Test withheldFrom(Session *s, db::Connection &db)
{
    if (!s)
        return {};
    return [s, &db, who = std::optional<Operator>()](const QString &table, const QString &column) mutable {
        const QStringList restrictions = queries::withholdingRestrictions(table, column);
        if (restrictions.isEmpty())
            return false;
        if (!who)
            who = operatorOf(s, db);
        return std::any_of(restrictions.cbegin(), restrictions.cend(),
                           [&](const QString &code) { return who->restrictedBy(code); });
    };
}

std::optional<gate::ConditionOptions> conditionReach(ProcCall &p, const gate::Gate &g, const QString &table,
                                                     std::initializer_list<QString> conditions)
{
    const bool reaches = std::any_of(conditions.begin(), conditions.end(), queries::needsWholeViewer);
    const bool withholds = std::any_of(conditions.begin(), conditions.end(), queries::mayNameWithheldColumn);
    if (!reaches && !withholds)
        return gate::ConditionOptions{};
    const Operator who = operatorOf(p.session, p.db);
    if (who.administrator)
        return gate::ConditionOptions{};
    // A column withheld from him (the stock costs under 2702602) is refused in a write's
    // condition as in a list's: the rows it changes would tell its value.
    if (withholds) {
        queries::Viewer bound;
        bound.operatorId = who.id;
        bound.codes = who.codes;
        for (const QString &c : conditions)
            if (queries::namesWithheldColumn(g, table, bound, c))
                throw FragmentRefused(
                    QStringLiteral("condition refused: table %1 names a column hidden from the operator").arg(table));
    }
    if (!reaches)
        return gate::ConditionOptions{};
    const queries::Viewer viewer = queries::viewerOf(p.db, who.id, false, who.codes);
    for (const QString &c : conditions)
        if (!queries::closedSubqueryTable(g, viewer, c).isEmpty() || queries::namesClosedColumn(g, table, viewer, c))
            return std::nullopt;
    return queries::subqueryOptions(viewer);
}

namespace {
thread_local RightsChangeScope *t_rightsScope = nullptr;
} // namespace

void rightsChanged()
{
    if (t_rightsScope)
        t_rightsScope->m_changed = true;
    else
        g_rightsGeneration.fetch_add(1);
}

RightsChangeScope::RightsChangeScope() : m_outer(t_rightsScope) { t_rightsScope = this; }

RightsChangeScope::~RightsChangeScope() { t_rightsScope = m_outer; }

void RightsChangeScope::committed()
{
    if (m_changed)
        g_rightsGeneration.fetch_add(1);
    m_changed = false;
}

quint64 rightsGeneration() { return g_rightsGeneration.load(); }

bool allows(const QStringList &who, const Operator &op)
{
    // Not even what any operator may do, nor what those without a code may.
    if (op.barred)
        return false;
    for (const QString &w : who) {
        if (op.administrator)
            return true;
        if (w == kAdministrators)
            continue;
        if (w == kAnyOperator) {
            if (op.id > 0)
                return true;
        } else if (w.startsWith(QLatin1Char('!'))) {
            if (op.id > 0 && !op.codes.contains(w.mid(1)))
                return true;
        } else if (op.codes.contains(w)) {
            return true;
        }
    }
    return false;
}

// ---------------------------------------------------------------- one write call

namespace {

// The invariants of the tables a call writes: whether each held before the call's
// first write of its table, checked again when the call finishes (WriteScope) or, with
// no scope, right after the write.
using Pending = WriteScope::Pending;
thread_local QList<Pending> *t_pending = nullptr;
thread_local quint64 t_call = 0, t_calls = 0;

void noteInvariant(ProcCall &p, const Rule &r)
{
    if (!r.invariant)
        return;
    if (t_pending) {
        for (const Pending &x : *t_pending)
            if (x.invariant == r.invariant)
                return;
        t_pending->append({r.invariant, r.invariant(p.db).isEmpty()});
    }
}

} // namespace

WriteScope::WriteScope() : m_outer(t_pending), m_outerCall(t_call)
{
    t_pending = &m_pending;
    t_call = ++t_calls;
}

WriteScope::~WriteScope()
{
    t_pending = m_outer;
    t_call = m_outerCall;
}

quint64 WriteScope::currentCall() { return t_call; }

QString WriteScope::finish(db::Connection &db)
{
    for (const Pending &x : std::as_const(m_pending)) {
        if (!x.heldBefore)
            continue;
        const QString why = x.invariant(db);
        if (!why.isEmpty())
            return why;
    }
    return QString();
}

// ---------------------------------------------------------------- generic writes

namespace {

// The operator may not do op on the rule's table, for which list names who may: a right
// he lacks (kNoRight, or the table's own words), unless nobody may (an empty list),
// which is no right he lacks.
[[noreturn]] void refuseOperator(const Rule &r, Op op, const Operator &who, const QStringList &list)
{
    const QString why =
        QStringLiteral("operator %1 may not %2 rows of %3").arg(who.id).arg(QLatin1String(opName(op)), r.table);
    if (!r.rightRefusal.isEmpty())
        throw RightRefused(why, r.rightRefusal);
    if (list.isEmpty())
        refuse(why);
    throw RightRefused(why, kNoRight, true);
}

} // namespace

const Rule &require(ProcCall &p, const QString &table, Op op)
{
    const Rule *r = Registry::instance().find(table);
    if (!r) {
        static const QRegularExpression plain(QStringLiteral("^\\s*[A-Za-z_][A-Za-z0-9_]{0,49}\\s*$"));
        refuse(plain.match(table).hasMatch()
                   ? QStringLiteral("table '%1' is not written by generic methods").arg(table.trimmed().toLower())
                   : QStringLiteral("table name refused: not a table name"));
    }
    const Operator who = operatorOf(p.session, p.db);
    if (!allows(whoFor(*r, op), who))
        refuseOperator(*r, op, who, whoFor(*r, op));
    noteInvariant(p, *r);
    return *r;
}

const Rule &requireChange(ProcCall &p, const QString &table,
                          const std::function<QStringList(const Rule &)> &setNames)
{
    const Rule *r = Registry::instance().find(table);
    const std::optional<Operator> who =
        r && !r->stateColumns.isEmpty() ? std::optional(operatorOf(p.session, p.db)) : std::nullopt;
    // A table whose one change is its state's: what he lacks is the state's right.
    if (who && r->change.isEmpty() && !allows(r->stateChange, *who))
        refuseOperator(*r, Op::Change, *who, r->stateChange);
    if (who && allows(r->stateChange, *who)) {
        const QStringList names = setNames(*r);
        bool stateOnly = !names.isEmpty();
        for (const QString &n : names)
            stateOnly = stateOnly && (contains(r->stateColumns, n) || contains(r->stamps, n) ||
                                      contains(insertStamps(r->table), n));
        if (stateOnly) {
            noteInvariant(p, *r);
            return *r;
        }
    }
    return require(p, table, Op::Change);
}

QString keyColumn(const gate::Gate &g, const QString &table)
{
    const gate::Catalogue::Table *t = g.catalogue().table(table);
    return t && !t->columns.isEmpty() ? t->columns.first().name : QString();
}

std::shared_ptr<const gate::Gate> gateFor(const std::shared_ptr<const gate::Gate> &base, const Rule &r,
                                          bool withColumns)
{
    if (!r.liftTableDeny && (!withColumns || r.liftColumns.isEmpty()))
        return base;
    gate::Catalogue cat = base->catalogue();
    if (r.liftTableDeny)
        cat.allowTable(r.table);
    if (withColumns)
        for (const QString &c : r.liftColumns)
            cat.allowColumn(r.table, c);
    return std::make_shared<const gate::Gate>(cat, base->dialect(), base->limits());
}

namespace {

// A unique rule's column is a name, or "coalesce(name,0)" where a missing value
// counts as 0 (two rows without one then clash).
const QRegularExpression &zeroedColumn()
{
    static const QRegularExpression re(QStringLiteral("^coalesce\\(([A-Za-z_][A-Za-z0-9_]*),0\\)$"));
    return re;
}

QString uniqueColumn(const QString &c)
{
    const QRegularExpressionMatch m = zeroedColumn().match(c);
    return m.hasMatch() ? m.captured(1) : c;
}

QString uniqueTerm(const QString &c)
{
    const QRegularExpressionMatch m = zeroedColumn().match(c);
    return m.hasMatch() ? QStringLiteral("coalesce(b.%1,0) = coalesce(a.%1,0)").arg(m.captured(1))
                        : QStringLiteral("b.%1 = a.%1").arg(c);
}

void refuseServerColumns(const gate::Gate &g, const Rule &r, const QStringList &names, const char *what)
{
    const QString key = keyColumn(g, r.table);
    for (const QString &n : names)
        if (n.compare(key, Qt::CaseInsensitive) == 0 || contains(r.serverColumns, n) ||
            (r.version && n.compare(QLatin1String(billversion::kColumn), Qt::CaseInsensitive) == 0) ||
            (!r.writable.isEmpty() && !contains(r.writable, n) && !contains(r.stamps, n) && !contains(r.dropped, n) &&
             !contains(insertStamps(r.table), n)))
            refuse(
                QStringLiteral("%1 refused: column '%2' is kept by the server").arg(QLatin1String(what), n.left(40)));
}

// The pieces of a rendered list "x, f(y, z), 'a,b'" at its top-level commas.
QStringList splitTopLevel(const QString &sql)
{
    QStringList out;
    int depth = 0;
    bool quoted = false, dquoted = false;
    qsizetype start = 0;
    for (qsizetype i = 0; i < sql.size(); ++i) {
        const QChar c = sql[i];
        if (quoted) {
            quoted = c != QLatin1Char('\'');
        } else if (dquoted) {
            dquoted = c != QLatin1Char('"');
        } else if (c == QLatin1Char('\'')) {
            quoted = true;
        } else if (c == QLatin1Char('"')) {
            dquoted = true;
        } else if (c == QLatin1Char('(')) {
            ++depth;
        } else if (c == QLatin1Char(')')) {
            --depth;
        } else if (c == QLatin1Char(',') && depth == 0) {
            out << sql.mid(start, i - start).trimmed();
            start = i + 1;
        }
    }
    out << sql.mid(start).trimmed();
    return out;
}

// One rendered item with the parameters of its "?" markers.
struct Item {
    QString name, sql;
    QVariantList params;
};

// Pairs the names of a fragment with its rendered items and their parameters;
// false when the counts do not match (then nothing is rewritten).
bool itemsOf(const QStringList &names, const QStringList &pieces, const QVariantList &params, QList<Item> *out)
{
    if (names.size() != pieces.size())
        return false;
    qsizetype next = 0;
    for (int i = 0; i < pieces.size(); ++i) {
        Item it{names[i], pieces[i], {}};
        const qsizetype n = pieces[i].count(QLatin1Char('?'));
        if (next + n > params.size())
            return false;
        it.params = params.mid(next, n);
        next += n;
        out->append(it);
    }
    return next == params.size();
}

// A stamp that records the acting operator; any other stamp records the time.
bool operatorStamp(const QString &column)
{
    return column.compare(QStringLiteral("opid"), Qt::CaseInsensitive) == 0 ||
           column.compare(QStringLiteral("updateopid"), Qt::CaseInsensitive) == 0;
}

QVariant stampValue(ProcCall &p, const Rule &r, const QString &column)
{
    if (operatorStamp(column))
        return p.session ? QVariant(actingOperator(*p.session)) : QVariant();
    return dateTimeText(dayStamp(r.table, column) ? p.today() : p.now());
}

// The stamp's parameter as the gate would bind it.
QString stampMarker(ProcCall &p, const QString &column)
{
    if (!p.db.dialect().isPostgres())
        return QStringLiteral("?");
    return operatorStamp(column) ? QStringLiteral("cast(? as bigint)") : QStringLiteral("cast(? as timestamp)");
}

// The stamps of a rule that the table has (a stamp of a later schema is skipped).
// An insert also fills the insert-only stamps.
QStringList presentStamps(const gate::Gate &g, const Rule &r, bool insert)
{
    QStringList out;
    const gate::Catalogue::Table *t = g.catalogue().table(r.table);
    for (const QString &s : insert ? r.stamps + insertStamps(r.table) : r.stamps)
        if (t && t->column(s.toLower()))
            out << s;
    return out;
}

// Whether a list must be rebuilt: the server stamps some columns, or the list names
// columns that are dropped.
bool rewrites(const Rule &r, const QStringList &stamps, const QStringList &names)
{
    if (!stamps.isEmpty())
        return true;
    for (const QString &n : names)
        if (contains(r.dropped, n) || contains(insertStamps(r.table), n))
            return true;
    return false;
}

// The values of an insert row "(c1, c2) values (v1, v2)", with the column texts.
QList<Item> insertItems(const gate::Fragment &row, QStringList *columnTexts = nullptr)
{
    const qsizetype mid = row.sql.indexOf(QStringLiteral(") values ("));
    if (!row.sql.startsWith(QLatin1Char('(')) || mid < 0 || !row.sql.endsWith(QLatin1Char(')')))
        throw std::runtime_error("unexpected insert row form");
    QList<Item> items;
    if (!itemsOf(row.names, splitTopLevel(row.sql.mid(mid + 10, row.sql.size() - mid - 11)), row.params, &items))
        throw std::runtime_error("unexpected insert row form");
    if (columnTexts)
        *columnTexts = splitTopLevel(row.sql.mid(1, mid - 1));
    return items;
}

// A value bound as one text parameter, as every list a client sends binds a text: "?", or
// "cast(? as text)" on PostgreSQL.
bool boundAsText(const QString &valueSql, const QVariantList &params)
{
    static const QRegularExpression re(QStringLiteral("^(\\?|cast\\(\\? as text\\))$"));
    return params.size() == 1 && params.first().typeId() == QMetaType::QString && re.match(valueSql).hasMatch();
}

// The blanks a code loses at its end (Rule::codes): spaces, ideographic spaces too.
const QString kCodeBlanks = QStringLiteral(" \u3000");

bool blankCode(const QString &code)
{
    return std::all_of(code.begin(), code.end(), [](QChar c) { return kCodeBlanks.contains(c); });
}

QString trimmedCode(const QString &code)
{
    qsizetype n = code.size();
    while (n > 0 && kCodeBlanks.contains(code[n - 1]))
        --n;
    return n == 0 ? code : code.left(n); // a code of blanks only is kept as sent
}

// The invisible format characters a text pasted from a web page, a spreadsheet or a chat
// carries: a zero-width space, a soft hyphen, a direction mark or embedding, a word
// joiner, a byte-order mark. In a code or a name they only make a text that reads as
// another one ("A01" and "A01" with a zero-width space pass each other's duplicate test,
// and a search for what the list shows never finds it). The zero-width joiner and
// non-joiner stay: they bind an emoji sequence or shape a script's letters.
bool invisibleNoise(QChar c)
{
    const char16_t u = c.unicode();
    return u == 0x00AD || u == 0x200B || u == 0x200E || u == 0x200F || (u >= 0x202A && u <= 0x202E) ||
           (u >= 0x2060 && u <= 0x2064) || (u >= 0x2066 && u <= 0x2069) || u == 0xFEFF;
}

// A code or name as it reads: without invisible noise (one of nothing else is kept as
// sent) and without its trailing blanks.
QString keptCode(const QString &code)
{
    if (!std::any_of(code.begin(), code.end(), invisibleNoise))
        return trimmedCode(code);
    QString visible = code;
    visible.removeIf(invisibleNoise);
    return trimmedCode(visible.isEmpty() ? code : visible);
}

// The codes (Rule::codes) an insert row or SET list gives as one text each: the column and
// the index of its value in the fragment's parameters.
QList<std::pair<QString, qsizetype>> codeValues(const QStringList &columns, const gate::Fragment &list, bool insert)
{
    QList<std::pair<QString, qsizetype>> out;
    if (columns.isEmpty() || list.isEmpty())
        return out;
    QList<Item> items;
    if (insert)
        items = insertItems(list);
    else if (!itemsOf(list.names, splitTopLevel(list.sql), list.params, &items))
        throw std::runtime_error("unexpected SET list form");
    qsizetype at = 0;
    for (const Item &it : items) {
        // An insert's item is the value; a SET item "column = value".
        const qsizetype eq = insert ? 0 : it.sql.indexOf(QStringLiteral(" = "));
        const QString value = insert ? it.sql : eq < 0 ? QString() : it.sql.mid(eq + 3);
        if (contains(columns, it.name) && boundAsText(value, it.params))
            out.append({it.name, at});
        at += it.params.size();
    }
    return out;
}

thread_local const DetailScope *t_detail = nullptr;

// The detail scope of a write of this table, or null.
const DetailScope *detailOf(const Rule &r)
{
    return t_detail && t_detail->table.compare(r.table, Qt::CaseInsensitive) == 0 ? t_detail : nullptr;
}

// WriteRefused when a list names the detail scope's link column more than `allowed` times.
void refuseLinkNamed(const Rule &r, const QStringList &names, int allowed, const char *what)
{
    const DetailScope *d = detailOf(r);
    if (!d)
        return;
    int named = 0;
    for (const QString &n : names)
        named += n.compare(d->column, Qt::CaseInsensitive) == 0 ? 1 : 0;
    if (named > allowed)
        refuse(QStringLiteral("%1 refused: column '%2' ties a detail row to its record")
                   .arg(QLatin1String(what), d->column.left(40)));
}
} // namespace

const QString kControlInText = QStringLiteral("输入内容含有非法字符，请重新输入！");

bool holdsAControl(const QString &text)
{
    return std::any_of(text.begin(), text.end(), [](QChar c) {
        return c.category() == QChar::Other_Control || c == QChar::LineSeparator || c == QChar::ParagraphSeparator;
    });
}

gate::Fragment withTrimmedCodes(const Rule &r, gate::Fragment list, bool insert)
{
    for (const QStringList *columns : {&r.codes, &r.names, &r.setNames})
        for (const auto &[column, at] : codeValues(*columns, list, insert)) {
            const QString code = list.params[at].toString();
            if (holdsAControl(code)) // the clerk's to mend (a pasted tab, say): answered, not logged
                throw ValueBeyondColumn(
                    QStringLiteral("%1 of %2 holds a line break or control character").arg(column, r.table),
                    kControlInText, column);
            list.params[at] = keptCode(code);
        }
    return list;
}

DetailScope::DetailScope(const QString &table, const QString &column, qint64 owner, bool newOwner,
                         const QString &master)
    : table(table.trimmed()), column(column.trimmed()), master(master.trimmed()), owner(owner), newOwner(newOwner),
      m_outer(t_detail)
{
    t_detail = this;
}

DetailScope::~DetailScope() { t_detail = m_outer; }

bool inDetailScope(const Rule &r) { return detailOf(r) != nullptr; }

bool inNewRecordScope(const Rule &r, const QString &master, const QString &link)
{
    const DetailScope *d = detailOf(r);
    return d && d->newOwner && d->master.compare(master, Qt::CaseInsensitive) == 0 &&
           d->column.compare(link, Qt::CaseInsensitive) == 0;
}

gate::Fragment insertColumns(ProcCall &p, const gate::Gate &g, const Rule &r, const gate::Fragment &row)
{
    refuseServerColumns(g, r, row.names, "column list");
    refuseLinkNamed(r, row.names, 1, "column list");
    const QStringList stamps = presentStamps(g, r, true);
    if (!rewrites(r, stamps, row.names))
        return withTrimmedCodes(r, row, true);
    // "(c1, c2) values (v1, v2)": both lists without the client's stamps, then the
    // server's.
    QStringList columnTexts;
    const QList<Item> items = insertItems(row, &columnTexts);
    QStringList cols, vals, names;
    QVariantList params;
    for (int i = 0; i < items.size(); ++i) {
        if (contains(stamps, items[i].name) || contains(r.dropped, items[i].name))
            continue;
        cols << columnTexts.value(i);
        vals << items[i].sql;
        names << items[i].name;
        params += items[i].params;
    }
    // A row that carries its author may hold nothing else (an empty vehicle form).
    if (cols.isEmpty() && (insertStamps(r.table).isEmpty() || stamps.isEmpty()))
        refuse(QStringLiteral("column list refused: nothing in it that a client writes"));
    for (const QString &s : stamps) {
        const QVariant v = stampValue(p, r, s);
        cols << p.db.dialect().quoteIdent(s);
        vals << stampMarker(p, s);
        names << s;
        params << v;
    }
    gate::Fragment out = row;
    out.sql = QLatin1Char('(') + cols.join(QStringLiteral(", ")) + QStringLiteral(") values (") +
              vals.join(QStringLiteral(", ")) + QLatin1Char(')');
    out.names = names;
    out.params = params;
    return withTrimmedCodes(r, out, true);
}

gate::Fragment setColumns(ProcCall &p, const gate::Gate &g, const Rule &r, const gate::Fragment &set)
{
    refuseServerColumns(g, r, set.names, "SET list");
    refuseLinkNamed(r, set.names, 0, "SET list");
    for (const QString &n : set.names)
        if (contains(r.fixedColumns, n))
            refuse(QStringLiteral("SET list refused: column '%1' is fixed once the row is saved").arg(n.left(40)));
    const QStringList stamps = presentStamps(g, r, false);
    if (!rewrites(r, stamps, set.names))
        return withTrimmedCodes(r, set, false);
    QList<Item> items;
    if (!itemsOf(set.names, splitTopLevel(set.sql), set.params, &items))
        throw std::runtime_error("unexpected SET list form");
    QStringList parts, names;
    QVariantList params;
    for (const Item &it : items) {
        if (contains(stamps, it.name) || contains(r.dropped, it.name) || contains(insertStamps(r.table), it.name))
            continue;
        parts << it.sql;
        names << it.name;
        params += it.params;
    }
    if (parts.isEmpty()) {
        gate::Fragment nothing;
        nothing.ok = true;
        return nothing;
    }
    for (const QString &s : stamps) {
        const QVariant v = stampValue(p, r, s);
        parts << p.db.dialect().quoteIdent(s) + QStringLiteral(" = ") + stampMarker(p, s);
        names << s;
        params << v;
    }
    gate::Fragment out = set;
    out.sql = parts.join(QStringLiteral(", "));
    out.names = names;
    out.params = params;
    return withTrimmedCodes(r, out, false);
}

namespace {
thread_local bool t_loneChange = false;
} // namespace


LoneChangeScope::LoneChangeScope() : m_outer(t_loneChange) { t_loneChange = true; }
LoneChangeScope::~LoneChangeScope() { t_loneChange = m_outer; }

void checkLoneChange(ProcCall &p, const Rule &r, const QStringList &names, const gate::Fragment &where)
{
    if (!t_loneChange)
        return;
    const QList<LoneChange> kinds = Registry::instance().loneChanges(r.table);
    if (kinds.isEmpty())
        return;
    for (const QString &n : names) {
        if (contains(r.stamps, n) || contains(r.dropped, n) || contains(insertStamps(r.table), n))
            continue;
        QStringList covering;
        for (const LoneChange &k : kinds)
            if (contains(k.columns, n))
                covering << QLatin1Char('(') + k.rows + QLatin1Char(')');
        const QString why =
            QStringLiteral("SET list refused: column '%1' is not changed on its own in rows of %2").arg(n.left(40), r.table);
        if (covering.isEmpty())
            refuse(why);
        QString sql = QStringLiteral("select count(*) from %1 where not (%2)")
                          .arg(p.db.dialect().quoteIdent(r.table), covering.join(QStringLiteral(" or ")));
        if (!where.isEmpty())
            sql += QStringLiteral(" and (") + where.sql + QLatin1Char(')');
        if (p.db.scalar(sql, where.params).toLongLong() > 0)
            refuse(why);
    }
}

QString uniqueRefusal(ProcCall &p, const Rule &r, const gate::Fragment &row, const QString &duplicateText)
{
    if (r.unique.isEmpty())
        return QString();
    const QList<Item> items = insertItems(row);
    for (const QStringList &cols : r.unique) {
        QStringList same;
        QVariantList params;
        for (const QString &c : cols) {
            const QString name = uniqueColumn(c);
            const auto it = std::find_if(items.begin(), items.end(),
                                         [&](const Item &i) { return i.name.compare(name, Qt::CaseInsensitive) == 0; });
            if (it == items.end() && name != c) {
                same << QStringLiteral("coalesce(b.%1,0) = 0").arg(name); // left out: null, counting as 0
                continue;
            }
            if (it == items.end())
                break;
            same << (name == c ? QStringLiteral("b.%1 = %2") : QStringLiteral("coalesce(b.%1,0) = coalesce(%2,0)"))
                        .arg(name, it->sql);
            params += it->params;
        }
        if (same.size() != cols.size())
            continue; // the table's default may clash: afterWrite tests the row as stored
        const QString clash = same.join(QStringLiteral(" and "));
        if (p.db.scalar(
                    QStringLiteral("select count(*) from %1 b where %2").arg(p.db.dialect().quoteIdent(r.table), clash),
                    params)
                .toLongLong() > 0)
            return r.clashText ? r.clashText(p, clash, params) : duplicateText;
    }
    return QString();
}

QString uniqueChangeRefusal(ProcCall &p, const Rule &r, const QString &key, const gate::Fragment &set,
                            const gate::Fragment &where, const QString &duplicateText)
{
    if (r.unique.isEmpty() || key.isEmpty() || !namesUnique(r, set.names))
        return QString();
    QList<Item> items;
    if (!itemsOf(set.names, splitTopLevel(set.sql), set.params, &items))
        return QString(); // a form of SET list not known here: the table's index still holds
    for (Item &it : items) {
        const qsizetype eq = it.sql.indexOf(QStringLiteral(" = "));
        if (eq < 0)
            return QString();
        it.sql = it.sql.mid(eq + 3);
    }
    const QString table = p.db.dialect().quoteIdent(r.table);
    for (const QStringList &cols : r.unique) {
        // Each changed row's values of the set as the change leaves them: what the SET
        // list assigns, worked out by the database over the row, else the row's own.
        QStringList values, same, onFile;
        QVariantList params;
        bool assigned = false;
        // Whether the list assigns the set's columns bare values (a batch's one brand):
        // then one look over all the changed rows finds a row on file they would meet.
        bool bare = true;
        for (const QString &c : cols) {
            const QString name = uniqueColumn(c);
            const bool zeroed = name != c;
            const auto it = std::find_if(items.begin(), items.end(),
                                         [&](const Item &i) { return i.name.compare(name, Qt::CaseInsensitive) == 0; });
            assigned = assigned || it != items.end();
            values << (it != items.end() ? QStringLiteral("(%1)").arg(it->sql) : name);
            if (it != items.end()) {
                params += it->params;
                const QString v = it->sql.trimmed();
                bare = bare && (v == QLatin1String("?") || v.compare(QLatin1String("null"), Qt::CaseInsensitive) == 0);
                onFile << (zeroed ? QStringLiteral("coalesce(b.%1,0) = coalesce(%2,0)") : QStringLiteral("b.%1 = %2"))
                              .arg(name, v);
            } else {
                onFile << (zeroed ? QStringLiteral("coalesce(b.%1,0) = coalesce(n.%1,0)")
                                  : QStringLiteral("b.%1 = n.%1"))
                              .arg(name);
            }
            same
                << (zeroed ? QStringLiteral("coalesce(b.%1,0) = coalesce(?,0)") : QStringLiteral("b.%1 = ?")).arg(name);
        }
        if (!assigned)
            continue;
        const RowPacket rows = p.db.query(
            QStringLiteral("select %1 from %2 where %3").arg(values.join(QStringLiteral(", ")), table, where.sql),
            params + where.params);
        // The rows on file that the change leaves alone.
        const QString others = QStringLiteral("b.%1 not in (select %1 from %2 where %3)").arg(key, table, where.sql);
        if (bare && !rows.rows.isEmpty() &&
            p.db.scalar(QStringLiteral("select count(*) from (select * from %1 where %2) n join %1 b on %3 where %4")
                            .arg(table, where.sql, onFile.join(QStringLiteral(" and ")), others),
                        where.params + params + where.params)
                    .toLongLong() > 0)
            return duplicateText;
        QSet<QString> seen;
        for (const auto &row : rows.rows) {
            QStringList text;
            bool clashes = true; // nulls never clash, a coalesce column's null is 0
            for (int i = 0; i < cols.size(); ++i) {
                const bool zeroed = uniqueColumn(cols[i]) != cols[i];
                if (row.value(i).isNull() && !zeroed)
                    clashes = false;
                text << (row.value(i).isNull() ? QStringLiteral("0") : row.value(i).toString());
            }
            if (!clashes)
                continue;
            // Two changed rows given the same values, or one given a row's on file.
            const QString joined = text.join(QChar(0x1f));
            if (seen.contains(joined))
                return duplicateText;
            seen.insert(joined);
            if (bare)
                continue; // rows on file were looked for above, all at once
            QVariantList found;
            for (int i = 0; i < cols.size(); ++i)
                found << row.value(i);
            if (p.db.scalar(QStringLiteral("select count(*) from %1 b where %2 and %3")
                                .arg(table, same.join(QStringLiteral(" and ")), others),
                            found + where.params)
                    .toLongLong() > 0)
                return duplicateText;
        }
    }
    return QString();
}

namespace {

// A text of the columns (codes or names) that a row on file holds, trailing blanks not
// counting, or that the change gives several rows: duplicateText.
QString blankFreeRefusal(ProcCall &p, const Rule &r, const QStringList &columns, Op op, const gate::Fragment &list,
                         const gate::Fragment &where, const QString &duplicateText)
{
    if (op == Op::Delete)
        return QString();
    const QString table = p.db.dialect().quoteIdent(r.table);
    const QString text = p.db.dialect().isPostgres() ? QStringLiteral("cast(? as text)") : QStringLiteral("?");
    for (const auto &[column, at] : codeValues(columns, list, op == Op::Add)) {
        const QString code = list.params[at].toString();
        if (blankCode(code))
            continue;
        // The code itself, or it followed by a blank: ranges of the column's index (both
        // backends order texts by code point), then the blanks cut.
        QString sql = QStringLiteral("select count(*) from %1 where (%2 = %3 or (%2 >= %3 and %2 < %3) or "
                                     "(%2 >= %3 and %2 < %3)) and rtrim(%2, %3) = %3")
                          .arg(table, p.db.dialect().quoteIdent(column), text);
        QVariantList params{code,
                            code + QLatin1Char(' '),
                            code + QLatin1Char('!'),
                            code + QChar(0x3000),
                            code + QChar(0x3001),
                            kCodeBlanks,
                            code};
        if (op == Op::Change) {
            // The rows changed are no clash with themselves, but with each other.
            if (p.db.scalar(QStringLiteral("select count(*) from %1 where %2").arg(table, where.sql), where.params)
                    .toLongLong() > 1)
                return duplicateText;
            sql += QStringLiteral(" and not (") + where.sql + QLatin1Char(')');
            params += where.params;
        }
        if (p.db.scalar(sql, params).toLongLong() > 0)
            return duplicateText;
    }
    return QString();
}

} // namespace

QString codeRefusal(ProcCall &p, const Rule &r, Op op, const gate::Fragment &list, const gate::Fragment &where,
                    const QString &duplicateText)
{
    return blankFreeRefusal(p, r, r.codes, op, list, where, duplicateText);
}

QString nameRefusal(ProcCall &p, const Rule &r, Op op, const gate::Fragment &list, const gate::Fragment &where,
                    const QString &duplicateText)
{
    return blankFreeRefusal(p, r, r.names, op, list, where, duplicateText);
}

QString wholeKeyRefusal(const Rule &r, Op op, const gate::Fragment &list)
{
    if (r.wholeKeys.isEmpty() || op == Op::Delete || list.names.isEmpty())
        return QString();
    QList<Item> items;
    if (op == Op::Add)
        items = insertItems(list);
    else if (!itemsOf(list.names, splitTopLevel(list.sql), list.params, &items))
        throw std::runtime_error("unexpected SET list form");
    const auto fractional = [](const QVariant &v) {
        bool ok = false;
        const double d = v.isNull() ? 0 : v.toDouble(&ok);
        return ok && std::isfinite(d) && std::floor(d) != d;
    };
    for (const WholeKey &k : r.wholeKeys)
        for (const Item &it : items)
            if (it.name.compare(k.column, Qt::CaseInsensitive) == 0 &&
                std::any_of(it.params.cbegin(), it.params.cend(), fractional))
                return k.refusal;
    return QString();
}

QString requiredRefusal(ProcCall &p, const gate::Gate &g, const Rule &r, Op op, const gate::Fragment &list,
                        const gate::Fragment &where)
{
    if (r.required.isEmpty() || op == Op::Delete)
        return QString();
    // The values: an insert's literals, or the right-hand sides of "column = value".
    const QList<Item> items = op == Op::Add ? insertItems(list) : [&] {
        QList<Item> out;
        if (!itemsOf(list.names, splitTopLevel(list.sql), list.params, &out))
            throw std::runtime_error("unexpected SET list form");
        for (Item &it : out) {
            const qsizetype eq = it.sql.indexOf(QStringLiteral(" = "));
            if (eq < 0)
                throw std::runtime_error("unexpected SET list form");
            it.sql = it.sql.mid(eq + 3);
        }
        return out;
    }();
    const gate::Catalogue::Table *t = g.catalogue().table(r.table);
    for (const Required &req : r.required) {
        const gate::Column *c = t ? t->column(req.column.toLower()) : nullptr;
        if (!c)
            continue; // a column of a later schema
        const Item *it = nullptr;
        for (const Item &i : items)
            if (i.name.compare(req.column, Qt::CaseInsensitive) == 0)
                it = &i;
        if (!it) {
            if (op == Op::Add)
                return req.caption + QStringLiteral("不能为空！");
            continue;
        }
        // The value is judged by the database, as it would store it: a SET value may
        // name other columns of the row.
        QStringList tests{QStringLiteral("(%1) is null").arg(it->sql)};
        QVariantList params = it->params;
        if (c->type == gate::ValueType::Text) {
            // The ideographic blank is a blank too: a value of those alone is empty.
            tests << QStringLiteral("trim(replace(%1, ?, ' ')) = ''").arg(it->sql);
            params += it->params;
            params << QString(QChar(0x3000));
        }
        if (req.reference) {
            tests << QStringLiteral("(%1) <= 0").arg(it->sql);
            params += it->params;
        }
        const QString empty = tests.join(QStringLiteral(" or "));
        qint64 found = 0;
        if (op == Op::Add) {
            found = p.db.scalar(QStringLiteral("select count(*) where ") + empty, params).toLongLong();
        } else {
            QString sql = QStringLiteral("select count(*) from %1 where (%2)").arg(p.db.dialect().quoteIdent(r.table), empty);
            if (!where.isEmpty())
                sql += QStringLiteral(" and (") + where.sql + QLatin1Char(')');
            found = p.db.scalar(sql, params + where.params).toLongLong();
        }
        if (found > 0)
            return req.caption + QStringLiteral("不能为空！");
    }
    return QString();
}

namespace {

QString withOperator(const QString &condition, const Operator &who)
{
    QString c = condition;
    c.replace(QStringLiteral("{op}"), QString::number(who.id > 0 ? who.id : -1));
    return c;
}

// Whether rows that `where` selects also meet `rows` (a server condition).
bool selectsAny(db::Connection &db, const QString &table, const gate::Fragment &where, const QString &rows)
{
    QString sql = QStringLiteral("select count(*) from %1 where (%2)").arg(db.dialect().quoteIdent(table), rows);
    if (!where.isEmpty())
        sql += QStringLiteral(" and (") + where.sql + QLatin1Char(')');
    return db.scalar(sql, where.params).toLongLong() > 0;
}

} // namespace

gate::Fragment boundCondition(ProcCall &p, const Rule &r, Op op, const gate::Fragment &where)
{
    const char *what = op == Op::Delete ? "delete condition" : "update condition";
    if (where.isEmpty() || where.alwaysTrue) {
        if (!(op == Op::Delete && r.wholeTableDelete))
            refuse(QStringLiteral("%1 refused: it selects every row").arg(QLatin1String(what)));
    }
    const Operator who = operatorOf(p.session, p.db);
    if (!r.systemRows.isEmpty() && selectsAny(p.db, r.table, where, r.systemRows))
        refuse(QStringLiteral("%1 refused: it selects a system row of %2").arg(QLatin1String(what), r.table));
    if (!who.administrator && !r.administratorRows.isEmpty() && selectsAny(p.db, r.table, where, r.administratorRows))
        refuse(QStringLiteral("%1 refused: it selects an administrators' row of %2").arg(QLatin1String(what), r.table));
    if (const DetailScope *d = detailOf(r)) {
        // The link column comes from the client's key column: only a column of the table.
        const gate::Catalogue::Table *t = gatecache::forConnection(p.db)->catalogue().table(r.table.toLower());
        if (!t || !t->column(d->column.toLower()))
            refuse(QStringLiteral("%1 refused: %2 has no column '%3'").arg(QLatin1String(what), r.table, d->column.left(40)));
        const QString foreign = QStringLiteral("not (coalesce(%1, 0) = %2)").arg(d->column.toLower()).arg(d->owner);
        if (selectsAny(p.db, r.table, where, foreign))
            refuse(QStringLiteral("%1 refused: it selects rows of %2 that belong to another record than %3")
                       .arg(QLatin1String(what), r.table)
                       .arg(d->owner));
    }
    gate::Fragment out = where;
    QStringList parts;
    if (!where.isEmpty())
        parts << QLatin1Char('(') + where.sql + QLatin1Char(')');
    if (!r.ownRows.isEmpty())
        parts << QLatin1Char('(') + withOperator(r.ownRows, who) + QLatin1Char(')');
    out.sql = parts.isEmpty() ? QStringLiteral("1 = 1") : parts.join(QStringLiteral(" and "));
    return out;
}

QString afterWrite(ProcCall &p, const Rule &r, Op op, const QString &key, const QVariantList &keys,
                   const QString &duplicateText)
{
    db::Connection &db = p.db;
    const QString table = db.dialect().quoteIdent(r.table);
    if (!keys.isEmpty() && !key.isEmpty()) {
        // Whole-number keys (every key the tables have) are written into the statement:
        // a batch of ten thousand marked rows as ten thousand parameters makes the
        // statement's preparation grow with their square on SQLite.
        QStringList marks;
        QVariantList params;
        for (const QVariant &k : keys) {
            const int type = k.typeId();
            if (type == QMetaType::LongLong || type == QMetaType::Int || type == QMetaType::UInt ||
                type == QMetaType::ULongLong) {
                marks << QString::number(k.toLongLong());
            } else {
                marks << QStringLiteral("?");
                params << k;
            }
        }
        const QString keyIn = QStringLiteral("a.%1 in (%2)").arg(key, marks.join(QLatin1Char(',')));
        if (op == Op::Add) {
            const Operator who = operatorOf(p.session, db);
            QStringList guarded;
            if (!r.systemRows.isEmpty())
                guarded << r.systemRows;
            if (!who.administrator && !r.administratorRows.isEmpty())
                guarded << r.administratorRows;
            for (const QString &rows : guarded)
                if (db.scalar(QStringLiteral("select count(*) from %1 where %1.%2 in (%3) and (%4)")
                                  .arg(table, key, marks.join(QLatin1Char(',')), rows),
                              params)
                        .toLongLong() > 0)
                    refuse(QStringLiteral("new row refused: it would be a protected row of %1").arg(r.table));
        }
        for (const QStringList &cols : r.unique) {
            QStringList same;
            for (const QString &c : cols)
                same << uniqueTerm(c);
            const QString sql = QStringLiteral("select count(*) from %1 a where %2 and exists (select 1 from %1 b "
                                               "where b.%3 <> a.%3 and %4)")
                                    .arg(table, keyIn, key, same.join(QStringLiteral(" and ")));
            if (db.scalar(sql, params).toLongLong() > 0)
                return duplicateText;
        }
    }
    if (r.table.startsWith(QStringLiteral("xt_authority")) || r.table == QStringLiteral("aa_staffauthority"))
        rightsChanged();
    if (r.invariant && !t_pending) {
        const QString why = r.invariant(db);
        if (!why.isEmpty())
            return why;
    }
    if (r.follow)
        r.follow(db, op, op == Op::Add ? keys : QVariantList());
    return QString();
}

bool namesUnique(const Rule &r, const QStringList &names)
{
    for (const QStringList &cols : r.unique)
        for (const QString &c : cols)
            if (contains(names, uniqueColumn(c)))
                return true;
    return false;
}

QVariantList selectedKeys(db::Connection &db, const QString &table, const QString &key, const gate::Fragment &where)
{
    QVariantList keys;
    if (key.isEmpty())
        return keys;
    for (const auto &r : db.query(QStringLiteral("select %1 from %2 where %3")
                                      .arg(key, db.dialect().quoteIdent(table), where.sql),
                                  where.params)
                             .rows)
        keys << r.value(0);
    return keys;
}

namespace {
// The serial columns of the table that a write names.
QStringList namedSerials(const QString &table, const QStringList &names)
{
    QStringList out;
    for (const QString &c : gatecache::serialColumns(table))
        if (contains(names, c))
            out << c;
    return out;
}
} // namespace

bool namesSerials(const QString &table, const QStringList &names) { return !namedSerials(table, names).isEmpty(); }

void keepSerials(db::Connection &db, const QString &table, const QString &key, const QStringList &names,
                 const QVariantList &keys)
{
    const QStringList columns = namedSerials(table, names);
    if (columns.isEmpty() || key.isEmpty() || keys.isEmpty())
        return;
    const QString t = db.dialect().quoteIdent(table);
    constexpr qsizetype kSlice = 500; // within every database's parameter limit
    for (qsizetype at = 0; at < keys.size(); at += kSlice) {
        const QVariantList part = keys.mid(at, kSlice);
        const RowPacket rows = db.query(
            QStringLiteral("select %1, %2 from %3 where %1 in (%4)")
                .arg(key, columns.join(QStringLiteral(", ")), t, QStringLiteral("?,").repeated(part.size()).chopped(1)),
            part);
        for (const auto &row : rows.rows) {
            QStringList set;
            QVariantList params;
            for (qsizetype i = 0; i < columns.size(); ++i) {
                const QVariant filed = row.value(i + 1);
                if (filed.isNull())
                    continue;
                // One line the clerks type, scan and search: a pasted tab or line break
                // would file another number that prints as this one.
                if (holdsAControl(filed.toString()))
                    throw ValueBeyondColumn(
                        QStringLiteral("%1 of %2 holds a line break or control character").arg(columns[i], table),
                        kControlInText, columns[i]);
                const QString kept = vendrel::keptSerial(filed.toString());
                if (kept == filed.toString())
                    continue;
                set << columns[i] + QStringLiteral(" = ?");
                params << kept;
            }
            if (set.isEmpty())
                continue;
            params << row.value(0);
            db.exec(QStringLiteral("update %1 set %2 where %3 = ?").arg(t, set.join(QStringLiteral(", ")), key),
                    params);
        }
    }
}

QString runCheck(ProcCall &p, const Rule &r, RowCheck check, Op op, const QString &key, const QStringList &names,
                 const QVariantList &keys)
{
    if (!check)
        return QString();
    const Operator who = operatorOf(p.session, p.db);
    return check(RowWrite{p, r, op, who, key, names, keys});
}

QString referenceRefusal(ProcCall &p, const Rule &r, const QString &key, const QVariantList &keys)
{
    const QList<Reference> refs = Registry::instance().references(r.table);
    if (refs.isEmpty() || keys.isEmpty() || key.isEmpty())
        return QString();
    const auto g = gatecache::forConnection(p.db);
    // The keys go in slices: a 全部删除 selects every row of a table, and a statement
    // takes a few thousand parameters at most (SQLite 32766, PostgreSQL 65535).
    constexpr qsizetype kSlice = 500;
    for (const Reference &ref : refs) {
        // References of tables a later area brings are passed over until it is there.
        const gate::Catalogue::Table *t = g->catalogue().table(ref.by.toLower());
        if (!t || !t->column(ref.column.toLower()))
            continue;
        // A table naming its own rows (a parent column): rows deleted along with the
        // ones they name do not count.
        const bool self = t->name.compare(r.table, Qt::CaseInsensitive) == 0;
        QSet<qint64> deleted;
        if (self)
            for (const QVariant &k : keys)
                deleted.insert(k.toLongLong());
        for (qsizetype from = 0; from < keys.size(); from += kSlice) {
            const QVariantList slice = keys.mid(from, kSlice);
            QStringList marks;
            for (qsizetype i = 0; i < slice.size(); ++i)
                marks << QStringLiteral("?");
            const QString where = QStringLiteral(" from %1 where %2 in (%3)")
                                      .arg(p.db.dialect().quoteIdent(t->name), ref.column.toLower(),
                                           marks.join(QLatin1Char(',')));
            if (!self) {
                if (p.db.scalar(QStringLiteral("select count(*)") + where, slice).toLongLong() > 0)
                    return r.referencedText.arg(ref.use);
                continue;
            }
            for (const auto &row : p.db.query(QStringLiteral("select ") + key + where, slice).rows)
                if (!deleted.contains(row.value(0).toLongLong()))
                    return r.referencedText.arg(ref.use);
        }
    }
    return QString();
}

// ---------------------------------------------------------------- bills

BillRefusal billRefusal(Session &s, int family, int kind, const QList<BillOp> &ops)
{
    const BillRule *r = Registry::instance().findBill(family, kind);
    if (!r)
        return {QStringLiteral("bill family %1 kind %2 is not declared").arg(family).arg(kind)};
    Operator who;
    try {
        who = operatorOf(&s, s.account());
    } catch (const std::exception &e) {
        return {QStringLiteral("the operator's rights could not be read: ") + QString::fromUtf8(e.what()).left(100)};
    }
    for (BillOp op : ops) {
        const QStringList *list = nullptr;
        const char *name = "";
        switch (op) {
        case BillOp::Add:
            list = &r->add;
            name = "add";
            break;
        case BillOp::Change:
            list = &r->change;
            name = "change";
            break;
        case BillOp::Delete:
            list = &r->remove;
            name = "delete";
            break;
        case BillOp::Audit:
            list = &r->audit;
            name = "audit";
            break;
        case BillOp::Unaudit:
            list = &r->unaudit;
            name = "un-audit";
            break;
        case BillOp::Scrap:
            list = &r->scrap;
            name = "scrap";
            break;
        }
        if (!allows(*list, who))
            return {QStringLiteral("operator %1 may not %2 bills of family %3 kind %4")
                        .arg(who.id)
                        .arg(QLatin1String(name))
                        .arg(family)
                        .arg(kind),
                    // A step that no right allows (an empty list) is no right he lacks.
                    list->isEmpty() ? QString() : kNoRight};
    }
    return {};
}

BillRefusal billSaveRefusal(Session &s, int family, int kind, int mode, bool rowsChanged, bool audit)
{
    QList<BillOp> ops;
    if (mode == 1)
        ops << BillOp::Add;
    else if (mode == 2 || rowsChanged)
        ops << BillOp::Change;
    if (audit)
        ops << BillOp::Audit;
    const BillRefusal why = billRefusal(s, family, kind, ops);
    if (!why.refused() || !audit || ops.size() < 2)
        return why;
    const BillRule *r = Registry::instance().findBill(family, kind);
    if (!r || r->auditedSave.isEmpty() || (r->auditedSaveNewOnly && mode != 1))
        return why;
    try {
        return allows(r->auditedSave, operatorOf(&s, s.account())) ? BillRefusal{} : why;
    } catch (const std::exception &) {
        // The rights table was read once already for the refusal given.
        return why;
    }
}

namespace {

// A SET list that is exactly one counted change, written as sql assigning column.
gate::Fragment exactly(const Rule &r, const QString &text, const QRegularExpression &form, const QString &sql,
                       const QString &column)
{
    if (!form.match(text).hasMatch())
        throw WriteRefused(r.table + QStringLiteral(": only ") + sql + QStringLiteral(" may change"));
    gate::Fragment out;
    out.ok = true;
    out.sql = sql;
    out.names = {column};
    return out;
}

} // namespace

gate::Fragment readPrintCount(ProcCall &, const gate::Gate &, const Rule &r, const QString &text)
{
    static const QRegularExpression form(QStringLiteral("^\\s*printqty\\s*=\\s*printqty\\s*\\+\\s*1\\s*$"),
                                         QRegularExpression::CaseInsensitiveOption);
    return exactly(r, text, form, QStringLiteral("printqty = printqty + 1"), QStringLiteral("printqty"));
}

QString overTextLimit(const RowWrite &w, std::span<const TextLimit> limits)
{
    const auto g = gatecache::forConnection(w.p.db);
    const gate::Catalogue::Table *table = g->catalogue().table(w.rule.table.toLower());
    // The limits of the columns the write names, read in one statement per chunk of rows.
    struct Held {
        QString column;
        int limit;
        const char *tooLong;
    };
    QList<Held> held;
    for (const TextLimit &t : limits) {
        const QString column = QString::fromLatin1(t.column);
        const gate::Column *c = table ? table->column(column) : nullptr;
        const int limit = t.limit > 0 ? t.limit : c ? c->size : 0;
        if (limit > 0 && w.names.contains(column, Qt::CaseInsensitive))
            held.append({column, limit, t.tooLong});
    }
    if (held.isEmpty())
        return QString();
    QStringList columns;
    for (const Held &h : held)
        columns << h.column;
    QList<QVariantList> rows;
    constexpr int kChunk = 500;
    for (qsizetype at = 0; at < w.keys.size(); at += kChunk) {
        const QVariantList part = w.keys.mid(at, kChunk);
        const RowPacket r = w.p.db.query(QStringLiteral("select %1 from %2 where %3 in (%4)")
                                             .arg(columns.join(QStringLiteral(", ")), w.rule.table, w.key,
                                                  QStringLiteral("?,").repeated(part.size()).chopped(1)),
                                         part);
        for (const auto &row : r.rows)
            rows.append(row);
    }
    // The first limit, in the order given, that a row breaks.
    for (qsizetype i = 0; i < held.size(); ++i)
        for (const QVariantList &row : rows)
            if (vendrel::textWidth(row.value(i).toString()) > held[i].limit)
                return QString::fromUtf8(held[i].tooLong);
    return QString();
}

QString keyList(const QVariantList &keys)
{
    QStringList ids;
    for (const QVariant &k : keys)
        ids << QString::number(k.toLongLong());
    return ids.join(QLatin1Char(','));
}

bool namesAMissingRow(const RowWrite &w, const char *table, const char *column, const char *master)
{
    if (w.keys.isEmpty())
        return false;
    return w.p.db
               .scalar(QStringLiteral("select count(*) from %1 t where t.%2 in (%3) and t.%4 <> 0 and not exists "
                                      "(select 1 from %5 m where m.%4 = t.%4)")
                           .arg(QString::fromLatin1(table), w.key, keyList(w.keys), QString::fromLatin1(column),
                                QString::fromLatin1(master)))
               .toLongLong() > 0;
}

bool holdsA(const RowWrite &w, const char *column, const char *bad)
{
    const QString c = QString::fromLatin1(column);
    if (w.op == vendrel::server::tables::Op::Change && !w.names.contains(c, Qt::CaseInsensitive))
        return false;
    if (w.keys.isEmpty())
        return false;
    return w.p.db
               .scalar(QStringLiteral("select count(*) from %1 where %2 in (%3) and (%4)")
                           .arg(w.rule.table, w.key, keyList(w.keys), QString::fromLatin1(bad).arg(c)))
               .toLongLong() > 0;
}

gate::Fragment readRowClose(ProcCall &, const gate::Gate &, const Rule &r, const QString &text)
{
    static const QRegularExpression form(QStringLiteral("^\\s*escqty\\s*=\\s*notqty\\s*$"),
                                         QRegularExpression::CaseInsensitiveOption);
    return exactly(r, text, form, QStringLiteral("escqty = notqty"), QStringLiteral("escqty"));
}

} // namespace vendrel::server::tables
