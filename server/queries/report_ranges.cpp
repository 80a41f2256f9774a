// SPDX-License-Identifier: GPL-3.0-or-later
#include "report_ranges.h"

#include "server/core/gatecache.h"

namespace vendrel::server::queries {

namespace {
const QString kDay = QStringLiteral("yyyy-MM-dd");
// The last year a four-digit date text holds.
constexpr int kLastYear = 9999;
}

QDate reportDay(const QString &text)
{
    const QDate d = QDate::fromString(text.trimmed(), kDay);
    if (!d.isValid())
        throw FragmentRefused(QStringLiteral("not a day: ") + text.left(20));
    return d;
}

QDate reportMonth(const QString &text)
{
    const QString t = text.trimmed();
    bool digits = t.size() == 5 || t.size() == 6;
    for (const QChar c : t)
        digits = digits && c.isDigit();
    const int year = digits ? t.left(4).toInt() : 0;
    const int month = digits ? t.mid(4).toInt() : 0;
    if (!digits || year < 1 || month < 1 || month > 12 || (t.size() == 6 && month < 10))
        throw FragmentRefused(QStringLiteral("not a month: ") + t.left(20));
    return QDate(year, month, 1);
}

QString rangeCondition(const QString &dayExpression, RangeKind kind, const QString &from, const QString &to)
{
    const QDate first = kind == RangeKind::Days ? reportDay(from) : reportMonth(from);
    const QDate bound = kind == RangeKind::Days ? reportDay(to).addDays(1) : reportMonth(to);
    return rangeCondition(dayExpression, first, bound);
}

QString rangeCondition(const QString &dayExpression, const QDate &first, const QDate &bound)
{
    if (bound <= first)
        throw FragmentRefused(QStringLiteral("the range runs backwards"));
    return QStringLiteral("%1 >= '%2' and %3")
        .arg(dayExpression, first.toString(kDay), beforeDay(dayExpression, bound));
}

QString beforeDay(const QString &dayExpression, const QDate &bound)
{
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

ConditionDays conditionDays(QStringView condition, const QStringList &columns)
{
    QList<Token> t;
    if (!tokens(condition, t))
        return {};
    // The top-level terms between "and"s.
    QList<QList<Token>> terms(1);
    int depth = 0;
    for (const Token &k : t) {
        if (k.kind == Token::Open)
            ++depth;
        else if (k.kind == Token::Close && --depth < 0)
            return {};
        if (depth == 0 && k.kind == Token::Word) {
            if (k.text == QLatin1String("or") || k.text == QLatin1String("between") || k.text == QLatin1String("case"))
                return {};
            if (k.text == QLatin1String("and")) {
                terms.append(QList<Token>());
                continue;
            }
        }
        terms.last().append(k);
    }
    if (depth != 0)
        return {};
    ConditionDays days;
    for (const QList<Token> &term : terms) {
        if (term.size() != 3 || term[0].kind != Token::Word || !columns.contains(term[0].text, Qt::CaseInsensitive) ||
            term[1].kind != Token::Symbol || term[2].kind != Token::Text || term[2].text.size() != 10)
            continue;
        const QDate day = QDate::fromString(term[2].text, kDay);
        if (!day.isValid())
            continue;
        const QString &op = term[1].text;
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
        if (first.isValid() && (!days.first.isValid() || first > days.first))
            days.first = first;
        if (bound.isValid() && (!days.bound.isValid() || bound < days.bound))
            days.bound = bound;
    }
    return days;
}

QString daysBound(const QString &expression, const ConditionDays &days)
{
    QString out;
    if (days.first.isValid())
        out += QStringLiteral(" and %1 >= '%2'").arg(expression, days.first.toString(kDay));
    if (days.bound.isValid())
        out += QStringLiteral(" and ") + beforeDay(expression, days.bound);
    return out;
}

} // namespace vendrel::server::queries
