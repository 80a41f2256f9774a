// SPDX-License-Identifier: GPL-3.0-or-later
#include "formula.h"

#include "common/text.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <iterator>
#include <limits>
#include <string>

namespace vendrel::server::formula {

namespace {

// Bits of the kinds that lack a variable of the shared table.
constexpr unsigned kNotRepair = 1u << int(Kind::Repair);
constexpr unsigned kNotInstallation = 1u << int(Kind::Installation);
constexpr unsigned kNotSales = 1u << int(Kind::Sales);

struct SharedVariable {
    const char16_t *caption;
    Sense sense;
    unsigned absentFrom;
};

// The variables of the repair, installation and sales formulas, in button order.
constexpr SharedVariable kSharedVariables[] = {
    {u"制单人", Sense::Role, 0},
    {u"派工人", Sense::Role, kNotSales},
    {u"技术员", Sense::Role, kNotSales},
    {u"回访员", Sense::Role, kNotSales},
    {u"业务员", Sense::Role, 0},
    {u"保外单", Sense::Category, kNotSales},
    {u"保内单", Sense::Category, kNotSales},
    {u"免费单", Sense::Category, kNotSales},
    {u"返修单", Sense::Category, kNotInstallation | kNotSales},
    {u"超期单", Sense::Category, kNotSales},
    {u"售前单", Sense::Category, kNotInstallation | kNotSales},
    {u"销售出库", Sense::Category, kNotRepair | kNotInstallation},
    {u"销售退货", Sense::Category, kNotRepair | kNotInstallation},
    {u"业务总额", Sense::Figure, 0},
    {u"保外金额", Sense::Figure, kNotSales},
    {u"保内金额", Sense::Figure, kNotSales},
    {u"业务毛利", Sense::Figure, 0},
    {u"服务费用", Sense::Figure, kNotSales},
    {u"配件费用", Sense::Figure, kNotSales},
    {u"配件成本", Sense::Figure, kNotSales},
    {u"业绩点", Sense::Figure, kNotSales},
    {u"工单类别", Sense::Figure, kNotSales},
    {u"服务项目", Sense::Figure, kNotSales},
    {u"里程补贴", Sense::Figure, kNotSales},
    {u"其它费用", Sense::Figure, kNotSales},
    {u"派工单数量", Sense::Figure, kNotSales},
    {u"回访单数量", Sense::Figure, kNotSales},
    {u"技术等级", Sense::Figure, kNotSales},
    {u"产品明细", Sense::Figure, 0},
    {u"额外成本", Sense::Figure, kNotSales},
    {u"超期天", Sense::Figure, kNotSales},
    {u"回访奖惩", Sense::Figure, kNotSales},
};

// The variables of the engineering formula, in button order.
constexpr Variable kEngineeringVariables[] = {
    {u"制单人", Sense::Role},     {u"派工人", Sense::Role},     {u"技术员", Sense::Role},
    {u"业务员", Sense::Role},     {u"业务总额", Sense::Figure}, {u"合同金额", Sense::Figure},
    {u"施工金额", Sense::Figure}, {u"业务毛利", Sense::Figure}, {u"合同毛利", Sense::Figure},
    {u"施工毛利", Sense::Figure}, {u"工单类别", Sense::Figure}, {u"服务项目", Sense::Figure},
    {u"服务费用", Sense::Figure}, {u"设备费用", Sense::Figure}, {u"配件费用", Sense::Figure},
    {u"设备成本", Sense::Figure}, {u"配件成本", Sense::Figure}, {u"设备明细", Sense::Figure},
    {u"产品明细", Sense::Figure}, {u"其它费用", Sense::Figure}, {u"派工单数量", Sense::Figure},
    {u"技术等级", Sense::Figure}, {u"额外成本", Sense::Figure},
};

constexpr int kKinds = int(Kind::Arithmetic) + 1;

const std::array<std::vector<Variable>, kKinds> &variableTables()
{
    static const std::array<std::vector<Variable>, kKinds> tables = [] {
        std::array<std::vector<Variable>, kKinds> t;
        for (const Kind k : {Kind::Repair, Kind::Installation, Kind::Sales})
            for (const SharedVariable &v : kSharedVariables)
                if (!(v.absentFrom & (1u << int(k))))
                    t[size_t(k)].push_back({QStringView(v.caption), v.sense});
        t[size_t(Kind::Engineering)].assign(std::begin(kEngineeringVariables), std::end(kEngineeringVariables));
        return t;
    }();
    return tables;
}

bool isAnyVariable(QStringView caption)
{
    for (const auto &table : variableTables())
        for (const Variable &v : table)
            if (v.caption == caption)
                return true;
    return false;
}

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// A quotient whose divisor is 0 is 0. A quotient of a value that is not finite is not
// finite either, so that an overflow never hides behind a division.
inline double quotient(double a, double b)
{
    if (!std::isfinite(a) || !std::isfinite(b))
        return kNaN;
    return b == 0 ? 0.0 : a / b;
}

inline double apply(char op, double a, double b)
{
    switch (op) {
    case '+':
        return a + b;
    case '-':
        return a - b;
    case '*':
        return a * b;
    default:
        return quotient(a, b);
    }
}

inline bool isBlank(QChar c) { return c.unicode() <= 0x20 || c.unicode() == 0x7f; }
inline bool isDigit(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }
inline bool isOpening(QChar c) { return c == QLatin1Char('(') || c == QLatin1Char('[') || c == QLatin1Char('{'); }
inline bool isClosing(QChar c) { return c == QLatin1Char(')') || c == QLatin1Char(']') || c == QLatin1Char('}'); }

inline QChar closerOf(QChar opening)
{
    return opening == QLatin1Char('(')   ? QLatin1Char(')')
           : opening == QLatin1Char('[') ? QLatin1Char(']')
                                         : QLatin1Char('}');
}

struct Failed {
    Error error;
};

} // namespace

// The instruction set: an accumulator, a stack for pending left operands, and each
// binary operation with its right operand as a constant (K), a variable (V) or the
// accumulator over the stack's top (S). KSub, VSub, KDiv and VDiv take the constant or
// variable as the left operand and the accumulator as the right one. End closes every
// program.
// clang-format off
enum class Program::Op : unsigned char {
    LoadK, LoadV, Push, Neg,
    AddK, AddV, AddS,
    SubK, SubV, SubS, KSub, VSub,
    MulK, MulV, MulS,
    DivK, DivV, DivS, KDiv, VDiv,
    End,
};
// clang-format on

namespace {

// Pending values never exceed two per bracket level: the left operand of a sum and
// that of a product, each waiting for a bracket on its right.
constexpr int kStackSize = 2 * (kMaxDepth + 1);

} // namespace

// A recursive-descent parser that writes the instructions as it reads. A constant or a
// variable is held back as a leaf until the operation that uses it is known, so that it
// becomes the operand of that instruction; operations on constants alone are folded.
class Compiler {
public:
    Compiler(const QString &text, Kind kind) : s(text), m_kind(kind) {}

    Program run()
    {
        if (textWidth(s) > kMaxBytes)
            throw Failed{{Fault::TooLong, int(truncateText(s, kMaxBytes).size())}};
        m_end = s.size();
        while (m_end > 0 && isBlank(s[m_end - 1]))
            --m_end;
        while (i < m_end && isBlank(s[i]))
            ++i;
        if (i == m_end)
            throw Failed{{Fault::Empty, 0}};
        const Operand result = expr();
        if (i < m_end)
            fail(isClosing(s[i]) ? Fault::MismatchedBracket : operatorDueFault(s[i]), i);
        load(result);
        put(Op::End);
        m_program.m_kind = m_kind;
        m_program.m_width = variables(m_kind).size();
        return std::move(m_program);
    }

private:
    using Op = Program::Op;
    enum class Tag { Constant, Variable, Accumulator };
    struct Operand {
        Tag tag = Tag::Accumulator;
        double constant = 0;
        int index = 0;
    };

    const QString &s;
    Kind m_kind;
    qsizetype i = 0;
    qsizetype m_end = 0;
    int m_depth = 0;
    int m_pending = 0;
    Program m_program;

    [[noreturn]] static void fail(Fault f, qsizetype at) { throw Failed{{f, int(at)}}; }

    bool at(char c) const { return i < m_end && s[i] == QLatin1Char(c); }

    void put(Op op, int index = 0, double constant = 0) { m_program.m_code.push_back({op, index, constant}); }

    // Brings a leaf into the accumulator.
    void load(const Operand &o)
    {
        if (o.tag == Tag::Constant)
            put(Op::LoadK, 0, o.constant);
        else if (o.tag == Tag::Variable)
            put(Op::LoadV, o.index);
    }

    static Operand accumulator() { return {}; }

    // The instructions of each operator: with a constant or variable on the right
    // (acc := acc op leaf), with the stack's top on the left (acc := pop op acc), and
    // with a constant or variable on the left (acc := leaf op acc).
    struct Operator {
        char symbol;
        Op rightK, rightV, stack, leftK, leftV;
    };
    static constexpr Operator kOperators[] = {
        {'+', Op::AddK, Op::AddV, Op::AddS, Op::AddK, Op::AddV},
        {'-', Op::SubK, Op::SubV, Op::SubS, Op::KSub, Op::VSub},
        {'*', Op::MulK, Op::MulV, Op::MulS, Op::MulK, Op::MulV},
        {'/', Op::DivK, Op::DivV, Op::DivS, Op::KDiv, Op::VDiv},
    };
    static const Operator &instructionsOf(char symbol)
    {
        for (const Operator &o : kOperators)
            if (o.symbol == symbol)
                return o;
        throw std::logic_error("formula: no such operator");
    }

    void emitWithRight(char op, const Operand &right)
    {
        const Operator &o = instructionsOf(op);
        put(right.tag == Tag::Constant ? o.rightK : o.rightV, right.index, right.constant);
    }

    void emitWithLeft(char op, const Operand &left)
    {
        const Operator &o = instructionsOf(op);
        put(left.tag == Tag::Constant ? o.leftK : o.leftV, left.index, left.constant);
    }

    void emitWithStack(char op) { put(instructionsOf(op).stack); }

    // Joins left and the operand that readRight() reads with op, written at opAt.
    template <typename ReadRight> Operand combine(char op, const Operand &left, qsizetype opAt, ReadRight readRight)
    {
        if (left.tag == Tag::Accumulator) {
            // The right operand may need the accumulator: keep the left one on the stack,
            // and take the push back when the right operand turns out to be a leaf.
            put(Op::Push);
            if (++m_pending > kStackSize)
                fail(Fault::TooDeep, opAt);
            const Operand right = readRight();
            --m_pending;
            if (right.tag == Tag::Accumulator) {
                emitWithStack(op);
            } else {
                m_program.m_code.pop_back();
                emitWithRight(op, right);
            }
            return accumulator();
        }
        const Operand right = readRight();
        if (right.tag == Tag::Accumulator) {
            emitWithLeft(op, left);
            return accumulator();
        }
        if (left.tag == Tag::Constant && right.tag == Tag::Constant) {
            const double v = apply(op, left.constant, right.constant);
            if (!std::isfinite(v))
                fail(Fault::OutOfRange, opAt);
            m_program.m_folded =
                std::max({m_program.m_folded, std::fabs(left.constant), std::fabs(right.constant), std::fabs(v)});
            return {Tag::Constant, v, 0};
        }
        load(left);
        emitWithRight(op, right);
        return accumulator();
    }

    // operand { (first|second) operand }, joined from the left.
    template <typename ReadOperand> Operand chain(char first, char second, ReadOperand readOperand)
    {
        Operand v = readOperand();
        while (at(first) || at(second)) {
            const char op = char(s[i].unicode());
            const qsizetype opAt = i++;
            v = combine(op, v, opAt, readOperand);
        }
        return v;
    }

    Operand expr()
    {
        return chain('+', '-', [this] { return term(); });
    }
    Operand term()
    {
        return chain('*', '/', [this] { return unary(); });
    }

    // Signs are counted rather than recursed into, so that a long run of them costs no stack.
    Operand unary()
    {
        bool negative = false;
        while (at('-')) {
            negative = !negative;
            ++i;
        }
        Operand v = factor();
        if (!negative)
            return v;
        if (v.tag == Tag::Constant) {
            v.constant = -v.constant;
            return v;
        }
        load(v);
        put(Op::Neg);
        return accumulator();
    }

    Operand factor()
    {
        if (i >= m_end)
            fail(Fault::MissingOperand, i);
        const QChar c = s[i];
        if (isDigit(c) || c == QLatin1Char('.'))
            return number();
        if (c == QLatin1Char('<'))
            return variable();
        if (isOpening(c))
            return bracket();
        fail(operandDueFault(c), i);
    }

    Operand bracket()
    {
        const qsizetype open = i;
        if (m_depth == kMaxDepth)
            fail(Fault::TooDeep, open);
        ++i;
        ++m_depth;
        const Operand v = expr();
        --m_depth;
        if (i >= m_end)
            fail(Fault::UnclosedBracket, open);
        if (s[i] == closerOf(s[open])) {
            ++i;
            return v;
        }
        fail(isClosing(s[i]) ? Fault::MismatchedBracket : operatorDueFault(s[i]), i);
    }

    Operand number()
    {
        const qsizetype start = i;
        std::string digits;
        bool integerNonZero = false, point = false;
        while (i < m_end && (isDigit(s[i]) || (!point && s[i] == QLatin1Char('.')))) {
            const char ch = char(s[i].unicode());
            if (ch == '.')
                point = true;
            else if (!point && ch != '0')
                integerNonZero = true;
            digits.push_back(ch);
            ++i;
        }
        if (digits == ".")
            fail(Fault::BadNumber, start);
        double v = 0;
        const auto r = std::from_chars(digits.data(), digits.data() + digits.size(), v);
        if (r.ec == std::errc::result_out_of_range) {
            // Too large when the integer part is not zero; otherwise too small to tell from 0.
            if (integerNonZero)
                fail(Fault::OutOfRange, start);
            v = 0;
        } else if (r.ec != std::errc() || !std::isfinite(v)) {
            fail(Fault::OutOfRange, start);
        }
        return {Tag::Constant, v, 0};
    }

    Operand variable()
    {
        const qsizetype open = i;
        const qsizetype close = s.indexOf(QLatin1Char('>'), open + 1);
        if (close < 0 || close >= m_end)
            fail(Fault::UnknownVariable, open);
        const QStringView caption = QStringView(s).sliced(open + 1, close - open - 1);
        const std::optional<int> index = variableIndex(m_kind, caption);
        if (!index)
            fail(isAnyVariable(caption) ? Fault::VariableOfOtherKind : Fault::UnknownVariable, open);
        i = close + 1;
        return {Tag::Variable, 0, *index};
    }

    static Fault operandDueFault(QChar c)
    {
        if (isBlank(c))
            return Fault::Blank;
        if (c == QLatin1Char('+') || c == QLatin1Char('*') || c == QLatin1Char('/') || isClosing(c))
            return Fault::MissingOperand;
        return Fault::UnexpectedCharacter;
    }

    static Fault operatorDueFault(QChar c)
    {
        if (isBlank(c))
            return Fault::Blank;
        if (isDigit(c) || c == QLatin1Char('.') || c == QLatin1Char('<') || isOpening(c))
            return Fault::MissingOperator;
        return Fault::UnexpectedCharacter;
    }
};

std::optional<Kind> kindOfColumn(QStringView column)
{
    static constexpr std::pair<QStringView, Kind> columns[] = {
        {u"rpformula", Kind::Repair},
        {u"isformula", Kind::Installation},
        {u"ssformula", Kind::Sales},
        {u"epformula", Kind::Engineering},
    };
    for (const auto &[name, kind] : columns)
        if (column.compare(name, Qt::CaseInsensitive) == 0)
            return kind;
    return std::nullopt;
}

std::span<const Variable> variables(Kind kind)
{
    const auto &tables = variableTables();
    const int k = int(kind);
    if (k < 0 || k >= kKinds)
        return {};
    return tables[size_t(k)];
}

std::optional<int> variableIndex(Kind kind, QStringView caption)
{
    const std::span<const Variable> vars = variables(kind);
    for (size_t n = 0; n < vars.size(); ++n)
        if (vars[n].caption == caption)
            return int(n);
    return std::nullopt;
}

QString describe(const Error &e)
{
    static constexpr std::pair<Fault, const char *> texts[] = {
        {Fault::Empty, "empty formula"},
        {Fault::TooLong, "longer than 500 bytes"},
        {Fault::Blank, "blank or control character inside"},
        {Fault::UnexpectedCharacter, "unexpected character"},
        {Fault::BadNumber, "malformed number"},
        {Fault::MissingOperand, "value missing"},
        {Fault::MissingOperator, "operator missing"},
        {Fault::UnknownVariable, "unknown variable"},
        {Fault::VariableOfOtherKind, "variable of another formula kind"},
        {Fault::MismatchedBracket, "mismatched bracket"},
        {Fault::UnclosedBracket, "unclosed bracket"},
        {Fault::TooDeep, "brackets nested too deeply"},
        {Fault::OutOfRange, "number out of range"},
    };
    for (const auto &[fault, text] : texts)
        if (fault == e.fault)
            return QStringLiteral("%1 at %2").arg(QLatin1String(text)).arg(e.offset);
    return QStringLiteral("invalid formula at %1").arg(e.offset);
}

Compilation compile(const QString &text, Kind kind)
{
    if (int(kind) < 0 || int(kind) >= kKinds)
        throw std::invalid_argument("formula: no such kind");
    Compilation out;
    try {
        out.program = Compiler(text, kind).run();
    } catch (const Failed &f) {
        out.error = f.error;
    }
    return out;
}

std::optional<Decimal> money(double result, double magnitude)
{
    if (!std::isfinite(result))
        return std::nullopt;
    // The places the text keeps: twelve significant digits of the magnitude, so that the
    // binary error (below its 15th) never reaches them, within 6 and 10 places; but never
    // more than sixteen significant digits, which a double no longer holds (the places
    // beyond are the binary error itself: 12345678901.005 is 12345678901.004999... and
    // would give 12345678901.00), nor fewer than the 3 that decide the rounding.
    const double most = std::max(std::fabs(result), std::isfinite(magnitude) ? std::fabs(magnitude) : 0.0);
    int digits = 1; // before the point
    for (double whole = 10; whole <= most && digits < 15; whole *= 10)
        ++digits;
    const int places = std::max(3, std::min(std::clamp(12 - digits, 6, 10), 16 - digits));
    // The third place alone decides the rounding: cut the text after it, so that the
    // places beyond never round it first (5.004990 would become 5.0050, then 5.01).
    QString text = QString::number(result, 'f', places);
    text.chop(places - 3);
    const std::optional<Decimal> d = Decimal::fromText(text);
    if (!d)
        return std::nullopt;
    const Decimal rounded = d->rounded(2);
    return Decimal::storable(rounded) ? std::optional<Decimal>(rounded) : std::nullopt;
}

double Program::evaluate(std::span<const double> values) const { return run<false>(values, nullptr); }

double Program::evaluate(std::span<const double> values, double &magnitude) const
{
    return run<true>(values, &magnitude);
}

std::optional<Decimal> Program::money(std::span<const double> values) const
{
    const double result = evaluate(values);
    // The fewer places a larger magnitude leaves can only take a result just below a
    // half cent up: when the most places and the fewest round alike, every magnitude does.
    const std::optional<Decimal> most = formula::money(result);
    if (most == formula::money(result, std::numeric_limits<double>::max()))
        return most;
    double magnitude = 0;
    evaluate(values, magnitude);
    return formula::money(result, magnitude);
}

template <bool kTrack> double Program::run(std::span<const double> values, double *magnitude) const
{
    if (values.size() < m_width)
        throw std::invalid_argument("formula: fewer values than the kind has variables");
    const double *x = values.data();
    double stack[kStackSize];
    int sp = 0;
    double acc = 0;
    double most = m_folded; // the magnitude, when tracked
    // clang-format off
    // Direct threading (a GCC and Clang extension): each handler jumps to the next
    // instruction's handler itself, which keeps short formulas within a few times the
    // cost of the same arithmetic compiled.
    static const void *const handlers[] = {
        &&LoadK, &&LoadV, &&Push, &&Neg, &&AddK, &&AddV, &&AddS, &&SubK, &&SubV, &&SubS, &&KSub, &&VSub,
        &&MulK,  &&MulV,  &&MulS, &&DivK, &&DivV, &&DivS, &&KDiv, &&VDiv, &&End,
    };
    static_assert(std::size(handlers) == size_t(Op::End) + 1, "one handler per operation, in their order");
    const Instruction *in = m_code.data();
    // The analyser cannot see that the compiler keeps the stack within kStackSize and ends
    // every program with End, nor that NEXT is a statement.
    // NOLINTBEGIN(clang-analyzer-core.UndefinedBinaryOperatorResult,clang-analyzer-core.CallAndMessage,bugprone-macro-parentheses)
// Each step's accumulator and constant operand count for the magnitude (a stack operand
// was the accumulator before; a variable operand counts in its handler, TRACK).
#define TRACK(v)                                                                                                       \
    if constexpr (kTrack)                                                                                              \
        most = std::max(most, std::fabs(v))
#define NEXT                                                                                                           \
    if constexpr (kTrack)                                                                                              \
        most = std::max(most, std::max(std::fabs(acc), std::fabs(in->constant)));                                     \
    goto *handlers[int((++in)->op)]
    goto *handlers[int(in->op)];
LoadK: acc = in->constant; NEXT;
LoadV: acc = x[in->index]; NEXT;
Push: stack[sp++] = acc; NEXT;
Neg: acc = -acc; NEXT;
AddK: acc += in->constant; NEXT;
AddV: TRACK(x[in->index]); acc += x[in->index]; NEXT;
AddS: acc = stack[--sp] + acc; NEXT;
SubK: acc -= in->constant; NEXT;
SubV: TRACK(x[in->index]); acc -= x[in->index]; NEXT;
SubS: acc = stack[--sp] - acc; NEXT;
KSub: acc = in->constant - acc; NEXT;
VSub: TRACK(x[in->index]); acc = x[in->index] - acc; NEXT;
MulK: acc *= in->constant; NEXT;
MulV: TRACK(x[in->index]); acc *= x[in->index]; NEXT;
MulS: acc = stack[--sp] * acc; NEXT;
DivK: acc = quotient(acc, in->constant); NEXT;
DivV: TRACK(x[in->index]); acc = quotient(acc, x[in->index]); NEXT;
DivS: acc = quotient(stack[--sp], acc); NEXT;
KDiv: acc = quotient(in->constant, acc); NEXT;
VDiv: TRACK(x[in->index]); acc = quotient(x[in->index], acc); NEXT;
#undef NEXT
#undef TRACK
    // NOLINTEND(clang-analyzer-core.UndefinedBinaryOperatorResult,clang-analyzer-core.CallAndMessage,bugprone-macro-parentheses)
End:
    // clang-format on
    if (!std::isfinite(acc))
        throw EvaluationError("formula: the result is not finite");
    if constexpr (kTrack)
        *magnitude = most;
    return acc;
}

} // namespace vendrel::server::formula
