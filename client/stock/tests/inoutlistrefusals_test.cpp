// SPDX-License-Identifier: GPL-3.0-or-later
// 出入库查询 after another clerk audited and deleted stock bills behind it: the refused
// steps show the bills as the server holds them.
#include "client/frames/tests/listrefusals.h"

using namespace vendrel;
using namespace frametest;

namespace {

class InoutListRefusals : public AreaFormTest {};

TEST_P(InoutListRefusals, AStepRefusedAsTheBillChangedBehindTheListShowsTheServersBill)
{
    const auto bill = [&](const char *code) {
        return add("insert into st_inout (billcode, billdate, billtype, billstate, referbilltype, referbillid) "
                   "values (?, '2024-06-01 00:00:00', 0, 0, 0, 0)",
                   {QString::fromLatin1(code)}, "inoutid");
    };
    expectRefusedStepsShowTheServersBills(*server, h,
                                          {.formClass = "TForm_ST_Inout_Query1",
                                           .table = "st_inout",
                                           .key = "inoutid",
                                           .audited = bill("CR1"),
                                           .deleted = bill("CR2")});
}

} // namespace

VENDREL_LIVE_BACKENDS(InoutListRefusals);
