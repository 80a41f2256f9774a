// The SQL fragment gate: every SQL text that a client sends (table names, column
// lists, value lists, SET lists, conditions, key columns, order-by lists) passes
// through here before it reaches the database. The gate reads the client's SQL
// Server dialect subset, resolves every name against a Catalogue of the database and
// the aliases in scope, refuses what it does not know, and rebuilds the fragment for
// the connection's backend (SQLite or PostgreSQL) with every literal turned into a
// bound parameter ("?", positional, in the order of the rendered text).
//
//   gate::Catalogue cat = gate::Catalogue::fromConnection(conn);  // once per database
//   gate::Gate g(cat, conn.dialect());
//   gate::Fragment w = g.condition(text, {{"a", "ss_sale"}, {"f", "aa_customer"}});
//   if (!w) { log(w.reason); fail(defaultText); }
//   conn.query("select ... from ss_sale a ... where a.useflag=0" + w.andClause(), w.params);
//
// The grammar, the function list and the deny list are in docs/sql-fragments.md.
// Nothing here touches the database except Catalogue::fromConnection. A Gate and its
// Catalogue are read-only after construction and may be shared between threads.
#pragma once

#include "platform/db/database.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <functional>
#include <memory>

namespace vendrel::gate {

namespace detail {
struct ValueShape;
}

// Value types as the gate sees them. Boolean is a 0/1 flag (SQL Server's bit).
enum class ValueType { Unknown, Integer, Decimal, Float, Text, DateTime, Date, Boolean, Bytes };

struct Column {
    QString name;
    ValueType type = ValueType::Unknown;
    int size = 0;   // Text: maximum characters (0: no limit known)
    int scale = -1; // Decimal: places after the point (-1: not known)
    int precision = -1; // Decimal: digits in all, the places included (-1: not known)
    int bits = 0;       // Integer: its width, 16, 32 or 64 (0: not known)
    // A 0/1 flag stored in an integer column: a value or SET list stores -1, any other
    // non-zero number and 'true' as 1, 0 and 'false' as 0, as a bit column would.
    bool flag = false;
    // The table never holds null in it (declared not null, or the table's own key).
    bool notNull = false;
    // Serial numbers, kept in one width (vendrel::keptSerial): a quoted text compared
    // with the column by =, <> or like is also taken in that width, so that a number
    // typed in full width (Ａ００１) finds the number kept (A001); the text as typed
    // still matches, as numbers filed in full width before are.
    bool serial = false;
};

// A function of the account-set database that client fragments may call, such as
// dbo.aa_getnamecode(text). Called as name(...) or dbo.name(...); rendered as name(...).
struct DbFunction {
    QString name;
    int minArgs = 0;
    int maxArgs = 0;
    ValueType result = ValueType::Text;
    // Its text is serial numbers (see Column::serial).
    bool serial = false;
    // The tables it reads (lower case): what is worked out from a statement that calls
    // it (a list's kept count) depends on them as on the tables the statement names.
    QStringList reads{};
    // The argument (from 0) that names the row it reads by its key: it must be a column
    // of the statement's own tables, whose rows the operator's scope already limits, so
    // that no typed key reads a row he may not see. -1: none.
    int rowArgument = -1;
};

// Tables with their columns and types, the database functions, and the deny list.
// Names are matched without regard to case. Copies are cheap (implicitly shared).
class Catalogue {
public:
    struct Table {
        QString name;                // as the database spells it
        QList<Column> columns;
        QHash<QString, int> index;   // lower-case name -> position in columns
        QStringList rendered;        // each column's name as the gate writes it
        bool denied = false;         // kept by the Catalogue from its deny list
        QList<bool> deniedColumns;   // the same, per column
        const Column *column(const QString &lowerName) const;
    };

    // An empty catalogue with the default deny list (see applyDefaultDeny()).
    Catalogue();

    // Reads every table and view of the connection's database (SQLite: pragma
    // table_info; PostgreSQL: information_schema of the current schema) and the
    // database functions of knownDatabaseFunctions() that exist there. Throws db::DbError.
    static Catalogue fromConnection(db::Connection &c);

    void addTable(const QString &name, const QList<Column> &columns);
    void addFunction(const DbFunction &f);
    const Table *table(const QString &name) const;   // also denied ones; null when unknown
    const DbFunction *function(const QString &name) const;
    QStringList tableNames() const;

    // Deny list: a denied table or column cannot be named in any client fragment.
    void denyTable(const QString &table);
    void denyTablePrefix(const QString &prefix);              // e.g. "sqlite_"
    void denyColumn(const QString &table, const QString &column); // table "*": any table
    void denyColumnsContaining(const QString &part);           // e.g. "pwd"
    // Lifts a table from the deny list (for instance xt_userinfo for the company-record
    // method on the system database). Column rules stay.
    void allowTable(const QString &table);
    void allowColumn(const QString &table, const QString &column);
    void clearDenyList();
    bool isTableDenied(const QString &table) const;
    bool isColumnDenied(const QString &table, const QString &column) const;

    // The default deny list: rights tables, system-database tables, the schema-step
    // table, SQLite/PostgreSQL internals, password/token/secret columns, and the
    // storage-folder settings and the member-portal login of xt_accountset.
    void applyDefaultDeny();
    // Functions of the account-set databases that client fragments call.
    static QList<DbFunction> knownDatabaseFunctions();

private:
    void refreshDenied(Table &t) const;
    void refreshDenied();

    QHash<QString, Table> m_tables;          // lower-case name
    QHash<QString, DbFunction> m_functions;  // lower-case name
    QSet<QString> m_deniedTables;            // lower-case
    QStringList m_deniedTablePrefixes;       // lower-case
    QHash<QString, QSet<QString>> m_deniedColumns;  // column -> tables ("*": any), lower-case
    QStringList m_deniedColumnParts;                // lower-case
    QSet<QString> m_allowedTables;                  // exceptions to prefixes
    QHash<QString, QSet<QString>> m_allowedColumns; // column -> tables, exceptions to parts
};

// One relation that a condition may name: the alias of the statement the fragment
// goes into (e.g. "a" for the main table of a numbered query) and its table in the
// Catalogue. An empty alias means the table is named without alias (as in
// "delete from t where ..."): the fragment may then qualify columns by the table name
// or not at all. Extra columns are the computed columns that the statement adds to
// that alias (the "by_" columns of numbered queries); they need no table behind them.
struct Relation {
    QString alias;
    QString table;
    QList<Column> extraColumns = {};
    // The fragment may write the alias, but the statement names the table itself
    // (single-table updates and deletes): columns render qualified by the table.
    bool qualifyByTable = false;
    // Columns that the statement reads as an expression of its own (lower-case name ->
    // the server's SQL, no parameters), rendered in parentheses where the fragment names
    // the column: a sale line's salesman that falls back on its bill's. The expression
    // names no alias but this relation's and those of its own subqueries, since only the
    // column's qualifier is checked against the fragment's subqueries.
    QHash<QString, QString> columnsAs = {};
};
using Scope = QList<Relation>;

struct Limits {
    int maxLength = 64 * 1024; // characters of the client text
    int maxDepth = 48;         // nesting of parentheses, NOT, subqueries, functions
    int maxTokens = 8192;
    // What one fragment may ask of the database: joined tables and subqueries, over
    // all its subqueries together.
    int maxJoins = 4;
    int maxSubqueries = 6;
};

struct ConditionOptions {
    bool leadingAnd = true; // accept (and drop) a leading "and", as the lists send it
    bool allowEmpty = true; // an empty or blank text is an accepted empty condition
    // The rows of a table that the condition's subqueries may read: asked for each table
    // a subquery's from clause names, with the qualifier its columns are rendered with.
    // A text that is not empty is a condition of the server's own (no parameters) over
    // that qualifier, joined to the subquery's where clause, or for a left-joined table
    // to its on clause (the rows it keeps out then join as none). Null: every row.
    std::function<QString(const Catalogue::Table &table, const QString &qualifier)> subqueryRows = {};
};

// The answer of an entry point: either the rendered SQL text with its parameters, or
// a refusal with a short reason that names the problem (never the whole client text).
struct Fragment {
    bool ok = false;
    QString sql;           // rendered for the backend; empty for an empty condition
    QVariantList params;   // one per "?" in sql, in order
    QStringList names;     // table name / column names / SET targets / key column, as
                           // the catalogue spells them
    QString reason;        // why it was refused (only when !ok)
    // valueList only: for each value, the index in params of its parameter; -1 for a
    // value bound as none (null, getdate()).
    QVector<int> valueParams;
    // A condition that selects every row whatever the data: empty, or true by its
    // form alone (1=1, 'a'='a', x=x, ... or 1=1). Only condition and tableCondition set it.
    bool alwaysTrue = false;
    // Refused for a number beyond the whole digits of its decimal column (only when !ok):
    // where that literal lies in the text, so that the caller can name what it belongs
    // to; -1 for any other refusal.
    int tooLargeAt = -1;
    int tooLargeLength = 0;
    // Refused for a text literal longer than the characters of its column (only when
    // !ok): where that literal lies in the text, and the column's name; -1 and empty for
    // any other refusal.
    int tooLongAt = -1;
    QString tooLongColumn;
    // Refused for a text literal holding a character no backend keeps, a NUL (only when
    // !ok): where that literal lies in the text; -1 for any other refusal.
    int unstorableAt = -1;
    // Refused for a value of a SET or value list that its column cannot take as its kind
    // (only when !ok): no number for a number column ('abc', 'NaN', a text with a
    // fraction for a whole-number column, a quotient by a literal zero), or no date for a
    // date column ('abc', '2026-02-30', a number): where it lies in the text; -1 for any
    // other refusal.
    int notNumberAt = -1;
    int notDateAt = -1;
    // setList only: the text columns given a computed value, which the database holds
    // to the column's characters when the statement runs (it fails, db::DbError::tooLong).
    QStringList computedTexts;

    explicit operator bool() const { return ok; }
    bool isEmpty() const { return sql.isEmpty(); }
    // " and (sql)" for appending to a WHERE clause; empty for an empty condition.
    QString andClause() const { return sql.isEmpty() ? QString() : QStringLiteral(" and (") + sql + QLatin1Char(')'); }
};

// The time that getdate() stands for in fragments rendered on this thread while one
// exists (the generic row and query procedures set the server's clock, so that a test
// sets the date); without one, the database's own time.
class ScopedNow {
public:
    explicit ScopedNow(const QDateTime &now);
    ~ScopedNow();
    ScopedNow(const ScopedNow &) = delete;
    ScopedNow &operator=(const ScopedNow &) = delete;
    // The time in force on this thread; null when none.
    static QDateTime current();

private:
    QDateTime m_previous;
};

// The columns that the values of a SET list (its right-hand sides, and the bases of
// Gate::assignments' formulas) may not read on this thread while one exists: the
// procedures set those that the lists withhold from the operator of the call (the stock
// costs under 2702602), so that no write copies such a value into a column he reads
// ("maxstock=startcost"). A value naming one is refused as "withheld column '...'". The
// test is asked with the table and the column, both in lower case. Only values are
// checked: a SET list may still assign such a column, a value list holds literals only,
// and conditions are their callers' to judge. A scope with an empty test lifts an outer
// one while it lives (a text of the server's own, such as a stored price rule).
class ScopedWithheld {
public:
    using Test = std::function<bool(const QString &tableLower, const QString &columnLower)>;
    explicit ScopedWithheld(Test withheld);
    ~ScopedWithheld();
    ScopedWithheld(const ScopedWithheld &) = delete;
    ScopedWithheld &operator=(const ScopedWithheld &) = delete;
    // The test in force on this thread; null when none.
    static const Test *current();

private:
    Test m_test;
    const Test *m_previous;
};

// One item of a SET list read for the server's own judgement (Gate::assignments):
// either a value (a literal for the column) or a formula of one of the shapes
//   col = base op number          col = isnull(base, 0) op number
// where base is a column of the table (col itself included) or a computed name the
// caller allows, op is + - * or /, and number a numeric literal ("-1", "(-1)").
struct Assignment {
    enum class Kind { Value, Formula };
    Kind kind = Kind::Value;
    QString column;      // the target, as the catalogue spells it
    // Value: the literal rendered for the column ("?", "null", the backend's now),
    // with its parameter; value is that parameter (invalid for null and now).
    QString sql;
    QVariantList params;
    QVariant value;
    // Formula.
    QString base;            // a column as the catalogue spells it, or the allowed name
    bool baseIsColumn = true; // false: one of the computed names
    bool nullAsZero = false;  // written isnull(base, 0)
    QChar op;                 // '+', '-', '*' or '/'
    QString operand;          // the number as a plain decimal text ("-1", "1.2")
};
struct Assignments {
    bool ok = false;
    QString reason; // why the list was refused (only when !ok)
    // Where a value beyond its column was refused (as Fragment's marks): -1 otherwise.
    int tooLargeAt = -1;
    int tooLongAt = -1;
    QString tooLongColumn;
    int notNumberAt = -1;
    int notDateAt = -1;
    int unstorableAt = -1;
    QList<Assignment> items;
    explicit operator bool() const { return ok; }
};

class Gate {
public:
    Gate(const Catalogue &catalogue, const db::Dialect &dialect, Limits limits = {});

    // "aa_goods" -> the table's name; names = {table}.
    Fragment tableName(QStringView text) const;
    // "name,namecode,useflag" -> "name, namecode, useflag"; names = the columns. An
    // empty text is an empty list.
    Fragment columnList(const QString &table, QStringView text) const;
    // "'x''y',12,null,getdate()" for the given columns (from columnList().names) ->
    // "?, ?, null, <now>"; one literal per column, converted to the column's type.
    Fragment valueList(const QString &table, const QStringList &columns, QStringView text) const;
    // The columns of a value list found once (the table and each column known, none
    // denied) for rows that send their values for the same columns: valueList(columns,
    // text) then reads each row's values with every check valueList(table, ...) makes.
    // The columns point into this gate's catalogue: use them with this gate only.
    // The rows of one list mostly write their values alike ("12,'x',3.5" then
    // "13,'y',4.5"): the parse of the last list read for these columns is kept, and a
    // list whose tokens are of the same kinds (names spelt alike) takes it instead of
    // being parsed again; its literals are still read, converted and checked one by
    // one. The kept parse makes ValueColumns a value of one thread.
    struct ValueColumns {
        bool ok = false;
        QString reason; // why the columns were refused (only when !ok)
        QList<const Column *> columns;
        QStringList names; // the columns as the catalogue spells them
        mutable std::shared_ptr<const detail::ValueShape> shape;
        explicit operator bool() const { return ok; }
    };
    ValueColumns valueColumns(const QString &table, const QStringList &columns) const;
    Fragment valueList(const ValueColumns &columns, QStringView text) const;
    // columnList + valueList as "(c1, c2) values (?, ?)"; names = the columns.
    Fragment insertRow(const QString &table, QStringView columnsText, QStringView valuesText) const;
    // "name='x',price=isnull(cost,0)*1.2" -> "name = ?, price = coalesce(cost, ?) * ?";
    // the right-hand sides may use literals, functions and columns of the same row.
    // names = the assigned columns.
    Fragment setList(const QString &table, QStringView text) const;
    // A SET list read item by item for a caller that judges each assignment itself
    // (price rules): every item is a value or a formula of the shapes of Assignment;
    // anything else (other functions, subqueries, columns of other rows, nested
    // arithmetic, division by a zero) is refused. computedBases are names that a
    // formula may use as its base although the table has no such column.
    Assignments assignments(const QString &table, QStringView text, const QStringList &computedBases = {}) const;
    // A boolean condition over the relations in scope, with subqueries of the forms
    // exists (select ...), x in (select col ...) and (select count|max|min|sum|avg(...) ...).
    // Rendered without a leading "and"; see Fragment::andClause().
    Fragment condition(QStringView text, const Scope &scope, ConditionOptions options = {}) const;
    // The tables that the subqueries of a condition name in their from clauses, as the
    // catalogue spells them, each once, in the order of the text. Empty for a text that
    // has no subquery, and for one that does not parse or names a table the catalogue
    // does not know (condition() refuses that).
    QStringList subqueryTables(QStringView text) const;
    // A condition on one table named without alias (AA_Update1, AA_Delete1, duplicate
    // and own-row conditions, detail row conditions).
    Fragment tableCondition(const QString &table, QStringView text, ConditionOptions options = {}) const;
    // "saleid" -> the column; names = {column}.
    Fragment keyColumn(const QString &table, QStringView text) const;
    // "a.billdate desc, a.billcode" -> columns of the scope with asc/desc.
    Fragment orderBy(QStringView text, const Scope &scope) const;

    const Catalogue &catalogue() const { return m_cat; }
    const db::Dialect &dialect() const { return m_dialect; }
    const Limits &limits() const { return m_limits; }

private:
    Catalogue m_cat;
    db::Dialect m_dialect;
    Limits m_limits;
};

const char *typeName(ValueType t);

} // namespace vendrel::gate
