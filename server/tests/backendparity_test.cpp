// SPDX-License-Identifier: GPL-3.0-or-later
// The same answers on both backends: one data set chosen where SQLite and PostgreSQL
// part ways unless the SQL settles it (nulls in sort columns, texts differing in case
// or by a trailing blank, empty texts beside nulls, %, _ and full-width letters,
// Chinese, dates at midnight and a second before it, money of odd cents) goes into
// every table of an account set on each backend; every numbered query then runs with
// and without conditions and searches over those columns, whole and page by page (by
// number, by key forward and backward). On each backend every walk holds each row of
// the whole list exactly once in its order; with PostgreSQL at hand (VENDREL_TEST_PG)
// the canonical print of every answer (rows in order, figures as decimals) is the
// same on both.
#include "platform/db/database.h"
#include "platform/testing/backends.h"
#include "server/core/gatecache.h"
#include "server/core/testing/serverfixture.h"
#include "server/gate/gate.h"
#include "server/queries/catalogue.h"

#include <QDateTime>
#include <QMap>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

using namespace vendrel;
using namespace vendrel::server;
using vendrel::server::testing::ServerFixture;

namespace {

constexpr int kRows = 9;
constexpr int kPageSize = 3;

// The values of one column kind, one for each row (row r of column c takes value
// (r + c) % kRows, so that each column holds every value once and the rows differ).
const char *const kTexts[kRows] = {nullptr, "", "Abc ", "abc", "甲乙", "ａｂｃ", "5%_x", "乙", "ABC"};
const char *const kMoney[kRows] = {nullptr, "0", "0.10", "2.50", "-3.33", "0.07", "7", "0.20", "1.01"};
const char *const kTimes[kRows] = {nullptr,
                                   "2026-12-21 00:00:00",
                                   "2026-12-21 10:00:00",
                                   "2026-12-20 23:59:59",
                                   "2026-12-22 00:00:00",
                                   "2026-01-31 12:30:00",
                                   "2025-12-31 00:00:00",
                                   "2026-12-21 00:00:00",
                                   "2026-02-28 08:00:00"};
const int kWhole[kRows] = {-99, 0, 1, 2, 3, 1, 7, 2, 0}; // -99: null

// How a row fills its columns: with the nulls above, without them (a column refusing
// null), or with whole numbers and texts of its own (a table holding a set of columns
// unique).
enum class Fill { Nulls, NoNulls, Distinct };

QVariant valueOf(const gate::Column &c, int row, int column, Fill fill)
{
    const int k = (row + column) % kRows;
    const bool null = k == 0 && fill == Fill::Nulls;
    const int v = k == 0 && fill != Fill::Nulls ? 1 : k;
    if (fill == Fill::Distinct && c.type == gate::ValueType::Integer && !c.flag)
        return qint64(row + 1);
    if (fill == Fill::Distinct && c.type == gate::ValueType::Text)
        return (QString::fromUtf8(kTexts[v]) + QString::number(row)).left(c.size > 0 ? c.size : 100);
    switch (c.type) {
    case gate::ValueType::Integer:
    case gate::ValueType::Boolean:
        if (null)
            return QVariant();
        return c.flag || c.type == gate::ValueType::Boolean ? QVariant(qint64(v % 2)) : QVariant(qint64(kWhole[v]));
    case gate::ValueType::Decimal:
    case gate::ValueType::Float: {
        if (null)
            return QVariant();
        const double d = QString::fromLatin1(kMoney[v]).toDouble();
        return c.scale == 0 ? QVariant(qint64(std::trunc(d))) : QVariant(d);
    }
    case gate::ValueType::Text: {
        if (null)
            return QVariant();
        QString t = QString::fromUtf8(kTexts[v]);
        return c.size > 0 ? t.left(c.size) : t;
    }
    case gate::ValueType::DateTime:
    case gate::ValueType::Date: {
        if (null)
            return QVariant();
        const QDateTime at =
            QDateTime::fromString(QString::fromLatin1(kTimes[v]), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        return c.type == gate::ValueType::Date ? QVariant(at.date()) : QVariant(at);
    }
    default:
        return QVariant();
    }
}

// Fills every table the gate may read with kRows rows: keys 1 to kRows after the
// table's own (so that the joins on ids meet), the other columns from the tables above. A table refusing
// nulls takes its rows without them. Answers which tables took rows.
QStringList seed(db::Connection &db, const gate::Catalogue &cat)
{
    QStringList filled;
    QStringList names = cat.tableNames();
    std::sort(names.begin(), names.end());
    for (const QString &name : names) {
        const gate::Catalogue::Table *t = cat.table(name);
        if (!t || t->denied || t->columns.isEmpty())
            continue;
        // A table holding rows already (the own company, the administrator) takes its
        // rows after them; the settings tables keep theirs alone.
        qint64 base = 0;
        try {
            base =
                db.scalar(QStringLiteral("select coalesce(max(%1), 0) from %2").arg(t->columns.first().name, t->name))
                    .toLongLong();
        } catch (const db::DbError &) {
            continue;
        }
        if (base > 0 && name.startsWith(QLatin1String("xt_")))
            continue;
        // Each column's place by name: the backends may list a table's columns in
        // another order (those added by later schema steps).
        QStringList cols, marks, byName;
        for (const gate::Column &c : t->columns) {
            cols << c.name;
            marks << QStringLiteral("?");
            byName << c.name.toLower();
        }
        std::sort(byName.begin(), byName.end());
        const QString sql = QStringLiteral("insert into %1 (%2) values (%3)")
                                .arg(t->name, cols.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")));
        // One reconciliation row per sale bill is held on PostgreSQL only: such rows
        // take values of their own on both.
        const bool unique = name.compare(QLatin1String("ss_checkaccountdetail"), Qt::CaseInsensitive) == 0;
        int took = 0;
        for (int r = 0; r < kRows; ++r) {
            for (const Fill fill : {Fill::Nulls, Fill::NoNulls, Fill::Distinct}) {
                if (unique && fill != Fill::Distinct)
                    continue;
                QVariantList values;
                for (int c = 0; c < t->columns.size(); ++c)
                    values << (c == 0 ? QVariant(qint64(base + r + 1))
                                      : valueOf(t->columns[c], r, int(byName.indexOf(t->columns[c].name.toLower())),
                                                fill));
                try {
                    db.exec(sql, values);
                    ++took;
                    break;
                } catch (const db::DbError &err) {
                    if (fill == Fill::Distinct && qEnvironmentVariableIsSet("PARITY_DEBUG"))
                        qWarning("%s: %s", qPrintable(t->name), qPrintable(err.text().left(300)));
                }
            }
        }
        filled << QStringLiteral("%1:%2").arg(t->name).arg(took);
    }
    return filled;
}

// One cell as text: numbers as decimals without trailing zeros (an integer and a
// double of the same figure print alike), dates with their time.
QString cellText(const QVariant &v)
{
    if (!v.isValid() || v.isNull())
        return QStringLiteral("∅");
    switch (v.typeId()) {
    case QMetaType::Bool:
        return v.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
        return QString::number(v.toLongLong());
    case QMetaType::Double:
    case QMetaType::Float: {
        QString s = QString::number(v.toDouble(), 'f', 6);
        while (s.endsWith(QLatin1Char('0')))
            s.chop(1);
        if (s.endsWith(QLatin1Char('.')))
            s.chop(1);
        return s == QLatin1String("-0") ? QStringLiteral("0") : s;
    }
    case QMetaType::QDateTime:
        return v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    case QMetaType::QDate:
        return v.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    case QMetaType::QByteArray:
        return QStringLiteral("bytes:") + QString::fromLatin1(v.toByteArray().toHex());
    default: {
        // SQLite answers a date it computes as text.
        static const QRegularExpression date(QStringLiteral("^\\d{4}-\\d\\d-\\d\\d( \\d\\d:\\d\\d:\\d\\d)?$"));
        const QString s = v.toString();
        return date.match(s).hasMatch() ? s : QLatin1Char('"') + s + QLatin1Char('"');
    }
    }
}

// The rows as texts, each cell named by its field, the fields by name (a list of "a.*"
// comes in each backend's order of the table's columns; the client reads by name).
QStringList rowTexts(const RowPacket &rows, const QString &database)
{
    QList<int> order;
    for (int f = 0; f < rows.fields.size(); ++f)
        order << f;
    std::sort(order.begin(), order.end(),
              [&](int x, int y) { return rows.fields[x].name.toLower() < rows.fields[y].name.toLower(); });
    QStringList out;
    for (const auto &row : rows.rows) {
        QStringList cells;
        for (const int f : order)
            cells << rows.fields[f].name.toLower() + QLatin1Char('=') +
                         cellText(row.value(f)).replace(database, QStringLiteral("<database>"));
        out << cells.join(QLatin1Char('|'));
    }
    return out;
}

// The conditions a list runs under: none, and over the first text, date and whole
// number columns of its main table the comparisons that differ by backend when the
// SQL does not settle them.
QStringList conditionsFor(const gate::Catalogue &cat, const queries::Entry &e)
{
    QStringList out{QString()};
    if (e.searchOnly || e.aliases.isEmpty() || !e.aliases.first().columns.isEmpty())
        return out;
    const gate::Catalogue::Table *t = cat.table(e.aliases.first().table);
    if (!t)
        return out;
    // By name: a view's columns come in another order and case on each backend.
    QList<gate::Column> columns = t->columns.mid(1);
    for (gate::Column &c : columns)
        c.name = c.name.toLower();
    std::sort(columns.begin(), columns.end(), [](const auto &x, const auto &y) { return x.name < y.name; });
    QString text, date, whole;
    for (const gate::Column &col : columns) {
        if (cat.isColumnDenied(t->name, col.name))
            continue;
        if (text.isEmpty() && col.type == gate::ValueType::Text && col.size != 1)
            text = QStringLiteral("a.") + col.name;
        if (date.isEmpty() && col.type == gate::ValueType::DateTime)
            date = QStringLiteral("a.") + col.name;
        if (whole.isEmpty() && col.type == gate::ValueType::Integer && !col.flag)
            whole = QStringLiteral("a.") + col.name;
    }
    if (!text.isEmpty())
        out << QStringLiteral(" and %1 like '%abc%'").arg(text) << QStringLiteral(" and %1 = 'Abc'").arg(text)
            << QStringLiteral(" and %1 = ''").arg(text) << QStringLiteral(" and %1 like '%5!%%' escape '!'").arg(text)
            << QStringLiteral(" and %1 > '乙'").arg(text);
    if (!date.isEmpty())
        out << QStringLiteral(" and %1 between '2026-12-21' and '2026-12-21'").arg(date)
            << QStringLiteral(" and %1 = '2026-12-21'").arg(date)
            << QStringLiteral(" and %1 >= '2026-12-21'").arg(date);
    if (!whole.isEmpty())
        out << QStringLiteral(" and %1 / 2 = 1").arg(whole);
    return out;
}

const char *const kSearchTexts[] = {"abc", "ABC", "5%", "_", "ａ", "甲"};

struct Answers {
    QMap<QString, QStringList> prints; // what each call answered
    QStringList faults;                // walks that missed or repeated rows
    QStringList seeded;
};

void runAll(ServerFixture &fx, Answers &out)
{
    // Every query's day, also where its SQL reads today's date: the two backends' runs
    // are compared, and a run over midnight would otherwise compare two days.
    const gate::ScopedNow today(QDateTime(QDate(2026, 12, 21), QTime(12, 0)));
    db::Connection &db = fx.account();
    auto g = gatecache::forConnection(db);
    out.seeded = seed(db, g->catalogue());
    const QString database = fx.accountDbName();
    g = gatecache::forConnection(db);
    for (const int number : queries::Catalogue::instance().numbers()) {
        const queries::Entry e = queries::forOperator(*queries::Catalogue::instance().find(number), 1);
        QList<std::pair<QString, queries::SearchArgument>> asks;
        for (const QString &c : conditionsFor(g->catalogue(), e))
            if (!e.searchOnly)
                asks.append({c, {}});
        for (const queries::Search &s : e.searches)
            for (const char *t : kSearchTexts)
                asks.append({QString(), {s.name, QString::fromUtf8(t)}});
        for (const auto &[condition, search] : asks) {
            const QString name =
                QStringLiteral("query %1%2 search %3=%4").arg(number).arg(condition, search.name, search.text);
            auto attempt = [&](const std::function<QStringList()> &fn) -> QStringList {
                try {
                    return fn();
                } catch (const FragmentRefused &) {
                    return {QStringLiteral("refused")};
                } catch (const db::DbError &err) {
                    return {QStringLiteral("error: ") + err.text().left(200)};
                }
            };
            const QStringList all = attempt(
                [&] { return rowTexts(queries::run(db, *g, e, false, 0, 1, condition, 0, search).rows, database); });
            out.prints[name] = all;
            if (!e.paged || all.size() == 1 && all.first().startsWith(QLatin1String("error")))
                continue;
            // By number, page after page.
            const QStringList byNumber = attempt([&] {
                QStringList seen;
                for (int p = 1; p <= (all.size() + kPageSize - 1) / kPageSize; ++p)
                    seen += rowTexts(queries::run(db, *g, e, true, 0, p, condition, kPageSize, search).rows, database);
                return seen;
            });
            // By key from the first page forward, and from the last page backward.
            const QStringList forward = attempt([&] {
                queries::PageRequest r;
                queries::Page p = queries::run(db, *g, e, 0, condition, kPageSize, r, search);
                QStringList seen = rowTexts(p.rows, database);
                for (r.page = 2; r.page <= p.pageCount; ++r.page) {
                    r.step =
                        p.lastKey.isEmpty() ? queries::PageRequest::Step::Offset : queries::PageRequest::Step::After;
                    r.anchor = p.lastKey;
                    p = queries::run(db, *g, e, 0, condition, kPageSize, r, search);
                    seen += rowTexts(p.rows, database);
                }
                return seen;
            });
            const QStringList backward = attempt([&] {
                queries::PageRequest r;
                r.step = queries::PageRequest::Step::Last;
                r.page = int((all.size() + kPageSize - 1) / kPageSize);
                if (r.page == 0)
                    return QStringList();
                queries::Page p = queries::run(db, *g, e, 0, condition, kPageSize, r, search);
                QStringList seen = rowTexts(p.rows, database);
                for (r.page = r.page - 1; r.page >= 1; --r.page) {
                    r.step =
                        p.firstKey.isEmpty() ? queries::PageRequest::Step::Offset : queries::PageRequest::Step::Before;
                    r.anchor = p.firstKey;
                    p = queries::run(db, *g, e, 0, condition, kPageSize, r, search);
                    seen = rowTexts(p.rows, database) + seen;
                }
                return seen;
            });
            for (const auto &[walk, rows] : {std::pair("by number", byNumber), std::pair("by key forward", forward),
                                             std::pair("by key backward", backward)})
                if (rows != all)
                    out.faults << name + QStringLiteral(": ") + QLatin1String(walk) +
                                      QStringLiteral(" differs from the list");
        }
    }
}

TEST(BackendParityTest, EveryQueryAnswersAlikeOnBothBackendsAndEveryWalkHoldsEachRowOnce)
{
    QString why;
    auto lite = ServerFixture::create(db::Backend::SQLite, &why);
    ASSERT_TRUE(lite) << why.toStdString();
    Answers sqlite;
    runAll(*lite, sqlite);
    EXPECT_GT(sqlite.prints.size(), 500);
    EXPECT_TRUE(sqlite.faults.isEmpty()) << sqlite.faults.join(QLatin1Char('\n')).toStdString();
    lite.reset();

    auto pg = ServerFixture::create(db::Backend::PostgreSQL, &why);
    if (!pg) {
        if (vendrel::testing::backendMayBeMissing(db::Backend::PostgreSQL))
            GTEST_SKIP() << why.toStdString();
        FAIL() << why.toStdString();
    }
    Answers postgres;
    runAll(*pg, postgres);
    EXPECT_TRUE(postgres.faults.isEmpty()) << postgres.faults.join(QLatin1Char('\n')).toStdString();
    // The same rows went into the same tables, and the same calls were made.
    EXPECT_EQ(sqlite.seeded.join(QLatin1Char(' ')).toStdString(), postgres.seeded.join(QLatin1Char(' ')).toStdString());
    ASSERT_EQ(QStringList(sqlite.prints.keys()).join(QLatin1Char('\n')).toStdString(),
              QStringList(postgres.prints.keys()).join(QLatin1Char('\n')).toStdString());
    int differing = 0;
    for (auto it = sqlite.prints.cbegin(); it != sqlite.prints.cend(); ++it) {
        const QStringList &other = postgres.prints[it.key()];
        if (*it == other)
            continue;
        ++differing;
        std::string detail;
        for (int r = 0; r < std::max(it->size(), other.size()); ++r)
            if (it->value(r) != other.value(r)) {
                // The cells that differ.
                const QStringList x = it->value(r).split(QLatin1Char('|')), y = other.value(r).split(QLatin1Char('|'));
                QStringList a, b;
                for (int c = 0; c < std::max(x.size(), y.size()); ++c)
                    if (x.value(c) != y.value(c))
                        a << x.value(c), b << y.value(c);
                detail = "row " + std::to_string(r) + "\n  SQLite:     " + a.join(QLatin1Char('|')).toStdString() +
                         "\n  PostgreSQL: " + b.join(QLatin1Char('|')).toStdString();
                break;
            }
        ADD_FAILURE() << it.key().toStdString() << " (" << it->size() << " rows against " << other.size() << "), "
                      << detail;
    }
    EXPECT_EQ(differing, 0);
}

} // namespace
