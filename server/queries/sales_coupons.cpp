// SPDX-License-Identifier: GPL-3.0-or-later
// Numbered queries of the coupons: the coupon kinds (168) for the catalogue and the
// chooser, with the chooser's tick column selectflag false in every row.
#include "catalogue.h"

namespace {

using vendrel::server::queries::Entry;
using vendrel::server::queries::Registrar;

Entry coupons()
{
    Entry e;
    e.number = 168;
    e.select = QStringLiteral("a.*, 0 as selectflag");
    e.from = QStringLiteral("aa_volumediscount a");
    e.aliases = {{"a", "aa_volumediscount"}};
    e.orderBy = QStringLiteral("a.volumediscountid");
    e.paged = false;
    e.columns = {"volumediscountid", "name", "namecode", "price", "remark", "selectflag"};
    return e;
}

const Registrar reg({coupons()});

} // namespace
