// The account-set database's own record: its schema version (one row).
#include "server/core/appserver.h"
#include "server/core/billregistry.h"
#include "server/core/membersecret.h"
#include "server/core/procedures.h"
#include "server/core/schema.h"
#include "server/core/tableregistry.h"

#include <algorithm>
#include <stdexcept>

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
using vendrel::server::tables::RowWrite;

// The member password a change wrote, as the client sends it (plain), is replaced in
// the same transaction by its protected form; one longer than the dialog allows is
// refused. Nothing of it is logged.
QString protectMemberPassword(const RowWrite &w)
{
    namespace ms = vendrel::server::membersecret;
    const bool named = std::any_of(w.names.cbegin(), w.names.cend(), [](const QString &n) {
        return n.compare(QLatin1String("memberpwd"), Qt::CaseInsensitive) == 0;
    });
    if (!named || w.keys.isEmpty())
        return {};
    if (!w.p.app)
        throw std::runtime_error("member password written without a server");
    const QByteArray key = ms::keyOf(w.p.app->options().home);
    for (const QVariant &id : w.keys) {
        const QString plain =
            w.p.db.scalar(QStringLiteral("select memberpwd from xt_accountset where accountsetid = ?"), {id})
                .toString();
        int bytes = 0;
        for (const QChar c : plain)
            bytes += c.unicode() < 0x80 ? 1 : 2;
        if (bytes > ms::kMostPasswordBytes)
            return QStringLiteral("密码太长，请重新输入！");
        w.p.db.exec(QStringLiteral("update xt_accountset set memberpwd = ? where accountsetid = ?"),
                    {plain.isEmpty() ? QVariant(plain) : QVariant(ms::protect(plain, key)), id});
    }
    return {};
}

// The yes/no settings: a ticked box travels as -1 and is stored as 1.
const Registrar settingsRules({
    {.table = "xt_accountset",
     .change = {kAdministrators},
     .serverColumns = {"versionno"},
     .flags = {"printview",         "hidezerostock",      "showbarcode",     "saleoutvalidstock",
               "saleoutpricelimit", "saleshop",           "defaultprint",    "repeatsaleinvoiceno",
               "installrefersale",  "showtimes",          "selectstore",     "purchaseinout",
               "saleinout",         "updatecustomer",     "autorefreshdata", "irneedvisit",
               "serviceitem",       "backrepairdispatch", "showprompt",      "royaltydisplay",
               "exdpassbillt",      "notnullsn",          "twocost",         "promotionplan",
               "allowenddateedit",  "hidenegativestock",  "fixedusedstock"},
     .liftColumns = {"memberuser", "memberpwd"},
     .checkAfter = protectMemberPassword},
});

const Registrar settingsBill({BillRule{.family = vendrel::server::bills::Settings, .change = {kAdministrators}}});

} // namespace
