// The account-set database's own record: its schema version (one row).
#include "server/core/billregistry.h"
#include "server/core/schema.h"
#include "server/core/tableregistry.h"

VENDREL_SCHEMA_STEP(acc_0001_accountset, AccountSet, "0001-accountset")
{
    db.exec(QStringLiteral("create table xt_accountset (accountsetid %1, versionno integer not null default 0)")
                .arg(db.dialect().idColumn()));
    db.exec(QStringLiteral("insert into xt_accountset (versionno) values (0)"));
}

// The settings row: administrators change it (the membership dialog also writes the
// member-portal login, which the gate otherwise hides); its schema version is the
// server's. The settings "bill" (settings and bill-number rules) is an administrator's.
namespace {

using vendrel::server::tables::BillRule;
using vendrel::server::tables::kAdministrators;
using vendrel::server::tables::Registrar;

// The yes/no settings: a ticked box travels as -1 and is stored as 1.
const Registrar settingsRules({
    {.table = "xt_accountset",
     .change = {kAdministrators},
     .serverColumns = {"versionno"},
     .flags = {"printview", "hidezerostock", "showbarcode", "saleoutvalidstock", "saleoutpricelimit", "saleshop",
               "defaultprint", "repeatsaleinvoiceno", "installrefersale", "showtimes", "selectstore", "purchaseinout",
               "saleinout", "updatecustomer", "autorefreshdata", "irneedvisit", "serviceitem", "backrepairdispatch",
               "showprompt", "royaltydisplay", "exdpassbillt", "notnullsn", "twocost", "promotionplan",
               "allowenddateedit", "hidenegativestock", "fixedusedstock"},
     .liftColumns = {"memberuser", "memberpwd"}},
});

const Registrar settingsBill({BillRule{.family = vendrel::server::bills::Settings, .change = {kAdministrators}}});

} // namespace
