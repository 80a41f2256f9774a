// SPDX-License-Identifier: GPL-3.0-or-later
// The rules of the goods tables that the table registry runs inside the generic
// writes (server/schema/goods_tables.cpp declares them): the price formulas of goods
// SET lists, the uses that keep a goods from being deleted, the opening stock of a
// store row, the parts of a dismantled goods and the stored price rules.
#pragma once

#include "server/core/tableregistry.h"

#include <QString>
#include <QStringList>

namespace vendrel::server::goods {

// One price of the price rules: its caption in the rules, its column, and whether a
// rule may adjust it (else it is only a base).
struct PriceCaption {
    const char *caption;
    const char *column;
    bool adjustable;
};
// The 14 adjustable prices and the two bases only, in the order of the rule lists.
const QList<PriceCaption> &priceCaptions();
// The columns a goods SET list may change by a formula: the adjustable prices, the
// out-of-warranty cost and the energy subsidy of the formula builder.
const QStringList &formulaTargets();
// The bases a formula may start from.
const QStringList &formulaBases();
// A stored rule's canonical formula text: column of pricename1 + "=isnull(" + column of
// pricename2 + ",0)" + separator + price.
QString canonicalFormula(const QString &column1, const QString &column2, const QString &separator,
                         const QString &price);

// aa_goods: a SET list of values and price formulas (Gate::assignments). Price targets
// only from formulaTargets(), bases from formulaBases() with by_newprice computed per
// goods by the server, a null base counting as 0; every other column only as a value,
// and only for holders of 2200204 (holders of 2200307 alone change prices only).
gate::Fragment readGoodsSetList(ProcCall &p, const gate::Gate &g, const tables::Rule &r, const QString &text);
// aa_goods change and delete (checkBefore): serialFlagKept and formulasWithinColumns
// for a change, beforeGoodsDelete for a delete.
QString beforeGoodsWrite(const tables::RowWrite &w);
// aa_goods change: a SET list that switches the serial-number flag (checksn) of a goods
// with stock in any store, or clears it while serial records of the goods are in stock,
// is refused before the write, naming the goods; the flag sent as it stands passes.
QString serialFlagKept(const tables::RowWrite &w);
// aa_goods change: a price formula whose result for one of the goods changed does not
// fit its column (a figure beyond it: refused on PostgreSQL by the column, stored as it
// came on SQLite), or falls below 0, is refused before the write, naming the goods and
// the price.
QString formulasWithinColumns(const tables::RowWrite &w);
// aa_goods delete: refused while a goods is used (stock, movements, open
// bill lines, the references to aa_goods), naming the goods and the use; otherwise its
// store rows, parts rows and pictures go with it.
QString beforeGoodsDelete(const tables::RowWrite &w);
// aa_goods insert and update (checkAfter): the class and brand a write names exist (or
// are none), its attribute is one of the four, its commission and rebate modes are of
// their lists, the code, full name and default
// store it names are not emptied (the store exists and is in use, the default
// manufacturer a manufacturer in use), and the prices it names (those a
// formula may set) and its warranty days are not below 0.
QString goodsNamesHold(const tables::RowWrite &w);
// aa_partstore insert (Rule::clashText): a second row of a goods for one store (a save
// carrying two rows for it, or a row for a store the goods has one for) is refused
// naming the store.
QString storeRowClash(ProcCall &p, const QString &clash, const QVariantList &params);
// aa_partstore delete (checkBefore): refused while a row holds stock.
QString beforeStoreRowDelete(const tables::RowWrite &w);
// aa_partstore insert and update (checkAfter): the opening figures (startstock at startcost) are an
// opening movement of the stock ledger, taken back and posted again when they change.
QString postOpeningStock(const tables::RowWrite &w);
// aa_partstore change (checkBefore) and insert (checkAfter, before postOpeningStock): the
// opening cost is written only by those who may read it, never by a non-administrator
// under 2702602 (the store grid receives it as null): kNoRight, nothing written.
QString openingCostRefusal(const tables::RowWrite &w);
// aa_dismountingconfig: a part is never the goods itself and its quantity is above 0.
QString partsHold(db::Connection &db);
// aa_partstore insert and update (checkAfter): a new row's store is on file, and the
// storage place a write names is one of the row's store (or none), and the stock limits
// it names are not below 0, the minimum not above a maximum that is set.
QString storeRowsHold(const tables::RowWrite &w);
// aa_dismountingconfig insert and update (checkAfter): a part that is no goods on file is
// refused, and so is one among whose parts, all the way down, the goods is already,
// naming both.
QString partsWithoutLoop(const tables::RowWrite &w);
// aa_goodsadjustconfig insert and update (checkAfter): the rule's formula must say what its fields
// say; it is stored in its canonical form.
QString canonicalPriceRule(const tables::RowWrite &w);

} // namespace vendrel::server::goods
