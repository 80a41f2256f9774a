// OA_MyQuery: runs a saved statement of the user-defined statistics. The statement is
// client-written SQL, so it runs only after the checks of office_userquery.h and
// then only read-only: on SQLite on a connection of its own with query_only and an
// authorizer that allows nothing but reads of tables the deny list does not hide; on
// PostgreSQL inside a read-only transaction. Both with a time limit, a row cap and a
// cap on the bytes its rows hold; a stopping server interrupts it on either.
// A free statement cannot be narrowed to an operator's data scope, so one who is not an
// administrator runs saved statements only with the window's right (2403002) and when
// nothing limits what he sees: none of the restrictions of area 27 that narrow rows or
// hide columns (kNarrowingRestrictions) and no binding to departments or stores. Anyone
// else is refused. The other restrictions of area 27 bind what he may do (import, print
// again, change prices, lay out grids), not what he sees, and do not keep him out.
// Nor does a statement read what his lists keep from him: a table that a list closes
// to him or keeps to his own rows (another's notices and private notes, the salary
// sheet without its right) and a column a list opens with a right he lacks (the staff's
// pay) are refused as the deny list's are, and "*" leaves those columns out. Columns of
// the answer that share a name are named apart (name, name_1), as the client finds its
// columns by name.
#include "office_userquery.h"

#include "platform/db/transaction.h"
#include "server/core/frame.h"
#include "server/core/gatecache.h"
#include "server/core/tableregistry.h"
#include "server/queries/catalogue.h"
#include "server/queries/report_figures.h"

#include <QElapsedTimer>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <sqlite3.h>

using namespace vendrel;
using namespace vendrel::server;

namespace {

qint64 envNumber(const char *name, qint64 fallback)
{
    bool ok = false;
    const qint64 v = qEnvironmentVariable(name).toLongLong(&ok);
    return ok && v > 0 ? v : fallback;
}

// The most rows a saved statement may answer (VENDREL_MYQUERY_MAX_ROWS, default
// 10000); more fails the call rather than showing a cut-off result.
qint64 maxRows() { return envNumber("VENDREL_MYQUERY_MAX_ROWS", 10000); }
// How long a saved statement may run (VENDREL_MYQUERY_TIMEOUT_MS, default 10 s).
qint64 timeLimitMs() { return envNumber("VENDREL_MYQUERY_TIMEOUT_MS", 10000); }
// How much its rows may hold (VENDREL_MYQUERY_MAX_BYTES, default 32 MiB, a text at two
// bytes a character): a statement that joins a wide text to itself a few hundred times
// answers the best part of a megabyte a row, and its rows are held whole before the
// answer goes; more fails the call as it is read, well within the largest answer the
// wire carries.
qint64 maxBytes() { return envNumber("VENDREL_MYQUERY_MAX_BYTES", qint64(32) * 1024 * 1024); }

struct SqliteGuard {
    const gate::Catalogue *catalogue = nullptr;
    QElapsedTimer clock;
    qint64 limitMs = 0;
    // The worker's own connection, which a stopping server interrupts, and the statement's
    // connection of its own, which the server does not know: the one is told the other's
    // interrupt. The time limit is this guard's.
    const db::Connection *owner = nullptr;
    db::Connection *statement = nullptr;
    bool timedOut = false;
};

int authorize(void *data, int action, const char *a, const char *b, const char *, const char *)
{
    const auto *g = static_cast<const SqliteGuard *>(data);
    switch (action) {
    case SQLITE_SELECT: return SQLITE_OK;
    case SQLITE_READ: {
        const QString table = QString::fromUtf8(a ? a : ""), column = QString::fromUtf8(b ? b : "");
        if (g->catalogue->isTableDenied(table) || (!column.isEmpty() && g->catalogue->isColumnDenied(table, column)))
            return SQLITE_DENY;
        return SQLITE_OK;
    }
    case SQLITE_FUNCTION: {
        const QByteArray fn = QByteArray(b ? b : "").toLower();
        if (fn == "load_extension" || fn == "readfile" || fn == "writefile" || fn == "fts3_tokenizer" ||
            fn == "edit")
            return SQLITE_DENY;
        return SQLITE_OK;
    }
    default: return SQLITE_DENY;
    }
}

int progress(void *data)
{
    auto *g = static_cast<SqliteGuard *>(data);
    if (g->owner->interrupted()) {
        g->statement->interrupt(); // its error then says that the server is stopping
        return 1;
    }
    if (g->clock.elapsed() > g->limitMs) {
        g->timedOut = true;
        return 1;
    }
    return 0;
}

RowPacket runSqlite(db::Connection &acc, const gate::Gate &g, const QString &sql, const QVariantList &params, qint64 fetch)
{
    auto ro = db::Connection::open(acc.settings(), db::uniqueConnectionName(QStringLiteral("myquery")));
    ro->exec(QStringLiteral("pragma query_only = 1"));
    const QVariant h = ro->raw().driver()->handle();
    if (!h.isValid() || qstrcmp(h.typeName(), "sqlite3*") != 0)
        throw std::runtime_error("the read-only connection cannot be guarded");
    sqlite3 *s = *static_cast<sqlite3 *const *>(h.constData());
    if (!s)
        throw std::runtime_error("the read-only connection cannot be guarded");
    SqliteGuard guard;
    guard.catalogue = &g.catalogue();
    guard.limitMs = timeLimitMs();
    guard.owner = &acc;
    guard.statement = ro.get();
    guard.clock.start();
    sqlite3_set_authorizer(s, authorize, &guard);
    sqlite3_progress_handler(s, 10000, progress, &guard);
    struct Reset {
        sqlite3 *s;
        ~Reset()
        {
            sqlite3_progress_handler(s, 0, nullptr, nullptr);
            sqlite3_set_authorizer(s, nullptr, nullptr);
        }
    } reset{s};
    try {
        return ro->query(sql, params, fetch, maxBytes());
    } catch (const db::DbError &) {
        if (guard.timedOut)
            throw db::DbError(db::DbError::Kind::Statement,
                              QStringLiteral("the statement ran longer than the time limit of %1 ms and was stopped")
                                  .arg(guard.limitMs));
        throw;
    }
}

RowPacket runPostgres(db::Connection &acc, const QString &sql, const QVariantList &params, qint64 fetch)
{
    // Nothing of the transaction is kept: it ends rolled back.
    db::Transaction tx(acc, db::Transaction::Mode::ReadOnly);
    acc.exec(QStringLiteral("set local statement_timeout = %1").arg(timeLimitMs()));
    return acc.query(sql, params, fetch, maxBytes());
}

// The restrictions under which the server narrows an operator's rows or hides columns
// from him, which a free statement would bypass.
const QStringList kNarrowingRestrictions = {
    QStringLiteral("2700202"), // 查看其他业务员业务: his own bills only
    QStringLiteral("2700302"), // 查看其他技术员业务: his own service work only
    QStringLiteral("2701502"), // 查看应收款提醒: receivables hidden
    QStringLiteral("2701602"), // 查看应付款提醒: payables hidden
    QStringLiteral("2701902"), // 查看安装明细毛利: installation margins hidden
    QStringLiteral("2702002"), // 查看维修明细毛利: repair costs and margins hidden
    QStringLiteral("2702602"), // 查看库存成本价: cost prices hidden
    QStringLiteral("2702302"), // 查看促销拜访提醒: promotional-visit reminders hidden
};

// Refuses an operator whose rows the server narrows or hides, or who lacks the right;
// answers the catalogue his statements may read.
gate::Catalogue checkUnlimited(Session &s, db::Connection &acc, const gate::Catalogue &all)
{
    const tables::Operator who = tables::operatorOf(&s, acc);
    if (who.administrator)
        return all;
    if (!who.holds(QStringLiteral("2403002")))
        throw FragmentRefused(QStringLiteral("OA_MyQuery: the operator lacks 2403002"));
    for (const QString &code : kNarrowingRestrictions)
        if (who.codes.contains(code))
            throw FragmentRefused(QStringLiteral("OA_MyQuery: the operator's rows are restricted (%1)").arg(code));
    const qint64 bound = acc.scalar(QStringLiteral("select (select count(*) from aa_staffdepartment where staffid = ?) "
                                                   "+ (select count(*) from aa_staffstore where staffid = ?)"),
                                    {who.id, who.id})
                             .toLongLong();
    if (bound > 0)
        throw FragmentRefused(QStringLiteral("OA_MyQuery: the operator is bound to departments or stores"));
    return queries::readableCatalogue(all, queries::viewerOf(acc, who.id, false, who.codes));
}

// Result columns of one name (in any case), as two tables' "name" or the stars over a
// join answer them: the client finds a column by its name, so each after the first takes
// the first free of name_1, name_2, ... and shows its own values.
void nameColumnsApart(RowPacket &rows)
{
    QSet<QString> taken;
    for (const FieldDesc &f : rows.fields)
        taken.insert(f.name.toLower());
    QSet<QString> seen;
    for (FieldDesc &f : rows.fields) {
        if (!seen.contains(f.name.toLower())) {
            seen.insert(f.name.toLower());
            continue;
        }
        for (int n = 1;; ++n) {
            const QString name = f.name + QLatin1Char('_') + QString::number(n);
            if (!taken.contains(name.toLower())) {
                f.name = name;
                taken.insert(name.toLower());
                seen.insert(name.toLower());
                break;
            }
        }
    }
}

} // namespace

// OA_MyQuery: [0] the saved statement's id (myqueryid); the rows go to the provider
// "DSPClt". Result 0..2, left empty.
VENDREL_METHOD(OA_MyQuery)
{
    const Request r = c.request(0);
    const qint32 id = r.integer(0);
    Result res(2);
    const qint32 st = runQuery(c, QuerySpec{10044, QString()}, [&](db::Connection &acc) {
        auto all = gatecache::forConnection(acc);
        const gate::Gate g(checkUnlimited(c.session, acc, all->catalogue()), all->dialect(), all->limits());
        const RowPacket saved = acc.query(QStringLiteral("select mysql from oa_myquery where myqueryid = ?"), {id}, 1);
        if (saved.rows.isEmpty())
            throw std::runtime_error(QStringLiteral("no saved statement %1").arg(id).toStdString());
        office::UserQuery q;
        try {
            q = office::checkUserQuery(g, saved.rows.first().value(0).toString());
        } catch (const FragmentRefused &e) {
            throw FragmentRefused(QStringLiteral("OA_MyQuery: ") + e.text());
        }
        const qint64 cap = maxRows();
        const bool topWithin = q.top >= 0 && q.top <= cap;
        const qint64 fetch = topWithin ? q.top : cap + 1;
        const QString sql = q.sql + acc.dialect().limit(fetch);
        RowPacket rows = acc.dialect().isPostgres() ? runPostgres(acc, sql, q.params, fetch)
                                                    : runSqlite(acc, g, sql, q.params, fetch);
        if (!acc.dialect().isPostgres())
            queries::exactFigures(rows);
        nameColumnsApart(rows);
        if (!topWithin && rows.rows.size() > cap)
            throw std::runtime_error(
                QStringLiteral("OA_MyQuery: the statement answers more than %1 rows").arg(cap).toStdString());
        return rows;
    });
    c.answer(1, res);
    return st;
}
