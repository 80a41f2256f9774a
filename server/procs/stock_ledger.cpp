// SPDX-License-Identifier: GPL-3.0-or-later
// The stock ledger as procedures, for the bill rules that call their steps by name
// (servicerules, WriteTx::run); C++ callers use server/core/stockledger.h directly.
#include "server/core/procedures.h"
#include "server/core/stockledger.h"

using namespace vendrel;
using namespace vendrel::server;

// st_poststock: one movement: @iFamily, @iKind, @iBillid, @iRowid, @iGoodsid,
// @iStoreid, @strQty (signed decimal text), @strPrice (unit cost of an incoming move).
// Refuses with the ledger's text.
VENDREL_PROCEDURE(st_poststock)
{
    stock::Movement m;
    m.family = int(p.integer(QStringLiteral("@iFamily")));
    m.kind = int(p.integer(QStringLiteral("@iKind")));
    m.billId = p.integer(QStringLiteral("@iBillid"));
    m.rowId = p.has(QStringLiteral("@iRowid")) ? p.integer(QStringLiteral("@iRowid")) : 0;
    m.goodsId = p.integer(QStringLiteral("@iGoodsid"));
    m.storeId = p.integer(QStringLiteral("@iStoreid"));
    const auto qty = Decimal::fromText(p.text(QStringLiteral("@strQty")));
    const auto price = Decimal::fromText(p.has(QStringLiteral("@strPrice")) ? p.text(QStringLiteral("@strPrice"))
                                                                            : QStringLiteral("0"));
    if (!qty || !price)
        throw std::invalid_argument("st_poststock: quantity or price is no number");
    m.qty = *qty;
    m.price = *price;
    const QString why = stock::post(p, m);
    return why.isEmpty() ? 0 : p.refuse(why);
}

// st_reversestock: takes back every movement of bill @iBillid of @iFamily/@iKind.
VENDREL_PROCEDURE(st_reversestock)
{
    const QString why = stock::reverse(p, int(p.integer(QStringLiteral("@iFamily"))), int(p.integer(QStringLiteral("@iKind"))),
                                       p.integer(QStringLiteral("@iBillid")));
    return why.isEmpty() ? 0 : p.refuse(why);
}
