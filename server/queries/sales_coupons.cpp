// SPDX-License-Identifier: GPL-3.0-or-later
// Numbered queries of the coupons: the coupon kinds (168) for the catalogue and the
// chooser, with the chooser's tick column selectflag false in every row, and the coupon
// lines of sale bills (169) with their coupon's name, face value and remark. The lines
// are scoped through their bill as the bills are: his own under 2700202, else his
// departments'.
#include "catalogue.h"
#include "stock_scopes.h"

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

// The key first: the lines dialog's change lists name the line by its first column.
Entry couponLines()
{
    Entry e;
    e.number = 169;
    e.select = QStringLiteral("a.salevolumeid, a.volumediscountid, b.name as by_name, b.price as by_price, "
                              "b.remark as by_remark");
    e.from = QStringLiteral("ss_salevolume a left join aa_volumediscount b on b.volumediscountid = a.volumediscountid");
    e.aliases = {{"a", "ss_salevolume"}, {"b", "aa_volumediscount"}};
    e.scopes = vendrel::server::queries::stockRowScopes(QStringLiteral("ss_sale"), QStringLiteral("saleid"));
    e.orderBy = QStringLiteral("a.salevolumeid");
    e.paged = false;
    e.columns = {"salevolumeid", "volumediscountid", "by_name", "by_price", "by_remark"};
    return e;
}

const Registrar reg({coupons(), couponLines()});

} // namespace
