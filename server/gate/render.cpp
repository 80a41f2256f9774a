// Name resolution, type rules and rendering of a parsed fragment for one backend.
//
// Literals become parameters. While the text is built, each parameter is written as
// one private-use character (U+E000 + its number); finish() turns the markers into
// "?" in the order they appear, so that dialect helpers may reorder or repeat their
// arguments freely. Nothing else in the rendered text can hold such a character:
// names are plain ASCII and every client text is a parameter.
#include "server/gate/engine.h"

#include "common/datetext.h"
#include "common/serialtext.h"

#include <QDate>
#include <QTime>
#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>

namespace vendrel::gate::detail {

namespace {

constexpr char16_t kMarkerBase = 0xE000;
constexpr int kMaxParams = 0xF8FF - 0xE000;
// The most characters a fragment is written in for the database. Some renderings write
// an argument more than once: nested, a short text could grow without bound.
constexpr qsizetype kMaxWritten = qsizetype(1) << 20;
// The most places a computed decimal is written or compared with (a decimal column has
// at most 18).
constexpr int kMaxTextPlaces = 18;

// Words that may not stand bare as names in PostgreSQL or SQLite.
constexpr const char *kReserved[] = {
    "abort", "action", "add", "after", "all", "alter", "always", "analyse", "analyze", "and", "any",
    "array", "as", "asc", "asymmetric", "attach", "authorization", "autoincrement", "before", "begin",
    "between", "binary", "both", "by", "cascade", "case", "cast", "check", "collate", "collation",
    "column", "commit", "concurrently", "conflict", "constraint", "create", "cross", "current",
    "current_catalog", "current_date", "current_role", "current_schema", "current_time",
    "current_timestamp", "current_user", "database", "default", "deferrable", "deferred", "delete",
    "desc", "detach", "distinct", "do", "drop", "each", "else", "end", "escape", "except", "exclude",
    "exclusive", "exists", "explain", "fail", "false", "fetch", "filter", "first", "following", "for",
    "foreign", "freeze", "from", "full", "generated", "glob", "grant", "group", "groups", "having",
    "if", "ignore", "ilike", "immediate", "in", "index", "indexed", "initially", "inner", "insert",
    "instead", "intersect", "into", "is", "isnull", "join", "key", "last", "lateral", "leading",
    "left", "like", "limit", "localtime", "localtimestamp", "match", "materialized", "natural", "no",
    "not", "nothing", "notnull", "null", "nulls", "of", "offset", "on", "only", "or", "order",
    "others", "outer", "over", "overlaps", "partition", "placing", "plan", "pragma", "preceding",
    "primary", "query", "raise", "range", "recursive", "references", "regexp", "reindex", "release",
    "rename", "replace", "restrict", "returning", "right", "rollback", "row", "rows", "savepoint",
    "select", "session_user", "set", "similar", "some", "symmetric", "table", "tablesample", "temp",
    "temporary", "then", "ties", "to", "trailing", "transaction", "trigger", "true", "unbounded",
    "union", "unique", "update", "user", "using", "vacuum", "values", "variadic", "verbose", "view",
    "virtual", "when", "where", "window", "with", "without"};

bool isReserved(const QString &lower)
{
    static const QSet<QString> words = [] {
        QSet<QString> s;
        for (const char *w : kReserved)
            s.insert(QString::fromLatin1(w));
        return s;
    }();
    return words.contains(lower);
}

bool isPlainName(const QString &s)
{
    if (s.isEmpty())
        return false;
    for (int i = 0; i < s.size(); ++i) {
        const char16_t c = s[i].unicode();
        const bool ok = (c >= 'a' && c <= 'z') || c == '_' || (i > 0 && c >= '0' && c <= '9');
        if (!ok)
            return false;
    }
    return true;
}

bool isSafeName(const QString &s)
{
    if (s.isEmpty() || s.size() > 128)
        return false;
    for (QChar ch : s) {
        const char16_t c = ch.unicode();
        // CJK ideographs: the Chinese column names of some account-set tables (quoted when written).
        const bool cjk = (c >= 0x4e00 && c <= 0x9fff) || (c >= 0x3400 && c <= 0x4dbf);
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || cjk))
            return false;
    }
    return true;
}

const char *pgTypeOf(T t)
{
    switch (t) {
    case T::Int: return "bigint";
    case T::Dec: return "numeric";
    case T::Flt: return "double precision";
    case T::DT: return "timestamp";
    case T::Date: return "date";
    case T::Bool: return "boolean";
    default: return "text";
    }
}

QString shortName(QString s)
{
    if (s.size() > 40)
        s = s.left(40) + QStringLiteral("...");
    return s;
}

// The characters of a text as a text column counts them (PostgreSQL's varchar(n)): a
// character beyond U+FFFF, written as a pair of surrogates, is one.
int columnCharacters(const QString &s)
{
    qsizetype n = s.size();
    for (qsizetype i = 0; i + 1 < s.size(); ++i)
        if (s[i].isHighSurrogate() && s[i + 1].isLowSurrogate()) {
            --n;
            ++i;
        }
    return int(n);
}

// A text literal as a number: optional sign, digits, optional fraction and exponent,
// surrounding blanks allowed. Empty converts to 0 as SQL Server does.
bool numberFromText(const QString &raw, QString *canon, bool *integral)
{
    const QString s = raw.trimmed();
    if (s.isEmpty()) {
        *canon = QStringLiteral("0");
        *integral = true;
        return true;
    }
    int i = 0;
    const int n = int(s.size());
    if (s[i] == QLatin1Char('+') || s[i] == QLatin1Char('-'))
        ++i;
    int digits = 0;
    while (i < n && s[i].isDigit() && s[i].unicode() < 128) {
        ++i;
        ++digits;
    }
    bool frac = false, exp = false;
    if (i < n && s[i] == QLatin1Char('.')) {
        frac = true;
        ++i;
        while (i < n && s[i].isDigit() && s[i].unicode() < 128) {
            ++i;
            ++digits;
        }
    }
    if (digits == 0)
        return false;
    if (i < n && (s[i] == QLatin1Char('e') || s[i] == QLatin1Char('E'))) {
        exp = true;
        ++i;
        if (i < n && (s[i] == QLatin1Char('+') || s[i] == QLatin1Char('-')))
            ++i;
        int ed = 0;
        while (i < n && s[i].isDigit() && s[i].unicode() < 128) {
            ++i;
            ++ed;
        }
        if (ed == 0)
            return false;
    }
    if (i != n)
        return false;
    QString c = s;
    if (c.startsWith(QLatin1Char('+')))
        c.remove(0, 1);
    *canon = c;
    *integral = !frac && !exp;
    return true;
}

int takeDigits(QStringView s, int &i, int minN, int maxN)
{
    int v = 0, k = 0;
    while (i < s.size() && k < maxN && s[i].unicode() >= '0' && s[i].unicode() <= '9') {
        v = v * 10 + (s[i].unicode() - '0');
        ++i;
        ++k;
    }
    return k >= minN ? v : -1;
}

// "yyyy-mm-dd", "yyyy/mm/dd", "yyyymmdd", optionally followed by " hh:mm[:ss[.fff]]"
// (or "T" instead of the blank). Empty is 1900-01-01 as in SQL Server.
bool dateTimeFromText(const QString &raw, QDateTime *out)
{
    const QString s = raw.trimmed();
    if (s.isEmpty()) {
        *out = QDateTime(QDate(1900, 1, 1), QTime(0, 0));
        return true;
    }
    int i = 0;
    int y = -1, m = -1, d = -1;
    if (s.size() >= 8 && s.size() <= 8 + 13 && s[4].isDigit()) {
        y = takeDigits(s, i, 4, 4);
        m = takeDigits(s, i, 2, 2);
        d = takeDigits(s, i, 2, 2);
    } else {
        y = takeDigits(s, i, 4, 4);
        if (y < 0 || i >= s.size() || (s[i] != QLatin1Char('-') && s[i] != QLatin1Char('/') && s[i] != QLatin1Char('.')))
            return false;
        const QChar sep = s[i++];
        m = takeDigits(s, i, 1, 2);
        if (m < 0 || i >= s.size() || s[i] != sep)
            return false;
        ++i;
        d = takeDigits(s, i, 1, 2);
    }
    if (y < 0 || m < 0 || d < 0)
        return false;
    const QDate date(y, m, d);
    if (!date.isValid())
        return false;
    QTime time(0, 0);
    if (i < s.size()) {
        if (s[i] != QLatin1Char(' ') && s[i] != QLatin1Char('T'))
            return false;
        while (i < s.size() && (s[i] == QLatin1Char(' ') || s[i] == QLatin1Char('T')))
            ++i;
        const int hh = takeDigits(s, i, 1, 2);
        if (hh < 0 || i >= s.size() || s[i] != QLatin1Char(':'))
            return false;
        ++i;
        const int mi = takeDigits(s, i, 2, 2);
        int ss = 0;
        if (mi < 0)
            return false;
        if (i < s.size() && s[i] == QLatin1Char(':')) {
            ++i;
            ss = takeDigits(s, i, 2, 2);
            if (ss < 0)
                return false;
            if (i < s.size() && s[i] == QLatin1Char('.')) {
                ++i;
                if (takeDigits(s, i, 1, 7) < 0)
                    return false;
            }
        }
        if (i != s.size())
            return false;
        time = QTime(hh, mi, ss);
        if (!time.isValid())
            return false;
    }
    *out = QDateTime(date, time);
    return true;
}

// A number token without exponent ("12", "0.17", ".5", "180.00") read without
// QString::toDouble, when its value takes one exact division: its digits, with the
// fraction's trailing zeros dropped, make a whole number below 10^15, and at most 22
// places follow the point. Both operands are then exact doubles and the division rounds
// to nearest, so the value is the double nearest to the text, as QString::toDouble
// answers it. Any other text answers false.
struct ShortNumber {
    double value = 0;
    int places = 0; // after the point, trailing zeros dropped
    int whole = 0;  // digits before the point, leading zeros dropped
};

bool shortNumber(QStringView digits, bool negative, ShortNumber *out)
{
    constexpr qint64 kLimit = 1000000000000000; // 10^15
    static constexpr double kPowers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                         1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    qint64 m = 0;
    int places = 0, zeros = 0;
    bool point = false;
    out->whole = 0;
    for (const QChar ch : digits) {
        const char16_t c = ch.unicode();
        if (c == '.' && !point) {
            point = true;
            continue;
        }
        if (c < '0' || c > '9')
            return false;
        if (point && c == '0') {
            ++zeros;
            continue;
        }
        for (; zeros > 0; --zeros, ++places)
            if ((m *= 10) >= kLimit)
                return false;
        m = m * 10 + (c - '0');
        if (m >= kLimit)
            return false;
        if (point)
            ++places;
        else if (m > 0)
            ++out->whole;
    }
    if (places >= int(std::size(kPowers)))
        return false;
    const double v = double(m) / kPowers[places];
    out->value = negative ? -v : v;
    out->places = places;
    return true;
}

// A whole number token of at most 18 digits, which a qlonglong always holds.
bool shortInteger(QStringView digits, bool negative, qlonglong *out)
{
    if (digits.isEmpty() || digits.size() > 18)
        return false;
    qlonglong v = 0;
    for (const QChar ch : digits) {
        const char16_t c = ch.unicode();
        if (c < '0' || c > '9')
            return false;
        v = v * 10 + (c - '0');
    }
    *out = negative ? -v : v;
    return true;
}

// The marker of parameter idx; the first ones are made once and shared.
QString markerOf(int idx)
{
    static const QList<QString> shared = [] {
        QList<QString> out;
        for (int k = 0; k < 256; ++k)
            out << QString(QChar(char16_t(kMarkerBase + k)));
        return out;
    }();
    return idx < shared.size() ? shared.at(idx) : QString(QChar(char16_t(kMarkerBase + idx)));
}

// An ASCII name in lower case, in one allocation.
QString lowerName(QStringView v)
{
    QString out(v.size(), Qt::Uninitialized);
    char16_t *p = reinterpret_cast<char16_t *>(out.data());
    for (qsizetype i = 0; i < v.size(); ++i) {
        const char16_t c = v[i].unicode();
        p[i] = (c >= 'A' && c <= 'Z') ? char16_t(c + 32) : c;
    }
    return out;
}

} // namespace

T fromValueType(ValueType v)
{
    switch (v) {
    case ValueType::Integer: return T::Int;
    case ValueType::Decimal: return T::Dec;
    case ValueType::Float: return T::Flt;
    case ValueType::Text: return T::Text;
    case ValueType::DateTime: return T::DT;
    case ValueType::Date: return T::Date;
    case ValueType::Boolean: return T::Bool;
    case ValueType::Bytes: return T::Bytes;
    default: return T::Any;
    }
}

QString nameAsWritten(const QString &name)
{
    if (!isSafeName(name))
        return QString();
    if (isPlainName(name) && !isReserved(name))
        return name;
    return QLatin1Char('"') + name + QLatin1Char('"');
}

QString renderIdent(const db::Dialect &d, const QString &name)
{
    if (!isSafeName(name))
        refuse(QStringLiteral("unsupported name '%1'").arg(shortName(name)));
    if (isPlainName(name) && !isReserved(name))
        return name;
    return d.quoteIdent(name);
}

// ------------------------------------------------------------------ renderer

Renderer::Renderer(const Catalogue &cat, const db::Dialect &d, QStringView text, const Lexed &lx, const Ast &ast)
    : m_cat(cat), m_d(d), m_pg(d.isPostgres()), m_text(text), m_lx(lx), m_ast(ast)
{
    m_types.resize(ast.nodes.size());
    m_colInfo.resize(ast.nodes.size());
    m_colRender.resize(ast.nodes.size());
    m_fromRender.resize(ast.froms.size());
    m_fromRows.resize(ast.froms.size());
}

void Renderer::pushLevel() { m_levels.append(QVector<RelInfo>()); }
void Renderer::popLevel() { m_levels.removeLast(); }

void Renderer::addRelation(const RelInfo &r)
{
    if (m_levels.isEmpty())
        pushLevel();
    for (const RelInfo &o : m_levels.last())
        if (o.exposed == r.exposed)
            refuse(QStringLiteral("alias '%1' used twice").arg(shortName(r.exposed)));
    m_levels.last().append(r);
}

void Renderer::addScope(const Scope &scope)
{
    pushLevel();
    for (const Relation &rel : scope) {
        RelInfo r;
        r.tableLower = rel.table.toLower();
        if (!rel.table.isEmpty()) {
            r.table = m_cat.table(rel.table);
            if (!r.table)
                refuse(QStringLiteral("unknown table '%1' in scope").arg(shortName(rel.table)));
        } else if (rel.alias.isEmpty()) {
            refuse(QStringLiteral("a relation in scope needs an alias or a table"));
        }
        r.extra = &rel.extraColumns;
        r.columnsAs = &rel.columnsAs;
        const QString alias = rel.alias.toLower();
        r.exposed = alias.isEmpty() ? r.tableLower : alias;
        r.qual = renderIdent(m_d, alias.isEmpty() || (rel.qualifyByTable && r.table) ? r.table->name : alias);
        addRelation(r);
    }
}

void Renderer::addTableUnqualified(const Catalogue::Table *t)
{
    pushLevel();
    RelInfo r;
    r.table = t;
    r.tableLower = t->name.toLower();
    r.exposed = r.tableLower;
    addRelation(r);
}

bool Renderer::isLiteral(int n) const
{
    const Node &x = m_ast.nodes[n];
    switch (x.kind) {
    case NK::Lit: return true;
    case NK::Paren: return isLiteral(x.a);
    case NK::Neg: {
        const Node &y = m_ast.nodes[x.a];
        return y.kind == NK::Lit && m_lx.toks[y.tok].kind == Tk::Number;
    }
    default: return false;
    }
}

T Renderer::requireValue(int n)
{
    const T t = analyse(n);
    if (t == T::Pred)
        refuseAt(QStringLiteral("condition where a value is expected"), m_lx.toks[m_ast.nodes[n].tok].pos);
    return t;
}

void Renderer::requirePred(int n)
{
    if (analyse(n) != T::Pred)
        refuseAt(QStringLiteral("value where a condition is expected"), m_lx.toks[m_ast.nodes[n].tok].pos);
}

Renderer::Resolved Renderer::resolve(int n)
{
    const Node &x = m_ast.nodes[n];
    const Token &nt = m_lx.toks[x.tok];
    const QString name = lowerName(m_text.mid(nt.pos, nt.len));
    QString qual;
    if (x.qtok >= 0) {
        const Token &qt = m_lx.toks[x.qtok];
        qual = lowerName(m_text.mid(qt.pos, qt.len));
    }
    // A column of the relation with its name as the gate writes it ("" for the
    // statement's computed columns, written through renderIdent).
    struct Hit {
        const Column *col = nullptr;
        QString written;
        bool denied = false;
    };
    auto lookup = [&](const RelInfo &r) -> Hit {
        if (r.table) {
            const auto it = r.table->index.constFind(name);
            if (it != r.table->index.constEnd())
                return {&r.table->columns.at(*it), r.table->rendered.at(*it), r.table->deniedColumns.at(*it)};
        }
        if (r.extra)
            for (const Column &c : *r.extra)
                if (c.name.compare(name, Qt::CaseInsensitive) == 0)
                    return {&c, QString(), m_cat.isColumnDenied(r.tableLower, name)};
        return {};
    };
    auto finish = [&](const RelInfo &r, const Hit &h, int lv) {
        if (r.table ? r.table->denied : (!r.tableLower.isEmpty() && m_cat.isTableDenied(r.tableLower)))
            refuseAt(QStringLiteral("denied table '%1'").arg(shortName(r.tableLower)), nt.pos);
        // The column is written qualified by r's name: a subquery between here and r
        // that names one of its tables so (a table written as an alias the fragment
        // does not use, "a" for the table itself) would take the column for its own.
        for (int up = lv + 1; up < int(m_levels.size()) && !r.qual.isEmpty(); ++up)
            for (const RelInfo &inner : m_levels[up])
                if (inner.qual == r.qual)
                    refuseAt(QStringLiteral("subquery name '%1' hides the column's table").arg(shortName(inner.exposed)),
                             nt.pos);
        if (h.denied)
            refuseAt(QStringLiteral("denied column '%1'").arg(shortName(name)), nt.pos);
        if (m_withheld && !r.tableLower.isEmpty() && (*m_withheld)(r.tableLower, h.col->name.toLower()))
            refuseAt(QStringLiteral("withheld column '%1'").arg(shortName(name)), nt.pos);
        Resolved res;
        res.col = h.col;
        res.tableLower = r.tableLower;
        if (r.columnsAs) {
            const auto as = r.columnsAs->constFind(h.col->name.toLower());
            if (as != r.columnsAs->constEnd()) {
                res.render = QLatin1Char('(') + *as + QLatin1Char(')');
                return res;
            }
        }
        const QString col = h.written.isEmpty() ? renderIdent(m_d, h.col->name) : h.written;
        res.render = r.qual.isEmpty() ? col : r.qual + QLatin1Char('.') + col;
        return res;
    };
    for (int lv = int(m_levels.size()) - 1; lv >= 0; --lv) {
        const auto &level = m_levels[lv];
        if (!qual.isEmpty()) {
            for (const RelInfo &r : level) {
                if (r.exposed != qual)
                    continue;
                const Hit h = lookup(r);
                if (!h.col)
                    refuseAt(QStringLiteral("unknown column '%1.%2'").arg(shortName(qual), shortName(name)), nt.pos);
                return finish(r, h, lv);
            }
            continue;
        }
        const RelInfo *found = nullptr;
        Hit fh;
        for (const RelInfo &r : level) {
            const Hit h = lookup(r);
            if (h.col) {
                if (found)
                    refuseAt(QStringLiteral("ambiguous column '%1'").arg(shortName(name)), nt.pos);
                found = &r;
                fh = h;
            }
        }
        if (found)
            return finish(*found, fh, lv);
    }
    if (!qual.isEmpty())
        refuseAt(QStringLiteral("unknown alias '%1'").arg(shortName(qual)), m_lx.toks[x.qtok].pos);
    refuseAt(QStringLiteral("unknown column '%1'").arg(shortName(name)), nt.pos);
}

bool Renderer::comparable(T a, T b, bool la, bool lb, int) const
{
    if (a == T::Pred || b == T::Pred || a == T::Bytes || b == T::Bytes)
        return false;
    if (a == T::Null || b == T::Null || a == T::Any || b == T::Any)
        return true;
    if (isNumeric(a) && isNumeric(b))
        return true;
    if (a == T::Text && b == T::Text)
        return true;
    if (isDateish(a) && isDateish(b))
        return true;
    if ((isDateish(a) && b == T::Text) || (isDateish(b) && a == T::Text))
        return true;
    if ((isNumeric(a) && b == T::Text) || (isNumeric(b) && a == T::Text))
        return true;
    if (isDateish(a) && b == T::Int && lb)
        return true;
    if (isDateish(b) && a == T::Int && la)
        return true;
    return false;
}

void Renderer::checkComparable(int a, int b, int pos)
{
    if (!comparable(m_types[a], m_types[b], isLiteral(a), isLiteral(b), -1))
        refuseAt(QStringLiteral("values of different kinds compared"), pos);
}

T Renderer::analyse(int n)
{
    const Node &x = m_ast.nodes[n];
    const int pos = x.tok >= 0 ? m_lx.toks[x.tok].pos : 0;
    T t = T::Any;
    switch (x.kind) {
    case NK::Lit: {
        const Token &tk = m_lx.toks[x.tok];
        t = tk.kind == Tk::String ? T::Text : (tk.exponent ? T::Flt : tk.decimal ? T::Dec : T::Int);
        break;
    }
    case NK::Null:
        t = T::Null;
        break;
    case NK::Star:
        refuseAt(QStringLiteral("'*' is allowed only in count(*) and select *"), pos);
    case NK::Col: {
        const Resolved r = resolve(n);
        m_colInfo[n] = r.col;
        m_colRender[n] = r.render;
        t = fromValueType(r.col->type);
        break;
    }
    case NK::Paren:
        t = analyse(x.a);
        break;
    case NK::Neg: {
        const T a = requireValue(x.a);
        if (!(isNumeric(a) || a == T::Null || a == T::Any))
            refuseAt(QStringLiteral("minus before something that is not a number"), pos);
        t = a == T::Bool ? T::Int : a;
        break;
    }
    case NK::Arith: {
        const T a = requireValue(x.a);
        const T b = requireValue(x.b);
        const bool la = isLiteral(x.a), lb = isLiteral(x.b);
        auto open = [](T v) { return v == T::Null || v == T::Any; };
        auto numberish = [&](T v, bool lit) { return isNumeric(v) || open(v) || (v == T::Text && lit); };
        auto rank = [](T v) { return v == T::Flt ? 3 : v == T::Dec ? 2 : 1; };
        if (x.op == OpAdd && (a == T::Text || b == T::Text)
            && (a == T::Text || open(a)) && (b == T::Text || open(b))) {
            t = T::Text; // string concatenation
        } else if ((x.op == OpAdd || x.op == OpSub) && isDateish(a) && (b == T::Int || b == T::Dec || open(b))) {
            t = T::DT; // date plus or minus days
        } else if (x.op == OpAdd && isDateish(b) && (a == T::Int || a == T::Dec || open(a))) {
            t = T::DT;
        } else if (numberish(a, la) && numberish(b, lb) && !(a == T::Text && b == T::Text)
                   && !(a == T::Text && !isNumeric(b)) && !(b == T::Text && !isNumeric(a))) {
            const int r = std::max(isNumeric(a) ? rank(a) : 1, isNumeric(b) ? rank(b) : 1);
            t = r == 3 ? T::Flt : r == 2 ? T::Dec : T::Int;
            // SQLite's % takes the whole part of each operand and PostgreSQL's keeps the
            // fraction (or has none for floats): only whole numbers answer alike.
            if (x.op == OpMod && t != T::Int)
                refuseAt(QStringLiteral("'%' on numbers that are not whole"), pos);
        } else {
            refuseAt(QStringLiteral("operator on values of different kinds"), pos);
        }
        break;
    }
    case NK::Cmp:
        requireValue(x.a);
        requireValue(x.b);
        checkComparable(x.a, x.b, pos);
        t = T::Pred;
        break;
    case NK::And:
    case NK::Or:
        for (int k = 0; k < x.count; ++k)
            requirePred(m_ast.lists[x.list + k]);
        t = T::Pred;
        break;
    case NK::Not:
        requirePred(x.a);
        t = T::Pred;
        break;
    case NK::Like: {
        const T a = requireValue(x.a);
        const T b = requireValue(x.b);
        if (a == T::Bytes || b == T::Bytes)
            refuseAt(QStringLiteral("like on binary data"), pos);
        if (x.c >= 0) {
            const Node &e = m_ast.nodes[x.c];
            if (e.kind != NK::Lit || m_lx.toks[e.tok].kind != Tk::String || m_lx.strings[m_lx.toks[e.tok].str].size() != 1)
                refuseAt(QStringLiteral("escape must be one quoted character"), pos);
            analyse(x.c);
        }
        t = T::Pred;
        break;
    }
    case NK::Between:
        requireValue(x.a);
        requireValue(x.b);
        requireValue(x.c);
        checkComparable(x.a, x.b, pos);
        checkComparable(x.a, x.c, pos);
        t = T::Pred;
        break;
    case NK::InList:
        requireValue(x.a);
        for (int k = 0; k < x.count; ++k) {
            const int item = m_ast.lists[x.list + k];
            requireValue(item);
            checkComparable(x.a, item, pos);
        }
        t = T::Pred;
        break;
    case NK::InSelect: {
        requireValue(x.a);
        T item = T::Any;
        analyseSelect(x.sel, 1, &item);
        const int itemNode = m_ast.selects[x.sel].item;
        if (!comparable(m_types[x.a], item, isLiteral(x.a), isLiteral(itemNode), -1))
            refuseAt(QStringLiteral("values of different kinds compared"), pos);
        t = T::Pred;
        break;
    }
    case NK::IsNull: {
        const T a = requireValue(x.a);
        Q_UNUSED(a);
        t = T::Pred;
        break;
    }
    case NK::Exists:
        analyseSelect(x.sel, 0, nullptr);
        t = T::Pred;
        break;
    case NK::Scalar: {
        T item = T::Any;
        analyseSelect(x.sel, 2, &item);
        t = item;
        break;
    }
    case NK::Func:
        t = analyseFunc(n);
        break;
    }
    m_types[n] = t;
    return t;
}

void Renderer::analyseSelect(int s, int form, T *itemType)
{
    const Select &sel = m_ast.selects[s];
    if (!m_subqueries)
        refuseAt(QStringLiteral("subquery not allowed here"), sel.pos);
    pushLevel();
    for (int k = 0; k < sel.fromCount; ++k) {
        const FromItem &f = m_ast.froms[sel.from + k];
        const Token &tt = m_lx.toks[f.tableTok];
        const QString lower = lowerName(m_text.mid(tt.pos, tt.len));
        const Catalogue::Table *table = m_cat.table(lower);
        if (!table)
            refuseAt(QStringLiteral("unknown table '%1'").arg(shortName(lower)), tt.pos);
        if (table->denied)
            refuseAt(QStringLiteral("denied table '%1'").arg(shortName(lower)), tt.pos);
        RelInfo r;
        r.table = table;
        r.tableLower = lower;
        QString alias;
        if (f.aliasTok >= 0) {
            const Token &at = m_lx.toks[f.aliasTok];
            alias = lowerName(m_text.mid(at.pos, at.len));
        }
        r.exposed = alias.isEmpty() ? lower : alias;
        r.qual = renderIdent(m_d, alias.isEmpty() ? table->name : alias);
        m_fromRender[sel.from + k] = alias.isEmpty() ? renderIdent(m_d, table->name)
                                                     : renderIdent(m_d, table->name) + QLatin1Char(' ') + r.qual;
        addRelation(r);
        if (m_subqueryRows)
            m_fromRows[sel.from + k] = m_subqueryRows(*table, r.qual);
        if (f.on >= 0)
            requirePred(f.on);
    }
    if (sel.where >= 0)
        requirePred(sel.where);
    const int pos = sel.pos;
    switch (form) {
    case 0: // exists: the select list is not used; it is still checked
        if (!sel.star)
            requireValue(sel.item);
        break;
    case 1: // in (select col ...)
        if (sel.star)
            refuseAt(QStringLiteral("select * in an in-subquery"), pos);
        *itemType = requireValue(sel.item);
        break;
    default: { // scalar: one aggregate
        if (sel.star)
            refuseAt(QStringLiteral("select * in a scalar subquery"), pos);
        const Node &it = m_ast.nodes[sel.item];
        if (it.kind != NK::Func || it.fn < FnCount)
            refuseAt(QStringLiteral("a scalar subquery must select count, max, min, sum or avg"), pos);
        ++m_aggAllowed;
        *itemType = requireValue(sel.item);
        --m_aggAllowed;
        break;
    }
    }
    popLevel();
}

T Renderer::analyseFunc(int n)
{
    const Node &x = m_ast.nodes[n];
    const Token &nt = m_lx.toks[x.tok];
    const int pos = nt.pos;
    const QString name = lowerName(m_text.mid(nt.pos, nt.len));
    auto arg = [&](int k) { return m_ast.lists[x.list + k]; };
    auto need = [&](int lo, int hi) {
        if (x.count < lo || x.count > hi)
            refuseAt(QStringLiteral("wrong number of arguments to %1").arg(shortName(name)), pos);
    };
    auto dateLike = [&](int a) {
        const T t = requireValue(a);
        if (!(isDateish(t) || t == T::Text || t == T::Null || t == T::Any || (t == T::Int && isLiteral(a))))
            refuseAt(QStringLiteral("%1 needs a date").arg(name), pos);
    };
    auto numberLike = [&](int a) {
        const T t = requireValue(a);
        if (!(isNumeric(t) || t == T::Null || t == T::Any || (t == T::Text && isLiteral(a))))
            refuseAt(QStringLiteral("%1 needs a number").arg(name), pos);
        return t;
    };
    auto anyValue = [&](int a) {
        const T t = requireValue(a);
        if (t == T::Bytes)
            refuseAt(QStringLiteral("%1 on binary data").arg(name), pos);
        return t;
    };
    if (x.fn >= FnCount && !m_aggAllowed)
        refuseAt(QStringLiteral("aggregate %1 outside a scalar subquery").arg(name), pos);
    switch (x.fn) {
    case FnGetdate:
        need(0, 0);
        return T::DT;
    case FnConvert: {
        need(1, 1);
        const T t = anyValue(arg(0));
        if (x.num2 >= 0) {
            static const int styles[] = {8, 20, 23, 108, 112, 120};
            if (isDateish(t)) {
                if (std::find(std::begin(styles), std::end(styles), x.num2) == std::end(styles))
                    refuseAt(QStringLiteral("convert style %1 not supported").arg(x.num2), pos);
            } else if (!(t == T::Text || t == T::Null || t == T::Any)) {
                refuseAt(QStringLiteral("convert style only for dates"), pos);
            }
        } else if (isDateish(t)) {
            refuseAt(QStringLiteral("convert of a date needs a style (20, 23, 120 ...)"), pos);
        }
        return T::Text;
    }
    case FnDatediff:
        need(2, 2);
        dateLike(arg(0));
        dateLike(arg(1));
        return T::Int;
    case FnDateadd:
        need(2, 2);
        numberLike(arg(0));
        dateLike(arg(1));
        return T::DT;
    case FnIsnull: {
        need(2, 2);
        const T a = anyValue(arg(0));
        const T b = anyValue(arg(1));
        if (!comparable(a, b, isLiteral(arg(0)), isLiteral(arg(1)), -1)
            || (isDateish(a) != isDateish(b) && a != T::Null && b != T::Null && a != T::Any && b != T::Any
                && !(isLiteral(arg(1)) || isLiteral(arg(0))))
            || (((isNumeric(a) && b == T::Text) || (isNumeric(b) && a == T::Text)) && !isLiteral(arg(0)) && !isLiteral(arg(1))))
            refuseAt(QStringLiteral("isnull of values of different kinds"), pos);
        return a == T::Null ? b : (isLiteral(arg(0)) && b != T::Null ? b : a);
    }
    case FnLen:
        need(1, 1);
        anyValue(arg(0));
        return T::Int;
    case FnSubstring:
        need(3, 3);
        anyValue(arg(0));
        numberLike(arg(1));
        numberLike(arg(2));
        return T::Text;
    case FnCharindex:
        need(2, 2);
        anyValue(arg(0));
        anyValue(arg(1));
        return T::Int;
    case FnMonth:
    case FnYear:
    case FnDay:
        need(1, 1);
        dateLike(arg(0));
        return T::Int;
    case FnUpper:
    case FnLower:
    case FnLtrim:
    case FnRtrim:
        need(1, 1);
        anyValue(arg(0));
        return T::Text;
    case FnAbs: {
        need(1, 1);
        const T t = numberLike(arg(0));
        return t == T::Text || t == T::Bool ? T::Dec : t;
    }
    case FnCount: {
        need(1, 1);
        --m_aggAllowed;
        if (m_ast.nodes[arg(0)].kind != NK::Star)
            anyValue(arg(0));
        ++m_aggAllowed;
        return T::Int;
    }
    case FnMax:
    case FnMin:
    case FnSum:
    case FnAvg: {
        need(1, 1);
        --m_aggAllowed;
        const T t = x.fn == FnMax || x.fn == FnMin ? anyValue(arg(0)) : numberLike(arg(0));
        ++m_aggAllowed;
        if (x.fn == FnAvg)
            return t == T::Flt ? T::Flt : T::Dec;
        if (x.fn == FnSum)
            return t == T::Bool ? T::Int : (t == T::Text ? T::Dec : t);
        return t;
    }
    default: {
        const DbFunction *f = m_cat.function(name);
        if (!f)
            refuseAt(QStringLiteral("function '%1' not allowed").arg(shortName(name)), pos);
        if (x.count < f->minArgs || x.count > f->maxArgs)
            refuseAt(QStringLiteral("wrong number of arguments to %1").arg(shortName(name)), pos);
        for (int k = 0; k < x.count; ++k)
            anyValue(arg(k));
        if (f->rowArgument >= 0 && m_ast.nodes[unwrapped(arg(f->rowArgument))].kind != NK::Col)
            refuseAt(QStringLiteral("argument %1 of %2 must be a column").arg(f->rowArgument + 1).arg(shortName(name)),
                     pos);
        return fromValueType(f->result);
    }
    }
}

// ------------------------------------------------------------------ emission

QString Renderer::param(const QVariant &v, T t)
{
    const int idx = int(m_params.size());
    if (idx >= kMaxParams)
        refuse(QStringLiteral("too many literals"));
    QVariant value = v;
    // An empty text is a text, not NULL (a default-constructed QString binds as NULL).
    if (value.typeId() == QMetaType::QString && value.toString().isNull())
        value = QVariant(QStringLiteral(""));
    if (!m_pg) {
        if (t == T::Dec)
            value = v.toString().toDouble();
        else if (t == T::Bool)
            value = v.toBool() ? 1 : 0;
    } else if (t == T::Bool) {
        value = v.toBool();
    }
    m_params.append(std::move(value));
    const QString marker = markerOf(idx);
    if (!m_pg)
        return marker;
    return QStringLiteral("cast(") + marker + QStringLiteral(" as ") + QLatin1String(pgTypeOf(t)) + QLatin1Char(')');
}

bool Renderer::isSerial(int n) const
{
    n = unwrapped(n);
    const Node &x = m_ast.nodes[n];
    if (x.kind == NK::Col) {
        const Column *col = m_colInfo.value(n);
        return col && col->serial;
    }
    if (x.kind != NK::Func || x.fn != FnUdf)
        return false;
    const Token &nt = m_lx.toks[x.tok];
    const DbFunction *f = m_cat.function(m_text.mid(nt.pos, nt.len).toString().toLower());
    return f && f->serial;
}

bool Renderer::foldedSerial(int n, bool pattern, QChar escape, QString *out) const
{
    n = unwrapped(n);
    const Node &x = m_ast.nodes[n];
    if (x.kind != NK::Lit || m_lx.toks[x.tok].kind != Tk::String)
        return false;
    const QString &typed = m_lx.strings[m_lx.toks[x.tok].str];
    QString folded = pattern ? halfWidthSerial(typed) : keptSerial(typed);
    if (pattern)
        for (qsizetype i = 0; i < folded.size(); ++i)
            if (folded.at(i) != typed.at(i) &&
                (folded.at(i) == QLatin1Char('%') || folded.at(i) == QLatin1Char('_') || folded.at(i) == escape))
                folded[i] = typed.at(i);
    if (folded == typed)
        return false;
    *out = folded;
    return true;
}

QString Renderer::genLiteral(int n, T target)
{
    const Node &x = m_ast.nodes[n];
    if (x.kind == NK::Paren)
        return QLatin1Char('(') + genLiteral(x.a, target) + QLatin1Char(')');
    bool negative = false;
    int lit = n;
    if (x.kind == NK::Neg) {
        negative = true;
        lit = x.a;
    }
    const Token &tk = m_lx.toks[m_ast.nodes[lit].tok];
    const int pos = tk.pos;
    if (target == T::Pred || target == T::Null || target == T::Any || target == T::Bytes) {
        if (target == T::Bytes)
            refuseAt(QStringLiteral("literal for binary data"), pos);
        target = T::Any;
    }
    if (tk.kind == Tk::String) {
        const QString &s = m_lx.strings[tk.str];
        switch (target) {
        case T::Int:
        case T::Dec:
        case T::Flt:
        case T::Bool: {
            QString canon;
            bool integral = false;
            if (!numberFromText(s, &canon, &integral))
                refuseValue(QStringLiteral("text literal is not a number"), pos, false);
            if (target == T::Bool) {
                if (canon != QLatin1String("0") && canon != QLatin1String("1"))
                    refuseValue(QStringLiteral("text literal is not 0 or 1"), pos, false);
                return param(canon == QLatin1String("1"), T::Bool);
            }
            if (target == T::Int) {
                if (!integral)
                    refuseValue(QStringLiteral("text literal is not a whole number"), pos, false);
                bool ok = false;
                const qlonglong v = canon.toLongLong(&ok);
                if (!ok)
                    return param(canon, T::Dec);
                return param(v, T::Int);
            }
            if (!std::isfinite(canon.toDouble()))
                refuseOutOfRange(pos, tk.len);
            if (target == T::Flt)
                return param(canon.toDouble(), T::Flt);
            return param(canon, T::Dec);
        }
        case T::DT:
        case T::Date: {
            QDateTime dt;
            if (!dateTimeFromText(s, &dt))
                refuseValue(QStringLiteral("text literal is not a date"), pos, true);
            if (target == T::Date)
                return param(dateText(dt.date()), T::Date);
            return param(dateTimeText(dt), T::DT);
        }
        default:
            return param(s, T::Text);
        }
    }
    // A number. Most are short and go straight to their value; the rest read their text.
    const T natural = tk.exponent ? T::Flt : tk.decimal ? T::Dec : T::Int;
    const QStringView digits = m_text.mid(tk.pos, tk.len);
    auto numberText = [&]() -> QString {
        return (negative ? QStringLiteral("-") : QString()) +
               (digits.startsWith(u'.') ? QStringLiteral("0") : QString()) + digits;
    };
    if (target != T::Text && !isDateish(target) && target != T::Bool) {
        qlonglong whole = 0;
        ShortNumber number;
        if (natural == T::Int && shortInteger(digits, negative, &whole))
            return param(whole, T::Int);
        // A short decimal is finite: PostgreSQL takes its text as it is.
        if (natural == T::Dec && shortNumber(digits, negative, &number))
            return m_pg ? param(numberText(), T::Dec) : param(number.value, T::Flt);
    }
    const QString text = numberText();
    switch (target) {
    case T::Text:
        return param(text, T::Text);
    case T::DT:
    case T::Date: {
        bool ok = false;
        const qlonglong days = text.toLongLong(&ok);
        // SQL Server's days from 1900-01-01, up to 9999-12-31: a later day has no date
        // text of four digits, and SQLite would compare its text as sorting before all.
        constexpr qlonglong kLastDay = 2958463;
        if (natural != T::Int || !ok || days < -100000 || days > kLastDay)
            refuseValue(QStringLiteral("number where a date is expected"), pos, true);
        const QDate d = QDate(1900, 1, 1).addDays(days);
        if (target == T::Date)
            return param(dateText(d), T::Date);
        return param(dateTimeText(QDateTime(d, QTime(0, 0))), T::DT);
    }
    case T::Bool:
        if (natural == T::Int && (text == QLatin1String("0") || text == QLatin1String("1")))
            return param(text == QLatin1String("1"), T::Bool);
        break;
    default:
        break;
    }
    if (natural == T::Int) {
        bool ok = false;
        const qlonglong v = text.toLongLong(&ok);
        if (ok)
            return param(v, T::Int);
        if (!std::isfinite(text.toDouble()))
            refuseOutOfRange(pos, tk.len);
        return param(text, T::Dec);
    }
    if (natural == T::Flt) {
        const double v = text.toDouble();
        if (!std::isfinite(v))
            refuseOutOfRange(pos, tk.len);
        return param(v, T::Flt);
    }
    const double value = text.toDouble();
    if (!std::isfinite(value))
        refuseOutOfRange(pos, tk.len);
    // SQLite binds a decimal as the double of its text: that double is at hand.
    return m_pg ? param(text, T::Dec) : param(value, T::Flt);
}

QString Renderer::toDateExpr(const QString &x, T target) const
{
    if (m_pg)
        return QStringLiteral("cast(") + x + (target == T::Date ? QStringLiteral(" as date)") : QStringLiteral(" as timestamp)"));
    return (target == T::Date ? QStringLiteral("date(") : QStringLiteral("datetime(")) + x + QLatin1Char(')');
}

QString Renderer::textify(int n)
{
    if (isLiteral(n))
        return gen(n, T::Text);
    const QString s = gen(n);
    switch (m_types[n]) {
    case T::DT: return m_d.formatDate(s, 20);
    case T::Date: return m_d.formatDate(s, 23);
    case T::Dec: {
        // A decimal column's text shows its places ("100.50"), as PostgreSQL's numeric
        // and SQL Server write it; SQLite keeps such a value as a double or an integer,
        // whose text drops them ("100.5", "20").
        const int c = unwrapped(n);
        const Column *col = m_ast.nodes[c].kind == NK::Col ? m_colInfo.value(c) : nullptr;
        if (!m_pg && col && col->scale >= 0 && col->scale <= 18)
            return QStringLiteral("(case when ") + s + QStringLiteral(" is null then null else printf('%.") +
                   QString::number(col->scale) + QStringLiteral("f', ") + s + QStringLiteral(") end)");
        // A computed decimal shows the places of its exact value ("201.00" for an amount
        // times 2, "0.00" for isnull(amount, 0)), as SQL Server writes it: SQLite's double
        // dropped them ("201.0") and PostgreSQL's coalesce took the places of the value
        // it chose ("0").
        if (const int places = decimalScale(n); !col && places >= 0 && places <= kMaxTextPlaces) {
            if (m_pg)
                return QStringLiteral("(round((") + s + QStringLiteral(")::numeric, ") + QString::number(places) +
                       QStringLiteral("))::text");
            return QStringLiteral("(select case when v is null then null else printf('%.") + QString::number(places) +
                   QStringLiteral("f', v) end from (select (") + s + QStringLiteral(") as v))");
        }
        return m_d.toText(s);
    }
    case T::Int:
    case T::Flt:
    case T::Bool: return m_d.toText(s);
    default: return s;
    }
}

QString Renderer::dateArg(int n)
{
    if (isLiteral(n))
        return gen(n, T::DT);
    if (m_types[n] == T::Text && !dateOwnText(n))
        return knownDate(n, T::DT, QStringLiteral("where a date is expected"));
    return gen(n);
}

T Renderer::domainOf(const int *nodes, int count) const
{
    // The type that values compared with each other are brought to: literals follow
    // the expressions; a text expression compared with a date is read as a date, one
    // compared with a number as a number.
    T acc = T::Any;
    for (int k = 0; k < count; ++k) {
        const int n = nodes[k];
        if (isLiteral(n))
            continue;
        const T t = m_types[n];
        if (t == T::Null || t == T::Any)
            continue;
        if (acc == T::Any) {
            acc = t;
        } else if (isDateish(acc) || isDateish(t)) {
            if (isDateish(acc) && isDateish(t))
                acc = (acc == T::DT || t == T::DT) ? T::DT : T::Date;
            else if (isDateish(t))
                acc = t;
        } else if (acc == T::Text && isNumeric(t)) {
            acc = t;
        }
    }
    return acc;
}

QString Renderer::genAgainst(int n, T domain)
{
    if (isLiteral(n))
        return genLiteral(n, domain);
    const T t = m_types[n];
    if (isDateish(domain) && t == T::Text && !dateOwnText(n))
        return knownDate(n, domain, QStringLiteral("compared with a date"));
    QString s = gen(n);
    if (isDateish(domain)) {
        if (t == T::Text || (!m_pg && isDateish(t) && t != domain))
            s = toDateExpr(s, domain);
    } else if (isNumeric(domain) && t == T::Text) {
        s = QStringLiteral("cast(") + s + QStringLiteral(" as numeric)");
    } else if (!m_pg && isNumeric(domain) && t == T::Dec) {
        // SQLite reckons decimals as doubles: an amount times 1.1 is 110.55000000000001
        // and a sum of 0.10 and 0.20 is 0.30000000000000004, where SQL Server's and
        // PostgreSQL's decimals hold 110.550 and 0.30 exactly. A computed decimal whose
        // exact value has a known number of places is compared at those places.
        const int c = unwrapped(n);
        const int places = m_ast.nodes[c].kind == NK::Col ? -1 : decimalScale(n);
        if (places >= 0 && places <= kMaxTextPlaces)
            s = QStringLiteral("round(") + s + QStringLiteral(", ") + QString::number(places) + QLatin1Char(')');
    }
    return s;
}

// The places after the point of a number expression's exact value, as SQL Server's and
// PostgreSQL's decimals keep them: none for a whole number, a decimal column's scale, a
// literal's places as written (1.10 has two), the larger of a sum's or a difference's
// terms, the total of a product's factors, those of the value under a minus, abs, isnull
// (the larger of its two), or the max, min or sum of a scalar subquery; -1 when not known
// (a quotient, a float, an average).
int Renderer::decimalScale(int n) const
{
    const Node &x = m_ast.nodes[n];
    if (isLiteral(n)) {
        bool negative = false;
        const Token &tk = literalToken(n, &negative);
        QString digits;
        if (tk.kind == Tk::Number && !tk.exponent)
            digits = m_text.mid(tk.pos, tk.len).toString();
        else if (tk.kind == Tk::String)
            digits = m_lx.strings[tk.str].trimmed();
        // Digits with at most one point, a sign before them.
        qsizetype point = -1, k = 0;
        if (k < digits.size() && (digits[k] == u'+' || digits[k] == u'-'))
            ++k;
        if (k == digits.size())
            return -1;
        for (; k < digits.size(); ++k) {
            if (digits[k] == u'.' && point < 0)
                point = k;
            else if (digits[k] < u'0' || digits[k] > u'9')
                return -1;
        }
        return point < 0 ? 0 : int(digits.size() - point - 1);
    }
    const T t = m_types[n];
    if (t == T::Int || t == T::Bool)
        return 0;
    if (t != T::Dec)
        return -1;
    switch (x.kind) {
    case NK::Col: {
        const Column *col = m_colInfo.value(n);
        return col && col->scale >= 0 ? col->scale : -1;
    }
    case NK::Paren:
    case NK::Neg:
        return decimalScale(x.a);
    case NK::Arith: {
        const int a = decimalScale(x.a), b = decimalScale(x.b);
        if (a < 0 || b < 0)
            return -1;
        if (x.op == OpAdd || x.op == OpSub)
            return std::max(a, b);
        return x.op == OpMul ? a + b : -1;
    }
    case NK::Scalar:
        return decimalScale(m_ast.selects[x.sel].item);
    case NK::Func: {
        const auto arg = [&](int k) { return m_ast.lists[x.list + k]; };
        switch (x.fn) {
        case FnAbs:
        case FnMax:
        case FnMin:
        case FnSum:
            return decimalScale(arg(0));
        case FnIsnull: {
            const int a = decimalScale(arg(0)), b = decimalScale(arg(1));
            return a < 0 || b < 0 ? -1 : std::max(a, b);
        }
        default:
            return -1;
        }
    }
    default:
        return -1;
    }
}

QString Renderer::gen(int n, T hint)
{
    QString s = genNode(n, hint);
    if (s.size() > kMaxWritten)
        refuseAt(QStringLiteral("fragment too long once written for the database"), m_lx.toks[m_ast.nodes[n].tok].pos);
    return s;
}

QString Renderer::genNode(int n, T hint)
{
    const Node &x = m_ast.nodes[n];
    if (isLiteral(n))
        return genLiteral(n, hint);
    switch (x.kind) {
    case NK::Null:
        return QStringLiteral("null");
    case NK::Col:
        return m_colRender[n];
    case NK::Paren:
        return QLatin1Char('(') + gen(x.a, hint) + QLatin1Char(')');
    case NK::Neg:
        return QStringLiteral("-(") + gen(x.a) + QLatin1Char(')');
    case NK::Arith: {
        const T t = m_types[n];
        const T ta = m_types[x.a], tb = m_types[x.b];
        if (t == T::Text)
            return QLatin1Char('(') + textify(x.a) + QStringLiteral(" || ") + textify(x.b) + QLatin1Char(')');
        if (t == T::DT) {
            const bool dateLeft = isDateish(ta);
            const int d = dateLeft ? x.a : x.b;
            const int k = dateLeft ? x.b : x.a;
            QString days = gen(k, T::Int);
            if (x.op == OpSub)
                days = QStringLiteral("-(") + days + QLatin1Char(')');
            // A date plus 2.5 is 60 hours later, as on SQL Server and SQLite, to the
            // second: PostgreSQL's cast of the days to int rounded the fraction away.
            if (m_pg)
                return inCalendar(
                    QStringLiteral("date_trunc('second', e + cast(n as double precision) * interval '1 day')"),
                    dateArg(d), days, QStringLiteral("day"));
            return inCalendar(m_d.addDays(QStringLiteral("e"), QStringLiteral("n")), dateArg(d), days,
                              QStringLiteral("day"));
        }
        static const char *ops[] = {"", " + ", " - ", " * ", " / ", " % "};
        const QString sa = gen(x.a, isLiteral(x.a) && isNumeric(tb) ? tb : t);
        QString sb = gen(x.b, isLiteral(x.b) && isNumeric(ta) ? ta : t);
        // SQLite's quotient and remainder by zero are null: a value written so fails, as
        // on PostgreSQL and SQL Server, and so does a condition, which left the row out
        // on SQLite where the other two fail the list.
        if (!m_pg && (x.op == OpDiv || x.op == OpMod))
            sb = QStringLiteral("vendrel_divisor(") + sb + QLatin1Char(')');
        // A value divided by a zero typed as such has no figure to store: refused here
        // as a value that is no number, where the database would fail the statement.
        if (m_assigning && (x.op == OpDiv || x.op == OpMod) && isLiteral(x.b)) {
            const Token &zt = literalToken(x.b);
            QString canon;
            bool integral = false;
            const QString digits = zt.kind == Tk::String ? m_lx.strings[zt.str] : m_text.mid(zt.pos, zt.len).toString();
            if ((zt.kind == Tk::Number || zt.kind == Tk::String) && numberFromText(digits, &canon, &integral) &&
                canon.toDouble() == 0)
                refuseValue(QStringLiteral("division by zero"), zt.pos, false);
        }
        // SQLite holds a whole amount of a decimal column as an integer and divides two
        // integers to a whole number: a quotient of decimals keeps its fraction, as
        // PostgreSQL's numeric does.
        if (x.op == OpDiv && !m_pg && (t == T::Dec || t == T::Flt))
            return QStringLiteral("(cast(") + sa + QStringLiteral(" as real) / ") + sb + QLatin1Char(')');
        return QLatin1Char('(') + sa + QLatin1String(ops[x.op]) + sb + QLatin1Char(')');
    }
    case NK::Cmp: {
        static const char *ops[] = {"", "", "", "", "", "", " = ", " <> ", " < ", " > ", " <= ", " >= "};
        const int both[] = {x.a, x.b};
        const T dom = domainOf(both, 2);
        const QString sa = genAgainst(x.a, dom);
        const QString cmp = sa + QLatin1String(ops[x.op]) + genAgainst(x.b, dom);
        // A serial number and a text: the text as typed, or in the width numbers are kept.
        QString folded;
        if ((x.op == OpEq || x.op == OpNe) && ((isSerial(x.a) && foldedSerial(x.b, false, QChar(), &folded)) ||
                                               (isSerial(x.b) && foldedSerial(x.a, false, QChar(), &folded)))) {
            // Rendered in the order of the text, as the parameters are bound.
            QString alt;
            if (isSerial(x.a)) {
                alt = genAgainst(x.a, dom) + QLatin1String(ops[x.op]);
                alt += param(folded, T::Text);
            } else {
                alt = param(folded, T::Text) + QLatin1String(ops[x.op]);
                alt += genAgainst(x.b, dom);
            }
            return QLatin1Char('(') + cmp + (x.op == OpEq ? QStringLiteral(" or ") : QStringLiteral(" and ")) + alt +
                   QLatin1Char(')');
        }
        const QString range = datePrefixRange(n);
        return range.isEmpty() ? cmp : QLatin1Char('(') + range + QStringLiteral(" and ") + cmp + QLatin1Char(')');
    }
    case NK::And:
    case NK::Or: {
        QString s;
        const QLatin1String sep(x.kind == NK::And ? " and " : " or ");
        for (int k = 0; k < x.count; ++k) {
            if (k)
                s += sep;
            s += gen(m_ast.lists[x.list + k]);
        }
        return s;
    }
    case NK::Not:
        if (m_ast.nodes[x.a].kind == NK::Paren)
            return QStringLiteral("not ") + gen(x.a);
        return QStringLiteral("not (") + gen(x.a) + QLatin1Char(')');
    case NK::Like: {
        // A serial number: the pattern as typed, or in the width numbers are kept.
        QString escape, folded;
        const bool serial = isSerial(x.a) && (x.c < 0 || constantText(x.c, &escape)) &&
                            foldedSerial(x.b, true, escape.isEmpty() ? QChar() : escape.at(0), &folded);
        const auto like = [&](bool kept) {
            QString s = textify(x.a);
            if (m_pg)
                s += x.neg ? QStringLiteral(" not ilike ") : QStringLiteral(" ilike ");
            else
                s += x.neg ? QStringLiteral(" not like ") : QStringLiteral(" like ");
            s += kept ? param(folded, T::Text) : textify(x.b);
            if (x.c >= 0)
                s += QStringLiteral(" escape ") + gen(x.c, T::Text);
            else if (m_pg)
                s += QStringLiteral(" escape ''");
            return s;
        };
        if (!serial) {
            const QString range = datePrefixLike(n);
            return range.isEmpty()
                       ? like(false)
                       : QLatin1Char('(') + range + QStringLiteral(" and ") + like(false) + QLatin1Char(')');
        }
        const QString typed = like(false);
        return QLatin1Char('(') + typed + (x.neg ? QStringLiteral(" and ") : QStringLiteral(" or ")) + like(true) +
               QLatin1Char(')');
    }
    case NK::Between: {
        const int all[] = {x.a, x.b, x.c};
        const T dom = domainOf(all, 3);
        const QString left = genAgainst(x.a, dom);
        const QString lo = genAgainst(x.b, dom);
        const QString dayEnd = anniversaryDayEnd(n, dom);
        const QString window = left + (x.neg ? QStringLiteral(" not between ") : QStringLiteral(" between ")) + lo +
                               QStringLiteral(" and ") + (dayEnd.isEmpty() ? genAgainst(x.c, dom) : dayEnd);
        QString range = anniversaryRange(n);
        if (range.isEmpty())
            range = datePrefixRange(n);
        return range.isEmpty() ? window : QLatin1Char('(') + range + QStringLiteral(" and ") + window + QLatin1Char(')');
    }
    case NK::InList: {
        QVarLengthArray<int, 16> all;
        all.append(x.a);
        for (int k = 0; k < x.count; ++k)
            all.append(m_ast.lists[x.list + k]);
        const T dom = domainOf(all.constData(), int(all.size()));
        QString s = genAgainst(x.a, dom) + (x.neg ? QStringLiteral(" not in (") : QStringLiteral(" in ("));
        for (int k = 0; k < x.count; ++k) {
            if (k)
                s += QStringLiteral(", ");
            s += genAgainst(m_ast.lists[x.list + k], dom);
        }
        return s + QLatin1Char(')');
    }
    case NK::InSelect: {
        const Select &sel = m_ast.selects[x.sel];
        const int both[] = {x.a, sel.item};
        const T dom = domainOf(both, 2);
        const QString left = genAgainst(x.a, dom);
        return left + (x.neg ? QStringLiteral(" not in (") : QStringLiteral(" in (")) + genSelect(x.sel, 1, dom) + QLatin1Char(')');
    }
    case NK::IsNull:
        return gen(x.a) + (x.neg ? QStringLiteral(" is not null") : QStringLiteral(" is null"));
    case NK::Exists:
        return (x.neg ? QStringLiteral("not exists (") : QStringLiteral("exists (")) + genSelect(x.sel, 0, T::Any) + QLatin1Char(')');
    case NK::Scalar:
        return QLatin1Char('(') + genSelect(x.sel, 2, T::Any) + QLatin1Char(')');
    case NK::Func:
        return genFunc(n);
    default:
        refuse(QStringLiteral("internal: cannot render"));
    }
}

QString Renderer::genSelect(int s, int form, T domain)
{
    const Select &sel = m_ast.selects[s];
    QString out = QStringLiteral("select ");
    if (form == 0)
        out += QLatin1Char('1');
    else if (form == 1)
        out += genAgainst(sel.item, domain);
    else
        out += gen(sel.item);
    out += QStringLiteral(" from ");
    // The rows the server keeps a table to: a left-joined table's go into its on clause
    // (its other rows join as none), every other table's into the where clause.
    QStringList kept;
    for (int k = 0; k < sel.fromCount; ++k) {
        const FromItem &f = m_ast.froms[sel.from + k];
        const QString &rows = m_fromRows[sel.from + k];
        if (k)
            out += f.join == 2 ? QStringLiteral(" left join ") : QStringLiteral(" inner join ");
        out += m_fromRender[sel.from + k];
        if (f.on >= 0) {
            out += QStringLiteral(" on ");
            out += rows.isEmpty() || f.join != 2
                       ? gen(f.on)
                       : QLatin1Char('(') + gen(f.on) + QStringLiteral(") and (") + rows + QLatin1Char(')');
        }
        if (!rows.isEmpty() && (f.join != 2 || f.on < 0))
            kept << QLatin1Char('(') + rows + QLatin1Char(')');
    }
    if (sel.where >= 0)
        kept.prepend(kept.isEmpty() ? gen(sel.where) : QLatin1Char('(') + gen(sel.where) + QLatin1Char(')'));
    if (!kept.isEmpty())
        out += QStringLiteral(" where ") + kept.join(QStringLiteral(" and "));
    return out;
}

namespace {
QString unitName(int u)
{
    switch (DateUnit(u)) {
    case DateUnit::Month: return QStringLiteral("month");
    case DateUnit::Year: return QStringLiteral("year");
    case DateUnit::Hour: return QStringLiteral("hour");
    case DateUnit::Minute: return QStringLiteral("minute");
    default: return QStringLiteral("day");
    }
}
} // namespace

QString Renderer::genFunc(int n)
{
    const Node &x = m_ast.nodes[n];
    auto arg = [&](int k) { return m_ast.lists[x.list + k]; };
    switch (x.fn) {
    case FnGetdate: {
        const QDateTime now = ScopedNow::current();
        if (now.isNull())
            return m_d.now();
        const QString text = QLatin1Char('\'') + dateTimeText(now) + QLatin1Char('\'');
        return m_pg ? QStringLiteral("cast(%1 as timestamp)").arg(text) : text;
    }
    case FnConvert: {
        const int a = arg(0);
        const T t = m_types[a];
        // The text of a date known while rendering (today's, under ScopedNow) is written
        // as that text: the statement then stays the same all day, and so does a count
        // kept for it. It holds digits, dashes, colons and a space only.
        if (QString known; isDateish(t) && constantText(n, &known))
            return m_pg ? QStringLiteral("cast('%1' as text)").arg(known)
                        : QLatin1Char('\'') + known + QLatin1Char('\'');
        QString r;
        int width = -1;
        if (isDateish(t) && x.num2 >= 0) {
            r = m_d.formatDate(gen(a), x.num2);
            width = x.num2 == 23 ? 10 : (x.num2 == 8 || x.num2 == 108 || x.num2 == 112) ? 8 : 19;
        } else {
            r = textify(a);
        }
        if (x.num1 > 0 && (width < 0 || x.num1 < width))
            r = m_d.substring(r, QStringLiteral("1"), QString::number(x.num1));
        return r;
    }
    case FnDatediff:
        return m_d.dateDiff(unitName(x.num1), dateArg(arg(0)), dateArg(arg(1)));
    case FnDateadd: {
        // The count is a whole number cut toward zero, as SQL Server's dateadd takes it
        // (2.5 days are 2, -1.5 are -1): SQLite added the fraction and PostgreSQL's cast
        // to int rounded it. (A date plus a number keeps its fraction of a day.)
        const QString n = gen(arg(0), T::Int);
        const QString unit = unitName(x.num1);
        return inCalendar(m_d.addInterval(unit, QStringLiteral("n"), QStringLiteral("e")), dateArg(arg(1)),
                          m_pg ? QStringLiteral("trunc((") + n + QStringLiteral(")::numeric)")
                               : QStringLiteral("cast((") + n + QStringLiteral(") as integer)"),
                          unit);
    }
    case FnIsnull: {
        const int both[] = {arg(0), arg(1)};
        const T dom = domainOf(both, 2);
        const QString sa = genAgainst(arg(0), dom);
        return QStringLiteral("coalesce(") + sa + QStringLiteral(", ") + genAgainst(arg(1), dom) + QLatin1Char(')');
    }
    case FnLen:
        return m_d.length(textify(arg(0)));
    case FnSubstring: {
        // The places and the count are whole numbers cut toward zero, as SQL Server takes
        // them (1.9 is 1): PostgreSQL's cast to int rounded them. On SQLite the places
        // are read as on PostgreSQL (a start below 1 shortens the count; a negative count
        // fails), by vendrel_substring.
        const auto whole = [&](int k) {
            const QString v = gen(k, T::Int);
            return m_pg && m_types[k] != T::Int && m_types[k] != T::Bool
                       ? QStringLiteral("trunc((") + v + QStringLiteral(")::numeric)")
                       : v;
        };
        const QString s = textify(arg(0));
        const QString start = whole(arg(1));
        const QString count = whole(arg(2));
        if (m_pg)
            return m_d.substring(s, start, count);
        return QStringLiteral("vendrel_substring(") + s + QStringLiteral(", ") + start + QStringLiteral(", ") + count +
               QLatin1Char(')');
    }
    case FnCharindex:
        return m_d.charIndex(textify(arg(0)), textify(arg(1)));
    case FnMonth:
    case FnYear:
    case FnDay: {
        const QString d = dateArg(arg(0));
        if (m_pg) {
            const char *part = x.fn == FnMonth ? "month" : x.fn == FnYear ? "year" : "day";
            return QStringLiteral("cast(extract(%1 from cast(%2 as timestamp)) as integer)").arg(QLatin1String(part), d);
        }
        const char *fmt = x.fn == FnMonth ? "%m" : x.fn == FnYear ? "%Y" : "%d";
        return QStringLiteral("cast(strftime('") + QLatin1String(fmt) + QStringLiteral("', ") + d + QStringLiteral(") as integer)");
    }
    case FnUpper:
    case FnLower:
    case FnLtrim:
    case FnRtrim: {
        const char *f = x.fn == FnUpper ? "upper(" : x.fn == FnLower ? "lower(" : x.fn == FnLtrim ? "ltrim(" : "rtrim(";
        return QLatin1String(f) + textify(arg(0)) + QLatin1Char(')');
    }
    case FnAbs:
        return QStringLiteral("abs(") + gen(arg(0), T::Dec) + QLatin1Char(')');
    case FnCount: {
        const Node &a = m_ast.nodes[arg(0)];
        if (a.kind == NK::Star || isLiteral(arg(0)))
            return QStringLiteral("count(*)");
        return QStringLiteral("count(") + gen(arg(0)) + QLatin1Char(')');
    }
    case FnMax:
    case FnMin:
    case FnSum:
    case FnAvg: {
        const char *f = x.fn == FnMax ? "max(" : x.fn == FnMin ? "min(" : x.fn == FnSum ? "sum(" : "avg(";
        return QLatin1String(f) + gen(arg(0), T::Dec) + QLatin1Char(')');
    }
    default: {
        const Token &nt = m_lx.toks[x.tok];
        const DbFunction *f = m_cat.function(m_text.mid(nt.pos, nt.len).toString().toLower());
        QString s = renderIdent(m_d, f->name) + QLatin1Char('(');
        for (int k = 0; k < x.count; ++k) {
            if (k)
                s += QStringLiteral(", ");
            s += gen(arg(k));
        }
        return s + QLatin1Char(')');
    }
    }
}

QString Renderer::genAssign(int n, const Column &col)
{
    const Node &x = m_ast.nodes[n];
    if (x.kind == NK::Null)
        return QStringLiteral("null");
    struct Assigning {
        bool &flag;
        bool was;
        ~Assigning() { flag = was; }
    } assigning{m_assigning, m_assigning};
    m_assigning = true;
    const T ct = fromValueType(col.type);
    const T et = m_types[n];
    const int pos = x.tok >= 0 ? m_lx.toks[x.tok].pos : 0;
    QString s;
    bool cut = false; // a figure that may have a fraction, for a whole-number column
    if (isLiteral(n)) {
        if (isDateish(ct) && isNumeric(et))
            refuseValue(QStringLiteral("value of another kind for column '%1'").arg(shortName(col.name)), pos, true);
        if (ct == T::Text && col.size > 0) {
            bool negative = false;
            const Token &tk = literalToken(n, &negative);
            const int len =
                tk.kind == Tk::String ? columnCharacters(m_lx.strings[tk.str]) : tk.len + (negative ? 1 : 0);
            if (len > col.size)
                throw Refusal{QStringLiteral("text too long for column '%1' (%2 characters, at most %3) at %4")
                                  .arg(shortName(col.name))
                                  .arg(len)
                                  .arg(col.size)
                                  .arg(pos),
                              -1, 0, tk.pos, col.name};
        }
        if (ct == T::Dec && col.precision > 0 && col.scale >= 0 && col.scale <= col.precision)
            refuseBeyondDigits(n, col, pos);
        if (ct == T::Int && !col.flag && col.bits > 0)
            refuseBeyondRange(n, col, pos);
        s = (col.flag || ct == T::Bool) ? genFlag(n, col, ct) : gen(n, ct);
        // The literal is bound as written, so that a key with a fraction names no row
        // to the checks that read the bound values.
        cut = ct == T::Int && !col.flag && (et == T::Dec || et == T::Flt);
    } else {
        if (isDateish(ct) && et == T::Text && !dateOwnText(n))
            return knownDate(n, ct, QStringLiteral("for date column '%1'").arg(shortName(col.name)));
        // A text the gate knows whole that is no number: SQLite's cast would store 0,
        // PostgreSQL fail the statement.
        if (QString known, canon; isNumeric(ct) && et == T::Text && constantText(n, &known)) {
            bool integral = false;
            if (!numberFromText(known, &canon, &integral))
                refuseValue(QStringLiteral("text is not a number for column '%1'").arg(shortName(col.name)), pos,
                            false);
        }
        s = gen(n);
        if (isNumeric(ct)) {
            cut = ct == T::Int && !col.flag && (et == T::Dec || et == T::Flt || et == T::Text);
            // A text that is no number fails the statement on both backends: SQLite's
            // own cast would store 0 (or the text's leading digits) as a success.
            if (et == T::Text)
                s = m_pg ? QString(QStringLiteral("cast(") + s + QStringLiteral(" as numeric)"))
                         : QString(QStringLiteral("vendrel_numeric(") + s + QLatin1Char(')'));
            else if (isDateish(et) || et == T::Bytes)
                refuseAt(QStringLiteral("value of another kind for column '%1'").arg(shortName(col.name)), pos);
            // A flag stores a computed value as a bit column would: 1 for any non-zero
            // number, 0 for zero, null for null.
            if (col.flag && et != T::Bool)
                s = m_pg ? QStringLiteral("cast((") + s + QStringLiteral(") <> 0 as integer)")
                         : QStringLiteral("((") + s + QStringLiteral(") <> 0)");
        } else if (isDateish(ct)) {
            if (et == T::Text)
                s = toDateExpr(s, ct);
            else if (!m_pg && ct == T::Date && et == T::DT)
                s = toDateExpr(s, T::Date);
            else if (!m_pg && ct == T::DT && et == T::Date)
                s = toDateExpr(s, T::DT);
            else if (isNumeric(et) || et == T::Bytes)
                refuseAt(QStringLiteral("value of another kind for column '%1'").arg(shortName(col.name)), pos);
        } else if (ct == T::Text) {
            if (et == T::Bytes)
                refuseAt(QStringLiteral("value of another kind for column '%1'").arg(shortName(col.name)), pos);
            if (et != T::Text && et != T::Null && et != T::Any)
                s = textify(n);
        } else if (ct == T::Bytes) {
            refuseAt(QStringLiteral("binary column '%1'").arg(shortName(col.name)), pos);
        }
    }
    if (!m_pg && ct == T::Dec && col.scale >= 0 && !(isLiteral(n) && numberAtScale(n, col.scale)))
        s = QStringLiteral("round(") + s + QStringLiteral(", ") + QString::number(col.scale) + QLatin1Char(')');
    if (!m_pg && isNumeric(ct) && !col.flag && !isLiteral(n))
        s = withinColumn(s, col, ct);
    // A figure with a fraction goes into a whole-number column cut toward zero, as SQL
    // Server converts it (33.5 is 33, -1.5 is -1): SQLite stored the fraction in the
    // column, PostgreSQL rounded it.
    if (cut)
        s = m_pg ? QStringLiteral("trunc(") + s + QStringLiteral(")")
                 : QStringLiteral("cast(") + s + QStringLiteral(" as integer)");
    // A computed text longer than its column (an opinion appended to the stored ones) is
    // stored by SQLite as it came: the statement fails instead, as PostgreSQL fails it.
    if (!m_pg && ct == T::Text && col.size > 0 && !isLiteral(n))
        s = QStringLiteral("vendrel_fits(") + s + QStringLiteral(", ") + QString::number(col.size) + QLatin1Char(')');
    return s;
}

// A computed text for a date column, compared with a date or given to a date function
// (datediff, dateadd, year, month, day). The backends read a text as a date each its
// own way: SQLite finds no date in most texts (2026-1-5, yesterday) and keeps 2026-02-30
// or 24:00:00 as they came; PostgreSQL refuses some of those and takes others (yesterday
// by its own clock, infinity, epoch, Jan 5 2026, a year 10000). So the text must be a
// date's own text (dateOwnText), which both backends read back alike, or be known here
// (knownDate).
//
// A date's own text: convert(varchar, a date, 23, 20 or 120), whole or cut to its day or
// its minute.
bool Renderer::dateOwnText(int n) const
{
    const Node &x = m_ast.nodes[unwrapped(n)];
    if (x.kind != NK::Func || x.fn != FnConvert || x.count != 1 || !isDateish(m_types[m_ast.lists[x.list]]))
        return false;
    const int full = x.num2 == 23 ? 10 : (x.num2 == 20 || x.num2 == 120) ? 19 : 0;
    return full > 0 && (x.num1 <= 0 || x.num1 >= full || x.num1 == 10 || x.num1 == 16);
}

// A text the gate knows whole, read as a typed one is (one of the gate's date forms,
// bound as the date's text); any other is refused, the reason saying where it stood.
QString Renderer::knownDate(int n, T domain, const QString &where)
{
    const int pos = m_ast.nodes[n].tok >= 0 ? m_lx.toks[m_ast.nodes[n].tok].pos : 0;
    QString known;
    if (!constantText(n, &known))
        refuseAt(QStringLiteral("computed text ") + where, pos);
    QDateTime dt;
    if (!dateTimeFromText(known, &dt))
        refuseValue(QStringLiteral("text is not a date ") + where, pos, true);
    return domain == T::Date ? param(dateText(dt.date()), T::Date) : param(dateTimeText(dt), T::DT);
}

void Renderer::refuseValue(const QString &what, int pos, bool date) const
{
    Refusal r{QStringLiteral("%1 at %2").arg(what).arg(pos)};
    if (m_assigning)
        (date ? r.notDateAt : r.notNumberAt) = pos;
    throw r;
}

void Renderer::refuseOutOfRange(int pos, int length) const
{
    Refusal r{QStringLiteral("number out of range at %1").arg(pos)};
    if (m_assigning) {
        r.tooLargeAt = pos;
        r.tooLargeLength = length;
    }
    throw r;
}

// A computed value for a numeric column on SQLite, which would store infinity, or a
// figure with more whole digits than the column keeps, as it came: the statement fails
// instead, as PostgreSQL fails it. Literals are held to their column before.
QString Renderer::withinColumn(const QString &s, const Column &col, T ct) const
{
    QString bound = QStringLiteral("0"); // any finite number
    if (ct == T::Dec && col.precision > 0 && col.scale >= 0 && col.scale <= col.precision)
        bound = QStringLiteral("1e") + QString::number(col.precision - col.scale);
    else if (ct == T::Int && col.bits > 0 && col.bits < 64)
        bound = QString::number(qint64(1) << (col.bits - 1));
    return QStringLiteral("vendrel_within(") + s + QStringLiteral(", ") + bound + QLatin1Char(')');
}

// A date moved by a count of units (dateadd, a date plus or minus days) stays within the
// calendar, years 1 to 9999, or the statement fails with "date out of range", in a SET
// list and a condition alike, as a quotient by zero fails it: SQLite gave null, wiping
// the column with success, or a text of a negative year; PostgreSQL gave a year past 9999
// or failed with its own words. A null date or count stays null. moved is the arithmetic
// on the date e and the count n, which the date and count expressions are given to once
// each, in this order, so that their parameters keep their places. On PostgreSQL a count
// of more units than the calendar spans fails before the arithmetic, which would leave
// what a timestamp holds (or an int) and fail otherwise.
QString Renderer::inCalendar(const QString &moved, const QString &date, const QString &count, const QString &unit) const
{
    if (!m_pg)
        return QStringLiteral("(select vendrel_dated(") + moved + QStringLiteral(", e, n) from (select (") + date +
               QStringLiteral(") as e, (") + count + QStringLiteral(") as n))");
    // The calendar spans 3652059 days; a minute count is also held to an int.
    const char *span = unit == QLatin1String("year")     ? "9999"
                       : unit == QLatin1String("month")  ? "119988"
                       : unit == QLatin1String("hour")   ? "87649416"
                       : unit == QLatin1String("minute") ? "2147483647"
                                                         : "3652059";
    const QString refused = QStringLiteral("cast(cast('date out of range' as text) as timestamp)");
    return QStringLiteral("(select case when abs(n) > ") + QLatin1String(span) + QStringLiteral(" then ") + refused +
           QStringLiteral(" else (select case when r < timestamp '0001-01-01 00:00:00' or r >= timestamp "
                          "'10000-01-01 00:00:00' then ") +
           refused + QStringLiteral(" else r end from (select ") + moved +
           QStringLiteral(" as r) as moved) end from (select (") + date + QStringLiteral(")::timestamp as e, (") +
           count + QStringLiteral(") as n) as dated)");
}

// The token of a literal (n, isLiteral): a number or text inside its parentheses, a
// negative number's digits (with *negative set).
const Token &Renderer::literalToken(int n, bool *negative) const
{
    int core = n;
    while (m_ast.nodes[core].kind == NK::Paren)
        core = m_ast.nodes[core].a;
    const Node &x = m_ast.nodes[core];
    if (negative)
        *negative = x.kind == NK::Neg;
    return m_lx.toks[x.kind == NK::Neg ? m_ast.nodes[x.a].tok : x.tok];
}

// A literal for a decimal column whose whole part has more digits than the column holds
// is refused: PostgreSQL fails the statement, SQLite would store it as it came.
void Renderer::refuseBeyondDigits(int n, const Column &col, int pos)
{
    const Token &tk = literalToken(n);
    const int allowed = col.precision - col.scale;
    // The whole digits of a plain number are counted, not read as a double
    // (9999999999999999.99 is 1e16 as one), as the column holds it: rounded to its
    // scale, which may carry into one digit more (99.995 at two places is 100.00).
    const int scale = col.scale;
    const auto wholeDigits = [scale](QStringView t) {
        if (!t.isEmpty() && (t.front() == u'-' || t.front() == u'+'))
            t = t.mid(1);
        QStringView fraction;
        if (const qsizetype point = t.indexOf(u'.'); point >= 0) {
            fraction = t.mid(point + 1);
            t = t.left(point);
        }
        while (!t.isEmpty() && t.front() == u'0')
            t = t.mid(1);
        const auto allNines = [](QStringView d) {
            return std::all_of(d.begin(), d.end(), [](QChar c) { return c == u'9'; });
        };
        const bool carries = fraction.size() > scale && fraction[scale] >= u'5' && fraction[scale] <= u'9' &&
                             allNines(fraction.left(scale)) && allNines(t);
        return t.size() + (carries ? 1 : 0);
    };
    bool beyond = false;
    if (tk.kind == Tk::Number && !tk.exponent) {
        beyond = wholeDigits(m_text.mid(tk.pos, tk.len)) > allowed;
    } else if (tk.kind == Tk::Number || tk.kind == Tk::String) {
        const QString text = tk.kind == Tk::Number ? m_text.mid(tk.pos, tk.len).toString() : m_lx.strings[tk.str].trimmed();
        bool ok = false;
        const double v = text.toDouble(&ok);
        if (!ok)
            return;
        beyond = text.contains(QLatin1Char('e'), Qt::CaseInsensitive) ? !(std::abs(v) < std::pow(10.0, allowed))
                                                                       : wholeDigits(text) > allowed;
    }
    if (beyond)
        throw Refusal{QStringLiteral("number too large for column '%1' (at most %2 digits before the point) at %3")
                          .arg(shortName(col.name))
                          .arg(allowed)
                          .arg(pos),
                      tk.pos, tk.len};
}

// A literal for an integer column outside the range of its width is refused, as for a
// decimal column: PostgreSQL fails the statement, SQLite would store it as it came.
void Renderer::refuseBeyondRange(int n, const Column &col, int pos)
{
    bool negative = false;
    const Token &tk = literalToken(n, &negative);
    const qint64 max = col.bits >= 64 ? std::numeric_limits<qint64>::max() : (qint64(1) << (col.bits - 1)) - 1;
    const qint64 min = -max - 1;
    const auto refuse = [&] {
        throw Refusal{QStringLiteral("number too large for column '%1' (an integer of %2 bits) at %3")
                          .arg(shortName(col.name))
                          .arg(col.bits)
                          .arg(pos),
                      tk.pos, tk.len};
    };
    // A whole number literal of 64 bits, the usual case, is read in place.
    if (tk.kind == Tk::Number) {
        bool whole = false;
        const qint64 w = m_text.mid(tk.pos, tk.len).toLongLong(&whole);
        if (whole) {
            if ((negative ? -w : w) < min || (negative ? -w : w) > max)
                refuse();
            return;
        }
    }
    QString text;
    if (tk.kind == Tk::Number)
        text = m_text.mid(tk.pos, tk.len).toString();
    else if (tk.kind == Tk::String)
        text = m_lx.strings[tk.str].trimmed();
    else
        return;
    if (negative)
        text.prepend(QLatin1Char('-'));
    bool number = false;
    const double v = text.toDouble(&number);
    if (!number || !std::isfinite(v))
        return; // no figure ('nan' and 'inf' read as numbers): refused as such when rendered
    bool whole = false;
    const qint64 w = text.toLongLong(&whole);
    // Any other number (a whole one beyond 64 bits among them) is compared as a double
    // with the powers of two that bound the range, which a double holds exactly.
    const double bound = std::ldexp(1.0, col.bits - 1);
    const bool beyond = whole ? w < min || w > max : !(v >= -bound && v < bound);
    if (beyond)
        refuse();
}

// A number literal that round(x, scale) on SQLite stores as it is. round() prints the
// double with scale places, at most 16 significant digits and the rest zeros, and reads
// the text back (in long double, then to double). The literal is bound as the double
// nearest to its text; that double comes back unchanged when the text has no exponent,
// no more places than scale and at most 4 (reading back m / 10^places is then never
// rounded twice), and its whole digits and scale's places make at most 15 digits (the
// print is then exact and gives the text back). Anything else keeps round().
bool Renderer::numberAtScale(int n, int scale) const
{
    constexpr int kMaxPlaces = 4;
    constexpr int kMaxDigits = 15;
    const Token &tk = literalToken(n);
    ShortNumber number;
    return tk.kind == Tk::Number && !tk.exponent && shortNumber(m_text.mid(tk.pos, tk.len), false, &number) &&
           number.places <= std::min(scale, kMaxPlaces) && number.whole + scale <= kMaxDigits;
}

// A literal written to a flag as a bit column stores it: any non-zero number and
// 'true' are 1, zero, '' and 'false' are 0.
QString Renderer::genFlag(int n, const Column &col, T ct)
{
    const Token &tk = literalToken(n);
    bool on = false;
    if (tk.kind == Tk::String) {
        const QString v = m_lx.strings[tk.str].trimmed().toLower();
        bool ok = true;
        if (v == QLatin1String("true"))
            on = true;
        else if (v == QLatin1String("false") || v.isEmpty())
            on = false;
        else
            on = v.toDouble(&ok) != 0;
        if (!ok)
            refuseAt(QStringLiteral("text literal is not a flag value for column '%1'").arg(shortName(col.name)), tk.pos);
    } else {
        on = m_text.mid(tk.pos, tk.len).toString().toDouble() != 0;
    }
    return param(on ? 1 : 0, ct == T::Bool ? T::Bool : T::Int);
}

void Renderer::finishLast(QString &&sql, Fragment &out)
{
    // Mostly each parameter stands once, in the order made: the text is changed in
    // place and the parameters move over as they are.
    char16_t *p = reinterpret_cast<char16_t *>(sql.data());
    const qsizetype n = sql.size();
    qsizetype next = 0;
    for (qsizetype i = 0; i < n && next >= 0; ++i) {
        const char16_t c = p[i];
        if (c >= kMarkerBase && c < kMarkerBase + m_params.size())
            next = c - kMarkerBase == next ? next + 1 : -1;
    }
    if (next != m_params.size()) {
        finish(sql, out);
        return;
    }
    for (qsizetype i = 0; i < n; ++i)
        if (p[i] >= kMarkerBase && p[i] < kMarkerBase + m_params.size())
            p[i] = u'?';
    out.sql = std::move(sql);
    out.params = std::move(m_params);
    m_params.clear();
}

void Renderer::finish(const QString &sql, Fragment &out) const
{
    out.params.clear();
    out.params.reserve(m_params.size());
    out.sql = sql;
    char16_t *p = reinterpret_cast<char16_t *>(out.sql.data());
    const qsizetype n = out.sql.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = p[i];
        if (c >= kMarkerBase && c < kMarkerBase + m_params.size()) {
            p[i] = u'?';
            out.params.append(m_params.at(c - kMarkerBase));
        }
    }
    // A literal written more than once binds once each time.
    if (out.params.size() > kMaxParams)
        refuse(QStringLiteral("too many literals"));
}

} // namespace vendrel::gate::detail
