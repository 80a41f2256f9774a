// SPDX-License-Identifier: GPL-3.0-or-later
// The commission lines the server computes for a record (a sale, a service order) from
// its members' formulas, and those a clerk corrected since. autoflag tells them apart:
// 0 a line entered by hand, 1 a line the server computed, 2 a computed line a clerk
// changed at the commission editor. Computing a record's lines again replaces the
// computed ones only: a corrected line stands for its member's computed line, so the
// member gets no other, for as long as he has a role in the record.
#pragma once

#include <QList>
#include <QSet>
#include <QString>

namespace vendrel::server {
class ProcCall;
}

namespace vendrel::server::commissions {

enum class LineKind { ByHand = 0, Computed = 1, Corrected = 2 };

// The record's lines of one reference kind and id, as the commission editor keeps them.
struct Record {
    int referKind;      // aa_dispatchdetail.referbilltype
    qint64 id;          // aa_dispatchdetail.referbillid
    QString table, key; // the record's own table and key column, which hold its billcode
    QString caption;    // the record as the clerk names it: "销售单", "维修单" ...
    QString formula;    // the members' formula of the record: "销售提成", "维修提成" ...
};

// A corrected line of the record: its key and its member.
struct CorrectedLine {
    qint64 id, staff;
};

// The record's corrected lines (autoflag 2), in the order they were made.
QList<CorrectedLine> correctedLines(ProcCall &p, const Record &r);

// The members of the record whose corrected lines stand. A corrected line of a member
// who no longer has a role in the record (among members) goes: he earns nothing on it
// any more, and another member may now hold the role it paid. The message of the call
// names those members.
QSet<qint64> correctedMembers(ProcCall &p, const QList<CorrectedLine> &lines, const QSet<qint64> &members);

// Refuses the whole call: a member's formula gives, on the record, a figure no stored
// amount holds (10^14 and more). The clerk reads which formula and which record; the
// error log keeps one line.
[[noreturn]] void refuseBeyondStored(ProcCall &p, const Record &r, qint64 staff, double result);

} // namespace vendrel::server::commissions
