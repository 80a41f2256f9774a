// SPDX-License-Identifier: GPL-3.0-or-later
// 销售查询 after another clerk audited and deleted sale bills behind it: the refused
// steps show the bills as the server holds them.
#include "client/frames/tests/listrefusals.h"

using namespace vendrel;
using namespace frametest;

namespace {

class SaleListRefusals : public AreaFormTest {};

TEST_P(SaleListRefusals, AStepRefusedAsTheBillChangedBehindTheListShowsTheServersBill)
{
    const qint64 customer = add("insert into aa_company (name, customer) values ('王五', 1)", {}, "companyid");
    const auto sale = [&](const char *code) {
        return add("insert into ss_sale (billcode, billdate, billtype, saletype, typeflag, billstate, customerid) "
                   "values (?, '2024-06-01 00:00:00', 0, 0, 0, 0, ?)",
                   {QString::fromLatin1(code), customer}, "saleid");
    };
    expectRefusedStepsShowTheServersBills(*server, h,
                                          {.formClass = "TForm_SS_Sale_Query1",
                                           .table = "ss_sale",
                                           .key = "saleid",
                                           .audited = sale("XS1"),
                                           .deleted = sale("XS2")});
}

} // namespace

VENDREL_LIVE_BACKENDS(SaleListRefusals);
