// SPDX-License-Identifier: GPL-3.0-or-later
// The versions of the bill headers (common/billversion.h): which bills keep one, and the
// one statement that raises it. The bill methods raise a bill's version with every
// write of it (its save, its rows, its audit, un-audit, delete), in the write's own
// transaction, before the bill's procedures run; a version the caller read, when it
// sends one, must still be the bill's, else nothing of the call is written. A family
// or kind not listed keeps no version: its calls act on the bill as stored.
//
// The service orders (versionedOrders: repair, installation, engineering), their work
// orders and the delivery orders keep a version too: the service methods, the desks' steps and the engine write them in
// many places, so the database raises it with every change of the record's row, whoever writes it (updateRaised); the
// editor's save sends the version it read and is refused like a stale bill's.
//
//   if (const bills::VersionedHeader *h = bills::versionedHeader(family, kind))
//       if (!bills::raiseVersion(tx.db(), *h, id, read))
//           ... refuse with billversion::kBillChangedMeanwhile
#pragma once

#include "platform/db/database.h"

#include <QList>
#include <QString>
#include <optional>

namespace vendrel::server::bills {

struct VersionedHeader {
    int family;
    int kind; // as the bill save names it (the un-audit request's kind 0 for the families of one procedure)
    const char *table;
    const char *key;
    // The column counting the record's prints, where a print raises one (no editor shows it).
    const char *printCount = nullptr;
};

// Every bill that keeps a version; the schema step that adds the column reads the same list.
const QList<VersionedHeader> &versionedHeaders();
// The header table of a bill family and kind, or null when it keeps no version.
const VersionedHeader *versionedHeader(int family, int kind);

// A version as a request element carries it: none for an absent or empty element; a
// text that is no whole number from 0 up to what the column holds (32 bits) is refused
// (false), alike on both backends.
bool versionOf(const QStringList &request, int element, std::optional<qint64> *version);

// The service orders, by the order kind of the service methods (0 installation, 1
// repair, 2 engineering; family -1): every change of one raises its version.
const QList<VersionedHeader> &versionedOrders();
const VersionedHeader *versionedOrder(int kind);
// The work orders (aa_workdetail), whose version DP_EditBill1 raises with every call on
// one (its header, its lines) and every change of its row raises too.
const VersionedHeader &versionedWorkOrder();
// The commission and reward lines (aa_dispatchdetail), whose version every change of
// their row raises; DP_EditBill2 raises the version of each line it changes or deletes
// that its caller read (schema step 1517).
const VersionedHeader &versionedDispatchLine();
// The records whose version every change of their row raises: the orders above, the
// work orders and the delivery orders (a bill of versionedHeaders too). Their schema
// step adds the column.
const QList<VersionedHeader> &updateRaised();
// Makes every update of a row of h's table raise its version once, unless the update
// sets the version itself (the schema steps of the orders' and lines' versions, whose
// triggers raiseOnChange makes anew).
void raiseOnEveryUpdate(db::Connection &db, const VersionedHeader &h);

// The serial-number rows of the engineering orders' goods (ep_engineeringsn), whose
// version every change of a row raises; the serial editor's change through AA_Update1
// sends the version it read (schema step 1519).
const VersionedHeader &versionedSerialRow();
// The salary rows of a month (oa_salary), whose version every change of a row raises;
// the salary sheet's save of the other deduction and the remark through AA_Update1
// sends the version it read (schema step 1521). Not among changeRaised(), whose step
// made its triggers before the salary rows had the column.
const VersionedHeader &versionedSalaryRow();
// Every record whose version the database raises when its row changes: updateRaised(),
// the commission lines and the serial rows.
const QList<VersionedHeader> &changeRaised();
// The columns of h's table whose change no editor shows: the version itself and the print
// counts (a print raises its record's count, and an editor open on it saves over it).
QStringList unseenColumns(const VersionedHeader &h);
// Makes an update of a row of h's table raise its version once when it changes a column
// other than unseenColumns(h) (IS DISTINCT FROM: a rewrite of the same values and a print
// count raise nothing), unless the update sets the version itself; replaces the trigger
// h's table had. PostgreSQL compares the whole row but those columns in the trigger's
// condition (an update that changes nothing calls no function); SQLite compares the
// columns the table has when it is called, so that a schema step that adds a column to
// one of these tables calls it again (unwatchedColumns tells one it forgot).
void raiseOnChange(db::Connection &db, const VersionedHeader &h);
// The columns of h's table that a change of would raise no version although it should
// (none where raiseOnChange's trigger compares them all).
QStringList unwatchedColumns(db::Connection &db, const VersionedHeader &h);

// Raises the bill's version by one; with `read`, only while the bill holds that version.
// False when it holds another (written since the caller read it) or the bill is gone.
bool raiseVersion(db::Connection &db, const VersionedHeader &h, qint64 id, std::optional<qint64> read);

// The refusal of a call that names the version it read, raising the version when the
// record still holds it: empty when taken (or no version was read), kBillGone when the
// record is gone, billversion::kBillChangedMeanwhile when it was written since.
QString staleRefusal(db::Connection &db, const VersionedHeader &h, qint64 id, std::optional<qint64> read);

// Raises the version of a bill a procedure writes beside the one its call names (the
// other bill of a cash pair); nothing for a family and kind that keep none.
void raiseVersionOf(db::Connection &db, int family, int kind, qint64 id);

} // namespace vendrel::server::bills
