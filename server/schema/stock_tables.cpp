// SPDX-License-Identifier: GPL-3.0-or-later
// The stock ledger's journal: one line per movement of stock, written only by the
// ledger (server/core/stockledger.h) and never by a generic write (no table rule).
#include "server/core/schema.h"

// family, kind, billid, detailid: the bill line that moved; qty signed (in > 0);
// price the unit value (the incoming price, or the store's cost for an outgoing move);
// amount qty × price; costbefore the store's cost before the move; stockafter the
// store's stock after it.
VENDREL_SCHEMA_STEP(acc_0810_stock_journal, AccountSet, "0810-stock-journal")
{
    vendrel::server::execTypedSql(db, {
        "create table st_stockjournal (stockjournalid {id}, family integer not null, kind integer not null, "
        "billid integer not null, detailid integer not null default 0, goodsid integer not null, "
        "storeid integer not null, typeflag integer not null default 0, qty numeric(18,2) not null, "
        "price numeric(18,4) not null default 0, amount numeric(18,4) not null default 0, "
        "costbefore numeric(18,4) not null default 0, stockafter numeric(18,2) not null default 0, opid integer, "
        "optime {dt})",
        "create index st_stockjournal_bill on st_stockjournal (family, kind, billid)",
        "create index st_stockjournal_goods on st_stockjournal (goodsid, storeid)",
    });
}
