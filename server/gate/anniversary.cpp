// SPDX-License-Identifier: GPL-3.0-or-later
// Windows of anniversaries: the lists' birthday reminders send
//   dateadd(year, datediff(year, c, r), c) between d0 and d1
// (the anniversary of date column c in the year of r lies in the window). Written as it
// stands, the test needs two date additions for every row. When r, d0 and d1 are known
// while the fragment is rendered (dates, getdate() under ScopedNow, whole days added,
// convert to a date text), the rendering puts a test of c's month and day
// (db::monthDay) before the window's own: an index over the month-day serves it, and
// the window's test then runs only on the rows of those days. The month-day range
// holds every row the window holds (an anniversary of 29 February falls on the 28th in
// other years, as the window's own test has it), and the window's own test stays, so
// the rows are exactly those of the window alone, null birthdays included.
//
// A window whose last end is a day's text (convert(varchar, getdate() + N, 23)) holds
// the anniversaries of that day whatever time of day c holds: the end is written as the
// day's last moment. A birthday kept with a time (an import, an older client) is then
// listed on its day, also when the window is today alone, as the month-day range and
// the reminder counts have it.
#include "server/gate/engine.h"

#include "platform/db/monthday.h"

#include <QDate>

namespace vendrel::gate::detail {

int Renderer::unwrapped(int n) const
{
    while (n >= 0 && m_ast.nodes[n].kind == NK::Paren)
        n = m_ast.nodes[n].a;
    return n;
}

namespace {

// A date text as the backends read it next to a date: yyyy-mm-dd with or without the
// time of day.
bool dateOfText(const QString &text, QDateTime *out)
{
    const QString t = text.trimmed();
    QDateTime at = QDateTime::fromString(t, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    if (!at.isValid())
        at = QDateTime::fromString(t, QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
    if (!at.isValid()) {
        const QDate day = QDate::fromString(t, QStringLiteral("yyyy-MM-dd"));
        if (day.isValid())
            at = QDateTime(day, QTime(0, 0));
    }
    if (!at.isValid())
        return false;
    *out = at;
    return true;
}

} // namespace

bool Renderer::constantDate(int n, QDateTime *out) const
{
    n = unwrapped(n);
    const Node &x = m_ast.nodes[n];
    const auto wholeNumber = [&](int k, qint64 *v) {
        k = unwrapped(k);
        bool negative = false;
        if (m_ast.nodes[k].kind == NK::Neg) {
            negative = true;
            k = unwrapped(m_ast.nodes[k].a);
        }
        const Node &lit = m_ast.nodes[k];
        if (lit.kind != NK::Lit)
            return false;
        const Token &tk = m_lx.toks[lit.tok];
        if (tk.kind != Tk::Number || tk.decimal || tk.exponent)
            return false;
        bool ok = false;
        const qint64 value = m_text.mid(tk.pos, tk.len).toLongLong(&ok);
        if (!ok || value > 100000)
            return false;
        *v = negative ? -value : value;
        return true;
    };
    switch (x.kind) {
    case NK::Lit: {
        const Token &tk = m_lx.toks[x.tok];
        return tk.kind == Tk::String && dateOfText(m_lx.strings[tk.str], out);
    }
    case NK::Arith: {
        if (x.op != OpAdd && x.op != OpSub)
            return false;
        qint64 days = 0;
        QDateTime at;
        if (constantDate(x.a, &at) && wholeNumber(x.b, &days)) {
            *out = at.addDays(x.op == OpSub ? -days : days);
            return true;
        }
        if (x.op == OpAdd && wholeNumber(x.a, &days) && constantDate(x.b, &at)) {
            *out = at.addDays(days);
            return true;
        }
        return false;
    }
    case NK::Func: {
        const auto arg = [&](int k) { return m_ast.lists[x.list + k]; };
        if (x.fn == FnGetdate) {
            const QDateTime now = ScopedNow::current();
            if (x.count != 0 || now.isNull())
                return false; // the database's own time: not known here
            *out = now.addMSecs(-now.time().msec()); // to the second, as it is written
            return true;
        }
        if (x.fn == FnDateadd && x.count == 2) {
            qint64 k = 0;
            QDateTime at;
            if (!wholeNumber(arg(0), &k) || !constantDate(arg(1), &at))
                return false;
            switch (DateUnit(x.num1)) {
            case DateUnit::Day: *out = at.addDays(k); return true;
            case DateUnit::Month: *out = at.addMonths(int(k)); return true;
            case DateUnit::Year: *out = at.addYears(int(k)); return true;
            default: return false;
            }
        }
        if (x.fn == FnConvert) {
            QString text; // daterange.cpp: the text as the rendering writes it
            return constantText(n, &text) && dateOfText(text, out);
        }
        return false;
    }
    default:
        return false;
    }
}

int Renderer::anniversaryColumn(int between) const
{
    const Node &w = m_ast.nodes[between];
    if (w.kind != NK::Between || w.neg)
        return -1;
    // dateadd(year, datediff(year, c, r), c)
    const Node &add = m_ast.nodes[unwrapped(w.a)];
    if (add.kind != NK::Func || add.fn != FnDateadd || add.count != 2 || add.num1 != int(DateUnit::Year))
        return -1;
    const Node &diff = m_ast.nodes[unwrapped(m_ast.lists[add.list])];
    if (diff.kind != NK::Func || diff.fn != FnDatediff || diff.count != 2 || diff.num1 != int(DateUnit::Year))
        return -1;
    const int c1 = unwrapped(m_ast.lists[diff.list]);
    const int c2 = unwrapped(m_ast.lists[add.list + 1]);
    if (m_ast.nodes[c1].kind != NK::Col || m_ast.nodes[c2].kind != NK::Col || m_colRender[c1].isEmpty() ||
        m_colRender[c1] != m_colRender[c2] || !isDateish(m_types[c1]))
        return -1;
    return c1;
}

QString Renderer::anniversaryDayEnd(int between, T domain) const
{
    if (domain != T::DT || anniversaryColumn(between) < 0)
        return QString();
    // The window's last day as a day's text (yyyy-mm-dd, as convert(..., 23) writes it).
    QString text;
    if (!constantText(m_ast.nodes[between].c, &text) || text.size() != 10 ||
        !QDate::fromString(text, QStringLiteral("yyyy-MM-dd")).isValid())
        return QString();
    // Its last moment as each backend holds a time: SQLite's texts to the second (the
    // moved date is written so), PostgreSQL's timestamps to the microsecond.
    return toDateExpr(
        QLatin1Char('\'') + text + (m_pg ? QStringLiteral(" 23:59:59.999999'") : QStringLiteral(" 23:59:59'")), T::DT);
}

QString Renderer::anniversaryRange(int between) const
{
    const int c1 = anniversaryColumn(between);
    if (c1 < 0)
        return QString();
    const Node &w = m_ast.nodes[between];
    const Node &add = m_ast.nodes[unwrapped(w.a)];
    const Node &diff = m_ast.nodes[unwrapped(m_ast.lists[add.list])];
    QDateTime r, from, to;
    if (!constantDate(m_ast.lists[diff.list + 1], &r) || !constantDate(w.b, &from) || !constantDate(w.c, &to))
        return QString();
    // The anniversary falls in r's year; only the days of the window within that year
    // can hold it.
    const int year = r.date().year();
    const QDate first = std::max(from.date(), QDate(year, 1, 1));
    const QDate last = std::min(to.date(), QDate(year, 12, 31));
    if (!first.isValid() || !last.isValid() || first > last ||
        (first == QDate(year, 1, 1) && last == QDate(year, 12, 31)))
        return QString();
    const auto md = [](const QDate &d) { return d.month() * 100 + d.day(); };
    int hi = md(last);
    if (hi == 228 && !QDate::isLeapYear(year))
        hi = 229; // born on 29 February: the anniversary is the 28th
    return db::monthDay(m_d, m_colRender[c1]) + QStringLiteral(" between %1 and %2").arg(md(first)).arg(hi);
}

} // namespace vendrel::gate::detail
