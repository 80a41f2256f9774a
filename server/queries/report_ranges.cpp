// SPDX-License-Identifier: GPL-3.0-or-later
#include "report_ranges.h"

#include "server/core/gatecache.h"

#include <algorithm>

namespace vendrel::server::queries {

namespace {
// Used both to read days and to write them into SQL. With year, month and day zero-padded,
// comparing such texts gives the same order as comparing the dates.
const QString kDay = QStringLiteral("yyyy-MM-dd");
// The last year a four-digit date text holds.
constexpr int kLastYear = 9999;
}

QDate reportDay(const QString &text)
{
    // Surrounding blanks are accepted, but a day that does not exist, such as 2024-02-30, is
    // refused.
    const QDate d = QDate::fromString(text.trimmed(), kDay);
    if (!d.isValid())
        throw FragmentRefused(QStringLiteral("not a day: ") + text.left(20));
    return d;
}

QDate reportMonth(const QString &text)
{
    // A month is the year followed by the month without a leading zero: "20243" is March 2024 and
    // "202412" December.
    const QString t = text.trimmed();
    bool digits = t.size() == 5 || t.size() == 6;
    for (const QChar c : t)
        digits = digits && c.isDigit();
    const int year = digits ? t.left(4).toInt() : 0;
    const int month = digits ? t.mid(4).toInt() : 0;
    // Six characters are for months 10 to 12 only, so "202403" is refused and each month has a
    // single spelling. "20240" fails on month 0.
    if (!digits || year < 1 || month < 1 || month > 12 || (t.size() == 6 && month < 10))
        throw FragmentRefused(QStringLiteral("not a month: ") + t.left(20));
    return QDate(year, month, 1);
}

QString rangeCondition(const QString &dayExpression, RangeKind kind, const QString &from, const QString &to)
{
    // The result is a half-open range, but the end is read differently by kind. Days include the
    // last one: 2024-03-01 to 2024-03-31 gives a bound of 2024-04-01, which keeps any time on the
    // 31st. For months the end is itself the bound: "20241" to "20244" covers January to March.
    const QDate first = kind == RangeKind::Days ? reportDay(from) : reportMonth(from);
    const QDate bound = kind == RangeKind::Days ? reportDay(to).addDays(1) : reportMonth(to);
    return rangeCondition(dayExpression, first, bound);
}

QString rangeCondition(const QString &dayExpression, const QDate &first, const QDate &bound)
{
    // An equal bound would be an empty range and is refused too. The same day twice passes,
    // because its bound is the next day; the same month twice does not.
    if (bound <= first)
        throw FragmentRefused(QStringLiteral("the range runs backwards"));
    return QStringLiteral("%1 >= '%2' and %3")
        .arg(dayExpression, first.toString(kDay), beforeDay(dayExpression, bound));
}

QString beforeDay(const QString &dayExpression, const QDate &bound)
{
    // The day after 9999-12-31 has a five-digit year, which would sort wrongly as text. No
    // four-digit date lies beyond it, so the upper limit is dropped, while null days stay excluded
    // as a comparison would exclude them.
    if (bound.year() > kLastYear)
        return QStringLiteral("%1 is not null").arg(dayExpression);
    return QStringLiteral("%1 < '%2'").arg(dayExpression, bound.toString(kDay));
}

namespace {

struct Token {
    enum Kind { Word, Text, Symbol, Open, Close } kind;
    QString text; // a word in lower case, a text's value
};

// The tokens of a condition; false for what this reading does not know (comments,
// quoted names, a text left open), which bounds nothing.
bool tokens(QStringView s, QList<Token> &out)
{
    // Dots count as part of a word, so a.billdate is one token, and so is a number such as 23.
    const auto wordChar = [](QChar c) { return c.isLetterOrNumber() || c == u'_' || c == u'.' || c == u'@'; };
    for (qsizetype i = 0; i < s.size();) {
        const QChar c = s[i];
        if (c.isSpace()) {
            ++i;
        } else if (c == u'\'') {
            QString value;
            ++i;
            for (;;) {
                if (i >= s.size())
                    return false;
                if (s[i] == u'\'') {
                    // A doubled quote stands for one quote inside the text: 'a''b' has the value
                    // a'b.
                    if (i + 1 < s.size() && s[i + 1] == u'\'') {
                        value += u'\'';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                value += s[i++];
            }
            out.append({Token::Text, value});
        } else if (wordChar(c)) {
            const qsizetype start = i;
            while (i < s.size() && wordChar(s[i]))
                ++i;
            out.append({Token::Word, s.mid(start, i - start).toString().toLower()});
        } else if (c == u'(' || c == u')') {
            out.append({c == u'(' ? Token::Open : Token::Close, QString(c)});
            ++i;
        } else if (c == u'"' || c == u'[' || c == u'`' || c == u'#' ||
                   (i + 1 < s.size() && ((c == u'-' && s[i + 1] == u'-') || (c == u'/' && s[i + 1] == u'*')))) {
            return false;
        } else if (i + 1 < s.size() && (c == u'<' || c == u'>' || c == u'!') &&
                   (s[i + 1] == u'=' || (c == u'<' && s[i + 1] == u'>'))) {
            // Two-character operators are kept whole because narrow() expects the operator in a
            // single token just before the date text.
            out.append({Token::Symbol, s.mid(i, 2).toString()});
            i += 2;
        } else {
            out.append({Token::Symbol, QString(c)});
            ++i;
        }
    }
    return true;
}

} // namespace

namespace {

// The column a comparison's left side names: the column itself or its day text
// convert(varchar, column, 23), the same day either way; empty for anything else.
QString comparedColumn(const QList<Token> &side)
{
    // A leading "not" makes the side longer than one word, so a negated comparison is not taken
    // for a bound.
    if (side.size() == 1 && side[0].kind == Token::Word)
        return side[0].text;
    const auto is = [&](int i, Token::Kind kind, const char *text) {
        return side[i].kind == kind && (text == nullptr || side[i].text == QLatin1String(text));
    };
    // The size is tested first, since is() indexes the list unchecked; a null text there accepts
    // any token of the kind.
    if (side.size() == 8 && is(0, Token::Word, "convert") && is(1, Token::Open, nullptr) &&
        is(2, Token::Word, "varchar") && is(3, Token::Symbol, ",") && is(4, Token::Word, nullptr) &&
        is(5, Token::Symbol, ",") && is(6, Token::Word, "23") && is(7, Token::Close, nullptr))
        return side[4].text;
    return QString();
}

// The terms the tokens join by a top-level "and". False for unbalanced parentheses and
// for tokens whose top level holds an "or", a "between" or a "case": no term of those
// holds for the whole condition.
bool topLevelTerms(const QList<Token> &t, QList<QList<Token>> &terms)
{
    terms = {QList<Token>()};
    int depth = 0;
    for (const Token &k : t) {
        if (k.kind == Token::Open)
            ++depth;
        else if (k.kind == Token::Close && --depth < 0)
            return false;
        // Words inside parentheses are passed over, so "a.x = 1 and (a.y = 2 or a.z = 3)" still
        // splits into two terms. A "between" is refused because its own "and" would be taken for a
        // joint.
        if (depth == 0 && k.kind == Token::Word) {
            if (k.text == QLatin1String("or") || k.text == QLatin1String("between") || k.text == QLatin1String("case"))
                return false;
            if (k.text == QLatin1String("and")) {
                terms.append(QList<Token>());
                continue;
            }
        }
        terms.last().append(k);
    }
    return depth == 0;
}

// Narrows days by the terms the tokens join by a top-level "and"; a term that is
// itself such a conjunction in parentheses counts its own terms. False for tokens
// whose top level holds an "or", a "between" or a "case": they bound nothing.
bool narrow(const QList<Token> &t, const QStringList &columns, ConditionDays &days)
{
    QList<QList<Token>> terms;
    if (!topLevelTerms(t, terms))
        return false;
    // A term that cannot be read is skipped, not refused: the terms are joined by "and", so
    // leaving one out can only make the days wider than the condition.
    for (const QList<Token> &term : terms) {
        if (term.size() >= 2 && term.first().kind == Token::Open && term.last().kind == Token::Close) {
            // Parentheses around the whole term (their own close is the term's last token).
            int level = 0;
            // Finds the partner of the first parenthesis. "(x) + (y)" also begins and ends with
            // one, but its first closes at the third token, so it is not unwrapped.
            qsizetype close = -1;
            for (qsizetype i = 0; i < term.size() && close < 0; ++i)
                if (term[i].kind == Token::Open)
                    ++level;
                else if (term[i].kind == Token::Close && --level == 0)
                    close = i;
            // The result is ignored on purpose: a group holding an "or" leaves days untouched, and
            // the other terms still count.
            if (close == term.size() - 1)
                narrow(term.mid(1, term.size() - 2), columns, days);
            continue;
        }
        // Only "column operator 'yyyy-MM-dd'" is read; a text with a time is longer than 10
        // characters and is skipped.
        if (term.size() < 3 || term[term.size() - 2].kind != Token::Symbol || term.last().kind != Token::Text ||
            term.last().text.size() != 10)
            continue;
        const QString column = comparedColumn(term.mid(0, term.size() - 2));
        if (column.isEmpty() || !columns.contains(column, Qt::CaseInsensitive))
            continue;
        const QDate day = QDate::fromString(term.last().text, kDay);
        if (!day.isValid())
            continue;
        const QString &op = term[term.size() - 2].text;
        QDate first, bound;
        if (op == QLatin1String(">="))
            first = day;
        else if (op == QLatin1String(">")) // a date and time of that day is later than it
            first = day;
        else if (op == QLatin1String("<="))
            bound = day.addDays(1);
        else if (op == QLatin1String("<"))
            bound = day;
        else if (op == QLatin1String("=")) {
            first = day;
            bound = day.addDays(1);
        }
        // Keeps the latest start and, below, the earliest bound, so repeated comparisons
        // intersect. An operator such as <> sets neither day and changes nothing.
        if (first.isValid() && (!days.first.isValid() || first > days.first))
            days.first = first;
        if (bound.isValid() && (!days.bound.isValid() || bound < days.bound))
            days.bound = bound;
    }
    return true;
}

} // namespace

// Limits on several columns are merged into one pair of days. A condition that cannot be read
// gives two invalid days, from which daysBound() adds nothing.
ConditionDays conditionDays(QStringView condition, const QStringList &columns)
{
    QList<Token> t;
    ConditionDays days;
    if (!tokens(condition, t) || !narrow(t, columns, days))
        return {};
    return days;
}

// True when every one of terms stands among the top-level terms of the condition, in any order; an
// unreadable condition gives false. Tokens are compared, so spacing and the case of words do not
// matter, but a term the condition holds in parentheses does not match the bare one.
bool conditionHolds(QStringView condition, const QStringList &terms)
{
    QList<Token> t;
    if (!tokens(condition, t))
        return false;
    QList<QList<Token>> held;
    if (!topLevelTerms(t, held))
        return false;
    const auto same = [](const QList<Token> &a, const QList<Token> &b) {
        if (a.size() != b.size())
            return false;
        for (qsizetype i = 0; i < a.size(); ++i)
            if (a[i].kind != b[i].kind || a[i].text != b[i].text)
                return false;
        return true;
    };
    for (const QString &term : terms) {
        QList<Token> wanted;
        if (!tokens(term, wanted) ||
            std::none_of(held.cbegin(), held.cend(), [&](const QList<Token> &h) { return same(h, wanted); }))
            return false;
    }
    return true;
}

// Each part begins with " and ", to be appended to an existing condition; an open side adds
// nothing.
QString daysBound(const QString &expression, const ConditionDays &days)
{
    QString out;
    if (days.first.isValid())
        out += QStringLiteral(" and %1 >= '%2'").arg(expression, days.first.toString(kDay));
    if (days.bound.isValid())
        out += QStringLiteral(" and ") + beforeDay(expression, days.bound);
    return out;
}

// Reads and refuses its ends exactly as rangeCondition() does, but hands back the days themselves,
// so that they can be applied to more than one expression.
ConditionDays reportRange(RangeKind kind, const QString &from, const QString &to)
{
    const QDate first = kind == RangeKind::Days ? reportDay(from) : reportMonth(from);
    const QDate bound = kind == RangeKind::Days ? reportDay(to).addDays(1) : reportMonth(to);
    if (bound <= first)
        throw FragmentRefused(QStringLiteral("the range runs backwards"));
    return {first, bound};
}

QString periodsBound(const QString &billDate, const QString &auditDate, const Periods &periods)
{
    return daysBound(billDate, periods.billed) + daysBound(auditDate, periods.audited);
}

QString conditionBounds(QStringView condition, const QStringList &columns)
{
    QString out;
    // One column per call, so that a limit on one date is not applied to another, as a single call
    // with all columns would do.
    for (const QString &column : columns)
        out += daysBound(column, conditionDays(condition, {column}));
    return out;
}

} // namespace vendrel::server::queries
