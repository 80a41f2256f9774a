// SPDX-License-Identifier: GPL-3.0-or-later
// The reminder row of the navigation page (RE_AllReport family 100) and the registry
// of its counts declared in server/core/reminders.h.
#include "platform/db/monthday.h"
#include "server/core/accountsettings.h"
#include "server/core/reminders.h"

#include "server/core/servicerules.h"
#include "server/core/tableregistry.h"
#include "server/queries/catalogue.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <algorithm>
#include <optional>
#include <stdexcept>

namespace vendrel::server::reminders {

namespace {

// A registered count: a statement with the scope it keeps to, or (query set) a
// condition over a numbered query's aliases.
struct Count {
    QString sql;
    CountScope scope = nullptr;
    int query = 0;
    CountedReport report{};
};

// Whether the operator may run the report whose rows a count counts (every operator
// for a count of no report), as RE_AllReport decides it.
bool mayRun(const CountedReport &report, const tables::Operator &who)
{
    return report.family < 0 || who.administrator ||
           tables::allows(servicerules::reportRights(report.family, report.number), who);
}

// Registration happens at start-up, the row is built on the executor thread.
QHash<QString, Count> &counts()
{
    static QHash<QString, Count> c;
    return c;
}

const QRegularExpression &placeholder()
{
    static const QRegularExpression re(QStringLiteral(R"(\{([a-z]+)(?::([^{}:]*))?(?::([^{}:]*))?\})"));
    return re;
}

bool isName(const QString &s)
{
    static const QRegularExpression re(QStringLiteral("^[a-z_][a-z0-9_]*$"));
    return re.match(s).hasMatch();
}

bool isColumnRef(const QString &s)
{
    static const QRegularExpression re(QStringLiteral(R"(^([a-z_][a-z0-9_]*\.)?[a-z_][a-z0-9_]*$)"));
    return re.match(s).hasMatch();
}

// Why a placeholder is malformed; empty when it is sound.
QString placeholderFault(const QRegularExpressionMatch &m)
{
    const QString kind = m.captured(1), a = m.captured(2), b = m.captured(3);
    if (kind == QLatin1String("today"))
        return a.isEmpty() && b.isEmpty() ? QString() : QStringLiteral("{today} takes nothing");
    if (kind == QLatin1String("ahead"))
        return isName(a) && b.isEmpty() ? QString() : QStringLiteral("{ahead:setting} needs a setting");
    if (kind == QLatin1String("date"))
        return isColumnRef(a) && b.isEmpty() ? QString() : QStringLiteral("{date:expr} needs a column");
    if (kind == QLatin1String("days"))
        return isColumnRef(a) && b.isEmpty() ? QString() : QStringLiteral("{days:expr} needs a column");
    if (kind == QLatin1String("birthday"))
        return isColumnRef(a) && isName(b) ? QString() : QStringLiteral("{birthday:expr:setting} needs both");
    return QStringLiteral("unknown placeholder {%1}").arg(kind);
}

void checkPlaceholders(const QString &column, const QString &sql)
{
    if (!columns().contains(column))
        throw std::logic_error("no reminder column " + column.toStdString());
    auto it = placeholder().globalMatch(sql);
    while (it.hasNext()) {
        const QString fault = placeholderFault(it.next());
        if (!fault.isEmpty())
            throw std::logic_error(column.toStdString() + ": " + fault.toStdString());
    }
}

void setRegistered(const QString &column, const Count &c)
{
    if (c.sql.isEmpty())
        counts().remove(column);
    else
        counts().insert(column, c);
}

// Fills the placeholders of the counts for one day; the settings row is read once.
// With literals, the days are written into the text (for a numbered query's search,
// whose parameters are its text's) and a brace of no day ({like}, {text}) stays.
class Filler {
public:
    Filler(db::Connection &db, const QDate &today, bool literals = false)
        : m_db(db), m_today(today), m_literals(literals)
    {
    }

    QString expand(const QString &text, QVariantList *params)
    {
        const QString sql = withDayRanges(text);
        QString out;
        qsizetype from = 0;
        auto it = placeholder().globalMatch(sql);
        while (it.hasNext()) {
            const QRegularExpressionMatch m = it.next();
            out += sql.mid(from, m.capturedStart() - from);
            out += m_literals && !placeholderFault(m).isEmpty()
                       ? m.captured(0)
                       : fill(m.captured(1), m.captured(2), m.captured(3), params);
            from = m.capturedEnd();
        }
        return out + sql.mid(from);
    }

private:
    // A comparison of a column's day with a day known now ({date:c} <= {ahead:s}, = {today},
    // > '1900-01-01') formats c on every row, so that no index of c serves it. Each such
    // comparison gets a half-open range on c itself beside it, "(c < d1 and {date:c} <= d)":
    // the range holds every row the comparison holds (a date-time's text begins with its
    // day, and SQLite compares the texts), so the rows are those of the comparison alone.
    QString withDayRanges(const QString &sql)
    {
        static const QRegularExpression re(
            QStringLiteral(R"(\{date:([a-z_][a-z0-9_]*\.[a-z_][a-z0-9_]*)\}\s*(<=|>=|<>|=|<|>)\s*)"
                           R"((\{today\}|\{ahead:([a-z_][a-z0-9_]*)\}|'(\d{4}-\d{2}-\d{2})'))"));
        QString out;
        qsizetype from = 0;
        auto it = re.globalMatch(sql);
        while (it.hasNext()) {
            const QRegularExpressionMatch m = it.next();
            const QString op = m.captured(2);
            const QDate day = m.captured(3) == QLatin1String("{today}") ? m_today
                              : !m.captured(4).isEmpty()                ? m_today.addDays(setting(m.captured(4)))
                                                                        : QDate::fromString(m.captured(5), Qt::ISODate);
            const QString range = dayRange(m.captured(1), op, day);
            out += sql.mid(from, m.capturedStart() - from);
            out += range.isEmpty()
                       ? m.captured(0)
                       : QStringLiteral("(") + range + QStringLiteral(" and ") + m.captured(0) + QStringLiteral(")");
            from = m.capturedEnd();
        }
        return out + sql.mid(from);
    }

    // The range on column c of the days that "day of c <op> day" holds; empty when none
    // is written (<>, a day outside the years 1-9999).
    static QString dayRange(const QString &c, const QString &op, const QDate &day)
    {
        const auto bound = [](const QDate &d) {
            return d.isValid() && d.year() >= 1 && d.year() <= 9999
                       ? QLatin1Char('\'') + d.toString(Qt::ISODate) + QLatin1Char('\'')
                       : QString();
        };
        const QString from = bound(day), to = bound(day.addDays(1));
        if (from.isEmpty() || to.isEmpty())
            return {};
        if (op == QLatin1String("="))
            return QStringLiteral("%1 >= %2 and %1 < %3").arg(c, from, to);
        if (op == QLatin1String("<"))
            return QStringLiteral("%1 < %2").arg(c, from);
        if (op == QLatin1String("<="))
            return QStringLiteral("%1 < %2").arg(c, to);
        if (op == QLatin1String(">"))
            return QStringLiteral("%1 >= %2").arg(c, to);
        if (op == QLatin1String(">="))
            return QStringLiteral("%1 >= %2").arg(c, from);
        return {};
    }

    // A value of the day: a parameter, or with literals the text itself (a day or a
    // month-day the server wrote, never a client's).
    QString value(const QString &text, QVariantList *params)
    {
        if (m_literals)
            return QLatin1Char('\'') + text + QLatin1Char('\'');
        *params << text;
        return QStringLiteral("?");
    }

    QString fill(const QString &kind, const QString &a, const QString &b, QVariantList *params)
    {
        const db::Dialect &d = m_db.dialect();
        if (kind == QLatin1String("today"))
            return value(m_today.toString(Qt::ISODate), params);
        if (kind == QLatin1String("ahead"))
            return value(m_today.addDays(setting(a)).toString(Qt::ISODate), params);
        if (kind == QLatin1String("date"))
            return d.formatDate(a, 23);
        if (kind == QLatin1String("days")) // calendar days from the column's day to today
            return d.dateDiff(QStringLiteral("d"), a, value(m_today.toString(Qt::ISODate), params));
        return birthday(a, setting(b), params);
    }

    // The month-days of the window, listed: exact on both backends, and the window is
    // a few days in practice.
    QString birthday(const QString &expr, int ahead, QVariantList *params)
    {
        if (ahead >= 365)
            return QStringLiteral("(%1 is not null)").arg(expr);
        QSet<QString> days;
        for (int i = 0; i <= ahead; ++i) {
            const QDate day = m_today.addDays(i);
            days.insert(day.toString(QStringLiteral("MM-dd")));
            if (day.month() == 2 && day.day() == 28 && !QDate::isLeapYear(day.year()))
                days.insert(QStringLiteral("02-29"));
        }
        QStringList marks;
        QStringList sorted(days.begin(), days.end());
        sorted.sort();
        for (const QString &md : sorted)
            marks << value(md, params);
        // The same days as month-day numbers (db::monthDay, 12-31 is 1231) before the test:
        // an index over the month-day (the customers' birthdays) serves them, and the
        // test, which holds the same rows, stays.
        QStringList numbers;
        for (const QString &md : sorted)
            numbers << QString::number(md.left(2).toInt() * 100 + md.mid(3, 2).toInt());
        const db::Dialect &d = m_db.dialect();
        return QStringLiteral("(%1 in (%2) and %3 in (%4))")
            .arg(db::monthDay(d, expr), numbers.join(QLatin1Char(',')),
                 d.substring(d.formatDate(expr, 23), QStringLiteral("6"), QStringLiteral("5")),
                 marks.join(QLatin1Char(',')));
    }

    int setting(const QString &name)
    {
        return std::clamp(accountSetting(m_db, name).toLongLong(), 0LL, qint64(kMostDaysAhead));
    }

    db::Connection &m_db;
    QDate m_today;
    bool m_literals;
};

// The statement of a count of a numbered query's rows for the viewer, the condition
// filled; empty when he may not read the query.
QString listCount(const queries::Entry &e, const queries::Viewer &viewer, const QString &condition)
{
    if (!queries::mayRead(e, viewer))
        return {};
    const queries::Entry scoped = queries::forOperator(e, viewer);
    const QString from =
        !scoped.countFrom.isEmpty() ? scoped.countFrom : (scoped.fromText ? scoped.fromText() : scoped.from);
    return QStringLiteral("select count(*) from %1 where %2(%3)")
        .arg(from, scoped.where.isEmpty() ? QString() : QStringLiteral("(") + scoped.where + QStringLiteral(") and "),
             condition);
}

RowPacket reminderReport(db::Connection &db, const gate::Gate &, const servicerules::ReportRequest &q)
{
    return countRow(db, q.today, tables::Operator{q.operatorId, q.administrator, q.codes});
}

const servicerules::ReportRegistrar report100(100, 0, reminderReport);

} // namespace

const QStringList &columns()
{
    static const QStringList c = {
        QStringLiteral("TodayBookingMaint"),  QStringLiteral("ExtendMaint"),         QStringLiteral("TodayBookingInstall"),
        QStringLiteral("ExtendInstall"),      QStringLiteral("TodayBookingExp"),     QStringLiteral("ExtendBookingInstall"),
        QStringLiteral("ExtendBookingMaint"), QStringLiteral("WarningServiceParts"), QStringLiteral("PurOrdersDue"),
        QStringLiteral("SalesOrdersDue"),     QStringLiteral("SaleOrderIn"),         QStringLiteral("LessStore"),
        QStringLiteral("MoreStore"),          QStringLiteral("ReceivDue"),           QStringLiteral("PayDue"),
        QStringLiteral("FacWarExpair"),       QStringLiteral("SrvWarExpair"),        QStringLiteral("StaffBirthday"),
        QStringLiteral("CustomerBirthday"),   QStringLiteral("PromotionalVisitDue")};
    return c;
}

void setCount(const QString &column, const QString &sql, CountScope scope, CountedReport report)
{
    checkPlaceholders(column, sql);
    setRegistered(column, {sql, scope, 0, report});
}

void setListCount(const QString &column, int query, const QString &condition)
{
    checkPlaceholders(column, condition);
    if (query <= 0)
        throw std::logic_error(column.toStdString() + ": no numbered query");
    setRegistered(column, {condition, nullptr, query});
}

QString count(const QString &column) { return counts().value(column).sql; }

QString fillDays(db::Connection &db, const QDate &today, const QString &sql)
{
    if (!sql.contains(QLatin1Char('{')))
        return sql;
    QVariantList none;
    return Filler(db, today, true).expand(sql, &none);
}

RowPacket countRow(db::Connection &db, const QDate &today)
{
    return countRow(db, today, tables::Operator{-1, true, {}});
}

QVector<CountStatement> countStatements(db::Connection &db, const QDate &today, const tables::Operator &who)
{
    Filler filler(db, today);
    // What every list asks of him, read once for the row.
    std::optional<queries::Viewer> viewer;
    QVector<CountStatement> out;
    for (const QString &column : columns()) {
        const Count c = counts().value(column);
        CountStatement st{column, {}, {}};
        if (c.query > 0) {
            const queries::Entry *e = queries::Catalogue::instance().find(c.query);
            if (!e)
                throw std::logic_error(column.toStdString() + ": no query " + std::to_string(c.query));
            if (!viewer)
                viewer = queries::viewerOf(db, who.id, who.administrator, who.codes);
            st.sql = listCount(*e, *viewer, filler.expand(c.sql, &st.params));
        } else if (!c.sql.isEmpty() && mayRun(c.report, who)) {
            st.sql = filler.expand(c.sql, &st.params);
            if (c.scope)
                if (const QString scope = c.scope(db, who); !scope.isEmpty())
                    st.sql += QStringLiteral(" and (") + scope + QLatin1Char(')');
        }
        if (st.sql.isEmpty())
            st.params.clear();
        out.append(st);
    }
    return out;
}

RowPacket countRow(db::Connection &db, const QDate &today, const tables::Operator &who)
{
    RowPacket p;
    QVector<QVariant> row;
    for (const CountStatement &st : countStatements(db, today, who)) {
        p.fields.append(FieldDesc{st.column, FieldType::Integer, 0});
        row.append(st.sql.isEmpty() ? qint64(0) : db.scalar(st.sql, st.params).toLongLong());
    }
    p.rows.append(row);
    return p;
}

} // namespace vendrel::server::reminders
