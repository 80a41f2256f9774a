// SPDX-License-Identifier: GPL-3.0-or-later
#include "server/procs/bill_versions.h"

#include "common/billversion.h"
#include "common/text.h"
#include "server/core/billregistry.h"

#include <limits>

namespace vendrel::server::bills {

// The list is built on the first call and lives until the program ends, so the references and
// pointers handed out from it stay valid. A table may stand under two kinds (ac_cash for cash
// kinds 0 and 1, st_applyallot for stock kinds 12 and 14), so code that walks the list to work on
// tables meets it twice.
const QList<VersionedHeader> &versionedHeaders()
{
    static const QList<VersionedHeader> headers{
        {Purchasing, 0, "pp_order", "orderid"},
        {Purchasing, 1, "pp_purchase", "purchaseid"},
        {Sales, 0, "ss_order", "orderid"},
        {Sales, 1, "ss_sale", "saleid"},
        {Sales, 2, "ss_checkaccount", "checkaccountid"},
        {Stock, 0, "st_inout", "inoutid"},
        {Stock, 1, "st_allot", "allotid"},
        {Stock, 2, "st_bal", "balid"},
        {Stock, 3, "st_discombin", "discombinid"},
        {Stock, 4, "st_disrecondition", "disreconditionid"},
        {Stock, 5, "st_adjust", "adjustid"},
        {Stock, 6, "st_wastemanage", "wastemanageid"},
        {Stock, 7, "st_shortstock", "shortstockid"},
        {Stock, 8, "st_draw", "drawid"},
        {Stock, 10, "st_assetsin", "assetsinid"},
        {Stock, 11, "st_assetsborrow", "assetsborrowid"},
        {Stock, 12, "st_applyallot", "applyallotid"},
        {Stock, 14, "st_applyallot", "applyallotid"},
        {Cash, 0, "ac_cash", "cashid"},
        {Cash, 1, "ac_cash", "cashid"},
        {Cash, 2, "ac_rebate", "rebateid"},
        {Engineering, 0, "ep_engineering", "engineeringid"},
        {Promotion, 0, "sp_promotionplan", "promotionplanid"},
        {Contracts, 0, "oa_draftcontract", "draftcontractid"},
        {Delivery, 0, "ex_express", "expressid", "printqty1"},
    };
    return headers;
}

// Family and kind must both match: stock kinds 9 and 13 have no entry and yield null, which
// callers have to test before use.
const VersionedHeader *versionedHeader(int family, int kind)
{
    for (const VersionedHeader &h : versionedHeaders())
        if (h.family == family && h.kind == kind)
            return &h;
    return nullptr;
}

const QList<VersionedHeader> &versionedOrders()
{
    // ep_engineering also stands in versionedHeaders under its bill family. A statement that
    // raises the version itself and the table's trigger still add one together, not two, because
    // the trigger acts only when the update left the version as it was.
    static const QList<VersionedHeader> orders{
        {-1, 0, "is_install", "installid"},
        {-1, 1, "rp_repair", "repairid"},
        {-1, 2, "ep_engineering", "engineeringid"},
    };
    return orders;
}

// Compares the kind alone, since every entry has family -1.
const VersionedHeader *versionedOrder(int kind)
{
    for (const VersionedHeader &h : versionedOrders())
        if (h.kind == kind)
            return &h;
    return nullptr;
}

const VersionedHeader &versionedWorkOrder()
{
    static const VersionedHeader work{-1, -1, "aa_workdetail", "workdetailid", "printqty"};
    return work;
}

const VersionedHeader &versionedDispatchLine()
{
    static const VersionedHeader line{-1, -1, "aa_dispatchdetail", "dispatchdetailid"};
    return line;
}

const QList<VersionedHeader> &updateRaised()
{
    // The appends go to a copy, so versionedOrders keeps its three entries. The delivery entry is
    // dereferenced unchecked: removing Delivery 0 from versionedHeaders would break this line.
    static const QList<VersionedHeader> records = QList<VersionedHeader>(versionedOrders())
                                                  << versionedWorkOrder() << *versionedHeader(Delivery, 0);
    return records;
}

// Creates the trigger without dropping one first, so the table must not yet have a trigger of this
// name.
void raiseOnEveryUpdate(db::Connection &db, const VersionedHeader &h)
{
    const QString table = QString::fromLatin1(h.table), key = QString::fromLatin1(h.key);
    const QString column = QString::fromLatin1(billversion::kColumn);
    if (db.dialect().isPostgres()) {
        // One function serves the triggers of all these tables, as only the column name is written
        // into it; "or replace" lets each call define it again. An update that leaves version 7
        // alone stores 8, while one that sets 8 itself keeps 8.
        db.exec(QStringLiteral("create or replace function aa_raisebillversion() returns trigger language plpgsql as "
                               "$f$ begin if new.%1 = old.%1 then new.%1 := old.%1 + 1; end if; return new; end $f$")
                    .arg(column));
        db.exec(QStringLiteral("create trigger %1_%2 before update on %1 for each row execute function "
                               "aa_raisebillversion()")
                    .arg(table, column));
        return;
    }
    // The trigger's own update sets the version, so it does not run again.
    db.exec(QStringLiteral("create trigger %1_%2 after update on %1 for each row when new.%2 = old.%2 begin "
                           "update %1 set %2 = old.%2 + 1 where %3 = new.%3; end")
                .arg(table, column, key));
}

const VersionedHeader &versionedSerialRow()
{
    static const VersionedHeader row{-1, -1, "ep_engineeringsn", "engineeringsnid"};
    return row;
}

const VersionedHeader &versionedSalaryRow()
{
    static const VersionedHeader row{-1, -1, "oa_salary", "salaryid"};
    return row;
}

const QList<VersionedHeader> &changeRaised()
{
    static const QList<VersionedHeader> records = QList<VersionedHeader>(updateRaised())
                                                  << versionedDispatchLine() << versionedSerialRow();
    return records;
}

QStringList unseenColumns(const VersionedHeader &h)
{
    QStringList out{QString::fromLatin1(billversion::kColumn)};
    if (h.printCount)
        out << QString::fromLatin1(h.printCount);
    return out;
}

namespace {

// The same table_column name that raiseOnEveryUpdate gives its trigger, so raiseOnChange replaces
// that one instead of adding a second, and unwatchedColumns finds it by name.
QString triggerName(const VersionedHeader &h)
{
    return QString::fromLatin1(h.table) + QLatin1Char('_') + QString::fromLatin1(billversion::kColumn);
}

// The term of one column in the SQLite trigger's condition, as unwatchedColumns finds it.
QString changedTerm(const QString &column)
{
    // Lower case because unwatchedColumns searches the trigger's text in lower case. The quotes
    // end the name, so a column is not taken as found inside a longer one. "is not" also tells a
    // null from a value, where "<>" would give null and miss the change.
    return QStringLiteral("new.\"%1\" is not old.\"%1\"").arg(column.toLower());
}

} // namespace

void raiseOnChange(db::Connection &db, const VersionedHeader &h)
{
    const QString table = QString::fromLatin1(h.table), key = QString::fromLatin1(h.key);
    const QString column = QString::fromLatin1(billversion::kColumn), name = triggerName(h);
    const QStringList unseen = unseenColumns(h);
    if (db.dialect().isPostgres()) {
        // The trigger's condition compares the row with what it was, in the executor: an
        // update that changes nothing calls no function. The whole rows compare column by
        // column with each type's equality (numbers by value, a null as null), and a
        // column added later is compared with the rest; a print count's change is weighed
        // as the rows less those columns as jsonb, only when it changed. (A column of a
        // type without equality, as json, would fail every update of the table: its tests
        // update every such table on PostgreSQL.)
        db.exec(QStringLiteral("create or replace function aa_raisebillversion() returns trigger language plpgsql as "
                               "$f$ begin if new.%1 = old.%1 then new.%1 := old.%1 + 1; end if; return new; end $f$")
                    .arg(column));
        // The first test leaves alone an update that sets the version itself, such as
        // raiseVersion's.
        QString when = QStringLiteral("new.%1 = old.%1 and new.* is distinct from old.*").arg(column);
        QStringList counts, names;
        for (const QString &c : unseen)
            if (c != column) {
                counts << QStringLiteral("new.%1 is not distinct from old.%1").arg(c);
                names << c;
            }
        if (!counts.isEmpty()) {
            // The text closes the bracket that the condition below opens before each to_jsonb, so
            // the two strings must be changed together.
            const QString less = QStringLiteral(" - '{%1}'::text[])").arg(names.join(QLatin1Char(',')));
            // With print count printqty: a print that only takes it from 2 to 3 fails the first
            // test, and the rows less printqty are equal, so nothing is raised. If the remark
            // changes in the same update, the rows differ and the version goes up. With printqty
            // unchanged, the first test holds and the jsonb comparison decides nothing.
            when += QStringLiteral(" and (%1 or (to_jsonb(new)%2 is distinct from (to_jsonb(old)%2)")
                        .arg(counts.join(QStringLiteral(" and ")), less);
        }
        db.exec(QStringLiteral("drop trigger if exists %1 on %2").arg(name, table));
        db.exec(QStringLiteral("create trigger %1 before update on %2 for each row when (%3) execute function "
                               "aa_raisebillversion()")
                    .arg(name, table, when));
        return;
    }
    // The columns are written into the trigger one by one, so it knows only those present now.
    QStringList terms;
    for (const QString &c : db.columns(table))
        if (!unseen.contains(c, Qt::CaseInsensitive))
            terms << changedTerm(c);
    db.exec(QStringLiteral("drop trigger if exists %1").arg(name));
    // The trigger's own update sets the version, so it does not run again.
    db.exec(QStringLiteral("create trigger %1 after update on %2 for each row when new.%3 = old.%3 and (%4) begin "
                           "update %2 set %3 = old.%3 + 1 where %5 = new.%5; end")
                .arg(name, table, column, terms.join(QStringLiteral(" or ")), key));
}

QStringList unwatchedColumns(db::Connection &db, const VersionedHeader &h)
{
    if (db.dialect().isPostgres())
        return {};
    // Works from the trigger text SQLite stored: a column counts as watched when its exact
    // changedTerm occurs there. An empty text would report every column but the unseen ones.
    const QString sql =
        db.scalar(QStringLiteral("select sql from sqlite_master where type = 'trigger' and name = ?"), {triggerName(h)})
            .toString()
            .toLower();
    const QStringList unseen = unseenColumns(h);
    QStringList out;
    for (const QString &c : db.columns(QString::fromLatin1(h.table)))
        if (!unseen.contains(c, Qt::CaseInsensitive) && !sql.contains(changedTerm(c)))
            out << c.toLower();
    return out;
}

bool versionOf(const QStringList &request, int element, std::optional<qint64> *version)
{
    // Cleared first, so a refused text leaves no version from an earlier call behind. True with no
    // version means the caller sent none, which differs from a refusal.
    version->reset();
    const QString text = request.value(element).trimmed();
    if (text.isEmpty())
        return true;
    bool ok = false;
    // 2147483647 is still taken, 2147483648 is refused.
    const qint64 v = wholeNumber(text, &ok);
    // The column is an integer of 32 bits on PostgreSQL: a version past it is held by no
    // bill, and PostgreSQL would fail the statement comparing it rather than find none.
    if (!ok || v < 0 || v > std::numeric_limits<qint32>::max())
        return false;
    *version = v;
    return true;
}

// Test and raise are one statement, so no other write can slip between them. Of two callers that
// both read version 7, the first makes it 8; the second then matches no row and gets false.
// Without a read version, false means that no row has this id.
bool raiseVersion(db::Connection &db, const VersionedHeader &h, qint64 id, std::optional<qint64> read)
{
    const QString column = QString::fromLatin1(billversion::kColumn);
    QString sql = QStringLiteral("update %1 set %2 = %2 + 1 where %3 = ?")
                      .arg(QString::fromLatin1(h.table), column, QString::fromLatin1(h.key));
    QVariantList params{id};
    if (read) {
        sql += QStringLiteral(" and %1 = ?").arg(column);
        params << *read;
    }
    return db.exec(sql, params) > 0;
}

QString staleRefusal(db::Connection &db, const VersionedHeader &h, qint64 id, std::optional<qint64> read)
{
    // Without a read version the record is neither raised nor looked up, so even a missing one
    // gives no refusal here.
    if (!read || raiseVersion(db, h, id, read))
        return {};
    // Reached only when the raise matched no row; the count tells a deleted record from one that
    // holds another version.
    const bool gone = db.scalar(QStringLiteral("select count(*) from %1 where %2 = ?")
                                    .arg(QString::fromLatin1(h.table), QString::fromLatin1(h.key)),
                                {id})
                          .toInt() == 0;
    return gone ? kBillGone : billversion::kBillChangedMeanwhile;
}

void raiseVersionOf(db::Connection &db, int family, int kind, qint64 id)
{
    // The caller has read no version of this other bill, so the raise is unconditional and its
    // result is not passed on.
    if (const VersionedHeader *h = versionedHeader(family, kind))
        raiseVersion(db, *h, id, std::nullopt);
}

} // namespace vendrel::server::bills
