// SPDX-License-Identifier: GPL-3.0-or-later
// An account set that older builds made and the start-up upgraded step by step has the
// shape of a set this build makes today: the same tables and columns (declared type,
// nullability, default), keys, indexes (columns, order, uniqueness, nulls placement),
// views, functions and triggers, and the same standard rows the steps seed. An upgraded
// set runs the steps of later builds after the steps it already holds, the index step
// among them, where a fresh set runs them in id order: a step that leans on the order
// gives the two sets different shapes.
#include "platform/testing/backends.h"
#include "platform/testing/pgcluster.h"
#include "server/core/schema.h"
#include "server/core/testing/serverfixture.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

#include <functional>
#include <map>

using namespace vendrel;
using namespace vendrel::server;

namespace {

const QLatin1String kIndexStep("9900-index-nulls-first");

using StepBody = std::function<void(db::Connection &)>;

// The steps an older build held, as the set it made or upgraded records them, and what
// those of its steps wrote that this build's write otherwise.
struct OlderBuild {
    const char *name;
    std::function<bool(const QString &id)> held;
    std::map<QString, StepBody> wrote = {};
};

// The steps that came after every build below: none of them held these.
const QStringList kAddedSince = {QStringLiteral("1486-index-nulls-first-again"),
                                 QStringLiteral("1487-stock-journal-goods-kind-index"),
                                 QStringLiteral("1488-line-bill-indexes-gone")};

// The steps up to id, and the index step that runs last.
std::function<bool(const QString &)> upTo(const char *id)
{
    return [last = QString::fromLatin1(id)](const QString &s) { return s <= last || s == kIndexStep; };
}

StepBody statements(const QStringList &sql)
{
    return [sql](db::Connection &db) { execTypedSql(db, sql); };
}

const std::vector<OlderBuild> kOlderBuilds = {
    // The oldest set the tests make: every later step, the index step last, as on a fresh set.
    {"before the goods range", [](const QString &id) { return id < QLatin1String("0800"); }},
    // The build that brought the index step: the steps since (the audit-date and sort
    // indexes, the data steps, the base tree codes, the standard points) run after it.
    {"of the index step",
     [](const QString &id) {
         return (id < QLatin1String("1380") && id != QLatin1String("0303-base-tree-codes") &&
                 id != QLatin1String("0342-admin-points-standard")) ||
                id == kIndexStep;
     }},
    // Every step from the goods range on run after the index step: no build was so, but a
    // step of a later build (numbered after those that build the indexes again) must make
    // its indexes as a fresh set holds them, since it runs after the index step on every
    // set in use.
    {"of the index step, every later step after it",
     [](const QString &id) { return id < QLatin1String("0800") || id == kIndexStep; }},
    // The build whose period indexes of the stock journal had none by goods and kind.
    {"of the first stock journal period indexes",
     upTo("1440-stock-journal-period-indexes"),
     {{QStringLiteral("1440-stock-journal-period-indexes"),
       statements({"create index if not exists st_stockjournal_time on st_stockjournal (family, kind, optime)",
                   "create index if not exists st_stockjournal_detail on st_stockjournal (family, detailid)"})}}},
    // The build whose indexes of the lines by bill and goods kept the lines' index by bill.
    {"of the first line indexes by bill and goods",
     upTo("1492-purchase-order-line-goods-index"),
     {{QStringLiteral("1490-sales-line-goods-index"),
       statements({"create index if not exists ss_saledetail_salegoods on ss_saledetail (saleid, goodsid)"})},
      {QStringLiteral("1491-sales-order-line-goods-index"),
       statements({"create index if not exists ss_orderdetail_ordergoods on ss_orderdetail (orderid, goodsid)"})},
      {QStringLiteral("1492-purchase-order-line-goods-index"),
       statements({"create index if not exists pp_orderdetail_ordergoods on pp_orderdetail (orderid, goodsid)"})}}},
};

// The differences that are harmless, left out of the comparison: a table's columns are
// compared by name, not by place (a column a step adds stands last in its table, and every
// statement names the columns it reads and writes), and these columns say when a set was
// made or upgraded, not what it holds.
const std::map<QString, QStringList> kWhenColumns = {
    {QStringLiteral("xt_schemasteps"), {QStringLiteral("appliedat")}},     // when each step ran
    {QStringLiteral("xt_adminbootstrap"), {QStringLiteral("recordedat")}}, // when the set was made
};

QString text(const QVariant &v) { return v.isNull() ? QStringLiteral("<null>") : v.toString(); }

QString cells(const QList<QVariant> &row)
{
    QStringList out;
    for (const QVariant &v : row)
        out << text(v);
    return out.join(QLatin1Char('|'));
}

// Spaces as the statements that made an object wrote them do not make another object.
QString squeezed(QString sql)
{
    return sql.replace(QRegularExpression(QStringLiteral("\\s+")), QStringLiteral(" ")).trimmed();
}

class UpgradedSetShapeTest : public ::testing::TestWithParam<db::Backend> {
protected:
    // A set an older build made (none: a set made fresh), upgraded by this build.
    std::unique_ptr<db::Connection> set(const char *tag, const OlderBuild *older, QString *why)
    {
        db::ConnectionSettings s;
        if (!vendrel::testing::freshDatabase(GetParam(), tag, &s, why))
            return nullptr;
        auto db = db::Connection::open(s, db::uniqueConnectionName(QString::fromLatin1(tag)));
        if (older) {
            SchemaRegistry steps;
            for (const SchemaStep *step : SchemaRegistry::instance().steps(SchemaTarget::AccountSet)) {
                if (!older->held(step->id) || kAddedSince.contains(step->id))
                    continue;
                const auto its = older->wrote.find(step->id);
                steps.add({step->id, step->target, its == older->wrote.end() ? step->apply : its->second});
            }
            const SchemaReport rep = applySchema(*db, SchemaTarget::AccountSet, steps);
            EXPECT_TRUE(rep.ok()) << rep.failedStep.toStdString() << ": " << rep.error.toStdString();
        }
        const SchemaReport rep = applySchema(*db, SchemaTarget::AccountSet);
        EXPECT_TRUE(rep.ok()) << rep.failedStep.toStdString() << ": " << rep.error.toStdString();
        return db;
    }

    // One line per column, key, index, view, function and trigger, and one per row of
    // every table, each led by what it belongs to.
    static QStringList shape(db::Connection &db)
    {
        QStringList out;
        const bool pg = db.dialect().isPostgres();
        QStringList tables;
        for (const auto &r :
             db.query(pg ? QStringLiteral("select tablename from pg_tables where schemaname = current_schema()")
                         : QStringLiteral("select name from sqlite_master where type = 'table' and name not like "
                                          "'sqlite_%'"))
                 .rows)
            tables << r.value(0).toString();
        for (const QString &t : tables) {
            const RowPacket columns = db.query(
                pg ? QStringLiteral("select a.attname, format_type(a.atttypid, a.atttypmod), a.attnotnull, "
                                    "pg_get_expr(d.adbin, d.adrelid), a.attidentity from pg_attribute a "
                                    "left join pg_attrdef d on d.adrelid = a.attrelid and d.adnum = a.attnum "
                                    "where a.attrelid = ?::regclass and a.attnum > 0 and not a.attisdropped")
                   : QStringLiteral("select name, type, \"notnull\", dflt_value, pk from pragma_table_info(?)"),
                {t});
            QStringList compared;
            const QStringList when = kWhenColumns.count(t) ? kWhenColumns.at(t) : QStringList();
            for (const auto &c : columns.rows) {
                out << QStringLiteral("column %1.%2 %3").arg(t, c.value(0).toString(), cells(c.mid(1)));
                if (!when.contains(c.value(0).toString()))
                    compared << db.dialect().quoteIdent(c.value(0).toString());
            }
            if (pg) {
                for (const auto &k : db.query(QStringLiteral("select conname, pg_get_constraintdef(oid) from "
                                                             "pg_constraint where conrelid = ?::regclass"),
                                              {t})
                                         .rows)
                    out << QStringLiteral("constraint %1 %2").arg(t, cells(k));
            } else {
                // SQLite keeps a table's checks only in the text that made it, and its
                // foreign keys in a list of their own.
                const QString sql =
                    db.scalar(QStringLiteral("select sql from sqlite_master where type = 'table' and name = ?"), {t})
                        .toString();
                static const QRegularExpression check(QStringLiteral("check\\s*\\(([^()]|\\([^()]*\\))*\\)"),
                                                      QRegularExpression::CaseInsensitiveOption);
                for (auto m = check.globalMatch(sql); m.hasNext();)
                    out << QStringLiteral("constraint %1 %2").arg(t, squeezed(m.next().captured(0)));
                for (const auto &k :
                     db.query(QStringLiteral("select \"table\", \"from\", \"to\", on_update, on_delete from "
                                             "pragma_foreign_key_list(?)"),
                              {t})
                         .rows)
                    out << QStringLiteral("foreign key %1 %2").arg(t, cells(k));
            }
            for (const auto &r :
                 db.query(QStringLiteral("select %1 from %2").arg(compared.join(QLatin1Char(',')), t)).rows)
                out << QStringLiteral("row %1 %2").arg(t, cells(r));
        }
        if (pg) {
            for (const auto &r : db.query(QStringLiteral("select tablename, indexname, indexdef from pg_indexes "
                                                         "where schemaname = current_schema()"))
                                     .rows)
                out << QStringLiteral("index %1").arg(cells(r));
            for (const auto &r :
                 db.query(
                       QStringLiteral("select viewname, definition from pg_views where schemaname = current_schema()"))
                     .rows)
                out << QStringLiteral("view %1").arg(squeezed(cells(r)));
            for (const auto &r :
                 db.query(QStringLiteral("select p.proname, pg_get_function_identity_arguments(p.oid), "
                                         "pg_get_functiondef(p.oid) from pg_proc p join pg_namespace n on n.oid = "
                                         "p.pronamespace where n.nspname = current_schema()"))
                     .rows)
                out << QStringLiteral("function %1").arg(squeezed(cells(r)));
            for (const auto &r : db.query(QStringLiteral("select c.relname, g.tgname, pg_get_triggerdef(g.oid) from "
                                                         "pg_trigger g join pg_class c on c.oid = g.tgrelid join "
                                                         "pg_namespace n on n.oid = c.relnamespace where n.nspname = "
                                                         "current_schema() and not g.tgisinternal"))
                                     .rows)
                out << QStringLiteral("trigger %1").arg(squeezed(cells(r)));
            for (const auto &r : db.query(QStringLiteral("select sequencename, increment_by, min_value, cycle from "
                                                         "pg_sequences where schemaname = current_schema()"))
                                     .rows)
                out << QStringLiteral("sequence %1").arg(cells(r));
        } else {
            for (const auto &r :
                 db.query(QStringLiteral("select type, tbl_name, name, sql from sqlite_master where type <> 'table'"))
                     .rows) {
                QString line = QStringLiteral("%1 %2 %3 %4")
                                   .arg(r.value(0).toString(), r.value(1).toString(), r.value(2).toString(),
                                        squeezed(text(r.value(3))));
                if (r.value(0).toString() == QLatin1String("index")) {
                    QStringList terms;
                    for (const auto &k :
                         db.query(QStringLiteral("select name, \"desc\", coll from pragma_index_xinfo(?) where key "
                                                 "order by seqno"),
                                  {r.value(2)})
                             .rows)
                        terms << cells(k);
                    line += QStringLiteral(" (%1)").arg(terms.join(QStringLiteral(", ")));
                }
                out << line;
            }
        }
        out.sort();
        return out;
    }
};

// Each older build's set, upgraded, against a set made fresh: what either holds that the
// other lacks.
TEST_P(UpgradedSetShapeTest, ASetUpgradedFromAnOlderBuildHasTheShapeOfAFreshSet)
{
    QString why;
    const auto fresh = set("shapefresh", nullptr, &why);
    if (!fresh)
        VENDREL_SKIP_OR_FAIL(GetParam(), why);
    const QStringList want = shape(*fresh);
    ASSERT_FALSE(want.isEmpty());
    int n = 0;
    for (const OlderBuild &b : kOlderBuilds) {
        SCOPED_TRACE(b.name);
        const auto upgraded = set(("shapeold" + std::to_string(n++)).c_str(), &b, &why);
        ASSERT_TRUE(upgraded) << why.toStdString();
        const QStringList got = shape(*upgraded);
        QStringList missing, extra;
        for (const QString &l : want)
            if (!std::binary_search(got.begin(), got.end(), l))
                missing << l;
        for (const QString &l : got)
            if (!std::binary_search(want.begin(), want.end(), l))
                extra << l;
        EXPECT_TRUE(missing.isEmpty() && extra.isEmpty())
            << "fresh only:\n  " << missing.join(QStringLiteral("\n  ")).toStdString() << "\nupgraded only:\n  "
            << extra.join(QStringLiteral("\n  ")).toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Backends, UpgradedSetShapeTest,
                         ::testing::Values(db::Backend::SQLite, db::Backend::PostgreSQL),
                         [](const auto &info) { return vendrel::server::testing::backendName(info.param); });

} // namespace
