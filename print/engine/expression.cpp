#include "expression.h"

#include "amount.h"
#include "common/decimal.h"

#include <QLocale>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>

namespace vendrel::report {

struct ExprNode {
    enum Kind { Literal, Field, Variable, Call, Unary, Binary } kind = Literal;
    QVariant value;       // Literal
    QString name;         // Field: data set (lower case); Variable, Call: name (upper case); Unary, Binary: operator
    QString field;        // Field: field name
    QVector<ExprPtr> args; // Call arguments; Unary: 1; Binary: 2
    int depth = 1;         // levels of the tree below and including this node
};

namespace {

// ------------------------------------------------------------------ tokenizer and parser

struct Token {
    enum Type { End, Number, String, Ident, QuotedName, Op } type = End;
    QString text;
    double number = 0;
    bool integer = false;
};

// Evaluating, copying and freeing a tree recurse once per level, so a template may not
// nest deeper than this (a chain "1+1+...", brackets, signs or "not" in a row): a
// damaged or hostile template gets a message instead of overflowing the stack.
constexpr int kMaxDepth = 200;

class Parser {
public:
    explicit Parser(const QString &s) : m_s(s) { advance(); }

    ExprPtr parseAll()
    {
        ExprPtr e = parseOr();
        if (m_tok.type != Token::End)
            fail(QStringLiteral("此处不应有“%1”").arg(m_tok.text));
        return e;
    }

private:
    [[noreturn]] static void fail(const QString &what) { throw EvalError(what); }
    [[noreturn]] static void tooDeep() { fail(QStringLiteral("表达式嵌套太深")); }

    // Counts the parser's own recursion (brackets, signs, "not", arguments).
    class Nesting {
    public:
        explicit Nesting(int &level) : m_level(level)
        {
            if (++m_level > kMaxDepth)
                tooDeep();
        }
        ~Nesting() { --m_level; }
        Nesting(const Nesting &) = delete;
        Nesting &operator=(const Nesting &) = delete;

    private:
        int &m_level;
    };

    // A node over its arguments, refused when the tree grows too deep.
    static std::shared_ptr<ExprNode> node(ExprNode::Kind kind, const QString &name, QVector<ExprPtr> args = {})
    {
        auto n = std::make_shared<ExprNode>();
        n->kind = kind;
        n->name = name;
        for (const ExprPtr &a : args)
            n->depth = std::max(n->depth, a->depth + 1);
        if (n->depth > kMaxDepth)
            tooDeep();
        n->args = std::move(args);
        return n;
    }

    void advance()
    {
        while (m_pos < m_s.size() && m_s.at(m_pos).isSpace())
            ++m_pos;
        m_tok = Token{};
        if (m_pos >= m_s.size())
            return;
        const QChar c = m_s.at(m_pos);
        if (c.isDigit() || (c == u'.' && m_pos + 1 < m_s.size() && m_s.at(m_pos + 1).isDigit())) {
            const int start = m_pos;
            bool dot = false;
            while (m_pos < m_s.size() && (m_s.at(m_pos).isDigit() || (m_s.at(m_pos) == u'.' && !dot))) {
                if (m_s.at(m_pos) == u'.')
                    dot = true;
                ++m_pos;
            }
            m_tok.type = Token::Number;
            m_tok.text = m_s.mid(start, m_pos - start);
            m_tok.number = m_tok.text.toDouble();
            m_tok.integer = !dot;
            return;
        }
        if (c == u'\'' || c == u'"') {
            const QChar q = c;
            QString out;
            ++m_pos;
            for (;;) {
                if (m_pos >= m_s.size())
                    fail(QStringLiteral("引号没有结束"));
                if (m_s.at(m_pos) == q) {
                    if (m_pos + 1 < m_s.size() && m_s.at(m_pos + 1) == q) {
                        out += q;
                        m_pos += 2;
                        continue;
                    }
                    ++m_pos;
                    break;
                }
                out += m_s.at(m_pos++);
            }
            m_tok.type = q == u'\'' ? Token::String : Token::QuotedName;
            m_tok.text = out;
            return;
        }
        if (c.isLetter() || c == u'_') {
            const int start = m_pos;
            while (m_pos < m_s.size() && (m_s.at(m_pos).isLetterOrNumber() || m_s.at(m_pos) == u'_' || m_s.at(m_pos) == u'#'))
                ++m_pos;
            m_tok.type = Token::Ident;
            m_tok.text = m_s.mid(start, m_pos - start);
            return;
        }
        static const char *const two[] = {"<>", "<=", ">="};
        for (const char *t : two)
            if (m_s.mid(m_pos, 2) == QLatin1String(t)) {
                m_tok.type = Token::Op;
                m_tok.text = QLatin1String(t);
                m_pos += 2;
                return;
            }
        if (QStringLiteral("+-*/=<>(),.").contains(c)) {
            m_tok.type = Token::Op;
            m_tok.text = c;
            ++m_pos;
            return;
        }
        fail(QStringLiteral("无效的字符“%1”").arg(c));
    }

    bool isOp(const char *op) const { return m_tok.type == Token::Op && m_tok.text == QLatin1String(op); }
    bool isWord(const char *w) const
    {
        return m_tok.type == Token::Ident && m_tok.text.compare(QLatin1String(w), Qt::CaseInsensitive) == 0;
    }
    void expectOp(const char *op)
    {
        if (!isOp(op))
            fail(QStringLiteral("此处缺少“%1”").arg(QLatin1String(op)));
        advance();
    }

    static ExprPtr binary(const QString &op, ExprPtr a, ExprPtr b)
    {
        return node(ExprNode::Binary, op, {std::move(a), std::move(b)});
    }

    ExprPtr parseOr()
    {
        ExprPtr e = parseAnd();
        while (isWord("or")) {
            advance();
            e = binary(QStringLiteral("or"), e, parseAnd());
        }
        return e;
    }
    ExprPtr parseAnd()
    {
        ExprPtr e = parseNot();
        while (isWord("and")) {
            advance();
            e = binary(QStringLiteral("and"), e, parseNot());
        }
        return e;
    }
    ExprPtr parseNot()
    {
        const Nesting nesting(m_nesting);
        if (isWord("not")) {
            advance();
            return node(ExprNode::Unary, QStringLiteral("not"), {parseNot()});
        }
        return parseCompare();
    }
    ExprPtr parseCompare()
    {
        ExprPtr e = parseAdd();
        while (isOp("=") || isOp("<>") || isOp("<") || isOp(">") || isOp("<=") || isOp(">=")) {
            const QString op = m_tok.text;
            advance();
            e = binary(op, e, parseAdd());
        }
        return e;
    }
    ExprPtr parseAdd()
    {
        ExprPtr e = parseMul();
        while (isOp("+") || isOp("-")) {
            const QString op = m_tok.text;
            advance();
            e = binary(op, e, parseMul());
        }
        return e;
    }
    ExprPtr parseMul()
    {
        ExprPtr e = parseUnary();
        while (isOp("*") || isOp("/")) {
            const QString op = m_tok.text;
            advance();
            e = binary(op, e, parseUnary());
        }
        return e;
    }
    ExprPtr parseUnary()
    {
        const Nesting nesting(m_nesting);
        if (isOp("-") || isOp("+")) {
            const QString op = m_tok.text;
            advance();
            ExprPtr a = parseUnary();
            if (op == QLatin1String("+"))
                return a;
            return node(ExprNode::Unary, op, {a});
        }
        return parsePrimary();
    }

    // ident [. field] — a data field when a dot follows, else a variable.
    ExprPtr parseName(const QString &ident)
    {
        if (isOp(".")) {
            advance();
            if (m_tok.type != Token::QuotedName && m_tok.type != Token::Ident)
                fail(QStringLiteral("“%1.”后面缺少字段名").arg(ident));
            auto n = std::make_shared<ExprNode>();
            n->kind = ExprNode::Field;
            n->name = ident.toLower();
            n->field = m_tok.text;
            advance();
            return n;
        }
        auto n = std::make_shared<ExprNode>();
        n->kind = ExprNode::Variable;
        n->name = ident.toUpper();
        return n;
    }

    ExprPtr parsePrimary()
    {
        if (m_tok.type == Token::Number) {
            auto n = std::make_shared<ExprNode>();
            n->value = m_tok.integer && std::abs(m_tok.number) < 9e15 ? QVariant(qint64(m_tok.number)) : QVariant(m_tok.number);
            advance();
            return n;
        }
        if (m_tok.type == Token::String) {
            auto n = std::make_shared<ExprNode>();
            n->value = m_tok.text;
            advance();
            return n;
        }
        if (isOp("(")) {
            advance();
            ExprPtr e = parseOr();
            expectOp(")");
            return e;
        }
        if (isOp("<")) { // <dataset."field"> or <Variable>
            advance();
            if (m_tok.type != Token::Ident)
                fail(QStringLiteral("“<”后面缺少数据字段"));
            const QString ident = m_tok.text;
            advance();
            ExprPtr e = parseName(ident);
            // "<qty>=0" reads its closing ">" and the "=" after it as one ">=": the bracket
            // closes, and the "=" is left for the comparison.
            if (isOp(">=")) {
                m_tok.text = QStringLiteral("=");
                return e;
            }
            expectOp(">");
            return e;
        }
        if (m_tok.type == Token::Ident) {
            const QString ident = m_tok.text;
            advance();
            if (isOp("(")) {
                advance();
                QVector<ExprPtr> args;
                if (!isOp(")")) {
                    for (;;) {
                        args << parseOr();
                        if (isOp(",")) {
                            advance();
                            continue;
                        }
                        break;
                    }
                }
                expectOp(")");
                auto n = node(ExprNode::Call, ident.toUpper(), std::move(args));
                checkCall(*n);
                return n;
            }
            return parseName(ident);
        }
        if (m_tok.type == Token::End)
            fail(QStringLiteral("表达式不完整"));
        fail(QStringLiteral("此处不应有“%1”").arg(m_tok.text));
    }

    void checkCall(const ExprNode &n)
    {
        struct Arity {
            const char *name;
            int min, max;
        };
        static const Arity known[] = {
            {"SUM", 1, 2},         {"COUNT", 0, 2},   {"AVG", 1, 2},       {"MIN", 1, 2},
            {"MAX", 1, 2},         {"AMTTOCN", 1, 1}, {"IIF", 3, 3},       {"FORMATFLOAT", 2, 2},
            {"FORMATDATETIME", 2, 2}, {"ROUND", 1, 2}, {"ABS", 1, 1},      {"INT", 1, 1},
            {"COPY", 2, 3},        {"LENGTH", 1, 1},  {"TRIM", 1, 1},      {"UPPERCASE", 1, 1},
            {"LOWERCASE", 1, 1},   {"STR", 1, 1},     {"DATE", 0, 0},      {"TIME", 0, 0},
            {"NOW", 0, 0},
        };
        for (const Arity &a : known)
            if (n.name == QLatin1String(a.name)) {
                if (n.args.size() < a.min || n.args.size() > a.max)
                    fail(QStringLiteral("%1需要%2到%3个参数").arg(n.name).arg(a.min).arg(a.max));
                // An aggregate runs its argument once per row in scope, so aggregates
                // inside one another would run rows to the power of their depth.
                if (isAggregate(n.name))
                    for (const ExprPtr &arg : n.args)
                        if (holdsAggregate(arg))
                            fail(QStringLiteral("%1中不能再用SUM、COUNT、AVG、MIN或MAX").arg(n.name));
                return;
            }
        fail(QStringLiteral("未知的函数%1").arg(n.name));
    }

    static bool isAggregate(const QString &name)
    {
        return name == QLatin1String("SUM") || name == QLatin1String("COUNT") || name == QLatin1String("AVG") ||
               name == QLatin1String("MIN") || name == QLatin1String("MAX");
    }
    static bool holdsAggregate(const ExprPtr &e)
    {
        if (e->kind == ExprNode::Call && isAggregate(e->name))
            return true;
        for (const ExprPtr &a : e->args)
            if (holdsAggregate(a))
                return true;
        return false;
    }

    QString m_s;
    int m_pos = 0;
    Token m_tok;
    int m_nesting = 0;
};

// ------------------------------------------------------------------ evaluation

bool isNumeric(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Bool:
        return true;
    default:
        return false;
    }
}

bool isIntegral(const QVariant &v)
{
    return v.typeId() == QMetaType::Int || v.typeId() == QMetaType::UInt || v.typeId() == QMetaType::LongLong
        || v.typeId() == QMetaType::ULongLong;
}

QString toText(const QVariant &v) { return v.isNull() ? QString() : formatValue(v, {}, false); }

void collectFields(const ExprPtr &e, QStringList &out)
{
    if (!e)
        return;
    if (e->kind == ExprNode::Field && !out.contains(e->name))
        out << e->name;
    for (const ExprPtr &a : e->args)
        collectFields(a, out);
}

const RowPacket &dataSetOf(EvalContext &ctx, const QString &ds)
{
    const RowPacket *p = ctx.data ? ctx.data->find(ds) : nullptr;
    if (!p)
        throw EvalError(QStringLiteral("未知的数据集%1").arg(ds));
    return *p;
}

QVariant fieldValue(EvalContext &ctx, const ExprNode &n)
{
    const RowPacket &p = dataSetOf(ctx, n.name);
    const int f = p.fieldIndex(n.field);
    if (f < 0)
        throw EvalError(QStringLiteral("数据集%1中没有字段“%2”").arg(n.name, n.field));
    const int r = ctx.row.value(n.name, 0);
    if (r < 0 || r >= p.rows.size())
        return {};
    return p.rows[r].value(f);
}

QVector<int> scopeRows(EvalContext &ctx, const QString &ds)
{
    auto it = ctx.scope.constFind(ds);
    if (it != ctx.scope.constEnd())
        return *it;
    const RowPacket &p = dataSetOf(ctx, ds);
    QVector<int> all(p.rows.size());
    for (int i = 0; i < all.size(); ++i)
        all[i] = i;
    return all;
}

QString aggregateDataSet(EvalContext &ctx, const ExprNode &call)
{
    QStringList sets;
    if (!call.args.isEmpty())
        collectFields(call.args[0], sets);
    if (!sets.isEmpty())
        return sets.first();
    // COUNT(MasterData1), SUM(1, MasterData1): the data set of the named band.
    for (const ExprPtr &a : call.args)
        if (a->kind == ExprNode::Variable) {
            const QString ds = ctx.bandDataSet.value(a->name.toLower());
            if (!ds.isEmpty())
                return ds.toLower();
        }
    throw EvalError(QStringLiteral("%1没有指定数据集").arg(call.name));
}

QVariant numberResult(double d)
{
    if (std::abs(d) < 9e15 && d == std::floor(d))
        return QVariant(qint64(d));
    return QVariant(d);
}

QString delphiToQtDateFormat(const QString &f)
{
    // yyyy mm dd hh nn ss (Delphi) -> yyyy MM dd HH mm ss (Qt). As in Delphi, "m" or "mm"
    // whose last letter before it (separators and other text between) is an hour's "h"
    // are the minutes ("hh:mm"), elsewhere the month.
    QString out;
    QChar lastLetter;
    for (int i = 0; i < f.size();) {
        auto run = [&](QChar c) {
            int n = 0;
            while (i + n < f.size() && f.at(i + n).toLower() == c)
                ++n;
            return n;
        };
        const QChar c = f.at(i).toLower();
        int n = 1;
        if (c == u'm' && lastLetter == u'h') {
            n = run(u'm');
            out += QString(std::min(n, 2), u'm');
            lastLetter = u'n';
            i += n;
            continue;
        }
        if (c >= u'a' && c <= u'z')
            lastLetter = c;
        if (c == u'm') {
            n = run(u'm');
            out += QString(n, u'M');
        } else if (c == u'n') {
            n = run(u'n');
            out += QString(n, u'm');
        } else if (c == u'h') {
            n = run(u'h');
            out += QString(n, u'H');
        } else if (c == u'y' || c == u'd' || c == u's' || c == u'z') {
            n = run(c);
            out += QString(n, c);
        } else if (c.isLetter()) {
            out += u'\'' + QString(f.at(i)) + u'\'';
        } else {
            out += f.at(i);
        }
        i += n;
    }
    return out;
}

QDateTime toDateTime(const QVariant &v)
{
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime();
    if (v.typeId() == QMetaType::QDate)
        return v.toDate().startOfDay();
    const QString s = v.toString().trimmed();
    QDateTime dt = QDateTime::fromString(s, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    if (!dt.isValid())
        dt = QDate::fromString(s, QStringLiteral("yyyy-MM-dd")).startOfDay();
    if (!dt.isValid())
        throw EvalError(QStringLiteral("“%1”不是日期").arg(s));
    return dt;
}

QVariant eval(const ExprPtr &e, EvalContext &ctx);

// The sum of figures of at most four places, kept exact: a double sum of a thousand
// prices can land a fen below the true total, which the amount in words then cuts.
// A figure with more places, or a total beyond the decimal's range, leaves the sum to
// the double.
struct ExactSum {
    Decimal total;
    bool exact = true;

    void add(const QVariant &v, double d)
    {
        if (!exact)
            return;
        const Decimal x = Decimal::fromVariant(v);
        if (std::fabs(d) >= kMaxExact || x.toDouble() != d || std::fabs(total.toDouble() + d) >= kMaxExact) {
            exact = false;
            return;
        }
        total += x;
    }
    static constexpr double kMaxExact = 1e14;
};

QVariant aggregate(const ExprNode &n, EvalContext &ctx)
{
    const QString ds = aggregateDataSet(ctx, n);
    const QVector<int> rows = scopeRows(ctx, ds);
    const bool hasExpr = !n.args.isEmpty() && !(n.name == QLatin1String("COUNT") && n.args[0]->kind == ExprNode::Variable
                                                 && ctx.bandDataSet.contains(n.args[0]->name.toLower()));
    const int saved = ctx.row.value(ds, 0);
    double sum = 0, best = 0;
    ExactSum exact;
    qint64 count = 0;
    bool any = false;
    for (int r : rows) {
        ctx.row[ds] = r;
        if (n.name == QLatin1String("COUNT") && !hasExpr) {
            ++count;
            continue;
        }
        const QVariant v = eval(n.args[0], ctx);
        if (v.isNull())
            continue;
        if (n.name == QLatin1String("COUNT")) {
            ++count;
            continue;
        }
        const double d = toNumber(v);
        if (n.name == QLatin1String("MIN"))
            best = any ? std::min(best, d) : d;
        else if (n.name == QLatin1String("MAX"))
            best = any ? std::max(best, d) : d;
        sum += d;
        exact.add(v, d);
        ++count;
        any = true;
    }
    ctx.row[ds] = saved;
    if (n.name == QLatin1String("COUNT"))
        return QVariant(count);
    if (exact.exact)
        sum = exact.total.toDouble();
    if (n.name == QLatin1String("SUM"))
        return numberResult(sum);
    if (n.name == QLatin1String("AVG"))
        return count ? QVariant(sum / double(count)) : QVariant(0.0);
    return any ? numberResult(best) : QVariant();
}

// v rounded half up (away from zero) to `places` (0 to 10), read from its text at four
// places more: a double's last-bit error stays within them (1.005 lies just below
// itself, 1.115 × 3 just below 3.345), and a product of figures of 2 and 4 places is
// exact in them (1.004995 stays below 1.005). Held at once to four places, such a
// product was rounded twice. v itself when it has no such text (beyond 10^15).
double roundedHalfUp(double v, int places)
{
    if (places < 0 || places > 10 || !std::isfinite(v) || std::fabs(v) >= 1e15)
        return v;
    // Four places more, but no more than the 15 figures a double holds: a figure of 11
    // whole digits has only four places of them (98765432109.995 lies at ...109.99499511,
    // which read at six places would round to .99 and lose the cent).
    const int whole = std::fabs(v) < 1 ? 1 : int(std::floor(std::log10(std::fabs(v)))) + 1;
    const int read = std::max(places, std::min(places + 4, 15 - whole));
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, std::fabs(v), std::chars_format::fixed, read);
    if (r.ec != std::errc())
        return v;
    std::string s(buf, r.ptr);
    const std::size_t dot = s.find('.');
    if (dot == std::string::npos) {
        // Read at no places (a whole of 15 figures rounded to one): the text is the
        // whole figure already.
        const double whole = std::strtod(s.c_str(), nullptr);
        return whole == 0 ? 0.0 : (v < 0 ? -whole : whole);
    }
    const bool up = s[dot + 1 + std::size_t(places)] >= '5';
    s.resize(places == 0 ? dot : dot + 1 + std::size_t(places));
    for (std::size_t i = s.size(); up && i-- > 0;) {
        if (s[i] == '.')
            continue;
        if (s[i] != '9') {
            ++s[i];
            break;
        }
        s[i] = '0';
        if (i == 0)
            s.insert(s.begin(), '1');
    }
    const double out = std::strtod(s.c_str(), nullptr);
    return out == 0 ? 0.0 : (v < 0 ? -out : out);
}

// A computed amount (a sum, a product, any call or operation) is written at its two
// decimals, rounded half up (roundedHalfUp), so that a double's last-bit error never
// costs a fen. A typed or stored amount is written as it is: the words cut after the
// second place.
bool isComputed(const ExprNode &e)
{
    if (e.kind == ExprNode::Unary)
        return !e.args.isEmpty() && isComputed(*e.args[0]); // -5.555 is typed
    return e.kind == ExprNode::Call || e.kind == ExprNode::Binary;
}

double amountForWords(const ExprNode &arg, double d)
{
    if (!isComputed(arg) || !std::isfinite(d) || std::fabs(d) >= ExactSum::kMaxExact)
        return d;
    return roundedHalfUp(d, 2);
}

// A count or position argument as an int; NaN and figures beyond the range of an int
// are held at its ends rather than converted (which is undefined).
int toCount(const QVariant &v)
{
    const double d = toNumber(v);
    if (std::isnan(d))
        return 0;
    return int(std::clamp(std::trunc(d), -1e9, 1e9));
}

// Copy(s, start, count): count UTF-16 units of s from the 1-based start (count < 0: to
// its end), as the templates count them; never half of a surrogate pair (a rare
// character of a name, an emoji), which would print as a broken glyph: a piece that
// would begin with the second half begins after it, one that would end with the first
// half ends before it.
QString copyUnits(const QString &s, int start, int count)
{
    qsizetype from = start - 1;
    if (from >= s.size())
        return {};
    qsizetype to = count < 0 ? s.size() : std::min<qsizetype>(s.size(), from + count);
    if (from > 0 && s[from].isLowSurrogate() && s[from - 1].isHighSurrogate())
        ++from;
    if (to < s.size() && to > from && s[to - 1].isHighSurrogate() && s[to].isLowSurrogate())
        --to;
    return to > from ? s.mid(from, to - from) : QString();
}

double round2(double v, int places)
{
    // A double holds 15 to 17 figures: beyond 15 places, or once the scaled value has
    // no fraction left, there is nothing to round.
    places = std::clamp(places, -15, 15);
    if (places >= 0 && places <= 10 && std::fabs(v) < 1e15)
        return roundedHalfUp(v, places);
    const double f = std::pow(10.0, places);
    const double x = v * f;
    if (!std::isfinite(x) || std::fabs(x) >= 4.5e15)
        return v;
    return std::round(x) / f;
}

// FormatFloat(pattern, figure) as report templates write the pattern: sections
// positive;negative;zero (an empty one takes the first; the negative section writes no
// sign of its own), in a section "0" a digit always shown and "#" one shown when
// needed, "." the decimal point, "," thousands, quoted or other text before and after
// the digits kept as it is. The figure is rounded half up to the places the section
// allows; an empty pattern writes it as a field without format.
QString formatFloat(const QString &pattern, double v)
{
    if (pattern.isEmpty())
        return formatValue(v, {}, false);
    QStringList sections;
    QString current;
    QChar quote;
    for (const QChar c : pattern) {
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (c == u'\'' || c == u'"') {
            quote = c;
        } else if (c == u';') {
            sections << current;
            current.clear();
            continue;
        }
        current += c;
    }
    sections << current;

    struct Section {
        QString prefix, suffix;
        int minInt = 0, minFrac = 0, maxFrac = 0;
        bool thousands = false, digits = false;
    };
    auto parse = [](const QString &text) {
        Section out;
        bool afterPoint = false, inDigits = false;
        QString literal;
        QChar q;
        for (const QChar c : text) {
            if (!q.isNull()) {
                if (c == q)
                    q = QChar();
                else
                    literal += c;
                continue;
            }
            if (c == u'\'' || c == u'"') {
                q = c;
                continue;
            }
            const bool placeholder = c == u'0' || c == u'#';
            if (placeholder || (inDigits && (c == u',' || (c == u'.' && !afterPoint)))) {
                if (!inDigits) {
                    out.prefix = literal;
                    inDigits = true;
                }
                literal.clear(); // text between the digits is left out
                if (c == u'.')
                    afterPoint = true;
                else if (c == u',')
                    out.thousands = true;
                else if (afterPoint) {
                    ++out.maxFrac;
                    if (c == u'0')
                        out.minFrac = out.maxFrac;
                } else if (c == u'0') {
                    ++out.minInt;
                }
                out.digits = out.digits || placeholder;
                continue;
            }
            if (c == u'.' && !inDigits) {
                out.prefix = literal;
                literal.clear();
                inDigits = true;
                afterPoint = true;
                continue;
            }
            literal += c;
        }
        if (inDigits)
            out.suffix = literal;
        else
            out.prefix = literal;
        return out;
    };

    const Section first = parse(sections.value(0));
    if (!std::isfinite(v))
        return QString::number(v);
    const bool negative = v < 0;
    Section sec = first;
    bool ownSign = false;
    if (negative && sections.size() > 1 && !sections.at(1).isEmpty()) {
        sec = parse(sections.at(1));
        ownSign = true;
    }
    double x = std::fabs(v);
    if (std::fabs(x) < ExactSum::kMaxExact)
        x = roundedHalfUp(x, std::clamp(sec.maxFrac, 0, 10));
    if (x == 0 && sections.size() > 2 && !sections.at(2).isEmpty()) {
        sec = parse(sections.at(2));
        ownSign = true;
        if (!sec.digits)
            return sec.prefix;
    }
    if (!sec.digits)
        return sec.prefix;
    QString digits = QLocale::c().toString(x, 'f', std::clamp(sec.maxFrac, 0, 10));
    QString intPart = digits, frac;
    if (const int dot = int(digits.indexOf(u'.')); dot >= 0) {
        intPart = digits.left(dot);
        frac = digits.mid(dot + 1);
    }
    while (frac.size() > sec.minFrac && frac.endsWith(u'0'))
        frac.chop(1);
    if (intPart == QLatin1String("0") && sec.minInt == 0)
        intPart.clear();
    while (intPart.size() < sec.minInt)
        intPart.prepend(u'0');
    if (sec.thousands)
        for (int at = int(intPart.size()) - 3; at > 0; at -= 3)
            intPart.insert(at, u',');
    QString number = intPart;
    if (!frac.isEmpty())
        number += u'.' + frac;
    if (number.isEmpty())
        number = QStringLiteral("0");
    const bool sign = negative && !ownSign && x != 0;
    return (sign ? QStringLiteral("-") : QString()) + sec.prefix + number + sec.suffix;
}

QVariant call(const ExprNode &n, EvalContext &ctx)
{
    const QString &f = n.name;
    if (f == QLatin1String("SUM") || f == QLatin1String("COUNT") || f == QLatin1String("AVG") || f == QLatin1String("MIN")
        || f == QLatin1String("MAX"))
        return aggregate(n, ctx);
    if (f == QLatin1String("IIF"))
        return toBool(eval(n.args[0], ctx)) ? eval(n.args[1], ctx) : eval(n.args[2], ctx);
    if (f == QLatin1String("DATE"))
        return ctx.now.date();
    if (f == QLatin1String("TIME"))
        return ctx.now.time().toString(QStringLiteral("HH:mm:ss"));
    if (f == QLatin1String("NOW"))
        return ctx.now;

    QVector<QVariant> a;
    for (const ExprPtr &x : n.args)
        a << eval(x, ctx);
    if (f == QLatin1String("AMTTOCN")) {
        if (a[0].isNull() || (a[0].typeId() == QMetaType::QString && a[0].toString().trimmed().isEmpty()))
            throw EvalError(QStringLiteral("AmtToCN需要一个金额"));
        return amountToCapitals(amountForWords(*n.args[0], toNumber(a[0])));
    }
    if (f == QLatin1String("FORMATFLOAT"))
        return formatFloat(toText(a[0]), toNumber(a[1]));
    if (f == QLatin1String("FORMATDATETIME")) {
        if (a[1].isNull())
            return QString();
        return toDateTime(a[1]).toString(delphiToQtDateFormat(toText(a[0])));
    }
    if (f == QLatin1String("ROUND"))
        return numberResult(round2(toNumber(a[0]), a.size() > 1 ? toCount(a[1]) : 0));
    if (f == QLatin1String("ABS"))
        return numberResult(std::abs(toNumber(a[0])));
    if (f == QLatin1String("INT"))
        return numberResult(std::trunc(toNumber(a[0])));
    if (f == QLatin1String("COPY"))
        return copyUnits(toText(a[0]), std::max(1, toCount(a[1])), a.size() > 2 ? std::max(0, toCount(a[2])) : -1);
    if (f == QLatin1String("LENGTH"))
        return qint64(toText(a[0]).size());
    if (f == QLatin1String("TRIM"))
        return toText(a[0]).trimmed();
    if (f == QLatin1String("UPPERCASE"))
        return toText(a[0]).toUpper();
    if (f == QLatin1String("LOWERCASE"))
        return toText(a[0]).toLower();
    if (f == QLatin1String("STR"))
        return toText(a[0]);
    throw EvalError(QStringLiteral("未知的函数%1").arg(f));
}

int compare(const QVariant &a, const QVariant &b)
{
    if ((isNumeric(a) || a.isNull()) && (isNumeric(b) || b.isNull())) {
        const double x = a.isNull() ? 0 : a.toDouble(), y = b.isNull() ? 0 : b.toDouble();
        return x < y ? -1 : x > y ? 1 : 0;
    }
    if ((a.typeId() == QMetaType::QDate || a.typeId() == QMetaType::QDateTime)
        && (b.typeId() == QMetaType::QDate || b.typeId() == QMetaType::QDateTime)) {
        const QDateTime x = toDateTime(a), y = toDateTime(b);
        return x < y ? -1 : x > y ? 1 : 0;
    }
    return QString::compare(toText(a), toText(b));
}

QVariant binaryOp(const ExprNode &n, EvalContext &ctx)
{
    const QString &op = n.name;
    if (op == QLatin1String("and"))
        return toBool(eval(n.args[0], ctx)) && toBool(eval(n.args[1], ctx));
    if (op == QLatin1String("or"))
        return toBool(eval(n.args[0], ctx)) || toBool(eval(n.args[1], ctx));
    // Whole numbers stay whole while they fit in 64 bits; beyond that they go on as doubles.
    const QVariant a = eval(n.args[0], ctx), b = eval(n.args[1], ctx);
    if (op == QLatin1String("+")) {
        const bool text = a.typeId() == QMetaType::QString || b.typeId() == QMetaType::QString
                       || a.typeId() == QMetaType::QDate || b.typeId() == QMetaType::QDate
                       || a.typeId() == QMetaType::QDateTime || b.typeId() == QMetaType::QDateTime;
        if (text)
            return toText(a) + toText(b);
        qint64 r = 0;
        if (isIntegral(a) && isIntegral(b) && !__builtin_add_overflow(a.toLongLong(), b.toLongLong(), &r))
            return r;
        return toNumber(a) + toNumber(b);
    }
    if (op == QLatin1String("-")) {
        qint64 r = 0;
        if (isIntegral(a) && isIntegral(b) && !__builtin_sub_overflow(a.toLongLong(), b.toLongLong(), &r))
            return r;
        return toNumber(a) - toNumber(b);
    }
    if (op == QLatin1String("*")) {
        qint64 r = 0;
        if (isIntegral(a) && isIntegral(b) && !__builtin_mul_overflow(a.toLongLong(), b.toLongLong(), &r))
            return r;
        return toNumber(a) * toNumber(b);
    }
    if (op == QLatin1String("/")) {
        const double d = toNumber(b);
        if (d == 0)
            throw EvalError(QStringLiteral("除数为零"));
        return toNumber(a) / d;
    }
    const int c = compare(a, b);
    if (op == QLatin1String("="))
        return c == 0;
    if (op == QLatin1String("<>"))
        return c != 0;
    if (op == QLatin1String("<"))
        return c < 0;
    if (op == QLatin1String(">"))
        return c > 0;
    if (op == QLatin1String("<="))
        return c <= 0;
    if (op == QLatin1String(">="))
        return c >= 0;
    throw EvalError(QStringLiteral("未知的运算符%1").arg(op));
}

QVariant eval(const ExprPtr &e, EvalContext &ctx)
{
    switch (e->kind) {
    case ExprNode::Literal:
        return e->value;
    case ExprNode::Field:
        return fieldValue(ctx, *e);
    case ExprNode::Variable: {
        const QString &v = e->name;
        if (v == QLatin1String("PAGE") || v == QLatin1String("PAGE#")) {
            ctx.usedPage = true;
            return qint64(ctx.page);
        }
        if (v == QLatin1String("TOTALPAGES") || v == QLatin1String("TOTALPAGES#")) {
            ctx.usedPage = true;
            return qint64(ctx.totalPages);
        }
        if (v == QLatin1String("LINE") || v == QLatin1String("LINE#"))
            return qint64(ctx.line);
        if (v == QLatin1String("DATE"))
            return ctx.now.date();
        if (v == QLatin1String("TIME"))
            return ctx.now.time().toString(QStringLiteral("HH:mm:ss"));
        if (v == QLatin1String("NOW"))
            return ctx.now;
        if (v == QLatin1String("TRUE"))
            return true;
        if (v == QLatin1String("FALSE"))
            return false;
        throw EvalError(QStringLiteral("未知的名称%1").arg(v));
    }
    case ExprNode::Call:
        return call(*e, ctx);
    case ExprNode::Unary: {
        const QVariant a = eval(e->args[0], ctx);
        if (e->name == QLatin1String("not"))
            return !toBool(a);
        if (isIntegral(a) && a.toLongLong() != std::numeric_limits<qint64>::min())
            return -a.toLongLong();
        return -toNumber(a);
    }
    case ExprNode::Binary:
        return binaryOp(*e, ctx);
    }
    return {};
}

bool readsPageNode(const ExprPtr &e)
{
    if (!e)
        return false;
    if (e->kind == ExprNode::Variable
        && (e->name.startsWith(QLatin1String("PAGE")) || e->name.startsWith(QLatin1String("TOTALPAGES"))))
        return true;
    for (const ExprPtr &a : e->args)
        if (readsPageNode(a))
            return true;
    return false;
}

} // namespace

ExprPtr parseExpression(const QString &source, QString *err)
{
    try {
        Parser p(source);
        return p.parseAll();
    } catch (const EvalError &e) {
        if (err)
            *err = QStringLiteral("[%1]：%2").arg(source, e.text());
        return nullptr;
    }
}

QVariant evaluate(const ExprPtr &e, EvalContext &ctx) { return eval(e, ctx); }

QStringList referencedDataSets(const ExprPtr &e)
{
    QStringList out;
    collectFields(e, out);
    return out;
}

bool readsPage(const ExprPtr &e) { return readsPageNode(e); }

double toNumber(const QVariant &v)
{
    if (v.isNull() || !v.isValid())
        return 0;
    if (isNumeric(v))
        return v.toDouble();
    if (v.typeId() == QMetaType::QString) {
        bool ok = false;
        const QString s = v.toString().trimmed();
        const double d = s.isEmpty() ? 0 : QLocale::c().toDouble(s, &ok);
        if (s.isEmpty() || ok)
            return d;
    }
    throw EvalError(QStringLiteral("“%1”不是数值").arg(v.toString()));
}

bool toBool(const QVariant &v)
{
    if (v.isNull() || !v.isValid())
        return false;
    if (v.typeId() == QMetaType::Bool)
        return v.toBool();
    if (isNumeric(v))
        return v.toDouble() != 0;
    const QString s = v.toString().trimmed().toLower();
    return !(s.isEmpty() || s == QLatin1String("0") || s == QLatin1String("false") || s == QStringLiteral("否"));
}

QString formatValue(const QVariant &v, const QString &format, bool hideZero)
{
    if (v.isNull() || !v.isValid())
        return {};
    if (hideZero && isNumeric(v) && v.toDouble() == 0)
        return {};
    if (format.startsWith(QLatin1String("number:"))) {
        if (!isNumeric(v) && v.typeId() != QMetaType::QString)
            return v.toString();
        double d = 0;
        try {
            d = toNumber(v);
        } catch (const EvalError &) {
            return v.toString(); // a text that is no number is shown as it is
        }
        QString spec = format.mid(7);
        const bool thousands = spec.endsWith(u',');
        if (thousands)
            spec.chop(1);
        const int decimals = std::clamp(spec.toInt(), 0, 10);
        // Rounded half up from the figure's nearest text, as amounts are kept and as the
        // words write a computed amount (a double's 2.675 lies just below 2.675); a figure
        // that rounds to zero is zero, without a minus sign.
        if (std::isfinite(d) && std::fabs(d) < ExactSum::kMaxExact)
            d = roundedHalfUp(d, decimals);
        if (d == 0)
            d = 0; // -0.0 too
        if (hideZero && d == 0)
            return {};
        QLocale loc = QLocale::c();
        if (thousands)
            loc.setNumberOptions(QLocale::DefaultNumberOptions);
        else
            loc.setNumberOptions(QLocale::OmitGroupSeparator);
        return loc.toString(d, 'f', decimals);
    }
    if (format.startsWith(QLatin1String("date:")) || format.startsWith(QLatin1String("datetime:"))) {
        const QString pattern = format.mid(format.indexOf(u':') + 1);
        try {
            return toDateTime(v).toString(pattern);
        } catch (const EvalError &) {
            return v.toString();
        }
    }
    switch (v.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float: {
        const double d = v.toDouble();
        if (d == std::floor(d) && std::abs(d) < 1e15)
            return QString::number(qint64(d));
        return QString::number(d, 'g', 15);
    }
    case QMetaType::Bool:
        return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case QMetaType::QDate:
        return v.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    case QMetaType::QDateTime:
        return v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    default:
        return v.toString();
    }
}

bool TextTemplate::parse(const QString &text, QString *err)
{
    m_segments.clear();
    QString literal;
    int i = 0;
    while (i < text.size()) {
        const QChar c = text.at(i);
        if (c != u'[') {
            literal += c;
            ++i;
            continue;
        }
        // Find the matching bracket, skipping quoted parts and nested brackets.
        int depth = 0, j = i;
        QChar quote;
        for (; j < text.size(); ++j) {
            const QChar d = text.at(j);
            if (!quote.isNull()) {
                if (d == quote)
                    quote = QChar();
                continue;
            }
            if (d == u'\'' || d == u'"')
                quote = d;
            else if (d == u'[')
                ++depth;
            else if (d == u']' && --depth == 0)
                break;
        }
        if (j >= text.size()) { // no closing bracket: the rest is text
            literal += text.mid(i);
            break;
        }
        if (!literal.isEmpty()) {
            m_segments.append({literal, nullptr});
            literal.clear();
        }
        const QString src = text.mid(i + 1, j - i - 1);
        ExprPtr e = parseExpression(src, err);
        if (!e)
            return false;
        m_segments.append({QString(), e});
        i = j + 1;
    }
    if (!literal.isEmpty())
        m_segments.append({literal, nullptr});
    return true;
}

bool TextTemplate::isLiteral() const
{
    for (const Segment &s : m_segments)
        if (s.expr)
            return false;
    return true;
}

bool TextTemplate::readsPage() const
{
    for (const Segment &s : m_segments)
        if (s.expr && readsPageNode(s.expr))
            return true;
    return false;
}

QStringList TextTemplate::referencedDataSets() const
{
    QStringList out;
    for (const Segment &s : m_segments)
        collectFields(s.expr, out);
    return out;
}

QString TextTemplate::render(EvalContext &ctx, const QString &format, bool hideZero) const
{
    QString out;
    for (const Segment &s : m_segments) {
        if (!s.expr) {
            out += s.literal;
            continue;
        }
        out += formatValue(eval(s.expr, ctx), format, hideZero);
    }
    return out;
}

} // namespace vendrel::report
