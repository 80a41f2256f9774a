// SPDX-License-Identifier: GPL-3.0-or-later
// What the ledger tests read back: a partner's figure (ar, ap, balance), an account's
// amount, and what the ledger's check finds unexplained.
#pragma once

#include "platform/db/database.h"
#include "server/core/openitems.h"

#include <QStringList>

namespace ledgertest {

inline double partnerFigure(vendrel::db::Connection &db, const char *column, qint64 partner)
{
    return db.scalar(QStringLiteral("select %1 from aa_company where companyid = ?").arg(QString::fromLatin1(column)),
                     {partner})
        .toDouble();
}

inline double accountAmount(vendrel::db::Connection &db, qint64 account)
{
    return db.scalar(QStringLiteral("select amount from aa_chargeaccount where chargeaccountid = ?"), {account}).toDouble();
}

inline QStringList unexplained(vendrel::db::Connection &db) { return vendrel::server::openitems::check(db); }

} // namespace ledgertest
