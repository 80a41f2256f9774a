// SPDX-License-Identifier: GPL-3.0-or-later
// The customer's contacts typed on a business bill carried to the customer record
// (customers_contacts.h).
#include "customers_contacts.h"

#include "server/core/accountsettings.h"
#include "server/schema/walkin.h"

#include <optional>

namespace vendrel::server::customercontacts {

namespace {

// The contact columns, as bills and the customer record both name them.
const QStringList kContacts = {QStringLiteral("linkman"), QStringLiteral("phone"), QStringLiteral("mobile"),
                               QStringLiteral("adr")};

// The phone text the bill forms show for a customer and write back on the bill: the
// phone, then a comma and the mobile when that is another number.
QString phoneText(const QString &phone, const QString &mobile)
{
    if (mobile.isEmpty() || mobile == phone)
        return phone;
    return phone.isEmpty() ? mobile : phone + QLatin1Char(',') + mobile;
}

// What of a bill's phone text becomes the customer's phone: nothing when it is the text
// his record gives already, the part before his mobile when it ends with it (a phone
// changed beside the mobile), else all of it. Carried as it stood, the text with the
// mobile in it became the phone, and every bill of the customer added the mobile once
// more.
std::optional<QString> carriedPhone(ProcCall &p, qint64 customer, const QString &typed)
{
    const RowPacket r =
        p.db.query(QStringLiteral("select phone, mobile from aa_company where companyid = ?"), {customer}, 1);
    if (r.rows.isEmpty())
        return typed;
    const QString phone = r.rows.first().value(0).toString(), mobile = r.rows.first().value(1).toString();
    if (typed == phoneText(phone, mobile))
        return std::nullopt;
    const QString tail = QLatin1Char(',') + mobile;
    if (!mobile.isEmpty() && typed.endsWith(tail) && typed.size() > tail.size())
        return typed.left(typed.size() - tail.size());
    return typed;
}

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
        QString value = row.value(i + 1).toString();
        if (value.trimmed().isEmpty())
            continue;
        if (which[i] == QLatin1String("phone")) {
            const std::optional<QString> phone = carriedPhone(p, customer, value);
            if (!phone)
                continue;
            value = *phone;
        }
        parts << which[i] + QStringLiteral(" = ?");
        params << value;
    }
    if (parts.isEmpty())
        return;
    p.db.exec(QStringLiteral("update aa_company set %1 where companyid = ?").arg(parts.join(QStringLiteral(", "))),
              params + QVariantList{customer});
}

} // namespace vendrel::server::customercontacts
