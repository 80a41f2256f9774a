// SPDX-License-Identifier: GPL-3.0-or-later
// Stock bills (bill family 2): the procedures every kind of stock bill shares, and the
// stock bills other areas generate for their audited bills.
//
// A kind declares its tables and numbering series; the bill save then finds its
// create, change, audit, un-audit and delete procedures through the bill registry:
//
//   static const vendrel::server::stockbills::KindRegistrar inout({
//       .kind = 0, .name = "st_inout", .codeSeries = 19,
//       .tables = {"st_inout", "inoutid", "st_inoutdetail", "inoutdetailid", {...server columns...}, {}},
//       .typeColumn = "inouttypeid"});
//
// What holds for every kind:
// - header columns billtype (0 in, 1 out), billstate (0 open, 1 audited), empid, empdate,
//   referbilltype/referbillid/referbillcode; rows goodsid, storeid, qty, price,
//   goodsamount, referbilltype/referbillid;
// - a new bill and a header change keep the header's lookups on file (KindSpec::lookups);
// - changes and deletes only while the bill is open, never of a bill another bill
//   generated (referbilltype > 0): those are only audited and un-audited;
// - every saved row names goods and a store in use, a store of the operator's
//   assignment, a quantity above 0; goodsamount is price × qty by the server;
// - the audit posts each row through the stock ledger under (2, kind, bill, row), an
//   outgoing row at the store's cost (the journal's price and amount are written back
//   over the client's); the un-audit reverses the bill's lines.
//
// Generated bills: an area whose audited bills move stock registers itself as a source
// (its tables and row counter) and calls generate() at its audit and removeOpen() at its
// un-audit; it never posts stock itself. The generated bill is an open in/out bill of
// the source's department and salesman (followSource when the source changes them) that
// the stock keeper audits (or the source's audit at once, auditGenerated); its audit
// raises the source rows' counter by the rows' quantities (and runs the source's moved
// and settled hooks), its un-audit lowers it again (unless the source refuses it,
// unauditRefusal); an incoming row whose goods left by a bill of the ledger comes in at
// the value they left at as the audit finds it (leftAt).
//
//   static const stockbills::SourceRegistrar src({.source = stockbills::Source::PurchaseIn,
//       .header = "pp_purchase", .key = "purchaseid", .code = "billcode",
//       .detail = "pp_purchasedetail", .detailKey = "purchasedetailid", .counter = "outinqty",
//       .department = "departmentid", .salesman = "salesmanid"});
//   stockbills::generate(p, stockbills::Source::PurchaseIn, id, rows);   // at the source's audit
//   if (QString why = stockbills::removeOpen(p, stockbills::Source::PurchaseIn, id); !why.isEmpty())
//       return p.refuse(why);                                           // at its un-audit
#pragma once

#include "common/decimal.h"
#include "server/core/billregistry.h"

#include <QHash>
#include <QList>
#include <QString>
#include <functional>
#include <optional>

namespace vendrel::server {
class ProcCall;
}
namespace vendrel::db {
class Connection;
}

namespace vendrel::server::stockbills {

// ---------------------------------------------------------------- kinds

struct KindSpec {
    int kind = 0;            // the bill kind within family 2
    QString name{};          // prefix of the kind's procedure names ("st_inout")
    int codeSeries = 0;      // the numbering series of its bill codes
    bills::BillTables tables{};
    // A header column naming a row of aa_inouttype whose typeflag must equal the
    // bill's billtype; empty when the kind has none.
    QString typeColumn{};
    // false: the kind brings its own procedures (other header and row columns);
    // registerKind then only records its tables for clearAll.
    bool sharedSteps = true;
    // The header's lookups that a new bill and a header change keep on file or none,
    // with the bill date (bills::checkHeaderLookups); empty: none, nor the date.
    QList<bills::HeaderLookup> lookups{};
};

// Registers the kind's procedures with the bill registry (a later spec of the same
// kind replaces the earlier one).
void registerKind(const KindSpec &spec);
struct KindRegistrar {
    explicit KindRegistrar(const KindSpec &spec) { registerKind(spec); }
};
// The five steps of a kind as procedures <name>_create, _edit, _audit, _unaudit and
// _delete, each registered for the kind with the bill registry (the shared steps and a
// kind's own steps are registered by this one function).
struct StepProcedures {
    std::function<int(ProcCall &)> create, edit, audit, unaudit, remove;
};
void registerStepProcedures(const QString &name, int kind, const StepProcedures &steps);
// Empties the tables of every registered kind (clearing the business data).
void clearAll(db::Connection &db);

// ---------------------------------------------------------------- generated bills

// The bills that generate stock bills; the number is the generated bill's
// referbilltype and fixes its direction.
enum class Source {
    PurchaseIn = 1,
    RetailSale = 2,
    WholesaleSale = 3,
    DeliveryOut = 4,   // 送货
    DeliveryPull = 5,  // 拉货
    PurchaseReturn = 21,
    RetailReturn = 22,
    WholesaleReturn = 23,
    DeliveryBack = 24, // the goods of a delivery coming back
    DeliveryPullReversal = 25,
    Engineering = 26,
};
// 0: the generated bill brings goods in; 1: it takes them out.
int direction(Source s);
// The source's name as the bill lists show it (empty for 0 and unknown codes), as an SQL
// case expression over a column holding the code.
QString sourceNameSql(const QString &column);

struct SourceSpec {
    Source source = Source::PurchaseIn;
    QString header{}, key{}, code{}; // the source bill's table, key and code column
    QString detail{}, detailKey{};   // its rows
    QString counter{};               // the rows' counter of quantities moved ("outinqty")
    // The source header's department and salesman columns, which the generated bill's
    // header takes (empty: the source has none, and the generated bill names none).
    QString department{}, salesman{};
    // Run for each row after its counter moved (qty negative at the un-audit): a source
    // whose rows quote rows of other bills passes the moved quantity on to them.
    std::function<void(ProcCall &p, qint64 sourceRowId, const Decimal &qty)> moved{};
    // Run once after the counters of all the bill's source rows moved (and their moved
    // hooks ran), with those rows: a source that keeps figures of what the ledger booked
    // for its rows takes them again (sales_cost.h).
    std::function<void(ProcCall &p, const QList<qint64> &sourceRows)> settled{};
    // Asked before an audited bill of the source is un-audited: the refusal while what
    // the source did since rests on the goods having moved, empty when they may come back.
    std::function<QString(ProcCall &p, qint64 sourceId)> unauditRefusal{};
    // Of a source whose generated bill brings back goods that left by a bill of the ledger
    // (a sale return, a 拉货 order hauling one): the value they left at (stock_leftat.h),
    // by source row, for the rows whose goods have left. Asked at the generated bill's
    // audit, whose rows then come in at it: the goods may have left only after the bill
    // was generated.
    std::function<QHash<qint64, Decimal>(ProcCall &p, const QList<qint64> &sourceRows)> leftAt{};
};
void registerSource(const SourceSpec &spec);
void unregisterSource(Source s);
// The source as registered now (none when it is not).
std::optional<SourceSpec> currentSource(Source s);
struct SourceRegistrar {
    explicit SourceRegistrar(const SourceSpec &spec) { registerSource(spec); }
};

struct GeneratedRow {
    qint64 sourceRowId = 0;
    qint64 goodsId = 0;
    qint64 storeId = 0;
    Decimal qty;      // above 0
    Decimal unitCost; // incoming rows: the source's unit cost; ignored going out
};

// Makes the open in/out bill of an audited source bill (one per source bill); answers
// its id. Throws bills::BillRefused when the source already has one or a row is
// unusable, and std::runtime_error when the source is not registered or not found.
qint64 generate(ProcCall &p, Source source, qint64 sourceId, const QList<GeneratedRow> &rows);
// A source bill as its audit holds it: the audit read its code in the same call.
struct HeldSource {
    qint64 id = 0;
    QString code;
};
// generate() for an audit that holds its bill: the source's code is the one held (the
// generated bill's referbillcode), so the source is not read again.
qint64 generate(ProcCall &p, Source source, const HeldSource &held, const QList<GeneratedRow> &rows);
// The source's own audit moving its stock at once (a setting of the account set):
// auditGenerated audits the bill generate() answered as the stock keeper's audit does
// (every row through the stock ledger, under the acting operator's store assignment,
// the source rows' counter raised); unauditGenerated, before removeOpen at the
// source's un-audit, un-audits the source's audited generated bill (none: nothing).
// Both throw bills::BillRefused with the ledger's refusal, for the source's rollback.
// Neither asks for the stock keeper's rights: the source's own right covers them.
void auditGenerated(ProcCall &p, qint64 inoutId);
void unauditGenerated(ProcCall &p, Source source, qint64 sourceId);
// The source bill's department or salesman changed while its generated bill stands
// (open or audited): that bill's header takes them again.
void followSource(ProcCall &p, Source source, qint64 sourceId);
// Deletes the open generated bill of a source bill before the source's un-audit;
// answers the refusal when it is audited (nothing deleted), empty when done or none.
QString removeOpen(ProcCall &p, Source source, qint64 sourceId);

// The source rows of an audited generated bill and the returns that quote them: rows
// (ss_saledetail) of the head (ss_sale, its key saleid), a return row naming one by
// referbilltype returnQuotes (a head of billtype 1); the generated bill's rows name the
// source rows themselves, or (viaDelivery >= 0) the delivery rows that name them by that
// referbilltype.
struct ReturnedRows {
    Source source = Source::PurchaseIn;
    QString rows{}, rowKey{}, head{}, headKey{};
    int returnQuotes = 0;
    int viaDelivery = -1;
};
// The goods of the first row of the source's audited generated bill that, taken back,
// would leave its source row fewer units moved than the audited returns quoting it have
// moved back the other way (they would move twice: by the return and by the un-audit);
// empty when there is none.
QString goodsReturnedMeanwhile(ProcCall &p, const ReturnedRows &r, qint64 sourceId);
// The other way round, as a return's row (returnRowId, of r.rows) moves units: the source
// row it quotes (r.returnQuotes) when the audited returns quoting that row have moved more
// than the row moved itself (a return going back before its goods came or went). Answers
// the source bill's code and the goods' name; nothing for a row quoting no source row.
struct ReturnedBeyond {
    QString code, goods;
};
std::optional<ReturnedBeyond> returnedBeyondMoved(ProcCall &p, const ReturnedRows &r, qint64 returnRowId);

} // namespace vendrel::server::stockbills
