// SPDX-License-Identifier: GPL-3.0-or-later
// The request keys of the calls carried out (server/core/requestkeys.h): one row a
// keyed call that wrote, kept two days. Not business data: the clearing keeps them, so
// that a clearing whose answer was lost is not carried out again.
#include "server/core/schema.h"

namespace {

const QString kRequestKeyTable =
    QStringLiteral("create table %1 (rk_set integer, rk_operator integer, rk_key varchar(32), rk_time {dt} not null, "
                   "primary key (rk_set, rk_operator, rk_key))");

} // namespace

VENDREL_SCHEMA_STEP(acc_1496_request_keys, AccountSet, "1496-request-keys")
{
    vendrel::server::execTypedSql(db, {kRequestKeyTable.arg(QStringLiteral("aa_requestkey"))});
}

VENDREL_SCHEMA_STEP(sys_1497_request_keys, System, "1497-system-request-keys")
{
    vendrel::server::execTypedSql(db, {kRequestKeyTable.arg(QStringLiteral("xt_requestkey"))});
}
