// SPDX-License-Identifier: GPL-3.0-or-later
// Date texts compared with a known date: the lists send their periods as
//   convert(varchar,c,23) = convert(varchar,getdate(),23)             (today)
//   convert(varchar(7),c,120) = convert(varchar(7),getdate(),120)     (this month)
//   convert(varchar,c,23) >= '2024-05-01', ... between ... and ...
// Written as it stands, the test formats the date column c of every row, so no index
// on c serves it. When c's text is cut to a whole year, month or day (yyyy, yyyy-mm,
// yyyy-mm-dd) and the other side is known while the fragment is rendered (a text of
// the same shape, or a date: getdate() under ScopedNow, whole days added, dateadd,
// convert), the rendering puts a half-open range on c itself before the comparison:
// "c >= d0 and c < d1". The range holds every row the comparison holds, and the
// comparison stays, so the rows are exactly those of the comparison alone (a null c
// passes neither). A column of texts, a right side known only to the database, another
// shape of text, <> and not between add nothing.
#include "server/gate/engine.h"

#include "common/datetext.h"

#include <QDate>

namespace vendrel::gate::detail {

namespace {

QDate nextPeriod(const QDate &d, int length)
{
    return length == 4 ? d.addYears(1) : length == 7 ? d.addMonths(1) : d.addDays(1);
}

// The date of a text of exactly the shape yyyy, yyyy-mm or yyyy-mm-dd (of a year or a
// month its first day); invalid for any other text, and for a day no calendar has.
QDate periodStart(QStringView text)
{
    const qsizetype n = text.size();
    if (n != 4 && n != 7 && n != 10)
        return QDate();
    const auto digits = [&](qsizetype at, int *v) {
        int x = 0;
        for (qsizetype i = at; i < at + (at == 0 ? 4 : 2); ++i) {
            const char16_t ch = text[i].unicode();
            if (ch < u'0' || ch > u'9')
                return false;
            x = x * 10 + (ch - u'0');
        }
        *v = x;
        return true;
    };
    int year = 0, month = 1, day = 1;
    if (!digits(0, &year) || (n >= 7 && (text[4] != u'-' || !digits(5, &month))) ||
        (n == 10 && (text[7] != u'-' || !digits(8, &day))))
        return QDate();
    return QDate(year, month, day);
}

// A bound the backends compare in the order of dates: the date text of years 1-9999
// (SQLite compares the stored texts, yyyy-mm-dd first, as texts).
QString boundText(const QDate &d)
{
    if (!d.isValid() || d.year() < 1 || d.year() > 9999)
        return QString();
    return QLatin1Char('\'') + dateText(d) + QLatin1Char('\'');
}

Op mirrored(Op op)
{
    switch (op) {
    case OpLt:
        return OpGt;
    case OpGt:
        return OpLt;
    case OpLe:
        return OpGe;
    case OpGe:
        return OpLe;
    default:
        return op;
    }
}

} // namespace

bool Renderer::dateTextOf(int n, int *column, int *width) const
{
    const Node &x = m_ast.nodes[unwrapped(n)];
    if (x.kind != NK::Func || x.fn != FnConvert || x.count != 1)
        return false;
    const int c = unwrapped(m_ast.lists[x.list]);
    if (m_ast.nodes[c].kind != NK::Col || m_colRender[c].isEmpty() || !isDateish(m_types[c]))
        return false;
    int full = 0;
    switch (x.num2) {
    case 23:
        full = 10;
        break;
    case 20:
    case 120:
        full = 19;
        break;
    default:
        return false;
    }
    *column = c;
    *width = x.num1 > 0 ? std::min(x.num1, full) : full;
    return true;
}

bool Renderer::datePrefix(int n, int *column, int *length) const
{
    int cut = 0;
    if (!dateTextOf(n, column, &cut) || (cut != 4 && cut != 7 && cut != 10)) // a year's, a month's or a day's text
        return false;
    *length = cut;
    return true;
}

bool Renderer::constantText(int n, QString *out) const
{
    n = unwrapped(n);
    const Node &x = m_ast.nodes[n];
    if (x.kind == NK::Lit) {
        const Token &tk = m_lx.toks[x.tok];
        if (tk.kind != Tk::String)
            return false;
        *out = m_lx.strings[tk.str];
        return true;
    }
    if (x.kind != NK::Func || x.fn != FnConvert || x.count != 1)
        return false;
    // As the rendering writes it: a date by its style, a text as it is; then cut.
    const int a = m_ast.lists[x.list];
    QString text;
    if (isDateish(m_types[a])) {
        QDateTime at;
        if (!constantDate(a, &at))
            return false;
        switch (x.num2) {
        case 23:
            text = dateText(at.date());
            break;
        case 20:
        case 120:
            text = dateTimeText(at);
            break;
        default:
            return false;
        }
    } else if (!constantText(a, &text) || m_ast.nodes[unwrapped(a)].kind != NK::Lit) {
        return false;
    }
    if (x.num1 > 0)
        text.truncate(x.num1);
    *out = text;
    return true;
}

// The first period of c's cut text that a known side stands at or after (floor), and
// whether it stands exactly at that period's start; false when the side is unknown or
// of another shape. A text is read as the start of its period; a date (the comparison
// then reads c's day text as that day's midnight) within its day.
bool Renderer::periodOf(int side, T domain, int length, QDate *floor, bool *exact) const
{
    if (domain == T::DT) {
        QDateTime at;
        if (length != 10 || !constantDate(side, &at))
            return false;
        *floor = at.date();
        *exact = at.time() == QTime(0, 0);
        return true;
    }
    if (domain != T::Text)
        return false;
    QString text;
    if (!constantText(side, &text) || text.size() != length)
        return false;
    const QDate d = periodStart(text);
    if (!d.isValid())
        return false;
    *floor = d;
    *exact = true;
    return true;
}

QString Renderer::datePrefixRange(int n) const
{
    const Node &x = m_ast.nodes[n];
    int column = -1, length = 0;
    QDate from, to; // c >= from, c < to
    const auto atLeast = [&](const QDate &floor, bool exact, bool strict) {
        from = strict || !exact ? nextPeriod(floor, length) : floor;
    };
    const auto below = [&](const QDate &floor, bool exact, bool orEqual) {
        to = orEqual || !exact ? nextPeriod(floor, length) : floor;
    };
    if (x.kind == NK::Cmp) {
        Op op = Op(x.op);
        int side = x.b;
        if (!datePrefix(x.a, &column, &length)) {
            if (!datePrefix(x.b, &column, &length))
                return QString();
            side = x.a;
            op = mirrored(op);
        }
        const int both[] = {x.a, x.b};
        QDate floor;
        bool exact = false;
        if (!periodOf(side, domainOf(both, 2), length, &floor, &exact))
            return QString();
        switch (op) {
        case OpEq:
            atLeast(floor, exact, false);
            below(floor, exact, true);
            break;
        case OpGe:
            atLeast(floor, exact, false);
            break;
        case OpGt:
            atLeast(floor, exact, true);
            break;
        case OpLe:
            below(floor, exact, true);
            break;
        case OpLt:
            below(floor, exact, false);
            break;
        default:
            return QString();
        }
    } else if (x.kind == NK::Between && !x.neg) {
        if (!datePrefix(x.a, &column, &length))
            return QString();
        const int all[] = {x.a, x.b, x.c};
        const T domain = domainOf(all, 3);
        QDate floor;
        bool exact = false;
        if (periodOf(x.b, domain, length, &floor, &exact))
            atLeast(floor, exact, false);
        if (periodOf(x.c, domain, length, &floor, &exact))
            below(floor, exact, true);
    } else {
        return QString();
    }
    const QString c = m_colRender[column];
    const QString lo = boundText(from), hi = boundText(to);
    if (!lo.isEmpty() && !hi.isEmpty())
        return c + QStringLiteral(" >= ") + lo + QStringLiteral(" and ") + c + QStringLiteral(" < ") + hi;
    if (!lo.isEmpty())
        return c + QStringLiteral(" >= ") + lo;
    if (!hi.isEmpty())
        return c + QStringLiteral(" < ") + hi;
    return QString();
}

// A date's text searched for a typed year, month or day: convert(c, 23 or 120) like
// '%2024-05%' (the lists' 按审核日期查询 put what is typed between two %). In the
// text yyyy-mm-dd hh:mi:ss only the year begins a run of four digits, so a pattern of
// exactly yyyy, yyyy-mm or yyyy-mm-dd, with or without a % on either side and no other
// wildcard, matches only where the text begins with it: c lies in that year, month or
// day. The range is put before the test, which stays.
QString Renderer::datePrefixLike(int n) const
{
    const Node &x = m_ast.nodes[n];
    int column = -1, width = 0;
    QString pattern;
    if (x.kind != NK::Like || x.neg || !dateTextOf(x.a, &column, &width) ||
        m_ast.nodes[unwrapped(x.b)].kind != NK::Lit || !constantText(x.b, &pattern))
        return QString();
    QString escape;
    if (x.c >= 0 && !constantText(x.c, &escape))
        return QString();
    QStringView typed(pattern);
    if (typed.startsWith(u'%'))
        typed = typed.mid(1);
    if (typed.endsWith(u'%'))
        typed.chop(1);
    if (typed.size() > width || (!escape.isEmpty() && typed.contains(escape.at(0))))
        return QString();
    const QDate from = periodStart(typed); // digits and '-' only: no wildcard left
    if (!from.isValid())
        return QString();
    const QString lo = boundText(from), hi = boundText(nextPeriod(from, int(typed.size())));
    if (lo.isEmpty() || hi.isEmpty())
        return QString();
    const QString c = m_colRender[column];
    return c + QStringLiteral(" >= ") + lo + QStringLiteral(" and ") + c + QStringLiteral(" < ") + hi;
}

} // namespace vendrel::gate::detail
