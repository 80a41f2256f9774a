// SPDX-License-Identifier: GPL-3.0-or-later
// Commission formulas: compiled once per text and kind to a flat instruction list, then
// evaluated for any number of bills without allocating. A formula is arithmetic over
// numbers and the variables of its kind, each written as "<" caption ">":
//
//   formula := expr                      -- blanks and control characters at the ends are cut
//   expr    := term { ("+"|"-") term }
//   term    := unary { ("*"|"/") unary }
//   unary   := "-" unary | factor
//   factor  := number | "<" caption ">" | "(" expr ")" | "[" expr "]" | "{" expr "}"
//   number  := digit+ [ "." digit* ] | "." digit+
//
// The text holds at most 500 GBK bytes (ASCII 1, any other character 2, the ends
// included) and no blank, tab or line break inside; a bracket is closed by its own kind;
// brackets nest at most 50 deep. A division whose divisor is 0 gives 0 for that quotient;
// a result that is not finite is an error.
//
//   const formula::Compilation c = formula::compile(text, formula::Kind::Repair);
//   if (!c) refuse(formula::describe(c.error));
//   std::vector<double> values(formula::variables(formula::Kind::Repair).size());
//   values[*formula::variableIndex(formula::Kind::Repair, u"业务总额")] = 1200;
//   const std::optional<Decimal> commission = c.program->money(values); // rounded to the cent
//
// A Program is immutable; one may be shared by threads.
#pragma once

#include "common/decimal.h"

#include <QString>
#include <QStringView>
#include <optional>
#include <span>
#include <stdexcept>
#include <vector>

namespace vendrel::server::formula {

inline constexpr int kMaxBytes = 500;
inline constexpr int kMaxDepth = 50;

// The formula kinds, numbered as the staff editor numbers them. Arithmetic has no
// variables: the plain expression that the formula editor sends for checking.
enum class Kind { Repair = 0, Installation = 1, Sales = 2, Engineering = 3, Arithmetic = 4 };

// The kind of the aa_staff column that stores a formula ("rpformula" Repair,
// "isformula" Installation, "ssformula" Sales, "epformula" Engineering).
std::optional<Kind> kindOfColumn(QStringView column);

// What a variable's value means: a role of the commission's subject in the bill and a
// category of the bill are 1 when they hold and 0 otherwise; a figure is a number.
enum class Sense { Role, Category, Figure };

struct Variable {
    QStringView caption; // as written between the angle brackets
    Sense sense;
};

// The variables of a kind in the order of the editor's buttons; a value vector for a
// program of this kind holds one value per variable, in this order.
std::span<const Variable> variables(Kind kind);
// The position of caption in variables(kind); nothing when the kind has no such variable.
std::optional<int> variableIndex(Kind kind, QStringView caption);

enum class Fault {
    Empty,               // nothing but blanks
    TooLong,             // more than kMaxBytes; offset: the first character beyond
    Blank,               // a blank, tab, line break or other control character inside
    UnexpectedCharacter, // a character that belongs to no part of a formula
    BadNumber,           // a point without a digit
    MissingOperand,      // an operator, a closing bracket or the end where a value is due
    MissingOperator,     // a value where an operator or the end is due
    UnknownVariable,     // "<...>" naming no variable, or "<" without ">"
    VariableOfOtherKind, // a variable that only other kinds have
    MismatchedBracket,   // a closing bracket of another kind, or without an opening one
    UnclosedBracket,     // the text ends inside a bracket; offset: the opening bracket
    TooDeep,             // an opening bracket beyond kMaxDepth; offset: that bracket
    OutOfRange,          // a number or a part made of numbers alone that is not finite
};

struct Error {
    Fault fault = Fault::Empty;
    int offset = 0; // in UTF-16 units of the text as given, ends included
};

// The reason and the offset in words, for logs and tests.
QString describe(const Error &e);

// Thrown by Program::evaluate when the result is not finite.
class EvaluationError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class Program {
public:
    Kind kind() const { return m_kind; }

    // The value of the formula for one bill. values holds at least one value per
    // variable of the kind (see variables()). Throws EvaluationError when the result is
    // not finite, std::invalid_argument when values is too short.
    double evaluate(std::span<const double> values) const;
    // The same, with the largest magnitude among the values the evaluation went through
    // (the accumulator after each step and every operand), which bounds its binary
    // error: what money() needs to tell the places the result has from that error.
    double evaluate(std::span<const double> values, double &magnitude) const;
    // The value as the commission line stores it (formula::money with the evaluation's
    // magnitude), evaluated a second time for the magnitude only when the rounding
    // depends on it (a result less than a millionth below a half cent). Throws as
    // evaluate() does.
    std::optional<Decimal> money(std::span<const double> values) const;

private:
    template <bool kTrack> double run(std::span<const double> values, double *magnitude) const;
    friend class Compiler;
    Program() = default; // only compile() makes programs
    enum class Op : unsigned char;
    struct Instruction {
        Op op;
        int index = 0; // a variable's position in the value vector
        double constant = 0;
    };
    Kind m_kind = Kind::Arithmetic;
    std::size_t m_width = 0;
    std::vector<Instruction> m_code;
    double m_folded = 0; // the largest magnitude among the constants folded at compile time
};

struct Compilation {
    std::optional<Program> program; // set when the text is a formula of the kind
    Error error;                    // otherwise: why, and where
    explicit operator bool() const { return program.has_value(); }
};

// Throws std::invalid_argument for a kind outside the enumeration.
Compilation compile(const QString &text, Kind kind);

// A result as the commission line stores it: rounded once, half up (away from zero
// below 0), to 2 places of its decimal text to as many places as twelve significant
// digits of the evaluation's magnitude leave (at least 6, at most 10; the magnitude is
// never taken below the result's own). That text absorbs the binary error of the
// arithmetic, which stays below the magnitude's 15th digit (1.005 evaluates to
// 1.00499999... and gives 1.01; 72255167.07 - 72255167.055 evaluates to 0.01499998...
// and gives 0.02), and keeps the places of a result of figures below 10,000 (one of
// four places times a rate of three: 1000.9999 * 0.005 is 5.0049995 and gives 5.00;
// 5.00499 gives 5.00); larger figures leave fewer places, 6 from 100,000 on, and from
// 10^10 on no more than the sixteen significant digits a double holds (3 at least), so
// that its binary error never tips a half cent (12345678901.005 gives 12345678901.01).
// Nothing when it is not finite or no stored figure holds it (10^14 and more).
std::optional<Decimal> money(double result, double magnitude = 0);

} // namespace vendrel::server::formula
