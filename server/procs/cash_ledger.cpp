// SPDX-License-Identifier: GPL-3.0-or-later
// The open-item ledger as procedures, for the bill rules that call their steps by name
// (servicerules, WriteTx::run); C++ callers use server/core/openitems.h directly.
#include "server/core/openitems.h"
#include "server/core/procedures.h"

using namespace vendrel;
using namespace vendrel::server;

namespace {

openitems::Side sideOf(ProcCall &p)
{
    const qint64 side = p.integer(QStringLiteral("@iSide"));
    if (side != 0 && side != 1)
        throw std::invalid_argument("open item side is 0 or 1");
    return side == 0 ? openitems::Side::Receivable : openitems::Side::Payable;
}

Decimal amountOf(ProcCall &p, const QString &name)
{
    const auto d = Decimal::fromText(p.has(name) ? p.text(name) : QStringLiteral("0"));
    if (!d)
        throw std::invalid_argument("open item amount is no number");
    return *d;
}

QDateTime dateOf(const QString &text)
{
    QDateTime t = QDateTime::fromString(text, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    if (!t.isValid())
        t = QDateTime::fromString(text, Qt::ISODate);
    if (!t.isValid())
        t = QDate::fromString(text, Qt::ISODate).startOfDay();
    return t;
}

} // namespace

// ac_postitem: posts or re-posts the item of @iSide (0 receivable, 1 payable),
// @iChargetype and source @iSourceid: partner @iCompanyid, @strCode, @strDate
// (empty: now), @strTotal and @strPaid (settled at the source; decimal texts).
// Refuses with the ledger's text.
VENDREL_PROCEDURE(ac_postitem)
{
    openitems::Item i;
    i.side = sideOf(p);
    i.chargeType = int(p.integer(QStringLiteral("@iChargetype")));
    i.sourceId = p.integer(QStringLiteral("@iSourceid"));
    i.partnerId = p.integer(QStringLiteral("@iCompanyid"));
    i.code = p.has(QStringLiteral("@strCode")) ? p.text(QStringLiteral("@strCode")) : QString();
    if (p.has(QStringLiteral("@strDate")))
        i.date = dateOf(p.text(QStringLiteral("@strDate")).trimmed());
    i.total = amountOf(p, QStringLiteral("@strTotal"));
    i.paid = amountOf(p, QStringLiteral("@strPaid"));
    const QString why = openitems::ledgerOf(p).post(i);
    return why.isEmpty() ? 0 : p.refuse(why);
}

// ac_withdrawitem: withdraws the item of @iSide, @iChargetype and @iSourceid (none:
// done).
VENDREL_PROCEDURE(ac_withdrawitem)
{
    const QString why = openitems::ledgerOf(p).withdraw(sideOf(p), int(p.integer(QStringLiteral("@iChargetype"))),
                                                        p.integer(QStringLiteral("@iSourceid")));
    return why.isEmpty() ? 0 : p.refuse(why);
}
