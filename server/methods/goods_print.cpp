// SPDX-License-Identifier: GPL-3.0-or-later
// The goods labels (print kind 7, report 801): one label for each goods that the goods
// list's condition selects, in key order, with what a label shows (code, name, model,
// unit, reference sale price and bar code) and none of the list's costs; a bounded
// print reads no more of them than its bound, as the list's first page of that many.
// The condition passes the fragment gate with the aliases of the goods list (query 43);
// it may not name a column the list hides from the operator, and its subqueries read
// other lists' tables only as far as those lists show him.
#include "service_common.h"

#include "list_print.h"

using namespace vendrel;
using namespace vendrel::server;

namespace {

RowPacket goodsLabels(db::Connection &db, const gate::Gate &g, const servicerules::PrintRequest &q)
{
    servicerules::requireDataSets(q, 1);
    queries::Entry e = listprint::listEntry(43);
    e = queries::forOperator(e, listprint::checkedViewer(db, g, e, q, QStringLiteral("the goods labels")));
    e.select = QStringLiteral("a.tablecode, a.name, a.goodsmodal, c.name as by_goodsunit, a.sprice, a.barcode");
    // The list's figures of stock and cost are not on a label.
    e.completeRows = nullptr;
    e.masked.clear();
    return listprint::rowsOf(db, g, e, q);
}

// 打印当前标签 and 打印当前全部标签 of the goods list.
const servicerules::PrintDataRegistrar labels(7, 801, {QStringLiteral("2200206")}, goodsLabels);

} // namespace
