// SPDX-License-Identifier: GPL-3.0-or-later
// Sources of commission and reward lines (aa_dispatchdetail) by their referbilltype:
// each area whose bills carry such lines registers how to read a bill's description
// (code, kind, customer, machine) for the lists of the lines. A source whose table the
// account set lacks is passed over, so the lists work before every area exists.
//
//   static const vendrel::server::linesources::Registrar reg({
//       {.referBillType = 1, .table = "is_install", .key = "installid",
//        .from = "is_install x left join aa_company f on f.companyid = x.customerid",
//        .billType = "'安装'", .customer = "f.name", ...},
//   });
#pragma once

#include "common/rowpacket.h"
#include "platform/db/database.h"

#include <QList>
#include <QString>
#include <initializer_list>
#include <optional>

namespace vendrel::server::linesources {

// Each text is an expression over `from` (x the bill's own table); empty: null.
struct Source {
    int referBillType = 0;
    QString table{}; // the bill's table, whose absence passes the source over
    QString key{};   // its key column, matched with referbillid
    QString from{};
    QString where{}; // further condition of the bills described (a kind of sale); empty: none
    QString billCode{}, billType{}, customer{}, linkman{}, phone{}, adr{}, brand{}, repairType{}, repairModal{},
        sn1{}, sn2{}, serviceMode{};
};

class Registry {
public:
    static Registry &instance();
    void add(const Source &s); // a later source of the same kind replaces the earlier one
    void remove(int referBillType);
    std::optional<Source> find(int referBillType) const;

private:
    QList<Source> m_sources;
};

struct Registrar {
    Registrar(std::initializer_list<Source> sources);
};

// The columns completeLines fills, in this order.
const QStringList &describedColumns();

// Adds describedColumns() to the rows (lines with referbilltype and referbillid) and
// fills them from each line's source; lines of no source, or of a source whose table
// is missing, keep nulls.
void completeLines(db::Connection &db, RowPacket &rows);

} // namespace vendrel::server::linesources
