// The account-set database's own record: its schema version (one row).
#include "server/core/schema.h"

VENDREL_SCHEMA_STEP(acc_0001_accountset, AccountSet, "0001-accountset")
{
    db.exec(QStringLiteral("create table xt_accountset (accountsetid %1, versionno integer not null default 0)")
                .arg(db.dialect().idColumn()));
    db.exec(QStringLiteral("insert into xt_accountset (versionno) values (0)"));
}
