// SPDX-License-Identifier: GPL-3.0-or-later
// The automatic SMS rules (oa_smstactics): when an order reaches a rule's moment, in
// the step's own transaction, each rule of that moment that is switched on, names a
// template and has no type rows or a type row of the customer's customer or provider
// type queues one message to the mobile number found in the order's phone, the
// template filled as the desks fill it; rules that give the same text send it once. No
// number, no message; a rule never fails the step that triggered it.
//
//   smsrules::queue(p, smsrules::Moment::RepairDone, smsrules::OrderTable::Repair, repairId);
#pragma once

#include <QtGlobal>

namespace vendrel::server {
class ProcCall;
}

namespace vendrel::server::smsrules {

// The moments as the rules' billtype numbers them.
enum class Moment { RepairDone = 0, InstallationDone = 1, SaleAudited = 2, DeliveryAudited = 3, RepairRegistered = 4 };

// The order the message is about: a repair or installation order, a sale bill (which
// names no device; its bill date stands for the purchase date) or a delivery order (no
// device either; its own purchase date).
enum class OrderTable { Repair, Installation, Sale, Delivery };

// Queues the messages of the moment for one order; answers how many were queued.
int queue(ProcCall &p, Moment moment, OrderTable table, qint64 orderId);

} // namespace vendrel::server::smsrules
