// SPDX-License-Identifier: GPL-3.0-or-later
// The cash reports (RE_AllReport family 3) over the cash bills (ac_cash, alias a, the
// partner d): received and paid per day (0, by bill date, the days as [2] .. [3]) and
// per month (1, the month texts), the receipts or payments per partner, department,
// settlement method or account (2 to 5), the bills one row each (6), and the income and
// expense journal with its account balance (11). The settlement lines of one bill are
// query 45 (server/queries/cash.cpp), read from ac_cashdetail and the open items.
//
// Business rules:
// - Only audited bills count (billstate 1): a bill moves money and settles its items
//   at its audit. Offset bills (hedgingflag 1) count unless the client's condition
//   leaves them out.
// - A receipt (billtype 0) counts aramount as receivable (应收), discamount as discount and
//   factaramount as received (实收); a payment (billtype 1) apamount, discamount and
//   factapamount. by_total_amt is received minus paid.
// - The client's conditions pass the gate against a (ac_cash) and d (aa_company); the
//   journal's first condition also against aa, the bills that make up the balance.
// - The operator's data scope is the cash bill list's (query 46): under 2700202 the bills
//   whose salesman he is, bound to departments the bills of those departments; none for
//   administrators. The journal's balance is made of the bills of his scope only.
// - A non-administrator reads receipts or payments in the summaries (2 to 5) and the
//   bill rows (6) only with a right of a window that shows that direction (the receipt
//   windows, the payment windows; for 6 also the day and month reports), whatever the
//   condition names.
// - The day report takes "yyyy-mm-dd" days, both included; the month report the month
//   texts of the first month and of the month after the last (20135 is May 2013), the
//   bound excluded. A bound that is no day or month, or a range that runs backwards, is
//   refused before anything is read.
// - Summary rows carry by_id, the group's id (0 for bills without one), and by_name;
//   they are ordered by name. Bill rows (6) carry by_id, the bill's cashid, and are
//   ordered by bill date and bill.
// - The journal (11) lists the bills of its second condition in audit order (audit time,
//   then bill) with by_billtype 收款单 or 付款单; by_balance is what the bills of its first
//   condition received less paid, up to and including the row in that order. Where that
//   condition names only the account and the offset flag (and upper bounds of the audit
//   day past the first row's) and the operator has no scope, the balance before the first
//   row is the cash bills' totals (ac_cashtotal, kept by the open-item ledger) of the
//   months before that row's and the bills of its month before it, so that a journal of
//   a recent period reads none of the years before; any other condition or scope sums
//   the bills before the row. Its reads are those of one moment (a read-only
//   transaction): what another clerk audits or takes back meanwhile is in none of them.
#include "report_ranges.h"
#include "trade_reports.h"

#include "platform/db/transaction.h"

#include <QDate>
#include <QRegularExpression>

#include <algorithm>
#include <optional>

namespace {

namespace gate = vendrel::gate;
namespace queries = vendrel::server::queries;
namespace servicerules = vendrel::server::servicerules;
using vendrel::FieldType;
using vendrel::RowPacket;
using vendrel::db::Connection;

constexpr int kFamily = 3;

const QString kShould = QStringLiteral("case when a.billtype = 0 then a.aramount else a.apamount end");
const QString kFact = QStringLiteral("case when a.billtype = 0 then a.factaramount else a.factapamount end");

// The bills of every report, with the partner d.
const QString kBills = QStringLiteral("ac_cash a left join aa_company d on d.companyid = a.companyid");

QString daySums()
{
    return QStringLiteral("sum(case when a.billtype = 0 then a.aramount else 0 end) as by_in_should, "
                          "sum(case when a.billtype = 0 then a.discamount else 0 end) as by_in_disc, "
                          "sum(case when a.billtype = 0 then a.factaramount else 0 end) as by_in_fact, "
                          "sum(case when a.billtype = 0 then 0 else a.apamount end) as by_out_should, "
                          "sum(case when a.billtype = 0 then 0 else a.discamount end) as by_out_disc, "
                          "sum(case when a.billtype = 0 then 0 else a.factapamount end) as by_out_fact, "
                          "sum(case when a.billtype = 0 then a.factaramount else -a.factapamount end) as by_total_amt");
}

QString billSums()
{
    return QStringLiteral("sum(%1) as by_inout_should, sum(a.discamount) as by_inout_disc, sum(%2) as by_inout_fact")
        .arg(kShould, kFact);
}

// A bill's names: kind (by its chargetype), maker, auditor, method, account, invoice
// kind, item, department and salesman.
const QString kNames =
    QStringLiteral("left join aa_staff o on o.staffid = a.opid left join aa_staff e on e.staffid = a.empid "
                   "left join aa_chargetype t on t.chargetypeid = a.chargetypeid "
                   "left join aa_chargeaccount ac on ac.chargeaccountid = a.chargeaccountid "
                   "left join aa_invoice iv on iv.invoiceid = a.invoiceid "
                   "left join aa_chargeitem it on it.chargeitemid = a.chargeitemid "
                   "left join aa_department dp on dp.departmentid = a.departmentid "
                   "left join aa_staff sm on sm.staffid = a.salesmanid");

QString billColumns(const QString &kind)
{
    return QStringLiteral("a.cashid as by_id, a.billtype, %1 as by_billtype, a.billcode, a.billdate, o.name as by_op, "
                          "d.name as by_company, %2 as by_inout_should, a.discamount as by_inout_disc, "
                          "%3 as by_inout_fact, t.name as by_chargetype, ac.name as by_chargeaccount, "
                          "iv.name as by_invoice, a.invoiceno, a.checkno, a.docno, it.name as by_chargeitem, "
                          "dp.name as by_department, sm.name as by_salesman, a.empdate, e.name as by_emp, a.remark")
        .arg(kind, kShould, kFact);
}

QString kindCaption()
{
    return QStringLiteral("case a.chargetype when 0 then '应收款' when 1 then '预收款' when 2 then '其它收款' "
                          "when 3 then '应付款' when 4 then '预付款' when 5 then '其它付款' when 6 then '转账收款' "
                          "when 7 then '转账付款' else '' end");
}

// The dates of a bill that a client's condition may hold to days, each with an index.
const QStringList kDates = {QStringLiteral("a.billdate"), QStringLiteral("a.empdate")};

enum class Shape { Day, Month, Group, Bills };

struct Report {
    int number;
    Shape shape;
    // Group reports: the group's id on a, and the table and key of its name.
    const char *groupColumn = nullptr;
    const char *groupTable = nullptr;
    const char *groupKey = nullptr;
};

const Report kReports[] = {
    {0, Shape::Day},
    {1, Shape::Month},
    {2, Shape::Group, "companyid", "aa_company", "companyid"},
    {3, Shape::Group, "departmentid", "aa_department", "departmentid"},
    {4, Shape::Group, "chargetypeid", "aa_chargetype", "chargetypeid"},
    {5, Shape::Group, "chargeaccountid", "aa_chargeaccount", "chargeaccountid"},
    {6, Shape::Bills},
};

// The directions a group or bill report shows the operator: receipts (billtype 0) with
// a right of the windows that show them, payments (1) likewise. The summaries (2 to 5)
// are the receipt and the payment summary's; the bills (6) are also those of the
// detail lists and of the day and month reports' 明细, which show both. The client's
// condition names the direction as its window chose it; a crafted one naming the
// other direction, or none, reads only what the operator's windows show him.
struct DirectionRights {
    int billtype;
    QStringList groups, bills;
};
const DirectionRights kDirections[] = {
    {0,
     {QStringLiteral("2505402")},
     {QStringLiteral("2505502"), QStringLiteral("2505402"), QStringLiteral("2505202"), QStringLiteral("2505302")}},
    {1,
     {QStringLiteral("2505602")},
     {QStringLiteral("2505702"), QStringLiteral("2505602"), QStringLiteral("2505202"), QStringLiteral("2505302")}},
};

QString directionScope(const Report &r, const servicerules::ReportRequest &q)
{
    if (q.administrator || (r.shape != Shape::Group && r.shape != Shape::Bills))
        return QString();
    QStringList shown;
    for (const DirectionRights &d : kDirections) {
        const QStringList &codes = r.shape == Shape::Group ? d.groups : d.bills;
        if (std::any_of(codes.begin(), codes.end(), [&](const QString &c) { return q.codes.contains(c); }))
            shown << QString::number(d.billtype);
    }
    if (shown.size() == int(std::size(kDirections)))
        return QString();
    return shown.isEmpty() ? QStringLiteral(" and 1 = 0")
                           : QStringLiteral(" and a.billtype in (%1)").arg(shown.join(QLatin1Char(',')));
}

// The audited bills, and for a day or month report those of its range (the bounds are
// days the server made, written as literals). The range is written twice: on the bill
// date itself, which the database reads through its index instead of the day text of
// every bill of the account set, and on the day text, which decides. The other reports
// bound the bill and the audit dates by the days their condition holds them to.
QString whereOf(Connection &db, const Report &r, const servicerules::ReportRequest &q)
{
    const QString audited = QStringLiteral("a.billstate = 1");
    if (r.shape != Shape::Day && r.shape != Shape::Month)
        return audited + directionScope(r, q) + queries::conditionBounds(q.condition1, kDates);
    const bool days = r.shape == Shape::Day;
    const QDate first = days ? queries::reportDay(q.dateFrom) : queries::reportMonth(q.dateFrom);
    const QDate bound = days ? queries::reportDay(q.dateTo).addDays(1) : queries::reportMonth(q.dateTo);
    const QString day = db.dialect().formatDate(QStringLiteral("a.billdate"), 23);
    return audited + QStringLiteral(" and ") + queries::rangeCondition(QStringLiteral("a.billdate"), first, bound) +
           QStringLiteral(" and ") + queries::rangeCondition(day, first, bound);
}

QList<gate::Relation> billRelations()
{
    return {{QStringLiteral("a"), QStringLiteral("ac_cash"), {}},
            {QStringLiteral("d"), QStringLiteral("aa_company"), {}}};
}

queries::TradeReport reportOf(Connection &db, const Report &r, const servicerules::ReportRequest &q)
{
    queries::TradeReport t;
    t.bills.number = r.number;
    t.bills.where = whereOf(db, r, q);
    t.bills.scopes = queries::orderScopes();
    t.relations = billRelations();
    t.from = kBills;
    const auto &d = db.dialect();
    const QString day = d.formatDate(QStringLiteral("a.billdate"), 23);
    switch (r.shape) {
    case Shape::Day:
        queries::summaryByDay(t, day, daySums());
        break;
    case Shape::Month:
        queries::summaryByMonth(t, d, day, daySums());
        break;
    case Shape::Group:
        queries::summaryByGroup(t, QStringLiteral("a.") + QString::fromLatin1(r.groupColumn),
                                QString::fromLatin1(r.groupTable), QString::fromLatin1(r.groupKey), billSums());
        break;
    case Shape::Bills:
        t.from += QLatin1Char(' ') + kNames;
        t.select = billColumns(kindCaption());
        t.tail = QStringLiteral(" order by a.billdate, a.cashid");
        break;
    }
    return t;
}

const bool registered = queries::registerReports(
    kFamily, kReports, [](Connection &db, const gate::Gate &g, const servicerules::ReportRequest &q, const Report &r) {
        return queries::runTradeReport(db, g, q, reportOf(db, r, q));
    });

// ------------------------------------------------------------------ the journal (11)

const QString kAuditKey = QStringLiteral("by_auditkey");

// The money of a bill in cents: received is positive, paid negative.
qint64 centsOf(const QVariant &v) { return qRound64(v.toDouble() * 100); }

// The journal's balance condition where it and the operator's scope keep or leave every
// bill of an account and offset flag alike, so that the cash bills' totals (ac_cashtotal)
// give its sums: no scope (his own bills or his departments' are no whole accounts),
// and a condition that names only the account and the offset flag besides upper bounds
// of the audit day ("convert(varchar,aa.empdate,23)<='2026-06-30'") that every bill
// audited up to the day of firstKey (the first row's audit time) meets. Those bounds are
// taken out of the condition and keep out the bills without an audit time (audited is
// set then); they are joined to the rest by a top-level "and" only, in a condition with
// no "or" and no "not". Nothing otherwise.
struct WholeAccounts {
    gate::Fragment fragment;
    bool audited = false;
};

std::optional<WholeAccounts> wholeAccounts(const gate::Gate &g, const queries::Viewer &viewer,
                                           const queries::Entry &bills, const QString &condition,
                                           const QString &firstKey)
{
    for (const queries::DataScope &s : bills.scopes)
        if (viewer.has(s.kind))
            return std::nullopt;
    const QDate firstDay = QDate::fromString(firstKey.left(10), QStringLiteral("yyyy-MM-dd"));
    if (!firstDay.isValid())
        return std::nullopt;
    static const QRegularExpression bound(
        QStringLiteral(
            "(?:^\\s*|\\s+)and\\s+convert\\s*\\(\\s*varchar\\s*,\\s*aa?\\.empdate\\s*,\\s*23\\s*\\)\\s*(<=?)\\s*"
            "'(\\d{4}-\\d{2}-\\d{2})'(?=\\s+and\\s|\\s*$)"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression quoted(QStringLiteral("'[^']*'"));
    static const QRegularExpression joins(QStringLiteral("\\b(or|not)\\b"), QRegularExpression::CaseInsensitiveOption);
    WholeAccounts out;
    QString rest = condition;
    for (QRegularExpressionMatch m = bound.match(rest); m.hasMatch(); m = bound.match(rest)) {
        const QDate day = QDate::fromString(m.captured(2), QStringLiteral("yyyy-MM-dd"));
        const QStringView before = QStringView(rest).left(m.capturedStart());
        if (!day.isValid() || (m.captured(1) == QLatin1String("<") ? day <= firstDay : day < firstDay) ||
            before.count(QLatin1Char('(')) != before.count(QLatin1Char(')')))
            return std::nullopt;
        rest.remove(m.capturedStart(), m.capturedLength());
        out.audited = true;
    }
    if (out.audited && QString(condition).replace(quoted, QString()).contains(joins))
        return std::nullopt;
    gate::Scope accounts;
    for (const char *alias : {"a", "aa"})
        accounts.append({QString::fromLatin1(alias),
                         QString(),
                         {{QStringLiteral("chargeaccountid"), gate::ValueType::Integer},
                          {QStringLiteral("hedgingflag"), gate::ValueType::Integer}}});
    try {
        out.fragment = queries::reportCondition(g, viewer, rest, accounts);
    } catch (const std::exception &) {
        return std::nullopt;
    }
    return out;
}

RowPacket journal(Connection &db, const gate::Gate &g, const servicerules::ReportRequest &q)
{
    // The rows, the totals and the bills of the balance are read at one moment: an audit
    // taken back by another clerk between two of the reads would list the bill over a
    // balance that leaves it out.
    const vendrel::db::OneMoment oneMoment(db);
    queries::Entry bills;
    bills.number = 11;
    bills.where = QStringLiteral("a.billstate = 1");
    bills.scopes = queries::orderScopes();
    const queries::Viewer viewer = queries::reportViewer(db, bills, q);
    const QString where = queries::forOperator(bills, viewer).where;

    const gate::Scope listed = billRelations();
    gate::Scope balanced = listed;
    balanced.append({QStringLiteral("aa"), QStringLiteral("ac_cash"), {}});
    const gate::Fragment rows = queries::reportCondition(g, viewer, q.condition2, listed, "second condition");
    // The days of the rows bound their read by the dates' indexes.
    const QString rowDays = queries::conditionBounds(q.condition2, kDates);
    const gate::Fragment balance = queries::reportCondition(g, viewer, q.condition1, balanced);

    // The order of both reads and of the walk below: the audit time as text, a bill
    // without one first on both backends, then the bill.
    const QString key =
        QStringLiteral("coalesce(%1, '')").arg(db.dialect().formatDate(QStringLiteral("a.empdate"), 20));
    RowPacket out =
        db.query(QStringLiteral("select ") +
                     billColumns(QStringLiteral("case when a.billtype = 0 then '收款单' else '付款单' end")) +
                     QStringLiteral(", 0 as by_balance, %1 as %2 from ").arg(key, kAuditKey) + kBills +
                     QLatin1Char(' ') + kNames + QStringLiteral(" where ") + where + rows.andClause() + rowDays +
                     QStringLiteral(" order by %1, a.cashid").arg(key),
                 rows.params);
    const int keyField = out.fieldIndex(kAuditKey);
    const int idField = out.fieldIndex(QStringLiteral("by_id"));
    const int balanceField = out.fieldIndex(QStringLiteral("by_balance"));
    out.fields[balanceField].type = FieldType::Decimal;
    if (out.rows.isEmpty()) {
        out.removeField(keyField);
        return out;
    }

    // The bills of the balance (aa, and a the same bill) in the same order: those before
    // the first row summed at once, then one by one only up to the last row, so that a
    // month's journal does not read every bill of the years before it. The days its
    // condition holds the bills to (the audit days up to the last, as the journal sends
    // them) bound both reads by the dates' indexes: the bills audited after the period
    // are not read either.
    const QString amount = QStringLiteral("case when a.billtype = 0 then a.factaramount else -a.factapamount end");
    const QString balanceFrom =
        QStringLiteral(" from ac_cash aa join ac_cash a on a.cashid = aa.cashid "
                       "left join aa_company d on d.companyid = a.companyid where ") +
        where + balance.andClause() +
        queries::conditionBounds(q.condition1, {QStringLiteral("aa.billdate"), QStringLiteral("aa.empdate")}) +
        queries::conditionBounds(q.condition1, kDates);
    const auto boundOf = [&](const QVector<QVariant> &row) {
        return QVariantList{row[keyField].toString(), row[keyField].toString(), row[idField].toLongLong()};
    };
    const QVariantList first = boundOf(out.rows.first()), last = boundOf(out.rows.last());
    const QString beforeFirst = QStringLiteral(" and (%1 < ? or (%1 = ? and a.cashid < ?))").arg(key);
    const QString fromFirst = QStringLiteral(" and (%1 > ? or (%1 = ? and a.cashid >= ?))").arg(key);
    const QString upToLast = QStringLiteral(" and (%1 < ? or (%1 = ? and a.cashid <= ?))").arg(key);
    const QString openingSum = QStringLiteral("select coalesce(sum(round(%1 * 100)), 0) as cents").arg(amount);
    const QString firstKey = first.first().toString(), lastKey = last.first().toString();
    qint64 cents = 0;
    if (const auto whole = wholeAccounts(g, viewer, bills, q.condition1, firstKey)) {
        // The totals of the months before the first row's, and its month's bills before it.
        const QString month = firstKey.left(7);
        const RowPacket kept = db.query(
            QStringLiteral("select coalesce(sum(round(a.amount * 100)), 0) from ac_cashtotal a join ac_cashtotal aa on "
                           "aa.chargeaccountid = a.chargeaccountid and aa.hedgingflag = a.hedgingflag and "
                           "aa.month = a.month where a.month < ?") +
                (whole->audited ? QStringLiteral(" and a.month <> ''") : QString()) + whole->fragment.andClause(),
            QVariantList{month} + whole->fragment.params);
        const queries::ConditionDays fromMonth = {
            QDate::fromString(month + QStringLiteral("-01"), QStringLiteral("yyyy-MM-dd")),
            QDate::fromString(firstKey.left(10), QStringLiteral("yyyy-MM-dd")).addDays(1)};
        const RowPacket since = db.query(openingSum + balanceFrom + beforeFirst +
                                             queries::daysBound(QStringLiteral("aa.empdate"), fromMonth) +
                                             queries::daysBound(QStringLiteral("a.empdate"), fromMonth),
                                         balance.params + first);
        cents = qRound64(kept.rows.value(0).value(0).toDouble()) + qRound64(since.rows.value(0).value(0).toDouble());
    } else {
        const RowPacket sum = db.query(openingSum + balanceFrom + beforeFirst, balance.params + first);
        cents = sum.rows.isEmpty() ? 0 : qRound64(sum.rows.first().value(0).toDouble());
    }
    // The walk from the first row to the last reads the audit days between them by the
    // audit date's index (a bill without an audit time has none: no bound then).
    const QString walkedDays =
        firstKey.isEmpty() || lastKey.isEmpty()
            ? QString()
            : queries::daysBound(QStringLiteral("a.empdate"),
                                 {QDate::fromString(firstKey.left(10), QStringLiteral("yyyy-MM-dd")),
                                  QDate::fromString(lastKey.left(10), QStringLiteral("yyyy-MM-dd")).addDays(1)});
    const RowPacket parts =
        db.query(QStringLiteral("select a.cashid, %1 as k, %2 as amount").arg(key, amount) + balanceFrom + fromFirst +
                     upToLast + walkedDays + QStringLiteral(" order by %1, a.cashid").arg(key),
                 balance.params + first + last);

    const auto before = [](const QString &k1, qint64 id1, const QString &k2, qint64 id2) {
        return k1 < k2 || (k1 == k2 && id1 <= id2);
    };
    int next = 0;
    for (auto &row : out.rows) {
        const QString k = row[keyField].toString();
        const qint64 id = row[idField].toLongLong();
        while (next < parts.rows.size() &&
               before(parts.rows[next][1].toString(), parts.rows[next][0].toLongLong(), k, id))
            cents += centsOf(parts.rows[next++][2]);
        row[balanceField] = double(cents) / 100;
    }
    out.removeField(keyField);
    return out;
}

const bool journalRegistered = [] {
    servicerules::setReport(kFamily, 11, journal);
    return true;
}();

} // namespace
