// SPDX-License-Identifier: GPL-3.0-or-later
// Stock bill kinds whose header and rows differ from the in/out bill's (stores on the
// header, a head goods ...): the kind names its tables and hooks, and gets the create,
// change, audit, un-audit and delete procedures every such kind shares:
// - changes and deletes only while the bill is open (billstate 0);
// - a new bill and a header change keep the header's lookups on file (lookups);
// - the audit checks the header again, wants rows, runs the kind's movements and marks
//   the bill audited; the un-audit runs the kind's undo, then reverses its stock;
// - a kind that names the list of its bills (scopeQuery) works only on bills that list
//   shows the operator, and a save may not leave a bill outside it.
//
//   stockbills::registerOwnKind({.kind = 4, .name = "st_disrecondition", .codeSeries = 25,
//                                .tables = stockbills::ownTables("st_disrecondition", "disreconditionid", ...),
//                                .checkHeader = header, .checkRow = row, .move = move});
#pragma once

#include "common/decimal.h"
#include "server/core/billregistry.h"
#include "server/core/stockledger.h"

#include <QString>
#include <QStringList>
#include <QVariantList>
#include <functional>

namespace vendrel::server::stockbills {

struct OwnKind {
    int kind = 0;
    const char *name = "";       // prefix of its procedure names
    int codeSeries = 0;
    bills::BillTables tables{};
    QStringList createColumns{}; // further server columns a new header starts with ...
    QVariantList createValues{}; // ... and their values
    // Before a new bill or a change: refuses an operator the kind keeps from writing its
    // bills (by throwing BillRefused); may be empty. Deletes and the audit do not ask it.
    std::function<void(ProcCall &)> checkWriter{};
    std::function<void(ProcCall &, qint64 id)> checkHeader{};
    std::function<void(ProcCall &, qint64 id, qint64 rowId)> checkRow{};
    std::function<void(ProcCall &, qint64 id)> beforeChange{}; // before every change and delete; may be empty
    std::function<void(ProcCall &, qint64 id)> afterChange{};  // after every change (totals); may be empty
    std::function<void(ProcCall &, qint64 id)> beforeRemove{}; // before a delete in beforeChange's place; may be empty
    std::function<void(ProcCall &, qint64 id)> move{};        // the audit's movements
    std::function<void(ProcCall &, qint64 id)> undo{};        // the un-audit's before the stock; may be empty
    int scopeQuery = 0; // the numbered query listing its bills (alias a), whose data scope every step keeps to
    int remarkBytes = 0; // the header remark's width in bytes as the entry counts them (0: not checked)
    // The header's lookups (department, salesman ...) that a new bill and a header change
    // keep on file or none, with the bill date (bills::checkHeaderLookups); the audit
    // alone does not ask them again. Empty: none, nor the date.
    QList<bills::HeaderLookup> lookups{};
};
// The header remark of a bill written now, at most `bytes` bytes (a Chinese character
// two): refused by name ("备注内容太长！") otherwise. The database's column counts
// characters on PostgreSQL and nothing on SQLite.
void checkRemark(ProcCall &p, const bills::BillTables &t, qint64 id, int bytes);
void registerOwnKind(const OwnKind &k);
// Header values that a change must leave as they are: noted for the call under key before
// the change (a kind's beforeChange), and whether the values after it are the same (true
// when none were noted, as for a new bill or an audit: nothing to compare).
void rememberKept(const QString &key, const QVariantList &values);
bool keptAsBefore(const QString &key, const QVariantList &values);

// A store of a stock bill: present ("missing" otherwise), known, in use, of the wanted
// typeflag (-1: any) and of the operator's stores; throws bills::BillRefused.
void checkStore(ProcCall &p, qint64 storeId, int typeFlag, const QString &missing);

// Every store id (above 0) in the first column of sql's rows is one of the operator's
// stores; throws bills::BillRefused with the ledger's text otherwise.
void refuseOthersStores(ProcCall &p, const QString &sql, const QVariantList &params);

// Posts a move of a stock bill: a refusal of the ledger refuses the bill with its text
// (bills::BillRefused). Answers what the ledger booked, as the move's journal line holds it.
stock::Booking postOrRefuse(ProcCall &p, const stock::Movement &m);

// A figure of a row as a stored column can hold it, and the product of two; anything
// larger is refused with `refusal` (bills::BillRefused), never read as 0 or wrapped.
Decimal storedFigure(const QVariant &v, const QString &refusal);
Decimal storedProduct(const Decimal &a, const Decimal &b, const QString &refusal);
// The same for a goods row, refused as one whose figures no stored column holds, naming
// the goods (bills::kRowTooLarge).
Decimal rowFigure(const QVariant &v, const QString &goodsName);
Decimal rowProduct(const Decimal &a, const Decimal &b, const QString &goodsName);

// A row of a bill that may take out only what its store holds (waste write-offs,
// conversions), also of goods that may go below zero (losestock: that leave serves goods
// sold before their receipt is booked, not bills that would hand over or make goods out
// of nothing): refused "【name】库存不足！" when the store holds less than qty. Goods the
// ledger does not know pass, for the ledger to refuse.
void requireStoreHolds(ProcCall &p, qint64 goods, qint64 store, const Decimal &qty);

// The tables of such a kind: billcode, billstate, empid, empdate and printqty are the server's.
bills::BillTables ownTables(const char *header, const char *key, const char *detail, const char *detailKey);

} // namespace vendrel::server::stockbills
