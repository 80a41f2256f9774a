// The account-set database's own record: its schema version (one row).
#include "server/core/accountsettings.h"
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
// member-portal login, which the gate otherwise hides); its schema version, the set's
// own database name (which a backup is matched by before a restore) and the work date
// of the day's start are the server's. The settings "bill" (settings and bill-number rules) is an administrator's.
namespace {

using vendrel::server::tables::BillRule;
using vendrel::server::tables::kAdministrators;
using vendrel::server::tables::Registrar;
using vendrel::server::tables::RowWrite;

// The member-portal login a change wrote, as the membership dialog sends it: a name
// of at most 50 GBK bytes and a password of at most 20 (a Chinese character two; the
// columns alone would take 50 and 100 characters), and the password, sent plain, is
// replaced in the same transaction by its protected form (so is one of older data kept
// in clear, at the next save of the name). Nothing of it is logged.
int gbkBytes(const QString &text)
{
    int bytes = 0;
    for (const QChar c : text)
        bytes += c.unicode() < 0x80 ? 1 : 2;
    return bytes;
}

bool names(const RowWrite &w, const char *column)
{
    return std::any_of(w.names.cbegin(), w.names.cend(), [column](const QString &n) {
        return n.compare(QLatin1String(column), Qt::CaseInsensitive) == 0;
    });
}

QString checkMemberLogin(const RowWrite &w)
{
    namespace ms = vendrel::server::membersecret;
    const bool user = names(w, "memberuser"), pwd = names(w, "memberpwd");
    if ((!user && !pwd) || w.keys.isEmpty())
        return {};
    QByteArray key;
    for (const QVariant &id : w.keys) {
        const vendrel::RowPacket row = w.p.db.query(
            QStringLiteral("select memberuser, memberpwd from xt_accountset where accountsetid = ?"), {id});
        if (row.rows.isEmpty())
            continue;
        if (user && gbkBytes(row.rows[0].value(0).toString()) > ms::kMostNameBytes)
            return QStringLiteral("会员名太长，请重新输入！");
        const QString plain = row.rows[0].value(1).toString();
        if (pwd && gbkBytes(plain) > ms::kMostPasswordBytes)
            return QStringLiteral("密码太长，请重新输入！");
        // A save of the name alone seals a password that older data kept in clear.
        if (plain.isEmpty() || (!pwd && (ms::isProtected(plain) || gbkBytes(plain) > ms::kMostPasswordBytes)))
            continue;
        if (key.isEmpty()) {
            if (!w.p.app)
                throw std::runtime_error("member password written without a server");
            key = ms::keyOf(w.p.app->options().home);
        }
        w.p.db.exec(QStringLiteral("update xt_accountset set memberpwd = ? where accountsetid = ?"),
                    {ms::protect(plain, key), id});
    }
    return {};
}

// A change of the settings row: its numbers within the settings' bounds, its texts
// within the dialog's bytes, then the member-portal login.
QString checkSettingsRow(const RowWrite &w)
{
    for (const QVariant &id : w.keys)
        if (const QString why = vendrel::server::settingNumbersRefusal(w.p.db, id, w.names); !why.isEmpty())
            return why;
    if (const QString why = vendrel::server::tables::overTextLimit(w, vendrel::server::settingTextLimits());
        !why.isEmpty())
        return why;
    return checkMemberLogin(w);
}

// The yes/no settings: a ticked box travels as -1 and is stored as 1.
const Registrar settingsRules({
    {.table = "xt_accountset",
     .change = {kAdministrators},
     .serverColumns = {"versionno", "databasename", "initializationdate"},
     .flags = {"printview",         "hidezerostock",      "showbarcode",     "saleoutvalidstock",
               "saleoutpricelimit", "saleshop",           "defaultprint",    "repeatsaleinvoiceno",
               "installrefersale",  "showtimes",          "selectstore",     "purchaseinout",
               "saleinout",         "updatecustomer",     "autorefreshdata", "irneedvisit",
               "serviceitem",       "backrepairdispatch", "showprompt",      "royaltydisplay",
               "exdpassbillt",      "notnullsn",          "twocost",         "promotionplan",
               "allowenddateedit",  "hidenegativestock",  "fixedusedstock"},
     .liftColumns = {"memberuser", "memberpwd"},
     .checkAfter = checkSettingsRow},
});

const Registrar settingsBill({BillRule{.family = vendrel::server::bills::Settings, .change = {kAdministrators}}});

} // namespace
