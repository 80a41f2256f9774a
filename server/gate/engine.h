// Internals of the fragment gate: tokenizer, syntax tree, recursive-descent parser,
// name resolution, type rules and rendering. Only gate.cpp includes this.
#pragma once

#include "server/gate/gate.h"

#include <QStringView>
#include <QVarLengthArray>
#include <QVector>

namespace vendrel::gate::detail {

// Thrown inside the gate and caught by every entry point; never escapes.
struct Refusal {
    QString reason;
    // A literal beyond the whole digits of its decimal column or the range of its
    // integer column: its place in the text.
    int tooLargeAt = -1;
    int tooLargeLength = 0;
    // A text literal longer than its column: its place in the text, and the column.
    int tooLongAt = -1;
    QString tooLongColumn{};
    // A text literal holding a character no backend keeps (a NUL): its place in the text.
    int unstorableAt = -1;
    // A value of a SET or value list that is no number for its number column, or no
    // date for its date column: its place in the text.
    int notNumberAt = -1;
    int notDateAt = -1;
};
[[noreturn]] void refuse(const QString &reason);
[[noreturn]] void refuseAt(const QString &what, int pos);

// ------------------------------------------------------------------ tokens

enum class Tk : quint8 {
    End, Ident, Number, String, LParen, RParen, Comma, Dot, Star,
    Plus, Minus, Slash, Percent, Eq, Ne, Lt, Gt, Le, Ge
};

enum Kw : quint8 {
    KwNone, KwAnd, KwOr, KwNot, KwLike, KwBetween, KwIn, KwIs, KwNull, KwExists, KwSelect,
    KwFrom, KwWhere, KwJoin, KwLeft, KwInner, KwOuter, KwOn, KwAs, KwEscape, KwAsc, KwDesc
};

struct Token {
    Tk kind = Tk::End;
    Kw kw = KwNone;
    bool decimal = false; // Number: has a point
    bool exponent = false; // Number: has an exponent
    int pos = 0;
    int len = 0;
    int str = -1; // String: index into Lexed::strings
};

struct Lexed {
    QVector<Token> toks;
    QVector<QString> strings;
};

// Splits text into tokens; refuses comments, ";", quoted or bracketed names, stray
// characters, unbalanced quotes, forbidden statement words and too many tokens.
void lex(QStringView text, const Limits &limits, Lexed &out);

// ------------------------------------------------------------------ tree

enum class NK : quint8 {
    Lit, Null, Col, Star, Func, Neg, Arith, Cmp, And, Or, Not, Like, Between, InList,
    InSelect, IsNull, Exists, Scalar, Paren
};

enum Op : quint8 { OpNone, OpAdd, OpSub, OpMul, OpDiv, OpMod, OpEq, OpNe, OpLt, OpGt, OpLe, OpGe };

enum Fn : quint8 {
    FnUdf, FnGetdate, FnConvert, FnDatediff, FnDateadd, FnIsnull, FnLen, FnSubstring,
    FnCharindex, FnMonth, FnYear, FnDay, FnUpper, FnLower, FnLtrim, FnRtrim, FnAbs,
    FnCount, FnMax, FnMin, FnSum, FnAvg
};

struct Node {
    NK kind = NK::Lit;
    quint8 op = OpNone;
    quint8 fn = FnUdf;
    bool neg = false;  // NOT LIKE / NOT BETWEEN / NOT IN / IS NOT NULL / NOT EXISTS
    int tok = -1;      // literal, column name, function name, operator
    int qtok = -1;     // column qualifier; "dbo" of a function
    int a = -1, b = -1, c = -1;
    int list = 0, count = 0; // children in Ast::lists (And, Or, InList, Func args)
    int sel = -1;      // Exists, InSelect, Scalar
    int num1 = -1;     // convert: varchar length; datediff/dateadd: unit
    int num2 = -1;     // convert: style
    int depth = 1;
};

struct FromItem {
    int tableTok = -1;
    int aliasTok = -1;
    quint8 join = 0; // 0 first, 1 inner, 2 left
    int on = -1;
};

struct Select {
    int from = 0, fromCount = 0;
    int where = -1;
    int item = -1;     // -1 with star
    bool star = false;
    int pos = 0;
};

struct Ast {
    QVector<Node> nodes;
    QVector<int> lists;
    QVector<FromItem> froms;
    QVector<Select> selects;
};

enum class DateUnit : int { Day, Month, Year, Hour, Minute };

class Parser {
public:
    Parser(QStringView text, const Lexed &lx, const Limits &limits, Ast &ast)
        : m_text(text), m_lx(lx), m_limits(limits), m_ast(ast) {}

    int parseCondition(bool leadingAnd); // whole text; -1 when empty after a leading and
    int parseExpression();               // one value expression (no predicates)
    int parseColumnRef();                // [q.]name
    const Token &peek(int ahead = 0) const;
    const Token &next();
    bool at(Tk k) const { return peek().kind == k; }
    bool atKw(Kw k) const { return peek().kind == Tk::Ident && peek().kw == k; }
    void expect(Tk k, const char *what);
    void expectEnd();
    int index() const { return m_i; }
    QString tokenText(const Token &t) const;

private:
    int parseOr();
    int parseAnd();
    // A chain "x <kw> x <kw> x" of one boolean operator as one node of that kind.
    int parseChain(Kw keyword, NK kind, int (Parser::*operand)());
    int parseNot();
    int parsePredicate();
    int parseAdditive();
    int parseMultiplicative();
    int parseUnary();
    int parsePrimary();
    int parseFunction(int nameTok, int dboTok);
    int parseSelect();
    int makeNode(Node n);
    int makeList(const QVarLengthArray<int, 16> &items);
    void enter();
    void leave() { --m_depth; }

    QStringView m_text;
    const Lexed &m_lx;
    const Limits &m_limits;
    Ast &m_ast;
    int m_i = 0;
    int m_depth = 0;
    int m_joins = 0;
    int m_subqueries = 0;
};

// ------------------------------------------------------------------ types

enum class T : quint8 { Pred, Null, Any, Int, Dec, Flt, Text, DT, Date, Bool, Bytes };

T fromValueType(ValueType v);
inline bool isNumeric(T t) { return t == T::Int || t == T::Dec || t == T::Flt || t == T::Bool; }
inline bool isDateish(T t) { return t == T::DT || t == T::Date; }

// Identifier as rendered: bare when plain lower-case and not reserved, else quoted
// (both backends quote alike); empty for a name the gate does not write at all.
QString nameAsWritten(const QString &name);
QString renderIdent(const db::Dialect &d, const QString &name);

// One item "column = expression" of a SET list.
struct SetItem {
    const Column *col;
    int expr; // the expression's node
    int pos;  // where the column's name stands
};
// Parses a whole SET list of table t: bare, known, not denied columns, each set once.
QList<SetItem> parseSetItems(const Catalogue &cat, const Catalogue::Table *t, QStringView text, const Lexed &lx,
                             Parser &p);

// ------------------------------------------------------------------ renderer

// What a condition is whatever the row: always true, never true, or it depends.
enum class Truth { Unknown, True, False };

struct RelInfo {
    QString exposed;                  // lower-case name the fragment qualifies with
    QString qual;                     // rendered qualifier ("" for unqualified rendering)
    const Catalogue::Table *table = nullptr;
    const QList<Column> *extra = nullptr;
    const QHash<QString, QString> *columnsAs = nullptr; // Relation::columnsAs
    QString tableLower;
};

class Renderer {
public:
    Renderer(const Catalogue &cat, const db::Dialect &d, QStringView text, const Lexed &lx, const Ast &ast);

    // Scope handling.
    void pushLevel();
    void popLevel();
    void addRelation(const RelInfo &r);
    void addScope(const Scope &scope);
    void addTableUnqualified(const Catalogue::Table *t); // SET lists: bare column names
    void forbidSubqueries() { m_subqueries = false; }    // SET and value lists
    // Columns read are refused when the thread's ScopedWithheld test withholds them
    // (SET lists' values).
    void refuseWithheld() { m_withheld = ScopedWithheld::current(); }
    // The rows each table of a subquery may give (ConditionOptions::subqueryRows).
    void limitSubqueryRows(const std::function<QString(const Catalogue::Table &, const QString &)> &rows)
    {
        m_subqueryRows = rows;
    }
    void reserveParams(qsizetype n) { m_params.reserve(n); }
    qsizetype paramCount() const { return m_params.size(); }

    // Analysis: resolves names and types; refuses what does not fit.
    T analyse(int n);
    T requireValue(int n);
    void requirePred(int n);

    // Emission (after analysis). Refuses a node whose text grows beyond what a fragment
    // is written in (kMaxWritten characters).
    QString gen(int n, T hint = T::Any);
    QString genAssign(int n, const Column &col); // value/SET right-hand side for a column
    QString withinColumn(const QString &s, const Column &col, T ct) const;
    // Refuses a value that is no number (date: no date) where it is read: marked as such
    // (Refusal::notNumberAt, notDateAt) while a column's value is rendered, else as any
    // other refusal.
    [[noreturn]] void refuseValue(const QString &what, int pos, bool date) const;
    // A literal beyond every double: marked as beyond its column (Refusal::tooLargeAt)
    // while a column's value is rendered.
    [[noreturn]] void refuseOutOfRange(int pos, int length) const;
    QString inCalendar(const QString &moved, const QString &date, const QString &count, const QString &unit) const;

    // Final text: parameter markers replaced by "?", params in order.
    void finish(const QString &sql, Fragment &out) const;
    // The same for the renderer's last text: its parameters move into out.
    void finishLast(QString &&sql, Fragment &out);

    // Whether a predicate holds whatever the row (after analysis; truth.cpp).
    Truth truth(int n) const;

    const Column *columnOf(int n) const { return m_colInfo.value(n); }
    T typeOf(int n) const { return m_types.at(n); }
    bool isLiteral(int n) const;

private:
    QString genNode(int n, T hint);
    struct Resolved {
        const Column *col = nullptr;
        QString render;
        QString tableLower;
    };
    Resolved resolve(int n);
    void analyseSelect(int s, int form, T *itemType);
    T analyseFunc(int n);
    void checkComparable(int a, int b, int pos);
    bool comparable(T a, T b, bool la, bool lb, int litNode) const;

    QString genFunc(int n);
    // anniversary.cpp: the month-day range that a window of anniversaries needs, to be
    // put before the window's own test; empty when the window is not of that shape.
    QString anniversaryRange(int between) const;
    // The date column c of a window of anniversaries, dateadd(year, datediff(year, c, r),
    // c) between d0 and d1; -1 when the comparison is not of that shape.
    int anniversaryColumn(int between) const;
    // The last moment of the window's last day, written for the domain of the
    // comparison, when d1 is a day's text (the window then holds anniversaries by their
    // day, whatever time of day c holds); empty otherwise.
    QString anniversaryDayEnd(int between, T domain) const;
    bool constantDate(int n, QDateTime *out) const;
    // daterange.cpp: the half-open range on a date column that a comparison of the
    // column's date text (cut to a year, month or day) with a known value needs, to be
    // put before the comparison; empty when the comparison is not of that shape.
    QString datePrefixRange(int n) const;
    // The same for a date's text searched by like for a typed year, month or day.
    QString datePrefixLike(int n) const;
    bool dateTextOf(int n, int *column, int *width) const;
    bool datePrefix(int n, int *column, int *length) const;
    bool constantText(int n, QString *out) const;
    bool periodOf(int side, T domain, int length, QDate *floor, bool *exact) const;
    int unwrapped(int n) const;
    QString genSelect(int s, int form, T domain);
    QString genLiteral(int n, T target);
    QString textify(int n);
    int decimalScale(int n) const;
    QString dateArg(int n);
    QString toDateExpr(const QString &x, T target) const;
    bool dateOwnText(int n) const;
    QString knownDate(int n, T domain, const QString &where);
    T domainOf(const int *nodes, int count) const;
    QString genAgainst(int n, T domain);
    QString param(const QVariant &v, T t);
    QString litText(int n, bool *isString, bool *negative) const;
    QString genFlag(int n, const Column &col, T ct);
    bool numberAtScale(int n, int scale) const;
    void refuseBeyondDigits(int n, const Column &col, int pos);
    void refuseBeyondRange(int n, const Column &col, int pos);
    const Token &literalToken(int n, bool *negative = nullptr) const;
    // A node that is serial numbers (Column::serial, DbFunction::serial), and a quoted
    // text (parentheses aside) in the width serial numbers are kept in, when that differs
    // from the text: as kept for = and <>, folded for a like pattern (escape: its escape
    // character, or none) but for the signs that would turn into its wildcards or escape.
    bool isSerial(int n) const;
    bool foldedSerial(int n, bool pattern, QChar escape, QString *out) const;

    const Catalogue &m_cat;
    const db::Dialect &m_d;
    bool m_pg;
    QStringView m_text;
    const Lexed &m_lx;
    const Ast &m_ast;
    QVector<QVector<RelInfo>> m_levels;
    QVector<T> m_types;
    QVector<const Column *> m_colInfo;
    QVector<QString> m_colRender;
    QVector<QString> m_fromRender;
    // The rows the server lets each subquery table give (from m_subqueryRows), by from item.
    QVector<QString> m_fromRows;
    std::function<QString(const Catalogue::Table &, const QString &)> m_subqueryRows;
    QVariantList m_params;
    int m_aggAllowed = 0;
    bool m_subqueries = true;
    const ScopedWithheld::Test *m_withheld = nullptr;
    bool m_assigning = false; // rendering a value for a column (genAssign)
};

} // namespace vendrel::gate::detail
