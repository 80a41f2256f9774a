// SPDX-License-Identifier: GPL-3.0-or-later
// Quoted source rows: the bill rows that an order can be made from (an installation
// order from a sale row, a delivery row or a contract). Each area whose rows can be
// quoted registers them here, per consumer table and source kind (the consumer's
// referbilltype): the row table, its key, the expression of its quantity and, where
// the source keeps one, its counter column of the orders made from it.
//
//   static const vendrel::server::sourcerows::Registrar reg({
//       {.consumer = "is_install", .referBillType = 1, .table = "ss_saledetail",
//        .key = "saledetailid", .quantity = "qty"},
//   });
//
// Rule: an order naming a source row is refused when the live orders of that row
// (the consumer's own condition, this order included) would exceed the row's
// quantity. A kind with no registered source, or whose table is not in the account
// set yet, is refused: the source is switched on when its area brings the table.
#pragma once

#include "platform/db/database.h"

#include <QString>
#include <initializer_list>
#include <optional>

namespace vendrel::server::sourcerows {

struct Source {
    QString consumer{};    // the table of the orders that quote the row, e.g. "is_install"
    int referBillType = 0; // the consumer's referbilltype of this source
    QString table{};       // the source rows
    QString key{};         // their key column, the consumer's referbillid
    QString quantity{};    // an expression over the row (alias s): how many orders it allows
    QString counter{};     // the row's column counting its orders, empty when it keeps none
};

// Registered sources; a later source of the same consumer and kind replaces the earlier.
std::optional<Source> find(const QString &consumer, int referBillType);

struct Registrar {
    Registrar(std::initializer_list<Source> sources);
};

// Checks the quoted row of an order just written by the consumer (alias o in live:
// the condition that makes one of its orders count) and brings the row's counter up
// to date. Answers the refusal text, empty when the order may stand.
QString checkQuoted(db::Connection &db, const QString &consumer, const QString &live, int referBillType,
                    qint64 referBillId);

} // namespace vendrel::server::sourcerows
