// SPDX-License-Identifier: GPL-3.0-or-later
// The walk-in customer of every account set (company 1), written at the creation of
// the set and again by the clearing when it is missing.
#include "walkin.h"

#include "platform/db/database.h"
#include "server/core/schema.h"

namespace vendrel::server::schema {

namespace {
const QString kWalkInCode = QStringLiteral("0000");
const QString kWalkInName = QStringLiteral("临时客户");
const QString kWalkInNameCode = QStringLiteral("LSKH");
} // namespace

void writeWalkInCustomer(db::Connection &db)
{
    if (db.scalar(QStringLiteral("select count(*) from aa_company where companyid = ?"), {kWalkInCustomer}).toLongLong() > 0)
        return;
    db.exec(QStringLiteral("insert into aa_company (companyid, tablecode, name, fullname, namecode, customer) "
                           "values (?, ?, ?, ?, ?, 1)"),
            {kWalkInCustomer, kWalkInCode, kWalkInName, kWalkInName, kWalkInNameCode});
    if (!db.dialect().isPostgres())
        return; // SQLite's counter follows the highest key written
    // A key given explicitly leaves the identity's counter where it was: a new set's
    // counter would hand out key 1 again.
    const QString seq =
        db.scalar(QStringLiteral("select pg_get_serial_sequence('aa_company', 'companyid')")).toString();
    db.scalar(QStringLiteral("select setval(?::regclass, greatest((select max(companyid) from aa_company), "
                             "(select last_value from %1)))")
                  .arg(seq),
              {seq});
}

} // namespace vendrel::server::schema

// Company 1 in every account set, as the walk-in customer.
VENDREL_SCHEMA_STEP(acc_0995_customers_walkin, AccountSet, "0995-customers-walk-in")
{
    vendrel::server::schema::writeWalkInCustomer(db);
}
