// Tables of the service area's own server code: the address blocks of the courier
// waybills that the waybill templates print.
#include "server/core/schema.h"

using vendrel::db::Connection;

// One waybill row: the template's report number, the shipment bill, the day of
// printing and the receiver's and sender's address blocks.
VENDREL_SCHEMA_STEP(acc_0510_service_waybill, AccountSet, "0510-service-waybill-columns")
{
    const auto &d = db.dialect();
    db.exec(QStringLiteral("alter table aa_expressprint add column recid integer"));
    db.exec(QStringLiteral("alter table aa_expressprint add column billdate %1").arg(d.dateTime()));
    for (const char *side : {"collection", "mailing"}) {
        const QString s = QString::fromLatin1(side);
        for (const char *c : {"country varchar(20)", "province varchar(20)", "city varchar(20)",
                              "district varchar(20)", "adr varchar(100)", "linkman varchar(50)", "zip varchar(20)",
                              "phone varchar(50)"})
            db.exec(QStringLiteral("alter table aa_expressprint add column ") + s + QString::fromLatin1(c));
    }
}
