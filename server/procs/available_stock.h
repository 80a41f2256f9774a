// SPDX-License-Identifier: GPL-3.0-or-later
// The available stock of goods in a store, as the sale and engineering bills check it
// under the setting saleoutvalidstock: the store's stock (aa_partstore.stock) less what
// the open lines of bills reserve there (openlines.h), leaving out the lines of the bill
// being checked (its own rows are what it asks for, counted once). Goods that may go
// below zero (losestock) and rows without a store are not held by it.
#pragma once

#include "common/decimal.h"
#include "platform/db/database.h"

#include <QList>
#include <QString>
#include <optional>

namespace vendrel::server::availablestock {

// A row of the bill: its goods, store and quantity. Rows of the same goods and store
// are asked for together.
struct Need {
    qint64 goods = 0, store = 0;
    Decimal qty;
};

// The reserving lines that are the checked bill's own (openlines' bill kind and id).
struct OwnLines {
    int referBillType = 0;
    qint64 billId = 0;
};

// The first goods and store (in the order of the rows) that the rows ask more of than
// is available: the refusal text made by shortText from the goods' name, the store's
// name and the available quantity. Empty when every row is covered.
QString firstShortage(db::Connection &db, const QList<Need> &rows, const std::optional<OwnLines> &own,
                      const QString &shortText);

} // namespace vendrel::server::availablestock
