// SPDX-License-Identifier: GPL-3.0-or-later
// Gate::assignments: a SET list read item by item, for callers that judge each
// assignment themselves (the price rules of the goods). Only two kinds of item pass:
// a literal for the column, and a formula "col = [isnull(]base[, 0)] op number".
#include "server/gate/engine.h"

#include "common/decimal.h"

#include <exception>

namespace vendrel::gate {

using namespace detail;

namespace {

// Breaks a SET list down into one record per item, either a rendered value or the parts of a
// formula: base, operator and number. The text is lexed and parsed first; the tree's nodes then
// point to tokens, and the tokens to positions in the text, so the helpers need all three
// together. Values go through the Renderer and come back as SQL with parameters, while formulas
// are only taken apart and get no SQL. A refusal anywhere is thrown and caught at the end of the
// one public method, so the caller gets either the whole list or just a reason.
QString shortText(const QString &s) { return s.toLower().left(40); }

// The number of an operand: a numeric literal, possibly negated and in parentheses.
// Empty when the node is anything else.
QString numberOf(const Ast &ast, const Lexed &lx, QStringView text, int n)
{
    // Each minus flips the sign, and parentheses may stand between them: -(-5) flips twice and
    // gives 5.
    bool negative = false;
    for (;;) {
        const Node &x = ast.nodes[n];
        if (x.kind == NK::Paren) {
            n = x.a;
        } else if (x.kind == NK::Neg) {
            negative = !negative;
            n = x.a;
        } else {
            break;
        }
    }
    const Node &x = ast.nodes[n];
    // A number with an exponent, such as 1e3, counts as no number here and gives the empty text.
    if (x.kind != NK::Lit || lx.toks[x.tok].kind != Tk::Number || lx.toks[x.tok].exponent)
        return QString();
    const Token &t = lx.toks[x.tok];
    const auto d = Decimal::fromText(text.mid(t.pos, t.len));
    if (!d)
        return QString();
    return (negative ? -*d : *d).toString();
}

// The unqualified column a node names; empty when it is no bare column.
QString bareColumn(const Ast &ast, const Lexed &lx, QStringView text, int n)
{
    while (ast.nodes[n].kind == NK::Paren)
        n = ast.nodes[n].a;
    const Node &x = ast.nodes[n];
    if (x.kind != NK::Col)
        return QString();
    // A qualified name is refused at once, at its qualifier, and not answered as empty: the caller
    // would report that as a malformed formula.
    if (x.qtok >= 0)
        refuseAt(QStringLiteral("qualified names"), lx.toks[x.qtok].pos);
    const Token &t = lx.toks[x.tok];
    return text.mid(t.pos, t.len).toString();
}

// Unknown is not among these, so a column whose type was not recognised can neither take a formula
// nor be its base.
bool numericType(ValueType t)
{
    return t == ValueType::Integer || t == ValueType::Decimal || t == ValueType::Float;
}

} // namespace

// Reads every item or none. computedBases are names the caller accepts as a formula's base though
// the table has no such column.
Assignments Gate::assignments(const QString &table, QStringView text, const QStringList &computedBases) const
{
    Assignments out;
    try {
        // Checked before lexing, so that an overlong text costs no more than this comparison.
        if (text.size() > m_limits.maxLength)
            refuse(QStringLiteral("text too long (%1 characters, at most %2)").arg(text.size()).arg(m_limits.maxLength));
        const Catalogue::Table *t = m_cat.table(table);
        // Unknown and denied tables share one message, which does not tell which of the two it
        // was.
        if (!t || m_cat.isTableDenied(table))
            refuse(QStringLiteral("unknown or denied table '%1'").arg(shortText(table)));
        if (text.trimmed().isEmpty())
            refuse(QStringLiteral("empty SET list"));
        Lexed lx;
        lex(text, m_limits, lx);
        Ast ast;
        Parser p(text, lx, m_limits, ast);
        const QList<SetItem> items = parseSetItems(m_cat, t, text, lx, p);

        Renderer r(m_cat, m_dialect, text, lx, ast);
        r.addTableUnqualified(t);
        r.forbidSubqueries();
        for (const SetItem &it : items) {
            Assignment a;
            a.column = it.col->name;
            const Node &x = ast.nodes[it.expr];
            // Null and getdate() without arguments pass as values too, though neither is a literal
            // in the text.
            const bool literal = r.isLiteral(it.expr) || x.kind == NK::Null ||
                                 (x.kind == NK::Func && x.fn == FnGetdate && x.count == 0);
            if (literal) {
                r.requireValue(it.expr);
                // A fragment of its own for each item keeps its parameters apart from those of the
                // other items.
                Fragment f;
                r.finish(r.genAssign(it.expr, *it.col), f);
                a.kind = Assignment::Kind::Value;
                a.sql = f.sql;
                a.params = f.params;
                // Only a rendering with exactly one parameter has a plain value to show; otherwise
                // the caller has just the SQL and its parameters.
                if (f.params.size() == 1)
                    a.value = f.params.first();
                out.items << a;
                continue;
            }
            // Leaves by exception: the code after each call takes the shape just tested for
            // granted, as in reading x.b as an operand.
            const auto notAFormula = [&] {
                refuseAt(QStringLiteral("SET item for '%1' is neither a value nor a formula of a base and a number")
                             .arg(shortText(a.column)),
                         it.pos);
            };
            if (x.kind != NK::Arith || x.op == OpMod)
                notAFormula();
            // The number must stand on the right: "price * 1.1" passes, "1.1 * price" does not.
            const QString operand = numberOf(ast, lx, text, x.b);
            if (operand.isEmpty())
                notAFormula();
            int left = x.a;
            while (ast.nodes[left].kind == NK::Paren)
                left = ast.nodes[left].a;
            const Node &l = ast.nodes[left];
            QString base;
            // Only the plain two-argument isnull with 0 as its second argument is unwrapped;
            // isnull(price, 1) is refused.
            if (l.kind == NK::Func && l.fn == FnIsnull && l.qtok < 0 && l.count == 2) {
                const int argBase = ast.lists[l.list], argZero = ast.lists[l.list + 1];
                base = bareColumn(ast, lx, text, argBase);
                const QString zero = numberOf(ast, lx, text, argZero);
                if (base.isEmpty() || zero != QLatin1String("0"))
                    notAFormula();
                a.nullAsZero = true;
            } else {
                // A nested formula ends here: in "price * 2 + 1" the left side is itself
                // arithmetic, so no column is found.
                base = bareColumn(ast, lx, text, left);
                if (base.isEmpty())
                    notAFormula();
            }
            if (!numericType(it.col->type))
                refuseAt(QStringLiteral("formula for the column '%1', which holds no number").arg(shortText(a.column)),
                         it.pos);
            const Column *bc = t->column(base.toLower());
            if (bc) {
                // column() points into t->columns, so the distance from its start is the column's
                // index, which deniedColumns shares.
                const qsizetype at = bc - t->columns.constData();
                if (at < t->deniedColumns.size() && t->deniedColumns.at(at))
                    refuseAt(QStringLiteral("denied column '%1'").arg(shortText(base)), it.pos);
                // A test may be in force for the current scope; it is asked with lower-case names.
                if (const ScopedWithheld::Test *withheld = ScopedWithheld::current();
                    withheld && (*withheld)(t->name.toLower(), bc->name.toLower()))
                    refuseAt(QStringLiteral("withheld column '%1'").arg(shortText(base)), it.pos);
                if (!numericType(bc->type))
                    refuseAt(QStringLiteral("base '%1' holds no number").arg(shortText(base)), it.pos);
                a.base = bc->name;
            } else {
                // Looked at only when the table has no such column, so a real column wins over a
                // computed base of the same name. The base is reported in the caller's spelling.
                bool allowed = false;
                for (const QString &c : computedBases)
                    if (c.compare(base, Qt::CaseInsensitive) == 0) {
                        a.base = c;
                        allowed = true;
                    }
                if (!allowed)
                    refuseAt(QStringLiteral("unknown base '%1'").arg(shortText(base)), it.pos);
                a.baseIsColumn = false;
            }
            a.kind = Assignment::Kind::Formula;
            a.op = x.op == OpAdd ? QLatin1Char('+') : x.op == OpSub ? QLatin1Char('-') : x.op == OpMul ? QLatin1Char('*')
                                                                                                       : QLatin1Char('/');
            a.operand = operand;
            // The divisor is a written number, so a zero is known here, before any row is touched.
            if (a.op == QLatin1Char('/') && Decimal::parse(operand).isZero()) {
                Refusal why{QStringLiteral("division by zero for '%1' at %2").arg(shortText(a.column)).arg(it.pos)};
                why.notNumberAt = it.pos;
                throw why;
            }
            out.items << a;
        }
        out.ok = true;
    } catch (const Refusal &e) {
        // Drops the items read so far: if the third of three is refused, the first two are not
        // returned either.
        out = Assignments{};
        out.reason = e.reason;
        out.tooLargeAt = e.tooLargeAt;
        out.tooLongAt = e.tooLongAt;
        out.tooLongColumn = e.tooLongColumn;
        out.notNumberAt = e.notNumberAt;
        out.notDateAt = e.notDateAt;
        out.unstorableAt = e.unstorableAt;
    } catch (const std::exception &e) {
        out = Assignments{};
        out.reason = QStringLiteral("internal error: %1").arg(QString::fromUtf8(e.what()).left(80));
    }
    return out;
}

} // namespace vendrel::gate
