// SPDX-License-Identifier: GPL-3.0-or-later
// 采购订单查询 after another clerk audited and deleted orders behind it: the refused
// steps show the orders as the server holds them.
#include "client/frames/tests/listrefusals.h"

using namespace vendrel;
using namespace frametest;

namespace {

class OrderListRefusals : public AreaFormTest {};

TEST_P(OrderListRefusals, AStepRefusedAsTheBillChangedBehindTheListShowsTheServersBill)
{
    const qint64 provider = add("insert into aa_company (name, provider) values ('海风电器', 1)", {}, "companyid");
    const auto order = [&](const char *code) {
        return add("insert into pp_order (billcode, billdate, providerid, billstate) values (?, '2024-06-01', ?, 0)",
                   {QString::fromLatin1(code), provider}, "orderid");
    };
    expectRefusedStepsShowTheServersBills(*server, h,
                                          {.formClass = "TForm_PP_Order_Query1",
                                           .table = "pp_order",
                                           .key = "orderid",
                                           .audited = order("CD1"),
                                           .deleted = order("CD2")});
}

} // namespace

VENDREL_LIVE_BACKENDS(OrderListRefusals);
