// SPDX-License-Identifier: GPL-3.0-or-later
// The list price the bill forms give a new goods row by the customer's price kind
// (aa_company.sprice, numbered as the goods' price columns: 2 sprice, 5 lprice1 ...,
// 11 his last price, 0 none). Under the price restriction 2702202 the rows of a bound
// operator carry it: the server checks them against it (sale bills, sales orders) or
// prices them by it (engineering orders).
#pragma once

#include "common/decimal.h"
#include "server/core/procedures.h"

#include <optional>

namespace vendrel::server::prices {

// The customer's price kind; 0 (none) for a customer that is not on file.
int customerPriceKind(ProcCall &p, qint64 customer);

// The list price of goods for a customer of price kind `kind` on a bill of price-list
// kind `billKind` (2 sales orders, 3 sale bills): the goods' column of his kind, 0 for
// no kind; for the kind "his last price" the list price of his latest audited row of
// the goods that the operator's list shows him (aa_getprice2), nothing without one.
std::optional<Decimal> customerListPrice(ProcCall &p, int kind, int billKind, qint64 goods, qint64 customer);

// The list price the sale bill and sales order forms give a new row: the customer's
// list price as above, or the goods' sale price (sprice) for his last price when he has
// none.
Decimal formListPrice(ProcCall &p, int kind, int billKind, qint64 goods, qint64 customer);

// A bound operator's row whose list price is none of those the forms give it.
inline const QString kNotCustomerPrice = QStringLiteral("产品【%1】的原始单价(%2)与客户的价格(%3)不符！");

// Whether `price` is one the price chooser (选择单价, list-price column) offers for the
// goods and customer on a bill of price-list kind `billKind` (aa_getprice1).
bool chooserOffers(ProcCall &p, int billKind, qint64 goods, qint64 customer, const Decimal &price);

} // namespace vendrel::server::prices
