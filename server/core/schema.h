// Schema steps: numbered, idempotent pieces of DDL and seed data for the system
// database and for every account-set database. Each step runs once per database in
// its own transaction and is recorded in xt_schemasteps, so an interrupted upgrade
// resumes at the first step that did not finish.
//
//   VENDREL_SCHEMA_STEP(acc_0100_goods, AccountSet, "0100-goods") { db.exec(...); }
//
// Step ids sort as text; the business areas take ranges of their own.
#pragma once

#include "platform/db/database.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <utility>
#include <vector>

namespace vendrel::server {

enum class SchemaTarget { System, AccountSet };

struct SchemaStep {
    QString id;
    SchemaTarget target;
    std::function<void(db::Connection &)> apply;
};

class SchemaRegistry {
public:
    static SchemaRegistry &instance();
    void add(SchemaStep step);
    // The steps of a target in id order.
    std::vector<const SchemaStep *> steps(SchemaTarget t) const;
    // A family of steps named after what they write: the id is prefix followed by a
    // digest of the content, so that a build that writes other content has a step of
    // another id, which runs on every set that holds another build's step of the family.
    void addFamily(const QString &prefix);
    // A step an earlier build of this server ran under the id before, which one of the
    // steps is now: a set that holds before is no set of a newer server, and the step's
    // record takes the place of the earlier one when the step runs on it (the step must
    // then find its work done).
    void addRenamed(const QString &before, const QString &now);
    // Whether id is one of this registry's steps, a step of one of its families as
    // another build of this server named it, or an earlier id of one of its steps.
    bool knows(const QString &id) const;
    // The earlier ids of the step now; empty when it had none.
    QStringList earlierIds(const QString &now) const;
    // The prefix of the family of id; empty when id belongs to none.
    QString familyOf(const QString &id) const;

private:
    std::vector<SchemaStep> m_steps;
    QStringList m_families;
    std::vector<std::pair<QString, QString>> m_renamed; // earlier id, id now
};

struct SchemaRegistrar {
    SchemaRegistrar(const char *id, SchemaTarget t, std::function<void(db::Connection &)> fn)
    {
        SchemaRegistry::instance().add({QString::fromLatin1(id), t, std::move(fn)});
    }
};

struct SchemaFamilyRegistrar {
    explicit SchemaFamilyRegistrar(const char *prefix)
    {
        SchemaRegistry::instance().addFamily(QString::fromLatin1(prefix));
    }
};

struct SchemaRenameRegistrar {
    SchemaRenameRegistrar(const char *before, const char *now)
    {
        SchemaRegistry::instance().addRenamed(QString::fromLatin1(before), QString::fromLatin1(now));
    }
};

#define VENDREL_SCHEMA_STEP(ident, target, id)                                                           \
    static void vendrel_schema_##ident(::vendrel::db::Connection &db);                                     \
    static const ::vendrel::server::SchemaRegistrar vendrel_schema_reg_##ident(                            \
        id, ::vendrel::server::SchemaTarget::target, vendrel_schema_##ident);                              \
    static void vendrel_schema_##ident(::vendrel::db::Connection &db)

// DDL written once for both backends: {id} (key given by the database), {dt}
// (date-time), {money} (numeric 18,2), {qty} (numeric 18,4) and {real} become the
// connection's types.
QString typedSql(const db::Connection &db, QString sql);
// Runs each statement through typedSql, in order.
void execTypedSql(db::Connection &db, const QStringList &statements);
// SQLite: table's own statement with column's declared type (its name after the opening
// parenthesis or a comma, then its type with the type's size) written as type; `was`, when
// given, takes the type it had. Throws when the statement declares no such column.
QString sqliteStatementRedeclared(db::Connection &db, const QString &table, const QString &column, const QString &type,
                                  QString *was = nullptr);
// Gives a text column a longer declared length (varchar(length)), keeping its values (the
// fragment gate measures values against the declared sizes). On SQLite, whose rows hold
// any length, only the table's statement is written again: the column keeps its place
// and no row is read or written.
void widenTextColumn(db::Connection &db, const QString &table, const QString &column, int length);
// Gives an integer column the 64-bit type (bigint), keeping its values, in the same way.
void widenIntegerColumn(db::Connection &db, const QString &table, const QString &column);

// Runs sql, a statement that rewrites rows of table, once for each range of about
// `rows` consecutive values of table's integer key, with "{keys}" in sql standing for
// the range's condition on table.key and "{keys:alias.column}" for the same range of
// another name of the key (a subquery's alias of the table). In the caller's
// transaction, the statements together do what sql would do over all the rows at once,
// and none changes more than a range's pages. A data step over a table of millions of
// rows runs so on SQLite, which keeps the pages a statement that may fail half-way
// changes in its statement journal, in memory (see platform/db/database.cpp), until
// the statement ends; PostgreSQL keeps no such journal and runs sql once, over all rows.
//
//   execByKeyRanges(db, "update aa_company set ar = round(ar, 2) where {keys}", "aa_company", "companyid");
void execByKeyRanges(db::Connection &db, const QString &sql, const QString &table, const QString &key,
                     qint64 rows = 1000);

// Creates (if missing) an index over columns of table that serves a list sorted by them,
// read forward and backward, on both backends: on PostgreSQL each column that may hold
// null places its nulls first, as SQLite sorts them and as the lists' order writes them
// there (an index made after the account set's indexes were rebuilt so would serve
// neither direction). With where, a partial index of the rows it holds.
void createSortIndex(db::Connection &db, const QString &name, const QString &table, const QStringList &columns,
                     const QString &where = {});

struct SchemaReport {
    QStringList applied;
    QString failedStep; // empty when every step ran
    QString error;
    bool ok() const { return failedStep.isEmpty(); }
};

// Applies the steps that have not run on this database yet, in order; stops at the
// first failing step (its transaction rolled back) and reports it.
SchemaReport applySchema(db::Connection &db, SchemaTarget t, const SchemaRegistry &reg = SchemaRegistry::instance());

// Ids of the steps already recorded on this database.
QStringList appliedSteps(db::Connection &db);

// Records step as applied, in the transaction that applied it. A step of a family (of
// reg or of the registered steps) takes the place of the family's step another build
// recorded: that build writes its content again when it meets the set. The record of a
// step under an earlier id goes likewise.
void recordStep(db::Connection &db, const SchemaStep &step, const SchemaRegistry &reg = SchemaRegistry::instance());

// Counts the schema steps this process has applied to any database. Caches built
// from a database's tables (the fragment gate) read them again when it moves.
quint64 schemaGeneration();
void noteSchemaChange();

} // namespace vendrel::server
