// SPDX-License-Identifier: GPL-3.0-or-later
// The stock summary and the stock distribution (RE_AllReport family 2): 0 per goods the
// opening stock, the receipts and issues of a period and the closing stock, read from
// the stock ledger's journal; 1 to 4 the present stock of the store rows spread over
// brands (1), stores (2, one column per store), top classes (3) and classes (4).
//
// Business rules:
// - The summary's period is [2] .. [3] ("yyyy-mm-dd", both days whole; one that ends
//   before it begins is refused). Its goods
//   condition ([4]) names the goods as a (a.tablecode); its second condition ([5]) names
//   the movements as a (a.storeid, a.typeflag, billtype: the movement's kind by name,
//   as the stock in and out reports name it, 调价入库 and 调价出库 the value changes of
//   the cost price adjustments). Only the movements that condition keeps count: the
//   opening stock is their sum before the period, the closing one the opening plus the
//   receipts less the issues; with every kind of movement the closing stock is the
//   ledger's. Goods without such a movement up to the period's end have no row.
//   Where the condition and the operator's scope keep or leave all the movements of a
//   goods in a store alike (no condition, or one of the goods, the store or the store's
//   kind; no scope or the operator's stores), the opening figures are the journal's
//   totals less the movements from the period's first day on, so that a summary of a
//   recent period reads those movements only, never the years before it; any other
//   condition or scope sums the movements up to the period's end. Either way the
//   quantities have their 2 places and the values their 4, on both backends.
// - The distribution reads the store rows (aa_partstore, alias b) as the ledger keeps
//   them: good stock (stores of typeflag 0) in quantity and value (the value the
//   ledger's journal booked, as the summary's closing value), waste stock (typeflag 1)
//   in quantity. By store, a column per store (named by
//   the store, a second store of the same name with its id added): the stores in use
//   and any store still holding stock, or only the store of [2] when it names one.
//   Goods or groups without stock have no row. The first field is the row's key.
// - The operator's data scope is the stock lists': an operator bound to stores sees
//   those stores' movements and rows (and columns); the summary's movements besides
//   under 2700202 only his own bills as salesman, else his departments' bills.
// - Under 2702602 a non-administrator receives the amounts as null and may name neither
//   them nor the cost.
#include "report_ranges.h"
#include "stock_movements.h"
#include "trade_reports.h"

#include "server/core/gatecache.h"

#include <QDate>
#include <QSet>

#include <optional>

namespace {

namespace gate = vendrel::gate;
namespace queries = vendrel::server::queries;
namespace servicerules = vendrel::server::servicerules;
using vendrel::RowPacket;
using vendrel::db::Connection;
using vendrel::server::FragmentRefused;

constexpr int kStockFamily = 2;
constexpr int kSummary = 0, kByBrand = 1, kByStore = 2, kByClass = 3, kBySubclass = 4;
const QString kCostRestriction = QStringLiteral("2702602");
const QString kDay = QStringLiteral("yyyy-MM-dd");

QDate dayOf(const QString &text)
{
    const QDate d = QDate::fromString(text.trimmed(), kDay);
    if (!d.isValid())
        throw FragmentRefused(QStringLiteral("not a day: ") + text.left(20));
    return d;
}

// ---------------------------------------------------------------- the summary

const QString kIn = QStringLiteral("a.inoutflag = '入库'");

// The period's sums per goods over movements of alias a: in (iq, ia) and out (oq, oa)
// within the period, where inPeriod tells a movement of it.
QString periodSums(const QString &inPeriod)
{
    return QStringLiteral("sum(case when %1 and %2 then a.qty else 0 end) as iq, "
                          "sum(case when %1 and %2 then a.amount else 0 end) as ia, "
                          "sum(case when %1 and not (%2) then a.qty else 0 end) as oq, "
                          "sum(case when %1 and not (%2) then a.amount else 0 end) as oa")
        .arg(inPeriod, kIn);
}

QString signedSum(const QString &column, const QString &when)
{
    return QStringLiteral("sum(case when %1 then (case when %2 then a.%3 else -a.%3 end) else 0 end)")
        .arg(when, kIn, column);
}

// The summed figures per goods (goodsid, sq, sa, iq, ia, oq, oa) from every movement up
// to the period's end: the opening ones are the sums of those before it.
QString summedFromMovements(const vendrel::db::Dialect &d, const QString &scope, const gate::Fragment &kept,
                            const QDate &first, const QDate &last)
{
    const QString before = QStringLiteral("a.billdate < '%1'").arg(first.toString(kDay));
    return QStringLiteral("select a.goodsid, %1 as sq, %2 as sa, %3 from ")
               .arg(signedSum(QStringLiteral("qty"), before), signedSum(QStringLiteral("amount"), before),
                    periodSums(QStringLiteral("not (%1)").arg(before))) +
           queries::stockMovements(d, true) + QStringLiteral(" where ") +
           queries::beforeDay(QStringLiteral("a.billdate"), last.addDays(1)) + QStringLiteral(" and ") + scope +
           kept.andClause() + QStringLiteral(" group by a.goodsid");
}

// The same from the journal's totals of each goods and store less its movements from the
// period's first day on, which are all this reads of the journal: the totals are every
// movement's, the opening figures what they were before. A goods and store has a row
// when it moved up to the period's end: in it, or before it (more lines in its totals
// than since). The movements condition (whole) and the scope name only what a goods and
// store keeps for all its movements.
QString summedFromTotals(const vendrel::db::Dialect &d, const QString &scope, const gate::Fragment &whole,
                         const QDate &first, const QDate &last)
{
    const queries::Periods since = {{first, QDate()}, {}};
    const QString inPeriod = queries::beforeDay(QStringLiteral("a.billdate"), last.addDays(1));
    const QString later =
        QStringLiteral("select a.goodsid, a.storeid, %1 as lq, %2 as la, %3, "
                       "sum(case when %4 then 1 else 0 end) as n, count(*) as ln from ")
            .arg(signedSum(QStringLiteral("qty"), QStringLiteral("1 = 1")),
                 signedSum(QStringLiteral("amount"), QStringLiteral("1 = 1")), periodSums(inPeriod), inPeriod) +
        queries::stockMovements(d, true, since) + QStringLiteral(" where ") + scope + whole.andClause() +
        QStringLiteral(" group by a.goodsid, a.storeid");
    const QString totals = QStringLiteral("select a.goodsid, a.storeid, a.qty, a.amount, a.lines from (select "
                                          "t.goodsid, t.storeid, s.typeflag, t.qty, t.amount, t.lines from "
                                          "st_stocktotal t join aa_store s on s.storeid = t.storeid) a where ") +
                           scope + whole.andClause();
    return QStringLiteral("select t.goodsid, sum(t.qty - coalesce(l.lq, 0)) as sq, "
                          "sum(t.amount - coalesce(l.la, 0)) as sa, sum(coalesce(l.iq, 0)) as iq, "
                          "sum(coalesce(l.ia, 0)) as ia, sum(coalesce(l.oq, 0)) as oq, sum(coalesce(l.oa, 0)) as oa "
                          "from (") +
           totals + QStringLiteral(") t left join (") + later +
           QStringLiteral(") l on l.goodsid = t.goodsid and l.storeid = t.storeid group by t.goodsid having "
                          "max(case when coalesce(l.n, 0) > 0 or t.lines > coalesce(l.ln, 0) then 1 else 0 end) = 1");
}

// The movements condition when it and the operator's scope keep or leave every movement
// of a goods and store alike: it names only the goods, the store and the store's kind
// (a store's kind is fixed), and the scope is none or the operator's stores, never his
// own bills or his departments'. Nothing otherwise.
std::optional<gate::Fragment> wholeRowsCondition(const gate::Gate &g, const queries::Viewer &viewer,
                                                 const queries::Entry &moves, const QString &condition)
{
    for (const queries::DataScope &s : moves.scopes)
        if (viewer.has(s.kind)) {
            if (s.kind != queries::ScopeKind::Stores)
                return std::nullopt;
            break;
        }
    gate::Scope wholeRows;
    wholeRows.append({QStringLiteral("a"),
                      QString(),
                      {{QStringLiteral("goodsid"), gate::ValueType::Integer},
                       {QStringLiteral("storeid"), gate::ValueType::Integer},
                       {QStringLiteral("typeflag"), gate::ValueType::Integer}}});
    try {
        return queries::reportCondition(g, viewer, condition, wholeRows);
    } catch (const FragmentRefused &) {
        return std::nullopt;
    }
}

RowPacket stockSummary(Connection &db, const gate::Gate &g, const servicerules::ReportRequest &q)
{
    queries::Entry moves;
    moves.number = kSummary;
    moves.where = QStringLiteral("1 = 1");
    moves.scopes = queries::stockMovementScopes();
    moves.masked = {{kCostRestriction,
                     {QStringLiteral("by_start_amt"), QStringLiteral("by_curin_amt"), QStringLiteral("by_curout_amt"),
                      QStringLiteral("by_end_amt"), QStringLiteral("amount"), QStringLiteral("costprice")}}};
    const queries::Viewer viewer = queries::reportViewer(db, moves, q);
    const QStringList masked = queries::maskedFor(moves, viewer);
    if (queries::namesMasked(masked, q.condition1) || queries::namesMasked(masked, q.condition2))
        throw FragmentRefused(QStringLiteral("condition refused: it names a withheld column"));
    gate::Scope movementScope, goodsScope;
    movementScope.append({QStringLiteral("a"), QString(), queries::stockMovementColumns()});
    goodsScope.append({QStringLiteral("a"), QStringLiteral("aa_goods"), {}});
    const gate::Fragment kept = queries::reportCondition(g, viewer, q.condition2, movementScope);
    const gate::Fragment goods = queries::reportCondition(g, viewer, q.condition1, goodsScope);
    const QDate first = dayOf(q.dateFrom), last = dayOf(q.dateTo);
    if (last < first)
        throw FragmentRefused(QStringLiteral("the range runs backwards"));

    const queries::Entry scoped = queries::forOperator(moves, viewer);
    const std::optional<gate::Fragment> whole = wholeRowsCondition(g, viewer, moves, q.condition2);
    const QString inner = whole ? summedFromTotals(db.dialect(), scoped.where, *whole, first, last)
                                : summedFromMovements(db.dialect(), scoped.where, kept, first, last);
    const QVariantList keptParams = whole ? whole->params + whole->params : kept.params;
    // Quantities to their 2 places and values to their 4: on SQLite the sums are binary
    // fractions, and a difference of large ones (the totals less the period's movements,
    // movements that cancel) keeps what their size leaves, more than the binary noise the
    // report takes off a figure by its own size (report_figures.h): an opening of nothing
    // came at -0.0000000000004547, one of 1.005 at 1.0050000000001, a cent more as shown.
    RowPacket rows = db.query(
        QStringLiteral(
            "select a.goodsid as by_id, a.tablecode as by_name, a.name as by_goodsname, "
            "a.goodsmodal as by_goodsmodal, u.name as by_goodsunit, round(m.sq, 2) as by_start_qty, "
            "round(m.sa, 4) as by_start_amt, round(m.iq, 2) as by_curin_qty, round(m.ia, 4) as by_curin_amt, "
            "round(m.oq, 2) as by_curout_qty, round(m.oa, 4) as by_curout_amt, "
            "round(m.sq + m.iq - m.oq, 2) as by_end_qty, round(m.sa + m.ia - m.oa, 4) as by_end_amt "
            "from (") +
            inner +
            QStringLiteral(") m join aa_goods a on a.goodsid = m.goodsid left join aa_unit u on u.unitid = a.unitid "
                           "where 1 = 1") +
            goods.andClause() + QStringLiteral(" order by a.tablecode, a.goodsid"),
        keptParams + goods.params);
    queries::maskRows(masked, rows);
    return rows;
}

// ---------------------------------------------------------------- the distribution

queries::Entry storeRows(int number)
{
    queries::Entry e;
    e.number = number;
    e.where = QStringLiteral("b.stock <> 0");
    e.scopes = {{queries::ScopeKind::Stores, QStringLiteral("exists (select 1 from aa_staffstore x where "
                                                            "x.storeid = b.storeid and x.staffid = {op})")}};
    e.masked = {{kCostRestriction, {QStringLiteral("by_amt"), QStringLiteral("costprice")}}};
    return e;
}

const QString kStoreRows = QStringLiteral("aa_partstore b join aa_store s on s.storeid = b.storeid "
                                          "join aa_goods g on g.goodsid = b.goodsid");

// The value of a store row as the ledger's journal booked it (its totals, st_stocktotal),
// which the stock summary closes with and the last unit to leave takes out: the stock
// times the store's cost, rounded to four places, may stand a cent or more apart from
// it (1 at 1 and 299 at 2 hold 599 at 1.9967, which 300 times make 599.01). A store row
// the journal never booked (none is) keeps stock times cost.
const QString kStoreValues =
    QStringLiteral(" left join st_stocktotal v on v.goodsid = b.goodsid and v.storeid = b.storeid");

QList<gate::Relation> storeRelations()
{
    return {{QStringLiteral("b"), QStringLiteral("aa_partstore"), {}},
            {QStringLiteral("s"), QStringLiteral("aa_store"), {}},
            {QStringLiteral("g"), QStringLiteral("aa_goods"), {}}};
}

// A group's key, name and joins.
struct Spread {
    int number;
    QString key, name, joins;
};

const Spread kSpreads[] = {
    {kByBrand, QStringLiteral("r.brandid"), QStringLiteral("r.name"),
     QStringLiteral(" left join aa_brand r on r.brandid = g.brandid")},
    {kByClass, QStringLiteral("z.goodstypeid"), QStringLiteral("z.name"),
     QStringLiteral(" left join aa_goodstype y on y.goodstypeid = g.goodstypeid "
                    "left join aa_goodstype z on z.levelcode = substr(y.levelcode, 1, 3)")},
    {kBySubclass, QStringLiteral("z.goodstypeid"), QStringLiteral("z.name"),
     QStringLiteral(" left join aa_goodstype z on z.goodstypeid = g.goodstypeid")},
};

RowPacket spreadReport(Connection &db, const gate::Gate &g, const servicerules::ReportRequest &q, const Spread &s)
{
    return queries::runTradeReport(
        db, g, q,
        {.bills = storeRows(s.number),
         .relations = storeRelations(),
         .select = QStringLiteral("%1 as by_id, %2 as by_name, "
                                  "sum(case when s.typeflag = 0 then b.stock else 0 end) as by_goodstock, "
                                  "sum(case when s.typeflag = 0 then coalesce(v.amount, b.stock * b.costprice) "
                                  "else 0 end) as by_amt, "
                                  "sum(case when s.typeflag = 1 then b.stock else 0 end) as by_wastestock")
                       .arg(s.key, s.name),
         .from = kStoreRows + kStoreValues + s.joins,
         // Goods of no group come last on both backends.
         .tail = QStringLiteral(" group by %1, %2 order by case when %2 is null then 1 else 0 end, %2, %1")
                     .arg(s.key, s.name)});
}

struct Store {
    qint64 id;
    QString name;
};

// The stores that get a column, in the operator's scope.
QList<Store> columnStores(Connection &db, const servicerules::ReportRequest &q)
{
    QString only;
    if (!q.dateFrom.trimmed().isEmpty()) {
        bool ok = false;
        const qint64 id = q.dateFrom.trimmed().toLongLong(&ok);
        if (!ok || id <= 0)
            throw FragmentRefused(QStringLiteral("not a store: ") + q.dateFrom.left(20));
        only = QStringLiteral(" and b.storeid = %1").arg(id);
    }
    queries::Entry stores = storeRows(kByStore);
    stores.where = QStringLiteral("(b.useflag = 0 or exists (select 1 from aa_partstore p where p.storeid = b.storeid "
                                  "and p.stock <> 0))") +
                   only;
    const queries::Viewer viewer = queries::viewerOf(db, stores, q.operatorId, q.administrator, q.codes);
    const RowPacket rows = db.query(QStringLiteral("select b.storeid, b.name from aa_store b where ") +
                                    queries::forOperator(stores, viewer).where + QStringLiteral(" order by b.storeid"));
    QList<Store> out;
    QSet<QString> taken;
    for (const auto &r : rows.rows) {
        Store st{r.value(0).toLongLong(), r.value(1).toString()};
        if (taken.contains(st.name))
            st.name += QStringLiteral("(%1)").arg(st.id);
        taken.insert(st.name);
        out << st;
    }
    return out;
}

RowPacket storeReport(Connection &db, const gate::Gate &g, const servicerules::ReportRequest &q)
{
    const QList<Store> stores = columnStores(db, q);
    QString select = QStringLiteral("g.goodsid as by_id, g.tablecode as by_name, g.name as by_goodsname, "
                                    "g.goodsmodal as by_goodsmodal");
    QString inColumns;
    for (int i = 0; i < stores.size(); ++i) {
        select +=
            QStringLiteral(", sum(case when b.storeid = %1 then b.stock else 0 end) as st%2").arg(stores[i].id).arg(i);
        inColumns += (i ? QStringLiteral(", ") : QString()) + QString::number(stores[i].id);
    }
    queries::Entry rows = storeRows(kByStore);
    rows.where += QStringLiteral(" and b.storeid in (%1)").arg(stores.isEmpty() ? QStringLiteral("0") : inColumns);
    RowPacket out = queries::runTradeReport(db, g, q,
                                            {.bills = rows,
                                             .relations = storeRelations(),
                                             .select = select,
                                             .from = kStoreRows,
                                             .tail = QStringLiteral(" group by g.goodsid, g.tablecode, g.name, "
                                                                    "g.goodsmodal order by g.tablecode, g.goodsid")});
    // The store columns are named by their stores, which are no SQL names.
    for (int i = 0; i < stores.size(); ++i)
        if (const int f = out.fieldIndex(QStringLiteral("st%1").arg(i)); f >= 0)
            out.fields[f].name = stores[i].name;
    return out;
}

const bool registered = [] {
    servicerules::setReport(kStockFamily, kSummary, stockSummary);
    servicerules::setReport(kStockFamily, kByStore, storeReport);
    for (const Spread &s : kSpreads)
        servicerules::setReport(kStockFamily, s.number,
                                [s](Connection &db, const gate::Gate &g, const servicerules::ReportRequest &q) {
                                    return spreadReport(db, g, q, s);
                                });
    return true;
}();

} // namespace
