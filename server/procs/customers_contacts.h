// SPDX-License-Identifier: GPL-3.0-or-later
// The customer's contacts typed on a business bill (repair, installation and delivery
// orders, sale bills) carried to the customer record: with the account set's setting
// updatecustomer on, the contact, phone, mobile and address a save wrote into the bill
// become the customer's (aa_company) in the same transaction.
//
// Rules: only the walk-in customer (company 1) is never changed; only the columns the
// save named are carried, and only with a value (an emptied field on a bill leaves the
// customer's as it is); with the setting off nothing is written. A phone text the bill
// forms combined from the customer's phone and mobile ("phone,mobile") leaves his mobile
// out of his phone.
#pragma once

#include "server/core/procedures.h"

#include <QString>
#include <QStringList>

namespace vendrel::server::customercontacts {

// Those of a save's column names (any case) that are contact columns, lower case.
QStringList named(const QStringList &names);

// Carries the named contact columns of the bill row (table, its key column and id,
// whose customer is its customerid) to the customer record.
void carry(ProcCall &p, const QString &table, const QString &key, qint64 id, const QStringList &columns);

} // namespace vendrel::server::customercontacts
