// Administration records of an account-set database: the set's own database name,
// so that a backup file can be matched with the set it is restored into.
#include "server/core/schema.h"

VENDREL_SCHEMA_STEP(acc_0200_admin_dbname, AccountSet, "0200-admin-dbname")
{
    db.exec(QStringLiteral("alter table xt_accountset add column databasename %1").arg(db.dialect().text(100)));
}
