// The bill procedure registry and the shared writing of bill headers and rows
// (declared in server/core/billregistry.h).
#include "server/core/billregistry.h"

#include "common/billversion.h"
#include "common/datetext.h"
#include "server/core/admission.h"
#include "server/core/session.h"
#include "server/core/tableregistry.h"
#include "server/queries/catalogue.h"

#include <QDateTime>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <algorithm>
#include <mutex>

namespace vendrel::server::bills {

namespace {

struct FamilyProcs {
    const char *create, *edit, *audit, *unaudit, *remove;
};

// The procedures of each family; null where the family has no such step.
const QHash<int, FamilyProcs> &families()
{
    static const QHash<int, FamilyProcs> t = {
        {Purchasing, {"pp_createbill", "pp_editbill", "pp_passbill", "pp_nopassbill", "pp_deletebill"}},
        {Sales, {"ss_createbill", "ss_editbill", "ss_passbill", "ss_nopassbill", "ss_deletebill"}},
        {Stock, {"st_createbill", "st_editbill", "st_passbill", "st_nopassbill", "st_deletebill"}},
        {Cash, {"ac_createbill", "ac_editbill", "ac_passbill", "ac_nopassbill", "ac_deletebill"}},
        {Delivery, {"ex_createbill", "ex_editbill", "ex_processbill", nullptr, nullptr}},
        {Visits, {"vi_createbill", "vi_editbill", nullptr, nullptr, nullptr}},
        {Jobs, {"oa_job_createbill", "oa_job_editbill", "oa_job_processbill", nullptr, nullptr}},
        {Engineering, {"ep_createbill", "ep_editbill", "ep_passbill", "ep_nopassbill", "ep_deletebill"}},
        // Promotion plans and contracts are audited, un-audited and deleted by one
        // procedure each, told apart by its kind flag.
        {Promotion, {"sp_createbill", "sp_editbill", "sp_noinpassbill", "sp_noinpassbill", "sp_noinpassbill"}},
        {Contracts, {"oa_createbill", "oa_editbill", "oa_noinpassbill", "oa_noinpassbill", "oa_noinpassbill"}},
        {Settings, {nullptr, "xt_editbill", nullptr, nullptr, nullptr}},
    };
    return t;
}

const char *familyProc(const FamilyProcs &f, Step s)
{
    switch (s) {
    case Step::Create: return f.create;
    case Step::Edit: return f.edit;
    case Step::Audit: return f.audit;
    case Step::Unaudit: return f.unaudit;
    case Step::Delete: return f.remove;
    case Step::Check: return nullptr;
    case Step::Scrap: return nullptr;
    }
    return nullptr;
}

quint64 kindKey(int family, int kind) { return (quint64(quint32(family)) << 32) | quint32(kind); }

struct Registry {
    std::mutex mutex;
    QHash<quint64, QHash<int, QString>> kinds; // (family, kind) -> step -> procedure
    QHash<quint64, int> logKinds;              // (family, kind) -> log kind
    QHash<int, int> familyLogKinds;            // family -> log kind of every kind
};

Registry &registry()
{
    static Registry *r = [] {
        auto *reg = new Registry;
        // The log kinds that the bill lists show their operation logs under.
        const QList<std::tuple<int, int, int>> kinds = {
            {Purchasing, 0, 1}, {Purchasing, 1, 2}, {Sales, 0, 3},  {Sales, 1, 4},   {Sales, 2, 7},
            {Stock, 0, 8},      {Stock, 1, 9},      {Stock, 2, 12}, {Stock, 3, 13},  {Stock, 4, 14},
            {Stock, 5, 16},     {Stock, 6, 33},     {Stock, 7, 18}, {Stock, 8, 20},  {Stock, 10, 27},
            {Stock, 11, 28},    {Stock, 12, 32},    {Cash, 0, 5},   {Cash, 1, 5},    {Cash, 2, 24},
        };
        for (const auto &[f, k, l] : kinds)
            reg->logKinds.insert(kindKey(f, k), l);
        reg->familyLogKinds = {{Delivery, 6}, {Jobs, 19}, {Engineering, 29}, {Promotion, 30}, {Contracts, 31}};
        return reg;
    }();
    return *r;
}

const QString kAuthoriserKey = QStringLiteral("bills.authoriser");
const QString kWaiverKey = QStringLiteral("bills.priceWaiver");

} // namespace

bool knownFamily(int family) { return families().contains(family); }

QString procedureFor(int family, int kind, Step step)
{
    {
        Registry &r = registry();
        std::lock_guard<std::mutex> lock(r.mutex);
        auto it = r.kinds.constFind(kindKey(family, kind));
        if (it != r.kinds.constEnd()) {
            const QString own = it->value(int(step));
            if (!own.isEmpty())
                return own;
        }
    }
    auto f = families().constFind(family);
    if (f == families().constEnd())
        return {};
    const char *name = familyProc(*f, step);
    return name ? QString::fromLatin1(name) : QString();
}

void registerKind(int family, int kind, Step step, const QString &procName)
{
    Registry &r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    r.kinds[kindKey(family, kind)].insert(int(step), procName);
}

void unregisterKind(int family, int kind)
{
    Registry &r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    r.kinds.remove(kindKey(family, kind));
}

std::optional<int> familyOfUnauditArea(int area)
{
    static const int map[] = {Purchasing, Sales, Stock, Cash, Engineering, Promotion, Contracts};
    if (area < 0 || area >= int(std::size(map)))
        return std::nullopt;
    return map[area];
}

int logKind(int family, int kind)
{
    Registry &r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    auto it = r.logKinds.constFind(kindKey(family, kind));
    if (it != r.logKinds.constEnd())
        return *it;
    return r.familyLogKinds.value(family, 0);
}

void setLogKind(int family, int kind, int log)
{
    Registry &r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    r.logKinds.insert(kindKey(family, kind), log);
}

qint64 authoriser(const ProcCall &p)
{
    return p.session ? p.session->values.value(kAuthoriserKey).toLongLong() : 0;
}

void setAuthoriser(Session &s, qint64 staffId) { s.values.insert(kAuthoriserKey, staffId); }
void clearAuthoriser(Session &s) { s.values.remove(kAuthoriserKey); }

PriceWaiver priceWaiver(const ProcCall &p)
{
    if (!p.session)
        return {};
    const QVariantList v = p.session->values.value(kWaiverKey).toList();
    if (v.size() != 2)
        return {};
    return {PriceWaiver::State(v.value(0).toInt()), v.value(1).toLongLong()};
}

void setPriceWaiver(Session &s, const PriceWaiver &w) { s.values.insert(kWaiverKey, QVariantList{int(w.state), w.staffId}); }
void clearPriceWaiver(Session &s) { s.values.remove(kWaiverKey); }

// ---------------------------------------------------------------- writing a bill

int guarded(ProcCall &p, const std::function<int()> &body)
{
    try {
        return body();
    } catch (const BillRefused &e) {
        return p.refuse(e.text(), kRefused);
    }
}

namespace {

// The header columns that lookups with a role name (the shared ones and the families'
// own: an engineering order's customer, a reconciliation bill's partner), whose values
// a header change keeps as they were before it.
const char *const kRoleColumns[] = {"shopid", "customerid", "salesmanid", "providerid", "companyid"};

QString newHeaderKey(const BillTables &t, qint64 id) { return QStringLiteral("bills.new:%1:%2").arg(t.header).arg(id); }
QString keptBeforeKey(const BillTables &t, qint64 id, const char *column)
{
    return QStringLiteral("bills.before:%1:%2:%3").arg(t.header).arg(id).arg(QLatin1String(column));
}

// The row columns that lookups with a role name (a sale row's own salesman), and the
// memo of the call's rows: the first row key a new row of the bill may have (the bill's
// highest before the call's first new row, plus one), and of each row whose role
// column a row change names, the value it held before the call's first such change.
const char *const kRowRoleColumns[] = {"salesmanid"};

QString newRowsFromKey(const BillTables &t, qint64 bill)
{
    return QStringLiteral("bills.rowsfrom:%1:%2").arg(t.detail).arg(bill);
}
QString rowsBeforeKey(const BillTables &t, qint64 bill, const char *column)
{
    return QStringLiteral("bills.rowsbefore:%1:%2:%3").arg(t.detail).arg(bill).arg(QLatin1String(column));
}

bool hasRowRoleColumn(const gate::Gate &g, const BillTables &t)
{
    const gate::Catalogue::Table *table = g.catalogue().table(t.detail);
    if (!table)
        return false;
    for (const char *c : kRowRoleColumns)
        if (table->column(QString::fromLatin1(c)))
            return true;
    return false;
}

// Before the call's first new row of bill: where the new rows' keys start. Keys only
// grow, so the rows the call adds are the bill's rows from there. Nothing to note on a
// bill the call made (all its rows are new) or outside a call.
void noteNewRowsFrom(ProcCall &p, const gate::Gate &g, const BillTables &t, qint64 bill)
{
    if (!inCallScope())
        return;
    auto &memo = callMemo();
    const QString key = newRowsFromKey(t, bill);
    if (memo.contains(key) || memo.contains(newHeaderKey(t, bill)) || !hasRowRoleColumn(g, t))
        return;
    memo.insert(key, p.db.scalar(QStringLiteral("select coalesce(max(%1), 0) + 1 from %2 where %3 = ?")
                                     .arg(t.detailKey, p.dialect().quoteIdent(t.detail), t.headerKey),
                                 {bill})
                         .toLongLong());
}

// Before the call's first change of a role column of row rowId: the value it holds.
void keepRowBefore(ProcCall &p, const BillTables &t, qint64 bill, qint64 rowId, const QStringList &named)
{
    if (!inCallScope())
        return;
    auto &memo = callMemo();
    for (const char *c : kRowRoleColumns) {
        if (!named.contains(QString::fromLatin1(c), Qt::CaseInsensitive))
            continue;
        const QString key = rowsBeforeKey(t, bill, c);
        QVariantList kept = memo.take(key).toList();
        bool known = false;
        for (qsizetype i = 0; i + 1 < kept.size() && !known; i += 2)
            known = kept[i].toLongLong() == rowId;
        if (!known) {
            const QVariant v =
                p.db.scalar(QStringLiteral("select coalesce(%1, 0) from %2 where %3 = ? and %4 = ?")
                                .arg(QLatin1String(c), p.dialect().quoteIdent(t.detail), t.detailKey, t.headerKey),
                            {rowId, bill});
            if (v.isValid()) // no such row: the update changes nothing
                kept << rowId << v.toLongLong();
        }
        memo.insert(key, kept);
    }
}

// The rows of bill whose column's role the row lookups ask: the rows the call put a
// record there (a new row, or one a row change gave another), as a condition over d with
// its parameters; empty when there is none.
std::pair<QString, QVariantList> rowsPutThere(const BillTables &t, qint64 bill, const char *column)
{
    const auto &memo = callMemo();
    if (!inCallScope() || memo.contains(newHeaderKey(t, bill)))
        return {QStringLiteral("1 = 1"), {}};
    QStringList terms;
    QVariantList params;
    if (const QVariant from = memo.value(newRowsFromKey(t, bill)); from.isValid()) {
        terms << QStringLiteral("d.%1 >= ?").arg(t.detailKey);
        params << from.toLongLong();
    }
    const QVariantList kept = memo.value(rowsBeforeKey(t, bill, column)).toList();
    for (qsizetype i = 0; i + 1 < kept.size(); i += 2) {
        terms << QStringLiteral("(d.%1 = ? and d.%2 <> ?)").arg(t.detailKey, QString::fromLatin1(column));
        params << kept[i] << kept[i + 1];
    }
    return {terms.join(QStringLiteral(" or ")), params};
}

} // namespace

void keepHeaderBefore(ProcCall &p, const BillTables &t, qint64 id, const QStringList &named)
{
    auto &memo = callMemo();
    QStringList columns;
    QStringList keys;
    for (const char *c : kRoleColumns) {
        const QString column = QString::fromLatin1(c);
        const QString key = keptBeforeKey(t, id, c);
        if (named.contains(column, Qt::CaseInsensitive) && !memo.contains(key)) {
            columns << QStringLiteral("coalesce(%1, 0)").arg(column);
            keys << key;
        }
    }
    if (columns.isEmpty())
        return;
    const RowPacket r = p.db.query(
        QStringLiteral("select %1 from %2 where %3 = ?").arg(columns.join(QStringLiteral(", ")), t.header, t.headerKey),
        {id});
    if (r.rows.isEmpty())
        return; // no such bill: the update changes nothing
    for (int i = 0; i < keys.size(); ++i)
        memo.insert(keys[i], r.rows.first().value(i).toLongLong());
}

QVariant heldBefore(const BillTables &t, qint64 id, const char *column)
{
    return callMemo().value(keptBeforeKey(t, id, column));
}

bool quotedBy(db::Connection &db, const BillTables &t, const QList<QuotingRows> &by, qint64 id, qint64 rowId)
{
    const QString rows = QStringLiteral("select %1 from %2 where %3 = ?").arg(t.detailKey, t.detail, t.headerKey) +
                         (rowId > 0 ? QStringLiteral(" and %1 = ?").arg(t.detailKey) : QString());
    const QVariantList params = rowId > 0 ? QVariantList{id, rowId} : QVariantList{id};
    for (const QuotingRows &q : by)
        if (db.scalar(QStringLiteral("select count(*) from %1 where referbilltype in (%2) and referbillid in (%3)")
                          .arg(q.table, q.types, rows),
                      params)
                .toLongLong() > 0)
            return true;
    return false;
}

bool noBillDate(const QVariant &v)
{
    if (v.isNull())
        return true;
    const QDate day = vendrel::dayOf(v);
    return !day.isValid() || day == QDate(1900, 1, 1);
}

void checkHeaderLookups(ProcCall &p, const BillTables &t, qint64 id, const QList<HeaderLookup> &lookups,
                        const char *dateColumn)
{
    // Of each lookup whether the header names a record that is not there, in one read;
    // only null and 0 name none (an id below 0 names no record either). A lookup's role
    // is asked of a record the call put there: on a new bill (or outside a call, where
    // nothing tells), or in place of the one the header held before the call's change.
    QStringList columns{dateColumn ? QStringLiteral("h.") + QString::fromLatin1(dateColumn) : QStringLiteral("1")};
    QVariantList params;
    const auto &memo = callMemo();
    const bool fresh = !inCallScope() || memo.contains(newHeaderKey(t, id));
    for (const HeaderLookup &l : lookups) {
        const QString column = QString::fromLatin1(l.column);
        QString roleCase;
        if (l.role) {
            const QVariant before = fresh ? QVariant(qint64(0)) : heldBefore(t, id, l.column);
            if (before.isValid()) {
                roleCase =
                    QStringLiteral(
                        " when h.%1 <> 0 and h.%1 <> ? and not exists (select 1 from %2 x where x.%3 = h.%1 and %4) "
                        "then 1")
                        .arg(column, QString::fromLatin1(l.table), QString::fromLatin1(l.key),
                             QString::fromLatin1(l.role));
                params << before.toLongLong();
            }
        }
        columns << QStringLiteral("case when h.%1 <> 0 and not exists (select 1 from %2 x where x.%3 = h.%1) then 1%4 "
                                  "else 0 end")
                       .arg(column, QString::fromLatin1(l.table), QString::fromLatin1(l.key), roleCase);
    }
    params << id;
    const RowPacket r = p.db.query(QStringLiteral("select %1 from %2 h where h.%3 = ?")
                                       .arg(columns.join(QStringLiteral(", ")), t.header, t.headerKey),
                                   params);
    if (r.rows.isEmpty())
        throw BillRefused(QStringLiteral("单据不存在，请刷新后重试！"));
    refuseLookups(t, id, lookups, r.rows.first(), dateColumn);
}

QString newHeaderLookupsRead(const BillTables &t, const QList<HeaderLookup> &lookups, const char *dateColumn)
{
    // Every record a new header names is one the call put there: on file and, for a
    // lookup with a role, holding it, in one search.
    QStringList columns{dateColumn ? t.header + QLatin1Char('.') + QString::fromLatin1(dateColumn)
                                   : QStringLiteral("1")};
    for (const HeaderLookup &l : lookups) {
        const QString column = t.header + QLatin1Char('.') + QString::fromLatin1(l.column);
        columns << QStringLiteral("case when %1 <> 0 and not exists (select 1 from %2 x where x.%3 = %1%4) then 1 "
                                  "else 0 end")
                       .arg(column, QString::fromLatin1(l.table), QString::fromLatin1(l.key),
                            l.role ? QStringLiteral(" and ") + QString::fromLatin1(l.role) : QString());
    }
    return columns.join(QStringLiteral(", "));
}

void refuseLookups(const BillTables &t, qint64 id, const QList<HeaderLookup> &lookups, const QVector<QVariant> &values,
                   const char *dateColumn)
{
    if (dateColumn && noBillDate(values.value(0)))
        throw std::runtime_error(
            QStringLiteral("%1 %2 has no %3").arg(t.header).arg(id).arg(QString::fromLatin1(dateColumn)).toStdString());
    for (int i = 0; i < lookups.size(); ++i)
        if (values.value(i + 1).toInt() != 0)
            throw BillRefused(lookups[i].message);
}

void checkRowLookups(ProcCall &p, const BillTables &t, qint64 id, const QList<HeaderLookup> &lookups)
{
    if (lookups.isEmpty())
        return;
    // The index of the first lookup some row breaks, -1 when none: each is a search of
    // the bill's rows by their link, and the first that finds one ends the statement.
    QString cases;
    QVariantList params;
    for (int i = 0; i < lookups.size(); ++i) {
        const HeaderLookup &l = lookups[i];
        // A lookup's role is asked of the rows the call put a record there.
        QString roleCase;
        QVariantList roleParams;
        if (l.role) {
            auto [rows, rowParams] = rowsPutThere(t, id, l.column);
            if (!rows.isEmpty()) {
                roleCase = QStringLiteral(" or ((%1) and not exists (select 1 from %2 x where x.%3 = d.%4 and %5))")
                               .arg(rows, QString::fromLatin1(l.table), QString::fromLatin1(l.key),
                                    QString::fromLatin1(l.column), QString::fromLatin1(l.role));
                roleParams = std::move(rowParams);
            }
        }
        cases += QStringLiteral(" when exists (select 1 from %1 d where d.%2 = ? and d.%3 <> 0 and (not exists "
                                "(select 1 from %4 x where x.%5 = d.%3)%7)) then %6")
                     .arg(t.detail, t.headerKey, QString::fromLatin1(l.column), QString::fromLatin1(l.table),
                          QString::fromLatin1(l.key))
                     .arg(i)
                     .arg(roleCase);
        params << id;
        params += roleParams;
    }
    const int broken = p.db.scalar(QStringLiteral("select case%1 else -1 end").arg(cases), params).toInt();
    if (broken >= 0)
        throw BillRefused(lookups[broken].message);
}

namespace {

gate::Fragment need(gate::Fragment f, const char *what) { return gatecache::require(std::move(f), what); }

struct ScopedGate {
    db::Connection *db = nullptr;
    std::shared_ptr<const gate::Gate> gate;
    QHash<QString, QVariant> memo;
    // Rows handed over by insertDetailBatched while a RowBatch is open, in the bill's
    // order: the insert up to its value list, the row's rendered values and their
    // parameters.
    struct QueuedRow {
        QString insert;
        QString values;
        QVariantList params;
    };
    bool batching = false;
    QList<QueuedRow> queued;
};
thread_local ScopedGate t_scope;

// The insert of a bill header with one client column list, made once for the server's
// columns, the caller's columns, check and read it was made for: the statement up to the
// client's values (head), after them (tail), and on SQLite the read of the new row by its
// key (reread; empty on PostgreSQL, whose insert answers the row itself). SQLite runs a
// returning clause through a table of its own, at several times the cost of that read.
struct HeaderInsert {
    bool made = false;
    QStringList serverColumns, own;
    QString headerKey, mustHold, read;
    bool clientOpid = false;
    bool dated = false; // the answer ends with the stored billdate (a header whose date is a day)
    QString head, tail, reread;
};

// Column lists read before on this thread, by table and text, with the gate that read
// them: clients send a few lists over and over (every row of a bill, every bill of a
// kind), so each is read by the gate once and its columns found once for the value
// lists sent with it (whose parse the gate keeps there for the next list alike). A gate
// never changes; a list read by another gate (the schema changed since) is read again.
// What the server itself refuses in a list is checked at every use.
struct KnownColumns {
    std::weak_ptr<const gate::Gate> gate;
    gate::Fragment list;
    gate::Gate::ValueColumns values;
    QString insert; // detail rows: the insert up to its value list, once made
    // Detail rows: the insert with the server's columns a row procedure last handed.
    QStringList serverInsertColumns;
    QString serverInsert;
    // Detail rows: the server's columns and keys the list last passed the check against.
    QStringList passedServerColumns;
    QString passedHeaderKey, passedDetailKey;
    // Headers: the insert as headerInsert last made it.
    HeaderInsert header;
};
thread_local QHash<QString, KnownColumns> t_columns;
constexpr qsizetype kMostKnownColumnLists = 64;

KnownColumns &knownColumns(const std::shared_ptr<const gate::Gate> &g, const QString &table, const QString &text,
                           const char *what)
{
    const QString key = table + QLatin1Char('\x1f') + text;
    if (auto it = t_columns.find(key); it != t_columns.end() && it->gate.lock() == g)
        return *it;
    KnownColumns k{g, gatecache::require(g->columnList(table, text), what), {}, {}};
    k.values = g->valueColumns(table, k.list.names);
    if (t_columns.size() >= kMostKnownColumnLists)
        t_columns.clear();
    return *t_columns.emplace(key, std::move(k));
}

// At most this many rows, and this many parameters, go into one insert: a run of rows
// is cut into chunks whose sizes are powers of two, so that a few statement texts
// serve every bill and stay prepared.
constexpr qsizetype kMostBatchedRows = 64;
constexpr qsizetype kMostBatchedParams = 900;

// Writes the queued rows in their order: consecutive rows of one insert and one
// rendered value list share a statement.
void writeQueuedRows()
{
    QList<ScopedGate::QueuedRow> rows;
    rows.swap(t_scope.queued);
    db::Connection &db = *t_scope.db;
    for (qsizetype i = 0; i < rows.size();) {
        const ScopedGate::QueuedRow &first = rows[i];
        qsizetype end = i + 1;
        while (end < rows.size() && rows[end].insert == first.insert && rows[end].values == first.values)
            ++end;
        qsizetype most = kMostBatchedRows;
        while (most > 1 && most * std::max<qsizetype>(1, first.params.size()) > kMostBatchedParams)
            most /= 2;
        while (i < end) {
            qsizetype n = most;
            while (n > end - i)
                n /= 2;
            QString sql = first.insert + first.values + QLatin1Char(')');
            QVariantList params;
            params.reserve(n * first.params.size());
            for (qsizetype k = 0; k < n; ++k) {
                if (k)
                    sql += QStringLiteral(", (") + first.values + QLatin1Char(')');
                params += rows[i + k].params;
            }
            db.exec(sql, params);
            i += n;
        }
    }
}

// Rows queued earlier are written before a row is written, changed or deleted at once,
// so that the rows keep the bill's order and every statement sees them.
void writeQueuedRowsOf(const db::Connection &db)
{
    if (t_scope.db == &db && !t_scope.queued.isEmpty())
        writeQueuedRows();
}

bool namesAny(const QStringList &names, const QStringList &forbidden)
{
    for (const QString &n : names)
        for (const QString &f : forbidden)
            if (n.compare(f, Qt::CaseInsensitive) == 0)
                return true;
    return false;
}

// The header's version is the server's (common/billversion.h): no list names it.
QString versionColumn() { return QString::fromLatin1(billversion::kColumn); }

} // namespace

void stampAudited(ProcCall &p, const QString &table, const QString &key, qint64 id)
{
    p.db.exec(QStringLiteral("update %1 set billstate = 1, empid = ?, empdate = ? where %2 = ?").arg(table, key),
              {p.actingOp(), p.now(), id});
}

void clearAudited(ProcCall &p, const QString &table, const QString &key, qint64 id)
{
    p.db.exec(QStringLiteral("update %1 set billstate = 0, empid = null, empdate = null where %2 = ?").arg(table, key),
              {id});
}

void requireRows(ProcCall &p, const BillTables &t, qint64 id)
{
    if (p.db.scalar(QStringLiteral("select count(*) from %1 where %2 = ?").arg(t.detail, t.headerKey), {id})
            .toLongLong() == 0)
        throw BillRefused(kNoRows);
}

CallScope::CallScope(db::Connection &db) { t_scope = ScopedGate{&db, nullptr, {}}; }

RowBatch::RowBatch(db::Connection &db) : m_open(t_scope.db == &db)
{
    if (m_open)
        t_scope.batching = true;
}

RowBatch::~RowBatch()
{
    // Left without write(): the save is failing and its transaction rolls back.
    if (m_open) {
        t_scope.batching = false;
        t_scope.queued.clear();
    }
}

void RowBatch::write()
{
    if (!m_open)
        return;
    t_scope.batching = false;
    if (!t_scope.queued.isEmpty())
        writeQueuedRows();
}

QHash<QString, QVariant> &callMemo()
{
    static thread_local QHash<QString, QVariant> none;
    if (!t_scope.db) {
        none.clear();
        return none;
    }
    return t_scope.memo;
}
CallScope::~CallScope() { t_scope = ScopedGate{}; }
bool inCallScope() { return t_scope.db != nullptr; }

std::shared_ptr<const gate::Gate> gateOf(db::Connection &db)
{
    if (t_scope.db != &db)
        return gatecache::forConnection(db);
    if (!t_scope.gate)
        t_scope.gate = gatecache::forConnection(db);
    return t_scope.gate;
}

qint64 rowIdOf(const gate::Gate &g, const QString &table, const QString &key, const QString &condition)
{
    gate::ConditionOptions o;
    o.allowEmpty = false;
    o.leadingAnd = false;
    need(g.tableCondition(table, condition, o), "row condition");
    static const QRegularExpression form(QStringLiteral("^\\s*(?:([A-Za-z_][A-Za-z0-9_]*)\\.)?([A-Za-z_][A-Za-z0-9_]*)\\s*=\\s*(\\d{1,18})\\s*$"));
    const auto m = form.match(condition);
    if (!m.hasMatch() || m.captured(2).compare(key, Qt::CaseInsensitive) != 0 ||
        (!m.captured(1).isEmpty() && m.captured(1).compare(table, Qt::CaseInsensitive) != 0))
        throw FragmentRefused(QStringLiteral("row condition refused: not a condition on the row key"));
    return m.captured(3).toLongLong();
}

namespace {

// Whether a stored opid is the operator's: a whole number of that value (a null, a text
// or a fraction is not).
bool isOperator(const QVariant &stored, qint64 op)
{
    switch (stored.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong: return !stored.isNull() && stored.toLongLong() == op;
    default: return false;
    }
}

// A figure beyond what its column holds (a quantity, price or amount with more whole
// digits than it keeps) is a bill's refusal by name, as the bills' own row checks give
// it, never a fragment fault: the gate refuses the literal, and the save answers the
// goods' name of the row, the bill's total message where no goods is known.
std::optional<qint64> goodsOfValues(const gate::Gate &g, const KnownColumns &known, QString text, gate::Fragment f)
{
    // The values read again with each literal the gate refused as 0, to find the goods.
    for (int tries = 0; !f && f.tooLargeAt >= 0 && tries <= known.list.names.size(); ++tries) {
        text.replace(f.tooLargeAt, f.tooLargeLength, QStringLiteral("0"));
        f = g.valueList(known.values, text);
    }
    if (!f)
        return std::nullopt;
    return NewRow(known.list.names, f.valueParams, f.params).integer(QStringLiteral("goodsid"));
}

[[noreturn]] void refuseTooLargeRow(ProcCall &p, std::optional<qint64> goods)
{
    const QVariant name =
        goods ? p.db.scalar(QStringLiteral("select name from aa_goods where goodsid = ?"), {*goods}) : QVariant();
    throw BillRefused(name.isValid() && !name.isNull() ? kRowTooLarge.arg(name.toString()) : kTotalTooLarge);
}

bool tooLarge(const gate::Fragment &f) { return !f && f.tooLargeAt >= 0; }

// The bill headers whose billdate is the bill's day: their forms send it as a day, and
// their lists, filters and pickers compare it with day texts (" a.billdate='2026-06-30'",
// "a.billdate<='2026-06-30'"), as the reports that sum by day read it. A delivery order's
// or a visit's billdate is a registration time and is not among them.
bool billDateIsADay(const QString &header)
{
    static const QSet<QString> tables{
        QStringLiteral("pp_order"),       QStringLiteral("pp_purchase"),      QStringLiteral("ss_sale"),
        QStringLiteral("ss_order"),       QStringLiteral("ss_checkaccount"),  QStringLiteral("sp_promotionplan"),
        QStringLiteral("ac_cash"),        QStringLiteral("ac_rebate"),        QStringLiteral("st_inout"),
        QStringLiteral("st_allot"),       QStringLiteral("st_applyallot"),    QStringLiteral("st_shortstock"),
        QStringLiteral("st_draw"),        QStringLiteral("st_wastemanage"),   QStringLiteral("st_adjust"),
        QStringLiteral("st_bal"),         QStringLiteral("st_discombin"),     QStringLiteral("st_disrecondition"),
        QStringLiteral("st_goodssn"),     QStringLiteral("st_assetsin"),      QStringLiteral("st_assetsborrow"),
        QStringLiteral("ep_engineering"), QStringLiteral("oa_draftcontract"),
    };
    return tables.contains(header.toLower());
}

// The bill date of a header whose billdate is a day (keepDayOf).
bool keepBillDay(ProcCall &p, const BillTables &t, qint64 id)
{
    return billDateIsADay(t.header) && keepDayOf(p, t.header, t.headerKey, id);
}

// The header insert of the list known for the server's columns of t and the caller's
// columns, check and read; a list naming none of the columns the server writes is
// checked once (a list that names one is refused at every use).
const HeaderInsert &headerInsert(ProcCall &p, const BillTables &t, KnownColumns &known, const QStringList &columns,
                                 const QString &mustHold, const QString &read)
{
    HeaderInsert &h = known.header;
    if (h.made && h.serverColumns == t.serverColumns && h.headerKey == t.headerKey && h.own == columns &&
        h.mustHold == mustHold && h.read == read)
        return h;
    h.made = false;
    const gate::Fragment &cols = known.list;
    if (cols.names.isEmpty())
        throw FragmentRefused(QStringLiteral("header column list refused: no columns to insert"));
    if (namesAny(cols.names, QStringList(t.serverColumns) << t.headerKey << columns << versionColumn()))
        throw FragmentRefused(QStringLiteral("header column list refused: it names a column the server writes"));
    const db::Dialect &d = p.dialect();
    h.clientOpid = namesAny(cols.names, {QStringLiteral("opid")});
    const QString table = d.quoteIdent(t.header);
    QString names = cols.sql, marks;
    for (const QString &c : columns) {
        names += QStringLiteral(", ") + d.quoteIdent(c);
        marks += QStringLiteral(", ?");
    }
    if (!h.clientOpid) {
        names += QStringLiteral(", ") + d.quoteIdent(QStringLiteral("opid"));
        marks += QStringLiteral(", ?");
    }
    h.head = QStringLiteral("insert into ") + table + QStringLiteral(" (") + names + QStringLiteral(") values (");
    // The key, the stored opid, whether the new row meets the caller's check (null counts
    // as not) and what the caller reads of it: the row as stored, after the columns'
    // conversions and defaults.
    QString answer =
        t.headerKey + QStringLiteral(", opid, ") +
        (mustHold.isEmpty() ? QStringLiteral("1")
                            : QStringLiteral("case when (") + mustHold + QStringLiteral(") then 1 else 0 end"));
    if (!read.isEmpty())
        answer += QStringLiteral(", ") + read;
    // The date as stored, so that keepDay needs no read of its own.
    h.dated = billDateIsADay(t.header);
    if (h.dated)
        answer += QStringLiteral(", billdate");
    if (d.isPostgres()) {
        h.tail = marks + QStringLiteral(") returning ") + answer;
        h.reread.clear();
    } else {
        h.tail = marks + QLatin1Char(')');
        h.reread = QStringLiteral("select ") + answer + QStringLiteral(" from ") + table + QStringLiteral(" where ") +
                   t.headerKey + QStringLiteral(" = ?");
    }
    h.serverColumns = t.serverColumns;
    h.headerKey = t.headerKey;
    h.own = columns;
    h.mustHold = mustHold;
    h.read = read;
    h.made = true;
    return h;
}

} // namespace

bool keepDayOf(ProcCall &p, const QString &table, const QString &key, qint64 id)
{
    if (id <= 0)
        return false;
    const QVariant stored = p.db.scalar(
        QStringLiteral("select billdate from %1 where %2 = ?").arg(p.dialect().quoteIdent(table), key), {id});
    return keepDay(p, table, key, id, stored);
}

bool keepDay(ProcCall &p, const QString &table, const QString &key, qint64 id, const QVariant &stored,
             const QString &column)
{
    if (id <= 0)
        return false;
    // What the forms send, a day or its midnight as SQLite keeps the text, is a day as it stands.
    if (stored.typeId() == QMetaType::QString) {
        const QString text = stored.toString();
        if (text.size() == 10 || (text.size() == 19 && text.endsWith(QLatin1String(" 00:00:00"))))
            if (vendrel::dayOf(stored).isValid())
                return false;
    }
    const QString quoted = p.dialect().quoteIdent(table);
    const QDate day = vendrel::dayOf(stored);
    if (!day.isValid())
        return false;
    const QDateTime midnight(day, QTime(0, 0));
    const QDateTime at = vendrel::timeOf(stored);
    if (at.isValid() && at == midnight)
        return false;
    p.db.exec(QStringLiteral("update %1 set %2 = ? where %3 = ?").arg(quoted, column, key), {midnight, id});
    return true;
}

NewHeader insertHeaderReading(ProcCall &p, const BillTables &t, const QStringList &columns, const QVariantList &values,
                              const QString &mustHold, const QVariantList &mustHoldParams, const QString &read)
{
    auto g = gateOf(p.db);
    KnownColumns &known = knownColumns(g, t.header, p.text(QStringLiteral("@strFldName")), "header column list");
    const HeaderInsert &statement = headerInsert(p, t, known, columns, mustHold, read);
    gate::Fragment vals = g->valueList(known.values, p.text(QStringLiteral("@strFldContent")));
    if (tooLarge(vals))
        throw BillRefused(kTotalTooLarge);
    vals = need(std::move(vals), "header value list");
    // The server's own columns go in as parameters after the client's values; so does the
    // acting operator as opid unless the client's list names opid (its value is then
    // replaced below, unless it is already the operator's).
    const qint64 op = p.actingOp();
    QVariantList params = std::move(vals.params);
    params.reserve(params.size() + columns.size() + 2 + mustHoldParams.size());
    for (int i = 0; i < columns.size(); ++i)
        params << values.value(i);
    if (!statement.clientOpid)
        params << op;
    const QString sql = statement.head + vals.sql + statement.tail;
    QVector<QVariant> row;
    if (statement.reread.isEmpty()) {
        params += mustHoldParams;
        RowPacket inserted = p.db.query(sql, params);
        if (inserted.rows.isEmpty())
            throw db::DbError(db::DbError::Kind::Statement, QStringLiteral("insert answered no key"));
        row = std::move(inserted.rows.first());
    } else {
        QVariantList readParams = mustHoldParams;
        readParams << p.db.insert(sql, params, t.headerKey);
        RowPacket stored = p.db.query(statement.reread, readParams);
        if (stored.rows.isEmpty())
            throw db::DbError(db::DbError::Kind::Statement, QStringLiteral("inserted row not found"));
        row = std::move(stored.rows.first());
    }
    const QVariant storedDate = statement.dated && !row.isEmpty() ? row.takeLast() : QVariant();
    NewHeader out;
    if (row.value(2).toInt() != 1)
        return out; // the caller refuses: the row stays as written, for the rollback
    out.id = row.value(0).toLongLong();
    callMemo().insert(newHeaderKey(t, out.id), true);
    // What the caller reads of a row whose date took its day is read again: the caller
    // keeps it for the rest of the call (a cash bill's date for its open item).
    const bool redated = statement.dated && keepDay(p, t.header, t.headerKey, out.id, storedDate);
    if (redated && !read.isEmpty())
        out.values =
            p.db.query(QStringLiteral("select ") + read + QStringLiteral(" from ") + p.dialect().quoteIdent(t.header) +
                           QStringLiteral(" where ") + t.headerKey + QStringLiteral(" = ?"),
                       {out.id})
                .rows.value(0);
    else if (!read.isEmpty())
        out.values = row.mid(3);
    if (!statement.clientOpid || isOperator(row.value(1), op))
        return out;
    // The acting operator over the opid the client sent.
    const QString update = QStringLiteral("update ") + p.dialect().quoteIdent(t.header) +
                           QStringLiteral(" set opid = ? where ") + t.headerKey + QStringLiteral(" = ?");
    if (read.isEmpty()) {
        p.db.exec(update, {op, out.id});
    } else {
        const RowPacket changed = p.db.query(update + QStringLiteral(" returning ") + read, {op, out.id});
        out.values = changed.rows.value(0);
    }
    return out;
}

qint64 insertHeader(ProcCall &p, const BillTables &t, const QStringList &columns, const QVariantList &values,
                    const QString &mustHold, const QVariantList &mustHoldParams)
{
    return insertHeaderReading(p, t, columns, values, mustHold, mustHoldParams, QString()).id;
}

bool updateHeader(ProcCall &p, const BillTables &t, const QString &extraCondition, const QVariantList &extraParams)
{
    const QString text = p.text(QStringLiteral("@strFldContent"));
    if (text.trimmed().isEmpty())
        return true;
    auto g = gateOf(p.db);
    gate::Fragment set = g->setList(t.header, text);
    if (tooLarge(set))
        throw BillRefused(kTotalTooLarge);
    set = need(std::move(set), "header SET list");
    if (namesAny(set.names, QStringList(t.serverColumns) << t.headerKey << QStringLiteral("opid") << versionColumn()))
        throw FragmentRefused(QStringLiteral("header SET list refused: it names a column the server writes"));
    const qint64 id = p.integer(QStringLiteral("@iTbid"));
    keepHeaderBefore(p, t, id, set.names);
    QString sql = QStringLiteral("update %1 set %2 where %3 = ?").arg(p.dialect().quoteIdent(t.header), set.sql, t.headerKey);
    QVariantList params = set.params;
    params << id;
    if (!extraCondition.isEmpty()) {
        sql += QStringLiteral(" and (") + extraCondition + QLatin1Char(')');
        params += extraParams;
    }
    if (gatecache::execSet(p.db, set, sql, params) <= 0)
        return false;
    if (namesAny(set.names, {QStringLiteral("billdate")}))
        keepBillDay(p, t, id);
    return true;
}

bool NewRow::names(const QString &column) const { return m_names.contains(column, Qt::CaseInsensitive); }

std::optional<qint64> NewRow::integer(const QString &column) const
{
    qsizetype k = 0;
    while (k < m_names.size() && m_names[k].compare(column, Qt::CaseInsensitive) != 0)
        ++k;
    if (k == m_names.size())
        return std::nullopt;
    const qsizetype at = k < m_valueParams.size() ? m_valueParams[k] : -1;
    if (at < 0 || at >= m_params.size())
        return std::nullopt;
    const QVariant &v = m_params.at(at);
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong: return v.isNull() ? std::nullopt : std::optional<qint64>(v.toLongLong());
    default: return std::nullopt;
    }
}

namespace {

// The goods of a bill's stored row, where its table has goods.
std::optional<qint64> storedGoods(ProcCall &p, const gate::Gate &g, const BillTables &t, qint64 rowId)
{
    const gate::Catalogue::Table *table = g.catalogue().table(t.detail);
    if (!table || !table->column(QStringLiteral("goodsid")))
        return std::nullopt;
    const QVariant goods = p.db.scalar(QStringLiteral("select goodsid from %1 where %2 = ? and %3 = ?")
                                           .arg(p.dialect().quoteIdent(t.detail), t.detailKey, t.headerKey),
                                       {rowId, p.integer(QStringLiteral("@iTbid"))});
    return goods.isValid() && !goods.isNull() ? std::optional<qint64>(goods.toLongLong()) : std::nullopt;
}

// The insert of a detail row up to its value list, with the server's columns after the
// client's.
const QString &detailInsert(ProcCall &p, const BillTables &t, KnownColumns &known, const QStringList &serverColumns)
{
    if (known.insert.isEmpty())
        known.insert = QStringLiteral("insert into ") + p.dialect().quoteIdent(t.detail) + QStringLiteral(" (") +
                       known.list.sql + QStringLiteral(") values (");
    if (serverColumns.isEmpty())
        return known.insert;
    if (known.serverInsert.isEmpty() || known.serverInsertColumns != serverColumns) {
        QString names = known.list.sql;
        for (const QString &c : serverColumns)
            names += QStringLiteral(", ") + p.dialect().quoteIdent(c);
        known.serverInsert =
            QStringLiteral("insert into ") + p.dialect().quoteIdent(t.detail) + QStringLiteral(" (") + names +
            QStringLiteral(") values (");
        known.serverInsertColumns = serverColumns;
    }
    return known.serverInsert;
}

qint64 writeDetail(ProcCall &p, const BillTables &t, bool batched, const ServerValuesOf &serverValues)
{
    auto g = gateOf(p.db);
    const qint64 bill = p.integer(QStringLiteral("@iTbid"));
    const bool scoped = t_scope.db == &p.db;
    KnownColumns &known = knownColumns(g, t.detail, p.text(QStringLiteral("@strFldName")), "row column list");
    // The bill save appends the link column; the client's own part names neither it, nor
    // the row key or a column the server keeps.
    // The check depends on the list and the caller's columns alone: it is made again only
    // for other columns than the ones the list last passed with (the rows of a bill pass once).
    const QStringList &names = known.list.names;
    if (known.passedHeaderKey != t.headerKey || known.passedDetailKey != t.detailKey ||
        known.passedServerColumns != t.serverDetailColumns) {
        known.passedHeaderKey.clear();
        if (names.isEmpty() || names.last().compare(t.headerKey, Qt::CaseInsensitive) != 0 ||
            namesAny(names.mid(0, names.size() - 1), QStringList(t.serverDetailColumns) << t.headerKey << t.detailKey))
            throw FragmentRefused(QStringLiteral("row column list refused: it names a column the server writes"));
        known.passedServerColumns = t.serverDetailColumns;
        known.passedHeaderKey = t.headerKey;
        known.passedDetailKey = t.detailKey;
    }
    const QString text = p.text(QStringLiteral("@strFldContent"));
    gate::Fragment vals = g->valueList(known.values, text);
    if (tooLarge(vals))
        refuseTooLargeRow(p, goodsOfValues(*g, known, text, std::move(vals)));
    vals = need(std::move(vals), "row value list");
    // ... and the value of the link column, which the save appended, is this bill's id
    // (read as the link's own value: a null there binds no parameter, and the last one
    // bound would be another column's).
    const qsizetype linkAt = names.size() - 1;
    const int linkParam = linkAt < vals.valueParams.size() ? vals.valueParams[linkAt] : -1;
    if (linkParam < 0 || linkParam >= vals.params.size() || vals.params.at(linkParam).isNull() ||
        vals.params.at(linkParam).toLongLong() != bill)
        throw FragmentRefused(QStringLiteral("row column list refused: it names a column the server writes"));
    noteNewRowsFrom(p, *g, t, bill);
    // The server's values go in as parameters after the client's, never as text.
    const ServerValues server = serverValues ? serverValues(NewRow(names, vals.valueParams, vals.params)) : ServerValues{};
    const QString &insert = detailInsert(p, t, known, server.columns);
    for (qsizetype i = 0; i < server.columns.size(); ++i) {
        vals.sql += QStringLiteral(", ?");
        vals.params << server.values.value(i);
    }
    if (batched && scoped && t_scope.batching) {
        t_scope.queued.append({insert, std::move(vals.sql), std::move(vals.params)});
        return 0;
    }
    writeQueuedRowsOf(p.db);
    return p.db.insert(insert + vals.sql + QLatin1Char(')'), vals.params, t.detailKey);
}

} // namespace

qint64 insertDetail(ProcCall &p, const BillTables &t, const ServerValuesOf &serverValues)
{
    return writeDetail(p, t, false, serverValues);
}
qint64 insertDetailBatched(ProcCall &p, const BillTables &t, const ServerValuesOf &serverValues)
{
    return writeDetail(p, t, true, serverValues);
}

void updateDetail(ProcCall &p, const BillTables &t)
{
    writeQueuedRowsOf(p.db);
    auto g = gateOf(p.db);
    const QString text = p.text(QStringLiteral("@strFldContent"));
    gate::Fragment set = text.trimmed().isEmpty() ? gate::Fragment{true} : g->setList(t.detail, text);
    const qint64 id = rowIdOf(*g, t.detail, t.detailKey, p.text(QStringLiteral("@strCondition")));
    if (tooLarge(set)) // named by the goods the row holds
        refuseTooLargeRow(p, storedGoods(p, *g, t, id));
    set = need(std::move(set), "row SET list");
    if (namesAny(set.names, QStringList(t.serverDetailColumns) << t.headerKey << t.detailKey))
        throw FragmentRefused(QStringLiteral("row SET list refused: it names a column the server writes"));
    const QString table = p.dialect().quoteIdent(t.detail);
    const qint64 bill = p.integer(QStringLiteral("@iTbid"));
    keepRowBefore(p, t, bill, id, set.names);
    if (set.isEmpty()) {
        if (!p.db.scalar(QStringLiteral("select count(*) from %1 where %2 = ? and %3 = ?").arg(table, t.detailKey, t.headerKey),
                         {id, bill}).toLongLong())
            throw BillRefused(QStringLiteral("明细记录不存在，请刷新后重试！"));
        return;
    }
    if (gatecache::execSet(
            p.db, set,
            QStringLiteral("update %1 set %2 where %3 = ? and %4 = ?").arg(table, set.sql, t.detailKey, t.headerKey),
            set.params + QVariantList{id, bill}) == 0)
        throw BillRefused(QStringLiteral("明细记录不存在，请刷新后重试！"));
}

void deleteDetail(ProcCall &p, const BillTables &t)
{
    writeQueuedRowsOf(p.db);
    auto g = gateOf(p.db);
    const qint64 id = rowIdOf(*g, t.detail, t.detailKey, p.text(QStringLiteral("@strCondition")));
    if (p.db.exec(QStringLiteral("delete from %1 where %2 = ? and %3 = ?")
                      .arg(p.dialect().quoteIdent(t.detail), t.detailKey, t.headerKey),
                  {id, p.integer(QStringLiteral("@iTbid"))}) == 0)
        throw BillRefused(QStringLiteral("明细记录不存在，请刷新后重试！"));
}

void requireSourceGoods(ProcCall &p, const char *sourceTable, const char *sourceKey, qint64 sourceId, qint64 goodsId,
                        const QString &name)
{
    if (p.db.scalar(QStringLiteral("select goodsid from %1 where %2 = ?")
                        .arg(QLatin1String(sourceTable), QLatin1String(sourceKey)),
                    {sourceId})
            .toLongLong() != goodsId)
        throw BillRefused(QStringLiteral("产品【%1】与引用的单据明细的产品不符！").arg(name));
}

void closeGivenBack(ProcCall &p, const QString &table, const QString &key, qint64 rowId, const Decimal &quotedBefore)
{
    const RowPacket r =
        p.db.query(QStringLiteral("select referqty, notqty, escqty from %1 where %2 = ?").arg(table, key), {rowId});
    if (r.rows.isEmpty())
        return;
    const Decimal quoted = Decimal::fromVariant(r.rows.first().value(0));
    const Decimal open = Decimal::fromVariant(r.rows.first().value(1));
    const Decimal closed = Decimal::fromVariant(r.rows.first().value(2));
    if (!closed.isPositive() || !(quoted < quotedBefore))
        return;
    // Once no row quotes it, nobody may take anything of it again: all it holds open is closed
    // (also what a quoting row had lowered before it went).
    const Decimal widened = quoted.isZero() ? open : closed + (quotedBefore - quoted);
    p.db.exec(QStringLiteral("update %1 set escqty = ? where %2 = ?").arg(table, key),
              {(open < widened ? open : widened).toVariant(), rowId});
}

Decimal closedAfterChange(const Decimal &closedBefore, const Decimal &notQty)
{
    return closedBefore.isPositive() ? notQty : closedBefore;
}

namespace {
// The codes of a series a connection drew last, newest at the end.
QString drawnKey(int series) { return QStringLiteral("bills.drawn.%1").arg(series); }
constexpr qsizetype kDrawnKept = 16;
} // namespace

void noteDrawnCode(Session *s, int series, const QString &code)
{
    if (!s || code.isEmpty())
        return;
    QStringList drawn = s->values.value(drawnKey(series)).toStringList();
    drawn << code;
    if (drawn.size() > kDrawnKept)
        drawn.remove(0, drawn.size() - kDrawnKept);
    s->values.insert(drawnKey(series), drawn);
}

bool takeDrawnCode(Session *s, int series, const QString &code)
{
    if (!s || code.isEmpty())
        return false;
    QStringList drawn = s->values.value(drawnKey(series)).toStringList();
    if (!drawn.removeOne(code))
        return false;
    s->values.insert(drawnKey(series), drawn);
    return true;
}

QString drawBillCode(ProcCall &p, int series)
{
    const ProcResult r = callProcedure(QStringLiteral("xt_createbillid"), p.db,
                                       ProcArgs()
                                           .integer(QStringLiteral("@iBillid"), series)
                                           .integer(QStringLiteral("@iPost"), 1)
                                           .integer(QStringLiteral("@iOperatorid"), p.actingOp()),
                                       QString(), p.session, p.app);
    if (r.ret != 0)
        throw BillRefused(r.message.isEmpty() ? QStringLiteral("自动创建编号失败！") : r.message);
    return r.output(QStringLiteral("@strBillid")).toString();
}

namespace {
// Whether the list's statement finds the row whose key is id (a column of alias a, or
// one named with its alias).
bool entryHolds(db::Connection &db, const queries::Entry &list, const QString &key, qint64 id)
{
    const QString column = key.contains(QLatin1Char('.')) ? key : QStringLiteral("a.") + key;
    return !queries::run(db, *gateOf(db), list, false, 0, 1, QStringLiteral("%1 = %2").arg(column).arg(id), 0)
                .rows.rows.isEmpty();
}
} // namespace

bool listShows(ProcCall &p, int query, const QString &key, qint64 id)
{
    return listShows(p.db, p.session, query, key, id);
}

bool listShows(db::Connection &db, Session *session, int query, const QString &key, qint64 id)
{
    if (!session)
        return true;
    const queries::Entry *list = queries::Catalogue::instance().find(query);
    if (!list)
        return false;
    const tables::Operator who = tables::operatorOf(session, db);
    return entryHolds(db, queries::forOperator(*list, queries::viewerOf(db, *list, who.id, who.administrator, who.codes)),
                      key, id);
}

QString orderRowsClosable(const tables::RowWrite &w, const QString &detail, const QString &header, int headerQuery,
                          const QString &notOpen)
{
    if (w.op != tables::Op::Change)
        return QString();
    const QString open =
        QStringLiteral("select h.orderid from %1 d join %2 h on h.orderid = d.orderid where "
                       "d.orderdetailid = ? and h.billstate = 1 and d.escqty = 0 and d.qty > d.referqty")
            .arg(detail, header);
    for (const QVariant &key : w.keys) {
        const RowPacket r = w.p.db.query(open, {key});
        if (r.rows.isEmpty())
            return notOpen;
        if (!listShows(w.p, headerQuery, QStringLiteral("orderid"), r.rows.first().value(0).toLongLong()))
            return kOutOfScope;
    }
    return QString();
}

bool quotedBillShown(ProcCall &p, int query, const QString &key, const QString &detail, const QString &detailKey,
                     qint64 rowId)
{
    const qint64 bill =
        p.db.scalar(QStringLiteral("select %1 from %2 where %3 = ?").arg(key, detail, detailKey), {rowId}).toLongLong();
    const QString memo = QStringLiteral("bills.quotedBillShown:%1:%2:%3").arg(query).arg(key).arg(bill);
    auto &m = callMemo();
    if (const QVariant v = m.value(memo); v.isValid())
        return v.toBool();
    const bool shown = listShows(p, query, key, bill);
    m.insert(memo, shown);
    return shown;
}

bool listHolds(db::Connection &db, int query, const QString &key, qint64 id)
{
    const queries::Entry *list = queries::Catalogue::instance().find(query);
    return list && entryHolds(db, *list, key, id);
}

namespace {
const QString kNoDepartmentChosen = QStringLiteral("业务部门不能为空，请重新选择！");
const QString kNotHisDepartment = QStringLiteral("您没有该业务部门的操作权限！");
const QString kNoSalesmanChosen = QStringLiteral("业务员不能为空，请重新选择！");
const QString kOthersBusiness = QStringLiteral("您没有其他业务员业务的操作权限！");

// The scope of the list that the operator is put under: the first that applies to him.
const queries::DataScope *appliedScope(const queries::Entry &list, const queries::Viewer &viewer,
                                       const QSet<QString> &codes)
{
    for (const queries::DataScope &s : list.scopes) {
        const bool lifted =
            std::any_of(s.liftedBy.cbegin(), s.liftedBy.cend(), [&](const QString &c) { return codes.contains(c); });
        if (viewer.has(s.kind) && !lifted)
            return &s;
    }
    return nullptr;
}
} // namespace

QString savedOutOfScope(db::Connection &db, Session *session, int query, const QString &key, qint64 id)
{
    const queries::Entry *list = queries::Catalogue::instance().find(query);
    if (!session || !list || key.contains(QLatin1Char('.')))
        return kOutOfScope;
    QString header;
    for (const queries::Alias &a : list->aliases)
        if (a.alias == QLatin1String("a"))
            header = a.table;
    const tables::Operator who = tables::operatorOf(session, db);
    const queries::Viewer viewer = queries::viewerOf(db, *list, who.id, who.administrator, who.codes);
    const queries::DataScope *scope = appliedScope(*list, viewer, who.codes);
    if (header.isEmpty() || !scope)
        return kOutOfScope;
    const auto column = [&](const char *name) {
        return db.scalar(QStringLiteral("select %1 from %2 where %3 = ?").arg(QLatin1String(name), header, key), {id})
            .toLongLong();
    };
    // A department or salesman that is his is no cause: something else keeps the bill from him.
    if (scope->kind == queries::ScopeKind::Departments && scope->where.contains(QLatin1String("a.departmentid"))) {
        const qint64 department = column("departmentid");
        if (department <= 0)
            return kNoDepartmentChosen;
        const bool his = db.scalar(QStringLiteral("select count(*) from aa_staffdepartment where staffid = ? and "
                                                  "departmentid = ?"),
                                   {who.id, department})
                             .toLongLong() > 0;
        return his ? kOutOfScope : kNotHisDepartment;
    }
    if (scope->kind == queries::ScopeKind::OwnBusiness && scope->where.contains(QLatin1String("a.salesmanid"))) {
        const qint64 salesman = column("salesmanid");
        return salesman <= 0 ? kNoSalesmanChosen : salesman == who.id ? kOutOfScope : kOthersBusiness;
    }
    return kOutOfScope;
}

QString newOutsideDepartments(db::Connection &db, Session *session, int query, const QString &key, qint64 id)
{
    if (id <= 0 || listShows(db, session, query, key, id) || !listHolds(db, query, key, id))
        return QString();
    const QString cause = savedOutOfScope(db, session, query, key, id);
    return cause == kNoDepartmentChosen || cause == kNotHisDepartment ? cause : QString();
}

} // namespace vendrel::server::bills
