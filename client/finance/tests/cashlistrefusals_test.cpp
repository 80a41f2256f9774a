// SPDX-License-Identifier: GPL-3.0-or-later
// 收付款单查询 after another clerk audited and deleted receipts behind it: the refused
// steps show the bills as the server holds them.
#include "client/frames/tests/listrefusals.h"

using namespace vendrel;
using namespace frametest;

namespace {

class CashListRefusals : public AreaFormTest {};

TEST_P(CashListRefusals, AStepRefusedAsTheBillChangedBehindTheListShowsTheServersBill)
{
    const qint64 partner = add("insert into aa_company (name, customer) values ('客户甲', 1)", {}, "companyid");
    const auto receipt = [&](const char *code) {
        return add("insert into ac_cash (billcode, billdate, billtype, billstate, companyid) "
                   "values (?, '2013-11-20 09:00:00', 0, 0, ?)",
                   {QString::fromLatin1(code), partner}, "cashid");
    };
    expectRefusedStepsShowTheServersBills(*server, h,
                                          {.formClass = "TForm_AC_Cash_Query1",
                                           .table = "ac_cash",
                                           .key = "cashid",
                                           .audited = receipt("SK1"),
                                           .deleted = receipt("SK2")});
}

} // namespace

VENDREL_LIVE_BACKENDS(CashListRefusals);
