// SPDX-License-Identifier: GPL-3.0-or-later
// The customer's contacts typed on a business bill carried to the customer record
// (customers_contacts.h).
#include "customers_contacts.h"

#include "server/core/accountsettings.h"
#include "server/schema/walkin.h"

namespace vendrel::server::customercontacts {

namespace {

// The contact columns, as bills and the customer record both name them.
const QStringList kContacts = {QStringLiteral("linkman"), QStringLiteral("phone"), QStringLiteral("mobile"),
                               QStringLiteral("adr")};

} // namespace

QStringList named(const QStringList &names)
{
    QStringList out;
    for (const QString &n : names) {
        const QString column = n.trimmed().toLower();
        if (kContacts.contains(column) && !out.contains(column))
            out << column;
    }
    return out;
}

void carry(ProcCall &p, const QString &table, const QString &key, qint64 id, const QStringList &columns)
{
    const QStringList which = named(columns);
    if (which.isEmpty() || accountSetting(p.db, QStringLiteral("updatecustomer")).toLongLong() == 0)
        return;
    const RowPacket r = p.db.query(
        QStringLiteral("select customerid, %1 from %2 where %3 = ?").arg(which.join(QStringLiteral(", ")), table, key),
        {id}, 1);
    if (r.rows.isEmpty())
        return;
    const auto &row = r.rows.first();
    const qint64 customer = row.value(0).toLongLong();
    if (customer <= 0 || customer == schema::kWalkInCustomer)
        return;
    QStringList parts;
    QVariantList params;
    for (int i = 0; i < which.size(); ++i) {
        const QString value = row.value(i + 1).toString();
        if (value.trimmed().isEmpty())
            continue;
        parts << which[i] + QStringLiteral(" = ?");
        params << value;
    }
    if (parts.isEmpty())
        return;
    p.db.exec(QStringLiteral("update aa_company set %1 where companyid = ?").arg(parts.join(QStringLiteral(", "))),
              params + QVariantList{customer});
}

} // namespace vendrel::server::customercontacts
