// SPDX-License-Identifier: GPL-3.0-or-later
// 账户余款: every settlement account (in use or not, query 22) with its balance and the
// total; negative balances in red, also in the selected row. It writes nothing.
#include "client/common/rowset.h"
#include "client/frames/pagedlist.h"
#include "client/frames/rowstyle.h"

namespace vendrel::client::finance {

namespace {

using frames::Column;
using frames::Display;

const frames::PagedListRegistrar accounts({
    .formClass = "TForm_AC_Chargeaccountamount",
    .caption = "账户余款",
    .query = 22,
    .table = "aa_chargeaccount",
    .key = "chargeaccountid",
    .rightItem = "23008",
    .columns = {{.field = "by_typeflag", .title = "类别", .width = 60, .footer = FooterKind::Text, .footerText = "合计"},
                {.field = "name", .title = "账户名称", .width = 180},
                {.field = "amount", .title = "余款", .width = 120, .display = Display::Number, .decimals = 2,
                 .footer = FooterKind::Sum}},
    .redText = [](const RowSet &rows, int row) { return rows.value(row, u"amount").toDouble() < 0; },
    .markField = "",
    .minimumSize = {430, 500},
    .child = false,
    .readOnly = true,
    .paged = false,
    .calculated = {frames::namedValues("by_typeflag", "typeflag", {"现金", "银行", "其它"})},
    .exportRight = "2300809",
    .stripe = frames::listStripe(),
});

} // namespace

} // namespace vendrel::client::finance
