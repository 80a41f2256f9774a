/*
 * Checks and computes commission formulas with a recursive descent parser over a single cursor.
 * Control runs from evaluate through expr, term, unary and primary, one method per precedence
 * level, and primary goes back to expr for a parenthesis. Any error throws Invalid, which evaluate
 * turns into an empty result plus a reason. The procedure at the end uses only that verdict and
 * drops the value.
 */
#include "bill_formula.h"

#include "server/core/procedures.h"

#include <QSet>
#include <cmath>

namespace vendrel::server::formula {

namespace {

// Parentheses and signs draw on the same budget, which bounds the recursion: 100 nested
// parentheses pass, the 101st is refused.
constexpr int kMaxDepth = 100;
constexpr double kVariableValue = 0.1;

struct Invalid {
    QString why;
};

class Parser {
public:
    explicit Parser(const QString &t) : s(t) {}

    double parse()
    {
        const double v = expr(0);
        skip();
        // Whatever a complete expression leaves over is an error: "1 2" stops at position 2 and
        // "(1))" at position 3.
        if (i < s.size())
            fail(QStringLiteral("unexpected '%1' at %2").arg(s[i]).arg(i));
        return v;
    }

private:
    // Refers to the caller's string, which must outlive the parser.
    const QString &s;
    int i = 0;

    [[noreturn]] void fail(const QString &why) { throw Invalid{why}; }
    void skip()
    {
        while (i < s.size() && (s[i] == QLatin1Char(' ') || s[i] == QLatin1Char('\t') || s[i] == QLatin1Char('\r') ||
                                s[i] == QLatin1Char('\n')))
            ++i;
    }
    bool take(QChar c)
    {
        // Blanks stay consumed even when c does not match; no caller depends on the position
        // before them.
        skip();
        if (i < s.size() && s[i] == c) {
            ++i;
            return true;
        }
        return false;
    }
    static double checked(double v)
    {
        // Applied at each step, so an overflow is refused before a later division could bring it
        // back to a finite value.
        if (!std::isfinite(v))
            throw Invalid{QStringLiteral("result out of range")};
        return v;
    }

    double expr(int depth)
    {
        // The loop makes equal operators group from the left: 8-3-2 is (8-3)-2 = 3.
        double v = term(depth);
        for (;;) {
            if (take(QLatin1Char('+')))
                v = checked(v + term(depth));
            else if (take(QLatin1Char('-')))
                v = checked(v - term(depth));
            else
                return v;
        }
    }
    double term(int depth)
    {
        double v = unary(depth);
        for (;;) {
            if (take(QLatin1Char('*'))) {
                v = checked(v * unary(depth));
            } else if (take(QLatin1Char('/'))) {
                const double d = unary(depth);
                // A tolerance rather than a test for 0, since rounding leaves residues:
                // 0.1+0.2-0.3 gives about 5.6e-17 and counts as zero.
                if (std::abs(d) < 1e-12)
                    fail(QStringLiteral("division by zero"));
                v = checked(v / d);
            } else {
                return v;
            }
        }
    }
    double unary(int depth)
    {
        if (depth > kMaxDepth)
            fail(QStringLiteral("nested too deeply"));
        // A sign binds tighter than * and /, and term asks for a unary on both sides, so 2*-3 is
        // valid.
        if (take(QLatin1Char('-')))
            return -unary(depth + 1);
        if (take(QLatin1Char('+')))
            return unary(depth + 1);
        return primary(depth);
    }
    double primary(int depth)
    {
        skip();
        if (i >= s.size())
            fail(QStringLiteral("the formula ends where a value is due"));
        const QChar c = s[i];
        if (c == QLatin1Char('(')) {
            ++i;
            const double v = expr(depth + 1);
            if (!take(QLatin1Char(')')))
                fail(QStringLiteral("unbalanced parenthesis"));
            return v;
        }
        if (c == QLatin1Char('<')) {
            const int close = s.indexOf(QLatin1Char('>'), i + 1);
            // The caption must match exactly, blanks included; "<>" fails too. The cursor still
            // stands on '<', so the message points there.
            if (close < 0 || !isVariable(s.mid(i + 1, close - i - 1)))
                fail(QStringLiteral("unknown variable at %1").arg(i));
            i = close + 1;
            return kVariableValue;
        }
        if (c.isDigit() || c == QLatin1Char('.')) {
            const int start = i;
            int digits = 0, points = 0;
            // isDigit also admits non-ASCII digits, but this loop takes none of them, so they end
            // as a malformed number with digits at 0.
            while (i < s.size() && ((s[i] >= QLatin1Char('0') && s[i] <= QLatin1Char('9')) || s[i] == QLatin1Char('.'))) {
                if (s[i] == QLatin1Char('.'))
                    ++points;
                else
                    ++digits;
                ++i;
            }
            if (digits == 0 || points > 1)
                fail(QStringLiteral("malformed number at %1").arg(start));
            return checked(s.mid(start, i - start).toDouble());
        }
        fail(QStringLiteral("unexpected '%1' at %2").arg(c).arg(i));
    }
};

} // namespace

bool isVariable(const QString &caption)
{
    static const QSet<QString> names = [] {
        QSet<QString> n;
        for (const char *v : {"制单人", "派工人", "技术员", "回访员", "业务员", "保外单", "保内单", "免费单", "返修单",
                              "超期单", "售前单", "销售出库", "销售退货", "业务总额", "保外金额", "保内金额", "业务毛利",
                              "服务费用", "配件费用", "配件成本", "业绩点", "工单类别", "服务项目", "里程补贴", "其它费用",
                              "派工单数量", "回访单数量", "技术等级", "产品明细", "额外成本", "超期天", "回访奖惩",
                              "合同金额", "施工金额", "合同毛利", "施工毛利", "设备费用", "设备成本", "设备明细"})
            n.insert(QString::fromUtf8(v));
        return n;
    }();
    return names.contains(caption);
}

std::optional<double> evaluate(const QString &text, QString *why)
{
    try {
        Parser p(text);
        return p.parse();
    } catch (const Invalid &e) {
        if (why)
            *why = e.why;
        return std::nullopt;
    }
}

} // namespace vendrel::server::formula

using namespace vendrel::server;

// aa_checkformula: 0 when @strFormula is a valid commission formula (see
// bill_formula.h), 1 otherwise. Reads no table.
VENDREL_PROCEDURE(aa_checkformula)
{
    QString why;
    if (!formula::evaluate(p.text(QStringLiteral("@strFormula")), &why))
        return p.refuse(why);
    return 0;
}
