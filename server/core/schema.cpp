#include "schema.h"

#include "platform/db/transaction.h"

#include <atomic>

#include <algorithm>

namespace vendrel::server {

namespace {

void retypeColumn(db::Connection &db, const QString &table, const QString &column, const QString &type)
{
    if (db.dialect().isPostgres()) {
        db.exec(QStringLiteral("alter table %1 alter column %2 type %3").arg(table, column, type));
        return;
    }
    const QString old = column + QStringLiteral("_old");
    db.exec(QStringLiteral("alter table %1 rename column %2 to %3").arg(table, column, old));
    db.exec(QStringLiteral("alter table %1 add column %2 %3").arg(table, column, type));
    db.exec(QStringLiteral("update %1 set %2 = %3").arg(table, column, old));
    db.exec(QStringLiteral("alter table %1 drop column %2").arg(table, old));
}

} // namespace

void widenTextColumn(db::Connection &db, const QString &table, const QString &column, int length)
{
    retypeColumn(db, table, column, QStringLiteral("varchar(%1)").arg(length));
}

void widenIntegerColumn(db::Connection &db, const QString &table, const QString &column)
{
    retypeColumn(db, table, column, QStringLiteral("bigint"));
}

void createSortIndex(db::Connection &db, const QString &name, const QString &table, const QStringList &columns)
{
    QStringList terms;
    for (const QString &c : columns) {
        const bool mayBeNull =
            db.dialect().isPostgres() &&
            !db.scalar(QStringLiteral("select a.attnotnull from pg_attribute a where a.attrelid = ?::regclass "
                                      "and a.attname = ?"),
                       {table, c})
                 .toBool();
        terms << c + (mayBeNull ? QStringLiteral(" nulls first") : QString());
    }
    db.exec(
        QStringLiteral("create index if not exists %1 on %2 (%3)").arg(name, table, terms.join(QStringLiteral(", "))));
}

QString typedSql(const db::Connection &db, QString sql)
{
    const auto &d = db.dialect();
    sql.replace(QStringLiteral("{id}"), d.idColumn());
    sql.replace(QStringLiteral("{dt}"), d.dateTime());
    sql.replace(QStringLiteral("{money}"), d.decimal(18, 2));
    sql.replace(QStringLiteral("{qty}"), d.decimal(18, 4));
    sql.replace(QStringLiteral("{real}"), d.real());
    return sql;
}

void execTypedSql(db::Connection &db, const QStringList &statements)
{
    for (const QString &s : statements)
        db.exec(typedSql(db, s));
}

SchemaRegistry &SchemaRegistry::instance()
{
    static SchemaRegistry r;
    return r;
}

void SchemaRegistry::add(SchemaStep step) { m_steps.push_back(std::move(step)); }

void SchemaRegistry::addFamily(const QString &prefix) { m_families << prefix; }

QString SchemaRegistry::familyOf(const QString &id) const
{
    for (const QString &f : m_families)
        if (id.startsWith(f))
            return f;
    return QString();
}

void SchemaRegistry::addRenamed(const QString &before, const QString &now) { m_renamed.emplace_back(before, now); }

QStringList SchemaRegistry::earlierIds(const QString &now) const
{
    QStringList out;
    for (const auto &[before, to] : m_renamed)
        if (to == now)
            out << before;
    return out;
}

bool SchemaRegistry::knows(const QString &id) const
{
    if (!familyOf(id).isEmpty())
        return true;
    if (std::any_of(m_renamed.begin(), m_renamed.end(), [&](const auto &r) { return r.first == id; }))
        return true;
    return std::any_of(m_steps.begin(), m_steps.end(), [&](const SchemaStep &s) { return s.id == id; });
}

std::vector<const SchemaStep *> SchemaRegistry::steps(SchemaTarget t) const
{
    std::vector<const SchemaStep *> out;
    for (const auto &s : m_steps)
        if (s.target == t)
            out.push_back(&s);
    std::sort(out.begin(), out.end(), [](auto *a, auto *b) { return a->id < b->id; });
    return out;
}

namespace {
void ensureLog(db::Connection &db)
{
    if (!db.tableExists(QStringLiteral("xt_schemasteps")))
        db.exec(QStringLiteral("create table xt_schemasteps (stepid varchar(100) primary key, appliedat %1)")
                    .arg(db.dialect().dateTime()));
}
} // namespace

namespace {
std::atomic<quint64> g_generation{0};
} // namespace

quint64 schemaGeneration() { return g_generation.load(); }
void noteSchemaChange() { ++g_generation; }

QStringList appliedSteps(db::Connection &db)
{
    ensureLog(db);
    QStringList out;
    const RowPacket p = db.query(QStringLiteral("select stepid from xt_schemasteps order by stepid"));
    for (const auto &r : p.rows)
        out << r[0].toString();
    return out;
}

void recordStep(db::Connection &db, const SchemaStep &step, const SchemaRegistry &reg)
{
    db.exec(QStringLiteral("insert into xt_schemasteps (stepid, appliedat) values (?, %1)").arg(db.dialect().now()),
            {step.id});
    QString family = reg.familyOf(step.id);
    if (family.isEmpty())
        family = SchemaRegistry::instance().familyOf(step.id);
    if (!family.isEmpty())
        db.exec(QStringLiteral("delete from xt_schemasteps where substr(stepid, 1, %1) = ? and stepid <> ?")
                    .arg(family.size()),
                {family, step.id});
    for (const QString &before : reg.earlierIds(step.id) + SchemaRegistry::instance().earlierIds(step.id))
        db.exec(QStringLiteral("delete from xt_schemasteps where stepid = ?"), {before});
}

SchemaReport applySchema(db::Connection &db, SchemaTarget t, const SchemaRegistry &reg)
{
    SchemaReport rep;
    const QStringList done = appliedSteps(db);
    for (const SchemaStep *s : reg.steps(t)) {
        if (done.contains(s->id))
            continue;
        try {
            db::Transaction tx(db);
            s->apply(db);
            recordStep(db, *s, reg);
            tx.commit();
            noteSchemaChange();
            rep.applied << s->id;
        } catch (const std::exception &e) {
            rep.failedStep = s->id;
            const auto *dbe = dynamic_cast<const db::DbError *>(&e);
            rep.error = dbe ? dbe->text() : QString::fromUtf8(e.what());
            break;
        }
    }
    return rep;
}

} // namespace vendrel::server
