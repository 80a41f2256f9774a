// SPDX-License-Identifier: GPL-3.0-or-later
// Whether a parsed condition is true whatever the row: 1=1, 'a'='a', x=x, a bare
// "... or 1=1", "not 1=0", x like '%'. The generic writes refuse such a condition as
// they refuse an empty one, since it bounds nothing. Judged on the tree alone, never
// on the data, and conservatively: what cannot be decided counts as bounded.
#include "server/gate/engine.h"

namespace vendrel::gate::detail {

namespace {

// Reaches a verdict of True, False or Unknown on a condition by walking its parsed tree.
// Renderer::truth recurses through parentheses, not, and, or; at a comparison it reduces both
// operands to a Constant, compare orders them and holds applies the operator to that order. Kind
// None marks an operand that could not be read as a literal. The x=x case rests on m_colRender
// instead, so the columns must have been rendered before truth is called; otherwise such a
// comparison ends as Unknown.
struct Constant {
    enum Kind { None, Null, Number, Text } kind = None;
    double number = 0;
    QString text;
};

// A number, a text or as SQL Server reads a text compared with a number.
bool asNumber(const Constant &c, double *out)
{
    if (c.kind == Constant::Number) {
        *out = c.number;
        return true;
    }
    if (c.kind != Constant::Text)
        return false;
    bool ok = false;
    *out = c.text.trimmed().toDouble(&ok);
    return ok;
}

// -1 less, 0 equal, 1 greater; false when the two cannot be compared here.
bool compare(const Constant &a, const Constant &b, int *order)
{
    // Two texts are ordered as texts even when both look like numbers: '10' comes before '9',
    // whereas 10 against '9' goes on to the numeric branch and is greater.
    if (a.kind == Constant::Text && b.kind == Constant::Text) {
        *order = a.text < b.text ? -1 : a.text == b.text ? 0 : 1;
        return true;
    }
    // When either side is no number, order is left unset, so callers must test the result before
    // reading it.
    double x = 0, y = 0;
    if (!asNumber(a, &x) || !asNumber(b, &y))
        return false;
    *order = x < y ? -1 : x == y ? 0 : 1;
    return true;
}

Truth fromBool(bool b) { return b ? Truth::True : Truth::False; }

// Takes the order from compare: 1<>0 gives order 1, and OpNe makes that True.
Truth holds(int op, int order)
{
    switch (op) {
    case OpEq:
        return fromBool(order == 0);
    case OpNe:
        return fromBool(order != 0);
    case OpLt:
        return fromBool(order < 0);
    case OpGt:
        return fromBool(order > 0);
    case OpLe:
        return fromBool(order <= 0);
    case OpGe:
        return fromBool(order >= 0);
    default:
        return Truth::Unknown;
    }
}

// Unknown stays Unknown, so putting "not" before an undecided condition does not decide it.
Truth invert(Truth t) { return t == Truth::True ? Truth::False : t == Truth::False ? Truth::True : Truth::Unknown; }

} // namespace

Truth Renderer::truth(int n) const
{
    const Node &x = m_ast.nodes[n];
    // Only a literal, a negated literal or null is read, through any parentheses around it; a
    // computed operand such as 1+0 stays None.
    auto constant = [&](int k) {
        Constant c;
        int m = k;
        while (m_ast.nodes[m].kind == NK::Paren)
            m = m_ast.nodes[m].a;
        const Node &y = m_ast.nodes[m];
        if (y.kind == NK::Null) {
            c.kind = Constant::Null;
        } else if (y.kind == NK::Lit || (y.kind == NK::Neg && m_ast.nodes[y.a].kind == NK::Lit)) {
            // For a negated literal the token belongs to the node below the minus, not to the
            // minus itself.
            const Token &tk = m_lx.toks[y.kind == NK::Neg ? m_ast.nodes[y.a].tok : y.tok];
            if (tk.kind == Tk::String) {
                // A minus before a text is not evaluated; the operand stays None.
                if (y.kind == NK::Neg)
                    return c;
                c.kind = Constant::Text;
                c.text = m_lx.strings[tk.str];
            } else {
                c.kind = Constant::Number;
                c.number = m_text.mid(tk.pos, tk.len).toString().toDouble();
                if (y.kind == NK::Neg)
                    c.number = -c.number;
            }
        }
        return c;
    };
    // The same column of the same relation on both sides.
    auto sameColumn = [&](int a, int b) {
        while (m_ast.nodes[a].kind == NK::Paren)
            a = m_ast.nodes[a].a;
        while (m_ast.nodes[b].kind == NK::Paren)
            b = m_ast.nodes[b].a;
        // The empty test matters: two different columns without a rendered name would otherwise
        // compare equal and make a.x = a.y True.
        return m_ast.nodes[a].kind == NK::Col && m_ast.nodes[b].kind == NK::Col && !m_colRender.value(a).isEmpty() &&
               m_colRender.value(a) == m_colRender.value(b);
    };
    switch (x.kind) {
    case NK::Paren:
        return truth(x.a);
    case NK::Not:
        return invert(truth(x.a));
    case NK::And: {
        Truth all = Truth::True;
        for (int k = 0; k < x.count; ++k) {
            const Truth t = truth(m_ast.lists[x.list + k]);
            if (t == Truth::False)
                return Truth::False;
            // The loop goes on after an Unknown because a later False still settles it: a.x=1 and
            // 1=0 is False.
            if (t == Truth::Unknown)
                all = Truth::Unknown;
        }
        return all;
    }
    // The mirror of And: a.x=1 or 1=1 is Unknown after the first part and True after the second.
    case NK::Or: {
        Truth any = Truth::False;
        for (int k = 0; k < x.count; ++k) {
            const Truth t = truth(m_ast.lists[x.list + k]);
            if (t == Truth::True)
                return Truth::True;
            if (t == Truth::Unknown)
                any = Truth::Unknown;
        }
        return any;
    }
    case NK::Cmp: {
        // Tested before the constants, since a column reduces to None. Order 0 makes x<=x True and
        // x<>x False.
        if (sameColumn(x.a, x.b))
            return holds(x.op, 0);
        const Constant a = constant(x.a), b = constant(x.b);
        // Has to come before compare, which cannot order a null and would leave the result
        // Unknown.
        if (a.kind == Constant::Null || b.kind == Constant::Null)
            return Truth::False; // a comparison with null is never true
        int order = 0;
        if (a.kind != Constant::None && b.kind != Constant::None && compare(a, b, &order))
            return holds(x.op, order);
        return Truth::Unknown;
    }
    case NK::Between: {
        const Constant v = constant(x.a), lo = constant(x.b), hi = constant(x.c);
        int o1 = 0, o2 = 0;
        if (v.kind == Constant::None || lo.kind == Constant::None || hi.kind == Constant::None ||
            !compare(v, lo, &o1) || !compare(v, hi, &o2))
            return Truth::Unknown;
        // Both bounds are included: 5 between 1 and 10 gives o1 = 1 and o2 = -1, so it is in.
        const bool in = o1 >= 0 && o2 <= 0;
        return fromBool(x.neg ? !in : in);
    }
    case NK::IsNull: {
        const Constant v = constant(x.a);
        if (v.kind == Constant::None)
            return Truth::Unknown;
        const bool isNull = v.kind == Constant::Null;
        return fromBool(x.neg ? !isNull : isNull);
    }
    case NK::Like: {
        // A pattern of nothing but '%' matches every text.
        const Constant pattern = constant(x.b);
        // An empty pattern must stop here, as the loop below would find no other character in it
        // and answer True. A node with its third operand set is left undecided as well.
        if (pattern.kind != Constant::Text || pattern.text.isEmpty() || x.c >= 0)
            return Truth::Unknown;
        for (QChar ch : pattern.text)
            if (ch != QLatin1Char('%'))
                return Truth::Unknown;
        return x.neg ? Truth::False : Truth::True;
    }
    case NK::InList: {
        const Constant v = constant(x.a);
        if (v.kind == Constant::None)
            return Truth::Unknown;
        // One equal item settles the list whatever the others are: in 1 in (a.x, 1) the column is
        // passed over and the second item matches.
        for (int k = 0; k < x.count; ++k) {
            const Constant item = constant(m_ast.lists[x.list + k]);
            int order = 1;
            if (item.kind != Constant::None && compare(v, item, &order) && order == 0)
                return x.neg ? Truth::False : Truth::True;
        }
        return Truth::Unknown;
    }
    default:
        return Truth::Unknown;
    }
}

} // namespace vendrel::gate::detail
