// Expressions of the report templates. A text object's text is literal text with
// expressions in square brackets: "合计：[SUM(<frxDBDataset2."amount">)]". Inside:
//   data fields      frxDBDataset1."billcode" or <frxDBDataset1."billcode">
//   literals         12, 12.5, 'text' ('' for a quote)
//   operators        + - * /, = <> < > <= >=, and or not, parentheses
//   variables        Page, TotalPages, Line (row number in its band), Date, Time, Now
//   functions        SUM COUNT AVG MIN MAX (over the rows in scope), AmtToCN, IIF,
//                    FormatFloat, FormatDateTime, Round, Abs, Int, Copy, Length, Trim,
//                    UpperCase, LowerCase, Str
// Names of variables and functions are read without regard to case. There are no scripts.
#pragma once

#include "data.h"

#include <QDateTime>
#include <QHash>
#include <QString>
#include <QVariant>
#include <QVector>
#include <memory>
#include <stdexcept>

namespace vendrel::report {

struct ExprNode;
using ExprPtr = std::shared_ptr<const ExprNode>;

class EvalError : public std::runtime_error {
public:
    explicit EvalError(const QString &text) : std::runtime_error(text.toStdString()), m_text(text) {}
    QString text() const { return m_text; }

private:
    QString m_text;
};

// Where an expression is evaluated: the current row of each data set, the rows that
// aggregates run over, and the page.
struct EvalContext {
    const ReportData *data = nullptr;
    QHash<QString, int> row;             // lower-case data-set name -> current row
    QHash<QString, QVector<int>> scope;  // lower-case data-set name -> rows of aggregates (absent: all)
    QHash<QString, QString> bandDataSet; // lower-case band name -> data set (COUNT(MasterData1))
    int page = 1;
    int totalPages = 1;
    int line = 0;
    QDateTime now;
    bool usedPage = false; // set when Page or TotalPages was read
};

// One parsed expression (the text between brackets).
ExprPtr parseExpression(const QString &source, QString *err);
QVariant evaluate(const ExprPtr &e, EvalContext &ctx); // throws EvalError
// The data sets an expression reads (lower case), in order of appearance.
QStringList referencedDataSets(const ExprPtr &e);
bool readsPage(const ExprPtr &e); // reads Page or TotalPages anywhere

// A text with bracketed expressions, parsed once.
class TextTemplate {
public:
    // False with the reason when an expression does not parse. An opening bracket
    // without its closing one is literal text.
    bool parse(const QString &text, QString *err);
    bool isLiteral() const;
    bool readsPage() const;
    QStringList referencedDataSets() const;
    // Evaluates and formats each expression with the object's format. Throws EvalError.
    QString render(EvalContext &ctx, const QString &format, bool hideZero) const;

private:
    struct Segment {
        QString literal;
        ExprPtr expr;
    };
    QVector<Segment> m_segments;
};

// Display of one value: format "" (general), "number:N", "number:N," (thousands),
// "date:PATTERN", "datetime:PATTERN" (Qt patterns, e.g. yyyy-MM-dd HH:mm).
QString formatValue(const QVariant &v, const QString &format, bool hideZero);
// A value as a number; throws EvalError when it is not one (null reads as 0).
double toNumber(const QVariant &v);
bool toBool(const QVariant &v);

} // namespace vendrel::report
