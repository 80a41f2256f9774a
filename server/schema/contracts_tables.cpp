// SPDX-License-Identifier: GPL-3.0-or-later
// The contract header as the contract forms write it: number, customer data, terms and
// settlement beside the period, kind and state that the bill questions read
// (bill_tables.cpp), and the name, type and size text of the stored document, which
// the server writes itself when it stores the file.
#include "server/core/schema.h"

#include <QStringList>

VENDREL_SCHEMA_STEP(acc_1357_contract_header, AccountSet, "1357-contract-header")
{
    const QString t = QStringLiteral("oa_draftcontract");
    for (const char *c : {"contractno varchar(20)", "linkman varchar(50)", "phone varchar(50)", "fax varchar(50)",
                          "adr varchar(100)", "e_mail varchar(50)", "content varchar(4000)", "departmentid integer",
                          "salesmanid integer", "amount {money} not null default 0",
                          "nowamount {money} not null default 0", "invoiceid integer", "invoiceno varchar(50)",
                          "chargetypeid integer", "chargedate {dt}", "filetype varchar(50)", "filesize varchar(50)"})
        db.exec(vendrel::server::typedSql(db, QStringLiteral("alter table %1 add column %2").arg(t, QLatin1String(c))));
    vendrel::server::widenTextColumn(db, t, QStringLiteral("remark"), 500);
    db.exec(QStringLiteral("create index oa_draftcontract_date on oa_draftcontract (billdate, draftcontractid)"));
}
