// SPDX-License-Identifier: GPL-3.0-or-later
// The one change the sale, sales-order and reconciliation lists write into a bill
// itself: a done print counts ("printqty=printqty+1" alone) on one bill that the
// operator's list shows, under the print right (sale bills 0400506, sales orders 0400106
// of the entry form and 0400206 of the list, reconciliation bills 0400706). Every other
// change of these bills goes through the bill methods. The check is shared with the
// other bills whose prints count so (printcounts.h).
#include "printcounts.h"

#include "server/core/billregistry.h"
#include "server/core/tableregistry.h"

using namespace vendrel;
using namespace vendrel::server;
namespace tables = vendrel::server::tables;

namespace {

const tables::Registrar printCounts({
    {.table = "ss_sale",
     .setReader = tables::readPrintCount,
     .checkBefore = bills::printCountOnOneListed<59>,
     .stateColumns = {"printqty"},
     .stateChange = {"0400506"}},
    {.table = "ss_order",
     .setReader = tables::readPrintCount,
     .checkBefore = bills::printCountOnOneListed<50>,
     .stateColumns = {"printqty"},
     .stateChange = {"0400106", "0400206"}},
    {.table = "ss_checkaccount",
     .setReader = tables::readPrintCount,
     .checkBefore = bills::printCountOnOneListed<67>,
     .stateColumns = {"printqty"},
     .stateChange = {"0400706"}},
});

} // namespace

namespace vendrel::server::bills {

QString printCountOnOneListed(const tables::RowWrite &w, int listQuery)
{
    if (w.op != tables::Op::Change)
        return QString();
    if (w.keys.size() != 1)
        return kBillGone;
    return listShows(w.p, listQuery, w.key, w.keys.first().toLongLong()) ? QString() : kOutOfScope;
}

} // namespace vendrel::server::bills
