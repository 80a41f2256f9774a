// SPDX-License-Identifier: GPL-3.0-or-later
// The ageing report, its detail and the reconciliation statement (RE_AllReport family
// 3, reports 7, 8 and 9) over the open-item ledger (ac_counteract, as
// server/core/openitems.h keeps it; docs/open-items.md).
//
// Business rules:
// - An item's open part is totalamount - referamount as the ledger holds it now; items
//   written off (baddebt) or settled (billstate 1) owe nothing, so the ageing report
//   and its detail leave them out, as the partners' ar and ap do. On a cut-off day the
//   ageing report and, given the day as [2], its detail take the settled part of that
//   day: the referamount less what audited cash bills dated after the day settled
//   (ac_cashdetail), so that an item settled since is open again by that much, and the
//   write-off of that day: an item written off after the day (baddebtdate) was still
//   owed on it. An item written off on the day or before, or before the ledger kept the
//   day of a write-off (none), is left out.
// - 7 ([2] the cut-off day "yyyy-mm-dd", [4] a partner's name or initials as typed,
//   its quotes doubled, or empty): one row per partner with open items dated on or
//   before the cut-off: by_id the partner (0, one row, for items whose partner is
//   empty or 0), by_name its code, by_company its name, the
//   receivable and payable totals (by_artotal, by_aptotal) and their split by the days
//   from the item's day to the cut-off: 0 to 30 (by_ar1, by_ap1), 31 to 60, 61 to 90,
//   91 to 180, 181 to 360, 361 to 720, 721 to 1095 and 1096 or more (by_ar8, by_ap8).
//   The name is bound as a parameter, never written into the statement, and matches in
//   either case, a %, _ or backslash as itself, on both backends. The rows are ordered by the
//   partner's code, a partner without one first on both backends.
// - 8 ([2] the cut-off day or empty, [4] a condition on the items, alias a, with
//   by_billdate the item's day "yyyy-mm-dd"; b its partner): the open items one by one,
//   by date.
// - 9 ([2] .. [3] the days, both included, [4] the partner's id, [5] 0 receivables or
//   1 payables): every item of the partner and side dated within the days, settled or
//   not. A backwards range answers no rows.
// - Every row of 8 and 9 carries billtype, chargetype and referbillid (the source the
//   client opens) and by_billtype, the caption of the source's kind.
// - The operator sees the items of the item lists (openitems::itemScopes()): under
//   2700202 those he made, bound to departments those of partners whose salesman works
//   in one of them; administrators every item.
// - A day, a partner or a side that is none is refused before anything is read.
#include "trade_reports.h"

#include "server/core/gatecache.h"
#include "server/core/openitems.h"

#include <QDate>

namespace {

namespace gate = vendrel::gate;
namespace openitems = vendrel::server::openitems;
namespace queries = vendrel::server::queries;
namespace servicerules = vendrel::server::servicerules;
using vendrel::RowPacket;
using vendrel::db::Connection;
using vendrel::server::FragmentRefused;

constexpr int kCashFamily = 3;
constexpr int kAgeing = 7, kAgeingItems = 8, kStatement = 9;
const QString kDayFormat = QStringLiteral("yyyy-MM-dd");

// The age buckets in days from the item's day to the cut-off (the last one open).
struct Bucket {
    int from, to;
};
constexpr Bucket kBuckets[] = {{0, 30}, {31, 60}, {61, 90}, {91, 180}, {181, 360}, {361, 720}, {721, 1095}, {1096, -1}};

QDate dayOf(const QString &text)
{
    const QDate d = QDate::fromString(text.trimmed(), kDayFormat);
    if (!d.isValid())
        throw FragmentRefused(QStringLiteral("not a day: ") + text.left(20));
    return d;
}

qint64 wholeNumberOf(const QString &text, const char *what)
{
    bool ok = false;
    const qint64 n = text.trimmed().toLongLong(&ok);
    if (!ok || n < 0)
        throw FragmentRefused(QStringLiteral("not a %1: ").arg(QString::fromLatin1(what)) + text.left(20));
    return n;
}

// Which items a report reads: those open on its day (the ageing report and its
// detail, which keep billstate 0 alone), or all of them (the statement).
enum class Reading { Open, All };

// The items (i) with their day, as the reports' relation a; b the partner, bs its
// salesman (the item lists' scope), o the item's maker. With a cut-off day the settled
// part, the state and the write-off are those of that day: what the audited cash bills
// dated after it settled is open again, and an item written off after it is not
// written off (one written off without a day stays so).
// Open reads only the items that may be open on the day, by indexes rather than every
// item of the years: those open now (billstate 0, which the ledger keeps while anything
// is open) and, with a cut-off day, those settled since by an audited cash bill dated
// after it; an item settled now that no such bill touched was settled on the day too.
QString itemsOf(Connection &db, Reading reading, const QDate &cutoff = QDate())
{
    const auto &d = db.dialect();
    QString settled = QStringLiteral("i.referamount"), state = QStringLiteral("i.billstate"),
            writtenOff = QStringLiteral("i.baddebt"), laterCash;
    if (cutoff.isValid()) {
        const QString day = cutoff.toString(kDayFormat);
        // Each bill's lines by the bill's index: PostgreSQL, which estimates a hash of every
        // settlement line of the years cheaper, reads them so only from a lateral
        // subquery it may not flatten (offset 0).
        const QString lines = d.isPostgres()
                                  ? QStringLiteral("cross join lateral (select x.counteractid from ac_cashdetail x "
                                                   "where x.cashid = c.cashid offset 0) cd where")
                                  : QStringLiteral("cross join ac_cashdetail cd where cd.cashid = c.cashid and");
        laterCash = QStringLiteral("select distinct cd.counteractid from ac_cash c %1 c.billstate = 1 and %2 > '%3'")
                        .arg(lines, d.formatDate(QStringLiteral("c.billdate"), 23), day) +
                    queries::daysBound(QStringLiteral("c.billdate"), {cutoff.addDays(1), QDate()});
        settled = QStringLiteral("(i.referamount - coalesce((select sum(cd.amount) from ac_cashdetail cd join ac_cash "
                                 "c on c.cashid = cd.cashid where cd.counteractid = i.counteractid and c.billstate = 1 "
                                 "and %1 > '%2'), 0))")
                      .arg(d.formatDate(QStringLiteral("c.billdate"), 23), day);
        state = QStringLiteral("case when i.totalamount = %1 then 1 else 0 end").arg(settled);
        writtenOff = QStringLiteral("case when i.baddebt <> 0 and (i.baddebtdate is null or %1 <= '%2') then 1 else 0 "
                                    "end")
                         .arg(d.formatDate(QStringLiteral("i.baddebtdate"), 23), day);
    }
    // The items open on the cut-off day are kept inside each part, in terms PostgreSQL
    // estimates (an inequality, a column's own value), and answered with the state and
    // write-off 0 that the reports' conditions then ask of them: asked of the computed
    // state and write-off (a comparison of an expression, which PostgreSQL rates at one in
    // two hundred, twice), it estimated one item for the thousands open and joined them to
    // their partners by a scan of every partner for each item.
    QString openOnTheDay;
    if (reading == Reading::Open && cutoff.isValid()) {
        openOnTheDay =
            QStringLiteral(" and i.totalamount <> %1 and (i.baddebt = 0 or %2 > '%3')")
                .arg(settled, d.formatDate(QStringLiteral("i.baddebtdate"), 23), cutoff.toString(kDayFormat));
        state = writtenOff = QStringLiteral("0");
    }
    const QString items = QStringLiteral("select i.counteractid, i.companyid, i.billtype, i.chargetype, i.referbillid, "
                                         "i.billcode, i.billdate, %1 as by_billdate, i.totalamount, %2 as referamount, "
                                         "i.payamount, %3 as billstate, %4 as baddebt, i.warndate, i.remark, i.opid "
                                         "from ")
                              .arg(d.formatDate(QStringLiteral("i.billdate"), 23), settled, state, writtenOff);
    QString read = items + QStringLiteral("ac_counteract i");
    if (reading == Reading::Open) {
        read += QStringLiteral(" where i.billstate = 0") + openOnTheDay;
        // The items the cash bills after the day settled, read from those bills (by their
        // date's index), which lead (SQLite keeps a cross join in its order): an index of
        // the partner that a condition names, or of the items a bill settles, would else
        // read all the partner's items, or every settlement, of the years.
        if (!laterCash.isEmpty())
            read += QStringLiteral(" union all ") + items + QStringLiteral("(") + laterCash +
                    QStringLiteral(") l cross join ac_counteract i where i.counteractid = l.counteractid and "
                                   "i.billstate <> 0") +
                    openOnTheDay;
    }
    return QStringLiteral("(") + read +
           QStringLiteral(") a left join aa_company b on b.companyid = a.companyid "
                          "left join aa_staff bs on bs.staffid = b.salesmanid left join aa_staff o on o.staffid = "
                          "a.opid");
}

// What a client's condition may name of the items.
QList<gate::Relation> itemRelations()
{
    using gate::ValueType;
    QList<gate::Column> columns;
    for (const char *c :
         {"counteractid", "companyid", "billtype", "chargetype", "referbillid", "billstate", "baddebt", "opid"})
        columns.append({QString::fromLatin1(c), ValueType::Integer});
    columns.append({QStringLiteral("billcode"), ValueType::Text, 50});
    columns.append({QStringLiteral("billdate"), ValueType::DateTime});
    columns.append({QStringLiteral("warndate"), ValueType::DateTime});
    columns.append({QStringLiteral("by_billdate"), ValueType::Text, 10});
    return {{QStringLiteral("a"), QString(), columns}, {QStringLiteral("b"), QStringLiteral("aa_company"), {}}};
}

queries::Entry itemsFor(int number, const QString &where)
{
    queries::Entry e;
    e.number = number;
    e.where = where;
    e.scopes = openitems::itemScopes();
    return e;
}

// 应收应付帐龄表: the partners' open items on the cut-off day, aged.
RowPacket ageingReport(Connection &db, const gate::Gate &g, const servicerules::ReportRequest &q)
{
    const QDate cutoff = dayOf(q.dateFrom);
    const QString day = QStringLiteral("a.by_billdate");
    const QString open = QStringLiteral("(a.totalamount - a.referamount)");
    QStringList sums = {
        QStringLiteral("coalesce(sum(case when a.billtype = 0 then %1 else 0 end), 0) as by_artotal").arg(open),
        QStringLiteral("coalesce(sum(case when a.billtype = 1 then %1 else 0 end), 0) as by_aptotal").arg(open)};
    for (int i = 0; i < int(std::size(kBuckets)); ++i) {
        const Bucket &b = kBuckets[i];
        QString within = QStringLiteral("%1 <= '%2'").arg(day, cutoff.addDays(-b.from).toString(kDayFormat));
        if (b.to >= 0)
            within += QStringLiteral(" and %1 >= '%2'").arg(day, cutoff.addDays(-b.to).toString(kDayFormat));
        for (int side = 0; side < 2; ++side)
            sums << QStringLiteral("coalesce(sum(case when a.billtype = %1 and %2 then %3 else 0 end), 0) as by_%4%5")
                        .arg(side)
                        .arg(within, open, side == 0 ? QStringLiteral("ar") : QStringLiteral("ap"))
                        .arg(i + 1);
    }
    QString where =
        QStringLiteral("a.billstate = 0 and a.baddebt = 0 and %1 <= '%2'").arg(day, cutoff.toString(kDayFormat));
    QVariantList params;
    // The name comes as the window typed it with its quotes doubled.
    const QString name = QString(q.condition1).replace(QStringLiteral("''"), QStringLiteral("'"));
    if (!name.isEmpty()) {
        // In either case, as SQLite's like matches it, on PostgreSQL too; a typed %, _ or
        // backslash finds itself, never any text.
        const QString like = queries::containsOperator(db.dialect());
        const QString pattern = queries::containsPattern(name);
        where += QStringLiteral(" and (b.name %1 or b.namecode %1)").arg(like);
        params << pattern << pattern;
    }
    const queries::Entry e = itemsFor(kAgeing, where);
    const queries::Viewer viewer = queries::viewerOf(db, e, q.operatorId, q.administrator, q.codes);
    // A partner without a code comes first on both backends, as SQLite sorts it.
    const QString order = queries::placeNulls(g, {{QStringLiteral("b"), QStringLiteral("aa_company")}},
                                              QStringLiteral("b.tablecode, coalesce(a.companyid, 0)"));
    return db.query(
        QStringLiteral("select coalesce(a.companyid, 0) as by_id, b.tablecode as by_name, b.name as by_company, ") +
            sums.join(QStringLiteral(", ")) + QStringLiteral(" from ") + itemsOf(db, Reading::Open, cutoff) +
            QStringLiteral(" where ") + queries::forOperator(e, viewer).where +
            QStringLiteral(" group by coalesce(a.companyid, 0), b.tablecode, b.name order by ") + order,
        params);
}

// The columns of an item row: the source, its kind's caption, the figures.
QString itemColumns(bool statement)
{
    const QString prefix = statement ? QStringLiteral("by_") : QString();
    return openitems::captionSql(QStringLiteral("a.chargetype")) +
           QStringLiteral(" as by_billtype, a.billcode as %1billcode, o.name as by_op, a.billdate as %1billdate, "
                          "a.totalamount as %1totalamount, a.referamount as %1referamount, "
                          "a.totalamount - a.referamount as by_shouldamount, a.billtype, a.chargetype, a.referbillid, "
                          "a.counteractid")
               .arg(prefix) +
           (statement ? QString() : QStringLiteral(", a.warndate"));
}

queries::TradeReport itemReport(Connection &db, int number, const QString &where, bool statement, Reading reading,
                                const QDate &cutoff = QDate())
{
    queries::TradeReport t;
    t.bills = itemsFor(number, where);
    t.relations = itemRelations();
    t.from = itemsOf(db, reading, cutoff);
    t.select = itemColumns(statement);
    t.tail = QStringLiteral(" order by a.billdate, a.counteractid");
    return t;
}

// The ageing report's detail: the open items of its condition, on the cut-off day
// when one is given.
RowPacket ageingItems(Connection &db, const gate::Gate &g, const servicerules::ReportRequest &q)
{
    const QDate cutoff = q.dateFrom.trimmed().isEmpty() ? QDate() : dayOf(q.dateFrom);
    return queries::runTradeReport(db, g, q,
                                   itemReport(db, kAgeingItems, QStringLiteral("a.billstate = 0 and a.baddebt = 0"),
                                              false, Reading::Open, cutoff));
}

// 应收应付对帐表: one partner's items of one side within the days.
RowPacket statement(Connection &db, const gate::Gate &g, const servicerules::ReportRequest &q)
{
    const QDate from = dayOf(q.dateFrom), to = dayOf(q.dateTo);
    const qint64 partner = wholeNumberOf(q.condition1, "partner");
    const qint64 side = wholeNumberOf(q.condition2, "side");
    if (side > 1)
        throw FragmentRefused(QStringLiteral("not a side: ") + q.condition2.left(20));
    // The days again on the date itself, which the index of the partner's items by side
    // and date reads, not all his items of the years.
    const QString where = QStringLiteral("a.companyid = %1 and a.billtype = %2 and a.by_billdate >= '%3' and "
                                         "a.by_billdate <= '%4'")
                              .arg(partner)
                              .arg(side)
                              .arg(from.toString(kDayFormat), to.toString(kDayFormat)) +
                          queries::daysBound(QStringLiteral("a.billdate"), {from, to.addDays(1)});
    servicerules::ReportRequest none = q;
    none.condition1.clear();
    return queries::runTradeReport(db, g, none, itemReport(db, kStatement, where, true, Reading::All));
}

const bool registered = [] {
    servicerules::setReport(kCashFamily, kAgeing, ageingReport);
    servicerules::setReport(kCashFamily, kAgeingItems, ageingItems);
    servicerules::setReport(kCashFamily, kStatement, statement);
    return true;
}();

} // namespace
