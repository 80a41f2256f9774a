// SPDX-License-Identifier: GPL-3.0-or-later
// Commission formulas: which texts compile for which kind (and where the others fail),
// the variable sets of the kinds, and what a compiled formula evaluates to.
#include "server/core/formula.h"

#include <QString>
#include <QStringList>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <map>
#include <random>
#include <vector>

using namespace vendrel::server::formula;

namespace {

// Decodes the piece as UTF-8 on each round, so Chinese captions can be passed as plain literals.
// An n of 0 gives an empty text.
QString repeated(const char *piece, int n)
{
    QString out;
    for (int k = 0; k < n; ++k)
        out += QString::fromUtf8(piece);
    return out;
}

// n nested brackets of the three kinds around "1".
QString nested(int n)
{
    // The two arrays are paired by index, and k % 3 picks the same entry in both, so each bracket
    // opened gets a partner of its own kind.
    const char *open[] = {"(", "[", "{"}, *close[] = {")", "]", "}"};
    QString head, tail;
    for (int k = 0; k < n; ++k) {
        head += QLatin1String(open[k % 3]);
        // Closing brackets go in front of the earlier ones, which mirrors the opening order:
        // nested(4) gives ([{(1)}]). Appending them would pair different kinds from the second
        // level on, and the depth cases would fail as mismatched brackets instead.
        tail.prepend(QLatin1String(close[k % 3]));
    }
    return head + QStringLiteral("1") + tail;
}

// A text of exactly `bytes` GBK bytes: variables of two-byte captions, then digits.
QString ofBytes(int bytes)
{
    // One piece is 7 characters but 11 GBK bytes, since each of its four Chinese characters takes
    // two. It ends in an operator, so the text becomes a valid formula only once a digit follows.
    QString t = repeated("<业务总额>+", 40); // 440 bytes in 280 characters
    // size() counts characters, so the byte target is lowered by the 160 extra bytes of the
    // captions: for 500 bytes the loop stops at 340 characters, 60 of them digits. Callers must
    // ask for more than 440 bytes; at or below that no digit is added and the text ends in "+".
    while (t.size() < bytes - 440 + 280)
        t += QLatin1Char('1');
    return t;
}

struct CompileCase {
    Kind kind;
    QString text;
    std::optional<Fault> fault; // nothing: valid
    // Zero-based position in the text as it was passed, before the blanks at its ends are cut: in
    // "  1+\t2" the tab is expected at 4, not at 2. Rows for valid texts leave it at 0 and it is
    // not compared.
    int offset = 0;
};

TEST(Formula, CompilesWhatTheGrammarAllowsAndNamesTheFaultAndItsOffset)
{
    // The first variable takes five characters with its angle brackets and the "*" sits at 5, so
    // 保外单 opens at 6. That is the offset expected from the kinds that lack it: a variable's fault
    // points at its "<".
    const QString help = QStringLiteral("<制单人>*<保外单>*<业务总额>*0.05");
    // "--2-+1" fails at 4 because a minus may be unary but a plus may not. "1..2" reads "1." as a
    // number and then meets ".2" at 2 with no operator between. A 1 with 309 zeros exceeds the
    // largest double, while a fraction too small for one is accepted. Two numbers of 200 digits
    // each fit, so their product is reported at the "*". Depth counts brackets: the 51st, at
    // offset 50, is refused, but 400 minus signs pass.
    const CompileCase cases[] = {
        {Kind::Repair, help, {}},
        {Kind::Installation, help, {}},
        {Kind::Engineering, help, Fault::VariableOfOtherKind, 6},
        {Kind::Sales, help, Fault::VariableOfOtherKind, 6},
        {Kind::Repair, QStringLiteral("[<业务总额>-{<配件成本>*2}]*0.1"), {}},
        {Kind::Sales, QStringLiteral("[<业务总额>-{<配件成本>*2}]*0.1"), Fault::VariableOfOtherKind, 9},
        {Kind::Sales, QStringLiteral("-<业务毛利>*0.05"), {}},
        {Kind::Arithmetic, QStringLiteral("[0.1*{0.1+2}]"), {}},
        {Kind::Arithmetic, QStringLiteral("--2-+1"), Fault::MissingOperand, 4},
        {Kind::Arithmetic, QStringLiteral("2*-3/-(1)"), {}},
        {Kind::Arithmetic, QStringLiteral("(1+2]"), Fault::MismatchedBracket, 4},
        {Kind::Arithmetic, QStringLiteral("{1+2)"), Fault::MismatchedBracket, 4},
        {Kind::Arithmetic, QStringLiteral("1+2)"), Fault::MismatchedBracket, 3},
        {Kind::Arithmetic, QStringLiteral("((1+2)"), Fault::UnclosedBracket, 0},
        {Kind::Arithmetic, QStringLiteral("()"), Fault::MissingOperand, 1},
        {Kind::Arithmetic, QStringLiteral("2(3)"), Fault::MissingOperator, 1},
        // Numbers.
        {Kind::Arithmetic, QStringLiteral(".5"), {}},
        {Kind::Arithmetic, QStringLiteral("5."), {}},
        {Kind::Arithmetic, QStringLiteral("007.50"), {}},
        {Kind::Arithmetic, QStringLiteral("1..2"), Fault::MissingOperator, 2},
        {Kind::Arithmetic, QStringLiteral("1+."), Fault::BadNumber, 2},
        {Kind::Arithmetic, QStringLiteral("1e5"), Fault::UnexpectedCharacter, 1},
        {Kind::Arithmetic, QStringLiteral("1") + QString(309, QLatin1Char('0')), Fault::OutOfRange, 0},
        {Kind::Arithmetic, QString(200, QLatin1Char('9')) + QStringLiteral("*") + QString(200, QLatin1Char('9')),
         Fault::OutOfRange, 200},
        {Kind::Arithmetic, QStringLiteral("0.") + QString(400, QLatin1Char('0')) + QStringLiteral("1"), {}},
        {Kind::Arithmetic, QStringLiteral("1/0"), {}},
        // Blanks: cut at the ends, refused inside.
        {Kind::Arithmetic, QStringLiteral(" \t1+2\r\n "), {}},
        {Kind::Arithmetic, QStringLiteral("1 +2"), Fault::Blank, 1},
        {Kind::Arithmetic, QStringLiteral("1+\r\n2"), Fault::Blank, 2},
        {Kind::Arithmetic, QStringLiteral("  1+\t2"), Fault::Blank, 4},
        {Kind::Arithmetic, QStringLiteral(""), Fault::Empty, 0},
        {Kind::Arithmetic, QStringLiteral(" \r\n"), Fault::Empty, 0},
        // Characters outside the language.
        {Kind::Repair, QStringLiteral("<业务总额>*5%"), Fault::UnexpectedCharacter, 8},
        {Kind::Repair, QStringLiteral("<业务总额>x0.05"), Fault::UnexpectedCharacter, 6},
        {Kind::Arithmetic, QStringLiteral("（1+2）"), Fault::UnexpectedCharacter, 0},
        {Kind::Arithmetic, QStringLiteral("1+2；"), Fault::UnexpectedCharacter, 3},
        {Kind::Arithmetic, QStringLiteral("0.1*"), Fault::MissingOperand, 4},
        {Kind::Arithmetic, QStringLiteral("*2"), Fault::MissingOperand, 0},
        // Variables.
        {Kind::Repair, QStringLiteral("<>"), Fault::UnknownVariable, 0},
        {Kind::Repair, QStringLiteral("1+<业务总额"), Fault::UnknownVariable, 2},
        {Kind::Repair, QStringLiteral("<业务金额>*2"), Fault::UnknownVariable, 0},
        {Kind::Repair, QStringLiteral("<销售出库>"), Fault::VariableOfOtherKind, 0},
        {Kind::Sales, QStringLiteral("<销售出库>-<销售退货>"), {}},
        {Kind::Installation, QStringLiteral("<保外单>+<返修单>"), Fault::VariableOfOtherKind, 6},
        {Kind::Repair, QStringLiteral("<保外单>+<返修单>"), {}},
        {Kind::Repair, QStringLiteral("<合同金额>"), Fault::VariableOfOtherKind, 0},
        {Kind::Engineering, QStringLiteral("<合同金额>*<设备明细>"), {}},
        {Kind::Arithmetic, QStringLiteral("0.1*<业务总额>"), Fault::VariableOfOtherKind, 4},
        // Length in GBK bytes, and nesting.
        {Kind::Repair, ofBytes(500), {}},
        {Kind::Repair, ofBytes(501), Fault::TooLong, int(ofBytes(500).size())},
        {Kind::Repair, QStringLiteral(" ") + ofBytes(500), Fault::TooLong, int(ofBytes(500).size())},
        {Kind::Arithmetic, nested(50), {}},
        {Kind::Arithmetic, nested(51), Fault::TooDeep, 50},
        {Kind::Arithmetic, QString(400, QLatin1Char('-')) + QStringLiteral("1"), {}},
        {Kind::Arithmetic, QStringLiteral("1") + repeated("*(2", 50) + QString(50, QLatin1Char(')')), {}},
    };
    for (const CompileCase &c : cases) {
        // Some texts run to hundreds of characters, so the trace shows the first 80, enough to
        // find the row.
        SCOPED_TRACE(QStringLiteral("kind %1: %2").arg(int(c.kind)).arg(c.text.left(80)).toStdString());
        const Compilation out = compile(c.text, c.kind);
        EXPECT_EQ(bool(out), !c.fault.has_value()) << describe(out.error).toStdString();
        // Both conditions are needed: c.fault may be dereferenced only when it holds a value, and
        // the error is worth comparing only after a failed compile. A text that compiled against
        // expectation has already been reported by the check above.
        if (c.fault && !out) {
            EXPECT_EQ(out.error.fault, *c.fault) << describe(out.error).toStdString();
            EXPECT_EQ(out.error.offset, c.offset) << describe(out.error).toStdString();
        }
    }
}

TEST(Formula, EachKindHasItsOwnVariablesInButtonOrder)
{
    struct Case {
        Kind kind;
        size_t count;
        // The captions listed are samples. A variable added or dropped that neither list names is
        // caught by the count.
        std::vector<const char16_t *> present, absent;
    };
    const Case cases[] = {
        {Kind::Repair, 30, {u"制单人", u"返修单", u"售前单", u"回访奖惩"}, {u"销售出库", u"销售退货", u"合同金额"}},
        {Kind::Installation, 28, {u"保外单", u"超期天"}, {u"返修单", u"售前单", u"销售出库", u"销售退货"}},
        {Kind::Sales, 7, {u"销售出库", u"销售退货"}, {u"派工人", u"保外单", u"服务费用"}},
        {Kind::Engineering, 23, {u"合同金额", u"设备明细", u"额外成本"}, {u"保外单", u"回访员", u"超期天"}},
        {Kind::Arithmetic, 0, {}, {u"业务总额"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(int(c.kind));
        EXPECT_EQ(variables(c.kind).size(), c.count);
        for (const char16_t *v : c.present)
            EXPECT_TRUE(variableIndex(c.kind, v)) << QString::fromUtf16(v).toStdString();
        for (const char16_t *v : c.absent)
            EXPECT_FALSE(variableIndex(c.kind, v)) << QString::fromUtf16(v).toStdString();
    }
    QStringList sales;
    for (const Variable &v : variables(Kind::Sales))
        sales << v.caption.toString();
    // The lists are compared position by position, so two swapped variables fail here although the
    // count and the lookups above would still pass.
    EXPECT_EQ(sales, QStringList({QStringLiteral("制单人"), QStringLiteral("业务员"), QStringLiteral("销售出库"),
                                  QStringLiteral("销售退货"), QStringLiteral("业务总额"), QStringLiteral("业务毛利"),
                                  QStringLiteral("产品明细")}));
    // Indexes are zero-based: 0 and 22 are the two ends of the 23 Engineering variables, so a
    // shift anywhere between them shows in the second check.
    EXPECT_EQ(variableIndex(Kind::Engineering, u"制单人"), 0);
    EXPECT_EQ(variableIndex(Kind::Engineering, u"额外成本"), 22);
    // The index found for a caption is also its position in variables(), which is how a caption
    // leads to its sense. The result is dereferenced unchecked, so the caption must belong to the
    // kind.
    EXPECT_EQ(variables(Kind::Repair)[*variableIndex(Kind::Repair, u"技术员")].sense, Sense::Role);
    EXPECT_EQ(variables(Kind::Repair)[*variableIndex(Kind::Repair, u"免费单")].sense, Sense::Category);
    EXPECT_EQ(variables(Kind::Repair)[*variableIndex(Kind::Repair, u"超期天")].sense, Sense::Figure);

    EXPECT_EQ(kindOfColumn(u"rpformula"), Kind::Repair);
    EXPECT_EQ(kindOfColumn(u"IsFormula"), Kind::Installation);
    EXPECT_EQ(kindOfColumn(u"ssformula"), Kind::Sales);
    EXPECT_EQ(kindOfColumn(u"epformula"), Kind::Engineering);
    // A column name that belongs to no kind gives an empty result rather than a default kind.
    EXPECT_FALSE(kindOfColumn(u"formula"));
}

// Values of a repair formula's variables by caption; the others are 0.
std::vector<double> repairValues(const std::map<QString, double> &byCaption)
{
    // evaluate() takes its values by position, one slot for each Repair variable in the order of
    // variables(). The captions passed in must be Repair variables, as the index is dereferenced
    // without a check.
    std::vector<double> v(variables(Kind::Repair).size(), 0.0);
    for (const auto &[caption, value] : byCaption)
        v[size_t(*variableIndex(Kind::Repair, caption))] = value;
    return v;
}

TEST(Formula, EvaluatesWithPrecedenceBracketsAndZeroDivisors)
{
    struct Case {
        const char *text;
        std::map<QString, double> values;
        double expected;
    };
    const QString total = QStringLiteral("业务总额"), profit = QStringLiteral("业务毛利"),
                  maker = QStringLiteral("制单人"), outOfWarranty = QStringLiteral("保外单"),
                  cost = QStringLiteral("配件成本");
    // A zero divisor turns just that quotient into 0, not the whole formula: 1+1000/(7-7) is 1.
    // Operators of equal rank go from the left, so 8/2/2 is 2 and not 8. With 1000 and 150,
    // [1000-{150*2}]*0.1 is 70.
    const Case cases[] = {
        {"1+2*3", {}, 7},
        {"(1+2)*3", {}, 9},
        {"[1+2]*{3-1}", {}, 6},
        {"8/2/2", {}, 2},
        {"1-2-3", {}, -4},
        {"2--3", {}, 5},
        {"-2*3", {}, -6},
        {"---2", {}, -2},
        {"10/0", {}, 0},
        {"-<业务毛利>*0.05", {{profit, 200}}, -10},
        {"<制单人>*<保外单>*<业务总额>*0.05", {{maker, 1}, {outOfWarranty, 1}, {total, 1000}}, 50},
        {"<制单人>*<保外单>*<业务总额>*0.05", {{maker, 1}, {outOfWarranty, 0}, {total, 1000}}, 0},
        {"[<业务总额>-{<配件成本>*2}]*0.1", {{total, 1000}, {cost, 150}}, 70},
        {"<业务总额>/<业务毛利>", {{total, 1000}, {profit, 0}}, 0},
        {"1+<业务总额>/(<业务毛利>-<业务毛利>)", {{total, 1000}, {profit, 7}}, 1},
        {"100/<业务毛利>+2/[<业务毛利>*3]", {{profit, 0}}, 0},
        {"<业务总额>-(<业务毛利>-1)", {{total, 10}, {profit, 4}}, 7},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        const Compilation p = compile(QString::fromUtf8(c.text), Kind::Repair);
        // ASSERT rather than EXPECT, because the next line runs the program, which a failed
        // compile does not provide.
        ASSERT_TRUE(p) << describe(p.error).toStdString();
        EXPECT_DOUBLE_EQ(p.program->evaluate(repairValues(c.values)), c.expected);
    }
}

TEST(Formula, ANonFiniteResultIsAnErrorEvenBehindADivision)
{
    const double inf = std::numeric_limits<double>::infinity();
    const QString total = QStringLiteral("业务总额");
    struct Case {
        const char *text;
        double value;
    };
    // 1e200 squared overflows to infinity. Behind a division that would come out as 1/inf = 0, a
    // finite figure, so checking the final result alone would miss it. In the same way infinity/0
    // would become 0 by the rule for zero divisors, so an infinite input has to be refused as
    // well.
    for (const Case &c : {Case{"<业务总额>*<业务总额>", 1e200}, Case{"1/(<业务总额>*<业务总额>)", 1e200},
                          Case{"<业务总额>*0", inf}, Case{"<业务总额>/0", inf}, Case{"<业务总额>", std::nan("")}}) {
        SCOPED_TRACE(c.text);
        const Compilation p = compile(QString::fromUtf8(c.text), Kind::Repair);
        ASSERT_TRUE(p);
        EXPECT_THROW(p.program->evaluate(repairValues({{total, c.value}})), EvaluationError);
    }
    const Compilation p = compile(QStringLiteral("<超期天>"), Kind::Repair);
    ASSERT_TRUE(p);
    // One value fewer than the kind has variables. This breaks the call's precondition and is told
    // apart from a failed calculation by its exception type.
    const std::vector<double> tooShort(variables(Kind::Repair).size() - 1, 1.0);
    EXPECT_THROW(p.program->evaluate(tooShort), std::invalid_argument);
}

// A result becomes a money figure by one rounding, half up at the third place of its
// decimal text: the places beyond never tip it first.
TEST(Formula, AResultIsRoundedOnceHalfUpToTwoPlaces)
{
    const double inf = std::numeric_limits<double>::infinity();
    // The double nearest to 1.005 lies slightly below it, so rounding the binary value would give
    // 1; the expected 1.01 needs the decimal text. Halves move away from zero on both sides, as
    // -2.675 becomes -2.68. Trailing zeros are dropped, and from 1e14 in either direction there is
    // no figure.
    struct Case {
        double result;
        const char *money; // nullptr: no figure
    } cases[] = {
        {5.00499, "5"},
        {12.344951, "12.34"},
        {-5.00499, "-5"},
        {5.005, "5.01"},
        {1.005, "1.01"},
        {2.675, "2.68"},
        {-2.675, "-2.68"},
        {0.004999, "0"},
        // Below a half cent by less than a millionth.
        {5.0049996, "5"},
        {-5.0049996, "-5"},
        {0.0049999996, "0"},
        {0.1 + 0.2, "0.3"},
        {12345678.995, "12345679"},
        // Large figures: the places a double no longer holds never tip the half cent.
        {12345678901.005, "12345678901.01"},
        {-12345678901.005, "-12345678901.01"},
        {12345678901.0049, "12345678901"},
        {1234567890123.005, "1234567890123.01"},
        {98765432109.875, "98765432109.88"},
        {99999999999999.5, "99999999999999.5"},
        {1e14, nullptr},
        {-1e14, nullptr},
        {1e300, nullptr},
        {inf, nullptr},
        {std::nan(""), nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.result);
        const std::optional<vendrel::Decimal> m = money(c.result);
        // Stops the test when presence differs, and so also covers the rows with nullptr, whose
        // text must not be read below.
        ASSERT_EQ(m.has_value(), c.money != nullptr);
        if (m)
            EXPECT_EQ(m->toString().toStdString(), c.money);
    }
}

// A formula's money figure keeps the places its figures and rates give it, while the
// binary error of the arithmetic, which grows with the largest value it went through
// (a variable, a constant, a constant folded at compile time, a step between), never
// tips a cent: 1000.9999 * 0.005 is 5.0049995 and no half cent; 72255167.07 -
// 72255167.055 evaluates to 0.01499998... and is one.
TEST(Formula, AResultsCentIsTheFormulasWhateverItsMagnitude)
{
    const QString total = QStringLiteral("业务总额"), cost = QStringLiteral("配件成本"),
                  technician = QStringLiteral("技术员");
    struct Case {
        const char *text;
        std::map<QString, double> values;
        const char *money;
    };
    // The exact result decides the cent. 1234.5 * 0.05 is 61.725 and becomes 61.73. 27115437.7 -
    // 27115437.685 is 0.015 and becomes 0.02, although the subtraction of such large values leaves
    // a binary error far bigger than a result of that size would suggest.
    const Case cases[] = {
        {"<配件成本>*0.005", {{cost, 1000.9999}}, "5"},
        {"<技术员>*1000.9999*0.005", {{technician, 1}}, "5"},
        {"-<配件成本>*0.005", {{cost, 1000.9999}}, "-5"},
        {"<配件成本>*0.005", {{cost, 1001}}, "5.01"},
        {"<业务总额>-<配件成本>", {{total, 72255167.07}, {cost, 72255167.055}}, "0.02"},
        {"<技术员>*(72255167.07-72255167.055)", {{technician, 1}}, "0.02"},
        {"<业务总额>*1000-<配件成本>*1000", {{total, 27115.4377}, {cost, 27115.437685}}, "0.02"},
        {"<业务总额>*0.05", {{total, 1234.5}}, "61.73"},
        {"<业务总额>*0.285*100", {{total, 1}}, "28.5"},
        {"<技术员>*12345678901.005", {{technician, 1}}, "12345678901.01"},
        {"<业务总额>*0.001", {{total, 12345678901005}}, "12345678901.01"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        const Compilation p = compile(QString::fromUtf8(c.text), Kind::Repair);
        ASSERT_TRUE(p) << describe(p.error).toStdString();
        // Passed by reference and filled in by evaluate(). It tells money() how large the values
        // were on the way, which the result alone cannot show: 0.015 may come from figures of 72
        // million.
        double magnitude = -1;
        const double result = p.program->evaluate(repairValues(c.values), magnitude);
        // Compared exactly, not within a tolerance: asking for the magnitude must not change a
        // single bit of the result.
        EXPECT_EQ(result, p.program->evaluate(repairValues(c.values)));
        const std::optional<vendrel::Decimal> m = money(result, magnitude);
        ASSERT_TRUE(m);
        EXPECT_EQ(m->toString().toStdString(), c.money);
        // The program's own money() must equal evaluating with a magnitude and then rounding with
        // it, so callers may use either way.
        EXPECT_EQ(p.program->money(repairValues(c.values)), m);
    }
}

// Gives the expected values the formulas' rule that dividing by zero yields 0, which plain C++
// division of doubles does not.
double quotient(double a, double b) { return b == 0 ? 0 : a / b; }

// Every instruction form: constant, variable and bracket operands on either side,
// unary minus, the three brackets, zero divisors.
TEST(Formula, AgreesWithTheSameArithmeticWrittenInCpp)
{
    const QString text =
        QStringLiteral("<业务总额>*0.05-(<配件成本>+<服务费用>)/[<派工单数量>-2]+{3-<超期天>*2}*-<回访奖惩>"
                       "+2/{<技术等级>-1}-<业绩点>/{1+<里程补贴>}-<保外单>*(<保外金额>-<其它费用>*0.3)/7"
                       "-<技术员>/(<派工单数量>-<回访单数量>)+<业务毛利>-<额外成本>*<派工单数量>+0.5");
    const Compilation p = compile(text, Kind::Repair);
    ASSERT_TRUE(p) << describe(p.error).toStdString();
    auto at = [](const std::vector<double> &v, const char16_t *caption) {
        return v[size_t(*variableIndex(Kind::Repair, caption))];
    };
    // The fixed seed keeps the generator's sequence the same from run to run, so a failing round
    // can be repeated.
    std::mt19937 rng(20240601);
    std::uniform_real_distribution<double> figure(-1000, 10000);
    std::uniform_int_distribution<int> small(0, 3);
    // Figures are drawn from a wide range, while roles and categories get 0 or 1, as small(rng) %
    // 2 maps 0 to 3 onto those two.
    for (int round = 0; round < 10; ++round) {
        std::vector<double> v(variables(Kind::Repair).size());
        for (size_t n = 0; n < v.size(); ++n)
            v[n] = variables(Kind::Repair)[n].sense == Sense::Figure ? figure(rng) : double(small(rng) % 2);
        // Overwrites the values drawn above with whole numbers from 0 to 3. The divisors 派工单数量-2,
        // 技术等级-1 and 派工单数量-回访单数量 can then really be 0, which a random real number would hardly
        // ever hit.
        for (const char16_t *count : {u"派工单数量", u"回访单数量", u"技术等级"})
            v[size_t(*variableIndex(Kind::Repair, count))] = small(rng);
        // Mirrors the formula term by term in the same order. Regrouping it would change the
        // rounding of the steps and could push the comparison beyond its tolerance of a few units
        // in the last place.
        const double expected = at(v, u"业务总额") * 0.05 -
                                quotient(at(v, u"配件成本") + at(v, u"服务费用"), at(v, u"派工单数量") - 2) +
                                (3 - at(v, u"超期天") * 2) * -at(v, u"回访奖惩") + quotient(2, at(v, u"技术等级") - 1) -
                                quotient(at(v, u"业绩点"), 1 + at(v, u"里程补贴")) -
                                quotient(at(v, u"保外单") * (at(v, u"保外金额") - at(v, u"其它费用") * 0.3), 7) -
                                quotient(at(v, u"技术员"), at(v, u"派工单数量") - at(v, u"回访单数量")) +
                                at(v, u"业务毛利") - at(v, u"额外成本") * at(v, u"派工单数量") + 0.5;
        EXPECT_DOUBLE_EQ(p.program->evaluate(v), expected) << "round " << round;
        // The evaluation that reports its magnitude computes the same, and the magnitude
        // is at least every figure the formula reads and its result.
        double magnitude = 0;
        EXPECT_EQ(p.program->evaluate(v, magnitude), p.program->evaluate(v)) << "round " << round;
        // A sample of the variables the formula reads. The absolute value matters, since figures
        // can be drawn down to -1000.
        for (const char16_t *read : {u"业务总额", u"配件成本", u"服务费用", u"业务毛利", u"额外成本"})
            EXPECT_GE(magnitude, std::fabs(at(v, read))) << "round " << round;
        EXPECT_GE(magnitude, std::fabs(expected)) << "round " << round;
    }
}

} // namespace
