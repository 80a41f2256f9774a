// SPDX-License-Identifier: GPL-3.0-or-later
// The price kinds a staff member may be allowed to see: the price indexes of the goods
// record (1 reference purchase price ... 13 logistics delivery price) with the names
// the price pickers and the staff editor show.
#pragma once

#include <QString>
#include <span>

namespace vendrel::server::staff {

struct PriceKind {
    int type; // the price index (aa_staffprice.pricetype)
    const char16_t *name;
};

std::span<const PriceKind> priceKinds();
// "case <expr> when 1 then '参考进价' ... end": the name of a price index in SQL.
QString priceKindNameSql(const QString &expr);

} // namespace vendrel::server::staff
