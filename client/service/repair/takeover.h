// SPDX-License-Identifier: GPL-3.0-or-later
// Machines of a registration taken over from existing bills: the rows of a sale-out
// bill or a delivery order (the machines recorded for a bill row, else as many
// machines as the row's quantity still allows) and the machines of a contract,
// appended to the registration's batch rows (machinerow.h). Decisions only: the
// picker's rows come in, the reads of the server are injected.
//
// Rules:
// - a bill row adds only its still open quantity: its quantity less the machines the
//   server counts as registered for it (by_registeredqty: the orders made from it and,
//   by the rule of the registration's save, those made from the sale or delivery rows
//   it shares its machines with, and of a sale row the units its returns take back)
//   less its rows already in the grid; a recorded
//   machine already in the grid (same bill row and serial) is not added again;
// - a goods model that is no machine model yet is made once per bill row, silently;
//   when that fails (another clerk made that model meanwhile, which the server keeps
//   unique) the row's machine data is read once more and the rows take the model it
//   names now, else they keep the query's model fields;
// - a contract's machine with a serial number is skipped when the grid holds that
//   serial (any letter case); one without only when the grid holds a row of that
//   contract already; an installation contract's machine also when a live order of
//   the contract carries its serial, or when the contract's live orders and its rows
//   in the grid already number its machines.
#pragma once

#include "client/service/repair/registration.h"

#include <functional>

namespace vendrel::client {
class RowSet;
}

namespace vendrel::client::repair {

// The two bill kinds of 引用销售出库单 and 引用配送出库单.
struct BillSource {
    int referBillType;        // 1 sale row, 4 delivery row
    const char *rowKey;       // the bill row's id field
    int machineQuery;         // the machine data of the row's goods (150 / 166)
    const char *balanceField; // the customer's balance on the picked bill
};
const BillSource &saleSource();
const BillSource &deliverySource();

// The header a picked bill (or contract) hands to the registration.
struct PickedHeader {
    qint64 customerId = 0, departmentId = 0, salesmanId = 0;
    QString customer, department, salesman, linkman, phone, adr, remark;
    double balance = 0;
};
PickedHeader pickedHeader(const RowSet &bill, const char *balanceField);
// 备注 after a take-over: the bill's remark, after "、" when there is one already (a
// bill without a remark leaves it as it stands).
QString joinedRemark(const QString &own, const QString &bill);

// The server reads of a take-over; a failed read answers no rows.
struct TakeOverReads {
    std::function<bool(int query, const QString &condition, RowSet &out)> query;
    // The live installation orders made from a quoted row (referbilltype and id), every
    // clerk's, not only those the operator's lists show him: their serial numbers (sn1).
    std::function<bool(int type, qint64 row, RowSet &out)> registered;
    // A machine model of the name (and the brand, 0: none); its id, 0 when refused.
    std::function<qint64(const QString &name, qint64 brandId)> makeModel;
};
// Reads through the session: OpenQuery (the live orders of a row: query 1076) and
// AA_Insert1.
TakeOverReads sessionReads();

// Appends the machines of the ticked rows of a picked bill (by_selectflag) to the
// registration's rows; the quantity field is qty, or outinqty for a sale row while
// the setting installrefersale is off. A recorded machine (query 74) whose serial
// number a live order of the row carries (registered) is registered already and left
// out. Answers the number of rows added.
int appendBillMachines(RowSet &grid, const RowSet &billRows, const BillSource &source, bool referSaleQty,
                       double timeLimit, const TakeOverReads &reads);
// Appends the machines of a contract's rows (referbilltype 5, the contract's id). With
// reads (an installation contract, whose machines are installed once each), a machine
// whose serial number a live order of the contract carries (registered) is registered
// already and left out, and no more machines are added than the contract has left: its
// machines less its live orders and its rows already in the grid.
int appendContractMachines(RowSet &grid, const RowSet &contractRows, double timeLimit,
                           const TakeOverReads *reads = nullptr);

} // namespace vendrel::client::repair
